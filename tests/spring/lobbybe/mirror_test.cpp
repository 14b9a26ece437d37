// The map mirror index: the link scan with its decoding, the archive extensions, the sorted
// entries, and refreshes against the file server's real listing with curl, with wget alone
// and with no tool, with a trailing "/" in the mirror URL, and a failure after a success.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download_fixture.h"
#include "spring/contentsyncmanager_maps.h"

namespace {

namespace fs = std::filesystem;
using lobbybe_test::Manager;
using State = springlobby::DownloadManager::State;

// Adds a served folder with known contents and the index expected from it, so that the refresh
// tests compare against the same five entries.
class mirror : public lobbybe_test::DownloadFixture
{
protected:
    void ServeFive()
    {
        // The names are given out of order and in mixed case, so a correct result can't come from
        // simply keeping this order.
        for (const char* Name : {"Dune Sea.sd7", "Glacier&Co.sdz", "Alpha.sd7", "beta.sdz", "charlie.7z"})
            Serve(Name, 1024);
        tarvik_test::WriteFile(Dir / "served/maps/notes.txt", "not a map");
        // Two decoys complete the folder: a text file, and this directory whose name ends like an
        // archive. Neither may appear in the index.
        fs::create_directories(Dir / "served/maps/old.sd7");
    }
    // Needs a running server, since the URLs are built on its address. The order ignores case:
    // beta.sdz comes before Dune Sea.sd7, although a plain byte comparison would put the capital D
    // first. File names stay plain while the URLs are encoded.
    std::vector<Manager::MapMirrorEntry> ExpectedFive() const
    {
        const std::string Base = Server->BaseUrl() + "/maps/";
        return {{"Alpha.sd7", Base + "Alpha.sd7", ""},
                {"beta.sdz", Base + "beta.sdz", ""},
                {"charlie.7z", Base + "charlie.7z", ""},
                {"Dune Sea.sd7", Base + "Dune%20Sea.sd7", ""},
                {"Glacier&Co.sdz", Base + "Glacier%26Co.sdz", ""}};
    }
};

std::vector<std::string> MirrorTestNames(const std::vector<Manager::MapMirrorEntry>& Entries)
{
    std::vector<std::string> Names;
    for (const auto& Entry : Entries)
        Names.push_back(Entry.FileName);
    return Names;
}

} // namespace

