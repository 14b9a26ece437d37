// GLTable pointer and keys: divider drags and double clicks, auto-fit, cell presses with
// Shift and drag selection, row activation, arrows, navigation keys and the wheel.
#include <string>
#include <tuple>
#include <vector>

#include "table_input_env.h"
#include "text/ttf.h"

namespace {

using namespace table_test;
using A = GLTableTestAccess;

class input : public TableInputTest
{
};

TEST_F(input, DividerDoubleClickWithinTheTimeAutoFitsElseStartsDrags)
{
    GLTable* T = MakeLaidOut(20, 3);
    T->FontPx = 14;
    T->GetModel()->SetCell(0, 0, std::string(20, 'x'));
    // Glyphs half as wide as high.
    const int OldW = Text->Width, OldH = Text->Height;
    Text->Width = 32, Text->Height = 64;
    int Changed = 0;
    T->SignalColumnFractionsChanged.connect([&] { ++Changed; });
    const double X = DividerX(*T, 1), Y = HeaderY(*T);

    // 400 ms apart: two drags released at once, no layout change and no signal.
    Press(*T, X, Y);
    gTicks += 400;
    Step(*T, X, Y, false);
    Step(*T, X, Y, true);
    EXPECT_TRUE(A::Dragging(*T));
    Step(*T, X, Y, false);
    EXPECT_FALSE(A::Dragging(*T));
    EXPECT_FALSE(A::Custom(*T));
    EXPECT_EQ(Changed, 0);

    // 300 ms after the last press: auto-fit of the column left of the divider, 20 x 7 + 2 x 8
    // + 10 = 166 pixels of the 500-pixel view.
    gTicks += 300;
    Press(*T, X, Y);
    EXPECT_FALSE(A::Dragging(*T));
    EXPECT_TRUE(A::Custom(*T));
    EXPECT_EQ(Changed, 1);
    EXPECT_NEAR(T->ColumnFractions[0], 166.0 / 500.0, 1e-12);
    EXPECT_NEAR(DividerX(*T, 1) - T->LX1, 166 * PX, 1e-9);
    EXPECT_NEAR(T->ColumnFractions[1], 1.0 / 3.0, 1e-12);

    // A third press right after starts a drag again (the double click was used up).
    gTicks += 100;
    Step(*T, X, Y, true);
    EXPECT_TRUE(A::Dragging(*T));
    Step(*T, X, Y, false);
    Text->Width = OldW, Text->Height = OldH;
}

TEST_F(input, DraggingADividerWidensOnlyItsLeftColumnDownToTheMinimum)
{
    GLTable* T = MakeLaidOut(20, 3);
    int Changed = 0;
    T->SignalColumnFractionsChanged.connect([&] { ++Changed; });
    const double X = DividerX(*T, 2), Y = HeaderY(*T);
    Step(*T, X, Y, false);
    Step(*T, X, Y, true);
    Step(*T, X + 50 * PX, Y, true);
    Step(*T, X + 100 * PX, Y - 0.3, true); // the pointer may leave the header while held
    EXPECT_EQ(Changed, 0);
    Step(*T, X + 100 * PX, Y, false);
    EXPECT_EQ(Changed, 1);
    EXPECT_NEAR(T->ColumnFractions[0], 1.0 / 3.0, 1e-12);
    EXPECT_NEAR(T->ColumnFractions[1], 1.0 / 3.0 + 100.0 / 500.0, 1.5 / 500.0);
    EXPECT_NEAR(T->ColumnFractions[2], 1.0 / 3.0, 1e-12);
    EXPECT_GT(T->MaxScrollXNdc(), 0.19);

    // Far past the left edge: the column keeps the minimum width.
    const double X1 = DividerX(*T, 1);
    Step(*T, X1, Y, false);
    Step(*T, X1, Y, true);
    Step(*T, -0.99, Y, true);
    Step(*T, -0.99, Y, false);
    EXPECT_EQ(Changed, 2);
    EXPECT_NEAR(DividerX(*T, 1) - DividerX(*T, 0), 56 * PX, 1e-9);

    // A press held into a later frame without moving still reports once.
    Step(*T, DividerX(*T, 1), Y, true);
    Step(*T, DividerX(*T, 1), Y, true);
    Step(*T, DividerX(*T, 1), Y, false);
    EXPECT_EQ(Changed, 3);
}

TEST_F(input, ShiftClickAndDragKeepTheFormerActiveCellAsAnchor)
{
    GLTable* T = MakeLaidOut(20, 3);
    std::vector<std::tuple<int, int, int, int>> Selected; // signal args and the fields then
    T->SignalCellSelected.connect(
        [&](int R, int C) { Selected.emplace_back(R, C, T->ActiveRow, T->ActiveCol); });
    std::vector<int> Rows;
    T->SignalRowSelected.connect([&](int R) { Rows.push_back(R); });

    PressCell(*T, 3, 1);
    EXPECT_EQ(Selection(*T), (std::vector<int>{3, 1, 3, 1, 3, 1}));
    sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_LSHIFT);
    double X = 0, Y = 0;
    CellCentre(*T, 7, 2, X, Y);
    Step(*T, X, Y, false);
    Step(*T, X, Y, true);
    EXPECT_EQ(Selection(*T), (std::vector<int>{3, 1, 7, 2, 7, 2}));
    // Dragging on above the anchor: (3, 1) stays the fixed corner.
    CellCentre(*T, 1, 0, X, Y);
    Step(*T, X, Y, true);
    EXPECT_EQ(Selection(*T), (std::vector<int>{1, 0, 3, 1, 3, 1}));
    Step(*T, X, Y, false);

