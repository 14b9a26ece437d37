// GLTerminalView's screen model. Every operation expects Mutex held when the reader thread
// may run, clamps what it is given and never reports an error.
//
// Inside ProcessBytes the grid's rows may lie out of screen order: scrolling turns RowOrder
// instead of moving every cell of the region, and SettleRows puts the rows back in place
// once at the end of the block. Every row is reached through RowCells.
//
// Sections, in order: [Cells], [Cursor], [Printing], [Scrolling], [Editing], [Screens]
#include "tools/glterminalwindow.h"

#include <algorithm>

#include "tools/terminal_layout_math.h"

// ----
// [Cells]
// ----
// BlankCell, CodepointCellWidth, TranslatePrintableCodepoint.

GLTerminalView::Cell GLTerminalView::BlankCell(std::uint8_t Fg, std::uint8_t Bg, bool Bold, bool Reverse)
{
    return Cell{32, Fg, Bg, Bold, Reverse, 1};
}

namespace {

struct WidthRange
{
    std::uint32_t Low;
    std::uint32_t High;
};

// Combining marks and variation selectors take no cell; they are dropped, not attached.
constexpr WidthRange kZeroWidth[] = {{0x0300, 0x036F}, {0x1AB0, 0x1AFF}, {0x1DC0, 0x1DFF},
                                     {0x20D0, 0x20FF}, {0xFE00, 0xFE0F}, {0xFE20, 0xFE2F}};
// East Asian wide and fullwidth blocks and emoji (halfwidth forms U+FF61..U+FFDF stay narrow).
constexpr WidthRange kDoubleWidth[] = {{0x1100, 0x115F},   {0x2329, 0x232A},   {0x2E80, 0xA4CF},
                                       {0xAC00, 0xD7A3},   {0xF900, 0xFAFF},   {0xFE10, 0xFE19},
                                       {0xFE30, 0xFE6F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
                                       {0x1F300, 0x1FAFF}, {0x20000, 0x3FFFD}};

template <std::size_t N>
bool InRanges(const WidthRange (&Ranges)[N], std::uint32_t Codepoint)
{
    for (const WidthRange& Range : Ranges)
        if (Codepoint >= Range.Low && Codepoint <= Range.High)
            return true;
    return false;
}

// DEC special graphics for '`' and 'a'..'~' (0 where the character stays as it is).
constexpr std::uint32_t kSpecialGraphics[] = {
    0x25C6, // `
    0x2592, // a
    0, 0, 0, 0, 0, 0, 0, 0, // b..i
    0x2518, 0x2510, 0x250C, 0x2514, 0x253C, // j k l m n
    0x23BA, 0x23BB, 0x2500, 0x23BC, 0x23BD, // o p q r s
    0x251C, 0x2524, 0x2534, 0x252C, 0x2502, // t u v w x
    0, 0, 0, 0, 0, // y z { | }
    0x00B7, // ~
};

} // namespace

int GLTerminalView::CodepointCellWidth(std::uint32_t Codepoint)
{
    if (Codepoint < 32 || InRanges(kZeroWidth, Codepoint))
        return 0;
    if (Codepoint >= 0x1100 && InRanges(kDoubleWidth, Codepoint))
        return 2;
    return 1;
}

std::uint32_t GLTerminalView::TranslatePrintableCodepoint(std::uint32_t Codepoint) const
{
    const bool Special = UseG1Charset ? G1SpecialGraphics : G0SpecialGraphics;
    if (!Special || Codepoint < '`' || Codepoint > '~')
        return Codepoint;
    const std::uint32_t Mapped = kSpecialGraphics[Codepoint - '`'];
    return Mapped != 0 ? Mapped : Codepoint;
}

bool GLTerminalView::GridReady() const
{
    return Rows > 0 && Cols > 0 && Grid.size() == static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols);
}

// ----
// [Cursor]
// ----
// MoveCursor and the C0 actions.

