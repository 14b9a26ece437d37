// DIDuroSeekBar on the recording renderer (1000 x 500 screen): the frame's steps and colours,
// peak bars and the placeholder, played bars and overlay, the position band, ticks, border,
// the thumb's looks, and what it draws nothing for; every draw call in a group of its own.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <GL/gl.h>

#include "deck_draw_probe.h"
#include "deck_ui/diduro_deck_draw.h"
#include "deck_ui/diduro_seekbar.h"

namespace deck_seekbar_test {

using namespace deck_widgets_test;
using widgets_test::SameColour;

// The bar's rectangle and the geometry the widget derives from it.
constexpr double kX1 = -0.5, kTop = 0.2, kX2 = 0.5, kBottom = 0.1;
// NDC spans 2 units per axis, so one pixel on the 1000 x 500 screen is 0.002 wide and 0.004 high.
constexpr double kPX = 2.0 / 1000.0, kPY = 2.0 / 500.0;
constexpr double kInsetX = 12.0 / 1000.0, kInsetY = 5.0 / 500.0;
constexpr double kInX1 = kX1 + kInsetX, kInX2 = kX2 - kInsetX;
constexpr double kInTop = kTop - kInsetY, kInBottom = kBottom + kInsetY;
constexpr double kInW = kInX2 - kInX1, kInH = kInTop - kInBottom;
// Peaks are mirrored about the well's middle, y = 0.15. The wave gets 88% of the well's height,
// 0.0704 of 0.08, so a full-scale bar still leaves 0.0048 free above and below.
constexpr double kCentreY = 0.5 * (kInTop + kInBottom), kWaveH = 0.88 * kInH;
constexpr double kTol = 1e-5;

// These colours double as keys: the tests find peak bars, placeholders, overlay and band by colour
// alone. Two parts drawn as rectangles must not share a colour, or the counts below would mix
// them.
const GLColor kPlayed = Rgba(0.22f, 0.92f, 0.72f, 0.96f);
const GLColor kUnplayed = Rgba(0.08f, 0.34f, 0.31f, 0.84f);
const GLColor kPlaceholder = Rgba(0.07f, 0.26f, 0.24f, 0.65f);
const GLColor kOverlay = Rgba(0.1f, 0.78f, 0.64f, 0.2f);
const GLColor kBand = Rgba(0.72f, 0.18f, 1.0f, 0.62f);
const GLColor kBorder = Rgba(0.1f, 0.22f, 0.1f, 1.0f);
const GLColor kBorderFocus = Rgba(1.0f, 0.9f, 0.22f, 1.0f);

// Each test sets state on one seek bar, draws it through Render and then reads the recorded calls.
// RectsIn and PeakBars look at the recorder itself, so they describe the latest Render and have to
// be called after it.
class seekbar : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        // This rectangle is only the one the widget is added with. Render passes the test
        // rectangle instead, so expected positions come from the constants above, except where a
        // test asks the bar for its own bounds.
        Bar = Add<DIDuroSeekBar>(1, 0.1, 0.1, 0.9, 0.2);
    }
    // Draws at the test rectangle and returns the draw calls.
    std::vector<RendCall> Render(double DeltaX = 0.0, double DeltaY = 0.0)
    {
        DrawAt(*Bar, kX1, kTop, kX2, kBottom, DeltaX, DeltaY);
        EXPECT_EQ(LoneGroupProblem(Rend, 1), "");
        return Draws(Rend);
    }
    // Rectangles in one colour.
    std::vector<RendCall> RectsIn(const GLColor& Colour) const { return CallsIn("drawRect", Colour); }
    // The peak bars: rectangles in the played or the unplayed colour.
    std::vector<RendCall> PeakBars() const
    {
        // Calls are kept in the order they were drawn, so index i in the result is the i-th peak
        // from the left. Both colours have to be accepted because the position decides which one a
        // bar gets.
        std::vector<RendCall> Out;
        for (const RendCall& C : Rend.CallsNamed("drawRect"))
            if (SameColour(C.Color, kPlayed) || SameColour(C.Color, kUnplayed))
                Out.push_back(C);
        return Out;
    }

    DIDuroSeekBar* Bar = nullptr;
};

