// Our encoders against the ffmpeg program on the same input, in one run, one section each:
// - encode_audio: 48 kHz stereo float noise plus a sweep saved at 192 kbit/s by
//   TarvikEncodeFloatAudioFile against `ffmpeg -f f32le -ar 48000 -ac 2 -i F -c:a libvorbis
//   -b:a 192k` (and libmp3lame) reading the same samples from a raw file: seconds and sizes.
//   ffmpeg's time includes its start-up and reading the file; both use the same libraries.
//   Every figure is the median of three runs.
// - encode_screen: 240 distinct RGBA pictures (a moving gradient under noise) at 1920 x 1080
//   and 1280 x 720, made in memory, fed to a started FrameRecorder through QueueEncodeJob
//   (waiting for room, never dropping) and piped to `ffmpeg -f rawvideo -pix_fmt rgba -s WxH
//   -r 60 -i - -sws_flags bilinear -c:v libx264 -preset veryfast -tune zerolatency -crf 18
//   -g 120 -bf 0 -pix_fmt yuv420p -f matroska`: the best of three runs each, from start to a
//   finished file. Then the same pictures fed at 60 a second, as the renderer would, with the
//   pictures the full queue dropped.
// - encode_source: GLVideo playing a 1080p30 H.264/AAC file (sound output off, each due
//   picture converted as for display) while its source recorder records it, against `ffmpeg
//   -i F -c:v libx264 -preset veryfast -tune zerolatency -crf 18 -bf 0 -g 60 -c:a libopus
//   -b:a 160k -f matroska` on the same file: CPU seconds of the whole process (ours) or of the
//   child (ffmpeg) per second of media. Ours plays in real time, so its recording also shows
//   the pictures it had to refuse.
// The runs of both sides are interleaved at random.
//   build/bench/encode_bench            10 minutes of audio, 240 pictures, 20 s of video
//   build/bench/encode_bench --quick    60 seconds, 30 pictures, 5 s
// Prints "ratio encode_audio codec=C ours/ffmpeg=Z" per codec, "ratio encode_screen size=WxH
// ours/ffmpeg=Z" and "drops encode_screen size=WxH rate=60 dropped=N/M" per size, and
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
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sched.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "bench_args.h"
#include "bench_process.h"
#include "bench_report.h"
#include "services/app_paths.h"
#include "video/audio_codec_internal.h"
#include "video/glvideo.h"
#include "video/frame_recorder.h"

