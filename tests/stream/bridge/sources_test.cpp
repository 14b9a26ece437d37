// The bridge's sources and previews: the file source on a clip made by ffmpeg, the frame taken
// from its queue by the player's clock, the camera's device choice, mode order and failure
// text against the in-memory camera, the shared capture, and the preview's size and pixels.
#include <cerrno>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_env.h"

using namespace bridge_test;
namespace rules = RTC::BridgeRules;

// --- File source ------------------------------------------------------------------------------

TEST(sources, FileSourceReportsItsSizeRateAndSoundWithLocalAudioOff)
{
    FileBridge F(Clip());
    // This capture is never started. It only stands in the state as the source in use before, so
    // that its removal by the file can be seen.
    auto Shared = std::make_shared<V4L2Capture>();
    F.State().SharedCameraSource = Shared;
    // A successful start must not write to the error text, and this marker shows whether it did.
    std::string Error = "untouched";
    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, &Error));
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(F.State().SourceWidthPx, 320);
    EXPECT_EQ(F.State().SourceHeightPx, 240);
    EXPECT_DOUBLE_EQ(F.State().SourceFrameRate, 25.0);
    EXPECT_EQ(F.State().SourcePixelFormat, AV_PIX_FMT_BGRA);
    EXPECT_EQ(F.State().SharedCameraSource, nullptr); // a file replaces a shared camera
    EXPECT_FALSE(F.Video().bAudioOutputEnabled.load());
    EXPECT_EQ(F.Video().bLoop, true);
    // The whole list is compared, so there are exactly two messages at this point, in this order.
    // The rate has six decimals because that is how std::to_string prints a double.
    EXPECT_EQ(F.Box.Messages("bridge.source"),
              (std::vector<std::string>{"start file " + Clip(),
                                        "file ready size=320x240 fps=25.000000 audio=yes localAudio=off"}));

    // Playback starts with the sound still off, and pausing state is cleared.
    Access::StartFileSourcePlayback(*F.Bridge);
    // The player is fetched again through F.Video() for each check. The second start below puts
    // another player in its place, and a reference kept from before would still mean the old one.
    EXPECT_TRUE(F.Video().bPlaying.load());
    EXPECT_FALSE(F.Video().bPaused.load());
    EXPECT_FALSE(F.Video().bAudioOutputEnabled.load());
    EXPECT_EQ(F.Box.Messages("bridge.source").back(), "file playback started for stream localAudio=off");
    // A second start replaces the player.
    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, nullptr));
    // The first player was running, so a stopped one here shows that the play state does not carry
    // over.
    EXPECT_FALSE(F.Video().bPlaying.load());
}

// A path that does not exist and a file that is no container end in the same text, given both as
// the error and as the status.
TEST(sources, FileSourceFailures)
{
    rtc_test::Sandbox Box;
    tarvik_test::TempDir Dir("tarvik-bridge-bad");
    const std::string Text = Dir / "not-a-video.mp4";
    tarvik_test::WriteFile(Text, "plain text, not a container");
    for (const std::string& Path : {Dir / "missing.mp4", Text}) {
        SCOPED_TRACE(Path);
        // Each path gets its own bridge, so the second failure cannot lean on the status or the
        // player left by the first.
        FileBridge F(Path);
        std::string Error;
        EXPECT_FALSE(Access::StartFileSource(*F.Bridge, &Error));
        EXPECT_EQ(Error, "Could not initialize file source.");
        EXPECT_EQ(Access::RawStatus(*F.Bridge), "Could not initialize file source.");
        // The player stays until the source is released; nothing of it is usable.
        EXPECT_NE(F.State().FileSource, nullptr);
        std::vector<unsigned char> Pixels;
        std::int32_t W = 0, H = 0;
        // With no opened file there is no frame to hand out, and asking for one must return false.
        EXPECT_FALSE(Access::CopyNextFileFrameBGRA(*F.Bridge, Pixels, W, H));
        Access::StartFileSourcePlayback(*F.Bridge); // harmless on it
        Access::ReleaseLocalVideoSource(*F.Bridge);
        EXPECT_EQ(F.State().FileSource, nullptr);
    }
}

