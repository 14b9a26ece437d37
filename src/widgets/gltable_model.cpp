// GLTableModel's changes and its measure of the content; GLTable: column fractions, the
// selection primitives, cell editing and the tab-separated clipboard text.
//
// Sections, in order: [Model], [Columns and selection], [Editing], [Deleting, copying and
// pasting]
#include <algorithm>
#include <cmath>
#include <limits>

#include "core/rend.h"
#include "platform/sdl_compat_keys.h"
#include "services/desktop_clipboard.h"
#include "ui/glutf8.h"
#include "widgets/gltable.h"

// ----
// [Model]
// ----

namespace {

// Display cells of a text: printable ASCII counts its bytes, anything else is decoded.
int CellsOf(const std::string& Text)
{
    // One byte outside 0x20 to 0x7E sends the whole text to the decoder. The cast matters where
    // char is signed, as bytes from 0x80 up would be negative there.
    for (const char C : Text)
        if (static_cast<unsigned char>(C) < 0x20 || static_cast<unsigned char>(C) >= 0x7F)
            return GLUtf8::DisplayWidth(Text);
    return static_cast<int>(Text.size());
}

} // namespace

// A new row can only widen columns, so a known measure is updated from this row alone. If nothing
// has been measured yet, that is left to ColumnCells.
void GLTableModel::AddRow(const Row& NewRow)
{
    Rows.push_back(NewRow);
    if (!bCellsKnown)
        return;
    for (size_t c = 0; c < NewRow.size(); ++c)
        Widen(c, CellsOf(NewRow[c]));
    // Adding the row changed the count and may have moved the storage; without this ColumnCells
    // would measure everything again.
    Remember();
}

void GLTableModel::ResizeRows(int Count)
{
    // Dropped rows may have held the widest cell, so the measure cannot be kept. Added rows are
    // empty and widen nothing.
    if (Count < RowCount())
        ContentChanged();
    Rows.resize(Count > 0 ? static_cast<size_t>(Count) : 0u);
    if (bCellsKnown)
        Remember();
}

// Sets the exact width, so it cuts as well as pads: a row of 5 cells with ColCount 3 loses two. An
// unknown row is ignored.
void GLTableModel::EnsureRowWidth(int RowIndex, int ColCount)
{
    if (!InRange(RowIndex, Rows.size()))
        return;
    if (ColCount < static_cast<int>(Rows[RowIndex].size()))
        ContentChanged();
    Rows[RowIndex].resize(ColCount > 0 ? static_cast<size_t>(ColCount) : 0u);
}

// Grows the table as needed: writing to row 4 of a model with 2 rows adds three. Negative indices
// are ignored.
void GLTableModel::SetCell(int RowIndex, int ColIndex, const std::string& Value)
{
    if (RowIndex < 0 || ColIndex < 0)
        return;
    if (Rows.size() <= static_cast<size_t>(RowIndex))
        Rows.resize(static_cast<size_t>(RowIndex) + 1);
    Row& R = Rows[RowIndex];
    if (R.size() <= static_cast<size_t>(ColIndex))
        R.resize(static_cast<size_t>(ColIndex) + 1);
    std::string& Cell = R[ColIndex];
    if (bCellsKnown)
    {
        // A cell that was the widest and got narrower leaves no way of knowing the next
        // widest but to measure again.
        const size_t Col = static_cast<size_t>(ColIndex);
        // Both widths are taken before the assignment at the end, while the old text is still
        // there.
        const int Old = CellsOf(Cell), New = CellsOf(Value);
        // With a column measure of 12, replacing its 12-wide cell by one of 5 forces a new
        // measure, while replacing a cell of 8 by one of 5 keeps the 12.
        if (New < Old && Col < CellsPerColumn.size() && Old >= CellsPerColumn[Col])
            ContentChanged();
        else
        {
            Widen(Col, New);
            Remember();
        }
    }
    Cell = Value;
}

// Raises a column's measure but cannot lower it; narrowing takes a full measure. The method is
// const because the measure is a cache that ColumnCells fills from const code.
void GLTableModel::Widen(size_t Col, int Cells) const
{
    if (CellsPerColumn.size() <= Col)
        CellsPerColumn.resize(Col + 1, 0);
    CellsPerColumn[Col] = std::max(CellsPerColumn[Col], Cells);
}

