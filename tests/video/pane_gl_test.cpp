// The video pane under headless EGL with the shell's renderer: switching between a file, the
// in-memory camera and a stream provider (read back), a camera shared between panes, a failed
// mode change that brings the old mode back, the mode LoadCameraDevice picks, the bottom stack
// in a low pane, the first frame of a file just opened, the still-frame flag, the seek clamps,
// the remote-stream signals and clicks.
#include <linux/videodev2.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "camera/glcameraview.h"
#include "camera/glstreampreview.h"
#include "core/log.h"
#include "fake_camera.h"
#include "video/glmediacontrols.h"
#include "video/gltimecontrol.h"
#include "video/glvideo.h"
#include "video/glvideo_shared.h"
#include "video/glvideopane.h"
#include "video_files.h"
#include "video_host.h"
#include "widgets/glthumbnailstrip.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using tarvik_test::FakeCamera;
using tarvik_test::FakeCameraNode;
using video_test::LogHas;
using video_test::Shot;
using video_test::VideoHost;

// SetUp adds a fake node under this path. A test that needs another node adds it itself, as the
// mode-picking test does with /dev/video1.
const std::string kCamera = "/dev/video0";

// Plain ints let a call write the wanted colour as a brace list, such as {255, 0, 0}, and keep the
// differences in Near signed.
struct Colour8
{
    int R, G, B;
};

::testing::AssertionResult Near(const tarvik_test::RGBA8& Got, Colour8 Want, int Tolerance = 24)
{
    // The channels are judged one by one and alpha is ignored. With the default tolerance of 24,
    // {255, 0, 0} accepts red from 231 up and green and blue up to 24.
    if (std::abs(Got.R - Want.R) <= Tolerance && std::abs(Got.G - Want.G) <= Tolerance &&
        std::abs(Got.B - Want.B) <= Tolerance)
        return ::testing::AssertionSuccess();
    // The message carries both colours, because EXPECT_TRUE on a plain bool would report just
    // "false".
    return ::testing::AssertionFailure() << "got " << Got << ", want (" << Want.R << ", " << Want.G << ", "
                                         << Want.B << ")";
}

// The tests reach the pane's children by position: 0 is the transport row, 1 the thumbnail strip,
// 2 the time control, 3 the camera view and 4 the stream picture. If the pane adds its children in
// another order, the cast gives null and these helpers and the GetChild calls below must change
// with it.
GLMediaControls* ControlsOf(GLVideoPane& Pane)
{
    return dynamic_cast<GLMediaControls*>(Pane.GetChild(0));
}
GLThumbnailStrip* StripOf(GLVideoPane& Pane)
{
    return dynamic_cast<GLThumbnailStrip*>(Pane.GetChild(1));
}
GLTimeControl* TimeOf(GLVideoPane& Pane)
{
    return dynamic_cast<GLTimeControl*>(Pane.GetChild(2));
}

// The members are built in the order they are declared and destroyed in reverse. Host, whose panel
// holds the panes, therefore goes before Camera, and a capture that is still open at the end of a
// test can close its descriptor on a live fake. Keep Host last.
class pane : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The file is made once for the whole suite, and the tests only read it. It is held by a
        // raw pointer so that TearDownTestSuite decides when the directory goes, not the
        // destruction of statics at exit.
        Files = new tarvik_test::TempDir("tarvik-video-pane");
        // Ten seconds exactly (250 frames at 25 fps), without sound.
        ASSERT_TRUE(video_test::MakeQuadrants(*Files / "ten.mp4", 10.0, true));
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test runs without a
        // working GL host.
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        Camera.AddNode(kCamera, FakeCamera::StandardWebcam());
        // The log is cleared last, so that LogHas finds only what the test body caused and nothing
        // from starting the host.
        Log::Get().Clear();
    }

    // A pane over the host panel's whole inner rectangle.
    GLVideoPane* AddPane(int Key, bool bMain, double SY1 = 0.0, double SY2 = 1.0)
    {
        // The placement fractions are set after the pane joins the panel, and the LX/LY corners
        // follow from them at the next Host.Draw. A test must draw once before it reads those
        // corners. SY counts from the top, so 0.0 to 0.5 is the upper half.
        auto* Pane = new GLVideoPane(Key);
        Pane->bMainOutput = bMain;
        Host.Panel->AddChild(Key, Pane, true);
        Pane->SX1 = 0.0, Pane->SX2 = 1.0, Pane->SY1 = SY1, Pane->SY2 = SY2;
        return Pane;
    }

    std::string Ten() const { return *Files / "ten.mp4"; }

    static tarvik_test::TempDir* Files;
    video_test::NoPipeWire Silent;
    FakeCamera Camera;
    VideoHost Host{400, 300};
};

