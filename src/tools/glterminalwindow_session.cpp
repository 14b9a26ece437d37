// GLTerminalView's shell session: /bin/bash on a pseudo-terminal, the reader thread, the
// outgoing queue, the window size and stopping.
//
// Sections, in order: [Start], [Reader], [Writing], [Size], [Stop]
#include "tools/glterminalwindow.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <pty.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

#include "core/core.h"
#include "core/rend.h"

extern char** environ;

namespace {

// The prompt: user@host in bold cyan, a colon, the directory in bold yellow, then a second
// line "tarvik $ " in bold green; escapes inside bash's non-printing markers.
constexpr const char* kPrompt = "\\[\\e[1;36m\\]\\u@\\h\\[\\e[0m\\]:\\[\\e[1;33m\\]\\w\\[\\e[0m\\]\\n"
                                "\\[\\e[1;32m\\]tarvik $ \\[\\e[0m\\]";
constexpr const char* kShell = "/bin/bash";

// The inherited environment with Overrides set (replacing earlier values of the same names).
std::vector<std::string> BuildEnvironment(const std::vector<std::pair<std::string, std::string>>& Overrides)
{
    std::vector<std::string> Env;
    for (char** Entry = environ; Entry && *Entry; ++Entry) {
        const std::string Var(*Entry);
        const std::string Name = Var.substr(0, Var.find('='));
        bool Replaced = false;
        for (const auto& Override : Overrides)
            Replaced = Replaced || Override.first == Name;
        if (!Replaced)
            Env.push_back(Var);
    }
    for (const auto& Override : Overrides)
        Env.push_back(Override.first + "=" + Override.second);
    return Env;
}

std::vector<char*> Pointers(std::vector<std::string>& Strings)
{
    std::vector<char*> Out;
    for (std::string& S : Strings)
        Out.push_back(S.data());
    Out.push_back(nullptr);
    return Out;
}

// Whether a process group still has members; a refusal (EPERM) means it has.
bool GroupAlive(pid_t Group)
{
    if (Group <= 1)
        return false;
    return kill(-Group, 0) == 0 || errno == EPERM;
}

} // namespace

// ----
// [Start]
// ----
// StartShell: environment and argv prepared before forkpty (the child only calls execve and
// _exit: nothing else is safe after fork in a threaded process).

bool GLTerminalView::StartShell()
{
    if (PtyFd >= 0)
        return true;
    ShellExited = false;

    winsize Size{};
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Size.ws_row = static_cast<unsigned short>(Rows);
        Size.ws_col = static_cast<unsigned short>(Cols);
    }

    // BROWSER is inherited as it is: pointing it at the desktop would start a second desktop
    // for every link a program opens.
    std::vector<std::pair<std::string, std::string>> Overrides = {
        {"TERM", "xterm-256color"}, {"COLORTERM", "truecolor"}, {"HOSTFILE", "/etc/hosts"}, {"PS1", kPrompt}};
    std::string StartupFile;
    for (const std::string& Candidate : StartupFileCandidates)
        if (access(Candidate.c_str(), R_OK) == 0) {
            StartupFile = Candidate;
            break;
        }
    if (!StartupFile.empty()) {
        Overrides.emplace_back("BASH_COMPLETION_USER_FILE", "/dev/null");
        Overrides.emplace_back("BASH_COMPLETION_USER_DIR", "/dev/null");
    }
    std::vector<std::string> Env = BuildEnvironment(Overrides);
    std::vector<std::string> RcArgs = {kShell, "--noprofile", "--rcfile", StartupFile, "-i"};
    std::vector<std::string> NoRcArgs = {kShell, "--noprofile", "--norc", "-i"};
    std::vector<char*> EnvP = Pointers(Env);
    std::vector<char*> RcArgv = Pointers(RcArgs);
    std::vector<char*> NoRcArgv = Pointers(NoRcArgs);
    const bool HaveStartupFile = !StartupFile.empty();

    if (WakeFd < 0)
        WakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (WakeFd < 0)
        return false;

    int Master = -1;
    const pid_t Pid = forkpty(&Master, nullptr, nullptr, &Size);
    if (Pid == 0) {
        if (HaveStartupFile)
            execve(kShell, RcArgv.data(), EnvP.data());
        execve(kShell, NoRcArgv.data(), EnvP.data());
        _exit(127);
    }
    ChildPid = Pid;
    if (Pid < 0) {
        PtyFd = -1;
        return false;
    }
    fcntl(Master, F_SETFD, fcntl(Master, F_GETFD) | FD_CLOEXEC);
    fcntl(Master, F_SETFL, fcntl(Master, F_GETFL) | O_NONBLOCK);
    PtyFd = Master;
    Running = true;
    ReaderThread = std::thread([this]() {
        // Named so that tools (and the throughput benchmark) can tell it from the others.
        pthread_setname_np(pthread_self(), "term-reader");
        ReaderLoop();
    });
    return true;
}

