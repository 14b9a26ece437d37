/*
 * Paints an animated sun in layers from back to front: backdrop, halos, rays, arcs, rippled disc
 * and highlights. The layers above the backdrop are drawn between the two SetAdditiveBlend calls
 * in RenderProgressor, so their light adds up where they overlap. Nothing is kept from one frame
 * to the next: motion comes from sines of the time passed in, and irregularity from noise built on
 * a hash. The helpers leave the blend state to RenderProgressor.
 */
#include "widgets/glsunstar.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

double Hash01(double V)
{
    return HashUnit(V, 127.1, 311.7, 43758.5453);
}

// Smooth value noise: one hashed value per integer, eased between them.
double Noise1(double V)
{
    // floor keeps F within 0 .. 1 for negative input as well: -0.3 gives I = -1 and F = 0.7. The
    // easing is flat at both ends, so neighbouring intervals join without a kink; F = 0.25 gives U
    // = 0.15625.
    const double I = std::floor(V), F = V - I;
    const double U = F * F * (3.0 - 2.0 * F);
    const double A = Hash01(I), B = Hash01(I + 1.0);
    return A + (B - A) * U;
}

void DrawRadialRay(double Cx, double Cy, double InnerR, double OuterR, double Angle, double HalfWidthA,
                   const GLColor& C)
{
    // One triangle: its base lies on the inner circle and its tip on the outer one. HalfWidthA is
    // an angle in radians, so the base widens as InnerR grows.
    std::vector<float> Points;
    Points.reserve(6);
    PushPoint(Points, Cx + InnerR * std::cos(Angle - HalfWidthA), Cy + InnerR * std::sin(Angle - HalfWidthA));
    PushPoint(Points, Cx + InnerR * std::cos(Angle + HalfWidthA), Cy + InnerR * std::sin(Angle + HalfWidthA));
    PushPoint(Points, Cx + OuterR * std::cos(Angle), Cy + OuterR * std::sin(Angle));
    DrawTriangleList(Points, C);
}

void DrawRippledDisc(double Cx, double Cy, double Radius, double Time)
{
    Rend* R = BeginShape();
    if (!R)
        return;
    for (int Ring = 12; Ring >= 1; --Ring) {
        const double Rf0 = (Ring - 1) / 12.0, Rf1 = Ring / 12.0;
        // The exponent below 1 makes the inner rings thicker: the first ends at about 0.13 of the
        // radius instead of 0.083. Its inner edge is the centre itself.
        const double Inner = std::pow(Rf0, 0.82) * Radius, Outer = std::pow(Rf1, 0.82) * Radius;
        // Heat is 0 for the rim and 11/12 for the innermost ring, which moves green from 0.54 to
        // about 0.93 and blue from 0.04 to about 0.74.
        const double Heat = 1.0 - Rf1;
        const float Red = 1.0f, Green = float(std::clamp(0.54 + 0.42 * Heat, 0.0, 1.0)),
                    Blue = float(std::clamp(0.04 + 0.76 * Heat, 0.0, 1.0)),
                    Alpha = float(std::clamp(0.72 + 0.25 * Heat, 0.0, 1.0));
        const double Brightness = 0.92 + 0.08 * std::sin(10.0 * Rf1 + 1.7 * Time);
        const GLColor C(float(std::clamp(Red * Brightness, 0.0, 1.0)), float(std::clamp(Green * Brightness, 0.0, 1.0)),
                        float(std::clamp(Blue * Brightness, 0.0, 1.0)), Alpha);
        std::vector<float> Points;
        // 64 sectors of two triangles, with two floats for each of their six points.
        Points.reserve(64 * 12);
        Point PrevInner{}, PrevOuter{};
        for (int i = 0; i <= 64; ++i) {
            const double A = i / 64.0 * kTau;
            // Wave0 and Wave1 use one formula, and Rf1 of a ring equals Rf0 of the next one out.
            // Their shared edge therefore ripples alike; change both together or gaps open between
            // rings.
            const double Wave0 = 1.0 + 0.018 * std::sin(8.0 * Rf0 + 9.0 * A + 2.4 * Time) +
                                 0.012 * (Noise1(3.2 * A + 1.1 * Time + 9.0 * Rf0) - 0.5);
            const double Wave1 = 1.0 + 0.018 * std::sin(8.0 * Rf1 + 9.0 * A + 2.4 * Time) +
                                 0.012 * (Noise1(9.0 * Rf1 + 3.2 * A + 1.1 * Time) - 0.5);
            const Point InnerPt{Cx + Inner * Wave0 * std::cos(A), Cy + Inner * Wave0 * std::sin(A)};
            const Point OuterPt{Cx + Outer * Wave1 * std::cos(A), Cy + Outer * Wave1 * std::sin(A)};
            // The first pass only sets the previous points, so 65 passes make 64 sectors and the
            // last one comes back to the starting angle.
            if (i > 0)
                for (const Point& Q : {PrevInner, PrevOuter, OuterPt, PrevInner, OuterPt, InnerPt})
                    PushPoint(Points, Q.first, Q.second);
            PrevInner = InnerPt, PrevOuter = OuterPt;
        }
        R->drawTriangles(Points, C);
    }
    R->endFrame();
}

} // namespace

