// The text area's text model on 64 KB texts, each measured side by side with its yardstick
// in one run; after the run:
//   ratio textarea wrap_64k ours/fold=<x>
//     WrappedDisplayRowCount of mixed ASCII and CJK lines at 80 columns against coreutils'
//     "fold -w 80" over the same bytes (a process per run, as a user would call it); the row
//     counts of a printable-ASCII text are checked equal first.
//   ratio textarea token_search bounded/unbounded=<x>
//     one visible-text projection of a 64 KB line of "{" with the token search bounded to the
//     longest token against the search for "}" through the whole text; outputs identical.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "../tests/widgets/textarea/textarea_access.h"
#include "bench_report.h"
#include "core/core.h"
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

BENCHMARK(BM_WrapOurs)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_WrapFold)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TokenSearchBounded)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_TokenSearchUnbounded)->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);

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
    return bOk;
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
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
    return 0;
}
