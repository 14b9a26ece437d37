/*
 * Keeps one process-wide set of root paths behind a mutex and translates device paths between /dev
 * and the configured Dev root by swapping the leading directory.
 */
#include "services/system_roots.h"

#include <mutex>

namespace {

std::mutex gRootsMutex;
SystemRoots gRoots;

// Path equal to Directory or below it, component-wise.
bool LiesIn(const std::string& Path, const std::string& Directory)
{
    if (Path.compare(0, Directory.size(), Directory) != 0)
        return false;
    // The prefix must end at a component: /dev/sda lies in /dev, /device does not.
    return Path.size() == Directory.size() || Path[Directory.size()] == '/';
}

std::string Rebase(const std::string& Path, const std::string& From, const std::string& To)
{
    if (From == To || !LiesIn(Path, From))
        return Path;
    // With Dev at /tmp/t, /dev/sda becomes /tmp/t/sda.
    return To + Path.substr(From.size());
}

} // namespace

SystemRoots CurrentSystemRoots()
{
    std::lock_guard<std::mutex> Lock(gRootsMutex);
    return gRoots;
}

void SetSystemRoots(const SystemRoots& Roots)
{
    std::lock_guard<std::mutex> Lock(gRootsMutex);
    gRoots = Roots;
}

std::string SystemRootsDeviceFile(const std::string& DevicePath)
{
    return Rebase(DevicePath, "/dev", CurrentSystemRoots().Dev);
}

std::string SystemRootsDeviceName(const std::string& File)
{
    return Rebase(File, CurrentSystemRoots().Dev, "/dev");
}
