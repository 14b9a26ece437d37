// RemoteSession: one SSH connection with one SFTP channel. Status texts, the known_hosts check
// (new keys appended, the file never rewritten; "@revoked" keys refused; the recorded key
// types preferred in the key exchange), connect, handshake, host key and login by password,
// agent or key files, the SFTP primitives, and the public connect. The remote
// operations and transfers build on these primitives, so the session's setup stays in one file.
//
// Sections, in order: [Errors], [KnownHosts], [Open], [Primitives], [Abandoned sessions],
// [Connect]
#include "commander/divazaduvudremote_session.h"
#include "commander/divazaduvudremote_ops.h"
#include "services/base64.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace divazaduvudremote_internal {

namespace {

constexpr int kConnectTimeoutMs = 10000;
constexpr long kSessionTimeoutMs = 30000;
constexpr int kActivityTimeoutMs = 30000;
constexpr std::size_t kRealPathBufferBytes = 8192;
constexpr const char* kKeyFileNames[] = {"id_ed25519", "id_ecdsa", "id_rsa"};
// The known-hosts key types a host may be recorded with, in the order they are preferred
// when a host has several.
constexpr int kRecordableKeyTypes[] = {LIBSSH2_KNOWNHOST_KEY_ED25519,   LIBSSH2_KNOWNHOST_KEY_ECDSA_256,
                                       LIBSSH2_KNOWNHOST_KEY_ECDSA_384, LIBSSH2_KNOWNHOST_KEY_ECDSA_521,
                                       LIBSSH2_KNOWNHOST_KEY_SSHRSA,    LIBSSH2_KNOWNHOST_KEY_SSHDSS};

std::string HomeDirectory()
{
    const char* Home = std::getenv("HOME");
    return Home ? Home : "";
}

std::string StatusText(unsigned long Status)
{
    return std::to_string(Status) + " (" + SftpStatusName(Status) + ")";
}

// The library's last SFTP status outlives the request that set it; it belongs to the
// failure at hand only when that failure was an SFTP status answer.
unsigned long CurrentSftpStatus(LIBSSH2_SESSION* Session, LIBSSH2_SFTP* Sftp)
{
    if (!Session || !Sftp || libssh2_session_last_errno(Session) != LIBSSH2_ERROR_SFTP_PROTOCOL)
        return 0;
    return libssh2_sftp_last_error(Sftp);
}

std::string SftpStatusError(LIBSSH2_SESSION* Session, const std::string& Prefix, unsigned long Status)
{
    char* Message = nullptr;
    int MessageLength = 0;
    const int Code = Session ? libssh2_session_last_error(Session, &Message, &MessageLength, 0) : 0;
    std::string Details = "operation=" + QuoteLogValue(Prefix) + " sftp_status=" + std::to_string(Status) + "(" +
                          SftpStatusName(Status) + ") session_code=" + std::to_string(Code);
    if (Message && MessageLength > 0)
        Details += " session_message=" + QuoteLogValue(std::string(Message, static_cast<std::size_t>(MessageLength)));
    RemoteVerboseLog("sftp_error", Details);
    if (Status == 0)
        return SessionError(Session, Prefix);
    return Prefix + ": SFTP error " + StatusText(Status);
}

// The host-key methods of the key exchange that yield a key of one known-hosts type.
const char* HostKeyMethods(int KnownHostKeyType)
{
    switch (KnownHostKeyType) {
    case LIBSSH2_KNOWNHOST_KEY_ED25519: return "ssh-ed25519";
    case LIBSSH2_KNOWNHOST_KEY_ECDSA_256: return "ecdsa-sha2-nistp256";
    case LIBSSH2_KNOWNHOST_KEY_ECDSA_384: return "ecdsa-sha2-nistp384";
    case LIBSSH2_KNOWNHOST_KEY_ECDSA_521: return "ecdsa-sha2-nistp521";
    case LIBSSH2_KNOWNHOST_KEY_SSHRSA: return "rsa-sha2-512,rsa-sha2-256,ssh-rsa";
    case LIBSSH2_KNOWNHOST_KEY_SSHDSS: return "ssh-dss";
    default: return "";
    }
}

// Appends each comma-separated name of Names that List lacks.
void AppendMethods(std::vector<std::string>& List, const std::string& Names)
{
    std::size_t Start = 0;
    while (Start <= Names.size()) {
        const std::size_t End = std::min(Names.find(',', Start), Names.size());
        const std::string Name = Names.substr(Start, End - Start);
        if (!Name.empty() && std::find(List.begin(), List.end(), Name) == List.end())
            List.push_back(Name);
        Start = End + 1;
    }
}

// Standard base64 with optional padding; false for any other character.
bool DecodeBase64(const std::string& Text, std::string& Output)
{
    Output.clear();
    unsigned Bits = 0;
    int Count = 0;
    std::size_t Index = 0;
    for (; Index < Text.size() && Text[Index] != '='; ++Index) {
        const char Byte = Text[Index];
        int Value = -1;
        if (Byte >= 'A' && Byte <= 'Z')
            Value = Byte - 'A';
        else if (Byte >= 'a' && Byte <= 'z')
            Value = Byte - 'a' + 26;
        else if (Byte >= '0' && Byte <= '9')
            Value = Byte - '0' + 52;
        else if (Byte == '+')
            Value = 62;
        else if (Byte == '/')
            Value = 63;
        if (Value < 0)
            return false;
        Bits = (Bits << 6) | static_cast<unsigned>(Value);
        Count += 6;
        if (Count >= 8) {
            Count -= 8;
            Output += static_cast<char>((Bits >> Count) & 0xFF);
        }
    }
    return Text.find_first_not_of('=', Index) == std::string::npos;
}

// The blank-separated fields of one line.
std::vector<std::string> Fields(const std::string& Line)
{
    std::vector<std::string> Result;
    std::size_t Start = Line.find_first_not_of(" \t\r");
    while (Start != std::string::npos) {
        const std::size_t End = Line.find_first_of(" \t\r", Start);
        Result.push_back(Line.substr(Start, End == std::string::npos ? std::string::npos : End - Start));
        Start = End == std::string::npos ? End : Line.find_first_not_of(" \t\r", End);
    }
    return Result;
}

// Temporary uploads left by abandoned sessions, by server (user@host:port), until the next
// session to that server removes them.
std::mutex LeftUploadsMutex;
std::map<std::string, std::vector<std::string>> LeftUploads;

int KnownHostKeyType(int HostKeyType)
{
    switch (HostKeyType) {
    case LIBSSH2_HOSTKEY_TYPE_RSA: return LIBSSH2_KNOWNHOST_KEY_SSHRSA;
    case LIBSSH2_HOSTKEY_TYPE_DSS: return LIBSSH2_KNOWNHOST_KEY_SSHDSS;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_256: return LIBSSH2_KNOWNHOST_KEY_ECDSA_256;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_384: return LIBSSH2_KNOWNHOST_KEY_ECDSA_384;
    case LIBSSH2_HOSTKEY_TYPE_ECDSA_521: return LIBSSH2_KNOWNHOST_KEY_ECDSA_521;
    case LIBSSH2_HOSTKEY_TYPE_ED25519: return LIBSSH2_KNOWNHOST_KEY_ED25519;
    default: return LIBSSH2_KNOWNHOST_KEY_UNKNOWN;
    }
}

// The key's name in known_hosts and in OpenSSH's prompts.
std::string HostKeyTypeName(int HostKeyType)
{
    const char* Methods = HostKeyMethods(KnownHostKeyType(HostKeyType));
    const std::string Names = Methods;
    const std::size_t Last = Names.rfind(',');
    return Names.empty() ? "unknown" : Last == std::string::npos ? Names : Names.substr(Last + 1);
}

// "SHA256:" and the digest in base64 without padding, as ssh-keygen -l shows it; empty when
// the library has no SHA-256 of the key.
std::string HostKeyFingerprint(LIBSSH2_SESSION* Session)
{
    const auto* Digest =
        reinterpret_cast<const unsigned char*>(libssh2_hostkey_hash(Session, LIBSSH2_HOSTKEY_HASH_SHA256));
    if (!Digest)
        return {};
    return "SHA256:" + tarvik_io::Base64Encode(std::string_view(reinterpret_cast<const char*>(Digest), 32), false);
}

bool ReadWholeFile(const std::string& Path, std::string& Content)
{
    std::ifstream Stream(Path, std::ios::binary);
    if (!Stream)
        return false;
    Content.assign(std::istreambuf_iterator<char>(Stream), std::istreambuf_iterator<char>());
    return true;
}

bool WriteAll(int Descriptor, const char* Data, std::size_t Size)
{
    while (Size > 0) {
        const ssize_t Written = ::write(Descriptor, Data, Size);
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written <= 0)
            return false;
        Data += Written;
        Size -= static_cast<std::size_t>(Written);
    }
    return true;
}

