// GLBarChart: model and drawable rule, life cycle, pointer handling, the value range and ticks
// through the shared axis routines, margins, bars from the zero line, labels, the hover found
// in the drawing pass and its signal, tooltip placement and GL state, read from the recording
// renderer with the real text renderer.
#include <algorithm>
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
#include "widgets/glbarchart_view.h"
#include "widgets/gllinechart_view.h"

namespace {

using widgets_test::RendCall;
using Emitted = std::tuple<int, std::string, double>;

// The triple the signal carries when a hover ends. Tests compare whole signal lists with it, so a
// second emission or a leftover name fails as well.
const Emitted kNone{-1, "", 0.0};

// Fixture for both suites. Expected positions come from the chart's own Plot and Cached fields and
// actual ones from the recorded calls, so a test has to draw before it uses MapY or BarRects.
class BarBase : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        // The base goes first: Add, the recording renderer, the text renderer and the host window
        // used below all belong to it.
        WidgetFixture::SetUp();
        // Fractions of the host window: 0.1 to 0.9 is -0.8 to 0.8 in NDC (2 * 0.1 - 1 = -0.8), the
        // same rectangle that DrawChart passes. Pointer frames and drawing agree only while the
        // two match.
        Chart = Add<ProbeBar>(1, 0.1, 0.1, 0.9, 0.9);
        Model = std::make_shared<GLBarChartModel>();
        Chart->SetModel(Model);
        // Each emission is appended in order, so a test can check how many came as well as what
        // they held. Tests clear the list just before the step they measure.
        Chart->SignalHoverBar.connect(
            [this](std::int32_t I, std::string N, double V) { Signals.emplace_back(int(I), std::move(N), V); });
        // A colour of its own, so that calls can be told apart (the theme shares it).
        *Chart->pLabelColor = GLColor(0.9f, 0.1f, 0.9f, 1.0f);
        // Parks the pointer in the window's corner, outside the chart, which starts at pixel (100,
        // 50). The first drawing pass then finds no bar under it.
        PointerFrame(0, 0, false);
    }

    // The order is left, top, right, bottom with Y pointing up, so the top is the larger number.
    void DrawChart() { DrawAt(*Chart, -0.8, 0.8, 0.8, -0.8); }
    // A pointer frame through the host window, then a drawing pass.
    void HoverAt(double X, double Y)
    {
        // The pointer has to move first: the hovered bar is looked up during the drawing pass,
        // from the position this frame leaves behind.
        Frame(X, Y, false);
        DrawChart();
    }
    // Replaces the whole bar list. Names repeat after eight values through I % 8, so the second
    // value is always "B", as the signal and tooltip checks expect.
    void Values(const std::vector<double>& V)
    {
        std::vector<GLBarChartBar> Bars;
        const char* Names[] = {"A", "B", "C", "D", "E", "F", "G", "H"};
        for (std::size_t I = 0; I < V.size(); ++I)
            Bars.push_back(MakeBar(Names[I % 8], V[I]));
        Model->SetBars(Bars);
    }
    // Bar rectangles in model order of the drawable bars (left, top, right, bottom).
    std::vector<RendCall> BarRects() const
    {
        // Rectangles are found by fill colour, so two bars of one colour each match both
        // rectangles. A rectangle whose arguments are already in the list is skipped, which leaves
        // one entry per bar.
        std::vector<RendCall> Out;
        for (const GLBarChartBar& B : Model->GetBars())
            for (const RendCall& C : CallsIn("drawRect", B.FillColor))
                if (std::find_if(Out.begin(), Out.end(), [&](const RendCall& O) { return O.Args == C.Args; }) ==
                    Out.end())
                    Out.push_back(C);
        // Slots run from left to right in model order, so sorting by the left edge gives that
        // order back however the colours matched.
        std::sort(Out.begin(), Out.end(), [](const RendCall& A, const RendCall& B) { return A.Args[0] < B.Args[0]; });
        return Out;
    }
    // Height of a value in NDC, from the range and plot cached by the last pass; PlotY2 is the
    // bottom and PlotY1 the top. With a range of -3 to 33, the value 15 gives 18 / 36 = 0.5, the
    // middle of the plot. After a change of data it is stale until the next draw.
    double MapY(double V) const
    {
        return Chart->PlotY2 + (V - Chart->CachedMinValue) / (Chart->CachedMaxValue - Chart->CachedMinValue) *
                                   (Chart->PlotY1 - Chart->PlotY2);
    }

    ProbeBar* Chart = nullptr;
    // Shared with the chart, so edits made here or through MutableBars show in the next pass
    // without another SetModel.
    std::shared_ptr<GLBarChartModel> Model;
    std::vector<Emitted> Signals;
};

