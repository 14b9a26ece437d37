/*
 * Draws a halo, a ring of separate segments and a leading arc that share one hue clock. Lead is
 * the link between the moving parts: it places the arc and decides how bright each segment is.
 * Additive blending is turned on for the halo if GL_BLEND is enabled, and off again before the
 * segments.
 */
#include "widgets/glprogressorring.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorRing::GLProgressorRing()
{
    SetTuning(1.15, 5.5, 1.0, 28, GLColor(0.18f, 0.84f, 1.0f, 1.0f), GLColor(0.98f, 0.74f, 0.22f, 1.0f),
              GLColor(0.98f, 0.34f, 0.22f, 1.0f));
}

GLProgressorRing::GLProgressorRing(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorRing::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                        double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const bool bBlend = glIsEnabled(GL_BLEND);
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const double Th = 1.15 * GetThickness(R);
    const int Segments = std::max(SegmentCount, 10);
    const double Lead = std::fmod(1.7 * T, kTau);
    const double Hue = 0.13 * T;

    if (bBlend)
        SetAdditiveBlend(true);
    // These discs reach from 0.33 R down to 0.21 R, so they show as a halo beyond the 0.18 R disc
    // drawn last.
    for (int k = 5; k >= 1; --k)
        DrawCircle(Cx, Cy, (0.18 + 0.03 * k) * R, HsvColor(Hue + 0.62, 1, 1, float(0.06 + 0.08 * k / 5.0)), 36);
    DrawCircle(Cx, Cy, 0.095 * R, HsvColor(Hue + 0.62, 1, 1, 1), 36);
    DrawCircle(Cx, Cy, 0.055 * R, HsvColor(Hue + 0.74, 1, 1, 1), 36);
    if (bBlend)
        SetAdditiveBlend(false);

    // Each segment fills 62 percent of its slot and the rest is the gap.
    const double Step = kTau / Segments * 0.62;
    for (int i = 0; i < Segments; ++i) {
        const double t = double(i) / Segments;
        const double A0 = kTau * t;
        // Alpha is 0.74 at the lead and falls to its floor of 0.12 about 1.75 rad away, where the
        // cosine reaches zero.
        const float Alpha = float(0.12 + 0.62 * std::max(0.0, std::cos(0.9 * (A0 - Lead))));
        const double S = std::sin(T + 6.0 * t);
        // The factor stays between 0.2 and 1, so the ripple cannot turn a segment inside out.
        DrawRing(Cx, Cy, 0.56 * R, 0.56 * R + Th * (0.6 + 0.4 * S), A0, Step, HsvColor(Hue + t, 1, 1, Alpha), 24);
    }
    DrawRing(Cx, Cy, 0.5 * R, 0.5 * R + 1.15 * Th, Lead - 0.55, 1.05, HsvColor(Hue + 0.34, 1, 1, 0.98), 36);
    DrawCircle(Cx, Cy, 0.18 * R, HsvColor(Hue + 0.62, 1, 1, 1), 40);
}
