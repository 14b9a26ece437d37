#pragma once
// GLTable: the editable grid widget. A header row of column titles above a scrolling body of
// text cells, with resizable columns, a cell selection, in-place editing and tab-separated
// clipboard exchange. The content lives in a GLTableModel that the owner may share and
// change between frames; every frame repairs the view against it (ClampView,
// EnsureColumnFractions), so selection and active cell are checked wherever they are used.
//
// Split over gltable.cpp (life cycle, content, saved state), gltable_model.cpp (column
// fractions, selection, editing and the tab-separated clipboard text), gltable_view.cpp
// (metrics, scrolling, drawing) and gltable_input.cpp (hit tests, pointer, keys, auto-fit and
// the asynchronous paste). Main thread only; the one other thread is the clipboard reader of
// a paste.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "services/desktop_clipboard.h"
#include "text/glcolor.h"
#include "ui/glchildwindow.h"
#include "ui/signalslot.h"
#include "widgets/gltable_model.h"

class GLScrollBarV;
class GLScrollBarH;

class GLTable : public GLChildWindow
{
public:
    GLTable();
    explicit GLTable(int iChildWindowID);
    ~GLTable() override;

    // Creates the palette and clamps the view.
    bool Init() override;
    // Stops a pending clipboard read and deletes the palette.
    void Destroy() override;
    // Places the table in its host window and draws it.
    void Render(double DeltaX, double DeltaY) override;
    // One frame at the given rectangle (left, top, right, bottom).
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;

    // ---- Input (gltable_input.cpp) --------------------------------------------------------
    // Once per frame: hover, divider drags and double clicks, cell presses and drag
    // selection; also asks for frames while a paste is in flight or the caret blinks.
    void MouseProcessing() override;
    // Button 0: the base's focus and click timing; 3 scrolls up, 4 down.
    void EventMouseClick(int ButtonID, double x, double y) override;
    void EventMouseOut() override;
    // Navigation, clipboard shortcuts and, while editing, the edit keys; true when consumed.
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    // Whole typed text into the edited cell (control bytes dropped).
    bool HandleTextInput(const char* Text) override;
    // One typed ASCII byte into the edited cell.
    bool HandleTextInputChar(char c) override;
    // Hit tests at NDC points (the host window's drag offset removed): body row or -1;
    // column clamped to the first and last, or -1; the cell (clamped into the body when
    // asked); the header divider 1..n-1 or -1.
    int RowIndexFromMouse(double mx, double my) const;
    int ColIndexFromMouse(double mx) const;
    bool CellFromMouse(double mx, double my, int& OutRow, int& OutCol, bool bClampToBody) const;
    int DividerIndexFromMouse(double mx, double my) const;
    // Moves the dragged divider to mx; only the column left of it changes.
    void ApplyColumnResizeFromMouse(double mx);
    // Sizes a column to its longest text (header included) and reports the new layout.
    void AutoFitColumn(int ColIndex);

    // ---- Editing and clipboard text (gltable_model.cpp) ----------------------------------
    // Starts editing a cell (clamped into the table); the caret goes to the end.
    void BeginEditCell(int Row, int Col);
    // Stores the edit (SignalCellEdited, also for unchanged text) and ends it.
    void CommitEditCell();
    void CommitEdit() { CommitEditCell(); }
    // Ends the edit without storing.
    void CancelEditCell();
    // Empties the selected cells, or the active cell; no signal.
    void DeleteSelectedCells();
    // The selection (or the active cell) as tab-separated rows, no final line end.
    std::string BuildSelectionTSV() const;
    // Writes tab-separated rows at the selection's top left (or the active cell); rows
    // grow, columns never do; the pasted block ends selected. No signal.
    void PasteTSV(const std::string& TextTSV);

    // ---- Saved state (gltable.cpp) -------------------------------------------------------
    // View state only: selection, active cell, scroll and the user's column widths.
    unsigned GetStatePersistenceFlags() const override { return PersistExtraState; }
    int GetStateVersion() const override { return 3; }
    bool CanApplyStateVersion(int SavedVersion) const override
    {
        return SavedVersion >= 1 && SavedVersion <= GetStateVersion();
    }
    // A restore always ends an edit, also when the base skips a state it cannot migrate.
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    bool MigrateExtraState(json& j, int SavedVersion) const override;
    void SerializeExtraState(json& j) const override;
    void ApplyExtraState(const json& j) override;

