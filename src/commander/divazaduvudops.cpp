// File operations of the file manager: the path rules, copies that keep links as links and
// permission bits from creation on, moves across file systems, rename, new directory and
// directory size, the home trash and permanent deletion, as the panel's prompts and the local
// transfer worker use them. Transfer plans are apart, in divazaduvudops_plan.cpp, and files
// written beside their target in divazaduvudops_copy.cpp.
//
// Sections, in order: [Paths], [Public], [Copy], [Move], [Rename], [Trash], [Delete]
#include "commander/divazaduvudops.h"

// Every file-system call takes an error code: a failing query selects a fallback, it never
// throws out of the module.

#include <cerrno>
#include <chrono>
#include <ctime>

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include "commander/divazaduvudops_internal.h"
#include "commander/divazaduvudremote_internal.h"
#include "services/app_paths.h"

namespace {

namespace fs = std::filesystem;

// ----
// [Paths]
// ----
// Weakly canonical form with its lexical fallback.

// "~", "~/..." and "~\..." only; "~alice" names a file, no user database is asked.
bool StartsAtHome(const std::string& Text)
{
    return !Text.empty() && Text[0] == '~' && (Text.size() == 1 || Text[1] == '/' || Text[1] == '\\');
}

bool IsCWhitespace(char Byte)
{
    return Byte == ' ' || Byte == '\t' || Byte == '\n' || Byte == '\v' || Byte == '\f' || Byte == '\r';
}

// realpath of the longest existing leading part (a missing component and one below a regular
// file both end it), the rest appended, then lexically normal. The library fails on any
// other status error (permission, a loop of links, a name too long); then the path is only
// put into lexically normal form.
fs::path WeaklyCanonicalOrNormal(const fs::path& Path)
{
    std::error_code Error;
    fs::path Result = fs::weakly_canonical(Path, Error);
    if (Error)
        return Path.lexically_normal();
    return Result;
}

} // namespace

// ----
// [Public]
// ----
// The path rules.

std::string DIVazaduvudTrimText(const std::string& Text)
{
    std::size_t Begin = 0;
    while (Begin < Text.size() && IsCWhitespace(Text[Begin]))
        ++Begin;
    if (Begin == Text.size())
        return {};
    std::size_t End = Text.size();
    while (IsCWhitespace(Text[End - 1]))
        --End;
    return Text.substr(Begin, End - Begin);
}

std::string DIVazaduvudReadTargetText(const std::string& Text)
{
    const std::size_t Begin = Text.find_first_not_of(" \t\n\v\f\r");
    if (Begin == std::string::npos)
        return {};
    // Tabs and line breaks at the end go, spaces stay: Text[Begin] is none of them.
    const std::size_t End = Text.find_last_not_of("\t\n\v\f\r") + 1;
    const std::string Rest = Text.substr(Begin, End - Begin);
    // Spaces alone before a relative name are that name's own.
    const bool bSpacesOnly = Text.find_first_not_of(' ') == Begin;
    if (bSpacesOnly && Rest[0] != '/' && !StartsAtHome(Rest) && !DIVazaduvudHasUriScheme(Rest))
        return Text.substr(0, End);
    return Rest;
}

bool DIVazaduvudEndsWithPathSeparator(const std::string& Text)
{
    return !Text.empty() && (Text.back() == '/' || Text.back() == '\\');
}

bool DIVazaduvudHasUriScheme(const std::string& Text)
{
    const auto Letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (Text.empty() || !Letter(Text[0]))
        return false;
    size_t i = 1;
    while (i < Text.size() &&
           (Letter(Text[i]) || (Text[i] >= '0' && Text[i] <= '9') || Text[i] == '+' || Text[i] == '-' ||
            Text[i] == '.'))
        ++i;
    return Text.compare(i, 3, "://") == 0;
}

std::string DIVazaduvudNotLocalPathText(const std::string& Text)
{
    return "Not a local path: " + Text;
}

std::string DIVazaduvudCanonicalizePath(const std::string& Path)
{
    if (Path.empty())
        return {};
    fs::path Absolute(Path);
    if (!Absolute.has_root_directory()) {
        std::error_code Error;
        const fs::path WorkingDirectory = fs::current_path(Error);
        if (!Error)
            Absolute = WorkingDirectory / Absolute;
    }
    return WeaklyCanonicalOrNormal(Absolute).native();
}

