// GLPieChart: model and drawable rule, life cycle, hover found in the drawing pass and its
// signal, pointer tests, the layout (legend width and font fitting, title band, disc), wedges,
// legend rows, total line, tooltip placement and GL state, read from the recording renderer
// with the real text renderer.
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "chart_screen.h"
#include "core/tarvik.h"
#include "piebar_probe.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/glpiechart_view.h"

namespace {

using widgets_test::RendCall;
using SliceEmitted = std::tuple<int, std::string, double, double>;
namespace View = GLPieChartView;

constexpr double kPi = 3.14159265358979323846;

// Holds one chart, the model it shares with the test, and a record of its hover signals. The hover
// is found during the drawing pass, so a test first places the pointer and then draws; moving the
// pointer alone changes nothing. The centre, radius and legend rows also come from the last pass,
// which is why most tests draw once before they work out a point to hover.
class PieBase : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Chart = Add<ProbePie>(1, 0.1, 0.1, 0.9, 0.9);
        // The test keeps its own pointer to the model, so it can edit slices in place and see the
        // effect at the next pass.
        Model = std::make_shared<GLPieChartModel>();
        Chart->SetModel(Model);
        Chart->SignalHoverSlice.connect([this](std::int32_t I, std::string N, double V, double P) {
            Signals.emplace_back(int(I), std::move(N), V, P);
        });
        // Colours of their own, so that calls can be told apart (the theme shares some).
        *Chart->pTitleColor = GLColor(0.9f, 0.1f, 0.9f, 1.0f);
        *Chart->pLegendBorderColor = GLColor(0.1f, 0.9f, 0.9f, 1.0f);
        // Parks the pointer outside the chart, whose edges are at 0.8, so that the first pass
        // finds no hover.
        PointAt(-0.99, 0.99);
    }

    // This rectangle matches the 0.1 to 0.9 given to Add: 2 x 0.1 - 1 = -0.8 and 2 x 0.9 - 1 =
    // 0.8.
    void DrawChart() { DrawAt(*Chart, -0.8, 0.8, 0.8, -0.8); }
    // The pointer at an NDC point, without the host's pointer processing (the chart is no
    // hit for its host outside transform editing, so the host would send it a mouse-out).
    void PointAt(double X, double Y)
    {
        // Turns NDC into the index of the nearest pixel. Pixel centres lie half a pixel in, hence
        // the 0.5 taken off, and Y is flipped because rows count downwards. The pointer can
        // therefore be up to half a pixel away from the point asked for, so tests should stay
        // clear of exact edges.
        PointerFrame(int(std::lround((X + 1.0) * 0.5 * kW - 0.5)), int(std::lround((1.0 - Y) * 0.5 * kH - 0.5)),
                     false);
    }
    // The pointer at an NDC point, then a drawing pass.
    void HoverAt(double X, double Y)
    {
        PointAt(X, Y);
        DrawChart();
    }
    // The values add up to 100, so each value is also its percentage, and the shares are 0.3, 0.1
    // and 0.6.
    void Abc()
    {
        Model->SetSlices({MakeSlice("A", 30), MakeSlice("B", 10), MakeSlice("C", 60)});
    }
    // A point at a fraction of the radius, angle in degrees.
    double PolarX(double Deg, double Frac = 0.5) const
    {
        return Chart->PieCenterX + Frac * Chart->PieRadius * std::cos(Deg * kPi / 180);
    }
    double PolarY(double Deg, double Frac = 0.5) const
    {
        return Chart->PieCenterY + Frac * Chart->PieRadius * std::sin(Deg * kPi / 180);
    }

    ProbePie* Chart = nullptr;
    std::shared_ptr<GLPieChartModel> Model;
    std::vector<SliceEmitted> Signals;
};

// Two empty fixtures on the same base only serve to give the tests two suite names.
class pie_model : public PieBase {};
class pie_draw : public PieBase {};

// What the signal carries when a hover ends: no index, no name, zero value and share.
const SliceEmitted kNoSlice{-1, "", 0.0, 0.0};

// ---- Model, life cycle, signals ------------------------------------------------------------

TEST_F(pie_model, DefaultsAndLifeCycle)
{
    // A chart outside the fixture and without Init, so the fields checked below are the
    // constructor's defaults.
    ProbePie Fresh(7);
    EXPECT_STREQ(Fresh.GetStateType(), "pie_chart");
    EXPECT_EQ(Fresh.Hover.SliceIndex, -1);
    EXPECT_FALSE(Fresh.Hover.bActive);
    EXPECT_EQ(Fresh.EmptyText, "No pie data");
    EXPECT_EQ(Fresh.PaddingPx, 10.0);
    EXPECT_EQ(Fresh.PieRadiusFrac, 0.88);
    EXPECT_EQ(Fresh.LegendWidthFrac, 0.4);
    EXPECT_EQ(Fresh.HoverOffsetPx, 8.0);
    EXPECT_EQ(Fresh.BorderWidth, 5.0);
    EXPECT_EQ(Fresh.FontPx, 0);
    EXPECT_EQ(Fresh.pModel, nullptr);
    EXPECT_EQ(Fresh.pBackgroundColor, nullptr);
    // A pass before Init draws nothing.
    Rend.Clear();
    Fresh.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_TRUE(Rend.Calls().empty());

    // Init supplies both the colours and an empty model, which were null until now.
    ASSERT_TRUE(Fresh.Init());
    ASSERT_NE(Fresh.pModel, nullptr);
    EXPECT_TRUE(widgets_test::SameColour(*Fresh.pBackgroundColor, GLTheme::OverlaySurfaceColor()));
    EXPECT_TRUE(widgets_test::SameColour(*Fresh.pTooltipBackColor, GLColor(0.03f, 0.04f, 0.07f, 0.96f)));
    Fresh.Destroy();
    EXPECT_EQ(Fresh.pBackgroundColor, nullptr);
    EXPECT_EQ(Fresh.pTooltipBorderColor, nullptr);
    // The second Destroy has to cope with colours that are already gone. The model outlives both
    // calls.
    Fresh.Destroy();
    EXPECT_NE(Fresh.pModel, nullptr);
}

