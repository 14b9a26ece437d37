// Glyphs beyond ASCII: page packing read back with glGetTexImage, own textures for oversized
// blocks, bucket sharing and the choice of fallback font.
#include <cmath>

#include "gfx/gpu_profiler.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "text/ttf_internal.h"
#include "text_env.h"

namespace {

using text_test::AssetsRoot;
using text_test::CoreScope;
using Glyph = TTF::Impl::GlyphTexture;

// Side of a page in texels. It turns texture coordinates back into pixels and sizes the buffers
// for reading a page back, so it must match the real texture, which the first test checks.
constexpr int kPage = ttf_detail::kUnicodePageSize;

// An image whose every texel differs from its neighbours, so a misplaced copy shows.
std::vector<std::uint8_t> Pattern(int W, int H)
{
    // Four bytes per texel, alpha included in the pattern: byte 0 is 13, byte 1 is 20, and byte 34
    // wraps to 0 because 34 x 7 + 13 = 251.
    std::vector<std::uint8_t> Pixels(size_t(W) * size_t(H) * 4);
    for (size_t Index = 0; Index < Pixels.size(); ++Index)
        Pixels[Index] = std::uint8_t((Index * 7 + 13) % 251);
    return Pixels;
}

// W and H must be the real size of level 0: glGetTexImage writes the whole image whatever the
// buffer's length. Texture 0 is bound afterwards and the pack alignment stays at 1.
std::vector<std::uint8_t> ReadTexture(unsigned Texture, int W, int H)
{
    std::vector<std::uint8_t> Texels(size_t(W) * size_t(H) * 4);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
    glBindTexture(GL_TEXTURE_2D, 0);
    return Texels;
}

// True when the W x H image sits at (X, Y) of the texels (TexW wide).
bool HoldsImageAt(const std::vector<std::uint8_t>& Texels, int TexW, const std::vector<std::uint8_t>& Image, int W,
                  int H, int X, int Y)
{
    // Both images are walked in bytes, each with its own row length. For a 5-wide image at (3, 3),
    // the start of row 1 compares texel byte (4 x TexW + 3) x 4 with image byte 20.
    for (int Row = 0; Row < H; ++Row)
        for (int Byte = 0; Byte < W * 4; ++Byte)
            if (Texels[(size_t(Y + Row) * TexW + X) * 4 + Byte] != Image[size_t(Row) * W * 4 + Byte])
                return false;
    return true;
}

class unicode : public tarvik_test::GLTest
{
protected:
    // Stores a made-up image, so a test picks the exact block size without rendering a font. The
    // pixels are freed on return, so nothing may keep the pointer, while the returned glyph must
    // outlive the call.
    Glyph& Store(TTF& Text, int Bucket, std::uint32_t Codepoint, int W, int H)
    {
        const std::vector<std::uint8_t> Image = Pattern(W, H);
        return ttf_detail::StoreGlyphImage(&Text, Text.impl, Bucket, Codepoint, Image.data(), W, H, W * 4);
    }

    // Recovers the image's left pixel from u0. With linear filtering u0 points at the centre of
    // the first texel, so 3.5 / kPage gives back 3; rounding absorbs the float error.
    static int PlacedX(const Glyph& G, bool bLinear)
    {
        return int(std::lround(G.u0 * kPage - (bLinear ? 0.5f : 0.0f)));
    }
    static int PlacedY(const Glyph& G, bool bLinear)
    {
        return int(std::lround(G.v0 * kPage - (bLinear ? 0.5f : 0.0f)));
    }

