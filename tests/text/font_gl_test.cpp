// Fonts and the ASCII atlas: buckets, grids, cell images read back from the texture, the
// font file search and the once-only report of a missing font.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <sys/resource.h>
#include <sys/wait.h>

#include "gl_fixture.h"
#include "recording_rend.h"
#include "text/ttf_internal.h"
#include "build_paths.h"
#include "font_patch.h"
#include "peak_slack.h"
#include "text_env.h"

namespace {

namespace fs = std::filesystem;
using text_test::AssetsRoot;
using text_test::CoreScope;
using text_test::LogWatch;

class font : public tarvik_test::GLTest
{
protected:
    // The atlas texture of a bucket as RGBA bytes, rows top first.
    std::vector<std::uint8_t> ReadAtlas(const TTF::Impl::Atlas& A) const
    {
        std::vector<std::uint8_t> Texels(size_t(A.texW) * size_t(A.texH) * 4);
        glBindTexture(GL_TEXTURE_2D, A.texId);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return Texels;
    }

    // Largest alpha inside the cell of code c.
    static int MaxCellAlpha(const TTF::Impl::Atlas& A, const std::vector<std::uint8_t>& Texels, int c)
    {
        const int X0 = (c % A.cols) * A.cellW, Y0 = (c / A.cols) * A.cellH;
        int Max = 0;
        for (int Y = Y0; Y < Y0 + A.cellH; ++Y)
            for (int X = X0; X < X0 + A.cellW; ++X)
                Max = std::max<int>(Max, Texels[(size_t(Y) * A.texW + X) * 4 + 3]);
        return Max;
    }

    AssetsRoot Assets;
    tarvik_test::RecordingRend Rend;
    CoreScope Scope{&Rend, 640, 480};
};

TEST_F(font, SizesMapToEvenBucketsFrom8To256)
{
    struct Case
    {
        int Size, Bucket;
    };
    const Case Cases[] = {{0, 8}, {-5, 8}, {7, 8}, {8, 8}, {9, 10}, {21, 22}, {255, 256}, {257, 256}, {1000, 256}};
    for (const Case& C : Cases)
        EXPECT_EQ(ttf_detail::QuantizePx(C.Size), C.Bucket) << C.Size;

    TTF Text;
    ASSERT_TRUE(Text.Init());
    for (const Case& C : Cases)
        EXPECT_EQ(Text.GetCellHeight(C.Size), Text.GetCellHeight(C.Bucket)) << C.Size;
    std::vector<int> Buckets;
    for (const auto& [Bucket, A] : Text.impl->atlasByPx)
        Buckets.push_back(Bucket);
    EXPECT_EQ(Buckets, (std::vector<int>{8, 10, 22, 64, 256})); // 64 is Init's own Height
}

TEST_F(font, GridGrowsRowsUntil128CellsFit)
{
    struct Case
    {
        int Columns, Rows, WantCols, WantRows;
    };
    const Case Cases[] = {{10, 8, 10, 13}, {0, 0, 16, 8}, {200, 1, 200, 1}, {200, 8, 200, 8}};
    for (const Case& C : Cases) {
        TTF Text;
        Text.Columns = C.Columns;
        Text.Rows = C.Rows;
        ASSERT_TRUE(Text.Init());
        const TTF::Impl::Atlas& A = ttf_detail::EnsureAtlas(&Text, Text.impl, 20);
        EXPECT_EQ(A.cols, C.WantCols) << C.Columns << "x" << C.Rows;
        EXPECT_EQ(A.rows, C.WantRows) << C.Columns << "x" << C.Rows;
        GLint W = 0, H = 0;
        glBindTexture(GL_TEXTURE_2D, A.texId);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &W);
        glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &H);
        EXPECT_EQ(W, A.cols * A.cellW);
        EXPECT_EQ(H, A.rows * A.cellH);
    }
}

