// GL state around the effects: blending, factors, line width and depth test after a frame
// for blending on and off at entry, and through the shell's renderer an additive effect
// drawn right after a widget that ended with invalidateGLStateCache still adds.
#include <functional>
#include <memory>

#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "shell/gl_rend.h"
#include "widgets/glatom.h"
#include "widgets/glcosmos.h"
#include "widgets/glfireworks.h"
#include "widgets/glflame.h"
#include "widgets/glgrass.h"
#include "widgets/gllightningbeam.h"
#include "widgets/glrainbow.h"
#include "widgets/glsmoke.h"
#include "widgets/glsunstar.h"
#include "widgets/glwatertorrent.h"

namespace {

using tarvik_test::RGBA8;

// Checks that effects leave GL state as the tests expect, and that an additive effect still blends
// after the renderer's state cache was dropped. Both tests share a fixture with a small GL target
// and a Core. The first renders the effects straight into the context with a recording renderer
// attached; the second swaps in the real renderer, draws two frames and reads a pixel back.
constexpr int kSize = 64;

class glstate : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs.
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Screen.Width = kSize;
        Screen.Height = kSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Recorder;
        p = &Root;
    }
    // The fixture's members are destroyed after this, so p does not outlive Root.
    void TearDown() override { p = nullptr; }

    // Declared first and so destroyed last: the other members go while this one still exists.
    tarvik_test::HeadlessGL GL{3, 3, kSize, kSize};
    tarvik_test::RecordingRend Recorder;
    CoreSDL Screen;
    Core Root;
};

TEST_F(glstate, EffectsHandBackTheEntryState)
{
    // Factories rather than objects, so each of the 40 cases (ten effects, blending and depth test
    // each off and on) starts with a new widget.
    const std::vector<std::pair<const char*, std::function<std::unique_ptr<GLProgressorWidget>()>>> Effects = {
        {"fireworks", [] { return std::make_unique<GLFireworks>(); }},
        {"smoke", [] { return std::make_unique<GLSmoke>(); }},
        {"rainbow", [] { return std::make_unique<GLRainbow>(); }},
        {"GLLightningBeam", [] { return std::make_unique<GLLightningBeam>(); }},
        {"GLGrass", [] { return std::make_unique<GLGrass>(); }},
        {"GLAtom", [] { return std::make_unique<GLAtom>(); }},
        {"GLCosmos", [] { return std::make_unique<GLCosmos>(); }},
        {"GLSunStar", [] { return std::make_unique<GLSunStar>(); }},
        {"GLFlame", [] { return std::make_unique<GLFlame>(); }},
        {"GLWaterTorrent", [] { return std::make_unique<GLWaterTorrent>(); }},
    };
    for (const auto& [Name, Make] : Effects)
        for (const bool bBlendIn : {false, true})
            for (const bool bDepthIn : {false, true}) {
                // GL state carries over from case to case, so the full entry state is set again
                // each time.
                bBlendIn ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
                bDepthIn ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
                glBlendFunc(GL_ONE, GL_ZERO);
                glLineWidth(1.0f);
                auto W = Make();
                W->Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
                const std::string Case = std::string(Name) + (bBlendIn ? ", blend on" : ", blend off") +
                                         (bDepthIn ? ", depth on" : ", depth off");
                GLint Src = 0, Dst = 0;
                GLfloat Width = 0;
                glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
                glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
                glGetFloatv(GL_LINE_WIDTH, &Width);
                EXPECT_EQ(Src, GLint(GL_ONE)) << Case;
                EXPECT_EQ(Dst, GLint(GL_ZERO)) << Case;
                EXPECT_EQ(Width, 1.0f) << Case;
                // Blending is expected on if either flag was on at entry. With blending off and
                // the depth test on it must end enabled; only off and off must end disabled.
                EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), bBlendIn || bDepthIn) << Case;
                EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), bDepthIn) << Case;
                // GL keeps an error until it is read, so reading it here ties it to this case.
                EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR)) << Case;
                EXPECT_TRUE(Recorder.IsBalanced()) << Case << ": " << Recorder.ErrorText();
                Recorder.Clear();
            }
    // The last case enters with the depth test on.
    glDisable(GL_DEPTH_TEST);
}

TEST_F(glstate, RainbowBackdropAddsAfterAWidgetThatInvalidated)
{
    GLRend Renderer;
    std::string Error;
    ASSERT_TRUE(Renderer.Init(&Error)) << Error;
    GL.Bind();
    Root.pRend = &Renderer;
    ASSERT_TRUE(Renderer.BeginScreenFrame(kSize, kSize));
    ASSERT_TRUE(Renderer.beginFrame());
    Renderer.drawRect(-1, 1, 1, -1, GLColor(0.25f, 0.25f, 0.25f, 1));
    Renderer.endFrame();
    // Blending is really off when the rainbow starts, and the renderer has been told to forget
    // what it knew. If nothing turned blending on again, the backdrop would replace the grey
    // instead of adding to it.
    glDisable(GL_BLEND);
    Renderer.invalidateGLStateCache();
    GLRainbow W;
    ASSERT_TRUE(Renderer.beginFrame());
    W.Render(-1, 1, 1, -1, 0, 0);
    Renderer.endFrame();
    Renderer.EndScreenFrame();
    glFinish();
    // A top corner, outside the arch: grey plus the backdrop (0.05, 0.12, 0.22).
    const RGBA8 Corner = GL.ReadPixel(1, kSize - 2);
    // Grey 0.25 is about 64 of 255, and the backdrop adds about 13, 31 and 56, giving 77, 95 and
    // 120. The tolerance of 2 absorbs rounding.
    EXPECT_NEAR(Corner.R, 64 + 13, 2) << Corner;
    EXPECT_NEAR(Corner.G, 64 + 31, 2) << Corner;
    EXPECT_NEAR(Corner.B, 64 + 56, 2) << Corner;
    Renderer.Destroy();
}

} // namespace
