// The asset program's 2D batcher on a headless 3.3 core context with no display: frame size,
// clipping, shapes, text textures and their cache, drawing order by kind, and images, all
// checked through pixels read back (the y axis flipped: the interface counts from the top).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "mesh_splitter_ui.h"
#include "png_file.h"
#include "services/fallback_fonts.h"
#include "temp_dir.h"

namespace {

using tarvik::mesh_splitter::MeshSplitterUI;
using tarvik::mesh_splitter::UiRect;
using tarvik_test::HeadlessGL;
using tarvik_test::RGBA8;

constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr const char* kFont = TARVIK_TEST_FONT;
constexpr RGBA8 kClear{0, 0, 0, 0};

class mesh_splitter_ui : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(UI.Init(kFont)) << kFont;
        Clear();
    }

    void Clear()
    {
        glClearColor(0, 0, 0, 0);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // Pixel (x, y) in interface coordinates: from the top-left corner.
    RGBA8 At(int X, int Y) const { return GL.ReadPixel(X, kHeight - 1 - Y); }

    bool RegionIsClear(int X1, int Y1, int X2, int Y2) const
    {
        for (int Y = Y1; Y < Y2; ++Y)
            for (int X = X1; X < X2; ++X)
                if (At(X, Y) != kClear)
                    return false;
        return true;
    }

    bool FrameIsClear() const { return RegionIsClear(0, 0, kWidth, kHeight); }

    // A texture of Rows x 1 texels, one colour per row, first row uploaded first.
    GLuint MakeRowTexture(const std::vector<RGBA8>& Rows)
    {
        GLuint Texture = 0;
        glGenTextures(1, &Texture);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, static_cast<GLsizei>(Rows.size()), 0, GL_RGBA, GL_UNSIGNED_BYTE,
                     Rows.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        Textures.push_back(Texture);
        return Texture;
    }

    void TearDown() override
    {
        UI.Destroy();
        if (!Textures.empty())
            glDeleteTextures(static_cast<GLsizei>(Textures.size()), Textures.data());
    }

    // No display at all: the batcher needs only a GL context and the font file.
    tarvik_test::ScopedEnv NoDisplay{"DISPLAY", std::nullopt};
    tarvik_test::ScopedEnv NoWayland{"WAYLAND_DISPLAY", std::nullopt};
    HeadlessGL GL{3, 3, kWidth, kHeight};
    MeshSplitterUI UI;
    std::vector<GLuint> Textures;
};

// "s" and the number: 513 distinct strings.
std::string Numbered(int I)
{
    std::string Text = "s";
    Text += std::to_string(I);
    return Text;
}

// The first column (from the left) in row Y whose red channel is lit, or -1.
int FirstLitColumn(const HeadlessGL& GL, int Y)
{
    for (int X = 0; X < kWidth; ++X)
        if (GL.ReadPixel(X, kHeight - 1 - Y).R > 0)
            return X;
    return -1;
}

//-----------------------------------------------------------------------------------------
// Frame and shapes
//-----------------------------------------------------------------------------------------

TEST_F(mesh_splitter_ui, BeginWithoutASizeMakesAOnePixelFrame)
{
    UI.Begin(0, -5);
    EXPECT_EQ(UI.Width(), 1);
    EXPECT_EQ(UI.Height(), 1);
    // In a 1 x 1 frame the unit square covers the whole target.
    UI.Rect({0, 0, 1, 1}, 1, 0, 0, 1);
    UI.End();
    for (const auto& [X, Y] : std::initializer_list<std::pair<int, int>>{{0, 0}, {kWidth - 1, 0}, {0, kHeight - 1}, {kWidth - 1, kHeight - 1}})
        EXPECT_EQ(At(X, Y), (RGBA8{255, 0, 0, 255})) << X << ", " << Y;

    UI.Begin(kWidth, kHeight);
    EXPECT_EQ(UI.Width(), kWidth);
    EXPECT_EQ(UI.Height(), kHeight);
}

