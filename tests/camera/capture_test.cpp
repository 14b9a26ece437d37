// Capture against the in-memory camera: opening, the capture thread, conversion to RGBA
// compared with ffmpeg's own, the failure table and frames a driver gets wrong.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <cstring>
#include <thread>
#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "camera_frames.h"
#include "camera_path.h"
#include "fake_camera.h"

using namespace camera_test;
using tarvik_test::FakeCamera;
using tarvik_test::FakeCameraNode;
using tarvik_test::TempDir;

namespace {

// Largest difference of one colour byte from ffmpeg's conversion of the same frame: both run
// swscale bilinear with the same tables; the margin covers rounding of differing code paths.
constexpr int Tolerance = 3;

// With the name cleared, a message that still says MJPG must have taken it from PixelFormat.
V4L2Capture::ModeInfo Nameless(V4L2Capture::ModeInfo M)
{
    M.PixelFormatName.clear();
    return M;
}

// Holds what one CopyLatestFrameRGBA call returns, so pixels, size and revision belong to the same
// frame.
struct Frame
{
    std::vector<unsigned char> Pixels;
    int Width = 0;
    int Height = 0;
    uint64_t Revision = 0;
};

// The first frame whose revision is above After.
Frame NextFrame(const V4L2Capture& Camera, uint64_t After = 0)
{
    // The revision is 0 until a frame has been published, so the default After waits for the first
    // one. The capture thread keeps running between the wait and the copy, so the copied revision
    // may be later than the one that ended the wait. On a timeout the test is marked failed but
    // goes on with whatever the copy gave.
    Frame Out;
    EXPECT_TRUE(WaitFor([&] { return Camera.GetLatestFrameRevision() > After; }));
    EXPECT_TRUE(Camera.CopyLatestFrameRGBA(Out.Pixels, Out.Width, Out.Height, Out.Revision));
    return Out;
}

} // namespace

// Each frame goes two ways, through ffmpeg's own conversion and through the fake camera and the
// capture thread, and the two RGBA pictures are compared byte by byte.
TEST(capture, FramesMatchFFmpegConversion)
{
    TempDir Dir;
    struct Case
    {
        std::string Kind;
        uint32_t Format;
        std::string Name;
        uint32_t Padding;
    };
    const Case Cases[] = {
        {"yuyv", V4L2_PIX_FMT_YUYV, "YUYV", 0},
        {"yuyv", V4L2_PIX_FMT_YUYV, "YUYV", 64}, // padded rows: the driver's pitch counts
        {"jpeg-full", V4L2_PIX_FMT_MJPEG, "MJPG", 0},
        {"jpeg-limited", V4L2_PIX_FMT_JPEG, "JPEG", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Kind + " padding " + std::to_string(C.Padding));
        const std::vector<unsigned char> Data = MakeFrame(Dir, C.Kind, "64x48");
        const std::vector<unsigned char> Reference = ReferenceRGBA(Dir, Data, C.Kind, "64x48");
        // MakeFrame and ReferenceRGBA return an empty vector when ffmpeg fails; stopping here
        // keeps the comparison from running on nothing. 64 x 48 pixels of 4 bytes are 12288.
        ASSERT_EQ(Reference.size(), 64u * 48 * 4);
        FakeCamera Fake;
        FakeCameraNode Node = Streaming({Data});
        Node.BytesPerLinePadding = C.Padding;
        // The last case asks for V4L2_PIX_FMT_JPEG, so the node has to list that format too.
        if (C.Format == V4L2_PIX_FMT_JPEG)
            Node.Formats.push_back({V4L2_PIX_FMT_JPEG, {}});
        Fake.AddNode(Path, Node);
        V4L2Capture Camera;
        std::string Error;
        ASSERT_TRUE(Camera.Start(Path, Mode(C.Format, 64, 48), &Error)) << Error;
        // The rate is the inverse of the frame interval: Mode defaults to 1/30 s, which reads @30.
        EXPECT_EQ(Camera.GetStatusText(), "Capturing /dev/video0  64x48 " + C.Name + " @30");
        const Frame Got = NextFrame(Camera);
        EXPECT_EQ(Got.Width, 64);
        EXPECT_EQ(Got.Height, 48);
        // MaxDifference gives 256 for pictures of unequal size, so a wrong pixel count fails here
        // as well.
        EXPECT_LE(MaxDifference(Got.Pixels, Reference), Tolerance);
        Camera.Stop();
        // Streaming holds the device open and its buffers mapped, so both counts can be expected
        // to reach 0 only after Stop.
        EXPECT_EQ(Fake.OpenDescriptors(), 0);
        EXPECT_EQ(Fake.MappedBuffers(), 0);
    }
}

