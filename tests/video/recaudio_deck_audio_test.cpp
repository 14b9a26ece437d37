// The deck source on the desktop's real media service: a 660 Hz file played by the deck's
// engine on a private PipeWire session's null sink reaches two screen recordings in a row
// through the feed, while another PCM listener keeps its blocks.
#include <atomic>
#include <memory>

#include "../deck/audio_files.h"
#include "core/job_system.h"
#include "deck/desktop_media_service.h"
#include "pipewire_peer.h"
#include "screenrec_rig.h"
#include "video/deck_recorder_feed.h"

namespace recaudio_deck_audio_tests {
using namespace screenrec_test;

TEST(recaudio_sources, DeckOnTheMediaServiceRecordsItsFileTwice)
{
    tarvik_test::PipeWirePeer Peer;
    std::string Error;
    ASSERT_TRUE(Peer.Start(&Error)) << Error;
    Env E;
    const std::string Song = E.Dir / "song.ogg";
    ASSERT_TRUE(deck_test::RunFfmpeg({"-f", "lavfi", "-i", "sine=frequency=660:sample_rate=48000:duration=20",
                                      "-af", "volume=4", "-ac", "2", "-c:a", "libvorbis", Song}));
    JobSystem Jobs{1};
    ASSERT_TRUE(Jobs.Start());
    {
        DesktopMediaService Service(&Jobs, E.Dir / "waveform_cache");
        std::atomic<int> OtherBlocks{0};
        const std::uint64_t Other =
            Service.AddPcmListener([&](const float*, int, int, int, std::int64_t) { ++OtherBlocks; });
        Recorder R;
        DeckRecorderFeed Feed(Service, R);
        R.SetAudioSourceMode(Mode::Deck);
        Service.PreparePlayer();
        Service.SetVolume(1.0);
        ASSERT_TRUE(Service.PlayFile(Song, &Error)) << Error;
        ASSERT_TRUE(WaitFor([&] { return OtherBlocks.load() > 0; }));

        for (const char* Name : {"capture00000.mkv", "capture00001.mkv"}) {
            SCOPED_TRACE(Name);
            ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr)) << R.GetStatusSnapshot().LastError;
            EXPECT_TRUE(R.GetStatusSnapshot().bAudioActive);
            const int Before = OtherBlocks.load();
            // A second and a half of the deck's sound, with pictures along.
            for (int Picture = 0; Picture < 50; ++Picture) {
                R.QueueEncodeJob(VideoJob(64, 48, Picture));
                std::this_thread::sleep_for(std::chrono::milliseconds(30));
            }
            ASSERT_TRUE(R.Stop());
            EXPECT_GT(OtherBlocks.load(), Before);

            const RecordingFacts P = ProbeRecording(E.File(Name));
            ASSERT_EQ(P.Streams, 2u);
            EXPECT_EQ(P.Audio.value("codec_name", ""), "opus");
            const tarvik_test::WavAudio Audio = FirstChannelAudio(E.File(Name));
            ASSERT_GT(Audio.Frames(), 48000u);
            const std::size_t Middle = Audio.Frames() / 2 - 4800;
            EXPECT_GT(tarvik_test::ToneAmplitude(Audio, 0, 660.0, Middle, 9600), 0.1);
            EXPECT_LT(tarvik_test::ToneAmplitude(Audio, 0, 440.0, Middle, 9600), 0.02);
        }
        // Between and after the recordings the other listener kept its blocks.
        const int After = OtherBlocks.load();
        ASSERT_TRUE(WaitFor([&] { return OtherBlocks.load() > After; }));
        Service.Stop();
        Service.RemovePcmListener(Other);
    }
    Jobs.Stop();
    Jobs.RunMainThreadCallbacks();
}

} // namespace recaudio_deck_audio_tests
