// Engine release resolution: the archive names of both rule sets, the release metadata
// address, and the strict reading of the release JSON with its skip and error rules.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/contentsyncmanager_sync.h"
#include "spring/engine_release_source.h"
#include "spring/runtime_platform.h"
#include "spring/springlobby_settings.h"
#include "temp_dir.h"

namespace {

using namespace springlobby;

// The cases hand fixed settings, versions and JSON text to the release helpers and compare whole
// results, so the order of names and the exact log lines count as much as the content. Two pieces
// of process-wide state steer them: the rule set override and the release source override. Each
// test sets what it needs before the call. The fixture clears the rule set afterwards, while the
// test that replaces the release source puts it back itself.
class engine : public ::testing::Test
{
protected:
    void TearDown() override { SetForceWindowsRulesOverride(std::nullopt); }
};

} // namespace

TEST_F(engine, ArchiveCandidatesOfBothRuleSets)
{
    BattleInfo Battle;
    Battle.EngineVersion = "105.1.1";
    SetForceWindowsRulesOverride(false);
    // The whole list is compared, so a reordered, added or dropped name fails; under both rule
    // sets the recoil names come before the spring ones.
    EXPECT_EQ(EngineArchiveCandidates(Battle),
              (std::vector<std::string>{"recoil_105.1.1_amd64-linux.7z", "recoil_105.1.1_amd64-linux.tar.gz",
                                        "recoil_105.1.1_linux-amd64.tar.gz", "recoil_105.1.1_linux-amd64.7z",
                                        "spring_105.1.1_minimal-portable-linux64-static.7z", "spring_105.1.1_linux64.7z"}));
    SetForceWindowsRulesOverride(true);
    EXPECT_EQ(EngineArchiveCandidates(Battle),
              (std::vector<std::string>{"recoil_105.1.1_amd64-windows.7z", "recoil_105.1.1_win64.7z",
                                        "recoil_105.1.1_windows64.7z", "recoil_105.1.1_windows64.zip",
                                        "recoil_105.1.1_amd64-windows.zip", "spring_105.1.1_windows64.7z",
                                        "spring_105.1.1_windows64.zip"}));
    // The version goes into a file name unchanged: the space stays a space and the ".0" is kept,
    // unlike the address built in the next test, which escapes it.
    Battle.EngineVersion = "105 beta.0";
    EXPECT_EQ(EngineArchiveCandidates(Battle).front(), "recoil_105 beta.0_amd64-windows.7z");
    Battle.EngineVersion.clear();
    // An empty version must give no names at all, rather than names with a gap such as
    // "recoil__amd64-linux.7z".
    for (const bool bWindows : {false, true}) {
        SetForceWindowsRulesOverride(bWindows);
        EXPECT_TRUE(EngineArchiveCandidates(Battle).empty());
    }
}

