// The widget's debug overlay: it switches the depth test off around its drawing (so it needs
// a current context), draws four outline lines and its id string as a label.
#include "../text/text_env.h"
#include "gl_fixture.h"
#include "text/ttf.h"
#include "widget_env.h"

namespace {

// Calls RenderDebugOverlay on a widget placed in Host and reads the drawing from the recording
// renderer Rend, while a real headless context holds the depth test state that glIsEnabled
// reports. SetUp checks the context first, then links the host, runs Init and turns the overlay
// on; TearDown destroys the widget before the base fixture goes. The tests cover the outline, the
// cases that draw nothing, and the label, which does not depend on the outline's group.
class base_overlay : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        WidgetTest::SetUp();
        Widget.pParentGLWindow = &Host;
        Widget.Init();
        Widget.bDebugOverlay = true;
    }
    void TearDown() override
    {
        Widget.Destroy();
        WidgetTest::TearDown();
    }

    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    GLChildWindow Widget{7};
};

TEST_F(base_overlay, FourLinesClockwiseAndTheDepthTestRestored)
{
    glEnable(GL_DEPTH_TEST);
    Widget.RenderDebugOverlay(-0.5, 0.5, 0.5, -0.5, 0.1, 0.0);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawLine", "drawLine", "drawLine", "drawLine",
                                                      "endFrame"}));
    // One pixel of a 200 x 100 screen: 0.01 by 0.02.
    const float L = -0.39f, R = 0.59f, T = 0.48f, B = -0.48f;
    // The rectangle is moved by (0.1, 0) and pulled in by one pixel on each side: left is -0.5 +
    // 0.1 + 0.01 = -0.39, right 0.5 + 0.1 - 0.01 = 0.59, top 0.5 - 0.02 = 0.48. Each line starts
    // where the one before it ended.
    const std::vector<std::vector<float>> Want = {{L, T, R, T}, {R, T, R, B}, {R, B, L, B}, {L, B, L, T}};
    const auto Lines = Rend.CallsNamed("drawLine");
    ASSERT_EQ(Lines.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(Lines[i].Args[k], Want[i][k], 1e-6) << "line " << i << " argument " << k;
        EXPECT_EQ(Lines[i].Args[4], 3.5f) << "width";
        EXPECT_EQ(Lines[i].Color.B, 0.92f);
        EXPECT_EQ(Lines[i].Color.Alpha, 0.88f);
    }

    // With the test off beforehand, an overlay that simply enabled it at the end would fail.
    glDisable(GL_DEPTH_TEST);
    Rend.Clear();
    Widget.RenderDebugOverlay(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_FALSE) << "stays off when it was off";
}

TEST_F(base_overlay, SkipsWhenOffHiddenOrTooSmall)
{
    struct Case
    {
        const char* Name;
        bool bOverlay, bVisible;
        double X1, Y1, X2, Y2;
    };
    // In the last case the width is 0.015, which is 1.5 pixels at 0.01 per pixel.
    const Case Cases[] = {
        {"overlay off", false, true, -0.5, 0.5, 0.5, -0.5},
        {"hidden", true, false, -0.5, 0.5, 0.5, -0.5},
        {"inverted", true, true, 0.5, 0.5, -0.5, -0.5},
        {"narrower than two pixels", true, true, 0.0, 0.5, 0.015, -0.5},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Widget.bDebugOverlay = C.bOverlay;
        Widget.bVisible = C.bVisible;
        Rend.Clear();
        // Enabled in each round, so a skipped overlay that had already switched it off would show.
        glEnable(GL_DEPTH_TEST);
        Widget.RenderDebugOverlay(C.X1, C.Y1, C.X2, C.Y2, 0, 0);
        EXPECT_TRUE(Rend.Calls().empty());
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE);
    }
}

TEST_F(base_overlay, LabelIsTheIdStringInWhiteEvenWhenTheOutlineIsRefused)
{
    text_test::AssetsRoot Assets;
    TTF Text;
    ASSERT_TRUE(Text.Init());
    Rend.pTTF = &Text;
    // Only the first group is refused, which is the outline's; the label that follows must still
    // be drawn.
    Rend.FailNextBeginFrames(1);
    Widget.RenderDebugOverlay(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_EQ(Rend.Count("drawLine"), 0u) << "refused group";
    const auto Quads = Rend.CallsNamed("drawTexturedQuads");
    ASSERT_EQ(Quads.size(), 1u) << "one label";
    EXPECT_EQ(Quads[0].Quads.size(), Widget.IDString.size()) << "one quad per character of 12:7:";
    EXPECT_EQ(Quads[0].Color.R, 1.0f);
    EXPECT_EQ(Quads[0].Color.Alpha, 1.0f);
    // Left-aligned at ox1 + one pixel.
    EXPECT_NEAR(Quads[0].Quads[0].X1, -0.5f + 0.02f, 1e-5);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // Text is local to this test and gone before TearDown runs, so the renderer must let go of it
    // first.
    Rend.pTTF = nullptr;
    Text.Destroy();
}

} // namespace
