// The arc indicator: its figure against the reference at three phases, the lead arc, the
// readout's value sources, sizes and throttle clock.
#include "progressor_fixture.h"
#include "widgets/glprogressorarc.h"

namespace {

using progressor_test::Probe;
using progressor_test::StepClock;
using Arc = Probe<GLProgressorArc>;

// Draws the arc indicator at chosen times on a clock the tests step by hand, then checks the
// recorded shapes, the text calls and the widget's own readout state. DrawAtPhase makes the first
// draw at a given phase; StepClock followed by DrawAt makes the later ones, which is how the
// readout's hold time is reached without waiting. The readout takes its number from Root, so tests
// that set a frame rate or wait timer there put it back at the end.
class arc : public progressor_test::ProgressorTest
{
protected:
    // The readout's lines: one textured-quads call per line, one quad per glyph.
    std::vector<tarvik_test::RendCall> TextLines() const { return Rend.CallsNamed("drawTexturedQuads"); }
};

TEST_F(arc, FigureMatchesTheReference)
{
    for (double Time : {0.0, 1.3, 7.9, -1.3}) {
        Arc Default;
        Snapshot(Default, "GLProgressorArc", Time);
        // 26 shapes with the readout off; the last one is the lead arc.
        EXPECT_EQ(Shapes().size(), 1u + 12 + 12 + 1);
        // The id constructor sets another speed and segment count, so it gets its own snapshot at
        // each time.
        Arc WithId(5);
        Snapshot(WithId, "GLProgressorArc", Time);
    }
    // Asked once, after the eight snapshots of the loop: four times, two constructors.
    EXPECT_TRUE(SnapshotsMatch());
}

TEST_F(arc, DefaultsAndTheIdConstructorsSpeed)
{
    Arc Default;
    EXPECT_EQ(Default.AnimationSpeed, 1.28);
    EXPECT_EQ(Default.LineThicknessPx, 4.8);
    EXPECT_EQ(Default.SegmentCount, 8);
    EXPECT_FALSE(Default.bShowCenterText);
    EXPECT_EQ(Default.CenterLabelText, "FPS");
    EXPECT_EQ(Default.CenterValueRefreshHz, 5.0);
    Arc WithId(5);
    EXPECT_EQ(WithId.AnimationSpeed, 1.0);
    EXPECT_EQ(WithId.SegmentCount, 24);
    EXPECT_EQ(WithId.ChildWindowID, 5u);
    EXPECT_EQ(WithId.CenterLabelText, "FPS");
}

TEST_F(arc, LeadStartsAtMinusThreeHundredthsInHue058)
{
    Arc W;
    DrawAtPhase(W, 0.0, -0.5, 0.5, 0.5, -0.5);
    const auto Lead = Shapes().back();
    const double Cx = 0.0, Cy = 0.0;
    // The lead's first point lies on its outer edge at the start angle, so that point alone gives
    // both the angle and the radius, 0.63 * 0.42 = 0.2646.
    const double Angle = std::atan2(Lead.Points[1] - Cy, Lead.Points[0] - Cx);
    EXPECT_NEAR(Angle, -0.03, 1e-6);
    const GLColor Hue = GLProgressorCommon::HsvColor(0.58, 1, 1, 0.98);
    EXPECT_TRUE(widgets_test::SameColour(Lead.Color, Hue));
    EXPECT_NEAR(std::hypot(Lead.Points[0], Lead.Points[1]), 0.63 * 0.42, 1e-6) << "outer radius 0.63 R";
}

TEST_F(arc, ReadoutOffDrawsNoText)
{
    Arc W;
    DrawAtPhase(W, 0.0);
    EXPECT_TRUE(TextLines().empty());
    // The throttle clock starts with the first readout drawn, not with the first frame.
    EXPECT_FALSE(W.bCenterFPSClockInitialized);
}

TEST_F(arc, ReadoutValueSources)
{
    Arc W;
    W.bShowCenterText = true;
    // No frame rate and no wait timer.
    Root.MeasuredFps = 0.0;
    Root.ptWait = nullptr;
    DrawAtPhase(W, 0.0);
    auto Lines = TextLines();
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_TRUE(widgets_test::SameColour(Lines[0].Color, W.CenterLabelColor));
    EXPECT_EQ(Lines[0].Quads.size(), 3u) << "FPS";
    EXPECT_TRUE(widgets_test::SameColour(Lines[1].Color, W.CenterValueColor));
    EXPECT_EQ(Lines[1].Quads.size(), 3u) << "0.0";
    EXPECT_EQ(W.DisplayedCenterFPS, 0.0);
    EXPECT_LT(Lines[1].Quads[0].Y2, Lines[0].Quads[0].Y2) << "value under the label";

    // The wait timer's interval when the core measured no rate, the rate when it did.
    FrameWaitTimer Timer;
    const auto T0 = std::chrono::steady_clock::time_point{};
    Timer.MarkFrame(T0);
    // Two marks 8 ms apart make 1000 / 8 = 125 frames per second.
    Timer.MarkFrame(T0 + std::chrono::milliseconds(8));
    Root.ptWait = &Timer;
    // One second is well past the 0.2 s for which the default 5 Hz holds a value; without the step
    // the old 0.0 would stay.
    StepClock(1.0);
    DrawAt(W, -0.6, 0.5, 0.4, -0.45);
    EXPECT_DOUBLE_EQ(W.DisplayedCenterFPS, 125.0);
    EXPECT_EQ(TextLines()[1].Quads.size(), 5u) << "125.0";
    // The timer is still attached and would give 125, so 59 shows that the measured rate comes
    // first.
    Root.MeasuredFps = 59.0;
    StepClock(1.0);
    DrawAt(W, -0.6, 0.5, 0.4, -0.45);
    EXPECT_EQ(W.DisplayedCenterFPS, 59.0);
    EXPECT_EQ(TextLines()[1].Quads.size(), 4u) << "59.0";
    // Timer is local to this test, so Root must not keep its address.
    Root.ptWait = nullptr;
}

TEST_F(arc, ReadoutWithoutTextRendererIsSkippedAndItsClockWaits)
{
    Arc W;
    W.bShowCenterText = true;
    Rend.pTTF = nullptr;
    DrawAtPhase(W, 0.0);
    EXPECT_TRUE(TextLines().empty());
    // With its clock not started, the readout is in the state in which a first draw takes the rate
    // at once, as ReadoutThrottle shows.
    EXPECT_FALSE(W.bCenterFPSClockInitialized);
    EXPECT_EQ(Shapes().size(), 26u);
}

TEST_F(arc, ReadoutSizes)
{
    // The label is 0.58 and the value 1.04 of the reference size, rounded, but not below 8 and 10.
    // At the upper limit of 30 px that is 17.4 and 31.2, hence 17 and 31; at 3 px both fall under
    // their minimum.
    const struct
    {
        double HeightPx, Radius;
        int Label, Value;
    } Cases[] = {
        {500, 0.03, 8, 10},   // 3 px reference
        {500, 0.0, 8, 10},    // VisualScale 0
        {-5, 0.3, 8, 10},     // height taken as at least 1
        {2000, 1.0, 17, 31},  // held at 30
        {1000, 0.1, 12, 21},  // 20 px: 11.6 and 20.8 round
    };
    for (const auto& C : Cases) {
        int Label = 0, Value = 0;
        GLProgressorArc::ReadoutSizes(C.HeightPx, C.Radius, Label, Value);
        EXPECT_EQ(Label, C.Label) << C.HeightPx << " " << C.Radius;
        EXPECT_EQ(Value, C.Value) << C.HeightPx << " " << C.Radius;
    }
    // On screen: a small figure still writes readable text, bigger than at 8 px.
    Arc W;
    W.bShowCenterText = true;
    W.VisualScale = 0.0;
    DrawAtPhase(W, 0.0);
    EXPECT_TRUE(Shapes().size() == 2u && Shapes()[0].Name == "drawTexturedQuads")
        << "with VisualScale 0 only the readout is drawn";
}

TEST_F(arc, ReadoutThrottle)
{
    struct Case
    {
        double Hz;
        double Period; // seconds the value holds
    };
    // The period is 1 / Hz with the rate taken as at least 0.1, so zero and negative rates hold
    // for 10 s as well.
    for (const Case& C : {Case{5.0, 0.2}, Case{0.1, 10.0}, Case{0.0, 10.0}, Case{-3.0, 10.0}, Case{20.0, 0.05}}) {
        Arc W;
        W.bShowCenterText = true;
        W.CenterValueRefreshHz = C.Hz;
        Root.MeasuredFps = 60.0;
        DrawAtPhase(W, 0.0);
        // The first draw shows the rate without waiting for a period.
        ASSERT_EQ(W.DisplayedCenterFPS, 60.0);
        Root.MeasuredFps = 30.0;
        StepClock(C.Period * 0.99);
        DrawAt(W, -0.6, 0.5, 0.4, -0.45);
        EXPECT_EQ(W.DisplayedCenterFPS, 60.0) << C.Hz << " Hz holds the value";
        // Both steps add up to 1.001 periods: at 5 Hz the value still holds at 0.198 s and changes
        // at 0.2002 s.
        StepClock(C.Period * 0.011);
        DrawAt(W, -0.6, 0.5, 0.4, -0.45);
        EXPECT_EQ(W.DisplayedCenterFPS, 30.0) << C.Hz << " Hz takes the new value";
    }
    Root.MeasuredFps = 0.0;
}

TEST_F(arc, ReadoutKeepsReportingDamageAtSpeedZero)
{
    Arc W;
    W.AnimationSpeed = 0.0;
    DrawAtPhase(W, 0.0);
    // At speed zero the figure stands still, so no redraw is requested until the readout is on.
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u);
    W.bShowCenterText = true;
    DrawAt(W, -0.6, 0.5, 0.4, -0.45);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 1u) << "the rate it shows changes";
}

} // namespace
