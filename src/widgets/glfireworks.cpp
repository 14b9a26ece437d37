/*
 * Paints a looping fireworks scene computed afresh from the time passed in, with no particle list
 * kept between frames. RenderProgressor opens one enclosing shape group, lays the backdrop,
 * switches to additive blending and draws stars, six fireworks and falling streaks, calling on the
 * other methods for rockets and bursts. Each element has a fixed seed whose hashes give its place,
 * size and colour, so only its phase moves with time. Sizes scale with the shorter side of the
 * rectangle.
 */
#include "widgets/glfireworks.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

// Callers add small offsets to a seed to draw separate values from it; reusing an offset for a
// second property would tie the two together.
double Hash01(double V)
{
    return HashUnit(V, 91.17, 37.91, 43758.5453);
}

double EaseOutCubic(double V)
{
    // Fast at first, then slowing: 0.5 gives 1 - 0.125 = 0.875.
    const double C = std::clamp(V, 0.0, 1.0);
    return 1.0 - (1.0 - C) * (1.0 - C) * (1.0 - C);
}

void DrawGlowPoint(double X, double Y, double R, const GLColor& C)
{
    // Only the wide halo carries the colour, at 16% of its alpha; the core is white.
    DrawCircle(X, Y, 3.4 * R, GLColor(C.R, C.G, C.B, 0.16f * C.Alpha), 12);
    DrawCircle(X, Y, R, GLColor(1.0f, 1.0f, 1.0f, C.Alpha), 8);
}

void DrawSparkTrail(double X0, double Y0, double X1, double Y1, const GLColor& C, double Width)
{
    // When no shape can be begun, endFrame is skipped along with the line, so the groups stay
    // paired.
    if (Rend* R = BeginShape()) {
        R->drawLine(float(X0), float(Y0), float(X1), float(Y1), C, float(Width));
        R->endFrame();
    }
}

} // namespace

GLFireworks::GLFireworks()
{
    SetTuning(12.0, 3.0, 1.0, 72, GLColor(1.0f, 0.96f, 0.32f, 1.0f), GLColor(0.26f, 0.78f, 1.0f, 1.0f),
              GLColor(1.0f, 0.28f, 0.72f, 1.0f));
}

GLFireworks::GLFireworks(unsigned long InChildWindowID) : GLFireworks()
{
    ChildWindowID = InChildWindowID;
}

GLColor GLFireworks::FireworkColor(double Seed, float Alpha)
{
    // Four bands are 0.18 wide, the last two 0.16 and 0.12; a hash of 0.6 gives the green. A
    // rocket and the glow of its burst pass the same seed and so share a colour.
    const double H = Hash01(Seed);
    if (H < 0.18)
        return GLColor(1.0f, 0.96f, 0.44f, Alpha);
    if (H < 0.36)
        return GLColor(0.3f, 0.82f, 1.0f, Alpha);
    if (H < 0.54)
        return GLColor(1.0f, 0.34f, 0.78f, Alpha);
    if (H < 0.72)
        return GLColor(0.42f, 1.0f, 0.54f, Alpha);
    if (H < 0.88)
        return GLColor(1.0f, 0.48f, 0.18f, Alpha);
    return GLColor(0.9f, 0.62f, 1.0f, Alpha); // also for a hash that is not a number
}

void GLFireworks::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                                   double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double W = X2 - X1, H = YTop - YBottom;
    const double Span = std::min(std::fabs(W), std::fabs(H));
    if (!(Span > 0.0))
        return;
    // Every shape lies inside the enclosing group; a refused one draws nothing.
    Rend* R = BeginShape();
    if (!R)
        return;
    const double T = Time;
    // Remembered so that blending is switched off at the end only if it was off on entry. The
    // flush precedes glEnable because the new state affects whatever is submitted after it.
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    if (!bBlendWasOn) {
        R->flushFrame();
        glEnable(GL_BLEND);
    }
    // Laid before the additive switch: added light can only brighten, so a dark backdrop would
    // cover nothing.
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    SetAdditiveBlend(true);

    DrawCircle((X1 + X2) / 2.0, (YTop + YBottom) / 2.0, 0.74 * Span, GLColor(0.03f, 0.05f, 0.13f, 0.2f), 48);
    for (int i = 0; i < 40; ++i) {
        const double S = 2.37 * i;
        // Time enters only here, so the stars twinkle in place, their alpha swinging between 0.1
        // and 0.22.
        const double Pulse = 0.5 + 0.5 * std::sin(1.8 * T + S);
        DrawCircle(X1 + Hash01(S) * W, YBottom + Hash01(S + 1) * H, (0.0018 + 0.0024 * Hash01(S + 2)) * Span,
                   GLColor(0.72f, 0.82f, 1.0f, float(0.1 + 0.12 * Pulse)), 6);
    }
    for (int i = 0; i < 6; ++i) {
        const double Seed = 12.0 + 19.37 * i;
        // Each firework's place in a cycle of its own (11.5 to 13.3 units), from a hashed start.
        const double Local = Fract(Hash01(Seed + 1) + (0.075 + 0.012 * Hash01(Seed)) * T);
        const double Bx = X1 + (0.18 + 0.64 * Hash01(Seed + 2)) * W;
        const double By = YBottom + (0.44 + 0.42 * Hash01(Seed + 3)) * H;
        // The launch overlaps the burst, which starts at 0.24. By then the rocket has covered
        // about 97% of its climb, and it stays visible until 0.36.
        if (Local < 0.36)
            DrawLaunch(X1, YTop, X2, YBottom, Bx, By, Local, Seed, Span);
        DrawBurst(Bx, By, Span, Local, Seed);
    }
    for (int i = 0; i < 12; ++i) {
        const double Seed = 80.0 + 4.91 * i;
        // One fall from top to bottom takes 1 / 0.19, about 5.3 time units, fading on the way.
        const double Local = Fract(Hash01(Seed) + 0.19 * T);
        const double Alpha = std::max(0.0, 1.0 - Local);
        const double X = X1 + Hash01(Seed + 1) * W, Y = YTop - Local * H;
        const double Len = (0.025 + 0.04 * Hash01(Seed + 2)) * Span;
        DrawSparkTrail(X, Y + Len, X - 0.012 * Span, Y, GLColor(0.72f, 0.9f, 1.0f, float(0.18 * Alpha)), 1.0);
    }

    SetAdditiveBlend(false);
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
    R->endFrame();
}

