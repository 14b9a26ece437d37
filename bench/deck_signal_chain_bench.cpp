// The deck player's signal chain per block (ApplyEqualizer with ten non-flat bands, then
// ApplyGainAndPan, then CaptureSpectrumSamples) at 48 kHz stereo, side by side in one run
// with ten chained ffmpeg equalizer filters over the same raw float file (ffmpeg -benchmark).
// Both are timed in CPU seconds; printed as ns per stereo frame.
//   build/bench/deck_signal_chain_bench           30 s of noise
//   build/bench/deck_signal_chain_bench --quick   5 s
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_args.h"
#include "deck/diduro_audio_player.h"
#include "deck/diduro_audio_player_internal.h"

// Writes seeded noise to a raw file, runs the same samples through the player's chain in this
// thread and through an ffmpeg process, and compares CPU time per stereo frame. Our side reads the
// thread's CPU clock around the block loop; ffmpeg's figure is parsed from the log its stderr is
// sent to. Each side keeps the best of three runs. POSIX leaves it to the program to declare
// environ, which is passed on to ffmpeg.
extern char** environ;

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 1152; // an MP3 frame's worth, about what a decoder hands over
// Shared by both sides, so that each band does the same job in the player and in ffmpeg's chain.
const std::array<double, 10> kGains = {6, -4, 3, -8, 2, 5, -3, 7, -6, 4};

// Counts only the calling thread's CPU time: waiting is left out, and so is work done on other
// threads.
double ThreadCpuSeconds()
{
    timespec Now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &Now);
    return static_cast<double>(Now.tv_sec) + Now.tv_nsec / 1e9;
}

double OursSecondsPerFrame(const std::vector<float>& Input)
{
    const std::size_t Frames = Input.size() / 2;
    double Best = 1e30;
    for (int Run = 0; Run < 3; ++Run) {
        // The blocks are handed over as writable pointers into this copy, so each run starts from
        // the untouched noise and not from the previous run's output.
        std::vector<float> Samples = Input;
        DIDuroAudioPlayer Player; // a fresh thread-local bank is not needed: gains stay equal
        Player.SetEqualizerBands(true, kGains);
        Player.SetVolume(0.8);
        Player.SetPan(0.2);
        const double Start = ThreadCpuSeconds();
        for (std::size_t Frame = 0; Frame < Frames; Frame += kBlock) {
            // The last block may be short: 5 s is 240,000 frames, which makes 208 full blocks and
            // one of 384.
            const int Count = static_cast<int>(std::min<std::size_t>(kBlock, Frames - Frame));
            // Samples are interleaved, so frame N starts at float 2 * N.
            float* Block = Samples.data() + Frame * 2;
            DIDuroAudioPlayerInternals::ApplyEqualizer(Player, Block, Count, 2, kRate);
            DIDuroAudioPlayerInternals::ApplyGainAndPan(Player, Block, Count, 2, 1.0);
            DIDuroAudioPlayerInternals::CaptureSpectrumSamples(Player, Block, Count, 2);
        }
        Best = std::min(Best, (ThreadCpuSeconds() - Start) / static_cast<double>(Frames));
    }
    return Best;
}

