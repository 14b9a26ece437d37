// SFTP locations: sftp:// URI pieces, the parser and the builders, plain remote paths, the
// process-wide connection registry, the per-session cache of known remote directories and the
// publication of a finished upload over its target. No network here: what needs a live session
// is in the _session, _ops, _transfer and _upload files.
//
// Sections, in order: [Pieces], [Uris], [Remote], [Registry], [Public], [Cache], [Publish]
#include "commander/divazaduvudremote.h"

#include <chrono>
#include <cstdlib>
#include <map>
#include <mutex>
#include <thread>

#include "commander/divazaduvudremote_internal.h"
#include "services/cache_key.h"

namespace {

constexpr const char kScheme[] = "sftp://";
// sizeof counts the terminating NUL, so one is taken off: 8 - 1 = 7, the index where the authority
// starts.
constexpr std::size_t kSchemeLength = sizeof(kScheme) - 1;
constexpr std::uint16_t kDefaultPort = 22;
constexpr unsigned kMaxPort = 65535;

constexpr const char kNotSftp[] = "Not an SFTP path.";
constexpr const char kMissingHost[] = "SFTP path is missing a host.";
constexpr const char kMissingUser[] = "SFTP path is missing a username.";
constexpr const char kBadBracketedHost[] = "Invalid bracketed SFTP host.";
constexpr const char kBadPort[] = "Invalid SFTP port.";
constexpr const char kTargetNeedsSftp[] = "Remote target requires an SFTP destination.";
constexpr const char kNotConnected[] = "SFTP connection is no longer active. Press F11 to reconnect.";

// The ranges are spelled out in ASCII, so the locale plays no part and bytes from 0x80 up are
// escaped.
bool IsUnreserved(unsigned char Byte)
{
    return (Byte >= 'a' && Byte <= 'z') || (Byte >= 'A' && Byte <= 'Z') || (Byte >= '0' && Byte <= '9') ||
           Byte == '-' || Byte == '.' || Byte == '_' || Byte == '~';
}

// Works byte by byte, so a multi-byte UTF-8 character becomes several escapes. "%" is itself
// escaped as "%25", which lets PercentDecode restore the exact input.
std::string PercentEncode(const std::string& Text, bool bKeepSlash)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string Encoded;
    Encoded.reserve(Text.size());
    for (const char Byte : Text) {
        // Plain char may be signed; without the cast a byte from 0x80 up could give a negative
        // index into kHex. A space (0x20) gives "%20" from the digits 2 and 0.
        const auto Value = static_cast<unsigned char>(Byte);
        if (IsUnreserved(Value) || (bKeepSlash && Byte == '/')) {
            Encoded += Byte;
        } else {
            Encoded += '%';
            Encoded += kHex[Value >> 4];
            Encoded += kHex[Value & 0x0F];
        }
    }
    return Encoded;
}

// A parse whose message is dropped: the callers only need the fields or a yes/no.
bool ParseQuietly(const std::string& Path, divazaduvudremote_internal::ParsedRemotePath& Output)
{
    std::string Ignored;
    return divazaduvudremote_internal::ParseRemotePathImpl(Path, Output, Ignored);
}

// The registry lives as long as the program; nothing removes or persists an entry, and the
// mutex is held only for the map access, never during network work.
std::mutex gConnectionMutex;
// Keyed by ConnectionKey. The map's key order is also the order in which
// DIVazaduvudRemoteMountShortcuts lists the servers.
std::map<std::string, divazaduvudremote_internal::StoredConnection> gConnections;

} // namespace

