#pragma once
// Pieces of the file operations shared with their tests; not for callers outside
// src/commander.

#include <sys/types.h>

#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>

#include "commander/divazaduvudops.h"

namespace divazaduvudops_internal {

// MovePathPreservingType and RenameNoReplace are declared in divazaduvudops.h ([Moves]).

// RequestedPath when nothing is there (tested without following links: a dangling link or a
// status error takes the name), else "name copy.ext", "name copy 2.ext" ... 9999, then
// "name copy <timestamp>.ext".
std::filesystem::path MakeConflictFreePath(const std::filesystem::path& RequestedPath);
std::string TimestampSuffix();              // "%Y%m%d-%H%M%S", local time now
std::string TrashDeletionDate();            // "%Y-%m-%dT%H:%M:%S", local time now
std::string PercentEncodeTrashInfoPath(const std::string& Text);
// The three-line record at Entry.InfoPath, created new (an existing file is never
// overwritten). ErrorMessage may be null.
bool WriteTrashInfo(const DIVazaduvudTrashEntry& Entry, std::string* ErrorMessage);
// The trash root of the home directory: HOME/.local/share/Trash; empty without a home.
std::string TrashRoot();

// ----
// [Files written beside their target]
// ----
// A copied file is written under a hidden name in its target's directory,
// ".tarvik-copy-<pid>-<n>-<name>", and renamed to the target only once it is complete, on
// disk and given its bits and times: an interrupted copy never leaves part of a file under
// the target's name, and a file it replaces stays whole until that rename.
// (divazaduvudops_copy.cpp)

// Writes all of Data, going on after short writes and EINTR; false with errno set.
bool WriteAll(int Descriptor, const char* Data, std::size_t Size);

// A new temporary name (this process's pid, the next number) for a file that becomes
// TargetName; a long name is cut so that the result fits. ParseTemporaryCopyName gives the
// pid of a name of that form.
std::string TemporaryCopyName(const std::string& TargetName);
bool ParseTemporaryCopyName(const std::string& Name, pid_t& OutPid);
// Removes the temporary files (and links) of that form in Directory that no copy can still
// finish, by the rule of every writer's leftovers (tarvik_io::IsLeftoverTemporary): their
// process is gone, or they last changed over an hour ago. This process's own stay.
void SweepStaleTemporaryCopies(const std::filesystem::path& Directory);

enum class FileCopyFailure
{
    None,
    Canceled,
    OpenSource,
    CreateTemporary,
    Read,
    Write,
    Finish, // bits, times, flush to disk or close
    Place,  // the rename to the target
};

struct FileCopyResult
{
    FileCopyFailure Failure = FileCopyFailure::None;
    int Errno = 0;
    explicit operator bool() const { return Failure == FileCopyFailure::None; }
};

// A new file under a temporary name beside Target, removed again unless committed. Where the
// target is new and the file system can, the file has no name at all until it is whole
// (O_TMPFILE, then linked to the target): nothing is left behind if the copy dies.
class TemporaryFileBeside
{
public:
    TemporaryFileBeside() = default;
    ~TemporaryFileBeside();
    TemporaryFileBeside(const TemporaryFileBeside&) = delete;
    TemporaryFileBeside& operator=(const TemporaryFileBeside&) = delete;

    // Created exclusively with Mode (the umask narrows it); 0 or the errno. bNewTarget: the
    // commit will not replace anything at Target, so the file may be an unnamed one.
    // Directory, when not -1, is an open descriptor of Target's directory (kept open until
    // the commit) and Name Target's name in it: the unnamed file is made and linked there.
    int Create(const std::filesystem::path& Target, mode_t Mode, bool bNewTarget = false, int Directory = -1,
               const std::string* Name = nullptr);
    int Descriptor() const { return Fd; }
    // Empty for an unnamed file.
    const std::filesystem::path& Path() const { return TemporaryPath; }

    // What the finished file gets before it is renamed to the target.
    struct Finish
    {
        bool bExactMode = false; // Mode as it is, the umask and special bits included
        mode_t Mode = 0;
        bool bOwner = false; // best effort, as only root may give a file away
        uid_t Uid = 0;
        gid_t Gid = 0;
        bool bTimes = false;
        timespec AccessTime{};
        timespec ModifiedTime{};
        bool bReplace = false; // an entry at the target is replaced; otherwise never
    };
    // Bits, owner and times, fsync (when it replaces an entry), close and the rename (for an
    // unnamed file the link, which never replaces either); the file is removed on failure.
    FileCopyResult Commit(const Finish& Options);
    // Closes and removes the file now.
    void Abandon();

private:
    int Fd = -1;
    std::filesystem::path TemporaryPath;
    std::filesystem::path TargetPath;
    int TargetDirectory = -1;
    std::string TargetName;
};

struct FileCopyHooks
{
    // Asked before every read of Length bytes from Done, the bytes of the file done so far:
    // None goes on, Canceled or Read stop the copy with that failure.
    std::function<FileCopyFailure(std::uint64_t Done, std::uint64_t Length)> BeforeRead;
    // After every stretch: Advanced more bytes of the file are done (a skipped hole counts
    // too) and Written data bytes have been written in all.
    std::function<void(std::uint64_t Advanced, std::uint64_t Written)> Progress;
};

struct FileCopyRequest
{
    std::filesystem::path Source; // a regular file, opened without following a link
    std::filesystem::path Target; // the final name
    // Optional open descriptors of the two directories with the names in them, so that a tree
    // of small files is not looked up by whole paths again and again; -1: by the paths.
    int SourceDirectory = -1;
    std::string SourceName;
    int TargetDirectory = -1; // used for a new target only
    std::string TargetName;
    TemporaryFileBeside::Finish Finish; // its times are always the source's
    mode_t CreateMode = 0600;           // bits while it is written (the umask narrows them)
    char* Buffer = nullptr;             // null: one of 256 KiB is allocated
    std::size_t BufferSize = 0;
    // Bytes the kernel copies between two calls of the hooks; 0: 8 MiB.
    std::size_t KernelStepBytes = 0;
    FileCopyHooks Hooks;
};

// copy_file_range as CopyFileBeside calls it; tests put one in that refuses.
using KernelCopyFunction = ssize_t (*)(int In, off_t* InOffset, int Out, off_t* OutOffset, std::size_t Length,
                                       unsigned Flags);
// Replaces the function (null: copy_file_range again); returns the previous one.
KernelCopyFunction SetKernelCopyFunction(KernelCopyFunction Function);
// Whether new targets may be written as unnamed files (true unless a test turns it off to
// take the named path); returns the previous setting.
bool SetUnnamedTemporaries(bool bAllowed);

// Copies Source to a temporary file beside Target, keeping its holes (SEEK_DATA and
// SEEK_HOLE; read through where a file system cannot tell) and its times, and renames it to
// Target once complete. Data stretches go through the kernel (copy_file_range); where it
// refuses (another file system, an older kernel, a file system without it) the rest of the
// file is read and written through Buffer. Nothing of the copy remains on failure.
FileCopyResult CopyFileBeside(const FileCopyRequest& Request);

} // namespace divazaduvudops_internal
