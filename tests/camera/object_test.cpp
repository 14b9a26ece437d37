// The camera object before and without capture: initial state and the status summary.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "camera/v4l2_capture.h"
#include "fake_camera.h"

// Every getter must answer on a camera that was never started. The fake camera is declared first,
// so it outlives the camera under test and can count device opens.
TEST(object, NewCameraHasNothingYet)
{
    tarvik_test::FakeCamera Fake;
    V4L2Capture Camera;
    EXPECT_EQ(Camera.GetLatestFrameRevision(), 0u);
    // The outputs start with values no default would produce, so the checks after the refused copy
    // prove that none of them was written, not even cleared.
    std::vector<unsigned char> Pixels = {1, 2, 3};
    int Width = 7;
    int Height = 8;
    uint64_t Revision = 9;
    EXPECT_FALSE(Camera.CopyLatestFrameRGBA(Pixels, Width, Height, Revision));
    EXPECT_EQ(Pixels, (std::vector<unsigned char>{1, 2, 3}));
    EXPECT_EQ(Width, 7);
    EXPECT_EQ(Height, 8);
    EXPECT_EQ(Revision, 9u);
    EXPECT_EQ(Camera.GetStatusSummary(), "");
    EXPECT_EQ(Camera.GetStatusText(), "");
    EXPECT_FALSE(Camera.IsRunning());
    EXPECT_FALSE(Camera.IsRecording());
    EXPECT_EQ(Camera.GetMeasuredFPS(), 0.0);
    EXPECT_EQ(Camera.GetActiveDevicePath(), "");
    const V4L2Capture::ModeInfo& Mode = Camera.GetActiveMode();
    EXPECT_EQ(Mode.Width, 0);
    EXPECT_EQ(Mode.Height, 0);
    // The pair is a frame interval in seconds, not a rate: 1/30 s means 30 frames per second.
    EXPECT_EQ(Mode.FpsNumerator, 1);
    EXPECT_EQ(Mode.FpsDenominator, 30);
    EXPECT_EQ(Mode.Label, "");
    const V4L2Capture::RecordingStatus Status = Camera.GetRecordingStatus();
    EXPECT_FALSE(Status.bRecording);
    EXPECT_EQ(Status.CapturedFrames + Status.EncodedFrames + Status.DroppedFrames, 0u);
    EXPECT_EQ(Status.FileName + Status.DisplayPath + Status.LastError, "");

    // Stopping a camera that never started touches no device and keeps the empty status.
    Camera.Stop();
    // The second call checks that stopping twice in a row is harmless too.
    Camera.Stop();
    EXPECT_EQ(Camera.GetStatusText(), "");
    EXPECT_EQ(Fake.OpenCount(), 0);
}

TEST(object, StatusSummaryLine)
{
    // Neither value can be printed as a rate, so the summary must leave out the FPS part, as it
    // does for zero and negative rates.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        bool bRunning;
        std::string Status;
        std::string Path;
        std::string Label;
        double FPS;
        bool bRecording;
        std::string Expected;
    };
    // A running camera shows the last path component, or "camera" for an empty path, then the
    // label; its status text is ignored. The rate is rounded to one decimal, so 29.96 gives 30.0
    // and 14.94 gives 14.9. A stopped camera shows its status text alone, even when the recording
    // flag is set.
    const Case Cases[] = {
        {true, "ignored", "/dev/video0", "640x480 YUYV @30", 29.96, true, "video0  640x480 YUYV @30  |  FPS 30.0  |  REC"},
        {true, "", "/dev/video0", "640x480 YUYV @30", 29.96, false, "video0  640x480 YUYV @30  |  FPS 30.0"},
        {true, "", "/dev/video0", "640x480 YUYV @30", 0.0, false, "video0  640x480 YUYV @30"},
        {true, "", "/dev/video0", "640x480 YUYV @30", 0.0, true, "video0  640x480 YUYV @30  |  REC"},
        {true, "", "/dev/video0", "640x480 YUYV @30", -5.0, false, "video0  640x480 YUYV @30"},
        {true, "", "/dev/video0", "640x480 YUYV @30", NaN, false, "video0  640x480 YUYV @30"},
        {true, "", "/dev/video0", "640x480 YUYV @30", Inf, false, "video0  640x480 YUYV @30"},
        {true, "", "/dev/video1", "1920x1080 MJPG @29.97", 14.94, false, "video1  1920x1080 MJPG @29.97  |  FPS 14.9"},
        {true, "", "", "320x240 YUYV @15", 15.0, false, "camera  320x240 YUYV @15  |  FPS 15.0"},
        {true, "", "video7", "x", 0.0, false, "video7  x"},
        {false, "Camera stopped", "/dev/video0", "640x480 YUYV @30", 29.96, true, "Camera stopped"},
        {false, "", "/dev/video0", "640x480 YUYV @30", 0.0, false, ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(FormatCameraStatusSummary(C.bRunning, C.Status, C.Path, C.Label, C.FPS, C.bRecording), C.Expected);
}
