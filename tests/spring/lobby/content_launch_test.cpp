// The engine start with the fake engine: the arguments, the working folder, a process group
// of its own, input from /dev/null and no descriptor of the lobby; which engine is chosen.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "spring/enginelauncher.h"
#include "spring/runtime_platform.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

namespace {

// Cases hand EngineLauncher a battle, settings and a content database built by hand, and compare
// its choice or the started process with values fixed in advance. A started helper describes
// itself in a key=value report, which LaunchTestReport splits into keys and script text. Each case
// that starts a process also waits for it, because the last case expects the test program to have
// no child left. The forced rule set outlives a case, so TearDown clears it even after a failed
// assertion.
class content_launch : public ::testing::Test
{
protected:
    void TearDown() override { springlobby::SetForceWindowsRulesOverride(std::nullopt); }
};

// The fake engine's report: every key's values in order.
std::multimap<std::string, std::string> LaunchTestReport(const std::string& Text, std::string& Script)
{
    // A multimap, because keys such as "arg" repeat; equal keys keep their insertion order, so the
    // argument check is sensitive to order.
    std::multimap<std::string, std::string> Keys;
    std::size_t Start = 0;
    bool bInScript = false;
    while (Start < Text.size()) {
        std::size_t End = Text.find('\n', Start);
        // A last line without a newline ends at the text's end; Start then becomes size + 1 and
        // the loop stops.
        if (End == std::string::npos)
            End = Text.size();
        const std::string Line = Text.substr(Start, End - Start);
        Start = End + 1;
        if (Line == "script_begin") {
            bInScript = true;
            continue;
        }
        if (Line == "script_end") {
            bInScript = false;
            continue;
        }
        // Script lines are taken before the split at '=', or a line such as "a=b;" would be filed
        // as a key.
        if (bInScript) {
            Script += Line + "\n";
            continue;
        }
        // The split is at the first '=', so "arg=a=b" gives key "arg" and value "a=b". A line
        // without '=' is dropped.
        const std::size_t Equals = Line.find('=');
        if (Equals != std::string::npos)
            Keys.emplace(Line.substr(0, Equals), Line.substr(Equals + 1));
    }
    return Keys;
}

springlobby::BattleInfo LaunchTestBattle(const std::string& Version)
{
    springlobby::BattleInfo Battle;
    Battle.Ip = "127.0.0.1";
    Battle.Port = 8452;
    Battle.ScriptPassword = "0badf00d";
    Battle.EngineVersion = Version;
    return Battle;
}

} // namespace

TEST_F(content_launch, TheEngineStartsAloneWithItsScript)
{
    TempDir Dir;
    fs::create_directory(Dir / "work");
    springlobby::Settings S;
    S.Username = "bob";
    S.ScriptDirectory = Dir / "scripts";
    S.WorkingDirectory = Dir / "work";
    springlobby::LocalContentDatabase Db;
    // The database says "105" and the battle "105.0": with no engine configured here, the start
    // succeeds only if both count as one version.
    Db.Engines = {{"105", tarvik_test::BuildPath("fake_engine"), springlobby::EnginePlatform::Linux}};
    std::string Error;
    const springlobby::BattleInfo Battle = LaunchTestBattle("105.0");
    const fs::path Script = springlobby::ScriptTxtWriter().WriteScript(Battle, S, Error);
    ASSERT_FALSE(Script.empty()) << Error;

    // A descriptor the lobby left inheritable must not reach the engine.
    int Leaky[2];
    // Plain pipe() sets no close-on-exec flag, and both ends stay open until Launch has returned,
    // so an inherited one would show up as an "fd" line in the report.
    ASSERT_EQ(pipe(Leaky), 0);
    // The helper reads its orders from the environment it inherits, so both variables must be set
    // before Launch.
    ScopedEnv Report("FAKE_ENGINE_REPORT", Dir / "report");
    ScopedEnv Mode("FAKE_ENGINE_MODE", "exit:3");
    const springlobby::LaunchResult Launched = springlobby::EngineLauncher().Launch(Battle, Db, S, Script);
    close(Leaky[0]);
    close(Leaky[1]);
    ASSERT_TRUE(Launched.Success) << Launched.Message;
    ASSERT_GT(Launched.Pid, 0);
    EXPECT_NE(Launched.Message.find(Script.string()), std::string::npos);
    EXPECT_EQ(Launched.Message.find("0badf00d"), std::string::npos);
    int Status = 0;
    // The wait comes before the report is read, so the helper has finished writing. Exit status 3
    // is the one ordered through FAKE_ENGINE_MODE.
    ASSERT_EQ(waitpid(Launched.Pid, &Status, 0), Launched.Pid);
    ASSERT_TRUE(WIFEXITED(Status));
    EXPECT_EQ(WEXITSTATUS(Status), 3);

    std::string ScriptText;
    const auto Keys = LaunchTestReport(tarvik_test::ReadFile(Dir / "report"), ScriptText);
    std::vector<std::string> Args;
    for (auto [It, End] = Keys.equal_range("arg"); It != End; ++It)
        Args.push_back(It->second);
    EXPECT_EQ(Args, (std::vector<std::string>{tarvik_test::BuildPath("fake_engine"), Script.string()}));
    // Asserted, so that the find below has an entry to dereference.
    ASSERT_EQ(Keys.count("cwd"), 1u);
    // The temporary folder may lie behind a link, while a process sees its working folder with
    // links resolved.
    EXPECT_EQ(fs::path(Keys.find("cwd")->second), fs::canonical(Dir / "work"));
    EXPECT_EQ(Keys.find("pgid_is_pid")->second, "1");
    EXPECT_EQ(Keys.find("stdin_null")->second, "1");
    EXPECT_EQ(Keys.count("fd"), 0u);
    EXPECT_EQ(ScriptText, tarvik_test::ReadFile(Script.string()));
}

