/*
 * Merges two vendors' monitors into one answer: success flags are joined with or, status sentences
 * are picked or joined, and history lists are put end to end.
 */
#include "monitor/gpu_monitor.h"

#include <algorithm>
#include <iterator>

bool GpuMonitor::Start()
{
    // Both results go into locals before the or; as a single expression, a successful NVIDIA start
    // would short-circuit and leave the AMD monitor unstarted.
    const bool bNvidia = Nvidia.Start();
    const bool bAmd = Amd.Start();
    return bNvidia || bAmd;
}

void GpuMonitor::Stop()
{
    Nvidia.Stop();
    Amd.Stop();
}

void GpuMonitor::PauseSampling()
{
    Nvidia.PauseSampling();
    Amd.PauseSampling();
}

bool GpuMonitor::ResumeSampling()
{
    const bool bNvidia = Nvidia.ResumeSampling();
    const bool bAmd = Amd.ResumeSampling();
    return bNvidia || bAmd;
}

bool GpuMonitor::IsAvailable() const
{
    return Nvidia.IsAvailable() || Amd.IsAvailable();
}

std::string GpuMonitor::Status() const
{
    const bool bNvidia = Nvidia.IsAvailable();
    const bool bAmd = Amd.IsAvailable();
    if (bNvidia && !bAmd)
        return Nvidia.Status();
    if (bAmd && !bNvidia)
        return Amd.Status();
    return Nvidia.Status() + "  " + Amd.Status();
}

void GpuMonitor::SetSampleInterval(std::chrono::milliseconds Interval)
{
    Nvidia.SetSampleInterval(Interval);
    Amd.SetSampleInterval(Interval);
}

void GpuMonitor::SetInitialSampleDelay(std::chrono::milliseconds Delay)
{
    Nvidia.SetInitialSampleDelay(Delay);
    Amd.SetInitialSampleDelay(Delay);
}

std::vector<GpuTelemetryHistory> GpuMonitor::Snapshot() const
{
    std::vector<GpuTelemetryHistory> Result = Nvidia.Snapshot();
    std::vector<GpuTelemetryHistory> AmdHistories = Amd.Snapshot();
    Result.reserve(Result.size() + AmdHistories.size());
    // Moves the AMD histories instead of copying their samples: two NVIDIA devices and one AMD
    // device give positions 0 and 1, then 2.
    std::move(AmdHistories.begin(), AmdHistories.end(), std::back_inserter(Result));
    return Result;
}