TEST_F(pie_model, DrawableRuleAndTotal)
{
    const double NaN = std::nan(""), Inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double Value;
        bool bVisible, bDrawable;
    };
    // A slice is drawn when it is visible and its value is finite and above zero. There is no
    // lower threshold: 1e-300 still counts.
    const Case Cases[] = {{5, true, true}, {0, true, false},  {-5, true, false}, {NaN, true, false},
                          {Inf, true, false}, {-Inf, true, false}, {5, false, false}, {1e-300, true, true}};
    for (const Case& C : Cases) {
        GLPieChartModel M;
        M.AddSlice(MakeSlice("x", C.Value, C.bVisible));
        EXPECT_EQ(GLPieChartModel::IsDrawable(M.GetSlices()[0]), C.bDrawable) << C.Value;
        EXPECT_EQ(M.Empty(), !C.bDrawable) << C.Value;
        EXPECT_EQ(M.GetTotalValue(), C.bDrawable ? C.Value : 0.0) << C.Value;
    }
    GLPieChartModel M;
    M.SetSlices({MakeSlice("a", 0), MakeSlice("b", 2, false), MakeSlice("c", 3), MakeSlice("d", NaN),
                 MakeSlice("e", 4)});
    // Only 3 and 4 count. The NaN has to be left out of the sum, since adding it would make the
    // whole total NaN.
    EXPECT_EQ(M.GetTotalValue(), 7.0);
    // Model indices of the drawable slices are kept.
    const std::vector<View::SliceDrawInfo> S = View::BuildSlices(M);
    ASSERT_EQ(S.size(), 2u);
    // The two drawable slices are third and fifth in the model, and those positions are what hover
    // and legend report.
    EXPECT_EQ(S[0].Index, 2u);
    EXPECT_EQ(S[1].Index, 4u);
    M.Clear();
    EXPECT_TRUE(M.Empty());
    EXPECT_EQ(M.GetTotalValue(), 0.0);
}

TEST_F(pie_model, SetModelAndMouseOutClearTheHover)
{
    Abc();
    // This pass supplies the centre and radius that PolarX and PolarY need on the next line.
    DrawChart();
    HoverAt(PolarX(0), PolarY(0));
    ASSERT_TRUE(Chart->Hover.bActive);
    // The hovering pass has already signalled slice A, which must not be mistaken for the
    // mouse-out's signal.
    Signals.clear();

    // Mouse-out: (-1, "", 0, 0) exactly once.
    Chart->EventMouseOut();
    Chart->EventMouseOut();
    EXPECT_EQ(Signals, std::vector<SliceEmitted>{kNoSlice});
    EXPECT_FALSE(Chart->bHasMouseOver);

    // A null model: a valid empty one, no hover, no signal.
    HoverAt(PolarX(0), PolarY(0));
    ASSERT_TRUE(Chart->Hover.bActive);
    Signals.clear();
    Chart->SetModel(nullptr);
    ASSERT_NE(Chart->pModel, nullptr);
    EXPECT_TRUE(Chart->pModel->Empty());
    EXPECT_FALSE(Chart->Hover.bActive);
    EXPECT_EQ(Chart->Hover.SliceIndex, -1);
    EXPECT_TRUE(Signals.empty());
}

TEST_F(pie_model, AnglesAndHoverAroundTheCentre)
{
    Abc();
    const std::vector<View::SliceDrawInfo> S = View::BuildSlices(*Model);
    ASSERT_EQ(S.size(), 3u);
    // Angles start at -90 degrees, straight below the centre, and each slice adds its share of
    // 360: 108 for A, 36 for B and 216 for C, which ends at 270 and closes the turn.
    const double Ends[][2] = {{-90, 18}, {18, 54}, {54, 270}};
    for (std::size_t I = 0; I < 3; ++I) {
        EXPECT_NEAR(S[I].StartAngle * 180 / kPi, Ends[I][0], 1e-9);
        EXPECT_NEAR((S[I].StartAngle + S[I].SweepAngle) * 180 / kPi, Ends[I][1], 1e-9);
        EXPECT_NEAR(S[I].MidAngle, S[I].StartAngle + 0.5 * S[I].SweepAngle, 1e-12);
    }
    EXPECT_DOUBLE_EQ(S[1].Percent, 0.1);

    DrawChart();
    struct Case
    {
        double Deg;
        int Index;
        const char* Name;
        double Value, Share;
    };
    // The directions -89 and 269 lie one degree either side of the seam where C ends and A begins.
    // 180 and 269 can also be read as -180 and -91, so the pointer's angle has to be brought into
    // the same turn as the slice before the two are compared.
    const Case Cases[] = {{0, 0, "A", 30, 0.3}, {90, 2, "C", 60, 0.6}, {180, 2, "C", 60, 0.6},
                          {-89, 0, "A", 30, 0.3}, {36, 1, "B", 10, 0.1}, {269, 2, "C", 60, 0.6}};
    for (const Case& C : Cases) {
        // A pass with a hover signals each time, so the list is emptied to show that one pass
        // gives exactly one signal.
        Signals.clear();
        HoverAt(PolarX(C.Deg), PolarY(C.Deg));
        ASSERT_TRUE(Chart->Hover.bActive) << C.Deg;
        EXPECT_FALSE(Chart->Hover.bLegend);
        EXPECT_EQ(Chart->Hover.SliceIndex, C.Index) << C.Deg;
        ASSERT_EQ(Signals.size(), 1u);
        EXPECT_EQ(Signals[0], (SliceEmitted{C.Index, C.Name, C.Value, C.Share})) << C.Deg;
    }

    // Tooltip of A with and without a label; the anchor at three quarters of the radius.
    HoverAt(PolarX(0), PolarY(0));
    EXPECT_EQ(Chart->Hover.Tooltip, "A  30.00  30.0%");
    // The anchor belongs to the slice and not to the pointer: the pointer is at 0 degrees, while
    // the middle of A is at -90 + 54 = -36.
    const double Mid = S[0].MidAngle;
    EXPECT_NEAR(Chart->Hover.AnchorX, Chart->PieCenterX + 0.75 * Chart->PieRadius * std::cos(Mid), 1e-12);
    EXPECT_NEAR(Chart->Hover.AnchorY, Chart->PieCenterY + 0.75 * Chart->PieRadius * std::sin(Mid), 1e-12);
    Model->MutableSlices()[0].Label = "first";
    // The pointer has not moved; drawing again is enough to rebuild the tooltip from the changed
    // slice.
    DrawChart();
    EXPECT_EQ(Chart->Hover.Tooltip, "A  30.00  30.0%  first");
    // An unnamed slice is shown as "Slice" but reported with its own (empty) name.
    Model->MutableSlices()[0].Name.clear();
    Signals.clear();
    DrawChart();
    EXPECT_EQ(Chart->Hover.Tooltip, "Slice  30.00  30.0%  first");
    EXPECT_EQ(Chart->Hover.Name, "");
    EXPECT_EQ(std::get<1>(Signals.at(0)), "");
}

