#pragma once
// Shared by the widget benchmarks: a headless GL context with the build's fonts, a core
// with a screen of the given size, the recording renderer and a pointer; and a reporter
// that keeps each benchmark's CPU and real time per iteration for the "ratio ..." lines
// printed after the run.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "core/core.h"
#include "core/mouse.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "text/ttf.h"
#include "text_env.h"

struct WidgetBenchScene
{
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    text_test::AssetsRoot Assets;
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Mouse Pointer;
    Core Base;
    std::unique_ptr<TTF> Text;
    bool bOk = false;

    WidgetBenchScene(int Width, int Height)
    {
        Screen.Width = Width;
        Screen.Height = Height;
        Base.pCoreSDL = &Screen;
        Base.pRend = &Rend;
        Base.pMouse = &Pointer;
        p = &Base;
        Text = std::make_unique<TTF>();
        bOk = GL.Ok() && Text->Init();
        Rend.pTTF = Text.get();
    }
    ~WidgetBenchScene()
    {
        Text.reset();
        p = nullptr;
    }
};

class PerIterationReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& Runs) override
    {
        for (const Run& R : Runs)
            if (R.run_type == Run::RT_Iteration && R.iterations > 0)
            {
                CpuSeconds[R.benchmark_name()] = R.cpu_accumulated_time / double(R.iterations);
                RealSeconds[R.benchmark_name()] = R.real_accumulated_time / double(R.iterations);
            }
        ConsoleReporter::ReportRuns(Runs);
    }

    // Keyed by the benchmark's full name ("BM_X/rows:100", "BM_Y/real_time").
    std::map<std::string, double> CpuSeconds;
    std::map<std::string, double> RealSeconds;
};
