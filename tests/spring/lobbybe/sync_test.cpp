// The battle content sync worker against an HTTPS file server (release metadata, release
// assets and the mirror layout) and the scripted pr-downloader: the event sequences of its
// steps, the final message, engines unpacked whole or not at all, downloads that never land
// half, and the private download folder.
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "download_fixture.h"
#include "spring/contentsyncmanager.h"
#include "spring/contentsyncmanager_runner.h"
#include "spring/contentsyncmanager_sync.h"
#include "spring/engine_release_source.h"

namespace {

namespace fs = std::filesystem;
using lobbybe_test::Manager;
using State = springlobby::DownloadManager::State;

// Every test works inside the directory tree under Dir: served/ is what the server offers, pack/
// is the tree that engine archives are made from, content/ receives the installed engine, and
// work/downloads holds fetched archives. A test starts its server first, because SyncSettings and
// the release metadata embed the server's base URL, then calls Sync and compares events, requests,
// the pr-downloader log and the files on disk.
class sync : public lobbybe_test::DownloadFixture
{
protected:
    void SetUp() override
    {
        // The base set-up has to run first, since every line after it builds paths below Dir.
        DownloadFixture::SetUp();
        fs::create_directories(Dir / "served/releases/download/105.1.1");
        fs::create_directories(Dir / "served/api/tags");
        fs::create_directories(Dir / "served/assets");
        // pack/ lies beside served/, not in it, so the engine tree reaches a client only as an
        // archive written by Pack.
        fs::create_directories(Dir / "pack/base");
        tarvik_test::WriteFile(Dir / "pack/spring", "engine program\n");
        tarvik_test::WriteFile(Dir / "pack/base/springcontent.sdz", "base content\n");
        Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("FAKE_PRD_LOG", Dir / "prd.log"));
        // Given no value here, so a setting inherited from the caller's environment cannot make
        // the scripted pr-downloader fail. A test that wants a failure pushes its own value later.
        Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("FAKE_PRD_FAIL", std::nullopt));
    }
    void TearDown() override
    {
        // The override is set through a free function and outlives the fixture object, so it is
        // cleared here. Otherwise the next test would build its URLs from this test's server.
        springlobby::SetEngineReleaseSourceOverride(std::nullopt);
        DownloadFixture::TearDown();
    }
    // The HTTPS server, trusted by curl and wget, standing in for the release host.
    void StartHttps(tarvik_test::HttpFileServer::Options Behaviour = {})
    {
        // HTTPS is forced whatever the caller passed, while other options such as CutFiles are
        // kept.
        Behaviour.bHttps = true;
        Start(Behaviour);
        // The certificate path and the base URL come from the Server object, so these settings can
        // only follow Start.
        Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("CURL_CA_BUNDLE", Server->CaFile()));
        tarvik_test::WriteFile(Dir / "wgetrc", "ca_certificate=" + Server->CaFile() + "\n");
        Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("WGETRC", Dir / "wgetrc"));
        // The two bases differ in their ending: the metadata base keeps its slash because the
        // version is appended to it, giving /api/tags/105.1.1, while the download base has none.
        springlobby::SetEngineReleaseSourceOverride(springlobby::EngineReleaseSource{
            Server->BaseUrl() + "/releases/download", Server->BaseUrl() + "/api/tags/"});
    }
    // An engine archive of pack/ (tar or 7z by its ending) at Relative below the served folder.
    void Pack(const std::string& Relative) const
    {
        const std::string Out = Dir / ("served/" + Relative);
        fs::create_directories(fs::path(Out).parent_path());
        // The ending is compared in lower case, so RECOIL_105.1.1_AMD64-LINUX.7Z is packed by 7z
        // as well. With sh -c the first argument after the script is $0, here the archive path,
        // and the next is $1, the folder to enter. Entering pack/ first makes the archive entries
        // plain "spring" and "base", with no leading folders.
        const std::string Command = springlobby::Lower(Relative).ends_with(".7z") ? "7z a -bd -bso0 \"$0\" spring base" : "tar -czf \"$0\" spring base";
        // The explicit PATH lets packing use the system's tar and 7z even when the test has not
        // put 7z in its Allow list.
        const springlobby::CommandResult R =
            springlobby::RunCommand({"/bin/sh", "-c", "cd \"$1\" && " + Command, Out, Dir / "pack"}, {"PATH=/usr/bin:/bin"});
        // A fatal assertion in a helper leaves only the helper, so the calling test carries on
        // after a failed pack.
        ASSERT_EQ(R.ExitCode, 0) << R.Output;
    }
    // The metadata is stored for version 105.1.1 only. A test that never calls this gets a failed
    // metadata read, which is how the fallback tests reach the mirror layout.
    void Release(const std::string& Json) const { tarvik_test::WriteFile(Dir / "served/api/tags/105.1.1", Json); }
    // The default suffix gives the same URL as the download base set in StartHttps, so the mirror
    // counts as the release host and its metadata is queried. Another suffix, such as /other, goes
    // straight to the mirror layout. Server is dereferenced here, so it must already be started.
    springlobby::Settings SyncSettings(const std::string& MirrorSuffix = "/releases/download") const
    {
        springlobby::Settings S = LobbySettings("/maps");
        S.EngineMirrorUrl = Server->BaseUrl() + MirrorSuffix;
        S.WorkingDirectory = Dir / "work";
        return S;
    }
    // Only the engine is left to fetch; tests switch the flags to ask for more or less.
    // MissingItems still names the engine when a test sets HasEngine, and
    // NothingToFetchCompletesWithTheModeLines expects no download then, so the flags decide and
    // not the list.
    springlobby::BattleInfo MissingEngine(const std::string& Version = "105.1.1") const
    {
        springlobby::BattleInfo Battle;
        Battle.BattleID = 7;
        Battle.EngineVersion = Version;
        Battle.HasGame = true;
        Battle.HasMap = true;
        Battle.MissingItems = {"engine"};
        return Battle;
    }
    // Each call runs one job on a fresh Manager and returns once that job has ended. The function
    // returns a value, so it can only use the non-fatal EXPECT form.
    std::vector<Manager::Event> Sync(const springlobby::BattleInfo& Battle, const springlobby::Settings& S)
    {
        Manager M;
        std::string Out;
        EXPECT_EQ(M.QueueMissingContent(Battle, S, Out), State::Queued);
        std::vector<Manager::Event> Events = lobbybe_test::WaitForJobEnd(M);
        // The records are taken before M goes out of scope, and they replace those of any earlier
        // call in the same test.
        Records = M.GetJobRecords();
        return Events;
    }
    std::string EngineDir(const std::string& Version = "105.1.1") const { return Dir / ("content/engine/" + Version); }
    // The list is also empty when no server was started, so an empty result means something only
    // in a test that started one.
    std::vector<std::string> Requested() const { return Server ? Server->Requests() : std::vector<std::string>{}; }
    // A log that was never created reads as empty, which lets tests compare with "" to show that
    // pr-downloader did not run.
    std::string PrdLog() const { return fs::exists(Dir / "prd.log") ? tarvik_test::ReadFile(Dir / "prd.log") : ""; }

    std::vector<Manager::JobRecord> Records;
};

