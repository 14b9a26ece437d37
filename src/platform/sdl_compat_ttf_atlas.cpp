/*
 * Opens a font for an atlas, reports its metrics and turns glyphs into tightly packed alpha bytes.
 * EnsureTTFInit has to succeed before AtlasFont::Open, and the object then holds the font until
 * its destructor closes it. Render goes through two temporary surfaces, both freed before it
 * returns.
 */
#include "platform/sdl_compat_ttf_atlas.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include "platform/sdl_compat_image.h"

namespace sdl_compat {
namespace {

TTF_Font* AsFont(void* Font)
{
    return static_cast<TTF_Font*>(Font);
}

} // namespace

bool EnsureTTFInit()
{
    // TTF_Init counts its calls, so the check keeps repeated calls from adding references.
    return ::TTF_WasInit() > 0 || ::TTF_Init() == 0;
}

std::unique_ptr<AtlasFont> AtlasFont::Open(const char* Path, int PixelSize)
{
    TTF_Font* Font = Path ? ::TTF_OpenFont(Path, PixelSize) : nullptr;
    if (!Font)
        return nullptr;
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<AtlasFont>(new AtlasFont(Font));
}

AtlasFont::~AtlasFont()
{
    ::TTF_CloseFont(AsFont(Font));
}

// Bits other than bold and italic are dropped: a Style of 7 sets 3.
void AtlasFont::Configure(int Style)
{
    ::TTF_SetFontStyle(AsFont(Font), Style & (kAtlasFontBold | kAtlasFontItalic));
    ::TTF_SetFontHinting(AsFont(Font), TTF_HINTING_NORMAL);
    ::TTF_SetFontKerning(AsFont(Font), 1);
}

int AtlasFont::Ascent() const { return ::TTF_FontAscent(AsFont(Font)); }
int AtlasFont::Descent() const { return ::TTF_FontDescent(AsFont(Font)); }
int AtlasFont::LineSkip() const { return ::TTF_FontLineSkip(AsFont(Font)); }
int AtlasFont::Height() const { return ::TTF_FontHeight(AsFont(Font)); }

bool AtlasFont::HasGlyph(std::uint32_t CodePoint) const
{
    return ::TTF_GlyphIsProvided32(AsFont(Font), CodePoint) != 0;
}

bool AtlasFont::Metrics(std::uint32_t CodePoint, GlyphBox& Out) const
{
    return ::TTF_GlyphMetrics32(AsFont(Font), CodePoint, &Out.MinX, &Out.MaxX, &Out.MinY, &Out.MaxY,
                                &Out.Advance) == 0;
}

GlyphRender AtlasFont::Render(std::uint32_t CodePoint, GlyphCoverage& Out) const
{
    // Opaque white leaves the alpha byte as plain coverage, not scaled by a colour's own alpha.
    SDL_Surface* Rendered = ::TTF_RenderGlyph32_Blended(AsFont(Font), CodePoint, SDL_Color{255, 255, 255, 255});
    if (!Rendered)
        return GlyphRender::NoSurface;
    SDL_Surface* Converted = ConvertToRGBA32(Rendered);
    // Freed before the conversion is checked, so the failure path has one surface left to release.
    DestroySurface(Rendered);
    const SurfacePixels Pixels = PixelsOf(Converted);
    if (!Converted || !Pixels.Pixels || Pixels.Width <= 0 || Pixels.Height <= 0) {
        DestroySurface(Converted);
        return GlyphRender::Unconvertible;
    }
    // Out is first written here; on both failure results it keeps its old contents.
    Out.Width = Pixels.Width;
    Out.Height = Pixels.Height;
    Out.Alpha.resize(std::size_t(Pixels.Width) * std::size_t(Pixels.Height));
    for (int Y = 0; Y < Pixels.Height; ++Y) {
        // Source rows are found by Pitch, which may include padding, while Alpha has none. With
        // Width 5, the pixel at X 2, Y 1 is read from Row[11] and stored in Alpha[7].
        const unsigned char* Row = Pixels.Pixels + std::size_t(Y) * std::size_t(Pixels.Pitch);
        for (int X = 0; X < Pixels.Width; ++X)
            Out.Alpha[std::size_t(Y) * std::size_t(Pixels.Width) + std::size_t(X)] = Row[X * 4 + 3];
    }
    DestroySurface(Converted);
    return GlyphRender::Ok;
}

} // namespace sdl_compat
