// The statistics sampler's life cycle, its two threads and the order in which one full
// sample reads and combines the kernel figures.
#include "monitor/systemstatssampler.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <limits>

#include "monitor/systemstatssampler_internal.h"

namespace {

// Applied separately to the disk list and the network list, after sorting, so the busiest devices
// remain.
constexpr std::size_t kMaxListedDevices = 6;

// Sleeps in slices until the deadline or until the sampler is told to stop, so that Stop
// waits at most one slice plus the sample in progress.
void SleepUntil(std::chrono::steady_clock::time_point Deadline, const std::atomic<bool>& bRunning,
                std::chrono::milliseconds Slice)
{
    // The flag is read again after every slice, which is what lets Stop cut a long wait short.
    while (bRunning) {
        const auto Now = std::chrono::steady_clock::now();
        if (Now >= Deadline)
            return;
        // The shorter of a slice and the time left: with 20 ms slices and 5 ms to go it sleeps 5
        // ms. The duration type is spelled out because std::min needs both arguments in one type.
        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(Slice, Deadline - Now));
    }
}

// Per-second rate between two readings of a growing counter: 3,000,000 after 1,000,000 over 2 s
// gives 1,000,000. A counter that went backwards gives 0, since the unsigned difference would wrap
// to a huge number. Elapsed must be above zero.
double Rate(std::uint64_t Now, std::uint64_t Previous, double Elapsed)
{
    return Now >= Previous ? static_cast<double>(Now - Previous) / Elapsed : 0.0;
}

} // namespace

using namespace system_stats;

// Destroying a std::thread that is still joinable ends the program, so both workers are joined
// first.
SystemStatsSampler::~SystemStatsSampler()
{
    Stop();
}

// Returns true both when already running and when newly started. A worker that ended by itself
// leaves its thread joinable, and assigning to a joinable std::thread ends the program, hence the
// joins before the new threads. Histories and counter baselines are kept, so the first rates after
// a restart average over the pause.
bool SystemStatsSampler::Start()
{
    if (bRunning)
        return true;
    if (Worker.joinable())
        Worker.join();
    if (CpuWorker.joinable())
        CpuWorker.join();
    CpuPowerReader.Reset();
    StopCpuPowerHelper(); // no worker runs here
    CpuPowerHelperLastAttemptSeconds = 0.0;
    {
        // SampleOnce replaces the power only with a reading of 0 or more, so without this the last
        // figure of the previous run would stay on show.
        std::lock_guard<std::mutex> Lock(Mutex);
        Current.CpuPowerWatts = -1.0;
    }
    // Set before the threads exist, because both loops test it first and would end at once.
    bRunning = true;
    Worker = std::thread(&SystemStatsSampler::WorkerLoop, this);
    CpuWorker = std::thread(&SystemStatsSampler::CpuWorkerLoop, this);
    return true;
}

// The flag is cleared before the joins, which would otherwise wait forever. The helper is stopped
// only when neither worker runs. A second call finds nothing to join. Must not be called from a
// worker, which cannot join itself.
void SystemStatsSampler::Stop()
{
    bRunning = false;
    if (Worker.joinable())
        Worker.join();
    if (CpuWorker.joinable())
        CpuWorker.join();
    StopCpuPowerHelper();
}

// True means that this call started the sampler; false means it was already running, where Start
// would return true.
bool SystemStatsSampler::RestartIfStopped()
{
    return bRunning ? false : Start();
}

// Clamped to 100 to 5000 ms, so 20 becomes 100. A wait in progress keeps its old deadline; the new
// value counts from the end of the next sample.
void SystemStatsSampler::SetSampleInterval(std::chrono::milliseconds Interval)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    SampleInterval = std::clamp(Interval, std::chrono::milliseconds(100), std::chrono::milliseconds(5000));
}

std::chrono::milliseconds SystemStatsSampler::GetSampleInterval() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return SampleInterval;
}

// Clamped to 50 to 1000 ms. Used only in fast mode, from the CPU worker's next turn.
void SystemStatsSampler::SetCpuSampleInterval(std::chrono::milliseconds Interval)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    CpuSampleInterval = std::clamp(Interval, std::chrono::milliseconds(50), std::chrono::milliseconds(1000));
}

