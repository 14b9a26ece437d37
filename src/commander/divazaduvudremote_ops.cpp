// The SFTP operations of the panes: the entry built from one listing record, the directory walk
// with its guard, recursive delete and directory creation, and the six public operations (list,
// disk space, delete, rename, new directory, size), each on a session of its own. Transfers,
// which share the walk, are in the _transfer and _upload files.
//
// Sections, in order: [Entries], [Walks], [Public]
#include "commander/divazaduvudremote_ops.h"

#include <ctime>
#include <limits>
#include <memory>

namespace divazaduvudremote_internal {

namespace {

// Size of each of the two buffers a reader holds, name and long name, so 16,384 bytes per reader.
// Reads ask for one byte less than this.
constexpr std::size_t kNameBufferBytes = 8192;
constexpr std::uint64_t kMaxBytes = std::numeric_limits<std::uint64_t>::max();
// Labels as strings: assigning the literals trips a false -Wrestrict of GCC 12.
const std::string kNoValue = "-";
const std::string kDirectoryLabel = "Dir";
const std::string kFileLabel = "File";

// An open directory handle, closed on every way out.
class DirectoryHandle
{
public:
    // A failed open leaves Handle null, so callers test the object before the first Next. The path
    // goes in with its length and needs no terminator.
    DirectoryHandle(const RemoteSession& Session, const std::string& Path)
        : Handle(libssh2_sftp_open_ex(Session.SftpHandle(), Path.data(), static_cast<unsigned int>(Path.size()), 0,
                                      0, LIBSSH2_SFTP_OPENDIR))
    {
    }
    ~DirectoryHandle()
    {
        if (Handle)
            libssh2_sftp_close_handle(Handle);
    }
    // A copy would close the same handle a second time.
    DirectoryHandle(const DirectoryHandle&) = delete;
    DirectoryHandle& operator=(const DirectoryHandle&) = delete;

    explicit operator bool() const { return Handle != nullptr; }

