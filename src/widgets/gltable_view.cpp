// GLTable: metrics, scrolling and drawing.
//
// Sections, in order: [Metrics], [Scroll bars], [Geometry], [Drawing]
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltable.h"
#include "widgets/glwidget_draw.h"

namespace {

// Fractions above this many widget widths are taken as this, so that no sum overflows.
constexpr double MaxFraction = 1e6;

// NaN has to be caught first, because std::clamp compares with it, finds both tests false and
// hands it back. An infinite V simply lands on Lo or Hi.
double ClampNum(double V, double Lo, double Hi)
{
    return std::isnan(V) ? Lo : std::clamp(V, Lo, Hi);
}

// Either p or its pRend may be null, so every caller tests the result before using it.
Rend* Renderer()
{
    return p ? p->pRend : nullptr;
}

// The screen size, read once per construction. Layout coordinates span 2 units over the screen in
// each direction, so px * 2 / W turns pixels into layout units and units * W / 2 turns them back:
// with W = 1000, 10 px is 0.02.
struct Screen
{
    double W = 1.0, H = 1.0;
    Screen() { GLWidgetDraw::ScreenSize(W, H); }
};

bool Finite(double A, double B, double C, double D)
{
    return std::isfinite(A) && std::isfinite(B) && std::isfinite(C) && std::isfinite(D);
}

} // namespace

// ----
// [Metrics]
// ----

namespace {

// Y grows upwards, so the top LY1 must lie above the bottom LY2. The metrics below divide by sizes
// derived from this rectangle and return fixed fallbacks when it fails.
bool ValidLayoutRect(const GLChildWindow& T)
{
    return Finite(T.LX1, T.LY1, T.LX2, T.LY2) && T.LX2 - T.LX1 > 0.0 && T.LY1 - T.LY2 > 0.0;
}

} // namespace

// A FontPx of zero or less means a size taken from the table's height: a table 1.0 high on a 1000
// px screen is 500 px, and 500 * 0.055 gives 27 before the theme scales it.
int GLTable::ResolvedFontPx() const
{
    // Without a rectangle or p the theme's scaling is skipped and only the range 8 to 220 is
    // applied.
    if (!ValidLayoutRect(*this) || !p)
        return FontPx <= 0 ? 14 : std::clamp(FontPx, 8, 220);
    const Screen S;
    const double HeightPx = (LY1 - LY2) * S.H * 0.5;
    double Px = 0.0;
    if (FontPx <= 0)
        Px = std::floor(HeightPx * 0.055);
    else if (bScaleFontWithControl)
    {
        const Rend* R = Renderer();
        const double Small = R ? R->FontSmallPx : 16.0;
        // The factor is the table's height over 2.2 small-font heights, held between 0.5 and 4.
        // With Small = 16 a table 70.4 px high has factor 2, so a FontPx of 14 becomes 28.
        Px = std::round(std::clamp(HeightPx / std::max(Small * 2.2, 1.0), 0.5, 4.0) * FontPx);
    }
    else
        Px = FontPx;
    // Bounded before the cast, since converting a double outside int's range is undefined.
    Px = std::clamp(Px, -1e6, 1e6);
    return GLTheme::ScaleTextPx(int(Px), 8, 220);
}

// A positive HeaderHeightPx wins over HeaderRatio. The wish is never below one text line plus 6
// px, and it is capped at half the table unless that text line needs more. With font 14 and H =
// 1000 the minimum is 0.04; a table 1.0 high with ratio 0.2 gets 0.2.
double GLTable::HeaderHeight() const
{
    if (!ValidLayoutRect(*this))
        return 0.0;
    const Screen S;
    const double h = LY1 - LY2;
    const double f = std::max(ResolvedFontPx(), 8);
    const double Min = (f + 6.0) * 2.0 / S.H;
    const double Wish = HeaderHeightPx > 0.0 ? std::max(Min, std::min(HeaderHeightPx, 1e9) * 2.0 / S.H)
                                             : std::max(Min, h * ClampNum(HeaderRatio, 0.1, 0.4));
    return std::min(std::max(0.5 * h, Min), Wish);
}

// What the header and the foot leave over. It stays just above zero when they take up everything,
// so the row counts below still come out as at least one.
double GLTable::BodyHeight() const
{
    if (!ValidLayoutRect(*this))
        return 0.0;
    const Screen S;
    const double Foot = std::isfinite(BodyFootPx) ? std::clamp(BodyFootPx, 0.0, 1e6) * 2.0 / S.H : 0.0;
    return std::max(LY1 - LY2 - HeaderHeight() - Foot, 1e-9);
}

