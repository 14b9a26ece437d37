// The Commander's frame on the recording renderer: per-frame updates before the children
// draw, and one draw of the panel per frame whichever Render the host calls.
#include <gtest/gtest.h>

#include <cmath>

#include "panel_env.h"
#include "text/glcolor.h"
#include "widgets/gltextinput.h"

namespace {

class render : public commander_test::PanelTest
{
protected:
    int RectsOf(float R, float G, float B, float A) const
    {
        int Count = 0;
        for (const tarvik_test::RendCall& C : Rend.CallsNamed("drawRect"))
            if (std::abs(C.Color.R - R) < 1e-5 && std::abs(C.Color.G - G) < 1e-5 && std::abs(C.Color.B - B) < 1e-5 &&
                std::abs(C.Color.Alpha - A) < 1e-5)
                ++Count;
        return Count;
    }
    int PanelBlueRects() const { return RectsOf(0.015f, 0.075f, 0.54f, 1.0f); }
};

TEST_F(render, TwoArgumentRenderDrawsThePanelOnce)
{
    DIVazaduvudPanel& P = Make();
    P.SX1 = 0.0, P.SY1 = 0.0, P.SX2 = 1.0, P.SY2 = 1.0;
    Rend.Clear();
    P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    const int SixArgument = PanelBlueRects();
    const size_t SixCalls = Rend.Calls().size();
    ASSERT_GT(SixArgument, 0); // the root and the content column
    Rend.Clear();
    P.Render(0.0, 0.0);
    EXPECT_EQ(PanelBlueRects(), SixArgument);
    EXPECT_EQ(Rend.Calls().size(), SixCalls);
    EXPECT_EQ(Rend.GroupDepth(), 0);
}

TEST_F(render, FrameUpdatesRunBeforeTheChildrenDraw)
{
    Root.bStartupLoadingVisible = true;
    DIVazaduvudPanel& P = Make();
    Root.bStartupLoadingVisible = false;
    // Focus moved into the right pane: the same frame draws the right title active.
    P.RightPane.pPathInput->bHasFocus = true;
    Rend.Clear();
    P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(P.ActivePane, DIVazaduvudPanel::PaneRight);
    bool bActiveRightTitle = false;
    bool bIdleLeftTitle = false;
    for (const tarvik_test::RendCall& C : Rend.CallsNamed("drawRect")) {
        const bool bActiveFill = std::abs(C.Color.B - 0.82f) < 1e-5 && std::abs(C.Color.G - 0.22f) < 1e-5;
        const bool bIdleFill = std::abs(C.Color.B - 0.60f) < 1e-5 && std::abs(C.Color.G - 0.11f) < 1e-5;
        if (bActiveFill && C.Args.size() >= 3 && C.Args[0] >= 0.0f && C.Args[2] > 0.5f)
            bActiveRightTitle = true;
        if (bIdleFill && C.Args.size() >= 3 && C.Args[2] < 0.0f)
            bIdleLeftTitle = true;
    }
    EXPECT_TRUE(bActiveRightTitle);
    EXPECT_TRUE(bIdleLeftTitle);
    // The deferred listing ran before the lists drew: the rows exist in this frame.
    EXPECT_EQ(P.LeftPane.pListView->Rows.size(), 3u);
    EXPECT_FALSE(P.bInitialPaneRefreshPending);
}

} // namespace
