// Device and mode enumeration against the in-memory camera.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>

#include "camera/v4l2_capture.h"
#include "fake_camera.h"

using tarvik_test::FakeCamera;
using tarvik_test::FakeCameraFormat;
using tarvik_test::FakeCameraInterval;
using tarvik_test::FakeCameraNode;
using tarvik_test::FakeCameraSize;

namespace {

// Only the dimensions are set and Type keeps its default; ranges set Type and Stepwise themselves.
FakeCameraSize Discrete(uint32_t Width, uint32_t Height)
{
    FakeCameraSize Size;
    Size.Width = Width;
    Size.Height = Height;
    return Size;
}

// A frame interval is the time per frame in seconds, so Interval(1, 30) means 30 frames per second
// and a smaller fraction is a faster rate.
FakeCameraInterval Interval(uint32_t Numerator, uint32_t Denominator)
{
    FakeCameraInterval Entry;
    Entry.Discrete = {Numerator, Denominator};
    return Entry;
}

// One format with the given sizes and no intervals.
FakeCameraNode SingleFormat(uint32_t PixelFormat, const std::vector<FakeCameraSize>& Sizes)
{
    // Without intervals a mode falls back to 1/30, so tests that don't care about rates see "@30"
    // in the labels.
    FakeCameraNode Node;
    FakeCameraFormat Format;
    Format.PixelFormat = PixelFormat;
    Format.Sizes = Sizes;
    Node.Formats.push_back(Format);
    return Node;
}

// Order and repeats are kept, so comparing the result with a literal list checks sorting and the
// removal of duplicates as well.
std::vector<std::string> Labels(const std::vector<V4L2Capture::ModeInfo>& Modes)
{
    std::vector<std::string> Out;
    for (const auto& Mode : Modes)
        Out.push_back(Mode.Label);
    return Out;
}

} // namespace

// Seven nodes and two plain directory entries go in, and three devices come out. A node must open,
// offer both capture and streaming, and yield at least one mode to be listed.
TEST(enum, ListsUsableCamerasInPathOrder)
{
    FakeCamera Camera;
    FakeCameraNode Unnamed = FakeCamera::StandardWebcam();
    // An empty card name stays empty in Name, while the label uses "Camera" in its place.
    Unnamed.Card.clear();
    FakeCameraNode NoStreaming = FakeCamera::StandardWebcam();
    NoStreaming.DeviceCaps = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_READWRITE;
    FakeCameraNode NoCapture = FakeCamera::StandardWebcam();
    NoCapture.DeviceCaps = V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING;
    // The node can capture and stream, but H.264 gives no mode here, and a device without modes is
    // left out.
    FakeCameraNode H264Only = SingleFormat(V4L2_PIX_FMT_H264, {Discrete(1920, 1080)});
    FakeCameraNode Busy = FakeCamera::StandardWebcam();
    // A node that can't be opened is skipped silently: Error must still end up empty, because
    // other devices were found.
    Busy.OpenError = EBUSY;
    // Without per-device bits the driver's capabilities count.
    FakeCameraNode DriverCaps = FakeCamera::StandardWebcam();
    DriverCaps.DeviceCaps = 0;
    DriverCaps.Card = std::string(32, 'N'); // no terminating zero

    Camera.AddNode("/dev/video2", FakeCamera::StandardWebcam());
    Camera.AddNode("/dev/video10", DriverCaps);
    Camera.AddNode("/dev/video0", Unnamed);
    Camera.AddNode("/dev/video3", NoStreaming);
    Camera.AddNode("/dev/video4", H264Only);
    Camera.AddNode("/dev/video5", Busy);
    Camera.AddNode("/dev/video6", NoCapture);
    // Neither entry has the form of a video node's name; the second is one letter short of
    // "video".
    Camera.AddDirectoryEntry("/dev/null");
    Camera.AddDirectoryEntry("/dev/vide");

    std::string Error = "stale";
    const auto Devices = V4L2Capture::EnumerateDevices(&Error);
    EXPECT_EQ(Error, "");
    ASSERT_EQ(Devices.size(), 3u);
    EXPECT_EQ(Devices[0].Path, "/dev/video0");
    // Paths are compared as text, not by number, so video10 comes before video2.
    EXPECT_EQ(Devices[1].Path, "/dev/video10");
    EXPECT_EQ(Devices[2].Path, "/dev/video2");
    EXPECT_EQ(Devices[0].Name, "");
    EXPECT_EQ(Devices[0].Label, "/dev/video0  Camera");
    EXPECT_EQ(Devices[1].Name, std::string(32, 'N'));
    EXPECT_EQ(Devices[2].Label, "/dev/video2  Fake Webcam");
    // Smaller areas come first, and MJPG precedes YUYV within one size.
    EXPECT_EQ(Labels(Devices[2].Modes),
              (std::vector<std::string>{"320x240 MJPG @30", "320x240 YUYV @30", "640x480 MJPG @30", "640x480 YUYV @30",
                                        "1280x720 MJPG @30", "1280x720 YUYV @30"}));
    const V4L2Capture::ModeInfo& First = Devices[2].Modes[0];
    // The code packs the four letters with the first in the lowest byte: 0x4D is M, 0x4A is J,
    // 0x50 is P and 0x47 is G.
    EXPECT_EQ(First.PixelFormat, 0x47504A4Du);
    EXPECT_EQ(First.PixelFormatName, "MJPG");
    EXPECT_EQ(First.Width, 320);
    EXPECT_EQ(First.Height, 240);
    // These two fields hold the interval, not the rate: 1/30 of a second for 30 frames per second.
    EXPECT_EQ(First.FpsNumerator, 1);
    EXPECT_EQ(First.FpsDenominator, 30);
    EXPECT_EQ(Camera.OpenDescriptors(), 0);
}

