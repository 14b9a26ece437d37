// The flight model's cost: 1,000 air units (a third each on a figure-eight move, a looping
// square patrol and an orbit) stepped with 0.25 s frames, 15 sub-steps of 1/60 s and the
// rounding step each. After the run:
//   ratio airsim units1000 ours/frame_60hz=<x>   one sub-step of all units over 16.7 ms
//   airsim ns per unit and sub-step=<x>
#include <cstdio>
#include <iostream>

#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "bench_report.h"
#include "spring/airsim.h"
#include "spring/airsim_debug.h"

namespace {

constexpr int kUnits = 1000;
constexpr float kFrame = 0.25f;

void FillSky(AirSimSystem& Sim)
{
    for (int i = 0; i < kUnits; ++i) {
        AirUnit& Unit = Sim.SpawnAircraft();
        const Vec3D Origin{(i % 40) * 120.0, 0.0, (i / 40) * 120.0};
        Unit.Aircraft.Position = {Origin.X + 30, 10, Origin.Z};
        Unit.Aircraft.DesiredSpeed = 20.0f + float(i % 30);
        if (i % 3 == 0) {
            SubmitAirMoveCommand(Unit, AirDebugRenderer::MakeFigureEightPath(Origin, 300, 40, 64), false);
        } else if (i % 3 == 1) {
            Unit.Flight.Navigator.SetPath(AirDebugRenderer::MakePatrolPath(Origin, 200, 30), true);
            Unit.Aircraft.MovementMode = AirMovementMode::Patrol;
        } else {
            Unit.Aircraft.Position = Origin;
            SubmitAirPatrolCommand(Unit, Origin, false, 1.0f);
        }
    }
}

int SubStepsPerFrame()
{
    int Steps = 0;
    AirSimSystem::ForEachSubStep(kFrame, [&](float) { ++Steps; });
    return Steps;
}

void BM_AirSimUnits1000(benchmark::State& State)
{
    AirSimSystem Sim;
    FillSky(Sim);
    for (auto _ : State) {
        Sim.Update(kFrame);
        benchmark::DoNotOptimize(Sim.Units().front()->Aircraft.Position);
    }
    State.SetItemsProcessed(State.iterations() * int64_t(kUnits) * SubStepsPerFrame());
}
BENCHMARK(BM_AirSimUnits1000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    PerIterationReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    // The console reporter leaves its colour reset without a line end.
    std::cout << std::endl;
    const auto Found = Reporter.CpuSeconds.find("BM_AirSimUnits1000");
    if (Found == Reporter.CpuSeconds.end())
        return 0;
    // The rounding step costs a full one: every sub-step counts alike.
    const double PerSubStep = Found->second / SubStepsPerFrame();
    std::printf("ratio airsim units1000 ours/frame_60hz=%.4f\n", PerSubStep / (1.0 / 60.0));
    std::printf("airsim ns per unit and sub-step=%.1f\n", PerSubStep / kUnits * 1e9);
    return 0;
}
