#pragma once
// Pie and bar charts whose frame state the tests read and set, and the checks they share.
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "recording_rend.h"
#include "widgets/glbarchart.h"
#include "widgets/glpiechart.h"

#include <gtest/gtest.h>

class ProbePie : public GLPieChart
{
public:
    using GLPieChart::GLPieChart;
    using GLPieChart::Hover;
    using GLPieChart::IsInteractivePoint;
    using GLPieChart::LegendFontPx;
    using GLPieChart::LegendRows;
    using GLPieChart::LegendX1;
    using GLPieChart::LegendX2;
    using GLPieChart::LegendY1;
    using GLPieChart::LegendY2;
    using GLPieChart::PieCenterX;
    using GLPieChart::PieCenterY;
    using GLPieChart::PieRadius;
};

class ProbeBar : public GLBarChart
{
public:
    using GLBarChart::GLBarChart;
    using GLBarChart::CachedMaxValue;
    using GLBarChart::CachedMinValue;
    using GLBarChart::Hover;
    using GLBarChart::PlotX1;
    using GLBarChart::PlotX2;
    using GLBarChart::PlotY1;
    using GLBarChart::PlotY2;
};

inline GLPieChartSlice MakeSlice(const char* Name, double Value, bool bVisible = true)
{
    GLPieChartSlice S;
    S.Name = Name;
    S.Value = Value;
    S.bVisible = bVisible;
    return S;
}

inline GLBarChartBar MakeBar(const char* Name, double Value, bool bVisible = true)
{
    GLBarChartBar B;
    B.Name = Name;
    B.Value = Value;
    B.bVisible = bVisible;
    return B;
}

// Every coordinate the renderer was handed is finite.
inline ::testing::AssertionResult AllFinite(const tarvik_test::RecordingRend& Rend)
{
    for (const tarvik_test::RendCall& C : Rend.Calls()) {
        for (const float V : C.Args)
            if (!std::isfinite(V))
                return ::testing::AssertionFailure() << C.Name << " argument " << V;
        for (const float V : C.Points)
            if (!std::isfinite(V))
                return ::testing::AssertionFailure() << C.Name << " point " << V;
    }
    return ::testing::AssertionSuccess();
}
