#pragma once
// A terminal view on an 80 x 24 grid driven in-process: bytes in, screen text out.

#include <cstdint>
#include <string>

#include "tools/glterminalwindow.h"

class TermFixture
{
public:
    TermFixture(int Rows = 24, int Cols = 80) : View(1)
    {
        View.ResizeGrid(Rows, Cols);
    }

    void Feed(const std::string& Bytes) { View.ProcessBytes(Bytes.data(), Bytes.size()); }

    const GLTerminalView::Cell& At(int Row, int Col) const
    {
        return View.Grid[static_cast<size_t>(Row) * View.Cols + Col];
    }

    // The row as ASCII ('?' for other code points, nothing for right halves), trailing blanks
    // trimmed.
    std::string RowText(int Row) const
    {
        std::string Text;
        for (int c = 0; c < View.Cols; ++c) {
            const std::uint32_t Cp = At(Row, c).Codepoint;
            if (Cp == 0)
                continue;
            Text.push_back(Cp < 128 ? static_cast<char>(Cp) : '?');
        }
        return Text.substr(0, Text.find_last_not_of(' ') + 1);
    }

    static std::string LineText(const std::vector<GLTerminalView::Cell>& Line)
    {
        std::string Text;
        for (const auto& C : Line)
            Text.push_back(C.Codepoint > 0 && C.Codepoint < 128 ? static_cast<char>(C.Codepoint) : '?');
        return Text.substr(0, Text.find_last_not_of(' ') + 1);
    }

    // Rows 0.. filled with "r<row>" at column 0 and the cursor homed, to see where lines move.
    void NumberRows()
    {
        for (int r = 0; r < View.Rows; ++r) {
            View.MoveCursor(r, 0);
            std::string Label = std::to_string(r);
            Label.insert(Label.begin(), 'r');
            for (char c : Label)
                View.PutCodepoint(static_cast<unsigned char>(c));
        }
        View.MoveCursor(0, 0);
    }

    GLTerminalView View;
};
