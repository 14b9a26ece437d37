// SFTP transfer jobs: scans, conflicts, downloads and the job body.
//
// Sections, in order: [Scans and progress], [Conflicts], [Downloads], [Remote to remote],
// [The job]
#include "commander/divazaduvudremote_transfer.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <system_error>
#include <thread>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_log.h"
#include "commander/divazaduvudremote_ops.h"
#include "commander/divazaduvudremote_upload.h"

namespace fs = std::filesystem;

namespace divazaduvudremote_internal {

namespace {

// Both compare functions read this much from each side per round. Using the same size on both
// sides keeps the rounds aligned, so equal files give equal counts: a 300000-byte file gives
// 262144, then 37856, then 0 bytes.
constexpr std::size_t kCompareChunkBytes = 262144;

// One remote file opened for reading, closed (and counted) when the object ends.
class RemoteReadHandle
{
public:
    // The open is counted only when it succeeds, which keeps the open and close counts in step,
    // because a failed open leaves nothing for Close to count. A failed open shows through the
    // bool operator, and the error text must then be fetched before another call on the session
    // replaces it.
    RemoteReadHandle(const RemoteSession& Session, const std::string& Path) : Owner(Session)
    {
        Handle = libssh2_sftp_open_ex(Session.SftpHandle(), Path.data(), static_cast<unsigned>(Path.size()),
                                      LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
        if (Handle)
            Session.NoteOpen();
    }
    // Takes over a handle opened on Session (already counted).
    RemoteReadHandle(const RemoteSession& Session, LIBSSH2_SFTP_HANDLE* Opened) : Owner(Session), Handle(Opened) {}
    // A close that fails here goes unreported. Callers that must know whether the close succeeded
    // call Close() themselves first, which turns this one into a no-op.
    ~RemoteReadHandle() { Close(); }
    // Two copies would both close the same handle, so ownership leaves an object only through
    // Release.
    RemoteReadHandle(const RemoteReadHandle&) = delete;
    RemoteReadHandle& operator=(const RemoteReadHandle&) = delete;
    explicit operator bool() const { return Handle != nullptr; }
    LIBSSH2_SFTP_HANDLE* Get() const { return Handle; }
    // Hands the open handle to the caller without closing it. The count of the open stays, so the
    // new owner has to close it through the session's CloseHandle; the deferred downloads do this.
    LIBSSH2_SFTP_HANDLE* Release() { return std::exchange(Handle, nullptr); }
    // True when there was nothing to close or the close succeeded.
    bool Close()
    {
        if (!Handle)
            return true;
        LIBSSH2_SFTP_HANDLE* Closing = Handle;
        // Cleared before the close is tried, so that a failed close is not repeated by the
        // destructor on a handle the library may already have freed.
        Handle = nullptr;
        return Owner.CloseHandle(Closing);
    }

private:
    // A plain reference: the session must outlive the handle, because the destructor still calls
    // into it.
    const RemoteSession& Owner;
    LIBSSH2_SFTP_HANDLE* Handle = nullptr;
};

// libssh2 hands back short reads, so a chunk is filled by as many reads as it takes: the
// count is below the chunk's size only at end of file. Negative on a read error.
long long FillRemoteChunk(LIBSSH2_SFTP_HANDLE* Handle, char* Buffer, std::size_t Size)
{
    // The comparisons rely on full chunks. If one side stopped at a short read, the counts of two
    // equal files could differ and the files would be taken for different.
    std::size_t Filled = 0;
    while (Filled < Size) {
        const ssize_t Read = libssh2_sftp_read(Handle, Buffer + Filled, Size - Filled);
        // Bytes already gathered in this chunk are given up with the error. Every negative result
        // is treated alike, and the reason stays in the session for SftpError.
        if (Read < 0)
            return -1;
        if (Read == 0)
            break;
        Filled += static_cast<std::size_t>(Read);
    }
    return static_cast<long long>(Filled);
}

// Writes all fields of one side together, source or destination. A side for which this is never
// called keeps the defaults of the conflict object, which is how a path that vanished in the
// meantime is shown.
void SetSide(DIVazaduvudTransferConflict& Conflict, bool bSource, bool bDirectory, bool bHasSize,
             std::uint64_t Size, bool bHasTime, std::int64_t Ticks, const std::string& Date)
{
    (bSource ? Conflict.bSourceDirectory : Conflict.bDestinationDirectory) = bDirectory;
    (bSource ? Conflict.bSourceHasSize : Conflict.bDestinationHasSize) = bHasSize;
    (bSource ? Conflict.SourceSizeBytes : Conflict.DestinationSizeBytes) = Size;
    (bSource ? Conflict.bSourceHasModifiedTime : Conflict.bDestinationHasModifiedTime) = bHasTime;
    (bSource ? Conflict.SourceModifiedTicks : Conflict.DestinationModifiedTicks) = Ticks;
    (bSource ? Conflict.SourceDate : Conflict.DestinationDate) = Date;
}

// The question through the job; a cancel, a finished job or the answer Cancel end the copy.
// Skip and SkipAll mean the same for both kinds of conflict.
bool AskConflict(DIVazaduvudTransferJob& Job, const DIVazaduvudTransferConflict& Conflict,
                 DIVazaduvudTransferConflictAction& Answer, std::string& RenamePath, bool& OutSkip,
                 std::string& ErrorMessage)
{
    // Blocks until the job has an answer. Answer and RenamePath count only when this returns true;
    // on false the caller has to unwind with the text set here.
    if (!Job.WaitForConflict(Conflict, Answer, RenamePath)) {
        ErrorMessage = "Transfer canceled.";
        return false;
    }
    OutSkip = Answer == DIVazaduvudTransferConflictAction::Skip || Answer == DIVazaduvudTransferConflictAction::SkipAll;
    return true;
}

} // namespace

// ----
// [Scans and progress]
// ----

bool ScanLocalTransferPath(const std::string& Path, DIVazaduvudTransferJob& Job, RemoteTransferTotals& Totals,
                           std::string& ErrorMessage)
{
    // Checked on entry to every recursion, so a cancel during the scan of a large tree takes
    // effect at the next path.
    if (Job.IsCancelRequested()) {
        ErrorMessage = "Transfer canceled.";
        return false;
    }
    std::error_code Error;
    // Links are looked at themselves and not followed: a link counts as one item with no bytes,
    // and a link pointing back up the tree cannot make the recursion endless.
    const fs::file_status Status = fs::symlink_status(Path, Error);
    if (Error || Status.type() == fs::file_type::not_found) {
        ErrorMessage = (Error ? Error : std::make_error_code(std::errc::no_such_file_or_directory)).message();
        return false;
    }
    // The path itself counts, directories included, to match the copy, which books each directory
    // as an item. A directory with two files of 10 and 20 bytes gives 3 items and 30 bytes.
    ++Totals.Items;
    if (Status.type() == fs::file_type::directory) {
        // A directory that may not be read is taken as empty and does not end the scan. For other
        // errors this returns false with ErrorMessage possibly empty, and the job body then puts
        // in a general text.
        fs::directory_iterator It(Path, fs::directory_options::skip_permission_denied, Error);
        if (Error)
            return false;
        for (; It != fs::directory_iterator(); It.increment(Error)) {
            if (!ScanLocalTransferPath(It->path().string(), Job, Totals, ErrorMessage))
                return false;
        }
        // A failed increment turns the iterator into the end iterator, so the loop ends as it
        // would after the last entry. Only Error tells a broken listing from a complete one.
        return !Error;
    }
    if (Status.type() == fs::file_type::regular) {
        const std::uintmax_t Size = fs::file_size(Path, Error);
        if (Error) {
            ErrorMessage = Error.message();
            return false;
        }
        Totals.Bytes += Size;
    }
    return true;
}

bool ScanRemoteTransferPath(const RemoteSession& Session, const std::string& Path, DIVazaduvudTransferJob& Job,
                            RemoteTransferTotals& Totals, std::string& ErrorMessage)
{
    // Asked before the walk as well as inside it, so a cancelled job sends no further request for
    // this path.
    if (Job.IsCancelRequested()) {
        ErrorMessage = "Transfer canceled.";
        return false;
    }
    return WalkRemoteTree(
        Session, Path,
        [&](const std::string&, const LIBSSH2_SFTP_ATTRIBUTES& Attributes) {
            // Noticed per scanned path.
            if (Job.IsCancelRequested()) {
                ErrorMessage = "Transfer canceled.";
                return false;
            }
            ++Totals.Items;
            // A server may leave the size out of the attributes. Such a file still counts as an
            // item but adds no bytes, so the byte total can be lower than what is later copied.
            if (!IsDirectory(Attributes) && (Attributes.flags & LIBSSH2_SFTP_ATTR_SIZE))
                Totals.Bytes += Attributes.filesize;
            return true;
        },
        ErrorMessage);
}

// Follows links, so a link whose target is missing counts as not existing. A missing path is a
// normal answer even if the library also sets Error; a path that cannot be examined, such as one
// below an unreadable directory, returns false with the system's text.
bool LocalDestinationExists(const std::string& Path, bool& Exists, std::string& ErrorMessage)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    if (Status.type() == fs::file_type::none || (Error && Status.type() != fs::file_type::not_found)) {
        Exists = false;
        ErrorMessage = Error.message();
        return false;
    }
    Exists = Status.type() != fs::file_type::not_found;
    return true;
}

// Books skipped work as finished so that the job's totals still add up: the bytes go to the done
// count and the items to the skipped count. A skipped tree is booked in one call, with Source as
// its top directory.
void MarkSkippedTransferItem(DIVazaduvudTransferJob& Job, const std::string& Source, std::uint64_t Items,
                             std::uint64_t Bytes)
{
    Job.SetCurrentPath(Source, Bytes);
    // An empty file, or one whose size the server did not give, has no bytes to book, so the
    // progress calls are left out.
    if (Bytes != 0) {
        Job.AddBytesDone(Bytes);
        Job.SetCurrentFileProgress(Bytes, Bytes);
    }
    Job.MarkItemsSkipped(Items);
}

bool MarkSkippedRemoteTree(const RemoteSession& Session, const std::string& Path, DIVazaduvudTransferJob& Job,
                           std::string& ErrorMessage)
{
    RemoteTransferTotals Totals;
    // The tree is walked again because the plan keeps totals only per selected item, not per
    // subdirectory. This costs a full listing of the tree, and a cancel during it fails the skip.
    if (!ScanRemoteTransferPath(Session, Path, Job, Totals, ErrorMessage))
        return false;
    MarkSkippedTransferItem(Job, Path, Totals.Items, Totals.Bytes);
    return true;
}

// The last step of a move: the source file or directory removed once its copy is whole.
bool RemoveMovedSource(const RemoteSession& Source, const std::string& Path, bool bDirectory,
                       std::string& ErrorMessage)
{
    // A separate text, so that the message can say first that the copy itself succeeded. At this
    // point the data exists at both places, and a failure leaves the source where it was.
    std::string RemoveError;
    if (bDirectory ? Source.RemoveDirectory(Path, RemoveError) : Source.RemoveFile(Path, RemoveError))
        return true;
    ErrorMessage = "Copied data but could not remove original '" + Path + "': " + RemoveError;
    return false;
}

// ----
// [Conflicts]
// ----

std::string RemoteConflictDate(std::uint64_t Seconds)
{
    // Zero seconds is shown as no date. The caller's time flag is separate from this text and
    // stays set, so a time of 0 still takes part in comparisons.
    if (Seconds == 0)
        return {};
    const std::time_t Time = static_cast<std::time_t>(Seconds);
    std::tm Local{};
    char Text[64] = {};
    // The text is in the local time zone and takes 19 characters, such as "2001-09-09 03:46:40",
    // so it fits the buffer. If the conversion fails the date stays empty and the conflict is
    // still usable.
    if (!::localtime_r(&Time, &Local) || std::strftime(Text, sizeof(Text), "%Y-%m-%d %H:%M:%S", &Local) == 0)
        return {};
    return Text;
}

std::string LocalConflictDate(fs::file_time_type Time) { return FormatConflictFileTime(Time); }

void FillConflictAttributes(DIVazaduvudTransferConflict& Conflict, const LIBSSH2_SFTP_ATTRIBUTES& Attributes,
                            bool bSource)
{
    const bool bDirectory = IsDirectory(Attributes);
    // A size is filled in only for non-directories and only when the server sent one. Without the
    // flag the number in the attributes means nothing, so 0 is passed on with bHasSize false.
    const bool bHasSize = !bDirectory && (Attributes.flags & LIBSSH2_SFTP_ATTR_SIZE);
    const bool bHasTime = Attributes.flags & LIBSSH2_SFTP_ATTR_ACMODTIME;
    // SFTP times are 32-bit seconds, so the product cannot overflow.
    const std::int64_t Ticks = bHasTime ? static_cast<std::int64_t>(Attributes.mtime & 0xffffffffUL) * 1000000000 : 0;
    SetSide(Conflict, bSource, bDirectory, bHasSize, bHasSize ? Attributes.filesize : 0, bHasTime, Ticks,
            bHasTime ? RemoteConflictDate(Attributes.mtime & 0xffffffffUL) : std::string());
}

void FillLocalConflictAttributes(DIVazaduvudTransferConflict& Conflict, const std::string& Path, bool bSource)
{
    std::error_code Error;
    const fs::file_status Status = fs::symlink_status(Path, Error);
    // The path can disappear between the existence check and this call. The side then keeps its
    // defaults, without a size or a time, and the question can still be asked.
    if (Error || Status.type() == fs::file_type::not_found)
        return;
    bool bHasSize = false;
    std::uint64_t Size = 0;
    if (Status.type() == fs::file_type::regular) {
        const std::uintmax_t Bytes = fs::file_size(Path, Error);
        if (!Error) {
            bHasSize = true;
            Size = Bytes;
        }
    }
    const bool bDirectory = Status.type() == fs::file_type::directory;
    const fs::file_time_type Time = fs::last_write_time(Path, Error);
    if (Error) {
        // A failed time lookup costs only the time: kind and size are still passed on. With the
        // time flag false, "overwrite all older" skips the file, because it needs both times.
        SetSide(Conflict, bSource, bDirectory, bHasSize, Size, false, 0, {});
        return;
    }
    // The file clock may count from another epoch than the system clock. Without this conversion
    // local ticks could not be compared with the SFTP times, which count from 1970.
    const auto System = std::chrono::file_clock::to_sys(Time);
    const std::int64_t Ticks =
        std::chrono::duration_cast<std::chrono::nanoseconds>(System.time_since_epoch()).count();
    SetSide(Conflict, bSource, bDirectory, bHasSize, Size, true, Ticks, LocalConflictDate(Time));
}

// A conflict of a remote source with an existing destination, remote (RemoteExisting) or
// local, both sides filled.
DIVazaduvudTransferConflict RemoteSourceConflict(DIVazaduvudTransferConflictKind Kind, const RemoteSession& Source,
                                                 const std::string& Path, const LIBSSH2_SFTP_ATTRIBUTES& Attributes,
                                                 const std::string& Target, const RemoteSession* Destination,
                                                 const LIBSSH2_SFTP_ATTRIBUTES* RemoteExisting)
{
    // Destination and RemoteExisting go together: both set for a copy between servers, both null
    // for a download. In the second case DestinationLocation is not filled and the existing file's
    // details are read from the local disk.
    DIVazaduvudTransferConflict Conflict;
    Conflict.Kind = Kind;
    Conflict.SourcePath = Path;
    Conflict.DestinationPath = Target;
    Conflict.SourceLocation = Source.LocationOf(Path);
    if (Destination)
        Conflict.DestinationLocation = Destination->LocationOf(Target);
    FillConflictAttributes(Conflict, Attributes, true);
    if (RemoteExisting)
        FillConflictAttributes(Conflict, *RemoteExisting, false);
    else
        FillLocalConflictAttributes(Conflict, Target, false);
    return Conflict;
}

// Turns a policy or an answer into three outputs: skip, compare first, or copy to Target. Policies
// other than Skip and Overwrite lead to the question. An answer meant for all files is not kept
// here: Policy is passed by value, so each later conflict goes through the job again.
bool ResolveRemoteFileConflict(DIVazaduvudTransferJob& Job, const DIVazaduvudTransferConflict& Conflict,
                               DIVazaduvudTransferConflictPolicy Policy, bool& OutSkip, bool& OutCompare,
                               std::string& Target, std::string& ErrorMessage)
{
    using Action = DIVazaduvudTransferConflictAction;
    OutSkip = false;
    OutCompare = false;
    // Set before any return, so overwriting and comparing work on the path the conflict named;
    // only a rename changes it.
    Target = Conflict.DestinationPath;
    if (Policy == DIVazaduvudTransferConflictPolicy::Skip) {
        OutSkip = true;
        return true;
    }
    if (Policy == DIVazaduvudTransferConflictPolicy::Overwrite)
        return true;
    Action Answer = Action::Cancel;
    std::string RenamePath;
    if (!AskConflict(Job, Conflict, Answer, RenamePath, OutSkip, ErrorMessage))
        return false;
    if (OutSkip)
        return true;
    switch (Answer) {
    case Action::Overwrite:
    case Action::OverwriteAll: return true;
    case Action::Rename:
        if (RenamePath.empty()) {
            ErrorMessage = "Rename target cannot be empty.";
            return false;
        }
        Target = RenamePath;
        return true;
    case Action::CompareByContent: OutCompare = true; return true;
    // Overwrites only when the source is strictly newer. Source ticks 2000000000 against
    // 1000000000 overwrites; equal times, or a time missing on either side, skip the file, so
    // unknown age never leads to an overwrite.
    case Action::OverwriteAllOlder:
        OutSkip = !(Conflict.bSourceHasModifiedTime && Conflict.bDestinationHasModifiedTime &&
                    Conflict.SourceModifiedTicks > Conflict.DestinationModifiedTicks);
        return true;
    // Reached by answers that belong only to directories, such as Merge. They end the copy and are
    // not read as permission to overwrite.
    default: ErrorMessage = "Invalid file conflict decision."; return false;
    }
}

bool ResolveRemoteDirectoryConflict(DIVazaduvudTransferJob& Job, const DIVazaduvudTransferConflict& Conflict,
                                    DIVazaduvudTransferConflictPolicy Policy, bool& OutSkip,
                                    std::string& ErrorMessage)
{
    using Action = DIVazaduvudTransferConflictAction;
    OutSkip = false;
    // Only Ask brings up the question. Under the other policies the directory is entered, and the
    // policy is then applied to each conflicting file inside.
    if (Policy != DIVazaduvudTransferConflictPolicy::Ask)
        return true;
    Action Answer = Action::Cancel;
    std::string NoRename; // a directory is merged or skipped, never renamed
    if (!AskConflict(Job, Conflict, Answer, NoRename, OutSkip, ErrorMessage))
        return false;
    if (OutSkip || Answer == Action::Merge || Answer == Action::MergeAll)
        return true;
    ErrorMessage = "Invalid directory merge decision.";
    return false;
}

// An existing destination directory: merged into, or
// skipped with the whole source tree booked as done.
bool MergeOrSkipRemoteDirectory(const RemoteSession& Source, DIVazaduvudTransferJob& Job,
                                DIVazaduvudTransferConflictPolicy Policy, const std::string& Path,
                                const LIBSSH2_SFTP_ATTRIBUTES& Attributes, const std::string& Target,
                                const RemoteSession* Destination, const LIBSSH2_SFTP_ATTRIBUTES* RemoteExisting,
                                bool& OutSkipped, std::string& ErrorMessage)
{
    const DIVazaduvudTransferConflict Conflict = RemoteSourceConflict(
        DIVazaduvudTransferConflictKind::Directory, Source, Path, Attributes, Target, Destination, RemoteExisting);
    bool bSkip = false;
    if (!ResolveRemoteDirectoryConflict(Job, Conflict, Policy, bSkip, ErrorMessage))
        return false;
    // The skipped tree is booked before the caller hears of the skip. If the scan behind it fails
    // or is cancelled, the whole copy fails, since the progress could no longer add up.
    if (bSkip && !MarkSkippedRemoteTree(Source, Conflict.SourcePath, Job, ErrorMessage))
        return false;
    if (!bSkip && Conflict.bDestinationDirectory)
        Job.MarkDirectoryMerged();
    // Set only on success. The caller reads it to decide whether to return early, leaving both
    // source and destination as they are.
    OutSkipped = bSkip;
    return true;
}

// An existing destination file: the question asked or the
// policy applied. FinalTarget is where the copy goes (the target, or the name a rename chose);
// a skipped file, also one that "compare by content" found the same through SameContent, is
// booked as done. A comparison that fails ends the copy with its error.
bool AnswerRemoteFileConflict(DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy,
                              const RemoteSession& Source, const std::string& Path,
                              const LIBSSH2_SFTP_ATTRIBUTES& Attributes, const std::string& Target,
                              const RemoteSession* Destination, const LIBSSH2_SFTP_ATTRIBUTES* RemoteExisting,
                              const std::function<bool(const std::string&, std::string&)>& SameContent,
                              std::string& FinalTarget, bool& OutSkipped, std::string& ErrorMessage)
{
    const DIVazaduvudTransferConflict Conflict = RemoteSourceConflict(
        DIVazaduvudTransferConflictKind::File, Source, Path, Attributes, Target, Destination, RemoteExisting);
    bool bSkip = false, bCompare = false;
    if (!ResolveRemoteFileConflict(Job, Conflict, Policy, bSkip, bCompare, FinalTarget, ErrorMessage))
        return false;
    if (bCompare) {
        // SameContent returns false both for different files and for a failed comparison, so its
        // error text decides which it was. A fresh string keeps an older message in ErrorMessage
        // from being taken for a comparison error.
        std::string CompareError;
        const bool bSame = SameContent(FinalTarget, CompareError);
        if (!CompareError.empty()) {
            ErrorMessage = CompareError;
            return false;
        }
        // Equal content becomes a skip; different content goes on as an overwrite of the same
        // target. In a move, a file skipped this way keeps its source.
        bSkip = bSame;
    }
    if (bSkip) {
        const std::uint64_t Size = (Attributes.flags & LIBSSH2_SFTP_ATTR_SIZE) ? Attributes.filesize : 0;
        MarkSkippedTransferItem(Job, Path, 1, Size);
    }
    OutSkipped = bSkip;
    return true;
}

// Compares the two files chunk by chunk and stops at the first difference. False with ErrorMessage
// untouched means different; false with a text means the comparison failed, so callers must pass
// in an empty string.
bool LocalFilesHaveSameContent(const std::string& LocalPath, const RemoteSession& Remote,
                               const std::string& RemotePath, std::string& ErrorMessage)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> Local(std::fopen(LocalPath.c_str(), "rb"), &std::fclose);
    if (!Local) {
        ErrorMessage = "Could not open local file for content comparison: " + LocalPath;
        return false;
    }
    RemoteReadHandle Handle(Remote, RemotePath);
    if (!Handle) {
        ErrorMessage = SftpError(Remote.SessionHandle(), Remote.SftpHandle(),
                                 "Could not open remote file for content comparison");
        return false;
    }
    std::vector<char> LocalBuffer(kCompareChunkBytes), RemoteBuffer(kCompareChunkBytes);
    for (;;) {
        // fread loops over short reads itself; only end of file or an error stop it early.
        const std::size_t LocalCount = std::fread(LocalBuffer.data(), 1, kCompareChunkBytes, Local.get());
        const long long RemoteCount = FillRemoteChunk(Handle.Get(), RemoteBuffer.data(), kCompareChunkBytes);
        if (RemoteCount < 0) {
            ErrorMessage = SftpError(Remote.SessionHandle(), Remote.SftpHandle(),
                                     "Could not read remote file for content comparison");
            return false;
        }
        // Checked before the counts are compared: a local read error also shortens the count, and
        // would otherwise be reported as different content.
        if (std::ferror(Local.get())) {
            ErrorMessage = "Could not read local file for content comparison: " + LocalPath;
            return false;
        }
        // A count below the chunk size means end of file on that side, so unequal counts mean
        // unequal lengths and the bytes need no comparison.
        if (static_cast<long long>(LocalCount) != RemoteCount)
            return false;
        // Both sides ended in the same round with all earlier chunks equal. Two empty files arrive
        // here in the first round and count as the same.
        if (LocalCount == 0)
            return true;
        if (std::memcmp(LocalBuffer.data(), RemoteBuffer.data(), LocalCount) != 0)
            return false;
    }
}

