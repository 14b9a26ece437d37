/*
 * Draws each frame purely from the passed box, the time and the tuning, keeping nothing between
 * calls, and paints back to front: the hub disc, the spokes, then the arc over their inner parts.
 */
#include "widgets/glprogressorwave.h"

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorWave::GLProgressorWave()
{
    SetTuning(1.32, 3.6, 1.0, 48, GLColor(0.24f, 0.82f, 1.0f, 1.0f), GLColor(0.94f, 0.34f, 0.88f, 1.0f),
              GLColor(1.0f, 0.76f, 0.22f, 1.0f));
}

GLProgressorWave::GLProgressorWave(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorWave::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                        double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    // The floor of 12 leaves at least four spokes to each of the three ripples.
    const int Spokes = std::max(12, SegmentCount);

    DrawCircle(Cx, Cy, 0.12 * R, BackdropColor, 28);
    const double HalfWidth = std::max(0.006, 0.45 * GetThickness(R));
    for (int i = 0; i < Spokes; ++i) {
        const double F0 = double(i) / Spokes;
        const double A0 = kTau * F0;
        // Three ripples around the star, travelling with the time.
        const double F = 0.55 + 0.45 * std::sin(3.0 * A0 + 2.6 * T);
        // F runs from 0.1 to 1, so a spoke that starts at 0.18 R ends between 0.422 R and 0.8 R,
        // and its colour's last argument runs from 0.294 to 0.78.
        DrawSpoke(Cx, Cy, 1.15 * T + A0, 0.18 * R, (0.38 + 0.42 * F) * R, HalfWidth,
                  HsvColor(F0 + 0.14 * T, 1, 1, float(0.24 + 0.54 * F)));
    }
    DrawRing(Cx, Cy, 0.23 * R, 0.3 * R, -0.5 * T, 1.5079644737231006, HsvColor(0.32 + 0.14 * T, 1, 1, 0.86), 48);
}