TEST_F(mirror, TheLinkScanTable)
{
    using Names = std::vector<std::string>;
    // A link is reduced to its last path part, without query and fragment:
    // "/files/maps/Dune%20Sea.sd7?dl=1#top" becomes "Dune Sea.sd7". Repeats are judged by that
    // reduced name, so x.sd7 from another host is dropped after the first x.sd7, while names that
    // differ in case are both kept.
    const struct
    {
        // Percent codes are decoded once: "%2526" gives "%26" and not "&". Incomplete or invalid
        // codes such as "%4" and "%zz" stay as they are. HTML entities are decoded too, both named
        // and numeric.
        std::string Html;
        // A name that holds a slash, a backslash or a null character after decoding is left out,
        // and so is a bare ".sd7" without a stem. The scan is strict about the attribute: "HREF"
        // and blanks around the equals sign find nothing. A value whose closing quote is missing,
        // or an unquoted one that runs to the end of the text, is dropped too.
        Names Links;
    } Cases[] = {
        {"<a href=\"Frost_Ridge_V2.sd7\">a</a><a href=\"frost_ridge_v2.sd7\">b</a>",
         {"Frost_Ridge_V2.sd7", "frost_ridge_v2.sd7"}},
        {"<a href=Glacier.SDZ>x</a>", {"Glacier.SDZ"}},
        {"<a href=\"/files/maps/Dune%20Sea.sd7?dl=1#top\">", {"Dune Sea.sd7"}},
        {"<a href='Glacier&amp;Co.sdz'> <a href=\"a&lt;b&gt;&quot;c&#42;.sd7\">", {"Glacier&Co.sdz", "a<b>\"c*.sd7"}},
        {"<a href=\"sub%2Fdir.sd7\"><a href=\"back%5Cslash.sd7\"><a href=\"nul%00.sd7\"><a href=\"ok.sd7\">", {"ok.sd7"}},
        {"<a href=\"%2526.sd7\"><a href=\"bad%zz.sd7\"><a href=\"%4.sd7\">", {"%26.sd7", "bad%zz.sd7", "%4.sd7"}},
        {"<a href=\"maps/\"><a href=\"../\"><a href=\".\"><a href=\"..\"><a href=\"notes.txt\"><a href=\"%2E%2E\">", {}},
        {"<a href=\"x.sd7\"><a href=\"http://other.example/y/x.sd7\"><a href=\"z.7z\">", {"x.sd7", "z.7z"}},
        {"<a href=\"one.sdd\"><a href=\"two.sdp\"><a href=\"broken.sd7>", {"one.sdd", "two.sdp"}},
        {"<a HREF=\"up.sd7\"><a href =\"sp.sd7\"><a href= \"sp2.sd7\"><a href=\"?only\"><a href=\"#frag\">", {}},
        {"<a href=tail.sd7", {}},
        {"href=", {}},
        {"<a href=\"._x\"><a href=\".sd7\"><a href=\"a.SD7\">", {"a.SD7"}},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(springlobby::ExtractMirrorArchiveLinks(Case.Html), Case.Links) << Case.Html;

    // The builder sorts and encodes but does not filter: alpha.sd7x is kept although it has no
    // archive extension. It follows Alpha.sd7 because, with case ignored, the shorter of two names
    // with the same beginning comes first.
    const std::vector<Manager::MapMirrorEntry> Entries =
        springlobby::BuildMirrorEntries("http://m/maps/", {"Dune Sea.sd7", "beta.sdz", "Alpha.sd7", "alpha.sd7x", "charlie.7z"});
    EXPECT_EQ(MirrorTestNames(Entries),
              (std::vector<std::string>{"Alpha.sd7", "alpha.sd7x", "beta.sdz", "charlie.7z", "Dune Sea.sd7"}));
    EXPECT_EQ(Entries.back().Url, "http://m/maps/Dune%20Sea.sd7");
    // A slash is added when the base does not end in one, even for an empty base. The base above
    // already ends in a slash and gets no second one.
    EXPECT_EQ(springlobby::BuildMirrorEntries("", {"a.sd7"}).front().Url, "/a.sd7");
    // The extension must be the last part of the name, may have any case and needs a stem before
    // it: "a.sd7.txt", ".sd7" and "sd7" all fail.
    for (const auto& [Name, bKnown] : std::vector<std::pair<std::string, bool>>{
             {"a.SD7", true}, {"a.sdz", true}, {"a.sdd", true}, {"a.sdp", true}, {"a.7Z", true}, {"a.zip", false},
             {".sd7", false}, {"sd7", false}, {"a.sd7.txt", false}})
        EXPECT_EQ(springlobby::HasKnownArchiveExtension(Name), bKnown) << Name;
}

TEST_F(mirror, RefreshIndexesTheRealListingWithCurlOrWgetAlone)
{
    ServeFive();
    Start();
    for (const std::string Tool : {"curl", "wget"}) {
        // The tools folder is emptied for each pass. Otherwise curl would still be there in the
        // second one, and wget would not be tested alone.
        fs::remove_all(Dir / "tools");
        fs::create_directories(Dir / "tools");
        Allow({Tool});
        Manager M;
        std::string Out;
        springlobby::Settings S = LobbySettings();
        ASSERT_EQ(M.QueueMapIndexRefresh(S, Out), State::Queued);
        const auto Events = lobbybe_test::WaitForJobEnd(M);
        EXPECT_EQ(M.GetMapMirrorEntries(), ExpectedFive()) << Tool;
        const std::vector<std::string> Expected = {"map mirror refresh started: " + S.MapMirrorUrl,
                                                   "sync: scanning map mirror index for exact filename casing",
                                                   "sync: mirror index returned 5 archive links",
                                                   "map mirror refresh complete: 5 maps"};
        // The messages are compared as a complete list, so the two tools must give the same report
        // with nothing extra.
        EXPECT_EQ(lobbybe_test::Messages(Events), Expected) << Tool;
        EXPECT_EQ(Events.back().Status, State::Complete);
        EXPECT_EQ(M.GetState(), State::Complete);
        EXPECT_EQ(Server->Requests().back(), "/maps/");
    }
}

TEST_F(mirror, WithoutAToolTheRefreshFails)
{
    ServeFive();
    Start();
    Manager M;
    std::string Out;
    const springlobby::Settings S = LobbySettings();
    M.QueueMapIndexRefresh(S, Out);
    const auto Events = lobbybe_test::WaitForJobEnd(M);
    const std::vector<std::string> Expected = {"map mirror refresh started: " + S.MapMirrorUrl,
                                               "sync: scanning map mirror index with built-in Windows downloader",
                                               "map mirror refresh failed: neither curl nor wget was found to read "
                                                   + S.MapMirrorUrl};
    EXPECT_EQ(lobbybe_test::Messages(Events), Expected);
    EXPECT_EQ(M.GetState(), State::Failed);
    // The server is running and would answer, so an empty request list shows that the refresh
    // failed for want of a tool before anything was sent.
    EXPECT_TRUE(Server->Requests().empty());
}

TEST_F(mirror, ATrailingSlashIsRequestedDoubledButIndexedOnce)
{
    ServeFive();
    Start();
    Allow({"curl"});
    Manager M;
    std::string Out;
    M.QueueMapIndexRefresh(LobbySettings("/maps/"), Out);
    lobbybe_test::WaitForJobEnd(M);
    ASSERT_FALSE(Server->Requests().empty());
    // The request adds its own slash to the mirror URL, so "/maps/" is asked for as "/maps//".
    EXPECT_EQ(Server->Requests().back(), "/maps//");
    // The entry URLs are still built with a single slash, so the index equals the one from a
    // mirror URL without the trailing slash.
    EXPECT_EQ(M.GetMapMirrorEntries(), ExpectedFive());
}

TEST_F(mirror, AFailedRefreshKeepsTheEarlierIndex)
{
    ServeFive();
    Start();
    Allow({"curl"});
    Manager M;
    std::string Out;
    M.QueueMapIndexRefresh(LobbySettings(), Out);
    lobbybe_test::WaitForJobEnd(M);
    // The earlier index must really be filled, otherwise the comparisons in the loop would have
    // nothing to preserve.
    ASSERT_EQ(M.GetMapMirrorEntries().size(), 5u);
    // A listing without archives, then a listing that is not there.
    for (const std::string Suffix : {"/empty", "/missing"}) {
        // Runs in both passes, which does no harm because an existing folder is left as it is.
        // "/missing" is never created.
        fs::create_directories(Dir / "served/empty");
        M.QueueMapIndexRefresh(LobbySettings(Suffix), Out);
        const auto Events = lobbybe_test::WaitForJobEnd(M);
        // Guards the index below: with fewer than two events, size() - 2 would wrap around to a
        // huge unsigned value.
        ASSERT_GE(Events.size(), 2u);
        EXPECT_EQ(Events[Events.size() - 2].Message, Suffix == "/empty" ? "sync: mirror index returned 0 archive links"
                                                                        : "sync: failed to read map mirror index");
        // A page without archives and a page that is not there are told apart.
        const std::string Url = LobbySettings(Suffix).MapMirrorUrl;
        EXPECT_EQ(Events.back().Message, Suffix == "/empty"
                                             ? "map mirror refresh failed: no archive links found at " + Url
                                             : "map mirror refresh failed: could not read " + Url + "/ (exit 22)");
        EXPECT_EQ(Events.back().Status, State::Failed);
        EXPECT_EQ(M.GetState(), State::Failed);
        // State and index are independent: after a failure the state is Failed while the five
        // entries of the first refresh remain, also after the second failure in a row.
        EXPECT_EQ(M.GetMapMirrorEntries(), ExpectedFive());
    }
}

TEST_F(mirror, AnUnreachableMirrorSaysSoForTheIndexAndForADownload)
{
    ServeFive();
    Start();
    Allow({"curl"});
    // The settings are taken while the server is up, because its address is needed again after it
    // has stopped.
    const springlobby::Settings S = LobbySettings();
    ASSERT_EQ(S.MapMirrorUrl.rfind("http://", 0), 0u);
    const std::string Host = S.MapMirrorUrl.substr(7, S.MapMirrorUrl.find('/', 7) - 7);
    // The server stops: nothing listens on its port any more.
    Server.reset();

    Manager M;
    std::string Out;
    M.QueueMapIndexRefresh(S, Out);
    auto Events = lobbybe_test::WaitForJobEnd(M);
    ASSERT_FALSE(Events.empty());
    EXPECT_EQ(Events.back().Status, State::Failed);
    const std::string Refused = "map mirror refresh failed: cannot reach " + Host + ": ";
    // rfind with position 0 tests whether the text begins with the prefix. The reason behind it is
    // not fixed here, so the next check merely asks that there is some.
    EXPECT_EQ(Events.back().Message.rfind(Refused, 0), 0u) << Events.back().Message;
    EXPECT_GT(Events.back().Message.size(), Refused.size()) << "the reason follows";
    EXPECT_EQ(Events.back().Message.find("no archive links"), std::string::npos);

    // The same manager takes a new job after the failed refresh: a failed state does not block the
    // queue.
    ASSERT_EQ(M.QueueMapDownloads(S, {"Alpha.sd7"}, Out), State::Queued);
    Events = lobbybe_test::WaitForJobEnd(M);
    const std::vector<std::string> Lines = lobbybe_test::Messages(Events);
    const std::string Failed = "map download failed: Alpha.sd7: cannot reach " + Host + ": ";
    EXPECT_NE(std::find_if(Lines.begin(), Lines.end(), [&](const std::string& L) { return L.rfind(Failed, 0) == 0; }),
              Lines.end());
    // The closing line of the batch repeats the reason after its count, so the cause can be read
    // there as well as in the line of the single file.
    EXPECT_EQ(Events.back().Message.rfind("map download incomplete: 0/1 maps downloaded; cannot reach " + Host + ": ", 0),
              0u)
        << Events.back().Message;
}
