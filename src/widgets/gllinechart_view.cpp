// Sections, in order: [Axis], [Series points], [Mapping]
#include "widgets/gllinechart_view.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "widgets/gllinechart.h"

namespace GLLineChartView {

namespace {

// Turns chart data and a view range into axis ticks, a padded Y range, reduced point lists and
// screen positions, keeping no state between calls. A series goes through clipping, then optional
// decimation, then optional smoothing; each stage fills a new list, so the model's own points stay
// untouched. Neighbouring stages may offer the same point twice and rely on PushUniquePoint to
// drop the repeat. PlotMapping carries the surviving points into NDC, and the two pixel functions
// go on from there. Arithmetic that could overflow is pulled back to the finite limit below or
// redone in another form.
constexpr double kLargest = std::numeric_limits<double>::max();

bool Finite(double X, double Y)
{
    return std::isfinite(X) && std::isfinite(Y);
}

// A + T (B - A), exact at both ends so that samples come out as given; where B - A
// overflows (values near the double range's limits) the weighted form stays finite.
double Lerp(double A, double B, double T)
{
    // Rounding makes these shortcuts necessary: with A = 1e16, B = 1 and T = 1 the formula below
    // gives 0 instead of 1, because B - A rounds to -1e16.
    if (T == 0.0)
        return A;
    if (T == 1.0)
        return B;
    const double V = A + T * (B - A);
    if (std::isfinite(V))
        return V;
    return A * (1.0 - T) + B * T;
}

double ClampToDoubleRange(double V)
{
    return std::min(std::max(V, -kLargest), kLargest);
}

// First index whose X >= Value; written out so that X out of order (or NaN) can only make
// the answer wrong, never leave the list.
std::size_t FirstNotBelow(const std::vector<GLLineChartPoint>& Points, double Value)
{
    // The answer stays within [Lo, Hi] and Mid is below Hi, so each probe is a valid index and
    // each pass shrinks the range. X values 1, 2, 2, 5 with Value 2 give index 1, the first of the
    // equal ones; a Value above them all gives the list's size, which callers must not use as an
    // index.
    std::size_t Lo = 0, Hi = Points.size();
    while (Lo < Hi) {
        const std::size_t Mid = Lo + (Hi - Lo) / 2;
        if (Points[Mid].X < Value)
            Lo = Mid + 1;
        else
            Hi = Mid;
    }
    return Lo;
}

} // namespace

// ----
// [Axis]
// ----

double Clamp01(double V)
{
    if (!std::isfinite(V) || V < 0.0)
        return 0.0;
    return V > 1.0 ? 1.0 : V;
}

double ExpandFlatDelta(double Magnitude)
{
    // Tiny magnitudes need a fixed amount, since 5% of zero would leave the range flat. A flat
    // range at 0 becomes [-1, 1], at 0.5 it becomes [0.25, 0.75], and at 100 it becomes [95, 105].
    if (Magnitude < 1e-6)
        return 1.0;
    if (Magnitude < 1.0)
        return 0.25;
    return 0.05 * Magnitude;
}

void ExpandFlatRange(double& Min, double& Max)
{
    if (!std::isfinite(Min) || !std::isfinite(Max)) {
        Min = 0.0;
        Max = 1.0;
        return;
    }
    if (std::fabs(Max - Min) <= 1e-9) {
        // Taken from Min before Min is moved, so both ends shift by the same amount.
        const double D = ExpandFlatDelta(std::fabs(Min));
        // Near the double range's limits the widening would overflow.
        Min = ClampToDoubleRange(Min - D);
        Max = ClampToDoubleRange(Max + D);
    }
}

double NiceStep(double Raw)
{
    if (!std::isfinite(Raw) || Raw <= 0.0)
        return 1.0;
    // Splits Raw into a power of ten and a factor of about 1 to 10. Raw 0.3 gives Base 0.1 and F
    // 3, hence a step of 0.5. The guard above keeps zero and negative values away from the
    // logarithm.
    const double Base = std::pow(10.0, std::floor(std::log10(Raw)));
    const double F = Raw / Base;
    if (F <= 1.0)
        return Base;
    if (F <= 2.0)
        return 2.0 * Base;
    if (F <= 5.0)
        return 5.0 * Base;
    return 10.0 * Base;
}

std::string FormatValueForStep(double Value, double Step)
{
    if (!std::isfinite(Value))
        return "?";
    // Repeated addition of a step across zero can leave a residue such as -3e-17, which would
    // otherwise print with a minus sign.
    if (std::fabs(Value) < 5e-10)
        Value = 0.0;
    int Decimals = 0;
    if (std::isfinite(Step) && Step > 0.0) {
        const double A = std::fabs(Step);
        // Enough decimals for steps of 1, 2 or 5 times a power of ten down to 0.0001: step 20
        // prints none, 0.5 prints one, 0.05 prints two. An unusable step keeps zero decimals.
        Decimals = A < 0.001 ? 4 : A < 0.01 ? 3 : A < 0.1 ? 2 : A < 1.0 ? 1 : 0;
    }
    char Text[64];
    std::snprintf(Text, sizeof(Text), "%.*f", Decimals, Value);
    return Text;
}

std::vector<AxisTick> BuildTicks(double Min, double Max, std::int32_t DesiredCount)
{
    std::vector<AxisTick> Ticks;
    if (!std::isfinite(Min) || !std::isfinite(Max))
        return Ticks;
    // At least two ticks, because the span is divided by Count - 1 intervals.
    const double Count = double(std::max<std::int32_t>(DesiredCount, 2));
    ExpandFlatRange(Min, Max);
    const double Span = std::max(Max - Min, 1e-9);
    // The desired count is a target, not a promise. [0, 10] with 6 gives Raw 2 and ticks 0, 2, ...
    // 10, six in all; [0.3, 9.7] gives Raw 1.88, which rounds up to step 2, and only the four
    // ticks 2 to 8 lie inside.
    const double Raw = Span / (Count - 1.0);
    const double Step = (!std::isfinite(Raw) || Raw <= 0.0) ? 1.0 : NiceStep(Raw);
    const double First = std::ceil(Min / Step) * Step;
    const double Last = std::floor(Max / Step) * Step;
    if (First <= Last) {
        // Repeated addition, as the labels expect; bounded because a step below the values'
        // precision (an overflowing width falls back to step 1) would never advance.
        for (double V = First; std::isfinite(V) && V <= Last + 0.25 * Step && Ticks.size() < MaxTicks;) {
            // The loop's quarter-step tolerance keeps the last tick when summed rounding errors
            // carry V slightly past Last, yet is too small to admit another step. Clamp01 then
            // holds such a tick on the axis.
            Ticks.push_back({V, Clamp01((V - Min) / Span), FormatValueForStep(V, Step)});
            const double Next = V + Step;
            if (Next == V)
                break;
            V = Next;
        }
    }
    // Happens when the step exceeds what fits: [0.1, 0.9] with two desired ticks gives step 1, so
    // First is 1 and Last is 0.
    if (Ticks.empty()) {
        Ticks.push_back({Min, 0.0, FormatValueForStep(Min, Step)});
        Ticks.push_back({Max, 1.0, FormatValueForStep(Max, Step)});
    }
    return Ticks;
}

bool PaddedYRange(const GLLineChartModel* Model, bool bAutoFitY, double PaddingFrac, double ViewXMin,
                  double ViewXMax, double& OutMin, double& OutMax)
{
    double Min = 0.0, Max = 1.0;
    bool bHasData = false;
    if (Model && !Model->Empty()) {
        double Lo = 0.0, Hi = 0.0;
        bHasData = bAutoFitY && Model->GetVisibleYBounds(ViewXMin, ViewXMax, Lo, Hi);
        // Also reached with auto-fit on when the view holds nothing drawable, so the axis falls
        // back to the whole data's range instead of jumping to [0, 1]. A model whose points are
        // all non-finite fails here too and keeps the defaults.
        if (!bHasData)
            bHasData = Model->GetYBounds(Lo, Hi);
        if (bHasData)
            Min = Lo, Max = Hi;
    }
    ExpandFlatRange(Min, Max);
    const double Span = Max - Min;
    // Data from 0 to 10 with a fraction of 0.08 pads by 0.8, giving [-0.8, 10.8]. A zero, negative
    // or NaN fraction adds nothing.
    const double Pad = PaddingFrac > 0.0 ? PaddingFrac * (Span > 1e-9 ? Span : 1e-9) : 0.0;
    // A span near the double range's limits (or a huge padding) must not reach infinity.
    OutMin = ClampToDoubleRange(Min - Pad);
    OutMax = ClampToDoubleRange(Max + Pad);
    return bHasData;
}

// ----
// [Series points]
// ----

void SeriesWindow(const std::vector<GLLineChartPoint>& Points, double XMin, double XMax, std::size_t& Begin,
                  std::size_t& End)
{
    const std::size_t N = Points.size();
    const std::size_t Lo = FirstNotBelow(Points, XMin);
    const std::size_t Hi = FirstNotBelow(Points, XMax);
    // The extra neighbour on each side supplies the segments that cross the view's edges. For X =
    // 0, 1, 2, 3, 4, 5 and a view of [1.5, 3.5], Lo is 2 and Hi is 4, so the window is [1, 5) and
    // covers points 1 to 4.
    Begin = Lo > 0 ? Lo - 1 : 0;
    End = Hi < N ? Hi + 1 : N;
    // A reversed view (or X out of order) can put the end before the start.
    if (End < Begin)
        End = Begin;
}

void PushUniquePoint(std::vector<VisiblePoint>& Points, double X, double Y)
{
    if (!Finite(X, Y))
        return;
    if (!Points.empty()) {
        const VisiblePoint& Last = Points.back();
        // Both coordinates must match, so the two ends of a vertical step survive although they
        // share X. Only the last point is compared; an equal point further back does not matter.
        if (std::fabs(Last.X - X) < 1e-9 && std::fabs(Last.Y - Y) < 1e-9)
            return;
    }
    Points.push_back({X, Y});
}

std::vector<VisiblePoint> BuildVisiblePoints(const GLLineChartSeries& Series, double XMin, double XMax)
{
    std::vector<VisiblePoint> Out;
    const std::vector<GLLineChartPoint>& Points = Series.Points;
    if (Points.empty())
        return Out;
    // A lone point forms no segment, so the loop below would lose it.
    if (Points.size() == 1) {
        const GLLineChartPoint& P = Points.front();
        if (Finite(P.X, P.Y) && XMin <= P.X && P.X <= XMax)
            Out.push_back({P.X, P.Y});
        return Out;
    }
    std::size_t Begin = 0, End = 0;
    SeriesWindow(Points, XMin, XMax, Begin, End);
    if (End - Begin < 2)
        return Out;
    Out.reserve(End - Begin + 2);
    for (std::size_t I = Begin; I + 1 < End; ++I) {
        const GLLineChartPoint& A = Points[I];
        const GLLineChartPoint& B = Points[I + 1];
        // A non-finite point removes the segments on both sides of it. The list has no gap marker,
        // so the next segment kept follows directly on the last point before the gap.
        if (!Finite(A.X, A.Y) || !Finite(B.X, B.Y))
            continue;
        const double Dx = B.X - A.X;
        double T0 = 0.0, T1 = 1.0;
        if (std::fabs(Dx) <= 1e-12) {
            // A vertical step: kept whole when it stands inside the view.
            if (!(XMin <= A.X && A.X <= XMax))
                continue;
        } else {
            // Finds the segment's parameters at both view edges and intersects them with [0, 1];
            // min and max make the direction of X irrelevant. From (0, 0) to (10, 20) with a view
            // of [4, 20], TA is 0.4 and TB is 2, so the part from (4, 8) to (10, 20) remains. A
            // view of [12, 20] gives T0 1.2 above T1 1, and the segment is dropped.
            const double TA = (XMin - A.X) / Dx;
            const double TB = (XMax - A.X) / Dx;
            const double Low = std::min(TA, TB);
            T0 = Low > 0.0 ? Low : 0.0;
            T1 = std::min(std::max(TA, TB), 1.0);
            if (T0 > T1)
                continue;
        }
        // In an unbroken run this start repeats the previous segment's end and is discarded as a
        // duplicate.
        PushUniquePoint(Out, Lerp(A.X, B.X, T0), Lerp(A.Y, B.Y, T0));
        PushUniquePoint(Out, Lerp(A.X, B.X, T1), Lerp(A.Y, B.Y, T1));
    }
    return Out;
}

std::vector<VisiblePoint> DecimateVisiblePoints(const std::vector<VisiblePoint>& Points, double XMin, double XMax,
                                                std::int32_t Buckets)
{
    const std::size_t N = Points.size();
    const std::size_t BucketCount = std::size_t(std::max<std::int32_t>(Buckets, 1));
    if (N <= 2 || N <= 2 * BucketCount)
        return Points;
    const double Span = XMax - XMin;
    const double Width = (Span > 1e-9 ? Span : 1e-9) / double(BucketCount);
    std::vector<VisiblePoint> Out;
    Out.reserve(std::min(N, 4 * BucketCount + 2));
    PushUniquePoint(Out, Points.front().X, Points.front().Y);
    std::size_t Cursor = 0;
    for (std::size_t K = 0; K < BucketCount && Cursor < N; ++K) {
        const bool bLast = K + 1 == BucketCount;
        // The last bucket ends on XMax itself and includes it, so that rounding in the summed
        // widths cannot leave out points standing on the right edge.
        const double End = bLast ? XMax : (XMin + double(K) * Width) + Width;
        const std::size_t Start = Cursor;
        // Cursor only moves forward, so each point is assigned to at most one bucket and the pass
        // stays linear, apart from the second scan for the extremes.
        while (Cursor < N && (bLast ? Points[Cursor].X <= End : Points[Cursor].X < End))
            ++Cursor;
        if (Cursor == Start)
            continue;
        std::size_t MinIdx = Start, MaxIdx = Start;
        for (std::size_t I = Start + 1; I < Cursor; ++I) {
            if (Points[I].Y < Points[MinIdx].Y)
                MinIdx = I;
            if (Points[I].Y > Points[MaxIdx].Y)
                MaxIdx = I;
        }
        // Emitting the extremes by index rather than lowest first preserves the points' order in
        // X. A bucket with Y values 3, 9, 1, 4 yields them in just that order; a constant bucket
        // has both extremes at Start and yields its first and last points.
        const std::size_t Earlier = std::min(MinIdx, MaxIdx), Later = std::max(MinIdx, MaxIdx);
        PushUniquePoint(Out, Points[Start].X, Points[Start].Y);
        PushUniquePoint(Out, Points[Earlier].X, Points[Earlier].Y);
        if (Later != Earlier)
            PushUniquePoint(Out, Points[Later].X, Points[Later].Y);
        PushUniquePoint(Out, Points[Cursor - 1].X, Points[Cursor - 1].Y);
    }
    PushUniquePoint(Out, Points.back().X, Points.back().Y);
    return Out;
}

VisiblePoint CatmullRomPoint(const VisiblePoint& P0, const VisiblePoint& P1, const VisiblePoint& P2,
                             const VisiblePoint& P3, double T)
{
    const double T2 = T * T, T3 = T2 * T;
    auto Axis = [&](double A0, double A1, double A2, double A3) {
        // Gives A1 at T 0 and A2 at T 1, so the curve passes through the samples. In between it
        // may overshoot: the values 0, 1, 1, 0 give 1.125 at T 0.5.
        return 0.5 * (2.0 * A1 + (A2 - A0) * T + (2.0 * A0 - 5.0 * A1 + 4.0 * A2 - A3) * T2 +
                      (3.0 * A1 - A0 - 3.0 * A2 + A3) * T3);
    };
    return {Axis(P0.X, P1.X, P2.X, P3.X), Axis(P0.Y, P1.Y, P2.Y, P3.Y)};
}

std::vector<VisiblePoint> BuildRenderPoints(const std::vector<VisiblePoint>& Points, bool bSmooth)
{
    const std::size_t N = Points.size();
    if (!bSmooth || N <= 2)
        return Points;
    std::vector<VisiblePoint> Out;
    Out.reserve(8 * (N - 1) + 1);
    PushUniquePoint(Out, Points.front().X, Points.front().Y);
    for (std::size_t I = 0; I + 1 < N; ++I) {
        // The first and last segments lack an outer neighbour, so their own end point stands in
        // for it.
        const VisiblePoint& P0 = Points[I > 0 ? I - 1 : 0];
        const VisiblePoint& P1 = Points[I];
        const VisiblePoint& P2 = Points[I + 1];
        const VisiblePoint& P3 = Points[I + 2 < N ? I + 2 : N - 1];
        const double Lo = std::min(P1.X, P2.X), Hi = std::max(P1.X, P2.X);
        for (int S = 1; S <= 8; ++S) {
            const double T = S * 0.125;
            // The eighth sample takes P2 itself, so rounding in the spline cannot shift a data
            // point. Only X is clamped afterwards; Y keeps the spline's overshoot.
            VisiblePoint Sample = S == 8 ? P2 : CatmullRomPoint(P0, P1, P2, P3, T);
            // Keeps the curve from running backwards in X.
            Sample.X = std::min(std::max(Sample.X, Lo), Hi);
            // The spline's sums overflow for values near the double range's limits: the
            // segment is drawn straight there instead of losing its samples.
            if (!Finite(Sample.X, Sample.Y))
                Sample = {Lerp(P1.X, P2.X, T), Lerp(P1.Y, P2.Y, T)};
            PushUniquePoint(Out, Sample.X, Sample.Y);
        }
    }
    return Out;
}

std::int32_t DecimationBuckets(double PlotPixelWidth)
{
    // Written so that NaN fails the comparison and becomes 1. The upper bound is applied before
    // the integer conversion, which an infinite or huge width would overflow. 799.6 pixels give
    // 800 buckets, 3 pixels give 8.
    const double Width = PlotPixelWidth >= 1.0 ? PlotPixelWidth : 1.0;
    const double Columns = std::min(std::round(Width), double(MaxDecimationBuckets));
    return std::max(std::int32_t(Columns), std::int32_t(8));
}

std::vector<VisiblePoint> BuildSeriesRenderPoints(const GLLineChartSeries& Series, double ViewXMin, double ViewXMax,
                                                  bool bSmooth, bool bInfiniteMode, double PlotPixelWidth)
{
    std::vector<VisiblePoint> Visible = BuildVisiblePoints(Series, ViewXMin, ViewXMax);
    // Must follow the clipping, because the buckets divide the view's range, and precede the
    // smoothing, which multiplies the points by up to eight. With 800 buckets at most 3202 points
    // remain, and smoothing makes at most 25609 of them.
    if (bInfiniteMode)
        Visible = DecimateVisiblePoints(Visible, ViewXMin, ViewXMax, DecimationBuckets(PlotPixelWidth));
    if (!bSmooth)
        return Visible;
    return BuildRenderPoints(Visible, true);
}

// ----
// [Mapping]
// ----

namespace {

// max(V, 1e-9), with NaN taken as the bound.
double AtLeastTiny(double V)
{
    return V > 1e-9 ? V : 1e-9;
}

} // namespace

// PlotH is top minus bottom because NDC grows upwards. A view of [0, 10] on a plot from -0.5 to
// 0.5 maps X 2.5 to -0.25. Nothing is clamped, so values outside the ranges land outside the plot.
PlotMapping::PlotMapping(double iViewXMin, double iViewXMax, double iYMin, double iYMax, double iPlotX1,
                         double iPlotY1, double iPlotX2, double iPlotY2)
    : ViewXMin(iViewXMin), XSpan(AtLeastTiny(iViewXMax - iViewXMin)), YMin(iYMin), YSpan(AtLeastTiny(iYMax - iYMin)),
      PlotX1(iPlotX1), PlotY2(iPlotY2), PlotW(AtLeastTiny(iPlotX2 - iPlotX1)), PlotH(AtLeastTiny(iPlotY1 - iPlotY2))
{
}

double NdcToPixelX(double X, double Width)
{
    return std::max(Width, 1.0) * (X + 1.0) / 2.0;
}

double NdcToPixelY(double Y, double Height)
{
    // Flips the direction, since NDC grows upwards and pixel rows count downwards: at height 600,
    // Y 1 gives 0, 0.5 gives 150 and -1 gives 600.
    return std::max(Height, 1.0) * (1.0 - (Y + 1.0) / 2.0);
}

} // namespace GLLineChartView
