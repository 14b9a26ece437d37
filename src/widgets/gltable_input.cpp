// GLTable: hit tests, pointer handling, column resizing and auto-fit, keys and the
// asynchronous paste.
//
// Sections, in order: [Hit tests], [Column widths], [Pointer], [Keys], [Asynchronous paste]
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/glwidget_draw.h"
#include "widgets/glwidget_internal.h"

namespace {

// Y grows upwards here: LY1 is the top edge and LY2 the bottom one. A rectangle that is empty,
// flipped, NaN or infinite fails, so the hit tests do no arithmetic on it.
bool ValidRect(const GLChildWindow& T)
{
    return std::isfinite(T.LX1) && std::isfinite(T.LY1) && std::isfinite(T.LX2) && std::isfinite(T.LY2) &&
           T.LX2 - T.LX1 > 0.0 && T.LY1 - T.LY2 > 0.0;
}

double ScreenW()
{
    // Both start at 1 because callers divide by the width.
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    return W;
}

using GLWidgetInternal::MarkProcessed;

// The pointer is the table's this frame: the move cursor and the event consumed.
void ClaimPointer()
{
    if (p && p->pTarvik)
        p->pTarvik->SetChildWindowCursorAndMarkProcessed(Tarvik::CursorMove);
}

using GLWidgetInternal::ShiftHeld;

// Whole rows of scrolling as an int, whatever a far-off pointer gives.
int FloorIndex(double V)
{
    // The clamp has to come before the cast: converting a double outside the int range is
    // undefined. NaN and infinities become 0, and -0.2 becomes -1, which RowIndexFromMouse
    // rejects.
    return std::isfinite(V) ? int(std::clamp(std::floor(V), -1e9, 1e9)) : 0;
}

} // namespace

// ----
// [Hit tests]
// ----

int GLTable::RowIndexFromMouse(double mx, double my) const
{
    if (!ValidRect(*this))
        return -1;
    double DX = 0.0, DY = 0.0;
    // The pointer is moved back by the preview offset rather than the table moved forward, so the
    // tests below can use the stored edges as they are.
    GetActiveWindowPreviewDelta(DX, DY);
    const double X = mx - DX, Y = my - DY;
    const double BodyTop = LY1 - HeaderHeight();
    if (X < LX1 || X > LX2 || Y < LY2 || Y > LY1 || Y > BodyTop)
        return -1;
    // Rows count downwards from the header's lower edge: with BodyTop 0.8, a row height of 0.1 and
    // Y 0.55 the quotient is 2.5, so i is 2, and with ScrollIndex 10 the result is row 12.
    const int i = FloorIndex((BodyTop - Y) / std::max(BodyRowHeight(), 1e-9));
    // Blank space under the last row is a miss here, while CellFromMouse takes it for the last
    // row.
    if (i < 0 || i >= VisibleRows() || ScrollIndex + i >= RowCount())
        return -1;
    return ScrollIndex + i;
}

namespace {

// Column under a content position: the first and last column beyond the edges.
int ColumnAt(const std::vector<double>& E, double X)
{
    const int N = int(E.size()) - 1;
    // N columns have N + 1 edges, so fewer than two edges mean no column.
    if (N < 1)
        return -1;
    if (X <= E[0])
        return 0;
    if (X >= E[size_t(N)])
        return N - 1;
    // Both ends count as inside and the scan runs from the left, so a shared edge belongs to the
    // column on its left: with edges 0, 0.3 and 0.7, X 0.3 gives column 0.
    for (int i = 0; i < N; ++i)
        if (E[size_t(i)] <= X && X <= E[size_t(i) + 1])
            return i;
    // Reached when no comparison held, as with a NaN position.
    return N - 1;
}

} // namespace

// Judges the horizontal position alone: the height is not checked, and a pointer beside the table
// gives the first or last column. The result is -1 when the table has no width or there are no
// edges.
int GLTable::ColIndexFromMouse(double mx) const
{
    if (!(LX2 > LX1))
        return -1;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    std::vector<double> E;
    BuildColumnEdges(E, nullptr);
    return ColumnAt(E, mx - DX);
}

