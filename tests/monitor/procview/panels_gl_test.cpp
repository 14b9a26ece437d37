// The process viewer's drawing primitives and statistic panels on the recording renderer,
// with the real text renderer: what each draws, where, and what missing or broken figures
// from the kernel and the drivers become.
#include <algorithm>
#include <cmath>
#include <deque>
#include <limits>
#include <string>
#include <vector>

#include "procview_env.h"

namespace {

using procview_test::DrawnText;
using procview_test::ProcviewTextTest;
using procview_test::SameColour;
using tarvik_test::RendCall;

// NaN compares unequal even to itself, so a table entry holding it has to be tested with
// std::isnan, as the bar test does for its "no fill" marker.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// GpuSample uses 2 * kGiB of 8 * kGiB, which is where the 25 % memory share and "VRAM 2.0/8.0G" in
// the GPU tests come from.
constexpr std::uint64_t kGiB = 1024ull * 1024ull * 1024ull;

// The three colours are lookup keys: the tests pick a track or a fill out of the recorded
// rectangles by its colour. They have to equal what the view draws with, so a palette change there
// has to be repeated here.
const GLColor kBarTrack(0.055f, 0.07f, 0.088f, 1.0f);
const GLColor kRamBar(0.0f, 1.0f, 0.82f, 1.0f);
const GLColor kSwapBar(1.0f, 0.7f, 0.04f, 1.0f);

// The left column's panel rectangle on the 1920 x 1080 page.
constexpr double kX1 = -0.986, kX2 = -0.16;

// A test fills a snapshot or a telemetry history, draws a panel through Draw or the whole page
// through View.Render, then reads the recorded calls and texts back. Rows are told apart by their
// height on the page, so the helpers turn a Y into the texts on that line and check coordinates in
// bulk.
class panels : public ProcviewTextTest
{
protected:
    // Texts whose vertical centre is at Y.
    std::vector<std::string> TextsAt(double Y) const
    {
        // The order of Texts() is kept, so comparing with a list also checks the order in which a
        // row's items were drawn.
        std::vector<std::string> Out;
        // On a 1080 pixel page one pixel is 2 / 1080 = 0.00185 high, so 1e-4 absorbs rounding yet
        // still separates rows a single pixel apart.
        for (const DrawnText& T : Texts())
            if (std::abs(T.Y - Y) < 1e-4)
                Out.push_back(T.Text);
        return Out;
    }

    // Where the GPU panel's legend labels go in a panel whose top is at YTop: 0.13 below it
    // where the VRAM row's ink leaves room, lower where it does not (at 1080 pixels the
    // VRAM row's 13 px text reaches below the fixed place of the labels' ink).
    double LegendLabelY(double YTop) const
    {
        // The row is asked of the view because it depends on the ink of the text above it. The two
        // checks below keep the answer within a fixed band, so a wrong layout cannot simply be
        // taken over as the expected one. They are EXPECTs because a gtest ASSERT cannot be used
        // in a function that returns a value.
        const double Y = View.GpuPanelRows(YTop).LegendY + 0.01;
        EXPECT_LE(Y, YTop - 0.13 + 1e-9);
        EXPECT_GT(Y, YTop - 0.13 - 0.02) << "a few pixels lower at most";
        return Y;
    }

    // Every drawn coordinate is finite.
    void ExpectOnlyFiniteCoordinates() const
    {
        // Call names are listed by hand; a drawing primitive that is not in the list goes
        // unchecked.
        for (const char* Name : {"drawRect", "drawLine", "drawPolyline", "drawTexturedQuads"})
            for (const RendCall& Call : Rend.CallsNamed(Name)) {
                for (float V : Call.Args)
                    EXPECT_TRUE(std::isfinite(V)) << Name;
                for (float V : Call.Points)
                    EXPECT_TRUE(std::isfinite(V)) << Name;
                for (const RendTexturedQuad& Q : Call.Quads)
                    EXPECT_TRUE(std::isfinite(Q.X1) && std::isfinite(Q.Y1) && std::isfinite(Q.X2) && std::isfinite(Q.Y2));
            }
    }
};

// A sample with fixed figures apart from the four under test. With the 16 ms frame time, energy
// per frame is power times 0.016 s: 123.4 W gives 1.974 J and 12.5 W gives 0.200 J.
GpuTelemetrySample GpuSample(int Gpu, double PowerW, double LimitW, int Fan)
{
    GpuTelemetrySample S;
    S.GpuUtilizationPercent = Gpu;
    S.VramUsedBytes = 2 * kGiB;
    S.VramTotalBytes = 8 * kGiB;
    S.TemperatureC = 65;
    S.FanPercent = Fan;
    S.PowerWatts = PowerW;
    S.PowerLimitWatts = LimitW;
    S.FrameTimeMs = 16.0;
    S.GraphicsClockMHz = 1875;
    // A negative reading stands for "not reported" and shows up as "SM-" in the clocks text.
    S.SmClockMHz = -1;
    S.MemoryClockMHz = 9501;
    S.PerformanceState = 2;
    return S;
}

// An empty sample list is allowed and makes a device that is known but has not reported yet, which
// the panel words differently from having no device at all.
GpuTelemetryHistory GpuHistory(const std::string& Name, const std::vector<GpuTelemetrySample>& Samples)
{
    GpuTelemetryHistory H;
    H.Device.Name = Name;
    H.Samples.assign(Samples.begin(), Samples.end());
    return H;
}

} // namespace

