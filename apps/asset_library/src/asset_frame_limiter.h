#pragma once
// The asset program's frame-rate limit.

#include <chrono>
#include <cstdint>

namespace tarvik::asset_library {

// A frame rate limited to 1..1000 frames per second: 0 and negative values give 1, values
// above 1000 give 1000.
std::uint32_t ClampAssetFpsLimit(std::int64_t fps);
float AssetFpsLimitSliderFraction(std::uint32_t fps);
std::uint32_t AssetFpsLimitFromSliderFraction(float fraction);
std::chrono::nanoseconds AssetFrameInterval(std::uint32_t fps);

// Paces presentation: a frame is due once its interval has passed since the last one started.
class AssetFrameLimiter
{
public:
    using Clock = std::chrono::steady_clock;

    explicit AssetFrameLimiter(std::uint32_t fps = 120);
    void SetTargetFps(std::uint32_t fps);
    std::uint32_t TargetFps() const { return targetFps; }
    bool FrameDue(Clock::time_point now) const;
    std::chrono::nanoseconds TimeUntilNextFrame(Clock::time_point now) const;
    void MarkFrameStarted(Clock::time_point now);

private:
    std::uint32_t targetFps = 120;
    Clock::time_point nextFrame{};
};

// Press-and-hold stepping of a minus or plus button: one step at the press, again after
// 350 ms, then every 50 ms, at most 10 steps at once.
class AssetFpsLimitButtonRepeater
{
public:
    int Press(int requestedDirection, std::uint64_t nowMilliseconds);
    int Consume(std::uint64_t nowMilliseconds);
    void Release();
    bool Active() const { return direction != 0; }
    int Direction() const { return direction; }

private:
    int direction = 0;
    std::uint64_t nextRepeatMilliseconds = 0;
};

} // namespace tarvik::asset_library
