/*
 * Finds the GPUs bound to the amdgpu driver and turns the small text files the kernel keeps for
 * them into telemetry. InitializeLocked fills Devices and Histories side by side, one entry in
 * each per accepted card, and SamplingPassLocked pairs them by index. A pass reads one sample and
 * the per-process VRAM of each device and hands both to that device's history. The functions in
 * amd_gpu keep no state, and a source that cannot be read leaves its field at the default instead
 * of failing the pass. The methods ending in Locked expect the caller to hold Mutex.
 */
#include "monitor/amd_gpu_monitor.h"

// Sections, in order: [readers], [discovery], [sampling], [monitor]

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>

#include "monitor/amd_gpu_monitor_internal.h"
#include "monitor/kernel_text.h"
#include "services/system_roots.h"

namespace fs = std::filesystem;
using kernel_text::IsWhite;
using kernel_text::ReadBoundedLine;
using kernel_text::SaturatingAdd;

namespace {

// Compares against ASCII directly, so it ignores the locale and takes a negative char, which
// std::isdigit must not be given.
bool IsDigit(char Char)
{
    return Char >= '0' && Char <= '9';
}

// 2^64 as a double: the first byte count an unsigned 64-bit integer cannot hold.
constexpr double kTwoTo64 = 18446744073709551616.0;


} // namespace

namespace amd_gpu {

// ----
// [readers]
// ----
// Text, numbers, path tests, DPM tables.

std::optional<std::string> ReadTextFile(const std::string& Path)
{
    return kernel_text::ReadFirstLine(Path);
}

template <typename T>
std::optional<T> ReadNumberFile(const std::string& Path)
{
    const std::optional<std::string> Text = ReadTextFile(Path);
    if (!Text || Text->empty())
        return std::nullopt;
    // No white space skipped, no plus sign; the unsigned form takes no sign at all.
    return kernel_text::ParseLeading<T>(*Text);
}

// The template's body is visible in this file alone, so these two types are the only ones other
// files can link against.
template std::optional<std::int32_t> ReadNumberFile<std::int32_t>(const std::string&);
template std::optional<std::uint64_t> ReadNumberFile<std::uint64_t>(const std::string&);

// Follows links, so a dangling link counts as missing. So does a path that cannot be looked up at
// all, for instance below a directory without search permission.
bool PathExists(const std::string& Path)
{
    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    return Status.type() != fs::file_type::none && Status.type() != fs::file_type::not_found;
}

// The number after the colon of the first usable marked line: "1: 800Mhz *" gives 800, because
// parsing stops at the first character that is not a digit. A marked line without a colon or with
// an unusable number does not end the search.
std::optional<std::int32_t> ReadDpmClockMHz(const std::string& Path)
{
    std::ifstream File(Path);
    if (!File)
        return std::nullopt;
    std::string Line;
    while (ReadBoundedLine(File, Line)) {
        if (Line.empty() || Line.find('*') == std::string::npos)
            continue;
        const std::size_t Colon = Line.find(':');
        if (Colon == std::string::npos)
            continue;
        std::size_t At = Colon + 1;
        while (At < Line.size() && IsWhite(Line[At]))
            ++At;
        std::int32_t Clock = 0;
        const auto [End, Error] = std::from_chars(Line.data() + At, Line.data() + Line.size(), Clock);
        if (Error == std::errc() && Clock >= 0)
            return Clock;
    }
    return std::nullopt;
}

// ----
// [discovery]
// ----
// Vendor and driver tests, hwmon and debugfs choice, names, InitializeLocked.

std::optional<std::string> FindHwmonPath(const std::string& DeviceDirectory)
{
    // An entry whose name file says amdgpu wins at once; otherwise the first directory listed is
    // returned. The result alone therefore does not prove which driver owns the entry.
    const fs::path Root = fs::path(DeviceDirectory) / "hwmon";
    std::error_code Error;
    if (!fs::is_directory(Root, Error))
        return std::nullopt;
    std::optional<std::string> Fallback;
    fs::directory_iterator It(Root, Error);
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        if (!It->is_directory(Error)) {
            // A failed test ends the walk, and the fallback found so far is still returned.
            if (Error)
                break;
            continue;
        }
        const std::string Entry = It->path().string();
        if (!Fallback)
            Fallback = Entry;
        if (ReadTextFile(Entry + "/name") == std::optional<std::string>("amdgpu"))
            return Entry;
    }
    return Fallback;
}

