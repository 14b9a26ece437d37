// Recording camera frames to Matroska, read back with ffprobe.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <thread>

#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "camera_frames.h"
#include "fake_camera.h"

using namespace camera_test;
using tarvik_test::FakeCamera;
using tarvik_test::FakeCameraNode;
using tarvik_test::TempDir;
namespace fs = std::filesystem;
using Status = V4L2Capture::RecordingStatus;

namespace {

// A running camera on the fake node Path.
struct Rig
{
    // The node has to exist before Start opens its path. A constructor cannot use ASSERT, so a
    // failed start is reported but the Rig still exists.
    Rig(FakeCamera& Fake, const std::string& Path, const FakeCameraNode& Node, const V4L2Capture::ModeInfo& M)
    {
        Fake.AddNode(Path, Node);
        std::string Error;
        EXPECT_TRUE(Camera.Start(Path, M, &Error)) << Error;
    }
    // Tests declare the Rig after the fake, so the camera is destroyed, and its device closed,
    // while the fake is still there.
    V4L2Capture Camera;
};

// Toggles once and returns the status that call filled in. With bExpectResult false a refusal is
// expected, and OutError receives its text.
Status Toggle(V4L2Capture& Camera, bool bExpectStart, bool bExpectResult = true, std::string* OutError = nullptr)
{
    // Seeded with the opposite of the expected answer, so the check fails unless ToggleRecording
    // writes it. A refused start must still report true: the flag tells which action was tried,
    // not whether it worked.
    bool bStarted = !bExpectStart;
    Status S;
    std::string Error;
    EXPECT_EQ(Camera.ToggleRecording(bStarted, S, &Error), bExpectResult) << Error;
    EXPECT_EQ(bStarted, bExpectStart);
    if (OutError)
        *OutError = Error;
    return S;
}

// Checks the finished file from outside the recorder: codec, picture size and the number of frames
// ffprobe read. That number must equal the recorder's own count, so a lost or doubled packet shows
// up.
void ExpectPlayable(const std::string& File, uint64_t Frames, const std::string& Size)
{
    const auto Probe = ProbeVideo(File);
    // The streamed at() runs only when the check fails, and then the key exists, so it cannot
    // throw.
    EXPECT_EQ(Probe.count("error"), 0u) << Probe.at("error");
    // A missing key is compared as an empty string, which gives a normal test failure where at()
    // would throw.
    EXPECT_EQ(Probe.count("codec_name") ? Probe.at("codec_name") : "", "h264");
    EXPECT_EQ((Probe.count("width") ? Probe.at("width") : "") + "x" + (Probe.count("height") ? Probe.at("height") : ""),
              Size);
    EXPECT_EQ(Probe.count("nb_read_frames") ? Probe.at("nb_read_frames") : "", std::to_string(Frames));
}

} // namespace

