// The local transfer worker against cp -r --reflink=never, side by side in one run: one big
// file and a tree of small files, each copied to a second directory on the same file system
// (a copy, not a rename) and to the shared-memory tmpfs. Runs alternate, the median of three
// counts, every destination is removed before a run and compared byte for byte after it.
//   build/bench/transfer_copy_bench [--quick] [--drop-caches]
//     (--quick: 64 MiB and 1,000 files; --drop-caches: cold caches before every run, as root)
// Run from a directory on the file system to measure (the build tree by default).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "commander/divazaduvudops_plan.h"
#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool gDropCaches = false;

double Seconds(Clock::duration Duration)
{
    return std::chrono::duration<double>(Duration).count();
}

void DropCaches()
{
    if (gDropCaches && std::system("sync; echo 3 > /proc/sys/vm/drop_caches") != 0)
        std::fprintf(stderr, "could not drop caches\n");
}

std::string MakeTempDir(const std::string& Base)
{
    std::string Pattern = Base + "/transfer-copy-bench.XXXXXX";
    if (!::mkdtemp(Pattern.data())) {
        std::perror("mkdtemp");
        std::exit(1);
    }
    return Pattern;
}

void WriteRandomFile(const std::string& Path, std::uint64_t Size, std::uint32_t Seed)
{
    std::ofstream Out(Path, std::ios::binary);
    std::vector<std::uint32_t> Block(static_cast<std::size_t>(std::min<std::uint64_t>(Size / 4 + 1, 1 << 16)));
    std::uint32_t State = Seed * 2654435761u + 1;
    for (std::uint64_t Done = 0; Done < Size;) {
        for (std::uint32_t& Word : Block) {
            State ^= State << 13;
            State ^= State >> 17;
            State ^= State << 5;
            Word = State;
        }
        const std::uint64_t Count = std::min<std::uint64_t>(Size - Done, Block.size() * 4);
        Out.write(reinterpret_cast<const char*>(Block.data()), static_cast<std::streamsize>(Count));
        Done += Count;
    }
}

bool SameFile(const fs::path& A, const fs::path& B)
{
    std::ifstream InA(A, std::ios::binary), InB(B, std::ios::binary);
    if (!InA || !InB)
        return false;
    static std::vector<char> BufferA(1 << 20), BufferB(1 << 20);
    for (;;) {
        InA.read(BufferA.data(), static_cast<std::streamsize>(BufferA.size()));
        InB.read(BufferB.data(), static_cast<std::streamsize>(BufferB.size()));
        if (InA.gcount() != InB.gcount())
            return false;
        if (InA.gcount() == 0)
            return true;
        if (std::memcmp(BufferA.data(), BufferB.data(), static_cast<std::size_t>(InA.gcount())) != 0)
            return false;
    }
}

bool SameTree(const fs::path& Source, const fs::path& Copy)
{
    if (fs::is_regular_file(Source))
        return SameFile(Source, Copy);
    std::size_t Count = 0;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Source)) {
        const fs::path Other = Copy / fs::relative(Entry.path(), Source);
        if (Entry.is_regular_file() ? !SameFile(Entry.path(), Other) : !fs::is_directory(Other))
            return false;
        ++Count;
    }
    std::size_t CopyCount = 0;
    for ([[maybe_unused]] const fs::directory_entry& Entry : fs::recursive_directory_iterator(Copy))
        ++CopyCount;
    return Count == CopyCount;
}

struct OursRun
{
    double Seconds = 0;
    double FirstBytesSeconds = -1; // first snapshot with bytes done
    double ScanSeconds = -1;       // until the totals are known
};

OursRun RunOurs(const fs::path& Source, const fs::path& Destination)
{
    DIVazaduvudTransferPlan Plan;
    std::string Error;
    const DIVazaduvudOperationEntry Entry{Source.filename().native(), Source.native(), fs::is_directory(Source)};
    if (!DIVazaduvudBuildTransferPlan({Entry}, Destination.native(), Destination.parent_path(), false,
                                      DIVazaduvudTransferConflictPolicy::Ask, Plan, Error)) {
        std::fprintf(stderr, "plan refused: %s\n", Error.c_str());
        std::exit(1);
    }
    auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "Commander");
    OursRun Run;
    const auto Start = Clock::now();
    std::thread Worker([Job, Plan] { RunDIVazaduvudTransferJob(Job, Plan); });
    while (!Job->IsFinished()) {
        const DIVazaduvudTransferUiSnapshot Snapshot = Job->MakeUiSnapshot();
        if (Run.ScanSeconds < 0 && Snapshot.TotalItems > 0)
            Run.ScanSeconds = Seconds(Clock::now() - Start);
        if (Run.FirstBytesSeconds < 0 && Snapshot.DoneBytes > 0)
            Run.FirstBytesSeconds = Seconds(Clock::now() - Start);
        std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
    Worker.join();
    Run.Seconds = Seconds(Clock::now() - Start);
    if (!Job->MakeUiSnapshot().bSucceeded) {
        std::fprintf(stderr, "transfer failed: %s\n", Job->MakeUiSnapshot().MessageText.c_str());
        std::exit(1);
    }
    return Run;
}

