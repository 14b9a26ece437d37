// Drawing of the top-level window on the recording renderer: the iconified strip, the title
// fit, the status bar's lines, cut and REC marker, the widgets' passes and debug overlays,
// and text of any bytes. Text goes through the real TTF (a headless context and the build's
// fonts); what it drew is read back from the recorded glyph quads.
#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "../../text/text_env.h"
#include "gl_fixture.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "ui/glwindow_text_fit.h"
#include "window_env.h"

namespace {

using tarvik_test::RendCall;

// Compares all four channels exactly, with no tolerance. That works because a recorded call is
// expected to carry the very value the window was given, and it lets a test tell layers apart by
// colour alone.
bool SameColour(const GLColor& A, const GLColor& B)
{
    return A.R == B.R && A.G == B.G && A.B == B.B && A.Alpha == B.Alpha;
}

// Text counts as valid only when the valid prefix reaches the last byte, so a character cut off at
// the very end makes the whole text invalid.
bool IsValidUtf8(const std::string& Text)
{
    return GLUtf8::ValidPrefixLength(Text, int(Text.size())) == int(Text.size());
}

// A widget that logs its passes and the clip depth at each, and draws its base fill.
class Probe : public GLChildWindow
{
public:
    // The parameters share the members' names: in Log(Log) the outer name is the member and the
    // inner one the parameter. Both pointers are borrowed from the fixture, which must outlive the
    // widget.
    Probe(int Id, std::vector<std::string>* Log, tarvik_test::RecordingRend* Rend)
        : GLChildWindow(unsigned(Id)), Log(Log), Rend(Rend)
    {
    }
    void Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY) override
    {
        // The clip depth is read before the base class draws, so it shows what the window had
        // pushed when it called the widget, not what the base pushes itself.
        Log->push_back("render " + std::to_string(ChildWindowID) + " clip " + std::to_string(Rend->ScissorDepth()));
        // Keeps the rectangle exactly as handed over, before the base sees it, so a test can
        // compare it with GetChildRectScaling.
        Rect = {RX1, RY1, RX2, RY2};
        GLChildWindow::Render(RX1, RY1, RX2, RY2, DeltaX, DeltaY);
    }
    // Logs without calling the base and draws nothing. Lines found in a widget's outline colour in
    // the debug overlay test therefore do not come from this method.
    void RenderOverlay(double, double, double, double, double, double) override
    {
        Log->push_back("overlay " + std::to_string(ChildWindowID) + " clip " + std::to_string(Rend->ScissorDepth()));
    }

    // Empty until the first Render, then left, top, right, bottom of the latest one.
    std::vector<double> Rect;

private:
    std::vector<std::string>* Log;
    tarvik_test::RecordingRend* Rend;
};

class render : public window_test::WindowTest
{
protected:
    // One context, font set and TTF for the suite: fonts and atlases are costly to build.
    static void SetUpTestSuite()
    {
        // The context comes first. The && below skips the font loading when the context failed, so
        // Init runs only with a working one, and bTextOk is true only when both succeeded.
        GL = new tarvik_test::HeadlessGL(3, 3, 64, 64);
        Assets = new text_test::AssetsRoot();
        Text = new TTF();
        bTextOk = GL->Ok() && Text->Init();
    }
    static void TearDownTestSuite()
    {
        // Taken down in the reverse order of creation: the text object gives up what it holds
        // while the context it was set up in still exists.
        Text->Destroy();
        delete Text;
        delete Assets;
        delete GL;
    }

    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test draws without a
        // context.
        ASSERT_TRUE(GL->Ok()) << GL->ErrorText();
        WindowTest::SetUp();
        Window.Init();
        // 500 x 250 pixels in the middle of the 1000 x 500 drawable.
        Window.SetGeometry(-0.5, 0.5, 0.5, -0.5);
        // Cleared last, so that a test starts without anything that Init or SetGeometry may have
        // put there.
        Events.clear();
    }
    void TearDown() override
    {
        // Runs before the fixture's members are destroyed, so Log and Rend, which the probes point
        // to, are still alive here.
        Window.Destroy();
        WindowTest::TearDown();
    }

    // Hooks the shared fonts into the recording renderer. Tests about frames, controls and widgets
    // leave this out and need no fonts; a test that reads text has to call it before it draws.
    void UseText()
    {
        ASSERT_TRUE(bTextOk) << "fonts did not load";
        Rend.pTTF = Text;
    }

    // Draws one frame without extra offset. The recording is cleared first, so the counts in a
    // test belong to this frame alone; Log is not cleared here. Each frame is also checked for
    // balance, so every test that draws through this method covers that too.
    void Draw()
    {
        Rend.Clear();
        Window.Render(0.0, 0.0);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    }

    // Text calls drawn in a colour, in order.
    std::vector<RendCall> TextCalls(const GLColor& Colour) const
    {
        std::vector<RendCall> Out;
        // One entry stands for one drawTexturedQuads call. The tests count these as lines, but a
        // line that mixes atlas glyphs with others takes several calls, as the accented text
        // further down does.
        for (const RendCall& Call : Rend.CallsNamed("drawTexturedQuads"))
            if (SameColour(Call.Color, Colour))
                Out.push_back(Call);
        return Out;
    }

    // The ASCII characters of atlas quads of a font size; '?' for a quad of no ASCII cell.
    static std::string AsciiOf(const std::vector<RendTexturedQuad>& Quads, int Size)
    {
        // Reads text back by searching, for each quad, the printable character whose atlas cell
        // has the same texture coordinates. Size must be the one the line was drawn at, since the
        // lookup is per size. Characters come out in quad order, so right-aligned text reads
        // backwards until the caller reverses or sorts it.
        std::string Out;
        for (const RendTexturedQuad& Q : Quads) {
            char Found = '?';
            for (int c = 32; c < 127 && Found == '?'; ++c) {
                float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
                Text->GetGlyphUV((unsigned char)c, Size, U0, V0, U1, V1);
                // V is compared crosswise: the quad's first V is the cell's second one. The floats
                // are compared exactly, as both sides are expected to come from the same glyph
                // table.
                if (Q.U1 == U0 && Q.U2 == U1 && Q.V1 == V1 && Q.V2 == V0)
                    Found = char(c);
            }
            Out += Found;
        }
        return Out;
    }

    // A line's ink extent from its quads, whatever their order (right-aligned text is laid
    // out from its end).
    static double LineLeft(const RendCall& Line)
    {
        // Starts beyond any coordinate on screen, so the first quad replaces it; LineRight does
        // the same from the other side.
        double X = 1e9;
        for (const RendTexturedQuad& Q : Line.Quads)
            X = std::min(X, double(Q.X1));
        return X;
    }
    static double LineRight(const RendCall& Line)
    {
        double X = -1e9;
        for (const RendTexturedQuad& Q : Line.Quads)
            X = std::max(X, double(Q.X2));
        return X;
    }

    // Status text size: 0.6 x the 22-pixel bar, floored.
    static constexpr int kStatusPx = 13;
    // Looked up at each use through the window's pointer, so it follows the colour the window
    // currently has.
    GLColor StatusText() const { return *Window.pStatusBarTextColor; }

    static tarvik_test::HeadlessGL* GL;
    static text_test::AssetsRoot* Assets;
    static TTF* Text;
    static bool bTextOk;
    // The number is the window's ID. The hover test relies on it: a hover recorded for 7 lights
    // this window's controls, one recorded for 8 does not.
    GLWindow Window{7};
    std::vector<std::string> Log;
};

tarvik_test::HeadlessGL* render::GL = nullptr;
text_test::AssetsRoot* render::Assets = nullptr;
TTF* render::Text = nullptr;
bool render::bTextOk = false;

// ---- Window frame ----------------------------------------------------------------------