TEST_F(panels, HistoryDrawsAtMost181PointsWithTheNewestOnTheRightEdge)
{
    const GLColor Line(0.2f, 0.4f, 0.6f, 1.0f);
    // A 1.0-wide chart on 1920 pixels asks for 422 segments; 180 is the most.
    const double Step = 1.0 / 180.0;
    // Far more values than the chart can take, in a sawtooth from 0 to 99, so that the last value
    // tells whether the newest end of the history was kept.
    std::deque<double> Long;
    for (int i = 0; i < 5000; ++i)
        Long.push_back(i % 100);
    const struct
    {
        const char* What;
        std::deque<double> Values;
        double Max;
        // Flat x, y pairs. The newest value sits on the right edge and each older one a Step
        // further left; on this chart 0 maps to -0.5 and 100 to 0.5. A value that is not finite
        // keeps its slot: in the last case 100 is at 0.5, infinity would be one Step left, and 50
        // is therefore two Steps left, at 0.0.
        std::vector<float> Points; // empty: no line
    } Cases[] = {
        {"none", {}, 100.0, {}},
        {"one value", {50.0}, 100.0, {}},
        {"two values", {0.0, 50.0}, 100.0, {float(0.5 - Step), -0.5f, 0.5f, 0.0f}},
        {"clamped to the chart", {-20.0, 250.0}, 100.0, {float(0.5 - Step), -0.5f, 0.5f, 0.5f}},
        {"no scale", {10.0, 20.0}, 0.0, {}},
        {"scale not finite", {10.0, 20.0}, kInf, {}},
        {"values not finite leave no point", {kNaN, 50.0, kInf, 100.0},
         100.0, {float(0.5 - 2 * Step), 0.0f, 0.5f, 0.5f}},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Draw([&] { View.DrawHistory(C.Values, -0.5, 0.5, 0.5, -0.5, C.Max, Line, false); });
        const auto Lines = Calls("drawPolyline");
        // No polyline call at all is expected here, not one with too few points: a single value
        // makes no line, and a maximum of 0 or infinity gives no scale to divide by.
        if (C.Points.empty()) {
            EXPECT_TRUE(Lines.empty());
            continue;
        }
        ASSERT_EQ(Lines.size(), 1u);
        // The sizes have to match before the loop below may index both vectors.
        ASSERT_EQ(Lines[0].Points.size(), C.Points.size());
        for (std::size_t k = 0; k < C.Points.size(); ++k)
            EXPECT_NEAR(Lines[0].Points[k], C.Points[k], 1e-5) << k;
        EXPECT_FALSE(Lines[0].bFlag) << "open line";
        EXPECT_EQ(Lines[0].Args, (std::vector<float>{1.6f})) << "line width";
        EXPECT_TRUE(Calls("drawRect").empty()) << "no background asked for";
    }

    Draw([&] { View.DrawHistory(Long, -0.5, 0.5, 0.5, -0.5, 100.0, Line, true); });
    ASSERT_EQ(Calls("drawRect").size(), 1u) << "the chart background";
    const auto Lines = Calls("drawPolyline");
    ASSERT_EQ(Lines.size(), 1u);
    // 180 segments have 181 ends, and each end is two floats.
    EXPECT_EQ(Lines[0].Points.size(), 2u * 181u);
    // The last two floats are the newest point, so the one before the last is its x.
    EXPECT_NEAR(Lines[0].Points[Lines[0].Points.size() - 2], 0.5, 1e-6);
    // 180 steps of 1/180 left of 0.5, so the full history spans the whole chart.
    EXPECT_NEAR(Lines[0].Points[0], -0.5, 1e-5);
    // The newest value (4999 % 100 = 99) at the right end.
    EXPECT_NEAR(Lines[0].Points.back(), 0.49, 1e-5);

    // A narrow chart still takes at least 64 segments.
    Draw([&] { View.DrawHistory(Long, 0.0, 0.5, 0.01, -0.5, 100.0, Line, false); });
    // At the density that gives 422 segments for a width of 1.0, a width of 0.01 would ask for
    // about 4; the lower limit raises that to 64, which is 65 points.
    EXPECT_EQ(Calls("drawPolyline")[0].Points.size(), 2u * 65u);
}

// The track runs from -0.5 to 0.5, so a fraction of 0.25 ends the fill at -0.25. Fractions above 1
// are cut to a full bar, while zero, negative and non-finite ones leave the track empty; positive
// infinity counts as missing, not as full.
TEST_F(panels, BarFillsTheFractionOfItsTrack)
{
    const GLColor Fill(0.9f, 0.1f, 0.1f, 1.0f);
    const struct
    {
        double Fraction;
        double FillRight; // NaN: no fill
    } Cases[] = {
        {0.25, -0.25}, {1.0, 0.5}, {3.0, 0.5}, {0.0, kNaN}, {-0.5, kNaN}, {kNaN, kNaN}, {kInf, kNaN}, {-kInf, kNaN},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.Fraction);
        Draw([&] { View.DrawBar(-0.5, 0.1, 0.5, 0.0, C.Fraction, Fill); });
        const auto Rects = Calls("drawRect");
        ASSERT_GE(Rects.size(), 1u);
        // The track has to come first, since the fill is painted over it.
        EXPECT_TRUE(SameColour(Rects[0].Color, kBarTrack));
        // Rectangle arguments are left, top, right, bottom with y growing upward; the other tests
        // index Args by this order.
        EXPECT_EQ(Rects[0].Args, (std::vector<float>{-0.5f, 0.1f, 0.5f, 0.0f}));
        if (std::isnan(C.FillRight)) {
            EXPECT_EQ(Rects.size(), 1u) << "an empty bar";
            continue;
        }
        ASSERT_EQ(Rects.size(), 2u);
        EXPECT_TRUE(SameColour(Rects[1].Color, Fill));
        EXPECT_NEAR(Rects[1].Args[0], -0.5, 1e-6);
        // Left edges of fill and track coincide, so the fraction shows in the right edge alone.
        EXPECT_NEAR(Rects[1].Args[2], C.FillRight, 1e-6);
    }
}