TEST_F(font, ControlCellsAreTransparentAndPrintableOnesHoldWhiteGlyphs)
{
    TTF Text;
    ASSERT_TRUE(Text.Init());
    EXPECT_EQ(Text.GetCellWidth(20), ttf_detail::EnsureAtlas(&Text, Text.impl, 20).cellW);
    const TTF::Impl::Atlas& A = ttf_detail::EnsureAtlas(&Text, Text.impl, 20);
    EXPECT_GE(A.cellW, 10); // at least the nominal aspect 32/64 of the cell height
    EXPECT_GE(A.cellH, 20);
    const std::vector<std::uint8_t> Texels = ReadAtlas(A);
    for (int c = 0; c < 32; ++c)
        EXPECT_EQ(MaxCellAlpha(A, Texels, c), 0) << "code " << c;
    EXPECT_EQ(MaxCellAlpha(A, Texels, 127), 0);
    EXPECT_EQ(MaxCellAlpha(A, Texels, ' '), 0);
    for (int c : {'A', 'g', 'W', '|', '~'})
        EXPECT_GT(MaxCellAlpha(A, Texels, c), 200) << char(c);
    for (size_t Index = 0; Index < Texels.size(); Index += 4)
        ASSERT_EQ(Texels[Index] & Texels[Index + 1] & Texels[Index + 2], 255);
}

TEST_F(font, FilterModeSetsInsetAndTextureFilter)
{
    struct Case
    {
        bool bLinear;
        int Pad;
        float Inset;
        GLint Filter;
    };
    for (const Case& C : {Case{true, 1, 0.5f, GL_LINEAR}, Case{false, 0, 0.0f, GL_NEAREST}}) {
        TTF Text;
        Text.bLinearFilter = C.bLinear;
        ASSERT_TRUE(Text.Init());
        const TTF::Impl::Atlas& A = ttf_detail::EnsureAtlas(&Text, Text.impl, 20);
        EXPECT_EQ(A.pad, C.Pad);
        const int c = 'A';
        const float CellX = float((c % A.cols) * A.cellW), CellY = float((c / A.cols) * A.cellH);
        float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
        Text.GetGlyphUV('A', 20, U0, V0, U1, V1);
        EXPECT_FLOAT_EQ(U0 * float(A.texW), CellX + C.Inset);
        EXPECT_FLOAT_EQ(V0 * float(A.texH), CellY + C.Inset);
        EXPECT_FLOAT_EQ(U1 * float(A.texW), CellX + float(A.cellW) - C.Inset);
        EXPECT_FLOAT_EQ(V1 * float(A.texH), CellY + float(A.cellH) - C.Inset);
        GLint Min = 0, Mag = 0;
        glBindTexture(GL_TEXTURE_2D, A.texId);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &Min);
        glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &Mag);
        EXPECT_EQ(Min, C.Filter);
        EXPECT_EQ(Mag, C.Filter);
    }
}

TEST_F(font, HighBytesGiveTheQuestionMarkCell)
{
    TTF Text;
    ASSERT_TRUE(Text.Init());
    float Q[4], H[4];
    Text.GetGlyphUV('?', 20, Q[0], Q[1], Q[2], Q[3]);
    for (int c : {128, 200, 255}) {
        Text.GetGlyphUV((unsigned char)c, 20, H[0], H[1], H[2], H[3]);
        for (int Index = 0; Index < 4; ++Index)
            EXPECT_EQ(H[Index], Q[Index]) << c;
    }
}

TEST_F(font, MissingConfiguredFontFallsBackToAssetsAboveTheExecutable)
{
    // The private assets hold no primary font, so only the build tree's "assets" folder,
    // above the test program, can provide it.
    AssetsRoot Empty(text_test::kAllFonts);
    TTF Text;
    Text.sFontFile = Empty.Path("nowhere/missing.ttf");
    ASSERT_TRUE(Text.Init());
    EXPECT_TRUE(fs::equivalent(Text.sFontFile, fs::path(text_test::BuildAssetsDir()) / "JetBrainsMono-Medium.ttf"))
        << Text.sFontFile;
    EXPECT_GT(Text.GetAtlasTexture(20), 0u);
}

