// One GLTable frame on the recording renderer: titles, stripes, hover, cell colours,
// selection and edit colours, divider highlights, arrows, caret, one group per primitive,
// per-cell clips, the GL state left behind, and bad content and settings.
#include <GL/gl.h>

#include <chrono>
#include <cmath>
#include <limits>
#include <thread>

#include "table_access.h"
#include "table_fixture.h"
#include "text/ttf.h"
#include "ui/glutf8.h"

namespace {

using table_test::PX;
using table_test::PY;
using widgets_test::RendCall;
using widgets_test::SameColour;

// Each test sets fields or content on a GLTable, draws it, and reads the calls recorded in Rend
// back by name and colour. The colour is what tells a stripe from a hover band or a selection
// fill, so a test's own cell colours must differ from the table's.
class draw : public table_test::TableFixture
{
protected:
    // A 500 x 330 pixel table of 14.5 rows at the centre of the screen.
    void Frame(GLTable& T) { DrawFourteen(T); }

    // Looks at the arguments, points and quads of a call, not at its colour, so a NaN colour
    // channel does not decide the result.
    static bool AllFinite(const RendCall& C)
    {
        for (float V : C.Args)
            if (!std::isfinite(V))
                return false;
        for (float V : C.Points)
            if (!std::isfinite(V))
                return false;
        for (const RendTexturedQuad& Q : C.Quads)
            for (float V : {Q.X1, Q.Y1, Q.X2, Q.Y2, Q.U1, Q.V1, Q.U2, Q.V2})
                if (!std::isfinite(V))
                    return false;
        return true;
    }
};

// kClear differs from the other three by its alpha of 0, which stands for a cell without a fill.
const GLColor kRed(1, 0, 0, 1), kGreen(0, 1, 0, 1), kBlue(0, 0, 1, 1), kClear(1, 1, 1, 0);

TEST_F(draw, NoHeadersShowCol1)
{
    // Three rows and no columns at all; the table still shows one titled column.
    GLTable* T = Make(3, 0);
    Frame(*T);
    const std::vector<RendCall> Titles = TextCalls(*T->pHeaderTextColor);
    ASSERT_EQ(Titles.size(), 1u);
    // The same quads as "Col 1" drawn directly.
    const size_t Quads = Titles[0].Quads.size();
    // The recording is emptied so that the count below holds the direct draw alone. That draw uses
    // the header colour because TextCalls selects by colour.
    Rend.Clear();
    Text->Text3DL("Col 1", 0, 0, 0, T->ResolvedFontPx(), *T->pHeaderTextColor);
    ASSERT_EQ(TextCalls(*T->pHeaderTextColor).size(), 1u);
    EXPECT_EQ(TextCalls(*T->pHeaderTextColor)[0].Quads.size(), Quads);
    // At least the four visible characters give a quad each; without this bound two empty draws
    // would compare equal.
    EXPECT_GE(Quads, 4u);
}

TEST_F(draw, StripesHoverAndCellColours)
{
    GLTable* T = Make(100, 3);
    // Row 10 becomes the first drawn row, so the top of row r lies (r - 10) row heights below the
    // header.
    T->ScrollIndex = 10;
    T->HoverRow = 13;
    // Row 10: red, nothing (alpha 0), green; row 11: blue, then nothing (short row).
    std::vector<std::vector<GLColor>> Colours(12);
    // The outer index is the row of the content, not the position on screen: index 10 is the first
    // drawn row here. Rows 12 to 99 have no entry and so get no fill.
    Colours[10] = {kRed, kClear, kGreen};
    Colours[11] = {kBlue};
    T->SetCellBackgroundColors(Colours);
    Frame(*T);
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();

    // The table's top is 0.66 and y grows upwards. The 40 pixel header comes off first, then rows
    // of 20 pixels: 40 + 14.5 * 20 = 330.
    const double BodyTop = 0.66 - 40 * PY, Rh = 20 * PY;
    // Odd rows 11 .. 23 of the 15 drawn rows (10 .. 24), row 13 in the hover colour.
    const auto Alt = CallsIn("drawRect", *T->pRowAltColor);
    // Rows 11 to 23 hold seven odd numbers, and the hovered row 13 leaves six. So Alt[0] is row
    // 11, Alt[1] is row 15 with its top 5 rows down, and Alt[5] is row 23 with its bottom 14 rows
    // down.
    ASSERT_EQ(Alt.size(), 6u);
    EXPECT_NEAR(Alt[0].Args[1], BodyTop - 1 * Rh, 1e-6);
    EXPECT_NEAR(Alt[1].Args[1], BodyTop - 5 * Rh, 1e-6);
    EXPECT_NEAR(Alt[5].Args[3], BodyTop - 14 * Rh, 1e-6);
    const auto Hover = CallsIn("drawRect", *T->pRowHoverColor);
    ASSERT_EQ(Hover.size(), 1u);
    EXPECT_NEAR(Hover[0].Args[1], BodyTop - 3 * Rh, 1e-6);

    // Cell fills between the column edges over the row band, drawn after the stripes.
    const double ColW = 1.0 / 3;
    // The count is asserted before element 0 is taken, as an empty result would be read out of
    // range.
    ASSERT_EQ(CallsIn("drawRect", kRed).size(), 1u);
    const RendCall Red = CallsIn("drawRect", kRed)[0];
    EXPECT_NEAR(Red.Args[0], -0.5, 1e-6);
    EXPECT_NEAR(Red.Args[2], -0.5 + ColW, 1e-6);
    EXPECT_NEAR(Red.Args[1], BodyTop, 1e-6);
    ASSERT_EQ(CallsIn("drawRect", kGreen).size(), 1u);
    EXPECT_NEAR(CallsIn("drawRect", kGreen)[0].Args[0], -0.5 + 2 * ColW, 1e-6);
    ASSERT_EQ(CallsIn("drawRect", kBlue).size(), 1u);
    EXPECT_TRUE(CallsIn("drawRect", kClear).empty());
    // The stripe of row 11 stays under its unfilled cells.
    EXPECT_NEAR(Alt[0].Args[0], -0.5, 1e-6);
    // A stripe is one rectangle over the full table width, not one for each cell.
    EXPECT_NEAR(Alt[0].Args[2], 0.5, 1e-6);
}

TEST_F(draw, SelectionAndEditColours)
{
    GLTable* T = Make(20, 3);
    // The corners are given end first, so the table has to put them in order itself.
    T->SetSelectionRange(2, 2, 1, 0); // rows 1..2, columns 0..2
    T->bCellEditMode = true;
    T->EditRow = 2;
    T->EditCol = 1;
    T->EditBuffer = "x";
    Frame(*T);
    // Two rows of three columns are six cells; the edited cell (2, 1) takes the edit colour
    // instead, which leaves five.
    EXPECT_EQ(CallsIn("drawRect", *T->pCellSelectedColor).size(), 5u);
    const auto Edit = CallsIn("drawRect", *T->pCellEditColor);
    ASSERT_EQ(Edit.size(), 1u);
    double X1, YT, X2, YB;
    ASSERT_TRUE(T->GetCellRect(2, 1, X1, YT, X2, YB));
    EXPECT_NEAR(Edit[0].Args[0], X1, 1e-6);
    EXPECT_NEAR(Edit[0].Args[1], YT, 1e-6);
    EXPECT_NEAR(Edit[0].Args[2], X2, 1e-6);
    EXPECT_NEAR(Edit[0].Args[3], YB, 1e-6);
    // The row-selected colour is the owner's; the table does not draw it.
    EXPECT_TRUE(CallsIn("drawRect", *T->pRowSelectedColor).empty());

    // A range the owner set past the content is clamped where drawn; scrolled out rows are
    // not drawn.
    T->bCellEditMode = false;
    // The fields are written directly because this range is meant to bypass SetSelectionRange.
    T->SelStartRow = 0;
    T->SelStartCol = 1;
    T->SelEndRow = 500;
    T->SelEndCol = 9;
    T->ScrollIndex = 3;
    Frame(*T);
    // From row 3 on, 15 rows are drawn, and columns 1 to 9 shrink to 1 and 2, so 30 cells are
    // filled.
    EXPECT_EQ(CallsIn("drawRect", *T->pCellSelectedColor).size(), 15u * 2u);
}

TEST_F(draw, DividerHighlight)
{
    GLTable* T = Make(5, 3);
    // Both colours are literals that must equal the ones the table draws with; if they change
    // there, the counts here drop to 0.
    const GLColor Hover(0.9f, 0.92f, 0.98f, 0.95f), Drag(1.0f, 0.95f, 0.35f, 1.0f);
    struct Case
    {
        int Hovered, Dragged;
        size_t HoverLines, DragLines;
    };
    // Divider k is the left edge of column k, and -1 means none. In the second case dragging 1
    // hides the hover on 2. Dividers 0 and 3 are the outer sides of three columns and get no
    // highlight.
    for (const Case& C : {Case{1, -1, 1, 0}, Case{2, 1, 0, 1}, Case{0, -1, 0, 0}, Case{3, -1, 0, 0}})
    {
        GLTableTestAccess::HoverDivider(*T, C.Hovered);
        GLTableTestAccess::DragDivider(*T, C.Dragged);
        Frame(*T);
        const auto H = CallsIn("drawLine", Hover), D = CallsIn("drawLine", Drag);
        ASSERT_EQ(H.size(), C.HoverLines) << C.Hovered << " " << C.Dragged;
        ASSERT_EQ(D.size(), C.DragLines) << C.Hovered << " " << C.Dragged;
        const std::vector<RendCall>& Line = H.empty() ? D : H;
        if (Line.empty())
            continue;
        // The dragged divider wins over the hovered one: for {2, 1} the line is expected at -0.5 +
        // 1/3, not at -0.5 + 2/3.
        const int Index = C.Dragged >= 0 ? C.Dragged : C.Hovered;
        EXPECT_EQ(Line[0].Args[4], C.Dragged >= 0 ? 3.0f : 2.0f);
        EXPECT_NEAR(Line[0].Args[0], -0.5 + Index / 3.0, 1e-6);
        EXPECT_NEAR(Line[0].Args[1], 0.66, 1e-6);
        // The highlight covers the header band only, from the top down 40 pixels.
        EXPECT_NEAR(Line[0].Args[3], 0.66 - 40 * PY, 1e-6);
    }
    // With resizing off, a hovered divider index that is still set must draw nothing.
    T->bResizableColumns = false;
    GLTableTestAccess::HoverDivider(*T, 1);
    GLTableTestAccess::DragDivider(*T, -1);
    Frame(*T);
    EXPECT_TRUE(CallsIn("drawLine", Hover).empty());
}

TEST_F(draw, ColumnLinesScrolledOutAreNotDrawn)
{
    GLTable* T = Make(5, 4);
    // The fractions add up to 2, so the columns are twice as wide as the table and there is
    // something to scroll.
    T->SetColumnFractions({0.5, 0.5, 0.5, 0.5});
    T->ScrollXPx = 400.0; // 0.8 of the 1.0 wide table: edge 1 lies left of it
    GLTableTestAccess::HoverDivider(*T, 1);
    Frame(*T);
    // Edges at -0.8, -0.3, 0.2: the first outside, the others inside.
    const auto Lines = CallsIn("drawLine", *T->pGridColor);
    size_t Vertical = 0;
    // Equal x at both ends marks a column line; the row lines share the grid colour and are
    // skipped.
    for (const RendCall& L : Lines)
        if (L.Args[0] == L.Args[2])
        {
            ++Vertical;
            EXPECT_GE(L.Args[0], -0.5f);
            EXPECT_LE(L.Args[0], 0.5f);
        }
    EXPECT_EQ(Vertical, 2u);
    // The hovered divider 1 lies at -0.8, left of the table, so its highlight is left out as well.
    EXPECT_TRUE(CallsIn("drawLine", GLColor(0.9f, 0.92f, 0.98f, 0.95f)).empty());
}

TEST_F(draw, ArrowsPointUpOnTheExpandedRow)
{
    GLTable* T = Make(4, 3);
    T->DateColumn = 1;
    T->DropdownColumn = 2;
    T->ExpandedDateRow = 2;
    T->ExpandedDropdownRow = 3;
    Frame(*T);
    const auto Arrows = CallsIn("drawTriangles", GLColor(1.0f, 0.95f, 0.25f, 1.0f));
    ASSERT_EQ(Arrows.size(), 8u); // two columns in four rows
    for (size_t k = 0; k < Arrows.size(); ++k)
    {
        // Arrows come row by row, the date column before the dropdown column: k = 5 is row 2,
        // column 2.
        const int Row = int(k / 2), Col = 1 + int(k % 2);
        const bool bUp = (Col == 1 && Row == 2) || (Col == 2 && Row == 3);
        // Points holds x and y of three corners: the two ends of the base, left then right, and
        // then the apex.
        const std::vector<float>& P = Arrows[k].Points;
        ASSERT_EQ(P.size(), 6u);
        // Apex above the base when up, below when down; at the cell's right.
        EXPECT_EQ(P[5] > P[1], bUp) << Row << "," << Col;
        const double Right = -0.5 + (Col + 1) / 3.0;
        // A fifth of the column is about 0.067, so the cap of 0.028 applies. In column 1 the right
        // edge is 0.1667 and the apex is expected at 0.1667 - 0.0154 = 0.1513.
        const double A = std::min(0.2 / 3.0, 28.0 / 1000.0);
        EXPECT_NEAR(P[4], Right - 0.55 * A, 1e-6);
        EXPECT_NEAR(P[2] - P[0], A, 1e-6);
    }
}

TEST_F(draw, OneGroupPerPrimitiveAndNoneWhenRefused)
{
    GLTable* T = Make(30, 4);
    T->DateColumn = 0;
    T->SetSelectionSingle(1, 1);
    Frame(*T);
    ASSERT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    const std::vector<RendCall>& Calls = Rend.Calls();
    size_t Primitives = 0;
    for (size_t i = 0; i < Calls.size(); ++i)
    {
        const std::string& N = Calls[i].Name;
        if (N != "drawRect" && N != "drawLine" && N != "drawTriangles")
            continue;
        ++Primitives;
        // DrawAt's group, then the primitive's own.
        EXPECT_EQ(Calls[i].GroupDepth, 2) << i;
        // Both neighbours are read below; at i = 0 the unsigned i - 1 would wrap round.
        ASSERT_GT(i, 0u);
        ASSERT_LT(i + 1, Calls.size());
        EXPECT_EQ(Calls[i - 1].Name, "beginFrame") << i;
        EXPECT_EQ(Calls[i + 1].Name, "endFrame") << i;
    }
    // Shows that the loop really met primitives; with none recorded its checks would pass unseen.
    EXPECT_GT(Primitives, 30u);

    Rend.Clear();
    // More refusals than one frame can use up, so no group of this frame opens.
    Rend.FailNextBeginFrames(100000);
    // Render is called directly because DrawAt opens a group of its own around the table.
    T->Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    for (const char* Name : {"drawRect", "drawLine", "drawTriangles", "drawTexturedQuads"})
        EXPECT_EQ(Rend.Count(Name), 0u) << Name;
    EXPECT_TRUE(Rend.IsBalanced()) << Rend.ErrorText();
    // Takes back the refusals that are left, so that groups open again on Rend.
    Rend.FailNextBeginFrames(0);
}

TEST_F(draw, EachTextUnderItsCellClip)
{
    GLTable* T = Make(30, 3);
    T->ScrollIndex = 4;
    T->SetColumnFractions({0.5, 0.5, 0.5});
    // 60 of 500 pixels move the columns left by 0.12: column 0 starts at -0.62 and column 2 ends
    // at 0.88, so both are cut while all three stay visible.
    T->ScrollXPx = 60;
    Frame(*T);
    std::vector<std::vector<float>> Clips;
    std::vector<float> Last;
    size_t Texts = 0;
    for (const RendCall& C : Rend.Calls())
    {
        // The latest PushScissor is the clip in force for a text, since the depth of 1 checked
        // below rules out nesting.
        if (C.Name == "PushScissor")
            Last = C.Args;
        if (C.Name == "drawTexturedQuads" && SameColour(C.Color, *T->pTextColor))
        {
            ++Texts;
            EXPECT_EQ(C.ScissorDepth, 1);
            Clips.push_back(Last);
        }
    }
    // 15 drawn rows of three cells, the last one cut.
    ASSERT_EQ(Texts, 45u);
    double X1, YT, X2, YB;
    // Clips run row by row with three a row, so the index is (row - 4) * 3 + column: 0 is cell (4,
    // 0) and 5 is cell (5, 2).
    ASSERT_TRUE(T->GetCellRect(4, 0, X1, YT, X2, YB));
    EXPECT_NEAR(Clips[0][0], X1, 1e-6);
    EXPECT_NEAR(Clips[0][1], YT, 1e-6);
    EXPECT_NEAR(Clips[0][2], X2, 1e-6);
    EXPECT_NEAR(Clips[0][3], YB, 1e-6);
    ASSERT_TRUE(T->GetCellRect(5, 2, X1, YT, X2, YB));
    EXPECT_NEAR(Clips[5][0], X1, 1e-6);
    EXPECT_NEAR(Clips[5][2], X2, 1e-6);
    EXPECT_NEAR(Clips[5][2], 0.5, 1e-6); // cut by the table's right side
    // The header titles too, inside the header band.
    for (const RendCall& C : TextCalls(*T->pHeaderTextColor))
        EXPECT_EQ(C.ScissorDepth, 1);
    EXPECT_EQ(Rend.Count("PushScissor"), Rend.Count("PopScissor"));
    // The stencil is set up once for the frame, however many cells are clipped.
    EXPECT_EQ(Rend.Count("DefineStencil"), 1u);
}

TEST_F(draw, CaretStandsAfterWholeCharacters)
{
    GLTable* T = Make(3, 2);
    T->bCellEditMode = true;
    T->EditRow = 0;
    T->EditCol = 0;
    T->EditBuffer = "\xE2\x82\xAC"; // one character, three bytes
    // The position counts bytes, so 3 is the end of the single character. The caret must then
    // stand one cell width in, not three.
    T->EditCaretPos = 3;
    const GLColor Caret(1.0f, 0.98f, 0.35f, 1.0f);
    // The caret blinks at 500 ms; a frame in each half of a second finds it.
    std::vector<RendCall> Lines;
    // The sleep is shorter than a blink phase, so frames at about 0, 300 and 600 ms cannot all
    // fall into one hidden phase.
    for (int Try = 0; Try < 4 && Lines.empty(); ++Try)
    {
        if (Try)
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Frame(*T);
        Lines = CallsIn("drawLine", Caret);
    }
    ASSERT_EQ(Lines.size(), 1u);
    const double Cw = std::max(Text->GetCellWidth(T->ResolvedFontPx()), 1) * 2.0 / 1000.0;
    // A pixel is 2/1000 wide here, so this is half of ColPaddingPx: the text starts after the left
    // half of the padding.
    const double Start = -0.5 + T->ColPaddingPx / 1000.0;
    EXPECT_NEAR(Lines[0].Args[0], Start + 1 * Cw, 1e-6);
    EXPECT_EQ(Lines[0].Args[4], 2.0f);
    double X1, YT, X2, YB;
    ASSERT_TRUE(T->GetCellRect(0, 0, X1, YT, X2, YB));
    // The caret is one pixel shorter than the cell at either end.
    EXPECT_NEAR(Lines[0].Args[1], YT - PY, 1e-6);
    EXPECT_NEAR(Lines[0].Args[3], YB + PY, 1e-6);
    EXPECT_EQ(TextCalls(*T->pTextColor).size(), 6u); // the buffer in place of the cell

    // The frame of the caret's next turn is asked for by the edge, within half a second, and
    // none once editing ends.
    Rend.ConsumeDamage();
    // The damage was consumed just before, so the deadline read next was set by this frame.
    Frame(*T);
    const long long Due = Rend.MsUntilTimedDamage(Rend::Clock::now());
    EXPECT_GE(Due, 0);
    EXPECT_LE(Due, 500);
    T->bCellEditMode = false;
    Rend.ConsumeDamage();
    Frame(*T);
    // -1 means that no timed frame is pending.
    EXPECT_EQ(Rend.MsUntilTimedDamage(Rend::Clock::now()), -1);
}

TEST_F(draw, GLStateAsBeforeTheFrame)
{
    GLTable* T = Make(10, 2);
    // Run with the scissor test on and off, because the table must bring back the state it found,
    // not a fixed one.
    for (bool bScissor : {true, false})
    {
        glEnable(GL_DEPTH_TEST);
        glDisable(GL_STENCIL_TEST);
        if (bScissor)
            glEnable(GL_SCISSOR_TEST);
        else
            glDisable(GL_SCISSOR_TEST);
        // A box unlike the table's own area, so a box left behind by the frame would show.
        glScissor(3, 4, 50, 40);
        Frame(*T);
        EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
        EXPECT_FALSE(glIsEnabled(GL_STENCIL_TEST));
        EXPECT_EQ(glIsEnabled(GL_SCISSOR_TEST) == GL_TRUE, bScissor);
        GLint Box[4] = {};
        glGetIntegerv(GL_SCISSOR_BOX, Box);
        EXPECT_EQ((std::vector<int>{Box[0], Box[1], Box[2], Box[3]}), (std::vector<int>{3, 4, 50, 40}));
        EXPECT_GE(Rend.Count("flushFrame"), 2u);
        EXPECT_GE(Rend.Count("invalidateGLStateCache"), 2u);
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
}

TEST_F(draw, BadContentAndSettingsDrawFinite)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    GLTable* T = Make(0, 3);
    GLTableModel::RowList Rows = {
        {"\xFF\xFE\xC3", "\xE2\x82", std::string(100000, 'W')},
        {"one"},
        {"a", "b", "c", "d", "e", "f"},
        {},
    };
    T->SetRows(Rows);
    // The dropdown column 7 and the caret at 99 lie past the three columns and the two byte
    // buffer; the rows are broken UTF-8, too short, too long and empty.
    T->DateColumn = 2;
    T->DropdownColumn = 7;
    T->bCellEditMode = true;
    T->EditRow = 0;
    T->EditCol = 0;
    T->EditBuffer = "\xF0\x9F";
    T->EditCaretPos = 99;
    T->SetSelectionRange(0, 0, 3, 2);
    T->HoverRow = 1;
    std::vector<std::vector<GLColor>> Colours = {{GLColor(float(NaN), 1, 1, 1)}, {}, {kRed, kRed, kRed, kRed}};
    T->SetCellBackgroundColors(Colours);

    struct Setting
    {
        const char* Name;
        void (*Apply)(GLTable&);
    };
    const std::vector<Setting> Settings = {
        {"plain", [](GLTable&) {}},
        {"NaN fractions", [](GLTable& t) { t.SetColumnFractions({std::nan(""), -1.0, std::nan("")}); }},
        {"huge fractions", [](GLTable& t) { t.SetColumnFractions({1e300, 1e300, 1e300}); }},
        {"row height 10000", [](GLTable& t) { t.RowHeightPx = 10000.0; }},
        {"NaN metrics",
         [](GLTable& t) {
             t.HeaderRatio = std::nan("");
             t.HeaderHeightPx = std::nan("");
             t.RowHeightPx = std::nan("");
             t.ColPaddingPx = std::nan("");
             t.BorderWidth = std::nan("");
             t.MinColumnWidthPx = std::nan("");
         }},
        {"infinite metrics",
         [](GLTable& t) {
             t.HeaderHeightPx = std::numeric_limits<double>::infinity();
             t.ColPaddingPx = -std::numeric_limits<double>::infinity();
             t.ScrollXPx = std::numeric_limits<double>::infinity();
             t.MinColumnWidthPx = std::numeric_limits<double>::infinity();
             t.FontPx = 1 << 30;
         }},
        {"negative everything",
         [](GLTable& t) {
             t.ScrollIndex = -5;
             t.PreferredVisibleRows = -3;
             t.FontPx = -7;
             t.BorderWidth = -4;
         }},
    };
    // The settings pile up on one table and are not reset between turns: the NaN row height is
    // still there when the infinite and the negative values are applied.
    for (const Setting& S : Settings)
    {
        S.Apply(*T);
        // The rectangles are a plain one, one without any area, one with NaN and infinite sides,
        // and one a trace taller than the first. Seven settings make 28 draws.
        for (const double* R : {(const double[4]){-0.5, 0.5, 0.5, -0.5}, (const double[4]){0.2, 0.2, 0.2, 0.2},
                                (const double[4]){NaN, 0.5, Inf, -0.5}, (const double[4]){-0.5, 0.5, 0.5, -0.5001}})
        {
            DrawAt(*T, R[0], R[1], R[2], R[3]);
            EXPECT_TRUE(Rend.IsBalanced()) << S.Name << " " << Rend.ErrorText();
            for (const RendCall& C : Rend.Calls())
                EXPECT_TRUE(AllFinite(C)) << S.Name << ": " << C.Name;
        }
    }

    // Without a renderer, a core or text, nothing breaks.
    Rend.pTTF = nullptr;
    DrawAt(*T, -0.5, 0.5, 0.5, -0.5);
    EXPECT_EQ(Rend.Count("drawTexturedQuads"), 0u);
    EXPECT_EQ(Rend.Count("drawTriangles"), 0u);
    // Without text the glyphs and the arrows are gone, but the fills are still drawn.
    EXPECT_GT(Rend.Count("drawRect"), 0u);
    Core* Saved = p;
    Saved->pRend = nullptr;
    T->Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    p = nullptr;
    T->Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    // The core must be back in p before the renderer is put back through it on the next line.
    p = Saved;
    p->pRend = &Rend;
}

TEST_F(draw, NothingBeforeInitOrAfterDestroy)
{
    // Built without the fixture's Make so that Init has not run; columns and rows can be set
    // before it.
    GLTable Loose(5);
    Loose.SetColumns({"a"});
    Loose.SetRows(table_test::Grid(3, 1));
    Rend.Clear();
    Loose.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_TRUE(Rend.Calls().empty());
    ASSERT_TRUE(Loose.Init());
    Loose.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    // The content given before Init is kept and drawn once Init has run.
    EXPECT_FALSE(Rend.Calls().empty());
    Loose.Destroy();
    // Destroy clears the colour pointers, so the Render below has to return before it reads them.
    EXPECT_EQ(Loose.pBackColor, nullptr);
    Rend.Clear();
    Loose.Render(-0.5, 0.5, 0.5, -0.5, 0, 0);
    EXPECT_TRUE(Rend.Calls().empty());
}

} // namespace
