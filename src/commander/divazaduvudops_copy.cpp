// Files written beside their target: the temporary (unnamed where it can be), the copy that
// keeps holes, the commit (bits, owner, times, fsync when it replaces a file, rename or link)
// and the sweep of temporaries that copies killed on the way left behind. The local transfer
// worker and the move across file systems both copy files this way.
//
// Sections, in order: [Names], [Sweep], [Temporary file], [Copy]

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <vector>

#include "commander/divazaduvudops_internal.h"
#include "services/json_file_utils.h"

namespace fs = std::filesystem;
using divazaduvudops_internal::FileCopyFailure;
using divazaduvudops_internal::FileCopyResult;

// ----
// [Names]
// ----

namespace {

const std::string kTemporaryCopyPrefix = ".tarvik-copy-";

std::atomic<unsigned long long> gTemporarySequence{0};

bool ParseDecimal(const std::string& Text, std::size_t& Position, unsigned long long& OutValue)
{
    const std::size_t Begin = Position;
    OutValue = 0;
    while (Position < Text.size() && Text[Position] >= '0' && Text[Position] <= '9' && Position - Begin < 19) {
        OutValue = OutValue * 10 + static_cast<unsigned>(Text[Position] - '0');
        ++Position;
    }
    return Position > Begin;
}

} // namespace

namespace divazaduvudops_internal {

bool WriteAll(int Descriptor, const char* Data, std::size_t Size)
{
    while (Size > 0) {
        const ssize_t Written = ::write(Descriptor, Data, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0) {
            if (Written == 0)
                errno = EIO;
            return false;
        }
        Data += Written;
        Size -= static_cast<std::size_t>(Written);
    }
    return true;
}

std::string TemporaryCopyName(const std::string& TargetName)
{
    std::string Name =
        kTemporaryCopyPrefix + std::to_string(::getpid()) + "-" + std::to_string(gTemporarySequence++) + "-";
    // The target's name is only there to be recognised: it is cut to fit NAME_MAX, never
    // inside a UTF-8 sequence.
    std::size_t Keep = std::min(TargetName.size(), static_cast<std::size_t>(NAME_MAX) - Name.size());
    if (Keep < TargetName.size())
        while (Keep > 0 && (static_cast<unsigned char>(TargetName[Keep]) & 0xC0) == 0x80)
            --Keep;
    return Name + TargetName.substr(0, Keep);
}

bool ParseTemporaryCopyName(const std::string& Name, pid_t& OutPid)
{
    if (Name.compare(0, kTemporaryCopyPrefix.size(), kTemporaryCopyPrefix) != 0)
        return false;
    std::size_t Position = kTemporaryCopyPrefix.size();
    unsigned long long Pid = 0;
    unsigned long long Sequence = 0;
    if (!ParseDecimal(Name, Position, Pid) || Position >= Name.size() || Name[Position++] != '-' ||
        !ParseDecimal(Name, Position, Sequence) || Position >= Name.size() || Name[Position] != '-')
        return false;
    if (Pid == 0 || Pid > static_cast<unsigned long long>(INT_MAX))
        return false;
    OutPid = static_cast<pid_t>(Pid);
    return true;
}

} // namespace divazaduvudops_internal

// ----
// [Sweep]
// ----

void divazaduvudops_internal::SweepStaleTemporaryCopies(const fs::path& Directory)
{
    DIR* Stream = ::opendir(Directory.empty() ? "." : Directory.c_str());
    if (!Stream)
        return;
    std::vector<std::pair<std::string, pid_t>> Found;
    while (const dirent* Entry = ::readdir(Stream)) {
        pid_t Pid = 0;
        if (Entry->d_name[0] == '.' && ParseTemporaryCopyName(Entry->d_name, Pid))
            Found.emplace_back(Entry->d_name, Pid);
    }
    const int Descriptor = ::dirfd(Stream);
    for (const auto& [Name, Pid] : Found) {
        struct stat Status{};
        // Never a directory: a copy writes files and links only.
        if (::fstatat(Descriptor, Name.c_str(), &Status, AT_SYMLINK_NOFOLLOW) != 0 || S_ISDIR(Status.st_mode))
            continue;
        // Aged by the change time: a copy gives its file the source's modification time
        // before the rename, and a link is made with its source's.
        if (tarvik_io::IsLeftoverTemporary(Pid, Status.st_ctime))
            ::unlinkat(Descriptor, Name.c_str(), 0);
    }
    ::closedir(Stream);
}

// ----
// [Temporary file]
// ----