// Each row breaks one step of Start, in the order open, capabilities, format, buffer request,
// buffer query, queueing, stream on. The text must come back both through Error and as the status,
// and whatever the earlier steps acquired must be released again.
TEST(capture, OpenFailuresAsTheTableSays)
{
    struct Case
    {
        std::string What;
        // Node edits the description before AddNode hands it to the fake; Inject runs afterwards,
        // on the fake itself.
        std::function<void(FakeCameraNode&)> Node;
        std::function<void(FakeCamera&)> Inject;
        V4L2Capture::ModeInfo Mode;
        std::string Expected;
    };
    const auto None = [](FakeCamera&) {};
    const auto Plain = [](FakeCameraNode&) {};
    const V4L2Capture::ModeInfo Yuyv = Mode(V4L2_PIX_FMT_YUYV, 640, 480);
    // An injected list is used up call by call, with 0 letting a call through: {0, EIO} passes the
    // first buffer query and fails the second, and {0, 0, EIO} fails the third queueing. Start
    // then has to undo a half-finished setup. In the nameless row, width 0 and height -4 are both
    // raised to 1, hence 1x1.
    const Case Cases[] = {
        {"missing node", Plain, [](FakeCamera& F) { F.InjectOpenErrors(Path, {ENOENT}); }, Yuyv,
         "Could not open /dev/video0: No such file or directory"},
        {"no streaming", [](FakeCameraNode& N) { N.DeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE; }, None,
         Yuyv, "Device does not support streaming capture"},
        {"capabilities fail", Plain, [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_QUERYCAP, {EIO}); }, Yuyv,
         "Device does not support streaming capture"},
        {"format refused", Plain, [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_S_FMT, {EINVAL}); }, Yuyv,
         "VIDIOC_S_FMT failed for 640x480 YUYV: Invalid argument"},
        {"format refused, sizes raised to 1 and a nameless format", Plain,
         [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_S_FMT, {EBUSY}); }, Nameless(Mode(V4L2_PIX_FMT_MJPEG, 0, -4)),
         "VIDIOC_S_FMT failed for 1x1 MJPG: Device or resource busy"},
        {"unsupported answer", [](FakeCameraNode& N) { N.ForcedPixelFormat = V4L2_PIX_FMT_H264; }, None, Yuyv,
         "Device returned unsupported pixel format H264"},
        {"one buffer granted", [](FakeCameraNode& N) { N.GrantBuffers = 1; }, None, Yuyv, "VIDIOC_REQBUFS failed"},
        {"buffers refused", Plain, [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_REQBUFS, {ENOMEM}); }, Yuyv,
         "VIDIOC_REQBUFS failed"},
        {"buffer query", Plain, [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_QUERYBUF, {0, EIO}); }, Yuyv,
         "VIDIOC_QUERYBUF failed"},
        {"queueing", Plain, [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_QBUF, {0, 0, EIO}); }, Yuyv,
         "VIDIOC_QBUF failed"},
        {"stream on", Plain, [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_STREAMON, {EIO}); }, Yuyv,
         "VIDIOC_STREAMON failed"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeCamera Fake;
        FakeCameraNode Node = FakeCamera::StandardWebcam();
        C.Node(Node);
        Fake.AddNode(Path, Node);
        C.Inject(Fake);
        V4L2Capture Camera;
        std::string Error;
        EXPECT_FALSE(Camera.Start(Path, C.Mode, &Error));
        EXPECT_EQ(Error, C.Expected);
        EXPECT_EQ(Camera.GetStatusText(), C.Expected);
        EXPECT_FALSE(Camera.IsRunning());
        // The rows that fail late get here with the device opened and possibly buffers mapped, so
        // these counts check the clean-up on each early return.
        EXPECT_EQ(Fake.OpenDescriptors(), 0);
        EXPECT_EQ(Fake.MappedBuffers(), 0);
    }
    // A node that does not exist at all.
    FakeCamera Fake;
    V4L2Capture Camera;
    std::string Error;
    EXPECT_FALSE(Camera.Start("/dev/video9", Mode(V4L2_PIX_FMT_YUYV, 640, 480), &Error));
    EXPECT_EQ(Error, "Could not open /dev/video9: No such file or directory");
    // Opening failed on a fresh object, so no device path was ever taken over. A failure after the
    // format is agreed leaves the path set, as the next test shows.
    EXPECT_EQ(Camera.GetActiveDevicePath(), "");
}