tarvik_test::TempDir* pane::Files = nullptr;

// The rate is stored as a frame interval in seconds: 30 fps becomes numerator 1 and denominator
// 30.
V4L2Capture::ModeInfo Mode(uint32_t Format, int Width, int Height, int Fps)
{
    V4L2Capture::ModeInfo M;
    M.PixelFormat = Format;
    M.Width = Width;
    M.Height = Height;
    M.FpsNumerator = 1;
    M.FpsDenominator = Fps;
    return M;
}

// A provider of one solid magenta BGRA frame.
GLVideoPane::StreamFrameProvider Magenta()
{
    // The provider fills in the pixels, the size and a revision and returns true for "there is a
    // frame". The revision stays 1, as the picture does not change between calls.
    return [](std::vector<unsigned char>& Pixels, int& Width, int& Height, std::uint64_t& Revision) {
        Width = 32, Height = 24, Revision = 1;
        Pixels.assign(size_t(Width) * Height * 4, 0);
        for (size_t Index = 0; Index < Pixels.size(); Index += 4)
            Pixels[Index] = 255, Pixels[Index + 2] = 255, Pixels[Index + 3] = 255;
        return true;
    };
}

} // namespace

// Walks one pane through file, camera, stream and file again. After each switch it checks that the
// new source is in place and that the path, label, capture or provider of the old one is gone.
TEST_F(pane, SwitchesFileCameraStreamAndBack)
{
    GLVideoPane* Pane = AddPane(2, false);
    Pane->Title = "Tile";
    // Host.Draw is the argument of this lambda, so it has already laid out the pane when the body
    // reads the corners. The point lies 25% across and 20% down, clear of the transport row at the
    // bottom.
    const auto Centre = [&](const Shot& S) {
        // Upper left quarter of the picture: the red quadrant, or the whole stream frame.
        return S.At(Pane->LX1 + 0.25 * (Pane->LX2 - Pane->LX1), Pane->LY1 - 0.2 * (Pane->LY1 - Pane->LY2));
    };

    ASSERT_TRUE(Pane->LoadVideoFile(Ten(), false));
    // The file is loaded without playing, and a still at 1 s fixes the picture, so the colour read
    // back does not depend on timing.
    ASSERT_TRUE(Pane->Video()->LoadStaticFrameAtSeconds(1.0));
    EXPECT_EQ(Pane->CurrentSourceKind(), GLVideoPane::SourceFile);
    EXPECT_EQ(Pane->LoadedFilePath(), Ten());
    EXPECT_TRUE(Near(Centre(Host.Draw("pane_file")), {255, 0, 0}));
    EXPECT_TRUE(ControlsOf(*Pane)->bVisible);

    ASSERT_TRUE(Pane->LoadCameraDevice(kCamera));
    EXPECT_EQ(Pane->CurrentSourceKind(), GLVideoPane::SourceCamera);
    EXPECT_EQ(Pane->CameraDevicePath(), kCamera);
    EXPECT_TRUE(Pane->LoadedFilePath().empty());
    EXPECT_EQ(Pane->Video(), nullptr);
    ASSERT_NE(Pane->CameraCapture(), nullptr);
    EXPECT_TRUE(Pane->CameraCapture()->IsRunning());
    auto* View = dynamic_cast<GLCameraView*>(Pane->GetChild(3));
    ASSERT_NE(View, nullptr);
    EXPECT_TRUE(View->bVisible);
    // The view and the pane hold the same capture object. Both must let go of it before the device
    // can close, which the weak pointer below relies on.
    EXPECT_EQ(View->GetCapture(), Pane->CameraCapture());
    // The row's visibility is brought up to date while drawing, so it is checked after this draw
    // and not straight after the load.
    Host.Draw("pane_camera");
    EXPECT_FALSE(ControlsOf(*Pane)->bVisible) << "a camera has no transport row";

    // A weak pointer does not count as a holder, so it can show that the pane's release really
    // destroyed the capture. A shared pointer here would keep the camera running.
    std::weak_ptr<V4L2Capture> Released = Pane->CameraCapture();
    // An empty label is replaced by the default "Connected Stream".
    ASSERT_TRUE(Pane->LoadStreamSource("", Magenta()));
    EXPECT_EQ(Pane->CurrentSourceKind(), GLVideoPane::SourceStream);
    EXPECT_EQ(Pane->StreamSourceLabel(), "Connected Stream");
    EXPECT_TRUE(Pane->CameraDevicePath().empty());
    EXPECT_TRUE(Released.expired()) << "the pane was the camera's only holder";
    EXPECT_EQ(Camera.OpenDescriptors(), 0);
    EXPECT_FALSE(View->bVisible);
    EXPECT_TRUE(Pane->GetChild(4)->bVisible);
    EXPECT_TRUE(Near(Centre(Host.Draw("pane_stream")), {255, 0, 255}));

    // A file that does not open leaves the stream.
    EXPECT_FALSE(Pane->LoadVideoFile(*Files / "missing.mp4", false));
    // An empty path is refused like a missing file. In both cases the stream must stay the current
    // source, so a failed load may not close the old one.
    EXPECT_FALSE(Pane->LoadVideoFile("", false));
    EXPECT_EQ(Pane->CurrentSourceKind(), GLVideoPane::SourceStream);

    ASSERT_TRUE(Pane->LoadVideoFile(Ten(), false));
    ASSERT_TRUE(Pane->Video()->LoadStaticFrameAtSeconds(1.0));
    EXPECT_EQ(Pane->CurrentSourceKind(), GLVideoPane::SourceFile);
    EXPECT_TRUE(Pane->StreamSourceLabel().empty());
    // The provider must be dropped with the stream, or whatever it captured would live on in the
    // pane.
    EXPECT_FALSE(Pane->StreamProvider());
    EXPECT_FALSE(Pane->GetChild(4)->bVisible);
    EXPECT_TRUE(Near(Centre(Host.Draw("pane_file_again")), {255, 0, 0}));

    Pane->CloseSource();
    EXPECT_EQ(Pane->Video(), nullptr);
    // A closed pane reports SourceFile, the same kind as one with a file loaded. To learn whether
    // there is a picture source, test Video() or the path and not the kind.
    EXPECT_EQ(Pane->CurrentSourceKind(), GLVideoPane::SourceFile);
    EXPECT_TRUE(Pane->LoadedFilePath().empty());
}