// One non-blocking connect, bounded by kConnectTimeoutMs; the socket is blocking again on
// success.
int ConnectOne(const addrinfo& Address)
{
    const int Descriptor = ::socket(Address.ai_family, Address.ai_socktype | SOCK_CLOEXEC, Address.ai_protocol);
    if (Descriptor < 0)
        return -1;
    const int Flags = ::fcntl(Descriptor, F_GETFL, 0);
    if (Flags >= 0)
        ::fcntl(Descriptor, F_SETFL, Flags | O_NONBLOCK);
    bool bConnected = ::connect(Descriptor, Address.ai_addr, Address.ai_addrlen) == 0;
    if (!bConnected && errno == EINPROGRESS) {
        pollfd Poll{Descriptor, POLLOUT, 0};
        int Ready = 0;
        do
            Ready = ::poll(&Poll, 1, kConnectTimeoutMs);
        while (Ready < 0 && errno == EINTR);
        int Pending = 0;
        socklen_t Length = sizeof(Pending);
        bConnected = Ready > 0 && (Poll.revents & (POLLOUT | POLLERR | POLLHUP)) &&
                     ::getsockopt(Descriptor, SOL_SOCKET, SO_ERROR, &Pending, &Length) == 0 && Pending == 0;
    }
    if (!bConnected) {
        ::close(Descriptor);
        return -1;
    }
    if (Flags >= 0)
        ::fcntl(Descriptor, F_SETFL, Flags);
    return Descriptor;
}

// A hashed name ("|1|salt|hash") whose hash is not the 20 bytes of HMAC-SHA1 (28 base64
// characters): OpenSSH never writes one, and libssh2 1.10 leaks a context at every check
// against such an entry.
bool IsMalformedHashedName(const std::string& Line)
{
    const std::size_t Start = Line.find_first_not_of(" \t");
    if (Start == std::string::npos || Line.compare(Start, 3, "|1|") != 0)
        return false;
    const std::size_t End = std::min(Line.find_first_of(" \t", Start), Line.size());
    const std::size_t Bar = Line.find('|', Start + 3);
    if (Bar == std::string::npos || Bar >= End)
        return true;
    const std::string Hash = Line.substr(Bar + 1, End - Bar - 1);
    if (Hash.size() != 28 || Hash[27] != '=')
        return true;
    for (std::size_t Index = 0; Index < 27; ++Index) {
        const char Byte = Hash[Index];
        const bool bBase64 = (Byte >= 'A' && Byte <= 'Z') || (Byte >= 'a' && Byte <= 'z') ||
                             (Byte >= '0' && Byte <= '9') || Byte == '+' || Byte == '/';
        if (!bBase64)
            return true;
    }
    return false;
}

} // namespace

// ----
// [Errors]
// ----
// Status names and the two error texts.

const char* SftpStatusName(unsigned long Status)
{
    static constexpr const char* kNames[] = {
        "OK", "EOF", "NO_SUCH_FILE", "PERMISSION_DENIED", "FAILURE", "BAD_MESSAGE", "NO_CONNECTION",
        "CONNECTION_LOST", "OP_UNSUPPORTED", "INVALID_HANDLE", "NO_SUCH_PATH", "FILE_ALREADY_EXISTS",
        "WRITE_PROTECT", "NO_MEDIA", "NO_SPACE_ON_FILESYSTEM", "QUOTA_EXCEEDED", "UNKNOWN_PRINCIPAL",
        "LOCK_CONFLICT", "DIR_NOT_EMPTY", "NOT_A_DIRECTORY", "INVALID_FILENAME", "LINK_LOOP"};
    return Status < std::size(kNames) ? kNames[Status] : "UNKNOWN";
}

