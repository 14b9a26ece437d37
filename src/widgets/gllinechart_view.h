#pragma once
// GLLineChartView: the pure routines behind the charts' drawing and hover. Axis ticks and
// their labels (shared with the bar chart), the padded Y range, the reduction of a series to
// the points actually drawn (clip to the view, decimate in infinite mode, Catmull-Rom
// smoothing) and the mappings data -> NDC -> pixels. They take values and return values;
// nothing here touches a widget, the renderer or the core object.
//
// Every point list a routine returns holds finite points only.
//
// Sections, in order: [Axis], [Series points], [Mapping]

#include <cstdint>
#include <string>
#include <vector>

struct GLLineChartPoint;
struct GLLineChartSeries;
class GLLineChartModel;

namespace GLLineChartView {

struct AxisTick
{
    double Value = 0.0;
    // Position along the axis: 0 at the range's low end, 1 at its high end.
    double T = 0.0;
    std::string Label;
};

// A drawable point of a series, in data units.
struct VisiblePoint
{
    double X = 0.0;
    double Y = 0.0;
};

// ----
// [Axis]
// ----
// 0 when not finite or below 0, 1 above 1.
double Clamp01(double V);
// How far a flat range is widened on each side, from its magnitude (>= 0).
double ExpandFlatDelta(double Magnitude);
// A non-finite range becomes [0, 1]; a flat one (width <= 1e-9) is widened by ExpandFlatDelta.
void ExpandFlatRange(double& Min, double& Max);
// 1, 2 or 5 times a power of ten, the smallest one not below Raw (10 times when above 5).
// A raw step that is not finite or not positive gives 1.
double NiceStep(double Raw);
// "%.*f" with 0 to 4 decimals chosen by the step; "?" for a value that is not finite; values
// below 5e-10 in magnitude print as 0 (never "-0.0"). At most 63 characters.
std::string FormatValueForStep(double Value, double Step);
// Ticks on the nice multiples of the step inside [Min, Max], or the two ends when none falls
// inside. Bounded: at most MaxTicks, and it stops where adding the step no longer changes the
// value (a step far below the values' precision).
std::vector<AxisTick> BuildTicks(double Min, double Max, std::int32_t DesiredCount);
inline constexpr std::size_t MaxTicks = 1000;

// The chart's vertical range: the data's Y range inside the view (or over all visible data
// when that finds nothing or AutoFitY is off), widened when flat and padded by PaddingFrac of
// its span on both sides. Without a model or data it is [0, 1] padded, and false is returned
// (the chart then shows its empty text). The ends always come back finite.
bool PaddedYRange(const GLLineChartModel* Model, bool bAutoFitY, double PaddingFrac, double ViewXMin,
                  double ViewXMax, double& OutMin, double& OutMax);

// ----
// [Series points]
// ----
// The indices [Begin, End) a view [XMin, XMax] examines: from one point before the first X >=
// XMin to one past the first X >= XMax, never beyond the list. Binary searches on X; with X
// out of order the range is wrong but still inside the list.
void SeriesWindow(const std::vector<GLLineChartPoint>& Points, double XMin, double XMax, std::size_t& Begin,
                  std::size_t& End);
// Appends (X, Y) unless either is not finite or it repeats the last point (both coordinates
// closer than 1e-9).
void PushUniquePoint(std::vector<VisiblePoint>& Points, double X, double Y);
// The series clipped to [XMin, XMax] as the line that is drawn: segments crossing an edge
// are cut exactly at it. Needs ascending X; other orders give wrong points, never a read
// outside the series.
std::vector<VisiblePoint> BuildVisiblePoints(const GLLineChartSeries& Series, double XMin, double XMax);
// Keeps every bucket's first, lowest, highest and last point (spikes survive), plus both
// ends: at most 4 x Buckets + 2 points. Lists of at most 2 x Buckets points come back as they
// are.
std::vector<VisiblePoint> DecimateVisiblePoints(const std::vector<VisiblePoint>& Points, double XMin, double XMax,
                                                std::int32_t Buckets);
// Uniform Catmull-Rom between P1 (T 0) and P2 (T 1).
VisiblePoint CatmullRomPoint(const VisiblePoint& P0, const VisiblePoint& P1, const VisiblePoint& P2,
                             const VisiblePoint& P3, double T);
// Smoothed: 8 samples per segment ending on its second point, X kept inside the segment.
std::vector<VisiblePoint> BuildRenderPoints(const std::vector<VisiblePoint>& Points, bool bSmooth);
// Clip, decimate to about one bucket per pixel column in infinite mode, smooth.
std::vector<VisiblePoint> BuildSeriesRenderPoints(const GLLineChartSeries& Series, double ViewXMin, double ViewXMax,
                                                  bool bSmooth, bool bInfiniteMode, double PlotPixelWidth);
// Buckets used for a plot this many pixels wide: one per column, at least 8. Bounded above
// so that a damaged width cannot ask for an absurd allocation.
std::int32_t DecimationBuckets(double PlotPixelWidth);
inline constexpr std::int32_t MaxDecimationBuckets = 1 << 16;

// ----
// [Mapping]
// ----
// Data -> NDC inside the plot rectangle (PlotY1 is its top); spans and sizes bounded below by
// 1e-9, so a degenerate plot or view divides by nothing.
struct PlotMapping
{
    PlotMapping(double ViewXMin, double ViewXMax, double YMin, double YMax, double PlotX1, double PlotY1,
                double PlotX2, double PlotY2);
    double MapX(double X) const { return PlotX1 + (X - ViewXMin) / XSpan * PlotW; }
    double MapY(double Y) const { return PlotY2 + (Y - YMin) / YSpan * PlotH; }

    double ViewXMin, XSpan, YMin, YSpan, PlotX1, PlotY2, PlotW, PlotH;
};
// NDC -> pixels of a drawable Width x Height (each taken as at least 1); Y from the top edge.
double NdcToPixelX(double X, double Width);
double NdcToPixelY(double Y, double Height);

} // namespace GLLineChartView
