// The deck's delete effect through the real renderer in a headless core context: a bolt frame
// leaves depth test, blending, the blend factors and the line width as it found them, and no
// GL error behind (a core context refuses lines wider than 1).
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "core/core.h"
#include "deck_ui/gldeckpanel.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "shell/gl_rend.h"

namespace {

constexpr int kEffectGlSize = 128;

std::uint64_t EffectGlTicks()
{
    return 7300;
}

class effect : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        GL.Bind();
        ASSERT_TRUE(Renderer.BeginScreenFrame(kEffectGlSize, kEffectGlSize));
        Screen.Width = Screen.Height = kEffectGlSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Renderer;
        p = &Root;
        sdl_compat::SetTickSource(EffectGlTicks);
    }
    void TearDown() override
    {
        sdl_compat::SetTickSource(nullptr);
        p = nullptr;
        Renderer.Destroy();
    }
    tarvik_test::HeadlessGL GL{4, 5, kEffectGlSize, kEffectGlSize};
    GLRend Renderer;
    CoreSDL Screen;
    Core Root;
};

} // namespace

TEST_F(effect, glstateIsRestoredAfterABoltFrame)
{
    DIDuroPanel Deck;
    Deck.DeleteLightningEffect.Rects = {{-0.8, 0.3, 0.6, 0.1}, {-0.8, 0.0, 0.6, -0.2}};
    Deck.DeleteLightningEffect.StartMs = 7000;
    Deck.DeleteLightningEffect.DurationSec = 1.0;
    Deck.DeleteLightningEffect.bActive = true;
    for (bool bDepth : {true, false}) {
        SCOPED_TRACE(bDepth);
        // Inside the panel's frame, as the deck's render calls it.
        ASSERT_TRUE(Renderer.beginFrame());
        Renderer.flushFrame();
        if (bDepth) {
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
        } else {
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
        }
        // Raw state over the renderer's cached one, as a widget drawing before may leave it.
        glBlendFunc(GL_ONE, GL_ZERO);
        GLfloat WidthBefore = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &WidthBefore);
        ASSERT_EQ(glGetError(), GLenum(GL_NO_ERROR));

        Deck.RenderDeleteLightningEffect(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);

        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, !bDepth);
        EXPECT_EQ(glIsEnabled(GL_LINE_SMOOTH) == GL_TRUE, false);
        GLint Src = 0, Dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
        glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
        EXPECT_EQ(Src, GL_ONE);
        EXPECT_EQ(Dst, GL_ZERO);
        GLfloat WidthAfter = 0.0f;
        glGetFloatv(GL_LINE_WIDTH, &WidthAfter);
        EXPECT_EQ(WidthAfter, WidthBefore);
        Renderer.endFrame();
    }
    // The bolt reached the picture: some pixel on its row is blue.
    Renderer.EndScreenFrame();
    glFinish();
    int Blue = 0;
    for (const tarvik_test::RGBA8& Px : GL.ReadAll())
        Blue += Px.B > 120 && Px.B > Px.R + 40;
    EXPECT_GT(Blue, 20);
}
