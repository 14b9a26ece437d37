// The text area's text model on 64 KB texts, each measured side by side with its yardstick
// in one run; after the run:
//   ratio textarea wrap_64k ours/fold=<x>
//     WrappedDisplayRowCount of mixed ASCII and CJK lines at 80 columns against coreutils'
//     "fold -w 80" over the same bytes (a process per run, as a user would call it); the row
//     counts of a printable-ASCII text are checked equal first.
//   ratio textarea token_search bounded/unbounded=<x>
//     one visible-text projection of a 64 KB line of "{" with the token search bounded to the
//     longest token against the search for "}" through the whole text; outputs identical.
//   textarea frame_64k_wrap recording_ms=<x> gl_ms=<y>
//     one frame of a 64 KB text, word wrap on, 40 rows shown, on the recording renderer and
//     on the shell's GL renderer in a headless context, both with the real text renderer;
//   textarea keystroke_to_frame ms=<x>
//     a character typed at offset 0 of that text, then the next frame (GL renderer);
//   ratio textarea frame_64k_wrap cached/uncached=<x>
//     the recording frame with the row cache against the same frame without it; the draw
//     calls of both are checked identical first.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "bench_args.h"
#include "../tests/widgets/textarea/textarea_access.h"
#include "bench_report.h"
#include "core/core.h"
#include "gl_fixture.h"
#include "recording_rend.h"
#include "shell/gl_rend.h"
#include "text/ttf.h"
#include "text_env.h"
#include "widgets/gltextarea_internal.h"

namespace {

using A = GLTextAreaAccess;
constexpr int kColumns = 80;
constexpr size_t kBytes = 64 * 1024;

CoreSDL gScreen;
Core gRoot;

void InstallCore()
{
    gScreen.Width = 1000;
    gScreen.Height = 500;
    gRoot.pCoreSDL = &gScreen;
    p = &gRoot;
}

// Lines of 20..180 columns; every third of CJK (2 columns each) mixed with ASCII.
std::string MakeText(bool bCjk)
{
    std::string S;
    std::uint32_t Seed = 7;
    while (S.size() < kBytes) {
        Seed = Seed * 1664525u + 1013904223u;
        const int Length = 20 + int(Seed >> 24) % 160;
        const bool bWide = bCjk && (Seed >> 8) % 3 == 0;
        for (int c = 0; c < Length; ++c) {
            if (bWide && c % 4 != 3)
                S += "\xE4\xB8\xAD"; // U+4E2D
            else
                S.push_back(char('!' + (c * 7 + int(Seed >> 16)) % 94));
        }
        S.push_back('\n');
    }
    S.resize(kBytes);
    // No line break at the end, no cut character: fold's lines and our rows count alike.
    while (!S.empty() && (static_cast<unsigned char>(S.back()) >= 0x80 || S.back() == '\n'))
        S.pop_back();
    return S;
}

// A text area whose rows are kColumns wide (FontPx 20 without a text renderer: 0.02 per column).
void Place(GLTextArea& T, const std::string& Text)
{
    T.FontPx = 20;
    T.PaddingPx = 0.0;
    T.MaxLength = int(Text.size()) + 1;
    T.LX1 = -1.0, T.LX2 = -1.0 + (kColumns + 0.5) * 0.02, T.LY1 = 1.0, T.LY2 = -1.0;
    T.SetText(Text, false);
}

std::string WriteTemp(const std::string& Text)
{
    char Path[] = "/tmp/textarea_benchXXXXXX";
    const int Fd = mkstemp(Path);
    if (Fd < 0)
        std::abort();
    close(Fd);
    std::ofstream(Path, std::ios::binary) << Text;
    return Path;
}

// Lines fold writes: its line breaks, plus a last line without one.
long FoldRows(const std::string& Path)
{
    const std::string Command = "fold -w " + std::to_string(kColumns) + " '" + Path + "'";
    FILE* Pipe = popen(Command.c_str(), "r");
    if (!Pipe)
        std::abort();
    long Rows = 0;
    int Last = '\n';
    char Buffer[65536];
    for (size_t n; (n = fread(Buffer, 1, sizeof Buffer, Pipe)) > 0;)
        for (size_t i = 0; i < n; ++i)
            Rows += Buffer[i] == '\n', Last = Buffer[i];
    if (pclose(Pipe) != 0)
        std::abort();
    return Rows + (Last != '\n' ? 1 : 0);
}

void BM_WrapOurs(benchmark::State& State)
{
    InstallCore();
    GLTextArea T;
    Place(T, MakeText(true));
    // The wrap itself, every time: the row cache would answer from memory.
    A::SetRowCache(T, false);
    for (auto _ : State)
        benchmark::DoNotOptimize(A::RowCount(T));
    State.counters["rows"] = A::RowCount(T);
}

void BM_WrapFold(benchmark::State& State)
{
    const std::string Path = WriteTemp(MakeText(true));
    long Rows = 0;
    for (auto _ : State)
        benchmark::DoNotOptimize(Rows = FoldRows(Path));
    State.counters["rows"] = double(Rows);
    std::remove(Path.c_str());
}

// The projection as first written: the closing brace looked for through the whole text.
void UnboundedProjection(const std::string& Text, std::string& Visible, std::vector<int>& Raw)
{
    Visible.clear();
    Raw.clear();
    const int End = int(Text.size());
    for (int i = 0; i < End;) {
        if (Text[size_t(i)] == '{') {
            const size_t Close = Text.find('}', size_t(i) + 1);
            if (Close != std::string::npos && int(Close) < End &&
                GLTextAreaText::MatchInlineColorToken(Text, i, int(Close) + 1)) {
                i = int(Close) + 1;
                continue;
            }
        }
        Visible.push_back(Text[size_t(i)]);
        Raw.push_back(i);
        ++i;
    }
}

const std::string& Braces()
{
    static const std::string S(kBytes, '{');
    return S;
}

void BM_TokenSearchBounded(benchmark::State& State)
{
    std::string Visible;
    std::vector<int> Raw;
    for (auto _ : State) {
        GLTextAreaText::BuildDisplayProjectionForRange(Braces(), 0, int(kBytes), &Visible, &Raw);
        benchmark::DoNotOptimize(Visible.data());
    }
}

void BM_TokenSearchUnbounded(benchmark::State& State)
{
    std::string Visible;
    std::vector<int> Raw;
    for (auto _ : State) {
        UnboundedProjection(Braces(), Visible, Raw);
        benchmark::DoNotOptimize(Visible.data());
    }
}

// ---- Frames ---------------------------------------------------------------------------------

constexpr int kW = 1280, kH = 800;

// A headless context, the build's fonts, a core with a kW x kH screen, both renderers and a
// text area of 64 KB with 40 rows shown. The context draws into a small target, as the table
// benchmark's does: what is measured is the widget and the renderer, not the software
// rasteriser filling a full-size frame.
struct FrameScene
{
    tarvik_test::HeadlessGL GL{3, 3, 64, 64};
    text_test::AssetsRoot Assets;
    tarvik_test::RecordingRend Recording;
    GLRend Real;
    CoreSDL Screen;
    Core Base;
    GLTextArea Area;
    bool bOk = false;