std::string SessionError(LIBSSH2_SESSION* Session, const std::string& Prefix)
{
    char* Message = nullptr;
    int MessageLength = 0;
    const int Code = Session ? libssh2_session_last_error(Session, &Message, &MessageLength, 0) : 0;
    if (Code == LIBSSH2_ERROR_TIMEOUT) {
        // Every failure is reported through here, so this is where a time-out is first seen.
        void** Owner = libssh2_session_abstract(Session);
        if (Owner && *Owner)
            static_cast<const RemoteSession*>(*Owner)->Abandon();
        return Prefix + ": the SSH server did not answer for " + std::to_string(kSessionTimeoutMs / 1000) +
               " seconds (libssh2 error " + std::to_string(Code) + ")";
    }
    std::string Text = Prefix;
    if (Message && MessageLength > 0)
        Text += ": " + std::string(Message, static_cast<std::size_t>(MessageLength));
    return Text + " (libssh2 error " + std::to_string(Code) + ")";
}

std::string SftpError(LIBSSH2_SESSION* Session, LIBSSH2_SFTP* Sftp, const std::string& Prefix)
{
    return SftpStatusError(Session, Prefix, CurrentSftpStatus(Session, Sftp));
}

// ----
// [KnownHosts]
// ----
// Reading ~/.ssh/known_hosts line by line and appending one entry.

std::size_t ReadKnownHostsText(LIBSSH2_KNOWNHOSTS* Hosts, const std::string& Text,
                               std::vector<RevokedHostKey>* Revoked)
{
    std::size_t Accepted = 0;
    std::size_t Start = 0;
    std::size_t Number = 0;
    while (Start < Text.size()) {
        ++Number;
        std::size_t End = Text.find('\n', Start);
        if (End == std::string::npos)
            End = Text.size();
        // The reader wants one line without its line feed; an empty one it would refuse.
        const std::string Line = Text.substr(Start, End - Start);
        Start = End + 1;
        const std::size_t First = Line.find_first_not_of(" \t");
        if (First != std::string::npos && Line[First] == '@') {
            // The library knows no markers and would take "@revoked" for a host name. A
            // revoked key counts whatever hosts its line names: it must never be accepted.
            const std::vector<std::string> Parts = Fields(Line);
            std::string Blob;
            if (Revoked && Parts.size() >= 4 && Parts[0] == "@revoked" && DecodeBase64(Parts[3], Blob) &&
                !Blob.empty())
                Revoked->push_back({std::move(Blob), Number});
            continue;
        }
        if (!Line.empty() && !IsMalformedHashedName(Line) &&
            libssh2_knownhost_readline(Hosts, Line.data(), Line.size(), LIBSSH2_KNOWNHOST_FILE_OPENSSH) == 0)
            ++Accepted;
    }
    return Accepted;
}

std::string KnownHostName(const std::string& Host, unsigned Port)
{
    if (Port == 22)
        return Host;
    return "[" + Host + "]:" + std::to_string(Port);
}

int InitializeSshLibrary()
{
    static std::once_flag InitFlag;
    static int InitResult = 0;
    std::call_once(InitFlag, [] { InitResult = libssh2_init(0); });
    return InitResult;
}

// ----
// [Open]
// ----
// Connect, handshake, host key, login, SFTP channel, teardown.

RemoteSession::~RemoteSession()
{
    LogOperationStatistics();
    if (Sftp)
        libssh2_sftp_shutdown(Sftp);
    if (KnownHosts)
        libssh2_knownhost_free(KnownHosts);
    if (Session) {
        if (bHandshaken)
            libssh2_session_disconnect_ex(Session, SSH_DISCONNECT_BY_APPLICATION, "DIVazaduvud closing SFTP session",
                                          "");
        libssh2_session_free(Session);
    }
    if (Socket >= 0)
        ::close(Socket);
}

bool RemoteSession::Open(const StoredConnection& Connection, std::string& ErrorMessage)
{
    const DIVazaduvudRemoteConnectionRequest& Request = Connection.Request;
    // The password itself is never written anywhere; the record names the kind of login.
    RemoteVerboseLog("session_open_begin", "user=" + QuoteLogValue(Request.User) +
                                               " host=" + QuoteLogValue(Request.Host) +
                                               " port=" + std::to_string(Request.Port) +
                                               " root=" + QuoteLogValue(Request.RemotePath) +
                                               " auth=" + (Request.Password.empty() ? "agent_or_key" : "password"));
    ServerUser = Request.User;
    ServerHost = Request.Host;
    ServerPort = Request.Port == 0 ? 22 : Request.Port;
    if (!Handshake(Request, ErrorMessage))
        return false;

    if (!VerifyHostKey(Request, ErrorMessage) || !Authenticate(Request, ErrorMessage))
        return false;

    Sftp = libssh2_sftp_init(Session);
    if (!Sftp) {
        ErrorMessage = SessionError(Session, "SFTP subsystem could not be started");
        return false;
    }
    RemoteVerboseLog("session_open_success",
                     "user=" + Request.User + " host=" + Request.Host + " port=" + std::to_string(Request.Port));
    RemoveLeftUploads();
    return true;
}

std::string RemoteSession::LocationOf(const std::string& Path) const
{
    return BuildRemoteUri(ServerUser, ServerHost, ServerPort, Path);
}

bool RemoteSession::Handshake(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage)
{
    if (InitializeSshLibrary() != 0) {
        ErrorMessage = "Could not initialize the SSH library.";
        return false;
    }
    if (!Connect(Request, ErrorMessage))
        return false;

    // The session's abstract pointer leads the error texts back to this object (Abandon).
    Session = libssh2_session_init_ex(nullptr, nullptr, nullptr, this);
    if (!Session) {
        ErrorMessage = "Could not allocate an SSH session.";
        return false;
    }
    ServerKey = Request.User + "@" + KnownHostName(Request.Host, Request.Port);
    // Every later blocking call gives up after 30 s; no keepalive, no reconnect. The first
    // time-out abandons the session, so a silent server costs one wait, not one per call.
    libssh2_session_set_blocking(Session, 1);
    libssh2_session_set_timeout(Session, kSessionTimeoutMs);
    LoadKnownHosts(Request);
    PreferRecordedHostKeyTypes();
    if (libssh2_session_handshake(Session, Socket) != 0) {
        ErrorMessage = SessionError(Session, "SSH handshake failed");
        return false;
    }
    bHandshaken = true;
    return true;
}