// Both suites take BarBase unchanged; the two names only group the tests.
class bar_model : public BarBase {};
class bar_draw : public BarBase {};

// ---- Model, life cycle, pointer ------------------------------------------------------------

TEST_F(bar_model, DefaultsAndLifeCycle)
{
    // Built outside the fixture, so the constructor's values can be read before Init has run.
    ProbeBar Fresh(-3);
    EXPECT_STREQ(Fresh.GetStateType(), "bar_chart");
    EXPECT_EQ(Fresh.Hover.BarIndex, -1);
    EXPECT_EQ(Fresh.EmptyText, "No bar data");
    EXPECT_EQ(Fresh.PaddingPx, 8.0);
    EXPECT_EQ(Fresh.BarGapFrac, 0.18);
    EXPECT_EQ(Fresh.YPaddingFrac, 0.1);
    EXPECT_EQ(Fresh.DesiredYTicks, 5);
    EXPECT_EQ(Fresh.CachedMaxValue, 1.0);
    EXPECT_EQ(Fresh.pModel, nullptr);
    // The model is null up to here and Init supplies one. The asserts stop the test before the
    // colour pointers are dereferenced.
    ASSERT_TRUE(Fresh.Init());
    ASSERT_NE(Fresh.pModel, nullptr);
    EXPECT_TRUE(widgets_test::SameColour(*Fresh.pGridColor, GLColor(0.22f, 0.28f, 0.4f, 0.75f)));
    EXPECT_FLOAT_EQ(Fresh.pAxisColor->Alpha, 0.95f);
    Fresh.Destroy();
    EXPECT_EQ(Fresh.pGridColor, nullptr);
    // Destroy has to bear a second call: the first has already set the colour pointers to null.
    Fresh.Destroy();
    EXPECT_EQ(Fresh.pTooltipBorderColor, nullptr);
}

TEST_F(bar_model, DrawableRuleAndBounds)
{
    const double NaN = std::nan(""), Inf = std::numeric_limits<double>::infinity();
    GLBarChartModel M;
    // Start values that no bar has, so the checks below show that a failed GetValueBounds leaves
    // both outputs untouched.
    double Lo = 42, Hi = 43;
    EXPECT_TRUE(M.Empty());
    EXPECT_FALSE(M.GetValueBounds(Lo, Hi));
    // A bar is drawable when it is visible and its value is finite. Each of these three breaks one
    // condition, so Empty is true although the list holds three entries.
    M.SetBars({MakeBar("nan", NaN), MakeBar("inf", Inf), MakeBar("hidden", 9, false)});
    EXPECT_TRUE(M.Empty());
    EXPECT_FALSE(M.GetValueBounds(Lo, Hi));
    EXPECT_EQ(Lo, 42.0);
    EXPECT_EQ(Hi, 43.0);
    M.AddBar(MakeBar("neg", -4));
    M.AddBar(MakeBar("zero", 0));
    M.AddBar(MakeBar("pos", 7));
    EXPECT_FALSE(M.Empty());
    // Only drawable bars count. -4, 0 and 7 give -4 and 7, while the hidden 9 and the infinity
    // still in the list change nothing.
    ASSERT_TRUE(M.GetValueBounds(Lo, Hi));
    EXPECT_EQ(Lo, -4.0);
    EXPECT_EQ(Hi, 7.0);
    // Clear removes the undrawable bars too, hence the check on GetBars: Empty would be true even
    // if they had stayed.
    M.Clear();
    EXPECT_TRUE(M.GetBars().empty());
}