TEST_F(seekbar, FrameStepsInOrderWithTheirColours)
{
    // A single peak makes the wave exactly one rectangle, which keeps the index of every later
    // call fixed.
    Bar->SetWaveformPeaks({0.5f});
    Bar->Value = 0.25;
    const std::vector<RendCall> D = Render();
    struct Step
    {
        const char* Name;
        std::vector<float> Args;
        GLColor Colour;
    };
    // The recorder holds float arguments, so the expected corners are narrowed from double in the
    // same way. That is what lets the border lines further down be compared exactly.
    const float X1 = float(kX1), X2 = float(kX2), T = float(kTop), B = float(kBottom);
    const float IX1 = float(kInX1), IX2 = float(kInX2), IT = float(kInTop), IB = float(kInBottom);
    // The outer face has light top and left edges and dark bottom and right ones, which makes it
    // look raised. The well on top of it has lines on three sides only; there is no line along its
    // top.
    const std::vector<Step> Frame = {
        {"drawRect", {X1, T, X2, B}, Rgba(0.01f, 0.012f, 0.01f, 1)},
        {"drawLine", {X1, T, X2, T, 1}, Rgba(0.28f, 0.36f, 0.34f, 1)},
        {"drawLine", {X1, T, X1, B, 1}, Rgba(0.28f, 0.36f, 0.34f, 1)},
        {"drawLine", {X1, B, X2, B, 1}, Rgba(0.015f, 0.025f, 0.025f, 1)},
        {"drawLine", {X2, T, X2, B, 1}, Rgba(0.015f, 0.025f, 0.025f, 1)},
        {"drawRect", {IX1, IT, IX2, IB}, Rgba(0.018f, 0.026f, 0.028f, 1)},
        {"drawLine", {IX1, IT, IX1, IB, 1}, Rgba(0.16f, 0.24f, 0.24f, 0.55f)},
        {"drawLine", {IX1, IB, IX2, IB, 1}, Rgba(0.006f, 0.01f, 0.012f, 1)},
        {"drawLine", {IX2, IT, IX2, IB, 1}, Rgba(0.006f, 0.01f, 0.012f, 1)},
    };
    // Frame, one peak bar, overlay, 15 ticks, 4 border lines, band, thumb.
    ASSERT_EQ(D.size(), Frame.size() + 1 + 1 + 15 + 4 + 1 + kThumbCalls);
    // The size assertion before this loop is what makes the unchecked indexing from here on valid.
    // It counts 31 calls and then the thumb's.
    for (size_t i = 0; i < Frame.size(); ++i) {
        EXPECT_EQ(D[i].Name, Frame[i].Name) << i;
        ASSERT_EQ(D[i].Args.size(), Frame[i].Args.size()) << i;
        for (size_t k = 0; k < D[i].Args.size(); ++k)
            EXPECT_NEAR(D[i].Args[k], Frame[i].Args[k], kTol) << "step " << i << " arg " << k;
        EXPECT_TRUE(SameColour(D[i].Color, Frame[i].Colour)) << "step " << i;
    }
    // From here i is a running cursor over the remaining calls, so each block has to advance it by
    // exactly the calls it checks.
    size_t i = Frame.size();
    // The lone bar runs from -0.488 to about 0.273 (78% of 0.976), while value 0.25 puts the
    // position at -0.25. The bar has been entered but not passed, so it still counts as unplayed.
    EXPECT_TRUE(SameColour(D[i++].Color, kUnplayed)) << "the peak bar, right of the position";
    EXPECT_TRUE(SameColour(D[i].Color, kOverlay));
    // The position is measured on the whole bar, not on the well: -0.5 + 0.25 * 1.0 = -0.25.
    EXPECT_NEAR(D[i].Args[2], kX1 + 0.25 * (kX2 - kX1), kTol) << "the overlay ends at the position";
    ++i;
    // Ticks sit on the inner sixteenths of the well; the two ends get none. Ticks 4, 8 and 12 mark
    // the quarters, and tick 8 falls at x = 0.
    for (int Tick = 1; Tick <= 15; ++Tick, ++i) {
        const bool bQuarter = Tick % 4 == 0;
        // The gap is left at both ends of the tick, so the smaller one gives the longer line.
        // Quarter ticks are 78% of the well's height, the others 58%.
        const double Gap = (bQuarter ? 0.11 : 0.21) * kInH;
        EXPECT_EQ(D[i].Name, "drawLine");
        EXPECT_NEAR(D[i].Args[0], kInX1 + Tick * kInW / 16.0, kTol) << "tick " << Tick;
        EXPECT_NEAR(D[i].Args[1], kInTop - Gap, kTol) << "tick " << Tick;
        EXPECT_NEAR(D[i].Args[3], kInBottom + Gap, kTol) << "tick " << Tick;
        EXPECT_EQ(D[i].Args[4], 1.0f);
        EXPECT_TRUE(SameColour(D[i].Color, bQuarter ? Rgba(0.68f, 1, 0.92f, 0.65f) : Rgba(0.7f, 0.92f, 0.86f, 0.25f)))
            << "tick " << Tick;
    }
    // The border is one closed loop: top, right, bottom, left, each line starting where the last
    // one ended. Reversing a line would look the same on screen but fail here.
    const std::vector<std::vector<float>> Border = {
        {X1, T, X2, T}, {X2, T, X2, B}, {X2, B, X1, B}, {X1, B, X1, T}};
    for (const auto& Line : Border) {
        EXPECT_EQ(D[i].Name, "drawLine");
        EXPECT_EQ(std::vector<float>(D[i].Args.begin(), D[i].Args.begin() + 4), Line);
        EXPECT_EQ(D[i].Args[4], float(Bar->BorderWidth));
        EXPECT_TRUE(SameColour(D[i++].Color, kBorder));
    }
    // The band comes after the border and so paints over it, and the thumb comes last, on top of
    // everything else.
    EXPECT_TRUE(SameColour(D[i++].Color, kBand));
    for (size_t Layer = 0; Layer < 5; ++Layer)
        EXPECT_EQ(D[i++].Name, "drawTriangles") << "layer " << Layer;
    for (size_t Line = 0; Line < 4; ++Line)
        EXPECT_EQ(D[i++].Name, "drawLine") << "outline " << Line;
}

