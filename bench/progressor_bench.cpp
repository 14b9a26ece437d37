// What one frame of each animated indicator costs: its draw groups and CPU time on the
// recording renderer (the figure's own work, no GPU), and the frame time of all of them in a
// 4 x 4 grid at 1920 x 1080 through the shell's renderer in a headless EGL context. After the run:
//   budget progressor <Class> groups=<n> cpu_us=<x>
//   budget progressor grid frame_ms=<x>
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
#include "widgets/glprogressorarc.h"
#include "widgets/glprogressorcometdial.h"
#include "widgets/glprogressordna.h"
#include "widgets/glprogressorgear.h"
#include "widgets/glprogressorgearpulse.h"
#include "widgets/glprogressorhex.h"
#include "widgets/glprogressorhexscanner.h"
#include "widgets/glprogressormultigear.h"
#include "widgets/glprogressororbitals.h"
#include "widgets/glprogressorpulse.h"
#include "widgets/glprogressorradar.h"
#include "widgets/glprogressorring.h"
#include "widgets/glprogressorshardloader.h"
#include "widgets/glprogressorspiral.h"
#include "widgets/glprogressortrirotor.h"
#include "widgets/glprogressorwave.h"

namespace {

// Pairs an indicator's class name with a function that makes a new one. The name is also the key
// under which its figures are collected and printed.
struct Variant
{
    const char* Name;
    std::function<std::unique_ptr<GLProgressorWidget>()> Make;
};

// The lambda makes a T, and its pointer converts to the base class, so T must derive from
// GLProgressorWidget.
template <typename T>
Variant Of(const char* Name)
{
    return Variant{Name, [] { return std::make_unique<T>(); }};
}

// The list is a static inside a function because the BENCHMARK line below asks for its size while
// globals are still being initialised; the first call builds it. Its order gives the benchmark
// argument, the cell in the grid and the order of the printed lines.
const std::vector<Variant>& Variants()
{
    static const std::vector<Variant> All = {
        Of<GLProgressorArc>("GLProgressorArc"),         Of<GLProgressorRadar>("GLProgressorRadar"),
        Of<GLProgressorRing>("GLProgressorRing"),       Of<GLProgressorGear>("GLProgressorGear"),
        Of<GLProgressorGearPulse>("GLProgressorGearPulse"), Of<GLProgressorMultiGear>("GLProgressorMultiGear"),
        Of<GLProgressorHex>("GLProgressorHex"),
        Of<GLProgressorHexScanner>("GLProgressorHexScanner"),
        Of<GLProgressorOrbitals>("GLProgressorOrbitals"),
        Of<GLProgressorSpiral>("GLProgressorSpiral"),
        Of<GLProgressorCometDial>("GLProgressorCometDial"),
        Of<GLProgressorWave>("GLProgressorWave"),
        Of<GLProgressorPulse>("GLProgressorPulse"),
        Of<GLProgressorDNA>("GLProgressorDNA"),
        Of<GLProgressorShardLoader>("GLProgressorShardLoader"),
        Of<GLProgressorTriRotor>("GLProgressorTriRotor"),
    };
    return All;
}

// Filled from two sides: BM_Variant stores Groups, and the reporter stores CpuUs once the run has
// been measured.
struct Figure
{
    int Groups = 0;
    double CpuUs = 0.0;
};
std::map<std::string, Figure> gFigures;
// Stays at -1 when the grid was skipped or not selected, and is then printed as such.
double gGridMs = -1.0;

void BM_Variant(benchmark::State& State)
{
    const Variant& V = Variants()[size_t(State.range(0))];
    tarvik_test::HeadlessGL GL(3, 3, 64, 64);
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Screen.Width = 1920;
    Screen.Height = 1080;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Rend;
    // The widget works with the global p set to this local Root. It has to be set before Init and
    // cleared only after Destroy, and must not outlast this function.
    p = &Root;
    std::unique_ptr<GLProgressorWidget> W = V.Make();
    W->Init();
    // One render ahead of the timing, from which the groups are counted; first-time work also
    // stays out of the measured loop.
    W->Render(-0.3, 0.4, 0.3, -0.4, 0.0, 0.0);
    int Groups = 0;
    // A beginFrame call counts only if its recorded result is true; each such call adds 1.
    for (const auto& Call : Rend.Calls())
        Groups += Call.Name == "beginFrame" && Call.Result;
    Rend.Clear();
    for (auto _ : State) {
        W->Render(-0.3, 0.4, 0.3, -0.4, 0.0, 0.0);
        // The recorder keeps every call; emptied each frame, inside the timing.
        Rend.Clear();
    }
    W->Destroy();
    p = nullptr;
    State.counters["groups"] = Groups;
    // The label carries the class name to the reporter, which files the CPU time under it.
    State.SetLabel(V.Name);
    // Assigned, not added: the library may call this function several times while it looks for a
    // fitting number of iterations.
    gFigures[V.Name].Groups = Groups;
}

void BM_Grid(benchmark::State& State)
{
    const int W = 1920, H = 1080;
    tarvik_test::HeadlessGL GL(3, 3, W, H);
    GLRend Renderer;
    std::string Error;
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
    std::vector<std::unique_ptr<GLProgressorWidget>> Figures;
    for (const Variant& V : Variants()) {
        Figures.push_back(V.Make());
        Figures.back()->Init();
    }
    // Rounds up, so a last row that is not full still gets its space: 16 figures give 4 rows, 17
    // would give 5.
    const int Columns = 4, Rows = int((Figures.size() + Columns - 1) / Columns);
    const auto Frame = [&] {
        Renderer.BeginScreenFrame(W, H);
        for (size_t i = 0; i < Figures.size(); ++i) {
            // Cells run from left to right and from the top down over -1 to 1. Figure 5 is in
            // column 1 and row 1, so its corner is at -0.5, 0.5 and it ends at 0, 0.
            const double X1 = -1.0 + 2.0 * double(i % Columns) / Columns;
            const double Y1 = 1.0 - 2.0 * double(i / Columns) / Rows;
            Renderer.beginFrame();
            Figures[i]->Render(X1, Y1, X1 + 2.0 / Columns, Y1 - 2.0 / Rows, 0.0, 0.0);
            Renderer.endFrame();
        }
        Renderer.EndScreenFrame();
        // Waits until GL has finished drawing, so the frame time includes the rendering and not
        // just the issuing of calls.
        glFinish();
    };
    Frame();
    for (auto _ : State)
        Frame();
    // The figures go first, while p and the renderer are still there for them, then the renderer,
    // and p last.
    for (auto& F : Figures)
        F->Destroy();
    Renderer.Destroy();
    p = nullptr;
}

// Picks the budget figures out of the results as they arrive, then hands them on so the usual
// table is still printed.
class BudgetReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs) {
            // Leaves out aggregates such as means over repetitions, and runs without iterations,
            // which would divide by zero.
            if (R.run_type != Run::RT_Iteration || R.iterations == 0)
                continue;
            // The times are totals in seconds over all iterations: 0.5 s over 10,000 iterations is
            // 50 us each.
            const double Seconds = R.cpu_accumulated_time / double(R.iterations);
            const double Real = R.real_accumulated_time / double(R.iterations);
            // Tests the start of the name only, since the library appends the argument, as in
            // BM_Variant/3.
            if (R.benchmark_name().rfind("BM_Variant", 0) == 0)
                gFigures[R.report_label].CpuUs = Seconds * 1e6;
            else if (R.benchmark_name().rfind("BM_Grid", 0) == 0)
                gGridMs = Real * 1e3;
        }
        ConsoleReporter::ReportRuns(Runs);
    }
};

} // namespace

BENCHMARK(BM_Variant)->DenseRange(0, int(Variants().size()) - 1)->Unit(benchmark::kMicrosecond);
// The grid is measured by the clock on the wall, because CPU time would miss the waiting in
// glFinish.
BENCHMARK(BM_Grid)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    BudgetReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    std::cout << std::endl;
    for (const Variant& V : Variants()) {
        // A variant that was not run gets an empty entry here and prints groups=0 cpu_us=0.0.
        const Figure& F = gFigures[V.Name];
        std::printf("budget progressor %s groups=%d cpu_us=%.1f\n", V.Name, F.Groups, F.CpuUs);
    }
    std::printf("budget progressor grid frame_ms=%.3f\n", gGridMs);
    return 0;
}
