// GLTextArea's view: metrics, visible rows and scrolling, the attached scroll bar and the
// scroll-sync peer, ScrollToEnd, and drawing on the recording renderer with the real text
// renderer (order, selection per row, syntax and token colours, placeholder, the caret's
// blink on a replaced tick) and the GL state it leaves behind.
#include <GL/gl.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "text/ttf.h"
#include "textarea_access.h"
#include "widget_fixture.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glwidget_draw.h"

namespace {

namespace keys = sdl_compat;
using A = GLTextAreaAccess;
using tarvik_test::RendCall;
using widgets_test::SameColour;

std::uint64_t gTicks = 1000;
std::uint64_t Ticks()
{
    return gTicks;
}

std::string Lines(int Count)
{
    std::string S;
    for (int i = 0; i < Count; ++i)
        S += (i ? "\n" : "") + std::string("line ") + std::to_string(i);
    return S;
}

class view : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        gTicks = 1000;
        keys::SetTickSource(Ticks);
        T = Add<GLTextArea>(5, 0.1, 0.1, 0.6, 0.5);
        T->FontPx = 20;
        T->PaddingPx = 0.0;
        T->bHasFocus = true;
    }
    void TearDown() override
    {
        keys::SetTickSource(nullptr);
        WidgetFixture::TearDown();
    }
    // Without the text renderer: a column is half the font size, a cell as high as it.
    void NoText() { Rend.pTTF = nullptr; }
    // A rectangle showing Rows rows of 0.1 (FontPx 20 without text renderer).
    void Place(int Rows, double Width = 1.0)
    {
        T->LX1 = -0.5, T->LX2 = -0.5 + Width, T->LY1 = 0.8, T->LY2 = 0.8 - (Rows + 0.5) * 0.1;
    }
    void Draw() { DrawAt(*T, T->LX1, T->LY1, T->LX2, T->LY2); }
    // Draw calls only, by name.
    std::vector<std::string> DrawNames() const
    {
        std::vector<std::string> Out;
        for (const std::string& N : Rend.Names())
            if (N.rfind("draw", 0) == 0 || N == "DefineStencil")
                Out.push_back(N);
        return Out;
    }
    std::vector<RendCall> Carets() const { return CallsIn("drawLine", *T->pCaretColor); }
    GLTextArea* T = nullptr;
};

TEST_F(view, FontSizeFollowsTheHeight)
{
    NoText();
    T->FontPx = 0;
    struct Case
    {
        double Pixels;
        int Px;
    };
    for (const Case& C : {Case{150, 15}, Case{300, 30}, Case{60, 9}, Case{1000, 42}}) {
        T->LY1 = 0.5, T->LY2 = 0.5 - C.Pixels * 2.0 / 500.0;
        EXPECT_EQ(A::FontPx(*T), C.Px) << C.Pixels;
    }
    T->FontPx = 77;
    EXPECT_EQ(A::FontPx(*T), 77);
}

TEST_F(view, RowHeightFollowsTheLineSpacing)
{
    NoText();
    T->FontPx = 16;
    A::Clamp(*T);
    EXPECT_NEAR(A::RowHeight(*T), 2.0 * 20 / 500.0, 1e-12); // 16 x 1.25 = 20 pixels
    T->LineSpacing = 3.0;
    A::Clamp(*T);
    EXPECT_NEAR(A::RowHeight(*T), 2.0 * 32 / 500.0, 1e-12);
    T->FontPx = 1;
    T->LineSpacing = 1.0;
    EXPECT_NEAR(A::RowHeight(*T), 10.0 / 500.0, 1e-12); // never below 5 pixels
}

TEST_F(view, ScrollBarFollowsTheView)
{
    NoText();
    GLScrollBarV Bar;
    Bar.Init();
    Place(10);
    T->bWordWrap = false;
    T->SetText(Lines(100), false);
    EXPECT_EQ(A::VisibleRows(*T), 10);
    EXPECT_EQ(A::MaxScrollRow(*T), 90);
    T->AttachScrollBar(&Bar);
    EXPECT_TRUE(Bar.bVisible);
    EXPECT_DOUBLE_EQ(Bar.Value, 1.0);
    Bar.Value = 0.5;
    T->MouseProcessing();
    EXPECT_EQ(T->ScrollRow, 45);
    T->ScrollRow = 90;
    T->AttachScrollBar(&Bar);
    EXPECT_DOUBLE_EQ(Bar.Value, 0.0);
    EXPECT_DOUBLE_EQ(Bar.ThumbRatio, 0.1);
    EXPECT_DOUBLE_EQ(Bar.PageStep, 0.09);
    // While the bar is dragged its value is not overwritten.
    Bar.bDragging = true;
    T->ScrollRow = 10;
    T->AttachScrollBar(&Bar);
    EXPECT_DOUBLE_EQ(Bar.Value, 0.0);
    Bar.bDragging = false;
    // A thousand lines: the thumb keeps 3 % of the track.
    T->SetText(Lines(1000), false);
    T->AttachScrollBar(&Bar);
    EXPECT_DOUBLE_EQ(Bar.ThumbRatio, 0.03);
    // Everything fits: hidden unless forced, value at the top.
    T->SetText("short", false);
    T->AttachScrollBar(&Bar);
    EXPECT_FALSE(Bar.bVisible);
    EXPECT_DOUBLE_EQ(Bar.ThumbRatio, 1.0);
    T->ForceScrollBarVisible = true;
    T->AttachScrollBar(&Bar);
    EXPECT_TRUE(Bar.bVisible);
    T->AttachScrollBar(nullptr);
    EXPECT_EQ(T->pScrollV, nullptr);
    Bar.Destroy();
}

