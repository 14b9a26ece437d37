// A lost connection while in a room: the status names the room to rejoin, the client comes back
// 2 s later on the lobby clock, logs in by itself and asks for the room again with the same
// script password, and shows the room as being restored until the server confirms it.
#include <string>
#include <vector>

#include "build_paths.h"
#include "lobbywindow_fixture.h"

namespace {

using lobbywin_test::gLobbyWinTicks;

class wire_reconnect : public lobbywin_test::LobbyWindowTest
{
};

} // namespace

TEST_F(wire_reconnect, TheRoomIsRejoinedAfterTheNextLogin)
{
    StartServer(tarvik_test::ReadFile(tarvik_test::SourcePath("tests/data/lobby/reconnect.txt")));
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return W.State.Battles.size() == 1; }));
    W.SelectBattle(0);
    W.JoinSelectedBattle();
    ASSERT_TRUE(TickUntil([&] { return W.CurrentBattleID == 12 && W.UserBattleIDs.count("alice"); }));
    EXPECT_EQ(W.GetConnectionStatusText(), "connected | logged in | room 12");
    W.Client.SendCommand("PING");

    ASSERT_TRUE(TickUntil([&] { return LoggedPrefix("DISCONNECTED "); }));
    EXPECT_EQ(W.GetConnectionStatusText(), "reconnecting in 2s | will rejoin room 12");
    gLobbyWinTicks += 2000;
    ASSERT_TRUE(TickUntil([&] { return W.State.LoggedIn && W.DesiredBattleID == 12; }));
    ASSERT_TRUE(TickUntil([&] {
        const std::vector<std::string> Lines = Server.ClientLines();
        return !Lines.empty() && Lines.back().rfind("JOINBATTLE 12 ", 0) == 0;
    }));
    EXPECT_EQ(W.GetConnectionStatusText(), "connected | logged in | restoring room 12");
    W.Client.SendCommand("PING");
    ASSERT_TRUE(TickUntil([&] { return W.CurrentBattleID == 12 && !W.RoomStateStale; }));
    EXPECT_EQ(W.GetConnectionStatusText(), "connected | logged in | room 12");
    ExpectScriptPassed();

    std::vector<std::string> Joins;
    for (const std::string& Line : Server.ClientLines())
        if (Line.rfind("JOINBATTLE ", 0) == 0)
            Joins.push_back(Line);
    ASSERT_EQ(Joins.size(), 2u);
    EXPECT_EQ(Joins[0], Joins[1]) << "the same script password after the reconnect";
    EXPECT_EQ(W.State.Battles.size(), 1u);
}

TEST_F(wire_reconnect, ASilentServerTimesOutAndIsRetriedOnce)
{
    // The server takes each connection and never greets it.
    StartServer("N: 100\nACCEPT\nN: 100\n");
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return W.State.Connected; }));
    EXPECT_EQ(W.GetConnectionStatusText(), "connected | waiting for login handshake");

    gLobbyWinTicks += 29900;
    for (int I = 0; I < 3; ++I)
        W.BackgroundTick();
    EXPECT_TRUE(W.State.Connected) << "the deadline is 30 s";
    gLobbyWinTicks += 100;
    W.BackgroundTick();
    EXPECT_FALSE(W.State.Connected);
    EXPECT_TRUE(Logged("DISCONNECTED server did not answer the login handshake within 30 s"));
    EXPECT_EQ(W.GetConnectionStatusText(), "reconnecting in 2s | server did not answer");

    gLobbyWinTicks += 2000;
    ASSERT_TRUE(TickUntil([&] { return W.State.Connected; }));
    EXPECT_TRUE(Logged("auto reconnecting to lobby server"));
    EXPECT_EQ(W.GetConnectionStatusText(), "connected | waiting for login handshake");

    // The reconnect meets the same silence: it ends there, and the status says why.
    gLobbyWinTicks += 30000;
    W.BackgroundTick();
    EXPECT_FALSE(W.State.Connected);
    EXPECT_EQ(W.GetConnectionStatusText(), "disconnected | server did not answer");
    gLobbyWinTicks += 60000;
    for (int I = 0; I < 5; ++I)
        W.BackgroundTick();
    EXPECT_FALSE(W.State.Connected);
    EXPECT_EQ(W.AutoReconnectAtSeconds, 0.0);
    EXPECT_EQ(LogCount("auto reconnecting to lobby server"), 1);
    ExpectScriptPassed();
    EXPECT_TRUE(Server.ClientLines().empty()) << "no login was sent to a server that never greeted";
}