namespace divazaduvudremote_internal {

// ----
// [Pieces]
// ----
// Prefix test, port, percent decoding and encoding.

bool StartsWith(const std::string& Text, const std::string& Prefix)
{
    return Text.size() >= Prefix.size() && Text.compare(0, Prefix.size(), Prefix) == 0;
}

// Accepts decimal digits only, for 1 to 65535, and leaves Port as it was on a refusal. Leading
// zeros pass: "0022" gives 22.
bool ParsePort(const std::string& Text, std::uint16_t& Port)
{
    if (Text.empty())
        return false;
    // Stopping above the largest port keeps any length of digits from overflowing.
    unsigned Value = 0;
    for (const char Byte : Text) {
        if (Byte < '0' || Byte > '9')
            return false;
        Value = Value * 10 + static_cast<unsigned>(Byte - '0');
        // Value is at most 65535 before each step, so the next one reaches 655359 at worst.
        // "65536" goes 6553, then 65536, and is refused here.
        if (Value > kMaxPort)
            return false;
    }
    if (Value == 0)
        return false;
    Port = static_cast<std::uint16_t>(Value);
    return true;
}

// One pass, so decoded output is not decoded again: "%2541" gives "%41". A "%" without two hex
// digits after it stays as it is, so "100%" comes back unchanged and decoding cannot fail.
std::string PercentDecode(const std::string& Text)
{
    std::string Decoded;
    Decoded.reserve(Text.size());
    for (std::size_t Index = 0; Index < Text.size(); ++Index) {
        if (Text[Index] == '%' && Index + 2 < Text.size()) {
            const int High = tarvik::cache_key::HexDigitValue(Text[Index + 1]);
            const int Low = tarvik::cache_key::HexDigitValue(Text[Index + 2]);
            if (High >= 0 && Low >= 0) {
                Decoded += static_cast<char>(High * 16 + Low);
                // Together with the loop's own increment this steps over all three characters of
                // the escape.
                Index += 2;
                continue;
            }
        }
        Decoded += Text[Index];
    }
    return Decoded;
}

// A "/" is escaped here too, as are "@" and ":"; left raw in a user or host, each would move the
// points where the parser splits the authority.
std::string PercentEncodeAuthorityPart(const std::string& Text)
{
    return PercentEncode(Text, false);
}

// Keeps "/" as the separator between path components and escapes each other reserved byte, "%"
// included.
std::string PercentEncodePath(const std::string& Text)
{
    return PercentEncode(Text, true);
}

// ----
// [Uris]
// ----
// The parser and the builders.

bool ParseRemotePathImpl(const std::string& Path, ParsedRemotePath& Output, std::string& ErrorMessage)
{
    Output = ParsedRemotePath();
    ErrorMessage.clear();
    const auto Fail = [&ErrorMessage](const char* Text) {
        ErrorMessage = Text;
        return false;
    };
    if (!StartsWith(Path, kScheme))
        return Fail(kNotSftp);

    // Everything is split on the raw text: an encoded "@" or "/" never splits.
    const std::size_t Slash = Path.find('/', kSchemeLength);
    const std::string Authority =
        Path.substr(kSchemeLength, Slash == std::string::npos ? std::string::npos : Slash - kSchemeLength);
    if (Authority.empty())
        return Fail(kMissingHost);

    std::string HostPort = Authority;
    // The last "@" splits, so a raw "@" in the user name survives: "a@b@host" gives user "a@b" and
    // host "host".
    const std::size_t At = Authority.rfind('@');
    if (At != std::string::npos) {
        Output.User = PercentDecode(Authority.substr(0, At));
        HostPort = Authority.substr(At + 1);
    }
    // The user is settled before the host is checked.
    if (Output.User.empty()) {
        if (const char* EnvUser = std::getenv("USER"))
            Output.User = EnvUser;
        if (Output.User.empty())
            return Fail(kMissingUser);
    }

    if (!HostPort.empty() && HostPort[0] == '[') {
        const std::size_t Close = HostPort.find(']');
        // Close == 1 is the empty pair "[]".
        if (Close == std::string::npos || Close == 1)
            return Fail(kBadBracketedHost);
        Output.Host = PercentDecode(HostPort.substr(1, Close - 1));
        const std::string After = HostPort.substr(Close + 1);
        // After the bracket only nothing or ":" and a valid port may follow, so "[::1]22" is
        // refused as a bad port.
        if (!After.empty() && (After[0] != ':' || !ParsePort(After.substr(1), Output.Port)))
            return Fail(kBadPort);
    } else {
        // One ":" separates the port; with several (an unbracketed IPv6 address) there is none.
        const std::size_t Colon = HostPort.rfind(':');
        // The first and last ":" being the same one means there is exactly one. "host:22" is
        // split, while "fe80::1" is kept whole as the host. "host:" is refused, because ParsePort
        // takes no empty text.
        if (Colon != std::string::npos && Colon == HostPort.find(':')) {
            if (!ParsePort(HostPort.substr(Colon + 1), Output.Port))
                return Fail(kBadPort);
            HostPort.resize(Colon);
        }
        // Decoding comes after the split, so an escaped ":" in the host is not taken for the port
        // separator.
        Output.Host = PercentDecode(HostPort);
    }
    // Reached by "ana@:22", whose port is valid but leaves no host text.
    if (Output.Host.empty())
        return Fail(kMissingHost);

    // The raw remainder starts with "/", so the decoded path does too.
    // DIVazaduvudRemoteLocationName and DIVazaduvudRemotePromptLocation rely on that.
    Output.Path = Slash == std::string::npos ? std::string("/") : PercentDecode(Path.substr(Slash));
    if (Output.Path.empty())
        Output.Path = "/";
    return true;
}

// Takes decoded parts and escapes them, so passing text that is already encoded would turn its "%"
// into "%25". The port is written even when it is the usual 22, which gives one spelling per
// connection and path.
std::string BuildRemoteUri(const std::string& User, const std::string& Host, std::uint16_t Port,
                           const std::string& Path)
{
    std::string Uri = kScheme;
    Uri += PercentEncodeAuthorityPart(User);
    Uri += '@';
    // A host with ":" needs brackets, or its colons would run into the one before the port:
    // "fe80::1" with port 22 becomes "[fe80::1]:22".
    if (Host.find(':') != std::string::npos)
        Uri += "[" + Host + "]";
    else
        Uri += PercentEncodeAuthorityPart(Host);
    Uri += ':';
    Uri += std::to_string(Port);
    // The empty result RemoteParentDirectory gives for "/home" becomes the root here.
    std::string RemotePath = Path.empty() ? std::string("/") : Path;
    if (RemotePath[0] != '/')
        RemotePath.insert(RemotePath.begin(), '/');
    Uri += PercentEncodePath(RemotePath);
    return Uri;
}

// Keeps the connection of Parsed and ignores its Path; RemoteDirectory takes its place and must be
// a decoded path.
std::string BuildRemoteUri(const ParsedRemotePath& Parsed, const std::string& RemoteDirectory)
{
    return BuildRemoteUri(Parsed.User, Parsed.Host, Parsed.Port, RemoteDirectory);
}

// ----
// [Remote]
// ----
// Parent, join and typed targets of plain remote paths.

std::string RemoteParentDirectory(const std::string& Directory)
{
    // The root is its own parent, and empty text and "." count as the root.
    if (Directory.empty() || Directory == "." || Directory == "/")
        return "/";
    // Trailing slashes are skipped first, or "/home/ana/" would yield "/home/ana". Here Last is 8
    // and the slash before it is at 5, which gives "/home".
    const std::size_t Last = Directory.find_last_not_of('/');
    if (Last == std::string::npos || Last == 0)
        return "/";
    const std::size_t Slash = Directory.rfind('/', Last);
    if (Slash == std::string::npos)
        return "/";
    // "/home" gives "": the text before its leading "/".
    return Directory.substr(0, Slash);
}

// Puts a single "/" between the two unless Directory already ends in one. Name is appended as
// given, neither escaped nor checked for slashes or "..".
std::string JoinRemoteDirectory(const std::string& Directory, const std::string& Name)
{
    if (Directory.empty() || Directory == "." || Directory == "/")
        return "/" + Name;
    if (Directory.back() == '/')
        return Directory + Name;
    return Directory + "/" + Name;
}

// Turns typed text into a full URI. Text that already has the scheme is passed through unparsed,
// so a malformed URI is found only by whoever parses it later. ErrorMessage is written only on
// failure.
bool ResolveRemoteTarget(const std::string& TargetText, const std::string& BaseDirectory, std::string& Output,
                         std::string& ErrorMessage)
{
    if (DIVazaduvudIsRemotePath(TargetText)) {
        Output = TargetText;
        return true;
    }
    ParsedRemotePath Base;
    if (!ParseQuietly(BaseDirectory, Base)) {
        ErrorMessage = kTargetNeedsSftp;
        return false;
    }
    // A local-looking absolute path is taken relative to the base directory.
    const std::size_t First = TargetText.find_first_not_of('/');
    // With the base path "/home/ana", "/docs/a.txt" becomes "/home/ana/docs/a.txt". Empty text or
    // slashes alone name the base directory itself, with a trailing "/".
    const std::string Relative = First == std::string::npos ? std::string() : TargetText.substr(First);
    std::string Directory = Base.Path.empty() || Base.Path == "." ? std::string("/") : Base.Path;
    if (Directory.back() != '/')
        Directory += '/';
    // The typed text counts as a plain path, so a "%" in it is escaped, not decoded. ".."
    // components are kept as typed.
    Output = BuildRemoteUri(Base, Directory + Relative);
    return true;
}

// ----
// [Registry]
// ----
// The process-wide connection registry and its shortcuts.

std::string ConnectionKey(const std::string& User, const std::string& Host, std::uint16_t Port)
{
    // The comparison is exact: "Host" and "host", or ports 22 and 2222, are different connections.
    return User + "\n" + Host + "\n" + std::to_string(Port);
}

// Replaces an entry for the same user, host and port. The key is taken from Request, so a later
// path finds the entry only if it parses to those same three values.
void StoreConnection(const StoredConnection& Connection)
{
    const std::string Key = ConnectionKey(Connection.Request.User, Connection.Request.Host, Connection.Request.Port);
    const std::lock_guard<std::mutex> Lock(gConnectionMutex);
    gConnections[Key] = Connection;
}

// Hands over the entries in key order and leaves the registry empty. The entries are moved from
// and the map is cleared under one lock, so no other thread sees a moved-from entry.
std::vector<StoredConnection> TakeConnections()
{
    std::vector<StoredConnection> Taken;
    const std::lock_guard<std::mutex> Lock(gConnectionMutex);
    for (auto& [Key, Connection] : gConnections)
        Taken.push_back(std::move(Connection));
    gConnections.clear();
    return Taken;
}

// Replaces the whole registry and does not merge. If two elements share a key, the later one wins.
void RestoreConnections(const std::vector<StoredConnection>& Connections)
{
    {
        // The inner scope releases the mutex before the loop: StoreConnection locks it again, and
        // a std::mutex must not be locked twice by one thread.
        const std::lock_guard<std::mutex> Lock(gConnectionMutex);
        gConnections.clear();
    }
    for (const StoredConnection& Connection : Connections)
        StoreConnection(Connection);
}

// Parsed is filled even when no connection is found; Connection is written only on success. The
// two failures differ in their message: the parser's own, or the request to reconnect.
bool LookupConnection(const std::string& Path, ParsedRemotePath& Parsed, StoredConnection& Connection,
                      std::string& ErrorMessage)
{
    if (!ParseRemotePathImpl(Path, Parsed, ErrorMessage))
        return false;
    const std::string Key = ConnectionKey(Parsed.User, Parsed.Host, Parsed.Port);
    const std::lock_guard<std::mutex> Lock(gConnectionMutex);
    const auto Found = gConnections.find(Key);
    if (Found == gConnections.end()) {
        ErrorMessage = kNotConnected;
        return false;
    }
    // Assigned while the lock is held, so the caller gets no reference into the map.
    Connection = Found->second;
    return true;
}

// Compares user, host and port and ignores the paths. If either side is not a valid SFTP path the
// answer is false, even for two equal local paths.
bool SameRemoteConnection(const std::string& A, const std::string& B)
{
    ParsedRemotePath First;
    ParsedRemotePath Second;
    if (!ParseQuietly(A, First) || !ParseQuietly(B, Second))
        return false;
    return ConnectionKey(First.User, First.Host, First.Port) == ConnectionKey(Second.User, Second.Host, Second.Port);
}

} // namespace divazaduvudremote_internal