TEST_F(bar_model, SetModelAndMouseOut)
{
    Values({10, 20, 30});
    DrawChart();
    const std::vector<RendCall> Bars = BarRects();
    ASSERT_EQ(Bars.size(), 3u);
    // The value 5 is inside the second bar, which reaches from 0 to 20.
    const double X = 0.5 * (Bars[1].Args[0] + Bars[1].Args[2]), Y = MapY(5);
    HoverAt(X, Y);
    ASSERT_TRUE(Chart->Hover.bActive);
    Signals.clear();
    Chart->EventMouseOut();
    // The second call finds no hover left to end, so the list still holds a single signal.
    Chart->EventMouseOut();
    EXPECT_EQ(Signals, std::vector<Emitted>{kNone});
    EXPECT_FALSE(Chart->bHasMouseOver);

    HoverAt(X, Y);
    Signals.clear();
    // A null model is replaced by an empty one, so the chart's model pointer stays valid. The
    // hover is dropped silently here, unlike on mouse-out: the old index would have no meaning in
    // the new model.
    Chart->SetModel(nullptr);
    ASSERT_NE(Chart->pModel, nullptr);
    EXPECT_TRUE(Chart->pModel->Empty());
    EXPECT_EQ(Chart->Hover.BarIndex, -1);
    EXPECT_TRUE(Signals.empty());
}

TEST_F(bar_model, PointerClaimsThePlotOnly)
{
    Values({10, 20, 30});
    DrawChart();
    const std::vector<RendCall> Bars = BarRects();
    const double GapX = 0.5 * (Bars[0].Args[2] + Bars[1].Args[0]);
    // Inside the plot, on a bar and between bars: cursor kind 11 and the event taken.
    for (const double X : {0.5 * (Bars[0].Args[0] + Bars[0].Args[2]), GapX}) {
        // There is no drawing pass in this loop: the cursor claim and the taken event come from
        // pointer handling alone.
        Frame(X, MapY(5), false);
        EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorMove) << X;
        EXPECT_TRUE(App.IsChildWindowCursorClaimed());
        EXPECT_TRUE(App.IsChildWindowProcessed());
        EXPECT_TRUE(Chart->bHasMouseOver);
    }
    // In the margin: the hover is cleared with the signal, the cursor not claimed.
    HoverAt(0.5 * (Bars[0].Args[0] + Bars[0].Args[2]), MapY(5));
    ASSERT_TRUE(Chart->Hover.bActive);
    Signals.clear();
    // -0.79 is 5 px right of the chart's left edge (0.01 / PxW), inside the chart but within the
    // left margin of more than 24 px. The hover ends in the pointer frame itself, without a draw.
    Frame(-0.79, 0.0, false);
    EXPECT_FALSE(App.IsChildWindowCursorClaimed());
    EXPECT_FALSE(Chart->Hover.bActive);
    EXPECT_EQ(Signals, std::vector<Emitted>{kNone});
    // An inactive or hidden chart ignores the pointer.
    HoverAt(0.5 * (Bars[0].Args[0] + Bars[0].Args[2]), MapY(5));
    for (bool* Flag : {&Chart->bActive, &Chart->bVisible}) {
        *Flag = false;
        // Pixel (10, 250) is left of the chart, whose edge is at pixel 100. A chart that handled
        // this position would have reason to drop its hover, so the hover that stays shows the
        // early return. The flag is set back after each turn to keep the two cases independent.
        PointerFrame(10, 250, false);
        Chart->MouseProcessing();
        EXPECT_TRUE(Chart->Hover.bActive);
        *Flag = true;
    }
}

// ---- Range, ticks, margins -----------------------------------------------------------------

