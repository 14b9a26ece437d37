// The camera widgets as a person meets them: on a real SDL window under Xvfb, the shell's
// frame loop draws a window holding a camera view of a fake camera that streams ffmpeg's
// testsrc picture and a control panel of the same device. The screenshot shows the camera's
// colours inside the view and the panel's rows; a click (xdotool) on a boolean row's toggle
// reaches the device.
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "camera/glcameraview.h"
#include "camera/glv4lcontrolpanel.h"
#include "camera_frames.h"
#include "core/core.h"
#include "core/mouse.h"
#include "display.h"
#include "fake_camera.h"
#include "platform/sdl_compat.h"
#include "shell/desktop_loop.h"
#include "shell/desktop_tarvik.h"
#include "shell/gl_rend.h"
#include "surface_core.h"
#include "text/gltheme.h"
#include "temp_dir.h"
#include "text_env.h"
#include "ui/glwindow.h"
#include "widgets/gltogglebutton.h"
#include "x11_screenshot.h"

struct GLV4LControlPanelTestAccess
{
    // The toggle of the row of a control, or null.
    static GLToggleButton* Toggle(const GLV4LControlPanel& P, const std::string& Name)
    {
        for (const auto& B : P.Controls)
            if (B->Info.Name == Name)
                return B->pToggle;
        return nullptr;
    }
};