// With bClampToBody a pointer outside the table or over the header is moved to the nearest body
// point, which lets a selection drag go on beyond the edges; without it such a pointer is a miss.
// Both outputs are -1 whenever the result is false.
bool GLTable::CellFromMouse(double mx, double my, int& OutRow, int& OutCol, bool bClampToBody) const
{
    OutRow = OutCol = -1;
    const int Rows = RowCount();
    if (!ValidRect(*this) || Rows <= 0)
        return false;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    double X = mx - DX, Y = my - DY;
    const double BodyTop = LY1 - HeaderHeight();
    if (bClampToBody)
    {
        X = std::isnan(X) ? LX1 : std::clamp(X, LX1, LX2);
        // The tiny step keeps the point just under the header. The inner max keeps the upper bound
        // from dropping below LY2 when the header fills the table, since std::clamp needs ordered
        // bounds.
        Y = std::isnan(Y) ? LY2 : std::clamp(Y, LY2, std::max(BodyTop - 1e-9, LY2));
    }
    else if (!(X >= LX1 && X <= LX2 && Y >= LY2 && Y <= LY1 && Y <= BodyTop))
        return false;
    // Limited to the visible rows, so a pointer on the bottom edge stays on the last of them.
    const int i = std::clamp(FloorIndex((BodyTop - Y) / std::max(BodyRowHeight(), 1e-9)), 0,
                             std::max(VisibleRows() - 1, 0));
    std::vector<double> E;
    BuildColumnEdges(E, nullptr);
    const int Col = ColumnAt(E, X);
    if (Col < 0)
        return false;
    // With 3 rows of content and room for 5, a pointer over the fifth place gives row 2.
    OutRow = std::clamp(ScrollIndex + i, 0, Rows - 1);
    OutCol = Col;
    return true;
}

// Divider d is the edge between columns d - 1 and d, so results run from 1 to N - 1 and the
// table's outer edges cannot be grabbed. Only the header strip reacts.
int GLTable::DividerIndexFromMouse(double mx, double my) const
{
    if (!bResizableColumns || !ValidRect(*this))
        return -1;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    const double X = mx - DX, Y = my - DY;
    if (!(X >= LX1 && X <= LX2 && Y <= LY1 && Y >= LY1 - HeaderHeight()))
        return -1;
    std::vector<double> E;
    BuildColumnEdges(E, nullptr);
    const int N = int(E.size()) - 1;
    // Pixels become screen units by 2 / width, as the screen spans two units: a handle of 4 pixels
    // on a screen 1000 wide reaches 0.008 to each side.
    const double Grab = std::max(ResizeHandlePx, 2.0) * 2.0 / ScreenW();
    // Where two dividers are both within reach, the left one wins.
    for (int d = 1; d < N; ++d)
        if (std::fabs(X - E[size_t(d)]) <= Grab)
            return d;
    return -1;
}

// ----
// [Column widths]
// ----

