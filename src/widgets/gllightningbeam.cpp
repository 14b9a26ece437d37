/*
 * Draws an animated vertical lightning bolt with side branches, small spikes and two travelling
 * glows. RenderProgressor paints a black rectangle, turns on additive blending, and has BuildSpine
 * and BuildBranch compute point paths, which DrawLightningPath strokes in layers. The irregular
 * look comes from hashes and sines of Time and fixed seeds, so no animation state is kept between
 * frames. GL_BLEND is noted on entry and put back at the end.
 */
#include "widgets/gllightningbeam.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

struct Pt
{
    double X = 0.0, Y = 0.0;
};
using Path = std::vector<Pt>;

// Callers take the result as lying in 0..1 and often subtract 0.5 for a signed offset. Equal input
// gives equal output, which is what holds a kink still between jumps.
double Hash01(double V)
{
    return HashUnit(V, 91.731, 17.13, 47453.5453);
}

// Swings within 0..1. Seed shifts the phase, so parts with the same Speed do not flicker together.
double Pulse(double Time, double Seed, double Speed)
{
    return 0.5 + 0.5 * std::sin(Time * Speed + Seed * 4.79);
}

Pt Lerp(const Pt& A, const Pt& B, double T)
{
    return {A.X + (B.X - A.X) * T, A.Y + (B.Y - A.Y) * T};
}

void DrawLineStrip(const Path& Pts, const GLColor& C, double Width)
{
    if (Pts.size() < 2)
        return;
    std::vector<float> Points;
    Points.reserve(Pts.size() * 2);
    for (const Pt& Q : Pts)
        PushPoint(Points, Q.X, Q.Y);
    // endFrame is called only for a shape that BeginShape opened; on null the strip is dropped.
    if (Rend* R = BeginShape()) {
        R->drawPolyline(Points, C, float(Width), false);
        R->endFrame();
    }
}

Path BuildSpine(double X1, double YTop, double X2, double YBottom, double Time)
{
    const double W = X2 - X1, H = YTop - YBottom, Cx = (X1 + X2) / 2.0;
    const double Amp = 0.07 * std::min(W, H);
    Path Spine;
    Spine.reserve(30);
    for (int i = 0; i < 30; ++i) {
        const double t = i / 29.0;
        // Runs from 3.5 to 96.5 percent of the height, top first, so index 0 is the upper end.
        const double Y = YTop - (0.035 + 0.93 * t) * H;
        const double Coarse = std::sin(16.0 * t + 4.1 * Time);
        const double Fine = std::sin(57.0 * t - 13.2 * Time);
        // Constant over runs of points and ninths of a time unit: the kinks jump.
        const double Snap = Hash01(std::floor(22.0 * t) + 11.0 * std::floor(9.0 * Time));
        const double Sweep = 0.52 * Amp * std::sin(1.35 * Time);
        // The terms add up to at most about 2.89 Amp, a fifth of the shorter side, so the spine
        // stays inside the rectangle. Raising a factor uses up that margin.
        const double X = Cx + Coarse * Amp + 0.32 * Fine * Amp + 1.85 * (Snap - 0.5) * Amp + Sweep +
                         0.12 * std::sin(31.0 * t + 10.0 * Time) * Amp;
        Spine.push_back({X, Y});
    }
    return Spine;
}

Path BuildBranch(const Path& Spine, int AnchorIndex, double Direction, double Length, double Time, double Seed)
{
    // A bad anchor gives an empty path, which DrawLightningPath ignores.
    if (AnchorIndex < 0 || AnchorIndex >= int(Spine.size()))
        return {};
    const Pt Start = Spine[size_t(AnchorIndex)];
    // Right is 0.05 radians and left is pi - 0.05, its mirror image; the hash then turns the
    // branch by up to 0.29 either way.
    const double Base = Direction > 0.0 ? 0.05 : 3.0915926535897933;
    const double Angle = Base + (Hash01(Seed) - 0.5) * 0.58;
    Path Branch;
    Branch.reserve(10);
    // The anchor point itself comes first, so the branch stays attached while the spine moves.
    // With the nine below, a branch has ten points.
    Branch.push_back(Start);
    for (int i = 1; i <= 9; ++i) {
        const double t = i / 9.0;
        // The last factor calms the zigzag towards the tip, down to 0.72 of its strength at t = 1.
        const double Jag = ((Hash01(3.0 * i + Seed) - 0.5) * 2.0 + std::sin(23.0 * t + 18.0 * Time + 7.0 * Seed)) *
                           Length * 0.074 * (1.0 - 0.28 * t);
        // Almost horizontal: the vertical reach is flattened.
        Branch.push_back({Start.X + std::cos(Angle) * Length * t + 0.65 * Jag,
                          Start.Y + std::sin(Angle) * Length * t * 0.34 + Jag});
    }
    return Branch;
}

