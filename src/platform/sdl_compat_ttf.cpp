/*
 * Forwards font calls to SDL2_ttf, turning its integer results into bool and its rendered glyphs
 * into the owning Surface class. A font from TTF_OpenFont passes through the setters and queries
 * and ends in TTF_CloseFont, which has to come before TTF_Quit. The wrappers carry the library's
 * own names, so each call needs the leading :: to get there.
 */
#include "platform/sdl_compat_ttf.h"

#include <cmath>

#include <SDL.h>
#include <SDL_ttf.h>

namespace sdl_compat {

bool TTF_Init()
{
    // Without the leading :: this would call itself without end.
    return ::TTF_Init() == 0;
}

int TTF_WasInit()
{
    return ::TTF_WasInit();
}

void TTF_Quit()
{
    ::TTF_Quit();
}

TTF_Font* TTF_OpenFont(const char* File, float PtSize)
{
    // NaN would slip past PtSize < 1.0f, since comparisons with it are false, hence the isfinite
    // test. The library isn't reached on this path, so the error text is set here.
    if (!File || !std::isfinite(PtSize) || PtSize < 1.0f) {
        SDL_SetError("TTF_OpenFont: invalid font file or size");
        return nullptr;
    }
    // lround takes halves away from zero: 12.4 opens at 12, 12.5 at 13.
    return ::TTF_OpenFont(File, int(std::lround(PtSize)));
}

void TTF_CloseFont(TTF_Font* Font)
{
    if (Font)
        ::TTF_CloseFont(Font);
}

void TTF_SetFontHinting(TTF_Font* Font, FontHinting Hinting)
{
    ::TTF_SetFontHinting(Font, int(Hinting));
}

void TTF_SetFontKerning(TTF_Font* Font, bool Enabled)
{
    ::TTF_SetFontKerning(Font, Enabled ? 1 : 0);
}

void TTF_SetFontStyle(TTF_Font* Font, std::uint32_t Style)
{
    ::TTF_SetFontStyle(Font, int(Style));
}

int TTF_GetFontHeight(const TTF_Font* Font)
{
    return ::TTF_FontHeight(Font);
}

int TTF_GetFontAscent(const TTF_Font* Font)
{
    return ::TTF_FontAscent(Font);
}

int TTF_GetFontLineSkip(const TTF_Font* Font)
{
    return ::TTF_FontLineSkip(Font);
}

bool TTF_GetGlyphMetrics(TTF_Font* Font, std::uint32_t Ch, int* MinX, int* MaxX, int* MinY, int* MaxY, int* Advance)
{
    return ::TTF_GlyphMetrics32(Font, Ch, MinX, MaxX, MinY, MaxY, Advance) == 0;
}

bool TTF_FontHasGlyph(TTF_Font* Font, std::uint32_t Ch)
{
    return ::TTF_GlyphIsProvided32(Font, Ch) != 0;
}

Surface::~Surface()
{
    Reset();
}

Surface& Surface::operator=(Surface&& Other) noexcept
{
    // On self-assignment Reset would free the very surface being kept.
    if (this != &Other) {
        Reset();
        Raw = Other.Raw;
        // Leaves one owner, so the surface is not freed twice.
        Other.Raw = nullptr;
    }
    return *this;
}

int Surface::Width() const
{
    return Raw ? Raw->w : 0;
}

int Surface::Height() const
{
    return Raw ? Raw->h : 0;
}

int Surface::Pitch() const
{
    return Raw ? Raw->pitch : 0;
}

const std::uint8_t* Surface::Pixels() const
{
    // Borrowed from the surface: the pointer dies with Reset, and rows lie Pitch() bytes apart.
    return Raw ? static_cast<const std::uint8_t*>(Raw->pixels) : nullptr;
}

void Surface::Reset()
{
    if (Raw)
        SDL_FreeSurface(Raw);
    // Makes a second Reset, or the destructor after one, do nothing.
    Raw = nullptr;
}

Surface Surface::ConvertedToRGBA32() const
{
    if (!Raw)
        return Surface();
    // Makes a new surface and leaves Raw as it was; a null result becomes an empty Surface.
    return Surface(SDL_ConvertSurfaceFormat(Raw, SDL_PIXELFORMAT_RGBA32, 0));
}

Surface TTF_RenderGlyph_Blended(TTF_Font* Font, std::uint32_t Ch, std::uint8_t R, std::uint8_t G, std::uint8_t B,
                                std::uint8_t A)
{
    return Surface(::TTF_RenderGlyph32_Blended(Font, Ch, SDL_Color{R, G, B, A}));
}

} // namespace sdl_compat
