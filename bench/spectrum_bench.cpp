// The spectrum analyser's analysis: the tabled form the widget runs against the direct DFT
// sums of the test support, on the same blocks (a 1 kHz tone, white noise, a 2048-sample
// slice of a music-like chirp that ffmpeg makes, and a 700-sample block), best of five runs
// each, with the largest difference of their 48 targets. One more line times FFmpeg's av_tx
// 2048-point real FFT for scale. While paused the deck analyses on every frame, so ours_us
// over 16.7 ms is the share of a 60 Hz frame it costs then.
//   build/bench/spectrum_bench           five repetitions of at least 0.2 s
//   build/bench/spectrum_bench --quick   two of at least 0.02 s
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/mem.h>
#include <libavutil/tx.h>
}

#include "bench_args.h"
#include "bench_report.h"
#include "deck_ui/diduro_spectrum_analyzer_internal.h"
#include "spectrum_direct.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct SpectrumBlock
{
    std::string Name;
    std::vector<float> Samples;
};

std::vector<float> SpectrumTone(double Hz, std::size_t Count)
{
    std::vector<float> Out(Count);
    for (std::size_t n = 0; n < Count; ++n)
        Out[n] = float(0.5 * std::sin(6.283185307179586 * Hz * double(n) / 48000.0));
    return Out;
}

std::vector<float> SpectrumNoise(std::size_t Count)
{
    std::mt19937 Random(17);
    std::uniform_real_distribution<float> Uniform(-0.5f, 0.5f);
    std::vector<float> Out(Count);
    for (float& S : Out)
        S = Uniform(Random);
    return Out;
}

