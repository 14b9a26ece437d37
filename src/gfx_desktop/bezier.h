#pragma once
// Bezier: a cubic Bezier curve with four control points, evaluated at a parameter, sampled
// into a path, and drawn by the desktop renderer as an animated debug figure (a white
// polyline, optionally white squares on the control points).
//
// Desktop only: drawing goes through p->pRend, so the definitions live in
// tarvik_gfx_desktop (src/gfx_desktop), which the asset program does not link.

#include <memory>
#include <vector>

#include "math/math3d.h"

class Bezier : public Entity3D
{
public:
    // P0 (-2, 0, 0), P1 (-1, 1, 0), P2 (1, -1, 0), P3 (2, 0, 0), 100 steps, no points.
    Bezier() = default;

    // The point at T, in double precision; T is not clamped, so values outside 0..1
    // extrapolate.
    std::unique_ptr<Point3D> GetPoint(float T) const;
    // Steps points from T = 0 in steps of 1/Steps; P3 itself is not included. Empty when
    // Steps is 0 or less.
    std::unique_ptr<std::vector<Point3D>> GetPath() const;
    // Once per frame: moves P0 and P3 with the renderer's sinFrame and cosFrame, then draws
    // the control points (with bPoints) and the curve in NDC, Z dropped. Nothing without
    // p or p->pRend; a refused draw group skips only that group.
    void Render3D();

    Point3D P0{-2.0, 0.0, 0.0};
    Point3D P1{-1.0, 1.0, 0.0};
    Point3D P2{1.0, -1.0, 0.0};
    Point3D P3{2.0, 0.0, 0.0};
    // Segments when sampling.
    int Steps = 100;
    // Draw the control points.
    bool bPoints = false;
};
