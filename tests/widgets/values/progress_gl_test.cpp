// GLProgressBar: range and value clamping (bad numbers included), its texts, what it draws
// in both orientations, a reversed rectangle, and the depth test it restores.
#include <GL/gl.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "text/gltheme.h"
#include "text/ttf.h"
#include "values_fixture.h"
#include "widgets/glprogressbar.h"

namespace {

using widgets_test::RendCall;
using widgets_test::SameColour;

// Each test builds one bar through the fixture, sets its members or calls its setters, and checks
// either what the getters return or the calls recorded in Rend during a draw. DrawAt takes left,
// top, right and bottom, then an optional x and y offset, and every draw starts a new recording.
// Range and value rules apply in the setters and again at the next draw, so members written
// directly are settled there.
class progress : public values_test::ValueFixture
{
protected:
    GLProgressBar* Make() { return Add<GLProgressBar>(1, 0.1, 0.1, 0.9, 0.2); }
};

TEST_F(progress, RangeAndValueAreClamped)
{
    GLProgressBar* P = Make();
    // The ends arrive reversed and come out ordered. The value is then held between them: 150
    // becomes 100 and -1 becomes 0.
    P->SetRange(100.0, 0.0);
    EXPECT_EQ(P->MinValue, 0.0);
    EXPECT_EQ(P->MaxValue, 100.0);
    P->SetValue(150.0);
    EXPECT_EQ(P->Value, 100.0);
    P->SetValue(-1.0);
    EXPECT_EQ(P->Value, 0.0);
    // A zero-width range shows nothing filled and 0 %.
    P->SetRange(5.0, 5.0);
    EXPECT_EQ(P->GetRatio(), 0.0);
    EXPECT_EQ(P->GetDisplayText(), "0%");
    // A NaN value stays NaN and counts as 0; ends that are not numbers are settled.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    P->SetRange(0.0, 10.0);
    P->SetValue(NaN);
    EXPECT_TRUE(std::isnan(P->Value));
    EXPECT_EQ(P->GetRatio(), 0.0);
    // Infinity is clamped to the upper end, whereas NaN above was kept in Value.
    P->SetValue(std::numeric_limits<double>::infinity());
    EXPECT_EQ(P->Value, 10.0);
    // One NaN end takes the other end's value, so the range becomes 20 to 20.
    P->SetRange(NaN, 20.0);
    EXPECT_EQ(P->MinValue, 20.0);
    EXPECT_EQ(P->MaxValue, 20.0);
    // Direct writes bypass SetRange, so the draw has to settle them. With both ends NaN the range
    // falls back to 0 to 100, where 50 gives the ratio 0.5.
    P->MinValue = NaN;
    P->MaxValue = NaN;
    P->Value = 50.0;
    Draw();
    EXPECT_EQ(P->MinValue, 0.0);
    EXPECT_EQ(P->MaxValue, 100.0);
    EXPECT_EQ(P->GetRatio(), 0.5);
}

TEST_F(progress, PercentAndValueTexts)
{
    GLProgressBar* P = Make();
    P->SetValue(33.333);
    EXPECT_EQ(P->GetDisplayText(), "33%");
    P->bShowPercentText = false;
    EXPECT_EQ(P->GetDisplayText(), "33.33");
    P->sTextPrefix = "CPU ";
    EXPECT_EQ(P->GetDisplayText(), "CPU 33.33");
    // 300 characters of prefix plus the number are cut to 127 characters in total.
    P->sTextPrefix = std::string(300, 'x');
    EXPECT_EQ(P->GetDisplayText().size(), 127u);

    // Drawn centred, clipped, 0.65 of a 40-pixel bar high.
    P->sTextPrefix.clear();
    P->bShowPercentText = true;
    P->bShowText = true;
    // The height of 0.16 is 40 pixels in a 500-pixel viewport, and 0.65 of 40 gives the text size
    // 26 used below.
    DrawAt(*P, -0.5, 0.08, 0.5, -0.08);
    EXPECT_TRUE(Rend.IsBalanced());
    EXPECT_EQ(Rend.Count("DefineStencil"), 1u);
    const std::vector<RendCall> Text = TextCalls(*P->pTextColor);
    ASSERT_EQ(Text.size(), 1u);
    // One textured quad for each of the three characters of "33%".
    ASSERT_EQ(Text[0].Quads.size(), 3u);
    const RendTexturedQuad& Q = Text[0].Quads.front();
    EXPECT_NEAR(Q.Y2 - Q.Y1, 2.0 * WidgetFixture::Text->GetCellHeight(26) / 500.0, 1e-6);
    // The middle between the first glyph's left and the last glyph's right is the bar's centre, 0.
    EXPECT_NEAR(0.5 * (Text[0].Quads.front().X1 + Text[0].Quads.back().X2), 0.0, 1e-6);
}

TEST_F(progress, DrawsTrackFillAndBorderInTheCallersGroup)
{
    GLProgressBar* P = Make();
    P->SetValue(25.0);
    DrawAt(*P, -0.5, 0.5, 0.5, -0.5, 0.1, 0.0);
    EXPECT_EQ(Rend.Names(),
              (std::vector<std::string>{"beginFrame", "drawRect", "drawRect", "drawPolyline", "endFrame"}));
    const std::vector<RendCall> Rects = Rend.CallsNamed("drawRect");
    EXPECT_EQ(Rects[0].Args, (std::vector<float>{-0.4f, 0.5f, 0.6f, -0.5f}));
    // The offset 0.1 moves the left edge from -0.5 to -0.4. A quarter of the width 1.0 then ends
    // the fill at -0.4 + 0.25 = -0.15.
    EXPECT_EQ(Rects[1].Args, (std::vector<float>{-0.4f, 0.5f, -0.15f, -0.5f}));
    EXPECT_TRUE(SameColour(Rects[1].Color, GLTheme::SemanticAccent(GLTheme::ToneInfo)));
    EXPECT_EQ(Rend.CallsNamed("drawPolyline")[0].Args, (std::vector<float>{5.0f}));
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawPolyline")[0].Color, *P->pBorderColor));

    // Vertical: the lowest quarter; focus takes the theme's focus colour.
    P->Mode = GLProgressBar::Vertical;
    P->bHasFocus = true;
    DrawAt(*P, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.CallsNamed("drawRect")[1].Args, (std::vector<float>{-0.5f, -0.25f, 0.5f, -0.5f}));
    EXPECT_TRUE(SameColour(Rend.CallsNamed("drawPolyline")[0].Color, GLTheme::FocusBorderColor()));
    // bHasFocus is still true here: switching the border off removes the focus outline too.
    P->bHasBorder = false;
    DrawAt(*P, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.Count("drawPolyline"), 0u);
}

TEST_F(progress, ReversedRectangleDrawsNothing)
{
    GLProgressBar* P = Make();
    P->SetValue(50.0);
    P->bShowText = true;
    // The first rectangle is reversed in x only, the second in y only.
    for (const std::vector<double>& R : {std::vector<double>{0.5, 0.5, -0.5, -0.5}, {-0.5, -0.5, 0.5, 0.5}}) {
        DrawAt(*P, R[0], R[1], R[2], R[3]);
        EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
        // The coordinates are stored as given, not put in order.
        EXPECT_EQ(P->LX1, R[0]);
        EXPECT_EQ(P->LY1, R[1]);
    }
}

TEST_F(progress, DepthTestIsRestored)
{
    GLProgressBar* P = Make();
    P->bShowText = true;
    glEnable(GL_DEPTH_TEST);
    DrawAt(*P, -0.5, 0.5, 0.5, -0.5);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    glDisable(GL_DEPTH_TEST);
    DrawAt(*P, -0.5, 0.5, 0.5, -0.5);
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    // The batch is flushed before the test goes back on, so nothing is drawn with it.
    glEnable(GL_DEPTH_TEST);
    DrawAt(*P, -0.5, 0.5, 0.5, -0.5);
    glDisable(GL_DEPTH_TEST);
    const std::vector<std::string> Names = Rend.Names();
    // Stepping three back from the end needs at least three entries. A failure returns here, with
    // the depth test already switched off.
    ASSERT_GE(Names.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(Names.end() - 3, Names.end()),
              (std::vector<std::string>{"flushFrame", "invalidateGLStateCache", "endFrame"}));
}

} // namespace
