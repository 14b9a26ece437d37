// DIDuroVolumeSlider on the recording renderer (1000 x 500 screen): its steps and colours, the
// three thirds whatever the value, the value band clipped to the slider, the border's focus
// colour, and the seek bar's diamond thumb drawn by the same routine.
#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include <GL/gl.h>

#include "deck_draw_probe.h"
#include "deck_ui/diduro_deck_draw.h"
#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/diduro_volume_slider.h"

namespace deck_volume_test {

using namespace deck_widgets_test;
using widgets_test::SameColour;

// Coordinates run from -1 to 1 with y upwards, so on the 1000 x 500 screen a pixel is 0.002 wide
// and 0.004 high, and the top edge has the larger y. The slider is 0.6 by 0.08, or 300 by 20
// pixels.
constexpr double kX1 = -0.4, kTop = 0.3, kX2 = 0.2, kBottom = 0.22;
// The insets are 4 pixels sideways (0.008) and 2.5 pixels vertically (0.01). They hold for this
// rectangle only; the narrow slider below expects a smaller one.
constexpr double kInsetX = 8.0 / 1000.0, kInsetY = 5.0 / 500.0;
// The inner box runs from -0.392 to 0.192 across and from 0.29 down to 0.23. The top inset is
// subtracted and the bottom one added because y grows upwards.
constexpr double kIX1 = kX1 + kInsetX, kIX2 = kX2 - kInsetX, kIY1 = kTop - kInsetY, kIY2 = kBottom + kInsetY;
constexpr double kThird = (kIX2 - kIX1) / 3.0;
// In x this is 0.005 of a pixel, enough for float rounding but not for a shifted edge.
constexpr double kTol = 1e-5;

// kGreen is also the colour of two edge lines and of the unfocused border, so it picks out the
// high third only when combined with the name drawRect.
const GLColor kRed = Rgba(1, 0, 0, 1), kYellow = Rgba(1, 1, 0, 1), kGreen = Rgba(0, 0.75f, 0, 1);
const GLColor kBand = Rgba(0.72f, 0.18f, 1, 1);

class volume : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        Slider = Add<DIDuroVolumeSlider>(1, 0.1, 0.1, 0.5, 0.15);
        // With this range 0.75 is the halfway value, which puts the band's centre at x = -0.1.
        Slider->SetRange(0.0, 1.5);
    }
    std::vector<RendCall> Render(double DeltaX = 0.0, double DeltaY = 0.0)
    {
        DrawAt(*Slider, kX1, kTop, kX2, kBottom, DeltaX, DeltaY);
        EXPECT_EQ(LoneGroupProblem(Rend, 1), "");
        return Draws(Rend);
    }
    // Compares only the leading arguments listed in Want; further ones in the call are ignored.
    // The size check guards the indexing, and its failure leaves this helper but not the calling
    // test.
    static void ExpectArgs(const RendCall& Call, const std::vector<double>& Want, const std::string& What)
    {
        ASSERT_GE(Call.Args.size(), Want.size()) << What;
        for (size_t i = 0; i < Want.size(); ++i)
            EXPECT_NEAR(Call.Args[i], Want[i], kTol) << What << ", argument " << i;
    }

    DIDuroVolumeSlider* Slider = nullptr;
};

