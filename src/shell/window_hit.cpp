#include "shell/window_hit.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/tarvik.h"
#include "ui/glwindow.h"

namespace window_hit {
namespace {

// Half-widths of the resize band and the titleless move handle in NDC.
void HandleSizeNDC(const GLWindow& Window, double& HX, double& HY)
{
    const double W = p && p->pCoreSDL ? std::max(p->pCoreSDL->Width, 1) : 1;
    const double H = p && p->pCoreSDL ? std::max(p->pCoreSDL->Height, 1) : 1;
    const double HandlePx = Window.GetScaledResizeHandlePx();
    HX = 2.0 * HandlePx / W;
    HY = 2.0 * HandlePx / H;
}

bool InRect(double X, double Y, double X1, double YTop, double X2, double YBottom)
{
    return X >= X1 && X <= X2 && Y <= YTop && Y >= YBottom;
}

} // namespace

bool Covers(const GLWindow& Window, double X, double Y)
{
    if (Window.bIconified)
        return InRect(X, Y, Window.X1, Window.Y1, Window.X2, Window.Y1 - Window.GetScaledTitleBarHeight());
    return InRect(X, Y, Window.X1, Window.Y1, Window.X2, Window.Y2);
}

bool InTitleStrip(const GLWindow& Window, double X, double Y)
{
    const double TH = Window.GetScaledTitleBarHeight();
    return Window.bHasTitleBar && TH > 0.0 && InRect(X, Y, Window.X1, Window.Y1, Window.X2, Window.Y1 - TH);
}

int TitleControlAt(const GLWindow& Window, double X, double Y)
{
    for (int Type = GLWindow::TitleBarControlClose; Type <= GLWindow::TitleBarControlMaximize; ++Type) {
        double X1 = 0, YTop = 0, X2 = 0, YBottom = 0;
        if (Window.GetTitleBarControlRect(GLWindow::TitleBarControlType(Type), X1, YTop, X2, YBottom) &&
            InRect(X, Y, X1, YTop, X2, YBottom))
            return Type;
    }
    return -1;
}

int ResizeEdgesAt(const GLWindow& Window, double X, double Y)
{
    if (!Window.bResizable || Window.bIconified || Window.bMaximized || !Window.bVisible || !Window.bActive ||
        Window.bNativeSurface)
        return 0;
    double HX = 0, HY = 0;
    HandleSizeNDC(Window, HX, HY);
    const bool bLeft = std::fabs(X - Window.X1) <= HX, bRight = std::fabs(X - Window.X2) <= HX;
    const bool bTop = std::fabs(Y - Window.Y1) <= HY, bBottom = std::fabs(Y - Window.Y2) <= HY;
    const bool bSideBand = (bLeft || bRight) && Y >= Window.Y2 - HY && Y <= Window.Y1 + HY;
    const bool bEndBand = (bTop || bBottom) && X >= Window.X1 + HX && X <= Window.X2 - HX;
    if (!bSideBand && !bEndBand)
        return 0;
    return (bLeft ? Tarvik::PointerResizeLeft : 0) | (bRight ? Tarvik::PointerResizeRight : 0) |
           (bTop ? Tarvik::PointerResizeTop : 0) | (bBottom ? Tarvik::PointerResizeBottom : 0);
}

bool OnTitlelessMoveHandle(const GLWindow& Window, double X, double Y)
{
    if (Window.bHasTitleBar || !Window.bDraggable || Window.bIconified || Window.bMaximized)
        return false;
    double HX = 0, HY = 0;
    HandleSizeNDC(Window, HX, HY);
    return std::fabs(X - Window.X1) <= HX && std::fabs(Y - Window.Y1) <= HY;
}

int CursorForResizeEdges(int Edges)
{
    const bool bLeft = Edges & Tarvik::PointerResizeLeft, bRight = Edges & Tarvik::PointerResizeRight;
    const bool bTop = Edges & Tarvik::PointerResizeTop, bBottom = Edges & Tarvik::PointerResizeBottom;
    // Corners before sides, as the window's own cursor mapping tests them.
    if (bLeft && bTop)
        return Tarvik::CursorResizeTopLeft;
    if (bRight && bTop)
        return Tarvik::CursorResizeTopRight;
    if (bLeft && bBottom)
        return Tarvik::CursorResizeBottomLeft;
    if (bRight && bBottom)
        return Tarvik::CursorResizeBottomRight;
    if (bLeft)
        return Tarvik::CursorResizeLeft;
    if (bRight)
        return Tarvik::CursorResizeRight;
    if (bTop)
        return Tarvik::CursorResizeTop;
    if (bBottom)
        return Tarvik::CursorResizeBottom;
    return Tarvik::CursorDefault;
}

} // namespace window_hit
