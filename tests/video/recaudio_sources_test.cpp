// The screen recorder's other audio sources: the deck through its feed on the media
// service's PCM listeners. Recordings are decoded and their tone measured.
#include <cmath>
#include <new>

#include "fake_media_service.h"
#include "pipewire_peer.h"
#include "screenrec_rig.h"
#include "video/deck_recorder_feed.h"
#include "video/glvideo.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

namespace recaudio_sources_tests {
using namespace screenrec_test;

namespace {

// Interleaved float PCM of a Hz tone at 0.4.
std::vector<float> RecSourcesTone(double Hz, int Rate, int Channels, int Frames, std::int64_t First)
{
    std::vector<float> Out(std::size_t(Frames) * Channels);
    for (int I = 0; I < Frames; ++I)
        for (int Ch = 0; Ch < Channels; ++Ch)
            Out[std::size_t(I) * Channels + Ch] = float(0.4 * std::sin(2.0 * M_PI * Hz * double(First + I) / Rate));
    return Out;
}

} // namespace

TEST(recaudio_sources, DeckRecordingsThroughTheFeedKeepTheirToneTwice)
{
    Env E;
    tarvik_test::FakeMediaService Service;
    Recorder R;
    std::atomic<int> OtherBlocks{0};
    const std::uint64_t Other =
        Service.AddPcmListener([&](const float*, int, int, int, std::int64_t) { ++OtherBlocks; });
    DeckRecorderFeed Feed(Service, R);
    R.SetAudioSourceMode(Mode::Deck);

    std::int64_t Played = 0;
    for (const char* Name : {"capture00000.mkv", "capture00001.mkv"}) {
        SCOPED_TRACE(Name);
        ASSERT_NE(Feed.ListenerToken(), 0u);
        ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr)) << R.GetStatusSnapshot().LastError;
        EXPECT_TRUE(R.GetStatusSnapshot().bAudioActive);
        const int Before = OtherBlocks.load();
        // A second of 660 Hz in 10 ms blocks, as the player's tap hands them on.
        for (int Block = 0; Block < 100; ++Block) {
            // The worker keeps up; a full queue of sound would refuse the pictures.
            ASSERT_TRUE(WaitFor([&] { return QueueNames(R).size() < 16; }));
            const std::vector<float> Pcm = RecSourcesTone(660.0, 48000, 2, 480, Played);
            Service.FeedPcm(Pcm.data(), 480, 48000, 2, Played * 1000000 / 48000);
            Played += 480;
            if (Block % 10 == 0) {
                ASSERT_TRUE(R.QueueEncodeJob(VideoJob(64, 48, Block / 10)));
            }
        }
        EXPECT_EQ(OtherBlocks.load(), Before + 100);
        ASSERT_TRUE(R.Stop());
        const RecordingFacts P = ProbeRecording(E.File(Name));
        ASSERT_EQ(P.Streams, 2u);
        EXPECT_EQ(P.Audio.value("codec_name", ""), "opus");
        const tarvik_test::WavAudio Audio = FirstChannelAudio(E.File(Name));
        ASSERT_GT(Audio.Frames(), 24000u);
        const std::size_t Middle = Audio.Frames() / 2 - 4800;
        EXPECT_GT(tarvik_test::ToneAmplitude(Audio, 0, 660.0, Middle, 9600), 0.2);
        EXPECT_LT(tarvik_test::ToneAmplitude(Audio, 0, 440.0, Middle, 9600), 0.05);
    }
    // Between and after the recordings the other listener kept its blocks.
    const std::vector<float> Pcm = RecSourcesTone(660.0, 48000, 2, 480, 0);
    const int Before = OtherBlocks.load();
    Service.FeedPcm(Pcm.data(), 480, 48000, 2, 0);
    EXPECT_EQ(OtherBlocks.load(), Before + 1);
    Service.RemovePcmListener(Other);
}

TEST(recaudio_sources, TheFeedGivesItsHooksBackWhenDestroyed)
{
    Env E;
    tarvik_test::FakeMediaService Service;
    Recorder R;
    {
        DeckRecorderFeed Feed(Service, R);
        std::lock_guard<std::mutex> Lock(R.Mutex);
        EXPECT_TRUE(bool(R.DeckAudioCaptureCallback));
        EXPECT_TRUE(bool(R.StopDeckAudioCaptureCallback));
    }
    {
        std::lock_guard<std::mutex> Lock(R.Mutex);
        EXPECT_FALSE(bool(R.DeckAudioCaptureCallback));
        EXPECT_FALSE(bool(R.StopDeckAudioCaptureCallback));
    }
    // No listener of the feed is left to reach the recorder.
    R.SetAudioSourceMode(Mode::Deck);
    ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr));
    EXPECT_FALSE(R.GetStatusSnapshot().bAudioActive);
    const std::vector<float> Pcm = RecSourcesTone(660.0, 48000, 2, 480, 0);
    Service.FeedPcm(Pcm.data(), 480, 48000, 2, 0);
    EXPECT_TRUE(QueueNames(R).empty());
    R.Stop();
}

TEST(recaudio_sources, OnlyTheBoundVideosFramesAreTaken)
{
    Env E;
    Recorder R;
    Deck D;
    D.Install(R);
    // A Deck recording makes the audio stream; the binding is then set as Start sets it.
    R.SetAudioSourceMode(Mode::Deck);
    ASSERT_TRUE(R.Start(30, 60, 64, 48, nullptr));
    alignas(GLVideo) unsigned char Place[sizeof(GLVideo)];
    GLVideo* Bound = new (Place) GLVideo;
    GLVideo Other;
    {
        std::lock_guard<std::mutex> Lock(R.Mutex);
        R.BoundAudioVideo = Bound;
        R.BoundAudioVideoSerial = Bound->InstanceSerial;
    }
    AVFrame* Chunk = rec_test::ToneChunk(AV_SAMPLE_FMT_FLT, 48000, 2, 480, 0);
    EXPECT_TRUE(R.QueueAudioFrameRef(Bound, Chunk, 0));
    EXPECT_FALSE(R.QueueAudioFrameRef(&Other, Chunk, 0));
    // The media bin's "Load" can put a new player where the bound one was.
    Bound->~GLVideo();
    GLVideo* Later = new (Place) GLVideo;
    ASSERT_EQ(static_cast<void*>(Later), static_cast<void*>(Bound));
    EXPECT_FALSE(R.QueueAudioFrameRef(Later, Chunk, 0));
    av_frame_free(&Chunk);
    R.Stop();
    Later->~GLVideo();
}

} // namespace recaudio_sources_tests
