// GLTerminalView's geometry: cell metrics, pointer to cell, hit test, selection test and the
// middle-click paste.
#include "tools/glterminalwindow.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "tools/terminal_layout_math.h"

namespace {

int TerminalFontPx()
{
    return GLTheme::ScaleTextPx(22, 8, 64);
}

} // namespace

void GLTerminalView::GetCellMetrics(double& OutCharW, double& OutRowH) const
{
    if (LastCellWidthNdc > 0.0 && LastRowHeightNdc > 0.0) {
        OutCharW = LastCellWidthNdc;
        OutRowH = LastRowHeightNdc;
        return;
    }
    OutCharW = 0.0;
    OutRowH = 0.0;
    if (!p || !p->pCoreSDL || !p->pRend)
        return;
    const int FontPx = TerminalFontPx();
    int CellW = 0, CellH = 0;
    if (p->pRend->pTTF) {
        CellW = p->pRend->pTTF->GetCellWidth(FontPx);
        CellH = p->pRend->pTTF->GetCellHeight(FontPx);
    } else {
        CellW = static_cast<int>(std::lround(FontPx * 0.62));
        CellH = static_cast<int>(std::lround(FontPx * 1.22));
    }
    const double ScreenW = std::max(p->pCoreSDL->Width, 1);
    const double ScreenH = std::max(p->pCoreSDL->Height, 1);
    OutCharW = 2.0 * std::max(CellW, 1) / ScreenW;
    OutRowH = 2.0 * std::max(CellH, 1) / ScreenH;
}

bool GLTerminalView::MouseToCell(double X, double Y, int& OutRow, int& OutCol) const
{
    double w = 0.0, h = 0.0;
    GetCellMetrics(w, h);
    if (!(w > 0.0) || !(h > 0.0))
        return false;
    const double Left = LastContentX1 + 0.01;
    if (LastContentX1 < LastContentX2 && LastContentYBottom < LastContentYTop) {
        const double Right = Left < LastTextX2 ? LastTextX2 : LastContentX2;
        if (X > Right || Y < LastContentYBottom)
            return false;
    }
    if (X < Left)
        return false;
    const int Row = GLTerminalMouseRowFor(LastContentYTop, Y, std::max(h, 0.001), Rows);
    if (Row < 0)
        return false;
    const int Col = static_cast<int>(std::floor((X - Left) / std::max(w, 0.001)));
    OutRow = Row;
    OutCol = std::clamp(Col, 0, std::max(Cols - 1, 0));
    return true;
}

bool GLTerminalView::IsCellSelected(int Row, int Col) const
{
    if (!HaveSelection)
        return false;
    int StartRow = SelectionAnchorRow, StartCol = SelectionAnchorCol;
    int EndRow = SelectionFocusRow, EndCol = SelectionFocusCol;
    if (EndRow < StartRow || (EndRow == StartRow && EndCol < StartCol)) {
        std::swap(StartRow, EndRow);
        std::swap(StartCol, EndCol);
    }
    const bool AfterStart = Row > StartRow || (Row == StartRow && Col >= StartCol);
    const bool BeforeEnd = Row < EndRow || (Row == EndRow && Col <= EndCol);
    return AfterStart && BeforeEnd;
}

void GLTerminalView::ClearSelection()
{
    Selecting = false;
    HaveSelection = false;
    SelectionAnchorRow = SelectionAnchorCol = SelectionFocusRow = SelectionFocusCol = 0;
}

bool GLTerminalView::ContainsPoint(double X, double Y) const
{
    if (GLChildWindow::ContainsPoint(X, Y))
        return true;
    int Row = 0, Col = 0;
    return bVisible && bActive && MouseToCell(X, Y, Row, Col);
}

void GLTerminalView::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID == 1)
        PasteClipboardToPty();
}
