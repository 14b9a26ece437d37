// GLButtonMatrix: the grid and its resizing, cell rectangles and the hit test, hover, press,
// release and double click (the double click's signal before the click's), label sizes,
// cell images fitted in pixels (drawn by the shell's renderer into a headless FBO), and
// textures deleted with the grid or refused by the texture size limit.
#include <GL/gl.h>

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "image_fixtures.h"
#include "log_watch.h"
#include "shell/gl_rend.h"
#include "text/gltheme.h"
#include "text_env.h"
#include "widgets/glbuttonmatrix.h"
#include "widgets/gltexture_upload.h"
#include "window_env.h"

namespace {

using Event = std::pair<std::string, std::pair<int, int>>;
using namespace image_test;

// Signals and pointer events without drawing: the window tests' core (1000 x 500 screen,
// recording renderer, Mouse), plus a GL context for the cells' textures.
class buttonmatrix : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        WindowTest::SetUp();
        GLChildWindow::SetClickClock([] { return Now; });
        Now = 10.0;
        ASSERT_TRUE(M.Init());
        // The whole screen without padding or gaps, so cells are easy to place.
        M.PaddingPx = 0.0;
        M.GapPx = 0.0;
        Place(-1, 1, 1, -1);
        for (auto* S : {&M.SignalCellClick, &M.SignalCellRelease, &M.SignalCellDoubleClick, &M.SignalCellMouseOver,
                        &M.SignalCellMouseOut}) {
            const std::string Name = S == &M.SignalCellClick         ? "click"
                                     : S == &M.SignalCellRelease     ? "release"
                                     : S == &M.SignalCellDoubleClick ? "double"
                                     : S == &M.SignalCellMouseOver   ? "over"
                                                                     : "out";
            S->connect([this, Name](int R, int C) { Events.push_back({Name, {R, C}}); });
        }
    }
    void TearDown() override
    {
        M.Destroy();
        GLTextureUpload::SetMaxSideForTesting(0);
        GLChildWindow::SetClickClock(nullptr);
        WindowTest::TearDown();
    }
    void Place(double X1, double Top, double X2, double Bottom)
    {
        M.LX1 = X1, M.LY1 = Top, M.LX2 = X2, M.LY2 = Bottom;
    }
    // Centre of a cell.
    std::pair<double, double> Centre(int R, int C) const
    {
        double X1, Y1, X2, Y2;
        EXPECT_TRUE(M.GetCellRect(R, C, X1, Y1, X2, Y2));
        return {0.5 * (X1 + X2), 0.5 * (Y1 + Y2)};
    }
    // The pointer over a cell for one frame.
    void Hover(int R, int C)
    {
        const auto [X, Y] = Centre(R, C);
        Pointer.X3D = X, Pointer.Y3D = Y;
        M.bHasMouseOver = true;
        M.MouseProcessing();
    }
    void Press(int R, int C)
    {
        Hover(R, C);
        const auto [X, Y] = Centre(R, C);
        M.EventMouseClick(0, X, Y);
    }
    void Release(int R, int C)
    {
        const auto [X, Y] = Centre(R, C);
        M.EventMouseRelease(0, X, Y);
    }
    std::vector<Event> Take()
    {
        std::vector<Event> Out;
        Out.swap(Events);
        return Out;
    }

    static double Now;
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    GLButtonMatrix M{9};
    std::vector<Event> Events;
};

double buttonmatrix::Now = 0.0;

Event E(const char* Name, int R, int C)
{
    return {Name, {R, C}};
}

