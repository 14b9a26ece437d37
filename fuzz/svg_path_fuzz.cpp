// SVG path data from anywhere: the parse must end with contours that keep the flattening's
// bounds (10..72 points per Bézier segment, 8..96 per arc), closed contours ending on their
// first point and at most the point budget; what reaches a shape is finite. The input's
// first bytes also drive ArcTo and CurveSteps directly as raw doubles.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "widgets/glsvg_internal.h"

namespace {

// Small enough that short inputs reach it.
constexpr std::size_t kBudget = 20000;

bool Same(double A, double B)
{
    return A == B || (std::isnan(A) && std::isnan(B));
}

void CheckSteps(const std::uint8_t* Data, std::size_t Size)
{
    using namespace GLSVGInternal;
    double V[7] = {};
    if (Size < sizeof V)
        return;
    std::memcpy(V, Data, sizeof V);
    const int Steps = PathParser::CurveSteps({V[0], V[1]}, {V[2], V[3]});
    if (Steps < kMinCurveSteps || Steps > kMaxCurveSteps)
        std::abort();
    std::vector<Pt> Arc;
    ArcTo({V[0], V[1]}, V[2], V[3], V[4], Data[0] & 1, Data[1] & 1, {V[5], V[6]}, Arc);
    if (Arc.size() != 1 && (Arc.size() < static_cast<std::size_t>(kMinArcSteps) ||
                            Arc.size() > static_cast<std::size_t>(kMaxArcSteps)))
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    using namespace GLSVGInternal;
    CheckSteps(Data, Size);

    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    PathParser Parser(Text, kBudget);
    std::vector<GLSVG::Contour> Contours;
    const bool bOk = Parser.Parse(Contours);
    if (Parser.PointCount() > kBudget || (bOk && Parser.OverBudget()))
        std::abort();
    std::size_t Total = 0;
    for (const GLSVG::Contour& Contour : Contours) {
        const auto& P = Contour.Points;
        Total += P.size();
        if (P.size() < (Contour.bClosed ? 3u : 2u))
            std::abort();
        if (Contour.bClosed && !(Same(P.front().first, P.back().first) && Same(P.front().second, P.back().second)))
            std::abort();
    }
    if (Total > Parser.PointCount())
        std::abort();

    std::vector<GLSVG::Shape> Shapes;
    AddTransformedShape(Shapes, std::move(Contours), Style{}, Mat{}, GLColor{});
    for (const GLSVG::Shape& Shape : Shapes)
        for (const GLSVG::Contour& Contour : Shape.Contours)
            for (const auto& P : Contour.Points)
                if (!std::isfinite(P.first) || !std::isfinite(P.second))
                    std::abort();
    return 0;
}
