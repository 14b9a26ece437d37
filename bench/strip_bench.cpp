// CPU time of one thumbnail strip frame with 60 thumbnails of 160 x 90 already uploaded and an
// unchanged revision, beside the same frame with a provider that copies the whole thumbnail
// list every frame (as the video player's CopyTimelineThumbnails does): the provider contract
// asks for the list on every drawn frame, and this is what that copy costs. Recording
// renderer with the real text renderer, uploads in a headless context. After the run:
//   ratio strip_frame copy_all/unchanged=<x>
#include <cstdint>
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
#include "text/ttf.h"
#include "text_env.h"
#include "widgets/glthumbnailstrip.h"

namespace {

constexpr int kW = 1600, kH = 900, kCount = 60;

std::vector<GLVideo::TimelineThumbnail> Thumbnails()
{
    std::vector<GLVideo::TimelineThumbnail> Out;
    for (int i = 0; i < kCount; ++i)
        Out.push_back({i * 2.0, 160, 90, std::vector<std::uint8_t>(160 * 90 * 4, std::uint8_t(i * 4))});
    return Out;
}

struct Scene
{
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    text_test::AssetsRoot Assets;
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Core Base;
    std::unique_ptr<TTF> Text;
    GLThumbnailStrip Strip;
    std::vector<GLVideo::TimelineThumbnail> Source = Thumbnails();
    bool bOk = false;

    explicit Scene(bool bCopyAll)
    {
        Screen.Width = kW;
        Screen.Height = kH;
        Base.pCoreSDL = &Screen;
        Base.pRend = &Rend;
        p = &Base;
        Text = std::make_unique<TTF>();
        bOk = GL.Ok() && Text->Init();
        Rend.pTTF = Text.get();
        Strip.Init();
        Strip.SetPlaybackState(50, 120);
        Strip.bHover = true;
        // The first frame always copies (new revision); later ones only when asked to.
        Strip.ThumbnailProvider = [this, bCopyAll, bFirst = true](std::vector<GLVideo::TimelineThumbnail>& Out,
                                                                    std::uint64_t& Revision) mutable {
            if (bCopyAll || bFirst)
                Out = Source;
            bFirst = false;
            Revision = 1;
            return true;
        };
    }
    ~Scene()
    {
        Strip.Destroy();
        Text.reset();
        p = nullptr;
    }
    void Frame()
    {
        Rend.beginFrame();
        Strip.Render(-1.0, -0.6, 1.0, -0.9, 0.0, 0.0);
        Rend.endFrame();
        // The recorder keeps every call; emptied each frame, inside the timing.
        Rend.Clear();
    }
};

void Run(benchmark::State& State, bool bCopyAll)
{
    Scene S(bCopyAll);
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    S.Frame(); // uploads
    for (auto _ : State)
        S.Frame();
    State.counters["bytes_copied_per_frame"] = bCopyAll ? double(kCount) * 160 * 90 * 4 : 0.0;
}

void BM_StripFrameUnchanged(benchmark::State& State)
{
    Run(State, false);
}
void BM_StripFrameCopyAll(benchmark::State& State)
{
    Run(State, true);
}
BENCHMARK(BM_StripFrameUnchanged)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StripFrameCopyAll)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    PerIterationReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    // The console reporter leaves its colour reset without a line end.
    std::cout << std::endl;
    double Ratio = 0.0;
    if (PerIterationReporter::Ratio(Reporter.CpuSeconds, "BM_StripFrameCopyAll", "BM_StripFrameUnchanged", Ratio))
        std::printf("ratio strip_frame copy_all/unchanged=%.3f\n", Ratio);
    return 0;
}