    // 1: Name and Attributes hold the next record; 0: end of the listing; -1: read error.
    // The buffers live on the heap: a walk holds one reader per level it descends.
    int Next(std::string& Name, LIBSSH2_SFTP_ATTRIBUTES& Attributes)
    {
        // Allocated at the first read, so a directory that could not be opened costs no buffer.
        if (!Buffers)
            Buffers = std::make_unique<char[]>(2 * kNameBufferBytes);
        // Both this and the emptied long name are needed for the end test below: leftovers of the
        // previous record would make the end look like a record with an empty name, and the
        // reading loop would not stop.
        Attributes = {};
        char* NameBuffer = Buffers.get();
        char* LongName = Buffers.get() + kNameBufferBytes;
        LongName[0] = '\0';
        const int Length = libssh2_sftp_readdir_ex(Handle, NameBuffer, kNameBufferBytes - 1, LongName,
                                                   kNameBufferBytes - 1, &Attributes);
        if (Length < 0)
            return -1;
        if (Length == 0) {
            // The library answers 0 both at the end and for a record with an empty name; a
            // record carries a long name or attributes, the end neither.
            if (LongName[0] == '\0' && Attributes.flags == 0)
                return 0;
            // Reported as a record, so the listing goes on behind it; ReadListing then drops it
            // because an empty name is no child name.
            Name.clear();
            return 1;
        }
        // Taken by length, so a zero byte inside the name survives and IsRemoteChildName can
        // reject it.
        Name.assign(NameBuffer, static_cast<std::size_t>(Length));
        return 1;
    }

private:
    LIBSSH2_SFTP_HANDLE* Handle = nullptr;
    std::unique_ptr<char[]> Buffers;
};

// Reads a listing to its end, handing Visitor each name a walk may join; a read error gives
// the SFTP error text of ReadErrorContext.
bool ReadListing(const RemoteSession& Session, DirectoryHandle& Handle, const std::string& ReadErrorContext,
                 const RemoteChildVisitor& Visitor, std::string& ErrorMessage)
{
    std::string Name;
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    for (;;) {
        const int Read = Handle.Next(Name, Attributes);
        if (Read == 0)
            return true;
        if (Read < 0) {
            ErrorMessage = SftpError(Session.SessionHandle(), Session.SftpHandle(), ReadErrorContext);
            return false;
        }
        // A visitor that returns false ends the reading, and no message is set here: the visitor
        // has to fill in its own before it refuses.
        if (IsRemoteChildName(Name) && !Visitor(Name, Attributes))
            return false;
    }
}

// Clamps instead of wrapping: 2^40 blocks of 2^24 bytes would wrap to 0 and are given as 2^64 - 1.
std::uint64_t SaturatingProduct(std::uint64_t A, std::uint64_t B)
{
    std::uint64_t Product = 0;
    return __builtin_mul_overflow(A, B, &Product) ? kMaxBytes : Product;
}

// The public pattern: the registered connection, then a session of the operation's own.
bool OpenForPath(const std::string& Path, RemoteSession& Session, ParsedRemotePath& Parsed,
                 std::string& ErrorMessage)
{
    StoredConnection Connection;
    // The lookup runs first, so a malformed path or an unregistered connection fails without any
    // network traffic. It also fills Parsed, which the caller needs for the plain server path.
    return LookupConnection(Path, Parsed, Connection, ErrorMessage) && Session.Open(Connection, ErrorMessage);
}

} // namespace

// ----
// [Entries]
// ----
// The directory test, the time label and the entry of one listing record.

bool IsDirectory(const LIBSSH2_SFTP_ATTRIBUTES& Attributes)
{
    // Without the permissions flag the type is unknown and the answer is false, so the item is
    // handled like a file. The type is a number under the mask, not a single bit: block devices
    // (0060000) and sockets (0140000) contain the directory bit (0040000) too, hence the
    // comparison of the whole field.
    return (Attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) &&
           (Attributes.permissions & LIBSSH2_SFTP_S_IFMT) == LIBSSH2_SFTP_S_IFDIR;
}

// Saves a round trip per item when the directory listing already brought everything. Listed may be
// null, as it is for the root of a walk, and then the server is asked.
bool StatUnlessListed(const RemoteSession& Session, const std::string& Path, const LIBSSH2_SFTP_ATTRIBUTES* Listed,
                      LIBSSH2_SFTP_ATTRIBUTES& Output, std::string& ErrorMessage)
{
    constexpr unsigned long kComplete = LIBSSH2_SFTP_ATTR_SIZE | LIBSSH2_SFTP_ATTR_UIDGID |
                                        LIBSSH2_SFTP_ATTR_PERMISSIONS | LIBSSH2_SFTP_ATTR_ACMODTIME;
    // All four groups must have arrived; one missing sends the request. A link is asked about as
    // well, because its listing record describes the link and not what it points to.
    if (Listed && (Listed->flags & kComplete) == kComplete &&
        (Listed->permissions & LIBSSH2_SFTP_S_IFMT) != LIBSSH2_SFTP_S_IFLNK) {
        Output = *Listed;
        return true;
    }
    return Session.Stat(Path, Output, ErrorMessage);
}

std::string FormatRemoteTime(std::uint64_t Seconds)
{
    // Compared before the cast, as a value beyond time_t would change in the conversion. Zero
    // shows as "-" too, so a file dated at the very start of 1970 looks like one without a time.
    if (Seconds == 0 || Seconds > static_cast<std::uint64_t>(std::numeric_limits<std::time_t>::max()))
        return "-";
    const auto Time = static_cast<std::time_t>(Seconds);
    // The label is in this machine's time zone, not the server's.
    std::tm Local{};
    if (!::localtime_r(&Time, &Local))
        return "-";
    char Text[32];
    const std::size_t Length = std::strftime(Text, sizeof(Text), "%Y-%m-%d %H:%M", &Local);
    return Length == 0 ? "-" : std::string(Text, Length);
}

// Names come from the server and get joined to the path being walked. "." would lead a walk back
// into the same directory, and ".." or a name such as "../x" would lead it out of the tree, which
// a recursive delete must not leave. A zero byte would cut the path short wherever it is read as a
// C string.
bool IsRemoteChildName(const std::string& Name)
{
    return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string::npos &&
           Name.find('\0') == std::string::npos;
}

// Entry is assigned in one step at the end, so it keeps its old content when the name is refused.
bool BuildRemoteEntry(const ParsedRemotePath& Parsed, const std::string& Directory, const std::string& Name,
                      const LIBSSH2_SFTP_ATTRIBUTES& Attributes, DIVazaduvudEntry& Entry)
{
    if (!IsRemoteChildName(Name))
        return false;
    DIVazaduvudEntry Built;
    Built.Name = Name;
    // Directory and Name are plain here; BuildRemoteUri does the percent-encoding once, for the
    // finished path.
    Built.Path = BuildRemoteUri(Parsed.User, Parsed.Host, Parsed.Port, JoinRemoteDirectory(Directory, Name));
    Built.bExists = true;
    Built.bDirectory = IsDirectory(Attributes);
    Built.TypeLabel = Built.bDirectory ? kDirectoryLabel : kFileLabel;
    Built.SizeLabel = kNoValue;
    Built.ModifiedLabel = kNoValue;
    // bHasSize keeps an empty file apart from one whose size the server did not send. A link is no
    // directory by its listing record, so it shows the size recorded for the link itself.
    if (!Built.bDirectory && (Attributes.flags & LIBSSH2_SFTP_ATTR_SIZE)) {
        Built.bHasSize = true;
        Built.SizeBytes = Attributes.filesize;
        Built.SizeLabel = DIVazaduvudFormatFileSize(Attributes.filesize);
    }
    if (Attributes.flags & LIBSSH2_SFTP_ATTR_ACMODTIME) {
        Built.bHasModifiedTime = true;
        const std::uint64_t Seconds = Attributes.mtime;
        // ModifiedTicks holds whole seconds since 1970, limited to the signed 64-bit maximum so
        // that a huge unsigned value cannot turn negative.
        Built.ModifiedTicks = static_cast<std::int64_t>(
            std::min<std::uint64_t>(Seconds, static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())));
        Built.ModifiedLabel = FormatRemoteTime(Seconds);
    }
    Entry = std::move(Built);
    return true;
}