TEST_F(pie_model, HiddenSlicesKeepTheirIndex)
{
    // Only A and C are drawable and add up to 100. A covers -90 to 18 degrees and C the rest up to
    // 270, so the pointer at -45 is on model index 1 and at 180 on index 3.
    Model->SetSlices({MakeSlice("zero", 0), MakeSlice("A", 30), MakeSlice("hidden", 50, false), MakeSlice("C", 70)});
    DrawChart();
    HoverAt(PolarX(-45), PolarY(-45));
    EXPECT_EQ(Chart->Hover.SliceIndex, 1);
    HoverAt(PolarX(180), PolarY(180));
    EXPECT_EQ(Chart->Hover.SliceIndex, 3);
    EXPECT_EQ(Chart->LegendRows.size(), 2u);
}

TEST_F(pie_model, SingleSliceHoversEverywhereInside)
{
    Model->SetSlices({MakeSlice("only", 5)});
    DrawChart();
    // A slice with the whole turn starts and ends in the same direction, so a plain comparison of
    // angles could miss it at the seam. At fraction 0 the pointer is on the centre, where there is
    // hardly a direction to compare. The 0.97 keeps the rounded pixel inside the rim.
    for (const double Deg : {-90.0, -89.9, 0.0, 90.0, 179.0, 269.99})
        for (const double Frac : {0.0, 0.5, 0.97}) {
            HoverAt(PolarX(Deg, Frac), PolarY(Deg, Frac));
            EXPECT_EQ(Chart->Hover.SliceIndex, 0) << Deg << " " << Frac;
        }
    HoverAt(PolarX(0, 1.1), PolarY(0, 1.1));
    EXPECT_FALSE(Chart->Hover.bActive);
}

TEST_F(pie_model, SignalEveryFrameThenOnceOnLeaving)
{
    Abc();
    DrawChart();
    Signals.clear();
    const double X = PolarX(0), Y = PolarY(0);
    for (int I = 0; I < 3; ++I)
        HoverAt(X, Y);
    // Three passes with the pointer at rest give three equal signals: a listener hears the slice
    // on every frame, not only when it changes.
    EXPECT_EQ(Signals, std::vector<SliceEmitted>(3, SliceEmitted{0, "A", 30.0, 0.3}));
    Signals.clear();
    // Into the margin: once, then nothing.
    HoverAt(-0.795, 0.795);
    HoverAt(-0.795, 0.795);
    EXPECT_EQ(Signals, std::vector<SliceEmitted>{kNoSlice});

    // A model emptied while hovered: the empty pass clears with the signal, once.
    HoverAt(X, Y);
    Signals.clear();
    // Each slice leaves by a different rule: hidden, zero and negative. None is removed from the
    // model, yet nothing remains to be drawn.
    Model->MutableSlices()[0].bVisible = false;
    Model->MutableSlices()[1].Value = 0;
    Model->MutableSlices()[2].Value = -1;
    DrawChart();
    DrawChart();
    EXPECT_EQ(Signals, std::vector<SliceEmitted>{kNoSlice});
}

