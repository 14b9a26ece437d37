// The shared NDC drawing helpers on the recording renderer: each opens one group of its own
// and issues exactly the calls it promises; nothing without a core, without a renderer, or
// when the group is refused.
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "recording_rend.h"
#include "text/glcolor.h"
#include "widgets/ndc_draw.h"

namespace {

using Strings = std::vector<std::string>;
using Pairs = std::vector<std::pair<float, float>>;

// The four channels differ, so a swapped channel cannot pass the exact comparisons of R and Alpha
// below.
const GLColor kColour(0.1f, 0.2f, 0.3f, 0.4f);

// Stands in for the running program: the helpers take no renderer argument and reach Rend through
// the global p and its pRend, so both pointers are set before each test.
class calls : public testing::Test
{
protected:
    void SetUp() override
    {
        Root.pRend = &Rend;
        p = &Root;
    }
    // Root is a member of the fixture and dies with it, so p is cleared first and does not dangle
    // into the next test.
    void TearDown() override { p = nullptr; }

    // Declared before Root and so destroyed after it, which keeps Root.pRend pointing at a live
    // object for as long as Root exists.
    tarvik_test::RecordingRend Rend;
    Core Root;
};

// One helper call, held back in a lambda so that the tests can run it under different renderer
// states, with the exact sequence of renderer calls it must produce.
struct Case
{
    const char* Name;
    std::function<void()> Draw;
    Strings Calls;
};

const std::vector<Case>& Cases()
{
    static const std::vector<Case> All = {
        {"rect", [] { DrawRectNdc(-0.5f, 0.5f, 0.5f, -0.5f, kColour); }, {"beginFrame", "drawRect", "endFrame"}},
        {"triangle", [] { DrawTriangleNdc(0, 0, 1, 0, 0, 1, kColour); }, {"beginFrame", "drawTriangles", "endFrame"}},
        {"triangles",
         [] { DrawTrianglesNdc({0, 0, 1, 0, 0, 1, 1, 1, 2, 1, 1, 2}, kColour); },
         {"beginFrame", "drawTriangles", "endFrame"}},
        {"outline",
         [] { DrawOutlineNdc(-0.5f, 0.5f, 0.5f, -0.5f, kColour, 3.0f); },
         {"beginFrame", "drawLine", "drawLine", "drawLine", "drawLine", "endFrame"}},
        {"line", [] { DrawLineNdc(0, 0, 1, 1, kColour, 2.5f); }, {"beginFrame", "drawLine", "endFrame"}},
        {"strip",
         [] { DrawStripFillNdc({{0, 1}, {0, -1}, {1, 1}, {1, -1}}, kColour); },
         {"beginFrame", "drawTriangles", "endFrame"}},
    };
    return All;
}

TEST_F(calls, EachHelperDrawsInOneGroup)
{
    for (const Case& C : Cases()) {
        Rend.Clear();
        C.Draw();
        EXPECT_EQ(Rend.Names(), C.Calls) << C.Name;
        EXPECT_TRUE(Rend.IsBalanced()) << C.Name << ": " << Rend.ErrorText();
        // Only names that start with "draw" are compared; the group's begin and end calls are
        // passed over.
        for (const auto& Call : Rend.Calls())
            if (Call.Name.rfind("draw", 0) == 0) {
                EXPECT_EQ(Call.Color.R, kColour.R) << C.Name;
                EXPECT_EQ(Call.Color.Alpha, kColour.Alpha) << C.Name;
            }
    }
}

TEST_F(calls, NothingWithoutRendererOrGroup)
{
    for (const Case& C : Cases()) {
        Rend.Clear();
        // One refusal is enough because each helper opens a single group. The expected list holds
        // beginFrame alone: after a refusal a helper must neither draw nor call endFrame.
        Rend.FailNextBeginFrames(1);
        C.Draw();
        EXPECT_EQ(Rend.Names(), Strings{"beginFrame"}) << C.Name << ": refused";
        EXPECT_TRUE(Rend.IsBalanced()) << C.Name;

        Rend.Clear();
        // Two states share one recording: first a core without a renderer, then no core at all.
        // The single check after them covers both.
        Root.pRend = nullptr;
        C.Draw();
        p = nullptr;
        C.Draw();
        EXPECT_TRUE(Rend.Calls().empty()) << C.Name;
        // Both pointers are put back, or the next case would record no beginFrame to refuse.
        p = &Root;
        Root.pRend = &Rend;
    }
}

TEST_F(calls, OutlineAndLineArguments)
{
    // The corners are not symmetric, so an exchanged coordinate or a flipped sign changes the
    // recorded arguments. The fifth argument is the line width.
    DrawOutlineNdc(-0.5f, 0.4f, 0.6f, -0.3f, kColour, 3.0f);
    const auto Lines = Rend.CallsNamed("drawLine");
    ASSERT_EQ(Lines.size(), 4u);
    // (x1, y1) to (x2, y1), (x2, y1) to (x2, y2), (x2, y2) to (x1, y2), (x1, y2) to (x1, y1).
    const std::vector<std::vector<float>> Want = {{-0.5f, 0.4f, 0.6f, 0.4f, 3.0f},
                                                  {0.6f, 0.4f, 0.6f, -0.3f, 3.0f},
                                                  {0.6f, -0.3f, -0.5f, -0.3f, 3.0f},
                                                  {-0.5f, -0.3f, -0.5f, 0.4f, 3.0f}};
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Lines[i].Args, Want[i]) << i;