// Stream on is the last step of Start, so by then the path and the mode agreed with the driver are
// already stored, and the failure must not clear them.
TEST(capture, StreamOnFailureKeepsTheNegotiatedMode)
{
    FakeCamera Fake;
    Fake.AddNode(Path, FakeCamera::StandardWebcam());
    Fake.InjectIoctlErrors(VIDIOC_STREAMON, {EIO});
    V4L2Capture Camera;
    // The error pointer is optional; passing nullptr must not matter even when Start fails.
    EXPECT_FALSE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 640, 480), nullptr));
    EXPECT_EQ(Camera.GetActiveDevicePath(), Path);
    EXPECT_EQ(Camera.GetActiveMode().Label, "640x480 YUYV @30");
}

// The driver may answer with another size and rate than asked, and the active mode has to show the
// driver's answer.
TEST(capture, DriverAdjustedModeAndRateLabel)
{
    TempDir Dir;
    FakeCamera Fake;
    // The picture is made at the size the driver will force, because a YUYV frame with too few
    // bytes for the agreed size is dropped and NextFrame would time out.
    FakeCameraNode Node = Streaming({MakeFrame(Dir, "yuyv", "960x720")});
    Node.ForcedWidth = 960;
    Node.ForcedHeight = 720;
    Node.ParmInterval = {1001, 30000};
    Fake.AddNode(Path, Node);
    V4L2Capture Camera;
    V4L2Capture::ModeInfo Asked = Mode(V4L2_PIX_FMT_YUYV, 1000, 700);
    // A label that disagrees with the driver's answer shows that the active label is built anew
    // and not copied from the request.
    Asked.Label = "1000x700 YUYV @30";
    ASSERT_TRUE(Camera.Start(Path, Asked, nullptr));
    EXPECT_EQ(Camera.GetActiveMode().Width, 960);
    EXPECT_EQ(Camera.GetActiveMode().Height, 720);
    EXPECT_EQ(Camera.GetActiveMode().FpsNumerator, 1001);
    EXPECT_EQ(Camera.GetActiveMode().FpsDenominator, 30000);
    // An interval of 1001/30000 s is 30000 / 1001 = 29.97 frames a second.
    EXPECT_EQ(Camera.GetActiveMode().Label, "960x720 YUYV @29.97");
    const Frame Got = NextFrame(Camera);
    EXPECT_EQ(Got.Width, 960);
    EXPECT_EQ(Got.Height, 720);

    // Intervals the mode leaves at 0 are asked for as 1.
    struct Case
    {
        int Numerator;
        int Denominator;
        std::string Label;
    };
    // 0/25 becomes 1/25 and reads @25, 0/0 becomes 1/1 and reads @1, and 2/15 gives 15 / 2 = 7.5.
    const Case Cases[] = {{0, 25, "640x480 YUYV @25"}, {0, 0, "640x480 YUYV @1"}, {1, 15, "640x480 YUYV @15"},
                          {2, 15, "640x480 YUYV @7.5"}};
    // With the forced values back at 0 the node goes along with the requested size and interval,
    // so the labels below depend on the request alone. The frames are still 960x720, which does no
    // harm since this loop reads none.
    Node.ForcedWidth = Node.ForcedHeight = 0;
    Node.ParmInterval = {0, 0};
    Fake.AddNode(Path, Node);
    for (const Case& C : Cases) {
        ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 640, 480, C.Numerator, C.Denominator), nullptr));
        EXPECT_EQ(Camera.GetActiveMode().Label, C.Label);
    }
    // 29999 / 1000 = 29.999 has to read as 30, while 29900 / 1000 = 29.9 keeps its decimal.
    EXPECT_EQ(CameraActiveModeLabel(Mode(V4L2_PIX_FMT_MJPEG, 8, 6, 1000, 29999)), "8x6 MJPG @30");
    EXPECT_EQ(CameraActiveModeLabel(Mode(V4L2_PIX_FMT_MJPEG, 8, 6, 1000, 29900)), "8x6 MJPG @29.9");
}

