// The "Video Analysis" window under headless EGL with the shell's renderer: the picture's
// share of the content, a wide picture letterboxed in it, the first frame shown on opening
// (and Play from the very start after it), the In/Out range loop, the preload overlay (read
// back while the envelope job waits behind a busy worker), titles, seeks, the preview tile
// with its border colours and clicks, a window whose file does not open (its sentence cut
// for room in the names first, then at its end with a mark), and every text drawn once per
// frame.
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "../deck/wait_until.h"
#include "core/core.h"
#include "core/job_system.h"
#include "core/log.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "video/glmediacontrols.h"
#include "video/gltimecontrol.h"
#include "video/glvideo.h"
#include "video/glvideowindow.h"
#include "video_files.h"
#include "video_host.h"
#include "widgets/gllabel.h"
#include "widgets/glthumbnailstrip.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

using deck_test::WaitUntil;
using tarvik_test::RGBA8;
using video_test::LogHas;
using video_test::Shot;

constexpr int kW = 480, kH = 360;

::testing::AssertionResult Near(const RGBA8& Got, int R, int G, int B, int Tolerance = 12)
{
    if (std::abs(Got.R - R) <= Tolerance && std::abs(Got.G - G) <= Tolerance && std::abs(Got.B - B) <= Tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got " << Got << ", want (" << R << ", " << G << ", " << B << ")";
}

class window : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Files = new tarvik_test::TempDir("tarvik-video-window");
        ASSERT_TRUE(video_test::MakeQuadrants(*Files / "ten.mp4", 10.0, true));
        ASSERT_TRUE(video_test::MakeQuadrants(*Files / "sound.mp4", 6.0, false));
        ASSERT_TRUE(video_test::MakeQuadrants(*Files / "long.mp4", 30.0, true));
        ASSERT_TRUE(video_test::MakeSolid(*Files / "wide.mp4", "0xD07020", "1920x800", "1", 0.4));
        ASSERT_TRUE(video_test::MakeColourSteps(*Files / "steps.mp4", {"red", "blue", "lime"}));
    }
    static void TearDownTestSuite()
    {
        delete Files;
        Files = nullptr;
    }

    void SetUp() override
    {
        ASSERT_TRUE(Host.Ok()) << Host.ErrorText();
        Host.Window->bVisible = false;
    }

    // The main video window over the whole target.
    GLVideoWindow* Open(const std::string& Path, bool bTile = false)
    {
        auto* Window = Host.App.EmplaceWindow<GLVideoWindow>(GLVideoWindow::kMainWindowId,
                                                             GLVideoWindow::kMainWindowId, Path, bTile);
        Window->SetGeometry(-1.0, 1.0, 1.0, -1.0);
        return Window;
    }

    Shot Draw(GLWindow& Window, const std::string& Name)
    {
        Shot Out;
        Out.W = kW, Out.H = kH;
        if (!Host.Renderer.BeginScreenFrame(kW, kH))
            return Out;
        Window.Render(0.0, 0.0);
        Host.Renderer.EndScreenFrame();
        glFinish();
        Out.Pixels = Host.GL.ReadAll();
        std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
        EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/" + Name + ".png", Out.Pixels,
                                          kW, kH));
        return Out;
    }

    static GLTimeControl* TimeOf(GLWindow& W) { return dynamic_cast<GLTimeControl*>(W.GetChild(0)); }
    static GLThumbnailStrip* StripOf(GLWindow& W) { return dynamic_cast<GLThumbnailStrip*>(W.GetChild(1)); }
    static GLMediaControls* ControlsOf(GLWindow& W) { return dynamic_cast<GLMediaControls*>(W.GetChild(2)); }

    std::string Ten() const { return *Files / "ten.mp4"; }

    static tarvik_test::TempDir* Files;
    video_test::NoPipeWire Silent;
    video_test::VideoHost Host{kW, kH};
};

tarvik_test::TempDir* window::Files = nullptr;

} // namespace

TEST_F(window, PictureTakesWhatTheWidgetsLeave)
{
    GLVideoWindow* Win = Open(Ten());
    ASSERT_NE(Win->pGLVideo, nullptr);
    ASSERT_TRUE(Win->pGLVideo->LoadStaticFrameAtSeconds(1.0));
    EXPECT_EQ(Win->sTitleBarText, "Video Analysis");
    double CX1, CY1, CX2, CY2;
    Win->GetChildContentRect(CX1, CY1, CX2, CY2);

    Draw(*Win, "video_window");
    // A small window gives its time control the height its tags need: the row moves up.
    const double RowTop = ControlsOf(*Win)->SY1;
    EXPECT_LE(RowTop, 0.742);
    EXPECT_NEAR(Win->pGLVideo->Y2, CY1 + (CY2 - CY1) * RowTop, 1e-9) << "down to the transport row";
    const GLTimeControl& Time = *TimeOf(*Win);
    EXPECT_GE((Time.LY1 - Time.LY2) * 0.5 * kH + 0.5, Time.MinimumHeightPx()) << "room for the In/Out tags";
    EXPECT_DOUBLE_EQ(Win->pGLVideo->X1, CX1);
    EXPECT_DOUBLE_EQ(Win->pGLVideo->X2, CX2);

    for (int Key : {0, 1, 2})
        Win->GetChild(Key)->bVisible = false;
    const Shot All = Draw(*Win, "video_window_no_widgets");
    EXPECT_DOUBLE_EQ(Win->pGLVideo->Y1, CY1);
    EXPECT_DOUBLE_EQ(Win->pGLVideo->Y2, CY2);
    // The bottom quarter of the content shows the picture's lower quadrants.
    const double LowY = CY2 + 0.1 * (CY1 - CY2);
    EXPECT_TRUE(Near(All.At(CX1 + 0.25 * (CX2 - CX1), LowY), 0, 0, 255, 24));
    EXPECT_TRUE(Near(All.At(CX1 + 0.75 * (CX2 - CX1), LowY), 255, 255, 255, 24));

    // A widget placed near the top still leaves the picture its top 20 %.
    Win->GetChild(0)->bVisible = true;
    Win->GetChild(0)->SY1 = 0.05;
    Draw(*Win, "video_window_low_split");
    EXPECT_NEAR(Win->pGLVideo->Y2, CY1 + (CY2 - CY1) * 0.2, 1e-9);
}

