// The timeline track view on the recording renderer (widget fixture, 1000 x 500 screen): tick
// labels with printf rounding, clips cut to the viewport or left out, selected and hovered
// clips, markers at the lane's ends, the playhead, rows too small to draw, the outline, and
// labels under stencil clips.
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text_match.h"
#include "trackview_env.h"
#include "widget_fixture.h"

namespace {

using namespace video_test;
using tarvik_test::RendCall;
using widgets_test::SameColour;
using TV = GLTimelineTrackView;

// MakeClip gives its clips alpha 0.1, yet the fills are looked up with alpha 0.96: the view draws
// with an opacity of its own and takes only red, green and blue from the clip.
const GLColor kClipFill(0.2f, 0.4f, 0.6f, 0.96f);

class trackview : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        V = Add<TV>(5, 0.0, 0.0, 1.0, 1.0);
        V->SetTracks(TwoTracks());
    }
    // Each draw starts a new recording: SelectedAndHoveredClips finds a hovered fill after one
    // draw and none after the next, which would fail if calls piled up.
    void Draw() { DrawAt(*V, -0.9, 0.8, 0.9, -0.8); }

    TV* V = nullptr;
};

TEST_F(trackview, TickLabelsRoundLikePrintf)
{
    Draw();
    const auto Labels = TextCalls(*V->pMutedTextColor);
    // Nine ticks split the viewport 0..30 into eight steps of 3.75. The halves go to the even
    // number as printf does: 7.5 gives 8 but 22.5 gives 22, where rounding half up would give 23.
    const std::vector<std::string> Want = {"0s", "4s", "8s", "11s", "15s", "19s", "22s", "26s", "30s"};
    ASSERT_EQ(Labels.size(), Want.size());
    for (size_t i = 0; i < Want.size(); ++i)
        EXPECT_TRUE(ShowsText(Labels[i], Want[i], *WidgetFixture::Text, 14)) << Want[i];
    const auto Ticks = CallsIn("drawLine", *V->pGridColor);
    ASSERT_EQ(Ticks.size(), 9u);
    EXPECT_NEAR(Ticks[0].Args[0], kLaneX1, 1e-6);
    EXPECT_NEAR(Ticks[8].Args[0], kLaneX2, 1e-6);
    EXPECT_NEAR(Ticks[0].Args[1], 0.8, 1e-6);
    EXPECT_NEAR(Ticks[0].Args[3], -0.8, 1e-6);
    for (const RendCall& C : Rend.Calls())
        if (C.Name == "drawRect" || C.Name == "drawLine" || C.Name == "drawTriangles") {
            EXPECT_EQ(C.GroupDepth, 2) << C.Name << ": one group each";
        }
}

TEST_F(trackview, ClipsAreCutToTheViewport)
{
    // Both values lie outside 0..30. Markers are moved to the nearer end of the lane, whereas a
    // clip wholly outside, such as C, is left out.
    V->SetMarkers({{50, "late", GLColor(1, 0, 1, 1)}, {-4, "early", GLColor(0, 1, 1, 1)}});
    Draw();
    const auto Fills = CallsIn("drawRect", kClipFill);
    ASSERT_EQ(Fills.size(), 3u) << "A, B and D; C lies beyond the viewport";
    EXPECT_NEAR(Fills[1].Args[0], LaneX(25), 1e-6);
    EXPECT_NEAR(Fills[1].Args[2], kLaneX2, 1e-6) << "B cut at the lane's end";
    EXPECT_NEAR(Fills[0].Args[1], 0.64 - 0.012, 1e-6) << "6 px inside the row";

    const auto Late = CallsIn("drawLine", GLColor(1, 0, 1, 1));
    ASSERT_EQ(Late.size(), 1u);
    EXPECT_NEAR(Late[0].Args[0], kLaneX2, 1e-6) << "a marker at 50 at the lane's right end";
    EXPECT_NEAR(Late[0].Args[1], kHeaderBottom, 1e-6);
    EXPECT_NEAR(Late[0].Args[3], kLaneBottom, 1e-6);
    EXPECT_NEAR(CallsIn("drawLine", GLColor(0, 1, 1, 1))[0].Args[0], kLaneX1, 1e-6);
    const auto Head = CallsIn("drawTriangles", GLColor(1, 0, 1, 1));
    ASSERT_EQ(Head.size(), 1u);
    // The head's first corner is 0.002 above the header's lower edge (1 / 500 of the height), its
    // second 0.007 left of the marker (7 / 1000 of the width).
    EXPECT_NEAR(Head[0].Points[1], kHeaderBottom + 0.002, 1e-6);
    EXPECT_NEAR(Head[0].Points[2], kLaneX2 - 0.007, 1e-6);

    const auto Playhead = CallsIn("drawLine", *V->pPlayheadColor);
    ASSERT_EQ(Playhead.size(), 1u);
    // No playhead is set here, so 8 is the value the view starts with.
    EXPECT_NEAR(Playhead[0].Args[0], LaneX(8), 1e-6);
    EXPECT_EQ(Playhead[0].Args[4], 3.0f);

    // A value that is not a number sits at the lane's start.
    V->PlayheadValue = std::numeric_limits<double>::quiet_NaN();
    // The field was written directly, past SetPlayhead, so the drawing itself has to cope with the
    // NaN.
    Draw();
    EXPECT_NEAR(CallsIn("drawLine", *V->pPlayheadColor)[0].Args[0], kLaneX1, 1e-6);
}

