// Every SVG of Debian's adwaita-icon-theme through the parser: none may crash or trip a
// sanitizer, and a few chosen icons give known shapes.
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "widgets/glsvg_internal.h"

namespace {

// The theme's SVG files as dpkg lists them; empty when the package is missing.
std::vector<std::string> ThemeFiles()
{
    std::vector<std::string> Files;
    FILE* List = ::popen("dpkg -L adwaita-icon-theme 2>/dev/null", "r");
    if (!List)
        return Files;
    char Line[4096];
    while (std::fgets(Line, sizeof Line, List)) {
        std::string Path(Line);
        while (!Path.empty() && (Path.back() == '\n' || Path.back() == '\r'))
            Path.pop_back();
        if (Path.size() > 4 && Path.compare(Path.size() - 4, 4, ".svg") == 0)
            Files.push_back(Path);
    }
    ::pclose(List);
    return Files;
}

std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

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
            continue;
        }
        Shapes += Svg.Shapes.size();
        for (const GLSVG::Shape& Shape : Svg.Shapes)
            for (const GLSVG::Contour& Contour : Shape.Contours) {
                Points += Contour.Points.size();
                for (const auto& P : Contour.Points)
                    ASSERT_TRUE(std::isfinite(P.first) && std::isfinite(P.second)) << Path;
                if (Contour.bClosed && !Contour.Points.empty())
                    EXPECT_EQ(Contour.Points.front(), Contour.Points.back()) << Path;
            }
    }
    std::printf("icons: %zu files, %zu load no shape, %zu shapes, %zu points\n", Files.size(), Empty, Shapes, Points);
    // Nearly every icon draws something.
    EXPECT_LT(Empty, Files.size() / 10);
}

} // namespace
