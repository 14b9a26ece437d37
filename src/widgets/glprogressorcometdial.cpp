/*
 * Draws a tick dial turning clockwise and ten arcs turning counter-clockwise as the phase grows,
 * both coloured from one slowly moving hue. The ticks share a single draw group, while each arc
 * and the centre disc opens its own.
 */
#include "widgets/glprogressorcometdial.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

// Count tick marks around a circle in one draw group, fading in from the first.
void DrawArcTicks(double Cx, double Cy, double Radius, double Angle, int Count, const GLColor& C)
{
    // Leaving here is fine because no group is open; past this point endFrame has to be reached.
    Rend* R = BeginShape();
    if (!R)
        return;
    for (int i = 0; i < Count; ++i) {
        // Stays below 1, so the first tick isn't drawn twice. With 28 ticks, Fade runs from 0.25
        // to about 0.97, which also lengthens and shifts the marks slightly outwards.
        const double Phase = double(i) / Count;
        const double A = kTau * Phase + Angle;
        const double Fade = 0.25 + 0.75 * Phase;
        const double Inner = (0.7 + 0.08 * Fade) * Radius, Outer = (0.98 + 0.04 * Fade) * Radius;
        R->drawLine(float(Cx + std::cos(A) * Inner), float(Cy + std::sin(A) * Inner), float(Cx + std::cos(A) * Outer),
                    float(Cy + std::sin(A) * Outer), GLColor(C.R, C.G, C.B, float(C.Alpha * Fade)), 2.0f);
    }
    R->endFrame();
}

} // namespace

GLProgressorCometDial::GLProgressorCometDial()
{
    SetTuning(1.05, 3.6, 1.0, 28, GLColor(0.42f, 0.78f, 1.0f, 1.0f), GLColor(1.0f, 0.28f, 0.18f, 1.0f),
              GLColor(1.0f, 0.95f, 0.32f, 1.0f));
    // The first clock step is 0, so the first frame is drawn at exactly this phase. SetTuning
    // doesn't touch it.
    Phase = 1.85;
}

GLProgressorCometDial::GLProgressorCometDial(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID)
{
    Phase = 1.85;
}

void GLProgressorCometDial::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                             double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const double HueBase = 0.14 * T;

    DrawArcTicks(Cx, Cy, 0.78 * R, -1.8 * T, std::max(12, SegmentCount), HsvColor(HueBase, 1, 1, 0.82));
    // Each arc is 0.05 R wide but only 0.014 R further out than the last, so neighbours overlap
    // and their light adds up. The outermost trails by 0.72 rad and is the brightest, at alpha
    // 0.28 against 0.08.
    for (int k = 0; k <= 9; ++k) {
        const double t = k / 9.0;
        DrawRing(Cx, Cy, (0.43 + 0.014 * k) * R, (0.48 + 0.014 * k) * R, 2.2 * T - 0.72 * t, 0.6911503837897545,
                 HsvColor(HueBase + 0.14 * t, 1, 1, float(0.08 + 0.2 * t)), 20);
    }
    DrawCircle(Cx, Cy, 0.31 * R, GLColor(0.0f, 0.0f, 0.0f, 1.0f), 40);
}