bool RemoteFilesHaveSameContent(const RemoteSession& Source, const std::string& SourcePath,
                                const RemoteSession& Destination, const std::string& DestinationPath,
                                std::string& ErrorMessage)
{
    RemoteReadHandle SourceHandle(Source, SourcePath);
    if (!SourceHandle) {
        ErrorMessage = SftpError(Source.SessionHandle(), Source.SftpHandle(),
                                 "Could not open source file for content comparison");
        return false;
    }
    RemoteReadHandle DestinationHandle(Destination, DestinationPath);
    if (!DestinationHandle) {
        SourceHandle.Close();
        ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                 "Could not open destination file for content comparison");
        return false;
    }
    std::vector<char> SourceBuffer(kCompareChunkBytes), DestinationBuffer(kCompareChunkBytes);
    for (;;) {
        const long long SourceCount = FillRemoteChunk(SourceHandle.Get(), SourceBuffer.data(), kCompareChunkBytes);
        // After a failed source read the destination is not read, and 0 stands in for its count.
        // The next check then takes the error text from the session that failed, as each session
        // keeps its own last error.
        const long long DestinationCount =
            SourceCount < 0 ? 0 : FillRemoteChunk(DestinationHandle.Get(), DestinationBuffer.data(), kCompareChunkBytes);
        if (SourceCount < 0 || DestinationCount < 0) {
            const RemoteSession& Failed = SourceCount < 0 ? Source : Destination;
            ErrorMessage = SftpError(Failed.SessionHandle(), Failed.SftpHandle(),
                                     "Could not read remote file for content comparison");
            return false;
        }
        if (SourceCount != DestinationCount)
            return false;
        if (SourceCount == 0)
            return true;
        if (std::memcmp(SourceBuffer.data(), DestinationBuffer.data(), static_cast<std::size_t>(SourceCount)) != 0)
            return false;
    }
}

