// What both GPU monitors share (the sample history, the per-process memory merge, the base's
// life cycle, settings and snapshots) and the NVIDIA monitor over the NVIDIA Management
// Library, opened at run time and looked up symbol by symbol at every use, so the desktop runs
// on machines without the driver. The AMD monitor is in amd_gpu_monitor.cpp.
//
// Sections, in order: [records], [library], [processes], [base], [monitor], [control]
#include "monitor/nvml_gpu_monitor.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <set>
#include <utility>

#include <dlfcn.h>

#include "services/system_roots.h"

// ----
// [records]
// ----
// AppendGpuSample.

void AppendGpuSample(GpuTelemetryHistory& History, const GpuTelemetrySample& Sample)
{
    // Samples stay in order of arrival: the newest goes to the back and the oldest leaves from the
    // front. The loop also trims a history that was handed in longer than the limit.
    History.Samples.push_back(Sample);
    while (History.Samples.size() > kMaxGpuHistorySamples)
        History.Samples.pop_front();
}

namespace {

// ----
// [library]
// ----
// Library path, symbol lookup with versioned-then-plain fallbacks, texts.

constexpr NvmlReturn kNvmlSuccess = 0;
// These codes get an outcome of their own in MapClockResult. Not-supported also decides between
// Unsupported and Unavailable in the power query.
constexpr NvmlReturn kNvmlErrorNotSupported = 3;
constexpr NvmlReturn kNvmlErrorNoPermission = 4;
// The usual answer to a list query made with no buffer: the needed count has been written, so the
// clock queries accept this code when they only ask for the size.
constexpr NvmlReturn kNvmlErrorInsufficientSize = 7;

// Selector arguments for the temperature, clock and PCIe calls. They share the plain unsigned
// type, so the compiler does not notice a clock selector passed to a temperature call.
constexpr unsigned kNvmlTemperatureGpu = 0;
constexpr unsigned kNvmlClockGraphics = 0;
constexpr unsigned kNvmlClockSm = 1;
constexpr unsigned kNvmlClockMemory = 2;
constexpr unsigned kNvmlClockVideo = 3;
constexpr unsigned kNvmlPcieUtilTxBytes = 0;
constexpr unsigned kNvmlPcieUtilRxBytes = 1;

// The name size also serves the driver version, and the UUID size also serves the VBIOS version.
// The calls are given the size of the buffer, so changing a constant here changes both together.
constexpr unsigned kNameBufferSize = 96;
constexpr unsigned kUuidBufferSize = 128;
// Upper bound on a clock count reported by the library, checked before memory is allocated for the
// list.
constexpr unsigned kMaxClockCount = 4096;

// The library's published result records, in its field order.
struct NvmlUtilization
{
    std::uint32_t Gpu;
    std::uint32_t Memory;
};

// In bytes, and used for two queries: the device's own memory and its BAR1 aperture.
struct NvmlMemory
{
    std::uint64_t Total;
    std::uint64_t Free;
    std::uint64_t Used;
};

// Only the two bus id texts are read. The numbers between them must stay, because the library
// writes by position: 16 bytes of text and five 4-byte numbers put BusId at offset 36.
struct NvmlPciInfo
{
    char BusIdLegacy[16];
    std::uint32_t Domain;
    std::uint32_t Bus;
    std::uint32_t Device;
    std::uint32_t PciDeviceId;
    std::uint32_t PciSubSystemId;
    char BusId[32];
};

using FnVoid = NvmlReturn (*)();
using FnCount = NvmlReturn (*)(unsigned*);
using FnHandle = NvmlReturn (*)(unsigned, NvmlDevice*);
using FnText = NvmlReturn (*)(NvmlDevice, char*, unsigned);
using FnSystemText = NvmlReturn (*)(char*, unsigned);
using FnUnsigned = NvmlReturn (*)(NvmlDevice, unsigned*);
using FnSelectorUnsigned = NvmlReturn (*)(NvmlDevice, unsigned, unsigned*);
using FnTwoUnsigned = NvmlReturn (*)(NvmlDevice, unsigned*, unsigned*);
using FnU64 = NvmlReturn (*)(NvmlDevice, unsigned long long*);
using FnMemory = NvmlReturn (*)(NvmlDevice, NvmlMemory*);
using FnUtilization = NvmlReturn (*)(NvmlDevice, NvmlUtilization*);
using FnPciInfo = NvmlReturn (*)(NvmlDevice, NvmlPciInfo*);
using FnClockList = NvmlReturn (*)(NvmlDevice, unsigned*, unsigned*);
using FnGraphicsClockList = NvmlReturn (*)(NvmlDevice, unsigned, unsigned*, unsigned*);
using FnSetClocks = NvmlReturn (*)(NvmlDevice, unsigned, unsigned);
using FnDevice = NvmlReturn (*)(NvmlDevice);
using FnSetUnsigned = NvmlReturn (*)(NvmlDevice, unsigned);

std::mutex gLibraryPathMutex;
// Empty means that the default library name is used. Guarded by gLibraryPathMutex, because
// monitors may open the library on different threads.
std::string gLibraryPath;

// Returns a copy made under the lock, so the caller can hand the text to dlopen while another
// thread sets a new path.
std::string LibraryPath()
{
    std::lock_guard<std::mutex> Lock(gLibraryPathMutex);
    return gLibraryPath.empty() ? std::string("libnvidia-ml.so.1") : gLibraryPath;
}

// Looked up at every use: nothing is cached between calls, so a library that changes what it
// offers is never called through a stale address.
template <typename Fn>
Fn Symbol(void* Library, std::initializer_list<const char*> Names)
{
    if (!Library)
        return nullptr;
    // The first name found wins, so callers list the newest version first and the plain name last.
    // Fn must match the signature of every name in the list, since the cast checks nothing. A null
    // result means that the driver lacks the function, and callers must test for it.
    for (const char* Name : Names)
        if (void* Address = ::dlsym(Library, Name))
            return reinterpret_cast<Fn>(Address);
    return nullptr;
}

// A text the library wrote into Buffer; a buffer filled to its end without a zero byte is
// never read past.
template <std::size_t N>
std::string BufferText(const char (&Buffer)[N])
{
    return std::string(Buffer, ::strnlen(Buffer, N));
}

// Turns a device index into a library handle, fetched anew for each operation and not stored in
// the monitor. Out is written on success only, so a caller's null handle stays null after a
// failure.
bool GetDevice(void* Library, std::uint32_t Index, NvmlDevice* Out)
{
    if (!Out || !Library)
        return false;
    auto GetHandle = Symbol<FnHandle>(Library, {"nvmlDeviceGetHandleByIndex_v2", "nvmlDeviceGetHandleByIndex"});
    if (!GetHandle)
        return false;
    NvmlDevice Handle = nullptr;
    if (GetHandle(Index, &Handle) != kNvmlSuccess || !Handle)
        return false;
    *Out = Handle;
    return true;
}

// The table starts at code 2: code 2 gives kNames[0], "Kepler", and code 10 gives kNames[8],
// "Blackwell". A new name must be added at the end, with the upper bound of the check raised by
// one.
std::string ArchitectureName(unsigned Code)
{
    static const char* const kNames[] = {"Kepler", "Maxwell", "Pascal", "Volta", "Turing",
                                         "Ampere", "Ada",     "Hopper", "Blackwell"};
    if (Code >= 2 && Code <= 10)
        return kNames[Code - 2];
    return "Unknown";
}

// Turns a library result into the monitor's own result and a sentence built around Name. Success
// leaves Error as it was, so a text from an earlier call stays there; a null Error drops the text.
GpuClockOperationResult MapClockResult(NvmlReturn Result, const std::string& Name, std::string* Error)
{
    const auto Say = [Error](std::string Text) {
        if (Error)
            *Error = std::move(Text);
    };
    switch (Result) {
    case kNvmlSuccess:
        return GpuClockOperationResult::Success;
    case kNvmlErrorNoPermission:
        Say("NVML denied " + Name + " for this user.");
        return GpuClockOperationResult::NoPermission;
    case kNvmlErrorNotSupported:
        Say("The NVIDIA driver does not support " + Name + ".");
        return GpuClockOperationResult::Unsupported;
    default:
        Say("NVML " + Name + " failed.");
        return GpuClockOperationResult::Error;
    }
}

// Lets a caller set the error text and return the result in one statement. Error may be null.
GpuClockOperationResult Fail(GpuClockOperationResult Result, const std::string& Text, std::string* Error)
{
    if (Error)
        *Error = Text;
    return Result;
}

// ----
// [processes]
// ----
// MergeProcessMemory and its stride choice.

// Byte offsets of the fields read from an entry; the pid leads and the memory figure sits
// 8 bytes in under every layout the drivers use (16, 24 and 32 bytes long).
constexpr std::size_t kEntryPidOffset = 0;
constexpr std::size_t kEntryMemoryOffset = 8;
// The largest stride that is tried. A buffer of this many bytes for each entry therefore holds the
// list under the shorter layouts too.
constexpr std::size_t kBufferEntryBytes = 32;
// The order matters: the first stride whose entries all look plausible is taken. With one entry
// the three strides read the same bytes, so 24 is enough for it.
constexpr std::size_t kTriedStrides[] = {24, 32, 16};
constexpr unsigned kDefaultProcessCount = 128;
constexpr unsigned kMaxProcessCount = 4096;
constexpr std::uint64_t kNvmlValueNotAvailable = ~std::uint64_t(0);

// The highest process id that MergeProcessMemory accepts. It is read once, at the first call, and
// kept for the life of the process, so a later change of the kernel setting is not seen. Values
// outside 2 to 4194304 are ignored in favour of the ceiling; 32768, for example, is taken as it
// stands.
std::uint32_t KernelPidMax()
{
    static const std::uint32_t PidMax = [] {
        // The kernel's own ceiling (2^22) when the file cannot be read.
        std::uint64_t Value = 4194304;
        std::ifstream File(CurrentSystemRoots().Proc + "/sys/kernel/pid_max");
        std::uint64_t Read = 0;
        if (File >> Read && Read >= 2 && Read <= 4194304)
            Value = Read;
        return static_cast<std::uint32_t>(Value);
    }();
    return PidMax;
}

// The two figures taken from an entry, whatever its layout. This is not the library's record and
// must not be laid over its buffer.
struct ProcessEntry
{
    std::uint32_t Pid;
    std::uint64_t Memory;
};

// Copies byte by byte, so the buffer needs no particular alignment. With stride 24, entry 2 has
// its pid at byte 48 and its memory figure at byte 56. The caller must keep Index within the
// entries that the buffer was sized for.
ProcessEntry EntryAt(const unsigned char* Bytes, std::size_t Stride, std::size_t Index)
{
    ProcessEntry Entry;
    std::memcpy(&Entry.Pid, Bytes + Index * Stride + kEntryPidOffset, sizeof Entry.Pid);
    std::memcpy(&Entry.Memory, Bytes + Index * Stride + kEntryMemoryOffset, sizeof Entry.Memory);
    return Entry;
}

// Tells whether bytes read under a guessed stride look like a real entry. A wrong stride tends to
// put part of a memory figure, or zero padding, where the pid should be, and the pid range catches
// both.
bool Plausible(const ProcessEntry& Entry, std::uint32_t PidMax, std::uint64_t DeviceTotalBytes)
{
    if (Entry.Pid < 1 || Entry.Pid > PidMax)
        return false;
    if (Entry.Memory == kNvmlValueNotAvailable)
        return false;
    // A total of 0 means that the size is unknown, and then the memory figure has no ceiling. Zero
    // memory counts as plausible here; the merge drops it later.
    return DeviceTotalBytes == 0 || Entry.Memory <= DeviceTotalBytes;
}

} // namespace