TEST_F(bar_draw, ValueRangeAndTicks)
{
    struct Case
    {
        std::vector<double> V;
        double Lo, Hi;
        std::vector<std::string> Ticks;
    };
    // The range is the data's bounds stretched to include zero, then padded by 0.1 of the span at
    // both ends. 10 to 30 becomes 0 to 30 and then -3 to 33; -10 to 5 has a span of 15 and becomes
    // -11.5 to 6.5. All zeros are flat, so they widen to -1 to 1 before the padding adds 0.2. Two
    // equal values of 50 are not flat once zero is included.
    const Case Cases[] = {{{10, 20, 30}, -3, 33, {"0", "10", "20", "30"}},
                          {{3, 7}, -0.7, 7.7, {"0", "5"}},
                          {{}, -0.1, 1.1, {"0.0", "0.5", "1.0"}},
                          {{0, 0, 0}, -1.2, 1.2, {"-1", "0", "1"}},
                          {{50, 50}, -5, 55, {"0", "20", "40"}},
                          {{-10, 5}, -11.5, 6.5, {"-10", "-5", "0", "5"}}};
    for (const Case& C : Cases) {
        Values(C.V);
        DrawChart();
        EXPECT_NEAR(Chart->CachedMinValue, C.Lo, 1e-12) << C.V.size();
        EXPECT_NEAR(Chart->CachedMaxValue, C.Hi, 1e-12) << C.V.size();
        // Built with the chart's cached range and its default count of 5. For -3 to 33 the raw
        // step is 36 / 4 = 9, which rounds up to 10 and gives 0, 10, 20 and 30.
        const std::vector<GLLineChartView::AxisTick> Ticks =
            GLLineChartView::BuildTicks(Chart->CachedMinValue, Chart->CachedMaxValue, 5);
        std::vector<std::string> Labels;
        for (const auto& T : Ticks)
            Labels.push_back(T.Label);
        EXPECT_EQ(Labels, C.Ticks) << C.V.size();
        // One grid line per tick, at its height.
        const std::vector<RendCall> Grid = CallsIn("drawLine", *Chart->pGridColor);
        // Has to stop the test on a mismatch, since the loop below indexes both lists with one
        // counter.
        ASSERT_EQ(Grid.size(), Ticks.size());
        for (std::size_t I = 0; I < Ticks.size(); ++I)
            EXPECT_NEAR(Grid[I].Args[1], MapY(Ticks[I].Value), 1e-5);
    }
    // Without data: the empty text in the plot, no bars.
    Values({});
    DrawChart();
    const std::vector<RendCall> Labels = TextCalls(*Chart->pLabelColor);
    ASSERT_EQ(Labels.size(), 1u);
    // One quad for each of the 11 characters of "No bar data", its two spaces included. The label
    // colour set in SetUp keeps tick texts out of this list.
    EXPECT_EQ(Labels[0].Quads.size(), 11u);
    EXPECT_NEAR(0.5 * (Labels[0].Quads.front().X1 + Labels[0].Quads.back().X2),
                0.5 * (Chart->PlotX1 + Chart->PlotX2), 3 * PxW);
    // A negative padding counts as none.
    Values({10, 20});
    Chart->YPaddingFrac = -1;
    DrawChart();
    // With the padding taken as 0 the range is exactly 0 to 20, so no tolerance is needed.
    EXPECT_EQ(Chart->CachedMinValue, 0.0);
    EXPECT_EQ(Chart->CachedMaxValue, 20.0);
}

TEST_F(bar_draw, MarginsTitleAndLabels)
{
    const int Px = Rend.FontSmallPx;
    const double CW = Text->GetCellWidth(Px), CH = Text->GetCellHeight(Px);
    // The title's font is 2 px larger than the small font and goes through the theme's scaling, so
    // its cell is measured separately.
    const double TitleCH = Text->GetCellHeight(GLTheme::ScaleTextPx(Px + 2, 8, 160));
    Values({10, 20, 30});
    DrawChart();
    // Ticks "0" to "30": two cells + 24 px on the left, 14 on the right, 10 on top, 10 + cell + 8 below.
    EXPECT_NEAR((Chart->PlotX1 + 0.8) / PxW, 2 * CW + 24, 1e-6);
    // Dividing an NDC distance by PxW or PxH turns it into pixels: 0.028 / 0.002 = 14.
    EXPECT_NEAR((0.8 - Chart->PlotX2) / PxW, 14, 1e-6);
    EXPECT_NEAR((0.8 - Chart->PlotY1) / PxH, 10, 1e-6);
    EXPECT_NEAR((Chart->PlotY2 + 0.8) / PxH, 10 + CH + 8, 1e-6);
    struct Case
    {
        const char* Title;
        const char* Caption;
        bool bLabels;
        double Left, Top, Bottom;
    };
    // Each row changes one thing against the plain chart above. A title adds its cell and 6 px on
    // top, hiding the labels takes a cell and 8 px from the bottom, and the caption widens the
    // left margin from two cells to six.
    const Case Cases[] = {{"Title", "", true, 2 * CW + 24, 10 + TitleCH + 6, 10 + CH + 8},
                          {"", "", false, 2 * CW + 24, 10, 10},
                          {"", "Units", true, 6 * CW + 24, 10, 10 + CH + 8}};
    for (const Case& C : Cases) {
        Chart->Title = C.Title;
        Chart->YAxisLabel = C.Caption;
        Chart->bShowLabels = C.bLabels;
        DrawChart();
        EXPECT_NEAR((Chart->PlotX1 + 0.8) / PxW, C.Left, 1e-6) << C.Title << C.Caption;
        EXPECT_NEAR((0.8 - Chart->PlotY1) / PxH, C.Top, 1e-6) << C.Title << C.Caption;
        EXPECT_NEAR((Chart->PlotY2 + 0.8) / PxH, C.Bottom, 1e-6) << C.Title << C.Caption;
        // Texts in the tick colour: 4 ticks, 3 values, and 3 category labels when shown.
        EXPECT_EQ(TextCalls(*Chart->pTickTextColor).size(), C.bLabels ? 10u : 7u);
        EXPECT_EQ(TextCalls(*Chart->pTitleColor).size(), C.Title[0] ? 1u : 0u);
    }
    // A widget smaller than its margins plots over its whole rectangle.
    DrawAt(*Chart, 0.0, 0.02, 0.02, 0.0);
    EXPECT_EQ(Chart->PlotX1, 0.0);
    EXPECT_EQ(Chart->PlotY1, 0.02);
    EXPECT_EQ(Chart->PlotX2, 0.02);
    EXPECT_EQ(Chart->PlotY2, 0.0);
}

