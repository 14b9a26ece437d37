// The kernel readers of the system statistics sampler: /proc/stat, cpufreq, thermal zones,
// meminfo, loadavg, uptime, the disk and network counters and the mounted filesystems.
#include "monitor/systemstatssampler_internal.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <unordered_set>

#include <sys/statvfs.h>

#include "monitor/kernel_text.h"
#include "services/system_roots.h"

namespace fs = std::filesystem;
using kernel_text::ParseLeading;
using kernel_text::ReadBoundedLine;
using kernel_text::ReadFirstLine;
using kernel_text::SaturatingAdd;
using kernel_text::SaturatingMultiply;
using kernel_text::Words;

// Built on CLOCK_MONOTONIC, so setting the wall clock does not move it. The starting point is
// arbitrary: only the difference between two calls has a meaning. Seconds and nanoseconds are
// joined into one figure, so 1 s and 500000000 ns give 1.5.
double SystemStatsSampler::MonotonicSeconds()
{
    timespec Now{};
    ::clock_gettime(CLOCK_MONOTONIC, &Now);
    return static_cast<double>(Now.tv_sec) + static_cast<double>(Now.tv_nsec) / 1000000000.0;
}

namespace {

// An unsigned counter word; one that cannot be read (sign, letters, beyond 64 bits) is 0.
std::uint64_t Counter(std::string_view Word)
{
    return kernel_text::ParseWhole<std::uint64_t>(Word).value_or(0);
}

// A decimal floating-point figure at the start of the text; non-finite values are refused.
std::optional<double> Decimal(std::string_view Text)
{
    const std::optional<double> Value = ParseLeading<double>(Text);
    if (!Value || !std::isfinite(*Value))
        return std::nullopt;
    return Value;
}

// Accepts "cpu0" or "cpu12" and refuses neighbours such as "cpufreq" and "cpuidle". The length
// test matters because all_of is true for an empty range, so a bare "cpu" would otherwise pass.
bool IsCpuDirectoryName(const std::string& Name)
{
    return Name.size() > 3 && Name.rfind("cpu", 0) == 0 &&
           std::all_of(Name.begin() + 3, Name.end(), [](char Char) { return Char >= '0' && Char <= '9'; });
}

} // namespace

