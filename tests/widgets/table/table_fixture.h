#pragma once
// Shared by the table tests: a table of the host window with numbered rows, drawn at NDC
// rectangles of the 1000 x 500 test screen.
#include <string>
#include <vector>

#include "widget_fixture.h"
#include "widgets/gltable.h"

namespace table_test {

// Pixels in NDC on the 1000 x 500 screen.
constexpr double PX = 2.0 / 1000.0;
constexpr double PY = 2.0 / 500.0;

inline GLTableModel::RowList Grid(int RowCount, int ColCount)
{
    GLTableModel::RowList Out(RowCount);
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c)
            Out[r].push_back("r" + std::to_string(r) + "c" + std::to_string(c));
    return Out;
}

class TableFixture : public widgets_test::WidgetFixture
{
protected:
    GLTable* Make(int Rows, int Cols)
    {
        GLTable* T = Add<GLTable>(1, 0.1, 0.1, 0.9, 0.9);
        std::vector<std::string> Titles;
        for (int c = 0; c < Cols; ++c)
            Titles.push_back("Title " + std::to_string(c));
        if (Cols > 0)
            T->SetColumns(Titles);
        T->SetRows(Grid(Rows, Cols));
        return T;
    }
    // A body of 14 and a half rows of 20 pixels under a 40-pixel header, 500 pixels wide.
    void DrawFourteen(GLTable& T)
    {
        T.RowHeightPx = 20.0;
        T.HeaderHeightPx = 40.0;
        T.FontPx = 10;
        T.bScaleFontWithControl = false;
        DrawAt(T, -0.5, 0.66, 0.5, 0.66 - 330 * PY);
    }
};

} // namespace table_test