TEST(recording, ThreeSecondsAt30Fps)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    FakeCamera Fake;
    Rig R(Fake, "/dev/video0", Streaming({MakeFrame(Dir, "yuyv", "320x240")}), Mode(V4L2_PIX_FMT_YUYV, 320, 240));
    const Status Started = Toggle(R.Camera, true);
    EXPECT_TRUE(Started.bRecording);
    // An exact 30.0 is the rate set by the mode's interval; a measured rate would vary a little.
    EXPECT_EQ(Started.CaptureFPS, 30.0);
    EXPECT_EQ(Started.FileName, "cameracapture00000.mkv");
    EXPECT_TRUE(R.Camera.IsRecording());
    EXPECT_NE(R.Camera.GetStatusSummary().find("  |  REC"), std::string::npos);
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const Status Stopped = Toggle(R.Camera, false);
    EXPECT_FALSE(R.Camera.IsRecording());

    // Stopping encodes every queued frame: each captured frame became one packet.
    EXPECT_FALSE(Stopped.bRecording);
    // Three seconds at 30 fps give about 90 frames, which leaves room for a slow machine. 61 is
    // the least that holds a second key frame, because frame 60 is the 61st.
    EXPECT_GE(Stopped.EncodedFrames, 61u);
    EXPECT_EQ(Stopped.EncodedFrames, Stopped.CapturedFrames);
    EXPECT_EQ(Stopped.FileName, "cameracapture00000.mkv");
    EXPECT_EQ(Stopped.DisplayPath, "runtime/recordings/cameracapture00000.mkv");
    EXPECT_EQ(Stopped.LastError, "");
    // The counts and names of the last recording stay readable after the stop; only the rate goes
    // back to zero.
    const Status After = R.Camera.GetRecordingStatus();
    EXPECT_EQ(After.EncodedFrames, Stopped.EncodedFrames);
    EXPECT_EQ(After.FileName, Stopped.FileName);
    EXPECT_EQ(After.DisplayPath, Stopped.DisplayPath);
    EXPECT_EQ(After.CaptureFPS, 0.0);

    const std::string File = Dir / "runtime/recordings/cameracapture00000.mkv";
    ExpectPlayable(File, Stopped.EncodedFrames, "320x240");
    const std::vector<int> Keys = KeyFrames(File);
    ASSERT_GE(Keys.size(), 2u);
    // Key frames come every 60 frames counted from 0, so the list must read 0, 60, 120 and so on,
    // with no extra ones between.
    for (std::size_t Index = 0; Index < Keys.size(); ++Index)
        EXPECT_EQ(Keys[Index], static_cast<int>(Index) * 60);
}

TEST(recording, EncodeSizeAndFramesOfAnotherSize)
{
    // An odd mode records one pixel smaller; MJPEG frames of another decoded size in between
    // are scaled to the encode size, never read outside their pixels.
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    FakeCamera Fake;
    FakeCameraNode Node = Streaming({MakeFrame(Dir, "jpeg-full", "641x481"), MakeFrame(Dir, "jpeg-full", "160x120"),
                                     MakeFrame(Dir, "jpeg-full", "1280x720")},
                                    30.0);
    // The fake device answers with this odd size, and the recording size follows from it: 641x481
    // becomes 640x480.
    Node.ForcedWidth = 641;
    Node.ForcedHeight = 481;
    Rig R(Fake, "/dev/video0", Node, Mode(V4L2_PIX_FMT_MJPEG, 641, 481));
    ASSERT_EQ(R.Camera.GetActiveMode().Width, 641);
    Toggle(R.Camera, true);
    // Nine captured frames are three rounds of the three pictures, so each size passes through the
    // scaler several times.
    ASSERT_TRUE(WaitFor([&] { return R.Camera.GetRecordingStatus().CapturedFrames >= 9; }));
    const Status Stopped = Toggle(R.Camera, false);
    EXPECT_EQ(Stopped.LastError, "");
    EXPECT_EQ(Stopped.EncodedFrames, Stopped.CapturedFrames);
    ExpectPlayable(Dir / "runtime/recordings/cameracapture00000.mkv", Stopped.EncodedFrames, "640x480");
}

