/*
 * Builds a repeatable machine state out of constants and loop indices, with no sampling, so each
 * build hands the view the same figures. BusySnapshot makes the system half and BusyGpu the video
 * card half; InstallBusyScene writes both straight into the view through its test access and then
 * derives the video memory per process. The halves are joined by process id alone: both compute it
 * as 1 + i * 7 and must be given the same process count.
 */
#pragma once
// A busy machine for the process viewer's picture and its frame-time benchmark: 16 cores,
// swap in use, six disks and interfaces, the given number of processes with the sampler's
// four orders, full histories, and one GPU with 6000 samples and per-process video memory.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "monitor/gpu_monitor.h"
#include "monitor/systemstatssampler.h"
#include "procview_access.h"

namespace procview_test {

// The memory totals must be set before the process loop, which divides by them, and the process
// table must be complete before its four sorted copies are taken. A count of 0 leaves those tables
// empty.
inline SystemStatsSnapshot BusySnapshot(int Processes)
{
    SystemStatsSnapshot S;
    S.TimestampSeconds = 100.0;
    S.ProcessTimestampSeconds = 100.0;
    S.CpuTotalPercent = 37.5;
    S.CpuTemperatureC = 61.0;
    S.CpuFrequencyMHz = 4200.0;
    S.CpuPowerWatts = 48.3;
    S.LoadAverage1 = 3.21;
    S.LoadAverage5 = 2.75;
    S.LoadAverage15 = 2.02;
    // 3 days, 5 hours and 17 minutes: 259200 + 18000 + 1020 = 278220 seconds.
    S.UptimeSeconds = 3 * 86400 + 5 * 3600 + 17 * 60;
    S.ProcessCount = Processes;
    S.RunningProcessCount = 4;
    for (int i = 0; i < 16; ++i)
        S.CpuCores.push_back({"cpu" + std::to_string(i), std::fmod(i * 23.0, 100.0)});
    // The fields count kB, so 32ull << 20 is 32 GiB. Swap shows 1 GiB used, 8 total less 7 free.
    S.Memory = {.MemTotalKb = 32ull << 20, .MemAvailableKb = 19ull << 20, .MemFreeKb = 9ull << 20,
                .CachedKb = 8ull << 20, .BuffersKb = 1ull << 20, .SwapTotalKb = 8ull << 20, .SwapFreeKb = 7ull << 20};
    S.DiskReadBytesPerSec = 52.0 * 1024 * 1024;
    S.DiskWriteBytesPerSec = 3.5 * 1024 * 1024;
    S.NetworkRxBytesPerSec = 1.2 * 1024 * 1024;
    S.NetworkTxBytesPerSec = 96.0 * 1024;
    const char* const Disks[] = {"nvme0n1", "nvme1n1", "sda", "sdb", "sdc", "dm-0"};
    const char* const Interfaces[] = {"enp5s0", "wlp4s0", "lo", "docker0", "virbr0", "tun0"};
    for (int i = 0; i < 6; ++i) {
        S.Disks.push_back({Disks[i], 1.0e6 / (i + 1), 2.0e5 / (i + 1)});
        S.NetworkInterfaces.push_back({Interfaces[i], 5.0e5 / (i + 1), 4.0e4 / (i + 1)});
    }
    for (int i = 0; i < Processes; ++i) {
        SystemProcessStats P;
        // Ids run 1, 8, 15 and so on: unique and rising, so the table is in pid order as built.
        P.Pid = 1 + i * 7;
        // Each fifth process shares one name, which gives the name order long runs of equal keys.
        P.Name = i % 5 == 0 ? "chromium --type=renderer" : "worker-" + std::to_string(i);
        P.User = i % 3 == 0 ? "root" : "someone";
        P.State = i % 11 == 0 ? 'R' : 'S';
        P.CpuPercent = std::fmod(i * 1.37, 25.0);
        // The remainder scatters the sizes, so memory order differs from pid order: i = 1 gives
        // 8919 kB, i = 114 wraps round to 3766 kB.
        P.RssKb = std::uint64_t(1000 + (i * 7919) % 900000);
        P.MemPercent = double(P.RssKb) / double(S.Memory.MemTotalKb) * 100.0;
        S.Processes.push_back(P);
    }
    S.ProcessesByCpu = S.Processes;
    std::sort(S.ProcessesByCpu.begin(), S.ProcessesByCpu.end(),
              [](const SystemProcessStats& A, const SystemProcessStats& B) { return A.CpuPercent > B.CpuPercent; });
    S.ProcessesByMemory = S.Processes;
    std::sort(S.ProcessesByMemory.begin(), S.ProcessesByMemory.end(),
              [](const SystemProcessStats& A, const SystemProcessStats& B) { return A.RssKb > B.RssKb; });
    // Needs no sort, as the ids were generated in rising order.
    S.ProcessesByPid = S.Processes;
    S.ProcessesByName = S.Processes;
    std::sort(S.ProcessesByName.begin(), S.ProcessesByName.end(),
              [](const SystemProcessStats& A, const SystemProcessStats& B) { return A.Name < B.Name; });
    // 1200 points 0.05 apart cover t from 0 to 59.95. The rates use 1 + sin or 1 + cos, which
    // keeps them from going below zero.
    for (int i = 0; i < 1200; ++i) {
        const double t = i * 0.05;
        S.CpuHistory.push_back(35.0 + 25.0 * std::sin(t));
        S.MemoryHistory.push_back(40.0 + 2.0 * std::sin(t * 0.1));
        S.DiskReadHistory.push_back(5.0e7 * (1.0 + std::sin(t * 0.7)));
        S.DiskWriteHistory.push_back(3.0e6 * (1.0 + std::cos(t * 0.3)));
        S.NetworkRxHistory.push_back(1.0e6 * (1.0 + std::sin(t * 0.2)));
        S.NetworkTxHistory.push_back(1.0e5 * (1.0 + std::cos(t * 0.5)));
    }
    S.Status = "Sampling /proc and /sys/block every 500 ms";
    return S;
}

inline std::vector<GpuTelemetryHistory> BusyGpu(int Processes)
{
    GpuTelemetryHistory H;
    H.Device.Name = "AMD Radeon RX 7900 XTX";
    for (int i = 0; i < 6000; ++i) {
        const double t = i * 0.05;
        GpuTelemetrySample S;
        S.TimestampSeconds = t;
        // Swings between 10 and 90 percent; the conversion to int drops the fraction.
        S.GpuUtilizationPercent = int(50 + 40 * std::sin(t));
        S.MemoryUtilizationPercent = 20;
        S.VramTotalBytes = 24ull << 30;
        // Between 4 and 8 GiB of the 24 GiB total.
        S.VramUsedBytes = std::uint64_t((6.0 + 2.0 * std::sin(t * 0.1)) * double(1ull << 30));
        S.TemperatureC = int(60 + 8 * std::sin(t * 0.3));
        S.FanPercent = 35;
        S.PowerWatts = 210.0 + 60.0 * std::sin(t);
        S.PowerLimitWatts = 355.0;
        S.GraphicsClockMHz = 2500;
        S.SmClockMHz = -1;
        S.MemoryClockMHz = 1250;
        S.PerformanceState = 0;
        S.FrameTimeMs = 7.0 + std::sin(t * 2.0);
        H.Samples.push_back(S);
    }
    // Each ninth process holds video memory, under the id BusySnapshot gave it: i = 0 is pid 1
    // with 64 MiB, i = 9 is pid 64 with 73 MiB.
    for (int i = 0; i < Processes; i += 9)
        H.ProcessMemory.push_back({1 + i * 7, std::uint64_t(64 + i) << 20});
    return {H};
}

// The busy machine as the view's copies, with the video memory per process summed as
// RefreshData sums it.
inline void InstallBusyScene(DOZazView& View, int Processes)
{
    DOZazViewTestAccess::Snapshot(View) = BusySnapshot(Processes);
    DOZazViewTestAccess::GpuHistories(View) = BusyGpu(Processes);
    DOZazViewTestAccess::GpuStatus(View) = "AMD sysfs active: 1 Radeon GPU(s).";
    auto& Vram = DOZazViewTestAccess::GpuProcessVram(View);
    // Without the clear, a second install on the same view would add its bytes to the first one's.
    // The loop reads the histories back from the view, so they have to be installed before it.
    Vram.clear();
    for (const GpuProcessMemory& Entry : DOZazViewTestAccess::GpuHistories(View)[0].ProcessMemory)
        Vram[Entry.Pid] += Entry.VramUsedBytes;
}

} // namespace procview_test