bool SyncTestContains(const std::vector<std::string>& Lines, const std::string& Line)
{
    // The whole line must be equal; a line that merely contains the text does not count.
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

// The messages from the first that equals From, up to the first that begins with To.
std::vector<std::string> SyncTestRun(const std::vector<std::string>& Lines, const std::string& From, std::size_t Count)
{
    const auto Start = std::find(Lines.begin(), Lines.end(), From);
    // A missing start line gives an empty list, so the comparison in the test fails instead of
    // reading from the end iterator.
    if (Start == Lines.end())
        return {};
    // The count is cut at the end of the list. With five lines, From at index 3 and a Count of 4,
    // min(4, 2) yields two lines, and the test then fails on the shorter list. The template
    // argument is spelled out because Count is unsigned and the iterator distance is signed.
    return std::vector<std::string>(Start, Start + std::min<std::ptrdiff_t>(Count, Lines.end() - Start));
}

} // namespace

TEST_F(sync, NothingToFetchCompletesWithTheModeLines)
{
    StartHttps();
    Allow({"pr-downloader"});
    springlobby::BattleInfo Battle = MissingEngine();
    // With this all three flags are set, so the job has nothing to fetch although both a server
    // and pr-downloader are available.
    Battle.HasEngine = true;
    const auto Events = Sync(Battle, SyncSettings());
    const std::vector<std::string> Expected = {"sync started for battle 7",
                                               "sync: using pr-downloader at " + Dir / "tools/pr-downloader",
                                               "sync: rapid repo source SpringRTS/default",
                                               "sync complete; rescanning local content"};
    EXPECT_EQ(lobbybe_test::Messages(Events), Expected);
    EXPECT_EQ(Events.back().Status, State::Complete);
    EXPECT_TRUE(Events.back().RescanContent);
    EXPECT_TRUE(Requested().empty());
}

