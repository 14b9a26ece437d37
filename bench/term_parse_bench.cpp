// The terminal's interpreter in-process: bytes per second of ProcessBytes on an 80 x 24 view,
// fed in 4096-byte blocks as the reader thread reads them, one benchmark per stream of
// tests/tools/terminal/term_streams.h (seq, dense, region, cjk):
//   build/bench/term_parse_bench
//   build/bench/term_parse_bench --write-streams DIR   writes DIR/seq, dense, region, cjk
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "bench_args.h"
#include "../tests/tools/terminal/term_streams.h"
#include "tools/glterminalwindow.h"

namespace {

// The first call builds all four streams, whichever name is asked for; later calls hand out
// references to the same strings, which last until the program ends. A name that matches none of
// the three tests yields the cjk stream.
const std::string& Stream(const std::string& Name)
{
    static const std::string Seq = term_streams::Seq();
    static const std::string Dense = term_streams::Dense();
    static const std::string Region = term_streams::Region();
    static const std::string Cjk = term_streams::Cjk();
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
    // Fetched ahead of the timed loop, so generating the streams is not measured.
    const std::string& Bytes = Stream(Name);
    // One view serves all iterations: each pass after the first starts from the grid and parser
    // state the previous one left.
    GLTerminalView View(1);
    View.ResizeGrid(24, 80);
    for (auto _ : State) {
        // Cuts fall purely by byte count, so a multi-byte character or escape sequence may be
        // split across two calls. A 10000-byte stream goes in as 4096, 4096 and 1808 bytes.
        for (size_t i = 0; i < Bytes.size(); i += 4096) {
            // Taken and released once per block, so the locking is part of the measured time.
            std::lock_guard<std::mutex> Lock(View.Mutex);
            View.ProcessBytes(Bytes.data() + i, std::min<size_t>(4096, Bytes.size() - i));
        }
        benchmark::DoNotOptimize(View.Grid.data());
    }
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * static_cast<int64_t>(Bytes.size()));
    State.counters["stream_bytes"] = static_cast<double>(Bytes.size());
}

// The second argument only names the benchmark (BM_Parse/seq); the string after it selects the
// stream, so the two must be kept in step.
BENCHMARK_CAPTURE(BM_Parse, seq, std::string("seq"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, dense, std::string("dense"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, region, std::string("region"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Parse, cjk, std::string("cjk"))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    const bench::Args Args = bench::InitBenchmark(
        argc, argv, {{"--write-streams", "DIR", "writes the four input streams into DIR (for other terminals) and ends"}});
    if (Args.Has("--write-streams")) {
        for (const char* Name : {"seq", "dense", "region", "cjk"}) {
            const std::string Path = Args.Value("--write-streams") + "/" + Name;
            // Opening creates no folders: with DIR missing, the run ends with status 1 at the
            // first stream.
            std::ofstream File(Path, std::ios::binary | std::ios::trunc);
            File.write(Stream(Name).data(), static_cast<std::streamsize>(Stream(Name).size()));
            if (!File.good()) {
                std::fprintf(stderr, "term_parse_bench: cannot write %s\n", Path.c_str());
                return 1;
            }
        }
        return 0;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
