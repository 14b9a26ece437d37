// The presentation limit's arithmetic: clamp, slider mapping, frame interval, pacing and the
// press-and-hold repeater of the limit buttons.
#include <cmath>
#include <cstdint>
#include <limits>

#include <gtest/gtest.h>

#include "asset_frame_limiter.h"

namespace {

using namespace tarvik::asset_library;
using std::chrono::nanoseconds;

AssetFrameTime At(std::int64_t Nanoseconds)
{
    return AssetFrameTime(nanoseconds(Nanoseconds));
}

TEST(frame_limiter, ClampAndSliderMapping)
{
    for (const auto& [In, Out] : std::initializer_list<std::pair<std::int64_t, std::uint32_t>>{
             {-5, 1}, {0, 1}, {1, 1}, {120, 120}, {1000, 1000}, {1001, 1000},
             {std::numeric_limits<std::int64_t>::min(), 1}, {std::numeric_limits<std::int64_t>::max(), 1000}})
        EXPECT_EQ(ClampAssetFpsLimit(In), Out) << In;

    EXPECT_FLOAT_EQ(AssetFpsLimitSliderFraction(0), 0.0f);
    EXPECT_FLOAT_EQ(AssetFpsLimitSliderFraction(1), 0.0f);
    EXPECT_FLOAT_EQ(AssetFpsLimitSliderFraction(120), 119.0f / 999.0f);
    EXPECT_FLOAT_EQ(AssetFpsLimitSliderFraction(1000), 1.0f);
    EXPECT_FLOAT_EQ(AssetFpsLimitSliderFraction(5000), 1.0f);

    const float NaN = std::numeric_limits<float>::quiet_NaN();
    const float Inf = std::numeric_limits<float>::infinity();
    for (const auto& [In, Out] : std::initializer_list<std::pair<float, std::uint32_t>>{
             {-1.0f, 1}, {0.0f, 1}, {1.0f, 1000}, {2.0f, 1000}, {NaN, 120}, {Inf, 120}, {-Inf, 120},
             {0.5f, 501}}) // 499.5 rounds away from zero
        EXPECT_EQ(AssetFpsLimitFromSliderFraction(In), Out) << In;

    // Every limit survives the way through the slider and back.
    for (std::uint32_t Fps = 1; Fps <= 1000; ++Fps)
        ASSERT_EQ(AssetFpsLimitFromSliderFraction(AssetFpsLimitSliderFraction(Fps)), Fps);
}

TEST(frame_limiter, FrameInterval)
{
    EXPECT_EQ(AssetFrameInterval(120), nanoseconds(8'333'333));
    EXPECT_EQ(AssetFrameInterval(0), nanoseconds(1'000'000'000));
    EXPECT_EQ(AssetFrameInterval(1), nanoseconds(1'000'000'000));
    EXPECT_EQ(AssetFrameInterval(1000), nanoseconds(1'000'000));
    EXPECT_EQ(AssetFrameInterval(3000), nanoseconds(1'000'000));
}

TEST(frame_limiter, PacesFromFrameStart)
{
    AssetFrameLimiter Limiter(60);
    EXPECT_EQ(Limiter.TargetFps(), 60u);
    const std::int64_t T = 5'000'000'000;
    EXPECT_TRUE(Limiter.FrameDue(At(0)));
    EXPECT_TRUE(Limiter.FrameDue(At(T)));
    EXPECT_EQ(Limiter.TimeUntilNextFrame(At(T)), nanoseconds::zero());

    Limiter.MarkFrameStarted(At(T));
    EXPECT_EQ(Limiter.TimeUntilNextFrame(At(T)), nanoseconds(16'666'666));
    EXPECT_FALSE(Limiter.FrameDue(At(T + 16'666'665)));
    EXPECT_EQ(Limiter.TimeUntilNextFrame(At(T + 16'666'665)), nanoseconds(1));
    EXPECT_TRUE(Limiter.FrameDue(At(T + 16'666'666)));
    EXPECT_EQ(Limiter.TimeUntilNextFrame(At(T + 16'666'666)), nanoseconds::zero());
    EXPECT_EQ(Limiter.TimeUntilNextFrame(At(T + 90'000'000)), nanoseconds::zero());

    // A late frame: the next slot counts from when it started, not from the missed slot.
    Limiter.MarkFrameStarted(At(T + 90'000'000));
    EXPECT_FALSE(Limiter.FrameDue(At(T + 90'000'000 + 16'666'665)));
    EXPECT_TRUE(Limiter.FrameDue(At(T + 90'000'000 + 16'666'666)));
}

TEST(frame_limiter, ChangingTheLimit)
{
    const std::int64_t T = 1'000'000'000;
    AssetFrameLimiter Limiter(0);
    EXPECT_EQ(Limiter.TargetFps(), 1u);
    Limiter.SetTargetFps(5000);
    EXPECT_EQ(Limiter.TargetFps(), 1000u);

    Limiter.SetTargetFps(60);
    Limiter.MarkFrameStarted(At(T));
    // The same limit (also after clamping) keeps the schedule.
    Limiter.SetTargetFps(60);
    EXPECT_FALSE(Limiter.FrameDue(At(T + 1)));
    Limiter.SetTargetFps(1000);
    Limiter.MarkFrameStarted(At(T));
    Limiter.SetTargetFps(4000);
    EXPECT_FALSE(Limiter.FrameDue(At(T + 1)));
    // A new limit makes the next frame due at once.
    Limiter.SetTargetFps(30);
    EXPECT_TRUE(Limiter.FrameDue(At(T + 1)));
    EXPECT_EQ(Limiter.TimeUntilNextFrame(At(T + 1)), nanoseconds::zero());
    Limiter.MarkFrameStarted(At(T));
    EXPECT_EQ(Limiter.TimeUntilNextFrame(At(T)), nanoseconds(33'333'333));
}

TEST(frame_limiter, ButtonRepeater)
{
    AssetFpsLimitButtonRepeater Repeater;
    EXPECT_FALSE(Repeater.Active());
    EXPECT_EQ(Repeater.Consume(1000), 0);

    EXPECT_EQ(Repeater.Press(+1, 1000), 1);
    EXPECT_TRUE(Repeater.Active());
    EXPECT_EQ(Repeater.Direction(), 1);
    EXPECT_EQ(Repeater.Consume(1349), 0);
    EXPECT_EQ(Repeater.Consume(1350), 1);
    EXPECT_EQ(Repeater.Consume(1399), 0);
    EXPECT_EQ(Repeater.Consume(1400), 1);
    // Two slots passed at once: both steps, schedule stays on the 50 ms grid.
    EXPECT_EQ(Repeater.Consume(1549), 2);
    EXPECT_EQ(Repeater.Consume(1550), 1);
    // A stall catches up by at most 10 steps and restarts the grid from now.
    EXPECT_EQ(Repeater.Consume(5000), 10);
    EXPECT_EQ(Repeater.Consume(5049), 0);
    EXPECT_EQ(Repeater.Consume(5050), 1);
    // Exactly 10 steps due keeps the grid.
    EXPECT_EQ(Repeater.Consume(5100 + 9 * 50), 10);
    EXPECT_EQ(Repeater.Consume(5600), 1);

    EXPECT_EQ(Repeater.Press(-7, 6000), -1);
    EXPECT_EQ(Repeater.Direction(), -1);
    EXPECT_EQ(Repeater.Consume(6350), -1);

    EXPECT_EQ(Repeater.Press(0, 7000), 0);
    EXPECT_FALSE(Repeater.Active());
    EXPECT_EQ(Repeater.Consume(99999), 0);

    Repeater.Press(+3, 100);
    Repeater.Release();
    EXPECT_FALSE(Repeater.Active());
    EXPECT_EQ(Repeater.Direction(), 0);
    EXPECT_EQ(Repeater.Consume(100000), 0);
}

} // namespace
