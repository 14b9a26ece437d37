// GLTreeView: placement, drawing, the pointer, clicks, the wheel and keys.
//
// Sections, in order: [Placement and drawing], [Pointer], [Keys]
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/gltreeview.h"
#include "widgets/glwidget_draw.h"

using GLWidgetDraw::WithAlpha;

namespace {

// The tests are negated so that NaN counts as empty too. LY1 is the top edge and the larger
// number, since y grows upward.
bool EmptyRect(const GLChildWindow& W)
{
    return !(W.LX2 > W.LX1) || !(W.LY1 > W.LY2) || !std::isfinite(W.LX1) || !std::isfinite(W.LX2) ||
           !std::isfinite(W.LY1) || !std::isfinite(W.LY2);
}

double Finite(double V, double Fallback)
{
    return std::isfinite(V) ? std::clamp(V, -1e6, 1e6) : Fallback;
}

// Side of an expander box in pixels for a row h high (normalised).
double BoxSidePx(double H, double RowH, double ExpanderWidthPx)
{
    // The row's height in pixels is H * 0.5 * RowH: 900 * 0.5 * 0.05 = 22.5, of which 82% is
    // 18.45; an expander width of 16 allows 15.68, and the smaller wins. Drawing and hit test
    // share this.
    return std::min(std::max(H, 1.0) * 0.5 * RowH * 0.82, Finite(ExpanderWidthPx, 0.0) * 0.98);
}

} // namespace

// ----
// [Placement and drawing]
// ----

const std::string& GLTreeView::ShownLabel(const Node& N, int Room)
{
    // The cut label is kept in the node and redone only when the room or the text differs. The
    // source text is compared as well, so an edit to Text is noticed without any call.
    if (N.CutRoom != Room || N.CutSource != N.Text)
    {
        N.CutRoom = Room;
        N.CutSource = N.Text;
        N.CutText = GLUtf8::ElideMiddle(N.Text, Room);
        N.bCutWhole = N.CutText == N.Text;
        if (N.bCutWhole)
            N.CutText.clear();
    }
    return N.bCutWhole ? N.Text : N.CutText;
}

void GLTreeView::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

int GLTreeView::ResolvedFontPx(double RowHeight) const
{
    if (FontPx > 0)
        return bScaleFontWithControl ? GLTheme::ScaleTextPx(FontPx, 8, 220) : std::clamp(FontPx, 8, 220);
    // No fixed size is set, so the font follows the row: 68% of a 22.5 pixel row is 15.3, floored
    // to 15 before the theme scales it.
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double Px = std::floor(Finite(RowHeight, 0.0) * std::max(H, 1.0) * 0.5 * 0.68);
    return GLTheme::ScaleTextPx(int(std::clamp(Px, 0.0, 1e6)), 8, 220);
}

