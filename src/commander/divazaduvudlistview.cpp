#include "commander/divazaduvudlistview.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "widgets/glwidget_draw.h"

using namespace GLWidgetDraw;

DIVazaduvudListView::DIVazaduvudListView() = default;

DIVazaduvudListView::DIVazaduvudListView(int iChildWindowID)
    : GLChildWindow(static_cast<unsigned long>(iChildWindowID))
{
}

DIVazaduvudListView::~DIVazaduvudListView()
{
    Destroy();
}

bool DIVazaduvudListView::Init()
{
    GLChildWindow::Init();
    Destroy();
    pBackColor = new GLColor(0.05f, 0.06f, 0.1f, 1.0f);
    pBorderColor = new GLColor(0.4f, 0.5f, 0.7f, 1.0f);
    pHoverColor = new GLColor(0.1f, 0.15f, 0.25f, 1.0f);
    pSelectedColor = new GLColor(0.15f, 0.2f, 0.35f, 1.0f);
    pActiveSelectedColor = new GLColor(0.2f, 0.4f, 0.8f, 1.0f);
    pMarkedColor = new GLColor(0.3f, 0.25f, 0.1f, 1.0f);
    pMarkedSelectedColor = new GLColor(0.35f, 0.3f, 0.15f, 1.0f);
    pActiveMarkedSelectedColor = new GLColor(0.45f, 0.4f, 0.2f, 1.0f);
    pTextColor = new GLColor(0.95f, 0.95f, 0.95f, 1.0f);
    pDirectoryTextColor = new GLColor(0.95f, 0.95f, 0.95f, 1.0f);
    pSecondaryTextColor = new GLColor(0.7f, 0.7f, 0.7f, 1.0f);
    pActiveSelectedTextColor = new GLColor(0.0f, 0.0f, 0.0f, 1.0f);
    pActiveSelectedSecondaryTextColor = new GLColor(0.1f, 0.1f, 0.1f, 1.0f);
    return true;
}

void DIVazaduvudListView::Destroy()
{
    for (GLColor** C : {&pBackColor, &pBorderColor, &pHoverColor, &pSelectedColor, &pActiveSelectedColor,
                        &pMarkedColor, &pMarkedSelectedColor, &pActiveMarkedSelectedColor, &pTextColor,
                        &pDirectoryTextColor, &pSecondaryTextColor, &pActiveSelectedTextColor,
                        &pActiveSelectedSecondaryTextColor}) {
        delete *C;
        *C = nullptr;
    }
}

void DIVazaduvudListView::SetRows(const std::vector<RowData>& NewRows)
{
    Rows = NewRows;
    if (SelectedIndex >= int(Rows.size()))
        SelectedIndex = Rows.empty() ? -1 : int(Rows.size()) - 1;
    ClampView();
}

void DIVazaduvudListView::SetSelectedIndex(int Index, bool bEmitSignal)
{
    const int Clamped = Rows.empty() ? -1 : std::clamp(Index, 0, int(Rows.size()) - 1);
    SelectedIndex = Clamped;
    const int Capacity = VisibleRowCapacity();
    if (Clamped >= 0 && Clamped < ScrollOffset)
        ScrollOffset = Clamped;
    else if (Clamped >= ScrollOffset + Capacity)
        ScrollOffset = Clamped - Capacity + 1;
    ClampView();
    if (bEmitSignal)
        SignalSelectionChanged.emit(SelectedIndex);
}

void DIVazaduvudListView::ClampView()
{
    ScrollOffset = std::clamp(ScrollOffset, 0, std::max(0, int(Rows.size()) - VisibleRowCapacity()));
}

void DIVazaduvudListView::SetSortIndicator(int Column, bool bDescending)
{
    SortColumn = std::clamp(Column, 0, 4);
    bSortDescending = bDescending;
}

