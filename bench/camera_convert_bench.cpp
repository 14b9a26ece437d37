// Camera frame conversion: ConvertYUYVToRGBA and ConvertMJPEGToRGBA on 1920x1080 frames
// against ffmpeg converting the same frames to RGBA (`ffmpeg -f rawvideo -pix_fmt yuyv422
// -s 1920x1080 -i F -pix_fmt rgba -f null -` and `ffmpeg -f mjpeg -i F -pix_fmt rgba -f null -`),
// started without a shell. ffmpeg's figure includes its start-up and reading the file, spread
// over the frames. Prints milliseconds per frame and the lines
// "ratio camera_convert yuyv ours/ffmpeg=X" and "ratio camera_convert mjpeg ours/ffmpeg=X".
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <linux/videodev2.h>

#include "bench_args.h"
#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"

#include "bench_process.h"

namespace {

namespace fs = std::filesystem;

// Makes two temporary files from one synthetic test source, one of raw YUYV frames and one of JPEG
// frames, and loads each whole before anything of ours is timed. Each half prepares the converter,
// times our calls on the bytes in memory, then times an ffmpeg process reading the same file. Both
// halves share one camera, mode and output buffer, so the converter has to be prepared again once
// the mode has changed to MJPEG. A failed preparation ends the program before that half's timing
// starts.
constexpr int Width = 1920;
constexpr int Height = 1080;

// A file that cannot be opened gives an empty vector and no error; main notices through its size
// check for YUYV and its frame count for MJPEG.
std::vector<unsigned char> ReadAll(const fs::path& File)
{
    std::ifstream In(File, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
}

void Report(const char* Name, double Ours, double Theirs, int Frames)
{
    // A negative time marks a failed run; it must be caught before the division, or a meaningless
    // ratio would be printed.
    if (Ours < 0 || Theirs < 0) {
        std::printf("camera_convert %s: a run failed\n", Name);
        return;
    }
    // Both times cover the whole set of frames: 0.12 s over 60 frames prints as 2.000 ms. The
    // ratio below needs no such division because the frame count cancels out.
    std::printf("camera_convert %s %dx%d: ours %.3f ms per frame, ffmpeg %.3f ms per frame\n", Name, Width, Height,
                1000.0 * Ours / Frames, 1000.0 * Theirs / Frames);
    std::printf("ratio camera_convert %s ours/ffmpeg=%.3f\n", Name, Ours / Theirs);
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Frames = bQuick ? 10 : 60;
    const int Runs = bQuick ? 1 : 3;
    // The process id keeps the files of two benches running at once apart.
    const fs::path Root = fs::temp_directory_path() / ("camera-convert-bench-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    const std::string Size = std::to_string(Width) + "x" + std::to_string(Height);
    const std::string Source = "testsrc2=size=" + Size + ":rate=30";
    const fs::path Raw = Root / "frames.yuyv";
    const fs::path Jpeg = Root / "frames.mjpeg";
    const std::string Count = std::to_string(Frames);
    if (!bench::RunProgram(bench::FfmpegArgs(
            {"-f", "lavfi", "-i", Source, "-frames:v", Count, "-pix_fmt", "yuyv422", "-f", "rawvideo", Raw.string()})) ||
        !bench::RunProgram(bench::FfmpegArgs({"-f", "lavfi", "-i", Source, "-frames:v", Count, "-pix_fmt", "yuvj422p",
                                              "-q:v", "3", "-f", "mjpeg", Jpeg.string()}))) {
        std::printf("camera_convert: could not make the frames with ffmpeg\n");
        return 1;
    }

    // YUYV: the frames one after another, as a camera's buffers deliver them.
    const std::vector<unsigned char> RawBytes = ReadAll(Raw);
    // YUYV stores two pixels in four bytes, so a frame takes 1920 * 1080 * 2 = 4,147,200 bytes.
    const std::size_t FrameBytes = static_cast<std::size_t>(Width) * Height * 2;
    V4L2Capture Camera;
    V4L2Capture::ModeInfo Mode;
    Mode.PixelFormat = V4L2_PIX_FMT_YUYV;
    Mode.PixelFormatName = "YUYV";
    Mode.Width = Width;
    Mode.Height = Height;
    std::string Error;
    // The size check comes first because the timed loop indexes up to FrameBytes * Frames without
    // looking again. Width * 2 is the length of one YUYV row, 3840 bytes.
    if (RawBytes.size() < FrameBytes * Frames || !V4L2CaptureTestAccess::PrepareConverter(Camera, Mode, Width * 2, Error)) {
        std::printf("camera_convert yuyv: no converter %s\n", Error.c_str());
        return 1;
    }
    std::vector<unsigned char> Pixels;
    int OutWidth = 0;
    int OutHeight = 0;
    const double OursYuyv = bench::BestSeconds(Runs, [&] {
        for (int Index = 0; Index < Frames; ++Index)
            if (!V4L2CaptureTestAccess::ConvertYUYV(Camera, RawBytes.data() + FrameBytes * Index, FrameBytes, Pixels,
                                                    OutWidth, OutHeight))
                return false;
        return true;
    });
    const double TheirsYuyv = bench::BestSeconds(Runs, [&] {
        // Raw video has no header, so the pixel format and size must be given ahead of -i.
        return bench::RunProgram(bench::FfmpegArgs({"-f", "rawvideo", "-pix_fmt", "yuyv422", "-s", Size, "-i",
                                                     Raw.string(), "-pix_fmt", "rgba", "-f", "null", "-"}));
    });
    Report("yuyv", OursYuyv, TheirsYuyv, Frames);

    // MJPEG: the stream split at its start-of-image markers into one buffer per frame.
    const std::vector<unsigned char> JpegBytes = ReadAll(Jpeg);
    std::vector<std::pair<std::size_t, std::size_t>> Spans;
    // Writing the bound as At + 2 keeps it right for an empty or tiny file, where size() - 2 would
    // wrap round.
    for (std::size_t At = 0; At + 2 < JpegBytes.size(); ++At) {
        if (JpegBytes[At] == 0xFF && JpegBytes[At + 1] == 0xD8 && JpegBytes[At + 2] == 0xFF) {
            // A frame's length is known only when the next one starts. Starts at 0 and 500 in a
            // file of 900 bytes give the spans {0, 500} and {500, 400}.
            if (!Spans.empty())
                Spans.back().second = At - Spans.back().first;
            Spans.push_back({At, 0});
        }
    }
    // No later marker closes the last frame, so it runs to the end of the file.
    if (!Spans.empty())
        Spans.back().second = JpegBytes.size() - Spans.back().first;
    Mode.PixelFormat = V4L2_PIX_FMT_MJPEG;
    Mode.PixelFormatName = "MJPG";
    // The count must match exactly, since Report divides by Frames while the loop walks Spans. The
    // row length is 0 here because compressed frames have no fixed one.
    if (static_cast<int>(Spans.size()) != Frames || !V4L2CaptureTestAccess::PrepareConverter(Camera, Mode, 0, Error)) {
        std::printf("camera_convert mjpeg: %zu frames found %s\n", Spans.size(), Error.c_str());
        return 1;
    }
    const double OursMjpeg = bench::BestSeconds(Runs, [&] {
        for (const auto& Span : Spans)
            if (!V4L2CaptureTestAccess::ConvertMJPEG(Camera, JpegBytes.data() + Span.first, Span.second, Pixels,
                                                     OutWidth, OutHeight))
                return false;
        return true;
    });
    const double TheirsMjpeg = bench::BestSeconds(Runs, [&] {
        return bench::RunProgram(
            bench::FfmpegArgs({"-f", "mjpeg", "-i", Jpeg.string(), "-pix_fmt", "rgba", "-f", "null", "-"}));
    });
    Report("mjpeg", OursMjpeg, TheirsMjpeg, Frames);

    V4L2CaptureTestAccess::Close(Camera);
    std::error_code Ignored;
    // The error_code overload keeps a failed clean-up from throwing after the results are printed.
    fs::remove_all(Root, Ignored);
    return 0;
}
