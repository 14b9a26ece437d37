// GLTextInput's drawing on the recording renderer with the real text renderer: order and
// colours, placeholder and caret after the prefix, font sizes, blink phases on a replaced
// tick, password masks; and the raw GL state it leaves behind in the headless context.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "text/ttf.h"
#include "textinput_access.h"
#include "widget_fixture.h"

namespace {

namespace keys = sdl_compat;
using A = GLTextInputAccess;
using widgets_test::SameColour;

std::uint64_t gTicks = 1000;
std::uint64_t Ticks()
{
    return gTicks;
}

// Box 500 x 50 pixels on the 1000 x 500 screen.
constexpr double kX1 = -0.5, kTop = 0.1, kX2 = 0.5, kBottom = -0.1;
constexpr double kPad = 2.0 * 6.0 / 1000.0;

class render : public widgets_test::WidgetFixture
{
protected:
    void SetUp() override
    {
        WidgetFixture::SetUp();
        ASSERT_TRUE(GL->Ok());
        gTicks = 1000;
        keys::SetTickSource(Ticks);
        T = Add<GLTextInput>(5, 0.1, 0.1, 0.6, 0.3);
        T->FontPx = 20;
        T->bHasFocus = true;
        T->SetCaretBlinkEnabled(true);
    }
    void TearDown() override
    {
        keys::SetTickSource(nullptr);
        WidgetFixture::TearDown();
    }
    void Draw(double X2 = kX2) { DrawAt(*T, kX1, kTop, X2, kBottom); }
    // Draw calls only, by name.
    std::vector<std::string> DrawNames() const
    {
        std::vector<std::string> Out;
        for (const std::string& N : Rend.Names())
            if (N.rfind("draw", 0) == 0 || N == "DefineStencil")
                Out.push_back(N);
        return Out;
    }
    std::vector<tarvik_test::RendCall> Carets() const { return CallsIn("drawLine", *T->pCaretColor); }
    double Adv() const { return A::Advance(*T); }
    GLTextInput* T = nullptr;
};

TEST_F(render, OrderColoursAndPlaces)
{
    T->SetText("hello", false);
    T->CursorPos = 1;
    A::Clamp(*T);
    ASSERT_TRUE(T->HandleGlobalKey(int(keys::SDLK_RIGHT), true, false, false));
    ASSERT_TRUE(T->HandleGlobalKey(int(keys::SDLK_RIGHT), true, false, false)); // caret at 3
    Draw();
    EXPECT_EQ(DrawNames(), (std::vector<std::string>{"drawRect", "drawPolyline", "DefineStencil", "drawRect",
                                                     "drawTexturedQuads", "drawLine"}));
    const auto Box = CallsIn("drawRect", *T->pBackColor);
    ASSERT_EQ(Box.size(), 1u);
    EXPECT_EQ(Box[0].Args, (std::vector<float>{float(kX1), float(kTop), float(kX2), float(kBottom)}));
    const auto Border = CallsIn("drawPolyline", *T->pBorderFocusColor);
    ASSERT_EQ(Border.size(), 1u);
    EXPECT_TRUE(Border[0].bFlag); // closed
    EXPECT_EQ(Border[0].Points.size(), 8u);
    const double TextX = kX1 + kPad;
    const auto Sel = CallsIn("drawRect", *T->pSelectionColor);
    ASSERT_EQ(Sel.size(), 1u);
    const int Start = std::min(A::Anchor(*T), A::Caret(*T)), End = std::max(A::Anchor(*T), A::Caret(*T));
    EXPECT_NEAR(Sel[0].Args[0], TextX + Start * Adv(), 1e-5);
    EXPECT_NEAR(Sel[0].Args[2], TextX + End * Adv(), 1e-5);
    EXPECT_NEAR(Sel[0].Args[1], kTop - 3.0 / 500.0, 1e-5);
    ASSERT_EQ(TextCalls(*T->pTextColor).size(), 1u);
    const auto Caret = Carets();
    ASSERT_EQ(Caret.size(), 1u);
    EXPECT_NEAR(Caret[0].Args[0], TextX + 3 * Adv(), 1e-5);
    EXPECT_TRUE(Rend.IsBalanced());

    // Unfocused: the plain border, no caret, the selection still shows.
    T->bHasFocus = false;
    Draw();
    EXPECT_EQ(CallsIn("drawPolyline", *T->pBorderColor).size(), 1u);
    EXPECT_TRUE(Carets().empty());
    EXPECT_EQ(CallsIn("drawRect", *T->pSelectionColor).size(), 1u);
}

TEST_F(render, PlaceholderAndCaretAfterThePrefix)
{
    T->sPrefix = "$ ";
    T->sSuffix = " kg";
    Draw();
    EXPECT_EQ(TextCalls(*T->pPlaceholderColor).size(), 1u);
    EXPECT_TRUE(TextCalls(*T->pTextColor).empty());
    const auto Caret = Carets();
    ASSERT_EQ(Caret.size(), 1u);
    EXPECT_NEAR(Caret[0].Args[0], kX1 + kPad + 2 * Adv(), 1e-5);
    // With text, one line of prefix + text + suffix.
    T->SetText("5", false);
    Draw();
    const auto Line = TextCalls(*T->pTextColor);
    ASSERT_EQ(Line.size(), 1u);
    EXPECT_EQ(Line[0].Quads.size(), 6u); // one quad per character of "$ 5 kg"
    EXPECT_TRUE(TextCalls(*T->pPlaceholderColor).empty());
}

TEST_F(render, CaretStopsAtTheRightInset)
{
    T->SetText(std::string(200, 'w'), false);
    T->SetCursorToEnd();
    Draw();
    const auto Caret = Carets();
    ASSERT_EQ(Caret.size(), 1u);
    EXPECT_NEAR(Caret[0].Args[0], kX2 - kPad, 1e-5);
}

TEST_F(render, ALongLineScrollsWithTheCaretOrEndsInDots)
{
    std::string Digits;
    for (int i = 0; i < 100; ++i)
        Digits += char('0' + i % 10);
    T->SetText(Digits, false);
    const double Fit = (kX2 - kX1 - 2.0 * kPad) / Adv();
    const size_t Whole = size_t(std::floor(Fit + 1e-9));
    ASSERT_LT(Whole, 100u);
    // The one text run, every glyph inside the insets.
    const auto Line = [&] {
        const auto Calls = TextCalls(*T->pTextColor);
        EXPECT_EQ(Calls.size(), 1u);
        const tarvik_test::RendCall Call = Calls.empty() ? tarvik_test::RendCall{} : Calls[0];
        for (const RendTexturedQuad& Q : Call.Quads) {
            EXPECT_GE(Q.X1, kX1 + kPad - 1e-5);
            EXPECT_LE(Q.X2, kX2 - kPad + 1e-5);
        }
        return Call.Quads.size();
    };
    const auto CaretX = [&] {
        const auto Caret = Carets();
        return Caret.empty() ? -9.0 : double(Caret[0].Args[0]);
    };
    // The line's cells as characters, told apart by their atlas cells: digits and dots.
    const auto Shown = [&] {
        std::string Out;
        const auto Calls = TextCalls(*T->pTextColor);
        for (const RendTexturedQuad& Q : Calls.empty() ? std::vector<RendTexturedQuad>{} : Calls[0].Quads) {
            char Found = '?';
            for (const char C : std::string("0123456789.")) {
                float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
                Text->GetGlyphUV((unsigned char)C, A::FontPx(*T), U0, V0, U1, V1);
                if (std::fabs(std::min(Q.U1, Q.U2) - U0) < 1e-6f && std::fabs(std::min(Q.V1, Q.V2) - std::min(V0, V1)) < 1e-6f)
                    Found = C;
            }
            Out += Found;
        }
        return Out;
    };
    // Caret at the end: the tail shows, ending at the right inset with the caret, and the
    // hidden head leaves "..." at the left.
    T->SetCursorToEnd();
    Draw();
    EXPECT_EQ(Line(), Whole);
    EXPECT_NEAR(CaretX(), kX2 - kPad, 1e-5);
    EXPECT_EQ(Shown().substr(0, 3), "...") << Shown();
    EXPECT_EQ(Shown().back(), '9') << Shown();
    EXPECT_EQ(A::Hit(*T, kX2 - kPad), 100);
    EXPECT_NEAR(A::Hit(*T, kX1 + kPad), 100.0 - Fit, 1.0);
    // Five back: the caret moves, the text stays.
    T->CursorPos = 95;
    A::Clamp(*T);
    Draw();
    EXPECT_NEAR(CaretX(), kX2 - kPad - 5 * Adv(), 1e-5);
    // At the start the head shows again, the hidden tail's "..." at the right.
    T->CursorPos = 0;
    A::Clamp(*T);
    Draw();
    EXPECT_EQ(Line(), Whole);
    EXPECT_NEAR(CaretX(), kX1 + kPad, 1e-5);
    EXPECT_EQ(Shown().substr(0, 3), "012") << Shown();
    EXPECT_EQ(Shown().substr(Shown().size() - 3), "...") << Shown();
    EXPECT_EQ(A::Hit(*T, kX1 + kPad + 3 * Adv()), 3);
    // Without the focus the head shows, cut to "..." (three dots of the whole columns).
    T->SetCursorToEnd();
    T->bHasFocus = false;
    Draw();
    EXPECT_EQ(Line(), Whole);
    EXPECT_EQ(A::Hit(*T, kX1 + kPad + 3 * Adv()), 3);
}

TEST_F(render, FontSizeFollowsTheBox)
{
    T->FontPx = 0;
    struct Case { double HeightPx; int Px; };
    for (const Case& C : {Case{40, 24}, Case{10, 8}, Case{400, 220}}) {
        const double Half = C.HeightPx / 500.0;
        DrawAt(*T, kX1, Half, kX2, -Half);
        EXPECT_EQ(A::FontPx(*T), C.Px) << C.HeightPx;
        const auto Caret = Carets();
        ASSERT_EQ(Caret.size(), 1u);
        const double Want = std::min(std::max(Half - 4.0 / 500.0, 0.0), Text->GetCellHeight(C.Px) / 500.0);
        EXPECT_NEAR(Caret[0].Args[1] - Caret[0].Args[3], 2.0 * Want, 1e-5) << C.HeightPx;
    }
}

TEST_F(render, BlinkPhases)
{
    // Each frame asks for no damage now, only for the frame of the next edge: a still field
    // is drawn twice a second.
    struct Step { std::uint64_t At; bool Shown; long long MsToEdge; };
    const Step Steps[] = {{1000, true, 530}, {1529, true, 1}, {1530, false, 530}, {2059, false, 1}, {2060, true, 530}};
    for (const Step& S : Steps) {
        gTicks = S.At;
        Rend.ConsumeDamage(); // as a frame starts
        Draw();
        EXPECT_EQ(Carets().size(), S.Shown ? 1u : 0u) << S.At;
        EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u) << S.At;
        EXPECT_FALSE(Rend.HasDamage()) << S.At;
        EXPECT_NEAR(double(Rend.MsUntilTimedDamage(Rend::Clock::now())), double(S.MsToEdge), 1.0) << S.At;
    }
    gTicks = 2600;
    Draw();
    EXPECT_TRUE(Carets().empty());
    ASSERT_TRUE(T->HandleTextInput("x")); // a key shows the caret at once
    Draw();
    EXPECT_EQ(Carets().size(), 1u);
    T->SetCaretBlinkEnabled(false);
    for (std::uint64_t At : {3000u, 3600u, 4200u}) {
        gTicks = At;
        Rend.ConsumeDamage();
        Draw();
        EXPECT_EQ(Carets().size(), 1u) << At;
        EXPECT_EQ(Rend.MsUntilTimedDamage(Rend::Clock::now()), -1) << "a steady caret asks for no frame";
    }
}