void GLTreeView::Render(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    using namespace GLWidgetDraw;
    // The rectangle is stored first because the capacity, and so the clamping, is worked out from
    // it. A held bar then moves the view, and the bar is written back last from the result. This
    // runs even when nothing is drawn.
    LX1 = RX1, LY1 = RY1, LX2 = RX2, LY2 = RY2;
    ClampView();
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    if (!bVisible || EmptyRect(*this) || !pBackColor || !std::isfinite(DeltaX) || !std::isfinite(DeltaY))
        return;

    const std::vector<VisibleRow>& Rows = ListedRows();
    const double X1 = LX1 + DeltaX, X2 = LX2 + DeltaX, YTop = LY1 + DeltaY, YBottom = LY2 + DeltaY;
    const int C = VisibleRowCapacity();
    // The height is shared among whole rows, so they stretch to fill it: 450 pixels for 22 rows
    // gives about 20.45 each, not 20. The hit tests divide the same way.
    const double Rh = std::max((LY1 - LY2) / C, 1e-9);
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double SX = 2.0 / std::max(W, 1.0), SY = 2.0 / std::max(H, 1.0);
    const int Count = int(Rows.size());
    const int Last = std::min(Count, ScrollIndex + C);

    DepthTestOff NoDepth;
    DrawRect(X1, YTop, X2, YBottom, *pBackColor);

    // Selection and hover bands.
    for (int i = ScrollIndex; i < Last; ++i)
    {
        const double RowTop = YTop - (i - ScrollIndex) * Rh;
        if (Rows[size_t(i)].pNode == pSelectedNode && pSelectedNode)
            DrawRect(X1, RowTop, X2, RowTop - Rh, *pRowSelectedColor);
        else if (i == HoverIndex)
            DrawRect(X1, RowTop, X2, RowTop - Rh, *pRowHoverColor);
    }

    // Guides and expanders.
    const double Pad = Finite(RowPaddingPx, 0.0) * SX, Indent = Finite(IndentPx, 0.0) * SX;
    const double Half = 0.5 * Finite(ExpanderWidthPx, 0.0) * SX;
    const double BaseX = X1 + Pad;
    const double Side = BoxSidePx(H, Rh, ExpanderWidthPx);
    const GLColor BoxFill(pBackColor->R * 0.7f, pBackColor->G * 0.7f, pBackColor->B * 0.7f, 0.96f);
    // A depth's guide through consecutive rows of one colour is one line: the same pixels as
    // a segment per row, at a fraction of the draw calls.
    struct GuideRun
    {
        double Top = 0.0, Bottom = 0.0;
        GLColor Colour;
        bool bOpen = false;
    };
    std::vector<GuideRun> Runs;
    const auto CloseRun = [&](size_t j) {
        GuideRun& Run = Runs[j];
        if (!Run.bOpen)
            return;
        const double GX = BaseX + double(j) * Indent + Half;
        DrawLine(GX, Run.Top, GX, Run.Bottom, Run.Colour, 2.0);
        Run.bOpen = false;
    };
    for (int i = ScrollIndex; i < Last; ++i)
    {
        const Node* N = Rows[size_t(i)].pNode;
        const int D = Rows[size_t(i)].Depth;
        const float A = N->bEnabled ? 1.0f : 0.55f;
        const double RowTop = YTop - (i - ScrollIndex) * Rh, RowBottom = RowTop - Rh;
        const double Mid = 0.5 * (RowTop + RowBottom);
        const double CX = BaseX + D * Indent + Half;
        const GLColor Guide = WithAlpha(*pGuideColor, A * pGuideColor->Alpha * 0.9f);
        if (Runs.size() < size_t(std::max(D, 0)))
            Runs.resize(size_t(D));
        for (size_t j = 0; j < Runs.size(); ++j)
        {
            GuideRun& Run = Runs[j];
            // A row at depth D has guides in columns 0 to D - 1, so deeper runs end with the row
            // above. For depths 1, 2, 2, 1 column 0 is one line over four rows and column 1 covers
            // the middle two.
            if (j >= size_t(std::max(D, 0)))
            {
                CloseRun(j);
                continue;
            }
            // A disabled row has a fainter guide, so the run is closed and a new one starts at
            // this row.
            if (Run.bOpen && !(Run.Colour.R == Guide.R && Run.Colour.G == Guide.G && Run.Colour.B == Guide.B &&
                                 Run.Colour.Alpha == Guide.Alpha))
                CloseRun(j);
            if (!Run.bOpen)
            {
                Run.Top = RowTop;
                Run.Colour = Guide;
                Run.bOpen = true;
            }
            Run.Bottom = RowBottom;
        }
        if (D > 0)
            DrawLine(BaseX + (D - 1) * Indent + Half, Mid, CX, Mid, Guide, 2.0);
        // Lands on the column where the children's guide starts, the x for depth D, so the two
        // join at the row's lower edge.
        if (N->bExpanded && !N->Children.empty())
            DrawLine(CX, Mid, CX, RowBottom, Guide, 2.0);
        if (!HasExpander(N))
            continue;
        const double BL = CX - 0.5 * Side * SX, BR = CX + 0.5 * Side * SX;
        const double BT = Mid + 0.5 * Side * SY, BB = Mid - 0.5 * Side * SY;
        const GLColor Glyph = WithAlpha(*pGlyphColor, A * pGlyphColor->Alpha);
        // Drawn after this row's lines, so the box covers the point where they meet.
        DrawRect(BL, BT, BR, BB, BoxFill);
        DrawOutlineLines(BL, BT, BR, BB, Glyph, 1.0);
        const double Inset = std::max(2.2, 0.2 * Side), T = std::max(1.4, 0.09 * Side);
        // This bar is the minus sign; a collapsed node gets the upright one as well, making a
        // plus. For a Side of 20 the inset is 4 and the bar is 2 * 1.8 = 3.6 pixels thick.
        DrawRect(BL + Inset * SX, Mid + T * SY, BR - Inset * SX, Mid - T * SY, Glyph);
        if (!N->bExpanded)
            DrawRect(CX - T * SX, BT - Inset * SY, CX + T * SX, BB + Inset * SY, Glyph);
    }

    // Runs that reach the last drawn row are still open and would otherwise not be drawn.
    for (size_t j = 0; j < Runs.size(); ++j)
        CloseRun(j);

    // Labels, clipped to the widget.
    if (TTF* Font = Text(); Font && Count > 0)
    {
        StencilClip Clip(X1, YTop, X2, YBottom);
        const int Size = ResolvedFontPx(Rh);
        const double Gap = (Finite(ExpanderWidthPx, 0.0) + Finite(ExpanderGapPx, 0.0)) * SX;
        // Labels end before the padding and the border: a longer one loses its middle, so
        // names that share a start (or an end) still read apart.
        const double Bw = bHasBorder && std::isfinite(BorderWidth) ? std::clamp(BorderWidth, 0.0, 1e4) : 0.0;
        const double TextRight = X2 - std::max(Finite(RowPaddingPx, 0.0), Bw) * SX;
        const double CellW = std::max(1, Font->GetCellWidth(Size)) * SX;
        for (int i = ScrollIndex; i < Last; ++i)
        {
            const Node* N = Rows[size_t(i)].pNode;
            const float A = N->bEnabled ? 1.0f : 0.55f;
            // Selection overrides the node's own colour, which overrides the default; the dimming
            // of a disabled node applies to all three through alpha.
            const GLColor& Base = N == pSelectedNode ? *pTextSelectedColor
                                  : N->bUseTextColor ? N->TextColor
                                                     : *pTextColor;
            const double RowTop = YTop - (i - ScrollIndex) * Rh;
            const double X = BaseX + Rows[size_t(i)].Depth * Indent + Gap;
            // Room is in character cells: 203 pixels at 8 per cell give 25. An indent past the
            // right edge gives 0, not a negative count.
            const int Room = int(std::clamp(std::floor(std::max(TextRight - X, 0.0) / CellW), 0.0, 1e9));
            const std::string& Label = ShownLabel(*N, Room);
            if (!Label.empty())
                Font->Text3DL(Label.c_str(), float(X), float(RowTop - 0.5 * Rh), 0.02f, Size,
                              WithAlpha(Base, Base.Alpha * A));
        }
    }

    if (bHasBorder)
    {
        GLTheme::ApplyBorderColor(pBorderColor, bHasFocus);
        const double Bw = std::isfinite(BorderWidth) ? std::clamp(BorderWidth, 0.0, 1e4) : 0.0;
        DrawOutlineLines(X1, YTop, X2, YBottom, *pBorderColor, Bw);
    }
}