    ASSERT_EQ(Selected.size(), 2u);
    for (const auto& [R, C, AR, AC] : Selected) {
        EXPECT_EQ(R, AR);
        EXPECT_EQ(C, AC);
    }
    EXPECT_EQ(std::get<0>(Selected[1]), 7);
    EXPECT_EQ(Rows, (std::vector<int>{3, 7}));
}

TEST_F(input, DragSelectionStopsAtTheVisibleRows)
{
    GLTable* T = MakeLaidOut(30, 3);
    T->ScrollIndex = 3;
    DrawFourteen(*T);
    double X = 0, Y = 0;
    CellCentre(*T, 5, 0, X, Y);
    Step(*T, X, Y, false);
    Step(*T, X, Y, true);
    // Below the table: the last visible row, no scrolling.
    Step(*T, X + 0.1, T->LY2 - 0.2, true);
    EXPECT_EQ(Selection(*T), (std::vector<int>{5, 0, 16, 0, 16, 0}));
    EXPECT_EQ(T->ScrollIndex, 3);
    // Into the header: the first visible row.
    Step(*T, X, HeaderY(*T), true);
    EXPECT_EQ(Selection(*T), (std::vector<int>{3, 0, 5, 0, 5, 0}));
    Step(*T, X, HeaderY(*T), false);
    // Up again, the next frame ends the drag: moving changes nothing.
    Step(*T, X, T->LY2 - 0.2, false);
    EXPECT_EQ(Selection(*T), (std::vector<int>{3, 0, 5, 0, 5, 0}));
}

TEST_F(input, TwoPressesOnARowWithinTheTimeActivateItButNeverOnAnArrow)
{
    GLTable* T = MakeLaidOut(20, 3);
    T->DropdownColumn = 1;
    std::vector<int> Activated;
    T->SignalRowActivated.connect([&](int R) { Activated.push_back(R); });
    int Dropdowns = 0;
    T->SignalDropdownCellClicked.connect([&](int, int) { ++Dropdowns; });

    PressCell(*T, 4, 0);
    gTicks += 349;
    PressCell(*T, 4, 2);
    EXPECT_EQ(Activated, (std::vector<int>{4}));
    // The row activation of an editable table edits the pressed cell.
    EXPECT_TRUE(T->bCellEditMode);
    EXPECT_EQ(T->EditCol, 2);

    // Too slow.
    gTicks += 1000;
    PressCell(*T, 6, 0);
    gTicks += 351;
    PressCell(*T, 6, 0);
    EXPECT_EQ(Activated.size(), 1u);
    EXPECT_FALSE(T->bCellEditMode);

    // Arrow presses in quick succession: the dropdown signal each time, no activation.
    double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
    ASSERT_TRUE(T->GetCellRect(8, 1, X1, Top, X2, Bottom));
    gTicks += 1000;
    Press(*T, X2 - 3 * PX, 0.5 * (Top + Bottom));
    gTicks += 50;
    Press(*T, X2 - 3 * PX, 0.5 * (Top + Bottom));
    EXPECT_EQ(Dropdowns, 2);
    EXPECT_EQ(Activated.size(), 1u);
    EXPECT_FALSE(T->bCellEditMode);
    // Left of the arrow the same cell is an ordinary press: the second one activates, and
    // the dropdown column is not edited.
    gTicks += 1000;
    PressCell(*T, 9, 1);
    gTicks += 50;
    PressCell(*T, 9, 1);
    EXPECT_EQ(Activated, (std::vector<int>{4, 9}));
    EXPECT_EQ(Dropdowns, 2);
    EXPECT_FALSE(T->bCellEditMode);
}

