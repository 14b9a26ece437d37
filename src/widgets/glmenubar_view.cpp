// GLMenuBar geometry, hit tests and drawing: the bar with its top items, and the popups in
// the overlay pass.
//
// Sections, in order: [Geometry], [Drawing]
#include <GL/gl.h>

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "widgets/glmenubar.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

namespace {

// A closed outline through the rectangle's corners in one group of its own.
void DrawClosedOutline(double L, double B, double R, double T, const GLColor& Colour, double Width)
{
    // No outline is drawn without a renderer or when beginFrame refuses; returning here also keeps
    // endFrame from running without a successful beginFrame.
    Rend* Renderer = p ? p->pRend : nullptr;
    if (!Renderer || !Renderer->beginFrame())
        return;
    const std::vector<float> Points = {float(L), float(T), float(R), float(T), float(R), float(B), float(L), float(B)};
    Renderer->drawPolyline(Points, Colour, float(Width), true);
    Renderer->endFrame();
}

} // namespace

// ----
// [Geometry]
// ----

bool GLMenuBar::PointInRect(double x, double y, double x1, double y1, double x2, double y2)
{
    // The corners may come in either order and all four edges count as inside, so a point on an
    // edge shared by two boxes is in both and the caller must settle which one wins.
    return std::min(x1, x2) <= x && x <= std::max(x1, x2) && std::min(y1, y2) <= y && y <= std::max(y1, y2);
}

// The render stores LY1 as the bottom; a host that lays the widget out again before its hit
// tests writes the top there, so both edges are taken by value, not by name.
double GLMenuBar::BarBottom() const
{
    return std::min(LY1, LY2);
}

double GLMenuBar::BarTop() const
{
    return std::max(LY1, LY2);
}

// The width comes from the label's byte count, not from measured text, so the layout needs no
// font. "&File" shows 4 characters: at FontPx 14 and PaddingPx 10 that is 4 * 14 * 0.56 = 31.36 px
// plus 20 px of padding. The factor 2 / W turns pixels into NDC, about 0.1 on a screen 1024 px
// wide.
double GLMenuBar::EstimateTopItemWidth(const std::string& Label) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double L = double(DisplayLabel(Label).size());
    return (2.0 * PaddingPx + std::max(20.0, L * std::max(FontPx, 8) * 0.56)) * 2.0 / W;
}

// N menus give N + 1 boundaries, item i lying between boundaries i and i + 1. With no menus a
// single boundary is left, which the hit tests read as nothing to hit.
void GLMenuBar::RebuildTopItems()
{
    const double Left = std::min(LX1, LX2), Right = std::max(LX1, LX2);
    TopItemX.assign(1, Left);
    for (const GLMenuItem& Menu : Menus)
        TopItemX.push_back(TopItemX.back() + EstimateTopItemWidth(Menu.Label));
    // Clamping after the summing keeps the boundaries in ascending order; items past the right
    // edge shrink to zero width there.
    for (double& X : TopItemX)
        X = std::clamp(X, Left, Right);
}

// Only x is compared, so the vertical test is left to the caller. An x exactly on a shared
// boundary belongs to the left item, because the lowest index wins.
int GLMenuBar::HitTopItem(double x) const
{
    if (TopItemX.size() < 2)
        return -1;
    // Menus may have been replaced since the last render, so the shorter of the two lists sets the
    // limit.
    const size_t Count = std::min(Menus.size(), TopItemX.size() - 1);
    for (size_t i = 0; i < Count; ++i)
        if (TopItemX[i] <= x && x <= TopItemX[i + 1])
            return int(i);
    return -1;
}