void GLTable::ApplyColumnResizeFromMouse(double mx)
{
    const int N = std::max(ColumnCount(), 1);
    const int D = DragDividerIndex;
    // D - 1 is the column being resized, so divider 0 is refused as well. The size test protects
    // the reads of DragStartFractions below.
    if (!bResizableColumns || D <= 0 || D >= N || int(DragStartFractions.size()) < N || !(LX2 > LX1) ||
        !std::isfinite(mx))
        return;
    const double W = ScreenW();
    const double w = LX2 - LX1;
    const double Min = std::max(MinColumnWidthPx, 1.0) * 2.0 / W;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    double Sum = 0.0, Before = 0.0;
    for (int i = 0; i < N; ++i)
    {
        // Widths are taken from the fractions saved at the press, not from the previous move, so
        // rounding and the minimum width do not add up during a drag.
        const double F = DragStartFractions[size_t(i)];
        const double Width = std::max(Min, std::isfinite(F) ? std::min(F, 1e6) * w : 0.0);
        Sum += Width;
        if (i < D - 1)
            Before += Width;
    }
    const double Scroll = std::isfinite(ScrollXPx) ? ScrollXPx : 0.0;
    // Pointer position measured from the start of the content. The scroll is limited to the part
    // that overflows the view: with a view of 1.0, columns adding up to 1.4 and 300 pixels
    // scrolled on a screen 1000 wide, 0.6 is cut to 0.4.
    const double Pos = mx - DX - LX1 + std::min(std::max(0.0, std::max(w, Sum) - w), std::max(0.0, Scroll * 2.0 / W));
    // A pointer at 0.5 with 0.3 of columns before it gives a width of 0.2; dragging left past the
    // column's start stops at the minimum.
    const double NewWidth = std::max(Pos - Before, Min);
    ColumnFractions = DragStartFractions;
    ColumnFractions.resize(size_t(N));
    // A fraction is a share of the view's width, so 0.2 in a view 0.8 wide is stored as 0.25. The
    // fractions may add up to more than 1, which makes the content wider than the view.
    ColumnFractions[size_t(D - 1)] = NewWidth / std::max(w, 1e-9);
    // Must be set before EnsureColumnFractions, which puts the defaults back when it is false.
    bHasCustomColumnFractions = true;
    EnsureColumnFractions();
    SyncHScrollBarFromView();
    // The change is announced once, at the release, when MouseProcessing reads this flag.
    bColumnFractionsChangedDuringResize = true;
}

// Estimates the width from the longest text in bytes and one character width, without measuring
// glyphs. The header counts like any cell, and an index out of range does nothing.
void GLTable::AutoFitColumn(int ColIndex)
{
    EnsureColumnFractions();
    const int N = std::max(ColumnCount(), 1);
    if (ColIndex < 0 || ColIndex >= N || !(LX2 > LX1))
        return;
    double Ratio = 0.5;
    if (const TTF* Font = GLWidgetDraw::Text(); Font && Font->Height >= 1)
        Ratio = std::max(double(Font->Width) / double(Font->Height), 0.2);
    // A font 8 wide and 16 high has the ratio 0.5, so at 14 pixels a character takes 7.
    const int Cw = std::max(1, int(std::lround(std::min(1.0, Ratio) * std::max(ResolvedFontPx(), 8))));
    size_t Longest = 0;
    if (const std::string* Title = GetHeader(ColIndex))
        Longest = Title->size();
    for (const GLTableModel::Row& R : GetRows())
        if (size_t(ColIndex) < R.size())
            Longest = std::max(Longest, R[size_t(ColIndex)].size());
    const double Padding = std::isfinite(ColPaddingPx) ? std::clamp(ColPaddingPx, -1e6, 1e6) : 0.0;
    // A longest text of 20 bytes at 7 pixels with a padding of 6 needs 140 + 12 + 10 = 162 pixels.
    const double WidthPx = double(Longest) * Cw + Padding * 2.0 + 10.0;
    // The half turns screen units into a share of the screen: a table 1.0 wide on 1000 pixels has
    // a view of 500, and 162 pixels are stored as 0.324.
    const double ViewPx = ScreenW() * (LX2 - LX1) * 0.5;
    // The other columns keep the widths drawn.
    ColumnFractions = DrawnColumnFractions();
    ColumnFractions[size_t(ColIndex)] = std::max(WidthPx, MinColumnWidthPx) / std::max(ViewPx, 1.0);
    bHasCustomColumnFractions = true;
    EnsureColumnFractions();
    SyncHScrollBarFromView();
    SignalColumnFractionsChanged.emit();
}

// ----
// [Pointer]
// ----

void GLTable::InvalidateSelf(int Reason) const
{
    if (!p || !p->pRend || !ValidRect(*this))
        return;
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
    GetInteractiveRect(X1, Y1, X2, Y2);
    p->pRend->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason(Reason));
}

// Ends both kinds of drag at once. The changed flag goes too, so whoever needs it must read it
// first.
void GLTable::EndPointerDrags()
{
    bResizeDragging = false;
    DragDividerIndex = -1;
    DragStartFractions.clear();
    bColumnFractionsChangedDuringResize = false;
    bCellDragSelecting = false;
}