TEST_F(render, IconifiedDrawsOnlyTitleStripControlsAndBorder)
{
    Window.bHasStatusBar = true;
    Window.SetStatusBarText("left | right");
    auto* Widget = Window.EmplaceChild<Probe>(1, 1, &Log, &Rend);
    (void)Widget;
    // The pan offset and the delta both move everything.
    App.UiPanOffsetX = 0.1;
    App.UiPanOffsetY = -0.05;
    // The sum of pan offset and Render's own delta: 0.1 + 0.02 across and -0.05 + 0 down. Every
    // coordinate expected below has one of these added, so losing either part shows up as a shift.
    const double OX = 0.12, OY = -0.05;
    const double BX = Window.GetScaledBorderWidthNDCX(), BY = Window.GetScaledBorderWidthNDCY();
    const double TH = Window.GetScaledTitleBarHeight();
    const double BorderPx = Window.GetScaledBorderWidthPx();
    // The sums below rest on these three sizes. In the 1000 x 500 drawable a pixel is 0.002 wide
    // and 0.004 high, so 0.01 across and 0.02 down are both 5 pixels, and the title height of 0.06
    // is 15.
    ASSERT_NEAR(BX, 0.01, 1e-12);
    ASSERT_NEAR(BY, 0.02, 1e-12);
    ASSERT_NEAR(TH, 0.06, 1e-12);

    struct Case
    {
        bool bIconified;
        double ClipBottom, StripBottom, BorderBottom;
        bool bStatusBar;
        size_t WidgetPasses;
    };
    // Shown, the frame reaches the window's foot at -0.5 and the clip one border further.
    // Iconified, the background ends at 0.5 - 0.06 = 0.44, the border line half its width lower
    // and the clip a full border width lower, so the lower line is not cut off. Two widget passes
    // are one render and one overlay.
    const Case Cases[] = {
        {false, -0.5 - BY, -0.5, -0.5, true, 2},
        {true, 0.5 - TH - 2.0 * BorderPx / 500.0, 0.5 - TH, 0.5 - TH - BorderPx / 500.0, false, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.bIconified ? "iconified" : "shown");
        Window.SetIconified(C.bIconified);
        Log.clear();
        Rend.Clear();
        // Render is called directly, not through Draw, because this test needs a delta other than
        // zero.
        Window.Render(0.02, 0.0);
        ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

        const auto Clips = Rend.CallsNamed("PushScissor");
        ASSERT_FALSE(Clips.empty());
        // In the order left, top, right, bottom; y grows upwards, so the top is the larger value.
        // The clip reaches past the frame on each side to leave room for the border.
        const std::vector<double> WantClip = {-0.5 - BX + OX, 0.5 + BY + OY, 0.5 + BX + OX, C.ClipBottom + OY};
        for (size_t k = 0; k < 4; ++k)
            EXPECT_NEAR(Clips[0].Args[k], WantClip[k], 1e-6) << "clip " << k;

        const auto Rects = Rend.CallsNamed("drawRect");
        ASSERT_GE(Rects.size(), 3u);
        // The order of the rectangles matters: the background goes first and the title bar over
        // it, or the background would hide the bar.
        EXPECT_TRUE(SameColour(Rects[0].Color, *Window.pColor));
        EXPECT_NEAR(Rects[0].Args[0], -0.5 + OX, 1e-6);
        EXPECT_NEAR(Rects[0].Args[3], C.StripBottom + OY, 1e-6) << "background";
        EXPECT_TRUE(SameColour(Rects[1].Color, *Window.pTitleBarColor));
        EXPECT_NEAR(Rects[1].Args[1], 0.5 - BY + OY, 1e-6);
        EXPECT_NEAR(Rects[1].Args[3], 0.5 - BY - TH + OY, 1e-6) << "title bar";

        bool bStatus = false;
        // The bar is looked for by colour among all rectangles, as its place in the order is not
        // what is being tested.
        for (const RendCall& R : Rects)
            bStatus = bStatus || SameColour(R.Color, *Window.pStatusBarColor);
        EXPECT_EQ(bStatus, C.bStatusBar);
        EXPECT_EQ(Log.size(), C.WidgetPasses) << "render and overlay passes";

        // Controls: a cross, a box, two chevrons; all 5 pixels wide.
        size_t ControlLines = 0;
        std::vector<RendCall> Border;
        for (const RendCall& Line : Rend.CallsNamed("drawLine")) {
            // The comparison yields 0 or 1, so the sum counts matching lines. Width tells the
            // control symbols, 5 pixels, from the window's border lines, which are gathered
            // separately.
            ControlLines += Line.Args[4] == 5.0f && SameColour(Line.Color, *Window.pBorderColor);
            if (Line.Args[4] == float(BorderPx))
                Border.push_back(Line);
        }
        // Ten lines in all: the cross has two, the box four and each chevron two.
        EXPECT_EQ(ControlLines, 2u + 4u + 2u + 2u);
        ASSERT_EQ(Border.size(), 4u);
        // The left side runs from the bottom up.
        EXPECT_NEAR(Border[3].Args[0], -0.5 + OX, 1e-6);
        EXPECT_NEAR(Border[3].Args[1], C.BorderBottom + OY, 1e-6);
        EXPECT_NEAR(Border[3].Args[3], 0.5 + OY, 1e-6);
    }
}