TEST_F(pane, OpenedFileShowsItsFirstFrameBeforePlay)
{
    GLVideoPane* Pane = AddPane(2, false);
    ASSERT_TRUE(Pane->LoadVideoFile(Ten(), false));
    GLVideo* Video = Pane->Video();
    EXPECT_FALSE(Video->bPlaying);
    EXPECT_TRUE(Video->bPaused);
    // The load itself uploads the frame at time 0. Nothing has been drawn yet at this point.
    EXPECT_EQ(Video->LastUploadedPtsUs, 0);
    // Upper left of the picture's centre: the red quadrant, not a black picture.
    const Shot Got = Host.Draw("pane_opened");
    // The two points sit 40% and 60% along both axes, just either side of the centre. They stay
    // inside the picture even if fitting its aspect leaves bars, and they fall in opposite
    // quadrants: red upper left, white lower right.
    EXPECT_TRUE(Near(Got.At(Video->X1 + 0.4 * (Video->X2 - Video->X1), Video->Y1 - 0.4 * (Video->Y1 - Video->Y2)),
                     {255, 0, 0}));
    EXPECT_TRUE(Near(Got.At(Video->X1 + 0.6 * (Video->X2 - Video->X1), Video->Y1 - 0.6 * (Video->Y1 - Video->Y2)),
                     {255, 255, 255}));

    // The transport row plays it.
    ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonPlay);
    EXPECT_TRUE(Video->bPlaying);
    EXPECT_FALSE(Video->bPaused);
}

// A capture lives as long as some pane holds it. The first pane to leave must not stop it for the
// other, and the last one to leave must close the device.
TEST_F(pane, SharedCameraStopsWithItsLastHolder)
{
    GLVideoPane* A = AddPane(2, false, 0.0, 0.5);
    GLVideoPane* B = AddPane(3, false, 0.5, 1.0);
    ASSERT_TRUE(A->LoadCameraDevice(kCamera));
    std::weak_ptr<V4L2Capture> Shared = A->CameraCapture();
    // B takes over A's running capture instead of opening the device a second time. The two
    // refused calls after it, with an empty path and with a null capture, must leave this one in
    // place.
    ASSERT_TRUE(B->UseCameraCapture(kCamera, A->CameraCapture()));
    EXPECT_FALSE(B->UseCameraCapture("", A->CameraCapture()));
    EXPECT_FALSE(B->UseCameraCapture(kCamera, nullptr));

    ASSERT_TRUE(A->LoadVideoFile(Ten(), false));
    // This has to be an ASSERT, because the next line dereferences the result of lock().
    ASSERT_FALSE(Shared.expired());
    EXPECT_TRUE(Shared.lock()->IsRunning()) << "the other pane still shows it";
    EXPECT_EQ(B->CameraCapture(), Shared.lock());
    Host.Draw("pane_shared");

    B->CloseSource();
    EXPECT_TRUE(Shared.expired());
    EXPECT_EQ(Camera.OpenDescriptors(), 0);
}

