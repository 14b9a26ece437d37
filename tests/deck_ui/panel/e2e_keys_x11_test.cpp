// The deck's keys as a person presses them: tarvik_desktop --windows DIDuro on a private Xvfb
// with a Music folder of small files. The hardware media keys reach the deck as SDL3's codes:
// XF86AudioMute mutes (the status reads "Muted." and nothing starts playing), a second press
// restores the volume, and XF86AudioPlay asks the deck to play (with no playlist row it says
// so). The screenshot after the keys is build/test-artifacts/deck-keys.png.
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
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
using tarvik_test::RunShell;

class e2e_keys : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }
    tarvik_test::DesktopSandbox Sandbox{"tarvik-deck-keys-e2e", tarvik_test::BuildPath("artifacts")};
};

} // namespace

TEST_F(e2e_keys, MediaKeysReachTheDeck)
{
    const std::filesystem::path Music = Sandbox.Dir / "home/Music";
    std::filesystem::create_directories(Music);
    ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=3 -ac 2 '" +
                       (Music / "tone.ogg").string() + "'"),
              0);
    SavedWindow Deck;
    Deck.Name = "DIDuro";
    Deck.X1 = -0.97, Deck.Y1 = 0.9, Deck.X2 = 0.97, Deck.Y2 = -0.9;
    ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-diduro.json", {Deck}));

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--window-size", "1280x800", "--windows", "DIDuro"});
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    const std::string Window = Run.WaitForWindowId();
    ASSERT_FALSE(Window.empty()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("DIDuro: DIDuro ready.")) << Run.Output();
    // A click in the playlist area gives the deck the keyboard.
    ASSERT_TRUE(tarvik_test::ClickInWindow(Window, 300, 400));

    ASSERT_EQ(RunShell("xdotool key --window " + Window + " XF86AudioMute"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: Muted.", 20s)) << Run.Output();
    EXPECT_EQ(Run.Output().find("DIDuro: Playing"), std::string::npos);
    ASSERT_EQ(RunShell("xdotool key --window " + Window + " XF86AudioMute"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: Volume: 100%", 20s)) << Run.Output();

    ASSERT_EQ(RunShell("xdotool key --window " + Window + " XF86AudioPlay"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: No track selected.", 20s)) << Run.Output();

    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(tarvik_test::XwdScreenshotWindow(Window, Sandbox.Dir / "deck-keys.ppm",
                                                 std::string(tarvik_test::BuildPath("artifacts")) + "/deck-keys.png"));
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}