std::chrono::milliseconds SystemStatsSampler::GetCpuSampleInterval() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return CpuSampleInterval;
}

// The CPU worker notices the change on its next turn, while a full sample in progress finishes in
// the mode it began with.
void SystemStatsSampler::SetFastCpuMode(bool bEnabled)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    bFastCpuMode = bEnabled;
}

bool SystemStatsSampler::GetFastCpuMode() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return bFastCpuMode;
}

SystemStatsSnapshot SystemStatsSampler::Snapshot() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Current;
}

std::vector<SystemProcessStats> SystemStatsSampler::ProcessSnapshot() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Current.Processes;
}

// All four figures come from one locked state and so belong together, without the cost of copying
// the process table.
SystemCpuSummaryStats SystemStatsSampler::CpuSummarySnapshot() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return {Current.CpuTotalPercent, Current.CpuTemperatureC, Current.CpuFrequencyMHz, Current.CpuPowerWatts};
}

// The caller passes the time stamp of its last copy and reuses the same Out. On false, before the
// first sample or with an unchanged stamp, Out is untouched. Fields are copied one by one so that
// the process lists can be skipped; a field left out here keeps the caller's old value.
bool SystemStatsSampler::SnapshotIfChanged(double PreviousTimestampSeconds, SystemStatsSnapshot& Out) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (Current.TimestampSeconds <= 0.0 || Current.TimestampSeconds == PreviousTimestampSeconds)
        return false;
    const SystemStatsSnapshot& C = Current;
    Out.TimestampSeconds = C.TimestampSeconds;
    Out.CpuTotalPercent = C.CpuTotalPercent;
    Out.CpuTemperatureC = C.CpuTemperatureC;
    Out.CpuFrequencyMHz = C.CpuFrequencyMHz;
    Out.CpuPowerWatts = C.CpuPowerWatts;
    Out.LoadAverage1 = C.LoadAverage1;
    Out.LoadAverage5 = C.LoadAverage5;
    Out.LoadAverage15 = C.LoadAverage15;
    Out.UptimeSeconds = C.UptimeSeconds;
    Out.ProcessCount = C.ProcessCount;
    Out.RunningProcessCount = C.RunningProcessCount;
    Out.CpuCores = C.CpuCores;
    Out.Memory = C.Memory;
    Out.DiskReadBytesPerSec = C.DiskReadBytesPerSec;
    Out.DiskWriteBytesPerSec = C.DiskWriteBytesPerSec;
    Out.NetworkRxBytesPerSec = C.NetworkRxBytesPerSec;
    Out.NetworkTxBytesPerSec = C.NetworkTxBytesPerSec;
    Out.Disks = C.Disks;
    Out.NetworkInterfaces = C.NetworkInterfaces;
    Out.Filesystems = C.Filesystems;
    Out.CpuHistory = C.CpuHistory;
    Out.MemoryHistory = C.MemoryHistory;
    Out.DiskReadHistory = C.DiskReadHistory;
    Out.DiskWriteHistory = C.DiskWriteHistory;
    Out.NetworkRxHistory = C.NetworkRxHistory;
    Out.NetworkTxHistory = C.NetworkTxHistory;
    Out.Status = C.Status;
    // The process table is copied only when it changed since the caller's copy.
    if (Out.ProcessTimestampSeconds != C.ProcessTimestampSeconds) {
        // Stored together with the lists so that the next call can tell they are current. Fast CPU
        // samples move only the general time stamp, so they cause no copy of the table.
        Out.ProcessTimestampSeconds = C.ProcessTimestampSeconds;
        Out.Processes = C.Processes;
        Out.ProcessesByCpu = C.ProcessesByCpu;
        Out.ProcessesByMemory = C.ProcessesByMemory;
        Out.ProcessesByPid = C.ProcessesByPid;
        Out.ProcessesByName = C.ProcessesByName;
    }
    return true;
}

