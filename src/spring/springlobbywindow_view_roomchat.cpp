// The battle room's chat column: cached wrapped lines, clip, scroll bar and input row.
#include "spring/springlobbywindow.h"

void SpringLobbyView::DrawRoomChat(const RoomLayout& L, const springlobby::BattleInfo& Battle)
{
    (void)L, (void)Battle;
}
