// One simulation tick of ground vehicles as the viewport runs it: Update for every vehicle,
// then ResolveVehicleCollisions, for 25 and for 200 vehicles spread over a 128 × 128-square
// flat map (the map loaded untextured, so no GL context is needed), each driving to a goal
// across the map. The crowd is stepped for two seconds first so that avoidance and contacts
// are busy; then ticks are timed, best of five runs of 200 ticks for each size, the sizes in
// turn.
// Prints "vehicle_tick n=N us_per_tick=… us_per_vehicle=…" and
// "ratio vehicle_tick n200 ours/n25=<x>", the time per vehicle at 200 over that at 25: the
// cost of the pairwise terms. --quick runs fewer ticks.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "bench_args.h"
#include "spring/springmap_renderer.h"
#include "spring/vehicleunit.h"
#include "spring_test_maps.h"
#include "temp_dir.h"

namespace {

void VehicleTick(const SpringMapRenderer& Terrain, std::vector<VehicleUnit*>& List)
{
    for (VehicleUnit* Unit : List)
        Unit->Update(1.0f / 60.0f, Terrain, nullptr, &List, nullptr);
    VehicleUnit::ResolveVehicleCollisions(List);
}

// One run: a fresh crowd of Count from Random, stepped two seconds, then Ticks timed.
// Microseconds per tick.
double VehicleRun(const SpringMapRenderer& Terrain, int Count, int Ticks, std::mt19937& Random)
{
    std::uniform_real_distribution<double> Across(-480.0, 480.0);
    std::vector<VehicleUnit> Units(static_cast<std::size_t>(Count));
    std::vector<VehicleUnit*> List;
    for (VehicleUnit& Unit : Units) {
        Unit.Position = Vec3D{Across(Random), 0.0, Across(Random)};
        Unit.SetWaypoint(Vec3D{-Unit.Position.X, 0.0, -Unit.Position.Z});
        List.push_back(&Unit);
    }
    for (int Tick = 0; Tick < 120; ++Tick)
        VehicleTick(Terrain, List);
    const auto Start = std::chrono::steady_clock::now();
    for (int Tick = 0; Tick < Ticks; ++Tick)
        VehicleTick(Terrain, List);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return Seconds / Ticks * 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    tarvik_test::TempDir Dir("tarvik-vehicle-bench");
    spring_test::TestMapSpec Spec;
    Spec.SquaresX = 128;
    Spec.SquaresY = 128;
    Spec.bMinimap = false;
    SpringMapRenderer Terrain;
    if (!Terrain.LoadMap(spring_test::WriteTestMap(Dir.Path(), "plain128", Spec))) {
        std::fprintf(stderr, "map: %s\n", Terrain.GetLastError().c_str());
        return 1;
    }
    const int Ticks = bQuick ? 40 : 200;
    // The two sizes take turns, so that a busy spell of the machine falls on both rather than
    // on the short runs of 25 alone; the best run of each counts.
    std::mt19937 SmallRandom(25), LargeRandom(200);
    double Small = 1e30, Large = 1e30;
    for (int Round = 0; Round < 5; ++Round) {
        Small = std::min(Small, VehicleRun(Terrain, 25, Ticks, SmallRandom));
        Large = std::min(Large, VehicleRun(Terrain, 200, Ticks, LargeRandom));
    }
    std::printf("vehicle_tick n=25 us_per_tick=%.1f us_per_vehicle=%.2f\n", Small, Small / 25);
    std::printf("vehicle_tick n=200 us_per_tick=%.1f us_per_vehicle=%.2f\n", Large, Large / 200);
    std::printf("ratio vehicle_tick n200 ours/n25=%.3f\n", (Large / 200) / (Small / 25));
    return 0;
}
