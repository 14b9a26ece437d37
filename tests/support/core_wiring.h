#pragma once
// The core (p) as the tests that draw one application window set it up.
#include "core/core.h"
#include "shell/desktop_tarvik.h"
#include "text/gltheme.h"

namespace tarvik_test {

// p over a Width x Height screen, Renderer, App and Pointer (may be null), at UI scale 1,
// with the desktop's top panel and global status bar off: the window alone fills the picture.
inline void WireCore(Core& Root, CoreSDL& Screen, int Width, int Height, Rend* Renderer, DesktopTarvik& App,
                     Mouse* Pointer)
{
    Screen.Width = Width;
    Screen.Height = Height;
    Root.pCoreSDL = &Screen;
    Root.pRend = Renderer;
    Root.pTarvik = &App;
    Root.pMouse = Pointer;
    p = &Root;
    GLTheme::SetUIScale(1.0);
    App.bTopPanelVisible = false;
    App.bGlobalStatusBarVisible = false;
}

} // namespace tarvik_test
