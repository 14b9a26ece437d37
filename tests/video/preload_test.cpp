// The audio envelope (buckets, clamping, queries, level pyramid), the thumbnail times, the
// preload protocol (queued and running stops, no envelope without audio, cached results
// without a job) and a file that claims a duration of 10^9 seconds.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

extern "C" {
#include <libavformat/avformat.h>
}

#include <gtest/gtest.h>

#include "../deck/wait_until.h"
#include "build_paths.h"
#include "core/core.h"
#include "core/job_system.h"
#include "log_watch.h"
#include "peak_slack.h"
#include "recording_rend.h"
#include "services/app_paths.h"
#include "video/glvideo.h"
#include "video/glvideocache.h"
#include "video_files.h"

using deck_test::WaitUntil;
using tarvik_test::TempDir;
namespace gc = GLVideoCache;
using Bucket = GLVideo::AudioEnvelopeBucket;

namespace {

bool Same(const Bucket& B, float Min, float Max)
{
    return B.MinValue == Min && B.MaxValue == Max;
}

// A small picture with a sine, Seconds long, in Matroska; no sound with bSilent.
bool MakeClipFile(const std::string& Path, double Seconds, bool bSilent = false)
{
    const std::string D = std::to_string(Seconds);
    std::vector<std::string> Args = {"-f", "lavfi", "-i", "testsrc2=s=64x48:r=10:d=" + D};
    if (!bSilent)
        Args.insert(Args.end(), {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000:duration=" + D, "-c:a",
                                 "flac"});
    Args.insert(Args.end(), {"-c:v", "libx264", "-preset", "ultrafast", "-g", "10", "-pix_fmt", "yuv420p", Path});
    return video_test::RunFfmpeg(Args);
}

// The 1,001-byte file of a user's report: one 16 x 16 MJPEG frame and two 64-sample blocks of
// 8 kHz PCM, the second stamped 16,700 s after the first (JumpSec 0: no jump).
bool MakeJumpFile(const std::string& Path, int JumpSec)
{
    const std::string Blocks =
        "asetnsamples=n=64" + (JumpSec > 0 ? ",asetpts='if(eq(N,0),0," + std::to_string(JumpSec) + "/TB)'" : "");
    return video_test::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.04:r=25", "-f", "lavfi", "-i",
                                  "sine=frequency=440:duration=0.016:sample_rate=8000", "-filter:a", Blocks, "-c:v",
                                  "mjpeg", "-q:v", "31", "-c:a", "pcm_u8", "-ac", "1", Path});
}

// The envelope as one dense list of buckets, each level made from the one below pair by pair:
// what the runs must read as, bucket for bucket.
struct DenseEnvelope
{
    std::vector<std::vector<Bucket>> Levels{1};

    void Add(double Start, double End, float Min, float Max)
    {
        std::size_t First = 0, Last = 0;
        ASSERT_TRUE(gc::EnvelopeIndexRange(Start, End, 0.002, First, Last));
        std::vector<Bucket>& Buckets = Levels[0];
        if (Last >= Buckets.size())
            Buckets.resize(Last + 1);
        for (std::size_t Index = First; Index <= Last; ++Index)
            GLVideoEnvelope::Merge(Buckets[Index], Bucket{Min, Max});
    }
    void Build()
    {
        Levels.resize(1);
        while (Levels.back().size() > 1) {
            const std::vector<Bucket>& Below = Levels.back();
            std::vector<Bucket> Next((Below.size() + 1) / 2);
            for (std::size_t Index = 0; Index < Below.size(); ++Index)
                GLVideoEnvelope::Merge(Next[Index / 2], Below[Index]);
            Levels.push_back(std::move(Next));
        }
    }
};

// Both empty, or the same samples.
bool Alike(const Bucket& A, const Bucket& B)
{
    return gc::IsEmpty(A) ? gc::IsEmpty(B) : Same(B, A.MinValue, A.MaxValue);
}

// Every test has its own cache folders and no PipeWire.
class preload : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Temp.Path(), "", Temp / "runtime");
    }
    void TearDown() override
    {
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    video_test::NoPipeWire Silent;
    TempDir Temp{"tarvik-video-preload"};
};

} // namespace

