/*
 * Starts external programs with fork and execve, either followed to their end with output,
 * cancellation and an inactivity bound, or detached with just the pid handed back. Both ways build
 * the argument, environment and candidate path arrays before the fork, because the child may not
 * allocate after it. A close-on-exec pipe tells the parent whether the exec worked: an errno
 * arrives on failure, end of file on success. The followed run then alternates between draining
 * output and idle turns, in which it checks for the exit, a cancel or a timeout.
 */
#include "services/tool_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The longest an idle turn lasts, and so about how late a cancel is noticed while the child is
// silent.
constexpr int kIdleMs = 40;
// The time a child has to end after SIGTERM before SIGKILL follows.
constexpr auto kKillAfter = std::chrono::seconds(2);
constexpr const char* kShell = "/bin/sh";

std::string SystemErrorText(int Error)
{
    return std::system_category().message(Error); // strerror_r underneath: safe beside other runs
}

// Resets the descriptor to -1, so a second call on the same variable does nothing and cannot close
// a number that has since been given to another file.
void CloseIfOpen(int& Fd)
{
    if (Fd >= 0)
        close(Fd);
    Fd = -1;
}

// Follows the shell's convention for signals: a child ended by SIGTERM (15) gives 143, one ended
// by SIGKILL (9) gives 137. A Status of -1 is the run loop's mark for a child it could not wait
// for.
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

// glibc's execvp falls back to this search path when PATH is unset.
std::string DefaultSearchPath()
{
    const std::size_t Size = confstr(_CS_PATH, nullptr, 0);
    if (Size == 0)
        return "/bin:/usr/bin";
    std::string Path(Size, '\0');
    confstr(_CS_PATH, Path.data(), Size);
    // confstr counts the terminating zero in its size, so the last character is cut off.
    Path.resize(Size - 1);
    return Path;
}

// This process' environment with the assignments applied, each replacing a variable of the
// same name.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& Env)
{
    std::vector<std::string> Result;
    for (char** Entry = environ; Entry && *Entry; ++Entry)
        Result.emplace_back(*Entry);
    for (const auto& [Name, Value] : ParseEnvironmentAssignments(Env)) {
        // The "=" belongs to the comparison: without it, an assignment to PATH would also replace
        // a variable such as PATHEXT. As each assignment is applied to the result so far, the
        // later of two for one name wins.
        const std::string Prefix = Name + "=";
        const auto Same = std::find_if(Result.begin(), Result.end(),
                                       [&](const std::string& Entry) { return Entry.compare(0, Prefix.size(), Prefix) == 0; });
        if (Same != Result.end())
            *Same = Prefix + Value;
        else
            Result.push_back(Prefix + Value);
    }
    return Result;
}

// The paths execvp would try for Program, searching the child's own PATH. An empty PATH
// element stands for the working directory.
std::vector<std::string> ProgramCandidates(const std::string& Program, const std::vector<std::string>& Environment)
{
    // With no candidates the child's loop makes no attempt and reports the ENOENT it starts with.
    if (Program.empty())
        return {};
    // A name with a slash is a path already and is not searched for.
    if (Program.find('/') != std::string::npos)
        return {Program};
    std::optional<std::string> Path;
    for (const std::string& Entry : Environment)
        if (Entry.compare(0, 5, "PATH=") == 0)
            Path = Entry.substr(5);
    const std::string All = Path ? *Path : DefaultSearchPath();
    // For the program x, a PATH of "/a::/b" gives "/a/x", "x" and "/b/x". An empty PATH still goes
    // through the loop once and gives "x".
    std::vector<std::string> Result;
    std::size_t Start = 0;
    for (;;) {
        const std::size_t End = All.find(':', Start);
        const std::string Dir = All.substr(Start, End == std::string::npos ? std::string::npos : End - Start);
        Result.push_back(Dir.empty() ? Program : Dir + "/" + Program);
        if (End == std::string::npos)
            break;
        Start = End + 1;
    }
    return Result;
}

