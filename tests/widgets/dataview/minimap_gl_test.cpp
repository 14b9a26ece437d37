// GLMiniMap: the clamping rules of range, viewport and focus with their signals, the four
// drags with the grab zone of the edges, hover, the drawing of track, segments, markers,
// viewport, handles and focus line, and owner values that are not numbers.
#include <GL/gl.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "dataview_fixture.h"
#include "widgets/glminimap.h"

namespace {

using dataview_test::RendCall;
using Pair = std::pair<double, double>;

// The widget at (-0.9, 0.3) .. (0.9, -0.3) of the 1000 x 500 screen: the track is inset by
// 7 px, 0.014 across and 0.028 down; an edge is grabbed within 8.4 px (0.0168).
constexpr double kX1 = -0.9, kTop = 0.3, kX2 = 0.9, kBottom = -0.3;
constexpr double kTX1 = -0.886, kTX2 = 0.886, kTTop = 0.272, kTBottom = -0.272;
constexpr double kGrip = 0.0168;

double XOf(double Value)
{
    return kTX1 + Value / 100.0 * (kTX2 - kTX1);
}

class minimap : public dataview_test::DataviewTest
{
protected:
    void SetUp() override
    {
        DataviewTest::SetUp();
        M = Add<GLMiniMap>(1, 0.1, 0.3, 0.9, 0.7);
        M->SignalViewportChanged.connect([this](double S, double E) { Viewports.emplace_back(S, E); });
        M->SignalFocusChanged.connect([this](double F) { Focuses.push_back(F); });
        Draw();
    }
    void Draw() { DrawAt(*M, kX1, kTop, kX2, kBottom); }
    // A press of the left button as the window delivers it: the click, then the frame.
    void Press(double X, double Y)
    {
        const int PX = int(std::lround((X + 1.0) * 0.5 * Screen.Width - 0.5));
        const int PY = int(std::lround((1.0 - Y) * 0.5 * Screen.Height - 0.5));
        PointerFrame(PX, PY, true);
        M->EventMouseClick(0, Pointer.X3D, Pointer.Y3D);
        M->MouseProcessing();
    }
    void ExpectViewport(double Start, double End)
    {
        EXPECT_NEAR(M->ViewStartValue, Start, 1e-9);
        EXPECT_NEAR(M->ViewEndValue, End, 1e-9);
    }

    GLMiniMap* M = nullptr;
    std::vector<Pair> Viewports;
    std::vector<double> Focuses;
};

TEST_F(minimap, DefaultsAndTheClampingRules)
{
    EXPECT_EQ(M->MinValue, 0.0);
    EXPECT_EQ(M->MaxValue, 100.0);
    ExpectViewport(12.0, 52.0);
    EXPECT_EQ(M->FocusValue, 24.0);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragNone);

    M->SetRange(100, 0);
    EXPECT_EQ(M->MinValue, 0.0);
    EXPECT_EQ(M->MaxValue, 100.0);
    EXPECT_TRUE(Viewports.empty());

    struct Case
    {
        double Start, End, WantStart, WantEnd;
    };
    // Swapped; grown to the minimum length 3 to the right; grown to the left at the end.
    for (const Case& C : {Case{60, 40, 40, 60}, Case{50, 50.5, 50, 53}, Case{99, 100, 97, 100},
                          Case{-20, 400, 0, 100}, Case{std::nan(""), 30, 0, 30}}) {
        Viewports.clear();
        M->SetViewport(C.Start, C.End, true);
        ExpectViewport(C.WantStart, C.WantEnd);
        ASSERT_EQ(Viewports.size(), 1u) << C.Start << " .. " << C.End;
        EXPECT_EQ(Viewports[0], Pair(C.WantStart, C.WantEnd));
    }
    // The same again, or without the signal: nothing emitted.
    Viewports.clear();
    M->SetViewport(0, 30, true);
    M->SetViewport(10, 20, false);
    EXPECT_TRUE(Viewports.empty());
    ExpectViewport(10, 20);

    // A range shorter than the minimum length: the viewport is all of it.
    M->SetRange(0, 0.5);
    ExpectViewport(0, 0.5);
    M->SetViewport(0.2, 0.3, false);
    ExpectViewport(0, 0.5);
    EXPECT_EQ(M->FocusValue, 0.5);
}