TEST_F(pie_model, PointerTests)
{
    Abc();
    DrawChart();
    const double X = Chart->PieCenterX, Y = Chart->PieCenterY;
    // Outside transform editing the chart is never a hit.
    App.bAllowTransformEdit = false;
    EXPECT_FALSE(Chart->ContainsPoint(X, Y));
    App.bAllowTransformEdit = true;
    // In transform editing the whole rectangle is a hit, corners included, whatever is drawn
    // there.
    EXPECT_TRUE(Chart->ContainsPoint(X, Y));
    EXPECT_TRUE(Chart->ContainsPoint(-0.8, 0.8));
    EXPECT_FALSE(Chart->ContainsPoint(-0.81, 0.0));
    App.bAllowTransformEdit = false;

    ASSERT_EQ(Chart->LegendRows.size(), 3u);
    const GLPieChart::LegendRow& Row = Chart->LegendRows[1];
    struct Case
    {
        double X, Y;
        bool bHit;
    };
    // Interactive are the disc and the legend rows, not the whole legend: the point one pixel
    // inside the lower left corner of its box misses, as the rows start 8 px in. The fractions
    // 0.99 and 1.02 test both sides of the rim, and the last two points lie in the chart's margin.
    const Case Cases[] = {{X, Y, true},
                          {PolarX(45, 0.99), PolarY(45, 0.99), true},
                          {PolarX(45, 1.02), PolarY(45, 1.02), false},
                          {Row.X1, Row.Y1, true},
                          {0.5 * (Row.X1 + Row.X2), 0.5 * (Row.Y1 + Row.Y2), true},
                          {Chart->LegendX1 + PxW, Chart->LegendY2 + PxH, false},
                          {-0.79, 0.79, false},
                          {0.79, -0.79, false}};
    for (const Case& C : Cases)
        EXPECT_EQ(Chart->IsInteractivePoint(C.X, C.Y), C.bHit) << C.X << ", " << C.Y;

    // MouseProcessing follows the interactive area; an inactive chart leaves the flag alone.
    PointAt(X, Y);
    Chart->MouseProcessing();
    EXPECT_TRUE(Chart->bHasMouseOver);
    // The pointer has now left the interactive area, but the flag stays set while the chart is
    // inactive or invisible. It is cleared by the first call made with both restored.
    PointAt(-0.79, 0.79);
    Chart->bActive = false;
    Chart->MouseProcessing();
    EXPECT_TRUE(Chart->bHasMouseOver);
    Chart->bActive = true;
    Chart->bVisible = false;
    Chart->MouseProcessing();
    EXPECT_TRUE(Chart->bHasMouseOver);
    Chart->bVisible = true;
    Chart->MouseProcessing();
    EXPECT_FALSE(Chart->bHasMouseOver);
    // The chart never claims the cursor.
    EXPECT_FALSE(App.IsChildWindowCursorClaimed());
}

// ---- Texts and layout ----------------------------------------------------------------------

TEST_F(pie_draw, ValueTexts)
{
    const double NaN = std::nan(""), Inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        double V;
        const char *Legend, *Chart;
    };
    // The legend text has at most one decimal and drops a zero one, so 7.0000001 becomes 7; the
    // chart text always keeps two. The value -2.25 is an exact tie at one decimal and goes to the
    // even digit, giving -2.2.
    const Case Cases[] = {{2.5, "2.5", "2.50"}, {1.0 / 3.0, "0.3", "0.33"}, {7.0000001, "7", "7.00"},
                          {30, "30", "30.00"},  {100, "100", "100.00"},     {NaN, "?", "?"},
                          {Inf, "?", "?"},      {-2.25, "-2.2", "-2.25"}};
    for (const Case& C : Cases) {
        EXPECT_EQ(View::FormatLegendValue(C.V), C.Legend) << C.V;
        EXPECT_EQ(View::FormatChartValue(C.V), C.Chart) << C.V;
    }
    EXPECT_EQ(View::FormatChartPercent(0.3), "30.0%");
    EXPECT_EQ(View::FormatChartPercent(1.0 / 3.0), "33.3%");
    EXPECT_EQ(View::FormatChartPercent(NaN), "?");
    // Never longer than 63 characters.
    EXPECT_LE(View::FormatChartValue(1e300).size(), 63u);

    Abc();
    // The slice list carries indices into the model, so both arguments have to come from the same
    // state of it.
    const std::vector<View::LegendDisplayRow> Rows = View::BuildLegendTexts(*Model, View::BuildSlices(*Model));
    ASSERT_EQ(Rows.size(), 3u);
    const char* Want[][3] = {{"A", "30", "30.0%"}, {"B", "10", "10.0%"}, {"C", "60", "60.0%"}};
    for (std::size_t I = 0; I < 3; ++I) {
        EXPECT_EQ(Rows[I].Name, Want[I][0]);
        EXPECT_EQ(Rows[I].Value, Want[I][1]);
        EXPECT_EQ(Rows[I].Percent, Want[I][2]);
    }
}

TEST_F(pie_draw, AngleRoutines)
{
    // Angles are brought into the turn from 0 to 2 pi by whole turns: -pi/2 becomes 3/2 pi, and 5
    // pi becomes pi.
    EXPECT_NEAR(View::NormalizeAngle(-kPi / 2), 1.5 * kPi, 1e-12);
    EXPECT_NEAR(View::NormalizeAngle(5 * kPi), kPi, 1e-12);
    struct Case
    {
        double A, S, E;
        bool bIn;
    };
    // The range may start below zero, and its end belongs to it: 0.1 is inside -pi/2 to 0.1, while
    // 4.0001 is outside 2 to 4. A range of a full turn takes in every angle tried, even 7, which
    // is beyond 2 pi.
    const Case Cases[] = {{0, -kPi / 2, 0.1, true},      {-0.1, -kPi / 2, 0.1, true}, {1, -kPi / 2, 0.1, false},
                          {0.1, -kPi / 2, 0.1, true},    {3, 2, 4, true},            {4.0001, 2, 4, false},
                          {1, -kPi / 2, 1.5 * kPi, true}, {7, 0, 2 * kPi, true}};
    for (const Case& C : Cases)
        EXPECT_EQ(View::AngleInRange(C.A, C.S, C.E), C.bIn) << C.A << " " << C.S << " " << C.E;
}

