// Copies that stop anywhere: the worker in a child process, killed with SIGKILL at chosen
// points of a large file, leaves nothing, the whole old file or the whole new one at the
// destination's name, and the next transfer into that directory removes the temporary file
// it left. Failures and cancel remove theirs at once. Overwrites keep the replaced file's
// owner and bits; holes of sparse files and modification times are kept.
//
// The child's pacing is the gate: on a destination that the fixture's /sys calls removable
// the worker sleeps after every 256 KiB written, and there it waits for a byte from the
// test, so the test knows exactly how far the copy got when it kills it.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudops_internal.h"
#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"
#include "services/system_roots.h"
#include "system_sandbox.h"
#include "worker_seams.h"

using namespace transfer_test;
using tarvik_test::SameFileContent;
using tarvik_test::WritePatternFile;

namespace {

constexpr std::uint64_t kChunk = 262144;
constexpr std::uint64_t kBig = 64ull << 20;
const std::string kTemporaryPrefix = ".tarvik-copy-";

// The gate of a child's copy: time stands still, and each chunk waits for one byte; with the
// pipe closed the copy runs free.
int gGate = -1;

std::int64_t FrozenClock()
{
    return 0;
}

void WaitAtTheGate(std::int64_t)
{
    char Byte = 0;
    while (::read(gGate, &Byte, 1) < 0 && errno == EINTR) {
    }
}

// Cancels the job of the running transfer at its first pacing sleep.
std::atomic<DIVazaduvudTransferJob*> gJobToCancel{nullptr};

void CancelAtTheFirstChunk(std::int64_t)
{
    if (DIVazaduvudTransferJob* Job = gJobToCancel.load())
        Job->RequestCancel();
}

// The temporary files of copies in Directory, of the process Pid's only when it is given.
std::vector<std::string> TemporariesIn(const std::string& Directory, pid_t Pid = 0)
{
    return tarvik_test::EntriesStartingWith(Directory,
                                            kTemporaryPrefix + (Pid > 0 ? std::to_string(Pid) + "-" : ""));
}

// The files without a name (O_TMPFILE) that the process Pid is writing in Directory, as the
// /proc links through which they can be read: such a file shows as "<Directory>/#<inode>".
std::vector<std::string> UnnamedFilesIn(const std::string& Directory, pid_t Pid)
{
    std::vector<std::string> Found;
    std::error_code Error;
    for (fs::directory_iterator It("/proc/" + std::to_string(Pid) + "/fd", Error), End; !Error && It != End;
         It.increment(Error)) {
        std::error_code LinkError;
        const std::string Target = fs::read_symlink(It->path(), LinkError).native();
        if (!LinkError && Target.rfind(Directory + "/#", 0) == 0)
            Found.push_back(It->path().native());
    }
    return Found;
}

std::uint64_t SizeOf(const std::string& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 ? static_cast<std::uint64_t>(Status.st_size) : 0;
}

struct stat StatusOf(const std::string& Path)
{
    struct stat Status{};
    ::lstat(Path.c_str(), &Status);
    return Status;
}

// A directory on a file system other than /dev/shm's: a tmpfs of its own as root (no disk
// used), else the temporary directory when that is another file system.
class OtherFileSystem
{
public:
    OtherFileSystem()
    {
        if (::geteuid() == 0) {
            fs::create_directories(Dir / "mnt");
            Mount = std::make_unique<tarvik_test::ScopedTmpfs>(Dir / "mnt", 512ull << 20);
            Root = Dir / "mnt";
        } else {
            Root = Dir.Path();
        }
        struct stat Here{}, Shm{};
        bAvailable = ::stat(Root.c_str(), &Here) == 0 && ::stat("/dev/shm", &Shm) == 0 && Here.st_dev != Shm.st_dev;
    }
    ~OtherFileSystem() { Mount.reset(); }
    std::string operator/(const std::string& Relative) const { return Root + "/" + Relative; }
    bool bAvailable = false;

private:
    TempDir Dir{"tarvik-interrupted"};
    std::unique_ptr<tarvik_test::ScopedTmpfs> Mount;
    std::string Root;
};

class TransferOnShm : public SeamsTest
{
protected:
    ~TransferOnShm() override
    {
        divazaduvudtransfer_internal::SetPacingClock(nullptr);
        divazaduvudtransfer_internal::SetPacingSleep(nullptr);
        SetSystemRoots({});
        gJobToCancel = nullptr;
    }