std::string DIVazaduvudHomeDirectoryPath()
{
    return DIVazaduvudCanonicalizePath(AppPaths::HomeDirectory());
}

bool DIVazaduvudPathsEquivalentOrSame(const fs::path& A, const fs::path& B)
{
    std::error_code Error;
    if (fs::equivalent(A, B, Error) && !Error)
        return true;
    return DIVazaduvudCanonicalizePath(B.native()) == DIVazaduvudCanonicalizePath(A.native());
}

bool DIVazaduvudPathIsInside(const fs::path& Parent, const fs::path& Child)
{
    const std::string P = DIVazaduvudCanonicalizePath(Parent.native());
    const std::string C = DIVazaduvudCanonicalizePath(Child.native());
    if (P.empty() || P.size() >= C.size() || C.compare(0, P.size(), P) != 0)
        return false;
    // The root, or a missing path written with its trailing "/", already ends at a boundary.
    return P.back() == '/' || C[P.size()] == '/';
}

bool DIVazaduvudTypedPathJoinsBase(const std::string& Text)
{
    return !Text.empty() && Text[0] != '/' && !StartsAtHome(Text);
}

fs::path DIVazaduvudResolveUserPath(const std::string& Text, const fs::path& BaseDirectory)
{
    std::string Expanded = Text;
    if (StartsAtHome(Text)) {
        const std::string Home = DIVazaduvudHomeDirectoryPath();
        if (!Home.empty())
            Expanded = Home + Text.substr(1);
    }
    if (Expanded.empty())
        return {};
    fs::path Joined(Expanded);
    if (!Joined.has_root_directory() && !BaseDirectory.empty())
        Joined = BaseDirectory / Joined;
    return WeaklyCanonicalOrNormal(Joined);
}

// ----
// [Copy]
// ----
// Links as links, permission bits from creation on.

namespace {

std::string SystemText(int Errno)
{
    return std::error_code(Errno, std::generic_category()).message();
}

std::error_code LastError()
{
    return std::error_code(errno, std::generic_category());
}

// Written beside Destination and renamed there once whole, with the source's exact bits and
// times; never over an entry that is there.
bool CopyRegularFile(const fs::path& Source, const fs::path& Destination, mode_t Mode, std::error_code& Error)
{
    struct stat Existing{};
    if (::lstat(Destination.c_str(), &Existing) == 0) {
        Error = std::make_error_code(std::errc::file_exists);
        return false;
    }
    divazaduvudops_internal::FileCopyRequest Request;
    Request.Source = Source;
    Request.Target = Destination;
    // Created with the source's bits (the umask may only narrow them), so the copy is never
    // more open than its source at any moment; the exact bits follow when it is complete.
    Request.CreateMode = Mode & 0777;
    Request.Finish.bExactMode = true;
    Request.Finish.Mode = Mode & 07777;
    const divazaduvudops_internal::FileCopyResult Result = divazaduvudops_internal::CopyFileBeside(Request);
    if (!Result) {
        Error = std::error_code(Result.Errno != 0 ? Result.Errno : EIO, std::generic_category());
        return false;
    }
    return true;
}

// Times of an entry made from Status, the link itself for a link; best effort.
void CopyTimes(const fs::path& Destination, const struct stat& Status)
{
    const timespec Times[2] = {Status.st_atim, Status.st_mtim};
    ::utimensat(AT_FDCWD, Destination.c_str(), Times, AT_SYMLINK_NOFOLLOW);
}

bool CopyLink(const fs::path& Source, const fs::path& Destination, const struct stat& Status, std::error_code& Error)
{
    const fs::path Target = fs::read_symlink(Source, Error);
    if (Error)
        return false;
    if (::symlink(Target.c_str(), Destination.c_str()) != 0) {
        Error = LastError();
        return false;
    }
    CopyTimes(Destination, Status);
    return true;
}

bool CopyNoFollow(const fs::path& Source, const fs::path& Destination, bool bTree, std::error_code& Error)
{
    struct stat Status{};
    if (::lstat(Source.c_str(), &Status) != 0) {
        Error = LastError();
        return false;
    }
    if (S_ISLNK(Status.st_mode))
        return CopyLink(Source, Destination, Status, Error);
    if (S_ISREG(Status.st_mode))
        return CopyRegularFile(Source, Destination, Status.st_mode, Error);
    if (!S_ISDIR(Status.st_mode)) {
        Error = std::make_error_code(std::errc::not_supported); // device, FIFO or socket
        return false;
    }
    if (!bTree) {
        Error = std::make_error_code(std::errc::is_a_directory);
        return false;
    }
    const mode_t Mode = Status.st_mode & 07777;
    bool bCreated = true;
    if (::mkdir(Destination.c_str(), Mode & 0777) != 0) {
        const int MkdirErrno = errno;
        struct stat Existing{};
        // A directory already at its place is used as it is.
        if (MkdirErrno != EEXIST || ::lstat(Destination.c_str(), &Existing) != 0 || !S_ISDIR(Existing.st_mode)) {
            Error = std::error_code(MkdirErrno, std::generic_category());
            return false;
        }
        bCreated = false;
    }
    fs::directory_iterator Iterator(Source, Error);
    if (Error)
        return false;
    for (const fs::directory_iterator End; Iterator != End;) {
        if (!CopyNoFollow(Iterator->path(), Destination / Iterator->path().filename(), true, Error))
            return false;
        if (Iterator.increment(Error); Error)
            return false;
    }
    // The source's exact bits once the contents are in (the umask may have narrowed them).
    if (bCreated && ::chmod(Destination.c_str(), Mode) != 0) {
        Error = LastError();
        return false;
    }
    // Last: every entry made inside changed the directory's times.
    if (bCreated)
        CopyTimes(Destination, Status);
    return !Error;
}

} // namespace