TEST_F(pie_draw, LegendWidthRule)
{
    struct Case
    {
        double ContentPx, Frac, Want;
    };
    // The fraction is held between 0.25 and 0.65, so 0.9 of 1000 gives 650 and 0.1 gives 250. The
    // legend also has to leave 220 px for the disc: 0.65 of 500 would be 325, but only 280 remain.
    // The minimum of 155 px wins over both, even when the content is just 100 px wide.
    const Case Cases[] = {{375, 0.25, 155}, {375, 0.4, 155}, {375, 0.9, 155}, {300, 0.65, 155}, {1000, 0.9, 650},
                          {1000, 0.65, 650}, {1000, 0.1, 250}, {1000, 0.25, 250}, {500, 0.65, 280}, {100, 0.4, 155}};
    for (const Case& C : Cases)
        EXPECT_DOUBLE_EQ(View::LegendWidthPx(C.ContentPx, C.Frac), C.Want) << C.ContentPx << " " << C.Frac;
}

TEST_F(pie_draw, LegendFontStepsDownToEight)
{
    // Simple metrics with known results: at 15 px a cell is 15 / 2 = 7 wide in whole numbers and
    // 19 high.
    auto Cell = [](int Px, bool bHeight) { return bHeight ? Px + 4 : Px / 2; };
    const std::vector<View::LegendDisplayRow> Short{{"A", "30", "30.0%"}};
    // Fits at once: one below the text size, the box shrunk to its contents (not below 155).
    View::LegendFit Fit = View::FitLegend(Short, 300, 400, 16, 4, Cell);
    EXPECT_EQ(Fit.FontPx, 15);
    EXPECT_EQ(Fit.CellW, 7);
    EXPECT_DOUBLE_EQ(Fit.WidthPx, 155.0);
    // Forty rows in 300 px: 12 + 40 x (h + 8) + 39 x 4 <= 300 never holds, so 8 is taken.
    std::vector<View::LegendDisplayRow> Many(40, View::LegendDisplayRow{"Name", "1", "2.5%"});
    Fit = View::FitLegend(Many, 300, 300, 16, 4, Cell);
    // Even at 8 px, where a cell is 12 high, the rows need 12 + 40 x 20 + 39 x 4 = 968 px. The
    // search stops at 8 whether or not the rows fit.
    EXPECT_EQ(Fit.FontPx, 8);
    // Ten rows fit at 13 px: 12 + 10 x 25 + 9 x 4 = 298.
    Fit = View::FitLegend(std::vector<View::LegendDisplayRow>(10, Many[0]), 300, 300, 16, 4, Cell);
    // At 14 px a row would be 26 high and the sum 12 + 260 + 36 = 308, over the 300 allowed, so 13
    // is the first size that fits.
    EXPECT_EQ(Fit.FontPx, 13);
    // A long name widens the box up to the allowed width, not beyond.
    const std::vector<View::LegendDisplayRow> Long{{std::string(200, 'x'), "1", "100.0%"}};
    Fit = View::FitLegend(Long, 260, 400, 16, 4, Cell);
    // At 8 px the 200 letters still need 800 px, so width alone also drives the font down to the
    // minimum.
    EXPECT_EQ(Fit.FontPx, 8);
    EXPECT_DOUBLE_EQ(Fit.WidthPx, 260.0);

    // In the widget: many slices in a low chart step down to 8 px and run below the box.
    std::vector<GLPieChartSlice> Slices;
    for (int I = 0; I < 40; ++I)
        Slices.push_back(MakeSlice("Slice name", 1.0 + I));
    Model->SetSlices(Slices);
    DrawAt(*Chart, -0.8, 0.3, 0.8, -0.3);
    EXPECT_EQ(Chart->LegendFontPx, 8);
    ASSERT_EQ(Chart->LegendRows.size(), 40u);
    // The last row ends below the box, as NDC grows upwards: rows that do not fit are still laid
    // out.
    EXPECT_LT(Chart->LegendRows.back().Y2, Chart->LegendY2);
    EXPECT_TRUE(AllFinite(Rend));
}

