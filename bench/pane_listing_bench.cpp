// Pane listings through the forked probe against ls -la on the same directories, and the
// cost of an empty probe (fork and pipe alone). Its own main: one run prints every figure.
//   build/bench/pane_listing_bench [--quick]    (--quick: 1,000 and 10,000 entries only)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "bench_args.h"
#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudpane_internal.h"
#include "listing_bench_util.h"

namespace {

using listing_bench::MedianMs;

namespace fs = std::filesystem;

// Makes a one-byte file. A failed open is passed over silently here and shows up later as a wrong
// entry count in main.
void Touch(const std::string& Path)
{
    const int Descriptor = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (Descriptor >= 0) {
        (void)!::write(Descriptor, "x", 1);
        ::close(Descriptor);
    }
}

// Count files, or with bMixed a third each of files, directories and links.
void Populate(const std::string& Directory, int Count, bool bMixed)
{
    fs::create_directories(Directory);
    // In a mixed directory, index 0 is a file, 1 a directory and 2 a link to entry0.dat. Index - 2
    // lands on the file of the same group of three, and the relative target resolves inside the
    // directory, so no link dangles. For 10,000 entries that makes 3,334 files, 3,333 directories
    // and 3,333 links.
    for (int Index = 0; Index < Count; ++Index) {
        const std::string Path = Directory + "/entry" + std::to_string(Index) + ".dat";
        if (!bMixed || Index % 3 == 0)
            Touch(Path);
        else if (Index % 3 == 1)
            fs::create_directory(Path);
        else
            fs::create_symlink("entry" + std::to_string(Index - 2) + ".dat", Path);
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const char* Base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp; the process ID keeps simultaneous runs out of
    // each other's trees.
    const std::string Root = std::string(Base && *Base ? Base : "/tmp") + "/tarvik-pane-bench-" + std::to_string(::getpid());
    struct Case
    {
        std::string Label;
        int Count;
        bool bMixed;
    };
    std::vector<Case> Cases = {{"files", 1000, false}, {"files", 10000, false}, {"mixed", 10000, true}};
    if (!bQuick)
        Cases.push_back({"files", 100000, false});
    constexpr int kRuns = 5;

    std::printf("%-8s %8s %12s %10s %14s\n", "kind", "entries", "ours_ms", "ls_ms", "answer_bytes");
    for (const Case& C : Cases) {
        // Label and count together must be unique among the cases: two that shared a directory
        // would mix their entries and spoil the count checked below.
        const std::string Directory = Root + "/" + C.Label + std::to_string(C.Count);
        Populate(Directory, C.Count, C.bMixed);
        std::size_t Entries = 0;
        const double Ours = MedianMs(
            [&] {
                // Path, selection, list and marks start afresh in each run, so none inherits state
                // from the one before. Entries keeps the last run's size for the check after the
                // timings.
                std::string Current = Directory, Selected;
                std::vector<DIVazaduvudEntry> List;
                std::set<std::string> Marks;
                std::string Message;
                DIVazaduvudRefreshPaneEntries(Current, Selected, List, Marks, DIVazaduvudSortNameAsc, {}, &Message);
                Entries = List.size();
            },
            kRuns);
        const double Ls = MedianMs(
            [&] { listing_bench::RunDrained({"ls", "-la", "--time-style=+%Y-%m-%d %H:%M", Directory.c_str()}); }, kRuns);
        // Built once more outside both timings, only to report its size.
        const std::size_t AnswerBytes =
            divazaduvudpane_internal::ListDirectoryAnswer(Directory, {}, {}, DIVazaduvudSortNameAsc, {}).size();
        std::printf("%-8s %8d %12.2f %10.2f %14zu\n", C.Label.c_str(), C.Count, Ours, Ls, AnswerBytes);
        std::printf("ratio pane_listing %d%s ours/ls=%.2f\n", C.Count, C.bMixed ? " mixed" : "", Ours / Ls);
        // The list should hold one row more than was created, so 1,000 files must give 1,001. A
        // mismatch prints a warning and the remaining cases still run.
        if (Entries != static_cast<std::size_t>(C.Count) + 1)
            std::printf("warning: listed %zu entries\n", Entries);
    }
    // The probe's work is just an empty JSON object, which leaves the fixed cost that every probed
    // listing pays as well.
    const double Empty = MedianMs(
        [] {
            nlohmann::json Result;
            divazaduvudpane_internal::RunFilesystemProbe([] { return nlohmann::json::object(); }, Result, nullptr);
        },
        51);
    std::printf("empty probe (fork and pipe alone): %.3f ms\n", Empty);
    std::error_code Ignored;
    // The trees of all cases stay on disk until here. With the error code passed in, a failed
    // removal does not throw after the figures are out.
    fs::remove_all(Root, Ignored);
    return 0;
}
