#pragma once
// GPU telemetry: the records every GPU monitor produces and every reader consumes, and the
// NVIDIA monitor, which reads them through the NVIDIA Management Library loaded at run time
// (never linked, so the desktop runs on machines without the driver).
//
// Missing values: a field its source could not give holds -1 (integers), -1.0 (doubles),
// 0 (byte counts, the limit-reason mask, the time stamp) or an empty string. Readers test
// every field against its missing value before showing it.
//
// Sections, in order: [Records], [NVIDIA Management Library seams], [GpuMonitorBase],
// [NvmlGpuMonitor]

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "monitor/gpu_sampler_thread.h"

// ----
// [Records]
// ----

// Identity of one GPU, filled once when a monitor initialises.
struct GpuDeviceInfo
{
    std::string Name;
    // Index within the monitor's enumeration (NVIDIA: the library's device index).
    std::uint32_t Index = 0;
    std::string Uuid;
    std::string PciBusId;
    std::string DriverVersion;
    std::string VbiosVersion;
    std::string Architecture;
    std::uint64_t Bar1TotalBytes = 0;
};

// One reading of one GPU; every field starts at its missing value.
struct GpuTelemetrySample
{
    double TimestampSeconds = 0.0; // steady clock
    std::int32_t TemperatureC = -1;
    std::int32_t GpuUtilizationPercent = -1;
    std::int32_t MemoryUtilizationPercent = -1;
    std::int32_t EncoderUtilizationPercent = -1;
    std::int32_t DecoderUtilizationPercent = -1;
    std::uint64_t VramUsedBytes = 0;
    std::uint64_t VramTotalBytes = 0;
    std::uint64_t Bar1UsedBytes = 0;
    std::uint64_t Bar1TotalBytes = 0;
    double PowerWatts = -1.0;
    double PowerLimitWatts = -1.0;
    double DefaultPowerLimitWatts = -1.0;
    double MinimumPowerLimitWatts = -1.0;
    double MaximumPowerLimitWatts = -1.0;
    std::int32_t FanPercent = -1;
    std::int32_t GraphicsClockMHz = -1;
    std::int32_t SmClockMHz = -1;
    std::int32_t MemoryClockMHz = -1;
    std::int32_t VideoClockMHz = -1;
    std::int32_t PerformanceState = -1;
    std::int32_t PcieGeneration = -1;
    std::int32_t PcieWidth = -1;
    double PcieReceiveMiBPerSecond = -1.0;
    double PcieTransmitMiBPerSecond = -1.0;
    // The vendor's own bit layout (NVIDIA: clock throttle reason bits); 0 = none reported.
    std::uint64_t PerformanceLimitReasons = 0;
    // The desktop's own latest GPU frame time from the GPU profiler.
    double FrameTimeMs = -1.0;
};

// Device memory one process uses on one GPU.
struct GpuProcessMemory
{
    std::int32_t Pid = 0;
    std::uint64_t VramUsedBytes = 0;
};

// Everything known about one GPU.
struct GpuTelemetryHistory
{
    GpuDeviceInfo Device;
    // Oldest first; at most kMaxGpuHistorySamples.
    std::deque<GpuTelemetrySample> Samples;
    // Processes seen in the latest pass, replaced whole every pass; no order promised.
    std::vector<GpuProcessMemory> ProcessMemory;
};

// 100 minutes at the default interval of 1 s, 10 minutes at the smallest of 100 ms.
inline constexpr std::size_t kMaxGpuHistorySamples = 6000;

// Appends Sample and drops the oldest samples beyond the cap.
void AppendGpuSample(GpuTelemetryHistory& History, const GpuTelemetrySample& Sample);

// One lockable (graphics clock, memory clock) combination.
struct GpuClockPair
{
    std::int32_t GraphicsClockMHz = 0;
    std::int32_t MemoryClockMHz = 0;

    friend bool operator==(const GpuClockPair&, const GpuClockPair&) = default;
};

