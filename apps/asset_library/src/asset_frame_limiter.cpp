#include "asset_frame_limiter.h"

#include <algorithm>
#include <cmath>

namespace tarvik::asset_library {

std::uint32_t ClampAssetFpsLimit(std::int64_t fps)
{
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(fps, 1, 1000));
}

float AssetFpsLimitSliderFraction(std::uint32_t fps)
{
    return static_cast<float>((ClampAssetFpsLimit(fps) - 1) / 999.0);
}

std::uint32_t AssetFpsLimitFromSliderFraction(float fraction)
{
    if (!std::isfinite(fraction))
        return 120;
    return static_cast<std::uint32_t>(std::lround(std::clamp(fraction, 0.0f, 1.0f) * 999.0)) + 1;
}

std::chrono::nanoseconds AssetFrameInterval(std::uint32_t fps)
{
    return std::chrono::nanoseconds(1000000000LL / ClampAssetFpsLimit(fps));
}

AssetFrameLimiter::AssetFrameLimiter(std::uint32_t fps) : targetFps(ClampAssetFpsLimit(fps)) {}

void AssetFrameLimiter::SetTargetFps(std::uint32_t fps)
{
    const std::uint32_t clamped = ClampAssetFpsLimit(fps);
    if (clamped == targetFps)
        return;
    targetFps = clamped;
    nextFrame = {};
}

bool AssetFrameLimiter::FrameDue(Clock::time_point now) const
{
    return nextFrame == Clock::time_point{} || now >= nextFrame;
}

std::chrono::nanoseconds AssetFrameLimiter::TimeUntilNextFrame(Clock::time_point now) const
{
    if (nextFrame == Clock::time_point{} || nextFrame <= now)
        return std::chrono::nanoseconds(0);
    return std::chrono::duration_cast<std::chrono::nanoseconds>(nextFrame - now);
}

void AssetFrameLimiter::MarkFrameStarted(Clock::time_point now)
{
    nextFrame = now + AssetFrameInterval(targetFps);
}

int AssetFpsLimitButtonRepeater::Press(int requestedDirection, std::uint64_t nowMilliseconds)
{
    if (requestedDirection == 0) {
        Release();
        return 0;
    }
    direction = requestedDirection < 0 ? -1 : 1;
    nextRepeatMilliseconds = nowMilliseconds + 350;
    return direction;
}

int AssetFpsLimitButtonRepeater::Consume(std::uint64_t nowMilliseconds)
{
    if (direction == 0 || nowMilliseconds < nextRepeatMilliseconds)
        return 0;
    std::uint64_t steps = (nowMilliseconds - nextRepeatMilliseconds) / 50 + 1;
    if (steps <= 10) {
        nextRepeatMilliseconds += 50 * steps;
    } else {
        steps = 10;
        nextRepeatMilliseconds = nowMilliseconds + 50;
    }
    return direction * static_cast<int>(steps);
}

void AssetFpsLimitButtonRepeater::Release()
{
    direction = 0;
    nextRepeatMilliseconds = 0;
}

} // namespace tarvik::asset_library