TEST_F(content_launch, TheEngineLeadsItsOwnGroupUntilStopped)
{
    TempDir Dir;
    springlobby::Settings S;
    S.EngineExecutable = tarvik_test::BuildPath("fake_engine");
    ScopedEnv Mode("FAKE_ENGINE_MODE", "sleep");
    // The database is empty and no script file was written: a configured executable is enough for
    // a start. The helper sleeps, so it is still alive while its group is examined.
    const springlobby::LaunchResult Launched =
        springlobby::EngineLauncher().Launch(LaunchTestBattle("1"), {}, S, Dir / "script.txt");
    ASSERT_TRUE(Launched.Success) << Launched.Message;
    EXPECT_EQ(getpgid(Launched.Pid), Launched.Pid);
    EXPECT_NE(getpgid(Launched.Pid), getpgrp());
    // A negative pid signals a whole group. It reaches the helper only because the group's id
    // equals the helper's pid.
    ASSERT_EQ(kill(-Launched.Pid, SIGTERM), 0);
    int Status = 0;
    ASSERT_EQ(waitpid(Launched.Pid, &Status, 0), Launched.Pid);
    EXPECT_TRUE(WIFSIGNALED(Status));
}

TEST_F(content_launch, EngineChoice)
{
    using springlobby::EnginePlatform;
    // Two engines share version 106 and the Windows one comes first, so a choice by version alone
    // would fail the Linux rows. The rows expect a choice although nothing creates these paths.
    const springlobby::LocalContentDatabase Db{
        {{"106", "/e/win106", EnginePlatform::Windows},
         {"106", "/e/lin106", EnginePlatform::Linux},
         {"107.0", "/e/lin107", EnginePlatform::Linux},
         {"108", "/e/unknown108", EnginePlatform::Unknown}},
        {}, {}, {}, {}};
    struct Row
    {
        bool bWindows;
        std::string Configured;
        std::string Version;
        std::string Expected;
    };
    // In the fifth row "/e/x/../lin107" has to be recognised as the scanned "/e/lin107". Its
    // version 107 does not serve 106, so "/e/lin106" is chosen; taken as an unscanned engine it
    // would win outright, as "/cfg/spring" does. An empty result means no engine.
    const std::vector<Row> Rows = {
        {false, "/cfg/spring", "106", "/cfg/spring"}, // configured first
        {false, "/cfg/spring", "", "/cfg/spring"},    // an engine the scan did not find: no version known
        {false, "/e/lin107", "107", "/e/lin107"},      // a scanned configured engine serves its version
        {false, "/e/lin107", "106", "/e/lin106"},      // and leaves other versions to their engines
        {false, "/e/x/../lin107", "106.0", "/e/lin106"},
        {false, "/e/lin106", "109", ""},               // no engine of the battle's version at all
        {false, "", "106.0", "/e/lin106"},             // "106.0" matches "106"; Windows build skipped
        {false, "", "107", "/e/lin107"},
        {true, "", "106", "/e/win106"},
        {true, "", "107", ""},
        {false, "", "108", ""},
        {false, "", "109", ""},
        {false, "", "", ""},
    };
    for (const Row& R : Rows) {
        springlobby::SetForceWindowsRulesOverride(R.bWindows);
        springlobby::Settings S;
        S.EngineExecutable = R.Configured;
        EXPECT_EQ(springlobby::EngineLauncher::ChooseEngine(LaunchTestBattle(R.Version), Db, S).string(), R.Expected)
            << R.Version << " windows=" << R.bWindows;
    }
    springlobby::SetForceWindowsRulesOverride(false);
    // With nothing to start, the message must still name the version as the battle gave it, ".0"
    // included.
    const springlobby::LaunchResult None =
        springlobby::EngineLauncher().Launch(LaunchTestBattle("109.0"), Db, springlobby::Settings{}, "/s");
    EXPECT_FALSE(None.Success);
    EXPECT_LE(None.Pid, 0);
    EXPECT_NE(None.Message.find("109.0"), std::string::npos) << None.Message;
}

TEST_F(content_launch, AnEngineThatCannotStartReportsIt)
{
    TempDir Dir;
    springlobby::Settings S;
    S.EngineExecutable = Dir / "missing-spring";
    const springlobby::LaunchResult Launched = springlobby::EngineLauncher().Launch(LaunchTestBattle("1"), {}, S, "/s");
    EXPECT_FALSE(Launched.Success);
    EXPECT_LE(Launched.Pid, 0);
    EXPECT_NE(Launched.Message.find("missing-spring"), std::string::npos) << Launched.Message;
    // With WNOHANG, a running child would give 0 and an unreaped one its pid; -1 means there is no
    // child at all, which also relies on earlier cases having waited for theirs.
    int Status = 0;
    EXPECT_EQ(waitpid(-1, &Status, WNOHANG), -1); // the failed child was reaped
}
