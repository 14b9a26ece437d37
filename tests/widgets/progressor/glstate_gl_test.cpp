// GL state around an indicator frame: what the base sets for the figure and restores after
// it, for every combination of depth test and blending at entry, and through the shell's
// renderer that the figure really adds to what lies under it, also after a widget that
// ended with invalidateGLStateCache.
#include <cmath>
#include <memory>

#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "shell/gl_rend.h"
#include "widgets/glprogressorarc.h"
#include "widgets/glprogressorradar.h"

namespace {

using tarvik_test::RGBA8;

constexpr int kSize = 64;

// Reads the state the figure draws under.
class StateProbe : public GLProgressorArc
{
public:
    GLint Src = 0, Dst = 0, Texture = -1;
    bool bDepth = true, bBlend = false;

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override
    {
        glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
        glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &Texture);
        bDepth = glIsEnabled(GL_DEPTH_TEST);
        bBlend = glIsEnabled(GL_BLEND);
        GLProgressorArc::RenderProgressor(X1, YTop, X2, YBottom, DeltaX, DeltaY, Time);
    }
};

class glstate : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Screen.Width = kSize;
        Screen.Height = kSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Recorder;
        p = &Root;
    }
    void TearDown() override
    {
        if (Texture)
            glDeleteTextures(1, &Texture);
        p = nullptr;
    }

    tarvik_test::HeadlessGL GL{3, 3, kSize, kSize};
    tarvik_test::RecordingRend Recorder;
    CoreSDL Screen;
    Core Root;
    GLuint Texture = 0;
};

TEST_F(glstate, FigureDrawsAdditiveAndTheEntryStateComesBack)
{
    glGenTextures(1, &Texture);
    for (const bool bDepthIn : {false, true})
        for (const bool bBlendIn : {false, true}) {
            bDepthIn ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            bBlendIn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ZERO);
            glBindTexture(GL_TEXTURE_2D, Texture);
            StateProbe W;
            W.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
            const std::string Case =
                std::string("depth ") + (bDepthIn ? "on" : "off") + ", blend " + (bBlendIn ? "on" : "off");
            EXPECT_EQ(W.Src, GLint(GL_SRC_ALPHA)) << Case;
            EXPECT_EQ(W.Dst, GLint(GL_ONE)) << Case << ": additive";
            EXPECT_EQ(W.Texture, 0) << Case;
            EXPECT_FALSE(W.bDepth) << Case;
            EXPECT_TRUE(W.bBlend) << Case;

            GLint Src = 0, Dst = 0, Bound = -1;
            glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
            glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
            EXPECT_EQ(Src, GLint(GL_ONE)) << Case << ": saved factors back";
            EXPECT_EQ(Dst, GLint(GL_ZERO)) << Case;
            EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), bDepthIn) << Case;
            EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), bBlendIn || bDepthIn) << Case << ": on with depth testing";
            EXPECT_EQ(Bound, 0) << Case << ": the texture stays unbound";
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << Case;
            // The base hands the renderer back its state.
            EXPECT_EQ(Recorder.CallsNamed("invalidateGLStateCache").size(), 1u) << Case;
            Recorder.Clear();
        }
}

TEST_F(glstate, RadarSwitchesBetweenItsLayersAndLeavesTheRestToTheBase)
{
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    GLProgressorRadar W;
    W.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    GLint Src = 0, Dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
    glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
    EXPECT_EQ(Src, GLint(GL_ONE));
    EXPECT_EQ(Dst, GLint(GL_ZERO));
    // One flush before each of its two switches, one at the base's entry and exit.
    EXPECT_EQ(Recorder.Count("flushFrame"), 4u);
}

// Through the shell's renderer: a grey fill, then the arc over it.
class glstate_rend : public glstate
{
protected:
    void SetUp() override
    {
        glstate::SetUp();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        GL.Bind();
        Root.pRend = &Renderer;
        ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
        ASSERT_TRUE(Renderer.beginFrame());
        Renderer.drawRect(-1, 1, 1, -1, GLColor(0.25f, 0.25f, 0.25f, 1));
        Renderer.endFrame();
    }
    void TearDown() override
    {
        Renderer.Destroy();
        glstate::TearDown();
    }

    // The arc's lead at Time 0 over the whole target; returns a pixel inside the lead.
    RGBA8 DrawArc()
    {
        GLProgressorArc W;
        EXPECT_TRUE(Renderer.beginFrame());
        W.Render(-1, 1, 1, -1, 0, 0);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        // The lead spans -0.03 .. 0.39 rad between 0.45 and 0.63 of R = 0.84.
        const double Radius = 0.54 * 0.84, Angle = 0.25;
        const int X = int((Radius * std::cos(Angle) + 1.0) * 0.5 * kSize);
        const int Y = int((Radius * std::sin(Angle) + 1.0) * 0.5 * kSize);
        return GL.ReadPixel(X, Y);
    }

    GLRend Renderer;
};

TEST_F(glstate_rend, ArcAddsOverGrey)
{
    const RGBA8 Pixel = DrawArc();
    // The lead's hue 0.58 has next to no red: normal blending would nearly remove the grey's.
    EXPECT_GE(Pixel.R, 62) << Pixel;
    EXPECT_GT(Pixel.G, 100) << Pixel;
    EXPECT_EQ(Pixel.B, 255) << Pixel;
}

TEST_F(glstate_rend, ArcAddsAfterAWidgetThatInvalidatedTheStateCache)
{
    // The widget before ended with raw GL: blending off, then the cache invalidated.
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    Renderer.invalidateGLStateCache();
    const RGBA8 Pixel = DrawArc();
    EXPECT_GE(Pixel.R, 62) << Pixel;
    EXPECT_EQ(Pixel.B, 255) << Pixel;
}

} // namespace