namespace {

using namespace std::chrono_literals;
using tarvik_test::RgbImage;
using tarvik_test::RunShell;

constexpr int kWidth = 1000, kHeight = 600;
const std::string Path = "/dev/video0";
const char* const kToggleRow = "Focus, Automatic Continuous";

// One frame of ffmpeg's testsrc picture as YUYV.
std::vector<unsigned char> TestsrcFrame(const tarvik_test::TempDir& Dir, const std::string& Size)
{
    const std::string Out = Dir / "testsrc.yuyv";
    if (!camera_test::RunFFmpeg({"-f", "lavfi", "-i", "testsrc=size=" + Size + ":rate=30", "-frames:v", "1",
                                 "-pix_fmt", "yuyv422", "-f", "rawvideo", Out}))
        return {};
    const std::string Bytes = tarvik_test::ReadFile(Out);
    return std::vector<unsigned char>(Bytes.begin(), Bytes.end());
}

struct PixelRect
{
    int L = 0, T = 0, R = 0, B = 0;
};

// A widget's last drawn rectangle in window pixels (top-left origin).
PixelRect ToPixels(const GLChildWindow& W)
{
    auto X = [](double V) { return int((V + 1.0) * 0.5 * kWidth); };
    auto Y = [](double V) { return int((1.0 - V) * 0.5 * kHeight); };
    return {X(W.LX1), Y(W.LY1), X(W.LX2), Y(W.LY2)};
}

const unsigned char* At(const RgbImage& Shot, int X, int Y)
{
    return &Shot.Rgb[(std::size_t(Y) * std::size_t(Shot.Width) + std::size_t(X)) * 3];
}

TEST(screenshot, CameraViewAndControlPanelOnTheShell)
{
    // An Xvfb of its own: on the runner's shared server another test's window can lie on top of
    // this one, hiding it from the screenshot and taking the pointer's or the keys' input.
    tarvik_test::ScopedEnv NoSharedDisplay{"DISPLAY", std::nullopt};
    tarvik_test::TestDisplay Display;
    ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
    text_test::AssetsRoot Assets;
    tarvik_test::TempDir Dir;
    const std::vector<unsigned char> Frame = TestsrcFrame(Dir, "320x240");
    ASSERT_EQ(Frame.size(), 320u * 240u * 2u);

    tarvik_test::FakeCamera Fake;
    Fake.AddNode(Path, camera_test::Streaming({Frame}, 15.0));
    auto Camera = std::make_shared<V4L2Capture>();
    std::string Error;
    ASSERT_TRUE(Camera->Start(Path, camera_test::Mode(V4L2_PIX_FMT_YUYV, 320, 240), &Error)) << Error;
    ASSERT_TRUE(camera_test::WaitFor([&] { return Camera->GetLatestFrameRevision() > 0; }));

    tarvik_test::SurfaceCore Desk;
    Error = Desk.Open("tarvik camera widgets", kWidth, kHeight);
    ASSERT_TRUE(Error.empty()) << Error;

    GLWindow* Window = Desk.App.EmplaceWindow<GLWindow>(1);
    Window->SetTitle("Camera Capture");
    Window->SetGeometry(-0.96, 0.94, 0.96, -0.94);
    Window->bHasStatusBar = true;
    auto* View = Window->EmplaceChild<GLCameraView>(1, 1);
    View->SX1 = 0.02, View->SY1 = 0.03, View->SX2 = 0.52, View->SY2 = 0.97;
    View->SetCapture(Camera);
    auto* Panel = Window->EmplaceChild<GLV4LControlPanel>(2, 2);
    Panel->SX1 = 0.54, Panel->SY1 = 0.03, Panel->SX2 = 0.98, Panel->SY2 = 0.97;
    Panel->SetDevicePath(Path);

    // The main thread runs the loop; a helper takes the screenshot and clicks once the
    // positions are known (published from the loop's own thread).
    std::atomic<bool> bPlaced{false}, bDone{false};
    PixelRect ViewRect, ToggleRect;
    std::optional<RgbImage> Shot;
    std::string WindowId;
    int64_t WrittenBefore = 0;
    int ClickExit = -1;
    // Where the loop last saw the pointer and its buttons, for the message when no click lands.
    int SeenX = -1, SeenY = -1, SeenPresses = 0;
    bool bSeenDown = false;
    const auto Deadline = std::chrono::steady_clock::now() + 90s;
    std::thread Helper([&] {
        while (!bPlaced && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(50ms);
        if (!bPlaced) {
            bDone = true;
            return;
        }
        std::this_thread::sleep_for(500ms);
        if (std::FILE* Pipe = ::popen("xdotool search --name 'tarvik camera widgets' 2>/dev/null", "r")) {
            char Buffer[128] = {0};
            if (std::fgets(Buffer, sizeof Buffer, Pipe))
                WindowId = Buffer;
            ::pclose(Pipe);
        }
        while (!WindowId.empty() && (WindowId.back() == '\n' || WindowId.back() == ' '))
            WindowId.pop_back();
        if (!WindowId.empty()) {
            Shot = tarvik_test::ScreenshotWindow(WindowId, Dir / "camera.ppm");
            const int X = (ToggleRect.L + ToggleRect.R) / 2, Y = (ToggleRect.T + ToggleRect.B) / 2;
            ClickExit = RunShell("xdotool mousemove --window " + WindowId + " " + std::to_string(X) + " " +
                                 std::to_string(Y) + " sleep 0.3 click 1 sleep 0.6");
        }
        bDone = true;
    });

    DesktopLoop Loop(Desk.App, Desk.Surface, nullptr);
    Loop.IdleWakeMs = 20;
    const auto Start = std::chrono::steady_clock::now();
    Loop.ShouldQuit = [&] {
        if (!bPlaced && Loop.FramesDrawn() >= 2 && std::chrono::steady_clock::now() - Start > 1s) {
            GLToggleButton* Toggle = GLV4LControlPanelTestAccess::Toggle(*Panel, kToggleRow);
            if (Toggle) {
                ViewRect = ToPixels(*View);
                ToggleRect = ToPixels(*Toggle);
                WrittenBefore = int64_t(Fake.WrittenControls(Path).size());
                bPlaced = true;
            }
        }
        SeenX = int(Desk.Pointer.X);
        SeenY = int(Desk.Pointer.Y);
        if (Desk.Pointer.pButton[0] && !bSeenDown)
            ++SeenPresses;
        bSeenDown = Desk.Pointer.pButton[0];
        const auto Written = Fake.WrittenControls(Path);
        const bool bClicked = int64_t(Written.size()) > WrittenBefore && bPlaced;
        return (bDone && (bClicked || std::chrono::steady_clock::now() > Deadline)) ||
               std::chrono::steady_clock::now() > Deadline + 10s;
    };
    Loop.Run();
    Helper.join();

    ASSERT_TRUE(bPlaced) << "the panel built no toggle row";
    ASSERT_TRUE(Shot) << "no screenshot of window " << WindowId;
    const std::string Artifacts = tarvik_test::BuildPath("artifacts");
    std::filesystem::create_directories(Artifacts);
    RunShell("convert ppm:" + (Dir / "camera.ppm") + " png:" + Artifacts + "/camera_widgets.png 2>/dev/null");

    // The view shows the camera's own picture: points of the fitted picture hold the colours
    // of the frame the camera converted (aspect 4:3 fitted into the view's inset box).
    std::vector<unsigned char> Rgba;
    int FW = 0, FH = 0;
    uint64_t Revision = 0;
    ASSERT_TRUE(Camera->CopyLatestFrameRGBA(Rgba, FW, FH, Revision));
    const double BoxW = ViewRect.R - ViewRect.L - 8.0, BoxH = ViewRect.B - ViewRect.T - 8.0;
    const double Scale = std::min(BoxW / FW, BoxH / FH);
    const double PicL = 0.5 * (ViewRect.L + ViewRect.R) - 0.5 * FW * Scale;
    const double PicT = 0.5 * (ViewRect.T + ViewRect.B) - 0.5 * FH * Scale;
    int Matching = 0, Sampled = 0;
    // Sampled in the middle of each of testsrc's eight bar columns, away from the edges.
    for (int j = 0; j < 8; ++j)
        for (int i = 0; i < 8; ++i) {
            const int FX = FW * (2 * i + 1) / 16, FY = FH * (2 * j + 1) / 16;
            const unsigned char* Want = &Rgba[(std::size_t(FY) * std::size_t(FW) + std::size_t(FX)) * 4];
            const unsigned char* Got = At(*Shot, int(PicL + (FX + 0.5) * Scale), int(PicT + (FY + 0.5) * Scale));
            ++Sampled;
            const bool bMatch = std::abs(Got[0] - Want[0]) <= 40 && std::abs(Got[1] - Want[1]) <= 40 &&
                                std::abs(Got[2] - Want[2]) <= 40;
            Matching += bMatch;
        }
    // The circle's and the gradient's edges may cross a sample; most points match.
    EXPECT_GE(Matching, Sampled * 3 / 4) << Matching << " of " << Sampled;
    // Saturated bar colours are there (testsrc's colour bars).
    int Saturated = 0;
    for (int Y = ViewRect.T; Y < ViewRect.B; ++Y)
        for (int X = ViewRect.L; X < ViewRect.R; ++X) {
            const unsigned char* Px = At(*Shot, X, Y);
            const int Max = std::max({Px[0], Px[1], Px[2]}), Min = std::min({Px[0], Px[1], Px[2]});
            Saturated += Max - Min > 150;
        }
    EXPECT_GT(Saturated, 2000);

    // The panel's toggle rows: the "On" face colour of the boolean rows (0.18, 0.30, 0.22).
    int OnFace = 0;
    for (int Y = ToggleRect.T + 5; Y < ToggleRect.B - 5; ++Y)
        for (int X = ToggleRect.L + 5; X < ToggleRect.R - 5; ++X) {
            const unsigned char* Px = At(*Shot, X, Y);
            OnFace += std::abs(Px[0] - 46) <= 6 && std::abs(Px[1] - 77) <= 6 && std::abs(Px[2] - 56) <= 6;
        }
    EXPECT_GT(OnFace, 50) << "no toggle face in the panel's row";

    // The click switched the camera's autofocus off on the device.
    const auto Written = Fake.WrittenControls(Path);
    ASSERT_GT(int64_t(Written.size()), WrittenBefore)
        << "the click reached no control: xdotool exit " << ClickExit << ", toggle at (" << ToggleRect.L << ", "
        << ToggleRect.T << ")-(" << ToggleRect.R << ", " << ToggleRect.B << "), pointer last seen at (" << SeenX
        << ", " << SeenY << ") with " << SeenPresses << " press(es), status \"" << Panel->GetStatusText() << "\"";
    EXPECT_EQ(Written.back(), (std::pair<uint32_t, int32_t>{V4L2_CID_FOCUS_AUTO, 0}));
    // Its status, or already the rebuilt rows' (the rebuild follows on the next frame).
    const std::string Status = Panel->GetStatusText();
    EXPECT_TRUE(Status == std::string(kToggleRow) + " disabled" || Status == "Loaded 14 camera controls.") << Status;

    Camera->Stop();
    Desk.Close();
}

} // namespace
