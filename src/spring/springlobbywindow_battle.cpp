// SpringLobbyWindow: the battle list selection and the current battle.
#include "spring/springlobbywindow.h"

// [SECTION] Selection

void SpringLobbyWindow::SelectBattle(int Index)
{
    ActiveTab = 3;
    const int Last = static_cast<int>(State.Battles.size()) - 1;
    if (Index < 0)
        Index = -1;
    Battles.SelectedIndex = Index < Last ? Index : Last;
}

springlobby::BattleInfo* SpringLobbyWindow::SelectedBattle()
{
    const int Index = Battles.SelectedIndex;
    if (Index < 0 || static_cast<std::size_t>(Index) >= State.Battles.size())
        return nullptr;
    return &State.Battles[static_cast<std::size_t>(Index)];
}

const springlobby::BattleInfo* SpringLobbyWindow::SelectedBattle() const
{
    return const_cast<SpringLobbyWindow*>(this)->SelectedBattle();
}

const springlobby::BattleInfo* SpringLobbyWindow::GetCurrentBattle() const
{
    if (CurrentBattleID >= 0)
        for (const springlobby::BattleInfo& Battle : State.Battles)
            if (Battle.BattleID == CurrentBattleID)
                return &Battle;
    return SelectedBattle();
}