TEST_F(preload, EnvelopeBucketsAndQueries)
{
    const std::string Path = Temp / "ten.mkv";
    ASSERT_TRUE(MakeClipFile(Path, 10.0, true));
    GLVideo Video;
    Video.pFilename = Path;
    Video.bAuxiliaryPreloadsEnabled = false;
    ASSERT_TRUE(Video.Init());
    ASSERT_EQ(Video.formatContext->duration, 10000000);
    // Nothing is held before audio decodes: the duration the container claims sizes nothing.
    EXPECT_EQ(Video.AudioEnvelopeBuckets.Held(), 0u);
    EXPECT_FALSE(Video.HasAudioEnvelope());
    EXPECT_EQ(Video.GetAudioEnvelopePeak(0, 10), -1.0f);

    // 0.004 to 0.006 s fills bucket 2 only (the end lies on a boundary); so does an empty block.
    Video.AccumulateAudioEnvelope(0.004, 0.006, -0.25f, 0.5f);
    Video.AccumulateAudioEnvelope(0.004, 0.004, 0.1f, 0.1f);
    ASSERT_EQ(Video.AudioEnvelopeBuckets.Span(), 3u);
    for (std::size_t Index = 0; Index < 3; ++Index)
        EXPECT_EQ(gc::IsEmpty(Video.AudioEnvelopeBuckets.At(Index)), Index != 2) << Index;
    EXPECT_TRUE(Same(Video.AudioEnvelopeBuckets.At(2), -0.25f, 0.5f));
    EXPECT_TRUE(Video.HasAudioEnvelope());
    EXPECT_EQ(Video.GetAudioEnvelopePeak(0.0, 0.01), 0.5f);
    EXPECT_EQ(Video.GetAudioEnvelopePeak(1.0, 2.0), -1.0f);
    float Min = 0, Max = 0;
    EXPECT_TRUE(Video.GetAudioEnvelopeRange(0.01, 0.0, Min, Max)); // either order
    EXPECT_EQ(Min, -0.25f);
    EXPECT_EQ(Max, 0.5f);

    // Samples beyond full scale are clamped; blocks past the end grow the buckets.
    Video.AccumulateAudioEnvelope(3.0, 3.001, -3.0f, 1.7f);
    EXPECT_TRUE(Same(Video.AudioEnvelopeBuckets.At(1500), -1.0f, 1.0f));
    Video.AccumulateAudioEnvelope(12.0, 12.001, 0.0f, 0.0f);
    EXPECT_EQ(Video.AudioEnvelopeBuckets.Span(), 6001u);
    // Ignored: non-finite, wholly negative.
    const auto Before = Video.AudioEnvelopeBuckets.Span();
    Video.AccumulateAudioEnvelope(NAN, 1.0, 0, 0);
    Video.AccumulateAudioEnvelope(-2.0, -1.0, 0, 0);
    Video.AccumulateAudioEnvelope(1e300, 1e300, 0, 0); // beyond the cap
    EXPECT_EQ(Video.AudioEnvelopeBuckets.Span(), Before);
    Video.Destroy();
}

TEST_F(preload, LevelOfDetail)
{
    GLVideo Video;
    Video.AccumulateAudioEnvelope(0.0, 60.0, -0.5f, 0.5f);
    ASSERT_EQ(Video.AudioEnvelopeBuckets.Span(), 30000u);
    std::vector<Bucket> Out;
    double Start = -1, Width = -1;
    // 0.256 s buckets would need 235 + 1 > 200.
    ASSERT_TRUE(Video.CopyAudioEnvelopeLod(0.0, 60.0, 100, Out, Start, Width));
    EXPECT_EQ(Out.size(), 118u);
    EXPECT_DOUBLE_EQ(Width, 0.512);
    EXPECT_EQ(Start, 0.0);
    // Fewer than 32 samples count as 32.
    std::vector<Bucket> Few, ThirtyTwo;
    double WidthFew = 0, Width32 = 0;
    ASSERT_TRUE(Video.CopyAudioEnvelopeLod(0.0, 60.0, 5, Few, Start, WidthFew));
    ASSERT_TRUE(Video.CopyAudioEnvelopeLod(60.0, 0.0, 32, ThirtyTwo, Start, Width32));
    EXPECT_EQ(Few.size(), ThirtyTwo.size());
    EXPECT_EQ(WidthFew, Width32);
    EXPECT_LE(ThirtyTwo.size(), 64u);
    // Nothing there: false.
    EXPECT_FALSE(Video.CopyAudioEnvelopeLod(100.0, 200.0, 100, Out, Start, Width));
    EXPECT_FALSE(Video.CopyAudioEnvelopeLod(NAN, 1.0, 100, Out, Start, Width));

    // The pyramid merges mixed pairs either way round.
    std::vector<Bucket> Pairs(4);
    Pairs[1] = {-0.2f, 0.3f};
    Pairs[2] = {-0.1f, 0.1f};
    std::vector<gc::Envelope> Levels;
    gc::BuildEnvelopeLevels(gc::Envelope(Pairs), Levels);
    ASSERT_EQ(Levels.size(), 3u);
    EXPECT_TRUE(Same(Levels[1].At(0), -0.2f, 0.3f));
    EXPECT_TRUE(Same(Levels[1].At(1), -0.1f, 0.1f));
    EXPECT_TRUE(Same(Levels[2].At(0), -0.2f, 0.3f));
    // An odd count: the last pair is incomplete.
    gc::BuildEnvelopeLevels(gc::Envelope(std::vector<Bucket>(3, Bucket{0.0f, 0.25f})), Levels);
    ASSERT_EQ(Levels.size(), 3u);
    EXPECT_EQ(Levels[1].Span(), 2u);
    EXPECT_TRUE(Same(Levels[1].At(1), 0.0f, 0.25f));
}

