// The line chart's model and view range: bounds, minimum span, clamping, fit, follow-to-end
// and infinite mode, and when the view change is emitted.
#include <cmath>
#include <limits>
#include <memory>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "text/gltheme.h"
#include "widgets/gllinechart.h"

#include "linechart_data.h"

namespace {

// Points at X = From, From + Step, ..., To with Y = X.
GLLineChartSeries Ramp(double From, double To, double Step = 1)
{
    GLLineChartSeries S;
    // X grows by repeated addition, so To is included only if the sums do not round past it. The
    // steps used here, 1, 60 and 100, are whole numbers and add up exactly.
    for (double X = From; X <= To; X += Step)
        S.Points.push_back({X, X, ""});
    return S;
}

// The frame's view rules and the view itself, reached as the drawing pass reaches them.
class Chart : public GLLineChart
{
public:
    Chart()
    {
        // The signals are stored rather than counted, so tests can compare which view was
        // announced and in what order. The lambdas capture this, so a Chart must not be moved.
        SignalViewChanged.connect([this](double Min, double Max) { Emitted.emplace_back(Min, Max); });
        SignalHoverValue.connect([this](std::int32_t Index, double, double) { HoverSignals.push_back(Index); });
    }
    using GLLineChart::ClampViewToData;
    using GLLineChart::EnsureViewInitialized;

    std::pair<double, double> View() const { return {ViewXMin, ViewXMax}; }
    bool Initialized() const { return bViewInitialized; }
    // A valid series index is set along with the flag, so the -1 signalled on clearing is distinct
    // from what was hovered.
    void ShowHover()
    {
        Hover.bActive = true;
        Hover.SeriesIndex = 0;
    }
    bool HoverActive() const { return Hover.bActive; }