// The bar counts visual rows in every mode: one long wrapped line gets a working bar.
TEST_F(view, WrappedLineGetsAWorkingBar)
{
    NoText();
    GLScrollBarV Bar;
    Bar.Init();
    Place(10, 10.5 * 0.02); // 10 columns
    T->bReadOnly = true;
    T->SetText(std::string(400, 'x'), false);
    ASSERT_EQ(A::RowCount(*T), 40);
    T->ScrollRow = 30;
    T->AttachScrollBar(&Bar);
    EXPECT_EQ(A::MaxScrollRow(*T), 30);
    EXPECT_TRUE(Bar.bVisible);
    EXPECT_DOUBLE_EQ(Bar.ThumbRatio, 0.25);
    EXPECT_DOUBLE_EQ(Bar.PageStep, 0.225);
    EXPECT_DOUBLE_EQ(Bar.Value, 0.0);
    Bar.Destroy();
}

TEST_F(view, PeerFollowsTheScrollPosition)
{
    NoText();
    GLScrollBarV Bar;
    Bar.Init();
    auto* Peer = Add<GLTextArea>(6, 0.1, 0.6, 0.6, 0.9);
    Peer->FontPx = 20;
    Peer->PaddingPx = 0.0;
    Peer->LX1 = -0.5, Peer->LX2 = 0.5, Peer->LY1 = 0.0, Peer->LY2 = -0.55; // 5 rows
    Peer->SetText(Lines(30), false);
    Place(10);
    T->bWordWrap = false;
    T->SetText(Lines(100), false);
    T->pScrollSyncPeer = Peer;
    T->ScrollRow = 20;
    T->AttachScrollBar(&Bar);
    EXPECT_EQ(Peer->ScrollRow, 20);
    // Dragging the bar to the bottom: this area shows 90, the peer its own last row, 25.
    Bar.Value = 0.0;
    T->MouseProcessing();
    EXPECT_EQ(T->ScrollRow, 90);
    EXPECT_EQ(Peer->ScrollRow, 25);
    Bar.Destroy();
}

TEST_F(view, KeepingTheCaretInView)
{
    NoText();
    T->bWordWrap = false;
    T->SetText(Lines(50), false);
    T->CursorPos = int(T->Text.size());
    Place(10);
    // Editable: the render brings the caret into view.
    Draw();
    EXPECT_EQ(T->ScrollRow, 40);
    // Read-only without focus: the user's scroll position stays.
    T->bReadOnly = true;
    T->bHasFocus = false;
    T->ScrollRow = 3;
    Draw();
    EXPECT_EQ(T->ScrollRow, 3);
    // With focus it scrolls back to the caret.
    T->bHasFocus = true;
    Draw();
    EXPECT_EQ(T->ScrollRow, 40);
    // Clamped whatever is written.
    T->ScrollRow = -7;
    T->bHasFocus = false;
    Draw();
    EXPECT_EQ(T->ScrollRow, 0);
    T->ScrollRow = 1000;
    Draw();
    EXPECT_EQ(T->ScrollRow, 40);
}

TEST_F(view, ScrollToEndWaitsForARectangle)
{
    NoText();
    GLTextArea Fresh;
    Fresh.Init();
    Fresh.FontPx = 20;
    Fresh.PaddingPx = 0.0;
    Fresh.bReadOnly = true;
    Fresh.SetText(Lines(40), false);
    Fresh.ScrollToEnd();
    EXPECT_TRUE(A::ScrollToEndPending(Fresh));
    EXPECT_EQ(Fresh.ScrollRow, 0);
    DrawAt(Fresh, -0.5, 0.8, 0.5, 0.8 - 10.5 * 0.1);
    EXPECT_FALSE(A::ScrollToEndPending(Fresh));
    EXPECT_EQ(Fresh.ScrollRow, 30);
    Fresh.Destroy();
}