// The child's last step: execve each candidate in turn, the shell for one without "#!", the
// error execvp would give written to ErrorFd. Async-signal-safe only.
[[noreturn]] void ExecCandidatesOrReport(std::vector<std::string>& Candidates, std::vector<char*>& Argv,
                                         std::vector<char*>& Envp, std::vector<char*>& ShellArgv, int ErrorFd)
{
    // A permission problem seen anywhere beats "not found", and an error other than a
    // missing file ends the search.
    int Error = ENOENT;
    bool bDenied = false;
    for (std::string& Candidate : Candidates) {
        execve(Candidate.c_str(), Argv.data(), Envp.data());
        Error = errno;
        if (Error == ENOEXEC) {
            // Fills a slot reserved before the fork, so nothing is allocated here; the child
            // writes to its own copy of the memory, and the parent's array keeps its null.
            ShellArgv[1] = Candidate.data();
            execve(kShell, ShellArgv.data(), Envp.data());
            Error = errno;
            break;
        }
        if (Error == EACCES) {
            bDenied = true;
            continue;
        }
        if (Error != ENOENT && Error != ESTALE && Error != ENOTDIR && Error != ENODEV && Error != ETIMEDOUT)
            break;
    }
    // If /a/x is denied and /b/x is missing, the last error is ENOENT but EACCES is reported,
    // which tells the user that the program was found.
    if (bDenied && (Error == ENOENT || Error == ESTALE || Error == ENOTDIR || Error == ENODEV || Error == ETIMEDOUT))
        Error = EACCES;
    ssize_t Ignored = write(ErrorFd, &Error, sizeof Error);
    (void)Ignored;
    // _exit rather than exit: the parent's atexit handlers and unflushed stdio buffers were copied
    // by the fork and must not run or be written a second time. 127 is the shell's status for a
    // command that was not found.
    _exit(127);
}

} // namespace

// Splits at the first "=", so "A=b=c" gives A with the value "b=c" and "A=" gives A with an empty
// value. Entries without "=" or without a name are dropped silently.
std::vector<std::pair<std::string, std::string>> ParseEnvironmentAssignments(const std::vector<std::string>& Env)
{
    std::vector<std::pair<std::string, std::string>> Pairs;
    for (const std::string& Entry : Env) {
        const std::size_t Equals = Entry.find('=');
        if (Entry.empty() || Equals == std::string::npos || Equals == 0)
            continue;
        Pairs.emplace_back(Entry.substr(0, Equals), Entry.substr(Equals + 1));
    }
    return Pairs;
}

CommandResult RunCommandWithProgress(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                                     const CommandProgress& Progress, CommandErrorStream ErrorStream)
{
    CommandOptions Plain;
    Plain.bOwnProcessGroup = false;
    // Zero switches the inactivity check off, so a command that stays silent for long is not
    // stopped for it.
    Plain.InactivityBound = std::chrono::milliseconds::zero();
    return RunCommandWithProgress(Args, Cancel, Progress, ErrorStream, Plain);
}