// Takes effect the next time a monitor opens the library; one that is already open keeps its
// handle. An empty path brings the default name back.
void SetNvmlLibraryPathForTesting(const std::string& Path)
{
    std::lock_guard<std::mutex> Lock(gLibraryPathMutex);
    gLibraryPath = Path;
}

// Adds one process list to Memory, keyed by pid. The entry size differs between driver versions
// and is not reported, so it is inferred from the bytes: a stride is accepted only if every
// returned entry is plausible under it. If none fits, or the query fails, Memory stays as it was.
void MergeProcessMemory(NvmlProcessQuery Query, NvmlDevice Device, std::uint64_t DeviceTotalBytes,
                        std::map<std::uint32_t, std::uint64_t>& Memory)
{
    if (!Query)
        return;
    unsigned Count = 0;
    Query(Device, &Count, nullptr); // only the count matters here
    // A count of 0 can mean an empty list or a size query that was not answered. The second call,
    // with room for 128 entries, settles which.
    if (Count == 0)
        Count = kDefaultProcessCount;
    // Caps the buffer at 4096 entries of 32 bytes, which is 131072 bytes, however large the
    // reported count is.
    Count = std::min(Count, kMaxProcessCount);

    const std::size_t Allocated = Count;
    // Filled with zeros so that a stride longer than the real one reads pid 0 beyond the written
    // data, which Plausible rejects.
    std::vector<unsigned char> Buffer(Allocated * kBufferEntryBytes, 0);
    unsigned Returned = Count;
    // Processes may start between the two calls. If the list has outgrown the buffer and the call
    // fails, this list adds nothing in this pass.
    if (Query(Device, &Returned, Buffer.data()) != kNvmlSuccess || Returned == 0)
        return;

    const std::uint32_t PidMax = KernelPidMax();
    // Example with two 16-byte entries, the second using 512 MiB: stride 24 reads entry 1 at byte
    // 24, where that memory figure lies, and takes 536870912 as a pid, which is above the ceiling.
    // Stride 32 reads pid 0 in the zeroed part. Stride 16 fits and is used.
    for (std::size_t Stride : kTriedStrides) {
        // Never more entries than were asked for: Allocated x Stride lies within the buffer.
        const std::size_t Entries = std::min<std::size_t>(Returned, Allocated);
        bool bFits = true;
        for (std::size_t Index = 0; Index < Entries && bFits; ++Index)
            bFits = Plausible(EntryAt(Buffer.data(), Stride, Index), PidMax, DeviceTotalBytes);
        if (!bFits)
            continue;
        // Merging starts only after the whole list has passed, so a rejected stride never leaves
        // wrong pids in Memory.
        for (std::size_t Index = 0; Index < Entries; ++Index) {
            const ProcessEntry Entry = EntryAt(Buffer.data(), Stride, Index);
            if (Entry.Pid == 0 || Entry.Memory == 0 || Entry.Memory == kNvmlValueNotAvailable)
                continue;
            std::uint64_t& Stored = Memory[Entry.Pid];
            // The larger figure is kept, not the sum, because a process can be in both the compute
            // and the graphics list. With 300 MiB in one and 200 MiB in the other, 300 MiB is
            // stored.
            Stored = std::max(Stored, Entry.Memory);
        }
        return;
    }
}

