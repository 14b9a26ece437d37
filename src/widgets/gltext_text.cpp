// GLText's logic and shell.
//
// Sections, in order: [Shell], [Geometry], [Text], [Lookups], [Cursor], [Editing], [Scrolling],
// [Input]
#include "widgets/gltext.h"

#include <algorithm>
#include <cmath>

#include "core/core.h"
#include "core/mouse.h"
#include "core/tarvik.h"
#include "platform/sdl_compat_keys.h"
#include "text/glcolor.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glwidget_internal.h"

namespace {

// Rows scrolled by one wheel step.
constexpr int kWheelRows = 3;

using GLWidgetInternal::ShiftHeld;

// 0x7F and the bytes from 0x80 up fail the upper bound, whether char is signed or not; newline and
// tab fail the lower one.
bool IsPrintableAscii(char c)
{
    const auto Byte = static_cast<unsigned char>(c);
    return Byte >= 0x20 && Byte <= 0x7E;
}

using GLWidgetInternal::MarkProcessed;

// Lo .. Hi for any Lo, Hi; a NaN value becomes Lo.
double ClampSpan(double V, double Lo, double Hi)
{
    // Written as a negated comparison because every comparison with NaN is false, so NaN ends up
    // here too. Unlike std::clamp, the function is also defined when Lo exceeds Hi.
    if (!(V >= Lo))
        return Lo;
    return V > Hi ? Hi : V;
}

// floor(V) limited to Lo .. Hi; a non-finite V becomes Lo.
int FloorClamped(double V, int Lo, int Hi)
{
    // Catches the infinity or NaN of a division by a zero cell size. Positive infinity therefore
    // gives Lo, not Hi.
    if (!std::isfinite(V))
        return Lo;
    const double F = std::floor(V);
    // The limits are compared as doubles before the cast, since converting a double outside int's
    // range is undefined.
    if (F <= Lo)
        return Lo;
    return F >= Hi ? Hi : static_cast<int>(F);
}

} // namespace

// ----
// [Shell]
// ----
// Construction, Init, Destroy.

GLText::GLText() = default;

GLText::GLText(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)) {}

GLText::~GLText()
{
    // The worker is stopped first, while the request object and the widget are still whole.
    ClipboardRequest.Stop();
    DeleteColours();
}

bool GLText::Init()
{
    if (!GLChildWindow::Init())
        return false;
    // Frees the colours of an earlier Init, so that a repeated Init does not leak them.
    DeleteColours();
    pBackgroundColor = new GLColor(0.06f, 0.07f, 0.10f, 1.0f);
    pTextColor = new GLColor(0.86f, 0.90f, 0.96f, 1.0f);
    pBorderColor = new GLColor(0.45f, 0.50f, 0.60f, 1.0f);
    pCursorColor = new GLColor(1.0f, 0.85f, 0.25f, 1.0f);
    pSelectionColor = new GLColor(0.20f, 0.38f, 0.72f, 1.0f);
    bEditable = true;
    bHasBorder = true;
    BorderWidth = 2.0;
    // Both counts have to be set before SetText below: the wrap uses NumCols, and the scroll limit
    // uses NumRows. The cell sizes computed here are dropped again.
    SetFromLX1LX2_NumCols(LX1, LX2, 80);
    SetFromLY1LY2_NumRows(LY1, LY2, 24);
    // The stored rectangle is not laid out yet: cell sizes follow the rectangle.
    CellWidth = 0.0;
    CellHeight = 0.0;
    // Wrapping the empty text gives one empty row, so RowsValid holds from here on.
    SetText("");
    return true;
}

void GLText::Destroy()
{
    ClipboardRequest.Stop();
    GLChildWindow::Destroy();
    DeleteColours();
}

// Deleting a null pointer does nothing and each pointer is nulled after its delete, so Init,
// Destroy and the destructor can all call this in any order.
void GLText::DeleteColours()
{
    for (GLColor** Colour : {&pBackgroundColor, &pTextColor, &pBorderColor, &pCursorColor, &pSelectionColor}) {
        delete *Colour;
        *Colour = nullptr;
    }
}

