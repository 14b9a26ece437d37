/*
 * Tells which part of a window lies under a point by testing the window's own rectangles, flags
 * and metrics. Nothing is stored, so the tests can run in any order. Their answers overlap: a
 * point on a title control can also be in the title strip and covered by the window, so the caller
 * decides which one counts.
 */
#include "shell/window_hit.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/tarvik.h"
#include "ui/glwindow.h"

namespace window_hit {
namespace {

// With y up, YTop is the larger value.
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
    // Edges are inclusive, so without the height test a strip of height 0 would still match along
    // the window's top edge.
    return Window.bHasTitleBar && TH > 0.0 && InRect(X, Y, Window.X1, Window.Y1, Window.X2, Window.Y1 - TH);
}

int TitleControlAt(const GLWindow& Window, double X, double Y)
{
    // Relies on the control types having consecutive values from close to maximize. Where
    // rectangles meet, the lower value wins.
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
    if (!Window.bVisible || !Window.bActive || Window.bNativeSurface)
        return 0;
    return Window.TopLevelResizeEdgesAt(X, Y);
}

bool OnTitlelessMoveHandle(const GLWindow& Window, double X, double Y)
{
    return Window.OnTopLevelMoveHandle(X, Y);
}

int CursorForResizeEdges(int Edges)
{
    return GLWindow::CursorFromTopLevelResizeMask(Edges);
}

} // namespace window_hit
