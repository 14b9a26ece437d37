/*
 * Wraps SDL2_ttf's start and stop, font handles and text drawing for callers that hold raw
 * pointers.
 */
#include "platform/sdl_compat_ttf_surface.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/sdl_compat_internal.h"

namespace sdl_compat {

bool InitTTF()
{
    return ::TTF_Init() == 0;
}

void QuitTTF()
{
    ::TTF_Quit();
}

TTF_Font* OpenFont(const char* Path, int PointSize)
{
    // Cleared first, so that an older error is not taken for this call's.
    ClearThreadError();
    return ::TTF_OpenFont(Path, PointSize);
}

void CloseFont(TTF_Font* Font)
{
    if (Font)
        ::TTF_CloseFont(Font);
}

bool FontHasGlyph(TTF_Font* Font, std::uint32_t Codepoint)
{
    return Font && ::TTF_GlyphIsProvided32(Font, Codepoint) != 0;
}

int FontAscent(TTF_Font* Font)
{
    return Font ? ::TTF_FontAscent(Font) : 0;
}

SDL_Surface* RenderTextBlended(TTF_Font* Font, const std::string& Text, TextColor Color)
{
    // Returns before the clearing below, so a null font leaves the thread's error as it was.
    if (!Font)
        return nullptr;
    ClearThreadError();
    return ::TTF_RenderUTF8_Blended(Font, Text.c_str(), SDL_Color{Color.R, Color.G, Color.B, Color.A});
}

} // namespace sdl_compat
