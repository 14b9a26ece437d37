// What one frame of the process viewer costs: the whole view (six panels, a snapshot of
// 2000 processes, 1200-value histories, one GPU with 6000 samples) drawn on the recording
// renderer with the real text renderer on a 1920 x 1080 page. The recorded calls are
// forgotten outside the timing. After the run:
//   procview_frame processes=2000 ms_per_frame=<x> draw_calls=<n>
#include <chrono>
#include <cstdio>

#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "monitor/gltopwindow_view.h"
#include "../tests/monitor/procview/procview_scene.h"
#include "text/gltheme.h"
#include "widget_bench.h"

namespace {

double gMsPerFrame = 0.0;
std::size_t gCalls = 0;

void BM_ProcviewFrame(benchmark::State& State)
{
    WidgetBenchScene Scene(1920, 1080);
    if (!Scene.bOk) {
        State.SkipWithError("no GL context or fonts");
        return;
    }
    GLTheme::SetUIScale(1.0);
    SystemStatsSampler IdleSampler;
    DOZazView View(39000);
    View.SetSampler(&IdleSampler);
    procview_test::InstallBusyScene(View, int(State.range(0)));
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); // atlases built before the timing
    double Seconds = 0.0;
    std::int64_t Frames = 0;
    for (auto _ : State) {
        State.PauseTiming();
        Scene.Rend.Clear();
        State.ResumeTiming();
        const auto Start = std::chrono::steady_clock::now();
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        ++Frames;
    }
    gMsPerFrame = Frames > 0 ? 1000.0 * Seconds / double(Frames) : 0.0;
    gCalls = Scene.Rend.Names().size();
    State.counters["draw_calls"] = double(gCalls);
}
BENCHMARK(BM_ProcviewFrame)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::printf("procview_frame processes=2000 ms_per_frame=%.3f draw_calls=%zu\n", gMsPerFrame, gCalls);
    return 0;
}
