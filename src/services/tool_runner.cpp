#include "services/tool_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kIdleMs = 40;
constexpr auto kKillAfter = std::chrono::seconds(2);

std::string SystemErrorText(int Error)
{
    return std::system_category().message(Error); // strerror_r underneath: safe beside other runs
}

void CloseIfOpen(int& Fd)
{
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
}

int ExitCodeOf(int Status)
{
    if (Status == -1)
        return -1;
    if (WIFEXITED(Status))
        return WEXITSTATUS(Status);
    if (WIFSIGNALED(Status))
        return 128 + WTERMSIG(Status);
    return -1;
}

} // namespace

CommandResult RunCommandWithProgress(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                                     const CommandProgress& Progress, CommandErrorStream ErrorStream)
{
    CommandResult Result;
    if (Args.empty())
        return Result;

    // Everything the child touches is prepared here: after fork it may only make
    // async-signal-safe calls.
    std::vector<std::string> Storage(Args);
    std::vector<char*> Argv;
    Argv.reserve(Storage.size() + 1);
    for (std::string& Arg : Storage)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);

    int OutPipe[2] = {-1, -1};
    int ExecPipe[2] = {-1, -1}; // carries errno when exec fails; closed by a successful exec
    if (pipe2(OutPipe, O_CLOEXEC) != 0) {
        Result.Output = "pipe failed: " + SystemErrorText(errno);
        return Result;
    }
    if (pipe2(ExecPipe, O_CLOEXEC) != 0) {
        Result.Output = "pipe failed: " + SystemErrorText(errno);
        CloseIfOpen(OutPipe[0]);
        CloseIfOpen(OutPipe[1]);
        return Result;
    }
    int NullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t Child = fork();
    if (Child < 0) {
        Result.Output = "fork failed: " + SystemErrorText(errno);
        for (int* Fd : {&OutPipe[0], &OutPipe[1], &ExecPipe[0], &ExecPipe[1], &NullInput})
            CloseIfOpen(*Fd);
        return Result;
    }
    if (Child == 0) {
        // The tool never waits on our terminal: its input is empty.
        if (NullInput >= 0)
            dup2(NullInput, STDIN_FILENO);
        dup2(OutPipe[1], STDOUT_FILENO);
        if (ErrorStream == CommandErrorStream::Captured)
            dup2(OutPipe[1], STDERR_FILENO);
        execvp(Argv[0], Argv.data());
        const int Error = errno;
        ssize_t Ignored = write(ExecPipe[1], &Error, sizeof Error);
        (void)Ignored;
        _exit(127);
    }

    for (int* Fd : {&OutPipe[1], &ExecPipe[1], &NullInput})
        CloseIfOpen(*Fd);

    int ExecError = 0;
    for (;;) {
        const ssize_t Got = read(ExecPipe[0], &ExecError, sizeof ExecError);
        if (Got < 0 && errno == EINTR)
            continue;
        if (Got != static_cast<ssize_t>(sizeof ExecError))
            ExecError = 0;
        break;
    }
    CloseIfOpen(ExecPipe[0]);

    const auto Report = [&](std::string_view Chunk, bool bFinal) {
        if (Progress)
            Progress(Chunk, bFinal);
    };
    fcntl(OutPipe[0], F_SETFL, fcntl(OutPipe[0], F_GETFL) | O_NONBLOCK);
    char Buffer[4096];
    // One read: >0 bytes appended and reported, 0 when nothing came (end of file or none yet).
    bool bOpen = true;
    const auto ReadOnce = [&]() -> bool {
        for (;;) {
            const ssize_t Got = read(OutPipe[0], Buffer, sizeof Buffer);
            if (Got > 0) {
                Result.Output.append(Buffer, static_cast<std::size_t>(Got));
                Report(std::string_view(Buffer, static_cast<std::size_t>(Got)), false);
                return true;
            }
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                bOpen = false;
            return false;
        }
    };

    // Readable once the child has exited, so an idle turn ends at the exit rather than after
    // the whole 40 ms; without it (older kernels) the turn simply sleeps.
    int ExitFd = static_cast<int>(syscall(SYS_pidfd_open, Child, 0));
    int Status = 0;
    std::chrono::steady_clock::time_point TermSent;
    for (;;) {
        // While data flows it is read without delay; everything else waits for an idle turn.
        if (bOpen && ReadOnce())
            continue;
        Report({}, false);
        pid_t Done;
        do
            Done = waitpid(Child, &Status, WNOHANG);
        while (Done < 0 && errno == EINTR);
        if (Done == Child || Done < 0) {
            if (Done < 0)
                Status = -1; // not ours to wait for any more: the exit stays unknown
            break;
        }
        if (Cancel.load()) {
            const auto Now = std::chrono::steady_clock::now();
            if (!Result.Cancelled) {
                Result.Cancelled = true;
                TermSent = Now;
                kill(Child, SIGTERM);
            } else if (Now - TermSent > kKillAfter) {
                kill(Child, SIGKILL);
            }
        }
        // Wakes early when output arrives or the child exits.
        pollfd Wait[2];
        nfds_t Count = 0;
        if (bOpen)
            Wait[Count++] = {OutPipe[0], POLLIN, 0};
        if (ExitFd >= 0)
            Wait[Count++] = {ExitFd, POLLIN, 0};
        poll(Count > 0 ? Wait : nullptr, Count, kIdleMs);
    }
    // What the child wrote right before it exited.
    while (bOpen && ReadOnce()) {
    }
    CloseIfOpen(OutPipe[0]);
    CloseIfOpen(ExitFd);

    Result.ExitCode = ExitCodeOf(Status);
    if (ExecError != 0) {
        Result.Output = "execvp failed for " + Args[0] + ": " + SystemErrorText(ExecError) + "\n";
        Report(Result.Output, false);
    }
    Report({}, true);
    return Result;
}

CommandResult RunCommand(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                         CommandErrorStream ErrorStream)
{
    return RunCommandWithProgress(Args, Cancel, {}, ErrorStream);
}

std::string FindTool(const std::vector<std::string>& Names)
{
    const char* Path = std::getenv("PATH");
    if (!Path)
        return {};
    const std::string_view All(Path);
    std::size_t Start = 0;
    while (Start <= All.size()) {
        std::size_t End = All.find(':', Start);
        if (End == std::string_view::npos)
            End = All.size();
        const std::string_view Dir = All.substr(Start, End - Start);
        Start = End + 1;
        if (Dir.empty())
            continue;
        for (const std::string& Name : Names) {
            std::string Candidate(Dir);
            if (Candidate.back() != '/')
                Candidate += '/';
            Candidate += Name;
            struct stat Info{};
            if (stat(Candidate.c_str(), &Info) == 0 && S_ISREG(Info.st_mode) && access(Candidate.c_str(), X_OK) == 0)
                return Candidate;
        }
    }
    return {};
}

std::string FindTool(const std::string& Name)
{
    return FindTool(std::vector<std::string>{Name});
}

std::string JoinCommandForLog(const std::vector<std::string>& Args)
{
    std::string Line;
    for (const std::string& Arg : Args) {
        if (!Line.empty())
            Line += ' ';
        if (Arg.find_first_of(" \t\"'") == std::string::npos) {
            Line += Arg;
            continue;
        }
        Line += '\'';
        for (const char C : Arg) {
            if (C == '\'')
                Line += "'\\''";
            else
                Line += C;
        }
        Line += '\'';
    }
    return Line;
}