TEST_F(panels, ChartGridLabelsItsPercentLines)
{
    Draw([&] { View.DrawChartGrid(-0.5, 0.5, 0.5, -0.5, 100.0); });
    const auto Lines = Calls("drawLine");
    // The count includes the five lines at the quarters of the height, which are recorded first
    // and from the bottom up; the checks below depend on that order.
    ASSERT_EQ(Lines.size(), 10u);
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(Lines[std::size_t(i)].Args[1], -0.5 + 0.25 * i, 1e-6);
    // Args[4] is the line width. The base line is drawn heavier than the line above it.
    EXPECT_FLOAT_EQ(Lines[0].Args[4], 1.7f);
    EXPECT_FLOAT_EQ(Lines[1].Args[4], 1.2f);
    EXPECT_EQ(TextsIn(kTopTextDim), (std::vector<std::string>{"0%", "25%", "50%", "75%", "100%"}));
    const auto Top = Find("100%");
    ASSERT_TRUE(Top);
    // Labels stand outside the chart: 0.008 right of its right edge and 0.007 above the line they
    // belong to, here the top one at 0.5.
    EXPECT_NEAR(Top->X, 0.508, 1e-5);
    EXPECT_NEAR(Top->Y, 0.507, 1e-5);

    // The variant without labels has to draw the same number of lines and no text.
    Draw([&] { View.DrawChartGridLines(-0.5, 0.5, 0.5, -0.5); });
    EXPECT_EQ(Calls("drawLine").size(), 10u);
    EXPECT_TRUE(Texts().empty());
}

// Eight cores fill a 4 x 2 grid; seven go into 2 columns of 4 rows, which leaves one cell empty.
// Both layouts run the same checks, so every layout added here needs at least seven cores for the
// fixed indices up to 6.
TEST_F(panels, CoreGridLabelsClampedLoadsAndGivesEachCoreItsHue)
{
    const struct
    {
        int Cores;
        std::size_t Columns;
        std::size_t Rows;
    } Layouts[] = {{8, 4, 2}, {7, 2, 4}};
    for (const auto& L : Layouts) {
        SCOPED_TRACE(std::to_string(L.Cores) + " cores");
        SystemStatsSnapshot S;
        for (int i = 0; i < L.Cores; ++i)
            S.CpuCores.push_back({"cpu" + std::to_string(i), 10.0 * i});
        // One load above the range, one that is no number and one below zero; the rest stay at ten
        // times the core's index, for example 60 % for core 6.
        S.CpuCores[3].UsagePercent = 150.0;
        S.CpuCores[5].UsagePercent = kNaN;
        S.CpuCores[1].UsagePercent = -4.0;
        Draw([&] { View.DrawCpuPanel(S, kX1, 0.98, kX2, -0.2, 0.3); });

        std::vector<DrawnText> Labels;
        // The header values share this colour, so the colon in "index:percent" is what singles out
        // the core labels.
        for (const DrawnText& T : Texts())
            if (SameColour(T.Color, kTopTextValue) && T.Text.find(':') != std::string::npos)
                Labels.push_back(T);
        ASSERT_EQ(Labels.size(), std::size_t(L.Cores));
        EXPECT_EQ(Labels[0].Text, "0:0%");
        EXPECT_EQ(Labels[1].Text, "1:0%");
        EXPECT_EQ(Labels[3].Text, "3:100%");
        EXPECT_EQ(Labels[5].Text, "5:0%");
        EXPECT_EQ(Labels[6].Text, "6:60%");
        // Columns left to right, then rows downward.
        std::vector<double> Xs, Ys;
        // Distinct positions are collected in the order they first appear, with a tolerance
        // because they are computed coordinates. Their counts give the columns and rows, and their
        // order shows that columns open to the right and rows downward.
        for (const DrawnText& T : Labels) {
            if (std::find_if(Xs.begin(), Xs.end(), [&](double X) { return std::abs(X - T.X) < 1e-5; }) == Xs.end())
                Xs.push_back(T.X);
            if (std::find_if(Ys.begin(), Ys.end(), [&](double Y) { return std::abs(Y - T.Y) < 1e-5; }) == Ys.end())
                Ys.push_back(T.Y);
        }
        EXPECT_EQ(Xs.size(), L.Columns);
        EXPECT_EQ(Ys.size(), L.Rows);
        EXPECT_TRUE(std::is_sorted(Xs.begin(), Xs.end()));
        // Sorted when read backwards means falling y, which is down the page.
        EXPECT_TRUE(std::is_sorted(Ys.rbegin(), Ys.rend()));
        EXPECT_NEAR(Ys[0] - Ys[1], 0.034, 1e-5);

        // One track per core; the fill after it spans the load's share.
        const auto Rects = Calls("drawRect");
        // Pairs a track with its fill, or with null for an empty bar. The pointers refer into
        // Rects, which therefore has to stay unchanged while Bars is in use.
        std::vector<std::pair<RendCall, const RendCall*>> Bars;
        for (std::size_t k = 0; k < Rects.size(); ++k)
            if (SameColour(Rects[k].Color, kBarTrack)) {
                // Fills have a hue per core and cannot be looked up by one colour. A fill is
                // instead the rectangle right after a track that is not itself a track and has the
                // same top; two tracks in a row mean the first bar is empty.
                const bool bFilled = k + 1 < Rects.size() && !SameColour(Rects[k + 1].Color, kBarTrack) &&
                                     Rects[k + 1].Args[1] == Rects[k].Args[1];
                Bars.push_back({Rects[k], bFilled ? &Rects[k + 1] : nullptr});
            }
        ASSERT_EQ(Bars.size(), std::size_t(L.Cores));
        ASSERT_TRUE(Bars[3].second);
        EXPECT_FLOAT_EQ(Bars[3].second->Args[2], Bars[3].first.Args[2]) << "150 % is a full bar";
        EXPECT_FALSE(Bars[5].second) << "a load that is not a number is an empty bar";
        EXPECT_FALSE(Bars[1].second);
        ASSERT_TRUE(Bars[6].second);
        // Core 6 has a load of 60 %, so its fill has to be 0.6 of the track's width.
        const double Track = Bars[6].first.Args[2] - Bars[6].first.Args[0];
        EXPECT_NEAR(Bars[6].second->Args[2] - Bars[6].second->Args[0], 0.6 * Track, 1e-5);
        // Neighbouring cores get distinct hues.
        ASSERT_TRUE(Bars[2].second && Bars[4].second);
        EXPECT_FALSE(SameColour(Bars[2].second->Color, Bars[3].second->Color));
        EXPECT_FALSE(SameColour(Bars[3].second->Color, Bars[4].second->Color));
        // Bar height: a third of the row pitch, centred on the label's line.
        EXPECT_NEAR(Bars[2].first.Args[1] - Bars[2].first.Args[3], 0.034 / 3.0, 1e-5);
    }
}