TEST_F(buttonmatrix, GridKeepsLabelsWhenResized)
{
    EXPECT_EQ(M.Rows, 2);
    EXPECT_EQ(M.Cols, 3);
    ASSERT_EQ(M.Cells.size(), 6u);
    for (const auto& C : M.Cells)
        EXPECT_TRUE(C.bEnabled && C.bVisible && C.Text.empty() && !C.bUseImage);
    EXPECT_EQ(M.GetCell(2, 0), nullptr);
    EXPECT_EQ(M.GetCell(0, 3), nullptr);
    EXPECT_EQ(M.GetCell(-1, 0), nullptr);
    EXPECT_FALSE(M.SetCellText(2, 0, "x"));
    EXPECT_FALSE(M.SetCellEnabled(0, -1, false));
    EXPECT_FALSE(M.ClearCellImage(5, 5));
    EXPECT_EQ(M.MinWidthPx, 140.0);

    for (int R = 0; R < 2; ++R)
        for (int C = 0; C < 3; ++C)
            ASSERT_TRUE(M.SetCellText(R, C, std::to_string(R) + std::to_string(C)));
    M.SetCellEnabled(1, 2, false);
    M.SetGridSize(3, 4);
    ASSERT_EQ(M.Cells.size(), 12u);
    EXPECT_EQ(M.GetCell(1, 1)->Text, "11");
    EXPECT_EQ(M.GetCell(0, 2)->Text, "02");
    EXPECT_FALSE(M.GetCell(1, 2)->bEnabled);
    EXPECT_TRUE(M.GetCell(0, 3)->Text.empty());
    EXPECT_TRUE(M.GetCell(2, 0)->Text.empty());
    M.SetGridSize(1, 2);
    ASSERT_EQ(M.Cells.size(), 2u);
    EXPECT_EQ(M.GetCell(0, 0)->Text, "00");
    EXPECT_EQ(M.GetCell(0, 1)->Text, "01");
    M.SetGridSize(0, -5);
    EXPECT_EQ(M.Rows, 1);
    EXPECT_EQ(M.Cols, 1);
    EXPECT_EQ(M.CellCount(), 1);
    EXPECT_EQ(M.GetCell(0, 0)->Text, "00");
}

TEST_F(buttonmatrix, CellRectanglesAndHitTest)
{
    // 2 x 3 over the whole 1000 x 500 screen with 10 px padding and 5 px gaps.
    M.PaddingPx = 10.0;
    M.GapPx = 5.0;
    double X1, Y1, X2, Y2;
    ASSERT_TRUE(M.GetCellRect(1, 2, X1, Y1, X2, Y2));
    const double PadX = 0.02, PadY = 0.04, GapX = 0.01, GapY = 0.02;
    const double CW = (2 - 2 * PadX - 2 * GapX) / 3, CH = (2 - 2 * PadY - GapY) / 2;
    EXPECT_NEAR(X1, -1 + PadX + 2 * (CW + GapX), 1e-12);
    EXPECT_NEAR(X2, X1 + CW, 1e-12);
    EXPECT_NEAR(Y1, 1 - PadY - (CH + GapY), 1e-12);
    EXPECT_NEAR(Y2, Y1 - CH, 1e-12);
    EXPECT_FALSE(M.GetCellRect(2, 0, X1, Y1, X2, Y2));

    struct Hit
    {
        double X, Y;
        int Row, Col;
    };
    M.SetCellVisible(0, 1, false);
    M.SetCellEnabled(1, 0, false);
    const Hit Hits[] = {
        {-0.9, 0.5, 0, 0},                 // inside
        {-1 + PadX, 1 - PadY, 0, 0},        // the corner, edges included
        {0.0, 0.5, -1, -1},                 // a hidden cell is never hit
        {-0.9, -0.5, 1, 0},                 // a disabled one is
        {-1 + PadX + CW + GapX / 2, 0.5, -1, -1}, // in a gap
        {-0.999, 0.5, -1, -1},              // in the padding
    };
    for (const Hit& H : Hits) {
        int R = 9, C = 9;
        EXPECT_EQ(M.CellFromPoint(H.X, H.Y, R, C), H.Row >= 0) << H.X << "," << H.Y;
        EXPECT_EQ(R, H.Row);
        EXPECT_EQ(C, H.Col);
    }
    // Too much padding for the size: no cells at all.
    M.PaddingPx = 600;
    EXPECT_FALSE(M.GetCellRect(0, 0, X1, Y1, X2, Y2));
    int R = 0, C = 0;
    EXPECT_FALSE(M.CellFromPoint(0, 0, R, C));
    // An empty stored rectangle hits nothing.
    M.PaddingPx = 0;
    Place(0, 0, 0, 0);
    EXPECT_FALSE(M.CellFromPoint(0, 0, R, C));
}

