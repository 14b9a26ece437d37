// The file browser's and the file dialog's listing of one large directory (both run on the UI
// thread, so their time is the frame they stall) against GNU ls -l on the same directory in
// the same run.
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

#include "bench_args.h"
#include "files/glfiledialogpanel.h"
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
    const bench::Args Args(argc, argv, {}, false, "COUNT");
    if (Args.Operands().size() > 1)
        Args.Refuse("one COUNT at most");
    const std::string Given = Args.Operands().empty() ? "100000" : Args.Operands()[0];
    const int Count = std::atoi(Given.c_str());
    if (Count < 1 || Given.find_first_not_of("0123456789") != std::string::npos)
        Args.Refuse("COUNT is a whole number of files, at least 1, not '" + Given + "'");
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

    // The dialog: read, stat, canonicalise, sort and rebuild the table model's rows.
    GLFileDialogPanel Dialog(2);
    if (!Dialog.Init()) {
        std::fprintf(stderr, "file_listing_bench: the dialog did not initialise\n");
        return 1;
    }
    Dialog.OpenAtPath(Directory);
    const double DialogMs = MedianMs([&] { Dialog.RefreshDirectoryListing(); }, kRuns);
    const std::size_t DialogListed = Dialog.GetEntries().size();
    Dialog.Destroy();

    std::printf("entries %zu: browser %.1f ms (the frame it stalls), ls -l %.1f ms (medians of %d)\n", Listed, Ours,
                Ls, kRuns);
    std::printf("ratio file_listing browser/ls=%.2f browser_ms=%.1f ls_ms=%.1f\n", Ls > 0 ? Ours / Ls : 0.0, Ours, Ls);
    std::printf("entries %zu: dialog %.1f ms (the frame it stalls)\n", DialogListed, DialogMs);
    std::printf("ratio file_listing dialog/ls=%.2f dialog_ms=%.1f ls_ms=%.1f\n", Ls > 0 ? DialogMs / Ls : 0.0, DialogMs,
                Ls);
    std::error_code Ec;
    fs::remove_all(Directory, Ec);
    return Listed == static_cast<std::size_t>(Count) && DialogListed == static_cast<std::size_t>(Count) ? 0 : 1;
}