    // Large files live in memory, not on the build's disk.
    ShmDir Shm;
    std::string At(const std::string& Relative) const { return Shm / Relative; }

    // A /sys whose entry for the device holding Directory says removable: the worker paces,
    // and its pacing sleep is the gate.
    void PaceInto(const std::string& Directory)
    {
        struct stat Status{};
        ASSERT_EQ(::stat(Directory.c_str(), &Status), 0);
        const std::string Entry = At("sys/dev/block/" + std::to_string(major(Status.st_dev)) + ":" +
                                     std::to_string(minor(Status.st_dev)));
        fs::create_directories(Entry);
        WriteFile(Entry + "/removable", "1\n");
        SystemRoots Roots;
        Roots.Sys = At("sys");
        SetSystemRoots(Roots);
    }
};

class interrupted : public TransferOnShm
{
protected:
    struct GatedCopy
    {
        pid_t Child = -1;
        int Gate = -1;
    };

    // The plan's transfer in a child process that copies one chunk, then one more for every
    // byte the test writes into Gate.
    GatedCopy StartGated(const DIVazaduvudTransferPlan& Plan, bool bUnnamed = false)
    {
        int Pipe[2] = {-1, -1};
        EXPECT_EQ(::pipe2(Pipe, O_CLOEXEC), 0);
        const pid_t Child = ::fork();
        if (Child == 0) {
            ::close(Pipe[1]);
            gGate = Pipe[0];
            divazaduvudops_internal::SetUnnamedTemporaries(bUnnamed);
            divazaduvudtransfer_internal::SetPacingClock(&FrozenClock);
            divazaduvudtransfer_internal::SetPacingSleep(&WaitAtTheGate);
            auto Job = std::make_shared<DIVazaduvudTransferJob>(Plan.bMove, Plan.Items.size(), "Commander");
            RunDIVazaduvudTransferJob(Job, Plan);
            ::_exit(Job->MakeUiSnapshot().bSucceeded ? 0 : 1);
        }
        ::close(Pipe[0]);
        return {Child, Pipe[1]};
    }

    // Lets the child write Bytes (whole chunks) and waits until its temporary file in
    // Directory, named or not, holds them; false when that does not happen within a minute.
    bool RunUntil(const GatedCopy& Copy, const std::string& Directory, std::uint64_t Bytes)
    {
        const std::string Tokens(Bytes / kChunk - 1, 'x');
        if (!Tokens.empty() && ::write(Copy.Gate, Tokens.data(), Tokens.size()) != static_cast<ssize_t>(Tokens.size()))
            return false;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < Deadline) {
            const std::vector<std::string> Found = TemporariesIn(Directory, Copy.Child);
            if (Found.size() == 1 && SizeOf(Found[0]) >= Bytes)
                return true;
            const std::vector<std::string> Unnamed = UnnamedFilesIn(Directory, Copy.Child);
            struct stat Status{};
            if (Found.empty() && Unnamed.size() == 1 && ::stat(Unnamed[0].c_str(), &Status) == 0 &&
                static_cast<std::uint64_t>(Status.st_size) >= Bytes)
                return true;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        return false;
    }