// ----
// [base]
// ----
// What both vendor monitors share: life cycle, settings, snapshots.

bool GpuMonitorBase::Start()
{
    std::lock_guard<std::mutex> Lock(Mutex);
    // A second Start while sampling is wanted does not hand over another sampling callback; it
    // only reports whether the devices are initialised.
    if (Sampler.IsWantedLocked())
        return bInitialized;
    // When initialisation fails the sampler is not started, and StatusText tells why. The caller
    // may try again later.
    if (!InitializeLocked())
        return false;
    Sampler.StartLocked([this] { SamplingPassLocked(); });
    return true;
}

bool GpuMonitorBase::ResumeSampling()
{
    std::lock_guard<std::mutex> Lock(Mutex);
    if (Sampler.IsWantedLocked())
        return bInitialized;
    // Devices that are still initialised after a pause are used again as they are, so their
    // histories go on. After Stop the library has to be opened anew, which starts new histories.
    if (!bInitialized && !InitializeLocked())
        return false;
    Sampler.StartLocked([this] { SamplingPassLocked(); });
    return true;
}

void GpuMonitorBase::PauseSampling()
{
    Sampler.Pause();
}

void GpuMonitorBase::Stop()
{
    // Sampling is paused before the library is closed, because a pass calls into it.
    // ShutdownLocked then runs under Mutex, so it cannot overlap with a reading or control call
    // from another thread.
    Sampler.Pause();
    std::lock_guard<std::mutex> Lock(Mutex);
    ShutdownLocked();
}

bool GpuMonitorBase::IsAvailable() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return bInitialized;
}

std::string GpuMonitorBase::Status() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return StatusText;
}

void GpuMonitorBase::SetSampleInterval(std::chrono::milliseconds Interval)
{
    Sampler.SetInterval(Interval);
}

void GpuMonitorBase::SetInitialSampleDelay(std::chrono::milliseconds Delay)
{
    Sampler.SetInitialDelay(Delay);
}

std::vector<GpuTelemetryHistory> GpuMonitorBase::Snapshot() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    // Returns a full copy made under the lock. The caller can read it at leisure while later
    // passes change the originals.
    return Histories;
}

void GpuMonitorBase::RunSamplingPassForTesting()
{
    std::lock_guard<std::mutex> Lock(Mutex);
    SamplingPassLocked();
}

std::chrono::milliseconds GpuMonitorBase::SampleIntervalForTesting() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Sampler.IntervalLocked();
}

std::chrono::milliseconds GpuMonitorBase::InitialSampleDelayForTesting() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Sampler.InitialDelayLocked();
}

// ----
// [monitor]
// ----
// Initialisation, one sample, one sampling pass.

NvmlGpuMonitor::~NvmlGpuMonitor()
{
    // Has to happen in this destructor: Stop calls ShutdownLocked, and once the base destructor
    // runs, the version in this class can no longer be reached.
    Stop();
}

bool NvmlGpuMonitor::ReadCurrentSample(std::uint32_t DeviceIndex, GpuTelemetrySample* Out)
{
    // Mutex is a plain std::mutex and cannot be taken twice by one thread. Public methods take it
    // and pass on to the Locked forms; code that already holds it must call those forms directly.
    std::lock_guard<std::mutex> Lock(Mutex);
    return ReadCurrentSampleLocked(DeviceIndex, Out);
}

bool NvmlGpuMonitor::ReadCurrentSample(GpuTelemetrySample* Out)
{
    return ReadCurrentSample(0, Out);
}