    // ---- Content -------------------------------------------------------------------------
    // Shares Model (a new empty one for null); selection and edit are kept.
    void SetModel(std::shared_ptr<GLTableModel> Model);
    std::shared_ptr<GLTableModel> GetModel() const { return pModel; }
    // New titles; drops the user's column widths.
    void SetColumns(const GLTableModel::HeaderList& NewHeaders);
    // New rows; the selected and active row stay inside them.
    void SetRows(const GLTableModel::RowList& NewRows);
    void AddRow(const GLTableModel::Row& NewRow);
    // No rows, no selection, no edit, scrolled home.
    void ClearRows();
    const GLTableModel::HeaderList& GetHeaders() const { return pModel->GetHeaders(); }
    const GLTableModel::RowList& GetRows() const { return pModel->GetRows(); }
    const std::string* GetHeader(int Index) const { return pModel->HeaderAt(Index); }
    const GLTableModel::Row* GetRow(int Index) const { return pModel->RowAt(Index); }
    const std::string* GetCell(int Row, int Col) const { return pModel->CellAt(Row, Col); }
    int ColumnCount() const { return pModel->HeaderCount(); }
    int RowCount() const { return pModel->RowCount(); }
    // Per-cell fills, [row][column]; a colour with alpha 0 or less is not drawn.
    void SetCellBackgroundColors(const std::vector<std::vector<GLColor>>& NewColors);
    // The bars stay the caller's; each is synced from the view at once.
    void AttachScrollBar(GLScrollBarV* Bar);
    void AttachHScrollBar(GLScrollBarH* Bar);

    // ---- Column fractions ----------------------------------------------------------------
    // The owner's layout: width weights of the columns (times the widget width). The user's
    // resized layout, while there is one, keeps precedence.
    void SetColumnFractions(const std::vector<double>& NewFractions);
    // max(column count, 1) weights, non-negative; all zero becomes equal.
    void NormalizeFractions(std::vector<double>& Fractions) const;
    void ApplyDefaultColumnFractions();
    void EnsureColumnFractions();

    // ---- Selection (no signals) ----------------------------------------------------------
    // What is drawn selected and SelectedRow/ActiveRow are one state: an owner that writes
    // the rows (or the range) directly has the other side follow at the next ClampView, so a
    // row it acts on is always the row drawn.
    void NormalizeSelection(int& R1, int& C1, int& R2, int& C2) const;
    bool HasSelection() const;
    void SetSelectionSingle(int Row, int Col);
    void SetSelectionRange(int R1, int C1, int R2, int C2);
    // The owner's way to select: Row alone, drawn as a click on it (in the active column) and
    // scrolled into view; a row outside the content selects nothing.
    void SelectRow(int Row);

    // ---- Layout and scrolling (normalised units unless named Px) -------------------------
    int ResolvedFontPx() const;
    double HeaderHeight() const;
    // The height the rows share: below the header, above BodyFootPx.
    double BodyHeight() const;
    double BodyRowHeight() const;
    int VisibleRows() const;
    int VisibleRenderRows() const;
    int MaxScrollIndex() const;
    void ClampView();
    void SyncViewFromScrollBar();
    void SyncScrollBarFromView();
    double ContentWidthNdc() const;
    double MaxScrollXNdc() const;
    void SyncHViewFromScrollBar();
    void SyncHScrollBarFromView();
    // max(column count, 1) + 1 column edges from LX1 under the horizontal scroll.
    void BuildColumnEdges(std::vector<double>& Edges, double* pOutContentWidthNdc) const;
    // The user has set the columns' widths (a divider dragged, a column fitted).
    bool HasCustomColumnFractions() const { return bHasCustomColumnFractions; }
    // The widths drawn, as fractions of the widget width: ColumnFractions, or where spare
    // width is shared (bElideCellText), the shared widths. A user's resize starts from these.
    std::vector<double> DrawnColumnFractions() const;
    // A wholly visible cell's rectangle on screen; false otherwise.
    bool GetCellRect(int Row, int Col, double& OutX1, double& OutYTop, double& OutX2, double& OutYBottom) const;

