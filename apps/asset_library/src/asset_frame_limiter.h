#pragma once
// The asset program's presentation limit: the frame-rate clamp and its slider mapping, the
// pacing object the main loop asks whether a frame is due, and the press-and-hold repeater of
// the limit's minus and plus buttons. Pure arithmetic and small value objects; no clock is
// read here, callers pass the time.

#include <chrono>
#include <cstdint>

namespace tarvik::asset_library {

inline constexpr std::uint32_t kAssetDefaultFpsLimit = 120;

// A frame rate limited to 1..1000 frames per second: 0 and negative values give 1, values
// above 1000 give 1000.
std::uint32_t ClampAssetFpsLimit(std::int64_t fps);
// 1 fps at 0.0 to 1000 fps at 1.0, linear; 0 counts as 1.
float AssetFpsLimitSliderFraction(std::uint32_t fps);
// The inverse, rounded half away from zero; a fraction that is not finite gives the default.
std::uint32_t AssetFpsLimitFromSliderFraction(float fraction);

using AssetFrameTime = std::chrono::time_point<std::chrono::steady_clock, std::chrono::nanoseconds>;

// One frame's share of a second at the clamped limit, truncated to whole nanoseconds.
std::chrono::nanoseconds AssetFrameInterval(std::uint32_t fps);

// Paces presentation. The next slot is taken from when a frame starts, not from the previous
// slot, so a late frame never makes the following ones come sooner.
class AssetFrameLimiter
{
public:
    explicit AssetFrameLimiter(std::uint32_t fps = kAssetDefaultFpsLimit);

    // A changed limit makes the next frame due at once; the same limit keeps the schedule.
    void SetTargetFps(std::uint32_t fps);
    std::uint32_t TargetFps() const { return targetFps; }

    bool FrameDue(AssetFrameTime now) const;
    // Zero when a frame is due.
    std::chrono::nanoseconds TimeUntilNextFrame(AssetFrameTime now) const;
    void MarkFrameStarted(AssetFrameTime now);

private:
    std::uint32_t targetFps;
    AssetFrameTime nextFrame{}; // the clock's epoch: nothing scheduled
};

// Press-and-hold stepping of the limit's minus and plus buttons, in the program's millisecond
// ticks: one step at the press, the next 350 ms later, then one every 50 ms; a stalled frame
// catches up by at most 10 steps.
class AssetFpsLimitButtonRepeater
{
public:
    // Returns the press's own step (-1 or +1); a direction of 0 releases and returns 0.
    int Press(int requestedDirection, std::uint64_t nowMilliseconds);
    // The signed number of steps due since the last call.
    int Consume(std::uint64_t nowMilliseconds);
    void Release();

    bool Active() const { return direction != 0; }
    int Direction() const { return direction; }

private:
    int direction = 0;
    std::uint64_t nextRepeatMilliseconds = 0;
};

} // namespace tarvik::asset_library