// ----
// [Public]
// ----
// The functions of the public header.

using namespace divazaduvudremote_internal;

// Tests the prefix only; a true answer does not mean that the rest parses.
bool DIVazaduvudIsRemotePath(const std::string& Path)
{
    return StartsWith(Path, kScheme);
}

// The output arguments are written only on success, and ErrorMessage only on failure.
bool DIVazaduvudParseRemotePath(const std::string& Path, std::string& User, std::string& Host, std::uint16_t& Port,
                                std::string& RemotePath, std::string& ErrorMessage)
{
    ParsedRemotePath Parsed;
    std::string Error;
    if (!ParseRemotePathImpl(Path, Parsed, Error)) {
        ErrorMessage = Error;
        return false;
    }
    User = Parsed.User;
    Host = Parsed.Host;
    Port = Parsed.Port;
    RemotePath = Parsed.Path;
    return true;
}

// Returns an empty string for text that does not parse. The root gives the root again, so a walk
// upwards must stop when the location no longer changes.
std::string DIVazaduvudRemoteParentPath(const std::string& Path)
{
    ParsedRemotePath Parsed;
    if (!ParseQuietly(Path, Parsed))
        return {};
    return BuildRemoteUri(Parsed, RemoteParentDirectory(Parsed.Path));
}

