// Every SVG of Debian's adwaita-icon-theme through the parser: none may crash or trip a
// sanitizer, and a few chosen icons give known shapes.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "svg_test_util.h"
#include "widgets/glsvg_internal.h"

namespace {

using svg_test::ReadFile;
using svg_test::ThemeFiles;

TEST(icons, EveryThemeIconParses)
{
    const std::vector<std::string> Files = ThemeFiles();
    ASSERT_GT(Files.size(), 100u) << "adwaita-icon-theme is not installed (scripts/install-deps.sh installs it)";
    std::size_t Empty = 0, Shapes = 0, Points = 0;
    for (const std::string& Path : Files) {
        const std::string Text = ReadFile(Path);
        ASSERT_FALSE(Text.empty()) << Path;
        GLSVG Svg;
        Svg.SVGPath = Path;
        if (!GLSVGInternal::LoadDocument(Svg, Text)) {
            ++Empty;
            std::printf("icons: no shape in %s\n", Path.c_str());
            continue;
        }
        Shapes += Svg.Shapes.size();
        for (const GLSVG::Shape& Shape : Svg.Shapes)
            for (const GLSVG::Contour& Contour : Shape.Contours) {
                Points += Contour.Points.size();
                for (const auto& P : Contour.Points) {
                    ASSERT_TRUE(std::isfinite(P.first) && std::isfinite(P.second)) << Path;
                }
                if (Contour.bClosed && !Contour.Points.empty()) {
                    EXPECT_EQ(Contour.Points.front(), Contour.Points.back()) << Path;
                }
            }
    }
    std::printf("icons: %zu files, %zu load no shape, %zu shapes, %zu points\n", Files.size(), Empty, Shapes, Points);
    // Every icon of the theme draws something (the face icons only with packed arc flags).
    EXPECT_EQ(Empty, 0u);
}

TEST(icons, ChosenIconsGiveTheirShapes)
{
    struct Case
    {
        const char* File;
        std::size_t Shapes;
        std::vector<std::size_t> Contours; // of the first shapes
        bool bThemeFill = true;            // #2e3436
    };
    const std::vector<Case> Cases = {
        // One path of three subpaths; the trailing "m 0 0" adds nothing.
        {"actions/edit-copy-symbolic.svg", 1, {3}},
        // Fill from the group; the second path is translucent.
        {"actions/edit-select-all-symbolic.svg", 2, {12, 4}},
        {"places/user-trash-symbolic.svg", 5, {1, 1, 1, 1, 1}},
        {"mimetypes/inode-directory-symbolic.svg", 2, {1, 2}},
        // Paths inside a mask are drawn like any other, in the widget's colour.
        {"legacy/preferences-desktop-appearance-symbolic.svg", 22, {1, 1}, false},
    };
    for (const Case& C : Cases) {
        const std::string Path = std::string("/usr/share/icons/Adwaita/scalable/") + C.File;
        GLSVG Svg;
        Svg.SetSVGPath(Path);
        ASSERT_TRUE(Svg.Load()) << Path << " (adwaita-icon-theme missing? scripts/install-deps.sh installs it)";
        EXPECT_EQ(Svg.Shapes.size(), C.Shapes) << C.File;
        EXPECT_EQ(Svg.ViewX, 0) << C.File;
        EXPECT_EQ(Svg.ViewY, 0) << C.File;
        EXPECT_EQ(Svg.ViewW, 16) << C.File;
        EXPECT_EQ(Svg.ViewH, 16) << C.File;
        for (std::size_t I = 0; I < C.Contours.size() && I < Svg.Shapes.size(); ++I) {
            EXPECT_EQ(Svg.Shapes[I].Contours.size(), C.Contours[I]) << C.File << " shape " << I;
            EXPECT_NEAR(Svg.Shapes[I].Fill.R, C.bThemeFill ? 0x2e / 255.0 : Svg.FillColor.R, 1e-6) << C.File;
            EXPECT_FALSE(Svg.Shapes[I].bHasStroke) << C.File;
            for (const GLSVG::Contour& Contour : Svg.Shapes[I].Contours)
                EXPECT_TRUE(Contour.bClosed) << C.File;
        }
    }
    GLSVG Select;
    Select.SetSVGPath("/usr/share/icons/Adwaita/scalable/actions/edit-select-all-symbolic.svg");
    ASSERT_TRUE(Select.Load());
    EXPECT_NEAR(Select.Shapes[0].Fill.Alpha, 1.0, 1e-6);
    EXPECT_NEAR(Select.Shapes[1].Fill.Alpha, 0.34902, 1e-6);
}

} // namespace