void GLTerminalView::MoveCursor(int Row, int Col)
{
    PendingAutoWrap = false;
    if (OriginMode)
        CursorRow = std::clamp(Row, ScrollTop, ScrollBottom);
    else
        CursorRow = std::clamp(Row, 0, std::max(Rows - 1, 0));
    CursorCol = std::clamp(Col, 0, std::max(Cols - 1, 0));
}

void GLTerminalView::CarriageReturn()
{
    PendingAutoWrap = false;
    CursorCol = 0;
}

void GLTerminalView::Backspace()
{
    PendingAutoWrap = false;
    if (CursorCol > 0)
        --CursorCol;
}

void GLTerminalView::NewLine()
{
    PendingAutoWrap = false;
    if (CursorRow == ScrollBottom)
        ScrollRegionUp(ScrollTop, ScrollBottom, 1);
    else if (CursorRow >= Rows - 1)
        ScrollUpOneLine();
    else
        ++CursorRow;
}

void GLTerminalView::Tab()
{
    // Stops every 8 columns; past the last stop the tab fills up to the last column and the
    // cursor stays there without a pending wrap (a tab never leaves its line).
    const int NextStop = (CursorCol / 8 + 1) * 8;
    const int Target = std::min(NextStop, Cols - 1);
    while (CursorCol < Target && !PendingAutoWrap)
        PutCodepoint(32);
}

// ----
// [Printing]
// ----
// PutCodepoint: pending wrap, insert mode, wide-character repair.

void GLTerminalView::PutCodepoint(std::uint32_t Codepoint)
{
    if (!GridReady())
        ResizeGrid(Rows, Cols);
    const int Width = CodepointCellWidth(Codepoint);
    if (Width == 0)
        return;
    WriteCell(Codepoint, Width);
}

namespace {

// Before a narrow character lands on Line[c]: never leave half of a wide character behind.
inline void RepairUnderNarrow(GLTerminalView::Cell* Line, int c, int Cols, const GLTerminalView::Cell& Blank)
{
    if (Line[c].Width == 2 && c + 1 < Cols)
        Line[c + 1] = Blank;
    else if (Line[c].Width == 0 && c > 0 && Line[c - 1].Width == 2)
        Line[c - 1] = Blank;
}

} // namespace

inline void GLTerminalView::WriteCell(std::uint32_t Codepoint, int Width)
{
    if (PendingAutoWrap || (Width == 2 && CursorCol == Cols - 1)) {
        CarriageReturn();
        NewLine();
    }
    if (InsertMode)
        InsertChars(Width);

    Cell* Line = RowCells(CursorRow);
    const int c = CursorCol;
    RepairUnderNarrow(Line, c, Cols, CurrentBlank());
    if (Width == 2 && Line[c + 1].Width == 2 && c + 2 < Cols)
        Line[c + 2] = CurrentBlank();

    Line[c] = Cell{Codepoint, CurrentFg, CurrentBg, CurrentBold, CurrentReverse, static_cast<std::uint8_t>(Width),
                   CurrentUnderline};
    if (Width == 2)
        Line[c + 1] = Cell{0, CurrentFg, CurrentBg, CurrentBold, CurrentReverse, 0, CurrentUnderline};
    LastPrintedCodepoint = Codepoint;

    CursorCol += Width;
    if (CursorCol >= Cols) {
        CursorCol = Cols - 1;
        PendingAutoWrap = true;
    }
}