TEST_F(pane, FailedModeChangeRestoresTheOldMode)
{
    GLVideoPane* Pane = AddPane(2, false);
    ASSERT_TRUE(Pane->LoadCameraDeviceMode(kCamera, Mode(V4L2_PIX_FMT_YUYV, 640, 480, 30)));
    // Holding the first capture lets the test check identity later: after a failed change the pane
    // must have the same object, restarted, and not a new one in the old mode.
    const std::shared_ptr<V4L2Capture> First = Pane->CameraCapture();

    // One injected error is used up by one STREAMON call. The start in the new mode fails, and the
    // restart in the old mode that follows succeeds.
    Camera.InjectIoctlErrors(VIDIOC_STREAMON, {EIO});
    EXPECT_FALSE(Pane->LoadCameraDeviceMode(kCamera, Mode(V4L2_PIX_FMT_YUYV, 320, 240, 15)));
    EXPECT_TRUE(LogHas("(WW) GLVideoPane camera start failed for /dev/video0: "));
    // The restart has its own message, so its absence shows that the old mode came back at the
    // first try.
    EXPECT_FALSE(LogHas("camera restart failed"));
    EXPECT_EQ(Pane->CameraCapture(), First);
    EXPECT_TRUE(First->IsRunning());
    EXPECT_EQ(First->GetActiveMode().Width, 640);
    EXPECT_EQ(First->GetActiveMode().Height, 480);
    auto* View = dynamic_cast<GLCameraView*>(Pane->GetChild(3));
    EXPECT_EQ(View->GetCapture(), First);
    EXPECT_TRUE(View->bVisible);

    // A restart that fails too is logged; the pane keeps the (stopped) camera.
    Camera.InjectIoctlErrors(VIDIOC_STREAMON, {EIO, EIO});
    // With two errors queued, both the start at 320 x 240 and the return to 640 x 480 fail.
    EXPECT_FALSE(Pane->LoadCameraDeviceMode(kCamera, Mode(V4L2_PIX_FMT_YUYV, 320, 240, 15)));
    EXPECT_TRUE(LogHas("(WW) GLVideoPane camera restart failed for /dev/video0: "));
    EXPECT_FALSE(First->IsRunning());

    // Bad requests change nothing.
    EXPECT_FALSE(Pane->LoadCameraDeviceMode("", Mode(V4L2_PIX_FMT_YUYV, 640, 480, 30)));
    // A width of 0 is refused, and below it so are a node that was never added and an empty path.
    // The capture pointer stays the same throughout, although the camera is stopped by now.
    EXPECT_FALSE(Pane->LoadCameraDeviceMode(kCamera, Mode(V4L2_PIX_FMT_YUYV, 0, 480, 30)));
    EXPECT_FALSE(Pane->LoadCameraDevice("/dev/video9"));
    EXPECT_FALSE(Pane->LoadCameraDevice(""));
    EXPECT_EQ(Pane->CameraCapture(), First);
}

// The area decides first, then the rate, then the order of listing. 800 x 600 and 960 x 500 are
// both 480000 pixels, so the 60 fps at 640 x 480 and the 120 fps at 320 x 240 lose on area.
TEST_F(pane, LoadCameraDevicePicksLargestThenFastest)
{
    // Equal areas (800 x 600 and 960 x 500) at several rates, listed in this order.
    FakeCameraNode Node;
    const auto AddFormat = [&](uint32_t Format, std::vector<std::tuple<uint32_t, uint32_t, std::vector<int>>> Sizes) {
        tarvik_test::FakeCameraFormat F;
        F.PixelFormat = Format;
        for (const auto& [W, H, Rates] : Sizes) {
            tarvik_test::FakeCameraSize S;
            S.Width = W, S.Height = H;
            F.Sizes.push_back(S);
            std::vector<tarvik_test::FakeCameraInterval> Intervals;
            for (int Rate : Rates) {
                tarvik_test::FakeCameraInterval I;
                I.Discrete = {1, uint32_t(Rate)};
                Intervals.push_back(I);
            }
            // The rates are keyed by format and size together, because 800 x 600 is listed under
            // both formats with different rates: 10 for YUYV, 20 and 25 for MJPEG.
            Node.Intervals[{Format, W, H}] = Intervals;
        }
        Node.Formats.push_back(F);
    };
    AddFormat(V4L2_PIX_FMT_YUYV, {{640, 480, {30, 60}}, {800, 600, {10}}});
    AddFormat(V4L2_PIX_FMT_MJPEG, {{800, 600, {20, 25}}, {960, 500, {25}}, {320, 240, {120}}});
    Camera.AddNode("/dev/video1", Node);

    GLVideoPane* Pane = AddPane(2, false);
    ASSERT_TRUE(Pane->LoadCameraDevice("/dev/video1"));
    const V4L2Capture::ModeInfo& Active = Pane->CameraCapture()->GetActiveMode();
    // At 480000 pixels, 25 fps beats 10 and 20. Two MJPEG modes then tie at 25 fps, and the one
    // listed first, 800 x 600, wins over 960 x 500.
    EXPECT_EQ(Active.PixelFormat, uint32_t(V4L2_PIX_FMT_MJPEG));
    EXPECT_EQ(Active.Width, 800);
    EXPECT_EQ(Active.Height, 600);
    EXPECT_EQ(Active.FpsDenominator, 25);
    EXPECT_EQ(Active.FpsNumerator, 1);
}

