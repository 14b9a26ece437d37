#pragma once
// A sanitized build's peak memory is not the program's: AddressSanitizer keeps freed blocks in
// its quarantine (256 MB by default) and adds its shadow. A test that bounds a peak adds this,
// which gives the room the fuzz replays get there (1 GiB for a 256 MiB bound).

#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/types.h>

namespace tarvik_test {

// The process's peak resident memory so far, in KiB; a bound takes the difference of two.
inline long PeakResidentKb()
{
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

// The peak resident size of another process in KiB (VmHWM), -1 when unreadable.
inline long PeakResidentKb(pid_t Pid)
{
    std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
    std::string Key;
    long Value = -1;
    while (Status >> Key) {
        if (Key == "VmHWM:") {
            Status >> Value;
            return Value;
        }
        Status.ignore(1 << 12, '\n');
    }
    return -1;
}

inline constexpr long kSanitizedPeakSlackKb =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    768L * 1024;
#else
    0;
#endif

} // namespace tarvik_test
