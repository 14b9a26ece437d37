// The screen model: printing and wrap, wide characters, C0 actions, scroll region and
// scrollback, editing, alternate screen, resize.
#include <gtest/gtest.h>

#include "term_fixture.h"
#include "tools/terminal_layout_math.h"

namespace {

using Cell = GLTerminalView::Cell;

// Filling the last column does not move to the next row at once. The cursor stays on column 79
// with PendingAutoWrap set, and only the next printed character wraps, so a line of exactly 80
// characters does not cost an extra row.
TEST(model, EightiethCharacterWaitsToWrap)
{
    TermFixture T;
    T.Feed(std::string(80, 'a'));
    EXPECT_EQ(T.View.CursorRow, 0);
    EXPECT_EQ(T.View.CursorCol, 79);
    EXPECT_TRUE(T.View.PendingAutoWrap);

    // A carriage return cancels the pending wrap. If it stayed set, the b's fed next would start
    // on row 1 instead of overwriting row 0.
    T.Feed("\r");
    EXPECT_FALSE(T.View.PendingAutoWrap);
    EXPECT_EQ(T.View.CursorRow, 0);
    EXPECT_EQ(T.View.CursorCol, 0);
    EXPECT_TRUE(T.View.Scrollback.empty());

    // The 81st character is the one that wraps: 'c' lands on row 1 and leaves the cursor in column
    // 1.
    T.Feed(std::string(80, 'b') + "c");
    EXPECT_EQ(T.RowText(0), std::string(80, 'b'));
    EXPECT_EQ(T.RowText(1), "c");
    EXPECT_EQ(T.View.CursorRow, 1);
    EXPECT_EQ(T.View.CursorCol, 1);
}

// A wide character takes two cells: the left holds the code point with Width 2, the right holds
// code point 0 with Width 0. Every write must keep such pairs whole, or a lone half would be left
// on the screen.
TEST(model, WideCharacterWrapsAndRepairsHalves)
{
    TermFixture T;
    // Only one cell is left on this row, so it is filled with a blank and the character goes to
    // the start of row 1.
    T.View.MoveCursor(0, 79);
    T.View.PutCodepoint(0x4E00);
    EXPECT_EQ(T.At(0, 79).Codepoint, 32u) << "a wide character never splits over the line end";
    EXPECT_EQ(T.At(1, 0).Codepoint, 0x4E00u);
    EXPECT_EQ(T.At(1, 0).Width, 2);
    EXPECT_EQ(T.At(1, 1).Codepoint, 0u);
    EXPECT_EQ(T.At(1, 1).Width, 0);
    EXPECT_EQ(T.View.CursorCol, 2);

    // Overwriting either half blanks the other.
    T.View.MoveCursor(1, 0);
    T.View.PutCodepoint('x');
    EXPECT_EQ(T.At(1, 0).Codepoint, static_cast<uint32_t>('x'));
    EXPECT_EQ(T.At(1, 1).Codepoint, 32u);
    EXPECT_EQ(T.At(1, 1).Width, 1);

    T.View.MoveCursor(2, 0);
    T.View.PutCodepoint(0x4E00);
    T.View.MoveCursor(2, 1);
    T.View.PutCodepoint('y');
    EXPECT_EQ(T.At(2, 0).Codepoint, 32u);
    EXPECT_EQ(T.At(2, 0).Width, 1);
    EXPECT_EQ(T.At(2, 1).Codepoint, static_cast<uint32_t>('y'));

    // A wide character over the right half of one and the left half of the next.
    T.View.MoveCursor(3, 0);
    // The pairs lie on columns 0-1 and 2-3, and the third character then takes 1-2. That orphans
    // column 0 and column 3, and both must turn into ordinary blanks of Width 1.
    T.View.PutCodepoint(0x4E00);
    T.View.PutCodepoint(0x4E01);
    T.View.MoveCursor(3, 1);
    T.View.PutCodepoint(0x4E02);
    EXPECT_EQ(T.At(3, 0).Codepoint, 32u);
    EXPECT_EQ(T.At(3, 1).Codepoint, 0x4E02u);
    EXPECT_EQ(T.At(3, 2).Width, 0);
    EXPECT_EQ(T.At(3, 3).Codepoint, 32u);
    EXPECT_EQ(T.At(3, 3).Width, 1);
}

TEST(model, CombiningMarkLeavesScreenUnchanged)
{
    TermFixture T;
    T.Feed("e");
    // auto makes a copy here, so Before keeps the old cells while the view's grid goes on
    // changing.
    const auto Before = T.View.Grid;
    T.Feed("\xCC\x81"); // U+0301
    EXPECT_EQ(T.View.CursorCol, 1);
    for (size_t i = 0; i < Before.size(); ++i)
        ASSERT_EQ(T.View.Grid[i].Codepoint, Before[i].Codepoint);
}

TEST(model, CellWidthTable)
{
    // Many entries sit on either side of a range's edge, where an off-by-one would show: 0xFF60 is
    // wide and 0xFF61 is not, 0x3FFFD is wide and 0x3FFFE is not. Combining marks and the control
    // 0x1F take no cell, while 0x7F counts as one.
    const struct
    {
        uint32_t Codepoint;
        int Width;
    } kCases[] = {{0x1F, 0},    {'A', 1},     {0x7F, 1},     {0x0301, 0},   {0x1AB0, 0},  {0x20D0, 0},
                  {0xFE0F, 0},  {0xFE20, 0},  {0x1100, 2},   {0x2329, 2},   {0x232B, 1},  {0x4E00, 2},
                  {0xAC00, 2},  {0xD7A4, 1},  {0xFE19, 2},   {0xFE1A, 1},   {0xFE30, 2},  {0xFF01, 2},
                  {0xFF60, 2},  {0xFF61, 1},  {0xFFDF, 1},   {0xFFE0, 2},   {0xFFE6, 2},  {0x1F600, 2},
                  {0x1FB00, 1}, {0x20000, 2}, {0x3FFFD, 2},  {0x3FFFE, 1},  {0x2500, 1}};
    for (const auto& Case : kCases)
        EXPECT_EQ(GLTerminalView::CodepointCellWidth(Case.Codepoint), Case.Width) << std::hex << Case.Codepoint;
}

TEST(model, RegionScrollsWithoutScrollbackAndLastRowScrollsWholeScreen)
{
    TermFixture T;
    T.NumberRows();
    // ScrollTop and ScrollBottom are zero-based and both inclusive. A line feed on row 9 moves
    // rows 5-9 up by one and blanks row 9; r4 is dropped, not saved to the scrollback.
    T.View.ScrollTop = 4;
    T.View.ScrollBottom = 9;
    T.View.MoveCursor(9, 0);
    T.View.NewLine();
    EXPECT_EQ(T.RowText(3), "r3");
    EXPECT_EQ(T.RowText(4), "r5");
    EXPECT_EQ(T.RowText(8), "r9");
    EXPECT_EQ(T.RowText(9), "");
    EXPECT_EQ(T.RowText(10), "r10");
    EXPECT_TRUE(T.View.Scrollback.empty());
    EXPECT_EQ(T.View.CursorRow, 9);

    // The region is still set, but the cursor is below it on the last row. The whole screen
    // scrolls here, and the row that leaves at the top does enter the scrollback.
    T.View.MoveCursor(23, 0);
    T.View.NewLine();
    ASSERT_EQ(T.View.Scrollback.size(), 1u);
    EXPECT_EQ(TermFixture::LineText(T.View.Scrollback[0]), "r0");
    EXPECT_EQ(T.RowText(0), "r1");
    EXPECT_EQ(T.RowText(22), "r23");
    EXPECT_EQ(T.RowText(23), "");
}

TEST(model, ScrollbackCapAndGrowingOffset)
{
    TermFixture T;
    T.View.MoveCursor(23, 0);
    for (int i = 0; i < 2100; ++i) {
        T.Feed("line" + std::to_string(i));
        T.View.CarriageReturn();
        T.View.NewLine();
    }
    // 2100 line feeds push 2100 rows and the cap keeps the newest 2000. The 100 dropped are the 23
    // blank rows and line0 to line76, so line77 is now the oldest.
    ASSERT_EQ(T.View.Scrollback.size(), 2000u);
    // Each line feed on the last row pushes out row 0, which holds the line 23 lines older
    // (the first 23 were blank).
    EXPECT_EQ(TermFixture::LineText(T.View.Scrollback.back()), "line2076");
    EXPECT_EQ(TermFixture::LineText(T.View.Scrollback.front()), "line77");

    // While the user is scrolled back, the offset grows with each row pushed, which keeps the same
    // text in view: 10 + 5 = 15. This must hold even when the scrollback is full and its size no
    // longer changes.
    T.View.ScrollbackOffset = 10;
    for (int i = 0; i < 5; ++i)
        T.View.NewLine();
    EXPECT_EQ(T.View.ScrollbackOffset, 15);
    EXPECT_EQ(T.View.Scrollback.size(), 2000u);

    // 1995 + 10 would be 2005, past the oldest line held.
    T.View.ScrollbackOffset = 1995;
    for (int i = 0; i < 10; ++i)
        T.View.NewLine();
    EXPECT_EQ(T.View.ScrollbackOffset, 2000) << "capped at the scrollback's size";

    T.View.ScrollbackOffset = 0;
    T.View.NewLine();
    EXPECT_EQ(T.View.ScrollbackOffset, 0) << "the live view stays live";
}

TEST(model, ResizeClampsAndCutColumnsComeBackBlank)
{
    TermFixture T;
    // Rows are held to 4-200 and columns to 20-300, so this request becomes 4 x 300 = 1200 cells.
    // ScrollBottom has to follow to the new last row, or it would point outside the grid.
    T.View.ResizeGrid(2, 1000);
    EXPECT_EQ(T.View.Rows, 4);
    EXPECT_EQ(T.View.Cols, 300);
    EXPECT_EQ(T.View.Grid.size(), 1200u);
    EXPECT_EQ(T.View.ScrollBottom, 3);

    T.View.ResizeGrid(24, 80);
    // The cursor stands on column 40 after this, so the cut to 20 columns has to pull it back to
    // 19.
    T.Feed(std::string(40, 'a'));
    T.View.ResizeGrid(24, 20);
    EXPECT_EQ(T.View.CursorCol, 19);
    EXPECT_EQ(T.RowText(0), std::string(20, 'a'));
    // Widening does not restore the cut text: columns 20-79 come back as blanks.
    T.View.ResizeGrid(24, 80);
    EXPECT_EQ(T.RowText(0), std::string(20, 'a'));
    for (int c = 20; c < 80; ++c)
        EXPECT_EQ(T.At(0, c).Codepoint, 32u);

    T.View.ResizeGrid(300, 1);
    EXPECT_EQ(T.View.Rows, 200);
    EXPECT_EQ(T.View.Cols, 20);
}

TEST(model, ResizeKeepsTheMainScreenBehindTheAlternateOne)
{
    TermFixture T;
    T.NumberRows();
    T.View.EnterAlternateScreen();
    // The resize happens while the main screen is only a saved copy. That copy must be resized
    // too, otherwise leaving would restore a grid of 24 x 80 cells into a 30 x 100 view.
    T.View.ResizeGrid(30, 100);
    T.View.LeaveAlternateScreen();
    EXPECT_EQ(T.View.Grid.size(), 3000u);
    EXPECT_EQ(T.RowText(5), "r5");
    EXPECT_EQ(T.RowText(25), "");
}

TEST(model, LineEditRangeTable)
{
    // Start and End are inclusive rows, and Count is limited to the rows between them: from 5 to
    // 23 there are 23 - 5 + 1 = 19. When there is nothing to edit, Count is 0 and both ends
    // collapse onto the cursor row, itself clamped to the grid.
    const struct
    {
        int CursorRow, Top, Bottom, Rows, Count;
        GLTerminalLineEditRange Expected;
    } kCases[] = {
        {5, 0, 23, 24, 2, {5, 23, 2}},   // cursor row to the region's bottom
        {5, 0, 23, 24, 99, {5, 23, 19}}, // clamped to the band
        {23, 0, 23, 24, 3, {23, 23, 1}}, // last row
        {6, 4, 9, 24, 10, {6, 9, 4}},    // inside a region
        {3, 4, 9, 24, 1, {3, 3, 0}},     // above the region: nothing
        {12, 4, 9, 24, 1, {12, 12, 0}},  // below the region: nothing
        {5, 0, 23, 24, 0, {5, 5, 0}},    // nothing asked
        {30, 0, 23, 24, 1, {23, 23, 0}}, // a cursor off the grid edits nothing
        {0, 0, 0, 0, 1, {0, 0, 0}},      // no grid
    };
    for (const auto& Case : kCases) {
        const auto R = GLTerminalLineEditRangeFor(Case.CursorRow, Case.Top, Case.Bottom, Case.Rows, Case.Count);
        EXPECT_EQ(R.Start, Case.Expected.Start) << Case.CursorRow << " " << Case.Top << "-" << Case.Bottom;
        EXPECT_EQ(R.End, Case.Expected.End) << Case.CursorRow << " " << Case.Top << "-" << Case.Bottom;
        EXPECT_EQ(R.Count, Case.Expected.Count) << Case.CursorRow << " " << Case.Top << "-" << Case.Bottom;
        EXPECT_LE(R.Start, R.End);
    }
}

TEST(model, InsertAndDeleteLinesStayInTheRegion)
{
    TermFixture T;
    T.NumberRows();
    T.View.ScrollTop = 4;
    T.View.ScrollBottom = 9;
    T.View.MoveCursor(6, 3);
    // The band runs from the cursor row to ScrollBottom, rows 6-9. Two blank rows push r6 and r7
    // down to 8 and 9, r8 and r9 are lost, and row 10 does not move.
    T.View.InsertLines(2);
    EXPECT_EQ(T.RowText(5), "r5");
    EXPECT_EQ(T.RowText(6), "");
    EXPECT_EQ(T.RowText(7), "");
    EXPECT_EQ(T.RowText(8), "r6");
    EXPECT_EQ(T.RowText(9), "r7");
    EXPECT_EQ(T.RowText(10), "r10");
    EXPECT_EQ(T.View.CursorRow, 6);
    EXPECT_EQ(T.View.CursorCol, 3);

    // The band now holds two blanks, r6 and r7. Removing three rows brings r7 up to row 6 and
    // leaves three blank rows behind it.
    T.View.DeleteLines(3);
    EXPECT_EQ(T.RowText(6), "r7");
    EXPECT_EQ(T.RowText(7), "");
    EXPECT_EQ(T.RowText(9), "");
    EXPECT_EQ(T.RowText(10), "r10");

    T.View.MoveCursor(12, 0);
    T.View.InsertLines(1);
    EXPECT_EQ(T.RowText(12), "r12") << "outside the region nothing moves";
}

TEST(model, TabStopsAndTheLastStop)
{
    TermFixture T;
    // Stops are eight columns apart: from column 3 the tab goes to column 8, where X is printed.
    T.Feed("abc\tX");
    EXPECT_EQ(T.At(0, 8).Codepoint, static_cast<uint32_t>('X'));
    T.View.CurrentBg = 4;
    // The next stop after column 75 would be 80, which is off the line, so the cursor ends on 79
    // and the cells 75-78 are filled.
    T.View.MoveCursor(1, 75);
    T.View.Tab();
    EXPECT_EQ(T.View.CursorCol, 79);
    EXPECT_FALSE(T.View.PendingAutoWrap) << "a tab never leaves its line";
    EXPECT_EQ(T.At(1, 75).Bg, 4) << "the tab writes spaces in the current attributes";
    EXPECT_EQ(T.At(1, 78).Bg, 4);
    T.View.Tab();
    EXPECT_EQ(T.View.CursorRow, 1);
    EXPECT_EQ(T.View.CursorCol, 79);
    // Printing here proves that the repeated tab left no wrap pending: Z goes into column 79 of
    // the same row.
    T.View.PutCodepoint('Z');
    EXPECT_EQ(T.At(1, 79).Codepoint, static_cast<uint32_t>('Z'));
    EXPECT_EQ(T.View.CursorRow, 1);
}

TEST(model, CharacterEditing)
{
    TermFixture T;
    T.Feed("abcdefghij");
    T.View.CurrentBg = 3;
    T.View.MoveCursor(0, 2);
    // The edits follow from one another: the insert opens two blanks at column 2, the delete
    // removes those blanks and the c, and the erase blanks d and e in place without moving the
    // rest.
    T.View.InsertChars(2);
    EXPECT_EQ(T.RowText(0), "ab  cdefghij");
    EXPECT_EQ(T.At(0, 2).Bg, 3);
    T.View.DeleteChars(3);
    EXPECT_EQ(T.RowText(0), "abdefghij");
    EXPECT_EQ(T.At(0, 79).Bg, 3) << "cells freed at the end take the current background";
    T.View.EraseChars(2);
    EXPECT_EQ(T.RowText(0), "ab  fghij");
    T.View.MoveCursor(0, 78);
    // Only two cells remain from column 78, so these counts must be clamped to the row. Unclamped,
    // they would reach into the rows below or past the grid.
    T.View.InsertChars(50);
    T.View.DeleteChars(500);
    T.View.EraseChars(500);
    EXPECT_EQ(T.RowText(0), "ab  fghij");

    T.View.MoveCursor(0, 5);
    // Mode 1 erases from the line's start through the cursor cell itself: columns 0-5 go blank and
    // hij stays at 6-8. Mode 0 erases from the cursor to the end.
    T.View.EraseLine(1);
    EXPECT_EQ(T.RowText(0), "      hij");
    T.View.EraseLine(0);
    EXPECT_EQ(T.RowText(0), "");
}

TEST(model, ClearScreenModes)
{
    TermFixture T;
    T.NumberRows();
    T.View.MoveCursor(5, 1);
    // Mode 0 also starts at the cursor cell, so of r5 only the r in column 0 remains.
    T.View.ClearScreen(0);
    EXPECT_EQ(T.RowText(4), "r4");
    EXPECT_EQ(T.RowText(5), "r");
    EXPECT_EQ(T.RowText(6), "");

    T.NumberRows();
    T.View.MoveCursor(10, 1);
    // Mode 1 includes the cursor cell: r and 1 of r10 are blanked, and the 0 in column 2 survives.
    T.View.ClearScreen(1);
    EXPECT_EQ(T.RowText(9), "");
    EXPECT_EQ(T.RowText(10), "  0");
    EXPECT_EQ(T.RowText(11), "r11");
}

TEST(model, AlternateScreenRoundTrip)
{
    TermFixture T;
    T.NumberRows();
    T.View.MoveCursor(7, 3);
    T.View.ScrollbackOffset = 0;
    T.View.EnterAlternateScreen();
    EXPECT_TRUE(T.View.AlternateScreen);
    EXPECT_EQ(T.RowText(5), "");
    EXPECT_EQ(T.View.CursorRow, 0);
    T.Feed("alt");
    // Saving again at this point would replace the stored main screen with the one showing "alt",
    // and leaving would then bring back the wrong text and cursor.
    T.View.EnterAlternateScreen(); // a second entry keeps the first saved screen
    T.View.LeaveAlternateScreen();
    EXPECT_FALSE(T.View.AlternateScreen);
    EXPECT_EQ(T.RowText(0), "r0");
    EXPECT_EQ(T.RowText(5), "r5");
    EXPECT_EQ(T.View.CursorRow, 7);
    EXPECT_EQ(T.View.CursorCol, 3);
    EXPECT_TRUE(T.View.MainGrid.empty());
}

TEST(model, PrintingRepairsAGridOfTheWrongSize)
{
    GLTerminalView View(1);
    // The view starts without cells, so printing has to create the 24 x 80 grid before it writes
    // the first one.
    View.PutCodepoint('a');
    EXPECT_EQ(View.Grid.size(), 24u * 80u);
    EXPECT_EQ(View.Grid[0].Codepoint, static_cast<uint32_t>('a'));
    // Scrolling and erasing, unlike printing, do not create a grid. On an empty one they must
    // return without touching a cell or adding to the scrollback.
    GLTerminalView Empty(2);
    Empty.ScrollRegionUp(0, 23, 1);
    Empty.ClearScreen(2);
    Empty.InsertLines(1);
    Empty.EraseLine(2);
    EXPECT_TRUE(Empty.Grid.empty());
    EXPECT_TRUE(Empty.Scrollback.empty());
}

TEST(model, PaletteAndNearestColour)
{
    const GLColor Bright = AnsiColor(2, true);
    EXPECT_FLOAT_EQ(Bright.G, 1.0f);
    EXPECT_FLOAT_EQ(AnsiColor(99, false).R, 1.0f);
    // Index 10 without the bright flag gives the same full green as index 2 with it, and an index
    // beyond the palette still yields a colour.
    EXPECT_FLOAT_EQ(AnsiColor(10, false).G, 1.0f);
    EXPECT_FLOAT_EQ(AnsiColor(0, false).B, 0.03f);
    // Pure red is nearest to the normal red at 1, not to a bright entry, while green with some red
    // and blue mixed in goes to 10, the bright green.
    EXPECT_EQ(NearestAnsiColor(255, 0, 0), 1);
    EXPECT_EQ(NearestAnsiColor(0, 0, 0), 0);
    EXPECT_EQ(NearestAnsiColor(255, 255, 255), 15);
    EXPECT_EQ(NearestAnsiColor(97, 255, 97), 10);
}

} // namespace