    std::vector<std::pair<double, double>> Emitted;
    std::vector<std::int32_t> HoverSignals;
};

using View = std::pair<double, double>;

// Tests that change data behind the chart keep the returned pointer: the chart holds the same
// model object, so edits through MutableSeries reach it without another SetModel.
std::shared_ptr<GLLineChartModel> ModelOf(std::vector<GLLineChartSeries> SeriesList)
{
    auto Model = std::make_shared<GLLineChartModel>();
    Model->SetSeries(std::move(SeriesList));
    return Model;
}

TEST(view, ModelBoundsSkipInvisibleAndNonFinitePoints)
{
    GLLineChartModel Model;
    // The 7 is a marker: a query that finds nothing returns false and must not write to its
    // outputs.
    double Min = 7, Max = 7;
    EXPECT_TRUE(Model.Empty());
    EXPECT_FALSE(Model.GetXBounds(Min, Max));
    EXPECT_EQ(Min, 7);  // untouched

    Model.AddSeries(Series({{kNaN, 1}}));
    EXPECT_FALSE(Model.Empty());  // a point is a point, finite or not
    EXPECT_FALSE(Model.GetXBounds(Min, Max));
    EXPECT_FALSE(Model.GetYBounds(Min, Max));

    // A point with one bad coordinate is dropped whole: 90 does not raise the Y maximum and 9 does
    // not raise the X maximum. That leaves (-5, 40) and (3, -2), hence X from -5 to 3 and Y from
    // -2 to 40.
    Model.AddSeries(Series({{-5, 40}, {kInf, 90}, {3, -2}, {9, kNaN}}));
    Model.AddSeries(Series({{-1000, 1000}}, false));
    ASSERT_TRUE(Model.GetXBounds(Min, Max));
    EXPECT_EQ(View(Min, Max), View(-5, 3));
    ASSERT_TRUE(Model.GetYBounds(Min, Max));
    EXPECT_EQ(View(Min, Max), View(-2, 40));

    // Clear, replace, append.
    Model.Clear();
    EXPECT_TRUE(Model.GetSeries().empty());
    Model.SetSeries({Series({{1, 1}}, false), Series({{2, 2}}, false)});
    EXPECT_EQ(Model.GetSeries().size(), 2u);
    EXPECT_TRUE(Model.Empty());  // nothing visible
    Model.AddSeries(Series({}));
    EXPECT_EQ(Model.GetSeries().size(), 3u);
    EXPECT_TRUE(Model.Empty());
}

TEST(view, VisibleYBoundsIncludeTheLineAtBothEdges)
{
    GLLineChartModel Model;
    Model.AddSeries(Series({{0, 0}, {10, 100}, {20, 0}}));
    Model.AddSeries(Series({{0, -500}, {20, 500}}, false));  // invisible: ignored
    struct Case
    {
        const char* Name;
        double XMin, XMax;
        bool bFound;
        double Min, Max;
    };
    // The line rises to 100 at X = 10 and falls back to 0 at 20. A view from 5 to 15 cuts it at 50
    // on both edges and holds the peak, giving 50 to 100. A view from 2 to 4 holds no point, yet
    // the first segment runs from 20 to 40 across it.
    const Case Cases[] = {
        {"a point inside, both edges crossed", 5, 15, true, 50, 100},
        {"no point inside, both edges crossed", 2, 4, true, 20, 40},
        {"edges on points", 0, 10, true, 0, 100},
        {"left of the data", -10, -5, false, 0, 0},
        {"right of the data", 25, 30, false, 0, 0},
        {"view over everything", -100, 100, true, 0, 100},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        double Min = 0, Max = 0;
        // An ASSERT, because the bounds mean nothing once the found flag is wrong.
        ASSERT_EQ(Model.GetVisibleYBounds(C.XMin, C.XMax, Min, Max), C.bFound);
        if (C.bFound) {
            EXPECT_DOUBLE_EQ(Min, C.Min);
            EXPECT_DOUBLE_EQ(Max, C.Max);
        }
    }
    // Non-finite neighbours give no interpolation across them.
    GLLineChartModel Gaps;
    Gaps.AddSeries(Series({{0, 0}, {5, kNaN}, {10, 100}}));
    double Min = 0, Max = 0;
    // Between 2 and 4 there is no point, and the segment that would cross ends in the NaN point,
    // so nothing is found. Up to 12 the view takes in (10, 100) alone, which gives 100 for both
    // bounds.
    EXPECT_FALSE(Gaps.GetVisibleYBounds(2, 4, Min, Max));
    ASSERT_TRUE(Gaps.GetVisibleYBounds(2, 12, Min, Max));
    EXPECT_EQ(View(Min, Max), View(100, 100));
}

TEST(view, InitialisesFromTheDataWithoutEmitting)
{
    struct Case
    {
        const char* Name;
        std::vector<GLLineChartSeries> Data;
        View Want;
        double MinSpan;
    };
    // The minimum span is a thousandth of the data's width: 2 for 2000 and 0.01 for 10. It is not
    // allowed below 1e-6, so a width of 1e-4 gives 1e-6 instead of 1e-7. Data without a width
    // gives 1, and a single point at 5 is padded by half a unit on each side.
    const Case Cases[] = {
        {"one point", {Series({{5, 1}})}, {4.5, 5.5}, 1.0},
        {"no data", {}, {0, 1}, 1.0},
        {"span 2000", {Ramp(0, 2000, 100)}, {0, 2000}, 2.0},
        {"tiny span: at least 1e-6", {Series({{0, 0}, {1e-4, 1}})}, {0, 1e-4}, 1e-6},
        {"far invisible series", {Ramp(0, 10), Series({{1e6, 0}, {2e6, 1}}, false)}, {0, 10}, 0.01},
        {"only non-finite points", {Series({{kNaN, 1}, {kInf, 2}})}, {0, 1}, 1.0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Chart Widget;
        Widget.SetModel(ModelOf(C.Data));
        // Setting a model does not place the view yet; that waits for EnsureViewInitialized.
        EXPECT_FALSE(Widget.Initialized());
        Widget.EnsureViewInitialized();
        EXPECT_TRUE(Widget.Initialized());
        EXPECT_EQ(Widget.View(), C.Want);
        EXPECT_DOUBLE_EQ(Widget.MinViewSpan, C.MinSpan);
        EXPECT_TRUE(Widget.Emitted.empty());
        // Once only: later data does not move an initialised view.
        Widget.pModel->AddSeries(Ramp(-50, 50));
        Widget.EnsureViewInitialized();
        EXPECT_EQ(Widget.View(), C.Want);
    }
}

TEST(view, SetViewXRangeClampsToSpanAndData)
{
    struct Case
    {
        const char* Name;
        GLLineChartSeries Data;
        View Asked, Want;
    };
    // Reversed bounds are swapped, a view that is too narrow grows at its maximum, and a view
    // outside the data is shifted with its width kept: 95 to 125 is 30 wide and becomes 70 to 100.
    // The view from -50 to 50 is exactly as wide as the data and so lands on 0 to 100. Bounds that
    // are not finite give 0 to 1 even when there is data.
    const Case Cases[] = {
        {"minimum span 2 on data 0 to 2000", Ramp(0, 2000, 100), {10, 10.5}, {10, 12}},
        {"wider than the data", Ramp(0, 100), {-50, 50}, {0, 100}},
        {"reversed", Ramp(0, 100), {8, 3}, {3, 8}},
        {"left of the data: shifted right", Ramp(0, 100), {-20, -10}, {0, 10}},
        {"right of the data: shifted left", Ramp(0, 100), {95, 125}, {70, 100}},
        {"inside: kept", Ramp(0, 100), {20, 30}, {20, 30}},
        {"not finite", Ramp(0, 100), {kNaN, 50}, {0, 1}},
        {"infinite", Ramp(0, 100), {-kInf, kInf}, {0, 1}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Chart Widget;
        Widget.SetModel(ModelOf({C.Data}));
        Widget.SetViewXRange(C.Asked.first, C.Asked.second, true);
        EXPECT_TRUE(Widget.Initialized());
        EXPECT_EQ(Widget.View(), C.Want);
        // The signal carries the clamped view, not the one asked for.
        EXPECT_EQ(Widget.Emitted, std::vector<View>{C.Want});
        Widget.SetViewXRange(C.Asked.first, C.Asked.second, false);
        EXPECT_EQ(Widget.Emitted.size(), 1u);
    }
}

// Shifting a view onto data far from zero rounds; the width still meets the minimum span.
TEST(view, LargeXKeepsTheMinimumSpan)
{
    struct Case
    {
        const char* Name;
        GLLineChartSeries Data;
        View Asked;
        double MaxWidth;
    };
    // Data 3600 wide gives a minimum span of 3.6, so the asked width of 1 has to grow; 3.7 leaves
    // room for rounding. At 1e17 half a unit vanishes in the sum, so the padded range would have
    // no width, and the next distinct double is 16 away.
    const Case Cases[] = {
        {"epoch seconds, view left of the data", Ramp(1.7e9, 1.7e9 + 3600, 60), {0, 1}, 3.7},
        {"epoch seconds, view right of the data", Ramp(1.7e9, 1.7e9 + 3600, 60), {2e9, 2e9 + 1}, 3.7},
        // The spacing of doubles there is 16.
        {"one point where the half-unit padding is lost", Series({{1e17, 1}}), {0, 1}, 16},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Chart Widget;
        Widget.SetModel(ModelOf({C.Data}));
        Widget.SetViewXRange(C.Asked.first, C.Asked.second, false);
        const auto [Min, Max] = Widget.View();
        // No tolerance here: rounding may make the view wider, but never narrower than the minimum
        // span.
        EXPECT_GE(Max - Min, Widget.MinViewSpan);
        EXPECT_LE(Max - Min, C.MaxWidth);
    }
}

TEST(view, MinViewSpanOfTheOwnerHoldsUntilRecomputed)
{
    Chart Widget;
    Widget.SetModel(ModelOf({Ramp(0, 100)}));
    EXPECT_DOUBLE_EQ(Widget.MinViewSpan, 0.1);
    // SetViewXRange takes the field as it stands, so a view 10 wide grows to 50.
    Widget.MinViewSpan = 50;
    Widget.SetViewXRange(10, 20, false);
    EXPECT_EQ(Widget.View(), View(10, 60));
    // NaN or infinite spans from the owner still give a finite, ordered view.
    for (const double Span : {kNaN, kInf, -3.0}) {
        Widget.MinViewSpan = Span;
        Widget.SetViewXRange(10, 20, false);
        EXPECT_TRUE(std::isfinite(Widget.View().first) && std::isfinite(Widget.View().second));
        EXPECT_LT(Widget.View().first, Widget.View().second);
    }
    // Fitting recomputes the span from the data, 100 / 1000 = 0.1, which also removes the unusable
    // value left by the loop.
    Widget.FitViewToData(false);
    EXPECT_DOUBLE_EQ(Widget.MinViewSpan, 0.1);
    EXPECT_EQ(Widget.View(), View(0, 100));
    EXPECT_TRUE(Widget.Emitted.empty());
    Widget.FitViewToData(true);
    EXPECT_EQ(Widget.Emitted, std::vector<View>{View(0, 100)});
}

TEST(view, FollowToEndSnapsAndEmitsEveryCall)
{
    auto Model = ModelOf({Ramp(0, 100)});
    Chart Widget;
    Widget.SetModel(Model);
    Widget.SetInfiniteMode(true);
    // The width of 10 set here is what the follow calls below carry along.
    Widget.SetViewXRange(90, 100, false);
    Widget.SetFollowToEnd(true);
    EXPECT_EQ(Widget.Emitted, std::vector<View>{View(90, 100)});

    // The chart is not told about the new point. The view moves only with the next follow call, to
    // 150 - 10 = 140.
    Model->MutableSeries()[0].Points.push_back({150, 150, ""});
    Widget.SetFollowToEnd(true);
    EXPECT_EQ(Widget.View(), View(140, 150));
    EXPECT_EQ(Widget.Emitted.back(), View(140, 150));
    // Unchanged data: still a snap and a signal.
    Widget.SetFollowToEnd(true);
    EXPECT_EQ(Widget.Emitted.size(), 3u);
    EXPECT_EQ(Widget.Emitted.back(), View(140, 150));

    // Off: stored, nothing moves, nothing emitted.
    Widget.SetFollowToEnd(false);
    EXPECT_FALSE(Widget.bFollowToEnd);
    EXPECT_EQ(Widget.Emitted.size(), 3u);

    // The owner's minimum span is recomputed first (0.15), so the view keeps its width.
    Widget.SetViewXRange(0, 10, false);
    // A span of 500 is wider than the data's 150, so if it were still in force the view could not
    // keep its width of 10.
    Widget.MinViewSpan = 500;
    Widget.SetFollowToEnd(true);
    EXPECT_DOUBLE_EQ(Widget.MinViewSpan, 0.15);
    EXPECT_EQ(Widget.View(), View(140, 150));
}

// Frames clamp without emitting: in infinite mode with follow-to-end the view's width sticks
// to the newest data; otherwise it stays where it was.
TEST(view, FramesClampWithoutEmitting)
{
    for (const bool bInfinite : {true, false}) {
        SCOPED_TRACE(bInfinite ? "infinite mode" : "finite mode");
        auto Model = ModelOf({Ramp(0, 100)});
        Chart Widget;
        Widget.SetModel(Model);
        Widget.SetInfiniteMode(bInfinite);
        // The field is set directly, since SetFollowToEnd(true) would snap and emit, and the test
        // ends by checking that nothing was emitted.
        Widget.bFollowToEnd = true;
        Widget.SetViewXRange(90, 100, false);
        Model->MutableSeries()[0].Points.push_back({150, 150, ""});
        Widget.ClampViewToData();
        EXPECT_EQ(Widget.View(), bInfinite ? View(140, 150) : View(90, 100));
        // Samples dropped at the front: the view is pushed inside what is left.
        Model->MutableSeries()[0].Points.erase(Model->MutableSeries()[0].Points.begin(),
                                               Model->MutableSeries()[0].Points.begin() + 95);
        // The 95 points from X = 0 to 94 are gone, so the data now starts at 95. The finite view
        // shifts from 90 to 95 with its width of 10; the infinite one already sits at the newest
        // point, 150.
        Widget.ClampViewToData();
        EXPECT_EQ(Widget.View(), bInfinite ? View(140, 150) : View(95, 105));
        EXPECT_TRUE(Widget.Emitted.empty());
    }
}

// The GPU monitor's refresh: six series rebuilt through MutableSeries, then SetFollowToEnd(true)
// while follow-to-end is on.
TEST(view, RefilledModelBetweenFollowCalls)
{
    auto Model = std::make_shared<GLLineChartModel>();
    Chart Widget;
    Widget.Init();
    Widget.SetModel(Model);
    Widget.SetInfiniteMode(true);
    Widget.SetFollowToEnd(true);
    Widget.SetSmoothLines(false);
    EXPECT_EQ(Widget.Emitted, std::vector<View>{View(0, 1)});  // no data yet

    // The series are emptied and filled in place, so no setter of the chart runs until the follow
    // call at the end, which has to come after the data is complete in order to snap to the new
    // end.
    auto Refill = [&](double From, double To) {
        Model->MutableSeries().clear();
        for (int I = 0; I < 6; ++I)
            Model->MutableSeries().push_back(Ramp(From, To));
        if (Widget.bFollowToEnd)
            Widget.SetFollowToEnd(true);
    };
    Refill(0, 60);
    // The view was 0 to 1 without data, and that width of 1 is carried to the new end.
    EXPECT_EQ(Widget.Emitted.back(), View(59, 60));
    // The follow calls have moved the view without marking it initialised, so this call still fits
    // it to the data.
    Widget.EnsureViewInitialized();  // the first frame: the whole data
    Widget.ClampViewToData();
    EXPECT_EQ(Widget.View(), View(0, 60));
    Refill(0, 100);
    // The width is now 60, so the end at 100 gives 40 to 100, and the end at 150 below gives 90 to
    // 150.
    EXPECT_EQ(Widget.Emitted.back(), View(40, 100));
    Refill(50, 150);  // the oldest samples dropped
    EXPECT_EQ(Widget.Emitted.back(), View(90, 150));
    Widget.ClampViewToData();
    EXPECT_EQ(Widget.View(), View(90, 150));
    // One signal from the first follow call and one from each of the three refills; the calls made
    // for frames add none.
    EXPECT_EQ(Widget.Emitted.size(), 4u);
    Widget.Destroy();
}

TEST(view, NullModels)
{
    Chart Widget;
    Widget.SetModel(nullptr);
    // An ASSERT, since the next line goes through the pointer.
    ASSERT_NE(Widget.pModel, nullptr);
    EXPECT_TRUE(Widget.pModel->Empty());
    Widget.EnsureViewInitialized();
    EXPECT_EQ(Widget.View(), View(0, 1));

    // An owner may also null the field itself: every rule treats it as no data.
    Widget.pModel = nullptr;
    Widget.SetViewXRange(3, 3.5, true);
    EXPECT_EQ(Widget.View(), View(3, 4));
    Widget.SetFollowToEnd(true);
    Widget.FitViewToData(true);
    EXPECT_EQ(Widget.View(), View(0, 1));
    EXPECT_DOUBLE_EQ(Widget.MinViewSpan, 1.0);
    // One signal each from SetViewXRange, SetFollowToEnd and FitViewToData: having no model does
    // not silence them.
    EXPECT_EQ(Widget.Emitted.size(), 3u);

    // Init gives a model only when there is none.
    auto Own = std::make_shared<GLLineChartModel>();
    Chart WithModel;
    WithModel.SetModel(Own);
    WithModel.Init();
    EXPECT_EQ(WithModel.pModel, Own);
    WithModel.Destroy();
    // Here the field is still null from above, so Init has to supply a model.
    Widget.Init();
    EXPECT_NE(Widget.pModel, nullptr);
    Widget.Destroy();
}

TEST(view, SettersClearTheHover)
{
    using Setter = void (*)(Chart&);
    // Lambdas without captures convert to plain function pointers, so one table can hold them all.
    // Each setter runs twice on the same chart: the first call finds a hover and signals -1, the
    // second finds none and must stay silent.
    const std::pair<const char*, Setter> Cases[] = {
        {"SetModel", [](Chart& C) { C.SetModel(nullptr); }},
        {"SetSmoothLines", [](Chart& C) { C.SetSmoothLines(false); }},
        {"SetInfiniteMode", [](Chart& C) { C.SetInfiniteMode(true); }},
        {"SetFollowToEnd", [](Chart& C) { C.SetFollowToEnd(false); }},
        {"SetViewXRange", [](Chart& C) { C.SetViewXRange(0, 1, false); }},
        {"FitViewToData", [](Chart& C) { C.FitViewToData(false); }},
    };
    for (const auto& [Name, Set] : Cases) {
        SCOPED_TRACE(Name);
        Chart Widget;
        Widget.ShowHover();
        Set(Widget);
        EXPECT_FALSE(Widget.HoverActive());
        EXPECT_EQ(Widget.HoverSignals, std::vector<std::int32_t>{-1});
        Set(Widget);  // nothing active: no signal
        EXPECT_EQ(Widget.HoverSignals.size(), 1u);
    }
    // Area mode differs from the setters in the table: it leaves the hover as it is.
    Chart Widget;
    Widget.ShowHover();
    Widget.SetAreaMode(true);
    EXPECT_TRUE(Widget.HoverActive());
}

TEST(view, PaletteFromTheTheme)
{
    Chart Widget;
    EXPECT_EQ(Widget.pBackgroundColor, nullptr);
    // The colours exist only between Init and Destroy, so the pointers are checked for null before
    // and after, and are followed only in between.
    Widget.Init();
    EXPECT_EQ(Widget.pBackgroundColor->Alpha, GLTheme::OverlaySurfaceColor().Alpha);
    EXPECT_EQ(Widget.pAxisColor->R, GLTheme::MutedTextColor().R);
    EXPECT_EQ(Widget.pAxisColor->Alpha, 1.0f);
    EXPECT_EQ(Widget.pTooltipBorderColor->G, GLTheme::SemanticAccent(GLTheme::ToneWarning).G);
    Widget.Destroy();
    EXPECT_EQ(Widget.pBackgroundColor, nullptr);
    EXPECT_EQ(Widget.pTooltipBorderColor, nullptr);
}

} // namespace
