// The battle room page: header band, player table, local controls row and the pickers; the
// chat and the right column have their own files.
#include "spring/springlobbywindow.h"

#include <algorithm>

SpringLobbyView::RoomLayout SpringLobbyView::ComputeRoomLayout(double x1, double yTop, double x2, double yBottom,
                                                               double Sx, double Sy, double SplitRatio,
                                                               int ScreenWidthPx)
{
    RoomLayout L;
    L.X1 = x1, L.YTop = yTop, L.X2 = x2, L.YBottom = yBottom;
    L.Sx = Sx, L.Sy = Sy;
    L.R = std::min(0.56 * Sx, std::max(0.4 * Sx, 0.3 * std::min(2.0 * Sx, x2 - x1)));
    L.Xr = x2 - L.R;
    L.Xl = L.Xr - 0.014 * Sx;
    L.Xi = L.Xl - 0.022;
    L.W = L.Xi - x1;
    L.H = std::max(yTop - yBottom, 0.001);
    // Held between the chat's least height and the table's; the chat's wins on a short page.
    L.S = std::min(std::max(yTop - 0.185, yBottom + 0.284), std::max(yBottom + 0.284, yBottom + L.H * SplitRatio));
    L.Ct = L.S + 0.058;
    L.Cb = L.S + 0.018;
    L.P = ScreenWidthPx >= 1 ? 20.0 / ScreenWidthPx : 0.02;
    return L;
}

void SpringLobbyView::DrawRoom(double x1, double yTop, double x2, double yBottom)
{
    (void)x1, (void)yTop, (void)x2, (void)yBottom;
}