TEST_F(render, HoveredControlDrawsInTheFocusColourOnlyInItsWindow)
{
    // Symbol lines per control in drawing order: close 2, windowed 4, minimise 2, maximise 2.
    struct Case
    {
        std::uint64_t HoverWindow;
        bool bClose, bWindowed, bMinimize, bMaximize;
        // One flag per symbol line, so the whole drawing order is compared at once. Hovering only
        // maximise, for instance, gives eight zeros and then two ones.
        std::vector<bool> Lit;
    };
    // The last case sets all four hover flags but names window 8. Nothing may light up, which
    // shows that the window ID is checked before the flags.
    const Case Cases[] = {
        {7, false, false, false, true, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},
        {7, true, false, true, false, {1, 1, 0, 0, 0, 0, 1, 1, 0, 0}},
        {7, false, true, false, false, {0, 0, 1, 1, 1, 1, 0, 0, 0, 0}},
        {8, true, true, true, true, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case& C : Cases) {
        App.HoveredTitleControlWindowID = C.HoverWindow;
        App.bHoverClose = C.bClose, App.bHoverWindowed = C.bWindowed;
        App.bHoverMinimize = C.bMinimize, App.bHoverMaximize = C.bMaximize;
        Draw();
        std::vector<bool> Lit;
        // Only the 5-pixel lines are symbols; the border's lines would otherwise add entries and
        // shift the flags.
        for (const RendCall& Line : Rend.CallsNamed("drawLine"))
            if (Line.Args[4] == 5.0f)
                Lit.push_back(SameColour(Line.Color, *Window.pBorderColorFocussed));
        EXPECT_EQ(Lit, C.Lit) << "hovered in window " << C.HoverWindow;
    }
}

// ---- Title -----------------------------------------------------------------------------

TEST_F(render, TooLongTitleDrawsAtEightCutBeforeTheRepaintedControls)
{
    UseText();
    // 300 letters cannot fit in 500 pixels even at the smallest size, so both steps are needed:
    // shrinking to 8 and then cutting.
    Window.SetTitle(std::string(300, 'W'));
    Draw();
    const auto Title = TextCalls(*Window.pTitleBarTextColor);
    ASSERT_EQ(Title.size(), 1u);
    const RendTexturedQuad& First = Title[0].Quads.front();
    // A quad is as large as its character cell, so its size gives away the font size used. The
    // factors 2/500 and 2/1000 turn pixels into window coordinates for each axis.
    EXPECT_NEAR(First.Y2 - First.Y1, 2.0 * Text->GetCellHeight(8) / 500.0, 1e-6);
    EXPECT_NEAR(First.X2 - First.X1, 2.0 * Text->GetCellWidth(8) / 1000.0, 1e-6);

    double MX1, MY1, MX2, MY2, CX1, CY1, CX2, CY2;
    ASSERT_TRUE(Window.GetTitleBarControlRect(GLWindow::TitleBarControlMinimize, MX1, MY1, MX2, MY2));
    ASSERT_TRUE(Window.GetTitleBarControlRect(GLWindow::TitleBarControlClose, CX1, CY1, CX2, CY2));
    // Still too long at 8 px: cut with "..." to end before the controls, clear of the border.
    EXPECT_LE(Title[0].Quads.back().X2, MX1 + 1e-6) << "the title stops before the controls";
    EXPECT_GE(Title[0].Quads.front().X1, Window.X1 + Window.GetScaledBorderWidthNDCX() - 1e-6);
    EXPECT_LT(Title[0].Quads.size(), 300u);

    // The strip over the controls comes after the title and before the control symbols.
    const auto& Calls = Rend.Calls();
    size_t TitleAt = 0, CoverAt = 0, FirstSymbolAt = 0;
    for (size_t i = 0; i < Calls.size(); ++i) {
        const RendCall& C = Calls[i];
        if (C.Name == "drawTexturedQuads" && SameColour(C.Color, *Window.pTitleBarTextColor))
            TitleAt = i;
        // The strip is recognised by its span, from the left edge of minimise to the right edge of
        // close. Colour alone would also match the title bar itself, which starts further left.
        if (C.Name == "drawRect" && SameColour(C.Color, *Window.pTitleBarColor) && std::abs(C.Args[0] - MX1) < 1e-6 &&
            std::abs(C.Args[2] - CX2) < 1e-6)
            CoverAt = i;
        if (C.Name == "drawLine" && C.Args[4] == 5.0f && FirstSymbolAt == 0)
            FirstSymbolAt = i;
    }
    // Zero stands for not found here, which also guards the two order checks below against passing
    // on a missing strip.
    ASSERT_GT(CoverAt, 0u) << "controls strip drawn";
    EXPECT_LT(TitleAt, CoverAt);
    EXPECT_LT(CoverAt, FirstSymbolAt);
}

TEST_F(render, TitleSizeFollowsTitleBarFontPxWithEightTakenAsIs)
{
    UseText();
    struct Case
    {
        int FontPx;
        double BarHeight;
        std::string Title;
        int WantPx;
    };
    // A height of 0.2 is 50 pixels, enough for a 20-pixel font. A height of 0.01 is 2.5 pixels,
    // less than an 8-pixel cell, and still gives 8. A wish of 3 is raised to 8.
    const Case Cases[] = {
        {20, 0.2, "Hi", 20},
        // At 8 or less there is no fit: a bar too low and a title too long still get 8.
        {8, 0.2, "Hi", 8},
        {3, 0.2, "Hi", 8},
        {8, 0.01, std::string(200, 'x'), 8},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.FontPx);
        Window.TitleBarFontPx = C.FontPx;
        Window.TitleBarHeight = C.BarHeight;
        Window.SetTitle(C.Title);
        Draw();
        const auto Title = TextCalls(*Window.pTitleBarTextColor);
        ASSERT_EQ(Title.size(), 1u);
        const RendTexturedQuad& Q = Title[0].Quads.front();
        EXPECT_NEAR(Q.Y2 - Q.Y1, 2.0 * Text->GetCellHeight(C.WantPx) / 500.0, 1e-6);
        EXPECT_NEAR(Q.X2 - Q.X1, 2.0 * Text->GetCellWidth(C.WantPx) / 1000.0, 1e-6);
        const std::string Shown = AsciiOf(Title[0].Quads, C.WantPx);
        // Length picks the check: the two-letter titles must be shown whole, the 200-letter one as
        // a run of x closed by three dots. The run's length is not fixed, only that nothing but x
        // stands before the dots.
        if (C.Title.size() < 100) {
            EXPECT_EQ(Shown, C.Title);
        } else {
            EXPECT_EQ(Shown, std::string(Shown.size() - 3, 'x') + "...") << "too long even at 8: cut";
        }
    }
}

// ---- Status bar ------------------------------------------------------------------------

TEST_F(render, StatusTextCellsSitInTheBarClearOfTheBorders)
{
    UseText();
    Window.bHasStatusBar = true;
    struct Case
    {
        double BarPx;
        int FontPx;
        double BorderPx;
        bool bFields;
    };
    // Set heights that hold their text and ones that do not (12 pixels, or a 20-pixel font in
    // a 22-pixel bar); a thin window border, where the bar's own outline is the foot.
    const Case Cases[] = {
        {22, 0, 20, true}, {22, 0, 20, false}, {20, 0, 20, true}, {36, 0, 20, true},
        {12, 0, 20, true}, {12, 0, 20, false}, {22, 20, 20, true}, {22, 0, 4, true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.BarPx) + " px bar, font " + std::to_string(C.FontPx) + ", border " +
                     std::to_string(C.BorderPx) + (C.bFields ? ", fields" : ", raw text"));
        Window.StatusBarHeightPx = C.BarPx;
        Window.StatusBarFontPx = C.FontPx;
        Window.BorderWidth = C.BorderPx;
        // Fields and raw text are both emptied, so that a case shows only its own text and nothing
        // left over from the one before.
        Window.ClearStatusBarFields();
        Window.sStatusBarText.clear();
        if (C.bFields) {
            Window.SetStatusBarField("l", "Ready", GLWindow::StatusBarAlignLeft, 0);
            Window.SetStatusBarField("r", "gjpqy|", GLWindow::StatusBarAlignRight, 0);
        } else {
            // Written straight into the member. SetStatusBarText would split the text at its "|"
            // into fields, and this case needs the unsplit form.
            Window.sStatusBarText = "Ready gjpqy|";
        }
        Draw();
        double L, T, R, B, TL, TT, TR, TB;
        // The rectangles are read after drawing, because the bar can be taller than its set height
        // when the text needs it.
        ASSERT_TRUE(Window.GetStatusBarRect(L, T, R, B));
        ASSERT_TRUE(Window.GetStatusBarTextRect(TL, TT, TR, TB));
        // Clear of the window border's inner half and of the bar's outline (half of each
        // lies inside its edge); 1000 x 500 pixels.
        const double OutlinePx = Window.GetScaledStatusBarBorderWidthPx();
        // Half a border of BorderPx pixels is BorderPx / 2 x 2/500, hence BorderPx / 500. A
        // 20-pixel border takes 0.04 from the foot. The second check does the same with the bar's
        // outline, which decides when the window border is thin.
        EXPECT_GE(TB, Window.Y2 + C.BorderPx / 500.0 - 1e-9);
        EXPECT_GE(TB, B + OutlinePx / 500.0 - 1e-9);
        EXPECT_LE(TT, T - OutlinePx / 500.0 + 1e-9);
        EXPECT_GE(TL, Window.X1 + C.BorderPx / 1000.0 - 1e-9);
        EXPECT_LE(TR, Window.X2 - C.BorderPx / 1000.0 + 1e-9);

        const int Size = Window.GetStatusBarFontPx();
        const double CellH = 2.0 / 500.0 * Text->GetCellHeight(Size);
        // The bar keeps its set height above the foot unless its text needs more.
        const double ShownPx = std::max(C.BarPx, Text->GetCellHeight(Size) + 0.5 * OutlinePx);
        // Multiplying by 250 turns a height back into pixels, as 500 pixels span two units. A
        // 22-pixel bar is 0.088 high, and 0.088 x 250 = 22. The height is measured from the text
        // area's foot, not from the bar's lower edge.
        EXPECT_NEAR((T - TB) * 250.0, ShownPx, 1e-6);
        const auto Calls = TextCalls(StatusText());
        ASSERT_EQ(Calls.size(), C.bFields ? 2u : 1u);
        for (const RendCall& Call : Calls) {
            for (const RendTexturedQuad& Q : Call.Quads) {
                // Height is taken without sign and the edges through min and max, so the checks
                // hold whichever way up a quad is stored.
                EXPECT_NEAR(std::fabs(Q.Y2 - Q.Y1), CellH, 1e-6);
                EXPECT_GE(std::min(Q.Y1, Q.Y2), TB - 1e-6) << "the cell clear of the foot";
                EXPECT_LE(std::max(Q.Y1, Q.Y2), TT + 1e-6) << "the cell clear of the outline";
                EXPECT_GE(Q.X1, TL - 1e-6);
                EXPECT_LE(Q.X2, TR + 1e-6);
            }
            const RendTexturedQuad& First = Call.Quads.front();
            EXPECT_NEAR(0.5 * (First.Y1 + First.Y2), 0.5 * (TT + TB), 1e-6) << "centred";
        }
    }
}

