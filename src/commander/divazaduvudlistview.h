#pragma once
// DIVazaduvudListView: the file list of one Commander pane. This is the model half the
// panel drives (rows, selection, sort arrow, view mode, metrics, colours and signals); the
// list draws its frame and rows in a plain layout until its full renderer replaces it.

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "commander/divazaduvudpane.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;
class GLScrollBarV;

class DIVazaduvudListView : public GLChildWindow
{
public:
    struct RowData
    {
        std::string PathText, NameText, ExtensionText, SizeText, DateText, PermissionsText;
        std::uintmax_t SizeBytes = 0;
        std::int64_t ModifiedTicks = 0;
        bool bMarked = false;
        bool bDirectory = false;
        bool bParentLink = false;
    };
    enum ViewMode
    {
        ViewDetails = 0,
        ViewThumbnails = 1,
    };
    struct ItemRect
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    };

    DIVazaduvudListView();
    explicit DIVazaduvudListView(int iChildWindowID);
    ~DIVazaduvudListView() override;

    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLChildWindow::Render;
    void EventMouseClick(int ButtonID, double x, double y) override;
    const char* GetStateType() const override { return "divazaduvud_list_view"; }
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }

    void SetRows(const std::vector<RowData>& NewRows);
    // Clamped to the rows (-1 without rows); emits only when asked.
    void SetSelectedIndex(int Index, bool bEmitSignal);
    void ClampView();
    // Column clamped to 0..4.
    void SetSortIndicator(int Column, bool bDescending);
    void SetViewMode(ViewMode Mode) { CurrentViewMode = Mode; }
    // At least 1 px.
    void SetThumbnailSizePx(double SizePx);
    void SetColumnFractions(const std::array<double, 5>& Fractions) { ColumnFractions = Fractions; }
    void AttachScrollBar(GLScrollBarV* pBar) { pScrollBar = pBar; }
    void CollectMarkedOrSelectedItemRects(std::vector<ItemRect>& Out) const;
    // The row under an NDC point of the last drawn rectangle; -1 for none.
    int HitRow(double x, double y) const;

    // ---- Fields --------------------------------------------------------------------------
    int SelectedIndex = -1;
    std::vector<RowData> Rows;
    std::array<std::string, 5> ColumnHeaders{"Name", "Ext", "Size", "Date", "Perm"};
    std::array<bool, 5> ColumnVisible{true, true, true, true, false};
    std::array<double, 5> ColumnFractions{0.46, 0.1, 0.16, 0.28, 0.0};
    int SortColumn = 0;
    bool bSortDescending = false;
    ViewMode CurrentViewMode = ViewDetails;
    double ThumbnailSizePx = 128.0;
    int ScrollOffset = 0;
    int FontPx = 18;
    int SecondaryFontPx = 18;
    double RowHeightPx = 24.0;
    double RowPaddingPx = 4.0;
    double RowGapPx = 0.0;
    double HeaderHeightPx = 24.0;
    bool bShowHeader = true;
    bool bUseActiveSelectionColor = false;
    bool bDrawKeyboardSelection = false;
    bool bShiftSelectionToggleMode = false;
    bool bShiftSelectionToggleCurrentBeforeMove = false;
    bool bPreserveMarksOnCursorMove = false;
    GLScrollBarV* pScrollBar = nullptr; // not owned
    // Owned; from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pSelectedColor = nullptr;
    GLColor* pActiveSelectedColor = nullptr;
    GLColor* pMarkedColor = nullptr;
    GLColor* pMarkedSelectedColor = nullptr;
    GLColor* pActiveMarkedSelectedColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pDirectoryTextColor = nullptr;
    GLColor* pSecondaryTextColor = nullptr;
    GLColor* pActiveSelectedTextColor = nullptr;
    GLColor* pActiveSelectedSecondaryTextColor = nullptr;

    Signal<int> SignalSelectionChanged;
    Signal<int> SignalItemActivated;
    Signal<int> SignalItemNavigateUp;
    Signal<int> SignalHeaderClicked;
    Signal<int, int, double, double> SignalRowContextRequested;

private:
    int VisibleRowCapacity() const;
    double DrawX1 = 0, DrawY1 = 0, DrawX2 = 0, DrawY2 = 0;
};

// One row per entry, marks flagged. *SelectedIndex (when given) becomes the index of the
// entry whose path is SelectedPath, else 0 with SelectedPath set to the first entry's path;
// no entries empty SelectedPath and give -1.
std::vector<DIVazaduvudListView::RowData> DIVazaduvudBuildListRows(const std::vector<DIVazaduvudEntry>& Entries,
                                                                   const std::set<std::string>& MarkedPaths,
                                                                   std::string& SelectedPath, int* SelectedIndex);
