// The "piebar" page of the widget gallery: a pie with four slices and a bar chart with a
// negative bar, both titled, drawn by the shell's renderer under X and also written to
// test-artifacts/piebar.png. A slice's and a bar's fill are read back from the pixels.
#include <cmath>
#include <filesystem>
#include <memory>

#include "build_paths.h"
#include "piebar_probe.h"
#include "png_file.h"
#include "widget_gallery.h"

namespace {

using widgets_test::Near;
using widgets_test::RGBA8;

TEST(pie_bar_gallery_e2e, ChartPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    auto* Pie = Gallery.Add<ProbePie>(1, 0.02, 0.04, 0.49, 0.96);
    auto* Bars = Gallery.Add<ProbeBar>(2, 0.51, 0.04, 0.98, 0.96);

    auto PieModel = std::make_shared<GLPieChartModel>();
    GLPieChartSlice Disk = MakeSlice("Disk", 45), Net = MakeSlice("Network", 25), Cpu = MakeSlice("CPU", 20),
                    Idle = MakeSlice("Idle", 10);
    Disk.FillColor = GLColor(0.8f, 0.4f, 0.2f, 1.0f);
    Net.FillColor = GLColor(0.25f, 0.55f, 0.9f, 1.0f);
    Cpu.FillColor = GLColor(0.85f, 0.75f, 0.25f, 1.0f);
    Idle.FillColor = GLColor(0.55f, 0.45f, 0.8f, 1.0f);
    PieModel->SetSlices({Disk, Net, Cpu, Idle});
    Pie->SetModel(PieModel);
    Pie->Title = "Time spent";

    auto BarModel = std::make_shared<GLBarChartModel>();
    GLBarChartBar Mon = MakeBar("Mon", 12), Tue = MakeBar("Tue", 7.5), Wed = MakeBar("Wed", -4), Thu = MakeBar("Thu", 9);
    Tue.FillColor = GLColor(0.2f, 0.6f, 0.4f, 1.0f);
    Wed.FillColor = GLColor(0.85f, 0.3f, 0.3f, 1.0f);
    BarModel->SetBars({Mon, Tue, Wed, Thu});
    Bars->SetModel(BarModel);
    Bars->Title = "Balance per day";
    Bars->YAxisLabel = "EUR";
    Gallery.Layout();

    const widgets_test::GalleryShot Shot = Gallery.Capture("piebar");
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const std::filesystem::path Path = std::filesystem::path(tarvik_test::BuildPath("artifacts")) / "piebar.png";
    ASSERT_TRUE(tarvik_test::WritePng(Path.string(), Shot.Pixels, Shot.W, Shot.H));

    // The first slice runs counter-clockwise from straight below the centre over 45 % of the
    // turn: its middle points right, slightly up.
    ASSERT_GT(Pie->PieRadius, 0.05);
    const double Mid = -M_PI / 2 + 0.45 * M_PI;
    const double SX = Pie->PieCenterX + 0.6 * Pie->PieRadius * std::cos(Mid);
    const double SY = Pie->PieCenterY + 0.6 * Pie->PieRadius * std::sin(Mid);
    EXPECT_TRUE(Near(Shot.At(SX, SY), RGBA8{204, 102, 51, 255}));
    // The second bar, halfway up.
    const double Span = Bars->CachedMaxValue - Bars->CachedMinValue;
    auto MapY = [&](double V) {
        return Bars->PlotY2 + (V - Bars->CachedMinValue) / Span * (Bars->PlotY1 - Bars->PlotY2);
    };
    const double SlotW = (Bars->PlotX2 - Bars->PlotX1) / 4;
    EXPECT_TRUE(Near(Shot.At(Bars->PlotX1 + 1.5 * SlotW, MapY(3.75)), RGBA8{51, 153, 102, 255}));
    // The negative bar hangs below the zero line.
    EXPECT_TRUE(Near(Shot.At(Bars->PlotX1 + 2.5 * SlotW, MapY(-2)), RGBA8{217, 77, 77, 255}));
}

} // namespace
