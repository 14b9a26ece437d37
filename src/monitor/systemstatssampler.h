#pragma once
// System statistics: one current snapshot of the machine (CPU, memory, disks, network,
// filesystems, processes, CPU package power and rolling histories) that two background
// threads keep fresh, so readers never touch /proc themselves. Readers take copies under the
// sampler's mutex. Every kernel path is built from SystemRoots (services/system_roots.h).
//
// Sections, in order: [Records], [SystemStatsSampler]

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "monitor/cpu_power_rapl.h"

// ----
// [Records]
// ----

struct SystemCpuCoreStats
{
    std::string Name; // "cpu" and the CPU's index, from 0
    double UsagePercent = 0.0;
};

// KiB as the kernel prints them.
struct SystemMemoryStats
{
    std::uint64_t MemTotalKb = 0;
    std::uint64_t MemAvailableKb = 0;
    std::uint64_t MemFreeKb = 0;
    std::uint64_t CachedKb = 0;
    std::uint64_t BuffersKb = 0;
    std::uint64_t SwapTotalKb = 0;
    std::uint64_t SwapFreeKb = 0;
};

struct SystemDiskStats
{
    std::string Name; // block device
    double ReadBytesPerSec = 0.0;
    double WriteBytesPerSec = 0.0;
};

struct SystemNetworkInterfaceStats
{
    std::string Name;
    double RxBytesPerSec = 0.0;
    double TxBytesPerSec = 0.0;
};

struct SystemFilesystemStats
{
    std::string MountPoint; // with the kernel's escapes decoded
    std::string FsType;
    std::uint64_t TotalBytes = 0;
    std::uint64_t AvailableBytes = 0; // to unprivileged users
};

struct SystemProcessStats
{
    int Pid = 0;
    std::string Name;
    std::string User;
    char State = '?'; // the kernel's one-letter state
    double CpuPercent = 0.0;
    double MemPercent = 0.0;
    std::uint64_t RssKb = 0;
    // Clock ticks after boot at which the process started (/proc/<pid>/stat field 22); with
    // the pid it names one process, as a pid alone may be reused. 0 when not read.
    std::uint64_t StartTime = 0;
};

struct SystemCpuSummaryStats
{
    double CpuTotalPercent = 0.0;
    double CpuTemperatureC = -1.0;
    double CpuFrequencyMHz = -1.0;
    double CpuPowerWatts = -1.0;
};

// One sample of the whole machine. Time stamps are MonotonicSeconds; -1 marks a CPU figure
// that is not available.
struct SystemStatsSnapshot
{
    double TimestampSeconds = 0.0; // last change; 0 = never sampled
    double ProcessTimestampSeconds = 0.0;
    double CpuTotalPercent = 0.0;
    double CpuTemperatureC = -1.0;
    double CpuFrequencyMHz = -1.0;
    double CpuPowerWatts = -1.0;
    double LoadAverage1 = 0.0;
    double LoadAverage5 = 0.0;
    double LoadAverage15 = 0.0;
    double UptimeSeconds = 0.0;
    int ProcessCount = 0;
    int RunningProcessCount = 0;
    std::vector<SystemCpuCoreStats> CpuCores; // the kernel's order
    SystemMemoryStats Memory;
    double DiskReadBytesPerSec = 0.0;
    double DiskWriteBytesPerSec = 0.0;
    double NetworkRxBytesPerSec = 0.0;
    double NetworkTxBytesPerSec = 0.0;
    std::vector<SystemDiskStats> Disks;                          // the busiest, at most 6
    std::vector<SystemNetworkInterfaceStats> NetworkInterfaces;  // the busiest, at most 6
    std::vector<SystemFilesystemStats> Filesystems;
    std::vector<SystemProcessStats> Processes; // in the order the table was read
    std::vector<SystemProcessStats> ProcessesByCpu;
    std::vector<SystemProcessStats> ProcessesByMemory;
    std::vector<SystemProcessStats> ProcessesByPid;
    std::vector<SystemProcessStats> ProcessesByName;
    std::deque<double> CpuHistory;
    std::deque<double> MemoryHistory;
    std::deque<double> DiskReadHistory;
    std::deque<double> DiskWriteHistory;
    std::deque<double> NetworkRxHistory;
    std::deque<double> NetworkTxHistory;
    std::string Status;
};

// ----
// [SystemStatsSampler]
// ----

class SystemStatsSampler
{
public:
    // One line of /proc/stat, in clock ticks.
    struct CpuTimes
    {
        std::uint64_t User = 0;
        std::uint64_t Nice = 0;
        std::uint64_t System = 0;
        std::uint64_t Idle = 0;
        std::uint64_t Iowait = 0;
        std::uint64_t Irq = 0;
        std::uint64_t SoftIrq = 0;
        std::uint64_t Steal = 0;
        std::uint64_t Guest = 0;
        std::uint64_t GuestNice = 0;
    };

    // Bytes since boot.
    struct DiskTotals
    {
        std::uint64_t ReadBytes = 0;
        std::uint64_t WriteBytes = 0;
    };

    struct NetTotals
    {
        std::uint64_t RxBytes = 0;
        std::uint64_t TxBytes = 0;
    };

