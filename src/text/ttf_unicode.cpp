// Glyphs beyond ASCII: the fallback fonts, one image per (bucket, code point), shelf-packed
// into 2048 x 2048 pages per bucket or given a texture of their own when too large.
// Nothing is evicted before Destroy: pages only grow and a closed shelf is never revisited.
#include <algorithm>
#include <filesystem>

#include <GL/gl.h>

#include "services/app_paths.h"
#include "services/fallback_fonts.h"
#include "text/ttf_internal.h"

namespace sc = sdl_compat;

namespace {

// The page's texture, storage only (the margins are never written). False when GL gave no
// texture name.
bool CreateUnicodeAtlasPage(TTF::Impl::UnicodeAtlasPage& Page, bool bLinear)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    if (Texture == 0)
        return false;
    glBindTexture(GL_TEXTURE_2D, Texture);
    ttf_detail::SetTextureParameters(bLinear);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Page.texW, Page.texH, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glBindTexture(GL_TEXTURE_2D, 0);
    ttf_detail::InvalidateModernTextureState();
    Page.texId = Texture;
    ttf_detail::CountAtlasUpload();
    ttf_detail::CountTextureUploadCall();
    return true;
}

// First fit over the bucket's pages; a page whose shelf is full closes it and opens the next
// one below, even when the block then does not fit there either.
TTF::Impl::UnicodeAtlasPage* FindPageSpace(std::vector<TTF::Impl::UnicodeAtlasPage>& Pages, int BlockW, int BlockH)
{
    for (TTF::Impl::UnicodeAtlasPage& Page : Pages) {
        if (Page.nextX + BlockW > Page.texW) {
            Page.nextY += Page.rowH;
            Page.nextX = 1;
            Page.rowH = 0;
        }
        if (Page.nextY + BlockH <= Page.texH)
            return &Page;
    }
    return nullptr;
}

// Rows of RGBA8 images are whole texels apart, so a pitch other than Width x 4 is padding.
void UploadRows(int X, int Y, int W, int H, const std::uint8_t* Pixels, int Pitch)
{
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, Pitch / 4 == W ? 0 : Pitch / 4);
    glTexSubImage2D(GL_TEXTURE_2D, 0, X, Y, W, H, GL_RGBA, GL_UNSIGNED_BYTE, Pixels);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
}

void MakeOwnTexture(TTF::Impl::GlyphTexture& Glyph, bool bLinear, const std::uint8_t* Pixels, int Pitch)
{
    Glyph.standalone = true;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    Glyph.texId = Texture;
    if (Texture == 0)
        return; // stored as is: callers draw nothing for it
    glBindTexture(GL_TEXTURE_2D, Texture);
    ttf_detail::SetTextureParameters(bLinear);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, Glyph.width, Glyph.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    if (Pixels)
        UploadRows(0, 0, Glyph.width, Glyph.height, Pixels, Pitch);
    glBindTexture(GL_TEXTURE_2D, 0);
    ttf_detail::InvalidateModernTextureState();
    ttf_detail::CountTextureUploadCall();
}

// The rows and columns an image's ink (any alpha) takes, last ones included; Top is -1 when
// it has none.
struct InkExtent
{
    int Top = -1, Bottom = -1, Left = 0, Right = -1;
};
InkExtent FindInk(const std::uint8_t* Pixels, int W, int H, int Pitch)
{
    InkExtent Ink;
    Ink.Left = W;
    for (int Row = 0; Pixels && Row < H; ++Row) {
        const std::uint8_t* Line = Pixels + size_t(Row) * size_t(Pitch);
        for (int Column = 0; Column < W; ++Column) {
            if (Line[Column * 4 + 3] == 0)
                continue;
            Ink.Top = Ink.Top < 0 ? Row : Ink.Top;
            Ink.Bottom = Row;
            Ink.Left = std::min(Ink.Left, Column);
            Ink.Right = std::max(Ink.Right, Column);
        }
    }
    return Ink;
}

// The share of the image its ink takes on each side.
void MeasureInk(TTF::Impl::GlyphTexture& Glyph, const std::uint8_t* Pixels, int W, int H, int Pitch)
{
    const InkExtent Ink = FindInk(Pixels, W, H, Pitch);
    if (Ink.Top < 0 || W <= 0 || H <= 0)
        return;
    Glyph.inkLeft = float(Ink.Left) / float(W), Glyph.inkRight = float(Ink.Right + 1) / float(W);
    Glyph.inkTop = float(Ink.Top) / float(H), Glyph.inkBottom = float(Ink.Bottom + 1) / float(H);
}

struct ImageWindow
{
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

// The part of a rendered image that is kept: all of it, unless a side is longer than Bound
// (a font whose line claims thousands of pixels renders every glyph that tall); then its ink,
// no more than Bound on either side. An image without pixels keeps nothing.
ImageWindow BoundedImage(const std::uint8_t* Pixels, int W, int H, int Pitch, int Bound)
{
    if (!Pixels || W <= 0 || H <= 0)
        return {};
    ImageWindow Whole{0, 0, W, H};
    if (W <= Bound && H <= Bound)
        return Whole;
    const InkExtent Ink = FindInk(Pixels, W, H, Pitch);
    if (Ink.Top < 0)
        return {0, 0, std::min(W, Bound), std::min(H, Bound)};
    return {Ink.Left, Ink.Top, std::min(Ink.Right + 1 - Ink.Left, Bound), std::min(Ink.Bottom + 1 - Ink.Top, Bound)};
}

} // namespace

