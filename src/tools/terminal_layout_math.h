#pragma once
// Layout arithmetic of the terminal view, kept apart from the view so that it can be tested
// on its own.

#include <algorithm>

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
