// The transport buttons on the recording renderer (widget fixture, 1000 x 500 screen): the
// five icon shapes in their box, the Stop square in normalised units, icon colours under
// hover with and without the rainbow palette, fills and outlines, no icon on zero-width
// buttons, and no draw group of the widget's own.
#include <algorithm>
#include <vector>

#include <gtest/gtest.h>

#include "text/gltheme.h"
#include "video/glmediacontrols.h"
#include "widget_fixture.h"

namespace {

using MC = GLMediaControls;
using tarvik_test::RendCall;

class transport : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        C = Add<MC>(7, 0.0, 0.0, 1.0, 0.3);
    }
    void Draw() { DrawAt(*C, -0.5, 0.2, 0.5, -0.2); }
    // Icon box of a button: 8 px in from the button (0.008 across, 0.016 down).
    void IconBox(int Index, double& X1, double& Top, double& X2, double& Bottom) const
    {
        C->GetButtonBounds(Index, X1, Top, X2, Bottom);
        X1 += 0.008, X2 -= 0.008, Top -= 0.016, Bottom += 0.016;
    }

    MC* C = nullptr;
};

TEST_F(transport, IconShapesFillTheirBoxes)
{
    Draw();
    EXPECT_EQ(Rend.Count("beginFrame"), 1u) << "the host's group only";
    double X1, Top, X2, Bottom;

    IconBox(MC::ButtonPlay, X1, Top, X2, Bottom);
    const auto Play = CallsIn("drawTriangles", MC::RainbowColor(2));
    ASSERT_EQ(Play.size(), 1u);
    const std::vector<float> Want = {float(X1), float(Top), float(X1), float(Bottom), float(X2),
                                     float(0.5 * (Top + Bottom))};
    ASSERT_EQ(Play[0].Points.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(Play[0].Points[i], Want[i], 1e-6) << i;

    // Stop: square in normalised units (0.86 of the narrower side), not in pixels.
    IconBox(MC::ButtonStop, X1, Top, X2, Bottom);
    const auto Stop = CallsIn("drawRect", MC::RainbowColor(3));
    ASSERT_EQ(Stop.size(), 1u);
    const double Side = 0.86 * std::min(X2 - X1, Top - Bottom);
    EXPECT_NEAR(Stop[0].Args[2] - Stop[0].Args[0], Side, 1e-6);
    EXPECT_NEAR(Stop[0].Args[1] - Stop[0].Args[3], Side, 1e-6);
    EXPECT_NEAR(0.5 * (Stop[0].Args[0] + Stop[0].Args[2]), 0.5 * (X1 + X2), 1e-6);

    // Pause: two bars 0.24 w wide, 0.16 w apart, centred.
    IconBox(MC::ButtonPause, X1, Top, X2, Bottom);
    const double W = X2 - X1;
    const auto Pause = CallsIn("drawRect", MC::RainbowColor(1));
    ASSERT_EQ(Pause.size(), 2u);
    EXPECT_NEAR(Pause[0].Args[0], X1 + 0.5 * (W - 0.64 * W), 1e-6);
    EXPECT_NEAR(Pause[0].Args[2] - Pause[0].Args[0], 0.24 * W, 1e-6);
    EXPECT_NEAR(Pause[1].Args[0] - Pause[0].Args[2], 0.16 * W, 1e-6);
    EXPECT_NEAR(Pause[0].Args[1], Top, 1e-6);

    // Previous: the bar at the left, two triangles pointing left; Next mirrors it.
    IconBox(MC::ButtonPrevious, X1, Top, X2, Bottom);
    const auto PrevBar = CallsIn("drawRect", MC::RainbowColor(0));
    ASSERT_EQ(PrevBar.size(), 1u);
    EXPECT_NEAR(PrevBar[0].Args[0], X1, 1e-6);
    EXPECT_NEAR(PrevBar[0].Args[2], X1 + 0.12 * (X2 - X1), 1e-6);
    const auto PrevTri = CallsIn("drawTriangles", MC::RainbowColor(0));
    ASSERT_EQ(PrevTri.size(), 2u);
    const double XA = X1 + 0.2 * (X2 - X1), Mid = XA + 0.48 * (X2 - XA);
    EXPECT_NEAR(PrevTri[0].Points[0], Mid, 1e-6);
    EXPECT_NEAR(PrevTri[0].Points[4], XA, 1e-6) << "apex at the left";
    EXPECT_NEAR(PrevTri[1].Points[0], X2, 1e-6);
    IconBox(MC::ButtonNext, X1, Top, X2, Bottom);
    const auto NextBar = CallsIn("drawRect", MC::RainbowColor(4));
    ASSERT_EQ(NextBar.size(), 1u);
    EXPECT_NEAR(NextBar[0].Args[2], X2, 1e-6);
    const auto NextTri = CallsIn("drawTriangles", MC::RainbowColor(4));
    ASSERT_EQ(NextTri.size(), 2u);
    EXPECT_NEAR(NextTri[0].Points[0], X1, 1e-6);
    const double XB = X2 - 0.2 * (X2 - X1);
    EXPECT_NEAR(NextTri[1].Points[4], XB, 1e-6) << "apex at the right";

    // Fills and outlines: the panel, five buttons, five closed frames and the panel frame.
    EXPECT_EQ(CallsIn("drawRect", *C->pPanelColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawRect", *C->pButtonColor).size(), 5u);
    const auto Frames = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(Frames.size(), 6u);
    EXPECT_TRUE(Frames[0].bFlag);
    EXPECT_EQ(Frames[0].Args[0], 5.0f);
    EXPECT_TRUE(widgets_test::SameColour(Frames[5].Color, *C->pPanelBorderColor));
}

TEST_F(transport, HoverColoursWithAndWithoutRainbow)
{
    C->HoverButton = MC::ButtonPlay;
    Draw();
    EXPECT_EQ(CallsIn("drawTriangles", MC::RainbowColor(2)).size(), 1u) << "the palette colour under hover";
    EXPECT_EQ(CallsIn("drawRect", *C->pButtonHoverColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawPolyline", *C->pButtonBorderHoverColor).size(), 1u);

    C->bRainbowIcons = false;
    C->bLightHoverBorder = false;
    Draw();
    EXPECT_EQ(CallsIn("drawTriangles", *C->pButtonBorderHoverColor).size(), 1u) << "the hovered Play icon";
    EXPECT_EQ(CallsIn("drawRect", *C->pIconColor).size(), 1u + 2u + 1u + 1u); // stop, pause, previous, next
    EXPECT_TRUE(CallsIn("drawPolyline", *C->pButtonBorderHoverColor).empty());

    // Pressed while captured; the focus outline.
    C->PressedButton = MC::ButtonStop;
    C->bCaptured = true;
    C->bHasFocus = true;
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *C->pButtonPressedColor).size(), 1u);
    EXPECT_EQ(CallsIn("drawPolyline", GLTheme::FocusBorderColor()).size(), 1u);
    C->bDrawPanelBorder = C->bDrawButtonBorders = false;
    Draw();
    EXPECT_EQ(Rend.Count("drawPolyline"), 0u);
}

TEST_F(transport, ZeroWidthButtonsDrawNoIcon)
{
    DrawAt(*C, 0.0, 0.2, 0.02, -0.2);
    EXPECT_EQ(Rend.Count("drawRect"), 6u) << "the panel and five empty buttons";
    EXPECT_EQ(Rend.Count("drawTriangles"), 0u);

    // Nothing without a renderer.
    Root.pRend = nullptr;
    Rend.Clear();
    C->Render(-0.5, 0.2, 0.5, -0.2, 0.0, 0.0);
    Root.pRend = &Rend;
    EXPECT_TRUE(Rend.Calls().empty());
}

} // namespace