struct GpuClockCapabilities
{
    std::uint32_t DeviceIndex = 0;
    std::string DeviceUuid;
    std::string DeviceName;
    // Ascending by graphics clock, then memory clock; no duplicates.
    std::vector<GpuClockPair> SupportedPairs;
    std::int32_t CurrentGraphicsClockMHz = -1;
    std::int32_t CurrentMemoryClockMHz = -1;
    bool CanControl = false;
    std::string Status;
};

struct GpuClockState
{
    bool Valid = false;
    std::int32_t GraphicsClockMHz = -1;
    std::int32_t MemoryClockMHz = -1;
};

enum class GpuCapabilityState : std::uint8_t
{
    Supported = 0,
    Unsupported = 1,
    PermissionRequired = 2,
    DriverLimitation = 3,
    Unavailable = 4,
};

struct GpuPowerCapabilities
{
    std::uint32_t DeviceIndex = 0;
    std::string DeviceUuid;
    GpuCapabilityState State = GpuCapabilityState::Unavailable;
    double CurrentWatts = -1.0;
    double DefaultWatts = -1.0;
    double MinimumWatts = -1.0;
    double MaximumWatts = -1.0;
    std::string Status;
};

enum class GpuClockOperationResult : std::uint8_t
{
    Success = 0,
    NoPermission = 1,
    Unsupported = 2,
    Error = 3,
};

// ----
// [NVIDIA Management Library seams]
// ----

using NvmlReturn = std::uint32_t;
using NvmlDevice = void*;
// The running-process queries: device, entry count in and out, entry array or null.
using NvmlProcessQuery = NvmlReturn (*)(NvmlDevice, unsigned int*, void*);

// Adds the per-process device memory that Query reports for Device to Memory (process id to
// bytes, the larger figure kept). Drivers write entries of 16, 24 or 32 bytes under the same
// names, so the buffer holds 32 bytes per entry and the returned entries are read at the
// first of 24, 32 and 16 bytes that makes every one plausible (pid 1 to the kernel's
// pid_max, memory neither all ones nor above DeviceTotalBytes when that is known); when no
// stride fits, nothing is added.
void MergeProcessMemory(NvmlProcessQuery Query, NvmlDevice Device, std::uint64_t DeviceTotalBytes,
                        std::map<std::uint32_t, std::uint64_t>& Memory);

// Tests only: load the library from Path instead of asking the loader for
// "libnvidia-ml.so.1" (empty restores the soname). Process-wide; set before monitors start.
void SetNvmlLibraryPathForTesting(const std::string& Path);

// ----
// [GpuMonitorBase]
// ----

// What both vendor monitors share: the same public operations with the same defaults and
// limits, one mutex guarding all state (held for a whole sampling pass) and the sampler
// thread. A vendor monitor gives discovery, shutdown and one pass; its destructor calls Stop.
class GpuMonitorBase
{
public:
    GpuMonitorBase(const GpuMonitorBase&) = delete;
    GpuMonitorBase& operator=(const GpuMonitorBase&) = delete;

    // Initialises if needed and starts the sampler; returns whether the monitor is
    // initialised. With a sampler already wanted, changes nothing.
    bool Start();
    // The same, without a new discovery for an initialised monitor.
    bool ResumeSampling();
    // Ends the sampler thread and waits for it; devices and histories stay.
    void PauseSampling();
    // Ends the sampler thread, then releases the devices (what happens to the histories is
    // the vendor's: kept by NVIDIA, forgotten by AMD); the status sentence stays.
    void Stop();

    bool IsAvailable() const;
    std::string Status() const;
    // Clamped to 100 to 10000 ms; wakes the sampler, which passes at once.
    void SetSampleInterval(std::chrono::milliseconds Interval);
    // Clamped to 0 to 10000 ms; applies when a sampler starts.
    void SetInitialSampleDelay(std::chrono::milliseconds Delay);
    // Deep copies of every history, in device order.
    std::vector<GpuTelemetryHistory> Snapshot() const;

