// SVG documents from anywhere through the parse that GLSVG::Load runs on the file's text:
// it must end with only finite points, closed contours ending on their first point, opacity
// products within 0..1, a positive view box, and at most the point cap, which a small cap
// here lets short inputs reach.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "widgets/glsvg_internal.h"

namespace {

constexpr std::size_t kCap = 20000;

bool UnitRange(float V)
{
    return V >= 0.0f && V <= 1.0f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    const std::string Text(reinterpret_cast<const char*>(Data), Size);
    GLSVG Svg;
    const bool bLoaded = GLSVGInternal::LoadDocument(Svg, Text, kCap);
    if (bLoaded != Svg.bLoaded || bLoaded == Svg.Shapes.empty())
        std::abort();
    if (!std::isfinite(Svg.ViewX) || !std::isfinite(Svg.ViewY) || !(Svg.ViewW > 0.0) || !(Svg.ViewH > 0.0) ||
        !std::isfinite(Svg.ViewW) || !std::isfinite(Svg.ViewH))
        std::abort();
    std::size_t Total = 0;
    for (const GLSVG::Shape& Shape : Svg.Shapes) {
        if (!UnitRange(Shape.Fill.Alpha) || !UnitRange(Shape.Stroke.Alpha) || !(Shape.StrokeWidth >= 0.0) ||
            !std::isfinite(Shape.StrokeWidth))
            std::abort();
        for (const GLSVG::Contour& Contour : Shape.Contours) {
            Total += Contour.Points.size();
            for (const auto& P : Contour.Points)
                if (!std::isfinite(P.first) || !std::isfinite(P.second))
                    std::abort();
            if (Contour.bClosed && !Contour.Points.empty() && Contour.Points.front() != Contour.Points.back())
                std::abort();
        }
    }
    if (Total > kCap)
        std::abort();
    return 0;
}