TEST_F(trackview, SelectedAndHoveredClips)
{
    V->SetSelectedClip(1, 0, false);
    Draw();
    // The highlight adds 0.18 to each channel instead of scaling it: red goes from 0.2 to 0.38,
    // not to 0.236. Alpha stays at 0.96.
    const GLColor Selected(0.2f + 0.18f, 0.4f + 0.18f, 0.6f + 0.18f, 0.96f);
    EXPECT_EQ(CallsIn("drawRect", Selected).size(), 1u) << "18 % brighter";
    const auto Outline = CallsIn("drawLine", *V->pSelectedClipColor);
    ASSERT_EQ(Outline.size(), 4u);
    EXPECT_EQ(Outline[0].Args[4], 3.0f);
    const GLColor Handle(V->pSelectedClipColor->R, V->pSelectedClipColor->G, V->pSelectedClipColor->B, 0.98f);
    const auto Handles = CallsIn("drawRect", Handle);
    ASSERT_EQ(Handles.size(), 2u);
    EXPECT_NEAR(Handles[0].Args[2] - Handles[0].Args[0], 0.006, 1e-6);
    EXPECT_EQ(CallsIn("drawLine", Handle).size(), 2u) << "the two strokes";
    // Four lines each for A and B. C is outside the viewport, and D has the selection outline in
    // place of the plain one.
    EXPECT_EQ(CallsIn("drawLine", *V->pClipBorderColor).size(), 8u) << "A and B outlined plainly";

    // Hovering A brightens it by 8 %; new tracks drop the hover.
    PointerFrame(200, 125, false); // x -0.599, y 0.498: on A
    V->MouseProcessing();
    Draw();
    const GLColor Hovered(0.2f + 0.08f, 0.4f + 0.08f, 0.6f + 0.08f, 0.96f);
    EXPECT_EQ(CallsIn("drawRect", Hovered).size(), 1u);
    // The pointer still rests on A and MouseProcessing isn't run again, so only SetTracks can have
    // cleared the hover.
    V->SetTracks(TwoTracks());
    Draw();
    EXPECT_TRUE(CallsIn("drawRect", Hovered).empty());
}

TEST_F(trackview, RowsTooSmallAreNotDrawn)
{
    // Each row takes a gap of 0.024 from a lane 1.444 high. 70 gaps need 1.68, so no height is
    // left for the rows.
    std::vector<TV::Track> Many(70);
    for (auto& T : Many)
        T.Clips = {MakeClip(1, "x", 0, 30)};
    V->SetTracks(Many);
    Draw();
    EXPECT_TRUE(CallsIn("drawRect", *V->pTrackColor).empty());
    EXPECT_TRUE(CallsIn("drawRect", kClipFill).empty());
    EXPECT_TRUE(Rend.CallsNamed("DefineStencil").empty());
    EXPECT_EQ(TextCalls(*V->pMutedTextColor).size(), 9u) << "the header still shows";
}

TEST_F(trackview, RowsOutlineAndClippedLabels)
{
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *V->pTrackColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *V->pTrackAltColor).size(), 1u);
    auto Muted = TwoTracks();
    Muted[1].bMuted = true;
    V->SetTracks(Muted);

    // A copy, because a pointer to the theme's colour would only be compared with itself after the
    // draw.
    const GLColor Before = *V->pBorderColor;
    V->bHasFocus = true;
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *V->pMutedTrackColor).size(), 1u);
    EXPECT_TRUE(SameColour(*V->pBorderColor, Before)) << "the theme's border hook changes nothing";
    const auto Outline = CallsIn("drawLine", *V->pBorderColor);
    ASSERT_EQ(Outline.size(), 4u);
    EXPECT_EQ(Outline[0].Args[4], 5.0f);

    // Two track labels and three clip labels, each under its own stencil rectangle.
    const auto Stencils = Rend.CallsNamed("DefineStencil");
    // Labels come track by track, the track's own before its clips', so index 0 is "Video" and
    // index 1 is A. C gets no stencil as it isn't drawn.
    ASSERT_EQ(Stencils.size(), 5u);
    EXPECT_NEAR(Stencils[0].Args[0], -0.9 + 0.008 + 0.008, 1e-6);
    EXPECT_NEAR(Stencils[0].Args[2], kLaneX1 - 0.01, 1e-6);
    EXPECT_NEAR(Stencils[1].Args[0], kLaneX1 + 0.006, 1e-6) << "clip A";
    const auto Tracks = TextCalls(*V->pTextColor);
    ASSERT_EQ(Tracks.size(), 2u);
    EXPECT_TRUE(ShowsText(Tracks[0], "Video", *WidgetFixture::Text, 14));
    const auto Clips = TextCalls(GLColor(0.98f, 0.99f, 1.0f, 0.98f));
    ASSERT_EQ(Clips.size(), 3u);
    EXPECT_TRUE(ShowsText(Clips[2], "D", *WidgetFixture::Text, 14));
    // A stencil test left on would also clip whatever is drawn after the view.
    EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);

    // Without a renderer nothing is drawn.
    Root.pRend = nullptr;
    // The calls of the last draw are still recorded and must go, or the final check would see
    // them.
    Rend.Clear();
    V->Render(-0.9, 0.8, 0.9, -0.8, 0.0, 0.0);
    Root.pRend = &Rend;
    EXPECT_TRUE(Rend.Calls().empty());
}

} // namespace
