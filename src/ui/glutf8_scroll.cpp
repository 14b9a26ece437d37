// GLUtf8::ScrollToCaret: the one scroll rule of the single-line fields that show a line wider
// than their box (the toolkit's text input and the fields a view draws itself).
#include <algorithm>
#include <vector>

#include "ui/glutf8.h"

namespace GLUtf8 {

namespace {

// Cells next to the caret that always show as themselves, on either side.
constexpr int kNeighbourCells = 3;
constexpr double kEpsilon = 1e-6;

struct LineChar
{
    int Pos = 0, Bytes = 0, Column = 0, Cells = 0;
};

std::vector<LineChar> SplitLine(const std::string& Line)
{
    std::vector<LineChar> Chars;
    const int Length = static_cast<int>(Line.size());
    for (int Pos = 0, Column = 0; Pos < Length;) {
        const int Next = NextIndex(Line, Pos, Length);
        const int Cells = CellWidth(DecodeCodepoint(Line, Pos, Length));
        Chars.push_back({Pos, Next - Pos, Column, Cells});
        Column += Cells;
        Pos = Next;
    }
    return Chars;
}

// The column of character boundary Index (0 .. the character count).
int BoundaryColumn(const std::vector<LineChar>& Chars, int Total, int Index)
{
    return Index < static_cast<int>(Chars.size()) ? Chars[size_t(Index)].Column : Total;
}

// From boundary From over whole characters, leftwards (Step -1) or rightwards (+1), until at
// least Cells cells lie behind: the boundary reached, -1 when the line ends first.
int WalkCells(const std::vector<LineChar>& Chars, int From, int Step, int Cells)
{
    const int Count = static_cast<int>(Chars.size());
    int At = From, Sum = 0;
    while (Sum < Cells) {
        if (Step < 0 ? At <= 0 : At >= Count)
            return -1;
        Sum += Chars[size_t(Step < 0 ? At - 1 : At)].Cells;
        At += Step;
    }
    return At;
}

} // namespace

ScrolledLine ScrollToCaret(const std::string& line, int caretColumn, double fitColumns, double scrollColumns,
                           const std::string& mark)
{
    ScrolledLine Out;
    const std::vector<LineChar> Chars = SplitLine(line);
    const int Count = static_cast<int>(Chars.size());
    const int Total = Count ? Chars.back().Column + Chars.back().Cells : 0;
    if (Total <= fitColumns + kEpsilon) {
        Out.Shown = line;
        return Out;
    }
    const int MarkCells = DisplayWidth(mark);
    // The boundaries the caret stands on (a zero-width character makes several).
    int Before = 0, After = Count;
    for (int Index = 0; Index <= Count; ++Index) {
        const int Column = BoundaryColumn(Chars, Total, Index);
        if (Column <= caretColumn)
            Before = Index;
        if (Column >= caretColumn && After == Count)
            After = Index;
    }
    // The left mark may cover nothing nearer than the caret's neighbours, so the scroll stays
    // at or before the start of the characters the mark would take; with too few of them on a
    // side, that side shows to its end.
    const int LeftNeighbours = WalkCells(Chars, Before, -1, kNeighbourCells);
    const int LeftMark = LeftNeighbours < 0 ? -1 : WalkCells(Chars, LeftNeighbours, -1, MarkCells);
    const int RightNeighbours = WalkCells(Chars, After, 1, kNeighbourCells);
    const int RightMark = RightNeighbours < 0 ? -1 : WalkCells(Chars, RightNeighbours, 1, MarkCells);
    const double Highest = LeftMark < 0 ? 0.0 : BoundaryColumn(Chars, Total, LeftMark);
    const double Lowest = (RightMark < 0 ? Total : BoundaryColumn(Chars, Total, RightMark)) - fitColumns;
    double Scroll = scrollColumns;
    if (Lowest <= Highest + kEpsilon)
        Scroll = std::clamp(Scroll, std::min(Lowest, Highest), Highest);
    else
        Scroll = std::clamp(0.5 * (Lowest + Highest), caretColumn - fitColumns, double(caretColumn));
    Scroll = std::clamp(Scroll, 0.0, std::max(Total - fitColumns, 0.0));
    Out.ScrollColumns = Scroll;

    // The characters wholly inside the box.
    size_t Begin = Chars.size(), Stop = Chars.size();
    bool bMoreRight = false;
    for (size_t Index = 0; Index < Chars.size(); ++Index) {
        const LineChar& C = Chars[Index];
        if (C.Column + C.Cells > Scroll + fitColumns + kEpsilon) {
            bMoreRight = true;
            Stop = Index;
            break;
        }
        if (C.Column >= Scroll - kEpsilon && Begin == Chars.size())
            Begin = Index;
    }
    Begin = std::min(Begin, Stop);
    if (Begin < Chars.size())
        Out.ShownColumn = Chars[Begin].Column;
    const bool bMoreLeft = Begin > 0;
    int LeftCells = 0, RightCells = 0;
    while (bMoreLeft && Begin < Stop && LeftCells < MarkCells)
        LeftCells += Chars[Begin++].Cells;
    while (bMoreRight && Stop > Begin && RightCells < MarkCells)
        RightCells += Chars[--Stop].Cells;
    const auto Mark = [&](int Cells) {
        return Cells >= MarkCells && MarkCells > 0 ? mark + std::string(size_t(Cells - MarkCells), ' ')
                                                   : std::string();
    };
    Out.Shown = Mark(LeftCells);
    for (size_t Index = Begin; Index < Stop; ++Index)
        Out.Shown += line.substr(size_t(Chars[Index].Pos), size_t(Chars[Index].Bytes));
    Out.Shown += Mark(RightCells);
    return Out;
}

} // namespace GLUtf8
