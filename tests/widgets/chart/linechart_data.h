#pragma once
// Non-finite values and a series through (X, Y) pairs, as the line chart tests build their data.
#include <limits>
#include <utility>
#include <vector>

#include "widgets/gllinechart.h"

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
inline constexpr double kInf = std::numeric_limits<double>::infinity();

inline GLLineChartSeries Series(const std::vector<std::pair<double, double>>& Points, bool bVisible = true)
{
    GLLineChartSeries S;
    for (const auto& [X, Y] : Points)
        S.Points.push_back({X, Y, ""});
    S.bVisible = bVisible;
    return S;
}
