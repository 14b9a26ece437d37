// The local transfer worker against cp, side by side in one run: one big file and a tree of
// small files, each copied to a second directory on the same file system (a copy, not a
// rename) and to the shared-memory tmpfs, against cp -r --reflink=never; and a mixed tree
// against cp -a on the same file system: about 2 GB in some 20,000 entries, big, middling,
// small and empty files, a sparse file, links (dangling ones and a loop among them), odd
// names and modes. Runs alternate, the median of three counts, every destination is removed
// and dirty pages are written back before a run, and each copy is compared after it (content;
// for the mixed tree also types, link targets, modes, modification times and holes).
//   build/bench/transfer_copy_bench [--quick] [--drop-caches] [--tree-only]
//     (--quick: 64 MiB, 1,000 files and a tree of about 200 MB; --drop-caches: cold caches
//     before every run, as root; --tree-only: the mixed tree alone)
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

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "bench_args.h"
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

// Written back first, so no run pays for the one before it.
void DropCaches()
{
    ::sync();
    if (gDropCaches && std::system("echo 3 > /proc/sys/vm/drop_caches") != 0)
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

// Every entry below Source matches its counterpart below Copy by Same, and Copy holds no other.
bool TreesMatch(const fs::path& Source, const fs::path& Copy, bool (*Same)(const fs::path&, const fs::path&))
{
    std::size_t Count = 0;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Source)) {
        if (!Same(Entry.path(), Copy / Entry.path().lexically_relative(Source))) {
            std::fprintf(stderr, "differs: %s\n", Entry.path().c_str());
            return false;
        }
        ++Count;
    }
    std::size_t CopyCount = 0;
    for ([[maybe_unused]] const fs::directory_entry& Entry : fs::recursive_directory_iterator(Copy))
        ++CopyCount;
    return Count == CopyCount;
}

bool SameContent(const fs::path& Source, const fs::path& Copy)
{
    return fs::is_regular_file(Source) ? SameFile(Source, Copy) : fs::is_directory(Copy);
}

bool SameTree(const fs::path& Source, const fs::path& Copy)
{
    return fs::is_regular_file(Source) ? SameFile(Source, Copy) : TreesMatch(Source, Copy, &SameContent);
}

// Without following links: the same type, link target, bits and modification time, the same
// content, and no more blocks than the source (holes kept, within 64 KiB).
bool SameEntry(const fs::path& Source, const fs::path& Copy)
{
    struct stat From{}, To{};
    if (::lstat(Source.c_str(), &From) != 0 || ::lstat(Copy.c_str(), &To) != 0)
        return false;
    if ((From.st_mode & S_IFMT) != (To.st_mode & S_IFMT) ||
        (!S_ISLNK(From.st_mode) && (From.st_mode & 07777) != (To.st_mode & 07777)) ||
        From.st_mtim.tv_sec != To.st_mtim.tv_sec || From.st_mtim.tv_nsec != To.st_mtim.tv_nsec)
        return false;
    if (S_ISLNK(From.st_mode))
        return fs::read_symlink(Source) == fs::read_symlink(Copy);
    if (S_ISREG(From.st_mode))
        return From.st_size == To.st_size && To.st_blocks * 512 <= From.st_blocks * 512 + 65536 &&
               SameFile(Source, Copy);
    return true;
}

// Entry by entry, directories' times included.
bool SameTreeExactly(const fs::path& Source, const fs::path& Copy)
{
    return SameEntry(Source, Copy) && TreesMatch(Source, Copy, &SameEntry);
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
        // A window polls once a frame; every millisecond keeps the first-bytes figure exact enough.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    Worker.join();
    Run.Seconds = Seconds(Clock::now() - Start);
    if (!Job->MakeUiSnapshot().bSucceeded) {
        std::fprintf(stderr, "transfer failed: %s\n", Job->MakeUiSnapshot().MessageText.c_str());
        std::exit(1);
    }
    return Run;
}

