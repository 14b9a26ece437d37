// Infinite mode's decimation against every point: a 10^5-sample random walk drawn through the
// shell's GL renderer into a 1600 x 400 target over one view. Keeping each pixel column's
// first, lowest, highest and last sample (the M4 aggregation) must leave the drawn plot
// practically unchanged.
#include <GL/gl.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "widgets/gllinechart.h"

namespace {

using tarvik_test::RGBA8;

constexpr int kTargetW = 1600, kTargetH = 400;

class ProbePlot : public GLLineChart
{
public:
    using GLLineChart::PlotX1;
    using GLLineChart::PlotX2;
    using GLLineChart::PlotY1;
    using GLLineChart::PlotY2;
};

class line_m4 : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Screen.Width = kTargetW;
        Screen.Height = kTargetH;
        Base.pCoreSDL = &Screen;
        Base.pRend = &Renderer;
        p = &Base;
    }
    void TearDown() override
    {
        p = nullptr;
        Renderer.Destroy();
    }

    // One frame of the chart; the whole target read back.
    std::vector<RGBA8> Frame(ProbePlot& Chart)
    {
        GL.Bind();
        EXPECT_TRUE(Renderer.BeginScreenFrame(kTargetW, kTargetH));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Chart.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Renderer.EndScreenFrame();
        glFinish();
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return GL.ReadAll();
    }

    tarvik_test::HeadlessGL GL{3, 3, kTargetW, kTargetH};
    GLRend Renderer;
    CoreSDL Screen;
    Core Base;
};

TEST_F(line_m4, DecimatedPlotMatchesEveryPoint)
{
    auto Model = std::make_shared<GLLineChartModel>();
    GLLineChartSeries Walk;
    std::uint32_t Seed = 20140901u;
    double Y = 0.0;
    for (int I = 0; I < 100000; ++I) {
        Seed = Seed * 1664525u + 1013904223u;
        Y += double(Seed >> 8) / double(1 << 24) - 0.5;
        Walk.Points.push_back({double(I), Y, {}});
    }
    Model->AddSeries(std::move(Walk));

    ProbePlot Chart;
    Chart.Init();
    Chart.SetModel(Model);
    Chart.SetSmoothLines(false);
    Chart.bHasBorder = false;
    Chart.SetViewXRange(10000, 90000, false);

    Chart.SetInfiniteMode(true);
    const std::vector<RGBA8> Decimated = Frame(Chart);
    Chart.SetInfiniteMode(false);
    const std::vector<RGBA8> Full = Frame(Chart);
    Chart.Destroy();

    // The plot's pixels, inside its frame.
    const int X1 = int((Chart.PlotX1 + 1.0) * 0.5 * kTargetW) + 2, X2 = int((Chart.PlotX2 + 1.0) * 0.5 * kTargetW) - 2;
    const int Y1 = int((Chart.PlotY2 + 1.0) * 0.5 * kTargetH) + 2, Y2 = int((Chart.PlotY1 + 1.0) * 0.5 * kTargetH) - 2;
    ASSERT_GT(X2 - X1, 1400);
    long Differing = 0, Total = 0, Line = 0;
    const RGBA8 Back = Full[std::size_t(Y1) * kTargetW + std::size_t(X1)];
    for (int Row = Y1; Row < Y2; ++Row)
        for (int Col = X1; Col < X2; ++Col) {
            const std::size_t I = std::size_t(Row) * kTargetW + std::size_t(Col);
            ++Total;
            Differing += !(Decimated[I] == Full[I]);
            Line += !(Full[I] == Back);
        }
    std::printf("m4: %ld of %ld plot pixels differ (%.4f %%), %ld pixels off the background\n", Differing, Total,
                100.0 * double(Differing) / double(Total), Line);
    // The walk was really drawn, and the two frames agree.
    EXPECT_GT(Line, Total / 100);
    EXPECT_LE(Differing * 1000, Total);
}

} // namespace
