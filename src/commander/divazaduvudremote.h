#pragma once
// SFTP locations of the file manager: sftp://[user@]host[:port]/path URIs and the
// process-wide registry of SFTP connections. Every URI the system builds has the canonical
// form sftp://user@host:port/path, with user and port always written.
//
// Pure string functions apart from the registry; the only outside input is the USER
// variable, read when a URI names no user. Nothing here throws except std::bad_alloc.
//
// Sections, in order: [Paths], [Connections], [Remote listing and file operations],
// [Verbose log], [Transfer tuning], [Remote directory cache], [Publication]

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "commander/divazaduvudmounts.h"
#include "commander/divazaduvudops.h"
#include "commander/divazaduvudpane.h"

// What a connect asks for. The password stays in memory only: it is never logged or written.
struct DIVazaduvudRemoteConnectionRequest
{
    std::string Host;       // as typed: no brackets, not encoded
    std::string User;       // empty: the USER variable
    std::string Password;   // empty: agent or key-file login only
    std::string RemotePath; // starting directory; empty means "/", "~" or "." the login directory
    std::uint16_t Port = 0; // 0 means 22
    bool TrustUnknownHostKey = false; // record the key of a host not yet in ~/.ssh/known_hosts
    // With TrustUnknownHostKey: the fingerprint the user was shown ("SHA256:..."); a server
    // that presents another key by then is refused instead of recorded. Empty: any key.
    std::string TrustedHostKeyFingerprint = {};
};

// The host key a server presents, as a person compares it with what its owner published.
struct DIVazaduvudRemoteHostKey
{
    std::string Type;        // "ssh-ed25519", "ecdsa-sha2-nistp256", "ssh-rsa", ...
    std::string Fingerprint; // "SHA256:" + unpadded base64 of the key's SHA-256, as OpenSSH writes it
};

// The result of a successful connect.
struct DIVazaduvudRemoteConnectionInfo
{
    std::string Label;    // "SSH " + user + "@" + host
    std::string RootPath; // sftp:// URI of the resolved starting directory
};

// ----
// [Paths]
// ----

// Begins with "sftp://" (case-sensitive); nothing else is checked.
bool DIVazaduvudIsRemotePath(const std::string& Path);
// Splits a URI into its percent-decoded user (USER when it names none), host, port (22
// unless given) and remote path (always beginning with "/"). On failure the four outputs
// are untouched and ErrorMessage holds one sentence.
bool DIVazaduvudParseRemotePath(const std::string& Path, std::string& User, std::string& Host, std::uint16_t& Port,
                                std::string& RemotePath, std::string& ErrorMessage);
// The URI of the parent directory in canonical form; empty when Path does not parse.
std::string DIVazaduvudRemoteParentPath(const std::string& Path);

// The one way between a location and the names in it: a location's path is encoded once, when
// it is built; a name or path read from it is decoded. Names go in and come out as they are.
//
// The decoded last name of Location's path; empty for the root or a text that does not parse.
std::string DIVazaduvudRemoteLocationName(const std::string& Location);
// The location of Name (as it is, one component) inside the folder at DirectoryLocation; empty
// when DirectoryLocation does not parse.
std::string DIVazaduvudRemoteChildLocation(const std::string& DirectoryLocation, const std::string& Name);
// "user@host:/decoded/path", as status lines name a place on a server (a host holding ":" in
// brackets); the text itself when it does not parse.
std::string DIVazaduvudRemoteStatusLocation(const std::string& Location);
// What a prompt shows of a location and reads back: "sftp://user@host:port" and the decoded
// path, so a name shows as it is; the text itself when it does not parse.
std::string DIVazaduvudRemotePromptLocation(const std::string& Location);
// A location typed into a file action's prompt, as its URI: the user, host and port read as the
// parser reads them, the path taken as typed (a typed "%20" names "%20"). False with the
// parser's sentence.
bool DIVazaduvudReadPromptLocation(const std::string& Text, std::string& Location, std::string& ErrorMessage);

// ----
// [Connections]
// ----

