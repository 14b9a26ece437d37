// GLLineChart drawing read from the recording renderer: margins from the text metrics, the
// empty chart, area fills, a lone point, the legend's order, the tooltip's place, GL state
// and non-finite samples, with the real text renderer.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

#include "chart_screen.h"
#include "linechart_probe.h"
#include "text/ttf.h"
#include "widget_fixture.h"

namespace {

using widgets_test::RendCall;

// Fixture for the line chart. A test draws into the recording renderer, then picks calls by colour
// or line width and compares them with the chart's Plot and Cached fields, which are those of the
// last pass.
class line_draw : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // The text size whose cells are nearest 7 x 14 px (the build's font has no exact one).
        int BestCost = 1 << 20;
        // A pixel of error in width costs as much as four in height, so the width decides first.
        // On a tie the smaller size stays, because only a lower cost replaces it.
        for (int Px = 6; Px < 40; ++Px) {
            const int Cost = std::abs(Text->GetCellWidth(Px) - 7) * 4 + std::abs(Text->GetCellHeight(Px) - 14);
            if (Cost < BestCost)
                BestCost = Cost, Rend.FontSmallPx = Px;
        }
        // The cell really found is used in the expectations below and not 7 x 14, so they hold
        // with another font too.
        CW = Text->GetCellWidth(Rend.FontSmallPx);
        CH = Text->GetCellHeight(Rend.FontSmallPx);
        Chart = Add<ProbeChart>(1, 0.1, 0.1, 0.9, 0.9);
        Model = std::make_shared<GLLineChartModel>();
        Chart->SetModel(Model);
    }

    void DrawChart() { DrawAt(*Chart, -0.8, 0.8, 0.8, -0.8); }

    // Picks lines by their width, the fifth argument after the two end points. The tests find the
    // legend's swatches this way, as lines of 4 px.
    std::vector<RendCall> Lines(float Width) const
    {
        std::vector<RendCall> Out;
        for (const RendCall& C : Rend.CallsNamed("drawLine"))
            if (std::fabs(C.Args[4] - Width) < 1e-4f)
                Out.push_back(C);
        return Out;
    }

    ProbeChart* Chart = nullptr;
    std::shared_ptr<GLLineChartModel> Model;
    // Cell metrics of the tick labels.
    double CW = 7.0, CH = 14.0;
};

TEST_F(line_draw, MarginsFollowTextMetrics)
{
    // With 7 x 14 cells: left 45, top 32, bottom 32 and right 14 px.
    Model->AddSeries(MakeSeries({{0, 0}, {10, 1}}, "A"));
    // Without the X title the bottom margin holds only the tick labels, which gives the same sum
    // as the top.
    Chart->XAxisLabel.clear();
    DrawChart();
    // Multiplying by kW / 2 turns NDC into pixels. The widest Y labels, such as "0.5", take three
    // cells, so 7 px cells give 3 * 7 + 24 = 45.
    EXPECT_NEAR((Chart->PlotX1 + 0.8) * kW / 2, 3 * CW + 24, 1e-6);
    EXPECT_NEAR((0.8 - Chart->PlotY1) * kH / 2, 10 + CH + 8, 1e-6);
    EXPECT_NEAR((Chart->PlotY2 + 0.8) * kH / 2, 10 + CH + 8, 1e-6);
    EXPECT_NEAR((0.8 - Chart->PlotX2) * kW / 2, 14.0, 1e-6);
}

