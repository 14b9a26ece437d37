// The terminal's interpreter in-process: bytes per second of ProcessBytes on an 80 x 24 view,
// fed in 4096-byte blocks as the reader thread reads them, one benchmark per stream:
//   seq     the output of `seq -f 'the quick brown fox jumps over the lazy dog %g' 100000`,
//           byte for byte (4,988,895 bytes; line feeds without carriage returns)
//   dense   104 full repaints: ESC[H, then every cell CSI 38;5;f;48;5;b;1;3;4m and a letter
//   region  lines scrolling inside the scroll region 5..20
//   cjk     lines of wide characters
//   build/bench/term_parse_bench
//   build/bench/term_parse_bench --write-streams DIR   writes DIR/seq, dense, region, cjk
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "tools/glterminalwindow.h"

namespace {

std::string SeqStream()
{
    std::string Out;
    Out.reserve(5000000);
    char Line[96];
    for (int i = 1; i <= 100000; ++i) {
        const int Length =
            std::snprintf(Line, sizeof(Line), "the quick brown fox jumps over the lazy dog %g\n", static_cast<double>(i));
        Out.append(Line, static_cast<size_t>(Length));
    }
    return Out;
}

std::string DenseStream()
{
    std::mt19937 Random(20261217u);
    std::uniform_int_distribution<int> Colour(0, 255);
    std::string Out;
    char Cell[64];
    for (int Repaint = 0; Repaint < 104; ++Repaint) {
        Out += "\x1b[H";
        for (int i = 0; i < 80 * 24; ++i) {
            const int f = Colour(Random);
            const int b = Colour(Random);
            const int Length = std::snprintf(Cell, sizeof(Cell), "\x1b[38;5;%d;48;5;%d;1;3;4m%c", f, b, 'A' + i % 26);
            Out.append(Cell, static_cast<size_t>(Length));
        }
    }
    return Out;
}

std::string RegionStream()
{
    std::string Out = "\x1b[2J\x1b[5;20r\x1b[20;1H";
    char Line[96];
    for (int i = 0; i < 100000; ++i) {
        const int Length = std::snprintf(Line, sizeof(Line), "scrolling inside the region, line %06d\r\n", i);
        Out.append(Line, static_cast<size_t>(Length));
    }
    return Out + "\x1b[r";
}

std::string CjkStream()
{
    std::string Out;
    for (int Line = 0; Line < 40000; ++Line) {
        for (int i = 0; i < 39; ++i)
            Out += CodepointToUtf8(0x4E00 + (Line * 7 + i) % 20000);
        Out += "\r\n";
    }
    return Out;
}

const std::string& Stream(const std::string& Name)
{
    static const std::string Seq = SeqStream();
    static const std::string Dense = DenseStream();
    static const std::string Region = RegionStream();
    static const std::string Cjk = CjkStream();
    if (Name == "seq")
        return Seq;
    if (Name == "dense")
        return Dense;
    if (Name == "region")
        return Region;
    return Cjk;
}

void BM_Parse(benchmark::State& State, const std::string& Name)
{
    const std::string& Bytes = Stream(Name);
    GLTerminalView View(1);
    View.ResizeGrid(24, 80);
    for (auto _ : State) {
        for (size_t i = 0; i < Bytes.size(); i += 4096) {
            std::lock_guard<std::mutex> Lock(View.Mutex);
            View.ProcessBytes(Bytes.data() + i, std::min<size_t>(4096, Bytes.size() - i));
        }
        benchmark::DoNotOptimize(View.Grid.data());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes.size()));
    State.counters["stream_bytes"] = static_cast<double>(Bytes.size());
}

BENCHMARK_CAPTURE(BM_Parse, seq, std::string("seq"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, dense, std::string("dense"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, region, std::string("region"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, cjk, std::string("cjk"))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--write-streams") != 0)
            continue;
        for (const char* Name : {"seq", "dense", "region", "cjk"}) {
            const std::string Path = std::string(argv[i + 1]) + "/" + Name;
            std::ofstream File(Path, std::ios::binary | std::ios::trunc);
            File.write(Stream(Name).data(), static_cast<std::streamsize>(Stream(Name).size()));
            if (!File.good()) {
                std::fprintf(stderr, "term_parse_bench: cannot write %s\n", Path.c_str());
                return 1;
            }
        }
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