bool IsAmdGpuDevice(const std::string& DeviceDirectory)
{
    // The vendor test is required: no later test can make another vendor's device pass.
    const std::optional<std::string> Vendor = ReadTextFile(DeviceDirectory + "/vendor");
    if (!Vendor || LowerCopy(*Vendor) != "0x1002")
        return false;
    // Three independent signs of the driver follow, and the first that holds is enough: the driver
    // link, the uevent file, the hwmon name.
    std::error_code Error;
    // Only the last part of the link's target counts, so "../../bus/pci/drivers/amdgpu" matches
    // however deep the device sits.
    const fs::path Driver = fs::read_symlink(DeviceDirectory + "/driver", Error);
    if (!Error && Driver.filename() == "amdgpu")
        return true;
    std::ifstream Uevent(DeviceDirectory + "/uevent");
    std::string Line;
    while (Uevent && ReadBoundedLine(Uevent, Line))
        if (Line == "DRIVER=amdgpu")
            return true;
    // FindHwmonPath may have fallen back to an entry with another name, so the name is read again
    // here.
    if (const std::optional<std::string> Hwmon = FindHwmonPath(DeviceDirectory))
        return ReadTextFile(*Hwmon + "/name") == std::optional<std::string>("amdgpu");
    return false;
}

// Maps "card0" to dri/0/amdgpu_vm_info below the debugfs root. The result is empty when anything
// but digits follows "card" or when the file is not visible, and ReadAmdProcessMemory takes an
// empty path as no data.
std::string DebugfsVmInfoPathForCard(const std::string& EntryName)
{
    if (EntryName.rfind("card", 0) != 0 || EntryName.size() <= 4)
        return {};
    const std::string Number = EntryName.substr(4);
    if (!std::all_of(Number.begin(), Number.end(), IsDigit))
        return {};
    const std::string File = CurrentSystemRoots().Debug + "/dri/" + Number + "/amdgpu_vm_info";
    return PathExists(File) ? File : std::string();
}

// The first non-empty text wins: product name, then model, then the device id. With only the id
// 0x73bf, card0 becomes "AMD Radeon 0x73bf (card0)"; the card name keeps two equal GPUs apart.
std::string BuildDeviceName(const std::string& CardPath, const std::string& DevicePath)
{
    const std::string Card = fs::path(CardPath).filename().string();
    for (const char* File : {"/product_name", "/model"})
        if (const std::optional<std::string> Text = ReadTextFile(DevicePath + File); Text && !Text->empty())
            return *Text;
    if (const std::optional<std::string> Id = ReadTextFile(DevicePath + "/device"); Id && !Id->empty())
        return "AMD Radeon " + *Id + " (" + Card + ")";
    return "AMD Radeon (" + Card + ")";
}

// ----
// [sampling]
// ----
// One sample, per-process VRAM from debugfs and its line parsers.

std::string LowerCopy(const std::string& Text)
{
    std::string Lower = Text;
    // std::tolower is undefined for negative values other than EOF, so bytes above 0x7f have to
    // pass through unsigned char.
    for (char& Char : Lower)
        Char = static_cast<char>(std::tolower(static_cast<unsigned char>(Char)));
    return Lower;
}

// Both "kb" and "kib" mean 1024, and likewise for the larger units. An empty or unknown unit
// counts as plain bytes.
double UnitMultiplier(const std::string& Unit)
{
    const std::string U = LowerCopy(Unit);
    if (U == "g" || U == "gb" || U == "gib")
        return 1073741824.0;
    if (U == "m" || U == "mb" || U == "mib")
        return 1048576.0;
    if (U == "k" || U == "kb" || U == "kib")
        return 1024.0;
    return 1.0;
}

