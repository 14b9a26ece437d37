#pragma once
// A child process of a process viewer test, for the process-control cases that signal real
// processes.
#include <chrono>
#include <csignal>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "monitor/systemstatssampler_internal.h"

extern char** environ;

namespace procview_test {

// A child running Argv, reaped by the destructor (killed first when still running).
class Child
{
public:
    explicit Child(std::vector<std::string> Argv)
    {
        std::vector<char*> Pointers;
        for (std::string& Word : Argv)
            Pointers.push_back(Word.data());
        Pointers.push_back(nullptr);
        if (::posix_spawnp(&Pid, Pointers[0], nullptr, nullptr, Pointers.data(), environ) != 0)
            Pid = -1;
    }
    ~Child()
    {
        if (Pid > 0 && !bReaped) {
            ::kill(Pid, SIGKILL);
            ::waitpid(Pid, nullptr, 0);
        }
    }
    pid_t Id() const { return Pid; }

    // The name the process list shows for it, once it is Expected (after its exec); the
    // last name read when that does not happen within a generous deadline.
    std::string WaitForName(const std::string& Expected) const
    {
        std::string Name;
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < Deadline) {
            system_stats::ProcessRaw Raw;
            if (system_stats::ReadProcessRaw(Pid, Raw))
                Name = Raw.Name;
            if (Name == Expected)
                break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return Name;
    }

    // Its start time as the process list reads it; 0 when it cannot be read.
    std::uint64_t StartTime() const
    {
        system_stats::ProcessRaw Raw;
        return system_stats::ReadProcessRaw(Pid, Raw) ? Raw.StartTime : 0;
    }

    // True when it has not ended (reaps it when it has, keeping its status).
    bool IsRunning()
    {
        if (bReaped)
            return false;
        const pid_t Done = ::waitpid(Pid, &Status, WNOHANG);
        bReaped = Done == Pid;
        return !bReaped;
    }
    // Waits for its end; the signal that ended it, 0 when it exited.
    int WaitForSignal()
    {
        if (!bReaped) {
            ::waitpid(Pid, &Status, 0);
            bReaped = true;
        }
        return WIFSIGNALED(Status) ? WTERMSIG(Status) : 0;
    }

private:
    pid_t Pid = -1;
    int Status = 0;
    bool bReaped = false;
};

} // namespace procview_test
