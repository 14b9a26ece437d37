// The media clock's rules, the frame queue's rules (pop, timestamps, bound, back-pressure),
// the frame-rate fallback, queue damage and the recorder's "not recording" answers. No
// GL, no audio output: the rules are driven with injected values.
#include <chrono>
#include <cstdint>
#include <deque>
#include <limits>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}

#include <gtest/gtest.h>

#include "core/core.h"
#include "log_watch.h"
#include "recording_rend.h"
#include "video/glvideo.h"
#include "video_files.h"

using tarvik_test::TempDir;
namespace rules = GLVideoRules;

TEST(clock, RunningClockTable)
{
    struct Case
    {
        const char* Name;
        std::int64_t Fallback, Last;
        bool bAudio;
        std::int64_t Audio;
        std::int64_t Expected;
        bool bFallback;
    };
    const Case Cases[] = {
        {"no audio: the timer", 5000000, 4990000, false, 0, 5000000, true},
        {"first value from audio", 1000, -1, true, 800, 800, false},
        {"audio at or below 0: the timer", 1000, 500, true, 0, 1000, true},
        {"audio 150 ms behind: never back", 2000000, 2000000, true, 1850000, 2000000, true},
        {"audio behind, timer behind the last value too", 1900000, 2000000, true, 1850000, 2000000, true},
        {"audio 100 ms behind is still taken", 2000000, 2000000, true, 1900000, 1900000, false},
        {"audio more than 2 ms ahead", 9000000, 2000000, true, 2002001, 2002001, false},
        {"audio within 2 ms, timer close", 2200000, 2000000, true, 2001000, 2001000, false},
        {"audio within 2 ms, timer 250 ms on: the timer", 2250001, 2000000, true, 2001000, 2250001, true},
        {"audio within 2 ms, timer exactly 250 ms on", 2250000, 2000000, true, 2001000, 2001000, false},
    };
    for (const Case& C : Cases) {
        const rules::ClockChoice Got = rules::ChooseRunningClock(C.Fallback, C.Last, C.bAudio, C.Audio);
        EXPECT_EQ(Got.Us, C.Expected) << C.Name;
        EXPECT_EQ(Got.bFallback, C.bFallback) << C.Name;
    }
}

TEST(clock, PauseFreezesAndResumeContinues)
{
    GLVideo Video; // nothing opened: the fallback timer alone
    EXPECT_TRUE(Video.UsingFallbackClock);
    Video.SeekValue = 12500000;
    Video.Seek(); // without a demuxer only the clock moves
    Video.SetPaused(true);
    const std::int64_t Held = Video.GetAudioClockUs();
    EXPECT_GE(Held, 12500000);
    EXPECT_LT(Held, 12500000 + 5000000);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(Video.GetAudioClockUs(), Held);
    EXPECT_EQ(Video.FrozenClockUs.load(), Held);
    EXPECT_EQ(Video.SeekValue, Held);

    Video.SetPaused(false);
    EXPECT_EQ(Video.FrozenClockUs.load(), -1);
    const std::int64_t After = Video.GetAudioClockUs();
    EXPECT_GE(After, Held);
    EXPECT_LT(After, Held + 5000000);
    EXPECT_TRUE(Video.UsingFallbackClock);

    // A seek while paused moves the frozen clock and keeps the pause.
    Video.TogglePaused();
    ASSERT_TRUE(Video.bPaused);
    Video.SeekValue = 3000000;
    Video.Seek(4);
    EXPECT_TRUE(Video.bPaused);
    EXPECT_EQ(Video.GetAudioClockUs(), 3000000);
    Video.SeekBack();
    EXPECT_EQ(Video.GetAudioClockUs(), 0);
    Video.SeekForward();
    EXPECT_EQ(Video.GetAudioClockUs(), 5000000);
}

// Paused after the timer ran past the end of a clip, the clock and the seek target hold the
// clip's end, not a position it does not have.
TEST(clock, PauseAfterTheEndHoldsTheEnd)
{
    video_test::NoPipeWire Silent;
    TempDir Temp{"tarvik-video-clock"};
    const std::string Path = Temp / "short.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 0.5));
    GLVideo Video;
    Video.pFilename = Path;
    Video.bAuxiliaryPreloadsEnabled = false;
    ASSERT_TRUE(Video.Init());
    const std::int64_t End = Video.formatContext->duration;
    ASSERT_GT(End, 0);
    // Playing without looping: a seek while paused or stopped shows its frame and holds the
    // clock there, and a loop would start the clip again.
    Video.bLoop = false;
    Video.Play();
    Video.SeekValue = End;
    Video.Seek();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_GT(Video.GetAudioClockUs(), End);
    Video.SetPaused(true);
    EXPECT_EQ(Video.SeekValue.load(), End);
    EXPECT_EQ(Video.GetAudioClockUs(), End);
    Video.Destroy();
}

