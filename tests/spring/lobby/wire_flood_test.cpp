// A busy server's burst after login, against the scripted lobby server: 2,000 users, 300
// battles, 1,000 room joins, 500 battle statuses and 2,000 client statuses, with a refusal of
// the rank query midway. Every battle ends with its complete membership and counts, every
// identity's rank is asked for exactly once, and the refusal turns unknown ranks into 0.
// Two users without a client status witness the switch: one added before the refusal, one
// after it.
#include <map>
#include <string>
#include <vector>

#include "lobbywindow_fixture.h"
#include "spring/battle_rejoin.h"
#include "spring/springlobbywindow_text.h"

namespace {

class wire_flood : public lobbywin_test::LobbyWindowTest
{
};

} // namespace

TEST_F(wire_flood, ABurstOfLinesGivesCompleteBattles)
{
    constexpr int kUsers = 2000, kBattles = 300, kJoins = 1000, kStatuses = 500;
    std::vector<Step> Script;
    const auto Send = [&](std::string Line) { Script.push_back({Step::Kind::Send, std::move(Line), 0}); };
    const auto Expect = [&](std::string Line) { Script.push_back({Step::Kind::Expect, std::move(Line), 0}); };
    Send("TASSERVER 0.38 * 8201 0");
    Expect("LOGIN alice *");
    Send("ACCEPTED alice");
    Expect("MYSTATUS 0");
    Expect("JOIN main");
    Expect("CHANNELS");
    Send("ADDUSER early DE 0 Vantrel");
    for (int i = 0; i < kUsers; ++i) {
        Send("ADDUSER u" + std::to_string(i) + " DE 0 Vantrel");
        if (i == kUsers / 2) {
            Send("FAILED GETUSERINFO: Permission denied");
            Send("ADDUSER late DE 0 Vantrel");
        }
    }
    for (int b = 0; b < kBattles; ++b)
        Send("BATTLEOPENED " + std::to_string(100 + b) + " 0 0 host" + std::to_string(b) +
             " 10.0.0.5 8452 16 0 0 17\tSpring\t105.1.1\tDune Sea\tRoom " + std::to_string(b) + "\tTechA 1.0");
    for (int i = 0; i < kJoins; ++i)
        Send("JOINEDBATTLE " + std::to_string(100 + i % kBattles) + " u" + std::to_string(i));
    for (int i = 0; i < kStatuses; ++i)
        Send("CLIENTBATTLESTATUS u" + std::to_string(i) + (i % 2 ? " 1024" : " 0"));
    for (int i = 0; i < kUsers; ++i)
        Send("CLIENTSTATUS u" + std::to_string(i) + " " + std::to_string((i % 8) << 2));
    Send("AGREEMENTEND");
    std::string Error;
    ASSERT_TRUE(Server.Start(Script, &Error)) << Error;
    WriteSettings(Server.Port(), "alice", "secret");
    SpringLobbyWindow& W = Make();
    ASSERT_TRUE(W.Init());
    ASSERT_TRUE(TickUntil([&] { return Logged("server agreement complete: enter the email verification code and press Confirm Code"); }));
    ExpectScriptPassed();

    ASSERT_EQ(W.State.Battles.size(), std::size_t(kBattles));
    ASSERT_EQ(W.Battles.Rows.size(), std::size_t(kBattles));
    EXPECT_EQ(W.UserBattleIDs.size(), std::size_t(kBattles + kJoins));
    EXPECT_EQ(W.KnownBattleStatuses.size(), std::size_t(kStatuses));
    for (int b = 0; b < kBattles; ++b) {
        const springlobby::BattleInfo& B = W.State.Battles[static_cast<std::size_t>(b)];
        ASSERT_EQ(B.BattleID, 100 + b);
        int Players = 1, Spectators = 0; // the host
        for (int i = b; i < kJoins; i += kBattles)
            ++(i < kStatuses && i % 2 == 0 ? Spectators : Players);
        EXPECT_EQ(B.PlayerCount, Players) << "battle " << B.BattleID;
        EXPECT_EQ(B.SpectatorCount, Spectators) << "battle " << B.BattleID;
        EXPECT_EQ(W.Battles.Rows[static_cast<std::size_t>(b)].PlayerCount, Players);
    }
    EXPECT_EQ(springlobby::FindUserRank(W.State, "early"), 0) << "asked before the refusal: -1 turned into 0";
    EXPECT_EQ(springlobby::FindUserRank(W.State, "late"), 0) << "added after the refusal: 0 at once";
    EXPECT_EQ(springlobby::FindUserRank(W.State, "u13"), 13 % 8) << "the client status' rank bits";

    // The queries may still be on their way when the last line is applied.
    const auto Asked = [&] {
        std::map<std::string, int> Count;
        for (const std::string& Line : Server.ClientLines())
            if (Line.rfind("GETUSERINFO ", 0) == 0)
                ++Count[springlobby::NormalizeLobbyIdentity(Line.substr(12))];
        return Count;
    };
    EXPECT_TRUE(TickUntil([&] { return Asked().size() >= std::size_t(kUsers + 2); }));
    const std::map<std::string, int> Count = Asked();
    EXPECT_EQ(Count.size(), std::size_t(kUsers + 2)) << "every identity is asked";
    for (const auto& [Identity, Times] : Count)
        EXPECT_EQ(Times, 1) << Identity;
    EXPECT_TRUE(Count.count("early") && Count.count("late") && Count.count("u1999"));
    EXPECT_TRUE(W.State.Connected);
}
