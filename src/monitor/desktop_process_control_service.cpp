#include "monitor/desktop_process_control_service.h"

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/syscall.h>
#include <unistd.h>

#include "monitor/systemstatssampler_internal.h"

namespace {

// The stat file's flag of kernel threads (include/linux/sched.h).
constexpr unsigned long long kKernelThreadFlag = 0x00200000;

// Names come from /proc and may hold any byte: control characters would break the message's
// single line.
std::string PrintableName(const std::string& Name)
{
    std::string Text = Name.empty() ? std::string("process") : Name;
    for (char& Char : Text)
        if (static_cast<unsigned char>(Char) < 0x20 || Char == 0x7f)
            Char = '?';
    return Text;
}

// glibc 2.36 has no wrappers for these two.
int PidfdOpen(int Pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, Pid, 0));
}

int PidfdSendSignal(int Pidfd, int Signal)
{
    return static_cast<int>(::syscall(SYS_pidfd_send_signal, Pidfd, Signal, nullptr, 0));
}

class ScopedFd
{
public:
    explicit ScopedFd(int Fd) : Fd(Fd) {}
    ~ScopedFd()
    {
        if (Fd >= 0)
            ::close(Fd);
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;
    int Get() const { return Fd; }

private:
    int Fd;
};

} // namespace

DesktopProcessControlService::DesktopProcessControlService() : OwnPid(static_cast<int>(::getpid())) {}

const char* DesktopProcessControlService::ResultCodeName(ResultCode Code)
{
    switch (Code) {
    case ResultCode::Sent: return "Sent";
    case ResultCode::ProtectedProcess: return "ProtectedProcess";
    case ResultCode::IdentityMismatch: return "IdentityMismatch";
    case ResultCode::PermissionDenied: return "PermissionDenied";
    case ResultCode::NotFound: return "NotFound";
    case ResultCode::Failed: return "Failed";
    }
    return "Failed";
}

std::string DesktopProcessControlService::Describe(int Pid, const std::string& Name)
{
    return PrintableName(Name) + " (pid " + std::to_string(Pid) + ")";
}

DesktopProcessControlService::Result DesktopProcessControlService::Request(int Pid, std::uint64_t StartTime,
                                                                           const std::string& Name,
                                                                           Action RequestedAction) const
{
    const bool bKill = RequestedAction == Action::Kill;
    const char* Verb = bKill ? "kill" : "terminate";
    const std::string Who = Describe(Pid, Name);
    auto Make = [](ResultCode Code, std::string Message) { return Result{Code, std::move(Message)}; };

    if (Pid <= 1 || Pid == OwnPid)
        return Make(ResultCode::ProtectedProcess, "Refused to " + std::string(Verb) + " " + Who + ": protected process.");

    // The descriptor pins the process: whatever the pid means later, a signal through it
    // reaches this process or nobody.
    const ScopedFd Pidfd(PidfdOpen(Pid));
    if (Pidfd.Get() < 0) {
        const int Error = errno;
        if (Error == ESRCH)
            return Make(ResultCode::NotFound, Who + " is no longer running.");
        return Make(ResultCode::Failed, "Could not " + std::string(Verb) + " " + Who + ": " + std::strerror(Error) + ".");
    }

    // Read after the descriptor was opened: if the pid was reused before the open, the start
    // time below is the newcomer's and nothing is sent; if it was reused after, a matching
    // identity still only signals the pinned (ended) process, which fails with ESRCH.
    system_stats::ProcessRaw Raw;
    if (!system_stats::ReadProcessRaw(Pid, Raw))
        return Make(ResultCode::NotFound, Who + " is no longer running.");
    if (Raw.KernelFlags & kKernelThreadFlag)
        return Make(ResultCode::ProtectedProcess,
                    "Refused to " + std::string(Verb) + " " + Who + ": kernel thread.");
    if (Raw.StartTime != StartTime)
        return Make(ResultCode::IdentityMismatch, "Nothing sent: pid " + std::to_string(Pid) +
                                                      " is now another process, not the " + PrintableName(Name) +
                                                      " that was shown.");
    if (Raw.Name != Name)
        return Make(ResultCode::IdentityMismatch, "Nothing sent: pid " + std::to_string(Pid) + " is now " +
                                                      PrintableName(Raw.Name) + ", not " + PrintableName(Name) + ".");

    const int Signal = bKill ? SIGKILL : SIGTERM;
    if (PidfdSendSignal(Pidfd.Get(), Signal) == 0)
        return Make(ResultCode::Sent, std::string("Sent ") + (bKill ? "SIGKILL" : "SIGTERM") + " to " + Who + ".");
    const int Error = errno;
    if (Error == EPERM)
        return Make(ResultCode::PermissionDenied, "Not permitted to " + std::string(Verb) + " " + Who + ".");
    if (Error == ESRCH)
        return Make(ResultCode::NotFound, Who + " is no longer running.");
    return Make(ResultCode::Failed, "Could not " + std::string(Verb) + " " + Who + ": " + std::strerror(Error) + ".");
}
