#pragma once
// Shape routines and the hue colour of the animated indicators and effects. Each routine
// turns one shape into points in normalised device coordinates (same units in x and y, no
// aspect correction) and hands it to the renderer in a draw group of its own; nothing is
// drawn without a renderer or when the group is refused. Angles are radians,
// counter-clockwise from +x.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "widgets/glwidget_draw.h"

namespace GLProgressorCommon {

inline constexpr double kTau = 6.283185307179586;
inline constexpr double kPi = 3.141592653589793;

using Point = std::pair<double, double>;

// The renderer with an open group, or null (then there is nothing to close).
inline Rend* BeginShape()
{
    Rend* R = p ? p->pRend : nullptr;
    return R && R->beginFrame() ? R : nullptr;
}

inline void PushPoint(std::vector<float>& Out, double X, double Y)
{
    Out.push_back(float(X));
    Out.push_back(float(Y));
}

inline void DrawTriangleList(const std::vector<float>& Points, const GLColor& C)
{
    if (Rend* R = BeginShape()) {
        R->drawTriangles(Points, C);
        R->endFrame();
    }
}

// The basic controls' own filled rectangle: one function, so that sources drawing with both
// sets of routines see a single DrawRect.
using GLWidgetDraw::DrawRect;

// A disc as a fan of Segments triangles.
inline void DrawCircle(double Cx, double Cy, double Radius, const GLColor& C, int Segments)
{
    if (!(Radius > 0.0) || Segments < 1)
        return;
    std::vector<float> Points;
    Points.reserve(size_t(Segments) * 6);
    for (int i = 0; i < Segments; ++i) {
        const double A0 = double(i) / Segments * kTau;
        const double A1 = double(i + 1) / Segments * kTau;
        PushPoint(Points, Cx, Cy);
        PushPoint(Points, Cx + std::cos(A0) * Radius, Cy + std::sin(A0) * Radius);
        PushPoint(Points, Cx + std::cos(A1) * Radius, Cy + std::sin(A1) * Radius);
    }
    DrawTriangleList(Points, C);
}

// A ring sector; Segments is the count of a full turn, scaled by the swept part, at least 6.
inline void DrawRing(double Cx, double Cy, double InnerR, double OuterR, double StartA, double SweepA,
                     const GLColor& C, int Segments)
{
    if (!(InnerR < OuterR) || !(SweepA > 0.0))
        return;
    const int Seg = std::max(6, int(std::ceil(SweepA / kTau * Segments)));
    std::vector<float> Points;
    Points.reserve(size_t(Seg) * 12);
    for (int i = 0; i < Seg; ++i) {
        const double A0 = StartA + SweepA * i / Seg;
        const double A1 = StartA + SweepA * (i + 1) / Seg;
        const double C0 = std::cos(A0), S0 = std::sin(A0), C1 = std::cos(A1), S1 = std::sin(A1);
        const Point O0{Cx + C0 * OuterR, Cy + S0 * OuterR}, I0{Cx + C0 * InnerR, Cy + S0 * InnerR};
        const Point O1{Cx + C1 * OuterR, Cy + S1 * OuterR}, I1{Cx + C1 * InnerR, Cy + S1 * InnerR};
        for (const Point& Q : {O0, I0, O1, O1, I0, I1})
            PushPoint(Points, Q.first, Q.second);
    }
    DrawTriangleList(Points, C);
}

// An equilateral triangle; at Angle 0 the first vertex points straight up.
inline void DrawTriangle(double Cx, double Cy, double Radius, double Angle, const GLColor& C, bool Filled,
                         float WidthPx)
{
    std::vector<float> Points;
    Points.reserve(6);
    for (int k = 0; k < 3; ++k) {
        const double A = Angle + kPi / 2.0 + k * kTau / 3.0;
        PushPoint(Points, Cx + std::cos(A) * Radius, Cy + std::sin(A) * Radius);
    }
    if (Rend* R = BeginShape()) {
        if (Filled)
            R->drawTriangles(Points, C);
        else
            R->drawPolyline(Points, C, WidthPx, true);
        R->endFrame();
    }
}

// A regular polygon with its first vertex at Angle (no quarter-turn offset).
inline void DrawPolygon(double Cx, double Cy, double Radius, int Sides, double Angle, const GLColor& C, bool Filled)
{
    if (Sides < 3)
        return;
    std::vector<Point> Corners;
    Corners.reserve(size_t(Sides));
    for (int k = 0; k < Sides; ++k) {
        const double A = Angle + k * kTau / Sides;
        Corners.emplace_back(Cx + std::cos(A) * Radius, Cy + std::sin(A) * Radius);
    }
    std::vector<float> Points;
    if (Filled) {
        Points.reserve(size_t(Sides - 2) * 6);
        for (int k = 1; k + 1 < Sides; ++k)
            for (const Point& Q : {Corners[0], Corners[size_t(k)], Corners[size_t(k) + 1]})
                PushPoint(Points, Q.first, Q.second);
    } else {
        Points.reserve(size_t(Sides) * 2);
        for (const Point& Q : Corners)
            PushPoint(Points, Q.first, Q.second);
    }
    if (Rend* R = BeginShape()) {
        if (Filled)
            R->drawTriangles(Points, C);
        else
            R->drawPolyline(Points, C, 1.0f, true);
        R->endFrame();
    }
}

// A radial bar from InnerR to OuterR, HalfWidth to either side.
inline void DrawSpoke(double Cx, double Cy, double Angle, double InnerR, double OuterR, double HalfWidth,
                      const GLColor& C)
{
    const double Ca = std::cos(Angle), Sa = std::sin(Angle);
    const double Px = -Sa * HalfWidth, Py = Ca * HalfWidth;
    const double X1 = Cx + Ca * InnerR, Y1 = Cy + Sa * InnerR;
    const double X2 = Cx + Ca * OuterR, Y2 = Cy + Sa * OuterR;
    const Point A{X1 + Px, Y1 + Py}, B{X1 - Px, Y1 - Py}, Cc{X2 + Px, Y2 + Py}, D{X2 - Px, Y2 - Py};
    std::vector<float> Points;
    Points.reserve(12);
    for (const Point& Q : {A, Cc, D, A, D, B})
        PushPoint(Points, Q.first, Q.second);
    DrawTriangleList(Points, C);
}

// An open line of width 1 through the points.
inline void DrawPolyline(const std::vector<Point>& Pts, const GLColor& C)
{
    if (Pts.size() < 2)
        return;
    std::vector<float> Points;
    Points.reserve(Pts.size() * 2);
    for (const Point& Q : Pts)
        PushPoint(Points, Q.first, Q.second);
    if (Rend* R = BeginShape()) {
        R->drawPolyline(Points, C, 1.0f, false);
        R->endFrame();
    }
}

// A filled star of Teeth points on OuterR and Teeth notches on InnerR (the gear indicators).
inline void DrawGear(double Cx, double Cy, double InnerR, double OuterR, int Teeth, double Angle, const GLColor& C)
{
    const int Steps = 2 * Teeth;
    if (Steps < 1)
        return;
    std::vector<float> Points;
    Points.reserve(size_t(Steps) * 6);
    for (int k = 0; k < Steps; ++k) {
        const double A0 = Angle + kTau * k / Steps;
        const double A1 = Angle + kTau * (k + 1) / Steps;
        const double R0 = k % 2 == 0 ? OuterR : InnerR;
        const double R1 = k % 2 == 0 ? InnerR : OuterR;
        PushPoint(Points, Cx, Cy);
        PushPoint(Points, Cx + std::cos(A0) * R0, Cy + std::sin(A0) * R0);
        PushPoint(Points, Cx + std::cos(A1) * R1, Cy + std::sin(A1) * R1);
    }
    DrawTriangleList(Points, C);
}

// Hue (wrapped to 0..1), saturation and value (clamped to 0..1) to a colour; A unclamped.
inline GLColor HsvColor(double H, double S, double V, double A)
{
    double h = std::fmod(H, 1.0);
    if (h < 0.0)
        h += 1.0;
    const double s = std::clamp(S, 0.0, 1.0), v = std::clamp(V, 0.0, 1.0);
    const double c = v * s;
    const double hp = 6.0 * h;
    const double x = c * (1.0 - std::fabs(std::fmod(hp, 2.0) - 1.0));
    const double m = v - c;
    double r = c, g = 0.0, b = x;
    if (hp < 1.0)
        r = c, g = x, b = 0.0;
    else if (hp < 2.0)
        r = x, g = c, b = 0.0;
    else if (hp < 3.0)
        r = 0.0, g = c, b = x;
    else if (hp < 4.0)
        r = 0.0, g = x, b = c;
    else if (hp < 5.0)
        r = x, g = 0.0, b = c;
    return GLColor(float(r + m), float(g + m), float(b + m), float(A));
}

// Each channel (alpha too) from A towards B by T, clamped to 0..1.
inline GLColor MixColor(const GLColor& A, const GLColor& B, double T)
{
    const double t = std::clamp(T, 0.0, 1.0);
    return GLColor(float(A.R + (B.R - A.R) * t), float(A.G + (B.G - A.G) * t), float(A.B + (B.B - A.B) * t),
                   float(A.Alpha + (B.Alpha - A.Alpha) * t));
}

// A to B over the first half of T (clamped to 0..1), B to C over the second.
inline GLColor Gradient3(const GLColor& A, const GLColor& B, const GLColor& C, double T)
{
    const double t = std::clamp(T, 0.0, 1.0);
    return t < 0.5 ? MixColor(A, B, 2.0 * t) : MixColor(B, C, 2.0 * (t - 0.5));
}

// The fractional part, in [0, 1) for negative values too.
inline double Fract(double V)
{
    return V - std::floor(V);
}

// The effects' fixed hash of a seed: fract(sin(V x Mul + Add) x Scale), with each module's
// own constants.
inline double HashUnit(double V, double Mul, double Add, double Scale)
{
    return Fract(std::sin(V * Mul + Add) * Scale);
}

} // namespace GLProgressorCommon