    FrameScene()
    {
        Screen.Width = kW;
        Screen.Height = kH;
        Base.pCoreSDL = &Screen;
        Base.pRend = &Recording;
        p = &Base;
        // One text renderer, the GL renderer's own, for both.
        bOk = GL.Ok() && Real.Init() && Real.pTTF && Real.pTTF->GetCellHeight(14) > 0;
        GL.Bind();
        Recording.pTTF = Real.pTTF;
        if (!bOk)
            return;
        Area.Init();
        Area.FontPx = 14;
        Area.bHasFocus = true;
        Area.SetText(MakeText(true), false);
        Area.LX1 = -0.95, Area.LX2 = 0.6, Area.LY1 = 0.95;
        Area.LY2 = Area.LY1 - 40.5 * A::RowHeight(Area) - 2.0 * Area.PaddingPx / kH;
        Area.CursorPos = int(Area.Text.size()) / 2;
        Area.SetTextSelection(Area.CursorPos - 500, Area.CursorPos);
    }
    ~FrameScene()
    {
        if (bOk) {
            Area.Destroy();
            Real.Destroy();
        }
        p = nullptr;
    }
    void RecordingFrame()
    {
        Base.pRend = &Recording;
        Recording.Clear();
        Recording.beginFrame();
        Area.Render(Area.LX1, Area.LY1, Area.LX2, Area.LY2, 0.0, 0.0);
        Recording.endFrame();
    }
    void GLFrame()
    {
        Base.pRend = &Real;
        Real.BeginScreenFrame(kW, kH);
        Real.beginFrame();
        Area.Render(Area.LX1, Area.LY1, Area.LX2, Area.LY2, 0.0, 0.0);
        Real.endFrame();
        Real.EndScreenFrame();
        glFinish();
    }
};

void FrameRecording(benchmark::State& State, bool bCache)
{
    FrameScene S;
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    A::SetRowCache(S.Area, bCache);
    S.RecordingFrame(); // warm: glyphs made here
    for (auto _ : State)
        S.RecordingFrame();
    State.counters["rows"] = A::VisibleRows(S.Area);
}

void BM_FrameRecordingCached(benchmark::State& State)
{
    FrameRecording(State, true);
}

void BM_FrameRecordingUncached(benchmark::State& State)
{
    FrameRecording(State, false);
}

void BM_FrameGL(benchmark::State& State)
{
    FrameScene S;
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    S.GLFrame();
    for (auto _ : State)
        S.GLFrame();
}

void BM_KeystrokeToFrame(benchmark::State& State)
{
    FrameScene S;
    if (!S.bOk) {
        State.SkipWithError("no headless GL or fonts");
        return;
    }
    S.Area.MaxLength = 1 << 20;
    S.GLFrame();
    for (auto _ : State) {
        S.Area.CursorPos = 0;
        S.Area.ClearTextSelection();
        S.Area.HandleTextInput("x");
        S.GLFrame();
    }
}

BENCHMARK(BM_WrapOurs)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapFold)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TokenSearchBounded)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TokenSearchUnbounded)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRecordingCached)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameRecordingUncached)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_FrameGL)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_KeystrokeToFrame)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

