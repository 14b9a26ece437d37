// The deck as a person meets it: tarvik_desktop --windows DIDuro on a private Xvfb, over a
// sandboxed HOME whose Music folder holds three small audio files. The deck window shows its
// rows; its screenshot (build/test-artifacts/deck.png) holds the analyser's green grid among
// many colours, and SIGTERM ends the desktop with status 0.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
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

// The analyser's grid lines (0, 0.22 ... 0.38, 0.08) in 8 bits.
bool DeckE2eIsGridGreen(const unsigned char* Px)
{
    return Px[0] <= 2 && Px[1] >= 54 && Px[1] <= 99 && Px[2] >= 18 && Px[2] <= 23;
}

class e2e : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }
    tarvik_test::DesktopSandbox Sandbox{"tarvik-deck-e2e", tarvik_test::BuildPath("artifacts")};
};

} // namespace

TEST_F(e2e, DeckWindowShowsItsRowsAndStopsCleanly)
{
    const std::filesystem::path Music = Sandbox.Dir / "home/Music";
    std::filesystem::create_directories(Music);
    const struct
    {
        const char* Name;
        int Hz;
    } Files[] = {{"a_tone.ogg", 440}, {"b_tone.mp3", 660}, {"c_tone.flac", 880}};
    for (const auto& F : Files)
        ASSERT_EQ(RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=" + std::to_string(F.Hz) +
                           ":duration=3 -ac 2 '" + (Music / F.Name).string() + "'"),
                  0)
            << F.Name;

    // The deck nearly fills the screen, as its saved place.
    SavedWindow Deck;
    Deck.Name = "DIDuro";
    Deck.X1 = -0.97, Deck.Y1 = 0.9, Deck.X2 = 0.97, Deck.Y2 = -0.9;
    ASSERT_TRUE(SaveWindowStateFile(Sandbox.Dir / "runtime/state/window-state-session-diduro.json", {Deck}));

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log",
                                {"--window-size", "1400x900", "--windows", "DIDuro"});
    ASSERT_TRUE(Run.WaitFor("first frame after")) << Run.Output();
    const std::string Window = Run.WaitForWindowId();
    ASSERT_FALSE(Window.empty()) << Run.Output();

    const std::string Png = std::string(tarvik_test::BuildPath("artifacts")) + "/deck.png";
    std::optional<tarvik_test::RgbImage> Shot;
    int Green = 0;
    std::set<unsigned> Colours;
    const auto End = std::chrono::steady_clock::now() + 30s;
    do {
        std::this_thread::sleep_for(300ms);
        Shot = tarvik_test::XwdScreenshotWindow(Window, Sandbox.Dir / "deck.ppm", Png);
        if (!Shot)
            continue;
        Green = 0;
        Colours.clear();
        for (std::size_t i = 0; i + 2 < Shot->Rgb.size(); i += 3) {
            const unsigned char* Px = &Shot->Rgb[i];
            Green += DeckE2eIsGridGreen(Px);
            Colours.insert(unsigned(Px[0]) << 16 | unsigned(Px[1]) << 8 | Px[2]);
        }
    } while ((Green < 50 || Colours.size() <= 16) && std::chrono::steady_clock::now() < End);
    ASSERT_TRUE(Shot) << Run.Output();
    EXPECT_GE(Green, 50) << "the analyser's grid is not on screen";
    EXPECT_GT(Colours.size(), 16u);
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}
