// The deck's keys as a person presses them: tarvik_desktop --windows DIDuro on a private Xvfb
// and a private PipeWire session, with a Music folder of a small file. The hardware media keys
// reach the deck as SDL3's codes: XF86AudioMute mutes (the status reads "Muted." and nothing
// starts playing), a second press restores the volume, and XF86AudioPlay with no playlist row
// says so. Once the browser has added the file and a click has selected its playlist row,
// XF86AudioPlay plays it and a second press pauses it. The screenshot after play is
// build/test-artifacts/deck-keys.png.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "deck_e2e.h"
#include "desktop_run.h"
#include "pipewire_peer.h"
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
    std::string Error;
    tarvik_test::PipeWirePeer Peer;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;

    const std::filesystem::path Music = Sandbox.Dir / "home/Music";
    std::filesystem::create_directories(Music);
    // Long enough to be still playing when the second key pauses it.
    ASSERT_TRUE(deck_e2e::MakeTone(Music / "tone.ogg", 440, 60));
    ASSERT_TRUE(deck_e2e::PlaceDeckNearlyFullScreen(Sandbox.Dir.Path()));

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log", deck_e2e::DeckArgs());
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("DIDuro: DIDuro ready.")) << Run.Output();
    // A click in the playlist area gives the deck the keyboard.
    ASSERT_TRUE(Window.Click(300, 400));

    ASSERT_EQ(RunShell("xdotool key --window " + Window.Id() + " XF86AudioMute"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: Muted.", 20s)) << Run.Output();
    EXPECT_EQ(Run.Output().find("DIDuro: Playing"), std::string::npos);
    ASSERT_EQ(RunShell("xdotool key --window " + Window.Id() + " XF86AudioMute"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: Volume: 100%", 20s)) << Run.Output();

    ASSERT_EQ(RunShell("xdotool key --window " + Window.Id() + " XF86AudioPlay"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: No track selected.", 20s)) << Run.Output();

    // The browser lists ".." first; the file is the row below it.
    ASSERT_TRUE(deck_e2e::DoubleClickDownUntil(Run, Window, 800, 340, 400, 6, "DIDuro: Enqueued: tone.ogg"))
        << Run.Output();
    // One click on the playlist's first row, under its column header, selects it.
    ASSERT_TRUE(Window.Click(200, 230));
    EXPECT_EQ(Run.Output().find("DIDuro: Playing"), std::string::npos) << Run.Output();

    ASSERT_EQ(RunShell("xdotool key --window " + Window.Id() + " XF86AudioPlay"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: Playing: tone.ogg", 20s)) << Run.Output();
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(Window.TryShot("deck-keys"));

    ASSERT_EQ(RunShell("xdotool key --window " + Window.Id() + " XF86AudioPlay"), 0);
    ASSERT_TRUE(Run.WaitFor("DIDuro: Paused.", 20s)) << Run.Output();
    EXPECT_EQ(Run.Output().find("DIDuro: Playback failed"), std::string::npos) << Run.Output();
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}
