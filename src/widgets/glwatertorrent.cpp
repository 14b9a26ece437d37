/*
 * Paints an animated stream in layers from back to front: backdrop, two glow circles, three
 * ribbons, eight foam lines, ninety droplets and sixteen short streaks. Every moving layer samples
 * PathPoint with its own seed and time scale, then shifts the sample along the path's normal, so
 * the layers follow the same kind of fall yet wander apart. No particle is stored between frames:
 * position, size and brightness are worked out again from the loop index and the time. Blend state
 * is changed at the start of the render call and put back at its end.
 */
#include "widgets/glwatertorrent.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

// A sample of the path: a position and the unit normal there. Adding a multiple of (NX, NY) moves
// sideways across the stream.
struct FlowPoint
{
    double X, Y, NX, NY;
};

struct Rect
{
    double X1, YTop, X2, YBottom;
    double W() const { return X2 - X1; }
    double H() const { return YTop - YBottom; }
    // Sizes of glows, ribbons and drops scale with the shorter side, so they keep their
    // proportions in wide and tall boxes. The absolute values keep it from going negative for a
    // flipped rectangle.
    double MinDim() const { return std::min(std::fabs(H()), std::fabs(W())); }
};

double Hash01(double V)
{
    return HashUnit(V, 143.91, 19.17, 43758.5453);
}

double SmoothNoise(double V)
{
    // Blends the hashes of the two neighbouring whole numbers. The weight U has zero slope at both
    // ends, so the curve has no kink where one pair hands over to the next. For V = 2.25, F is
    // 0.25 and U is 0.0625 x 2.5 = 0.156.
    const double I = std::floor(V), F = V - I;
    const double U = F * F * (3.0 - 2.0 * F);
    const double A = Hash01(I), B = Hash01(I + 1.0);
    return A + (B - A) * U;
}

// The point at fraction T (0 top, 1 bottom) of the path picked by Seed, with its unit normal
// (a straight fall has the normal (1, 0)).
FlowPoint PathPoint(const Rect& Box, double T, double Time, double Seed)
{
    const double W = Box.W(), H = Box.H();
    const double Phase = Time * (1.2 + 0.09 * Seed);
    const double A1 = 5.0 * T + Phase + Seed, A2 = 13.0 * T - 1.4 * Phase + 2.1 * Seed;
    // The two waves together swing at most 0.13 + 0.055 = 0.185 of the width to either side of the
    // centre.
    const double X = (Box.X1 + Box.X2) / 2.0 + W * (0.13 * std::sin(A1) + 0.055 * std::sin(A2));
    const double Y = Box.YTop - T * H;
    // The derivative of X by T: 0.13 x 5 = 0.65 and 0.055 x 13 = 0.715. Change these with the
    // amplitudes and frequencies above, or the normal no longer fits the path. The tangent is (Dx,
    // -H), which makes (H, Dx) the normal.
    const double Dx = W * (0.65 * std::cos(A1) + 0.715 * std::cos(A2));
    // The floor keeps the division below defined when both Dx and H are 0.
    const double Len = std::max(std::sqrt(Dx * Dx + H * H), 1e-9);
    return {X, Y, H / Len, Dx / Len};
}