double RunCp(const fs::path& Source, const fs::path& Destination, const char* Options)
{
    const std::string Command =
        std::string("cp ") + Options + " '" + Source.native() + "' '" + Destination.native() + "'";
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
             std::uint64_t Bytes, const char* CpOptions = "-r --reflink=never",
             bool (*Compare)(const fs::path&, const fs::path&) = &SameTree, bool bTimeRatio = false)
{
    const fs::path Destination = DestinationRoot / "out";
    std::vector<double> Ours, Cp, FirstBytes, Scan;
    const auto MeasureStart = Clock::now();
    for (int Round = 0; Round < 3; ++Round) {
        fs::remove_all(Destination);
        DropCaches();
        const OursRun Run = RunOurs(Source, Destination);
        if (!Compare(Source, Destination)) {
            std::fprintf(stderr, "our copy differs (%s/%s)\n", Case, Where);
            std::exit(1);
        }
        Ours.push_back(Run.Seconds);
        FirstBytes.push_back(Run.FirstBytesSeconds);
        Scan.push_back(Run.ScanSeconds);
        fs::remove_all(Destination);
        DropCaches();
        Cp.push_back(RunCp(Source, Destination, CpOptions));
        if (!Compare(Source, Destination)) {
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
    if (bTimeRatio) {
        // The time ours takes for cp's: below 1 is faster.
        std::printf("%-6s %-8s ours %.2f s  cp %.2f s (median of three; ratio of times)\n", Case, Where, Median(Ours),
                    Median(Cp));
        std::printf("ratio transfer_copy %s ours/cp=%.3f\n", Case, Median(Ours) / Median(Cp));
    } else {
        std::printf("ratio transfer_copy %s/%s ours/cp=%.3f\n", Case, Where, OursRate / CpRate);
    }
    std::fflush(stdout);
}

// A tree like a user's: big, middling, small and empty files of several bits, a sparse file,
// empty directories, links to files and directories, dangling links, a loop, and names with
// spaces, quotes, a newline, a leading dash, UTF-8 and the longest a name may be. Returns the
// data bytes written.
std::uint64_t MakeMixedTree(const fs::path& Root, bool bQuick)
{
    const std::uint64_t Scale = bQuick ? 10 : 1;
    std::uint64_t Bytes = 0;
    const auto File = [&](const fs::path& Path, std::uint64_t Size, std::uint32_t Seed, mode_t Mode = 0644) {
        WriteRandomFile(Path, Size, Seed);
        ::chmod(Path.c_str(), Mode);
        Bytes += Size;
    };
    fs::create_directories(Root / "big");
    File(Root / "big" / "disk image.raw", (512ull << 20) / Scale, 7);
    File(Root / "big" / "video.mkv", (256ull << 20) / Scale, 8);
    File(Root / "big" / "-starts with a dash", (192ull << 20) / Scale, 9, 0600);
    {
        // 1 GiB long, 48 MiB of it data in three stretches.
        const fs::path Sparse = Root / "big" / "sparse.img";
        const int Fd = ::open(Sparse.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<char> Block(1 << 20);
        for (std::size_t Index = 0; Index < Block.size(); ++Index)
            Block[Index] = static_cast<char>(Index * 131 + 7);
        for (const std::uint64_t At : {0ull, 400ull << 20, 1000ull << 20})
            for (std::uint64_t Done = 0; Done < (16ull << 20) / Scale; Done += Block.size())
                if (::pwrite(Fd, Block.data(), Block.size(), static_cast<off_t>(At / Scale + Done)) < 0)
                    std::perror("pwrite");
        if (::ftruncate(Fd, static_cast<off_t>((1ull << 30) / Scale)) != 0)
            std::perror("ftruncate");
        ::close(Fd);
        Bytes += (48ull << 20) / Scale;
    }
    const int Middling = bQuick ? 30 : 300;
    for (int Index = 0; Index < Middling; ++Index) {
        const fs::path Directory = Root / "media" / ("album " + std::to_string(Index / 20));
        fs::create_directories(Directory);
        File(Directory / ("track " + std::to_string(Index) + ".flac"), (1ull << 20) + Index * 4099ull,
             static_cast<std::uint32_t>(100 + Index));
    }
    const int Small = bQuick ? 1800 : 18000;
    const char* const Odd[] = {"with space", "it's quoted", "new\nline", "-dash", "\xc3\xa9t\xc3\xa9 \xe2\x98\x83",
                               "semi;colon", "$dollar", "back\\slash"};
    for (int Index = 0; Index < Small; ++Index) {
        const fs::path Directory = Root / "src" / ("module" + std::to_string(Index % 40)) /
                                   ("part" + std::to_string(Index % 600 / 40));
        fs::create_directories(Directory);
        std::string Name = Index % 97 == 0 ? std::string(Odd[(Index / 97) % 8]) + " " + std::to_string(Index)
                                           : "file" + std::to_string(Index) + ".c";
        // Mostly a few KiB, some empty, some up to 64 KiB.
        const std::uint64_t Size = Index % 50 == 0 ? 0 : (Index * 2654435761u) % (Index % 7 == 0 ? 65536 : 12288);
        File(Directory / Name, Size, static_cast<std::uint32_t>(1000 + Index),
             Index % 11 == 0 ? 0755 : (Index % 13 == 0 ? 0444 : 0644));
    }
    fs::create_directories(Root / "empty" / "deeper" / "still empty");
    fs::create_directories(Root / "links");
    const int Links = bQuick ? 100 : 1000;
    for (int Index = 0; Index < Links; ++Index)
        fs::create_symlink(Index % 10 == 9 ? fs::path("../gone/missing" + std::to_string(Index))
                                           : fs::path("../src/module" + std::to_string(Index % 40)),
                           Root / "links" / ("link" + std::to_string(Index)));
    fs::create_symlink("../big/video.mkv", Root / "links" / "to a file");
    fs::create_symlink("..", Root / "links" / "loop");
    fs::create_symlink("self", Root / "links" / "self");
    fs::create_directories(Root / "long");
    File(Root / "long" / std::string(255, 'n'), 1000, 5);
    // Distinct modification times, directories last, so each copy has them to keep.
    std::vector<fs::path> Directories;
    std::int64_t Second = 1500000000;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root)) {
        if (Entry.symlink_status().type() == fs::file_type::directory) {
            Directories.push_back(Entry.path());
            continue;
        }
        const timespec Times[2] = {{Second, 0}, {Second++, 123456789}};
        ::utimensat(AT_FDCWD, Entry.path().c_str(), Times, AT_SYMLINK_NOFOLLOW);
    }
    for (auto Directory = Directories.rbegin(); Directory != Directories.rend(); ++Directory) {
        const timespec Times[2] = {{Second, 0}, {Second++, 987654321}};
        ::utimensat(AT_FDCWD, Directory->c_str(), Times, 0);
    }
    return Bytes;
}

std::size_t EntryCount(const fs::path& Root)
{
    std::size_t Count = 0;
    for ([[maybe_unused]] const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root))
        ++Count;
    return Count;
}

} // namespace