TEST_F(line_draw, EmptyModelDrawsFrameGridAndEmptyText)
{
    DrawChart();
    EXPECT_EQ(CallsIn("drawRect", *Chart->pBackgroundColor).size(), 1u);
    ASSERT_EQ(CallsIn("drawRect", *Chart->pPlotBackColor).size(), 1u);
    // Without data the Y range is 0 to 1, padded by 0.08 at both ends.
    EXPECT_DOUBLE_EQ(Chart->CachedYMin, -0.08);
    EXPECT_DOUBLE_EQ(Chart->CachedYMax, 1.08);
    // Grid: six x ticks over [0, 1], y ticks 0, 0.5 and 1.
    const std::vector<RendCall> Grid = CallsIn("drawLine", *Chart->pGridColor);
    ASSERT_EQ(Grid.size(), 9u);
    const double H = Chart->PlotY1 - Chart->PlotY2;
    // The X lines are recorded first, so the Y lines start at index 6. Their heights follow from
    // the padded range, whose span is 1.16: the value 0.5 is at 0.58 / 1.16, half-way up.
    for (int I = 0; I < 3; ++I)
        EXPECT_NEAR(Grid[6 + I].Args[1], Chart->PlotY2 + (0.08 + 0.5 * I) / 1.16 * H, 1e-5);
    EXPECT_EQ(CallsIn("drawLine", *Chart->pAxisColor).size(), 4u);
    // Label and tick colours are the theme's muted text: nine tick labels, "Y", "X" and the
    // empty text; no legend swatch, no series.
    ASSERT_TRUE(widgets_test::SameColour(*Chart->pLabelColor, *Chart->pTickTextColor));
    // The two colours are equal, so one lookup finds every text: 9 + 2 + 1 = 12.
    EXPECT_EQ(TextCalls(*Chart->pLabelColor).size(), 12u);
    EXPECT_TRUE(Lines(4.0f).empty());
    EXPECT_EQ(Rend.Count("drawPolyline"), 0u);
}

TEST_F(line_draw, AreaFillsToBottomOrZeroLine)
{
    struct Case
    {
        double Lo, Hi;
        bool bToZero;
    };
    // 5 to 9 is padded to 4.68 to 9.32, which leaves zero outside, so the fill goes down to the
    // plot's bottom. -3 to 4 has zero inside, and the fill stops at the zero line from both sides.
    for (const Case& C : {Case{5, 9, false}, Case{-3, 4, true}}) {
        Model->MutableSeries() = {MakeSeries({{0, C.Lo}, {1, C.Hi}, {2, C.Lo}})};
        Chart->SetAreaMode(true);
        // Smoothing would add points between the samples; without it three points give exactly two
        // segments.
        Chart->SetSmoothLines(false);
        DrawChart();
        const std::vector<RendCall> Tris = Rend.CallsNamed("drawTriangles");
        ASSERT_EQ(Tris.size(), 1u);
        const double Span = Chart->CachedYMax - Chart->CachedYMin;
        const double Base = C.bToZero ? Chart->PlotY2 + (0 - Chart->CachedYMin) / Span * (Chart->PlotY1 - Chart->PlotY2)
                                      : Chart->PlotY2;
        const std::vector<float>& P = Tris[0].Points;
        // Two segments of two triangles make 12 vertices with X and Y each. The loop moves on by
        // 12 floats, which is one segment, and reads the Y of vertex V at 2 * V + 1.
        ASSERT_EQ(P.size(), 2u * 12u);
        // Vertices 0, 2 and 3 of each pair of triangles sit on the baseline.
        for (std::size_t T = 0; T < P.size(); T += 12)
            for (const std::size_t V : {0u, 2u, 3u})
                EXPECT_NEAR(P[T + 2 * V + 1], Base, 1e-5) << C.Lo;
        // The outline is still drawn as a single line along with the fill.
        EXPECT_EQ(Rend.Count("drawPolyline"), 1u);
    }
}

TEST_F(line_draw, SinglePointDrawsSquareAndNoLine)
{
    // A line needs two points, so a lone one is shown as a square of 6 x 6 px in the series
    // colour.
    Model->AddSeries(MakeSeries({{5, 2}}));
    DrawChart();
    EXPECT_EQ(Rend.Count("drawPolyline"), 0u);
    const GLColor Line = Model->GetSeries()[0].LineColor;
    const std::vector<RendCall> Squares = CallsIn("drawRect", Line);
    ASSERT_EQ(Squares.size(), 1u);
    EXPECT_NEAR((Squares[0].Args[2] - Squares[0].Args[0]) * kW / 2, 6.0, 1e-3);
    EXPECT_NEAR((Squares[0].Args[1] - Squares[0].Args[3]) * kH / 2, 6.0, 1e-3);
}

