#pragma once
// Internals of the quadric edge-collapse simplifier, shared with the LOD cache reader (level
// totals) and the tests. The application uses asset_lod.h only.

#include <cstdint>
#include <vector>

#include "assets/asset_lod.h"

namespace tarvik::asset_library {

// Symmetric 4x4 error matrix as its upper triangle, row by row:
// aa ab ac ad bb bc bd cc cd dd.
struct Quadric
{
    double values[10] = {};

    Quadric& operator+=(const Quadric& Other);
};
Quadric operator+(Quadric Left, const Quadric& Right);

struct Vec3
{
    double x = 0.0, y = 0.0, z = 0.0;
};

struct CollapsePosition
{
    Vec3 position;
    double cost = 0.0; // +infinity when no candidate position had a finite cost
};

// Triangles a primitive draws: index count / 3 for lists (and negative modes), count - 2 for
// strips and fans of more than two indices, 0 otherwise (so 0 when non-indexed).
std::uint64_t TriangleCount(const AssetLODPrimitive& Primitive);
// Sets Level.triangles and Level.vertices from its primitives.
void CountLevel(AssetLODLevelData& Level);

// Weight * p p^T for the plane p = (Nx, Ny, Nz, D), upper triangle only.
Quadric PlaneQuadric(double Nx, double Ny, double Nz, double D, double Weight);
// v^T Q v with v = (X, Y, Z, 1).
double Evaluate(const Quadric& Q, double X, double Y, double Z);
// The cheapest of Left, Right, their midpoint and Q's optimum (when its 3x3 part is
// invertible); ties keep the earlier candidate in that order.
CollapsePosition BestCollapsePosition(const Quadric& Q, const AssetLODVertex& Left, const AssetLODVertex& Right);

// Indexed triangle lists of at least 6 indices and 4 vertices; every other primitive is copied
// into the levels unchanged.
bool IsSimplifiable(const AssetLODPrimitive& Primitive);
// The ratio a level's triangle lists aim at: the profile's ratio, but never below about 100
// triangles for the whole model (1.0 for models of 100 triangles or fewer).
float EffectiveLODRatio(float ProfileRatio, std::uint64_t SourceTriangles);
// Triangles SimplifyTrianglePrimitive stops at for Triangles valid ones: floor(Ratio x
// Triangles) in double from the single-precision ratio, at least 1.
std::uint64_t CollapseTarget(float Ratio, std::uint64_t Triangles);

// Collapses edges of an indexed triangle list until at most Ratio of its valid triangles
// remain or no acceptable collapse is left. Destination arrives as a copy of Source and is
// left as it is when there is nothing to do. False when fewer than 3 indices would remain.
bool SimplifyTrianglePrimitive(const AssetLODPrimitive& Source, float Ratio, AssetLODPrimitive& Destination);
// Valid triangles of a list, as the simplifier counts them: triples with a repeated index drop.
std::uint64_t ValidTriangleCount(const AssetLODPrimitive& Primitive);
// The same for several ratios at once, in one pass: Destinations[i] gets the vertices and
// indices SimplifyTrianglePrimitive(Source, Ratios[i], ...) would leave (a copy of Source's
// where there is nothing to collapse), Ok[i] what it would return.
void SimplifyTrianglePrimitiveLevels(const AssetLODPrimitive& Source, const std::vector<float>& Ratios,
                                     const std::vector<AssetLODPrimitive*>& Destinations, std::vector<bool>& Ok);
// As above with each level's target given as a count of valid triangles.
void SimplifyTrianglePrimitiveToCounts(const AssetLODPrimitive& Source, const std::vector<std::uint64_t>& Targets,
                                       const std::vector<AssetLODPrimitive*>& Destinations, std::vector<bool>& Ok);

} // namespace tarvik::asset_library
