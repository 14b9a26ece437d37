#pragma once
// Shared steps of the deck's end-to-end tests: the deck's saved place and the desktop's
// arguments, a Music folder of ffmpeg-made tones and a double-click that walks down a column
// until the deck answers.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_run.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace deck_e2e {

// The deck nearly fills the screen, as its saved place.
inline bool PlaceDeckNearlyFullScreen(const std::filesystem::path& SandboxDir)
{
    SavedWindow Deck;
    Deck.Name = "DIDuro";
    Deck.X1 = -0.97, Deck.Y1 = 0.9, Deck.X2 = 0.97, Deck.Y2 = -0.9;
    return SaveWindowStateFile((SandboxDir / "runtime/state/window-state-session-diduro.json").string(), {Deck});
}

// tarvik_desktop with the deck alone on a 1280 x 800 drawable.
inline std::vector<std::string> DeckArgs()
{
    return tarvik_test::WindowsArgs("DIDuro", 1280, 800);
}

// A stereo sine of Hz lasting Seconds, in the format the name's extension picks.
inline bool MakeTone(const std::filesystem::path& Path, int Hz, int Seconds)
{
    return tarvik_test::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=" + std::to_string(Hz) +
                                 ":duration=" + std::to_string(Seconds) + " -ac 2 '" + Path.string() + "'") == 0;
}

// Rows sit at theme-dependent heights, so the double-click walks down from Y0 to Y1 until
// Text appears in the desktop's output; false when it never did.
inline bool DoubleClickDownUntil(const tarvik_test::DesktopRun& Run, const tarvik_test::DesktopWindow& Window, int X,
                                 int Y0, int Y1, int Step, const std::string& Text)
{
    for (int Y = Y0; Y <= Y1; Y += Step) {
        if (tarvik_test::RunShell("xdotool mousemove --window " + Window.Id() + " " + std::to_string(X) + " " +
                                  std::to_string(Y) + " click --repeat 2 --delay 80 1") != 0)
            return false;
        if (Run.WaitFor(Text, std::chrono::milliseconds(500)))
            return true;
    }
    return false;
}

// The same with single clicks.
inline bool ClickDownUntil(const tarvik_test::DesktopRun& Run, const tarvik_test::DesktopWindow& Window, int X,
                           int Y0, int Y1, int Step, const std::string& Text)
{
    for (int Y = Y0; Y <= Y1; Y += Step) {
        if (!Window.Click(X, Y))
            return false;
        if (Run.WaitFor(Text, std::chrono::milliseconds(700)))
            return true;
    }
    return false;
}

} // namespace deck_e2e