// Infinity before the first sample, so that any age limit counts as exceeded. The clock is read
// before locking, so a sample stored during the wait can be newer than Now; the lower bound of 0
// covers that. CPU-only samples and reported errors also move the stamp.
double SystemStatsSampler::SecondsSinceLastSample() const
{
    const double Now = MonotonicSeconds();
    std::lock_guard<std::mutex> Lock(Mutex);
    if (Current.TimestampSeconds <= 0.0)
        return std::numeric_limits<double>::infinity();
    return std::max(0.0, Now - Current.TimestampSeconds);
}

// NaN and infinite values are not stored, but the length is still trimmed. The caller passes
// either its own copy or Current with Mutex held, as no lock is taken here.
void SystemStatsSampler::PushHistory(std::deque<double>& History, double Value, std::size_t Limit)
{
    if (std::isfinite(Value))
        History.push_back(Value);
    while (History.size() > Limit)
        History.pop_front();
}

// Moving the time stamp makes SnapshotIfChanged deliver the new status to readers that poll; the
// figures stay as they were. Takes Mutex, so the caller must not hold it.
void SystemStatsSampler::SetSamplerStatus(const std::string& Status, bool bUpdateTimestamp)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (bUpdateTimestamp)
        Current.TimestampSeconds = MonotonicSeconds();
    Current.Status = Status;
}

// The inner handlers turn a failed sample into a status and let the loop go on. The outer one
// catches what they themselves throw, since an exception leaving a thread function ends the
// program.
void SystemStatsSampler::WorkerLoop()
{
    bWorkerAlive = true;
    try {
        while (bRunning) {
            try {
                SampleOnce();
            } catch (const std::exception& Error) {
                SetSamplerStatus(std::string("DOZaz sampler error: ") + Error.what(), true);
            } catch (...) {
                SetSamplerStatus("DOZaz sampler error: unknown exception", true);
            }
            // Counted from the end of the sample: a 200 ms sample at an interval of 1000 ms starts
            // every 1200 ms.
            const auto Deadline = std::chrono::steady_clock::now() + GetSampleInterval();
            SleepUntil(Deadline, bRunning, std::chrono::milliseconds(20));
        }
    } catch (...) {
        try {
            SetSamplerStatus("DOZaz sampler worker stopped unexpectedly", true);
        } catch (...) {
        }
    }
    bWorkerAlive = false;
    // Also lets Start and RestartIfStopped see that new threads are needed.
    bRunning = false; // the CPU worker ends with it
}

// Outside fast mode this only looks at the flag every 100 ms. When it ends through an exception it
// leaves bRunning set, so full sampling continues.
void SystemStatsSampler::CpuWorkerLoop()
{
    bCpuWorkerAlive = true;
    try {
        while (bRunning) {
            bool bFast = false;
            std::chrono::milliseconds Wait(100);
            {
                // The settings are copied and the lock released before sampling, because
                // SampleCpuOnly takes the same non-recursive mutex.
                std::lock_guard<std::mutex> Lock(Mutex);
                bFast = bFastCpuMode;
                if (bFast)
                    Wait = CpuSampleInterval;
            }
            if (bFast) {
                try {
                    SampleCpuOnly();
                } catch (const std::exception& Error) {
                    SetSamplerStatus(std::string("DOZaz fast CPU sampler error: ") + Error.what(), true);
                } catch (...) {
                    SetSamplerStatus("DOZaz fast CPU sampler error: unknown exception", true);
                }
            }
            SleepUntil(std::chrono::steady_clock::now() + Wait, bRunning, std::chrono::milliseconds(10));
        }
    } catch (...) {
        try {
            SetSamplerStatus("DOZaz fast CPU sampler worker stopped unexpectedly", true);
        } catch (...) {
        }
    }
    bCpuWorkerAlive = false;
}

