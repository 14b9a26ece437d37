// The "Screen Recorder" and "Jobs" windows as a person meets them: tarvik_desktop --windows
// "Screen Recorder,Jobs" on a private Xvfb, the two side by side from the saved session.
// F9 starts a screen recording: the audio panel's live status turns to the recording and the
// jobs list gains its row while nobody touches the desktop (build/test-artifacts/
// screen_recorder.png and jobs.png); F9 ends it, and SIGTERM ends the desktop with status 0.
#include <chrono>
#include <cmath>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using Image = tarvik_test::RgbImage;
using tarvik_test::RunShell;

constexpr int kRecWinScreenW = 1280, kRecWinScreenH = 800;
// Side by side (NDC): the audio panel on the left, the jobs list on the right.
constexpr double kRecWinPanelX1 = -0.98, kRecWinPanelX2 = -0.30, kRecWinJobsX1 = -0.26, kRecWinJobsX2 = 0.98;
constexpr double kRecWinTop = 0.85, kRecWinBottom = -0.85;

int RecWinPxX(double Ndc)
{
    return int(std::lround((Ndc + 1.0) * 0.5 * kRecWinScreenW));
}
int RecWinPxY(double Ndc)
{
    return int(std::lround((1.0 - Ndc) * 0.5 * kRecWinScreenH));
}

// Lit pixels (text of any of the panels' colours on their dark surfaces) in a box.
int RecWinLitPixels(const Image& Shot, int Left, int Top, int Right, int Bottom)
{
    int Count = 0;
    for (int Y = std::max(Top, 0); Y <= std::min(Bottom, Shot.Height - 1); ++Y)
        for (int X = std::max(Left, 0); X <= std::min(Right, Shot.Width - 1); ++X) {
            const unsigned char* Px = &Shot.Rgb[(size_t(Y) * size_t(Shot.Width) + size_t(X)) * 3];
            Count += std::max({Px[0], Px[1], Px[2]}) > 150;
        }
    return Count;
}

class RecorderWindowsRun : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    // Lit pixels of a window's content below its title bar, inside its border.
    static int Lit(const Image& Shot, double X1, double X2)
    {
        return RecWinLitPixels(Shot, RecWinPxX(X1) + 12, RecWinPxY(kRecWinTop) + 40, RecWinPxX(X2) - 12,
                               RecWinPxY(kRecWinBottom) - 12);
    }

    // Starts the desktop with both windows, presses F9 and waits until Changed (before,
    // after) holds for a screenshot, which is kept as Name.png; then F9 and SIGTERM.
    void RecordAndLook(const std::string& Name, const std::function<bool(const Image&, const Image&)>& Changed)
    {
        SavedWindow Panel, Jobs;
        Panel.Name = "Screen Recorder";
        Panel.X1 = kRecWinPanelX1, Panel.Y1 = kRecWinTop, Panel.X2 = kRecWinPanelX2, Panel.Y2 = kRecWinBottom;
        Jobs.Name = "Jobs";
        Jobs.X1 = kRecWinJobsX1, Jobs.Y1 = kRecWinTop, Jobs.X2 = kRecWinJobsX2, Jobs.Y2 = kRecWinBottom;
        ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-screen-recorder-jobs.json",
                                        {Panel, Jobs}));

        tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                    tarvik_test::WindowsArgs("Screen Recorder,Jobs", kRecWinScreenW, kRecWinScreenH));
        // Pictures kept as build/test-artifacts/<Name>-before.png and <Name>.png.
        const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
        ASSERT_TRUE(Window.Ok()) << Run.Output();
        std::this_thread::sleep_for(1s);
        const std::optional<Image> Before = Window.TryShot(Name + "-before");
        ASSERT_TRUE(Before);

        ASSERT_TRUE(Window.Key("F9"));
        ASSERT_TRUE(Run.WaitFor("Recording started")) << Run.Output();
        // Nothing is touched meanwhile: the windows follow the recorder on their own.
        const auto Follows = [&](const Image& Now) { return Changed(*Before, Now); };
        const std::optional<Image> After = Window.ShotUntil(Name, Follows, 20s, 200ms);
        ASSERT_TRUE(After);
        EXPECT_TRUE(Changed(*Before, *After)) << "before " << Lit(*Before, kRecWinPanelX1, kRecWinPanelX2) << "/"
                                              << Lit(*Before, kRecWinJobsX1, kRecWinJobsX2) << ", after "
                                              << Lit(*After, kRecWinPanelX1, kRecWinPanelX2) << "/"
                                              << Lit(*After, kRecWinJobsX1, kRecWinJobsX2);

        ASSERT_TRUE(Window.Key("F9"));
        ASSERT_TRUE(Run.WaitFor("Recording stopped")) << Run.Output();
        EXPECT_EQ(Run.Stop(SIGTERM), 0) << Run.Output();
    }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-recorder-windows-e2e", tarvik_test::BuildPath("artifacts")};
};

class screen_recorder_window : public RecorderWindowsRun
{
};
class jobs_window : public RecorderWindowsRun
{
};

} // namespace

TEST_F(screen_recorder_window, TheLiveStatusTurnsToTheF9Recording)
{
    // "Ready | AUD OFF | CUR ON" grows into "Recording | capture00000.mkv | AUD OFF | CUR ON".
    RecordAndLook("screen_recorder", [](const Image& Before, const Image& After) {
        return Lit(After, kRecWinPanelX1, kRecWinPanelX2) > Lit(Before, kRecWinPanelX1, kRecWinPanelX2) + 150;
    });
}

TEST_F(jobs_window, TheF9RecordingGetsItsRowWhileTheDesktopIsIdle)
{
    // The row "Screen | App Recorder | Recording | Live | capture00000.mkv | 30 fps" below the
    // job system's.
    RecordAndLook("jobs", [](const Image& Before, const Image& After) {
        return Lit(After, kRecWinJobsX1, kRecWinJobsX2) > Lit(Before, kRecWinJobsX1, kRecWinJobsX2) + 300;
    });
}
