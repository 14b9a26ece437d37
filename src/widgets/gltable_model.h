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

    void SetHeaders(const HeaderList& NewHeaders) { Headers = NewHeaders; }
    void SetRows(const RowList& NewRows) { Rows = NewRows; }
    void AddRow(const Row& NewRow) { Rows.push_back(NewRow); }
    void ClearRows() { Rows.clear(); }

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
    void ResizeRows(int Count) { Rows.resize(Count > 0 ? static_cast<size_t>(Count) : 0u); }
    // An existing row gets exactly ColCount cells (empty ones added, extra ones dropped).
    void EnsureRowWidth(int RowIndex, int ColCount)
    {
        if (InRange(RowIndex, Rows.size()))
            Rows[RowIndex].resize(ColCount > 0 ? static_cast<size_t>(ColCount) : 0u);
    }
    // Grows the rows and the row as needed; negative indices are ignored.
    void SetCell(int RowIndex, int ColIndex, const std::string& Value)
    {
        if (RowIndex < 0 || ColIndex < 0)
            return;
        if (Rows.size() <= static_cast<size_t>(RowIndex))
            Rows.resize(static_cast<size_t>(RowIndex) + 1);
        Row& R = Rows[RowIndex];
        if (R.size() <= static_cast<size_t>(ColIndex))
            R.resize(static_cast<size_t>(ColIndex) + 1);
        R[ColIndex] = Value;
    }

    HeaderList Headers;
    RowList Rows;

private:
    static bool InRange(int Index, size_t Size) { return Index >= 0 && static_cast<size_t>(Index) < Size; }
};