std::string DIVazaduvudRemoteLocationName(const std::string& Location)
{
    ParsedRemotePath Parsed;
    if (!ParseQuietly(Location, Parsed))
        return {};
    const std::size_t Last = Parsed.Path.find_last_not_of('/');
    if (Last == std::string::npos)
        return {};
    const std::size_t Slash = Parsed.Path.rfind('/', Last);
    // For "/home/ana/" Last is 8 and Slash is 5, so three characters from index 6 give "ana". The
    // root has returned an empty name above.
    return Parsed.Path.substr(Slash + 1, Last - Slash);
}

// Name is a plain, decoded name; the builder escapes it. The result is empty when the directory
// does not parse.
std::string DIVazaduvudRemoteChildLocation(const std::string& DirectoryLocation, const std::string& Name)
{
    ParsedRemotePath Parsed;
    if (!ParseQuietly(DirectoryLocation, Parsed))
        return {};
    return BuildRemoteUri(Parsed, JoinRemoteDirectory(Parsed.Path, Name));
}

namespace {

// "user@host" or "user@[fe80::1]", decoded.
std::string RemoteServerText(const ParsedRemotePath& Parsed)
{
    const bool bBracket = Parsed.Host.find(':') != std::string::npos;
    return Parsed.User + "@" + (bBracket ? "[" + Parsed.Host + "]" : Parsed.Host);
}

} // namespace