// Records where the rows and headers are stored and how many there are, so that ColumnCells
// notices when they are replaced or resized directly. A text changed in place leaves these marks
// alone, so code writing to Rows itself has to call ContentChanged, as PasteTSV does.
void GLTableModel::Remember() const
{
    MeasuredRows = Rows.data();
    MeasuredRowCount = Rows.size();
    MeasuredHeaders = Headers.data();
    MeasuredHeaderCount = Headers.size();
}

// Returns the cached widths while the marks still match, else measures headers and rows anew. The
// reference points at the cache itself, so later changes to the model show through it.
const std::vector<int>& GLTableModel::ColumnCells() const
{
    if (bCellsKnown && MeasuredRows == Rows.data() && MeasuredRowCount == Rows.size() &&
        MeasuredHeaders == Headers.data() && MeasuredHeaderCount == Headers.size())
        return CellsPerColumn;
    CellsPerColumn.assign(Headers.size(), 0);
    for (size_t c = 0; c < Headers.size(); ++c)
        CellsPerColumn[c] = CellsOf(Headers[c]);
    for (const Row& R : Rows)
    {
        // Rows may be wider than the headers: two headers and a row of four cells give four
        // entries.
        if (CellsPerColumn.size() < R.size())
            CellsPerColumn.resize(R.size(), 0);
        for (size_t c = 0; c < R.size(); ++c)
            CellsPerColumn[c] = std::max(CellsPerColumn[c], CellsOf(R[c]));
    }
    bCellsKnown = true;
    Remember();
    return CellsPerColumn;
}

// ----
// [Columns and selection]
// ----

void GLTable::NormalizeFractions(std::vector<double>& Fractions) const
{
    // At least one column is assumed, so there is no division by zero and the list is not left
    // empty.
    const size_t N = static_cast<size_t>(std::max(ColumnCount(), 1));
    // A list of the wrong length is dropped as a whole: four columns then get 0.25 each.
    if (Fractions.size() != N)
        Fractions.assign(N, 1.0 / double(N));
    double Sum = 0.0;
    for (double& F : Fractions)
    {
        // NaN fails the test too; an infinite weight would swallow the other columns.
        if (!(F > 0.0) || !std::isfinite(F))
            F = 0.0;
        // The sum is a check, not a divisor: good values stay as given, so widths may add up to
        // more than the view. From 0.5, NaN and 0.3 come 0.5, 0 and 0.3.
        Sum += F;
    }
    // Equal shares when nothing usable is left, or when finite values add up to infinity.
    if (!(Sum > 1e-9) || !std::isfinite(Sum))
        Fractions.assign(N, 1.0 / double(N));
}

// Clearing the flag gives up the user's own layout along with the widths.
void GLTable::ApplyDefaultColumnFractions()
{
    ColumnFractions = DefaultColumnFractions;
    NormalizeFractions(ColumnFractions);
    bHasCustomColumnFractions = false;
}

void GLTable::EnsureColumnFractions()
{
    const size_t N = static_cast<size_t>(std::max(ColumnCount(), 1));
    if (DefaultColumnFractions.size() != N)
        DefaultColumnFractions.assign(N, 1.0 / double(N));
    NormalizeFractions(DefaultColumnFractions);
    // The user's widths last as long as the column count they were made for; once it changes, the
    // defaults take over and the flag is cleared.
    if (bHasCustomColumnFractions && ColumnFractions.size() == N)
    {
        NormalizeFractions(ColumnFractions);
        return;
    }
    ApplyDefaultColumnFractions();
}

// The new list becomes the default, but a layout the user has dragged stays on screen until it is
// given up.
void GLTable::SetColumnFractions(const std::vector<double>& NewFractions)
{
    DefaultColumnFractions = NewFractions;
    if (!bHasCustomColumnFractions)
        ColumnFractions = NewFractions;
    EnsureColumnFractions();
    SyncHScrollBarFromView();
}

// Orders the corners and then limits them to the content, so (5,3) to (2,1) becomes (2,1) to
// (5,3). With no rows, the row indices are ordered but not limited.
void GLTable::NormalizeSelection(int& R1, int& C1, int& R2, int& C2) const
{
    if (R1 > R2)
        std::swap(R1, R2);
    if (C1 > C2)
        std::swap(C1, C2);
    const int Rows = RowCount();
    if (Rows > 0)
    {
        R1 = std::clamp(R1, 0, Rows - 1);
        R2 = std::clamp(R2, 0, Rows - 1);
    }
    const int LastCol = std::max(ColumnCount() - 1, 0);
    C1 = std::clamp(C1, 0, LastCol);
    C2 = std::clamp(C2, 0, LastCol);
}