bool DIVazaduvudCopyPathNoFollow(const fs::path& Source, const fs::path& Destination, bool bTree,
                                 std::error_code& Error)
{
    Error.clear();
    try {
        return CopyNoFollow(Source, Destination, bTree, Error);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        Error = std::make_error_code(std::errc::io_error);
        return false;
    }
}

// ----
// [Move]
// ----
// Rename, else copy and remove across file systems.

namespace {

bool IsSymlink(const fs::path& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 && S_ISLNK(Status.st_mode);
}

bool ExistsNoFollow(const fs::path& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0;
}

} // namespace

namespace divazaduvudops_internal {

int RenameNoReplace(const fs::path& Source, const fs::path& Destination)
{
    if (::renameat2(AT_FDCWD, Source.c_str(), AT_FDCWD, Destination.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // link(2) takes the name atomically, so nothing that appears at Destination meanwhile is
    // replaced; it does not follow a link at Source.
    if (::link(Source.c_str(), Destination.c_str()) == 0) {
        if (::unlink(Source.c_str()) == 0)
            return 0;
        const int UnlinkErrno = errno;
        ::unlink(Destination.c_str());
        return UnlinkErrno;
    }
    // EPERM: a directory, or a file system without hard links.
    if (errno != EPERM && errno != EMLINK && errno != ENOTSUP)
        return errno;
    if (ExistsNoFollow(Destination))
        return EEXIST;
    return ::rename(Source.c_str(), Destination.c_str()) == 0 ? 0 : errno;
}

} // namespace divazaduvudops_internal

namespace {

using divazaduvudops_internal::RenameNoReplace;

enum class MoveOutcome
{
    Moved,
    Failed,       // nothing changed (Source in place, nothing new at Destination but parents)
    CopyFailed,   // Source untouched; a partial copy may be at Destination
    RemoveFailed, // Destination complete; Source (a tree) may be partly removed
};

MoveOutcome MoveItem(const fs::path& Source, const fs::path& Destination, bool bDirectory, std::string& ErrorMessage)
{
    std::error_code Error;
    const fs::path Parent = Destination.parent_path();
    if (!Parent.empty()) {
        fs::create_directories(Parent, Error);
        if (Error) {
            ErrorMessage = "Failed to create destination directory: " + Error.message();
            return MoveOutcome::Failed;
        }
    }
    const int RenameErrno = RenameNoReplace(Source, Destination);
    if (RenameErrno == 0)
        return MoveOutcome::Moved;
    if (RenameErrno != EXDEV) {
        ErrorMessage = "Failed to move '" + Source.native() + "': " + SystemText(RenameErrno);
        return MoveOutcome::Failed;
    }
    // A link is moved as the link, also when the pane followed it to a directory.
    const bool bTree = bDirectory && !IsSymlink(Source);
    divazaduvudops_internal::SweepStaleTemporaryCopies(Parent);
    if (!DIVazaduvudCopyPathNoFollow(Source, Destination, bTree, Error)) {
        ErrorMessage = "Failed to copy '" + Source.native() + "': " + Error.message();
        return MoveOutcome::CopyFailed;
    }
    std::uintmax_t Removed = 0;
    if (bTree) {
        // remove_all never follows a link: only the links themselves go.
        Removed = fs::remove_all(Source, Error);
        if (Removed == static_cast<std::uintmax_t>(-1))
            Removed = 0;
    } else {
        Removed = fs::remove(Source, Error) ? 1 : 0;
    }
    if (!Error && Removed > 0)
        return MoveOutcome::Moved;
    ErrorMessage = "Failed to remove original '" + Source.native() +
                   "' after copying: " + (Error ? Error.message() : std::string("unknown error"));
    if (!bTree) {
        std::error_code Ignored;
        fs::remove(Destination, Ignored); // the source stays the one copy
        return MoveOutcome::CopyFailed;
    }
    return MoveOutcome::RemoveFailed;
}

} // namespace

namespace divazaduvudops_internal {

bool MovePathPreservingType(const fs::path& Source, const fs::path& Destination, bool bDirectory,
                            std::string& ErrorMessage, bool* bCopiedSourceLeft)
{
    const MoveOutcome Outcome = MoveItem(Source, Destination, bDirectory, ErrorMessage);
    if (bCopiedSourceLeft)
        *bCopiedSourceLeft = Outcome == MoveOutcome::RemoveFailed;
    return Outcome == MoveOutcome::Moved;
}

} // namespace divazaduvudops_internal

// ----
// [Rename]
// ----
// Rename, create directory, directory size.

namespace {

// A location (sftp://, cdda://, ...) would be taken as a relative path below the working
// directory: the first one among Texts is refused by name.
bool RefuseLocations(std::initializer_list<std::string> Texts, std::string& ErrorMessage)
{
    for (const std::string& Text : Texts) {
        if (DIVazaduvudHasUriScheme(Text)) {
            ErrorMessage = DIVazaduvudNotLocalPathText(Text);
            return true;
        }
    }
    return false;
}

bool RefuseLocations(const std::vector<DIVazaduvudOperationEntry>& Entries, std::string& ErrorMessage)
{
    for (const DIVazaduvudOperationEntry& Entry : Entries)
        if (RefuseLocations({Entry.Path}, ErrorMessage))
            return true;
    return false;
}

} // namespace

bool DIVazaduvudRenameEntry(const DIVazaduvudOperationEntry& Entry, const std::string& TargetText,
                            const fs::path& BaseDirectory, std::string& OutSelectedPath, std::string& ErrorMessage)
{
    OutSelectedPath.clear();
    if (Entry.Path.empty()) {
        ErrorMessage = "Nothing selected to rename.";
        return false;
    }
    if (Entry.Path.rfind("cdda://", 0) == 0) {
        ErrorMessage = "Audio CD tracks cannot be renamed. Copy them to disk first.";
        return false;
    }
    const std::string Typed = DIVazaduvudReadTargetText(TargetText);
    if (Typed.empty()) {
        ErrorMessage = "Rename target cannot be empty.";
        return false;
    }
    if (RefuseLocations({Entry.Path, Typed}, ErrorMessage) ||
        (DIVazaduvudTypedPathJoinsBase(Typed) && RefuseLocations({BaseDirectory.native()}, ErrorMessage)))
        return false;
    fs::path Target = DIVazaduvudResolveUserPath(Typed, BaseDirectory);
    if (!Target.has_parent_path())
        Target = fs::path(Entry.Path).parent_path() / Target;
    std::error_code Error;
    if (fs::is_directory(Target, Error) && !Error) {
        ErrorMessage = "Rename target must include a file or directory name.";
        return false;
    }
    if (DIVazaduvudPathsEquivalentOrSame(Entry.Path, Target)) {
        ErrorMessage = "Rename target matches the current path.";
        return false;
    }
    if (fs::exists(fs::status(Target, Error)) && !Error) {
        ErrorMessage = "Rename target already exists.";
        return false;
    }
    if (Target.has_parent_path()) {
        fs::create_directories(Target.parent_path(), Error);
        if (Error) {
            ErrorMessage = "Failed to create rename target directory: " + Error.message();
            return false;
        }
    }
    if (::rename(Entry.Path.c_str(), Target.c_str()) != 0) {
        ErrorMessage = "Rename failed: " + SystemText(errno);
        return false;
    }
    // A link is selected at its own new place, not at its target.
    if (IsSymlink(Target))
        OutSelectedPath = (fs::path(DIVazaduvudCanonicalizePath(Target.parent_path().native())) / Target.filename()).native();
    else
        OutSelectedPath = DIVazaduvudCanonicalizePath(Target.native());
    return true;
}

bool DIVazaduvudCreateDirectory(const std::string& TargetText, const fs::path& BaseDirectory,
                                std::string& OutSelectedPath, std::string& ErrorMessage)
{
    OutSelectedPath.clear();
    const std::string Typed = DIVazaduvudReadTargetText(TargetText);
    if (Typed.empty()) {
        ErrorMessage = "Directory path cannot be empty.";
        return false;
    }
    if (RefuseLocations({Typed}, ErrorMessage) ||
        (DIVazaduvudTypedPathJoinsBase(Typed) && RefuseLocations({BaseDirectory.native()}, ErrorMessage)))
        return false;
    const fs::path Target = DIVazaduvudResolveUserPath(Typed, BaseDirectory);
    std::error_code Error;
    fs::create_directories(Target, Error);
    if (Error) {
        ErrorMessage = "Failed to create directory: " + Error.message();
        return false;
    }
    OutSelectedPath = DIVazaduvudCanonicalizePath(Target.native());
    return true;
}

std::uintmax_t DIVazaduvudCalculateDirectorySize(const fs::path& Root, const std::function<bool()>& ShouldCancel)
{
    std::error_code Error;
    if (Root.empty() || DIVazaduvudHasUriScheme(Root.native()) || !fs::is_directory(Root, Error) || Error)
        return 0;
    std::uintmax_t Total = 0;
    fs::recursive_directory_iterator Walk(Root, fs::directory_options::skip_permission_denied, Error);
    if (Error)
        return 0;
    for (const fs::recursive_directory_iterator End; Walk != End;) {
        if (ShouldCancel && ShouldCancel())
            return Total;
        std::error_code EntryError;
        const fs::file_status Status = fs::status(Walk->path(), EntryError);
        if (!EntryError && fs::is_regular_file(Status)) {
            const std::uintmax_t Size = fs::file_size(Walk->path(), EntryError);
            if (!EntryError)
                Total += Size;
        }
        if (Walk.increment(Error); Error)
            break; // any other error of the walk ends it with the total so far
    }
    return Total;
}

// ----
// [Trash]
// ----
// Names, records, trashing one item.

namespace {

std::string LocalTimeNow(const char* Pattern)
{
    const std::time_t Now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm Local{};
    ::localtime_r(&Now, &Local);
    char Buffer[64];
    const std::size_t Length = std::strftime(Buffer, sizeof(Buffer), Pattern, &Local);
    return std::string(Buffer, Length);
}

// Taken when anything is there, a dangling link included, or when the status cannot be read.
bool NameTaken(const fs::path& Path)
{
    struct stat Status{};
    return ::lstat(Path.c_str(), &Status) == 0 || errno != ENOENT;
}

// Candidate Index of the free-name sequence: 0 the name itself, 1 "copy", 2..9999
// "copy N", 10000 "copy <timestamp>".
fs::path ConflictCandidate(const fs::path& Requested, int Index)
{
    if (Index == 0)
        return Requested;
    const fs::path Parent = Requested.parent_path();
    const std::string Extension = Requested.extension().native();
    std::string Base = Requested.stem().native();
    if (Base.empty())
        Base = Requested.filename().native();
    std::string Suffix = " copy";
    if (Index >= 10000)
        Suffix += " " + divazaduvudops_internal::TimestampSuffix();
    else if (Index >= 2)
        Suffix += " " + std::to_string(Index);
    return Parent / (Base + Suffix + Extension);
}

constexpr int kLastCandidate = 10000;

std::string RecordText(const DIVazaduvudTrashEntry& Entry)
{
    return "[Trash Info]\nPath=" + divazaduvudops_internal::PercentEncodeTrashInfoPath(Entry.OriginalPath) +
           "\nDeletionDate=" + divazaduvudops_internal::TrashDeletionDate() + "\n";
}

int CreateRecordFile(const std::string& InfoPath)
{
    return ::open(InfoPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
}

bool WriteRecordTo(int Descriptor, const DIVazaduvudTrashEntry& Entry)
{
    const std::string Text = RecordText(Entry);
    return divazaduvudops_internal::WriteAll(Descriptor, Text.data(), Text.size());
}

void RemoveFile(const std::string& Path)
{
    std::error_code Ignored;
    fs::remove(Path, Ignored);
}

struct TrashDirectories
{
    fs::path Files;
    fs::path Info;
};

bool PrepareTrashDirectories(TrashDirectories& Out, std::string& ErrorMessage)
{
    const std::string Root = divazaduvudops_internal::TrashRoot();
    if (Root.empty()) {
        ErrorMessage = "Trash is unavailable because HOME is not set.";
        return false;
    }
    Out.Files = fs::path(Root) / "files";
    Out.Info = fs::path(Root) / "info";
    std::error_code Error;
    fs::create_directories(Out.Files, Error);
    if (Error) {
        ErrorMessage = "Failed to create trash files directory: " + Error.message();
        return false;
    }
    fs::create_directories(Out.Info, Error);
    if (Error) {
        ErrorMessage = "Failed to create trash info directory: " + Error.message();
        return false;
    }
    return true;
}

// Trashes one item. Its record is reserved first (created new, never over another one),
// then the item moves to a free name without replacing anything, then the record is written;
// every failure after the reservation removes the record again.
bool MoveEntryToTrash(const DIVazaduvudOperationEntry& Entry, DIVazaduvudTrashEntry& OutEntry, std::string& ErrorMessage)
{
    TrashDirectories Directories;
    if (!PrepareTrashDirectories(Directories, ErrorMessage))
        return false;
    const fs::path Source(Entry.Path);
    const fs::path Requested = Directories.Files / Source.filename();
    fs::path Destination;
    std::string InfoPath;
    int Record = -1;
    for (int Index = 0; Index <= kLastCandidate && Record < 0; ++Index) {
        Destination = ConflictCandidate(Requested, Index);
        if (NameTaken(Destination))
            continue;
        InfoPath = (Directories.Info / (Destination.filename().native() + ".trashinfo")).native();
        Record = CreateRecordFile(InfoPath);
        if (Record < 0 && errno != EEXIST) {
            ErrorMessage = "Failed to create trash metadata '" + InfoPath + "'.";
            return false;
        }
    }
    if (Record < 0) {
        ErrorMessage = "Failed to create trash metadata '" + InfoPath + "'.";
        return false;
    }

    const MoveOutcome Outcome = MoveItem(Source, Destination, Entry.bDirectory, ErrorMessage);
    if (Outcome != MoveOutcome::Moved) {
        ::close(Record);
        RemoveFile(InfoPath);
        // A cut copy in the trash is nobody's item: the source is still whole.
        if (Outcome == MoveOutcome::CopyFailed && ExistsNoFollow(Source)) {
            std::error_code Ignored;
            fs::remove_all(Destination, Ignored);
        }
        return false;
    }

    OutEntry.OriginalPath = DIVazaduvudCanonicalizePath(Entry.Path);
    OutEntry.TrashPath = Destination.native();
    OutEntry.InfoPath = InfoPath;
    OutEntry.bDirectory = Entry.bDirectory;
    const bool bWritten = WriteRecordTo(Record, OutEntry);
    const bool bClosed = ::close(Record) == 0;
    if (bWritten && bClosed)
        return true;
    ErrorMessage = "Failed to write trash metadata '" + InfoPath + "'.";
    RemoveFile(InfoPath);
    std::string RollbackMessage;
    if (!divazaduvudops_internal::MovePathPreservingType(Destination, Source, Entry.bDirectory, RollbackMessage))
        ErrorMessage += " Rollback failed: " + RollbackMessage;
    return false;
}

bool IsCddaPath(const std::string& Path)
{
    return Path.rfind("cdda://", 0) == 0;
}

} // namespace

namespace divazaduvudops_internal {

std::string TrashRoot()
{
    const std::string Home = DIVazaduvudHomeDirectoryPath();
    return Home.empty() ? std::string() : (fs::path(Home) / ".local/share/Trash").native();
}

fs::path MakeConflictFreePath(const fs::path& RequestedPath)
{
    for (int Index = 0; Index < kLastCandidate; ++Index) {
        fs::path Candidate = ConflictCandidate(RequestedPath, Index);
        if (!NameTaken(Candidate))
            return Candidate;
    }
    return ConflictCandidate(RequestedPath, kLastCandidate);
}

std::string TimestampSuffix()
{
    return LocalTimeNow("%Y%m%d-%H%M%S");
}

std::string TrashDeletionDate()
{
    return LocalTimeNow("%Y-%m-%dT%H:%M:%S");
}

// The same bytes stay as in an sftp:// path: letters, digits, "-._~" and "/".
std::string PercentEncodeTrashInfoPath(const std::string& Text)
{
    return divazaduvudremote_internal::PercentEncodePath(Text);
}

bool WriteTrashInfo(const DIVazaduvudTrashEntry& Entry, std::string* ErrorMessage)
{
    const int Record = CreateRecordFile(Entry.InfoPath);
    if (Record < 0) {
        if (ErrorMessage)
            *ErrorMessage = "Failed to create trash metadata '" + Entry.InfoPath + "'.";
        return false;
    }
    const bool bWritten = WriteRecordTo(Record, Entry);
    const bool bClosed = ::close(Record) == 0;
    if (bWritten && bClosed)
        return true;
    if (ErrorMessage)
        *ErrorMessage = "Failed to write trash metadata '" + Entry.InfoPath + "'.";
    return false;
}

} // namespace divazaduvudops_internal

// ----
// [Delete]
// ----
// Trash, restore, reapply, prepare, records, permanent deletion.

bool DIVazaduvudTrashEntries(const std::vector<DIVazaduvudOperationEntry>& Entries,
                             std::vector<DIVazaduvudTrashEntry>& OutTrashEntries, std::string& ErrorMessage)
{
    if (Entries.empty()) {
        ErrorMessage = "Nothing selected to delete.";
        return false;
    }
    if (RefuseLocations(Entries, ErrorMessage))
        return false;
    OutTrashEntries.clear();
    OutTrashEntries.reserve(Entries.size());
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        DIVazaduvudTrashEntry Record;
        if (MoveEntryToTrash(Entry, Record, ErrorMessage)) {
            OutTrashEntries.push_back(std::move(Record));
            continue;
        }
        if (!OutTrashEntries.empty()) {
            std::string RestoreMessage;
            if (!DIVazaduvudRestoreTrashEntries(OutTrashEntries, RestoreMessage) && !RestoreMessage.empty())
                ErrorMessage += " Rollback failed: " + RestoreMessage;
        }
        OutTrashEntries.clear();
        return false;
    }
    return true;
}

bool DIVazaduvudDeleteEntries(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash,
                              std::string& ErrorMessage)
{
    if (Entries.empty()) {
        ErrorMessage = "Nothing selected to delete.";
        return false;
    }
    // A track path names nothing on disk: refused before anything changes.
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        if (IsCddaPath(Entry.Path)) {
            ErrorMessage = "Audio CD tracks cannot be deleted.";
            return false;
        }
    }
    if (RefuseLocations(Entries, ErrorMessage))
        return false;
    if (bUseTrash) {
        std::vector<DIVazaduvudTrashEntry> Records;
        return DIVazaduvudTrashEntries(Entries, Records, ErrorMessage);
    }
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        std::error_code Error;
        // remove_all takes a link itself, never what it points to.
        if (Entry.bDirectory)
            fs::remove_all(Entry.Path, Error);
        else
            fs::remove(Entry.Path, Error);
        if (Error) {
            ErrorMessage = "Delete failed for '" + Entry.Path + "': " + Error.message();
            return false;
        }
    }
    return true;
}

