#pragma once
// Helpers the time control's sources share.
#include <algorithm>
#include <cmath>
#include <string>

namespace gltimecontrol_detail {

// A duration at or below this counts as none; two durations closer than it are the same.
inline constexpr double kMinDurationSec = 1e-9;

// 0 .. 1; not finite counts as 0.
inline double Clamp01(double V)
{
    return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
}

// Screen size in pixels, each at least 1.
void ScreenSizePx(double& W, double& H);

// Shows an info toast when the core and the application object exist.
void Notify(const char* Title, const std::string& Text, int DurationMs);

} // namespace gltimecontrol_detail