TEST_F(engine, ReleaseMetadataOnlyForTheReleaseDownloadBase)
{
    const std::string Query = CurrentEngineReleaseSource().TagQueryBase;
    EXPECT_EQ(CurrentEngineReleaseSource().DownloadBase, kDefaultEngineMirrorUrl);
    // With a start position of 0, rfind can match only at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(Query.rfind("https://", 0), 0u);
    const struct
    {
        // The version is percent-encoded, so the slash in "105 beta/x" becomes %2F and cannot open
        // a further path segment. Text after the known base, as in "/extra", is accepted but does
        // not reach the address. An unknown base gives an empty string.
        std::string Base, Version, Url;
    } Cases[] = {
        {kDefaultEngineMirrorUrl, "105.1.1", Query + "105.1.1"},
        {kDefaultEngineMirrorUrl, "105 beta/x", Query + "105%20beta%2Fx"},
        {std::string(kDefaultEngineMirrorUrl) + "/extra", "1", Query + "1"},
        {"https://GitHub.com/spring/spring/releases/download", "105.1.1", ""},
        {"https://mirror.example/engines", "105.1.1", ""},
        {"", "105.1.1", ""},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(GitHubReleaseApiUrl(Case.Base, Case.Version), Case.Url) << Case.Base;
    // The override replaces both halves: its own base now maps to its own tag address, and the
    // default base, accepted above, is refused.
    SetEngineReleaseSourceOverride(EngineReleaseSource{"https://127.0.0.1:1/dl", "https://127.0.0.1:1/tags/"});
    EXPECT_EQ(GitHubReleaseApiUrl("https://127.0.0.1:1/dl", "v1"), "https://127.0.0.1:1/tags/v1");
    EXPECT_EQ(GitHubReleaseApiUrl(kDefaultEngineMirrorUrl, "v1"), "");
    // TearDown resets only the rule set, so this must be undone here. The EXPECT checks above do
    // not leave the test early, so a failed one still reaches this line.
    SetEngineReleaseSourceOverride(std::nullopt);
}

TEST_F(engine, TheReleaseJsonTable)
{
    using Assets = std::vector<GitHubReleaseAsset>;
    const std::string Parse = "sync: failed to parse GitHub release metadata";
    const struct
    {
        // An entry that is no object, or whose name or address is absent or empty, is skipped: of
        // the seven entries in the third case only d.7z stays. A name or address of the wrong
        // type, null included, fails the whole document, and even a good a.7z before it is lost.
        // Assets given as an object come out in key order, a before b.
        std::string Json;
        Assets Expected;
        // The count is of the assets kept, not of the entries read.
        std::string Line;
    } Cases[] = {
        {R"({"tag_name":"105.1.1"})", {}, "sync: GitHub release has 0 assets"},
        {R"({"assets":[{"name":"a.7z","browser_download_url":"https://h/a.7z","size":3}]})", {{"a.7z", "https://h/a.7z"}},
         "sync: GitHub release has 1 assets"},
        {R"({"assets":[{"name":"","browser_download_url":"https://h/x"},{"name":"b.7z"},)"
         R"({"name":"c.7z","browser_download_url":""},5,"text",null,{"name":"d.7z","browser_download_url":"https://h/d"}]})",
         {{"d.7z", "https://h/d"}}, "sync: GitHub release has 1 assets"},
        // Names differing in case stay in the document's order.
        {R"({"assets":[{"name":"X.7z","browser_download_url":"u1"},{"name":"x.7z","browser_download_url":"u2"}]})",
         {{"X.7z", "u1"}, {"x.7z", "u2"}}, "sync: GitHub release has 2 assets"},
        {R"({"assets":{"b":{"name":"b.7z","browser_download_url":"u"},"a":{"name":"a.7z","browser_download_url":"v"}}})",
         {{"a.7z", "v"}, {"b.7z", "u"}}, "sync: GitHub release has 2 assets"},
        {R"({"assets":null})", {}, "sync: GitHub release has 0 assets"},
        {R"({"assets":[{"name":"a.7z","browser_download_url":"u"},{"name":null,"browser_download_url":"u"}]})", {}, Parse},
        {R"({"assets":[{"name":"a.7z","browser_download_url":7}]})", {}, Parse},
        {R"([{"name":"a.7z","browser_download_url":"u"}])", {}, Parse},
        {R"({"assets":[]} trailing)", {}, Parse},
        {"{\"assets\":[]} \n\t ", {}, "sync: GitHub release has 0 assets"},
        {R"({"assets":[]} // comment)", {}, Parse},
        {"curl: (6) Could not resolve host\n{}", {}, Parse},
        {"", {}, Parse},
    };
    for (const auto& Case : Cases) {
        std::vector<std::string> Logs;
        EXPECT_EQ(ParseGitHubReleaseAssets(Case.Json, Logs), Case.Expected) << Case.Json;
        // Logs starts empty for each case, so equality with a one-element list proves that exactly
        // one line was written, on success and on failure alike.
        EXPECT_EQ(Logs, std::vector<std::string>{Case.Line}) << Case.Json;
    }
}

TEST_F(engine, PrDownloaderEnvironmentAndTheDownloadFolder)
{
    Settings S;
    EXPECT_TRUE(PrDownloaderEnvironment(S).empty());
    // The source name is matched with its case: "Brennix" sets nothing, "brennix" selects the
    // known master address.
    S.RapidRepoSource = "Brennix";
    EXPECT_TRUE(PrDownloaderEnvironment(S).empty());
    S.RapidRepoSource = "brennix";
    EXPECT_EQ(PrDownloaderEnvironment(S), std::vector<std::string>{std::string("PRD_RAPID_REPO_MASTER=") + kBrennixRapidMasterUrl});
    // The source is still "brennix" here, so this shows that an explicit master address wins over
    // it.
    S.RapidRepoMasterUrl = "https://rapid.example/repos.gz";
    EXPECT_EQ(PrDownloaderEnvironment(S), std::vector<std::string>{"PRD_RAPID_REPO_MASTER=https://rapid.example/repos.gz"});

    // Downloads stay in a private folder: the working folder's, or the private data folder's.
    S.WorkingDirectory = "/srv/lobby";
    EXPECT_EQ(RuntimeDownloadPath(S), std::filesystem::path("/srv/lobby/downloads"));
    S.WorkingDirectory.clear();
    // The process keeps its private folder while it exists: made here in a temporary folder
    // that goes with this test, so later tests make their own.
    tarvik_test::TempDir Temporary("tarvik-lobby-engine");
    // Declared after the folder and so destroyed before it: TMPDIR is restored before the folder
    // goes. It must also be set before the data folder is asked for below.
    tarvik_test::ScopedEnv Tmp("TMPDIR", Temporary.Path());
    const std::filesystem::path Private = SettingsDataDir();
    EXPECT_EQ(Private.parent_path(), std::filesystem::path(Temporary.Path()));
    ASSERT_FALSE(Private.empty());
    EXPECT_EQ(RuntimeDownloadPath(S), Private / "downloads");
    // The mask keeps only the nine read, write and execute bits; they must equal 0700, leaving
    // group and others no access.
    EXPECT_EQ(std::filesystem::status(Private).permissions() & std::filesystem::perms::all, std::filesystem::perms::owner_all);
}
