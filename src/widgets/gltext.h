#pragma once
// GLText: a text shown as a fixed grid of character cells, NumCols across and NumRows down,
// one byte per cell drawn as one glyph of the font atlas stretched over the cell. The text is
// wrapped into rows at spaces and tabs (hard at the column limit when a row has neither);
// newlines start rows, carriage returns take no cell. Over the grid: a cursor (a byte index),
// a selection, a preferred column for vertical moves, a vertical scroll position that can
// drive an attached GLScrollBarV, and byte-wise editing. Logic and input live in
// gltext_text.cpp, drawing in gltext_view.cpp.
//
// Bytes, not characters: every operation is byte-wise, so a multi-byte UTF-8 sequence takes
// one cell per byte. Bytes of 128 and above stay in the text unchanged and are drawn as the
// atlas's "?" cell. Typed text is filtered to printable ASCII; pasted text and SetText bytes
// are taken as they are.
//
// The geometry setters never re-wrap: after changing the column count, call SetText (with
// Text itself to only re-wrap). Until then the old grid is shown; cells it does not cover
// read as empty.
//
// Input (while visible, active and focused; edits only while bEditable):
//   left press      cursor to the cell under the pointer (Shift, from the modifier state,
//                   extends the selection); dragging with the button held selects
//   wheel           scrolls 3 rows per step
//   attached bar    while its thumb is dragged (or its track held) its Value is read back
//                   into ScrollRow
//   arrows, Home, End         byte-wise moves (Home and End within the wrapped row); Shift
//                             extends the selection
//   Backspace, Delete         erase the selection, else one byte
//   Return, keypad Enter      insert "\n";  Tab inserts "\t"
//   typed text                printable ASCII inserted, other bytes dropped
//   Ctrl+A            select all
//   Ctrl+C, Ctrl+X    the selection to the desktop clipboard (X also erases it)
//   Ctrl+V            starts an asynchronous clipboard read; its text is inserted at the
//                     cursor (replacing the selection) at the start of a later
//                     Render(DeltaX, DeltaY)
// State type "GLText"; no extra state (the owner sets the text). GUI thread only; the
// clipboard read's worker is the one other thread, stopped by Destroy and the destructor.

#include <cstddef>
#include <string>
#include <vector>

#include "services/desktop_clipboard.h"
#include "ui/glchildwindow.h"

class GLColor;
class GLScrollBarH;
class GLScrollBarV;

class GLText : public GLChildWindow
{
public:
    GLText();
    explicit GLText(int iChildWindowID);
    // Stops a running clipboard read and frees colours Destroy did not.
    ~GLText() override;

    // Colours, an editable 80 x 24 grid with a border, and the wrap of an empty text.
    bool Init() override;
    // Stops the clipboard read (joins its worker), then deletes the colours.
    void Destroy() override;

    // Applies a finished paste (also while hidden), then places the widget in its host window
    // and draws it.
    void Render(double DeltaX, double DeltaY) override;
    // Stores the rectangle, draws background, selection, glyph cells, cursor and border
    // directly on the renderer (no group of its own), then syncs the attached bar.
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;

    void EventMouseClick(int ButtonID, double x, double y) override;
    void MouseProcessing() override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    bool HandleTextInput(const char* Input) override;
    bool HandleTextInputChar(char c) override;

    const char* GetStateType() const override { return "GLText"; }

    // ---- Geometry (never re-wrap; columns touch only x, rows only y) --------------------
    void SetRect(double x1, double y1, double x2, double y2);
    void SetFromLX1LX2_NumCols(double x1, double x2, int cols);
    void SetFromLX1LX2_CellWidth(double x1, double x2, double cellW);
    void SetFromLX1_NumCols_CellWidth(double x1, int cols, double cellW);
    void SetFromLX2_NumCols_CellWidth(double x2, int cols, double cellW);
    void SetFromLY1LY2_NumRows(double y1, double y2, int rows);
    void SetFromLY1LY2_CellHeight(double y1, double y2, double cellH);
    void SetFromLY1_NumRows_CellHeight(double y1, int rows, double cellH);
    void SetFromLY2_NumRows_CellHeight(double y2, int rows, double cellH);

