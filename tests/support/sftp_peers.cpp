/*
 * Starts the servers and helpers that SFTP tests talk to over loopback: a real sshd, an ssh-agent
 * and a scripted server, along with a home directory for the client side. Long-lived programs run
 * under ChildProcess, while RunProgram waits for short ones to end. A fixture prepares its files
 * first, launches its program and then polls for a sign of readiness: an accepted connection for
 * sshd, the socket file for the agent, a port number on standard output for the scripted server.
 * The return value tells whether a start worked; Error carries the explanation.
 */
#include "build_paths.h"
#include "sftp_peers.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace tarvik_test {

namespace {

// Full paths, because execv does not search PATH and sshd insists on an absolute path to run
// itself again.
constexpr const char kSshd[] = "/usr/sbin/sshd";
constexpr const char kSshKeygen[] = "/usr/bin/ssh-keygen";
// Debian's own interpreter: it is the one python3-paramiko installs into.
constexpr const char kPython[] = "/usr/bin/python3";
// Generous: a loaded two-core machine may take a while to start a server.
constexpr double kStartSeconds = 30.0;

// Tells whether something accepts connections on the port, not which program it is. The probe is
// closed at once without sending a byte.
bool CanConnect(std::uint16_t Port)
{
    const int Descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Descriptor < 0)
        return false;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_port = htons(Port);
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool bConnected = ::connect(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0;
    ::close(Descriptor);
    return bConnected;
}

bool GenerateKey(const std::string& Path, std::string& Error, const std::string& Type = "ed25519")
{
    // ssh-keygen asks before it overwrites a key, and RunProgram gives it no input to answer with,
    // so an old pair is removed first.
    std::error_code Ignored;
    std::filesystem::remove(Path, Ignored);
    std::filesystem::remove(Path + ".pub", Ignored);
    if (RunProgram({kSshKeygen, "-q", "-t", Type, "-N", "", "-C", "tarvik-test", "-f", Path}))
        return true;
    Error = "ssh-keygen failed for " + Path;
    return false;
}

// Reads until every write end of the pipe is closed. An interrupted read is repeated; another
// error ends the text like the end of the stream does.
std::string ReadAll(int Descriptor)
{
    std::string Text;
    char Buffer[4096];
    for (;;) {
        const ssize_t Got = ::read(Descriptor, Buffer, sizeof(Buffer));
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got <= 0)
            break;
        Text.append(Buffer, static_cast<std::size_t>(Got));
    }
    return Text;
}

std::string Hex(const std::string& Bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string Text;
    for (const char Byte : Bytes) {
        // Where char is signed, a byte such as 0xC3 is negative and would index before the table
        // without the cast; with it the result is "c3".
        Text += kDigits[static_cast<unsigned char>(Byte) >> 4];
        Text += kDigits[static_cast<unsigned char>(Byte) & 0x0F];
    }
    return Text;
}

// Returns -1 when the process has gone, since the line is then empty. A line starting "1234 (sshd)
// S 1200" gives 1200.
pid_t ParentOf(pid_t Process)
{
    std::ifstream Stat("/proc/" + std::to_string(Process) + "/stat");
    std::string Line;
    std::getline(Stat, Line);
    // The command name may hold blanks and parentheses; the fields resume after the last ')'.
    const std::size_t Close = Line.rfind(')');
    if (Close == std::string::npos)
        return -1;
    std::istringstream Fields(Line.substr(Close + 1));
    std::string State;
    pid_t Parent = -1;
    Fields >> State >> Parent;
    return Parent;
}

} // namespace

// A monotonic clock, so setting the system time cannot shorten or stretch a deadline. The value
// itself means nothing; differences do.
double SteadySeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Binding to port 0 lets the kernel choose, and getsockname reads the choice back. The socket is
// closed before the return, so the port is not reserved and callers must cope with losing it. 0
// means failure.
std::uint16_t FreeLoopbackPort()
{
    const int Descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Descriptor < 0)
        return 0;
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof(Address);
    std::uint16_t Port = 0;
    if (::bind(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) == 0 &&
        ::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length) == 0)
        Port = ntohs(Address.sin_port);
    ::close(Descriptor);
    return Port;
}

// ---------------------------------------------------------------------------------------
// Processes
// ---------------------------------------------------------------------------------------