namespace {

// One entry per CPU line after the aggregate one; a CPU without a previous line reads 0.
std::vector<SystemCpuCoreStats> CoreLoads(const std::vector<CpuTimes>& Previous, const std::vector<CpuTimes>& Now)
{
    std::vector<SystemCpuCoreStats> Cores;
    // Entry 0 is the aggregate line, so entry 1 becomes "cpu0" and entry 2 "cpu1".
    for (std::size_t Line = 1; Line < Now.size(); ++Line)
        Cores.push_back({"cpu" + std::to_string(Line - 1),
                         Line < Previous.size() ? CpuUsagePercent(Previous[Line], Now[Line]) : 0.0});
    return Cores;
}

// The two member pointers choose the counters, so one body serves disks (read, write) and
// interfaces (received, sent). Entry must be constructible from a name and two rates in that
// order. A device missing from Now drops out.
template <typename Totals, typename Entry>
std::vector<Entry> BusiestDevices(const std::unordered_map<std::string, Totals>& Now,
                                  const std::unordered_map<std::string, Totals>& Previous, double Elapsed,
                                  std::uint64_t Totals::*First, std::uint64_t Totals::*Second)
{
    std::vector<Entry> Result;
    for (const auto& [Name, Counters] : Now) {
        const auto Before = Previous.find(Name);
        if (Before == Previous.end())
            continue; // seen for the first time: no rate yet
        Result.push_back({Name, Rate(Counters.*First, Before->second.*First, Elapsed),
                          Rate(Counters.*Second, Before->second.*Second, Elapsed)});
    }
    std::sort(Result.begin(), Result.end(), [](const Entry& A, const Entry& B) {
        const auto Sum = [](const Entry& E) {
            // Chosen at compile time; the other branch is discarded, which is needed because an
            // Entry has only one of the two pairs of names.
            if constexpr (requires { E.ReadBytesPerSec; })
                return E.ReadBytesPerSec + E.WriteBytesPerSec;
            else
                return E.RxBytesPerSec + E.TxBytesPerSec;
        };
        // Equal sums, such as several idle devices at 0, fall back to the name. The map's order is
        // unspecified, so they could otherwise change places between samples.
        if (Sum(A) != Sum(B))
            return Sum(A) > Sum(B);
        return A.Name < B.Name;
    });
    if (Result.size() > kMaxListedDevices)
        Result.resize(kMaxListedDevices);
    return Result;
}

} // namespace

