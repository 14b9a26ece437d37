// GLSlider: values, snapping and clamping (also of NaN and infinite input), the thumb's
// geometry, what it draws, and scripted pointer frames: thumb drags, paging, the vertical
// direct track click, a collapse during a drag and presses another widget consumed.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "values_fixture.h"
#include "widgets/glslider.h"

namespace {

using values_test::Box;
using widgets_test::RendCall;
using widgets_test::SameColour;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class slider : public values_test::ValueFixture
{
protected:
    GLSlider* Make(GLSlider::Orientation Mode, int Key = 1)
    {
        GLSlider* S = Mode == GLSlider::Horizontal ? Add<GLSlider>(Key, 0.1, 0.1, 0.9, 0.2)
                                                   : Add<GLSlider>(Key, 0.1, 0.3, 0.2, 0.9);
        S->Mode = Mode;
        S->SignalValueChanged.connect([this](double V) { Note("value", V); });
        S->SignalDragStart.connect([this](double V) { Note("start", V); });
        S->SignalDragEnd.connect([this](double V) { Note("end", V); });
        return S;
    }
    static Box Thumb(const GLSlider& S)
    {
        Box Out{};
        S.GetThumbBounds(Out.L, Out.T, Out.R, Out.B);
        return Out;
    }
    size_t CountOf(const std::vector<std::string>& Events, const std::string& Prefix) const
    {
        return size_t(std::count_if(Events.begin(), Events.end(),
                                    [&](const std::string& E) { return E.rfind(Prefix, 0) == 0; }));
    }
};

TEST_F(slider, SetValueSnapsClampsAndEmitsOnChange)
{
    GLSlider* S = Make(GLSlider::Horizontal);
    S->Step = 0.25;
    struct Case
    {
        double In, Want;
    };
    for (const Case& C : {Case{0.374, 0.25}, Case{0.375, 0.5}, Case{1.3, 1.0}, Case{-7.0, 0.0}, Case{kInf, 1.0},
                          Case{kNaN, 0.0}}) {
        S->SetValue(0.75, false);
        S->SetValue(C.In, true);
        EXPECT_EQ(S->Value, C.Want) << C.In;
    }
    Take();
    // No signal without a change, or when not asked.
    S->SetValue(0.0, true);
    S->SetValue(0.5, false);
    S->Step = 0.0;
    S->SetValue(0.5 + 1e-13, true);
    EXPECT_TRUE(Take().empty());
    // A NaN gives one change, not one per call.
    S->SetValue(kNaN, true);
    S->SetValue(kNaN, true);
    EXPECT_EQ(Take(), (std::vector<std::string>{"value 0"}));

    // A reversed range is put in order and moves the value silently.
    S->SetRange(5.0, 1.0);
    EXPECT_EQ(S->MinValue, 1.0);
    EXPECT_EQ(S->MaxValue, 5.0);
    EXPECT_EQ(S->Value, 1.0);
    EXPECT_TRUE(Take().empty());
    // Members written directly end in the invariants at the next draw.
    S->MinValue = kNaN;
    S->MaxValue = 3.0;
    S->Value = kInf;
    S->ThumbRatio = kNaN;
    S->PageStep = 4.0;
    Draw();
    EXPECT_EQ(S->MinValue, 3.0);
    EXPECT_EQ(S->MaxValue, 3.0);
    EXPECT_EQ(S->Value, 3.0);
    EXPECT_EQ(S->ThumbRatio, 0.02);
    EXPECT_EQ(S->PageStep, 1.0);
    EXPECT_EQ(S->ValueToT(), 0.0);
    EXPECT_EQ(S->TToValue(kNaN), 3.0);
    S->MinValue = kNaN;
    S->MaxValue = -kInf;
    S->ClampValue();
    EXPECT_EQ(S->MinValue, 0.0);
    EXPECT_EQ(S->MaxValue, 1.0);
}

TEST_F(slider, ThumbIsAtLeastEightPixels)
{
    for (GLSlider::Orientation Mode : {GLSlider::Horizontal, GLSlider::Vertical}) {
        GLSlider* S = Make(Mode, 1 + Mode);
        S->ThumbRatio = 0.02;
        // 300 x 300 pixels: 2 % of the track is less than 8 pixels.
        DrawAt(*S, -0.3, 0.6, 0.3, -0.6);
        const Box T = Thumb(*S);
        if (Mode == GLSlider::Horizontal)
            EXPECT_NEAR(T.R - T.L, 8 * PX, 1e-12);
        else
            EXPECT_NEAR(T.T - T.B, 8 * PY, 1e-12);
        // An inner track shorter than that is filled.
        S->LX1 = 0.0, S->LX2 = 8 * PX, S->LY1 = 8 * PY, S->LY2 = 0.0;
        const Box Small = Thumb(*S);
        EXPECT_NEAR(Small.R - Small.L, 4 * PX, 1e-12);
        EXPECT_NEAR(Small.T - Small.B, 4 * PY, 1e-12);
    }
}

TEST_F(slider, DrawsTrackFillThumbAndBorderWithDepthTestRestored)
{
    GLSlider* S = Make(GLSlider::Horizontal);
    S->SetValue(0.25, false);
    glEnable(GL_DEPTH_TEST);
    DrawAt(*S, -0.5, 0.1, 0.5, -0.1, 0.1, 0.0);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    DrawAt(*S, -0.5, 0.1, 0.5, -0.1, 0.1, 0.0);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "drawRect", "drawRect", "drawPolyline",
                                                      "drawPolyline", "endFrame"}));
    const std::vector<RendCall> Rects = Rend.CallsNamed("drawRect");
    EXPECT_EQ(Rects[0].Args, (std::vector<float>{-0.4f, 0.1f, 0.6f, -0.1f}));
    EXPECT_TRUE(SameColour(Rects[0].Color, *S->pTrackColor));
    EXPECT_NEAR(Rects[1].Args[2], -0.4 + 0.25, 1e-6);
    EXPECT_TRUE(SameColour(Rects[1].Color, *S->pFillColor));
    const Box T = Thumb(*S);
    EXPECT_NEAR(Rects[2].Args[0], T.L + 0.1, 1e-6);
    const std::vector<RendCall> Lines = Rend.CallsNamed("drawPolyline");
    EXPECT_TRUE(SameColour(Lines[0].Color, GLColor(1, 1, 1, 1)));
    EXPECT_EQ(Lines[0].Args, (std::vector<float>{2.0f}));
    EXPECT_TRUE(SameColour(Lines[1].Color, *S->pBorderColor));
    EXPECT_TRUE(Lines[1].bFlag);
    // Focus, and a vertical fill from the bottom.
    S->bHasFocus = true;
    S->Mode = GLSlider::Vertical;
    DrawAt(*S, -0.5, 0.5, 0.5, -0.5);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawPolyline")[1].Color, GLTheme::FocusBorderColor()));
    EXPECT_EQ(Rend.CallsNamed("drawRect")[1].Args, (std::vector<float>{-0.5f, -0.25f, 0.5f, -0.5f}));
    // An empty rectangle draws nothing.
    DrawAt(*S, 0.5, 0.5, -0.5, -0.5);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
}

