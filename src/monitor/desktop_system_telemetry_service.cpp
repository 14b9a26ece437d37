/*
 * Forwards every call to the sampler or the GPU monitor the object owns, and keeps two flags
 * beside them. Start, Stop, Pause and Resume set the flags, while IsRunning asks the sampler
 * itself, so the two answers can differ.
 */
#include "monitor/desktop_system_telemetry_service.h"

DesktopSystemTelemetryService::~DesktopSystemTelemetryService()
{
    // Not the virtual Stop: a derived part is already gone here.
    GpuTelemetry.Stop();
    Sampler.Stop();
}

bool DesktopSystemTelemetryService::Start()
{
    // The viewer announces fast CPU sampling from its first frame; this makes it true.
    Sampler.SetFastCpuMode(true);
    // A failed start returns before the GPU monitor is started and leaves both flags as they were.
    if (!Sampler.Start())
        return false;
    GpuTelemetry.Start();
    Started = true;
    Paused = false;
    return true;
}

void DesktopSystemTelemetryService::Stop()
{
    GpuTelemetry.Stop();
    Sampler.Stop();
    Started = false;
    Paused = false;
}

void DesktopSystemTelemetryService::Pause()
{
    // Started is left alone, so IsStarted keeps its answer through a pause.
    Sampler.Stop();
    GpuTelemetry.PauseSampling();
    Paused = true;
}

void DesktopSystemTelemetryService::Resume()
{
    Sampler.RestartIfStopped();
    GpuTelemetry.ResumeSampling();
    // Set here too, so a Resume without an earlier Start still marks the service as started.
    // Unlike Start, it leaves the CPU mode as it is.
    Started = true;
    Paused = false;
}

bool DesktopSystemTelemetryService::IsRunning() const
{
    return Sampler.IsRunning();
}

SystemStatsSnapshot DesktopSystemTelemetryService::Snapshot() const
{
    return Sampler.Snapshot();
}

double DesktopSystemTelemetryService::SecondsSinceLastSample() const
{
    return Sampler.SecondsSinceLastSample();
}

bool DesktopSystemTelemetryService::IsFastCpuMode() const
{
    return Sampler.GetFastCpuMode();
}

void DesktopSystemTelemetryService::SetFastCpuMode(bool bEnabled)
{
    Sampler.SetFastCpuMode(bEnabled);
}

std::chrono::milliseconds DesktopSystemTelemetryService::SampleInterval() const
{
    return Sampler.GetSampleInterval();
}

void DesktopSystemTelemetryService::SetSampleInterval(std::chrono::milliseconds Interval)
{
    Sampler.SetSampleInterval(Interval);
}

bool DesktopSystemTelemetryService::IsGpuAvailable() const
{
    return GpuTelemetry.IsAvailable();
}

std::string DesktopSystemTelemetryService::GpuStatus() const
{
    return GpuTelemetry.Status();
}
