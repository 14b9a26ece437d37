// GLSplitViewCompare: tints, hatching, divider, knob, labels and outline, each shape in a
// renderer group of its own (a refused group skips that shape only), SetSplit's clamping and
// signal, the press anywhere that moves the divider and starts a drag, and the hover zone.
#include <cmath>
#include <string>
#include <vector>

#include "dataview_fixture.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glsplitviewcompare.h"

namespace {

using dataview_test::RendCall;

// 1.6 wide with its quarter on a pixel centre of the 1000-px screen.
constexpr double kSplitX1 = -0.801, kSplitTop = 0.4, kSplitX2 = 0.799, kSplitBottom = -0.4;

class splitcompare : public dataview_test::DataviewTest
{
protected:
    void SetUp() override
    {
        DataviewTest::SetUp();
        S = Add<GLSplitViewCompare>(1, 0.1, 0.2, 0.9, 0.8);
        S->SignalSplitChanged.connect([this](double V) { Seen.push_back(V); });
        Draw();
    }
    void Draw() { DrawAt(*S, kSplitX1, kSplitTop, kSplitX2, kSplitBottom); }
    double DividerX() const { return kSplitX1 + (kSplitX2 - kSplitX1) * S->Split; }
    std::vector<RendCall> DividerLines() const
    {
        std::vector<RendCall> Out;
        for (const RendCall& C : CallsIn("drawLine", *S->pDividerColor))
            Out.push_back(C);
        return Out;
    }
    // The quads Text3DC gives for a text at a place and size, as a reference.
    std::vector<RendTexturedQuad> TextQuads(const std::string& Text, double X, double Y, int Px)
    {
        tarvik_test::RecordingRend Reference;
        Reference.pTTF = WidgetFixture::Text;
        Root.pRend = &Reference;
        Reference.beginFrame();
        WidgetFixture::Text->Text3DC(Text.c_str(), float(X), float(Y), 0.06f, Px, *S->pTextColor);
        Reference.endFrame();
        Root.pRend = &Rend;
        const auto Calls = Reference.CallsNamed("drawTexturedQuads");
        return Calls.empty() ? std::vector<RendTexturedQuad>{} : Calls[0].Quads;
    }
    ::testing::AssertionResult LabelsAt(int Px)
    {
        const auto Texts = TextCalls(*S->pTextColor);
        if (Texts.size() != 2)
            return ::testing::AssertionFailure() << Texts.size() << " labels";
        const std::vector<RendTexturedQuad> Want[2] = {TextQuads("Before", kSplitX1 + 0.016, kSplitTop - 0.04, Px),
                                                       TextQuads("After", DividerX() + 0.016, kSplitTop - 0.04, Px)};
        for (int i = 0; i < 2; ++i) {
            if (Texts[size_t(i)].Quads.size() != Want[i].size() || Want[i].empty())
                return ::testing::AssertionFailure() << "label " << i << " glyph count";
            for (size_t q = 0; q < Want[i].size(); ++q) {
                const RendTexturedQuad &G = Texts[size_t(i)].Quads[q], &W = Want[i][q];
                if (G.X1 != W.X1 || G.Y1 != W.Y1 || G.X2 != W.X2 || G.Y2 != W.Y2)
                    return ::testing::AssertionFailure() << "label " << i << " glyph " << q;
            }
        }
        return ::testing::AssertionSuccess();
    }