TEST_F(window, WidePictureIsLetterboxedInItsArea)
{
    GLVideoWindow* Win = Open(*Files / "wide.mp4");
    ASSERT_NE(Win->pGLVideo, nullptr);
    // Narrow the window until the picture's area (the content's width, 0.742 of its height
    // down to the transport row) is 16:9.
    double CX1, CY1, CX2, CY2;
    Win->GetChildContentRect(CX1, CY1, CX2, CY2);
    const double AreaHPx = (CY1 - CY2) * 0.742 * 0.5 * kH;
    const double WantWNdc = AreaHPx * 16.0 / 9.0 * 2.0 / kW;
    Win->SetGeometry(Win->X1, Win->Y1, Win->X2 - ((CX2 - CX1) - WantWNdc), Win->Y2);

    const Shot Got = Draw(*Win, "video_window_wide");
    const GLVideo& Video = *Win->pGLVideo;
    const double AreaWPx = (Video.X2 - Video.X1) * 0.5 * kW;
    // Down the area's middle column: bar, the 2.4:1 picture, bar.
    const double MidX = 0.5 * (Video.X1 + Video.X2);
    const double RowNdc = 2.0 / kH;
    int PictureRows = 0, FirstRow = -1, LastRow = -1;
    const int AreaRows = int(std::lround((Video.Y1 - Video.Y2) / RowNdc));
    for (int Row = 0; Row < AreaRows; ++Row) {
        if (!Near(Got.At(MidX, Video.Y1 - (Row + 0.5) * RowNdc), 208, 112, 32, 16))
            continue;
        ++PictureRows;
        if (FirstRow < 0)
            FirstRow = Row;
        LastRow = Row;
    }
    EXPECT_NEAR(PictureRows, AreaWPx / 2.4, 2.0) << "the picture's height is the area's width / 2.4";
    EXPECT_EQ(LastRow - FirstRow + 1, PictureRows);
    EXPECT_NEAR(FirstRow, AreaRows - 1 - LastRow, 2) << "centred";
    ASSERT_GT(FirstRow, 4);
    // The bars are black (their outer rows lie under the title bar and the transport row).
    for (int Row : {FirstRow / 2, FirstRow - 2, LastRow + 2, (LastRow + AreaRows) / 2})
        EXPECT_TRUE(Near(Got.At(MidX, Video.Y1 - (Row + 0.5) * RowNdc), 0, 0, 0, 3)) << "row " << Row;
}

TEST_F(window, OpenedFileShowsItsFirstFrameBeforePlay)
{
    // Upper left of the picture area's centre: the red quadrant of the quadrants file, the
    // picture's colour of the solid one.
    const auto NearCentre = [](const Shot& S, const GLVideo& Video) {
        return S.At(Video.X1 + 0.4 * (Video.X2 - Video.X1), Video.Y1 - 0.4 * (Video.Y1 - Video.Y2));
    };
    GLVideoWindow* Win = Open(Ten());
    ASSERT_NE(Win->pGLVideo, nullptr);
    EXPECT_FALSE(Win->pGLVideo->bPlaying);
    EXPECT_TRUE(Win->pGLVideo->bPaused);
    EXPECT_EQ(Win->pGLVideo->LastUploadedPtsUs, 0);
    EXPECT_EQ(Win->GetPlaybackTimeSeconds(), 0.0);
    EXPECT_TRUE(Near(NearCentre(Draw(*Win, "video_window_opened"), *Win->pGLVideo), 255, 0, 0, 24));

    ASSERT_TRUE(Win->LoadVideoFile(*Files / "wide.mp4", false));
    EXPECT_FALSE(Win->pGLVideo->bPlaying);
    EXPECT_TRUE(Near(NearCentre(Draw(*Win, "video_window_loaded_first"), *Win->pGLVideo), 208, 112, 32, 16));

    // Play then goes from the very start, picture and sound: the reading that found the first
    // frame is not where playback begins.
    ASSERT_TRUE(Win->LoadVideoFile(*Files / "sound.mp4", false));
    GLVideo* Video = Win->pGLVideo;
    std::atomic<std::int64_t> FirstAudioUs{-1};
    Video->SetAudioPCMCallback([&](const float*, int, int, int, std::int64_t PtsUs) {
        std::int64_t None = -1;
        FirstAudioUs.compare_exchange_strong(None, PtsUs);
    });
    ControlsOf(*Win)->SignalButtonClick.emit(GLMediaControls::ButtonPlay);
    EXPECT_TRUE(Video->bPlaying);
    EXPECT_FALSE(Video->bPaused);
    ASSERT_TRUE(WaitUntil([&] { return Video->QueuedFrameCount() > 0 && FirstAudioUs >= 0; }));
    {
        std::lock_guard<std::mutex> Lock(Video->VideoQueueMutex);
        EXPECT_EQ(Video->VideoQueue.front().ptsUs, 0);
    }
    EXPECT_EQ(FirstAudioUs, 0);
    Video->SetAudioPCMCallback({});
}

TEST_F(window, RangeLoopJumpsOncePerArrivalAtOut)
{
    GLVideoWindow* Win = Open(*Files / "long.mp4");
    GLVideo* Video = Win->pGLVideo;
    ASSERT_NE(Video, nullptr);
    GLTimeControl* Time = TimeOf(*Win);
    // One frame per second: the tolerance is 1.5 s. Each Out point below is placed from the
    // clock just read, with seconds of slack on either side of its band, so a loaded machine
    // does not race the running clock.
    Video->FrameRate = 1.0f;
    ASSERT_TRUE(Win->SeekToSeconds(20.0, true));
    Video->Play();
    // The range is kept within the duration the first frame tells the time control.
    Draw(*Win, "video_window_loop_off");
    Time->SetRangeSelection(12.0, 21.0, false);
    Draw(*Win, "video_window_loop_off");
    EXPECT_GE(Video->GetAudioClockUs(), 20000000) << "no loop without the flag";

    const auto JumpedTo = [&](double Sec) { return Video->SeekValue.load() == std::int64_t(Sec * 1e6); };
    const auto Mark = [&] { Video->SeekValue = -77; };
    const auto Now = [&] { return double(Video->GetAudioClockUs()) / 1e6; };

    // Switched on past Out (20 s is within 1.5 s of 21 s): the next frame jumps to In.
    Time->bLoopRange = true;
    Draw(*Win, "video_window_loop_jump");
    EXPECT_TRUE(JumpedTo(12.0)) << Video->SeekValue;
    EXPECT_DOUBLE_EQ(Time->CurrentTimeSec, 12.0);
    const std::int64_t AfterJump = Video->GetAudioClockUs();
    EXPECT_GE(AfterJump, 12000000);
    EXPECT_LT(AfterJump, 18000000);

    // Out next to the playhead again: disarmed, no second jump.
    Mark();
    Time->SetRangeSelection(12.0, Now() + 1.4, false);
    Draw(*Win, "video_window_loop_disarmed");
    EXPECT_EQ(Video->SeekValue, -77);
    // Between one and three tolerances before Out: still disarmed, so Out next to the
    // playhead once more does not jump either.
    Time->SetRangeSelection(12.0, Now() + 4.4, false);
    Draw(*Win, "video_window_loop_band");
    Time->SetRangeSelection(12.0, Now() + 1.4, false);
    Draw(*Win, "video_window_loop_band_back");
    EXPECT_EQ(Video->SeekValue, -77);
    // More than three tolerances before Out re-arms; the next arrival jumps again.
    Time->SetRangeSelection(12.0, Now() + 8.0, false);
    Draw(*Win, "video_window_loop_rearmed");
    EXPECT_EQ(Video->SeekValue, -77);
    Time->SetRangeSelection(11.0, Now() + 1.4, false);
    Draw(*Win, "video_window_loop_jump_again");
    EXPECT_TRUE(JumpedTo(11.0)) << Video->SeekValue;

    // Paused at Out: no jump, and the pause arms the loop for when playback goes on.
    Video->SetPaused(true);
    Time->SetRangeSelection(10.0, Now() + 1.0, false);
    Mark();
    Draw(*Win, "video_window_loop_paused");
    EXPECT_EQ(Video->SeekValue, -77);
    Video->SetPaused(false);
    Mark();
    Draw(*Win, "video_window_loop_resumed");
    EXPECT_TRUE(JumpedTo(10.0)) << Video->SeekValue;
}

