/*
 * Draws three rings and a set of radial bars that share one clockwise angle, so they turn as one
 * body. The bars pulse by a sine of their index and the phase, which makes the pulse travel around
 * the gear.
 */
#include "widgets/glprogressorgear.h"

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorGear::GLProgressorGear()
{
    SetTuning(1.0, 4.4, 1.0, 14, GLColor(0.72f, 0.8f, 0.92f, 1.0f), GLColor(0.24f, 0.82f, 1.0f, 1.0f),
              GLColor(1.0f, 0.72f, 0.2f, 1.0f));
}

GLProgressorGear::GLProgressorGear(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorGear::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                        double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const int Teeth = std::max(SegmentCount, 8);
    const double Angle = -1.45 * T;

    DrawCircle(Cx, Cy, 0.1 * R, AccentColor, 32);
    DrawCircle(Cx, Cy, 0.29 * R, BackdropColor, 32);
    for (int L = 0; L <= 2; ++L) {
        const double Outer = (0.44 + 0.1 * L) * R;
        // The 0.018 floor usually decides: 4.4 px on a 1600 px drawable is 0.0055, or 0.0044 after
        // the 0.8 factor.
        const double Inner = Outer - std::max(GetThickness(R) * (0.8 + 0.25 * L), 0.018);
        // A full ring looks the same at any angle except for its facets; two per tooth (28 sides
        // for 14 teeth) leave the turning slightly visible.
        DrawRing(Cx, Cy, Inner, Outer, Angle + 0.18 * L, kTau,
                 HsvColor(0.14 * T + 0.18 * L, 1, 1, float(0.58 - 0.1 * L)), 2 * Teeth);
    }
    for (int i = 0; i < Teeth; ++i) {
        const double A = Angle + kTau * i / Teeth;
        // K lies between 0.2 and 1, so bars end between 0.63 R and 0.67 R, either side of the
        // outer ring's edge at 0.64 R, with alpha from 0.39 to 0.76.
        const double K = 0.6 + 0.4 * std::sin(i + 2.1 * T);
        DrawSpoke(Cx, Cy, A, 0.24 * R, (0.62 + 0.05 * K) * R, 0.022 * R,
                  HsvColor(double(i) / Teeth + 0.14 * T, 1, 1, float(0.3 + 0.46 * K)));
    }
}
