// Where the screen recorder puts its audio: each chunk at its real offset from the start of
// the recording, a pause in the feed kept as a gap, chunks of another format encoded; the
// deck's hooks; and producers on their own threads racing a stop.
#include <atomic>

#include "screenrec_rig.h"

using namespace screenrec_test;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kChunk = 480; // 10 ms at 48 kHz
constexpr double kLoud = 0.05;

Clock::time_point StartOf(Recorder& R)
{
    std::lock_guard<std::mutex> Lock(R.Mutex);
    return R.RecordingStartTime;
}

double SecondsSince(Clock::time_point Zero)
{
    return std::chrono::duration<double>(Clock::now() - Zero).count();
}

// Pictures at 30 a second on a thread of their own, as the renderer's readback queues them.
class PicturePump
{
public:
    explicit PicturePump(Recorder& R)
        : Thread([this, &R] {
              const Clock::time_point Zero = StartOf(R);
              for (std::int64_t N = 0; !bStop; ++N) {
                  std::this_thread::sleep_until(Zero + std::chrono::microseconds(N * 1000000 / 30));
                  R.QueueEncodeJob(VideoJob(64, 48, N));
              }
          })
    {
    }
    ~PicturePump()
    {
        bStop = true;
        Thread.join();
    }

private:
    std::atomic<bool> bStop{false};
    std::thread Thread;
};

struct Segment
{
    double From, To; // seconds of the recording
};

// The deck's feed: the tone in 10 ms chunks, each handed over when its last sample is due.
// Returns, per segment, where its first chunk began as the recorder saw it arrive.
std::vector<double> FeedTone(Recorder& R, const std::vector<Segment>& Segments)
{
    const Clock::time_point Zero = StartOf(R);
    const std::vector<float> Pcm = TonePcm(48000, 2, kChunk);
    std::vector<double> Firsts;
    for (const Segment& S : Segments) {
        for (double At = S.From; At + 0.0001 < S.To; At += 0.01) {
            std::this_thread::sleep_until(Zero + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(At + 0.01)));
            if (At == S.From)
                Firsts.push_back(SecondsSince(Zero) - 0.01);
            EXPECT_TRUE(R.QueueAudioPCM(Pcm.data(), kChunk, 48000, 2, 0));
        }
    }
    return Firsts;
}

// The first loud decoded frame at or after From seconds; -1 when none.
double FirstLoudAfter(const std::vector<Level>& Levels, double From)
{
    for (const Level& L : Levels)
        if (L.Seconds >= From && L.Rms > kLoud)
            return L.Seconds;
    return -1.0;
}

struct DeckRecording
{
    Env E;
    Recorder R;
    Deck D;
    DeckRecording()
    {
        D.Install(R);
        R.SetAudioSourceMode(Mode::Deck);
        EXPECT_TRUE(R.Start(30, 30, 64, 48, nullptr));
    }
    std::string File() { return E.File("capture00000.mkv"); }
};

} // namespace

TEST(screenrec_avsync, DeckAudioStartingOneSecondInStartsOneSecondIntoTheFile)
{
    DeckRecording Rec;
    std::vector<double> Firsts;
    {
        PicturePump Pictures(Rec.R);
        Firsts = FeedTone(Rec.R, {{1.0, 1.5}});
    }
    ASSERT_TRUE(Rec.R.Stop());
    ASSERT_EQ(Firsts.size(), 1u);
    // The feed began no earlier than asked; the file starts its audio where it began.
    EXPECT_GE(Firsts[0], 1.0);
    const RecordingFacts P = ProbeRecording(Rec.File());
    EXPECT_NEAR(std::stod(P.Audio.value("start_time", "-1")), Firsts[0], 0.05);
    EXPECT_NEAR(FirstLoudAfter(AudioLevels(Rec.File()), 0.0), Firsts[0], 0.05);
    EXPECT_NEAR(std::stod(P.Video.value("start_time", "-1")), 0.0, 0.001);
    EXPECT_GE(Rec.R.FirstAudioPtsUs, 1000000);
}