// Opens a session to prove that the server, its host key and the login work, resolves the
// starting directory and registers the request under its user, host and port (replacing an
// entry there). Blocks for at most the session's time limits. On false Output is empty,
// ErrorMessage holds one sentence and the registry is unchanged.
bool DIVazaduvudRemoteConnect(const DIVazaduvudRemoteConnectionRequest& Request,
                              DIVazaduvudRemoteConnectionInfo& Output, std::string& ErrorMessage);

// A request DIVazaduvudRemoteProveConnection proved, not registered yet. Holds the password.
struct DIVazaduvudRemoteProvenConnection
{
    DIVazaduvudRemoteConnectionRequest Request; // with the connect's defaults applied
    std::string RootPath;                       // the resolved starting directory on the server
    DIVazaduvudRemoteConnectionInfo Info;
    // With bListRoot: the starting directory as the proving session listed it, sorted by
    // name; ListError holds the sentence when only that listing failed.
    std::vector<DIVazaduvudEntry> Entries;
    std::string ListError;
};

// DIVazaduvudRemoteConnect without the registration, for a caller that decides afterwards
// whether the connection is still wanted; the registry is never touched. On false Output
// is empty and ErrorMessage holds the sentence DIVazaduvudRemoteConnect would give.
bool DIVazaduvudRemoteProveConnection(const DIVazaduvudRemoteConnectionRequest& Request, bool bListRoot,
                                      DIVazaduvudRemoteProvenConnection& Output, std::string& ErrorMessage);
// Registers a proven connection as DIVazaduvudRemoteConnect does.
void DIVazaduvudRemoteRegisterConnection(const DIVazaduvudRemoteProvenConnection& Proven);

// Connects and completes the SSH handshake only, to read the server's host key; no login, no
// known_hosts check or change. Bounded by the session's time limits.
bool DIVazaduvudRemoteReadHostKey(const DIVazaduvudRemoteConnectionRequest& Request, DIVazaduvudRemoteHostKey& Output,
                                  std::string& ErrorMessage);

// One shortcut per registered connection, in the registry's key order (user, host, then
// the port's decimal text). Empty without connections.
std::vector<DIVazaduvudMountShortcut> DIVazaduvudRemoteMountShortcuts();

// ----
// [Remote listing and file operations]
// ----
// Each call finds the registered connection of its sftp:// location, opens a session of its
// own, and closes it before it returns, whatever the outcome. False with one sentence.

// The directory's entries sorted by name (directories first, ".." first below "/");
// ResolvedPath is the canonical URI of the directory. Only the attributes that arrive with
// the listing are used: a link is a "File", a directory never shows a size.
bool DIVazaduvudRemoteList(const std::string& Path, std::vector<DIVazaduvudEntry>& Entries,
                           std::string& ResolvedPath, std::string& ErrorMessage);
// Needs the server's statvfs extension; a product that overflows is 2^64 - 1.
bool DIVazaduvudRemoteDiskSpace(const std::string& Path, DIVazaduvudDiskSpaceInfo& Output, std::string& ErrorMessage);
// Deletes each entry's tree in order, never following links. Entries before one that names
// another connection are already deleted when the call fails.
bool DIVazaduvudRemoteDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, std::string& ErrorMessage);
// Renames within one connection; an existing target is refused. SelectedPath: the new URI.
bool DIVazaduvudRemoteRename(const DIVazaduvudOperationEntry& Entry, const std::string& TargetText,
                             const std::string& BaseDirectory, std::string& SelectedPath, std::string& ErrorMessage);
// Creates the directory with every missing ancestor; an existing one is no error.
bool DIVazaduvudRemoteCreateDirectory(const std::string& TargetText, const std::string& BaseDirectory,
                                      std::string& SelectedPath, std::string& ErrorMessage);
// Sum of the sizes below Path, following links; a link back to a directory on the walked
// branch fails with "Symbolic link loop at '<path>'.". On failure SizeBytes holds the sum so far.
bool DIVazaduvudRemoteCalculateDirectorySize(const std::string& Path, std::uint64_t& SizeBytes,
                                             std::string& ErrorMessage);

// ----
// [Verbose log]
// ----

// TARVIK_DIVAZADUVUD_LOG_FILE when set and not empty (verbatim), else "divazaduvud.log" in
// the logs directory; resolved again at every record.
std::string DIVazaduvudRemoteVerboseLogPath();