// The header row has three forms that depend on the panel's width: separate items, the first three
// items followed by one joined and shortened text, or nothing.
TEST_F(panels, CpuHeaderRowGoesCompactThenAway)
{
    SystemStatsSnapshot S;
    S.CpuTotalPercent = 12.5;
    S.LoadAverage1 = 1.0;
    S.LoadAverage5 = 2.0;
    S.LoadAverage15 = 3.0;
    S.CpuTemperatureC = 45.2;
    S.CpuFrequencyMHz = 3400.0;
    S.CpuPowerWatts = 12.54;
    // 90061 s is 86400 + 3600 + 60 + 1, shown as "1d 01h 01m" with the odd second dropped.
    S.UptimeSeconds = 90061.0;
    S.ProcessCount = 412;
    S.RunningProcessCount = 3;
    const double HeaderY = 0.98 - 0.052;

    // Wide: every item on its own.
    Draw([&] { View.DrawCpuPanel(S, kX1, 0.98, kX2, -0.2, 0.3); });
    EXPECT_EQ(TextsAt(HeaderY),
              (std::vector<std::string>{"Total", "12.5%", "Load", "1.00 2.00 3.00", "45C 3400MHz", "Pwr", "12.5W"}));
    EXPECT_EQ(TextsAt(0.98 - 0.08), (std::vector<std::string>{"Up", "1d 01h 01m", "R/T", "3/412"}));
    EXPECT_EQ(Find("Up")->Color.R, kTopTextSecondary.R);

    // Narrower than the full row: the joined value, cut to the room left.
    const int Px = 14; // below 0.55 wide
    // The width limit is built from the view's own gap and text measurements, so the test follows
    // the font instead of relying on a fixed panel width.
    const double Gap = View.LabelGap(Px);
    // Seven items have six gaps between them.
    double Full = 6 * Gap;
    for (const char* Item : {"Total", "12.5%", "Load", "1.00 2.00 3.00", "45C 3400MHz", "Pwr", "12.5W"})
        Full += View.MeasureTextNdc(Item, Px);
    // The panel loses 0.012 on each side, hence 0.024; taking off 0.01 leaves the row just short
    // of its full width and forces the compact form.
    const double Width = Full - 0.01 + 0.024; // the panel's insets
    Draw([&] { View.DrawCpuPanel(S, 0.0, 0.98, Width, -0.2, 0.3); });
    const auto Compact = TextsAt(HeaderY);
    ASSERT_EQ(Compact.size(), 4u);
    EXPECT_EQ(Compact[0], "Total");
    EXPECT_EQ(Compact[2], "Load");
    // Power leads the joined text, so it survives when the end is cut off and replaced by dots.
    EXPECT_EQ(Compact[3].substr(0, 10), "Pwr 12.5W ");
    EXPECT_EQ(Compact[3].substr(Compact[3].size() - 3), "...");
    for (const DrawnText& T : Texts()) {
        if (std::abs(T.Y - HeaderY) < 1e-4) {
            // The shortened text has to end inside the right inset as well; the small allowance
            // covers float rounding.
            EXPECT_LE(T.X + View.MeasureTextNdc(T.Text, Px), Width - 0.012 + 1e-6) << T.Text;
        }
    }

    // Without room for the first three items and a few characters: no header row.
    const double Tiny = View.MeasureTextNdc("Total12.5%Load", Px) + 2 * Gap + 0.024;
    Draw([&] { View.DrawCpuPanel(S, 0.0, 0.98, Tiny, -0.2, 0.3); });
    EXPECT_TRUE(TextsAt(HeaderY).empty());

    // Missing temperature, frequency and power.
    S.CpuTemperatureC = -1.0;
    S.CpuFrequencyMHz = kNaN;
    S.CpuPowerWatts = kInf;
    Draw([&] { View.DrawCpuPanel(S, kX1, 0.98, kX2, -0.2, 0.3); });
    // Temperature and frequency share one item, which disappears when both are missing. Power
    // keeps its label and shows a dash, so infinity is treated as a missing reading.
    EXPECT_EQ(TextsAt(HeaderY), (std::vector<std::string>{"Total", "12.5%", "Load", "1.00 2.00 3.00", "Pwr", "-"}));
}