    GLSplitViewCompare* S = nullptr;
    std::vector<double> Seen;
};

TEST_F(splitcompare, NewWidgetShowsTheMiddleDividerAndItsLabels)
{
    EXPECT_EQ(S->Split, 0.5);
    EXPECT_EQ(S->LeftLabel, "Before");
    EXPECT_EQ(S->RightLabel, "After");
    EXPECT_TRUE(OneGroupPerShape());
    const auto Sh = Shapes();
    ASSERT_GE(Sh.size(), 3u);
    const float Mid = float(DividerX());
    EXPECT_TRUE(widgets_test::SameColour(Sh[0].Color, *S->pBackgroundColor));
    EXPECT_EQ(Sh[1].Args, (std::vector<float>{float(kSplitX1), float(kSplitTop), Mid, float(kSplitBottom)}));
    EXPECT_TRUE(widgets_test::SameColour(Sh[1].Color, GLTheme::SemanticAccent(GLTheme::ToneInfo)));
    EXPECT_EQ(Sh[2].Args, (std::vector<float>{Mid, float(kSplitTop), float(kSplitX2), float(kSplitBottom)}));
    EXPECT_TRUE(widgets_test::SameColour(Sh[2].Color, GLTheme::SemanticAccent(GLTheme::ToneWarning)));

    // Hatching 0.04 apart: rising on the left, falling on the right, the last stripe of
    // each part overshooting by up to 0.04.
    const auto Hatch = CallsIn("drawLine", GLColor(1.0f, 1.0f, 1.0f, 0.16f));
    ASSERT_EQ(Hatch.size(), 40u);
    EXPECT_NEAR(Hatch[0].Args[0], kSplitX1 + 0.02, 1e-6);
    EXPECT_NEAR(Hatch[0].Args[1], kSplitBottom + 0.02, 1e-6);
    EXPECT_NEAR(Hatch[0].Args[2], kSplitX1 + 0.06, 1e-6);
    EXPECT_NEAR(Hatch[0].Args[3], kSplitTop - 0.02, 1e-6);
    EXPECT_EQ(Hatch[0].Args[4], 1.0f);
    EXPECT_LT(Hatch[19].Args[0], Mid);
    EXPECT_GT(Hatch[19].Args[2], Mid);
    EXPECT_NEAR(Hatch[20].Args[0], Mid + 0.02, 1e-6);
    EXPECT_NEAR(Hatch[20].Args[1], kSplitTop - 0.02, 1e-6);
    EXPECT_NEAR(Hatch[20].Args[3], kSplitBottom + 0.02, 1e-6);
    EXPECT_GT(Hatch[39].Args[2], kSplitX2);

    // Divider 3 px, overshooting by 0.01 at both ends; the knob around the middle.
    const auto Lines = DividerLines();
    ASSERT_EQ(Lines.size(), 1u);
    EXPECT_EQ(Lines[0].Args, (std::vector<float>{Mid, float(kSplitTop + 0.01), Mid, float(kSplitBottom - 0.01), 3.0f}));
    const auto Knob = CallsIn("drawRect", *S->pDividerColor);
    ASSERT_EQ(Knob.size(), 1u);
    EXPECT_EQ(Knob[0].Args, (std::vector<float>{float(Mid - 0.012), 0.02f, float(Mid + 0.012), -0.02f}));
    // A closed outline, 5 px.
    const auto Outline = Rend.CallsNamed("drawPolyline");
    ASSERT_EQ(Outline.size(), 1u);
    EXPECT_TRUE(Outline[0].bFlag);
    EXPECT_EQ(Outline[0].Args, (std::vector<float>{5.0f}));
    EXPECT_TRUE(widgets_test::SameColour(Outline[0].Color, *S->pBorderColor));
    EXPECT_EQ(Outline[0].Points, (std::vector<float>{float(kSplitX1), float(kSplitTop), float(kSplitX2),
                                                     float(kSplitTop), float(kSplitX2), float(kSplitBottom),
                                                     float(kSplitX1), float(kSplitBottom)}));
    EXPECT_TRUE(LabelsAt(16));
    // Focus or pointer: the theme's focus colour.
    S->bHasMouseOver = true;
    Draw();
    EXPECT_TRUE(widgets_test::SameColour(Rend.CallsNamed("drawPolyline")[0].Color, GLTheme::FocusBorderColor()));
}

TEST_F(splitcompare, SetSplitClampsAndEmitsOnlyOnChange)
{
    S->SetSplit(1.7, true);
    EXPECT_EQ(S->Split, 1.0);
    S->SetSplit(1.0, true);
    S->SetSplit(1.0 - 1e-10, true);
    S->SetSplit(std::nan(""), true);
    EXPECT_EQ(S->Split, 0.0);
    S->SetSplit(0.3, false);
    S->SetSplit(-HUGE_VAL, true);
    EXPECT_EQ(Seen, (std::vector<double>{1.0, 0.0, 0.0}));
}

TEST_F(splitcompare, PressAnywhereMovesTheDividerAndDrags)
{
    Move(*S, -0.401, 0.1, false);
    EXPECT_TRUE(Seen.empty());
    Move(*S, -0.401, 0.1, true); // a quarter of the width, far from the divider
    ASSERT_EQ(Seen.size(), 1u);
    EXPECT_NEAR(Seen[0], 0.25, 1e-12);
    EXPECT_TRUE(S->IsDragging());
    Move(*S, 0.199, 0.1, true);
    EXPECT_NEAR(S->Split, 0.625, 1e-12);
    // Past the right edge and outside: clamped; the release outside ends the drag.
    Move(*S, 0.99, 0.9, true);
    EXPECT_EQ(S->Split, 1.0);
    Move(*S, 0.999, 0.9, true);
    EXPECT_EQ(Seen.size(), 3u);
    Move(*S, 0.999, 0.9, false);
    EXPECT_FALSE(S->IsDragging());
    Move(*S, 0.0, 0.0, false);
    EXPECT_EQ(S->Split, 1.0);
    // A press outside the widget starts nothing; neither does an inactive widget.
    Move(*S, 0.9, 0.0, true);
    EXPECT_FALSE(S->IsDragging());
    Move(*S, 0.0, 0.0, false);
    S->bActive = false;
    Move(*S, 0.0, 0.0, true);
    EXPECT_FALSE(S->IsDragging());
    EXPECT_EQ(Seen.size(), 3u);
}

TEST_F(splitcompare, DividerWidthAndHoverZone)
{
    const double Mid = DividerX();
    struct Case
    {
        int ScreenW;
        double DX, Y;
        bool bHover;
    };
    // 4 px each way, at least 0.01: 0.01 on 1000 px, 0.02 on 400 px.
    for (const Case& C : {Case{1000, 0.008, 0.0, true}, Case{1000, -0.008, 0.3, true}, Case{1000, 0.012, 0.0, false},
                          Case{1000, 0.0, 0.45, false}, Case{400, 0.015, 0.0, true}, Case{400, -0.03, 0.0, false}}) {
        Screen.Width = C.ScreenW;
        Move(*S, Mid + C.DX, C.Y, false);
        EXPECT_EQ(S->IsHoveringDivider(), C.bHover) << C.ScreenW << " px, " << C.DX << ", " << C.Y;
        Draw();
        ASSERT_EQ(DividerLines().size(), 1u);
        EXPECT_EQ(DividerLines()[0].Args[4], C.bHover ? 5.0f : 3.0f);
    }
    Screen.Width = 1000;
    // Out of the widget during a drag: still wide until the release.
    Move(*S, Mid, 0.0, false);
    Move(*S, Mid, 0.0, true);
    Move(*S, Mid + 0.1, 0.9, true);
    S->EventMouseOut();
    EXPECT_FALSE(S->IsHoveringDivider());
    Draw();
    EXPECT_EQ(DividerLines()[0].Args[4], 5.0f);
    Move(*S, Mid + 0.1, 0.9, false);
    Draw();
    EXPECT_EQ(DividerLines()[0].Args[4], 3.0f);
    // Hover ends with the pointer when no drag runs.
    Move(*S, DividerX(), 0.0, false);
    EXPECT_TRUE(S->IsHoveringDivider());
    S->EventMouseOut();
    EXPECT_FALSE(S->IsHoveringDivider());
}

TEST_F(splitcompare, LabelSizeIsScaledAndClamped)
{
    struct Case
    {
        int FontPx;
        double UIScale;
        int WantPx;
    };
    for (const Case& C : {Case{0, 1.0, 16}, Case{0, 2.0, 24}, Case{-4, 0.5, 10}, Case{5, 1.0, 10}, Case{20, 1.0, 20},
                          Case{40, 1.0, 24}}) {
        S->FontPx = C.FontPx;
        GLTheme::SetUIScale(C.UIScale);
        Draw();
        EXPECT_TRUE(LabelsAt(C.WantPx)) << C.FontPx << " at scale " << C.UIScale;
    }
    // No text renderer: the shapes, no labels.
    Rend.pTTF = nullptr;
    Draw();
    EXPECT_TRUE(TextCalls(*S->pTextColor).empty());
    EXPECT_FALSE(Shapes().empty());
}

TEST_F(splitcompare, EveryShapeInItsOwnGroupAndRefusedGroupsSkipOnlyTheirShape)
{
    Draw();
    const size_t All = Shapes().size();
    EXPECT_TRUE(OneGroupPerShape());
    // No group of the caller around it: the widget opens its own for every shape.
    Rend.Clear();
    S->Render(kSplitX1, kSplitTop, kSplitX2, kSplitBottom, 0, 0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_EQ(Shapes().size(), All);
    // The background's group refused: everything else is still drawn.
    Rend.Clear();
    Rend.FailNextBeginFrames(1);
    S->Render(kSplitX1, kSplitTop, kSplitX2, kSplitBottom, 0, 0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    const auto Rest = Shapes();
    EXPECT_EQ(Rest.size(), All - 1);
    EXPECT_TRUE(widgets_test::SameColour(Rest[0].Color, *S->pLeftColor));
    // Every group refused: nothing.
    Rend.Clear();
    Rend.bFailAllBeginFrames = true;
    S->Render(kSplitX1, kSplitTop, kSplitX2, kSplitBottom, 0, 0);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    EXPECT_TRUE(Shapes().empty());
    EXPECT_EQ(Rend.Count("endFrame"), 0u);
}

TEST_F(splitcompare, OwnerValuesDrawWithoutHarm)
{
    for (const double Odd : {std::nan(""), HUGE_VAL, -1e300}) {
        S->Split = Odd;
        S->BorderWidth = Odd;
        Draw();
        DrawAt(*S, Odd, kSplitTop, kSplitX2, Odd);
        DrawAt(*S, -1e9, 1e9, 1e9, -1e9);
    }
    S->LeftLabel.clear();
    S->RightLabel = std::string(5000, 'x');
    S->Split = 0.5;
    Draw();
    EXPECT_FALSE(Shapes().empty());
    // Before Init: nothing.
    GLSplitViewCompare Loose;
    DrawAt(Loose, kSplitX1, kSplitTop, kSplitX2, kSplitBottom);
    EXPECT_TRUE(Shapes().empty());
}

} // namespace