// Works on a private copy and stores it at the end, so readers never wait for the kernel reads or
// the sorting. Mutex and CpuMutex are taken one after the other here, never nested.
void SystemStatsSampler::SampleOnce()
{
    const double Now = MonotonicSeconds();
    SystemMemoryStats Memory;
    const bool bMemory = ReadMemory(Memory);
    const DiskTotals Disk = ReadDiskTotals();
    const NetTotals Net = ReadNetTotals();
    auto DiskCounters = ReadDiskCounters();
    auto NetCounters = ReadNetCounters();

    SystemStatsSnapshot S;
    bool bFast = false;
    std::chrono::milliseconds Interval;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // Starting from the last result keeps the histories and whatever this pass cannot renew,
        // such as memory after a failed read.
        S = Current;
        // Read once, so that every step of this sample follows the same mode even if it is
        // switched meanwhile.
        bFast = bFastCpuMode;
        Interval = SampleInterval;
    }

    S.TimestampSeconds = Now;
    S.CpuTemperatureC = ReadCpuTemperatureC();
    S.CpuFrequencyMHz = ReadCpuFrequencyMHz();
    // A negative result means no reading; the last known power then stays.
    if (const double Power = ReadCpuPowerWatts(Now); Power >= 0.0)
        S.CpuPowerWatts = Power;
    ReadLoadAverage(S.LoadAverage1, S.LoadAverage5, S.LoadAverage15);
    S.UptimeSeconds = ReadUptimeSeconds();
    S.Filesystems = ReadFilesystems();
    S.Status = "Sampling /proc and /sys/block every " + std::to_string(Interval.count()) + " ms";

    std::uint64_t ProcessTickDelta = 0;
    std::uint64_t TotalTickDelta = 0;
    bool bCpuRead = false;
    std::uint64_t AggregateTotal = 0;
    {
        // Guards PreviousCpuTimes and PreviousTotalCpuTicks, which both workers read and replace.
        std::lock_guard<std::mutex> CpuLock(CpuMutex);
        std::vector<CpuTimes> Cur;
        if (!ReadCpuTimes(Cur) || Cur.empty()) {
            S.Status = "Unable to read /proc/stat";
        } else {
            bCpuRead = true;
            AggregateTotal = CpuTotalTicks(Cur[0]);
            // Process loads need the ticks since the last full scan, so they have their own
            // baseline. In fast mode the CPU worker keeps moving the other one: with full scans at
            // 10,000 and 10,800 ticks the right figure is 800, while the shared baseline may
            // already stand at 10,760. Zero means no earlier scan.
            if (PreviousProcessTotalCpuTicks != 0 && AggregateTotal >= PreviousProcessTotalCpuTicks)
                ProcessTickDelta = AggregateTotal - PreviousProcessTotalCpuTicks;
            if (bFast) {
                // The CPU load belongs to the CPU worker in fast mode.
            } else if (PreviousCpuTimes.empty()) {
                ProcessTickDelta = 0;
                // Without an earlier reading there is no load to compute; this sample only sets
                // the baseline.
                PreviousCpuTimes = Cur;
                PreviousTotalCpuTicks = AggregateTotal;
            } else {
                S.CpuTotalPercent = CpuUsagePercent(PreviousCpuTimes[0], Cur[0]);
                TotalTickDelta = AggregateTotal >= PreviousTotalCpuTicks ? AggregateTotal - PreviousTotalCpuTicks : 0;
                S.CpuCores = CoreLoads(PreviousCpuTimes, Cur);
                PushHistory(S.CpuHistory, S.CpuTotalPercent, HistoryLimit);
                PreviousCpuTimes = Cur;
                PreviousTotalCpuTicks = AggregateTotal;
            }
        }
    }

    if (bMemory) {
        S.Memory = Memory;
        // Used share in percent: 16,000,000 kB total with 4,000,000 available gives 75. The
        // comparison prevents an unsigned wrap and, as it fails for a total of 0, a division by
        // zero.
        const double Used = Memory.MemAvailableKb < Memory.MemTotalKb
                                ? static_cast<double>(Memory.MemTotalKb - Memory.MemAvailableKb) * 100.0 /
                                      static_cast<double>(Memory.MemTotalKb)
                                : 0.0;
        PushHistory(S.MemoryHistory, Used, HistoryLimit);
    }

    double Elapsed = 0.0;
    // The first pass has no earlier counters, so it reports no rates and only stores the baselines
    // below.
    if (PreviousIoTimestamp > 0.0) {
        // The floor of 1 ms keeps the divisor of every rate above zero.
        Elapsed = std::max(0.001, Now - PreviousIoTimestamp);
        S.DiskReadBytesPerSec = Rate(Disk.ReadBytes, PreviousDiskTotals.ReadBytes, Elapsed);
        S.DiskWriteBytesPerSec = Rate(Disk.WriteBytes, PreviousDiskTotals.WriteBytes, Elapsed);
        S.NetworkRxBytesPerSec = Rate(Net.RxBytes, PreviousNetTotals.RxBytes, Elapsed);
        S.NetworkTxBytesPerSec = Rate(Net.TxBytes, PreviousNetTotals.TxBytes, Elapsed);
        PushHistory(S.DiskReadHistory, S.DiskReadBytesPerSec, HistoryLimit);
        PushHistory(S.DiskWriteHistory, S.DiskWriteBytesPerSec, HistoryLimit);
        PushHistory(S.NetworkRxHistory, S.NetworkRxBytesPerSec, HistoryLimit);
        PushHistory(S.NetworkTxHistory, S.NetworkTxBytesPerSec, HistoryLimit);
        S.Disks = BusiestDevices<DiskTotals, SystemDiskStats>(DiskCounters, PreviousDiskCounters, Elapsed,
                                                              &DiskTotals::ReadBytes, &DiskTotals::WriteBytes);
        S.NetworkInterfaces = BusiestDevices<NetTotals, SystemNetworkInterfaceStats>(
            NetCounters, PreviousNetCounters, Elapsed, &NetTotals::RxBytes, &NetTotals::TxBytes);
    }
    // Replaced only after all rates are computed from the old values.
    PreviousDiskTotals = Disk;
    PreviousNetTotals = Net;
    PreviousDiskCounters = std::move(DiskCounters);
    PreviousNetCounters = std::move(NetCounters);
    PreviousIoTimestamp = Now;

    // The fallback serves a scan without a process baseline of its own, when the CPU worker has
    // already set the shared one and fast mode is off again.
    const std::uint64_t TickDelta = ProcessTickDelta != 0 ? ProcessTickDelta : TotalTickDelta;
    // On the first pass no time has been measured, so 0.5 s stands in for it.
    S.Processes = ReadProcesses(Elapsed > 0.0 ? Elapsed : 0.5, TickDelta, Memory.MemTotalKb);
    S.ProcessTimestampSeconds = Now;
    // Each order is a full copy, sorted before the lock is taken, so readers can show any of them
    // without sorting.
    S.ProcessesByCpu = S.Processes;
    std::sort(S.ProcessesByCpu.begin(), S.ProcessesByCpu.end(), ProcessesByCpuOrder);
    S.ProcessesByMemory = S.Processes;
    std::sort(S.ProcessesByMemory.begin(), S.ProcessesByMemory.end(), ProcessesByMemoryOrder);
    S.ProcessesByPid = S.Processes;
    std::sort(S.ProcessesByPid.begin(), S.ProcessesByPid.end(), ProcessesByPidOrder);
    S.ProcessesByName = S.Processes;
    std::sort(S.ProcessesByName.begin(), S.ProcessesByName.end(), ProcessesByNameOrder);

    // Skipped after a failed read, where AggregateTotal is still 0 and would wipe out the
    // baseline.
    if (bCpuRead)
        PreviousProcessTotalCpuTicks = AggregateTotal;
    S.ProcessCount = static_cast<int>(S.Processes.size());
    S.RunningProcessCount = static_cast<int>(
        std::count_if(S.Processes.begin(), S.Processes.end(), [](const SystemProcessStats& P) { return P.State == 'R'; }));

    std::lock_guard<std::mutex> Lock(Mutex);
    // S was copied when this sample began, and the CPU worker may have stored results since. With
    // a 200 ms scan and a 50 ms CPU interval, storing S unchanged would drop about four history
    // points.
    if (bFast) {
        // The CPU worker's newer figures win.
        S.CpuTotalPercent = Current.CpuTotalPercent;
        S.CpuCores = Current.CpuCores;
        S.CpuHistory = Current.CpuHistory;
        if (Current.TimestampSeconds > 0.0)
            S.TimestampSeconds = Current.TimestampSeconds;
    }
    Current = std::move(S);
}