// Used memory is total minus available: 16 GiB less 4 GiB is 12 GiB, or 75 %. Swap goes by total
// minus free: 2 GiB less 1.5 GiB is 0.5 GiB, or 25 %. Totals of 0 have to give 0 % without a
// division, and more free than total has to give 0, not a negative or wrapped amount.
TEST_F(panels, MemoryRowsAndBars)
{
    const struct
    {
        const char* What;
        SystemMemoryStats Memory;
        std::string Ram, Swap;
        double RamFill, SwapFill; // share of the track; 0: no fill
    } Cases[] = {
        {"in use",
         {.MemTotalKb = 16777216, .MemAvailableKb = 4194304, .MemFreeKb = 1048576, .CachedKb = 2097152,
          .SwapTotalKb = 2097152, .SwapFreeKb = 1572864},
         "12.0G/16.0G 75%", "0.5G/2.0G 25%", 0.75, 0.25},
        {"available not below total, no swap",
         {.MemTotalKb = 16777216, .MemAvailableKb = 16777216, .SwapTotalKb = 0, .SwapFreeKb = 0},
         "0.0G/16.0G 0%", "0.0G/0.0G 0%", 0.0, 0.0},
        {"free swap above total", {.MemTotalKb = 0, .MemAvailableKb = 0, .SwapTotalKb = 10, .SwapFreeKb = 20},
         "0.0G/0.0G 0%", "0.0G/0.0G 0%", 0.0, 0.0},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        SystemStatsSnapshot S;
        S.Memory = C.Memory;
        Draw([&] { View.DrawMemoryPanel(S, kX1, 0.5, kX2, -0.2, 0.2); });
        EXPECT_EQ(TextsAt(0.5 - 0.052), (std::vector<std::string>{"RAM", C.Ram}));
        EXPECT_EQ(TextsAt(0.5 - 0.082), (std::vector<std::string>{"Swap", C.Swap}));
        // The RAM track is recorded before the swap track, and the table below pairs fills with
        // tracks by that order.
        const auto Tracks = CallsIn("drawRect", kBarTrack);
        ASSERT_EQ(Tracks.size(), 2u);
        const struct
        {
            const GLColor* Colour;
            double Fill;
            const RendCall* Track;
        } Bars[] = {{&kRamBar, C.RamFill, &Tracks[0]}, {&kSwapBar, C.SwapFill, &Tracks[1]}};
        for (const auto& B : Bars) {
            // RAM and swap fills differ in colour, so an empty RAM bar cannot be mistaken for a
            // missing swap fill.
            const auto Fills = CallsIn("drawRect", *B.Colour);
            if (B.Fill == 0.0) {
                EXPECT_TRUE(Fills.empty());
                continue;
            }
            ASSERT_EQ(Fills.size(), 1u);
            const double Track = B.Track->Args[2] - B.Track->Args[0];
            EXPECT_NEAR(Fills[0].Args[2] - Fills[0].Args[0], B.Fill * Track, 1e-5);
            EXPECT_NEAR(B.Track->Args[2], kX2 - 0.012, 1e-6);
        }
    }
    // This reads what the last case drew, which sets neither free nor cached memory. A case
    // appended to the table with those figures set would change the expected text.
    EXPECT_EQ(TextsAt(0.5 - 0.113), (std::vector<std::string>{"Free", "0.0G", "Cache", "0.0G"}));
}

// A negative power or fan reading means "not reported" and drops its part of the summary. The
// limit is shown, and the PWR series drawn, only when it is above 0, because that series needs it
// as a scale.
TEST_F(panels, GpuSummaryFollowsWhatTheSampleHas)
{
    const struct
    {
        const char* What;
        double Power, Limit;
        int Fan;
        std::string Summary;
        bool bPwrSeries;
    } Cases[] = {
        {"no power, no fan", -1.0, 250.0, -1, "GPU 42% Mem 25% T65C", false},
        {"fan", -1.0, 250.0, 30, "GPU 42% Mem 25% T65C F30%", false},
        {"power without limit", 123.4, -1.0, -1, "GPU 42% Mem 25% T65C P123.4W", false},
        {"limit of 0", 123.4, 0.0, -1, "GPU 42% Mem 25% T65C P123.4W", false},
        {"power and fan", 123.4, -1.0, 30, "GPU 42% Mem 25% T65C F30% P123.4W", false},
        {"power and limit", 123.4, 250.0, -1, "GPU 42% Mem 25% T65C P123.4/250W", true},
        {"everything", 123.4, 250.0, 30, "GPU 42% Mem 25% T65C F30% P123.4/250W", true},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        const GpuTelemetrySample S = GpuSample(42, C.Power, C.Limit, C.Fan);
        // Three equal samples, because a history with a single value draws no line and the series
        // could not be counted.
        const std::vector<GpuTelemetryHistory> H = {GpuHistory("Radeon Test", {S, S, S})};
        Draw([&] { View.DrawGpuPanel(H, "", kX1, 0.5, kX2, -0.3, 0.2); });
        EXPECT_EQ(TextsIn(kTopTextPrimary), (std::vector<std::string>{"Radeon Test"}));
        const auto Row = TextsAt(0.5 - 0.082);
        // The summary and the energy figure share one line; the second is a text of its own
        // because it is aligned to the right edge.
        ASSERT_EQ(Row.size(), 2u);
        EXPECT_EQ(Row[0], C.Summary);
        // 123.4 W over a 16 ms frame is 1.9744 J. The limit and the fan have no part in it.
        EXPECT_EQ(Row[1], C.Power >= 0.0 ? "E/Frame 1.974J" : "E/Frame -");

        // Legend and chart lines: PWR only with a power limit above 0, FAN only with a fan.
        std::vector<std::string> Legend = {"GPU", "MEM"};
        if (C.bPwrSeries)
            Legend.push_back("PWR");
        Legend.push_back("TEMP");
        if (C.Fan >= 0)
            Legend.push_back("FAN");
        Legend.push_back("FRAME");
        EXPECT_EQ(TextsAt(LegendLabelY(0.5)), Legend);
        // Each label needs a line in the chart and each line a label, so the two counts have to
        // agree.
        EXPECT_EQ(Calls("drawPolyline").size(), Legend.size());
    }

    // Without VRAM figures the memory share comes from the driver's utilisation.
    GpuTelemetrySample S = GpuSample(7, -1.0, -1.0, -1);
    // With a total of 0 there is nothing to divide by, so the 9 % reported below takes the place
    // of used over total.
    S.VramTotalBytes = 0;
    S.MemoryUtilizationPercent = 9;
    const std::vector<GpuTelemetryHistory> H = {GpuHistory("Radeon Test", {S})};
    Draw([&] { View.DrawGpuPanel(H, "", kX1, 0.5, kX2, -0.3, 0.2); });
    EXPECT_EQ(TextsAt(0.5 - 0.082)[0], "GPU 7% Mem 9% T65C");
}

