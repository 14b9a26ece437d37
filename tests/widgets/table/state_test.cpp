// GLTable saved state: the keys written, tolerant reading with repair, and the migration of
// versions 1 and 2 through the widget base's ApplyState.
#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "table_access.h"
#include "table_fixture.h"

namespace {

using json = nlohmann::json;
using table_test::Grid;
using A = GLTableTestAccess;

// Each test applies or saves a state and then compares plain values, so the helpers below turn a
// table into JSON or into a short vector that a failed check can print whole.
class state : public table_test::TableFixture
{
protected:
    // The table is drawn once before it is handed out, so a test never starts from one that has
    // not been through a draw.
    GLTable* Table(int Rows, int Cols)
    {
        GLTable* T = Make(Rows, Cols);
        DrawFourteen(*T);
        return T;
    }
    // Starts from an empty object, so a key found in the result was written by SerializeState and
    // by nothing else.
    static json Saved(const GLTable& T)
    {
        json j = json::object();
        T.SerializeState(j, nullptr);
        return j;
    }
    // The order matters, since expected vectors are written in it: selected row, active row,
    // active column, then range start row and column, range end row and column. {7, 7, 4, 7, 4, 7,
    // 4} is thus row 7, column 4, with a range of that one cell.
    static std::vector<int> Fields(const GLTable& T)
    {
        return {T.SelectedRow, T.ActiveRow, T.ActiveCol, T.SelStartRow, T.SelStartCol, T.SelEndRow, T.SelEndCol};
    }
};

TEST_F(state, SavesViewStateOnly)
{
    GLTable* T = Table(30, 3);
    // The range's end becomes the active cell, which is why row 6 and column 2 are expected below
    // rather than the start at row 4, column 0.
    T->SetSelectionRange(4, 0, 6, 2);
    T->ScrollIndex = 5;
    T->ScrollXPx = 12.5;
    json j = Saved(*T);
    EXPECT_EQ(j["type"], "widget");
    EXPECT_EQ(j["state_version"], 3);
    // Place, size and visibility must stay out of the state. The custom fractions are missing too,
    // because no layout was made by hand here, and column_fractions is a key that only version 2
    // states carry.
    for (const char* Key : {"sx1", "sy1", "sx2", "sy2", "visible", "active", "debug_overlay",
                            "custom_column_fractions", "column_fractions"})
        EXPECT_FALSE(j.contains(Key)) << Key;
    EXPECT_EQ(j["selected_row"], 6);
    EXPECT_EQ(j["active_row"], 6);
    EXPECT_EQ(j["active_col"], 2);
    EXPECT_EQ(j["scroll_index"], 5);
    EXPECT_EQ(j["scroll_x_px"], 12.5);
    EXPECT_EQ(j["has_custom_column_fractions"], false);
    EXPECT_EQ(j["has_cell_selection"], true);
    EXPECT_EQ(j["sel_start_row"], 4);
    EXPECT_EQ(j["sel_end_col"], 2);
    EXPECT_TRUE(T->CanApplyStateVersion(1));
    EXPECT_TRUE(T->CanApplyStateVersion(3));
    EXPECT_FALSE(T->CanApplyStateVersion(4));
    EXPECT_FALSE(T->CanApplyStateVersion(0));

    // Round trip into a fresh table with the same content.
    GLTable* U = Add<GLTable>(2, 0.1, 0.1, 0.9, 0.9);
    // Content goes in before the state: a restore repairs rows and columns against what the table
    // holds, so an empty table would lose the selection.
    U->SetColumns({"a", "b", "c"});
    U->SetRows(Grid(30, 3));
    DrawFourteen(*U);
    U->ApplyState(j, nullptr);
    EXPECT_EQ(Fields(*U), Fields(*T));
    EXPECT_EQ(U->ScrollIndex, 5);
}

TEST_F(state, CustomColumnLayoutNeedsTheSameColumnCount)
{
    GLTable* T = Table(10, 3);
    A::UserResized(*T, {0.5, 0.3, 0.2});
    const json j = Saved(*T);
    EXPECT_EQ(j["custom_column_fractions"], json({0.5, 0.3, 0.2}));

    GLTable* Three = Add<GLTable>(2, 0.1, 0.1, 0.9, 0.9);
    Three->SetColumns({"a", "b", "c"});
    // Three has columns but no rows and was not drawn; the column count alone decides whether a
    // saved layout fits.
    Three->ApplyState(j, nullptr);
    EXPECT_TRUE(A::Custom(*Three));
    EXPECT_EQ(Three->ColumnFractions, (std::vector<double>{0.5, 0.3, 0.2}));

    GLTable* Four = Add<GLTable>(3, 0.1, 0.1, 0.9, 0.9);
    Four->SetColumns({"a", "b", "c", "d"});
    Four->SetColumnFractions({0.4, 0.2, 0.2, 0.2});
    // Three saved fractions cannot be spread over four columns, so the layout is dropped and the
    // fractions the owner set stay.
    Four->ApplyState(j, nullptr);
    EXPECT_FALSE(A::Custom(*Four));
    EXPECT_EQ(Four->ColumnFractions, (std::vector<double>{0.4, 0.2, 0.2, 0.2}));

    // Elements that are no numbers are skipped; a flag that is no boolean means no layout.
    json k = j;
    // Five elements, of which two are skipped, leave 0.5, 0.25 and 0.25. The count is compared
    // after skipping, so they fit three columns.
    k["custom_column_fractions"] = json::array({0.5, "x", 0.25, nullptr, 0.25});
    Three->ApplyState(k, nullptr);
    EXPECT_EQ(Three->ColumnFractions, (std::vector<double>{0.5, 0.25, 0.25}));
    k["has_custom_column_fractions"] = 1;
    Three->ApplyState(k, nullptr);
    EXPECT_FALSE(A::Custom(*Three));
    // Three had a custom layout until now, so losing it also puts its widths back to equal thirds.
    EXPECT_EQ(Three->ColumnFractions, (std::vector<double>(3, 1.0 / 3.0)));
}

TEST_F(state, OlderVersionsAreMigrated)
{
    struct Case
    {
        const char* Name;
        json State;
        std::vector<int> Expected; // Fields()
        bool bCustom;
    };
    // The restored row is drawn as a click on it draws: a saved range that does not end on
    // it gives way to it.
    const std::vector<Case> Cases = {
        {"v1 active cell from selected_row and sel_end_col",
         {{"state_version", 1}, {"selected_row", 7}, {"sel_start_col", 2}, {"sel_end_col", 4}},
         {7, 7, 4, 7, 4, 7, 4}, false},
        {"v1 active column from sel_start_col",
         {{"state_version", 1}, {"selected_row", 3}, {"sel_start_col", 2}},
         {3, 3, 2, 3, 2, 3, 2}, false},
        {"v1 with three of the four range keys has no selection",
         {{"state_version", 1}, {"selected_row", 2}, {"sel_start_row", 1}, {"sel_start_col", 1}, {"sel_end_row", 2}},
         {2, 2, 1, 2, 1, 2, 1}, false},
        {"v1 with all four range keys",
         {{"state_version", 1}, {"selected_row", 2}, {"sel_start_row", 3}, {"sel_start_col", 4}, {"sel_end_row", 1},
          {"sel_end_col", 0}},
         {2, 2, 0, 2, 0, 2, 0}, false},
        {"no version is version 1",
         {{"selected_row", 5}, {"sel_end_col", 1}},
         {5, 5, 1, 5, 1, 5, 1}, false},
        {"v2 column_fractions",
         {{"state_version", 2}, {"column_fractions", {0.5, 0.3, 0.2, 0.0, 0.0}}},
         {-1, -1, -1, -1, -1, -1, -1}, true},
    };
    // Ten rows and five columns hold every row and column the cases name, so clamping plays no
    // part in the results.
    for (const Case& C : Cases) {
        GLTable* T = Table(10, 5);
        T->ApplyState(C.State, nullptr);
        // With all four range keys, selected_row 2 and sel_end_col 0 make (2, 0) the active cell.
        // The saved range ends in row 1, so it is replaced by that single cell.
        EXPECT_EQ(Fields(*T), C.Expected) << C.Name;
        EXPECT_EQ(A::Custom(*T), C.bCustom) << C.Name;
        EXPECT_FALSE(T->bCellEditMode) << C.Name;
    }
    GLTable* T = Table(10, 3);
    T->ApplyState({{"state_version", 2}, {"column_fractions", {0.5, 0.3, 0.2}}}, nullptr);
    EXPECT_TRUE(A::Custom(*T));
    EXPECT_EQ(T->ColumnFractions, (std::vector<double>{0.5, 0.3, 0.2}));

    // The migration itself: keys rewritten in place, an odd column_fractions left alone.
    json j = {{"column_fractions", "wide"}, {"selected_row", 1}};
    ASSERT_TRUE(T->MigrateExtraState(j, 1));
    // One call goes from version 1 straight to 3. active_row is copied from selected_row,
    // active_col falls to 0 with no range column to take it from, and missing range keys mean no
    // selection.
    EXPECT_EQ(j, json({{"column_fractions", "wide"}, {"selected_row", 1}, {"active_row", 1}, {"active_col", 0},
                       {"has_cell_selection", false}, {"scroll_x_px", 0.0}, {"has_custom_column_fractions", false},
                       {"state_version", 3}}));
    json Later = {{"state_version", 4}};
    EXPECT_FALSE(T->MigrateExtraState(Later, 4));
    json Zero = json::object();
    EXPECT_FALSE(T->MigrateExtraState(Zero, 0));
}

TEST_F(state, WrongTypesAreIgnoredAndVersionsOutsideAreSkipped)
{
    GLTable* T = Table(10, 3);
    T->SetSelectionSingle(2, 1);
    // 3.0 is a floating-point number and "4" a string, so neither is read as a row and row 2
    // stays. The whole number 120 is accepted for the fractional scroll offset.
    T->ApplyState({{"state_version", 3}, {"selected_row", 3.0}, {"active_row", "4"}, {"scroll_x_px", 120},
                   {"has_cell_selection", true}},
                  nullptr);
    EXPECT_EQ(T->SelectedRow, 2);
    EXPECT_EQ(T->ActiveRow, 2);
    EXPECT_EQ(T->ScrollXPx, 120.0);
    EXPECT_EQ(Fields(*T), (std::vector<int>{2, 2, 1, 2, 1, 2, 1}));

    // Versions 0, negative and beyond 3 are skipped with a warning; the edit ends anyway.
    for (int Version : {0, -2, 4, 1000}) {
        // The edit is begun anew for each version, since the restore before it ended the last one.
        T->BeginEditCell(2, 1);
        T->ApplyState({{"state_version", Version}, {"selected_row", 9}}, nullptr);
        EXPECT_EQ(T->SelectedRow, 2) << Version;
        EXPECT_FALSE(T->bCellEditMode) << Version;
    }
    // The fraction is cut off, not rounded: 3.9 counts as version 3, while 4 would be skipped as
    // above.
    T->ApplyState({{"state_version", 3.9}, {"selected_row", 9}}, nullptr);
    EXPECT_EQ(T->SelectedRow, 9);
}

TEST_F(state, RepairClampsInSixtyFourBitsAndNeverEdits)
{
    GLTable* T = Table(10, 3);
    T->BeginEditCell(1, 1);
    ASSERT_TRUE(T->bCellEditMode);
    // The values lie outside 32 bits, and 2^63 outside signed 64 bits too. Cut to 32 bits, 2^32 +
    // 1 would become 1, a column that exists, and the mistake would go unseen.
    json j = {{"state_version", 3},
              {"selected_row", std::uint64_t(1) << 63},
              {"active_row", -(std::int64_t(1) << 40)},
              {"active_col", std::int64_t(1) << 33},
              {"scroll_index", std::uint64_t(1) << 63},
              {"has_cell_selection", true},
              {"sel_start_row", -(std::int64_t(1) << 40)},
              {"sel_start_col", std::int64_t(4294967296LL + 1)},
              {"sel_end_row", std::uint64_t(1) << 63},
              {"sel_end_col", -1}};
    T->ApplyState(j, nullptr);
    // 2^63 and 2^33 read as the top and are clamped to the last row or column; -2^40 reads
    // as the bottom, never wrapped into a small positive value.
    EXPECT_EQ(Fields(*T), (std::vector<int>{9, 9, 2, 0, 0, 9, 2}));
    EXPECT_EQ(T->ScrollIndex, T->MaxScrollIndex());
    EXPECT_FALSE(T->bCellEditMode);
    EXPECT_EQ(T->EditRow, -1);
    EXPECT_EQ(T->EditBuffer, "");

    // Not an object: flags fall, values stay, the edit still ends; the row kept is drawn.
    T->BeginEditCell(3, 0);
    // Called directly, without the base's ApplyState. The edit had moved the active cell to (3,
    // 0), and the range is set to that cell again.
    T->ApplyExtraState(json::array({1, 2}));
    EXPECT_FALSE(T->bCellEditMode);
    EXPECT_EQ(Fields(*T), (std::vector<int>{3, 3, 0, 3, 0, 3, 0}));
}

TEST_F(state, RestoringIntoAnEmptyTableKeepsNoSelection)
{
    GLTable* T = Table(0, 3);
    T->ApplyState({{"state_version", 3}, {"selected_row", 4}, {"active_row", 4}, {"active_col", 1},
                   {"scroll_index", 3}, {"has_cell_selection", true}, {"sel_start_row", 1},
                   {"sel_start_col", 0}, {"sel_end_row", 4}, {"sel_end_col", 2}},
                  nullptr);
    // With no row to clamp to, even active_col is cleared, although column 1 exists.
    EXPECT_EQ(Fields(*T), (std::vector<int>(7, -1)));
    EXPECT_FALSE(T->bHasCellSelection);
    EXPECT_EQ(T->ScrollIndex, 0);
}

} // namespace