// The cases run in a fixed order: the check that no recordings folder exists must come before the
// last case, which puts a file at that very path.
TEST(recording, RefusalsBeforeAnythingIsWritten)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    {
        V4L2Capture Idle;
        std::string Error;
        const Status S = Toggle(Idle, true, false, &Error);
        EXPECT_EQ(Error, "Camera is not running");
        EXPECT_FALSE(S.bRecording);
        // Stopping when nothing records: false, no error, a default status.
        Status Stop;
        // Stale values go in, so the empty results below prove that StopRecording resets both
        // outputs even when it returns false.
        Stop.FileName = "stale";
        Error = "stale";
        EXPECT_FALSE(V4L2CaptureTestAccess::StopRecording(Idle, &Stop, &Error));
        EXPECT_EQ(Error, "");
        EXPECT_EQ(Stop.FileName, "");
        EXPECT_EQ(Stop.EncodedFrames, 0u);
    }
    // Both sizes must be refused on the mode itself. The encode size would not reveal the problem,
    // since CameraRecordingEncodeSize turns 1 into a valid 2.
    for (const int Side : {0, 1}) {
        SCOPED_TRACE(Side);
        FakeCamera Fake;
        FakeCameraNode Node = Streaming({MakeFrame(Dir, "jpeg-full", "32x24")});
        Node.bForceSize = true;
        Node.ForcedWidth = Side;
        Node.ForcedHeight = Side;
        Rig R(Fake, "/dev/video0", Node, Mode(V4L2_PIX_FMT_MJPEG, 32, 24));
        // Without a running camera the refusal would be "Camera is not running", and the size
        // check would never be reached.
        ASSERT_TRUE(R.Camera.IsRunning());
        std::string Error;
        Toggle(R.Camera, true, false, &Error);
        EXPECT_EQ(Error, "Camera mode is too small to record");
    }
    // None of the refusals so far may have created the folder.
    EXPECT_FALSE(fs::exists(Dir / "runtime/recordings"));
    {
        // A file where the recordings folder should be.
        FakeCamera Fake;
        Rig R(Fake, "/dev/video0", Streaming({MakeFrame(Dir, "yuyv", "32x24")}), Mode(V4L2_PIX_FMT_YUYV, 32, 24));
        // A plain file with the folder's name makes creating the directory fail. The message then
        // names the path relative to the root, not the temporary directory.
        tarvik_test::WriteFile(Dir / "runtime/recordings", "");
        std::string Error;
        Toggle(R.Camera, true, false, &Error);
        EXPECT_EQ(Error, "Could not create runtime/recordings");
    }
}

TEST(recording, RateRules)
{
    struct Case
    {
        int Width;
        int Height;
        double Fps;
        int64_t BitRate;
    };
    // The expected values are width x height x fps x 0.16, held between 1 500 000 and 30 000 000.
    // 1280 x 720 x 30 is 27 648 000 and gives 4 423 680; 3840 x 2160 x 60 would give 79 626 240
    // and is cut to the cap.
    const Case Cases[] = {
        {640, 480, 30.0, 1500000},     // 1 474 560 raised to the floor
        {1280, 720, 30.0, 4423680},    //
        {1920, 1080, 60.0, 19906560},  //
        {3840, 2160, 60.0, 30000000},  // capped
        {640, 480, 0.25, 1500000},     // at least 1 frame per second
    };
    for (const Case& C : Cases)
        EXPECT_EQ(CameraRecordingBitRate(C.Width, C.Height, C.Fps), C.BitRate) << C.Width << "x" << C.Height;
    // Sizes are rounded down to an even number but never below 2: 641 gives 640 and 3 gives 2,
    // while 1 is raised to 2.
    EXPECT_EQ(CameraRecordingEncodeSize(641), 640);
    EXPECT_EQ(CameraRecordingEncodeSize(480), 480);
    EXPECT_EQ(CameraRecordingEncodeSize(1), 2);
    EXPECT_EQ(CameraRecordingEncodeSize(3), 2);

    // A mode without a frame interval records at the measured rate.
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    FakeCamera Fake;
    FakeCameraNode Node = Streaming({MakeFrame(Dir, "yuyv", "64x48")}, 30.0);
    // The device reports a zero interval and the mode asks for none, so no nominal rate can be
    // derived.
    Node.ParmInterval = {0, 1};
    Rig R(Fake, "/dev/video0", Node, Mode(V4L2_PIX_FMT_YUYV, 64, 48, 0, 0));
    ASSERT_EQ(R.Camera.GetActiveMode().FpsNumerator, 0);
    // The measured rate is 0 until enough frames have arrived. Recording has to start after that,
    // or there would be no rate to take over.
    ASSERT_TRUE(WaitFor([&] { return R.Camera.GetMeasuredFPS() > 0; }));
    const Status Started = Toggle(R.Camera, true);
    // The stream runs at 30 fps. The bounds are wide because a measured rate depends on the
    // machine's load.
    EXPECT_GT(Started.CaptureFPS, 10.0);
    EXPECT_LT(Started.CaptureFPS, 60.0);
    Toggle(R.Camera, false);
}

