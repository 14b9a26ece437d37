// The autohost over the wire: in a joined battle whose content is all here, Start says
// "!start"; the host's refusal cancels it, another player's start line does nothing, the
// host's confirmation launches the fake engine with the written start script; a vote the host
// announces is answered with "!vote y".
#include <filesystem>
#include <string>

#include <sys/stat.h>

#include "lobbyroom_fixture.h"

namespace {

namespace fs = std::filesystem;

class wire_autohost : public lobbywin_test::LobbyRoomTest
{
};

} // namespace

TEST_F(wire_autohost, TheHostStartsTheEngineAndOpensAVote)
{
    StartServer(tarvik_test::ReadFile(tarvik_test::SourcePath("tests/data/lobby/autohost.txt")));
    const fs::path Report = fs::path(Home.Path()) / "engine-report";
    tarvik_test::ScopedEnv ReportEnv("FAKE_ENGINE_REPORT", Report.string());
    tarvik_test::ScopedEnv ModeEnv("FAKE_ENGINE_MODE", "sleep");
    SpringLobbyWindow& W = Make();
    W.Settings.ServerHost = "127.0.0.1";
    W.Settings.ServerPort = Server.Port();
    W.Settings.Username = "alice";
    W.Settings.Password = "secret";
    W.Settings.WorkingDirectory = Home.Path();
    W.ContentDb = RoomContent();
    W.ConnectToServer();
    ASSERT_TRUE(TickUntil([&] { return W.State.Battles.size() == 1; }));
    ASSERT_EQ(W.State.Battles[0].SyncStatus, springlobby::BattleSyncStatus::Ready);
    W.SelectBattle(0);
    W.JoinSelectedBattle();
    ASSERT_TRUE(TickUntil([&] { return W.CurrentBattleID == 12; }));

    W.StartOrLaunchBattle();
    ASSERT_TRUE(TickUntil([&] { return !W.PendingStartLaunch; }));
    EXPECT_TRUE(Logged("SPADS did not start the game: Not enough players to start"));
    W.StartOrLaunchBattle();
    ASSERT_TRUE(TickUntil([&] { return W.RunningEnginePid > 0 && fs::exists(Report); }));
    EXPECT_EQ(LogCount("SPADS start confirmed: Starting game..."), 1);
    EXPECT_FALSE(LoggedPrefix("auto-launch trigger from battle chat: ")) << "another player's line launched";

    std::string Args;
    for (std::string Text = tarvik_test::ReadFile(Report.string()); !Text.empty();) {
        const std::size_t End = Text.find('\n');
        const std::string Line = Text.substr(0, End);
        Text = End == std::string::npos ? std::string() : Text.substr(End + 1);
        if (Line.rfind("arg=", 0) == 0)
            Args += Line.substr(4) + "\n";
    }
    EXPECT_EQ(Args, tarvik_test::BuildPath("fake_engine") + std::string("\n") + W.RunningEngineScript.string() + "\n");
    struct stat Info {};
    ASSERT_EQ(::stat(W.RunningEngineScript.c_str(), &Info), 0);
    EXPECT_EQ(Info.st_mode & 0777, 0600u);

    W.Client.SendCommand("PING");
    ASSERT_TRUE(TickUntil([&] { return W.IsVoteInProgress(); }));
    W.SendVote(true);
    ExpectScriptPassed();
    const fs::path Script = W.RunningEngineScript;
    W.StopRunningEngine();
    EXPECT_FALSE(fs::exists(Script));
}
