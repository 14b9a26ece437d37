#pragma once
// A sanitized build's peak memory is not the program's: AddressSanitizer keeps freed blocks in
// its quarantine (256 MB by default) and adds its shadow. A test that bounds a peak adds this,
// which gives the room the fuzz replays get there (1 GiB for a 256 MiB bound).

#include <sys/resource.h>

namespace tarvik_test {

// The process's peak resident memory so far, in KiB; a bound takes the difference of two.
inline long PeakResidentKb()
{
    rusage Usage{};
    ::getrusage(RUSAGE_SELF, &Usage);
    return Usage.ru_maxrss;
}

inline constexpr long kSanitizedPeakSlackKb =
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    768L * 1024;
#else
    0;
#endif

} // namespace tarvik_test