// ----
// [Downloads]
// ----

namespace {

// A fresh file beside Target, created exclusively so nothing that exists is ever reused.
int CreateDownloadFile(const std::string& Target, std::string& TemporaryPath)
{
    // The attempt number is part of the name, so even a clock that returned the same value twice
    // gives a new name. Only a name that is taken is tried again; an error such as a missing
    // permission returns at once. The file lies in the target's directory, so the final rename
    // stays within one file system.
    for (unsigned Attempt = 0; Attempt < 8; ++Attempt) {
        const auto Nonce = std::chrono::steady_clock::now().time_since_epoch().count();
        TemporaryPath = Target + ".tarvik-download-" + std::to_string(Nonce) + "-" +
                        std::to_string(std::hash<std::thread::id>()(std::this_thread::get_id()) & 0xffffff) + "-" +
                        std::to_string(Attempt);
        const int Fd = ::open(TemporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (Fd >= 0 || errno != EEXIST)
            return Fd;
    }
    return -1;
}

// Writes at an explicit offset because several streams share one descriptor; pwrite does not use
// the shared file position, so they cannot move each other's. A partial write continues where it
// stopped: 200 of 500 bytes written at offset 1000 leaves 300 bytes for offset 1200.
bool WriteAllToDownload(int Fd, const char* Data, std::size_t Size, std::uint64_t Offset)
{
    while (Size > 0) {
        const ssize_t Written = ::pwrite(Fd, Data, Size, static_cast<off_t>(Offset));
        if (Written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        Data += Written;
        Offset += static_cast<std::uint64_t>(Written);
        Size -= static_cast<std::size_t>(Written);
    }
    return true;
}

// What the streams of one file's download share; slot i is written by stream i alone and read
// after the join.
struct FileDownload
{
    std::string Path;
    int Fd = -1;
    // Set before the first stream starts and only read afterwards, as are Path and Fd. All the
    // vectors below get their full length at the same time, because a later resize would move
    // slots that other streams hold references to.
    std::vector<DIVazaduvudSftpTransferRange> Ranges;
    std::vector<std::string> Errors;
    // Where each stream's data ended, and whether it met the end of the file early.
    std::vector<std::uint64_t> Ends;
    // Elements are char and not bool because std::vector<bool> packs several flags into one byte,
    // and streams writing neighbouring flags would then race.
    std::vector<char> EndedEarly;
    // The figures of each stream's end record.
    std::vector<DIVazaduvudSftpTransferTuning> Tunings;
    std::vector<RemoteTransportSnapshot> Transports;
    std::vector<SftpTransferMetrics> Metrics;
    // The one field every stream both writes and reads while running. A stream that fails sets it,
    // and the others see it before their next read, so a read already under way is finished first.
    std::atomic<bool> AbortRequested{false};
};

// Also a marker: when the errors are gathered after the join, a message equal to this text gives
// way to the next stream's error.
constexpr const char* kDownloadFollowUpStop = "Parallel download stopped after another stream failed.";

// Reads range Index of Download through Handle into the local file at the same offsets. The
// last range reads on to the server's end of file, so a file that grew arrives whole; one that
// met the end early marks where the file ends now.
bool DownloadRemoteRange(const RemoteSession& Session, LIBSSH2_SFTP_HANDLE* Handle, FileDownload& Download,
                         std::size_t Index, DIVazaduvudTransferJob& Job, std::string& ErrorMessage)
{
    // Runs on the thread that owns Session. Results go into the slots at Index for the caller to
    // read after the join; a failure is returned, described in ErrorMessage and signalled to the
    // other streams.
    const DIVazaduvudSftpTransferRange& Range = Download.Ranges[Index];
    const std::size_t Count = Download.Ranges.size();
    const bool bToEnd = Index + 1 == Count;
    // libssh2 keeps several read requests in flight; they must not wait for each other.
    Session.SendRequestsAtOnce(true);
    if (Range.OffsetBytes != 0)
        libssh2_sftp_seek64(Handle, Range.OffsetBytes);
    const RemoteTransportSnapshot& Transport = Download.Transports[Index] = Session.TransportSnapshot();
    // A reference to the shared slot, so a later change of tuning is also what the caller copies
    // into the end record of a single stream.
    DIVazaduvudSftpTransferTuning& Tuning = Download.Tunings[Index] =
        RuntimeSftpTransferTuning(Transport.RoundTripTimeMicroseconds, Range.LengthBytes, 0);
    // Keeps at least one byte even if the tuning asks for none, because a read of zero bytes could
    // make no progress.
    std::vector<char> Buffer(std::max<std::size_t>(1, Tuning.BufferBytes), 0);
    SftpTransferMetrics& Metrics = Download.Metrics[Index];
    Metrics.StartedAt = std::chrono::steady_clock::now();
    Metrics.MaximumBufferedBytes = Buffer.size();
    const std::string Direction = Count == 1 ? std::string("download")
                                             : "download_stream_" + std::to_string(Index + 1) + "_of_" +
                                                   std::to_string(Count);
    LogSftpTransfer("sftp_transfer_begin", Direction, Download.Path, Tuning, Transport, Metrics, true);

    bool bFailed = false;
    for (;;) {
        // The cancel is asked about again when the text is chosen, so a cancelled job reports the
        // cancel even if another stream has failed as well.
        if (Job.IsCancelRequested() || Download.AbortRequested.load()) {
            ErrorMessage = Job.IsCancelRequested() ? "Transfer canceled." : kDownloadFollowUpStop;
            bFailed = true;
            break;
        }
        std::size_t Request = Buffer.size();
        if (!bToEnd) {
            if (Metrics.Bytes >= Range.LengthBytes)
                break;
            // Cuts the request at the range's end so that it does not fetch the next stream's
            // bytes. With a range of 1000000 and a buffer of 262144, three full reads leave a last
            // request of 213568 bytes.
            Request = static_cast<std::size_t>(std::min<std::uint64_t>(Request, Range.LengthBytes - Metrics.Bytes));
        }
        const auto Before = std::chrono::steady_clock::now();
        const ssize_t Read = libssh2_sftp_read(Handle, Buffer.data(), Request);
        Metrics.LibraryWait += std::chrono::steady_clock::now() - Before;
        ++Metrics.Calls;
        Metrics.MaximumRequestBytes = std::max(Metrics.MaximumRequestBytes, Request);
        if (Read == 0) {
            // Only a range with another one after it can end early: its end was computed from the
            // listed size, so meeting the end of the file sooner means the file has shrunk. For
            // the last range this is the normal finish.
            Download.EndedEarly[Index] = !bToEnd;
            break;
        }
        if (Read < 0) {
            if (Read == LIBSSH2_ERROR_EAGAIN)
                Metrics.EagainCalls = 1;
            ErrorMessage = SftpError(Session.SessionHandle(), Session.SftpHandle(), "Could not read remote source");
            bFailed = true;
            break;
        }
        if (static_cast<std::size_t>(Read) < Request)
            ++Metrics.ShortCalls;
        // Metrics.Bytes still excludes this read, so the sum is the file offset at which the read
        // began. The counters move only after the write has succeeded, so progress never runs
        // ahead of the data handed to the file.
        if (!WriteAllToDownload(Download.Fd, Buffer.data(), static_cast<std::size_t>(Read),
                                Range.OffsetBytes + Metrics.Bytes)) {
            ErrorMessage = "Failed while writing destination file.";
            bFailed = true;
            break;
        }
        Metrics.Bytes += static_cast<std::uint64_t>(Read);
        Job.AddBytesDone(static_cast<std::uint64_t>(Read));
        const auto Elapsed = std::chrono::steady_clock::now() - Metrics.StartedAt;
        // At least 1000 ns must have passed, so that the conversion to whole microseconds gives 1
        // or more and the rate is not computed over zero time. The second test keeps the remaining
        // length below from wrapping once the last range has read past its planned end.
        if (Elapsed > std::chrono::nanoseconds(999) && Metrics.Bytes < Range.LengthBytes) {
            const auto Micros = std::chrono::duration_cast<std::chrono::microseconds>(Elapsed).count();
            const std::uint64_t Rate = TransferBytesPerSecond(Metrics.Bytes, static_cast<std::uint64_t>(Micros));
            const DIVazaduvudSftpTransferTuning Next = RuntimeSftpTransferTuning(
                Transport.RoundTripTimeMicroseconds, Range.LengthBytes - Metrics.Bytes, Rate);
            // The buffer only grows, so a slow moment does not shrink it again. Resizing is
            // possible at this point because everything in the buffer has already been written to
            // the file.
            if (Next.BufferBytes > Buffer.size()) {
                Buffer.resize(Next.BufferBytes, 0);
                Tuning = Next;
                Metrics.MaximumBufferedBytes = std::max(Metrics.MaximumBufferedBytes, Buffer.size());
            }
        }
    }
    Download.Ends[Index] = Range.OffsetBytes + Metrics.Bytes;
    // Set after any failure, a local write error included, so the other streams do not fetch the
    // rest of a file that will be thrown away.
    if (bFailed)
        Download.AbortRequested.store(true);
    // A single stream's end record waits for the file's publication, as it always has.
    if (Count > 1)
        LogSftpTransfer("sftp_transfer_end", Direction, Download.Path, Tuning, Transport, Metrics, !bFailed);
    return !bFailed;
}

// A file whose data is all in its local temporary file, on its way to its target.
struct DownloadedFile
{
    std::string Path;
    std::string FinalTarget;
    std::string TemporaryPath;
    // This plain struct does not close the descriptor by itself. FinishDownloadedFile does, so
    // each DownloadedFile has to reach it exactly once, also after a failure.
    int Fd = -1;
    std::uint64_t Size = 0;
    bool bMove = false;
    // One stream: the end record is written here, once the file is published.
    bool bSingleStream = true;
    DIVazaduvudSftpTransferTuning Tuning{};
    RemoteTransportSnapshot Transport{};
    SftpTransferMetrics Metrics{};
};

// A file of a directory's run whose remote handle waits to close together with the next
// file's open: one round trip for both. The next file's open, or the end of the run, finishes
// it before anything else is reported.
struct DeferredDownload
{
    // Null means that no file is waiting and File has no meaning. While it is set, the local
    // temporary file is complete but neither renamed nor booked.
    LIBSSH2_SFTP_HANDLE* Handle = nullptr;
    DownloadedFile File;
};

// Closes the local file, puts it in place (or removes it when bFailed), books it and, for a
// move, removes the remote source.
bool FinishDownloadedFile(const RemoteSession& Source, const DownloadedFile& File, bool bFailed,
                          DIVazaduvudTransferJob& Job, std::string& ErrorMessage)
{
    // The close comes first in the condition so that it runs on the failure path too. Its result
    // counts only for a file that was good so far, since it can be the first sign of a write the
    // disk refused.
    if (::close(File.Fd) != 0 && !bFailed) {
        ErrorMessage = "Failed while finalizing destination file.";
        bFailed = true;
    }
    if (!bFailed) {
        // Only a real directory in the way goes, and only now that its replacement is whole; a
        // link is replaced by the rename itself, never followed.
        std::error_code Error;
        if (fs::symlink_status(File.FinalTarget, Error).type() == fs::file_type::directory) {
            fs::remove_all(File.FinalTarget, Error);
            if (Error) {
                ErrorMessage = "Could not replace destination directory: " + Error.message();
                bFailed = true;
            }
        }
        // On POSIX the rename swaps an existing file in one step, so a reader of the target sees
        // the old or the new content in full, never a partial file.
        if (!bFailed && ::rename(File.TemporaryPath.c_str(), File.FinalTarget.c_str()) != 0) {
            ErrorMessage = "Failed while finalizing destination file.";
            bFailed = true;
        }
    }
    if (File.bSingleStream)
        LogSftpTransfer("sftp_transfer_end", "download", File.Path, File.Tuning, File.Transport, File.Metrics,
                        !bFailed);
    if (bFailed) {
        ::unlink(File.TemporaryPath.c_str());
        return false;
    }
    Job.SetCurrentFileProgress(File.Size, File.Size);
    // The item is booked before the source of a move is removed. If that removal fails, the copy
    // still counts as done and stays in place, while the function returns false.
    Job.MarkItemsDone(1);
    return !File.bMove || RemoveMovedSource(Source, File.Path, false, ErrorMessage);
}

// Closes the deferred file's handle, Alongside (when given) in flight with the close, and
// finishes the file; nothing to do when none waits.
bool CompleteDeferredDownload(const RemoteSession& Source, DeferredDownload& Deferred, DIVazaduvudTransferJob& Job,
                              std::string& ErrorMessage, const RemoteSession::PendingRequest* Alongside = nullptr)
{
    // The handle is taken out before anything can fail, so a second call, such as the one at the
    // end of the run, finds nothing and cannot close it or finish the file twice.
    LIBSSH2_SFTP_HANDLE* Handle = std::exchange(Deferred.Handle, nullptr);
    if (!Handle)
        return true;
    constexpr const char* kFinalize = "Could not finalize remote source";
    bool bClosed = false;
    if (Alongside) {
        bClosed = Source.CloseHandle(Handle, *Alongside, kFinalize, ErrorMessage);
    } else {
        bClosed = Source.CloseHandle(Handle);
        if (!bClosed)
            ErrorMessage = SftpError(Source.SessionHandle(), Source.SftpHandle(), kFinalize);
    }
    // Called even when the close failed, as only this closes the local descriptor and removes the
    // temporary file. The close error set above then stays in ErrorMessage.
    return FinishDownloadedFile(Source, Deferred.File, !bClosed, Job, ErrorMessage);
}

// Deferred, when given, lets this file's close wait for the next file's open, and holds the
// previous file whose close goes out with this one's open.
bool CopyRemoteFileToLocal(const RemoteSession& Source, const std::string& Path,
                           const LIBSSH2_SFTP_ATTRIBUTES& Attributes, const std::string& Target,
                           DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                           RemoteUploadSessionPool* Pool, bool& OutSkipped, std::string& ErrorMessage,
                           DeferredDownload* Deferred = nullptr)
{
    // Size 0 can mean an empty file or one without a reported size. It steers progress and the
    // split into ranges only; the last range reads to the real end either way.
    const std::uint64_t Size = (Attributes.flags & LIBSSH2_SFTP_ATTR_SIZE) ? Attributes.filesize : 0;
    bool bExists = false;
    if (!LocalDestinationExists(Target, bExists, ErrorMessage))
        return false;
    // A question about this file comes only once the previous one is booked.
    if (bExists && Deferred && !CompleteDeferredDownload(Source, *Deferred, Job, ErrorMessage))
        return false;
    std::string FinalTarget = Target;
    if (bExists) {
        const auto Same = [&](const std::string& Chosen, std::string& Error) {
            // A directory in the way is never the same as a file, so the answer is a plain
            // "different" without an error, and the copy goes on.
            return !fs::is_directory(Chosen) && LocalFilesHaveSameContent(Chosen, Source, Path, Error);
        };
        if (!AnswerRemoteFileConflict(Job, Policy, Source, Path, Attributes, Target, nullptr, nullptr, Same, FinalTarget, OutSkipped,
                                      ErrorMessage))
            return false;
        if (OutSkipped)
            return true;
        if (FinalTarget != Target) {
            // The name chosen for a rename gets no question of its own: if it exists too, the copy
            // fails, so nothing is overwritten without having been asked about.
            bool bRenameExists = false;
            if (!LocalDestinationExists(FinalTarget, bRenameExists, ErrorMessage))
                return false;
            if (bRenameExists) {
                ErrorMessage = "Rename target already exists: " + FinalTarget;
                return false;
            }
        }
    }
    // Empty when the target is a bare file name; the current directory needs no creating.
    const fs::path Parent = fs::path(FinalTarget).parent_path();
    if (!Parent.empty()) {
        std::error_code Error;
        fs::create_directories(Parent, Error);
        if (Error) {
            ErrorMessage = Error.message();
            return false;
        }
    }

    const std::string OpenFailure = "Could not open remote source '" + Path + "'";
    LIBSSH2_SFTP_HANDLE* Opened = nullptr;
    if (Deferred && Deferred->Handle) {
        // The previous file's close goes out with this open; it is finished first.
        std::string OpenError;
        // Called repeatedly until it returns something other than EAGAIN. The error text is taken
        // inside, at the moment the open fails, because the close running beside it can replace
        // the session's last error before the caller looks.
        const RemoteSession::PendingRequest Open = [&] {
            Opened = libssh2_sftp_open_ex(Source.SftpHandle(), Path.data(), static_cast<unsigned>(Path.size()),
                                          LIBSSH2_FXF_READ, 0, LIBSSH2_SFTP_OPENFILE);
            const int Result = Opened ? 0 : libssh2_session_last_errno(Source.SessionHandle());
            if (!Opened && Result != LIBSSH2_ERROR_EAGAIN)
                OpenError = SftpError(Source.SessionHandle(), Source.SftpHandle(), OpenFailure);
            return Result;
        };
        const bool bPrevious = CompleteDeferredDownload(Source, *Deferred, Job, ErrorMessage, &Open);
        // This open bypassed the constructor that counts, so it is counted here. It is done before
        // the previous file's result is checked, because on a failure the new handle is closed,
        // and counted, as well.
        if (Opened)
            Source.NoteOpen();
        if (!bPrevious) {
            if (Opened)
                Source.CloseHandle(Opened);
            return false;
        }
        if (!Opened) {
            ErrorMessage = OpenError.empty() ? SftpError(Source.SessionHandle(), Source.SftpHandle(), OpenFailure)
                                             : OpenError;
            return false;
        }
    }
    // The conditional builds the object in place from C++17 on, which is what allows it with
    // copying deleted. A handle opened above is adopted; otherwise the file is opened now.
    RemoteReadHandle Handle = Opened ? RemoteReadHandle(Source, Opened) : RemoteReadHandle(Source, Path);
    if (!Handle) {
        ErrorMessage = SftpError(Source.SessionHandle(), Source.SftpHandle(), OpenFailure);
        return false;
    }
    std::string TemporaryPath;
    // Created only after the remote file could be opened, so an unreadable source leaves no
    // temporary file behind.
    const int Fd = CreateDownloadFile(FinalTarget, TemporaryPath);
    if (Fd < 0) {
        Handle.Close();
        ErrorMessage = "Failed to open destination file.";
        return false;
    }
    // The new file keeps the permission bits of the regular file it replaces.
    struct stat Old{};
    // lstat keeps a link at the target from passing on the mode of what it points to. A failed
    // fchmod is ignored: the file then keeps its default permissions and the download goes on.
    if (::lstat(FinalTarget.c_str(), &Old) == 0 && S_ISREG(Old.st_mode))
        ::fchmod(Fd, Old.st_mode & 07777);

    Job.SetCurrentPath(Path, Size);

    // A large file goes in byte ranges over several sessions when the pool finds that helps;
    // each range lands at its own offset of the same temporary file.
    std::size_t StreamCount = 1;
    if (Pool) {
        // Extra streams are an attempt to be faster, not a condition: an error text from opening
        // them is dropped and does not fail the copy.
        StreamCount = Pool->RecommendedStreamCount(Size);
        std::string Ignored;
        Pool->EnsureStreamCount(StreamCount, Ignored);
    }
    FileDownload Download;
    Download.Path = Path;
    Download.Fd = Fd;
    Download.Ranges = DIVazaduvudSplitSftpTransferRanges(Size, StreamCount);
    // The number of ranges, not the number asked for, decides how many streams run. At least one
    // range is needed, also for an empty file, since slot 0 is read below in every case.
    const std::size_t Count = Download.Ranges.size();
    Download.Errors.assign(Count, {});
    Download.Ends.assign(Count, 0);
    Download.EndedEarly.assign(Count, 0);
    Download.Tunings.assign(Count, {});
    Download.Transports.assign(Count, {});
    Download.Metrics.assign(Count, {});
    bool bFailed = false;
    if (Count == 1) {
        bFailed = !DownloadRemoteRange(Source, Handle.Get(), Download, 0, Job, ErrorMessage);
    } else {
        // This thread takes range 0 on the main session, and each further range gets its own
        // thread and pool session, because a session may be used by only one thread. Four ranges
        // mean three new threads.
        std::vector<std::thread> Streams;
        Streams.reserve(Count - 1);
        for (std::size_t Index = 1; Index < Count; ++Index)
            Streams.emplace_back([&, Index] {
                // Index is captured by value: the loop has moved on by the time the thread runs,
                // and a shared index would send several threads to the same slot.
                const RemoteSession& Session = Pool->Session(Index);
                std::string& Error = Download.Errors[Index];
                RemoteReadHandle Own(Session, Path);
                if (!Own) {
                    Error = SftpError(Session.SessionHandle(), Session.SftpHandle(),
                                      "Could not open a parallel remote download stream");
                    Download.AbortRequested.store(true);
                    return;
                }
                const bool bDone = DownloadRemoteRange(Session, Own.Get(), Download, Index, Job, Error);
                // Close runs in either case, but its error is recorded only if the range itself
                // succeeded, so the earlier and more telling message is kept.
                if (!Own.Close() && bDone) {
                    Error = SftpError(Session.SessionHandle(), Session.SftpHandle(), "Could not finalize remote source");
                    Download.AbortRequested.store(true);
                }
            });
        // The result is not used, because the loop over Errors below judges this stream by its
        // text like the others. All threads are joined before this function can return, since they
        // hold references to its local variables.
        DownloadRemoteRange(Source, Handle.Get(), Download, 0, Job, Download.Errors[0]);
        for (std::thread& Stream : Streams)
            Stream.join();
        // The first failure that is no follow-up stop of another stream names the cause.
        for (const std::string& Error : Download.Errors) {
            if (Error.empty())
                continue;
            // The first error is taken, and replaced only while it is the follow-up text. With
            // range 0 stopped as a follow-up and range 2 holding a read error, the user sees the
            // read error.
            if (!bFailed || ErrorMessage == kDownloadFollowUpStop)
                ErrorMessage = Error;
            bFailed = true;
        }
    }
    if (!bFailed) {
        // A range that met the end of the file early marks where the file ends now.
        const auto Early = std::find(Download.EndedEarly.begin(), Download.EndedEarly.end(), 1);
        const std::size_t First = static_cast<std::size_t>(Early - Download.EndedEarly.begin());
        // Later streams may have written beyond the new end before the file shrank. If range 1 was
        // to cover bytes 100 to 200 and met the end at 150, the file is cut to 150 even though
        // range 2 had already stored data at 200.
        if (Early != Download.EndedEarly.end() && ::ftruncate(Fd, static_cast<off_t>(Download.Ends[First])) != 0) {
            ErrorMessage = "Failed while writing destination file.";
            bFailed = true;
        }
    }
    DownloadedFile File{Path, FinalTarget, TemporaryPath, Fd, Size, bMove, Count == 1,
                        Download.Tunings[0], Download.Transports[0], Download.Metrics[0]};
    // From here Deferred owns the remote handle and the local descriptor. True then means only
    // that the data is complete; a close or rename error of this file appears when the run is
    // completed. Files read in several streams are finished at once.
    if (!bFailed && Count == 1 && Deferred) {
        Deferred->Handle = Handle.Release();
        Deferred->File = std::move(File);
        return true;
    }
    // Closed before the file is put in place, so a close that fails discards the temporary file
    // and the old target stays untouched.
    if (!Handle.Close() && !bFailed) {
        ErrorMessage = SftpError(Source.SessionHandle(), Source.SftpHandle(), "Could not finalize remote source");
        bFailed = true;
    }
    return FinishDownloadedFile(Source, File, bFailed, Job, ErrorMessage);
}

// A directory's children, after the directory itself was made: the walk guarded against
// loops, the directory booked as one item, and after a move that skipped nothing the source
// directory removed. CopyChild copies one child and says whether it was skipped; Finish, when
// given, runs once the walk has ended and may fail it.
bool CopyRemoteChildren(
    const RemoteSession& Source, RemoteWalkGuard& Guard, const std::string& Path, DIVazaduvudTransferJob& Job,
    bool bMove, bool& OutSkipped, std::string& ErrorMessage,
    const std::function<bool(const std::string&, const LIBSSH2_SFTP_ATTRIBUTES&, bool&)>& CopyChild,
    const std::function<bool()>& Finish = {})
{
    if (!Guard.Enter(Source, Path, ErrorMessage))
        return false;
    Job.SetCurrentPath(Path, 0);
    // Booked on entry, so the job counts the directory even while its children are still being
    // copied, and an empty one as well. The scan counted it as one item too.
    Job.MarkItemsDone(1);
    bool bAnySkipped = false;
    bool bVisited = VisitRemoteChildren(
        Source, Path,
        [&](const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES& Child) {
            bool bChildSkipped = false;
            if (!CopyChild(Name, Child, bChildSkipped))
                return false;
            bAnySkipped = bAnySkipped || bChildSkipped;
            return true;
        },
        ErrorMessage);
    // Runs even after a failed walk, because a file may still be waiting with an open handle and a
    // temporary file. Leaving it out would leak both and lose a file whose data had fully arrived.
    if (Finish && !Finish())
        bVisited = false;
    // Pairs with the successful Enter above and must come before every later return; otherwise the
    // guard would go on treating this directory as being walked.
    Guard.Leave();
    if (!bVisited)
        return false;
    OutSkipped = bAnySkipped;
    // After a skip the source directory still holds the skipped child, so it stays and the move
    // counts as successful. The caller gets bAnySkipped, so the directories above are kept in the
    // same way.
    return !bMove || bAnySkipped || RemoveMovedSource(Source, Path, true, ErrorMessage);
}

// Deferred: the run of the directory above, whose last file may still wait to be finished.
bool CopyRemoteEntry(const RemoteSession& Source, RemoteWalkGuard& Guard, const std::string& Path,
                     const LIBSSH2_SFTP_ATTRIBUTES* Listed, const std::string& Target, DIVazaduvudTransferJob& Job,
                     DIVazaduvudTransferConflictPolicy Policy, bool bMove, RemoteUploadSessionPool* Pool,
                     bool& OutSkipped, std::string& ErrorMessage, DeferredDownload* Deferred = nullptr)
{
    OutSkipped = false;
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    // Listed comes from the parent's listing and saves a request for each child. The top entry has
    // no listing, so null is passed and its attributes come from the server.
    if (!StatUnlessListed(Source, Path, Listed, Attributes, ErrorMessage))
        return false;
    if (!IsDirectory(Attributes))
        return CopyRemoteFileToLocal(Source, Path, Attributes, Target, Job, Policy, bMove, Pool, OutSkipped,
                                     ErrorMessage, Deferred);
    // The waiting file is finished before the directory is looked at, so questions and errors
    // about the directory come after the file's. It also leaves the caller's run empty while the
    // subdirectory uses a run of its own.
    if (Deferred && !CompleteDeferredDownload(Source, *Deferred, Job, ErrorMessage))
        return false;

    bool bExists = false;
    if (!LocalDestinationExists(Target, bExists, ErrorMessage))
        return false;
    if (bExists) {
        if (!MergeOrSkipRemoteDirectory(Source, Job, Policy, Path, Attributes, Target, nullptr, nullptr, OutSkipped,
                                        ErrorMessage))
            return false;
        if (OutSkipped)
            return true;
        std::error_code Error;
        // Merging needs a directory. Anything else at the target is removed here, after the
        // question or policy above has let the copy go on, so that a directory can be made in its
        // place.
        if (!fs::is_directory(Target, Error)) {
            fs::remove_all(Target, Error);
            if (Error) {
                ErrorMessage = "Could not replace destination path: " + Error.message();
                return false;
            }
        }
    }
    std::error_code Error;
    fs::create_directories(Target, Error);
    if (Error) {
        ErrorMessage = Error.message();
        return false;
    }
    // One run per directory, so at most one file waits at each level. It must be completed before
    // this function returns, which FinishRun does at the end of the walk.
    DeferredDownload Run;
    // The walk never hands over a name holding "/" or naming "." or "..", so every child's
    // target stays inside Target.
    const auto CopyChild = [&](const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES& Child, bool& bChildSkipped) {
        return CopyRemoteEntry(Source, Guard, JoinRemoteDirectory(Path, Name), &Child,
                               (fs::path(Target) / Name).string(), Job, Policy, bMove, Pool, bChildSkipped,
                               ErrorMessage, &Run);
    };
    // The earlier file came first, so its failure is the one reported.
    const auto FinishRun = [&] {
        // A separate string keeps the walk's own error intact when the waiting file finishes well.
        // ErrorMessage is replaced only if that file fails.
        std::string EarlierError;
        if (CompleteDeferredDownload(Source, Run, Job, EarlierError))
            return true;
        ErrorMessage = EarlierError;
        return false;
    };
    return CopyRemoteChildren(Source, Guard, Path, Job, bMove, OutSkipped, ErrorMessage, CopyChild, FinishRun);
}

} // namespace

bool CopyRemoteEntryToLocal(const RemoteSession& Source, const std::string& Path, const std::string& Target,
                            DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflictPolicy Policy, bool bMove,
                            bool& OutSkipped, std::string& ErrorMessage, RemoteUploadSessionPool* Pool)
{
    // A new guard for each selected item. No run is passed either, so a single selected file is
    // closed, published and booked before this returns.
    RemoteWalkGuard Guard;
    return CopyRemoteEntry(Source, Guard, Path, nullptr, Target, Job, Policy, bMove, Pool, OutSkipped, ErrorMessage);
}

// ----
// [Remote to remote]
// ----

bool RemoteDestinationExists(const RemoteSession& Session, const std::string& Path, bool& Exists,
                             LIBSSH2_SFTP_ATTRIBUTES& Attributes, std::string& ErrorMessage)
{
    // Cleared first, so that a missing path cannot leave flags from an earlier lookup that would
    // make it look like a directory or a sized file.
    Attributes = {};
    return Session.TryStat(Path, Attributes, Exists, ErrorMessage);
}

namespace {

// SourceAttributes: the source file's, as the caller's stat found them.
bool CopyRemoteFileToRemote(const RemoteSession& Source, const std::string& Path,
                            const LIBSSH2_SFTP_ATTRIBUTES& SourceAttributes, RemoteSession& Destination,
                            const std::string& Target, DIVazaduvudTransferJob& Job,
                            DIVazaduvudTransferConflictPolicy Policy, bool bMove, bool& OutSkipped,
                            std::string& ErrorMessage)
{
    OutSkipped = false;
    const std::uint64_t Size = (SourceAttributes.flags & LIBSSH2_SFTP_ATTR_SIZE) ? SourceAttributes.filesize : 0;
    LIBSSH2_SFTP_ATTRIBUTES Existing{};
    bool bExists = false;
    if (!RemoteDestinationExists(Destination, Target, bExists, Existing, ErrorMessage))
        return false;
    std::string FinalTarget = Target;
    bool bReplace = false;
    if (bExists) {
        const auto Same = [&](const std::string&, std::string& Error) {
            // The chosen path is ignored because a comparison is offered only for the original
            // target; a rename and a comparison exclude each other.
            return !IsDirectory(Existing) && RemoteFilesHaveSameContent(Source, Path, Destination, Target, Error);
        };
        if (!AnswerRemoteFileConflict(Job, Policy, Source, Path, SourceAttributes, Target, &Destination, &Existing, Same, FinalTarget,
                                      OutSkipped, ErrorMessage))
            return false;
        if (OutSkipped)
            return true;
        if (FinalTarget != Target) {
            LIBSSH2_SFTP_ATTRIBUTES Renamed{};
            bool bRenamedExists = false;
            if (!RemoteDestinationExists(Destination, FinalTarget, bRenamedExists, Renamed, ErrorMessage))
                return false;
            if (bRenamedExists) {
                ErrorMessage = "Rename target already exists: " + FinalTarget;
                return false;
            }
        } else if (IsDirectory(Existing)) {
            // A directory at the target is removed before the upload starts, as a file cannot be
            // renamed over it. Unlike a replaced file, it is already gone if the upload then
            // fails.
            if (!RemoveRemotePath(Destination, FinalTarget, Existing, ErrorMessage))
                return false;
        } else {
            bReplace = true;
        }
    }
    // A renamed target may name folders that do not exist yet, so the parent is made from the
    // final path, not from the original one.
    if (!MakeRemoteDirectories(Destination, RemoteParentDirectory(FinalTarget), ErrorMessage))
        return false;

    RemoteReadHandle Input(Source, Path);
    if (!Input) {
        ErrorMessage = SftpError(Source.SessionHandle(), Source.SftpHandle(), "Could not open remote source");
        return false;
    }
    // The copy keeps the source's permission bits when the server names them.
    const long Mode = (SourceAttributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS)
                          ? static_cast<long>(SourceAttributes.permissions & 0777)
                          : 0644;
    std::string UploadPath;
    LIBSSH2_SFTP_HANDLE* Output = nullptr;
    // Each attempt asks for a new temporary name and creates it exclusively, so an existing file
    // is never written into. After eight refusals the last error is reported, whatever its cause.
    for (unsigned Attempt = 0; Attempt < 8 && !Output; ++Attempt) {
        UploadPath = TemporaryRemoteUploadPath(FinalTarget, Attempt);
        Output = libssh2_sftp_open_ex(Destination.SftpHandle(), UploadPath.data(),
                                      static_cast<unsigned>(UploadPath.size()),
                                      LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT | LIBSSH2_FXF_EXCL, Mode,
                                      LIBSSH2_SFTP_OPENFILE);
    }
    if (!Output) {
        Input.Close();
        ErrorMessage = SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                                 "Could not open remote destination");
        return false;
    }
    Destination.NoteOpen();
    SweepStaleRemoteUploads(Destination, RemoteParentDirectory(FinalTarget), Output);
    Job.SetCurrentPath(Path, Size);

    const RemoteTransportSnapshot DestinationTransport = Destination.TransportSnapshot();
    DIVazaduvudSftpTransferTuning Tuning =
        RuntimeSftpTransferTuning(DestinationTransport.RoundTripTimeMicroseconds, Size, 0);
    // One buffer serves both directions, so it takes the larger of the two sizes: if the source's
    // round trip calls for 1 MB and the destination's for 256 KB, 1 MB is used.
    Tuning.BufferBytes = std::max(
        Tuning.BufferBytes,
        RuntimeSftpTransferTuning(Source.TransportSnapshot().RoundTripTimeMicroseconds, Size, 0).BufferBytes);
    std::vector<char> Buffer(std::max<std::size_t>(1, Tuning.BufferBytes), 0);
    SftpTransferMetrics Metrics;
    Metrics.StartedAt = std::chrono::steady_clock::now();
    Metrics.MaximumBufferedBytes = Buffer.size();
    LogSftpTransfer("sftp_transfer_begin", "remote_to_remote", FinalTarget, Tuning, DestinationTransport, Metrics,
                    true);

    bool bSuccess = true;
    // Sets the text and ends the outer loop through bSuccess. The inner loop does not test
    // bSuccess, so each call inside it needs its own break.
    const auto Fail = [&](const std::string& Message) {
        ErrorMessage = Message;
        bSuccess = false;
    };
    while (bSuccess) {
        if (Job.IsCancelRequested()) {
            Fail("Transfer canceled.");
            break;
        }
        const auto Before = std::chrono::steady_clock::now();
        const ssize_t Read = libssh2_sftp_read(Input.Get(), Buffer.data(), Buffer.size());
        Metrics.LibraryWait += std::chrono::steady_clock::now() - Before;
        ++Metrics.Calls;
        Metrics.MaximumRequestBytes = std::max(Metrics.MaximumRequestBytes, Buffer.size());
        if (Read == 0)
            break;
        if (Read < 0) {
            Fail(SftpError(Source.SessionHandle(), Source.SftpHandle(), "Could not read remote source"));
            break;
        }
        Metrics.BytesSupplied += static_cast<std::uint64_t>(Read);
        std::size_t Offset = 0;
        // A write may take only part of the buffer. Nothing new is read until all of it is sent,
        // because the next read would overwrite the rest.
        while (Offset < static_cast<std::size_t>(Read)) {
            if (Job.IsCancelRequested()) {
                Fail("Transfer canceled.");
                break;
            }
            Destination.NoteWrite();
            const std::size_t Request = static_cast<std::size_t>(Read) - Offset;
            const auto WriteStart = std::chrono::steady_clock::now();
            const ssize_t Written = libssh2_sftp_write(Output, Buffer.data() + Offset, Request);
            Metrics.LibraryWait += std::chrono::steady_clock::now() - WriteStart;
            ++Metrics.Calls;
            Metrics.MaximumRequestBytes = std::max(Metrics.MaximumRequestBytes, Request);
            // Neither result is an error: the library could not take data right now. Waiting on
            // the socket avoids a busy loop, and continue repeats the same piece because Offset
            // has not moved. A wait that runs out ends the copy with its own text.
            if (Written == 0 || Written == LIBSSH2_ERROR_EAGAIN) {
                ++(Written == 0 ? Metrics.ZeroCalls : Metrics.EagainCalls);
                const auto WaitStart = std::chrono::steady_clock::now();
                std::string WaitError;
                const bool bReady = Destination.WaitForActivity(WaitError);
                Metrics.SocketWait += std::chrono::steady_clock::now() - WaitStart;
                if (!bReady) {
                    Fail(WaitError);
                    break;
                }
                continue;
            }
            if (Written < 0) {
                Fail(SftpError(Destination.SessionHandle(), Destination.SftpHandle(),
                               "Could not write remote destination"));
                break;
            }
            if (static_cast<std::size_t>(Written) < Request)
                ++Metrics.ShortCalls;
            Offset += static_cast<std::size_t>(Written);
            Metrics.Bytes += static_cast<std::uint64_t>(Written);
            // Progress counts bytes the destination took, not bytes read from the source, so each
            // byte is booked once although it crosses two connections.
            Job.AddBytesDone(static_cast<std::uint64_t>(Written));
        }
    }
    // Both handles are closed whatever happened before. A close error counts only if nothing
    // failed earlier, so the first cause stays in the message.
    if (!Input.Close() && bSuccess)
        Fail(SftpError(Source.SessionHandle(), Source.SftpHandle(), "Could not finalize remote source"));
    const bool bClosed = Destination.CloseHandle(Output);
    if (!bClosed && bSuccess)
        Fail(SftpError(Destination.SessionHandle(), Destination.SftpHandle(), "Could not finalize remote destination"));
    // The upload gets its final name only after its handle closed without error. Until then the
    // target still holds its old content, so a failed or cancelled copy does not damage the file
    // it was to replace.
    if (bSuccess)
        bSuccess = PublishRemoteUpload(Destination, UploadPath, FinalTarget, bReplace, ErrorMessage);
    LogSftpTransfer("sftp_transfer_end", "remote_to_remote", FinalTarget, Tuning, DestinationTransport, Metrics,
                    bSuccess);
    if (!bSuccess) {
        DiscardRemoteUpload(Destination, UploadPath);
        return false;
    }
    Job.SetCurrentFileProgress(Size, Size);
    Job.MarkItemsDone(1);
    return !bMove || RemoveMovedSource(Source, Path, false, ErrorMessage);
}

bool CopyRemoteTreeToRemote(const RemoteSession& Source, RemoteWalkGuard& Guard, const std::string& Path,
                            RemoteSession& Destination, const std::string& Target, DIVazaduvudTransferJob& Job,
                            DIVazaduvudTransferConflictPolicy Policy, bool bMove, bool& OutSkipped,
                            std::string& ErrorMessage)
{
    OutSkipped = false;
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    // Follows links, so a link to a directory is copied as a directory with its contents. That is
    // why the walk needs its guard: such a link can lead back to a directory already being walked.
    if (!Source.Stat(Path, Attributes, ErrorMessage))
        return false;
    if (!IsDirectory(Attributes))
        return CopyRemoteFileToRemote(Source, Path, Attributes, Destination, Target, Job, Policy, bMove, OutSkipped,
                                      ErrorMessage);

    LIBSSH2_SFTP_ATTRIBUTES Existing{};
    bool bExists = false;
    if (!RemoteDestinationExists(Destination, Target, bExists, Existing, ErrorMessage))
        return false;
    if (bExists) {
        if (!MergeOrSkipRemoteDirectory(Source, Job, Policy, Path, Attributes, Target, &Destination, &Existing, OutSkipped,
                                        ErrorMessage))
            return false;
        if (OutSkipped)
            return true;
        // A file where a directory is needed is removed once the conflict has been settled; an
        // existing directory is kept and filled.
        if (!IsDirectory(Existing) && !RemoveRemotePath(Destination, Target, Existing, ErrorMessage))
            return false;
    }
    if (!MakeRemoteDirectories(Destination, Target, ErrorMessage))
        return false;
    // The walk never hands over a name holding "/" or naming "." or "..", so every child's
    // target stays inside Target.
    const auto CopyChild = [&](const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES&, bool& bChildSkipped) {
        // The attributes from the listing are not passed on, so each child is asked for again.
        // Nothing waits for a later file either: every child is complete when its call returns.
        return CopyRemoteTreeToRemote(Source, Guard, JoinRemoteDirectory(Path, Name), Destination,
                                      JoinRemoteDirectory(Target, Name), Job, Policy, bMove, bChildSkipped,
                                      ErrorMessage);
    };
    return CopyRemoteChildren(Source, Guard, Path, Job, bMove, OutSkipped, ErrorMessage, CopyChild);
}

} // namespace

bool CopyRemoteEntryToRemote(const RemoteSession& Source, const std::string& Path, RemoteSession& Destination,
                             const std::string& Target, DIVazaduvudTransferJob& Job,
                             DIVazaduvudTransferConflictPolicy Policy, bool bMove, bool& OutSkipped,
                             std::string& ErrorMessage)
{
    RemoteWalkGuard Guard;
    return CopyRemoteTreeToRemote(Source, Guard, Path, Destination, Target, Job, Policy, bMove, OutSkipped,
                                  ErrorMessage);
}

} // namespace divazaduvudremote_internal

