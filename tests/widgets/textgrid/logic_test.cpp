// The text grid's logic without a renderer: wrapping, the lookups between cursor, cells,
// pointer and text, the byte-wise moves with their preferred column, selection, editing,
// scrolling and the attached bars, and the geometry setters.
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "textgrid_access.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

namespace {

using A = GLTextAccess;
using Range = std::pair<size_t, size_t>;

// A grid of Cols columns and Rows rows over NDC x 0..1, y 1..0, holding Text.
void Fill(GLText& T, int Cols, const std::string& Text, int Rows = 4)
{
    // Geometry comes first because the setters only store numbers, while SetText wraps with the
    // column count it finds. With SetText first, the rows would be cut for the old width.
    T.SetFromLX1LX2_NumCols(0.0, 1.0, Cols);
    T.SetFromLY1LY2_NumRows(1.0, 0.0, Rows);
    T.SetText(Text);
}

std::vector<std::string> RowTexts(const GLText& T)
{
    std::vector<std::string> Out;
    for (int r = 0; r < T.WrappedRowCount; ++r)
        Out.push_back(A::RowText(T, r));
    return Out;
}

std::vector<Range> Ranges(const GLText& T)
{
    // Spans are half-open byte ranges. The newline that ends a row lies in neither neighbour's
    // span: "abc\n" gives 0..3 and 4..4, skipping byte 3.
    std::vector<Range> Out;
    for (size_t r = 0; r < T.RowStart.size(); ++r)
        Out.emplace_back(T.RowStart[r], T.RowEnd[r]);
    return Out;
}

std::pair<int, int> CursorCell(const GLText& T)
{
    // No case expects -1, so a lookup that leaves its outputs unwritten shows up as a mismatch.
    int Row = -1, Col = -1;
    A::Cell(T, Row, Col);
    return {Row, Col};
}

TEST(logic, WrapsAtBreaksHardAndAtNewlines)
{
    struct Case
    {
        int Cols;
        std::string Text;
        std::vector<std::string> Rows;
        std::vector<Range> Spans;
    };
    // Rows break after the last space that fits, and the space stays on the upper row. A word
    // longer than the row is cut at the column count: with 3 columns "a bcdef" first breaks after
    // "a ", then "bcdef" has no space and splits into "bcd" and "ef".
    const std::vector<Case> Cases = {
        // The space overflows "hello" with no break before it; then the leading space is the break.
        {5, "hello world", {"hello", " ", "world"}, {{0, 5}, {5, 6}, {6, 11}}},
        {6, "hello world", {"hello ", "world"}, {{0, 6}, {6, 11}}},
        {3, "a bcdef", {"a ", "bcd", "ef"}, {{0, 2}, {2, 5}, {5, 7}}},
        {3, "abc\n", {"abc", ""}, {{0, 3}, {4, 4}}},
        // A carriage return takes no cell and ends no row; it stays inside the row's range.
        {4, "a\r\nb", {"a", "b"}, {{0, 2}, {3, 4}}},
        {4, "a\rb", {"ab"}, {{0, 3}}},
        {5, "", {""}, {{0, 0}}},
        {2, "a\tbc", {"a\t", "bc"}, {{0, 2}, {2, 4}}},
        {1, "ab", {"a", "b"}, {{0, 1}, {1, 2}}},
        {4, "\n\n", {"", "", ""}, {{0, 0}, {1, 1}, {2, 2}}},
        // Bytes of 128 and above are cells like any other.
        {3, "\xC3\xA9t\xC3\xA9", {"\xC3\xA9t", "\xC3\xA9"}, {{0, 3}, {3, 5}}},
    };
    for (const Case& C : Cases) {
        GLText T;
        Fill(T, C.Cols, C.Text);
        EXPECT_EQ(RowTexts(T), C.Rows) << C.Cols << " '" << C.Text << "'";
        EXPECT_EQ(Ranges(T), C.Spans) << C.Cols << " '" << C.Text << "'";
        // The grid holds every wrapped row, not just the 4 visible ones that Fill asks for: "hello
        // world" in 5 columns makes 3 x 5 = 15 cells.
        EXPECT_EQ(T.GridChars.size(), C.Rows.size() * size_t(C.Cols));
        EXPECT_EQ(T.GridTextIndex.size(), C.Rows.size() * size_t(C.Cols));
        // Empty cells are spaces with index -1.
        for (size_t i = 0; i < T.GridTextIndex.size(); ++i) {
            // Checked in one direction only, since a real space in the text also shows as ' ' but
            // carries its byte index.
            if (T.GridTextIndex[i] < 0) {
                EXPECT_EQ(T.GridChars[i], ' ');
            }
        }
    }
}

TEST(logic, CursorToCell)
{
    struct Case
    {
        int Cols;
        std::string Text;
        size_t Cursor;
        std::pair<int, int> Cell;
    };
    // Where one row ends on the byte the next one starts with, an index fits both rows and the
    // upper one wins. In "hello world" with 5 columns, 5 ends row 0 and 6 ends row 1, hence {0, 5}
    // and {1, 1}; 8 lies two bytes into row 2, which starts at 6. After a newline there is no such
    // tie, so 4 in "abc\n" is {1, 0}.
    const std::vector<Case> Cases = {
        {3, "abcdef", 0, {0, 0}},
        // At the wrap point the cursor belongs to the upper row, one column past the grid.
        {3, "abcdef", 3, {0, 3}},
        {3, "abcdef", 4, {1, 1}},
        {3, "abcdef", 6, {1, 3}},
        {3, "abc\n", 3, {0, 3}},
        {3, "abc\n", 4, {1, 0}},
        {5, "", 0, {0, 0}},
        {5, "hello world", 5, {0, 5}},
        {5, "hello world", 6, {1, 1}},
        {5, "hello world", 8, {2, 2}},
        {4, "a\r\nb", 1, {0, 1}},
        {4, "a\r\nb", 3, {1, 0}},
        // Clamped to the text first.
        {3, "ab", 99, {0, 2}},
    };
    for (const Case& C : Cases) {
        GLText T;
        Fill(T, C.Cols, C.Text);
        // Written straight to the field so that the value 99 reaches the lookup itself.
        T.CursorIndex = C.Cursor;
        EXPECT_EQ(CursorCell(T), C.Cell) << C.Cols << " '" << C.Text << "' at " << C.Cursor;
    }
}

TEST(logic, CellAndLineEndLookups)
{
    GLText T;
    Fill(T, 5, "hello world");
    struct Case
    {
        int Row, Col;
        // Chooses the side of the cell's byte: true gives the index in front of it, false the one
        // behind, so row 0, column 2 yields 2 or 3. Column 0 ignores it.
        bool Before;
        size_t Want;
    };
    const std::vector<Case> Cases = {
        {0, 0, false, 0},  // column 0 is the row's start
        {0, 2, true, 2},   {0, 2, false, 3}, {0, 5, true, 5}, {0, 9, true, 5}, // at or past cols: the row's end
        {1, 3, true, 6},   // empty cell: the row's end
        {-4, 1, true, 1},  // a negative row becomes 0
        {9, 1, true, 7},   // past the last row: the last row
        {2, 4, false, 11}, // behind the last byte, not past the text
    };
    for (const Case& C : Cases)
        EXPECT_EQ(A::FromCell(T, C.Row, C.Col, C.Before), C.Want) << C.Row << "," << C.Col << " " << C.Before;
    EXPECT_EQ(A::LineEnd(T, 0), 5u);
    EXPECT_EQ(A::LineEnd(T, 1), 6u);
    // A row outside 0..2 gives the text's length here, whereas FromCell moves it to the nearest
    // row; clamping -1 to row 0 would have given 5.
    EXPECT_EQ(A::LineEnd(T, -1), 11u);
    EXPECT_EQ(A::LineEnd(T, 3), 11u);
}

TEST(logic, ByteWiseMovesKeepThePreferredColumn)
{
    GLText T;
    // Rows: "abcdefgh" (0..8), "xy" (9..11), "abcdefgh" (12..20).
    Fill(T, 10, "abcdefgh\nxy\nabcdefgh");
    A::SetCursor(T, 5, false);
    EXPECT_EQ(T.PreferredCol, 5);
    // Row 1 starts at 9 and has two bytes, so column 5 is cut to 9 + 2 = 11. The preferred column
    // must survive that cut, or the next step down would land at 12 + 2 instead of 12 + 5 = 17.
    A::Down(T, false);
    EXPECT_EQ(T.CursorIndex, 11u) << "the short row's end";
    EXPECT_EQ(T.PreferredCol, 5);
    A::Down(T, false);
    EXPECT_EQ(T.CursorIndex, 17u) << "back in column 5";
    A::Down(T, false);
    EXPECT_EQ(T.CursorIndex, 17u) << "the last row stays";
    A::Up(T, false);
    A::Up(T, false);
    EXPECT_EQ(T.CursorIndex, 5u);
    A::Up(T, false);
    EXPECT_EQ(T.CursorIndex, 5u) << "the first row stays";
    A::Left(T, false);
    EXPECT_EQ(T.PreferredCol, 4) << "a horizontal move sets the column";

    struct Case
    {
        int Cols;
        std::string Text;
        size_t From;
        // The bool is the shift state: true extends the selection, false clears it.
        void (*Move)(GLText&, bool);
        size_t Want;
    };
    // A wrap point is a single stop: from 3 in "abcdef" one step right gives 4, not a second
    // position for the same index. Home and End work on the wrapped row, so from 8 in "hello
    // world" they reach 6 and 11, the ends of "world".
    const std::vector<Case> Cases = {
        {3, "abcdef", 3, A::Right, 4},
        {3, "abcdef", 0, A::Left, 0},
        {3, "abcdef", 6, A::Right, 6},
        {3, "abcdef", 4, A::Left, 3},
        {5, "", 0, A::Home, 0},
        {5, "", 0, A::End, 0},
        {5, "hello world", 8, A::Home, 6},
        {5, "hello world", 8, A::End, 11},
        {5, "hello world", 2, A::End, 5},
        {3, "abc\n", 4, A::Home, 4},
        // Moves step over bytes, not characters.
        {5, "\xC3\xA9", 0, A::Right, 1},
    };
    for (const Case& C : Cases) {
        GLText S;
        Fill(S, C.Cols, C.Text);
        A::SetCursor(S, C.From, false);
        C.Move(S, false);
        EXPECT_EQ(S.CursorIndex, C.Want) << C.Cols << " '" << C.Text << "' from " << C.From;
    }
    // The same step seen as cells: from {0, 3}, past the upper row's last column, the cursor goes
    // directly to {1, 1}.
    GLText W;
    Fill(W, 3, "abcdef");
    A::SetCursor(W, 3, false);
    A::Right(W, false);
    EXPECT_EQ(CursorCell(W), std::make_pair(1, 1));
}

TEST(logic, ShiftExtendsAndPlainMovesClear)
{
    GLText T;
    Fill(T, 10, "abcdefgh");
    A::SetCursor(T, 2, false);
    // The first extending move fixes the anchor at the cursor's old place, 2; the second only
    // moves the end.
    A::Right(T, true);
    A::Right(T, true);
    EXPECT_TRUE(T.bHasSelection);
    EXPECT_EQ(std::make_pair(T.SelectionAnchor, T.SelectionEnd), std::make_pair(size_t(2), size_t(4)));
    // A plain move starts from the cursor, not from the selection's near edge: 4 becomes 3, not 2.
    A::Left(T, false);
    EXPECT_FALSE(T.bHasSelection);
    EXPECT_EQ(T.CursorIndex, 3u);
    EXPECT_EQ(T.SelectionAnchor, 4u) << "cleared to the cursor before the move";
    EXPECT_EQ(T.SelectionEnd, 4u);
    // Backwards: the anchor stays, the ends are normalised where used.
    A::SetCursor(T, 6, false);
    A::Home(T, true);
    EXPECT_EQ(std::make_pair(T.SelectionAnchor, T.SelectionEnd), std::make_pair(size_t(6), size_t(0)));
    // Insert removes bytes 0..6 although the anchor is the larger end, leaving "gh" before "Z"
    // goes in at 0.
    A::Insert(T, "Z");
    EXPECT_EQ(T.Text, "Zgh");
    EXPECT_FALSE(T.bHasSelection);
}

TEST(logic, ByteEditing)
{
    struct Case
    {
        std::string Name;
        std::string Text;
        size_t Cursor;
        Range Selection; // {0, 0}: none
        // A plain function pointer takes both the access helpers and the lambdas below, as those
        // capture nothing.
        void (*Edit)(GLText&);
        std::string WantText;
        size_t WantCursor;
    };
    // With a selection, backspace and delete remove just that range and no further byte: {1, 4} in
    // "abcdef" leaves "aef". The range is ordered and cut to the text first, so {5, 1} removes
    // 1..5 and {1, 50} in "abc" removes 1..3. The cursor ends at the lower end, plus the length of
    // whatever was inserted.
    const std::vector<Case> Cases = {
        {"backspace at 0", "abc", 0, {0, 0}, A::Backspace, "abc", 0},
        {"delete at the end", "abc", 3, {0, 0}, A::DeleteForward, "abc", 3},
        {"backspace", "abc", 2, {0, 0}, A::Backspace, "ac", 1},
        {"delete", "abc", 1, {0, 0}, A::DeleteForward, "ac", 1},
        {"backspace a selection", "abcdef", 4, {1, 4}, A::Backspace, "aef", 1},
        {"delete a reversed selection", "abcdef", 1, {5, 1}, A::DeleteForward, "af", 1},
        {"empty insert still deletes", "abcdef", 3, {1, 3}, [](GLText& T) { A::Insert(T, ""); }, "adef", 1},
        {"insert replaces", "abcdef", 3, {1, 3}, [](GLText& T) { A::Insert(T, "XY"); }, "aXYdef", 3},
        {"insert keeps control bytes", "ab", 1, {0, 0}, [](GLText& T) { A::Insert(T, "\n\t\r"); }, "a\n\t\rb", 4},
        {"insert keeps high bytes", "ab", 2, {0, 0}, [](GLText& T) { A::Insert(T, "\xC3\xA9"); }, "ab\xC3\xA9", 4},
        {"backspace splits a sequence", "\xC3\xA9", 2, {0, 0}, A::Backspace, "\xC3", 1},
        {"selection beyond the text", "abc", 1, {1, 50}, A::DeleteForward, "a", 1},
    };
    for (const Case& C : Cases) {
        GLText T;
        Fill(T, 4, C.Text);
        A::SetCursor(T, C.Cursor, false);
        if (C.Selection != Range{0, 0}) {
            // Set through the fields so that a case can have reversed ends, or ends past the text,
            // independently of the cursor.
            T.bHasSelection = true;
            T.SelectionAnchor = C.Selection.first;
            T.SelectionEnd = C.Selection.second;
        }
        // This has to follow SetCursor, which sets the preferred column itself. 77 cannot come
        // from a grid of 4 columns, so a recomputed value would be noticed.
        T.PreferredCol = 77;
        C.Edit(T);
        EXPECT_EQ(T.Text, C.WantText) << C.Name;
        EXPECT_EQ(T.CursorIndex, C.WantCursor) << C.Name;
        EXPECT_FALSE(T.bHasSelection) << C.Name;
        EXPECT_EQ(T.PreferredCol, 77) << C.Name << ": edits leave the preferred column";
        // The wrap follows every edit.
        GLText Fresh;
        // Wrapping the resulting text from scratch gives the reference; an edit that left old rows
        // behind would differ from it.
        Fill(Fresh, 4, T.Text);
        EXPECT_EQ(RowTexts(T), RowTexts(Fresh)) << C.Name;
    }
}

TEST(logic, PointerToIndex)
{
    // Cells 0.2 wide and 0.25 high; rows "hello", " ", "world", then one grid row without text.
    GLText T;
    Fill(T, 5, "hello world", 4);
    struct Case
    {
        std::string Name;
        double X, Y;
        size_t Want;
    };
    // Column is x / 0.2 and row (1 - y) / 0.25, both rounded down: 0.25 and 0.35 give 1.25 and
    // 1.75, so both hit column 1 and index 1. At 0.5, 0.6 the cell is row 1, column 2, behind the
    // lone space, so the row's end 6 is returned. Positions outside are moved to the nearest edge
    // cell, and a NaN, which has no integer value to convert to, must still yield a valid index,
    // here the text's end.
    const std::vector<Case> Cases = {
        {"left half of a cell", 0.25, 0.9, 1},
        {"right half of a cell: still before its byte", 0.35, 0.9, 1},
        {"right of a row's last byte", 0.5, 0.6, 6},
        {"the right edge: the row's end", 1.0, 0.9, 5},
        {"beyond the last text row", 0.3, 0.1, 11},
        {"below the widget: the last grid row", 0.3, -3.0, 11},
        {"above the widget: the first row", 0.45, 7.0, 2},
        {"left of the widget: the row's start", -2.0, 0.4, 6},
        {"not a number", std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), 11},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(A::Pointer(T, C.X, C.Y), C.Want) << C.Name;
    T.ScrollRow = 1; // only 3 wrapped rows in 4 grid rows: clamped back to 0 by the next sync
    // The pointer lookup uses ScrollRow as it stands: grid row 0 plus 1 is the row " ", whose
    // column 1 is empty, so its end 6 results.
    EXPECT_EQ(A::Pointer(T, 0.25, 0.9), 6u) << "the top grid row shows wrapped row 1";
    A::Sync(T);
    EXPECT_EQ(T.ScrollRow, 0);
    // Fixed cell sizes win over the rectangle's share.
    T.CellHeight = 0.5;
    // (1 - 0.6) / 0.5 = 0.8 is row 0, while the 0.25 share of four rows would give 1.6 and so row
    // 1.
    EXPECT_EQ(A::Pointer(T, 0.25, 0.6), 1u);
    T.Clear();
    EXPECT_EQ(A::Pointer(T, 0.25, 0.6), 0u) << "no wrapped rows";
}

TEST(logic, GeometrySetters)
{
    GLText T;
    // Only whole columns count: 1.0 / 0.3 = 3.33 gives 3.
    T.SetFromLX1LX2_CellWidth(0.0, 1.0, 0.3);
    EXPECT_EQ(T.NumCols, 3);
    // 0.6 / 0.2 lies just below 3 in floating point; the tolerance lifts it.
    T.SetFromLX1LX2_CellWidth(0.0, 0.6, 0.2);
    EXPECT_EQ(T.NumCols, 3);
    // A zero width is raised to 0.001 before dividing, which gives 1.0 / 0.001 = 1000 columns.
    T.SetFromLX1LX2_CellWidth(0.0, 1.0, 0.0);
    EXPECT_DOUBLE_EQ(T.CellWidth, 0.001);
    EXPECT_EQ(T.NumCols, 1000);
    // Half a column would round down to none; the count never falls below 1.
    T.SetFromLX1LX2_CellWidth(0.0, 0.0005, 0.001);
    EXPECT_EQ(T.NumCols, 1);

    T.SetFromLX1LX2_NumCols(-0.5, 0.5, 0);
    EXPECT_EQ(T.NumCols, 1);
    EXPECT_DOUBLE_EQ(T.CellWidth, 1.0);
    T.SetFromLX1_NumCols_CellWidth(0.1, 4, 0.05);
    EXPECT_DOUBLE_EQ(T.LX2, 0.3);
    // The missing edge is computed from the corrected count: 0.9 - 1 x 0.2 = 0.7, where the raw -3
    // would have put it to the right of LX2.
    T.SetFromLX2_NumCols_CellWidth(0.9, -3, 0.2);
    EXPECT_EQ(T.NumCols, 1);
    EXPECT_DOUBLE_EQ(T.LX1, 0.7);

    // Rows touch only y and the row fields.
    const double X1 = T.LX1, X2 = T.LX2;
    T.SetFromLY1LY2_NumRows(1.0, 0.0, 4);
    EXPECT_DOUBLE_EQ(T.CellHeight, 0.25);
    // (1.0 - 0.4) / 0.2 needs the same rounding tolerance as the columns to reach 3.
    T.SetFromLY1LY2_CellHeight(1.0, 0.4, 0.2);
    EXPECT_EQ(T.NumRows, 3);
    T.SetFromLY1LY2_CellHeight(1.0, 0.0, -1.0);
    EXPECT_DOUBLE_EQ(T.CellHeight, 0.001);
    T.SetFromLY1_NumRows_CellHeight(0.5, 2, 0.1);
    EXPECT_DOUBLE_EQ(T.LY2, 0.3);
    T.SetFromLY2_NumRows_CellHeight(-0.5, 0, 0.1);
    EXPECT_EQ(T.NumRows, 1);
    EXPECT_DOUBLE_EQ(T.LY1, -0.4);
    EXPECT_EQ(T.NumCols, 1);
    // Compared exactly, as the row setters must leave these values untouched rather than recompute
    // them.
    EXPECT_EQ(T.LX1, X1);
    EXPECT_EQ(T.LX2, X2);
    // SetRect moves the edges alone; the column count and the cell height keep what the earlier
    // calls left.
    T.SetRect(-1, 1, 1, -1);
    EXPECT_EQ(T.NumCols, 1);
    EXPECT_DOUBLE_EQ(T.CellHeight, 0.1);
}

TEST(logic, SettersDoNotRewrapAndTheOldGridStaysSafe)
{
    GLText T;
    Fill(T, 5, "hello world");
    const std::vector<char> Before = T.GridChars;
    // From here NumCols says 20 while the stored grid still has 3 rows of 5 cells. Indexing it as
    // row x 20 + column would leave its 15 cells as soon as row 1.
    T.SetFromLX1LX2_NumCols(0.0, 1.0, 20);
    EXPECT_EQ(T.GridChars, Before);
    EXPECT_EQ(T.WrappedRowCount, 3);
    // Lookups over the grid of 5 columns with 20 asked for stay inside the text.
    for (size_t Cursor = 0; Cursor <= T.Text.size(); ++Cursor) {
        T.CursorIndex = Cursor;
        const auto [Row, Col] = CursorCell(T);
        EXPECT_LT(Row, 3);
        EXPECT_LE(Col, 20);
        // Dividing by the text's 11 bytes sweeps x from 0 to 1, both edges included.
        EXPECT_LE(A::Pointer(T, Cursor / 11.0, 0.9), T.Text.size());
    }
    // Setting the text again applies the 20 columns, and all 11 bytes then fit on one row. The
    // argument is the grid's own string, so SetText has to cope with that.
    T.SetText(T.Text);
    EXPECT_EQ(RowTexts(T), (std::vector<std::string>{"hello world"}));
}

TEST(logic, TextClearAndScrollBars)
{
    GLText T;
    std::string Lines;
    for (int i = 0; i < 30; ++i)
        Lines += i ? "\nx" : "x";
    Fill(T, 8, Lines, 10);
    GLScrollBarV V;
    GLScrollBarH H;
    // An arbitrary mark, looked at again after the syncs below.
    H.Value = 0.42;
    T.AttachScrollBars(&V, &H);
    EXPECT_EQ(T.WrappedRowCount, 30);
    // 30 wrapped rows less 10 visible ones. Sideways there is nothing to scroll, since wrapping
    // keeps each row within the grid.
    EXPECT_EQ(A::MaxScrollRow(T), 20);
    EXPECT_EQ(A::MaxScrollCol(T), 0);
    EXPECT_DOUBLE_EQ(V.ThumbRatio, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(V.PageStep, 1.0 / 3.0);
    EXPECT_DOUBLE_EQ(V.Value, 1.0) << "the top";
    A::SetCursor(T, T.Text.size(), false);
    EXPECT_EQ(T.ScrollRow, 20);
    EXPECT_DOUBLE_EQ(V.Value, 0.0);
    // The cursor goes from row 29 to row 28, still within the visible 20..29; scrolling happens
    // only when it leaves that window.
    A::Up(T, false);
    EXPECT_EQ(T.ScrollRow, 20) << "still visible";
    A::SetCursor(T, 0, false);
    EXPECT_EQ(T.ScrollRow, 0);
    // A direct write does not reach the bar until Sync, which then sets 1 - 10 / 20 = 0.5.
    T.ScrollRow = 10;
    A::Sync(T);
    EXPECT_DOUBLE_EQ(V.Value, 0.5);
    EXPECT_DOUBLE_EQ(H.Value, 0.42) << "the horizontal bar is never written";

    // SetText clamps the cursor, keeps the selection and clamps the scroll.
    A::SetCursor(T, 40, false);
    A::SetCursor(T, 50, true);
    T.SetText("short");
    EXPECT_EQ(T.CursorIndex, 5u);
    EXPECT_TRUE(T.bHasSelection);
    EXPECT_EQ(T.SelectionEnd, 50u);
    EXPECT_EQ(T.ScrollRow, 0);
    EXPECT_DOUBLE_EQ(V.ThumbRatio, 1.0);
    EXPECT_DOUBLE_EQ(V.Value, 1.0);
    // A selection past the text is clamped where it is used.
    A::DeleteSelection(T);
    EXPECT_EQ(T.Text, "short");

    // Clear leaves no wrapped row at all, unlike SetText(""), which leaves one empty row. The
    // lookups and moves below must therefore answer 0 without reading a row.
    T.Clear();
    EXPECT_EQ(T.WrappedRowCount, 0);
    EXPECT_TRUE(T.GridChars.empty());
    EXPECT_FALSE(T.bHasSelection);
    EXPECT_EQ(CursorCell(T), std::make_pair(0, 0));
    EXPECT_EQ(A::FromCell(T, 0, 3, true), 0u);
    EXPECT_EQ(A::LineEnd(T, 0), 0u);
    A::Home(T, false);
    A::Down(T, false);
    EXPECT_EQ(T.CursorIndex, 0u);
    A::Insert(T, "ab");
    EXPECT_EQ(T.WrappedRowCount, 1) << "an edit wraps again";
    EXPECT_EQ(T.CursorIndex, 2u);
}

} // namespace