const char* RemoteSession::PresentedHostKey(std::size_t& Length, int& Type, std::string& ErrorMessage) const
{
    const char* Key = libssh2_session_hostkey(Session, &Length, &Type);
    if (!Key || Length == 0) {
        ErrorMessage = "SSH server did not provide a host key.";
        return nullptr;
    }
    return Key;
}

bool RemoteSession::ReadHostKey(const DIVazaduvudRemoteConnectionRequest& Request, DIVazaduvudRemoteHostKey& Output,
                                std::string& ErrorMessage)
{
    Output = {};
    RemoteVerboseLog("host_key_read_begin",
                     "host=" + QuoteLogValue(Request.Host) + " port=" + std::to_string(Request.Port));
    if (!Handshake(Request, ErrorMessage))
        return false;
    std::size_t KeyLength = 0;
    int HostKeyType = LIBSSH2_HOSTKEY_TYPE_UNKNOWN;
    if (!PresentedHostKey(KeyLength, HostKeyType, ErrorMessage))
        return false;
    Output.Type = HostKeyTypeName(HostKeyType);
    Output.Fingerprint = HostKeyFingerprint(Session);
    if (Output.Fingerprint.empty()) {
        ErrorMessage = "SSH server did not provide a host key.";
        return false;
    }
    return true;
}

bool RemoteSession::Connect(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage)
{
    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Addresses = nullptr;
    const std::string Service = std::to_string(Request.Port);
    const int Resolved = ::getaddrinfo(Request.Host.c_str(), Service.c_str(), &Hints, &Addresses);
    if (Resolved != 0) {
        ErrorMessage = "Could not resolve " + Request.Host + ": " + ::gai_strerror(Resolved);
        return false;
    }
    for (const addrinfo* Address = Addresses; Address && Socket < 0; Address = Address->ai_next)
        Socket = ConnectOne(*Address);
    ::freeaddrinfo(Addresses);
    if (Socket < 0) {
        ErrorMessage = "Could not connect to " + Request.Host + ":" + Service;
        return false;
    }
    return true;
}

void RemoteSession::LoadKnownHosts(const DIVazaduvudRemoteConnectionRequest& Request)
{
    KnownHosts = libssh2_knownhost_init(Session);
    const std::string Home = HomeDirectory();
    if (!KnownHosts || Home.empty())
        return; // VerifyHostKey reports it after the handshake
    // A file that cannot be read counts as empty.
    std::string Existing;
    if (ReadWholeFile(Home + "/.ssh/known_hosts", Existing))
        ReadKnownHostsText(KnownHosts, Existing, &RevokedKeys);
    // A probe key matches no entry, so the library answers "mismatch" exactly for the types
    // recorded under this host's name, hashed names included.
    const char Probe = '\0';
    for (const int Type : kRecordableKeyTypes) {
        const int Mask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | Type;
        if (libssh2_knownhost_checkp(KnownHosts, Request.Host.c_str(), Request.Port, &Probe, 1, Mask, nullptr) ==
            LIBSSH2_KNOWNHOST_CHECK_MISMATCH)
            RecordedKeyTypes.push_back(Type);
    }
}

void RemoteSession::PreferRecordedHostKeyTypes()
{
    if (RecordedKeyTypes.empty())
        return;
    // The recorded types first, then whatever else the library offers: a server that lost
    // the recorded key still completes the handshake and is refused as a changed key,
    // rather than failing the key exchange with a text that names no key.
    std::vector<std::string> Methods;
    for (const int Type : RecordedKeyTypes)
        AppendMethods(Methods, HostKeyMethods(Type));
    const char** Supported = nullptr;
    const int Count = libssh2_session_supported_algs(Session, LIBSSH2_METHOD_HOSTKEY, &Supported);
    for (int Index = 0; Index < Count; ++Index)
        AppendMethods(Methods, Supported[Index]);
    if (Count > 0)
        libssh2_free(Session, static_cast<void*>(Supported));
    std::string List;
    for (const std::string& Method : Methods)
        List += (List.empty() ? "" : ",") + Method;
    const int Result = libssh2_session_method_pref(Session, LIBSSH2_METHOD_HOSTKEY, List.c_str());
    RemoteVerboseLog("host_key_methods_preferred", "methods=" + List + " result=" + std::to_string(Result));
}