TEST_F(preload, RunsReadAsTheDenseEnvelope)
{
    // Blocks of 64 samples at 8 kHz, in order and without gaps as a file without gaps decodes,
    // then silences short and long, a block that lands inside a gap and one that bridges two
    // runs: every bucket of every level reads as the dense envelope's.
    struct Block
    {
        double Start, End;
    };
    std::vector<Block> Blocks;
    for (int Index = 0; Index < 3000; ++Index)
        Blocks.push_back({Index * 0.008, (Index + 1) * 0.008});
    const double Tail = 24.0;
    Blocks.push_back({Tail + 0.1, Tail + 0.108});        // 50 buckets of silence: the same run
    Blocks.push_back({Tail + 20.0, Tail + 20.008});      // 10 s of silence: a run of its own
    Blocks.push_back({Tail + 10.0, Tail + 10.004});      // inside that silence
    Blocks.push_back({Tail + 10.0 - 0.1, Tail + 10.05}); // over it and before it
    Blocks.push_back({Tail + 19.95, Tail + 20.2});       // joining the two runs after it
    Blocks.push_back({Tail + 40.0, Tail + 40.0});        // an empty block: a bucket of its own
    gc::Envelope Runs;
    DenseEnvelope Dense;
    double BucketWidth = 0.002; // no block takes the envelope near its bound
    for (std::size_t Index = 0; Index < Blocks.size(); ++Index) {
        const float Peak = static_cast<float>((Index * 37) % 101) / 100.0f;
        ASSERT_TRUE(gc::AccumulateEnvelope(Runs, Blocks[Index].Start, Blocks[Index].End, -Peak / 2, Peak, BucketWidth));
        Dense.Add(Blocks[Index].Start, Blocks[Index].End, -Peak / 2, Peak);
        if (Index == 2999) {
            EXPECT_EQ(Runs.GetRuns().size(), 1u) << "sound without gaps is one run";
        }
    }
    EXPECT_EQ(Runs.GetRuns().size(), 4u);
    std::vector<gc::Envelope> Levels;
    gc::BuildEnvelopeLevels(Runs, Levels);
    Dense.Build();
    ASSERT_EQ(Levels.size(), Dense.Levels.size());
    for (std::size_t Level = 0; Level < Levels.size(); ++Level) {
        ASSERT_EQ(Levels[Level].Span(), Dense.Levels[Level].size()) << Level;
        std::vector<Bucket> Copied;
        Levels[Level].CopyDense(0, Levels[Level].Span() - 1, Copied);
        for (std::size_t Index = 0; Index < Copied.size(); ++Index) {
            ASSERT_TRUE(Alike(Dense.Levels[Level][Index], Levels[Level].At(Index))) << Level << " " << Index;
            ASSERT_TRUE(Alike(Dense.Levels[Level][Index], Copied[Index])) << Level << " " << Index;
        }
    }
    // The queries a window asks answer the same from the runs as from the dense list.
    GLVideo Video;
    Video.AudioEnvelopeBuckets = Runs;
    Video.bAudioEnvelopeAvailable = true;
    for (const Block& Window : {Block{0, 64}, Block{1.0, 1.5}, Block{24.2, 44.1}, Block{30, 33}, Block{0, 0.1}}) {
        std::vector<Bucket> Out;
        double Start = 0, Width = 0;
        const bool bAny = Video.CopyAudioEnvelopeLod(Window.Start, Window.End, 100, Out, Start, Width);
        ASSERT_GT(Width, 0.0);
        EXPECT_EQ(bAny, std::any_of(Out.begin(), Out.end(), [](const Bucket& B) { return !gc::IsEmpty(B); }));
        const std::size_t Level = static_cast<std::size_t>(std::lround(std::log2(Width / 0.002)));
        const std::size_t First = static_cast<std::size_t>(std::llround(Start / Width));
        for (std::size_t Index = 0; Index < Out.size(); ++Index)
            EXPECT_TRUE(Alike(Dense.Levels[Level][First + Index], Out[Index])) << Window.Start << " " << Index;
        float Min = 0, Max = 0;
        Bucket All;
        std::size_t From = 0, To = 0;
        ASSERT_TRUE(gc::EnvelopeIndexRange(Window.Start, Window.End, 0.002, From, To));
        for (std::size_t Index = From; Index <= To && Index < Dense.Levels[0].size(); ++Index)
            GLVideoEnvelope::Merge(All, Dense.Levels[0][Index]);
        const bool bDense = !gc::IsEmpty(All);
        ASSERT_EQ(Video.GetAudioEnvelopeRange(Window.Start, Window.End, Min, Max), bDense) << Window.Start;
        if (bDense) {
            EXPECT_TRUE(Same(All, Min, Max)) << Window.Start;
        }
    }
}