TEST_F(font, DestroyTwiceThenInitAgain)
{
    TTF Text;
    ASSERT_TRUE(Text.Init());
    const GLuint First = Text.GetAtlasTexture(20);
    ASSERT_TRUE(glIsTexture(First));
    Text.Destroy();
    EXPECT_FALSE(glIsTexture(First));
    Text.Destroy();
    EXPECT_TRUE(Text.impl->atlasByPx.empty());
    ASSERT_TRUE(Text.Init());
    EXPECT_TRUE(glIsTexture(Text.GetAtlasTexture(20)));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

long PeakResidentKb()
{
    rusage Usage{};
    getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

// The interface font with its line gap, or every vertical metric, at the largest value a
// font file can hold: the line is drawn no taller than four times the size, every printable
// cell still holds its glyph, and loading it takes no more than a normal font's memory.
TEST_F(font, FontClaimingAHugeLineIsDrawnWithABoundedLine)
{
    TTF Plain;
    ASSERT_TRUE(Plain.Init());
    const int PlainCellH = Plain.GetCellHeight(20);
    const long PeakBefore = PeakResidentKb();
    using tarvik_test::FontMetricsPatch;
    for (const FontMetricsPatch Patch : {FontMetricsPatch::LineGap, FontMetricsPatch::AllVerticalMax}) {
        const std::string File = Assets.Path("patched.ttf");
        ASSERT_TRUE(tarvik_test::WritePatchedFont(
            (fs::path(text_test::BuildAssetsDir()) / "JetBrainsMono-Medium.ttf").string(), File, Patch));
        LogWatch Watch;
        TTF Text;
        Text.sFontFile = File;
        ASSERT_TRUE(Text.Init()) << int(Patch);
        std::uint64_t Bytes = 0;
        for (const int Size : {8, 20, 64, 256}) {
            const TTF::Impl::Atlas& A = ttf_detail::EnsureAtlas(&Text, Text.impl, Size);
            EXPECT_TRUE(A.lineBounded) << Size;
            EXPECT_LE(A.cellH, ttf_detail::kMaxLineToSize * Size) << Size;
            EXPECT_LE(A.cellW, ttf_detail::kMaxLineToSize * Size) << Size;
            Bytes += std::uint64_t(A.texW) * std::uint64_t(A.texH) * 4;
            const std::vector<std::uint8_t> Texels = ReadAtlas(A);
            for (int c : {'A', 'g', 'W', '|'})
                EXPECT_GT(MaxCellAlpha(A, Texels, c), 100) << char(c) << " at " << Size;
            int Top = 0, Bottom = 0;
            ASSERT_TRUE(Text.GetInkRows("Ag", Size, Top, Bottom));
            EXPECT_LT(Top, A.baseline) << Size; // 'A' rises above the baseline, 'g' drops below
            EXPECT_GT(Bottom, A.baseline) << Size;
        }
        EXPECT_LT(Bytes, 64u << 20);
        if (Patch == FontMetricsPatch::LineGap)
            EXPECT_EQ(Text.GetCellHeight(20), PlainCellH); // the gap alone is dropped, the line stays
        // A glyph beyond ASCII from the same font keeps its ink, not the claimed line.
        const TTF::Impl::GlyphTexture& Glyph = ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 64, 0x00E9);
        EXPECT_LE(Glyph.height, ttf_detail::GlyphImageBound(64));
        EXPECT_LE(Glyph.width, ttf_detail::GlyphImageBound(64));
        EXPECT_GT(Glyph.height, 8);
        const std::vector<std::string> Lines = Watch.Lines();
        ASSERT_EQ(Lines.size(), 1u) << int(Patch);
        EXPECT_NE(Lines[0].find("<Warning> Font File '" + File + "' claims a line of "), std::string::npos)
            << Lines[0];
    }
    EXPECT_LT(PeakResidentKb() - PeakBefore, 256L * 1024 + tarvik_test::kSanitizedPeakSlackKb);
}

// A font of three glyphs: a box ('A', U+00E8), a stroke 1 px high and thousands of pixels
// wide ('-', U+00E9) and one 1 px wide and thousands high ('|', U+2026). Each huge stroke is
// a small area, yet no image the bound allows can hold it: it is left blank, in the ASCII
// atlas and beyond it, rather than drawn cut off, and the box is drawn as ever.
TEST_F(font, AGlyphPastTheBoundOnEitherSideIsLeftBlank)
{
    TTF Text;
    Text.sFontFile = tarvik_test::SourcePath("fuzz/seeds/font_atlas_fuzz/huge-glyph-sides.ttf");
    ASSERT_TRUE(Text.Init());
    struct Case
    {
        const char* Name;
        char Ascii;
        std::uint32_t Codepoint;
        bool Drawn;
    };
    const Case Cases[] = {
        {"box", 'A', 0x00E8, true},
        {"wide and 1 px high", '-', 0x00E9, false},
        {"tall and 1 px wide", '|', 0x2026, false},
    };
    for (const int Size : {8, 20}) {
        const TTF::Impl::Atlas& A = ttf_detail::EnsureAtlas(&Text, Text.impl, Size);
        const std::vector<std::uint8_t> Atlas = ReadAtlas(A);
        const int Bound = ttf_detail::GlyphImageBound(Size);
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + " at " + std::to_string(Size));
            EXPECT_EQ(MaxCellAlpha(A, Atlas, C.Ascii) > 100, C.Drawn);
            const TTF::Impl::GlyphTexture& Glyph =
                ttf_detail::EnsureGlyphTexture(&Text, Text.impl, Size, C.Codepoint);
            ASSERT_NE(Glyph.texId, 0u);
            ASSERT_LE(Glyph.width, Bound);
            ASSERT_LE(Glyph.height, Bound);
            // The glyph's texels, read back from its page (or its own texture).
            const int TexW = Glyph.standalone ? Glyph.width : ttf_detail::kUnicodePageSize;
            const int TexH = Glyph.standalone ? Glyph.height : ttf_detail::kUnicodePageSize;
            std::vector<std::uint8_t> Texels(size_t(TexW) * size_t(TexH) * 4);
            glBindTexture(GL_TEXTURE_2D, Glyph.texId);
            glPixelStorei(GL_PACK_ALIGNMENT, 1);
            glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
            glBindTexture(GL_TEXTURE_2D, 0);
            const int X0 = int(std::floor(Glyph.u0 * TexW)), Y0 = int(std::floor(Glyph.v0 * TexH));
            int Max = 0;
            for (int Y = Y0; Y < Y0 + Glyph.height; ++Y)
                for (int X = X0; X < X0 + Glyph.width; ++X)
                    Max = std::max<int>(Max, Texels[(size_t(Y) * TexW + X) * 4 + 3]);
            EXPECT_EQ(Max > 100, C.Drawn) << Glyph.width << " x " << Glyph.height;
            if (!C.Drawn)
                EXPECT_TRUE(Glyph.width == 1 && Glyph.height == 1) << Glyph.width << " x " << Glyph.height;
        }
    }
}