    // ---- Text ---------------------------------------------------------------------------
    // Replaces the text and re-wraps; the cursor is clamped, the selection left as it is.
    void SetText(const std::string& s);
    // Empties text and grid (no wrapped rows until the next wrap), cursor and selection.
    void Clear();
    // Not owned; either may be null. The horizontal bar is kept but never written.
    void AttachScrollBars(GLScrollBarV* v, GLScrollBarH* h);

    // ---- Fields -------------------------------------------------------------------------
    // Visible rows and cells per row; the setters keep both at least 1.
    int NumRows = 1;
    int NumCols = 1;
    // NDC; 0 or less: the rectangle's size divided by the count.
    double CellWidth = 0.0;
    double CellHeight = 0.0;
    std::string Text;
    // The wrap result: WrappedRowCount x cols cells row after row (a space and -1 where a
    // cell is empty), and per wrapped row the text range [start, end) it covers.
    std::vector<char> GridChars;
    std::vector<int> GridTextIndex;
    std::vector<size_t> RowStart;
    std::vector<size_t> RowEnd;
    int WrappedRowCount = 0;
    // Owned, from Init to Destroy; a null pSelectionColor hides the selection.
    GLColor* pBackgroundColor = nullptr;
    GLColor* pTextColor = nullptr;
    GLColor* pBorderColor = nullptr;
    GLColor* pCursorColor = nullptr;
    GLColor* pSelectionColor = nullptr;
    bool bHasBorder = false;
    // Pixels.
    double BorderWidth = 2.0;
    GLScrollBarV* pScrollV = nullptr;
    GLScrollBarH* pScrollH = nullptr;
    // First wrapped row shown in the top grid row.
    int ScrollRow = 0;
    // Shows the selection and the cursor, and takes edits.
    bool bEditable = false;
    // Byte index 0 .. Text.size(): the cursor stands before the byte at that index.
    size_t CursorIndex = 0;
    bool bHasSelection = false;
    // Text indices, in either order.
    size_t SelectionAnchor = 0;
    size_t SelectionEnd = 0;
    // Grid column that vertical moves keep.
    int PreferredCol = 0;

private:
    friend struct GLTextAccess; // tests and the fuzz target drive the logic directly

    // Cursor and selection.
    void SetCursorIndex(size_t idx, bool shift);
    void MoveCursorLeft(bool shift);
    void MoveCursorRight(bool shift);
    void MoveCursorUp(bool shift);
    void MoveCursorDown(bool shift);
    void MoveCursorHome(bool shift);
    void MoveCursorEnd(bool shift);
    void ClearSelection();
    void NormalizeSelection(size_t& a, size_t& b) const;
    // Editing.
    void Backspace();
    void DeleteForward();
    void InsertStringAtCursor(const std::string& s);
    void DeleteSelectionIfAny();
    // Lookups.
    size_t MouseToTextIndex(double mx, double my) const;
    size_t TextIndexFromCell(int row, int col, bool beforeChar) const;
    bool GetCellAtCursor(int& outRow, int& outCol) const;
    size_t LineEndTextIndex(int row) const;
    // Scrolling and wrapping.
    void EnsureCursorVisible();
    void SyncScrollbars();
    int MaxScrollRow() const;
    int MaxScrollCol() const { return 0; }
    void WrapToGrid();

    // The per-row vectors match WrappedRowCount (and there is at least one row).
    bool RowsValid() const;
    // The text index in cell (row, col) of the wrap, -1 when empty or outside the grid (as
    // after a column setter without a re-wrap).
    int CellIndex(int row, int col) const;
    char CellChar(int row, int col) const;
    // Cell sizes in use: the stored ones, or the rectangle's share.
    double EffectiveCellWidth() const;
    double EffectiveCellHeight() const;

    // Shell.
    void ApplyClipboardRequest();
    void FollowScrollBar();
    void CopySelection();
    void DeleteColours();
    bool Focused() const { return bActive && bVisible && bHasFocus; }

    bool bDragSelecting = false;
    DesktopClipboard::TextRequest ClipboardRequest;
};
