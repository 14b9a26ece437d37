// The DebugDraw window as a person meets it: tarvik_desktop opens "DebugDraw" over a sandboxed
// HOME on a private Xvfb. A click on Demo fills the statistics line, F4 switches the overlay
// off (the master toggle unchecks), Alt+1 switches "General" off, and Alt+0 closes the window
// and opens it again. The same window opened in-process by the window probe on the same
// drawable size tells where its controls lie; the picture is kept as
// build/test-artifacts/debugdraw-window.png.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "viewport/debugdraw_window.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;

constexpr int kE2EWidth = 1280, kE2EHeight = 800;
constexpr double kE2EX1 = -0.5, kE2EY1 = 0.8, kE2EX2 = 0.3, kE2EY2 = -0.7;

// A child's rectangle in pixels from the top-left.
struct E2EBox
{
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    int CentreX() const { return (Left + Right) / 2; }
    int CentreY() const { return (Top + Bottom) / 2; }
};

E2EBox E2EChildBox(const GLChildWindow& Child)
{
    E2EBox Out;
    Out.Left = int(std::lround((std::min(Child.LX1, Child.LX2) + 1.0) * 0.5 * kE2EWidth));
    Out.Right = int(std::lround((std::max(Child.LX1, Child.LX2) + 1.0) * 0.5 * kE2EWidth));
    Out.Top = int(std::lround((1.0 - std::max(Child.LY1, Child.LY2)) * 0.5 * kE2EHeight));
    Out.Bottom = int(std::lround((1.0 - std::min(Child.LY1, Child.LY2)) * 0.5 * kE2EHeight));
    return Out;
}

// Pixels of Box that differ between two pictures of the same size.
int E2EChangedPixels(const RgbImage& A, const RgbImage& B, const E2EBox& Box)
{
    if (A.Width != B.Width || A.Height != B.Height)
        return -1;
    int N = 0;
    for (int Y = std::max(Box.Top, 0); Y < std::min(Box.Bottom, A.Height); ++Y)
        for (int X = std::max(Box.Left, 0); X < std::min(Box.Right, A.Width); ++X) {
            const size_t I = 3 * (size_t(Y) * A.Width + X);
            N += A.Rgb[I] != B.Rgb[I] || A.Rgb[I + 1] != B.Rgb[I + 1] || A.Rgb[I + 2] != B.Rgb[I + 2];
        }
    return N;
}

class window_e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"debugdraw-e2e", tarvik_test::BuildPath("artifacts")};
    const tarvik_test::TempDir& Dir = Box.Dir;
    const std::string Output = Dir / "desktop.out";
};

TEST_F(window_e2e, DemoKeysAndThePanelKey)
{
    SavedWindow Entry;
    Entry.Name = DebugDrawWindow::kRegistryName;
    Entry.X1 = kE2EX1, Entry.Y1 = kE2EY1, Entry.X2 = kE2EX2, Entry.Y2 = kE2EY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-debugdraw.json", {Entry}));

    E2EBox Demo, Toggle, General, Stats;
    {
        tarvik_test::WindowProbe Probe(kE2EWidth, kE2EHeight);
        GLWindow* Window = Probe.Open(DebugDrawWindow::kRegistryName);
        ASSERT_TRUE(Probe.Ok() && Window) << Probe.ErrorText();
        Window->SetGeometry(kE2EX1, kE2EY1, kE2EX2, kE2EY2);
        Probe.Draw();
        Demo = E2EChildBox(*Window->GetChild(DebugDrawWindow::kDemoButtonId));
        Toggle = E2EChildBox(*Window->GetChild(DebugDrawWindow::kEnabledToggleId));
        General = E2EChildBox(*Window->GetChild(DebugDrawWindow::kFirstCategoryToggleId));
        Stats = E2EChildBox(*Window->GetChild(DebugDrawWindow::kStatsLabelId));
    }
    ASSERT_GT(Demo.Right - Demo.Left, 20);

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       {"--window-size", std::to_string(kE2EWidth) + "x" + std::to_string(kE2EHeight), "--windows",
                        DebugDrawWindow::kRegistryName});
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    std::this_thread::sleep_for(1s);
    auto Shot = [&](const char* Name) {
        std::optional<RgbImage> Image = tarvik_test::ScreenshotWindow(Window, Dir / (std::string(Name) + ".ppm"));
        EXPECT_TRUE(Image.has_value()) << Name;
        return Image.value_or(RgbImage{});
    };
    auto Key = [&](const std::string& Keys) {
        const std::string Command = "xdotool windowfocus --sync " + Window + " key --clearmodifiers " + Keys;
        ASSERT_EQ(tarvik_test::RunShell(Command), 0) << Command;
    };
    // A loaded machine may be slow to draw: look again until a deadline.
    auto WaitForChange = [&](const RgbImage& Before, const E2EBox& Where, const char* Name) {
        RgbImage Now;
        const auto Deadline = std::chrono::steady_clock::now() + 20s;
        do {
            std::this_thread::sleep_for(300ms);
            Now = Shot(Name);
        } while (E2EChangedPixels(Before, Now, Where) <= 20 && std::chrono::steady_clock::now() < Deadline);
        EXPECT_GT(E2EChangedPixels(Before, Now, Where), 20) << Name << " did not change";
        return Now;
    };

    const RgbImage Start = Shot("start");
    ASSERT_TRUE(tarvik_test::ClickInWindow(Window, Demo.CentreX(), Demo.CentreY()));
    const RgbImage AfterDemo = WaitForChange(Start, Stats, "after-demo");

    Key("F4");
    EXPECT_TRUE(Desktop.WaitFor("debug draw off", 20s)) << ReadFile(Output);
    const RgbImage AfterF4 = WaitForChange(AfterDemo, Toggle, "after-f4");

    Key("alt+1");
    EXPECT_TRUE(Desktop.WaitFor("debug draw General off", 20s)) << ReadFile(Output);
    WaitForChange(AfterF4, General, "after-alt1");
    tarvik_test::RunShell("convert ppm:" + (Dir / "after-alt1.ppm") + " png:" +
                          std::string(tarvik_test::BuildPath("artifacts")) + "/debugdraw-window.png 2>/dev/null");

    Key("alt+0");
    EXPECT_TRUE(Desktop.WaitFor("'DebugDraw' closed", 20s)) << ReadFile(Output);
    Key("alt+0");
    EXPECT_TRUE(Desktop.WaitFor("'DebugDraw' opened", 20s)) << ReadFile(Output);
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

} // namespace
