// GLScrollBarH and GLScrollBarV: every row of their difference table as a paired horizontal
// and vertical case, clamping (NaN included), thumb geometry and the consumed-press rule.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "values_fixture.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

namespace {

using values_test::Box;
using widgets_test::RendCall;
using widgets_test::SameColour;

// A horizontal and a vertical bar receive the same kinds of pointer frames, and the tests pin down
// where their behaviour differs. Both bars write to one log, so Take is called between them to
// keep their notes apart. Thumb reads the bounds through the shared base class GLScrollBarCore. It
// is usually captured before a press, because pressing the horizontal bar can itself move its
// thumb.
class scrollbar : public values_test::ValueFixture
{
protected:
    // The horizontal bar logs its value, drag start and drag end; the vertical bar logs its value
    // alone.
    void SetUp() override
    {
        ValueFixture::SetUp();
        HBar = Add<GLScrollBarH>(1, 0.1, 0.8, 0.9, 0.86);
        VBar = Add<GLScrollBarV>(2, 0.92, 0.1, 0.97, 0.7);
        HBar->SignalValueChanged.connect([this](double V) { Note("value", V); });
        HBar->SignalDragStart.connect([this](double V) { Note("start", V); });
        HBar->SignalDragEnd.connect([this](double V) { Note("end", V); });
        VBar->SignalValueChanged.connect([this](double V) { Note("value", V); });
    }
    static Box Thumb(const GLScrollBarCore& S)
    {
        Box Out{};
        S.GetThumbBounds(Out.L, Out.T, Out.R, Out.B);
        return Out;
    }
    GLScrollBarH* HBar = nullptr;
    GLScrollBarV* VBar = nullptr;
};

TEST_F(scrollbar, SignalsHorizontalDragStartAndEndVerticalValueOnly)
{
    Draw();
    const Box H = Thumb(*HBar);
    // Press, move and release give four notes: the start, a value for the press, a value for the
    // move, and the end.
    Step(*HBar, H.CX(), H.CY(), true);
    Step(*HBar, H.CX() + 30 * PX, H.CY(), true);
    Step(*HBar, H.CX() + 30 * PX, H.CY(), false);
    // The press itself moves the thumb onto the bar's travel (3 pixels wider each side).
    const std::vector<std::string> HEvents = Take();
    ASSERT_EQ(HEvents.size(), 4u);
    EXPECT_EQ(HEvents[0], "start 0");
    EXPECT_EQ(HEvents[1].substr(0, 6), "value ");
    EXPECT_EQ(HEvents[2].substr(0, 6), "value ");
    // The end signal carries the last reported value; substr(6) drops the word "value " to compare
    // the numbers.
    EXPECT_EQ(HEvents[3], "end " + HEvents[2].substr(6));

    const Box V = Thumb(*VBar);
    Step(*VBar, V.CX(), V.CY(), true);
    EXPECT_TRUE(VBar->bDragging);
    Step(*VBar, V.CX(), V.CY() + 30 * PY, true);
    Step(*VBar, V.CX(), V.CY() + 30 * PY, false);
    const std::vector<std::string> VEvents = Take();
    // A vertical press on the thumb leaves the value as it was, so the move alone is reported.
    ASSERT_EQ(VEvents.size(), 1u);
    EXPECT_EQ(VEvents[0].substr(0, 6), "value ");
    EXPECT_FALSE(VBar->bDragging);
}

TEST_F(scrollbar, InnerTrackPads)
{
    // At a ratio of 1 the thumb fills the inner track, so its bounds show the pads directly.
    HBar->ThumbRatio = VBar->ThumbRatio = 1.0;
    Draw();
    const Box H = Thumb(*HBar), V = Thumb(*VBar);
    EXPECT_NEAR(H.L, HBar->LX1 + 3 * PX, 1e-12);
    EXPECT_NEAR(H.R, HBar->LX2 - 3 * PX, 1e-12);
    // The horizontal bar has just half a pixel above and below, while the vertical bar has 3
    // pixels on all four sides.
    EXPECT_NEAR(H.T, HBar->LY1 - 0.5 * PY, 1e-12);
    EXPECT_NEAR(H.B, HBar->LY2 + 0.5 * PY, 1e-12);
    EXPECT_NEAR(V.L, VBar->LX1 + 3 * PX, 1e-12);
    EXPECT_NEAR(V.R, VBar->LX2 - 3 * PX, 1e-12);
    EXPECT_NEAR(V.T, VBar->LY1 - 3 * PY, 1e-12);
    EXPECT_NEAR(V.B, VBar->LY2 + 3 * PY, 1e-12);
    double X1, Y1, X2, Y2;
    VBar->GetTrackBounds(X1, Y1, X2, Y2);
    EXPECT_EQ((std::vector<double>{X1, Y1, X2, Y2}), (std::vector<double>{V.L, V.T, V.R, V.B}));
    // A dimension the pads would empty keeps the whole rectangle.
    for (GLScrollBarCore* S : {static_cast<GLScrollBarCore*>(HBar), static_cast<GLScrollBarCore*>(VBar)}) {
        // Pads of 3 + 3 pixels would leave a 5-pixel width at -1, so the full 5 pixels are kept.
        S->LX1 = 0.0, S->LX2 = 5 * PX, S->LY1 = 5 * PY, S->LY2 = 0.0;
        const Box Small = Thumb(*S);
        EXPECT_NEAR(Small.L, 0.0, 1e-12);
        EXPECT_NEAR(Small.R, 5 * PX, 1e-12);
    }
}

TEST_F(scrollbar, ClampCorrectionIsReportedByTheVerticalBarOnly)
{
    Draw();
    for (const double Written : {2.0, std::numeric_limits<double>::quiet_NaN(), 1.7}) {
        HBar->Value = VBar->Value = Written;
        // The pointer is off both bars with the button up, so the correction of the value is the
        // one thing that can be reported.
        Step(*HBar, 0.0, -0.95, false);
        EXPECT_TRUE(Take().empty()) << Written;
        Step(*VBar, 0.0, -0.95, false);
        // NaN becomes 0; 2.0 and 1.7 become the upper limit 1.
        const double Want = std::isnan(Written) ? 0.0 : 1.0;
        EXPECT_EQ(Take(), (std::vector<std::string>{Want == 0.0 ? "value 0" : "value 1"})) << Written;
        EXPECT_EQ(HBar->Value, Want);
        EXPECT_EQ(VBar->Value, Want);
        // Returning to 0.5 and emptying the log makes the next written value start from a valid
        // one, not from the last correction.
        HBar->Value = VBar->Value = 0.5;
        Step(*VBar, 0.0, -0.95, false);
        Take();
    }
    // ClampValue alone.
    HBar->Value = 1.7, HBar->PageStep = -1.0, HBar->ThumbRatio = 0.0;
    HBar->ClampValue();
    EXPECT_EQ(HBar->Value, 1.0);
    EXPECT_EQ(HBar->PageStep, 0.0);
    EXPECT_EQ(HBar->ThumbRatio, 0.02);
    // Infinity goes to 0, not to the nearer limit 1 as the finite 1.7 does.
    HBar->Value = std::numeric_limits<double>::infinity();
    HBar->ClampValue();
    EXPECT_EQ(HBar->Value, 0.0);
}

TEST_F(scrollbar, EmptyRectangleStopsTheHorizontalBarAndEndsAVerticalDragQuietly)
{
    Draw();
    const Box H = Thumb(*HBar), V = Thumb(*VBar);
    Step(*HBar, H.CX(), H.CY(), true);
    // The button is still down from the horizontal press. This frame lifts it so that the next one
    // is a new press for the vertical bar, while the horizontal bar does not see it and keeps its
    // drag.
    Step(*VBar, V.CX(), V.CY(), false);
    Step(*VBar, V.CX(), V.CY(), true);
    ASSERT_TRUE(HBar->bDragging && VBar->bDragging);
    Take();
    // One bar gets zero width, the other zero height.
    DrawAt(*HBar, 0.1, 0.5, 0.1, 0.4);
    DrawAt(*VBar, 0.3, 0.5, 0.4, 0.5);
    // An out-of-range value shows which bar still reports a correction when its rectangle is
    // empty.
    HBar->Value = VBar->Value = 2.0;
    Step(*HBar, 0.9, 0.9, true);
    EXPECT_FALSE(HBar->bDragging || HBar->bLeftDown || HBar->bThumbHover);
    // The horizontal drag is dropped without an end signal and without reporting the value.
    EXPECT_TRUE(Take().empty());
    Step(*VBar, 0.9, 0.9, true);
    EXPECT_FALSE(VBar->bDragging);
    EXPECT_EQ(Take(), (std::vector<std::string>{"value 1"}));
    Step(*HBar, 0.9, 0.9, false);
    Step(*VBar, 0.9, 0.9, false);
    EXPECT_TRUE(Take().empty());
}

TEST_F(scrollbar, DragOffsetFromLeftEdgeOrBottomEdge)
{
    HBar->Value = VBar->Value = 0.4;
    Draw();
    const Box H = Thumb(*HBar), V = Thumb(*VBar);
    Step(*HBar, H.L + 0.3 * (H.R - H.L), H.CY(), true);
    // The offset is measured from the thumb's left edge as it was before the press; the vertical
    // bar measures from the bottom edge.
    EXPECT_DOUBLE_EQ(HBar->DragOffsetX, MX() - H.L);
    // Lifts the button, so the vertical press below is a new one.
    Step(*HBar, 0.0, -0.95, false);
    Step(*VBar, V.CX(), V.B + 0.3 * (V.T - V.B), true);
    EXPECT_DOUBLE_EQ(VBar->DragOffsetY, MY() - V.B);
}

TEST_F(scrollbar, DragTravelsOverTheBarOrOverTheInnerTrack)
{
    Draw();
    const Box H = Thumb(*HBar), V = Thumb(*VBar);
    Step(*HBar, H.CX(), H.CY(), true);
    const double HX0 = MX(), HLeft = H.L;
    Step(*HBar, H.CX() + 40 * PX, H.CY(), true);
    // The horizontal value is the thumb's left edge relative to the whole bar, divided by the
    // bar's width less the thumb. As the thumb starts 3 pixels in, a move of 40 pixels counts as
    // about 43.
    EXPECT_NEAR(HBar->Value, (HLeft + (MX() - HX0) - HBar->LX1) / ((HBar->LX2 - HBar->LX1) - (H.R - H.L)), 1e-9);
    Step(*HBar, 0.0, -0.95, false);
    Step(*VBar, V.CX(), V.CY(), true);
    const double VY0 = MY();
    Step(*VBar, V.CX(), V.CY() + 40 * PY, true);
    double X1, Top, X2, Bottom;
    VBar->GetTrackBounds(X1, Top, X2, Bottom);
    // The vertical value uses the inner track, where the thumb starts at 0, so the pointer's move
    // alone counts.
    EXPECT_NEAR(VBar->Value, (MY() - VY0) / ((Top - Bottom) - (V.T - V.B)), 1e-9);
}

TEST_F(scrollbar, TrackPressJumpsHorizontallyAndPagesVertically)
{
    HBar->Value = 0.5;
    Draw();
    // One pixel inside the left edge is as far left as the thumb can be asked to go, so the value
    // drops from 0.5 to 0 and a drag begins. The start signal comes first and already carries the
    // new value.
    Step(*HBar, HBar->LX1 + PX, CentreY(*HBar), true);
    EXPECT_EQ(HBar->Value, 0.0);
    EXPECT_TRUE(HBar->bDragging);
    EXPECT_TRUE(HBar->bHasFocus);
    EXPECT_TRUE(Consumed());
    EXPECT_EQ(Take(), (std::vector<std::string>{"start 0", "value 0"}));
    Step(*HBar, HBar->LX1 + 60 * PX, CentreY(*HBar), true);
    EXPECT_GT(HBar->Value, 0.0);
    Step(*HBar, HBar->LX1 + 60 * PX, CentreY(*HBar), false);
    const std::vector<std::string> Events = Take();
    // The continued drag adds one value and one end.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[1].substr(0, 4), "end ");

    VBar->Value = 0.5;
    Draw();
    Take();
    const Box V = Thumb(*VBar);
    for (int Frame = 0; Frame < 3; ++Frame) // held: no repeat
        Step(*VBar, V.CX(), V.T + 10 * PY, true);
    Step(*VBar, V.CX(), V.T + 10 * PY, false);
    EXPECT_FALSE(VBar->bDragging);
    // The thumb has moved up a page, so a point below its old bottom edge is still below it and
    // pages back from 0.6 to 0.5.
    Step(*VBar, V.CX(), V.B - 10 * PY, true);
    Step(*VBar, V.CX(), V.B - 10 * PY, false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"value 0.6", "value 0.5"}));
    VBar->Value = 0.95;
    Draw();
    const Box Top = Thumb(*VBar);
    // Another page of 0.1 from 0.95 would pass the limit, so the value stops at 1.
    Step(*VBar, Top.CX(), VBar->LY1 - PY, true);
    Step(*VBar, Top.CX(), VBar->LY1 - PY, false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"value 1"}));
}