void DrawSpikedFork(const Pt& B, const Pt& Tip, const GLColor& C, double W)
{
    const double Dx = Tip.X - B.X, Dy = Tip.Y - B.Y;
    const double L = std::hypot(Dx, Dy);
    // Guards the division by L below when the tip lies on the base; the negations also catch NaN.
    if (!(L > 1e-6) || !(W > 0.0))
        return;
    const Pt U{Dx / L, Dy / L}, V{-Dy / L, Dx / L};
    // No time is passed in: the value changes between frames because the length and the colour do.
    // Fork therefore lies between 0.55 and 0.8 of W.
    const double Flicker = 0.5 + 0.5 * std::sin(L + C.R + C.G + C.B + 0.9101);
    const double Fork = (0.55 + 0.25 * Flicker) * W;
    const Pt Root{B.X + 0.2 * W * U.X, B.Y + 0.2 * W * U.Y};
    // Both prongs leave from Root. This one swings to the side of V and overshoots Tip by Fork;
    // the other ends level with Tip on the opposite side.
    DrawLineStrip({Root, {B.X + 0.22 * W * V.X, B.Y + 0.22 * W * V.Y},
                   {Tip.X + Fork * U.X + 0.65 * W * V.X, Tip.Y + Fork * U.Y + 0.65 * W * V.Y}},
                  C, std::max(1.0, 1.6 * W));
    DrawLineStrip({Root, {B.X - 0.2 * W * V.X, B.Y - 0.2 * W * V.Y}, {Tip.X - 0.18 * W * V.X, Tip.Y - 0.18 * W * V.Y}},
                  C, std::max(1.0, 1.1 * W));
}