// A positive RowHeightPx fixes the height; otherwise the body is divided by PreferredVisibleRows.
// Neither goes below the font plus 4 px, so the preferred count is only a wish: with font 14, H =
// 1000 and a body of 0.8, 10 rows get 0.08 each, but 40 would get 0.02 and are raised to 0.036.
double GLTable::BodyRowHeight() const
{
    if (!ValidLayoutRect(*this))
        return 0.0;
    const Screen S;
    const double f = std::max(ResolvedFontPx(), 8);
    const double Min = (f + 4.0) * 2.0 / S.H;
    if (RowHeightPx > 0.0)
        return std::max(Min, std::min(RowHeightPx, 1e9) * 2.0 / S.H);
    return std::max(Min, BodyHeight() / std::max(PreferredVisibleRows, 1));
}

// Counts whole rows only, and at least one. Scroll limits and thumb sizes rest on this count;
// drawing uses VisibleRenderRows, which also takes in the row cut by the bottom edge. A body of
// 0.8 with rows of 0.036 gives 22 here and 23 there.
int GLTable::VisibleRows() const
{
    if (!ValidLayoutRect(*this))
        return 1;
    const double Rows = std::floor(BodyHeight() / std::max(BodyRowHeight(), 1e-9));
    return int(std::clamp(Rows, 1.0, 1e9));
}

int GLTable::VisibleRenderRows() const
{
    if (!ValidLayoutRect(*this))
        return 1;
    const double Rows = std::ceil(BodyHeight() / std::max(BodyRowHeight(), 1e-9));
    return int(std::clamp(Rows, 1.0, 1e9));
}

// The first row in view when the last one is fully shown: 100 rows with 22 visible give 78. Zero
// when everything fits.
int GLTable::MaxScrollIndex() const
{
    return std::max(0, RowCount() - VisibleRows());
}

// The bounds go first, so that ReconcileSelection starts from a SelectedRow that is no longer past
// the last row.
void GLTable::ClampView()
{
    ClampViewBounds();
    ReconcileSelection();
}

void GLTable::ClampViewBounds()
{
    MouseWheelRows = std::max(MouseWheelRows, 1);
    // Written as a negated comparison so that NaN fails it too and is replaced; the next two tests
    // do the same.
    if (!(ResizeHandlePx >= 2.0))
        ResizeHandlePx = 2.0;
    if (!(MinColumnWidthPx >= 20.0))
        MinColumnWidthPx = 20.0;
    if (!(ScrollXPx > 0.0))
        ScrollXPx = 0.0;
    ScrollIndex = std::clamp(ScrollIndex, 0, MaxScrollIndex());
    const int Rows = RowCount();
    // A selection past the end moves to the last row, or to -1 when there are no rows, whereas a
    // hover past the end is dropped, as no other row is under the pointer.
    if (SelectedRow >= Rows)
        SelectedRow = Rows - 1;
    if (HoverRow >= Rows)
        HoverRow = -1;
}

// ----
// [Scroll bars]
// ----

namespace {

// Decides which side leads. While the user holds a bar, its Value drives the view; otherwise the
// view writes the Value. The four sync methods below all rely on this split.
template <typename Bar>
bool Held(const Bar* B)
{
    return B && (B->bDragging || B->bLeftDown);
}

} // namespace

// The vertical bar runs upside down: Value 1 is the first row and 0 the last position. With 78
// scroll positions a Value of 0.5 gives row 39.
void GLTable::SyncViewFromScrollBar()
{
    if (!Held(pScrollV))
        return;
    const int M = MaxScrollIndex();
    if (M < 1)
    {
        ScrollIndex = 0;
        return;
    }
    const double V = ClampNum(pScrollV->Value, 0.0, 1.0);
    ScrollIndex = std::clamp(int(std::round((1.0 - V) * M)), 0, M);
}

// The opposite direction to SyncViewFromScrollBar, and called after it. Thumb and page step are
// refreshed even while the bar is held; only Value is then left alone.
void GLTable::SyncScrollBarFromView()
{
    if (!pScrollV)
        return;
    const int Rows = RowCount();
    const int V = std::max(VisibleRows(), 1);
    // 22 visible rows out of 100 give a thumb of 0.22 and a page step of 0.198. The lower bounds
    // that follow keep both usable for very long lists.
    const double Ratio = std::min(1.0, double(V) / std::max(Rows, 1));
    pScrollV->ThumbRatio = std::max(0.03, Ratio);
    pScrollV->PageStep = std::max(0.01, Ratio * 0.9);
    // Writing Value during a drag would snap the thumb to the nearest whole row under the user's
    // pointer.
    if (!Held(pScrollV))
    {
        const int M = MaxScrollIndex();
        pScrollV->Value = M < 1 ? 1.0 : 1.0 - double(ScrollIndex) / M;
        pScrollV->ClampValue();
    }
    pScrollV->bVisible = bAlwaysShowScrollBars || V < Rows;
}

