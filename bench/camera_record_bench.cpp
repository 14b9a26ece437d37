// Camera recording: 1280x720 RGBA frames handed to the camera's recorder (libx264 veryfast,
// zerolatency, crf 18, key frames every 60, no B-frames, Matroska) against ffmpeg encoding the
// same frames fed through a pipe (`ffmpeg -f rawvideo -pix_fmt rgba -s 1280x720 -r 30 -i -
// -c:v libx264 -preset veryfast -tune zerolatency -crf 18 -g 60 -bf 0 -f matroska`, started
// without a shell). Two runs of ours: at the camera's pace (30 frames a second: frames
// dropped by the full queue are counted), and as fast as the queue takes them (encoded frames
// per second, compared with ffmpeg's). Frames come from an in-memory camera; --quick feeds 3 s
// of frames instead of 20 s. Prints "ratio camera_record fps ours/ffmpeg=X".
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_args.h"
#include "bench_process.h"
#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "fake_camera.h"
#include "services/app_paths.h"

extern "C" {
#include <libavutil/log.h>
}

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int Width = 1280;
constexpr int Height = 720;
constexpr int Fps = 30;

// A moving picture: every frame differs, as from a sensor.
std::vector<unsigned char> MakeFrame(int Index)
{
    std::vector<unsigned char> Pixels(static_cast<std::size_t>(Width) * Height * 4);
    for (int Y = 0; Y < Height; ++Y)
        for (int X = 0; X < Width; ++X) {
            unsigned char* P = &Pixels[(static_cast<std::size_t>(Y) * Width + X) * 4];
            P[0] = static_cast<unsigned char>(X + Index * 3);
            P[1] = static_cast<unsigned char>(Y + Index * 2);
            P[2] = static_cast<unsigned char>((X ^ Y) + Index);
            P[3] = 255;
        }
    return Pixels;
}

// ffmpeg fed every frame through its standard input; seconds from start to exit, or -1.
double RunFFmpeg(const std::vector<std::vector<unsigned char>>& Frames, int Count, const fs::path& Out)
{
    const std::vector<std::string> Args = bench::FfmpegArgs(
        {"-f", "rawvideo", "-pix_fmt", "rgba", "-s", std::to_string(Width) + "x" + std::to_string(Height), "-r",
         std::to_string(Fps), "-i", "-", "-c:v", "libx264", "-preset", "veryfast", "-tune", "zerolatency", "-crf",
         "18", "-g", "60", "-bf", "0", "-f", "matroska", Out.string()});
    const auto Start = Clock::now();
    const bool bEncoded = bench::RunProgramFed(Args, [&](int Fd) {
        for (int Index = 0; Index < Count; ++Index) {
            const std::vector<unsigned char>& Frame = Frames[Index % Frames.size()];
            if (!bench::WriteAll(Fd, Frame.data(), Frame.size()))
                return false;
        }
        return true;
    });
    if (!bEncoded)
        return -1;
    return std::chrono::duration<double>(Clock::now() - Start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Count = (bQuick ? 3 : 20) * Fps;
    av_log_set_level(AV_LOG_ERROR); // x264's summaries would bury the figures
    const fs::path Root = fs::temp_directory_path() / ("camera-record-bench-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Root.string(), "", (Root / "runtime").string());

    std::vector<std::vector<unsigned char>> Frames;
    for (int Index = 0; Index < 30; ++Index)
        Frames.push_back(MakeFrame(Index));

    // A running camera at 1280x720 @30 that delivers nothing itself: the bench hands the frames.
    tarvik_test::FakeCamera Fake;
    tarvik_test::FakeCameraNode Node = tarvik_test::FakeCamera::StandardWebcam();
    Node.FramesPerSecond = 0;
    Fake.AddNode("/dev/video0", Node);
    V4L2Capture Camera;
    V4L2Capture::ModeInfo Mode;
    Mode.PixelFormat = V4L2_PIX_FMT_YUYV;
    Mode.PixelFormatName = "YUYV";
    Mode.Width = Width;
    Mode.Height = Height;
    std::string Error;
    if (!Camera.Start("/dev/video0", Mode, &Error)) {
        std::printf("camera_record: camera did not start: %s\n", Error.c_str());
        return 1;
    }

    auto Record = [&](bool bPaced, V4L2Capture::RecordingStatus& Out) {
        bool bStarted = false;
        V4L2Capture::RecordingStatus Status;
        if (!Camera.ToggleRecording(bStarted, Status, &Error))
            return -1.0;
        const auto Start = Clock::now();
        for (int Index = 0; Index < Count; ++Index) {
            const std::vector<unsigned char>& Frame = Frames[Index % Frames.size()];
            if (bPaced) {
                std::this_thread::sleep_until(Start + std::chrono::microseconds(1000000LL * Index / Fps));
                V4L2CaptureTestAccess::QueueEncodeFrame(Camera, Frame, Width, Height);
            } else {
                while (!V4L2CaptureTestAccess::QueueEncodeFrame(Camera, Frame, Width, Height))
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
            }
        }
        if (!Camera.ToggleRecording(bStarted, Out, &Error))
            return -1.0;
        return std::chrono::duration<double>(Clock::now() - Start).count();
    };

    V4L2Capture::RecordingStatus Paced;
    const double PacedSeconds = Record(true, Paced);
    V4L2Capture::RecordingStatus Fast;
    const double FastSeconds = Record(false, Fast);
    Camera.Stop();
    const double TheirSeconds = RunFFmpeg(Frames, Count, Root / "ffmpeg.mkv");
    if (PacedSeconds < 0 || FastSeconds < 0 || TheirSeconds < 0) {
        std::printf("camera_record: a run failed: %s\n", Error.c_str());
        return 1;
    }
    const double OurFps = Fast.EncodedFrames / FastSeconds;
    const double TheirFps = Count / TheirSeconds;
    std::printf("camera_record %dx%d, %d frames, %u cores\n", Width, Height, Count,
                std::thread::hardware_concurrency());
    std::printf("camera_record at %d fps: %llu encoded in %.2f s, %llu dropped\n", Fps,
                static_cast<unsigned long long>(Paced.EncodedFrames), PacedSeconds,
                static_cast<unsigned long long>(Paced.DroppedFrames));
    std::printf("camera_record as fast as taken: ours %.1f encoded frames per second, ffmpeg %.1f\n", OurFps,
                TheirFps);
    std::printf("ratio camera_record fps ours/ffmpeg=%.3f\n", OurFps / TheirFps);
    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
    return 0;
}