GLSunStar::GLSunStar()
{
    SetTuning(4.6, 4.0, 1.16, 96, GLColor(1.0f, 0.78f, 0.16f, 1.0f), GLColor(1.0f, 0.94f, 0.38f, 1.0f),
              GLColor(1.0f, 1.0f, 0.92f, 1.0f));
}

GLSunStar::GLSunStar(unsigned long InChildWindowID) : GLSunStar()
{
    // A delegating constructor cannot initialise anything else, so the ID is assigned once the
    // shared tuning is done.
    ChildWindowID = InChildWindowID;
}

void GLSunStar::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                                 double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Span = std::min(std::fabs(X2 - X1), std::fabs(YTop - YBottom));
    // Leaves before BeginShape, so no frame is left open without its endFrame.
    if (!(Span > 0.0))
        return;
    Rend* R = BeginShape();
    if (!R)
        return;
    const double T = Time;
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    if (!bBlendWasOn) {
        // Shapes already queued are sent out before the state changes, so they are drawn with
        // blending as it was.
        R->flushFrame();
        glEnable(GL_BLEND);
    }
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    SetAdditiveBlend(true);

    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    // With VisualScale at 1 the disc spans 47 percent of the shorter side. The sizes below are
    // multiples of this radius.
    const double Radius = Span * 0.235 * VisualScale;
    const double Pulse = 0.5 + 0.5 * std::sin(2.2 * T), Flare = 0.5 + 0.5 * std::sin(1.4 + 0.77 * T);
    // The halos shrink while their alpha rises from 0.045 to 0.22, so the glow builds up towards
    // the centre.
    DrawCircle(Cx, Cy, (3.15 + 0.22 * Pulse) * Radius, GLColor(1.0f, 0.44f, 0.02f, 0.045f), 56);
    DrawCircle(Cx, Cy, (2.35 + 0.16 * Flare) * Radius, GLColor(1.0f, 0.68f, 0.08f, 0.075f), 56);
    DrawCircle(Cx, Cy, (1.64 + 0.1 * Pulse) * Radius, GLColor(1.0f, 0.92f, 0.22f, 0.15f), 56);
    DrawCircle(Cx, Cy, (1.16 + 0.05 * Flare) * Radius, GLColor(1.0f, 0.98f, 0.7f, 0.22f), 56);
    for (int i = 0; i < 30; ++i) {
        // A different offset for each ray keeps their flicker out of step.
        const double Seed = 1.913 * i;
        const double Noise = Noise1(1.7 * T + Seed);
        const double Outer = Radius * (1.3 + 1.25 * Noise + 0.36 * std::sin(Seed + 1.9 * T));
        const double Inner = (0.78 + 0.08 * Noise) * Radius;
        const double HalfWidth = 0.012 + 0.02 * Noise1(4.0 + Seed);
        const GLColor C(1.0f, 0.76f, 0.12f, float(std::clamp(0.1 + 0.18 * Noise, 0.05, 0.3)));
        // With noise within 0 .. 1, rays run from at most 0.86 to at least 0.94 radii. A zero or
        // negative Radius, from VisualScale, fails this test and draws no rays.
        if (Inner >= Outer || HalfWidth <= 0.0)
            continue;
        const double Angle = i / 30.0 * kTau + 0.1 * std::sin((0.36 + 0.02 * i) * T + Seed);
        DrawRadialRay(Cx, Cy, Inner, Outer, Angle, HalfWidth, C);
    }
    for (int i = 0; i <= 6; ++i) {
        const GLColor C(1.0f, 0.78f, 0.16f, float(0.12 + 0.08 * std::sin(1.7 * i + 1.1 * T)));
        // Each arc is 0.06 radii thick but only 0.05 further out than the last, so neighbours
        // overlap slightly. Outer arcs turn faster, at 0.1 up to 0.25 radians per unit of time.
        DrawRing(Cx, Cy, (1.03 + 0.05 * i) * Radius, (1.09 + 0.05 * i) * Radius, (0.1 + 0.025 * i) * T + kTau * i / 7.0,
                 0.34 + 0.1 * std::sin(0.9 * T + i), C, 24);
    }
    DrawRippledDisc(Cx, Cy, Radius, T);
    DrawCircle(Cx, Cy, 0.44 * Radius, GLColor(1.0f, 1.0f, 0.96f, 0.68f), 48);
    DrawCircle(Cx - 0.18 * Radius, Cy + 0.18 * Radius, 0.18 * Radius, GLColor(1.0f, 1.0f, 1.0f, 0.34f), 24);

    SetAdditiveBlend(false);
    // Blending is switched off only if it was this function that switched it on.
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
    R->endFrame();
}