TEST_F(window, DraggingPastOutDoesNotJump)
{
    Mouse Pointer;
    Host.Scope.Root.pMouse = &Pointer;
    GLVideoWindow* Win = Open(*Files / "long.mp4");
    GLVideo* Video = Win->pGLVideo;
    GLTimeControl* Time = TimeOf(*Win);
    Video->FrameRate = 1.0f;
    ASSERT_TRUE(Win->SeekToSeconds(5.0, true));
    Video->Play();
    Draw(*Win, "video_window_drag");
    Time->SetRangeSelection(1.0, 2.0, false);
    Time->bLoopRange = true;
    Draw(*Win, "video_window_drag");

    // Press on the time control and drag its cursor beyond Out: the previews only set the
    // pending position, and the loop leaves the drag alone.
    const auto At = [&](double Fraction) { return Time->LX1 + Fraction * (Time->LX2 - Time->LX1); };
    const double Y = 0.5 * (Time->LY1 + Time->LY2);
    const auto Frame = [&](double X, bool bDown) {
        Pointer.pPrevButton[0] = Pointer.pButton[0];
        Pointer.pButton[0] = bDown;
        Pointer.X3D = X, Pointer.Y3D = Y;
        Time->MouseProcessing();
    };
    Frame(At(0.5), true);
    ASSERT_TRUE(Time->bDragging);
    Frame(At(0.7), true);
    const std::int64_t Preview = Video->SeekValue;
    EXPECT_GT(Preview, 5000000);
    Draw(*Win, "video_window_drag_past_out");
    EXPECT_TRUE(Time->bDragging);
    EXPECT_EQ(Video->SeekValue, Preview) << "no jump while dragging";
    Frame(At(0.8), true);
    Draw(*Win, "video_window_drag_further");
    EXPECT_GT(Video->SeekValue, Preview);

    // Released past Out: the commit seeks there, and playback then jumps back once.
    Frame(At(0.8), false);
    EXPECT_FALSE(Time->bDragging);
    EXPECT_GE(Video->GetAudioClockUs(), 20000000);
    Draw(*Win, "video_window_drag_released");
    EXPECT_EQ(Video->SeekValue, 1000000);
    Host.Scope.Root.pMouse = nullptr;
}

TEST_F(window, PreloadOverlayShowsWhileTheEnvelopeIsBuilt)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Host.Scope.Root.pJobSystem = &Jobs;
    // The only worker is busy: the envelope job waits in the queue.
    std::atomic<bool> Release{false};
    ASSERT_TRUE(Jobs.Enqueue([&] { WaitUntil([&] { return Release.load(); }); }, "blocker"));

    GLVideoWindow* Win = Open(*Files / "sound.mp4");
    ASSERT_NE(Win->pGLVideo, nullptr);
    ASSERT_TRUE(Win->pGLVideo->IsAudioEnvelopePreloading());
    const Shot During = Draw(*Win, "video_window_preload");
    // The overlay's outline crosses the picture's vertical centre line at the panel's top:
    // 41 px above the picture's centre.
    GLVideo* Video = Win->pGLVideo;
    const double CentreX = 0.5 * (Video->X1 + Video->X2), CentreY = 0.5 * (Video->Y1 + Video->Y2);
    const double TopY = CentreY + 82.0 / kH;
    EXPECT_TRUE(Near(During.At(CentreX, TopY), 245, 209, 71)) << "the overlay's outline";
    EXPECT_EQ(Win->pAudioPreloadLabel->sText, "Preloading Audio");
    // Its panel, inside the outline.
    const RGBA8 Panel = During.At(CentreX - 0.6 * 220.0 / kW, CentreY + 70.0 / kH);
    EXPECT_TRUE(Panel.R < 40 && Panel.G < 40 && Panel.B < 50) << Panel;

    Release = true;
    ASSERT_TRUE(WaitUntil([&] { return !Video->IsAudioEnvelopePreloading(); }));
    EXPECT_TRUE(Video->HasAudioEnvelope());
    const Shot After = Draw(*Win, "video_window_preloaded");
    EXPECT_FALSE(Near(After.At(CentreX, TopY), 245, 209, 71, 40)) << "gone once built";
    Host.App.DestroyAllWindows();
    Jobs.Stop();
    Host.Scope.Root.pJobSystem = nullptr;
}

