// The deck's duration probe against the ffprobe program over the same files: 500 files (a
// third each ogg, mp3 and flac; copies of one 2 s sine per type made by ffmpeg) probed one
// after the other as the scan job does, first with an empty duration cache, then again with the
// cache filled, against a loop of
//   ffprobe -v error -show_entries format=duration -of csv=p=0 -o /dev/null <file>
// started without a shell, one run per file (its start-up is part of what a scan of files
// costs it).
//   build/bench/deck_duration_bench            500 files
//   build/bench/deck_duration_bench --quick    50 files
// Prints "ratio deck_duration files=N ours_fps=X cached_fps=Y ffprobe_fps=Z ours/ffprobe=W"
// (files per second; above 1 means ours is faster).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
}

#include "bench_args.h"
#include "bench_process.h"
#include "deck_ui/gldeckpanel_scan.h"

namespace fs = std::filesystem;

namespace {

class DurationBenchCache final : public DesktopMediaService::DurationCache
{
public:
    bool Get(const std::string& Path, std::string& OutText) const override
    {
        const std::lock_guard<std::mutex> Lock(Mutex);
        const auto It = Texts.find(Path);
        if (It == Texts.end())
            return false;
        OutText = It->second;
        return true;
    }
    void Store(const std::string& Path, const std::string& Text) override
    {
        const std::lock_guard<std::mutex> Lock(Mutex);
        Texts[Path] = Text;
    }

private:
    mutable std::mutex Mutex;
    std::map<std::string, std::string> Texts;
};

double DurationBenchSeconds(const std::function<bool()>& Work)
{
    const auto Start = std::chrono::steady_clock::now();
    if (!Work())
        return -1.0;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Count = bQuick ? 50 : 500;
    av_log_set_level(AV_LOG_ERROR);

    const fs::path Scratch =
        fs::temp_directory_path() / ("tarvik-deck-duration-bench-" + std::to_string(::getpid()));
    fs::create_directories(Scratch);
    int Status = 1;
    const char* const Types[] = {"ogg", "mp3", "flac"};
    bool bMade = true;
    for (const char* Type : Types)
        bMade = bMade && bench::RunProgram(bench::FfmpegArgs(
                             {"-f", "lavfi", "-i", "sine=frequency=440:duration=2", (Scratch / "src.").string() + Type}));
    std::vector<std::string> Files;
    for (int I = 0; bMade && I < Count; ++I) {
        const char* Type = Types[I % 3];
        const fs::path File = Scratch / ("track" + std::to_string(I) + "." + Type);
        std::error_code Error;
        fs::copy_file((Scratch / "src.").string() + Type, File, Error);
        bMade = !Error;
        Files.push_back(File.string());
    }
    if (!bMade) {
        std::fprintf(stderr, "ffmpeg could not make the files\n");
    } else {
        DurationBenchCache Cache;
        const auto Ours = [&] {
            for (const std::string& File : Files)
                if (gldeckpanel_detail::ProbeDurationTextOfFile(File, &Cache, nullptr) == "--:--")
                    return false;
            return true;
        };
        const double OursS = DurationBenchSeconds(Ours);
        const double CachedS = DurationBenchSeconds(Ours);
        const double FfprobeS = DurationBenchSeconds([&] {
            for (const std::string& File : Files)
                if (!bench::RunProgram({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                                        "csv=p=0", "-o", "/dev/null", File}))
                    return false;
            return true;
        });
        if (OursS > 0 && CachedS > 0 && FfprobeS > 0) {
            std::printf("ratio deck_duration files=%d ours_fps=%.1f cached_fps=%.1f ffprobe_fps=%.1f "
                        "ours/ffprobe=%.3f\n",
                        Count, Count / OursS, Count / CachedS, Count / FfprobeS, FfprobeS / OursS);
            Status = 0;
        } else {
            std::fprintf(stderr, "a probe failed\n");
        }
    }
    std::error_code Ignored;
    fs::remove_all(Scratch, Ignored);
    return Status;
}