void GLTerminalView::PutAsciiRun(const unsigned char* Text, std::size_t Count)
{
    // Bytes 0x20..0x7F take one cell each and, in the normal set, stand for themselves: the
    // grid, width and charset checks of PutCodepoint are made once for the whole run, and
    // each row's part of it is written with the row, attributes and blank held in locals.
    if (Count == 0)
        return;
    if (!GridReady())
        ResizeGrid(Rows, Cols);
    const bool Special = UseG1Charset ? G1SpecialGraphics : G0SpecialGraphics;
    if (Special || InsertMode) {
        for (std::size_t i = 0; i < Count; ++i)
            WriteCell(TranslatePrintableCodepoint(Text[i]), 1);
        return;
    }
    const Cell Blank = CurrentBlank();
    Cell Written{0, CurrentFg, CurrentBg, CurrentBold, CurrentReverse, 1, CurrentUnderline};
    const int Width = Cols;
    std::size_t i = 0;
    while (i < Count) {
        if (PendingAutoWrap) {
            CarriageReturn();
            NewLine();
        }
        Cell* Line = RowCells(CursorRow);
        int c = CursorCol;
        const std::size_t Fits = std::min(Count - i, static_cast<std::size_t>(Width - c));
        for (const std::size_t End = i + Fits; i < End; ++i, ++c) {
            RepairUnderNarrow(Line, c, Width, Blank);
            Written.Codepoint = Text[i];
            Line[c] = Written;
        }
        if (c >= Width) {
            CursorCol = Width - 1;
            PendingAutoWrap = true;
        } else {
            CursorCol = c;
        }
    }
    LastPrintedCodepoint = Text[Count - 1];
}

// ----
// [Scrolling]
// ----
// The scroll region and the scrollback.

void GLTerminalView::AppendScrollbackLine(const Cell* Row)
{
    const std::size_t Limit = static_cast<std::size_t>(std::max(MaxScrollbackLines, 0));
    std::vector<Cell> Line;
    // At the cap the oldest line's storage is reused: a full scrollback allocates nothing.
    if (Limit > 0 && Scrollback.size() >= Limit) {
        Line = std::move(Scrollback.front());
        Scrollback.pop_front();
    }
    Line.assign(Row, Row + Cols);
    Scrollback.push_back(std::move(Line));
    while (Scrollback.size() > Limit)
        Scrollback.pop_front();
}

void GLTerminalView::ShiftRows(int Top, int Bottom, int Count, bool Up)
{
    if (DeferRowMoves && RowOrder.size() == static_cast<std::size_t>(Rows)) {
        // Only the row order turns; SettleRows puts the cells in place once per block.
        const auto First = RowOrder.begin() + Top;
        const auto Last = RowOrder.begin() + Bottom + 1;
        std::rotate(First, Up ? First + Count : Last - Count, Last);
    } else if (Up) {
        for (int Row = Top; Row + Count <= Bottom; ++Row)
            std::copy_n(RowCells(Row + Count), Cols, RowCells(Row));
    } else {
        for (int Row = Bottom; Row - Count >= Top; --Row)
            std::copy_n(RowCells(Row - Count), Cols, RowCells(Row));
    }
    const int FirstBlank = Up ? Bottom - Count + 1 : Top;
    for (int Row = FirstBlank; Row < FirstBlank + Count; ++Row)
        std::fill_n(RowCells(Row), Cols, CurrentBlank());
}

void GLTerminalView::SettleRows()
{
    if (Grid.size() != RowOrder.size() * static_cast<std::size_t>(std::max(Cols, 0))) {
        // Only a grid of Rows x Cols is ever turned; any other keeps its plain order.
        RowOrder.clear();
        return;
    }
    bool InOrder = true;
    for (std::size_t Row = 0; Row < RowOrder.size() && InOrder; ++Row)
        InOrder = RowOrder[Row] == static_cast<int>(Row);
    if (InOrder)
        return;
    const std::size_t Width = static_cast<std::size_t>(Cols);
    SettleScratch.resize(Grid.size());
    for (std::size_t Row = 0; Row < RowOrder.size(); ++Row) {
        std::copy_n(Grid.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(RowOrder[Row]) * Width),
                    Width, SettleScratch.begin() + static_cast<std::ptrdiff_t>(Row * Width));
        RowOrder[Row] = static_cast<int>(Row);
    }
    Grid.swap(SettleScratch);
}

