#pragma once
// Shared by the benchmarks that time our code against a command-line tool (ls, ps, top) in
// one run: the median of timed runs after one untimed warm-up, and the tool run with its
// output drained through a pipe.
#include <algorithm>
#include <chrono>
#include <functional>
#include <initializer_list>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace listing_bench {

inline double MedianMs(const std::function<void()>& Work, int Runs)
{
    Work(); // warm-up, not timed
    std::vector<double> Times;
    for (int Run = 0; Run < Runs; ++Run) {
        const auto Start = std::chrono::steady_clock::now();
        Work();
        Times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - Start).count());
    }
    std::sort(Times.begin(), Times.end());
    return Times[Times.size() / 2];
}

// Runs the program Args[0] (looked up in PATH) with Args, reading all it writes as a caller
// reading a pipe would.
inline void RunDrained(std::initializer_list<const char*> Args)
{
    std::vector<char*> Argv;
    for (const char* Arg : Args)
        Argv.push_back(const_cast<char*>(Arg));
    Argv.push_back(nullptr);
    int Ends[2];
    if (::pipe2(Ends, O_CLOEXEC) != 0)
        return;
    const pid_t Child = ::fork();
    if (Child == 0) {
        ::dup2(Ends[1], STDOUT_FILENO);
        ::execvp(Argv[0], Argv.data());
        ::_exit(127);
    }
    ::close(Ends[1]);
    char Buffer[16384];
    while (::read(Ends[0], Buffer, sizeof(Buffer)) > 0) {
    }
    ::close(Ends[0]);
    ::waitpid(Child, nullptr, 0);
}

} // namespace listing_bench
