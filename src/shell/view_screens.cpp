/*
 * Works out which part of each display the window covers, turning desktop units with y down into
 * drawable pixels with y up. QueryViewScreens gathers the boxes and the drawable size from the
 * platform and passes them to ComputeViewScreens, which depends on its arguments alone. The result
 * holds at least one screen, so Main is a valid index.
 */
#include "shell/view_screens.h"

#include <algorithm>
#include <cmath>

#include "platform/sdl_compat.h"
#include "platform/sdl_compat_displays.h"

ViewScreenLayout ComputeViewScreens(const std::vector<ScreenBox>& Displays, const ScreenBox& Window,
                                    int DrawableWidth, int DrawableHeight)
{
    ViewScreenLayout Layout;
    // Sizes of at least 1 keep the scale divisions below from dividing by zero.
    const int WinW = std::max(Window.Width, 1), WinH = std::max(Window.Height, 1);
    const int DrawW = std::max(DrawableWidth, 1), DrawH = std::max(DrawableHeight, 1);
    const double ScaleX = double(DrawW) / WinW, ScaleY = double(DrawH) / WinH;
    const int CentreX = Window.X + WinW / 2, CentreY = Window.Y + WinH / 2;
    bool bMainFound = false;
    for (const ScreenBox& Display : Displays) {
        // The overlap in window coordinates (top-left origin).
        const int L = std::max(Display.X, Window.X) - Window.X;
        const int T = std::max(Display.Y, Window.Y) - Window.Y;
        const int R = std::min(Display.X + Display.Width, Window.X + WinW) - Window.X;
        const int B = std::min(Display.Y + Display.Height, Window.Y + WinH) - Window.Y;
        if (R <= L || B <= T)
            continue;
        Tarvik::ViewScreenRect Rect;
        Rect.X = int(std::lround(L * ScaleX));
        // The overlap's lower edge B becomes the rectangle's origin: in a window 600 high, B = 600
        // gives 0.
        Rect.Y = int(std::lround((WinH - B) * ScaleY));
        // Both edges are rounded before subtracting, so neighbouring displays share a border. At
        // scale 1.5 a border at 333 becomes 500 for both, with no gap or overlap.
        Rect.Width = int(std::lround(R * ScaleX)) - Rect.X;
        Rect.Height = int(std::lround((WinH - T) * ScaleY)) - Rect.Y;
        const bool bHoldsCentre = CentreX >= Display.X && CentreX < Display.X + Display.Width &&
                                  CentreY >= Display.Y && CentreY < Display.Y + Display.Height;
        // Mirrored displays can both hold the centre; the first one stays main. The index is taken
        // before the push below, when the size is still this screen's position.
        if (bHoldsCentre && !bMainFound) {
            Layout.Main = Layout.Screens.size();
            bMainFound = true;
        }
        Layout.Screens.push_back(Rect);
    }
    if (Layout.Screens.empty()) {
        Layout.Screens.push_back(Tarvik::ViewScreenRect{0, 0, DrawW, DrawH});
        Layout.Main = 0;
    }
    return Layout;
}

ViewScreenLayout QueryViewScreens(const sdl_compat::GLWindow& Window)
{
    std::vector<ScreenBox> Displays;
    for (const sdl_compat::ScreenRect& Bounds : sdl_compat::DisplayBounds())
        Displays.push_back(ScreenBox{Bounds.X, Bounds.Y, Bounds.Width, Bounds.Height});
    const sdl_compat::ScreenRect Placed = sdl_compat::WindowBounds(Window);
    const ScreenBox Box{Placed.X, Placed.Y, Placed.Width, Placed.Height};
    int DrawW = 1, DrawH = 1;
    if (Window.Window)
        sdl_compat::GetDrawableSize(Window, DrawW, DrawH);
    return ComputeViewScreens(Displays, Box, DrawW, DrawH);
}