TEST_F(render, NoCaretWhileAnotherWindowTakesTheKeys)
{
    // Typing reaches only the focused window: a field keeping its focus under another window
    // shows no caret and asks for no blink frames.
    GLWindow* Other = App.EmplaceWindow<GLWindow>(2, 2);
    ASSERT_NE(Other, nullptr);
    ASSERT_TRUE(App.ActivateWindow(Other->WindowID, true, true, false));
    for (std::uint64_t At : {1000u, 1530u, 2060u}) {
        gTicks = At;
        Rend.ConsumeDamage();
        Draw();
        EXPECT_TRUE(T->bHasFocus) << At;
        EXPECT_TRUE(Carets().empty()) << At;
        EXPECT_EQ(Rend.MsUntilTimedDamage(Rend::Clock::now()), -1) << At;
    }
    ASSERT_TRUE(App.ActivateWindow(Host->WindowID, true, true, false));
    Rend.ConsumeDamage();
    Draw();
    EXPECT_EQ(Carets().size(), 1u) << "back in the focused window the caret shows at once";
    EXPECT_NEAR(double(Rend.MsUntilTimedDamage(Rend::Clock::now())), 530.0, 1.0) << "and blinks again";
}

TEST_F(render, PasswordMasks)
{
    T->bPasswordMode = true;
    struct Case { std::string Text; std::string Masks; };
    const Case Cases[] = {
        {"ab", "**"},
        {"a\xE6\x97\xA5", "***"},     // a wide character takes two masks
        {"e\xCC\x81", "*"},           // a combining mark none
        {"a\x80\x80", "***"},         // one per stray byte
    };
    for (const Case& C : Cases) {
        T->SetText(C.Text, false);
        EXPECT_EQ(A::Display(*T), C.Masks) << C.Text;
    }
    T->PasswordMask = '#';
    T->SetText("ab", false);
    EXPECT_EQ(A::Display(*T), "##");
    Draw();
    const auto Line = TextCalls(*T->pTextColor);
    ASSERT_EQ(Line.size(), 1u);
    EXPECT_EQ(Line[0].Quads.size(), 2u);
}

