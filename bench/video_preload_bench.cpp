// The video's two preloads against the ffmpeg program on the same file, side by side: the
// audio envelope pass against `ffmpeg -i F -vn -f null -`, and the fourteen timeline
// thumbnails against fourteen `ffmpeg -ss T -i F -frames:v 1 -s 128x72 -f null -` runs at the
// same times. Wall time, best of three; ffmpeg is started without a shell.
//   build/bench/video_preload_bench            a 10-minute 1080p file with stereo audio
//   build/bench/video_preload_bench --quick    a 30-second one
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

extern "C" {
#include <libavutil/log.h>
}

#include "bench_args.h"
#include "bench_process.h"
#include "services/app_paths.h"
#include "video/glvideo.h"
#include "video/glvideocache.h"

namespace fs = std::filesystem;
namespace gc = GLVideoCache;

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    av_log_set_level(AV_LOG_ERROR);
    const double Seconds = bQuick ? 30.0 : 600.0;
    const fs::path Root = fs::temp_directory_path() / ("video-preload-bench-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Root.string(), "", (Root / "runtime").string());

    const std::string Path = (Root / "movie.mp4").string();
    const std::string D = std::to_string(Seconds);
    if (!bench::RunProgram(bench::FfmpegArgs({"-f", "lavfi", "-i", "testsrc2=s=1920x1080:r=30:d=" + D, "-f", "lavfi",
                                              "-i", "sine=frequency=440:sample_rate=48000:duration=" + D, "-ac", "2",
                                              "-c:a", "aac", "-c:v", "libx264", "-preset", "ultrafast", "-g", "60",
                                              "-pix_fmt", "yuv420p", Path}))) {
        std::printf("video_preload: could not make the file with ffmpeg\n");
        return 1;
    }

    GLVideo Video;
    Video.pFilename = Path;
    // Every run computes: the caches a run writes are removed first.
    auto Fresh = [&] {
        std::error_code Ignored;
        fs::remove(gc::AudioEnvelopeCachePathForFile(Path), Ignored);
        fs::remove(gc::TimelineThumbnailCachePathForFile(Path), Ignored);
    };
    const double Envelope = bench::BestSeconds(3, [&] {
        Fresh();
        return GLVideoPreloadAudioEnvelope(&Video);
    });
    const double EnvelopeFfmpeg =
        bench::BestSeconds(3, [&] { return bench::RunProgram(bench::FfmpegArgs({"-i", Path, "-vn", "-f", "null", "-"})); });

    const double Thumbnails = bench::BestSeconds(3, [&] {
        Fresh();
        return GLVideoPreloadTimelineThumbnails(&Video);
    });
    const double ThumbnailsFfmpeg = bench::BestSeconds(3, [&] {
        for (int Index = 0; Index < 14; ++Index) {
            const double T = gc::ThumbnailTargetSec(Index, 14, 14, Seconds);
            if (!bench::RunProgram(bench::FfmpegArgs(
                    {"-ss", std::to_string(T), "-i", Path, "-frames:v", "1", "-s", "128x72", "-f", "null", "-"})))
                return false;
        }
        return true;
    });

    std::printf("video_preload envelope (%.0f s of 1080p with stereo audio): ours %.3f s, ffmpeg -vn %.3f s\n",
                Seconds, Envelope, EnvelopeFfmpeg);
    std::printf("video_preload thumbnails (14 of 128 x 72): ours %.3f s, ffmpeg 14 runs %.3f s\n", Thumbnails,
                ThumbnailsFfmpeg);
    std::printf("ratio video_preload envelope ours/ffmpeg=%.3f\n", Envelope / EnvelopeFfmpeg);
    std::printf("ratio video_preload thumbnails ours/ffmpeg=%.3f\n", Thumbnails / ThumbnailsFfmpeg);

    AppPaths::SetDefaultRoots("", "", "");
    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
    return 0;
}