// Drawing and hit testing both take their boxes from here, so the row that is hit is the row that
// was drawn. The boxes point to the entry lists instead of copying them and are built anew for
// each use.
std::vector<GLMenuBar::PopupBox> GLMenuBar::OpenPopups() const
{
    std::vector<PopupBox> Boxes;
    // Boundaries from a render before the menus changed name no item of the open menu.
    if (!IsMenuOpen() || size_t(ActivePath[0]) + 1 >= TopItemX.size())
        return Boxes;
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    // A row is never shorter than its text, so no entry's text meets the next one's.
    TTF* Font = Text();
    const double RowPx = Font ? std::max(RowHeightPx, double(Font->GetCellHeight(std::clamp(FontPx, 8, 128))))
                              : RowHeightPx;
    const double RowH = RowPx * 2.0 / H, PopupW = PopupWidthPx * 2.0 / W;
    // The last index of the path is a selected row, which opens no popup by itself. [2] and [2, 3]
    // both give one popup, [2, 3, 0] gives two: the menu and the submenu of its row 3.
    const int Deepest = std::max(int(ActivePath.size()) - 1, 1);
    double Top = BarBottom() - 0.002;
    for (int d = 1; d <= Deepest; ++d) {
        const std::vector<GLMenuItem>* Entries = GetEntriesForPathDepth(d);
        if (!Entries || Entries->empty())
            break;
        // A submenu starts level with the row that opened it. NDC y grows upwards, so path [2, 3,
        // 0] puts the second box three row heights below the top of the first.
        if (d > 1)
            Top -= ActivePath[size_t(d) - 1] * RowH;
        PopupBox Box;
        Box.Left = TopItemX[size_t(ActivePath[0])] + (d - 1) * PopupW;
        Box.Right = Box.Left + PopupW;
        Box.Top = Top;
        Box.RowH = RowH;
        Box.Entries = Entries;
        Boxes.push_back(Box);
    }
    return Boxes;
}

std::vector<int> GLMenuBar::HitPopupPath(double x, double y) const
{
    std::vector<int> Path;
    if (TopItemX.size() < 2)
        return Path;
    const std::vector<PopupBox> Boxes = OpenPopups();
    // The loop doesn't stop at the first hit: a deeper popup, drawn later, replaces the result of
    // a shallower one on a shared edge.
    for (size_t i = 0; i < Boxes.size(); ++i) {
        const PopupBox& Box = Boxes[i];
        const double n = double(Box.Entries->size());
        if (!PointInRect(x, y, Box.Left, Box.Top, Box.Right, Box.Top - n * Box.RowH))
            continue;
        // With Top 0.9, RowH 0.0625 and y 0.8 the quotient is 1.6, so row 1 is hit. The rectangle
        // test includes the bottom edge, where the quotient reaches n, one past the last row; the
        // check below drops it.
        const double Row = std::floor((Box.Top - y) / Box.RowH);
        if (Row < 0.0 || Row >= n)
            continue;
        const size_t Depth = i + 1;
        // Box i is reached through the first i + 1 indices of the active path. With [2, 3, 0]
        // open, row 1 gives [2, 1] in the first box and [2, 3, 1] in the second.
        Path.assign(ActivePath.begin(), ActivePath.begin() + long(Depth));
        Path.push_back(int(Row));
    }
    return Path;
}

// ----
// [Drawing]
// ----

void GLMenuBar::Render(double DeltaX, double DeltaY)
{
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (PlaceInHostWindow(*this, X1, YTop, X2, YBottom))
        Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLMenuBar::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY)
{
    if (!bVisible)
        return;
    // The offsets are sorted and the deltas added before storing, so hit tests see the bar where
    // it was drawn.
    LX1 = std::min(OffsetX1, OffsetX2) + DeltaX;
    LY1 = std::min(OffsetY1, OffsetY2) + DeltaY;
    LX2 = std::max(OffsetX1, OffsetX2) + DeltaX;
    LY2 = std::max(OffsetY1, OffsetY2) + DeltaY;
    RebuildTopItems();
    if (!pBarColor)
        return; // before Init

    DrawRect(LX1, LY2, LX2, LY1, *pBarColor);
    DrawClosedOutline(LX1, LY1, LX2, LY2, *pBorderColor, BorderWidth);
    const bool bOpen = IsMenuOpen();
    const size_t Count = std::min(Menus.size(), TopItemX.size() - 1);
    for (size_t i = 0; i < Count; ++i) {
        const double Right = i + 1 < TopItemX.size() ? TopItemX[i + 1] : LX2;
        // ActivePath is empty while the menu is closed, so bOpen has to be tested before its first
        // index is read.
        if (int(i) == HoverTopIndex || (bOpen && int(i) == ActivePath[0]))
            DrawRect(TopItemX[i], LY2, Right, LY1, *pHoverColor);
    }
    TTF* Font = Text();
    if (!Font)
        return;
    const int Size = std::clamp(FontPx, 8, 128);
    const float MidY = float(0.5 * (LY1 + LY2));
    // Labels get a pass of their own after all the fills, so a neighbour's highlight can't paint
    // over a label wider than its item.
    for (size_t i = 0; i < Count; ++i) {
        const double Right = i + 1 < TopItemX.size() ? TopItemX[i + 1] : LX2;
        Font->Text3DC(DisplayLabel(Menus[i].Label).c_str(), float(0.5 * (TopItemX[i] + Right)), MidY, 0.0f, Size,
                      *pTextColor);
    }
}

