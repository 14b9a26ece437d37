#pragma once
// Shared by the benchmarks that time an outside program (ffmpeg) beside our own code: the
// program started without a shell, and the best of several timed runs.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

// Runs Args[0] (looked up in PATH) with Args and waits; true when it exited with 0.
inline bool RunProgram(std::vector<std::string> Args)
{
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    pid_t Pid = 0;
    if (::posix_spawnp(&Pid, Argv[0], nullptr, nullptr, Argv.data(), environ) != 0)
        return false;
    int Status = 0;
    return ::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

// ffmpeg's quiet, non-interactive command line around Args.
inline std::vector<std::string> FfmpegArgs(std::vector<std::string> Args)
{
    Args.insert(Args.begin(), {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y"});
    return Args;
}

// The shortest of Runs timed calls of Work, in seconds; -1 when a call fails.
template <typename F> double BestSeconds(int Runs, F&& Work)
{
    double Best = 1e30;
    for (int Run = 0; Run < Runs; ++Run) {
        const auto Start = std::chrono::steady_clock::now();
        if (!Work())
            return -1.0;
        Best = std::min(Best, std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count());
    }
    return Best;
}

} // namespace bench
