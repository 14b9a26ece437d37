// Map downloads: the guessed names and the match rules, batches against the file server with
// their per-file and final events, the stand-in curl's progress, files that arrive whole
// under their plain names or not at all, unsafe names, and the order of tries for one
// battle's map.
#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download_fixture.h"
#include "spring/contentsyncmanager_maps.h"

namespace {

namespace fs = std::filesystem;
using lobbybe_test::Manager;
using State = springlobby::DownloadManager::State;

// No members are added: the class gives these tests their suite name and the shared download
// setup.
class mapdl : public lobbybe_test::DownloadFixture
{
};

// Every file below Root, as paths relative to it.
std::vector<std::string> MapdlTestTree(const std::string& Root)
{
    std::vector<std::string> Files;
    // The iterator throws when Root does not exist, so callers have to pass a folder that is
    // there. Directories are left out, which means that an empty result can still hide empty
    // folders.
    for (const auto& Entry : fs::recursive_directory_iterator(Root))
        if (!Entry.is_directory())
            Files.push_back(fs::relative(Entry.path(), Root).string());
    // Directory iteration has no fixed order, so the paths are sorted to make the result
    // comparable.
    std::sort(Files.begin(), Files.end());
    return Files;
}

} // namespace

TEST_F(mapdl, CandidateNamesAndTheirVariants)
{
    const std::vector<std::string> Frost = springlobby::MapArchiveCandidates("Frost Ridge V2");
    // The names come in groups of three, one for each extension. The first six are two spellings,
    // with blanks and with underscores, times .sd7, .sdz and .7z. The order matters, since it is
    // the order in which the names are requested later.
    ASSERT_EQ(Frost.size(), 18u);
    const std::vector<std::string> FrostStart(Frost.begin(), Frost.begin() + 6);
    EXPECT_EQ(FrostStart, (std::vector<std::string>{"Frost Ridge V2.sd7", "Frost Ridge V2.sdz", "Frost Ridge V2.7z",
                                                    "Frost_Ridge_V2.sd7", "Frost_Ridge_V2.sdz", "Frost_Ridge_V2.7z"}));
    EXPECT_EQ(Frost.back(), "frost_ridge_v2.7z");
    const std::vector<std::string> Dotted = springlobby::MapArchiveCandidates("Frost Ridge v2.0");
    // A version ending in ".0" doubles the list: 18 names for "v2.0" come first, then from index
    // 18 on the names with ".0" dropped, beginning with "Frost Ridge v2.sd7".
    ASSERT_EQ(Dotted.size(), 36u);
    EXPECT_EQ(Dotted[18], "Frost Ridge v2.sd7");
    // A name that already carries an archive extension gets no further one. What remains is the
    // name itself and its lower-case form.
    EXPECT_EQ(springlobby::MapArchiveCandidates("Glacier.sd7"), (std::vector<std::string>{"Glacier.sd7", "glacier.sd7"}));
    EXPECT_TRUE(springlobby::MapArchiveCandidates("").empty());

    // A version marker is a v or V directly before a digit. In "Map v2 V3 va vV9" the v of "va"
    // stays because a letter follows it. The V of "vV9" is lowered because 9 follows, which gives
    // "vv9", while the first v has no digit behind it.
    const struct
    {
        std::string Text, Upper, Lower;
    } Markers[] = {
        {"Map v2 V3 va vV9", "Map V2 V3 va vV9", "Map v2 v3 va vv9"},
        {"v", "v", "v"},
        {"x v", "x v", "x v"},
        {"V1.0v", "V1.0v", "v1.0v"},
    };
    for (const auto& Case : Markers) {
        EXPECT_EQ(springlobby::UppercaseVersionMarker(Case.Text), Case.Upper);
        EXPECT_EQ(springlobby::LowercaseVersionMarker(Case.Text), Case.Lower);
    }
    // Characters are replaced one for one, so two blanks become two underscores and are not
    // merged.
    EXPECT_EQ(springlobby::ReplaceChar("a b  c", ' ', '_'), "a_b__c");
}

