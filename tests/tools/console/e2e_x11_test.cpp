// The debug console as a person meets it: tarvik_desktop opens it over a sandboxed HOME on a
// private Xvfb with the typing focus on its command line; "help" and Return put the command
// list into the log file, and the window shows those entries. Alt+` closes and opens it
// without typing its "`" into the command line.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RunShell;
using tarvik_test::TempDir;

class e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"console-e2e", tarvik_test::BuildPath("artifacts")};
    const TempDir& Dir = Box.Dir;
    const std::string InfoLog = Dir / "info.log";
};

TEST_F(e2e, HelpTypedIntoTheCommandLineListsTheCommands)
{
    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Dir / "desktop.out",
                       {"--window-size", "1400x900", "--windows", "Debug Console", "--info-log", InfoLog});
    ASSERT_TRUE(Desktop.WaitForIn(InfoLog, "first frame after")) << ReadFile(Dir / "desktop.out");
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    ASSERT_EQ(RunShell("xdotool mousemove --window " + Window + " 700 60 windowfocus --sync " + Window +
                       " sleep 0.5 type --delay 80 help"),
              0);
    ASSERT_EQ(RunShell("xdotool sleep 0.3 key Return"), 0);
    ASSERT_TRUE(Desktop.WaitForIn(InfoLog, "[Info] Console: help - list the console commands", 30s))
        << ReadFile(InfoLog);
    EXPECT_TRUE(Desktop.WaitForIn(InfoLog, "[Info] Console: clear - empty the log", 5s));
    EXPECT_EQ(ReadFile(Dir / "runtime/state/console-history.txt"), "help\n");

    std::this_thread::sleep_for(1s);
    const auto Shot = tarvik_test::ScreenshotWindow(Window, Dir / "console.ppm");
    ASSERT_TRUE(Shot);
    const std::string Png = std::string(tarvik_test::BuildPath("artifacts")) + "/debug-console.png";
    RunShell("convert ppm:" + (Dir / "console.ppm") + " png:" + Png + " 2>/dev/null");
    std::set<unsigned> Colours;
    size_t Green = 0;
    for (size_t i = 0; i + 2 < Shot->Rgb.size(); i += 3) {
        const int R = Shot->Rgb[i], G = Shot->Rgb[i + 1], B = Shot->Rgb[i + 2];
        Colours.insert(unsigned(R) << 16 | unsigned(G) << 8 | unsigned(B));
        // The category column's green: the Console entries are on screen.
        if (std::abs(R - 120) < 20 && std::abs(G - 224) < 20 && std::abs(B - 143) < 20)
            ++Green;
    }
    EXPECT_GT(Colours.size(), 16u);
    EXPECT_GT(Green, 50u);
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Dir / "desktop.out");
}

TEST_F(e2e, AltGraveTwiceLeavesTheCommandLineEmpty)
{
    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Dir / "desktop.out",
                       {"--window-size", "1400x900", "--windows", "Debug Console", "--info-log", InfoLog});
    ASSERT_TRUE(Desktop.WaitForIn(InfoLog, "first frame after")) << ReadFile(Dir / "desktop.out");
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    // Closed and opened again; the grave of either press must not land in the command line.
    ASSERT_EQ(RunShell("xdotool mousemove --window " + Window + " 700 60 windowfocus --sync " + Window +
                       " sleep 0.5 key alt+grave sleep 0.5 key alt+grave sleep 0.8"),
              0);
    const auto Shot = tarvik_test::ScreenshotWindow(Window, Dir / "reopened.ppm");
    ASSERT_TRUE(Shot);
    RunShell("convert ppm:" + (Dir / "reopened.ppm") + " png:" + std::string(tarvik_test::BuildPath("artifacts")) +
             "/debug-console-reopened.png 2>/dev/null");
    // What the command line held runs as the command: only the typed word may be there.
    ASSERT_EQ(RunShell("xdotool type --delay 80 help"), 0);
    ASSERT_EQ(RunShell("xdotool sleep 0.3 key Return"), 0);
    ASSERT_TRUE(Desktop.WaitForIn(InfoLog, "[Info] Console: help - list the console commands", 30s))
        << ReadFile(InfoLog);
    EXPECT_EQ(ReadFile(Dir / "runtime/state/console-history.txt"), "help\n");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Dir / "desktop.out");
}

} // namespace
