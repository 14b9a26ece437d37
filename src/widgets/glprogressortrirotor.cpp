/*
 * Draws nested triangle outlines in three passes, two additive glows and then the solid shells,
 * and finishes with two filled triangles turning at their own speeds. Blending is needed
 * throughout, so it is enabled on entry if it was off and disabled again at the end.
 */
#include "widgets/glprogressortrirotor.h"

#include <GL/gl.h>

#include <algorithm>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorTriRotor::GLProgressorTriRotor()
{
    SetTuning(1.0, 4.2, 1.0, 5, GLColor(0.0f, 1.0f, 0.0f, 1.0f), GLColor(0.95f, 0.86f, 0.12f, 1.0f),
              GLColor(1.0f, 0.25f, 0.18f, 1.0f));
}

GLProgressorTriRotor::GLProgressorTriRotor(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorTriRotor::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                            double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const int Count = std::max(3, SegmentCount);
    // Layers is at least 2, so N is at least 1 and the division by N is valid. A SegmentCount of 5
    // gives 2 glow layers, 9 gives 4.
    const int Layers = SegmentCount <= 5 ? 2 : Count / 2;
    const int N = Layers - 1;

    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    if (!bBlendWasOn)
        glEnable(GL_BLEND);
    SetAdditiveBlend(true);
    for (int k = N; k >= 0; --k) {
        const double t = double(k) / N;
        DrawTriangle(Cx, Cy, (0.65 + 0.34 * t) * R, 1.7 * T - 0.55 * t, GLColor(0.0f, 1.0f, 0.0f, GlowOuterAlpha),
                     false, float(GlowOuterLineWidthPx));
    }
    // Repeats the glow at a slightly smaller radius with the inner width and alpha; both passes
    // come before the shells, which therefore lie on top.
    for (int k = N; k >= 0; --k) {
        const double t = double(k) / N;
        DrawTriangle(Cx, Cy, (0.645 + 0.34 * t) * R, 1.7 * T - 0.55 * t, GLColor(0.0f, 1.0f, 0.0f, GlowInnerAlpha),
                     false, float(GlowInnerLineWidthPx));
    }
    SetAdditiveBlend(false);
    // The largest shell first; it lags 0.55 rad behind the smallest.
    const int M = Count - 1;
    // With a Count of 5 the radii are 0.98, 0.895, 0.81, 0.725 and 0.64 R.
    for (int k = M; k >= 0; --k) {
        const double t = double(k) / M;
        DrawTriangle(Cx, Cy, (0.64 + 0.34 * t) * R, 1.7 * T - 0.55 * t, GLColor(0.0f, 1.0f, 0.0f, 1.0f), false,
                     float(OuterLineWidthPx));
    }
    DrawTriangle(Cx, Cy, 0.48 * R, -2.2 * T, GLColor(0.0f, 1.0f, 0.0f, 0.88f), true, 1.0f);
    DrawTriangle(Cx, Cy, 0.3 * R, 3.2 * T, SecondaryColor, true, 1.0f);
    // The flush comes before the disable so that the batched triangles are still drawn with
    // blending.
    if (!bBlendWasOn) {
        if (p && p->pRend)
            p->pRend->flushFrame();
        glDisable(GL_BLEND);
    }
}
