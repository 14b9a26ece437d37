// GLPanel layout: the linear layout's sizes and gaps, fill, anchors, EmplaceChild and rows.
#include <gtest/gtest.h>

#include <vector>
#include <nlohmann/json.hpp>

#include "../widget_env.h"
#include "ui/glpanel.h"
#include "ui/glpanel_layout_utils.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"

namespace {

// A 1000 x 500 drawable and a panel whose inner rectangle is 400 px wide (0.8 NDC) and
// 100 px high: the gap fraction g of 8 px is 8 / 1000 / 0.8 = 0.01.
class layout : public widget_test::WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // These sizes set the pixel scale: NDC spans 2.0, so the 0.8 wide panel is 1000 * 0.8 / 2
        // = 400 px and the 0.4 high one is 500 * 0.4 / 2 = 100 px.
        Screen.Width = 1000;
        Screen.Height = 500;
        Panel.pParentGLWindow = &Host;
        Panel.Init();
        Panel.PaddingPx = 0.0;
        Panel.Layout = GLPanel::LayoutHorizontal;
        // The rectangle is written directly, so ApplyLinearLayout has a size to work from without
        // a Render. NDC y grows upwards, hence LY1, the top, is the larger value.
        Panel.LX1 = -0.4, Panel.LY1 = 0.2, Panel.LX2 = 0.4, Panel.LY2 = -0.2;
    }
    void TearDown() override
    {
        // Reverse order of SetUp: Panel still points at Host from the base fixture, so it is
        // destroyed first.
        Panel.Destroy();
        WidgetTest::TearDown();
    }
    GLChildWindow* Add(int Key) { return Panel.EmplaceChild<GLChildWindow>(Key, static_cast<unsigned long>(Key)); }
    // Checks the cross axis as well: a horizontal layout stretches each child over the full
    // height, 0 to 1.
    void ExpectSpan(const GLChildWindow* C, double X1, double X2)
    {
        EXPECT_NEAR(C->SX1, X1, 1e-9);
        EXPECT_NEAR(C->SX2, X2, 1e-9);
        EXPECT_EQ(C->SY1, 0.0);
        EXPECT_EQ(C->SY2, 1.0);
    }
    GLPanel Panel{3};
};

TEST_F(layout, ThreeEqualChildrenWithGaps)
{
    GLChildWindow* A = Add(1);
    GLChildWindow* B = Add(2);
    GLChildWindow* C = Add(3);
    Panel.GapPx = 8.0;
    Panel.ApplyLinearLayout();
    ExpectSpan(A, 0.0, 0.32);
    ExpectSpan(B, 0.33, 0.65);
    ExpectSpan(C, 0.66, 0.98);
}

TEST_F(layout, FixedSizesWeightsAndShrinking)
{
    // Fixed 0 and a negative Weight mean that no such hint is set; Px holds the expected widths.
    // In the first case the fixed 100 px leave 300, split 3:1 into 225 and 75. In the second, 600
    // px of fixed sizes are scaled by 400 / 600 to 200 each.
    struct Case { double Fixed[3]; double Weight[3]; double Px[3]; };
    const Case Cases[] = {
        {{100, 0, 0}, {-1, 3, 1}, {100, 225, 75}},   // -1: no weight hint
        {{300, 300, 0}, {-1, -1, -1}, {200, 200, 0}}, // fixed sizes shrink to fit, flexible gets 0
        {{0, 0, 0}, {0, 0, 0}, {400.0 / 3, 400.0 / 3, 400.0 / 3}}, // zero weights: equal split
        {{0, 0, 0}, {0, 2, 0}, {0, 400, 0}},
    };
    for (const Case& K : Cases) {
        // The keys 0 to 2 come back in every case, so the hints have to go with the children: the
        // equal split of the third case would fail if the 300 px sizes of the second were still
        // stored.
        Panel.ClearChildren();
        Panel.GapPx = 0.0;
        GLChildWindow* Kids[3];
        for (int i = 0; i < 3; ++i) {
            Kids[i] = Add(i);
            if (K.Fixed[i] > 0)
                Panel.SetChildLayoutFixedPx(i, K.Fixed[i]);
            if (K.Weight[i] >= 0)
                Panel.SetChildLayoutWeight(i, K.Weight[i]);
        }
        Panel.ApplyLinearLayout();
        double X = 0.0;
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            ExpectSpan(Kids[i], X, X + K.Px[i] / 400.0);
            X += K.Px[i] / 400.0;
        }
    }
}

