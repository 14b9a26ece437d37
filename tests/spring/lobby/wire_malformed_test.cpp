// Malformed battle lines from the server while in a room: every word with too few arguments,
// numbers that do not parse or are out of range, NUL bytes, invalid UTF-8 and a line of 1 MiB
// (the client's bound). None crashes, the room stays as it was, and the connection keeps
// working: the server's next request is answered.
#include <string>
#include <vector>

#include "lobbywindow_fixture.h"

namespace {

class wire_malformed : public lobbywin_test::LobbyWindowTest
{
};

} // namespace

TEST_F(wire_malformed, BadBattleLinesLeaveTheRoomAndTheConnection)
{
    std::vector<Step> Script;
    const auto Send = [&](std::string Line) { Script.push_back({Step::Kind::Send, std::move(Line), 0}); };
    const auto Expect = [&](std::string Line) { Script.push_back({Step::Kind::Expect, std::move(Line), 0}); };
    Send("TASSERVER 0.38 * 8201 0");
    Expect("LOGIN alice *");
    Send("ACCEPTED alice");
    Expect("MYSTATUS 0");
    Expect("JOIN main");
    Expect("CHANNELS");
    Send("BATTLEOPENED 12 0 0 HostBot 10.0.0.5 8452 16 1 0 -17\tSpring\t105.1.1\tDune Sea\tFriendly\tTechA 1.0");
    Expect("JOINBATTLE 12 * *");
    Send("JOINBATTLE 12 -17 __battle__12");
    Send("ADDSTARTRECT 0 0 0 60 200");
    Send("CLIENTBATTLESTATUS alice 1024 255");
    Expect("PING");

    const std::string Big = "SETSCRIPTTAGS game/big=";
    const std::vector<std::string> Bad = {
        // Too few arguments for each word that needs some.
        "ADDUSER", "USERINFO a b c", "REMOVEUSER", "CLIENTSTATUS alice", "JOIN", "CHANNEL", "CLIENTS main", "JOINED main",
        "LEFT main", "SAID main alice", "SAIDEX main alice", "SAIDPRIVATE bob", "SAIDPRIVATEEX bob", "RING",
        "BATTLECLOSED", "REMOVEOPENBATTLE", "UPDATEBATTLEINFO 12 1 0 9", "JOINEDBATTLE 12", "LEFTBATTLE 12",
        "JOINBATTLE", "CLIENTBATTLESTATUS alice", "FORCETEAMNO", "FORCEALLYNO", "ADDSTARTRECT 0 1 2 3",
        "REMOVESTARTRECT", "SAIDBATTLE alice", "SAIDBATTLEEX alice", "BATTLEOPENED", "ADDOPENBATTLE 13 x",
        "SETSCRIPTTAGS",
        // Numbers that do not parse, or lie outside the int range, and ids of no room.
        "BATTLECLOSED 2147483648", "REMOVEOPENBATTLE -1", "BATTLECLOSED abc", "UPDATEBATTLEINFO x 1 0 9 Map",
        "UPDATEBATTLEINFO 2147483648 1 0 9 Map", "JOINEDBATTLE 2147483648 alice pw", "JOINEDBATTLE -1 alice pw",
        "LEFTBATTLE -1 alice", "LEFTBATTLE x alice", "CLIENTBATTLESTATUS bob 99999999999 zz", "FORCETEAMNO 2147483648",
        "FORCEALLYNO -1", "FORCETEAMNO bob 3", "FORCEALLYNO 12bob 3", "ADDSTARTRECT 0 a b c d",
        "ADDSTARTRECT 0 0 0 5 2147483648", "REMOVESTARTRECT 9999999999", "SETSCRIPTTAGS noequals\t\t=",
        // NUL bytes and invalid UTF-8.
        std::string("SETSCRIPTTAGS game/nul=a\0b", 26), std::string("CLIENTBATTLESTATUS bo\0b 1024", 28),
        "JOINEDBATTLE 13 \xff\xfe\xc3(", "CLIENTBATTLESTATUS \xff\xfe\xc3( 1024 \xc3", "SETSCRIPTTAGS \xc3(=\xff",
        // 1 MiB exactly, the most the client takes.
        Big + std::string((std::size_t(1) << 20) - Big.size(), 'x'),
    };
    for (const std::string& Line : Bad)
        Send(Line);
    Send("REQUESTBATTLESTATUS");
    Expect("MYBATTLESTATUS *");
    std::string Error;
    ASSERT_TRUE(Server.Start(Script, &Error)) << Error;
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return W.State.Battles.size() == 1; }));
    W.SelectBattle(0);
    W.JoinSelectedBattle();
    ASSERT_TRUE(TickUntil([&] { return W.KnownBattleStatuses.count("alice") == 1; }));
    const springlobby::BattleParticipant Before = W.KnownBattleStatuses["alice"];
    W.Client.SendCommand("PING");
    ASSERT_TRUE(TickUntil([&] {
        const springlobby::BattleInfo* B = W.GetCurrentBattle();
        return B && B->ScriptTags.count("game/big");
    }));
    // The request after the bad lines is answered: the connection still works.
    ASSERT_TRUE(TickUntil([&] {
        for (const std::string& Line : Server.ClientLines())
            if (Line.rfind("MYBATTLESTATUS ", 0) == 0)
                return true;
        return false;
    }));
    ExpectScriptPassed();

    EXPECT_TRUE(W.State.Connected);
    EXPECT_FALSE(LoggedPrefix("DISCONNECTED")) << "the connection was kept";
    EXPECT_EQ(W.CurrentBattleID, 12);
    const springlobby::BattleInfo* Room = W.GetCurrentBattle();
    ASSERT_NE(Room, nullptr);
    EXPECT_EQ(Room->BattleID, 12);
    EXPECT_EQ(Room->ScriptTags.at("game/big").size(), (std::size_t(1) << 20) - Big.size());
    EXPECT_EQ(Room->ScriptTags.at("game/nul"), std::string("a\0b", 3));
    EXPECT_EQ(Room->MapName, "Dune Sea");
    ASSERT_EQ(W.StartBoxes.size(), 1u);
    EXPECT_EQ(W.StartBoxes[0].Right, 60);
    EXPECT_EQ(W.LocalTeam, Before.Team);
    EXPECT_EQ(W.LocalAllyTeam, Before.AllyTeam);
    EXPECT_EQ(W.UserBattleIDs.at("alice"), 12);
    EXPECT_EQ(W.UserBattleIDs.at("HostBot"), 12);
    bool bWeArePresent = false;
    for (const springlobby::BattleParticipant& P : W.State.BattleParticipants)
        bWeArePresent = bWeArePresent || P.Name == "alice";
    EXPECT_TRUE(bWeArePresent);
    for (const springlobby::BattleInfo& B : W.State.Battles)
        EXPECT_TRUE(B.BattleID == 12 || B.BattleID == -1) << "only the room and one unnumbered announcement";
}