std::string DIVazaduvudRemoteStatusLocation(const std::string& Location)
{
    ParsedRemotePath Parsed;
    if (!ParseQuietly(Location, Parsed))
        return Location;
    // For display only: the scheme and the port are left out and the path is decoded, so this text
    // cannot be parsed back into a location.
    return RemoteServerText(Parsed) + ":" + Parsed.Path;
}

std::string DIVazaduvudRemotePromptLocation(const std::string& Location)
{
    ParsedRemotePath Parsed;
    if (!ParseQuietly(Location, Parsed))
        return Location;
    // The authority as the builder writes it, so it reads back the same; the path decoded.
    const std::string Root = BuildRemoteUri(Parsed, "/");
    return Root.substr(0, Root.size() - 1) + Parsed.Path;
}

// The inverse of DIVazaduvudRemotePromptLocation: the authority is read as URI text, but the path
// is taken literally. A typed "/100%" is sent on as "/100%25" and so still names "100%". Location
// stays empty on failure.
bool DIVazaduvudReadPromptLocation(const std::string& Text, std::string& Location, std::string& ErrorMessage)
{
    Location.clear();
    // Without the scheme nothing is split, and the parser refuses the whole text with its own
    // message.
    const std::size_t Slash = StartsWith(Text, kScheme) ? Text.find('/', kSchemeLength) : std::string::npos;
    const std::string Authority = Slash == std::string::npos ? Text : Text.substr(0, Slash);
    ParsedRemotePath Parsed;
    if (!ParseRemotePathImpl(Authority, Parsed, ErrorMessage))
        return false;
    Location = BuildRemoteUri(Parsed, Slash == std::string::npos ? std::string("/") : Text.substr(Slash));
    return true;
}