// The stream breaks while it is running: the capture thread must end by itself, leave the reason
// as the status, close the device and keep the last picture.
TEST(capture, StreamFailuresEndTheThreadWithTheirText)
{
    TempDir Dir;
    const std::vector<unsigned char> Data = MakeFrame(Dir, "jpeg-full", "32x24");
    struct Case
    {
        std::string What;
        std::function<void(FakeCamera&)> Inject;
        std::string Expected;
    };
    // EINTR and EAGAIN are passing conditions that the thread has to retry, so in the lists that
    // begin with them the message must name the last error, such as ENOMEM after two EINTR.
    const Case Cases[] = {
        {"poll error", [](FakeCamera& F) { F.InjectPollEvents({POLLERR}); }, "Camera stream interrupted"},
        {"hang-up", [](FakeCamera& F) { F.InjectPollEvents({POLLHUP}); }, "Camera stream interrupted"},
        {"poll fails", [](FakeCamera& F) { F.InjectPollErrors({EINTR, EINTR, ENOMEM}); },
         "Camera poll failed: Cannot allocate memory"},
        {"dequeue fails", [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_DQBUF, {EAGAIN, EINTR, EIO}); },
         "VIDIOC_DQBUF failed: Input/output error"},
        {"requeue fails", [](FakeCamera& F) { F.InjectIoctlErrors(VIDIOC_QBUF, {ENODEV}); },
         "VIDIOC_QBUF failed: No such device"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeCamera Fake;
        Fake.AddNode(Path, Streaming({Data}));
        V4L2Capture Camera;
        ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_MJPEG, 32, 24), nullptr));
        // The failure is injected only after a frame has arrived. That way there is a picture to
        // keep, and the queueing error hits the thread's requeue and not the queueing that Start
        // does itself.
        const Frame First = NextFrame(Camera);
        C.Inject(Fake);
        ASSERT_TRUE(WaitFor([&] { return !Camera.IsRunning(); }));
        EXPECT_EQ(Camera.GetStatusText(), C.Expected);
        EXPECT_EQ(Camera.GetStatusSummary(), C.Expected);
        EXPECT_EQ(Camera.GetMeasuredFPS(), 0.0);
        // The device is closed by the capture thread; the last frame stays readable.
        EXPECT_TRUE(WaitFor([&] { return Fake.OpenDescriptors() == 0; }));
        Frame Last;
        EXPECT_TRUE(Camera.CopyLatestFrameRGBA(Last.Pixels, Last.Width, Last.Height, Last.Revision));
        // Further frames may have been published between First and the failure, so the revision
        // can be higher but not lower.
        EXPECT_GE(Last.Revision, First.Revision);
        EXPECT_EQ(Last.Width, 32);
        Camera.Stop();
        // Stop on a thread that has already failed must not replace the reason with "Camera
        // stopped".
        EXPECT_EQ(Camera.GetStatusText(), C.Expected);
    }
}