TEST_F(window, LoadsFilesSeeksAndKeepsTitles)
{
    GLVideoWindow* Win = Open(Ten());
    GLVideo* First = Win->pGLVideo;
    EXPECT_EQ(Win->LoadedFilePath(), Ten());
    EXPECT_DOUBLE_EQ(Win->GetDurationSeconds(), 10.0);

    EXPECT_FALSE(Win->LoadVideoFile("", true));
    EXPECT_FALSE(Win->LoadVideoFile(*Files / "missing.mp4", true));
    EXPECT_FALSE(Win->LoadVideoFile(Files->Path() + "/", true));
    EXPECT_EQ(Win->pGLVideo, First) << "a failed load keeps the video";
    EXPECT_EQ(Win->sTitleBarText, "Video Analysis");

    ASSERT_TRUE(Win->LoadVideoFile(*Files / "sound.mp4", false));
    EXPECT_NE(Win->pGLVideo, First);
    EXPECT_FALSE(Win->pGLVideo->bPlaying);
    EXPECT_EQ(Win->LoadedFilePath(), *Files / "sound.mp4");
    EXPECT_EQ(Win->sTitleBarText, "Video Analysis: sound.mp4");
    // The time control reads the new video without being rebuilt.
    Draw(*Win, "video_window_loaded");
    EXPECT_NEAR(TimeOf(*Win)->DurationSec, Win->GetDurationSeconds(), 1e-9);

    ASSERT_TRUE(Win->LoadVideoFile(Ten(), true));
    EXPECT_TRUE(Win->pGLVideo->bPlaying);
    EXPECT_EQ(Win->sTitleBarText, "Video Analysis: ten.mp4");

    struct Case
    {
        double Sec;
        std::int64_t Us;
    };
    for (const Case& C : {Case{-1.0, 0}, Case{20.0, 9999000}, Case{3.25, 3250000}}) {
        ASSERT_TRUE(Win->SeekToSeconds(C.Sec, false));
        EXPECT_EQ(Win->pGLVideo->SeekValue, C.Us) << C.Sec;
    }
    Win->pGLVideo->SetPaused(true);
    ASSERT_TRUE(Win->SeekToSeconds(4.0, true));
    EXPECT_NEAR(Win->GetPlaybackTimeSeconds(), 4.0, 1e-6);

    // The transport row drives the video.
    ControlsOf(*Win)->SignalButtonClick.emit(GLMediaControls::ButtonPlay);
    EXPECT_FALSE(Win->pGLVideo->bPaused);
    ControlsOf(*Win)->SignalButtonClick.emit(GLMediaControls::ButtonStop);
    EXPECT_FALSE(Win->pGLVideo->bPlaying);
}

TEST_F(window, PreviewTileShowsTheRowAndReportsClicks)
{
    GLVideoWindow* Win = Open(Ten(), true);
    ASSERT_NE(Win->pGLVideo, nullptr);
    ASSERT_TRUE(Win->pGLVideo->LoadStaticFrameAtSeconds(1.0));
    EXPECT_TRUE(Win->IsPreviewTileMode());
    EXPECT_FALSE(Win->pGLVideo->bAudioOutputEnabled);
    EXPECT_FALSE(Win->pGLVideo->bAuxiliaryPreloadsEnabled);
    EXPECT_FALSE(TimeOf(*Win)->bVisible);
    EXPECT_FALSE(StripOf(*Win)->bVisible);
    GLMediaControls* Row = ControlsOf(*Win);
    ASSERT_TRUE(Row->bVisible);
    EXPECT_DOUBLE_EQ(Row->SY1, 0.805);
    EXPECT_DOUBLE_EQ(Row->SY2, 1.0);

    Win->SetPreviewFocusSelected(true);
    const Shot Selected = Draw(*Win, "video_window_tile");
    double CX1, CY1, CX2, CY2;
    Win->GetChildContentRect(CX1, CY1, CX2, CY2);
    // Picture above the row (red quadrant at the upper left), the row's panel below it.
    const double RowTop = CY1 + 0.805 * (CY2 - CY1);
    EXPECT_NEAR(Win->pGLVideo->Y2, RowTop, 1e-9);
    EXPECT_TRUE(Near(Selected.At(CX1 + 0.2 * (CX2 - CX1), CY1 - 0.2 * (CY1 - RowTop)), 255, 0, 0, 24));
    double RX1, RY1, RX2, RY2;
    Win->GetChildRectScaling(Row, RX1, RY1, RX2, RY2);
    EXPECT_TRUE(Near(Selected.At(RX1 + 2.0 / kW, 0.5 * (RY1 + RY2)), 92, 148, 194, 40)) << "the row's frame";
    // The border in the selected colour; then in the plain one.
    const double BorderY = 1.0 - 1.0 / kH;
    EXPECT_TRUE(Near(Selected.At(0.0, BorderY), 250, 209, 61, 16));
    Win->SetPreviewFocusSelected(false);
    EXPECT_TRUE(Near(Draw(*Win, "video_window_tile_plain").At(0.0, BorderY), 107, 143, 184, 16));

    int Requests = 0;
    Win->SignalPreviewFocusRequested.connect([&](GLVideoWindow* From) {
        EXPECT_EQ(From, Win);
        ++Requests;
    });
    Win->EventMouseClick(0, 0.0, 0.0);
    EXPECT_EQ(Requests, 1);
    Win->EventMouseDoubleClick(0);
    EXPECT_EQ(Requests, 2);
    Win->EventMouseClick(2, 0.0, 0.0);
    EXPECT_EQ(Requests, 2);

    // Back to the normal layout: no more requests, sound on, all three widgets.
    Win->SetPreviewTileMode(false);
    EXPECT_TRUE(Win->pGLVideo->bAudioOutputEnabled);
    EXPECT_TRUE(TimeOf(*Win)->bVisible);
    EXPECT_TRUE(StripOf(*Win)->bVisible);
    EXPECT_DOUBLE_EQ(Row->SY1, 0.742);
    Win->EventMouseClick(0, 0.0, 0.0);
    Win->EventMouseDoubleClick(0);
    EXPECT_EQ(Requests, 2);
}

