#pragma once
// When the process viewer presents new data. A new process table or new GPU figures show at
// once; changes of the CPU figures alone (fast CPU sampling delivers up to 20 a second) show
// at most four times a second. The view's copies are updated either way.

namespace DOZazRefreshPolicy {

inline constexpr double kCpuOnlyPresentationIntervalSeconds = 0.25;

// LastPresentationSeconds below 0: nothing presented yet.
inline bool ShouldPresent(bool bCpuChanged, bool bFullSnapshotChanged, bool bGpuChanged, double NowSeconds,
                          double LastPresentationSeconds)
{
    if (bFullSnapshotChanged || bGpuChanged)
        return true;
    if (!bCpuChanged)
        return false;
    return LastPresentationSeconds < 0.0 || NowSeconds - LastPresentationSeconds >= kCpuOnlyPresentationIntervalSeconds;
}

} // namespace DOZazRefreshPolicy
