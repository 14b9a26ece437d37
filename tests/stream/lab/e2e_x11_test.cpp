// The Streaming Lab as a person meets it: tarvik_desktop --windows "Streaming Lab" on a private
// Xvfb, HOME, the runtime and the logs folders in a temporary folder. The first screenshot
// (kept as build/test-artifacts/streaming-lab.png) shows the green Start and the red Stop
// button; the buttons are found by those colours. A room key typed into the masked field,
// Start and then Stop: the streaming log records "Backend unavailable" and then the stopped
// session, the status area changes on screen, the typed key becomes the setting, and SIGTERM
// ends the desktop with status 0.
#include <chrono>
#include <cstdlib>
#include <filesystem>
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
using tarvik_test::ReadFile;
using tarvik_test::RunShell;

constexpr int kLabScreenW = 1280, kLabScreenH = 800;

struct LabBox
{
    int Left = 1 << 30, Top = 1 << 30, Right = -1, Bottom = -1, Count = 0;
    int CentreX() const { return (Left + Right) / 2; }
    int CentreY() const { return (Top + Bottom) / 2; }
};

// The pixels within 2 of (R, G, B): their bounding box and count.
LabBox FindLabColour(const Image& Shot, int R, int G, int B)
{
    LabBox Box;
    for (int Y = 0; Y < Shot.Height; ++Y)
        for (int X = 0; X < Shot.Width; ++X) {
            const unsigned char* P = &Shot.Rgb[(std::size_t(Y) * Shot.Width + X) * 3];
            if (std::abs(P[0] - R) <= 2 && std::abs(P[1] - G) <= 2 && std::abs(P[2] - B) <= 2) {
                Box.Left = std::min(Box.Left, X), Box.Right = std::max(Box.Right, X);
                Box.Top = std::min(Box.Top, Y), Box.Bottom = std::max(Box.Bottom, Y);
                ++Box.Count;
            }
        }
    return Box;
}

class e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }

    void ClickAt(int X, int Y) { ASSERT_TRUE(Window.Click(X, Y)); }
    std::string Log() const { return ReadFile(Sandbox.Dir / "logs/streaming.log"); }
    bool WaitForLog(const std::string& Text, std::chrono::seconds Limit = 60s) const
    {
        const auto End = std::chrono::steady_clock::now() + Limit;
        while (Log().find(Text) == std::string::npos) {
            if (std::chrono::steady_clock::now() > End)
                return false;
            std::this_thread::sleep_for(100ms);
        }
        return true;
    }

    tarvik_test::DesktopSandbox Sandbox{"tarvik-streaming-lab-e2e", tarvik_test::BuildPath("artifacts")};
    tarvik_test::ScopedEnv Logs{"TARVIK_LOGS_DIR", Sandbox.Dir / "logs"};
    // Each picture also kept as build/test-artifacts/<Name>.png.
    tarvik_test::DesktopWindow Window{"", Sandbox.Dir, true};
};

} // namespace

TEST_F(e2e, TypeAKeyStartAndStop)
{
    SavedWindow Lab;
    Lab.Name = "Streaming Lab";
    Lab.X1 = -0.95, Lab.Y1 = 0.9, Lab.X2 = 0.95, Lab.Y2 = -0.9;
    ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-streaming-lab.json", {Lab}));

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                tarvik_test::WindowsArgs("Streaming Lab", kLabScreenW, kLabScreenH));
    Window = tarvik_test::DesktopWindow(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(WaitForLog("[session] [tid")) << Log();
    EXPECT_NE(Log().find("] constructed"), std::string::npos) << Log();

    // The window drawn: both action colours on screen.
    const std::string Artifact = std::string(tarvik_test::BuildPath("artifacts")) + "/streaming-lab.png";
    LabBox Start, Stop;
    const auto Drawn = [&](const Image& Shot) {
        Start = FindLabColour(Shot, 46, 148, 82);
        Stop = FindLabColour(Shot, 158, 56, 51);
        return Start.Count > 200 && Stop.Count > 200;
    };
    const std::optional<Image> First = Window.ShotUntil("streaming-lab", Drawn, 60s);
    ASSERT_TRUE(First);
    ASSERT_GT(Start.Count, 200) << "no Start button green in " << Artifact;
    ASSERT_GT(Stop.Count, 200) << "no Stop button red in " << Artifact;
    EXPECT_TRUE(std::filesystem::exists(Artifact));
    // Apply sits left of Start and the room key field left of Apply, on the same row.
    const LabBox Apply = FindLabColour(*First, 41, 112, 179);
    ASSERT_GT(Apply.Count, 200);
    EXPECT_LT(Apply.Right, Start.Left);
    EXPECT_LT(Start.Right, Stop.Left);

    // The room key: select what the field holds and type over it.
    ClickAt(Apply.Left - 60, Apply.CentreY());
    ASSERT_EQ(RunShell("xdotool key ctrl+a"), 0);
    ASSERT_EQ(RunShell("xdotool type --delay 30 'e2e-room-key'"), 0);
    std::this_thread::sleep_for(500ms);

    ClickAt(Start.CentreX(), Start.CentreY());
    ASSERT_TRUE(WaitForLog("Error | Backend unavailable")) << Log();
    // The key typed into the masked field was the one applied, and became the setting.
    EXPECT_NE(ReadFile(Sandbox.Dir / "runtime/streaming-settings.json").find("e2e-room-key"), std::string::npos);
    // The status area (detail box and status bar, below the buttons) shows the new phase.
    tarvik_test::PixelBox Status;
    Status.Top = Start.Bottom + 4;
    const Image Second = Window.ShotOnceChanged("streaming-lab-started", *First, Status, 50, 30s);
    EXPECT_GT(tarvik_test::ChangedPixels(*First, Second, Status), 50);

    ClickAt(Stop.CentreX(), Stop.CentreY());
    ASSERT_TRUE(WaitForLog("Idle | Stopped")) << Log();
    // Idle again: both buttons still there, in their own colours.
    const std::optional<Image> Third = Window.TryShot("streaming-lab-stopped");
    ASSERT_TRUE(Third);
    EXPECT_GT(FindLabColour(*Third, 46, 148, 82).Count, 200);
    EXPECT_GT(FindLabColour(*Third, 41, 112, 179).Count, 200);

    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}
