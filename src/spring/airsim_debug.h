#pragma once
// AirDebugRenderer: demonstration paths for the flight scenes (a square patrol circuit, a
// figure eight, a circle) and the drawing of one air unit's navigation state into the
// DebugDraw overlay, category Aircraft. No data; every operation is static.

#include <vector>

#include "math/math3d.h"

struct AirUnit;

class AirDebugRenderer
{
public:
    // The corners of a square of side 2 x radius around origin, at origin Y + altitude:
    // (-r, -r), (+r, -r), (+r, +r), (-r, +r) in X and Z.
    static std::vector<Vec3D> MakePatrolPath(const Vec3D& origin, float radius, float altitude);
    // max(segments, 16) points of a figure eight crossing itself at the origin.
    static std::vector<Vec3D> MakeFigureEightPath(const Vec3D& origin, float radius, float altitude, int segments);
    // max(segments, 12) points of a circle starting on the +Z side.
    static std::vector<Vec3D> MakeOrbitPath(const Vec3D& origin, float radius, float altitude, int segments);
    // One frame's drawing of the unit (nothing when its DebugDrawEnabled is false): with
    // drawNavigationPath its orbit circle or its path and target, always its heading and
    // velocity arrows, a sphere and its mode's name. drawTrail draws nothing.
    static void Submit(const AirUnit& unit, bool drawTrail, bool drawNavigationPath);
};
