#pragma once
// The cinema mode's timer: while enabled it advances the selection to the next models every
// few seconds, stands still while those models load, and names the positions to load ahead.
// Times are the application's monotonic millisecond ticks.
//
// States: off (nothing scheduled), waiting (the next advance is due at a tick) and paused
// for loading (nothing scheduled until StartPresentationInterval).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tarvik::asset_library {

class AssetCinemaCycle
{
public:
    // ---- Timer ---------------------------------------------------------------------------
    void SetEnabled(bool value, std::uint64_t now);
    // Clamped to 5..600 s; restarts the wait when waiting.
    void SetIntervalSeconds(std::int64_t seconds, std::uint64_t now);
    // Restarts the wait (e.g. after the user picked a model); nothing when not waiting.
    void Reset(std::uint64_t now);
    void PauseForLoading();
    // Ends a pause; the wait starts now, when the loaded models are shown.
    void StartPresentationInterval(std::uint64_t now);
    // True once per due interval, scheduling the next one.
    bool ConsumeDue(std::uint64_t now);
    // How far the current wait has run, 0..1; 0 when off or paused.
    double ProgressFraction(std::uint64_t now) const;

    bool Enabled() const { return enabled; }
    bool PausedForLoading() const { return pausedForLoading; }
    std::uint32_t IntervalSeconds() const { return intervalSeconds; }
    std::uint64_t IntervalMilliseconds() const { return std::uint64_t{intervalSeconds} * 1000; }

    // ---- Countdown -----------------------------------------------------------------------
    // What a countdown strip shows at now: the whole pixels of a track trackPixels wide that
    // the elapsed part fills, and the whole seconds left (rounded up); both 0 unless waiting.
    struct Countdown
    {
        std::uint32_t filledPixels = 0;
        std::uint64_t secondsLeft = 0;
        bool operator==(const Countdown&) const = default;
    };
    Countdown CountdownAt(std::uint64_t now, float trackPixels) const;
    // The first tick after now at which CountdownAt changes or the advance falls due; 0 when
    // nothing counts down (off or paused). A strip drawn at these ticks moves as often as it
    // can be seen to, and no more.
    std::uint64_t NextCountdownChange(std::uint64_t now, float trackPixels) const;

    // ---- Mappings ------------------------------------------------------------------------
    static std::uint32_t ClampIntervalSeconds(std::int64_t seconds); // 5..600
    // Positions the selection moves per advance: one per viewport, at least 1.
    static std::uint32_t SelectionAdvance(std::uint32_t viewportCount);
    static float IntervalSliderFraction(std::int64_t seconds);
    // 30 s for a fraction that is not finite.
    static std::uint32_t IntervalFromSliderFraction(float fraction);
    // The group the next advance will show, to load ahead: the positions after the current
    // group, wrapping, skipping those already shown. Empty when everything is shown.
    static std::vector<std::size_t> PrefetchPositions(std::size_t currentPosition, std::uint32_t viewportCount,
                                                      std::size_t availableCount);

private:
    bool enabled = false;
    bool pausedForLoading = false;
    std::uint32_t intervalSeconds = 30;
    std::uint64_t nextModelTicks = 0; // tick of the next advance, 0 when none is scheduled
};

} // namespace tarvik::asset_library