TEST_F(preload, TimestampJumpCostsOnlyTheSoundDecoded)
{
    const std::string Jump = Temp / "jump.mkv", Plain = Temp / "plain.mkv";
    ASSERT_TRUE(MakeJumpFile(Jump, 16700));
    ASSERT_TRUE(MakeJumpFile(Plain, 0));
    struct Opened
    {
        std::size_t Span = 0, Held = 0, LevelsHeld = 0;
        std::uintmax_t CacheBytes = 0;
        float FirstPeak = 0, LastPeak = 0;
    };
    auto Open = [&](const std::string& Path, double LastSec) {
        Opened Result;
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        EXPECT_TRUE(Video.Init());
        EXPECT_TRUE(GLVideoPreloadAudioEnvelope(&Video));
        std::vector<Bucket> Out;
        double Start = 0, Width = 0;
        EXPECT_TRUE(Video.CopyAudioEnvelopeLod(0.0, LastSec + 1.0, 100, Out, Start, Width));
        EXPECT_LE(Out.size(), 200u);
        Result.Span = Video.AudioEnvelopeBuckets.Span();
        Result.Held = Video.AudioEnvelopeBuckets.Held();
        for (const gc::Envelope& Level : Video.AudioEnvelopeMipLevels)
            Result.LevelsHeld += Level.Held();
        Result.FirstPeak = Video.GetAudioEnvelopePeak(0.0, 0.008);
        Result.LastPeak = Video.GetAudioEnvelopePeak(LastSec, LastSec + 0.008);
        // Between the two blocks: silence, as a query of buckets nothing touched answers.
        if (LastSec > 1.0) {
            EXPECT_EQ(Video.GetAudioEnvelopePeak(0.1, LastSec - 0.1), -1.0f);
        }
        Result.CacheBytes = std::filesystem::file_size(gc::AudioEnvelopeCachePathForFile(Path));
        // The cache gives back what was decoded.
        GLVideo Again;
        Again.pFilename = Path;
        EXPECT_TRUE(GLVideoLoadAudioEnvelopeCache(&Again));
        EXPECT_EQ(Again.AudioEnvelopeBuckets.Span(), Result.Span);
        EXPECT_EQ(Again.GetAudioEnvelopePeak(LastSec, LastSec + 0.008), Result.LastPeak);
        Video.Destroy();
        return Result;
    };
    const Opened Jumped = Open(Jump, 16700.0);
    const Opened Gapless = Open(Plain, 0.008);
    // The second block stands 16,700 s on: the envelope spans 8.35 million buckets...
    EXPECT_GE(Jumped.Span, 8350000u);
    EXPECT_LE(Gapless.Span, 16u);
    // ...but holds about what the sound decoded fills, at every level and in its cache file.
    EXPECT_LE(Jumped.Held, 2 * gc::Envelope::kJoinGap);
    EXPECT_LE(Jumped.LevelsHeld, 64 * gc::Envelope::kJoinGap);
    EXPECT_LE(Jumped.CacheBytes, 1024u);
    EXPECT_LE(Gapless.CacheBytes, 1024u);
    // Both blocks show, with the peaks of the file without the jump.
    EXPECT_GT(Jumped.FirstPeak, 0.0f);
    EXPECT_EQ(Jumped.FirstPeak, Gapless.FirstPeak);
    EXPECT_EQ(Jumped.LastPeak, Gapless.LastPeak);
}

TEST_F(preload, ThumbnailTargets)
{
    for (int Index = 0; Index < 14; ++Index)
        EXPECT_NEAR(gc::ThumbnailTargetSec(Index, 14, 14, 70.0), 2.5 + 5.0 * Index, 1e-9) << Index;
    EXPECT_EQ(gc::ThumbnailTargetSec(0, 1, 1, 70.0), 0.0);
    // A 0.15 s file is not pulled back from its end.
    EXPECT_NEAR(gc::ThumbnailTargetSec(13, 14, 14, 0.15), 13.5 / 14 * 0.15, 1e-12);
    // A longer one keeps 0.1 s from its end.
    EXPECT_NEAR(gc::ThumbnailTargetSec(0, 1, 2, 0.5), 0.25, 1e-12);
    EXPECT_NEAR(gc::ThumbnailTargetSec(1, 2, 2, 0.5), 0.375, 1e-12);
    EXPECT_NEAR(gc::ThumbnailTargetSec(1, 2, 2, 0.3), 0.2, 1e-12);
}

TEST_F(preload, ThumbnailsOfARealFile)
{
    const std::string Path = Temp / "seventy.mkv";
    ASSERT_TRUE(MakeClipFile(Path, 70.0, true));
    GLVideo Video;
    Video.pFilename = Path;
    Video.bAuxiliaryPreloadsEnabled = false;
    ASSERT_TRUE(Video.Init());
    // Inline without a job system. Each set has a revision of its own (unique across videos).
    const std::uint64_t Empty = Video.TimelineThumbnailRevision;
    Video.StartTimelineThumbnailPreload();
    EXPECT_FALSE(Video.IsTimelineThumbnailPreloading());
    EXPECT_EQ(Video.GetTimelineThumbnailPreloadProgress(), 1.0);
    std::vector<GLVideo::TimelineThumbnail> List;
    std::uint64_t Revision = 0;
    ASSERT_TRUE(Video.CopyTimelineThumbnails(List, Revision));
    EXPECT_NE(Revision, Empty);
    const std::uint64_t First = Revision;
    ASSERT_EQ(List.size(), 14u);
    for (std::size_t Index = 0; Index < List.size(); ++Index) {
        EXPECT_NEAR(List[Index].TimeSec, 2.5 + 5.0 * Index, 0.051) << Index;
        EXPECT_EQ(List[Index].Width, 128);
        EXPECT_EQ(List[Index].Height, 72);
        EXPECT_EQ(List[Index].PixelsBGRA.size(), 128u * 72 * 4);
    }
    // 100 asked for: 48 made (the cache is for 14, so it is computed again).
    Video.TimelineThumbnailCount = 100;
    Video.StartTimelineThumbnailPreload();
    ASSERT_TRUE(Video.CopyTimelineThumbnails(List, Revision));
    EXPECT_EQ(List.size(), 48u);
    EXPECT_NE(Revision, First);
    EXPECT_NE(Revision, Empty);
    Video.Destroy();
}

