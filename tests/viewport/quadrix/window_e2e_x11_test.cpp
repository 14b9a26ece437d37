// The Quadrix window as a person meets it: tarvik_desktop opens "Quadrix" over a sandboxed
// HOME and data home on a private Xvfb; typed text shows in the grid, Ctrl+S writes it (the
// text up to the start-up pattern's zero byte, which the letters went in before) to
// "quadrix.txt" in the sandbox's local share folder, and "saved" is logged; after a restart
// the grid shows that text alone and Ctrl+S keeps the file byte for byte. The picture is kept
// as build/test-artifacts/quadrix.png. Left alone after typing, the cursor goes on blinking.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "viewport/quadrix_window.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::DesktopRun;
using tarvik_test::ReadFile;
using tarvik_test::RgbImage;

constexpr int kQxE2EWidth = 1024, kQxE2EHeight = 768;

class window_e2e : public tarvik_test::DesktopTest
{
protected:
    window_e2e() : DesktopTest("quadrix-e2e") {}
    tarvik_test::ScopedEnv Data{"XDG_DATA_HOME", Dir / "home/.local/share"};
};

} // namespace

TEST_F(window_e2e, TypedTextShowsAndCtrlSSavesIt)
{
    SavedWindow Entry;
    Entry.Name = QuadrixWindow::kRegistryName;
    Entry.X1 = -0.8, Entry.Y1 = 0.8, Entry.X2 = 0.8, Entry.Y2 = -0.8;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-quadrix.json", {Entry}));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       tarvik_test::WindowsArgs(QuadrixWindow::kRegistryName, kQxE2EWidth, kQxE2EHeight));
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    std::this_thread::sleep_for(1s);

    const RgbImage Before = Window.Shot("before");
    ASSERT_TRUE(Window.Type("Hello", 60));
    // The cursor's blink alone changes a few pixels; the letters change many.
    const RgbImage After = Window.ShotOnceChanged("typed", Before, {}, 199);
    EXPECT_GE(tarvik_test::ChangedPixels(Before, After), 200);
    Window.KeepPng("typed", "quadrix");

    ASSERT_TRUE(Window.Key("ctrl+s"));
    EXPECT_TRUE(Desktop.WaitFor("quadrix.txt saved", 20s)) << ReadFile(Output);
    const std::string Saved = ReadFile(Dir / "home/.local/share/tarvik/quadrix.txt");
    // Typed at the start of the test pattern, whose first byte is zero: the letters alone.
    EXPECT_EQ(Saved, "Hello");
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);

    // A restart shows the saved text again, and Ctrl+S with nothing typed keeps it byte for
    // byte (the grid must not start over with the test pattern).
    const std::string Again = Dir / "desktop-again.out";
    DesktopRun Restarted(tarvik_test::BuildPath("desktop"), Again,
                         tarvik_test::WindowsArgs(QuadrixWindow::kRegistryName, kQxE2EWidth, kQxE2EHeight));
    const tarvik_test::DesktopWindow Window2(Restarted.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window2.Ok()) << ReadFile(Again);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Window2.Key("ctrl+s"));
    EXPECT_TRUE(Restarted.WaitFor("quadrix.txt saved", 20s)) << ReadFile(Again);
    EXPECT_EQ(ReadFile(Dir / "home/.local/share/tarvik/quadrix.txt"), Saved);
    // The same letters as before the restart, where the typed picture had them.
    std::optional<RgbImage> Shown = Window2.TryShot("restarted");
    ASSERT_TRUE(Shown.has_value());
    EXPECT_LT(tarvik_test::ChangedPixels(After, *Shown), tarvik_test::ChangedPixels(Before, After) / 4);
    EXPECT_EQ(Restarted.Stop(), 0) << ReadFile(Again);
}

// The cursor blinks by itself once typing stops: shown for half of each second, hidden for
// the other half, each turn a frame of its own. Pictures taken once the typed letters are
// drawn show, sooner or later, the other phase: apart from the first by the cursor's line
// alone. Waited for by that picture, not by a count of frames or the clock: on a loaded
// machine a picture may take longer than a phase, and pictures taken a whole blink apart
// show the same phase however many frames lie between them.
TEST_F(window_e2e, TheCursorBlinksWithoutInputAfterTyping)
{
    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       tarvik_test::WindowsArgs(QuadrixWindow::kRegistryName, kQxE2EWidth, kQxE2EHeight));
    const tarvik_test::DesktopWindow Window(Desktop.WaitForFirstWindow(), Dir);
    ASSERT_TRUE(Window.Ok()) << ReadFile(Output);
    std::this_thread::sleep_for(1s);
    ASSERT_TRUE(Window.Type("abc", 60));
    // Two frames begun after the last key was sent: the letters are in the first or the second.
    ASSERT_TRUE(Desktop.WaitForFrames(2)) << "no frames after typing\n" << ReadFile(Output);
    const RgbImage First = Window.Shot("blink-first");
    // The cursor is a line one pixel wide and a cell high; the letters change far more.
    constexpr int kMostCursorPixels = 200;
    ASSERT_TRUE(Desktop.WaitForFrames(1)) << "the desktop drew no frame after typing stopped\n" << ReadFile(Output);
    const std::optional<RgbImage> Other =
        Window.ShotUntil("blink-other", [&](const RgbImage& Shot) { return tarvik_test::ChangedPixels(First, Shot) != 0; },
                         30s, 50ms);
    ASSERT_TRUE(Other.has_value()) << "no picture";
    const int Changed = tarvik_test::ChangedPixels(First, *Other);
    EXPECT_GT(Changed, 0) << "the cursor stayed as it was for 30 s after typing stopped";
    EXPECT_LE(Changed, kMostCursorPixels) << "more than the cursor changed";
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);
}