TEST_F(input, ShiftArrowsGrowAndShrinkTheRange)
{
    GLTable* T = MakeLaidOut(20, 3);
    T->SetSelectionSingle(4, 1);
    EXPECT_TRUE(Key(*T, keys::SDLK_DOWN, true));
    EXPECT_EQ(Selection(*T), (std::vector<int>{4, 1, 5, 1, 5, 1}));

    T->SetSelectionSingle(4, 1);
    EXPECT_TRUE(Key(*T, keys::SDLK_UP, true));
    EXPECT_EQ(Selection(*T), (std::vector<int>{3, 1, 4, 1, 4, 1}));
    EXPECT_TRUE(Key(*T, keys::SDLK_UP, true));
    EXPECT_EQ(Selection(*T), (std::vector<int>{3, 1, 3, 1, 3, 1}));

    // Plain keys move a single cell and stop at the edges.
    T->SetSelectionSingle(0, 2);
    EXPECT_TRUE(Key(*T, keys::SDLK_RIGHT));
    EXPECT_TRUE(Key(*T, keys::SDLK_UP));
    EXPECT_EQ(Selection(*T), (std::vector<int>{0, 2, 0, 2, 0, 2}));
    EXPECT_TRUE(Key(*T, keys::SDLK_HOME));
    EXPECT_EQ(T->ActiveCol, 0);
    EXPECT_TRUE(Key(*T, keys::SDLK_END, true));
    EXPECT_EQ(Selection(*T), (std::vector<int>{0, 0, 0, 2, 0, 2}));
}

TEST_F(input, KeyMovesSignalTheNewCellAndScrollItIntoView)
{
    GLTable* T = MakeLaidOut(50, 3);
    std::vector<std::tuple<int, int, int, int>> Selected;
    T->SignalCellSelected.connect(
        [&](int R, int C) { Selected.emplace_back(R, C, T->ActiveRow, T->ActiveCol); });
    std::vector<int> Rows;
    T->SignalRowSelected.connect([&](int R) { Rows.push_back(R); });

    T->SetSelectionSingle(13, 1);
    EXPECT_TRUE(Key(*T, keys::SDLK_DOWN));
    EXPECT_EQ(T->ScrollIndex, 1);
    ASSERT_EQ(Selected.size(), 1u);
    EXPECT_EQ(Selected[0], std::make_tuple(14, 1, 14, 1));
    // Sideways: the row signal comes again although the row stayed.
    EXPECT_TRUE(Key(*T, keys::SDLK_LEFT));
    EXPECT_EQ(Rows, (std::vector<int>{14, 14}));

    // Ctrl+A selects everything and shows the last row.
    EXPECT_TRUE(Key(*T, keys::SDLK_A, false, true));
    EXPECT_EQ(Selection(*T), (std::vector<int>{0, 0, 49, 2, 49, 2}));
    EXPECT_EQ(T->ScrollIndex, 36);
    EXPECT_EQ(T->SelectedRow, 49);
}