double RunCp(const fs::path& Source, const fs::path& Destination)
{
    const std::string Command = "cp -r --reflink=never '" + Source.native() + "' '" + Destination.native() + "'";
    const auto Start = Clock::now();
    if (std::system(Command.c_str()) != 0) {
        std::fprintf(stderr, "cp failed\n");
        std::exit(1);
    }
    return Seconds(Clock::now() - Start);
}

double Median(std::vector<double> Values)
{
    std::sort(Values.begin(), Values.end());
    return Values.empty() ? -1 : Values[Values.size() / 2];
}

void NoSound() {}

void Measure(const char* Case, const char* Where, const fs::path& Source, const fs::path& DestinationRoot,
             std::uint64_t Bytes)
{
    const fs::path Destination = DestinationRoot / "out";
    std::vector<double> Ours, Cp, FirstBytes, Scan;
    const auto MeasureStart = Clock::now();
    for (int Round = 0; Round < 3; ++Round) {
        fs::remove_all(Destination);
        DropCaches();
        const OursRun Run = RunOurs(Source, Destination);
        if (!SameTree(Source, Destination)) {
            std::fprintf(stderr, "our copy differs (%s/%s)\n", Case, Where);
            std::exit(1);
        }
        Ours.push_back(Run.Seconds);
        FirstBytes.push_back(Run.FirstBytesSeconds);
        Scan.push_back(Run.ScanSeconds);
        fs::remove_all(Destination);
        DropCaches();
        Cp.push_back(RunCp(Source, Destination));
        if (!SameTree(Source, Destination)) {
            std::fprintf(stderr, "cp's copy differs (%s/%s)\n", Case, Where);
            std::exit(1);
        }
    }
    fs::remove_all(Destination);
    std::fprintf(stderr, "%s/%s measured in %.1f s\n", Case, Where, Seconds(Clock::now() - MeasureStart));
    const double MiB = static_cast<double>(Bytes) / (1024.0 * 1024.0);
    const double OursRate = MiB / Median(Ours);
    const double CpRate = MiB / Median(Cp);
    std::printf("%-6s %-8s ours %9.1f MiB/s  cp %9.1f MiB/s  first bytes after %.2f ms  scan %.2f ms\n", Case,
                Where, OursRate, CpRate, Median(FirstBytes) * 1000.0, Median(Scan) * 1000.0);
    std::printf("ratio transfer_copy %s/%s ours/cp=%.3f\n", Case, Where, OursRate / CpRate);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    bool bQuick = false;
    for (int Index = 1; Index < argc; ++Index) {
        if (std::strcmp(argv[Index], "--quick") == 0)
            bQuick = true;
        else if (std::strcmp(argv[Index], "--drop-caches") == 0)
            gDropCaches = true;
    }
    divazaduvudtransfer_internal::SetCompletionSound(&NoSound);
    const std::uint64_t BigBytes = bQuick ? (64ull << 20) : (1ull << 30);
    const int SmallFiles = bQuick ? 1000 : 10000;
    const int SmallDirectories = 100;

    const std::string Here = MakeTempDir(fs::current_path().native());
    const std::string Shm = MakeTempDir("/dev/shm");
    const fs::path Big = fs::path(Here) / "big.bin";
    const fs::path Small = fs::path(Here) / "small";
    WriteRandomFile(Big, BigBytes, 1);
    for (int Index = 0; Index < SmallFiles; ++Index) {
        const fs::path Directory = Small / std::string("d").append(std::to_string(Index % SmallDirectories));
        fs::create_directories(Directory);
        WriteRandomFile(Directory / std::string("f").append(std::to_string(Index)), 4096, static_cast<std::uint32_t>(Index + 2));
    }
    const fs::path SameFs = fs::path(Here) / "dest";
    fs::create_directories(SameFs);
    std::printf("transfer_copy: %llu MiB file, %d files of 4 KiB in %d directories; %s caches\n",
                static_cast<unsigned long long>(BigBytes >> 20), SmallFiles, SmallDirectories,
                gDropCaches ? "cold" : "warm");
    Measure("big", "samefs", Big, SameFs, BigBytes);
    Measure("big", "tmpfs", Big, Shm, BigBytes);
    Measure("small", "samefs", Small, SameFs, static_cast<std::uint64_t>(SmallFiles) * 4096);
    Measure("small", "tmpfs", Small, Shm, static_cast<std::uint64_t>(SmallFiles) * 4096);
    fs::remove_all(Here);
    fs::remove_all(Shm);
    return 0;
}
