#pragma once
// Move and resize handles of a widget rectangle, shared by the top-level window and the
// panel: which interaction a press would start, and the cursor that shows it.

class GLChildWindow;

// Interaction kinds; the same values as GLPanel::ChildInteractMode and the window's modes.
enum GLResizeHandleMode : int
{
    GLHandleNone = 0,
    GLHandleMove = 1,
    GLHandleLeft = 2,
    GLHandleRight = 4,
    GLHandleTop = 8,
    GLHandleBottom = 16,
};

// The interaction a press at (mx, my) starts on the rectangle (left CX1, top CY1, right
// CX2, bottom CY2) of Child, with handles HandlePx pixels thick on each side of an edge.
// The top-left corner of a draggable widget moves it; otherwise a resizable widget gets
// the bits of the edges near the point. Null Child: none.
int GLHitResizeHandles(const GLChildWindow* Child, double HandlePx, double CX1, double CY1, double CX2, double CY2,
                       double mx, double my);

// Tarvik cursor kind for a move or a set of edges, corners before single edges; 0 for none.
int GLCursorForEdges(bool bMove, bool bLeft, bool bRight, bool bTop, bool bBottom);
// The same for a GLResizeHandleMode bit set.
int GLCursorForHandleMode(int Mode);