TEST_F(layout, HiddenChildrenAndTriggerlessMenusTakeNoSpace)
{
    GLChildWindow* A = Add(1);
    GLChildWindow* Hidden = Add(2);
    Hidden->bVisible = false;
    // Marker values: a child that took part would be given a multiple of a half or a third here,
    // so finding them unchanged shows that the layout skipped it.
    Hidden->SX1 = 0.3, Hidden->SX2 = 0.4;
    auto* Menu = Panel.EmplaceChild<GLContextMenu>(3, 30);
    Menu->bRenderTrigger = false; // popup-only
    GLChildWindow* B = Add(4);
    Panel.ApplyLinearLayout();
    Panel.GapPx = 0.0;
    Panel.ApplyLinearLayout();
    ExpectSpan(A, 0.0, 0.5);
    ExpectSpan(B, 0.5, 1.0);
    EXPECT_EQ(Hidden->SX1, 0.3);
    EXPECT_EQ(Hidden->SX2, 0.4);
    // With its trigger drawn the menu needs room, so three children now share the width; the
    // hidden one still does not count.
    Menu->bRenderTrigger = true;
    Panel.ApplyLinearLayout();
    ExpectSpan(Menu, 1.0 / 3, 2.0 / 3); // between A and B in stacking order
}

TEST_F(layout, VerticalAndNoneAndDegenerate)
{
    GLChildWindow* A = Add(1);
    GLChildWindow* B = Add(2);
    Panel.GapPx = 0.0;
    Panel.Layout = GLPanel::LayoutVertical;
    Panel.ApplyLinearLayout();
    EXPECT_NEAR(A->SY2, 0.5, 1e-9);
    EXPECT_NEAR(B->SY1, 0.5, 1e-9);
    EXPECT_EQ(B->SX1, 0.0);
    Panel.Layout = GLPanel::LayoutNone;
    // Another marker: either linear layout would overwrite 0.7, so it survives only if LayoutNone
    // leaves children alone.
    B->SY1 = 0.7;
    Panel.ApplyLinearLayout();
    EXPECT_EQ(B->SY1, 0.7);
    Panel.Layout = GLPanel::LayoutHorizontal;
    Panel.LX2 = Panel.LX1; // no pixel length: the gaps leave nothing, every fraction 0
    Panel.GapPx = 8.0;
    Panel.ApplyLinearLayout();
    EXPECT_EQ(A->SX2 - A->SX1, 0.0);
}

TEST_F(layout, HintsAreNeverNegativeAndAutoLayoutRunsOnRender)
{
    // Hints are stored by key, so they can be set before a child with that key exists. Negative
    // and NaN values are both stored as 0.
    Panel.SetChildLayoutWeight(1, -2.0);
    Panel.SetChildLayoutFixedPx(1, std::nan(""));
    EXPECT_EQ(Panel.AutoLayoutWeights[1], 0.0);
    EXPECT_EQ(Panel.AutoLayoutFixedPx[1], 0.0);
    Panel.ClearChildLayoutHints(1);
    EXPECT_TRUE(Panel.AutoLayoutWeights.empty() && Panel.AutoLayoutFixedPx.empty());
    GLChildWindow* A = Add(1);
    GLChildWindow* B = Add(2);
    Panel.GapPx = 0.0;
    Panel.bAutoLayout = true;
    // ApplyLinearLayout is not called here, so the spans below come from Render acting on
    // bAutoLayout.
    Panel.Render(-0.4, 0.2, 0.4, -0.2, 0.0, 0.0);
    ExpectSpan(A, 0.0, 0.5);
    ExpectSpan(B, 0.5, 1.0);
}

