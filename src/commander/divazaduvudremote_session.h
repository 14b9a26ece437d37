#pragma once
// One SSH connection with one SFTP channel, opened from a stored connection: TCP connect,
// handshake, host-key check against ~/.ssh/known_hosts, login by password, agent or key
// files, the SFTP channel, and the SFTP primitives the remote operations build on. A
// session belongs to one thread, is never shared and never reconnects. Not for callers
// outside src/commander.

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <libssh2.h>
#include <libssh2_sftp.h>

#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudremote_internal.h"
#include "commander/divazaduvudremote_log.h"

namespace divazaduvudremote_internal {

// A key an "@revoked" line of known_hosts names: the raw key blob and its line, from 1.
struct RevokedHostKey
{
    std::string Blob;
    std::size_t Line = 0;
};

class RemoteSession
{
public:
    RemoteSession() = default;
    ~RemoteSession();
    RemoteSession(const RemoteSession&) = delete;
    RemoteSession& operator=(const RemoteSession&) = delete;

    // Once per object. On false the object keeps what it acquired; the destructor frees it.
    bool Open(const StoredConnection& Connection, std::string& ErrorMessage);
    // In place of Open: the TCP connection and the handshake only, for the key the server
    // presents; known_hosts is read (for the key types it prefers) and never changed.
    bool ReadHostKey(const DIVazaduvudRemoteConnectionRequest& Request, DIVazaduvudRemoteHostKey& Output,
                     std::string& ErrorMessage);

    LIBSSH2_SESSION* SessionHandle() const { return Session; }
    // The sftp:// location of a path on this session's server; after Open.
    std::string LocationOf(const std::string& Path) const;
    LIBSSH2_SFTP* SftpHandle() const { return Sftp; }
    RemoteTransportSnapshot TransportSnapshot() const;
    const SftpOperationCounts& Counts() const { return OperationCounts; }

    // --- Primitives: remote paths, ErrorMessage filled only on false ------------------------
    // "", "." and "~" ask for "." (the login directory).
    bool RealPath(const std::string& Path, std::string& Output, std::string& ErrorMessage) const;
    bool Stat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, std::string& ErrorMessage) const;
    // As Stat without following a final symbolic link.
    bool LStat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, std::string& ErrorMessage) const;
    // A missing path (status 2 or 10) is no error: Exists false, true returned.
    bool TryStat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, bool& Exists,
                 std::string& ErrorMessage) const;
    bool TryLStat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, bool& Exists,
                  std::string& ErrorMessage) const;
    bool MakeDirectory(const std::string& Path, std::string& ErrorMessage) const;
    bool Rename(const std::string& Source, const std::string& Destination, std::string& ErrorMessage) const;
    bool RenameNoReplace(const std::string& Source, const std::string& Destination,
                         std::string& ErrorMessage) const;
    // A library call made with the session non-blocking: it answers LIBSSH2_ERROR_EAGAIN while
    // its reply is still out and any other value once it has finished. It notes its own error
    // text as it finishes, as the library keeps only the latest.
    using PendingRequest = std::function<int()>;
    // RenameNoReplace with Alongside's request in flight at the same time, so the two cost one
    // round trip. A stalled network abandons the session and fails the rename with the wait's
    // text; Alongside then finishes unfinished, with an error of its own.
    bool RenameNoReplace(const std::string& Source, const std::string& Destination, std::string& ErrorMessage,
                         const PendingRequest& Alongside) const;
    // libssh2 1.10 has no posix-rename call, so this always fails with status 8 and the
    // publication falls back to its backup path.
    bool AtomicReplace(const std::string& Source, const std::string& Destination, std::string& ErrorMessage) const;
    bool RemoveFile(const std::string& Path, std::string& ErrorMessage) const;
    bool RemoveDirectory(const std::string& Path, std::string& ErrorMessage) const;
    // Waits up to 30 s for the socket in the direction the library is blocked on.
    bool WaitForActivity(std::string& ErrorMessage) const;
    // Closes a file handle this session opened and counts the close; true on success.
    bool CloseHandle(LIBSSH2_SFTP_HANDLE* Handle) const;
    // CloseHandle with Alongside's request in flight at the same time (see RenameNoReplace);
    // on false ErrorMessage holds the SFTP error text for FailurePrefix, or the wait's text.
    bool CloseHandle(LIBSSH2_SFTP_HANDLE* Handle, const PendingRequest& Alongside, const std::string& FailurePrefix,
                     std::string& ErrorMessage) const;
    // TCP_NODELAY on the socket. libssh2 sends every request as a packet of its own, and
    // Nagle holds each small one back until the one before is acknowledged: pipelined reads
    // and paired requests then go out one round trip apart. Bulk writes stay faster with
    // Nagle, so it is off only where requests are meant to travel together.
    void SendRequestsAtOnce(bool bAtOnce) const;
    bool SendsRequestsAtOnce() const { return bRequestsAtOnce; }
    // Runs both calls until each has finished, their requests in flight together (sent at
    // once for the duration). False, with the session abandoned, when the network stalls
    // first.
    bool RunSideBySide(const PendingRequest& First, const PendingRequest& Second, std::string& ErrorMessage) const;

    // A server that let a request time out is taken for gone: the socket is shut, so every
    // later call (closing handles, removing temporary files, the disconnect) fails at once
    // instead of waiting 30 s of its own. Called by the error texts on a time-out.
    void Abandon() const;
    bool IsAbandoned() const { return bAbandoned; }
    // A temporary upload this session could not remove; the next session to the same server
    // (user, host and port) in this process removes it once its SFTP channel is up.
    void LeaveForNextSession(const std::string& Path) const;
    // True, and Path forgotten, when a session of this process left a temporary upload at Path
    // under any server name (the same server may be reached as another host or port).
    bool TakeLeftUpload(const std::string& Path) const;
    // True once per directory and session: the first upload into Directory sweeps it for stale
    // temporary uploads. Directories this session created need no sweep.
    bool ClaimUploadSweep(const std::string& Directory) const;

    bool IsKnownRemoteDirectory(const std::string& Path) const { return KnownRemoteDirectories.Contains(Path); }
    void RememberRemoteDirectory(const std::string& Path) const { KnownRemoteDirectories.Remember(Path); }
    void NoteOpen() const { ++OperationCounts.OpenCalls; }
    void NoteWrite() const { ++OperationCounts.WriteCalls; }
    void NoteClose() const { ++OperationCounts.CloseCalls; }

    // The "sftp_operation_summary" record; only once the SFTP channel exists.
    void LogOperationStatistics() const;

