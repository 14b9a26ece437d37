// GLTextArea's view: pixel metrics, visible rows, keeping the caret in view, and the
// scroll position mirrored into the attached scroll bar and the scroll-sync peer.
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextarea.h"
#include "widgets/glwidget_draw.h"

int GLTextArea::ResolvedFontPx() const
{
    if (FontPx > 0)
        return FontPx;
    if (!p || !p->pCoreSDL)
        return 14;
    const double H = p->pCoreSDL->Height > 0 ? p->pCoreSDL->Height : 1.0;
    const double Px = std::floor(std::fabs(LY1 - LY2) * H * 0.5 * 0.1);
    return static_cast<int>(std::clamp(Px, 9.0, 42.0));
}

double GLTextArea::CharAdvanceNorm(int pixelHeight) const
{
    const int Px = std::max(pixelHeight, 1);
    TTF* Font = GLWidgetDraw::Text();
    const int Cell = Font ? GLWidgetDraw::CellWidth(Font, Px) : std::max(1, static_cast<int>(std::lround(Px * 0.5)));
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    return 2.0 * Cell / W;
}

double GLTextArea::RowHeightNorm(int pixelHeight) const
{
    const int Px = std::max(pixelHeight, 1);
    TTF* Font = GLWidgetDraw::Text();
    const int Cell = Font ? GLWidgetDraw::CellHeight(Font, Px) : Px;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    return std::max(2.0 * Cell / H * LineSpacing, 10.0 / H);
}

int GLTextArea::VisibleRows(int pixelHeight) const
{
    if (!RectValid())
        return 1;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double Rows =
        std::max(LY1 - LY2 - 2.0 * PaddingPx / H, 1e-9) / std::max(RowHeightNorm(pixelHeight), 1e-9);
    return static_cast<int>(std::clamp(std::floor(Rows), 1.0, 1e9));
}

int GLTextArea::MaxScrollRow(int pixelHeight) const
{
    return std::max(0, WrappedDisplayRowCount(pixelHeight) - VisibleRows(pixelHeight));
}

void GLTextArea::EnsureCursorVisible(int pixelHeight)
{
    int Row = 0, Col = 0;
    GetWrappedRowColFromRawIndex(CursorPos, pixelHeight, Row, Col);
    const int Visible = VisibleRows(pixelHeight);
    if (Row < ScrollRow)
        ScrollRow = Row;
    if (Row >= ScrollRow + Visible)
        ScrollRow = Row - Visible + 1;
    ScrollRow = std::clamp(ScrollRow, 0, MaxScrollRow(pixelHeight));
}

void GLTextArea::FollowWithPeer()
{
    if (!pScrollSyncPeer || pScrollSyncPeer == this)
        return;
    const int PeerMax = pScrollSyncPeer->MaxScrollRow(pScrollSyncPeer->ResolvedFontPx());
    pScrollSyncPeer->ScrollRow = std::clamp(ScrollRow, 0, PeerMax);
}

void GLTextArea::SyncViewFromScrollBar(int pixelHeight)
{
    if (!pScrollV)
        return;
    const int Max = MaxScrollRow(pixelHeight);
    if (Max <= 0) {
        ScrollRow = 0;
        return;
    }
    double Value = pScrollV->Value;
    if (!std::isfinite(Value))
        Value = 0.0;
    Value = std::clamp(Value, 0.0, 1.0);
    ScrollRow = std::clamp(static_cast<int>(std::llround((1.0 - Value) * Max)), 0, Max);
    FollowWithPeer();
}

// The bar's total is the number of visual rows in every mode, so a wrapped area whose
// text is one long line still gets a working bar.
void GLTextArea::SyncScrollBarFromView(int pixelHeight)
{
    if (!pScrollV)
        return;
    const int Total = WrappedDisplayRowCount(pixelHeight);
    const int Visible = VisibleRows(pixelHeight);
    const int Max = std::max(0, Total - Visible);
    ScrollRow = std::clamp(ScrollRow, 0, Max);
    pScrollV->bVisible = Total > Visible || ForceScrollBarVisible;
    const double Ratio = std::clamp(static_cast<double>(Visible) / std::max(Total, 1), 0.03, 1.0);
    pScrollV->ThumbRatio = Ratio;
    pScrollV->PageStep = 0.9 * Ratio;
    if (!pScrollV->bDragging && !pScrollV->bLeftDown) {
        pScrollV->Value = Max > 0 ? 1.0 - static_cast<double>(ScrollRow) / Max : 1.0;
        pScrollV->ClampValue();
    }
    FollowWithPeer();
}

void GLTextArea::ScrollToEnd()
{
    bScrollToEndPending = true;
    if (!RectValid())
        return;
    const int Px = ResolvedFontPx();
    ScrollRow = MaxScrollRow(Px);
    SyncScrollBarFromView(Px);
    bScrollToEndPending = false;
}

void GLTextArea::AttachScrollBar(GLScrollBarV* v)
{
    pScrollV = v;
    SyncScrollBarFromView(ResolvedFontPx());
}
