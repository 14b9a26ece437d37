#pragma once
// Pie and bar charts whose frame state the tests read and set, and the checks they share.
#include <GL/gl.h>

#include <cmath>
#include <functional>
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

// A hovered frame (HoveredFrame draws it) and the chart's tooltip, with the depth test on and
// off: it is as before afterwards, switched around a flushed batch, and the stencil test stays
// off. Then, with every group refused, nothing at all is drawn.
inline void ExpectGLStateKept(tarvik_test::RecordingRend& Rend, GLChildWindow& Chart,
                              const std::function<void()>& HoveredFrame)
{
    for (const bool bDepth : {true, false}) {
        bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        HoveredFrame();
        Chart.RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
        if (bDepth) {
            EXPECT_GE(Rend.Count("flushFrame"), 1u);
            EXPECT_GE(Rend.Count("invalidateGLStateCache"), 1u);
        }
    }
    glDisable(GL_DEPTH_TEST);
    Rend.Clear();
    Rend.bFailAllBeginFrames = true;
    Chart.Render(-0.8, 0.8, 0.8, -0.8, 0, 0);
    Chart.RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
    Rend.bFailAllBeginFrames = false;
    for (const tarvik_test::RendCall& C : Rend.Calls())
        EXPECT_TRUE(C.Name == "beginFrame" || C.Name == "flushFrame" || C.Name == "invalidateGLStateCache") << C.Name;
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}
