// A playlist played through to a file that cannot be decoded, over the real media service on a
// private PipeWire session's null sink: one.mp3 and "two #2.mp3" (a second each) play in turn
// from a double-click on the first, "zz_bad.mp3" (3,000 random bytes) fails to start, and
// from then on the strip names no track, the failure is said, and "Ünïcødé ✓.mp3" after it
// does not play.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../../deck/audio_files.h"
#include "commander/divazaduvudlistview.h"
#include "deck/desktop_media_service.h"
#include "deck_panel_service.h"
#include "widgets/gllabel.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using failed_start = deck_panel_test::DeckServiceTest;

// A second of sine as MP3.
bool FailedStartTone(const fs::path& Path, int Hz)
{
    return deck_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=" + std::to_string(Hz) + ":duration=1", "-ac",
                                 "2", "-c:a", "libmp3lame", Path.string()});
}

} // namespace

TEST_F(failed_start, AnUndecodableThirdTrackLeavesTheStripNamingNoTrack)
{
    const fs::path Music = Dir / "home/Music/mix";
    fs::create_directories(Music);
    ASSERT_TRUE(FailedStartTone(Music / "one.mp3", 440));
    ASSERT_TRUE(FailedStartTone(Music / "two #2.mp3", 660));
    ASSERT_TRUE(FailedStartTone(Music / "Ünïcødé ✓.mp3", 880));
    {
        std::mt19937 Bytes(3000);
        std::ofstream Bad(Music / "zz_bad.mp3", std::ios::binary);
        for (int I = 0; I < 3000; ++I)
            Bad.put(char(Bytes() & 0xFF));
    }

    Service = std::make_unique<DesktopMediaService>(nullptr, Dir / "waveform_cache");
    DIDuroPanel& Deck = MakePanel(Service.get());
    std::vector<std::string> Status;
    Deck.SignalStatusChanged.connect([&Status](std::string Text) { Status.push_back(Text); });
    Deck.PlaylistManager.ActivePlaylist().Tracks.clear();
    ASSERT_EQ(Deck.EnqueuePath(Music), 4);
    Deck.RefreshPlaylistRows(true);
    std::vector<std::string> Names;
    for (const DIDuroTrackEntry& Track : Deck.PlaylistManager.ActivePlaylist().Tracks)
        Names.push_back(Track.Filename);
    ASSERT_EQ(Names, (std::vector<std::string>{"one.mp3", "two #2.mp3", "zz_bad.mp3", "Ünïcødé ✓.mp3"}));

    // The double-click on the first row.
    Deck.pPlaylistList->SetSelectedIndex(0, false);
    Deck.pPlaylistList->SignalItemActivated.emit(0);
    ASSERT_EQ(Status.back(), "Playing: one.mp3");

    // Frames until the third track's start failed, noting what the strip named meanwhile.
    std::set<std::string> Named;
    const auto Failed = [&Status] {
        for (const std::string& Text : Status)
            if (Text.find("Failed to open audio file") != std::string::npos || Text.rfind("Playback failed", 0) == 0)
                return true;
        return false;
    };
    for (auto Until = std::chrono::steady_clock::now() + 20s; !Failed() && std::chrono::steady_clock::now() < Until;) {
        Deck.ProcessBackgroundPlayback();
        Named.insert(Deck.pNowPlayingTrackLabel->sText);
        std::this_thread::sleep_for(20ms);
    }
    ASSERT_TRUE(Failed()) << "last status: " << Status.back();
    EXPECT_TRUE(Named.count("two #2.mp3")) << "the second track never played";
    EXPECT_NE(std::find(Status.begin(), Status.end(), "Playing: two #2.mp3"), Status.end());

    // A second more of frames: the stop at the failed start holds, and the strip says so.
    for (int Frame = 0; Frame < 50; ++Frame) {
        Deck.ProcessBackgroundPlayback();
        std::this_thread::sleep_for(20ms);
    }
    EXPECT_EQ(Deck.pNowPlayingTrackLabel->sText, "") << "the strip still names a track";
    EXPECT_EQ(Deck.pNowPlayingLabel->sText, "Stopped");
    EXPECT_EQ(Status.back().rfind("Failed to open audio file zz_bad.mp3: ", 0), 0u) << "the failed track is named: "
                                                                                      << Status.back();
    EXPECT_EQ(std::find(Status.begin(), Status.end(), "Playing: Ünïcødé ✓.mp3"), Status.end());
    EXPECT_EQ(Deck.PlayingPlaylistIndex, -1);
    bool Playing = true, Paused = false;
    double Position = 0, Duration = 0, Volume = 0;
    if (Deck.GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume)) {
        EXPECT_FALSE(Playing);
    }
}