TEST_F(preload, StopWaitsOnlyForARunningJob)
{
    const std::string Path = Temp / "clip.mkv";
    ASSERT_TRUE(MakeClipFile(Path, 120.0));
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    Core Root;
    Root.pJobSystem = &Jobs;
    Core* Saved = p;
    p = &Root;
    {
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init());

        // The only worker is busy: the preload stays queued, and stopping it returns at once.
        std::atomic<bool> Release{false};
        ASSERT_TRUE(Jobs.Enqueue([&] { WaitUntil([&] { return Release.load(); }); }, "blocker"));
        Video.StartAudioEnvelopePreload();
        EXPECT_TRUE(Video.IsAudioEnvelopePreloading());
        const auto State = Video.AudioEnvelopePreloadState;
        ASSERT_NE(State, nullptr);
        const auto Start = std::chrono::steady_clock::now();
        Video.StopAudioEnvelopePreload();
        EXPECT_LT(std::chrono::steady_clock::now() - Start, std::chrono::seconds(2));
        EXPECT_FALSE(Video.IsAudioEnvelopePreloading());
        EXPECT_FALSE(State->Started);
        Release = true;
        // It runs later, finds itself stopped and leaves the object alone.
        ASSERT_TRUE(WaitUntil([&] { return State->Finished.load(); }));
        EXPECT_FALSE(Video.HasAudioEnvelope());

        // A running one is waited for: afterwards it has finished and stored nothing.
        Video.StartAudioEnvelopePreload();
        const auto Running = Video.AudioEnvelopePreloadState;
        ASSERT_TRUE(WaitUntil([&] { return Running->Started.load(); }));
        Video.StopAudioEnvelopePreload();
        EXPECT_TRUE(Running->Finished);
        EXPECT_FALSE(Video.IsAudioEnvelopePreloading());
        if (Video.HasAudioEnvelope()) // it may have finished before the stop came
            EXPECT_EQ(Video.GetAudioEnvelopePreloadProgress(), 1.0);
        else
            EXPECT_EQ(Video.GetAudioEnvelopePreloadProgress(), 0.0);
        Video.Destroy();
    }
    Jobs.Stop();
    p = Saved;
}

TEST_F(preload, NoAudioNoEnvelopeAndCachesSkipTheJobs)
{
    // Without audio only the thumbnails are made (inline: no job system).
    const std::string Silent = Temp / "silent.mkv";
    ASSERT_TRUE(MakeClipFile(Silent, 2.0, true));
    {
        tarvik_test::RecordingRend Rend;
        Core Root;
        Root.pRend = &Rend;
        Core* Saved = p;
        p = &Root;
        GLVideo Video;
        Video.pFilename = Silent;
        ASSERT_TRUE(Video.Init());
        p = Saved;
        EXPECT_EQ(Video.AudioEnvelopePreloadState, nullptr);
        EXPECT_EQ(Video.GetAudioEnvelopePreloadProgress(), 0.0);
        EXPECT_FALSE(Video.HasAudioEnvelope());
        EXPECT_TRUE(Video.HasTimelineThumbnails());
        // The finished preload asked for a redraw, so an idle desktop shows the thumbnails.
        EXPECT_EQ(Rend.Count("invalidateFullFrame"), 1u);
        Video.Destroy();
    }

    // A file with sound computes both and caches them...
    const std::string Path = Temp / "clip.mkv";
    ASSERT_TRUE(MakeClipFile(Path, 3.0));
    gc::Envelope Computed;
    {
        GLVideo Video;
        Video.pFilename = Path;
        ASSERT_TRUE(Video.Init());
        ASSERT_TRUE(Video.HasAudioEnvelope());
        ASSERT_TRUE(Video.HasTimelineThumbnails());
        // ffmpeg's sine has an amplitude of 1/8.
        EXPECT_NEAR(Video.GetAudioEnvelopePeak(0.5, 2.5), 0.125f, 0.01f);
        Computed = Video.AudioEnvelopeBuckets;
        Video.Destroy();
    }
    EXPECT_TRUE(std::filesystem::exists(gc::AudioEnvelopeCachePathForFile(Path)));
    EXPECT_TRUE(std::filesystem::exists(gc::TimelineThumbnailCachePathForFile(Path)));

    // ...so the next open takes them at once, with no job, while the only worker is busy.
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    std::atomic<bool> Release{false};
    ASSERT_TRUE(Jobs.Enqueue([&] { WaitUntil([&] { return Release.load(); }); }, "blocker"));
    // Until the worker holds the blocker, the blocker itself is the queued job.
    WaitUntil([&] { return !Jobs.GetSnapshot().ActiveJobs.empty(); });
    Core Root;
    Root.pJobSystem = &Jobs;
    Core* Saved = p;
    p = &Root;
    {
        GLVideo Video;
        Video.pFilename = Path;
        ASSERT_TRUE(Video.Init());
        EXPECT_FALSE(Video.IsAudioEnvelopePreloading());
        EXPECT_FALSE(Video.IsTimelineThumbnailPreloading());
        EXPECT_EQ(Video.GetAudioEnvelopePreloadProgress(), 1.0);
        EXPECT_EQ(Video.GetTimelineThumbnailPreloadProgress(), 1.0);
        EXPECT_TRUE(Jobs.GetSnapshot().QueuedJobs.empty());
        EXPECT_EQ(Video.AudioEnvelopeBuckets.Span(), Computed.Span());
        EXPECT_TRUE(Video.HasTimelineThumbnails());
        Video.Destroy();
    }
    Release = true;
    Jobs.Stop();
    p = Saved;
}