// A call looks for the newest frame that is due, drops the older ones before it and copies it only
// if its timestamp differs from the last one delivered. The steps share one queue and one last
// timestamp, so their order is part of the test.
TEST(sources, FileFramesFollowTheClockAndNeverRepeat)
{
    FileBridge F(Clip());
    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, nullptr));
    std::vector<unsigned char> Pixels;
    std::int32_t W = 0, H = 0;
    // Nothing queued yet.
    EXPECT_FALSE(Access::CopyNextFileFrameBGRA(*F.Bridge, Pixels, W, H));
    // Twelve frames at 40 ms apart end at 11 * 40 = 440 ms, which is the last timestamp the table
    // can reach.
    ASSERT_TRUE(F.Queue(12)); // 0, 40, ... 440 ms
    // The tolerance is half of this value, so the numbers in the table hold only for 40 ms frames.
    ASSERT_EQ(F.Video().ApproxVideoFrameDurationUs, 40000);

    struct Step
    {
        std::int64_t ClockUs;
        bool bFrame;
        std::int64_t PtsUs; // the front frame after the call
    };
    // Half a frame (20 ms) of tolerance: a frame due by clock + 20 ms replaces the front.
    const Step Steps[] = {
        {0, true, 0},            // the first frame
        {0, false, 0},           // the same one again: nothing new
        {19999, false, 0},       // 40 ms is not yet due
        {20000, true, 40000},    // due now; the 0 ms frame is dropped
        {100000, true, 120000},  // 80 is late and dropped; 120 is within the tolerance
        {100000, false, 120000}, // no pts twice
        {10000000, true, 440000}, // far ahead: everything but the last frame goes
        {10000000, false, 440000},
    };
    // The counter is compared with its value before the first step, so frames counted earlier do
    // not matter.
    std::int64_t FrameNumber = F.Video().FrameNumber;
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.ClockUs);
        // Holding the clock keeps real time out of the result: a slow machine would otherwise make
        // more frames due.
        F.HoldClockAt(S.ClockUs);
        // Emptied before each call, so that pixels from an earlier step cannot hide a call that
        // returned true without copying, or one that returned false and copied anyway.
        Pixels.clear();
        W = H = 0;
        EXPECT_EQ(Access::CopyNextFileFrameBGRA(*F.Bridge, Pixels, W, H), S.bFrame);
        EXPECT_EQ(F.State().LastFileFramePtsUs, S.PtsUs);
        {
            // The queue is read under the player's mutex, and the braces release it before the
            // remaining checks.
            std::lock_guard<std::mutex> Lock(F.Video().VideoQueueMutex);
            ASSERT_FALSE(F.Video().VideoQueue.empty()); // the selected frame stays queued
            EXPECT_EQ(F.Video().VideoQueue.front().ptsUs, S.PtsUs);
        }
        if (S.bFrame) {
            EXPECT_EQ(W, 320);
            EXPECT_EQ(H, 240);
            // Four bytes for each pixel and no padding at the row ends: 320 * 240 * 4 = 307200
            // bytes.
            ASSERT_EQ(Pixels.size(), 320u * 240u * 4u);
            EXPECT_EQ(Pixels[3], 255); // BGRA from the player's converter
            ++FrameNumber;
        } else {
            EXPECT_TRUE(Pixels.empty());
        }
        // Only delivered frames are counted. Neither a repeated frame nor one dropped for being
        // late raises the number.
        EXPECT_EQ(F.Video().FrameNumber, FrameNumber);
    }
}

// --- Cameras ----------------------------------------------------------------------------------