TEST_F(seekbar, WithoutPeaksEightyPlaceholderBarsInsideTheWell)
{
    // Peaks are set first and then cleared, so this covers the way back to the placeholder and not
    // just a bar that never had peaks.
    Bar->SetWaveformPeaks({0.3f, 0.6f});
    Bar->ClearWaveformPeaks();
    EXPECT_TRUE(Bar->WaveformPeaks.empty());
    Render();
    EXPECT_TRUE(PeakBars().empty());
    const std::vector<RendCall> Bars = RectsIn(kPlaceholder);
    ASSERT_EQ(Bars.size(), 80u);
    for (size_t i = 0; i < Bars.size(); ++i) {
        const auto& A = Bars[i].Args;
        EXPECT_NEAR(A[2] - A[0], kInW / 180.0, kTol) << i;
        EXPECT_GE(A[0], kInX1 - kTol) << i;
        EXPECT_LE(A[2], kInX2 + kTol) << i;
        // The factor 0.45 + 0.55 * sin swings from -0.1 to 1.0. Without the absolute value a
        // negative one would swap a bar's top and bottom. Bar 0 has sin 0, so its half height is
        // 0.45 * 0.18 * 0.0704, about 0.0057.
        const double Half = std::abs((0.45 + 0.55 * std::sin(32.0 * double(i) / 79.0)) * 0.18 * kWaveH);
        EXPECT_NEAR(A[1], kCentreY + Half, kTol) << i;
        EXPECT_NEAR(A[3], kCentreY - Half, kTol) << i;
    }
    EXPECT_NEAR(Bars.front().Args[0], kInX1, kTol);
    EXPECT_NEAR(Bars.back().Args[2], kInX2, kTol) << "the last bar ends at the well's edge";
}

