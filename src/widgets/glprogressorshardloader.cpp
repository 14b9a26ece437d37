/*
 * Places the shards along one turn of a widening curve and covers the middle with a hexagon that
 * turns the other way. A shard's fraction of the turn sets its angle, distance, size phase, hue
 * and opacity together.
 */
#include "widgets/glprogressorshardloader.h"

#include <algorithm>
#include <cmath>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLProgressorShardLoader::GLProgressorShardLoader()
{
    SetTuning(1.4, 3.6, 1.0, 18, GLColor(0.92f, 0.18f, 0.34f, 1.0f), GLColor(1.0f, 0.88f, 0.25f, 1.0f),
              GLColor(0.04f, 0.06f, 0.1f, 1.0f));
    Phase = 1.11;
}

GLProgressorShardLoader::GLProgressorShardLoader(unsigned long InChildWindowID)
    : GLProgressorWidget(InChildWindowID)
{
    Phase = 1.11;
}

void GLProgressorShardLoader::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX,
                                               double DeltaY, double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    const double T = Time;
    const int Shards = std::max(8, SegmentCount);

    for (int i = 0; i < Shards; ++i) {
        // Runs from 0 to just under 1 and is separate from the member Phase.
        const double Phase01 = double(i) / Shards;
        const double A = 0.9 * T + kTau * Phase01;
        // The sine can take the size down to -0.02 R, so the floor keeps it positive. One full
        // wave fits round the ring and travels with T.
        const double Len = std::max(0.012, (0.24 + 0.26 * std::sin(kTau * Phase01 + 2.4 * T)) * R);
        // The ring opens into a spiral: the last shard lies furthest out.
        const double Rr = (0.42 + 0.33 * Phase01) * R;
        DrawTriangle(Cx + std::cos(A) * Rr, Cy + std::sin(A) * Rr, Len, A - kPi / 2.0,
                     HsvColor(Phase01 + 0.16 * T, 1, 1, float(0.16 + 0.48 * Phase01)), true, 1.0f);
    }
    // Drawn last, so shards that reach the middle pass under it.
    DrawPolygon(Cx, Cy, 0.22 * R, 6, -1.2 * T, GLColor(0.0f, 0.0f, 0.0f, 1.0f), true);
}