TEST_F(pie_draw, LayoutOfContentLegendAndDisc)
{
    Abc();
    DrawChart();
    // Content 780 px wide: legend at most 312 px, shrunk to its contents, at least 155.
    const double LegendPx = (Chart->LegendX2 - Chart->LegendX1) / PxW;
    EXPECT_GE(LegendPx, 155.0 - 1e-9);
    // The limit is the default fraction of 0.4 times the 780 px of content.
    EXPECT_LE(LegendPx, 312.0 + 1e-9);
    EXPECT_NEAR(Chart->LegendX2, 0.8 - 10 * PxW, 1e-12);
    EXPECT_NEAR(Chart->LegendY1, 0.8 - 10 * PxH, 1e-12);
    EXPECT_NEAR(Chart->LegendY2, -0.8 + 10 * PxH, 1e-12);
    // The disc fills the pie area's smaller side (the height) by 0.88.
    const double PieAreaW = Chart->LegendX1 - 12 * PxW - (-0.8 + 10 * PxW);
    EXPECT_NEAR(Chart->PieCenterX, -0.8 + 10 * PxW + PieAreaW / 2, 1e-12);
    EXPECT_NEAR(Chart->PieCenterY, 0.0, 1e-12);
    // The content is 1.6 high less 10 px of padding at top and bottom. The 0.88 is a share of the
    // diameter, hence the factor 0.5 for the radius.
    EXPECT_NEAR(Chart->PieRadius, 0.5 * 0.88 * std::min(PieAreaW, 1.6 - 20 * PxH), 1e-12);
    // Rows: (cell + 8) px high, 4 px apart, from 6 px below the content top, 8 px in.
    ASSERT_EQ(Chart->LegendRows.size(), 3u);
    const int Cell = Text->GetCellHeight(Chart->LegendFontPx);
    EXPECT_EQ(Chart->LegendFontPx, Rend.FontSmallPx - 1);
    for (std::size_t I = 0; I < 3; ++I) {
        const GLPieChart::LegendRow& R = Chart->LegendRows[I];
        EXPECT_EQ(R.SliceIndex, int(I));
        EXPECT_NEAR(R.Y1, Chart->LegendY1 - 6 * PxH - double(I) * (Cell + 8 + 4) * PxH, 1e-9);
        EXPECT_NEAR(R.Y1 - R.Y2, (Cell + 8) * PxH, 1e-9);
        EXPECT_NEAR(R.X1, Chart->LegendX1 + 8 * PxW, 1e-12);
        EXPECT_NEAR(R.X2, Chart->LegendX2 - 8 * PxW, 1e-12);
    }
    // Legend box, its outline, three swatches.
    EXPECT_EQ(CallsIn("drawRect", *Chart->pLegendBackColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawPolyline", *Chart->pLegendBorderColor).size(), 1u);
    // Total line "Total: 100.00" (13 cells) centred under the disc, in the label colour.
    const std::vector<RendCall> Labels = TextCalls(*Chart->pLabelColor);
    ASSERT_EQ(Labels.size(), 1u);
    // One quad per character, with the space counted: 7 for "Total: " and 6 for "100.00".
    ASSERT_EQ(Labels[0].Quads.size(), 13u);
    const double TextMid = 0.5 * (Labels[0].Quads.front().X1 + Labels[0].Quads.back().X2);
    EXPECT_NEAR(TextMid, Chart->PieCenterX, 3 * PxW);

    // Without a legend the disc is centred in the whole content area; nothing to hover there.
    Chart->bShowLegend = false;
    DrawChart();
    EXPECT_NEAR(Chart->PieCenterX, 0.0, 1e-12);
    EXPECT_TRUE(Chart->LegendRows.empty());
    EXPECT_EQ(CallsIn("drawRect", *Chart->pLegendBackColor).size(), 0u);
    // This point was inside the legend before. It is outside the disc, whose radius is at most 0.5
    // x 0.88 x 1.6 = 0.704.
    HoverAt(0.75, 0.0);
    EXPECT_FALSE(Chart->Hover.bActive);
}

TEST_F(pie_draw, TitleBand)
{
    Abc();
    DrawChart();
    // The layout without a title is the baseline from which the title's share is measured.
    const double Plain = Chart->LegendY1;
    EXPECT_NEAR(Plain, 0.8 - 10 * PxH, 1e-12);
    Chart->Title = "Shares";
    DrawChart();
    const int TitlePx = GLTheme::ScaleTextPx(Rend.FontSmallPx + 2, 8, 160);
    const double TitleCellH = Text->GetCellHeight(TitlePx);
    // The title takes its cell height and 6 px from the top of the content, and the legend box
    // moves down by exactly that much.
    EXPECT_NEAR(Chart->LegendY1, Plain - (TitleCellH + 6) * PxH, 1e-12);
    const std::vector<RendCall> Titles = TextCalls(*Chart->pTitleColor);
    ASSERT_EQ(Titles.size(), 1u);
    EXPECT_EQ(Titles[0].Quads.size(), 6u);
}

TEST_F(pie_draw, WedgesStepsAndHoverShift)
{
    // A full disc in 72 steps; a tiny slice in 10.
    EXPECT_EQ(View::WedgeSteps(2 * kPi), 72);
    EXPECT_EQ(View::WedgeSteps(0.001), 10);
    // Half a turn takes 36 steps, so a step covers 5 degrees. The minimum of 10 also catches NaN,
    // which must not reach a conversion to a whole number, as that is undefined in C++.
    EXPECT_EQ(View::WedgeSteps(kPi), 36);
    EXPECT_EQ(View::WedgeSteps(std::nan("")), 10);
    // The big slice falls just short of a full turn and still gets all 72 steps, because a started
    // step counts as a whole one.
    Model->SetSlices({MakeSlice("big", 1000), MakeSlice("tiny", 0.01)});
    Model->MutableSlices()[0].FillColor = GLColor(1, 0, 0, 1);
    Model->MutableSlices()[1].FillColor = GLColor(0, 1, 0, 1);
    DrawChart();
    const std::vector<RendCall> Big = CallsIn("drawTriangles", GLColor(1, 0, 0, 1));
    const std::vector<RendCall> Tiny = CallsIn("drawTriangles", GLColor(0, 1, 0, 1));
    ASSERT_EQ(Big.size(), 1u);
    ASSERT_EQ(Tiny.size(), 1u);
    // Each step is one triangle of three points, and each point is an X and a Y: six numbers per
    // step.
    EXPECT_EQ(Big[0].Points.size(), 72u * 6u);
    EXPECT_EQ(Tiny[0].Points.size(), 10u * 6u);
    // The first arc point of the first wedge lies straight below the centre.
    EXPECT_NEAR(Big[0].Points[2], Chart->PieCenterX, 1e-6);
    // Numbers 0 and 1 of the list are the centre, so 2 and 3 are the first point on the arc, at
    // -90 degrees.
    EXPECT_NEAR(Big[0].Points[3], Chart->PieCenterY - Chart->PieRadius, 1e-6);

    // Hovered from the disc: 8 px out along the middle angle, a 3-px outline in the hover colour.
    Abc();
    DrawChart();
    HoverAt(PolarX(0), PolarY(0));
    const double Mid = View::BuildSlices(*Model)[0].MidAngle;
    std::vector<RendCall> Hot = CallsIn("drawPolyline", *Chart->pHoverColor);
    // The wedge outline and the swatch outline of its row.
    ASSERT_EQ(Hot.size(), 2u);
    EXPECT_FLOAT_EQ(Hot[0].Args.at(0), 3.0f);
    // The outline starts at the wedge's tip, so its first point shows how far the wedge has moved.
    // Both axes use PxW, which keeps the shift along the middle angle in NDC.
    EXPECT_NEAR(Hot[0].Points[0], Chart->PieCenterX + 8 * PxW * std::cos(Mid), 1e-6);
    EXPECT_NEAR(Hot[0].Points[1], Chart->PieCenterY + 8 * PxW * std::sin(Mid), 1e-6);
    // This is the background of a lit legend row: hovering the wedge lights its row as well, and
    // no other.
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.15f, 0.19f, 0.3f, 0.92f)).size(), 1u);
    // Hovered from its legend row: the wedge stays, the row and the swatch light up.
    const GLPieChart::LegendRow Row = Chart->LegendRows[0];
    // Row is a copy, because the pass inside HoverAt fills LegendRows anew.
    HoverAt(0.5 * (Row.X1 + Row.X2), 0.5 * (Row.Y1 + Row.Y2));
    ASSERT_TRUE(Chart->Hover.bActive);
    EXPECT_TRUE(Chart->Hover.bLegend);
    EXPECT_EQ(Chart->Hover.SliceIndex, 0);
    EXPECT_NEAR(Chart->Hover.AnchorX, 0.5 * (Row.X1 + Row.X2), 1e-12);
    // From the legend the anchor is the middle of the row's upper edge, so the tooltip appears at
    // the row and not on the disc.
    EXPECT_NEAR(Chart->Hover.AnchorY, Row.Y1, 1e-12);
    Hot = CallsIn("drawPolyline", *Chart->pHoverColor);
    // Only the 2-px swatch outline uses the hover colour now; the wedge keeps its own border
    // colour.
    ASSERT_EQ(Hot.size(), 1u);
    EXPECT_FLOAT_EQ(Hot[0].Args.at(0), 2.0f);
    const GLColor& Border = Model->GetSlices()[0].BorderColor;
    const std::vector<RendCall> Outlines = CallsIn("drawPolyline", Border);
    ASSERT_FALSE(Outlines.empty());
    // The first outline in the border colour has its tip on the centre itself: a wedge hovered
    // through the legend is not pushed out.
    EXPECT_NEAR(Outlines[0].Points[0], Chart->PieCenterX, 1e-6);
    EXPECT_EQ(CallsIn("drawRect", GLColor(0.15f, 0.19f, 0.3f, 0.92f)).size(), 1u);
}

