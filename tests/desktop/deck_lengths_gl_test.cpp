// DIDuro's Length column and its heading's total follow the duration scan without input: a
// folder of short OGGs enqueued into the deck (in this process, as tarvik_desktop opens it),
// the desktop's frames then run with no input and no damage of the test's own, and the frame in
// which the scan's lengths land is drawn. Then a full frame shows them.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckwindow.h"
#include "shell/desktop_tarvik.h"
#include "temp_dir.h"
#include "window_probe.h"
#include "x11_screenshot.h"

using namespace std::chrono_literals;

TEST(deck_lengths, TheScansLengthsAreDrawnWithoutInput)
{
    tarvik_test::TempDir Music{"tarvik-deck-lengths"};
    constexpr int kTracks = 4;
    for (int I = 0; I < kTracks; ++I)
        ASSERT_EQ(tarvik_test::RunShell("ffmpeg -nostdin -v error -y -f lavfi -i sine=frequency=440:duration=5 "
                                        "-c:a libvorbis '" + Music / ("tone" + std::to_string(I) + ".ogg") + "'"),
                  0);
    tarvik_test::WindowProbe Probe(1280, 800);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    auto* Deck = dynamic_cast<DIDuroWindow*>(Probe.Open(DIDuroWindow::kRegistryName));
    ASSERT_TRUE(Deck && Deck->Panel());
    DIDuroPanel& Panel = *Deck->Panel();
    Probe.Draw();

    // What the Enqueue button does with a folder.
    ASSERT_EQ(Panel.EnqueuePath(Music.Path()), kTracks);
    Panel.RefreshPlaylistRows(true);
    Probe.Draw();
    const auto Known = [&] {
        for (const DIDuroTrackEntry& Track : Panel.PlaylistManager.ActivePlaylist().Tracks)
            if (Track.DurationText == "--:--")
                return false;
        return true;
    };

    // Turns as the desktop's loop runs them when it wakes with nothing to do.
    bool bDrawnWhenKnown = false;
    const auto Until = std::chrono::steady_clock::now() + 20s;
    while (!Known() && std::chrono::steady_clock::now() < Until) {
        std::this_thread::sleep_for(50ms);
        const bool bDrawn = Probe.Desktop().Frame({});
        bDrawnWhenKnown = Known() && bDrawn;
    }
    ASSERT_TRUE(Known()) << "the lengths did not land without input";
    EXPECT_TRUE(bDrawnWhenKnown) << "the frame the lengths landed in was not drawn";

    const tarvik_test::FrameText Frame = Probe.Draw();
    Probe.SavePng("deck_lengths");
    EXPECT_TRUE(tarvik_test::TextDrawn(Frame, "0:05")) << "the Length column";
    EXPECT_FALSE(tarvik_test::TextDrawn(Frame, "--:--"));
    EXPECT_TRUE(tarvik_test::TextDrawn(Frame, "4 tracks")) << "the heading";
    Probe.Desktop().DestroyAllWindows();
}
