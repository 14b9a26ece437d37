/*
 * Draws three concentric layers of hexagon tiles around a backdrop disc, as a function of the
 * phase passed in as Time. GetRadius turns the rectangle into one radius R, and the sizes here are
 * fractions of it, so the figure scales with its cell. RenderProgressor stores nothing between
 * calls: spin, hue and highlight are worked out afresh from Time.
 */
#include "widgets/glprogressorhex.h"

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorHex::GLProgressorHex()
{
    SetTuning(1.18, 3.8, 2.15, 6, GLColor(0.24f, 0.95f, 0.6f, 1.0f), GLColor(1.0f, 0.72f, 0.22f, 1.0f),
              GLColor(0.2f, 0.8f, 1.0f, 1.0f));
}

GLProgressorHex::GLProgressorHex(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorHex::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                       double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const int Segments = std::max(SegmentCount, 6);
    // Walk climbs from 0 towards Segments, then drops back to 0. A quarter of it is compared with
    // k + i / 6 below, so at Walk = 2 the highlight centre is 0.5: tile i = 3 of the inner layer
    // gets Pulse 1 and the first tile of the next layer gets 0.5.
    const double Walk = std::fmod(1.4 * T, double(Segments));

    DrawCircle(Cx, Cy, 0.18 * R, BackdropColor, 32);
    for (int k = 0; k <= 2; ++k) {
        const double Rk = (0.29 + 0.2 * k) * R;
        const double Spin = (k + 1) * 0.25 * T;
        const double HueBase = 0.16 * T + 0.2 * k;
        for (int i = 0; i <= 5; ++i) {
            const double A = kTau * i / 6.0 + kPi / 2.0 + Spin;
            const double X = Cx + 0.5 * Rk * std::cos(A), Y = Cy + 0.5 * Rk * std::sin(A);
            const double Rot = A + 0.12 * T;
            // The highlight walks through the tiles as the phase grows.
            const double Pulse = std::max(0.0, 1.0 - std::fabs(k + i / 6.0 - 0.25 * Walk));
            const double Hue = HueBase + i / 6.0;
            DrawPolygon(X, Y, 0.17 * Rk, 6, Rot, HsvColor(Hue, 1, 1, float(0.82 + 0.14 * Pulse)), true);
            DrawPolygon(X, Y, 0.12 * Rk, 6, Rot, HsvColor(Hue + 0.03, 1, 0.9, float(0.98 - 0.06 * Pulse)), true);
            DrawPolygon(X, Y, 0.14 * Rk, 6, Rot, HsvColor(Hue + 0.06, 1, 1, float(0.72 + 0.2 * Pulse)), false);
        }
        if (k < 2)
            DrawRing(Cx, Cy, 0.86 * Rk, Rk, 0.0, kTau, HsvColor(0.16 * T + 0.15 * k, 1, 1, 0.72), 72);
    }
}
