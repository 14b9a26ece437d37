// Prints what a monitor that asks the loader for "libnvidia-ml.so.1" finds: its status, then
// one line per history (index and name).
#include <cstdio>

#include "monitor/nvml_gpu_monitor.h"

int main()
{
    NvmlGpuMonitor Monitor;
    const bool bStarted = Monitor.Start();
    Monitor.Stop();
    std::printf("%s\n%s\n", bStarted ? "started" : "failed", Monitor.Status().c_str());
    for (const GpuTelemetryHistory& History : Monitor.Snapshot())
        std::printf("%u %s\n", History.Device.Index, History.Device.Name.c_str());
    return 0;
}