// Opens the library, starts it and builds one history for each usable device. On failure the
// library is closed again and Library is null, so a later call begins from the start. Called with
// Mutex held.
bool NvmlGpuMonitor::InitializeLocked()
{
    if (bInitialized)
        return true;
    // RTLD_LOCAL keeps the library's names out of the global scope, so its functions are reached
    // through this handle alone.
    Library = ::dlopen(LibraryPath().c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!Library) {
        StatusText = "NVML unavailable / NVIDIA GPU monitoring disabled.";
        return false;
    }
    // Returns false in every case, so a failing step can set the status, close the library and
    // leave in a single return statement.
    const auto CloseLibrary = [this](const char* Sentence) {
        StatusText = Sentence;
        ::dlclose(Library);
        Library = nullptr;
        return false;
    };

    auto Init = Symbol<FnVoid>(Library, {"nvmlInit_v2", "nvmlInit"});
    auto GetCount = Symbol<FnCount>(Library, {"nvmlDeviceGetCount_v2", "nvmlDeviceGetCount"});
    auto GetHandle = Symbol<FnHandle>(Library, {"nvmlDeviceGetHandleByIndex_v2", "nvmlDeviceGetHandleByIndex"});
    auto GetName = Symbol<FnText>(Library, {"nvmlDeviceGetName"});
    // Init stands last on purpose: the checks stop at the first true one, so the library is
    // started only when the four needed functions exist.
    if (!Init || !GetCount || !GetHandle || !GetName || Init() != kNvmlSuccess)
        return CloseLibrary("NVML initialization failed.");

    unsigned Count = 0;
    if (GetCount(&Count) != kNvmlSuccess || Count == 0)
        return CloseLibrary("No NVIDIA GPU found.");

    // Old histories are dropped only now that the library has reported devices. If an earlier step
    // fails, the data from the previous run stays available to Snapshot.
    Histories.clear();
    char DriverVersion[kNameBufferSize] = {};
    // The driver version is optional. If the call fails, the buffer is cleared so that
    // half-written text does not reach the device records.
    if (auto GetDriver = Symbol<FnSystemText>(Library, {"nvmlSystemGetDriverVersion"}))
        if (GetDriver(DriverVersion, sizeof DriverVersion) != kNvmlSuccess)
            std::memset(DriverVersion, 0, sizeof DriverVersion);

    for (unsigned Index = 0; Index < Count; ++Index) {
        NvmlDevice Handle = nullptr;
        char Name[kNameBufferSize] = {};
        // A device without a handle or a name is left out, and the others go on. Device.Index
        // keeps the library's number: if device 1 of three fails, positions 0 and 1 in Histories
        // hold indexes 0 and 2. Look devices up by Device.Index, not by position.
        if (GetHandle(Index, &Handle) != kNvmlSuccess || !Handle || GetName(Handle, Name, sizeof Name) != kNvmlSuccess)
            continue;
        GpuDeviceInfo Device;
        Device.Name = BufferText(Name);
        Device.Index = Index;
        Device.DriverVersion = BufferText(DriverVersion);
        // From here on the details are optional. A missing function or a failed call leaves the
        // field at its default, and the device is still listed.
        char Uuid[kUuidBufferSize] = {};
        if (auto GetUuid = Symbol<FnText>(Library, {"nvmlDeviceGetUUID"}))
            if (GetUuid(Handle, Uuid, sizeof Uuid) == kNvmlSuccess)
                Device.Uuid = BufferText(Uuid);
        char Vbios[kUuidBufferSize] = {};
        if (auto GetVbios = Symbol<FnText>(Library, {"nvmlDeviceGetVbiosVersion"}))
            if (GetVbios(Handle, Vbios, sizeof Vbios) == kNvmlSuccess)
                Device.VbiosVersion = BufferText(Vbios);
        NvmlPciInfo Pci{};
        if (auto GetPci = Symbol<FnPciInfo>(Library, {"nvmlDeviceGetPciInfo_v3"}))
            if (GetPci(Handle, &Pci) == kNvmlSuccess)
                Device.PciBusId = Pci.BusId[0] != '\0' ? BufferText(Pci.BusId) : BufferText(Pci.BusIdLegacy);
        unsigned Architecture = 0;
        if (auto GetArchitecture = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetArchitecture"}))
            if (GetArchitecture(Handle, &Architecture) == kNvmlSuccess)
                Device.Architecture = ArchitectureName(Architecture);
        NvmlMemory Bar1{};
        if (auto GetBar1 = Symbol<FnMemory>(Library, {"nvmlDeviceGetBAR1MemoryInfo"}))
            if (GetBar1(Handle, &Bar1) == kNvmlSuccess)
                Device.Bar1TotalBytes = Bar1.Total;
        GpuTelemetryHistory History;
        History.Device = std::move(Device);
        Histories.push_back(std::move(History));
    }
    // Devices were counted but none could be read, which is treated like having no device at all.
    if (Histories.empty())
        return CloseLibrary("No NVIDIA GPU found.");

    bInitialized = true;
    StatusText = "NVML active: " + std::to_string(Histories.size()) + " NVIDIA GPU(s).";
    return true;
}

// Ends the library session before unloading the code, since nvmlShutdown cannot be called after
// dlclose. Histories are left alone, so Snapshot still shows the last data after Stop.
void NvmlGpuMonitor::ShutdownLocked()
{
    if (Library) {
        if (bInitialized)
            if (auto Shutdown = Symbol<FnVoid>(Library, {"nvmlShutdown"}))
                Shutdown();
        ::dlclose(Library);
    }
    // Clearing both makes a second call do nothing, as when Stop is followed by the destructor.
    Library = nullptr;
    bInitialized = false;
}

// Fills Out with what the driver offers at this moment. Each figure is read on its own, so a
// missing function or failed call leaves only that field at its default. Out is reset first and
// holds no values from an earlier sample, even when false is returned.
bool NvmlGpuMonitor::ReadCurrentSampleLocked(std::uint32_t DeviceIndex, GpuTelemetrySample* Out)
{
    if (!Out)
        return false;
    *Out = GpuTelemetrySample{};
    // A reading may come before Start, so the library is opened on demand. It then stays open
    // until Stop or destruction.
    if (!bInitialized && !InitializeLocked())
        return false;
    if (!Library)
        return false;
    NvmlDevice Handle = nullptr;
    if (!GetDevice(Library, DeviceIndex, &Handle))
        return false;

    GpuTelemetrySample& S = *Out;
    S.TimestampSeconds = GpuSampleNowSeconds();
    S.FrameTimeMs = LatestGpuFrameTimeMs();

    auto Temperature = Symbol<FnSelectorUnsigned>(Library, {"nvmlDeviceGetTemperature"});
    auto Utilization = Symbol<FnUtilization>(Library, {"nvmlDeviceGetUtilizationRates"});
    auto MemoryInfo = Symbol<FnMemory>(Library, {"nvmlDeviceGetMemoryInfo"});
    auto PowerUsage = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetPowerUsage"});
    auto FanSpeed = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetFanSpeed"});
    auto ClockInfo = Symbol<FnSelectorUnsigned>(Library, {"nvmlDeviceGetClockInfo"});
    auto PerformanceState = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetPerformanceState"});
    auto Encoder = Symbol<FnTwoUnsigned>(Library, {"nvmlDeviceGetEncoderUtilization"});
    auto Decoder = Symbol<FnTwoUnsigned>(Library, {"nvmlDeviceGetDecoderUtilization"});
    auto Bar1 = Symbol<FnMemory>(Library, {"nvmlDeviceGetBAR1MemoryInfo"});
    auto PcieGeneration = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetCurrPcieLinkGeneration"});
    auto PcieWidth = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetCurrPcieLinkWidth"});
    auto PcieThroughput = Symbol<FnSelectorUnsigned>(Library, {"nvmlDeviceGetPcieThroughput"});
    auto ThrottleReasons = Symbol<FnU64>(Library, {"nvmlDeviceGetCurrentClocksThrottleReasons"});

    // Clamps before converting: 4294967295 becomes 2147483647 and not a negative number.
    const auto AsInt = [](unsigned Value) { return static_cast<std::int32_t>(std::min<unsigned>(Value, INT32_MAX)); };
    // The library counts power in milliwatts: 215500 gives 215.5 W.
    const auto Watts = [](unsigned Milliwatts) { return Milliwatts / 1000.0; };
    // Shared by the calls below. Each value is used only after its own call succeeded, so a
    // leftover from the call before is never stored.
    unsigned Value = 0;
    unsigned Other = 0;

    if (Temperature && Temperature(Handle, kNvmlTemperatureGpu, &Value) == kNvmlSuccess)
        S.TemperatureC = AsInt(Value);
    NvmlUtilization Rates{};
    if (Utilization && Utilization(Handle, &Rates) == kNvmlSuccess) {
        S.GpuUtilizationPercent = AsInt(Rates.Gpu);
        S.MemoryUtilizationPercent = AsInt(Rates.Memory);
    }
    NvmlMemory Memory{};
    if (MemoryInfo && MemoryInfo(Handle, &Memory) == kNvmlSuccess) {
        S.VramUsedBytes = Memory.Used;
        S.VramTotalBytes = Memory.Total;
    }
    if (PowerUsage && PowerUsage(Handle, &Value) == kNvmlSuccess)
        S.PowerWatts = Watts(Value);
    auto Enforced = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetEnforcedPowerLimit"});
    // The configured limit is a fallback for both cases, a missing function and a failed call,
    // since either one leads to the else branch.
    if (Enforced && Enforced(Handle, &Value) == kNvmlSuccess) {
        S.PowerLimitWatts = Watts(Value);
    } else if (auto Configured = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetPowerManagementLimit"})) {
        if (Configured(Handle, &Value) == kNvmlSuccess)
            S.PowerLimitWatts = Watts(Value);
    }
    if (auto Default = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetPowerManagementDefaultLimit"}))
        if (Default(Handle, &Value) == kNvmlSuccess)
            S.DefaultPowerLimitWatts = Watts(Value);
    if (auto Constraints = Symbol<FnTwoUnsigned>(Library, {"nvmlDeviceGetPowerManagementLimitConstraints"}))
        if (Constraints(Handle, &Value, &Other) == kNvmlSuccess) {
            S.MinimumPowerLimitWatts = Watts(Value);
            S.MaximumPowerLimitWatts = Watts(Other);
        }
    if (FanSpeed && FanSpeed(Handle, &Value) == kNvmlSuccess)
        S.FanPercent = AsInt(Value);
    if (ClockInfo) {
        const std::pair<unsigned, std::int32_t*> Clocks[] = {{kNvmlClockGraphics, &S.GraphicsClockMHz},
                                                             {kNvmlClockSm, &S.SmClockMHz},
                                                             {kNvmlClockMemory, &S.MemoryClockMHz},
                                                             {kNvmlClockVideo, &S.VideoClockMHz}};
        // One failing clock does not stop the rest; its field keeps the default.
        for (const auto& [Selector, Field] : Clocks)
            if (ClockInfo(Handle, Selector, &Value) == kNvmlSuccess)
                *Field = AsInt(Value);
    }
    if (PerformanceState && PerformanceState(Handle, &Value) == kNvmlSuccess)
        S.PerformanceState = AsInt(Value);
    // Other receives the library's sampling period, which is not kept. The decoder call works the
    // same way.
    if (Encoder && Encoder(Handle, &Value, &Other) == kNvmlSuccess)
        S.EncoderUtilizationPercent = AsInt(Value);
    if (Decoder && Decoder(Handle, &Value, &Other) == kNvmlSuccess)
        S.DecoderUtilizationPercent = AsInt(Value);
    NvmlMemory Aperture{};
    if (Bar1 && Bar1(Handle, &Aperture) == kNvmlSuccess) {
        S.Bar1UsedBytes = Aperture.Used;
        S.Bar1TotalBytes = Aperture.Total;
    }
    if (PcieGeneration && PcieGeneration(Handle, &Value) == kNvmlSuccess)
        S.PcieGeneration = AsInt(Value);
    if (PcieWidth && PcieWidth(Handle, &Value) == kNvmlSuccess)
        S.PcieWidth = AsInt(Value);
    if (PcieThroughput) {
        // The library reports KB per second, so a value of 2048 is stored as 2.0 MiB per second.
        if (PcieThroughput(Handle, kNvmlPcieUtilRxBytes, &Value) == kNvmlSuccess)
            S.PcieReceiveMiBPerSecond = Value * (1.0 / 1024.0);
        if (PcieThroughput(Handle, kNvmlPcieUtilTxBytes, &Value) == kNvmlSuccess)
            S.PcieTransmitMiBPerSecond = Value * (1.0 / 1024.0);
    }
    unsigned long long Reasons = 0;
    // Kept as the raw bit mask; nothing is interpreted here.
    if (ThrottleReasons && ThrottleReasons(Handle, &Reasons) == kNvmlSuccess)
        S.PerformanceLimitReasons = Reasons;

    // The sample counts as read when it has a power figure or, failing that, a graphics clock. The
    // other fields do not influence the result, so a caller that gets true must still expect
    // defaults among them.
    if (S.PowerWatts >= 0.0)
        return true;
    return S.GraphicsClockMHz >= 0;
}

// One round over the known devices, with Mutex held: read a sample, collect process memory, append
// to the history. The process functions are looked up once for the round, and a null one is
// accepted because MergeProcessMemory returns at once for it.
void NvmlGpuMonitor::SamplingPassLocked()
{
    // A pass is only made for initialised devices; reading a sample must never initialise
    // (and so replace the histories) under the loop below.
    if (!bInitialized || !Library)
        return;
    auto GetHandle = Symbol<FnHandle>(Library, {"nvmlDeviceGetHandleByIndex_v2", "nvmlDeviceGetHandleByIndex"});
    auto Compute = Symbol<NvmlProcessQuery>(Library, {"nvmlDeviceGetComputeRunningProcesses_v3",
                                                      "nvmlDeviceGetComputeRunningProcesses_v2",
                                                      "nvmlDeviceGetComputeRunningProcesses"});
    auto Graphics = Symbol<NvmlProcessQuery>(Library, {"nvmlDeviceGetGraphicsRunningProcesses_v3",
                                                       "nvmlDeviceGetGraphicsRunningProcesses_v2",
                                                       "nvmlDeviceGetGraphicsRunningProcesses"});
    if (!GetHandle)
        return;
    for (GpuTelemetryHistory& History : Histories) {
        NvmlDevice Handle = nullptr;
        // A device that gives no handle in this pass gets no new sample and keeps its previous
        // process list.
        if (GetHandle(History.Device.Index, &Handle) != kNvmlSuccess || !Handle)
            continue;
        GpuTelemetrySample Sample;
        ReadCurrentSampleLocked(History.Device.Index, &Sample); // appended even when empty
        std::map<std::uint32_t, std::uint64_t> Memory;
        // Both lists go into one map, so a pid found in both yields one entry. The total just read
        // serves as the ceiling for plausible figures.
        MergeProcessMemory(Compute, Handle, Sample.VramTotalBytes, Memory);
        MergeProcessMemory(Graphics, Handle, Sample.VramTotalBytes, Memory);
        // Unlike the samples, process memory has no past: the list is replaced in each pass, so
        // ended processes vanish. The map delivers it in ascending pid order.
        History.ProcessMemory.clear();
        for (const auto& [Pid, Bytes] : Memory)
            History.ProcessMemory.push_back({static_cast<std::int32_t>(Pid), Bytes});
        AppendGpuSample(History, Sample);
    }
}

// ----
// [control]
// ----
// Clock and power-limit operations.

bool NvmlGpuMonitor::GetClockCapabilities(std::uint32_t DeviceIndex, GpuClockCapabilities* Out)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return GetClockCapabilitiesLocked(DeviceIndex, Out);
}

bool NvmlGpuMonitor::GetClockCapabilities(GpuClockCapabilities* Out)
{
    // Overloads without an index mean device 0. They leave locking to the indexed form; taking
    // Mutex here as well would block for good.
    return GetClockCapabilities(0, Out);
}

// Records the current clocks of device 0. Out is reset first, and Valid becomes true only if
// locked clocks can be controlled there, so a false return never leaves an old state marked as
// valid.
bool NvmlGpuMonitor::CaptureClockState(GpuClockState* Out)
{
    if (!Out)
        return false;
    std::lock_guard<std::mutex> Lock(Mutex);
    *Out = GpuClockState{};
    GpuClockCapabilities Capabilities;
    if (!GetClockCapabilitiesLocked(0, &Capabilities) || !Capabilities.CanControl)
        return false;
    Out->Valid = true;
    Out->GraphicsClockMHz = Capabilities.CurrentGraphicsClockMHz;
    Out->MemoryClockMHz = Capabilities.CurrentMemoryClockMHz;
    return true;
}

GpuClockOperationResult NvmlGpuMonitor::SetLockedClock(std::uint32_t DeviceIndex, const GpuClockPair& Pair, std::string* Error)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return SetLockedClockLocked(DeviceIndex, Pair, Error);
}