// The flag alone is not enough, since the indices can be written separately; a range with a
// negative corner counts as none.
bool GLTable::HasSelection() const
{
    return bHasCellSelection && SelStartRow >= 0 && SelStartCol >= 0 && SelEndRow >= 0 && SelEndCol >= 0;
}

// Makes one cell the selection, the active cell and the selected row together. Indices are
// clamped, so -1 selects the first row; callers that want a bad index refused test it first.
void GLTable::SetSelectionSingle(int Row, int Col)
{
    const int Rows = RowCount();
    if (Rows <= 0)
    {
        ClearSelection();
        NoteSelection();
        return;
    }
    Row = std::clamp(Row, 0, Rows - 1);
    Col = std::clamp(Col, 0, std::max(ColumnCount() - 1, 0));
    SelectedRow = ActiveRow = SelStartRow = SelEndRow = Row;
    ActiveCol = SelStartCol = SelEndCol = Col;
    bHasCellSelection = true;
    NoteSelection();
}

void GLTable::SetSelectionRange(int R1, int C1, int R2, int C2)
{
    if (RowCount() <= 0)
    {
        // An empty table is handed to SetSelectionSingle for its clearing and noting.
        SetSelectionSingle(-1, -1);
        return;
    }
    NormalizeSelection(R1, C1, R2, C2);
    SelStartRow = R1;
    SelStartCol = C1;
    SelEndRow = R2;
    SelEndCol = C2;
    bHasCellSelection = true;
    // The bottom-right corner becomes active whichever corner was passed last, which is the
    // agreement ReconcileSelection checks for.
    SelectedRow = ActiveRow = R2;
    ActiveCol = C2;
    NoteSelection();
}

GLTable::SelectionMark GLTable::CurrentSelectionMark() const
{
    // ActiveCol is not part of the mark, so a change to it alone does not count as a written
    // selection.
    return {SelectedRow, ActiveRow, bHasCellSelection, SelStartRow, SelStartCol, SelEndRow, SelEndCol};
}

// Marks the present state as the table's own. ReconcileSelection compares with it to tell which
// row field was written from outside, so code that changes the selection on purpose has to end
// with this.
void GLTable::NoteSelection()
{
    SeenSelection = CurrentSelectionMark();
}

// Resets the fields without noting them; the callers do that.
void GLTable::ClearSelection()
{
    bHasCellSelection = false;
    SelectedRow = ActiveRow = ActiveCol = -1;
    SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
}

// Brings the row fields and the cell range back into agreement after they were written directly. A
// state that already agrees is only noted; otherwise either the rows or the range decide, and
// bRowsDecide forces the rows.
void GLTable::ReconcileSelection(bool bRowsDecide)
{
    // Kept to find out at the end whether anything changed that needs drawing.
    const SelectionMark Before = CurrentSelectionMark();
    const int Rows = RowCount();
    int R0 = SelStartRow, C0 = SelStartCol, R1 = SelEndRow, C1 = SelEndCol;
    if (HasSelection())
        NormalizeSelection(R0, C0, R1, C1);
    // The table's own selecting keeps both sides so: nothing at all, or a range inside the
    // content whose bottom-right corner holds both rows.
    const bool bNothing = !HasSelection() && SelectedRow == -1 && ActiveRow == -1;
    const bool bRange = Rows > 0 && HasSelection() && R0 == SelStartRow && C0 == SelStartCol && R1 == SelEndRow &&
                        C1 == SelEndCol && SelEndRow < Rows && SelectedRow == SelEndRow && ActiveRow == SelEndRow;
    if (bNothing || bRange)
    {
        NoteSelection();
        return;
    }
    // If both rows were last seen as 3 and SelectedRow is now 7, only this test is true, and row 7
    // is selected.
    const bool bSelectedWritten = SelectedRow != SeenSelection.Selected;
    const bool bActiveWritten = ActiveRow != SeenSelection.Active;
    // A range written alone (the rows as last agreed) moves the rows to its corner; a range
    // dropped leaves the rows standing, as what owners act on.
    const bool bRows = bRowsDecide || bSelectedWritten || bActiveWritten || !HasSelection();
    if (Rows <= 0)
        ClearSelection();
    else if (bRows)
    {
        // The field written names the row; both written (or neither), what owners act on: the
        // active row, else the selected one.
        const int Row = bActiveWritten != bSelectedWritten ? (bActiveWritten ? ActiveRow : SelectedRow)
                        : ActiveRow >= 0                   ? ActiveRow
                                                           : SelectedRow;
        // A row outside the content clears the selection instead of being clamped. A range that
        // already ends at the row is kept; otherwise a single cell in that row replaces it.
        if (Row < 0 || Row >= Rows)
            ClearSelection();
        else if (HasSelection() && R1 == Row)
            SetSelectionRange(R0, C0, R1, C1);
        else
            SetSelectionSingle(Row, std::max(ActiveCol, 0));
    }
    else
        SetSelectionRange(R0, C0, R1, C1);
    NoteSelection();
    if (!(SeenSelection == Before))
        InvalidateSelf(int(RenderDamageReason::Input));
}

