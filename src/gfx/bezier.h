#pragma once
// Bezier: a cubic Bezier curve with four control points, drawn by the renderer as an
// animated debug figure. So far the data and the default curve; evaluation and drawing are
// completed here by the curve code.

#include "core/math3d.h"

class Bezier : public Entity3D
{
public:
    Bezier() = default;

    Point3D P0{-2.0, 0.0, 0.0};
    Point3D P1{-1.0, 1.0, 0.0};
    Point3D P2{1.0, -1.0, 0.0};
    Point3D P3{2.0, 0.0, 0.0};
    // Segments when sampling.
    int Steps = 100;
    // Draw the control points.
    bool bPoints = false;
};