// Two seconds of three rising partials over a low drone, mono float at 48 kHz, from ffmpeg's
// aevalsrc; the slice from 1 s on. Empty when ffmpeg does not run.
std::vector<float> SpectrumChirpSlice(const fs::path& Scratch)
{
    const std::string Raw = (Scratch / "chirp.f32").string();
    std::vector<std::string> Args = {
        "ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
        "aevalsrc=0.4*sin(2*PI*(110*t+180*t*t))+0.25*sin(2*PI*(330*t+540*t*t))+0.15*sin(2*PI*(2200*t+900*t*t))"
        "+0.1*sin(2*PI*55*t):s=48000:d=2",
        "-ac", "1", "-f", "f32le", Raw};
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t Pid = 0;
    const int Spawned = ::posix_spawnp(&Pid, "ffmpeg", &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    int Status = 0;
    if (Spawned != 0 || ::waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
        return {};
    std::ifstream In(Raw, std::ios::binary);
    std::vector<float> All(96000);
    In.read(reinterpret_cast<char*>(All.data()), std::streamsize(All.size() * sizeof(float)));
    if (In.gcount() != std::streamsize(All.size() * sizeof(float)))
        return {};
    return std::vector<float>(All.begin() + 48000, All.begin() + 48000 + 2048);
}

double SpectrumMaxDiff(const DIDuroSpectrum::Targets& A, const DIDuroSpectrum::Targets& B)
{
    double Max = 0.0;
    for (std::size_t b = 0; b < A.size(); ++b)
        Max = std::max(Max, std::fabs(double(A[b]) - double(B[b])));
    return Max;
}

} // namespace

int main(int argc, char** argv)
{
    // Plain text, so that the ratio lines after the run start clean.
    const bool bQuick = bench::InitBenchmark(argc, argv, {bench::kQuick}, {"--benchmark_color=false"}).Has("--quick");
    const fs::path Scratch = fs::temp_directory_path() / ("tarvik-spectrum-bench-" + std::to_string(::getpid()));
    fs::create_directories(Scratch);

    std::vector<SpectrumBlock> Blocks = {{"tone1k", SpectrumTone(1000.0, 2048)}, {"noise", SpectrumNoise(2048)}};
    std::vector<float> Chirp = SpectrumChirpSlice(Scratch);
    if (Chirp.empty())
        std::fprintf(stderr, "spectrum_bench: ffmpeg made no chirp; that block is left out\n");
    else
        Blocks.push_back({"chirp", std::move(Chirp)});
    Blocks.push_back({"short700", SpectrumNoise(700)});
    fs::remove_all(Scratch);

    const int Repetitions = bQuick ? 2 : 5;
    const double MinTime = bQuick ? 0.02 : 0.2;
    for (const SpectrumBlock& Block : Blocks) {
        const SpectrumBlock* B = &Block;
        benchmark::RegisterBenchmark(("spectrum_analysis/ours/" + B->Name).c_str(),
                                     [B](benchmark::State& State) {
                                         // The plan is kept as the widget keeps it.
                                         DIDuroSpectrum::Plan Cache;
                                         for (auto _ : State) {
                                             DIDuroSpectrum::Targets T =
                                                 DIDuroSpectrum::Analyse(B->Samples.data(), B->Samples.size(), Cache);
                                             benchmark::DoNotOptimize(T);
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(Repetitions)
            ->MinTime(MinTime)
            ->ComputeStatistics("min", MedianReporter::BestOfRuns);
        benchmark::RegisterBenchmark(("spectrum_analysis/direct/" + B->Name).c_str(),
                                     [B](benchmark::State& State) {
                                         for (auto _ : State) {
                                             DIDuroSpectrum::Targets T = spectrum_test::DirectSpectrumTargets(
                                                 B->Samples.data(), B->Samples.size());
                                             benchmark::DoNotOptimize(T);
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(Repetitions)
            ->MinTime(MinTime)
            ->ComputeStatistics("min", MedianReporter::BestOfRuns);
    }

    // FFmpeg's real FFT of 2048 points, for scale: what one fast transform of the block costs.
    AVTXContext* Tx = nullptr;
    av_tx_fn TxFn = nullptr;
    const float Scale = 1.0f;
    const bool bTx = av_tx_init(&Tx, &TxFn, AV_TX_FLOAT_RDFT, 0, 2048, &Scale, 0) == 0;
    float* TxIn = static_cast<float*>(av_malloc(2048 * sizeof(float)));
    AVComplexFloat* TxOut = static_cast<AVComplexFloat*>(av_malloc(1025 * sizeof(AVComplexFloat)));
    if (bTx && TxIn && TxOut) {
        const std::vector<float> Noise = SpectrumNoise(2048);
        std::copy(Noise.begin(), Noise.end(), TxIn);
        benchmark::RegisterBenchmark("spectrum_analysis/av_tx_rdft2048",
                                     [Tx, TxFn, TxIn, TxOut](benchmark::State& State) {
                                         for (auto _ : State) {
                                             TxFn(Tx, TxOut, TxIn, sizeof(float));
                                             benchmark::DoNotOptimize(TxOut[7]);
                                         }
                                     })
            ->Unit(benchmark::kMicrosecond)
            ->Repetitions(Repetitions)
            ->MinTime(MinTime)
            ->ComputeStatistics("min", MedianReporter::BestOfRuns);
    }

    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    for (const SpectrumBlock& Block : Blocks) {
        const auto Ours = Reporter.Bests.find("spectrum_analysis/ours/" + Block.Name);
        const auto Direct = Reporter.Bests.find("spectrum_analysis/direct/" + Block.Name);
        if (Ours == Reporter.Bests.end() || Direct == Reporter.Bests.end() || Direct->second <= 0.0)
            continue;
        DIDuroSpectrum::Plan Cache;
        const double Diff = SpectrumMaxDiff(DIDuroSpectrum::Analyse(Block.Samples.data(), Block.Samples.size(), Cache),
                                            spectrum_test::DirectSpectrumTargets(Block.Samples.data(),
                                                                                 Block.Samples.size()));
        std::printf("ratio spectrum_analysis block=%s ours_us=%.1f direct_us=%.1f ours/direct=%.4f maxdiff=%.2g\n",
                    Block.Name.c_str(), Ours->second, Direct->second, Ours->second / Direct->second, Diff);
        std::printf("spectrum_analysis block=%s: %.2f%% of a 16.7 ms frame while paused\n", Block.Name.c_str(),
                    100.0 * Ours->second / 16700.0);
    }
    const auto Fft = Reporter.Bests.find("spectrum_analysis/av_tx_rdft2048");
    if (Fft != Reporter.Bests.end())
        std::printf("scale spectrum_analysis av_tx_rdft2048_us=%.2f\n", Fft->second);
    av_free(TxIn);
    av_free(TxOut);
    av_tx_uninit(&Tx);
    return 0;
}
