// SVG parse speed: our parse and flattening (GLSVG::Load on the text) against librsvg
// building a handle from the same bytes in memory (rsvg_handle_new_from_data: parsing only,
// no rendering), over every SVG of adwaita-icon-theme, in one run. Files are read before
// timing; both sides start from the same in-memory text.
//
// Prints the median time per pass over all icons for each side, the icons' mean flattened
// points, then:
//   ratio svg parse_icons ours/librsvg=<x>
//
// Then the widget's drawing: 100 GLSVG widgets in a 10 x 10 grid, each showing a theme
// icon, drawn by the shell's renderer into a headless 1280 x 720 FBO (llvmpipe here), every
// fill tessellated anew each frame; the median of 30 frames (glFinish included):
//   svg frame_100_widgets ms=<x>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <GL/gl.h>
#include <librsvg/rsvg.h>

#include <chrono>
#include <memory>

#include "bench_args.h"
#include "bench_report.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "widgets/glsvg_internal.h"

namespace {

std::vector<std::string> gIcons;

std::size_t ParseOurs(const std::string& Text)
{
    GLSVG Svg;
    GLSVGInternal::LoadDocument(Svg, Text);
    std::size_t Points = 0;
    for (const GLSVG::Shape& Shape : Svg.Shapes)
        for (const GLSVG::Contour& Contour : Shape.Contours)
            Points += Contour.Points.size();
    return Points;
}

void BM_Ours(benchmark::State& State)
{
    for (auto _ : State)
        for (const std::string& Text : gIcons)
            benchmark::DoNotOptimize(ParseOurs(Text));
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(gIcons.size()));
}

void BM_Librsvg(benchmark::State& State)
{
    for (auto _ : State)
        for (const std::string& Text : gIcons) {
            GError* Error = nullptr;
            RsvgHandle* Handle =
                rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(Text.data()), Text.size(), &Error);
            if (Error)
                g_error_free(Error);
            if (Handle)
                g_object_unref(Handle);
            benchmark::DoNotOptimize(Handle);
        }
    State.SetItemsProcessed(State.iterations() * static_cast<std::int64_t>(gIcons.size()));
}

// Median milliseconds of a frame of 100 widgets; negative when GL is not available.
double FrameOf100Widgets(const std::vector<std::string>& Paths)
{
    constexpr int kW = 1280, kH = 720;
    tarvik_test::HeadlessGL GL(3, 3, kW, kH);
    if (!GL.Ok()) {
        std::fprintf(stderr, "no headless GL: %s\n", GL.ErrorText().c_str());
        return -1.0;
    }
    GLRend Renderer;
    if (!Renderer.Init())
        return -1.0;
    CoreSDL Screen;
    Screen.Width = kW;
    Screen.Height = kH;
    Core Root;
    Root.pCoreSDL = &Screen;
    Root.pRend = &Renderer;
    p = &Root;

    std::vector<std::unique_ptr<GLSVG>> Widgets;
    for (int I = 0; I < 100; ++I) {
        auto Svg = std::make_unique<GLSVG>(static_cast<unsigned long>(I + 1));
        Svg->Init();
        Svg->SetSVGPath(Paths[static_cast<std::size_t>(I) % Paths.size()]);
        Widgets.push_back(std::move(Svg));
    }
    auto Frame = [&] {
        Renderer.BeginScreenFrame(kW, kH);
        if (Renderer.beginFrame()) {
            for (int I = 0; I < 100; ++I) {
                const double X1 = -1.0 + 0.2 * (I % 10), YTop = 1.0 - 0.2 * (I / 10);
                Widgets[static_cast<std::size_t>(I)]->Render(X1, YTop, X1 + 0.2, YTop - 0.2, 0.0, 0.0);
            }
            Renderer.endFrame();
        }
        Renderer.EndScreenFrame();
        glFinish();
    };
    for (int I = 0; I < 3; ++I)
        Frame();
    std::vector<double> Ms;
    for (int I = 0; I < 30; ++I) {
        const auto Start = std::chrono::steady_clock::now();
        Frame();
        Ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    for (auto& Svg : Widgets)
        Svg->Destroy();
    Renderer.Destroy();
    p = nullptr;
    std::sort(Ms.begin(), Ms.end());
    return Ms[Ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    namespace fs = std::filesystem;
    const fs::path Theme = "/usr/share/icons/Adwaita";
    std::error_code Error;
    for (fs::recursive_directory_iterator It(Theme, Error), End; !Error && It != End; It.increment(Error))
        if (It->is_regular_file() && It->path().extension() == ".svg") {
            std::ifstream In(It->path(), std::ios::binary);
            gIcons.emplace_back(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
        }
    if (gIcons.empty()) {
        std::fprintf(stderr, "no icons under %s: install adwaita-icon-theme (scripts/install-deps.sh)\n",
                     Theme.c_str());
        return 1;
    }
    std::size_t Points = 0;
    for (const std::string& Text : gIcons)
        Points += ParseOurs(Text);
    std::printf("svg parse_icons: %zu icons, mean flattened points per icon %.1f\n", gIcons.size(),
                static_cast<double>(Points) / static_cast<double>(gIcons.size()));

    for (const auto& [Name, Fn] : {std::pair{"svg/parse_icons/ours", &BM_Ours}, std::pair{"svg/parse_icons/librsvg", &BM_Librsvg}})
        benchmark::RegisterBenchmark(Name, Fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(5)->ReportAggregatesOnly(true);

    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    // The same icons as files for the widgets: the first 100 of the theme.
    std::vector<std::string> Paths;
    Error.clear();
    for (fs::recursive_directory_iterator It(Theme, Error), End; !Error && It != End; It.increment(Error))
        if (It->is_regular_file() && It->path().extension() == ".svg")
            Paths.push_back(It->path().string());
    std::sort(Paths.begin(), Paths.end());
    if (Paths.size() > 100)
        Paths.resize(100);
    const double FrameMs = FrameOf100Widgets(Paths);
    if (FrameMs >= 0.0)
        std::printf("svg frame_100_widgets ms=%.3f\n", FrameMs);

    const auto Ours = Reporter.Medians.find("svg/parse_icons/ours");
    const auto Theirs = Reporter.Medians.find("svg/parse_icons/librsvg");
    if (Ours != Reporter.Medians.end() && Theirs != Reporter.Medians.end() && Theirs->second > 0)
        std::printf("ratio svg parse_icons ours/librsvg=%.3f\n", Ours->second / Theirs->second);
    return 0;
}