CommandResult RunCommandWithProgress(const std::vector<std::string>& Args, const std::atomic<bool>& Cancel,
                                     const CommandProgress& Progress, CommandErrorStream ErrorStream,
                                     const CommandOptions& Options)
{
    CommandResult Result;
    if (Args.empty()) {
        Result.StartFailure = CommandStartFailure::EmptyCommand;
        return Result;
    }

    // Everything the child touches is prepared here: after fork it may only make
    // async-signal-safe calls.
    std::vector<std::string> Storage(Args);
    // The pointers lead into the strings of Storage, as Envp's do into Environment: neither vector
    // may change between here and the fork. execve needs the null at the end of both arrays.
    std::vector<char*> Argv;
    Argv.reserve(Storage.size() + 1);
    for (std::string& Arg : Storage)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    std::vector<std::string> Environment = ChildEnvironment(Options.Env);
    std::vector<char*> Envp;
    Envp.reserve(Environment.size() + 1);
    for (std::string& Entry : Environment)
        Envp.push_back(Entry.data());
    Envp.push_back(nullptr);
    std::vector<std::string> Candidates = ProgramCandidates(Args[0], Environment);
    // A candidate without "#!" that the kernel will not run goes to the shell, as execvp does.
    std::vector<char*> ShellArgv;
    ShellArgv.push_back(const_cast<char*>(kShell));
    ShellArgv.push_back(nullptr); // the candidate, filled in by the child
    // Copies the arguments after the program name together with the closing null: for "x -v" the
    // shell gets "/bin/sh", the candidate, "-v".
    ShellArgv.insert(ShellArgv.end(), Argv.begin() + 1, Argv.end());

    int OutPipe[2] = {-1, -1};
    int ExecPipe[2] = {-1, -1}; // carries errno when exec fails; closed by a successful exec
    // Close-on-exec is set as the pipe is created, so a child forked by another thread at the same
    // moment does not carry the write end past its own exec and hold back the end of file here.
    if (pipe2(OutPipe, O_CLOEXEC) != 0) {
        Result.Output = "pipe failed: " + SystemErrorText(errno);
        Result.StartFailure = CommandStartFailure::Pipe;
        return Result;
    }
    if (pipe2(ExecPipe, O_CLOEXEC) != 0) {
        Result.Output = "pipe failed: " + SystemErrorText(errno);
        Result.StartFailure = CommandStartFailure::Pipe;
        CloseIfOpen(OutPipe[0]);
        CloseIfOpen(OutPipe[1]);
        return Result;
    }
    int NullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);

    const pid_t Child = fork();
    if (Child < 0) {
        Result.Output = "fork failed: " + SystemErrorText(errno);
        Result.StartFailure = CommandStartFailure::Fork;
        for (int* Fd : {&OutPipe[0], &OutPipe[1], &ExecPipe[0], &ExecPipe[1], &NullInput})
            CloseIfOpen(*Fd);
        return Result;
    }
    // A session leader leads a process group too, so either option lets signals go to the whole
    // group.
    const bool bGroupLeader = Options.bOwnProcessGroup || Options.bOwnSession;
    if (Child == 0) {
        if (Options.bOwnSession)
            setsid();
        else if (Options.bOwnProcessGroup)
            setpgid(0, 0);
        // The tool never waits on our terminal: its input is empty.
        if (NullInput >= 0)
            dup2(NullInput, STDIN_FILENO);
        // The copies dup2 makes do not inherit close-on-exec, so they survive the exec while the
        // original pipe ends close with it.
        dup2(OutPipe[1], STDOUT_FILENO);
        if (ErrorStream == CommandErrorStream::Captured)
            dup2(OutPipe[1], STDERR_FILENO);
        ExecCandidatesOrReport(Candidates, Argv, Envp, ShellArgv, ExecPipe[1]);
    }
    // Also from here, so no signal can be sent before the group exists. Not for a session:
    // setsid fails in a process that already leads a group, and the exec report below comes
    // only after the child's setsid.
    if (Options.bOwnProcessGroup && !Options.bOwnSession)
        setpgid(Child, Child);
    // A negative pid makes kill reach every process of the group, including helpers the tool
    // started itself.
    const pid_t Target = bGroupLeader ? -Child : Child;

    // The parent must give up its write ends before reading: while it held one, neither pipe would
    // ever report end of file, and the read of the exec report below would block for good after a
    // successful exec.
    for (int* Fd : {&OutPipe[1], &ExecPipe[1], &NullInput})
        CloseIfOpen(*Fd);

    int ExecError = 0;
    for (;;) {
        // Blocks until the child has either replaced itself, which closes the pipe and gives 0
        // bytes, or written its errno. Anything but a complete int counts as a successful start.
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
    // Only the parent's read end becomes non-blocking; the child's write end is a separate open
    // file description and still blocks when the pipe is full, as tools expect.
    fcntl(OutPipe[0], F_SETFL, fcntl(OutPipe[0], F_GETFL) | O_NONBLOCK);
    char Buffer[4096];
    auto LastOutput = std::chrono::steady_clock::now();
    // One read: >0 bytes appended and reported, 0 when nothing came (end of file or none yet).
    bool bOpen = true;
    const auto ReadOnce = [&]() -> bool {
        for (;;) {
            const ssize_t Got = read(OutPipe[0], Buffer, sizeof Buffer);
            if (Got > 0) {
                const std::size_t Size = static_cast<std::size_t>(Got);
                std::size_t Keep = Size;
                // The cap limits what is kept, not what is read: with a cap of 5000 and 4096 bytes
                // held, another 4096 add 904 and set OutputCut. Reading goes on so that the child
                // does not stall on a full pipe, and Progress still gets the whole chunk.
                if (Options.OutputCap > 0 && Result.Output.size() + Size > Options.OutputCap) {
                    Keep = Options.OutputCap - Result.Output.size();
                    Result.OutputCut = true;
                }
                Result.Output.append(Buffer, Keep);
                LastOutput = std::chrono::steady_clock::now();
                Report(std::string_view(Buffer, Size), false);
                return true;
            }
            if (Got < 0 && errno == EINTR)
                continue;
            // End of file or a real error closes the stream for the loop, while EAGAIN only means
            // that nothing is there yet.
            if (Got == 0 || (errno != EAGAIN && errno != EWOULDBLOCK))
                bOpen = false;
            return false;
        }
    };

    // Readable once the child has exited, so an idle turn ends at the exit rather than after
    // the whole 40 ms; without it (older kernels) the turn simply sleeps.
    int ExitFd = static_cast<int>(syscall(SYS_pidfd_open, Child, 0));
    int Status = 0;
    bool bTermSent = false;
    std::chrono::steady_clock::time_point TermSent;
    for (;;) {
        // While data flows it is read without delay; everything else waits for an idle turn.
        if (bOpen && ReadOnce())
            continue;
        // An empty chunk on every idle turn, so the callback also runs while the child is silent.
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
        const auto Now = std::chrono::steady_clock::now();
        // Signals are sent only after waitpid has found the child still running. Until it is
        // reaped its pid cannot go to another process, so they cannot hit a stranger. A cancel is
        // looked at before the timeout, and just one of the two is recorded.
        if (!bTermSent) {
            if (Cancel.load())
                Result.Cancelled = true;
            else if (Options.InactivityBound > std::chrono::milliseconds::zero() && Now - LastOutput > Options.InactivityBound)
                Result.TimedOut = true;
            if (Result.Cancelled || Result.TimedOut) {
                bTermSent = true;
                TermSent = Now;
                kill(Target, SIGTERM);
            }
        } else if (Now - TermSent > kKillAfter) {
            // Repeated on each idle turn until waitpid reports the exit.
            kill(Target, SIGKILL);
        }
        // Wakes early when output arrives or the child exits.
        pollfd Wait[2];
        nfds_t Count = 0;
        // A closed stream is left out, since poll would report its hang-up at once each time and
        // the loop would spin until the exit.
        if (bOpen)
            Wait[Count++] = {OutPipe[0], POLLIN, 0};
        if (ExitFd >= 0)
            Wait[Count++] = {ExitFd, POLLIN, 0};
        // The result is not needed: output, exit, timeout and an interrupting signal all lead to
        // the same checks at the top of the loop. With no descriptors poll is a plain sleep.
        poll(Count > 0 ? Wait : nullptr, Count, kIdleMs);
    }
    // What the child wrote right before it exited.
    while (bOpen && ReadOnce()) {
    }
    // The drain above ends at the first empty read and does not insist on end of file, so a
    // background process that inherited the pipe and stays quiet does not hold up the return.
    CloseIfOpen(OutPipe[0]);
    CloseIfOpen(ExitFd);

    Result.ExitCode = ExitCodeOf(Status);
    Result.WaitStatus = Status;
    // A failed exec has passed through the loop like any other run, with the child's exit code
    // 127; here the message takes the place of the output and is reported before the final call.
    if (ExecError != 0) {
        Result.StartFailure = CommandStartFailure::Exec;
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

// The order of directories counts before the order of names: with PATH "/x:/y", b in /x and a in
// /y, a search for {a, b} finds /x/b. Unlike the search for a program to run, it skips empty PATH
// elements and finds nothing when PATH is unset.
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
        // Past the last element this becomes the size plus one, which ends the loop.
        Start = End + 1;
        if (Dir.empty())
            continue;
        for (const std::string& Name : Names) {
            std::string Candidate(Dir);
            if (Candidate.back() != '/')
                Candidate += '/';
            Candidate += Name;
            struct stat Info{};
            // A directory may carry the execute bit as well, so access alone would accept one with
            // the tool's name.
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
            // A quote cannot stand inside single quotes, so they are closed, an escaped quote is
            // added and they are opened again: it's becomes 'it'\''s'.
            if (C == '\'')
                Line += "'\\''";
            else
                Line += C;
        }
        Line += '\'';
    }
    return Line;
}