TEST_F(scrollbar, ThumbOutlineOnTheHorizontalBarOnly)
{
    DrawAt(*HBar, -0.5, 0.1, 0.5, 0.0);
    const std::vector<RendCall> H = Rend.CallsNamed("drawPolyline");
    // The horizontal bar outlines its thumb in white before drawing its border; the vertical bar
    // draws the border alone.
    ASSERT_EQ(H.size(), 2u);
    EXPECT_TRUE(SameColour(H[0].Color, GLColor(1, 1, 1, 1)));
    EXPECT_EQ(H[0].Args, (std::vector<float>{2.0f}));
    EXPECT_TRUE(SameColour(H[1].Color, *HBar->pBorderColor));
    DrawAt(*VBar, 0.6, 0.5, 0.7, -0.5);
    const std::vector<RendCall> V = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(V.size(), 1u);
    EXPECT_TRUE(SameColour(V[0].Color, *VBar->pBorderColor));
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "drawRect", "drawPolyline",
                                                      "endFrame"}));
}

TEST_F(scrollbar, ThumbPlacesAndNinePixelMinimum)
{
    HBar->Value = VBar->Value = 1.0;
    Draw();
    double X1, Top, X2, Bottom;
    VBar->GetTrackBounds(X1, Top, X2, Bottom);
    // A value of 1 puts the vertical thumb at the top of its track and the horizontal one at the
    // right.
    EXPECT_NEAR(Thumb(*VBar).T, Top, 1e-12);
    EXPECT_NEAR(Thumb(*HBar).R, HBar->LX2 - 3 * PX, 1e-12);
    HBar->Value = VBar->Value = 0.0;
    HBar->ThumbRatio = VBar->ThumbRatio = 0.02;
    Draw();
    // 300 pixels: 2 % of the inner track is less than 9 pixels.
    DrawAt(*HBar, -0.3, 0.1, 0.3, 0.0);
    EXPECT_NEAR(Thumb(*VBar).B, Bottom, 1e-12);
    // The inner track is 300 - 6 = 294 pixels, and 2 % of that is 5.88, so the minimum of 9
    // applies.
    EXPECT_NEAR(Thumb(*HBar).R - Thumb(*HBar).L, 9 * PX, 1e-12);
    EXPECT_NEAR(Thumb(*VBar).T - Thumb(*VBar).B, 9 * PY, 1e-12);
}

