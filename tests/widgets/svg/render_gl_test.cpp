// GLSVG drawn by the shell's GL renderer into a headless FBO: fills inside their shapes, the
// ring's hole showing the backdrop, the stroke's width in pixels, the GL state left as found
// with no error pending, and the shared fill batch released with each renderer's context.
#include <GL/gl.h>

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "svg_draw_env.h"
#include "svg_test_util.h"
#include "text_env.h"
#include "widgets/glsvg.h"
#include "widgets/glsvg_internal.h"

namespace {

using tarvik_test::RGBA8;

// 10 pixels per drawing unit: the 24-unit fixture fills the whole 240-pixel target.
constexpr int kTargetSize = 240;
constexpr int kPxPerUnit = 10;

const RGBA8 kRed{255, 0, 0, 255}, kBlue{0, 0, 255, 255}, kGreen{0, 255, 0, 255};

// One context with the shell's renderer as p's renderer, and a widget showing the fixture.
struct Scene
{
    explicit Scene(const tarvik_test::TempDir& Dir)
    {
        if (!GL.Ok() || !Renderer.Init())
            return;
        Svg.Init();
        Svg.VisualScale = 1.0;
        Svg.BackdropColor = GLColor(0.2f, 0.2f, 0.2f, 1.0f);
        Svg.SetSVGPath(svg_test::WriteDrawing(Dir, "fixture.svg", svg_test::kFixtureDrawing));
        bOk = true;
    }
    ~Scene()
    {
        Svg.Destroy();
        Renderer.Destroy();
    }

    // Clears, sets the caller's state and draws the widget over the whole target inside a
    // renderer group. Returns what glGetError said right after the widget's render.
    GLenum Draw(bool bDepth, bool bBlend, bool& bDepthAfter, bool& bBlendAfter)
    {
        EXPECT_TRUE(Renderer.BeginScreenFrame(kTargetSize, kTargetSize));
        EXPECT_TRUE(Renderer.beginFrame());
        Renderer.flushFrame();
        bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        bBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        while (glGetError() != GL_NO_ERROR) {
        }
        Svg.Render(-1, 1, 1, -1, 0, 0);
        const GLenum Error = glGetError();
        bDepthAfter = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
        bBlendAfter = glIsEnabled(GL_BLEND) == GL_TRUE;
        glDisable(GL_DEPTH_TEST);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
        return Error;
    }
    // The pixel at drawing units (U, V), y running down from the top.
    RGBA8 At(double U, double V) const { return GL.ReadPixel(int(U * kPxPerUnit), int(kTargetSize - V * kPxPerUnit)); }

    tarvik_test::HeadlessGL GL{3, 3, kTargetSize, kTargetSize};
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kTargetSize, kTargetSize};
    GLSVG Svg{1};
    bool bOk = false;
};

class render : public testing::Test
{
protected:
    tarvik_test::TempDir Dir;
    text_test::AssetsRoot Assets;
};

TEST_F(render, FixtureFillsHoleAndStrokeWidth)
{
    Scene S(Dir);
    ASSERT_TRUE(S.bOk) << S.GL.ErrorText();
    bool bDepth = false, bBlend = false;
    ASSERT_EQ(S.Draw(false, true, bDepth, bBlend), GLenum(GL_NO_ERROR));
    const RGBA8 Backdrop{51, 51, 51, 255};

    // Every pixel well inside the square is red; the ring is blue around a hole showing the
    // backdrop; outside the shapes the backdrop shows.
    for (double U = 2.2; U < 9.9; U += 0.5)
        for (double V = 2.2; V < 9.9; V += 0.5)
            ASSERT_EQ(S.At(U, V), kRed) << U << "," << V;
    for (double U = 12.2; U < 21.9; U += 0.5)
        for (double V = 2.2; V < 11.9; V += 0.5) {
            const bool bHole = U > 15.1 && U < 18.9 && V > 5.1 && V < 8.9;
            const bool bRing = U < 14.9 || U > 19.1 || V < 4.9 || V > 9.1;
            if (bHole) {
                ASSERT_EQ(S.At(U, V), Backdrop) << U << "," << V;
            } else if (bRing) {
                ASSERT_EQ(S.At(U, V), kBlue) << U << "," << V;
            }
        }
    EXPECT_EQ(S.At(11, 6), Backdrop);
    EXPECT_EQ(S.At(1, 1), Backdrop);
    EXPECT_EQ(S.At(12, 14), Backdrop);

    // The stroke along y = 18 is 2 units = 20 pixels wide, give or take one.
    for (int Column : {40, 120, 200}) {
        int Green = 0;
        for (int Row = 0; Row < kTargetSize; ++Row)
            if (S.GL.ReadPixel(Column, Row) == kGreen)
                ++Green;
        EXPECT_NEAR(Green, 2 * kPxPerUnit, 1) << "column " << Column;
    }
    EXPECT_EQ(S.At(12, 18), kGreen);
}

