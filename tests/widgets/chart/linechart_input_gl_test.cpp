// GLLineChart pointer handling: wheel zoom around the pointer, drag pan, fit, the hover
// read-out (nearest line, ties, number formats) and the GPU monitor's refresh pattern.
#include <cmath>
#include <memory>
#include <regex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "linechart_probe.h"
#include "widget_fixture.h"

namespace {

using Range = std::pair<double, double>;
using HoverValue = std::tuple<int, double, double>;

// Pointer tests for one chart whose emitted signals are recorded. A test loads data, draws once so
// the plot edges are known, places the pointer relative to those edges, then compares the chart's
// view, its hover state and the recorded emissions. The recorders keep growing until something
// clears them, so tests clear them just before the step they count.
class line_input : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Chart = Add<ProbeChart>(1, 0.1, 0.1, 0.9, 0.9);
        Model = std::make_shared<GLLineChartModel>();
        Chart->SetModel(Model);
        // Without smoothing the lines are straight between samples, so the tests can work out
        // where a line lies.
        Chart->SetSmoothLines(false);
        Chart->SignalViewChanged.connect([this](double A, double B) { Views.emplace_back(A, B); });
        Chart->SignalHoverValue.connect(
            [this](std::int32_t I, double X, double Y) { Hovers.emplace_back(int(I), X, Y); });
    }

    // Data over [0, XMax], drawn once, with the view given.
    void Prepare(double XMax, double ViewMin, double ViewMax)
    {
        Model->SetSeries({MakeSeries({{0, 0}, {XMax, 1}}, "S")});
        Chart->SetViewXRange(ViewMin, ViewMax, false);
        // Drawing comes after the data and the view are set, because the tests aim the pointer by
        // the plot edges and Y range that a frame leaves behind. The recorders are emptied last,
        // so set-up emissions are not counted.
        DrawChart();
        Views.clear();
        Hovers.clear();
    }

    // The same rectangle as in SetUp, in NDC: fraction 0.1 becomes 2 * 0.1 - 1 = -0.8, with Y
    // pointing up.
    void DrawChart() { DrawAt(*Chart, -0.8, 0.8, 0.8, -0.8); }
    double MidY() const { return 0.5 * (Chart->PlotY1 + Chart->PlotY2); }
    double PlotW() const { return Chart->PlotX2 - Chart->PlotX1; }

    ProbeChart* Chart = nullptr;
    std::shared_ptr<GLLineChartModel> Model;
    std::vector<Range> Views;
    // Series index, X and Y of each read-out; index -1 with zeros means that nothing is hovered.
    std::vector<HoverValue> Hovers;
};

TEST_F(line_input, WheelZoomsAroundThePointer)
{
    struct Case
    {
        double DataMax, Fraction;
        int Button;
        Range Expected;
    };
    // Button 3 zooms in by 1.2 and button 4 zooms out by 1.2. With the pointer at the left edge, 0
    // stays put and the width becomes 83.3; at the centre, 50 stays put and the view is about 8.3
    // to 91.7. Zooming out would give -10 to 110, which is held to the data's 0 to 110.
    for (const Case& C : {Case{1000, 0.0, 3, {0, 100 / 1.2}}, Case{1000, 0.5, 3, {50 - 50 / 1.2, 50 + 50 / 1.2}},
                          Case{110, 0.5, 4, {0, 110}}}) {
        Prepare(C.DataMax, 0, 100);
        Chart->EventMouseClick(C.Button, Chart->PlotX1 + C.Fraction * PlotW(), MidY());
        EXPECT_NEAR(Chart->ViewXMin, C.Expected.first, 1e-9);
        EXPECT_NEAR(Chart->ViewXMax, C.Expected.second, 1e-9);
        ASSERT_EQ(Views.size(), 1u);
        EXPECT_NEAR(Views[0].second, C.Expected.second, 1e-9);
    }
}

