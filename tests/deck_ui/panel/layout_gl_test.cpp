// The built deck through the shell's renderer in a headless 1280 x 800 framebuffer: every
// pixel of the analyser's 2 px green axes on its left, top and bottom edges still shows once
// the row and the column around it have drawn their frames, on and off the pixel grid.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "deck_panel_core.h"
#include "deck_ui/diduro_spectrum_analyzer.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"

namespace {

using deck_panel_test::DeckCoreTest;

constexpr int kLayoutGlW = 1280, kLayoutGlH = 800;

bool LayoutGlIsAxisGreen(const tarvik_test::RGBA8& P)
{
    // (0, 0.95, 0.22) in 8 bits.
    return P.R <= 2 && std::abs(P.G - 242) <= 2 && std::abs(P.B - 56) <= 2;
}

class layout : public DeckCoreTest
{
protected:
    void SetUp() override
    {
        DeckCoreTest::SetUp();
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Root.pRend = &Renderer;
    }
    void TearDown() override
    {
        DeckCoreTest::TearDown();
        Renderer.Destroy();
    }
    void DrawFrame(double X1, double Y1, double X2, double Y2)
    {
        GL.Bind();
        ASSERT_TRUE(Renderer.BeginScreenFrame(kLayoutGlW, kLayoutGlH));
        ASSERT_TRUE(Renderer.beginFrame());
        Panel->Render(X1, Y1, X2, Y2, 0.0, 0.0);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
    }
    // The pixels a 2 px line across Edge (in pixels) covers: centres within one pixel either
    // side, those too near the line's border to call left out.
    static std::vector<int> LayoutGlAcross(double Edge)
    {
        std::vector<int> Out;
        for (int I = int(std::floor(Edge)) - 2; I <= int(std::floor(Edge)) + 2; ++I)
            if (I + 0.5 > Edge - 0.99 && I + 0.5 < Edge + 0.99)
                Out.push_back(I);
        return Out;
    }

    tarvik_test::HeadlessGL GL{4, 5, kLayoutGlW, kLayoutGlH};
    GLRend Renderer;
};

} // namespace

TEST_F(layout, AnalyserAxesShowOverTheFramesAroundIt)
{
    DIDuroPanel& Deck = MakePanel();
    ASSERT_NE(Deck.pSpectrumAnalyzer, nullptr);
    const DIDuroSpectrumAnalyzer& A = *Deck.pSpectrumAnalyzer;
    struct Case
    {
        double X1, Y1, X2, Y2;
    };
    // The whole drawable, the desktop's saved deck place and one more, both off the pixel grid.
    const Case Cases[] = {{-1.0, 1.0, 1.0, -1.0}, {-0.97, 0.9, 0.97, -0.9}, {-0.9613, 0.8871, 0.9531, -0.8837}};
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.X1) + "," + std::to_string(C.Y1));
        // The second frame draws with the hints the first one applied.
        DrawFrame(C.X1, C.Y1, C.X2, C.Y2);
        DrawFrame(C.X1, C.Y1, C.X2, C.Y2);
        const double Left = (A.LX1 + 1.0) * 0.5 * kLayoutGlW, Width = (A.LX2 - A.LX1) * 0.5 * kLayoutGlW;
        const double Top = (A.LY1 + 1.0) * 0.5 * kLayoutGlH, Bottom = (A.LY2 + 1.0) * 0.5 * kLayoutGlH;
        ASSERT_GT(Width, 200.0);
        ASSERT_GT(Top - Bottom, 100.0);
        // Every pixel of each axis, the horizontal ones past half the width (the indicator box
        // takes at most 0.4 of it).
        int TopGaps = 0, BottomGaps = 0, LeftGaps = 0;
        for (int X = int(Left) + 3; X < int(Left + 0.5 * Width); ++X) {
            for (int Y : LayoutGlAcross(Top))
                TopGaps += !LayoutGlIsAxisGreen(GL.ReadPixel(X, Y));
            for (int Y : LayoutGlAcross(Bottom))
                BottomGaps += !LayoutGlIsAxisGreen(GL.ReadPixel(X, Y));
        }
        for (int Y = int(Bottom) + 3; Y < int(Top) - 3; ++Y)
            for (int X : LayoutGlAcross(Left))
                LeftGaps += !LayoutGlIsAxisGreen(GL.ReadPixel(X, Y));
        EXPECT_EQ(TopGaps, 0);
        EXPECT_EQ(BottomGaps, 0);
        EXPECT_EQ(LeftGaps, 0);
    }
}
