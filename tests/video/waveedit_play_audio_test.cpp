// Wave editor playback on a private PipeWire session's null sink: the playhead follows the
// player and the sink hears the document, pause and resume, a seek's committed display,
// playback of a selection running past its end, the refusal without samples, and which
// changes stop it (a document switch, the gain) and which do not (the edits).
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "../deck/wait_until.h"
#include "core/core.h"
#include "pipewire_peer.h"
#include "temp_dir.h"
#include "video/glwaveedit.h"
#include "video_files.h"
#include "waveedit_access.h"

using deck_test::SleepMs;
using deck_test::WaitUntil;

namespace {

using WaveAccess = GLWaveEditAccess;
using tarvik_test::TempDir;

class waveedit_play : public testing::Test
{
protected:
    void SetUp() override
    {
        Screen.Width = 1000;
        Screen.Height = 500;
        Root.pCoreSDL = &Screen;
        p = &Root;
        std::string Error;
        ASSERT_TRUE(Peer.Start(&Error)) << Error;
        Tone = Temp / "tone.flac";
        ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "aevalsrc=0.5*sin(2*PI*440*t):s=48000:d=8", "-ac",
                                           "2", "-c:a", "flac", Tone}));
        E.SetExternalPeakWaveform(Tone, {}, 0.0);
        ASSERT_TRUE(WaveAccess::UsesPcm(E));
    }
    void TearDown() override
    {
        E.StopPlayback();
        p = nullptr;
    }
    // Frames, as the drawing calls the sync, until Condition holds.
    bool SyncUntil(const std::function<bool()>& Condition)
    {
        return WaitUntil([&] {
            WaveAccess::Sync(E);
            return Condition();
        });
    }

    CoreSDL Screen;
    Core Root;
    TempDir Temp{"tarvik-waveedit-play"};
    tarvik_test::PipeWirePeer Peer;
    std::string Tone;
    GLWaveEdit E;
};

} // namespace

TEST_F(waveedit_play, PlaysTheDocumentPausesAndResumes)
{
    tarvik_test::SinkRecorder Recorder(Peer, Temp / "sink.wav");
    std::string Error;
    ASSERT_TRUE(Recorder.Start(&Error)) << Error;
    E.SeekPlaybackTo(1.0);
    ASSERT_TRUE(E.PlayFromCurrentPosition(&Error)) << Error;
    EXPECT_EQ(Error, "");
    EXPECT_TRUE(E.IsPlaybackActive());
    EXPECT_EQ(E.CurrentTimeSec, 1.0);
    ASSERT_TRUE(SyncUntil([&] { return E.CurrentTimeSec > 2.5; })) << E.CurrentTimeSec;

    // Paused: the playhead holds, frame after frame.
    E.TogglePlayback(&Error);
    EXPECT_TRUE(E.IsPlaybackPaused());
    WaveAccess::Sync(E);
    const double Held = E.CurrentTimeSec;
    SleepMs(300);
    WaveAccess::Sync(E);
    EXPECT_EQ(E.CurrentTimeSec, Held);
    // Resumed: it moves on from there.
    E.TogglePlayback(&Error);
    EXPECT_FALSE(E.IsPlaybackPaused());
    EXPECT_TRUE(E.IsPlaybackActive());
    ASSERT_TRUE(SyncUntil([&] { return E.CurrentTimeSec > Held + 0.5; }));
    E.StopPlayback();
    EXPECT_FALSE(E.IsPlaybackActive());
    EXPECT_EQ(E.CurrentTimeSec, 0.0);
    ASSERT_TRUE(Recorder.Stop());

    // The sink heard the 440 Hz tone of the document (amplitude 0.5).
    tarvik_test::WavAudio Heard;
    ASSERT_TRUE(tarvik_test::ReadWav(Recorder.Path(), Heard, &Error)) << Error;
    double Loudest = 0.0;
    for (std::size_t At = 0; At + 4800 <= Heard.Frames(); At += 4800)
        Loudest = std::max(Loudest, tarvik_test::ToneAmplitude(Heard, 0, 440.0, At, 4800));
    EXPECT_GT(Loudest, 0.3);
    EXPECT_LT(tarvik_test::ToneAmplitude(Heard, 0, 1000.0, 0, Heard.Frames()), 0.05);
}

TEST_F(waveedit_play, SeekWhilePlayingShowsTheTarget)
{
    std::string Error;
    ASSERT_TRUE(E.PlayFromCurrentPosition(&Error)) << Error;
    ASSERT_TRUE(SyncUntil([&] { return E.CurrentTimeSec > 0.3; }));
    E.SeekPlaybackTo(6.0);
    EXPECT_EQ(WaveAccess::Displayed(E), 6.0);
    // For up to four frames, or until the player is within 0.1 s, the target shows.
    int Frames = 0;
    while (WaveAccess::CommittedSeekFrames(E) > 0) {
        EXPECT_EQ(WaveAccess::Displayed(E), 6.0);
        WaveAccess::Sync(E);
        ++Frames;
    }
    EXPECT_LE(Frames, 4);
    EXPECT_EQ(WaveAccess::Displayed(E), E.CurrentTimeSec);
    // The player went there.
    ASSERT_TRUE(SyncUntil([&] { return E.CurrentTimeSec >= 6.0; })) << E.CurrentTimeSec;
    // Past the end it stops, the playhead where it was last read.
    ASSERT_TRUE(SyncUntil([&] { return !E.IsPlaybackActive(); }));
    WaveAccess::Sync(E);
    EXPECT_GT(E.CurrentTimeSec, 7.0);
}

