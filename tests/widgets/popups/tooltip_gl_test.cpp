// GLToolTip: the bubble's size from text cells, the preferred side kept and the moves that
// keep it on screen or within the host window, narrowing, showing and hiding, and drawing
// inside the overlay pass only.
#include <string>
#include <vector>

#include "text/ttf.h"
#include "widget_fixture.h"
#include "widgets/gltooltip.h"

namespace {

using widgets_test::RendCall;

class tooltip : public widgets_test::WidgetFixture
{
protected:
    GLToolTip* Make()
    {
        auto* T = Add<GLToolTip>(1, 0, 0, 1, 1);
        // A font size whose cells are 20 px wide.
        for (int Px = 10; Px < 120 && Cell == 0; ++Px)
            if (Text->GetCellWidth(Px) == 20)
                T->FontPx = Px, Cell = 20;
        EXPECT_EQ(Cell, 20) << "no font size with 20-px cells";
        CellH = Text->GetCellHeight(T->FontPx);
        return T;
    }
    static GLGeometry::Rect Bubble(const GLToolTip* T) { return T->ComputeBubbleRect(); }
    int Cell = 0;
    int CellH = 0;
};

constexpr double PX = 2.0 / 1000, PY = 2.0 / 500;

TEST_F(tooltip, BubbleSizeFromTextCells)
{
    GLToolTip* T = Make();
    EXPECT_FALSE(T->bOpen);
    EXPECT_EQ(T->sText, "Tool tip");
    T->ShowAtPoint(0.0, 0.0, "abcde\nabcdefghijkl", GLToolTip::AnchorRight);
    const GLGeometry::Rect R = Bubble(T);
    EXPECT_NEAR(R.X2 - R.X1, 260 * PX, 1e-9);
    EXPECT_NEAR(R.YTop - R.YBottom, (2.0 * CellH + 20) * PY, 1e-9);
    EXPECT_NEAR(R.X1, 10 * PX, 1e-9) << "margin right of the anchor";
    EXPECT_NEAR(R.YTop + R.YBottom, 0.0, 1e-9) << "centred on the anchor";

    // Each side relative to a rectangle given corner first in any order.
    struct Case
    {
        GLToolTip::AnchorMode Mode;
        double X1, YTop; // expected
    };
    const double W = 260 * PX, H = (2.0 * CellH + 20) * PY;
    for (const Case& C : {Case{GLToolTip::AnchorAbove, -W / 2, 0.2 + 10 * PY + H},
                          Case{GLToolTip::AnchorBelow, -W / 2, -0.2 - 10 * PY},
                          Case{GLToolTip::AnchorLeft, -0.1 - 10 * PX - W, H / 2},
                          Case{GLToolTip::AnchorRight, 0.1 + 10 * PX, H / 2}}) {
        T->ShowNearRect(0.1, -0.2, -0.1, 0.2, T->sText, C.Mode);
        EXPECT_NEAR(Bubble(T).X1, C.X1, 1e-9) << C.Mode;
        EXPECT_NEAR(Bubble(T).YTop, C.YTop, 1e-9) << C.Mode;
    }
    // Fixed sizes win over the text.
    T->FixedWidthPx = 100.0;
    T->FixedHeightPx = 40.0;
    EXPECT_NEAR(Bubble(T).X2 - Bubble(T).X1, 0.2, 1e-9);
    EXPECT_NEAR(Bubble(T).YTop - Bubble(T).YBottom, 0.16, 1e-9);
}

TEST_F(tooltip, KeptOnScreenByMovingNeverFlipping)
{
    GLToolTip* T = Make();
    // Above an anchor near the top: still the upper side, moved down to 0.98 over the anchor.
    T->ShowNearRect(-0.1, 0.95, 0.1, 0.9, "near the top", GLToolTip::AnchorAbove);
    GLGeometry::Rect R = Bubble(T);
    EXPECT_DOUBLE_EQ(R.YTop, 0.98);
    EXPECT_LT(R.YBottom, 0.95) << "may cover the anchor";
    // Right of an anchor at the right edge: moved left, not flipped.
    T->ShowAtPoint(0.97, 0.0, "at the right edge", GLToolTip::AnchorRight);
    R = Bubble(T);
    EXPECT_DOUBLE_EQ(R.X2, 0.98);
    // Below an anchor far under the screen: up to -0.98.
    T->ShowAtPoint(-50.0, -50.0, "far away", GLToolTip::AnchorBelow);
    R = Bubble(T);
    EXPECT_DOUBLE_EQ(R.X1, -0.98);
    EXPECT_DOUBLE_EQ(R.YBottom, -0.98);
    // Wider than the screen: narrowed to the range; taller: the bottom on the margin.
    T->FixedWidthPx = 3000.0;
    T->FixedHeightPx = 2000.0;
    T->ShowAtPoint(0.3, 0.0, "wide", GLToolTip::AnchorAbove);
    R = Bubble(T);
    EXPECT_DOUBLE_EQ(R.X1, -0.98);
    EXPECT_DOUBLE_EQ(R.X2, 0.98);
    EXPECT_DOUBLE_EQ(R.YBottom, -0.98);
    EXPECT_NEAR(R.YTop - R.YBottom, 8.0, 1e-9);
}

TEST_F(tooltip, HostWindowClamp)
{
    GLToolTip* T = Make();
    T->bClampToParentWindow = true; // the host spans -0.8 .. 0.8
    T->ShowAtPoint(0.75, 0.85, "right of the host's edge", GLToolTip::AnchorRight);
    GLGeometry::Rect R = Bubble(T);
    EXPECT_DOUBLE_EQ(R.X2, 0.8);
    EXPECT_GT(R.YTop, 0.8) << "vertically only the screen counts";
    T->ShowAtPoint(-0.79, 0.0, "left", GLToolTip::AnchorLeft);
    EXPECT_DOUBLE_EQ(Bubble(T).X1, -0.8);
    T->FixedWidthPx = 900.0;
    R = Bubble(T);
    EXPECT_DOUBLE_EQ(R.X1, -0.8);
    EXPECT_DOUBLE_EQ(R.X2, 0.8);
    // Without the clamp the screen's range holds.
    T->bClampToParentWindow = false;
    T->FixedWidthPx = 0.0;
    T->ShowAtPoint(0.75, 0.0, "right of the host's edge", GLToolTip::AnchorRight);
    EXPECT_GT(Bubble(T).X2, 0.8);
}

TEST_F(tooltip, ShowHideAndDrawing)
{
    GLToolTip* T = Make();
    EXPECT_FALSE(T->ContainsPoint(0.0, 0.0));
    T->ShowAtPoint(0.0, 0.0, "one\n\nthree", GLToolTip::AnchorBelow);
    EXPECT_TRUE(T->bOpen);
    EXPECT_FALSE(T->ContainsPoint(0.0, -0.1)) << "never takes the pointer, even on the bubble";

    // Nothing in the normal pass, which records the placed rectangle only.
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.Names(), (std::vector<std::string>{"beginFrame", "endFrame"}));
    EXPECT_EQ(T->LX1, -0.5);
    // The window draws it in its overlay pass.
    Draw();
    EXPECT_EQ(CallsIn("drawRect", *T->pBackColor).size(), 1u);
    Rend.Clear();
    T->RenderOverlay(0, 0, 0, 0, 0.1, 0.0);
    const GLGeometry::Rect R = Bubble(T);
    const auto Fill = CallsIn("drawRect", *T->pBackColor);
    ASSERT_EQ(Fill.size(), 1u);
    EXPECT_FLOAT_EQ(Fill[0].Args[0], float(R.X1 + 0.1));
    ASSERT_EQ(CallsIn("drawPolyline", *T->pBorderColor).size(), 1u);
    ASSERT_EQ(Rend.CallsNamed("DefineStencil").size(), 1u);
    EXPECT_FLOAT_EQ(Rend.CallsNamed("DefineStencil")[0].Args[2], float(R.X2 + 0.1));
    // The empty middle line takes its row: the last line is two rows below the first.
    const auto Lines = TextCalls(*T->pTextColor);
    ASSERT_EQ(Lines.size(), 2u);
    const auto Mid = [](const RendCall& L) { return 0.5 * (L.Quads.front().Y1 + L.Quads.front().Y2); };
    EXPECT_NEAR(Mid(Lines[0]) - Mid(Lines[1]), 2.0 * CellH * PY, 0.01);

    // Hide keeps the text and anchor but draws nothing; an empty text closes it.
    T->Hide();
    EXPECT_EQ(T->sText, "one\n\nthree");
    Rend.Clear();
    T->RenderOverlay(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Rend.Names().empty());
    T->ShowNearRect(0, 0, 0.1, 0.1, "again", GLToolTip::AnchorAbove);
    EXPECT_TRUE(T->bOpen);
    T->ShowNearRect(0, 0, 0.1, 0.1, "", GLToolTip::AnchorAbove);
    EXPECT_FALSE(T->bOpen);
    EXPECT_DOUBLE_EQ(Bubble(T).X2, 0.0);

    // Text that is not UTF-8 and a very long line are drawn, cut by the stencil.
    T->ShowAtPoint(0.0, 0.0, std::string("\xff\xfe bad ") + std::string(400, 'y'), GLToolTip::AnchorAbove);
    Rend.Clear();
    T->RenderOverlay(0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Rend.CallsNamed("DefineStencil")[0].Args[0], -0.98f);
    // Invisible widgets draw no bubble.
    T->bVisible = false;
    Rend.Clear();
    T->RenderOverlay(0, 0, 0, 0, 0, 0);
    EXPECT_TRUE(Rend.Names().empty());
}

} // namespace
