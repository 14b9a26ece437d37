#pragma once
// CPU package power from the kernel's powercap energy counters (RAPL): the increase of each
// package's cumulative microjoule counter between two readings, in watts. No lock of its
// own: one thread uses it at a time.

#include <cstdint>
#include <string>
#include <vector>

namespace tarvik::cpu_power {

class RaplReader
{
public:
    RaplReader() = default;

    // Back to the initial state: no domains, no readings.
    void Reset();
    bool HasDomains() const { return !Domains.empty(); }
    // Reads every package counter at NowSeconds (the caller's monotonic seconds); true only
    // when OutWatts holds a new figure. Without domains it discovers them, at most every 5 s
    // while none is found; a failed read forgets them, so the next call discovers at once.
    bool Sample(double NowSeconds, double& OutWatts);
    // The package domains under <sys>/devices/virtual/powercap and <sys>/class/powercap,
    // one per package name in name order; a domain reached through an mmio path gives way
    // to another for the same package.
    std::vector<std::string> DiscoverPackageDomains() const;

private:
    void Forget();

    std::vector<std::string> Domains;
    std::vector<std::uint64_t> PreviousEnergyMicrojoules;
    std::vector<std::uint64_t> EnergyRangesMicrojoules; // where each counter wraps to 0
    std::vector<bool> HavePreviousEnergy;
    double PreviousTimestampSeconds = 0.0; // 0 = none
    double LastDiscoveryAttemptSeconds = 0.0;
    bool DiscoveryAttempted = false;
};

} // namespace tarvik::cpu_power