TEST_F(slider, DragPastTheEndPinsTheValueAndEndsOnce)
{
    for (GLSlider::Orientation Mode : {GLSlider::Horizontal, GLSlider::Vertical}) {
        SCOPED_TRACE(Mode);
        GLSlider* S = Make(Mode, 1 + Mode);
        S->SetValue(0.3, false);
        Draw();
        const Box T = Thumb(*S);
        Step(*S, T.CX(), T.CY(), false);
        EXPECT_TRUE(S->bThumbHover);
        Step(*S, T.CX(), T.CY(), true);
        EXPECT_TRUE(S->bDragging);
        EXPECT_TRUE(Consumed());
        // Out of the widget and past the end: the drag keeps following.
        for (double Far : {0.95, 0.99}) {
            if (Mode == GLSlider::Horizontal)
                Step(*S, Far, -0.9, true);
            else
                Step(*S, 0.9, Far, true);
            EXPECT_EQ(S->Value, 1.0);
            EXPECT_TRUE(Consumed());
        }
        Step(*S, 0.9, 0.99, false);
        Step(*S, 0.9, 0.99, false);
        const std::vector<std::string> Events = Take();
        ASSERT_GE(Events.size(), 3u);
        EXPECT_EQ(Events.front(), "start 0.3");
        EXPECT_EQ(Events[Events.size() - 2], "value 1");
        EXPECT_EQ(Events.back(), "end 1");
        EXPECT_EQ(CountOf(Events, "end"), 1u);
        EXPECT_FALSE(S->bDragging);
        EXPECT_FALSE(S->bLeftDown);
    }
}

