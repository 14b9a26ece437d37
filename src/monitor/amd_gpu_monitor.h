#pragma once
// The AMD monitor: GPUs driven by the kernel's amdgpu driver, read from sysfs, hwmon and
// debugfs files alone (no vendor library). Discovery walks the DRM class directory once;
// a sampler thread then reads one sample per device per pass into a bounded history. All
// paths are built from SystemRoots (services/system_roots.h).
//
// Unlike the NVIDIA monitor, Stop forgets the devices and their histories at once.

#include <string>
#include <vector>

#include "monitor/nvml_gpu_monitor.h"

class AmdGpuMonitor : public GpuMonitorBase
{
public:
    // Where one device's data lives; an empty path means the device has no such source.
    struct DevicePaths
    {
        std::string CardPath;   // <sys>/class/drm/cardN
        std::string DevicePath; // CardPath/device
        std::string HwmonPath;  // temperature, power, fan, current clocks
        std::string VmInfoPath; // <debug>/dri/N/amdgpu_vm_info, when visible
    };

    AmdGpuMonitor() = default;
    ~AmdGpuMonitor();

    // Tests only: discovery without starting a thread; returns its result.
    bool InitializeForTesting();

private:
    bool InitializeLocked() override;
    // Forgets the devices and their histories.
    void ShutdownLocked() override;
    void SamplingPassLocked() override;

    std::vector<DevicePaths> Devices;
};