// Returns as soon as the program has started or failed to, without following it further. Its
// output goes wherever this process' own goes, as only the input is redirected.
DetachedStartResult StartDetached(const std::vector<std::string>& Args, const std::string& WorkingDirectory)
{
    DetachedStartResult Result;
    if (Args.empty()) {
        Result.StartFailure = CommandStartFailure::EmptyCommand;
        Result.Error = "empty command";
        return Result;
    }
    std::vector<std::string> Storage(Args);
    std::vector<char*> Argv;
    for (std::string& Arg : Storage)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    std::vector<std::string> Environment = ChildEnvironment({});
    std::vector<char*> Envp;
    for (std::string& Entry : Environment)
        Envp.push_back(Entry.data());
    Envp.push_back(nullptr);
    std::vector<std::string> Candidates = ProgramCandidates(Args[0], Environment);
    std::vector<char*> ShellArgv;
    ShellArgv.push_back(const_cast<char*>(kShell));
    ShellArgv.push_back(nullptr);
    ShellArgv.insert(ShellArgv.end(), Argv.begin() + 1, Argv.end());

    int ExecPipe[2] = {-1, -1};
    if (pipe2(ExecPipe, O_CLOEXEC) != 0) {
        Result.StartFailure = CommandStartFailure::Pipe;
        Result.Error = "pipe failed: " + SystemErrorText(errno);
        return Result;
    }
    int NullInput = open("/dev/null", O_RDONLY | O_CLOEXEC);
    const pid_t Child = fork();
    if (Child < 0) {
        Result.StartFailure = CommandStartFailure::Fork;
        Result.Error = "fork failed: " + SystemErrorText(errno);
        for (int* Fd : {&ExecPipe[0], &ExecPipe[1], &NullInput})
            CloseIfOpen(*Fd);
        return Result;
    }
    if (Child == 0) {
        // A group of its own keeps signals meant for our group, such as Ctrl+C in the terminal,
        // away from the program.
        setpgid(0, 0);
        if (NullInput >= 0)
            dup2(NullInput, STDIN_FILENO);
        // Descriptors the caller left inheritable (sockets, pipes of other runs) stay ours.
        syscall(SYS_close_range, 3U, ~0U, 4U /* CLOSE_RANGE_CLOEXEC */);
        // Changed before the exec, so a relative program path or an empty PATH element is resolved
        // in the new directory. A failure here travels through the same pipe as a failed exec.
        if (!WorkingDirectory.empty() && chdir(WorkingDirectory.c_str()) != 0) {
            int Error = errno;
            ssize_t Ignored = write(ExecPipe[1], &Error, sizeof Error);
            (void)Ignored;
            _exit(127);
        }
        ExecCandidatesOrReport(Candidates, Argv, Envp, ShellArgv, ExecPipe[1]);
    }
    setpgid(Child, Child);
    CloseIfOpen(ExecPipe[1]);
    CloseIfOpen(NullInput);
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
    if (ExecError != 0) {
        int Status = 0;
        // The child has already reported and is about to exit, so this wait is short; it collects
        // the status so that no zombie remains.
        while (waitpid(Child, &Status, 0) < 0 && errno == EINTR) {
        }
        Result.StartFailure = CommandStartFailure::Exec;
        Result.Error = "cannot start " + Args[0] + ": " + SystemErrorText(ExecError);
        return Result;
    }
    // A started child is not waited for here, so collecting its exit status is left to the holder
    // of the pid.
    Result.Pid = Child;
    return Result;
}