TEST_F(slider, TrackPressesPageTowardsThePointer)
{
    for (GLSlider::Orientation Mode : {GLSlider::Horizontal, GLSlider::Vertical}) {
        SCOPED_TRACE(Mode);
        GLSlider* S = Make(Mode, 1 + Mode);
        S->SetRange(0.0, 10.0);
        S->SetValue(5.0, false);
        Draw();
        const Box T = Thumb(*S);
        const bool bH = Mode == GLSlider::Horizontal;
        // Before the thumb's centre (left of it, or below it): down one page, no drag.
        const double BX = bH ? T.L - 20 * PX : T.CX(), BY = bH ? T.CY() : T.B - 20 * PY;
        Step(*S, BX, BY, false);
        Step(*S, BX, BY, true);
        EXPECT_TRUE(Consumed());
        EXPECT_FALSE(S->bDragging);
        EXPECT_TRUE(S->bLeftDown);
        Step(*S, BX, BY, true); // held: no repeat
        Step(*S, BX, BY, false);
        EXPECT_EQ(Take(), (std::vector<std::string>{"value 4"}));
        EXPECT_TRUE(S->bHasFocus);
        // After it (right of it, or above it): up one page, and the end stops it.
        S->SetValue(9.5, false);
        Draw();
        const Box T2 = Thumb(*S);
        const double UX = bH ? T2.R + 4 * PX : T2.CX(), UY = bH ? T2.CY() : T2.T + 3 * PY;
        Step(*S, UX, UY, true);
        Step(*S, UX, UY, false);
        EXPECT_EQ(Take(), (std::vector<std::string>{"value 10"}));
    }
}

TEST_F(slider, VerticalDirectTrackClickEmitsTheValueBeforeTheDragStart)
{
    GLSlider* S = Make(GLSlider::Vertical);
    S->bDirectTrackClick = true;
    Draw();
    const Box T = Thumb(*S);
    const double X = T.CX(), Y = S->LY2 + 0.75 * (S->LY1 - S->LY2);
    Step(*S, X, Y, true);
    const double H = T.T - T.B, Travel = (S->LY1 - S->LY2) - H;
    const double Top = std::clamp(MY() + H / 2.0, S->LY2 + H, S->LY1);
    const double Want = (Top - (S->LY2 + H)) / Travel;
    const std::vector<std::string> Events = Take();
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].substr(0, 6), "value ");
    EXPECT_EQ(Events[1].substr(0, 6), "start ");
    EXPECT_NEAR(std::stod(Events[0].substr(6)), Want, 1e-5);
    EXPECT_EQ(Events[0].substr(6), Events[1].substr(6));
    EXPECT_TRUE(S->bDragging);
    EXPECT_DOUBLE_EQ(S->DragOffset, H / 2.0);
    Step(*S, X, Y, false);
    EXPECT_EQ(CountOf(Take(), "end"), 1u);

    // A horizontal slider pages instead.
    GLSlider* HS = Make(GLSlider::Horizontal, 2);
    HS->bDirectTrackClick = true;
    Draw();
    Step(*HS, HS->LX1 + 0.75 * (HS->LX2 - HS->LX1), CentreY(*HS), true);
    Step(*HS, HS->LX1 + 0.75 * (HS->LX2 - HS->LX1), CentreY(*HS), false);
    EXPECT_EQ(Take(), (std::vector<std::string>{"value 0.1"}));
    EXPECT_FALSE(HS->bDragging);
}

TEST_F(slider, CollapseDuringADragEndsItSilently)
{
    GLSlider* S = Make(GLSlider::Horizontal);
    Draw();
    const Box T = Thumb(*S);
    Step(*S, T.CX(), T.CY(), true);
    ASSERT_TRUE(S->bDragging);
    Take();
    const double Before = S->Value;
    DrawAt(*S, 0.2, 0.1, 0.2, -0.1);
    Step(*S, 0.9, T.CY(), true);
    EXPECT_FALSE(S->bDragging);
    EXPECT_FALSE(S->bLeftDown);
    Step(*S, 0.9, T.CY(), false);
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(S->Value, Before);
}