TEST_F(volume, StepsInOrderWithTheirColours)
{
    Slider->SetValue(0.75, false);
    const std::vector<RendCall> D = Render();
    struct Step
    {
        const char* Name;
        std::vector<double> Args;
        GLColor Colour;
    };
    const double Mid = kIX1 + 0.5 * (kIX2 - kIX1);
    // The order matters because later calls paint over earlier ones: the band spans the full
    // height, so the border must follow it to stay visible at the top and bottom. The border lines
    // sit at indices 9 to 12, which the focus test relies on.
    const std::vector<Step> Steps = {
        {"drawRect", {kX1, kTop, kX2, kBottom}, Rgba(0, 0, 0, 1)},
        {"drawLine", {kX1, kTop, kX2, kTop, 1}, Rgba(1, 1, 0.45f, 1)},
        {"drawLine", {kX1, kTop, kX1, kBottom, 1}, Rgba(1, 1, 0.45f, 1)},
        {"drawLine", {kX1, kBottom, kX2, kBottom, 1}, Rgba(0, 0.75f, 0, 1)},
        {"drawLine", {kX2, kTop, kX2, kBottom, 1}, Rgba(0, 0.75f, 0, 1)},
        {"drawRect", {kIX1, kIY1, kIX1 + kThird, kIY2}, kRed},
        {"drawRect", {kIX1 + kThird, kIY1, kIX1 + 2 * kThird, kIY2}, kYellow},
        {"drawRect", {kIX1 + 2 * kThird, kIY1, kIX2, kIY2}, kGreen},
        {"drawRect", {Mid - 0.006, kTop, Mid + 0.006, kBottom}, kBand},
        {"drawLine", {kX1, kTop, kX2, kTop, Slider->BorderWidth}, Rgba(0, 0.75f, 0, 1)},
        {"drawLine", {kX2, kTop, kX2, kBottom, Slider->BorderWidth}, Rgba(0, 0.75f, 0, 1)},
        {"drawLine", {kX2, kBottom, kX1, kBottom, Slider->BorderWidth}, Rgba(0, 0.75f, 0, 1)},
        {"drawLine", {kX1, kBottom, kX1, kTop, Slider->BorderWidth}, Rgba(0, 0.75f, 0, 1)},
    };
    // Must stop the test on a mismatch, since the loop indexes D by the table's positions. The
    // thumb's calls come after the 13 steps.
    ASSERT_EQ(D.size(), Steps.size() + kThumbCalls);
    for (size_t i = 0; i < Steps.size(); ++i) {
        EXPECT_EQ(D[i].Name, Steps[i].Name) << i;
        ExpectArgs(D[i], Steps[i].Args, "step " + std::to_string(i));
        EXPECT_TRUE(SameColour(D[i].Color, Steps[i].Colour)) << "step " << i;
    }
}

TEST_F(volume, ThirdsStayWhateverTheValueAndTheBandMovesInsideTheSlider)
{
    struct Case
    {
        double Value;
        double FillX;
    };
    const double Mid = kIX1 + 0.5 * (kIX2 - kIX1);
    const std::vector<Case> Cases = {{0.0, kIX1}, {0.75, Mid}, {1.5, kIX2}, {4.0, kIX2} /* clamped first */};
    for (const Case& C : Cases) {
        // Written straight to the field, so 4.0 reaches the drawing code without going through
        // SetValue and has to be limited there to 1.5.
        Slider->Value = C.Value;
        Render();
        const std::vector<RendCall> Red = CallsIn("drawRect", kRed), Yellow = CallsIn("drawRect", kYellow);
        std::vector<RendCall> Green;
        for (const RendCall& R : CallsIn("drawRect", kGreen))
            Green.push_back(R);
        ASSERT_EQ(Red.size(), 1u);
        ASSERT_EQ(Yellow.size(), 1u);
        ASSERT_EQ(Green.size(), 1u);
        ExpectArgs(Red[0], {kIX1, kIY1, kIX1 + kThird, kIY2}, "low third");
        ExpectArgs(Yellow[0], {kIX1 + kThird, kIY1, kIX1 + 2 * kThird, kIY2}, "middle third");
        ExpectArgs(Green[0], {kIX1 + 2 * kThird, kIY1, kIX2, kIY2}, "high third");
        const std::vector<RendCall> Band = CallsIn("drawRect", kBand);
        ASSERT_EQ(Band.size(), 1u);
        // At this width the limits never bite: at value 0 the band starts at -0.392 - 0.006 =
        // -0.398, still inside -0.4. The narrow slider in the next test is what exercises the
        // clipping.
        ExpectArgs(Band[0], {std::max(C.FillX - 0.006, kX1), kTop, std::min(C.FillX + 0.006, kX2), kBottom},
                   "band at " + std::to_string(C.Value));
    }
}

