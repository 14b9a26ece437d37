/*
 * Builds the picture from back to front: centre dot, grid, trail spokes, expanding waves and
 * finally the wedge. Spokes and wedge share the angle Sweep, so they turn together. The additive
 * mode is confined to the spokes and is used if blending was already enabled on entry; this code
 * does not enable it itself.
 */
#include "widgets/glprogressorradar.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorRadar::GLProgressorRadar()
{
    SetTuning(0.9, 3.0, 1.0, 24, GLColor(0.2f, 0.86f, 1.0f, 1.0f), GLColor(0.24f, 0.95f, 0.6f, 1.0f),
              GLColor(1.0f, 0.9f, 0.26f, 1.0f));
}

GLProgressorRadar::GLProgressorRadar(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorRadar::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                         double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const bool bBlend = glIsEnabled(GL_BLEND);
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    // Wrapping at a full turn is invisible, because Sweep is used purely as an angle.
    const double Sweep = std::fmod(1.7 * T, kTau);
    const double Inner = 0.1 * R;

    DrawCircle(Cx, Cy, Inner, AccentColor, 32);
    const GLColor Grid(0.18f, 0.3f, 0.42f, 0.22f);
    for (int i = 1; i <= 4; ++i)
        DrawRing(Cx, Cy, (0.2 + 0.11 * i) * R, (0.205 + 0.11 * i) * R, 0.0, kTau, Grid, 72);

    if (bBlend)
        SetAdditiveBlend(true);
    for (int i = 0; i <= 6; ++i) {
        const double t = i / 6.0;
        // From i = 0 to 6 the spokes fall up to 0.12 rad behind, shorten from 0.85 R to 0.2 R and
        // fade from 0.2 to 0.08 alpha.
        DrawSpoke(Cx, Cy, Sweep - 0.12 * t, Inner, (0.2 + 0.65 * (1.0 - t)) * R, (0.016 + 0.006 * (1.0 - t)) * R,
                  HsvColor(0.16 * T + 0.28 * t, 1, 1, float(0.08 + 0.12 * (1.0 - t))));
    }
    if (bBlend)
        SetAdditiveBlend(false);

    for (int i = 0; i <= 5; ++i) {
        const double Wave = std::fmod(0.18 * i + 0.24 * T, 1.0);
        const double Rw = (0.16 + 0.62 * Wave) * R;
        const double Th = (0.018 + 0.006 * (1.0 - Wave)) * R;
        DrawRing(Cx, Cy, std::max(Rw - Th, Inner), Rw, 0.0, kTau,
                 HsvColor(0.16 * T + 0.11 * i, 1, 1, float(0.14 + 0.1 * (1.0 - Wave))), 96);
        // A faint dark line inside the wave's band, near its outer edge, which strengthens as the
        // wave travels out.
        DrawRing(Cx, Cy, std::max(Rw - 0.45 * Th, 0.08 * R), std::max(Rw - 0.12 * Th, 0.08 * R), 0.0, kTau,
                 GLColor(0.0f, 0.0f, 0.0f, float(0.04 + 0.05 * Wave)), 96);
    }
    // The wedge runs from 0.55 rad behind Sweep to 0.19 rad ahead of it, so it lies over the
    // spokes.
    DrawRing(Cx, Cy, 0.15 * R, 0.76 * R, Sweep - 0.55, 0.74, HsvColor(0.16 * T, 1, 1, 0.8), 72);
}