TEST_F(buttonmatrix, PointerSignals)
{
    // Moving from (0, 0) to (0, 1): out then over; within a cell nothing; leaving: out.
    Hover(0, 0);
    EXPECT_EQ(Take(), (std::vector<Event>{E("over", 0, 0)}));
    Pointer.X3D += 0.01;
    M.MouseProcessing();
    EXPECT_TRUE(Take().empty());
    Hover(0, 1);
    EXPECT_EQ(Take(), (std::vector<Event>{E("out", 0, 0), E("over", 0, 1)}));
    M.EventMouseOut();
    EXPECT_EQ(Take(), (std::vector<Event>{E("out", 0, 1)}));

    // Press and release on one cell; release over a neighbour sends only the click.
    Press(0, 0);
    Release(0, 0);
    EXPECT_EQ(Take(), (std::vector<Event>{E("over", 0, 0), E("click", 0, 0), E("release", 0, 0)}));
    Now += 1.0;
    Press(0, 0);
    Release(0, 1);
    EXPECT_EQ(Take(), (std::vector<Event>{E("click", 0, 0)}));
    EXPECT_EQ(M.PressedRowIndex(), -1);

    // A press, leaving the widget, then releasing over the pressed cell: no release.
    Now += 1.0;
    Press(1, 1);
    M.EventMouseOut();
    Release(1, 1);
    EXPECT_EQ(Take(), (std::vector<Event>{E("out", 0, 0), E("over", 1, 1), E("click", 1, 1), E("out", 1, 1)}));

    // A press on a disabled cell sends nothing and clears the pressed cell.
    Now += 1.0;
    M.SetCellEnabled(1, 2, false);
    Press(1, 1);
    Now += 1.0;
    Press(1, 2);
    EXPECT_EQ(M.PressedRowIndex(), -1);
    Release(1, 2);
    EXPECT_EQ(Take(), (std::vector<Event>{E("over", 1, 1), E("click", 1, 1), E("out", 1, 1), E("over", 1, 2)}));

    // A double click: its signal comes first, then the second click's.
    Now += 1.0;
    Press(0, 2);
    Release(0, 2);
    Now += 0.1;
    Press(0, 2);
    Release(0, 2);
    EXPECT_EQ(Take(), (std::vector<Event>{E("out", 1, 2), E("over", 0, 2), E("click", 0, 2), E("release", 0, 2),
                                          E("double", 0, 2), E("click", 0, 2), E("release", 0, 2)}));
    // On a hovered disabled cell: the double click, no click.
    Now += 1.0;
    M.SetCellEnabled(0, 2, false);
    Press(0, 2);
    Now += 0.1;
    Press(0, 2);
    EXPECT_EQ(Take(), (std::vector<Event>{E("double", 0, 2)}));
}

TEST_F(buttonmatrix, LabelSizes)
{
    M.FontPx = 300;
    EXPECT_EQ(M.ResolvedFontPx(), 256);
    M.FontPx = 3;
    EXPECT_EQ(M.ResolvedFontPx(), 8);
    M.FontPx = 0;
    // From the cells: 1000 x 500 px in 4 columns of one row: min(250 x 0.18, 500 x 0.28) = 45,
    // through the theme's text scale.
    M.SetGridSize(1, 4);
    EXPECT_EQ(M.ResolvedFontPx(), GLTheme::ScaleTextPx(45, 8, 96));
    M.SetGridSize(2, 3);
    Place(-0.01, 0.01, 0.01, -0.01);
    EXPECT_EQ(M.ResolvedFontPx(), 8);
    Place(-1, 1, 1, -1);
    M.SetGridSize(1, 1);
    EXPECT_EQ(M.ResolvedFontPx(), 96);
    // Without the core's window state: FontPx, at least 8.
    Root.pCoreSDL = nullptr;
    EXPECT_EQ(M.ResolvedFontPx(), 8);
    M.FontPx = 20;
    EXPECT_EQ(M.ResolvedFontPx(), 20);
    Root.pCoreSDL = &Screen;
}

