// The battle room's right column: map preview, content, downloads, options and buttons.
#include "spring/springlobbywindow.h"

void SpringLobbyView::DrawRoomSideColumn(const RoomLayout& L, const springlobby::BattleInfo& Battle)
{
    (void)L, (void)Battle;
}
