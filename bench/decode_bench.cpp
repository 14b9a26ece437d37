// Our two decode paths against the ffmpeg program on the same files, side by side:
// - file to PCM: the deck file worker's decode-and-convert core (demux, decode, resample to
//   48 kHz stereo float; no output, no pacing) against
//   `ffmpeg -benchmark -i F -vn -ar 48000 -ac 2 -c:a pcm_f32le -f null -`, on a 44.1 kHz stereo
//   FLAC and a 192 kbit/s MP3: seconds of audio per second of wall time and of CPU;
// - video to texture: GLVideo's decode step, BGRA conversion and texture upload in a headless
//   EGL context, without the clock, against `ffmpeg -benchmark -i F -an -pix_fmt bgra -f null -`,
//   on 1080p30 and 720p30 H.264: frames per second and CPU per frame.
// Both sides let the decoder choose its threads; every figure is the best of three.
//   build/bench/decode_bench            10-minute audio, 20-second video
//   build/bench/decode_bench --quick    30-second audio, 3-second video
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include "bench_args.h"
#include "bench_process.h"
#include "deck/diduro_audio_player_internal.h"
#include "gl_fixture.h"
#include "video/glvideo.h"

namespace {

namespace fs = std::filesystem;
namespace da = DIDuroAudio;

struct Cost
{
    double Wall = 0; // seconds
    double Cpu = 0;  // user + system seconds
    double Units = 0; // seconds of audio or frames
    bool Ok = false;
};

double Seconds(const timeval& T)
{
    return static_cast<double>(T.tv_sec) + static_cast<double>(T.tv_usec) / 1e6;
}

double ProcessCpu()
{
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

// ffmpeg with Args (no shell, its output discarded): wall time and the child's CPU time.
Cost RunFfmpeg(std::vector<std::string> Args)
{
    Args.insert(Args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-benchmark"});
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&Actions, 2, "/dev/null", O_WRONLY, 0);
    Cost Result;
    const auto Start = std::chrono::steady_clock::now();
    pid_t Pid = 0;
    const bool Spawned = ::posix_spawnp(&Pid, "ffmpeg", &Actions, nullptr, Argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&Actions);
    if (!Spawned)
        return Result;
    int Status = 0;
    rusage Usage{};
    if (::wait4(Pid, &Status, 0, &Usage) != Pid)
        return Result;
    Result.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Result.Cpu = Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
    Result.Ok = WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
    return Result;
}

// Our work timed in this process.
template <typename F> Cost Measure(F&& Work)
{
    Cost Result;
    const double CpuBefore = ProcessCpu();
    const auto Start = std::chrono::steady_clock::now();
    Result.Ok = Work(Result.Units);
    Result.Wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    Result.Cpu = ProcessCpu() - CpuBefore;
    return Result;
}

// The best of three by wall time.
template <typename F> Cost Best(F&& Run)
{
    Cost Winner;
    for (int Index = 0; Index < 3; ++Index) {
        const Cost C = Run();
        if (!C.Ok)
            return C;
        if (!Winner.Ok || C.Wall < Winner.Wall)
            Winner = C;
    }
    return Winner;
}

bool DecodeToPcm(const std::string& Path, double& OutSeconds)
{
    std::vector<float> Buffer;
    da::FileDecoder Decoder(Buffer);
    std::string Error;
    if (!Decoder.Open(Path, nullptr, &Error) || !Decoder.AllocateBuffers())
        return false;
    std::size_t Frames = 0;
    const da::FileDecoder::BlockFn Count = [&](float*, int Block, double) { Frames += static_cast<std::size_t>(Block); };
    const std::function<bool()> Never = [] { return false; };
    for (;;) {
        const auto Step = Decoder.DecodePacket(Count, Never, &Error);
        if (Step == da::FileDecoder::Step::EndOfInput)
            break;
        if (Step == da::FileDecoder::Step::Failed)
            return false;
    }
    Decoder.Drain(Count, Never);
    OutSeconds = static_cast<double>(Frames) / Decoder.OutRate();
    return true;
}

// Every frame of the file decoded, converted and uploaded, as fast as it goes.
bool DecodeToTexture(const std::string& Path, double& OutFrames)
{
    GLVideo Video;
    Video.pFilename = Path;
    Video.bAuxiliaryPreloadsEnabled = false;
    Video.bLoop = false;
    if (!Video.Init())
        return false;
    Video.bPlaying = true;
    std::size_t Frames = 0;
    auto Show = [&] {
        while (AVFrame* Frame = Video.PopQueuedFrame()) {
            if (Video.ConvertFrameToBGRA(Frame)) {
                Video.UploadBufferToTexture();
                ++Frames;
            }
            av_frame_free(&Frame);
        }
    };
    while (Video.DecodeStep() == GLVideo::DecodeResult::Decoded)
        Show();
    Show(); // the frames the decoder held until the end
    glFinish();
    Video.bPlaying = false;
    Video.Destroy();
    OutFrames = static_cast<double>(Frames);
    return Frames > 0;
}

void ComparePcm(const fs::path& Root, double Seconds)
{
    const std::string Source = "anoisesrc=c=pink:a=0.3:r=44100:d=" + std::to_string(Seconds);
    struct Format
    {
        const char* Name;
        std::vector<std::string> Codec;
    };
    for (const Format& F : {Format{"music.flac", {"-c:a", "flac"}}, Format{"music.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}}}) {
        const std::string Path = (Root / F.Name).string();
        std::vector<std::string> Make = {"-f", "lavfi", "-i", Source, "-ac", "2"};
        Make.insert(Make.end(), F.Codec.begin(), F.Codec.end());
        Make.push_back(Path);
        if (!bench::RunProgram(bench::FfmpegArgs(Make))) {
            std::printf("decode_pcm %s: could not make the file with ffmpeg\n", F.Name);
            continue;
        }
        const Cost Ours = Best([&] { return Measure([&](double& Units) { return DecodeToPcm(Path, Units); }); });
        Cost Theirs = Best([&] {
            return RunFfmpeg({"-i", Path, "-vn", "-ar", "48000", "-ac", "2", "-c:a", "pcm_f32le", "-f", "null", "-"});
        });
        Theirs.Units = Ours.Units;
        if (!Ours.Ok || !Theirs.Ok) {
            std::printf("decode_pcm %s: a run failed (ours %d, ffmpeg %d)\n", F.Name, Ours.Ok, Theirs.Ok);
            continue;
        }
        std::printf("decode_pcm %s (%.0f s of audio): ours %.1f s/s wall, %.1f s/s CPU; ffmpeg %.1f s/s wall, "
                    "%.1f s/s CPU\n",
                    F.Name, Ours.Units, Ours.Units / Ours.Wall, Ours.Units / Ours.Cpu, Theirs.Units / Theirs.Wall,
                    Theirs.Units / Theirs.Cpu);
        std::printf("ratio decode_pcm file=%s ours=%.1f ffmpeg=%.1f ours/ffmpeg=%.3f\n", F.Name, Ours.Units / Ours.Wall,
                    Theirs.Units / Theirs.Wall, Theirs.Wall / Ours.Wall);
    }
}

void CompareTexture(const fs::path& Root, double Seconds)
{
    tarvik_test::HeadlessGL GL(3, 3, 16, 16);
    if (!GL.Ok()) {
        std::printf("decode_texture: no headless GL context: %s\n", GL.ErrorText().c_str());
        return;
    }
    for (const char* Size : {"1920x1080", "1280x720"}) {
        const std::string Name = std::string("testsrc2_") + Size + ".mp4";
        const std::string Path = (Root / Name).string();
        if (!bench::RunProgram(bench::FfmpegArgs({"-f", "lavfi", "-i",
                                                  "testsrc2=s=" + std::string(Size) + ":r=30:d=" + std::to_string(Seconds),
                                                  "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", Path}))) {
            std::printf("decode_texture %s: could not make the file with ffmpeg\n", Name.c_str());
            continue;
        }
        const Cost Ours = Best([&] { return Measure([&](double& Units) { return DecodeToTexture(Path, Units); }); });
        Cost Theirs = Best([&] { return RunFfmpeg({"-i", Path, "-an", "-pix_fmt", "bgra", "-f", "null", "-"}); });
        Theirs.Units = Seconds * 30.0;
        if (!Ours.Ok || !Theirs.Ok) {
            std::printf("decode_texture %s: a run failed (ours %d, ffmpeg %d)\n", Name.c_str(), Ours.Ok, Theirs.Ok);
            continue;
        }
        std::printf("decode_texture %s (%.0f frames): ours %.1f fps, %.2f ms CPU per frame; ffmpeg %.1f fps, "
                    "%.2f ms CPU per frame\n",
                    Name.c_str(), Ours.Units, Ours.Units / Ours.Wall, 1000.0 * Ours.Cpu / Ours.Units,
                    Theirs.Units / Theirs.Wall, 1000.0 * Theirs.Cpu / Theirs.Units);
        std::printf("ratio decode_texture file=%s ours=%.1f ffmpeg=%.1f ours/ffmpeg=%.3f\n", Name.c_str(),
                    Ours.Units / Ours.Wall, Theirs.Units / Theirs.Wall,
                    (Ours.Units / Ours.Wall) / (Theirs.Units / Theirs.Wall));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    av_log_set_level(AV_LOG_ERROR);
    // The video runs need no audio output: keep PipeWire out of the figures.
    const fs::path Root = fs::temp_directory_path() / ("decode-bench-" + std::to_string(::getpid()));
    fs::create_directories(Root / "no-pipewire");
    ::setenv("PIPEWIRE_RUNTIME_DIR", (Root / "no-pipewire").c_str(), 1);
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    ComparePcm(Root, bQuick ? 30.0 : 600.0);
    CompareTexture(Root, bQuick ? 3.0 : 20.0);
    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
    return 0;
}
