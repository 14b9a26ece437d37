// Damage reporting on the renderer: from any thread, gathered into one region per frame.
#include <algorithm>
#include <limits>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/gl_rend.h"

namespace {

// Two separate rectangles become their bounding box, gap included: the left edge is min(-0.5,
// 0.25) = -0.5 and the bottom is min(0, -0.5) = -0.5, since y points up. The reasons are collected
// alongside.
TEST(damage, RectanglesUniteAndFullFrameWins)
{
    GLRend Renderer;
    EXPECT_FALSE(Renderer.HasDamage());
    Renderer.invalidateRectNDC(-0.5f, 0.5f, 0.0f, 0.0f, RenderDamageReason::Animation);
    Renderer.invalidateRectNDC(0.25f, -0.25f, 0.75f, -0.5f, RenderDamageReason::Terminal);
    ASSERT_TRUE(Renderer.HasDamage());
    RenderDamage Damage = Renderer.ConsumeDamage();
    EXPECT_FALSE(Damage.bFull);
    EXPECT_FLOAT_EQ(Damage.X1, -0.5f);
    EXPECT_FLOAT_EQ(Damage.YTop, 0.5f);
    EXPECT_FLOAT_EQ(Damage.X2, 0.75f);
    EXPECT_FLOAT_EQ(Damage.YBottom, -0.5f);
    EXPECT_TRUE(Damage.HasReason(RenderDamageReason::Animation));
    EXPECT_TRUE(Damage.HasReason(RenderDamageReason::Terminal));
    EXPECT_FALSE(Damage.HasReason(RenderDamageReason::Input));
    EXPECT_FALSE(Renderer.HasDamage()) << "consuming clears the damage";

    Renderer.invalidateRectNDC(0, 0, 0.1f, -0.1f, RenderDamageReason::Cursor);
    // Placed between two small rectangles to show that the order does not matter: neither one
    // narrows the full frame.
    Renderer.invalidateFullFrame(RenderDamageReason::WindowMove);
    Renderer.invalidateRectNDC(0, 0, 0.1f, -0.1f, RenderDamageReason::Cursor);
    Damage = Renderer.ConsumeDamage();
    EXPECT_TRUE(Damage.bFull);
    EXPECT_FLOAT_EQ(Damage.X1, -1.0f);
    EXPECT_FLOAT_EQ(Damage.X2, 1.0f);
}

TEST(damage, NonFiniteRectangleInvalidatesEverything)
{
    GLRend Renderer;
    // A NaN edge cannot be ordered against others, so the whole frame is taken instead of a wrong
    // box.
    Renderer.invalidateRectNDC(0, std::numeric_limits<float>::quiet_NaN(), 0.5f, 0, RenderDamageReason::Plugin);
    EXPECT_TRUE(Renderer.ConsumeDamage().bFull);
}

TEST(damage, InvalidationFromOtherThreadsIsNeverLost)
{
    GLRend Renderer;
    constexpr int kThreads = 6;
    constexpr int kRounds = 2000;
    std::vector<std::thread> Threads;
    for (int t = 0; t < kThreads; ++t) {
        Threads.emplace_back([&Renderer, t] {
            // Thread t owns the vertical strip x in [-1 + t/4, -1 + t/4 + 0.1].
            const float X = -1.0f + float(t) * 0.25f;
            for (int i = 0; i < kRounds; ++i)
                Renderer.invalidateRectNDC(X, 0.2f, X + 0.1f, -0.2f, RenderDamageReason(2 + t));
        });
    }
    // The main thread keeps taking damage while the others add it.
    bool bAny = false;
    // Starts inside out, so the first region taken sets both edges.
    float Left = 1, Right = -1;
    std::uint32_t Reasons = 0;
    auto Take = [&] {
        const RenderDamage D = Renderer.ConsumeDamage();
        // An empty result has no region, and its coordinates must not enter the minimum and
        // maximum.
        if (!D.bAny)
            return;
        bAny = true;
        Left = std::min(Left, D.X1);
        Right = std::max(Right, D.X2);
        Reasons |= D.ReasonMask;
    };
    for (int i = 0; i < 500; ++i)
        Take();
    for (std::thread& Thread : Threads)
        Thread.join();
    // Collects what the threads added after the last of the 500 takes; it has to follow the joins.
    Take();
    ASSERT_TRUE(bAny);
    EXPECT_FLOAT_EQ(Left, -1.0f);
    // The last thread, t = 5, ends at -1 + 1.25 + 0.1 = 0.35. The reasons of the six threads are
    // bits 2 to 7 of the mask.
    EXPECT_FLOAT_EQ(Right, -1.0f + 5 * 0.25f + 0.1f);
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE((Reasons >> (2 + t)) & 1u) << "reason of thread " << t;
}

} // namespace
