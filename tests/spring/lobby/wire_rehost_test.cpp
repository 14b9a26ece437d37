// The host of our room closes it and opens it again under new numbers: the client waits for the
// host, rejoins the new room by itself, and says so when the new room replaced a listed one.
#include <string>

#include "build_paths.h"
#include "lobbywindow_fixture.h"

namespace {

class wire_rehost : public lobbywin_test::LobbyWindowTest
{
protected:
    bool RoomSays(const std::string& Text) const
    {
        for (const springlobby::ChatMessage& M : Window->Chat.Messages)
            if (M.Channel == "battle" && M.Text == Text)
                return true;
        return false;
    }
};

} // namespace

TEST_F(wire_rehost, TheClientFollowsItsHostToTheNewRoom)
{
    StartServer(tarvik_test::ReadFile(tarvik_test::SourcePath("tests/data/lobby/rehost.txt")));
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return W.State.Battles.size() == 1; }));
    W.SelectBattle(0);
    W.JoinSelectedBattle();
    ASSERT_TRUE(TickUntil([&] { return W.State.Battles.empty(); }));
    EXPECT_TRUE(Logged("room closed; waiting for HostBot to rehost"));
    EXPECT_TRUE(W.RejoinTarget.Enabled);
    EXPECT_EQ(W.RejoinTarget.HostName, "HostBot");
    EXPECT_EQ(W.CurrentBattleID, -1);
    W.Client.SendCommand("PING");

    // Room 13's join and room 15's opening can arrive in one read: the log keeps the stay in 13.
    ASSERT_TRUE(TickUntil([&] { return Logged("joined battle room 13"); }));
    EXPECT_TRUE(Logged("auto joining room 13 hosted by hostbot"));
    EXPECT_FALSE(RoomSays("battle rehosted by hostbot; auto rejoining")) << "room 13 replaced nothing";
    ASSERT_TRUE(TickUntil([&] { return W.CurrentBattleID == 15; }));
    EXPECT_TRUE(RoomSays("battle rehosted by HOSTBOT; auto rejoining"));
    EXPECT_TRUE(Logged("leaving current battle before joining 15"));
    EXPECT_EQ(W.State.Battles.size(), 1u);
    ExpectScriptPassed();
}