namespace divazaduvudops_internal {

TemporaryFileBeside::~TemporaryFileBeside()
{
    Abandon();
}

namespace {

std::atomic<bool> gUnnamedAllowed{true};

// An unnamed file can always be linked through /proc (see LinkUnnamed).
bool CanLinkUnnamed()
{
    static const bool bProc = ::access("/proc/self/fd", X_OK) == 0;
    return bProc && gUnnamedAllowed.load();
}

std::atomic<bool> gEmptyPathRefused{false};

// Gives the unnamed file Descriptor the name Target; false with errno set. Kernels since 6.10
// link a file by its descriptor for whoever opened it; older ones want a capability for that,
// and answer ENOENT, so the link goes through /proc from then on.
bool LinkUnnamed(int Descriptor, int Directory, const char* Target)
{
    if (!gEmptyPathRefused.load(std::memory_order_relaxed)) {
        if (::linkat(Descriptor, "", Directory, Target, AT_EMPTY_PATH) == 0)
            return true;
        if (errno != ENOENT && errno != EPERM)
            return false;
        gEmptyPathRefused = true;
    }
    const std::string Link = "/proc/self/fd/" + std::to_string(Descriptor);
    return ::linkat(AT_FDCWD, Link.c_str(), Directory, Target, AT_SYMLINK_FOLLOW) == 0;
}

} // namespace

bool SetUnnamedTemporaries(bool bAllowed)
{
    return gUnnamedAllowed.exchange(bAllowed);
}

int TemporaryFileBeside::Create(const fs::path& Target, mode_t Mode, bool bNewTarget, int InDirectory,
                                const std::string* Name)
{
    Abandon();
    TargetPath = Target;
    TargetDirectory = InDirectory >= 0 && Name ? InDirectory : -1;
    TargetName = TargetDirectory >= 0 ? *Name : std::string();
    // Linked once when whole, where a name would take an entry and a rename; a copy that dies
    // leaves nothing to sweep.
    if (bNewTarget && CanLinkUnnamed()) {
        const int Descriptor =
            TargetDirectory >= 0
                ? ::openat(TargetDirectory, ".", O_WRONLY | O_TMPFILE | O_CLOEXEC, Mode & 0777)
                : ::open(Target.has_parent_path() ? Target.parent_path().c_str() : ".",
                         O_WRONLY | O_TMPFILE | O_CLOEXEC, Mode & 0777);
        if (Descriptor >= 0) {
            Fd = Descriptor;
            return 0;
        }
        // File systems without unnamed files refuse in several ways; they take the named path.
        if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL && errno != ENOENT)
            return errno;
    }
    const fs::path Directory = Target.parent_path();
    for (int Attempt = 0; Attempt < 64; ++Attempt) {
        const fs::path Candidate = Directory / TemporaryCopyName(Target.filename().native());
        const int Descriptor =
            ::open(Candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, Mode & 0777);
        if (Descriptor >= 0) {
            Fd = Descriptor;
            TemporaryPath = Candidate;
            return 0;
        }
        if (errno != EEXIST)
            return errno;
    }
    return EEXIST;
}

void TemporaryFileBeside::Abandon()
{
    if (Fd >= 0)
        ::close(Fd);
    Fd = -1;
    if (!TemporaryPath.empty())
        ::unlink(TemporaryPath.c_str());
    TemporaryPath.clear();
}