TEST(enum, NoCameraGivesEmptyListAndText)
{
    FakeCamera Camera;
    Camera.AddDirectoryEntry("/dev/null");
    Camera.AddNode("/dev/video9", SingleFormat(V4L2_PIX_FMT_H264, {Discrete(640, 480)}));
    std::string Error;
    EXPECT_TRUE(V4L2Capture::EnumerateDevices(&Error).empty());
    EXPECT_EQ(Error, "No supported V4L2 capture devices found");
    EXPECT_TRUE(V4L2Capture::EnumerateDevices(nullptr).empty());
}

// Equal size, format and rate collapse into one mode. The same size with two different rates stays
// as two, as the test of the mode order shows.
TEST(enum, DuplicatedDiscreteSizeGivesOneMode)
{
    FakeCamera Camera;
    FakeCameraNode Node = SingleFormat(V4L2_PIX_FMT_YUYV, {Discrete(640, 480), Discrete(640, 480)});
    Node.Intervals[{V4L2_PIX_FMT_YUYV, 640, 480}] = {Interval(1, 30)};
    Camera.AddNode("/dev/video0", Node);
    const auto Devices = V4L2Capture::EnumerateDevices(nullptr);
    ASSERT_EQ(Devices.size(), 1u);
    EXPECT_EQ(Labels(Devices[0].Modes), (std::vector<std::string>{"640x480 YUYV @30"}));
}