// Both preloads refuse a file whose header lists claim more than it holds before they open it
// (the file may change after the video opened it): no envelope, no thumbnails, no cache file.
TEST_F(preload, FileClaimingMoreThanItHoldsGetsNoPreload)
{
    for (const std::string Name : {"list_info_1800mb.wav", "list_info_1800mb.avi"}) {
        SCOPED_TRACE(Name);
        const std::string Path = Temp / Name;
        std::filesystem::copy_file(tarvik_test::SourcePath(("fuzz/seeds/video_preloads_fuzz/" + Name).c_str()), Path);
        GLVideo Video;
        Video.pFilename = Path;
        Video.TimelineThumbnailWidth = 16;
        Video.TimelineThumbnailHeight = 9;
        Video.TimelineThumbnailCount = 4;
        EXPECT_FALSE(GLVideoPreloadAudioEnvelope(&Video));
        EXPECT_FALSE(Video.HasAudioEnvelope());
        EXPECT_FALSE(GLVideoPreloadTimelineThumbnails(&Video));
        std::vector<GLVideo::TimelineThumbnail> List;
        std::uint64_t Revision = 0;
        Video.CopyTimelineThumbnails(List, Revision);
        EXPECT_TRUE(List.empty());
        EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Video));
        Video.Destroy();
    }
}

// A sound of a rate too slow to fill 2 ms buckets, longer than any sound may hold at 2 ms, is
// kept with wider buckets (2 ms doubled as often as needed): the envelope, its levels and its
// cache file stay under a megabyte, cover the whole sound and show its level. The 9 KB file at
// 1 Hz cost the window 57 MB and wrote a 16 MB cache before.
TEST_F(preload, ALongSoundIsKeptWithWiderBucketsWithinTheBound)
{
    const long PeakBefore = tarvik_test::PeakResidentKb();
    struct Case
    {
        const char* Name;
        int Rate;
        int Seconds;
        std::vector<std::string> Codec;
    };
    const Case Cases[] = {
        {"8192 samples at 1 Hz (9 KB)", 1, 8192, {"-af", "asetnsamples=n=1024", "-c:a", "pcm_u8"}},
        {"18 h at 1 Hz", 1, 65536, {"-af", "asetnsamples=n=4096", "-c:a", "pcm_s16le"}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp / (std::to_string(C.Rate) + "-" + std::to_string(C.Seconds) + ".mkv");
        // One small picture beside the sound, as the player wants a picture.
        std::vector<std::string> Args = {"-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.04:r=25", "-f", "lavfi", "-i",
                                         "aevalsrc=0.5*sin(t*0.7):s=" + std::to_string(C.Rate) + ":d=" +
                                             std::to_string(C.Seconds),
                                         "-c:v", "mjpeg", "-q:v", "31"};
        Args.insert(Args.end(), C.Codec.begin(), C.Codec.end());
        Args.push_back(Path);
        ASSERT_TRUE(video_test::RunFfmpeg(Args));
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init());
        ASSERT_TRUE(GLVideoPreloadAudioEnvelope(&Video));
        const double Held = Video.AudioEnvelopeHeldBucketSec;
        EXPECT_EQ(Video.AudioEnvelopeBucketSec, 0.002);
        EXPECT_GT(Held, 0.002);
        EXPECT_TRUE(gc::IsDoubledWidth(Held, 0.002)) << Held;
        EXPECT_LE(gc::EnvelopeCost(Video.AudioEnvelopeBuckets), gc::kMinEnvelopeCost);
        // The whole sound, to its end, at its level.
        EXPECT_GE(Video.AudioEnvelopeBuckets.Span() * Held, C.Seconds - Held);
        for (const double At : {0.1, 0.5, 0.9}) {
            const double Time = At * C.Seconds;
            EXPECT_NEAR(Video.GetAudioEnvelopePeak(Time, Time + 20.0), 0.5f, 0.06f) << Time;
        }
        std::vector<Bucket> Out;
        double Start = 0, Width = 0;
        EXPECT_TRUE(Video.CopyAudioEnvelopeLod(0.0, C.Seconds, 100, Out, Start, Width));
        EXPECT_LE(Out.size(), 200u);
        std::size_t LevelsCost = 0;
        for (const gc::Envelope& Level : Video.AudioEnvelopeMipLevels)
            LevelsCost += gc::EnvelopeCost(Level);
        EXPECT_LE(LevelsCost, 2 * gc::kMinEnvelopeCost);
        // The cache file stays under a megabyte and gives the same envelope back.
        const std::string Cache = gc::AudioEnvelopeCachePathForFile(Path);
        ASSERT_TRUE(std::filesystem::exists(Cache));
        EXPECT_LT(std::filesystem::file_size(Cache), 1000000u);
        GLVideo Again;
        Again.pFilename = Path;
        ASSERT_TRUE(GLVideoLoadAudioEnvelopeCache(&Again));
        EXPECT_EQ(Again.AudioEnvelopeHeldBucketSec, Held);
        EXPECT_EQ(Again.AudioEnvelopeBuckets.Span(), Video.AudioEnvelopeBuckets.Span());
        EXPECT_EQ(Again.GetAudioEnvelopePeak(C.Seconds / 2.0, C.Seconds / 2.0 + 20.0),
                  Video.GetAudioEnvelopePeak(C.Seconds / 2.0, C.Seconds / 2.0 + 20.0));
        Video.Destroy();
    }
    EXPECT_LT(tarvik_test::PeakResidentKb() - PeakBefore, 64L * 1024 + tarvik_test::kSanitizedPeakSlackKb);

    // Blocks in order widen the buckets only as they must, and keep every block's samples.
    gc::Envelope Buckets;
    double Width = 0.002;
    for (int Second = 0; Second < 600; ++Second)
        ASSERT_TRUE(gc::AccumulateEnvelope(Buckets, Second, Second + 1.0, Second == 300 ? -0.9f : -0.1f, 0.1f, Width));
    EXPECT_EQ(Width, 0.008); // 0.004 s would need 150,000 buckets
    EXPECT_EQ(Buckets.Span(), 75000u);
    Bucket All;
    std::size_t First = 0, Last = 0;
    ASSERT_TRUE(gc::EnvelopeIndexRange(300.0, 301.0, Width, First, Last));
    ASSERT_TRUE(Buckets.Range(First, Last, All));
    EXPECT_TRUE(Same(All, -0.9f, 0.1f));
    ASSERT_TRUE(gc::EnvelopeIndexRange(301.0, 302.0, Width, First, Last));
    ASSERT_TRUE(Buckets.Range(First, Last, All));
    EXPECT_TRUE(Same(All, -0.1f, 0.1f));
}