TEST_F(line_input, DragPansAndEmitsEveryFrame)
{
    Prepare(1000, 100, 200);
    const double X0 = Chart->PlotX1 + 0.25 * PlotW();
    Frame(X0, MidY(), false);
    // The press follows a frame with the button up at the same place, so the drag starts inside
    // the plot without any movement.
    Frame(X0, MidY(), true);
    // Held still: one unchanged range per frame.
    Views.clear();
    Frame(X0, MidY(), true);
    Frame(X0, MidY(), true);
    ASSERT_EQ(Views.size(), 2u);
    EXPECT_EQ(Views[0], Range(100, 200));
    EXPECT_EQ(Views[1], Range(100, 200));
    // A quarter of the plot to the right (to the nearest pixel).
    Frame(X0 + 0.25 * PlotW(), MidY(), true);
    // Dragging right shows earlier data: a quarter of the 100-wide view is 25, so the left edge
    // goes from 100 to 75 while the width stays the same.
    EXPECT_NEAR(Chart->ViewXMin, 75, 0.2);
    EXPECT_NEAR(Chart->ViewXMax - Chart->ViewXMin, 100, 1e-9);
    Frame(X0 + 0.25 * PlotW(), MidY(), false);
    Views.clear();
    // With the button up, moving back must neither pan nor emit.
    Frame(X0, MidY(), false);
    EXPECT_TRUE(Views.empty());
}

TEST_F(line_input, ClickOutsideThePlotDoesNothing)
{
    Prepare(1000, 100, 200);
    // On a y tick label.
    const double X = Chart->PlotX1 - 0.02;
    Frame(X, MidY(), false);
    Frame(X, MidY(), true);
    Frame(X, MidY(), true);
    EXPECT_FALSE(Chart->bHasFocus);
    EXPECT_TRUE(Views.empty());
}

TEST_F(line_input, DoubleClickFitsAndEmits)
{
    Prepare(1000, 100, 200);
    Chart->EventMouseDoubleClick(0);
    ASSERT_EQ(Views.size(), 1u);
    EXPECT_EQ(Views[0], Range(0, 1000));
}

TEST_F(line_input, WheelWhileHoveringClearsThenReadsAgain)
{
    Prepare(1000, 0, 100);
    // The line runs from (0, 0) to (1000, 1); at view [0, 100] it is near the bottom.
    const double X = Chart->PlotX1 + 0.5 * PlotW();
    Chart->UpdateHoverState(X, Chart->PlotY2 + 0.5 * (Chart->PlotY1 - Chart->PlotY2));
    ASSERT_TRUE(Chart->Hover.bActive);
    Hovers.clear();
    // The pointer is at X = 50, the middle of the view, and zooming around it keeps 50 there. The
    // line is therefore still in reach, and the clearing read-out is followed by a fresh one.
    Chart->EventMouseClick(3, X, Chart->Hover.PlotY);
    ASSERT_EQ(Hovers.size(), 2u);
    EXPECT_EQ(Hovers[0], HoverValue(-1, 0.0, 0.0));
    EXPECT_EQ(std::get<0>(Hovers[1]), 0);
    EXPECT_TRUE(Chart->Hover.bActive);
}

TEST_F(line_input, HoverPicksTheNearestLineAndTiesKeepTheLowerIndex)
{
    // A and B coincide, so their distances to the pointer are equal and only the index can decide
    // between them.
    Model->SetSeries({MakeSeries({{0, 1}, {10, 1}}, "A"), MakeSeries({{0, 1}, {10, 1}}, "B"),
                      MakeSeries({{0, 3}, {10, 3}}, "C")});
    DrawChart();
    const double X = Chart->PlotX1 + 0.3 * PlotW();
    const double Span = Chart->CachedYMax - Chart->CachedYMin;
    const double YOf3 = Chart->PlotY2 + (3 - Chart->CachedYMin) / Span * (Chart->PlotY1 - Chart->PlotY2);
    Chart->UpdateHoverState(X, Chart->PlotY2 + (1 - Chart->CachedYMin) / Span * (Chart->PlotY1 - Chart->PlotY2));
    EXPECT_EQ(Chart->Hover.SeriesIndex, 0);
    EXPECT_EQ(Chart->Hover.Tooltip.substr(0, 4), "A  X");
    Chart->UpdateHoverState(X, YOf3 - 0.004);
    EXPECT_EQ(Chart->Hover.SeriesIndex, 2);
    // The pointer is slightly below the line, yet the read-out gives the line's own value.
    EXPECT_NEAR(Chart->Hover.Y, 3.0, 1e-9);
    EXPECT_EQ(std::get<0>(Hovers.back()), 2);
    // Far from every line.
    Chart->UpdateHoverState(X, 0.5 * (Chart->PlotY2 + YOf3) - 0.05);
    EXPECT_FALSE(Chart->Hover.bActive);
    EXPECT_EQ(Hovers.back(), HoverValue(-1, 0.0, 0.0));
}

