#pragma once
// How many cores this process may run on: a CPU set, taskset or a container's limit can leave
// fewer than the machine has, and a pool sized by the machine then only adds contention.

#include <cstddef>

namespace tarvik_io {

// The cores in this process's affinity mask; the hardware thread count when the mask cannot
// be read; never 0.
std::size_t UsableCoreCount();
// The hardware thread count; 1 when it is not known.
std::size_t HardwareThreadCount();

} // namespace tarvik_io