FileCopyResult TemporaryFileBeside::Commit(const Finish& Options)
{
    const auto Fail = [this](FileCopyFailure Failure, int Errno) {
        Abandon();
        return FileCopyResult{Failure, Errno};
    };
    if (Fd < 0)
        return Fail(FileCopyFailure::CreateTemporary, EBADF);
    // The owner before the bits: a change of owner clears set-id bits.
    struct stat Status{};
    if (Options.bOwner && ::fstat(Fd, &Status) == 0 && (Status.st_uid != Options.Uid || Status.st_gid != Options.Gid))
        (void)::fchown(Fd, Options.Uid, Options.Gid);
    if (Options.bExactMode && ::fchmod(Fd, Options.Mode & 07777) != 0)
        return Fail(FileCopyFailure::Finish, errno);
    if (Options.bTimes) {
        const timespec Times[2] = {Options.AccessTime, Options.ModifiedTime};
        if (::futimens(Fd, Times) != 0)
            return Fail(FileCopyFailure::Finish, errno);
    }
    // An old file is replaced only once the new one is on disk, so a crash keeps one of them
    // whole. A new name is not synced, as cp does not: a crash can at worst leave it short
    // while its source is whole, and a sync per file made many small files 20 times slower.
    // A file system that cannot sync (EINVAL) has nothing to flush.
    if (Options.bReplace && ::fsync(Fd) != 0 && errno != EINVAL)
        return Fail(FileCopyFailure::Finish, errno);
    if (TemporaryPath.empty()) {
        // Unnamed: the link makes it the target, and refuses a name taken in the meantime.
        if (Options.bReplace)
            return Fail(FileCopyFailure::Place, EINVAL);
        const bool bLinked = TargetDirectory >= 0 ? LinkUnnamed(Fd, TargetDirectory, TargetName.c_str())
                                                  : LinkUnnamed(Fd, AT_FDCWD, TargetPath.c_str());
        if (!bLinked)
            return Fail(FileCopyFailure::Place, errno);
        const int Descriptor = Fd;
        Fd = -1;
        if (::close(Descriptor) != 0 && errno != EINTR) {
            const int Errno = errno;
            ::unlink(TargetPath.c_str());
            return {FileCopyFailure::Finish, Errno};
        }
        return {};
    }
    const int Descriptor = Fd;
    Fd = -1;
    if (::close(Descriptor) != 0 && errno != EINTR)
        return Fail(FileCopyFailure::Finish, errno);
    const int RenameErrno = Options.bReplace
                                ? (::rename(TemporaryPath.c_str(), TargetPath.c_str()) == 0 ? 0 : errno)
                                : RenameNoReplace(TemporaryPath, TargetPath);
    if (RenameErrno != 0)
        return Fail(FileCopyFailure::Place, RenameErrno);
    TemporaryPath.clear();
    return {};
}

} // namespace divazaduvudops_internal

// ----
// [Copy]
// ----

namespace {

constexpr std::size_t kCopyBufferBytes = 262144;
constexpr std::size_t kKernelStepBytes = 8u << 20;

ssize_t CopyFileRange(int In, off_t* InOffset, int Out, off_t* OutOffset, std::size_t Length, unsigned Flags)
{
    return ::copy_file_range(In, InOffset, Out, OutOffset, Length, Flags);
}

std::atomic<divazaduvudops_internal::KernelCopyFunction> gKernelCopy{&CopyFileRange};

struct CopyBuffer
{
    char* Data;
    std::size_t Size;
    std::size_t KernelStep;
};

// Data stretches are copied at their offsets; holes are skipped over, and the length is set
// at the end, so a hole at the end stays one too. Only a file with fewer blocks than its
// length can have holes (as cp reasons); any other is one stretch of Status's size, or read
// to its end when it claims none (as files of /proc and /sys do). The kernel copies while it
// can; once it refuses, the rest goes through Buffer, which also tells a real read or write
// failure from a refusal and finds the end of a file that ends early.
FileCopyResult CopyBytesKeepingHoles(int In, int Out, const struct stat& Status, const CopyBuffer& Buffer,
                                     const divazaduvudops_internal::FileCopyHooks& Hooks)
{
    const divazaduvudops_internal::KernelCopyFunction KernelCopy = gKernelCopy.load();
    std::uint64_t Offset = 0;
    std::uint64_t Written = 0;
    std::uint64_t WrittenEnd = 0; // the length the writes gave the file
    bool bSeek = static_cast<std::uint64_t>(Status.st_blocks) * 512 < static_cast<std::uint64_t>(Status.st_size);
    bool bKernel = Status.st_size > 0;
    bool bEnd = false;
    const auto Advance = [&](std::uint64_t Bytes) {
        if (Hooks.Progress && Bytes > 0)
            Hooks.Progress(Bytes, Written);
    };
    while (!bEnd) {
        off_t Data = static_cast<off_t>(Offset);
        off_t Hole = Status.st_size > 0 ? Status.st_size : -1; // -1: read on to the end
        if (bSeek) {
            Data = ::lseek(In, static_cast<off_t>(Offset), SEEK_DATA);
            if (Data < 0 && errno == ENXIO)
                break; // only a hole from here to the end
            if (Data < 0) {
                // A file system that cannot tell data from holes is read through.
                if (errno != EINVAL && errno != EOPNOTSUPP)
                    return {FileCopyFailure::Read, errno};
                bSeek = false;
                Data = static_cast<off_t>(Offset);
                Hole = -1;
            } else {
                Hole = ::lseek(In, Data, SEEK_HOLE);
            }
        }
        if (static_cast<std::uint64_t>(Data) > Offset) {
            if (::lseek(Out, Data, SEEK_SET) < 0)
                return {FileCopyFailure::Write, errno};
            Advance(static_cast<std::uint64_t>(Data) - Offset);
            Offset = static_cast<std::uint64_t>(Data);
        }
        while (Hole < 0 || Offset < static_cast<std::uint64_t>(Hole)) {
            std::size_t Want = bKernel ? Buffer.KernelStep : Buffer.Size;
            if (Hole >= 0)
                Want = static_cast<std::size_t>(std::min<std::uint64_t>(Want, std::uint64_t(Hole) - Offset));
            if (Hooks.BeforeRead)
                if (const FileCopyFailure Stop = Hooks.BeforeRead(Offset, Want); Stop != FileCopyFailure::None)
                    return {Stop, 0};
            ssize_t Count = 0;
            if (bKernel) {
                off_t From = static_cast<off_t>(Offset), To = static_cast<off_t>(Offset);
                Count = KernelCopy(In, &From, Out, &To, Want, 0);
                if (Count < 0 && errno == EINTR)
                    continue;
                if (Count <= 0) {
                    // Refused, or nothing where data was expected: the loop goes on from here.
                    bKernel = false;
                    if (::lseek(Out, static_cast<off_t>(Offset), SEEK_SET) < 0)
                        return {FileCopyFailure::Write, errno};
                    continue;
                }
            } else {
                Count = ::pread(In, Buffer.Data, Want, static_cast<off_t>(Offset));
                if (Count < 0 && errno == EINTR)
                    continue;
                if (Count < 0)
                    return {FileCopyFailure::Read, errno};
                if (Count == 0) {
                    bEnd = true;
                    break;
                }
                if (!divazaduvudops_internal::WriteAll(Out, Buffer.Data, static_cast<std::size_t>(Count)))
                    return {FileCopyFailure::Write, errno};
            }
            Offset += static_cast<std::uint64_t>(Count);
            WrittenEnd = Offset;
            Written += static_cast<std::uint64_t>(Count);
            Advance(static_cast<std::uint64_t>(Count));
        }
        if (!bSeek)
            break;
    }
    // A hole at the end is only there in a file with holes, by the length it has now.
    struct stat Now{};
    if (bSeek && !bEnd && ::fstat(In, &Now) == 0 && static_cast<std::uint64_t>(Now.st_size) > Offset) {
        Advance(static_cast<std::uint64_t>(Now.st_size) - Offset);
        Offset = static_cast<std::uint64_t>(Now.st_size);
    }
    if (Offset != WrittenEnd && ::ftruncate(Out, static_cast<off_t>(Offset)) != 0)
        return {FileCopyFailure::Write, errno};
    return {};
}

} // namespace