// ----
// [Walks]
// ----
// Reading a listing, the walk guard, delete and directory creation.

bool VisitRemoteChildren(const RemoteSession& Session, const std::string& Directory,
                         const RemoteChildVisitor& Visitor, std::string& ErrorMessage)
{
    // The handle stays open while Visitor runs. A visitor that descends therefore holds one open
    // handle on the server for each level, unlike DeleteRemoteTree, which reads a listing to its
    // end first.
    DirectoryHandle Handle(Session, Directory);
    if (!Handle) {
        ErrorMessage = SftpError(Session.SessionHandle(), Session.SftpHandle(),
                                 "Could not open remote directory '" + Directory + "'");
        return false;
    }
    return ReadListing(Session, Handle, "Could not read remote directory '" + Directory + "'", Visitor, ErrorMessage);
}

// Leaves Entries unsorted, and untouched when it fails before the listing is open. After a read
// error Entries holds what had arrived, so the caller clears it.
bool ListRemoteDirectory(const RemoteSession& Session, const ParsedRemotePath& Parsed, const std::string& Directory,
                         std::vector<DIVazaduvudEntry>& Entries, std::string& ErrorMessage)
{
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    // Asking first gives a clear sentence for a path that is a file, where the open would give a
    // general SFTP error.
    if (!Session.Stat(Directory, Attributes, ErrorMessage))
        return false;
    if (!IsDirectory(Attributes)) {
        ErrorMessage = "Remote path is not a directory: " + Directory;
        return false;
    }
    DirectoryHandle Handle(Session, Directory);
    if (!Handle) {
        ErrorMessage = SftpError(Session.SessionHandle(), Session.SftpHandle(),
                                 "Could not list remote directory '" + Directory + "'");
        return false;
    }
    Entries.clear();
    // For "/home" the parent is "", which differs and is written as "/" in the URI. A directory
    // that equals its own parent gets no ".." entry.
    const std::string Parent = RemoteParentDirectory(Directory);
    if (Parent != Directory) {
        DIVazaduvudEntry Up;
        Up.Name = "..";
        Up.Path = BuildRemoteUri(Parsed.User, Parsed.Host, Parsed.Port, Parent);
        Up.TypeLabel = kDirectoryLabel;
        Up.SizeLabel = kNoValue;
        Up.ModifiedLabel = kNoValue;
        Up.bDirectory = true;
        Up.bExists = true;
        Up.bParentLink = true;
        Entries.push_back(std::move(Up));
    }
    // The server's own "." and ".." records are refused by IsRemoteChildName, so the entry added
    // above stays the only "..".
    return ReadListing(
        Session, Handle, "Could not read remote directory '" + Directory + "'",
        [&](const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES& ChildAttributes) {
            DIVazaduvudEntry Entry;
            if (BuildRemoteEntry(Parsed, Directory, Name, ChildAttributes, Entry))
                Entries.push_back(std::move(Entry));
            return true;
        },
        ErrorMessage);
}

