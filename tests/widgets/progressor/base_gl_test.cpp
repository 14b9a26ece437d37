// The indicator base: phase clock (stepped), speeds and the global multiplier, empty and
// hidden frames, radius and thickness, placement in the host, state and damage reports.
#include <array>

#include "progressor_fixture.h"

namespace {

using progressor_test::Probe;
using progressor_test::StepClock;

// The smallest figure: one rectangle over the whole area.
class Marker : public GLProgressorWidget
{
public:
    using GLProgressorWidget::GLProgressorWidget;
    // One entry per call that gets as far as drawing, in the order X1, YTop, X2, YBottom, so its
    // size counts the frames the base let through.
    std::vector<std::array<double, 4>> Rects;

protected:
    void RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                          double Time) override
    {
        (void)DeltaX, (void)DeltaY, (void)Time;
        Rects.push_back({X1, YTop, X2, YBottom});
        GLProgressorCommon::DrawRect(X1, YTop, X2, YBottom, PrimaryColor);
    }
};

class base : public progressor_test::ProgressorTest
{};

TEST_F(base, FirstDrawnFramePassesTimeZeroAndTheClockRunsFromThere)
{
    Probe<Marker> W(3);
    W.Init();
    StepClock(100.0); // time before the first frame does not count
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    ASSERT_EQ(W.Times, std::vector<double>{0.0});
    EXPECT_EQ(W.PhaseValue(), 0.0);
    // Ten seconds at speed 1 add 10 * 0.01 = 0.1. The 100 s stepped before the first frame would
    // have made it 1.1 had they counted.
    StepClock(10.0);
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    ASSERT_EQ(W.Times.size(), 2u);
    EXPECT_NEAR(W.Times[1], 0.1, 1e-12) << "speed 1 is a hundredth of a unit per second";
    W.Destroy();
}

TEST_F(base, SpeedAndMultiplierScaleThePhase)
{
    struct Case
    {
        double Speed;
        double Multiplier;
        bool bIgnore;
        double Want; // phase after 20 s
    };
    // The phase is speed * multiplier * 0.01 * seconds, with the multiplier left out when bIgnore
    // is set: 1 * 2 * 0.01 * 20 = 0.4, but 0.2 when ignored. A negative speed runs the phase below
    // zero, and 400 gives 80.0, so the phase is not wrapped into 0..1.
    const Case Cases[] = {
        {1.0, 1.0, false, 0.2}, {0.0, 1.0, false, 0.0},  {-1.0, 1.0, false, -0.2},
        {1.0, 2.0, false, 0.4}, {1.0, 2.0, true, 0.2},   {400.0, 1.0, true, 80.0},
    };
    for (const Case& C : Cases) {
        Probe<Marker> W(3);
        W.Init();
        W.AnimationSpeed = C.Speed;
        W.IgnoreGlobalAnimationSpeedMultiplier = C.bIgnore;
        // The multiplier is static and shared by all indicators, so each pass writes it again.
        // Without that, the 2.0 of one case would carry over into the next.
        GLProgressorWidget::GlobalAnimationSpeedMultiplier = C.Multiplier;
        // This frame only starts the clock at phase 0. The 20 s are measured from here to the
        // second draw, so the speed and multiplier have to be set before that one.
        DrawAt(W, -0.5, 0.5, 0.5, -0.5);
        StepClock(20.0);
        DrawAt(W, -0.5, 0.5, 0.5, -0.5);
        EXPECT_NEAR(W.Times.back(), C.Want, 1e-9)
            << "speed " << C.Speed << " multiplier " << C.Multiplier << " ignored " << C.bIgnore;
        W.Destroy();
    }
}

