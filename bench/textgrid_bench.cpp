// What one text grid frame costs: GLText::Render of a 200 x 60 grid (12,000 atlas quads, one
// drawTexturedQuad each) against the same 60 lines of 200 characters drawn as lines through
// TTF::Text3DL at the same glyph size, on the recording renderer (CPU work of the widget and
// the text renderer only) and on the real GLRend in a headless context (batching, upload and
// Mesa's drawing, finished with glFinish). After the run, side by side:
//   ratio textgrid frame_200x60_recording grid/text3dl=<x>
//   ratio textgrid frame_200x60_gl grid/text3dl=<x>
#include <GL/gl.h>

#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "bench_report.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "text_env.h"
#include "widgets/gltext.h"

namespace {

// 8 x 15 pixel cells: glyphs of 15 pixels.
constexpr int kW = 1600, kH = 900, kCols = 200, kRows = 60;

std::string GridText()
{
    std::string Out;
    for (int r = 0; r < kRows; ++r) {
        std::string Line;
        while (Line.size() < size_t(kCols))
            Line += "grid" + std::to_string(r) + "_" + std::to_string(Line.size()) + ";";
        Line.resize(size_t(kCols));
        Out += Line;
        if (r + 1 < kRows)
            Out += '\n';
    }
    return Out;
}

// A headless context, the build's fonts, a core with a kW x kH screen, and either renderer.
struct Scene
{
    tarvik_test::HeadlessGL GL{3, 3, kW, kH};
    text_test::AssetsRoot Assets;
    tarvik_test::RecordingRend Recording;
    GLRend Real;
    CoreSDL Screen;
    Core Base;
    std::unique_ptr<TTF> Text;
    GLText Grid;
    std::vector<std::string> Lines;
    bool bGL = false;
    bool bOk = false;

    explicit Scene(bool bRealRenderer) : bGL(bRealRenderer)
    {
        Screen.Width = kW;
        Screen.Height = kH;
        Base.pCoreSDL = &Screen;
        Base.pRend = bGL ? static_cast<Rend*>(&Real) : &Recording;
        p = &Base;
        bOk = GL.Ok() && (!bGL || Real.Init());
        GL.Bind();
        Text = std::make_unique<TTF>();
        bOk = bOk && Text->Init();
        Base.pRend->pTTF = Text.get();
        Grid.Init();
        Grid.SetFromLX1LX2_NumCols(-1.0, 1.0, kCols);
        Grid.SetFromLY1LY2_NumRows(1.0, -1.0, kRows);
        const std::string All = GridText();
        Grid.SetText(All);
        for (size_t Start = 0; Start < All.size();) {
            const size_t End = std::min(All.find('\n', Start), All.size());
            Lines.push_back(All.substr(Start, End - Start));
            Start = End + 1;
        }
    }
    ~Scene()
    {
        // The bench's text engine goes while the context lives, and no renderer points at
        // it after; the renderer releases only its own.
        Grid.Destroy();
        Base.pRend->pTTF = nullptr;
        Text.reset();
        if (bGL && bOk)
            Real.Destroy();
        p = nullptr;
    }

    void DrawGrid() { Grid.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0); }
    void DrawLines()
    {
        const GLColor White(1.0f, 1.0f, 1.0f, 1.0f);
        const double CH = 2.0 / kRows;
        for (int r = 0; r < kRows; ++r)
            Text->Text3DL(Lines[size_t(r)].c_str(), -1.0f, float(1.0 - (r + 0.5) * CH), 0.02f, kH / kRows, White);
    }
    // One frame as the desktop draws it: a window's group around the content.
    template <typename Fn>
    void Frame(Fn&& Draw)
    {
        if (bGL)
            Real.BeginScreenFrame(kW, kH);
        Base.pRend->beginFrame();
        Draw();
        Base.pRend->endFrame();
        if (bGL) {
            Real.EndScreenFrame();
            glFinish();
        } else {
            // The recorder keeps every call; emptied each frame, inside the timing.
            Recording.Clear();
        }
    }
};

void Run(benchmark::State& State, bool bGL, bool bGrid)
{
    Scene S(bGL);
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    const auto Draw = [&] { bGrid ? S.DrawGrid() : S.DrawLines(); };
    S.Frame(Draw); // warm: atlas made here
    for (auto _ : State)
        S.Frame(Draw);
}

void BM_GridRecording(benchmark::State& State)
{
    Run(State, false, true);
}
void BM_Text3DLRecording(benchmark::State& State)
{
    Run(State, false, false);
}
void BM_GridGL(benchmark::State& State)
{
    Run(State, true, true);
}
void BM_Text3DLGL(benchmark::State& State)
{
    Run(State, true, false);
}
BENCHMARK(BM_GridRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text3DLRecording)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GridGL)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Text3DLGL)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    PerIterationReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    // The console reporter leaves its colour reset without a line end.
    std::cout << std::endl;
    // Real time: the GL runs wait for the GPU.
    double Recording = 0.0, GL = 0.0;
    if (PerIterationReporter::Ratio(Reporter.RealSeconds, "BM_GridRecording", "BM_Text3DLRecording", Recording))
        std::printf("ratio textgrid frame_200x60_recording grid/text3dl=%.3f\n", Recording);
    if (PerIterationReporter::Ratio(Reporter.RealSeconds, "BM_GridGL", "BM_Text3DLGL", GL))
        std::printf("ratio textgrid frame_200x60_gl grid/text3dl=%.3f\n", GL);
    return 0;
}
