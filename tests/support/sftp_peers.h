#pragma once
// Peers of the SFTP tests and benchmarks, without any test framework: an OpenSSH sshd on
// loopback, an ssh-agent, a scripted SFTP server (Python, paramiko) and a sandbox for HOME
// and USER. Every process is started in the foreground with its own pid and stopped by that
// pid, never by name. Ports are taken free from the kernel, so runs can go in parallel.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/types.h>

#include "temp_dir.h"

namespace tarvik_test {

// A started child process; stopped (SIGTERM, then SIGKILL) and reaped by its pid.
class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess() { Stop(); }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path. Standard output goes to StdoutFd when >= 0, else to
    // /dev/null; standard error to StderrPath when not empty.
    bool Start(const std::vector<std::string>& Arguments, int StdoutFd = -1, const std::string& StderrPath = "");
    bool Running();
    void Stop();
    pid_t Pid() const { return Id; }

private:
    pid_t Id = -1;
};

// Runs a program to its end; true when it exited with status 0. Output is dropped unless
// Output is given; Input, when given, is its standard input (written whole first).
bool RunProgram(const std::vector<std::string>& Arguments, std::string* Output = nullptr,
                const std::string* Input = nullptr);

// HOME (an empty directory) and USER (the account the tests run as) in a sandbox, and
// SSH_AUTH_SOCK unset; all restored on destruction. The real ~/.ssh is never touched. The
// program's logs directory (TARVIK_LOGS_DIR) lies in the sandbox too, for a process that
// has not resolved its paths yet.
class SshSandbox
{
public:
    SshSandbox();
    const std::string& Home() const { return HomeDirectory; }
    std::string SshDirectory() const { return HomeDirectory + "/.ssh"; }
    std::string KnownHostsPath() const { return HomeDirectory + "/.ssh/known_hosts"; }
    const std::string& User() const { return UserName; }
    // Copies a key pair to ~/.ssh/<Name> (and <Name>.pub unless bWithPublic is false).
    bool InstallKey(const std::string& PrivateKey, const std::string& Name, bool bWithPublic = true) const;

private:
    TempDir Dir{"tarvik-ssh-home"};
    std::string HomeDirectory;
    std::string UserName;
    ScopedEnv HomeVariable;
    ScopedEnv UserVariable;
    ScopedEnv AgentVariable;
    ScopedEnv LogsVariable;
};

// An OpenSSH sshd on 127.0.0.1 from a throw-away configuration: host keys of the types set
// before Start (ed25519 alone by default), one ed25519 client key in its authorized keys,
// StrictModes and PAM off, sftp-server starting in LoginDirectory() (internal-sftp, so no
// login shell runs). bWithoutExtensions denies the posix-rename and statvfs requests
// (-P posix-rename,statvfs).
class SshdFixture
{
public:
    explicit SshdFixture(bool bWithoutExtensions = false);
    ~SshdFixture();

    // ssh-keygen's type names ("ed25519", "ecdsa", "rsa"); the server offers one host key of
    // each. Set before Start or a restart.
    void SetHostKeyTypes(std::vector<std::string> Types) { HostKeyTypes = std::move(Types); }
    bool Start(std::string& Error);
    void Stop();
    // Fresh host keys on the same port (the same server as a client sees it, re-keyed).
    bool RestartWithNewHostKey(std::string& Error);
    // The public half of the host key of one type, as ssh-keygen wrote it ("TYPE BASE64 comment").
    std::string HostPublicKey(const std::string& Type) const;

    std::uint16_t Port() const { return ListenPort; }
    pid_t Pid() const { return Server.Pid(); }
    const std::string& ClientKey() const { return ClientKeyPath; } // its ".pub" beside it
    const std::string& LoginDirectory() const { return LoginDirectoryPath; }
    const std::string& WorkDirectory() const { return Dir.Path(); }
    // Every process below the listener: the per-connection sshd processes and sftp-server.
    std::vector<pid_t> SessionProcesses() const;

private:
    bool GenerateHostKey(std::string& Error);
    bool Launch(std::string& Error);

    TempDir Dir{"tarvik-sshd"};
    bool bNoExtensions = false;
    std::vector<std::string> HostKeyTypes{"ed25519"};
    std::string ClientKeyPath;
    std::string LoginDirectoryPath;
    std::uint16_t ListenPort = 0;
    ChildProcess Server;
};

// ssh-agent -D on a socket of its own; sets SSH_AUTH_SOCK while it lives.
class SshAgentFixture
{
public:
    bool Start(std::string& Error);
    bool Add(const std::string& PrivateKey);
    const std::string& Socket() const { return SocketPath; }

private:
    TempDir Dir{"tarvik-agent"};
    std::string SocketPath;
    std::optional<ScopedEnv> AgentVariable;
    ChildProcess Agent;
};

// A scripted SFTP server on paramiko for what sshd will not do: a fixed password, any status
// answer, listings with any names and attributes, no statvfs extension. Remote paths are the
// local file system's; "." is LoginDirectory. Paths and names are bytes.
class ScriptedSftpServer
{
public:
    // One record of a scripted listing; a field left empty is not sent.
    struct Entry
    {
        std::string Name;
        std::optional<std::uint64_t> Size;
        std::optional<std::uint32_t> Permissions; // type and permission bits
        std::optional<std::uint32_t> ModifiedTime;
    };

    // Answers for stat and lstat of one path: a status code, or "short" for an answer packet
    // too short to parse.
    std::map<std::string, std::string> StatAnswers;
    // A status code in answer to opening one directory.
    std::map<std::string, std::uint32_t> OpenDirectoryAnswers;
    // The listing of one (existing) directory, in place of what it holds.
    std::map<std::string, std::vector<Entry>> Listings;
    // Failures on demand: the N-th connection (from 1) closed at once; writes reaching past an
    // offset refused; the rename of a new upload onto a file moved aside refused; exclusive
    // opens refused; each write acknowledged late.
    std::optional<unsigned> RefuseConnection;
    std::optional<std::uint64_t> FailWriteFrom;
    bool FailPublish = false;
    bool RefuseExclusiveOpen = false;
    unsigned WriteDelayMs = 0;
    // Renames onto these names (the last component) refused; closing a file of these names (or
    // an upload's temporary file for one) answered with a failure, after the server closed it.
    std::set<std::string> RefuseRenameOnto;
    std::set<std::string> FailCloseOf;

    bool Start(const std::string& Password, const std::string& LoginDirectory, std::string& Error);
    void Stop() { Server.Stop(); }
    std::uint16_t Port() const { return ListenPort; }

private:
    TempDir Dir{"tarvik-scripted-sftp"};
    std::uint16_t ListenPort = 0;
    ChildProcess Server;
};

// A free TCP port on 127.0.0.1 at the moment of the call.
std::uint16_t FreeLoopbackPort();
// Seconds of a steady clock since an arbitrary point, for deadlines in fixtures.
double SteadySeconds();

} // namespace tarvik_test