void DIVazaduvudListView::SetThumbnailSizePx(double SizePx)
{
    ThumbnailSizePx = std::isfinite(SizePx) ? std::max(1.0, SizePx) : 128.0;
}

int DIVazaduvudListView::VisibleRowCapacity() const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double HeightPx = std::fabs(LY1 - LY2) * H / 2.0 - (bShowHeader ? HeaderHeightPx : 0.0);
    return std::max(1, int(HeightPx / std::max(1.0, RowHeightPx + RowGapPx)));
}

void DIVazaduvudListView::CollectMarkedOrSelectedItemRects(std::vector<ItemRect>& Out) const
{
    Out.clear();
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double Top = std::max(DrawY1, DrawY2) - (bShowHeader ? HeaderHeightPx * 2.0 / H : 0.0);
    const double Step = (RowHeightPx + RowGapPx) * 2.0 / H;
    auto Add = [&](int i) {
        const int Slot = i - ScrollOffset;
        if (Slot < 0 || Slot >= VisibleRowCapacity())
            return;
        Out.push_back({DrawX1, Top - Slot * Step, DrawX2, Top - (Slot + 1) * Step});
    };
    for (int i = 0; i < int(Rows.size()); ++i)
        if (Rows[size_t(i)].bMarked)
            Add(i);
    if (Out.empty() && SelectedIndex >= 0)
        Add(SelectedIndex);
}

int DIVazaduvudListView::HitRow(double x, double y) const
{
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    const double L = std::min(DrawX1, DrawX2), R = std::max(DrawX1, DrawX2);
    const double Top = std::max(DrawY1, DrawY2) - (bShowHeader ? HeaderHeightPx * 2.0 / H : 0.0);
    const double Bottom = std::min(DrawY1, DrawY2);
    if (x < L || x > R || y > Top || y < Bottom)
        return -1;
    const int Slot = int((Top - y) / ((RowHeightPx + RowGapPx) * 2.0 / H));
    const int Row = ScrollOffset + Slot;
    return Row < int(Rows.size()) ? Row : -1;
}

void DIVazaduvudListView::EventMouseClick(int ButtonID, double x, double y)
{
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    if (ButtonID != 0)
        return;
    const int Row = HitRow(x, y);
    if (Row >= 0)
        SetSelectedIndex(Row, true);
}

