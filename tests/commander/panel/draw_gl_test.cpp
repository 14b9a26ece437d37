// The panel's drawing wrappers on the recording renderer inside a real GL context: nothing
// drawn when beginFrame fails or too few points are given, and the overlay GL state set
// and restored with the batch flushed before and the cache invalidated after.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "commander/divazaduvudpanel_draw.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "text/glcolor.h"

namespace {

using namespace DIVazaduvudPanelDraw;

class render : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        p = &Root;
    }
    void TearDown() override { p = nullptr; }
    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    Core Root;
    GLColor White{1.0f, 1.0f, 1.0f, 1.0f};
};

TEST_F(render, DrawWrappersDrawNothingWhenBeginFrameFails)
{
    const std::vector<float> Tri = {0, 0, 1, 0, 0, 1};
    DrawRect(0, 0, 1, -1, White);
    DrawLine(0, 0, 1, 1, White, 2);
    DrawLineRect(0, 0, 1, -1, White, 2);
    DrawTriangles(Tri, White);
    DrawPolyline({0, 0, 1, 1}, White, 2);
    EXPECT_EQ(Rend.CallsNamed("drawRect").size(), 1u);
    EXPECT_EQ(Rend.CallsNamed("drawTriangles").size(), 1u);
    ASSERT_EQ(Rend.CallsNamed("drawPolyline").size(), 1u);
    EXPECT_FALSE(Rend.CallsNamed("drawPolyline")[0].bFlag); // open
    EXPECT_EQ(Rend.GroupDepth(), 0);

    Rend.Clear();
    DrawTriangles({0, 0, 1, 0}, White); // two points
    DrawPolyline({0, 0}, White, 2);     // one point
    EXPECT_TRUE(Rend.Calls().empty());

    Rend.bFailAllBeginFrames = true;
    DrawRect(0, 0, 1, -1, White);
    DrawLine(0, 0, 1, 1, White, 2);
    DrawLineRect(0, 0, 1, -1, White, 2);
    DrawTriangles(Tri, White);
    DrawPolyline({0, 0, 1, 1}, White, 2);
    for (const tarvik_test::RendCall& C : Rend.Calls())
        EXPECT_EQ(C.Name.rfind("draw", 0), std::string::npos) << C.Name;
    EXPECT_TRUE(Rend.CallsNamed("endFrame").empty());
}

TEST_F(render, OverlayStateIsSetAndRestored)
{
    glEnable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    {
        OverlayGLState State;
        EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
        GLint Src = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
        EXPECT_EQ(Src, GL_SRC_ALPHA);
    }
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint Src = 0, Dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
    glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
    EXPECT_EQ(Src, GL_ONE);
    EXPECT_EQ(Dst, GL_ZERO);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"flushFrame", "invalidateGLStateCache", "flushFrame",
                                                      "invalidateGLStateCache"}));
    // The other way round: depth off and blending on before stay so.
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    { OverlayGLState State; }
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
}

} // namespace