namespace {

// Num over Den is the time between two frames in seconds, as V4L2 gives it, and not the rate: 1
// and 30 mean 30 frames a second.
Mode MakeMode(int Width, int Height, std::uint32_t Format, int Num, int Den, const std::string& Label)
{
    Mode M;
    M.Width = Width;
    M.Height = Height;
    M.PixelFormat = Format;
    M.FpsNumerator = Num;
    M.FpsDenominator = Den;
    M.Label = Label;
    return M;
}

// Reduces modes to their labels, so two orders can be compared at once and a failure prints
// readable names.
std::vector<std::string> Labels(const std::vector<Mode>& Modes)
{
    std::vector<std::string> Out;
    for (const Mode& M : Modes)
        Out.push_back(M.Label);
    return Out;
}

// Builds a camera request in which whatever is left out stays 0, the value for not set.
RTC::MediaSourceConfig Configured(int Width, int Height, std::uint32_t Format = 0, int Num = 0, int Den = 0)
{
    RTC::MediaSourceConfig Config;
    Config.CameraWidth = Width;
    Config.CameraHeight = Height;
    Config.CameraPixelFormat = Format;
    Config.CameraFpsNumerator = Num;
    Config.CameraFpsDenominator = Den;
    return Config;
}

const std::uint32_t YUYV = V4L2_PIX_FMT_YUYV, MJPG = V4L2_PIX_FMT_MJPEG;

} // namespace

TEST(sources, ModeMatchAndOrder)
{
    // Three of the six modes share the size 1280 x 720 but differ in format or rate, so each
    // further field of a request narrows the matching group.
    const std::vector<Mode> Modes = {
        MakeMode(640, 480, YUYV, 1, 30, "a 640 yuyv 30"), MakeMode(1280, 720, YUYV, 1, 10, "b 720 yuyv 10"),
        MakeMode(320, 240, MJPG, 1, 30, "c 320 mjpg 30"), MakeMode(1280, 720, MJPG, 1, 30, "d 720 mjpg 30"),
        MakeMode(1280, 720, MJPG, 1, 15, "e 720 mjpg 15"), MakeMode(640, 480, MJPG, 1, 15, "f 640 mjpg 15"),
    };
    struct Case
    {
        const char* Name;
        RTC::MediaSourceConfig Config;
        std::vector<std::string> Order;
    };
    // The matching modes move to the front and the others follow, both in the order they had. With
    // MJPG and 1/15 only "e" matches, so "d" falls back among the rest although it has the right
    // size and format. If nothing matches, the list comes back in its old order.
    const Case Cases[] = {
        {"1280 x 720, anything else unset: every 720 mode first, both groups in order", Configured(1280, 720),
         {"b 720 yuyv 10", "d 720 mjpg 30", "e 720 mjpg 15", "a 640 yuyv 30", "c 320 mjpg 30", "f 640 mjpg 15"}},
        {"format set", Configured(1280, 720, MJPG),
         {"d 720 mjpg 30", "e 720 mjpg 15", "a 640 yuyv 30", "b 720 yuyv 10", "c 320 mjpg 30", "f 640 mjpg 15"}},
        {"format and rate set", Configured(1280, 720, MJPG, 1, 15),
         {"e 720 mjpg 15", "a 640 yuyv 30", "b 720 yuyv 10", "c 320 mjpg 30", "d 720 mjpg 30", "f 640 mjpg 15"}},
        {"no size: enumeration order", Configured(0, 720),
         {"a 640 yuyv 30", "b 720 yuyv 10", "c 320 mjpg 30", "d 720 mjpg 30", "e 720 mjpg 15", "f 640 mjpg 15"}},
        {"no mode of the size", Configured(1920, 1080), Labels(Modes)},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Labels(rules::OrderCameraModes(Modes, C.Config)), C.Order) << C.Name;

    // The match rule on its own: unset fields (0, or not above 0 for the rate) match anything.
    const Mode M = MakeMode(1280, 720, MJPG, 1, 30, "m");
    EXPECT_TRUE(rules::CameraModeMatchesConfig(M, Configured(1280, 720, 0, -1, -5)));
    // The two terms of the rate are compared separately. A numerator of 2 already rules the mode
    // out although the denominator is not set, and the next line shows the same for a denominator
    // of 60.
    EXPECT_FALSE(rules::CameraModeMatchesConfig(M, Configured(1280, 720, 0, 2, 0)));
    EXPECT_FALSE(rules::CameraModeMatchesConfig(M, Configured(1280, 720, 0, 0, 60)));
    // Width and height are no wildcards: a height of 0 matches no mode here, and the sides are not
    // interchangeable.
    EXPECT_FALSE(rules::CameraModeMatchesConfig(M, Configured(1280, 0)));
    EXPECT_FALSE(rules::CameraModeMatchesConfig(M, Configured(720, 1280)));

    // Rates: denominator over numerator, at least 1, 30 for non-positive terms.
    EXPECT_DOUBLE_EQ(rules::ModeFrameRate(MakeMode(1, 1, 0, 1, 15, "")), 15.0);
    // The NTSC rate, about 29.97, comes out as the exact quotient and is not rounded to 30.
    EXPECT_DOUBLE_EQ(rules::ModeFrameRate(MakeMode(1, 1, 0, 1001, 30000, "")), 30000.0 / 1001.0);
    // One frame in four seconds would be 0.25, which is raised to the lowest rate of 1.
    EXPECT_DOUBLE_EQ(rules::ModeFrameRate(MakeMode(1, 1, 0, 4, 1, "")), 1.0);
    EXPECT_DOUBLE_EQ(rules::ModeFrameRate(MakeMode(1, 1, 0, 0, 30, "")), 30.0);
    EXPECT_DOUBLE_EQ(rules::ModeFrameRate(MakeMode(1, 1, 0, 1, -30, "")), 30.0);
}