TEST_F(bar_draw, BarsFromTheZeroLine)
{
    // The range is -5 to 10 padded by 1.5, so -6.5 to 11.5, and the zero line is 6.5 / 18 of the
    // way up. Separate colours let each bar be found on its own.
    Values({10, -5, 0});
    Model->MutableBars()[0].FillColor = GLColor(1, 0, 0, 1);
    Model->MutableBars()[1].FillColor = GLColor(0, 1, 0, 1);
    Model->MutableBars()[2].FillColor = GLColor(0, 0, 1, 1);
    DrawChart();
    const double Zero = MapY(0);
    const std::vector<RendCall> Zeros = CallsIn("drawLine", GLColor(Chart->pAxisColor->R, Chart->pAxisColor->G,
                                                                    Chart->pAxisColor->B, 0.95f));
    ASSERT_EQ(Zeros.size(), 1u);
    EXPECT_NEAR(Zeros[0].Args[1], Zero, 1e-6);
    const RendCall Up = CallsIn("drawRect", GLColor(1, 0, 0, 1)).at(0);
    const RendCall Down = CallsIn("drawRect", GLColor(0, 1, 0, 1)).at(0);
    const RendCall Flat = CallsIn("drawRect", GLColor(0, 0, 1, 1)).at(0);
    EXPECT_NEAR(Up.Args[1], MapY(10), 1e-6);
    EXPECT_NEAR(Up.Args[3], Zero, 1e-6);
    // For a negative bar the zero line is the upper edge and the value the lower one, so the
    // rectangle keeps its top above its bottom.
    EXPECT_NEAR(Down.Args[1], Zero, 1e-6);
    EXPECT_NEAR(Down.Args[3], MapY(-5), 1e-6);
    // A zero value still records a rectangle, one without height, and takes its slot.
    EXPECT_NEAR(Flat.Args[1], Flat.Args[3], 1e-6);
    // Value labels: above a positive or zero bar, below a negative one; "10" and "-5" have no
    // decimals (span 18, step 1.8).
    const double Off = 0.75 * Text->GetCellHeight(Rend.FontSmallPx) * PxH;
    int Found = 0;
    for (const RendCall& T : TextCalls(*Chart->pTickTextColor)) {
        const double CX = 0.5 * (T.Quads.front().X1 + T.Quads.back().X2);
        const double Bottom = std::min(T.Quads.front().Y1, T.Quads.front().Y2);
        const double Top = std::max(T.Quads.front().Y1, T.Quads.front().Y2);
        // Tick, category and value texts share one colour, so a text is matched by place. Its
        // centre has to be within 4 px of the bar's centre, which leaves out the ticks in the left
        // margin; the height tests then leave out the category labels under the plot.
        auto Near = [&](const RendCall& Bar) { return std::fabs(CX - 0.5 * (Bar.Args[0] + Bar.Args[2])) < 4 * PxW; };
        if (Near(Up) && Bottom > Zero) {
            EXPECT_EQ(T.Quads.size(), 2u);
            EXPECT_LT(Bottom, Up.Args[1] + Off + 1e-6);
            EXPECT_GT(Top, Up.Args[1] + Off - 1e-6);
            ++Found;
        } else if (Near(Down) && Top < MapY(-5) && 0.5 * (Top + Bottom) > Chart->PlotY2) {
            EXPECT_EQ(T.Quads.size(), 2u);
            EXPECT_GT(Top, MapY(-5) - Off - 1e-6);
            ++Found;
        } else if (Near(Flat) && Bottom > Zero - 1e-6 && Bottom < Zero + 2 * Off) {
            EXPECT_EQ(T.Quads.size(), 1u);
            ++Found;
        }
    }
    // The checks in the loop run only for texts that match, so a missing label would pass
    // unnoticed without this count.
    EXPECT_EQ(Found, 3);
}

