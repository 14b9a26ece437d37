#pragma once
// The one object through which the desktop watches every GPU: one NVIDIA and one AMD
// monitor, each with its own sampler thread and lock. Every call goes to both, NVIDIA
// first, whatever the first answers; the facade adds no thread and no lock of its own, so a
// Status or Snapshot reflects two moments, one per monitor.

#include <chrono>
#include <string>
#include <vector>

#include "monitor/amd_gpu_monitor.h"
#include "monitor/nvml_gpu_monitor.h"

class GpuMonitor
{
public:
    GpuMonitor() = default;
    GpuMonitor(const GpuMonitor&) = delete;
    GpuMonitor& operator=(const GpuMonitor&) = delete;

    // Either vendor's result.
    bool Start();
    void Stop();
    void PauseSampling();
    bool ResumeSampling();

    bool IsAvailable() const;
    // The available monitor's sentence alone; with both or neither available, the NVIDIA
    // sentence, two spaces and the AMD sentence.
    std::string Status() const;
    void SetSampleInterval(std::chrono::milliseconds Interval);
    void SetInitialSampleDelay(std::chrono::milliseconds Delay);
    // Every NVIDIA history, then every AMD history, each in its monitor's device order. A
    // device is identified across re-initialisations by its Uuid (or PciBusId), not by
    // its position.
    std::vector<GpuTelemetryHistory> Snapshot() const;

    // For the clock and power-limit control.
    NvmlGpuMonitor* NvidiaMonitor() { return &Nvidia; }
    const NvmlGpuMonitor* NvidiaMonitor() const { return &Nvidia; }
    // Tests only.
    const AmdGpuMonitor* AmdMonitorForTesting() const { return &Amd; }

private:
    // Destroyed AMD first, then NVIDIA; each destructor stops its sampler.
    NvmlGpuMonitor Nvidia;
    AmdGpuMonitor Amd;
};
