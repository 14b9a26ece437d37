/*
 * Reads display and window geometry afresh from SDL on each call, keeping no state; what SDL
 * cannot tell comes back as empty or zero.
 */
#include "platform/sdl_compat_displays.h"

#include <SDL.h>

#include "platform/sdl_compat.h"

namespace sdl_compat {

std::vector<ScreenRect> DisplayBounds()
{
    std::vector<ScreenRect> Displays;
    const int Count = SDL_GetNumVideoDisplays();
    // SDL's count is negative on failure, which skips the loop and leaves the list empty.
    for (int Index = 0; Index < Count; ++Index) {
        SDL_Rect Bounds;
        if (SDL_GetDisplayBounds(Index, &Bounds) == 0)
            Displays.push_back(ScreenRect{Bounds.x, Bounds.y, Bounds.w, Bounds.h});
    }
    return Displays;
}

ScreenRect WindowBounds(const GLWindow& Window)
{
    ScreenRect Box;
    if (Window.Window) {
        SDL_GetWindowPosition(Window.Window, &Box.X, &Box.Y);
        SDL_GetWindowSize(Window.Window, &Box.Width, &Box.Height);
    }
    return Box;
}

int WindowDisplayRefreshRate(const GLWindow& Window)
{
    if (!Window.Window)
        return 0;
    const int Index = SDL_GetWindowDisplayIndex(Window.Window);
    SDL_DisplayMode Mode;
    // Index is tested first, and Mode is read only after SDL has filled it.
    if (Index < 0 || SDL_GetCurrentDisplayMode(Index, &Mode) != 0)
        return 0;
    return Mode.refresh_rate > 0 ? Mode.refresh_rate : 0;
}

} // namespace sdl_compat
