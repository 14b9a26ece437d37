/*
 * Keeps a table's view state (selection, active cell, scroll position and column widths) in step
 * with its content, and saves and restores that state as JSON. Content setters change the model
 * first, then bring the view back into range, and update the scroll bars last. A restore reads the
 * keys leniently, then repairs the values against the current rows and columns; states of versions
 * 1 and 2 are first rewritten to the present keys. The constructors and SetModel keep pModel
 * non-null, which the accessors rely on.
 */
#include "widgets/gltable.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "widgets/glscrollbarh.h"
#include "widgets/glscrollbarv.h"

GLTable::GLTable() : pModel(std::make_shared<GLTableModel>()) {}

GLTable::GLTable(int iChildWindowID) : GLChildWindow(static_cast<unsigned long>(iChildWindowID)),
                                       pModel(std::make_shared<GLTableModel>())
{
}

// Both calls may follow an earlier Destroy; the palette pointers are null by then and deleting
// null does nothing.
GLTable::~GLTable()
{
    ClipboardRequest.Stop();
    DeletePalette();
}

bool GLTable::Init()
{
    GLChildWindow::Init();
    // A second Init would otherwise leak the colours of the first.
    DeletePalette();
    pBackColor = new GLColor(0.09f, 0.11f, 0.16f, 1.0f);
    pHeaderColor = new GLColor(0.14f, 0.20f, 0.35f, 1.0f);
    pHeaderTextColor = new GLColor(0.98f, 0.98f, 1.0f, 1.0f);
    pGridColor = new GLColor(0.40f, 0.48f, 0.65f, 1.0f);
    pRowAltColor = new GLColor(0.12f, 0.14f, 0.20f, 1.0f);
    pRowHoverColor = new GLColor(0.20f, 0.28f, 0.45f, 1.0f);
    pRowSelectedColor = new GLColor(0.28f, 0.42f, 0.70f, 1.0f);
    pCellSelectedColor = new GLColor(0.30f, 0.46f, 0.78f, 1.0f);
    pCellEditColor = new GLColor(0.95f, 0.63f, 0.16f, 1.0f);
    pTextColor = new GLColor(0.95f, 0.95f, 0.98f, 1.0f);
    pBorderColor = new GLColor(0.72f, 0.78f, 0.92f, 1.0f);
    ClampView();
    return true;
}

void GLTable::Destroy()
{
    ClipboardRequest.Stop();
    // The stopped read will deliver no text, so the flag must not go on asking for frames.
    bPasteInFlight = false;
    GLChildWindow::Destroy();
    DeletePalette();
}

void GLTable::DeletePalette()
{
    // A new palette colour has to be added to this list as well as to Init, or it leaks.
    for (GLColor** C : {&pBackColor, &pHeaderColor, &pHeaderTextColor, &pGridColor, &pRowAltColor, &pRowHoverColor,
                        &pRowSelectedColor, &pCellSelectedColor, &pCellEditColor, &pTextColor, &pBorderColor})
    {
        delete *C;
        *C = nullptr;
    }
}

void GLTable::ClearEdit()
{
    bCellEditMode = false;
    EditRow = -1;
    EditCol = -1;
    EditBuffer.clear();
    EditCaretPos = 0;
}

void GLTable::SyncBoth()
{
    SyncScrollBarFromView();
    SyncHScrollBarFromView();
}

void GLTable::SetModel(std::shared_ptr<GLTableModel> Model)
{
    pModel = Model ? std::move(Model) : std::make_shared<GLTableModel>();
    // The model may bring another column count, so the fractions are repaired before the view is
    // clamped, and the bars then take the clamped position.
    EnsureColumnFractions();
    ClampView();
    SyncBoth();
}

void GLTable::SetColumns(const GLTableModel::HeaderList& NewHeaders)
{
    pModel->SetHeaders(NewHeaders);
    // Cleared before EnsureColumnFractions, so that the repair no longer sees a user layout made
    // for the old columns.
    bHasCustomColumnFractions = false;
    EnsureColumnFractions();
    ClampView();
    SyncBoth();
}

void GLTable::SetRows(const GLTableModel::RowList& NewRows)
{
    pModel->SetRows(NewRows);
    const int Count = RowCount();
    // Only the upper end needs care: row 7 becomes 4 when five rows remain, and -1, meaning none,
    // when there are none.
    if (ActiveRow >= Count)
        ActiveRow = Count - 1;
    if (SelectedRow >= Count)
        SelectedRow = Count - 1;
    if (Count == 0)
    {
        ActiveCol = -1;
        bHasCellSelection = false;
        SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
        ClearEdit();
    }
    ClampView();
    SyncBoth();
}