namespace {

namespace fs = std::filesystem;

struct Options
{
    bool bQuick = false;
    fs::path Scratch;
};

// Output sizes in bytes by benchmark name, from each section's last run.
std::map<std::string, std::uintmax_t> OutputBytes;

// Three runs of Work, one iteration each; the size of Output after the last.
benchmark::internal::Benchmark* Register(const std::string& Name, const std::string& Output,
                                         std::function<bool()> Work)
{
    return benchmark::RegisterBenchmark(Name.c_str(),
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

// Both sides' seconds (Figures: the medians or the bests) and sizes, and the ratio line;
// false when a side is missing.
bool ReportPair(const std::map<std::string, double>& Figures, const std::string& Section, const std::string& Key,
                const std::string& Ours, const std::string& Theirs)
{
    const auto O = Figures.find(Ours), T = Figures.find(Theirs);
    if (O == Figures.end() || T == Figures.end() || T->second <= 0) {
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
        ReportPair(Reporter.Medians, "encode_audio", std::string("codec=") + Codec.Key,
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

// ---- encode_screen --------------------------------------------------------------------------

constexpr int kScreenRate = 60;

struct ScreenSize
{
    int Width, Height;
    std::string Key() const { return "size=" + std::to_string(Width) + "x" + std::to_string(Height); }
};
constexpr ScreenSize kScreenSizes[] = {{1920, 1080}, {1280, 720}};

using Picture = std::vector<std::uint8_t>;

// A diagonal gradient that moves 4 pixels a picture under noise of +-8, so every picture
// differs from the one before as a busy desktop does, and none is plain noise.
std::vector<Picture> MovingGradient(const ScreenSize& Size, int Count)
{
    std::vector<Picture> Pictures(static_cast<std::size_t>(Count));
    std::uint32_t State = 0x2545F491u;
    for (int Index = 0; Index < Count; ++Index) {
        Picture& P = Pictures[static_cast<std::size_t>(Index)];
        P.resize(static_cast<std::size_t>(Size.Width) * Size.Height * 4);
        std::uint8_t* Out = P.data();
        for (int Y = 0; Y < Size.Height; ++Y)
            for (int X = 0; X < Size.Width; ++X) {
                State = State * 1664525u + 1013904223u;
                const int Noise = static_cast<int>(State >> 28) - 8;
                const int Base = (X + Y + 4 * Index) / 8;
                Out[0] = static_cast<std::uint8_t>(std::clamp(Base % 256 + Noise, 0, 255));
                Out[1] = static_cast<std::uint8_t>(std::clamp((Y / 4 + 2 * Index) % 256 + Noise, 0, 255));
                Out[2] = static_cast<std::uint8_t>(std::clamp((X / 8 + 255 - Index) % 256 + Noise, 0, 255));
                Out[3] = 255;
                Out += 4;
            }
    }
    return Pictures;
}

// The pictures of each size live until the section's benchmarks have run.
std::map<std::string, std::vector<Picture>> ScreenPictures;

struct ScreenRun
{
    std::uint64_t Encoded = 0;
    std::uint64_t Dropped = 0;
    std::string Error;
};

// One recording of Pictures at Size by a FrameRecorder, as the renderer's readback hands
// them over: a copy queued per picture. Paced: at 60 a second, dropping what the full queue
// drops; otherwise as fast as there is room. The file is copied to Output and removed.
bool RecordScreen(const ScreenSize& Size, const std::vector<Picture>& Pictures, bool bPaced,
                  const std::string& Output, ScreenRun& Out)
{
    FrameRecorder Recorder;
    if (!Recorder.Start(kScreenRate, kScreenRate, Size.Width, Size.Height, nullptr)) {
        Out.Error = Recorder.GetStatusSnapshot().LastError;
        return false;
    }
    const auto Start = std::chrono::steady_clock::now();
    for (std::size_t Index = 0; Index < Pictures.size(); ++Index) {
        if (bPaced) {
            std::this_thread::sleep_until(Start + std::chrono::microseconds(1000000LL * Index / kScreenRate));
        } else {
            for (;;) {
                {
                    std::lock_guard<std::mutex> Lock(Recorder.Mutex);
                    if (Recorder.EncodeJobs.size() < FrameRecorder::MaxEncodeQueueDepth)
                        break;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        FrameRecorder::EncodeJob Job;
        Job.Pixels = Pictures[Index];
        Job.WidthPx = Size.Width;
        Job.HeightPx = Size.Height;
        Job.VideoPts = static_cast<std::int64_t>(Index);
        Recorder.QueueEncodeJob(std::move(Job));
    }
    Recorder.Stop();
    const FrameRecorder::StatusSnapshot Status = Recorder.GetStatusSnapshot();
    Out.Encoded = Status.EncodedFrames;
    Out.Dropped = Status.DroppedFrames;
    Out.Error = Status.LastError;
    const fs::path Written = fs::path(AppPaths::RecordingsDir()) / Status.FileName;
    std::error_code Error;
    fs::rename(Written, Output, Error);
    return Out.Error.empty() && !Error;
}

std::vector<std::string> ScreenFfmpegArgs(const ScreenSize& Size, const std::string& Output)
{
    return bench::FfmpegArgs({"-f", "rawvideo", "-pix_fmt", "rgba", "-s",
                              std::to_string(Size.Width) + "x" + std::to_string(Size.Height), "-r",
                              std::to_string(kScreenRate), "-i", "-", "-sws_flags", "bilinear", "-c:v", "libx264",
                              "-preset", "veryfast", "-tune", "zerolatency", "-crf", "18", "-g",
                              std::to_string(2 * kScreenRate), "-bf", "0", "-pix_fmt", "yuv420p", "-f", "matroska",
                              Output});
}

// The processors this process may run on (a taskset narrows them), which both encoders use.
int CoresToRunOn()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (::sched_getaffinity(0, sizeof(Set), &Set) != 0)
        return static_cast<int>(std::thread::hardware_concurrency());
    return CPU_COUNT(&Set);
}

int ScreenPictureCount(const Options& Opt)
{
    return Opt.bQuick ? 30 : 240;
}

bool RegisterEncodeScreen(const Options& Opt)
{
    // The recorder writes into the scratch folder's runtime, never the user's.
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Opt.Scratch.string(), "", (Opt.Scratch / "runtime").string());
    const int Count = ScreenPictureCount(Opt);
    std::printf("encode_screen: %d pictures at %d fps on %d cores\n", Count, kScreenRate, CoresToRunOn());
    for (const ScreenSize& Size : kScreenSizes) {
        const std::string Key = Size.Key();
        const std::vector<Picture>& Pictures = ScreenPictures[Key] = MovingGradient(Size, Count);
        const std::string Ours = (Opt.Scratch / ("screen-ours-" + Key + ".mkv")).string();
        const std::string Theirs = (Opt.Scratch / ("screen-ffmpeg-" + Key + ".mkv")).string();
        Register("encode_screen/ours/" + Key, Ours, [Size, &Pictures, Ours] {
            ScreenRun Run;
            const bool bRecorded = RecordScreen(Size, Pictures, false, Ours, Run);
            if (!bRecorded)
                std::fprintf(stderr, "encode_screen: %s\n", Run.Error.c_str());
            return bRecorded && Run.Dropped == 0;
        })->ComputeStatistics("min", MedianReporter::BestOfRuns);
        const std::vector<std::string> Args = ScreenFfmpegArgs(Size, Theirs);
        Register("encode_screen/ffmpeg/" + Key, Theirs, [Args, &Pictures] {
            return bench::RunProgramFed(Args, [&Pictures](int Fd) {
                for (const Picture& P : Pictures)
                    if (!bench::WriteAll(Fd, P.data(), P.size()))
                        return false;
                return true;
            });
        })->ComputeStatistics("min", MedianReporter::BestOfRuns);
    }
    return true;
}

void ReportEncodeScreen(const MedianReporter& Reporter)
{
    for (const ScreenSize& Size : kScreenSizes) {
        const std::string Key = Size.Key();
        if (ReportPair(Reporter.Bests, "encode_screen", Key, "encode_screen/ours/" + Key,
                       "encode_screen/ffmpeg/" + Key)) {
            const double Count = static_cast<double>(ScreenPictures[Key].size());
            std::printf("encode_screen %s: ours %.2f ms a picture, ffmpeg %.2f ms\n", Key.c_str(),
                        1000.0 * Reporter.Bests.at("encode_screen/ours/" + Key) / Count,
                        1000.0 * Reporter.Bests.at("encode_screen/ffmpeg/" + Key) / Count);
        }
    }
    // The renderer's pace: what a slow encoder costs is dropped pictures.
    for (const ScreenSize& Size : kScreenSizes) {
        const std::string Key = Size.Key();
        ScreenRun Run;
        const std::vector<Picture>& Pictures = ScreenPictures[Key];
        const std::string Output = (fs::path(AppPaths::RecordingsDir()) / "paced.mkv").string();
        if (!RecordScreen(Size, Pictures, true, Output, Run)) {
            std::printf("drops encode_screen %s: the run failed: %s\n", Key.c_str(), Run.Error.c_str());
            continue;
        }
        std::printf("drops encode_screen %s rate=%d dropped=%llu/%zu\n", Key.c_str(), kScreenRate,
                    static_cast<unsigned long long>(Run.Dropped), Pictures.size());
    }
    ScreenPictures.clear();
}

} // namespace

int main(int argc, char** argv)
{
    Options Opt;
    // Each side's runs spread over the others', so a busy spell of the machine falls on both;
    // a flag on the command line still wins.
    Opt.bQuick = bench::InitBenchmark(argc, argv, {bench::kQuick}, {"--benchmark_enable_random_interleaving=true"})
                     .Has("--quick");
    av_log_set_level(AV_LOG_ERROR);
    Opt.Scratch = fs::temp_directory_path() / ("tarvik-encode-bench-" + std::to_string(::getpid()));
    fs::create_directories(Opt.Scratch);

    // Sections: each registers its runs, then reports its lines after the one run of all.
    struct Section
    {
        bool (*Register)(const Options&);
        void (*Report)(const MedianReporter&);
    };
    const Section Sections[] = {{RegisterEncodeAudio, ReportEncodeAudio},
                                {RegisterEncodeScreen, ReportEncodeScreen},
                                {RegisterEncodeSource, ReportEncodeSource}};
    std::vector<const Section*> Registered;
    for (const Section& S : Sections)
        if (S.Register(Opt))
            Registered.push_back(&S);

    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    for (const Section* S : Registered)
        S->Report(Reporter);

    std::error_code Ignored;
    fs::remove_all(Opt.Scratch, Ignored);
    return 0;
}