TEST(screenrec_avsync, APauseInTheFeedStaysAGap)
{
    DeckRecording Rec;
    std::vector<double> Firsts;
    {
        PicturePump Pictures(Rec.R);
        Firsts = FeedTone(Rec.R, {{0.5, 1.5}, {3.5, 4.5}});
    }
    ASSERT_TRUE(Rec.R.Stop());
    ASSERT_EQ(Firsts.size(), 2u);
    const std::vector<Level> Levels = AudioLevels(Rec.File());
    EXPECT_NEAR(FirstLoudAfter(Levels, 0.0), Firsts[0], 0.1);
    // After the two seconds without audio the tone comes back at its own time, not right
    // after the first part.
    EXPECT_NEAR(FirstLoudAfter(Levels, 1.6), Firsts[1], 0.1);
    for (const Level& L : Levels)
        if (L.Seconds > 1.6 && L.Seconds < Firsts[1] - 0.1) {
            EXPECT_LT(L.Rms, kLoud) << L.Seconds;
        }
    // Both parts are there whole: 2 s of audio in frames of 20 ms.
    double Loud = 0.0;
    for (const Level& L : Levels)
        Loud += L.Rms > kLoud ? 0.02 : 0.0;
    EXPECT_NEAR(Loud, 2.0, 0.1);
}

TEST(screenrec_avsync, AChunkOfAnotherRateAndLayoutIsEncoded)
{
    DeckRecording Rec;
    ASSERT_TRUE(Rec.R.QueueEncodeJob(VideoJob(64, 48, 0)));
    // Chunks of 100 ms, so the queue holds them all.
    const std::vector<float> Stereo = TonePcm(48000, 2, 4800);
    for (int I = 0; I < 5; ++I)
        ASSERT_TRUE(Rec.R.QueueAudioPCM(Stereo.data(), 4800, 48000, 2, 0));
    // Half a second of 44.1 kHz mono in the middle of the deck's stereo.
    const std::vector<float> Mono = TonePcm(44100, 1, 22050);
    ASSERT_TRUE(Rec.R.QueueAudioPCM(Mono.data(), 22050, 44100, 1, 0));
    for (int I = 0; I < 5; ++I)
        ASSERT_TRUE(Rec.R.QueueAudioPCM(Stereo.data(), 4800, 48000, 2, 0));
    ASSERT_TRUE(Rec.R.QueueEncodeJob(VideoJob(64, 48, 1)));
    EXPECT_EQ(Rec.R.GetStatusSnapshot().DroppedFrames, 0u);
    ASSERT_TRUE(Rec.R.Stop());
    EXPECT_EQ(Rec.R.GetStatusSnapshot().LastError, "");
    EXPECT_NEAR(DecodedAudioSeconds(Rec.File()), 1.5, 0.04);
    const RecordingFacts P = ProbeRecording(Rec.File());
    EXPECT_EQ(P.Audio.value("channels", 0), 2);
    EXPECT_EQ(P.Audio.value("sample_rate", ""), "48000");
    // The tone runs through: no frame of the middle is silent.
    for (const Level& L : AudioLevels(Rec.File()))
        if (L.Seconds > 0.05 && L.Seconds < 1.45) {
            EXPECT_GT(L.Rms, kLoud) << L.Seconds;
        }
}