TEST(recording, FullQueueDropsAndStopDrains)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    FakeCamera Fake;
    Rig R(Fake, "/dev/video0", Streaming({MakeFrame(Dir, "yuyv", "64x48")}, 120.0), Mode(V4L2_PIX_FMT_YUYV, 64, 48));
    // The worker is held before the recording starts; otherwise it could take frames off the queue
    // and the counts below would not be exact.
    V4L2CaptureTestAccess::HoldRecordingWorker(R.Camera, true);
    Toggle(R.Camera, true);
    // The first drop proves that the queue is full. At 120 fps its eight places fill in about 70
    // ms.
    ASSERT_TRUE(WaitFor([&] { return R.Camera.GetRecordingStatus().DroppedFrames >= 3; }));
    const Status Held = R.Camera.GetRecordingStatus();
    // CapturedFrames counts the frames accepted into the queue, so it stops at the queue's eight
    // places; the refused ones are counted in DroppedFrames only.
    EXPECT_EQ(Held.CapturedFrames, 8u);
    EXPECT_EQ(Held.EncodedFrames, 0u);
    // The capture thread went on publishing while the encoder waited.
    const uint64_t Revision = R.Camera.GetLatestFrameRevision();
    EXPECT_TRUE(WaitFor([&] { return R.Camera.GetLatestFrameRevision() > Revision + 5; }));
    // The hold is never lifted by the test, so the stop itself must get the worker going and
    // encode all eight waiting frames.
    const Status Stopped = Toggle(R.Camera, false);
    EXPECT_EQ(Stopped.CapturedFrames, 8u);
    EXPECT_EQ(Stopped.EncodedFrames, 8u);
    // More frames may be dropped between the snapshot and the stop, so the count can only be the
    // same or higher.
    EXPECT_GE(Stopped.DroppedFrames, Held.DroppedFrames);
    ExpectPlayable(Dir / "runtime/recordings/cameracapture00000.mkv", 8, "64x48");
}

TEST(recording, NumbersAndTwoCamerasAtOnce)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    fs::create_directories(Dir / "runtime/recordings");
    // Numbers 0 and 1 are taken, so the first recording must get 2. Their content "old" shows
    // later whether a recording wrote over an existing file.
    tarvik_test::WriteFile(Dir / "runtime/recordings/cameracapture00000.mkv", "old");
    tarvik_test::WriteFile(Dir / "runtime/recordings/cameracapture00001.mkv", "old");
    FakeCamera Fake;
    const std::vector<unsigned char> Frame = MakeFrame(Dir, "yuyv", "64x48");
    Rig A(Fake, "/dev/video0", Streaming({Frame}, 60.0), Mode(V4L2_PIX_FMT_YUYV, 64, 48));
    Rig B(Fake, "/dev/video1", Streaming({Frame}, 60.0), Mode(V4L2_PIX_FMT_YUYV, 64, 48));
    EXPECT_EQ(Toggle(A.Camera, true).FileName, "cameracapture00002.mkv");
    ASSERT_TRUE(WaitFor([&] { return A.Camera.GetRecordingStatus().CapturedFrames >= 3; }));
    EXPECT_EQ(Toggle(A.Camera, false).FileName, "cameracapture00002.mkv");
    // A new recording takes the next number, 3. Camera B starts while that file is still being
    // written and must move on to 4, so two cameras never share a file.
    EXPECT_EQ(Toggle(A.Camera, true).FileName, "cameracapture00003.mkv");
    EXPECT_EQ(Toggle(B.Camera, true).FileName, "cameracapture00004.mkv");
    ASSERT_TRUE(WaitFor([&] {
        return A.Camera.GetRecordingStatus().CapturedFrames >= 10 && B.Camera.GetRecordingStatus().CapturedFrames >= 10;
    }));
    const Status StoppedA = Toggle(A.Camera, false);
    const Status StoppedB = Toggle(B.Camera, false);
    ExpectPlayable(Dir / "runtime/recordings/cameracapture00003.mkv", StoppedA.EncodedFrames, "64x48");
    ExpectPlayable(Dir / "runtime/recordings/cameracapture00004.mkv", StoppedB.EncodedFrames, "64x48");
    EXPECT_EQ(tarvik_test::ReadFile(Dir / "runtime/recordings/cameracapture00001.mkv"), "old");
}