// ----
// [Editing]
// ----

namespace {

// Short rows are padded to the column count; cells past it stay (owners may keep hidden
// data there).
void PadRow(GLTableModel& Model, int Row, int ColCount)
{
    const GLTableModel::Row* R = Model.RowAt(Row);
    // The size test is needed because EnsureRowWidth would cut a longer row.
    if (R && int(R->size()) < ColCount)
        Model.EnsureRowWidth(Row, ColCount);
}

} // namespace

// Opens the editor on a copy of the cell; the model's text stays as it was until CommitEditCell. A
// read-only or empty table ignores the call, and indices out of range are clamped.
void GLTable::BeginEditCell(int Row, int Col)
{
    const int Rows = RowCount();
    if (!bEditable || Rows <= 0)
        return;
    const int N = std::max(ColumnCount(), 1);
    Row = std::clamp(Row, 0, Rows - 1);
    Col = std::clamp(Col, 0, N - 1);
    // Padded first, so that a short row has a cell at this column to read.
    PadRow(*pModel, Row, N);
    SetSelectionSingle(Row, Col);
    EditRow = Row;
    EditCol = Col;
    bCellEditMode = true;
    const std::string* Cell = GetCell(Row, Col);
    EditBuffer = Cell ? *Cell : std::string();
    // The caret counts bytes, not characters, and starts behind the text.
    EditCaretPos = int(EditBuffer.size());
    // Restarts the blink tracking in MouseProcessing.
    CaretPhase = -1;
}

void GLTable::CommitEditCell()
{
    if (!bCellEditMode)
        return;
    const int N = std::max(ColumnCount(), 1);
    // The row may have been removed while the edit was open; the text is then dropped, but the
    // edit still ends.
    if (GetRow(EditRow))
    {
        PadRow(*pModel, EditRow, N);
        if (EditCol >= 0 && EditCol < N)
        {
            // Stored before the signal, so a listener that reads the model finds the new text.
            pModel->SetCell(EditRow, EditCol, EditBuffer);
            SignalCellEdited.emit(EditRow, EditCol, EditBuffer);
        }
    }
    ClearEdit();
}

void GLTable::CancelEditCell()
{
    // Typing changed nothing but the buffer, so there is nothing to restore in the model.
    ClearEdit();
}

void GLTable::InsertEditText(const std::string& Text)
{
    std::string Clean;
    Clean.reserve(Text.size());
    // Control bytes, tabs and line ends are left out. The unsigned comparison keeps the bytes of
    // UTF-8 characters, which would look negative where char is signed.
    for (char c : Text)
        if (static_cast<unsigned char>(c) >= 32)
            Clean.push_back(c);
    EditCaretPos = GLUtf8::CharStart(EditBuffer, EditCaretPos);
    EditBuffer.insert(size_t(EditCaretPos), Clean);
    EditCaretPos += int(Clean.size());
    if (EditRow >= 0 && EditCol >= 0)
        SignalCellEditChanged.emit(EditRow, EditCol, EditBuffer);
}

// False means the text was not used, because no edit is open or the table is not the one in focus.
// A null pointer is taken as empty text.
bool GLTable::HandleTextInput(const char* Text)
{
    if (!bActive || !bVisible || !bHasFocus || !bCellEditMode)
        return false;
    InsertEditText(Text ? std::string(Text) : std::string());
    return true;
}

