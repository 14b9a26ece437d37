#pragma once
// A display for tests labelled "x11". scripts/test.sh runs them on its own Xvfb; a test
// program started by hand without DISPLAY gets a private Xvfb for its lifetime instead.
// SDL_VIDEODRIVER is forced to x11, since SDL silently picks an offscreen driver otherwise.

#include <string>

#include <sys/types.h>

#include "platform/sdl_compat.h"

namespace tarvik_test {

class TestDisplay
{
public:
    // A private Xvfb's screen is Screen ("WIDTHxHEIGHTxDEPTH"); a shared display is taken as
    // it is.
    explicit TestDisplay(const std::string& Screen = "1920x1080x24");
    ~TestDisplay();
    TestDisplay(const TestDisplay&) = delete;
    TestDisplay& operator=(const TestDisplay&) = delete;

    bool Ok() const { return Error.empty(); }
    const std::string& ErrorText() const { return Error; }
    // The DISPLAY value in use, e.g. ":99".
    const std::string& Name() const { return DisplayName; }

private:
    std::string Error;
    std::string DisplayName;
    pid_t XvfbPid = -1;
};

// An SDL GL window titled Title of Width x Height on the test display, video started first;
// empty, with Error set, when either fails.
inline sdl_compat::GLWindow OpenTestGLWindow(const char* Title, int Width, int Height, bool bHidden,
                                             bool bResizable, std::string& Error)
{
    if (!sdl_compat::InitVideo(&Error))
        return {};
    sdl_compat::GLWindowSpec Spec;
    Spec.Title = Title;
    Spec.Width = Width;
    Spec.Height = Height;
    Spec.Hidden = bHidden;
    Spec.Resizable = bResizable;
    return sdl_compat::CreateGLWindow(Spec, &Error);
}

} // namespace tarvik_test