TEST_F(render, CentreFieldKeepsClearOfLongLeftAndRightFields)
{
    UseText();
    Window.bHasStatusBar = true;
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarTextRect(L, T, R, B));
    // A pixel is 2/1000 wide, so dividing by 1000 gives half the padding value in window
    // coordinates. The other status tests use the same measure.
    const double Pad = Window.GetScaledStatusBarPaddingPx() / 1000.0;
    const double Span = (R - Pad) - (L + Pad);
    const double Cell = 2.0 / 1000.0 * Text->GetCellWidth(kStatusPx);
    // Its region, 0.52 of the padded text area less two paddings, when the others are short.
    const size_t Whole = size_t(std::floor((0.52 * Span - 2.0 * Pad) / Cell));
    struct Case
    {
        std::string Left, Right;
    };
    const std::string Long(100, 'x');
    // The centre text is too long in each case, so it fills whatever region it gets. One long
    // neighbour on either side must narrow it just as two do.
    const Case Cases[] = {{"ab", "cd"}, {Long, Long}, {Long, ""}, {"", Long}};
    for (const Case& C : Cases) {
        SCOPED_TRACE("left " + std::to_string(C.Left.size()) + ", right " + std::to_string(C.Right.size()));
        Window.ClearStatusBarFields();
        Window.SetStatusBarField("l", C.Left, GLWindow::StatusBarAlignLeft, 0);
        Window.SetStatusBarField("c", Long, GLWindow::StatusBarAlignCenter, 0);
        Window.SetStatusBarField("r", C.Right, GLWindow::StatusBarAlignRight, 0);
        Draw();
        // In drawing order: left, centre, right; each one line.
        const auto Calls = TextCalls(StatusText());
        // An empty field draws no call at all, so the count and the centre's place in it depend on
        // which neighbours have text.
        ASSERT_EQ(Calls.size(), 1u + !C.Left.empty() + !C.Right.empty());
        const RendCall& Centre = Calls[C.Left.empty() ? 0 : 1];
        const std::string Shown = AsciiOf(Centre.Quads, kStatusPx);
        ASSERT_GT(Shown.size(), 3u);
        EXPECT_EQ(Shown.substr(Shown.size() - 3), "...");
        if (C.Left.size() < 3 && C.Right.size() < 3) {
            EXPECT_EQ(Shown.size(), Whole);
        } else {
            EXPECT_LT(Shown.size(), Whole) << "narrowed by its long neighbours";
        }
        // A cell apart from the texts beside it.
        if (!C.Left.empty()) {
            EXPECT_GE(LineLeft(Centre), LineRight(Calls.front()) + Cell - 1e-6);
        }
        if (!C.Right.empty()) {
            EXPECT_LE(LineRight(Centre) + Cell, LineLeft(Calls.back()) + 1e-6);
        }
    }
}

TEST_F(render, StatusFieldShowsAtMostThreeLinesAroundTheBarCentre)
{
    UseText();
    Window.bHasStatusBar = true;
    Window.SetStatusBarField("a", "one\ntwo\nthree\nfour", GLWindow::StatusBarAlignLeft, 0);
    Draw();
    const auto Lines = TextCalls(StatusText());
    ASSERT_EQ(Lines.size(), 3u);
    const char* Want[] = {"one", "two", "three"};
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarTextRect(L, T, R, B));
    // Lines lie 1.15 cell heights apart. With three of them the first sits one step above the
    // bar's centre, the second on it and the third one step below; the fourth line of the input is
    // dropped, not squeezed in.
    const double Step = 2.0 / 500.0 * Text->GetCellHeight(kStatusPx) * 1.15;
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(AsciiOf(Lines[i].Quads, kStatusPx), Want[i]);
        const RendTexturedQuad& Q = Lines[i].Quads.front();
        EXPECT_NEAR(0.5 * (Q.Y1 + Q.Y2), 0.5 * (T + B) + (1.0 - double(i)) * Step, 1e-5) << "line " << i;
    }
}

TEST_F(render, LongLoneLeftFieldIsCutWithEllipsisToTheBar)
{
    UseText();
    Window.bHasStatusBar = true;
    Window.SetStatusBarField("a", std::string(100, 'x'), GLWindow::StatusBarAlignLeft, 0);
    Draw();
    const auto Lines = TextCalls(StatusText());
    ASSERT_EQ(Lines.size(), 1u);
    const std::string Shown = AsciiOf(Lines[0].Quads, kStatusPx);
    ASSERT_GT(Shown.size(), 3u);
    EXPECT_LT(Shown.size(), 100u);
    EXPECT_EQ(Shown, std::string(Shown.size() - 3, 'x') + "...");

    // Alone in the bar, the line fills the padded text area (less the padding the right
    // group's text would keep) to its last whole cell.
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarTextRect(L, T, R, B));
    const double Pad = Window.GetScaledStatusBarPaddingPx() / 1000.0;
    const double Left = L + Pad, Span = (R - Pad) - Left;
    // The padding is taken off the right side twice: once for the padded area and once more for
    // the gap that right-aligned text keeps from its edge.
    const double Limit = Left + Span - Pad;
    const double Cell = 2.0 / 1000.0 * Text->GetCellWidth(kStatusPx);
    EXPECT_NEAR(Lines[0].Quads.front().X1, Left, 1e-6);
    EXPECT_LE(Lines[0].Quads.back().X2, Limit + 1e-6);
    // Together with the check above this pins the length exactly: the last cell ends within the
    // limit, and one more would pass it.
    EXPECT_GT(Lines[0].Quads.back().X2 + Cell, Limit);
}

TEST_F(render, StatusGroupsShareTheBarWithoutOverlapping)
{
    UseText();
    Window.bHasStatusBar = true;
    struct Case
    {
        const char* What;
        std::string Left, Centre, Right;
    };
    const Case Cases[] = {
        {"all short", "Ready", "Sort CPU", "12 items"},
        {"long left and right around a short centre", std::string(90, 'l'), "Sort CPU", std::string(90, 'r')},
        {"all long", std::string(90, 'l'), std::string(90, 'c'), std::string(90, 'r')},
        {"legacy text with three parts", "", "", ""},
    };
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarRect(L, T, R, B));
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Window.ClearStatusBarFields();
        if (C.Left.empty()) {
            Window.SetStatusBarText(std::string(70, 'a') + " | " + std::string(70, 'b') + " | " + std::string(70, 'c'));
        } else {
            Window.SetStatusBarField("l", C.Left, GLWindow::StatusBarAlignLeft, 0);
            Window.SetStatusBarField("c", C.Centre, GLWindow::StatusBarAlignCenter, 0);
            Window.SetStatusBarField("r", C.Right, GLWindow::StatusBarAlignRight, 0);
        }
        Draw();
        const auto Lines = TextCalls(StatusText());
        ASSERT_EQ(Lines.size(), 3u);
        float PreviousRight = 0.0f;
        for (size_t i = 0; i < Lines.size(); ++i) {
            // Right-aligned text is laid out from its right end.
            std::vector<RendTexturedQuad> Quads = Lines[i].Quads;
            // Sorted by position, the quads read from left to right for each alignment, and the
            // first and last of them give the line's true ends.
            std::sort(Quads.begin(), Quads.end(),
                      [](const RendTexturedQuad& A, const RendTexturedQuad& B) { return A.X1 < B.X1; });
            const std::string Shown = AsciiOf(Quads, kStatusPx);
            const std::string Whole = i == 0 ? C.Left : i == 1 ? C.Centre : C.Right;
            // Under ten letters means a field that has to survive whole even between long
            // neighbours. An empty Whole belongs to the legacy case, whose three parts are all too
            // long.
            if (!Whole.empty() && Whole.size() < 10) {
                EXPECT_EQ(Shown, Whole) << "a field that fits is shown whole";
            } else {
                EXPECT_EQ(Shown.substr(Shown.size() - 3), "...");
            }
            EXPECT_GE(Quads.front().X1, L - 1e-6);
            EXPECT_LE(Quads.back().X2, R + 1e-6);
            if (i > 0) {
                EXPECT_LT(PreviousRight, Quads.front().X1) << "left of the next field";
            }
            PreviousRight = Quads.back().X2;
        }
    }
}