std::optional<std::int32_t> ExtractPidFromLine(const std::string& Line)
{
    const std::string T = LowerCopy(Line);
    // "pid" is preferred because a line may hold both words: in "process: app2 pid 1234" a search
    // from "process" would stop at the 2 of the name.
    std::size_t Word = T.find("pid");
    if (Word == std::string::npos)
        Word = T.find("process");
    if (Word == std::string::npos)
        return std::nullopt;
    std::size_t At = Word;
    // Everything up to the first digit is skipped, a minus sign included, so the result cannot be
    // negative.
    while (At < T.size() && !IsDigit(T[At]))
        ++At;
    if (At == T.size())
        return std::nullopt;
    std::int32_t Pid = 0;
    const auto [End, Error] = std::from_chars(T.data() + At, T.data() + T.size(), Pid);
    // Digits too large for 32 bits and pid 0 both count as no pid, which leaves the caller's
    // current process unchanged.
    if (Error != std::errc() || Pid == 0)
        return std::nullopt;
    return Pid;
}

std::optional<std::uint64_t> ExtractVramBytesFromLine(const std::string& Line)
{
    const std::string T = LowerCopy(Line);
    const std::size_t Vram = T.find("vram");
    if (Vram == std::string::npos)
        return std::nullopt;
    // A line that speaks of a total without "used" or "usage" gives a capacity, not what a process
    // holds.
    if (T.find("total") != std::string::npos && T.find("used") == std::string::npos &&
        T.find("usage") == std::string::npos)
        return std::nullopt;
    // Each number from "vram" on is scaled by the word behind it and the largest is kept: "vram:
    // 100 kb 2 mb" yields 102400 and 2097152, so the result is 2097152.
    std::uint64_t Best = 0;
    bool bFound = false;
    std::size_t At = Vram;
    while (At < T.size()) {
        while (At < T.size() && !IsDigit(T[At]))
            ++At;
        if (At == T.size())
            break;
        std::size_t NumberEnd = At;
        while (NumberEnd < T.size() && (IsDigit(T[NumberEnd]) || T[NumberEnd] == '.'))
            ++NumberEnd;
        double Number = 0.0;
        const auto [Parsed, Error] =
            std::from_chars(T.data() + At, T.data() + NumberEnd, Number, std::chars_format::fixed);
        if (Error != std::errc()) {
            // The position must move past the rejected digits, or the loop would meet them again
            // without end.
            At = NumberEnd;
            continue;
        }
        std::size_t UnitStart = NumberEnd;
        while (UnitStart < T.size() && IsWhite(T[UnitStart]))
            ++UnitStart;
        std::size_t UnitEnd = UnitStart;
        while (UnitEnd < T.size() && std::isalpha(static_cast<unsigned char>(T[UnitEnd])))
            ++UnitEnd;
        const double Bytes = Number * UnitMultiplier(T.substr(UnitStart, UnitEnd - UnitStart));
        // Set before the size test below, whose continue relies on the position having advanced.
        At = UnitEnd;
        // A figure of 2^64 bytes or more has no 64-bit value: it is passed over.
        if (!(Bytes < kTwoTo64))
            continue;
        // The cast is defined only because larger values were passed over above; a fraction of a
        // byte is cut off.
        const std::uint64_t Whole = Bytes > 0.0 ? static_cast<std::uint64_t>(Bytes) : 0;
        // Best starts at 0 and the comparison is strict, so a line holding nothing but zeros
        // reports no figure.
        if (Whole > Best) {
            Best = Whole;
            bFound = true;
        }
    }
    if (!bFound)
        return std::nullopt;
    return Best;
}