// Row counts of a printable-ASCII text agree with fold's; both projections agree, on the
// braces and on a log line with tokens.
bool CheckOutputs()
{
    InstallCore();
    GLTextArea T;
    const std::string Ascii = MakeText(false);
    Place(T, Ascii);
    const std::string Path = WriteTemp(Ascii);
    const long Fold = FoldRows(Path);
    std::remove(Path.c_str());
    const long Ours = A::RowCount(T);
    std::printf("textarea wrap_64k ascii rows ours=%ld fold=%ld\n", Ours, Fold);
    bool bOk = Ours == Fold;
    for (const std::string& S : {Braces(), std::string("{red}err{-} {#00ff80}ok{-} {{x}} {} {magenta}") + Braces()}) {
        std::string V1, V2;
        std::vector<int> R1, R2;
        GLTextAreaText::BuildDisplayProjectionForRange(S, 0, int(S.size()), &V1, &R1);
        UnboundedProjection(S, V2, R2);
        bOk = bOk && V1 == V2 && R1 == R2;
    }
    std::printf("textarea token_search outputs %s\n", bOk ? "identical" : "DIFFER");

    // The row cache changes no draw call.
    FrameScene F;
    if (F.bOk) {
        const auto Calls = [&](bool bCache) {
            A::SetRowCache(F.Area, bCache);
            F.RecordingFrame();
            std::string Log;
            for (const auto& Call : F.Recording.Calls()) {
                Log += Call.Name;
                for (float a : Call.Args)
                    Log.append(" ").append(std::to_string(a));
                for (const auto& Q : Call.Quads)
                    Log.append(" ").append(std::to_string(Q.X1)).append(",").append(std::to_string(Q.Y1));
                Log += "\n";
            }
            return Log;
        };
        Calls(true); // the first frame scrolls to the caret and starts the blink
        const std::string Cached = Calls(true), Uncached = Calls(false);
        const bool bSame = !Cached.empty() && Cached == Uncached;
        std::printf("textarea frame_64k_wrap draw calls cached/uncached %s\n", bSame ? "identical" : "DIFFER");
        bOk = bOk && bSame;
    }
    return bOk;
}

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    if (!CheckOutputs())
        return 1;
    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    const auto Ratio = [&](const char* Line, const char* Num, const char* Den) {
        const auto N = Reporter.Medians.find(Num), D = Reporter.Medians.find(Den);
        if (N != Reporter.Medians.end() && D != Reporter.Medians.end() && D->second > 0)
            std::printf("%s=%.4f\n", Line, N->second / D->second);
    };
    Ratio("ratio textarea wrap_64k ours/fold", "BM_WrapOurs", "BM_WrapFold");
    Ratio("ratio textarea token_search bounded/unbounded", "BM_TokenSearchBounded", "BM_TokenSearchUnbounded");
    const auto Ms = [&](const char* Name) {
        const auto It = Reporter.Medians.find(Name);
        return It == Reporter.Medians.end() ? -1.0 : It->second / 1000.0;
    };
    std::printf("textarea frame_64k_wrap recording_ms=%.3f gl_ms=%.3f\n", Ms("BM_FrameRecordingCached"),
                Ms("BM_FrameGL"));
    std::printf("textarea keystroke_to_frame ms=%.3f\n", Ms("BM_KeystrokeToFrame"));
    Ratio("ratio textarea frame_64k_wrap cached/uncached", "BM_FrameRecordingCached", "BM_FrameRecordingUncached");
    return 0;
}