    // The order of these members matters: the renderer must exist before Scope stores its address
    // in the core, and on destruction Scope restores p before the renderer goes.
    AssetsRoot Assets;
    tarvik_test::RecordingRend Rend;
    CoreScope Scope{&Rend, 640, 480};
};

TEST_F(unicode, FirstGlyphOfABucketOpensAPageAtItsMargin)
{
    // The corner is a page margin of 1 plus the block's own margin, 2 pixels with linear filtering
    // and 1 without, which gives 3 and 2.
    for (auto [bLinear, Corner] : {std::pair{true, 3}, std::pair{false, 2}}) {
        TTF Text;
        Text.bLinearFilter = bLinear;
        ASSERT_TRUE(Text.Init());
        const Glyph& First = Store(Text, 20, 0x100, 5, 4);
        ASSERT_EQ(Text.impl->unicodeAtlasByPx[20].size(), 1u);
        // A reference, because the page is looked at again after the second glyph; that glyph
        // joins the same page, so no page is added in between.
        const TTF::Impl::UnicodeAtlasPage& Page = Text.impl->unicodeAtlasByPx[20][0];
        EXPECT_EQ(First.texId, Page.texId);
        EXPECT_FALSE(First.standalone);
        EXPECT_EQ(PlacedX(First, bLinear), Corner);
        EXPECT_EQ(PlacedY(First, bLinear), Corner);
        const float Inset = bLinear ? 0.5f : 0.0f;
        // The far edge is pulled in by half a texel as well, to 3 + 5 - 0.5 = 7.5 when linear, so
        // that blending stays within the glyph's own texels. Without filtering it is 2 + 5 = 7.
        EXPECT_FLOAT_EQ(First.u1 * kPage, float(Corner + 5) - Inset);
        EXPECT_FLOAT_EQ(First.v1 * kPage, float(Corner + 4) - Inset);
        // The next glyph follows on the shelf after the first block and its margins.
        const Glyph& Second = Store(Text, 20, 0x101, 3, 3);
        // The step covers the first image, its right margin and the second block's left margin: 3
        // + 5 + 4 = 12 when linear, 2 + 5 + 2 = 9 otherwise.
        EXPECT_EQ(PlacedX(Second, bLinear), Corner + 5 + 2 * (Corner - 1));
        // Margins do not count as used: 20 + 9 = 29 pixels.
        EXPECT_EQ(Page.usedPixels, 5u * 4u + 3u * 3u);

        GLint Width = 0;
        glBindTexture(GL_TEXTURE_2D, Page.texId);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &Width);
        EXPECT_EQ(Width, kPage);
        const auto Texels = ReadTexture(Page.texId, kPage, kPage);
        EXPECT_TRUE(HoldsImageAt(Texels, kPage, Pattern(5, 4), 5, 4, Corner, Corner)) << bLinear;
        EXPECT_TRUE(HoldsImageAt(Texels, kPage, Pattern(3, 3), 3, 3, PlacedX(Second, bLinear), Corner));
    }
}

TEST_F(unicode, RealGlyphLandsAtThreeThreeOfANewPage)
{
    // The filter is left at its default, which the placements below take to be linear.
    TTF Text;
    ASSERT_TRUE(Text.Init());
    const Glyph& G = ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 20, 0xE9); // é
    ASSERT_EQ(Text.impl->unicodeAtlasByPx[20].size(), 1u);
    EXPECT_EQ(PlacedX(G, true), 3);
    EXPECT_EQ(PlacedY(G, true), 3);
    const auto Texels = ReadTexture(G.texId, kPage, kPage);
    // A rendered glyph has no known pattern to compare with, so the strongest alpha (byte 3 of a
    // texel) inside its rectangle shows that ink reached the page at that spot.
    int MaxAlpha = 0;
    for (int Y = 3; Y < 3 + G.height; ++Y)
        for (int X = 3; X < 3 + G.width; ++X)
            MaxAlpha = std::max<int>(MaxAlpha, Texels[(size_t(Y) * kPage + X) * 4 + 3]);
    EXPECT_GT(MaxAlpha, 200);
}

TEST_F(unicode, ShelvesCloseAndFullPagesOpenNewOnes)
{
    TTF Text;
    ASSERT_TRUE(Text.Init());
    // 1000 x 1000 images are 1004-pixel blocks with linear filtering: two per shelf, two
    // shelves per page.
    std::vector<Glyph*> Glyphs;
    // The addresses are kept while more glyphs are stored, so a stored glyph must not move when
    // others are added or a page opens.
    for (std::uint32_t Index = 0; Index < 5; ++Index)
        Glyphs.push_back(&Store(Text, 30, 0x200 + Index, 1000, 1000));
    const auto& Pages = Text.impl->unicodeAtlasByPx[30];
    ASSERT_EQ(Pages.size(), 2u);
    // The second block starts at 3 + 1004 = 1007, and the second shelf at the same distance down.
    // A third shelf does not fit, so the fifth image begins again at (3, 3) on a new page.
    const std::pair<int, int> Want[] = {{3, 3}, {1007, 3}, {3, 1007}, {1007, 1007}, {3, 3}};
    for (int Index = 0; Index < 5; ++Index) {
        EXPECT_EQ(PlacedX(*Glyphs[Index], true), Want[Index].first) << Index;
        EXPECT_EQ(PlacedY(*Glyphs[Index], true), Want[Index].second) << Index;
        EXPECT_EQ(Glyphs[Index]->texId, Pages[Index < 4 ? 0 : 1].texId) << Index;
    }
}

