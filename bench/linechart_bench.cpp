// What one series costs the line chart per frame: BuildSeriesRenderPoints on 10^5 and 10^6
// points in view, decimated to a 1600-pixel plot (infinite mode) or not, smoothed or not.
// Counters: microseconds per series and the points produced. After the run one line per size
// gives the time of the undecimated path over the decimated one, both measured here:
//   ratio linechart_points points=<N> undecimated/decimated=<x>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "widgets/gllinechart.h"
#include "widgets/gllinechart_view.h"

namespace {

constexpr double kPlotPixels = 1600;

// Telemetry-like: a slow wave with noise and occasional spikes, ascending X.
GLLineChartSeries MakeSeries(std::int64_t Count)
{
    GLLineChartSeries S;
    S.Points.reserve(std::size_t(Count));
    std::uint32_t Seed = 12345;
    for (std::int64_t I = 0; I < Count; ++I) {
        Seed = Seed * 1664525u + 1013904223u;
        const double Noise = double(Seed >> 8) / double(1 << 24) - 0.5;
        const double Spike = I % 4099 == 0 ? 8.0 : 0.0;
        S.Points.push_back({double(I) * 0.01, std::sin(double(I) * 0.001) * 10.0 + Noise + Spike, ""});
    }
    return S;
}

const GLLineChartSeries& SeriesOf(std::int64_t Count)
{
    static std::map<std::int64_t, GLLineChartSeries> Cache;
    auto It = Cache.find(Count);
    if (It == Cache.end())
        It = Cache.emplace(Count, MakeSeries(Count)).first;
    return It->second;
}

// Mean seconds per series of the unsmoothed runs, by (points, infinite mode).
std::map<std::pair<std::int64_t, bool>, double> gSeconds;

void BM_SeriesRenderPoints(benchmark::State& State)
{
    const std::int64_t Count = State.range(0);
    const bool bInfinite = State.range(1) != 0;
    const bool bSmooth = State.range(2) != 0;
    const GLLineChartSeries& S = SeriesOf(Count);
    const double XMin = S.Points.front().X, XMax = S.Points.back().X;
    std::size_t Produced = 0;
    double Seconds = 0;
    for (auto _ : State) {
        const auto Start = std::chrono::steady_clock::now();
        const auto Points = GLLineChartView::BuildSeriesRenderPoints(S, XMin, XMax, bSmooth, bInfinite, kPlotPixels);
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        Produced = Points.size();
        benchmark::DoNotOptimize(Points.data());
    }
    State.counters["points"] = double(Produced);
    State.counters["us_per_series"] = State.iterations() > 0 ? Seconds * 1e6 / double(State.iterations()) : 0.0;
}
BENCHMARK(BM_SeriesRenderPoints)
    ->ArgNames({"points", "infinite", "smooth"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

// Records the unsmoothed runs' times for the ratio lines, and passes everything on.
class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs) {
            const std::string Name = R.benchmark_name();
            std::int64_t Points = 0;
            int Infinite = 0, Smooth = 0;
            if (R.run_type != Run::RT_Iteration || R.iterations == 0 ||
                std::sscanf(Name.c_str(), "BM_SeriesRenderPoints/points:%ld/infinite:%d/smooth:%d", &Points, &Infinite,
                            &Smooth) != 3 ||
                Smooth != 0)
                continue;
            gSeconds[{Points, Infinite != 0}] = R.real_accumulated_time / double(R.iterations);
        }
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    for (const std::int64_t Points : {100000, 1000000}) {
        const auto Undecimated = gSeconds.find({Points, false}), Decimated = gSeconds.find({Points, true});
        if (Undecimated == gSeconds.end() || Decimated == gSeconds.end() || Decimated->second <= 0)
            continue;
        std::printf("ratio linechart_points points=%ld undecimated/decimated=%.3f\n", long(Points),
                    Undecimated->second / Decimated->second);
    }
    return 0;
}