std::vector<DIVazaduvudMountShortcut> DIVazaduvudRemoteMountShortcuts()
{
    std::vector<DIVazaduvudMountShortcut> Shortcuts;
    const std::lock_guard<std::mutex> Lock(gConnectionMutex);
    Shortcuts.reserve(gConnections.size());
    for (const auto& [Key, Connection] : gConnections) {
        const DIVazaduvudRemoteConnectionRequest& Request = Connection.Request;
        DIVazaduvudMountShortcut Shortcut;
        Shortcut.Label = "SSH " + Request.User + "@" + Request.Host;
        // The port appears only here, not in the label. BuildRemoteUri does not touch the
        // registry, so calling it under the lock cannot deadlock.
        Shortcut.TargetPath = BuildRemoteUri(Request.User, Request.Host, Request.Port, Connection.RootPath);
        Shortcuts.push_back(std::move(Shortcut));
    }
    return Shortcuts;
}

// ----
// [Cache]
// ----
// The per-session cache of known remote directories.

std::string DIVazaduvudRemoteDirectoryCache::Normalize(const std::string& Path)
{
    // Works on the text alone and asks no server, so symbolic links are not resolved.
    // "/a/./b/../c/" gives "/a/c", "/.." gives "/", "a/.." gives "." and "../x" stays. The other
    // methods rely on this single spelling per path.
    if (Path.empty() || Path == ".")
        return ".";
    const bool bAbsolute = Path[0] == '/';
    std::vector<std::string> Components;
    std::size_t Start = 0;
    while (Start <= Path.size()) {
        std::size_t End = Path.find('/', Start);
        if (End == std::string::npos)
            End = Path.size();
        const std::string Piece = Path.substr(Start, End - Start);
        // Advanced before the "continue" statements below, or an empty piece would loop forever.
        // After the last piece Start is size + 1, which ends the loop.
        Start = End + 1;
        if (Piece.empty() || Piece == ".")
            continue;
        if (Piece == "..") {
            // A ".." cancels the component before it unless that is itself a kept "..". At the
            // root of an absolute path it is dropped.
            if (!Components.empty() && Components.back() != "..")
                Components.pop_back();
            else if (!bAbsolute)
                Components.push_back(Piece); // a relative path may start above its base
            continue;
        }
        Components.push_back(Piece);
    }
    if (Components.empty())
        return bAbsolute ? "/" : ".";
    std::string Normalized = bAbsolute ? "/" : "";
    for (std::size_t Index = 0; Index < Components.size(); ++Index) {
        if (Index != 0)
            Normalized += '/';
        Normalized += Components[Index];
    }
    return Normalized;
}

