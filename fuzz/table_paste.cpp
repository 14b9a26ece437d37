// Clipboard text pasted into a table is outside data: any bytes, pasted at varied targets
// into tables of a few shapes, then copied back. The first byte picks the shape and the
// target, the rest is the text. The column count never grows, rows grow only to the target
// row plus the pasted lines, and rectangular text that fits comes back unchanged less its
// trailing line end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "widgets/gltable.h"

namespace {

struct Shape
{
    int Rows;
    int Cols;
};

constexpr Shape kShapes[] = {{0, 0}, {0, 3}, {3, 1}, {5, 5}, {2, 4}, {40, 2}, {1, 0}, {7, 3}};

// CRLF and lone CR as LF.
std::string Normalised(const std::string& Text)
{
    std::string Out;
    for (size_t i = 0; i < Text.size(); ++i) {
        if (Text[i] == '\r') {
            Out.push_back('\n');
            if (i + 1 < Text.size() && Text[i + 1] == '\n')
                ++i;
        } else
            Out.push_back(Text[i]);
    }
    return Out;
}

std::vector<std::string> Split(const std::string& Text, char Sep)
{
    std::vector<std::string> Out(1);
    for (char c : Text) {
        if (c == Sep)
            Out.emplace_back();
        else
            Out.back().push_back(c);
    }
    return Out;
}

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    if (Size < 2)
        return 0;
    const std::uint8_t Pick = Bytes[0];
    const std::uint8_t Where = Bytes[1];
    const std::string Text(reinterpret_cast<const char*>(Bytes) + 2, Size - 2);
    const Shape S = kShapes[Pick % 8];

    GLTable T;
    if (S.Cols > 0) {
        std::vector<std::string> Titles;
        for (int c = 0; c < S.Cols; ++c)
            Titles.push_back("c" + std::to_string(c));
        T.SetColumns(Titles);
    }
    GLTableModel::RowList Rows(static_cast<size_t>(S.Rows));
    for (int r = 0; r < S.Rows; ++r)
        Rows[size_t(r)].assign(size_t((r * 7 + Pick) % (S.Cols + 3)), "x");
    T.SetRows(Rows);
    const int N = std::max(S.Cols, 1);

    // Target: a selection (also one an owner set unnormalised), the active cell, or none.
    const int Row = Where & 0x0F, Col = (Where >> 4) & 0x07;
    switch ((Pick >> 3) % 4) {
    case 0:
        T.SetSelectionRange(Row, Col, Row + (Pick >> 5), Col + 1);
        break;
    case 1:
        T.bHasCellSelection = true;
        T.SelStartRow = Row + 2, T.SelEndRow = Row;
        T.SelStartCol = Col, T.SelEndCol = Col / 2;
        break;
    case 2:
        T.bHasCellSelection = false;
        T.ActiveRow = Row, T.ActiveCol = Col;
        break;
    default:
        T.bHasCellSelection = false;
        T.ActiveRow = -1;
        break;
    }
    int Top = 0, Left = 0;
    if (T.HasSelection()) {
        Top = std::max(std::min(T.SelStartRow, T.SelEndRow), 0);
        Left = std::clamp(std::min(T.SelStartCol, T.SelEndCol), 0, N - 1);
    } else if (T.ActiveRow >= 0 && T.ActiveCol >= 0) {
        Top = T.ActiveRow;
        Left = std::min(T.ActiveCol, N - 1);
    }

    const int RowsBefore = T.RowCount();
    const std::string Flat = Normalised(Text);
    std::vector<std::string> Lines = Split(Flat, '\n');
    if (Lines.size() > 1 && Lines.back().empty())
        Lines.pop_back();
    T.PasteTSV(Text);

    Check(T.ColumnCount() == S.Cols);
    if (Text.empty()) {
        Check(T.RowCount() == RowsBefore);
        return 0;
    }
    Check(T.RowCount() == std::max(RowsBefore, Top + int(Lines.size())));
    Check(T.HasSelection() && T.SelStartRow == Top && T.SelEndRow == Top + int(Lines.size()) - 1);

    // Rectangular text that fits comes back as it went in, without its final line end.
    size_t Width = 0;
    bool bRect = true;
    for (const std::string& Line : Lines) {
        const size_t W = Split(Line, '\t').size();
        bRect = bRect && (Width == 0 || W == Width);
        Width = std::max(Width, W);
    }
    if (bRect && Left + int(Width) <= N) {
        std::string Expected = Flat;
        if (Expected.size() > 1 && Expected.back() == '\n')
            Expected.pop_back();
        else if (Expected == "\n")
            Expected.clear();
        Check(T.BuildSelectionTSV() == Expected);
    } else
        (void)T.BuildSelectionTSV();
    return 0;
}
