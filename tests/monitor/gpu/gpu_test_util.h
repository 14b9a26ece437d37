#pragma once
// Small helpers of the GPU telemetry tests: polling with a generous deadline (the machine may
// be loaded), sample counts, process lists and the output of a child command.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "monitor/nvml_gpu_monitor.h"

namespace gpu_test {

using namespace std::chrono_literals;

inline bool WaitFor(const std::function<bool()>& Done, std::chrono::seconds Limit = 60s)
{
    const auto Deadline = std::chrono::steady_clock::now() + Limit;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (Done())
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return Done();
}

// Samples of the first history (0 without one).
inline std::size_t SampleCount(const GpuMonitorBase& Monitor)
{
    const auto Histories = Monitor.Snapshot();
    return Histories.empty() ? 0 : Histories.front().Samples.size();
}

// The first history's processes as sorted (pid, bytes) pairs.
inline std::vector<std::pair<int, std::uint64_t>> Processes(const GpuMonitorBase& Monitor)
{
    std::vector<std::pair<int, std::uint64_t>> Seen;
    const auto Histories = Monitor.Snapshot();
    if (!Histories.empty())
        for (const GpuProcessMemory& Entry : Histories.front().ProcessMemory)
            Seen.push_back({Entry.Pid, Entry.VramUsedBytes});
    std::sort(Seen.begin(), Seen.end());
    return Seen;
}

// Calls Check with Snapshot and Status from a second thread, over and over, until the first
// history holds Passes samples; false when that takes more than a minute.
inline bool ReadWhileSampling(const GpuMonitorBase& Monitor, std::size_t Passes,
                              const std::function<void(const std::vector<GpuTelemetryHistory>&, const std::string&)>& Check)
{
    std::atomic<bool> bDone = false;
    std::thread Reader([&] {
        while (!bDone)
            Check(Monitor.Snapshot(), Monitor.Status());
    });
    const bool bReached = WaitFor([&] { return SampleCount(Monitor) >= Passes; });
    bDone = true;
    Reader.join();
    return bReached;
}

inline double NowSeconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

inline std::string RunCommand(const std::string& Command)
{
    std::string Output;
    if (FILE* Pipe = ::popen(Command.c_str(), "r")) {
        char Buffer[256];
        while (std::fgets(Buffer, sizeof Buffer, Pipe))
            Output += Buffer;
        ::pclose(Pipe);
    }
    return Output;
}

} // namespace gpu_test