bool GLTable::HandleTextInputChar(char c)
{
    if (!bActive || !bVisible || !bHasFocus || !bCellEditMode)
        return false;
    // The window offers single ASCII bytes here; anything else would split a character.
    const auto Byte = static_cast<unsigned char>(c);
    // Counts as used although nothing is inserted.
    if (Byte < 32 || Byte > 0x7E)
        return true;
    InsertEditText(std::string(1, c));
    return true;
}

bool GLTable::HandleEditKey(int KeySym, bool ControlMod)
{
    using namespace sdl_compat;
    if (ControlMod && KeySym == SDLK_C)
    {
        // Copies the whole buffer, as the editor has a caret but no selected part.
        DesktopClipboard::WriteText(EditBuffer);
        return true;
    }
    if (ControlMod && KeySym == SDLK_V)
    {
        StartPaste();
        return true;
    }
    const int Length = int(EditBuffer.size());
    // Realigned before any key acts, because the erasing below starts or ends at the caret.
    EditCaretPos = GLUtf8::CharStart(EditBuffer, std::clamp(EditCaretPos, 0, Length));
    switch (KeySym)
    {
    case SDLK_BACKSPACE:
        if (EditCaretPos > 0)
        {
            // Steps back over a whole character: in a text of a and é with the caret at byte 3,
            // Prev is 1 and two bytes go.
            const int Prev = GLUtf8::PrevCharIndex(EditBuffer, EditCaretPos);
            EditBuffer.erase(size_t(Prev), size_t(EditCaretPos - Prev));
            EditCaretPos = Prev;
        }
        SignalCellEditChanged.emit(EditRow, EditCol, EditBuffer);
        return true;
    case SDLK_DELETE:
        if (EditCaretPos < Length)
        {
            const int Next = GLUtf8::NextCharIndex(EditBuffer, EditCaretPos);
            EditBuffer.erase(size_t(EditCaretPos), size_t(Next - EditCaretPos));
        }
        SignalCellEditChanged.emit(EditRow, EditCol, EditBuffer);
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
    case SDLK_F2:
        // Return and F2 both store the text; F2 is also the key that opens the editor.
        CommitEditCell();
        return true;
    case SDLK_ESCAPE:
        CancelEditCell();
        return true;
    case SDLK_HOME:
        EditCaretPos = 0;
        return true;
    case SDLK_END:
        EditCaretPos = Length;
        return true;
    case SDLK_RIGHT:
        EditCaretPos = GLUtf8::NextCharIndex(EditBuffer, EditCaretPos);
        return true;
    case SDLK_LEFT:
        EditCaretPos = GLUtf8::PrevCharIndex(EditBuffer, EditCaretPos);
        return true;
    default:
        return false;
    }
}

// ----
// [Deleting, copying and pasting]
// ----

namespace {

// The selection, else the active cell; false when there is neither.
bool TargetRange(const GLTable& T, int& R1, int& C1, int& R2, int& C2)
{
    if (T.HasSelection())
    {
        R1 = T.SelStartRow, C1 = T.SelStartCol, R2 = T.SelEndRow, C2 = T.SelEndCol;
    }
    else if (T.ActiveRow >= 0 && T.ActiveCol >= 0)
    {
        R1 = R2 = T.ActiveRow;
        C1 = C2 = T.ActiveCol;
    }
    else
        return false;
    // Stored indices may lie past the content when rows have gone since, so the range is limited
    // before anyone loops over it.
    T.NormalizeSelection(R1, C1, R2, C2);
    return true;
}

} // namespace

void GLTable::DeleteSelectedCells()
{
    int R1 = 0, C1 = 0, R2 = 0, C2 = 0;
    if (!bEditable || RowCount() <= 0 || !TargetRange(*this, R1, C1, R2, C2))
        return;
    // Cells are emptied, not removed, so the rows keep their places. SetCell also keeps the column
    // measure right.
    for (int r = R1; r <= R2; ++r)
        for (int c = C1; c <= C2; ++c)
            pModel->SetCell(r, c, std::string());
}