// ffmpeg's own user time for the filter chain, from its -benchmark line; -1 on failure.
double FfmpegSecondsPerFrame(const std::string& RawFile, std::size_t Frames, const std::string& LogFile)
{
    std::string Chain;
    for (std::size_t Band = 0; Band < 10; ++Band) {
        char Filter[96];
        // Only the bands after the first get a leading comma, which chains the filters:
        // "equalizer=...:g=6,equalizer=...:g=-4". With t=q, w is read as a Q factor.
        std::snprintf(Filter, sizeof(Filter), "%sequalizer=f=%g:t=q:w=1.15:g=%g", Band ? "," : "",
                      DIDuroAudio::kEqualizerFrequenciesHz[Band], kGains[Band]);
        Chain += Filter;
    }
    double Best = 1e30;
    for (int Run = 0; Run < 3; ++Run) {
        // The raw file has no header, so the format, rate and channel count are spelled out; 48000
        // has to follow kRate if that changes.
        std::vector<std::string> Args = {"ffmpeg", "-nostdin", "-hide_banner", "-benchmark", "-f", "f32le", "-ar",
                                         "48000", "-ac", "2", "-i", RawFile, "-af", Chain, "-f", "null", "-"};
        std::vector<char*> Argv;
        // These pointers refer into the strings of Args, which must stay unchanged until the spawn
        // call has returned.
        for (std::string& Arg : Args)
            Argv.push_back(Arg.data());
        Argv.push_back(nullptr);
        posix_spawn_file_actions_t Actions;
        posix_spawn_file_actions_init(&Actions);
        posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
        // ffmpeg logs to stderr. Truncating the file on each run means the search below finds this
        // run's figure and not an older one.
        posix_spawn_file_actions_addopen(&Actions, 2, LogFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        pid_t Pid = 0;
        const int Spawned = ::posix_spawnp(&Pid, "ffmpeg", &Actions, nullptr, Argv.data(), environ);
        posix_spawn_file_actions_destroy(&Actions);
        int Status = 0;
        if (Spawned != 0 || ::waitpid(Pid, &Status, 0) != Pid || !WIFEXITED(Status) || WEXITSTATUS(Status) != 0)
            return -1;
        std::ifstream In(LogFile);
        std::stringstream Text;
        Text << In.rdbuf();
        const std::string Log = Text.str();
        const std::size_t At = Log.find("bench: utime=");
        if (At == std::string::npos)
            return -1;
        // The 13 skips the length of "bench: utime=", and atof stops at the unit after the number.
        // 0.36 s over 1,440,000 frames comes to 250 ns per frame.
        Best = std::min(Best, std::atof(Log.c_str() + At + 13) / static_cast<double>(Frames));
    }
    return Best;
}

} // namespace

int main(int argc, char** argv)
{
    const bool Quick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const std::size_t Frames = static_cast<std::size_t>(kRate) * (Quick ? 5 : 30);
    std::vector<float> Noise(Frames * 2);
    // The fixed seed gives the same noise on every run of the program.
    std::mt19937 Random(5);
    std::uniform_real_distribution<float> Uniform(-0.3f, 0.3f);
    for (float& Sample : Noise)
        Sample = Uniform(Random);

    // mkdtemp writes the final name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
    char Folder[] = "/tmp/tarvik-chain-bench-XXXXXX";
    if (!::mkdtemp(Folder)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string RawFile = std::string(Folder) + "/noise.f32", LogFile = std::string(Folder) + "/ffmpeg.log";
    {
        // The inner scope closes the stream, which flushes the samples to disk before ffmpeg opens
        // the file.
        std::ofstream Out(RawFile, std::ios::binary);
        Out.write(reinterpret_cast<const char*>(Noise.data()), static_cast<std::streamsize>(Noise.size() * 4));
    }
    const double Ours = OursSecondsPerFrame(Noise);
    const double Theirs = FfmpegSecondsPerFrame(RawFile, Frames, LogFile);
    // rmdir removes only an empty folder, so both files have to go first.
    std::remove(RawFile.c_str());
    std::remove(LogFile.c_str());
    ::rmdir(Folder);
    // Catches the -1 of a failed run and also a time of zero, which would otherwise be the divisor
    // of the ratio.
    if (Theirs <= 0) {
        std::fprintf(stderr, "deck_signal_chain_bench: ffmpeg did not run\n");
        return 1;
    }
    std::printf("deck_signal_chain %zu frames: ours %.1f ns/frame, ffmpeg equalizer x10 %.1f ns/frame (CPU)\n", Frames,
                Ours * 1e9, Theirs * 1e9);
    std::printf("ratio deck_signal_chain ns_per_frame ours/ffmpeg=%.3f\n", Ours / Theirs);
    return 0;
}