GpuClockOperationResult NvmlGpuMonitor::SetLockedClock(const GpuClockPair& Pair, std::string* Error)
{
    return SetLockedClock(0, Pair, Error);
}

GpuClockOperationResult NvmlGpuMonitor::RestoreDefaultClocks(std::uint32_t DeviceIndex, std::string* Error)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return RestoreDefaultClocksLocked(DeviceIndex, Error);
}

GpuClockOperationResult NvmlGpuMonitor::RestoreDefaultClocks(std::string* Error)
{
    return RestoreDefaultClocks(0, Error);
}

// The state passed in is not read. Restoring means clearing the clock locks on device 0, whichever
// clocks were captured.
GpuClockOperationResult NvmlGpuMonitor::RestoreClockState(const GpuClockState&, std::string* Error)
{
    return RestoreDefaultClocks(0, Error);
}

bool NvmlGpuMonitor::GetPowerCapabilities(std::uint32_t DeviceIndex, GpuPowerCapabilities* Out)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return GetPowerCapabilitiesLocked(DeviceIndex, Out);
}

GpuClockOperationResult NvmlGpuMonitor::SetPowerLimit(std::uint32_t DeviceIndex, double Watts, std::string* Error)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return SetPowerLimitLocked(DeviceIndex, Watts, Error);
}

