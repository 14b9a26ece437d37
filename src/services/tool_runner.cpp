#include "services/tool_runner.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int kIdleMs = 40;
constexpr auto kKillAfter = std::chrono::seconds(2);

std::string SystemErrorText(int Error)
{
    return std::strerror(Error);
}

void CloseIfOpen(int& Fd)
{
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
}

// Reads what is there without blocking; false once the write side is closed for good.
bool DrainAvailable(int Fd, std::string& Output)
{
    char Buffer[4096];
    for (;;) {
        const ssize_t Got = read(Fd, Buffer, sizeof Buffer);
        if (Got > 0) {
            Output.append(Buffer, static_cast<std::size_t>(Got));
            continue;
        }
        if (Got == 0)
            return false;
        if (errno == EINTR)
            continue;
        return errno == EAGAIN || errno == EWOULDBLOCK;
    }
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

CommandResult RunCommand(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                         CommandErrorStream ErrorStream)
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

    fcntl(OutPipe[0], F_SETFL, fcntl(OutPipe[0], F_GETFL) | O_NONBLOCK);
    bool bOpen = true;
    int Status = 0;
    bool bReaped = false;
    std::chrono::steady_clock::time_point TermSent;
    while (!bReaped) {
        if (bOpen)
            bOpen = DrainAvailable(OutPipe[0], Result.Output);
        pid_t Done;
        do
            Done = waitpid(Child, &Status, WNOHANG);
        while (Done < 0 && errno == EINTR);
        if (Done == Child || Done < 0) {
            if (Done < 0)
                Status = -1; // not ours to wait for any more: the exit stays unknown
            bReaped = true;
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
        // Wakes early when output arrives; after end of file only the exit is awaited.
        pollfd Wait{OutPipe[0], POLLIN, 0};
        poll(bOpen ? &Wait : nullptr, bOpen ? 1 : 0, kIdleMs);
    }
    // What the child wrote right before it exited.
    if (bOpen)
        DrainAvailable(OutPipe[0], Result.Output);
    CloseIfOpen(OutPipe[0]);

    Result.ExitCode = ExitCodeOf(Status);
    if (ExecError != 0)
        Result.Output = "execvp failed for " + Args[0] + ": " + SystemErrorText(ExecError) + "\n";
    return Result;
}
