/*
 * Evaluates a cubic through its Bernstein weights; GetPoint, GetPath and Render3D all sample it
 * with the same helper. GetPoint and GetPath return newly allocated results and leave the curve
 * alone, while Render3D overwrites the two end points from the renderer's animation values before
 * it draws, so samples taken afterwards follow the moved curve.
 */
#include "gfx_desktop/bezier.h"

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"

namespace {

// Half the side of a control-point square, in NDC.
constexpr float kPointHalfSize = 0.01f;

Point3D Evaluate(const Point3D& P0, const Point3D& P1, const Point3D& P2, const Point3D& P3, double t)
{
    const double u = 1.0 - t;
    // The weights sum to 1 for any t, so the result moves with the control points; at t = 0.5 they
    // are 0.125, 0.375, 0.375 and 0.125.
    const double a = u * u * u, b = 3.0 * t * u * u, c = 3.0 * t * t * u, d = t * t * t;
    return Point3D{a * P0.X + b * P1.X + c * P2.X + d * P3.X, a * P0.Y + b * P1.Y + c * P2.Y + d * P3.Y,
                   a * P0.Z + b * P1.Z + c * P2.Z + d * P3.Z};
}

} // namespace

std::unique_ptr<Point3D> Bezier::GetPoint(float T) const
{
    return std::make_unique<Point3D>(Evaluate(P0, P1, P2, P3, T));
}

std::unique_ptr<std::vector<Point3D>> Bezier::GetPath() const
{
    auto Path = std::make_unique<std::vector<Point3D>>();
    if (Steps <= 0)
        return Path;
    Path->reserve(size_t(Steps));
    // The parameter is summed in float, so the last sample is near, not at, (Steps-1)/Steps.
    const float Step = 1.0f / float(Steps);
    float t = 0.0f;
    for (int i = 0; i < Steps; ++i, t += Step)
        Path->push_back(Evaluate(P0, P1, P2, P3, t));
    return Path;
}

void Bezier::Render3D()
{
    if (!p || !p->pRend)
        return;
    Rend& R = *p->pRend;
    P0 = Point3D{-2.0 * R.sinFrame, R.cosFrame, 0.0};
    P3 = Point3D{2.0 * R.sinFrame, R.cosFrame, 0.0};

    const GLColor White(1.0f, 1.0f, 1.0f, 1.0f);
    if (bPoints && R.beginFrame()) {
        for (const Point3D* Point : {&P0, &P1, &P2, &P3}) {
            const float X = float(Point->X), Y = float(Point->Y);
            R.drawRect(X - kPointHalfSize, Y + kPointHalfSize, X + kPointHalfSize, Y - kPointHalfSize, White);
        }
        R.endFrame();
    }

    std::vector<float> Line;
    // Unlike GetPath, the loop below includes both ends: 100 steps give 101 points. With Steps at
    // 0 or less, one sample at P0 remains.
    const int Segments = Steps > 0 ? Steps : 0;
    Line.reserve(size_t(Segments + 1) * 2);
    const float Step = Segments > 0 ? 1.0f / float(Segments) : 0.0f;
    float t = 0.0f;
    for (int i = 0; i <= Segments; ++i, t += Step) {
        const Point3D Point = Evaluate(P0, P1, P2, P3, t);
        Line.push_back(float(Point.X));
        Line.push_back(float(Point.Y));
    }
    if (R.beginFrame()) {
        R.drawPolyline(Line, White, 1.0f, false);
        R.endFrame();
    }
}
