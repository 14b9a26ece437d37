#pragma once
// The sampler's kernel readers, reachable from its tests and fuzz targets. Each opens its
// file, parses it and closes it on every call; none keeps state (the previous values live in
// the sampler) and none throws for a missing or malformed file: a value that cannot be read
// is skipped alone.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "monitor/systemstatssampler.h"

namespace system_stats {

using CpuTimes = SystemStatsSampler::CpuTimes;
using DiskTotals = SystemStatsSampler::DiskTotals;
using NetTotals = SystemStatsSampler::NetTotals;
using ProcessRaw = SystemStatsSampler::ProcessRaw;

// /proc/stat: the aggregate line, then one per CPU; false (Out untouched) when unreadable.
bool ReadCpuTimes(std::vector<CpuTimes>& Out);
std::uint64_t CpuTotalTicks(const CpuTimes& Times);
// Busy share of the ticks between two readings, 0 to 100; 0 when the total went down.
double CpuUsagePercent(const CpuTimes& Previous, const CpuTimes& Now);
// Mean scaling_cur_freq of the cpuN directories in MHz; -1 when none is readable.
double ReadCpuFrequencyMHz();
// The first CPU-type thermal zone in listing order, else the hottest; -1 when none.
double ReadCpuTemperatureC();
// /proc/meminfo; keys the file lacks leave their field as it was. True when MemTotal is set.
bool ReadMemory(SystemMemoryStats& Out);
// /proc/loadavg; the outputs keep their values when it cannot be read.
void ReadLoadAverage(double& Load1, double& Load5, double& Load15);
double ReadUptimeSeconds();
// Whole block devices of /sys/block (loop and ram left out), from /proc/diskstats.
std::unordered_map<std::string, DiskTotals> ReadDiskCounters();
DiskTotals ReadDiskTotals();
// /proc/net/dev without lo.
std::unordered_map<std::string, NetTotals> ReadNetCounters();
NetTotals ReadNetTotals();
// Real filesystems of /proc/mounts (the first line per mount point), the six with the most
// used bytes, largest first.
std::vector<SystemFilesystemStats> ReadFilesystems();

// Helpers of the readers.
std::uint64_t ParseKbValue(const std::string& Line);
bool IsInterestingFilesystem(const std::string& Type);
// A mount point as the kernel writes it in /proc/mounts, with \040, \011, \012 and \134
// decoded to space, tab, line feed and backslash.
std::string DecodeMountPoint(const std::string& Escaped);

// /proc/<pid>/stat, cmdline and status; false when the stat file is missing or malformed.
bool ReadProcessRaw(int Pid, ProcessRaw& Out);
// A process's CPU share of DeltaTicks: against the aggregate tick delta (100 = one CPU)
// when there is one, else against the elapsed time; 0 to 999.
double ProcessCpuPercent(std::uint64_t DeltaTicks, std::uint64_t DeltaTotalCpuTicks, double DeltaSeconds, int CpuCount,
                         long TicksPerSecond);

// The process list's sort orders, all strict weak orderings (std::sort needs them):
// CPU share in hundredths of a percent, then memory, then pid; memory, then CPU, then pid;
// pid; name, then pid.
bool ProcessesByCpuOrder(const SystemProcessStats& A, const SystemProcessStats& B);
bool ProcessesByMemoryOrder(const SystemProcessStats& A, const SystemProcessStats& B);
bool ProcessesByPidOrder(const SystemProcessStats& A, const SystemProcessStats& B);
bool ProcessesByNameOrder(const SystemProcessStats& A, const SystemProcessStats& B);
// The process viewer's video memory order: the larger entry of VramBytes (0 when absent)
// first, then the CPU order above.
bool ProcessesByVramOrder(const SystemProcessStats& A, const SystemProcessStats& B,
                          const std::unordered_map<int, std::uint64_t>& VramBytes);

// The CPU power helper program "tarvik_cpu_power_helper" beside the executable, else in
// ../libexec/tarvik/ from the executable's folder; empty when neither is an executable file.
std::filesystem::path ResolveCpuPowerHelperPath();

// What one reply line of the power helper (without its newline) means: watts (-1 = none)
// and whether the helper has to be stopped for it.
struct PowerHelperReply
{
    double Watts = -1.0;
    bool bStopHelper = false;
};
PowerHelperReply InterpretPowerHelperReply(std::string_view Line);

} // namespace system_stats

// The sampler's private stateful readers, for its tests.
struct SystemStatsSamplerTestAccess
{
    static std::vector<SystemProcessStats> ReadProcesses(SystemStatsSampler& Sampler, double DeltaSeconds,
                                                         std::uint64_t DeltaTotalCpuTicks, std::uint64_t MemTotalKb)
    {
        return Sampler.ReadProcesses(DeltaSeconds, DeltaTotalCpuTicks, MemTotalKb);
    }
    static std::string UserNameForUid(SystemStatsSampler& Sampler, std::uint32_t Uid)
    {
        return Sampler.UserNameForUid(Uid);
    }
    static void SampleOnce(SystemStatsSampler& Sampler) { Sampler.SampleOnce(); }
    static void SampleCpuOnly(SystemStatsSampler& Sampler) { Sampler.SampleCpuOnly(); }
    static double ReadCpuPowerWatts(SystemStatsSampler& Sampler, double NowSeconds)
    {
        return Sampler.ReadCpuPowerWatts(NowSeconds);
    }
    static int CpuPowerHelperPid(const SystemStatsSampler& Sampler) { return Sampler.CpuPowerHelperPid; }
    static void StopCpuPowerHelper(SystemStatsSampler& Sampler) { Sampler.StopCpuPowerHelper(); }
};