// ----
// [Geometry]
// ----
// The nine setters.

void GLText::SetRect(double x1, double y1, double x2, double y2)
{
    LX1 = x1, LY1 = y1, LX2 = x2, LY2 = y2;
}

void GLText::SetFromLX1LX2_NumCols(double x1, double x2, int cols)
{
    LX1 = x1, LX2 = x2;
    NumCols = std::max(cols, 1);
    CellWidth = (x2 - x1) / NumCols;
}

// Edges and cell size are given and the count follows, rounded down: a span of 1.0 with cells of
// 0.3 gives 3 columns that cover 0.9 of it. A size of 0 or less is replaced by 0.001, so the
// division stays defined.
void GLText::SetFromLX1LX2_CellWidth(double x1, double x2, double cellW)
{
    LX1 = x1, LX2 = x2;
    CellWidth = cellW <= 0.0 ? 0.001 : cellW;
    // The tolerance lifts quotients that lie just below a whole number in floating point.
    NumCols = std::max(1, FloorClamped((x2 - x1) / CellWidth + 1e-9, 1, 1 << 24));
}

// One edge, count and cell size are given and the other edge follows: x1 = -0.5 with 20 cells of
// 0.02 puts LX2 at -0.1.
void GLText::SetFromLX1_NumCols_CellWidth(double x1, int cols, double cellW)
{
    LX1 = x1;
    CellWidth = cellW;
    NumCols = std::max(cols, 1);
    LX2 = x1 + cellW * NumCols;
}

void GLText::SetFromLX2_NumCols_CellWidth(double x2, int cols, double cellW)
{
    LX2 = x2;
    CellWidth = cellW;
    NumCols = std::max(cols, 1);
    LX1 = x2 - cellW * NumCols;
}

void GLText::SetFromLY1LY2_NumRows(double y1, double y2, int rows)
{
    LY1 = y1, LY2 = y2;
    NumRows = std::max(rows, 1);
    // y grows upwards, so LY1 is the top edge and the height is y1 - y2. The same sign appears in
    // each of the row setters.
    CellHeight = (y1 - y2) / NumRows;
}

void GLText::SetFromLY1LY2_CellHeight(double y1, double y2, double cellH)
{
    LY1 = y1, LY2 = y2;
    CellHeight = cellH <= 0.0 ? 0.001 : cellH;
    NumRows = std::max(1, FloorClamped((y1 - y2) / CellHeight + 1e-9, 1, 1 << 24));
}

void GLText::SetFromLY1_NumRows_CellHeight(double y1, int rows, double cellH)
{
    LY1 = y1;
    CellHeight = cellH;
    NumRows = std::max(rows, 1);
    LY2 = y1 - cellH * NumRows;
}

void GLText::SetFromLY2_NumRows_CellHeight(double y2, int rows, double cellH)
{
    LY2 = y2;
    CellHeight = cellH;
    NumRows = std::max(rows, 1);
    LY1 = y2 + cellH * NumRows;
}

double GLText::EffectiveCellWidth() const
{
    // The fallback is computed on every call, so with a stored width of 0 the cells follow later
    // changes of the rectangle.
    return CellWidth > 0.0 ? CellWidth : (LX2 - LX1) / std::max(NumCols, 1);
}

double GLText::EffectiveCellHeight() const
{
    return CellHeight > 0.0 ? CellHeight : (LY1 - LY2) / std::max(NumRows, 1);
}

// ----
// [Text]
// ----
// SetText, Clear, AttachScrollBars, WrapToGrid.

void GLText::SetText(const std::string& s)
{
    // Passing Text itself skips the copy and only wraps again.
    if (&s != &Text)
        Text = s;
    // The cursor is pulled into the new text before anything uses it: index 9 becomes 2 for a text
    // of two bytes.
    CursorIndex = std::min(CursorIndex, Text.size());
    WrapToGrid();
    SyncScrollbars();
}