// Separators go before each item but the first, so a block of two by two has one line end and none
// at its close. An empty table, or one without a target, gives an empty string.
std::string GLTable::BuildSelectionTSV() const
{
    int R1 = 0, C1 = 0, R2 = 0, C2 = 0;
    if (RowCount() <= 0 || !TargetRange(*this, R1, C1, R2, C2))
        return std::string();
    std::string Out;
    for (int r = R1; r <= R2; ++r)
    {
        if (r > R1)
            Out.push_back('\n');
        for (int c = C1; c <= C2; ++c)
        {
            if (c > C1)
                Out.push_back('\t');
            // A cell missing from a short row adds no text, but its tab is already written, so the
            // columns stay in line.
            if (const std::string* Cell = GetCell(r, c))
                Out += *Cell;
        }
    }
    return Out;
}

// Splits the text into rows of cells, then writes them from the top-left corner of the selection,
// adding rows as needed but no columns.
void GLTable::PasteTSV(const std::string& TextTSV)
{
    if (!bEditable || TextTSV.empty())
        return;
    // Rows of cells: CRLF and lone CR end lines like LF; one line end at the very end only
    // ends the last row.
    std::vector<std::vector<std::string>> Parsed(1, std::vector<std::string>(1));
    const size_t Size = TextTSV.size();
    for (size_t i = 0; i < Size; ++i)
    {
        const char c = TextTSV[i];
        if (c == '\t')
            Parsed.back().emplace_back();
        else if (c == '\n' || c == '\r')
        {
            // Skips the second byte of a CRLF pair, which would otherwise open another row.
            if (c == '\r' && i + 1 < Size && TextTSV[i + 1] == '\n')
                ++i;
            // A, tab, B, line end, C, line end gives two rows, of two cells and of one.
            if (i + 1 < Size)
                Parsed.emplace_back(1);
        }
        else
        {
            // Runs of plain bytes are copied in one step: pastes may be megabytes long.
            const size_t End = TextTSV.find_first_of("\t\r\n", i);
            const size_t Stop = End == std::string::npos ? Size : End;
            Parsed.back().back().append(TextTSV, i, Stop - i);
            // The loop's own step then lands on the separator itself.
            i = Stop - 1;
        }
    }

    const int N = std::max(ColumnCount(), 1);
    // With neither a selection nor an active cell the paste starts at the first cell.
    int Top = 0, Left = 0;
    if (HasSelection())
    {
        Top = std::max(std::min(SelStartRow, SelEndRow), 0);
        Left = std::clamp(std::min(SelStartCol, SelEndCol), 0, N - 1);
    }
    else if (ActiveRow >= 0 && ActiveCol >= 0)
    {
        Top = ActiveRow;
        Left = std::min(ActiveCol, N - 1);
    }
    // Row indices are ints: lines that would pass the largest one are not pasted.
    const long long Room = std::max<long long>(0, std::numeric_limits<int>::max() - static_cast<long long>(Top));
    if (static_cast<long long>(Parsed.size()) > Room)
        Parsed.resize(size_t(Room));
    if (Parsed.empty())
        return;
    const int Count = int(Parsed.size());
    // Grows only; rows below the pasted block stay.
    if (RowCount() < Top + Count)
        pModel->ResizeRows(Top + Count);
    int Widest = 1;
    for (int k = 0; k < Count; ++k)
    {
        std::vector<std::string>& Cells = Parsed[size_t(k)];
        // Limited to N + 1 before the cast, so a very long line cannot overflow the int. More
        // would change nothing, as the selection below stops at the last column.
        Widest = std::max(Widest, int(std::min<size_t>(Cells.size(), size_t(N) + 1)));
        GLTableModel::Row& Target = pModel->Rows[size_t(Top + k)];
        // Cells past the last column are left out: with 5 columns and Left 3, a line of 4 cells
        // writes 2.
        const int Fit = std::min(int(Cells.size()), N - Left);
        // Widens a short row but does not shorten a long one, so cells beyond the columns survive.
        if (int(Target.size()) < Left + Fit)
            Target.resize(size_t(Left + Fit));
        for (int m = 0; m < Fit; ++m)
            Target[size_t(Left + m)] = std::move(Cells[size_t(m)]);
    }
    // The cells were written straight into Rows, where no row count or address need have changed,
    // so the model has to be told.
    pModel->ContentChanged();
    // Selects the pasted block: three lines of up to two cells at row 2, column 1 give (2,1) to
    // (4,2).
    SetSelectionRange(Top, Left, Top + Count - 1, std::min(Left + Widest - 1, N - 1));
}