TEST_F(seekbar, PeakBarsAreSeventyEightPercentOfTheirSlot)
{
    // For 1, 4 and 200 peaks the slots are 0.976, 0.244 and 0.00488 wide. The half-pixel minimum
    // of 0.001 takes over only above 762 peaks, so 78% of the slot is the larger value in all
    // three cases.
    for (const size_t N : {size_t(1), size_t(4), size_t(200)}) {
        Bar->SetWaveformPeaks(std::vector<float>(N, 0.5f));
        Render();
        const std::vector<RendCall> Bars = PeakBars();
        ASSERT_EQ(Bars.size(), N);
        const double Slot = kInW / double(N);
        for (size_t i = 0; i < N; ++i) {
            EXPECT_NEAR(Bars[i].Args[0], kInX1 + double(i) * Slot, kTol) << N << " bars, bar " << i;
            EXPECT_NEAR(Bars[i].Args[2] - Bars[i].Args[0], std::max(0.78 * Slot, kPX / 2.0), kTol)
                << N << " bars, bar " << i;
        }
        EXPECT_TRUE(RectsIn(kPlaceholder).empty());
    }
}

TEST_F(seekbar, PeakHeightsStayInsideTheWell)
{
    const float Nan = std::numeric_limits<float>::quiet_NaN(), Inf = std::numeric_limits<float>::infinity();
    // Half heights run from 0.000704 for the smallest bar to 0.0352 for the tallest. Silence thus
    // still draws a thin bar instead of none.
    const double Sliver = 0.02 * kWaveH / 2.0, Full = kWaveH / 2.0;
    struct Case
    {
        const char* Name;
        float Peak;
        double Half;
    };
    // Peaks are limited to 0.02 up to 1. NaN needs a case of its own because it compares false
    // with both limits, so a plain clamp would pass it on into the coordinates; here it must count
    // as silence.
    const std::vector<Case> Cases = {
        {"half", 0.5f, 0.5 * kWaveH / 2.0},
        {"just at 0.02", 0.02f, 0.02f * kWaveH / 2.0},
        {"below 0.02", 0.01f, Sliver},
        {"silence", 0.0f, Sliver},
        {"negative", -0.7f, Sliver},
        {"minus infinity", -Inf, Sliver},
        {"not a number", Nan, Sliver},
        {"full scale", 1.0f, Full},
        {"above 1", 3.0f, Full},
        {"infinity", Inf, Full},
    };
    for (const Case& C : Cases) {
        Bar->SetWaveformPeaks({C.Peak});
        Render();
        const std::vector<RendCall> Bars = PeakBars();
        ASSERT_EQ(Bars.size(), 1u) << C.Name;
        EXPECT_NEAR(Bars[0].Args[1], kCentreY + C.Half, kTol) << C.Name;
        EXPECT_NEAR(Bars[0].Args[3], kCentreY - C.Half, kTol) << C.Name;
        for (const float A : Bars[0].Args)
            EXPECT_TRUE(std::isfinite(A)) << C.Name;
        // No tolerance is needed here: a full-scale bar tops out at 0.1852, well under the well's
        // 0.19.
        EXPECT_LE(Bars[0].Args[1], kInTop) << C.Name;
        EXPECT_GE(Bars[0].Args[3], kInBottom) << C.Name;
    }
}

TEST_F(seekbar, ManyPeaksStayInsideTheWell)
{
    // A hundred thousand peaks on 488 pixels: each bar keeps its half pixel, the last ones
    // stop at the well's edge.
    std::vector<float> Peaks(100000);
    // The peaks repeat in seven steps from 0 to 1, so silent and full-scale bars both occur,
    // including near the right edge.
    for (size_t i = 0; i < Peaks.size(); ++i)
        Peaks[i] = float(i % 7) / 6.0f;
    Bar->SetWaveformPeaks(Peaks);
    EXPECT_EQ(Bar->WaveformPeaks, Peaks) << "kept as given";
    // Value 1 puts the position at 0.5, beyond the well's edge at 0.488, so even the last bar has
    // been passed and must show as played.
    Bar->Value = 1.0;
    Render();
    const std::vector<RendCall> Bars = PeakBars();
    ASSERT_EQ(Bars.size(), Peaks.size());
    // A slot is only about 0.00001 wide, so half-pixel bars overlap heavily. Left alone, the last
    // one would end about 0.001 past the well, a hundred times the tolerance. The assertions stop
    // at the first bad bar.
    for (size_t i = 0; i < Bars.size(); ++i) {
        ASSERT_GE(Bars[i].Args[0], kInX1 - kTol) << i;
        ASSERT_LE(Bars[i].Args[2], kInX2 + kTol) << i;
        ASSERT_TRUE(SameColour(Bars[i].Color, kPlayed)) << i;
    }
}

