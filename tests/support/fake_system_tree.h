#pragma once
// A machine's kernel views under a temporary folder: <root>/proc, <root>/sys, <root>/run,
// <root>/dev and <root>/debug, installed as the process's SystemRoots for the object's
// lifetime (no test machine has a GPU, powercap, thermal zones, cpufreq or a visible
// debugfs). /proc files (stat, meminfo, loadavg, uptime, diskstats, net/dev, mounts) are
// written with Write(Proc("stat"), ...); tests rewrite files between passes the same way.
// A tree made while another is installed puts that one back when it goes.

#include <cstdint>
#include <string>

#include "services/system_roots.h"
#include "temp_dir.h"

namespace tarvik_test {

class FakeSystemTree
{
public:
    FakeSystemTree();
    ~FakeSystemTree();
    FakeSystemTree(const FakeSystemTree&) = delete;
    FakeSystemTree& operator=(const FakeSystemTree&) = delete;

    const std::string& Root() const { return Folder.Path(); }
    std::string Proc(const std::string& Relative = "") const { return Under("proc", Relative); }
    std::string Sys(const std::string& Relative = "") const { return Under("sys", Relative); }
    std::string Debug(const std::string& Relative = "") const { return Under("debug", Relative); }

    // Absolute paths; parents are made as needed. Write replaces the file by rename, as
    // sysfs shows a new value, so a reader never meets half a file.
    void Write(const std::string& Path, const std::string& Content) const;
    void Link(const std::string& Path, const std::string& Target) const;
    void MakeDirectory(const std::string& Path) const;
    void Remove(const std::string& Path) const;
    // Folders 0755, files 0644 (a child under another user id can then read the tree);
    // Except is left as it is.
    void OpenToEveryone(const std::string& Except = "") const;

    // An amdgpu card N: <sys>/class/drm/cardN with its device directory (vendor, a driver
    // link ending in Driver, uevent, the name files, busy, VRAM and both DPM tables), the
    // connector cardN-DP-1, hwmon/hwmon3 (name nvme) and hwmon/hwmon5 (name amdgpu) with
    // temperature, power, cap, pwm and frequency files, and <debug>/dri/N/amdgpu_vm_info.
    // Returns the device directory.
    struct AmdCard
    {
        int Number = 0;
        std::string Vendor = "0x1002\n";
        std::string Driver = "amdgpu";
        std::string ProductName = "AMD Radeon RX 7900 XTX\n";
        bool bHwmon = true;
        bool bVmInfo = true;
    };
    std::string AddAmdCard(const AmdCard& Card) const;
    std::string AddAmdCard() const { return AddAmdCard(AmdCard{}); }
    // The hwmon directory AddAmdCard made for card N (hwmon5).
    std::string AmdHwmon(int Number) const;

    // Statistics sources under <sys>: a thermal zone (Temperature as written, e.g. "48000"),
    // a CPU with its cpufreq current frequency in kHz (empty: no cpufreq directory), a whole
    // block device, and a powercap domain at Relative below <sys> (for example
    // "devices/virtual/powercap/intel-rapl/intel-rapl:0") with its name, energy and range
    // files. Each returns the directory it made.
    std::string AddThermalZone(int Zone, const std::string& Type, const std::string& Temperature) const;
    std::string AddCpu(int Cpu, const std::string& CurrentKHz) const;
    std::string AddBlockDevice(const std::string& Name) const;
    std::string AddPowercapDomain(const std::string& Relative, const std::string& Name, std::uint64_t EnergyUj,
                                  std::uint64_t RangeUj) const;

private:
    std::string Under(const std::string& Top, const std::string& Relative) const
    {
        return Relative.empty() ? Folder / Top : Folder / (Top + "/" + Relative);
    }

    SystemRoots Previous;
    TempDir Folder{"fake-system"};
};

} // namespace tarvik_test
