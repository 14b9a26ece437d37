// Placeholder bodies of the launch operations the view calls and of the view's pages, until
// the launch and page work gives them theirs. Each does nothing.
#include "spring/springlobbywindow.h"

void SpringLobbyWindow::SendVote(bool Yes)
{
    (void)Yes;
}
void SpringLobbyWindow::StartOrLaunchBattle() {}
void SpringLobbyWindow::ReconnectRunningBattle(bool AsSpectator)
{
    (void)AsSpectator;
}
void SpringLobbyWindow::ToggleAutoLaunchOnStart() {}
void SpringLobbyWindow::ToggleUnreadyOnGameEnd() {}
void SpringLobbyWindow::SetDefaultEngineExecutable(int EngineIndex)
{
    (void)EngineIndex;
}

// [SECTION] Pages

void SpringLobbyView::DrawRoom(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
