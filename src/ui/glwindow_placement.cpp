/*
 * Converts a centred pixel rectangle to the -1..1, y-up coordinates SetGeometry is given.
 */
#include "ui/glwindow_placement.h"

#include <algorithm>

#include "core/core.h"
#include "ui/glwindow.h"

void PlaceWindowCentredPx(GLWindow& Window, double WidthPx, double HeightPx)
{
    // 1 also stands for a missing or non-positive size.
    const double W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    const double H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;
    if (W <= 1 || H <= 1)
        return;
    const double Wide = std::min(WidthPx, W * 0.96), High = std::min(HeightPx, H * 0.88);
    const double Left = (W - Wide) * 0.5, Top = (H - High) * 0.5;
    // Width 500 on a 1000-pixel screen spans -0.5 to 0.5.
    Window.SetGeometry(Left * 2.0 / W - 1.0, 1.0 - Top * 2.0 / H, (Left + Wide) * 2.0 / W - 1.0,
                       1.0 - (Top + High) * 2.0 / H);
}
