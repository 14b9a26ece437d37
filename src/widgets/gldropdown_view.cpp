// Drawing of GLDropdown: the header with its arrow in the normal pass, the popup in the
// overlay pass. Every shape is one renderer group of its own (GLWidgetDraw); the texts are
// clipped by a stencil on the header or the popup.
#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glutf8.h"
#include "widgets/gldropdown.h"
#include "widgets/gldropdown_geometry.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glwidget_draw.h"

namespace {

const char* const kNoSelectionText = "(select item)";

} // namespace

int GLDropdown::TextPx() const
{
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const double RowPx = H * std::fabs(LY1 - LY2) * 0.5;
    double Px = FontPx;
    if (FontPx <= 0) {
        Px = std::floor(0.72 * RowPx);
    } else if (bScaleFontWithControl) {
        const Rend* R = p ? p->pRend : nullptr;
        const int SmallPx = R ? R->FontSmallPx : 16;
        Px = std::round(std::clamp(RowPx / std::max(1.0, 1.2 * SmallPx), 0.5, 4.0) * FontPx);
    }
    // A rectangle of any size (or none) still gives a size the renderer can take.
    if (!std::isfinite(Px))
        Px = 8.0;
    Px = std::clamp(Px, 0.0, 100000.0);
    return GLTheme::ScaleTextPx(int(Px), 8, 220);
}

void GLDropdown::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, Top = 0.0, X2 = 0.0, Bottom = 0.0;
    if (GLWidgetDraw::PlaceInHostWindow(*this, X1, Top, X2, Bottom))
        Render(X1, Top, X2, Bottom, DeltaX, DeltaY);
}

void GLDropdown::DrawText(const std::string& Text, double X, double Y, double Right, const GLColor& Colour) const
{
    TTF* Font = GLWidgetDraw::Text();
    if (!Font)
        return;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const int Px = TextPx();
    // Measured in cells, as the other widgets cut their texts; an item longer than the
    // dropdown is wide would otherwise run under the arrow and out of the header.
    const double RoomPx = std::max(0.0, (Right - X) * W / 2.0);
    const int Columns = int(std::floor(RoomPx / std::max(1, GLWidgetDraw::CellWidth(Font, Px))));
    std::string Shown = GLUtf8::TruncateToWidth(Text, Columns, true);
    // A number at the cut goes whole ("mit ...", not "mit 1..."): a short one reads as another.
    if (Shown != Text && Shown.size() >= 3 && Shown.compare(Shown.size() - 3, 3, "...") == 0)
        Shown = Text.substr(0, std::size_t(GLUtf8::CutBeforeFigure(Text, int(Shown.size() - 3)))) + "...";
    if (!Shown.empty())
        Font->Text3DL(Shown.c_str(), float(X), float(Y), 0.02f, Px, Colour);
}

void GLDropdown::DrawBorder(double X1, double Top, double X2, double Bottom) const
{
    GLTheme::ApplyBorderColor(pBorderColor, bHasFocus);
    GLWidgetDraw::DrawLine(X1, Top, X2, Top, *pBorderColor, BorderWidth);
    GLWidgetDraw::DrawLine(X2, Top, X2, Bottom, *pBorderColor, BorderWidth);
    GLWidgetDraw::DrawLine(X2, Bottom, X1, Bottom, *pBorderColor, BorderWidth);
    GLWidgetDraw::DrawLine(X1, Bottom, X1, Top, *pBorderColor, BorderWidth);
}