// Renews only the CPU load, its history, the time stamp and the status. The load covers the time
// since either worker last replaced PreviousCpuTimes, so a switch to fast mode continues from the
// last full sample.
void SystemStatsSampler::SampleCpuOnly()
{
    const double Now = MonotonicSeconds();
    std::string Status;
    bool bComputed = false;
    double Total = 0.0;
    std::vector<SystemCpuCoreStats> Cores;
    {
        std::lock_guard<std::mutex> CpuLock(CpuMutex);
        std::vector<CpuTimes> Cur;
        if (!ReadCpuTimes(Cur) || Cur.empty()) {
            Status = "Unable to read /proc/stat";
        } else {
            // Without a baseline bComputed stays false, and the figures in Current are left alone.
            if (!PreviousCpuTimes.empty()) {
                Total = CpuUsagePercent(PreviousCpuTimes[0], Cur[0]);
                Cores = CoreLoads(PreviousCpuTimes, Cur);
                bComputed = true;
            }
            PreviousCpuTimes = Cur;
            PreviousTotalCpuTicks = CpuTotalTicks(Cur[0]);
        }
    }
    std::lock_guard<std::mutex> Lock(Mutex);
    // An empty status means the read succeeded. The text is built under Mutex because it reads
    // both intervals.
    if (Status.empty())
        Status = "Fast CPU sampling " + std::to_string(CpuSampleInterval.count()) + " ms; full /proc scan every " +
                 std::to_string(SampleInterval.count()) + " ms";
    if (bComputed) {
        Current.CpuCores = std::move(Cores);
        Current.CpuTotalPercent = Total;
        PushHistory(Current.CpuHistory, Total, HistoryLimit);
    }
    // Moved even after a failed read, so that polling readers receive the error status.
    Current.TimestampSeconds = Now;
    Current.Status = Status;
}