TEST_F(scrollbar, FullThumbDragGivesZero)
{
    // A thumb as long as its track has no travel to divide by. Dragging it sets the value to 0
    // instead of keeping 0.5.
    VBar->ThumbRatio = 1.0;
    VBar->Value = 0.5;
    Draw();
    const Box V = Thumb(*VBar);
    Step(*VBar, V.CX(), V.CY(), true);
    Step(*VBar, V.CX(), V.CY() + 20 * PY, true);
    EXPECT_EQ(VBar->Value, 0.0);
    Step(*VBar, V.CX(), V.CY() + 20 * PY, false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"value 0"}));
}

TEST_F(scrollbar, PressAlreadyConsumedStartsNothing)
{
    HBar->Value = VBar->Value = 0.5;
    Draw();
    const Box H = Thumb(*HBar), V = Thumb(*VBar);
    // The thumb first, then the free track, since each has its own reaction to a press.
    for (const double X : {H.CX(), HBar->LX1 + PX}) {
        Step(*HBar, X, H.CY(), true, true);
        // The button is still held but the press has passed, so an unmarked frame must not start a
        // drag late.
        Step(*HBar, X + 0.1, H.CY(), true);
        Step(*HBar, X + 0.1, H.CY(), false);
    }
    for (const double Y : {V.CY(), VBar->LY1 - PY}) {
        Step(*VBar, V.CX(), Y, true, true);
        Step(*VBar, V.CX(), Y - 0.1, true);
        Step(*VBar, V.CX(), Y - 0.1, false);
    }
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(HBar->Value, 0.5);
    EXPECT_EQ(VBar->Value, 0.5);
    // A consumed press does not give the focus either.
    EXPECT_FALSE(HBar->bHasFocus || VBar->bHasFocus);
}

} // namespace