void GLText::Clear()
{
    Text.clear();
    GridChars.clear();
    GridTextIndex.clear();
    RowStart.clear();
    RowEnd.clear();
    WrappedRowCount = 0;
    ScrollRow = 0;
    CursorIndex = 0;
    // Comes after CursorIndex is zeroed, because ClearSelection puts both selection ends at the
    // cursor.
    ClearSelection();
    SyncScrollbars();
}

void GLText::AttachScrollBars(GLScrollBarV* v, GLScrollBarH* h)
{
    pScrollV = v;
    pScrollH = h;
    SyncScrollbars();
}

// Builds the rows as lists of cells, each remembering its byte index, then copies them into the
// flat grid. With 4 columns "ab cd" becomes the rows "ab " with range [0, 3) and "cd" with [3, 5),
// while "abcde" has no blank and is cut into "abcd" and "e". Whatever changes Text or NumCols has
// to run this before the lookups match again.
void GLText::WrapToGrid()
{
    struct Cell
    {
        char ch;
        int textIndex;
    };
    struct Row
    {
        std::vector<Cell> cells;
        size_t start = 0, end = 0;
    };
    const int cols = std::max(NumCols, 1);
    const auto Fresh = [cols](size_t Start) {
        Row R;
        R.start = Start;
        // One cell more than a row may keep, since a row overflows by one cell before it is split.
        R.cells.reserve(static_cast<size_t>(cols) + 1);
        return R;
    };
    std::vector<Row> Rows;
    Rows.reserve(64);
    Row Current = Fresh(0);
    const int Size = static_cast<int>(std::min<size_t>(Text.size(), INT32_MAX));
    for (int i = 0; i < Size; ++i) {
        const char c = Text[static_cast<size_t>(i)];
        // Skipped bytes leave gaps in the indices, so a cell's text index can't be computed as row
        // start plus column.
        if (c == '\r')
            continue;
        if (c == '\n') {
            // The newline is in no row's range: the row ends at its index and the next one starts
            // just behind it.
            Current.end = static_cast<size_t>(i);
            Rows.push_back(std::move(Current));
            Current = Fresh(static_cast<size_t>(i) + 1);
            continue;
        }
        Current.cells.push_back({c, i});
        if (static_cast<int>(Current.cells.size()) <= cols)
            continue;
        // The new cell itself is never a break point; the break cell stays on its row.
        int Break = -1;
        // Searches backwards for the last blank, starting one before the cell that overflowed.
        for (int j = static_cast<int>(Current.cells.size()) - 2; j >= 0; --j) {
            const char b = Current.cells[static_cast<size_t>(j)].ch;
            if (b == ' ' || b == '\t') {
                Break = j;
                break;
            }
        }
        // Keep is between 1 and cols while Current holds cols + 1 cells, so both parts get at
        // least one cell and the back() and front() calls below are valid. Neither part is longer
        // than cols.
        const size_t Keep = Break >= 0 ? static_cast<size_t>(Break) + 1 : static_cast<size_t>(cols);
        Row Next = Fresh(0);
        Next.cells.assign(Current.cells.begin() + static_cast<std::ptrdiff_t>(Keep), Current.cells.end());
        Current.cells.resize(Keep);
        Current.end = static_cast<size_t>(Current.cells.back().textIndex) + 1;
        // Start is taken from the first moved cell, so it can lie past the previous row's end when
        // carriage returns stood between them.
        Next.start = static_cast<size_t>(Next.cells.front().textIndex);
        Rows.push_back(std::move(Current));
        Current = std::move(Next);
    }
    // The last row is added even when empty. An empty text has one row, and "ab\n" has a second
    // one with the range [3, 3).
    Current.end = Text.size();
    Rows.push_back(std::move(Current));

    WrappedRowCount = static_cast<int>(Rows.size());
    const size_t Cells = Rows.size() * static_cast<size_t>(cols);
    // Refills the whole grid, so cells that the rows do not reach hold a space and -1 and nothing
    // of the previous wrap remains.
    GridChars.assign(Cells, ' ');
    GridTextIndex.assign(Cells, -1);
    RowStart.resize(Rows.size());
    RowEnd.resize(Rows.size());
    for (size_t r = 0; r < Rows.size(); ++r) {
        RowStart[r] = Rows[r].start;
        RowEnd[r] = Rows[r].end;
        const size_t Filled = std::min(Rows[r].cells.size(), static_cast<size_t>(cols));
        for (size_t c = 0; c < Filled; ++c) {
            GridChars[r * static_cast<size_t>(cols) + c] = Rows[r].cells[c].ch;
            GridTextIndex[r * static_cast<size_t>(cols) + c] = Rows[r].cells[c].textIndex;
        }
    }
    // Depends on the new WrappedRowCount; a shorter text pulls the scroll position back into
    // range.
    ScrollRow = std::clamp(ScrollRow, 0, MaxScrollRow());
}