// A font (711 bytes, without an e acute) whose missing-glyph image the renderer draws 12,523
// pixels wide and no rows high at size 8: an image with no pixels gets the blank 1 x 1
// record, not one as wide as it was drawn, and the ASCII atlas of the same font still builds
// within its bound.
TEST_F(font, AGlyphDrawnWithoutRowsGetsTheBlankRecord)
{
    // No fallback fonts: the font under test draws the glyph it lacks.
    AssetsRoot Bare(text_test::kAllFonts);
    TTF Text;
    Text.sFontFile = tarvik_test::SourcePath("fuzz/seeds/font_atlas_fuzz/glyph-drawn-zero-rows.ttf");
    ASSERT_TRUE(Text.Init());
    for (const int Size : {8, 20, 64}) {
        const int Bound = ttf_detail::GlyphImageBound(Size);
        const TTF::Impl::Atlas& A = ttf_detail::EnsureAtlas(&Text, Text.impl, Size);
        EXPECT_LE(A.cellW, Bound + 2) << Size;
        EXPECT_LE(A.cellH, Bound + 2) << Size;
    }
    const TTF::Impl::GlyphTexture& Glyph = ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 8, 0x00E9);
    EXPECT_TRUE(Glyph.width == 1 && Glyph.height == 1) << Glyph.width << " x " << Glyph.height;
    EXPECT_TRUE(Glyph.missing);
    // Asked again, the stored record is what comes back.
    EXPECT_EQ(&ttf_detail::EnsureGlyphTexture(&Text, Text.impl, 8, 0x00E9), &Glyph);
}