void DIVazaduvudListView::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2,
                                 double DeltaX, double DeltaY)
{
    LX1 = OffsetX1, LY1 = OffsetY1, LX2 = OffsetX2, LY2 = OffsetY2;
    const double L = std::min(OffsetX1, OffsetX2) + DeltaX, R = std::max(OffsetX1, OffsetX2) + DeltaX;
    const double T = std::max(OffsetY1, OffsetY2) + DeltaY, B = std::min(OffsetY1, OffsetY2) + DeltaY;
    DrawX1 = L, DrawY1 = T, DrawX2 = R, DrawY2 = B;
    if (!bVisible || !pBackColor || !(R > L && T > B))
        return;
    DrawRect(L, T, R, B, *pBackColor);
    double W = 1.0, H = 1.0;
    ScreenSize(W, H);
    TTF* Font = Text();
    const int Px = GLTheme::ScaleTextPx(FontPx, 8, 256);
    const double Step = (RowHeightPx + RowGapPx) * 2.0 / H;
    double Y = T;
    {
        StencilClip Clip(L, T, R, B);
        if (bShowHeader) {
            const double HeaderB = T - HeaderHeightPx * 2.0 / H;
            DrawRect(L, T, R, HeaderB, *pSelectedColor);
            if (Font) {
                double X = L + RowPaddingPx * 2.0 / W;
                for (int c = 0; c < 5; ++c) {
                    if (!ColumnVisible[size_t(c)])
                        continue;
                    std::string Caption = ColumnHeaders[size_t(c)];
                    if (c == SortColumn)
                        Caption += bSortDescending ? " v" : " ^";
                    Font->Text3DL(Caption.c_str(), float(X), float(0.5 * (T + HeaderB)), 0.0f, Px,
                                  *pSecondaryTextColor);
                    X += ColumnFractions[size_t(c)] * (R - L);
                }
            }
            Y = HeaderB;
        }
        const int Capacity = VisibleRowCapacity();
        for (int Slot = 0; Slot < Capacity; ++Slot) {
            const int i = ScrollOffset + Slot;
            if (i >= int(Rows.size()))
                break;
            const RowData& Row = Rows[size_t(i)];
            const bool bSelected = i == SelectedIndex && bDrawKeyboardSelection;
            const bool bActive = bSelected && bUseActiveSelectionColor;
            const GLColor* Fill = nullptr;
            if (Row.bMarked)
                Fill = bActive ? pActiveMarkedSelectedColor : bSelected ? pMarkedSelectedColor : pMarkedColor;
            else if (bSelected)
                Fill = bActive ? pActiveSelectedColor : pSelectedColor;
            else if (i == SelectedIndex)
                Fill = pSelectedColor;
            if (Fill)
                DrawRect(L, Y, R, Y - Step, *Fill);
            if (Font) {
                const GLColor& Main = bActive ? *pActiveSelectedTextColor
                                              : (Row.bDirectory ? *pDirectoryTextColor : *pTextColor);
                const GLColor& Second = bActive ? *pActiveSelectedSecondaryTextColor : *pSecondaryTextColor;
                const std::string Texts[5] = {Row.bDirectory && !Row.bParentLink ? "[" + Row.NameText + "]"
                                                                                  : Row.NameText,
                                              Row.ExtensionText, Row.SizeText, Row.DateText, Row.PermissionsText};
                double X = L + RowPaddingPx * 2.0 / W;
                for (int c = 0; c < 5; ++c) {
                    if (!ColumnVisible[size_t(c)])
                        continue;
                    Font->Text3DL(Texts[c].c_str(), float(X), float(Y - 0.5 * Step), 0.0f, Px,
                                  c == 0 ? Main : Second);
                    X += ColumnFractions[size_t(c)] * (R - L);
                }
            }
            Y -= Step;
        }
    }
    DrawOutline(L, T, R, B, *pBorderColor, 2.0);
}

std::vector<DIVazaduvudListView::RowData> DIVazaduvudBuildListRows(const std::vector<DIVazaduvudEntry>& Entries,
                                                                   const std::set<std::string>& MarkedPaths,
                                                                   std::string& SelectedPath, int* SelectedIndex)
{
    std::vector<DIVazaduvudListView::RowData> Rows;
    Rows.reserve(Entries.size());
    int Found = -1;
    for (const DIVazaduvudEntry& E : Entries) {
        DIVazaduvudListView::RowData Row;
        Row.PathText = E.Path;
        Row.NameText = E.Name;
        if (!E.bDirectory && !E.bParentLink) {
            const std::string Ext = std::filesystem::path(E.Name).extension().string();
            Row.ExtensionText = Ext.size() > 1 ? Ext.substr(1) : "";
        }
        Row.SizeText = E.SizeLabel;
        Row.DateText = E.ModifiedLabel;
        Row.SizeBytes = E.SizeBytes;
        Row.ModifiedTicks = E.ModifiedTicks;
        Row.bMarked = !E.bParentLink && MarkedPaths.count(E.Path) > 0;
        Row.bDirectory = E.bDirectory;
        Row.bParentLink = E.bParentLink;
        if (Found < 0 && !SelectedPath.empty() && E.Path == SelectedPath)
            Found = int(Rows.size());
        Rows.push_back(std::move(Row));
    }
    if (Found < 0) {
        if (Entries.empty())
            SelectedPath.clear();
        else {
            Found = 0;
            SelectedPath = Entries.front().Path;
        }
    }
    if (SelectedIndex)
        *SelectedIndex = Found;
    return Rows;
}