TEST_F(view, OrderAndSelectionPerRow)
{
    Place(5);
    T->SetText("hello\nworld", false);
    T->SetTextSelection(3, 8);
    gTicks = 100; // within the first visible phase
    Draw();
    EXPECT_EQ(DrawNames(), (std::vector<std::string>{"drawRect", "DefineStencil", "drawRect", "drawTexturedQuads",
                                                     "drawRect", "drawTexturedQuads", "drawLine", "drawPolyline"}));
    const double Adv = A::Advance(*T), RowH = A::RowHeight(*T);
    const auto Sel = CallsIn("drawRect", *T->pSelectionColor);
    ASSERT_EQ(Sel.size(), 2u);
    // "lo" on the first row (the line break is not highlighted), "wo" on the second.
    EXPECT_NEAR(Sel[0].Args[0], T->LX1 + 3 * Adv, 1e-5);
    EXPECT_NEAR(Sel[0].Args[2], T->LX1 + 5 * Adv, 1e-5);
    EXPECT_NEAR(Sel[0].Args[1], T->LY1, 1e-5);
    EXPECT_NEAR(Sel[1].Args[0], T->LX1, 1e-5);
    EXPECT_NEAR(Sel[1].Args[2], T->LX1 + 2 * Adv, 1e-5);
    EXPECT_NEAR(Sel[1].Args[1], T->LY1 - RowH, 1e-5);
    const auto Caret = Carets();
    ASSERT_EQ(Caret.size(), 1u);
    EXPECT_NEAR(Caret[0].Args[0], T->LX1 + 2 * Adv, 1e-5);
    EXPECT_NEAR(Caret[0].Args[1], T->LY1 - RowH, 1e-5);
    EXPECT_EQ(CallsIn("drawPolyline", *T->pBorderFocusColor).size(), 1u);
    EXPECT_TRUE(Rend.IsBalanced());
}

TEST_F(view, SyntaxColours)
{
    Place(5);
    GLColor Red(1.0f, 0.0f, 0.0f, 1.0f), Blue(0.0f, 0.0f, 1.0f, 1.0f);
    int Calls = 0;
    T->HighlightSyntaxLine = [&](int Line, const std::string& Text) {
        ++Calls;
        EXPECT_EQ(Line, 0);
        EXPECT_EQ(Text, "abcdefgh");
        return std::vector<GLTextArea::SyntaxSpan>{{0, 3, Red}, {2, 6, Blue}};
    };
    T->SetText("abcdefgh", false);
    T->bHasFocus = false;
    Draw();
    EXPECT_EQ(Calls, 1);
    const double Adv = A::Advance(*T);
    const auto InRed = TextCalls(Red), InBlue = TextCalls(Blue), Plain = TextCalls(*T->pTextColor);
    ASSERT_EQ(InRed.size(), 1u);
    ASSERT_EQ(InBlue.size(), 1u);
    ASSERT_EQ(Plain.size(), 1u);
    EXPECT_EQ(InRed[0].Quads.size(), 3u);  // abc
    EXPECT_EQ(InBlue[0].Quads.size(), 3u); // def
    EXPECT_EQ(Plain[0].Quads.size(), 2u);  // gh
    EXPECT_LT(InRed[0].Quads[0].X1, InBlue[0].Quads[0].X1);
    EXPECT_NEAR(InBlue[0].Quads[0].X1 - InRed[0].Quads[0].X1, 3 * Adv, 0.5 * Adv);
}

TEST_F(view, TokenColours)
{
    Place(5);
    T->ColorMode = GLTextArea::InlineColorsDisplay;
    T->bWordWrap = false;
    T->SetText("{red}ab{blue}cd{-}e", false);
    T->bHasFocus = false;
    Draw();
    const double Adv = A::Advance(*T);
    const auto Red = TextCalls(GLColor(1.0f, 0.24f, 0.24f, 1.0f));
    const auto Blue = TextCalls(GLColor(0.34f, 0.66f, 1.0f, 1.0f));
    const auto Plain = TextCalls(*T->pTextColor);
    ASSERT_EQ(Red.size(), 1u);
    ASSERT_EQ(Blue.size(), 1u);
    ASSERT_EQ(Plain.size(), 1u);
    EXPECT_EQ(Red[0].Quads.size(), 2u);
    EXPECT_EQ(Blue[0].Quads.size(), 2u);
    EXPECT_EQ(Plain[0].Quads.size(), 1u);
    // No gaps: each span starts where the one before ends.
    EXPECT_NEAR(Blue[0].Quads[0].X1 - Red[0].Quads[0].X1, 2 * Adv, 0.5 * Adv);
    EXPECT_NEAR(Plain[0].Quads[0].X1 - Blue[0].Quads[0].X1, 2 * Adv, 0.5 * Adv);
    // Colours do not carry over a line break.
    T->SetText("{red}ab\ncd", false);
    Draw();
    EXPECT_EQ(TextCalls(*T->pTextColor).size(), 1u);
}