TEST_F(bar_draw, HiddenBarsTakeNoSlotAndGaps)
{
    Model->SetBars({MakeBar("A", 1), MakeBar("hidden", 2, false), MakeBar("nan", std::nan("")), MakeBar("D", 3),
                    MakeBar("E", 4)});
    // Entries 0, 3 and 4 are the drawable ones; the hidden bar and the NaN bar between them need
    // no colour.
    Model->MutableBars()[0].FillColor = GLColor(1, 0, 0, 1);
    Model->MutableBars()[3].FillColor = GLColor(0, 1, 0, 1);
    Model->MutableBars()[4].FillColor = GLColor(0, 0, 1, 1);
    struct Case
    {
        double Gap, UsedGap;
    };
    // The gap is the share of a slot left free. It is limited to 0 to 0.85, so 2.0 still leaves a
    // bar 0.15 of a slot wide, and NaN counts as 0.
    for (const Case& C : {Case{0.18, 0.18}, Case{2.0, 0.85}, Case{-1.0, 0.0}, Case{std::nan(""), 0.0}}) {
        Chart->BarGapFrac = C.Gap;
        DrawChart();
        // Three slots for five entries: only drawable bars share the plot's width.
        const double SlotW = (Chart->PlotX2 - Chart->PlotX1) / 3;
        const GLColor Colours[] = {GLColor(1, 0, 0, 1), GLColor(0, 1, 0, 1), GLColor(0, 0, 1, 1)};
        for (int K = 0; K < 3; ++K) {
            const RendCall R = CallsIn("drawRect", Colours[K]).at(0);
            // Half of the gap is on each side. With 0.18 a bar starts 0.09 of a slot in and is
            // 0.82 of a slot wide.
            EXPECT_NEAR(R.Args[0], Chart->PlotX1 + K * SlotW + 0.5 * C.UsedGap * SlotW, 1e-5) << C.Gap;
            EXPECT_NEAR(R.Args[2] - R.Args[0], (1 - C.UsedGap) * SlotW, 1e-5) << C.Gap;
        }
    }
    // The hover index counts the bars without a slot.
    Chart->BarGapFrac = 0.18;
    DrawChart();
    const RendCall D = CallsIn("drawRect", GLColor(0, 1, 0, 1)).at(0);
    HoverAt(0.5 * (D.Args[0] + D.Args[2]), MapY(1));
    EXPECT_EQ(Chart->Hover.BarIndex, 3);
    // The decimals follow a tenth of the span: the range is -0.4 to 4.4, so the step is 0.48 and
    // the value gets one decimal.
    EXPECT_EQ(Chart->Hover.Tooltip, "D  3.0");
}

