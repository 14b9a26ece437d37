// The "effects" page of the widget gallery: the ten effect widgets and the leaf, drawn by the
// shell's renderer under X and saved as test-artifacts/effects.png.
#include <filesystem>
#include <set>

#include "build_paths.h"
#include "widget_gallery.h"
#include "widgets/glatom.h"
#include "widgets/glcannabisleafwidget.h"
#include "widgets/glcosmos.h"
#include "widgets/glfireworks.h"
#include "widgets/glflame.h"
#include "widgets/glgrass.h"
#include "widgets/gllightningbeam.h"
#include "widgets/glrainbow.h"
#include "widgets/glsmoke.h"
#include "widgets/glsunstar.h"
#include "widgets/glwatertorrent.h"

namespace {

// Draws eleven widgets in one gallery window and checks the captured picture for its range of
// colours and for how much of each widget's area is painted. Frozen returns the same instant on
// each call and is installed as the phase clock before the window is built, while At starts an
// effect at a chosen phase. The Place lambda sets the children on a grid, and the saved shot is
// copied to the artifacts folder before its pixels are checked.
GLProgressorWidget::SteadyTime Frozen()
{
    return GLProgressorWidget::SteadyTime{} + std::chrono::hours(1);
}

// An effect at a phase where it shows its look (the phase starts at 0 otherwise).
template <typename T>
class At : public T
{
public:
    // T must be default constructible. Phase sits in a base that depends on T, so the bare name
    // would not be found without this->.
    explicit At(double Time) { this->Phase = Time; }
};

TEST(gallery_e2e, Effects)
{
    GLProgressorWidget::SetPhaseClock(Frozen);
    widgets_test::WidgetGallery Gallery(1200, 900);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    std::vector<GLChildWindow*> Widgets;
    const int Columns = 4;
    const auto Place = [&](GLChildWindow* W) {
        const int i = int(Widgets.size());
        // Columns are 0.24 apart and rows 0.32, with a gap of 0.01. Index 5 is column 1, row 1:
        // 0.26 to 0.49 across, 0.34 to 0.65 down.
        const double X = 0.02 + (i % Columns) * (0.96 / Columns), Y = 0.02 + (i / Columns) * 0.32;
        W->SX1 = X, W->SY1 = Y, W->SX2 = X + 0.96 / Columns - 0.01, W->SY2 = Y + 0.31;
        Widgets.push_back(W);
    };
    Place(Gallery.Window().EmplaceChild<At<GLFireworks>>(1, 2.3972178404950659));
    Place(Gallery.Window().EmplaceChild<At<GLSmoke>>(2, 7.9));
    Place(Gallery.Window().EmplaceChild<At<GLRainbow>>(3, 1.3));
    Place(Gallery.Window().EmplaceChild<GLCannabisLeafWidget>(4));
    Place(Gallery.Window().EmplaceChild<At<GLLightningBeam>>(5, 1.3));
    Place(Gallery.Window().EmplaceChild<At<GLGrass>>(6, 1.3));
    Place(Gallery.Window().EmplaceChild<At<GLAtom>>(7, 1.3));
    Place(Gallery.Window().EmplaceChild<At<GLSunStar>>(8, 1.3));
    Place(Gallery.Window().EmplaceChild<At<GLFlame>>(9, 0.013));
    Place(Gallery.Window().EmplaceChild<At<GLWaterTorrent>>(10, 1.3));
    Place(Gallery.Window().EmplaceChild<At<GLCosmos>>(11, 7.9));

    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("effects");
    // Comes before the next ASSERT, whose early return would skip it.
    GLProgressorWidget::SetPhaseClock(nullptr);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/effects.png";
    std::filesystem::copy_file(Gallery.ShotPath(), Artifact, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(std::filesystem::exists(Artifact));

    std::set<std::uint32_t> Colours;
    for (const auto& Px : Shot.Pixels)
        Colours.insert(std::uint32_t(Px.R) << 16 | std::uint32_t(Px.G) << 8 | Px.B);
    EXPECT_GE(Colours.size(), 500u);
    // Every widget changes its area from the window's fill.
    const auto Fill = widgets_test::Opaque(Gallery.Background());
    for (const GLChildWindow* W : Widgets) {
        int Changed = 0;
        // Repeated adding of 0.1 ends at 0.9999999999999999, still below 1.0, so each axis takes
        // ten steps. Of the 100 samples, at least 41 must differ from the fill.
        for (double Fx = 0.1; Fx < 1.0; Fx += 0.1)
            for (double Fy = 0.1; Fy < 1.0; Fy += 0.1)
                Changed += !(Shot.At(W->LX1 + Fx * (W->LX2 - W->LX1), W->LY2 + Fy * (W->LY1 - W->LY2)) == Fill);
        EXPECT_GT(Changed, 40) << W->ChildWindowID;
    }
}

} // namespace