TEST_F(layout, FillAndAnchor)
{
    GLChildWindow* C = Add(1);
    // Expected values are fractions of the inner rectangle. Fill margins are limited to 0..0.49,
    // so 0.7 still leaves a strip from 0.49 to 0.51. Bottom right: 1 - 0.05 - 0.3 = 0.65. Centre
    // with width 1.2: the width is cut to 1.0, and the 0.1 shift is then clamped back to 0.
    struct Case { GLPanel::AnchorPreset Anchor; double W, H, MX, MY; double SX1, SY1, SX2, SY2; };
    const Case Cases[] = {
        {GLPanel::AnchorFill, 0, 0, 0.7, -1, 0.49, 0.0, 0.51, 1.0},
        {GLPanel::AnchorBottomRight, 0.3, 0.2, 0.05, 0.05, 0.65, 0.75, 0.95, 0.95},
        {GLPanel::AnchorCenter, 1.2, 0.5, 0.1, 0.0, 0.0, 0.25, 1.0, 0.75},
        {GLPanel::AnchorTopLeft, 0.2, 0.2, 0.1, 0.1, 0.1, 0.1, 0.3, 0.3},
        {GLPanel::AnchorTopCenter, 0.2, 0.2, 0.1, 0.0, 0.5, 0.0, 0.7, 0.2}, // the margin shifts the centre
        {GLPanel::AnchorCenterRight, 0.2, 0.4, 0.0, 0.0, 0.8, 0.3, 1.0, 0.7},
        {GLPanel::AnchorBottomLeft, 0.5, 0.5, 0.0, 0.0, 0.0, 0.5, 0.5, 1.0},
    };
    for (const Case& K : Cases) {
        SCOPED_TRACE(K.Anchor);
        // Resets the start corner to an impossible place, so a result left from the previous case
        // cannot pass.
        C->SX1 = C->SY1 = -5.0;
        if (K.Anchor == GLPanel::AnchorFill)
            Panel.FillChild(1, K.MX, K.MY);
        else
            Panel.AnchorChild(1, K.Anchor, K.W, K.H, K.MX, K.MY);
        EXPECT_NEAR(C->SX1, K.SX1, 1e-9);
        EXPECT_NEAR(C->SY1, K.SY1, 1e-9);
        EXPECT_NEAR(C->SX2, K.SX2, 1e-9);
        EXPECT_NEAR(C->SY2, K.SY2, 1e-9);
    }
    // AnchorFill ignores the zero size and uses the margins alone: 1 - 0.2 = 0.8.
    Panel.AnchorChild(1, GLPanel::AnchorFill, 0, 0, 0.1, 0.2);
    EXPECT_NEAR(C->SY2, 0.8, 1e-9);
    // Neither AnchorNone nor a value outside the enum may move the child, so SY2 stays at the 0.8
    // set by the fill.
    Panel.AnchorChild(1, GLPanel::AnchorNone, 0.5, 0.5, 0, 0);
    Panel.AnchorChild(1, static_cast<GLPanel::AnchorPreset>(77), 0.5, 0.5, 0, 0);
    EXPECT_NEAR(C->SY2, 0.8, 1e-9);
    Panel.AnchorChild(9, GLPanel::AnchorCenter, 0.5, 0.5, 0, 0); // unknown key
}

