// Sections, in order: [Timer], [Countdown], [Mappings]
#include "asset_cinema.h"

#include <algorithm>
#include <cmath>

namespace tarvik::asset_library {
namespace {

constexpr std::int64_t kMinimumIntervalSeconds = 5;
constexpr std::int64_t kMaximumIntervalSeconds = 600;
constexpr std::uint32_t kFallbackIntervalSeconds = 30;

} // namespace

// ----
// [Timer]
// ----

void AssetCinemaCycle::SetEnabled(bool value, std::uint64_t now)
{
    enabled = value;
    pausedForLoading = false;
    // Enabling starts a full interval, even when the cycle was already on or paused.
    nextModelTicks = value ? now + IntervalMilliseconds() : 0;
}

void AssetCinemaCycle::SetIntervalSeconds(std::int64_t seconds, std::uint64_t now)
{
    intervalSeconds = ClampIntervalSeconds(seconds);
    // During a loading pause only the new length is stored; StartPresentationInterval uses it when
    // it schedules the next advance.
    if (enabled && !pausedForLoading)
        nextModelTicks = now + IntervalMilliseconds();
}

void AssetCinemaCycle::Reset(std::uint64_t now)
{
    if (enabled && !pausedForLoading)
        nextModelTicks = now + IntervalMilliseconds();
}

void AssetCinemaCycle::PauseForLoading()
{
    if (!enabled)
        return;
    pausedForLoading = true;
    nextModelTicks = 0;
}

void AssetCinemaCycle::StartPresentationInterval(std::uint64_t now)
{
    pausedForLoading = false;
    if (enabled)
        nextModelTicks = now + IntervalMilliseconds();
}

bool AssetCinemaCycle::ConsumeDue(std::uint64_t now)
{
    // The first two tests are needed because nextModelTicks is 0 when off or paused, which any
    // tick would count as due.
    if (!enabled || pausedForLoading || now < nextModelTicks)
        return false;
    // Counted from now, not from the missed tick, so a late call advances once and does not catch
    // up. With 30 s, an advance due at 30000 but consumed at 95000 schedules 125000.
    nextModelTicks = now + IntervalMilliseconds();
    return true;
}

double AssetCinemaCycle::ProgressFraction(std::uint64_t now) const
{
    if (!enabled || pausedForLoading || nextModelTicks == 0)
        return 0.0;
    // Returning here also keeps the unsigned subtraction below from wrapping.
    if (now >= nextModelTicks)
        return 1.0;
    const std::uint64_t remaining = nextModelTicks - now;
    const std::uint64_t interval = IntervalMilliseconds();
    if (remaining >= interval)
        return 0.0;
    return std::clamp(1.0 - static_cast<double>(remaining) / static_cast<double>(interval), 0.0, 1.0);
}

// ----
// [Countdown]
// ----

AssetCinemaCycle::Countdown AssetCinemaCycle::CountdownAt(std::uint64_t now, float trackPixels) const
{
    Countdown countdown;
    if (!enabled || pausedForLoading || nextModelTicks == 0)
        return countdown;
    // Whole milliseconds, so that a second or a pixel turns exactly at its tick.
    const std::uint64_t interval = IntervalMilliseconds();
    // The inner min stops the unsigned difference from wrapping once the advance is overdue; the
    // outer one keeps elapsed from going negative when now lies before the start of the wait.
    const std::uint64_t remaining = std::min(interval, nextModelTicks - std::min(now, nextModelTicks));
    const double elapsed = static_cast<double>(interval - remaining);
    // On a 200-pixel track with a 30 s interval, 10000 ms elapsed fill floor(66.67) = 66 pixels.
    countdown.filledPixels = static_cast<std::uint32_t>(
        std::floor(std::max(0.0, static_cast<double>(trackPixels)) * elapsed / static_cast<double>(interval)));
    // 20001 ms left show 21 and 20000 show 20, so 0 appears only when the advance is due.
    countdown.secondsLeft = (remaining + 999) / 1000;
    return countdown;
}

std::uint64_t AssetCinemaCycle::NextCountdownChange(std::uint64_t now, float trackPixels) const
{
    if (!enabled || pausedForLoading || nextModelTicks == 0)
        return 0;
    // An overdue countdown stands still until ConsumeDue reschedules it, so the caller is told to
    // look again at the next tick.
    if (now >= nextModelTicks)
        return now + 1;
    const std::uint64_t interval = IntervalMilliseconds();
    const Countdown shown = CountdownAt(now, trackPixels);
    // The due tick is the latest possible answer; the candidates below can only bring it forward.
    std::uint64_t next = nextModelTicks;
    // The whole seconds left drop when the time left reaches the next lower whole second.
    if (shown.secondsLeft > 1)
        next = std::min(next, nextModelTicks - std::min(nextModelTicks, (shown.secondsLeft - 1) * 1000));
    // The next pixel of the track: its tick from the closed form, then moved to the first
    // tick that shows it (the division may round either way).
    if (trackPixels > 0.0f && nextModelTicks >= interval) {
        const std::uint64_t start = nextModelTicks - interval;
        // The inverse of the fill formula in CountdownAt. With 66 of 200 pixels filled and a 30 s
        // interval, pixel 67 appears at 67 * 30000 / 200 = 10050 ms.
        const double wanted = (static_cast<double>(shown.filledPixels) + 1.0) * static_cast<double>(interval) /
                              static_cast<double>(trackPixels);
        // The clamp needs ordered bounds, and they are: the advance is still ahead and so is the
        // next whole-second drop, so next is at least now + 1.
        std::uint64_t pixel = std::clamp(start + static_cast<std::uint64_t>(std::ceil(wanted)), now + 1, next);
        const auto moved = [&](std::uint64_t tick) { return CountdownAt(tick, trackPixels).filledPixels != shown.filledPixels; };
        // Both loops ask CountdownAt itself, so the tick found agrees with what is drawn. The
        // first steps back while the previous tick already shows the change, the second forward
        // until it shows.
        while (pixel > now + 1 && moved(pixel - 1))
            --pixel;
        while (pixel < next && !moved(pixel))
            ++pixel;
        next = std::min(next, pixel);
    }
    return std::max(next, now + 1);
}

// ----
// [Mappings]
// ----

std::uint32_t AssetCinemaCycle::ClampIntervalSeconds(std::int64_t seconds)
{
    // Clamped while still 64 bits wide, so a negative or huge input cannot wrap in the cast.
    return static_cast<std::uint32_t>(std::clamp(seconds, kMinimumIntervalSeconds, kMaximumIntervalSeconds));
}

std::uint32_t AssetCinemaCycle::SelectionAdvance(std::uint32_t viewportCount)
{
    return std::max<std::uint32_t>(viewportCount, 1);
}

float AssetCinemaCycle::IntervalSliderFraction(std::int64_t seconds)
{
    return static_cast<float>(ClampIntervalSeconds(seconds) - kMinimumIntervalSeconds) /
           static_cast<float>(kMaximumIntervalSeconds - kMinimumIntervalSeconds);
}

std::uint32_t AssetCinemaCycle::IntervalFromSliderFraction(float fraction)
{
    if (!std::isfinite(fraction))
        return kFallbackIntervalSeconds;
    const float clamped = std::clamp(fraction, 0.0f, 1.0f);
    // Rounding to the nearest second lets a fraction from IntervalSliderFraction return to the
    // second it came from. 0.5 gives 297.5, rounded to 298, hence 303 s.
    const long steps = std::lround(clamped * static_cast<float>(kMaximumIntervalSeconds - kMinimumIntervalSeconds));
    return static_cast<std::uint32_t>(steps + kMinimumIntervalSeconds);
}

std::vector<std::size_t> AssetCinemaCycle::PrefetchPositions(std::size_t currentPosition, std::uint32_t viewportCount,
                                                             std::size_t availableCount)
{
    std::vector<std::size_t> positions;
    if (availableCount == 0)
        return positions;
    const std::size_t groupSize = std::min<std::size_t>(availableCount, std::max<std::uint32_t>(viewportCount, 1));
    // Offset k shows the same model as offset k mod availableCount, so an offset lands in the
    // current group exactly when k mod availableCount < groupSize.
    const std::size_t start = currentPosition % availableCount; // no overflow in start + k
    // With 5 models, 2 viewports and position 4, models 4 and 0 are shown and offsets 2 and 3 give
    // 1 and 2. With 3 models and position 0, offset 2 gives model 2, while offsets 3 and 4 wrap
    // onto the shown pair and are skipped, so the group can be shorter than the viewport count.
    for (std::size_t k = groupSize; k < availableCount + groupSize && positions.size() < groupSize; ++k) {
        if (k % availableCount < groupSize)
            continue;
        positions.push_back((start + k) % availableCount);
    }
    return positions;
}

} // namespace tarvik::asset_library
