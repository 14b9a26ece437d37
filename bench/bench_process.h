#pragma once
// Shared by the benchmarks that time an outside program (ffmpeg) beside our own code: the
// program started without a shell (its input from a pipe when it reads one), and the best of
// several timed runs.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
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

// Size bytes of Data into Fd, however many writes it takes; false when one fails.
inline bool WriteAll(int Fd, const void* Data, std::size_t Size)
{
    const char* Bytes = static_cast<const char*>(Data);
    while (Size > 0) {
        const ssize_t N = ::write(Fd, Bytes, Size);
        if (N <= 0)
            return false;
        Bytes += N;
        Size -= static_cast<std::size_t>(N);
    }
    return true;
}

// Runs Args[0] (looked up in PATH) with its standard input a pipe that Feed writes into (the
// pipe's end, for WriteAll), then closes it and waits; true when Feed and the program both
// succeeded.
inline bool RunProgramFed(std::vector<std::string> Args, const std::function<bool(int Fd)>& Feed)
{
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    int Pipe[2];
    if (::pipe2(Pipe, O_CLOEXEC) != 0)
        return false;
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_adddup2(&Actions, Pipe[0], 0);
    pid_t Pid = 0;
    const int Spawned = ::posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    ::close(Pipe[0]);
    if (Spawned != 0) {
        ::close(Pipe[1]);
        return false;
    }
    const bool bFed = Feed(Pipe[1]);
    ::close(Pipe[1]);
    int Status = 0;
    return ::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0 && bFed;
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