// Polls the mouse once per call. The branches exclude one another in this order: press on a
// divider, running resize, press on a cell, running cell drag. An earlier one returns, so grabbing
// a divider does not also select a cell.
void GLTable::MouseProcessing()
{
    // Frames nobody asks for are not drawn: a paste on its way and a blinking caret ask.
    if (bVisible)
    {
        if (bPasteInFlight)
            InvalidateSelf(int(RenderDamageReason::Input));
        if (bCellEditMode)
        {
            // The phase flips every half second: 700 ms gives 1 and 1200 ms gives 0. A redraw is
            // asked for at a flip, not in each frame.
            const int Phase = int((sdl_compat::SDL_GetTicks() / 500) % 2);
            if (Phase != CaretPhase)
            {
                // A phase of -1 means none has been seen yet; the first one is just recorded.
                if (CaretPhase >= 0)
                    InvalidateSelf(int(RenderDamageReason::Animation));
                CaretPhase = Phase;
            }
        }
        else
            CaretPhase = -1;
    }
    if (!bActive || !bVisible || !ValidRect(*this) || !p || !p->pMouse)
        return;
    // View and widths are settled before the hit tests, which depend on ScrollIndex and the column
    // edges.
    ClampView();
    EnsureColumnFractions();
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    SyncHViewFromScrollBar();
    SyncHScrollBarFromView();

    const Mouse& M = *p->pMouse;
    const double MX = M.X3D, MY = M.Y3D;
    const bool bInside = ContainsPoint(MX, MY);
    if (bInside)
        bHasMouseOver = true;
    // True for the one frame in which the button goes down; a held button does not press again.
    const bool bDown = M.pButton[0];
    const bool bPressed = bDown && !M.pPrevButton[0];
    // The frame of a release sees its place too: a drag's last move may have come with it.
    const bool bReleased = !bDown && M.pPrevButton[0];

    // Refreshed before the press is handled, because the press branches take their target from
    // these hover fields.
    HoverDividerIndex = DividerIndexFromMouse(MX, MY);
    if (!CellFromMouse(MX, MY, HoverRow, HoverCol, false))
        HoverRow = HoverCol = -1;

    // Divider press: a second one within the double-click time auto-fits, else a drag.
    if (bResizableColumns && bPressed && bInside && HoverDividerIndex > 0)
    {
        EnsureColumnFractions();
        const std::uint64_t Now = sdl_compat::SDL_GetTicks();
        const int D = HoverDividerIndex;
        // The second press has to hit the same divider; a quick press on a neighbour starts a drag
        // of its own.
        if (D == LastDividerClickIndex && Now - LastDividerClickMs <= DoubleClickMs)
        {
            // Divider D is the right edge of column D - 1.
            AutoFitColumn(D - 1);
            EndPointerDrags();
            // Forgotten after a fit, so a third quick press starts a drag instead of fitting
            // again.
            LastDividerClickIndex = -1;
            LastDividerClickMs = 0;
        }
        else
        {
            LastDividerClickMs = Now;
            LastDividerClickIndex = D;
            bResizeDragging = true;
            DragDividerIndex = D;
            // The drag starts from the widths drawn, shared or not, so that only the column
            // left of the divider changes when the user's layout takes over.
            DragStartFractions = DrawnColumnFractions();
            bColumnFractionsChangedDuringResize = false;
        }
        ClaimPointer();
        bCellDragSelecting = false;
        return;
    }

    if (bResizeDragging)
    {
        // A release without movement leaves the widths as the last held frame set them.
        if (bDown || (bReleased && (M.X != M.PrevX || M.Y != M.PrevY)))
            ApplyColumnResizeFromMouse(MX);
        if (bDown)
        {
            ClaimPointer();
            return;
        }
        // Copied first, since EndPointerDrags clears it. The signal goes out after the drag state
        // is gone, so a listener finds the table at rest.
        const bool bChanged = bColumnFractionsChangedDuringResize;
        EndPointerDrags();
        if (bChanged)
            SignalColumnFractionsChanged.emit();
        return;
    }

    int Row = -1, Col = -1;
    if (bPressed && HoverRow >= 0 && HoverCol >= 0)
    {
        Row = HoverRow;
        Col = HoverCol;
        // Kept so that the row signal below is sent only when the selected row really changes.
        const int Old = SelectedRow;
        bool bArrow = false;
        if (Col == DateColumn || Col == DropdownColumn)
        {
            std::vector<double> E;
            BuildColumnEdges(E, nullptr);
            double DX = 0.0, DY = 0.0;
            GetActiveWindowPreviewDelta(DX, DY);
            const double Right = E[size_t(Col) + 1];
            // The arrow zone is the right 24 percent of the cell, but at most 14 pixels: a column
            // 0.2 wide on a 1000 pixel screen compares 0.048 with 0.028 and takes 0.028.
            bArrow = MX - DX >= Right - std::min((Right - E[size_t(Col)]) * 0.24, 28.0 / std::max(ScreenW(), 1.0));
        }
        // Committed before the selection moves on. A press inside the cell being edited leaves the
        // edit open.
        if (bCellEditMode && (Row != EditRow || Col != EditCol))
            CommitEditCell();
        if (ShiftHeld() && ActiveRow >= 0 && ActiveCol >= 0)
        {
            // The anchor is saved before SetSelectionRange, which makes the bottom-right corner
            // the active cell.
            DragAnchorRow = ActiveRow;
            DragAnchorCol = ActiveCol;
            SetSelectionRange(ActiveRow, ActiveCol, Row, Col);
        }
        else
        {
            SetSelectionSingle(Row, Col);
            DragAnchorRow = Row;
            DragAnchorCol = Col;
        }
        bCellDragSelecting = true;
        // After a Shift press this reports the range's bottom-right corner, which need not be the
        // cell pressed.
        SignalCellSelected.emit(ActiveRow, ActiveCol);
        if (bArrow && Col == DateColumn)
            SignalDateCellClicked.emit(ActiveRow, ActiveCol);
        if (bArrow && Col == DropdownColumn)
            SignalDropdownCellClicked.emit(ActiveRow, ActiveCol);
        if (SelectedRow != Old)
            SignalRowSelected.emit(SelectedRow);
        const std::uint64_t Now = sdl_compat::SDL_GetTicks();
        // This column opens on the first press and skips the double-click test, so no row
        // activation is sent for it while the table is editable.
        if (bEditable && Col == SingleClickEditColumn)
            BeginEditCell(ActiveRow, ActiveCol);
        else if (!bArrow && ActiveRow == LastClickRow && Now - LastClickMs <= DoubleClickMs)
        {
            SignalRowActivated.emit(ActiveRow);
            // Date and dropdown cells still activate the row, but a double click does not open the
            // text editor on them.
            if (bEditable && Col != DateColumn && Col != DropdownColumn)
                BeginEditCell(ActiveRow, ActiveCol);
        }
        LastClickRow = ActiveRow;
        LastClickMs = Now;
        ClaimPointer();
        return;
    }

    // Clamped to the body, so a release outside the table ends the range at the nearest cell.
    if (bReleased && bCellDragSelecting && CellFromMouse(MX, MY, Row, Col, true))
        SetSelectionRange(DragAnchorRow, DragAnchorCol, Row, Col);
    if (!bDown)
    {
        EndPointerDrags();
        return;
    }
    if (bCellDragSelecting && CellFromMouse(MX, MY, Row, Col, true))
    {
        // The range is rebuilt from the fixed anchor, so it can shrink again or turn to the other
        // side. The cell and row signals are not repeated while dragging.
        SetSelectionRange(DragAnchorRow, DragAnchorCol, Row, Col);
        MarkProcessed();
    }
    if (bInside)
        MarkProcessed();
}

