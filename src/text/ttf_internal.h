#pragma once
// The text renderer's private state and the helpers its files share (ttf.cpp: fonts and the
// ASCII atlas; ttf_unicode.cpp: glyphs beyond ASCII; ttf_draw.cpp: drawing; ttf_utf8.cpp:
// decoding). Included by those files, the tests and the fuzz target only.
//
// The Ensure* functions throw std::runtime_error; the public operations catch and log.
//
// Sections, in order: [Fonts and the ASCII atlas (ttf.cpp)],
// [Glyphs beyond ASCII (ttf_unicode.cpp)], [Profiler counters (one place, see ttf.cpp)],
// [UTF-8 (ttf_utf8.cpp)]

#include <array>
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/sdl_compat_ttf.h"
#include "services/utf8_decode.h"
#include "text/ttf.h"

struct TTF::Impl
{
    struct Atlas
    {
        int pixelHeight = 0;
        int cellW = 1, cellH = 1;
        int cols = 16, rows = 8;
        int texW = 0, texH = 0;
        int pad = 0;
        unsigned texId = 0;
        // Cell of code 0..127: (u0, v0) top-left, (u1, v1) bottom-right; texture row 0 is the
        // top of the image.
        std::array<float, 128> u0{}, v0{}, u1{}, v1{};
        // Each cell's ink from its top-left corner (bottom and right exclusive); empty for a
        // blank cell.
        std::array<std::int16_t, 128> inkTop{}, inkBottom{}, inkLeft{}, inkRight{};
        // The baseline row from the cell's top.
        int baseline = 0;
        // The font claimed a line past kMaxLineToSize times the size; the cell holds the
        // glyphs' own line instead, and rendered images are placed by their baseline.
        bool lineBounded = false;
    };

    // A glyph beyond ASCII at one bucket size.
    struct GlyphTexture
    {
        // Page texture or own texture; 0: nothing can be drawn.
        unsigned texId = 0;
        int width = 1, height = 1;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
        // Owns texId (deleted per glyph in Destroy).
        bool standalone = false;
        // No font has the code point: the image is a font's missing-glyph box.
        bool missing = false;
        // Where the image's ink lies, as shares of its width and height from its top-left
        // (the whole image when it has none): a fallback face's line is often taller than
        // the glyph.
        float inkLeft = 0, inkTop = 0, inkRight = 1, inkBottom = 1;
    };

    // A 2048 x 2048 page filled by shelves, left to right, top to bottom.
    struct UnicodeAtlasPage
    {
        unsigned texId = 0;
        int texW = 2048, texH = 2048;
        int nextX = 1, nextY = 1;
        int rowH = 0;
        // Sum of the placed images' areas, margins not counted.
        std::uint64_t usedPixels = 0;
    };

    bool ttfReady = false;
    bool ownsTTF = false;
    bool fontUnavailable = false;
    bool fontFailureLogged = false;
    // The warning about a font's oversized line was written (once per object's life).
    bool lineBoundLogged = false;

    std::map<int, sdl_compat::TTF_Font*> fontByPx;
    // The fallback files in search order, read on the first miss.
    std::vector<std::string> fallbackFiles;
    // One map per fallback file, grown to the list's length on first use.
    std::vector<std::map<int, sdl_compat::TTF_Font*>> fallbackFontByPx;
    std::map<int, Atlas> atlasByPx;
    std::map<std::pair<int, std::uint32_t>, GlyphTexture> glyphByPxAndCodepoint;
    std::map<int, std::vector<UnicodeAtlasPage>> unicodeAtlasByPx;
};