// Three threads stop the same recording at once. Repeating the round also shows that the camera
// can record again after such a stop.
TEST(recording, ConcurrentStopsRunOnce)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    FakeCamera Fake;
    Rig R(Fake, "/dev/video0", Streaming({MakeFrame(Dir, "yuyv", "64x48")}, 60.0), Mode(V4L2_PIX_FMT_YUYV, 64, 48));
    for (int Round = 0; Round < 3; ++Round) {
        SCOPED_TRACE(Round);
        Toggle(R.Camera, true);
        ASSERT_TRUE(WaitFor([&] { return R.Camera.GetRecordingStatus().CapturedFrames >= 5; }));
        // Each thread has its own result, error and flag, so the threads share nothing but the
        // camera.
        Status Results[3];
        std::string Errors[3];
        bool Returned[3] = {};
        std::thread Threads[3];
        for (int Index = 0; Index < 3; ++Index)
            Threads[Index] = std::thread([&, Index] {
                // StopRecording is called directly because a toggle that came late would find
                // nothing recording and start a new one.
                Returned[Index] = V4L2CaptureTestAccess::StopRecording(R.Camera, &Results[Index], &Errors[Index]);
            });
        for (std::thread& T : Threads)
            T.join();
        // One stop ran: the others waited for it and got its status, or came after it and
        // found nothing to stop.
        const Status After = R.Camera.GetRecordingStatus();
        // The number of true results depends on timing: threads that waited for the running stop
        // also return true, with the same status. Hence at least one is required, not exactly one.
        int Stopped = 0;
        for (int Index = 0; Index < 3; ++Index) {
            EXPECT_EQ(Errors[Index], "");
            if (Returned[Index]) {
                ++Stopped;
                EXPECT_EQ(Results[Index].EncodedFrames, After.EncodedFrames);
                EXPECT_EQ(Results[Index].FileName, After.FileName);
            } else {
                EXPECT_EQ(Results[Index].FileName, "");
            }
        }
        EXPECT_GE(Stopped, 1);
        EXPECT_FALSE(After.bRecording);
        ExpectPlayable(Dir / "runtime/recordings/" + After.FileName, After.EncodedFrames, "64x48");
    }
    // The camera's own stop as the recording runs.
    Toggle(R.Camera, true);
    // Stopping the camera must end the recording as well, and that counts as a normal end, without
    // an error text.
    R.Camera.Stop();
    EXPECT_FALSE(R.Camera.IsRecording());
    EXPECT_EQ(R.Camera.GetRecordingStatus().LastError, "");
}

