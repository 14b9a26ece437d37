// The analyser through the shell's renderer into a headless framebuffer: a tone's bar is lit
// where a silent band's column shows only the dark background; the axes run 2 px wide across
// the widget's left, top and bottom edges.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "deck_ui/diduro_spectrum_analyzer.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"

namespace {

constexpr int kPixelsW = 240;
constexpr int kPixelsH = 80;

class spectrum_pixels : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Screen.Width = kPixelsW;
        Screen.Height = kPixelsH;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Renderer;
        p = &Root;
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        GL.Bind();
    }
    void TearDown() override
    {
        Renderer.Destroy();
        p = nullptr;
    }

    // The centre of band b's bar over the whole target, as the analyser lays it out.
    static double BarCentreX(int Band)
    {
        const double W = 2.0, U = 0.018 * W, PL = -1.0 + U, S = 0.4 * W;
        const double AE = std::max((1.0 - S) - 0.85 * U, PL), PR = std::max(AE, -1.0 + 2.0 * U);
        const double PW = PR - PL, GP = 0.0045 * PW, BW = (PW - 47.0 * GP) / 48.0;
        return PL + Band * (GP + BW) + 0.5 * BW;
    }
    static bool IsAxisGreen(const tarvik_test::RGBA8& P)
    {
        // (0, 0.95, 0.22) in 8 bits.
        return P.R <= 2 && std::abs(P.G - 242) <= 2 && std::abs(P.B - 56) <= 2;
    }
    tarvik_test::RGBA8 PixelAt(double X, double Y) const
    {
        return GL.ReadPixel(int((X + 1.0) * 0.5 * kPixelsW), int((Y + 1.0) * 0.5 * kPixelsH));
    }

    tarvik_test::HeadlessGL GL{3, 3, kPixelsW, kPixelsH};
    CoreSDL Screen;
    Core Root;
    GLRend Renderer;
};

TEST_F(spectrum_pixels, ToneLightsItsBarOnly)
{
    DIDuroSpectrumAnalyzer A;
    A.Init();
    std::vector<float> Tone(2048);
    for (std::size_t n = 0; n < Tone.size(); ++n)
        Tone[n] = float(0.1 * std::sin(6.283185307179586 * 937.5 * double(n) / 48000.0));
    A.SetSamples(Tone);
    ASSERT_TRUE(Renderer.BeginScreenFrame(kPixelsW, kPixelsH));
    ASSERT_TRUE(Renderer.beginFrame());
    A.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    Renderer.endFrame();
    Renderer.EndScreenFrame();
    glFinish();
    ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    // Above the middle grid line, clear of the others: band 26 reaches 0.9 of the plot.
    const tarvik_test::RGBA8 Lit = PixelAt(BarCentreX(26), 0.1);
    EXPECT_GT(Lit.R, 100) << Lit;
    EXPECT_GT(Lit.B, 130) << Lit;
    const tarvik_test::RGBA8 Dark = PixelAt(BarCentreX(8), 0.1);
    EXPECT_LT(Dark.R, 60) << Dark;
    EXPECT_LT(Dark.B, 40) << Dark;
    // The indicator box is filled black behind its figure, near its left edge.
    const tarvik_test::RGBA8 Box = PixelAt(A.ProgressorBoxX1 + 0.01, 0.5 * (A.ProgressorBoxYTop + A.ProgressorBoxYBottom));
    EXPECT_LT(int(Box.R) + Box.G + Box.B, 200) << Box;
    A.Destroy();
}

TEST_F(spectrum_pixels, AxesRunAcrossTheLeftTopAndBottomEdges)
{
    DIDuroSpectrumAnalyzer A;
    A.Init();
    // Edges on pixel boundaries: x 24, rows 70 (top) and 10 (bottom) of 240 x 80.
    const double XL = -0.8, XR = 0.9, YT = 0.75, YB = -0.75;
    ASSERT_TRUE(Renderer.BeginScreenFrame(kPixelsW, kPixelsH));
    ASSERT_TRUE(Renderer.beginFrame());
    A.Render(XL, YT, XR, YB, 0.0, 0.0);
    Renderer.endFrame();
    Renderer.EndScreenFrame();
    glFinish();
    const double W = XR - XL, H = YT - YB, U = 0.018 * W;
    const double AE = XR - std::min(0.4 * W, 0.92 * H) - 0.85 * U;
    const int Left = 24, Top = 70, Bottom = 10, End = int((AE + 1.0) * 0.5 * kPixelsW);
    ASSERT_GT(End, Left + 40);
    // Each axis covers one pixel either side of its edge, between its end points (no caps).
    for (int Y = Bottom; Y < Top; ++Y) {
        EXPECT_TRUE(IsAxisGreen(GL.ReadPixel(Left - 1, Y))) << Y << " " << GL.ReadPixel(Left - 1, Y);
        EXPECT_TRUE(IsAxisGreen(GL.ReadPixel(Left, Y))) << Y << " " << GL.ReadPixel(Left, Y);
    }
    for (int X = Left; X < End - 1; ++X)
        for (int Y : {Top - 1, Top, Bottom - 1, Bottom})
            EXPECT_TRUE(IsAxisGreen(GL.ReadPixel(X, Y))) << X << "," << Y << " " << GL.ReadPixel(X, Y);
    // Nothing beside them: the widget's background inside, the untouched target outside.
    for (int Y : {Bottom + 20, Top - 20}) {
        EXPECT_FALSE(IsAxisGreen(GL.ReadPixel(Left - 2, Y))) << Y;
        EXPECT_FALSE(IsAxisGreen(GL.ReadPixel(Left + 1, Y))) << Y;
    }
    for (int Y : {Top + 1, Top - 2, Bottom + 1, Bottom - 2})
        EXPECT_FALSE(IsAxisGreen(GL.ReadPixel(Left + 30, Y))) << Y;
    // The top and bottom axes stop short of the indicator box.
    for (int Y : {Top - 1, Bottom})
        EXPECT_FALSE(IsAxisGreen(GL.ReadPixel(End + 2, Y))) << Y << " " << GL.ReadPixel(End + 2, Y);
    A.Destroy();
}

} // namespace
