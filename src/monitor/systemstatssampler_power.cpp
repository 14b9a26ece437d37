// CPU package power for the statistics sampler: the powercap energy counters first, else a
// separate helper program ("tarvik_cpu_power_helper --fd 3") asked over a socket pair with
// one line per request ("sample" -> "power <watts>" or "unavailable"; "quit" ends it).
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cmath>
#include <csignal>
#include <string>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "monitor/systemstatssampler.h"
#include "monitor/systemstatssampler_internal.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kHelperName = "tarvik_cpu_power_helper";
constexpr double kStartThrottleSeconds = 5.0;
constexpr std::chrono::milliseconds kReplyBound{250};
constexpr std::size_t kMaxReplyLength = 96;
// How long a stop waits for a helper to leave on its own before killing it.
constexpr std::chrono::milliseconds kStopBound{200};

// The whole text, continued after partial sends; false on any failure but an interruption.
bool SendAll(int Fd, std::string_view Text)
{
    while (!Text.empty()) {
        const ssize_t Sent = ::send(Fd, Text.data(), Text.size(), MSG_NOSIGNAL);
        if (Sent < 0 && errno == EINTR)
            continue;
        if (Sent <= 0)
            return false;
        Text.remove_prefix(static_cast<std::size_t>(Sent));
    }
    return true;
}

bool IsExecutableFile(const fs::path& Path)
{
    std::error_code Error;
    return fs::is_regular_file(Path, Error) && ::access(Path.c_str(), X_OK) == 0;
}

// Waits for the child to end, at most kStopBound, then kills it; either way it is reaped.
void ReapHelper(pid_t Pid)
{
    const auto Deadline = std::chrono::steady_clock::now() + kStopBound;
    for (;;) {
        int Status = 0;
        const pid_t Ended = ::waitpid(Pid, &Status, WNOHANG);
        if (Ended == Pid || (Ended < 0 && errno != EINTR))
            return; // reaped, or not ours to wait for
        if (Ended < 0)
            continue;
        if (std::chrono::steady_clock::now() >= Deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(Pid, SIGKILL);
    int Status = 0;
    while (::waitpid(Pid, &Status, 0) < 0 && errno == EINTR) {
    }
}

// The forked child: only async-signal-safe calls from here on, on what the parent built.
[[noreturn]] void ExecHelper(int ParentEnd, int ChildEnd, const char* Path, char* const* Argv, int MaxFd)
{
    ::close(ParentEnd);
    if (ChildEnd == 3) {
        // dup2 onto itself would keep close-on-exec set.
        if (::fcntl(3, F_SETFD, 0) != 0)
            ::_exit(126);
    } else {
        if (::dup2(ChildEnd, 3) < 0)
            ::_exit(126);
        ::close(ChildEnd);
    }
    // Every other descriptor, however high, stays with us.
    if (::close_range(4, ~0U, 0) != 0)
        for (int Fd = 4; Fd < MaxFd; ++Fd)
            ::close(Fd);
    ::execv(Path, Argv);
    ::_exit(127);
}

} // namespace

namespace system_stats {

fs::path ResolveCpuPowerHelperPath()
{
    std::error_code Error;
    const fs::path Self = fs::read_symlink("/proc/self/exe", Error);
    if (Error || Self.empty())
        return {};
    const fs::path Folder = Self.parent_path();
    for (const fs::path& Candidate :
         {Folder / kHelperName, Folder.parent_path() / "libexec" / "tarvik" / kHelperName})
        if (IsExecutableFile(Candidate))
            return Candidate;
    return {};
}

PowerHelperReply InterpretPowerHelperReply(std::string_view Line)
{
    if (Line == "unavailable")
        return {-1.0, false};
    constexpr std::string_view kPower = "power ";
    if (Line.substr(0, kPower.size()) != kPower)
        return {-1.0, true};
    const std::string_view Number = Line.substr(kPower.size());
    double Watts = 0.0;
    const auto [End, Error] = std::from_chars(Number.data(), Number.data() + Number.size(), Watts);
    if (Error != std::errc() || End != Number.data() + Number.size())
        return {-1.0, true};
    // A negative or non-finite figure is no reading, but the helper itself works.
    if (!std::isfinite(Watts) || Watts < 0.0)
        return {-1.0, false};
    return {Watts, false};
}

} // namespace system_stats

double SystemStatsSampler::ReadCpuPowerWatts(double NowSeconds)
{
    double Watts = -1.0;
    if (CpuPowerReader.Sample(NowSeconds, Watts))
        return Watts;
    // Domains that gave no figure this time (the first reading, a refused wrap) are still
    // the source; the helper stands in only when there is no package domain at all.
    if (CpuPowerReader.HasDomains())
        return -1.0;
    return ReadCpuPowerFromHelper(NowSeconds);
}

bool SystemStatsSampler::StartCpuPowerHelper(double NowSeconds)
{
    if (CpuPowerHelperFd >= 0)
        return true;
    if (CpuPowerHelperLastAttemptSeconds > 0.0 && NowSeconds - CpuPowerHelperLastAttemptSeconds < kStartThrottleSeconds)
        return false;
    CpuPowerHelperLastAttemptSeconds = NowSeconds;
    const fs::path Path = system_stats::ResolveCpuPowerHelperPath();
    if (Path.empty())
        return false;

    // Everything the child needs is built here: after fork only async-signal-safe calls.
    std::string PathText = Path.string();
    std::string FdFlag = "--fd";
    std::string FdNumber = "3";
    const std::array<char*, 4> Argv{PathText.data(), FdFlag.data(), FdNumber.data(), nullptr};
    rlimit Limit{};
    int MaxFd = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &Limit) == 0 && Limit.rlim_cur != RLIM_INFINITY)
        MaxFd = static_cast<int>(std::min<rlim_t>(Limit.rlim_cur, 1 << 20));

    int Pair[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, Pair) != 0)
        return false;
    const pid_t Pid = ::fork();
    if (Pid < 0) {
        ::close(Pair[0]);
        ::close(Pair[1]);
        return false;
    }
    if (Pid == 0)
        ExecHelper(Pair[0], Pair[1], PathText.c_str(), Argv.data(), MaxFd);
    ::close(Pair[1]);
    CpuPowerHelperFd = Pair[0];
    CpuPowerHelperPid = Pid;
    return true;
}

