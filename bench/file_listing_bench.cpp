// The file browser's listing of one large directory (RefreshFileList, run on the UI thread,
// so its time is the frame it stalls) against GNU ls -l on the same directory in the same run.
//   build/bench/file_listing_bench [COUNT]     (default 100,000 files)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "files/glfilesystembrowser.h"
#include "listing_bench_util.h"

namespace {

using listing_bench::MedianMs;

namespace fs = std::filesystem;

void Populate(const std::string& Directory, int Count)
{
    fs::create_directories(Directory);
    for (int Index = 0; Index < Count; ++Index) {
        const std::string Path = Directory + "/file" + std::to_string(Index) + ".dat";
        const int Descriptor = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (Descriptor >= 0) {
            (void)!::write(Descriptor, "x", 1);
            ::close(Descriptor);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    const int Count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 100000;
    const char* Base = std::getenv("TMPDIR");
    const std::string Directory =
        std::string(Base && *Base ? Base : "/tmp") + "/tarvik-file-listing-bench-" + std::to_string(::getpid());
    Populate(Directory, Count);

    GLFileSystemBrowser Browser(1);
    if (!Browser.Init()) {
        std::fprintf(stderr, "file_listing_bench: the browser did not initialise\n");
        return 1;
    }
    Browser.OpenDirectory(Directory);
    Browser.Refresh();
    constexpr int kRuns = 5;
    // SetFilterPattern runs RefreshFileList: read, stat, sort and hand the rows to the view.
    const double Ours = MedianMs([&] { Browser.SetFilterPattern("*"); }, kRuns);
    const std::size_t Listed = Browser.GetEntries().size();
    const double Ls = MedianMs([&] { listing_bench::RunDrained({"ls", "-l", Directory.c_str()}); }, kRuns);
    Browser.Destroy();

    std::printf("entries %zu: browser %.1f ms (the frame it stalls), ls -l %.1f ms (medians of %d)\n", Listed, Ours,
                Ls, kRuns);
    std::printf("ratio file_listing browser/ls=%.2f browser_ms=%.1f ls_ms=%.1f\n", Ls > 0 ? Ours / Ls : 0.0, Ours, Ls);
    std::error_code Ec;
    fs::remove_all(Directory, Ec);
    return Listed == static_cast<std::size_t>(Count) ? 0 : 1;
}
