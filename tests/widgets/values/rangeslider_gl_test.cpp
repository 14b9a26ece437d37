// GLRangeSlider: values and their invariants, saved state, what it draws, and scripted
// pointer frames: thumb and band drags, the nearer thumb jumping on a track press (the tie
// included) and the consumed-press rule both ways.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "values_fixture.h"
#include "widgets/glrangeslider.h"

namespace {

using json = nlohmann::json;
using values_test::Box;
using widgets_test::RendCall;
using widgets_test::SameColour;

// These tests set a range slider's two values directly or drive it with pointer frames, then
// compare the values, the drag state and the logged signals. Step gives the slider one frame with
// a position and a button state, and its optional last argument marks the press as already
// consumed. Take returns the logged notes and empties the log, so each check covers only what
// happened since the previous one. Positions come from Thumb and XFor, which read the current
// geometry, so a test draws first to lay the slider out.
class rangeslider : public values_test::ValueFixture
{
protected:
    // One emission of SignalRangeChanged writes two notes, "range" with the low value and "to"
    // with the high one. Two entries in the log therefore mean one signal.
    GLRangeSlider* Make()
    {
        GLRangeSlider* R = Add<GLRangeSlider>(1, 0.1, 0.4, 0.9, 0.5);
        R->SignalRangeChanged.connect([this](double Low, double High) {
            Note("range", Low);
            Note("to", High);
        });
        return R;
    }
    static Box Thumb(const GLRangeSlider& S, bool bHigh)
    {
        Box Out{};
        S.GetThumbBounds(bHigh, Out.L, Out.T, Out.R, Out.B);
        return Out;
    }
    // The pointer x whose thumb centre lies at V.
    static double XFor(const GLRangeSlider& S, double V)
    {
        double L = 0, T = 0, R = 0, B = 0;
        S.GetTrackBounds(L, T, R, B);
        const double ThumbW = S.ThumbWidthPx * PX;
        // A thumb's centre travels from half a thumb inside the left end to half a thumb inside
        // the right end. A ratio of 0 gives L + ThumbW / 2 and a ratio of 1 gives R - ThumbW / 2.
        return L + ThumbW / 2.0 + S.ValueToT(V) * ((R - L) - ThumbW);
    }
    void Drag(GLRangeSlider& S, double FromX, double ToX, double Y)
    {
        // The frame with the button up comes first so that the next one counts as a new press.
        Step(S, FromX, Y, false);
        Step(S, FromX, Y, true);
        Step(S, ToX, Y, true);
        Step(S, ToX, Y, false);
    }
};

TEST_F(rangeslider, SetValuesSwapsSnapsAndEmitsOnce)
{
    GLRangeSlider* R = Make();
    // The values arrive reversed, are stored in order and give one signal. Setting the same pair
    // again below gives none.
    R->SetValues(0.9, 0.1, true);
    EXPECT_EQ(R->LowValue, 0.1);
    EXPECT_EQ(R->HighValue, 0.9);
    EXPECT_EQ(Take(), (std::vector<std::string>{"range 0.1", "to 0.9"}));
    R->SetValues(0.1, 0.9, true);
    EXPECT_TRUE(Take().empty());

    R->Step = 0.1;
    // With a step of 0.1, 0.34 snaps to 0.3 and 0.66 to 0.7. The comparison has a tolerance
    // because multiples of 0.1 are not exact in binary.
    R->SetValues(0.34, 0.66, false);
    EXPECT_NEAR(R->LowValue, 0.3, 1e-12);
    EXPECT_NEAR(R->HighValue, 0.7, 1e-12);
    EXPECT_TRUE(Take().empty());
    // No minimum gap.
    R->SetValues(0.5, 0.5, false);
    EXPECT_EQ(R->LowValue, R->HighValue);

    // Bad numbers end in the invariants.
    const double NaN = std::numeric_limits<double>::quiet_NaN(), Inf = std::numeric_limits<double>::infinity();
    R->Step = 0.0;
    // A NaN low value lands on the lower end and an infinite high value on the upper end.
    R->SetValues(NaN, Inf, true);
    EXPECT_EQ(R->LowValue, 0.0);
    EXPECT_EQ(R->HighValue, 1.0);
    // The NaN end takes the other end, which leaves the range 4 to 4 and forces both values to 4.
    R->SetRange(NaN, 4.0);
    EXPECT_EQ(R->MinValue, 4.0);
    EXPECT_EQ(R->LowValue, 4.0);
    EXPECT_EQ(R->HighValue, 4.0);

    // Written directly, a thumb width below 10 pixels stays until ClampValues raises it.
    R->ThumbWidthPx = 4.0;
    R->ClampValues();
    EXPECT_EQ(R->ThumbWidthPx, 10.0);
}

TEST_F(rangeslider, StateHoldsTheRangeOnly)
{
    GLRangeSlider* R = Make();
    R->SetValues(0.2, 0.6, false);
    json Saved = json::object();
    R->SerializeState(Saved, nullptr);
    EXPECT_EQ(Saved["low_value"], 0.2);
    EXPECT_EQ(Saved["high_value"], 0.6);
    // Neither the rectangle nor the visibility is written, just the two values.
    EXPECT_FALSE(Saved.contains("sx1"));
    EXPECT_FALSE(Saved.contains("visible"));

    // A drag and a hover are faked here to show that applying a state ends both. The saved pair is
    // reversed and is put in order.
    R->ActiveDrag = GLRangeSlider::DragBody;
    R->bHoverBody = true;
    R->ApplyExtraState(json{{"low_value", 0.8}, {"high_value", 0.2}});
    EXPECT_EQ(R->LowValue, 0.2);
    EXPECT_EQ(R->HighValue, 0.8);
    EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragNone);
    EXPECT_FALSE(R->bHoverBody);
    // Not a number, or not finite: ignored; what stands is still clamped.
    R->HighValue = 3.0;
    // The string and the NaN are both skipped, so the low value keeps 0.2, while the 3.0 written
    // above is clamped to 1.
    R->ApplyExtraState(json{{"low_value", "0.5"}, {"high_value", std::numeric_limits<double>::quiet_NaN()}});
    EXPECT_EQ(R->LowValue, 0.2);
    EXPECT_EQ(R->HighValue, 1.0);
    // Signed and unsigned integers count as numbers, and the pair 1 and 0 is swapped.
    R->ApplyExtraState(json{{"low_value", 1}, {"high_value", 0u}});
    EXPECT_EQ(R->LowValue, 0.0);
    EXPECT_EQ(R->HighValue, 1.0);
    // An array in place of an object changes nothing. None of the calls in this test emits a
    // signal.
    R->ApplyExtraState(json::array({0.1, 0.2}));
    EXPECT_EQ(R->LowValue, 0.0);
    EXPECT_TRUE(Take().empty());
}

