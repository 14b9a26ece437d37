/*
 * Paints a rising plume whose every puff is computed afresh from its index and the time passed in,
 * so nothing is carried from frame to frame. The constructors only set values for the base class;
 * RenderProgressor does all the drawing. It opens a shape, switches blending on, lays down the
 * backdrop, draws the puffs over it and puts the blend switch back as it was. Hash01 turns fixed
 * seeds into each puff's own speed, offset, size and tint.
 */
#include "widgets/glsmoke.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

double Hash01(double V)
{
    return HashUnit(V, 91.137, 17.713, 43758.5453123);
}

} // namespace

GLSmoke::GLSmoke()
{
    SegmentCount = 32;
    AnimationSpeed = 8.0;
    VisualScale = 1.0;
    BackdropColor = GLColor(0.018f, 0.025f, 0.034f, 1.0f);
}

GLSmoke::GLSmoke(unsigned long InChildWindowID) : GLSmoke()
{
    ChildWindowID = InChildWindowID;
}

void GLSmoke::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                               double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double W = X2 - X1, H = YTop - YBottom;
    const double Span = std::min(std::fabs(W), std::fabs(H));
    if (!(Span > 0.0))
        return;
    Rend* R = BeginShape();
    if (!R)
        return;
    const double T = Time;
    // Ordinary alpha blending: the backdrop replaces what was there.
    const bool bBlendWasOn = glIsEnabled(GL_BLEND);
    // Flushed before the blend state changes, and again before it is switched back, so that
    // drawing already queued does not pick up the wrong state.
    R->flushFrame();
    if (!bBlendWasOn)
        glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);

    const GLColor Soot(0.15f, 0.17f, 0.19f, 1.0f), Smoke(0.57f, 0.6f, 0.63f, 1.0f), Highlight(0.84f, 0.86f, 0.88f, 1.0f);
    const double BaseX = (X1 + X2) / 2.0;
    for (int i = 0; i < 34; ++i) {
        const double Seed = 2.71 + 3.917 * i;
        // The wrap sends a puff back to the base; the hashed offset staggers the puffs so that
        // they do not restart together.
        const double Age = Fract((0.092 + 0.036 * Hash01(Seed)) * T + Hash01(Seed + 5));
        // Eases in and out: Age 0.25 gives 0.156, and 0.5 gives 0.5.
        const double Rise = Age * Age * (3.0 - 2.0 * Age);
        const double Sway = std::sin((Hash01(Seed + 2) + 0.52) * T + Seed);
        const double X = BaseX + (Hash01(Seed + 1) - 0.5) * W * 0.14 + (0.035 + 0.045 * Rise) * W * Sway;
        const double Y = YBottom + (0.08 + 0.84 * Rise) * H;
        const double Radius = (0.06 + (0.085 + 0.1 * Hash01(Seed + 3)) * Rise) * Span;
        // Reaches zero at Age 1, so a puff has vanished before it jumps back down.
        const double Fade = std::pow(1.0 - Age, 0.68);
        // Puffs lighten as they rise, each with its own share of highlight.
        const GLColor C = MixColor(MixColor(Soot, Smoke, 0.34 + 0.54 * Rise), Highlight, 0.14 + 0.22 * Hash01(Seed + 4));
        // Three overlapping discs, the widest the faintest, build a soft edge without a texture.
        DrawCircle(X - 0.24 * Radius, Y, 1.18 * Radius, GLColor(C.R, C.G, C.B, float(0.055 * Fade)), 28);
        DrawCircle(X + 0.14 * Radius, Y + 0.06 * Radius, 0.78 * Radius, GLColor(C.R, C.G, C.B, float(0.14 * Fade)), 24);
        DrawCircle(X, Y, 0.48 * Radius, GLColor(C.R, C.G, C.B, float(0.24 * Fade)), 20);
    }
    R->endFrame();
    if (!bBlendWasOn) {
        R->flushFrame();
        glDisable(GL_BLEND);
    }
}