TEST_F(mesh_splitter_ui, RectanglesLandOnTheirWindowPixels)
{
    UI.Begin(kWidth, kHeight);
    UI.Rect({10, 20, 50, 60}, 0, 1, 0, 1);
    UI.End();
    const RGBA8 Green{0, 255, 0, 255};
    EXPECT_EQ(At(10, 20), Green);
    EXPECT_EQ(At(49, 59), Green);
    EXPECT_EQ(At(50, 59), kClear);
    EXPECT_EQ(At(49, 60), kClear);
    EXPECT_EQ(At(9, 20), kClear);
    EXPECT_EQ(At(10, 19), kClear);
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
}

TEST_F(mesh_splitter_ui, EmptyShapesDrawNothing)
{
    UI.Begin(kWidth, kHeight);
    UI.Rect({40, 10, 40, 100}, 1, 1, 1, 1);          // zero width
    UI.Rect({10, 50, 100, 50}, 1, 1, 1, 1);          // zero height
    UI.Rect({100, 10, 20, 100}, 1, 1, 1, 1);         // inverted
    UI.Outline({10, 10, 200, 100}, 1, 1, 1, 1, 0);   // thickness 0
    UI.Image(0, {0, 0, kWidth, kHeight}, 1);         // no texture
    UI.End();
    EXPECT_TRUE(FrameIsClear());
}

TEST_F(mesh_splitter_ui, OutlineDrawsFourInnerBars)
{
    UI.Begin(kWidth, kHeight);
    UI.Outline({10, 10, 110, 60}, 1, 1, 1, 1, 3);
    UI.End();
    const RGBA8 White{255, 255, 255, 255};
    EXPECT_EQ(At(60, 10), White);  // top
    EXPECT_EQ(At(60, 12), White);
    EXPECT_EQ(At(60, 13), kClear);
    EXPECT_EQ(At(60, 59), White);  // bottom
    EXPECT_EQ(At(10, 35), White);  // left
    EXPECT_EQ(At(109, 35), White); // right
    EXPECT_EQ(At(106, 35), kClear);
    EXPECT_TRUE(RegionIsClear(13, 13, 107, 57));
    EXPECT_EQ(At(110, 35), kClear);
}

TEST_F(mesh_splitter_ui, NestedClipsIntersect)
{
    const RGBA8 Blue{0, 0, 255, 255};
    UI.Begin(kWidth, kHeight);
    UI.PushClip({0, 0, 100, 100});
    UI.PushClip({50, 50, 200, 200});
    UI.Rect({0, 0, kWidth, kHeight}, 0, 0, 1, 1);
    UI.End();
    EXPECT_EQ(At(50, 50), Blue);
    EXPECT_EQ(At(99, 99), Blue);
    EXPECT_EQ(At(49, 50), kClear);
    EXPECT_EQ(At(50, 49), kClear);
    EXPECT_EQ(At(100, 99), kClear);
    EXPECT_EQ(At(99, 100), kClear);

    // Popping restores the outer clip; popping an empty stack does nothing.
    Clear();
    UI.Begin(kWidth, kHeight);
    UI.PushClip({0, 0, 100, 100});
    UI.PushClip({50, 50, 200, 200});
    UI.PopClip();
    UI.Rect({0, 0, kWidth, kHeight}, 0, 0, 1, 1);
    UI.PopClip();
    UI.PopClip();
    UI.PopClip();
    UI.Rect({200, 0, 210, 10}, 0, 0, 1, 1);
    UI.End();
    EXPECT_EQ(At(0, 0), Blue);
    EXPECT_EQ(At(99, 99), Blue);
    EXPECT_EQ(At(100, 50), kClear);
    EXPECT_EQ(At(205, 5), Blue);

    // Disjoint clips leave an empty clip that hides everything; Begin drops the stack.
    Clear();
    UI.Begin(kWidth, kHeight);
    UI.PushClip({0, 0, 10, 10});
    UI.PushClip({20, 20, 30, 30});
    UI.Rect({0, 0, kWidth, kHeight}, 1, 1, 1, 1);
    UI.End();
    EXPECT_TRUE(FrameIsClear());
    UI.Begin(kWidth, kHeight);
    UI.Rect({0, 0, 5, 5}, 0, 0, 1, 1);
    UI.End();
    EXPECT_EQ(At(2, 2), Blue);
}

