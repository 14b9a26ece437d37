// Joining a battle against the scripted lobby server: the join line with the remembered script
// password, the room the server describes (statuses with wire colours, start boxes, script
// tags), the status the client answers with, and a second join with the same password; the
// password reaches neither the session log nor the core's log.
#include <string>
#include <vector>

#include "build_paths.h"
#include "lobbywindow_fixture.h"
#include "spring/lobbyprotocol.h"

namespace {

class wire_join : public lobbywin_test::LobbyWindowTest
{
};

std::string WireJoinReplaceAll(std::string Text, const std::string& From, const std::string& To)
{
    for (std::size_t At = 0; (At = Text.find(From, At)) != std::string::npos; At += To.size())
        Text.replace(At, From.size(), To);
    return Text;
}

} // namespace

TEST_F(wire_join, JoinAnswersTheRoomWithAFreeSlotAndReusesThePassword)
{
    const std::string Password = SpringLobbyWindow::GenerateScriptPassword();
    StartServer(WireJoinReplaceAll(tarvik_test::ReadFile(tarvik_test::SourcePath("tests/data/lobby/join.txt")), "@PW@",
                                   Password));
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return W.State.Battles.size() == 1 && W.UserBattleIDs.count("bob"); }));
    // As if battle 12 had been joined before in this session.
    W.Settings.LastBattleID = 12;
    W.Settings.LastScriptPassword = Password;
    W.SelectBattle(0);
    W.JoinSelectedBattle();
    ASSERT_TRUE(TickUntil([&] { return W.KnownBattleStatuses.count("alice") && !W.PendingPreferredBattleStatus; }));

    EXPECT_EQ(W.CurrentBattleID, 12);
    EXPECT_EQ(W.ActiveTab, 4);
    EXPECT_EQ(W.State.Battles[0].ScriptPassword, Password);
    EXPECT_EQ(W.State.Battles[0].JoinPassword, "-1706632985") << "the server's hash is kept as the join password";
    ASSERT_EQ(W.State.BattleParticipants.size(), 3u);
    for (const springlobby::BattleParticipant& P : W.State.BattleParticipants) {
        if (P.Name == "bob") {
            EXPECT_EQ(P.Color, 0xFF0000) << "the server's 255 is red";
            EXPECT_FALSE(P.IsSpectator);
        } else if (P.Name == "HostBot") {
            EXPECT_TRUE(P.IsSpectator);
        } else {
            EXPECT_EQ(P.Name, "alice");
            EXPECT_EQ(P.Team, 1);
            EXPECT_EQ(P.Color, 0xE53935);
        }
    }
    EXPECT_EQ(W.LocalTeam, 1);
    EXPECT_EQ(W.LocalAllyTeam, 1);
    EXPECT_EQ(W.LocalSide, 1);
    EXPECT_EQ(W.GetLocalSideName(), "CORE");
    EXPECT_EQ(W.LocalColor, 0xE53935);
    ASSERT_EQ(W.StartBoxes.size(), 2u);
    EXPECT_EQ(W.StartBoxes[1].Left, 140);
    EXPECT_EQ(W.State.Battles[0].ScriptTags.at("game/startmetal"), "1000");
    EXPECT_TRUE(Logged("joined battle room 12"));
    EXPECT_TRUE(Logged("server-confirmed script password received for battle 12"));
    EXPECT_TRUE(Logged("local side/faction updated to CORE"));

    W.LeaveBattle();
    ASSERT_TRUE(TickUntil([&] { return W.UserBattleIDs.count("alice") == 0; }));
    W.JoinSelectedBattle();
    ASSERT_TRUE(TickUntil([&] { return W.CurrentBattleID == 12; }));
    ExpectScriptPassed();

    for (const std::string& Line : LogTexts())
        EXPECT_EQ(Line.find(Password), std::string::npos) << Line;
    for (const std::string& Line : CoreLog.Lines())
        EXPECT_EQ(Line.find(Password), std::string::npos) << Line;
    EXPECT_TRUE(Logged("> JOINBATTLE 12 ******** ********"));
}
