/*
 * Turns a point near a widget's edges into an interaction code, and such a code into a cursor
 * kind. The hit test returns either the move value or an OR of edge bits, so one int can describe
 * a corner. The mode function unpacks those bits into flags for the edge function. Nothing is
 * stored between calls.
 */
#include "ui/glresize_handles.h"

#include <cmath>

#include "core/tarvik.h"
#include "ui/glchild_tree.h"
#include "ui/glchildwindow.h"

int GLHitResizeHandles(const GLChildWindow* Child, double HandlePx, double CX1, double CY1, double CX2, double CY2,
                       double mx, double my)
{
    if (!Child)
        return GLHandleNone;
    double W = 1.0, H = 1.0;
    DrawableSizePx(W, H);
    // NDC spans 2 across the drawable, so 8 px at 800 px wide is 0.02.
    const double HX = 2.0 * HandlePx / W;
    const double HY = 2.0 * HandlePx / H;
    // The band runs past both ends of the edge, so near a corner two edges match and their bits
    // combine: left and top give 2 | 8 = 10.
    const bool bNearLeft = std::fabs(mx - CX1) <= HX && CY2 - HY <= my && my <= CY1 + HY;
    const bool bNearRight = std::fabs(mx - CX2) <= HX && CY2 - HY <= my && my <= CY1 + HY;
    const bool bNearTop = std::fabs(my - CY1) <= HY && CX1 - HX <= mx && mx <= CX2 + HX;
    const bool bNearBottom = std::fabs(my - CY2) <= HY && CX1 - HX <= mx && mx <= CX2 + HX;
    // The top-left corner is the move handle, even on a resizable widget.
    if (bNearLeft && bNearTop && Child->bDraggable)
        return GLHandleMove;
    if (!Child->bResizable)
        return GLHandleNone;
    return (bNearLeft ? GLHandleLeft : 0) | (bNearRight ? GLHandleRight : 0) | (bNearTop ? GLHandleTop : 0) |
           (bNearBottom ? GLHandleBottom : 0);
}

int GLCursorForEdges(bool bMove, bool bLeft, bool bRight, bool bTop, bool bBottom)
{
    if (bMove)
        return Tarvik::CursorMove;
    if (bLeft && bTop)
        return Tarvik::CursorResizeTopLeft;
    if (bRight && bTop)
        return Tarvik::CursorResizeTopRight;
    if (bLeft && bBottom)
        return Tarvik::CursorResizeBottomLeft;
    if (bRight && bBottom)
        return Tarvik::CursorResizeBottomRight;
    // On a widget so narrow that both side bands match, left wins over right.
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

int GLCursorForHandleMode(int Mode)
{
    // Each masked bit converts to bool, so mode 10 sets left and top and yields the top-left
    // cursor.
    return GLCursorForEdges(Mode & GLHandleMove, Mode & GLHandleLeft, Mode & GLHandleRight, Mode & GLHandleTop,
                            Mode & GLHandleBottom);
}