TEST_F(minimap, FocusIsClampedAndEmitsOnlyWhenItMoves)
{
    M->SetFocusValue(-5, true);
    EXPECT_EQ(M->FocusValue, 0.0);
    M->SetFocusValue(24, true);
    M->SetFocusValue(24, true);
    M->SetFocusValue(250, false);
    EXPECT_EQ(M->FocusValue, 100.0);
    M->SetFocusValue(std::nan(""), true);
    EXPECT_EQ(Focuses, (std::vector<double>{0.0, 24.0, 0.0}));
}

TEST_F(minimap, BodyDragKeepsTheLengthAndStopsAtTheEnd)
{
    Press(-0.3, 0.0);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragViewportBody);
    // Arming moves nothing.
    EXPECT_TRUE(Viewports.empty());
    Move(*M, -0.2, 0.1, true);
    ASSERT_EQ(Viewports.size(), 1u);
    EXPECT_NEAR(M->ViewEndValue - M->ViewStartValue, 40.0, 1e-9);
    EXPECT_GT(M->ViewStartValue, 12.0);
    Move(*M, 0.99, 0.9, true); // far past the end, outside the widget
    ExpectViewport(60, 100);
    Move(*M, 0.999, 0.9, true);
    EXPECT_EQ(Viewports.size(), 2u);
    Move(*M, 0.999, 0.9, false);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragNone);
    // Back to the start the same way.
    Press(XOf(80), 0.0);
    Move(*M, -0.999, 0.0, true);
    ExpectViewport(0, 40);
}

TEST_F(minimap, EdgesAreGrabbedWithinTheirZone)
{
    const double Left = XOf(12), Right = XOf(52);
    struct Case
    {
        double X, Y;
        GLMiniMap::DragMode Want;
    };
    for (const Case& C : {Case{Left + kGrip - 0.002, 0.0, GLMiniMap::DragViewportLeft},
                          Case{Left - kGrip + 0.002, 0.2, GLMiniMap::DragViewportLeft},
                          Case{Left + kGrip + 0.003, 0.0, GLMiniMap::DragViewportBody},
                          Case{Right - kGrip + 0.002, 0.0, GLMiniMap::DragViewportRight},
                          Case{Right + kGrip + 0.003, 0.0, GLMiniMap::DragFocus},
                          Case{Left - kGrip - 0.003, 0.0, GLMiniMap::DragFocus},
                          // Above the track: not on the viewport, so the focus.
                          Case{Left, kTTop + 0.01, GLMiniMap::DragFocus}}) {
        M->SetFocusValue(24, false);
        M->SetViewport(12, 52, false);
        Now += 1.0; // no double clicks
        Press(C.X, C.Y);
        EXPECT_EQ(M->GetActiveDrag(), C.Want) << C.X << ", " << C.Y;
        M->EventMouseRelease(0, C.X, C.Y);
        EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragNone);
    }
    M->SetViewport(12, 52, false);
    // The left edge dragged to 30, then across the right edge: the edges swap, the mode stays.
    Press(Left, 0.0);
    Viewports.clear();
    Move(*M, XOf(30), 0.0, true);
    ASSERT_EQ(Viewports.size(), 1u);
    EXPECT_NEAR(M->ViewStartValue, 30.0, 0.1);
    Move(*M, XOf(80), 0.0, true);
    EXPECT_NEAR(M->ViewStartValue, 52.0, 1e-9);
    EXPECT_NEAR(M->ViewEndValue, 80.0, 0.1);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragViewportLeft);
    Move(*M, XOf(80), 0.0, false);
    // The right edge, lit while dragged.
    Press(XOf(80), 0.0);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragViewportRight);
    Move(*M, XOf(90), -0.9, true);
    EXPECT_NEAR(M->ViewEndValue, 90.0, 0.1);
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *M->pHandleHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *M->pHandleColor).size(), 1u);
}

