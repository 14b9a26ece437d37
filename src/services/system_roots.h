#pragma once
// Where the kernel's and udev's views of the machine are read from. The real paths by
// default; tests point them at fixture trees, since a test machine has no udev database, no
// removable drives, no GPU and no debugfs. Process-wide; reads and writes may come from any
// thread; tests set them before any reader starts. /proc/self/exe is never redirected.

#include <string>

struct SystemRoots
{
    std::string Proc = "/proc"; // self/mountinfo
    std::string Sys = "/sys";   // class/block, dev/block
    std::string Run = "/run";   // udev/data
    std::string Dev = "/dev";   // device nodes and their links (by-uuid, mapper)
    std::string Debug = "/sys/kernel/debug"; // debugfs (dri/<card>/amdgpu_vm_info)
};

// A copy of the roots in force.
SystemRoots CurrentSystemRoots();
// Replaces the roots; SetSystemRoots({}) restores the real paths.
void SetSystemRoots(const SystemRoots& Roots);

// Where a device path as the system names it ("/dev/..." ) lies on disk under the Dev root;
// any other path unchanged.
std::string SystemRootsDeviceFile(const std::string& DevicePath);
// The inverse: a file under the Dev root named as the system names it ("/dev/..."); any
// other path unchanged.
std::string SystemRootsDeviceName(const std::string& File);