bool DIVazaduvudRestoreTrashEntries(const std::vector<DIVazaduvudTrashEntry>& Entries, std::string& ErrorMessage)
{
    if (Entries.empty()) {
        ErrorMessage = "No trash entries are available to restore.";
        return false;
    }
    for (const DIVazaduvudTrashEntry& Entry : Entries) {
        if (!ExistsNoFollow(Entry.TrashPath)) {
            ErrorMessage = "Trash item is missing: " + Entry.TrashPath;
            return false;
        }
        if (NameTaken(Entry.OriginalPath)) {
            ErrorMessage = "Restore target already exists: " + Entry.OriginalPath;
            return false;
        }
    }
    for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
        const DIVazaduvudTrashEntry& Entry = Entries[Index];
        if (divazaduvudops_internal::MovePathPreservingType(Entry.TrashPath, Entry.OriginalPath, Entry.bDirectory,
                                                            ErrorMessage)) {
            RemoveFile(Entry.InfoPath);
            continue;
        }
        std::string FirstRollbackFailure;
        for (std::size_t Back = Index; Back-- > 0;) {
            std::string Message;
            if (divazaduvudops_internal::MovePathPreservingType(Entries[Back].OriginalPath, Entries[Back].TrashPath,
                                                                Entries[Back].bDirectory, Message))
                divazaduvudops_internal::WriteTrashInfo(Entries[Back], nullptr);
            else if (FirstRollbackFailure.empty())
                FirstRollbackFailure = Message;
        }
        if (!FirstRollbackFailure.empty())
            ErrorMessage += " Rollback failed: " + FirstRollbackFailure;
        return false;
    }
    return true;
}

