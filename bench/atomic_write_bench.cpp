// Cost of an atomic replacement (write, fsync, rename, directory fsync) by content size.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "services/json_file_utils.h"

namespace {

// Times repeated atomic replacement of one file, with raw bytes and with a JSON object, in a
// folder named after the process id. Both benchmarks build their content before the timed loop and
// use the same folder, so they must not run at the same time.
std::string BenchDir()
{
    const char* Base = std::getenv("TMPDIR");
    return std::string(Base && *Base ? Base : "/tmp") + "/tarvik-bench-" + std::to_string(::getpid());
}

void BM_WriteFileAtomically(benchmark::State& State)
{
    const std::string Dir = BenchDir();
    const std::string Content(static_cast<std::size_t>(State.range(0)), 'x');
    for (auto _ : State)
        benchmark::DoNotOptimize(tarvik_io::WriteFileAtomically(Dir + "/target.bin", Content.data(), Content.size()));
    State.SetBytesProcessed(static_cast<int64_t>(State.iterations()) * State.range(0));
    // Runs after the loop, so the removal is not timed and the next run starts without an old
    // target.
    std::filesystem::remove_all(Dir);
}
BENCHMARK(BM_WriteFileAtomically)->Arg(256)->Arg(64 << 10)->Arg(4 << 20)->Unit(benchmark::kMicrosecond);

void BM_WriteJsonAtomically(benchmark::State& State)
{
    const std::string Dir = BenchDir();
    nlohmann::json Root = nlohmann::json::object();
    // An argument of 80 gives the keys action_0 to action_79, each an object with a number and an
    // array of two strings.
    for (int Index = 0; Index < State.range(0); ++Index)
        Root["action_" + std::to_string(Index)] = {{"key", Index}, {"mods", {"ctrl", "shift"}}};
    for (auto _ : State)
        benchmark::DoNotOptimize(tarvik_io::WriteJsonAtomically(Dir + "/bindings.json", Root));
    std::filesystem::remove_all(Dir);
}
BENCHMARK(BM_WriteJsonAtomically)->Arg(80)->Arg(5000)->Unit(benchmark::kMicrosecond);

} // namespace
