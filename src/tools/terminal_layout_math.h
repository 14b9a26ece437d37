#pragma once
// Layout arithmetic of the terminal view, kept apart from the view so that it can be tested
// on its own.

#include <algorithm>
#include <cmath>

// The band of rows that inserting or deleting lines touches, and how many lines move.
struct GLTerminalLineEditRange
{
    int Start = 0;
    int End = 0;
    int Count = 0; // 0: nothing to do
};

// The band runs from the cursor row down to the bottom of the scroll region; a cursor outside
// the region edits nothing (as xterm does). Count is clamped to the band, so callers may pass
// any value. Start <= End always holds, also when Count is 0.
inline GLTerminalLineEditRange GLTerminalLineEditRangeFor(int CursorRow, int ScrollTop, int ScrollBottom, int Rows,
                                                          int Count)
{
    GLTerminalLineEditRange Range;
    if (Rows <= 0)
        return Range;
    const int Row = std::clamp(CursorRow, 0, Rows - 1);
    const int Top = std::clamp(ScrollTop, 0, Rows - 1);
    const int Bottom = std::clamp(ScrollBottom, Top, Rows - 1);
    Range.Start = Row;
    Range.End = Row;
    if (Row != CursorRow || Row < Top || Row > Bottom || Count <= 0)
        return Range;
    Range.End = Bottom;
    Range.Count = std::min(Count, Bottom - Row + 1);
    return Range;
}

// ----
// [Rows of the view (NDC, y up)]
// ----
// Row r's text sits at GLTerminalTextRowTop - (r + 0.5) row heights; its drawn band runs from
// 0.32 row heights above that down to 0.72 below, so neighbouring bands overlap by 0.04.
inline constexpr double kTerminalBandAbove = 0.32;
inline constexpr double kTerminalBandBelow = 0.72;

// Whole rows that fit; 0 for no height.
inline int GLTerminalVisibleRows(double ContentHeight, double RowHeight)
{
    if (!(RowHeight > 0.0) || !(ContentHeight > 0.0))
        return 0;
    // The small allowance keeps an exact fit from losing a row to rounding.
    const double Rows = ContentHeight / RowHeight + 1e-9;
    return Rows > 100000.0 ? 100000 : static_cast<int>(Rows);
}

// Row 0 starts at the content's top edge.
inline double GLTerminalTextRowTop(double ContentTop, double RowHeight)
{
    (void)RowHeight;
    return ContentTop;
}

// The row whose drawn band holds MouseY; the upper one where two bands overlap; -1 above
// row 0's band or below the last row's.
inline int GLTerminalMouseRowFor(double ContentTop, double MouseY, double RowHeight, int Rows)
{
    if (!(RowHeight > 0.0) || Rows <= 0)
        return -1;
    // Band r covers depths r + 0.18 .. r + 1.22 row heights below the top.
    const double Depth = (GLTerminalTextRowTop(ContentTop, RowHeight) - MouseY) / RowHeight;
    const double Top = 0.5 - kTerminalBandAbove;
    const double Bottom = 0.5 + kTerminalBandBelow;
    if (!(Depth >= Top) || Depth > static_cast<double>(Rows - 1) + Bottom)
        return -1;
    const double Upper = std::ceil(Depth - Bottom);
    const int Row = Upper < 0.0 ? 0 : static_cast<int>(Upper);
    return Row < Rows ? Row : -1;
}