TEST(screenrec_avsync, TheDeckStopHookRunsOnceAndTheNextDeckRecordingKeepsItsAudio)
{
    DeckRecording Rec;
    const std::vector<float> Pcm = TonePcm(48000, 2, 4800);
    ASSERT_TRUE(Rec.R.QueueAudioPCM(Pcm.data(), 4800, 48000, 2, 0));
    ASSERT_TRUE(Rec.R.QueueEncodeJob(VideoJob(64, 48, 0)));
    EXPECT_EQ(Rec.D.Stops.load(), 0);
    ASSERT_TRUE(Rec.R.Stop());
    EXPECT_EQ(Rec.D.Stops.load(), 1);
    EXPECT_FALSE(Rec.R.Stop());
    EXPECT_EQ(Rec.D.Stops.load(), 1);

    // The stop hook is used up; the PCM hook still feeds the next recording.
    ASSERT_TRUE(Rec.R.Start(30, 30, 64, 48, nullptr));
    EXPECT_TRUE(Rec.R.GetStatusSnapshot().bAudioActive);
    ASSERT_TRUE(Rec.R.QueueAudioPCM(Pcm.data(), 4800, 48000, 2, 0));
    ASSERT_TRUE(Rec.R.QueueEncodeJob(VideoJob(64, 48, 0)));
    ASSERT_TRUE(Rec.R.Stop());
    EXPECT_EQ(Rec.D.Stops.load(), 1);
    const std::string Second = Rec.E.File("capture00001.mkv");
    EXPECT_EQ(ProbeRecording(Second).Streams, 2u);
    EXPECT_NEAR(DecodedAudioSeconds(Second), 0.1, 0.03);
}

TEST(screenrec_avsync, ProducersRacingAStopAreRefusedOnceItReturns)
{
    DeckRecording Rec;
    std::atomic<bool> bStopped{false}, bEnd{false};
    std::atomic<int> LateAccepts{0};
    std::atomic<std::uint64_t> Pictures{0};
    GLVideo Unbound;
    // Each producer calls as fast as it can; a call begun after Stop returned must be refused.
    const auto Producer = [&](const std::function<bool()>& Call, std::atomic<std::uint64_t>* Accepted) {
        return std::thread([&, Call, Accepted] {
            while (!bEnd) {
                const bool bAfterStop = bStopped;
                const bool bTaken = Call();
                if (bTaken && bAfterStop)
                    ++LateAccepts;
                if (bTaken && Accepted)
                    ++*Accepted;
            }
        });
    };
    const std::vector<float> Pcm = TonePcm(48000, 2, kChunk);
    AVFrame* Chunk = rec_test::ToneChunk(AV_SAMPLE_FMT_FLTP, 48000, 2, kChunk, 0);
    std::int64_t N = 0;
    std::vector<std::thread> Threads;
    Threads.push_back(Producer([&] { return Rec.R.QueueEncodeJob(VideoJob(64, 48, N++)); }, &Pictures));
    // The deck at twice its own pace, so pictures still get through.
    Threads.push_back(Producer(
        [&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return Rec.R.QueueAudioPCM(Pcm.data(), kChunk, 48000, 2, 0);
        },
        nullptr));
    Threads.push_back(Producer([&] { return Rec.R.QueueAudioFrameRef(&Unbound, Chunk, 0); }, nullptr));
    // The panels read the status meanwhile.
    Threads.push_back(Producer([&] { return Rec.R.GetStatusSnapshot().bRecording && false; }, nullptr));
    ASSERT_TRUE(WaitFor([&] { return Rec.R.GetStatusSnapshot().EncodedFrames >= 10; }));
    ASSERT_TRUE(Rec.R.Stop());
    bStopped = true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    bEnd = true;
    for (std::thread& T : Threads)
        T.join();
    av_frame_free(&Chunk);

    EXPECT_EQ(LateAccepts.load(), 0);
    const FrameRecorder::StatusSnapshot S = Rec.R.GetStatusSnapshot();
    EXPECT_EQ(S.LastError, "");
    // Every accepted picture was encoded or dropped by the full queue.
    EXPECT_LE(S.EncodedFrames, Pictures.load());
    EXPECT_GE(S.EncodedFrames + S.DroppedFrames, Pictures.load());
    EXPECT_EQ(std::uint64_t(rec_test::PacketCount(ProbeRecording(Rec.File()).Video)), S.EncodedFrames);
    EXPECT_TRUE(HasCues(Rec.File()));
}