//-----------------------------------------------------------------------------------------
// Text
//-----------------------------------------------------------------------------------------

TEST_F(mesh_splitter_ui, ClippedTextShowsExactlyItsVisiblePart)
{
    // "Wide" at 16 points is 40 pixels wide in DejaVu Sans; at x = 90 in a clip ending at
    // 100 its left quarter shows.
    UI.Begin(kWidth, kHeight);
    UI.Text("Wide", 90, 20, 16, 1, 0, 0, 1);
    UI.End();
    const GLuint Texture = UI.CachedTextTexture("Wide", 16);
    ASSERT_NE(Texture, 0u);
    GLint TextureWidth = 0;
    glBindTexture(GL_TEXTURE_2D, Texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &TextureWidth);
    glBindTexture(GL_TEXTURE_2D, 0);
    ASSERT_EQ(TextureWidth, 40);
    const std::vector<RGBA8> Whole = GL.ReadAll();

    Clear();
    UI.Begin(kWidth, kHeight);
    UI.PushClip({0, 0, 100, 100});
    UI.Text("Wide", 90, 20, 16, 1, 0, 0, 1);
    UI.End();
    const std::vector<RGBA8> Clipped = GL.ReadAll();

    int LitInside = 0;
    for (int Y = 0; Y < kHeight; ++Y) {
        for (int X = 0; X < kWidth; ++X) {
            const std::size_t Index = static_cast<std::size_t>(Y) * kWidth + X;
            if (X < 100) {
                // The texture coordinates follow the cut: the same pixels as unclipped.
                ASSERT_NEAR(Clipped[Index].R, Whole[Index].R, 2) << X << ", " << (kHeight - 1 - Y);
                LitInside += Clipped[Index].R > 0;
            } else {
                ASSERT_EQ(Clipped[Index], kClear) << X << ", " << (kHeight - 1 - Y);
            }
        }
    }
    EXPECT_GT(LitInside, 5); // the W's left stroke
}

TEST_F(mesh_splitter_ui, OneTexturePerSizeAndString)
{
    UI.Begin(kWidth, kHeight);
    UI.Text("Cache", 0, 0, 14, 1, 1, 1, 1);
    UI.Text("Cache", 0, 40, 16, 1, 1, 1, 1);
    EXPECT_EQ(UI.TextTextureCount(), 2u);
    const GLuint Small = UI.CachedTextTexture("Cache", 14);
    const GLuint Base = UI.CachedTextTexture("Cache", 16);
    EXPECT_NE(Small, 0u);
    EXPECT_NE(Base, 0u);
    EXPECT_NE(Small, Base);
    EXPECT_TRUE(glIsTexture(Small));

    // Drawn twice in a frame: one texture, and both copies on screen.
    UI.Text("Twice", 10, 80, 16, 1, 0, 0, 1);
    UI.Text("Twice", 150, 80, 16, 1, 0, 0, 1);
    EXPECT_EQ(UI.TextTextureCount(), 3u);
    UI.End();
    int LeftCopy = 0, RightCopy = 0;
    for (int Y = 80; Y < 100; ++Y)
        for (int X = 0; X < kWidth; ++X)
            (X < 150 ? LeftCopy : RightCopy) += At(X, Y).R > 0;
    EXPECT_GT(LeftCopy, 20);
    EXPECT_EQ(LeftCopy, RightCopy);

    // Text that cannot be rendered (nothing to draw) makes no texture and no draw.
    Clear();
    UI.Begin(kWidth, kHeight);
    UI.Text("", 10, 10, 16, 1, 1, 1, 1);
    UI.End();
    EXPECT_EQ(UI.TextTextureCount(), 3u);
    EXPECT_TRUE(FrameIsClear());
}