bool ChildProcess::Start(const std::vector<std::string>& Arguments, int StdoutFd, const std::string& StderrPath)
{
    // One object holds one child, so an earlier one is ended before its Id is overwritten.
    Stop();
    // The array is built before the fork: allocating in the child could hang if another thread
    // held the heap's lock. Its pointers borrow from Arguments.
    std::vector<char*> Argv;
    for (const std::string& Argument : Arguments)
        Argv.push_back(const_cast<char*>(Argument.c_str()));
    Argv.push_back(nullptr);
    const pid_t Child = ::fork();
    if (Child < 0)
        return false;
    // The parent returns true once the fork worked. A program that cannot be executed exits with
    // 127, which shows later as Running() being false.
    if (Child == 0) {
        const int Null = ::open("/dev/null", O_RDWR);
        ::dup2(Null, 0);
        ::dup2(StdoutFd >= 0 ? StdoutFd : Null, 1);
        // Append mode keeps the log of earlier launches when a fixture starts its server again.
        const int Err = StderrPath.empty() ? Null : ::open(StderrPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        ::dup2(Err >= 0 ? Err : Null, 2);
        // A process group of its own: a signal to the test's group never reaches it.
        ::setpgid(0, 0);
        ::execv(Argv[0], Argv.data());
        ::_exit(127);
    }
    Id = Child;
    return true;
}

bool ChildProcess::Running()
{
    if (Id <= 0)
        return false;
    int Status = 0;
    // This also reaps the child. Clearing Id then keeps a later Stop from signalling an unrelated
    // process that was given the same number.
    if (::waitpid(Id, &Status, WNOHANG) == Id) {
        Id = -1;
        return false;
    }
    return true;
}

// SIGCONT goes along with SIGTERM because a suspended process would not act on SIGTERM until
// continued. After ten seconds SIGKILL follows, and the wait after it leaves no zombie. Without a
// child the call does nothing.
void ChildProcess::Stop()
{
    if (Id <= 0)
        return;
    ::kill(Id, SIGCONT);
    ::kill(Id, SIGTERM);
    const double Deadline = SteadySeconds() + 10.0;
    int Status = 0;
    while (::waitpid(Id, &Status, WNOHANG) == 0) {
        if (SteadySeconds() > Deadline) {
            ::kill(Id, SIGKILL);
            ::waitpid(Id, &Status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Id = -1;
}

// True only when the program exits by itself with status 0; death by a signal or a failed exec,
// which exits with 127, gives false. What it writes to standard error is discarded.
bool RunProgram(const std::vector<std::string>& Arguments, std::string* Output, const std::string* Input)
{
    int Pipe[2] = {-1, -1};
    int Feed[2] = {-1, -1};
    // Close-on-exec matters here: a child that kept its copy of Feed's write end would never see
    // the end of its own input. The dup2 copies do not inherit the flag and survive the exec.
    if ((Output && ::pipe2(Pipe, O_CLOEXEC) != 0) || (Input && ::pipe2(Feed, O_CLOEXEC) != 0))
        return false;
    std::vector<char*> Argv;
    for (const std::string& Argument : Arguments)
        Argv.push_back(const_cast<char*>(Argument.c_str()));
    Argv.push_back(nullptr);
    const pid_t Child = ::fork();
    if (Child == 0) {
        const int Null = ::open("/dev/null", O_RDWR);
        ::dup2(Input ? Feed[0] : Null, 0);
        ::dup2(Output ? Pipe[1] : Null, 1);
        ::dup2(Null, 2);
        ::execv(Argv[0], Argv.data());
        ::_exit(127);
    }
    // Closing the write end afterwards is what tells the program that its input is complete.
    if (Input) {
        ::close(Feed[0]);
        if (Child > 0)
            (void)!::write(Feed[1], Input->data(), Input->size());
        ::close(Feed[1]);
    }
    // The parent's write end has to go before ReadAll, which would otherwise wait for an end of
    // stream that never comes.
    if (Output) {
        ::close(Pipe[1]);
        if (Child > 0)
            *Output = ReadAll(Pipe[0]);
        ::close(Pipe[0]);
    }
    if (Child < 0)
        return false;
    int Status = 0;
    while (::waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// ---------------------------------------------------------------------------------------
// Sandbox
// ---------------------------------------------------------------------------------------

namespace {
// Asks the password database rather than the USER variable, which the sandbox itself sets. A user
// id without an entry falls back to "root".
std::string CurrentUserName()
{
    const passwd* Entry = ::getpwuid(::getuid());
    return Entry && Entry->pw_name ? Entry->pw_name : "root";
}
} // namespace

SshSandbox::SshSandbox()
    : HomeDirectory(Dir / "home"), UserName(CurrentUserName()), HomeVariable("HOME", Dir / "home"),
      UserVariable("USER", CurrentUserName()), AgentVariable("SSH_AUTH_SOCK", std::nullopt),
      LogsVariable("TARVIK_LOGS_DIR", Dir / "logs")
{
    std::filesystem::create_directories(HomeDirectory);
}

// Copies a key into the sandbox's ssh directory, replacing one of the same name. The modes are set
// explicitly because ssh refuses private keys that others can read.
bool SshSandbox::InstallKey(const std::string& PrivateKey, const std::string& Name, bool bWithPublic) const
{
    std::error_code Error;
    std::filesystem::create_directories(SshDirectory(), Error);
    ::chmod(SshDirectory().c_str(), 0700);
    const auto Options = std::filesystem::copy_options::overwrite_existing;
    std::filesystem::copy_file(PrivateKey, SshDirectory() + "/" + Name, Options, Error);
    if (Error)
        return false;
    ::chmod((SshDirectory() + "/" + Name).c_str(), 0600);
    if (bWithPublic)
        std::filesystem::copy_file(PrivateKey + ".pub", SshDirectory() + "/" + Name + ".pub", Options, Error);
    // Error was cleared by the first copy, so without a public half this is true.
    return !Error;
}

// ---------------------------------------------------------------------------------------
// sshd
// ---------------------------------------------------------------------------------------

SshdFixture::SshdFixture(bool bWithoutExtensions) : bNoExtensions(bWithoutExtensions) {}

SshdFixture::~SshdFixture()
{
    Stop();
}

// Replaces the key pair of every type in HostKeyTypes and stops at the first that fails.
bool SshdFixture::GenerateHostKey(std::string& Error)
{
    for (const std::string& Type : HostKeyTypes)
        if (!GenerateKey(Dir / ("ssh_host_" + Type + "_key"), Error, Type))
            return false;
    return true;
}

// The whole line as ssh-keygen wrote it: type, key and comment. Empty when there is no such file.
std::string SshdFixture::HostPublicKey(const std::string& Type) const
{
    std::ifstream In(Dir / ("ssh_host_" + Type + "_key.pub"));
    std::string Line;
    std::getline(In, Line);
    return Line;
}

// Keys and authorized_keys are made once; only the port and the configuration change between
// attempts.
bool SshdFixture::Start(std::string& Error)
{
    LoginDirectoryPath = Dir / "login";
    std::filesystem::create_directories(LoginDirectoryPath);
    ClientKeyPath = Dir / "client_key";
    if (!GenerateHostKey(Error) || !GenerateKey(ClientKeyPath, Error))
        return false;
    std::filesystem::copy_file(ClientKeyPath + ".pub", Dir / "authorized_keys",
                               std::filesystem::copy_options::overwrite_existing);
    // sshd refuses to start as root without its privilege-separation directory.
    if (::geteuid() == 0 && ::access("/run/sshd", F_OK) != 0) {
        ::mkdir("/run/sshd", 0755);
    }
    // Another process can take the port between its choice and sshd's bind, hence several tries.
    // Error may still hold the message of a failed try after a later one succeeds.
    for (int Attempt = 0; Attempt < 8; ++Attempt) {
        ListenPort = FreeLoopbackPort();
        if (ListenPort != 0 && Launch(Error))
            return true;
    }
    return false;
}

bool SshdFixture::Launch(std::string& Error)
{
    const std::string Config = Dir / "sshd_config";
    {
        // The inner scope closes the file, so that the text is on disk before sshd reads it.
        std::ofstream Out(Config, std::ios::trunc);
        Out << "Port " << ListenPort << "\n"
            << "ListenAddress 127.0.0.1\n"
            << "PidFile none\n";
        for (const std::string& Type : HostKeyTypes)
            Out << "HostKey " << (Dir / ("ssh_host_" + Type + "_key")) << "\n";
        // StrictModes is off because sshd would otherwise reject authorized_keys over the owner or
        // mode of a directory above it. The raised limits leave room for clients that offer many
        // keys or open many connections.
        Out << "AuthorizedKeysFile " << (Dir / "authorized_keys") << "\n"
            << "StrictModes no\n"
            << "UsePAM no\n"
            << "PermitRootLogin yes\n"
            << "PasswordAuthentication yes\n"
            << "KbdInteractiveAuthentication no\n"
            << "PermitUserRC no\n"
            << "PermitUserEnvironment no\n"
            << "PrintMotd no\n"
            << "PrintLastLog no\n"
            << "UseDNS no\n"
            << "MaxAuthTries 30\n"
            << "MaxStartups 200\n"
            << "MaxSessions 50\n"
            << "LogLevel ERROR\n"
            // sftp-server's code inside sshd: no login shell runs, so nothing of the account's
            // real home (its shell start-up files) is read.
            << "Subsystem sftp internal-sftp -d " << LoginDirectoryPath
            << (bNoExtensions ? " -P posix-rename,statvfs" : "") << "\n";
    }
    // With -D sshd stays in the foreground, so the process held by Server is the listener itself
    // and not a parent that has already exited. With -e its log goes to standard error and thus to
    // sshd.log.
    if (!Server.Start({kSshd, "-D", "-e", "-f", Config}, -1, Dir / "sshd.log")) {
        Error = "could not start sshd";
        return false;
    }
    const double Deadline = SteadySeconds() + kStartSeconds;
    while (SteadySeconds() < Deadline) {
        // Checked before connecting: if sshd gave up because the port was taken, the other program
        // there might accept the connection and pass for it.
        if (!Server.Running()) {
            Error = "sshd exited: see " + (Dir / "sshd.log");
            return false;
        }
        if (CanConnect(ListenPort))
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    Server.Stop();
    Error = "sshd did not start listening";
    return false;
}

// Sessions that were suspended are resumed so that they can end. They must be looked up before the
// server stops, since the search starts from its process id.
void SshdFixture::Stop()
{
    for (const pid_t Process : SessionProcesses())
        ::kill(Process, SIGCONT);
    Server.Stop();
}

// Tries the old port first, so that a client meets a changed key at an address it already knows.
// The client key and authorized_keys stay as they are.
bool SshdFixture::RestartWithNewHostKey(std::string& Error)
{
    Stop();
    if (!GenerateHostKey(Error))
        return false;
    // The port may be taken meanwhile; then the server moves to another one.
    if (Launch(Error))
        return true;
    for (int Attempt = 0; Attempt < 8; ++Attempt) {
        ListenPort = FreeLoopbackPort();
        if (ListenPort != 0 && Launch(Error))
            return true;
    }
    return false;
}

// Finds all descendants of the server, not just its children, because sshd may fork again within a
// session. The server itself is not in the result, which is empty when none runs.
std::vector<pid_t> SshdFixture::SessionProcesses() const
{
    std::vector<pid_t> Found;
    if (Server.Pid() <= 0)
        return Found;
    std::vector<pid_t> Frontier{Server.Pid()};
    // Pairs of process and parent, read in one sweep of /proc. Processes started later are missed.
    std::vector<std::pair<pid_t, pid_t>> Table;
    if (DIR* Proc = ::opendir("/proc")) {
        while (const dirent* Entry = ::readdir(Proc)) {
            char* End = nullptr;
            const long Value = std::strtol(Entry->d_name, &End, 10);
            // Names such as "self" leave End on a letter and are skipped.
            if (*End == '\0' && Value > 0)
                Table.emplace_back(static_cast<pid_t>(Value), ParentOf(static_cast<pid_t>(Value)));
        }
        ::closedir(Proc);
    }
    // With server 40 and the pairs (50, 40), (51, 50) and (60, 1), the walk finds 50, then 51
    // through it, and leaves 60 out.
    while (!Frontier.empty()) {
        const pid_t Parent = Frontier.back();
        Frontier.pop_back();
        for (const auto& [Process, ProcessParent] : Table)
            if (ProcessParent == Parent) {
                Found.push_back(Process);
                Frontier.push_back(Process);
            }
    }
    return Found;
}

// ---------------------------------------------------------------------------------------
// ssh-agent
// ---------------------------------------------------------------------------------------

bool SshAgentFixture::Start(std::string& Error)
{
    SocketPath = Dir / "agent.sock";
    // In the foreground, as with sshd, so that Running and Stop act on the agent itself.
    if (!Agent.Start({"/usr/bin/ssh-agent", "-D", "-a", SocketPath})) {
        Error = "could not start ssh-agent";
        return false;
    }
    const double Deadline = SteadySeconds() + kStartSeconds;
    // The socket's appearance is the sign of readiness; an agent that exits early ends the wait
    // before the deadline.
    while (::access(SocketPath.c_str(), F_OK) != 0) {
        if (SteadySeconds() > Deadline || !Agent.Running()) {
            Error = "ssh-agent did not create its socket";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Set only now, so the variable does not name a socket that is not there yet.
    AgentVariable.emplace("SSH_AUTH_SOCK", SocketPath);
    return true;
}

bool SshAgentFixture::Add(const std::string& PrivateKey)
{
    // env hands over this agent's socket explicitly, so the key lands here whatever SSH_AUTH_SOCK
    // holds in the test process.
    return RunProgram({"/usr/bin/env", "SSH_AUTH_SOCK=" + SocketPath, "/usr/bin/ssh-add", "-q", PrivateKey});
}

// ---------------------------------------------------------------------------------------
// Scripted SFTP server
// ---------------------------------------------------------------------------------------

bool ScriptedSftpServer::Start(const std::string& Password, const std::string& LoginDirectory, std::string& Error)
{
    // The scripted answers are written to the rules file once, here, so they must be set before
    // Start. A later change to the members does not reach that file.
    const std::string HostKey = Dir / "host_key";
    if (!GenerateKey(HostKey, Error))
        return false;
    const std::string Rules = Dir / "rules.json";
    {
        // Paths and names as hexadecimal bytes: they need not be UTF-8.
        nlohmann::json Json = {{"stat", nlohmann::json::object()},
                               {"opendir", nlohmann::json::object()},
                               {"list", nlohmann::json::object()}};
        // The path "/a" becomes the key "2f61".
        for (const auto& [Path, Answer] : StatAnswers)
            Json["stat"][Hex(Path)] = Answer;
        for (const auto& [Path, Status] : OpenDirectoryAnswers)
            Json["opendir"][Hex(Path)] = Status;
        for (const auto& [Path, Entries] : Listings) {
            nlohmann::json List = nlohmann::json::array();
            for (const Entry& Item : Entries) {
                nlohmann::json Record = {{"name", Hex(Item.Name)}};
                // An attribute that is not set is left out altogether, which keeps it distinct
                // from one set to 0.
                if (Item.Size)
                    Record["size"] = *Item.Size;
                if (Item.Permissions)
                    Record["permissions"] = *Item.Permissions;
                if (Item.ModifiedTime)
                    Record["mtime"] = *Item.ModifiedTime;
                List.push_back(Record);
            }
            Json["list"][Hex(Path)] = List;
        }
        if (RefuseConnection)
            Json["refuse_connection"] = *RefuseConnection;
        if (FailWriteFrom)
            Json["fail_write_from"] = *FailWriteFrom;
        Json["fail_publish"] = FailPublish;
        Json["refuse_exclusive_open"] = RefuseExclusiveOpen;
        Json["write_delay_ms"] = WriteDelayMs;
        Json["refuse_rename_onto"] = nlohmann::json::array();
        for (const std::string& Name : RefuseRenameOnto)
            Json["refuse_rename_onto"].push_back(Hex(Name));
        Json["fail_close_of"] = nlohmann::json::array();
        for (const std::string& Name : FailCloseOf)
            Json["fail_close_of"].push_back(Hex(Name));
        // Leaving this scope closes the file before the server is started with its path.
        std::ofstream Out(Rules, std::ios::trunc);
        Out << Json.dump();
    }
    int Pipe[2] = {-1, -1};
    if (::pipe2(Pipe, O_CLOEXEC) != 0) {
        Error = "pipe failed";
        return false;
    }
    const bool bStarted = Server.Start({kPython, tarvik_test::SourcePath("tests/support/sftp_scripted_server.py"), "--host-key", HostKey, "--password",
                                        Password, "--login-directory", LoginDirectory, "--rules", Rules},
                                       Pipe[1], Dir / "server.log");
    ::close(Pipe[1]);
    if (!bStarted) {
        ::close(Pipe[0]);
        Error = "could not start the scripted SFTP server";
        return false;
    }
    // The server writes its port as the first line once it listens.
    std::string Line;
    // The parent's write end is closed by now, so a server that dies makes read return 0 and ends
    // the wait early.
    pollfd Poll{Pipe[0], POLLIN, 0};
    const double Deadline = SteadySeconds() + kStartSeconds;
    while (Line.find('\n') == std::string::npos && SteadySeconds() < Deadline) {
        // Waiting in slices of 100 ms lets the deadline be checked even when nothing arrives. The
        // line may come in pieces: "40" and then "123\n" make port 40123.
        if (::poll(&Poll, 1, 100) > 0) {
            char Buffer[64];
            const ssize_t Got = ::read(Pipe[0], Buffer, sizeof(Buffer));
            if (Got <= 0)
                break;
            Line.append(Buffer, static_cast<std::size_t>(Got));
        }
    }
    ::close(Pipe[0]);
    // atoi stops at the line break and gives 0 for empty or non-numeric text, so a timeout, an
    // early exit and a garbled line all count as failure below.
    ListenPort = static_cast<std::uint16_t>(std::atoi(Line.c_str()));
    if (ListenPort == 0) {
        // Stopped before the log is read, so that the message includes what the server wrote up to
        // its end.
        Server.Stop();
        std::ifstream Log(Dir / "server.log");
        std::stringstream Text;
        Text << Log.rdbuf();
        Error = "the scripted SFTP server did not start: " + Text.str();
        return false;
    }
    return true;
}

} // namespace tarvik_test