// A sound whose samples fill 2 ms buckets keeps them at 2 ms, however long, in memory and in
// its cache file; one too slow for that gets the width its samples fill. The buckets held
// follow the sample frames decoded, never the time the blocks span.
TEST_F(preload, ASoundWhoseSamplesFillTheBucketsKeepsThemAtTwoMilliseconds)
{
    struct Case
    {
        const char* Name;
        int Rate;
        int Seconds;
        double Width;
    };
    const Case Cases[] = {
        {"10 min at 48 kHz", 48000, 600, 0.002},
        {"20 min at 8 kHz", 8000, 1200, 0.002},
        {"20 min at 300 Hz: 360,000 frames fill 4 ms buckets, not 2 ms ones", 300, 1200, 0.004},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Path = Temp / ("long-" + std::to_string(C.Rate) + ".mkv");
        ASSERT_TRUE(video_test::RunFfmpeg({"-f", "lavfi", "-i", "color=c=red:s=16x16:d=0.04:r=25", "-f", "lavfi", "-i",
                                           "aevalsrc=0.5*sin(t*0.7):s=" + std::to_string(C.Rate) +
                                               ":d=" + std::to_string(C.Seconds),
                                           "-c:v", "mjpeg", "-q:v", "31", "-c:a", "flac", Path}));
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init());
        ASSERT_TRUE(GLVideoPreloadAudioEnvelope(&Video));
        EXPECT_EQ(Video.AudioEnvelopeHeldBucketSec, C.Width);
        const std::size_t Span = Video.AudioEnvelopeBuckets.Span();
        EXPECT_NEAR(double(Span), C.Seconds / C.Width, 2.0 * C.Rate * C.Width + 2.0);
        EXPECT_LE(Video.AudioEnvelopeBuckets.Held(), 2 * Span);
        for (const double At : {0.1, 0.5, 0.9}) {
            const double Time = At * C.Seconds;
            EXPECT_NEAR(Video.GetAudioEnvelopePeak(Time, Time + 20.0), 0.5f, 0.06f) << Time;
        }
        // The cache file holds those buckets at that width, eight bytes each, and reads back.
        const std::string Cache = gc::AudioEnvelopeCachePathForFile(Path);
        ASSERT_TRUE(std::filesystem::exists(Cache));
        EXPECT_GE(std::filesystem::file_size(Cache), 8 * Span);
        EXPECT_LT(std::filesystem::file_size(Cache), 8 * Span + 4096);
        GLVideo Again;
        Again.pFilename = Path;
        ASSERT_TRUE(GLVideoLoadAudioEnvelopeCache(&Again));
        EXPECT_EQ(Again.AudioEnvelopeHeldBucketSec, C.Width);
        EXPECT_EQ(Again.AudioEnvelopeBuckets.Span(), Span);
        EXPECT_EQ(Again.GetAudioEnvelopePeak(C.Seconds / 2.0, C.Seconds / 2.0 + 20.0),
                  Video.GetAudioEnvelopePeak(C.Seconds / 2.0, C.Seconds / 2.0 + 20.0));
        Video.Destroy();
        std::filesystem::remove(Path);
    }

    // Blocks of one second: of 48,000 frames each they stay at 2 ms; with a frame each, or
    // counted past the bucket cap (stored nowhere), they raise nothing.
    struct Feed
    {
        const char* Name;
        std::uint64_t Frames;
        double Width;
    };
    for (const Feed& F : {Feed{"48,000 frames a second", 48000, 0.002}, Feed{"a frame a second", 1, 0.016}}) {
        SCOPED_TRACE(F.Name);
        gc::Envelope Buckets;
        double Width = 0.002;
        EXPECT_FALSE(gc::AccumulateEnvelope(Buckets, 1e9, 1e9 + 1, 0.0f, 0.1f, Width, 1u << 30));
        EXPECT_EQ(Buckets.DecodedFrames(), 0u);
        for (int Second = 0; Second < 1200; ++Second)
            ASSERT_TRUE(gc::AccumulateEnvelope(Buckets, Second, Second + 1.0, -0.1f, 0.1f, Width, F.Frames));
        EXPECT_EQ(Width, F.Width);
        EXPECT_EQ(Buckets.Span(), std::size_t(std::lround(1200 / F.Width)));
        EXPECT_LE(gc::EnvelopeCost(Buckets), gc::EnvelopeBudget(Buckets.DecodedFrames()));
    }
}