    // Without clearing, index 0 below would still find the outline's first edge.
    Rend.Clear();
    DrawLineNdc(0.1f, 0.2f, 0.3f, 0.4f, kColour, 2.5f);
    EXPECT_EQ(Rend.CallsNamed("drawLine")[0].Args, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f, 2.5f}));
    Rend.Clear();
    DrawRectNdc(0.1f, 0.2f, 0.3f, 0.4f, kColour);
    EXPECT_EQ(Rend.CallsNamed("drawRect")[0].Args, (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
    Rend.Clear();
    DrawTriangleNdc(1, 2, 3, 4, 5, 6, kColour);
    EXPECT_EQ(Rend.CallsNamed("drawTriangles")[0].Points, (std::vector<float>{1, 2, 3, 4, 5, 6}));
}

TEST_F(calls, StripFillMakesTwoTrianglesPerStep)
{
    // Pairs (a, b), (c, d), (e, f): triangles (a, b, c), (c, b, d), (c, d, e), (e, d, f).
    const Pairs Strip = {{0, 1}, {0, -1}, {1, 2}, {1, -2}, {2, 3}, {2, -3}};
    DrawStripFillNdc(Strip, kColour);
    const auto Triangles = Rend.CallsNamed("drawTriangles");
    ASSERT_EQ(Triangles.size(), 1u);
    EXPECT_EQ(Triangles[0].Points, (std::vector<float>{0, 1, 0, -1, 1, 2,  1, 2, 0, -1, 1, -2,
                                                       1, 2, 1, -2, 2, 3,  2, 3, 1, -2, 2, -3}));
    // Six points give 6 - 2 = 4 triangles, so 12 vertices or 24 floats.
    EXPECT_EQ(Triangles[0].Points.size() / 2, 3u * (Strip.size() - 2));

    // Strips of 0, 2, 3 and 5 points: too short for one step, or odd. The five-point strip holds a
    // complete step in its first four points, yet it is dropped whole, without even opening a
    // group.
    for (const Pairs& Short : {Pairs{}, Pairs{{0, 1}, {0, -1}}, Pairs{{0, 1}, {0, -1}, {1, 1}},
                               Pairs{{0, 1}, {0, -1}, {1, 1}, {1, -1}, {2, 1}}}) {
        Rend.Clear();
        DrawStripFillNdc(Short, kColour);
        EXPECT_TRUE(Rend.Calls().empty()) << Short.size() << " points";
    }
}

TEST_F(calls, TriangleListPassesItsPointsWhole)
{
    // Twelve floats are six points, so two triangles, which must arrive in one call with their
    // order unchanged.
    const std::vector<float> Two = {0, 0, 1, 0, 0, 1, 1, 1, 2, 1, 1, 2};
    DrawTrianglesNdc(Two, kColour);
    const auto Triangles = Rend.CallsNamed("drawTriangles");
    ASSERT_EQ(Triangles.size(), 1u);
    EXPECT_EQ(Triangles[0].Points, Two);

    // No points, and two points, which is one short of a triangle.
    for (const std::vector<float>& Short : {std::vector<float>{}, std::vector<float>{0, 0, 1, 0}}) {
        Rend.Clear();
        DrawTrianglesNdc(Short, kColour);
        EXPECT_TRUE(Rend.Calls().empty()) << Short.size() / 2 << " points";
    }
}

} // namespace
