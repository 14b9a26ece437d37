#pragma once
// The vehicle route planner behind GLViewport::BuildVehicleRoute and the route plan jobs: a
// grid A* over the terrain that refuses slopes the vehicle cannot climb, then string pulling.
// Internal to the viewport module; its tests and benchmark include it, nothing else does.
//
// Everything here reads only its arguments, so it runs on any thread on a map copy that no
// one writes meanwhile.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "math/math3d.h"
#include "spring/springmap_loader.h"
#include "spring/springmap_renderer.h"

// The renderer's queries on a map copy: equal values, so live and snapshot routes are equal.
inline float SnapshotTerrainHeight(const SpringMapLoader& Map, float X, float Z)
{
    return SpringMapTerrainHeight(Map, X, Z);
}
inline Vec3D SnapshotTerrainNormal(const SpringMapLoader& Map, float X, float Z)
{
    return SpringMapTerrainNormal(Map, X, Z);
}

// Plans on Map with the clearance of VehicleRadius; the waypoints after the start. Empty: no
// route; the goal alone when the map is not loaded.
std::vector<Vec3D> BuildVehicleRouteFromMapSnapshot(const SpringMapLoader& Map, const Vec3D& Start, const Vec3D& Goal,
                                                    float MaxSlopeDeg, float VehicleRadius);

// The search grid over a map: at most 221 points a side, since Step is at least a 220th of
// either extent. World units.
struct VehicleRouteGrid
{
    double Width = 0.0, Depth = 0.0, MinX = 0.0, MinZ = 0.0, SquareSize = 0.0, Step = 16.0;
    int NX = 2, NZ = 2;
    double Clearance = 0.0;
    float AllowedSlopeDeg = 1.0f;

    static VehicleRouteGrid For(const SpringMapLoader& Map, float MaxSlopeDeg, float VehicleRadius);
    int Count() const { return NX * NZ; }
    // The last row and column lie on the map edge.
    Vec3D Point(int X, int Z) const;
    Vec3D PointOf(int Index) const { return Point(Index % NX, Index / NX); }
};

// The drivability tests of one planning call, with its lazy per-cell cache.
class VehicleRouteDriveability
{
public:
    VehicleRouteDriveability(const SpringMapLoader& Map, const VehicleRouteGrid& Grid);

    // Whether the vehicle can stand at (X, Z): nine samples round it within the clearance, each
    // no steeper than the allowed slope by its normal and by its height differences.
    bool PointDriveable(double X, double Z) const;
    // A grid point, cached; false outside the grid.
    bool Driveable(int X, int Z);
    // The midpoint between two grid points.
    bool EdgeDriveable(int AX, int AZ, int BX, int BZ) const;
    // Sampled at least once per square (or 0.45 step), both ends included.
    bool SegmentDriveable(const Vec3D& A, const Vec3D& B) const;
    // The first drivable cell ring by ring round P's cell; -1 when none.
    int NearestDriveable(const Vec3D& P);
    // Every cell tested now (the benchmark's eager variant).
    void FillAll();

    const VehicleRouteGrid& Grid() const { return G; }
    // -1 untested, 0 blocked, 1 drivable.
    const std::vector<std::int8_t>& Cache() const { return Cells; }

private:
    const SpringMapLoader& Map;
    VehicleRouteGrid G;
    std::vector<std::int8_t> Cells;
};

// The A* stage: the cells after StartNode up to GoalNode and the path's cost, over the
// 8-neighbour grid without corner cutting and with drivable edge midpoints.
struct VehicleRouteSearch
{
    bool bFound = false;
    double Cost = 0.0;
    std::vector<int> Cells;
};
VehicleRouteSearch SearchVehicleRouteGrid(VehicleRouteDriveability& Drive, int StartNode, int GoalNode);

// Steps after the grid set-up: snap start and goal to drivable cells, the direct drive when
// the straight segment is drivable, else the search (ours when Search is null), the goal
// appended when it is drivable and apart from the last cell, then string pulling.
using VehicleRouteSearchFn = VehicleRouteSearch (*)(VehicleRouteDriveability& Drive, int StartNode, int GoalNode,
                                                   void* User);
std::vector<Vec3D> PlanVehicleRoute(VehicleRouteDriveability& Drive, const Vec3D& Start, const Vec3D& Goal,
                                    VehicleRouteSearchFn Search = nullptr, void* User = nullptr);

// Slot I of N in the waypoint orders' grid, in spacings along right (Col) and against forward
// (Row): five columns from the target to its right, the first vehicles a row ahead.
void VehicleWaypointSlot(std::size_t I, std::size_t N, double& Row, double& Col);