TEST_F(render, EmptyRectangleDrawsNothing)
{
    Draw(kX1);
    EXPECT_TRUE(DrawNames().empty());
}

TEST_F(render, PlacedInTheHostWindow)
{
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    T->Render(0.0, 0.0);
    Rend.endFrame();
    EXPECT_GT(T->LX2, T->LX1);
    EXPECT_GT(T->LY1, T->LY2);
    EXPECT_EQ(CallsIn("drawRect", *T->pBackColor).size(), 1u);
    T->bVisible = false;
    Rend.Clear();
    ASSERT_TRUE(Rend.beginFrame());
    T->Render(0.0, 0.0);
    Rend.endFrame();
    EXPECT_TRUE(DrawNames().empty());
}

// Depth and stencil tests as found; the batch flushed before each switch.
TEST_F(render, GLStateRestored)
{
    T->SetText("hello", false);
    for (bool bDepth : {true, false}) {
        bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        Draw();
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST) == GL_TRUE, bDepth);
        EXPECT_EQ(glIsEnabled(GL_STENCIL_TEST), GL_FALSE);
        const auto Names = Rend.Names();
        const auto Stencil = std::find(Names.begin(), Names.end(), "DefineStencil");
        ASSERT_NE(Stencil, Names.end());
        EXPECT_EQ(*(Stencil - 1), "flushFrame");
        const auto Box = std::find(Names.begin(), Names.end(), "drawRect");
        ASSERT_NE(Box, Names.end());
        if (bDepth) {
            EXPECT_EQ(*(Box - 1), "invalidateGLStateCache") << "depth switched off before the box";
        }
    }
    glDisable(GL_DEPTH_TEST);
}

} // namespace