TEST_F(seekbar, PlayedBarsFollowThePosition)
{
    Bar->SetWaveformPeaks(std::vector<float>(10, 0.8f));
    struct Case
    {
        double Value;
        double Clamped;
    };
    // Values outside 0 to 1 are pulled to the nearer end, and NaN counts as the start.
    const std::vector<Case> Cases = {{0.0, 0.0}, {0.37, 0.37}, {0.5, 0.5}, {1.0, 1.0},
                                     {1.7, 1.0}, {-3.0, 0.0}, {std::nan(""), 0.0}};
    for (const Case& C : Cases) {
        Bar->Value = C.Value;
        Render();
        const double CX = kX1 + C.Clamped * (kX2 - kX1);
        const std::vector<RendCall> Bars = PeakBars();
        ASSERT_EQ(Bars.size(), 10u);
        size_t Played = 0;
        for (const RendCall& B : Bars) {
            // A bar is played once the position reaches its right edge. At 0.37 the position is
            // -0.13: bar 2 ends at about -0.217 and is played, while bar 3 runs from about -0.195
            // to -0.119 and is not.
            const bool bPlayed = CX >= B.Args[2] - kTol;
            EXPECT_TRUE(SameColour(B.Color, bPlayed ? kPlayed : kUnplayed)) << "value " << C.Value;
            Played += bPlayed;
        }
        const std::vector<RendCall> Overlay = RectsIn(kOverlay);
        ASSERT_EQ(Overlay.size(), 1u);
        EXPECT_NEAR(Overlay[0].Args[0], kInX1, kTol);
        EXPECT_NEAR(Overlay[0].Args[2], CX, kTol) << "value " << C.Value;
        EXPECT_NEAR(Overlay[0].Args[1], kInTop, kTol);
        EXPECT_NEAR(Overlay[0].Args[3], kInBottom, kTol);
        // At the start the position is -0.5, left of the well's edge at -0.488. The overlay is
        // still recorded, but its right side lies left of its left side, hence a width of at most
        // 0.
        if (C.Clamped == 0.0) {
            EXPECT_EQ(Played, 0u) << "value " << C.Value;
            EXPECT_LE(Overlay[0].Args[2] - Overlay[0].Args[0], 0.0f) << "no width at the start";
        }
        if (C.Clamped == 1.0) {
            EXPECT_EQ(Played, 10u) << "value " << C.Value;
        }
    }
}

TEST_F(seekbar, PositionBandNeverLeavesTheBar)
{
    // The shifted pass proves that the band is cut at the moved edges; with 0.25 the bar runs from
    // -0.25 to 0.75.
    for (const double DX : {0.0, 0.25})
        for (const double V : {0.0, 0.002, 0.3, 0.998, 1.0}) {
            Bar->Value = V;
            Render(DX, -0.1);
            const std::vector<RendCall> Band = RectsIn(kBand);
            ASSERT_EQ(Band.size(), 1u);
            // The band reaches 3 pixels to each side of the position and is cut off at the bar's
            // ends, not pushed inwards. Unshifted at 0.002 the centre is -0.498, so it runs from
            // -0.5 to -0.492; at 0 only its right half is left.
            const double CX = kX1 + DX + V * (kX2 - kX1);
            EXPECT_NEAR(Band[0].Args[0], std::max(CX - 6.0 / 1000.0, kX1 + DX), kTol) << V;
            EXPECT_NEAR(Band[0].Args[2], std::min(CX + 6.0 / 1000.0, kX2 + DX), kTol) << V;
            EXPECT_GE(Band[0].Args[0], kX1 + DX - kTol) << V;
            EXPECT_LE(Band[0].Args[2], kX2 + DX + kTol) << V;
            // Vertically the band covers the whole bar, frame included, and not just the well.
            EXPECT_NEAR(Band[0].Args[1], kTop - 0.1, kTol);
            EXPECT_NEAR(Band[0].Args[3], kBottom - 0.1, kTol);
        }
}