TEST(sources, DeviceChoiceAndFailureText)
{
    V4L2Capture::DeviceInfo A, B;
    A.Path = "/dev/video0";
    B.Path = "/dev/video2";
    const std::vector<V4L2Capture::DeviceInfo> Devices = {A, B};
    // The result points into the list that was passed in and is no copy, so it is valid only as
    // long as that list lives and is not changed.
    EXPECT_EQ(rules::SelectCameraDevice(Devices, "/dev/video2"), &Devices[1]);
    // A path that is not listed falls back to the first device. Only an empty list gives null, as
    // the last check shows.
    EXPECT_EQ(rules::SelectCameraDevice(Devices, "/dev/video9"), &Devices[0]);
    EXPECT_EQ(rules::SelectCameraDevice(Devices, "/dev/video2 "), &Devices[0]); // exact paths only
    EXPECT_EQ(rules::SelectCameraDevice({}, "/dev/video0"), nullptr);

    struct Case
    {
        std::vector<std::string> Attempts;
        std::size_t Modes;
        std::string Text;
    };
    // The last argument is the number of all modes, and at most four attempts are spelled out
    // here: with six modes the text ends in 6 - 4 = 2 more. Without attempts the part from "Tried"
    // on is left out.
    const Case Cases[] = {
        {{"640x480 YUYV @30: busy"}, 1, "Could not start camera /dev/video0. Tried 640x480 YUYV @30: busy"},
        {{"m1: e1", "m2: e2", "m3: e3", "m4: e4"},
         6,
         "Could not start camera /dev/video0. Tried m1: e1 | m2: e2 | m3: e3 | m4: e4 | ... 2 more modes"},
        {{}, 0, "Could not start camera /dev/video0."},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(rules::CameraStartFailureText("/dev/video0", C.Attempts, C.Modes), C.Text);
}

// Which device's modes are used and which path is opened are two separate decisions. The modes
// come from the listed device, while a configured path is opened as it stands, even if it is not
// in the list.
TEST(sources, CameraStartsInTheConfiguredModeOnTheConfiguredPath)
{
    Camera Cam;
    struct Case
    {
        const char* Name;
        std::string ConfiguredPath;
        int Width, Height;
        std::string OpenedPath;
        int OpenedWidth; // -1: the first listed mode's
    };
    // Asked of the listing, so the test does not depend on the order in which the camera offers
    // its modes. at() throws on an empty list and does not read past its end.
    const int FirstListed = V4L2Capture::EnumerateDevices(nullptr).at(0).Modes.at(0).Width;
    const Case Cases[] = {
        {"configured mode first", "/dev/video0", 1280, 720, "/dev/video0", 1280},
        {"no configured mode: the first listed", "/dev/video0", 0, 0, "/dev/video0", -1},
        // A path the listing lacks is opened (and here fails) with the first camera's modes.
        {"unlisted path", "/dev/video7", 0, 0, "", 0},
        {"empty path: the listed device's", "", 320, 240, "/dev/video0", 320},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new message box for each row, so the last "bridge.source" message belongs to this
        // start.
        rtc_test::Sandbox Box;
        auto Bridge = RTC::RTCVideoBridge::Create();
        RTC::SessionConfig Config;
        Config.Source.CameraDevicePath = C.ConfiguredPath;
        Config.Source.CameraWidth = C.Width;
        Config.Source.CameraHeight = C.Height;
        Bridge->Configure(Config);
        auto& State = Access::Runtime(*Bridge);
        std::string Error;
        const bool bStarted = Access::StartCameraSource(*Bridge, &Error);
        ASSERT_NE(State.CameraSource, nullptr);
        // The name is the listed camera's even in the row with the unlisted path, because it comes
        // from the fallback device.
        EXPECT_EQ(State.CameraCaptureName, "Fake Webcam");
        if (C.OpenedPath.empty()) {
            EXPECT_FALSE(bStarted);
            // All six modes of the first camera were tried on the configured path.
            EXPECT_EQ(Error.rfind("Could not start camera /dev/video7. Tried ", 0), 0u) << Error;
            EXPECT_NE(Error.find(" | ... 2 more modes"), std::string::npos) << Error;
            // Four attempts and the closing "... 2 more modes" are five pieces, so four bars stand
            // between them.
            EXPECT_EQ(std::count(Error.begin(), Error.end(), '|'), 4) << Error;
            EXPECT_EQ(Access::RawStatus(*Bridge), Error);
            // Nothing was opened in this row, so the checks on a running camera do not apply.
            continue;
        }
        ASSERT_TRUE(bStarted) << Error;
        EXPECT_TRUE(State.CameraSource->IsRunning());
        EXPECT_EQ(State.CameraSource->GetActiveDevicePath(), C.OpenedPath);
        // For -1 the expected width is the one read from the listing before the loop.
        EXPECT_EQ(State.SourceWidthPx, C.OpenedWidth < 0 ? FirstListed : C.OpenedWidth);
        EXPECT_EQ(State.SourcePixelFormat, AV_PIX_FMT_RGBA);
        EXPECT_DOUBLE_EQ(State.SourceFrameRate, 30.0);
        const V4L2Capture::ModeInfo& Active = State.CameraSource->GetActiveMode();
        EXPECT_EQ(Box.Messages("bridge.source").back(),
                  "camera started device=" + C.OpenedPath + " mode=" + Active.Label + " size=" +
                      std::to_string(Active.Width) + "x" + std::to_string(Active.Height) + " fps=30.000000");
        Access::ReleaseLocalVideoSource(*Bridge);
        // Releasing drops the capture and also sets the source size back, so no old width remains
        // for the next source.
        EXPECT_EQ(State.CameraSource, nullptr);
        EXPECT_EQ(State.SourceWidthPx, 0);
    }
}

TEST(sources, CameraFailures)
{
    struct Case
    {
        const char* Name;
        bool bCamera;
        bool bNoModes;
        // An empty text here means that the wording is left open and the error must only be
        // non-empty.
        std::string Error;
        bool bStatus;
    };
    const Case Cases[] = {
        {"no camera", false, false, "", false},
        // The enumeration lists no camera without modes: its own reason comes back.
        {"a camera without modes", true, true, "No supported V4L2 capture devices found", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        rtc_test::Sandbox Box;
        // Built inside the loop, so every row has its own set of cameras and the first one has
        // none at all.
        tarvik_test::FakeCamera Fake;
        if (C.bCamera) {
            tarvik_test::FakeCameraNode Node = tarvik_test::FakeCamera::StandardWebcam();
            // Without formats the node offers no modes, although the device itself is there.
            if (C.bNoModes)
                Node.Formats.clear();
            Fake.AddNode("/dev/video0", Node);
        }
        auto Bridge = RTC::RTCVideoBridge::Create();
        Bridge->Configure(RTC::SessionConfig{});
        std::string Error;
        const bool bStarted = Access::StartCameraSource(*Bridge, &Error);
        EXPECT_FALSE(bStarted);
        if (C.Error.empty())
            EXPECT_FALSE(Error.empty()); // the enumeration's reason, or the bridge's own
        else
            EXPECT_EQ(Error, C.Error);
        EXPECT_NE(Access::Runtime(*Bridge).CameraSource, nullptr); // the idle capture stays
        // These failures set no status of their own.
        EXPECT_EQ(Access::RawStatus(*Bridge), "Video bridge configured for Camera.");
    }
}

// The bridge borrows a capture that somebody else starts and stops. It accepts one only while it
// is running, and letting it go must not stop it.
TEST(sources, SharedCaptureMustRunAndReportASize)
{
    rtc_test::Sandbox Box;
    Camera Cam;
    auto Bridge = RTC::RTCVideoBridge::Create();
    auto& State = Access::Runtime(*Bridge);
    std::string Error;
    // A null capture is answered with the same text as one that exists but was never started.
    EXPECT_FALSE(Access::StartSharedCameraSource(*Bridge, "/dev/video0", nullptr, &Error));
    EXPECT_EQ(Error, "Selected camera capture is not running.");
    auto Capture = std::make_shared<V4L2Capture>();
    // Both refusals use the same words, so without clearing the text the second check could pass
    // on the first result.
    Error.clear();
    EXPECT_FALSE(Access::StartSharedCameraSource(*Bridge, "/dev/video0", Capture, &Error));
    EXPECT_EQ(Error, "Selected camera capture is not running.");
    // A refused capture is not kept either.
    EXPECT_EQ(State.SharedCameraSource, nullptr);

    // The test starts the capture itself, as the owner outside the bridge would. The size reported
    // further down is the one chosen here.
    ASSERT_TRUE(Capture->Start("/dev/video0", Camera::Find(640, 480), &Error)) << Error;
    Error = "untouched";
    ASSERT_TRUE(Access::StartSharedCameraSource(*Bridge, "/dev/video0", Capture, &Error));
    EXPECT_EQ(Error, "untouched");
    EXPECT_EQ(State.SharedCameraSource, Capture);
    // For a shared capture the name is the path passed in, unlike the bridge's own camera, which
    // uses the name from the listing.
    EXPECT_EQ(State.CameraCaptureName, "/dev/video0");
    EXPECT_EQ(State.SourceWidthPx, 640);
    EXPECT_EQ(State.SourceHeightPx, 480);
    EXPECT_EQ(Box.Messages("bridge.source").back(), "shared camera ready size=640x480 fps=30.000000");
    // Stopping the bridge drops the capture without stopping it.
    Bridge->Stop();
    EXPECT_EQ(State.SharedCameraSource, nullptr);
    // The test still holds its own shared pointer, so the capture outlives the bridge's reference
    // and goes on running.
    EXPECT_TRUE(Capture->IsRunning());

    // The override is kept and cleared, nothing else.
    Bridge->SetSharedCameraSourceOverride("/dev/video0", Capture);
    // Setting the override only fills these two preferred fields. It does not make the capture the
    // current source.
    EXPECT_EQ(State.PreferredSharedCameraSource, Capture);
    EXPECT_EQ(State.PreferredSharedCameraPath, "/dev/video0");
    Bridge->ClearSharedCameraSourceOverride();
    EXPECT_EQ(State.PreferredSharedCameraSource, nullptr);
    EXPECT_EQ(State.PreferredSharedCameraPath, "");
    // The owner ends the capture, after the bridge has given up both of its references.
    Capture->Stop();

    // The switches need the transport.
    for (int Which = 0; Which < 2; ++Which) {
        std::string SwitchError;
        const bool bOk = Which == 0 ? Bridge->SwitchToFileSource(Clip(), &SwitchError)
                                    : Bridge->SwitchToCameraSource("/dev/video0", Capture, &SwitchError);
        EXPECT_FALSE(bOk);
        EXPECT_EQ(SwitchError, "libdatachannel media support is not available.");
        // The same switches without an error pointer must also return false and not write through
        // null.
        EXPECT_FALSE(Which == 0 ? Bridge->SwitchToFileSource(Clip()) : Bridge->SwitchToCameraSource("", nullptr));
    }
    // The refusal comes before any player is built, and the status is still the one that Stop
    // left.
    EXPECT_EQ(State.FileSource, nullptr);
    EXPECT_EQ(Access::RawStatus(*Bridge), "Video bridge stopped.");
}

// --- Previews ---------------------------------------------------------------------------------

TEST(sources, PreviewSizeAndPixels)
{
    struct SizeCase
    {
        std::int32_t W, H, PW, PH;
    };
    // The picture is scaled to fit 960 x 540 with its proportions kept, and is never enlarged.
    // 4000 x 100 shrinks by 0.24 to 960 x 24. 100 x 4000 shrinks by 0.135, and the width of 13.5
    // rounds up to 14. The height of 100000 x 1 would come out as 0 and is kept at 1.
    const SizeCase Sizes[] = {
        {1920, 1080, 960, 540}, {640, 480, 640, 480}, {4000, 100, 960, 24},
        {960, 540, 960, 540},   {100, 4000, 14, 540}, {100000, 1, 960, 1},
    };
    for (const SizeCase& C : Sizes)
        EXPECT_EQ(rules::LocalPreviewSize(C.W, C.H), (rules::PreviewSize{C.PW, C.PH})) << C.W << "x" << C.H;

    rtc_test::Sandbox Box;
    auto Bridge = RTC::RTCVideoBridge::Create();
    // The outputs begin with values that no stored picture would give, so any write to them is
    // noticed.
    std::vector<unsigned char> Out = {9};
    std::int32_t W = -1, H = -1;
    std::uint64_t Revision = 77;
    // A new bridge has no picture and leaves the outputs alone.
    EXPECT_FALSE(Bridge->HasLocalPreview());
    EXPECT_FALSE(Bridge->HasRemotePreview());
    EXPECT_FALSE(Bridge->CopyLatestLocalPreviewBGRA(Out, W, H, Revision));
    EXPECT_FALSE(Bridge->CopyLatestRemotePreviewBGRA(Out, W, H, Revision));
    EXPECT_EQ(Out, std::vector<unsigned char>{9});
    EXPECT_EQ(W, -1);
    EXPECT_EQ(H, -1);
    EXPECT_EQ(Revision, 77u);

    struct PixelCase
    {
        const char* Name;
        int Format;
        std::vector<unsigned char> In;
        std::vector<unsigned char> Out;
    };
    // The alpha of 40 in the input becomes 255 in both rows, so the preview is opaque whatever the
    // source carries. The output is BGRA, so only RGBA input needs red and blue exchanged.
    const PixelCase Pixels[] = {
        {"RGBA swaps red and blue", AV_PIX_FMT_RGBA, {10, 20, 30, 40}, {30, 20, 10, 255}},
        {"BGRA kept", AV_PIX_FMT_BGRA, {10, 20, 30, 40}, {10, 20, 30, 255}},
    };
    // Follows the revision: each stored picture raises it by one, from 1 for the first, so a
    // reader can tell a new picture from one it already has.
    std::uint64_t Expected = 0;
    for (const PixelCase& C : Pixels) {
        SCOPED_TRACE(C.Name);
        Access::StoreLocalPreviewBGRA(*Bridge, C.In.data(), 1, 1, C.Format);
        ASSERT_TRUE(Bridge->CopyLatestLocalPreviewBGRA(Out, W, H, Revision));
        EXPECT_EQ(Out, C.Out);
        EXPECT_EQ(W, 1);
        EXPECT_EQ(H, 1);
        EXPECT_EQ(Revision, ++Expected);
    }
    // Nothing is stored for an empty size or without pixels.
    Access::StoreLocalPreviewBGRA(*Bridge, nullptr, 4, 4, AV_PIX_FMT_RGBA);
    Access::StoreLocalPreviewBGRA(*Bridge, Pixels[0].In.data(), 0, 1, AV_PIX_FMT_RGBA);
    // Copying still succeeds, because the last good picture stays in place. The unchanged revision
    // proves that neither of the two calls replaced it.
    ASSERT_TRUE(Bridge->CopyLatestLocalPreviewBGRA(Out, W, H, Revision));
    EXPECT_EQ(Revision, Expected);
    EXPECT_FALSE(Bridge->HasRemotePreview()); // nothing here fills it

    // A 4000 x 100 RGBA source whose pixels carry their own column and row: each preview pixel
    // is the source pixel at x * 4000 / 960, y * 100 / 24.
    std::vector<unsigned char> Wide(4000u * 100u * 4u);
    for (int Y = 0; Y < 100; ++Y)
        for (int X = 0; X < 4000; ++X) {
            unsigned char* P = &Wide[(std::size_t(Y) * 4000 + X) * 4];
            // A column can be as high as 3999, too much for one byte, so red holds its low byte
            // and green its high byte: 3999 becomes 159 and 15. The row stays below 100 and fits
            // into blue.
            P[0] = static_cast<unsigned char>(X & 0xFF);
            P[1] = static_cast<unsigned char>(X >> 8);
            P[2] = static_cast<unsigned char>(Y);
            // Fully transparent in the source, so the 255 expected below can only have been set by
            // the conversion.
            P[3] = 0;
        }
    Access::StoreLocalPreviewBGRA(*Bridge, Wide.data(), 4000, 100, AV_PIX_FMT_RGBA);
    ASSERT_TRUE(Bridge->CopyLatestLocalPreviewBGRA(Out, W, H, Revision));
    ASSERT_EQ(W, 960);
    ASSERT_EQ(H, 24);
    ASSERT_EQ(Out.size(), 960u * 24u * 4u);
    // Mismatches are counted and checked once, so a wrong mapping gives one failure and not up to
    // 23040 of them.
    int Wrong = 0;
    for (int Y = 0; Y < 24; ++Y)
        for (int X = 0; X < 960; ++X) {
            const unsigned char* P = &Out[(std::size_t(Y) * 960 + X) * 4];
            // Integer division cuts off the fraction: column 1 takes source column 4, and column
            // 959 takes 3995, from 3995.83. Each preview pixel is one source pixel and no average,
            // which is why the encoded position can be read back exactly.
            const int SrcX = X * 4000 / 960, SrcY = Y * 100 / 24;
            // Red and blue have changed places, so the low column byte is now at index 2 and the
            // row at index 0. The whole condition counts as 0 or 1, so a pixel wrong in several
            // channels adds just one.
            Wrong += P[2] != (SrcX & 0xFF) || P[1] != (SrcX >> 8) || P[0] != SrcY || P[3] != 255;
        }
    EXPECT_EQ(Wrong, 0);
}