void DrawLightningPath(const Path& Pts, double BaseWidth, double Time, double Seed, double AlphaScale, bool bCore)
{
    const size_t N = Pts.size();
    if (N < 2)
        return;
    // Stays within 0.45 to 1, so a path dims but never goes out.
    const double PathFlash = 0.45 + 0.55 * Pulse(Time, Seed, 10.5);
    const GLColor ElectricBlue(0.08f, 0.42f, 1.0f, 1.0f), IceBlue(0.55f, 0.82f, 1.0f, 1.0f), White(1, 1, 1, 1);
    const GLColor Outer = MixColor(GLColor(0.0f, 0.04f, 0.18f, 1.0f), ElectricBlue, 0.52 + 0.4 * PathFlash);
    const GLColor Mid = MixColor(ElectricBlue, White, 0.3 + 0.52 * PathFlash);
    const GLColor Core = MixColor(IceBlue, White, 0.52 + 0.48 * PathFlash);

    // Only x is jittered; the hashed part jumps 8 times per time unit.
    Path Centre;
    Centre.reserve(N);
    for (size_t i = 0; i < N; ++i) {
        const double U = double(i) / double(std::max<size_t>(1, N - 1));
        const double X = Pts[i].X + (Hash01(11.7 * i + 3.0 * Seed + std::floor(8.0 * Time)) - 0.5) * BaseWidth * 0.75 +
                         std::sin(58.0 * U + 14.0 * Time + 2.3 * Seed) * BaseWidth * 0.2;
        Centre.push_back({X, Pts[i].Y});
    }
    // Three strips share one centre line, from wide and faint to narrow and bright, and add up to
    // a core with a halo. Their widths are fixed; BaseWidth sets only the jitter and the length of
    // the spikes.
    DrawLineStrip(Centre, GLColor(Outer.R, Outer.G, Outer.B, float(0.12 * AlphaScale + 0.16 * AlphaScale * PathFlash)),
                  4.2);
    DrawLineStrip(Centre, GLColor(Mid.R, Mid.G, Mid.B, float(0.26 * AlphaScale + 0.2 * AlphaScale * PathFlash)), 2.6);
    DrawLineStrip(Centre,
                  GLColor(Core.R, Core.G, Core.B,
                          float((bCore ? 0.92 : 0.62) * AlphaScale + 0.12 * AlphaScale * PathFlash)),
                  1.4);
    if (N <= 2)
        return;
    // End points are left out because the direction at a point is taken from its two neighbours.
    for (size_t k = 1; k + 1 < N; ++k) {
        const Pt& A = Centre[k - 1];
        const Pt& B = Centre[k];
        const Pt& C = Centre[k + 1];
        // The seed shifts with k, so spikes come and go point by point. Those drawn have a Gate of
        // 0.48 to 1, which makes Spike about 2.55 to 3.8 times BaseWidth.
        const double Gate = Pulse(Time, Seed + 0.21 * k, 8.0);
        if (Gate < 0.48)
            continue;
        const double Dx = C.X - A.X, Dy = C.Y - A.Y;
        const double Len = std::hypot(Dx, Dy);
        if (!(Len > 1e-6))
            continue;
        const Pt T{Dx / Len, Dy / Len}, Nrm{-T.Y, T.X};
        const double Spike = BaseWidth * (1.4 + 2.4 * Gate);
        // Within -1..1 and independent of Time, so the spike at a given point keeps leaning to the
        // same side.
        const double Side = (Hash01(7.3 * k + Seed) - 0.5) * 2.0;
        const double Along = 0.38 + 0.46 * Gate;
        const Pt Tip{B.X + Spike * (Side * Nrm.X + Along * T.X), B.Y + Spike * (Side * Nrm.Y + Along * T.Y)};
        DrawSpikedFork(B, Tip, GLColor(Core.R, Core.G, Core.B, float(0.22 * Gate + 0.36 * AlphaScale)), 0.55 * Spike);
    }
}

void DrawTravelPulse(const Path& Spine, double Radius, double Time, double Seed)
{
    const size_t N = Spine.size();
    if (N < 2)
        return;
    const double Pos = Fract(1.8 * Time + Seed);
    const double Scaled = Pos * double(N - 1);
    // With 30 points and Pos 0.5, Scaled is 14.5: Idx is 14 and the glow sits halfway to point 15.
    // The upper bound N - 2 keeps Idx + 1 inside the path.
    const int Idx = std::clamp(int(std::floor(Scaled)), 0, int(N) - 2);
    const Pt P = Lerp(Spine[size_t(Idx)], Spine[size_t(Idx) + 1], Scaled - Idx);
    const double Flash = 0.45 + 0.55 * Pulse(Time, Seed, 13.0);
    DrawCircle(P.X, P.Y, Radius * (1.0 + 0.22 * Flash), GLColor(0.12f, 0.52f, 1.0f, 0.18f), 32);
    DrawCircle(P.X, P.Y, Radius * 0.42, GLColor(0.88f, 0.96f, 1.0f, float(0.52 + 0.22 * Flash)), 24);
}

} // namespace

GLLightningBeam::GLLightningBeam()
{
    SetTuning(7.5, 4.0, 1.12, 32, GLColor(0.16f, 0.56f, 1.0f, 1.0f), GLColor(0.62f, 0.86f, 1.0f, 1.0f),
              GLColor(1.0f, 1.0f, 1.0f, 1.0f));
}

// Delegates so that both constructors share one tuning.
GLLightningBeam::GLLightningBeam(unsigned long InChildWindowID) : GLLightningBeam()
{
    ChildWindowID = InChildWindowID;
}