TEST_F(seekbar, ThumbLooksDragBeforeHover)
{
    // The pointer is written through on the next line, so a null has to end the test here. The
    // colour put there differs from the fixed body colours, so the hover case shows that the
    // widget really reads it.
    ASSERT_NE(Bar->pThumbColorHover, nullptr);
    *Bar->pThumbColorHover = Rgba(0.3f, 0.4f, 0.5f, 1.0f);
    struct Case
    {
        const char* Name;
        bool bDragging, bHover;
        GLColor Body, Upper, Lower, Side, Glint;
    };
    // Only the hover body comes from the configurable colour. With both flags set the drag colours
    // win in all five layers.
    const std::vector<Case> Cases = {
        {"idle", false, false, Rgba(0.08f, 0.34f, 0.82f, 1), Rgba(1, 0.95f, 0.35f, 0.92f),
         Rgba(0.04f, 0.24f, 0.7f, 0.96f), Rgba(0.03f, 0.18f, 0.58f, 0.96f), Rgba(1, 1, 0.9f, 0.16f)},
        {"hover", false, true, Rgba(0.3f, 0.4f, 0.5f, 1), Rgba(0.65f, 0.95f, 1, 0.92f), Rgba(0.1f, 0.58f, 1, 0.96f),
         Rgba(0.04f, 0.34f, 0.68f, 0.96f), Rgba(1, 1, 1, 0.3f)},
        {"drag", true, false, Rgba(1, 0.28f, 0.08f, 1), Rgba(1, 0.9f, 0.18f, 0.98f), Rgba(1, 0.48f, 0.82f, 0.98f),
         Rgba(0.18f, 0.08f, 0, 0.98f), Rgba(1, 1, 1, 0.34f)},
        {"drag and hover", true, true, Rgba(1, 0.28f, 0.08f, 1), Rgba(1, 0.9f, 0.18f, 0.98f),
         Rgba(1, 0.48f, 0.82f, 0.98f), Rgba(0.18f, 0.08f, 0, 0.98f), Rgba(1, 1, 1, 0.34f)},
    };
    std::vector<RendCall> Frame;
    for (const Case& C : Cases) {
        Bar->bDragging = C.bDragging;
        Bar->bThumbHover = C.bHover;
        const std::vector<RendCall> D = Render();
        const std::vector<RendCall> Thumb = Tail(D, kThumbCalls);
        const GLColor Layers[] = {C.Body, C.Upper, C.Lower, C.Side, C.Glint};
        for (size_t i = 0; i < 5; ++i)
            EXPECT_TRUE(SameColour(Thumb[i].Color, Layers[i])) << C.Name << ", layer " << i;
        for (size_t i = 5; i < kThumbCalls; ++i)
            EXPECT_TRUE(SameColour(Thumb[i].Color, Rgba(0.95f, 0.68f, 0.08f, 1))) << C.Name << ", outline";
        // The rest of the bar looks the same whatever the thumb does.
        const std::vector<RendCall> Rest(D.begin(), D.end() - long(kThumbCalls));
        // The first case, idle, becomes the reference that the later cases are compared with.
        if (Frame.empty())
            Frame = Rest;
        EXPECT_TRUE(SameCalls(Rest, Frame)) << C.Name;
    }
}