    static int Kill(const GatedCopy& Copy)
    {
        ::kill(Copy.Child, SIGKILL);
        ::close(Copy.Gate);
        int Status = 0;
        ::waitpid(Copy.Child, &Status, 0);
        return Status;
    }
};

TEST_F(interrupted, AKilledCopyLeavesNothingTheOldFileOrTheNewOneAtTheName)
{
    OtherFileSystem Other;
    struct Case
    {
        const char* Name;
        bool bOverwrite;
        bool bMove;            // from another file system
        std::uint64_t KillAt;  // bytes the temporary file holds when killed; 0: not killed
        // A new file may be written with no name at all; otherwise a named temporary, which
        // is what a file system without unnamed files gets, and what any replacement gets.
        bool bUnnamed = false;
    };
    const std::vector<Case> Cases{
        {"new file, first chunk", false, false, kChunk},
        {"new file, half", false, false, kBig / 2},
        {"new file, every byte but not renamed", false, false, kBig},
        {"over an old file, first chunk", true, false, kChunk},
        {"over an old file, every byte but not renamed", true, false, kBig},
        {"over an old file, left to finish", true, false, 0},
        {"move across file systems, half", false, true, kBig / 2},
        {"move across file systems over an old file, every byte", true, true, kBig},
        {"unnamed new file, first chunk", false, false, kChunk, true},
        {"unnamed new file, every byte but not linked", false, false, kBig, true},
        {"unnamed new file, left to finish", false, false, 0, true},
        {"unnamed, move across file systems, half", false, true, kBig / 2, true},
        {"over an old file when unnamed ones may be used, half", true, false, kBig / 2, true},
    };
    const std::string Out = At("out");
    fs::create_directories(Out);
    PaceInto(Out);
    WritePatternFile(At("new.ref"), kBig, 1);
    WritePatternFile(At("old.ref"), 9 << 20, 2); // another size: a mix of both shows
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        if (C.bMove && !Other.bAvailable) {
            ADD_FAILURE() << "no second file system for the move";
            continue;
        }
        const std::string Source = C.bMove ? Other / "big" : At("big");
        const std::string Target = Out + "/big";
        fs::copy_file(At("new.ref"), Source, fs::copy_options::overwrite_existing);
        fs::remove(Target);
        if (C.bOverwrite)
            fs::copy_file(At("old.ref"), Target);
        GatedCopy Copy = StartGated(MakePlan(C.bMove, Policy::Overwrite, {{Source, Target}}), C.bUnnamed);
        int Status = 0;
        if (C.KillAt > 0) {
            ASSERT_TRUE(RunUntil(Copy, Out, C.KillAt));
            Status = Kill(Copy);
            EXPECT_TRUE(WIFSIGNALED(Status) && WTERMSIG(Status) == SIGKILL);
            // The name holds what it held before; the source of a move is whole.
            if (C.bOverwrite) {
                EXPECT_TRUE(SameFileContent(Target, At("old.ref")));
            } else {
                EXPECT_FALSE(Exists(Target));
            }
            EXPECT_TRUE(SameFileContent(Source, At("new.ref")));
            // An unnamed file leaves nothing; a named one stays for the sweep.
            ASSERT_EQ(TemporariesIn(Out, Copy.Child).size(), C.bUnnamed && !C.bOverwrite ? 0u : 1u);
        } else {
            ::close(Copy.Gate);
            ::waitpid(Copy.Child, &Status, 0);
            EXPECT_TRUE(WIFEXITED(Status) && WEXITSTATUS(Status) == 0);
            EXPECT_TRUE(SameFileContent(Target, At("new.ref")));
        }
        // The next transfer into the directory removes what the killed one left.
        WriteFile(At("small"), "small");
        const Outcome Next = RunTransfer(MakePlan(false, Policy::Overwrite, {{At("small"), Out + "/small"}}));
        ASSERT_TRUE(Next.bSucceeded) << Next.Message;
        EXPECT_TRUE(TemporariesIn(Out).empty());
        if (C.KillAt > 0) {
            EXPECT_TRUE(C.bOverwrite ? SameFileContent(Target, At("old.ref")) : !Exists(Target));
        }
    }
}

TEST_F(interrupted, TheSweepRemovesOnlyTemporariesThatNoCopyCanStillOwn)
{
    const std::string Out = At("out");
    fs::create_directories(Out);
    const std::string Dead = std::to_string(tarvik_test::DeadProcessId());
    const std::string Own = std::to_string(::getpid());
    struct Case
    {
        std::string Name;
        enum Kind { File, Link, Directory } What;
        std::time_t Modified; // 0: now
        bool bRemoved;
    };
    // Old modification times do not count: a copy gives its file the source's before the
    // rename. pid 1 always runs.
    const std::vector<Case> Cases{
        {".tarvik-copy-" + Dead + "-0-a", Case::File, 0, true},
        {".tarvik-copy-" + Dead + "-7-link", Case::Link, 0, true},
        {".tarvik-copy-1-3-running", Case::File, 1000, false},
        {".tarvik-copy-" + Own + "-0-mine", Case::File, 1000, false},
        {".tarvik-copy-" + Dead + "-0-dir", Case::Directory, 0, false},
        {".tarvik-copy-x-0-not-a-pid", Case::File, 0, false},
        {"tarvik-copy-" + Dead + "-0-not-hidden", Case::File, 0, false},
        {".tarvik-upload-" + Dead + "-0-0", Case::File, 0, false},
    };
    for (const Case& C : Cases) {
        const std::string Path = Out + "/" + C.Name;
        if (C.What == Case::File)
            WriteFile(Path, "partial");
        else if (C.What == Case::Link)
            fs::create_symlink("nowhere", Path);
        else
            fs::create_directories(Path);
        if (C.Modified != 0) {
            const timespec Times[2] = {{C.Modified, 0}, {C.Modified, 0}};
            ::utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW);
        }
    }
    WriteFile(At("f"), "f");
    const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{At("f"), Out + "/f"}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    for (const Case& C : Cases)
        EXPECT_EQ(Exists(Out + "/" + C.Name), !C.bRemoved) << C.Name;
    EXPECT_EQ(ReadFile(Out + "/f"), "f");
}

