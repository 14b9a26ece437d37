// Drawing on the recording renderer (no text renderer, so the cell size falls back to the
// font size's 0.62 x 1.22): background runs, selection, reverse video, the view background's
// opacity, the scroll bar, the cursor, the grid size from the content area, one SIGWINCH per
// resize (real bash), and the pointer-to-cell mapping and row functions at the band edges.
#include <gtest/gtest.h>

#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "recording_rend.h"
#include "term_draw_calls.h"
#include "term_fixture.h"
#include "term_shell_fixture.h"
#include "tools/terminal_layout_math.h"

namespace {

using tarvik_test::RecordingRend;
using tarvik_test::RendCall;

// A 1000 x 1000 drawable; the view never starts a shell (ShellStartAttempted set).
class RenderRig
{
public:
    RenderRig()
    {
        Screen.Width = 1000;
        Screen.Height = 1000;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pMouse = &Pointer;
        p = &Root;
        T.View.ShellStartAttempted = true;
        T.View.bHasFocus = true;
    }
    ~RenderRig() { p = nullptr; }

    // Renders the view over the rectangle and returns the calls of that frame.
    std::vector<RendCall> Draw(double X1 = -1.0, double Top = 1.0, double X2 = 1.0, double Bottom = -1.0)
    {
        Rend.Clear();
        T.View.Render(X1, Top, X2, Bottom, 0.0, 0.0);
        EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
        return Rend.CallsNamed("drawRect");
    }