// Branch holds the resolved paths from the root of the walk down to the current directory. With /a
// and /a/b on it, a link /a/b/up to /a resolves to /a, is found and refused. Directories already
// left are not on it, so two links to the same place on separate branches are both walked. A
// failed call adds nothing, so Leave belongs after a successful one only.
bool RemoteWalkGuard::Enter(const RemoteSession& Session, const std::string& Path, std::string& ErrorMessage)
{
    // Tested before the server is asked. It also bounds the recursion of the callers where every
    // level resolves to a new path.
    if (Branch.size() >= kMaxDepth) {
        ErrorMessage = "Remote directory tree is too deep: " + Path;
        return false;
    }
    // One request per directory entered: only the server knows where a link leads.
    std::string Real;
    if (!Session.RealPath(Path, Real, ErrorMessage))
        return false;
    for (const std::string& Ancestor : Branch)
        if (Ancestor == Real) {
            ErrorMessage = "Symbolic link loop at '" + Path + "'.";
            return false;
        }
    Branch.push_back(std::move(Real));
    return true;
}

bool DeleteRemoteTree(const RemoteSession& Session, const std::string& Path, std::string& ErrorMessage)
{
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    // LStat describes a link itself, so a link to a directory goes to RemoveFile and the directory
    // it points to keeps its content.
    if (!Session.LStat(Path, Attributes, ErrorMessage))
        return false;
    if (!IsDirectory(Attributes))
        return Session.RemoveFile(Path, ErrorMessage);

    // The children are collected completely and the handle is closed at the end of this block,
    // before anything is deleted. The listing is thus not read while it changes, and the recursion
    // keeps no handles open on the server.
    std::vector<std::string> Children;
    {
        DirectoryHandle Handle(Session, Path);
        if (!Handle) {
            ErrorMessage = SftpError(Session.SessionHandle(), Session.SftpHandle(),
                                     "Could not open remote directory for deletion");
            return false;
        }
        const auto Collect = [&](const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES&) {
            Children.push_back(JoinRemoteDirectory(Path, Name));
            return true;
        };
        if (!ReadListing(Session, Handle, "Could not read remote directory for deletion", Collect, ErrorMessage))
            return false;
    }
    // The first failure ends the whole delete; what was removed up to then stays removed.
    for (const std::string& Child : Children)
        if (!DeleteRemoteTree(Session, Child, ErrorMessage))
            return false;
    // Comes last because a server refuses to remove a directory that is not empty.
    return Session.RemoveDirectory(Path, ErrorMessage);
}