// ----
// [Lookups]
// ----
// Cursor to cell, cell to index, pointer to index.

bool GLText::RowsValid() const
{
    // False after Clear, which empties the row vectors. The lookups then fall back to fixed
    // answers instead of indexing them.
    const auto Count = static_cast<size_t>(std::max(WrappedRowCount, 0));
    return WrappedRowCount > 0 && RowStart.size() == Count && RowEnd.size() == Count;
}

int GLText::CellIndex(int row, int col) const
{
    const int cols = std::max(NumCols, 1);
    if (row < 0 || col < 0 || col >= cols)
        return -1;
    // Multiplied as size_t so that a large grid can't overflow int.
    const size_t At = static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col);
    return At < GridTextIndex.size() ? GridTextIndex[At] : -1;
}

char GLText::CellChar(int row, int col) const
{
    const int cols = std::max(NumCols, 1);
    if (row < 0 || col < 0 || col >= cols)
        return ' ';
    const size_t At = static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col);
    return At < GridChars.size() ? GridChars[At] : ' ';
}

// Turns CursorIndex into a wrapped row and a column. The column may equal cols, meaning behind the
// last cell of a full row. Without a valid wrap the answer is row 0, column 0, and the result is
// true in that case too.
bool GLText::GetCellAtCursor(int& outRow, int& outCol) const
{
    outRow = 0;
    outCol = 0;
    if (GridChars.empty() || GridTextIndex.empty() || !RowsValid())
        return true;
    const int cols = std::max(NumCols, 1);
    const size_t Size = Text.size();
    const size_t idx = std::min(CursorIndex, Size);
    int Row = WrappedRowCount - 1;
    for (int r = 0; r < WrappedRowCount; ++r) {
        // Takes the first row whose end reaches the index. An index where a row was wrapped ends
        // one row and starts the next, and is placed on the upper one. The first test covers an
        // index in a gap of skipped carriage returns between two rows; it goes to the row after
        // the gap.
        if (idx < RowStart[static_cast<size_t>(r)] || idx <= RowEnd[static_cast<size_t>(r)]) {
            Row = r;
            break;
        }
    }
    // An empty row leaves this at -1, and the column stays 0.
    int LastFilled = -1;
    for (int c = 0; c < cols; ++c)
        if (CellIndex(Row, c) >= 0)
            LastFilled = c;
    int Col = 0;
    if (LastFilled >= 0) {
        // The default is the place behind the last character. It also holds when only carriage
        // returns follow the cursor in this row.
        Col = LastFilled + 1;
        if (idx < std::min(RowEnd[static_cast<size_t>(Row)], Size)) {
            for (int c = 0; c <= LastFilled; ++c) {
                const int t = CellIndex(Row, c);
                // Uses >= rather than equality because a skipped byte has no cell; the cursor then
                // shows at the next byte that has one.
                if (t >= 0 && static_cast<size_t>(t) >= idx) {
                    Col = c;
                    break;
                }
            }
        }
    }
    outRow = Row;
    outCol = std::min(Col, cols);
    return true;
}

