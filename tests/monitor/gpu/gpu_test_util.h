#pragma once
// Small helpers of the GPU telemetry tests: polling with a generous deadline (the machine may
// be loaded), sample counts, process lists and the output of a child command.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "monitor/nvml_gpu_monitor.h"

namespace gpu_test {

using namespace std::chrono_literals;

inline constexpr std::uint64_t kMiB = 1024 * 1024;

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

// Either monitor, with a device to find and not started: a new interval during a 3 s
// initial delay starts the delay over, so the first pass comes no sooner than a full delay
// after the request (a lower bound only, which a loaded machine cannot break).
inline void CheckNewIntervalRestartsTheDelay(GpuMonitorBase& Monitor)
{
    Monitor.SetInitialSampleDelay(3000ms);
    ASSERT_TRUE(Monitor.Start());
    std::this_thread::sleep_for(1000ms);
    const double Request = NowSeconds();
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= 1; }));
    const double First = Monitor.Snapshot()[0].Samples.front().TimestampSeconds;
    Monitor.Stop();
    EXPECT_GE(First, Request + 3.0 - 0.01);
}

// Either monitor, as above: a pause during a 10 s initial delay ends the thread at once and
// without a pass; resumed, the same histories grow on.
inline void CheckPauseDuringTheDelay(GpuMonitorBase& Monitor)
{
    Monitor.SetInitialSampleDelay(10000ms);
    ASSERT_TRUE(Monitor.Start());
    std::this_thread::sleep_for(200ms);
    const auto Before = std::chrono::steady_clock::now();
    Monitor.PauseSampling();
    EXPECT_LT(std::chrono::steady_clock::now() - Before, 8s); // not after the full delay
    EXPECT_EQ(SampleCount(Monitor), 0u);
    EXPECT_TRUE(Monitor.IsAvailable());
    Monitor.SetInitialSampleDelay(0ms);
    Monitor.SetSampleInterval(100ms);
    ASSERT_TRUE(Monitor.ResumeSampling());
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= 2; }));
    Monitor.PauseSampling();
    const std::size_t Paused = SampleCount(Monitor);
    ASSERT_TRUE(Monitor.ResumeSampling());
    ASSERT_TRUE(WaitFor([&] { return SampleCount(Monitor) >= Paused + 2; }));
    Monitor.Stop();
}

// Scenario with some keys replaced; an empty value removes the key (the stand-in library
// then answers "not supported", so the figure is missing). Keys it lacks are added.
inline std::string EditScenario(const std::string& Scenario, const std::map<std::string, std::string>& Changes)
{
    std::istringstream In(Scenario);
    std::string Out, Line;
    std::map<std::string, std::string> Left = Changes;
    while (std::getline(In, Line)) {
        const std::string Key = Line.substr(0, Line.find(' '));
        const auto It = Left.find(Key);
        if (It == Left.end()) {
            Out += Line + "\n";
            continue;
        }
        if (!It->second.empty())
            Out += Key + " " + It->second + "\n";
        Left.erase(It);
    }
    for (const auto& [Key, Value] : Left)
        if (!Value.empty())
            Out += Key + " " + Value + "\n";
    return Out;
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