int main(int argc, char** argv)
{
    const bench::Args Args(argc, argv,
                           {bench::kQuick,
                            {"--tree-only", nullptr, "the mixed tree alone, without the large file"},
                            {"--drop-caches", nullptr, "cold caches before every run (needs root)"}});
    const bool bQuick = Args.Has("--quick");
    const bool bTreeOnly = Args.Has("--tree-only");
    gDropCaches = Args.Has("--drop-caches");
    divazaduvudtransfer_internal::SetCompletionSound(&NoSound);
    const std::uint64_t BigBytes = bQuick ? (64ull << 20) : (1ull << 30);
    const int SmallFiles = bQuick ? 1000 : 10000;
    const int SmallDirectories = 100;

    const std::string Here = MakeTempDir(fs::current_path().native());
    const std::string Shm = MakeTempDir("/dev/shm");
    const fs::path SameFs = fs::path(Here) / "dest";
    fs::create_directories(SameFs);
    {
        const fs::path Tree = fs::path(Here) / "tree";
        const std::uint64_t TreeBytes = MakeMixedTree(Tree, bQuick);
        std::printf("transfer_copy: mixed tree of %llu MiB in %zu entries; %s caches\n",
                    static_cast<unsigned long long>(TreeBytes >> 20), EntryCount(Tree) + 1,
                    gDropCaches ? "cold" : "warm");
        Measure("tree", "samefs", Tree, SameFs, TreeBytes, "-a", &SameTreeExactly, true);
        fs::remove_all(Tree);
    }
    if (bTreeOnly) {
        fs::remove_all(Here);
        fs::remove_all(Shm);
        return 0;
    }
    const fs::path Big = fs::path(Here) / "big.bin";
    const fs::path Small = fs::path(Here) / "small";
    WriteRandomFile(Big, BigBytes, 1);
    for (int Index = 0; Index < SmallFiles; ++Index) {
        const fs::path Directory = Small / std::string("d").append(std::to_string(Index % SmallDirectories));
        fs::create_directories(Directory);
        WriteRandomFile(Directory / std::string("f").append(std::to_string(Index)), 4096, static_cast<std::uint32_t>(Index + 2));
    }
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