TEST_F(line_draw, LegendReadsInModelOrderWithSeriesForEmptyName)
{
    GLLineChartSeries A = MakeSeries({{0, 0}, {1, 1}}, "Alpha");
    GLLineChartSeries B = MakeSeries({{0, 1}, {1, 0}}, "");
    GLLineChartSeries C = MakeSeries({{0, 2}, {1, 3}}, "Gamma");
    A.LineColor = GLColor(1, 0, 0, 1), B.LineColor = GLColor(0, 1, 0, 1), C.LineColor = GLColor(0, 0, 1, 1);
    Model->SetSeries({A, B, C});
    DrawChart();
    // The 4 px lines are the legend's swatches, one for each series, the unnamed one included.
    std::vector<RendCall> Swatches = Lines(4.0f);
    ASSERT_EQ(Swatches.size(), 3u);
    // Sorted by the left edge, so the test checks where the entries stand and not the order in
    // which they were drawn.
    std::sort(Swatches.begin(), Swatches.end(),
              [](const RendCall& L, const RendCall& R) { return L.Args[0] < R.Args[0]; });
    EXPECT_TRUE(widgets_test::SameColour(Swatches[0].Color, A.LineColor));
    EXPECT_TRUE(widgets_test::SameColour(Swatches[1].Color, B.LineColor));
    EXPECT_TRUE(widgets_test::SameColour(Swatches[2].Color, C.LineColor));
    // Each entry is 22 px + its name + 16 px; the unnamed one is "Series", six cells.
    EXPECT_NEAR((Swatches[1].Args[0] - Swatches[0].Args[0]) * kW / 2, 22 + 5 * CW + 16, 1e-3);
    EXPECT_NEAR((Swatches[2].Args[0] - Swatches[1].Args[0]) * kW / 2, 22 + 6 * CW + 16, 1e-3);
    // The legend ends 8 px before the plot's right edge. After the last entry there is no 16 px
    // space.
    EXPECT_NEAR((Chart->PlotX2 - Swatches[2].Args[0]) * kW / 2, 8 + 22 + 5 * CW, 1e-3);
}

