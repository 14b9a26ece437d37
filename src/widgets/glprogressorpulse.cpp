/*
 * Paints translucent discs that share one repeating cycle, then an opaque core and an arc on top.
 * The discs are drawn in index order, not by size, so a smaller one may lie under a larger one and
 * still show through it.
 */
#include "widgets/glprogressorpulse.h"

#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorPulse::GLProgressorPulse()
{
    SetTuning(1.05, 4.0, 1.0, 3, GLColor(0.16f, 0.8f, 0.95f, 1.0f), GLColor(0.98f, 0.68f, 0.24f, 1.0f),
              GLColor(0.98f, 0.34f, 0.38f, 1.0f));
}

GLProgressorPulse::GLProgressorPulse(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorPulse::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                         double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const double Cycle = std::fmod(T * 0.9, 1.0);

    // Four discs a quarter cycle apart, each growing from 0.18 R to 0.93 R as it fades.
    for (int i = 0; i <= 3; ++i) {
        // The second fmod wraps the staggered phase back into one cycle. At T = 1 Cycle is 0.9, so
        // the discs have P = 0.9, 0.15, 0.4 and 0.65.
        const double P = std::fmod(Cycle + 0.25 * i, 1.0);
        DrawCircle(Cx, Cy, (0.18 + 0.75 * P) * R,
                   HsvColor(0.23 * i + 0.18 * T + 0.12 * P, 1, 1, float(0.2 + 0.68 * (1.0 - P))), 64);
    }
    DrawCircle(Cx, Cy, 0.12 * R, HsvColor(0.18 * T, 1, 1, 1.0), 32);
    // The last two angles are a start and a sweep: the arc spans 0.56 pi, about 101 degrees.
    DrawRing(Cx, Cy, 0.36 * R, 0.43 * R, 0.5 * T - 1.5707963267948966, 1.7592918860102844,
             HsvColor(0.18 * T + 0.32, 1, 1, 0.8), 48);
}