TEST_F(bar_draw, HoverSignalPerPassAndAcrossGaps)
{
    Values({10, 20, 30});
    Model->MutableBars()[1].Label = "second";
    DrawChart();
    const std::vector<RendCall> Bars = BarRects();
    ASSERT_EQ(Bars.size(), 3u);
    const double X = 0.5 * (Bars[1].Args[0] + Bars[1].Args[2]);
    Signals.clear();
    // The signal is sent in each pass over a bar, even when the bar has not changed, so three
    // passes give three equal entries.
    for (int I = 0; I < 3; ++I)
        HoverAt(X, MapY(10));
    EXPECT_EQ(Signals, std::vector<Emitted>(3, Emitted{1, "B", 20.0}));
    // Name, value and the bar's own label, parted by two spaces. The step of 3.6 gives the value
    // no decimals.
    EXPECT_EQ(Chart->Hover.Tooltip, "B  20  second");
    // The hover keeps the bar's rectangle, from its value down to the zero line; the tooltip is
    // placed from it.
    EXPECT_NEAR(Chart->Hover.Y1, MapY(20), 1e-9);
    EXPECT_NEAR(Chart->Hover.Y2, MapY(0), 1e-9);
    // The hovered bar's outline: 3 px in the hover colour.
    const std::vector<RendCall> Hot = CallsIn("drawPolyline", *Chart->pHoverColor);
    ASSERT_EQ(Hot.size(), 1u);
    EXPECT_FLOAT_EQ(Hot[0].Args.at(0), 3.0f);
    Signals.clear();
    // Into the gap between bars (inside the plot): once.
    const double Gap = 0.5 * (Bars[1].Args[2] + Bars[2].Args[0]);
    HoverAt(Gap, MapY(10));
    // No hover is left in the second pass, so it adds no signal.
    HoverAt(Gap, MapY(10));
    EXPECT_EQ(Signals, std::vector<Emitted>{kNone});
    // Above a bar's top inside the plot: no hover either.
    HoverAt(X, MapY(25));
    EXPECT_FALSE(Chart->Hover.bActive);

    // The model emptied while a bar is hovered: the hover goes without a signal.
    HoverAt(X, MapY(10));
    Signals.clear();
    Model->Clear();
    DrawChart();
    EXPECT_FALSE(Chart->Hover.bActive);
    EXPECT_TRUE(Signals.empty());
}

TEST_F(bar_draw, TooltipStaysInside)
{
    Values({10, 20, 30});
    DrawChart();
    const int Px = Rend.FontSmallPx;
    const double CW = Text->GetCellWidth(Px), CH = Text->GetCellHeight(Px);
    struct Case
    {
        double X1, Y1, X2, Y2;
        // Above puts the box 10 px over the bar's top. Below puts it 10 px under the bar's bottom
        // when there is no room above. Pushed shifts it sideways until it meets the chart's edge.
        enum { Above, Below, Pushed } Where;
    };
    // In the second case the bar's top is 5 px under the chart's top (0.02 / PxH), too little for
    // a box of a cell plus 12 px. The last two bars touch a side edge, so a centred box would
    // stick out.
    const Case Cases[] = {{-0.1, 0.0, 0.1, -0.5, Case::Above},
                          {-0.1, 0.78, 0.1, 0.1, Case::Below},
                          {-0.8, 0.0, -0.75, -0.5, Case::Pushed},
                          {0.75, 0.0, 0.8, -0.5, Case::Pushed}};
    for (const Case& C : Cases) {
        Chart->Hover.bActive = true;
        Chart->Hover.X1 = C.X1, Chart->Hover.Y1 = C.Y1, Chart->Hover.X2 = C.X2, Chart->Hover.Y2 = C.Y2;
        Chart->Hover.Tooltip = "B  20";
        Rend.Clear();
        // The overlay is called alone because a full drawing pass would look the hover up again
        // and replace the rectangle set by hand.
        Chart->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
        const std::vector<RendCall> Box = CallsIn("drawRect", *Chart->pTooltipBackColor);
        ASSERT_EQ(Box.size(), 1u);
        const double L = Box[0].Args[0], T = Box[0].Args[1], R = Box[0].Args[2], B = Box[0].Args[3];
        // "B  20" is five cells with its two spaces, plus 16 px of width and 12 px of height
        // around the text.
        EXPECT_NEAR(R - L, (5 * CW + 16) * PxW, 1e-5);
        EXPECT_NEAR(T - B, (CH + 12) * PxH, 1e-5);
        EXPECT_GE(L, -0.8 - 1e-6);
        EXPECT_LE(R, 0.8 + 1e-6);
        if (C.Where == Case::Above)
            EXPECT_NEAR(B, C.Y1 + 10 * PxH, 1e-5);
        else if (C.Where == Case::Below)
            EXPECT_NEAR(T, C.Y2 - 10 * PxH, 1e-5);
        else
            EXPECT_TRUE(std::fabs(L + 0.8) < 1e-5 || std::fabs(R - 0.8) < 1e-5);
        EXPECT_EQ(TextCalls(*Chart->pTickTextColor).size(), 1u);
    }
    // The hover is still active from the last case, yet without a text renderer not even an empty
    // box is drawn.
    Rend.pTTF = nullptr;
    Rend.Clear();
    Chart->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
    EXPECT_TRUE(Rend.Calls().empty());
}

