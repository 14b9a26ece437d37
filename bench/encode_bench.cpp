// Our encoders against the ffmpeg program on the same input, in one run, one section each:
// - encode_audio: 48 kHz stereo float noise plus a sweep saved at 192 kbit/s by
//   TarvikEncodeFloatAudioFile against `ffmpeg -f f32le -ar 48000 -ac 2 -i F -c:a libvorbis
//   -b:a 192k` (and libmp3lame) reading the same samples from a raw file: seconds and sizes.
//   ffmpeg's time includes its start-up and reading the file; both use the same libraries.
// - encode_source: GLVideo playing a 1080p30 H.264/AAC file (sound output off, each due
//   picture converted as for display) while its source recorder records it, against `ffmpeg
//   -i F -c:v libx264 -preset veryfast -tune zerolatency -crf 18 -bf 0 -g 60 -c:a libopus
//   -b:a 160k -f matroska` on the same file: CPU seconds of the whole process (ours) or of the
//   child (ffmpeg) per second of media. Ours plays in real time, so its recording also shows
//   the pictures it had to refuse.
// Every figure is the median of three runs, the runs of both sides interleaved at random.
//   build/bench/encode_bench            10 minutes of audio, 20 s of video
//   build/bench/encode_bench --quick    60 seconds, 5 s
// Prints "ratio encode_audio codec=C ours/ffmpeg=Z" per codec and
// "ratio encode_source file=NAME ours/ffmpeg=Z".
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "bench_process.h"
#include "bench_report.h"
#include "services/app_paths.h"
#include "video/audio_codec_internal.h"
#include "video/glvideo.h"