void GLFireworks::DrawLaunch(double X1, double YTop, double X2, double YBottom, double Cx, double Cy, double Local,
                             double Seed, double Span) const
{
    const double W = X2 - X1;
    (void)YTop;
    const double StartX = X1 + (0.18 + 0.64 * Hash01(Seed + 4)) * W;
    const double StartY = YBottom + 0.035 * Span;
    // The climb ends at 0.34, so the rocket hangs at its peak for the last 0.02 of its phase.
    const double T = std::clamp(Local / 0.34, 0.0, 1.0);
    const double Lift = EaseOutCubic(T);
    // A slight sideways wobble on the way up.
    const double X = StartX + (Cx - StartX) * Lift + 0.014 * Span * std::sin(Seed + 7.0 * T);
    const double Y = StartY + (Cy - StartY) * Lift;
    const GLColor C = FireworkColor(Seed, float(0.45 + 0.35 * T));
    DrawSparkTrail(StartX, StartY, X, Y, GLColor(C.R, C.G, C.B, 0.22f), 2.0);
    DrawSparkTrail(StartX + 0.004 * Span, StartY, X, Y, GLColor(1.0f, 1.0f, 0.86f, 0.25f), 1.0);
    DrawGlowPoint(X, Y, (0.006 + 0.005 * T) * Span, GLColor(C.R, C.G, C.B, 0.84f));
}

void GLFireworks::DrawBurst(double Cx, double Cy, double Span, double Local, double Seed) const
{
    // Rescales the rest of the cycle to 0..1. At Local 0.62 this is 0.5: the burst has travelled
    // 0.875 of its way and faded by half.
    const double T = std::clamp((Local - 0.24) / 0.76, 0.0, 1.0);
    if (!(T > 0.0))
        return;
    const double Travel = EaseOutCubic(T);
    const double Base = (0.84 + 0.3 * Hash01(Seed + 5)) * Span * VisualScale;
    const double Fade = 1.0 - T;
    // Grows with the square of time, as a fall does, and pulls down every part of the burst by its
    // own share.
    const double Gravity = 0.13 * Base * T * T;
    const int Sparks = 42 + int(14.0 * Hash01(Seed + 30));
    const GLColor C = FireworkColor(Seed, float(0.72 * Fade));

    DrawCircle(Cx, Cy - 0.18 * Gravity, (0.18 + 0.38 * Travel) * Base, GLColor(C.R, C.G, C.B, float(0.035 * Fade)),
               40);
    DrawRing(Cx, Cy - 0.28 * Gravity, (0.09 + 0.31 * Travel) * Base, (0.1 + 0.32 * Travel) * Base, 0.0, kTau,
             GLColor(C.R, C.G, C.B, float(0.13 * Fade)), 48);
    for (int j = 0; j < Sparks; ++j) {
        const double S = Seed + 3.701 * j;
        // Evenly spaced directions, each shifted by up to 0.1 radians so that the spokes look
        // irregular.
        const double A = kTau * j / Sparks + 0.2 * (Hash01(S) - 0.5);
        // Starts at 0.06 of Base for every spark and ends between about 0.30 and 0.54, depending
        // on the hash.
        const double Radius = Base * (0.06 + 0.41 * Travel * (0.58 + 0.58 * Hash01(S + 1)));
        // The tail slips from 0.72 to 0.54 of the radius, so trails lengthen as they fly. It also
        // droops less than the tip, which tilts them downwards.
        const double Tail = Radius * (0.72 - 0.18 * T);
        const double Droop = (0.5 + 0.7 * Hash01(S + 2)) * Gravity;
        const double X = Cx + std::cos(A) * Radius, Y = Cy + std::sin(A) * Radius - Droop;
        const double Tx = Cx + std::cos(A) * Tail, Ty = Cy + std::sin(A) * Tail - 0.66 * Droop;
        // The sparks of one burst take several colours: hashed from 2 x seed + 3.701 j.
        const GLColor Sc = FireworkColor(Seed + S, float((0.28 + 0.42 * Hash01(S + 3)) * Fade));
        DrawSparkTrail(Tx, Ty, X, Y, Sc, 1.0 + 1.5 * Hash01(S + 4));
        if (j % 4 == 0)
            DrawGlowPoint(X, Y, (0.0035 + 0.0045 * Hash01(S + 5)) * Base, Sc);
    }
    // Seven pale embers at hashed angles fill the inside of the burst, all sinking at the same
    // rate.
    for (int k = 0; k <= 6; ++k) {
        const double S = Seed + 100.0 + 5.2 * k;
        const double Angle = kTau * Hash01(S);
        const double R = (0.03 + 0.47 * Travel * Hash01(S + 1)) * Base;
        DrawGlowPoint(Cx + std::cos(Angle) * R, Cy + std::sin(Angle) * R - 0.55 * Gravity,
                      (0.006 + 0.006 * Hash01(S + 2)) * Base, GLColor(1.0f, 1.0f, 0.92f, float(0.36 * Fade)));
    }
}