TEST_F(interrupted, FailuresAndCancelRemoveTheirTemporaryAndKeepTheOldFile)
{
    const std::string Out = At("out");
    fs::create_directories(Out);
    WritePatternFile(At("big"), 4 << 20, 1);
    struct Case
    {
        const char* Name;
        bool bCancel; // else a read error
        std::string Message;
    };
    for (const Case& C : {Case{"read error", false, "Failed while reading source file."},
                          Case{"cancel", true, "Copy canceled. Partial destination files may remain."}}) {
        SCOPED_TRACE(C.Name);
        WriteFile(Out + "/big", "old");
        auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "Commander");
        if (C.bCancel) {
            PaceInto(Out);
            divazaduvudtransfer_internal::SetPacingClock(&FrozenClock);
            divazaduvudtransfer_internal::SetPacingSleep(&CancelAtTheFirstChunk);
            gJobToCancel = Job.get();
        } else {
            divazaduvudtransfer_internal::SetSourceReadFailureOffset(1 << 20);
        }
        const Outcome Result =
            RunTransfer(MakePlan(false, Policy::Overwrite, {{At("big"), Out + "/big"}}), {}, {}, Job);
        divazaduvudtransfer_internal::SetSourceReadFailureOffset(-1);
        EXPECT_EQ(Result.Message, C.Message);
        EXPECT_EQ(Result.bCanceled, C.bCancel);
        EXPECT_EQ(ReadFile(Out + "/big"), "old");
        EXPECT_TRUE(TemporariesIn(Out).empty());
    }
}

class kept : public TransferOnShm
{
protected:
    TempDir Disk{"tarvik-kept"}; // the build machine's disk file system
};

struct Extent
{
    std::uint64_t Offset, Size;
};

// A file of Size bytes with pattern data at Data and holes elsewhere.
void MakeSparseFile(const std::string& Path, const std::vector<Extent>& Data, std::uint64_t Size)
{
    fs::remove(Path);
    const int Fd = ::open(Path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(Fd, 0);
    unsigned Seed = 1;
    for (const Extent& E : Data) {
        const std::string Bytes = Pattern(static_cast<std::size_t>(E.Size), Seed++);
        ASSERT_EQ(::pwrite(Fd, Bytes.data(), Bytes.size(), static_cast<off_t>(E.Offset)),
                  static_cast<ssize_t>(Bytes.size()));
    }
    ASSERT_EQ(::ftruncate(Fd, static_cast<off_t>(Size)), 0);
    ::close(Fd);
}

// Target is a whole copy of Source with no more blocks allocated than Source (within 64 KiB,
// as file systems round differently).
void ExpectSparseCopy(const std::string& Source, const std::string& Target)
{
    const struct stat From = StatusOf(Source);
    const struct stat To = StatusOf(Target);
    EXPECT_EQ(To.st_size, From.st_size) << Target;
    EXPECT_LE(To.st_blocks * 512, From.st_blocks * 512 + 64 * 1024) << Target;
    EXPECT_TRUE(SameFileContent(Source, Target)) << Target;
}

constexpr std::uint64_t kMiB = 1 << 20;

TEST_F(kept, HolesOfASparseFileStayHoles)
{
    struct Case
    {
        const char* Name;
        std::vector<Extent> Data;
    };
    const std::uint64_t Size = 256 * kMiB;
    const std::vector<Case> Cases{
        {"a few extents and a hole at the end", {{0, kMiB}, {100 * kMiB, kMiB}, {200 * kMiB, 64 * 1024}}},
        {"holes at both ends", {{128 * kMiB, 4 * kMiB}}},
        {"data at the very end", {{Size - kMiB, kMiB}}},
        {"no data at all", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        const std::string Source = At("sparse");
        MakeSparseFile(Source, C.Data, Size);
        for (const std::string& Target : {At("copy"), Disk / "copy"}) {
            fs::remove(Target);
            const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{Source, Target}}));
            ASSERT_TRUE(Result.bSucceeded) << Result.Message;
            EXPECT_EQ(Result.BytesDone, Size); // the holes count as done
            ExpectSparseCopy(Source, Target);
        }
    }
}