TEST_F(render, LeftAndRightFieldsShareTheBarWithoutACentre)
{
    UseText();
    Window.bHasStatusBar = true;
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarTextRect(L, T, R, B));
    const double Pad = Window.GetScaledStatusBarPaddingPx() / 1000.0;
    const double Left = L + Pad, Right = R - Pad;
    const double Cell = 2.0 / 1000.0 * Text->GetCellWidth(kStatusPx);
    // Cells both may take together, a cell apart.
    const size_t Room = size_t(std::floor((Right - Left - Pad - Cell) / Cell + 1e-6));
    struct Case
    {
        size_t Left, Right;
        size_t ShownLeft, ShownRight;
    };
    // The shown lengths add up to Room once the texts are too long together. With Room at 58, a
    // 5-letter field beside a 100-letter one leaves 53 cells for the long one, and two long ones
    // get 29 each.
    const Case Cases[] = {
        {5, 6, 5, 6},                             // both whole
        {5, 100, 5, Room - 5},                    // the short one whole, the long one the rest
        {100, 5, Room - 5, 5},
        {100, 100, Room / 2, Room / 2},           // halves
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::to_string(C.Left) + " and " + std::to_string(C.Right) + " cells");
        Window.ClearStatusBarFields();
        Window.SetStatusBarField("l", std::string(C.Left, 'l'), GLWindow::StatusBarAlignLeft, 0);
        Window.SetStatusBarField("r", std::string(C.Right, 'r'), GLWindow::StatusBarAlignRight, 0);
        Draw();
        const auto Lines = TextCalls(StatusText());
        ASSERT_EQ(Lines.size(), 2u);
        const std::string ShownL = AsciiOf(Lines[0].Quads, kStatusPx);
        std::string ShownR = AsciiOf(Lines[1].Quads, kStatusPx);
        // The right field's first quad is its last character, so a cut text is read as "...rrr"
        // and has to be turned round before the dots can be looked for at its end.
        std::reverse(ShownR.begin(), ShownR.end());
        // One cell of slack covers how an odd Room is divided between the two sides.
        EXPECT_NEAR(double(ShownL.size()), double(C.ShownLeft), 1.0);
        EXPECT_NEAR(double(ShownR.size()), double(C.ShownRight), 1.0);
        // Checked in both directions: a shortened field must carry the dots, and one shown whole
        // must not. The shortest field has five letters, so taking the last three is within range.
        EXPECT_EQ(ShownL.size() < C.Left, ShownL.substr(ShownL.size() - 3) == "...");
        EXPECT_EQ(ShownR.size() < C.Right, ShownR.substr(ShownR.size() - 3) == "...");
        EXPECT_NEAR(LineLeft(Lines[0]), Left, 1e-6);
        EXPECT_NEAR(LineRight(Lines[1]), Right - Pad, 1e-6);
        EXPECT_GE(LineLeft(Lines[1]), LineRight(Lines[0]) + Cell - 1e-6) << "a cell apart";
    }
}

// The left part ranked last: the right parts are fitted first and the left part loses its
// middle to the room they leave.
TEST_F(render, RightFirstGroupIsWholeOrLosesWholeTrailingParts)
{
    UseText();
    Window.bHasStatusBar = true;
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarTextRect(L, T, R, B));
    const double Pad = Window.GetScaledStatusBarPaddingPx() / 1000.0;
    const double Left = L + Pad, Right = R - Pad;
    const double Cell = 2.0 / 1000.0 * Text->GetCellWidth(kStatusPx);
    // Cells both sides may take, three apart.
    const int Cells = int(std::floor((R - L - 3.0 * Pad - 3.0 * Cell) / Cell + 1e-6));
    // Parts of seven cells, ten with their separator.
    const auto Parts = [](const std::string& First, int Count) {
        std::vector<std::string> Out = {First};
        for (int i = 0; i < Count; ++i)
            Out.push_back("part " + std::to_string(10 + i));
        return Out;
    };
    const auto Joined = [](const std::vector<std::string>& Parts, size_t Count) {
        std::string Out;
        for (size_t i = 1; i <= Count; ++i)
            Out += (i > 1 ? " | " : "") + Parts[i];
        return Out;
    };
    // With the separators between them, n parts take 10n - 3 cells. At 56 cells, Wide is 33 / 10 =
    // 3 parts, or 27 cells, above the usual share of 21. Kept is 55 / 10 = 5 parts, or 47 cells,
    // which leaves at least four for the left part; a sixth would need 57.
    const int Wide = int(0.6 * Cells) / 10, Kept = (Cells - 4 + 3) / 10;
    ASSERT_GT(Wide * 10 - 3, int(0.38 * Cells)) << "wider than the usual share of a side";
    struct Case
    {
        const char* What;
        std::vector<std::string> Parts;
        size_t ShownParts;
        bool bLeftCut;
    };
    // As long as all the cells for both sides together, so it must give way as soon as anything
    // stands on the right.
    const std::string LongLeft(size_t(Cells), 'l');
    const Case Cases[] = {
        {"wider than a side's share", Parts("connected", Wide), size_t(Wide), false},
        {"longer than the bar", Parts("connected to lobby.example.org", Kept + 3), size_t(Kept), true},
        {"beside a long left part", Parts(LongLeft, Wide), size_t(Wide), true},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // The right parts come in their own order and index 0, the left part, last. That rank is
        // what makes the left part yield to them rather than push them out.
        std::vector<size_t> KeepOrder;
        for (size_t i = 1; i < C.Parts.size(); ++i)
            KeepOrder.push_back(i);
        KeepOrder.push_back(0);
        Window.FitStatusBarParts(C.Parts, KeepOrder);
        Draw();
        const auto Lines = TextCalls(StatusText());
        ASSERT_EQ(Lines.size(), 2u);
        std::vector<std::string> Shown;
        for (const RendCall& Line : Lines) {
            std::vector<RendTexturedQuad> Quads = Line.Quads;
            std::sort(Quads.begin(), Quads.end(),
                      [](const RendTexturedQuad& A, const RendTexturedQuad& B) { return A.X1 < B.X1; });
            Shown.push_back(AsciiOf(Quads, kStatusPx));
        }
        EXPECT_EQ(Shown.back(), Joined(C.Parts, C.ShownParts)) << "whole parts, never cut";
        if (!C.bLeftCut) {
            EXPECT_EQ(Shown.front(), C.Parts[0]);
        } else {
            // It yields, losing its middle.
            const std::string& Cut = Shown.front();
            // The dots must have text on both sides. What stands before them has to be the start
            // of the original and what follows its end, so only the middle was lost.
            const size_t Mark = Cut.find("...");
            ASSERT_NE(Mark, std::string::npos) << Cut;
            ASSERT_LT(Cut.size(), C.Parts[0].size());
            EXPECT_GT(Mark, 0u);
            EXPECT_LT(Mark + 3, Cut.size());
            EXPECT_EQ(C.Parts[0].substr(0, Mark), Cut.substr(0, Mark));
            EXPECT_EQ(C.Parts[0].substr(C.Parts[0].size() - (Cut.size() - Mark - 3)), Cut.substr(Mark + 3));
        }
        EXPECT_NEAR(LineLeft(Lines.front()), Left, 1e-6);
        EXPECT_NEAR(LineRight(Lines.back()), Right - Pad, 1e-6);
        // Three cells, as wide as the " | " between parts, where two ordinary fields keep only one
        // cell apart.
        EXPECT_GE(LineLeft(Lines[1]), LineRight(Lines[0]) + 3.0 * Cell - 1e-6) << "a separator's width apart";
    }
}