TEST_F(waveedit_play, SelectionPlaysFromItsStartAndOnPastItsEnd)
{
    E.SetHostedSelection(1.0, 1.5);
    E.SeekPlaybackTo(5.0);
    std::string Error;
    ASSERT_TRUE(E.PlaySelectionOrCurrent(&Error)) << Error;
    EXPECT_EQ(E.CurrentTimeSec, 1.0);
    ASSERT_TRUE(SyncUntil([&] { return E.CurrentTimeSec > 2.0; })) << E.CurrentTimeSec;
    EXPECT_TRUE(E.IsPlaybackActive());
    // The view follows the playhead at 70 % of its width.
    E.StopPlayback();
    E.ViewStartSec = 0.0, E.ViewEndSec = 2.0;
    E.ClearSelection(false);
    E.SeekPlaybackTo(4.0);
    ASSERT_TRUE(E.PlaySelectionOrCurrent(&Error)) << Error;
    EXPECT_DOUBLE_EQ(E.ViewStartSec, 4.0 - 1.4);
    ASSERT_TRUE(SyncUntil([&] { return E.CurrentTimeSec > 4.5; }));
    EXPECT_NEAR(E.ViewStartSec, E.CurrentTimeSec - 1.4, 1e-9);
    EXPECT_DOUBLE_EQ(E.ViewEndSec - E.ViewStartSec, 2.0);
}

TEST_F(waveedit_play, WhatStopsPlayback)
{
    std::string Error;
    // Edits do not: the player has its own copy.
    ASSERT_TRUE(E.PlayFromCurrentPosition(&Error)) << Error;
    E.SetHostedSelection(3.0, 4.0);
    E.RequestCutSelection();
    E.RequestPasteAtSelection();
    E.RequestDeleteSelection();
    EXPECT_TRUE(E.IsPlaybackActive());
    // The gain does.
    ASSERT_TRUE(E.ApplyGainPercent(80.0, &Error)) << Error;
    EXPECT_FALSE(E.IsPlaybackActive());
    // A document switch does: a new tab, back to the first, a close.
    ASSERT_TRUE(E.PlayFromCurrentPosition(&Error)) << Error;
    E.NewUntitledDocument();
    EXPECT_FALSE(E.IsPlaybackActive());
    WaveAccess::Load(E, 0);
    ASSERT_TRUE(E.PlayFromCurrentPosition(&Error)) << Error;
    WaveAccess::Load(E, 1);
    EXPECT_FALSE(E.IsPlaybackActive());
    WaveAccess::Load(E, 0);
    ASSERT_TRUE(E.PlayFromCurrentPosition(&Error)) << Error;
    WaveAccess::Close(E, 1);
    EXPECT_FALSE(E.IsPlaybackActive());
    // A paused player stops the same way.
    ASSERT_TRUE(E.PlayFromCurrentPosition(&Error)) << Error;
    E.PausePlayback();
    EXPECT_TRUE(E.IsPlaybackPaused());
    E.SetExternalPeakWaveform(Tone, {}, 0.0);
    EXPECT_FALSE(E.IsPlaybackActive());
    EXPECT_FALSE(E.IsPlaybackPaused());
}

TEST_F(waveedit_play, NothingToPlayWithoutSamples)
{
    struct Case
    {
        const char* Name;
        std::vector<float> Peaks;
    };
    for (const Case& C : {Case{"peaks only", {0.4f, 0.2f}}, Case{"nothing", {}}}) {
        SCOPED_TRACE(C.Name);
        E.SetExternalPeakWaveform(Temp / "missing.ogg", C.Peaks, 12.0);
        for (int Way = 0; Way < 3; ++Way) {
            std::string Error;
            bool bStarted = true;
            if (Way == 0)
                bStarted = E.PlayFromCurrentPosition(&Error);
            else if (Way == 1)
                bStarted = E.PlaySelectionOrCurrent(&Error);
            else {
                E.TogglePlayback(&Error);
                bStarted = E.IsPlaybackActive();
            }
            EXPECT_FALSE(bStarted);
            EXPECT_EQ(Error, "No decoded PCM audio available for playback.");
            EXPECT_FALSE(E.IsPlaybackActive());
        }
    }
    // An empty untitled document is PCM-backed but holds no samples.
    E.NewUntitledDocument();
    std::string Error;
    EXPECT_FALSE(E.PlayFromCurrentPosition(&Error));
    EXPECT_EQ(Error, "No decoded PCM audio available for playback.");
}