namespace ttf_detail {

inline constexpr int kUnicodePageSize = 2048;
// A font's metrics may claim any line (a line gap or an ascent of 32767 units asks for
// thousands of pixels per cell, and the cell's width follows its height): no cell, and no
// glyph image kept, is taller or wider than this many times the bucket size.
inline constexpr int kMaxLineToSize = 4;
// A glyph image kept beyond ASCII is at most this many pixels on a side, or the line's bound
// when larger: a colour emoji's fixed-size bitmap is taller than the line of a small size.
inline constexpr int kMinGlyphImageBound = 256;
inline int GlyphImageBound(int Bucket)
{
    return Bucket * kMaxLineToSize > kMinGlyphImageBound ? Bucket * kMaxLineToSize : kMinGlyphImageBound;
}
// A glyph whose rendered image would cover more than this many squares of GlyphImageBound (a
// font may claim advances and lines of thousands of pixels) is not rendered at all.
inline constexpr int kMaxGlyphImageAreas = 16;

// Sizes clamped to 8..256, odd ones rounded up to even.
int QuantizePx(int pixelHeight);
// The atlas cell of a byte: the tables hold 128 cells, bytes above them show as "?".
inline unsigned AtlasCellOf(unsigned char c)
{
    return c < 128 ? c : unsigned('?');
}
// Throws "TTF not constructed" or "TTF::Init() was not called".
void RequireReady(TTF* self, TTF::Impl* impl);
// Hinting normal, kerning on, style normal: every font opened here.
void ApplyFontSettings(sdl_compat::TTF_Font* Font);

// ----
// [Fonts and the ASCII atlas (ttf.cpp)]
// ----
sdl_compat::TTF_Font* EnsureFont(TTF* self, TTF::Impl* impl, int pixelHeight);
// False when the glyph's ink at the bucket of Bucket is wider or taller than GlyphImageBound,
// or the image the renderer would make of it exceeds kMaxGlyphImageAreas squares of that
// bound: such a glyph is left blank.
bool GlyphImageWithinBound(sdl_compat::TTF_Font* Font, std::uint32_t Codepoint, int Bucket);
// False for an image the renderer drew W x H at the bucket of Bucket that has no rows or no
// columns, or covers more than kMaxGlyphImageAreas squares of GlyphImageBound: the metrics
// said otherwise, and such a glyph is left blank too.
bool DrawnGlyphImageWithinBound(int W, int H, int Bucket);
// Stable until Destroy.
TTF::Impl::Atlas& EnsureAtlas(TTF* self, TTF::Impl* impl, int pixelHeight);
// Logs "<Error> operation - text"; a missing font only once in the object's life.
void ReportFontFailure(TTF::Impl* impl, const char* operation, const std::exception& error);
// Page count and used pixels of every atlas and page, set on the profiler.
void RecordAtlasMetrics(TTF::Impl* impl);
// Clamp-to-edge wrap; linear or nearest filtering, for the bound GL_TEXTURE_2D.
void SetTextureParameters(bool bLinear);
// Tells the renderer its cached GL state is stale; after every piece of raw texture work.
void InvalidateModernTextureState();
// "JetBrainsMono-Medium.ttf" in the assets, else in an "assets" folder beside or above the
// executable, else the assets' candidate all the same.
std::string FallbackFontFile();

// ----
// [Glyphs beyond ASCII (ttf_unicode.cpp)]
// ----
// The fallback files in search order, in the assets directory; not checked for existence.
std::vector<std::string> UnicodeFallbackFontFiles();
// Null past the end of the list or when the file cannot be opened (retried next time).
sdl_compat::TTF_Font* EnsureFallbackFont(TTF* self, TTF::Impl* impl, size_t fallbackIndex, int pixelHeight);
// The font that renders Codepoint: the primary one when it has the glyph, else the first
// fallback whose ranges hold it that opens and has it, else the last one of those that opened
// (or the primary).
sdl_compat::TTF_Font* ChooseGlyphFont(TTF* self, TTF::Impl* impl, int pixelHeight, std::uint32_t Codepoint);
// Created on first use; the reference stays valid until Destroy.
TTF::Impl::GlyphTexture& EnsureGlyphTexture(TTF* self, TTF::Impl* impl, int pixelHeight, std::uint32_t Codepoint);
// Places an RGBA image (rows Pitch bytes apart) for (bucket, Codepoint) on a page of the
// bucket or in its own texture, uploads it and stores the record. The image path of
// EnsureGlyphTexture.
TTF::Impl::GlyphTexture& StoreGlyphImage(TTF* self, TTF::Impl* impl, int bucketPx, std::uint32_t Codepoint,
                                         const std::uint8_t* Pixels, int ImageW, int ImageH, int Pitch);
// Deletes pages, standalone textures and fallback fonts (part of Destroy).
void DestroyUnicodeGlyphs(TTF::Impl* impl);

// ----
// [Profiler counters (one place, see ttf.cpp)]
// ----
void CountAtlasMiss();
void CountAtlasUpload();
void CountTextureUploadCall();
void CountTextureUploadBytes(std::uint64_t Bytes);
void SetAtlasFigures(std::uint64_t PageCount, std::uint64_t UsedPixels);

// ----
// [UTF-8 (ttf_utf8.cpp)]
// ----
// tarvik_io::DecodeUtf8 (services/utf8_decode.h).
inline bool DecodeUtf8(const char*& Cursor, std::uint32_t& Codepoint)
{
    return tarvik_io::DecodeUtf8(Cursor, Codepoint);
}
// Cells a code point takes on the 3D lines: 0 (controls, combining marks, variation
// selectors), 2 (wide East Asian and emoji) or 1.
int UnicodeCellWidth(std::uint32_t Codepoint);

} // namespace ttf_detail
