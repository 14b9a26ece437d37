// A table's saved state is outside data (window-state files): any bytes parsed as JSON, with
// any "state_version", applied to tables with and without rows, some of them editing. Nothing
// may throw, the table's invariants hold afterwards (fractions for every column, view and
// selection inside the content) and no cell is left in edit mode. What the table writes
// back must serialise.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "widgets/gltable.h"

namespace {

using json = nlohmann::json;

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

void ApplyAndCheck(const json& State, int Rows, int Cols, bool bEditing)
{
    GLTable T;
    T.Init();
    if (Cols > 0) {
        std::vector<std::string> Titles(static_cast<size_t>(Cols), "t");
        T.SetColumns(Titles);
    }
    for (int r = 0; r < Rows; ++r)
        T.AddRow(GLTableModel::Row(static_cast<size_t>(r % (Cols + 2)), "v"));
    T.SetColumnFractions({0.5, 0.25});
    if (bEditing)
        T.BeginEditCell(Rows / 2, 0);
    T.SignalCellEdited.connect([](int, int, std::string) { std::abort(); });
    T.SignalRowSelected.connect([](int) { std::abort(); });
    try {
        T.ApplyState(State, [](GLChildWindow*, const json&) { std::abort(); });
    } catch (...) {
        std::abort();
    }

    const int N = std::max(Cols, 1);
    Check(int(T.ColumnFractions.size()) == N);
    for (double F : T.ColumnFractions)
        Check(std::isfinite(F) && F >= 0.0);
    Check(T.ScrollIndex >= 0 && T.ScrollIndex <= T.MaxScrollIndex());
    Check(std::isfinite(T.ScrollXPx) && T.ScrollXPx >= 0.0);
    Check(!T.bCellEditMode && T.EditRow == -1 && T.EditCol == -1 && T.EditBuffer.empty() && T.EditCaretPos == 0);
    if (Rows == 0) {
        Check(!T.bHasCellSelection && T.SelectedRow == -1 && T.ActiveRow == -1 && T.ActiveCol == -1);
        Check(T.SelStartRow == -1 && T.SelStartCol == -1 && T.SelEndRow == -1 && T.SelEndCol == -1);
    } else {
        Check(T.SelectedRow >= -1 && T.SelectedRow < Rows);
        Check(T.ActiveRow >= -1 && T.ActiveRow < Rows);
        Check(T.ActiveCol >= -1 && T.ActiveCol < N);
        if (T.bHasCellSelection) {
            Check(0 <= T.SelStartRow && T.SelStartRow <= T.SelEndRow && T.SelEndRow < Rows);
            Check(0 <= T.SelStartCol && T.SelStartCol <= T.SelEndCol && T.SelEndCol < N);
        } else
            Check(T.SelStartRow == -1 && T.SelStartCol == -1 && T.SelEndRow == -1 && T.SelEndCol == -1);
    }
    json Out = json::object();
    T.SerializeState(Out, [](const GLChildWindow*) { return json(); });
    (void)Out.dump(-1, ' ', false, json::error_handler_t::replace);
    T.Destroy();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Bytes, std::size_t Size)
{
    const json State = json::parse(Bytes, Bytes + Size, nullptr, false);
    if (State.is_discarded())
        return 0;
    for (const bool bEditing : {false, true}) {
        ApplyAndCheck(State, 0, 0, bEditing);
        ApplyAndCheck(State, 0, 3, bEditing);
        ApplyAndCheck(State, 1, 0, bEditing);
        ApplyAndCheck(State, 10, 3, bEditing);
        ApplyAndCheck(State, 50, 2, bEditing);
    }
    return 0;
}