TEST_F(slider, PressAlreadyConsumedStartsNothing)
{
    GLSlider* S = Make(GLSlider::Horizontal);
    S->SetValue(0.5, false);
    Draw();
    const Box T = Thumb(*S);
    for (const double X : {T.CX(), T.L - 40 * PX}) {
        Step(*S, X, T.CY(), false);
        Step(*S, X, T.CY(), true, true);
        Step(*S, X + 0.2, T.CY(), true);
        Step(*S, X + 0.2, T.CY(), false);
    }
    EXPECT_TRUE(Take().empty());
    EXPECT_EQ(S->Value, 0.5);
    EXPECT_FALSE(S->bHasFocus);
    // A drag already running continues through frames another widget marked.
    Step(*S, T.CX(), T.CY(), true);
    ASSERT_TRUE(S->bDragging);
    Step(*S, T.CX() + 0.1, T.CY(), true, true);
    EXPECT_GT(S->Value, 0.5);
    Step(*S, T.CX() + 0.1, T.CY(), false);
    EXPECT_EQ(CountOf(Take(), "end"), 1u);
}

// Through the host window's pointer routing, which clicks the widget before its
// MouseProcessing and marks the frame after it.
TEST_F(slider, DragsThroughTheHostWindow)
{
    GLSlider* S = Make(GLSlider::Horizontal);
    S->SetValue(0.5, false);
    Draw();
    const Box T = Thumb(*S);
    Frame(T.CX(), T.CY(), false);
    Frame(T.CX(), T.CY(), true);
    EXPECT_TRUE(S->bDragging);
    EXPECT_TRUE(S->bHasFocus);
    Frame(-0.99, T.CY(), true);
    EXPECT_EQ(S->Value, 0.0);
    Frame(-0.99, T.CY(), false);
    const std::vector<std::string> Events = Take();
    ASSERT_GE(Events.size(), 2u);
    EXPECT_EQ(Events.front(), "start 0.5");
    EXPECT_EQ(Events.back(), "end 0");
    EXPECT_EQ(CountOf(Events, "start"), 1u);
    EXPECT_EQ(CountOf(Events, "end"), 1u);
}

// A release the slider never saw (its window was covered that frame) still ends the drag, with
// its end signal, so that the next press does not carry on from the old drag.
TEST_F(slider, ReleaseItDidNotSeeEndsTheDrag)
{
    GLSlider* S = Make(GLSlider::Horizontal);
    S->SetValue(0.5, false);
    Draw();
    const Box T = Thumb(*S);
    Step(*S, T.CX(), T.CY(), true);
    ASSERT_TRUE(S->bDragging);
    PointerFrame(0, 0, false); // the release, not handed to the slider
    Step(*S, 0.9, T.CY(), false);
    EXPECT_FALSE(S->bDragging);
    const std::vector<std::string> Events = Take();
    EXPECT_EQ(CountOf(Events, "end"), 1u);
    // A press on the track now pages instead of dragging.
    Step(*S, S->LX1 + 2 * PX, T.CY(), true);
    EXPECT_FALSE(S->bDragging);
}

} // namespace

// A slow frame may bring a drag's last move with its release: the value is the one under the
// place the button came up, as for a drag that was seen there held.
TEST_F(slider, ADragEndsWhereTheButtonCameUpThoughNoFrameSawItHeldThere)
{
    for (GLSlider::Orientation Mode : {GLSlider::Horizontal, GLSlider::Vertical}) {
        double Ends[2] = {};
        for (const bool bQuick : {false, true}) {
            SCOPED_TRACE(std::string(Mode == GLSlider::Horizontal ? "horizontal " : "vertical ") +
                         (bQuick ? "quick" : "slow"));
            GLSlider* S = Make(Mode, 10 + 2 * Mode + int(bQuick));
            S->SetValue(0.3, false);
            Draw();
            const Box T = Thumb(*S);
            const double EndX = Mode == GLSlider::Horizontal ? T.CX() + 0.3 : T.CX();
            const double EndY = Mode == GLSlider::Horizontal ? T.CY() : T.CY() + 0.2;
            Step(*S, T.CX(), T.CY(), false);
            Step(*S, T.CX(), T.CY(), true);
            if (!bQuick)
                Step(*S, EndX, EndY, true);
            Step(*S, EndX, EndY, false);
            EXPECT_FALSE(S->bDragging);
            const std::vector<std::string> Events = Take();
            ASSERT_FALSE(Events.empty());
            EXPECT_EQ(Events.back(), "end " + Events[Events.size() - 2].substr(6));
            Ends[bQuick] = S->Value;
            S->bVisible = false;
        }
        EXPECT_GT(Ends[0], 0.4);
        EXPECT_EQ(Ends[1], Ends[0]);
    }
}
