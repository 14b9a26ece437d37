#pragma once
// TrueType text rendered to SDL surfaces, behind the compat layer. The callers are written
// against SDL3_ttf (TTF_Init, TTF_OpenFont with a point size, TTF_RenderText_Blended with the
// text's byte length); these wrap the SDL2_ttf counterparts. SDL2_ttf takes the text as a C
// string, so text after an embedded NUL is not rendered.
//
// SDL2_ttf counts TTF_Init calls and frees its FreeType library at the matching last
// TTF_Quit, so every user of the library pairs its own InitTTF with one QuitTTF and closes
// its fonts before that.

#include <cstdint>
#include <string>

struct SDL_Surface;
typedef struct _TTF_Font TTF_Font; // SDL2_ttf's own declaration

namespace sdl_compat {

// Takes one reference on the TrueType library, starting it on the first. False on failure,
// with the reason in LastError().
bool InitTTF();
// Drops one reference taken by InitTTF.
void QuitTTF();

// Opens the font file at Path at PointSize points. Null when the file cannot be read or is
// not a font.
TTF_Font* OpenFont(const char* Path, int PointSize);
// Closes a font; null is ignored.
void CloseFont(TTF_Font* Font);
// The font has its own glyph for the code point (not its missing-glyph box); false for null.
bool FontHasGlyph(TTF_Font* Font, std::uint32_t Codepoint);
// Pixels from the top of the font's line to its baseline; 0 for null.
int FontAscent(TTF_Font* Font);

struct TextColor
{
    std::uint8_t R = 255, G = 255, B = 255, A = 255;
};

// Text (UTF-8) rendered anti-aliased onto a new 32-bit surface with alpha, the glyphs in
// Color over transparency. Null on failure, e.g. for empty text. Free it with
// DestroySurface (sdl_compat_image.h); ConvertToRGBA32 gives its pixels in byte order.
SDL_Surface* RenderTextBlended(TTF_Font* Font, const std::string& Text, TextColor Color = {});

} // namespace sdl_compat
