// The "progressors" page of the widget gallery: the sixteen indicator variants in a grid, drawn by
// the shell's renderer under X and saved as test-artifacts/progressors.png.
#include <filesystem>
#include <set>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "widget_gallery.h"
#include "widgets/glprogressorarc.h"
#include "widgets/glprogressorcometdial.h"
#include "widgets/glprogressordna.h"
#include "widgets/glprogressorgear.h"
#include "widgets/glprogressorgearpulse.h"
#include "widgets/glprogressorhex.h"
#include "widgets/glprogressorhexscanner.h"
#include "widgets/glprogressormultigear.h"
#include "widgets/glprogressororbitals.h"
#include "widgets/glprogressorpulse.h"
#include "widgets/glprogressorradar.h"
#include "widgets/glprogressorring.h"
#include "widgets/glprogressorshardloader.h"
#include "widgets/glprogressorspiral.h"
#include "widgets/glprogressortrirotor.h"
#include "widgets/glprogressorwave.h"

namespace {

using widgets_test::RGBA8;

// Every frame of the page at one instant: the figures do not move between layout and capture.
GLProgressorWidget::SteadyTime Frozen()
{
    return GLProgressorWidget::SteadyTime{} + std::chrono::hours(1);
}

TEST(gallery_e2e, Progressors)
{
    GLProgressorWidget::SetPhaseClock(Frozen);
    widgets_test::WidgetGallery Gallery(1200, 1000);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();

    std::vector<GLProgressorWidget*> Figures;
    const int Columns = 4, Rows = 4;
    const auto Place = [&](auto* W) {
        const int i = int(Figures.size());
        const double X = 0.02 + (i % Columns) * (0.96 / Columns), Y = 0.02 + (i / Columns) * (0.96 / Rows);
        W->SX1 = X, W->SY1 = Y, W->SX2 = X + 0.96 / Columns - 0.01, W->SY2 = Y + 0.96 / Rows - 0.01;
        Figures.push_back(W);
    };
    // Default-constructed, as the deck's spectrum analyser makes them.
    Place(Gallery.Window().EmplaceChild<GLProgressorArc>(1));
    Place(Gallery.Window().EmplaceChild<GLProgressorRadar>(2));
    Place(Gallery.Window().EmplaceChild<GLProgressorRing>(3));
    Place(Gallery.Window().EmplaceChild<GLProgressorGear>(4));
    Place(Gallery.Window().EmplaceChild<GLProgressorGearPulse>(5));
    Place(Gallery.Window().EmplaceChild<GLProgressorMultiGear>(6));
    Place(Gallery.Window().EmplaceChild<GLProgressorHex>(7));
    Place(Gallery.Window().EmplaceChild<GLProgressorHexScanner>(8));
    Place(Gallery.Window().EmplaceChild<GLProgressorOrbitals>(9));
    Place(Gallery.Window().EmplaceChild<GLProgressorSpiral>(10));
    Place(Gallery.Window().EmplaceChild<GLProgressorCometDial>(11));
    Place(Gallery.Window().EmplaceChild<GLProgressorWave>(12));
    Place(Gallery.Window().EmplaceChild<GLProgressorPulse>(13));
    Place(Gallery.Window().EmplaceChild<GLProgressorDNA>(14));
    Place(Gallery.Window().EmplaceChild<GLProgressorShardLoader>(15));
    Place(Gallery.Window().EmplaceChild<GLProgressorTriRotor>(16));

    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("progressors");
    GLProgressorWidget::SetPhaseClock(nullptr);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/progressors.png";
    std::filesystem::copy_file(Gallery.ShotPath(), Artifact, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(std::filesystem::exists(Artifact));

    // Each figure lights a part of its square around the centre (the spiral, helix and
    // comet dial are thin lines).
    const RGBA8 Fill = widgets_test::Opaque(Gallery.Background());
    for (GLProgressorWidget* const& W : Figures) {
        const double Cx = 0.5 * (W->LX1 + W->LX2), Cy = 0.5 * (W->LY1 + W->LY2);
        const double R = 0.42 * std::min(W->LX2 - W->LX1, W->LY1 - W->LY2);
        int Lit = 0, Total = 0;
        for (double Dx = -0.7; Dx <= 0.7; Dx += 0.05)
            for (double Dy = -0.7; Dy <= 0.7; Dy += 0.05, ++Total)
                Lit += !(Shot.At(Cx + Dx * R, Cy + Dy * R) == Fill);
        EXPECT_GT(Lit, Total / 40) << "figure " << (&W - &Figures[0]);
    }
    // Hues in every figure: the page is colourful.
    std::set<std::uint32_t> Colours;
    for (const RGBA8& Px : Shot.Pixels)
        Colours.insert(std::uint32_t(Px.R) << 16 | std::uint32_t(Px.G) << 8 | Px.B);
    EXPECT_GE(Colours.size(), 200u);

    // The arc's lead (hue 0.58, blue) adds to the window's fill rather than covering it.
    const GLProgressorWidget* Arc = Figures[0];
    const double Cx = 0.5 * (Arc->LX1 + Arc->LX2), Cy = 0.5 * (Arc->LY1 + Arc->LY2);
    // No aspect correction: the figure's radius is the same number in x and y.
    const double R = 0.42 * std::min(Arc->LX2 - Arc->LX1, Arc->LY1 - Arc->LY2);
    const RGBA8 Lead = Shot.At(Cx + 0.54 * R * std::cos(0.25), Cy + 0.54 * R * std::sin(0.25));
    EXPECT_GE(Lead.R, Fill.R) << Lead;
    EXPECT_GT(Lead.B, 200) << Lead;
}

} // namespace