    // ---- Fields --------------------------------------------------------------------------
    std::vector<double> ColumnFractions;
    int SelectedRow = -1;
    int HoverRow = -1;
    int HoverCol = -1;
    int ActiveRow = -1;
    int ActiveCol = -1;
    int ScrollIndex = 0;
    double ScrollXPx = 0.0;
    int MouseWheelRows = 1;
    int PreferredVisibleRows = 14;
    double HeaderRatio = 0.18;
    double HeaderHeightPx = 0.0;
    double RowHeightPx = 0.0;
    // Height kept free under the body's last row, so that a thick border drawn along the
    // bottom edge covers no row; 0: the rows reach the edge.
    double BodyFootPx = 0.0;
    // Kept for owners; the layout does not read it.
    double RowPaddingPx = 6.0;
    double ColPaddingPx = 8.0;
    int FontPx = 0;
    bool bScaleFontWithControl = true;
    bool bEditable = true;
    bool bResizableColumns = true;
    // A header or cell text wider than its column is drawn cut to it: with its middle left out
    // while the column shows whole, ending in "..." where the table's edge cuts the column, and
    // starting with "..." when the column is scrolled out on the left.
    bool bElideCellText = false;
    // Indexed by column (missing entries are false): with bElideCellText, a cell text of a
    // column marked true is cut in its middle also while the table's edge cuts the column, so
    // a name or path keeps its start and end in a table scrolled sideways.
    std::vector<bool> ElideMiddleColumns;
    double ResizeHandlePx = 8.0;
    double MinColumnWidthPx = 56.0;
    bool bAlwaysShowScrollBars = false;
    int DateColumn = -1;
    int ExpandedDateRow = -1;
    int DropdownColumn = -1;
    int ExpandedDropdownRow = -1;
    int SingleClickEditColumn = -1;
    bool bHasCellSelection = false;
    int SelStartRow = -1;
    int SelStartCol = -1;
    int SelEndRow = -1;
    int SelEndCol = -1;
    bool bCellEditMode = false;
    int EditRow = -1;
    int EditCol = -1;
    std::string EditBuffer;
    // Byte index into EditBuffer.
    int EditCaretPos = 0;
    // Palette: owned, from Init to Destroy.
    GLColor* pBackColor = nullptr;
    GLColor* pHeaderColor = nullptr;
    GLColor* pHeaderTextColor = nullptr;
    GLColor* pGridColor = nullptr;
    GLColor* pRowAltColor = nullptr;
    GLColor* pRowHoverColor = nullptr;
    // For owners; the table does not draw it.
    GLColor* pRowSelectedColor = nullptr;
    GLColor* pCellSelectedColor = nullptr;
    GLColor* pCellEditColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pBorderColor = nullptr;
    bool bHasBorder = true;
    double BorderWidth = 5.0;
    // Not owned.
    GLScrollBarV* pScrollV = nullptr;
    GLScrollBarH* pScrollH = nullptr;

    Signal<int> SignalRowSelected;
    Signal<int> SignalRowActivated;
    Signal<int, int> SignalCellSelected;
    Signal<int, int> SignalDateCellClicked;
    Signal<int, int> SignalDropdownCellClicked;
    Signal<int, int, std::string> SignalCellEdited;
    Signal<int, int, std::string> SignalCellEditChanged;
    Signal<> SignalColumnFractionsChanged;

private:
    friend struct GLTableTestAccess;

    void ClearEdit();
    void DeletePalette();
    // Brings the drawn range and SelectedRow/ActiveRow together after a write of one side
    // (Seen holds both as last agreed): written rows select that row alone (a range ending on
    // it stays), a range written alone moves the rows to its corner; a row outside the content
    // selects nothing. bRowsDecide: a restore, whose rows win over a range that disagrees.
    void ReconcileSelection(bool bRowsDecide = false);
    void ClearSelection();
    void NoteSelection();
    // Collects a finished clipboard read and pastes it (focused tables only).
    void ApplyClipboardRequest();
    // Ctrl+V: applies an earlier read, then starts one.
    void StartPaste();
    // The edit keys; true when consumed.
    bool HandleEditKey(int KeySym, bool ControlMod);
    // Inserts text at the caret (control bytes dropped) and reports the change once.
    void InsertEditText(const std::string& Text);
    // A navigation key's target: selects, signals and scrolls it into view.
    void MoveActiveCell(int Row, int Col, bool bShift);
    void ScrollActiveRowIntoView();
    void EndPointerDrags();
    // Damage for the table's rectangle.
    void InvalidateSelf(int Reason) const;
    void SyncBoth();
    // ClampView less the selection's reconciling.
    void ClampViewBounds();
    // Once a frame: a text in sight wider than the model's measure has it measured again.
    void NoticeTextsInSight() const;
    // One frame's drawing steps.
    void DrawFrame(double DeltaX, double DeltaY);

    std::shared_ptr<GLTableModel> pModel;
    std::vector<std::vector<GLColor>> CellBackgroundColors;
    std::uint64_t LastClickMs = 0;
    int LastClickRow = -1;
    std::uint64_t DoubleClickMs = 350;
    std::uint64_t LastDividerClickMs = 0;
    int LastDividerClickIndex = -1;
    bool bResizeDragging = false;
    int HoverDividerIndex = -1;
    int DragDividerIndex = -1;
    std::vector<double> DragStartFractions;
    std::vector<double> DefaultColumnFractions;
    bool bHasCustomColumnFractions = false;
    bool bColumnFractionsChangedDuringResize = false;
    bool bCellDragSelecting = false;
    int DragAnchorRow = -1;
    int DragAnchorCol = -1;
    // From a started read until its text is collected: frames are asked for meanwhile.
    bool bPasteInFlight = false;
    // Caret blink phase last drawn (-1: not editing).
    int CaretPhase = -1;
    // The selection as last agreed: rows and range.
    struct SelectionMark
    {
        int Selected = -1, Active = -1;
        bool bRange = false;
        int R0 = -1, C0 = -1, R1 = -1, C1 = -1;
        bool operator==(const SelectionMark&) const = default;
    };
    SelectionMark SeenSelection;
    // SelectRow before the table had a rectangle: scrolled into view at the first frame.
    bool bScrollSelectionPending = false;
    SelectionMark CurrentSelectionMark() const;
    DesktopClipboard::TextRequest ClipboardRequest;
};