void GLTerminalView::ScrollRegionUp(int Top, int Bottom, int Count)
{
    if (Rows <= 0 || Cols <= 0 || Grid.size() < static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols))
        return;
    Top = std::clamp(Top, 0, Rows - 1);
    Bottom = std::clamp(Bottom, Top, Rows - 1);
    Count = std::clamp(Count, 1, Bottom - Top + 1);
    if (Top == 0) {
        for (int i = 0; i < Count; ++i)
            AppendScrollbackLine(RowCells(i));
        // Someone reading history keeps seeing the same lines.
        if (ScrollbackOffset > 0)
            ScrollbackOffset = std::min(ScrollbackOffset + Count, static_cast<int>(Scrollback.size()));
    }
    ShiftRows(Top, Bottom, Count, true);
}

void GLTerminalView::ScrollRegionDown(int Top, int Bottom, int Count)
{
    if (Rows <= 0 || Cols <= 0 || Grid.size() < static_cast<std::size_t>(Rows) * static_cast<std::size_t>(Cols))
        return;
    Top = std::clamp(Top, 0, Rows - 1);
    Bottom = std::clamp(Bottom, Top, Rows - 1);
    Count = std::clamp(Count, 1, Bottom - Top + 1);
    ShiftRows(Top, Bottom, Count, false);
}

void GLTerminalView::ScrollUpOneLine()
{
    ScrollRegionUp(0, Rows - 1, 1);
}

void GLTerminalView::ScrollDownOneLine()
{
    ScrollRegionDown(ScrollTop, ScrollBottom, 1);
}

// ----
// [Editing]
// ----
// Erase, insert and delete of lines and characters.

void GLTerminalView::ClearScreen(int Mode)
{
    PendingAutoWrap = false;
    if (!GridReady())
        return;
    const Cell Blank = CurrentBlank();
    // Row by row: inside ProcessBytes the rows may not lie in screen order.
    if (Mode == 0) {
        std::fill(RowCells(CursorRow) + CursorCol, RowCells(CursorRow) + Cols, Blank);
        for (int Row = CursorRow + 1; Row < Rows; ++Row)
            std::fill_n(RowCells(Row), Cols, Blank);
    } else if (Mode == 1) {
        for (int Row = 0; Row < CursorRow; ++Row)
            std::fill_n(RowCells(Row), Cols, Blank);
        std::fill(RowCells(CursorRow), RowCells(CursorRow) + CursorCol + 1, Blank);
    } else {
        std::fill(Grid.begin(), Grid.end(), Blank);
        CursorRow = 0;
        CursorCol = 0;
        if (Mode == 3 && !AlternateScreen)
            Scrollback.clear();
    }
}

void GLTerminalView::EraseLine(int Mode)
{
    if (!GridReady())
        return;
    Cell* Line = RowCells(CursorRow);
    const Cell Blank = CurrentBlank();
    if (Mode == 0)
        std::fill(Line + CursorCol, Line + Cols, Blank);
    else if (Mode == 1)
        std::fill(Line, Line + CursorCol + 1, Blank);
    else
        std::fill(Line, Line + Cols, Blank);
}

void GLTerminalView::InsertLines(int Count)
{
    if (!GridReady())
        return;
    const GLTerminalLineEditRange Range = GLTerminalLineEditRangeFor(CursorRow, ScrollTop, ScrollBottom, Rows, Count);
    if (Range.Count == 0)
        return;
    ShiftRows(Range.Start, Range.End, Range.Count, false);
}

void GLTerminalView::DeleteLines(int Count)
{
    if (!GridReady())
        return;
    const GLTerminalLineEditRange Range = GLTerminalLineEditRangeFor(CursorRow, ScrollTop, ScrollBottom, Rows, Count);
    if (Range.Count == 0)
        return;
    ShiftRows(Range.Start, Range.End, Range.Count, true);
}

void GLTerminalView::InsertChars(int Count)
{
    if (!GridReady() || CursorCol < 0 || CursorCol >= Cols || CursorRow < 0 || CursorRow >= Rows)
        return;
    Count = std::clamp(Count, 1, Cols - CursorCol);
    Cell* Line = RowCells(CursorRow);
    std::copy_backward(Line + CursorCol, Line + Cols - Count, Line + Cols);
    std::fill_n(Line + CursorCol, Count, CurrentBlank());
}