namespace system_stats {

// Fills Out with one entry for each leading "cpu" line of /proc/stat: the machine-wide sum first,
// then one per processor. Out keeps its old contents when the file cannot be opened, and is
// emptied before parsing otherwise.
bool ReadCpuTimes(std::vector<CpuTimes>& Out)
{
    std::ifstream File(CurrentSystemRoots().Proc + "/stat");
    if (!File)
        return false;
    Out.clear();
    std::string Line;
    // The cpu lines stand together at the top of the file, so the first line of another kind ends
    // the scan.
    while (ReadBoundedLine(File, Line)) {
        if (Line.size() < 3 || Line.compare(0, 3, "cpu") != 0)
            break;
        const std::vector<std::string_view> W = Words(Line);
        // The order of this table is the column order of the kernel line; moving an entry would
        // assign ticks to the wrong field.
        std::uint64_t CpuTimes::*const Fields[] = {&CpuTimes::User,    &CpuTimes::Nice,      &CpuTimes::System,
                                                   &CpuTimes::Idle,    &CpuTimes::Iowait,    &CpuTimes::Irq,
                                                   &CpuTimes::SoftIrq, &CpuTimes::Steal,     &CpuTimes::Guest,
                                                   &CpuTimes::GuestNice};
        CpuTimes Times;
        // Word 0 is the label, so field Index is taken from word Index + 1. A line with fewer
        // columns ends the loop early and leaves the remaining fields as CpuTimes initialises
        // them.
        for (std::size_t Index = 0; Index < std::size(Fields) && Index + 1 < W.size(); ++Index)
            Times.*Fields[Index] = Counter(W[Index + 1]);
        Out.push_back(Times);
    }
    return !Out.empty();
}

std::uint64_t CpuTotalTicks(const CpuTimes& T)
{
    std::uint64_t Total = 0;
    for (std::uint64_t Value : {T.User, T.Nice, T.System, T.Idle, T.Iowait, T.Irq, T.SoftIrq, T.Steal, T.Guest,
                                T.GuestNice})
        Total = SaturatingAdd(Total, Value);
    return Total;
}

// Works on the growth of the counters between two samples. With totals going from 1000 to 1200 and
// idle plus iowait from 800 to 950, the deltas are 200 and 150, and the result is (200 - 150) *
// 100 / 200 = 25.
double CpuUsagePercent(const CpuTimes& Previous, const CpuTimes& Now)
{
    const std::uint64_t TotalNow = CpuTotalTicks(Now);
    const std::uint64_t TotalPrevious = CpuTotalTicks(Previous);
    // The counters are unsigned, so a total that went backwards would turn into a huge delta if
    // subtracted; it is reported as 0 instead.
    if (TotalNow < TotalPrevious)
        return 0.0;
    const std::uint64_t TotalDelta = TotalNow - TotalPrevious;
    const std::uint64_t IdleNow = SaturatingAdd(Now.Idle, Now.Iowait);
    const std::uint64_t IdlePrevious = SaturatingAdd(Previous.Idle, Previous.Iowait);
    // The idle sum can shrink even while the total grows, and gets the same protection from
    // wrapping.
    const std::uint64_t IdleDelta = IdleNow >= IdlePrevious ? IdleNow - IdlePrevious : 0;
    // Two samples within the same tick have no delta, and this return keeps the division below
    // from dividing by zero.
    if (TotalDelta == 0)
        return 0.0;
    const double Busy = (static_cast<double>(TotalDelta) - static_cast<double>(IdleDelta)) * 100.0 /
                        static_cast<double>(TotalDelta);
    return std::clamp(Busy, 0.0, 100.0);
}

// Averages the current frequency over the processors that report one, and gives -1 when none does.
// Readings of 3600000 and 2400000 kHz become 3600 and 2400 MHz and yield 3000.
double ReadCpuFrequencyMHz()
{
    std::error_code Error;
    fs::directory_iterator It(CurrentSystemRoots().Sys + "/devices/system/cpu", Error);
    if (Error)
        return -1.0;
    double Sum = 0.0;
    int Count = 0;
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        std::error_code Ignored;
        const std::string Name = It->path().filename().string();
        if (!IsCpuDirectoryName(Name) || !It->is_directory(Ignored))
            continue;
        const std::optional<std::string> Text = ReadFirstLine(It->path().string() + "/cpufreq/scaling_cur_freq");
        const std::optional<double> KHz = Text ? Decimal(*Text) : std::nullopt;
        // A processor without a readable, positive figure is left out of both the sum and the
        // count, so it does not pull the average down.
        if (KHz && *KHz > 0.0) {
            Sum += *KHz / 1000.0;
            ++Count;
        }
    }
    return Count > 0 ? Sum / Count : -1.0;
}

// Returns the first thermal zone whose type looks like a processor sensor, in directory order;
// failing that, the hottest plausible zone, or -1 when there is none. If the directory cannot be
// opened the loop does not run and -1 results.
double ReadCpuTemperatureC()
{
    double Best = -1.0;
    std::error_code Error;
    fs::directory_iterator It(CurrentSystemRoots().Sys + "/class/thermal", Error);
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        std::error_code Ignored;
        if (!It->is_directory(Ignored))
            continue;
        const std::string Zone = It->path().string();
        const std::optional<std::string> Text = ReadFirstLine(Zone + "/temp");
        std::optional<double> Value = Text ? Decimal(*Text) : std::nullopt;
        if (!Value)
            continue;
        double Celsius = *Value;
        // The unit is judged from the size of the figure: 45000 is taken as millidegrees and
        // becomes 45.0, while 42 is kept as degrees. The plausibility limit of 150 comes after
        // this step because it applies to degrees.
        if (Celsius > 1000.0)
            Celsius /= 1000.0; // millidegrees
        else if (Celsius < -20.0)
            continue;
        if (Celsius > 150.0)
            continue;
        std::string Type = ReadFirstLine(Zone + "/type").value_or("");
        // The type is lowered first so that the lower-case words below also match names such as
        // "CPU-therm". The cast to unsigned char is needed because tolower is undefined for
        // negative char values.
        std::transform(Type.begin(), Type.end(), Type.begin(),
                       [](unsigned char Char) { return static_cast<char>(std::tolower(Char)); });
        for (const char* Word : {"cpu", "x86", "k10", "core", "package"})
            if (Type.find(Word) != std::string::npos)
                return Celsius;
        Best = std::max(Best, Celsius);
    }
    return Best;
}