// The log says when a file's claimed duration is not what its sound bears out (a 1 s clip
// claiming 10,000 s), and is silent when it is.
TEST_F(preload, AClaimedDurationTheSoundDoesNotBearOutIsSaidSo)
{
    const std::string Plain = Temp / "plain.mkv", Forged = Temp / "forged.mkv";
    ASSERT_TRUE(MakeClipFile(Plain, 1.0));
    std::filesystem::copy_file(Plain, Forged);
    std::string Bytes = tarvik_test::ReadFile(Forged);
    const std::size_t At = Bytes.find(std::string("\x44\x89\x88", 3));
    ASSERT_NE(At, std::string::npos);
    const double Claimed = 1e7; // ms at the default scale
    std::uint64_t Raw = 0;
    std::memcpy(&Raw, &Claimed, 8);
    for (int Index = 0; Index < 8; ++Index)
        Bytes[At + 3 + Index] = static_cast<char>(Raw >> (56 - 8 * Index));
    tarvik_test::WriteFile(Forged, Bytes);
    for (const std::string& Path : {Plain, Forged}) {
        SCOPED_TRACE(Path);
        tarvik_test::LogWatch Watch;
        GLVideo Video;
        Video.pFilename = Path;
        Video.bAuxiliaryPreloadsEnabled = false;
        ASSERT_TRUE(Video.Init());
        ASSERT_TRUE(GLVideoPreloadAudioEnvelope(&Video));
        std::string Said;
        for (const std::string& Line : Watch.Lines())
            if (Line.find("but its sound ends at") != std::string::npos)
                Said = Line;
        if (Path == Plain) {
            EXPECT_EQ(Said, "");
        } else {
            EXPECT_NE(Said.find("Video preload: " + Forged + " claims 10000.000 s, but its sound ends at 1.0"),
                      std::string::npos)
                << Said;
        }
        Video.Destroy();
    }
}

TEST_F(preload, ClaimedBillionSecondsStayWithinTheCap)
{
    // A Matroska file whose Duration element claims 10^9 s (10^12 ms at the default scale).
    const std::string Path = Temp / "forged.mkv";
    ASSERT_TRUE(MakeClipFile(Path, 1.0));
    std::string Bytes = tarvik_test::ReadFile(Path);
    const std::string Id("\x44\x89\x88", 3);
    const std::size_t At = Bytes.find(Id);
    ASSERT_NE(At, std::string::npos);
    const double Claimed = 1e12;
    std::uint64_t Raw = 0;
    std::memcpy(&Raw, &Claimed, 8);
    for (int Index = 0; Index < 8; ++Index)
        Bytes[At + 3 + Index] = static_cast<char>(Raw >> (56 - 8 * Index));
    tarvik_test::WriteFile(Path, Bytes);

    GLVideo Video;
    Video.pFilename = Path;
    ASSERT_TRUE(Video.Init()); // both preloads run inline here
    ASSERT_GT(Video.formatContext->duration, 100000000000000LL);
    EXPECT_LE(Video.AudioEnvelopeBuckets.Span(), gc::kMaxEnvelopeBuckets);
    EXPECT_TRUE(Video.HasAudioEnvelope());
    std::vector<Bucket> Out;
    double Start = 0, Width = 0;
    EXPECT_TRUE(Video.CopyAudioEnvelopeLod(0.0, 1e9, 100, Out, Start, Width));
    EXPECT_LE(Out.size(), 200u);
    Video.Destroy();
}