void GLTerminalView::DeleteChars(int Count)
{
    if (!GridReady())
        return;
    Count = std::clamp(Count, 1, Cols);
    Cell* Line = RowCells(CursorRow);
    if (CursorCol + Count < Cols)
        std::copy(Line + CursorCol + Count, Line + Cols, Line + CursorCol);
    std::fill(Line + std::max(Cols - Count, CursorCol), Line + Cols, CurrentBlank());
}

void GLTerminalView::EraseChars(int Count)
{
    if (!GridReady())
        return;
    Count = std::clamp(Count, 1, Cols);
    Cell* Line = RowCells(CursorRow);
    std::fill(Line + CursorCol, Line + std::min(Cols, CursorCol + Count), CurrentBlank());
}

// ----
// [Screens]
// ----
// Alternate screen, ResizeGrid.

void GLTerminalView::EnterAlternateScreen()
{
    if (AlternateScreen)
        return;
    SettleRows();
    PendingAutoWrap = false;
    MainGrid = Grid;
    MainCursorCol = CursorCol;
    MainCursorRow = CursorRow;
    AlternateScreen = true;
    ScrollbackOffset = 0;
    std::fill(Grid.begin(), Grid.end(), CurrentBlank());
    CursorRow = 0;
    CursorCol = 0;
}

void GLTerminalView::LeaveAlternateScreen()
{
    if (!AlternateScreen)
        return;
    SettleRows();
    PendingAutoWrap = false;
    if (MainGrid.size() == Grid.size())
        Grid.swap(MainGrid);
    MainGrid.clear();
    AlternateScreen = false;
    ScrollbackOffset = 0;
    CursorRow = std::clamp(MainCursorRow, 0, std::max(Rows - 1, 0));
    CursorCol = std::clamp(MainCursorCol, 0, std::max(Cols - 1, 0));
}

namespace {

// The top-left corner of Old (OldRows x OldCols) copied into a blank grid of the new size.
std::vector<GLTerminalView::Cell> Recut(const std::vector<GLTerminalView::Cell>& Old, int OldRows, int OldCols,
                                        int NewRows, int NewCols, const GLTerminalView::Cell& Blank)
{
    std::vector<GLTerminalView::Cell> New(static_cast<std::size_t>(NewRows) * NewCols, Blank);
    if (OldRows <= 0 || OldCols <= 0 || Old.size() != static_cast<std::size_t>(OldRows) * OldCols)
        return New;
    const int KeepRows = std::min(OldRows, NewRows);
    const int KeepCols = std::min(OldCols, NewCols);
    for (int Row = 0; Row < KeepRows; ++Row)
        std::copy_n(Old.begin() + static_cast<std::ptrdiff_t>(Row) * OldCols, KeepCols,
                    New.begin() + static_cast<std::ptrdiff_t>(Row) * NewCols);
    return New;
}

} // namespace

void GLTerminalView::ResizeGrid(int NewRows, int NewCols)
{
    NewRows = std::clamp(NewRows, 4, 200);
    NewCols = std::clamp(NewCols, 20, 300);
    SettleRows();
    const Cell Blank = CurrentBlank();
    Grid = Recut(Grid, Rows, Cols, NewRows, NewCols, Blank);
    if (AlternateScreen && MainGrid.size() == static_cast<std::size_t>(std::max(Rows, 0)) * std::max(Cols, 0))
        MainGrid = Recut(MainGrid, Rows, Cols, NewRows, NewCols, Blank);
    Rows = NewRows;
    Cols = NewCols;
    RowOrder.resize(static_cast<std::size_t>(Rows));
    for (int Row = 0; Row < Rows; ++Row)
        RowOrder[static_cast<std::size_t>(Row)] = Row;
    ScrollTop = 0;
    ScrollBottom = Rows - 1;
    OriginMode = false;
    CursorRow = std::clamp(CursorRow, 0, Rows - 1);
    CursorCol = std::clamp(CursorCol, 0, Cols - 1);
    ScrollbackOffset = std::clamp(ScrollbackOffset, 0, static_cast<int>(Scrollback.size()));
}
