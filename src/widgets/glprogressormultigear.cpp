/*
 * Layers a hub, a faint track, three orbits of gears and six struts, in that drawing order, so
 * later parts lie over earlier ones. Orbits, gear spin and struts are driven by Base, a scaled
 * copy of Time, which fixes their speed ratios whatever the animation speed is.
 */
#include "widgets/glprogressormultigear.h"

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorMultiGear::GLProgressorMultiGear()
{
    SetTuning(0.92, 3.4, 1.0, 4, GLColor(0.7f, 0.78f, 0.9f, 1.0f), GLColor(0.42f, 0.82f, 0.98f, 1.0f),
              GLColor(1.0f, 0.84f, 0.22f, 1.0f));
}

GLProgressorMultiGear::GLProgressorMultiGear(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorMultiGear::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                             double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const double Base = 0.95 * T;

    DrawCircle(Cx, Cy, 0.12 * R, AccentColor, 28);
    DrawCircle(Cx, Cy, 0.22 * R, BackdropColor, 32);
    DrawRing(Cx, Cy, 0.24 * R, 0.3 * R, 0.0, kTau, GLColor(0.18f, 0.26f, 0.36f, 0.24f), 64);
    for (int k = 0; k <= 2; ++k) {
        const int N = 3 + k;
        const double Orbit = (0.34 + 0.18 * k) * R;
        // The middle orbit turns against the other two. Spin below has the same sign for the three
        // orbits, so the middle gears also spin against their own orbit.
        const double Dir = k == 1 ? 1.0 : -1.0;
        const double GearR = (0.13 + 0.025 * k) * R;
        // The minimum applies after the per-orbit increase: a SegmentCount of 4 asks for 4, 6 and
        // 8 teeth and yields 8 on each orbit.
        const int Teeth = std::max(SegmentCount + 2 * k, 8);
        const double Spin = -Base * (1.2 + 0.22 * k);
        for (int i = 0; i < N; ++i) {
            const double t = double(i) / N;
            const double A = kTau * t + Dir * Base;
            const double Gx = Cx + std::cos(A) * Orbit, Gy = Cy + std::sin(A) * Orbit;
            // The tooth depth has a floor of 0.01 in drawing units, not a fraction of R, so teeth
            // keep a visible height when the figure is small.
            const double Inner = GearR - std::max(0.55 * GetThickness(R), 0.01);
            DrawGear(Gx, Gy, Inner, GearR, Teeth, Spin + 0.28 * i, HsvColor(0.18 * k + 0.16 * T + t, 1, 1, 0.86));
            DrawRing(Gx, Gy, 0.82 * GearR, 1.02 * GearR, 0.0, kTau,
                     HsvColor(0.18 + 0.16 * T + 0.12 * k, 1, 0.35, 0.36), 36);
            DrawCircle(Gx, Gy, 0.22 * GearR, HsvColor(0.18 * k + 0.16 * T + 0.48 + t, 1, 1, 0.76), 18);
        }
    }
    for (int j = 0; j <= 5; ++j) {
        const double A = kTau * j / 6.0 + 1.25 * Base;
        DrawSpoke(Cx, Cy, A, 0.18 * R, (0.45 + 0.04 * std::sin(j + T)) * R, 0.018 * R,
                  HsvColor(j / 6.0 + 0.16 * T, 1, 1, 0.44));
    }
}