TEST_F(sync, AnUnknownEngineVersionSkipsTheGameButNotTheMap)
{
    Serve("Dune Sea.sd7");
    StartHttps();
    Allow({"curl!", "pr-downloader"});
    // An empty version stands for a battle that did not say which engine it uses.
    springlobby::BattleInfo Battle = MissingEngine("");
    Battle.HasGame = false;
    Battle.GameName = "TechA 1.0";
    Battle.HasMap = false;
    Battle.MapName = "Dune Sea";
    const auto Events = Sync(Battle, SyncSettings());
    const std::vector<std::string> Lines = lobbybe_test::Messages(Events);
    EXPECT_EQ(SyncTestRun(Lines, "sync started for battle 7", 3),
              (std::vector<std::string>{"sync started for battle 7", "engine sync blocked: battle engine version is unknown",
                                        "engine download requested engine: failed; game/mod sync skipped"}));
    EXPECT_TRUE(SyncTestContains(Lines, "sync: skipped game/mod TechA 1.0 because engine sync did not complete"));
    // No 0% line means that the game download was never begun, not that it began and failed, even
    // though pr-downloader was there to do it.
    EXPECT_FALSE(SyncTestContains(Lines, "game download TechA 1.0: 0%"));
    EXPECT_TRUE(SyncTestContains(Lines, "map download Dune Sea: 100%"));
    // Only one line follows the heading. The "engine ..." lines lack the sync prefix, and the skip
    // line has the prefix but none of the words "failed", "not found" or "unavailable".
    EXPECT_EQ(Events.back().Message,
              "sync failed\nsync: failed to download engine because the battle did not provide an engine version");
    EXPECT_EQ(Events.back().Status, State::Failed);
    // The failed engine decides the outcome of the whole job: no rescan is asked for, although the
    // map below did arrive.
    EXPECT_FALSE(Events.back().RescanContent);
    EXPECT_TRUE(fs::exists(MapsDir() + "/Dune Sea.sd7"));
}