TEST_F(panels, GpuVramClocksAndEnergyPerFrame)
{
    GpuTelemetrySample S = GpuSample(42, 12.5, 250.0, 30);
    const std::vector<GpuTelemetryHistory> H = {GpuHistory("Radeon Test", {S})};
    Draw([&] { View.DrawGpuPanel(H, "", kX1, 0.5, kX2, -0.3, 0.2); });
    const auto Energy = Find("E/Frame 0.200J");
    ASSERT_TRUE(Energy);
    // The text is placed by its right end: its start plus its measured width has to meet the
    // panel's inset.
    EXPECT_NEAR(Energy->X + View.MeasureTextNdc("E/Frame 0.200J", 11), kX2 - 0.012, 1e-5) << "at the right edge";
    EXPECT_EQ(TextsAt(0.5 - 0.112), (std::vector<std::string>{"VRAM 2.0/8.0G", "G1875M SM- M9501M P2 FT16.0ms"}));
    // The VRAM bar's own colour, which tells its fill apart from the track; 2 of 8 GiB fill a
    // quarter.
    const auto Fills = CallsIn("drawRect", GLColor(0.54f, 0.95f, 0.44f, 1.0f));
    ASSERT_EQ(Fills.size(), 1u) << "the VRAM bar";
    const auto Tracks = CallsIn("drawRect", kBarTrack);
    ASSERT_EQ(Tracks.size(), 1u);
    EXPECT_NEAR(Fills[0].Args[2] - Fills[0].Args[0], 0.25 * (Tracks[0].Args[2] - Tracks[0].Args[0]), 1e-5);

    // No VRAM total: no VRAM row, the clocks start at the left; no frame time, no energy.
    S.VramTotalBytes = 0;
    S.FrameTimeMs = -1.0;
    S.PerformanceState = -1;
    // Energy needs both power and frame time; here both are missing, and the result has to be a
    // dash instead of a product of invalid numbers.
    S.PowerWatts = kNaN;
    const std::vector<GpuTelemetryHistory> H2 = {GpuHistory("Radeon Test", {S})};
    Draw([&] { View.DrawGpuPanel(H2, "", kX1, 0.5, kX2, -0.3, 0.2); });
    EXPECT_EQ(TextsAt(0.5 - 0.112), (std::vector<std::string>{"G1875M SM- M9501M P- FT-"}));
    EXPECT_NEAR(Find("G1875M SM- M9501M P- FT-")->X, kX1 + 0.012, 1e-5);
    EXPECT_TRUE(Find("E/Frame -"));
    // The bar has to go together with its label, track included.
    EXPECT_TRUE(CallsIn("drawRect", kBarTrack).empty());
}

// A device without samples is announced by name and the status text is ignored. Without a device
// the status text is shown, and an empty status falls back to a built-in message.
TEST_F(panels, GpuPanelWithoutTelemetry)
{
    const struct
    {
        const char* What;
        std::vector<GpuTelemetryHistory> Histories;
        std::string Status;
        std::string Shown;
    } Cases[] = {
        {"no device, no status", {}, "", "NVML unavailable / NVIDIA GPU monitoring disabled."},
        {"no device", {}, "AMD sysfs: no Radeon GPU found.", "AMD sysfs: no Radeon GPU found."},
        // The em dash is no ASCII glyph: it reads as '?' here.
        {"no samples yet", {GpuHistory("Radeon Two", {})}, "ignored", "Radeon Two ? waiting for telemetry"},
    };
    for (const auto& C : Cases) {
        SCOPED_TRACE(C.What);
        Draw([&] { View.DrawGpuPanel(C.Histories, C.Status, kX1, 0.5, kX2, -0.3, 0.2); });
        std::string Shown;
        // The pieces are joined before comparing, so it does not matter whether the message was
        // drawn as one text or several.
        for (const std::string& Piece : TextsIn(kTopTextSecondary))
            Shown += Piece;
        EXPECT_EQ(Shown, C.Shown);
        EXPECT_TRUE(Calls("drawPolyline").empty());
        // A chart grid would add lines of its own, so a count of four also shows that none was
        // drawn.
        EXPECT_EQ(Calls("drawLine").size(), 4u) << "the panel's edges only";
    }
}

TEST_F(panels, LegendSkipsEntriesThatDoNotFit)
{
    // Room after GPU, MEM and PWR for a three-letter label but not for TEMP: TEMP is
    // skipped, FAN still drawn, FRAME no longer fits.
    const double Cell = View.MeasureTextNdc("x", 12);
    const double Left = 0.0 + 0.012;
    // Each entry takes 0.024 for its key line and the space after it, three cells of text, and
    // 0.014 up to the next entry.
    const double Third = Left + 3 * (0.024 + 3 * Cell + 0.014);
    // Three and a half cells hold FAN but not the four letters of TEMP, and what is left after FAN
    // is too little for FRAME.
    const double Right = Third + 0.024 + 3.5 * Cell;
    const GpuTelemetrySample S = GpuSample(42, 100.0, 250.0, 30);
    const std::vector<GpuTelemetryHistory> H = {GpuHistory("R", {S, S})};
    Draw([&] { View.DrawGpuPanel(H, "", 0.0, 0.5, Right + 0.012, -0.3, 0.2); });
    EXPECT_EQ(TextsAt(LegendLabelY(0.5)), (std::vector<std::string>{"GPU", "MEM", "PWR", "FAN"}));
    std::size_t Keys = 0;
    // The key lines are recognised by their width of 2.2, which differs from the grid's 1.7 and
    // 1.2. Four keys for four labels show that a skipped entry leaves no key behind.
    for (const RendCall& Line : Calls("drawLine"))
        if (Line.Args[4] == 2.2f) {
            ++Keys;
            EXPECT_NEAR(Line.Args[2] - Line.Args[0], 0.018, 1e-6);
        }
    EXPECT_EQ(Keys, 4u);
}

