#pragma once
// Figures the process viewer derives from GPU samples.

#include <algorithm>
#include <cmath>

namespace DOZazGpuMetrics {

// The board power as a percentage of its limit, at most 100; -1 when either figure is
// missing (negative or not finite) or the limit is not above 0.
inline double ComputePowerPercent(double PowerWatts, double MaximumPowerWatts)
{
    if (!std::isfinite(PowerWatts) || PowerWatts < 0.0 || !std::isfinite(MaximumPowerWatts) || MaximumPowerWatts <= 0.0)
        return -1.0;
    return std::min(PowerWatts * 100.0 / MaximumPowerWatts, 100.0);
}

} // namespace DOZazGpuMetrics