TEST_F(sync, WithoutPrDownloaderAMissingGameFailsAtOnce)
{
    Serve("Dune Sea.sd7");
    StartHttps();
    Allow({"curl!"});
    springlobby::BattleInfo Battle = MissingEngine();
    Battle.HasEngine = true;
    Battle.HasGame = false;
    Battle.GameName = "TechA 1.0";
    Battle.HasMap = false;
    Battle.MapName = "Dune Sea";
    const auto Events = Sync(Battle, SyncSettings());
    const std::vector<std::string> Lines = lobbybe_test::Messages(Events);
    // The failure follows the 0% line directly, with no "pr-downloader" line between them as there
    // is when that tool can be tried.
    EXPECT_EQ(SyncTestRun(Lines, "game download TechA 1.0: 0%", 2),
              (std::vector<std::string>{"game download TechA 1.0: 0%", "game download TechA 1.0: failed"}));
    EXPECT_TRUE(SyncTestContains(Lines, "sync: direct download mode active for missing content"));
    EXPECT_TRUE(SyncTestContains(Lines, "map download Dune Sea: 100%"));
    EXPECT_EQ(PrdLog(), "");
    // The record stopped at the game's failure although the map arrived afterwards.
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Records[0].Status, State::Failed);
    EXPECT_EQ(Records[0].Message, "game download TechA 1.0: failed");
    EXPECT_EQ(Records[0].Progress, -1);
}

TEST_F(sync, AFailedDirectDownloadFallsBackToPrDownloader)
{
    StartHttps();
    // Nothing is served for this engine, neither metadata nor archives, so each direct request
    // misses and the engine has to come from pr-downloader.
    Allow({"curl!", "pr-downloader"});
    springlobby::BattleInfo Battle = MissingEngine();
    Battle.HasGame = false;
    Battle.GameName = "TechA 1.0";
    const auto Events = Sync(Battle, SyncSettings());
    const std::vector<std::string> Lines = lobbybe_test::Messages(Events);
    EXPECT_EQ(SyncTestRun(Lines, "engine download 105.1.1: 0%", 4),
              (std::vector<std::string>{"engine download 105.1.1: 0%", "engine download 105.1.1: pr-downloader",
                                        "engine download 105.1.1: 100%",
                                        "engine sync complete; continuing with game/mod sync"}));
    EXPECT_EQ(SyncTestRun(Lines, "game download TechA 1.0: 0%", 3),
              (std::vector<std::string>{"game download TechA 1.0: 0%", "game download TechA 1.0: pr-downloader",
                                        "game download TechA 1.0: 100%"}));
    // Unreadable metadata is logged but does not end the job, which still completes.
    EXPECT_TRUE(SyncTestContains(Lines, "sync: failed to read GitHub release metadata"));
    EXPECT_EQ(Events.back().Status, State::Complete);
    const std::string WritePath = Dir / "content";
    // Comparing the whole log fixes the number of runs and their order, engine before game.
    // "master=unset" shows that the default rapid source passes no master URL to the tool.
    EXPECT_EQ(PrdLog(), "master=unset args=--filesystem-writepath " + WritePath + " --download-engine 105.1.1\n"
                        "master=unset args=--filesystem-writepath " + WritePath + " --download-game TechA 1.0\n");
    EXPECT_EQ(tarvik_test::ReadFile(WritePath + "/fake-prd/game"), "TechA 1.0\n");
    // The release query came first, then every candidate in the mirror layout.
    const std::vector<std::string> Requests = Requested();
    // Seven is one metadata query plus six candidate names, so the game added no HTTP request of
    // its own.
    ASSERT_EQ(Requests.size(), 7u);
    EXPECT_EQ(Requests[0], "/api/tags/105.1.1");
    EXPECT_EQ(Requests[1], "/releases/download/105.1.1/recoil_105.1.1_amd64-linux.7z");
    EXPECT_EQ(Requests[6], "/releases/download/105.1.1/spring_105.1.1_linux64.7z");
}