TEST_F(layout, EmplaceChildAndRows)
{
    GLLabel* Label = Panel.EmplaceChild<GLLabel>(1, 11);
    EXPECT_EQ(Panel.GetChild(1), Label);
    EXPECT_NE(Label->pTextColor, nullptr); // initialised
    EXPECT_EQ(Label->pParentGLWindow, &Host);
    EXPECT_EQ(GLPanelLayout::EmplaceRow(nullptr, 1, 2, 4.0, 6.0), nullptr);
    // Key 1 now belongs to the row, so Label must not be used from here on.
    GLPanel* Row = GLPanelLayout::EmplaceRow(&Panel, 1, 21, 4.0, 6.0);
    EXPECT_EQ(Panel.GetChild(1), Row); // replaced the label
    EXPECT_EQ(Row->ChildWindowID, 21u);
    EXPECT_EQ(Row->Layout, GLPanel::LayoutHorizontal);
    EXPECT_FALSE(Row->bHasBackground);
    EXPECT_TRUE(Row->bAutoLayout);
    EXPECT_TRUE(Row->bHasBorder);
    EXPECT_EQ(Row->GapPx, 4.0);
    EXPECT_EQ(Row->PaddingPx, 6.0);
    // The colour exists although the background is off, which shows that the row was initialised.
    EXPECT_NE(Row->pBackgroundColor, nullptr);
}

TEST_F(layout, RootColumnAndLinearPanelSetTheirFieldsOnly)
{
    GLPanelLayout::ConfigureRootColumn(nullptr, 1.0, 2.0); // ignored
    GLPanelLayout::ConfigureLinearPanel(nullptr, GLPanel::LayoutVertical, 1.0, 2.0);

    // This panel is not a child of the fixture's Panel, so the test calls Init and Destroy itself;
    // Init must come first because pBackgroundColor is dereferenced below.
    GLPanel Root(5);
    Root.Init();
    // Everything starts away from the expected result, so the checks pass only if
    // ConfigureRootColumn writes these fields.
    Root.SX1 = 0.2, Root.SY1 = 0.3, Root.SX2 = 0.6, Root.SY2 = 0.7;
    Root.bHasBackground = false, Root.bHasBorder = false;
    // A copy, not the pointer, so a later change of the colour would show.
    const GLColor Back = *Root.pBackgroundColor;
    GLPanelLayout::ConfigureRootColumn(&Root, 3.0, 7.0);
    EXPECT_EQ(Root.SX1, 0.0);
    EXPECT_EQ(Root.SY1, 0.0);
    EXPECT_EQ(Root.SX2, 1.0);
    EXPECT_EQ(Root.SY2, 1.0);
    EXPECT_EQ(Root.Layout, GLPanel::LayoutVertical);
    EXPECT_TRUE(Root.bAutoLayout);
    EXPECT_TRUE(Root.bHasBackground);
    EXPECT_TRUE(Root.bHasBorder);
    EXPECT_EQ(Root.BorderWidth, 4.0);
    EXPECT_EQ(Root.GapPx, 3.0);
    EXPECT_EQ(Root.PaddingPx, 7.0);
    EXPECT_EQ(Root.pBackgroundColor->R, Back.R);
    Root.Destroy();

    GLPanel Row(6);
    Row.Init();
    Row.SX1 = 0.2, Row.SX2 = 0.6;
    // Border settings are read before the call, because ConfigureLinearPanel must keep whatever
    // they were, whereas ConfigureRootColumn forces a border of width 4.
    const bool bBorder = Row.bHasBorder;
    const double Width = Row.BorderWidth;
    GLPanelLayout::ConfigureLinearPanel(&Row, GLPanel::LayoutHorizontal, 4.0, 1.0);
    EXPECT_EQ(Row.Layout, GLPanel::LayoutHorizontal);
    EXPECT_TRUE(Row.bAutoLayout);
    EXPECT_FALSE(Row.bHasBackground);
    EXPECT_EQ(Row.bHasBorder, bBorder);
    EXPECT_EQ(Row.BorderWidth, Width);
    EXPECT_EQ(Row.GapPx, 4.0);
    EXPECT_EQ(Row.PaddingPx, 1.0);
    EXPECT_EQ(Row.SX1, 0.2); // placement untouched
    EXPECT_EQ(Row.SX2, 0.6);
    Row.Destroy();
}

} // namespace