TEST_F(rangeslider, DrawsBandThumbsGripsAndBorder)
{
    GLRangeSlider* R = Make();
    R->SetValues(0.25, 0.75, false);
    // The dragged thumb is drawn in the hover colour, the other in the normal one.
    R->ActiveDrag = GLRangeSlider::DragHighThumb;
    DrawAt(*R, -0.5, 0.1, 0.5, -0.1);
    // The order is track, band, low thumb with its grip line, high thumb with its grip line, then
    // the border. Later calls paint over earlier ones.
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "drawRect", "drawRect", "drawLine",
                                                      "drawRect", "drawLine", "drawPolyline", "endFrame"}));
    const std::vector<RendCall> Rects = Rend.CallsNamed("drawRect");
    const Box Low = Thumb(*R, false), High = Thumb(*R, true);
    // The band reaches from the low thumb's left edge to the high thumb's right edge, so it runs
    // beneath both thumbs.
    EXPECT_NEAR(Rects[1].Args[0], Low.L, 1e-6);
    EXPECT_NEAR(Rects[1].Args[2], High.R, 1e-6);
    EXPECT_TRUE(SameColour(Rects[1].Color, *R->pSelectionColor));
    EXPECT_TRUE(SameColour(Rects[2].Color, *R->pThumbColor));
    EXPECT_TRUE(SameColour(Rects[3].Color, *R->pThumbHoverColor));
    EXPECT_NEAR(Rend.CallsNamed("drawLine")[0].Args[0], Low.CX(), 1e-6);
    // The thumbs share one travel: 18 pixels wide, 4 pixels in from the sides.
    EXPECT_NEAR(Low.R - Low.L, 18 * PX, 1e-9);
    // The width 1.0 is 500 pixels, so a pixel is 0.002. The travel is 1.0 - 0.016 - 0.036 = 0.948,
    // and the low thumb's left edge lies at -0.5 + 0.008 + 0.25 * 0.948 = -0.255.
    EXPECT_NEAR(Low.L, -0.5 + 4 * PX + 0.25 * (1.0 - 8 * PX - 18 * PX), 1e-9);
}

TEST_F(rangeslider, ThumbDragsStopAtTheOtherThumb)
{
    GLRangeSlider* R = Make();
    R->SetValues(0.3, 0.6, false);
    Draw();
    const double Y = CentreY(*R);
    // Dragging the low thumb to 0.9 stops at the high value 0.6; the thumbs do not change roles.
    // The high thumb stops at 0.3 in the same way.
    Drag(*R, Thumb(*R, false).CX(), XFor(*R, 0.9), Y);
    EXPECT_EQ(R->LowValue, 0.6);
    EXPECT_EQ(R->HighValue, 0.6);
    R->SetValues(0.3, 0.6, false);
    Drag(*R, Thumb(*R, true).CX(), XFor(*R, 0.1), Y);
    EXPECT_EQ(R->LowValue, 0.3);
    EXPECT_EQ(R->HighValue, 0.3);
    // Overlapping thumbs: the low one takes the press.
    Step(*R, Thumb(*R, true).CX(), Y, true);
    EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragLowThumb);
    Step(*R, Thumb(*R, true).CX(), Y, false);
    EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragNone);
}