TEST_F(window, PausedSeekShowsTheFrameThereAndSpacePlaysOnFromIt)
{
    // Red for 0..2 s, blue for 2..4 s, lime for 4..6 s.
    const auto Centre = [](const Shot& S, const GLVideo& Video) {
        return S.At((Video.X1 + Video.X2) * 0.5, (Video.Y1 + Video.Y2) * 0.5);
    };
    GLVideoWindow* Win = Open(*Files / "steps.mp4");
    ASSERT_NE(Win->pGLVideo, nullptr);
    GLVideo* Video = Win->pGLVideo;
    EXPECT_TRUE(Near(Centre(Draw(*Win, "video_window_steps_opened"), *Video), 255, 0, 0, 24));

    // Space plays, and pauses again.
    EXPECT_TRUE(Win->HandleGlobalKey(' ', false, false, false));
    EXPECT_TRUE(Video->bPlaying);
    EXPECT_FALSE(Video->bPaused);
    EXPECT_FALSE(Win->HandleGlobalKey(' ', false, true, false)) << "Ctrl+Space is not the window's";
    ASSERT_TRUE(WaitUntil([&] { return Win->GetPlaybackTimeSeconds() > 0.2; }));
    EXPECT_TRUE(Win->HandleGlobalKey(' ', false, false, false));
    EXPECT_TRUE(Video->bPaused);

    // Seeks while paused: the picture is the frame of the new position, the clock holds it.
    struct Case
    {
        double Sec;
        int R, G, B;
    };
    for (const Case& C : {Case{3.0, 0, 0, 255}, Case{4.6, 0, 255, 0}, Case{0.5, 255, 0, 0}, Case{2.5, 0, 0, 255}}) {
        ASSERT_TRUE(Win->SeekToSeconds(C.Sec, true));
        EXPECT_TRUE(Near(Centre(Draw(*Win, "video_window_steps_seeked"), *Video), C.R, C.G, C.B, 24)) << C.Sec;
        EXPECT_NEAR(Win->GetPlaybackTimeSeconds(), C.Sec, 1e-6);
        EXPECT_TRUE(Video->bPaused);
    }
    // A step back from the transport row, paused: 2.5 s less five is the start.
    ControlsOf(*Win)->SignalButtonClick.emit(GLMediaControls::ButtonPrevious);
    EXPECT_TRUE(Near(Centre(Draw(*Win, "video_window_steps_back"), *Video), 255, 0, 0, 24));
    ASSERT_TRUE(Win->SeekToSeconds(2.5, true));

    // Space again: playback goes on from the shown frame, not from where it was paused.
    EXPECT_TRUE(Win->HandleGlobalKey(' ', false, false, false));
    EXPECT_FALSE(Video->bPaused);
    ASSERT_TRUE(WaitUntil([&] { return Video->QueuedFrameCount() > 0; }));
    {
        std::lock_guard<std::mutex> Lock(Video->VideoQueueMutex);
        EXPECT_GE(Video->VideoQueue.front().ptsUs, 2400000);
        EXPECT_LE(Video->VideoQueue.front().ptsUs, 2600000);
    }
    const double Now = Win->GetPlaybackTimeSeconds();
    EXPECT_GE(Now, 2.5);
    EXPECT_LT(Now, 3.5);
    Video->Stop();

    // Stopped, a seek shows its frame too and leaves the video paused there.
    ASSERT_TRUE(Win->SeekToSeconds(4.5, true));
    EXPECT_TRUE(Near(Centre(Draw(*Win, "video_window_steps_stopped_seek"), *Video), 0, 255, 0, 24));
    EXPECT_NEAR(Win->GetPlaybackTimeSeconds(), 4.5, 1e-6);
}

TEST_F(window, WindowWithoutAFileSaysHowToOpenOneAndGetsItsWidgetsOnLoad)
{
    Log::Get().Clear();
    GLVideoWindow* Missing = Open(*Files / "missing.mp4");
    EXPECT_TRUE(LogHas("window 3 did not initialise"));
    EXPECT_EQ(Missing->pGLVideo, nullptr);
    // The widgets stand from the start, so a file loaded later is played like one given at start.
    EXPECT_NE(TimeOf(*Missing), nullptr);
    EXPECT_NE(StripOf(*Missing), nullptr);
    EXPECT_NE(ControlsOf(*Missing), nullptr);
    ASSERT_NE(Missing->pEmptyHintLabel, nullptr);
    EXPECT_NE(Missing->pEmptyHintLabel->sText.find("\"Open...\" in the Media Bin"), std::string::npos);
    EXPECT_FALSE(Missing->HandleGlobalKey(' ', false, false, false));
    EXPECT_TRUE(Missing->LoadedFilePath().empty());
    EXPECT_FALSE(Missing->SeekToSeconds(1.0, true));
    EXPECT_DOUBLE_EQ(Missing->GetDurationSeconds(), 0.0);
    EXPECT_DOUBLE_EQ(Missing->GetPlaybackTimeSeconds(), 0.0);
    Missing->HandleMediaControlClick(GLMediaControls::ButtonPlay);
    Draw(*Missing, "video_window_missing");
    Missing->EventMouseClick(0, 0.0, 0.0);
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));

    // Without a path, and built without one.
    GLVideoWindow* NoPath = Open("");
    EXPECT_EQ(NoPath->pGLVideo, nullptr);
    Draw(*NoPath, "video_window_no_path");
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
    GLVideoWindow Bare;
    EXPECT_FALSE(Bare.Init());
    Bare.Destroy();

    // A failed window can still load a file later, and plays it from its transport row and Space.
    GLVideoWindow* Later = Open(*Files / "missing.mp4");
    ASSERT_TRUE(Later->LoadVideoFile(Ten(), false));
    EXPECT_EQ(Later->LoadedFilePath(), Ten());
    Draw(*Later, "video_window_loaded_later");
    EXPECT_NEAR(TimeOf(*Later)->DurationSec, 10.0, 1e-9);
    ControlsOf(*Later)->SignalButtonClick.emit(GLMediaControls::ButtonPlay);
    EXPECT_TRUE(Later->pGLVideo->bPlaying);
    EXPECT_TRUE(Later->HandleGlobalKey(' ', false, false, false));
    EXPECT_TRUE(Later->pGLVideo->bPaused);
}


// A file whose decoder does not open (raw video with an invalid pixel format): the window
// stays, says which file cannot be played and why above the hint, and loads another later.
TEST_F(window, FileThatCannotPlaySaysSoAndTheWindowStays)
{
    const std::string Crafted = *Files / "crafted.avi";
    std::filesystem::copy_file(tarvik_test::SourcePath("fuzz/seeds/video_decode_fuzz/rawvideo_bad_pixel_format.avi"),
                               Crafted, std::filesystem::copy_options::overwrite_existing);
    Log::Get().Clear();
    GLVideoWindow* Win = Open(Crafted);
    EXPECT_EQ(Win->pGLVideo, nullptr);
    const std::string Said = "Cannot play \"crafted.avi\": its video decoder does not open.";
    EXPECT_EQ(Win->LoadFailure(), Said);
    EXPECT_TRUE(LogHas(Said));
    ASSERT_NE(Win->pEmptyHintLabel, nullptr);
    EXPECT_EQ(Win->pEmptyHintLabel->sText.rfind(Said + "\n", 0), 0u) << Win->pEmptyHintLabel->sText;
    // Light text: the sentence adds to what a window with only the hint shows.
    const auto Lit = [](const Shot& S) {
        int Count = 0;
        for (const RGBA8& Px : S.Pixels)
            Count += Px.R > 200 && Px.G > 200 && Px.B > 200;
        return Count;
    };
    const int WithSentence = Lit(Draw(*Win, "video_window_cannot_play"));
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
    const int HintOnly = Lit(Draw(*Open(""), "video_window_no_path"));
    EXPECT_GT(WithSentence, HintOnly + 100) << "the sentence shows";
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
    Win = Open(Crafted);
    ASSERT_EQ(Win->LoadFailure(), Said);

    // Loading it again through the window (the Media Bin's way) fails the same way.
    EXPECT_FALSE(Win->LoadVideoFile(Crafted, true));
    EXPECT_EQ(Win->pGLVideo, nullptr);
    EXPECT_EQ(Win->LoadFailure(), Said);

    // A good file then plays, and the failure is gone.
    ASSERT_TRUE(Win->LoadVideoFile(Ten(), false));
    EXPECT_TRUE(Win->LoadFailure().empty());
    EXPECT_EQ(Win->pEmptyHintLabel->sText.find("Cannot play"), std::string::npos);
    // With a video showing, a file that cannot play leaves it playing.
    EXPECT_FALSE(Win->LoadVideoFile(Crafted, false));
    EXPECT_EQ(Win->LoadedFilePath(), Ten());
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
}

