// The seek bar's waveform: the playing track's peaks asked for once and shown when they
// arrive, the selected track's cached peaks while nothing plays, and the bar cleared with no
// selection. A panel without its widget tree, a seek bar of its own and the scripted service.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/gldeckpanel.h"
#include "fake_media_service.h"

namespace {

class waveform : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Panel.pSeekScrollBar = &Bar;
        DIDuroPlaylist Mix{"Mix", {}, -1};
        for (const char* Path : {"/m/a.ogg", "/m/b.mp3", "/m/c.flac"}) {
            DIDuroTrackEntry T;
            T.FullPath = Path;
            Mix.Tracks.push_back(T);
        }
        Panel.PlaylistManager.Playlists = {Mix};
        Panel.PlaylistManager.ActiveIndex = 0;
    }
    // The waveform part of a frame, in Render's order.
    void Frame()
    {
        Panel.QueueVisibleWaveformRequests();
        Panel.UpdateSeekWaveform();
    }

    tarvik_test::FakeMediaService Service;
    DIDuroPanel Panel{0, &Service};
    DIDuroSeekBar Bar;
};

} // namespace

TEST_F(waveform, PlayingTrackPendingIsAskedOnceThenShown)
{
    Bar.WaveformPeaks = {0.9f, 0.9f};
    Panel.PlayingPlaylistIndex = 1;
    Panel.UpdateSeekWaveform();
    Panel.UpdateSeekWaveform();
    EXPECT_TRUE(Bar.WaveformPeaks.empty());
    EXPECT_EQ(Panel.SeekWaveformPath, "/m/b.mp3");
    // Only the first call asks; the per-frame request is the queueing call's.
    EXPECT_EQ(Service.CountCalls("RequestWaveform"), 1);
    Panel.QueueVisibleWaveformRequests();
    EXPECT_EQ(Service.CountCalls("RequestWaveform"), 2);

    // The peaks become ready: the next frame shows them.
    Service.SetGeneratedPeaks("/m/b.mp3", {0.1f, 0.4f, 0.2f});
    Frame();
    EXPECT_EQ(Bar.WaveformPeaks, (std::vector<float>{0.1f, 0.4f, 0.2f}));
    EXPECT_EQ(Panel.SeekWaveformPath, "/m/b.mp3");
}

TEST_F(waveform, NothingPlayingShowsTheSelectedTracksCachedPeaksOrNone)
{
    Service.SetCachedPeaks("/m/c.flac", {0.3f, 0.6f});
    Panel.PlayingPlaylistIndex = -1;
    Panel.PlaylistManager.Playlists[0].SelectedIndex = 2;
    Frame();
    EXPECT_EQ(Bar.WaveformPeaks, (std::vector<float>{0.3f, 0.6f}));
    EXPECT_EQ(Panel.SeekWaveformPath, "/m/c.flac");
    EXPECT_EQ(Service.CountCalls("RequestWaveform"), 0);

    // A selection without cached peaks: cleared and asked for once.
    Panel.PlaylistManager.Playlists[0].SelectedIndex = 0;
    Frame();
    Frame();
    EXPECT_TRUE(Bar.WaveformPeaks.empty());
    EXPECT_EQ(Panel.SeekWaveformPath, "/m/a.ogg");
    EXPECT_EQ(Service.CountCalls("RequestWaveform"), 1);

    // No selection: the bar is cleared and the path emptied.
    Bar.WaveformPeaks = {0.5f};
    Panel.PlaylistManager.Playlists[0].SelectedIndex = -1;
    Frame();
    EXPECT_TRUE(Bar.WaveformPeaks.empty());
    EXPECT_TRUE(Panel.SeekWaveformPath.empty());

    // Without a service nothing happens.
    DIDuroPanel Bare{0, nullptr};
    Bare.pSeekScrollBar = &Bar;
    Bar.WaveformPeaks = {0.5f};
    Bare.UpdateSeekWaveform();
    EXPECT_EQ(Bar.WaveformPeaks, std::vector<float>{0.5f});
}
