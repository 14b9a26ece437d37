// Cost of laying out warm text lines (fonts, atlas and glyphs already made) on the recording
// renderer, so the figure is the text renderer's own work: an 80-character ASCII line, and a
// 40-character line mixing Latin letters and CJK characters.
#include <filesystem>
#include <string>

#include <benchmark/benchmark.h>

#include "build_paths.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "services/app_paths.h"
#include "temp_dir.h"
#include "text/ttf.h"

namespace {

constexpr int kPx = 16;

// A headless context, assets linking the build's fonts, a core with a 1920 x 1080 screen and
// the recording renderer.
struct Scene
{
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    tarvik_test::TempDir Root{"tarvik-text-bench"};
    tarvik_test::RecordingRend Rend;
    CoreSDL Screen;
    Core Base;
    TTF* Text = nullptr;
    bool bOk = false;

    Scene()
    {
        namespace fs = std::filesystem;
        fs::create_directories(Root / "assets");
        for (const auto& Entry : fs::directory_iterator(tarvik_test::BuildPath("assets")))
            fs::create_symlink(Entry.path(), fs::path(Root / "assets") / Entry.path().filename());
        AppPaths::SetDefaultRoots(Root.Path(), Root / "assets", Root / "runtime");
        Screen.Width = 1920;
        Screen.Height = 1080;
        Base.pCoreSDL = &Screen;
        Base.pRend = &Rend;
        p = &Base;
        Text = new TTF;
        bOk = GL.Ok() && Text->Init();
    }
    ~Scene()
    {
        delete Text;
        p = nullptr;
    }
};

void RunLine(benchmark::State& State, const std::string& Line)
{
    Scene S;
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    const GLColor Colour(0.9f, 0.9f, 0.9f, 1.0f);
    S.Text->Text3DL(Line.c_str(), -1.0f, 0.0f, 0.0f, kPx, Colour); // warm: glyphs made here
    S.Rend.Clear();
    for (auto _ : State) {
        S.Text->Text3DL(Line.c_str(), -1.0f, 0.0f, 0.0f, kPx, Colour);
        // The recorder keeps every call; empty it now and then, inside the timing.
        if (S.Rend.Calls().size() > 3000)
            S.Rend.Clear();
    }
    State.SetItemsProcessed(State.iterations() * std::int64_t(Line.size()));
}

void BM_AsciiLine80(benchmark::State& State)
{
    std::string Line;
    while (Line.size() < 80)
        Line += "The quick brown fox jumps over the lazy dog. ";
    Line.resize(80);
    RunLine(State, Line);
}

void BM_MixedLatinCjkLine40(benchmark::State& State)
{
    // 20 Latin letters and 20 CJK characters, alternating in groups of four.
    const char* Latin = "Tarv";
    const char* Cjk[] = {"\xE6\x96\x87", "\xE5\xAD\x97", "\xE4\xB8\xAD", "\xE6\xB5\x8B"};
    std::string Line;
    for (int Group = 0; Group < 5; ++Group) {
        Line += Latin;
        for (const char* Character : Cjk)
            Line += Character;
    }
    RunLine(State, Line);
}

} // namespace

BENCHMARK(BM_AsciiLine80)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MixedLatinCjkLine40)->Unit(benchmark::kMicrosecond);