TEST_F(sync, TheFinalMessageListsSixFailures)
{
    StartHttps();
    Allow({"curl!", "pr-downloader"});
    // This comes after the empty setting from SetUp and takes its place, so the fallback for the
    // engine fails too and the job has no way left to succeed.
    Env.push_back(std::make_unique<tarvik_test::ScopedEnv>("FAKE_PRD_FAIL", "engine"));
    const auto Events = Sync(MissingEngine(), SyncSettings());
    // The replayed log lines that qualify, in order.
    std::vector<std::string> Qualifying;
    // The last event is left out because it is the final message itself, which starts with "sync
    // failed" and would qualify. Writing I + 1 on the left also keeps an empty list from wrapping
    // the unsigned size.
    for (std::size_t I = 0; I + 1 < Events.size(); ++I) {
        const std::string& Line = Events[I].Message;
        if (Line.rfind("sync", 0) == 0 && (Line.find("failed") != std::string::npos ||
                                           Line.find("not found") != std::string::npos ||
                                           Line.find("unavailable") != std::string::npos))
            Qualifying.push_back(Line);
    }
    // With eight or more qualifying lines at least two must be dropped, so the limit of six is
    // really exercised.
    ASSERT_GE(Qualifying.size(), 8u);
    std::string Expected = "sync failed";
    for (std::size_t I = 0; I < 6; ++I)
        Expected += "\n" + Qualifying[I];
    EXPECT_EQ(Events.back().Message, Expected);
    EXPECT_EQ(Events.back().Status, State::Failed);
}

TEST_F(sync, MirrorUrlsAndTheirSlashes)
{
    StartHttps();
    Allow({"curl!"});
    // One trailing slash is removed before joining. "/releases/download/" therefore gives a single
    // slash before the version, while "/releases/download//" keeps one and gives two. Both still
    // count as the release host, as their first request is the metadata query.
    const struct
    {
        std::string Suffix;
        std::string Version;
        std::string FirstRequest;
        std::string SecondRequest;
    } Cases[] = {
        {"/releases/download/", "105.1.1", "/api/tags/105.1.1", "/releases/download/105.1.1/recoil_105.1.1_amd64-linux.7z"},
        {"/releases/download//", "105.1.1", "/api/tags/105.1.1", "/releases/download//105.1.1/recoil_105.1.1_amd64-linux.7z"},
        // Another mirror: no metadata query, version and name encoded in the layout.
        {"/other", "105 beta", "/other/105%20beta/recoil_105%20beta_amd64-linux.7z",
         "/other/105%20beta/recoil_105%20beta_amd64-linux.tar.gz"},
    };
    for (const auto& Case : Cases) {
        // The server's request list grows across the cases, so each case reads from the length it
        // had before its own download.
        const std::size_t Before = Requested().size();
        std::vector<std::string> Logs;
        // The direct downloader is called without a Manager, so no fallback can hide its result.
        // It returns false because none of the requested files exists.
        EXPECT_FALSE(springlobby::DownloadEngineDirect(MissingEngine(Case.Version), SyncSettings(Case.Suffix),
                                                       Dir / "tools/curl", "", "/usr/bin/7z", Logs));
        const std::vector<std::string> Requests = Requested();
        // This has to be fatal, since the next two lines index into the list.
        ASSERT_GE(Requests.size(), Before + 2) << Case.Suffix;
        EXPECT_EQ(Requests[Before], Case.FirstRequest);
        EXPECT_EQ(Requests[Before + 1], Case.SecondRequest);
    }
}