// Button 0 goes to the base class. Buttons 3 and 4 scroll up and down by MouseWheelRows; other
// buttons are ignored.
void GLTable::EventMouseClick(int ButtonID, double x, double y)
{
    if (ButtonID == 0)
    {
        GLChildWindow::EventMouseClick(ButtonID, x, y);
        return;
    }
    if (ButtonID != 3 && ButtonID != 4)
        return;
    const int Step = std::max(MouseWheelRows, 1);
    // Added in 64 bits because the sum could pass the int range. Three rows up from row 1 give -2,
    // which the clamp turns into 0.
    const long long Next = static_cast<long long>(ScrollIndex) + (ButtonID == 3 ? -Step : Step);
    ScrollIndex = int(std::clamp<long long>(Next, 0, std::numeric_limits<int>::max()));
    ClampView();
    SyncScrollBarFromView();
}

// Hover ends at once, but a drag survives while the button is held, so it can go on outside the
// table and be finished by MouseProcessing.
void GLTable::EventMouseOut()
{
    bHasMouseOver = false;
    HoverRow = HoverCol = HoverDividerIndex = -1;
    const bool bDown = p && p->pMouse && p->pMouse->pButton[0];
    if (!bDown)
    {
        bResizeDragging = false;
        DragDividerIndex = -1;
        DragStartFractions.clear();
        bCellDragSelecting = false;
    }
}

