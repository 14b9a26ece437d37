// The widget gallery's page of the indicator panel under X: the sixteen indicators in their
// shadowed tiles, drawn by the shell's renderer at one instant and saved as
// test-artifacts/progressors_panel.png.
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "build_paths.h"
#include "widget_gallery.h"
#include "widgets/glprogressor_widget.h"
#include "widgets/glprogressorspanel.h"

namespace {

using widgets_test::RGBA8;

GLProgressorWidget::SteadyTime FrozenPanelClock()
{
    return GLProgressorWidget::SteadyTime{} + std::chrono::hours(2);
}

TEST(panel_gallery_e2e, ProgressorsPanel)
{
    GLProgressorWidget::SetPhaseClock(FrozenPanelClock);
    widgets_test::WidgetGallery Gallery(1100, 1000);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    auto* Panel = Gallery.Add<GLProgressorsPanel>(1, 0.02, 0.02, 0.98, 0.98);
    ASSERT_EQ(Panel->NewProgressors.size(), 16u);
    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("progressors_panel");
    GLProgressorWidget::SetPhaseClock(nullptr);
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/progressors_panel.png";
    std::filesystem::copy_file(Gallery.ShotPath(), Artifact, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(std::filesystem::exists(Artifact));

    std::set<std::uint32_t> Colours;
    for (const RGBA8& Px : Shot.Pixels)
        Colours.insert(std::uint32_t(Px.R) << 16 | std::uint32_t(Px.G) << 8 | Px.B);
    EXPECT_GE(Colours.size(), 200u);

    // Every indicator drawn inside its tile: lit pixels around its centre.
    for (size_t i = 0; i < Panel->NewProgressors.size(); ++i) {
        const GLProgressorWidget& W = *Panel->NewProgressors[i];
        ASSERT_GT(W.LX2, W.LX1) << i;
        const double Cx = 0.5 * (W.LX1 + W.LX2), Cy = 0.5 * (W.LY1 + W.LY2);
        const double R = 0.42 * std::min(W.LX2 - W.LX1, W.LY1 - W.LY2);
        const RGBA8 Tile = Shot.At(W.LX1 + 0.005, W.LY2 + 0.005);
        int Lit = 0, Total = 0;
        for (double Dx = -0.7; Dx <= 0.7; Dx += 0.05)
            for (double Dy = -0.7; Dy <= 0.7; Dy += 0.05, ++Total)
                Lit += !(Shot.At(Cx + Dx * R, Cy + Dy * R) == Tile);
        EXPECT_GT(Lit, Total / 40) << "indicator " << i;
    }
}

} // namespace