TEST_F(render, FittedStatusPartsAreDroppedWholeInTheirKeepOrder)
{
    UseText();
    Window.bHasStatusBar = true;
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarTextRect(L, T, R, B));
    const double Pad = Window.GetScaledStatusBarPaddingPx() / 1000.0;
    const double Cell = 2.0 / 1000.0 * Text->GetCellWidth(kStatusPx);
    // Cells both sides may take, three apart.
    const size_t Room = size_t(std::floor((R - L - 3.0 * Pad - 3.0 * Cell) / Cell + 1e-6));
    // Keeps the length of B, Room - 18, above the 12 cells of A, so the two are of clearly
    // different size in the cases below.
    ASSERT_GT(Room, 30u);
    // A and B do not fit together beside the left part; either does alone, and C with it.
    const std::vector<std::string> Parts = {std::string(4, 'l'), std::string(12, 'a'), std::string(Room - 18, 'b'),
                                            std::string(3, 'c')};
    const std::string A = Parts[1], Bs = Parts[2], C = Parts[3];
    struct Case
    {
        const char* Name;
        std::vector<size_t> KeepOrder;
        std::string Right;
    };
    // The keep order decides who gets room, not where a part is shown. A part that does not fit is
    // passed over and the next is still tried: in the first case B fails after A, yet C gets in.
    // Shown parts stand in their order in Parts.
    const Case Cases[] = {
        {"in order", {1, 2, 3}, A + " | " + C},
        {"B wanted first, shown in its place", {2, 1, 3}, Bs + " | " + C},
        {"C first", {3, 1, 2}, A + " | " + C},
        {"the left part and nonsense indices are no parts", {0, 9, 2}, Bs},
        {"none", {}, ""},
    };
    // Gives the window three fields from plain text first, so the first case also shows that
    // fitted parts replace them.
    Window.SetStatusBarText("left | centre | right");
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Name);
        // The same parts are fitted anew for each case, so an earlier result must not leak into
        // the next; the last case must end with the left part alone.
        Window.FitStatusBarParts(Parts, Each.KeepOrder);
        Draw();
        const auto Lines = TextCalls(StatusText());
        ASSERT_EQ(Lines.size(), Each.Right.empty() ? 1u : 2u) << "the legacy fields are gone";
        EXPECT_EQ(AsciiOf(Lines[0].Quads, kStatusPx), Parts[0]);
        if (Lines.size() == 2) {
            std::string Shown = AsciiOf(Lines[1].Quads, kStatusPx);
            std::reverse(Shown.begin(), Shown.end());
            EXPECT_EQ(Shown, Each.Right);
        }
    }
    // Fitting changes only what is shown; the text set before stays as it was.
    EXPECT_EQ(Window.sStatusBarText, "left | centre | right");
}

TEST_F(render, RecMarkerBlinksEvery24FramesAfterTheWords)
{
    UseText();
    Window.bHasStatusBar = true;
    const GLColor Red(1.0f, 0.14f, 0.14f, 1.0f), Dark(0.02f, 0.02f, 0.02f, 1.0f);
    struct Case
    {
        std::string Text;
        std::uint64_t Frame;
        GLColor Marker;
    };
    // The colour follows the frame number divided by 24: even is red, odd is dark. Frame 47 gives
    // 1 and is still dark, frame 48 gives 2 and is red again, so the cases stand on both sides of
    // a change.
    const Case Cases[] = {
        {"Recording to disk REC", 0, Red},  {"Recording to disk REC", 24, Dark},
        {"Recording to disk REC", 47, Dark}, {"Recording to disk REC", 48, Red},
        {"REC", 24, Dark},                   {"REC", 48, Red},
    };
    double L, T, R, B;
    ASSERT_TRUE(Window.GetStatusBarTextRect(L, T, R, B));
    const double X = L + Window.GetScaledStatusBarPaddingPx() / 1000.0;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text + " at frame " + std::to_string(C.Frame));
        // Raw text without fields: the REC form is drawn only there.
        Window.ClearStatusBarFields();
        Window.sStatusBarText = C.Text;
        Rend.Frame = C.Frame;
        Draw();
        const auto Words = TextCalls(StatusText());
        // Finding exactly one call in the expected colour also proves the phase of the blink: in
        // the other phase this list would be empty.
        const auto Marker = TextCalls(C.Marker);
        ASSERT_EQ(Marker.size(), 1u);
        EXPECT_EQ(AsciiOf(Marker[0].Quads, kStatusPx), "REC");
        if (C.Text == "REC") {
            EXPECT_TRUE(Words.empty()) << "the marker alone";
            EXPECT_NEAR(Marker[0].Quads.front().X1, X, 1e-6);
        } else {
            ASSERT_EQ(Words.size(), 1u);
            // The space before the marker belongs to the words and has a quad of its own, so the
            // marker starts exactly where that quad ends.
            EXPECT_EQ(AsciiOf(Words[0].Quads, kStatusPx), "Recording to disk ");
            EXPECT_NEAR(Marker[0].Quads.front().X1, Words[0].Quads.back().X2, 1e-6) << "right after the words";
        }
    }
}

// ---- Widgets ---------------------------------------------------------------------------

TEST_F(render, HiddenActiveWidgetGetsNeitherPassOverlaysComeLastWithoutClip)
{
    auto* A = Window.EmplaceChild<Probe>(1, 1, &Log, &Rend);
    auto* Hidden = Window.EmplaceChild<Probe>(2, 2, &Log, &Rend);
    auto* C = Window.EmplaceChild<Probe>(3, 3, &Log, &Rend);
    Hidden->bVisible = false;
    // Being active must not bring a hidden widget back into either pass, so this one is both
    // hidden and active.
    Hidden->bActive = true;
    A->SX1 = 0.0, A->SY1 = 0.0, A->SX2 = 0.5, A->SY2 = 0.5;
    C->SX1 = 0.5, C->SY1 = 0.5, C->SX2 = 1.0, C->SY2 = 1.0;
    Draw();
    // The log holds order and clip depth together: all renders come before all overlays, and the
    // overlays run with no clip in force. Depth 1 during a render means that the window's own clip
    // was already taken off before the widget's was set.
    EXPECT_EQ(Log, (std::vector<std::string>{"render 1 clip 1", "render 3 clip 1", "overlay 1 clip 0",
                                             "overlay 3 clip 0"}));
    double X1, Y1, X2, Y2;
    Window.GetChildRectScaling(C, X1, Y1, X2, Y2);
    EXPECT_EQ(C->Rect, (std::vector<double>{X1, Y1, X2, Y2})) << "drawn at its scaled rectangle";
    // Each widget draws under the whole window rectangle.
    const auto Clips = Rend.CallsNamed("PushScissor");
    ASSERT_EQ(Clips.size(), 3u) << "the window's own, then one per drawn widget";
    // These values are exact in float, so the vectors can be compared without tolerance.
    EXPECT_EQ(Clips[1].Args, (std::vector<float>{-0.5f, 0.5f, 0.5f, -0.5f}));
}

TEST_F(render, WindowDebugOverlayShowsEveryWidgetsOverlayAndLeavesTheirFlags)
{
    std::vector<Probe*> Widgets;
    for (int Key = 1; Key <= 3; ++Key) {
        Widgets.push_back(Window.EmplaceChild<Probe>(Key, Key, &Log, &Rend));
        // The three widgets share the width in thirds, side by side, so none of them has an empty
        // rectangle.
        Widgets.back()->SX1 = (Key - 1) / 3.0;
        Widgets.back()->SX2 = Key / 3.0;
    }
    // Only the middle widget has its own flag set. The checks after drawing would catch a window
    // that switches the flags on for its overlay and then leaves them on, or clears them all.
    Widgets[1]->bDebugOverlay = true;
    Window.bDebugOverlay = true;

    struct Case
    {
        bool bFocus, bHover;
        GLColor Outline;
    };
    // Focus and hover each change the colour and together give a fourth one, so all four
    // combinations are needed to tell them apart.
    const Case Cases[] = {
        {false, false, GLColor(1.0f, 0.1f, 1.0f, 1.0f)},
        {true, false, GLColor(0.2f, 1.0f, 0.35f, 1.0f)},
        {false, true, GLColor(0.2f, 1.0f, 1.0f, 1.0f)},
        {true, true, GLColor(1.0f, 0.9f, 0.2f, 1.0f)},
    };
    const GLColor WidgetOutline(0.72f, 0.8f, 0.92f, 0.88f);
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.bFocus ? "focus " : "") + (C.bHover ? "hover" : ""));
        Window.bHasFocus = C.bFocus;
        Window.bHasMouseOver = C.bHover;
        // Switched on before each frame, so that the check afterwards can tell a restored state
        // from one that was simply left off.
        glEnable(GL_DEPTH_TEST);
        Draw();
        EXPECT_EQ(glIsEnabled(GL_DEPTH_TEST), GL_TRUE) << "depth test restored";
        size_t WidgetLines = 0, OuterLines = 0, InnerLines = 0;
        for (const RendCall& Line : Rend.CallsNamed("drawLine")) {
            // Widget outlines are counted by colour, the window's outer outline by width and
            // colour, and its inner one by width alone. Each outline is four lines, so three
            // widgets make twelve.
            WidgetLines += SameColour(Line.Color, WidgetOutline);
            OuterLines += Line.Args[4] == 4.0f && SameColour(Line.Color, C.Outline);
            InnerLines += Line.Args[4] == 1.6f;
        }
        EXPECT_EQ(WidgetLines, 3u * 4u) << "every widget's overlay";
        EXPECT_EQ(OuterLines, 4u);
        EXPECT_EQ(InnerLines, 4u);
        EXPECT_FALSE(Widgets[0]->bDebugOverlay);
        EXPECT_TRUE(Widgets[1]->bDebugOverlay);
        EXPECT_FALSE(Widgets[2]->bDebugOverlay);
    }
    // The context is shared by the whole suite, so the state is set back for the tests that
    // follow.
    glDisable(GL_DEPTH_TEST);
}

