// GLTheme: scale clamps, the pixel-scaling functions, colour roles and semantic tones.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "text/gltheme.h"

namespace {

// The scales are process-wide: every case starts and ends at 1.0.
class scale : public ::testing::Test
{
protected:
    // Resetting before a case protects it from scales left by other tests in the process, and
    // resetting after it keeps later tests from seeing its own.
    void SetUp() override { Reset(); }
    void TearDown() override { Reset(); }
    static void Reset()
    {
        GLTheme::SetUIScale(1.0);
        GLTheme::SetTextScale(1.0);
    }
};

TEST_F(scale, SettersClampToTheirRanges)
{
    // Both setters get the same input, so one row shows that the ranges differ: 10.0 becomes 3.0
    // for the interface but 4.0 for text, and 0.1 becomes 0.2 and 0.25.
    struct Case { double In, UI, Text; };
    const Case Cases[] = {
        {10.0, 3.0, 4.0}, {0.1, 0.2, 0.25}, {0.0, 0.2, 0.25}, {-5.0, 0.2, 0.25}, {1.5, 1.5, 1.5}, {3.5, 3.0, 3.5},
    };
    for (const Case& C : Cases)
    {
        GLTheme::SetUIScale(C.In);
        GLTheme::SetTextScale(C.In);
        EXPECT_DOUBLE_EQ(GLTheme::GetUIScale(), C.UI) << C.In;
        EXPECT_DOUBLE_EQ(GLTheme::GetTextScale(), C.Text) << C.In;
    }
}

TEST_F(scale, TextPxRoundsAndClamps)
{
    // Scaled multiplies by both scales, Fixed by the text scale alone. In the second row 14 x 3 x
    // 4 = 168 is cut to 64, while 14 x 4 = 56 fits. In the last row 10 x 0.2 x 2.5 gives 5 against
    // 25. The scales here lie within the setters' ranges, so the setters do not alter them.
    struct Case { double UI, Text; int Px, Min, Max, Scaled, Fixed; };
    const Case Cases[] = {
        {1.0, 1.0, 14, 8, 64, 14, 14},
        {3.0, 4.0, 14, 8, 64, 64, 56},
        {1.0, 1.0, 10, 0, 0, 1, 1},   // floor 1, the maximum raised to it
        {1.5, 1.0, 11, 1, 100, 17, 11}, // 16.5 rounds away from zero
        {1.0, 1.0, 4, 8, 64, 8, 8},
        {1.0, 1.0, 30, 10, 5, 10, 10},  // maximum below minimum: the minimum
        {1.0, 1.0, -3, -5, 10, 1, 1},
        {0.2, 2.5, 10, 1, 100, 5, 25},
    };
    for (const Case& C : Cases)
    {
        GLTheme::SetUIScale(C.UI);
        GLTheme::SetTextScale(C.Text);
        EXPECT_EQ(GLTheme::ScaleTextPx(C.Px, C.Min, C.Max), C.Scaled) << C.Px << " " << C.Min << " " << C.Max;
        EXPECT_EQ(GLTheme::FixedScaleTextPx(C.Px, C.Min, C.Max), C.Fixed) << C.Px << " " << C.Min << " " << C.Max;
    }
}

TEST_F(scale, LengthPxClampsWithoutRounding)
{
    // Scaled follows the interface scale; Fixed is only clamped. With scale 3, 50 becomes 150 and
    // is cut to 100, while Fixed stays 50. With scale 0.5, 3 becomes 1.5 and is raised to the
    // minimum 2, while Fixed stays 3. The text scale is still 1.0 from SetUp.
    struct Case { double UI, Px, Min, Max, Scaled, Fixed; };
    const Case Cases[] = {
        {1.0, 10.0, 2.0, 1.0, 2.0, 2.0},  // maximum below minimum: the minimum wins
        {1.5, 5.0, 0.0, 100.0, 7.5, 5.0},
        {1.0, 0.0, 0.0, 10.0, 0.0, 0.0},  // no floor of 1
        {3.0, 50.0, 0.0, 100.0, 100.0, 50.0},
        {0.5, 3.0, 2.0, 10.0, 2.0, 3.0},
    };
    for (const Case& C : Cases)
    {
        GLTheme::SetUIScale(C.UI);
        EXPECT_DOUBLE_EQ(GLTheme::ScalePx(C.Px, C.Min, C.Max), C.Scaled) << C.Px;
        EXPECT_DOUBLE_EQ(GLTheme::FixedScalePx(C.Px, C.Min, C.Max), C.Fixed) << C.Px;
    }
}

TEST(constants, HaveTheirValues)
{
    EXPECT_EQ(GLTheme::DefaultBorderWidth, 5.0);
    EXPECT_EQ(GLTheme::DefaultResizeHandlePx, 8.0);
    EXPECT_EQ(GLTheme::DefaultStatusBarHeightPx, 22.0);
    EXPECT_EQ(GLTheme::DefaultTextScale, 1.0);
    // Exact equality also pins the type: 0.2 has no exact binary form, so a constant stored as
    // float would differ from this double.
    EXPECT_EQ(GLTheme::MinUIScale, 0.2);
    EXPECT_EQ(GLTheme::MaxUIScale, 3.0);
    EXPECT_EQ(GLTheme::DefaultFrameRate, 75.0);
    EXPECT_EQ(GLTheme::DefaultCaptureFrameRate, 75.0);
}

// The checks are not fatal, so one call can report several wrong components. Failures point at
// these lines rather than at the caller's row, which the tone test makes up for with a trace.
void ExpectColour(const GLColor& C, float R, float G, float B, float A)
{
    EXPECT_FLOAT_EQ(C.R, R);
    EXPECT_FLOAT_EQ(C.G, G);
    EXPECT_FLOAT_EQ(C.B, B);
    EXPECT_FLOAT_EQ(C.Alpha, A);
}

TEST(colours, RolesHaveTheirComponentsAndAreShared)
{
    struct Case { const GLColor& (*Role)(); float R, G, B, A; };
    const Case Cases[] = {
        {&GLTheme::DefaultBorderColor, 0.75f, 0.75f, 0.8f, 1.0f},
        {&GLTheme::FocusBorderColor, 1.0f, 1.0f, 0.0f, 1.0f},
        {&GLTheme::PrimaryTextColor, 0.96f, 0.98f, 1.0f, 1.0f},
        {&GLTheme::MutedTextColor, 0.76f, 0.82f, 0.9f, 1.0f},
        {&GLTheme::OverlaySurfaceColor, 0.05f, 0.08f, 0.14f, 0.98f},
        {&GLTheme::OverlayBorderColor, 0.7f, 0.78f, 0.92f, 1.0f},
        {&GLTheme::OverlayHoverColor, 0.22f, 0.34f, 0.56f, 1.0f},
        {&GLTheme::OverlayDisabledTextColor, 0.52f, 0.58f, 0.66f, 1.0f},
    };
    for (const Case& C : Cases)
    {
        ExpectColour(C.Role(), C.R, C.G, C.B, C.A);
        // Equal addresses mean that a role refers to one lasting object and does not build a new
        // one on each call.
        EXPECT_EQ(&C.Role(), &C.Role());
    }
}

TEST(colours, FirstUseFromManyThreadsGivesOneObject)
{
    // The vector gets its full size before a thread starts, and each thread writes only its own
    // element, so no lock is needed.
    std::vector<const GLColor*> Seen(8, nullptr);
    std::vector<std::thread> Threads;
    for (size_t i = 0; i < Seen.size(); ++i)
        Threads.emplace_back([&Seen, i] { Seen[i] = &GLTheme::OverlayHoverColor(); });
    // Joining makes the threads' writes visible to the checks below; destroying a thread that is
    // still joinable would end the process.
    for (std::thread& T : Threads)
        T.join();
    for (const GLColor* P : Seen)
        EXPECT_EQ(P, &GLTheme::OverlayHoverColor());
}

TEST(colours, SemanticTonesAndUnknownToneFallsBackToNeutral)
{
    // Tone is a plain integer so that a row can hold numbers without an enumerator: 7 and
    // 0xFFFFFFFF must give the same two colours as ToneNeutral.
    struct Case { std::uint32_t Tone; GLColor Accent, Fill; };
    const Case Cases[] = {
        {GLTheme::ToneNeutral, {0.7f, 0.76f, 0.9f, 1.0f}, {0.16f, 0.2f, 0.3f, 0.98f}},
        {GLTheme::ToneInfo, {0.42f, 0.82f, 0.98f, 1.0f}, {0.08f, 0.12f, 0.18f, 0.98f}},
        {GLTheme::ToneSuccess, {0.34f, 0.92f, 0.56f, 1.0f}, {0.08f, 0.16f, 0.12f, 0.98f}},
        {GLTheme::ToneWarning, {1.0f, 0.82f, 0.28f, 1.0f}, {0.18f, 0.12f, 0.05f, 0.98f}},
        {GLTheme::ToneDanger, {1.0f, 0.44f, 0.44f, 1.0f}, {0.19f, 0.08f, 0.08f, 0.98f}},
        {7, {0.7f, 0.76f, 0.9f, 1.0f}, {0.16f, 0.2f, 0.3f, 0.98f}},
        {0xFFFFFFFFu, {0.7f, 0.76f, 0.9f, 1.0f}, {0.16f, 0.2f, 0.3f, 0.98f}},
    };
    for (const Case& C : Cases)
    {
        SCOPED_TRACE(C.Tone);
        const auto Tone = static_cast<GLTheme::SemanticTone>(C.Tone);
        ExpectColour(GLTheme::SemanticAccent(Tone), C.Accent.R, C.Accent.G, C.Accent.B, C.Accent.Alpha);
        ExpectColour(GLTheme::SemanticFill(Tone), C.Fill.R, C.Fill.G, C.Fill.B, C.Fill.Alpha);
    }
}

} // namespace