namespace {

// With bElideCellText and columns not set by hand, a column whose texts (and title) are cut
// takes the room that columns with shorter texts leave over, so that a name loses no more of
// its middle than the table's width asks. The texts are judged over the whole content (the
// model's measure), never the rows in sight, so widths hold still while the table scrolls.
// Widths keep their sum. True when a width changed.
bool ShareSpareWidth(const GLTable& T, double W, std::vector<double>& Widths)
{
    TTF* Font = GLWidgetDraw::Text();
    const GLTableModel* Model = T.GetModel().get();
    // Widths set by hand are left as they are, and without a font or a model there is nothing to
    // judge the texts by.
    if (!T.bElideCellText || T.HasCustomColumnFractions() || !Font || !Model || !(W > 0.0))
        return false;
    const double CellW = GLWidgetDraw::CellWidth(Font, T.ResolvedFontPx()) * 2.0 / W;
    if (!(CellW > 0.0))
        return false;
    const double Pad = std::isfinite(T.ColPaddingPx) ? std::clamp(T.ColPaddingPx, 0.0, 1e6) * 2.0 / W : 0.0;
    const double Min = std::max(T.MinColumnWidthPx, 1.0) * 2.0 / W;
    const std::vector<int>& Cells = Model->ColumnCells();
    std::vector<double> Need(Widths.size(), 0.0);
    // What a column needs to show its widest text with padding on both sides, never less than the
    // minimum width. A column the measure does not reach counts as empty. The tiny addition keeps
    // rounding from leaving an exact fit one cell short.
    for (size_t j = 0; j < Widths.size(); ++j)
        Need[j] = std::max(Min, (j < Cells.size() ? Cells[j] : 0) * CellW + 2.0 * Pad + 1e-9);
    double Spare = 0.0, Short = 0.0;
    for (size_t j = 0; j < Widths.size(); ++j)
    {
        Spare += std::max(0.0, Widths[j] - Need[j]);
        Short += std::max(0.0, Need[j] - Widths[j]);
    }
    // Either every column is too narrow or none is, so there is nothing to move and the widths
    // stay untouched.
    if (!(Spare > 1e-9) || !(Short > 1e-9))
        return false;
    // Each column gives or receives in proportion to its surplus or lack. Widths 0.5, 0.3, 0.2
    // with needs 0.3, 0.4, 0.2 have Spare 0.2 and Short 0.1; 0.1 moves, giving 0.4, 0.4, 0.2.
    // Since a donor stops at its need, it cannot fall below the minimum.
    const double Moved = std::min(Spare, Short);
    for (size_t j = 0; j < Widths.size(); ++j)
    {
        if (Widths[j] > Need[j])
            Widths[j] -= (Widths[j] - Need[j]) * Moved / Spare;
        else
            Widths[j] += (Need[j] - Widths[j]) * Moved / Short;
    }
    return true;
}

// Width of every column (at least the minimum) and their sum; *pShared, when given, tells
// whether spare width was shared.
double ColumnWidths(const GLTable& T, double w, double W, std::vector<double>* Out, bool* pShared = nullptr)
{
    // A table without columns is laid out as one, so there is always at least one width and
    // BuildColumnEdges yields at least two edges.
    const int N = std::max(T.ColumnCount(), 1);
    const double Min = std::max(T.MinColumnWidthPx, 1.0) * 2.0 / W;
    std::vector<double> Widths;
    for (int i = 0; i < N; ++i)
    {
        // A column without a stored fraction takes an equal share.
        double F = i < int(T.ColumnFractions.size()) ? T.ColumnFractions[i] : 1.0 / N;
        F = ClampNum(F, 0.0, MaxFraction);
        // The minimum can push the sum beyond w, and that excess is what horizontal scrolling
        // covers: five columns of 0.2 with a minimum of 0.25 add up to 1.25 in a table 1.0 wide.
        Widths.push_back(std::max(std::isfinite(Min) ? Min : 0.0, F * w));
    }
    const bool bShared = ShareSpareWidth(T, W, Widths);
    if (pShared)
        *pShared = bShared;
    double Sum = 0.0;
    for (double Width : Widths)
        Sum += Width;
    if (Out)
        *Out = std::move(Widths);
    return Sum;
}

} // namespace

// The fractions as they appear on screen. The stored ones are returned unless spare width was
// shared; then the widths are divided by the table's width, and their sum can exceed 1 where
// minimum widths made the content wider than the table.
std::vector<double> GLTable::DrawnColumnFractions() const
{
    const double w = std::isfinite(LX2 - LX1) ? LX2 - LX1 : 0.0;
    if (!(w > 0.0))
        return ColumnFractions;
    const Screen S;
    std::vector<double> Widths;
    bool bShared = false;
    ColumnWidths(*this, w, S.W, &Widths, &bShared);
    if (!bShared)
        return ColumnFractions;
    for (double& Width : Widths)
        Width /= w;
    return Widths;
}