void GLTable::AddRow(const GLTableModel::Row& NewRow)
{
    pModel->AddRow(NewRow);
    ClampView();
    SyncBoth();
}

void GLTable::ClearRows()
{
    pModel->ClearRows();
    SelectedRow = HoverRow = HoverCol = ActiveRow = ActiveCol = -1;
    SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
    bHasCellSelection = false;
    ClearEdit();
    ScrollIndex = 0;
    ScrollXPx = 0.0;
    // Records the emptied selection as the agreed one, so the next reconciling does not take it
    // for a write by the owner.
    NoteSelection();
    SyncBoth();
}

void GLTable::SetCellBackgroundColors(const std::vector<std::vector<GLColor>>& NewColors)
{
    CellBackgroundColors = NewColors;
}

void GLTable::AttachScrollBar(GLScrollBarV* Bar)
{
    pScrollV = Bar;
    SyncScrollBarFromView();
}

void GLTable::AttachHScrollBar(GLScrollBarH* Bar)
{
    pScrollH = Bar;
    SyncHScrollBarFromView();
}

// ----
// [Saved state]
// ----

namespace {

using json = nlohmann::json;

// Floating-point numbers do not count, not even 3.0. For a value that is not an object, find
// returns end and the answer is false.
bool IsInt(const json& j, const char* Key)
{
    const auto It = j.find(Key);
    return It != j.end() && (It->is_number_integer() || It->is_number_unsigned());
}

// An integer key, clamped in 64 bits before it narrows: huge values read as the bounds.
void TakeInt(const json& j, const char* Key, int& Out)
{
    // A missing or mistyped key leaves Out as it was, so the field keeps its current value.
    if (!IsInt(j, Key))
        return;
    const json& V = j.at(Key);
    // Unsigned values are taken first because the largest of them do not fit a signed 64-bit
    // integer: 18446744073709551615 could come out as -1 there, but here it gives the largest int.
    if (V.is_number_unsigned())
    {
        const auto U = V.get<std::uint64_t>();
        Out = U > std::uint64_t(std::numeric_limits<int>::max()) ? std::numeric_limits<int>::max() : int(U);
        return;
    }
    // For example, -5000000000 is read as -2147483648 instead of wrapping round.
    Out = int(std::clamp<std::int64_t>(V.get<std::int64_t>(), std::numeric_limits<int>::min(),
                                       std::numeric_limits<int>::max()));
}

// Unlike TakeInt, a missing or mistyped key resets the flag to false.
bool TakeFlag(const json& j, const char* Key)
{
    const auto It = j.find(Key);
    return It != j.end() && It->is_boolean() && It->get<bool>();
}

} // namespace

void GLTable::SerializeExtraState(json& j) const
{
    j["selected_row"] = SelectedRow;
    j["active_row"] = ActiveRow;
    j["active_col"] = ActiveCol;
    j["scroll_index"] = ScrollIndex;
    // JSON has no NaN or infinity; the library would write null, which ApplyExtraState does not
    // accept as a number.
    j["scroll_x_px"] = std::isfinite(ScrollXPx) ? ScrollXPx : 0.0;
    j["has_custom_column_fractions"] = bHasCustomColumnFractions;
    // The widths are saved only when the user set them, so a default layout is left to the owner
    // at restore time.
    if (bHasCustomColumnFractions)
    {
        json Fractions = json::array();
        for (double F : ColumnFractions)
            Fractions.push_back(std::isfinite(F) ? F : 0.0);
        j["custom_column_fractions"] = Fractions;
    }
    j["has_cell_selection"] = bHasCellSelection;
    j["sel_start_row"] = SelStartRow;
    j["sel_start_col"] = SelStartCol;
    j["sel_end_row"] = SelEndRow;
    j["sel_end_col"] = SelEndCol;
}

