// The stale-entry cleanup as a person meets it: tarvik_desktop --windows DIDuro on a private
// Xvfb over a saved playlist that names two files, one of them deleted. xdotool clicks the
// playlist's rescan button and "Yes"; the report window opens with the one stale row (the
// screenshot with it open is build/test-artifacts/stale-report.png); "Save" writes
// stale-removal-report00000.txt in the deck's folder and "Close" hides the window.
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "deck_e2e.h"
#include "desktop_run.h"
#include "temp_dir.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

// The report dialog's frame (0.88, 0.78, 0.22) in 8 bits.
bool StaleE2eIsFrame(const unsigned char* Px)
{
    return Px[0] >= 218 && Px[0] <= 230 && Px[1] >= 193 && Px[1] <= 205 && Px[2] >= 50 && Px[2] <= 62;
}

int StaleE2eFramePixels(const tarvik_test::RgbImage& Shot)
{
    int Count = 0;
    for (std::size_t i = 0; i + 2 < Shot.Rgb.size(); i += 3)
        Count += StaleE2eIsFrame(&Shot.Rgb[i]);
    return Count;
}

class e2e_stale : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(Sandbox.Display.Ok()) << Sandbox.Display.ErrorText(); }
    tarvik_test::DesktopSandbox Sandbox{"tarvik-deck-stale-e2e", tarvik_test::BuildPath("artifacts")};
};

} // namespace

TEST_F(e2e_stale, RescanReportsTheDeletedFileSavesAndCloses)
{
    const fs::path Music = Sandbox.Dir / "home/Music";
    fs::create_directories(Music);
    ASSERT_TRUE(deck_e2e::MakeTone(Music / "kept.ogg", 440, 1));
    ASSERT_TRUE(deck_e2e::MakeTone(Music / "gone.ogg", 660, 1));
    const fs::path Playlists = Sandbox.Dir / "runtime/diduro/playlists";
    fs::create_directories(Playlists);
    std::ofstream(Playlists / "House.m3u8") << "#EXTM3U\n" << (Music / "kept.ogg").string() << "\n"
                                            << (Music / "gone.ogg").string() << "\n";
    fs::remove(Music / "gone.ogg");
    ASSERT_TRUE(deck_e2e::PlaceDeckNearlyFullScreen(Sandbox.Dir.Path()));

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log", deck_e2e::DeckArgs());
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("DIDuro: DIDuro ready.")) << Run.Output();

    // The rescan icon sits in the tab row left of "+" and "Radio"; the question's "Yes" is
    // left of the middle of the deck, "Save" and "Close" end the report's bottom row. Rows
    // follow the theme's heights, so each click walks a few pixels until the deck answers.
    bool bRemoved = false;
    for (int Y : {87, 79, 95}) {
        ASSERT_TRUE(Window.Click(1080, Y));
        bRemoved = deck_e2e::ClickDownUntil(Run, Window, 570, 390, 420, 10, "DIDuro: Removed 1 stale playlist entry.");
        if (bRemoved)
            break;
    }
    ASSERT_TRUE(bRemoved) << Run.Output();

    const std::optional<tarvik_test::RgbImage> Open = Window.ShotUntil(
        "stale-report", [](const tarvik_test::RgbImage& Shot) { return StaleE2eFramePixels(Shot) > 1000; });
    ASSERT_TRUE(Open) << Run.Output();
    EXPECT_GT(StaleE2eFramePixels(*Open), 1000) << "the report's frame is not on screen";

    const fs::path Saved = Sandbox.Dir / "runtime/diduro/stale-removal-report00000.txt";
    ASSERT_TRUE(deck_e2e::ClickDownUntil(Run, Window, 866, 550, 590, 8, "DIDuro: Saved stale item report: " + Saved.string()))
        << Run.Output();
    std::ifstream In(Saved);
    const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
    EXPECT_NE(Text.find("\nHouse\n- " + (Music / "gone.ogg").string() + "\n"), std::string::npos) << Text;
    EXPECT_EQ(Text.find("kept.ogg"), std::string::npos) << "one row: the deleted file's";

    // "Close" hides the window: its frame leaves the screen.
    std::optional<tarvik_test::RgbImage> Closed;
    for (int Y = 550; Y <= 590; Y += 8) {
        ASSERT_TRUE(Window.Click(963, Y));
        Closed = Window.ShotUntil(
            "stale-closed", [](const tarvik_test::RgbImage& Shot) { return StaleE2eFramePixels(Shot) < 50; }, 3s);
        if (Closed && StaleE2eFramePixels(*Closed) < 50)
            break;
    }
    ASSERT_TRUE(Closed) << Run.Output();
    EXPECT_LT(StaleE2eFramePixels(*Closed), 50) << "the report is still on screen";
    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}