TEST_F(volume, BandClippedAtTheEndsOfANarrowSlider)
{
    // 50 pixels: the 1.75-pixel inset leaves the band's 3 pixels reaching past the edges.
    const double X1 = -0.05, X2 = 0.05, Inset = 0.035 * (X2 - X1);
    // At 0 the band's centre is -0.05 + 0.0035 = -0.0465, so its left edge would be -0.0525 and is
    // cut to -0.05. At 1.5 the same happens mirrored on the right.
    for (const auto& [Value, BandX1, BandX2] :
         {std::tuple{0.0, X1, X1 + Inset + 0.006}, std::tuple{1.5, X2 - Inset - 0.006, X2}}) {
        Slider->Value = Value;
        DrawAt(*Slider, X1, kTop, X2, kBottom);
        const std::vector<RendCall> Band = CallsIn("drawRect", kBand);
        ASSERT_EQ(Band.size(), 1u);
        ExpectArgs(Band[0], {BandX1, kTop, BandX2, kBottom}, "band at " + std::to_string(Value));
    }
}

TEST_F(volume, EmptyRangeDrawsBandAndThumbAtTheLeftEnd)
{
    // Minimum equals maximum, so the value's share of the range would be 0 / 0. The expected
    // result is a share of 0, not a NaN coordinate.
    Slider->SetRange(0.6, 0.6);
    Slider->Value = 0.6;
    const std::vector<RendCall> D = Render();
    const std::vector<RendCall> Band = CallsIn("drawRect", kBand);
    ASSERT_EQ(Band.size(), 1u);
    ExpectArgs(Band[0], {kIX1 - 0.006, kTop, kIX1 + 0.006, kBottom}, "band");
    // Thumb rectangle: 2 pixels in from the left, ThumbRatio of the track long.
    const double Track = (kX2 - 0.004) - (kX1 + 0.004);
    // The thumb is at least 0.016 (8 pixels) long, and its centre lies half its length from the
    // track's left end. The first point of the first thumb call carries that centre x.
    const double ThumbCX = kX1 + 0.004 + 0.5 * std::max(0.016, Slider->ThumbRatio * Track);
    EXPECT_NEAR(Tail(D, kThumbCalls)[0].Points[0], ThumbCX, kTol);
}

TEST_F(volume, FocusColoursTheBorder)
{
    Slider->bHasFocus = true;
    const std::vector<RendCall> D = Render();
    // These are the four border lines of the step table; a step added before them shifts the
    // indices.
    for (size_t i = 9; i < 13; ++i)
        EXPECT_TRUE(SameColour(D[i].Color, Rgba(1, 1, 0, 1))) << i;
}