// A bad frame must neither be published nor end the capture, and its buffer must go back to the
// driver so that later good frames can arrive.
TEST(capture, DroppedFramesAndCaptureGoesOn)
{
    TempDir Dir;
    const std::vector<unsigned char> Good = MakeFrame(Dir, "jpeg-full", "32x24");
    std::vector<unsigned char> Corrupt = Good;
    // The first two bytes, the JPEG start marker, stay, so the data begins like a picture but
    // cannot be decoded.
    std::fill(Corrupt.begin() + 2, Corrupt.end(), 0x5A);
    const std::vector<unsigned char> Yuyv = MakeFrame(Dir, "yuyv", "32x24");
    struct Case
    {
        std::string What;
        uint32_t Format;
        std::string Name;
        std::vector<unsigned char> Bad;
        // Shifts the byte count the driver reports and leaves the data alone. A 32x24 YUYV frame
        // has 32 * 24 * 2 = 1536 bytes, so -1 reports 1535, one short of complete.
        int64_t BytesUsedDelta;
        std::vector<unsigned char> Later;
    };
    const Case Cases[] = {
        {"corrupt MJPEG", V4L2_PIX_FMT_MJPEG, "MJPG", Corrupt, 0, Good},
        {"empty MJPEG", V4L2_PIX_FMT_MJPEG, "MJPG", Good, -100000, Good},
        {"short YUYV", V4L2_PIX_FMT_YUYV, "YUYV", Yuyv, -1, Yuyv},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        FakeCamera Fake;
        FakeCameraNode Node = Streaming({C.Bad});
        Node.BytesUsedDelta = C.BytesUsedDelta;
        Fake.AddNode(Path, Node);
        V4L2Capture Camera;
        ASSERT_TRUE(Camera.Start(Path, Mode(C.Format, 32, 24), nullptr));
        // Waiting for ten dequeues makes sure that bad frames really went through the thread; read
        // at once, the revision would be 0 without any having been judged.
        ASSERT_TRUE(WaitFor([&] { return Fake.DequeuedFrames(Path) >= 10; }));
        EXPECT_EQ(Camera.GetLatestFrameRevision(), 0u);
        EXPECT_TRUE(Camera.IsRunning());
        // The buffers went back: good frames are published again.
        Node.Frames = {C.Later};
        Node.BytesUsedDelta = 0;
        // SetFrames carries just the pictures; the corrected byte count reaches the fake with the
        // node added again under the same path, while the camera keeps running.
        Fake.SetFrames(Path, {C.Later});
        Fake.AddNode(Path, Node);
        // No frame was published so far, so the default After of 0 still waits for the first good
        // one.
        EXPECT_EQ(NextFrame(Camera).Width, 32);
    }
}

TEST(capture, OversizedBytesUsedIsBoundedByTheMapping)
{
    TempDir Dir;
    FakeCamera Fake;
    FakeCameraNode Node = Streaming({MakeFrame(Dir, "jpeg-full", "32x24")});
    // Reports 1048576 bytes more than the frame has, so a reader that took the count as it is
    // would run past the mapped buffer. The picture itself is intact and must still be decoded.
    Node.BytesUsedDelta = 1 << 20;
    Fake.AddNode(Path, Node);
    V4L2Capture Camera;
    ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_MJPEG, 32, 24), nullptr));
    EXPECT_EQ(NextFrame(Camera).Width, 32);
}