bool RemoteSession::VerifyHostKey(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage)
{
    if (!KnownHosts) {
        ErrorMessage = "Could not initialize SSH known-host verification.";
        return false;
    }
    const std::string Home = HomeDirectory();
    if (Home.empty()) {
        ErrorMessage = "SSH host verification needs a home directory.";
        return false;
    }
    const std::string SshDirectory = Home + "/.ssh";
    const std::string KnownHostsFile = SshDirectory + "/known_hosts";

    std::size_t KeyLength = 0;
    int HostKeyType = LIBSSH2_HOSTKEY_TYPE_UNKNOWN;
    const char* Key = PresentedHostKey(KeyLength, HostKeyType, ErrorMessage);
    if (!Key)
        return false;
    for (const RevokedHostKey& Revoked : RevokedKeys)
        if (Revoked.Blob.size() == KeyLength && std::memcmp(Revoked.Blob.data(), Key, KeyLength) == 0) {
            ErrorMessage = "SSH host key for " + Request.Host + " is revoked by ~/.ssh/known_hosts:" +
                           std::to_string(Revoked.Line) + ".";
            return false;
        }
    const int KeyType = KnownHostKeyType(HostKeyType);
    const int Mask = LIBSSH2_KNOWNHOST_TYPE_PLAIN | LIBSSH2_KNOWNHOST_KEYENC_RAW | KeyType;
    libssh2_knownhost* Found = nullptr;
    const int Check =
        libssh2_knownhost_checkp(KnownHosts, Request.Host.c_str(), Request.Port, Key, KeyLength, Mask, &Found);
    if (Check == LIBSSH2_KNOWNHOST_CHECK_MATCH)
        return true;
    // A host recorded only with types the server no longer offers has changed its key.
    if (Check == LIBSSH2_KNOWNHOST_CHECK_MISMATCH ||
        (Check == LIBSSH2_KNOWNHOST_CHECK_NOTFOUND && !RecordedKeyTypes.empty())) {
        ErrorMessage = "SSH host key mismatch for " + Request.Host + ". Check ~/.ssh/known_hosts.";
        return false;
    }
    if (Check != LIBSSH2_KNOWNHOST_CHECK_NOTFOUND || !Request.TrustUnknownHostKey) {
        ErrorMessage = "SSH host key for " + Request.Host +
                       " is not in ~/.ssh/known_hosts. Connect once with ssh or sftp to verify it.";
        return false;
    }

    if (KeyType == LIBSSH2_KNOWNHOST_KEY_UNKNOWN) {
        ErrorMessage = "SSH server presented an unsupported host-key type.";
        return false;
    }
    // The user trusted the key shown to them, not whatever the server presents now.
    if (!Request.TrustedHostKeyFingerprint.empty() &&
        HostKeyFingerprint(Session) != Request.TrustedHostKeyFingerprint) {
        ErrorMessage = "SSH host key for " + Request.Host +
                       " changed while it was being confirmed. Connect again to check the new key.";
        return false;
    }
    struct stat Status{};
    if (::stat(SshDirectory.c_str(), &Status) != 0) {
        std::error_code Error;
        std::filesystem::create_directories(SshDirectory, Error);
        if (Error) {
            ErrorMessage = "Could not create ~/.ssh for the SSH host key: " + Error.message();
            return false;
        }
        ::chmod(SshDirectory.c_str(), 0700);
    }
    const std::string Name = KnownHostName(Request.Host, Request.Port);
    libssh2_knownhost* Added = nullptr;
    if (libssh2_knownhost_addc(KnownHosts, Name.c_str(), nullptr, Key, KeyLength, nullptr, 0, Mask, &Added) != 0 ||
        !Added) {
        ErrorMessage = "Could not record the SSH host key for " + Request.Host + ".";
        return false;
    }
    // The new entry is appended as one line and the file is never rewritten: lines this
    // reader refused (and comments) stay as they are.
    char Line[8192];
    std::size_t LineLength = 0;
    if (libssh2_knownhost_writeline(KnownHosts, Added, Line, sizeof(Line), &LineLength,
                                    LIBSSH2_KNOWNHOST_FILE_OPENSSH) != 0) {
        ErrorMessage = "Could not write ~/.ssh/known_hosts.";
        return false;
    }
    std::string Record(Line, LineLength);
    if (!Record.empty() && Record.back() != '\n')
        Record += '\n';
    const int Descriptor = ::open(KnownHostsFile.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (Descriptor < 0) {
        ErrorMessage = "Could not write ~/.ssh/known_hosts.";
        return false;
    }
    // A last line without its line feed would swallow the new entry.
    struct stat FileStatus{};
    bool bNeedsSeparator = false;
    if (::fstat(Descriptor, &FileStatus) == 0 && FileStatus.st_size > 0) {
        char Last = '\n';
        bNeedsSeparator = ::pread(Descriptor, &Last, 1, FileStatus.st_size - 1) == 1 && Last != '\n';
    }
    if (bNeedsSeparator)
        Record.insert(Record.begin(), '\n');
    const bool bWritten = WriteAll(Descriptor, Record.data(), Record.size());
    if (::close(Descriptor) != 0 || !bWritten) {
        ErrorMessage = "Could not write ~/.ssh/known_hosts.";
        return false;
    }
    return true;
}

bool RemoteSession::Authenticate(const DIVazaduvudRemoteConnectionRequest& Request, std::string& ErrorMessage)
{
    const char* User = Request.User.c_str();
    const auto UserLength = static_cast<unsigned int>(Request.User.size());
    if (!Request.Password.empty() &&
        libssh2_userauth_password_ex(Session, User, UserLength, Request.Password.c_str(),
                                     static_cast<unsigned int>(Request.Password.size()), nullptr) == 0)
        return true;

    if (LIBSSH2_AGENT* Agent = libssh2_agent_init(Session)) {
        bool bAuthenticated = false;
        if (libssh2_agent_connect(Agent) == 0) {
            if (libssh2_agent_list_identities(Agent) == 0) {
                libssh2_agent_publickey* Identity = nullptr;
                libssh2_agent_publickey* Previous = nullptr;
                while (!bAuthenticated && libssh2_agent_get_identity(Agent, &Identity, Previous) == 0) {
                    bAuthenticated = libssh2_agent_userauth(Agent, User, Identity) == 0;
                    Previous = Identity;
                }
            }
            libssh2_agent_disconnect(Agent);
        }
        libssh2_agent_free(Agent);
        if (bAuthenticated)
            return true;
    }

    const std::string Home = HomeDirectory();
    for (const char* Name : kKeyFileNames) {
        const std::string Private = Home + "/.ssh/" + Name;
        const std::string Public = Private + ".pub";
        if (::access(Private.c_str(), F_OK) != 0 || ::access(Public.c_str(), F_OK) != 0)
            continue;
        if (libssh2_userauth_publickey_fromfile_ex(Session, User, UserLength, Public.c_str(), Private.c_str(),
                                                   nullptr) == 0)
            return true;
    }
    ErrorMessage = "SSH authentication failed. Supply a password or use an SSH agent with an unlocked key.";
    return false;
}

void RemoteSession::LogOperationStatistics() const
{
    if (!Sftp)
        return;
    const auto& C = OperationCounts;
    RemoteVerboseLog("sftp_operation_summary",
                     "stat=" + std::to_string(C.StatCalls) + " lstat=" + std::to_string(C.LStatCalls) +
                         " mkdir=" + std::to_string(C.MkdirCalls) + " open=" + std::to_string(C.OpenCalls) +
                         " write=" + std::to_string(C.WriteCalls) + " close=" + std::to_string(C.CloseCalls) +
                         " directory_cache_hits=" + std::to_string(KnownRemoteDirectories.Hits()) +
                         " directory_cache_misses=" + std::to_string(KnownRemoteDirectories.Misses()) +
                         " directory_cache_entries=" + std::to_string(KnownRemoteDirectories.Size()));
}

RemoteTransportSnapshot RemoteSession::TransportSnapshot() const
{
    RemoteTransportSnapshot Snapshot;
    if (Socket >= 0) {
        socklen_t Length = sizeof(int);
        ::getsockopt(Socket, SOL_SOCKET, SO_SNDBUF, &Snapshot.SendBufferBytes, &Length);
        Length = sizeof(int);
        ::getsockopt(Socket, SOL_SOCKET, SO_RCVBUF, &Snapshot.ReceiveBufferBytes, &Length);
        tcp_info Info{};
        Length = sizeof(Info);
        if (::getsockopt(Socket, IPPROTO_TCP, TCP_INFO, &Info, &Length) == 0) {
            Snapshot.RoundTripTimeMicroseconds = Info.tcpi_rtt;
            Snapshot.RoundTripVariationMicroseconds = Info.tcpi_rttvar;
            Snapshot.UnacknowledgedSegments = Info.tcpi_unacked;
            Snapshot.RetransmittedSegments = Info.tcpi_total_retrans;
        }
    }
    if (Sftp) {
        if (LIBSSH2_CHANNEL* Channel = libssh2_sftp_get_channel(Sftp)) {
            unsigned long Initial = 0;
            Snapshot.ChannelWindowBytes = libssh2_channel_window_write_ex(Channel, &Initial);
            Snapshot.InitialChannelWindowBytes = Initial;
        }
    }
    return Snapshot;
}

// ----
// [Primitives]
// ----
// The SFTP requests the remote operations build on.

bool RemoteSession::RealPath(const std::string& Path, std::string& Output, std::string& ErrorMessage) const
{
    const std::string Requested = (Path.empty() || Path == "." || Path == "~") ? "." : Path;
    std::string Buffer(kRealPathBufferBytes, '\0');
    const int Length = libssh2_sftp_realpath(Sftp, Requested.c_str(), Buffer.data(),
                                             static_cast<unsigned int>(kRealPathBufferBytes - 1));
    if (Length < 0) {
        ErrorMessage = SftpError(Session, Sftp, "Could not resolve remote path '" + Requested + "'");
        return false;
    }
    // libssh2 1.10 can answer a failed request with an empty success; only the login
    // directory or the root may come back empty (a server that hides its root), any other
    // path would silently become "/".
    if (Length == 0 && Requested != "." && Requested != "/") {
        ErrorMessage = SftpError(Session, Sftp, "Could not resolve remote path '" + Requested + "'");
        return false;
    }
    Output.assign(Buffer.data(), static_cast<std::size_t>(Length));
    if (Output.empty())
        Output = "/";
    return true;
}

bool RemoteSession::StatRequest(const std::string& Path, int Type, LIBSSH2_SFTP_ATTRIBUTES& Output,
                                bool bMissingIsOk, bool& Exists, std::string& ErrorMessage) const
{
    ++(Type == LIBSSH2_SFTP_LSTAT ? OperationCounts.LStatCalls : OperationCounts.StatCalls);
    std::memset(&Output, 0, sizeof(Output));
    Exists = false;
    if (libssh2_sftp_stat_ex(Sftp, Path.data(), static_cast<unsigned int>(Path.size()), Type, &Output) == 0) {
        Exists = true;
        return true;
    }
    const unsigned long Status = CurrentSftpStatus(Session, Sftp);
    if (bMissingIsOk && (Status == LIBSSH2_FX_NO_SUCH_FILE || Status == LIBSSH2_FX_NO_SUCH_PATH))
        return true;
    ErrorMessage = SftpStatusError(Session, "Could not inspect remote path '" + Path + "'", Status);
    return false;
}

bool RemoteSession::Stat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, std::string& ErrorMessage) const
{
    bool Exists = false;
    return StatRequest(Path, LIBSSH2_SFTP_STAT, Output, false, Exists, ErrorMessage);
}

