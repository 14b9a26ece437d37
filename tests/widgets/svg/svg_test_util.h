#pragma once
// Small helpers of the SVG parser tests: contours written as point lists, and a readable
// print of what a parse gave.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "widgets/glsvg.h"

namespace svg_test {

// The SVG files of Debian's adwaita-icon-theme as dpkg lists them, sorted; empty when the
// package is missing.
inline std::vector<std::string> ThemeFiles()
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
    std::sort(Files.begin(), Files.end());
    return Files;
}

inline std::string ReadFile(const std::string& Path)
{
    std::ifstream In(Path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

using Points = std::vector<std::pair<double, double>>;

struct ExpectedContour
{
    Points P;
    bool bClosed = false;
};

inline std::string Describe(const std::vector<GLSVG::Contour>& Contours)
{
    std::ostringstream Out;
    for (const GLSVG::Contour& Contour : Contours) {
        Out << (Contour.bClosed ? "closed[" : "open[");
        for (const auto& P : Contour.Points)
            Out << " (" << P.first << "," << P.second << ")";
        Out << " ] ";
    }
    return Out.str();
}

// Exact for what integer arithmetic gives; Tolerance for flattened curves.
inline bool SameContours(const std::vector<GLSVG::Contour>& Got, const std::vector<ExpectedContour>& Want,
                         double Tolerance = 0.0)
{
    if (Got.size() != Want.size())
        return false;
    for (std::size_t C = 0; C < Got.size(); ++C) {
        if (Got[C].bClosed != Want[C].bClosed || Got[C].Points.size() != Want[C].P.size())
            return false;
        for (std::size_t I = 0; I < Got[C].Points.size(); ++I)
            if (std::fabs(Got[C].Points[I].first - Want[C].P[I].first) > Tolerance ||
                std::fabs(Got[C].Points[I].second - Want[C].P[I].second) > Tolerance)
                return false;
    }
    return true;
}

} // namespace svg_test

namespace svg_test {

// The widget tests' drawing in a 24-unit view box: a red square (2..10, 2..10), a blue ring
// (12..22, 2..12) whose inner square (15..19, 5..9) runs the other way (a hole under the
// nonzero rule), and an open green stroke of width 2 along y = 18 from x = 2 to 22.
inline const char* kFixtureDrawing = R"~(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24">
  <rect x="2" y="2" width="8" height="8" fill="#ff0000"/>
  <path d="M12 2 H22 V12 H12 Z M15 5 V9 H19 V5 Z" fill="#0000ff"/>
  <path d="M2 18 H22" fill="none" stroke="#00ff00" stroke-width="2"/>
</svg>
)~";

} // namespace svg_test
