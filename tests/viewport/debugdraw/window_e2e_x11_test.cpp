// The DebugDraw window as a person meets it: tarvik_desktop opens "DebugDraw" over a sandboxed
// HOME on a private Xvfb. A click on Demo fills the statistics line, F4 switches the overlay
// off (the master toggle unchecks), Alt+1 switches "General" off, and Alt+0 closes the window
// and opens it again. The same window opened in-process by the window probe on the same
// drawable size tells where its controls lie; the picture is kept as
// build/test-artifacts/debugdraw-window.png.
#include <chrono>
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

class window_e2e : public tarvik_test::DesktopTest
{
protected:
    window_e2e() : DesktopTest("debugdraw-e2e") {}
};

TEST_F(window_e2e, DemoKeysAndThePanelKey)
{
    SavedWindow Entry;
    Entry.Name = DebugDrawWindow::kRegistryName;
    Entry.X1 = kE2EX1, Entry.Y1 = kE2EY1, Entry.X2 = kE2EX2, Entry.Y2 = kE2EY2;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-debugdraw.json", {Entry}));

    tarvik_test::PixelBox Demo, Toggle, General, Stats;
    {
        tarvik_test::WindowProbe Probe(kE2EWidth, kE2EHeight);
        GLWindow* Window = Probe.Open(DebugDrawWindow::kRegistryName);
        ASSERT_TRUE(Probe.Ok() && Window) << Probe.ErrorText();
        Window->SetGeometry(kE2EX1, kE2EY1, kE2EX2, kE2EY2);
        Probe.Draw();
        const auto Pixels = [&](auto Id) {
            return tarvik_test::ChildPixels(*Window->GetChild(Id), kE2EWidth, kE2EHeight);
        };
        Demo = Pixels(DebugDrawWindow::kDemoButtonId);
        Toggle = Pixels(DebugDrawWindow::kEnabledToggleId);
        General = Pixels(DebugDrawWindow::kFirstCategoryToggleId);
        Stats = Pixels(DebugDrawWindow::kStatsLabelId);
    }
    ASSERT_GT(Demo.Right - Demo.Left, 20);

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       tarvik_test::WindowsArgs(DebugDrawWindow::kRegistryName, kE2EWidth, kE2EHeight));
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    std::this_thread::sleep_for(1s);
    auto Shot = [&](const char* Name) { return Window.Shot(Name); };
    auto Key = [&](const std::string& Keys) { ASSERT_TRUE(Window.Key(Keys)) << Keys; };
    auto WaitForChange = [&](const RgbImage& Before, const tarvik_test::PixelBox& Where, const char* Name) {
        const RgbImage Now = Window.ShotOnceChanged(Name, Before, Where, 20);
        EXPECT_GT(tarvik_test::ChangedPixels(Before, Now, Where), 20) << Name << " did not change";
        return Now;
    };

    const RgbImage Start = Shot("start");
    ASSERT_TRUE(Window.Click(Demo.CentreX(), Demo.CentreY()));
    const RgbImage AfterDemo = WaitForChange(Start, Stats, "after-demo");

    Key("F4");
    EXPECT_TRUE(Desktop.WaitFor("debug draw off", 20s)) << ReadFile(Output);
    const RgbImage AfterF4 = WaitForChange(AfterDemo, Toggle, "after-f4");

    Key("alt+1");
    EXPECT_TRUE(Desktop.WaitFor("debug draw General off", 20s)) << ReadFile(Output);
    WaitForChange(AfterF4, General, "after-alt1");
    Window.KeepPng("after-alt1", "debugdraw-window");

    Key("alt+0");
    EXPECT_TRUE(Desktop.WaitFor("'DebugDraw' closed", 20s)) << ReadFile(Output);
    Key("alt+0");
    EXPECT_TRUE(Desktop.WaitFor("'DebugDraw' opened", 20s)) << ReadFile(Output);
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}

} // namespace
