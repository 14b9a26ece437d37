#pragma once
// SDL_ttf for the render interface's plug-in font atlas, with SDL3_ttf's meanings: a font
// opened at a pixel size, 32-bit code points throughout, glyphs rendered white with alpha
// coverage. SDL2_ttf takes whole point sizes (one point is one pixel at its 72 dpi) and needs
// its "32" glyph calls for code points above U+FFFF; both are handled here.

#include <cstdint>
#include <memory>
#include <vector>

namespace sdl_compat {

// Starts SDL_ttf unless it runs already; it stays up for the rest of the process.
bool EnsureTTFInit();

// Style bits as SDL_ttf numbers them.
inline constexpr int kAtlasFontBold = 1;
inline constexpr int kAtlasFontItalic = 2;

struct GlyphBox
{
    int MinX = 0, MaxX = 0, MinY = 0, MaxY = 0, Advance = 0;
};

// One rendered glyph: Alpha holds Width x Height coverage bytes, rows top to bottom.
struct GlyphCoverage
{
    int Width = 0, Height = 0;
    std::vector<std::uint8_t> Alpha;
};

enum class GlyphRender
{
    Ok,
    NoSurface,     // SDL_ttf drew nothing (e.g. a blank glyph)
    Unconvertible, // the surface could not be converted, or is empty
};

// An open font; closed with the object.
class AtlasFont
{
public:
    // Null when the file cannot be opened at that size.
    static std::unique_ptr<AtlasFont> Open(const char* Path, int PixelSize);
    ~AtlasFont();
    AtlasFont(const AtlasFont&) = delete;
    AtlasFont& operator=(const AtlasFont&) = delete;

    // Style bits as above; normal hinting and kerning on, as the atlas wants them.
    void Configure(int Style);

    int Ascent() const;
    int Descent() const; // negative below the baseline
    int LineSkip() const;
    int Height() const;

    bool HasGlyph(std::uint32_t CodePoint) const;
    bool Metrics(std::uint32_t CodePoint, GlyphBox& Out) const;
    // Renders in opaque white and keeps the alpha channel.
    GlyphRender Render(std::uint32_t CodePoint, GlyphCoverage& Out) const;

private:
    explicit AtlasFont(void* Font) : Font(Font) {}
    void* Font = nullptr; // TTF_Font
};

} // namespace sdl_compat