void GLTable::NoticeTextsInSight() const
{
    // An owner that rewrote cells in place without telling the model: a text in sight wider
    // than the measure has it taken again.
    if (!bElideCellText || bHasCustomColumnFractions || !pModel)
        return;
    const std::vector<int>& Cells = pModel->ColumnCells();
    // Only rows that could be drawn are checked, so the cost per frame follows the view and not
    // the row count.
    const int Last = std::min(RowCount(), ScrollIndex + VisibleRenderRows());
    for (int Row = std::max(ScrollIndex, 0); Row < Last; ++Row)
    {
        const GLTableModel::Row& R = *pModel->RowAt(Row);
        for (size_t c = 0; c < R.size(); ++c)
        {
            // A text takes no more cells than it has bytes.
            const int Known = c < Cells.size() ? Cells[c] : 0;
            if (R[c].size() > size_t(Known) && GLUtf8::DisplayWidth(R[c]) > Known)
            {
                // One hit is enough, because the next ColumnCells call measures every column
                // again. Cells refers to the old measure, so the loop ends here.
                pModel->ContentChanged();
                return;
            }
        }
    }
}

// Never less than the table's own width, so the difference between the two is exactly the
// scrollable part. The negated comparison also turns away NaN edges.
double GLTable::ContentWidthNdc() const
{
    if (!(LX1 < LX2) || !std::isfinite(LX2 - LX1))
        return 0.0;
    const Screen S;
    const double w = LX2 - LX1;
    return std::max(w, ColumnWidths(*this, w, S.W, nullptr));
}

double GLTable::MaxScrollXNdc() const
{
    if (!(LX1 < LX2))
        return 0.0;
    return std::max(0.0, ContentWidthNdc() - (LX2 - LX1));
}

void GLTable::SyncHViewFromScrollBar()
{
    if (!Held(pScrollH))
        return;
    const double M = MaxScrollXNdc();
    if (!(M > 1e-9))
    {
        ScrollXPx = 0.0;
        return;
    }
    const Screen S;
    // Converts the layout distance to pixels, in which the offset is stored: M = 0.25, W = 1000
    // and Value 0.5 give 62.5 px. Unlike the vertical bar, Value 0 is the start.
    ScrollXPx = S.W * M * ClampNum(pScrollH->Value, 0.0, 1.0) * 0.5;
}

void GLTable::SyncHScrollBarFromView()
{
    if (!pScrollH || !ValidLayoutRect(*this))
        return;
    const Screen S;
    const double w = LX2 - LX1;
    const double Content = ContentWidthNdc();
    const double M = std::max(0.0, Content - w);
    // Everything fits, so any offset left from a wider content is dropped; otherwise the columns
    // would start out of sight with no way to scroll back.
    if (!(M > 1e-9))
    {
        ScrollXPx = 0.0;
        pScrollH->ThumbRatio = 1.0;
        pScrollH->Value = 0.0;
        pScrollH->PageStep = 1.0;
        pScrollH->bVisible = bAlwaysShowScrollBars;
        pScrollH->ClampValue();
        return;
    }
    // The content may have become narrower since the last frame, so the offset is brought back
    // into range before the thumb position is derived from it.
    ScrollXPx = ClampNum(ScrollXPx, 0.0, S.W * M * 0.5);
    // A table 1.0 wide over a content of 1.25 gets a thumb of 0.8 and a page step of 0.72.
    pScrollH->ThumbRatio = std::clamp(w / Content, 0.03, 1.0);
    pScrollH->PageStep = std::clamp(pScrollH->ThumbRatio * 0.9, 0.01, 1.0);
    if (!Held(pScrollH))
    {
        pScrollH->Value = std::clamp(ScrollXPx * 2.0 / S.W / M, 0.0, 1.0);
        pScrollH->ClampValue();
    }
    pScrollH->bVisible = true;
}

// ----
// [Geometry]
// ----

void GLTable::BuildColumnEdges(std::vector<double>& Edges, double* pOutContentWidthNdc) const
{
    const Screen S;
    const double w = std::isfinite(LX2 - LX1) ? std::max(LX2 - LX1, 0.0) : 0.0;
    std::vector<double> Widths;
    const double Content = std::max(w, ColumnWidths(*this, w, S.W, &Widths));
    const double Scroll = std::isfinite(ScrollXPx) ? ScrollXPx : 0.0;
    // Limited here as well, since callers may ask for the edges after ScrollXPx changed but before
    // the bars were synchronised.
    const double Offset = std::min(std::max(0.0, Content - w), std::max(0.0, Scroll * 2.0 / S.W));
    Edges.clear();
    Edges.reserve(Widths.size() + 1);
    // The first edge lies left of LX1 once the table is scrolled. Column j spans Edges[j] to
    // Edges[j + 1], so there is one edge more than there are columns; edges are not cut to the
    // table, which is left to the callers.
    double X = LX1 - Offset;
    Edges.push_back(X);
    for (double Width : Widths)
        Edges.push_back(X += Width);
    if (pOutContentWidthNdc)
        *pOutContentWidthNdc = Content;
}