TEST_F(seekbar, ThumbGeometryFollowsTheScrollBarsThumb)
{
    Bar->Value = 0.4;
    Bar->ThumbRatio = 0.1;
    const std::vector<RendCall> D = Render(0.05, 0.0);
    double TX1, TY1, TX2, TY2;
    Bar->GetThumbBounds(TX1, TY1, TX2, TY2);
    // GetThumbBounds gives the thumb without the draw's shift, so the 0.05 passed to Render is
    // added by hand.
    const double CX = 0.5 * (TX1 + TX2) + 0.05;
    // The tips stick out of the bar by a quarter of the border width in pixels. A border of 2
    // would give 0.002, half a pixel.
    const double Half = 0.5 * Bar->BorderWidth * kPY / 2.0;
    const std::vector<RendCall> Thumb = Tail(D, kThumbCalls);
    // Body: (T, R, B) and (T, B, L).
    const std::vector<float> Body = {float(CX), float(kTop + Half),   float(CX + 100.0 / 1000), float(0.15),
                                     float(CX), float(kBottom - Half), float(CX), float(kTop + Half),
                                     float(CX), float(kBottom - Half), float(CX - 100.0 / 1000), float(0.15)};
    ASSERT_EQ(Thumb[0].Points.size(), Body.size());
    for (size_t i = 0; i < Body.size(); ++i)
        EXPECT_NEAR(Thumb[0].Points[i], Body[i], kTol) << i;
    for (size_t i = 1; i < 5; ++i)
        EXPECT_EQ(Thumb[i].Points.size(), 12u) << "two triangles in layer " << i;
    // Outline T-R, R-B, B-L, L-T, 2.5 pixels.
    const float Outline[4][4] = {{Body[0], Body[1], Body[2], Body[3]},
                                 {Body[2], Body[3], Body[4], Body[5]},
                                 {Body[4], Body[5], Body[10], Body[11]},
                                 {Body[10], Body[11], Body[0], Body[1]}};
    for (size_t i = 0; i < 4; ++i) {
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(Thumb[5 + i].Args[k], Outline[i][k], kTol) << "outline " << i;
        EXPECT_EQ(Thumb[5 + i].Args[4], 2.5f);
    }

    // The same routine, called on its own, draws the same calls.
    Rend.Clear();
    // The centre already contains the shift, as the routine takes no offset. Idle matches the
    // bar's state, since this test sets neither drag nor hover.
    DIDuroDrawDiamondThumb(CX, kTop, kBottom, Bar->BorderWidth, DIDuroThumbLook::Idle, Bar->pThumbColorHover);
    EXPECT_TRUE(SameCallsNear(Draws(Rend), Thumb, 1e-6f));
}

TEST_F(seekbar, FocusChangesTheBorderOnly)
{
    Bar->bHasFocus = false;
    const std::vector<RendCall> Plain = Render();
    Bar->bHasFocus = true;
    const std::vector<RendCall> Focused = Render();
    ASSERT_EQ(Plain.size(), Focused.size());
    size_t Changed = 0;
    // Calls are compared pair by pair. One that differs may do so only in colour, from the plain
    // to the focus border, and exactly the four border lines may differ.
    for (size_t i = 0; i < Plain.size(); ++i) {
        if (SameCall(Plain[i], Focused[i]))
            continue;
        ++Changed;
        EXPECT_TRUE(SameColour(Plain[i].Color, kBorder)) << i;
        EXPECT_TRUE(SameColour(Focused[i].Color, kBorderFocus)) << i;
        EXPECT_EQ(Plain[i].Args, Focused[i].Args) << i;
    }
    EXPECT_EQ(Changed, 4u);
}

TEST_F(seekbar, InvisibleEmptyOrRefusedDrawsNothing)
{
    Bar->SetWaveformPeaks({0.5f});
    struct Case
    {
        const char* Name;
        bool bVisible;
        double X1, Top, X2, Bottom;
    };
    const std::vector<Case> Cases = {{"invisible", false, kX1, kTop, kX2, kBottom},
                                     {"no width", true, 0.2, kTop, 0.2, kBottom},
                                     {"reversed", true, kX2, kTop, kX1, kBottom},
                                     {"no height", true, kX1, 0.1, kX2, 0.1},
                                     {"upside down", true, kX1, kBottom, kX2, kTop}};
    // Both depth-test settings are tried because a draw that gives up early must leave the GL
    // state as it found it. With just one setting, a stray enable or disable could go unnoticed.
    for (const bool bDepth : {false, true})
        for (const Case& C : Cases) {
            bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            Bar->bVisible = C.bVisible;
            Rend.Clear();
            Bar->Render(C.X1, C.Top, C.X2, C.Bottom, 0.0, 0.0);
            // This looks at all recorded calls, not only draws: not even a group may be opened for
            // a bar that has nothing to show.
            EXPECT_TRUE(Rend.Calls().empty()) << C.Name;
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth) << C.Name;
        }
    glDisable(GL_DEPTH_TEST);

    Bar->bVisible = true;
    Rend.Clear();
    // Here the renderer refuses the frame after the bar has passed its own checks. Other calls may
    // be recorded, but nothing may be drawn and the begin and end calls must still pair up.
    Rend.bFailAllBeginFrames = true;
    Bar->Render(kX1, kTop, kX2, kBottom, 0.0, 0.0);
    EXPECT_TRUE(Draws(Rend).empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    Rend.bFailAllBeginFrames = false;

    // Each pointer is restored before the next step, so only one is missing at a time. The
    // recorder is not cleared in between, so the last check covers both calls.
    Root.pRend = nullptr;
    Bar->Render(kX1, kTop, kX2, kBottom, 0.0, 0.0);
    Root.pRend = &Rend;
    p = nullptr;
    Bar->Render(kX1, kTop, kX2, kBottom, 0.0, 0.0);
    p = &Root;
    EXPECT_TRUE(Draws(Rend).empty());
}