TEST_F(minimap, FocusDragFollowsThePointer)
{
    Press(XOf(3), 0.1);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragFocus);
    ASSERT_EQ(Focuses.size(), 1u);
    EXPECT_NEAR(M->FocusValue, 3.0, 0.1);
    Move(*M, XOf(7), 0.1, true);
    EXPECT_NEAR(M->FocusValue, 7.0, 0.1);
    Move(*M, 0.99, -0.8, true);
    EXPECT_EQ(M->FocusValue, 100.0);
    EXPECT_EQ(Focuses.size(), 3u);
    // Hover stays while dragging outside; released, the drag ends and the pointer is free.
    Move(*M, kTX2 + 0.004, -0.8, true);
    M->EventMouseOut();
    EXPECT_TRUE(M->IsHoveringFocus());
    Move(*M, kTX2 + 0.004, -0.8, false);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragNone);
    M->EventMouseOut();
    EXPECT_FALSE(M->IsHoveringFocus());
    // Other buttons start nothing.
    M->EventMouseClick(2, XOf(40), 0.0);
    EXPECT_EQ(M->GetActiveDrag(), GLMiniMap::DragNone);
    EXPECT_EQ(Focuses.size(), 3u);
}

TEST_F(minimap, HoverFlagsFromTheBoundsBeforeTheDrag)
{
    Move(*M, XOf(12) + 0.004, 0.0, false);
    EXPECT_TRUE(M->IsHoveringLeftHandle());
    EXPECT_TRUE(M->IsHoveringViewport());
    EXPECT_FALSE(M->IsHoveringRightHandle());
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *M->pHandleHoverColor).size(), 1u);
    // The focus zone has no vertical test.
    Move(*M, XOf(24), 0.9, false);
    EXPECT_TRUE(M->IsHoveringFocus());
    EXPECT_FALSE(M->IsHoveringViewport());
    M->bActive = false;
    Move(*M, XOf(52), 0.0, false);
    EXPECT_FALSE(M->IsHoveringRightHandle());
}

TEST_F(minimap, DirectWritesAreCorrectedAtTheNextFrameWithoutSignals)
{
    M->ViewStartValue = 200;
    M->FocusValue = -7;
    M->MinValue = 300; // above the maximum: the two swap
    Draw();
    EXPECT_EQ(M->MinValue, 100.0);
    EXPECT_EQ(M->MaxValue, 300.0);
    ExpectViewport(100, 200);
    EXPECT_EQ(M->FocusValue, 100.0);
    EXPECT_TRUE(Viewports.empty());
    EXPECT_TRUE(Focuses.empty());
}

