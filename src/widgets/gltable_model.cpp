// GLTable: column fractions and the selection primitives.
#include <algorithm>
#include <cmath>

#include "widgets/gltable.h"

void GLTable::NormalizeFractions(std::vector<double>& Fractions) const
{
    const size_t N = static_cast<size_t>(std::max(ColumnCount(), 1));
    if (Fractions.size() != N)
        Fractions.assign(N, 1.0 / double(N));
    double Sum = 0.0;
    for (double& F : Fractions)
    {
        // NaN fails the test too; an infinite weight would swallow the other columns.
        if (!(F > 0.0) || !std::isfinite(F))
            F = 0.0;
        Sum += F;
    }
    if (!(Sum > 1e-9) || !std::isfinite(Sum))
        Fractions.assign(N, 1.0 / double(N));
}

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
    if (bHasCustomColumnFractions && ColumnFractions.size() == N)
    {
        NormalizeFractions(ColumnFractions);
        return;
    }
    ApplyDefaultColumnFractions();
}

void GLTable::SetColumnFractions(const std::vector<double>& NewFractions)
{
    DefaultColumnFractions = NewFractions;
    if (!bHasCustomColumnFractions)
        ColumnFractions = NewFractions;
    EnsureColumnFractions();
    SyncHScrollBarFromView();
}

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

bool GLTable::HasSelection() const
{
    return bHasCellSelection && SelStartRow >= 0 && SelStartCol >= 0 && SelEndRow >= 0 && SelEndCol >= 0;
}

void GLTable::SetSelectionSingle(int Row, int Col)
{
    const int Rows = RowCount();
    if (Rows <= 0)
    {
        bHasCellSelection = false;
        SelectedRow = ActiveRow = ActiveCol = -1;
        SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
        return;
    }
    Row = std::clamp(Row, 0, Rows - 1);
    Col = std::clamp(Col, 0, std::max(ColumnCount() - 1, 0));
    SelectedRow = ActiveRow = SelStartRow = SelEndRow = Row;
    ActiveCol = SelStartCol = SelEndCol = Col;
    bHasCellSelection = true;
}

void GLTable::SetSelectionRange(int R1, int C1, int R2, int C2)
{
    if (RowCount() <= 0)
    {
        SetSelectionSingle(-1, -1);
        return;
    }
    NormalizeSelection(R1, C1, R2, C2);
    SelStartRow = R1;
    SelStartCol = C1;
    SelEndRow = R2;
    SelEndCol = C2;
    bHasCellSelection = true;
    SelectedRow = ActiveRow = R2;
    ActiveCol = C2;
}
