// The widget gallery's data view page under X: an asset grid with a selected tile, a range
// minimap with segments and markers, and a split comparison divider, drawn by the shell's
// renderer and saved as test-artifacts/dataviews_more.png; the selected tile's fill and the
// split's left tint are checked in the pixels.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "widget_gallery.h"
#include "widgets/glassetgrid.h"
#include "widgets/glminimap.h"
#include "widgets/glsplitviewcompare.h"

struct GLAssetGridAccess
{
    static bool Rect(const GLAssetGrid& G, int Index, double& X1, double& Top, double& X2, double& Bottom)
    {
        return G.GetItemRect(Index, X1, Top, X2, Bottom);
    }
};

namespace {

using tarvik_test::RGBA8;
using widgets_test::Near;

GLAssetGrid::Item Asset(int ID, const char* Title, const char* Meta, GLColor Accent)
{
    GLAssetGrid::Item It;
    It.ID = ID;
    It.Title = Title;
    It.Subtitle = "GLB";
    It.Meta = Meta;
    It.Accent = Accent;
    return It;
}

// Points on a row inside the rectangle that show the colour (hatching and text spare most).
int Matches(const widgets_test::GalleryShot& Shot, double X1, double X2, double Y, const RGBA8& Want)
{
    int N = 0;
    for (int i = 0; i < 20; ++i)
        N += Near(Shot.At(X1 + (X2 - X1) * (i + 0.5) / 20.0, Y), Want) ? 1 : 0;
    return N;
}

TEST(gallery_e2e, DataViewsPage)
{
    widgets_test::WidgetGallery Gallery(1000, 700);
    ASSERT_TRUE(Gallery.Ok()) << Gallery.ErrorText();
    auto* Grid = Gallery.Add<GLAssetGrid>(1, 0.02, 0.03, 0.64, 0.62);
    Grid->SetItems({Asset(1, "Crate", "12k", GLColor(0.85f, 0.45f, 0.2f, 1.0f)),
                    Asset(2, "Lamp", "3 LOD", GLColor(0.3f, 0.75f, 0.4f, 1.0f)),
                    Asset(3, "Rover", "240k", GLColor(0.35f, 0.5f, 0.95f, 1.0f)),
                    Asset(4, "Tree", "8k", GLColor(0.2f, 0.6f, 0.3f, 1.0f)),
                    Asset(5, "Chair", "5k", GLColor(0.75f, 0.3f, 0.65f, 1.0f)),
                    Asset(6, "Rock", "", GLColor(0.55f, 0.55f, 0.6f, 1.0f))});
    Grid->MinTileWidthPx = 120.0;
    Grid->SetSelectedIndex(4, false);
    auto* Split = Gallery.Add<GLSplitViewCompare>(2, 0.67, 0.03, 0.98, 0.62);
    Split->SetSplit(0.4, false);
    auto* Map = Gallery.Add<GLMiniMap>(3, 0.02, 0.68, 0.98, 0.95);
    Map->SetSegments({{0, 20, 0.4, GLColor(0.3f, 0.6f, 0.9f, 1.0f)},
                      {20, 45, 0.9, GLColor(0.4f, 0.8f, 0.5f, 1.0f)},
                      {45, 70, 0.2, GLColor(0.9f, 0.6f, 0.3f, 1.0f)},
                      {70, 100, 0.65, GLColor(0.8f, 0.4f, 0.7f, 1.0f)}});
    Map->SetMarkers({{33, GLColor(1.0f, 1.0f, 1.0f, 1.0f)}, {81, GLColor(1.0f, 0.9f, 0.2f, 1.0f)}});
    Map->SetViewport(25, 55, false);
    Map->SetFocusValue(40, false);
    Gallery.Layout();
    const widgets_test::GalleryShot Shot = Gallery.Capture("dataviews_more");
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/dataviews_more.png";
    std::filesystem::copy_file(Gallery.ShotPath(), Artifact, std::filesystem::copy_options::overwrite_existing);
    EXPECT_TRUE(std::filesystem::exists(Artifact));

    // The selected tile below its band and its texts, inside its outline.
    double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
    ASSERT_TRUE(GLAssetGridAccess::Rect(*Grid, 4, X1, Top, X2, Bottom));
    const RGBA8 Selected{41, 61, 102, 255};
    int Found = 0;
    for (double Y = Bottom + 0.03; Y < Bottom + 0.5 * (Top - Bottom) - 0.15; Y += 0.01)
        Found += Matches(Shot, X1 + 0.03, X2 - 0.03, Y, Selected);
    EXPECT_GT(Found, 20) << Shot.At(X2 - 0.05, Bottom + 0.05);

    // The split's left tint, about 107, 209, 250, below its label.
    const RGBA8 Left{107, 209, 250, 255};
    const double Divider = Split->LX1 + 0.4 * (Split->LX2 - Split->LX1);
    EXPECT_GT(Matches(Shot, Split->LX1 + 0.01, Divider - 0.01, 0.5 * (Split->LY1 + Split->LY2), Left), 10)
        << Shot.At(Split->LX1 + 0.05, 0.5 * (Split->LY1 + Split->LY2));
    // And the right one, about 255, 209, 71.
    EXPECT_GT(Matches(Shot, Divider + 0.03, Split->LX2 - 0.01, Split->LY2 + 0.1, RGBA8{255, 209, 71, 255}), 10);
}

} // namespace
