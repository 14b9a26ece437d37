// The streaming bridge's H.264 send path against the ffmpeg program on the same pictures: 300
// raw BGRA 1920 x 1080 frames of testsrc2 (made once by ffmpeg into a scratch file) through
// InitEncoder's fast bilinear converter and low-delay libx264 encoder, against
//   ffmpeg -f rawvideo -pix_fmt bgra -s 1920x1080 -r 30 -i frames.raw -c:v libx264
//     -preset ultrafast -tune zerolatency -x264-params repeat-headers=1:scenecut=0
//     -b:v 6220800 -g 60 -bf 0 -f null -
// started without a shell. Both read the same file (ours through a mapping, so both come from
// the page cache); ffmpeg's time includes its start-up. Best of three runs each, the sides
// taking turns.
//   build/bench/bridge_encode_bench            300 frames
//   build/bench/bridge_encode_bench --quick    30 frames
// Prints "ratio bridge_encode size=1920x1080 ours_fps=X ffmpeg_fps=Y ours/ffmpeg=Z" (frame
// rates; above 1 means ours is faster) and "cpu bridge_encode ours_s=A ffmpeg_s=B" (user and
// system seconds of the best run of each side, every thread).
#include <sys/mman.h>
#include <sys/resource.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

extern "C" {
#include <libavutil/log.h>
#include <libavutil/pixfmt.h>
}

#include "bench_args.h"
#include "bench_process.h"
#include "services/app_paths.h"
#include "stream/rtc_video_bridge.h"
#include "stream/rtc_video_bridge_internal.h"

namespace fs = std::filesystem;

namespace {

constexpr int kBridgeBenchWidth = 1920;
constexpr int kBridgeBenchHeight = 1080;
constexpr std::size_t kBridgeBenchFrameBytes = std::size_t(kBridgeBenchWidth) * kBridgeBenchHeight * 4;

double BridgeBenchCpuSeconds(int Who)
{
    rusage Usage{};
    ::getrusage(Who, &Usage);
    const auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) / 1e6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
}

struct BridgeBenchRun
{
    double Wall = -1;
    double Cpu = -1;
};

// Every frame of the mapping through a fresh bridge's encoder, the packets thrown away.
bool BridgeBenchOurs(const unsigned char* Frames, int Count)
{
    std::shared_ptr<RTC::RTCVideoBridge> Bridge = RTC::RTCVideoBridge::Create();
    std::string Error;
    if (!RTC::RTCVideoBridgeTestAccess::InitEncoder(*Bridge, kBridgeBenchWidth, kBridgeBenchHeight, 30.0,
                                                    AV_PIX_FMT_BGRA, &Error)) {
        std::fprintf(stderr, "InitEncoder: %s\n", Error.c_str());
        return false;
    }
    RTC::RTCVideoBridge::RuntimeState& State = RTC::RTCVideoBridgeTestAccess::Runtime(*Bridge);
    std::vector<std::uint8_t> Packets;
    for (int I = 0; I < Count; ++I) {
        Packets.clear();
        if (!RTC::BridgeTesting::EncodeVideoFrame(State, Frames + std::size_t(I) * kBridgeBenchFrameBytes,
                                                  kBridgeBenchWidth * 4, kBridgeBenchHeight, I, Packets, &Error)) {
            std::fprintf(stderr, "encode: %s\n", Error.c_str());
            return false;
        }
    }
    Packets.clear();
    return RTC::BridgeTesting::EncodeVideoFrame(State, nullptr, 0, 0, 0, Packets, &Error);
}

bool BridgeBenchFfmpeg(const std::string& Raw)
{
    return bench::RunProgram(bench::FfmpegArgs({"-f", "rawvideo", "-pix_fmt", "bgra", "-s", "1920x1080", "-r", "30",
                                                "-i", Raw, "-c:v", "libx264", "-preset", "ultrafast", "-tune",
                                                "zerolatency", "-x264-params", "repeat-headers=1:scenecut=0", "-b:v",
                                                "6220800", "-g", "60", "-bf", "0", "-f", "null", "-"}));
}

template <typename F> BridgeBenchRun BridgeBenchTime(int Who, F&& Work)
{
    const double Cpu = BridgeBenchCpuSeconds(Who);
    const auto Start = std::chrono::steady_clock::now();
    if (!Work())
        return {};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(),
            BridgeBenchCpuSeconds(Who) - Cpu};
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Count = bQuick ? 30 : 300;
    av_log_set_level(AV_LOG_ERROR);

    const fs::path Scratch = fs::temp_directory_path() / ("tarvik-bridge-encode-bench-" + std::to_string(::getpid()));
    fs::create_directories(Scratch);
    // The bridge's log goes to the scratch folder, not the project's runtime folder.
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Scratch.string(), "", (Scratch / "runtime").string());
    const std::string Raw = (Scratch / "frames.raw").string();
    int Status = 1;
    if (!bench::RunProgram(bench::FfmpegArgs({"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-frames:v",
                                              std::to_string(Count), "-pix_fmt", "bgra", "-f", "rawvideo", Raw}))) {
        std::fprintf(stderr, "ffmpeg could not make the frames\n");
    } else if (const int Fd = ::open(Raw.c_str(), O_RDONLY | O_CLOEXEC); Fd >= 0) {
        const std::size_t Bytes = kBridgeBenchFrameBytes * std::size_t(Count);
        void* Map = fs::file_size(Raw) == Bytes ? ::mmap(nullptr, Bytes, PROT_READ, MAP_SHARED, Fd, 0) : MAP_FAILED;
        ::close(Fd);
        if (Map != MAP_FAILED) {
            const auto* Frames = static_cast<const unsigned char*>(Map);
            BridgeBenchRun Ours{1e30, 1e30}, Theirs{1e30, 1e30};
            bool bOk = true;
            for (int Run = 0; Run < 3 && bOk; ++Run) {
                const BridgeBenchRun A = BridgeBenchTime(RUSAGE_SELF, [&] { return BridgeBenchOurs(Frames, Count); });
                const BridgeBenchRun B = BridgeBenchTime(RUSAGE_CHILDREN, [&] { return BridgeBenchFfmpeg(Raw); });
                bOk = A.Wall >= 0 && B.Wall >= 0;
                if (A.Wall < Ours.Wall)
                    Ours = A;
                if (B.Wall < Theirs.Wall)
                    Theirs = B;
            }
            ::munmap(Map, Bytes);
            if (bOk) {
                const double OurFps = Count / Ours.Wall, TheirFps = Count / Theirs.Wall;
                std::printf("ratio bridge_encode size=1920x1080 ours_fps=%.1f ffmpeg_fps=%.1f ours/ffmpeg=%.3f\n",
                            OurFps, TheirFps, OurFps / TheirFps);
                std::printf("cpu bridge_encode ours_s=%.2f ffmpeg_s=%.2f\n", Ours.Cpu, Theirs.Cpu);
                Status = 0;
            }
        }
    }
    std::error_code Ignored;
    fs::remove_all(Scratch, Ignored);
    return Status;
}