void GLMenuBar::RenderOverlay(double RX1, double RY1, double RX2, double RY2, double DeltaX, double DeltaY)
{
    (void)RX1, (void)RY1, (void)RX2, (void)RY2, (void)DeltaX, (void)DeltaY;
    RenderPopupOverlay();
}

void GLMenuBar::RenderPopupOverlay()
{
    if (!bVisible || !IsMenuOpen() || Menus.empty() || TopItemX.empty() || !pPopupColor)
        return;
    const std::vector<PopupBox> Boxes = OpenPopups();
    if (Boxes.empty())
        return;
    // The depth test is switched off so the popups aren't hidden by depth values already written,
    // and is switched on again at the end only if it was on before.
    const bool bDepthWasOn = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    glDisable(GL_DEPTH_TEST);
    // The open menus lie over the page like a window of their own.
    if (p && p->pRend)
        p->pRend->BeginCoveringLayer();

    TTF* Font = Text();
    const int Size = std::clamp(FontPx, 8, 128);
    const GLColor Rule(pBorderColor->R, pBorderColor->G, pBorderColor->B, 0.8f);
    const GLColor Enabled = *pPopupTextColor;
    const GLColor Disabled(pPopupTextColor->R, pPopupTextColor->G, pPopupTextColor->B, 0.45f);
    for (size_t d = 0; d < Boxes.size(); ++d) {
        const PopupBox& Box = Boxes[d];
        std::vector<int> RowPath(ActivePath.begin(), ActivePath.begin() + long(d + 1));
        RowPath.push_back(0);
        for (size_t j = 0; j < Box.Entries->size(); ++j) {
            const GLMenuItem& Entry = (*Box.Entries)[j];
            const double Top = Box.Top - double(j) * Box.RowH, Bottom = Top - Box.RowH;
            RowPath.back() = int(j);
            // A row is lit when its path is a prefix of HoverPath, so the parents stay lit too:
            // [2, 3, 1] lights row 3 of the first popup and row 1 of the second.
            const bool bLit = RowPath.size() <= HoverPath.size() &&
                              std::equal(RowPath.begin(), RowPath.end(), HoverPath.begin());
            DrawRect(Box.Left, Top, Box.Right, Bottom, bLit ? *pPopupHoverColor : *pPopupColor);
            DrawClosedOutline(Box.Left, Bottom, Box.Right, Top, *pBorderColor, 1.0);
            const double MidY = 0.5 * (Top + Bottom);
            // A separator takes a full row like any other entry, which keeps row numbers in step
            // with HitPopupPath.
            if (Entry.bSeparator) {
                DrawLine(Box.Left + 0.004, MidY, Box.Right - 0.004, MidY, Rule, 1.0);
                continue;
            }
            if (!Font)
                continue;
            const GLColor& Colour = Entry.bEnabled ? Enabled : Disabled;
            Font->Text3DL(DisplayLabel(Entry.Label).c_str(), float(Box.Left + 0.008), float(MidY), 0.0f, Size, Colour);
            if (!Entry.Entries.empty())
                Font->Text3DR(">", float(Box.Right - 0.008), float(MidY), 0.0f, Size, Colour);
        }
    }
    if (bDepthWasOn)
        glEnable(GL_DEPTH_TEST);
}