// Only the rectangle and Time shape the picture: the deltas are ignored and no progress value is
// read.
void GLLightningBeam::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                       double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double W = X2 - X1, H = YTop - YBottom;
    const double Span = std::min(std::fabs(W), std::fabs(H));
    if (!(Span > 0.0))
        return;
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    if (!bBlendWasOn) {
        // Flushed before the switch, here and at the end, so that shapes batched under one blend
        // state are not drawn under the other.
        if (p && p->pRend)
            p->pRend->flushFrame();
        glEnable(GL_BLEND);
    }
    // Always opaque black, under the factors in force on entry.
    DrawRect(X1, YBottom, X2, YTop, GLColor(0.0f, 0.0f, 0.0f, 1.0f));
    // Must follow the rectangle: adding black would leave the old background showing.
    SetAdditiveBlend(true);

    const double Flash = 0.42 + 0.58 * Pulse(Time, 0.7, 8.0);
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    DrawCircle(Cx, Cy, 0.42 * Span, GLColor(0.0f, 0.05f, 0.18f, float(0.08 + 0.08 * Flash)), 56);
    DrawCircle(Cx, Cy, 0.24 * Span, GLColor(0.05f, 0.24f, 0.72f, float(0.08 + 0.07 * Flash)), 48);
    DrawCircle(Cx, Cy, 0.12 * Span, GLColor(0.36f, 0.74f, 1.0f, float(0.08 + 0.05 * Flash)), 36);

    const Path Spine = BuildSpine(X1, YTop, X2, YBottom, Time);
    // The lower bound takes over when Span is below about 0.46.
    const double CoreWidth = std::max(0.003, 0.0065 * Span);
    DrawLightningPath(Spine, CoreWidth, Time, 0.1, 1.0, true);
    for (int i = 0; i < 12; ++i) {
        const double Seed = 1.31 * i + 1.7;
        const double Gate = Pulse(Time, Seed, 3.7);
        // Each branch has its own phase, so the number visible changes all the time.
        if (Gate < 0.23)
            continue;
        // Anchors move down the spine with i and jump 5 times per time unit: i = 0 gives 3 to 6, i
        // = 11 gives 25 to 28, cut to 26 on a spine of 30 points.
        const int Anchor = std::clamp(3 + 2 * i + int(std::lround(3.0 * Hash01(std::floor(5.0 * Time) + Seed))), 2,
                                      int(Spine.size()) - 4);
        // Branches alternate left (even) and right (odd).
        const double Direction = i % 2 == 1 ? 1.0 : -1.0;
        const double Length = (0.2 + 0.17 * Hash01(Seed + 2.0)) * Span * (0.75 + 0.3 * Gate);
        const Path Branch = BuildBranch(Spine, Anchor, Direction, Length, Time, Seed);
        DrawLightningPath(Branch, (0.55 + 0.22 * Gate) * CoreWidth, Time, Seed, 0.52 + 0.44 * Gate, false);
        // The size test covers the index 5 used as anchor. The fork treats the branch as its
        // spine, turns the opposite way and is 42 percent as long; forks do not split again.
        if (Branch.size() > 5 && Gate > 0.58) {
            const Path Fork = BuildBranch(Branch, 5, -Direction, 0.42 * Length, Time, Seed + 7.0);
            DrawLightningPath(Fork, 0.24 * CoreWidth, Time, Seed + 7.0, 0.36 + 0.34 * Gate, false);
        }
    }
    // Both glows move at the same speed, 0.37 of the spine apart, and start again at the top after
    // reaching the bottom.
    DrawTravelPulse(Spine, 0.052 * Span, Time, 0.12);
    DrawTravelPulse(Spine, 0.038 * Span, Time, 0.49);
    const size_t N = Spine.size();
    // The middle by index: 15 of 30 points.
    const size_t M = std::min(N - 1, N / 2);
    DrawCircle(Spine[M].X, Spine[M].Y, 0.018 * Span, GLColor(1.0f, 1.0f, 1.0f, 0.52f), 16);
    DrawCircle(Spine[0].X, Spine[0].Y, 0.034 * Span, GLColor(0.86f, 0.96f, 1.0f, float(0.24 + 0.16 * Flash)), 28);
    DrawCircle(Spine[N - 1].X, Spine[N - 1].Y, 0.03 * Span, GLColor(0.18f, 0.58f, 1.0f, float(0.18 + 0.12 * Flash)),
               24);

    // If blending was on at entry, only the additive mode ends; otherwise GL_BLEND is switched off
    // again, so later drawing finds it as it was.
    if (bBlendWasOn) {
        SetAdditiveBlend(false);
    } else {
        if (p && p->pRend)
            p->pRend->flushFrame();
        glDisable(GL_BLEND);
    }
}
