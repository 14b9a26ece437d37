// Outside bytes as a video file opened by name, as a user's file is: the audio envelope and
// the timeline thumbnail preloads decode it through their own passes, store what they found
// and write their cache files. Nothing may crash, leak or hold more than its rules allow: an
// envelope within the bucket cap that answers its queries, thumbnails of the size asked.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "fuzz_check.h"
#include "quiet_ffmpeg.h"
#include "services/app_paths.h"
#include "video/glvideo.h"
#include "video/glvideocache.h"
#include "work_folder.h"

namespace gc = GLVideoCache;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    QuietFfmpeg();
    static const std::string Path = [] {
        const std::filesystem::path& Root = FuzzWorkFolder("video-preloads");
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots(Root.string(), "", (Root / "runtime").string());
        return (Root / "clip.mkv").string();
    }();
    {
        std::ofstream File(Path, std::ios::binary | std::ios::trunc);
        File.write(reinterpret_cast<const char*>(Data), static_cast<std::streamsize>(Size));
        FUZZ_CHECK(File.good());
    }

    GLVideo Video;
    Video.pFilename = Path;
    Video.TimelineThumbnailWidth = 16;
    Video.TimelineThumbnailHeight = 9;
    Video.TimelineThumbnailCount = 4;
    if (GLVideoPreloadAudioEnvelope(&Video)) {
        FUZZ_CHECK(Video.HasAudioEnvelope());
        const std::size_t Span = Video.AudioEnvelopeBuckets.Span();
        FUZZ_CHECK(Span >= 1 && Span <= gc::kMaxEnvelopeBuckets);
        // Bounded by the sound decoded, whatever the file claims: in memory and in its cache
        // file (8 bytes a unit, past a header and the path).
        const std::size_t Budget = gc::EnvelopeBudget(Video.AudioEnvelopeBuckets.DecodedFrames());
        FUZZ_CHECK(gc::EnvelopeCost(Video.AudioEnvelopeBuckets) <= Budget && Budget <= gc::kMaxEnvelopeCost);
        FUZZ_CHECK(gc::IsDoubledWidth(Video.AudioEnvelopeHeldBucketSec, Video.AudioEnvelopeBucketSec));
        std::error_code Missing;
        const std::uintmax_t CacheBytes =
            std::filesystem::file_size(gc::AudioEnvelopeCachePathForFile(Path), Missing);
        FUZZ_CHECK(Missing || CacheBytes <= 8 * Budget + 1024 + Path.size());
        const double End = static_cast<double>(Span) * Video.AudioEnvelopeHeldBucketSec;
        std::vector<GLVideo::AudioEnvelopeBucket> Out;
        double Start = 0, Width = 0;
        Video.CopyAudioEnvelopeLod(0.0, End, 100, Out, Start, Width);
        FUZZ_CHECK(Out.size() <= 201);
        for (const double At : {0.0, End / 3, End / 2, End - 0.01}) {
            const float Peak = Video.GetAudioEnvelopePeak(At, At + 0.5);
            FUZZ_CHECK(Peak == -1.0f || (Peak >= 0.0f && Peak <= 1.0f));
        }
        // What was saved loads back as the same envelope.
        GLVideo Again;
        Again.pFilename = Path;
        if (GLVideoLoadAudioEnvelopeCache(&Again))
            FUZZ_CHECK(Again.AudioEnvelopeBuckets.Span() == Span &&
                       Again.AudioEnvelopeHeldBucketSec == Video.AudioEnvelopeHeldBucketSec);
    }
    if (GLVideoPreloadTimelineThumbnails(&Video)) {
        std::vector<GLVideo::TimelineThumbnail> List;
        std::uint64_t Revision = 0;
        FUZZ_CHECK(Video.CopyTimelineThumbnails(List, Revision));
        FUZZ_CHECK(List.size() <= 4);
        for (const GLVideo::TimelineThumbnail& Thumbnail : List)
            FUZZ_CHECK(Thumbnail.PixelsBGRA.size() == 16u * 9 * 4 && Thumbnail.TimeSec >= 0.0);
    }
    Video.Destroy();
    return 0;
}
