#pragma once
// Hit tests of a top-level window's chrome for the window owner: which part of a window lies
// under a point (NDC, y up). Sizes follow the window's own metrics, so they match what it
// draws; the resize band matches the band in which the window hands its edge resize over.

class GLWindow;

namespace window_hit {

// The window covers the point: its rectangle, or only its title strip when iconified.
// Edges included; visibility is the caller's test.
bool Covers(const GLWindow& Window, double X, double Y);

// Inside the title strip (the scaled title height below the top edge), controls included.
// False without a title bar.
bool InTitleStrip(const GLWindow& Window, double X, double Y);

// The title control under the point (GLWindow::TitleBarControlType), or -1.
int TitleControlAt(const GLWindow& Window, double X, double Y);

// The edges (Tarvik::PointerResizeMask) whose resize band holds the point; 0 outside the
// bands or for a window that cannot be resized now (not resizable, iconified, maximized,
// hidden, inactive, or showing a native surface).
int ResizeEdgesAt(const GLWindow& Window, double X, double Y);

// The draggable top-left corner of a window without a title bar (neither iconified nor
// maximized): the handle it moves by.
bool OnTitlelessMoveHandle(const GLWindow& Window, double X, double Y);

// Tarvik::CursorKind for a set of resize edges; CursorDefault for none.
int CursorForResizeEdges(int Edges);

} // namespace window_hit
