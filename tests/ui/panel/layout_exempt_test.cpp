// GLPanel's layout-exempt children: overlays that keep their own placement while the
// automatic layout lines up their siblings, and take none of the siblings' room.
#include <gtest/gtest.h>

#include "../widget_env.h"
#include "ui/glpanel.h"

namespace {

// A 1000 x 500 drawable and a horizontal panel 400 px wide inside, no padding or gaps.
class layout_exempt : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        Screen.Width = 1000;
        Screen.Height = 500;
        Panel.pParentGLWindow = &Host;
        Panel.Init();
        Panel.PaddingPx = 0.0;
        Panel.GapPx = 0.0;
        Panel.Layout = GLPanel::LayoutHorizontal;
        Panel.LX1 = -0.4, Panel.LY1 = 0.2, Panel.LX2 = 0.4, Panel.LY2 = -0.2;
    }
    void TearDown() override
    {
        Panel.Destroy();
        WidgetTest::TearDown();
    }
    GLChildWindow* AddExemptChild(int Key)
    {
        return Panel.EmplaceChild<GLChildWindow>(Key, static_cast<unsigned long>(Key));
    }
    GLPanel Panel{3};
};

TEST_F(layout_exempt, ExemptChildKeepsItsPlacementAndTakesNoRoom)
{
    GLChildWindow* A = AddExemptChild(1);
    GLChildWindow* Overlay = AddExemptChild(90);
    GLChildWindow* B = AddExemptChild(2);
    Overlay->SX1 = 0.0, Overlay->SY1 = 0.0, Overlay->SX2 = 1.0, Overlay->SY2 = 1.0;
    Panel.SetChildLayoutFixedPx(90, 100.0); // a hint on an exempt child is not used
    Panel.SetChildLayoutExempt(90, true);
    EXPECT_TRUE(Panel.IsChildLayoutExempt(90));

    Panel.ApplyLinearLayout();
    EXPECT_NEAR(A->SX1, 0.0, 1e-9);
    EXPECT_NEAR(A->SX2, 0.5, 1e-9);
    EXPECT_NEAR(B->SX1, 0.5, 1e-9);
    EXPECT_NEAR(B->SX2, 1.0, 1e-9);
    EXPECT_EQ(Overlay->SX1, 0.0);
    EXPECT_EQ(Overlay->SY1, 0.0);
    EXPECT_EQ(Overlay->SX2, 1.0);
    EXPECT_EQ(Overlay->SY2, 1.0);

    // Lifted again, it is laid out like any sibling.
    Panel.SetChildLayoutExempt(90, false);
    Panel.ApplyLinearLayout();
    EXPECT_NEAR(A->SX2, 150.0 / 400.0, 1e-9);
    EXPECT_NEAR(Overlay->SX1, 150.0 / 400.0, 1e-9);
    EXPECT_NEAR(Overlay->SX2, 250.0 / 400.0, 1e-9);
}

TEST_F(layout_exempt, FlagGoesWithTheChildsKey)
{
    AddExemptChild(5);
    Panel.SetChildLayoutExempt(5, true);
    Panel.RemoveChild(5);
    EXPECT_FALSE(Panel.IsChildLayoutExempt(5));
    // A new child under the freed key is laid out.
    GLChildWindow* Fresh = AddExemptChild(5);
    Fresh->SX1 = 0.7;
    Panel.ApplyLinearLayout();
    EXPECT_EQ(Fresh->SX1, 0.0);

    AddExemptChild(6);
    Panel.SetChildLayoutExempt(6, true);
    Panel.ClearChildren();
    EXPECT_FALSE(Panel.IsChildLayoutExempt(6));
}

} // namespace