double SystemStatsSampler::ReadCpuPowerFromHelper(double NowSeconds)
{
    if (!StartCpuPowerHelper(NowSeconds))
        return -1.0;
    if (!SendAll(CpuPowerHelperFd, "sample\n")) {
        StopCpuPowerHelper();
        return -1.0;
    }
    const auto Deadline = std::chrono::steady_clock::now() + kReplyBound;
    std::string Line;
    for (;;) {
        const auto Remaining =
            std::chrono::duration_cast<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
        if (Remaining < std::chrono::milliseconds(1)) {
            StopCpuPowerHelper();
            return -1.0;
        }
        pollfd Poll{CpuPowerHelperFd, POLLIN, 0};
        const int Ready = ::poll(&Poll, 1, static_cast<int>(Remaining.count()));
        if (Ready < 0 && errno == EINTR)
            continue;
        if (Ready <= 0) {
            StopCpuPowerHelper();
            return -1.0;
        }
        char Char = 0;
        const ssize_t Received = ::recv(CpuPowerHelperFd, &Char, 1, 0);
        if (Received < 0 && errno == EINTR)
            continue;
        if (Received <= 0) {
            StopCpuPowerHelper();
            return -1.0;
        }
        if (Char == '\n')
            break;
        if (Line.size() >= kMaxReplyLength) {
            StopCpuPowerHelper();
            return -1.0;
        }
        Line.push_back(Char);
    }
    const system_stats::PowerHelperReply Reply = system_stats::InterpretPowerHelperReply(Line);
    if (Reply.bStopHelper)
        StopCpuPowerHelper();
    return Reply.Watts;
}

void SystemStatsSampler::StopCpuPowerHelper()
{
    if (CpuPowerHelperFd >= 0) {
        SendAll(CpuPowerHelperFd, "quit\n");
        ::shutdown(CpuPowerHelperFd, SHUT_RDWR);
        ::close(CpuPowerHelperFd);
        CpuPowerHelperFd = -1;
    }
    if (CpuPowerHelperPid > 0) {
        ReapHelper(CpuPowerHelperPid);
        CpuPowerHelperPid = -1;
    }
}