// ---- UTF-8 in title and status bar -----------------------------------------------------

TEST_F(render, Utf8TitleAndStatusMeasuredInCellsAndCutAtCharacters)
{
    using GLWindowTextFit::JoinStatusGroup;
    // Cuts keep whole characters and count cells: 17 of the 20 cells, then "...".
    const std::string E = "\xC3\xA9"; // é
    std::string Hundred;
    for (int i = 0; i < 100; ++i)
        Hundred += E;
    std::string Seventeen;
    for (int i = 0; i < 17; ++i)
        Seventeen += E;
    // The dots take three of the 20 cells and leave 17. Each é is one cell but two bytes, so a
    // count in bytes would keep only eight of them.
    EXPECT_EQ(JoinStatusGroup({Hundred}, 20), Seventeen + "...");
    // A wide character that does not fit whole is left out: 5 cells hold two.
    EXPECT_EQ(JoinStatusGroup({"東京都庁舎東京都庁舎"}, 8), "東京...");
    // Four cells for the first part, three for the separator and two for the last make nine, so
    // nothing is cut at the limit itself.
    EXPECT_EQ(JoinStatusGroup({"東京", "都"}, 9), "東京 | 都") << "9 cells fit exactly";

    UseText();
    Window.bHasStatusBar = true;
    // 100 "é" are cut to as many characters as 100 "x" in the same region.
    Window.SetStatusBarField("a", std::string(100, 'x'), GLWindow::StatusBarAlignLeft, 0);
    Draw();
    const auto Ascii = TextCalls(StatusText());
    ASSERT_EQ(Ascii.size(), 1u);
    // Counts every quad of the cut line, the three dots included, which is why three are added to
    // the accented run below.
    const size_t AsciiCells = Ascii[0].Quads.size();
    Window.SetStatusBarField("a", Hundred, GLWindow::StatusBarAlignLeft, 0);
    Draw();
    const auto Accented = TextCalls(StatusText());
    ASSERT_EQ(Accented.size(), 2u) << "a run of é glyphs, then the dots from the atlas";
    EXPECT_EQ(Accented[0].Quads.size() + 3u, AsciiCells);
    EXPECT_EQ(AsciiOf(Accented[1].Quads, kStatusPx), "...");

    // A CJK title is sized by its 12 cells like a 12-letter title, not by its 17 bytes.
    Window.TitleBarHeight = 0.2;
    Window.TitleBarFontPx = 30;
    Window.SetGeometry(-0.469, 0.5, 0.469, -0.5);
    const auto CellOfTitle = [&](const std::string& Title) {
        Window.SetTitle(Title);
        Draw();
        const auto Calls = TextCalls(*Window.pTitleBarTextColor);
        EXPECT_FALSE(Calls.empty());
        // Each title begins with the same bracket, and the width of its cell stands for the font
        // size that was chosen.
        const RendTexturedQuad& Bracket = Calls.front().Quads.front();
        return Bracket.X2 - Bracket.X1;
    };
    const std::string Cjk = "[東京都庁舎]";
    ASSERT_EQ(GLUtf8::DisplayWidth(Cjk), 12);
    ASSERT_EQ(Cjk.size(), 17u);
    const float CjkCell = CellOfTitle(Cjk);
    const float TwelveCell = CellOfTitle("[ABCDEFGHIJ]");
    const float SeventeenCell = CellOfTitle("[ABCDEFGHIJKLMNO]");
    // Guards the comparison below: if 12 and 17 cells led to the same size, counting bytes instead
    // of cells would go unnoticed.
    ASSERT_LT(SeventeenCell, TwelveCell) << "the geometry must make 12 and 17 cells fit at different sizes";
    EXPECT_EQ(CjkCell, TwelveCell);
}

TEST_F(render, TextOfAnyBytesDrawsAndCutsWithinTheInput)
{
    UseText();
    Window.bHasStatusBar = true;
    const std::string Nasty[] = {
        "\xFF\xFE", "\xE6\x9D", std::string("abc\0def", 7), std::string(100, '\xC3'),
        "\xF0\x9F\x98", "ok\xE6\x9D\xB1\xE6\x9DREC", std::string(400, '\x80'),
    };
    for (const std::string& Bytes : Nasty) {
        Window.SetTitle(Bytes);
        Window.SetStatusBarField("a", Bytes, GLWindow::StatusBarAlignLeft, 0);
        // The same bytes twice with a line break between them, so that splitting into lines and
        // right alignment meet them as well.
        Window.SetStatusBarField("b", Bytes + "\n" + Bytes, GLWindow::StatusBarAlignRight, 0);
        Draw();
        Window.ClearStatusBarFields();
        // Drawn once more as raw text without fields, which takes a path of its own. What is
        // checked here is that each frame completes and stays balanced, not what it shows.
        Window.sStatusBarText = Bytes;
        Draw();
    }

    // Cuts of random bytes: every line is a prefix of its input line, with "..." only when
    // cut; valid input stays valid.
    std::uint32_t Seed = 12345;
    const auto Next = [&Seed] {
        Seed = Seed * 1664525u + 1013904223u;
        return Seed >> 24;
    };
    const std::string Pieces[] = {"a", "\xC3\xA9", "\xE6\x9D\xB1", "\xF0\x9F\x98\x80", "\n", "\xCC\x81", "\xFF", "\xE6"};
    for (int Round = 0; Round < 500; ++Round) {
        std::string Input;
        const unsigned Length = Next() % 40;
        for (unsigned i = 0; i < Length; ++i)
            Input += Pieces[Next() % 8];
        // From 4 to 15 cells, so there is always room for the dots and at least one cell more.
        const int MaxCells = 4 + int(Next() % 12);
        const std::string Out = GLWindowTextFit::JoinStatusGroup({Input}, MaxCells);
        const auto InLines = GLWindowTextFit::SplitWindowStatusLines(Input);
        const auto OutLines = GLWindowTextFit::SplitWindowStatusLines(Out);
        // Cutting works line by line and must neither drop nor add one, or the pairs compared
        // below would not belong together.
        ASSERT_EQ(OutLines.size(), InLines.size());
        for (size_t i = 0; i < InLines.size(); ++i) {
            const std::string& Line = OutLines[i];
            const bool bCut = Line != InLines[i];
            // Any difference from the input counts as a cut, and a cut line must be a start of the
            // input followed by the dots. Taking off the last three bytes leaves the part that has
            // to match.
            const std::string Kept = bCut ? Line.substr(0, Line.size() - 3) : Line;
            ASSERT_EQ(InLines[i].compare(0, Kept.size(), Kept), 0) << "a prefix of the input";
            if (bCut) {
                EXPECT_EQ(Line.substr(Line.size() - 3), "...");
                EXPECT_LE(GLUtf8::DisplayWidth(Line), MaxCells);
            }
        }
        // Broken input is only held to the prefix rule. For valid input the cut must not split a
        // character, which would leave an invalid end.
        if (IsValidUtf8(Input)) {
            EXPECT_TRUE(IsValidUtf8(Out)) << "round " << Round;
        }
    }
}

