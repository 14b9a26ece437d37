/*
 * Paints an animated fire back to front: a black rectangle, glow discs added onto it, five ribbons
 * from the widest to the narrowest, then a pulsing core and sparks. The render method takes the
 * sizes from the radius and the motion from the time and passes them to helpers that keep nothing
 * between frames. The order matters, since later layers cover earlier ones and the GL blend state
 * changes on the way.
 */
#include "widgets/glflame.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

double FlameHash01(double V)
{
    return HashUnit(V, 127.1, 311.7, 43758.5453123);
}

// LeanFactor multiplies the common lean, BaseYRadius is in radii, Width and Height are fractions
// of the body size. Width also sets the sway, while WidthScale narrows the ribbon without reducing
// it. Seed shifts the sine phases so that the tongues do not move in step.
struct Tongue
{
    GLColor Bottom, Mid, Top;
    double LeanFactor, BaseYRadius, Width, Height, Seed, WidthScale, HeightScale, AlphaScale;
};

// One tongue: a ribbon of 96 segments whose width and position flicker and sway.
void DrawFlameLayer(double Cx, double BaseY, double Width, double Height, double Time, double Seed, double WidthScale,
                    double HeightScale, const GLColor& BottomColor, const GLColor& MidColor, const GLColor& TopColor,
                    double AlphaScale)
{
    Rend* R = BeginShape();
    if (!R)
        return;
    const double T = Time, S = Seed;
    std::pair<float, float> PrevLeft{}, PrevRight{};
    GLColor PrevC;
    for (int i = 0; i <= 96; ++i) {
        const double U = i / 96.0, Inv = 1.0 - U;
        const double Rise = std::pow(Inv, 0.5), Belly = std::sin(kPi * U);
        const double A = std::sin(10.0 * U + 2.2 * T + 0.91 * S), B = std::sin(4.9 * T + 23.0 * U + 1.73 * S),
                     C = std::sin(9.7 * T + 41.0 * U + 2.11 * S);
        const double D = std::sin(2.6 * T + 8.6 * U + 0.5 * S), E = std::sin(7.4 * T + 19.0 * U + 2.2 * S);
        const double F = std::sin(1.15 * T + 1.9 * S), G = std::sin(2.7 * T + 4.3 * U + 1.3 * S);
        // Added outward on both sides, so it changes the width, while Sway below shifts both edges
        // the same way.
        const double EdgeNoise = 0.04 * Width * D + 0.03 * Width * E;
        // The tip sways most.
        const double Sway = 0.12 * Width * F * (0.18 + 0.82 * U) + 0.05 * Width * G;
        const double Flicker = 0.8 + 0.18 * A + 0.1 * B + 0.04 * C;
        // The 0.18 keeps the tip blunt: before the scales and the flicker the factor is 0.57 at
        // the base, about 0.76 halfway up and 0.18 at the tip, where Rise is zero.
        const double HalfWidth = ((0.48 + 0.52 * Belly) * 0.82 * Rise + 0.18) * WidthScale * Width * Flicker;
        // The ripple's slope in U is at most 0.038 * 9 = 0.342, less than 1, so Y keeps rising and
        // the segments do not fold over.
        const double Y = BaseY + (U + 0.038 * std::sin(9.0 * U + 2.2 * T + 0.8 * S)) * Height * HeightScale;
        const std::pair<float, float> Left{float(Cx - HalfWidth - EdgeNoise + Sway), float(Y)};
        const std::pair<float, float> Right{float(Cx + HalfWidth + EdgeNoise + Sway), float(Y)};
        GLColor Col = Gradient3(BottomColor, MidColor, TopColor, std::pow(U, 0.74));
        if (U > 0.7)
            Col = MixColor(Col, GLColor(1, 1, 1, 1), (U - 0.7) / 0.3);
        Col = MixColor(Col, MidColor, 0.14 + 0.18 * Belly);
        Col.Alpha *= float((0.36 + 0.64 * Inv) * AlphaScale);
        if (i > 0) {
            const std::vector<float> Points = {PrevLeft.first, PrevLeft.second, PrevRight.first, PrevRight.second,
                                               Right.first,    Right.second,    PrevLeft.first,  PrevLeft.second,
                                               Right.first,    Right.second,    Left.first,      Left.second};
            R->drawTriangles(Points, MixColor(PrevC, Col, 0.5));
        }
        PrevLeft = Left, PrevRight = Right, PrevC = Col;
    }
    R->endFrame();
}

void DrawSpark(double Cx, double BaseY, double Width, double Height, double Time, double Seed)
{
    // Age runs from 0 to 1 and wraps. Fade reaches 0 at the end, so the spark has faded out before
    // it jumps back down.
    const double Age = Fract(0.19 * Seed + 0.24 * Time);
    const double Fade = std::pow(1.0 - Age, 1.75);
    const double H = FlameHash01(7.3 * Seed);
    const double X = Cx + (H - 0.5) * Width * 0.34 + std::sin(1.7 * Time + 5.1 * Seed) * Width * 0.1 +
                     std::sin(7.4 * Time + 3.7 * Seed) * Width * 0.04 * (1.0 - Age);
    const double Y = BaseY + (0.52 + 0.56 * Age) * Height;
    const double Size = (0.01 + 0.012 * (1.0 - Age)) * Width;
    DrawCircle(X, Y, Size, GLColor(1.0f, 0.96f, 0.78f, float(0.85 * Fade)), 12);
}

} // namespace

