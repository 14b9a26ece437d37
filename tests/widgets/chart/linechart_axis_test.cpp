// Axis routines shared by the charts: ticks and their labels, number formatting by step, the
// widening of flat ranges and the padded Y range.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/gllinechart.h"
#include "widgets/gllinechart_view.h"

#include "linechart_data.h"

namespace {

using namespace GLLineChartView;

// The distance from -kLargest to kLargest overflows to infinity, which is what the extreme ranges
// below rely on.
constexpr double kLargest = std::numeric_limits<double>::max();

std::vector<std::string> Labels(const std::vector<AxisTick>& Ticks)
{
    std::vector<std::string> Out;
    for (const AxisTick& Tick : Ticks)
        Out.push_back(Tick.Label);
    return Out;
}

TEST(axis, BuildTicksOnNiceSteps)
{
    struct Case
    {
        double Min, Max;
        std::int32_t Count;
        std::vector<double> Values;
        std::vector<std::string> Labels;
    };
    // The raw step is the width divided by Count - 1, rounded up to 1, 2, 5 or 10 times a power of
    // ten; the ticks are the multiples of that step inside the range. -0.08 to 1.08 with 5 gives
    // 1.16 / 4 = 0.29, so 0.5, and the ticks 0, 0.5 and 1.
    const Case Cases[] = {
        {0, 1, 6, {0, 0.2, 0.4, 0.6, 0.8, 1}, {"0.0", "0.2", "0.4", "0.6", "0.8", "1.0"}},
        {-0.08, 1.08, 5, {0, 0.5, 1}, {"0.0", "0.5", "1.0"}},
        {0, 100, 6, {0, 20, 40, 60, 80, 100}, {"0", "20", "40", "60", "80", "100"}},
        // Flat: widened by 5 % of the magnitude to [4.75, 5.25], step 0.1.
        {5, 5, 6, {4.8, 4.9, 5.0, 5.1, 5.2}, {"4.8", "4.9", "5.0", "5.1", "5.2"}},
        // Flat near zero: widened by 1 to [-1, 1], raw step just above 0.5 gives 1.
        {0, 1e-12, 5, {-1, 0, 1}, {"-1", "0", "1"}},
        {0.001, 0.0015, 2, {0.001, 0.0015}, {"0.0010", "0.0015"}},
        // A count below 2 counts as 2.
        {0, 1, 0, {0, 1}, {"0", "1"}},
        // No multiple of the step (0.2) inside: the two ends, labelled by the step.
        {0.21, 0.39, 2, {0.21, 0.39}, {"0.2", "0.4"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "BuildTicks(" << C.Min << ", " << C.Max << ", " << C.Count << ")");
        const std::vector<AxisTick> Ticks = BuildTicks(C.Min, C.Max, C.Count);
        EXPECT_EQ(Labels(Ticks), C.Labels);
        // Has to stop the case on a mismatch, because the loop below indexes Values by tick.
        ASSERT_EQ(Ticks.size(), C.Values.size());
        double Lo = C.Min, Hi = C.Max;
        // T is the tick's place in the widened range, so the expectation widens its ends in the
        // same way. For 5 to 5 the tick 4.8 is at (4.8 - 4.75) / 0.5 = 0.1; the unwidened range
        // would divide by zero.
        ExpandFlatRange(Lo, Hi);
        for (std::size_t I = 0; I < Ticks.size(); ++I) {
            EXPECT_NEAR(Ticks[I].Value, C.Values[I], 1e-12);
            EXPECT_NEAR(Ticks[I].T, (C.Values[I] - Lo) / (Hi - Lo), 1e-9);
        }
    }
}

TEST(axis, BuildTicksOfNonFiniteRangesIsEmpty)
{
    // One bad end is enough. ExpandFlatRange would turn such a range into 0 to 1, so it has to be
    // refused before the widening, or the axis would show made-up ticks.
    EXPECT_TRUE(BuildTicks(kNaN, 1, 5).empty());
    EXPECT_TRUE(BuildTicks(0, kInf, 5).empty());
    EXPECT_TRUE(BuildTicks(-kInf, kInf, 5).empty());
}

// Steps that cannot advance the value and absurd counts end at once with a short list of
// finite ticks.
TEST(axis, BuildTicksIsBounded)
{
    struct Case
    {
        double Min, Max;
        std::int32_t Count;
        std::size_t MaxSize;
    };
    // Near 1.7e9 doubles are about 2.4e-7 apart, so adding 1e-7 changes nothing and the first
    // range is really flat. The size is an upper limit and not the expected number of ticks.
    const Case Cases[] = {
        {1.7e9, 1.7e9 + 1e-7, 6, 10},
        // The width overflows, the step falls back to 1, and -1e308 + 1 is -1e308.
        {-1e308, 1e308, 6, 10},
        // Adjacent doubles: the step is below half their spacing.
        {1e300, std::nextafter(1e300, kInf), 6, 10},
        {-kLargest, kLargest, 6, 10},
        {0, kLargest, 5, 10},
        {0, 1, std::numeric_limits<std::int32_t>::max(), MaxTicks},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(testing::Message() << "BuildTicks(" << C.Min << ", " << C.Max << ", " << C.Count << ")");
        const std::vector<AxisTick> Ticks = BuildTicks(C.Min, C.Max, C.Count);
        EXPECT_GE(Ticks.size(), 1u);
        EXPECT_LE(Ticks.size(), C.MaxSize);
        for (const AxisTick& Tick : Ticks) {
            EXPECT_TRUE(std::isfinite(Tick.Value));
            // The place stays between 0 and 1 even where the width of the range overflows, so a
            // tick cannot leave the plot.
            EXPECT_TRUE(Tick.T >= 0.0 && Tick.T <= 1.0);
            EXPECT_LE(Tick.Label.size(), 63u);
        }
    }
}

TEST(axis, FormatValueForStep)
{
    struct Case
    {
        double Value, Step;
        const char* Text;
    };
    // The step alone sets the decimals, as many as its first digit needs: 0.0005 gives four, 0.05
    // two, 0.5 one and 5 none. A value that is not finite becomes "?".
    const Case Cases[] = {
        {-3e-10, 0.5, "0.0"},  // no negative zero
        {kNaN, 1, "?"},
        {-kInf, 1, "?"},
        {12.345, 0, "12"},     // no step: no decimals
        {12.345, kNaN, "12"},
        {12.345, kInf, "12"},
        {1.23456, 0.0005, "1.2346"},
        {1.23456, 0.001, "1.235"},
        {2.5, 0.05, "2.50"},
        {2.5, 0.5, "2.5"},
        {7, 5, "7"},
        {-1234.5678, 0.01, "-1234.57"},
        {-1234.5678, -0.01, "-1235"},  // a step not above 0 gives no decimals
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatValueForStep(C.Value, C.Step), C.Text) << C.Value << " step " << C.Step;
    // Written out, 1e308 has 309 digits; the text is cut at 63 characters.
    EXPECT_EQ(FormatValueForStep(1e308, 1).size(), 63u);
}

TEST(axis, NiceStep)
{
    // Rounds up to 1, 2, 5 or 10 times a power of ten: 12 is 1.2 * 10 and gives 20, 101 gives 200.
    // A value already on such a step stays. Zero, negative and non-finite input gives 1, so a
    // caller never gets a step that stands still or runs backwards.
    const std::pair<double, double> Cases[] = {
        {1, 1},      {0.2, 0.2},      {0.29, 0.5},     {3, 5},          {7, 10},  {20, 20}, {12, 20},
        {101, 200},  {1500, 2000},    {0.0005, 0.0005}, {0.15, 0.2},    {0, 1},   {-3, 1},  {kNaN, 1},
        {kInf, 1},
    };
    // The tolerance grows with the step, since one table holds both 0.0005 and 2000.
    for (const auto& [Raw, Step] : Cases)
        EXPECT_NEAR(NiceStep(Raw), Step, Step * 1e-12) << Raw;
}

TEST(axis, ExpandFlatDeltaAndRange)
{
    // Three zones: a magnitude below 1e-6 gives 1, small ones give 0.25, and larger ones 5 % of
    // themselves. 0.5 is still in the middle zone, while 1 already gives 0.05.
    const std::pair<double, double> Deltas[] = {{0, 1}, {5e-7, 1}, {1e-6, 0.25}, {0.5, 0.25}, {1, 0.05}, {100, 5}};
    for (const auto& [Magnitude, Delta] : Deltas)
        EXPECT_DOUBLE_EQ(ExpandFlatDelta(Magnitude), Delta) << Magnitude;

    struct Case
    {
        double Min, Max, WantMin, WantMax;
    };
    // A range with a non-finite end becomes 0 to 1, and one that is wide enough stays as it is. A
    // flat one is widened at both ends by the delta of its magnitude: -3 moves by 0.15. Each end
    // moves from its own value, so the 1e-10 between 4 and its neighbour is kept.
    const Case Ranges[] = {
        {kNaN, 1, 0, 1},        {0, kInf, 0, 1},         {5, 5, 4.75, 5.25},   {0, 1e-12, -1, 1 + 1e-12},
        {2, 3, 2, 3},           {0.5, 0.5, 0.25, 0.75},  {-3, -3, -3.15, -2.85}, {4, 4 + 1e-10, 3.8, 4.2 + 1e-10},
    };
    for (const Case& C : Ranges) {
        double Min = C.Min, Max = C.Max;
        ExpandFlatRange(Min, Max);
        EXPECT_DOUBLE_EQ(Min, C.WantMin) << C.Min << ", " << C.Max;
        EXPECT_DOUBLE_EQ(Max, C.WantMax) << C.Min << ", " << C.Max;
    }
    // Widening at the top of the double range stays finite.
    double Min = kLargest, Max = kLargest;
    // 5 % more than the largest double would be infinity, so the upper end has to be held back
    // while the lower one moves down.
    ExpandFlatRange(Min, Max);
    EXPECT_TRUE(std::isfinite(Min) && std::isfinite(Max) && Min < Max);
}

TEST(axis, Clamp01)
{
    // Positive infinity gives 0 and not 1: input that is not finite is sorted out before the
    // limits are applied.
    const std::pair<double, double> Cases[] = {{kNaN, 0},  {-kInf, 0}, {kInf, 0}, {-0.5, 0},
                                               {0.25, 0.25}, {1, 1},     {1.5, 1}};
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(Clamp01(In), Out) << In;
}

// What the drawing and the hover both plot against.
TEST(axis, PaddedYRange)
{
    struct Case
    {
        const char* Name;
        std::vector<GLLineChartSeries> Data;
        bool bAutoFitY;
        double ViewMin, ViewMax, Padding;
        bool bHasData;
        double WantMin, WantMax;
    };
    const GLLineChartSeries Ramp = Series({{0, 0}, {10, 100}});
    // The ramp's value is ten times its X. A view of 2 to 4 holds none of its points, so the edges
    // are interpolated to 20 and 40, and 0.08 of that span adds 1.6 at each end. Flat data at 5
    // widens to 4.75 to 5.25 first and then gets 0.04.
    const Case Cases[] = {
        {"empty model", {}, true, 0, 1, 0.08, false, -0.08, 1.08},
        {"only invisible data", {Series({{0, 5}}, false)}, true, 0, 1, 0.08, false, -0.08, 1.08},
        {"only non-finite points", {Series({{0, kNaN}, {kInf, 1}})}, true, 0, 1, 0.08, false, -0.08, 1.08},
        {"auto fit: the view's part, edges interpolated", {Ramp}, true, 2, 4, 0.08, true, 18.4, 41.6},
        {"no auto fit: all data", {Ramp}, false, 2, 4, 0.08, true, -8, 108},
        {"auto fit, nothing in view: all data", {Ramp}, true, 20, 30, 0.08, true, -8, 108},
        {"flat data widened then padded", {Series({{0, 5}, {1, 5}})}, true, 0, 1, 0.08, true, 4.71, 5.29},
        {"no padding", {Ramp}, false, 0, 10, 0, true, 0, 100},
        {"NaN padding counts as none", {Ramp}, false, 0, 10, kNaN, true, 0, 100},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        GLLineChartModel Model;
        Model.SetSeries(C.Data);
        double Min = 0, Max = 0;
        // The result only tells whether there was data. Both ends are set in either case, so a
        // caller can plot an empty chart with them.
        EXPECT_EQ(PaddedYRange(&Model, C.bAutoFitY, C.Padding, C.ViewMin, C.ViewMax, Min, Max), C.bHasData);
        EXPECT_NEAR(Min, C.WantMin, 1e-9);
        EXPECT_NEAR(Max, C.WantMax, 1e-9);
    }
    double Min = 0, Max = 0;
    // A null model is treated like an empty one: 0 to 1, padded.
    EXPECT_FALSE(PaddedYRange(nullptr, true, 0.08, 0, 1, Min, Max));
    EXPECT_NEAR(Min, -0.08, 1e-12);
    EXPECT_NEAR(Max, 1.08, 1e-12);

    // Values spanning the whole double range, or a huge padding, keep finite ends.
    GLLineChartModel Wide;
    // The span of 2e308 does not fit in a double, so padding computed from it directly would push
    // both ends to infinity.
    Wide.AddSeries(Series({{0, -1e308}, {1, 1e308}}));
    for (const double Padding : {0.08, kInf}) {
        EXPECT_TRUE(PaddedYRange(&Wide, true, Padding, 0, 1, Min, Max));
        EXPECT_TRUE(std::isfinite(Min) && std::isfinite(Max) && Min < Max) << Padding;
    }
}

} // namespace