// ----
// [Pointer]
// ----

int GLTreeView::RowIndexFromMouse(double X, double Y) const
{
    if (EmptyRect(*this))
        return -1;
    const int Count = VisibleRowCount();
    if (Count == 0)
        return -1;
    double L = 0.0, Top = 0.0, R = 0.0, Bottom = 0.0;
    GetInteractiveRect(L, Top, R, Bottom);
    if (!(X >= L && X <= R && Y >= Bottom && Y <= Top))
        return -1;
    const int C = VisibleRowCapacity();
    const double Rh = std::max((Top - Bottom) / C, 1e-9);
    const double K = std::floor((Top - Y) / Rh);
    // A pointer exactly on the bottom edge gives K equal to C, one past the last shown row.
    if (!(K >= 0.0) || K >= C)
        return -1;
    // A pointer 2.4 rows below the top with ScrollIndex 9 gives row 11. The space under a short
    // list maps past Count and gives -1.
    const long long Index = static_cast<long long>(K) + ScrollIndex;
    return Index < Count ? int(Index) : -1;
}

bool GLTreeView::PointInExpander(int RowIndex, double X, double Y) const
{
    const std::vector<VisibleRow>& Rows = ListedRows();
    const int C = VisibleRowCapacity();
    if (RowIndex < 0 || RowIndex >= int(Rows.size()) || !HasExpander(Rows[size_t(RowIndex)].pNode) ||
        RowIndex - ScrollIndex < 0 || RowIndex - ScrollIndex >= C)
        return false;
    double L = 0.0, Top = 0.0, R = 0.0, Bottom = 0.0;
    GetInteractiveRect(L, Top, R, Bottom);
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double SX = 2.0 / std::max(W, 1.0), SY = 2.0 / std::max(H, 1.0);
    const double Rh = std::max((Top - Bottom) / C, 1e-9);
    const int D = Rows[size_t(RowIndex)].Depth;
    // The same column centre as in Render; a change to one has to be made in both, or clicks miss
    // the box.
    const double CX = L + (Finite(RowPaddingPx, 0.0) + D * Finite(IndentPx, 0.0) + 0.5 * Finite(ExpanderWidthPx, 0.0)) * SX;
    const double Mid = Top - (RowIndex - ScrollIndex + 0.5) * Rh;
    const double Side = BoxSidePx(H, Rh, ExpanderWidthPx);
    // The target reaches 0.38 of the side from the centre, while the box is drawn to 0.5, so a
    // click on the rim counts as one on the row.
    return std::fabs(X - CX) <= 0.38 * Side * SX && std::fabs(Y - Mid) <= 0.38 * Side * SY;
}

