#pragma once
// Small helpers of the SVG parser tests: contours written as point lists, and a readable
// print of what a parse gave.
#include <cmath>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "widgets/glsvg.h"

namespace svg_test {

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