// For a caller that already has the attributes; a plain file is removed without another look. If
// they came from a stat that followed a link and say directory, DeleteRemoteTree looks again with
// LStat and removes just the link.
bool RemoveRemotePath(const RemoteSession& Session, const std::string& Path,
                      const LIBSSH2_SFTP_ATTRIBUTES& Attributes, std::string& ErrorMessage)
{
    if (IsDirectory(Attributes))
        return DeleteRemoteTree(Session, Path, ErrorMessage);
    return Session.RemoveFile(Path, ErrorMessage);
}

// Goes down from the top, one component at a time, because a directory can be made only inside an
// existing one. "/a//b/" checks or creates /a, then /a/b; the empty components are skipped. On
// failure the levels made so far remain.
bool MakeRemoteDirectories(const RemoteSession& Session, const std::string& Path, std::string& ErrorMessage)
{
    if (Path.empty() || Path == "." || Path == "/")
        return true;
    std::string Current = Path[0] == '/' ? "/" : ".";
    std::size_t Start = Path[0] == '/' ? 1 : 0;
    // Start may equal the length once, after a trailing slash; that round sees an empty component
    // and moves Start past the end. For "/a/b" the last End is 4, so Start becomes 5 and the loop
    // stops.
    while (Start <= Path.size()) {
        std::size_t End = Path.find('/', Start);
        if (End == std::string::npos)
            End = Path.size();
        const std::string Component = Path.substr(Start, End - Start);
        Start = End + 1;
        if (Component.empty() || Component == ".")
            continue;
        Current = JoinRemoteDirectory(Current, Component);
        // Levels this session has already confirmed cost no request, which matters when many files
        // go into the same tree.
        if (Session.IsKnownRemoteDirectory(Current))
            continue;
        LIBSSH2_SFTP_ATTRIBUTES Attributes{};
        bool Exists = false;
        // A missing directory is no failure here: it comes back as Exists false, while false as
        // the result means the request itself failed.
        if (!Session.TryStat(Current, Attributes, Exists, ErrorMessage))
            return false;
        if (Exists && !IsDirectory(Attributes)) {
            ErrorMessage = "Remote path component is not a directory: " + Current;
            return false;
        }
        if (!Exists && !Session.MakeDirectory(Current, ErrorMessage))
            return false;
        // Reached when the level was found to be a directory or has just been created, so a
        // refused one is not remembered.
        Session.RememberRemoteDirectory(Current);
    }
    return true;
}

} // namespace divazaduvudremote_internal

// ----
// [Public]
// ----
// The six operations of the panes, each on a session of its own.

using namespace divazaduvudremote_internal;

// Both outputs are emptied first and ResolvedPath is set after the listing has succeeded, so a
// failure leaves no half-filled result.
bool DIVazaduvudRemoteList(const std::string& Path, std::vector<DIVazaduvudEntry>& Entries,
                           std::string& ResolvedPath, std::string& ErrorMessage)
{
    Entries.clear();
    ResolvedPath.clear();
    RemoteSession Session;
    ParsedRemotePath Parsed;
    if (!OpenForPath(Path, Session, Parsed, ErrorMessage))
        return false;
    std::string Resolved;
    // Resolved before listing, so that the entry URIs and ResolvedPath are built on the same path:
    // a request for /home/u/../v lists and names /home/v.
    if (!Session.RealPath(Parsed.Path, Resolved, ErrorMessage))
        return false;
    if (!ListRemoteDirectory(Session, Parsed, Resolved, Entries, ErrorMessage)) {
        Entries.clear();
        return false;
    }
    ResolvedPath = BuildRemoteUri(Parsed.User, Parsed.Host, Parsed.Port, Resolved);
    DIVazaduvudSortEntries(Entries, DIVazaduvudSortNameAsc);
    return true;
}