TEST(clock, ConstructedValues)
{
    GLVideo Video;
    EXPECT_EQ(Video.videoStreamIndex, -1);
    EXPECT_EQ(Video.audioStreamIndex, -1);
    EXPECT_TRUE(Video.bLoop);
    EXPECT_TRUE(Video.bAudioOutputEnabled);
    EXPECT_TRUE(Video.bAuxiliaryPreloadsEnabled);
    EXPECT_EQ(Video.FrozenClockUs.load(), -1);
    EXPECT_EQ(Video.LastRunningClockUs.load(), -1);
    EXPECT_EQ(Video.FrameRate, 30.0f);
    EXPECT_EQ(Video.X1, -1.0);
    EXPECT_EQ(Video.Y1, 1.0);
    EXPECT_EQ(Video.X2, 1.0);
    EXPECT_EQ(Video.Y2, -1.0);
    EXPECT_EQ(Video.LastUploadedPtsUs, -1);
    EXPECT_EQ(Video.AudioEnvelopeBucketSec, 0.002);
    EXPECT_EQ(Video.TimelineThumbnailWidth, 128);
    EXPECT_EQ(Video.TimelineThumbnailHeight, 72);
    EXPECT_EQ(Video.TimelineThumbnailCount, 14);
    EXPECT_EQ(Video.LastQueuedVideoPtsUs, -1);
    EXPECT_FALSE(Video.AudioClockValid);
    EXPECT_EQ(Video.NextRecordingIndex, -1);
    EXPECT_EQ(Video.RecordingFirstPtsUs, std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Video.RecordingLastVideoPts, -1);
    EXPECT_EQ(Video.RecordingLastAudioPts, -1);
    EXPECT_FALSE(Video.bPlaying);
    EXPECT_FALSE(Video.DecodeThread.joinable());
    // Destroy without Init, twice.
    Video.Destroy();
    Video.Destroy();
}

TEST(clock, FrameRateFallback)
{
    struct Case
    {
        AVRational Rate;
        float Fps;
        std::int64_t DurationUs;
    };
    const Case Cases[] = {
        {{0, 0}, 30.0f, 33333},   {{1000, 1}, 30.0f, 33333}, {{1, 2}, 30.0f, 33333},
        {{25, 1}, 25.0f, 40000},  {{240, 1}, 240.0f, 4167},  {{30000, 1001}, 30000.0f / 1001, 33367},
        {{0, 1}, 30.0f, 33333},   {{1, 1}, 1.0f, 1000000},   {{-25, 1}, 30.0f, 33333},
    };
    for (const Case& C : Cases) {
        const rules::FrameTiming Timing = rules::TimingForRate(C.Rate);
        EXPECT_FLOAT_EQ(Timing.FrameRate, C.Fps) << C.Rate.num << "/" << C.Rate.den;
        EXPECT_EQ(Timing.FrameDurationUs, C.DurationUs) << C.Rate.num << "/" << C.Rate.den;
    }

    // A file whose stream reads 0/0 on average and 1000 as its real rate opens at 30.
    video_test::NoPipeWire Silent;
    TempDir Temp("tarvik-video-rate");
    const std::string Thousand = Temp / "thousand.mkv";
    ASSERT_TRUE(video_test::MakeThousandFps(Thousand));
    for (const std::string& Path : {Thousand}) {
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init()) << Path;
        EXPECT_EQ(Video.FrameRate, 30.0f) << Path;
        EXPECT_EQ(Video.ApproxVideoFrameDurationUs, 33333) << Path;
        Video.Destroy();
    }
}

// --- Queue ---------------------------------------------------------------------------------

namespace {

std::deque<GLVideo::QueuedVideoFrame> Queue(std::initializer_list<std::int64_t> Times)
{
    std::deque<GLVideo::QueuedVideoFrame> Result;
    for (std::int64_t T : Times)
        Result.push_back({T, nullptr});
    return Result;
}

} // namespace

TEST(queue, PopRule)
{
    const auto Frames = Queue({0, 40000, 80000});
    // 80 > 55 + 20: the 40 ms frame shows and stays; 80 <= 61 + 20: the 80 ms one.
    EXPECT_EQ(rules::FramesToDrop(Frames, 55000, 40000), 1u);
    EXPECT_EQ(rules::FramesToDrop(Frames, 61000, 40000), 2u);
    EXPECT_EQ(rules::FramesToDrop(Frames, 0, 40000), 0u);
    // The last frame always stays on screen.
    EXPECT_EQ(rules::FramesToDrop(Frames, 10000000, 40000), 2u);
    EXPECT_EQ(rules::FramesToDrop(Queue({5}), 10000000, 40000), 0u);
    // A duration below 2 has no half.
    EXPECT_EQ(rules::FramesToDrop(Queue({0, 10, 11}), 10, 1), 1u);
}

