// Placeholder bodies of the view's pages, until the page work gives them theirs. Each draws
// nothing.
#include "spring/springlobbywindow.h"

// [SECTION] Pages

void SpringLobbyView::DrawLogin(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawLog(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawChat(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawBattles(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawRoom(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawSync(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawDownloads(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
void SpringLobbyView::DrawSettings(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
