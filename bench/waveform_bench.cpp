// Waveform peaks: decoding a track with GenerateWaveform against ffmpeg's own decode-only run
// (`ffmpeg -i F -f null -`) on the same 5-minute FLAC and MP3, and the disk store: the time
// and the bytes SaveDiskCache writes for 10,000 tracks, each save rewriting its whole shard.
//   build/bench/waveform_bench            5-minute files, 10,000 tracks
//   build/bench/waveform_bench --quick    30-second files, 1,000 tracks
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "bench_args.h"
#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"

#include "bench_process.h"

namespace {

namespace fs = std::filesystem;
namespace dw = DIDuroWaveform;
using Clock = std::chrono::steady_clock;

// Bytes this process has handed to write() so far.
long long WrittenBytes()
{
    // Each line there is a name with its colon and a number, so reading by whitespace yields pairs
    // such as "wchar:" and 5120. The count is of bytes passed to write calls, whether or not they
    // have reached the disk. Without the file or the entry the result is -1.
    std::ifstream In("/proc/self/io");
    std::string Name;
    long long Value = 0;
    while (In >> Name >> Value)
        if (Name == "wchar:")
            return Value;
    return -1;
}

// Handles each format on its own: a file that ffmpeg cannot make is reported and skipped, and the
// other is still measured.
void CompareDecode(const fs::path& Root, double Seconds)
{
    const std::string Source = "anoisesrc=c=pink:a=0.3:r=44100:d=" + std::to_string(Seconds);
    struct Format
    {
        const char* Name;
        std::vector<std::string> Codec;
    };
    for (const Format& F : {Format{"track.flac", {"-c:a", "flac"}}, Format{"track.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}}}) {
        const std::string Path = (Root / F.Name).string();
        std::vector<std::string> Make = {"-f", "lavfi", "-i", Source, "-ac", "2"};
        // ffmpeg applies options to the next file named, so the codec words must stand after the
        // input and before the output path.
        Make.insert(Make.end(), F.Codec.begin(), F.Codec.end());
        Make.push_back(Path);
        if (!bench::RunProgram(bench::FfmpegArgs(Make))) {
            std::printf("waveform_generate %s: could not make the file with ffmpeg\n", F.Name);
            continue;
        }
        std::vector<float> Peaks;
        const double Ours = bench::BestSeconds(3, [&] { return dw::GenerateWaveform(Path, Peaks); });
        const double Theirs =
            bench::BestSeconds(3, [&] { return bench::RunProgram(bench::FfmpegArgs({"-i", Path, "-f", "null", "-"})); });
        std::printf("waveform_generate %s (%.0f s): ours %.3f s, ffmpeg decode-only %.3f s\n", F.Name, Seconds, Ours,
                    Theirs);
        // Below 1 means GenerateWaveform was faster: 1.2 s against 2.4 s prints 0.500.
        std::printf("ratio waveform_generate %s ours/ffmpeg=%.3f\n", F.Name, Ours / Theirs);
    }
}

// The track files hold only their index as text; the peaks saved for them are random numbers, so
// no decoding enters this measurement.
void SaveMany(const fs::path& Root, int Tracks)
{
    const fs::path Audio = Root / "audio";
    const fs::path Cache = Root / "cache";
    fs::create_directories(Audio);
    std::vector<std::string> Paths;
    for (int Index = 0; Index < Tracks; ++Index) {
        // The artist number repeats after 97 names while the track number keeps each path unique:
        // index 100 gives "Artist 3 - Track 100.flac".
        Paths.push_back((Audio / ("Artist " + std::to_string(Index % 97) + " - Track " + std::to_string(Index) +
                                  ".flac"))
                            .string());
        // The temporary stream closes at the end of the statement, so thousands of files never
        // hold descriptors open together.
        std::ofstream(Paths.back()) << Index;
    }
    std::mt19937 Random(7);
    std::uniform_real_distribution<float> Level(0.0f, 1.0f);
    DIDuroAudioWaveform Waveform;
    Waveform.bReady = true;
    Waveform.Peaks.resize(kWaveformBins);

    dw::ResetShardsForTesting();
    // The counter covers the whole process, so the baseline is read after the track files are
    // written to keep their bytes out of the difference.
    const long long BytesBefore = WrittenBytes();
    const auto Start = Clock::now();
    for (const std::string& Path : Paths) {
        // Every bin is drawn anew for each track. The drawing lies inside the timed span, so the
        // reported seconds include it.
        for (float& Peak : Waveform.Peaks)
            Peak = Level(Random);
        dw::SaveDiskCache(Cache, Path, Waveform);
    }
    const double Seconds = std::chrono::duration<double>(Clock::now() - Start).count();
    const long long Bytes = WrittenBytes() - BytesBefore;
    std::uintmax_t OnDisk = 0;
    for (const auto& Entry : fs::directory_iterator(Cache / "shards"))
        OnDisk += Entry.file_size();
    std::printf("waveform_save %d tracks: %.2f s (%.3f ms per track), %.1f MiB written, %.1f MiB of shards on disk\n",
                Tracks, Seconds, 1000.0 * Seconds / Tracks, double(Bytes) / (1 << 20), double(OnDisk) / (1 << 20));
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    av_log_set_level(AV_LOG_ERROR); // MP3 priming notices would bury the figures
    // The process id keeps runs at the same time in separate folders.
    const fs::path Root = fs::temp_directory_path() / ("waveform-bench-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    CompareDecode(Root, bQuick ? 30.0 : 300.0);
    SaveMany(Root, bQuick ? 1000 : 10000);
    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
    return 0;
}