TEST(queue, TimestampsOnlyGrow)
{
    std::int64_t Last = -1;
    std::vector<std::int64_t> Got;
    for (std::int64_t Decoded : {0, 0, 0}) {
        Last = rules::MonotonicPtsUs(Decoded, Last, 40000);
        Got.push_back(Last);
    }
    EXPECT_EQ(Got, (std::vector<std::int64_t>{0, 40000, 80000}));
    // After a reset (-1) the first frame keeps its own time, even an earlier one.
    EXPECT_EQ(rules::MonotonicPtsUs(20000, -1, 40000), 20000);
    EXPECT_EQ(rules::MonotonicPtsUs(0, -1, 40000), 0);
    EXPECT_EQ(rules::MonotonicPtsUs(5, 5, 0), 6);
}

TEST(queue, FramesBeforeASeekTargetAreDropped)
{
    // A frame goes when it ends at or before the target; the one on the target stays.
    EXPECT_TRUE(rules::BeforeSeekTarget(960000, 40000, 1000000));
    EXPECT_FALSE(rules::BeforeSeekTarget(961000, 40000, 1000000));
    EXPECT_FALSE(rules::BeforeSeekTarget(1000000, 40000, 1000000));
    // No target: nothing goes; a frame without duration counts one microsecond.
    EXPECT_FALSE(rules::BeforeSeekTarget(0, 40000, -1));
    EXPECT_TRUE(rules::BeforeSeekTarget(999999, 0, 1000000));
    EXPECT_FALSE(rules::BeforeSeekTarget(1000000, 0, 1000000));
}

TEST(queue, HoldsAtMost240Frames)
{
    GLVideo Video;
    for (int Index = 0; Index < 240; ++Index)
        ASSERT_TRUE(Video.PushQueuedFrame(Index * 40000, av_frame_alloc()));
    // The 241st is dropped (and its reference freed: the sanitizer build would see a leak).
    EXPECT_FALSE(Video.PushQueuedFrame(240 * 40000, av_frame_alloc()));
    EXPECT_EQ(Video.QueuedFrameCount(), 240u);
    Video.Stop(); // empties the queue
    EXPECT_EQ(Video.QueuedFrameCount(), 0u);
}

TEST(queue, BackPressure)
{
    // Clock rule: more than 30 frames and the newest more than 0.5 s ahead.
    EXPECT_TRUE(rules::ClockBackPressure(31, 1600000, 1000000));
    EXPECT_FALSE(rules::ClockBackPressure(31, 1500000, 1000000));
    EXPECT_FALSE(rules::ClockBackPressure(30, 1600000, 1000000));
    EXPECT_FALSE(rules::ClockBackPressure(31, -1, -1000000));
    // Audio rule: more than 25 frames and more than a second of audio waiting.
    EXPECT_TRUE(rules::AudioBackPressure(true, 26, 1.01));
    EXPECT_FALSE(rules::AudioBackPressure(true, 25, 1.01));
    EXPECT_FALSE(rules::AudioBackPressure(true, 26, 1.0));
    EXPECT_FALSE(rules::AudioBackPressure(false, 26, 2.0));
}

TEST(queue, QueuedFrameReportsAnimationDamage)
{
    video_test::NoPipeWire Silent;
    TempDir Temp("tarvik-video-damage");
    const std::string Path = Temp / "quads.mp4";
    ASSERT_TRUE(video_test::MakeQuadrants(Path, 1.0, true));

    tarvik_test::RecordingRend Rend;
    Core Root;
    Root.pRend = &Rend;
    Core* Saved = p;
    p = &Root;
    {
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        Video.X1 = -0.5;
        Video.Y1 = 0.5;
        Video.X2 = 0.25;
        Video.Y2 = -0.75;
        ASSERT_TRUE(Video.Init());
        Rend.Clear();
        for (int Step = 0; Step < 200 && Video.QueuedFrameCount() == 0; ++Step)
            ASSERT_EQ(Video.DecodeStep(), GLVideo::DecodeResult::Decoded);
        ASSERT_EQ(Video.QueuedFrameCount(), 1u);
        const auto Damage = Rend.CallsNamed("invalidateRectNDC");
        ASSERT_EQ(Damage.size(), 1u);
        EXPECT_EQ(Damage[0].Reason, RenderDamageReason::Animation);
        EXPECT_EQ(Damage[0].Args, (std::vector<float>{-0.5f, 0.5f, 0.25f, -0.75f}));
        Video.Destroy();
    }
    p = Saved;
}

TEST(queue, RecorderAnswersNotRecording)
{
    GLVideo Video;
    AVFrame* Frame = av_frame_alloc();
    EXPECT_FALSE(Video.QueueRecordingFrameRef(Frame, 0));
    EXPECT_FALSE(Video.QueueRecordingAudioFrameRef(Frame, 0));
    av_frame_free(&Frame);
    EXPECT_EQ(Video.RecordingCapturedFrames, 0u);
    EXPECT_EQ(Video.RecordingDroppedFrames, 0u);
    EXPECT_TRUE(Video.EncodeJobs.empty());
    GLVideo::RecordingStatus Status;
    std::string Error = "stale";
    EXPECT_FALSE(Video.StopRecording(&Status, &Error, true));
    EXPECT_EQ(Error, "");
    EXPECT_FALSE(Status.bRecording);
    EXPECT_FALSE(Video.IsRecording());
}