// 200 characters of words with non-ASCII letters, "#" and "%", then Extension.
std::string LongFileName(const std::string& Start, const std::string& Extension)
{
    std::string Name = Start;
    while (GLUtf8::DisplayWidth(Name) < 200)
        Name += " für Zoë #7 mit 100% Lautstärke";
    const int Cells = 200 - GLUtf8::DisplayWidth(Extension);
    return Name.substr(0, std::size_t(GLUtf8::PrefixEnd(Name, Cells))) + Extension;
}

// The runs of text drawn in a band of the screen (pixels from the top), top to bottom.
struct RunsIn
{
    RunsIn() { TTF::SetDrawObserver(&RunsIn::Seen, this); }
    ~RunsIn() { TTF::SetDrawObserver(nullptr, nullptr); }
    RunsIn(const RunsIn&) = delete;
    RunsIn& operator=(const RunsIn&) = delete;
    static void Seen(void* User, const TTF::DrawnRun& Run)
    {
        static_cast<RunsIn*>(User)->All.push_back({Run.Text, 0.5 * (Run.Top + Run.Bottom)});
    }
    std::vector<std::string> Between(double TopPx, double BottomPx) const
    {
        std::vector<std::string> Out;
        for (const auto& [Text, Mid] : All)
            if (Mid > TopPx && Mid < BottomPx)
                Out.push_back(Text);
        return Out;
    }
    std::vector<std::pair<std::string, double>> All;
};

// A file named by 200 characters that cannot play over a video named so too. Across the
// screen the band's sentence loses the middle of both names (their starts and extensions stay)
// and keeps the reason and what still shows whole, every line drawn; at the narrowest width
// the window allows the names are as short as they get, the reason still whole, and the
// band's last line ends in the mark. With no video loaded the picture area's sentence keeps
// its reason and the hint below it, the name cut first.
TEST_F(window, ANoticeTooLongForItsBandCutsTheNamesFirstThenItsEndWithAMark)
{
    const std::string FailedName = LongFileName("Kör Übung Nº1 #2", ".wav");
    const std::string KeptName = LongFileName("Probe 100% #3", ".mp4");
    const std::string Failed = *Files / FailedName, Kept = *Files / KeptName;
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", Failed}));
    std::filesystem::copy_file(Ten(), Kept, std::filesystem::copy_options::overwrite_existing);
    const std::string Start = "Could not open \"", Reason = "\": it holds no video stream. Still showing ";
    const auto Narrowest = [](GLWindow& W) { W.SetGeometry(W.X1, W.Y1, W.X1 + W.GetMinWidthNDC(), W.Y2); };

    GLVideoWindow* Win = Open("");
    ASSERT_TRUE(Win->LoadVideoFile(Kept, false));
    EXPECT_FALSE(Win->LoadVideoFile(Failed, false));
    ASSERT_EQ(Win->LoadNotice(), Start + FailedName + Reason + KeptName + ".");
    ASSERT_NE(Win->pLoadNoticeLabel, nullptr);
    const GLLabel& Band = *Win->pLoadNoticeLabel;
    // The band's lines as drawn, joined.
    const auto DrawBand = [&](const std::string& Name, std::vector<std::string>& Lines) {
        RunsIn Runs;
        Draw(*Win, Name);
        double CX1, CY1, CX2, CY2;
        Win->GetChildContentRect(CX1, CY1, CX2, CY2);
        Lines = Runs.Between((1.0 - CY1) * 0.5 * kH, (1.0 - Win->pGLVideo->Y1) * 0.5 * kH);
        std::string Joined;
        for (const std::string& Line : Lines)
            Joined += (Joined.empty() ? "" : " ") + Line;
        return Joined;
    };

    std::vector<std::string> Lines;
    std::string Joined = DrawBand("video_window_notice_long_names", Lines);
    const std::string& Shown = Band.sText;
    const size_t ReasonAt = Shown.find(Reason);
    ASSERT_NE(ReasonAt, std::string::npos) << Shown;
    ASSERT_EQ(Shown.rfind(Start, 0), 0u) << Shown;
    ASSERT_TRUE(Shown.ends_with(".mp4.")) << Shown;
    const std::string FailedCut = Shown.substr(Start.size(), ReasonAt - Start.size());
    const std::string KeptCut = Shown.substr(ReasonAt + Reason.size(), Shown.size() - ReasonAt - Reason.size() - 1);
    EXPECT_EQ(FailedCut, GLUtf8::ElideMiddle(FailedName, GLUtf8::DisplayWidth(FailedCut)));
    EXPECT_EQ(KeptCut, GLUtf8::ElideMiddle(KeptName, GLUtf8::DisplayWidth(KeptCut)));
    EXPECT_TRUE(FailedCut.starts_with("Kör") && FailedCut.ends_with(".wav")) << FailedCut;
    EXPECT_TRUE(KeptCut.starts_with("Probe") && KeptCut.ends_with(".mp4")) << KeptCut;
    EXPECT_EQ(Lines.size(), size_t(Band.MaxVisibleLines));
    EXPECT_EQ(Joined.find("\u2026"), std::string::npos) << "every line drawn: " << Joined;
    EXPECT_NE(Joined.find(".wav\": it holds no video stream."), std::string::npos) << Joined;
    EXPECT_TRUE(Joined.ends_with(".mp4.")) << Joined;

    Narrowest(*Win);
    Joined = DrawBand("video_window_notice_narrowest", Lines);
    EXPECT_EQ(Band.sText, Start + GLUtf8::ElideMiddle(FailedName, GLLabel::kLeastNameCells) + Reason +
                              GLUtf8::ElideMiddle(KeptName, GLLabel::kLeastNameCells) + ".");
    ASSERT_FALSE(Lines.empty());
    EXPECT_EQ(Lines.size(), size_t(Band.MaxVisibleLines));
    EXPECT_NE(Joined.find(".wav\": it holds no video stream."), std::string::npos) << Joined;
    EXPECT_TRUE(Lines.back().ends_with("\u2026")) << Joined;
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));

    Win = Open("");
    Narrowest(*Win);
    EXPECT_FALSE(Win->LoadVideoFile(Failed, false));
    ASSERT_EQ(Win->LoadFailure(), "Cannot play \"" + FailedName + "\": it holds no video stream.");
    RunsIn Runs;
    Draw(*Win, "video_window_cannot_play_narrowest");
    const GLLabel& Hint = *Win->pEmptyHintLabel;
    const std::string Said = "\": it holds no video stream.\nNo video: open one with \"Open...\" in the Media Bin.";
    EXPECT_EQ(Hint.sText, "Cannot play \"" + GLUtf8::ElideMiddle(FailedName, GLLabel::kLeastNameCells) + Said);
    std::vector<std::string> Drawn;
    for (const auto& [Text, Mid] : Runs.All)
        if (Hint.sText.find(Text.substr(0, 4)) != std::string::npos)
            Drawn.push_back(Text);
    ASSERT_GE(Drawn.size(), 2u);
    Joined.clear();
    for (const std::string& Line : Drawn)
        Joined += Line + " ";
    EXPECT_NE(Joined.find(".wav\": it holds no video stream."), std::string::npos) << Joined;
    // The hint's end, or the mark where the area has no room for all of it.
    TTF* Font = p->pRend->pTTF;
    double CX1, CY1, CX2, CY2;
    Win->GetChildContentRect(CX1, CY1, CX2, CY2);
    const size_t All =
        Hint.LinesFor(Hint.sText, (CX2 - CX1) * 0.5 * kW, Font->GetCellWidth(Hint.TextPxFor(0.0))).size();
    EXPECT_TRUE(Drawn.back().ends_with(All > size_t(Hint.MaxVisibleLines) ? "\u2026" : "Media Bin.")) << Joined;
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
}

