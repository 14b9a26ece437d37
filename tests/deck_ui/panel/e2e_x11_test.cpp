// The deck as a person meets it: tarvik_desktop --windows DIDuro on a private Xvfb and a
// private PipeWire session, over a sandboxed HOME whose Music folder holds three small audio
// files. A double-click on the first browser file adds it, a double-click on its playlist row
// plays it (the sink records its tone), and a click on pause silences the sink. The
// screenshot taken while it plays (build/test-artifacts/deck.png) holds the analyser's green
// axes and grid among many colours, and SIGTERM ends the desktop with status 0.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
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

// The analyser's grid lines (0, 0.22 ... 0.38, 0.08) in 8 bits.
bool DeckE2eIsGridGreen(const unsigned char* Px)
{
    return Px[0] <= 2 && Px[1] >= 54 && Px[1] <= 99 && Px[2] >= 18 && Px[2] <= 23;
}

// The analyser's axes (0, 0.95, 0.22), (0, 242, 56) within 2.
bool DeckE2eIsAxisGreen(const unsigned char* Px)
{
    return Px[0] <= 2 && Px[1] >= 240 && Px[1] <= 244 && Px[2] >= 54 && Px[2] <= 58;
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
    std::string Error;
    tarvik_test::PipeWirePeer Peer;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;

    const std::filesystem::path Music = Sandbox.Dir / "home/Music";
    std::filesystem::create_directories(Music);
    // Long enough that the tone is still running when pause is clicked.
    ASSERT_TRUE(deck_e2e::MakeTone(Music / "a_tone.ogg", 440, 60));
    ASSERT_TRUE(deck_e2e::MakeTone(Music / "b_tone.mp3", 660, 3));
    ASSERT_TRUE(deck_e2e::MakeTone(Music / "c_tone.flac", 880, 3));
    ASSERT_TRUE(deck_e2e::PlaceDeckNearlyFullScreen(Sandbox.Dir.Path()));

    tarvik_test::SinkRecorder Recorder(Peer, Sandbox.Dir / "sink.wav");
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;

    tarvik_test::DesktopRun Run(tarvik_test::BuildPath("desktop"), Sandbox.Dir / "desktop.log", deck_e2e::DeckArgs());
    const tarvik_test::DesktopWindow Window(Run.WaitForFirstWindow(), Sandbox.Dir, true);
    ASSERT_TRUE(Window.Ok()) << Run.Output();
    ASSERT_TRUE(Run.WaitFor("DIDuro: DIDuro ready.")) << Run.Output();

    // The browser lists ".." first; the first file is the row below it.
    ASSERT_TRUE(deck_e2e::DoubleClickDownUntil(Run, Window, 800, 340, 400, 6, "DIDuro: Enqueued: ")) << Run.Output();
    EXPECT_TRUE(Run.WaitFor("DIDuro: Enqueued: a_tone.ogg", 1s)) << Run.Output();
    // The playlist's first row sits under its column header.
    ASSERT_TRUE(deck_e2e::DoubleClickDownUntil(Run, Window, 200, 218, 262, 6, "DIDuro: Playing: ")) << Run.Output();
    EXPECT_TRUE(Run.WaitFor("DIDuro: Playing: a_tone.ogg", 1s)) << Run.Output();

    int Green = 0, Axis = 0;
    std::size_t Colours = 0;
    const auto Drawn = [&](const tarvik_test::RgbImage& Shot) {
        Green = Axis = 0;
        for (std::size_t i = 0; i + 2 < Shot.Rgb.size(); i += 3) {
            Green += DeckE2eIsGridGreen(&Shot.Rgb[i]);
            Axis += DeckE2eIsAxisGreen(&Shot.Rgb[i]);
        }
        Colours = tarvik_test::DistinctColours(Shot);
        return Axis >= 1000 && Green >= 50 && Colours > 16;
    };
    const std::optional<tarvik_test::RgbImage> Shot = Window.ShotUntil("deck", Drawn, 30s);
    ASSERT_TRUE(Shot) << Run.Output();
    // The three 2 px axes, about 2,000 pixels at this size: the top and bottom ones along more
    // than half the analyser's width, the left one down its height.
    EXPECT_GE(Axis, 1000) << "the analyser's axes are not on screen";
    EXPECT_GE(Green, 50) << "the analyser's grid is not on screen";
    EXPECT_GT(Colours, 16u);
    ASSERT_EQ(Run.Output().find("DIDuro: Playback failed"), std::string::npos) << Run.Output();

    // Pause is the second transport button at the bottom left.
    ASSERT_TRUE(deck_e2e::ClickDownUntil(Run, Window, 122, 600, 660, 8, "DIDuro: Paused.")) << Run.Output();
    // What the sink hears after the pause settles: nothing, for as long as it is recorded.
    std::this_thread::sleep_for(1500ms);
    ASSERT_TRUE(Recorder.Stop());

    tarvik_test::WavAudio Audio;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Audio, &Error)) << Error;
    const std::size_t Span = std::size_t(Audio.SampleRate / 10);
    ASSERT_GT(Audio.Frames(), 12 * Span);
    double Loudest = 0.0;
    for (std::size_t First = 0; First + Span <= Audio.Frames(); First += Span)
        Loudest = std::max(Loudest, tarvik_test::ToneAmplitude(Audio, 0, 440.0, First, Span));
    EXPECT_GT(Loudest, 0.03) << "the sink never heard the first file's tone";
    const std::size_t Tail = Audio.Frames() - 5 * Span;
    EXPECT_LT(tarvik_test::ChannelRms(Audio, 0, Tail, 5 * Span), 0.005) << "the tone went on after pause";

    EXPECT_EQ(Run.Stop(), 0) << Run.Output();
}
