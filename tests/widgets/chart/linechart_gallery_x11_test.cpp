// The "linechart" page of the widget gallery: three series (one as an area), a title, axis
// labels and a hovered point, drawn by the shell's renderer under X and also written to
// test-artifacts/linechart.png. The plot's background and the default line colour are read
// back from the pixels.
#include <cmath>
#include <filesystem>
#include <memory>

#include "build_paths.h"
#include "linechart_probe.h"
#include "png_file.h"
#include "widget_gallery.h"

namespace {

using widgets_test::Near;
using widgets_test::Opaque;
using widgets_test::RGBA8;

TEST(line_gallery_e2e, ChartPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    auto* Chart = Gallery.Add<ProbeChart>(1, 0.03, 0.05, 0.97, 0.95);
    auto Model = std::make_shared<GLLineChartModel>();
    GLLineChartSeries Load, Temp, Fan;
    Load.Name = "Load";
    Temp.Name = "Temperature";
    Temp.LineColor = GLColor(1.0f, 0.55f, 0.2f, 1.0f);
    Temp.FillColor = GLColor(1.0f, 0.55f, 0.2f, 0.2f);
    Fan.Name = "Fan";
    Fan.LineColor = GLColor(0.6f, 0.9f, 0.3f, 1.0f);
    for (int I = 0; I <= 60; ++I) {
        const double X = I;
        Load.Points.push_back({X, 70 + 10 * std::sin(I * 0.2), {}});
        Temp.Points.push_back({X, 20 + 8 * std::sin(I * 0.1 + 1), {}});
        Fan.Points.push_back({X, 45 + 5 * std::cos(I * 0.15), {}});
    }
    Model->SetSeries({Temp, Load, Fan});
    Chart->SetModel(Model);
    Chart->SetAreaMode(true);
    Chart->SetSmoothLines(false);
    Chart->Title = "GPU telemetry";
    Chart->XAxisLabel = "Time (s)";
    Chart->YAxisLabel = "Value";
    Gallery.Layout();

    // Hover the load line at X = 30.
    const double Span = Chart->CachedYMax - Chart->CachedYMin;
    auto MapY = [&](double Y) {
        return Chart->PlotY2 + (Y - Chart->CachedYMin) / Span * (Chart->PlotY1 - Chart->PlotY2);
    };
    const double HX = Chart->PlotX1 + 0.5 * (Chart->PlotX2 - Chart->PlotX1);
    Gallery.PointerFrame(HX, MapY(Load.Points[30].Y), false);
    ASSERT_TRUE(Chart->Hover.bActive);
    EXPECT_EQ(Chart->Hover.SeriesIndex, 1);

    const widgets_test::GalleryShot Shot = Gallery.Capture("linechart");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const std::filesystem::path Path = std::filesystem::path(tarvik_test::BuildPath("artifacts")) / "linechart.png";
    ASSERT_TRUE(tarvik_test::WritePng(Path.string(), Shot.Pixels, Shot.W, Shot.H));

    // Plot background between the top of the data and the plot's top edge, off the grid.
    const double BackX = Chart->PlotX1 + 0.13 * (Chart->PlotX2 - Chart->PlotX1);
    EXPECT_TRUE(Near(Shot.At(BackX, Chart->PlotY1 - 0.01), RGBA8{8, 13, 23, 255}));
    EXPECT_TRUE(Near(Shot.At(BackX, Chart->PlotY1 - 0.01), Opaque(*Chart->pPlotBackColor)));
    // The load line, in the default colour, at a sample away from the hover.
    const double LX = Chart->PlotX1 + 10.0 / 60.0 * (Chart->PlotX2 - Chart->PlotX1);
    EXPECT_TRUE(Near(Shot.At(LX, MapY(Load.Points[10].Y)), RGBA8{64, 209, 255, 255}));
}

} // namespace
