#pragma once
// A save run in a forked child whose files may grow to Limit bytes, SIGXFSZ ignored so the
// write fails with EFBIG instead of killing it: a write stopped midway, for real.
#include <csignal>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace video_test {

struct LimitedSave
{
    bool bSaved = true;
    std::string Error;
};

// Save runs in the child only; its message comes back through a pipe.
inline LimitedSave SaveUnderFileSizeLimit(rlim_t Limit, const std::function<bool(std::string*)>& Save)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return {true, "no pipe"};
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::close(Pipe[0]);
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit Cap{Limit, Limit};
        std::string Error;
        const bool bSaved = ::setrlimit(RLIMIT_FSIZE, &Cap) == 0 && Save(&Error);
        const std::string Report = (bSaved ? "1" : "0") + Error;
        [[maybe_unused]] const ssize_t Written = ::write(Pipe[1], Report.data(), Report.size());
        ::_exit(0);
    }
    ::close(Pipe[1]);
    std::string Report;
    char Buffer[512];
    for (ssize_t N; (N = ::read(Pipe[0], Buffer, sizeof(Buffer))) > 0;)
        Report.append(Buffer, static_cast<std::size_t>(N));
    ::close(Pipe[0]);
    int Status = 0;
    ::waitpid(Child, &Status, 0);
    if (Report.empty() || !WIFEXITED(Status))
        return {true, "the child did not report"};
    return {Report[0] == '1', Report.substr(1)};
}

} // namespace video_test