// ----
// [Keys]
// ----

void GLTable::ScrollActiveRowIntoView()
{
    // Scrolls no further than needed: with 10 visible rows from row 0, active row 12 sets
    // ScrollIndex to 3 and becomes the last one shown.
    const int V = std::max(VisibleRows(), 1);
    if (ActiveRow < ScrollIndex)
        ScrollIndex = ActiveRow;
    else if (ActiveRow >= ScrollIndex + V)
        ScrollIndex = ActiveRow - V + 1;
    ClampView();
    SyncScrollBarFromView();
    SyncHScrollBarFromView();
}

// Selects from code and sends no signals. An index outside the content clears the selection rather
// than being clamped.
void GLTable::SelectRow(int Row)
{
    if (Row >= 0 && Row < RowCount())
    {
        SetSelectionSingle(Row, std::max(ActiveCol, 0));
        // Without a usable rectangle there is no sensible count of visible rows, so scrolling is
        // left for later through the flag.
        if (ValidRect(*this))
            ScrollActiveRowIntoView();
        else
            bScrollSelectionPending = true;
    }
    else
        ClearSelection();
    // ClearSelection does not record the new state itself, so it is noted here for both branches.
    NoteSelection();
    InvalidateSelf(int(RenderDamageReason::Input));
}

// Positions past an edge are clamped, so an arrow key at the border stays there. At least one row
// must exist, or the row clamp would get reversed bounds; HandleGlobalKey sees to that.
void GLTable::MoveActiveCell(int Row, int Col, bool bShift)
{
    const int N = std::max(ColumnCount(), 1);
    Col = std::clamp(Col, 0, N - 1);
    Row = std::clamp(Row, 0, RowCount() - 1);
    if (bShift)
    {
        if (!HasSelection())
            SetSelectionSingle(ActiveRow, ActiveCol);
        SetSelectionRange(SelStartRow, SelStartCol, Row, Col);
    }
    else
        SetSelectionSingle(Row, Col);
    SignalCellSelected.emit(ActiveRow, ActiveCol);
    if (SelectedRow >= 0)
        SignalRowSelected.emit(SelectedRow);
    ScrollActiveRowIntoView();
}

// A read that has already finished is applied before the next one starts. The flag is set last
// because ApplyClipboardRequest clears it when it takes a text.
void GLTable::StartPaste()
{
    ApplyClipboardRequest();
    ClipboardRequest.Start();
    bPasteInFlight = true;
}

