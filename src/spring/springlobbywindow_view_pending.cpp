// Placeholder bodies of the view's pages, until the page work gives them theirs. Each draws
// nothing.
#include "spring/springlobbywindow.h"

// [SECTION] Pages

void SpringLobbyView::DrawRoom(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