// The counterpart of GetCellAtCursor. Rows are clamped, column 0 or less gives the row's start,
// and an empty cell or a column at or past the limit gives its end. A short row therefore catches
// a vertical move from a longer one.
size_t GLText::TextIndexFromCell(int row, int col, bool beforeChar) const
{
    if (!RowsValid())
        return 0;
    const int cols = std::max(NumCols, 1);
    row = std::clamp(row, 0, WrappedRowCount - 1);
    col = std::min(col, cols);
    const size_t Size = Text.size();
    const size_t rs = std::min(RowStart[static_cast<size_t>(row)], Size);
    const size_t re = std::min(RowEnd[static_cast<size_t>(row)], Size);
    if (col <= 0)
        return rs;
    if (col >= cols)
        return re;
    const int t = CellIndex(row, col);
    // No text in this cell, so a click right of a short line lands at that line's end.
    if (t < 0)
        return re;
    return beforeChar ? std::min(static_cast<size_t>(t), Size) : std::min(static_cast<size_t>(t) + 1, Size);
}

size_t GLText::LineEndTextIndex(int row) const
{
    if (!RowsValid() || row < 0 || row >= WrappedRowCount)
        return Text.size();
    return std::min(RowEnd[static_cast<size_t>(row)], Text.size());
}

size_t GLText::MouseToTextIndex(double mx, double my) const
{
    const int rows = std::max(NumRows, 1);
    const int cols = std::max(NumCols, 1);
    const double ch = EffectiveCellHeight();
    const double cw = EffectiveCellWidth();
    // Clamping lets a drag go on outside the widget: above the top it stays on the first visible
    // row, below the bottom on the last.
    const double y = ClampSpan(my, LY2, LY1);
    // With LY1 = 1, LY2 = -1 and 24 rows a cell is about 0.083 high, so y = 0.7 gives 0.3 / 0.083
    // = 3.6 and grid row 3. With ScrollRow 5 that is wrapped row 8.
    const int GridRow = FloorClamped((LY1 - y) / ch, 0, rows - 1);
    const long long Wrapped = static_cast<long long>(GridRow) + ScrollRow;
    if (Wrapped < 0 || WrappedRowCount <= 0)
        return 0;
    // Below the last line of a text that does not fill the grid, the index is the end of the text.
    if (Wrapped >= WrappedRowCount)
        return Text.size();
    const double x = ClampSpan(mx, LX1, LX2);
    // Column cols itself is allowed: it means the row's end.
    const int Col = FloorClamped((x - LX1) / cw, 0, cols);
    return TextIndexFromCell(static_cast<int>(Wrapped), Col, true);
}

// ----
// [Cursor]
// ----
// SetCursorIndex, the moves, selection.

void GLText::SetCursorIndex(size_t idx, bool shift)
{
    idx = std::min(idx, Text.size());
    if (!shift) {
        ClearSelection();
    } else if (bHasSelection) {
        SelectionEnd = idx;
    } else {
        bHasSelection = true;
        // The anchor is the cursor's old place, so this has to happen before CursorIndex changes.
        SelectionAnchor = CursorIndex;
        SelectionEnd = idx;
    }
    CursorIndex = idx;
    int Row = 0;
    GetCellAtCursor(Row, PreferredCol);
    EnsureCursorVisible();
}

void GLText::MoveCursorLeft(bool shift)
{
    SetCursorIndex(CursorIndex > 0 ? CursorIndex - 1 : 0, shift);
}

void GLText::MoveCursorRight(bool shift)
{
    SetCursorIndex(CursorIndex < Text.size() ? CursorIndex + 1 : Text.size(), shift);
}