// Takes the second word of a line, so "MemTotal: 16384 kB" gives 16384. A line without a second
// word, or with one that is not a number, gives 0.
std::uint64_t ParseKbValue(const std::string& Line)
{
    const std::vector<std::string_view> W = Words(Line);
    return W.size() >= 2 ? Counter(W[1]) : 0;
}

// Writes just the fields whose key occurs in the file; others keep the value the caller passed in.
// Success depends on a total other than 0, since figures without a total cannot be put in
// proportion.
bool ReadMemory(SystemMemoryStats& Out)
{
    std::ifstream File(CurrentSystemRoots().Proc + "/meminfo");
    if (!File)
        return false;
    const std::pair<const char*, std::uint64_t SystemMemoryStats::*> Keys[] = {
        {"MemTotal:", &SystemMemoryStats::MemTotalKb},   {"MemAvailable:", &SystemMemoryStats::MemAvailableKb},
        {"MemFree:", &SystemMemoryStats::MemFreeKb},     {"Cached:", &SystemMemoryStats::CachedKb},
        {"Buffers:", &SystemMemoryStats::BuffersKb},     {"SwapTotal:", &SystemMemoryStats::SwapTotalKb},
        {"SwapFree:", &SystemMemoryStats::SwapFreeKb}};
    std::string Line;
    while (ReadBoundedLine(File, Line))
        for (const auto& [Key, Field] : Keys)
            if (Line.rfind(Key, 0) == 0) // at the start only: SwapCached is not Cached
                Out.*Field = ParseKbValue(Line);
    return Out.MemTotalKb != 0;
}

// Each output is written only once its figure has been parsed. On a missing file or a bad word,
// that output and the ones after it keep the caller's values.
void ReadLoadAverage(double& Load1, double& Load5, double& Load15)
{
    const std::optional<std::string> Text = ReadFirstLine(CurrentSystemRoots().Proc + "/loadavg");
    if (!Text)
        return;
    const std::vector<std::string_view> W = Words(*Text);
    double* const Outputs[] = {&Load1, &Load5, &Load15};
    for (std::size_t Index = 0; Index < 3 && Index < W.size(); ++Index) {
        const std::optional<double> Value = Decimal(W[Index]);
        if (!Value)
            break;
        *Outputs[Index] = *Value;
    }
}

// The line holds two figures, uptime and idle time; Decimal stops after the first. A file that
// cannot be read gives 0.
double ReadUptimeSeconds()
{
    const std::optional<std::string> Text = ReadFirstLine(CurrentSystemRoots().Proc + "/uptime");
    return Text ? Decimal(*Text).value_or(0.0) : 0.0;
}