void GLTable::ApplyExtraState(const json& j)
{
    // Without an object only the user's widths and the cell range are dropped; rows and scroll
    // keep their values and go through the same repair below.
    if (!j.is_object())
    {
        bHasCustomColumnFractions = false;
        ColumnFractions.clear();
        bHasCellSelection = false;
    }
    else
    {
        TakeInt(j, "selected_row", SelectedRow);
        TakeInt(j, "active_row", ActiveRow);
        TakeInt(j, "active_col", ActiveCol);
        TakeInt(j, "scroll_index", ScrollIndex);
        if (const auto It = j.find("scroll_x_px"); It != j.end() && It->is_number())
            ScrollXPx = It->get<double>();
        bHasCustomColumnFractions = TakeFlag(j, "has_custom_column_fractions");
        ColumnFractions.clear();
        // Entries that are not numbers are skipped, so the list can end up shorter than the column
        // count; EnsureColumnFractions runs on it afterwards.
        if (const auto It = j.find("custom_column_fractions");
            bHasCustomColumnFractions && It != j.end() && It->is_array())
            for (const json& F : *It)
                if (F.is_number())
                    ColumnFractions.push_back(F.get<double>());
        bHasCellSelection = TakeFlag(j, "has_cell_selection");
        TakeInt(j, "sel_start_row", SelStartRow);
        TakeInt(j, "sel_start_col", SelStartCol);
        TakeInt(j, "sel_end_row", SelEndRow);
        TakeInt(j, "sel_end_col", SelEndCol);
    }

    // Repair against the content the owner has set by now.
    EnsureColumnFractions();
    // ClampView would also reconcile the selection, too early here: rows and range are not yet
    // clamped, and the saved rows have to win.
    ClampViewBounds();
    const int Rows = RowCount();
    if (Rows > 0)
    {
        // -1 stays allowed as "none"; a saved row 12 in a table of ten rows becomes 9.
        SelectedRow = std::clamp(SelectedRow, -1, Rows - 1);
        ActiveRow = std::clamp(ActiveRow, -1, Rows - 1);
        // With no columns the upper bound is still 0, so a saved column 0 survives.
        ActiveCol = std::clamp(ActiveCol, -1, std::max(ColumnCount() - 1, 0));
        if (bHasCellSelection)
            NormalizeSelection(SelStartRow, SelStartCol, SelEndRow, SelEndCol);
        else
            SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
    }
    else
    {
        // With no rows a saved selection has nothing to refer to, so all of it is reset, not just
        // the rows.
        bHasCellSelection = false;
        SelectedRow = ActiveRow = ActiveCol = -1;
        SelStartRow = SelStartCol = SelEndRow = SelEndCol = -1;
    }
    // The saved rows name what the owner acts on: a range that disagrees gives way to them.
    ReconcileSelection(true);
    ClearEdit();
    SyncBoth();
}

void GLTable::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    ClearEdit();
    GLChildWindow::ApplyState(j, ApplyChild);
}

bool GLTable::MigrateExtraState(json& j, int SavedVersion) const
{
    if (SavedVersion != 1 && SavedVersion != 2)
        return GLChildWindow::MigrateExtraState(j, SavedVersion);
    // An unusable old state is treated as an empty one and filled with defaults, so the migration
    // still succeeds.
    if (!j.is_object())
        j = json::object();
    if (SavedVersion == 1)
    {
        // Keys already present and valid are kept; only gaps are filled, here from the selected
        // row.
        if (!IsInt(j, "active_row") && IsInt(j, "selected_row"))
            j["active_row"] = j["selected_row"];
        // The end of the range is preferred to its start: with sel_start_col 2 and sel_end_col 4
        // the active column becomes 4, and with neither it is 0.
        if (!IsInt(j, "active_col"))
            j["active_col"] = IsInt(j, "sel_end_col")     ? j["sel_end_col"]
                              : IsInt(j, "sel_start_col") ? j["sel_start_col"]
                                                          : json(0);
        // A selection is assumed only when all four corners are there as integers.
        if (const auto It = j.find("has_cell_selection"); It == j.end() || !It->is_boolean())
            j["has_cell_selection"] = IsInt(j, "sel_start_row") && IsInt(j, "sel_start_col") &&
                                      IsInt(j, "sel_end_row") && IsInt(j, "sel_end_col");
        if (const auto It = j.find("scroll_x_px"); It == j.end() || !It->is_number())
            j["scroll_x_px"] = 0.0;
    }
    // Applies to versions 1 and 2 alike: an array under the old key counts as widths set by the
    // user and moves to the new key.
    if (const auto It = j.find("column_fractions"); It != j.end() && It->is_array())
    {
        j["custom_column_fractions"] = *It;
        j["has_custom_column_fractions"] = true;
        // Erased last, because It refers to this entry and its value has to be copied first.
        j.erase("column_fractions");
    }
    else if (const auto Flag = j.find("has_custom_column_fractions"); Flag == j.end() || !Flag->is_boolean())
        j["has_custom_column_fractions"] = false;
    // Marks the state as current, now that its keys are those ApplyExtraState reads.
    j["state_version"] = GetStateVersion();
    return true;
}