std::vector<GpuProcessMemory> ReadAmdProcessMemory(const std::string& VmInfoPath)
{
    std::vector<GpuProcessMemory> Result;
    if (VmInfoPath.empty())
        return Result;
    std::ifstream File(VmInfoPath);
    if (!File)
        return Result;
    // Keyed by pid, so a process that turns up in several places gets one entry, and the result is
    // in ascending pid order.
    std::map<std::int32_t, std::uint64_t> Totals;
    std::optional<std::int32_t> Current;
    std::string Line;
    while (ReadBoundedLine(File, Line)) {
        // A pid line names the owner of the VRAM figures that follow, its own included, until the
        // next pid line. "pid 7", "vram 4 kb", "vram 8 kb" gives process 7 a total of 12288 bytes.
        // Figures before the first pid belong to nobody and are dropped.
        if (const std::optional<std::int32_t> Pid = ExtractPidFromLine(Line))
            Current = Pid;
        if (!Current)
            continue;
        if (const std::optional<std::uint64_t> Bytes = ExtractVramBytesFromLine(Line); Bytes && *Bytes > 0) {
            std::uint64_t& Total = Totals[*Current];
            Total = SaturatingAdd(Total, *Bytes);
        }
    }
    for (const auto& [Pid, Bytes] : Totals)
        Result.push_back({Pid, Bytes});
    return Result;
}

GpuTelemetrySample ReadAmdSample(const AmdGpuMonitor::DevicePaths& Device)
{
    GpuTelemetrySample S;
    S.TimestampSeconds = GpuSampleNowSeconds();
    S.FrameTimeMs = LatestGpuFrameTimeMs();
    const auto Percent = [](std::int32_t Value) { return std::clamp(Value, 0, 100); };
    // The cap is applied before narrowing, so an absurd reading cannot turn negative: 2450000000
    // Hz becomes 2450, and anything too large becomes INT32_MAX.
    const auto MHz = [](std::uint64_t Hertz) {
        return static_cast<std::int32_t>(std::min<std::uint64_t>(Hertz / 1000000, INT32_MAX));
    };
    const std::string& D = Device.DevicePath;
    if (const auto Busy = ReadNumberFile<std::int32_t>(D + "/gpu_busy_percent"))
        S.GpuUtilizationPercent = Percent(*Busy);
    if (const auto Busy = ReadNumberFile<std::int32_t>(D + "/mem_busy_percent"))
        S.MemoryUtilizationPercent = Percent(*Busy);
    if (const auto Used = ReadNumberFile<std::uint64_t>(D + "/mem_info_vram_used"))
        S.VramUsedBytes = *Used;
    if (const auto Total = ReadNumberFile<std::uint64_t>(D + "/mem_info_vram_total"))
        S.VramTotalBytes = *Total;

    // With an empty path the names below would point into the root directory, such as
    // "/temp1_input".
    if (!Device.HwmonPath.empty()) {
        const std::string& H = Device.HwmonPath;
        // Whole degrees, cut toward zero: 45999 becomes 45.
        if (const auto Millidegrees = ReadNumberFile<std::int32_t>(H + "/temp1_input"))
            S.TemperatureC = *Millidegrees / 1000;
        auto Power = ReadNumberFile<std::uint64_t>(H + "/power1_average");
        // The second file is tried only when the first gives no number; an average of 0 stands.
        // Both hold microwatts, so 35000000 becomes 35.0 W.
        if (!Power)
            Power = ReadNumberFile<std::uint64_t>(H + "/power1_input");
        if (Power)
            S.PowerWatts = static_cast<double>(*Power) / 1000000.0;
        // The highest settable cap is preferred over the cap in force.
        auto Cap = ReadNumberFile<std::uint64_t>(H + "/power1_cap_max");
        if (!Cap)
            Cap = ReadNumberFile<std::uint64_t>(H + "/power1_cap");
        if (Cap)
            S.PowerLimitWatts = static_cast<double>(*Cap) / 1000000.0;
        // Scales 0..255 to percent: 128 gives 50.2, rounded to 50. The product is formed in
        // double, and even the largest 32-bit input stays within range for the cast ahead of the
        // clamp.
        if (const auto Pwm = ReadNumberFile<std::int32_t>(H + "/pwm1"))
            S.FanPercent = std::clamp(static_cast<std::int32_t>(std::round(*Pwm * 100.0 / 255.0)), 0, 100);
        if (const auto Hertz = ReadNumberFile<std::uint64_t>(H + "/freq1_input"))
            S.GraphicsClockMHz = MHz(*Hertz);
        if (const auto Hertz = ReadNumberFile<std::uint64_t>(H + "/freq2_input"))
            S.MemoryClockMHz = MHz(*Hertz);
    }
    // MHz never returns a negative value, so a clock still below zero was not set from hwmon, and
    // the DPM table is asked instead.
    if (S.GraphicsClockMHz < 0)
        if (const auto Clock = ReadDpmClockMHz(D + "/pp_dpm_sclk"))
            S.GraphicsClockMHz = *Clock;
    if (S.MemoryClockMHz < 0)
        if (const auto Clock = ReadDpmClockMHz(D + "/pp_dpm_mclk"))
            S.MemoryClockMHz = *Clock;
    return S;
}

} // namespace amd_gpu

