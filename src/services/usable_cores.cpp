#include "services/usable_cores.h"

#include <sched.h>

#include <thread>

namespace tarvik_io {

std::size_t HardwareThreadCount()
{
    const unsigned Threads = std::thread::hardware_concurrency();
    return Threads == 0 ? 1 : Threads;
}

std::size_t UsableCoreCount()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (::sched_getaffinity(0, sizeof(Set), &Set) == 0 && CPU_COUNT(&Set) > 0)
        return static_cast<std::size_t>(CPU_COUNT(&Set));
    return HardwareThreadCount();
}

} // namespace tarvik_io
