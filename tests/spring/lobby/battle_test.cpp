// The lobby window's battle membership and local battle status without a server: the battle
// selection and the current battle.
#include <string>
#include <vector>

#include "lobbywindow_fixture.h"

namespace {

class battle : public lobbywin_test::LobbyWindowTest
{
protected:
    static springlobby::BattleInfo BattleMakeListed(int Id, const std::string& Host)
    {
        springlobby::BattleInfo B;
        B.BattleID = Id;
        B.Host = Host;
        B.Title = "room " + std::to_string(Id);
        return B;
    }
};

} // namespace

TEST_F(battle, SelectionIsClampedToTheListedBattles)
{
    struct Case
    {
        int Listed, Index, Selected;
    };
    const Case Cases[] = {{3, 99, 2}, {3, 1, 1}, {3, 0, 0}, {3, -5, -1}, {3, -1, -1}, {0, 0, -1}, {0, 4, -1}};
    for (const Case& C : Cases) {
        SpringLobbyWindow& W = Make();
        for (int i = 0; i < C.Listed; ++i)
            W.State.Battles.push_back(BattleMakeListed(10 + i, "host" + std::to_string(i)));
        W.ActiveTab = 0;
        W.SelectBattle(C.Index);
        EXPECT_EQ(W.Battles.SelectedIndex, C.Selected) << C.Listed << " battles, index " << C.Index;
        EXPECT_EQ(W.ActiveTab, 3);
        if (C.Selected < 0) {
            EXPECT_EQ(W.SelectedBattle(), nullptr);
        } else {
            ASSERT_NE(W.SelectedBattle(), nullptr);
            EXPECT_EQ(W.SelectedBattle()->BattleID, 10 + C.Selected);
        }
    }
}

TEST_F(battle, CurrentBattleIsTheJoinedOneElseTheSelectedOne)
{
    SpringLobbyWindow& W = Make();
    EXPECT_EQ(W.GetCurrentBattle(), nullptr);
    W.State.Battles = {BattleMakeListed(12, "HostBot"), BattleMakeListed(13, "Other")};
    EXPECT_EQ(W.GetCurrentBattle(), nullptr) << "nothing joined, nothing selected";
    W.SelectBattle(1);
    ASSERT_NE(W.GetCurrentBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle()->BattleID, 13);
    W.CurrentBattleID = 12;
    ASSERT_NE(W.GetCurrentBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle()->BattleID, 12);
    W.CurrentBattleID = 77; // joined but not listed: the selection stands in
    ASSERT_NE(W.GetCurrentBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle()->BattleID, 13);
    // The selection index outlives a shrinking list without pointing past it.
    W.State.Battles.pop_back();
    W.CurrentBattleID = -1;
    EXPECT_EQ(W.SelectedBattle(), nullptr);
    EXPECT_EQ(W.GetCurrentBattle(), nullptr);
}