TEST_F(volume, ThumbIsTheSeekBarsForTheSameRectangleAndLook)
{
    auto* Bar = Add<DIDuroSeekBar>(2, 0.1, 0.3, 0.5, 0.35);
    ASSERT_NE(Slider->pThumbHoverColor, nullptr);
    ASSERT_NE(Bar->pThumbColorHover, nullptr);
    *Slider->pThumbHoverColor = *Bar->pThumbColorHover = Rgba(0.2f, 0.9f, 0.4f, 1);
    // A thumb as long as the track sits in the middle of either widget.
    Slider->ThumbRatio = Bar->ThumbRatio = 1.0;
    // The border width is an input of the thumb routine, so both widgets need the same one for
    // their calls to match.
    Slider->BorderWidth = Bar->BorderWidth = 3.0;
    struct Case
    {
        const char* Name;
        bool bDragging, bHover;
        DIDuroThumbLook Look;
    };
    // The last case sets both flags and fixes the precedence: dragging wins over hovering.
    const std::vector<Case> Cases = {{"idle", false, false, DIDuroThumbLook::Idle},
                                     {"hover", false, true, DIDuroThumbLook::Hover},
                                     {"drag", true, false, DIDuroThumbLook::Drag},
                                     {"drag and hover", true, true, DIDuroThumbLook::Drag}};
    for (const Case& C : Cases) {
        Slider->bDragging = Bar->bDragging = C.bDragging;
        Slider->bThumbHover = Bar->bThumbHover = C.bHover;
        // The result is held in its own vector because drawing the bar next reuses the recorder.
        const std::vector<RendCall> SliderThumb = Tail(Render(0.1, 0.05), kThumbCalls);
        DrawAt(*Bar, kX1, kTop, kX2, kBottom, 0.1, 0.05);
        const std::vector<RendCall> BarThumb = Tail(Draws(Rend), kThumbCalls);
        EXPECT_TRUE(SameCallsNear(SliderThumb, BarThumb, 1e-6f)) << C.Name;
        Rend.Clear();
        // The direct call gets the centre with the offset already added: x = -0.1 + 0.1 = 0, y
        // from 0.35 to 0.27. A match shows that the offset only moves the thumb.
        DIDuroDrawDiamondThumb(0.5 * (kX1 + kX2) + 0.1, kTop + 0.05, kBottom + 0.05, 3.0, C.Look,
                               Slider->pThumbHoverColor);
        EXPECT_TRUE(SameCallsNear(Draws(Rend), SliderThumb, 1e-6f)) << C.Name;
        // Checked against fixed colours because the comparisons above would also pass if all three
        // drawings shared a wrong one. The custom hover colour may appear only in the hover case.
        EXPECT_TRUE(SameColour(SliderThumb[0].Color, C.Look == DIDuroThumbLook::Drag    ? Rgba(1, 0.28f, 0.08f, 1)
                                                     : C.Look == DIDuroThumbLook::Hover ? Rgba(0.2f, 0.9f, 0.4f, 1)
                                                                                        : Rgba(0.08f, 0.34f, 0.82f, 1)))
            << C.Name;
    }
}

TEST_F(volume, InvisibleEmptyOrRefusedDrawsNothing)
{
    struct Case
    {
        const char* Name;
        bool bVisible;
        double X1, Top, X2, Bottom;
    };
    const std::vector<Case> Cases = {{"invisible", false, kX1, kTop, kX2, kBottom},
                                     {"no width", true, kX1, kTop, kX1, kBottom},
                                     {"no height", true, kX1, kTop, kX2, kTop},
                                     {"upside down", true, kX1, kBottom, kX2, kTop}};
    // Both depth-test states are tried, so a Render that returns early but leaves the state
    // switched is caught whichever way it switches.
    for (const bool bDepth : {false, true})
        for (const Case& C : Cases) {
            bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
            Slider->bVisible = C.bVisible;
            Rend.Clear();
            Slider->Render(C.X1, C.Top, C.X2, C.Bottom, 0.0, 0.0);
            EXPECT_TRUE(Rend.Calls().empty()) << C.Name;
            EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth) << C.Name;
        }
    // The last pass leaves the depth test on, so it is turned off before the next part.
    glDisable(GL_DEPTH_TEST);
    Slider->bVisible = true;
    Rend.Clear();
    // Here the slider is visible and its rectangle valid, leaving the refused frame as the sole
    // reason to draw nothing. The recorder must also end balanced.
    Rend.bFailAllBeginFrames = true;
    Slider->Render(kX1, kTop, kX2, kBottom, 0.0, 0.0);
    Rend.bFailAllBeginFrames = false;
    EXPECT_TRUE(Draws(Rend).empty());
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
}

TEST_F(volume, InputStaysTheSliders)
{
    std::vector<double> Seen;
    Slider->SignalValueChanged.connect([&](double V) { Seen.push_back(V); });
    Slider->PageStep = 0.1;
    // The slider has to be drawn before its laid-out edges are read for the pointer position.
    Draw();
    // A press on the track right of the thumb pages up by a tenth of the range.
    const double Y = CentreY(*Slider), X = Slider->LX2 - 0.01;
    // Hover, press, release: exactly one signal is expected over the three frames, so the release
    // must not report the value again. A tenth of the 1.5 range moves the value from 0 to 0.15.
    Frame(X, Y, false);
    Frame(X, Y, true);
    Frame(X, Y, false);
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_NEAR(Slider->Value, 0.15, 1e-9);
}

} // namespace deck_volume_test
