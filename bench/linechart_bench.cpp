// What one series costs the line chart per frame: BuildSeriesRenderPoints on 10^5 and 10^6
// points in view, decimated to a 1600-pixel plot (infinite mode) or not, smoothed or not.
// Counters: microseconds per series and the points produced. After the run one line per size
// gives the time of the undecimated path over the decimated one, both measured here:
//   ratio linechart_points points=<N> undecimated/decimated=<x>
// Then one whole Render of a 1600-pixel-wide chart with six such series on the recording
// renderer (headless GL context, no text), infinite mode on and off, and one hover update:
//   ratio linechart_frame points=<N> infinite_off/infinite_on=<x>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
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

// A core with a 1920 x 1080 screen, the recording renderer and a headless context for the
// chart's depth and stencil switches.
struct Scene
{
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Core Base;

    Scene()
    {
        Screen.Width = 1920;
        Screen.Height = 1080;
        Base.pCoreSDL = &Screen;
        Base.pRend = &Rend;
        p = &Base;
    }
    ~Scene() { p = nullptr; }
};

// Exposes the hover update.
class BenchChart : public GLLineChart
{
public:
    using GLLineChart::UpdateHoverState;
    using GLLineChart::PlotX1;
    using GLLineChart::PlotX2;
    using GLLineChart::PlotY1;
    using GLLineChart::PlotY2;
};

// The chart's rectangle: 1600 px of plot plus its margins (tick labels of three 8-px
// fallback cells) on a 1920-px screen.
constexpr double kChartX1 = -0.9, kChartX2 = kChartX1 + (1600.0 + 14.0 + 3 * 8 + 24.0) * 2.0 / 1920.0;

std::shared_ptr<GLLineChartModel> SixSeries(std::int64_t Count)
{
    auto Model = std::make_shared<GLLineChartModel>();
    for (int I = 0; I < 6; ++I)
        Model->AddSeries(SeriesOf(Count));
    return Model;
}

// An initialised chart over six series of Count points, unsmoothed; false (the run skipped)
// without a GL context.
bool Prepare(benchmark::State& State, const Scene& S, BenchChart& Chart, std::int64_t Count, bool bInfinite)
{
    if (!S.GL.Ok()) {
        State.SkipWithError("no headless GL context");
        return false;
    }
    Chart.Init();
    Chart.SetModel(SixSeries(Count));
    Chart.SetSmoothLines(false);
    Chart.SetInfiniteMode(bInfinite);
    return true;
}

// Seconds per frame by (points, infinite mode).
std::map<std::pair<std::int64_t, bool>, double> gFrameSeconds;

void BM_Frame(benchmark::State& State)
{
    const std::int64_t Count = State.range(0);
    const bool bInfinite = State.range(1) != 0;
    Scene S;
    BenchChart Chart;
    if (!Prepare(State, S, Chart, Count, bInfinite))
        return;
    double Seconds = 0;
    std::size_t Drawn = 0;
    for (auto _ : State) {
        S.Rend.Clear();
        const auto Start = std::chrono::steady_clock::now();
        Chart.Render(kChartX1, 0.8, kChartX2, -0.8, 0.0, 0.0);
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        State.PauseTiming();
        Drawn = 0;
        for (const auto& Call : S.Rend.CallsNamed("drawPolyline"))
            Drawn += Call.Points.size() / 2;
        State.ResumeTiming();
    }
    Chart.Destroy();
    State.counters["points_drawn"] = double(Drawn);
    State.counters["plot_px"] = (Chart.PlotX2 - Chart.PlotX1) * 0.5 * 1920.0;
    if (State.iterations() > 0)
        gFrameSeconds[{Count, bInfinite}] = Seconds / double(State.iterations());
}
BENCHMARK(BM_Frame)
    ->ArgNames({"points", "infinite"})
    ->ArgsProduct({{100000, 1000000}, {1, 0}})
    ->Unit(benchmark::kMillisecond);

void BM_Hover(benchmark::State& State)
{
    Scene S;
    BenchChart Chart;
    if (!Prepare(State, S, Chart, State.range(0), true))
        return;
    Chart.Render(kChartX1, 0.8, kChartX2, -0.8, 0.0, 0.0);
    const double Y = 0.5 * (Chart.PlotY1 + Chart.PlotY2);
    int Step = 0;
    for (auto _ : State) {
        Chart.UpdateHoverState(Chart.PlotX1 + (Chart.PlotX2 - Chart.PlotX1) * double(Step % 97) / 97.0, Y);
        ++Step;
    }
    Chart.Destroy();
}
BENCHMARK(BM_Hover)->ArgNames({"points"})->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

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
    bench::InitBenchmark(argc, argv);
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
    for (const std::int64_t Points : {100000, 1000000}) {
        const auto Off = gFrameSeconds.find({Points, false}), On = gFrameSeconds.find({Points, true});
        if (Off == gFrameSeconds.end() || On == gFrameSeconds.end() || On->second <= 0)
            continue;
        std::printf("ratio linechart_frame points=%ld infinite_off/infinite_on=%.3f\n", long(Points),
                    Off->second / On->second);
    }
    return 0;
}