// ----
// [The job]
// ----

using namespace divazaduvudremote_internal;

namespace {

// What the first pass works out for one selected item and the second pass uses. All items are
// planned before the first one is copied, so a bad name or an unreadable source stops the job with
// no file transferred.
struct PlannedRemoteItem
{
    DIVazaduvudOperationEntry Entry;
    RemoteTransferTotals Totals;
    std::string Name;
};

// The name after the last "/" that precedes the last character other than "/".
std::string RemoteBaseName(const std::string& Path)
{
    // Closing slashes are found but not removed: "/a/b/" gives "b/" and "/a/b" gives "b". A path
    // of slashes only, like an empty one, gives an empty name.
    const std::size_t Last = Path.find_last_not_of('/');
    if (Last == std::string::npos)
        return {};
    const std::size_t Slash = Path.rfind('/', Last);
    return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

bool IsSingleComponent(const std::string& Name)
{
    // Closing slashes are ignored, so "b/" passes, while "", "/", "..", "a/b" and a name holding a
    // zero byte are refused. The name is later joined to the destination, and without this check
    // ".." or "a/b" would lead elsewhere.
    const std::size_t Last = Name.find_last_not_of('/');
    const std::string Core = Last == std::string::npos ? std::string() : Name.substr(0, Last + 1);
    return !Core.empty() && Core != "." && Core != ".." && Core.find('/') == std::string::npos &&
           Core.find('\0') == std::string::npos;
}

// On one connection a directory copied below itself would keep finding the tree it is
// creating: its target, resolved through its parent, must lie outside the source.
bool RemoteTargetOutsideSource(const RemoteSession& Session, const std::string& Path, const std::string& Target,
                               std::string& ErrorMessage)
{
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    if (!Session.Stat(Path, Attributes, ErrorMessage))
        return false;
    // A single file cannot contain its own copy, so the two path lookups are saved.
    if (!IsDirectory(Attributes))
        return true;
    std::string SourceReal, ParentReal;
    // The target itself may not exist yet and might not resolve, so only its parent is sent to the
    // server and the last name is added afterwards. Resolving matters because a link could
    // otherwise hide that the parent lies inside the source.
    if (!Session.RealPath(Path, SourceReal, ErrorMessage) ||
        !Session.RealPath(RemoteParentDirectory(Target), ParentReal, ErrorMessage))
        return false;
    const std::string Resolved = JoinRemoteDirectory(ParentReal, RemoteBaseName(Target));
    // The added slash limits the match to whole names: with source "/a/b", the target "/a/b/c" is
    // refused but "/a/bc" is allowed. A source of "/" already ends in one and contains every
    // target.
    const std::string Prefix = SourceReal == "/" ? SourceReal : SourceReal + "/";
    if (Resolved == SourceReal || StartsWith(Resolved, Prefix)) {
        ErrorMessage = "Cannot copy a remote directory into itself: " + Path;
        return false;
    }
    return true;
}

// The folder the items go into (Root, resolved by the server) for the destination Typed. One
// that is not there yet is what a local one would be: for a single item typed without a
// closing "/" the item's new name (NewName) in the folder above, otherwise the folder the
// items go into; missing folders are made.
bool ResolveRemoteDestinationRoot(const RemoteSession& Session, const std::string& Typed, std::size_t ItemCount,
                                  std::string& Root, std::string& NewName, std::string& ErrorMessage)
{
    NewName.clear();
    // A path whose levels do not exist yet may not resolve; it is taken as written.
    std::string Ignored;
    if (!Session.RealPath(Typed, Root, Ignored))
        Root = Typed;
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    bool bExists = false;
    if (!RemoteDestinationExists(Session, Root, bExists, Attributes, ErrorMessage))
        return false;
    if (!bExists) {
        const std::string Name = RemoteBaseName(Root);
        // Several items, a closing slash or an unusable last name all mean that the path is a
        // folder to be created. For one item typed as "/data/new" with only "/data" present, Root
        // becomes "/data" and NewName "new".
        if (ItemCount != 1 || (!Typed.empty() && Typed.back() == '/') || !IsSingleComponent(Name))
            return MakeRemoteDirectories(Session, Root, ErrorMessage);
        NewName = Name;
        Root = RemoteParentDirectory(Root);
        if (!RemoteDestinationExists(Session, Root, bExists, Attributes, ErrorMessage))
            return false;
        // The folder above is missing too, so it is made with all its levels. NewName stays set,
        // and the item still gets the typed name inside it.
        if (!bExists)
            return MakeRemoteDirectories(Session, Root, ErrorMessage);
    }
    if (!IsDirectory(Attributes)) {
        ErrorMessage = "SFTP destination is not a directory.";
        return false;
    }
    return true;
}

} // namespace

void RunDIVazaduvudRemoteTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& JobPointer,
                                     const std::vector<DIVazaduvudOperationEntry>& Entries,
                                     const std::string& TargetText, bool bMove,
                                     DIVazaduvudTransferConflictPolicy ConflictPolicy)
{
    if (!JobPointer)
        return;
    DIVazaduvudTransferJob& Job = *JobPointer;
    const std::string CancelText =
        std::string(bMove ? "Move" : "Copy") +
        " canceled. Completed destination files were kept; any incomplete current file was discarded.";
    // Every failure ends here. If a cancel was requested, the job finishes as cancelled whatever
    // the message says, since a cancel shows up further down as an ordinary error. The caller has
    // to return right after, so the job is finished only once.
    const auto FinishFailure = [&](const std::string& Message) {
        if (Job.IsCancelRequested()) {
            RemoteVerboseLog("transfer_canceled", "message=" + QuoteLogValue(CancelText));
            Job.FinishCanceled(CancelText);
            return;
        }
        RemoteVerboseLog("transfer_failed", "error=" + QuoteLogValue(Message));
        Job.FinishFailure("See divazaduvud.log for full details. " + Message);
    };

    RemoteVerboseLog("transfer_begin", std::string("operation=") + (bMove ? "move" : "copy") +
                                           " destination=" + QuoteLogValue(TargetText) + " conflict_policy=" +
                                           std::to_string(static_cast<int>(ConflictPolicy)) +
                                           " source_count=" + std::to_string(Entries.size()));
    for (std::size_t Index = 0; Index < Entries.size(); ++Index)
        RemoteVerboseLog("transfer_source", "index=" + std::to_string(Index) + " name=" +
                                                QuoteLogValue(Entries[Index].Name) + " path=" +
                                                QuoteLogValue(Entries[Index].Path) +
                                                " directory=" + (Entries[Index].bDirectory ? "1" : "0"));
    if (Entries.empty() || TargetText.empty())
        return FinishFailure("Nothing selected for transfer.");
    const bool bSourceRemote = DIVazaduvudIsRemotePath(Entries.front().Path);
    // The first entry decides for all of them, because the later steps choose between local and
    // remote handling once for the whole job.
    for (const DIVazaduvudOperationEntry& Entry : Entries)
        if (DIVazaduvudIsRemotePath(Entry.Path) != bSourceRemote)
            return FinishFailure("A transfer cannot mix local and SFTP sources.");
    const bool bDestinationRemote = DIVazaduvudIsRemotePath(TargetText);
    if (!bSourceRemote && !bDestinationRemote)
        return FinishFailure("This is a local transfer.");
    Job.SetStage(DIVazaduvudTransferStage::Preparing, "Scanning transfer contents");

    std::string Error;
    std::string DestinationRoot;
    // The one item's name at the destination when the target named it anew.
    std::string NewName;
    // Declared outside the branch because it must live through the whole copy. For a local
    // destination it is never opened.
    RemoteSession Destination;
    StoredConnection DestinationConnection;
    if (bDestinationRemote) {
        ParsedRemotePath Parsed;
        StoredConnection& Stored = DestinationConnection;
        // The order matters: the lookup fills Parsed and Stored, Open needs Stored, and the folder
        // is resolved over the open session. The first failure stops the chain with its text in
        // Error.
        if (!LookupConnection(TargetText, Parsed, Stored, Error) || !Destination.Open(Stored, Error) ||
            !ResolveRemoteDestinationRoot(Destination, Parsed.Path, Entries.size(), DestinationRoot, NewName, Error))
            return FinishFailure(Error);
        RemoteVerboseLog("destination_resolved", "path=" + DestinationRoot);
    } else {
        DestinationRoot = TargetText;
        bool bExists = false;
        if (!LocalDestinationExists(DestinationRoot, bExists, Error))
            return FinishFailure(Error);
        std::error_code SystemError;
        if (!bExists) {
            fs::create_directories(DestinationRoot, SystemError);
            if (SystemError)
                return FinishFailure("Could not create destination directory: " + SystemError.message());
        }
        // Catches an existing file at the destination path; a directory created just above passes.
        if (!fs::is_directory(DestinationRoot, SystemError))
            return FinishFailure("Destination is not a directory: " + DestinationRoot);
    }

    std::vector<PlannedRemoteItem> Plan;
    Plan.reserve(Entries.size());
    RemoteTransferTotals JobTotals;
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        PlannedRemoteItem Item{Entry, {}, Entry.Name};
        ParsedRemotePath Parsed;
        if (bSourceRemote && !ParseRemotePathImpl(Entry.Path, Parsed, Error))
            return FinishFailure(Error);
        // Entries may come without a name; it is then taken from the path. The check that follows
        // covers both kinds.
        if (Item.Name.empty())
            Item.Name = bSourceRemote ? RemoteBaseName(Parsed.Path) : fs::path(Entry.Path).filename().string();
        if (!IsSingleComponent(Item.Name))
            return FinishFailure("Invalid transfer source name.");
        // Set only when exactly one item was selected, so two items can never receive the same
        // name.
        if (!NewName.empty())
            Item.Name = NewName;
        if (bSourceRemote) {
            StoredConnection Stored;
            // The scan has its own session per entry, closed when this round of the loop ends; the
            // copy opens another one later. The source can change in between, so the totals are an
            // estimate for the progress display and not a limit on what is copied.
            RemoteSession Scan;
            if (!LookupConnection(Entry.Path, Parsed, Stored, Error) || !Scan.Open(Stored, Error) ||
                !ScanRemoteTransferPath(Scan, Parsed.Path, Job, Item.Totals, Error))
                return FinishFailure(Error);
        } else if (!ScanLocalTransferPath(Entry.Path, Job, Item.Totals, Error)) {
            return FinishFailure(Error.empty() ? "Failed to scan local transfer source." : Error);
        }
        JobTotals.Items += Item.Totals.Items;
        JobTotals.Bytes += Item.Totals.Bytes;
        Plan.push_back(std::move(Item));
    }
    // Set once all sources have been scanned and before any data moves, so the progress is
    // measured against the whole job from the start.
    Job.SetTotals(JobTotals.Items, JobTotals.Bytes);
    RemoteVerboseLog("transfer_plan",
                     "items=" + std::to_string(JobTotals.Items) + " bytes=" + std::to_string(JobTotals.Bytes));

    // Uploads share one pool, so extra sessions opened for one large file serve the next ones.
    std::unique_ptr<RemoteUploadSessionPool> UploadPool;
    // Declared after Destination and therefore destroyed before it. Copies between two servers get
    // no pool and use one stream per file.
    if (bDestinationRemote && !bSourceRemote)
        UploadPool = std::make_unique<RemoteUploadSessionPool>(Destination, DestinationConnection, JobTotals.Bytes);

    const std::string StageText = bMove ? "Copying data for move" : "Copying items";
    for (const PlannedRemoteItem& Item : Plan) {
        // Between items nothing is half done, so the job can end here directly. Items already
        // copied stay, and in a move their sources are already gone.
        if (Job.IsCancelRequested()) {
            RemoteVerboseLog("transfer_canceled", "phase=before_item");
            Job.FinishCanceled(CancelText);
            return;
        }
        bool bItemSkipped = false;
        if (bDestinationRemote) {
            const std::string Target = JoinRemoteDirectory(DestinationRoot, Item.Name);
            RemoteVerboseLog("transfer_item_begin", "source=" + Item.Entry.Path + " destination=" + Target);
            if (bSourceRemote) {
                ParsedRemotePath Parsed;
                // The paths are compared as text and only within one connection, since the same
                // path on another server is another file. This catches an item copied onto itself
                // before a session is opened for it.
                if (SameRemoteConnection(Item.Entry.Path, TargetText) &&
                    ParseRemotePathImpl(Item.Entry.Path, Parsed, Error) && Parsed.Path == Target)
                    return FinishFailure("Source and destination are the same remote path.");
                StoredConnection Stored;
                RemoteSession Source;
                if (!LookupConnection(Item.Entry.Path, Parsed, Stored, Error) || !Source.Open(Stored, Error))
                    return FinishFailure(Error);
                // The resolved paths can only be compared once the source session is open, and
                // this must happen before the copy creates anything at the target.
                if (SameRemoteConnection(Item.Entry.Path, TargetText) &&
                    !RemoteTargetOutsideSource(Source, Parsed.Path, Target, Error))
                    return FinishFailure(Error);
                // Set again for each item because the first one has to leave the preparing stage;
                // for the following items it repeats the same text.
                Job.SetStage(DIVazaduvudTransferStage::Copying, StageText);
                if (!CopyRemoteEntryToRemote(Source, Parsed.Path, Destination, Target, Job, ConflictPolicy, bMove,
                                             bItemSkipped, Error))
                    return FinishFailure(Error);
                RemoteVerboseLog("transfer_item_complete",
                                 "source=" + Item.Entry.Path + " skipped=" + (bItemSkipped ? "1" : "0"));
                continue;
            }
            Job.SetStage(DIVazaduvudTransferStage::Copying, StageText);
            if (!CopyLocalEntryToRemote(Item.Entry.Path, Destination, Target, Job, ConflictPolicy, bMove,
                                        UploadPool.get(), bItemSkipped, Error))
                return FinishFailure(Error);
            RemoteVerboseLog("transfer_item_complete",
                             "source=" + Item.Entry.Path + " skipped=" + (bItemSkipped ? "1" : "0"));
            continue;
        }
        const std::string Target = (fs::path(DestinationRoot) / Item.Name).string();
        Job.SetStage(DIVazaduvudTransferStage::Copying, StageText);
        ParsedRemotePath Parsed;
        StoredConnection Stored;
        // A new session for each item, closed at the end of the round, so items from different
        // servers can be mixed in one job. DownloadPool comes after it and is therefore destroyed
        // first.
        RemoteSession Source;
        if (!LookupConnection(Item.Entry.Path, Parsed, Stored, Error) || !Source.Open(Stored, Error))
            return FinishFailure(Error);
        // The item's extra sessions, opened only for a file that gains from several streams.
        RemoteUploadSessionPool DownloadPool(Source, Stored, JobTotals.Bytes);
        if (!CopyRemoteEntryToLocal(Source, Parsed.Path, Target, Job, ConflictPolicy, bMove, bItemSkipped, Error,
                                    &DownloadPool))
            return FinishFailure(Error);
        RemoteVerboseLog("transfer_item_complete",
                         "source=" + Item.Entry.Path + " skipped=" + (bItemSkipped ? "1" : "0"));
    }
    // Counts the selected items, not the files below them, and includes skipped ones: two folders
    // holding ten files are reported as 2 item(s).
    const std::string Result =
        std::string(bMove ? "Moved " : "Copied ") + std::to_string(Plan.size()) + " item(s).";
    RemoteVerboseLog("transfer_success", "message=" + QuoteLogValue(Result));
    Job.FinishSuccess(Result);
}