TEST_F(render, StateIsLeftAsFoundWithNoErrorPending)
{
    Scene S(Dir);
    ASSERT_TRUE(S.bOk) << S.GL.ErrorText();
    for (bool bDepth : {false, true})
        for (bool bBlend : {false, true}) {
            SCOPED_TRACE(std::string("depth ") + (bDepth ? "on" : "off") + ", blend " + (bBlend ? "on" : "off"));
            bool bDepthAfter = !bDepth, bBlendAfter = !bBlend;
            EXPECT_EQ(S.Draw(bDepth, bBlend, bDepthAfter, bBlendAfter), GLenum(GL_NO_ERROR));
            EXPECT_EQ(bDepthAfter, bDepth);
            EXPECT_EQ(bBlendAfter, bBlend);
            // Drawn all the same (the depth test is off while the widget draws).
            EXPECT_EQ(S.At(6, 6), kRed);
            EXPECT_EQ(S.At(13, 3), kBlue);
        }
}

TEST_F(render, ClosingPointTrianglesDoNotLoseTheFill)
{
    // The tessellator gives this bar a zero-area triangle at its repeated closing point;
    // handed to llvmpipe in the same list it made the whole bar vanish.
    Scene S(Dir);
    ASSERT_TRUE(S.bOk) << S.GL.ErrorText();
    S.Svg.SetSVGPath(svg_test::WriteDrawing(Dir, "bar.svg", R"~(<svg viewBox="0 0 24 24">
        <path d="m 13 6 v 12 h -2 v -12 z" fill="#ff0000"/></svg>)~"));
    bool bDepth = false, bBlend = false;
    ASSERT_EQ(S.Draw(false, false, bDepth, bBlend), GLenum(GL_NO_ERROR));
    EXPECT_EQ(S.At(12, 12), kRed);
    EXPECT_EQ(S.At(11.2, 6.2), kRed);
    EXPECT_EQ(S.At(12.8, 17.8), kRed);
}

TEST_F(render, FillBatchGoesWithEachRenderersContext)
{
    // Two contexts one after the other: each draws its fills, and destroying its renderer
    // releases the shared batch while the context is current, so nothing is left for exit.
    for (int Round = 0; Round < 2; ++Round) {
        SCOPED_TRACE(Round);
        auto S = std::make_unique<Scene>(Dir);
        ASSERT_TRUE(S->bOk) << S->GL.ErrorText();
        bool bDepth = false, bBlend = false;
        EXPECT_EQ(S->Draw(false, false, bDepth, bBlend), GLenum(GL_NO_ERROR));
        EXPECT_EQ(S->At(6, 6), kRed);
        EXPECT_EQ(S->At(13, 3), kBlue);
        EXPECT_TRUE(GLSVGInternal::FillBatchReady());
        S->Renderer.Destroy();
        EXPECT_FALSE(GLSVGInternal::FillBatchReady());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        S.reset();
    }
}

} // namespace