bool RemoteSession::LStat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, std::string& ErrorMessage) const
{
    bool Exists = false;
    return StatRequest(Path, LIBSSH2_SFTP_LSTAT, Output, false, Exists, ErrorMessage);
}

bool RemoteSession::TryStat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, bool& Exists,
                            std::string& ErrorMessage) const
{
    return StatRequest(Path, LIBSSH2_SFTP_STAT, Output, true, Exists, ErrorMessage);
}

bool RemoteSession::TryLStat(const std::string& Path, LIBSSH2_SFTP_ATTRIBUTES& Output, bool& Exists,
                             std::string& ErrorMessage) const
{
    return StatRequest(Path, LIBSSH2_SFTP_LSTAT, Output, true, Exists, ErrorMessage);
}

bool RemoteSession::MakeDirectory(const std::string& Path, std::string& ErrorMessage) const
{
    ++OperationCounts.MkdirCalls;
    if (libssh2_sftp_mkdir_ex(Sftp, Path.data(), static_cast<unsigned int>(Path.size()), 0755) == 0) {
        // Nothing stale can be in a directory made just now.
        SweptDirectories.insert(Path);
        return true;
    }
    ErrorMessage = SftpError(Session, Sftp, "Could not create remote directory '" + Path + "'");
    return false;
}

bool RemoteSession::Rename(const std::string& Source, const std::string& Destination,
                           std::string& ErrorMessage) const
{
    const long Flags = LIBSSH2_SFTP_RENAME_OVERWRITE | LIBSSH2_SFTP_RENAME_ATOMIC | LIBSSH2_SFTP_RENAME_NATIVE;
    ForgetRemoteDirectoryTree(Source);
    ForgetRemoteDirectoryTree(Destination);
    if (libssh2_sftp_rename_ex(Sftp, Source.data(), static_cast<unsigned int>(Source.size()), Destination.data(),
                               static_cast<unsigned int>(Destination.size()), Flags) == 0)
        return true;
    ErrorMessage = SftpError(Session, Sftp, "Could not rename remote item");
    return false;
}

bool RemoteSession::RenameNoReplace(const std::string& Source, const std::string& Destination,
                                    std::string& ErrorMessage) const
{
    ForgetRemoteDirectoryTree(Source);
    ForgetRemoteDirectoryTree(Destination);
    if (libssh2_sftp_rename_ex(Sftp, Source.data(), static_cast<unsigned int>(Source.size()), Destination.data(),
                               static_cast<unsigned int>(Destination.size()), 0) == 0)
        return true;
    ErrorMessage = SftpError(Session, Sftp, "Could not rename remote item");
    return false;
}

