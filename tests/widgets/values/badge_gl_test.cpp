// GLStatusBadge: the variant palette rewritten in place, text sizes, the hover and click
// signals, and what it draws.
#include <memory>
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "text/ttf.h"
#include "values_fixture.h"
#include "widgets/glstatusbadge.h"

namespace {

using widgets_test::RendCall;
using widgets_test::SameColour;

// Drives a status badge through its variants, text sizes, hover state and clicks, and compares its
// colours and recorded draw calls with the theme. Make connects the three signals to Seen, so
// their order can be checked as one list. The colour objects exist between Init and Destroy, and
// the pointers to them are null outside that span.
class badge : public values_test::ValueFixture
{
protected:
    GLStatusBadge* Make()
    {
        GLStatusBadge* B = Add<GLStatusBadge>(1, 0.1, 0.1, 0.4, 0.2);
        B->SignalBadgeMouseOver.connect([this] { Seen.push_back("over"); });
        B->SignalBadgeMouseOut.connect([this] { Seen.push_back("out"); });
        B->SignalBadgeClick.connect([this] { Seen.push_back("click"); });
        return B;
    }
};

TEST_F(badge, VariantRecoloursTheExistingColours)
{
    GLStatusBadge* B = Make();
    EXPECT_EQ(B->sText, "Badge");
    // The addresses are kept to show that SetVariant writes into the same colour objects, so a
    // pointer taken earlier sees the new colours.
    const GLColor* Fill = B->pFillColor;
    const GLColor* Border = B->pBorderColor;
    EXPECT_TRUE(SameColour(*Fill, GLTheme::SemanticFill(GLTheme::ToneNeutral)));
    B->SetVariant(GLStatusBadge::VariantDanger);
    EXPECT_EQ(B->pFillColor, Fill);
    EXPECT_EQ(B->pBorderColor, Border);
    EXPECT_TRUE(SameColour(*Fill, GLTheme::SemanticFill(GLTheme::ToneDanger)));
    EXPECT_TRUE(SameColour(*Border, GLTheme::SemanticAccent(GLTheme::ToneDanger)));
    EXPECT_TRUE(SameColour(*B->pTextColor, GLTheme::PrimaryTextColor()));
    // Outside the five: neutral.
    B->SetVariant(GLStatusBadge::Variant(9));
    EXPECT_TRUE(SameColour(*Fill, GLTheme::SemanticFill(GLTheme::ToneNeutral)));
    EXPECT_TRUE(SameColour(*Border, GLTheme::SemanticAccent(GLTheme::ToneNeutral)));
    DrawAt(*B, -0.5, 0.1, 0.5, -0.1);
    // Checks the drawn fill as well as the stored one.
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawRect")[0].Color, GLTheme::SemanticFill(GLTheme::ToneNeutral)));

    // Before Init the variant is only stored; Init applies it and sets the text.
    auto Early = std::make_unique<GLStatusBadge>(7);
    Early->sText = "mine";
    Early->SetVariant(GLStatusBadge::VariantSuccess);
    // No colour objects exist yet, so the pointer must not be followed before Init. SetVariant
    // still accepts the variant.
    EXPECT_EQ(Early->pFillColor, nullptr);
    Early->Init();
    // Init overwrites the text, so a caller has to set its own afterwards.
    EXPECT_EQ(Early->sText, "Badge");
    EXPECT_EQ(Early->ChildWindowID, 7u);
    EXPECT_TRUE(SameColour(*Early->pFillColor, GLTheme::SemanticFill(GLTheme::ToneSuccess)));
    Early->Destroy();
    EXPECT_EQ(Early->pFillColor, nullptr);
}

TEST_F(badge, TextSizes)
{
    GLStatusBadge* B = Make();
    EXPECT_EQ(B->TextSizeFor(40.0), 22);
    B->FontPx = 12;
    // With FontPx at 12 a very tall badge gets three times that, 36, and a very low one half of
    // it, 6.
    EXPECT_EQ(B->TextSizeFor(1000.0), 36);
    EXPECT_EQ(B->TextSizeFor(2.0), 6);
    // The 6 is below the lower limit of 8 passed here, so it is raised to 8.
    EXPECT_EQ(GLTheme::ScaleTextPx(B->TextSizeFor(2.0), 8, 256), 8);
    B->bScaleFontWithControl = false;
    // With scaling off the height no longer counts and FontPx is used as it is.
    EXPECT_EQ(B->TextSizeFor(1000.0), 12);

    // A 40-pixel badge draws its text 22 pixels high, centred, clipped to the badge.
    B->FontPx = 0;
    // A height of 0.16 on a screen 500 pixels high, which spans 2 units, is 0.16 * 250 = 40
    // pixels.
    DrawAt(*B, -0.5, 0.08, 0.5, -0.08);
    EXPECT_EQ(Rend.Count("DefineStencil"), 1u);
    const std::vector<RendCall> Text = TextCalls(*B->pTextColor);
    ASSERT_EQ(Text.size(), 1u);
    // One quad for each letter of "Badge".
    ASSERT_EQ(Text[0].Quads.size(), 5u);
    const RendTexturedQuad& Q = Text[0].Quads.front();
    // The fixture's Text is named in full because the local list of calls hides it. The factor 2 /
    // 500 turns pixels into screen units.
    EXPECT_NEAR(Q.Y2 - Q.Y1, 2.0 * WidgetFixture::Text->GetCellHeight(22) / 500.0, 1e-6);
    EXPECT_NEAR(0.5 * (Q.Y1 + Q.Y2), 0.0, 1e-6);
}

TEST_F(badge, HoverFocusAndSwappedCorners)
{
    GLStatusBadge* B = Make();
    B->SetVariant(GLStatusBadge::VariantInfo);
    // Without text only the fill and the outline are drawn, which keeps the list of calls exact.
    B->sText.clear();
    DrawAt(*B, -0.5, 0.1, 0.5, -0.1, 0.1, 0.0);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "drawRect", "drawPolyline", "endFrame"}));
    const std::vector<RendCall> Plain = Rend.Calls();
    // The horizontal offset of 0.1 moves the edges from -0.5 and 0.5 to -0.4 and 0.6.
    EXPECT_EQ(Plain[1].Args, (std::vector<float>{-0.4f, 0.1f, 0.6f, -0.1f}));
    EXPECT_TRUE(SameColour(Plain[2].Color, *B->pBorderColor));
    DrawAt(*B, 0.5, -0.1, -0.5, 0.1, 0.1, 0.0);
    // Corners given in the opposite order must produce the same rectangle and the same outline
    // points.
    EXPECT_EQ(Rend.Calls()[1].Args, Plain[1].Args);
    EXPECT_EQ(Rend.Calls()[2].Points, Plain[2].Points);

    B->EventMouseOver();
    DrawAt(*B, -0.5, 0.1, 0.5, -0.1);
    const GLColor Fill = GLTheme::SemanticFill(GLTheme::ToneInfo);
    const RendCall Hot = Rend.CallsNamed("drawRect")[0];
    // Hovering adds 0.06 to the colour channels and leaves alpha alone; the outline takes the
    // focus colour.
    EXPECT_FLOAT_EQ(Hot.Color.R, Fill.R + 0.06f);
    EXPECT_FLOAT_EQ(Hot.Color.B, Fill.B + 0.06f);
    EXPECT_FLOAT_EQ(Hot.Color.Alpha, Fill.Alpha);
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawPolyline")[0].Color, GLTheme::FocusBorderColor()));
    // Nothing for an empty rectangle.
    DrawAt(*B, 0.2, 0.1, 0.2, -0.1);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
}

TEST_F(badge, SignalsFromTheHostsEvents)
{
    GLStatusBadge* B = Make();
    Draw();
    Click(*B);
    EXPECT_TRUE(B->bHasFocus);
    // The pointer moves away from the badge, which brings the "out" after the click.
    Frame(0.95, -0.95, false);
    EXPECT_EQ(Seen, (std::vector<std::string>{"over", "click", "out"}));
    Seen.clear();
    // A right click goes through the base handler but is no badge click.
    Now = 5.0;
    B->EventMouseClick(2, CentreX(*B), CentreY(*B));
    EXPECT_TRUE(Seen.empty());
    // The recorded button shows that the base handler ran although no signal was sent.
    EXPECT_EQ(B->LastMouseClickButton, 2);
    B->EventMouseClick(0, CentreX(*B), CentreY(*B));
    EXPECT_EQ(Seen, (std::vector<std::string>{"click"}));
}

} // namespace