TEST_F(input, UnhandledKeysAndConditions)
{
    GLTable* T = MakeLaidOut(20, 3);
    T->SetSelectionSingle(5, 0);
    T->SelectedRow = 2;
    EXPECT_FALSE(Key(*T, keys::SDLK_Q));
    EXPECT_EQ(T->SelectedRow, 5);
    EXPECT_FALSE(Key(*T, keys::SDLK_RETURN));
    EXPECT_FALSE(Key(*T, keys::SDLK_TAB));

    // Out-of-range active cells start from (0, 0).
    T->ActiveRow = 99, T->ActiveCol = -4;
    EXPECT_TRUE(Key(*T, keys::SDLK_DOWN));
    EXPECT_EQ(Selection(*T), (std::vector<int>{1, 0, 1, 0, 1, 0}));

    // Alt, no focus, or no rows: nothing.
    EXPECT_FALSE(T->HandleGlobalKey(int(keys::SDLK_DOWN), false, false, true));
    T->bHasFocus = false;
    EXPECT_FALSE(Key(*T, keys::SDLK_DOWN));
    T->bHasFocus = true;
    T->ClearRows();
    EXPECT_FALSE(Key(*T, keys::SDLK_DOWN));
    EXPECT_TRUE(Key(*T, keys::SDLK_A, false, true));
}

TEST_F(input, WheelScrollsByRowsAndAtLeastOne)
{
    GLTable* T = MakeLaidOut(30, 3);
    T->MouseWheelRows = 0;
    T->EventMouseClick(4, 0.0, 0.0);
    EXPECT_EQ(T->ScrollIndex, 1);
    T->MouseWheelRows = 5;
    T->EventMouseClick(4, 0.0, 0.0);
    T->EventMouseClick(4, 0.0, 0.0);
    T->EventMouseClick(4, 0.0, 0.0);
    EXPECT_EQ(T->ScrollIndex, 16); // the last page
    T->EventMouseClick(3, 0.0, 0.0);
    EXPECT_EQ(T->ScrollIndex, 11);
    T->EventMouseClick(7, 0.0, 0.0);
    EXPECT_EQ(T->ScrollIndex, 11);
}

TEST_F(input, HoverAndPointerDeparture)
{
    GLTable* T = MakeLaidOut(20, 3);
    double X = 0, Y = 0;
    CellCentre(*T, 2, 1, X, Y);
    Step(*T, X, Y, false);
    EXPECT_EQ(T->HoverRow, 2);
    EXPECT_EQ(T->HoverCol, 1);
    EXPECT_TRUE(T->bHasMouseOver);
    // A drag held while the pointer leaves goes on; once the button is up it ends.
    const double DX = DividerX(*T, 1), DY = HeaderY(*T);
    Step(*T, DX, DY, true);
    ASSERT_TRUE(A::Dragging(*T));
    T->EventMouseOut();
    EXPECT_TRUE(A::Dragging(*T));
    EXPECT_EQ(T->HoverRow, -1);
    Step(*T, -0.99, 0.99, false);
    T->EventMouseOut();
    EXPECT_FALSE(A::Dragging(*T));
    EXPECT_FALSE(T->bHasMouseOver);
}

} // namespace

// A slow frame may bring a drag's last move with its release: the divider and the cell range
// end where the button came up, as a drag that was seen there held.
TEST_F(input, ADragEndsWhereTheButtonCameUpThoughNoFrameSawItHeldThere)
{
    for (const bool bQuick : {false, true}) {
        SCOPED_TRACE(bQuick ? "quick" : "slow");
        GLTable* T = MakeLaidOut(20, 3);
        const double X = DividerX(*T, 2), Y = HeaderY(*T);
        Step(*T, X, Y, false);
        Step(*T, X, Y, true);
        if (!bQuick)
            Step(*T, X + 100 * PX, Y, true);
        Step(*T, X + 100 * PX, Y, false);
        EXPECT_NEAR(T->ColumnFractions[1], 1.0 / 3.0 + 100.0 / 500.0, 1.5 / 500.0);

        double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
        CellCentre(*T, 3, 1, X1, Y1);
        CellCentre(*T, 7, 2, X2, Y2);
        Step(*T, X1, Y1, false);
        Step(*T, X1, Y1, true);
        if (!bQuick)
            Step(*T, X2, Y2, true);
        Step(*T, X2, Y2, false);
        EXPECT_EQ(Selection(*T), (std::vector<int>{3, 1, 7, 2, 7, 2}));
    }
}
