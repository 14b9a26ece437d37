// Discovers AMD GPUs under the given roots and makes one pass, then prints the status and
// one line per device: index, name and the number of processes seen. The unprivileged
// debugfs test runs it under another user id.
//   gputel_amd_probe SYS_ROOT DEBUG_ROOT
#include <cstdio>

#include "monitor/amd_gpu_monitor.h"
#include "services/system_roots.h"

int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    SystemRoots Roots;
    Roots.Sys = argv[1];
    Roots.Debug = argv[2];
    SetSystemRoots(Roots);
    AmdGpuMonitor Monitor;
    Monitor.InitializeForTesting();
    Monitor.RunSamplingPassForTesting();
    std::printf("%s\n", Monitor.Status().c_str());
    for (const GpuTelemetryHistory& History : Monitor.Snapshot())
        std::printf("%u %s processes=%zu\n", History.Device.Index, History.Device.Name.c_str(),
                    History.ProcessMemory.size());
    return 0;
}