TEST_F(minimap, Drawing)
{
    GLMiniMap::Segment Low{10, 30, 0.0, GLColor(0.9f, 0.1f, 0.2f, 0.1f)};
    GLMiniMap::Segment High{-50, 300, 3.0, GLColor(0.1f, 0.9f, 0.2f, 1.0f)};
    M->SetSegments({Low, High});
    M->SetMarkers({{75, GLColor(0.3f, 0.3f, 0.9f, 1.0f)}, {-10, GLColor(0.3f, 0.3f, 0.8f, 1.0f)}});
    Draw();
    EXPECT_TRUE(OneGroupPerShape());
    const auto S = Shapes();
    // Background, track, 2 segments, 2 markers, viewport, its 4 lines, 2 handles, focus, 4 lines.
    ASSERT_EQ(S.size(), 18u);
    EXPECT_TRUE(widgets_test::SameColour(S[0].Color, *M->pBackgroundColor));
    EXPECT_EQ(S[1].Args, (std::vector<float>{float(kTX1), float(kTTop), float(kTX2), float(kTBottom)}));
    const double TH = kTTop - kTBottom;
    // Level 0 shows 0.18 of the track; level 3 all of it, pinned to the track's ends.
    EXPECT_TRUE(widgets_test::SameColour(S[2].Color, GLColor(0.9f, 0.1f, 0.2f, 0.92f)));
    EXPECT_NEAR(S[2].Args[0], XOf(10), 1e-6);
    EXPECT_NEAR(S[2].Args[1], kTBottom + 0.18 * TH, 1e-6);
    EXPECT_NEAR(S[2].Args[3], kTBottom, 1e-6);
    EXPECT_EQ(S[3].Args, (std::vector<float>{float(kTX1), float(kTTop), float(kTX2), float(kTBottom)}));
    // Markers: 2-px lines across the track; one outside the range at its start.
    EXPECT_EQ(S[4].Name, "drawLine");
    EXPECT_NEAR(S[4].Args[0], XOf(75), 1e-6);
    EXPECT_EQ(S[4].Args[4], 2.0f);
    EXPECT_NEAR(S[5].Args[0], kTX1, 1e-6);
    // Viewport, its 3-px outline, the handles 14 px wide around its edges.
    EXPECT_TRUE(widgets_test::SameColour(S[6].Color, *M->pViewportColor));
    EXPECT_NEAR(S[6].Args[0], XOf(12), 1e-6);
    EXPECT_NEAR(S[6].Args[2], XOf(52), 1e-6);
    EXPECT_EQ(S[7].Args[4], 3.0f);
    EXPECT_NEAR(S[11].Args[0], XOf(12) - 0.014, 1e-6);
    EXPECT_NEAR(S[11].Args[2], XOf(12) + 0.014, 1e-6);
    EXPECT_NEAR(S[12].Args[0], XOf(52) - 0.014, 1e-6);
    // Focus line 3 px, reaching 0.006 beyond the track.
    EXPECT_TRUE(widgets_test::SameColour(S[13].Color, *M->pFocusColor));
    EXPECT_NEAR(S[13].Args[0], XOf(24), 1e-6);
    EXPECT_NEAR(S[13].Args[1], kTTop + 0.006, 1e-6);
    EXPECT_NEAR(S[13].Args[3], kTBottom - 0.006, 1e-6);
    EXPECT_EQ(S[13].Args[4], 3.0f);
    EXPECT_EQ(S[17].Args[4], 5.0f);
    // The texture unbinding is raw GL: flushed before, the state forgotten after.
    const auto Names = Rend.Names();
    ASSERT_GE(Names.size(), 3u);
    EXPECT_EQ(Names[1], "flushFrame");
    EXPECT_EQ(Names[2], "invalidateGLStateCache");
    GLint Bound = -1;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &Bound);
    EXPECT_EQ(Bound, 0);
    // Moved by the delta.
    DrawAt(*M, kX1, kTop, kX2, kBottom, 0.1, -0.05);
    EXPECT_NEAR(Shapes()[1].Args[0], kTX1 + 0.1, 1e-6);
    EXPECT_NEAR(Shapes()[1].Args[1], kTTop - 0.05, 1e-6);
    EXPECT_EQ(M->LX1, kX1);
}

TEST_F(minimap, OwnerValuesDrawWithoutHarm)
{
    const double NaN = std::nan("");
    M->SetSegments({{NaN, NaN, NaN, GLColor()}, {1e308, -1e308, -1, GLColor()}});
    M->SetMarkers({{NaN, GLColor()}, {HUGE_VAL, GLColor()}});
    for (const Pair& Range : {Pair{NaN, NaN}, Pair{NaN, 5}, Pair{-HUGE_VAL, HUGE_VAL}, Pair{0, 0}}) {
        M->MinValue = Range.first, M->MaxValue = Range.second;
        M->ViewStartValue = NaN, M->ViewEndValue = HUGE_VAL, M->FocusValue = NaN;
        Draw();
        EXPECT_TRUE(M->MinValue <= M->ViewStartValue && M->ViewStartValue <= M->ViewEndValue &&
                    M->ViewEndValue <= M->MaxValue && M->MinValue <= M->FocusValue && M->FocusValue <= M->MaxValue)
            << Range.first << " .. " << Range.second;
        Press(0.0, 0.0);
        Move(*M, 0.5, 0.0, true);
        Move(*M, 0.5, 0.0, false);
        EXPECT_TRUE(std::isfinite(M->FocusValue));
    }
    // A zero-length range draws every value at the track's start and maps the pointer to it.
    M->SetRange(5, 5);
    Press(0.5, 0.5);
    EXPECT_EQ(M->FocusValue, 5.0);
    // Refused groups, no renderer, no palette: nothing drawn.
    Rend.bFailAllBeginFrames = true;
    Rend.Clear();
    M->Render(kX1, kTop, kX2, kBottom, 0, 0);
    EXPECT_TRUE(Shapes().empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    Rend.bFailAllBeginFrames = false;
    GLMiniMap Loose;
    DrawAt(Loose, kX1, kTop, kX2, kBottom);
    EXPECT_TRUE(Shapes().empty());
}

} // namespace
