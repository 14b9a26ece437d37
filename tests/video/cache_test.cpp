// The ".gaec" and ".gvtc" cache files: round trips, what invalidates them, what the loaders
// reject (parameters, counts, truncation, the bucket cap) and the file names.
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "services/app_paths.h"
#include "video/glvideo.h"
#include "video/glvideocache.h"
#include "video_files.h"

using tarvik_test::TempDir;
namespace fs = std::filesystem;
namespace gc = GLVideoCache;
using Bucket = GLVideo::AudioEnvelopeBucket;

namespace {

class cache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Temp.Path(), "", Temp / "runtime");
        tarvik_test::WriteFile(Source, "the media file's bytes");
        Video.pFilename = Source;
        Video.AudioEnvelopeBuckets = gc::Envelope({{-0.5f, 0.25f}, {}, {0.0f, 1.0f}});
        Video.bAudioEnvelopeAvailable = true;
        Video.TimelineThumbnails = {{2.5, 2, 1, {1, 2, 3, 4, 5, 6, 7, 8}}, {7.5, 1, 1, {9, 9, 9, 9}}};
    }
    void TearDown() override
    {
        AppPaths::SetCreateRuntimeSkeleton(true);
        AppPaths::SetDefaultRoots("", "", "");
    }

    // A fresh object for the same source, loading both caches.
    bool LoadEnvelope(GLVideo& Into) { return GLVideoLoadAudioEnvelopeCache(&Into); }

    TempDir Temp{"tarvik-video-cache"};
    std::string Source = Temp / "movie.mkv";
    GLVideo Video;
};

std::uint64_t Fnv(const std::string& Text)
{
    std::uint64_t Hash = 0x14650FB0739D0383ull;
    for (unsigned char C : Text) {
        Hash ^= C;
        Hash *= 0x100000001b3ull;
    }
    return Hash;
}

std::string Hex(std::uint64_t Value)
{
    char Text[17];
    std::snprintf(Text, sizeof Text, "%016llx", static_cast<unsigned long long>(Value));
    return Text;
}

} // namespace

TEST_F(cache, RoundTrips)
{
    ASSERT_TRUE(GLVideoSaveAudioEnvelopeCache(&Video));
    ASSERT_TRUE(GLVideoSaveTimelineThumbnailCache(&Video));
    GLVideo Again;
    Again.pFilename = Source;
    ASSERT_TRUE(GLVideoLoadAudioEnvelopeCache(&Again));
    ASSERT_EQ(Again.AudioEnvelopeBuckets.Span(), 3u);
    EXPECT_EQ(Again.AudioEnvelopeBuckets.At(0).MinValue, -0.5f);
    EXPECT_EQ(Again.AudioEnvelopeBuckets.At(2).MaxValue, 1.0f);
    EXPECT_TRUE(gc::IsEmpty(Again.AudioEnvelopeBuckets.At(1)));
    EXPECT_TRUE(Again.HasAudioEnvelope());
    EXPECT_EQ(Again.GetAudioEnvelopePreloadProgress(), 1.0);
    const std::uint64_t Empty = Again.TimelineThumbnailRevision;
    ASSERT_TRUE(GLVideoLoadTimelineThumbnailCache(&Again));
    ASSERT_EQ(Again.TimelineThumbnails.size(), 2u);
    EXPECT_EQ(Again.TimelineThumbnails[0].TimeSec, 2.5);
    EXPECT_EQ(Again.TimelineThumbnails[0].Width, 2);
    EXPECT_EQ(Again.TimelineThumbnails[0].PixelsBGRA, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 7, 8}));
    // A revision no other set had, this video's or another's.
    EXPECT_GT(Again.TimelineThumbnailRevision, Empty);
    EXPECT_NE(Again.TimelineThumbnailRevision, Video.TimelineThumbnailRevision);
    EXPECT_EQ(Again.GetTimelineThumbnailPreloadProgress(), 1.0);

    // The envelope file's layout: 49 + P header bytes, then per run its first bucket, its count
    // and 8 bytes per bucket.
    const std::string Bytes = tarvik_test::ReadFile(gc::AudioEnvelopeCachePathForFile(Source));
    EXPECT_EQ(Bytes.size(), 49 + Source.size() + 16 + 3 * 8);
    EXPECT_EQ(Bytes.substr(0, 8), std::string("GLAEC01\0", 8));
    EXPECT_EQ(Bytes[8], 4); // the version

    // A cache of the earlier layout (version 3: one dense list of buckets) is not read, so the
    // envelope is made again and written over it.
    std::string Older = Bytes.substr(0, 49 + Source.size());
    Older[8] = 3;
    for (const Bucket& B : {Bucket{-0.5f, 0.25f}, Bucket{}, Bucket{0.0f, 1.0f}})
        Older.append(reinterpret_cast<const char*>(&B), sizeof B);
    std::uint64_t Three = 3;
    std::memcpy(&Older[41 + Source.size()], &Three, 8);
    tarvik_test::WriteFile(gc::AudioEnvelopeCachePathForFile(Source), Older);
    GLVideo Old;
    Old.pFilename = Source;
    EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Old));
    EXPECT_TRUE(Old.AudioEnvelopeBuckets.empty());
}