void GLDropdown::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                        double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    ClampView();
    SyncViewFromScrollBar();
    SyncScrollBarFromView();
    if (!bVisible || !(LX2 > LX1) || !(LY1 > LY2) || !pHeaderColor)
        return;
    const double x1 = LX1 + DeltaX, x2 = LX2 + DeltaX, y1 = LY1 + DeltaY, y2 = LY2 + DeltaY;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    const GLWidgetDraw::DepthTestOff NoDepth;

    GLWidgetDraw::DrawRect(x1, y1, x2, y2, (bHeaderHover || bExpanded) ? *pHeaderHoverColor : *pHeaderColor);

    // The arrow points to where a closed popup opens and back once it is open.
    const double AW = std::max(0.05 * (x2 - x1), 10.0 / W);
    const double AH = std::max(0.22 * (y1 - y2), 8.0 / H);
    const double CX = x2 - 1.5 * AW, CY = 0.5 * (y1 + y2);
    const bool bDown = bExpanded == PopupPlacement().bAbove;
    const double BaseY = bDown ? CY + 0.3 * AH : CY - 0.3 * AH;
    const double TipY = bDown ? CY - 0.5 * AH : CY + 0.5 * AH;
    GLWidgetDraw::DrawTriangle(CX - 0.5 * AW, BaseY, CX + 0.5 * AW, BaseY, CX, TipY, *pArrowColor);

    if (bHasBorder)
        DrawBorder(x1, y1, x2, y2);

    if (!GLWidgetDraw::Text())
        return;
    const GLWidgetDraw::StencilClip Clip(x1, y1, x2, y2);
    const std::string* Selected = GetItem(SelectedIndex);
    // Up to a padding short of the arrow: a label too long for that ends in "..." there, so the
    // arrow never covers its last letters.
    DrawText(Selected ? *Selected : kNoSelectionText, x1 + RowPaddingPx / W, CY, CX - 0.5 * AW - RowPaddingPx / W,
             *pTextColor);
}

void GLDropdown::RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    (void)RX1, (void)RY1, (void)RX2, (void)RY2;
    RenderPopupOverlay(DeltaX, DeltaY);
}

void GLDropdown::RenderPopupOverlay(double DeltaX, double DeltaY)
{
    const int Count = ItemCount();
    if (!bExpanded || !(LX2 > LX1) || !(LY1 > LY2) || !pPopupColor)
        return;
    {
        double W = 1.0, H = 1.0;
        GLWidgetDraw::ScreenSize(W, H);
        const GLWidgetDraw::DepthTestOff NoDepth;
        double PX1 = 0.0, PY1 = 0.0, PX2 = 0.0, PY2 = 0.0;
        GetPopupRect(PX1, PY1, PX2, PY2);
        PX1 += DeltaX, PX2 += DeltaX, PY1 += DeltaY, PY2 += DeltaY;
        // The open list lies over the page like a window of its own.
        if (p && p->pRend)
            p->pRend->BeginCoveringLayer();
        GLWidgetDraw::DrawRect(PX1, PY1, PX2, PY2, *pPopupColor);

        const int Rows = ShownRowCount();
        const double RowH = PopupRowHeight();
        const auto RowTop = [&](int Row) { return PY1 - Row * RowH; };
        for (int Row = 0; Row < Rows && ScrollIndex + Row < Count; ++Row) {
            const int Item = ScrollIndex + Row;
            if (Item == SelectedIndex)
                GLWidgetDraw::DrawRect(PX1, RowTop(Row), PX2, RowTop(Row) - RowH, *pRowSelectedColor);
            else if (Item == HoverIndex)
                GLWidgetDraw::DrawRect(PX1, RowTop(Row), PX2, RowTop(Row) - RowH, *pRowHoverColor);
        }
        if (bHasBorder)
            DrawBorder(PX1, PY1, PX2, PY2);

        if (GLWidgetDraw::Text()) {
            const GLWidgetDraw::StencilClip Clip(PX1, PY1, PX2, PY2);
            for (int Row = 0; Row < Rows && ScrollIndex + Row < Count; ++Row)
                DrawText(*GetItem(ScrollIndex + Row), PX1 + RowPaddingPx / W, RowTop(Row) - 0.5 * RowH,
                         PX2 - RowPaddingPx / W, *pTextColor);
            // An empty list says so rather than open as a blank box.
            if (Count == 0)
                DrawText(EmptyText, PX1 + RowPaddingPx / W, RowTop(0) - 0.5 * RowH, PX2 - RowPaddingPx / W,
                         GLTheme::OverlayDisabledTextColor());
        }
    }
    // After the depth test is back: the bar draws as any widget does.
    if (pScrollV && pScrollV->bVisible)
        pScrollV->Render(pScrollV->LX1, pScrollV->LY1, pScrollV->LX2, pScrollV->LY2, DeltaX, DeltaY);
}