TEST_F(pane, LowPaneCapsTheStackAndDrawsWidgetsUncapped)
{
    // 75 px of 300: every widget's own cap applies, and their sum is capped at 0.58.
    Host.Panel->PaddingPx = 0.0;
    GLVideoPane* Pane = AddPane(2, true);
    ASSERT_TRUE(Pane->LoadVideoFile(Ten(), false));
    ASSERT_TRUE(Pane->Video()->LoadStaticFrameAtSeconds(1.0));
    // The panel has no corners before its first layout, and the next line divides by its height.
    // That is why the pane is drawn once at full size first.
    Host.Draw("pane_low");
    // The 300 px of the target span 2 NDC units, so a height of 0.5 is 75 px.
    Pane->SY2 = 0.5 / (Host.Panel->LY1 - Host.Panel->LY2);
    Host.Draw("pane_low");
    const double PaneH = Pane->LY1 - Pane->LY2;
    ASSERT_NEAR(PaneH, 0.5, 1e-6);

    struct Case
    {
        const char* Name;
        GLChildWindow* Widget;
        double SY1, SY2;   // placement fractions (hit tests)
        double Top, Bottom; // drawn rectangle above the pane's bottom, NDC
    };
    // Caps: transport 0.4 x 0.5, strip 0.25 x 0.5, time control 0.3 x 0.5.
    const Case Cases[] = {
        {"transport", ControlsOf(*Pane), 0.6, 1.0, 0.2, 0.0},
        {"strip", StripOf(*Pane), 0.35, 0.6, 0.325, 0.2},
        {"time control", TimeOf(*Pane), 0.05, 0.35, 0.475, 0.325},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        ASSERT_NE(C.Widget, nullptr);
        EXPECT_TRUE(C.Widget->bVisible);
        // SY counts down from the pane's top. The transport row takes 0.4 of the pane at the
        // bottom, so it runs from 0.6 to 1.0, and the strip's 0.25 above it from 0.35 to 0.6.
        // Together the three caps come to 0.95, well over the 0.58 that the picture gives up.
        EXPECT_NEAR(C.Widget->SY1, C.SY1, 1e-9);
        EXPECT_NEAR(C.Widget->SY2, C.SY2, 1e-9);
        EXPECT_NEAR(C.Widget->LY1 - Pane->LY2, C.Top, 1e-9);
        EXPECT_NEAR(C.Widget->LY2 - Pane->LY2, C.Bottom, 1e-9);
    }
    // The picture loses only the capped stack (0.58 of the pane) and its padding (4 / 300).
    EXPECT_NEAR(Pane->Video()->Y2, Pane->LY2 + 0.29 + 4.0 / 300.0, 1e-9);
    // The padding is 2 px on each side. One pixel is 2 / 300 NDC vertically and 2 / 400
    // horizontally, which gives 4 / 300 here and 4 / 400 below.
    EXPECT_NEAR(Pane->Video()->Y1, Pane->LY1 - 4.0 / 300.0, 1e-9);
    EXPECT_NEAR(Pane->Video()->X1, Pane->LX1 + 4.0 / 400.0, 1e-9);

    // A tall pane keeps the widgets' pixel heights: 38, 48 and 64 px.
    Pane->SY2 = 1.0;
    Host.Draw("pane_tall");
    // A height in pixels becomes NDC by the factor 2 / 300, so 38 px is 76 / 300.
    EXPECT_NEAR(ControlsOf(*Pane)->LY1 - Pane->LY2, 76.0 / 300.0, 1e-9);
    EXPECT_NEAR(StripOf(*Pane)->LY1 - StripOf(*Pane)->LY2, 96.0 / 300.0, 1e-9);
    EXPECT_NEAR(TimeOf(*Pane)->LY1 - TimeOf(*Pane)->LY2, 128.0 / 300.0, 1e-9);
    // The stack is 38 + 48 + 64 = 150 px, or 300 / 300 NDC. That is half of the pane and under the
    // 0.58 cap, so the picture starts right above it, plus the padding.
    EXPECT_NEAR(Pane->Video()->Y2, Pane->LY2 + 300.0 / 300.0 + 4.0 / 300.0, 1e-9);

    // A right reserve shortens the transport row.
    Pane->ControlsRightReservePx = 100.0;
    Host.Draw("pane_reserve");
    const double PaneW = Pane->LX2 - Pane->LX1;
    // 100 px of a 400 px wide target are 0.5 NDC. For a pane 2 units wide the row would end at 1.5
    // / 2 = 0.75.
    EXPECT_NEAR(ControlsOf(*Pane)->SX2, (PaneW - 0.5) / PaneW, 1e-9);
    EXPECT_NEAR(ControlsOf(*Pane)->LX2, Pane->LX2 - 0.5, 1e-9);
}

