// What one frame of each effect widget costs: its draw groups and CPU time on the recording
// renderer, and its frame time filling 1920 x 1080 through the shell's renderer in a headless
// EGL context. After the run one line per widget:
//   budget effects <Class> groups=<n> cpu_ms=<x> frame_ms=<y>
#include <cstdio>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "shell/gl_rend.h"
#include "widgets/glatom.h"
#include "widgets/glcannabisleafwidget.h"
#include "widgets/glcosmos.h"
#include "widgets/glfireworks.h"
#include "widgets/glflame.h"
#include "widgets/glgrass.h"
#include "widgets/gllightningbeam.h"
#include "widgets/glrainbow.h"
#include "widgets/glsmoke.h"
#include "widgets/glsunstar.h"
#include "widgets/glwatertorrent.h"

namespace {

// Make is called inside a benchmark, after p points at that run's Core, so no widget exists before
// its surroundings do.
struct Effect
{
    const char* Name;
    std::function<std::unique_ptr<GLChildWindow>()> Make;
};

template <typename T>
Effect Of(const char* Name)
{
    return Effect{Name, [] {
                      auto W = std::make_unique<T>();
                      W->Init();
                      return std::unique_ptr<GLChildWindow>(std::move(W));
                  }};
}

// Built on first call, because the BENCHMARK lines below already need its size during static
// initialisation. A position in this list is the benchmark's range argument.
const std::vector<Effect>& Effects()
{
    static const std::vector<Effect> All = {
        Of<GLFireworks>("GLFireworks"),
        Of<GLCannabisLeafWidget>("GLCannabisLeafWidget"),
        Of<GLSmoke>("GLSmoke"),
        Of<GLRainbow>("GLRainbow"),
        Of<GLLightningBeam>("GLLightningBeam"),
        Of<GLGrass>("GLGrass"),
        Of<GLAtom>("GLAtom"),
        Of<GLCosmos>("GLCosmos"),
        Of<GLSunStar>("GLSunStar"),
        Of<GLFlame>("GLFlame"),
        Of<GLWaterTorrent>("GLWaterTorrent"),
    };
    return All;
}

// The defaults show what did not run: a widget whose frame benchmark was filtered out or skipped
// prints frame_ms=-1.000.
struct Figures
{
    int Groups = 0;
    double CpuMs = 0.0, FrameMs = -1.0;
};
std::map<std::string, Figures> gFigures;

void BM_Cpu(benchmark::State& State)
{
    const Effect& E = Effects()[size_t(State.range(0))];
    tarvik_test::HeadlessGL GL(3, 3, 64, 64);
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Screen.Width = 1920;
    Screen.Height = 1080;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Rend;
    // Set before Make and cleared after Destroy, so the global never outlives the locals it points
    // to.
    p = &Root;
    auto W = E.Make();
    // An untimed frame first: it supplies the group count and keeps first-draw work out of the
    // loop.
    W->Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
    int Groups = 0;
    // Adds 1 only for a beginFrame that returned true; three calls with one refused give 2.
    for (const auto& Call : Rend.Calls())
        Groups += Call.Name == "beginFrame" && Call.Result;
    Rend.Clear();
    for (auto _ : State) {
        W->Render(-0.5, 0.5, 0.5, -0.5, 0.0, 0.0);
        // The recorder keeps every call; emptied each frame, inside the timing.
        Rend.Clear();
    }
    W->Destroy();
    p = nullptr;
    // The label carries the widget's name to BudgetReporter, which uses it as the key into
    // gFigures.
    State.SetLabel(E.Name);
    State.counters["groups"] = Groups;
    gFigures[E.Name].Groups = Groups;
}

void BM_Frame(benchmark::State& State)
{
    const Effect& E = Effects()[size_t(State.range(0))];
    const int W = 1920, H = 1080;
    tarvik_test::HeadlessGL GL(3, 3, W, H);
    GLRend Renderer;
    std::string Error;
    // Returning before the loop leaves zero iterations, so the reporter stores nothing for this
    // widget.
    if (!GL.Ok() || !Renderer.Init(&Error)) {
        State.SkipWithError("no headless GL");
        return;
    }
    GL.Bind();
    CoreSDL Screen;
    Screen.Width = W;
    Screen.Height = H;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Renderer;
    p = &Root;
    auto Widget = E.Make();
    const auto Frame = [&] {
        Renderer.BeginScreenFrame(W, H);
        Renderer.beginFrame();
        Widget->Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Renderer.endFrame();
        Renderer.EndScreenFrame();
        // Waits for the GPU to finish, so the time covers the drawing and not just handing over
        // the commands.
        glFinish();
    };
    Frame();
    for (auto _ : State)
        Frame();
    // The widget goes first, while the renderer, p and the GL context are all still there.
    Widget->Destroy();
    Renderer.Destroy();
    p = nullptr;
    State.SetLabel(E.Name);
}

class BudgetReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs) {
            // Passes over aggregates such as means, and runs without iterations, which would
            // divide by zero.
            if (R.run_type != Run::RT_Iteration || R.iterations == 0)
                continue;
            // Accumulated times are seconds over all iterations: 0.5 s over 1000 gives 0.5 ms.
            // With repetitions the last one stays.
            if (R.benchmark_name().rfind("BM_Cpu", 0) == 0)
                gFigures[R.report_label].CpuMs = R.cpu_accumulated_time / double(R.iterations) * 1e3;
            else if (R.benchmark_name().rfind("BM_Frame", 0) == 0)
                gFigures[R.report_label].FrameMs = R.real_accumulated_time / double(R.iterations) * 1e3;
        }
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

// DenseRange includes its upper end, hence the minus one: 11 effects give 0 to 10.
BENCHMARK(BM_Cpu)->DenseRange(0, int(Effects().size()) - 1)->Unit(benchmark::kMicrosecond);
// Wall time decides the iteration count here, as time spent waiting for the GPU need not show as
// CPU time.
BENCHMARK(BM_Frame)->DenseRange(0, int(Effects().size()) - 1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    BudgetReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    std::cout << std::endl;
    // Walks the list, not the map, so the lines keep its order and a filtered-out widget still
    // gets one with the defaults.
    for (const Effect& E : Effects()) {
        const Figures& F = gFigures[E.Name];
        std::printf("budget effects %s groups=%d cpu_ms=%.3f frame_ms=%.3f\n", E.Name, F.Groups, F.CpuMs, F.FrameMs);
    }
    return 0;
}