TEST_F(base, EmptyOrHiddenFramesDrawNothingAndKeepThePhaseButStoreTheRectangle)
{
    Probe<Marker> W(3);
    W.Init();
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    // In order: no width (both X are 0.2), no height (both Y are 0.1), and a top edge that lies
    // below the bottom one (-0.3 against 0.3). Y grows upwards, so a drawable rectangle needs YTop
    // > YBottom.
    const std::array<std::array<double, 4>, 3> Empty = {{{0.2, 0.5, 0.2, -0.5}, {-0.5, 0.1, 0.5, 0.1},
                                                          {-0.5, -0.3, 0.5, 0.3}}};
    for (const auto& R : Empty) {
        StepClock(5.0);
        DrawAt(W, R[0], R[1], R[2], R[3]);
        EXPECT_EQ(Rend.Count("drawRect"), 0u);
        // The single entry is from the normal frame before the loop. A second one would mean that
        // the figure was asked to draw in an empty area.
        EXPECT_EQ(W.Times.size(), 1u);
        EXPECT_EQ(W.LX1, R[0]);
        EXPECT_EQ(W.LY1, R[1]);
        EXPECT_EQ(W.LX2, R[2]);
        EXPECT_EQ(W.LY2, R[3]);
    }
    W.bVisible = false;
    StepClock(5.0);
    DrawAt(W, -0.4, 0.4, 0.4, -0.4);
    EXPECT_EQ(Rend.Calls().size(), 2u) << "only the fixture's own group";
    EXPECT_EQ(W.LX1, -0.4);
    EXPECT_EQ(W.PhaseValue(), 0.0);
    // Back in view, the whole time since the last drawn frame counts.
    W.bVisible = true;
    DrawAt(W, -0.5, 0.5, 0.5, -0.5);
    // Three empty frames and one hidden frame, each after a step of 5 s, make 20 s, and 20 * 0.01
    // = 0.2. A skipped frame that moved the time of the last frame would lose its share here.
    EXPECT_NEAR(W.Times.back(), 0.2, 1e-12);
    W.Destroy();
}

TEST_F(base, RadiusAndThickness)
{
    Probe<Marker> W(3);
    // The radius is 0.42 of the shorter side times VisualScale. The sides are 0.5 and 0.3, so 0.42
    // * 0.3 = 0.126, and a scale of 2 doubles it.
    EXPECT_NEAR(W.Radius(0.0, 0.3, 0.5, 0.0), 0.126, 1e-15);
    EXPECT_NEAR(W.Radius(0.5, 0.0, 0.0, 0.3), 0.126, 1e-15) << "edges in either order";
    W.VisualScale = 2.0;
    EXPECT_NEAR(W.Radius(0.0, 0.3, 0.5, 0.0), 0.252, 1e-15);
    W.LineThicknessPx = 4.0;
    // The drawable is 2 units wide, so a pixel is 2 / 1000 = 0.002 and 4 px are 0.008. With an
    // argument of zero or below, the floor of 0.0025 comes back instead.
    EXPECT_DOUBLE_EQ(W.Thickness(0.3), 0.008) << "4 px on the fixture's 1000 px";
    EXPECT_DOUBLE_EQ(W.Thickness(0.0), 0.0025);
    EXPECT_DOUBLE_EQ(W.Thickness(-1.0), 0.0025);
    Screen.Width = 4000;
    EXPECT_DOUBLE_EQ(W.Thickness(0.3), 0.0025) << "0.002 is raised to the floor";
    // This step comes last because the width of Screen no longer has a say once the pointer is
    // gone: 4 px * 2 = 8.
    p->pCoreSDL = nullptr;
    EXPECT_DOUBLE_EQ(W.Thickness(0.3), 8.0) << "2 per pixel without a drawable";
}