// Expects a normalized path. "/" and "." return themselves, which is what ends the loop in
// Remember.
std::string DIVazaduvudRemoteDirectoryCache::Parent(const std::string& Path)
{
    if (Path == "/" || Path == ".")
        return Path;
    const std::size_t Slash = Path.rfind('/');
    if (Slash == std::string::npos)
        return ".";
    if (Slash == 0)
        return "/";
    return Path.substr(0, Slash);
}

// Each call counts as a hit or a miss. A miss says only that the directory is not remembered, not
// that the server lacks it.
bool DIVazaduvudRemoteDirectoryCache::Contains(const std::string& Path)
{
    if (Directories.count(Normalize(Path)) != 0) {
        ++HitCount;
        return true;
    }
    ++MissCount;
    return false;
}

// A directory that exists implies its ancestors, so they are stored too: "/a/b" adds "/a/b", "/a"
// and "/".
void DIVazaduvudRemoteDirectoryCache::Remember(const std::string& Path)
{
    std::string Current = Normalize(Path);
    for (;;) {
        Directories.insert(Current);
        const std::string Up = Parent(Current);
        if (Up == Current)
            break;
        Current = Normalize(Up);
    }
}

// Drops the directory and what lies below it; its ancestors stay known.
void DIVazaduvudRemoteDirectoryCache::ForgetTree(const std::string& Path)
{
    const std::string Key = Normalize(Path);
    // The root needs its own branch: the test below wants a "/" right after the key, and in "/a"
    // the character after "/" is "a". Relative entries are cleared as well.
    if (Key == "/") {
        Directories.clear();
        return;
    }
    for (auto It = Directories.begin(); It != Directories.end();) {
        const std::string& Stored = *It;
        // The "/" after the prefix keeps siblings apart: forgetting "/a" removes "/a/b" but not
        // "/ab".
        const bool bInside = Stored == Key
                             || (Stored.size() > Key.size() && Stored.compare(0, Key.size(), Key) == 0
                                 && Stored[Key.size()] == '/');
        It = bInside ? Directories.erase(It) : std::next(It);
    }
}

// ----
// [Publish]
// ----
// Temporary names beside a target and the publication of a finished upload.

namespace {

// Monotonic nanoseconds and a hash of the calling thread: two uploads to one target from
// two threads never pick the same name, and the exclusive create settles the rest.
std::string TemporarySuffix()
{
    const auto Nonce = std::chrono::duration_cast<std::chrono::nanoseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const std::size_t Thread = std::hash<std::thread::id>{}(std::this_thread::get_id());
    return std::to_string(static_cast<long long>(Nonce)) + "-" + std::to_string(Thread);
}

} // namespace

// The name stays in the target's directory. Its layout must match IsTemporaryRemoteUploadName,
// which accepts a single attempt digit, so only attempts 0 to 9 are recognised later.
std::string divazaduvudremote_internal::TemporaryRemoteUploadPath(const std::string& Target, unsigned Attempt)
{
    return Target + ".tarvik-upload-" + TemporarySuffix() + "-" + std::to_string(Attempt);
}

