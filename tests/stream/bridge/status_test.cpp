// The bridge's life cycle and status: a new bridge, Configure, the failing starts, Stop, the
// status log's repeat and verbose rules on a stepped clock, and the send worker driven on a
// real thread against the in-memory camera with its sleeps taken on the stepped clock.
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_env.h"

using namespace bridge_test;
using rtc_test::LogRecord;
using std::chrono::milliseconds;

namespace {

const char* const kIdleSuffix =
    " | audio cap=off videoTrack=closed audioTrack=closed remoteTrack=no out=off sent=0 recv=0 decoded=0 err=0";

} // namespace

// The suite's fixture: a sandbox for the log, the stepped clock and the worker's sleeps on it.
namespace {

// The worker's sleeps, taken on the stepped clock; the worker is asked to stop at the limit.
struct SleepLog
{
    std::mutex Mutex;
    std::vector<long long> Ms; // whole milliseconds; a part of one shows as a fraction below
    std::vector<long long> Ns;
    std::size_t Limit = 0;
    std::atomic<bool>* pStop = nullptr;
};
SleepLog gSleeps;

void SteppedSleep(std::chrono::nanoseconds Duration)
{
    std::lock_guard<std::mutex> Lock(gSleeps.Mutex);
    gSleeps.Ns.push_back(Duration.count());
    gSleeps.Ms.push_back(std::chrono::duration_cast<milliseconds>(Duration).count());
    AdvanceClock(Duration);
    if (gSleeps.Ms.size() >= gSleeps.Limit)
        gSleeps.pStop->store(true);
}

struct SentFrame
{
    std::size_t Bytes;
    int Width, Height;
    double TimestampSec;
};
std::mutex gSentMutex;
std::vector<SentFrame> gSent;

bool RecordingSink(const std::vector<unsigned char>& Pixels, std::int32_t Width, std::int32_t Height,
                   double TimestampSec)
{
    std::lock_guard<std::mutex> Lock(gSentMutex);
    gSent.push_back({Pixels.size(), Width, Height, TimestampSec});
    return true;
}

class status : public ::testing::Test
{
protected:
    void SetUp() override { RTC::BridgeTesting::SetWorkerSleep(SteppedSleep); }
    void TearDown() override
    {
        RTC::BridgeTesting::SetWorkerSleep(nullptr);
        RTC::BridgeTesting::SetFrameSink(nullptr);
        std::lock_guard<std::mutex> Lock(gSentMutex);
        gSent.clear();
    }

    // Runs the worker on a thread of its own for Sleeps sleeps; the sleeps it took (ms).
    std::vector<long long> Run(RTC::RTCVideoBridge& Bridge, std::size_t Sleeps)
    {
        RTC::RTCVideoBridge::RuntimeState& State = Access::Runtime(Bridge);
        {
            std::lock_guard<std::mutex> Lock(gSleeps.Mutex);
            gSleeps.Ms.clear();
            gSleeps.Ns.clear();
            gSleeps.Limit = Sleeps;
            gSleeps.pStop = &State.StopRequested;
        }
        State.StopRequested = false;
        std::thread Worker([&] { Access::WorkerLoop(Bridge, &State); });
        Worker.join();
        std::lock_guard<std::mutex> Lock(gSleeps.Mutex);
        return gSleeps.Ms;
    }

    std::size_t SentCount()
    {
        std::lock_guard<std::mutex> Lock(gSentMutex);
        return gSent.size();
    }

    // Captures until the camera's revision passes After, then stops it; the revision it holds.
    static std::uint64_t NewFrame(V4L2Capture& Capture, const Mode& M, std::uint64_t After)
    {
        if (!Capture.IsRunning()) {
            std::string Error;
            EXPECT_TRUE(Capture.Start("/dev/video0", M, &Error)) << Error;
        }
        EXPECT_TRUE(WaitFor([&] { return Capture.GetLatestFrameRevision() > After; }));
        Capture.Stop();
        return Capture.GetLatestFrameRevision();
    }

    rtc_test::Sandbox Box;
    SteppedClock Clock;
};

} // namespace

TEST_F(status, NewBridgeIsIdleWithTheClosedSuffix)
{
    auto Bridge = RTC::RTCVideoBridge::Create();
    EXPECT_EQ(Bridge->StatusText(), std::string("Video bridge idle.") + kIdleSuffix);
    EXPECT_FALSE(Bridge->IsRunning());
    // A new bridge logs nothing.
    EXPECT_TRUE(Box.Records().empty());
    // The bridge hands out references to itself.
    EXPECT_EQ(Bridge->shared_from_this(), Bridge);
}