TEST_F(unicode, OversizedBlockGetsItsOwnTexture)
{
    TTF Text;
    ASSERT_TRUE(Text.Init());
    // With linear filtering the block is the image plus 2 x 2 pixels; 2047 still fits a page.
    const Glyph& Fits = Store(Text, 40, 0x300, 2043, 3);
    EXPECT_FALSE(Fits.standalone);
    // 2044 + 4 = 2048 is one pixel too wide for a page, so the image gets a texture of exactly its
    // own size.
    const Glyph& Own = Store(Text, 40, 0x301, 2044, 3);
    EXPECT_TRUE(Own.standalone);
    EXPECT_EQ(Text.impl->unicodeAtlasByPx[40].size(), 1u);
    EXPECT_NE(Own.texId, Fits.texId);
    // The image fills its texture without margins, so the coordinates run over the full range with
    // no half-texel inset, even though filtering is linear.
    EXPECT_EQ(Own.u0, 0.0f);
    EXPECT_EQ(Own.v0, 0.0f);
    EXPECT_EQ(Own.u1, 1.0f);
    EXPECT_EQ(Own.v1, 1.0f);
    const auto Texels = ReadTexture(Own.texId, 2044, 3);
    EXPECT_TRUE(HoldsImageAt(Texels, 2044, Pattern(2044, 3), 2044, 3, 0, 0));
    // Height alone is enough to exceed a page: this image is only 2 pixels wide.
    const Glyph& Tall = Store(Text, 40, 0x302, 2, 3000);
    EXPECT_TRUE(Tall.standalone);

    // The texture names are copied first because Destroy empties the glyph map, after which Own
    // and Fits no longer refer to anything.
    const unsigned OwnTexture = Own.texId, PageTexture = Fits.texId;
    Text.Destroy();
    EXPECT_FALSE(glIsTexture(OwnTexture));
    EXPECT_FALSE(glIsTexture(PageTexture));
    EXPECT_TRUE(Text.impl->glyphByPxAndCodepoint.empty());
    EXPECT_TRUE(Text.impl->unicodeAtlasByPx.empty());
    EXPECT_TRUE(Text.impl->fallbackFontByPx.empty());
}

TEST_F(unicode, NeighbouringSizesShareOneGlyph)
{
    TTF Text;
    ASSERT_TRUE(Text.Init());
    // Sizes 21 and 22 both fall into bucket 22, so the second request must return the very object
    // the first one made. Size 20 is a bucket of its own and gets a separate glyph and page,
    // though a larger one is already stored.
    const Glyph* At21 = &ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 21, 0x4E2D);
    const Glyph* At22 = &ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 22, 0x4E2D);
    const Glyph* At20 = &ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 20, 0x4E2D);
    EXPECT_EQ(At21, At22);
    EXPECT_NE(At20, At22);
    EXPECT_EQ(Text.impl->glyphByPxAndCodepoint.size(), 2u);
    EXPECT_EQ(Text.impl->unicodeAtlasByPx.size(), 2u);
}

TEST_F(unicode, FallbackFontIsTheFirstThatHasTheGlyph)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> LeaveOut;
        std::uint32_t Codepoint;
        int Want; // -1 the primary font, else the fallback index
    };
    const Case Cases[] = {
        {"accent in primary", {}, 0xE9, -1},
        {"CJK", {}, 0x4E2D, 2},
        {"emoji", {}, 0x1F600, 3},
        // A fallback that cannot be opened is skipped, not the end of the search.
        {"CJK without mono", {"NotoSansMono-Regular.ttf"}, 0x4E2D, 2},
        {"emoji without mono and CJK", {"NotoSansMono-Regular.ttf", "NotoSansCJK-Regular.ttc"}, 0x1F600, 3},
        // Nobody has it: the last font reached draws it.
        {"unassigned", {}, 0x10FFFD, 3},
        {"unassigned without emoji", {"NotoColorEmoji.ttf"}, 0x10FFFD, 2},
    };
    for (const Case& C : Cases) {
        // Replaces the fixture's root while the case runs. Its destructor does not bring the
        // fixture's root back, so each case needs its own. It is declared before Text so that the
        // font files outlast the renderer using them.
        AssetsRoot Local(C.LeaveOut);
        TTF Text;
        ASSERT_TRUE(Text.Init()) << C.Name;
        sdl_compat::TTF_Font* Chosen = ttf_detail::ChooseGlyphFont(&Text, Text.impl, 20, C.Codepoint);
        // Fonts are compared by address, which works only because asking again for the same font
        // and size returns the one already open.
        sdl_compat::TTF_Font* Want = C.Want < 0 ? ttf_detail::EnsureFont(&Text, Text.impl, 20)
                                                : ttf_detail::EnsureFallbackFont(&Text, Text.impl, C.Want, 20);
        ASSERT_NE(Want, nullptr) << C.Name;
        EXPECT_EQ(Chosen, Want) << C.Name;
        for (const std::string& Missing : C.LeaveOut) {
            // Index 0 is the mono font; the null result confirms that it really could not be
            // opened, so the search did pass over it.
            if (Missing == "NotoSansMono-Regular.ttf") {
                EXPECT_EQ(ttf_detail::EnsureFallbackFont(&Text, Text.impl, 0, 20), nullptr);
            }
        }
        // The glyph itself renders and is stored.
        EXPECT_NE(ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 20, C.Codepoint).texId, 0u) << C.Name;
    }
}

