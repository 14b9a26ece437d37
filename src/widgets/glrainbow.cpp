/*
 * Draws one frame of the arch as half rings around a shared centre, from the outside inwards. The
 * constructors set the base fields, and RenderProgressor derives each size from the rectangle it
 * is given, so nothing carries over between frames.
 */
#include "widgets/glrainbow.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

GLRainbow::GLRainbow()
{
    SegmentCount = 96;
    AnimationSpeed = 2.0;
    VisualScale = 1.0;
    BackdropColor = GLColor(0.05f, 0.12f, 0.22f, 1.0f);
}

GLRainbow::GLRainbow(unsigned long InChildWindowID) : GLRainbow()
{
    ChildWindowID = InChildWindowID;
}

void GLRainbow::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                                 double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double W = X2 - X1, H = YTop - YBottom;
    // The negated tests also reject NaN sizes. Leaving before BeginShape means no started shape
    // lacks its endFrame.
    if (!(W > 0.0) || !(H > 0.0))
        return;
    Rend* R = BeginShape();
    if (!R)
        return;
    // No blend change: under the base's additive blending the backdrop adds its colour.
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    static const GLColor Bands[7] = {{0.92f, 0.12f, 0.15f, 1}, {0.98f, 0.42f, 0.08f, 1}, {1.0f, 0.84f, 0.1f, 1},
                                     {0.12f, 0.68f, 0.22f, 1}, {0.12f, 0.44f, 0.94f, 1}, {0.28f, 0.18f, 0.74f, 1},
                                     {0.6f, 0.18f, 0.76f, 1}};
    const double Cx = (X1 + X2) / 2.0, Cy = YBottom + 0.1 * H;
    // The centre sits 0.1 H above the lower edge, so the crown reaches at most 0.86 H, and 0.44 W
    // leaves at least 0.06 W free at either side.
    const double OuterRadius = std::min(0.76 * H, 0.44 * W);
    const double Band = 0.092 * OuterRadius;
    for (int i = 0; i < 7; ++i) {
        const double Outer = OuterRadius - Band * i;
        // Each band overlaps the next by 0.08 of a band.
        const double Inner = std::max(0.0, Outer - 1.08 * Band);
        // Ranges from 0.84 to 1.0, so a pulse only dims a band; 0.72 * i shifts the phase from
        // band to band.
        const float Pulse = float(0.92 + 0.08 * std::sin(0.72 * i + 0.65 * Time));
        DrawRing(Cx, Cy, Inner, Outer, 0.0, kPi,
                 GLColor(Bands[i].R * Pulse, Bands[i].G * Pulse, Bands[i].B * Pulse, 1.0f), 96);
    }
    DrawRing(Cx, Cy, OuterRadius - 7.72 * Band, OuterRadius - 7.62 * Band, 0.0, kPi, GLColor(0.9f, 0.96f, 1.0f, 0.42f),
             96);
    R->endFrame();
}