TEST_F(line_input, ReadOutDecimalsFollowTheSpans)
{
    struct Case
    {
        double XMax;
        const char* Pattern;
    };
    // Y data 0 .. 100 padded by 8 % on each side: a Y span of 116.
    for (const Case& C : {Case{60, R"(^S  X:\d+  Y:\d+$)"}, Case{0.6, R"(^S  X:\d+\.\d\d  Y:\d+$)"}}) {
        Model->SetSeries({MakeSeries({{0, 0}, {C.XMax, 100}}, "S")});
        // The cases differ in X span by a factor of 100, so the view has to be fitted again for
        // each one.
        Chart->FitViewToData(false);
        DrawChart();
        ASSERT_NEAR(Chart->CachedYMax - Chart->CachedYMin, 116, 1e-9);
        const double X = Chart->PlotX1 + 0.5 * PlotW();
        Chart->UpdateHoverState(X, 0.5 * (Chart->PlotY1 + Chart->PlotY2));
        ASSERT_TRUE(Chart->Hover.bActive);
        EXPECT_TRUE(std::regex_match(Chart->Hover.Tooltip, std::regex(C.Pattern))) << Chart->Hover.Tooltip;
    }
}

TEST_F(line_input, SinglePointIsNeverHovered)
{
    Model->SetSeries({MakeSeries({{5, 2}}, "S")});
    DrawChart();
    Chart->UpdateHoverState(0.5 * (Chart->PlotX1 + Chart->PlotX2), 0.5 * (Chart->PlotY1 + Chart->PlotY2));
    EXPECT_FALSE(Chart->Hover.bActive);
    // Nothing was hovered before, so no clearing read-out is sent either.
    EXPECT_TRUE(Hovers.empty());
}

TEST_F(line_input, DistanceToSegment)
{
    // Starts outside 0 to 1, so the first check shows that T is written.
    double T = -1;
    EXPECT_DOUBLE_EQ(GLLineChart::DistancePointToSegmentPx(5, 3, 0, 0, 10, 0, T), 3.0);
    EXPECT_DOUBLE_EQ(T, 0.5);
    // The nearest spot on the endless line would be X = 13, past the end. T is held at 1 and the
    // distance runs to (10, 0): sides 3 and 4 give 5.
    EXPECT_DOUBLE_EQ(GLLineChart::DistancePointToSegmentPx(13, 4, 0, 0, 10, 0, T), 5.0);
    EXPECT_DOUBLE_EQ(T, 1.0);
    // A segment of zero length has no direction to project on; T is 0 and the distance is measured
    // to its single point.
    EXPECT_DOUBLE_EQ(GLLineChart::DistancePointToSegmentPx(3, 4, 0, 0, 0, 0, T), 5.0);
    EXPECT_DOUBLE_EQ(T, 0.0);
}

// The GPU monitor: refills the model on every refresh and re-snaps with SetFollowToEnd.
TEST_F(line_input, MonitorKeepsTheNewestSampleAtTheRightEdge)
{
    ProbeChart* Monitor = Add<ProbeChart>(2, 0.03, 0.225, 0.97, 0.96);
    auto Telemetry = std::make_shared<GLLineChartModel>();
    Monitor->SetModel(Telemetry);
    Monitor->SetInfiniteMode(true);
    Monitor->SetFollowToEnd(true);
    Monitor->SetSmoothLines(false);
    // Hides the fixture's own chart, so the polylines counted below belong to the monitor.
    Chart->bVisible = false;
    for (int Refresh = 1; Refresh <= 100; ++Refresh) {
        Telemetry->MutableSeries().clear();
        for (int S = 0; S < 6; ++S) {
            GLLineChartSeries Series;
            for (int I = 0; I <= Refresh * 5; ++I)
                Series.Points.push_back({I * 0.5, std::sin(I * 0.1 + S), {}});
            Telemetry->MutableSeries().push_back(std::move(Series));
        }
        // The flag is already true, but the call is repeated because it is what moves the view to
        // the new last sample.
        if (Monitor->bFollowToEnd)
            Monitor->SetFollowToEnd(true);
        Draw();
        // The last index is Refresh * 5 at 0.5 per sample, so refresh 100 ends at 250.
        const double Newest = Refresh * 2.5;
        ASSERT_DOUBLE_EQ(Monitor->ViewXMax, Newest) << Refresh;
        const std::vector<widgets_test::RendCall> Lines = Rend.CallsNamed("drawPolyline");
        ASSERT_EQ(Lines.size(), 6u);
        // Points holds X and Y in turn, so the second value from the end is the last vertex's X.
        EXPECT_NEAR(Lines[0].Points[Lines[0].Points.size() - 2], Monitor->PlotX2, 1e-5);
    }
}

} // namespace