// ----
// [Reader]
// ----
// ReaderLoop: poll for output, writability and wake-ups; replies and OSC 52 texts taken under
// Mutex and handed on after releasing it.

void GLTerminalView::WakeReader() const
{
    if (WakeFd >= 0) {
        const std::uint64_t One = 1;
        [[maybe_unused]] const ssize_t Written = write(WakeFd, &One, sizeof(One));
    }
}

void GLTerminalView::ReaderLoop()
{
    using Clock = std::chrono::steady_clock;
    char Buffer[4096];
    std::string Replies;
    std::string ClipboardText;
    // Changes not yet reported to the renderer, and since when. While the shell keeps writing,
    // one report covers everything read in kFloodDamageMs: a frame costs far more than
    // a block, and drawing every block would take the time from reading.
    const auto Interval = std::chrono::milliseconds(kFloodDamageMs);
    bool DamagePending = false;
    Clock::time_point PendingSince;
    bool HaveRect = false;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    const auto ReportDamage = [&]() {
        DamagePending = false;
        if (!p || !p->pRend)
            return;
        if (HaveRect)
            p->pRend->invalidateRectNDC(static_cast<float>(X1), static_cast<float>(Y1), static_cast<float>(X2),
                                        static_cast<float>(Y2), RenderDamageReason::Terminal);
        else
            p->pRend->invalidateFullFrame(RenderDamageReason::Terminal);
    };
    while (Running) {
        pollfd Fds[2] = {{PtyFd, POLLIN, 0}, {WakeFd, POLLIN, 0}};
        if (QueuedOutputBytes() > 0)
            Fds[0].events |= POLLOUT;
        // With nothing pending the wait has no timeout: output, writability or a wake-up
        // (stop, queued bytes) ends it, so an idle terminal costs no wake-ups at all.
        int TimeoutMs = -1;
        if (DamagePending) {
            const auto Due = PendingSince + Interval - Clock::now();
            TimeoutMs = static_cast<int>(std::max<long long>(
                std::chrono::ceil<std::chrono::milliseconds>(Due).count(), 0));
        }
        const int Ready = poll(Fds, 2, TimeoutMs);
        if (Ready < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (Ready == 0) {
            ReportDamage();
            continue;
        }
        if (Fds[1].revents & POLLIN) {
            std::uint64_t Count = 0;
            [[maybe_unused]] const ssize_t Got = read(WakeFd, &Count, sizeof(Count));
        }
        if (!Running)
            return;
        if (Fds[0].revents & POLLOUT) {
            std::lock_guard<std::mutex> Lock(OutgoingMutex);
            FlushOutgoingLocked();
        }
        if (!(Fds[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;

        // Blocks are read until the descriptor runs dry (then the damage goes out at once, so
        // an echo is drawn in the next frame) or a bounded number have been read (then poll
        // runs again, for writability and wake-ups).
        for (int Reads = 0; Reads < kReadsPerWake && Running; ++Reads) {
            const ssize_t Got = read(PtyFd, Buffer, sizeof(Buffer));
            if (Got > 0) {
                bool HaveClipboardText = false;
                {
                    std::lock_guard<std::mutex> Lock(Mutex);
                    ProcessBytes(Buffer, static_cast<std::size_t>(Got));
                    Replies = TakeReplies();
                    HaveClipboardText = TakeClipboardWrite(ClipboardText);
                    HaveRect = DamageRectValid;
                    X1 = DamageX1, Y1 = DamageY1, X2 = DamageX2, Y2 = DamageY2;
                }
                // Handed on outside the lock: neither may wait while the interface needs the view.
                if (!Replies.empty())
                    WriteToPty(Replies);
                if (HaveClipboardText)
                    DesktopClipboard::WriteText(ClipboardText);
                const Clock::time_point Now = Clock::now();
                if (!DamagePending) {
                    DamagePending = true;
                    PendingSince = Now;
                } else if (Now - PendingSince >= Interval) {
                    ReportDamage();
                }
                continue;
            }
            if (Got < 0 && errno == EINTR)
                continue;
            if (Got < 0 && errno == EAGAIN) {
                if (DamagePending)
                    ReportDamage();
                break;
            }
            if (Got == 0 || errno == EIO) {
                if (Running.exchange(false))
                    ShellExited = true;
            }
            // The last output (and an exit) is drawn now: the window learns that the shell
            // ended without waiting for its next idle turn.
            ReportDamage();
            return;
        }
    }
}

// ----
// [Writing]
// ----
// WriteToPty and the bounded queue.

std::size_t GLTerminalView::QueuedOutputBytes() const
{
    std::lock_guard<std::mutex> Lock(OutgoingMutex);
    return Outgoing.size() - OutgoingSent;
}

void GLTerminalView::FlushOutgoingLocked()
{
    while (PtyFd >= 0 && OutgoingSent < Outgoing.size()) {
        const ssize_t Written = write(PtyFd, Outgoing.data() + OutgoingSent, Outgoing.size() - OutgoingSent);
        if (Written > 0) {
            OutgoingSent += static_cast<std::size_t>(Written);
            continue;
        }
        if (Written < 0 && errno == EINTR)
            continue;
        if (Written < 0 && errno == EAGAIN)
            break;
        // The shell is gone or the descriptor broke: what waits can never be written.
        OutgoingSent = Outgoing.size();
    }
    if (OutgoingSent == Outgoing.size()) {
        Outgoing.clear();
        OutgoingSent = 0;
    } else if (OutgoingSent > 65536 && OutgoingSent * 2 > Outgoing.size()) {
        Outgoing.erase(0, OutgoingSent);
        OutgoingSent = 0;
    }
}

void GLTerminalView::WriteToPty(const std::string& Text)
{
    if (PtyFd < 0 || Text.empty())
        return;
    bool Waiting = false;
    {
        std::lock_guard<std::mutex> Lock(OutgoingMutex);
        if (Outgoing.size() - OutgoingSent + Text.size() > kOutgoingQueueBytes)
            return; // dropped whole: half a paste could run a different command
        Outgoing += Text;
        FlushOutgoingLocked();
        Waiting = OutgoingSent < Outgoing.size();
    }
    // The reader thread writes the rest once the descriptor takes more.
    if (Waiting)
        WakeReader();
}

// ----
// [Size]
// ----
// ResizePty, SuspendForegroundJob.

void GLTerminalView::ResizePty()
{
    if (PtyFd < 0)
        return;
    winsize Size{};
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Size.ws_row = static_cast<unsigned short>(Rows);
        Size.ws_col = static_cast<unsigned short>(Cols);
    }
    // The kernel signals the terminal's foreground group when the size changes; a second,
    // explicit SIGWINCH to the shell would reach it twice for one resize.
    ioctl(PtyFd, TIOCSWINSZ, &Size);
}

bool GLTerminalView::SuspendForegroundJob()
{
    if (PtyFd < 0 || ChildPid <= 0)
        return false;
    const pid_t Group = tcgetpgrp(PtyFd);
    if (Group <= 0)
        return false;
    if (Group == ChildPid)
        return true;
    return kill(-Group, SIGTSTP) == 0;
}

// ----
// [Stop]
// ----
// StopShell.

void GLTerminalView::StopShell()
{
    Running = false;
    WakeReader();
    const pid_t Shell = ChildPid;
    ChildPid = -1;

    const auto Finish = [this]() {
        if (ReaderThread.joinable())
            ReaderThread.join();
        if (PtyFd >= 0)
            close(PtyFd);
        PtyFd = -1;
        std::lock_guard<std::mutex> Lock(OutgoingMutex);
        Outgoing.clear();
        OutgoingSent = 0;
    };
    if (Shell <= 0) {
        Finish();
        return;
    }

    pid_t Foreground = PtyFd >= 0 ? tcgetpgrp(PtyFd) : -1;
    if (Foreground <= 0 || Foreground == Shell)
        Foreground = -1;
    const auto Done = [&]() {
        int Status = 0;
        const pid_t Waited = waitpid(Shell, &Status, WNOHANG);
        const bool ShellGone = Waited == Shell || (Waited < 0 && errno == ECHILD);
        return ShellGone && !GroupAlive(Shell) && !GroupAlive(Foreground);
    };
    const auto WaitUpTo = [&](std::chrono::milliseconds Limit) {
        const auto Deadline = std::chrono::steady_clock::now() + Limit;
        while (!Done()) {
            if (std::chrono::steady_clock::now() >= Deadline)
                return false;
            usleep(10000);
        }
        return true;
    };
    const auto Signal = [&](int Number) {
        if (Foreground > 1)
            kill(-Foreground, Number);
        if (Shell > 1)
            kill(-Shell, Number);
    };

    Signal(SIGHUP);
    if (!WaitUpTo(std::chrono::milliseconds(1000))) {
        Signal(SIGTERM);
        if (!WaitUpTo(std::chrono::milliseconds(500))) {
            Signal(SIGKILL);
            // Whatever lingers now (processes init has not reaped yet) is left behind: the
            // reader was woken when Running turned false, so joining it does not wait.
            WaitUpTo(std::chrono::milliseconds(500));
        }
    }
    Finish();
}