bool RemoteSession::RenameNoReplace(const std::string& Source, const std::string& Destination,
                                    std::string& ErrorMessage, const PendingRequest& Alongside) const
{
    ForgetRemoteDirectoryTree(Source);
    ForgetRemoteDirectoryTree(Destination);
    int Result = LIBSSH2_ERROR_EAGAIN;
    std::string WaitError;
    RunSideBySide(
        [&] {
            Result = libssh2_sftp_rename_ex(Sftp, Source.data(), static_cast<unsigned int>(Source.size()),
                                            Destination.data(), static_cast<unsigned int>(Destination.size()), 0);
            if (Result != 0 && Result != LIBSSH2_ERROR_EAGAIN)
                ErrorMessage = SftpError(Session, Sftp, "Could not rename remote item");
            return Result;
        },
        Alongside, WaitError);
    // A rename that finished stands, even when its partner stalled afterwards.
    if (Result == LIBSSH2_ERROR_EAGAIN)
        ErrorMessage = WaitError;
    return Result == 0;
}

bool RemoteSession::AtomicReplace(const std::string&, const std::string&, std::string& ErrorMessage) const
{
    // No request goes out: the library offers no way to send the posix-rename extension.
    ErrorMessage = SftpStatusError(Session, "Could not atomically replace remote destination",
                                   LIBSSH2_FX_OP_UNSUPPORTED);
    return false;
}

bool RemoteSession::RemoveFile(const std::string& Path, std::string& ErrorMessage) const
{
    if (libssh2_sftp_unlink_ex(Sftp, Path.data(), static_cast<unsigned int>(Path.size())) == 0)
        return true;
    ErrorMessage = SftpError(Session, Sftp, "Could not delete remote file '" + Path + "'");
    return false;
}

bool RemoteSession::RemoveDirectory(const std::string& Path, std::string& ErrorMessage) const
{
    ForgetRemoteDirectoryTree(Path);
    if (libssh2_sftp_rmdir_ex(Sftp, Path.data(), static_cast<unsigned int>(Path.size())) == 0)
        return true;
    ErrorMessage = SftpError(Session, Sftp, "Could not delete remote directory '" + Path + "'");
    return false;
}

bool RemoteSession::WaitForActivity(std::string& ErrorMessage) const
{
    if (Socket < 0 || !Session) {
        ErrorMessage = "SSH socket is unavailable while waiting for transfer progress.";
        return false;
    }
    const int Directions = libssh2_session_block_directions(Session);
    const bool bInbound = Directions & LIBSSH2_SESSION_BLOCK_INBOUND;
    const bool bOutbound = Directions & LIBSSH2_SESSION_BLOCK_OUTBOUND;
    short Events = POLLIN | POLLOUT;
    if (bInbound && !bOutbound)
        Events = POLLIN;
    else if (bOutbound && !bInbound)
        Events = POLLOUT;
    pollfd Poll{Socket, Events, 0};
    int Ready = 0;
    do
        Ready = ::poll(&Poll, 1, kActivityTimeoutMs);
    while (Ready < 0 && errno == EINTR);
    if (Ready == 0) {
        Abandon();
        ErrorMessage = "SSH transfer timed out waiting for the network.";
        return false;
    }
    if (Ready < 0 || (Poll.revents & (POLLERR | POLLHUP | POLLNVAL))) {
        ErrorMessage = "SSH transfer failed while waiting for the network.";
        return false;
    }
    return true;
}

bool RemoteSession::CloseHandle(LIBSSH2_SFTP_HANDLE* Handle) const
{
    const int Result = libssh2_sftp_close_handle(Handle);
    NoteClose();
    if (Result == LIBSSH2_ERROR_TIMEOUT)
        Abandon();
    return Result == 0;
}

bool RemoteSession::CloseHandle(LIBSSH2_SFTP_HANDLE* Handle, const PendingRequest& Alongside,
                                const std::string& FailurePrefix, std::string& ErrorMessage) const
{
    int Result = LIBSSH2_ERROR_EAGAIN;
    std::string WaitError;
    RunSideBySide(
        [&] {
            Result = libssh2_sftp_close_handle(Handle);
            if (Result != 0 && Result != LIBSSH2_ERROR_EAGAIN)
                ErrorMessage = SftpError(Session, Sftp, FailurePrefix);
            return Result;
        },
        Alongside, WaitError);
    NoteClose();
    if (Result == LIBSSH2_ERROR_EAGAIN)
        ErrorMessage = WaitError;
    return Result == 0;
}

void RemoteSession::SendRequestsAtOnce(bool bAtOnce) const
{
    if (Socket < 0 || bRequestsAtOnce == bAtOnce)
        return;
    const int NoDelay = bAtOnce ? 1 : 0;
    if (::setsockopt(Socket, IPPROTO_TCP, TCP_NODELAY, &NoDelay, sizeof(NoDelay)) == 0)
        bRequestsAtOnce = bAtOnce;
}

bool RemoteSession::RunSideBySide(const PendingRequest& First, const PendingRequest& Second,
                                  std::string& ErrorMessage) const
{
    const bool bWasAtOnce = bRequestsAtOnce;
    SendRequestsAtOnce(true);
    const PendingRequest* Calls[2] = {&First, &Second};
    bool bDone[2] = {false, false};
    // The call whose packet went out only in part: the library takes no other packet until
    // that one is sent, so only this call is made again.
    int HalfSent = -1;
    bool bStalled = false;
    libssh2_session_set_blocking(Session, 0);
    while (!bDone[0] || !bDone[1]) {
        // A call that finds nothing more on the socket has queued every reply that came, its
        // partner's included, so the partner is asked again before any wait.
        bool bProgress = false;
        for (int Index = 0; Index < 2; ++Index) {
            if (bDone[Index] || (HalfSent >= 0 && HalfSent != Index))
                continue;
            if ((*Calls[Index])() != LIBSSH2_ERROR_EAGAIN) {
                bDone[Index] = bProgress = true;
                HalfSent = -1;
                continue;
            }
            const bool bSending = libssh2_session_block_directions(Session) & LIBSSH2_SESSION_BLOCK_OUTBOUND;
            HalfSent = bSending ? Index : -1;
            if (bSending)
                break;
        }
        if (bProgress || (bDone[0] && bDone[1]))
            continue;
        if (!WaitForActivity(ErrorMessage)) {
            bStalled = true;
            break;
        }
    }
    libssh2_session_set_blocking(Session, 1);
    SendRequestsAtOnce(bWasAtOnce);
    if (bStalled) {
        // A request left half-way would be taken up by the next call of its kind: nothing more
        // goes over this session.
        Abandon();
        return false;
    }
    return true;
}