TEST_F(pie_draw, TooltipStaysInside)
{
    Abc();
    DrawChart();
    const int Px = Rend.FontSmallPx;
    const double CW = Text->GetCellWidth(Px), CH = Text->GetCellHeight(Px);
    struct Case
    {
        double AX, AY;
        enum { Above, Below, Pushed } Where;
    };
    // The box normally sits above the anchor. At 0.78 there is no room below the chart's upper
    // edge, so it goes underneath, and at 0.79 to either side it is moved in until it touches the
    // edge.
    const Case Cases[] = {{0.0, 0.0, Case::Above}, {0.0, 0.78, Case::Below}, {-0.79, 0.0, Case::Pushed},
                          {0.79, 0.0, Case::Pushed}};
    for (const Case& C : Cases) {
        // The hover is filled in by hand, so that any anchor can be tried without finding a
        // pointer position for it; the overlay pass takes its anchor and text from these fields.
        Chart->Hover.bActive = true;
        Chart->Hover.AnchorX = C.AX;
        Chart->Hover.AnchorY = C.AY;
        Chart->Hover.Tooltip = "A  30.00  30.0%";
        Rend.Clear();
        Chart->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
        const std::vector<RendCall> Box = CallsIn("drawRect", *Chart->pTooltipBackColor);
        ASSERT_EQ(Box.size(), 1u);
        const double L = Box[0].Args[0], T = Box[0].Args[1], R = Box[0].Args[2], B = Box[0].Args[3];
        // The tooltip has 15 characters. The box adds 8 px on each side and 6 px above and below.
        EXPECT_NEAR(R - L, (15 * CW + 16) * PxW, 1e-5);
        EXPECT_NEAR(T - B, (CH + 12) * PxH, 1e-5);
        EXPECT_GE(L, -0.8 - 1e-6);
        EXPECT_LE(R, 0.8 + 1e-6);
        EXPECT_LE(T, 0.8 + 1e-6);
        if (C.Where == Case::Above) {
            EXPECT_NEAR(B, C.AY + 10 * PxH, 1e-5);
            EXPECT_NEAR(0.5 * (L + R), C.AX, 1e-5);
        } else if (C.Where == Case::Below) {
            EXPECT_NEAR(T, C.AY - 10 * PxH, 1e-5);
        } else {
            // Either edge will do, since the two cases push in opposite directions.
            EXPECT_TRUE(std::fabs(L + 0.8) < 1e-5 || std::fabs(R - 0.8) < 1e-5);
        }
        EXPECT_EQ(TextCalls(*Chart->pLegendTextColor).size(), 1u);
    }
    // bShowHover off, or no text renderer: no tooltip.
    Chart->bShowHover = false;
    Rend.Clear();
    Chart->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
    EXPECT_TRUE(Rend.Calls().empty());
    Chart->bShowHover = true;
    Rend.pTTF = nullptr;
    Chart->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(pie_draw, OutlineEmptyStateAndFocus)
{
    DrawChart();
    // Empty: the empty text centred, no legend, no total, the outline in the border colour.
    EXPECT_EQ(CallsIn("drawRect", *Chart->pLegendBackColor).size(), 0u);
    const std::vector<RendCall> Labels = TextCalls(*Chart->pLabelColor);
    ASSERT_EQ(Labels.size(), 1u);
    // "No pie data" has 11 characters, each with a quad of its own.
    EXPECT_EQ(Labels[0].Quads.size(), 11u);
    const double Mid = 0.5 * (Labels[0].Quads.front().X1 + Labels[0].Quads.back().X2);
    EXPECT_NEAR(Mid, 0.0, 3 * PxW);
    Chart->bHasFocus = false;
    DrawChart();
    std::vector<RendCall> Outline = CallsIn("drawPolyline", *Chart->pBorderColor);
    ASSERT_EQ(Outline.size(), 1u);
    EXPECT_FLOAT_EQ(Outline[0].Args.at(0), 5.0f);
    Chart->bHasFocus = true;
    Abc();
    DrawChart();
    // With focus the chart's outline changes its colour to the theme's focus colour, while its
    // width stays at 5 px.
    Outline = CallsIn("drawPolyline", GLTheme::FocusBorderColor());
    ASSERT_EQ(Outline.size(), 1u);
    EXPECT_FLOAT_EQ(Outline[0].Args.at(0), 5.0f);
    EXPECT_FLOAT_EQ(Outline[0].Points.at(0), -0.8f);
    EXPECT_FLOAT_EQ(Outline[0].Points.at(1), 0.8f);
}

TEST_F(pie_draw, WithoutTextRendererOnlyTheDiscHovers)
{
    Abc();
    Rend.pTTF = nullptr;
    DrawChart();
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
    // Without a text renderer the legend has no rows, so its area has nothing that could be
    // hovered.
    EXPECT_TRUE(Chart->LegendRows.empty());
    // The legend box stays, at least 155 px wide.
    EXPECT_EQ(CallsIn("drawRect", *Chart->pLegendBackColor).size(), 1u);
    EXPECT_GE((Chart->LegendX2 - Chart->LegendX1) / PxW, 155.0 - 1e-9);
    HoverAt(PolarX(0), PolarY(0));
    EXPECT_EQ(Chart->Hover.SliceIndex, 0);
    // A point 20 px below the legend's top, where the first row would be if there were text: rows
    // start 6 px down.
    HoverAt(0.5 * (Chart->LegendX1 + Chart->LegendX2), Chart->LegendY1 - 20 * PxH);
    EXPECT_FALSE(Chart->Hover.bActive);

    // Without a renderer nothing is drawn, while the layout and the hover still run.
    HoverAt(PolarX(0), PolarY(0));
    Signals.clear();
    Rend.Clear();
    p->pRend = nullptr;
    Chart->Render(-0.8, 0.8, 0.8, -0.8, 0, 0);
    // The renderer is put back before the checks, so that the rest of the test and the clean-up
    // find it in place.
    p->pRend = &Rend;
    EXPECT_TRUE(Rend.Calls().empty());
    // The pointer is still on slice A, so the one signal shows that the pass went through the
    // hover search although it could not draw.
    EXPECT_EQ(Signals.size(), 1u);
}

TEST_F(pie_draw, GLStateAsBeforeAndRefusedGroups)
{
    Abc();
    // The callback draws with slice A hovered, so the comparison of GL state also covers the
    // shifted wedge and the lit row. The ASSERT inside ends only the lambda, not the test.
    ExpectGLStateKept(Rend, *Chart, [this] {
        HoverAt(PolarX(0), PolarY(0));
        ASSERT_TRUE(Chart->Hover.bActive);
    });
}

TEST_F(pie_draw, BadInputStaysFinite)
{
    const double NaN = std::nan(""), Inf = std::numeric_limits<double>::infinity();
    // The two values of 1.7e308 are finite, but their sum is not, so shares and angles have to
    // cope with a total that overflows. The long name and the nameless slices add to the legend's
    // load.
    std::vector<GLPieChartSlice> Slices{MakeSlice("", 0), MakeSlice("neg", -5), MakeSlice("nan", NaN),
                                        MakeSlice("inf", Inf), MakeSlice(std::string(5000, 'n').c_str(), 3),
                                        MakeSlice("huge", 1.7e308), MakeSlice("huge2", 1.7e308),
                                        MakeSlice("tiny", 1e-300)};
    for (int I = 0; I < 3000; ++I)
        Slices.push_back(MakeSlice("", 1.0 + I % 7));
    Model->SetSlices(Slices);
    struct Size
    {
        double L, T, R, B;
    };
    for (const bool bText : {true, false})
        for (const Size& Z : {Size{-0.8, 0.8, 0.8, -0.8}, Size{0, 0.01, 0.01, 0}, Size{0, 0.002, 0.002, 0}}) {
            Rend.pTTF = bText ? Text : nullptr;
            for (const double Frac : {0.88, NaN, -1.0}) {
                Chart->PieRadiusFrac = Frac;
                // The infinite padding is paired with the negative radius fraction; the NaN
                // fraction runs with the usual 10 px, since NaN equals nothing.
                Chart->PaddingPx = Frac == -1.0 ? Inf : 10.0;
                // The pointer goes to the middle of each rectangle, so that the hover search also
                // runs on the bad geometry.
                PointAt(0.5 * (Z.L + Z.R), 0.5 * (Z.T + Z.B));
                DrawAt(*Chart, Z.L, Z.T, Z.R, Z.B);
                ASSERT_TRUE(AllFinite(Rend)) << Z.R << " " << Frac;
                // The hover is forced because a tiny chart may not find one by itself. The calls
                // of the drawing pass are checked first and then dropped, so a failure below
                // points to the tooltip, whose 3000 characters are far wider than the chart.
                Chart->Hover.bActive = true;
                Chart->Hover.Tooltip = std::string(3000, 't');
                Rend.Clear();
                Chart->RenderOverlay(Z.L, Z.T, Z.R, Z.B, 0, 0);
                ASSERT_TRUE(AllFinite(Rend));
            }
        }
}

} // namespace