// The visible part of a cell, moved by the window's preview delta. VisibleRows is used, so a row
// beyond the whole ones has no rectangle. A column scrolled out of the table ends up with OutX2 <=
// OutX1 and gives false; the outputs have been written by then, so they count only when the result
// is true.
bool GLTable::GetCellRect(int Row, int Col, double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const
{
    if (Row < ScrollIndex || Row >= ScrollIndex + VisibleRows() || Col < 0 || Col >= ColumnCount() ||
        !ValidLayoutRect(*this))
        return false;
    double DX = 0.0, DY = 0.0;
    GetActiveWindowPreviewDelta(DX, DY);
    std::vector<double> E;
    BuildColumnEdges(E, nullptr);
    const double Rh = BodyRowHeight();
    const double Top = LY1 - HeaderHeight() - (Row - ScrollIndex) * Rh;
    OutX1 = std::max(E[Col], LX1) + DX;
    OutX2 = std::min(E[Col + 1], LX2) + DX;
    OutYTop = Top + DY;
    OutYBottom = Top - Rh + DY;
    return OutX2 > OutX1 && OutYBottom < OutYTop;
}

// ----
// [Drawing]
// ----

void GLTable::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    // If no place is found, nothing below runs: neither the stored rectangle nor the scroll state
    // is updated.
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

// Stores the new rectangle first, as every metric reads it, then settles the scroll state and only
// then draws.
void GLTable::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX, double DeltaY)
{
    ApplyClipboardRequest();
    LX1 = OffsetX1;
    LY1 = OffsetY1;
    LX2 = OffsetX2;
    LY2 = OffsetY2;
    ClampView();
    EnsureColumnFractions();
    // The request waits for a usable rectangle, because without one VisibleRows falls back to 1
    // and the row could not be placed properly.
    if (bScrollSelectionPending && ValidLayoutRect(*this))
    {
        bScrollSelectionPending = false;
        ScrollActiveRowIntoView();
    }
    // A held bar moves the view first, then the view updates the bar. The reverse order would
    // compute the bar from the previous position.
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    // Placed after the vertical sync, so that it checks the rows now in sight, and before the
    // horizontal one, which needs the column widths from a measure that holds these texts.
    NoticeTextsInSight();
    SyncHViewFromScrollBar();
    SyncHScrollBarFromView();
    // Tested only after the syncs, so a hidden table keeps its scroll state and bars up to date.
    if (!bVisible || !ValidLayoutRect(*this) || !pBackColor || !std::isfinite(DeltaX) || !std::isfinite(DeltaY))
        return;

    Rend* R = Renderer();
    const bool bDepth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    if (bDepth)
    {
        // Queued drawing goes out before the depth test changes, so it is drawn under the state it
        // was queued for. The state cache is dropped afterwards because glDisable goes past the
        // renderer. The restore below repeats both steps for the table's own drawing.
        if (R)
            R->flushFrame();
        glDisable(GL_DEPTH_TEST);
        if (R)
            R->invalidateGLStateCache();
    }
    DrawFrame(DeltaX, DeltaY);
    if (bDepth)
    {
        if (R)
            R->flushFrame();
        glEnable(GL_DEPTH_TEST);
        if (R)
            R->invalidateGLStateCache();
    }
}