// The rate is measured over windows of time, so the test samples it for a few seconds and judges
// the median, which a single slow window on a loaded machine hardly moves.
TEST(capture, MeasuredRateOfA30FpsCamera)
{
    TempDir Dir;
    FakeCamera Fake;
    Fake.AddNode(Path, Streaming({MakeFrame(Dir, "yuyv", "64x48")}, 30.0));
    V4L2Capture Camera;
    ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 64, 48), nullptr));
    EXPECT_EQ(Camera.GetStatusSummary(), "video0  64x48 YUYV @30"); // no window closed yet
    std::vector<double> Rates;
    // Four seconds in steps of 350 ms give at most twelve samples. Those taken before the first
    // window closes read 0 and are skipped, so five are enough to go on.
    const auto End = std::chrono::steady_clock::now() + std::chrono::seconds(4);
    while (std::chrono::steady_clock::now() < End) {
        std::this_thread::sleep_for(std::chrono::milliseconds(350));
        if (Camera.GetMeasuredFPS() > 0)
            Rates.push_back(Camera.GetMeasuredFPS());
    }
    ASSERT_GE(Rates.size(), 5u);
    std::sort(Rates.begin(), Rates.end());
    const double Median = Rates[Rates.size() / 2];
    EXPECT_NEAR(Median, 30.0, 3.0);
    char Expected[64];
    std::snprintf(Expected, sizeof(Expected), "video0  64x48 YUYV @30  |  FPS %.1f", Camera.GetMeasuredFPS());
    const std::string Summary = Camera.GetStatusSummary();
    // Only the beginning is compared, since the measured number can change between two calls while
    // the camera runs.
    EXPECT_EQ(Summary.rfind("video0  64x48 YUYV @30  |  FPS ", 0), 0u) << Summary;
    Camera.Stop();
    EXPECT_EQ(Camera.GetMeasuredFPS(), 0.0);
}

// The last picture and the revision count outlive Stop, a failed start and a restart, so a reader
// that remembers a revision can still tell new frames from old ones.
TEST(capture, StopKeepsTheLastFrameAndRestartsCount)
{
    TempDir Dir;
    FakeCamera Fake;
    Fake.AddNode(Path, Streaming({MakeFrame(Dir, "yuyv", "32x24")}));
    V4L2Capture Camera;
    ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 32, 24), nullptr));
    const Frame First = NextFrame(Camera);
    Camera.Stop();
    EXPECT_FALSE(Camera.IsRunning());
    EXPECT_EQ(Camera.GetStatusText(), "Camera stopped");
    EXPECT_EQ(Camera.GetStatusSummary(), "Camera stopped");
    Frame Kept;
    ASSERT_TRUE(Camera.CopyLatestFrameRGBA(Kept.Pixels, Kept.Width, Kept.Height, Kept.Revision));
    EXPECT_GE(Kept.Revision, First.Revision);
    EXPECT_EQ(Fake.OpenDescriptors(), 0);
    // A second Stop on a camera already stopped has to be accepted.
    Camera.Stop();

    // A failed start keeps the frame; a restart goes on counting from there.
    Fake.InjectOpenErrors(Path, {EBUSY});
    EXPECT_FALSE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 32, 24), nullptr));
    EXPECT_EQ(Camera.GetStatusText(), "Could not open /dev/video0: Device or resource busy");
    // The failed start published nothing, so the count stands exactly where Stop left it.
    EXPECT_EQ(Camera.GetLatestFrameRevision(), Kept.Revision);
    ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 32, 24), nullptr));
    // Passing the kept revision makes NextFrame wait for a frame of the new run; with 0 the kept
    // picture would end the wait at once.
    EXPECT_GT(NextFrame(Camera, Kept.Revision).Revision, Kept.Revision);
    // Starting a running camera in another mode restarts it.
    ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 640, 480), nullptr));
    EXPECT_EQ(Camera.GetActiveMode().Width, 640);
    // Exactly one open descriptor shows that the restart closed the device of the previous run.
    EXPECT_EQ(Fake.OpenDescriptors(), 1);
}