TEST(enum, StepwiseRangeGivesCommonSizesOnItsGrid)
{
    FakeCamera Camera;
    FakeCameraSize Range;
    Range.Type = V4L2_FRMSIZE_TYPE_STEPWISE;
    // The fields are minimum, maximum and step, first for the width and then for the height. A
    // height of 600 isn't on this grid: (600 - 144) / 16 is 28 in whole steps, and 144 + 28 * 16 =
    // 592, so 800x600 becomes 800x592.
    Range.Stepwise = {176, 1280, 16, 144, 960, 16};
    FakeCameraNode Node = SingleFormat(V4L2_PIX_FMT_YUYV, {Range});
    Node.Intervals[{V4L2_PIX_FMT_YUYV, 640, 480}] = {Interval(1, 30)};
    // The interval is stored under the adjusted size. If rates were asked for 800x600, nothing
    // would be found and the label would end in the fallback "@30".
    Node.Intervals[{V4L2_PIX_FMT_YUYV, 800, 592}] = {Interval(1, 20)};
    Node.Intervals[{V4L2_PIX_FMT_YUYV, 1280, 720}] = {Interval(1, 10)};
    Node.Intervals[{V4L2_PIX_FMT_YUYV, 1280, 960}] = {Interval(2, 15)};
    Camera.AddNode("/dev/video0", Node);
    const auto Devices = V4L2Capture::EnumerateDevices(nullptr);
    ASSERT_EQ(Devices.size(), 1u);
    EXPECT_EQ(Labels(Devices[0].Modes), (std::vector<std::string>{"640x480 YUYV @30", "800x592 YUYV @20",
                                                                   "1280x720 YUYV @10", "1280x960 YUYV @8"}));
    // The fraction stays exact although the label rounds 15/2 = 7.5 to 8.
    EXPECT_EQ(Devices[0].Modes[3].FpsNumerator, 2);
    EXPECT_EQ(Devices[0].Modes[3].FpsDenominator, 15);

    // A continuous range without a step keeps the sizes as they are; a range that holds
    // none of the common sizes gives its maximum alone.
    FakeCameraSize Continuous;
    Continuous.Type = V4L2_FRMSIZE_TYPE_CONTINUOUS;
    // Both steps are 0, so they can't serve as a divisor for placing sizes on a grid. The maximum,
    // 700x500, is listed besides the common 640x480 that fits in the range.
    Continuous.Stepwise = {100, 700, 0, 100, 500, 0};
    Camera.AddNode("/dev/video0", SingleFormat(V4L2_PIX_FMT_MJPEG, {Continuous}));
    const auto Again = V4L2Capture::EnumerateDevices(nullptr);
    ASSERT_EQ(Again.size(), 1u);
    EXPECT_EQ(Labels(Again[0].Modes), (std::vector<std::string>{"640x480 MJPG @30", "700x500 MJPG @30"}));
}

