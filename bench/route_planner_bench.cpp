// The vehicle route planner on 221 × 221 grids (maps of 1024 × 1024 squares of 8): flat
// ground, a maze of ridges with one gap each, alternating sides, and a goal walled in all
// round. Each grid plans 50 routes between seeded start and goal points three ways: with
// BuildVehicleRouteFromMapSnapshot, and with the same planner steps around Boost Graph's
// astar_search over the same eight-neighbour graph and drivability rules, once through the
// same lazy per-cell cache and once after filling every cell first. The graph itself is built
// before timing; the engines take turns at going first. Prints per grid "route_planner <grid> ours_ms=… bgl_lazy_ms=… bgl_eager_ms=…"
// (medians) and "ratio route_planner <grid> ours/bgl_lazy=<x>", "… ours/bgl_eager=<x>"; then
// the main thread's copy of a full 1024 × 1024-square map (heightmap, minimap, tile tables) as
// "ratio route_planner map_copy ours/frame_60hz=<x>", the median copy over a 60 Hz frame.
// --quick plans 8 routes per grid.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "bench_args.h"
#include "route_bgl_astar.h"
#include "route_test_maps.h"
#include "viewport/glviewport_route.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr float kRbSlope = 32.0f, kRbRadius = 18.0f;
constexpr int kRbSquares = 1024, kRbSquare = 8;
constexpr double kRbHalf = kRbSquares * kRbSquare * 0.5;

double RbMedian(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    const std::size_t N = Values.size();
    return N == 0 ? 0.0 : (N % 2 ? Values[N / 2] : 0.5 * (Values[N / 2 - 1] + Values[N / 2]));
}

template <class Fn> double RbMs(Fn&& Run)
{
    const Clock::time_point Start = Clock::now();
    Run();
    return std::chrono::duration<double, std::milli>(Clock::now() - Start).count();
}

struct RbGrid
{
    const char* Name;
    SpringMapLoader Map;
    // Start and goal of route I.
    std::function<void(std::mt19937&, Vec3D&, Vec3D&)> Pick;
};

// Ridges 200 high across the map every 640 units, each with a gap of 240 at alternating ends.
SpringMapLoader RbMazeMap()
{
    return route_test::MakeRouteMap(kRbSquares, kRbSquares, kRbSquare, 0.0f, 300.0f, [](double X, double Z) {
        const double Row = std::floor((Z + kRbHalf) / 640.0);
        const double InRow = Z + kRbHalf - Row * 640.0;
        if (InRow < 560.0 || Row >= 6)
            return 0.0;
        const bool bGapRight = int(Row) % 2 == 0;
        const bool bInGap = bGapRight ? X > kRbHalf - 400.0 : X < -kRbHalf + 400.0;
        return bInGap ? 0.0 : 200.0;
    });
}

// A ring wall 200 high round (1500, 1500).
SpringMapLoader RbWalledMap()
{
    return route_test::MakeRouteMap(kRbSquares, kRbSquares, kRbSquare, 0.0f, 300.0f, [](double X, double Z) {
        return std::fabs(std::hypot(X - 1500.0, Z - 1500.0) - 500.0) < 60.0 ? 200.0 : 0.0;
    });
}

