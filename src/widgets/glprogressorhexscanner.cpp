/*
 * Stacks hexagon outlines from the middle outwards, twisting them by a fixed step, then lays six
 * radial bars over them. The radius from GetRadius picks one of two looks, which differ in ring
 * spacing, line width, colours and opacity, while the motion comes from Time.
 */
#include "widgets/glprogressorhexscanner.h"

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorHexScanner::GLProgressorHexScanner()
{
    SetTuning(1.18, 3.8, 1.0, 6, GLColor(0.24f, 0.95f, 0.6f, 1.0f), GLColor(1.0f, 0.72f, 0.22f, 1.0f),
              GLColor(0.2f, 0.8f, 1.0f, 1.0f));
    // Both constructors set the same Phase, so the starting point does not depend on which one is
    // used.
    Phase = 1.48;
}

GLProgressorHexScanner::GLProgressorHexScanner(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID)
{
    Phase = 1.48;
}

void GLProgressorHexScanner::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                              double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    // Small figures get fewer, bolder rings.
    const bool bCompact = R < 0.2;
    // The minimum of 4 keeps Rings - 1 above zero for the division that gives F. A SegmentCount of
    // 12 is cut to 7 or 9, while 6 passes through unchanged in either look.
    const int Rings = std::min(std::max(SegmentCount, 4), bCompact ? 7 : 9);
    const double W = (bCompact ? 0.024 : 0.015) * R;
    const GLColor Core = bCompact ? GLColor(0.0f, 0.0f, 0.0f, 1.0f) : BackdropColor;
    const GLColor& Lining = Core;

    DrawCircle(Cx, Cy, (bCompact ? 0.22 : 0.18) * R, Core, 36);
    for (int i = 0; i < Rings; ++i) {
        const double F = double(i) / (Rings - 1);
        const double Angle = 0.18 * T + 0.14 * i;
        double Outer = 0.0, Inner = 0.0;
        GLColor C;
        if (bCompact) {
            Outer = (0.28 + 0.08 * i) * R;
            Inner = std::max(Outer - 0.04 * R, 0.1 * R);
            const float Pulse = 0.5f + 0.5f * std::sin(float(0.55 * T + 0.22 * i));
            C = HsvColor(0.18 * T + 0.4 * F + 0.08 * Pulse, 1, 1, 0.68);
        } else {
            Outer = (0.24 + 0.1 * i) * R;
            Inner = std::max(Outer - 0.028 * R, 0.1 * R);
            C = HsvColor(0.16 * T + 0.25 * F, 0.92, 1, float(0.14 + 0.08 * (1.0 - F)));
        }
        DrawPolygon(Cx, Cy, Outer, 6, Angle, C, false);
        DrawPolygon(Cx, Cy, Inner, 6, Angle, Lining, false);
    }
    for (int j = 0; j <= 5; ++j) {
        const double A = kTau * j / 6.0 + 1.35 * T;
        // Adding j inside the sine puts the bars out of step: their outer ends move between 0.36 R
        // and 0.64 R, one radian of phase apart from bar to bar.
        DrawSpoke(Cx, Cy, A, 0.18 * R, (0.5 + 0.14 * std::sin(T + j)) * R, W,
                  bCompact ? HsvColor(0.24 * T + j / 6.0, 1, 1, 0.78) : HsvColor(0.18 * T + j / 6.0, 0.92, 1, 0.5));
    }
}
