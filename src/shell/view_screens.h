#pragma once
// View screens: the part of each display that the desktop's window covers, in drawable
// pixels with the origin at the bottom-left, as Tarvik::GetViewScreens hands them out.

#include <vector>

#include "core/tarvik.h"

namespace sdl_compat {
struct GLWindow;
}

// A display or the window in desktop coordinates (origin top-left, screen units).
struct ScreenBox
{
    int X = 0, Y = 0, Width = 0, Height = 0;
};

struct ViewScreenLayout
{
    std::vector<Tarvik::ViewScreenRect> Screens;
    // The screen that holds the window's centre, else the first.
    size_t Main = 0;
};

// Displays the window does not touch are left out; when it touches none, the whole drawable
// is the one screen. DrawableWidth/Height may differ from the window size on scaled outputs.
ViewScreenLayout ComputeViewScreens(const std::vector<ScreenBox>& Displays, const ScreenBox& Window,
                                    int DrawableWidth, int DrawableHeight);

// The layout for the desktop's open window among the displays the platform reports.
ViewScreenLayout QueryViewScreens(const sdl_compat::GLWindow& Window);