TEST(enum, BestFrameRateOfEachSize)
{
    FakeCameraInterval Stepwise;
    Stepwise.Type = V4L2_FRMIVAL_TYPE_STEPWISE;
    // The shortest interval of a range is its fastest rate, so the minimum is the one that
    // matters.
    Stepwise.Min = {1, 60};
    FakeCameraInterval ContinuousZero;
    ContinuousZero.Type = V4L2_FRMIVAL_TYPE_CONTINUOUS;
    ContinuousZero.Min = {0, 60};
    FakeCameraInterval OtherType;
    // This is none of V4L2's interval types. Its 1/120 would win if the entry were read as a
    // discrete one.
    OtherType.Type = 7;
    OtherType.Discrete = {1, 120};
    struct Case
    {
        std::string What;
        std::vector<FakeCameraInterval> Intervals;
        int Numerator;
        int Denominator;
        std::string Label;
    };
    // In the stepwise case the range settles the result: 1/90 comes after it and is faster, yet
    // 1/60 is expected. Entries with numerator 0 would mean a division by zero and are passed
    // over, with 1/30 used if nothing else remains. A denominator of 0 is kept and gives rate 0.
    const Case Cases[] = {
        {"empty list", {}, 1, 30, "640x480 YUYV @30"},
        {"a repeated rate keeps the first", {Interval(1, 15), Interval(1, 30), Interval(1, 30)}, 1, 30,
         "640x480 YUYV @30"},
        {"30 beats 29.97", {Interval(1, 30), Interval(1001, 30000)}, 1, 30, "640x480 YUYV @30"},
        {"NTSC alone", {Interval(1001, 30000)}, 1001, 30000, "640x480 YUYV @30"},
        {"numerator 0 skipped", {Interval(0, 30), Interval(1, 10)}, 1, 10, "640x480 YUYV @10"},
        {"stepwise takes its minimum", {Interval(1, 5), Stepwise, Interval(1, 90)}, 1, 60, "640x480 YUYV @60"},
        {"continuous with numerator 0", {ContinuousZero}, 1, 30, "640x480 YUYV @30"},
        {"unknown type skipped", {OtherType, Interval(1, 25)}, 1, 25, "640x480 YUYV @25"},
        {"rate 7.5 rounds half away", {Interval(2, 15)}, 2, 15, "640x480 YUYV @8"},
        {"denominator 0", {Interval(1, 0)}, 1, 0, "640x480 YUYV @0"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // A new camera for each case keeps nodes from one case out of the next.
        FakeCamera Camera;
        FakeCameraNode Node = SingleFormat(V4L2_PIX_FMT_YUYV, {Discrete(640, 480)});
        Node.Intervals[{V4L2_PIX_FMT_YUYV, 640, 480}] = C.Intervals;
        Camera.AddNode("/dev/video0", Node);
        const auto Devices = V4L2Capture::EnumerateDevices(nullptr);
        // A failed ASSERT leaves the whole test function, so the cases after it don't run either.
        ASSERT_EQ(Devices.size(), 1u);
        ASSERT_EQ(Devices[0].Modes.size(), 1u);
        EXPECT_EQ(Devices[0].Modes[0].FpsNumerator, C.Numerator);
        EXPECT_EQ(Devices[0].Modes[0].FpsDenominator, C.Denominator);
        EXPECT_EQ(Devices[0].Modes[0].Label, C.Label);
    }
}

TEST(enum, ModeOrderByAreaFormatThenLabelText)
{
    FakeCamera Camera;
    FakeCameraNode Node;
    FakeCameraFormat Yuyv;
    Yuyv.PixelFormat = V4L2_PIX_FMT_YUYV;
    // The same size twice: the first interval query fails (1/30), the second answers 1/5.
    Yuyv.Sizes = {Discrete(1280, 720), Discrete(640, 480), Discrete(640, 480), Discrete(480, 640)};
    FakeCameraFormat Jpeg;
    Jpeg.PixelFormat = V4L2_PIX_FMT_JPEG;
    Jpeg.Sizes = {Discrete(640, 480)};
    FakeCameraFormat Mjpg;
    Mjpg.PixelFormat = V4L2_PIX_FMT_MJPEG;
    Mjpg.Sizes = {Discrete(640, 480), Discrete(160, 120)};
    Node.Formats = {Yuyv, Jpeg, Mjpg};
    Node.Intervals[{V4L2_PIX_FMT_YUYV, 640, 480}] = {Interval(1, 5)};
    Camera.AddNode("/dev/video0", Node);
    // The errors are used up in call order: the first goes to 1280x720, which has no intervals
    // anyway, and the second to the first 640x480. The repeated 640x480 then gets the real answer.
    Camera.InjectIoctlErrors(VIDIOC_ENUM_FRAMEINTERVALS, {EINVAL, EINVAL});
    const auto Devices = V4L2Capture::EnumerateDevices(nullptr);
    ASSERT_EQ(Devices.size(), 1u);
    // 640x480 and 480x640 have the same area, 307200, so the format decides next and then the
    // label as text. That puts "480x640" before "640x480", and "@30" before "@5" because 3 sorts
    // before 5.
    EXPECT_EQ(Labels(Devices[0].Modes),
              (std::vector<std::string>{"160x120 MJPG @30", "640x480 JPEG @30", "640x480 MJPG @30", "480x640 YUYV @30",
                                        "640x480 YUYV @30", "640x480 YUYV @5", "1280x720 YUYV @30"}));
}

TEST(enum, FailuresMidwayKeepWhatWasGathered)
{
    {
        // EINTR is retried: the device is still listed in full.
        FakeCamera Camera;
        Camera.AddNode("/dev/video0", FakeCamera::StandardWebcam());
        Camera.InjectIoctlErrors(VIDIOC_QUERYCAP, {EINTR, EINTR});
        Camera.InjectIoctlErrors(VIDIOC_ENUM_FMT, {EINTR});
        Camera.InjectIoctlErrors(VIDIOC_ENUM_FRAMESIZES, {EINTR});
        const auto Devices = V4L2Capture::EnumerateDevices(nullptr);
        ASSERT_EQ(Devices.size(), 1u);
        EXPECT_EQ(Devices[0].Modes.size(), 6u);
        // Two interrupted calls and the one that succeeds.
        EXPECT_EQ(Camera.IoctlCount(VIDIOC_QUERYCAP), 3);
    }
    {
        // A failing capability query skips the device; a failing format list leaves it
        // without modes, so it is absent too.
        FakeCamera Camera;
        Camera.AddNode("/dev/video0", FakeCamera::StandardWebcam());
        Camera.InjectIoctlErrors(VIDIOC_QUERYCAP, {EIO});
        std::string Error;
        EXPECT_TRUE(V4L2Capture::EnumerateDevices(&Error).empty());
        // The earlier EIO was used up by the first enumeration, so this one passes the capability
        // query and fails at the first format.
        Camera.InjectIoctlErrors(VIDIOC_ENUM_FMT, {EIO});
        EXPECT_TRUE(V4L2Capture::EnumerateDevices(&Error).empty());
        EXPECT_EQ(Error, "No supported V4L2 capture devices found");
        // Both failures happen after the device was opened, so the descriptor must be closed on
        // those paths too.
        EXPECT_EQ(Camera.OpenDescriptors(), 0);
    }
    {
        // The second size query of the first format fails: YUYV keeps one size, MJPG all.
        FakeCamera Camera;
        Camera.AddNode("/dev/video0", FakeCamera::StandardWebcam());
        // The 0 lets the first size query through. A failure ends the size list of that format
        // only, and the next format is still read.
        Camera.InjectIoctlErrors(VIDIOC_ENUM_FRAMESIZES, {0, EIO});
        const auto Devices = V4L2Capture::EnumerateDevices(nullptr);
        ASSERT_EQ(Devices.size(), 1u);
        EXPECT_EQ(Labels(Devices[0].Modes),
                  (std::vector<std::string>{"320x240 MJPG @30", "640x480 MJPG @30", "640x480 YUYV @30",
                                            "1280x720 MJPG @30"}));
    }
}

// Only two labels are checked; for the other sizes it is enough that the enumeration finishes and
// the device stays listed.
TEST(enum, OddDriverSizesGiveModesWithoutFailing)
{
    FakeCamera Camera;
    FakeCameraSize Zero = Discrete(0, 0);
    // Both numbers exceed the largest signed 32-bit int, and their product needs 64 bits.
    FakeCameraSize Huge = Discrete(0xFFFFFFFFu, 0x80000000u);
    FakeCameraSize Inverted;
    Inverted.Type = V4L2_FRMSIZE_TYPE_STEPWISE;
    // The minimum lies above the maximum, so subtracting one from the other in unsigned arithmetic
    // would wrap around.
    Inverted.Stepwise = {2000, 100, 7, 2000, 100, 0};
    FakeCameraSize Wide;
    Wide.Type = V4L2_FRMSIZE_TYPE_STEPWISE;
    // The height 480 goes down to 1 + 159 * 3 = 478. As this range is the last entry, finding its
    // mode also shows that the three before it didn't end the list.
    Wide.Stepwise = {1, 0xFFFFFFFFu, 0xFFFFFFFFu, 1, 0xFFFFFFFFu, 3};
    Camera.AddNode("/dev/video0", SingleFormat(V4L2_PIX_FMT_YUYV, {Zero, Huge, Inverted, Wide}));
    const auto Devices = V4L2Capture::EnumerateDevices(nullptr);
    ASSERT_EQ(Devices.size(), 1u);
    const auto ModeLabels = Labels(Devices[0].Modes);
    EXPECT_NE(std::find(ModeLabels.begin(), ModeLabels.end(), "0x0 YUYV @30"), ModeLabels.end());
    // 640 lies on no grid of step 2^32 - 1 from 1: it is lowered to the minimum width.
    EXPECT_NE(std::find(ModeLabels.begin(), ModeLabels.end(), "1x478 YUYV @30"), ModeLabels.end());
}