// Asks the driver for its default limit and sets that through SetPowerLimitLocked, so the default
// has to pass the same range checks as a user's value. A default that could not be read is not
// above 0 and ends as Unsupported.
GpuClockOperationResult NvmlGpuMonitor::RestoreDefaultPowerLimit(std::uint32_t DeviceIndex, std::string* Error)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    GpuPowerCapabilities Capabilities;
    if (GetPowerCapabilitiesLocked(DeviceIndex, &Capabilities) && Capabilities.DefaultWatts > 0.0)
        return SetPowerLimitLocked(DeviceIndex, Capabilities.DefaultWatts, Error);
    return Fail(GpuClockOperationResult::Unsupported, Capabilities.Status, Error);
}

// Returns true when the device could be queried, even if its clocks cannot be controlled;
// CanControl and Status tell that part. False means a null Out, no library or no device. With
// Mutex held by the caller.
bool NvmlGpuMonitor::GetClockCapabilitiesLocked(std::uint32_t DeviceIndex, GpuClockCapabilities* Out)
{
    if (!Out)
        return false;
    *Out = GpuClockCapabilities{};
    if (!bInitialized && !InitializeLocked()) {
        Out->Status = StatusText;
        return false;
    }
    Out->DeviceIndex = DeviceIndex;
    // Takes UUID and name from the stored record. An index without a record is no error here; the
    // two fields keep their defaults and the handle lookup decides.
    for (const GpuTelemetryHistory& History : Histories)
        if (History.Device.Index == DeviceIndex) {
            Out->DeviceUuid = History.Device.Uuid;
            Out->DeviceName = History.Device.Name;
            break;
        }
    Out->Status = StatusText;

    NvmlDevice Handle = nullptr;
    if (!GetDevice(Library, DeviceIndex, &Handle)) {
        Out->Status = "NVML has no usable NVIDIA device.";
        return false;
    }
    unsigned Value = 0;
    if (auto ClockInfo = Symbol<FnSelectorUnsigned>(Library, {"nvmlDeviceGetClockInfo"})) {
        if (ClockInfo(Handle, kNvmlClockGraphics, &Value) == kNvmlSuccess)
            Out->CurrentGraphicsClockMHz = static_cast<std::int32_t>(std::min<unsigned>(Value, INT32_MAX));
        if (ClockInfo(Handle, kNvmlClockMemory, &Value) == kNvmlSuccess)
            Out->CurrentMemoryClockMHz = static_cast<std::int32_t>(std::min<unsigned>(Value, INT32_MAX));
    }

    auto MemoryClocks = Symbol<FnClockList>(Library, {"nvmlDeviceGetSupportedMemoryClocks"});
    auto GraphicsClocks = Symbol<FnGraphicsClockList>(Library, {"nvmlDeviceGetSupportedGraphicsClocks"});
    // Looks the functions up only to see that they exist. The reset functions count too, because
    // SetLockedClockLocked needs them to undo a half-applied pair.
    if (!MemoryClocks || !GraphicsClocks || !Symbol<FnSetClocks>(Library, {"nvmlDeviceSetGpuLockedClocks"}) ||
        !Symbol<FnSetClocks>(Library, {"nvmlDeviceSetMemoryLockedClocks"}) ||
        !Symbol<FnDevice>(Library, {"nvmlDeviceResetGpuLockedClocks"}) ||
        !Symbol<FnDevice>(Library, {"nvmlDeviceResetMemoryLockedClocks"})) {
        Out->Status = "NVML locked-clock control is not supported by this driver.";
        return true;
    }

    // Judges a size query made without a buffer. Success and insufficient-size are both normal
    // answers, but the count must lie between 1 and kMaxClockCount before memory is allocated for
    // it.
    const auto CountUsable = [](NvmlReturn Result, unsigned Count) {
        return (Result == kNvmlSuccess || Result == kNvmlErrorInsufficientSize) && Count >= 1 && Count <= kMaxClockCount;
    };
    unsigned MemoryCount = 0;
    const NvmlReturn MemoryCountResult = MemoryClocks(Handle, &MemoryCount, nullptr);
    if (!CountUsable(MemoryCountResult, MemoryCount)) {
        Out->Status = "NVML did not expose supported memory clocks.";
        return true;
    }
    std::vector<unsigned> Memory(MemoryCount, 0);
    unsigned MemoryRead = MemoryCount;
    if (MemoryClocks(Handle, &MemoryRead, Memory.data()) != kNvmlSuccess) {
        Out->Status = "NVML supported memory-clock query failed.";
        return true;
    }
    // The second call may return fewer clocks than announced, for example 5 instead of 8. Cutting
    // the list drops the unused zeros, and taking the minimum keeps it from growing.
    Memory.resize(std::min<std::size_t>(MemoryRead, Memory.size()));

    // The set removes duplicates and sorts by graphics clock, then by memory clock: (1500, 5000)
    // comes before (1500, 7000), and both before (1800, 5000).
    std::set<std::pair<std::int32_t, std::int32_t>> Pairs;
    for (unsigned MemoryClock : Memory) {
        unsigned GraphicsCount = 0;
        const NvmlReturn GraphicsCountResult = GraphicsClocks(Handle, MemoryClock, &GraphicsCount, nullptr);
        // If the graphics clocks of one memory clock cannot be read, only that memory clock is
        // left out.
        if (!CountUsable(GraphicsCountResult, GraphicsCount))
            continue;
        std::vector<unsigned> Graphics(GraphicsCount, 0);
        unsigned GraphicsRead = GraphicsCount;
        if (GraphicsClocks(Handle, MemoryClock, &GraphicsRead, Graphics.data()) != kNvmlSuccess)
            continue;
        Graphics.resize(std::min<std::size_t>(GraphicsRead, Graphics.size()));
        for (unsigned GraphicsClock : Graphics)
            if (GraphicsClock != 0 && GraphicsClock <= INT32_MAX && MemoryClock <= INT32_MAX)
                Pairs.insert({static_cast<std::int32_t>(GraphicsClock), static_cast<std::int32_t>(MemoryClock)});
    }
    for (const auto& [Graphics, MemoryClock] : Pairs)
        Out->SupportedPairs.push_back({Graphics, MemoryClock});
    Out->CanControl = !Out->SupportedPairs.empty();
    if (!Out->CanControl)
        Out->Status = "NVML returned no supported locked-clock pairs.";
    return true;
}

