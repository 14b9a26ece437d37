/*
 * Draws a glowing core with additive blending and then three tracks of dots with the caller's own
 * blend factors. The order matters: the glow has to leave the renderer's batch before the factors
 * are put back, and the tracks come after that. Dot positions, sizes and colours are computed from
 * Time.
 */
#include "widgets/glprogressororbitals.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorOrbitals::GLProgressorOrbitals()
{
    SetTuning(0.95, 3.5, 1.0, 5, GLColor(0.2f, 0.86f, 0.94f, 1.0f), GLColor(0.98f, 0.5f, 0.26f, 1.0f),
              GLColor(1.0f, 0.9f, 0.24f, 1.0f));
    // Repeated in the other constructor, so both start from the same phase.
    Phase = 0.74;
}

GLProgressorOrbitals::GLProgressorOrbitals(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID)
{
    Phase = 0.74;
}

void GLProgressorOrbitals::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                            double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;

    const bool bBlend = glIsEnabled(GL_BLEND);
    // These starting values are what gets restored if the queries below write nothing.
    GLint SavedSrc = GL_SRC_ALPHA, SavedDst = GL_ONE_MINUS_SRC_ALPHA;
    glGetIntegerv(GL_BLEND_SRC_RGB, &SavedSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &SavedDst);
    if (bBlend)
        SetAdditiveBlend(true);
    const double Hue0 = 0.13 + 0.02 * std::sin(0.35 * T);
    // The five discs overlap, so their light adds up towards the centre; the radii shrink from
    // 0.26 R to 0.172 R.
    for (int t = 5; t >= 1; --t)
        DrawCircle(Cx, Cy, (0.15 + 0.022 * t) * R, HsvColor(Hue0, 0.78, 1, float(t / 5.0 * 0.09 + 0.06)), 36);
    DrawCircle(Cx, Cy, 0.095 * R, GLColor(1.0f, 0.94f, 0.32f, 1.0f), 36);
    DrawCircle(Cx, Cy, 0.055 * R, GLColor(1.0f, 0.88f, 0.08f, 1.0f), 36);
    // The flush sends the batched glow and core discs out while the additive factors still apply.
    // Restoring the factors first would draw them with the caller's blending instead.
    if (bBlend) {
        if (p && p->pRend)
            p->pRend->flushFrame();
        glBlendFunc(GLenum(SavedSrc), GLenum(SavedDst));
    }

    for (int Ring = 0; Ring <= 2; ++Ring) {
        const double Rr = (0.37 + 0.19 * Ring) * R;
        DrawRing(Cx, Cy, 0.98 * Rr, Rr, 0.0, kTau, GLColor(0.16f, 0.28f, 0.38f, 0.38f), 96);
        // A SegmentCount of 5 gives 5, 7 and 9 dots from the inside out; the minimum of 3 also
        // keeps the divisions by Dots valid.
        const int Dots = std::max(3, SegmentCount + 2 * Ring);
        // Odd rings turn clockwise.
        const double Spin = (0.8 + 0.28 * Ring) * T * (Ring == 1 ? -1.0 : 1.0);
        for (int i = 0; i < Dots; ++i) {
            const double A = kTau * i / Dots + Spin;
            // Pulse stays between 0.1 and 1, so a dot shrinks and dims but does not vanish.
            const double Pulse = 0.55 + 0.45 * std::sin(i + 2.0 * T);
            const double Hue = double(i) / Dots + 0.18 * T + 0.24 * Ring;
            DrawCircle(Cx + std::cos(A) * Rr, Cy + std::sin(A) * Rr, (0.035 + 0.018 * Pulse) * R,
                       HsvColor(Hue, 1, 1, float(0.55 + 0.28 * Pulse)), 20);
        }
    }
}