TEST_F(cache, SourceChangesInvalidate)
{
    ASSERT_TRUE(GLVideoSaveAudioEnvelopeCache(&Video));
    ASSERT_TRUE(GLVideoSaveTimelineThumbnailCache(&Video));
    // A new modification time.
    const timespec Times[2] = {{0, UTIME_OMIT}, {1000000000, 123}};
    ASSERT_EQ(::utimensat(AT_FDCWD, Source.c_str(), Times, 0), 0);
    GLVideo Touched;
    Touched.pFilename = Source;
    EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Touched));
    EXPECT_FALSE(GLVideoLoadTimelineThumbnailCache(&Touched));
    // Saved again, then the file moves: the new path has no cache.
    ASSERT_TRUE(GLVideoSaveAudioEnvelopeCache(&Video));
    GLVideo Again;
    Again.pFilename = Source;
    EXPECT_TRUE(GLVideoLoadAudioEnvelopeCache(&Again));
    const std::string Moved = Temp / "moved.mkv";
    fs::rename(Source, Moved);
    GLVideo Renamed;
    Renamed.pFilename = Moved;
    EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Renamed));
    // And the old path's cache no longer has a source.
    EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Again));
}

TEST_F(cache, ParametersMustMatch)
{
    ASSERT_TRUE(GLVideoSaveAudioEnvelopeCache(&Video));
    ASSERT_TRUE(GLVideoSaveTimelineThumbnailCache(&Video));
    GLVideo Wider;
    Wider.pFilename = Source;
    Wider.AudioEnvelopeBucketSec = 0.004;
    EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Wider));
    EXPECT_TRUE(Wider.AudioEnvelopeBuckets.empty());

    struct Case
    {
        int W, H, N;
        bool Ok;
    };
    for (const Case& C : {Case{128, 72, 14, true}, Case{128, 72, 20, false}, Case{160, 90, 14, false}}) {
        GLVideo Other;
        Other.pFilename = Source;
        Other.TimelineThumbnailWidth = C.W;
        Other.TimelineThumbnailHeight = C.H;
        Other.TimelineThumbnailCount = C.N;
        EXPECT_EQ(GLVideoLoadTimelineThumbnailCache(&Other), C.Ok) << C.W << "x" << C.H << " " << C.N;
    }

    // An all-empty envelope counts as a miss.
    Video.AudioEnvelopeBuckets = gc::Envelope({{}, {}});
    ASSERT_TRUE(GLVideoSaveAudioEnvelopeCache(&Video));
    GLVideo Empty;
    Empty.pFilename = Source;
    EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Empty));
    EXPECT_EQ(Empty.GetAudioEnvelopePreloadProgress(), 0.0);
}