// Two files in turn, a 720p red one and a 4:3 blue one: from the moment the second is loaded
// the strip shows none of the first file's frames (none at all while the second's are built
// behind a busy worker), then the second file's own.
TEST_F(window, StripShowsTheThumbnailsOfTheFileLoaded)
{
    ASSERT_TRUE(video_test::MakeSolid(*Files / "red720.mp4", "red", "1280x720", "1", 3.0));
    ASSERT_TRUE(video_test::MakeSolid(*Files / "blue43.mp4", "blue", "640x480", "1", 3.0));
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Host.Scope.Root.pJobSystem = &Jobs;

    // Pixels across the strip's middle row that are mostly red or mostly blue.
    struct Tally
    {
        int Red = 0, Blue = 0;
    };
    const auto StripColours = [](const Shot& S, const GLThumbnailStrip& Strip) {
        Tally Out;
        const double Y = 0.5 * (Strip.LY1 + Strip.LY2);
        for (int I = 1; I < 100; ++I) {
            const RGBA8 Px = S.At(Strip.LX1 + (Strip.LX2 - Strip.LX1) * I / 100.0, Y);
            Out.Red += Px.R > 180 && Px.G < 60 && Px.B < 60;
            Out.Blue += Px.B > 180 && Px.R < 60 && Px.G < 60;
        }
        return Out;
    };

    GLVideoWindow* Win = Open(*Files / "red720.mp4");
    ASSERT_NE(Win->pGLVideo, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return !Win->pGLVideo->IsTimelineThumbnailPreloading(); }));
    ASSERT_TRUE(Win->pGLVideo->HasTimelineThumbnails());
    const Tally First = StripColours(Draw(*Win, "video_window_strip_first"), *StripOf(*Win));
    EXPECT_GT(First.Red, 50) << "the first file's frames";
    EXPECT_EQ(First.Blue, 0);

    // The only worker is busy: the second file's thumbnails wait in the queue.
    std::atomic<bool> Release{false};
    ASSERT_TRUE(Jobs.Enqueue([&] { WaitUntil([&] { return Release.load(); }); }, "blocker"));
    ASSERT_TRUE(WaitUntil([&] { return !Jobs.GetSnapshot().ActiveJobs.empty(); }));
    ASSERT_TRUE(Win->LoadVideoFile(*Files / "blue43.mp4", false));
    ASSERT_TRUE(Win->pGLVideo->IsTimelineThumbnailPreloading());
    const Tally Waiting = StripColours(Draw(*Win, "video_window_strip_waiting"), *StripOf(*Win));
    EXPECT_EQ(Waiting.Red, 0) << "none of the first file's frames";

    Release = true;
    ASSERT_TRUE(WaitUntil([&] { return !Win->pGLVideo->IsTimelineThumbnailPreloading(); }));
    ASSERT_TRUE(Win->pGLVideo->HasTimelineThumbnails());
    const Tally Second = StripColours(Draw(*Win, "video_window_strip_second"), *StripOf(*Win));
    EXPECT_GT(Second.Blue, 50) << "the second file's frames";
    EXPECT_EQ(Second.Red, 0);

    Host.App.DestroyAllWindows();
    Jobs.Stop();
    Jobs.RunMainThreadCallbacks();
    Host.Scope.Root.pJobSystem = nullptr;
}

// One frame draws every text of the window once: the strip's loading line (its progress read
// once, so two values never lie over each other), the time control's labels and the title,
// in the normal layout and with the window shrunk to a preview tile.
TEST_F(window, EveryTextIsDrawnOncePerFrame)
{
    GLVideoWindow* Win = Open(Ten());
    ASSERT_NE(Win->pGLVideo, nullptr);
    GLThumbnailStrip* Strip = StripOf(*Win);
    ASSERT_NE(Strip, nullptr);
    // Thumbnails still on their way, the progress a little further at every read.
    int Reads = 0;
    Strip->ThumbnailProvider = nullptr;
    Strip->IsPreloadingProvider = [] { return true; };
    Strip->PreloadProgressProvider = [&Reads] { return 0.1 * ++Reads; };

    for (const bool bTile : {false, true}) {
        SCOPED_TRACE(bTile ? "preview tile" : "normal");
        Win->SetPreviewTileMode(bTile);
        // A frame before: the widgets have been told the file's length.
        Draw(*Win, bTile ? "video_window_once_tile" : "video_window_once");
        Reads = 0;
        text_test::DrawnTexts Recorder;
        Draw(*Win, bTile ? "video_window_once_tile" : "video_window_once");
        int Loading = 0;
        for (const std::string& Text : Recorder.Texts)
            Loading += Text.rfind("Loading Thumbnails ", 0) == 0;
        EXPECT_EQ(Loading, bTile ? 0 : 1);
        EXPECT_EQ(Reads, bTile ? 0 : 1) << "the strip's progress is read once per frame";
        EXPECT_FALSE(Recorder.Places.empty());
        for (size_t A = 0; A < Recorder.Places.size(); ++A)
            for (size_t B = A + 1; B < Recorder.Places.size(); ++B) {
                const text_test::DrawnTexts::Placed &One = Recorder.Places[A], &Two = Recorder.Places[B];
                EXPECT_FALSE(std::abs(One.Left - Two.Left) < 1.0f && std::abs(One.Top - Two.Top) < 1.0f)
                    << "\"" << One.Text << "\" and \"" << Two.Text << "\" drawn at one place (" << One.Left << ", "
                    << One.Top << ")";
            }
    }
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
}

