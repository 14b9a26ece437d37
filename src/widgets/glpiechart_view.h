#pragma once
// GLPieChartView: the pure routines behind the pie chart's drawing and hover: slice angles,
// angle tests, the value texts, the legend's width and font fitting and the wedge geometry.
// They take values and return values; nothing here touches a widget or the renderer.

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class GLPieChartModel;

namespace GLPieChartView {

// One drawable slice of a pass, in model order. Angles in radians, counter-clockwise from
// -pi/2 (straight below the centre).
struct SliceDrawInfo
{
    std::size_t Index = 0;
    double Value = 0.0;
    // Share of the total, 0..1.
    double Percent = 0.0;
    double StartAngle = 0.0;
    double SweepAngle = 0.0;
    double MidAngle = 0.0;
};

// The texts of one legend row.
struct LegendDisplayRow
{
    std::string Name;
    std::string Value;
    std::string Percent;
};

std::vector<SliceDrawInfo> BuildSlices(const GLPieChartModel& Model);
std::vector<LegendDisplayRow> BuildLegendTexts(const GLPieChartModel& Model, const std::vector<SliceDrawInfo>& Slices);

// [0, 2pi).
double NormalizeAngle(double Angle);
// Both ends included; a range of a whole turn or more holds every angle.
bool AngleInRange(double Angle, double StartAngle, double EndAngle);
// The first slice whose wedge holds the angle; -1 for none (a list position, not a model index).
int SliceAtAngle(const std::vector<SliceDrawInfo>& Slices, double Angle);

// "%.2f"; "?" when not finite.
std::string FormatChartValue(double Value);
// Whole numbers (within 1e-6) without decimals, others with one; "?" when not finite.
std::string FormatLegendValue(double Value);
// Share 0..1 as "%.1f%%"; "?" when not finite.
std::string FormatChartPercent(double Percent);

// Steps of a wedge: max(10, ceil(|Sweep| / 2pi x 72)), bounded for a damaged sweep.
int WedgeSteps(double SweepAngle);
// Triangles (centre, k-1, k) as flat x, y pairs.
std::vector<float> WedgeTriangles(double CX, double CY, double Radius, double StartAngle, double SweepAngle);
// Centre, then arc points 0..steps: the closed outline of the wedge.
std::vector<float> WedgeOutline(double CX, double CY, double Radius, double StartAngle, double SweepAngle);

// The legend's size before and after fitting, in pixels.
struct LegendFit
{
    double WidthPx = 155.0;
    int FontPx = 8;
    int CellW = 8;
    int CellH = 14;
    int PercentChars = 1;
};
// Width allowed for the legend in a content area ContentWpx wide: 155 at least, and no wider
// than what leaves 220 px for the pie.
double LegendWidthPx(double ContentWpx, double WidthFrac);
// Steps the legend font down from max(8, FontPx - 1) until the texts fit (or 8 is reached),
// then shrinks the width to the contents (not below 155). Cell(Px, bHeight) gives the cell
// metrics of a size.
LegendFit FitLegend(const std::vector<LegendDisplayRow>& Rows, double LegendWpx, double ContentHpx, int FontPx,
                    double RowGapPx, const std::function<int(int, bool)>& Cell);

} // namespace GLPieChartView