// ----
// [Transfer tuning]
// ----

// The buffer of one SFTP transfer and the rule that chose it.
struct DIVazaduvudSftpTransferTuning
{
    std::size_t BufferBytes = 0; // whole 30,000-byte packets, 30,000 to 16,320,000
    const char* Profile = "";    // static text: "small_file", "balanced_no_rtt", "lan",
                                 // "regional", "long_haul" or "forced_benchmark"
};

// One contiguous piece of a file for one upload stream.
struct DIVazaduvudSftpTransferRange
{
    std::uint64_t OffsetBytes = 0;
    std::uint64_t LengthBytes = 0;
};

// Buffer for FileSizeBytes still to move over a link with the given smoothed round-trip
// time (0: unknown) and measured rate (0: none yet). Pure.
DIVazaduvudSftpTransferTuning DIVazaduvudChooseSftpTransferTuning(std::uint32_t RoundTripTimeMicroseconds,
                                                                  std::uint64_t FileSizeBytes,
                                                                  std::uint64_t ObservedBytesPerSecond);
// Streams for one file of an upload job of WorkloadBytes; 1 unless the job, the link's
// latency and the file are all large. AvailableCpuThreads 0: the hardware thread count.
std::size_t DIVazaduvudChooseSftpParallelism(std::uint32_t RoundTripTimeMicroseconds, std::uint64_t WorkloadBytes,
                                             std::uint64_t FileSizeBytes, std::size_t AvailableCpuThreads);
// Contiguous ranges in file order covering SizeBytes, at most 12, none empty ({0, 0} for an
// empty file); the first SizeBytes % count ranges are one byte longer.
std::vector<DIVazaduvudSftpTransferRange> DIVazaduvudSplitSftpTransferRanges(std::uint64_t SizeBytes,
                                                                            std::size_t StreamCount);

// ----
// [Remote directory cache]
// ----

// The remote directories one session knows to exist, with every ancestor of each. Belongs
// to one session and one thread: no lock.
class DIVazaduvudRemoteDirectoryCache
{
public:
    // "/a/./b/../c/" gives "/a/c", "//a//b" "/a/b", "/.." "/", "" and "." give ".", "../x"
    // stays; ".." never climbs above the root of an absolute path.
    static std::string Normalize(const std::string& Path);
    // Parent of a normalized path: "/" and "." are their own parents, "a" gives ".".
    static std::string Parent(const std::string& Path);

    // Counts a hit or a miss.
    bool Contains(const std::string& Path);
    // Stores the path and all its ancestors up to "/" or ".".
    void Remember(const std::string& Path);
    // Drops the path and everything below it ("/" drops everything); counters stay.
    void ForgetTree(const std::string& Path);

    std::uint64_t Hits() const { return HitCount; }
    std::uint64_t Misses() const { return MissCount; }
    std::size_t Size() const { return Directories.size(); }

private:
    std::unordered_set<std::string> Directories;
    std::uint64_t HitCount = 0;
    std::uint64_t MissCount = 0;
};

// ----
// [Publication]
// ----

// The three server operations a finished upload is published with.
struct DIVazaduvudRemoteFilePublishOperations
{
    // Rename that fails when Destination exists.
    std::function<bool(const std::string& Source, const std::string& Destination, std::string& Error)> RenameNoReplace;
    // Rename that replaces Destination in one step.
    std::function<bool(const std::string& Source, const std::string& Destination, std::string& Error)> AtomicReplace;
    std::function<bool(const std::string& Path, std::string& Error)> Remove;
};

// Puts Source in Destination's place: a plain rename for a new destination, else an atomic
// replace, else the old file moved to BackupPath, the new one renamed in and the backup
// removed (or restored when the rename fails). False with one sentence in ErrorMessage;
// a backup that could not be removed after success is reported in WarningMessage.
bool DIVazaduvudPublishRemoteFile(const std::string& Source, const std::string& Destination,
                                  const std::string& BackupPath, bool DestinationExists,
                                  const DIVazaduvudRemoteFilePublishOperations& Operations,
                                  std::string& ErrorMessage, std::string& WarningMessage);