TEST_F(base, InitTypeAndNoSavedState)
{
    Probe<Marker> W(9);
    // Both flags are cleared first so that the checks below prove Init sets them, rather than
    // finding values left by the constructor.
    W.bActive = false;
    W.bVisible = false;
    ASSERT_TRUE(W.Init());
    EXPECT_NE(W.pColor, nullptr);
    EXPECT_FALSE(W.bResizable);
    EXPECT_FALSE(W.bDraggable);
    EXPECT_TRUE(W.bActive);
    EXPECT_TRUE(W.bVisible);
    EXPECT_EQ(W.MinWidthPx, 96.0);
    EXPECT_EQ(W.MinHeightPx, 96.0);
    EXPECT_STREQ(W.GetStateType(), "GLProgressorWidget");
    EXPECT_EQ(W.GetStatePersistenceFlags(), unsigned(GLChildWindow::PersistNone));
    EXPECT_FALSE(W.ShouldSerializeState());
    EXPECT_EQ(W.SegmentCount, 24);
    EXPECT_EQ(W.BackdropColor.Alpha, 1.0f);
    W.Destroy();
    EXPECT_EQ(W.pColor, nullptr);
}

TEST_F(base, PlacedInTheHostTheTitleBarLowersOnlyTheTop)
{
    auto* W = Add<Probe<Marker>>(4, 0.25, 0.0, 0.75, 0.5);
    ASSERT_TRUE(Rend.beginFrame());
    W->Render(0.0, 0.0);
    Rend.endFrame();
    ASSERT_EQ(W->Rects.size(), 1u);
    const auto& R = W->Rects[0];
    // Negative, since Y1 is the upper edge and Y grows upwards. Adding a fraction of it to Y1
    // therefore moves down from the host's top.
    const double H = Host->Y2 - Host->Y1;
    EXPECT_DOUBLE_EQ(R[0], Host->X1 + 0.25 * (Host->X2 - Host->X1));
    EXPECT_DOUBLE_EQ(R[2], Host->X1 + 0.75 * (Host->X2 - Host->X1));
    // The child starts at fraction 0, so its top would be the host's Y1, and the title bar is
    // taken off that. The bottom gets no such shift, so the figure becomes shorter instead of
    // sliding down.
    EXPECT_DOUBLE_EQ(R[1], Host->Y1 - (Host->bHasTitleBar ? Host->TitleBarHeight : 0.0));
    EXPECT_DOUBLE_EQ(R[3], Host->Y1 + 0.5 * H);
    W->pParentGLWindow = nullptr;
    W->Render(0.0, 0.0);
    EXPECT_EQ(W->Rects.size(), 1u) << "nothing without a host";
    W->pParentGLWindow = Host;
}

TEST_F(base, MovingFiguresReportAnimationDamageStillOnesDoNot)
{
    Probe<Marker> W(3);
    W.Init();
    // The four edges all differ in size, so a swapped or mirrored edge in the reported rectangle
    // would show.
    DrawAt(W, -0.5, 0.4, 0.3, -0.2);
    auto Damage = Rend.CallsNamed("invalidateRectNDC");
    ASSERT_EQ(Damage.size(), 1u) << "the first frame, with dt 0, reports too";
    EXPECT_EQ(Damage[0].Reason, RenderDamageReason::Animation);
    EXPECT_EQ(Damage[0].Args, (std::vector<float>{-0.5f, 0.4f, 0.3f, -0.2f}));

    // The clock is never stepped in this test, so every frame has dt 0. What decides about the
    // report is the effective speed, not the time that has passed.
    W.AnimationSpeed = 0.0;
    DrawAt(W, -0.5, 0.4, 0.3, -0.2);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u);
    W.AnimationSpeed = 1.0;
    GLProgressorWidget::GlobalAnimationSpeedMultiplier = 0.0;
    DrawAt(W, -0.5, 0.4, 0.3, -0.2);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u) << "the multiplier stops it";
    // The multiplier is still 0 here. Ignoring it brings the effective speed back to
    // AnimationSpeed, which is 1.
    W.IgnoreGlobalAnimationSpeedMultiplier = true;
    DrawAt(W, -0.5, 0.4, 0.3, -0.2);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 1u);
    W.bVisible = false;
    DrawAt(W, -0.5, 0.4, 0.3, -0.2);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u) << "hidden frames are not drawn";
    W.Destroy();
}

} // namespace