TEST_F(panels, IoPanelRatesChartAndDeviceTable)
{
    SystemStatsSnapshot S;
    S.DiskReadBytesPerSec = 1.5 * 1024 * 1024;
    // Just below 1024, so the rate has to stay in bytes and reads "1023 B/s"; the read rate above
    // is 1.5 times 1024 squared and reads "1.5 MB/s".
    S.DiskWriteBytesPerSec = 1023.4;
    S.DiskReadHistory = {0.0, 100.0, 400.0};
    S.DiskWriteHistory = {kInf, 200.0, kNaN};
    // Six disks are more than the panel has rows for, so the table has to stop by itself above the
    // bottom edge.
    for (const char* Name : {"nvme0n1", "sda", "sdb", "sdc", "sdd", "sde"})
        S.Disks.push_back({Name, 2048.0, 0.0});
    S.NetworkRxBytesPerSec = 10.0;
    S.NetworkInterfaces.push_back({"wlp2s0", 10.0, 5.0});

    // A wide disk panel: one row of rates, then as many table rows as fit above the bottom.
    // The row's 18 px text would reach into the title's at its fixed place (0.05 below the
    // top) at 1080 pixels, so it lies a little lower, and the chart 0.027 below it.
    Draw([&] { View.DrawIoPanel(S, 0.0, 0.0, 0.6, -0.3, false); });
    const auto RatesRow = Find("Read");
    ASSERT_TRUE(RatesRow);
    EXPECT_LT(RatesRow->Y, -0.05);
    EXPECT_GT(RatesRow->Y, -0.05 - 0.02);
    EXPECT_EQ(TextsAt(RatesRow->Y), (std::vector<std::string>{"Read", "1.5 MB/s", "Write", "1023 B/s"}));
    // Rows from -0.3 + 0.096 down by max(2.2 x 16 / 1080, 0.032) while above -0.284.
    const double Pitch = 2.2 * 16 / 1080.0;
    std::vector<std::string> Rows;
    for (double Y = -0.3 + 0.096; Y > -0.284; Y -= Pitch)
        for (const std::string& T : TextsAt(Y))
            Rows.push_back(T);
    // -0.204, -0.237 and -0.269: three of the six disks.
    EXPECT_EQ(Rows, (std::vector<std::string>{"nvme0n1", "R", "2.0 KB/s", "W", "0 B/s", "sda", "R", "2.0 KB/s", "W",
                                              "0 B/s", "sdb", "R", "2.0 KB/s", "W", "0 B/s"}));
    // Both lines on one scale, the largest finite value (400); the infinite and missing
    // write rates leave no point.
    const auto Lines = Calls("drawPolyline");
    ASSERT_EQ(Lines.size(), 1u) << "the write history keeps one finite value only";
    // The last float is the y of the newest read value. Had infinity been accepted as the scale,
    // 400 would not reach the chart's top.
    EXPECT_NEAR(Lines[0].Points.back(), RatesRow->Y - 0.027, 1e-5) << "400 at the chart's top";
    ExpectOnlyFiniteCoordinates();

    // A panel too narrow for one row of rates splits them over two rows; the table cuts the
    // interface's name to its column.
    const double Gap = View.LabelGap(14);
    // The four texts are measured as one string, which gives the sum of their widths; the three
    // gaps between them are added separately.
    const double OneRow = View.MeasureTextNdc("Down10 B/sUp0 B/s", 14) + 3 * Gap;
    // 0.005 less than one row needs, plus the inset of 0.012 on both sides.
    const double Narrow = OneRow - 0.005 + 0.024;
    Draw([&] { View.DrawIoPanel(S, 0.0, 0.0, Narrow, -0.18, true); });
    const auto Down = Find("Down 10 B/s");
    ASSERT_TRUE(Down);
    EXPECT_LT(Down->Y, -0.046) << "clear of the title";
    // On split rows the label and its value are drawn as a single text, unlike the separate items
    // in the wide panel.
    EXPECT_EQ(TextsAt(Down->Y), (std::vector<std::string>{"Down 10 B/s"}));
    EXPECT_EQ(TextsAt(Down->Y - 0.025), (std::vector<std::string>{"Up 0 B/s"}));
    const auto Table = TextsAt(-0.18 + 0.096);
    ASSERT_EQ(Table.size(), 5u);
    EXPECT_EQ(Table[0].front(), 'w');
    EXPECT_LE(Table[0].size(), 6u);
    // The network table marks its columns D and U where the disk table has R and W.
    EXPECT_EQ(Table[1], "D");
    EXPECT_EQ(Table[2], "10 B/s");
    EXPECT_EQ(Table[3], "U");
    EXPECT_EQ(Table[4], "5 B/s");
}