    // Tests only: one sampling pass now, as the sampler makes it, and the settings in force.
    void RunSamplingPassForTesting();
    std::chrono::milliseconds SampleIntervalForTesting() const;
    std::chrono::milliseconds InitialSampleDelayForTesting() const;

protected:
    GpuMonitorBase() = default;
    ~GpuMonitorBase() = default;

    // All three with Mutex held.
    virtual bool InitializeLocked() = 0;
    virtual void ShutdownLocked() = 0;
    virtual void SamplingPassLocked() = 0;

    bool bInitialized = false;
    std::string StatusText; // empty until the first initialisation attempt
    mutable std::mutex Mutex;
    // Wanted flag, interval, initial delay and wake-up counter, guarded by Mutex.
    GpuSamplerThread Sampler{Mutex};
    std::vector<GpuTelemetryHistory> Histories;
};

// ----
// [NvmlGpuMonitor]
// ----

// Watches every NVIDIA GPU: discovers the devices once, then a sampler thread of its own
// reads one sample per device per pass into a bounded history. One mutex guards all state
// and is held across every library call of a pass, so readers wait at most one pass and
// the library is never called from two threads at once.
class NvmlGpuMonitor : public GpuMonitorBase
{
public:
    NvmlGpuMonitor() = default;
    ~NvmlGpuMonitor();

    // Reads one sample of a device as the sampler does (no history is touched); initialises
    // on demand.
    bool ReadCurrentSample(std::uint32_t DeviceIndex, GpuTelemetrySample* Out);
    bool ReadCurrentSample(GpuTelemetrySample* Out);

    // ---- Clock and power-limit control (device index 0 where none is given) ----
    bool GetClockCapabilities(std::uint32_t DeviceIndex, GpuClockCapabilities* Out);
    bool GetClockCapabilities(GpuClockCapabilities* Out);
    bool CaptureClockState(GpuClockState* Out);
    GpuClockOperationResult SetLockedClock(std::uint32_t DeviceIndex, const GpuClockPair& Pair, std::string* Error);
    GpuClockOperationResult SetLockedClock(const GpuClockPair& Pair, std::string* Error);
    GpuClockOperationResult RestoreDefaultClocks(std::uint32_t DeviceIndex, std::string* Error);
    GpuClockOperationResult RestoreDefaultClocks(std::string* Error);
    // Hands the clocks back to the driver; the captured clocks are not consulted.
    GpuClockOperationResult RestoreClockState(const GpuClockState& State, std::string* Error);
    bool GetPowerCapabilities(std::uint32_t DeviceIndex, GpuPowerCapabilities* Out);
    GpuClockOperationResult SetPowerLimit(std::uint32_t DeviceIndex, double Watts, std::string* Error);
    GpuClockOperationResult RestoreDefaultPowerLimit(std::uint32_t DeviceIndex, std::string* Error);

private:
    bool InitializeLocked() override;
    // Releases the library; the histories stay readable until the next initialisation.
    void ShutdownLocked() override;
    void SamplingPassLocked() override;
    bool ReadCurrentSampleLocked(std::uint32_t DeviceIndex, GpuTelemetrySample* Out);

    bool GetClockCapabilitiesLocked(std::uint32_t DeviceIndex, GpuClockCapabilities* Out);
    GpuClockOperationResult SetLockedClockLocked(std::uint32_t DeviceIndex, const GpuClockPair& Pair, std::string* Error);
    GpuClockOperationResult RestoreDefaultClocksLocked(std::uint32_t DeviceIndex, std::string* Error);
    bool GetPowerCapabilitiesLocked(std::uint32_t DeviceIndex, GpuPowerCapabilities* Out);
    GpuClockOperationResult SetPowerLimitLocked(std::uint32_t DeviceIndex, double Watts, std::string* Error);

    void* Library = nullptr; // dlopen handle
};