void GLText::MoveCursorUp(bool shift)
{
    // SetCursorIndex overwrites PreferredCol with the column it reached, so the wanted one is
    // saved here and put back afterwards. Moving from column 10 across a row of 3 characters shows
    // column 3 there and column 10 again on the next long row.
    const int Kept = PreferredCol;
    int Row = 0, Col = 0;
    GetCellAtCursor(Row, Col);
    SetCursorIndex(TextIndexFromCell(std::max(Row - 1, 0), Kept, true), shift);
    PreferredCol = Kept;
}

void GLText::MoveCursorDown(bool shift)
{
    const int Kept = PreferredCol;
    int Row = 0, Col = 0;
    GetCellAtCursor(Row, Col);
    SetCursorIndex(TextIndexFromCell(std::min(Row + 1, std::max(WrappedRowCount - 1, 0)), Kept, true), shift);
    PreferredCol = Kept;
}

void GLText::MoveCursorHome(bool shift)
{
    int Row = 0, Col = 0;
    GetCellAtCursor(Row, Col);
    const bool bValid = RowsValid() && Row >= 0 && Row < WrappedRowCount;
    SetCursorIndex(bValid ? RowStart[static_cast<size_t>(Row)] : 0, shift);
}

void GLText::MoveCursorEnd(bool shift)
{
    int Row = 0, Col = 0;
    GetCellAtCursor(Row, Col);
    SetCursorIndex(LineEndTextIndex(Row), shift);
}

void GLText::ClearSelection()
{
    bHasSelection = false;
    // Both ends collapse onto the cursor, so callers that move the cursor have to do it before
    // this call.
    SelectionAnchor = SelectionEnd = CursorIndex;
}

void GLText::NormalizeSelection(size_t& a, size_t& b) const
{
    if (b < a)
        std::swap(a, b);
}

// ----
// [Editing]
// ----
// Insert, backspace, delete.

void GLText::DeleteSelectionIfAny()
{
    if (!bHasSelection)
        return;
    size_t a = SelectionAnchor, b = SelectionEnd;
    NormalizeSelection(a, b);
    // SetText leaves the selection as it was, so its ends can lie past the text. Ends of 5 and 9
    // over two bytes both become 2; nothing is erased and the selection is just dropped.
    a = std::min(a, Text.size());
    b = std::min(b, Text.size());
    if (a < b) {
        Text.erase(a, b - a);
        // Set before ClearSelection, which copies the cursor into both selection ends.
        CursorIndex = a;
    }
    ClearSelection();
    WrapToGrid();
    SyncScrollbars();
    EnsureCursorVisible();
}

void GLText::InsertStringAtCursor(const std::string& s)
{
    // Runs before the test for an empty s, so inserting nothing still erases the selection.
    DeleteSelectionIfAny();
    if (s.empty())
        return;
    // Read only after the deletion above, which can move the cursor.
    const size_t At = std::min(CursorIndex, Text.size());
    Text.insert(At, s);
    CursorIndex = At + s.size();
    // Text and cursor are final before the wrap, and the wrap comes before the scroll calls, which
    // need the new row count. The other edits keep the same order.
    WrapToGrid();
    SyncScrollbars();
    EnsureCursorVisible();
}

void GLText::Backspace()
{
    if (bHasSelection) {
        // With a selection the key erases just that, not a further byte.
        DeleteSelectionIfAny();
        return;
    }
    const size_t At = std::min(CursorIndex, Text.size());
    if (At == 0)
        return;
    Text.erase(At - 1, 1);
    CursorIndex = At - 1;
    WrapToGrid();
    SyncScrollbars();
    EnsureCursorVisible();
}

void GLText::DeleteForward()
{
    if (bHasSelection) {
        DeleteSelectionIfAny();
        return;
    }
    const size_t At = std::min(CursorIndex, Text.size());
    if (At >= Text.size())
        return;
    Text.erase(At, 1);
    CursorIndex = At;
    WrapToGrid();
    SyncScrollbars();
    EnsureCursorVisible();
}