TEST_F(panels, NoTextReachesIntoAnotherAtAnyScreenHeight)
{
    // The fixed offsets were laid out for a tall screen: at 800 and 900 pixels the same NDC
    // is fewer pixels for text of the same size, and rows go lower where the ink of the row
    // above (or of the panel's title) would reach into theirs. Every text's ink, from the
    // glyphs' rows in the atlas, is checked against every other's on the whole page.
    SystemStatsSnapshot& S = Snapshot();
    S.CpuTotalPercent = 52.7;
    S.LoadAverage1 = 9.63, S.LoadAverage5 = 8.36, S.LoadAverage15 = 6.6;
    S.CpuTemperatureC = 45.0, S.CpuFrequencyMHz = 3400.0, S.CpuPowerWatts = 12.5;
    S.UptimeSeconds = 90061.0, S.RunningProcessCount = 3, S.ProcessCount = 412;
    for (int i = 0; i < 16; ++i)
        S.CpuCores.push_back({"cpu", 10.0 * i});
    S.Memory.MemTotalKb = 24 * 1048576ull, S.Memory.MemAvailableKb = 20 * 1048576ull;
    S.Memory.SwapTotalKb = 8 * 1048576ull, S.Memory.SwapFreeKb = 7 * 1048576ull;
    S.DiskReadBytesPerSec = 3.3 * 1048576, S.DiskWriteBytesPerSec = 957.9 * 1024;
    for (const char* Name : {"nvme0n1", "sda"})
        S.Disks.push_back({Name, 2048.0, 0.0});
    S.NetworkInterfaces.push_back({"wlp2s0", 10.0, 5.0});
    // The names mix tall letters with descenders to make the ink as high as it gets, and forty
    // rows put plenty of text on the page.
    for (int Pid = 1; Pid <= 40; ++Pid)
        S.Processes.push_back({.Pid = Pid, .Name = "upper-and-lower-gjpqy", .User = "root", .CpuPercent = 1.0});
    DOZazViewTestAccess::GpuHistories(View) = {GpuHistory("Radeon Test gjpqy", {GpuSample(42, 123.4, 250.0, 30)})};

    struct Ink
    {
        std::string Text;
        // Pixels are used because the tolerance below is in pixels; the conversion turns NDC,
        // where y grows upward, into rows counted from the top.
        double L, T, R, B; // pixels, y down
    };
    for (const auto& [Width, Height] : {std::pair{1280, 800}, std::pair{1440, 900}, std::pair{1920, 1080}}) {
        SCOPED_TRACE(std::to_string(Width) + " x " + std::to_string(Height));
        // The size has to change before rendering, since texts keep their pixel size and only
        // their share of the page changes. The recorder is cleared so that each size is judged on
        // its own calls.
        Scope.Screen.Width = Width;
        Scope.Screen.Height = Height;
        Rend.Clear();
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
        std::vector<Ink> Inks;
        const std::vector<DrawnText> Drawn = Texts();
        // The local name hides the fixture's function, so the call needs this->; the same goes for
        // the text renderer below, hidden by the local Text.
        const std::vector<RendCall> Calls = this->Calls("drawTexturedQuads");
        // Seen advances only on calls that carry quads, which keeps it in step with Drawn.
        // Counting the empty calls too would pair texts with the wrong glyphs.
        for (std::size_t Index = 0, Seen = 0; Index < Calls.size(); ++Index) {
            const RendCall& Call = Calls[Index];
            if (Call.Quads.empty())
                continue;
            const std::string& Text = Drawn[Seen++].Text;
            // A recorded call does not carry its font size. It is found by comparing the call's
            // texture with the atlas of each size from 8 to 40 pixels.
            int Px = 8;
            while (Px <= 40 && this->Text->GetAtlasTexture(Px) != Call.Texture)
                ++Px;
            int Top = 0, Bottom = 0;
            if (Px > 40 || !this->Text->GetInkRows(Text.c_str(), Px, Top, Bottom))
                continue;
            // Y2 is the upper edge of the glyph cell. At 1080 pixels a Y2 of 0.98 is 0.02 x 0.5 x
            // 1080 = 10.8 pixels from the top, and the ink rows are counted from there.
            const double CellTop = (1.0 - Call.Quads.front().Y2) * 0.5 * Height;
            Inks.push_back({Text, (Call.Quads.front().X1 + 1.0) * 0.5 * Width, CellTop + Top,
                            (Call.Quads.back().X2 + 1.0) * 0.5 * Width, CellTop + Bottom});
        }
        // Texts whose size or ink cannot be found are skipped above, so this guards against
        // passing with hardly anything left to compare.
        ASSERT_GT(Inks.size(), 100u);
        for (std::size_t I = 0; I < Inks.size(); ++I)
            for (std::size_t J = I + 1; J < Inks.size(); ++J) {
                const Ink& A = Inks[I];
                const Ink& B = Inks[J];
                // The overlap of two intervals: positive when they share some length, negative
                // when they are apart. Ink on rows 10 to 20 and 19 to 30 gives 1.
                const double Across = std::min(A.R, B.R) - std::max(A.L, B.L);
                const double Down = std::min(A.B, B.B) - std::max(A.T, B.T);
                // Both directions have to overlap by more than half a pixel, so texts side by side
                // or one above the other may touch.
                EXPECT_FALSE(Across > 0.5 && Down > 0.5) << "\"" << A.Text << "\" and \"" << B.Text << "\" by " << Down;
            }
    }
}

TEST_F(panels, ValuesThatAreNotNumbersNeverReachTheRenderer)
{
    SystemStatsSnapshot& S = Snapshot();
    S.CpuTotalPercent = kNaN;
    S.CpuPowerWatts = kInf;
    S.LoadAverage1 = kNaN;
    S.UptimeSeconds = kInf;
    // Odd cores get NaN and even ones infinity, so no core on the page has a usable load.
    for (int i = 0; i < 8; ++i)
        S.CpuCores.push_back({"cpu", i % 2 ? kNaN : kInf});
    // One finite value among the others: it must neither turn into a line nor let its neighbours
    // set the scale.
    S.CpuHistory = {kNaN, kInf, -kInf, 50.0, kNaN};
    S.MemoryHistory = {kNaN, kNaN};
    S.NetworkRxBytesPerSec = kInf;
    S.NetworkRxHistory = {kInf, kNaN, 10.0, 20.0};
    // Names may hold bytes that are no valid UTF-8 or sequences cut off in the middle, as also
    // used below for the process, its user and the GPU. The text code must neither read past their
    // end nor place a glyph at an invalid position.
    S.NetworkInterfaces.push_back({"\xFF\xFE\xE6\xBC", kNaN, kInf});
    S.Processes.push_back({.Pid = 1, .Name = "\xC3", .User = "\xE6\xBC", .CpuPercent = kNaN});
    GpuTelemetrySample G = GpuSample(50, kNaN, kInf, 30);
    G.FrameTimeMs = kInf;
    DOZazViewTestAccess::GpuHistories(View) = {GpuHistory("\xE2\x80", {G, G, G})};
    Rend.Clear();
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // Without any text drawn, the coordinate check that follows would pass on an almost empty
    // recording.
    EXPECT_FALSE(Calls("drawTexturedQuads").empty());
    ExpectOnlyFiniteCoordinates();
    EXPECT_TRUE(Find("E/Frame -"));
}
