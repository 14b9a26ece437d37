#pragma once
// What the tab container and the splitter share: the closed outline they draw around their
// areas, setting a child's on-screen rectangle, and handing one pointer frame to the child
// they route it to. GUI thread only.

class GLChildWindow;
class GLColor;

namespace GLContainer {

// A closed polyline through the top-left, top-right, bottom-right and bottom-left corners,
// Width pixels wide, in a renderer group of its own.
void DrawFrame(double L, double T, double R, double B, const GLColor& Colour, double Width);

// Stores the rectangle into LX1..LY2 (a child is hit-tested and routed by it before the
// next render).
void SetRect(GLChildWindow& Child, double X1, double YTop, double X2, double YBottom);

// The pointer frame for the child that receives it: EventMouseOver when the pointer moved in
// pixels, EventMouseClick for every button pressed this frame (0 to 6), then
// EventMouseRelease for every one released.
void DeliverPointerFrame(GLChildWindow& Child);

// The frame's pointer event was consumed by a widget already.
bool PointerConsumed();
void MarkPointerConsumed();

} // namespace GLContainer