// Locks graphics and memory clocks to one pair. The capabilities are queried anew for each
// request, and the pair must match a supported one exactly; nothing is rounded to a near value.
// Needs Mutex held.
GpuClockOperationResult NvmlGpuMonitor::SetLockedClockLocked(std::uint32_t DeviceIndex, const GpuClockPair& Pair,
                                                             std::string* Error)
{
    GpuClockCapabilities Capabilities;
    if (!GetClockCapabilitiesLocked(DeviceIndex, &Capabilities))
        return Fail(GpuClockOperationResult::Error, Capabilities.Status, Error);
    if (std::find(Capabilities.SupportedPairs.begin(), Capabilities.SupportedPairs.end(), Pair) ==
        Capabilities.SupportedPairs.end())
        return Fail(GpuClockOperationResult::Unsupported, "Requested clock pair is not supported by NVML.", Error);
    auto SetGraphics = Symbol<FnSetClocks>(Library, {"nvmlDeviceSetGpuLockedClocks"});
    auto SetMemory = Symbol<FnSetClocks>(Library, {"nvmlDeviceSetMemoryLockedClocks"});
    auto ResetGraphics = Symbol<FnDevice>(Library, {"nvmlDeviceResetGpuLockedClocks"});
    auto ResetMemory = Symbol<FnDevice>(Library, {"nvmlDeviceResetMemoryLockedClocks"});
    if (!SetGraphics || !SetMemory || !ResetGraphics || !ResetMemory)
        return Fail(GpuClockOperationResult::Unsupported, "NVML locked-clock control is unavailable.", Error);
    NvmlDevice Handle = nullptr;
    if (!GetDevice(Library, DeviceIndex, &Handle))
        return Fail(GpuClockOperationResult::Error, "NVIDIA GPU is unavailable.", Error);

    // The conversion is harmless after the match above, since the supported pairs hold no negative
    // numbers.
    const unsigned Graphics = static_cast<unsigned>(Pair.GraphicsClockMHz);
    const unsigned MemoryClock = static_cast<unsigned>(Pair.MemoryClockMHz);
    // The same value is given as lower and upper bound, which pins the clock instead of allowing a
    // range. If this first step fails, the memory clock has not been touched and nothing needs
    // undoing.
    const GpuClockOperationResult GraphicsResult =
        MapClockResult(SetGraphics(Handle, Graphics, Graphics), "GPU locked-clock control", Error);
    if (GraphicsResult != GpuClockOperationResult::Success)
        return GraphicsResult;
    const GpuClockOperationResult MemoryResult =
        MapClockResult(SetMemory(Handle, MemoryClock, MemoryClock), "memory locked-clock control", Error);
    // Both locks are cleared, which also removes a lock set before this call: the device returns
    // to default clocks, not to the previous pair. The reset results are ignored, so Error keeps
    // the reason the memory step failed.
    if (MemoryResult != GpuClockOperationResult::Success) {
        // Never leave half a pair applied.
        ResetGraphics(Handle);
        ResetMemory(Handle);
        return MemoryResult;
    }
    return GpuClockOperationResult::Success;
}

// Clears both locks, with Mutex held by the caller. No capability query is needed, so this also
// works when the driver lists no supported pairs.
GpuClockOperationResult NvmlGpuMonitor::RestoreDefaultClocksLocked(std::uint32_t DeviceIndex, std::string* Error)
{
    if (!bInitialized && !InitializeLocked())
        return Fail(GpuClockOperationResult::Error, StatusText, Error);
    NvmlDevice Handle = nullptr;
    if (!Library || !GetDevice(Library, DeviceIndex, &Handle))
        return Fail(GpuClockOperationResult::Error, "NVML has no usable NVIDIA device.", Error);
    auto ResetGraphics = Symbol<FnDevice>(Library, {"nvmlDeviceResetGpuLockedClocks"});
    auto ResetMemory = Symbol<FnDevice>(Library, {"nvmlDeviceResetMemoryLockedClocks"});
    if (!ResetGraphics || !ResetMemory)
        return Fail(GpuClockOperationResult::Unsupported, "NVML locked-clock reset is unavailable.", Error);

    // Separate texts let both resets run before either result is judged, so a failed memory reset
    // does not keep the graphics lock in place. If both fail, the memory failure is the one
    // reported.
    std::string MemoryError;
    std::string GraphicsError;
    const GpuClockOperationResult MemoryResult =
        MapClockResult(ResetMemory(Handle), "memory locked-clock reset", &MemoryError);
    const GpuClockOperationResult GraphicsResult =
        MapClockResult(ResetGraphics(Handle), "GPU locked-clock reset", &GraphicsError);
    if (MemoryResult != GpuClockOperationResult::Success)
        return Fail(MemoryResult, MemoryError, Error);
    if (GraphicsResult != GpuClockOperationResult::Success)
        return Fail(GraphicsResult, GraphicsError, Error);
    return GpuClockOperationResult::Success;
}