TEST_F(mesh_splitter_ui, BeginEvictsTheLeastRecentlyUsedTexturesPast512)
{
    UI.Begin(kWidth, kHeight);
    std::vector<GLuint> Names;
    for (int I = 0; I < 513; ++I) {
        UI.Text(Numbered(I), 0, 0, 16, 1, 1, 1, 1);
        Names.push_back(UI.CachedTextTexture(Numbered(I), 16));
    }
    UI.Text("s0", 0, 0, 16, 1, 1, 1, 1); // used again: now the most recent
    UI.End();
    EXPECT_EQ(UI.TextTextureCount(), 513u); // eviction waits for the next Begin

    UI.Begin(kWidth, kHeight);
    EXPECT_EQ(UI.TextTextureCount(), 384u);
    EXPECT_TRUE(glIsTexture(Names[0]));
    EXPECT_EQ(UI.CachedTextTexture("s0", 16), Names[0]);
    for (int I = 1; I <= 129; ++I) {
        ASSERT_FALSE(glIsTexture(Names[I])) << I;
        ASSERT_EQ(UI.CachedTextTexture(Numbered(I), 16), 0u) << I;
    }
    for (int I = 130; I < 513; ++I)
        ASSERT_TRUE(glIsTexture(Names[I])) << I;

    // Survivors and new strings still draw after the draw list was rebuilt.
    UI.Text("s0", 10, 10, 16, 1, 0, 0, 1);
    UI.Text("fresh", 100, 10, 16, 1, 0, 0, 1);
    UI.End();
    EXPECT_GE(FirstLitColumn(GL, 20), 10);
    EXPECT_LT(FirstLitColumn(GL, 20), 30);
    bool FreshLit = false;
    for (int X = 100; X < 150 && !FreshLit; ++X)
        for (int Y = 10; Y < 30 && !FreshLit; ++Y)
            FreshLit = At(X, Y).R > 0;
    EXPECT_TRUE(FreshLit);
}

//-----------------------------------------------------------------------------------------
// Order by kind and images
//-----------------------------------------------------------------------------------------

TEST_F(mesh_splitter_ui, KindsDrawInFixedLayersWhateverTheCallOrder)
{
    // Find a pixel the text covers fully.
    UI.Begin(kWidth, kHeight);
    UI.Text("Wide", 20, 20, 16, 1, 1, 1, 1);
    UI.End();
    int GlyphX = -1, GlyphY = -1;
    for (int Y = 20; Y < 40 && GlyphX < 0; ++Y)
        for (int X = 20; X < 60 && GlyphX < 0; ++X)
            if (At(X, Y) == (RGBA8{255, 255, 255, 255}))
                GlyphX = X, GlyphY = Y;
    ASSERT_GE(GlyphX, 0);

    // A rectangle queued after the text lies under it.
    Clear();
    UI.Begin(kWidth, kHeight);
    UI.Text("Wide", 20, 20, 16, 1, 1, 1, 1);
    UI.Rect({0, 0, 100, 100}, 0, 0, 1, 1);
    UI.End();
    EXPECT_EQ(At(GlyphX, GlyphY), (RGBA8{255, 255, 255, 255}));
    EXPECT_EQ(At(90, 90), (RGBA8{0, 0, 255, 255}));

    // An image queued before the text lies over it.
    const GLuint Green = MakeRowTexture({{0, 255, 0, 255}});
    Clear();
    UI.Begin(kWidth, kHeight);
    UI.Image(Green, {0, 0, 100, 100}, 1);
    UI.Text("Wide", 20, 20, 16, 1, 1, 1, 1);
    UI.End();
    EXPECT_EQ(At(GlyphX, GlyphY), (RGBA8{0, 255, 0, 255}));
}

