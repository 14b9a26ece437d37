#pragma once
// The desktop's telemetry service: it owns the statistics sampler and the GPU monitor that
// the process viewer shows, and starts, pauses and configures both. Readers get copies
// (Snapshot) or the two objects themselves for their copying snapshot calls.
//
// The operations are virtual so that a host may supply its own service. GUI thread only;
// the sampler's and the monitors' threads stay behind their own locks.

#include <chrono>
#include <string>

#include "monitor/gpu_monitor.h"
#include "monitor/systemstatssampler.h"

class DesktopSystemTelemetryService
{
public:
    DesktopSystemTelemetryService() = default;
    // Stops sampling, then releases the GPU monitor and the sampler.
    virtual ~DesktopSystemTelemetryService();
    DesktopSystemTelemetryService(const DesktopSystemTelemetryService&) = delete;
    DesktopSystemTelemetryService& operator=(const DesktopSystemTelemetryService&) = delete;

    SystemStatsSampler& LegacySampler() { return Sampler; }
    GpuMonitor& LegacyGpuMonitor() { return GpuTelemetry; }

    // Starts the sampler in fast CPU mode and the GPU monitor (a machine without a monitored
    // GPU is no failure); false only when the sampler did not start.
    virtual bool Start();
    // Ends sampling of both.
    virtual void Stop();
    // Stops the sampler and pauses the GPU monitor until Resume.
    virtual void Pause();
    // Restarts both, also after the sampler stopped by itself.
    virtual void Resume();
    virtual bool IsRunning() const;
    bool IsStarted() const { return Started; }
    bool IsPaused() const { return Paused; }

    virtual SystemStatsSnapshot Snapshot() const;
    // +infinity before the first sample.
    virtual double SecondsSinceLastSample() const;
    virtual bool IsFastCpuMode() const;
    virtual void SetFastCpuMode(bool bEnabled);
    // The full-sample interval, kept within the sampler's bounds (100 to 5000 ms).
    virtual std::chrono::milliseconds SampleInterval() const;
    virtual void SetSampleInterval(std::chrono::milliseconds Interval);
    virtual bool IsGpuAvailable() const;
    // The GPU monitors' own sentence.
    virtual std::string GpuStatus() const;

protected:
    SystemStatsSampler Sampler;
    GpuMonitor GpuTelemetry;
    bool Started = false;
    bool Paused = false;
};
