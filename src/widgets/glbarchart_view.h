#pragma once
// GLBarChartView: the pure routines behind the bar chart's drawing: the value range (always
// holding 0, widened when flat, padded on both sides) and the slots of the bars. The ticks and
// their labels are the line chart's axis routines (gllinechart_view.h).

#include <cstddef>
#include <vector>

class GLBarChartModel;

namespace GLBarChartView {

// The padded range: the data's bounds stretched to hold 0, widened when flat, then
// max(0, PaddingFrac) of the span added on both sides. Without data [0, 1] padded and false.
// The ends always come back finite.
bool PaddedValueRange(const GLBarChartModel* Model, double PaddingFrac, double& OutMin, double& OutMax);

// Slot geometry across a plot: BarGapFrac clamped to 0..0.85 (NaN as 0).
struct Slots
{
    double SlotW = 0.0;
    double Gap = 0.0;
    double BarW = 0.0;
};
Slots SlotGeometry(double PlotW, std::size_t Count, double BarGapFrac);

} // namespace GLBarChartView