TEST_F(unicode, ProfilerCountsMissesUploadsAndAtlasFigures)
{
    GPUProfiler* Profiler = GPUProfiler::Get();
    Profiler->SetTimersEnabled(false); // counters only: the snapshot is the frame just ended
    TTF Text;
    // Init runs before the frame begins, so its size 64 atlas shows up in the page count below but
    // not among the uploads.
    ASSERT_TRUE(Text.Init());
    Profiler->BeginFrame();
    const Glyph& A = ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 20, 0x4E2D); // new page: 2 uploads
    const Glyph& B = ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 22, 0x4E2D); // new page: 2 uploads
    ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 21, 0x4E2D);                  // bucket 22: cached
    const Glyph& C = ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 20, 0x4E2E); // same page: 1 upload
    const TTF::Impl::Atlas& Ascii = ttf_detail::EnsureAtlas(&Text, Text.impl, 30);
    Profiler->EndFrame();
    GPUProfiler::FrameSnapshot Snapshot;
    ASSERT_TRUE(Profiler->GetLatestSnapshot(&Snapshot));
    const GPUProfiler::FrameCounters& Counted = Snapshot.Counters;
    // Only the first request for each bucket and codepoint misses: A, B and C. The request at 21
    // finds B.
    EXPECT_EQ(Counted.AtlasMisses, 3u);
    EXPECT_EQ(Counted.AtlasUploads, 5u);
    EXPECT_EQ(Counted.TextureUploadCalls, 6u); // and the ASCII atlas of bucket 30
    const auto Bytes = [](const Glyph& G) { return std::uint64_t(G.width) * std::uint64_t(G.height) * 4; };
    // Opening a page counts as an upload call but adds no bytes here; the sum holds just the three
    // glyph images, without margins, and the ASCII atlas.
    EXPECT_EQ(Counted.TextureUploadBytes,
              Bytes(A) + Bytes(B) + Bytes(C) + std::uint64_t(Ascii.texW) * std::uint64_t(Ascii.texH) * 4);
    // Two ASCII atlases (Init's size 64 and 30) and two pages.
    EXPECT_EQ(Counted.AtlasPageCount, 4u);
    // ASCII atlases count all 128 cells in full, whereas pages count only the pixels of the glyph
    // images.
    std::uint64_t Used = 0;
    for (const auto& [Bucket, Atlas] : Text.impl->atlasByPx)
        Used += std::uint64_t(Atlas.cellW) * std::uint64_t(Atlas.cellH) * 128;
    Used += std::uint64_t(A.width) * A.height + std::uint64_t(B.width) * B.height + std::uint64_t(C.width) * C.height;
    EXPECT_EQ(Counted.AtlasUsedPixels, Used);
}

TEST_F(unicode, FailuresBeforeInitThrowTheirText)
{
    // Construction alone already creates impl, so the first call gets past the null check and
    // fails for want of Init.
    TTF Text;
    try {
        ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 20, 0x4E2D);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& Error) {
        EXPECT_STREQ(Error.what(), "TTF::Init() was not called");
    }
    try {
        // Init is still missing here too, so the different text shows that a null impl is checked
        // first.
        ttf_detail::EnsureGlyphTexture(&Text, nullptr, 20, 0x4E2D);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& Error) {
        EXPECT_STREQ(Error.what(), "TTF not constructed");
    }
}

} // namespace