// Returns true when the key was used. Combinations with Alt are left alone, and so is every key
// while the table is inactive, hidden or without focus.
bool GLTable::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    using namespace sdl_compat;
    if (!bActive || !bVisible || !bHasFocus || AltMod)
        return false;
    EnsureColumnFractions();
    // An open edit gets the key exclusively: one it does not use is reported as unused and does
    // not move the selection.
    if (bCellEditMode)
        return HandleEditKey(KeySym, ControlMod);
    const int Rows = RowCount();
    const int N = std::max(ColumnCount(), 1);
    if (ControlMod)
    {
        switch (KeySym)
        {
        case SDLK_A:
            if (Rows > 0)
            {
                SetSelectionRange(0, 0, Rows - 1, N - 1);
                ScrollActiveRowIntoView();
            }
            return true;
        case SDLK_C:
            DesktopClipboard::WriteText(BuildSelectionTSV());
            return true;
        case SDLK_X:
            // The text is copied before the cells are emptied. In a read-only table the deletion
            // does nothing, so cutting acts as copying.
            DesktopClipboard::WriteText(BuildSelectionTSV());
            DeleteSelectedCells();
            return true;
        case SDLK_V:
            StartPaste();
            return true;
        // Other keys with Control go on to the plain keys below, so Control with Home acts like
        // Home.
        default:
            break;
        }
    }
    // Tested after the Control keys so that pasting works in an empty table.
    if (Rows <= 0)
        return false;
    // With no valid active cell the first one is assumed before the key acts, so Down in a fresh
    // table goes to row 1.
    if (ActiveRow < 0 || ActiveRow >= Rows)
        ActiveRow = 0;
    if (ActiveCol < 0 || ActiveCol >= N)
        ActiveCol = 0;
    SelectedRow = ActiveRow;
    switch (KeySym)
    {
    case SDLK_BACKSPACE:
    case SDLK_DELETE:
        DeleteSelectedCells();
        return true;
    case SDLK_F2:
        if (bEditable)
            BeginEditCell(ActiveRow, ActiveCol);
        return true;
    case SDLK_HOME:
        MoveActiveCell(ActiveRow, 0, ShiftMod);
        return true;
    case SDLK_END:
        MoveActiveCell(ActiveRow, N - 1, ShiftMod);
        return true;
    case SDLK_RIGHT:
        MoveActiveCell(ActiveRow, std::max(ActiveCol + 1, 0), ShiftMod);
        return true;
    case SDLK_LEFT:
        MoveActiveCell(ActiveRow, std::max(ActiveCol - 1, 0), ShiftMod);
        return true;
    case SDLK_DOWN:
        MoveActiveCell(ActiveRow + 1, std::max(ActiveCol, 0), ShiftMod);
        return true;
    case SDLK_UP:
        MoveActiveCell(ActiveRow - 1, std::max(ActiveCol, 0), ShiftMod);
        return true;
    default:
        return false;
    }
}

// ----
// [Asynchronous paste]
// ----

void GLTable::ApplyClipboardRequest()
{
    std::string Text;
    // Until a text can be taken the flag stays set, and MouseProcessing keeps asking for frames.
    if (!ClipboardRequest.Take(Text))
        return;
    bPasteInFlight = false;
    // The frame that shows the paste asks for itself too (nothing else changed on screen).
    InvalidateSelf(int(RenderDamageReason::Input));
    // A read that finishes after the table lost the focus is dropped.
    if (!bHasFocus)
        return;
    if (bCellEditMode)
    {
        std::string Line;
        Line.reserve(Text.size());
        // A cell holds one line, so tabs and line ends are dropped and the pieces join up: a, tab,
        // b becomes ab.
        for (char c : Text)
            if (c != '\t' && c != '\n' && c != '\r')
                Line.push_back(c);
        // The caret is a byte offset; it is put on the start of a character so that the insertion
        // does not split one.
        EditCaretPos = GLUtf8::CharStart(EditBuffer, std::clamp(EditCaretPos, 0, int(EditBuffer.size())));
        EditBuffer.insert(size_t(EditCaretPos), Line);
        EditCaretPos += int(Line.size());
        if (EditRow >= 0 && EditCol >= 0)
            SignalCellEditChanged.emit(EditRow, EditCol, EditBuffer);
        return;
    }
    if (Text.empty())
        return;
    PasteTSV(Text);
    const int Rows = RowCount();
    if (Rows <= 0)
        return;
    // PasteTSV may return without selecting anything, as in a read-only table, so the active cell
    // is brought into the content before scrolling.
    ActiveRow = std::clamp(ActiveRow, 0, Rows - 1);
    ActiveCol = std::clamp(ActiveCol, 0, std::max(ColumnCount(), 1) - 1);
    SelectedRow = ActiveRow;
    ScrollActiveRowIntoView();
}