// A file that cannot play loaded over one that plays (the Media Bin's way): the kept file's
// title and picture stay, and a band above the picture says which file did not open, why,
// and what still shows; each later failure says its own file, and a file that opens takes
// the band away. Names with non-ASCII letters, "#", "%" and 200 characters wrap whole in it.
TEST_F(window, AFileThatCannotPlayOverOneThatPlaysIsSaidAboveTheKeptPicture)
{
    const std::string Tone = *Files / "tone.wav";
    ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=440:duration=1", Tone}));
    std::string Long = "A";
    while (Long.size() < 196)
        Long += Long.size() % 17 == 16 ? " " : "x";
    Long += ".wav";
    ASSERT_EQ(Long.size(), 200u);
    const std::vector<std::string> Names = {"tone.wav", "Kör Übung Nº1 #2 100% fertig.wav", Long};

    GLVideoWindow* Win = Open("");
    ASSERT_TRUE(Win->LoadVideoFile(Ten(), false));
    ASSERT_TRUE(Win->pGLVideo->LoadStaticFrameAtSeconds(1.0));
    const std::string Title = "Video Analysis: ten.mp4";
    ASSERT_EQ(Win->sTitleBarText, Title);
    double CX1, CY1, CX2, CY2;
    Win->GetChildContentRect(CX1, CY1, CX2, CY2);
    // The band's colour, and the picture's top-left (red) quadrant just below where it ends.
    const auto BandPixels = [](const Shot& S) {
        int Count = 0;
        for (const RGBA8& Px : S.Pixels)
            Count += std::abs(Px.R - 56) <= 4 && std::abs(Px.G - 31) <= 4 && std::abs(Px.B - 8) <= 4;
        return Count;
    };
    const Shot Before = Draw(*Win, "video_window_notice_before");
    EXPECT_EQ(BandPixels(Before), 0);
    EXPECT_DOUBLE_EQ(Win->pGLVideo->Y1, CY1);

    int OneLineBandPx = 0;
    for (const std::string& Name : Names) {
        SCOPED_TRACE(Name);
        const std::string Path = *Files / Name;
        if (Path != Tone)
            std::filesystem::copy_file(Tone, Path, std::filesystem::copy_options::overwrite_existing);
        EXPECT_FALSE(Win->LoadVideoFile(Path, false));
        EXPECT_EQ(Win->LoadedFilePath(), Ten());
        EXPECT_EQ(Win->sTitleBarText, Title);
        EXPECT_EQ(Win->LoadFailure(), "Cannot play \"" + Name + "\": it holds no video stream.");
        EXPECT_EQ(Win->LoadNotice(),
                  "Could not open \"" + Name + "\": it holds no video stream. Still showing ten.mp4.");
        const Shot With = Draw(*Win, "video_window_notice_" + std::to_string(&Name - Names.data()));
        ASSERT_NE(Win->pLoadNoticeLabel, nullptr);
        // The band spans the content's width above the picture, which is still drawn.
        const int Band = BandPixels(With);
        const int BandPx = int(std::lround((CY1 - Win->pGLVideo->Y1) * 0.5 * kH));
        EXPECT_GT(Band, int(0.5 * (CX2 - CX1) * 0.5 * kW * BandPx)) << "the band";
        EXPECT_GT(BandPx, 10);
        const double BelowBand = Win->pGLVideo->Y1 - 0.02;
        EXPECT_TRUE(Near(With.At(0.5 * (CX1 + CX2) - 0.02, BelowBand), 255, 0, 0, 40)) << "the kept picture";
        // Every line of the sentence shows, the band as tall as its wrapped lines; a name too
        // long for the band keeps its start and extension, and the reason stays whole.
        const std::string& Shown = Win->pLoadNoticeLabel->sText;
        EXPECT_EQ(Shown.rfind("Could not open \"" + Name.substr(0, 4), 0), 0u) << Shown;
        EXPECT_NE(Shown.find(".wav\": it holds no video stream. Still showing ten.mp4."), std::string::npos) << Shown;
        TTF* Font = p->pRend->pTTF;
        const int Size = Win->pLoadNoticeLabel->TextPxFor(0.0);
        const size_t Lines = Win->pLoadNoticeLabel->LinesFor(Shown, (CX2 - CX1) * 0.5 * kW, Font->GetCellWidth(Size)).size();
        EXPECT_EQ(size_t(Win->pLoadNoticeLabel->MaxVisibleLines), Lines);
        if (OneLineBandPx == 0)
            OneLineBandPx = BandPx;
        if (Name == Long) {
            EXPECT_GE(Lines, 3u);
            EXPECT_GT(BandPx, OneLineBandPx + 20) << "taller for more lines";
        } else {
            EXPECT_EQ(Shown, Win->LoadNotice()) << "whole where it fits";
        }
    }

    // A file that opens takes the band away.
    ASSERT_TRUE(Win->LoadVideoFile(*Files / "sound.mp4", false));
    EXPECT_TRUE(Win->LoadNotice().empty());
    EXPECT_EQ(Win->sTitleBarText, "Video Analysis: sound.mp4");
    EXPECT_EQ(BandPixels(Draw(*Win, "video_window_notice_gone")), 0);
    EXPECT_DOUBLE_EQ(Win->pGLVideo->Y1, CY1);
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));

    // With nothing loaded the picture area says it, as before, and no band is drawn.
    Win = Open("");
    EXPECT_FALSE(Win->LoadVideoFile(Tone, false));
    EXPECT_TRUE(Win->LoadNotice().empty());
    EXPECT_EQ(Win->pEmptyHintLabel->sText.rfind("Cannot play \"tone.wav\": it holds no video stream.\n", 0), 0u);
    EXPECT_EQ(BandPixels(Draw(*Win, "video_window_notice_none_loaded")), 0);
    EXPECT_TRUE(Host.App.DestroyWindow(GLVideoWindow::kMainWindowId));
}
