#pragma once
// A line chart whose frame state the tests read and set.
#include <cmath>
#include <vector>

#include "widgets/gllinechart.h"

class ProbeChart : public GLLineChart
{
public:
    using GLLineChart::GLLineChart;
    using GLLineChart::CachedYMax;
    using GLLineChart::CachedYMin;
    using GLLineChart::Hover;
    using GLLineChart::PlotX1;
    using GLLineChart::PlotX2;
    using GLLineChart::PlotY1;
    using GLLineChart::PlotY2;
    using GLLineChart::UpdateHoverState;
    using GLLineChart::ViewXMax;
    using GLLineChart::ViewXMin;
};

// A series through (X, Y) pairs.
inline GLLineChartSeries MakeSeries(const std::vector<std::pair<double, double>>& XY, const char* Name = "")
{
    GLLineChartSeries S;
    S.Name = Name;
    for (const auto& [X, Y] : XY)
        S.Points.push_back({X, Y, {}});
    return S;
}