void GLTreeView::MouseProcessing()
{
    if (!bActive || !bVisible || EmptyRect(*this))
        return;
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    const Mouse* M = p ? p->pMouse : nullptr;
    if (M && ContainsPoint(M->X3D, M->Y3D))
    {
        bHasMouseOver = true;
        HoverIndex = RowIndexFromMouse(M->X3D, M->Y3D);
        if (M->pButton[0] && p->pTarvik)
            p->pTarvik->MarkChildWindowProcessed();
    }
    else
        HoverIndex = -1;
}

void GLTreeView::EventMouseOut()
{
    bHasMouseOver = false;
    HoverIndex = -1;
}

void GLTreeView::EventMouseClick(int ButtonID, double X, double Y)
{
    // Buttons 3 and 4 act as wheel steps towards the first and the last row. They return before
    // the base class or the selection is involved.
    if (ButtonID == 3 || ButtonID == 4)
    {
        const int Step = std::max(MouseWheelRows, 1);
        const long long Next = static_cast<long long>(ScrollIndex) + (ButtonID == 3 ? -Step : Step);
        ScrollIndex = int(std::clamp<long long>(Next, 0, 1 << 30));
        ClampView();
        SyncScrollBarFromView();
        return;
    }
    if (ButtonID != 0)
        return;
    const int Row = RowIndexFromMouse(X, Y);
    if (Row < 0)
        return;
    const std::vector<VisibleRow>& Rows = ListedRows();
    Node* N = Rows[size_t(Row)].pNode;
    if (!N)
        return;
    // Asked before selecting, because SetSelectedNode may scroll the view or run slots that change
    // the rows, and Row would then mean another node.
    const bool bOnExpander = PointInExpander(Row, X, Y);
    GLChildWindow::EventMouseClick(0, X, Y);
    // A slot may remove nodes (RemoveChildren keeps this view's pointers valid): N is only
    // used again while it is still in the tree.
    SetSelectedNode(N, true);
    if (!BelongsToTree(Roots, N))
        return;
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    if (bOnExpander)
        ToggleNodeExpanded(N, true);
    else if (N == pLastClickNode && Now - LastClickMs <= DoubleClickMs)
    {
        if (HasExpander(N))
            ToggleNodeExpanded(N, true);
        else
            SignalItemActivated.emit(N);
    }
    // The toggle or the activation may have run a slot that removed N, and remembering it then
    // would leave pLastClickNode pointing at a freed node.
    if (!BelongsToTree(Roots, N))
        return;
    pLastClickNode = N;
    LastClickMs = Now;
}