void DrawFlowRibbon(const Rect& Box, double Time, double Seed, double WidthScale, const GLColor& C)
{
    Rend* R = BeginShape();
    if (!R)
        return;
    const double BaseHalfW = Box.MinDim() * WidthScale;
    std::pair<float, float> PrevLeft{}, PrevRight{};
    float PrevAlpha = 0.0f;
    // 77 samples make 76 slices; the first sample just supplies the starting edge.
    for (int i = 0; i <= 76; ++i) {
        const double t = i / 76.0;
        const FlowPoint P = PathPoint(Box, t, Time, Seed);
        const double EdgeWave = 0.7 + 0.22 * std::sin(18.0 * t - 2.5 * Time + Seed);
        const double N = SmoothNoise(8.0 * t + Time + Seed);
        // The sine term swells the ribbon towards the middle: the factor is 0.82 at both ends and
        // 1.07 at t = 0.5.
        const double HalfW = (EdgeWave + 0.12 * N) * BaseHalfW * (0.82 + 0.25 * std::sin(kPi * t));
        const float Alpha = float((0.78 + 0.22 * std::sin(kPi * t)) * C.Alpha);
        const std::pair<float, float> Left{float(P.X - HalfW * P.NX), float(P.Y - HalfW * P.NY)};
        const std::pair<float, float> Right{float(P.X + HalfW * P.NX), float(P.Y + HalfW * P.NY)};
        if (i > 0) {
            // Two triangles that share the diagonal from PrevLeft to Right fill the slice. Each
            // slice starts on the previous one's edge, so the ribbon has no gaps.
            const std::vector<float> Points = {PrevLeft.first, PrevLeft.second, PrevRight.first, PrevRight.second,
                                               Right.first,    Right.second,    PrevLeft.first,  PrevLeft.second,
                                               Right.first,    Right.second,    Left.first,      Left.second};
            // One call takes one colour, so a slice gets the mean alpha of its two ends.
            R->drawTriangles(Points, GLColor(C.R, C.G, C.B, (PrevAlpha + Alpha) / 2.0f));
        }
        PrevLeft = Left, PrevRight = Right, PrevAlpha = Alpha;
    }
    R->endFrame();
}

void DrawFoamLine(const Rect& Box, double Time, double Seed, double Offset, float Width, const GLColor& C)
{
    std::vector<float> Points;
    Points.reserve(61 * 2);
    for (int j = 0; j <= 60; ++j) {
        const double t = j / 60.0;
        const FlowPoint P = PathPoint(Box, t, Time, Seed);
        // The wobble is an absolute 0.018, not scaled by the rectangle.
        const double Side = Offset + 0.018 * std::sin(15.0 * t + 4.0 * Time + Seed);
        PushPoint(Points, P.X + Side * P.NX, P.Y + Side * P.NY);
    }
    // The group is opened after the points are ready and closed only if it was opened.
    if (Rend* R = BeginShape()) {
        R->drawPolyline(Points, C, Width, false);
        R->endFrame();
    }
}

void DrawDroplet(double X, double Y, double Radius, const GLColor& C)
{
    // Wide faint halo, then the body, then a white highlight up and to the left. The highlight
    // reaches about 0.36 + 0.34 = 0.7 of the radius, so it stays within the body.
    DrawCircle(X, Y, 2.5 * Radius, GLColor(C.R, C.G, C.B, C.Alpha * 0.14f), 18);
    DrawCircle(X, Y, Radius, C, 14);
    DrawCircle(X - 0.22 * Radius, Y + 0.28 * Radius, 0.34 * Radius, GLColor(1.0f, 1.0f, 1.0f, C.Alpha * 0.72f), 10);
}

} // namespace

GLWaterTorrent::GLWaterTorrent()
{
    SetTuning(9.0, 4.0, 1.0, 72, GLColor(0.08f, 0.55f, 1.0f, 1.0f), GLColor(0.1f, 0.86f, 1.0f, 1.0f),
              GLColor(0.92f, 0.98f, 1.0f, 1.0f));
}

// Delegates to the default constructor, so both ways of creating the widget share one tuning.
GLWaterTorrent::GLWaterTorrent(unsigned long InChildWindowID) : GLWaterTorrent()
{
    ChildWindowID = InChildWindowID;
}