    // What one process's files yield.
    struct ProcessRaw
    {
        int Pid = 0;
        std::string Name;
        char State = '?';
        std::uint64_t CpuTicks = 0; // user plus system time
        std::uint64_t RssKb = 0;
        std::uint32_t Uid = 0;
        std::uint64_t KernelFlags = 0; // the stat file's flags word (PF_KTHREAD marks kernel threads)
        std::uint64_t StartTime = 0;   // clock ticks after boot (field 22); 0 when the line is short
    };

    SystemStatsSampler() = default;
    ~SystemStatsSampler();
    SystemStatsSampler(const SystemStatsSampler&) = delete;
    SystemStatsSampler& operator=(const SystemStatsSampler&) = delete;

    // ---- Life cycle ----
    // Starts the statistics worker and the CPU worker (once; always true).
    bool Start();
    // Stops and joins both threads.
    void Stop();
    // Start when the sampler is not running (also after a worker failure); false otherwise.
    bool RestartIfStopped();
    bool IsRunning() const { return bRunning; }
    bool IsWorkerAlive() const { return bWorkerAlive; }

    // ---- Settings ----
    // Full samples: 100 to 5000 ms (500 by default).
    void SetSampleInterval(std::chrono::milliseconds Interval);
    std::chrono::milliseconds GetSampleInterval() const;
    // Fast CPU samples: 50 to 1000 ms (100 by default).
    void SetCpuSampleInterval(std::chrono::milliseconds Interval);
    std::chrono::milliseconds GetCpuSampleInterval() const;
    // In fast CPU mode the CPU worker samples the CPU load between full samples.
    void SetFastCpuMode(bool bEnabled);
    bool GetFastCpuMode() const;

    // ---- Readers (any thread; copies) ----
    SystemStatsSnapshot Snapshot() const;
    std::vector<SystemProcessStats> ProcessSnapshot() const;
    SystemCpuSummaryStats CpuSummarySnapshot() const;
    // False (Out untouched) when nothing was sampled yet or the snapshot still has the time
    // stamp the caller holds; the process lists are copied only when the table changed.
    bool SnapshotIfChanged(double PreviousTimestampSeconds, SystemStatsSnapshot& Out) const;
    // +infinity before the first sample.
    double SecondsSinceLastSample() const;

    // The monotonic clock in seconds; every time stamp of the sampler uses it.
    static double MonotonicSeconds();
    // Appends a finite Value, then drops the oldest values beyond Limit.
    static void PushHistory(std::deque<double>& History, double Value, std::size_t Limit);

private:
    friend struct SystemStatsSamplerTestAccess;

    void WorkerLoop();
    void CpuWorkerLoop();
    // One full sample, published at its end; one fast CPU sample.
    void SampleOnce();
    void SampleCpuOnly();
    void SetSamplerStatus(const std::string& Status, bool bUpdateTimestamp);
    // CPU package power: the energy counters, else the power helper program when no package
    // domain is available; -1 when neither gives a figure this time.
    double ReadCpuPowerWatts(double NowSeconds);
    // The power helper (statistics worker thread only, or Start and Stop while no worker
    // runs): started at most every 5 s; stopped and reaped on any protocol failure.
    bool StartCpuPowerHelper(double NowSeconds);
    double ReadCpuPowerFromHelper(double NowSeconds);
    void StopCpuPowerHelper();

    // The process table (statistics worker thread only): rows in /proc order, at most 2048,
    // CPU shares against the previous read; user names are looked up once per uid.
    std::vector<SystemProcessStats> ReadProcesses(double DeltaSeconds, std::uint64_t DeltaTotalCpuTicks,
                                                  std::uint64_t MemTotalKb);
    std::string UserNameForUid(std::uint32_t Uid);

    std::atomic<bool> bRunning{false};
    std::atomic<bool> bWorkerAlive{false};
    std::atomic<bool> bCpuWorkerAlive{false};
    std::thread Worker;
    std::thread CpuWorker;
    // Guards Current, the two intervals and bFastCpuMode.
    mutable std::mutex Mutex;
    // Guards the CPU tick bookkeeping shared by both threads; never held while Mutex is taken.
    std::mutex CpuMutex;
    SystemStatsSnapshot Current;
    std::chrono::milliseconds SampleInterval{500};
    std::chrono::milliseconds CpuSampleInterval{100};
    bool bFastCpuMode = false;
    std::size_t HistoryLimit = 1200;
    std::vector<CpuTimes> PreviousCpuTimes; // aggregate line first
    std::uint64_t PreviousTotalCpuTicks = 0;
    std::uint64_t PreviousProcessTotalCpuTicks = 0;
    std::unordered_map<int, std::uint64_t> PreviousProcessTicks;
    DiskTotals PreviousDiskTotals;
    NetTotals PreviousNetTotals;
    std::unordered_map<std::string, DiskTotals> PreviousDiskCounters;
    std::unordered_map<std::string, NetTotals> PreviousNetCounters;
    double PreviousIoTimestamp = 0.0; // 0 = none yet
    std::map<std::uint32_t, std::string> UserNameCache;
    tarvik::cpu_power::RaplReader CpuPowerReader;
    int CpuPowerHelperFd = -1;
    int CpuPowerHelperPid = -1;
    double CpuPowerHelperLastAttemptSeconds = 0.0;
};
