// The delete effect in a real GL context: it switches to additive blending without depth
// test for its drawing and leaves depth test, blending and the blend function as it found
// them.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "commander/divazaduvudpanel.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "recording_rend.h"

namespace {

std::uint64_t Ticks()
{
    return 5400;
}

class delete_effect : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        p = &Root;
        sdl_compat::SetTickSource(Ticks);
    }
    void TearDown() override
    {
        sdl_compat::SetTickSource(nullptr);
        p = nullptr;
    }
    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    Core Root;
};

TEST_F(delete_effect, GLStateIsRestoredAfterTheEffect)
{
    DIVazaduvudPanel Panel;
    Panel.DeleteLightningEffect.Rects = {{-0.8, 0.2, 0.4, 0.1}, {-0.8, 0.1, 0.4, 0.0}};
    Panel.DeleteLightningEffect.StartMs = 5000;
    Panel.DeleteLightningEffect.bActive = true;
    for (bool bDepth : {true, false}) {
        if (bDepth) {
            glEnable(GL_DEPTH_TEST);
            glDisable(GL_BLEND);
        } else {
            glDisable(GL_DEPTH_TEST);
            glEnable(GL_BLEND);
        }
        glBlendFuncSeparate(GL_ONE, GL_ZERO, GL_ONE, GL_ZERO);
        Rend.Clear();
        Panel.RenderDeleteLightningEffect(0.0, 0.0);
        EXPECT_EQ(Rend.CallsNamed("drawPolyline").size(), 6u);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth);
        EXPECT_EQ(glIsEnabled(GL_BLEND) == GL_TRUE, !bDepth);
        GLint Src = 0, Dst = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
        glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
        EXPECT_EQ(Src, GL_ONE);
        EXPECT_EQ(Dst, GL_ZERO);
        // Flushed before the switch and the renderer told its cache is stale afterwards.
        std::vector<std::string> Names;
        for (const std::string& Name : Rend.Names())
            if (Name.rfind("invalidate", 0) != 0 || Name == "invalidateGLStateCache")
                Names.push_back(Name);
        ASSERT_FALSE(Names.empty());
        EXPECT_EQ(Names.front(), "flushFrame");
        EXPECT_EQ(Names.back(), "invalidateGLStateCache");
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }
}

} // namespace
