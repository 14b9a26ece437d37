#include "platform/sdl_compat_displays.h"

#include <SDL.h>

#include "platform/sdl_compat.h"

namespace sdl_compat {

std::vector<ScreenRect> DisplayBounds()
{
    std::vector<ScreenRect> Displays;
    const int Count = SDL_GetNumVideoDisplays();
    for (int Index = 0; Index < Count; ++Index) {
        SDL_Rect Bounds;
        if (SDL_GetDisplayBounds(Index, &Bounds) == 0)
            Displays.push_back(ScreenRect{Bounds.x, Bounds.y, Bounds.w, Bounds.h});
    }
    return Displays;
}

std::vector<ScreenRect> UsableDisplayBounds()
{
    std::vector<ScreenRect> Areas;
    const int Count = SDL_GetNumVideoDisplays();
    for (int Index = 0; Index < Count; ++Index) {
        SDL_Rect Bounds;
        if (SDL_GetDisplayUsableBounds(Index, &Bounds) == 0)
            Areas.push_back(ScreenRect{Bounds.x, Bounds.y, Bounds.w, Bounds.h});
    }
    return Areas;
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

} // namespace sdl_compat