namespace {

// Arrow of a date or dropdown cell: down, or up on the expanded row.
void DrawArrow(double CellLeft, double CellRight, double MidY, double Rh, bool bUp, double W, double H)
{
    // 28 / W is 14 px in layout units, the largest arrow width; narrow columns get a fifth of
    // their width. The centre sits 0.55 of that width from the right edge, which keeps the arrow's
    // corner just inside the cell.
    const double A = std::min(0.2 * (CellRight - CellLeft), 28.0 / W);
    const double B = std::max(0.22 * Rh, 5.0 / H);
    const double CX = CellRight - 0.55 * A;
    // Y grows upwards: with Sign 1 the base lies above the middle and the tip below it, so the
    // arrow points down, and -1 mirrors it.
    const double Sign = bUp ? -1.0 : 1.0;
    GLWidgetDraw::DrawTriangle(CX - A / 2, MidY + Sign * 0.35 * B, CX + A / 2, MidY + Sign * 0.35 * B, CX,
                               MidY - Sign * 0.55 * B, GLColor(1.0f, 0.95f, 0.25f, 1.0f));
}

// Text whose first cell starts at Start, cells CellW wide, cut to the cells between Left and
// Right (a column's part inside the table, less its padding): characters scrolled out on the
// left give way to "..." at the left edge, those past Right to "..." at the end. With bMiddle
// (a column in sight whole, or one asked to) a text whose start is in sight gives up its
// middle instead, so that both ends of a name show. X receives where the shown text starts;
// empty when none of it shows.
std::string ElideToSpan(const std::string& Text, double Start, double Left, double Right, double CellW, bool bMiddle,
                        double& X)
{
    X = Start;
    std::string Shown = Text;
    // The small addition before the floor keeps rounding from losing a cell: a quotient of
    // 9.9999999 counts as 10.
    if (bMiddle && Start >= Left - 1e-9)
        return GLUtf8::ElideMiddle(Text, std::max(int(std::floor((Right - X) / CellW + 1e-6)), 0));
    if (Start < Left - 1e-9)
    {
        // Three more cells than the hidden ones are dropped to make room for the dots. With Start
        // 0.05 left of Left and CellW 0.01, 5 cells are hidden and 8 dropped, and X = Start + 5 *
        // 0.01 is Left again. A two-cell character may take the count to 9, which puts X one cell
        // further right.
        const int Hidden = int(std::ceil((Left - Start) / CellW - 1e-6));
        const int End = int(Text.size());
        int Index = 0, Dropped = 0;
        while (Index < End && Dropped < Hidden + 3)
        {
            // Steps over whole characters, so the substring never begins inside a UTF-8 sequence.
            Dropped += GLUtf8::CellWidth(GLUtf8::DecodeCodepoint(Text, Index, End));
            Index = GLUtf8::NextIndex(Text, Index, End);
        }
        if (Index >= End)
            return std::string();
        Shown = "..." + Text.substr(size_t(Index));
        X = Start + (Dropped - 3) * CellW;
    }
    return GLUtf8::TruncateToWidth(Shown, int(std::floor((Right - X) / CellW + 1e-6)), true);
}

// Runs Draw with the renderer's clip narrowed to the cell; nothing when the cell is empty.
template <typename Fn>
void InCellClip(double L, double T, double R, double B, Fn&& Draw)
{
    Rend* Rd = Renderer();
    // PopScissor is reached only after a successful PushScissor, which keeps the two paired.
    if (!Rd || !(R > L) || !(T > B) || !Rd->PushScissor(float(L), float(T), float(R), float(B)))
        return;
    Draw();
    Rd->PopScissor();
}

} // namespace