// An envelope whose buckets a long sound widened is taken for the width it was made for: its
// buckets are that width doubled, and the width held comes with them. Another width, or an
// envelope larger than the bound (as an older file may hold), is made again.
TEST_F(cache, WidenedEnvelopesLoadWithTheirWidthAndOversizedOnesAreMadeAgain)
{
    gc::FileStamp Stamp;
    ASSERT_TRUE(gc::GetVideoFileStamp(Source, Stamp));
    struct Case
    {
        const char* Name;
        double Stored;
        std::size_t Buckets;
        bool Taken;
    };
    const Case Cases[] = {
        {"as asked", 0.002, 10, true},
        {"doubled twice", 0.008, 10, true},
        {"doubled 20 times", 0.002 * 1048576, 10, true},
        {"not a doubling", 0.006, 10, false},
        {"narrower", 0.001, 10, false},
        {"at the bound", 0.002, gc::kMaxEnvelopeCost - 2, true},
        {"past the bound", 0.002, gc::kMaxEnvelopeCost - 1, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const gc::Envelope Buckets(std::vector<Bucket>(C.Buckets, Bucket{-0.1f, 0.1f}));
        gc::Envelope Out;
        double Held = -1;
        EXPECT_EQ(gc::ParseAudioEnvelope(gc::SerializeAudioEnvelope(Source, Stamp, C.Stored, Buckets), Source, Stamp,
                                         0.002, Out, &Held),
                  C.Taken);
        if (C.Taken) {
            EXPECT_EQ(Held, C.Stored);
            EXPECT_EQ(Out.Span(), C.Buckets);
        }
    }
    // Through the object: saved with the width held, loaded with it.
    Video.AudioEnvelopeHeldBucketSec = 0.016;
    ASSERT_TRUE(GLVideoSaveAudioEnvelopeCache(&Video));
    GLVideo Again;
    Again.pFilename = Source;
    ASSERT_TRUE(GLVideoLoadAudioEnvelopeCache(&Again));
    EXPECT_EQ(Again.AudioEnvelopeBucketSec, 0.002);
    EXPECT_EQ(Again.AudioEnvelopeHeldBucketSec, 0.016);
    EXPECT_EQ(Again.GetAudioEnvelopePeak(0.032, 0.048), 1.0f); // bucket 2 of 16 ms
}

TEST_F(cache, ForgedAndTruncatedFilesAreRejected)
{
    gc::FileStamp Stamp;
    ASSERT_TRUE(gc::GetVideoFileStamp(Source, Stamp));
    const gc::Envelope Buckets(std::vector<Bucket>(10, Bucket{-0.1f, 0.1f}));
    const auto Envelope = gc::SerializeAudioEnvelope(Source, Stamp, 0.002, Buckets);
    gc::Envelope Out;
    ASSERT_TRUE(gc::ParseAudioEnvelope(Envelope, Source, Stamp, 0.002, Out));
    EXPECT_EQ(Out.Span(), 10u);
    // The eighth magic byte is not examined.
    auto Marked = Envelope;
    Marked[7] = 'x';
    EXPECT_TRUE(gc::ParseAudioEnvelope(Marked, Source, Stamp, 0.002, Out));
    // Every truncation fails, inside the buckets too.
    for (std::size_t Size = 0; Size < Envelope.size(); Size += 3) {
        const std::vector<std::uint8_t> Cut(Envelope.begin(), Envelope.begin() + static_cast<std::ptrdiff_t>(Size));
        EXPECT_FALSE(gc::ParseAudioEnvelope(Cut, Source, Stamp, 0.002, Out)) << Size;
    }
    // Runs as written: their count, then each run's first bucket and bucket count. Runs that
    // overlap, come out of order, hold nothing or end past the cap are refused, even when the
    // bytes are there; a forged count with few bytes allocates nothing and fails.
    const std::size_t RunsAt = 41 + Source.size();
    const std::vector<std::uint8_t> Head(Envelope.begin(), Envelope.begin() + static_cast<std::ptrdiff_t>(RunsAt));
    auto WithRuns = [&](std::uint64_t RunCount, const std::vector<std::pair<std::uint64_t, std::uint64_t>>& Runs) {
        std::vector<std::uint8_t> Bytes = Head;
        auto Put = [&](std::uint64_t Value) {
            const auto* Raw = reinterpret_cast<const std::uint8_t*>(&Value);
            Bytes.insert(Bytes.end(), Raw, Raw + 8);
        };
        Put(RunCount);
        for (const auto& [First, Count] : Runs) {
            Put(First);
            Put(Count);
            Bytes.resize(Bytes.size() + std::min<std::uint64_t>(Count, gc::kMaxEnvelopeBuckets + 1) * 8, 0);
        }
        return Bytes;
    };
    ASSERT_TRUE(gc::ParseAudioEnvelope(WithRuns(2, {{0, 3}, {1000, 2}}), Source, Stamp, 0.002, Out));
    EXPECT_EQ(Out.Span(), 1002u);
    EXPECT_EQ(Out.GetRuns().size(), 2u);
    const std::uint64_t Cap = gc::kMaxEnvelopeBuckets;
    ASSERT_TRUE(gc::ParseAudioEnvelope(WithRuns(1, {{Cap - 2, 2}}), Source, Stamp, 0.002, Out));
    struct Refused
    {
        const char* Label;
        std::vector<std::uint8_t> Bytes;
    };
    const Refused Cases[] = {
        {"overlapping", WithRuns(2, {{0, 3}, {2, 2}})},
        {"out of order", WithRuns(2, {{1000, 2}, {0, 3}})},
        {"an empty run", WithRuns(2, {{0, 3}, {10, 0}})},
        {"ending past the cap", WithRuns(1, {{Cap - 1, 2}})},
        {"more buckets than the cap", WithRuns(1, {{0, Cap + 1}})},
        {"a run beyond the cap", WithRuns(1, {{1ull << 60, 1}})},
        {"more runs than bytes", WithRuns(1ull << 60, {{0, 3}})},
        // The count is believed only as runs arrive: a file with room for a million runs
        // whose first is broken is refused before any of the others is made.
        {"as many runs as the bytes hold, the first broken", [&] {
             auto Bytes = WithRuns(1u << 20, {{1ull << 60, 1}});
             Bytes.resize(Bytes.size() + (std::size_t(24) << 20), 0);
             return Bytes;
         }()},
        {"a tiny file claiming every run", WithRuns(~0ull, {})},
        {"more buckets than bytes", [&] {
             auto Bytes = WithRuns(1, {{0, 3}});
             const std::uint64_t Lots = 1ull << 60;
             std::memcpy(&Bytes[RunsAt + 16], &Lots, 8);
             return Bytes;
         }()},
    };
    for (const Refused& Case : Cases)
        EXPECT_FALSE(gc::ParseAudioEnvelope(Case.Bytes, Source, Stamp, 0.002, Out)) << Case.Label;

    const gc::ThumbnailRequest Request;
    const auto Thumbs = gc::SerializeTimelineThumbnails(Source, Stamp, Request, Video.TimelineThumbnails);
    std::vector<GLVideo::TimelineThumbnail> List;
    ASSERT_TRUE(gc::ParseTimelineThumbnails(Thumbs, Source, Stamp, Request, List));
    for (std::size_t Size = 0; Size < Thumbs.size(); ++Size) {
        const std::vector<std::uint8_t> Cut(Thumbs.begin(), Thumbs.begin() + static_cast<std::ptrdiff_t>(Size));
        EXPECT_FALSE(gc::ParseTimelineThumbnails(Cut, Source, Stamp, Request, List)) << Size;
    }
    // No records: rejected.
    EXPECT_FALSE(gc::ParseTimelineThumbnails(gc::SerializeTimelineThumbnails(Source, Stamp, Request, {}), Source, Stamp,
                                             Request, List));
    // A record's pixel count past the end of the file.
    auto Long = Thumbs;
    const std::size_t FirstRecord = 52 + Source.size();
    const std::uint64_t Far = 1ull << 40;
    std::memcpy(&Long[FirstRecord + 16], &Far, 8);
    EXPECT_FALSE(gc::ParseTimelineThumbnails(Long, Source, Stamp, Request, List));
    // Truncated files on disk are rejected by the loaders.
    ASSERT_TRUE(GLVideoSaveTimelineThumbnailCache(&Video));
    const std::string File = gc::TimelineThumbnailCachePathForFile(Source);
    fs::resize_file(File, fs::file_size(File) - 3);
    GLVideo Again;
    Again.pFilename = Source;
    EXPECT_FALSE(GLVideoLoadTimelineThumbnailCache(&Again));
    EXPECT_TRUE(Again.TimelineThumbnails.empty());
}

TEST_F(cache, Names)
{
    EXPECT_EQ(gc::AudioEnvelopeCachePathForFile(""),
              (fs::path(AppPaths::AudioEnvelopeCacheDir()) / (Hex(Fnv("unknown")) + ".gaec")).string());
    EXPECT_EQ(gc::TimelineThumbnailCachePathForFile(Source),
              (fs::path(AppPaths::VideoThumbnailCacheDir()) / (Hex(Fnv(Source)) + ".gvtc")).string());
    // The path as written: another spelling of the same file is another cache.
    EXPECT_NE(gc::AudioEnvelopeCachePathForFile(Source),
              gc::AudioEnvelopeCachePathForFile(Temp.Path() + "/./movie.mkv"));
    // Without a file name nothing is saved or loaded.
    GLVideo Nameless;
    Nameless.AudioEnvelopeBuckets = Video.AudioEnvelopeBuckets;
    Nameless.bAudioEnvelopeAvailable = true;
    Nameless.TimelineThumbnails = Video.TimelineThumbnails;
    EXPECT_FALSE(GLVideoSaveAudioEnvelopeCache(&Nameless));
    EXPECT_FALSE(GLVideoSaveTimelineThumbnailCache(&Nameless));
    EXPECT_FALSE(GLVideoLoadAudioEnvelopeCache(&Nameless));
    EXPECT_FALSE(fs::exists(gc::AudioEnvelopeCachePathForFile("")));
}