// The kernel copy as the tests see it: the real one, counting the bytes it copied, until a
// refusal is set; then it copies up to gKernelAllowed more bytes and refuses with
// gKernelErrno (0: reports nothing copied, as at the end of a file).
std::atomic<std::uint64_t> gKernelCopied{0};
std::atomic<bool> gKernelUnable{false}; // the real one refused: this file system lacks it
std::atomic<bool> gKernelRefuses{false};
std::atomic<std::uint64_t> gKernelAllowed{0};
int gKernelErrno = 0;

ssize_t CountingKernelCopy(int In, off_t* InOffset, int Out, off_t* OutOffset, std::size_t Length, unsigned Flags)
{
    if (gKernelRefuses) {
        const std::uint64_t Allowed = gKernelAllowed.load();
        if (Allowed == 0) {
            errno = gKernelErrno;
            return gKernelErrno == 0 ? 0 : -1;
        }
        Length = static_cast<std::size_t>(std::min<std::uint64_t>(Length, Allowed));
    }
    const ssize_t Count = ::copy_file_range(In, InOffset, Out, OutOffset, Length, Flags);
    if (Count < 0 && errno != EINTR)
        gKernelUnable = true;
    if (Count > 0) {
        gKernelCopied += static_cast<std::uint64_t>(Count);
        if (gKernelRefuses)
            gKernelAllowed -= static_cast<std::uint64_t>(Count);
    }
    return Count;
}

class kernel_copy : public kept
{
protected:
    kernel_copy() { divazaduvudops_internal::SetKernelCopyFunction(&CountingKernelCopy); }
    ~kernel_copy() override
    {
        divazaduvudops_internal::SetKernelCopyFunction(nullptr);
        gKernelRefuses = false;
    }
    const std::vector<Extent> Data{{0, 3 * kMiB}, {40 * kMiB, 9 * kMiB + 4096}, {90 * kMiB, 64 * 1024}};
    const std::uint64_t DataBytes = 12 * kMiB + 4096 + 64 * 1024;
    const std::uint64_t Size = 128 * kMiB;
};

// On one file system the kernel copies the data stretches, every byte of them and nothing of
// the holes, so the copy is as sparse as its source.
TEST_F(kernel_copy, CopiesTheDataAndKeepsTheHolesOnOneFileSystem)
{
    for (const std::string& Directory : {At(""), Disk / ""}) {
        SCOPED_TRACE(Directory);
        const std::string Source = Directory + "sparse", Target = Directory + "copy";
        MakeSparseFile(Source, Data, Size);
        gKernelCopied = 0;
        gKernelUnable = false;
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{Source, Target}}));
        ASSERT_TRUE(Result.bSucceeded) << Result.Message;
        EXPECT_EQ(Result.BytesDone, Size);
        // The build machine's disk may lack the kernel copy (some FUSE file systems) and go
        // through the loop instead; a tmpfs always has it.
        if (Directory == At("") || !gKernelUnable) {
            EXPECT_EQ(gKernelCopied.load(), DataBytes);
        }
        ExpectSparseCopy(Source, Target);
    }
}

// Where the kernel refuses, at once or part way through, the read and write loop copies the
// rest from where it stopped: the copy is whole, its holes stay holes, and a replaced file is
// replaced as before.
TEST_F(kernel_copy, TheLoopTakesOverWhereTheKernelRefuses)
{
    struct Case
    {
        const char* Name;
        int Errno;
        std::uint64_t Allowed; // bytes copied before the refusal
    };
    const std::vector<Case> Cases{
        {"another file system", EXDEV, 0},
        {"a file system without it", EOPNOTSUPP, 0},
        {"an older kernel", ENOSYS, 0},
        {"an argument it rejects", EINVAL, 0},
        {"nothing copied, as at the end", 0, 0},
        {"refused inside the first stretch", EXDEV, kMiB + 512},
        {"refused in the second stretch", EIO, 5 * kMiB},
    };
    const std::string Source = At("sparse"), Target = At("copy");
    MakeSparseFile(Source, Data, Size);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        WriteFile(Target, "old");
        gKernelErrno = C.Errno;
        gKernelAllowed = C.Allowed;
        gKernelRefuses = true;
        gKernelCopied = 0;
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Overwrite, {{Source, Target}}));
        gKernelRefuses = false;
        ASSERT_TRUE(Result.bSucceeded) << Result.Message;
        EXPECT_EQ(Result.BytesDone, Size);
        EXPECT_EQ(gKernelCopied.load(), C.Allowed);
        ExpectSparseCopy(Source, Target);
        EXPECT_TRUE(TemporariesIn(At("")).empty());
    }
}

