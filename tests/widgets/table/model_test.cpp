// GLTableModel and the table's content operations, column fractions and selection.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "table_access.h"
#include "widgets/gltable.h"

namespace {

using Rows = GLTableModel::RowList;

Rows CommaGrid(int RowCount, int ColCount)
{
    Rows Out(RowCount);
    for (int r = 0; r < RowCount; ++r)
        for (int c = 0; c < ColCount; ++c)
            Out[r].push_back(std::to_string(r) + "," + std::to_string(c));
    return Out;
}

GLTableModel::HeaderList Headers(int Count)
{
    GLTableModel::HeaderList Out;
    for (int i = 0; i < Count; ++i)
        Out.push_back("H" + std::to_string(i));
    return Out;
}

TEST(model, AccessorsAndCellGrowth)
{
    GLTableModel M;
    M.SetRows({{"a", "b"}, {"c"}});
    EXPECT_EQ(M.RowCount(), 2);
    ASSERT_NE(M.CellAt(0, 1), nullptr);
    EXPECT_EQ(*M.CellAt(0, 1), "b");
    // Short rows, negative and past-the-end indices have no cell.
    EXPECT_EQ(M.CellAt(1, 1), nullptr);
    EXPECT_EQ(M.CellAt(-1, 0), nullptr);
    EXPECT_EQ(M.CellAt(2, 0), nullptr);
    EXPECT_EQ(M.HeaderAt(0), nullptr);
    EXPECT_EQ(M.RowAt(-3), nullptr);

    M.EnsureRowWidth(0, 1);
    EXPECT_EQ(M.RowAt(0)->size(), 1u);
    M.EnsureRowWidth(1, 3);
    EXPECT_EQ(*M.RowAt(1), (GLTableModel::Row{"c", "", ""}));
    M.EnsureRowWidth(7, 3);
    M.ResizeRows(-4);
    EXPECT_EQ(M.RowCount(), 0);

    // SetCell(3, 2) on one empty row: four rows, the fourth two empty cells and the text.
    GLTableModel S;
    S.AddRow({});
    S.SetCell(3, 2, "x");
    ASSERT_EQ(S.RowCount(), 4);
    EXPECT_EQ(*S.RowAt(3), (GLTableModel::Row{"", "", "x"}));
    EXPECT_TRUE(S.RowAt(1)->empty());
    S.SetCell(-1, 0, "no");
    S.SetCell(0, -1, "no");
    EXPECT_EQ(S.RowCount(), 4);
    EXPECT_TRUE(S.RowAt(0)->empty());
}

// The widest text of each column follows every change: rows added, cells set wider or
// narrower, a list replaced in place, a paste, and an owner's word after writing in place.
TEST(model, ColumnCellsFollowTheContent)
{
    using Cells = std::vector<int>;
    GLTableModel M;
    M.SetHeaders({"Name", "Kind"});
    M.SetRows({{"abc", "x"}, {"\xd0\x96\xd0\x96", "yy"}});
    EXPECT_EQ(M.ColumnCells(), Cells({4, 4}));
    M.AddRow({"abcdefgh", "", "extra"});
    EXPECT_EQ(M.ColumnCells(), Cells({8, 4, 5}));
    M.SetCell(0, 1, "wider text");
    EXPECT_EQ(M.ColumnCells(), Cells({8, 10, 5}));
    // The widest cell made narrow: the next widest counts.
    M.SetCell(2, 0, "ab");
    EXPECT_EQ(M.ColumnCells(), Cells({4, 10, 5}));
    M.SetCell(5, 3, "pqr");
    EXPECT_EQ(M.ColumnCells(), Cells({4, 10, 5, 3}));
    // Rows replaced through the public list are seen by their new storage.
    M.Rows = GLTableModel::RowList{{std::string(12, 'z')}};
    EXPECT_EQ(M.ColumnCells(), Cells({12, 4}));
    // A cell written in place is counted once the owner says so.
    M.Rows[0][0] = "q";
    M.ContentChanged();
    EXPECT_EQ(M.ColumnCells(), Cells({4, 4}));
    M.EnsureRowWidth(0, 0);
    M.ClearRows();
    EXPECT_EQ(M.ColumnCells(), Cells({4, 4}));

    GLTable T(1);
    T.SetColumns({"a", "b"});
    T.PasteTSV("one\ttwo three\nfour");
    EXPECT_EQ(T.GetModel()->ColumnCells(), Cells({4, 9}));
}

TEST(model, ColumnFractions)
{
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    const double Inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* Name;
        int Columns;
        std::vector<double> Given;
        std::vector<double> Expected;
    };
    const std::vector<Case> Cases = {
        {"no headers: one column", 0, {}, {1.0}},
        {"four values for five headers", 5, {0.1, 0.2, 0.3, 0.4}, {0.2, 0.2, 0.2, 0.2, 0.2}},
        {"zero and negative kept as zero", 3, {0.5, 0.0, -1.0}, {0.5, 0.0, 0.0}},
        {"three zeros", 3, {0.0, 0.0, 0.0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
        {"not rescaled", 2, {0.6, 0.6}, {0.6, 0.6}},
        {"NaN and infinity count as zero", 3, {NaN, Inf, 0.25}, {0.0, 0.0, 0.25}},
        {"all not numbers", 2, {NaN, NaN}, {0.5, 0.5}},
    };
    for (const Case& C : Cases)
    {
        GLTable T;
        T.SetColumns(Headers(C.Columns));
        T.SetColumnFractions(C.Given);
        ASSERT_EQ(T.ColumnFractions.size(), C.Expected.size()) << C.Name;
        for (size_t i = 0; i < C.Expected.size(); ++i)
            EXPECT_NEAR(T.ColumnFractions[i], C.Expected[i], 1e-12) << C.Name << " column " << i;
    }

    // Given before the headers exist, the layout gives way to equal fractions when they
    // arrive (the next frame's EnsureColumnFractions).
    GLTable Early;
    Early.SetColumnFractions({0.7, 0.3});
    auto Model = Early.GetModel();
    Model->SetHeaders(Headers(4));
    Early.EnsureColumnFractions();
    EXPECT_EQ(Early.ColumnFractions, (std::vector<double>(4, 0.25)));
}

TEST(model, CustomLayoutKeptUntilNewColumns)
{
    GLTable T;
    T.SetColumns(Headers(3));
    T.SetColumnFractions({0.2, 0.3, 0.5});
    GLTableTestAccess::UserResized(T, {0.4, 0.4, 0.2});
    // An owner's new layout changes only the defaults while the user's stands.
    T.SetColumnFractions({0.1, 0.1, 0.8});
    EXPECT_EQ(T.ColumnFractions, (std::vector<double>{0.4, 0.4, 0.2}));
    EXPECT_TRUE(GLTableTestAccess::Custom(T));
    // New columns of the same count drop it; the defaults apply.
    T.SetColumns(Headers(3));
    EXPECT_FALSE(GLTableTestAccess::Custom(T));
    EXPECT_EQ(T.ColumnFractions, (std::vector<double>{0.1, 0.1, 0.8}));
    // A user layout of the wrong length (the owner changed the model) is replaced.
    GLTableTestAccess::UserResized(T, {0.5, 0.5});
    T.EnsureColumnFractions();
    EXPECT_EQ(T.ColumnFractions, (std::vector<double>{0.1, 0.1, 0.8}));
}

TEST(model, Selection)
{
    GLTable T;
    T.SetColumns(Headers(4));
    T.SetRows(CommaGrid(10, 4));

    struct Case
    {
        const char* Name;
        int R1, C1, R2, C2;
        bool bRange;
        int Start[2], End[2];
    };
    const std::vector<Case> Cases = {
        {"range named bottom-right first", 5, 3, 2, 1, true, {2, 1}, {5, 3}},
        {"range past the content", -4, -1, 40, 9, true, {0, 0}, {9, 3}},
        {"single past the content", 99, 99, 0, 0, false, {9, 3}, {9, 3}},
        {"single negative", -5, -5, 0, 0, false, {0, 0}, {0, 0}},
    };
    for (const Case& C : Cases)
    {
        if (C.bRange)
            T.SetSelectionRange(C.R1, C.C1, C.R2, C.C2);
        else
            T.SetSelectionSingle(C.R1, C.C1);
        EXPECT_TRUE(T.HasSelection()) << C.Name;
        EXPECT_EQ((std::vector<int>{T.SelStartRow, T.SelStartCol, T.SelEndRow, T.SelEndCol}),
                  (std::vector<int>{C.Start[0], C.Start[1], C.End[0], C.End[1]}))
            << C.Name;
        // Active cell and selected row on the bottom-right corner.
        EXPECT_EQ(T.ActiveRow, C.End[0]) << C.Name;
        EXPECT_EQ(T.ActiveCol, C.End[1]) << C.Name;
        EXPECT_EQ(T.SelectedRow, C.End[0]) << C.Name;
    }

    // On an empty table both clear everything.
    GLTable Empty;
    Empty.SetColumns(Headers(4));
    for (int Range = 0; Range < 2; ++Range)
    {
        Empty.bHasCellSelection = true;
        Empty.SelectedRow = Empty.ActiveRow = Empty.ActiveCol = 3;
        if (Range)
            Empty.SetSelectionRange(0, 0, 2, 2);
        else
            Empty.SetSelectionSingle(99, 99);
        EXPECT_FALSE(Empty.HasSelection());
        EXPECT_FALSE(Empty.bHasCellSelection);
        EXPECT_EQ((std::vector<int>{Empty.SelectedRow, Empty.ActiveRow, Empty.ActiveCol, Empty.SelStartRow,
                                    Empty.SelEndCol}),
                  (std::vector<int>(5, -1)));
    }

    // NormalizeSelection without rows leaves the rows alone but still clamps columns.
    int R1 = 7, C1 = 9, R2 = -2, C2 = -3;
    Empty.NormalizeSelection(R1, C1, R2, C2);
    EXPECT_EQ((std::vector<int>{R1, C1, R2, C2}), (std::vector<int>{-2, 0, 7, 3}));
}

TEST(model, RowsShrinkAndEmpty)
{
    GLTable T;
    T.SetColumns(Headers(4));
    T.SetRows(CommaGrid(10, 4));
    T.SetSelectionSingle(8, 2);
    T.bCellEditMode = true;
    T.EditRow = 8;
    T.EditCol = 2;
    T.EditBuffer = "draft";
    T.EditCaretPos = 3;

    T.SetRows(CommaGrid(5, 4));
    EXPECT_EQ(T.ActiveRow, 4);
    EXPECT_EQ(T.SelectedRow, 4);
    EXPECT_TRUE(T.bCellEditMode);

    T.SetRows({});
    EXPECT_EQ(T.ActiveRow, -1);
    EXPECT_EQ(T.SelectedRow, -1);
    EXPECT_EQ(T.ActiveCol, -1);
    EXPECT_FALSE(T.HasSelection());
    EXPECT_FALSE(T.bCellEditMode);
    EXPECT_EQ(T.EditRow, -1);
    EXPECT_EQ(T.EditCol, -1);
    EXPECT_TRUE(T.EditBuffer.empty());
    EXPECT_EQ(T.EditCaretPos, 0);

    // ClearRows also drops hover and scroll.
    T.SetRows(CommaGrid(50, 4));
    T.SetSelectionRange(1, 1, 3, 3);
    T.HoverRow = 2;
    T.ScrollIndex = 5;
    T.ScrollXPx = 40.0;
    T.ClearRows();
    EXPECT_EQ(T.RowCount(), 0);
    EXPECT_EQ((std::vector<int>{T.SelectedRow, T.HoverRow, T.HoverCol, T.ActiveRow, T.ActiveCol, T.ScrollIndex}),
              (std::vector<int>{-1, -1, -1, -1, -1, 0}));
    EXPECT_FALSE(T.bHasCellSelection);
    EXPECT_EQ(T.ScrollXPx, 0.0);

    // A null model is replaced by an empty one; the shared one outlives the table.
    auto Shared = std::make_shared<GLTableModel>();
    {
        GLTable Owner;
        Owner.SetModel(Shared);
        Owner.SetRows(CommaGrid(2, 1));
        Owner.SetModel(nullptr);
        ASSERT_NE(Owner.GetModel(), nullptr);
        EXPECT_EQ(Owner.RowCount(), 0);
    }
    EXPECT_EQ(Shared->RowCount(), 2);
}

} // namespace