bool DIVazaduvudReapplyTrashEntries(std::vector<DIVazaduvudTrashEntry>& Entries, std::string& ErrorMessage)
{
    if (Entries.empty()) {
        ErrorMessage = "No restored trash entries are available.";
        return false;
    }
    std::vector<DIVazaduvudOperationEntry> Items;
    Items.reserve(Entries.size());
    for (const DIVazaduvudTrashEntry& Entry : Entries)
        Items.push_back({fs::path(Entry.OriginalPath).filename().native(), Entry.OriginalPath, Entry.bDirectory});
    std::vector<DIVazaduvudTrashEntry> Fresh;
    if (!DIVazaduvudTrashEntries(Items, Fresh, ErrorMessage))
        return false;
    Entries = std::move(Fresh);
    return true;
}

bool DIVazaduvudPrepareTrashEntries(const std::vector<DIVazaduvudOperationEntry>& Entries,
                                    std::vector<DIVazaduvudTrashEntry>& OutTrashEntries, std::string& ErrorMessage)
{
    if (Entries.empty()) {
        ErrorMessage = "Nothing selected to delete.";
        return false;
    }
    if (RefuseLocations(Entries, ErrorMessage))
        return false;
    TrashDirectories Directories;
    if (!PrepareTrashDirectories(Directories, ErrorMessage))
        return false;
    OutTrashEntries.clear();
    OutTrashEntries.reserve(Entries.size());
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        fs::path Destination =
            divazaduvudops_internal::MakeConflictFreePath(Directories.Files / fs::path(Entry.Path).filename());
        auto Planned = [&] {
            for (const DIVazaduvudTrashEntry& Record : OutTrashEntries)
                if (Record.TrashPath == Destination.native())
                    return true;
            return false;
        };
        while (Planned())
            Destination = divazaduvudops_internal::MakeConflictFreePath(Destination.native() + " copy");
        DIVazaduvudTrashEntry Record;
        Record.OriginalPath = DIVazaduvudCanonicalizePath(Entry.Path);
        Record.TrashPath = Destination.native();
        Record.InfoPath = (Directories.Info / (Destination.filename().native() + ".trashinfo")).native();
        Record.bDirectory = Entry.bDirectory;
        OutTrashEntries.push_back(std::move(Record));
    }
    return true;
}

bool DIVazaduvudWriteTrashInfoEntries(const std::vector<DIVazaduvudTrashEntry>& Entries, std::string& ErrorMessage)
{
    for (std::size_t Index = 0; Index < Entries.size(); ++Index) {
        if (divazaduvudops_internal::WriteTrashInfo(Entries[Index], &ErrorMessage))
            continue;
        for (std::size_t Back = Index; Back-- > 0;)
            RemoveFile(Entries[Back].InfoPath);
        return false;
    }
    return true;
}

void DIVazaduvudRemoveTrashInfoEntries(const std::vector<DIVazaduvudTrashEntry>& Entries)
{
    for (const DIVazaduvudTrashEntry& Entry : Entries)
        RemoveFile(Entry.InfoPath);
}