TEST_F(mesh_splitter_ui, ImagesShowTheirFirstRowOnTopAndClipLikeText)
{
    const RGBA8 Red{255, 0, 0, 255}, Blue{0, 0, 255, 255};
    const GLuint Texture = MakeRowTexture({Red, Blue});

    UI.Begin(kWidth, kHeight);
    UI.Image(Texture, {0, 0, 64, 64}, 1);
    UI.End();
    EXPECT_EQ(At(10, 10), Red);
    EXPECT_EQ(At(10, 50), Blue);
    EXPECT_EQ(At(70, 10), kClear);

    // Clipped to its top half, the image shows its top half, not a squeezed whole.
    Clear();
    UI.Begin(kWidth, kHeight);
    UI.PushClip({0, 0, 64, 32});
    UI.Image(Texture, {0, 0, 64, 64}, 1);
    UI.End();
    EXPECT_EQ(At(10, 10), Red);
    EXPECT_EQ(At(10, 28), Red);
    EXPECT_EQ(At(10, 40), kClear);

    // Opacity multiplies alpha; an image entry from last frame draws nothing now.
    Clear();
    UI.Begin(kWidth, kHeight);
    UI.Image(Texture, {100, 0, 164, 64}, 0.5f);
    UI.End();
    const RGBA8 Half = At(110, 10);
    EXPECT_NEAR(Half.R, 128, 2);
    EXPECT_EQ(At(10, 10), kClear);
}

// The lit pixels of Text drawn by Ui at (10, 20), size 24, on a cleared frame.
std::vector<bool> Ink(MeshSplitterUI& Ui, const HeadlessGL& GL, const std::string& Text)
{
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    Ui.Begin(kWidth, kHeight);
    Ui.Text(Text, 10, 20, 24, 1, 1, 1, 1);
    Ui.End();
    std::vector<bool> Lit;
    for (const RGBA8& Pixel : GL.ReadAll())
        Lit.push_back(Pixel.R > 0);
    return Lit;
}

std::size_t Count(const std::vector<bool>& Lit)
{
    return static_cast<std::size_t>(std::count(Lit.begin(), Lit.end(), true));
}

// Characters the interface font lacks (DejaVu Sans has no CJK) come from the fallback fonts:
// three different characters draw three different glyphs, where the font alone draws the
// same missing-glyph box for each; Latin beside them keeps its place on the baseline.
TEST_F(mesh_splitter_ui, CharactersTheFontLacksComeFromAFallback)
{
    std::vector<std::string> Fallbacks;
    for (const auto& Font : tarvik_io::UnicodeFallbackFonts())
        Fallbacks.push_back((std::filesystem::path(Font.SystemDirectory) / Font.FileName).string());
    ASSERT_TRUE(std::filesystem::is_regular_file(Fallbacks[2])) << Fallbacks[2] << " (fonts-noto-cjk)";

    // The fault this guards against: without fallbacks, every such character is one box.
    ASSERT_EQ(Ink(UI, GL, "日本語"), Ink(UI, GL, "日日日"));

    MeshSplitterUI Fallback;
    ASSERT_TRUE(Fallback.Init(kFont, Fallbacks));
    const std::vector<bool> Japanese = Ink(Fallback, GL, "日本語");
    const std::vector<bool> Repeated = Ink(Fallback, GL, "日日日");
    EXPECT_NE(Japanese, Repeated) << "each character its own glyph";
    EXPECT_GT(Count(Japanese), 150u) << "strokes, not a hairline";
    EXPECT_NE(Japanese, Ink(UI, GL, "日本語")) << "not the missing-glyph boxes";
    EXPECT_GT(Fallback.TextWidth("日本語", 24), 3.0f * 20.0f) << "full-width characters";

    // "A" and the start of "A日" light the same pixels: the fallback's taller line does not
    // push the Latin text down.
    const std::vector<bool> Latin = Ink(Fallback, GL, "A");
    const std::vector<bool> Mixed = Ink(Fallback, GL, "A日");
    const int LatinRight = 10 + static_cast<int>(Fallback.TextWidth("A", 24));
    int Compared = 0;
    for (int Y = 0; Y < kHeight; ++Y)
        for (int X = 0; X < LatinRight - 1; ++X) {
            const std::size_t Index = static_cast<std::size_t>(Y) * kWidth + X;
            ASSERT_EQ(Mixed[Index], Latin[Index]) << X << ", " << (kHeight - 1 - Y);
            Compared += Latin[Index] ? 1 : 0;
        }
    EXPECT_GT(Compared, 20);
    EXPECT_GT(Count(Mixed), Count(Latin) + 50) << "and the fallback glyph beside it";

    // The frame log counts the boxes, for a layout check: one per character no font has.
    const auto Missing = [](MeshSplitterUI& Batcher, const std::string& Text) {
        MeshSplitterUI::FrameLog Log;
        Batcher.pFrameLog = &Log;
        Batcher.Begin(kWidth, kHeight);
        Batcher.Text(Text, 10.0f, 10.0f, 24, 1.0f, 1.0f, 1.0f, 1.0f);
        Batcher.End();
        Batcher.pFrameLog = nullptr;
        return Log.texts.size() == 1 ? Log.texts[0].missingGlyphs : -1;
    };
    EXPECT_EQ(Missing(UI, "A日本語"), 3);
    EXPECT_EQ(Missing(Fallback, "A日本語"), 0);
    Fallback.Destroy();
}

