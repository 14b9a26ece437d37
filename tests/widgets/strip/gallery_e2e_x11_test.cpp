// The widget gallery's thumbnail strip page under X: solid-colour thumbnails (one of them
// RGB 224, 128, 32), the playhead at 40 % and a hover with its preview popup, drawn by the
// shell's renderer and saved as test-artifacts/strip.png; the playhead's and the thumbnail's
// colours are checked in the pixels.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "strip_access.h"
#include "widget_gallery.h"

namespace {

using tarvik_test::RGBA8;
using widgets_test::Near;

GLVideo::TimelineThumbnail Solid(double Time, std::uint8_t R, std::uint8_t G, std::uint8_t B)
{
    GLVideo::TimelineThumbnail T{Time, 160, 90, {}};
    T.PixelsBGRA.reserve(160 * 90 * 4);
    for (int i = 0; i < 160 * 90; ++i)
        T.PixelsBGRA.insert(T.PixelsBGRA.end(), {B, G, R, 255});
    return T;
}

TEST(gallery_e2e, StripPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    // Low in the window, so that the popup has room above it.
    auto* Strip = Gallery.Add<GLThumbnailStrip>(1, 0.03, 0.70, 0.97, 0.90);
    const std::vector<GLVideo::TimelineThumbnail> Thumbs = {
        Solid(0, 40, 90, 160), Solid(20, 224, 128, 32), Solid(40, 60, 160, 90),
        Solid(60, 150, 60, 170), Solid(80, 200, 200, 210),
    };
    Strip->ThumbnailProvider = [&](std::vector<GLVideo::TimelineThumbnail>& Out, std::uint64_t& Revision) {
        Out = Thumbs;
        Revision = 1;
        return true;
    };
    Strip->SetPlaybackState(40, 100);
    Gallery.Layout();
    ASSERT_EQ(GLThumbnailStripAccess::Thumbnails(*Strip).size(), Thumbs.size());

    // Hover over the second thumbnail (20 s).
    const double HoverX = GLThumbnailStripAccess::XForTime(*Strip, 21.0);
    const double MidY = 0.5 * (Strip->LY1 + Strip->LY2);
    Gallery.PointerFrame(HoverX, MidY, false);
    Gallery.PointerFrame(HoverX, MidY, false);
    ASSERT_TRUE(Strip->bHover);
    const widgets_test::GalleryShot Shot = Gallery.Capture("strip");
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/strip.png";
    std::filesystem::copy_file(Gallery.ShotPath(), Artifact, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(std::filesystem::exists(Artifact));

    // The playhead at 40 %: RGB about 255, 209, 71, over the third thumbnail.
    const double PlayX = GLThumbnailStripAccess::XForTime(*Strip, 40.0);
    const RGBA8 Playhead{255, 209, 71, 255};
    bool bPlayhead = false;
    for (int DX = -1; DX <= 1; ++DX)
        bPlayhead = bPlayhead || Near(Shot.At(PlayX, MidY, DX), Playhead);
    EXPECT_TRUE(bPlayhead) << Shot.At(PlayX, MidY);

    // The orange thumbnail in its cell: the centre of the second fifth of the strip.
    const double X1 = GLThumbnailStripAccess::XForTime(*Strip, 0.0), X2 = GLThumbnailStripAccess::XForTime(*Strip, 100.0);
    const double CellCentre = X1 + (X2 - X1) * 0.3;
    EXPECT_TRUE(Near(Shot.At(CellCentre, MidY, 0, 6), RGBA8{224, 128, 32, 255})) << Shot.At(CellCentre, MidY, 0, 6);
    // And enlarged in the popup above the strip.
    int Orange = 0;
    for (int DY = 40; DY < 200; DY += 10)
        Orange += Near(Shot.At(HoverX, Strip->LY1, 0, DY), RGBA8{224, 128, 32, 255}) ? 1 : 0;
    EXPECT_GT(Orange, 5);
}

} // namespace