TEST_F(kept, ModificationTimesOfFilesLinksAndDirectories)
{
    fs::create_directories(At("tree/sub"));
    WritePatternFile(At("tree/sub/file"), 300000, 1);
    WriteFile(At("tree/empty"), "");
    fs::create_symlink("sub/file", At("tree/link"));
    const std::vector<std::pair<std::string, timespec>> Times{
        {"tree/sub/file", {1234567890, 123456789}}, {"tree/empty", {1111111111, 1}},
        {"tree/link", {1000000000, 500000000}},     {"tree/sub", {1100000000, 250000000}},
        {"tree", {1200000000, 750000000}},
    };
    for (const auto& [Relative, Time] : Times) {
        const timespec Both[2] = {Time, Time};
        ASSERT_EQ(::utimensat(AT_FDCWD, At(Relative).c_str(), Both, AT_SYMLINK_NOFOLLOW), 0) << Relative;
    }
    struct Case
    {
        const char* Name;
        bool bMove;
        std::string Target;
    };
    // Copies on one file system and onto another, then a move across file systems.
    for (const Case& C : {Case{"copy beside", false, At("copy")}, Case{"copy to disk", false, Disk / "copy"},
                          Case{"move to disk", true, Disk / "moved"}}) {
        SCOPED_TRACE(C.Name);
        const Outcome Result = RunTransfer(MakePlan(C.bMove, Policy::Ask, {{At("tree"), C.Target}}));
        ASSERT_TRUE(Result.bSucceeded) << Result.Message;
        for (const auto& [Relative, Time] : Times) {
            const struct stat Status = StatusOf(C.Target + Relative.substr(4));
            EXPECT_EQ(Status.st_mtim.tv_sec, Time.tv_sec) << Relative;
            EXPECT_EQ(Status.st_mtim.tv_nsec, Time.tv_nsec) << Relative;
        }
    }
    EXPECT_FALSE(Exists(At("tree")));
}

TEST_F(kept, AnOverwriteReplacesTheFileWholeWithItsOwnerAndNoWiderBits)
{
    fs::create_directories(At("out"));
    WriteFile(At("new"), "new content");
    ::chmod(At("new").c_str(), 0644);
    const timespec Time[2] = {{1300000000, 0}, {1300000000, 0}};
    ::utimensat(AT_FDCWD, At("new").c_str(), Time, 0);
    struct Case
    {
        const char* Name;
        bool bThroughLink; // the destination is a link to the old file, which is replaced
    };
    for (const Case& C : {Case{"the file itself", false}, Case{"through a link to it", true}}) {
        SCOPED_TRACE(C.Name);
        const std::string Old = At("out/old");
        const std::string Destination = C.bThroughLink ? At("out/link") : Old;
        fs::remove(Old);
        fs::remove(At("out/link"));
        WriteFile(Old, "old");
        ::chmod(Old.c_str(), 0640);
        if (C.bThroughLink)
            fs::create_symlink("old", At("out/link"));
        const bool bRoot = ::geteuid() == 0;
        if (bRoot) {
            ASSERT_EQ(::chown(Old.c_str(), tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId), 0);
        }
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Overwrite, {{At("new"), Destination}}));
        ASSERT_TRUE(Result.bSucceeded) << Result.Message;
        EXPECT_EQ(ReadFile(Old), "new content");
        EXPECT_EQ(ModeOf(Old), 0640u & 0644u);
        EXPECT_EQ(StatusOf(Old).st_mtim.tv_sec, 1300000000);
        if (bRoot) {
            EXPECT_EQ(StatusOf(Old).st_uid, tarvik_test::kUnprivilegedId);
            EXPECT_EQ(StatusOf(Old).st_gid, tarvik_test::kUnprivilegedId);
        }
        EXPECT_EQ(C.bThroughLink, fs::is_symlink(fs::symlink_status(At("out/link"))));
        EXPECT_TRUE(TemporariesIn(At("out")).empty());
    }
}

} // namespace
