/*
 * Walks down the figure once, drawing a bead pair and a turning bar per step while collecting the
 * bead centres. The two strands are drawn from those centres afterwards, since a line needs its
 * whole list. Every shape takes a draw group of its own, so 14 rungs cost 44 groups and the count
 * grows with SegmentCount.
 */
#include "widgets/glprogressordna.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorDNA::GLProgressorDNA()
{
    SetTuning(0.88, 3.2, 1.3, 14, GLColor(0.24f, 0.95f, 0.6f, 1.0f), GLColor(0.2f, 0.8f, 1.0f, 1.0f),
              GLColor(1.0f, 0.72f, 0.22f, 1.0f));
}

GLProgressorDNA::GLProgressorDNA(unsigned long InChildWindowID) : GLProgressorWidget(InChildWindowID) {}

void GLProgressorDNA::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                       double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    // At least 8, which also keeps the division by Rungs - 1 below from hitting zero.
    const int Rungs = std::max(8, SegmentCount);

    std::vector<Point> Left, Right;
    Left.reserve(size_t(Rungs));
    Right.reserve(size_t(Rungs));
    for (int i = 0; i < Rungs; ++i) {
        const double F = double(i) / (Rungs - 1);
        const double A = kTau * F;
        const double Y = Cy + (0.72 - 1.44 * F) * R;
        // Added on the left and subtracted on the right, so the strands mirror each other. Their
        // gap swings between 0.08 R and 0.8 R and they never cross.
        const double XOffset = 0.18 * R * std::sin(1.8 * T + 1.2 * A);
        Left.emplace_back(Cx - 0.22 * R + XOffset, Y);
        Right.emplace_back(Cx + 0.22 * R - XOffset, Y);
        const float Alpha = float(0.3 + 0.48 * F);
        const GLColor LeftC = HsvColor(0.16 * T + F, 1, 1, Alpha);
        const GLColor RightC = HsvColor(0.16 * T + F + 0.25, 1, 1, Alpha);
        DrawCircle(Left.back().first, Y, 0.022 * R, LeftC, 16);
        DrawCircle(Right.back().first, Y, 0.022 * R, RightC, 16);
        // One bar fewer than bead pairs. Each sits just below its pair's height, starts 0.08 R
        // from the axis and turns with the phase, each step further round than the one before.
        if (i + 1 < Rungs)
            DrawSpoke(Cx, Y - 0.02 * R, 0.6 * T + A, 0.08 * R, 0.2 * R, 0.01 * R,
                      HsvColor(0.16 * T + F + 0.5, 1, 1, float(0.34 + 0.52 * F)));
    }
    DrawPolyline(Left, HsvColor(0.16 * T + 0.1, 1, 1, 0.92));
    DrawPolyline(Right, HsvColor(0.16 * T + 0.35, 1, 1, 0.92));
    DrawCircle(Cx, Cy, 0.1 * R, BackdropColor, 24);
}
