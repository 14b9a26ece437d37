// The Quadrix window as a person meets it: tarvik_desktop opens "Quadrix" over a sandboxed
// HOME and data home on a private Xvfb; typed text shows in the grid, Ctrl+S writes it to
// "quadrix.txt" in the sandbox's local share folder, and "saved" is logged; after a restart
// the grid shows that text again and Ctrl+S keeps the file byte for byte. The picture is kept
// as build/test-artifacts/quadrix.png.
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

int QxE2EChanged(const RgbImage& A, const RgbImage& B)
{
    if (A.Width != B.Width || A.Height != B.Height)
        return -1;
    int N = 0;
    for (std::size_t I = 0; I + 2 < A.Rgb.size(); I += 3)
        N += A.Rgb[I] != B.Rgb[I] || A.Rgb[I + 1] != B.Rgb[I + 1] || A.Rgb[I + 2] != B.Rgb[I + 2];
    return N;
}

class window_e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Box.Display.Ok()) << Box.Display.ErrorText(); }

    tarvik_test::DesktopSandbox Box{"quadrix-e2e", tarvik_test::BuildPath("artifacts")};
    const tarvik_test::TempDir& Dir = Box.Dir;
    tarvik_test::ScopedEnv Data{"XDG_DATA_HOME", Dir / "home/.local/share"};
    const std::string Output = Dir / "desktop.out";
};

} // namespace

TEST_F(window_e2e, TypedTextShowsAndCtrlSSavesIt)
{
    SavedWindow Entry;
    Entry.Name = QuadrixWindow::kRegistryName;
    Entry.X1 = -0.8, Entry.Y1 = 0.8, Entry.X2 = 0.8, Entry.Y2 = -0.8;
    ASSERT_TRUE(SaveWindowStateFile(Dir / "runtime/state/window-state-session-quadrix.json", {Entry}));

    DesktopRun Desktop(tarvik_test::BuildPath("desktop"), Output,
                       {"--window-size", std::to_string(kQxE2EWidth) + "x" + std::to_string(kQxE2EHeight),
                        "--windows", QuadrixWindow::kRegistryName});
    ASSERT_TRUE(Desktop.WaitFor("first frame after")) << ReadFile(Output);
    const std::string Window = Desktop.WaitForWindowId();
    ASSERT_FALSE(Window.empty());
    std::this_thread::sleep_for(1s);
    auto Shot = [&](const char* Name) {
        std::optional<RgbImage> Image = tarvik_test::ScreenshotWindow(Window, Dir / (std::string(Name) + ".ppm"));
        EXPECT_TRUE(Image.has_value()) << Name;
        return Image.value_or(RgbImage{});
    };
    auto Run = [&](const std::string& Args) {
        const std::string Command = "xdotool windowfocus --sync " + Window + " " + Args;
        ASSERT_EQ(tarvik_test::RunShell(Command), 0) << Command;
    };

    const RgbImage Before = Shot("before");
    Run("type --delay 60 'Hello'");
    // A loaded machine may be slow to draw: look again until a deadline. The cursor's blink
    // alone changes a few pixels; the letters change many.
    RgbImage After;
    const auto Deadline = std::chrono::steady_clock::now() + 20s;
    do {
        std::this_thread::sleep_for(300ms);
        After = Shot("typed");
    } while (QxE2EChanged(Before, After) < 200 && std::chrono::steady_clock::now() < Deadline);
    EXPECT_GE(QxE2EChanged(Before, After), 200);
    tarvik_test::RunShell("convert ppm:" + (Dir / "typed.ppm") + " png:" +
                          std::string(tarvik_test::BuildPath("artifacts")) + "/quadrix.png 2>/dev/null");

    Run("key --clearmodifiers ctrl+s");
    EXPECT_TRUE(Desktop.WaitFor("quadrix.txt saved", 20s)) << ReadFile(Output);
    const std::string Saved = ReadFile(Dir / "home/.local/share/tarvik/quadrix.txt");
    // Typed at the start of the test pattern, which follows byte for byte.
    ASSERT_EQ(Saved.size(), 5u + 128u);
    EXPECT_EQ(Saved.substr(0, 5), "Hello");
    EXPECT_EQ(Saved[5], '\0');
    EXPECT_EQ(Desktop.Stop(), 0) << ReadFile(Output);

    // A restart shows the saved text again, and Ctrl+S with nothing typed keeps it byte for
    // byte (the grid must not start over with the test pattern).
    const std::string Again = Dir / "desktop-again.out";
    DesktopRun Restarted(tarvik_test::BuildPath("desktop"), Again,
                         {"--window-size", std::to_string(kQxE2EWidth) + "x" + std::to_string(kQxE2EHeight),
                          "--windows", QuadrixWindow::kRegistryName});
    ASSERT_TRUE(Restarted.WaitFor("first frame after")) << ReadFile(Again);
    const std::string Window2 = Restarted.WaitForWindowId();
    ASSERT_FALSE(Window2.empty());
    std::this_thread::sleep_for(1s);
    const std::string Command = "xdotool windowfocus --sync " + Window2 + " key --clearmodifiers ctrl+s";
    ASSERT_EQ(tarvik_test::RunShell(Command), 0) << Command;
    EXPECT_TRUE(Restarted.WaitFor("quadrix.txt saved", 20s)) << ReadFile(Again);
    EXPECT_EQ(ReadFile(Dir / "home/.local/share/tarvik/quadrix.txt"), Saved);
    // The same letters as before the restart, where the typed picture had them.
    std::optional<RgbImage> Shown = tarvik_test::ScreenshotWindow(Window2, Dir / "restarted.ppm");
    ASSERT_TRUE(Shown.has_value());
    EXPECT_LT(QxE2EChanged(After, *Shown), QxE2EChanged(Before, After) / 4);
    EXPECT_EQ(Restarted.Stop(), 0) << ReadFile(Again);
}