// Cumulative bytes read and written since boot, keyed by device name. The names from /sys/block
// are collected first and then used to filter /proc/diskstats, so if that directory cannot be
// listed the result is empty.
std::unordered_map<std::string, DiskTotals> ReadDiskCounters()
{
    // One copy of the roots serves both paths, so the device list and the counters come from the
    // same place.
    const SystemRoots Roots = CurrentSystemRoots();
    // Whole block devices only: partitions have no entry of their own in /sys/block.
    std::unordered_set<std::string> Counted;
    std::error_code Error;
    fs::directory_iterator It(Roots.Sys + "/block", Error);
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        std::error_code Ignored;
        const std::string Name = It->path().filename().string();
        // Entries in /sys/block are normally symbolic links; is_directory follows them, so they
        // pass this test.
        if (It->is_directory(Ignored) && Name.rfind("loop", 0) != 0 && Name.rfind("ram", 0) != 0)
            Counted.insert(Name);
    }
    std::unordered_map<std::string, DiskTotals> Result;
    std::ifstream File(Roots.Proc + "/diskstats");
    if (!File)
        return Result;
    std::string Line;
    while (ReadBoundedLine(File, Line)) {
        const std::vector<std::string_view> W = Words(Line);
        // major, minor, name, then reads, merged, sectors read, ms, writes, merged, sectors written
        if (W.size() < 10)
            continue;
        // Each number is checked here because Counter turns an unreadable word into 0, which would
        // look like a counter that fell back. A damaged line is dropped whole instead.
        bool bNumbers = kernel_text::ParseWhole<long long>(W[0]) && kernel_text::ParseWhole<long long>(W[1]);
        for (std::size_t Index = 3; Index < 10 && bNumbers; ++Index)
            bNumbers = kernel_text::ParseWhole<std::uint64_t>(W[Index]).has_value();
        const std::string Name(W[2]);
        if (!bNumbers || !Counted.count(Name))
            continue;
        // Sectors of 512 bytes, whatever the device's own sector size.
        Result[Name] = {SaturatingMultiply(Counter(W[5]), 512), SaturatingMultiply(Counter(W[9]), 512)};
    }
    return Result;
}

// Adds with saturation, so an extreme counter holds the sum at the 64-bit maximum instead of
// wrapping to a small value.
DiskTotals ReadDiskTotals()
{
    DiskTotals Sum;
    for (const auto& [Name, Totals] : ReadDiskCounters()) {
        Sum.ReadBytes = SaturatingAdd(Sum.ReadBytes, Totals.ReadBytes);
        Sum.WriteBytes = SaturatingAdd(Sum.WriteBytes, Totals.WriteBytes);
    }
    return Sum;
}

// Cumulative received and transmitted bytes since boot by interface name, without the loopback
// device, whose traffic does not leave the machine.
std::unordered_map<std::string, NetTotals> ReadNetCounters()
{
    std::unordered_map<std::string, NetTotals> Result;
    std::ifstream File(CurrentSystemRoots().Proc + "/net/dev");
    if (!File)
        return Result;
    std::string Line;
    // The first two lines are column headings; a file that ends within them has no interfaces.
    for (int Header = 0; Header < 2; ++Header)
        if (!ReadBoundedLine(File, Line))
            return Result;
    while (ReadBoundedLine(File, Line)) {
        // The line is cut at the colon before it is split into words because the first counter may
        // follow without a space: "eth0:1234 ..." still gives the name "eth0" and the word "1234".
        const std::size_t Colon = Line.find(':');
        if (Colon == std::string::npos)
            continue;
        const std::vector<std::string_view> NameWords = Words(std::string_view(Line).substr(0, Colon));
        const std::string Name = NameWords.size() == 1 ? std::string(NameWords[0]) : std::string();
        if (Name.empty() || Name == "lo")
            continue;
        const std::vector<std::string_view> W = Words(std::string_view(Line).substr(Colon + 1));
        // received bytes, seven receive counters, transmitted bytes
        NetTotals Totals;
        // Counted after the colon, word 0 is the received bytes and word 8 the transmitted bytes.
        // A shorter line gives 0 for the part it lacks.
        Totals.RxBytes = W.size() > 0 ? Counter(W[0]) : 0;
        Totals.TxBytes = W.size() > 8 ? Counter(W[8]) : 0;
        Result[Name] = Totals;
    }
    return Result;
}

NetTotals ReadNetTotals()
{
    NetTotals Sum;
    for (const auto& [Name, Totals] : ReadNetCounters()) {
        Sum.RxBytes = SaturatingAdd(Sum.RxBytes, Totals.RxBytes);
        Sum.TxBytes = SaturatingAdd(Sum.TxBytes, Totals.TxBytes);
    }
    return Sum;
}