TEST_F(line_draw, LongLegendWrapsIntoRowsAndEveryTextStaysInsideTheChart)
{
    // Six long names need more than one row beside the Y axis title: the entries wrap into
    // rows above the plot, clear of the title and of each other. The X labels run to the
    // plot's right end, where the margin keeps the last one inside the border.
    for (int I = 0; I < 6; ++I) {
        const std::string Name = "Temperature of core " + std::to_string(I);
        Model->AddSeries(MakeSeries({{0, double(I)}, {1000.0, double(I + 1)}}, Name.c_str()));
    }
    Chart->XAxisLabel = "Time (s)";
    Chart->YAxisLabel = "Value";
    DrawChart();

    struct Box
    {
        double L, T, R, B;
    };
    const auto BoxOf = [](const RendCall& Call) {
        // Starts from the first glyph's quad, where Y2 is the top, and grows over the rest, so the
        // box covers the whole text.
        Box Out{Call.Quads.front().X1, Call.Quads.front().Y2, Call.Quads.front().X2, Call.Quads.front().Y1};
        for (const RendTexturedQuad& Q : Call.Quads)
            Out = {std::min<double>(Out.L, Q.X1), std::max<double>(Out.T, Q.Y2), std::max<double>(Out.R, Q.X2),
                   std::min<double>(Out.B, Q.Y1)};
        return Out;
    };
    // Two boxes are apart when one ends before the other begins in at least one direction.
    // Touching counts as apart, with 1e-6 left for float rounding.
    const auto Apart = [](const Box& A, const Box& B) {
        return A.R <= B.L + 1e-6 || B.R <= A.L + 1e-6 || A.B >= B.T - 1e-6 || B.B >= A.T - 1e-6;
    };
    // Half of the border's width, in pixels, is kept free of text along each edge.
    const double Inset = 0.5 * Chart->BorderWidth;
    std::vector<Box> Names;
    const Box* Title = nullptr;
    std::vector<Box> All;
    for (const RendCall& Call : TextCalls(*Chart->pTickTextColor))
        All.push_back(BoxOf(Call));
    const std::vector<RendCall> Swatches = Lines(4.0f);
    ASSERT_EQ(Swatches.size(), 6u);
    std::vector<float> Rows;
    for (const RendCall& Swatch : Swatches) {
        EXPECT_GT(Swatch.Args[1], Chart->PlotY1) << "above the plot";
        // Comparing floats exactly works here because the swatches of one row have the very same
        // height. Each new height is a new row.
        if (std::find(Rows.begin(), Rows.end(), Swatch.Args[1]) == Rows.end())
            Rows.push_back(Swatch.Args[1]);
        // The name 22 px right of its swatch, on its line.
        for (const Box& B : All)
            if (std::fabs(B.L - (Swatch.Args[0] + 22 * PxW)) < 1e-5 &&
                std::fabs(0.5 * (B.T + B.B) - Swatch.Args[1]) < 1e-5)
                Names.push_back(B);
    }
    EXPECT_GE(Rows.size(), 2u);
    // Exactly one text for each swatch: fewer means a name is missing or out of place, more that
    // two texts start at the same spot.
    ASSERT_EQ(Names.size(), 6u);
    for (const Box& B : All) {
        // The Y title is recognised by its left edge, PaddingPx from the chart's edge. The pointer
        // stays valid because All is complete by now and does not grow any more.
        if (std::fabs(B.L - (-0.8 + Chart->PaddingPx * PxW)) < 1e-5)
            Title = &B;
        EXPECT_GE(B.L, -0.8 + Inset * PxW - 1e-6);
        EXPECT_LE(B.R, 0.8 - Inset * PxW + 1e-6);
        EXPECT_LE(B.T, 0.8 - Inset * PxH + 1e-6);
        EXPECT_GE(B.B, -0.8 + Inset * PxH - 1e-6);
    }
    ASSERT_NE(Title, nullptr);
    for (std::size_t I = 0; I < Names.size(); ++I) {
        EXPECT_TRUE(Apart(Names[I], *Title)) << I;
        // J starts after I, so each pair is compared once and no name with itself.
        for (std::size_t J = I + 1; J < Names.size(); ++J)
            EXPECT_TRUE(Apart(Names[I], Names[J])) << I << " " << J;
    }
}

TEST_F(line_draw, TooltipStaysInsideTheChart)
{
    Model->AddSeries(MakeSeries({{0, 0}, {1, 1}}, "A"));
    DrawChart();
    struct Case
    {
        double X, Y;
        bool bBelow;
    };
    // The first point is 5 px under the chart's top, so the box has no room above and goes 10 px
    // below. The second is 5 px from the right edge, so the box stays above the point but moves to
    // the left.
    for (const Case& C : {Case{0.0, 0.78, true}, Case{0.79, 0.0, false}}) {
        Chart->Hover.bActive = true;
        Chart->Hover.PlotX = C.X;
        Chart->Hover.PlotY = C.Y;
        Chart->Hover.Tooltip = "A  X:0.50  Y:0.50";
        // Drops the calls of the full pass, so the box found below can only be the overlay's.
        Rend.Clear();
        Chart->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
        const std::vector<RendCall> Box = CallsIn("drawRect", *Chart->pTooltipBackColor);
        ASSERT_EQ(Box.size(), 1u);
        const float L = Box[0].Args[0], T = Box[0].Args[1], R = Box[0].Args[2], B = Box[0].Args[3];
        if (C.bBelow)
            EXPECT_NEAR(T, C.Y - 10 * 2 / kH, 1e-5);
        else
            EXPECT_GT(B, C.Y);
        EXPECT_LE(R, 0.8 + 1e-6);
        EXPECT_GE(L, -0.8 - 1e-6);
        EXPECT_LE(T, 0.8 + 1e-6);
        if (!C.bBelow) {
            // A centred box would start exactly half its width left of the point; starting further
            // left shows that it was moved.
            EXPECT_LT(L, C.X - 0.5 * (R - L));
        }
    }
}

