#pragma once
// DIVazaduvudListView: the desktop's file list. Rows describing files are shown either as a
// details table (five resizable columns under a header band) or as a grid of thumbnails.
// Owners fill it with RowData, set the public configuration fields, and listen to the
// signals; the list keeps an attached vertical scroll bar in step both ways.
//
// The class is split over three files: this module's .cpp (life cycle, rows, marks and
// selection, geometry and scrolling), _input.cpp (keys, clicks, wheel, header drags) and
// _view.cpp (drawing and the thumbnail cache). Main thread only; Destroy before delete.

#include <array>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "ui/glchildwindow.h"
#include "ui/signalslot.h"

class GLColor;
class GLScrollBarV;

class DIVazaduvudListView : public GLChildWindow
{
public:
    struct RowData
    {
        std::string PathText;      // identity of the row for marks and thumbnails
        std::string NameText;      // Name column, first part of a thumbnail label
        std::string ExtensionText; // without the dot
        std::string SizeText;
        std::string DateText;
        std::string PermissionsText;
        std::uintmax_t SizeBytes = 0;   // part of the thumbnail key
        std::int64_t ModifiedTicks = 0; // owner's clock; part of the thumbnail key
        bool bMarked = false;
        bool bDirectory = false;
        bool bParentLink = false; // never marked
    };
    struct ItemRect
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    };
    // One thumbnail cache entry: loaded (a texture and its size) or failed (all zero,
    // bPlaceholder), never retried while its key is unchanged.
    struct ThumbnailTexture
    {
        unsigned int TextureID = 0;
        int Width = 0;
        int Height = 0;
        bool bLoaded = false;
        bool bPlaceholder = false;
    };
    enum ViewMode
    {
        ViewDetails = 0,
        ViewThumbnails = 1,
    };
    enum ColumnID
    {
        ColumnName = 0,
        ColumnExtension = 1,
        ColumnSize = 2,
        ColumnDate = 3,
        ColumnPermissions = 4,
        ColumnCount = 5,
    };

    DIVazaduvudListView();
    explicit DIVazaduvudListView(int iChildWindowID);
    // Frees the colours when the owner skipped Destroy; GL textures need Destroy.
    ~DIVazaduvudListView() override;

    // ---- Life cycle --------------------------------------------------------------------
    bool Init() override;
    // Deletes every thumbnail texture and the colours.
    void Destroy() override;
    const char* GetStateType() const override { return "divazaduvud_list_view"; }
    unsigned GetStatePersistenceFlags() const override { return PersistNone; }

    // ---- Drawing (_view.cpp) -----------------------------------------------------------
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    // Places the list in its host window, then the call above.
    void Render(double DeltaX, double DeltaY) override;
    // The cache entry of the row's image, made on first use; null when the row gets no
    // thumbnail. Stays valid until Destroy.
    const ThumbnailTexture* EnsureThumbnailTexture(const RowData& Row);
    // Folder icon for directories, document icon for everything else, in the image area.
    void DrawThumbnailPlaceholder(const RowData& Row, double X1, double YTop, double X2, double YBottom) const;
    // Tests: decodes thumbnails in place of the image decoder (null restores it).
    using ThumbnailDecoder = bool (*)(const std::string& Path, std::vector<std::uint8_t>& Pixels, int& Width,
                                      int& Height);
    static void SetThumbnailDecoderForTesting(ThumbnailDecoder Decoder);

    // ---- Input (_input.cpp) ------------------------------------------------------------
    void EventMouseOut() override;
    void EventMouseClick(int ButtonID, double X, double Y) override;
    void EventMouseRelease(int ButtonID, double X, double Y) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    void MouseProcessing() override;

    // ---- Rows, marks and selection -----------------------------------------------------
    // Marks are exactly the rows' bMarked. No signal.
    void SetRows(const std::vector<RowData>& NewRows);
    // Keeps the scroll position and re-marks rows whose paths were marked. No signal.
    void SetRowsPreserveView(const std::vector<RowData>& NewRows);
    const std::vector<RowData>& GetRows() const { return Rows; }
    void ClearRows();
    // bEmitSignal: emit SignalSelectionChanged(SelectedIndex) at the end.
    void SetSelectedIndex(int Index, bool bEmitSignal);
    void SelectRange(int Index, bool bEmitSignal);
    void ToggleSelectionAt(int Index, bool bEmitSignal);
    void ApplyShiftSelectionAt(int Index, bool bEmitSignal);
    void ToggleAndAdvanceSelection(bool bEmitSignal);
    void SetAllMarked(bool bMarked, bool bEmitSignal);
    void ClearMarkedRows(bool bEmitSignal);
    bool HasMarkedRows() const;

    // ---- View, geometry and scrolling --------------------------------------------------
    void AttachScrollBar(GLScrollBarV* pScrollBar);
    void SetViewMode(ViewMode Mode);
    // Kept in 72..768.
    void SetThumbnailSizePx(double NewSizePx);
    // Column clamped to 0..4.
    void SetSortIndicator(int Column, bool bDescending);
    // Each at least 0.01, then normalised to sum 1 (five zeros or less: the defaults).
    void SetColumnFractions(const std::array<double, 5>& Fractions);
    std::array<double, 5> GetColumnFractions() const { return ColumnFractions; }
    // With bFitColumnsToContent: sizes the columns for a list WidthPx wide, with text cells
    // PrimaryCell (header, Name) and SecondaryCell (the other columns) pixels wide. Every
    // column but Name gets the width of its widest text or header label (with room for the
    // sort arrow where it is drawn); Name takes the rest, at least a quarter of the width (or
    // 16 characters when less). Short of room the header labels are cut first, then the
    // texts of Ext and Perms; sizes and dates stay whole, Name keeping what they leave.
    // The details view calls it each frame.
    void FitColumnsToContent(double WidthPx, int PrimaryCell, int SecondaryCell);
    // The shares ColumnBounds uses: the fitted ones once fitted, else ColumnFractions.
    const std::array<double, 5>& ShownColumnFractions() const;

    int VisibleRows() const;
    int MaxScrollIndex() const;
    void ClampView();
    void EnsureSelectedVisible();

    // False when the row has no rectangle (details: scrolled out of view).
    bool GetItemRect(int Index, ItemRect* OutRect) const;
    void CollectMarkedOrSelectedItemRects(std::vector<ItemRect>& OutRects) const;

    // Bar to list: only while the user drags or holds the bar.
    void SyncViewFromScrollBar();
    // List to bar: thumb ratio and page step always, the value unless the bar is held.
    void SyncScrollBarFromView();

    // X extent of a column over X1..X2; hidden columns are empty.
    void ColumnBounds(int Column, double X1, double X2, double& OutX1, double& OutX2) const;
    // Hit tests in NDC: -1 for none (ColumnFromMouse: 0).
    int ColumnFromMouse(double X) const;
    int HeaderColumnFromMouse(double X, double Y) const;
    int SeparatorFromMouse(double X, double Y) const;
    // Moves the separator (0..3) to X: to the left the column narrows and the next visible
    // one widens; to the right the columns after it give way, the nearest first, each down to
    // its least width. While the separator is dragged, measured from the drag's start.
    void ResizeColumnSeparator(int SeparatorIndex, double X);
    int RowIndexFromMouse(double X, double Y) const;
    int ThumbnailIndexFromMouse(double X, double Y) const;

    int ResolvedFontPx() const;
    int ResolvedSecondaryFontPx() const;
    // Width in NDC.
    int ThumbnailColumnsForWidth(double Width) const;
    int ThumbnailRowsVisible() const;
    double ThumbnailMaxScrollPx() const;

    // ---- State -------------------------------------------------------------------------
    int SelectedIndex = -1;
    int HoverIndex = -1;
    int ScrollIndex = 0; // details: first visible row; thumbnails: first visible grid row
    int SelectionAnchorIndex = -1;
    double ThumbnailScrollPx = 0.0;
    // Some row's name holds a wide character (CJK from the fallback fonts), whose glyphs stand
    // taller than the configured row: the rows then take the text's whole cell. Set with the
    // rows.
    bool bRowsHaveWideGlyphs = false;

    // ---- Configuration (metrics in pixels) ---------------------------------------------
    int MouseWheelRows = 3;
    double RowHeightPx = 24.0;
    double RowPaddingPx = 8.0;
    double RowGapPx = 2.0;
    double HeaderHeightPx = 26.0;
    double ThumbnailSizePx = 128.0;
    double ThumbnailGapPx = 10.0;
    double ThumbnailPaddingPx = 10.0;
    double ThumbnailLabelHeightPx = 28.0;
    double BorderWidth = 5.0;
    int FontPx = 0;          // 0 or less: from the row height
    int SecondaryFontPx = 0; // 0 or less: from the row height
    bool bHasBorder = true;
    // Active pane: a focused list draws its cursor in the active colours, and the marking
    // gestures (Ctrl or Shift click, Ctrl+A, Shift with movement keys) work.
    bool bUseActiveSelectionColor = false;
    bool bDrawKeyboardSelection = true;
    bool bShiftSelectionToggleMode = false;
    bool bShiftSelectionToggleCurrentBeforeMove = false;
    bool bPreserveMarksOnCursorMove = false;
    bool bShowHeader = false;
    // Columns sized to their content (FitColumnsToContent) instead of ColumnFractions; a
    // separator drag keeps the widths shown and ends the fitting.
    bool bFitColumnsToContent = false;
    ViewMode CurrentViewMode = ViewDetails;
    std::array<std::string, 5> ColumnHeaders{"Name", "Ext", "Size", "Date", "Perms"};
    std::array<bool, 5> ColumnVisible{true, true, true, true, false};
    // Columns of names: a text too long for its column loses its middle, so rows that differ
    // at the end stay apart. Size and Date hold numbers, which the fit to content keeps whole
    // (in columns set by hand they end in "..." when cut); an owner that puts names there
    // says so here.
    std::array<bool, 5> ColumnHoldsNames{true, true, false, false, true};

    // Owned; from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pHoverColor = nullptr;
    GLColor* pSelectedColor = nullptr;
    GLColor* pActiveSelectedColor = nullptr;
    GLColor* pMarkedColor = nullptr;
    GLColor* pMarkedSelectedColor = nullptr;
    GLColor* pActiveMarkedSelectedColor = nullptr;
    GLColor* pHeaderTextColor = nullptr;
    GLColor* pDirectoryTextColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pSecondaryTextColor = nullptr;
    GLColor* pActiveSelectedTextColor = nullptr;
    GLColor* pActiveSelectedSecondaryTextColor = nullptr;

    GLScrollBarV* pScrollV = nullptr; // not owned

    Signal<int> SignalSelectionChanged;
    Signal<int> SignalItemActivated;
    Signal<int> SignalItemNavigateUp;
    Signal<int> SignalHeaderClicked;
    Signal<int, int, double, double> SignalRowContextRequested; // row, column, X, Y

    std::vector<RowData> Rows;
    std::set<std::string> MarkedPathCache;
    std::uint64_t LastClickMs = 0;
    int LastClickIndex = -1;
    std::uint64_t DoubleClickMs = 350;
    std::array<double, 5> ColumnFractions{0.48, 0.12, 0.13, 0.2, 0.07};
    // The last fit: shares of the visible columns summing to 1, hidden ones 0.
    std::array<double, 5> FittedColumnFractions{};
    bool bColumnsFitted = false;
    int SortColumn = 0;
    bool bSortDescending = false;
    bool bDraggingSeparator = false;
    int DragSeparatorIndex = -1;
    // "path\nsize\nticks" to its texture.
    std::map<std::string, ThumbnailTexture> ThumbnailCache;

private:
    // Widest text of each column in display columns; measured again after the rows change.
    std::array<int, 5> ContentColumns{};
    bool bContentMeasured = false;
    // The widths the dragged separator started from, once its first move has taken them.
    std::array<double, 5> DragStartFractions{};
    bool bDragStartTaken = false;

    void RebuildMarkedPathCache();
    void CaptureMarkedPathCache();
    void MeasureWideGlyphs();
    void RepairSelection();
    void EmitSelection(bool bEmitSignal);
    // The end of a marking operation that moved the cursor: cache, scroll, bar, signal.
    void FinishMarking(bool bEmitSignal);
    void DeleteColours();
    // Deletes every cached texture (_view.cpp: the GL side stays in one file).
    void ReleaseThumbnails();
    // The drawn rectangle (moved by the frame's delta); _view.cpp.
    void RenderDetails(double X1, double Top, double X2, double Bottom);
    void RenderThumbnails(double X1, double Top, double X2, double Bottom);
};