bool IsInterestingFilesystem(const std::string& Type)
{
    // Virtual, image and network filesystems; built once, shared by every sampler.
    static const std::unordered_set<std::string> kExcluded = {
        "proc",        "sysfs",     "devtmpfs",        "devpts",      "tmpfs",       "cgroup",  "cgroup2",
        "pstore",      "securityfs", "debugfs",        "tracefs",     "configfs",    "fusectl", "mqueue",
        "hugetlbfs",   "autofs",    "binfmt_misc",     "nsfs",        "bpf",         "overlay", "squashfs",
        "rpc_pipefs",  "nfs",       "nfs4",            "cifs",        "smb",         "smbfs",   "sshfs",
        "fuse.sshfs",  "fuse.gvfsd-fuse", "fuse.portal", "nfsd"};
    // The type must match an entry exactly, so a type that is not listed, such as "ext4", counts
    // as interesting.
    return kExcluded.count(Type) == 0;
}

// Turns the kernel's octal escapes back into characters: "/mnt/My\040Disk" becomes "/mnt/My Disk".
// The text is passed once and decoded output is not looked at again, so "\134040" becomes the
// literal text "\040" and not a space.
std::string DecodeMountPoint(const std::string& Escaped)
{
    static const std::pair<const char*, char> kEscapes[] = {
        {"\\040", ' '}, {"\\011", '\t'}, {"\\012", '\n'}, {"\\134", '\\'}};
    std::string Result;
    Result.reserve(Escaped.size());
    for (std::size_t At = 0; At < Escaped.size();) {
        bool bDecoded = false;
        if (Escaped[At] == '\\')
            for (const auto& [Code, Char] : kEscapes)
                if (Escaped.compare(At, 4, Code) == 0) {
                    Result.push_back(Char);
                    At += 4;
                    bDecoded = true;
                    break;
                }
        if (!bDecoded)
            Result.push_back(Escaped[At++]);
    }
    return Result;
}

// Returns at most six mounted filesystems, those with the most used space first.
std::vector<SystemFilesystemStats> ReadFilesystems()
{
    std::vector<SystemFilesystemStats> Result;
    std::ifstream File(CurrentSystemRoots().Proc + "/mounts");
    if (!File)
        return Result;
    std::unordered_set<std::string> Seen;
    std::string Line;
    while (ReadBoundedLine(File, Line)) {
        const std::vector<std::string_view> W = Words(Line);
        if (W.size() < 6)
            continue;
        // The kernel escapes white space and backslashes in mount points; statvfs needs the
        // real path, and a bind mount of the same point counts once.
        const std::string MountPoint = DecodeMountPoint(std::string(W[1]));
        const std::string Type(W[2]);
        if (!Seen.insert(MountPoint).second || !IsInterestingFilesystem(Type))
            continue;
        struct statvfs Info{};
        // A mount that cannot be queried, or that reports no blocks, has no capacity to show and
        // is skipped.
        if (::statvfs(MountPoint.c_str(), &Info) != 0 || Info.f_blocks == 0)
            continue;
        SystemFilesystemStats Stats;
        Stats.MountPoint = MountPoint;
        Stats.FsType = Type;
        // Block counts are in units of f_frsize. With f_blocks 1000, f_bavail 300 and f_frsize
        // 4096, the total is 4096000 bytes and 1228800 are available.
        Stats.TotalBytes = SaturatingMultiply(Info.f_blocks, Info.f_frsize);
        Stats.AvailableBytes = SaturatingMultiply(Info.f_bavail, Info.f_frsize);
        Result.push_back(std::move(Stats));
    }
    // Space reserved for the superuser counts as used here, since f_bavail leaves it out. The
    // comparison keeps the unsigned subtraction from wrapping.
    const auto Used = [](const SystemFilesystemStats& Stats) {
        return Stats.AvailableBytes < Stats.TotalBytes ? Stats.TotalBytes - Stats.AvailableBytes : 0;
    };
    // A stable sort keeps filesystems with equal use in the order of the mount table, so the cut
    // to six does not vary between identical readings.
    std::stable_sort(Result.begin(), Result.end(),
                     [&](const SystemFilesystemStats& A, const SystemFilesystemStats& B) { return Used(A) > Used(B); });
    if (Result.size() > 6)
        Result.resize(6);
    return Result;
}

} // namespace system_stats