TEST_F(pane, StillFrameHidesTransportKeepsTimeline)
{
    GLVideoPane* Pane = AddPane(2, true);
    Pane->bStaticPreviewFrameEnabled = true;
    Pane->StaticPreviewFrameSec = 30.0; // past the end: the last frame
    // Playing is asked for here on purpose; the still-frame flag has to win over it.
    ASSERT_TRUE(Pane->LoadVideoFile(Ten(), true));
    GLVideo* Video = Pane->Video();
    EXPECT_FALSE(Video->bPlaying) << "a still frame does not play, even when asked to";
    EXPECT_FALSE(Video->bAudioOutputEnabled);
    Host.Draw("pane_still");
    EXPECT_FALSE(ControlsOf(*Pane)->bVisible);
    EXPECT_TRUE(StripOf(*Pane)->bVisible);
    EXPECT_TRUE(TimeOf(*Pane)->bVisible);
    EXPECT_NEAR(TimeOf(*Pane)->DurationSec, 10.0, 1e-6);

    // The signals are emitted directly, so they arrive although the row is hidden. The pane's
    // handler itself must ignore them; hiding the row is not enough.
    for (int Button : {GLMediaControls::ButtonPlay, GLMediaControls::ButtonStop, GLMediaControls::ButtonNext}) {
        ControlsOf(*Pane)->SignalButtonClick.emit(Button);
        EXPECT_FALSE(Video->bPlaying);
    }
    EXPECT_EQ(Pane->Video(), Video);

    // Without the flag the row comes back and drives the video (Stop first: the still frame
    // left the file at its end).
    Pane->bStaticPreviewFrameEnabled = false;
    // The flag is a plain field, and the row returns when the next draw lays out the pane.
    Host.Draw("pane_not_still");
    EXPECT_TRUE(ControlsOf(*Pane)->bVisible);
    ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonStop);
    EXPECT_EQ(Video->SeekValue, 0);
    ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonPlay);
    EXPECT_TRUE(Video->bPlaying);
    EXPECT_FALSE(Video->bPaused);
    ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonPause);
    EXPECT_TRUE(Video->bPaused);
    ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonStop);
    EXPECT_FALSE(Video->bPlaying);
}

TEST_F(pane, SeekPreviewAndCommitClampToTheFile)
{
    GLVideoPane* Pane = AddPane(2, true);
    ASSERT_TRUE(Pane->LoadVideoFile(Ten(), false));
    Host.Draw("pane_seek");
    GLVideo* Video = Pane->Video();
    // FFmpeg gives the duration in microseconds. The expected values below rest on exactly 10 s.
    ASSERT_EQ(Video->formatContext->duration, 10000000);
    struct Case
    {
        double Sec;
        std::int64_t Us;
    };
    // The upper limit is 1 ms before the end: 10000000 - 1000 = 9999000. A negative time and NaN
    // both go to 0.
    const Case Cases[] = {{-1.0, 0}, {12.0, 9999000}, {2.5, 2500000}, {std::nan(""), 0}};
    for (const Case& C : Cases) {
        // No clamped result can be -77, so a handler that wrote nothing would be noticed, even
        // where 0 is expected.
        Video->SeekValue = -77;
        TimeOf(*Pane)->SignalSeekPreview.emit(C.Sec);
        EXPECT_EQ(Video->SeekValue, C.Us) << C.Sec;
        Video->SeekValue = -77;
        StripOf(*Pane)->SignalSeekPreview.emit(C.Sec);
        EXPECT_EQ(Video->SeekValue, C.Us) << C.Sec;
    }
    // A preview moves nothing; a commit moves the clock there.
    Video->SetPaused(true);
    // The video was paused first, so the clock cannot run on between this commit and the reading
    // of it.
    TimeOf(*Pane)->SignalSeekCommitted.emit(4.0);
    EXPECT_EQ(Video->SeekValue, 4000000);
    EXPECT_EQ(Video->GetAudioClockUs(), 4000000);

    // The rule itself at the edges of a duration.
    EXPECT_EQ(ClampVideoSeekTargetUs(5.0, 0), 5000000);
    // A duration of 0 means unknown: there is no upper limit, so 5 s passes unchanged above, but
    // the lower limit of 0 still holds.
    EXPECT_EQ(ClampVideoSeekTargetUs(-5.0, 0), 0);
    // The margin of 1000 us uses up the whole duration here, leaving 0. One microsecond more
    // leaves 1.
    EXPECT_EQ(ClampVideoSeekTargetUs(5.0, 1000), 0);
    EXPECT_EQ(ClampVideoSeekTargetUs(5.0, 1001), 1);
    // 1e300 does not fit in 64 bits, so the limit has to be applied while the value is still a
    // double.
    EXPECT_EQ(ClampVideoSeekTargetUs(1e300, 10000000), 9999000);
}