// Many squares of heightmap, minimap and tile tables, as a real large map holds.
SpringMapLoader RbFullMap()
{
    SpringMapLoader Map = route_test::MakeRouteMap(kRbSquares, kRbSquares, kRbSquare, 0.0f, 300.0f,
                                                   [](double X, double Z) { return 40.0 + 30.0 * std::sin(X * Z * 1e-6); });
    Map.SourcePath = "maps/large_test_map.smf";
    Map.MinimapRGBA.assign(std::size_t(1024) * 1024 * 4, 0x7f);
    Map.TileFiles = {{"maps/large_test_map.smt", 65536}};
    Map.TileIndices.resize(std::size_t(kRbSquares / 4) * std::size_t(kRbSquares / 4));
    for (std::size_t i = 0; i < Map.TileIndices.size(); ++i)
        Map.TileIndices[i] = std::uint32_t(i);
    return Map;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Routes = bQuick ? 8 : 50;

    std::vector<RbGrid> Grids;
    Grids.push_back({"flat", route_test::MakeFlatRouteMap(kRbSquares, kRbSquares, kRbSquare),
                     [](std::mt19937& R, Vec3D& S, Vec3D& G) {
                         std::uniform_real_distribution<double> C(-0.9 * kRbHalf, 0.9 * kRbHalf);
                         S = Vec3D{C(R), 0, C(R)};
                         G = Vec3D{C(R), 0, C(R)};
                     }});
    Grids.push_back({"maze", RbMazeMap(), [](std::mt19937& R, Vec3D& S, Vec3D& G) {
                         std::uniform_real_distribution<double> C(-0.9 * kRbHalf, 0.9 * kRbHalf);
                         S = Vec3D{C(R), 0, -kRbHalf + 200.0};
                         G = Vec3D{C(R), 0, kRbHalf - 200.0};
                     }});
    Grids.push_back({"walled_goal", RbWalledMap(), [](std::mt19937& R, Vec3D& S, Vec3D& G) {
                         std::uniform_real_distribution<double> C(-0.9 * kRbHalf, 0.0), D(-150.0, 150.0);
                         S = Vec3D{C(R), 0, C(R)};
                         G = Vec3D{1500.0 + D(R), 0, 1500.0 + D(R)};
                     }});

    for (RbGrid& Grid : Grids) {
        const VehicleRouteGrid Cells = VehicleRouteGrid::For(Grid.Map, kRbSlope, kRbRadius);
        const route_test::RouteBglGraph Graph = route_test::MakeRouteBglGraph(Cells);
        std::mt19937 Random(2024);
        std::vector<double> Ours, Lazy, Eager;
        std::size_t Points = 0, Empty = 0;
        for (int i = 0; i < Routes; ++i) {
            Vec3D Start, Goal;
            Grid.Pick(Random, Start, Goal);
            std::vector<Vec3D> Mine, Theirs, TheirsEager;
            const std::function<void()> Engines[3] = {
                [&] {
                    Ours.push_back(RbMs([&] {
                        Mine = BuildVehicleRouteFromMapSnapshot(Grid.Map, Start, Goal, kRbSlope, kRbRadius);
                    }));
                },
                [&] {
                    Lazy.push_back(RbMs([&] {
                        VehicleRouteDriveability Drive(Grid.Map, VehicleRouteGrid::For(Grid.Map, kRbSlope, kRbRadius));
                        Theirs = PlanVehicleRoute(Drive, Start, Goal, route_test::RouteBglSearchHook,
                                                  const_cast<route_test::RouteBglGraph*>(&Graph));
                    }));
                },
                [&] {
                    Eager.push_back(RbMs([&] {
                        VehicleRouteDriveability Drive(Grid.Map, VehicleRouteGrid::For(Grid.Map, kRbSlope, kRbRadius));
                        Drive.FillAll();
                        TheirsEager = PlanVehicleRoute(Drive, Start, Goal, route_test::RouteBglSearchHook,
                                                       const_cast<route_test::RouteBglGraph*>(&Graph));
                    }));
                },
            };
            // Each engine goes first in turn, so none gains from a warm cache.
            for (int k = 0; k < 3; ++k)
                Engines[(i + k) % 3]();
            if (Mine.empty() != Theirs.empty() || Mine.empty() != TheirsEager.empty())
                std::fprintf(stderr, "route_planner %s: route %d found by one engine only\n", Grid.Name, i);
            Points += Mine.size();
            Empty += Mine.empty();
        }
        const double O = RbMedian(Ours), L = RbMedian(Lazy), E = RbMedian(Eager);
        std::printf("route_planner %s grid=%dx%d routes=%d empty=%zu waypoints=%zu ours_ms=%.3f bgl_lazy_ms=%.3f "
                    "bgl_eager_ms=%.3f\n",
                    Grid.Name, Cells.NX, Cells.NZ, Routes, Empty, Points, O, L, E);
        std::printf("ratio route_planner %s ours/bgl_lazy=%.3f\n", Grid.Name, L > 0 ? O / L : 0.0);
        std::printf("ratio route_planner %s ours/bgl_eager=%.3f\n", Grid.Name, E > 0 ? O / E : 0.0);
        std::fflush(stdout);
    }

    const SpringMapLoader Full = RbFullMap();
    std::vector<double> Copies;
    std::size_t Sink = 0;
    for (int i = 0; i < 50; ++i)
        Copies.push_back(RbMs([&] {
            const SpringMapLoader Copy = Full;
            Sink += Copy.HeightMap.size() + Copy.MinimapRGBA.size();
        }));
    const double Copy = RbMedian(Copies), Frame = 1000.0 / 60.0;
    std::printf("route_planner map_copy squares=%dx%d bytes=%zu copy_ms=%.3f (%zu)\n", kRbSquares, kRbSquares,
                Full.HeightMap.size() * 2 + Full.MinimapRGBA.size() + Full.TileIndices.size() * 4, Copy, Sink % 7);
    std::printf("ratio route_planner map_copy ours/frame_60hz=%.3f\n", Copy / Frame);
    return 0;
}