// A slow frame may bring a drag's last move with its release: the thumb ends under the place
// the button came up, as for a drag that was seen there held.
TEST_F(scrollbar, ADragEndsWhereTheButtonCameUpThoughNoFrameSawItHeldThere)
{
    for (GLScrollBarCore* Bar : {static_cast<GLScrollBarCore*>(HBar), static_cast<GLScrollBarCore*>(VBar)}) {
        // Indexed by bQuick: entry 0 is the drag seen held at its end, entry 1 the one whose last
        // move came with the release.
        double Ends[2] = {};
        for (const bool bQuick : {false, true}) {
            SCOPED_TRACE(std::string(Bar == HBar ? "horizontal " : "vertical ") + (bQuick ? "quick" : "slow"));
            // Both passes start from 0 and are laid out again, so their end points are the same.
            Bar->Value = 0.0;
            Draw();
            const Box T = Thumb(*Bar);
            const double EndX = Bar == HBar ? T.CX() + 100 * PX : T.CX();
            const double EndY = Bar == HBar ? T.CY() : T.CY() + 40 * PY;
            Step(*Bar, T.CX(), T.CY(), true);
            if (!bQuick)
                Step(*Bar, EndX, EndY, true);
            Step(*Bar, EndX, EndY, false);
            EXPECT_FALSE(Bar->bDragging);
            Ends[bQuick] = Bar->Value;
        }
        // Without this, two drags that never moved would also agree with each other.
        EXPECT_GT(Ends[0], 0.05);
        EXPECT_NEAR(Ends[1], Ends[0], 1e-12);
    }
}