divazaduvudops_internal::KernelCopyFunction
divazaduvudops_internal::SetKernelCopyFunction(KernelCopyFunction Function)
{
    return gKernelCopy.exchange(Function ? Function : &CopyFileRange);
}

FileCopyResult divazaduvudops_internal::CopyFileBeside(const FileCopyRequest& Request)
{
    const int In = Request.SourceDirectory >= 0
                       ? ::openat(Request.SourceDirectory, Request.SourceName.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)
                       : ::open(Request.Source.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (In < 0)
        return {FileCopyFailure::OpenSource, errno};
    struct CloseOnExit
    {
        int Descriptor;
        ~CloseOnExit() { ::close(Descriptor); }
    } CloseIn{In};
    struct stat Status{};
    if (::fstat(In, &Status) != 0)
        return {FileCopyFailure::OpenSource, errno};
    TemporaryFileBeside Temporary;
    if (const int Errno = Temporary.Create(Request.Target, Request.CreateMode, !Request.Finish.bReplace,
                                           Request.TargetDirectory, &Request.TargetName);
        Errno != 0)
        return {FileCopyFailure::CreateTemporary, Errno};
    std::vector<char> Local;
    char* Buffer = Request.Buffer;
    std::size_t BufferSize = Request.BufferSize;
    if (!Buffer || BufferSize == 0) {
        Local.assign(kCopyBufferBytes, 0);
        Buffer = Local.data();
        BufferSize = Local.size();
    }
    const CopyBuffer Steps{Buffer, BufferSize, Request.KernelStepBytes != 0 ? Request.KernelStepBytes : kKernelStepBytes};
    const FileCopyResult Copied = CopyBytesKeepingHoles(In, Temporary.Descriptor(), Status, Steps, Request.Hooks);
    if (!Copied)
        return Copied; // the temporary file goes with Temporary
    TemporaryFileBeside::Finish Finish = Request.Finish;
    Finish.bTimes = true;
    Finish.AccessTime = Status.st_atim;
    Finish.ModifiedTime = Status.st_mtim;
    return Temporary.Commit(Finish);
}