// ----
// [Scrolling]
// ----
// EnsureCursorVisible, SyncScrollbars.

int GLText::MaxScrollRow() const
{
    // 100 wrapped rows in a grid of 24 allow ScrollRow 0 to 76; a text that fits allows only 0.
    return std::max(0, WrappedRowCount - std::max(NumRows, 1));
}

void GLText::EnsureCursorVisible()
{
    const int rows = std::max(NumRows, 1);
    int Row = 0, Col = 0;
    GetCellAtCursor(Row, Col);
    // Scrolls as little as needed. With 24 rows and ScrollRow 0, a cursor on row 30 gives 30 - 24
    // + 1 = 7, which makes it the last visible row.
    if (Row < ScrollRow)
        ScrollRow = Row;
    else if (Row >= ScrollRow + rows)
        ScrollRow = Row - rows + 1;
    ScrollRow = std::clamp(ScrollRow, 0, MaxScrollRow());
    SyncScrollbars();
}

void GLText::SyncScrollbars()
{
    const int Max = MaxScrollRow();
    // Clamped even without a bar, which lets callers such as the wheel step past either end first.
    ScrollRow = std::clamp(ScrollRow, 0, Max);
    if (!pScrollV)
        return;
    const double Ratio =
        std::min(1.0, static_cast<double>(std::max(NumRows, 1)) / static_cast<double>(std::max(WrappedRowCount, 1)));
    pScrollV->ThumbRatio = Ratio;
    pScrollV->PageStep = Ratio;
    // The bar runs against the rows, 1 at the top and 0 at the bottom: row 19 of 76 gives 0.75.
    // When nothing can scroll it rests at 1.
    pScrollV->Value = Max > 0 ? std::clamp(1.0 - static_cast<double>(ScrollRow) / Max, 0.0, 1.0) : 1.0;
}

// ----
// [Input]
// ----
// Pointer, keys, typed text, clipboard.

void GLText::FollowScrollBar()
{
    // The bar is read only while the user holds it; at other times SyncScrollbars writes it and
    // ScrollRow decides.
    if (!pScrollV || !(pScrollV->bDragging || pScrollV->bLeftDown))
        return;
    // Reverses the formula in SyncScrollbars, rounded to the nearest row: 0.75 with 76 rows to
    // scroll gives 19. A value that is not finite counts as the top.
    const int Max = MaxScrollRow();
    const double V = std::isfinite(pScrollV->Value) ? std::clamp(pScrollV->Value, 0.0, 1.0) : 1.0;
    // Value 1 is the top.
    ScrollRow = std::clamp(static_cast<int>(std::lround((1.0 - V) * Max)), 0, Max);
}

void GLText::EventMouseClick(int ButtonID, double x, double y)
{
    if (!bActive || !bVisible)
        return;
    if (ButtonID == Mouse::kWheelUp || ButtonID == Mouse::kWheelDown) {
        // May leave the valid range by up to three rows; SyncScrollbars brings it back. The cursor
        // does not move.
        ScrollRow += ButtonID == Mouse::kWheelUp ? -kWheelRows : kWheelRows;
        SyncScrollbars();
        MarkProcessed();
        return;
    }
    if (ButtonID != 0)
        return;
    GLChildWindow::EventMouseClick(ButtonID, x, y);
    // With Shift the selection grows from the old cursor; without it the old selection is dropped
    // and a drag will start here.
    SetCursorIndex(MouseToTextIndex(x, y), ShiftHeld());
    bDragSelecting = true;
    MarkProcessed();
}