// Runs in a copy of this program placed where no "assets" folder lies above it; started by
// NoUsableFontIsReportedOnce.
TEST_F(font, NoUsableFontChild)
{
    if (!std::getenv("TEXT_TEST_NO_FONT_CHILD"))
        GTEST_SKIP() << "runs only as the child of NoUsableFontIsReportedOnce";
    AssetsRoot Empty(text_test::kAllFonts);
    TTF Text;
    Text.sFontFile = Empty.Path("missing.ttf");
    LogWatch Watch;
    EXPECT_FALSE(Text.Init());
    EXPECT_EQ(Text.GetCellWidth(20), 10);
    EXPECT_EQ(Text.GetCellHeight(20), 20);
    EXPECT_EQ(Text.GetAtlasTexture(20), 0u);
    Text.Text3DL("abc", 0, 0, 0, 20);
    Text.Char2D('a', 0, 0, 20);
    EXPECT_EQ(Text.GetCellWidth(21), 11); // from the size itself, not its bucket
    const std::vector<std::string> Lines = Watch.Lines();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0], "<Error> Font File '" + Empty.Path("missing.ttf") + "' not found.");
    EXPECT_EQ(Rend.Calls().size(), 0u);
}

TEST_F(font, NoUsableFontIsReportedOnce)
{
    tarvik_test::TempDir Place("tarvik-nofont");
    const fs::path Copy = fs::path(Place.Path()) / "bin" / "text_font_test";
    fs::create_directories(Copy.parent_path());
    fs::copy_file(fs::read_symlink("/proc/self/exe"), Copy);
    for (fs::path Dir = Copy.parent_path(); Dir != Dir.root_path(); Dir = Dir.parent_path())
        if (fs::exists(Dir / "assets" / "JetBrainsMono-Medium.ttf"))
            GTEST_SKIP() << "a font lies above " << Copy;
    const std::string Output = Place / "out.txt";
    // The copy lies outside the build tree, so it is told where the build's paths are.
    const std::string Paths = std::string(tarvik_test::BuildPath("build")) + "/tarvik-test-paths.txt";
    const std::string Command = "TEXT_TEST_NO_FONT_CHILD=1 TARVIK_TEST_PATHS='" + Paths + "' '" + Copy.string() +
                                "' --gtest_filter=font.NoUsableFontChild >'" + Output + "' 2>&1";
    const int Status = std::system(Command.c_str());
    const std::string Text = tarvik_test::ReadFile(Output);
    ASSERT_TRUE(WIFEXITED(Status)) << Text;
    EXPECT_EQ(WEXITSTATUS(Status), 0) << Text;
    EXPECT_NE(Text.find("[  PASSED  ] 1 test"), std::string::npos) << Text;
}

} // namespace
