#pragma once
// Functions of the SFTP remote module that its later parts (listing, transfers, sessions)
// share; not for callers outside src/commander. Remote paths here are plain server paths;
// URIs are sftp://user@host:port/path.
//
// Sections, in order: [URI pieces], [URIs], [Remote paths], [Connection registry],
// [Transfer tuning], [Temporary names beside a target]

#include <cstdint>
#include <string>
#include <vector>

#include "commander/divazaduvudremote.h"

namespace divazaduvudremote_internal {

// A parsed URI. The parser starts from these defaults, so a failed parse leaves them.
struct ParsedRemotePath
{
    std::string User;
    std::string Host;       // without brackets
    std::uint16_t Port = 22;
    std::string Path;       // begins with "/" after a successful parse
};

// A registered connection: the request with the connect's defaults applied (user filled
// in, port 22 for 0, "/" for an empty path; RemotePath as the user gave it) and the
// resolved starting directory as a plain remote path.
struct StoredConnection
{
    DIVazaduvudRemoteConnectionRequest Request;
    std::string RootPath;
};

// ----
// [URI pieces]
// ----

bool StartsWith(const std::string& Text, const std::string& Prefix);
// Decimal digits only, 1 to 65535; Port is untouched on false.
bool ParsePort(const std::string& Text, std::uint16_t& Port);
// "%" and two hexadecimal digits give one byte; any other "%" stays; "+" stays "+".
std::string PercentDecode(const std::string& Text);
// Keeps ASCII letters, digits and "-._~"; every other byte becomes "%XX" (upper case).
std::string PercentEncodeAuthorityPart(const std::string& Text);
// The same, keeping "/" too.
std::string PercentEncodePath(const std::string& Text);

// ----
// [URIs]
// ----

// Clears ErrorMessage first; on false it holds one of the parser's five sentences and
// Output must not be used.
bool ParseRemotePathImpl(const std::string& Path, ParsedRemotePath& Output, std::string& ErrorMessage);
// sftp://user@host:port/path, with "@" and port always written; a host holding ":" is
// bracketed and written unencoded; an empty path gives "/".
std::string BuildRemoteUri(const std::string& User, const std::string& Host, std::uint16_t Port,
                           const std::string& Path);
std::string BuildRemoteUri(const ParsedRemotePath& Parsed, const std::string& RemoteDirectory);

// ----
// [Remote paths]
// ----

// /home/user gives /home, /home gives "" (which builds as "/"), a/b gives a, a gives "/".
std::string RemoteParentDirectory(const std::string& Directory);
// Name inside Directory; "", "." and "/" count as the root.
std::string JoinRemoteDirectory(const std::string& Directory, const std::string& Name);
// A typed name or destination as a full URI: an sftp:// text as it stands, anything else
// (leading "/" dropped) inside BaseDirectory's remote path. False with "Remote target
// requires an SFTP destination." when BaseDirectory does not parse.
bool ResolveRemoteTarget(const std::string& TargetText, const std::string& BaseDirectory, std::string& Output,
                         std::string& ErrorMessage);

// ----
// [Connection registry]
// ----

// User + "\n" + Host + "\n" + decimal Port: keys order by user, host, then the port's text.
std::string ConnectionKey(const std::string& User, const std::string& Host, std::uint16_t Port);
// Stores Connection under the key of its request's user, host and port, replacing every
// field of an entry already there. The request must be complete (user set, port not 0).
void StoreConnection(const StoredConnection& Connection);
// Empties the registry and hands back what it held; puts a taken set back in place of the
// registry's content. For tests, which each start from an empty registry and leave the one
// they found.
std::vector<StoredConnection> TakeConnections();
void RestoreConnections(const std::vector<StoredConnection>& Connections);
// Parses Path and copies the connection registered for its user, host and port. False
// with the parser's sentence, or "SFTP connection is no longer active. Press F11 to
// reconnect." when none is registered.
bool LookupConnection(const std::string& Path, ParsedRemotePath& Parsed, StoredConnection& Connection,
                      std::string& ErrorMessage);
// Both URIs parse and name the same connection key.
bool SameRemoteConnection(const std::string& A, const std::string& B);

// ----
// [Transfer tuning]
// ----

// Bytes rounded up to whole 30,000-byte packets, 1 to 544 packets.
std::uint64_t RoundUpSftpPackets(std::uint64_t Bytes);
// A count from the environment: digits only, fitting 64 bits, not 0. False for null,
// empty or anything else, with Value untouched.
bool ParseSftpEnvironmentCount(const char* Text, std::uint64_t& Value);
// DIVazaduvudChooseSftpTransferTuning unless TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB forces the
// size ("forced_benchmark"); the variable is read at every call.
DIVazaduvudSftpTransferTuning RuntimeSftpTransferTuning(std::uint32_t RoundTripTimeMicroseconds,
                                                        std::uint64_t FileSizeBytes,
                                                        std::uint64_t ObservedBytesPerSecond);
// Streams for one file of an upload: the sessions held once the pool stopped growing,
// else the parallelism rule or TARVIK_DIVAZADUVUD_SFTP_STREAMS (read at every call, which
// replaces the rule), never more than 12 nor than the file's started 2 MiB pieces.
// HardwareThreads 0: the system's count.
std::size_t RecommendedSftpUploadStreamCount(bool bParallelExpansionDisabled, std::size_t SessionsHeld,
                                             std::uint32_t RoundTripTimeMicroseconds, std::uint64_t WorkloadBytes,
                                             std::uint64_t FileSizeBytes, std::size_t HardwareThreads);
// Streams for one file that a session pool moves, up or down: the upload rule, except that on
// a fast link a file of 128 MiB or more takes one stream for every four hardware threads, two
// to four (never more than the threads), because there one session's cipher work, not the
// link, sets the pace. There HardwareThreads 0 counts the cores this process may run on.
std::size_t RecommendedSftpPoolStreamCount(bool bParallelExpansionDisabled, std::size_t SessionsHeld,
                                           std::uint32_t RoundTripTimeMicroseconds, std::uint64_t WorkloadBytes,
                                           std::uint64_t FileSizeBytes, std::size_t HardwareThreads);

// ----
// [Temporary names beside a target]
// ----

// Target + ".tarvik-upload-" + monotonic nanoseconds + "-" + thread hash + "-" + Attempt (0..7).
std::string TemporaryRemoteUploadPath(const std::string& Target, unsigned Attempt);
// True for a file name TemporaryRemoteUploadPath makes: a non-empty target name, then
// ".tarvik-upload-", two decimal numbers and one digit, dash-separated.
bool IsTemporaryRemoteUploadName(const std::string& Name);
// Target + ".tarvik-replaced-" + monotonic nanoseconds + "-" + thread hash.
std::string TemporaryRemoteReplacementPath(const std::string& Target);

} // namespace divazaduvudremote_internal