namespace {

namespace fs = std::filesystem;

struct Options
{
    bool bQuick = false;
    fs::path Scratch;
};

// Output sizes in bytes by benchmark name, from each section's last run.
std::map<std::string, std::uintmax_t> OutputBytes;

void Register(const std::string& Name, const std::string& Output, std::function<bool()> Work)
{
    benchmark::RegisterBenchmark(Name.c_str(),
                                 [Name, Output, Work](benchmark::State& State) {
                                     for (auto _ : State)
                                         if (!Work()) {
                                             State.SkipWithError("the encode failed");
                                             return;
                                         }
                                     std::error_code Error;
                                     OutputBytes[Name] = fs::file_size(Output, Error);
                                 })
        ->Unit(benchmark::kSecond)
        ->UseRealTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

// Both sides' median seconds and sizes, and the ratio line; false when a side is missing.
bool ReportPair(const MedianReporter& Reporter, const std::string& Section, const std::string& Key,
                const std::string& Ours, const std::string& Theirs)
{
    const auto O = Reporter.Medians.find(Ours), T = Reporter.Medians.find(Theirs);
    if (O == Reporter.Medians.end() || T == Reporter.Medians.end() || T->second <= 0) {
        std::printf("%s %s: a run failed\n", Section.c_str(), Key.c_str());
        return false;
    }
    std::printf("%s %s: ours %.3f s, %.0f kB; ffmpeg %.3f s, %.0f kB\n", Section.c_str(), Key.c_str(), O->second,
                OutputBytes[Ours] / 1000.0, T->second, OutputBytes[Theirs] / 1000.0);
    std::printf("ratio %s %s ours/ffmpeg=%.3f\n", Section.c_str(), Key.c_str(), O->second / T->second);
    return true;
}

// ---- encode_audio ---------------------------------------------------------------------------

constexpr int kAudioRate = 48000;
constexpr int kAudioKbps = 192;

// Interleaved stereo: white noise at -20 dB under a logarithmic sweep from 20 Hz to 20 kHz,
// the two channels' noise apart, so neither encoder meets silence or a plain tone.
std::vector<float> NoisePlusSweep(double Seconds)
{
    const std::size_t Frames = static_cast<std::size_t>(Seconds * kAudioRate);
    std::vector<float> Samples(Frames * 2);
    std::uint32_t State = 0x9E3779B9u;
    auto Noise = [&State] {
        State = State * 1664525u + 1013904223u;
        return static_cast<float>(State >> 8) / 8388608.0f - 1.0f;
    };
    const double Ratio = std::log(20000.0 / 20.0);
    double Phase = 0.0;
    for (std::size_t I = 0; I < Frames; ++I) {
        const double Hz = 20.0 * std::exp(Ratio * static_cast<double>(I) / static_cast<double>(Frames));
        Phase += 2.0 * 3.14159265358979323846 * Hz / kAudioRate;
        const float Sweep = 0.4f * static_cast<float>(std::sin(Phase));
        Samples[2 * I] = Sweep + 0.1f * Noise();
        Samples[2 * I + 1] = Sweep + 0.1f * Noise();
    }
    return Samples;
}

struct AudioCodec
{
    const char* Key;       // in the ratio line
    const char* Extension; // of our file
    const char* Encoder;   // ffmpeg's -c:a
};
constexpr AudioCodec kAudioCodecs[] = {{"vorbis", ".ogg", "libvorbis"}, {"mp3", ".mp3", "libmp3lame"}};

// The samples live until the section's benchmarks have run.
std::vector<float> AudioSamples;

bool RegisterEncodeAudio(const Options& Opt)
{
    const double Seconds = Opt.bQuick ? 60.0 : 600.0;
    AudioSamples = NoisePlusSweep(Seconds);
    const std::string Raw = (Opt.Scratch / "audio.f32").string();
    {
        std::ofstream Out(Raw, std::ios::binary);
        Out.write(reinterpret_cast<const char*>(AudioSamples.data()),
                  static_cast<std::streamsize>(AudioSamples.size() * sizeof(float)));
        if (!Out) {
            std::fprintf(stderr, "encode_audio: could not write %s\n", Raw.c_str());
            return false;
        }
    }
    std::printf("encode_audio: %.0f s of 48 kHz stereo at %d kbit/s\n", Seconds, kAudioKbps);
    for (const AudioCodec& Codec : kAudioCodecs) {
        const std::string Ours = (Opt.Scratch / (std::string("ours") + Codec.Extension)).string();
        const std::string Theirs = (Opt.Scratch / (std::string("ffmpeg") + Codec.Extension)).string();
        Register(std::string("encode_audio/ours/") + Codec.Key, Ours, [Ours] {
            std::string Error;
            const bool bSaved = TarvikEncodeFloatAudioFile(Ours, AudioSamples, kAudioRate, 2, kAudioKbps, &Error);
            if (!bSaved)
                std::fprintf(stderr, "encode_audio: %s\n", Error.c_str());
            return bSaved;
        });
        const std::vector<std::string> Args =
            bench::FfmpegArgs({"-f", "f32le", "-ar", std::to_string(kAudioRate), "-ac", "2", "-i", Raw, "-c:a",
                               Codec.Encoder, "-b:a", std::to_string(kAudioKbps) + "k", Theirs});
        Register(std::string("encode_audio/ffmpeg/") + Codec.Key, Theirs, [Args] { return bench::RunProgram(Args); });
    }
    return true;
}

void ReportEncodeAudio(const MedianReporter& Reporter)
{
    for (const AudioCodec& Codec : kAudioCodecs)
        ReportPair(Reporter, "encode_audio", std::string("codec=") + Codec.Key,
                   std::string("encode_audio/ours/") + Codec.Key, std::string("encode_audio/ffmpeg/") + Codec.Key);
}

// ---- encode_source ---------------------------------------------------------------------------

const char kSourceName[] = "source1080p30.mp4";

// User and system seconds of this process (every thread) or of its waited-for children.
double CpuSeconds(int Who)
{
    rusage Usage{};
    ::getrusage(Who, &Usage);
    const auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// A benchmark whose time is what Work returns (CPU seconds per media second; below 0 fails).
void RegisterCpu(const std::string& Name, std::function<double()> Work)
{
    benchmark::RegisterBenchmark(Name.c_str(),
                                 [Work](benchmark::State& State) {
                                     for (auto _ : State) {
                                         const double Seconds = Work();
                                         if (Seconds < 0) {
                                             State.SkipWithError("the recording failed");
                                             return;
                                         }
                                         State.SetIterationTime(Seconds);
                                     }
                                 })
        ->Unit(benchmark::kSecond)
        ->UseManualTime()
        ->Iterations(1)
        ->Repetitions(3)
        ->ReportAggregatesOnly(true);
}

std::uint64_t SourcePicturesRefused = 0;
std::uint64_t SourcePicturesRecorded = 0;

// Plays Source for MediaSeconds while recording it; CPU seconds per media second.
double RecordWhilePlaying(const std::string& Source, double MediaSeconds)
{
    GLVideo Video;
    Video.pFilename = Source;
    Video.bAuxiliaryPreloadsEnabled = false;
    Video.bLoop = false;
    Video.SetAudioOutputEnabled(false);
    if (!Video.Init())
        return -1.0;
    const double Start = CpuSeconds(RUSAGE_SELF);
    Video.Play();
    std::string Error;
    if (!Video.StartRecording(nullptr, &Error)) {
        std::fprintf(stderr, "encode_source: %s\n", Error.c_str());
        return -1.0;
    }
    const std::int64_t UntilUs = std::int64_t(MediaSeconds * 1e6);
    std::int64_t Clock = 0;
    while ((Clock = Video.GetAudioClockUs()) < UntilUs && Video.bPlaying) {
        // What the frames drawn meanwhile would take: the due pictures, converted to BGRA.
        for (;;) {
            AVFrame* Due = nullptr;
            {
                std::lock_guard<std::mutex> Lock(Video.VideoQueueMutex);
                if (Video.VideoQueue.empty() || Video.VideoQueue.front().ptsUs > Clock)
                    break;
                Due = Video.VideoQueue.front().frameRef;
                Video.VideoQueue.pop_front();
            }
            Video.ConvertFrameToBGRA(Due);
            av_frame_free(&Due);
        }
        ::usleep(5000);
    }
    GLVideo::RecordingStatus Status;
    const bool bFinished = Video.StopRecording(&Status, &Error, false);
    Video.Destroy();
    const double Used = CpuSeconds(RUSAGE_SELF) - Start;
    if (!bFinished) {
        std::fprintf(stderr, "encode_source: %s\n", Error.c_str());
        return -1.0;
    }
    SourcePicturesRefused = Status.DroppedFrames;
    SourcePicturesRecorded = Status.EncodedFrames;
    return Used / MediaSeconds;
}

bool RegisterEncodeSource(const Options& Opt)
{
    const double Seconds = Opt.bQuick ? 5.0 : 20.0;
    const std::string Source = (Opt.Scratch / kSourceName).string();
    // A second longer than the recording, so playback never reaches its end; both sides
    // take the first Seconds.
    const std::string D = std::to_string(Seconds + 1.0);
    if (!bench::RunProgram(bench::FfmpegArgs(
            {"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + D, "-f", "lavfi", "-i",
             "sine=frequency=440:sample_rate=48000:duration=" + D, "-ac", "2", "-c:v", "libx264", "-preset",
             "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "128k", Source}))) {
        std::fprintf(stderr, "encode_source: could not make %s\n", Source.c_str());
        return false;
    }
    // The recordings go to the scratch folder, never to the user's runtime directory.
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Opt.Scratch.string(), "", (Opt.Scratch / "runtime").string());
    std::printf("encode_source: %.0f s of 1920 x 1080 at 30 fps, H.264 with AAC\n", Seconds);
    RegisterCpu("encode_source/ours", [Source, Seconds] { return RecordWhilePlaying(Source, Seconds); });
    const std::vector<std::string> Args = bench::FfmpegArgs(
        {"-t", std::to_string(Seconds), "-i", Source, "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-crf", "18", "-bf", "0",
         "-g", "60", "-c:a", "libopus", "-b:a", "160k", "-f", "matroska", (Opt.Scratch / "ffmpeg.mkv").string()});
    RegisterCpu("encode_source/ffmpeg", [Args, Seconds] {
        const double Start = CpuSeconds(RUSAGE_CHILDREN);
        if (!bench::RunProgram(Args))
            return -1.0;
        return (CpuSeconds(RUSAGE_CHILDREN) - Start) / Seconds;
    });
    return true;
}

void ReportEncodeSource(const MedianReporter& Reporter)
{
    const auto O = Reporter.Medians.find("encode_source/ours"), T = Reporter.Medians.find("encode_source/ffmpeg");
    if (O == Reporter.Medians.end() || T == Reporter.Medians.end() || T->second <= 0) {
        std::printf("encode_source file=%s: a run failed\n", kSourceName);
        return;
    }
    std::printf("encode_source file=%s: ours %.3f CPU s per media s (%llu pictures recorded, %llu refused); "
                "ffmpeg %.3f\n",
                kSourceName, O->second, static_cast<unsigned long long>(SourcePicturesRecorded),
                static_cast<unsigned long long>(SourcePicturesRefused), T->second);
    std::printf("ratio encode_source file=%s ours/ffmpeg=%.3f\n", kSourceName, O->second / T->second);
}

} // namespace

int main(int argc, char** argv)
{
    Options Opt;
    // Each side's runs spread over the others', so a busy spell of the machine falls on both;
    // a later flag on the command line still wins.
    static char Interleave[] = "--benchmark_enable_random_interleaving=true";
    std::vector<char*> Args = {argv[0], Interleave};
    for (int I = 1; I < argc; ++I) {
        if (std::strcmp(argv[I], "--quick") == 0)
            Opt.bQuick = true;
        else
            Args.push_back(argv[I]);
    }
    int Count = static_cast<int>(Args.size());
    Args.push_back(nullptr);
    av_log_set_level(AV_LOG_ERROR);
    Opt.Scratch = fs::temp_directory_path() / ("tarvik-encode-bench-" + std::to_string(::getpid()));
    fs::create_directories(Opt.Scratch);

    // Sections: each registers its runs, then reports its lines after the one run of all.
    struct Section
    {
        bool (*Register)(const Options&);
        void (*Report)(const MedianReporter&);
    };
    const Section Sections[] = {{RegisterEncodeAudio, ReportEncodeAudio}, {RegisterEncodeSource, ReportEncodeSource}};
    std::vector<const Section*> Registered;
    for (const Section& S : Sections)
        if (S.Register(Opt))
            Registered.push_back(&S);

    benchmark::Initialize(&Count, Args.data());
    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    for (const Section* S : Registered)
        S->Report(Reporter);

    std::error_code Ignored;
    fs::remove_all(Opt.Scratch, Ignored);
    return 0;
}