// ----
// [Abandoned sessions]
// ----
// A session whose server stopped answering, and the temporary uploads it leaves behind.

void RemoteSession::Abandon() const
{
    if (bAbandoned)
        return;
    bAbandoned = true;
    // The library then fails every send and read at once; its own state stays consistent.
    if (Socket >= 0)
        ::shutdown(Socket, SHUT_RDWR);
    RemoteVerboseLog("session_abandoned", "server=" + QuoteLogValue(ServerKey));
}

void RemoteSession::LeaveForNextSession(const std::string& Path) const
{
    {
        std::lock_guard Lock(LeftUploadsMutex);
        LeftUploads[ServerKey].push_back(Path);
    }
    RemoteVerboseLog("sftp_upload_left", "server=" + QuoteLogValue(ServerKey) + " path=" + QuoteLogValue(Path));
}

bool RemoteSession::TakeLeftUpload(const std::string& Path) const
{
    std::lock_guard Lock(LeftUploadsMutex);
    for (auto Server = LeftUploads.begin(); Server != LeftUploads.end(); ++Server) {
        std::vector<std::string>& Paths = Server->second;
        const auto Found = std::find(Paths.begin(), Paths.end(), Path);
        if (Found == Paths.end())
            continue;
        Paths.erase(Found);
        if (Paths.empty())
            LeftUploads.erase(Server);
        return true;
    }
    return false;
}

bool RemoteSession::ClaimUploadSweep(const std::string& Directory) const
{
    return SweptDirectories.insert(Directory).second;
}

void RemoteSession::RemoveLeftUploads() const
{
    std::vector<std::string> Paths;
    {
        std::lock_guard Lock(LeftUploadsMutex);
        const auto Found = LeftUploads.find(ServerKey);
        if (Found == LeftUploads.end())
            return;
        Paths = std::move(Found->second);
        LeftUploads.erase(Found);
    }
    // One try each: a path that still cannot go is left to the sweep of stale uploads.
    for (const std::string& Path : Paths) {
        std::string Error;
        const bool bRemoved = RemoveFile(Path, Error);
        RemoteVerboseLog(bRemoved ? "sftp_left_upload_removed" : "sftp_left_upload_kept",
                         "path=" + QuoteLogValue(Path) + (bRemoved ? "" : " error=" + QuoteLogValue(Error)));
    }
}

} // namespace divazaduvudremote_internal

// ----
// [Connect]
// ----
// The public connect, which proves a request before the registry keeps it.

bool DIVazaduvudRemoteReadHostKey(const DIVazaduvudRemoteConnectionRequest& Request, DIVazaduvudRemoteHostKey& Output,
                                  std::string& ErrorMessage)
{
    using namespace divazaduvudremote_internal;
    Output = {};
    ErrorMessage.clear();
    if (Request.Host.empty()) {
        ErrorMessage = "SFTP host cannot be empty.";
        return false;
    }
    DIVazaduvudRemoteConnectionRequest Probe;
    Probe.Host = Request.Host;
    Probe.User = Request.User;
    Probe.Port = Request.Port == 0 ? 22 : Request.Port;
    RemoteSession Session;
    return Session.ReadHostKey(Probe, Output, ErrorMessage);
}

bool DIVazaduvudRemoteProveConnection(const DIVazaduvudRemoteConnectionRequest& Request, bool bListRoot,
                                      DIVazaduvudRemoteProvenConnection& Output, std::string& ErrorMessage)
{
    using namespace divazaduvudremote_internal;
    Output = {};
    ErrorMessage.clear();
    StoredConnection Candidate;
    Candidate.Request = Request;
    DIVazaduvudRemoteConnectionRequest& Completed = Candidate.Request;
    if (Completed.Host.empty()) {
        ErrorMessage = "SFTP host cannot be empty.";
        return false;
    }
    if (Completed.User.empty()) {
        const char* User = std::getenv("USER");
        if (!User || !*User) {
            ErrorMessage = "SFTP username cannot be empty.";
            return false;
        }
        Completed.User = User;
    }
    if (Completed.Port == 0)
        Completed.Port = 22;
    if (Completed.RemotePath.empty())
        Completed.RemotePath = "/";

    RemoteSession Session;
    if (!Session.Open(Candidate, ErrorMessage))
        return false;
    std::string Resolved;
    if (!Session.RealPath(Completed.RemotePath, Resolved, ErrorMessage))
        return false;
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    if (!Session.Stat(Resolved, Attributes, ErrorMessage))
        return false;
    if (!(Attributes.flags & LIBSSH2_SFTP_ATTR_PERMISSIONS) || !LIBSSH2_SFTP_S_ISDIR(Attributes.permissions)) {
        ErrorMessage = "Remote connection path is not a directory: " + Resolved;
        return false;
    }
    if (bListRoot) {
        const ParsedRemotePath Parsed{Completed.User, Completed.Host, Completed.Port, Resolved};
        if (ListRemoteDirectory(Session, Parsed, Resolved, Output.Entries, Output.ListError))
            DIVazaduvudSortEntries(Output.Entries, DIVazaduvudSortNameAsc);
        else
            Output.Entries.clear();
    }
    Output.Request = std::move(Completed);
    Output.RootPath = Resolved;
    Output.Info.RootPath = BuildRemoteUri(Output.Request.User, Output.Request.Host, Output.Request.Port, Resolved);
    Output.Info.Label = "SSH " + Output.Request.User + "@" + Output.Request.Host;
    return true;
}

void DIVazaduvudRemoteRegisterConnection(const DIVazaduvudRemoteProvenConnection& Proven)
{
    divazaduvudremote_internal::StoreConnection({Proven.Request, Proven.RootPath});
}

bool DIVazaduvudRemoteConnect(const DIVazaduvudRemoteConnectionRequest& Request,
                              DIVazaduvudRemoteConnectionInfo& Output, std::string& ErrorMessage)
{
    // The session is opened and checked before the registry's lock is taken.
    DIVazaduvudRemoteProvenConnection Proven;
    Output = {};
    if (!DIVazaduvudRemoteProveConnection(Request, false, Proven, ErrorMessage))
        return false;
    DIVazaduvudRemoteRegisterConnection(Proven);
    Output = Proven.Info;
    return true;
}