void GLText::MouseProcessing()
{
    FollowScrollBar();
    if (!p || !p->pMouse)
        return;
    const Mouse& M = *p->pMouse;
    // Releasing the button, or the widget becoming hidden or inactive, ends the drag; the
    // selection made so far stays.
    if (!M.pButton[0] || !bActive || !bVisible) {
        bDragSelecting = false;
        return;
    }
    if (!bDragSelecting)
        return;
    const size_t Index = MouseToTextIndex(M.X3D, M.Y3D);
    // Without this test a plain click would set bHasSelection with both ends equal, and the next
    // Backspace would clear that instead of erasing a byte. On the first real move the cursor
    // still stands where the click put it, so it becomes the anchor.
    if (Index != CursorIndex)
        SetCursorIndex(Index, true);
    MarkProcessed();
}

void GLText::CopySelection()
{
    if (!bHasSelection)
        return;
    size_t a = SelectionAnchor, b = SelectionEnd;
    NormalizeSelection(a, b);
    a = std::min(a, Text.size());
    b = std::min(b, Text.size());
    if (a < b)
        DesktopClipboard::WriteText(Text.substr(a, b - a));
}

bool GLText::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    using namespace sdl_compat;
    if (!Focused() || AltMod)
        return false;
    const auto Key = static_cast<SDL_Keycode>(KeySym);
    if (ControlMod) {
        switch (Key) {
        case SDLK_A:
            // The first call drops the old selection and puts the cursor at 0, which the second
            // then takes as its anchor.
            SetCursorIndex(0, false);
            SetCursorIndex(Text.size(), true);
            return true;
        case SDLK_C:
            CopySelection();
            return true;
        case SDLK_X:
            // Copies before erasing; in a read-only widget the key still copies and leaves the
            // text alone.
            CopySelection();
            if (bEditable)
                DeleteSelectionIfAny();
            return true;
        case SDLK_V:
            if (!bEditable)
                return false;
            // A result not yet collected goes in first, so pastes keep their order.
            ApplyClipboardRequest();
            ClipboardRequest.Start();
            return true;
        default:
            break;
        }
    }
    switch (Key) {
    case SDLK_LEFT:
        MoveCursorLeft(ShiftMod);
        return true;
    case SDLK_RIGHT:
        MoveCursorRight(ShiftMod);
        return true;
    case SDLK_UP:
        MoveCursorUp(ShiftMod);
        return true;
    case SDLK_DOWN:
        MoveCursorDown(ShiftMod);
        return true;
    case SDLK_HOME:
        MoveCursorHome(ShiftMod);
        return true;
    case SDLK_END:
        MoveCursorEnd(ShiftMod);
        return true;
    default:
        break;
    }
    // Everything above works read-only as well. From here on keys edit, and Ctrl combinations not
    // handled above are left to the caller.
    if (!bEditable || ControlMod)
        return false;
    switch (Key) {
    case SDLK_BACKSPACE:
        Backspace();
        return true;
    case SDLK_DELETE:
        DeleteForward();
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        InsertStringAtCursor("\n");
        return true;
    case SDLK_TAB:
        InsertStringAtCursor("\t");
        return true;
    default:
        // Printable keys arrive again as text input.
        return Key >= 0x20 && Key <= 0x7E;
    }
}

bool GLText::HandleTextInput(const char* Input)
{
    if (!Focused() || !bEditable)
        return false;
    std::string Typed;
    // A null Input ends the loop at once. The filtered bytes are inserted together, so the text is
    // wrapped once and not per byte.
    for (const char* c = Input; c && *c; ++c)
        if (IsPrintableAscii(*c))
            Typed.push_back(*c);
    if (!Typed.empty())
        InsertStringAtCursor(Typed);
    // The input counts as handled even when each byte was filtered out.
    return true;
}

bool GLText::HandleTextInputChar(char c)
{
    if (!Focused() || !bEditable)
        return false;
    if (IsPrintableAscii(c))
        InsertStringAtCursor(std::string(1, c));
    return true;
}

void GLText::ApplyClipboardRequest()
{
    std::string Pasted;
    // An empty result has to stop here, because InsertStringAtCursor would erase the selection
    // before finding nothing to insert.
    if (!ClipboardRequest.Take(Pasted) || Pasted.empty())
        return;
    InsertStringAtCursor(Pasted);
}
