/*
 * Converts a frame-rate limit to slider positions and intervals, and tells from caller-supplied
 * times when a frame or button step is due. The limiter keeps one deadline, set by
 * MarkFrameStarted, cleared by a changed limit and only read by the two queries. The repeater's
 * deadline is set by Press and moved on by Consume.
 */
#include "asset_frame_limiter.h"

#include <algorithm>
#include <cmath>

namespace tarvik::asset_library {
namespace {

constexpr std::uint64_t kFirstRepeatMilliseconds = 350;
constexpr std::uint64_t kRepeatMilliseconds = 50;
constexpr std::uint64_t kMaximumCatchUpSteps = 10;

} // namespace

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
        return kAssetDefaultFpsLimit;
    const double Clamped = std::clamp(static_cast<double>(fraction), 0.0, 1.0);
    // 120 fps sits at 119/999; times 999 that rounds back to 119, plus 1 is 120. Truncation could
    // lose a step to float error.
    return static_cast<std::uint32_t>(std::round(Clamped * 999.0)) + 1;
}

std::chrono::nanoseconds AssetFrameInterval(std::uint32_t fps)
{
    return std::chrono::nanoseconds(1'000'000'000 / ClampAssetFpsLimit(fps));
}

AssetFrameLimiter::AssetFrameLimiter(std::uint32_t fps) : targetFps(ClampAssetFpsLimit(fps)) {}

void AssetFrameLimiter::SetTargetFps(std::uint32_t fps)
{
    const std::uint32_t Clamped = ClampAssetFpsLimit(fps);
    if (Clamped == targetFps)
        return;
    targetFps = Clamped;
    // The old deadline used the old interval: at 1 fps it could be almost a second away.
    nextFrame = AssetFrameTime{};
}

bool AssetFrameLimiter::FrameDue(AssetFrameTime now) const
{
    return nextFrame == AssetFrameTime{} || now >= nextFrame;
}

std::chrono::nanoseconds AssetFrameLimiter::TimeUntilNextFrame(AssetFrameTime now) const
{
    if (nextFrame == AssetFrameTime{} || nextFrame <= now)
        return std::chrono::nanoseconds::zero();
    return nextFrame - now;
}

void AssetFrameLimiter::MarkFrameStarted(AssetFrameTime now)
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
    nextRepeatMilliseconds = nowMilliseconds + kFirstRepeatMilliseconds;
    return direction;
}

int AssetFpsLimitButtonRepeater::Consume(std::uint64_t nowMilliseconds)
{
    if (direction == 0 || nowMilliseconds < nextRepeatMilliseconds)
        return 0;
    // The early return keeps the subtraction from wrapping. Pressed at 1000, due at 1350: at 1460
    // this gives 110 / 50 + 1 = 3 steps, and the next is due at 1500.
    std::uint64_t Steps = (nowMilliseconds - nextRepeatMilliseconds) / kRepeatMilliseconds + 1;
    if (Steps <= kMaximumCatchUpSteps) {
        nextRepeatMilliseconds += Steps * kRepeatMilliseconds;
    } else {
        Steps = kMaximumCatchUpSteps;
        // Drops the backlog beyond ten steps; otherwise the following calls would still deliver
        // it.
        nextRepeatMilliseconds = nowMilliseconds + kRepeatMilliseconds;
    }
    return direction * static_cast<int>(Steps);
}

void AssetFpsLimitButtonRepeater::Release()
{
    direction = 0;
    nextRepeatMilliseconds = 0;
}

} // namespace tarvik::asset_library