// ----
// [Keys]
// ----

void GLTreeView::SelectRow(const std::vector<VisibleRow>& Rows, int Index)
{
    // Index must be in range; the callers clamp it. The node pointer is read before the call, so a
    // rebuild of Rows during it does not matter here.
    SetSelectedNode(Rows[size_t(Index)].pNode, true);
}

bool GLTreeView::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    using namespace sdl_compat;
    if (!bActive || !bVisible || !bHasFocus || ControlMod || AltMod)
        return false;
    const std::vector<VisibleRow>& Rows = ListedRows();
    const int N = int(Rows.size());
    if (N == 0)
        return false;
    // With no listed selection the keys act from the first row: Down then selects row 1 if there
    // is one, and Return acts on row 0.
    const int Found = VisibleRowIndex(pSelectedNode);
    const int Current = Found >= 0 ? Found : 0;
    Node* Cur = Rows[size_t(Current)].pNode;
    const int C = VisibleRowCapacity();
    switch (KeySym)
    {
    case SDLK_RETURN:
    case SDLK_SPACE:
    case SDLK_KP_ENTER:
        if (HasExpander(Cur))
            ToggleNodeExpanded(Cur, true);
        else
            SignalItemActivated.emit(Cur);
        return true;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
        if (!HasExpander(Cur))
            return false;
        if (Cur->bExpanded)
            SetNodeExpanded(Cur, false, true);
        return true;
    case SDLK_EQUALS:
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
        // The equals key counts as plus only with Shift held.
        if ((KeySym == SDLK_EQUALS && !ShiftMod) || !HasExpander(Cur))
            return false;
        if (!Cur->bExpanded)
            SetNodeExpanded(Cur, true, true);
        return true;
    case SDLK_HOME:
        SelectRow(Rows, 0);
        return true;
    case SDLK_END:
        SelectRow(Rows, N - 1);
        return true;
    case SDLK_PAGEUP:
        // Moves one row less than a page so that the old row still shows: from row 30 with 22
        // shown it goes to row 9. A capacity of 1 still moves by one row.
        SelectRow(Rows, std::max(Current - std::max(C - 1, 1), 0));
        return true;
    case SDLK_PAGEDOWN:
        SelectRow(Rows, std::min(Current + std::max(C - 1, 1), N - 1));
        return true;
    case SDLK_UP:
        SelectRow(Rows, std::max(Current - 1, 0));
        return true;
    case SDLK_DOWN:
        SelectRow(Rows, std::min(Current + 1, N - 1));
        return true;
    case SDLK_RIGHT:
        if (!HasExpander(Cur))
            return false;
        // The first press opens the node and the next goes to its first child; an open node
        // without children leaves the key unused.
        if (!Cur->bExpanded)
        {
            SetNodeExpanded(Cur, true, true);
            return true;
        }
        if (Node* Child = FirstChild(Cur))
        {
            SetSelectedNode(Child, true);
            return true;
        }
        return false;
    case SDLK_LEFT:
        // An open node closes first; otherwise the selection goes to the parent. A root with
        // nothing to close leaves the key unused.
        if (HasExpander(Cur) && Cur->bExpanded)
        {
            SetNodeExpanded(Cur, false, true);
            return true;
        }
        if (Cur->pParent)
        {
            SetSelectedNode(Cur->pParent, true);
            return true;
        }
        return false;
    default:
        return false;
    }
}
