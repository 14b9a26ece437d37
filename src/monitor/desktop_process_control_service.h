#pragma once
// The policy behind the process viewer's TERM and KILL buttons. A request names the process
// as the list showed it (pid, start time and display name); the service refuses the processes
// that must never be signalled from the desktop, checks that the pid still belongs to the
// process that started at that time under that name and signals it through a pidfd, so a pid
// reused before or after the check cannot hit another process. One request sends at most one
// signal.

#include <cstdint>
#include <string>

class DesktopProcessControlService
{
public:
    enum class Action : int
    {
        Terminate = 0, // SIGTERM
        Kill = 1,      // SIGKILL
    };

    enum class ResultCode : int
    {
        Sent = 0,
        ProtectedProcess = 1, // pid 1 and below, the desktop itself, kernel threads
        IdentityMismatch = 2, // the pid now shows another start time or name
        PermissionDenied = 3,
        NotFound = 4,         // the process has ended
        Failed = 5,
    };

    struct Result
    {
        ResultCode Code = ResultCode::Failed;
        std::string Message; // one line for the user, naming the process and the outcome
    };

    DesktopProcessControlService();
    virtual ~DesktopProcessControlService() = default;

    // Whether and how the process Pid that started at StartTime (clock ticks after boot, as
    // the process list read it), shown as Name, gets the signal of RequestedAction.
    virtual Result Request(int Pid, std::uint64_t StartTime, const std::string& Name, Action RequestedAction) const;

    static const char* ResultCodeName(ResultCode Code);
    // "Name (pid N)" on one line, as the messages name a process.
    static std::string Describe(int Pid, const std::string& Name);

private:
    int OwnPid = 0; // the desktop's own process, taken once
};