TEST_F(status, ConfigureLogsItsSourceAndSetsTheStatus)
{
    struct Case
    {
        RTC::MediaSourceKind Kind;
        RTC::ConnectionRole Role;
        std::string File, Camera, Label, RoleLabel;
    };
    const Case Cases[] = {
        {RTC::MediaSourceKind::File, RTC::ConnectionRole::Wait, "/media/clip one.mp4", "/dev/video0", "File", "Wait"},
        {RTC::MediaSourceKind::Camera, RTC::ConnectionRole::Initiate, "", "/dev/video3", "Camera", "Initiate"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        rtc_test::Sandbox CaseBox;
        auto Bridge = RTC::RTCVideoBridge::Create();
        RTC::SessionConfig Config;
        Config.Source.Kind = C.Kind;
        Config.Source.VideoFilePath = C.File;
        Config.Source.CameraDevicePath = C.Camera;
        Config.Signaling.Role = C.Role;
        Bridge->Configure(Config);
        const std::vector<LogRecord> Expected = {
            {"bridge", "configure source=" + C.Label + " file=" + C.File + " camera=" + C.Camera + " role=" + C.RoleLabel},
            {"bridge.status", "Video bridge configured for " + C.Label + "."},
        };
        EXPECT_EQ(CaseBox.Records(), Expected);
        EXPECT_EQ(Bridge->StatusText(), "Video bridge configured for " + C.Label + "." + kIdleSuffix);
        EXPECT_FALSE(Bridge->IsRunning());
        // Configuring opened nothing.
        EXPECT_EQ(Access::Runtime(*Bridge).FileSource, nullptr);
        EXPECT_EQ(Access::Runtime(*Bridge).CameraSource, nullptr);
    }
}

TEST_F(status, StartsFailWithoutTheMediaTransport)
{
    const std::string Unavailable = "libdatachannel media support is not available.";
    struct Case
    {
        const char* Name;
        bool bReceiveOnly;
        bool bWithError;
        std::string Line;
    };
    const Case Cases[] = {
        {"sender with error", false, true, "start sender source=File file=/clips/a.mp4 camera=/dev/video0"},
        {"sender without error", false, false, "start sender source=File file=/clips/a.mp4 camera=/dev/video0"},
        {"receive-only with error", true, true, "start receive-only"},
        {"receive-only without error", true, false, "start receive-only"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        rtc_test::Sandbox CaseBox;
        auto Bridge = RTC::RTCVideoBridge::Create();
        RTC::SessionConfig Config;
        Config.Source.Kind = RTC::MediaSourceKind::File;
        Config.Source.VideoFilePath = "/clips/a.mp4";
        Bridge->Configure(Config);
        const std::size_t Before = CaseBox.Records().size();
        std::string Error = "untouched";
        std::string* OutError = C.bWithError ? &Error : nullptr;
        const bool bStarted =
            C.bReceiveOnly ? Bridge->StartReceiveOnly(nullptr, OutError) : Bridge->Start(nullptr, OutError);
        EXPECT_FALSE(bStarted);
        EXPECT_EQ(Error, C.bWithError ? Unavailable : "untouched");
        EXPECT_EQ(Bridge->StatusText(), Unavailable + kIdleSuffix);
        EXPECT_FALSE(Bridge->IsRunning());
        const std::vector<LogRecord> All = CaseBox.Records();
        const std::vector<LogRecord> Tail(All.begin() + static_cast<std::ptrdiff_t>(Before), All.end());
        EXPECT_EQ(Tail, (std::vector<LogRecord>{{"bridge", C.Line}, {"bridge.status", Unavailable}}));
        // Nothing was started.
        EXPECT_FALSE(Access::Runtime(*Bridge).Worker.joinable());
    }
}

TEST_F(status, StopIsIdempotentAndLogsOnce)
{
    auto Bridge = RTC::RTCVideoBridge::Create();
    Bridge->Stop();
    Bridge->Stop();
    EXPECT_EQ(Box.Messages("bridge.status"), (std::vector<std::string>{"Video bridge stopped."}));
    EXPECT_EQ(Bridge->StatusText(), std::string("Video bridge stopped.") + kIdleSuffix);
    // Stop leaves its request standing and the runtime state in place.
    EXPECT_TRUE(Access::Runtime(*Bridge).StopRequested.load());
    // It can be configured again.
    Bridge->Configure(RTC::SessionConfig{});
    EXPECT_EQ(Access::RawStatus(*Bridge), "Video bridge configured for Camera.");
}

TEST_F(status, StopKeepsPreviewsAndReleasesTheSource)
{
    FileBridge F(Clip());
    ASSERT_TRUE(Access::StartFileSource(*F.Bridge, nullptr));
    const std::vector<unsigned char> Pixel = {1, 2, 3, 4};
    Access::StoreLocalPreviewBGRA(*F.Bridge, Pixel.data(), 1, 1, AV_PIX_FMT_BGRA);
    F.Bridge->Stop();
    EXPECT_EQ(F.State().FileSource, nullptr);
    EXPECT_EQ(F.State().SourceWidthPx, 0);
    EXPECT_DOUBLE_EQ(F.State().SourceFrameRate, 30.0);
    EXPECT_TRUE(F.Bridge->HasLocalPreview());
    std::vector<unsigned char> Out;
    std::int32_t W = 0, H = 0;
    std::uint64_t Revision = 0;
    ASSERT_TRUE(F.Bridge->CopyLatestLocalPreviewBGRA(Out, W, H, Revision));
    EXPECT_EQ(Out, (std::vector<unsigned char>{1, 2, 3, 255}));
    EXPECT_EQ(Revision, 1u);
}

TEST_F(status, RepeatedStatusIsLoggedOnce)
{
    auto Bridge = RTC::RTCVideoBridge::Create();
    for (const char* Text : {"Custom status.", "Custom status.", "Other status.", "Custom status."})
        Access::SetStatusText(*Bridge, Text);
    EXPECT_EQ(Box.Messages("bridge.status"),
              (std::vector<std::string>{"Custom status.", "Other status.", "Custom status."}));
}

TEST_F(status, VerboseTextsAreLoggedAtMostEveryTwoSeconds)
{
    struct Case
    {
        const char* Name;
        double GapSec;
        std::vector<std::string> Logged;
    };
    const Case Cases[] = {
        {"1.9 s apart", 1.9, {"Sending H.264 packets=1"}},
        {"2.1 s apart", 2.1, {"Sending H.264 packets=1", "Receiving remote H.264 frames=2"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        rtc_test::Sandbox CaseBox;
        auto Bridge = RTC::RTCVideoBridge::Create();
        Access::SetStatusText(*Bridge, "Sending H.264 packets=1");
        AdvanceClock(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(C.GapSec)));
        Access::SetStatusText(*Bridge, "Receiving remote H.264 frames=2");
        EXPECT_EQ(CaseBox.Messages("bridge.status"), C.Logged);
        // The text changes either way.
        EXPECT_EQ(Access::RawStatus(*Bridge), "Receiving remote H.264 frames=2");
    }

    // Plain texts are never held back, and every verbose form counts.
    auto Bridge = RTC::RTCVideoBridge::Create();
    for (const char* Text : {"Waiting for video track to open.", "Plain one.", "Waiting for negotiated video track.",
                             "Plain two.", "Remote Opus payload 3", "Remote H.264 payload 4", "Receiving remote Opus 5"})
        Access::SetStatusText(*Bridge, Text);
    EXPECT_EQ(Box.Messages("bridge.status"),
              (std::vector<std::string>{"Waiting for video track to open.", "Plain one.", "Plain two."}));
    for (const char* Verbose : {"Sending H.264 packets=", "Receiving remote H.264", "Remote H.264 payload",
                                "Remote Opus payload", "Receiving remote Opus", "Waiting for video track to open.",
                                "Waiting for negotiated video track."})
        EXPECT_TRUE(RTC::BridgeRules::IsVerboseStatus(Verbose)) << Verbose;
    for (const char* Plain : {"sending H.264 packets=", " Receiving remote Opus", "Waiting for video track to open",
                              "Video bridge stopped."})
        EXPECT_FALSE(RTC::BridgeRules::IsVerboseStatus(Plain)) << Plain;
}

// --- Worker ---------------------------------------------------------------------------------

TEST_F(status, TakesACameraFrameOnlyOnANewRevisionAndPacesItsSleeps)
{
    Camera Cam;
    const Mode M = Camera::Find(320, 240);
    auto Capture = std::make_shared<V4L2Capture>();
    std::string Error;
    ASSERT_TRUE(Capture->Start("/dev/video0", M, &Error)) << Error;
    auto Bridge = RTC::RTCVideoBridge::Create();
    ASSERT_TRUE(Access::StartSharedCameraSource(*Bridge, "/dev/video0", Capture, &Error)) << Error;
    RTC::RTCVideoBridge::RuntimeState& State = Access::Runtime(*Bridge);
    const std::uint64_t First = NewFrame(*Capture, M, 0);

    // A stand-in transport takes the frame: then 1/30 s passes in sleeps of 10, 10, 10 and
    // the 3 whole milliseconds left; the same revision again is no frame, so 5 ms polls.
    RTC::BridgeTesting::SetFrameSink(RecordingSink);
    EXPECT_EQ(Run(*Bridge, 7), (std::vector<long long>{10, 10, 10, 3, 5, 5, 5}));
    ASSERT_EQ(SentCount(), 1u);
    EXPECT_EQ(gSent[0].Width, 320);
    EXPECT_EQ(gSent[0].Height, 240);
    EXPECT_EQ(gSent[0].Bytes, 320u * 240u * 4u);
    EXPECT_DOUBLE_EQ(gSent[0].TimestampSec, 0.0);
    EXPECT_EQ(State.LastCameraRevision, First);
    EXPECT_EQ(State.NextPts, 1u);

    // A new revision is taken, stamped with the next frame's time.
    const std::uint64_t Second = NewFrame(*Capture, M, First);
    EXPECT_EQ(Run(*Bridge, 5), (std::vector<long long>{10, 10, 10, 3, 5}));
    ASSERT_EQ(SentCount(), 2u);
    EXPECT_DOUBLE_EQ(gSent[1].TimestampSec, 1.0 / 30.0);
    EXPECT_EQ(State.LastCameraRevision, Second);

    // Without the transport every send fails: a new frame is still taken once (its revision
    // noted), nothing advances and the worker polls every 5 ms.
    RTC::BridgeTesting::SetFrameSink(nullptr);
    const std::uint64_t Third = NewFrame(*Capture, M, Second);
    EXPECT_EQ(Run(*Bridge, 4), (std::vector<long long>{5, 5, 5, 5}));
    EXPECT_EQ(State.LastCameraRevision, Third);
    EXPECT_EQ(State.NextPts, 2u);
    EXPECT_EQ(SentCount(), 2u);
    // The failed send set no status.
    EXPECT_EQ(Box.Messages("bridge.status"), std::vector<std::string>{});
    Bridge->Stop();
    // The bridge let go of the shared capture.
    EXPECT_EQ(Capture.use_count(), 1);
}

TEST_F(status, SleepsTheWholeMillisecondsLeftBelowElevenElseTen)
{
    auto Bridge = RTC::RTCVideoBridge::Create();
    RTC::RTCVideoBridge::RuntimeState& State = Access::Runtime(*Bridge);
    struct Case
    {
        std::chrono::nanoseconds Ahead;
        std::vector<long long> Sleeps;
    };
    using std::chrono::microseconds;
    const Case Cases[] = {
        {milliseconds(25), {10, 10, 5, 5}},
        {microseconds(12000), {10, 2, 5}},     // 12 ms is not below 11: 10, then the 2 ms left
        {microseconds(11000), {10, 5}},        // after 10 ms the last 1 ms counts as due
        {microseconds(10999), {10, 5}},        // 10.999: its whole 10 ms, then 0.999 ms is due
        {microseconds(1500), {1, 5}},          // at least 1 ms
        {microseconds(1000), {5}},             // due within 1 ms: no source, so a 5 ms poll
        {milliseconds(-40), {5}},              // late
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Ahead.count());
        State.NextSendFrameTime = SteppedNow() + C.Ahead;
        EXPECT_EQ(Run(*Bridge, C.Sleeps.size()), C.Sleeps);
    }
    // A frame rate below 1 paces as 1 frame a second.
    RTC::BridgeTesting::SetFrameSink(RecordingSink);
    Camera Cam;
    auto Capture = std::make_shared<V4L2Capture>();
    std::string Error;
    const Mode M = Camera::Find(320, 240);
    ASSERT_TRUE(Capture->Start("/dev/video0", M, &Error)) << Error;
    ASSERT_TRUE(Access::StartSharedCameraSource(*Bridge, "/dev/video0", Capture, &Error)) << Error;
    NewFrame(*Capture, M, 0);
    State.SendFrameRate = 0.25;
    State.NextSendFrameTime = {};
    std::vector<long long> Expected(100, 10); // one second in 10 ms steps, then a poll
    Expected.push_back(5);
    EXPECT_EQ(Run(*Bridge, 101), Expected);
    EXPECT_EQ(SentCount(), 1u);
    // A null state returns at once.
    Access::WorkerLoop(*Bridge, nullptr);
}
