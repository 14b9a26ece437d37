// The audio envelope (buckets, clamping, queries, level pyramid), the thumbnail times, the
// preload protocol (queued and running stops, no envelope without audio, cached results
// without a job) and a file that claims a duration of 10^9 seconds.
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
#include "core/core.h"
#include "core/job_system.h"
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
    EXPECT_EQ(Video.AudioEnvelopeBuckets.capacity(), 0u);
    EXPECT_FALSE(Video.HasAudioEnvelope());
    EXPECT_EQ(Video.GetAudioEnvelopePeak(0, 10), -1.0f);

    // 0.004 to 0.006 s fills bucket 2 only (the end lies on a boundary); so does an empty block.
    Video.AccumulateAudioEnvelope(0.004, 0.006, -0.25f, 0.5f);
    Video.AccumulateAudioEnvelope(0.004, 0.004, 0.1f, 0.1f);
    ASSERT_EQ(Video.AudioEnvelopeBuckets.size(), 3u);
    for (std::size_t Index = 0; Index < 3; ++Index)
        EXPECT_EQ(gc::IsEmpty(Video.AudioEnvelopeBuckets[Index]), Index != 2) << Index;
    EXPECT_TRUE(Same(Video.AudioEnvelopeBuckets[2], -0.25f, 0.5f));
    EXPECT_TRUE(Video.HasAudioEnvelope());
    EXPECT_EQ(Video.GetAudioEnvelopePeak(0.0, 0.01), 0.5f);
    EXPECT_EQ(Video.GetAudioEnvelopePeak(1.0, 2.0), -1.0f);
    float Min = 0, Max = 0;
    EXPECT_TRUE(Video.GetAudioEnvelopeRange(0.01, 0.0, Min, Max)); // either order
    EXPECT_EQ(Min, -0.25f);
    EXPECT_EQ(Max, 0.5f);

    // Samples beyond full scale are clamped; blocks past the end grow the buckets.
    Video.AccumulateAudioEnvelope(3.0, 3.001, -3.0f, 1.7f);
    EXPECT_TRUE(Same(Video.AudioEnvelopeBuckets[1500], -1.0f, 1.0f));
    Video.AccumulateAudioEnvelope(12.0, 12.001, 0.0f, 0.0f);
    EXPECT_EQ(Video.AudioEnvelopeBuckets.size(), 6001u);
    // Ignored: non-finite, wholly negative.
    const auto Before = Video.AudioEnvelopeBuckets.size();
    Video.AccumulateAudioEnvelope(NAN, 1.0, 0, 0);
    Video.AccumulateAudioEnvelope(-2.0, -1.0, 0, 0);
    Video.AccumulateAudioEnvelope(1e300, 1e300, 0, 0); // beyond the cap
    EXPECT_EQ(Video.AudioEnvelopeBuckets.size(), Before);
    Video.Destroy();
}

TEST_F(preload, LevelOfDetail)
{
    GLVideo Video;
    Video.AccumulateAudioEnvelope(0.0, 60.0, -0.5f, 0.5f);
    ASSERT_EQ(Video.AudioEnvelopeBuckets.size(), 30000u);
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
    std::vector<std::vector<Bucket>> Levels;
    gc::BuildEnvelopeLevels(Pairs, Levels);
    ASSERT_EQ(Levels.size(), 3u);
    EXPECT_TRUE(Same(Levels[1][0], -0.2f, 0.3f));
    EXPECT_TRUE(Same(Levels[1][1], -0.1f, 0.1f));
    EXPECT_TRUE(Same(Levels[2][0], -0.2f, 0.3f));
    // An odd count: the last pair is incomplete.
    gc::BuildEnvelopeLevels(std::vector<Bucket>(3, Bucket{0.0f, 0.25f}), Levels);
    ASSERT_EQ(Levels.size(), 3u);
    EXPECT_EQ(Levels[1].size(), 2u);
    EXPECT_TRUE(Same(Levels[1][1], 0.0f, 0.25f));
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
    std::vector<Bucket> Computed;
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
        EXPECT_EQ(Video.AudioEnvelopeBuckets.size(), Computed.size());
        EXPECT_TRUE(Video.HasTimelineThumbnails());
        Video.Destroy();
    }
    Release = true;
    Jobs.Stop();
    p = Saved;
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
    EXPECT_LE(Video.AudioEnvelopeBuckets.size(), gc::kMaxEnvelopeBuckets);
    EXPECT_TRUE(Video.HasAudioEnvelope());
    std::vector<Bucket> Out;
    double Start = 0, Width = 0;
    EXPECT_TRUE(Video.CopyAudioEnvelopeLod(0.0, 1e9, 100, Out, Start, Width));
    EXPECT_LE(Out.size(), 200u);
    Video.Destroy();
}