TEST_F(buttonmatrix, ImagesFitInPixels)
{
    GLButtonMatrix::Cell C;
    C.ImageWidth = 100, C.ImageHeight = 50;
    struct Case
    {
        const char* What;
        int ScreenW, ScreenH;
        GLButtonMatrix::ImageFitMode Fit;
        double X1, Y1, X2, Y2;
        GLButtonMatrix::ImageQuad Want;
    };
    const Case Cases[] = {
        {"contain, square screen: full width, half height", 1000, 1000, GLButtonMatrix::ImageFitContain, -0.5, 0.5,
         0.5, -0.5, {-0.5, 0.25, 0.5, -0.25, 0, 0, 1, 1}},
        {"cover, square screen: the middle half of the width", 1000, 1000, GLButtonMatrix::ImageFitCover, -0.5, 0.5,
         0.5, -0.5, {-0.5, 0.5, 0.5, -0.5, 0.25, 0, 0.75, 1}},
        {"stretch", 1000, 1000, GLButtonMatrix::ImageFitStretch, -0.5, 0.5, 0.5, -0.5,
         {-0.5, 0.5, 0.5, -0.5, 0, 0, 1, 1}},
        // A cell square in pixels on a 2:1 screen (0.5 x 1 NDC): the same as on a square one.
        {"contain, 2:1 screen", 2000, 1000, GLButtonMatrix::ImageFitContain, -0.25, 0.5, 0.25, -0.5,
         {-0.25, 0.25, 0.25, -0.25, 0, 0, 1, 1}},
        {"cover, 2:1 screen", 2000, 1000, GLButtonMatrix::ImageFitCover, -0.25, 0.5, 0.25, -0.5,
         {-0.25, 0.5, 0.25, -0.5, 0.25, 0, 0.75, 1}},
        // A 1 x 1 NDC cell on a 2:1 screen is 2:1 in pixels, the image's own shape.
        {"contain, matching aspect", 2000, 1000, GLButtonMatrix::ImageFitContain, -0.5, 0.5, 0.5, -0.5,
         {-0.5, 0.5, 0.5, -0.5, 0, 0, 1, 1}},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.What);
        Screen.Width = K.ScreenW, Screen.Height = K.ScreenH;
        C.ImageFit = K.Fit;
        const auto Q = M.CellImageQuad(C, K.X1, K.Y1, K.X2, K.Y2);
        EXPECT_NEAR(Q.X1, K.Want.X1, 1e-12);
        EXPECT_NEAR(Q.Y1, K.Want.Y1, 1e-12);
        EXPECT_NEAR(Q.X2, K.Want.X2, 1e-12);
        EXPECT_NEAR(Q.Y2, K.Want.Y2, 1e-12);
        EXPECT_NEAR(Q.U1, K.Want.U1, 1e-12);
        EXPECT_NEAR(Q.U2, K.Want.U2, 1e-12);
        EXPECT_NEAR(Q.V1, K.Want.V1, 1e-12);
        EXPECT_NEAR(Q.V2, K.Want.V2, 1e-12);
    }
}