TEST_F(mapdl, MatchRules)
{
    // The comparison ignores case and separators but needs the whole stem. "Frost_Ridge_v20" and
    // "Frost Ridge v2.0" both reduce to frostridgev20 and match, while "DuneSeaRemake" merely
    // begins like "Dune Sea" and does not. Another version number is another map, and an empty map
    // name matches nothing.
    const struct
    {
        std::string Archive, Map;
        bool bMatch;
    } Cases[] = {
        {"frost_ridge_v2.sd7", "Frost Ridge v2.0", true},  // the stripped version
        {"FrostRidge-V2.0.sdz", "Frost Ridge v2.0", true}, // same stem
        {"Frost_Ridge_v20.sd7", "Frost Ridge v2.0", true}, // letters and digits only
        {"glacier.sdz", "Glacier.sd7", true},              // a candidate's stem
        {"Glacier.sd7", "Glacier.sd7", true},
        {"Frost Ridge V3.sd7", "Frost Ridge V2", false},
        {"anything.sd7", "", false},
        {"Dune Sea.sd7", "Dune_Sea", true},
        {"DuneSeaRemake.sd7", "Dune Sea", false},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(springlobby::MirrorArchiveMatchesMap(Case.Archive, Case.Map, springlobby::MapArchiveCandidates(Case.Map)),
                  Case.bMatch)
            << Case.Archive << " / " << Case.Map;
}

TEST_F(mapdl, BatchesReportEachFileAndCountTheirSuccesses)
{
    // Keeps what was served under each name, so that arrived files can be compared by content and
    // not just by name.
    std::map<std::string, std::string> Served;
    for (const char* Name : {"Alpha.sd7", "Dune Sea.sd7", "Glacier&Co.sdz"})
        Served[Name] = Serve(Name);
    Start();
    Allow({"curl"});
    const struct
    {
        std::vector<std::string> Files;
        State Final;
        std::string Message;
        bool bRescan;
        std::vector<std::string> Arrived;
    } Cases[] = {
        {{"Alpha.sd7", "missing.sd7", "Dune Sea.sd7"}, State::Failed, "map download incomplete: 2/3 maps downloaded", true,
         {"Alpha.sd7", "Dune Sea.sd7"}},
        {{"gone1.sd7", "gone2.sd7", "gone3.sd7"}, State::Failed, "map download incomplete: 0/3 maps downloaded", false, {}},
        {{"Alpha.sd7", "Dune Sea.sd7", "Glacier&Co.sdz"}, State::Complete,
         "map download complete: 3/3 maps; rescanning local content", true, {"Alpha.sd7", "Dune Sea.sd7", "Glacier&Co.sdz"}},
    };
    for (const auto& Case : Cases) {
        // The cases share one server and one maps folder. Files left by an earlier case would
        // otherwise show up in the listing of the next.
        fs::remove_all(MapsDir());
        Manager M;
        std::string Out;
        ASSERT_EQ(M.QueueMapDownloads(LobbySettings(), Case.Files, Out), State::Queued);
        const auto Events = lobbybe_test::WaitForJobEnd(M);
        EXPECT_EQ(Events.back().Status, Case.Final);
        EXPECT_EQ(Events.back().Message, Case.Message);
        // The rescan depends on whether something arrived, not on the final state: 2/3 fails and
        // still asks for it, 0/3 fails and does not.
        EXPECT_EQ(Events.back().RescanContent, Case.bRescan);
        EXPECT_EQ(M.GetState(), Case.Final);
        EXPECT_EQ(MapsListing(), Case.Arrived);
        for (const std::string& Name : Case.Arrived)
            EXPECT_EQ(tarvik_test::ReadFile(MapsDir() + "/" + Name), Served[Name]) << Name;
        // Per file: started, the stand-in's progress, the tool's log, then its outcome.
        std::size_t Position = 0;
        // The lines are searched in order and not compared as a whole, so further tool output
        // between the wanted lines does no harm.
        const std::vector<std::string> Lines = lobbybe_test::Messages(Events);
        for (std::size_t I = 0; I < Case.Files.size(); ++I) {
            const std::string& Name = Case.Files[I];
            const bool bArrived = std::find(Case.Arrived.begin(), Case.Arrived.end(), Name) != Case.Arrived.end();
            // A missing file shows the same 10% and 55% as one that arrives, so progress alone
            // doesn't prove success. The two differ from the third line on: 100% and complete, or
            // the exit line and failed. The fixed "/3" requires that each case lists exactly three
            // files.
            for (const std::string& Wanted :
                 {"map download started " + std::to_string(I + 1) + "/3: " + Name, "map download " + Name + ": 10%",
                  "map download " + Name + ": 55%",
                  bArrived ? "map download " + Name + ": 100%" : std::string("sync command failed with exit 22"),
                  bArrived ? "map download complete: " + Name : "map download failed: " + Name}) {
                const auto Found = std::find(Lines.begin() + Position, Lines.end(), Wanted);
                ASSERT_NE(Found, Lines.end()) << Wanted;
                // The next search starts at this hit, so a wanted line that appears only before it
                // is not accepted. This is what proves the order within a file and between files.
                Position = Found - Lines.begin();
            }
        }
        // Only the last event may ask for a rescan, so a batch leads to one rescan and not to one
        // per file. Writing the bound as I + 1 avoids subtracting from an unsigned size.
        for (std::size_t I = 0; I + 1 < Events.size(); ++I)
            EXPECT_FALSE(Events[I].RescanContent) << Events[I].Message;
    }
    // Blanks and "&" are encoded in the request, the file keeps its plain name.
    const std::vector<std::string> Requests = Server->Requests();
    EXPECT_NE(std::find(Requests.begin(), Requests.end(), "/maps/Dune%20Sea.sd7"), Requests.end());
    EXPECT_NE(std::find(Requests.begin(), Requests.end(), "/maps/Glacier%26Co.sdz"), Requests.end());
}

TEST_F(mapdl, ACutTransferLeavesNothingAndUnsafeNamesWriteNothing)
{
    Serve("cut.sd7", 1024 * 1024);
    tarvik_test::HttpFileServer::Options Behaviour;
    Behaviour.CutFiles = {"cut.sd7"};
    Start(Behaviour);
    Allow({"curl"});
    Manager M;
    std::string Out;
    // One cut transfer and four unsafe names make up the 0/5 below. An unsafe name counts as a
    // failed file and does not stop the batch, so the names after it are still reported. The
    // escapes stand for one backslash and a real tab.
    ASSERT_EQ(M.QueueMapDownloads(LobbySettings(), {"cut.sd7", "../escape.sd7", "a\\b.sd7", "..", "tab\t.sd7"}, Out),
              State::Queued);
    const auto Events = lobbybe_test::WaitForJobEnd(M);
    EXPECT_EQ(Events.back().Message, "map download incomplete: 0/5 maps downloaded");
    EXPECT_EQ(MapsListing(), std::vector<std::string>{});
    const std::vector<std::string> Lines = lobbybe_test::Messages(Events);
    // Each unsafe name leaves two lines: the reason for skipping it and the usual failure line for
    // the file.
    for (const std::string Name : {"../escape.sd7", "a\\b.sd7", "..", "tab\t.sd7"}) {
        EXPECT_NE(std::find(Lines.begin(), Lines.end(), "sync: skipped unsafe map file name: " + Name), Lines.end()) << Name;
        EXPECT_NE(std::find(Lines.begin(), Lines.end(), "map download failed: " + Name), Lines.end()) << Name;
    }

    // A battle's map name from any host: nothing is written outside the maps folder.
    for (const std::string& MapName : std::vector<std::string>{"../../x", Dir / "outside/x"}) {
        springlobby::BattleInfo Battle;
        Battle.MapName = MapName;
        std::vector<std::string> Logs;
        // The function is called directly here, without manager or worker, so its lines are read
        // from Logs and the progress callback can be left empty. The name is refused after the
        // extension has been added, which is why the log shows it with ".sd7".
        EXPECT_FALSE(springlobby::DownloadMapFromMirror(Battle, LobbySettings(), Dir / "tools/curl", "", Logs, {}));
        EXPECT_NE(std::find(Logs.begin(), Logs.end(), "sync: skipped unsafe map file name: " + MapName + ".sd7"),
                  Logs.end());
    }
    // The whole content tree is searched, not just the maps folder, so a file written one level
    // too high would be found as well.
    EXPECT_EQ(MapdlTestTree(Dir / "content"), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(Dir / "outside"));
    EXPECT_FALSE(fs::exists(Dir / "x.sd7"));
}

TEST_F(mapdl, OneBattleMapTriesEachMatchThenTheGuessedNames)
{
    // Both listed matches are cut: each is tried in listing order, then the guessed names.
    Serve("Frost-Ridge-V2.sd7");
    Serve("frost_ridge_v2.sdz");
    Serve("Unrelated.sd7");
    tarvik_test::HttpFileServer::Options Behaviour;
    // Both names match "Frost Ridge V2" in spite of their different separators and case. Cutting
    // both forces the code through all its fallbacks.
    Behaviour.CutFiles = {"Frost-Ridge-V2.sd7", "frost_ridge_v2.sdz"};
    Start(Behaviour);
    Allow({"curl"});
    springlobby::BattleInfo Battle;
    Battle.MapName = "Frost Ridge V2";
    std::vector<std::string> Logs;
    std::vector<std::string> Progress;
    EXPECT_FALSE(springlobby::DownloadMapFromMirror(Battle, LobbySettings(), Dir / "tools/curl", "", Logs,
                                                    [&](const std::string& Line) { Progress.push_back(Line); }));
    // The listing is read once, then come the two matches and the 18 guessed names, 21 requests in
    // all. Unrelated.sd7 is listed but must not be requested. Comparing the full list rules out
    // retries and extra requests too.
    std::vector<std::string> Expected = {"/maps/", "/maps/Frost-Ridge-V2.sd7", "/maps/frost_ridge_v2.sdz"};
    for (const std::string& Name : springlobby::MapArchiveCandidates("Frost Ridge V2"))
        Expected.push_back("/maps/" + springlobby::UrlEncode(Name));
    EXPECT_EQ(Server->Requests(), Expected);
    EXPECT_EQ(Progress.front(), "map download Frost Ridge V2: matched mirror file Frost-Ridge-V2.sd7");
    EXPECT_NE(std::find(Progress.begin(), Progress.end(), "map download Frost Ridge V2: trying Frost Ridge V2.sd7"),
              Progress.end());
    EXPECT_EQ(MapsListing(), std::vector<std::string>{});

    // With the second match whole, it arrives under its listed name.
    Server.reset();
    Behaviour.CutFiles = {"Frost-Ridge-V2.sd7"};
    Start(Behaviour);
    // Logs still holds the lines of the first call. It has to be cleared for front() to be the
    // first line of this one.
    Logs.clear();
    EXPECT_TRUE(springlobby::DownloadMapFromMirror(Battle, LobbySettings(), Dir / "tools/curl", "", Logs, {}));
    // The cut first match does not end the search. The file keeps the spelling from the listing
    // and not that of the battle's map name.
    EXPECT_EQ(MapsListing(), std::vector<std::string>{"frost_ridge_v2.sdz"});
    EXPECT_EQ(Logs.front(), "sync: scanning map mirror index for exact filename casing");
}