// ----
// [monitor]
// ----
// Life cycle and passes.

using namespace amd_gpu;

AmdGpuMonitor::~AmdGpuMonitor()
{
    // Has to happen in this destructor: once it has finished, Devices is gone and virtual calls no
    // longer reach this class's overrides, which a running sampler thread would still need.
    Stop();
}

bool AmdGpuMonitor::InitializeLocked()
{
    // A second call does not scan again, so a card that appears later stays unknown until
    // ShutdownLocked has run. A failed call leaves the flag false, and the next one scans afresh.
    if (bInitialized)
        return true;
    Devices.clear();
    Histories.clear();
    const std::string Drm = CurrentSystemRoots().Sys + "/class/drm";
    std::error_code Error;
    if (!fs::is_directory(Drm, Error)) {
        StatusText = "AMD GPU monitoring unavailable: /sys/class/drm not found.";
        return false;
    }
    // Listing order, no sorting: indices follow what the kernel lists first.
    fs::directory_iterator It(Drm, Error);
    // An error while listing ends the walk but keeps the cards found before it.
    for (; !Error && It != fs::directory_iterator(); It.increment(Error)) {
        const std::string Name = It->path().filename().string();
        // Connectors are listed beside the cards with the same prefix, such as "card0-DP-1"; the
        // hyphen tells them apart.
        if (Name.rfind("card", 0) != 0 || Name.find('-') != std::string::npos)
            continue;
        const std::string Card = It->path().string();
        const std::string Device = Card + "/device";
        if (!PathExists(Device) || !IsAmdGpuDevice(Device))
            continue;
        DevicePaths Paths;
        Paths.CardPath = Card;
        Paths.DevicePath = Device;
        Paths.HwmonPath = FindHwmonPath(Device).value_or(std::string());
        Paths.VmInfoPath = DebugfsVmInfoPathForCard(Name);
        GpuTelemetryHistory History;
        History.Device.Name = BuildDeviceName(Card, Device);
        // Taken before the two push_back calls, so it equals the position the device gets in both
        // vectors.
        History.Device.Index = static_cast<std::uint32_t>(Devices.size());
        Devices.push_back(std::move(Paths));
        Histories.push_back(std::move(History));
    }
    if (Devices.empty()) {
        StatusText = "No AMD amdgpu GPU found.";
        return false;
    }
    bInitialized = true;
    StatusText = "AMD sysfs active: " + std::to_string(Devices.size()) + " Radeon GPU(s).";
    return true;
}

void AmdGpuMonitor::ShutdownLocked()
{
    // Clearing the flag lets the next InitializeLocked scan again. StatusText keeps its last
    // message.
    bInitialized = false;
    Devices.clear();
    Histories.clear();
}

void AmdGpuMonitor::SamplingPassLocked()
{
    const std::size_t Count = std::min(Devices.size(), Histories.size());
    for (std::size_t Index = 0; Index < Count; ++Index) {
        const GpuTelemetrySample Sample = ReadAmdSample(Devices[Index]);
        // Replaced on each pass rather than accumulated; if the file can no longer be read, the
        // list becomes empty instead of going stale.
        Histories[Index].ProcessMemory = ReadAmdProcessMemory(Devices[Index].VmInfoPath);
        AppendGpuSample(Histories[Index], Sample);
    }
}

bool AmdGpuMonitor::InitializeForTesting()
{
    // InitializeLocked takes no lock itself; std::mutex is not recursive, so locking there as well
    // would break this call.
    std::lock_guard<std::mutex> Lock(Mutex);
    return InitializeLocked();
}
