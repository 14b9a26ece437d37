#pragma once
// GLTableModel: the content of a table, shared between its owner and the table. Rows may
// hold fewer or more cells than there are headers; the table reads the model afresh every
// frame, so the owner may change it between frames. Main thread only.

#include <string>
#include <vector>

class GLTableModel
{
public:
    using HeaderList = std::vector<std::string>;
    using Row = std::vector<std::string>;
    using RowList = std::vector<Row>;

    void SetHeaders(const HeaderList& NewHeaders)
    {
        Headers = NewHeaders;
        ContentChanged();
    }
    void SetRows(const RowList& NewRows)
    {
        Rows = NewRows;
        ContentChanged();
    }
    void AddRow(const Row& NewRow);
    void ClearRows()
    {
        Rows.clear();
        ContentChanged();
    }

    const HeaderList& GetHeaders() const { return Headers; }
    const RowList& GetRows() const { return Rows; }
    int HeaderCount() const { return static_cast<int>(Headers.size()); }
    int RowCount() const { return static_cast<int>(Rows.size()); }

    // Null for an index outside the lists; a cell past the end of a short row is absent.
    const std::string* HeaderAt(int Index) const { return InRange(Index, Headers.size()) ? &Headers[Index] : nullptr; }
    const Row* RowAt(int Index) const { return InRange(Index, Rows.size()) ? &Rows[Index] : nullptr; }
    const std::string* CellAt(int RowIndex, int ColIndex) const
    {
        const Row* R = RowAt(RowIndex);
        return R && InRange(ColIndex, R->size()) ? &(*R)[ColIndex] : nullptr;
    }

    // Row count max(Count, 0); new rows are empty.
    void ResizeRows(int Count);
    // An existing row gets exactly ColCount cells (empty ones added, extra ones dropped).
    void EnsureRowWidth(int RowIndex, int ColCount);
    // Grows the rows and the row as needed; negative indices are ignored.
    void SetCell(int RowIndex, int ColIndex, const std::string& Value);

    // The widest text of each column in display cells, its title included, one entry per
    // column that any title or row reaches. Kept with the content: rows added and cells set
    // through the calls above keep it up to date, other changes have it measured afresh at the
    // next call, so a table may judge its columns by every row without reading them all each
    // frame. An owner that writes Headers or Rows in place calls ContentChanged.
    const std::vector<int>& ColumnCells() const;
    void ContentChanged() { bCellsKnown = false; }

    HeaderList Headers;
    RowList Rows;

private:
    static bool InRange(int Index, size_t Size) { return Index >= 0 && static_cast<size_t>(Index) < Size; }
    // Widens the measure to hold a text of Cells cells in column Col.
    void Widen(size_t Col, int Cells) const;
    // The lists as they stand now are the ones measured (after a change the measure followed).
    void Remember() const;

    mutable std::vector<int> CellsPerColumn;
    mutable bool bCellsKnown = false;
    // What the measure was taken over: a list replaced in place shows here.
    mutable const void* MeasuredRows = nullptr;
    mutable size_t MeasuredRowCount = 0;
    mutable const void* MeasuredHeaders = nullptr;
    mutable size_t MeasuredHeaderCount = 0;
};