    CoreSDL Screen;
    Core Root;
    Mouse Pointer;
    RecordingRend Rend;
    TermFixture T;
};

TEST(render, GridSizeFromTheContentArea)
{
    RenderRig Rig;
    // Cells of 14 x 27 px (22 px font) on a 1200 px wide screen: a content area 1000 px wide
    // less the 48 px scroll bar strip and the 0.02 margin fits 68 columns; 1000 px high, 37 rows.
    Rig.Screen.Width = 1200;
    Rig.Draw(-1.0, 1.0, -1.0 + 2000.0 / 1200.0, -1.0);
    EXPECT_EQ(Rig.T.View.Cols, 68);
    EXPECT_EQ(Rig.T.View.Rows, 37);
    Rig.Draw(-0.1, 0.1, 0.1, 0.0);
    EXPECT_EQ(Rig.T.View.Cols, 20) << "the grid may be wider than the view";
    EXPECT_EQ(Rig.T.View.Rows, 4);
}

TEST(render, BackgroundRunsSelectionAndReverseVideo)
{
    RenderRig Rig;
    Rig.Draw();
    Rig.T.Feed("\x1b[H\x1b[44mabc\x1b[45mde\x1b[m  \x1b[7mR\x1b[m");
    auto Rects = Rig.Draw();
    ASSERT_EQ(WithColour(Rects, AnsiColor(4, false)).size(), 1u) << "three cells of one colour, one rectangle";
    const RendCall Blue = WithColour(Rects, AnsiColor(4, false))[0];
    EXPECT_NEAR(Blue.Args[2] - Blue.Args[0], 3 * Rig.T.View.LastCellWidthNdc, 1e-5);
    EXPECT_EQ(WithColour(Rects, AnsiColor(5, false)).size(), 1u);
    // Reverse video on the default colours: a bright green rectangle.
    ASSERT_EQ(WithColour(Rects, AnsiColor(10, false)).size(), 1u);

    // A selected cell is bright blue whatever its own background.
    Rig.T.View.HaveSelection = true;
    Rig.T.View.SelectionAnchorRow = Rig.T.View.SelectionFocusRow = 0;
    Rig.T.View.SelectionAnchorCol = 1;
    Rig.T.View.SelectionFocusCol = 1;
    Rects = Rig.Draw();
    EXPECT_EQ(WithColour(Rects, AnsiColor(12, false)).size(), 1u);
    EXPECT_EQ(WithColour(Rects, AnsiColor(4, false)).size(), 2u) << "the blue run is split by the selection";
}

TEST(render, ViewBackgroundShowsThroughIndexZero)
{
    RenderRig Rig;
    Rig.T.View.SetBackgroundOpacity(0.5f);
    Rig.Draw();
    Rig.T.Feed("\x1b[H\x1b[40mx\x1b[m");
    const auto Rects = Rig.Draw();
    ASSERT_FALSE(Rects.empty());
    EXPECT_FLOAT_EQ(Rects[0].Color.Alpha, 0.5f) << "the view background";
    GLColor Black = AnsiColor(0, false);
    for (const RendCall& Call : Rects)
        EXPECT_FALSE(SameColour(Call.Color, Black)) << "index 0 without reverse draws no rectangle";
}

TEST(render, CursorOnlyOnTheLiveScreen)
{
    RenderRig Rig;
    const GLColor Cursor(0.85f, 0.95f, 1.0f, 0.95f);
    Rig.Draw();
    Rig.T.View.MoveCursor(Rig.T.View.Rows - 1, 0);
    for (int i = 0; i < 30; ++i)
        Rig.T.Feed("line\r\n");
    EXPECT_EQ(WithColour(Rig.Draw(), Cursor).size(), 1u);
    Rig.T.View.ScrollbackOffset = 5;
    EXPECT_TRUE(WithColour(Rig.Draw(), Cursor).empty()) << "scrolled back";
    Rig.T.Feed("\x1b[?1049h");
    Rig.T.View.ScrollbackOffset = 5;
    EXPECT_EQ(WithColour(Rig.Draw(), Cursor).size(), 1u) << "the alternate screen shows it whatever the offset";
    Rig.T.Feed("\x1b[?25l");
    EXPECT_TRUE(WithColour(Rig.Draw(), Cursor).empty());
}

TEST(render, TheCursorOnTheLastRowStaysInsideTheView)
{
    RenderRig Rig;
    const GLColor Cursor(0.85f, 0.95f, 1.0f, 0.95f);
    // 1000 px high, 37 rows of 27 px: the last row ends 1 px above the bottom.
    Rig.Draw();
    Rig.T.View.MoveCursor(Rig.T.View.Rows - 1, 0);
    const auto Rects = WithColour(Rig.Draw(), Cursor);
    ASSERT_EQ(Rects.size(), 1u);
    const double RowPx = 2.0 * 27.0 / 1000.0, LastRowBottom = 1.0 - Rig.T.View.Rows * RowPx;
    EXPECT_GE(std::min(Rects[0].Args[1], Rects[0].Args[3]), LastRowBottom - 1e-6) << "under the last row";
    EXPECT_LE(std::max(Rects[0].Args[1], Rects[0].Args[3]), LastRowBottom + RowPx) << "above the last row";
}

TEST(render, ScrollBarThumb)
{
    RenderRig Rig;
    const GLColor Thumb(0.12f, 0.52f, 0.68f, 1.0f);
    Rig.Draw();
    Rig.T.View.MoveCursor(Rig.T.View.Rows - 1, 0);
    EXPECT_TRUE(WithColour(Rig.Draw(), Thumb).empty()) << "no bar without scrollback";
    for (int i = 0; i < 2100; ++i)
        Rig.T.Feed("line\r\n");
    ASSERT_EQ(Rig.T.View.Scrollback.size(), 2000u);
    auto Thumbs = WithColour(Rig.Draw(), Thumb);
    ASSERT_EQ(Thumbs.size(), 1u);
    EXPECT_NEAR(Thumbs[0].Args[1] - Thumbs[0].Args[3], 36.0 / 1000.0, 1e-5) << "18 pixels";
    EXPECT_NEAR(Thumbs[0].Args[3], -1.0 + 0.01, 1e-5) << "at the bottom while live";
    Rig.T.View.ScrollbackOffset = 1000;
    Thumbs = WithColour(Rig.Draw(), Thumb);
    ASSERT_EQ(Thumbs.size(), 1u);
    EXPECT_GT(Thumbs[0].Args[3], -0.2);
    EXPECT_LT(Thumbs[0].Args[3], 0.2);
}

TEST(render, MouseToCellAtTheBandEdges)
{
    RenderRig Rig;
    Rig.Draw();
    const GLTerminalView& V = Rig.T.View;
    // 14 x 27 px cells on 1000 x 1000: w 0.028, h 0.054; row 0's band runs 0.18 to 1.22 row
    // heights below the top, row r's r rows further down.
    const double w = V.LastCellWidthNdc, h = V.LastRowHeightNdc;
    ASSERT_NEAR(w, 0.028, 1e-9);
    ASSERT_NEAR(h, 0.054, 1e-9);
    const double Left = -1.0 + 0.01;
    auto Y = [&](double Depth) { return 1.0 - Depth * h; };
    const struct
    {
        const char* Name;
        double X, Y;
        bool Found;
        int Row, Col;
    } kCases[] = {
        {"first cell", Left + 0.5 * w, Y(0.5), true, 0, 0},
        {"left edge of the text", Left, Y(0.5), true, 0, 0},
        {"left of the text", Left - 0.001, Y(0.5), false, 0, 0},
        {"above row 0's band", Left, Y(0.17), false, 0, 0},
        {"top of row 0's band", Left, Y(0.19), true, 0, 0},
        {"two bands overlap: the upper row", Left + 2.5 * w, Y(1.20), true, 0, 2},
        {"below row 0's band", Left, Y(1.23), true, 1, 0},
        {"row 10", Left + 7.9 * w, Y(10.5), true, 10, 7},
        {"last row at the content bottom", Left, -1.0 + 1e-6, true, V.Rows - 1, 0},
        {"below the content", Left, -1.0 - 0.001, false, 0, 0},
        {"right edge of the text", V.LastTextX2, Y(0.5), true, 0, V.Cols - 1},
        {"over the scroll bar", V.LastTextX2 + 0.001, Y(0.5), false, 0, 0},
    };
    for (const auto& Case : kCases) {
        int Row = -7, Col = -7;
        EXPECT_EQ(V.MouseToCell(Case.X, Case.Y, Row, Col), Case.Found) << Case.Name;
        if (Case.Found) {
            EXPECT_EQ(Row, Case.Row) << Case.Name;
            EXPECT_EQ(Col, Case.Col) << Case.Name;
        }
    }
    // Scrolled back, rows are still counted from the top row shown.
    Rig.T.View.ScrollbackOffset = 3;
    int Row = -1, Col = -1;
    ASSERT_TRUE(V.MouseToCell(Left, Y(0.5), Row, Col));
    EXPECT_EQ(Row, 0);
}

TEST(render, AResizeSignalsTheShellOnce)
{
    // The shell counts SIGWINCH in a file; frames at an unchanged size must not add to it.
    struct Installed
    {
        Installed()
        {
            Screen.Width = 1000;
            Screen.Height = 1000;
            Root.pCoreSDL = &Screen;
            Root.pRend = &Rend;
            p = &Root;
        }
        ~Installed() { p = nullptr; }
        CoreSDL Screen;
        RecordingRend Rend;
        Core Root;
    } Scope;
    ShellTerm T;
    T.View.ShellStartAttempted = true;
    const std::string Count = T.Dir / "winch";
    auto Signals = [&]() { return static_cast<int>(tarvik_test::ReadFile(Count).size()); };
    EXPECT_EQ(T.Run("trap 'printf x >> " + Count + "' WINCH; echo set"), "set");

    // A signal that lands while bash finishes its last command has its trap run with the next
    // one, so after each resize a command comes before the count is read.
    T.View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    ASSERT_NE(T.View.Rows, 24);
    EXPECT_EQ(T.Run("echo $(stty size)"), std::to_string(T.View.Rows) + " " + std::to_string(T.View.Cols));
    EXPECT_TRUE(ShellTerm::WaitUntil([&]() { return Signals() >= 1; })) << T.Screen();
    for (int i = 0; i < 5; ++i)
        T.View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    // The shell tells what it knows; by then any further signal would have run its trap.
    EXPECT_EQ(T.Run("echo $(stty size)"), std::to_string(T.View.Rows) + " " + std::to_string(T.View.Cols));
    EXPECT_EQ(Signals(), 1);

    T.View.Render(-1.0, 1.0, 0.0, 0.0, 0.0, 0.0);
    EXPECT_EQ(T.Run("echo $(stty size)"), std::to_string(T.View.Rows) + " " + std::to_string(T.View.Cols));
    EXPECT_TRUE(ShellTerm::WaitUntil([&]() { return Signals() >= 2; }));
    EXPECT_EQ(Signals(), 2) << "one signal per resize";
}

TEST(render, MouseRowsAtTheBandEdges)
{
    // Rows 0.1 high below a top at 1.0: band r from depth r + 0.18 to r + 1.22.
    const struct
    {
        double Y;
        int Row;
    } kCases[] = {
        {1.0, -1},          {1.0 - 0.017, -1}, {1.0 - 0.019, 0}, {1.0 - 0.12, 0},
        {1.0 - 0.121, 0},   {1.0 - 0.123, 1},  {1.0 - 0.2, 1},   {1.0 - 0.4, 3},
        {1.0 - 0.421, 3},   {1.0 - 0.425, -1}, {-5.0, -1},
    };
    for (const auto& Case : kCases)
        EXPECT_EQ(GLTerminalMouseRowFor(1.0, Case.Y, 0.1, 3 + 1), Case.Row) << Case.Y;
    EXPECT_EQ(GLTerminalVisibleRows(1.0, 0.1), 10);
    EXPECT_EQ(GLTerminalVisibleRows(0.99, 0.1), 9);
    EXPECT_EQ(GLTerminalVisibleRows(0.0, 0.1), 0);
    EXPECT_EQ(GLTerminalTextRowTop(0.5, 0.1), 0.5);
}

} // namespace