TEST_F(mesh_splitter_ui, FrameOfEveryKindIsWrittenAsAnArtefact)
{
    const GLuint Checker = MakeRowTexture({{255, 200, 0, 255}, {40, 120, 255, 255}, {255, 200, 0, 255}});
    glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    UI.Begin(kWidth, kHeight);
    UI.Rect({8, 8, 120, 120}, 0.18f, 0.2f, 0.26f, 1);
    UI.Outline({8, 8, 120, 120}, 0.5f, 0.6f, 0.9f, 1, 2);
    UI.Text("Asset library", 14, 14, 16, 1, 1, 1, 1);
    UI.Text("12 models", 14, 36, 14, 0.7f, 0.8f, 1, 1);
    UI.PushClip({10, 10, 118, 118});
    UI.Text("clipped caption", 40, 90, 16, 1, 0.8f, 0.3f, 1);
    UI.PopClip();
    UI.PushClip({130, 8, 248, 120});
    UI.Image(Checker, {130, 8, 260, 120}, 0.9f);
    UI.PopClip();
    UI.End();
    const std::vector<RGBA8> Pixels = GL.ReadAll();
    const std::string Path = std::filesystem::absolute("mesh_splitter_ui_frame.png").string();
    ASSERT_TRUE(tarvik_test::WritePng(Path, Pixels, kWidth, kHeight)) << Path;
    EXPECT_GT(std::filesystem::file_size(Path), 100u);
    EXPECT_EQ(At(250, 60), (RGBA8{20, 23, 28, 255})); // right of the clip: background only
}

//-----------------------------------------------------------------------------------------
// Life
//-----------------------------------------------------------------------------------------

TEST_F(mesh_splitter_ui, UnusableFontFailsInit)
{
    tarvik_test::TempDir Dir;
    tarvik_test::WriteFile(Dir / "not-a-font.ttf", "plain text, no font tables");
    for (const std::string& Path : {Dir / "missing.ttf", Dir / "not-a-font.ttf", Dir.Path()}) {
        MeshSplitterUI Broken;
        EXPECT_FALSE(Broken.Init(Path)) << Path;
        Broken.Begin(kWidth, kHeight);
        Broken.Text("nothing", 0, 0, 16, 1, 1, 1, 1);
        EXPECT_EQ(Broken.TextTextureCount(), 0u);
        Broken.Destroy();
        Broken.Destroy(); // twice is harmless
    }
}

TEST_F(mesh_splitter_ui, DestroyingOneInstanceLeavesAnotherWorking)
{
    {
        MeshSplitterUI Other;
        ASSERT_TRUE(Other.Init(kFont));
        Other.Begin(kWidth, kHeight);
        Other.Text("other", 0, 0, 20, 1, 1, 1, 1);
    } // Destroy of the other instance

    // New sizes open new fonts; the font library must still be up for them.
    UI.Begin(kWidth, kHeight);
    UI.Text("still here", 10, 10, 22, 1, 0, 0, 1);
    UI.End();
    EXPECT_EQ(UI.TextTextureCount(), 1u);
    EXPECT_GE(FirstLitColumn(GL, 25), 10);
}

} // namespace