TEST_F(rangeslider, BandDragKeepsItsWidthAndStopsAtTheEnd)
{
    GLRangeSlider* R = Make();
    R->SetValues(0.2, 0.5, false);
    Draw();
    const double Y = CentreY(*R);
    // Halfway between the thumbs' facing edges, so the press hits the band and neither thumb.
    const double Mid = 0.5 * (Thumb(*R, false).R + Thumb(*R, true).L);
    Step(*R, Mid, Y, false);
    EXPECT_TRUE(R->bHoverBody);
    Step(*R, Mid, Y, true);
    EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragBody);
    // The pointer is far outside the slider, yet the drag follows it. The width 0.3 is kept: at
    // the right end the pair is 0.7 and 1.0, at the left end 0.0 and 0.3.
    Step(*R, 0.99, -0.9, true);
    EXPECT_EQ(R->HighValue, 1.0);
    EXPECT_NEAR(R->LowValue, 0.7, 1e-12);
    Step(*R, -0.99, -0.9, true);
    EXPECT_EQ(R->LowValue, 0.0);
    EXPECT_NEAR(R->HighValue, 0.3, 1e-12);
    Step(*R, -0.99, -0.9, false);
    EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragNone);
}

TEST_F(rangeslider, TrackPressMovesTheNearerThumbAndATieMovesTheLowOne)
{
    GLRangeSlider* R = Make();
    R->Step = 0.1;
    R->SetValues(0.5, 0.5, false);
    Draw();
    const double Y = CentreY(*R);
    // Both thumbs stand at 0.5, equally far from 0.8. The pair ends in order as 0.5 and 0.8, and
    // the jump starts no drag.
    Step(*R, XFor(*R, 0.8), Y, true);
    EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragNone);
    Step(*R, XFor(*R, 0.8), Y, false);
    EXPECT_NEAR(R->LowValue, 0.5, 1e-12);
    EXPECT_NEAR(R->HighValue, 0.8, 1e-12);
    EXPECT_EQ(Take(), (std::vector<std::string>{"range 0.5", "to 0.8"}));
    // Nearer the low thumb: the low one moves.
    Step(*R, XFor(*R, 0.2), Y, true);
    Step(*R, XFor(*R, 0.2), Y, false);
    EXPECT_NEAR(R->LowValue, 0.2, 1e-12);
    EXPECT_NEAR(R->HighValue, 0.8, 1e-12);
}

TEST_F(rangeslider, ConsumedPressStartsNothingAndATakenPressIsMarked)
{
    GLRangeSlider* R = Make();
    R->SetValues(0.3, 0.6, false);
    Draw();
    const double Y = CentreY(*R);
    for (const double X : {Thumb(*R, false).CX(), XFor(*R, 0.9)}) {
        Step(*R, X, Y, false);
        Step(*R, X, Y, true, true);
        EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragNone);
        // The button is still down from the consumed press, so this unmarked frame is no new press
        // and must not start a drag.
        Step(*R, X + 0.2, Y, true);
        Step(*R, X + 0.2, Y, false);
    }
    EXPECT_EQ(R->LowValue, 0.3);
    EXPECT_EQ(R->HighValue, 0.6);
    EXPECT_TRUE(Take().empty());

    // Taken presses (a thumb, the band, the free track) mark the frame; one outside does not.
    const double Band = 0.5 * (Thumb(*R, false).R + Thumb(*R, true).L);
    for (const double X : {Thumb(*R, true).CX(), Band, XFor(*R, 0.95)}) {
        Step(*R, X, Y, false);
        Step(*R, X, Y, true);
        EXPECT_TRUE(Consumed()) << X;
        Step(*R, X, Y, false);
    }
    Step(*R, 0.0, 0.95, true);
    EXPECT_FALSE(Consumed());
    Step(*R, 0.0, 0.95, false);
}

// A release the slider never saw still ends the drag: a later press on the free track jumps a
// thumb and drags nothing.
TEST_F(rangeslider, ReleaseItDidNotSeeEndsTheDrag)
{
    GLRangeSlider* R = Make();
    R->SetValues(0.3, 0.6, false);
    Draw();
    const double Y = CentreY(*R);
    Step(*R, Thumb(*R, false).CX(), Y, true);
    ASSERT_EQ(R->ActiveDrag, GLRangeSlider::DragLowThumb);
    // The button comes up in a frame the slider is not given. It learns of it in the next Step,
    // where the button is up and the pointer is elsewhere.
    PointerFrame(0, 0, false);
    Step(*R, 0.0, 0.95, false);
    EXPECT_EQ(R->ActiveDrag, GLRangeSlider::DragNone);
    // Left of the low thumb, so the low value jumps to 0. The held move to 0.5 that follows must
    // leave it there.
    Step(*R, R->LX1 + 2 * PX, Y, true);
    Step(*R, XFor(*R, 0.5), Y, true);
    EXPECT_EQ(R->LowValue, 0.0);
    EXPECT_EQ(R->HighValue, 0.6);
}

} // namespace