namespace ttf_detail {

std::vector<std::string> UnicodeFallbackFontFiles()
{
    std::vector<std::string> Files;
    for (const std::filesystem::path& File : tarvik_io::UnicodeFallbackFontFiles(AppPaths::AssetsDir()))
        Files.push_back(File.string());
    return Files;
}

sc::TTF_Font* EnsureFallbackFont(TTF* self, TTF::Impl* impl, size_t fallbackIndex, int pixelHeight)
{
    (void)self;
    // The paths once per renderer: a miss walks the whole list.
    if (impl->fallbackFiles.empty())
        impl->fallbackFiles = UnicodeFallbackFontFiles();
    const std::vector<std::string>& Files = impl->fallbackFiles;
    if (fallbackIndex >= Files.size())
        return nullptr;
    if (impl->fallbackFontByPx.size() < Files.size())
        impl->fallbackFontByPx.resize(Files.size());
    const int Bucket = QuantizePx(pixelHeight);
    auto& Fonts = impl->fallbackFontByPx[fallbackIndex];
    if (const auto Found = Fonts.find(Bucket); Found != Fonts.end())
        return Found->second;
    sc::TTF_Font* Font = sc::TTF_OpenFont(Files[fallbackIndex].c_str(), float(Bucket));
    if (!Font)
        return nullptr; // tried again at the next miss
    ApplyFontSettings(Font);
    Fonts.emplace(Bucket, Font);
    return Font;
}

sc::TTF_Font* ChooseGlyphFont(TTF* self, TTF::Impl* impl, int pixelHeight, std::uint32_t Codepoint)
{
    sc::TTF_Font* Font = EnsureFont(self, impl, pixelHeight);
    if (sc::TTF_FontHasGlyph(Font, Codepoint))
        return Font;
    // A file that cannot be opened is skipped, not the end of the walk: a missing mono
    // fallback must not take the symbol, CJK and emoji fonts with it. A script's font is
    // neither opened nor asked outside its ranges.
    // A script's own face is asked first: Arabic text opens neither the CJK nor the emoji font.
    const std::span<const tarvik_io::FallbackFont> Fonts = tarvik_io::UnicodeFallbackFonts();
    for (const bool bScriptPass : {true, false}) {
        for (size_t Index = 0; Index < Fonts.size(); ++Index) {
            if (Fonts[Index].bFirstInRanges != bScriptPass || !tarvik_io::FallbackFontCovers(Fonts[Index], Codepoint))
                continue;
            sc::TTF_Font* Candidate = EnsureFallbackFont(self, impl, Index, pixelHeight);
            if (!Candidate)
                continue;
            Font = Candidate;
            if (sc::TTF_FontHasGlyph(Candidate, Codepoint))
                return Candidate;
        }
    }
    return Font; // nobody has it: the last font reached draws its missing-glyph image
}

TTF::Impl::GlyphTexture& EnsureGlyphTexture(TTF* self, TTF::Impl* impl, int pixelHeight, std::uint32_t Codepoint)
{
    RequireReady(self, impl);
    const int Bucket = QuantizePx(pixelHeight);
    if (const auto Found = impl->glyphByPxAndCodepoint.find({Bucket, Codepoint});
        Found != impl->glyphByPxAndCodepoint.end())
        return Found->second;

    CountAtlasMiss();
    sc::TTF_Font* Font = ChooseGlyphFont(self, impl, Bucket, Codepoint);
    // Stored blank, so the next draw does not measure it again.
    const auto StoreBlank = [&]() -> TTF::Impl::GlyphTexture& {
        TTF::Impl::GlyphTexture& Blank = StoreGlyphImage(self, impl, Bucket, Codepoint, nullptr, 0, 0, 0);
        Blank.missing = !sc::TTF_FontHasGlyph(Font, Codepoint);
        return Blank;
    };
    if (!GlyphImageWithinBound(Font, Codepoint, Bucket))
        return StoreBlank();
    sc::Surface Image;
    {
        sc::Surface Rendered = sc::TTF_RenderGlyph_Blended(Font, Codepoint, 255, 255, 255, 255);
        if (!Rendered)
            Rendered = sc::TTF_RenderGlyph_Blended(Font, '?', 255, 255, 255, 255);
        if (!Rendered)
            throw std::runtime_error("TTF_RenderGlyph_Blended failed");
        Image = Rendered.ConvertedToRGBA32();
    }
    if (!Image)
        throw std::runtime_error("SDL_ConvertSurface failed");
    if (!DrawnGlyphImageWithinBound(Image.Width(), Image.Height(), Bucket))
        return StoreBlank();
    const ImageWindow Kept = BoundedImage(Image.Pixels(), Image.Width(), Image.Height(), Image.Pitch(),
                                          GlyphImageBound(Bucket));
    const std::uint8_t* Pixels = Image.Pixels() + size_t(Kept.Top) * size_t(Image.Pitch()) + size_t(Kept.Left) * 4;
    TTF::Impl::GlyphTexture& Stored =
        StoreGlyphImage(self, impl, Bucket, Codepoint, Pixels, Kept.Width, Kept.Height, Image.Pitch());
    Stored.missing = !sc::TTF_FontHasGlyph(Font, Codepoint);
    MeasureInk(Stored, Pixels, Kept.Width, Kept.Height, Image.Pitch());
    return Stored;
}

TTF::Impl::GlyphTexture& StoreGlyphImage(TTF* self, TTF::Impl* impl, int bucketPx, std::uint32_t Codepoint,
                                         const std::uint8_t* Pixels, int ImageW, int ImageH, int Pitch)
{
    const bool bLinear = self->bLinearFilter;
    TTF::Impl::GlyphTexture Glyph;
    Glyph.width = std::max(1, ImageW);
    Glyph.height = std::max(1, ImageH);
    // An empty image (a space, say) still gets its 1 x 1 record; nothing is read for it.
    const bool bHasPixels = Pixels && ImageW > 0 && ImageH > 0;
    const std::uint8_t* Source = bHasPixels ? Pixels : nullptr;
    const int Margin = 1 + (bLinear ? 1 : 0);
    const int BlockW = Glyph.width + 2 * Margin;
    const int BlockH = Glyph.height + 2 * Margin;

    // A block that no page can hold goes straight to its own texture: offered to a page, it
    // would close shelves for nothing, and the width test alone would let it run past the
    // page's right edge once a shelf is closed.
    const bool bOversized = BlockW > kUnicodePageSize - 1 || BlockH > kUnicodePageSize - 1;
    auto& Pages = impl->unicodeAtlasByPx[bucketPx];
    TTF::Impl::UnicodeAtlasPage* Page = bOversized ? nullptr : FindPageSpace(Pages, BlockW, BlockH);
    bool bOwnTexture = false;
    if (!Page) {
        if (bOversized) {
            bOwnTexture = true;
        } else {
            TTF::Impl::UnicodeAtlasPage Fresh;
            if (CreateUnicodeAtlasPage(Fresh, bLinear)) {
                Pages.push_back(Fresh);
                Page = &Pages.back();
            } else {
                bOwnTexture = true;
            }
        }
    }

    if (bOwnTexture) {
        MakeOwnTexture(Glyph, bLinear, Source, Pitch);
    } else {
        const int PlacedX = Page->nextX + Margin;
        const int PlacedY = Page->nextY + Margin;
        Page->nextX += BlockW;
        Page->rowH = std::max(Page->rowH, BlockH);
        Page->usedPixels += std::uint64_t(Glyph.width) * std::uint64_t(Glyph.height);
        const float Inset = bLinear ? 0.5f : 0.0f;
        Glyph.u0 = (float(PlacedX) + Inset) / float(Page->texW);
        Glyph.v0 = (float(PlacedY) + Inset) / float(Page->texH);
        Glyph.u1 = (float(PlacedX + Glyph.width) - Inset) / float(Page->texW);
        Glyph.v1 = (float(PlacedY + Glyph.height) - Inset) / float(Page->texH);
        Glyph.texId = Page->texId;
        if (Source) {
            glBindTexture(GL_TEXTURE_2D, Page->texId);
            UploadRows(PlacedX, PlacedY, Glyph.width, Glyph.height, Source, Pitch);
            glBindTexture(GL_TEXTURE_2D, 0);
            InvalidateModernTextureState();
        }
        CountAtlasUpload();
        CountTextureUploadCall();
    }
    CountTextureUploadBytes(std::uint64_t(Glyph.width) * std::uint64_t(Glyph.height) * 4);
    TTF::Impl::GlyphTexture& Stored = impl->glyphByPxAndCodepoint[{bucketPx, Codepoint}] = Glyph;
    RecordAtlasMetrics(impl);
    return Stored;
}

void DestroyUnicodeGlyphs(TTF::Impl* impl)
{
    for (auto& [Bucket, Pages] : impl->unicodeAtlasByPx)
        for (TTF::Impl::UnicodeAtlasPage& Page : Pages)
            if (Page.texId) {
                GLuint Texture = Page.texId;
                glDeleteTextures(1, &Texture);
            }
    impl->unicodeAtlasByPx.clear();
    for (auto& [Key, Glyph] : impl->glyphByPxAndCodepoint)
        if (Glyph.standalone && Glyph.texId) {
            GLuint Texture = Glyph.texId;
            glDeleteTextures(1, &Texture);
        }
    impl->glyphByPxAndCodepoint.clear();
    for (auto& Fonts : impl->fallbackFontByPx)
        for (auto& [Bucket, Font] : Fonts)
            sc::TTF_CloseFont(Font);
    impl->fallbackFontByPx.clear();
    impl->fallbackFiles.clear();
}

} // namespace ttf_detail
