// The timeline range editor on the recording renderer (widget fixture, 1000 x 500 screen):
// every rectangle and line in a group of its own, lane, band, ticks, handles with their grips
// and hover colour, the playhead and its head, the outline (the theme's border hook changes
// nothing), and the status line under a stencil clip inside the widget.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/gltheme.h"
#include "text_match.h"
#include "video/gltimelinerangeeditor.h"
#include "widget_fixture.h"

namespace {

using E = GLTimelineRangeEditor;
using tarvik_test::RendCall;
using widgets_test::SameColour;

constexpr double kTrackX1 = -0.484, kTrackX2 = 0.484, kTrackTop = 0.164, kTrackBottom = -0.152;

class rangeeditor : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        R = Add<E>(3, 0.0, 0.0, 1.0, 0.3);
    }
    void Draw() { DrawAt(*R, -0.5, 0.2, 0.5, -0.2); }

    E* R = nullptr;
};

TEST_F(rangeeditor, ShapesEachInTheirOwnGroup)
{
    Draw();
    for (const RendCall& C : Rend.Calls())
        if (C.Name == "drawRect" || C.Name == "drawLine" || C.Name == "drawTriangles") {
            EXPECT_EQ(C.GroupDepth, 2) << C.Name;
        }
    const auto Lane = CallsIn("drawRect", *R->pLaneColor);
    ASSERT_EQ(Lane.size(), 1u);
    EXPECT_EQ(Lane[0].Args, (std::vector<float>{float(kTrackX1), float(kTrackTop), float(kTrackX2), float(kTrackBottom)}));
    const auto Band = CallsIn("drawRect", *R->pSelectionColor);
    ASSERT_EQ(Band.size(), 1u);
    EXPECT_NEAR(Band[0].Args[0], kTrackX1 + 0.968 * 0.18, 1e-6);
    EXPECT_NEAR(Band[0].Args[2], kTrackX1 + 0.968 * 0.72, 1e-6);

    const auto Ticks = CallsIn("drawLine", *R->pTickColor);
    ASSERT_EQ(Ticks.size(), 10u);
    EXPECT_NEAR(Ticks[0].Args[0], kTrackX1, 1e-6);
    EXPECT_NEAR(Ticks[9].Args[0], kTrackX2, 1e-6);
    EXPECT_NEAR(Ticks[0].Args[1], kTrackTop + 0.01, 1e-6);
    EXPECT_EQ(Ticks[0].Args[4], 1.5f);

    // Handles: 2 x 16 px wide, 6 px beyond the track; grips 1 px at the centre +- 0.003.
    const auto Handles = CallsIn("drawRect", *R->pHandleColor);
    ASSERT_EQ(Handles.size(), 2u);
    EXPECT_NEAR(Handles[0].Args[2] - Handles[0].Args[0], 0.032, 1e-6);
    EXPECT_NEAR(Handles[0].Args[1], kTrackTop + 0.012, 1e-6);
    EXPECT_EQ(CallsIn("drawLine", GLColor(0.08f, 0.12f, 0.18f, 1.0f)).size(), 4u);

    const auto Playhead = CallsIn("drawLine", *R->pPlayheadColor);
    ASSERT_EQ(Playhead.size(), 1u);
    EXPECT_NEAR(Playhead[0].Args[0], kTrackX1 + 0.968 * 0.36, 1e-6);
    EXPECT_EQ(Playhead[0].Args[4], 3.0f);
    const auto Head = CallsIn("drawTriangles", *R->pPlayheadColor);
    ASSERT_EQ(Head.size(), 1u);
    EXPECT_NEAR(Head[0].Points[1], kTrackTop + 0.04, 1e-6);

    // The border hook leaves the colour alone; four lines of the border width.
    const GLColor Before = *R->pBorderColor;
    R->bHasFocus = true;
    Draw();
    EXPECT_TRUE(SameColour(*R->pBorderColor, Before));
    const auto Outline = CallsIn("drawLine", *R->pBorderColor);
    ASSERT_EQ(Outline.size(), 4u);
    EXPECT_EQ(Outline[0].Args[4], 5.0f);
}

TEST_F(rangeeditor, HoveredHandleAndZeroWidthRange)
{
    Draw();
    // Over the In handle (x -0.32 is pixel 340 of 1000).
    PointerFrame(340, 250, false);
    R->MouseProcessing();
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *R->pHandleHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *R->pHandleColor).size(), 1u);

    R->SetRange(5, 5);
    Draw();
    const auto Band = CallsIn("drawRect", *R->pSelectionColor);
    ASSERT_EQ(Band.size(), 1u);
    EXPECT_NEAR(Band[0].Args[0], kTrackX1, 1e-6);
    EXPECT_NEAR(Band[0].Args[2], kTrackX1, 1e-6);
    EXPECT_NEAR(CallsIn("drawLine", *R->pPlayheadColor)[0].Args[0], kTrackX1, 1e-6);
}

TEST_F(rangeeditor, StatusTextIsClippedToTheWidget)
{
    Draw();
    const auto Stencils = Rend.CallsNamed("DefineStencil");
    ASSERT_EQ(Stencils.size(), 1u);
    EXPECT_NEAR(Stencils[0].Args[0], -0.49, 1e-6);
    EXPECT_NEAR(Stencils[0].Args[1], 0.19, 1e-6);
    EXPECT_NEAR(Stencils[0].Args[2], 0.49, 1e-6);
    EXPECT_NEAR(Stencils[0].Args[3], -0.19, 1e-6);
    const auto Text = TextCalls(*R->pTextColor);
    ASSERT_EQ(Text.size(), 1u);
    EXPECT_TRUE(video_test::ShowsText(Text[0], "In 18.0   Out 72.0   Play 36.0", *WidgetFixture::Text, 15));
    // The text comes after the stencil.
    size_t StencilAt = 0, TextAt = 0;
    for (size_t i = 0; i < Rend.Calls().size(); ++i) {
        if (Rend.Calls()[i].Name == "DefineStencil")
            StencilAt = i;
        if (Rend.Calls()[i].Name == "drawTexturedQuads")
            TextAt = i;
    }
    EXPECT_LT(StencilAt, TextAt);
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE) << "switched off after the text";

    // Without a text renderer: no text and no clip.
    Rend.pTTF = nullptr;
    Draw();
    EXPECT_TRUE(Rend.CallsNamed("DefineStencil").empty());
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
}

} // namespace