void GLWaterTorrent::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                      double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const Rect Box{X1, YTop, X2, YBottom};
    const double MinDim = Box.MinDim();
    // Leaves before any GL state is touched, so there is nothing to restore on this path.
    if (!(MinDim > 0.0))
        return;
    const double T = Time;
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    if (!bBlendWasOn) {
        // Shapes still in the batch were queued with blending off and must be drawn before it goes
        // on.
        if (p && p->pRend)
            p->pRend->flushFrame();
        glEnable(GL_BLEND);
    }
    // Drawn ahead of the additive switch, so the backdrop is not added to what lies behind it as
    // the later layers are.
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    SetAdditiveBlend(true);

    DrawCircle((X1 + X2) / 2.0, (YTop + YBottom) / 2.0, 0.62 * MinDim, GLColor(0.0f, 0.1f, 0.22f, 0.13f), 72);
    DrawCircle(0.52 * (X1 + X2), 0.45 * (YTop + YBottom), 0.38 * MinDim, GLColor(0.0f, 0.36f, 0.62f, 0.09f), 64);
    DrawFlowRibbon(Box, 0.82 * T, 0.4, 0.205, GLColor(0.02f, 0.22f, 0.74f, 0.3f));
    DrawFlowRibbon(Box, 1.15 * T, 2.1, 0.15, GLColor(0.02f, 0.64f, 1.0f, 0.26f));
    DrawFlowRibbon(Box, 1.65 * T, 4.7, 0.086, GLColor(0.52f, 0.94f, 1.0f, 0.2f));
    for (int i = 0; i <= 7; ++i) {
        const double Seed = 1.2 + 1.41 * i;
        // The hash is spread around zero: 0.5 gives no offset, while 0 gives -0.78 x 0.11, about
        // -0.086 of MinDim.
        DrawFoamLine(Box, (1.1 + 0.08 * i) * T, Seed, (1.56 * Hash01(Seed) - 0.78) * 0.11 * MinDim,
                     float(Hash01(Seed + 2) * 1.8 + 1.2),
                     GLColor(0.84f, 0.98f, 1.0f, float(0.18 + 0.22 * Hash01(Seed + 3))));
    }
    for (int i = 0; i <= 89; ++i) {
        const double Seed = 3.173 * i;
        // Each droplet runs down its path at its own speed and starts over at the top.
        const double t = Fract(Hash01(Seed) + (0.13 + 0.1 * Hash01(Seed + 1)) * T);
        const FlowPoint P = PathPoint(Box, t, 0.84 * T, Seed);
        const double Spread = (0.03 + 0.26 * Hash01(Seed + 2)) * MinDim;
        const double Side = (Hash01(Seed + 4) - 0.5) * Spread;
        const double JitterX = 0.018 * MinDim * std::sin(4.2 * T + Seed);
        const double JitterY = 0.01 * MinDim * std::cos(5.5 * T + 0.7 * Seed);
        const double Radius = (0.0032 + 0.0068 * Hash01(Seed + 8)) * MinDim;
        // Swings between 0.16 + 0.034 = 0.194 and 0.5, so a droplet dims but never vanishes.
        const double Sparkle = 0.16 + 0.34 * (0.55 + 0.45 * std::sin(9.0 * T + Seed));
        DrawDroplet(P.X + Side * P.NX + JitterX, P.Y + Side * P.NY + JitterY, Radius,
                    GLColor(0.62f, 0.92f, 1.0f, float(Sparkle)));
    }
    for (int i = 0; i <= 15; ++i) {
        Rend* R = BeginShape();
        if (!R)
            continue;
        const double Seed = 9.4 + 2.27 * i;
        const double t = Fract(Hash01(Seed + 1) + (0.1 + 0.03 * Hash01(Seed)) * T);
        const FlowPoint P = PathPoint(Box, t, 1.2 * T, Seed);
        const double Len = (0.05 + 0.065 * Hash01(Seed + 3)) * MinDim;
        const double Side = (Hash01(Seed + 2) - 0.5) * 0.18 * MinDim;
        const float WidthPx = float(1.2 + 2.0 * Hash01(Seed + 5));
        // The alpha swings below 0 and reaches the renderer unclamped.
        const GLColor C(0.86f, 0.98f, 1.0f, float(0.26 + 0.34 * std::sin(6.0 * T + Seed)));
        const double Cx = P.X + Side * P.NX, Cy = P.Y + Side * P.NY;
        // (NY, -NX) is the normal turned by a quarter, which lays the streak along the flow. It
        // reaches 0.35 x Len to each side of its centre, 0.7 x Len in all.
        const double Dx = 0.35 * Len * P.NY, Dy = 0.35 * Len * -P.NX;
        R->drawLine(float(Cx - Dx), float(Cy - Dy), float(Cx + Dx), float(Cy + Dy), C, WidthPx);
        R->endFrame();
    }

    SetAdditiveBlend(false);
    // Blending stays on for a caller that already had it on.
    if (!bBlendWasOn)
        glDisable(GL_BLEND);
}