// Takes a bare file name, not a path, and demands the full layout, so a file that merely contains
// the marker is not matched. In "a.txt.tarvik-upload-123-456-0" the marker is at 5, the numbers
// start at 20, and the scan ends at 29, the length of the name.
bool divazaduvudremote_internal::IsTemporaryRemoteUploadName(const std::string& Name)
{
    static const std::string kMarker = ".tarvik-upload-";
    // The last marker counts, since the target's own name may contain one. At 0 there would be no
    // target name in front of it.
    const std::size_t At = Name.rfind(kMarker);
    if (At == std::string::npos || At == 0 || Name.find('/') != std::string::npos)
        return false;
    // Nonce (which a clock could make negative), thread hash, attempt.
    std::size_t Position = At + kMarker.size();
    // Advances the shared Position over at most MaxDigits digits and fails if there is none.
    // Twenty digits are enough for the largest 64-bit value.
    const auto Number = [&](std::size_t MaxDigits) {
        const std::size_t Start = Position;
        while (Position < Name.size() && Position - Start < MaxDigits && Name[Position] >= '0' && Name[Position] <= '9')
            ++Position;
        return Position > Start;
    };
    if (Position < Name.size() && Name[Position] == '-')
        ++Position;
    // The order matters: the length is checked before Name[Position++] reads the separator and
    // steps past it.
    if (!Number(20) || Position >= Name.size() || Name[Position++] != '-' || !Number(20) ||
        Position >= Name.size() || Name[Position++] != '-' || !Number(1))
        return false;
    // Anything left over refuses the name, such as a second attempt digit or an added ".bak".
    return Position == Name.size();
}

// The marker differs from the upload one, so IsTemporaryRemoteUploadName does not match a backup.
// That matters because a backup can be the only copy of the original after a failed rollback.
std::string divazaduvudremote_internal::TemporaryRemoteReplacementPath(const std::string& Target)
{
    return Target + ".tarvik-replaced-" + TemporarySuffix();
}

bool DIVazaduvudPublishRemoteFile(const std::string& Source, const std::string& Destination,
                                  const std::string& BackupPath, bool DestinationExists,
                                  const DIVazaduvudRemoteFilePublishOperations& Operations,
                                  std::string& ErrorMessage, std::string& WarningMessage)
{
    // Tries the atomic replacement first, and only then moves the old file aside, renames the new
    // one in and removes the backup. Source is not removed on failure. A warning is set only
    // together with a true result.
    ErrorMessage.clear();
    WarningMessage.clear();
    if (!Operations.RenameNoReplace || !Operations.AtomicReplace || !Operations.Remove) {
        ErrorMessage = "Remote file publication operations are incomplete.";
        return false;
    }
    // DestinationExists is the caller's finding and is not checked again. When it is false, a
    // single rename decides the result and there is no fallback.
    if (!DestinationExists)
        return Operations.RenameNoReplace(Source, Destination, ErrorMessage);

    // Held back, because this failure is not final: it is reported only if the backup step fails
    // as well.
    std::string AtomicError;
    if (Operations.AtomicReplace(Source, Destination, AtomicError))
        return true;

    std::string BackupError;
    // From here until the next rename succeeds, the old content exists only under BackupPath and
    // Destination is vacant.
    if (!Operations.RenameNoReplace(Destination, BackupPath, BackupError)) {
        // Nothing was moved: there is nothing to restore.
        ErrorMessage = "Could not preserve the existing remote destination before replacement: " + BackupError
                       + ". Atomic replacement also failed: " + AtomicError;
        return false;
    }

    std::string PublishError;
    if (Operations.RenameNoReplace(Source, Destination, PublishError)) {
        std::string CleanupError;
        // The new file is already in place, so a backup that cannot be removed is a warning and
        // not a failure.
        if (!Operations.Remove(BackupPath, CleanupError))
            WarningMessage = "The destination was replaced, but its temporary backup '" + BackupPath
                             + "' could not be removed: " + CleanupError;
        return true;
    }

    // Publishing has failed whether or not the rollback works, so the result is false either way.
    // The message tells where the original now is: back in place, or still at BackupPath.
    std::string RollbackError;
    if (Operations.RenameNoReplace(BackupPath, Destination, RollbackError))
        ErrorMessage = "Could not publish the new remote file: " + PublishError
                       + ". The original destination was restored.";
    else
        ErrorMessage = "Could not publish the new remote file: " + PublishError + ". The original remains at '"
                       + BackupPath + "' because restoring it also failed: " + RollbackError;
    return false;
}
