/*
 * Draws one frame of an animated atom from the given time: backdrop, three orbits with an electron
 * on each, then the nucleus on top. TiltedEllipse builds each track as a list of points, and
 * RenderProgressor places the electron with the same tilt, turn and scale formula, so the two have
 * to change together. The drawing code keeps no state between frames and reads its colours from
 * members at each call.
 */
#include "widgets/glatom.h"

#include <cmath>
#include <vector>

#include "widgets/glprogressor_common.h"

using namespace GLProgressorCommon;

namespace {

// A closed ellipse: tilted (its y extent shortened), turned by Rot, scaled by Rx and Ry.
std::vector<Point> TiltedEllipse(int Segments, double Cx, double Cy, double Rx, double Ry, double Tilt, double Rot)
{
    const double Ct = std::cos(Tilt), Cr = std::cos(Rot), Sr = std::sin(Rot);
    std::vector<Point> Out;
    Out.reserve(size_t(Segments) + 1);
    // Runs up to and including Segments, so the last point meets the first and closes the curve;
    // 96 segments give 97 points.
    for (int i = 0; i <= Segments; ++i) {
        const double A = double(i) / Segments * kTau;
        const double Ex = std::cos(A), Ey = std::sin(A) * Ct;
        Out.emplace_back(Cx + (Ex * Cr - Ey * Sr) * Rx, Cy + (Ex * Sr + Ey * Cr) * Ry);
    }
    return Out;
}

} // namespace

GLAtom::GLAtom()
{
    SetTuning(3.0, LineThicknessPx, 1.0, 96, GLColor(0.36f, 0.78f, 1.0f, 1.0f), GLColor(0.55f, 0.95f, 0.85f, 1.0f),
              GLColor(1.0f, 0.42f, 0.58f, 1.0f));
    BackdropColor = GLColor(0.02f, 0.04f, 0.09f, 1.0f);
}

GLAtom::GLAtom(unsigned long InChildWindowID) : GLAtom()
{
    ChildWindowID = InChildWindowID;
}

void GLAtom::RenderProgressor(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY,
                              double Time)
{
    (void)DeltaX, (void)DeltaY;
    // Written as negated comparisons so that a NaN corner is rejected too.
    if (!(X2 - X1 > 0.0) || !(YTop - YBottom > 0.0))
        return;
    const double Cx = (X1 + X2) / 2.0, Cy = (YTop + YBottom) / 2.0;
    const double R = GetRadius(X1, YTop, X2, YBottom);
    DrawRect(X1, YBottom, X2, YTop, BackdropColor);
    const struct
    {
        double Tilt, Rot, Speed;
        const GLColor& Colour;
    } Orbits[3] = {{0.62, 0.0, 1.0, PrimaryColor}, {1.05, 2.1, -0.8, SecondaryColor}, {1.4, 4.2, 1.25, AccentColor}};
    for (int Idx = 0; Idx < 3; ++Idx) {
        const auto& O = Orbits[Idx];
        const double Rx = (0.85 + 0.16 * Idx) * R, Ry = 0.46 * R;
        DrawPolyline(TiltedEllipse(96, Cx, Cy, Rx, Ry, O.Tilt, O.Rot),
                     GLColor(0.5f * O.Colour.R, 0.5f * O.Colour.G, 0.5f * O.Colour.B, 0.55f));
        // Rot serves as both the turn of the orbit and the electron's starting angle. Speed 1.0
        // completes a turn in about 2.86 units of Time; the negative speed runs the other way.
        const double A = O.Speed * Time * 0.7 * kPi + O.Rot;
        const double Ex = std::cos(A), Ey = std::sin(A) * std::cos(O.Tilt);
        const double X = Cx + (Ex * std::cos(O.Rot) - Ey * std::sin(O.Rot)) * Rx;
        const double Y = Cy + (Ex * std::sin(O.Rot) + Ey * std::cos(O.Rot)) * Ry;
        DrawCircle(X, Y, 0.07 * R, GLColor(O.Colour.R, O.Colour.G, O.Colour.B, 0.28f), 24);
        DrawCircle(X, Y, 0.035 * R, O.Colour, 24);
    }
    // Swings between 0.64 and 1.0, so the inner glow shrinks to about 0.083 R and still surrounds
    // the fixed core of 0.075 R.
    const float Pulse = 0.82f + 0.18f * std::sin(float(2.4 * Time));
    DrawCircle(Cx, Cy, 0.2 * R * Pulse, GLColor(1.0f, 0.78f, 0.42f, 0.18f), 32);
    DrawCircle(Cx, Cy, 0.13 * R * Pulse, GLColor(1.0f, 0.62f, 0.3f, 0.42f), 32);
    DrawCircle(Cx, Cy, 0.075 * R, GLColor(1.0f, 0.92f, 0.7f, 0.95f), 32);
}