TEST_F(sync, ReleaseAssetsUnpackIntoTheEngineFolder)
{
    StartHttps();
    Allow({"curl!", "tar", "gzip"});
    // An upper-case asset name matches its candidate and keeps its spelling in D; without
    // 7-Zip the ".7z" is passed over for the ".tar.gz".
    Pack("assets/RECOIL_105.1.1_AMD64-LINUX.7Z");
    Pack("assets/recoil_105.1.1_amd64-linux.tar.gz");
    Release(R"({"assets":[{"name":"RECOIL_105.1.1_AMD64-LINUX.7Z","browser_download_url":")" + Server->BaseUrl() +
            R"(/assets/RECOIL_105.1.1_AMD64-LINUX.7Z"},{"name":"recoil_105.1.1_amd64-linux.tar.gz","browser_download_url":")" +
            Server->BaseUrl() + R"(/assets/recoil_105.1.1_amd64-linux.tar.gz"}]})");
    const auto Events = Sync(MissingEngine(), SyncSettings());
    const std::vector<std::string> Lines = lobbybe_test::Messages(Events);
    EXPECT_EQ(Events.back().Status, State::Complete) << Events.back().Message;
    EXPECT_TRUE(SyncTestContains(Lines, "sync: GitHub release has 2 assets"));
    // The missing 7-Zip is noticed only after the download, which is why the message names a file
    // in work/downloads and why that file is expected to exist below.
    EXPECT_TRUE(SyncTestContains(Lines, "sync: cannot extract " + Dir / "work/downloads/RECOIL_105.1.1_AMD64-LINUX.7Z" +
                                            " because 7z is unavailable"));
    EXPECT_EQ(tarvik_test::ReadFile(EngineDir() + "/spring"), "engine program\n");
    EXPECT_EQ(tarvik_test::ReadFile(EngineDir() + "/base/springcontent.sdz"), "base content\n");
    // The archives stay in the private download folder under their release names.
    EXPECT_TRUE(fs::exists(Dir / "work/downloads/RECOIL_105.1.1_AMD64-LINUX.7Z"));
    EXPECT_TRUE(fs::exists(Dir / "work/downloads/recoil_105.1.1_amd64-linux.tar.gz"));
    // Unpacking goes through a folder with this prefix beside the final one, and none may remain
    // once the engine is in place.
    EXPECT_EQ(tarvik_test::EntriesStartingWith(Dir / "content/engine", ".unpacking-"), std::vector<std::string>{});

    // With 7-Zip the first candidate unpacks through it.
    fs::remove_all(Dir / "content/engine");
    Allow({"7z"});
    const auto Again = Sync(MissingEngine(), SyncSettings());
    EXPECT_EQ(Again.back().Status, State::Complete) << Again.back().Message;
    EXPECT_EQ(tarvik_test::ReadFile(EngineDir() + "/spring"), "engine program\n");
    EXPECT_FALSE(SyncTestContains(lobbybe_test::Messages(Again), "sync: cannot extract " + Dir / "work/downloads/RECOIL_105.1.1_AMD64-LINUX.7Z" + " because 7z is unavailable"));
}

TEST_F(sync, NeitherACorruptArchiveNorACutDownloadLeavesAnything)
{
    // The first candidate downloads without trouble but cannot be unpacked, so the worker has to
    // go on to the next one.
    tarvik_test::WriteFile(Dir / "served/releases/download/105.1.1/recoil_105.1.1_amd64-linux.7z", "not an archive");
    Pack("releases/download/105.1.1/recoil_105.1.1_amd64-linux.tar.gz");
    tarvik_test::HttpFileServer::Options Behaviour;
    // The second candidate is a valid archive whose transfer is cut, so this failure lies in the
    // download and not in the unpacking.
    Behaviour.CutFiles = {"recoil_105.1.1_amd64-linux.tar.gz"};
    StartHttps(Behaviour);
    // pr-downloader is left out on purpose: with it the job could still complete through the
    // fallback.
    Allow({"curl!", "tar", "gzip", "7z"});
    const auto Events = Sync(MissingEngine(), SyncSettings());
    EXPECT_EQ(Events.back().Status, State::Failed);
    EXPECT_FALSE(fs::exists(EngineDir()));
    EXPECT_EQ(tarvik_test::EntriesStartingWith(Dir / "content/engine", ".unpacking-"), std::vector<std::string>{});
    // The corrupt archive arrived whole and stays; the cut one left neither its name nor a part.
    EXPECT_TRUE(fs::exists(Dir / "work/downloads/recoil_105.1.1_amd64-linux.7z"));
    EXPECT_FALSE(fs::exists(Dir / "work/downloads/recoil_105.1.1_amd64-linux.tar.gz"));
    // The .part name is checked as well as the final one, because an unfinished transfer could be
    // left under either.
    EXPECT_FALSE(fs::exists(Dir / "work/downloads/recoil_105.1.1_amd64-linux.tar.gz.part"));
}