// Two readers copy as fast as they can while the picture size changes with each frame, so a copy
// that mixed two frames would show pixels that do not fit its width and height.
TEST(capture, ReadersNeverSeeAMismatchedFrame)
{
    TempDir Dir;
    FakeCamera Fake;
    // MJPEG frames come at their own decoded size, which changes from frame to frame here.
    Fake.AddNode(Path, Streaming({MakeFrame(Dir, "jpeg-full", "64x48"), MakeFrame(Dir, "jpeg-full", "32x24"),
                                  MakeFrame(Dir, "jpeg-full", "16x16")},
                                 200.0));
    V4L2Capture Camera;
    ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_MJPEG, 64, 48), nullptr));
    std::atomic<bool> bDone{false};
    std::atomic<int> Mismatches{0};
    std::atomic<int> Copies{0};
    // Each reader has its own buffer and last revision; the threads share the camera and the
    // atomic flag and counters.
    auto Reader = [&] {
        uint64_t Last = 0;
        std::vector<unsigned char> Pixels;
        while (!bDone.load()) {
            int Width = 0;
            int Height = 0;
            uint64_t Revision = 0;
            // There is nothing to copy until the first frame is published, so the reader tries
            // again.
            if (!Camera.CopyLatestFrameRGBA(Pixels, Width, Height, Revision))
                continue;
            // The three sizes need 12288, 3072 and 1024 bytes, so pixels of one with the
            // dimensions of another are noticed. An equal revision is fine, since a reader can be
            // faster than the camera; a lower one is not.
            if (Pixels.size() != static_cast<std::size_t>(Width) * Height * 4 || Revision < Last)
                ++Mismatches;
            Last = Revision;
            ++Copies;
        }
    };
    std::thread A(Reader);
    std::thread B(Reader);
    // Sixty frames are twenty rounds of the three sizes. EXPECT and not ASSERT, because returning
    // here would destroy threads that are still joinable and end the whole program.
    EXPECT_TRUE(WaitFor([&] { return Camera.GetLatestFrameRevision() >= 60; }));
    bDone.store(true);
    A.join();
    B.join();
    EXPECT_EQ(Mismatches.load(), 0);
    // No mismatches would prove nothing if neither reader had ever copied a frame.
    EXPECT_GT(Copies.load(), 0);
}