TEST_F(buttonmatrix, TexturesGoWithTheGridAndTheSizeLimit)
{
    tarvik_test::TempDir Dir;
    const Fixtures Files(Dir);
    ASSERT_TRUE(M.SetCellImage(0, 0, Files.Wide, GLButtonMatrix::ImageFitCover, false));
    ASSERT_TRUE(M.SetCellImage(1, 2, Files.Halves, GLButtonMatrix::ImageFitStretch, true));
    const unsigned A = M.GetCell(0, 0)->ImageTexID, B = M.GetCell(1, 2)->ImageTexID;
    ASSERT_TRUE(glIsTexture(A) && glIsTexture(B));
    EXPECT_EQ(M.GetCell(0, 0)->ImageWidth, 100);
    EXPECT_EQ(M.GetCell(0, 0)->ImageFit, GLButtonMatrix::ImageFitCover);
    EXPECT_FALSE(M.SetCellImage(4, 0, Files.Wide, GLButtonMatrix::ImageFitCover, true));

    // An empty path clears the image and succeeds.
    EXPECT_TRUE(M.SetCellImage(1, 2, "", GLButtonMatrix::ImageFitCover, true));
    EXPECT_FALSE(glIsTexture(B));
    EXPECT_FALSE(M.GetCell(1, 2)->bUseImage);
    // Resizing deletes every texture and keeps no image.
    M.SetCellText(0, 0, "kept");
    M.SetGridSize(3, 3);
    EXPECT_FALSE(glIsTexture(A));
    EXPECT_FALSE(M.GetCell(0, 0)->bImageLoaded);
    EXPECT_EQ(M.GetCell(0, 0)->ImageTexID, 0u);
    EXPECT_EQ(M.GetCell(0, 0)->Text, "kept");

    // Past the texture size limit: the log line, no image, and the old one is gone.
    ASSERT_TRUE(M.SetCellImage(0, 1, Files.Wide, GLButtonMatrix::ImageFitContain, true));
    const unsigned Old = M.GetCell(0, 1)->ImageTexID;
    tarvik_test::LogWatch Watch;
    GLTextureUpload::SetMaxSideForTesting(64);
    EXPECT_FALSE(M.SetCellImage(0, 1, Files.Wide, GLButtonMatrix::ImageFitContain, true));
    EXPECT_FALSE(glIsTexture(Old));
    EXPECT_FALSE(M.GetCell(0, 1)->bImageLoaded);
    EXPECT_EQ(M.GetCell(0, 1)->ImageTexID, 0u);
    EXPECT_EQ(Watch.Lines(), std::vector<std::string>{"<Error> GLButtonMatrix::SetCellImage() - Could not load image '" +
                                                      Files.Wide + "' (image exceeds the GL texture size limit)"});
    // A file that does not decode: the decoder's reason.
    Watch.Reset();
    EXPECT_FALSE(M.SetCellImage(0, 1, Files.Broken, GLButtonMatrix::ImageFitContain, true));
    ASSERT_EQ(Watch.Lines().size(), 1u);
    EXPECT_EQ(Watch.Lines()[0].rfind("<Error> GLButtonMatrix::SetCellImage() - Could not load image '" + Files.Broken +
                                         "' (",
                                     0),
              0u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // The next image within the limit loads.
    EXPECT_TRUE(M.SetCellImage(0, 1, Files.Pixel, GLButtonMatrix::ImageFitContain, true));
}

// The cell image's pixels: a 100 x 50 magenta | green image contained in one square cell.
TEST(buttonmatrix_pixels, ContainedImageIsDrawnInItsCell)
{
    constexpr int kSize = 100;
    tarvik_test::HeadlessGL GL(3, 3, kSize, kSize);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    ASSERT_TRUE(Renderer.Init());
    text_test::CoreScope Scope(&Renderer, kSize, kSize);
    tarvik_test::TempDir Dir;
    const Fixtures Files(Dir);
    GLButtonMatrix M(1);
    ASSERT_TRUE(M.Init());
    M.SetGridSize(1, 1);
    M.PaddingPx = M.GapPx = 0;
    M.bHasBorder = M.bHasCellBorders = false;
    *M.pCellColor = GLColor(0.2f, 0.2f, 0.2f, 1.0f);
    ASSERT_TRUE(M.SetCellImage(0, 0, Files.Wide, GLButtonMatrix::ImageFitContain, false));
    for (GLButtonMatrix::ImageFitMode Fit : {GLButtonMatrix::ImageFitContain, GLButtonMatrix::ImageFitCover}) {
        SCOPED_TRACE(int(Fit));
        M.GetCell(0, 0)->ImageFit = Fit;
        ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
        ASSERT_TRUE(Renderer.beginFrame());
        M.Render(-1, 1, 1, -1, 0, 0);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
        const tarvik_test::RGBA8 Cell{51, 51, 51, 255};
        if (Fit == GLButtonMatrix::ImageFitContain) {
            // Rows 25..75 hold the image; above and below the cell's fill.
            EXPECT_EQ(GL.ReadPixel(10, 50), kLeftMagenta);
            EXPECT_EQ(GL.ReadPixel(90, 50), kRightGreen);
            EXPECT_EQ(GL.ReadPixel(50, 90), Cell);
            EXPECT_EQ(GL.ReadPixel(50, 10), Cell);
        } else {
            // The middle half of the width over the whole cell.
            EXPECT_EQ(GL.ReadPixel(10, 90), kLeftMagenta);
            EXPECT_EQ(GL.ReadPixel(90, 10), kRightGreen);
        }
    }
    M.Destroy();
    Renderer.Destroy();
}

} // namespace