// A status line wrapped at a width: at spaces, a long name cut where the line ends rather
// than moved whole, every line within the width, nothing lost but the spaces at the breaks,
// and a text too long for the lines allowed cut at its end with a mark.
TEST(status_wrap, BreaksAtSpacesCutsLongNamesAtTheLineEndAndMarksWhatDoesNotFit)
{
    struct Case
    {
        std::string Text;
        int MaxCells;
        size_t MaxLines;
        std::vector<std::string> Lines;
    };
    // Six cells, 28 letters and twelve more make 46. The backslash is doubled, so the name holds
    // the visible characters \x0A and no line break.
    const std::string Name = "Fresh/" + std::string(28, 'n') + "\\x0Aline.mp3";
    // In the third case "one two" takes 7 of 9 cells and "three" would make 13; "three four" would
    // be 10, so "four" moves on as well.
    const Case Cases[] = {
        {"Stopped.", 20, 3, {"Stopped."}},
        {"", 20, 3, {""}},
        {"one two three four", 9, 3, {"one two", "three", "four"}},
        {"a   b", 4, 3, {"a", "b"}},
        // A short word goes to the next line whole; a long one fills the line first.
        {"Not enqueued: short.mp3", 20, 3, {"Not enqueued:", "short.mp3"}},
        {"Not enqueued: " + Name,
         20,
         3,
         {"Not enqueued: Fresh/", std::string(20, 'n'), std::string(8, 'n') + "\\x0Aline.mp3"}},
        {"Playing: " + std::string(50, 'x'), 20, 2, {"Playing: " + std::string(11, 'x'), std::string(17, 'x') + "..."}},
        // Cells, not bytes: eight wide characters are sixteen cells.
        {"東京都庁舎東京都 東京", 10, 3, {"東京都庁舎", "東京都", "東京"}},
        {"東京都庁舎東京都", 10, 1, {"東京都..."}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLWindowTextFit::WrapStatusLine(C.Text, C.MaxCells, C.MaxLines), C.Lines) << C.Text;

    // Random texts: lines within the width, and, uncut, the text again but for spaces.
    std::uint32_t Seed = 777;
    const auto Next = [&Seed] {
        Seed = Seed * 1664525u + 1013904223u;
        return Seed >> 24;
    };
    const std::string Pieces[] = {"a", " ", "  ", "\xC3\xA9", "\xE6\x9D\xB1", "bcdefghijklmnopq", "#", "%"};
    const auto NoSpaces = [](std::string Text) {
        Text.erase(std::remove(Text.begin(), Text.end(), ' '), Text.end());
        return Text;
    };
    for (int Round = 0; Round < 500; ++Round) {
        std::string Input;
        // Length is drawn once, in the loop's first clause; in the condition it would be drawn
        // anew on each pass.
        for (unsigned i = 0, Length = Next() % 40; i < Length; ++i)
            Input += Pieces[Next() % 8];
        const int MaxCells = 4 + int(Next() % 30);
        // 1000 lines are more than any input can need: at most 39 pieces of 16 letters make 624
        // characters. No text is cut for lack of lines, and the comparison of the whole text below
        // holds.
        const std::vector<std::string> Lines = GLWindowTextFit::WrapStatusLine(Input, MaxCells, 1000);
        std::string Joined;
        for (size_t i = 0; i < Lines.size(); ++i) {
            EXPECT_LE(GLUtf8::DisplayWidth(Lines[i]), MaxCells) << Input;
            // A break drops its spaces: no line but the first starts with one, none but the
            // last ends with one.
            EXPECT_FALSE(i > 0 && (Lines[i].empty() || Lines[i].front() == ' ')) << Input;
            // A line before the last may not be empty either, so the wrap cannot get by with blank
            // lines.
            EXPECT_FALSE(i + 1 < Lines.size() && (Lines[i].empty() || Lines[i].back() == ' ')) << Input;
            Joined += Lines[i];
        }
        // Spaces are removed on both sides since a break swallows them. Everything else must come
        // back in the same order, which rules out lost, doubled and swapped characters.
        ASSERT_EQ(NoSpaces(Joined), NoSpaces(Input)) << "round " << Round;
    }
}

// A window that wraps its status shows the whole sentence, a "|" in it included, over the
// lines it needs, the bar grown to hold them inside its outline; a short sentence takes the
// one line and the bar's own height again, and the raw text stays as it was set.
TEST_F(render, WrappedStatusShowsTheWholeSentenceInABarGrownToHoldIt)
{
    UseText();
    Window.bHasStatusBar = true;
    double L0, T0, R0, B0;
    // Measured before any text is set: the bar's own height, to which it must return at the end.
    ASSERT_TRUE(Window.GetStatusBarRect(L0, T0, R0, B0));
    // 80 cells in all, too many for one line of this window. The 43-cell name starts at cell 26,
    // so it is the name that gets cut at the first line's end.
    const std::string Words = "Not enqueued (a | cause): new_line_" + std::string(30, 'q') + ".mp3 and 1 more";
    Window.SetStatusBarText(Words);
    // Called after the text is set. Without it the "|" would split the sentence into a left and a
    // right field.
    Window.WrapStatusBarText();
    Draw();
    const auto Lines = TextCalls(StatusText());
    ASSERT_EQ(Lines.size(), 2u) << "500 pixels hold about 60 cells a line";
    EXPECT_EQ(Window.StatusBarTextLines, 2);
    std::string Read;
    for (const RendCall& Line : Lines)
        Read += AsciiOf(Line.Quads, kStatusPx);
    std::string Want = Words;
    // A break may drop spaces, so both texts are compared without them; the "|" must still be
    // there.
    Want.erase(std::remove(Want.begin(), Want.end(), ' '), Want.end());
    Read.erase(std::remove(Read.begin(), Read.end(), ' '), Read.end());
    EXPECT_EQ(Read, Want);
    EXPECT_EQ(Window.sStatusBarText, Words);
    double L, T, R, B, TL, TT, TR, TB;
    ASSERT_TRUE(Window.GetStatusBarRect(L, T, R, B));
    ASSERT_TRUE(Window.GetStatusBarTextRect(TL, TT, TR, TB));
    EXPECT_GT(T, T0) << "the bar grew";
    // The lower edge stays where it was, so the bar grows upwards only.
    EXPECT_DOUBLE_EQ(B, B0);
    for (const RendCall& Line : Lines)
        for (const RendTexturedQuad& Q : Line.Quads) {
            EXPECT_LE(std::max(Q.Y1, Q.Y2), TT + 1e-6);
            EXPECT_GE(std::min(Q.Y1, Q.Y2), TB - 1e-6);
            EXPECT_LE(Q.X2, TR + 1e-6);
        }

    // The same window again with a short text: neither the second line nor the extra height may
    // stay behind from the sentence before.
    Window.SetStatusBarText("Stopped.");
    Window.WrapStatusBarText();
    Draw();
    const auto One = TextCalls(StatusText());
    ASSERT_EQ(One.size(), 1u);
    EXPECT_EQ(AsciiOf(One[0].Quads, kStatusPx), "Stopped.");
    ASSERT_TRUE(Window.GetStatusBarRect(L, T, R, B));
    EXPECT_DOUBLE_EQ(T, T0);
}

// A status text's parts: split at their separator, trimmed, empty ones left out.
TEST(status_parts, SplitAtTheirSeparatorTrimmed)
{
    struct Case
    {
        const char* Text;
        const char* Separator;
        std::vector<std::string> Parts;
    };
    // With two spaces as the separator, "one   two" splits at the first two and trimming removes
    // the third. A text of nothing but separators has no parts, and an empty separator leaves the
    // text whole.
    const Case Cases[] = {
        {"room 12 | battles 60 |  | engines 1", "|", {"room 12", "battles 60", "engines 1"}},
        {"NVIDIA: no device  AMD: not found", "  ", {"NVIDIA: no device", "AMD: not found"}},
        {"one   two", "  ", {"one", "two"}},
        {"  ", "  ", {}},
        {"whole text", "", {"whole text"}},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(GLWindowTextFit::SplitStatusParts(C.Text, C.Separator), C.Parts) << C.Text;
}

} // namespace