TEST(capture, LogFilterDropsExactlyTheTwoTexts)
{
    InstallV4L2FFmpegLogFilter();
    // Installing the filter a second time must leave it working as before.
    InstallV4L2FFmpegLogFilter();
    TempDir Dir;
    const std::string LogFile = Dir / "stderr";
    std::fflush(stderr);
    // av_log's output is caught by pointing descriptor 2 at a file; this copy of the old one is
    // needed to put it back. The flushes around the swap keep earlier text out of the file and the
    // logged text in it.
    const int Saved = ::dup(2);
    const int File = ::open(LogFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(File, 2);
    av_log(nullptr, AV_LOG_ERROR, "unable to attach displaymatrix from EXIF\n");
    // The unwanted text exists only once the arguments are put in, so the filter has to look at
    // the formatted message and not at the format string.
    av_log(nullptr, AV_LOG_ERROR, "%s: %s\n", "unable to decode APP fields", "Invalid data found when processing input");
    av_log(nullptr, AV_LOG_ERROR, "first kept message %d\n", 1);
    // Shares its beginning with a dropped message but ends differently, so matching the beginning
    // alone would wrongly drop it.
    av_log(nullptr, AV_LOG_ERROR, "unable to decode APP fields: something else\n");
    // Matches neither text; it must be missing because the filter still respects the log level.
    av_log(nullptr, AV_LOG_DEBUG, "debug text below the level\n");
    std::fflush(stderr);
    ::dup2(Saved, 2);
    ::close(Saved);
    ::close(File);
    // Read after stderr is restored, so that the messages of failing checks below reach the real
    // stderr.
    const std::string Text = tarvik_test::ReadFile(LogFile);
    EXPECT_EQ(Text.find("displaymatrix"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("Invalid data found"), std::string::npos) << Text;
    EXPECT_NE(Text.find("first kept message 1"), std::string::npos) << Text;
    EXPECT_NE(Text.find("unable to decode APP fields: something else"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("debug text"), std::string::npos) << Text;
}

TEST(capture, ConversionStaysInsideItsBuffers)
{
    // A YUYV frame that ends exactly where its mapping ends, followed by a page nobody may
    // read: the scaler's read-ahead must not reach it.
    const long Page = ::sysconf(_SC_PAGESIZE);
    // Takes in rows of 4 and 12 bytes as well as longer ones, as reading ahead in larger steps
    // would overrun short rows first.
    for (const int Width : {2, 6, 32, 64}) {
        SCOPED_TRACE(Width);
        // As many whole rows as fit in a page. With a page of 4096 bytes, width 6 gives 12-byte
        // rows, 341 of them and 4092 bytes in all.
        const int Height = static_cast<int>(Page / (Width * 2));
        const std::size_t Bytes = static_cast<std::size_t>(Width) * 2 * Height;
        auto* Map = static_cast<unsigned char*>(
            ::mmap(nullptr, 2 * Page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(Map, MAP_FAILED);
        // Any access to the second page now faults, which turns a silent overrun into a crash of
        // the test.
        ASSERT_EQ(::mprotect(Map + Page, Page, PROT_NONE), 0);
        // Aligns the end of the frame, not its start, with the forbidden page; in the example
        // above it begins 4 bytes into the mapping.
        unsigned char* Frame = Map + Page - Bytes;
        std::memset(Frame, 0x80, Bytes);
        V4L2Capture Camera;
        std::string Error;
        ASSERT_TRUE(V4L2CaptureTestAccess::PrepareConverter(
            Camera, Mode(V4L2_PIX_FMT_YUYV, Width, Height), static_cast<uint32_t>(Width * 2), Error));
        std::vector<unsigned char> Pixels;
        int OutWidth = 0;
        int OutHeight = 0;
        EXPECT_TRUE(V4L2CaptureTestAccess::ConvertFrame(Camera, Frame, Bytes, Pixels, OutWidth, OutHeight));
        // YUYV takes 2 bytes a pixel and RGBA 4, so the output is twice the input.
        EXPECT_EQ(Pixels.size(), Bytes * 2);
        // One byte short of the last row: dropped, nothing read.
        EXPECT_FALSE(V4L2CaptureTestAccess::ConvertFrame(Camera, Frame + 1, Bytes - 1, Pixels, OutWidth, OutHeight));
        ::munmap(Map, 2 * Page);
    }
}

TEST(capture, OpeningTurnsAutoExposurePriorityOff)
{
    TempDir Dir;
    FakeCamera Fake;
    Fake.AddNode(Path, Streaming({MakeFrame(Dir, "yuyv", "32x24")}));
    V4L2Capture Camera;
    ASSERT_TRUE(Camera.Start(Path, Mode(V4L2_PIX_FMT_YUYV, 32, 24), nullptr));
    Camera.Stop();
    // The whole list is compared, so opening must write this one control, once, and nothing else.
    EXPECT_EQ(Fake.WrittenControls(Path),
              (std::vector<std::pair<uint32_t, int32_t>>{{V4L2_CID_EXPOSURE_AUTO_PRIORITY, 0}}));

    // A read-only priority is left alone, and so is one the camera refuses.
    FakeCameraNode Node = Streaming({MakeFrame(Dir, "yuyv", "32x24")});
    // Relies on the exposure priority being the third control of the standard webcam; if that list
    // were reordered, this would change some other control.
    Node.Controls[2].Query.flags = V4L2_CTRL_FLAG_READ_ONLY;
    Fake.AddNode("/dev/video1", Node);
    ASSERT_TRUE(Camera.Start("/dev/video1", Mode(V4L2_PIX_FMT_YUYV, 32, 24), nullptr));
    EXPECT_TRUE(Fake.WrittenControls("/dev/video1").empty());
    Node.Controls[2].Query.flags = 0;
    // With the flag cleared the write is attempted and fails with EIO. The camera works without
    // this setting, so Start must still succeed.
    Node.Controls[2].SetError = EIO;
    Fake.AddNode("/dev/video2", Node);
    EXPECT_TRUE(Camera.Start("/dev/video2", Mode(V4L2_PIX_FMT_YUYV, 32, 24), nullptr));
}
