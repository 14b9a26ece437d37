// PipeWire output: one file played through PipeWirePlayer and through pw-play on the null
// sink of a private PipeWire session (started here), side by side in one run. Prints both
// wall times, their ratio, and how far the player's presented clock drifted from
// CLOCK_MONOTONIC while it played.
//   build/bench/pipewire_output_bench           a 30 s file
//   build/bench/pipewire_output_bench --quick   a 3 s file
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.h"
#include "bench_process.h"
#include "deck/pipewire_player.h"
#include "pipewire_peer.h"

namespace {

using tarvik_test::MonotonicSeconds;

bool MakeFile(const std::string& Path, double Seconds)
{
    return bench::RunProgram(bench::FfmpegArgs({"-f", "lavfi", "-i",
                                                "sine=f=440:sample_rate=48000:d=" + std::to_string(Seconds), "-ac",
                                                "2", "-c:a", "pcm_f32le", Path}));
}

struct OurRun
{
    double WallSeconds = -1;
    double DriftMs = 0;
};

// Pushes the file in 10 ms blocks, keeping at most half a second queued (as the deck's
// workers pace themselves), until the presented clock has passed its end.
OurRun PlayOurs(const tarvik_test::WavAudio& Audio)
{
    OurRun Run;
    PipeWirePlayer Player;
    if (!Player.Init(Audio.SampleRate, Audio.Channels))
        return Run;
    const std::size_t FrameBytes = static_cast<std::size_t>(Audio.Channels) * sizeof(float);
    const std::size_t Block = static_cast<std::size_t>(Audio.SampleRate / 100) * FrameBytes;
    const auto* Bytes = reinterpret_cast<const std::uint8_t*>(Audio.Samples.data());
    const std::size_t Total = Audio.Samples.size() * sizeof(float);
    const double Duration = static_cast<double>(Audio.Frames()) / Audio.SampleRate;

    std::size_t Pushed = std::min(Total, Block * 10);
    Player.PushBytes(Bytes, Pushed);
    const double Start = MonotonicSeconds();
    Player.SetActive(true);
    double FirstMono = -1, FirstPresented = 0, Presented = 0;
    while (true) {
        while (Pushed < Total && Player.QueuedSeconds() < 0.5) {
            const std::size_t Count = std::min(Block, Total - Pushed);
            Player.PushBytes(Bytes + Pushed, Count);
            Pushed += Count;
        }
        double Queued = 0;
        Player.GetStreamTime(&Presented, &Queued);
        const double Now = MonotonicSeconds();
        // Before the first cycle the record carries the idle driver's clock; the drift is
        // measured from the first reading on the sink's own clock.
        if (FirstMono < 0 && Presented > 0.05 && Presented < 1.0) {
            FirstMono = Now;
            FirstPresented = Presented;
        }
        if (Pushed == Total && FirstMono >= 0 && Presented >= Duration) {
            Run.WallSeconds = Now - Start;
            Run.DriftMs = ((Presented - FirstPresented) - (Now - FirstMono)) * 1000.0;
            break;
        }
        if (Now - Start > Duration * 3 + 30)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Run;
}

} // namespace

int main(int argc, char** argv)
{
    const bool Quick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const double Seconds = Quick ? 3.0 : 30.0;

    tarvik_test::PipeWirePeer Peer;
    std::string Error;
    if (!Peer.Start(&Error)) {
        std::fprintf(stderr, "pipewire_output_bench: %s\n", Error.c_str());
        return 1;
    }
    const std::string File = Peer.RuntimeDir() + "/bench.wav";
    tarvik_test::WavAudio Audio;
    if (!MakeFile(File, Seconds) || !tarvik_test::ReadWav(File, Audio, &Error)) {
        std::fprintf(stderr, "pipewire_output_bench: cannot make the %.0f s file: %s\n", Seconds, Error.c_str());
        return 1;
    }

    const OurRun Ours = PlayOurs(Audio);
    if (Ours.WallSeconds < 0) {
        std::fprintf(stderr, "pipewire_output_bench: PipeWirePlayer did not play the file\n");
        return 1;
    }
    const double PlayStart = MonotonicSeconds();
    std::string Output;
    if (!Peer.RunTool({"pw-play", "--target", Peer.SinkName(), File}, &Output, static_cast<int>(Seconds * 3000 + 30000))) {
        std::fprintf(stderr, "pipewire_output_bench: pw-play failed: %s\n", Output.c_str());
        return 1;
    }
    const double Theirs = MonotonicSeconds() - PlayStart;

    std::printf("pipewire_output file %.1f s: PipeWirePlayer %.3f s, pw-play %.3f s wall\n", Seconds, Ours.WallSeconds,
                Theirs);
    std::printf("ratio pipewire_output wall ours/pw-play=%.3f\n", Ours.WallSeconds / Theirs);
    std::printf("drift pipewire_output presented-monotonic ms=%.3f\n", Ours.DriftMs);
    return 0;
}