TEST_F(pane, RemoteStreamControlsNeedADuration)
{
    GLVideoPane* Pane = AddPane(2, true);
    Pane->bRemoteStreamControlsEnabled = true;
    std::vector<int> Controls;
    std::vector<double> Seeks;
    Pane->SignalRemoteStreamControlRequested.connect([&](GLVideoPane* From, int Button) {
        EXPECT_EQ(From, Pane);
        Controls.push_back(Button);
    });
    Pane->SignalRemoteStreamSeekRequested.connect([&](GLVideoPane* From, double Sec) {
        EXPECT_EQ(From, Pane);
        Seeks.push_back(Sec);
    });
    ASSERT_TRUE(Pane->LoadStreamSource("Remote", Magenta()));
    EXPECT_EQ(Pane->StreamSourceLabel(), "Remote");

    // Duration 0 (and durations that are not finite): nothing to seek in.
    for (double Duration : {0.0, std::nan(""), -3.0}) {
        // The arguments are position, duration and whether the source allows seeking. The last is
        // true here, yet without a usable duration the pane must still turn seeking off.
        Pane->SetRemoteStreamPlaybackState(5.0, Duration, true);
        EXPECT_FALSE(Pane->bRemoteStreamSeekEnabled) << Duration;
        Host.Draw("pane_remote_live");
        EXPECT_FALSE(ControlsOf(*Pane)->bVisible);
        EXPECT_FALSE(TimeOf(*Pane)->bVisible);
        EXPECT_FALSE(StripOf(*Pane)->bVisible);
        // The widgets are hidden, but their signals still reach the pane, which must not forward
        // them. Both lists are checked after the loop.
        ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonPause);
        TimeOf(*Pane)->SignalSeekCommitted.emit(3.0);
    }
    EXPECT_TRUE(Controls.empty());
    EXPECT_TRUE(Seeks.empty());

    // With a duration: transport row and time control (no strip), forwarded to the owner.
    Pane->SetRemoteStreamPlaybackState(75.0, 60.0, true);
    Host.Draw("pane_remote_seekable");
    EXPECT_TRUE(ControlsOf(*Pane)->bVisible);
    EXPECT_TRUE(TimeOf(*Pane)->bVisible);
    EXPECT_FALSE(StripOf(*Pane)->bVisible);
    EXPECT_NEAR(TimeOf(*Pane)->DurationSec, 60.0, 1e-9);
    EXPECT_NEAR(TimeOf(*Pane)->CurrentTimeSec, 60.0, 1e-9) << "the position is capped at the duration";
    ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonNext);
    // A preview while dragging stays in the pane. Only the commit goes to the owner, so Seeks ends
    // up with a single 12.5.
    TimeOf(*Pane)->SignalSeekPreview.emit(12.5);
    TimeOf(*Pane)->SignalSeekCommitted.emit(12.5);
    EXPECT_EQ(Controls, std::vector<int>{GLMediaControls::ButtonNext});
    EXPECT_EQ(Seeks, std::vector<double>{12.5});

    // Not seekable: ignored again.
    Pane->SetRemoteStreamPlaybackState(5.0, 60.0, false);
    // The duration is still 60 s, but the source no longer allows seeking. That alone stops the
    // buttons too, and the count stays at 1.
    ControlsOf(*Pane)->SignalButtonClick.emit(GLMediaControls::ButtonPlay);
    EXPECT_EQ(Controls.size(), 1u);
}