TEST_F(view, PlaceholderAndBlinkingCaret)
{
    Place(5);
    struct Step
    {
        std::uint64_t At;
        bool Shown;
        long long MsToEdge;
    };
    T->SetText("", false);
    ASSERT_TRUE(T->HandleTextInput("")); // nothing typed: the blink is not restarted
    gTicks = 1000;
    ASSERT_TRUE(T->HandleGlobalKey(int(keys::SDLK_HOME), false, false, false)); // restarts it at 1000
    // The frame of the next edge is asked for, nothing sooner.
    const Step Steps[] = {{1000, true, 530}, {1529, true, 1}, {1530, false, 530}, {2059, false, 1}, {2060, true, 530}};
    for (const Step& S : Steps) {
        gTicks = S.At;
        Rend.ConsumeDamage(); // as a frame starts
        Draw();
        EXPECT_EQ(TextCalls(*T->pPlaceholderColor).size(), 1u);
        ASSERT_EQ(Carets().size(), S.Shown ? 1u : 0u) << S.At;
        if (S.Shown) {
            EXPECT_NEAR(Carets()[0].Args[0], T->LX1, 1e-6);
        }
        EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u) << S.At;
        EXPECT_NEAR(double(Rend.MsUntilTimedDamage(Rend::Clock::now())), double(S.MsToEdge), 1.0) << S.At;
    }
    gTicks = 2600;
    Draw();
    EXPECT_TRUE(Carets().empty());
    ASSERT_TRUE(T->HandleTextInput("x")); // typing shows the caret at once
    Draw();
    EXPECT_EQ(Carets().size(), 1u);
    // Without focus: no caret and no blink damage.
    T->bHasFocus = false;
    Rend.ConsumeDamage();
    Draw();
    EXPECT_TRUE(Carets().empty());
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u);
    EXPECT_EQ(Rend.MsUntilTimedDamage(Rend::Clock::now()), -1);
}

TEST_F(view, WrappedCaretAtTheRowBoundary)
{
    Place(5, 4.5 * A::Advance(*T)); // 4 columns
    T->SetText("abcdefgh", false);
    T->CursorPos = 4;
    A::Clamp(*T);
    gTicks = 100; // within the first visible phase
    Draw();
    const auto Caret = Carets();
    ASSERT_EQ(Caret.size(), 1u);
    // At the end of the first row, not the start of the second.
    EXPECT_NEAR(Caret[0].Args[0], T->LX1 + 4 * A::Advance(*T), 1e-5);
    EXPECT_NEAR(Caret[0].Args[1], T->LY1, 1e-5);
    EXPECT_EQ(TextCalls(*T->pTextColor).size(), 2u);
}

TEST_F(view, EmptyRectangleDrawsNothing)
{
    T->SetText("abc", false);
    DrawAt(*T, 0.2, 0.1, 0.2, -0.1);
    EXPECT_TRUE(DrawNames().empty());
    EXPECT_EQ(A::VisibleRows(*T), 1);
    EXPECT_EQ(A::Hit(*T, 0.2, 0.0), 0);
}

TEST_F(view, GLStateRestored)
{
    Place(5);
    T->SetText("state", false);
    glEnable(GL_DEPTH_TEST);
    Draw();
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
    glDisable(GL_DEPTH_TEST);
    Draw();
    EXPECT_FALSE(glIsEnabled(GL_DEPTH_TEST));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(view, PlacedInTheHostWindow)
{
    T->SetText("placed", false);
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    T->Render(0.0, 0.0);
    Rend.endFrame();
    double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
    ASSERT_TRUE(GLWidgetDraw::PlaceInHostWindow(*T, X1, Top, X2, Bottom));
    EXPECT_DOUBLE_EQ(T->LX1, X1);
    EXPECT_DOUBLE_EQ(T->LY1, Top);
    EXPECT_DOUBLE_EQ(T->LX2, X2);
    EXPECT_DOUBLE_EQ(T->LY2, Bottom);
    EXPECT_EQ(CallsIn("drawRect", *T->pBackColor).size(), 1u);
    T->bVisible = false;
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    T->Render(0.0, 0.0);
    Rend.endFrame();
    EXPECT_TRUE(DrawNames().empty());
}

} // namespace