// Runs in a child process: files may grow to 64 KiB there, so the header goes out and the
// frames soon fail. Exits 0 when the failure went as the recorder promises.
namespace {

// The exit code tells the parent which step went wrong: 1 when no failure was seen, 2 for a wrong
// text or state, 3 when frames were still counted or capture had stopped.
[[noreturn]] void RecordUntilWriteFails()
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    // Two pictures in turn: every encoded frame is large.
    const std::vector<std::vector<unsigned char>> Frames = {MakeFrame(Dir, "yuyv", "640x480", 0),
                                                            MakeFrame(Dir, "yuyv", "640x480", 20)};
    FakeCamera Fake;
    Rig R(Fake, "/dev/video0", Streaming(Frames, 60.0), Mode(V4L2_PIX_FMT_YUYV, 640, 480));
    // After the camera's buffers exist (they are files in memory, which the limit counts).
    std::signal(SIGXFSZ, SIG_IGN);
    // With SIGXFSZ ignored, a write past the limit returns an error instead of killing the
    // process. The current limits are read first, so only the soft one changes.
    rlimit Limit{};
    getrlimit(RLIMIT_FSIZE, &Limit);
    Limit.rlim_cur = 64 * 1024;
    setrlimit(RLIMIT_FSIZE, &Limit);
    Toggle(R.Camera, true);
    // rfind with position 0 tests for a prefix. The failure happens on the recorder's side while
    // frames arrive, so it can only be waited for.
    if (!WaitFor([&] { return R.Camera.GetStatusText().rfind("Camera recording failed: ", 0) == 0; }, 60)) {
        std::fprintf(stderr, "no failure: %s\n", R.Camera.GetStatusText().c_str());
        std::_Exit(1);
    }
    const Status Failed = R.Camera.GetRecordingStatus();
    const std::string Expected = "Camera recording failed: " + Failed.LastError;
    // The two prefixes are nested: LastError starts with the recorder's own, and the camera's
    // status text puts another in front of it. The recording must also have ended by itself,
    // without a stop call.
    if (Failed.LastError.rfind("Camera recorder MKV write failed: ", 0) != 0 || Failed.bRecording ||
        R.Camera.GetStatusText() != Expected) {
        std::fprintf(stderr, "wrong failure: %s / %s\n", Failed.LastError.c_str(),
                     R.Camera.GetStatusText().c_str());
        std::_Exit(2);
    }
    // Later frames are refused without being counted; capture goes on.
    const uint64_t Revision = R.Camera.GetLatestFrameRevision();
    // Ten more pictures give the recorder enough chances to count a frame wrongly before the
    // counters are compared.
    WaitFor([&] { return R.Camera.GetLatestFrameRevision() > Revision + 10; });
    const Status Later = R.Camera.GetRecordingStatus();
    if (Later.CapturedFrames != Failed.CapturedFrames || Later.DroppedFrames != Failed.DroppedFrames ||
        !R.Camera.IsRunning()) {
        std::fprintf(stderr, "counted after the failure\n");
        std::_Exit(3);
    }
    std::fprintf(stderr, "failed as expected: %s\n", Expected.c_str());
    std::_Exit(0);
}

} // namespace

// The file size limit and the ignored signal apply to a whole process, so a child takes them and
// the other tests keep theirs. EXPECT_EXIT checks both the exit code and the text on stderr.
TEST(recording, WriteFailureStopsTheRecording)
{
    EXPECT_EXIT(RecordUntilWriteFails(), ::testing::ExitedWithCode(0),
                "failed as expected: Camera recording failed: Camera recorder MKV write failed: ");
}

TEST(recording, DestroyingARecordingCameraFinishesTheFile)
{
    TempDir Dir;
    ScopedRoots Roots(Dir.Path(), Dir / "runtime");
    FakeCamera Fake;
    {
        Rig R(Fake, "/dev/video0", Streaming({MakeFrame(Dir, "yuyv", "64x48")}, 60.0), Mode(V4L2_PIX_FMT_YUYV, 64, 48));
        Toggle(R.Camera, true);
        // Waiting for encoded frames, not just captured ones, gives a lower bound for the file
        // that holds whatever the destructor does with the queue.
        ASSERT_TRUE(WaitFor([&] { return R.Camera.GetRecordingStatus().EncodedFrames >= 5; }));
    }
    // The Rig is gone here but the fake lives on, so it can tell whether the destroyed camera
    // closed all its descriptors.
    EXPECT_EQ(Fake.OpenDescriptors(), 0);
    const auto Probe = ProbeVideo(Dir / "runtime/recordings/cameracapture00000.mkv");
    EXPECT_EQ(Probe.count("error"), 0u);
    EXPECT_EQ(Probe.count("codec_name") ? Probe.at("codec_name") : "", "h264");
    // The status went away with the camera, so the exact frame count is unknown; at least the five
    // frames seen as encoded must be in the file.
    EXPECT_GE(std::atoi(Probe.count("nb_read_frames") ? Probe.at("nb_read_frames").c_str() : "0"), 5);
}