// Paints back to front, so each layer covers the earlier ones: background, stripes, cell fills,
// selection, grid, texts, border. The deltas go into local copies only; the stored rectangle stays
// as laid out.
void GLTable::DrawFrame(double DeltaX, double DeltaY)
{
    using namespace GLWidgetDraw;
    const Screen S;
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX;
    const double YTop = LY1 + DeltaY, YBot = LY2 + DeltaY;
    const double Header = HeaderHeight();
    const double BodyTop = LY1 - Header + DeltaY;
    const double Rh = BodyRowHeight();
    const int K = VisibleRenderRows();
    const int Rows = RowCount();
    const int N = std::max(ColumnCount(), 1);
    std::vector<double> E;
    BuildColumnEdges(E, nullptr);
    for (double& X : E)
        X += DeltaX;
    auto ClampX = [&](double X) { return std::clamp(X, X1, X2); };
    // K is rounded up, so the last row may reach below the table; both helpers cut a row's band to
    // the table's edges.
    auto BandTop = [&](int i) { return std::min(YTop, BodyTop - i * Rh); };
    auto BandBottom = [&](int i) { return std::max(YBot, BodyTop - (i + 1) * Rh); };

    // Background, header band, row stripes and hover.
    DrawRect(X1, YTop, X2, YBot, *pBackColor);
    DrawRect(X1, YTop, X2, BodyTop, *pHeaderColor);
    for (int i = 0; i < K && ScrollIndex + i < Rows; ++i)
    {
        const int Row = ScrollIndex + i;
        // Hover takes the place of the stripe. Stripes follow the row's own number and not its
        // place on screen, so they move along with the rows when scrolling.
        if (Row == HoverRow)
            DrawRect(X1, BandTop(i), X2, BandBottom(i), *pRowHoverColor);
        else if (Row % 2 == 1)
            DrawRect(X1, BandTop(i), X2, BandBottom(i), *pRowAltColor);
    }

    // Cell fills.
    const int ColourRows = int(CellBackgroundColors.size());
    // The colour lists may be shorter than the content in either direction; cells beyond them get
    // no fill.
    for (int i = 0; i < K && ScrollIndex + i < Rows && ScrollIndex + i < ColourRows; ++i)
    {
        const std::vector<GLColor>& Line = CellBackgroundColors[ScrollIndex + i];
        for (int j = 0; j < N && j < int(Line.size()); ++j)
            if (Line[j].Alpha > 0.0f)
                DrawRect(ClampX(E[j]), BandTop(i), ClampX(E[j + 1]), BandBottom(i), Line[j]);
    }

    // Selection; the range is the owner's to change, so it is normalised here.
    if (HasSelection() && Rows > 0)
    {
        int R0 = SelStartRow, C0 = SelStartCol, R1 = SelEndRow, C1 = SelEndCol;
        NormalizeSelection(R0, C0, R1, C1);
        // Only the part of the range in sight is visited, so selecting a long table costs no more
        // than a screenful.
        for (int Row = std::max(ScrollIndex, R0); Row <= std::min(R1, ScrollIndex + K - 1); ++Row)
        {
            const int i = Row - ScrollIndex;
            for (int j = C0; j <= C1 && j < N; ++j)
            {
                // The edit colour is chosen inside the selection loop, so an edited cell shows it
                // only while it lies within the selected range.
                const bool bEdit = bCellEditMode && Row == EditRow && j == EditCol;
                DrawRect(ClampX(E[j]), BandTop(i), ClampX(E[j + 1]), BandBottom(i),
                         bEdit ? *pCellEditColor : *pCellSelectedColor);
            }
        }
    }

    // Grid. Column lines scrolled out of the table are not drawn over its neighbours.
    DrawLine(X1, BodyTop, X2, BodyTop, *pGridColor, 1.0);
    // Runs over K and not over the row count, so the grid continues through the empty space below
    // a short list.
    for (int i = 1; i <= K && BodyTop - i * Rh >= YBot; ++i)
        DrawLine(X1, BodyTop - i * Rh, X2, BodyTop - i * Rh, *pGridColor, 1.0);
    for (int j = 1; j < N; ++j)
        if (E[j] >= X1 && E[j] <= X2)
            DrawLine(E[j], YTop, E[j], YBot, *pGridColor, 1.0);

    // Divider highlight.
    if (bResizableColumns)
    {
        // A divider being dragged takes precedence over the one under the pointer. The outer
        // edges, 0 and N, are never highlighted.
        const bool bDrag = bResizeDragging && DragDividerIndex >= 0;
        const int D = bDrag ? DragDividerIndex : HoverDividerIndex;
        if (D >= 1 && D < N && E[D] >= X1 && E[D] <= X2)
        {
            if (bDrag)
                DrawLine(E[D], YTop, E[D], BodyTop, GLColor(1.0f, 0.95f, 0.35f, 1.0f), 3.0);
            else
                DrawLine(E[D], YTop, E[D], BodyTop, GLColor(0.9f, 0.92f, 0.98f, 0.95f), 2.0);
        }
    }

    if (TTF* Font = Text())
    {
        // Lives until the end of this block, so it covers titles, cells, arrows and the caret, but
        // not the border.
        StencilClip Clip(X1, YTop, X2, YBot);
        const int Size = ResolvedFontPx();
        // Dividing by W without the factor 2 puts half of ColPaddingPx before the text: 10 px at W
        // = 1000 gives 0.01, which is 5 px.
        const double Pad = std::isfinite(ColPaddingPx) ? std::clamp(ColPaddingPx, -1e6, 1e6) / S.W : 0.0;
        const double CellW = CellWidth(Font, Size) * 2.0 / S.W;
        // With bElideCellText a text wider than its column, when the column shows whole (or is
        // one of ElideMiddleColumns), loses its middle; one cut by the table's edge ends in "..."
        // there, and one scrolled out on the left starts with "..." at the table's edge.
        const auto Fit = [&](const std::string& Text, int Column, double& X, bool bCell) -> std::string {
            X = E[Column] + Pad;
            if (!bElideCellText || CellW <= 0.0)
                return Text;
            const double P = std::max(Pad, 0.0);
            // For a column that begins inside the table Left equals X, so ElideToSpan sees the
            // text's start as in sight; for one scrolled out it is the table's edge plus padding.
            const double Left = E[Column] >= X1 ? X : X1 + P;
            const bool bWhole = E[Column] >= X1 - 1e-9 && E[Column + 1] <= X2 + 1e-9;
            const bool bAsked = bCell && Column < int(ElideMiddleColumns.size()) && ElideMiddleColumns[size_t(Column)];
            return ElideToSpan(Text, X, Left, std::min(E[Column + 1], X2) - P, CellW, bWhole || bAsked, X);
        };
        for (int i = 0; i < N; ++i)
        {
            const std::string* Title = GetHeader(i);
            double X = 0.0;
            const std::string Text = Fit(Title ? *Title : "Col " + std::to_string(i + 1), i, X, false);
            InCellClip(ClampX(E[i]), YTop, ClampX(E[i + 1]), BodyTop, [&] {
                Font->Text3DL(Text.c_str(), float(X), float(YTop - Header / 2), 0.03f, Size, *pHeaderTextColor);
            });
        }

        // A fitted table shows no row cut across by its bottom edge: its text would be half a
        // line.
        int Shown = 0;
        while (Shown < K && ScrollIndex + Shown < Rows && !(bElideCellText && BodyTop - (Shown + 1) * Rh < YBot - 1e-9))
            ++Shown;
        // A column whose names lose their middle cuts the rows in sight together, so that two
        // names alike but for their middle keep the part where they differ.
        std::vector<std::vector<std::string>> Apart(static_cast<size_t>(N));
        for (int j = 0; j < N && bElideCellText && CellW > 0.0; ++j)
        {
            const double P = std::max(Pad, 0.0);
            const bool bWhole = E[j] >= X1 - 1e-9 && E[j + 1] <= X2 + 1e-9;
            const bool bAsked = j < int(ElideMiddleColumns.size()) && ElideMiddleColumns[size_t(j)];
            // Columns skipped here, and all columns when eliding is off, leave their Apart entry
            // empty; the cell loop then falls back to Fit.
            if (!(bWhole || bAsked) || E[j] + Pad < (E[j] >= X1 ? E[j] + Pad : X1 + P) - 1e-9)
                continue;
            std::vector<std::string> Texts;
            for (int i = 0; i < Shown; ++i)
            {
                const std::string* Cell = GetCell(ScrollIndex + i, j);
                // An absent cell still adds an empty text, so that entry i keeps belonging to row
                // ScrollIndex + i.
                Texts.push_back(Cell ? *Cell : std::string());
            }
            const int Room = std::max(int(std::floor((std::min(E[j + 1], X2) - P - (E[j] + Pad)) / CellW + 1e-6)), 0);
            Apart[size_t(j)] = GLUtf8::ElideMiddleApart(Texts, Room);
        }

        const bool bCaretOn = bCellEditMode && GLWidgetDraw::ClockCaretShown(sdl_compat::SDL_GetTicks());
        for (int i = 0; i < Shown; ++i)
        {
            const int Row = ScrollIndex + i;
            const double Top = BandTop(i), Bottom = BandBottom(i);
            const double Mid = BodyTop - (i + 0.5) * Rh;
            for (int j = 0; j < N; ++j)
            {
                const bool bEdited = bCellEditMode && Row == EditRow && j == EditCol;
                // The edited cell shows the buffer, not the stored text, and is never shortened,
                // so that the caret offset computed below matches the characters drawn.
                const std::string* Cell = bEdited ? &EditBuffer : GetCell(Row, j);
                if (Cell && !Cell->empty())
                    InCellClip(ClampX(E[j]), Top, ClampX(E[j + 1]), Bottom, [&] {
                        // This start holds for edited cells and for those cut together; Fit
                        // overwrites X when a text is scrolled out on the left.
                        double X = E[j] + Pad;
                        const std::vector<std::string>& Together = Apart[size_t(j)];
                        const std::string Fitted = bEdited                        ? *Cell
                                                   : size_t(i) < Together.size() ? Together[size_t(i)]
                                                                                 : Fit(*Cell, j, X, true);
                        Font->Text3DL(Fitted.c_str(), float(X), float(Mid), 0.03f, Size, *pTextColor);
                    });
                // Outside the cell's clip and the test for text, so empty cells get their arrow as
                // well.
                if (j == DateColumn || j == DropdownColumn)
                {
                    const bool bUp = (j == DateColumn && Row == ExpandedDateRow) ||
                                     (j == DropdownColumn && Row == ExpandedDropdownRow);
                    DrawArrow(E[j], E[j + 1], Mid, Rh, bUp, S.W, S.H);
                }
                if (bEdited && bCaretOn)
                {
                    // The caret stands after whole characters: display cells, not bytes.
                    const int Pos = std::clamp(EditCaretPos, 0, int(EditBuffer.size()));
                    const double X = E[j] + Pad + GLUtf8::DisplayWidth(EditBuffer, 0, Pos) * CellW;
                    DrawLine(X, Top - 1.0 * 2.0 / S.H, X, Bottom + 1.0 * 2.0 / S.H,
                             GLColor(1.0f, 0.98f, 0.35f, 1.0f), 2.0);
                }
            }
        }
    }

    if (bHasBorder)
    {
        GLTheme::ApplyBorderColor(pBorderColor, bHasFocus);
        const double Bw = std::isfinite(BorderWidth) ? std::clamp(BorderWidth, 0.0, 1e4) : 0.0;
        DrawOutlineLines(X1, YTop, X2, YBot, *pBorderColor, Bw);
    }
}