bool DIVazaduvudRemoteDiskSpace(const std::string& Path, DIVazaduvudDiskSpaceInfo& Output, std::string& ErrorMessage)
{
    // Zeroed first, so the figures are 0 after a failure.
    Output = {0, 0, 0};
    RemoteSession Session;
    ParsedRemotePath Parsed;
    if (!OpenForPath(Path, Session, Parsed, ErrorMessage))
        return false;
    LIBSSH2_SFTP_STATVFS Statistics{};
    if (libssh2_sftp_statvfs(Session.SftpHandle(), Parsed.Path.data(), Parsed.Path.size(), &Statistics) != 0) {
        ErrorMessage =
            SftpError(Session.SessionHandle(), Session.SftpHandle(), "Remote filesystem statistics are unavailable");
        return false;
    }
    // Block counts are in units of f_frsize: 1,000,000 blocks of 4,096 bytes are 4,096,000,000
    // bytes. f_bfree includes blocks reserved for the superuser, while f_bavail counts those an
    // ordinary user can get.
    Output.CapacityBytes = SaturatingProduct(Statistics.f_blocks, Statistics.f_frsize);
    Output.FreeBytes = SaturatingProduct(Statistics.f_bfree, Statistics.f_frsize);
    Output.AvailableBytes = SaturatingProduct(Statistics.f_bavail, Statistics.f_frsize);
    return true;
}

// One session, opened for the first entry's connection, serves the whole selection.
bool DIVazaduvudRemoteDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, std::string& ErrorMessage)
{
    if (Entries.empty()) {
        ErrorMessage = "Nothing selected to delete.";
        return false;
    }
    RemoteSession Session;
    ParsedRemotePath First;
    if (!OpenForPath(Entries.front().Path, Session, First, ErrorMessage))
        return false;
    for (const DIVazaduvudOperationEntry& Entry : Entries) {
        // Needed because the session belongs to the first entry's server: a path of another
        // connection would otherwise be deleted there. The test runs just before each entry's own
        // delete, not for the whole selection in advance.
        if (Entry.Path.empty() || !SameRemoteConnection(Entries.front().Path, Entry.Path)) {
            ErrorMessage = "Remote delete cannot mix SFTP connections.";
            return false;
        }
        ParsedRemotePath Parsed;
        // Parsed again for each entry, as the delete works on the decoded server path and not on
        // the URI.
        if (!ParseRemotePathImpl(Entry.Path, Parsed, ErrorMessage) ||
            !DeleteRemoteTree(Session, Parsed.Path, ErrorMessage))
            return false;
    }
    return true;
}

bool DIVazaduvudRemoteRename(const DIVazaduvudOperationEntry& Entry, const std::string& TargetText,
                             const std::string& BaseDirectory, std::string& SelectedPath, std::string& ErrorMessage)
{
    SelectedPath.clear();
    if (!DIVazaduvudIsRemotePath(Entry.Path)) {
        ErrorMessage = "Remote rename requires an SFTP source.";
        return false;
    }
    std::string Target;
    if (!ResolveRemoteTarget(TargetText, BaseDirectory, Target, ErrorMessage))
        return false;
    // A rename is one request to one server, so source and target must share user, host and port.
    // This and the checks above it need no network.
    if (!SameRemoteConnection(Entry.Path, Target)) {
        ErrorMessage = "Remote rename must stay on the same SFTP connection.";
        return false;
    }
    RemoteSession Session;
    ParsedRemotePath Source;
    ParsedRemotePath Destination;
    StoredConnection Connection;
    // The session is opened last, after both paths have parsed.
    if (!LookupConnection(Entry.Path, Source, Connection, ErrorMessage) ||
        !ParseRemotePathImpl(Target, Destination, ErrorMessage) || !Session.Open(Connection, ErrorMessage))
        return false;
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    bool Exists = false;
    // A failed test ends the rename: without a clear answer that the target is missing, nothing is
    // moved.
    if (!Session.TryStat(Destination.Path, Attributes, Exists, ErrorMessage))
        return false;
    if (Exists) {
        ErrorMessage = "Rename target already exists.";
        return false;
    }
    if (!Session.Rename(Source.Path, Destination.Path, ErrorMessage))
        return false;
    SelectedPath = Target;
    return true;
}