private:
    bool Connect(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage);
    // Library, socket, session and handshake: the common start of Open and ReadHostKey.
    bool Handshake(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage);
    // The key of the handshake; null with the text when the server gave none.
    const char* PresentedHostKey(std::size_t& Length, int& Type, std::string& ErrorMessage) const;
    void LoadKnownHosts(const DIVazaduvudRemoteConnectionRequest& Request);
    void PreferRecordedHostKeyTypes();
    bool VerifyHostKey(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage);
    bool Authenticate(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage);
    bool StatRequest(const std::string& Path, int Type, LIBSSH2_SFTP_ATTRIBUTES& Output, bool bMissingIsOk,
                     bool& Exists, std::string& ErrorMessage) const;
    void ForgetRemoteDirectoryTree(const std::string& Path) const { KnownRemoteDirectories.ForgetTree(Path); }
    void RemoveLeftUploads() const;

    LIBSSH2_SESSION* Session = nullptr;
    LIBSSH2_SFTP* Sftp = nullptr;
    LIBSSH2_KNOWNHOSTS* KnownHosts = nullptr;
    int Socket = -1;
    bool bHandshaken = false;
    // user@host:port, the key of the uploads left for the next session.
    std::string ServerKey;
    std::string ServerUser, ServerHost; // of the connection Open was given
    std::uint16_t ServerPort = 22;
    // From ~/.ssh/known_hosts, read before the handshake: the key types recorded for this
    // host (known-hosts LIBSSH2_KNOWNHOST_KEY_* values) and the keys of its "@revoked" lines.
    std::vector<int> RecordedKeyTypes;
    std::vector<RevokedHostKey> RevokedKeys;
    mutable bool bAbandoned = false;
    mutable bool bRequestsAtOnce = false;
    mutable std::set<std::string> SweptDirectories;
    // Primitives are const; their bookkeeping is not part of the session's observable state.
    mutable SftpOperationCounts OperationCounts;
    mutable DIVazaduvudRemoteDirectoryCache KnownRemoteDirectories;
};

// The SFTP protocol's name of a status code; "UNKNOWN" past 21.
const char* SftpStatusName(unsigned long Status);
// Prefix + ": " + library message (when there is one) + " (libssh2 error N)".
std::string SessionError(LIBSSH2_SESSION* Session, const std::string& Prefix);
// Prefix + ": SFTP error N (NAME)", or SessionError for status 0; writes an "sftp_error" record.
std::string SftpError(LIBSSH2_SESSION* Session, LIBSSH2_SFTP* Sftp, const std::string& Prefix);

// ----
// [Known hosts]
// ----

// Adds every line of an OpenSSH known-hosts text that the library accepts; refused lines are
// skipped, so one bad line cannot hide the entries after it. Lines with a marker never reach
// the library: "@revoked" keys go to Revoked (when given), "@cert-authority" lines and
// unknown markers are ignored. Returns the lines the library accepted.
std::size_t ReadKnownHostsText(LIBSSH2_KNOWNHOSTS* Hosts, const std::string& Text,
                               std::vector<RevokedHostKey>* Revoked = nullptr);
// The name a key is recorded under: the bare host for port 22, else "[host]:port".
std::string KnownHostName(const std::string& Host, unsigned Port);
// Runs the library's initialisation once per process; its result.
int InitializeSshLibrary();

} // namespace divazaduvudremote_internal