TEST_F(pane, ClicksAskForFocusAndMenusOnTilesOnly)
{
    GLVideoPane* Main = AddPane(2, true, 0.0, 0.5);
    GLVideoPane* Tile = AddPane(3, false, 0.5, 1.0);
    ASSERT_TRUE(Tile->LoadVideoFile(Ten(), false));
    Host.Draw("pane_clicks");

    struct Record
    {
        int Focus = 0, Menu = 0;
        double X = 0, Y = 0;
    };
    Record MainGot, TileGot;
    Main->SignalFocusRequested.connect([&](GLVideoPane*) { ++MainGot.Focus; });
    Main->SignalContextMenuRequested.connect([&](GLVideoPane*, double, double) { ++MainGot.Menu; });
    Tile->SignalFocusRequested.connect([&](GLVideoPane*) { ++TileGot.Focus; });
    Tile->SignalContextMenuRequested.connect([&](GLVideoPane*, double X, double Y) {
        ++TileGot.Menu;
        TileGot.X = X, TileGot.Y = Y;
    });

    const double MainMidX = 0.5 * (Main->LX1 + Main->LX2), MainMidY = 0.5 * (Main->LY1 + Main->LY2);
    // Button 2 asks for the menu and button 0 for focus. The main output must send neither, nor
    // react to a double click.
    Main->EventMouseClick(2, MainMidX, MainMidY);
    Main->EventMouseClick(0, MainMidX, MainMidY);
    Main->EventMouseDoubleClick(0);
    EXPECT_EQ(MainGot.Focus, 0);
    EXPECT_EQ(MainGot.Menu, 0);

    // A point 0.05 NDC, or 7.5 px, below the tile's top edge is clear of the transport row at its
    // bottom.
    const double TileTopY = Tile->LY1 - 0.05, TileMidX = 0.5 * (Tile->LX1 + Tile->LX2);
    Tile->EventMouseClick(2, TileMidX, TileTopY);
    EXPECT_EQ(TileGot.Menu, 1);
    EXPECT_DOUBLE_EQ(TileGot.X, TileMidX);
    EXPECT_DOUBLE_EQ(TileGot.Y, TileTopY);
    Tile->EventMouseClick(0, TileMidX, TileTopY);
    EXPECT_EQ(TileGot.Focus, 1);
    // A double click asks for focus as well, which brings the count to 2. The presses after it
    // must leave it there.
    Tile->EventMouseDoubleClick(0);
    EXPECT_EQ(TileGot.Focus, 2);
    // A press on the transport row is the row's.
    GLMediaControls* Row = ControlsOf(*Tile);
    Tile->EventMouseClick(0, TileMidX, 0.5 * (Row->LY1 + Row->LY2));
    EXPECT_EQ(TileGot.Focus, 2);
    // Button 1 has no meaning for the pane and changes neither count.
    Tile->EventMouseClick(1, TileMidX, TileTopY);
    EXPECT_EQ(TileGot.Focus, 2);
    EXPECT_EQ(TileGot.Menu, 1);
}

TEST_F(pane, PictureSkippedUnderACoveringWindow)
{
    GLVideoPane* Pane = AddPane(2, false);
    ASSERT_TRUE(Pane->LoadVideoFile(Ten(), false));
    ASSERT_TRUE(Pane->Video()->LoadStaticFrameAtSeconds(1.0));
    const auto RedCorner = [&](const Shot& S) {
        return S.At(Pane->LX1 + 0.25 * (Pane->LX2 - Pane->LX1), Pane->LY1 - 0.2 * (Pane->LY1 - Pane->LY2));
    };
    // This must hold first, or the "not red" checks below would also pass for a pane that never
    // drew its picture.
    ASSERT_TRUE(Near(RedCorner(Host.Draw("pane_uncovered")), {255, 0, 0}));

    // A window above the host covers the whole picture: it is not drawn.
    GLWindow* Above = Host.App.EmplaceWindow<GLWindow>(2, 2);
    Above->SetGeometry(-1.0, 1.0, 1.0, -1.0);
    // The tolerance is wider because the check is negated: anything with red of 195 or more and
    // little green and blue still counts as the picture.
    EXPECT_FALSE(Near(RedCorner(Host.Draw("pane_covered")), {255, 0, 0}, 60));

    // With the pointer or focus on the pane only opaque windows count; this one is not.
    Pane->bHasMouseOver = true;
    // The same window is still on top. Red showing through tells that the window paints nothing at
    // this point, so the miss above came from skipping the picture and not from being painted
    // over.
    EXPECT_TRUE(Near(RedCorner(Host.Draw("pane_covered_hovered")), {255, 0, 0}));
    Above->bOcclusionOpaque = true;
    EXPECT_FALSE(Near(RedCorner(Host.Draw("pane_covered_opaque")), {255, 0, 0}, 60));
}