GLFlame::GLFlame()
{
    SetTuning(20.0, 4.0, 1.22, 28, GLColor(1.0f, 0.26f, 0.05f, 1.0f), GLColor(1.0f, 0.72f, 0.16f, 1.0f),
              GLColor(1.0f, 0.98f, 0.88f, 1.0f));
    BackdropColor = GLColor(0.0f, 0.0f, 0.0f, 0.99f);
}

GLFlame::GLFlame(unsigned long InChildWindowID) : GLFlame()
{
    ChildWindowID = InChildWindowID;
}

void GLFlame::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                               double Time)
{
    (void)DeltaX, (void)DeltaY;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double Radius = GetRadius(X1, YTop, X2, YBottom);
    const double Anim = 180.0 * Time;
    const double BodyWidth = 0.94 * Radius, BodyHeight = 1.84 * Radius;
    // The base lies 0.46 * 1.84 = 0.85 radii below the centre, which puts the top of the tallest
    // tongue about 0.99 radii above it, apart from the ripple.
    const double BaseY = Cy - 0.46 * BodyHeight;
    const double Lean = std::sin(0.022 * Anim) * BodyWidth * 0.1;

    // The backdrop is opaque black whatever BackdropColor holds, and replaces what is behind.
    SetAdditiveBlend(true);
    // With blending off the rectangle overwrites the pixels. The flush has to come before blending
    // is enabled again, or a rectangle still queued would be added to the background and, being
    // black, leave it unchanged.
    glDisable(GL_BLEND);
    DrawRect(X1, YBottom, X2, YTop, GLColor(0.0f, 0.0f, 0.0f, 1.0f));
    if (p && p->pRend)
        p->pRend->flushFrame();
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE);

    // The discs grow from 0.48 to 0.72 radii while their alpha falls from 0.29 to 0.09, so the
    // overlap is brightest in the middle.
    for (int i = 0; i <= 4; ++i) {
        const double t = 0.25 * i;
        const GLColor G = Gradient3(GLColor(0.02f, 0, 0, 0), GLColor(0.72f, 0.08f, 0.02f, 1), GLColor(1, 0.78f, 0.12f, 1), t);
        DrawCircle(Cx + 0.16 * Lean, BaseY + 0.08 * BodyHeight, Radius * (0.48 + 0.24 * t),
                   GLColor(G.R, G.G, G.B, float(0.09 + 0.05 * (4 - i))), 48);
    }
    DrawCircle(Cx, BaseY + 0.08 * BodyHeight, 0.62 * Radius, GLColor(0.07f, 0.0f, 0.0f, 0.28f), 48);
    // The first tongue starts from black, which would add nothing under additive blending, so that
    // mode ends here.
    SetAdditiveBlend(false);

    const Tongue Tongues[5] = {
        {{0, 0, 0, 1}, {0.44f, 0.02f, 0.02f, 1}, {0.78f, 0.08f, 0.03f, 1}, 0.18, 0.0, 1.18, 1.0, 0.19, 1.0, 1.0, 0.92},
        {{0.66f, 0.06f, 0.02f, 1}, {0.98f, 0.22f, 0.04f, 1}, {1, 0.66f, 0.1f, 1}, 0.08, 0.01, 0.98, 0.94, 1.57, 0.88,
         0.98, 0.98},
        {{0.9f, 0.22f, 0.03f, 1}, {1, 0.58f, 0.06f, 1}, {1, 0.88f, 0.24f, 1}, -0.03, 0.02, 0.8, 0.8, 2.93, 0.72, 0.9,
         1.0},
        {{1, 0.88f, 0.34f, 1}, {1, 0.98f, 0.72f, 1}, {1, 1, 1, 1}, 0.0, 0.04, 0.4, 0.58, 4.11, 0.52, 0.7, 1.0},
        {{1, 1, 1, 1}, {1, 0.96f, 0.88f, 1}, {1, 0.94f, 0.7f, 1}, 0.02, 0.1, 0.22, 0.34, 5.53, 0.3, 0.5, 0.95},
    };
    for (const Tongue& Tg : Tongues)
        DrawFlameLayer(Cx + Tg.LeanFactor * Lean, BaseY + Tg.BaseYRadius * Radius, Tg.Width * BodyWidth,
                       Tg.Height * BodyHeight, Anim, Tg.Seed, Tg.WidthScale, Tg.HeightScale, Tg.Bottom, Tg.Mid, Tg.Top,
                       Tg.AlphaScale);
    for (int i = 0; i <= 2; ++i) {
        const double t = 0.5 * i;
        GLColor C = MixColor(GLColor(1, 1, 1, 1), GLColor(1, 0.88f, 0.28f, 1), 0.18 * t);
        C.Alpha = float(0.46 + 0.18 * (2 - i));
        const double Pulse = 0.5 + 0.5 * std::sin(0.18 * Anim + 2.7 * t);
        DrawCircle(Cx + 0.06 * Lean, BaseY + (0.38 + 0.08 * t) * BodyHeight,
                   (0.14 + 0.05 * t) * Radius * (0.92 + 0.22 * Pulse), C, 34);
    }
    // The seeds differ by 1, which sets neighbouring sparks 0.19 of a life apart, so they do not
    // start together.
    for (int i = 0; i <= 15; ++i)
        DrawSpark(Cx + 0.22 * Lean, BaseY + 0.1 * BodyHeight, 1.02 * BodyWidth, BodyHeight, 1.75 * Anim, i + 0.37);
}