TEST_F(sync, PlainHttpAndUnsafeVersionsFetchNothingDirectly)
{
    Allow({"curl!", "pr-downloader"});
    Start(); // plain HTTP
    springlobby::Settings S = LobbySettings();
    S.EngineMirrorUrl = Server->BaseUrl() + "/releases/download";
    S.WorkingDirectory = Dir / "work";
    // The last literal is x\y once the escape is read. None of these versions may cause a direct
    // request, yet pr-downloader must still receive each one unchanged.
    for (const std::string Version : {"105.1.1", "a/b", "..", "x\\y"}) {
        const auto Events = Sync(MissingEngine(Version), S);
        EXPECT_EQ(Events.back().Status, State::Complete) << Version;
        // The log grows over the four runs. The newline in the search text marks the end of the
        // version, so a longer argument starting the same way does not match.
        EXPECT_NE(PrdLog().find("--download-engine " + Version + "\n"), std::string::npos) << Version;
    }
    EXPECT_EQ(Requested(), std::vector<std::string>{});
}

TEST_F(sync, TheBrennixSourceReachesEveryPrDownloaderRun)
{
    StartHttps();
    // Without curl the engine cannot be fetched directly, so both the engine and the game go
    // through pr-downloader.
    Allow({"pr-downloader"});
    springlobby::Settings S = SyncSettings();
    S.RapidRepoSource = "brennix";
    springlobby::BattleInfo Battle = MissingEngine();
    Battle.HasGame = false;
    Battle.GameName = "TechA 1.0";
    const auto Events = Sync(Battle, S);
    const std::string Master = std::string("PRD_RAPID_REPO_MASTER=") + springlobby::kBrennixRapidMasterUrl;
    EXPECT_TRUE(SyncTestContains(lobbybe_test::Messages(Events), "sync: rapid repo source Brennix (" + Master + ")"));
    const std::string Log = PrdLog();
    // The log has one line for each run, so two newlines mean two runs. The next check covers the
    // line at position 0, and the last one covers a line that follows a newline.
    EXPECT_EQ(std::count(Log.begin(), Log.end(), '\n'), 2);
    EXPECT_EQ(Log.rfind(std::string("master=") + springlobby::kBrennixRapidMasterUrl + " args=", 0), 0u);
    EXPECT_NE(Log.find("\nmaster=" + std::string(springlobby::kBrennixRapidMasterUrl) + " args="), std::string::npos);
}

TEST_F(sync, UnsafeAssetNamesAreNotDownloaded)
{
    StartHttps();
    Allow({"curl!"});
    // A hex escape takes in all the hex digits after it; here the string ends at once, so the
    // version is "105" and one byte of value 1.
    const std::string Version = "105\x01";
    std::vector<std::string> Logs;
    // The version passes the folder-name test, but an asset named with its control byte is not
    // a file name D may hold.
    tarvik_test::WriteFile(Dir / "served/api/tags/105\x01",
                           R"({"assets":[{"name":"recoil_105)" + std::string("\\u0001") +
                               R"(_amd64-linux.7z","browser_download_url":")" + Server->BaseUrl() + R"(/assets/evil"}]})");
    EXPECT_FALSE(springlobby::DownloadEngineDirect(MissingEngine(Version), SyncSettings(), Dir / "tools/curl", "", "", Logs));
    // The count shows that the metadata was found and parsed, so the asset was seen and then
    // refused rather than missed.
    EXPECT_TRUE(SyncTestContains(Logs, "sync: GitHub release has 1 assets"));
    // Requests in the mirror layout may still occur, so only the asset's own path is ruled out.
    for (const std::string& Request : Requested())
        EXPECT_EQ(Request.find("/assets/"), std::string::npos) << Request;
}