TEST_F(bar_draw, WithoutTextRenderer)
{
    Values({10, 20, 30});
    // Only the texts may go missing: margins and bars are still laid out, with a fixed cell size.
    Rend.pTTF = nullptr;
    DrawChart();
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
    // The 8 x 14 fallback cell: ticks "0" .. "30" give 2 x 8 + 24 px; labels 14 + 8 + 10 below.
    EXPECT_NEAR((Chart->PlotX1 + 0.8) / PxW, 40, 1e-6);
    EXPECT_NEAR((Chart->PlotY2 + 0.8) / PxH, 32, 1e-6);
    EXPECT_EQ(BarRects().size(), 3u);
}

TEST_F(bar_draw, OutlineFocusAndGLState)
{
    Values({1, 2});
    Chart->bHasFocus = false;
    DrawChart();
    ASSERT_EQ(CallsIn("drawPolyline", *Chart->pBorderColor).size(), 1u);
    Chart->bHasFocus = true;
    DrawChart();
    const std::vector<RendCall> Focus = CallsIn("drawPolyline", GLTheme::FocusBorderColor());
    ASSERT_EQ(Focus.size(), 1u);
    EXPECT_FLOAT_EQ(Focus[0].Args.at(0), 5.0f);

    const std::vector<RendCall> Bars = BarRects();
    ExpectGLStateKept(Rend, *Chart, [&] {
        // 0.5 is inside the first bar, which reaches from 0 to 1. The state is compared with a
        // hover active, so the pass includes the hover outline.
        HoverAt(0.5 * (Bars[0].Args[0] + Bars[0].Args[2]), MapY(0.5));
        ASSERT_TRUE(Chart->Hover.bActive);
    });
}

TEST_F(bar_draw, BadInputStaysFinite)
{
    const double NaN = std::nan(""), Inf = std::numeric_limits<double>::infinity();
    // The largest and smallest values are 3.4e308 apart, more than a double holds, so a plain
    // subtraction for the span would give infinity.
    std::vector<GLBarChartBar> Bars{MakeBar("", NaN), MakeBar("inf", Inf), MakeBar("-inf", -Inf),
                                    MakeBar("max", 1.7e308), MakeBar("min", -1.7e308), MakeBar("tiny", 1e-300),
                                    MakeBar(std::string(5000, 'n').c_str(), 3)};
    // Values from -6 to 6 in turn. With this many bars a slot is far narrower than a pixel.
    for (int I = 0; I < 5000; ++I)
        Bars.push_back(MakeBar("", double(I % 13) - 6));
    Model->SetBars(Bars);
    struct Size
    {
        double L, T, R, B;
    };
    for (const bool bText : {true, false})
        for (const Size& Z : {Size{-0.8, 0.8, 0.8, -0.8}, Size{0, 0.01, 0.01, 0}})
            for (const double Bad : {0.1, NaN, Inf, -Inf}) {
                // Each combination sets the renderer and all three settings anew, so nothing
                // carries over from the turn before. 0.1 is the ordinary value among the bad ones.
                Rend.pTTF = bText ? Text : nullptr;
                Chart->BarGapFrac = Bad;
                Chart->YPaddingFrac = Bad;
                Chart->PaddingPx = Bad;
                Chart->YAxisLabel = "Units";
                // The pointer is at the centre of the rectangle, so the hover lookup meets the bad
                // numbers as well.
                Frame(0.5 * (Z.L + Z.R), 0.5 * (Z.T + Z.B), false);
                DrawAt(*Chart, Z.L, Z.T, Z.R, Z.B);
                ASSERT_TRUE(AllFinite(Rend)) << Z.R << " " << Bad;
                EXPECT_TRUE(std::isfinite(Chart->CachedMinValue) && std::isfinite(Chart->CachedMaxValue));
                Chart->Hover.bActive = true;
                // 3000 cells are wider than the whole window, so the box cannot fit and its
                // placement still has to give finite coordinates.
                Chart->Hover.Tooltip = std::string(3000, 't');
                Rend.Clear();
                Chart->RenderOverlay(Z.L, Z.T, Z.R, Z.B, 0, 0);
                ASSERT_TRUE(AllFinite(Rend));
            }
}

} // namespace
