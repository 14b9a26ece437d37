/*
 * Samples a widening curve into points, strokes it piece by piece, sets beads on it and covers its
 * inner end with a disc. Time is added to the angle alone, so the shape stays rigid while it turns
 * and the colours drift along it.
 */
#include "widgets/glprogressorspiral.h"

#include <cmath>
#include <vector>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorSpiral::GLProgressorSpiral()
{
    SetTuning(1.12, 3.2, 1.0, 64, GLColor(0.94f, 0.34f, 0.88f, 1.0f), GLColor(0.24f, 0.86f, 1.0f, 1.0f),
              GLColor(1.0f, 0.9f, 0.22f, 1.0f));
}

GLProgressorSpiral::GLProgressorSpiral(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorSpiral::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                          double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;

    // 2.8 turns, whatever SegmentCount is.
    std::vector<Point> Spiral;
    Spiral.reserve(96);
    for (int i = 0; i <= 95; ++i) {
        const double F = i / 95.0;
        const double A = 2.8 * kTau * F + 1.4 * T;
        const double Rr = (0.1 + 0.7 * F) * R;
        Spiral.emplace_back(Cx + std::cos(A) * Rr, Cy + std::sin(A) * Rr);
    }
    // One polyline per pair of points, since a call takes a single colour. 96 points make 95
    // pieces, so i + 1 stops at the last point.
    for (int i = 0; i <= 94; ++i) {
        const double F = i / 95.0;
        DrawPolyline({Spiral[size_t(i)], Spiral[size_t(i) + 1]}, HsvColor(F + 0.16 * T, 1, 1, float(0.18 + 0.58 * F)));
    }
    for (int i = 0; i <= 15; ++i) {
        const double F = i / 15.0;
        const double Rr = (0.1 + 0.7 * F) * R;
        // Same angle and radius formulas as for the points above; change both together or the
        // beads leave the trail.
        const double A = 2.8 * kTau * F + 1.4 * T;
        DrawCircle(Cx + std::cos(A) * Rr, Cy + std::sin(A) * Rr, (0.016 + 0.01 * F) * R,
                   HsvColor(0.16 * T + 0.82 * F, 1, 1, float(0.3 + 0.48 * F)), 18);
    }
    // Covers the first bead, which reaches 0.116 R, and the start of the trail.
    DrawCircle(Cx, Cy, 0.12 * R, BackdropColor, 28);
}