TEST_F(line_draw, GLStateAsBefore)
{
    Model->AddSeries(MakeSeries({{0, 0}, {1, 1}, {2, 0}}, "A"));
    // Both settings are tried because the chart has to put back what it found. Code that just
    // switched the depth test on or off at the end would pass one turn and fail the other.
    for (const bool bDepth : {true, false}) {
        bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        DrawChart();
        Chart->Hover.bActive = true;
        Chart->Hover.Tooltip = "x";
        Chart->RenderOverlay(-0.8, 0.8, 0.8, -0.8, 0, 0);
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
    }
    // The second turn already ends with the test off; this leaves that state to later tests even
    // if a check above failed.
    glDisable(GL_DEPTH_TEST);
}

TEST_F(line_draw, BadInputNeverReachesTheRenderer)
{
    const double Inf = std::numeric_limits<double>::infinity(), NaN = std::nan("");
    // Bad values stand between good ones, and three samples share X = 1, where a slope taken
    // between neighbours would divide by zero.
    GLLineChartSeries S = MakeSeries({{0, 1}, {1, NaN}, {1, 2}, {1, 3}, {2, Inf}, {3, -Inf}, {4, 5}});
    GLLineChartSeries Big;
    // A million samples, far more than the chart has pixels across.
    for (int I = 0; I < 1000000; ++I)
        Big.Points.push_back({double(I), std::sin(I * 0.001), {}});
    Model->SetSeries({S, Big});
    struct Size
    {
        double L, T, R, B;
    };
    for (const bool bInfinite : {false, true})
        for (const Size& Z : {Size{-0.8, 0.8, 0.8, -0.8}, Size{0, 0.01, 0.01, 0}}) {
            Chart->SetInfiniteMode(bInfinite);
            DrawAt(*Chart, Z.L, Z.T, Z.R, Z.B);
            for (const RendCall& C : Rend.Calls()) {
                for (const float V : C.Args)
                    ASSERT_TRUE(std::isfinite(V)) << C.Name;
                for (const float V : C.Points)
                    ASSERT_TRUE(std::isfinite(V)) << C.Name;
            }
            // At least two lines: the bad samples are left out, but neither series may vanish
            // because of them.
            EXPECT_GE(Rend.Count("drawPolyline"), 2u);
        }
    // A chart smaller than its margins plots over its whole rectangle.
    EXPECT_DOUBLE_EQ(Chart->PlotX1, 0.0);
    EXPECT_DOUBLE_EQ(Chart->PlotY1, 0.01);
}

TEST_F(line_draw, WithoutRendererTheLayoutStillUpdates)
{
    Model->AddSeries(MakeSeries({{0, 0}, {10, 4}}));
    // Render is called directly while the renderer is null. The pointer is set back right after,
    // before any check, so what follows in the fixture finds the renderer again.
    p->pRend = nullptr;
    Chart->Render(-0.8, 0.8, 0.8, -0.8, 0, 0);
    p->pRend = &Rend;
    // Fallback 8 x 14 cells: ticks "0" .. "4" give a left margin of 8 + 24 px.
    EXPECT_NEAR((Chart->PlotX1 + 0.8) * kW / 2, 32.0, 1e-6);
    // The range is updated as well: 0 to 4 padded by 0.08 of its span starts at -0.32, and the
    // view ends at the last sample's X.
    EXPECT_LT(Chart->CachedYMin, 0.0);
    EXPECT_DOUBLE_EQ(Chart->ViewXMax, 10.0);
}

} // namespace
