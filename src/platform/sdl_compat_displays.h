#pragma once
// The displays SDL sees and where a window lies among them, in desktop coordinates: origin
// at the top-left, in screen units (on scaled outputs a window's drawable has more pixels).

#include <vector>

namespace sdl_compat {

struct GLWindow;

struct ScreenRect
{
    int X = 0, Y = 0, Width = 0, Height = 0;
};

// Every display in SDL's order; one whose bounds SDL cannot tell is left out. Empty before
// InitVideo.
std::vector<ScreenRect> DisplayBounds();

// The window's position and size; all zero for a window that is not open.
ScreenRect WindowBounds(const GLWindow& Window);

// The refresh rate in Hz of the display the window is on; 0 when the display does not say
// (a virtual server) or the window is not open.
int WindowDisplayRefreshRate(const GLWindow& Window);

} // namespace sdl_compat