// Describes the power limits of one device. True means that the device was found, and State then
// tells whether the limit can be changed; false means that there is nothing to describe. Mutex
// must be held.
bool NvmlGpuMonitor::GetPowerCapabilitiesLocked(std::uint32_t DeviceIndex, GpuPowerCapabilities* Out)
{
    if (!Out)
        return false;
    *Out = GpuPowerCapabilities{};
    // Set before the first step that can fail, so a failed answer still names the device it was
    // asked about.
    Out->DeviceIndex = DeviceIndex;
    if (!bInitialized && !InitializeLocked()) {
        Out->Status = StatusText;
        return false;
    }
    // Unlike the clock query, this one requires a stored record. A device skipped during
    // initialisation is reported as unavailable, even if the library would give a handle for it.
    const GpuTelemetryHistory* Known = nullptr;
    for (const GpuTelemetryHistory& History : Histories)
        if (History.Device.Index == DeviceIndex) {
            Known = &History;
            break;
        }
    NvmlDevice Handle = nullptr;
    if (!Known || !GetDevice(Library, DeviceIndex, &Handle)) {
        Out->Status = "NVIDIA GPU is unavailable.";
        return false;
    }
    Out->DeviceUuid = Known->Device.Uuid;

    auto Enforced = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetEnforcedPowerLimit"});
    auto Configured = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetPowerManagementLimit"});
    auto Default = Symbol<FnUnsigned>(Library, {"nvmlDeviceGetPowerManagementDefaultLimit"});
    auto Constraints = Symbol<FnTwoUnsigned>(Library, {"nvmlDeviceGetPowerManagementLimitConstraints"});
    auto Set = Symbol<FnSetUnsigned>(Library, {"nvmlDeviceSetPowerManagementLimit"});
    // One of the two functions for the current limit is enough; the rest are required. The setter
    // is only checked for existence here, not called.
    if ((!Enforced && !Configured) || !Default || !Constraints || !Set) {
        Out->State = GpuCapabilityState::DriverLimitation;
        Out->Status = "Power-limit control is not exposed by this NVIDIA driver.";
        return true;
    }

    unsigned Milliwatts = 0;
    NvmlReturn CurrentResult = kNvmlErrorNotSupported;
    if (Enforced)
        CurrentResult = Enforced(Handle, &Milliwatts);
    // The configured limit is tried when the enforced one is missing or fails, and its result then
    // replaces the first. Without that function the first error stays and takes part in the choice
    // of State below.
    if ((!Enforced || CurrentResult != kNvmlSuccess) && Configured)
        CurrentResult = Configured(Handle, &Milliwatts);
    if (CurrentResult == kNvmlSuccess)
        Out->CurrentWatts = Milliwatts / 1000.0;
    // A failure here does not change State. DefaultWatts keeps its initial value, which only
    // matters to RestoreDefaultPowerLimit.
    if (Default(Handle, &Milliwatts) == kNvmlSuccess)
        Out->DefaultWatts = Milliwatts / 1000.0;

    unsigned Minimum = 0;
    unsigned Maximum = 0;
    const NvmlReturn ConstraintsResult = Constraints(Handle, &Minimum, &Maximum);
    const auto Say = [Out](GpuCapabilityState State, const char* Text) {
        Out->State = State;
        Out->Status = Text;
    };
    if (ConstraintsResult == kNvmlSuccess) {
        Out->MinimumWatts = Minimum / 1000.0;
        Out->MaximumWatts = Maximum / 1000.0;
        // Not-supported is tested first because it is lasting, while other errors and unusable
        // bounds are reported as temporary. A readable current limit with bounds of 100000 and
        // 300000 mW gives 100.0 and 300.0 W and the state Supported.
        if (CurrentResult == kNvmlErrorNotSupported)
            Say(GpuCapabilityState::Unsupported, "Power-limit control is not supported by this GPU.");
        else if (CurrentResult != kNvmlSuccess || Minimum == 0 || Maximum < Minimum)
            Say(GpuCapabilityState::Unavailable, "Power-limit constraints are temporarily unavailable.");
        else
            Say(GpuCapabilityState::Supported, "Power-limit control supported; authorization may be required to apply.");
    } else if (CurrentResult == kNvmlErrorNotSupported || ConstraintsResult == kNvmlErrorNotSupported) {
        Say(GpuCapabilityState::Unsupported, "Power-limit control is not supported by this GPU.");
    } else {
        Say(GpuCapabilityState::Unavailable, "Power-limit constraints are temporarily unavailable.");
    }
    return true;
}

// Checks a requested limit against freshly read bounds and then sets it. A value outside them is
// refused, not moved to the nearest bound. Needs Mutex held.
GpuClockOperationResult NvmlGpuMonitor::SetPowerLimitLocked(std::uint32_t DeviceIndex, double Watts, std::string* Error)
{
    GpuPowerCapabilities Capabilities;
    if (!GetPowerCapabilitiesLocked(DeviceIndex, &Capabilities))
        return Fail(GpuClockOperationResult::Error, Capabilities.Status, Error);
    if (Capabilities.State != GpuCapabilityState::Supported)
        return Fail(GpuClockOperationResult::Unsupported, Capabilities.Status, Error);
    // The finite test is needed because NaN makes both comparisons false and would otherwise pass
    // as being in range. The bounds themselves are allowed.
    if (!std::isfinite(Watts) || Watts < Capabilities.MinimumWatts || Watts > Capabilities.MaximumWatts)
        return Fail(GpuClockOperationResult::Unsupported, "Requested power limit is outside the driver-supported range.", Error);
    // std::round takes halves away from zero; the range check is made in doubles so that no
    // out-of-range conversion happens.
    const double Milliwatts = std::round(Watts * 1000.0);
    // 4294967295 is the largest 32-bit unsigned value, so the cast in the call below stays in
    // range. A request of 250.5 W arrives here as 250500.
    if (Milliwatts <= 0.0 || Milliwatts > 4294967295.0)
        return Fail(GpuClockOperationResult::Unsupported, "Requested power limit is invalid.", Error);
    auto Set = Symbol<FnSetUnsigned>(Library, {"nvmlDeviceSetPowerManagementLimit"});
    NvmlDevice Handle = nullptr;
    if (!Set || !GetDevice(Library, DeviceIndex, &Handle))
        return Fail(GpuClockOperationResult::Unsupported, "NVML power-limit control is unavailable.", Error);
    // A driver may allow reading the limits but refuse to change them for this user. That shows
    // only now, and MapClockResult reports it as NoPermission.
    return MapClockResult(Set(Handle, static_cast<unsigned>(Milliwatts)), "power-limit control", Error);
}
