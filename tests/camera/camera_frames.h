#pragma once
// Camera frames made by ffmpeg for the camera tests, ffmpeg's own RGBA conversion of them as
// the reference, ffprobe's view of recordings, and the paths a test writes under.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "fake_camera.h"
#include "services/app_paths.h"
#include "services/tool_runner.h"
#include "temp_dir.h"

namespace camera_test {

// Waits (generously: the machine may be loaded) until Condition holds.
template <typename F> bool WaitFor(F Condition, double Seconds = 20.0)
{
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(Seconds);
    while (!Condition()) {
        if (std::chrono::steady_clock::now() > Deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The project root and runtime directory of one test, restored afterwards.
struct ScopedRoots
{
    ScopedRoots(const std::string& Root, const std::string& Runtime)
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Root, "", Runtime);
    }
    ~ScopedRoots()
    {
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }
};

inline std::vector<unsigned char> Bytes(const std::string& Text)
{
    return std::vector<unsigned char>(Text.begin(), Text.end());
}

// Runs ffmpeg with Args (no shell); the test fails with its output when it does not succeed.
inline bool RunFFmpeg(std::vector<std::string> Args)
{
    Args.insert(Args.begin(), {"ffmpeg", "-nostdin", "-v", "error", "-y"});
    const std::atomic<bool> Cancel{false};
    const CommandResult Result = RunCommand(Args, Cancel);
    if (Result.ExitCode != 0)
        ADD_FAILURE() << "ffmpeg failed: " << Result.Output;
    return Result.ExitCode == 0;
}

// One frame of ffmpeg's moving test picture at Size ("64x48"), frame Index of its sequence.
// Kind "yuyv": raw YUYV; "jpeg-full": JPEG in full range; "jpeg-limited": JPEG in limited
// range (its comment marks ITU-R BT.601).
inline std::vector<unsigned char> MakeFrame(const tarvik_test::TempDir& Dir, const std::string& Kind,
                                            const std::string& Size, int Index = 0)
{
    const std::string Out = Dir / (Kind + "-" + Size + "-" + std::to_string(Index));
    std::vector<std::string> Args = {"-f", "lavfi", "-i", "testsrc2=size=" + Size + ":rate=30", "-vf",
                                     "select=eq(n\\," + std::to_string(Index) + ")", "-frames:v", "1"};
    if (Kind == "yuyv")
        Args.insert(Args.end(), {"-pix_fmt", "yuyv422", "-f", "rawvideo", Out});
    else if (Kind == "jpeg-full")
        Args.insert(Args.end(), {"-pix_fmt", "yuvj422p", "-f", "mjpeg", Out});
    else
        Args.insert(Args.end(), {"-pix_fmt", "yuv420p", "-color_range", "tv", "-strict", "-1", "-f", "mjpeg", Out});
    if (!RunFFmpeg(Args))
        return {};
    return Bytes(tarvik_test::ReadFile(Out));
}

// ffmpeg's RGBA of a frame file: -pix_fmt rgba -sws_flags bilinear.
inline std::vector<unsigned char> ReferenceRGBA(const tarvik_test::TempDir& Dir, const std::vector<unsigned char>& Frame,
                                                const std::string& Kind, const std::string& Size)
{
    const std::string In = Dir / "reference-in";
    const std::string Out = Dir / "reference-out";
    tarvik_test::WriteFile(In, std::string(Frame.begin(), Frame.end()));
    std::vector<std::string> Args;
    if (Kind == "yuyv")
        Args = {"-f", "rawvideo", "-pix_fmt", "yuyv422", "-s", Size, "-i", In};
    else
        Args = {"-f", "mjpeg", "-i", In};
    Args.insert(Args.end(), {"-sws_flags", "bilinear", "-pix_fmt", "rgba", "-f", "rawvideo", Out});
    if (!RunFFmpeg(Args))
        return {};
    return Bytes(tarvik_test::ReadFile(Out));
}

// ffprobe's "key=value" lines about the first video stream of File, every frame counted.
inline std::map<std::string, std::string> ProbeVideo(const std::string& File)
{
    const std::atomic<bool> Cancel{false};
    const CommandResult Result =
        RunCommand({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                    "stream=codec_name,width,height,nb_read_frames", "-of", "default=noprint_wrappers=1", File},
                   Cancel);
    std::map<std::string, std::string> Values;
    std::size_t At = 0;
    while (At < Result.Output.size()) {
        std::size_t End = Result.Output.find('\n', At);
        if (End == std::string::npos)
            End = Result.Output.size();
        const std::string Line = Result.Output.substr(At, End - At);
        const std::size_t Equal = Line.find('=');
        if (Equal != std::string::npos)
            Values[Line.substr(0, Equal)] = Line.substr(Equal + 1);
        At = End + 1;
    }
    if (Result.ExitCode != 0)
        Values["error"] = Result.Output;
    return Values;
}

// Indices of the key frames of File's first video stream.
inline std::vector<int> KeyFrames(const std::string& File)
{
    const std::atomic<bool> Cancel{false};
    const CommandResult Result = RunCommand({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                             "frame=key_frame", "-of", "csv=p=0", File},
                                            Cancel);
    std::vector<int> Keys;
    int Index = 0;
    for (const char C : Result.Output) {
        if (C == '1')
            Keys.push_back(Index);
        if (C == '0' || C == '1')
            ++Index;
    }
    return Keys;
}

// A mode as the enumeration would give it, named after its format.
inline V4L2Capture::ModeInfo Mode(uint32_t PixelFormat, int Width, int Height, int Numerator = 1, int Denominator = 30)
{
    V4L2Capture::ModeInfo M;
    M.PixelFormat = PixelFormat;
    M.PixelFormatName = FourCCToString(PixelFormat);
    M.Width = Width;
    M.Height = Height;
    M.FpsNumerator = Numerator;
    M.FpsDenominator = Denominator;
    return M;
}

// The standard webcam delivering Frames in turn, Fps a second.
inline tarvik_test::FakeCameraNode Streaming(const std::vector<std::vector<unsigned char>>& Frames, double Fps = 30.0)
{
    tarvik_test::FakeCameraNode Node = tarvik_test::FakeCamera::StandardWebcam();
    Node.Frames = Frames;
    Node.FramesPerSecond = Fps;
    return Node;
}

// The largest difference of one byte between two pictures of equal size; 256 when sizes differ.
inline int MaxDifference(const std::vector<unsigned char>& A, const std::vector<unsigned char>& B)
{
    if (A.size() != B.size() || A.empty())
        return 256;
    int Largest = 0;
    for (std::size_t Index = 0; Index < A.size(); ++Index)
        Largest = std::max(Largest, std::abs(static_cast<int>(A[Index]) - static_cast<int>(B[Index])));
    return Largest;
}

} // namespace camera_test