bool DIVazaduvudRemoteCreateDirectory(const std::string& TargetText, const std::string& BaseDirectory,
                                      std::string& SelectedPath, std::string& ErrorMessage)
{
    SelectedPath.clear();
    std::string Target;
    if (!ResolveRemoteTarget(TargetText, BaseDirectory, Target, ErrorMessage))
        return false;
    RemoteSession Session;
    ParsedRemotePath Parsed;
    if (!OpenForPath(Target, Session, Parsed, ErrorMessage))
        return false;
    std::string Directory;
    std::string Ignored;
    // A path whose levels do not exist yet may not resolve; it is created as written.
    if (!Session.RealPath(Parsed.Path, Directory, Ignored))
        Directory = Parsed.Path;
    if (!MakeRemoteDirectories(Session, Directory, ErrorMessage))
        return false;
    // Built from the directory actually created, so a path that did resolve comes back in its
    // resolved form.
    SelectedPath = BuildRemoteUri(Parsed.User, Parsed.Host, Parsed.Port, Directory);
    return true;
}

namespace {

// Visits a directory before its children, under the path by which it was reached rather than its
// resolved one. Attributes are those of a link's target, so linked directories are entered, and
// the guard is what keeps such a walk finite.
bool WalkTree(const RemoteSession& Session, RemoteWalkGuard& Guard, const std::string& Path,
              const LIBSSH2_SFTP_ATTRIBUTES* Listed, const RemoteTreeVisitor& Visitor, std::string& ErrorMessage)
{
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    // Listed is used up here, before any further request. When Visitor refuses, the walk ends with
    // whatever message the visitor left.
    if (!StatUnlessListed(Session, Path, Listed, Attributes, ErrorMessage) || !Visitor(Path, Attributes))
        return false;
    if (!IsDirectory(Attributes))
        return true;
    if (!Guard.Enter(Session, Path, ErrorMessage))
        return false;
    const bool bVisited = VisitRemoteChildren(
        Session, Path,
        [&](const std::string& Name, const LIBSSH2_SFTP_ATTRIBUTES& Child) {
            // Child belongs to the reader of this level and is overwritten by its next record, so
            // the pointer is valid for the duration of this call.
            return WalkTree(Session, Guard, JoinRemoteDirectory(Path, Name), &Child, Visitor, ErrorMessage);
        },
        ErrorMessage);
    // Runs after a failed visit as well, so each successful Enter is matched and Branch ends with
    // the parent again.
    Guard.Leave();
    return bVisited;
}

} // namespace

namespace divazaduvudremote_internal {

bool WalkRemoteTree(const RemoteSession& Session, const std::string& Path, const RemoteTreeVisitor& Visitor,
                    std::string& ErrorMessage)
{
    // A fresh guard for each walk, as loops are judged within one walk. Passing null for the
    // listing record makes the root be asked for with Stat, so a root that is a link is followed.
    RemoteWalkGuard Guard;
    return WalkTree(Session, Guard, Path, nullptr, Visitor, ErrorMessage);
}

} // namespace divazaduvudremote_internal

bool DIVazaduvudRemoteCalculateDirectorySize(const std::string& Path, std::uint64_t& SizeBytes,
                                             std::string& ErrorMessage)
{
    SizeBytes = 0;
    ErrorMessage.clear();
    RemoteSession Session;
    ParsedRemotePath Parsed;
    if (!OpenForPath(Path, Session, Parsed, ErrorMessage))
        return false;
    return WalkRemoteTree(
        Session, Parsed.Path,
        [&](const std::string&, const LIBSSH2_SFTP_ATTRIBUTES& Attributes) {
            // Tests against the room left instead of adding first, as the sum itself could wrap.
            // Once the maximum is reached the room is 0 and the sum stays there. A file whose size
            // the server did not send adds nothing, and one reached by two paths is counted twice.
            if (!IsDirectory(Attributes) && (Attributes.flags & LIBSSH2_SFTP_ATTR_SIZE))
                SizeBytes = Attributes.filesize > kMaxBytes - SizeBytes ? kMaxBytes : SizeBytes + Attributes.filesize;
            return true;
        },
        ErrorMessage);
}
