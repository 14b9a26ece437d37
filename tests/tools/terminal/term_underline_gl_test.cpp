// Underlined cells drawn by the shell's renderer and read back: a line across the whole cell
// in the cell's colour, inside the row just under the text; plain cells have none.
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../../text/text_env.h"
#include "core/mouse.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "term_fixture.h"
#include "tools/glterminalwindow.h"

namespace {

using tarvik_test::RGBA8;

constexpr int kW = 480, kH = 240;

bool Matches(const RGBA8& Pixel, const GLColor& Colour)
{
    const auto Near = [](int Got, float Want) { return std::abs(Got - int(std::lround(Want * 255.0f))) <= 40; };
    return Near(Pixel.R, Colour.R) && Near(Pixel.G, Colour.G) && Near(Pixel.B, Colour.B);
}

class underline : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Scope.Root.pMouse = &Pointer;
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        GL.Bind();
        T.View.ShellStartAttempted = true;
    }
    void TearDown() override { Renderer.Destroy(); }

    void Draw()
    {
        ASSERT_TRUE(Renderer.BeginScreenFrame(kW, kH));
        T.View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Renderer.EndScreenFrame();
        glFinish();
        Pixels = GL.ReadAll();
    }

    // Pixel rows, counted from the top, where the middle of cell Column (row 0) is all Colour.
    std::vector<int> SolidRows(int Column, const GLColor& Colour) const
    {
        const double W = T.View.LastCellWidthNdc;
        const int Left = int(std::ceil((0.01 + Column * W) * 0.5 * kW)) + 1;
        const int Right = int(std::floor((0.01 + (Column + 1) * W) * 0.5 * kW)) - 2;
        const int RowPx = int(std::lround(T.View.LastRowHeightNdc * 0.5 * kH));
        std::vector<int> Rows;
        for (int Top = 0; Top < 2 * RowPx && Top < kH; ++Top) {
            bool bSolid = Right > Left;
            for (int X = Left; X <= Right && bSolid; ++X)
                bSolid = Matches(Pixels[size_t(kH - 1 - Top) * kW + X], Colour);
            if (bSolid)
                Rows.push_back(Top);
        }
        return Rows;
    }

    // The lowest pixel row, from the top, holding Colour in cell Column of row 0.
    int InkBottom(int Column, const GLColor& Colour) const
    {
        const double W = T.View.LastCellWidthNdc;
        const int Left = int(std::ceil((0.01 + Column * W) * 0.5 * kW));
        const int Right = int(std::floor((0.01 + (Column + 1) * W) * 0.5 * kW));
        const int RowPx = int(std::lround(T.View.LastRowHeightNdc * 0.5 * kH));
        int Bottom = -1;
        for (int Top = 0; Top < 2 * RowPx && Top < kH; ++Top)
            for (int X = Left; X < Right; ++X)
                if (Matches(Pixels[size_t(kH - 1 - Top) * kW + X], Colour))
                    Bottom = Top;
        return Bottom;
    }

    tarvik_test::HeadlessGL GL{3, 3, kW, kH};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kW, kH};
    Mouse Pointer;
    TermFixture T;
    std::vector<RGBA8> Pixels;
};

TEST_F(underline, UnderlinedCellsAreDrawnWithTheirLine)
{
    // Cells: 0 "a" underlined red, 1 "a" plain red, 2 an underlined space in the default
    // colour, 3 "x" plain.
    T.Feed("\x1b[H\x1b[4;31ma\x1b[24ma\x1b[39;4m \x1b[mx");
    Draw();
    const GLColor Red = AnsiColor(1, false), Green = AnsiColor(10, false);
    const int RowPx = int(std::lround(T.View.LastRowHeightNdc * 0.5 * kH));

    const std::vector<int> Under = SolidRows(0, Red);
    ASSERT_FALSE(Under.empty()) << "a red line across the underlined cell";
    EXPECT_TRUE(SolidRows(1, Red).empty()) << "no line under the plain cell";
    const int PlainBottom = InkBottom(1, Red);
    ASSERT_GE(PlainBottom, 0) << "the plain letter is drawn";
    EXPECT_GT(Under.front(), PlainBottom - 2) << "the line lies at the foot of the letters";
    EXPECT_LT(Under.back(), RowPx + RowPx / 2) << "and inside the first row, not under it";

    EXPECT_FALSE(SolidRows(2, Green).empty()) << "an underlined space has its line too";
    EXPECT_TRUE(SolidRows(3, Green).empty());

    // The attribute ends with SGR 0 and stays with the cells it was written into.
    T.Feed("\x1b[2;1Hq");
    Draw();
    EXPECT_FALSE(SolidRows(0, Red).empty());
}

} // namespace