TEST_F(seekbar, NewPeaksReportTheBarAsDamage)
{
    // The bar has to be drawn once first: the damage expected below is the rectangle of this draw,
    // not the one the widget was added with.
    Render();
    Rend.Clear();
    Bar->SetWaveformPeaks({0.1f, 0.9f});
    Bar->ClearWaveformPeaks();
    const std::vector<RendCall> Damage = Rend.CallsNamed("invalidateRectNDC");
    // One report comes from setting the peaks and one from clearing them.
    ASSERT_EQ(Damage.size(), 2u);
    for (const RendCall& D : Damage) {
        EXPECT_EQ(D.Args, (std::vector<float>{float(kX1), float(kTop), float(kX2), float(kBottom)}));
        EXPECT_EQ(D.Reason, RenderDamageReason::Animation);
    }
}

// The deck hands the bar its peaks on every frame: the same peaks again change nothing, so
// they ask for no frame (a stopped deck would otherwise redraw for ever).
TEST_F(seekbar, UnchangedPeaksReportNoDamage)
{
    Bar->SetWaveformPeaks({0.1f, 0.9f});
    Render();
    Rend.Clear();
    // This is a new vector with equal contents, so the bar has to compare the values themselves to
    // see that nothing changed.
    Bar->SetWaveformPeaks({0.1f, 0.9f});
    EXPECT_TRUE(Rend.CallsNamed("invalidateRectNDC").empty());
    EXPECT_TRUE(Rend.CallsNamed("invalidateFullFrame").empty());
    // A single differing peak is enough to ask for a redraw, and asks for it once.
    Bar->SetWaveformPeaks({0.1f, 0.8f});
    EXPECT_EQ(Rend.CallsNamed("invalidateRectNDC").size(), 1u);
    Bar->ClearWaveformPeaks();
    Rend.Clear();
    // The first clear removed the peaks and its report was wiped from the recorder. This one finds
    // nothing to remove and must stay silent.
    Bar->ClearWaveformPeaks();
    EXPECT_TRUE(Rend.CallsNamed("invalidateRectNDC").empty());
}

TEST_F(seekbar, InputStaysTheScrollBars)
{
    std::vector<double> Seen;
    Bar->SignalValueChanged.connect([&](double V) { Seen.push_back(V); });
    Draw();
    const double Y = CentreY(*Bar);
    const double X = Bar->LX1 + 0.75 * (Bar->LX2 - Bar->LX1);
    // Three frames make a click: pointer over the track with the button up, pressed, then released
    // at the same spot.
    Frame(X, Y, false);
    Frame(X, Y, true);
    Frame(X, Y, false);
    // A track press centres the thumb on the pointer and drags it there.
    ASSERT_FALSE(Seen.empty());
    EXPECT_EQ(Seen.back(), Bar->Value);
    // The press is at 75% of the bar. The bound is looser because the thumb's width affects how a
    // pointer position maps to a value.
    EXPECT_GT(Bar->Value, 0.6);
    EXPECT_FALSE(Bar->bDragging);
}

} // namespace deck_seekbar_test
