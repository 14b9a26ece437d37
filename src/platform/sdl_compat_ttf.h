#pragma once
// SDL3_ttf's font calls on top of SDL2_ttf, for the text renderer. Callers see SDL3's
// signatures: float sizes, bool results and 32-bit code points everywhere.
//
// Where SDL2_ttf and SDL3_ttf differ: SDL2_ttf takes whole point sizes (sizes are rounded
// to the nearest one; the text renderer only asks for whole pixel sizes), returns 0 for
// success, and needs its "32" calls for code points above U+FFFF. One point is one pixel in
// both (72 dpi).
//
// Sections, in order: [Library], [Fonts], [Glyph images]

#include <cstdint>

struct _TTF_Font; // SDL_ttf's font handle, opaque here
struct SDL_Surface;

namespace sdl_compat {

using TTF_Font = ::_TTF_Font;

// SDL3_ttf's hinting values (the same numbers as SDL2_ttf's macros, which keep the names).
enum class FontHinting : int
{
    Normal = 0,
    Light = 1,
    Mono = 2,
    None = 3,
    LightSubpixel = 4,
};
inline constexpr std::uint32_t kFontStyleNormal = 0;

// ----
// [Library]
// ----
bool TTF_Init();
// How many times the library was started and not yet stopped; 0 when not running.
int TTF_WasInit();
void TTF_Quit();

// ----
// [Fonts]
// ----
// Null on failure; LastError() says why.
TTF_Font* TTF_OpenFont(const char* File, float PtSize);
void TTF_CloseFont(TTF_Font* Font);
void TTF_SetFontHinting(TTF_Font* Font, FontHinting Hinting);
void TTF_SetFontKerning(TTF_Font* Font, bool Enabled);
void TTF_SetFontStyle(TTF_Font* Font, std::uint32_t Style);
int TTF_GetFontHeight(const TTF_Font* Font);
int TTF_GetFontAscent(const TTF_Font* Font);
int TTF_GetFontLineSkip(const TTF_Font* Font);
bool TTF_GetGlyphMetrics(TTF_Font* Font, std::uint32_t Ch, int* MinX, int* MaxX, int* MinY, int* MaxY,
                         int* Advance);
bool TTF_FontHasGlyph(TTF_Font* Font, std::uint32_t Ch);

// ----
// [Glyph images]
// ----
// An SDL surface owned by this object (freed with it). Move-only.
class Surface
{
public:
    Surface() = default;
    explicit Surface(SDL_Surface* Owned) : Raw(Owned) {}
    ~Surface();
    Surface(Surface&& Other) noexcept : Raw(Other.Raw) { Other.Raw = nullptr; }
    Surface& operator=(Surface&& Other) noexcept;
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    explicit operator bool() const { return Raw != nullptr; }
    int Width() const;
    int Height() const;
    // Bytes from one row to the next.
    int Pitch() const;
    const std::uint8_t* Pixels() const;
    // Frees the surface now (SDL_DestroySurface).
    void Reset();
    // SDL_ConvertSurface to SDL_PIXELFORMAT_RGBA32: bytes R, G, B, A in memory order on any
    // machine. Empty on failure.
    Surface ConvertedToRGBA32() const;

private:
    SDL_Surface* Raw = nullptr;
};

// TTF_RenderGlyph_Blended: the glyph in one colour with alpha coverage; empty on failure.
Surface TTF_RenderGlyph_Blended(TTF_Font* Font, std::uint32_t Ch, std::uint8_t R, std::uint8_t G, std::uint8_t B,
                                std::uint8_t A);

} // namespace sdl_compat
