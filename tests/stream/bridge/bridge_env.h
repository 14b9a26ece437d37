#pragma once
// What the bridge tests share: the streaming sandbox, clips made by ffmpeg once per process,
// a stepped steady clock behind the indicators' clock seam, the in-memory camera with one
// YUYV frame, and a bridge with its private parts.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "camera/v4l2_capture.h"
#include "fake_camera.h"
#include "rtc_sandbox.h"
#include "stream/rtc_video_bridge.h"
#include "stream/rtc_video_bridge_internal.h"
#include "temp_dir.h"
#include "video/glvideo.h"
#include "video_files.h"
#include "widgets/glprogressor_widget.h"

namespace bridge_test {

using Access = RTC::RTCVideoBridgeTestAccess;
using Mode = V4L2Capture::ModeInfo;

// --- Clips ----------------------------------------------------------------------------------

// testsrc 320 x 240 at 25 fps with a sine, Seconds long, H.264 and AAC in MP4; made once per
// process and length.
inline std::string Clip(int Seconds = 5)
{
    static tarvik_test::TempDir Dir("tarvik-bridge-clips");
    const std::string Path = Dir / ("clip-" + std::to_string(Seconds) + ".mp4");
    if (!std::filesystem::exists(Path)) {
        const bool bMade = deck_test::RunFfmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi",
                                                 "-i", "sine", "-t", std::to_string(Seconds), "-c:v", "libx264",
                                                 "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", Path});
        EXPECT_TRUE(bMade) << "ffmpeg could not make " << Path;
    }
    return Path;
}

// --- Stepped clock ------------------------------------------------------------------------------

inline std::atomic<std::int64_t> gClockNs{0};

inline std::chrono::steady_clock::time_point SteppedNow()
{
    return std::chrono::steady_clock::time_point(std::chrono::nanoseconds(gClockNs.load()));
}

inline void AdvanceClock(std::chrono::nanoseconds Step)
{
    gClockNs.fetch_add(Step.count());
}

// The bridge reads the stepped clock while it lives, starting at 1000 s.
struct SteppedClock
{
    SteppedClock()
    {
        gClockNs = std::chrono::nanoseconds(std::chrono::seconds(1000)).count();
        GLProgressorWidget::SetPhaseClock(SteppedNow);
    }
    ~SteppedClock() { GLProgressorWidget::SetPhaseClock(nullptr); }
};

// --- Camera ---------------------------------------------------------------------------------------

// A YUYV frame of Width x Height in one colour (luma Y, chroma U and V).
inline std::vector<unsigned char> SolidYUYV(int Width, int Height, unsigned char Y, unsigned char U,
                                            unsigned char V)
{
    std::vector<unsigned char> Frame(static_cast<std::size_t>(Width) * Height * 2);
    for (std::size_t Index = 0; Index + 3 < Frame.size(); Index += 4) {
        Frame[Index] = Y;
        Frame[Index + 1] = U;
        Frame[Index + 2] = Y;
        Frame[Index + 3] = V;
    }
    return Frame;
}

// The standard webcam at "/dev/video0" delivering a grey 320 x 240 picture (its other sizes
// open but deliver nothing usable).
struct Camera
{
    explicit Camera(const std::string& Path = "/dev/video0")
    {
        tarvik_test::FakeCameraNode Node = tarvik_test::FakeCamera::StandardWebcam();
        Node.Frames = {SolidYUYV(320, 240, 128, 128, 128)};
        Fake.AddNode(Path, Node);
    }

    // The first listed YUYV mode of Width x Height.
    static Mode Find(int Width, int Height)
    {
        for (const V4L2Capture::DeviceInfo& Device : V4L2Capture::EnumerateDevices(nullptr))
            for (const Mode& M : Device.Modes)
                if (M.Width == Width && M.Height == Height && M.PixelFormatName == "YUYV")
                    return M;
        ADD_FAILURE() << "no YUYV mode " << Width << "x" << Height;
        return {};
    }

    tarvik_test::FakeCamera Fake;
};

using rtc_test::WaitFor;

// --- Bridge -----------------------------------------------------------------------------------

// A bridge configured for the file Path (or a camera when Path is empty), without any sound
// output reachable.
struct FileBridge
{
    explicit FileBridge(const std::string& Path, RTC::MediaSourceKind Kind = RTC::MediaSourceKind::File)
    {
        RTC::SessionConfig Config;
        Config.Source.Kind = Kind;
        Config.Source.VideoFilePath = Path;
        Bridge->Configure(Config);
    }

    RTC::RTCVideoBridge::RuntimeState& State() { return Access::Runtime(*Bridge); }
    GLVideo& Video() { return *State().FileSource; }

    // Decodes without playing until Count frames are queued (the queue is the player's).
    bool Queue(std::size_t Count)
    {
        for (int Step = 0; Step < 2000 && Video().QueuedFrameCount() < Count; ++Step)
            if (Video().DecodeStep() != GLVideo::DecodeResult::Decoded)
                return false;
        return Video().QueuedFrameCount() >= Count;
    }

    // A paused player's clock reads its frozen value.
    void HoldClockAt(std::int64_t Us)
    {
        Video().bPaused = true;
        Video().FrozenClockUs = Us;
    }

    rtc_test::Sandbox Box;
    video_test::NoPipeWire Silent;
    std::shared_ptr<RTC::RTCVideoBridge> Bridge = RTC::RTCVideoBridge::Create();
};

} // namespace bridge_test
