// Rows, marks, the cursor and its anchor, with every emitted signal recorded.
#include "listview_env.h"

namespace listview_test {
namespace {

class selection : public ListTest
{
};

TEST_F(selection, EmptyList)
{
    List.SetSelectedIndex(5, true);
    EXPECT_EQ(List.SelectedIndex, -1);
    List.SelectRange(3, true);
    List.ToggleSelectionAt(3, true);
    List.ApplyShiftSelectionAt(3, true);
    List.bShiftSelectionToggleMode = true;
    List.ApplyShiftSelectionAt(3, true);
    List.bShiftSelectionToggleCurrentBeforeMove = true;
    List.ApplyShiftSelectionAt(3, true);
    EXPECT_EQ(TakeEvents(), (EventList{"sel -1", "sel -1", "sel -1", "sel -1", "sel -1", "sel -1"}));
    List.ToggleAndAdvanceSelection(true);
    EXPECT_TRUE(TakeEvents().empty());
    List.SetAllMarked(true, true);
    EXPECT_EQ(List.SelectedIndex, -1);
    EXPECT_EQ(List.SelectionAnchorIndex, -1);
    EXPECT_EQ(TakeEvents(), (EventList{"sel -1"}));
    EXPECT_FALSE(List.HasMarkedRows());
}

TEST_F(selection, SetRowsRepairsTheCursorAndKeepsTheScroll)
{
    Place(-1.0, 1.0, 1.0, 1.0 - 0.26); // four rows visible
    List.SetRows(MakeRows(10));
    EXPECT_EQ(List.SelectedIndex, 0);
    EXPECT_EQ(List.SelectionAnchorIndex, 0);
    List.SetSelectedIndex(9, false);
    EXPECT_EQ(List.ScrollIndex, 6);
    List.ScrollIndex = 5;
    List.SetRows(MakeRows(7)); // cursor beyond the end: the last row, scrolled into view
    EXPECT_EQ(List.SelectedIndex, 6);
    EXPECT_EQ(List.SelectionAnchorIndex, 6);
    EXPECT_EQ(List.ScrollIndex, 3); // clamped to the new maximum
    List.SetSelectedIndex(3, false);
    List.ScrollIndex = 2;
    List.SetRows(MakeRows(20)); // the scroll position stays where the cursor is visible
    EXPECT_EQ(List.ScrollIndex, 2);
    List.SelectedIndex = -4;
    List.SetRows(MakeRows(20));
    EXPECT_EQ(List.SelectedIndex, 0);
    EXPECT_EQ(List.ScrollIndex, 0);
    List.SetRows({});
    EXPECT_EQ(List.SelectedIndex, -1);
    EXPECT_EQ(List.SelectionAnchorIndex, -1);
    EXPECT_TRUE(TakeEvents().empty()); // rows never signal
}

TEST_F(selection, MarksAcrossRowReplacement)
{
    std::vector<Row> Rows = MakeRows(6);
    Rows[2].bMarked = true;
    List.SetRows(Rows);
    EXPECT_EQ(Marks(), "..x...");
    EXPECT_EQ(List.MarkedPathCache, (std::set<std::string>{"/d/f2"}));
    // SetRows takes the marks of the rows given only.
    List.SetRows(MakeRows(6));
    EXPECT_EQ(Marks(), "......");
    EXPECT_TRUE(List.MarkedPathCache.empty());

    // SetRowsPreserveView also keeps the marks of paths still listed, wherever they moved.
    Place(-1.0, 1.0, 1.0, 1.0 - 0.26);
    List.SetRows(MakeRows(12));
    List.SetSelectedIndex(11, false);
    Rows = MakeRows(12);
    Rows[1].bMarked = Rows[4].bMarked = true;
    List.SetRows(Rows);
    List.ScrollIndex = 3;
    std::vector<Row> Refreshed = MakeRows(12);
    std::swap(Refreshed[4], Refreshed[7]);
    Refreshed[9].bMarked = true; // the caller's own mark stays
    List.SetRowsPreserveView(Refreshed);
    EXPECT_EQ(Marks(), ".x.....x.x..");
    EXPECT_EQ(List.MarkedPathCache, (std::set<std::string>{"/d/f1", "/d/f4", "/d/f9"}));
    EXPECT_EQ(List.ScrollIndex, 3); // not scrolled to the cursor on row 11
    EXPECT_EQ(List.SelectedIndex, 11);
    // A shorter list clamps the scroll position.
    List.SetRowsPreserveView(MakeRows(5));
    EXPECT_EQ(List.ScrollIndex, 1);
    EXPECT_EQ(List.SelectedIndex, 4);
    EXPECT_TRUE(TakeEvents().empty());

    List.HoverIndex = 2;
    List.SelectionAnchorIndex = 3;
    List.ClearRows();
    EXPECT_TRUE(List.Rows.empty());
    EXPECT_TRUE(List.MarkedPathCache.empty());
    EXPECT_EQ(List.SelectedIndex, -1);
    EXPECT_EQ(List.HoverIndex, -1);
    EXPECT_EQ(List.ScrollIndex, 0);
    EXPECT_EQ(List.SelectionAnchorIndex, -1);
    EXPECT_EQ(List.ThumbnailScrollPx, 0.0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(selection, SameRowAgain)
{
    std::vector<Row> Rows = MakeRows(5);
    Rows[1].bMarked = Rows[3].bMarked = true;
    List.SetRows(Rows);
    List.SetSelectedIndex(0, false); // nothing at all
    EXPECT_EQ(Marks(), ".x.x.");
    EXPECT_TRUE(TakeEvents().empty());
    List.SetSelectedIndex(0, true); // an explicit pick drops the marks
    EXPECT_EQ(Marks(), ".....");
    EXPECT_EQ(TakeEvents(), (EventList{"sel 0"}));
    List.SetSelectedIndex(0, true);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 0"}));
    List.bPreserveMarksOnCursorMove = true;
    List.SetRows(Rows);
    List.SetSelectedIndex(0, true); // only the signal
    EXPECT_EQ(Marks(), ".x.x.");
    EXPECT_EQ(TakeEvents(), (EventList{"sel 0"}));
}

TEST_F(selection, MovingTheCursorClearsOrKeepsMarks)
{
    std::vector<Row> Rows = MakeRows(5);
    Rows[1].bMarked = true;
    List.SetRows(Rows);
    List.SetSelectedIndex(3, true);
    EXPECT_EQ(Marks(), ".....");
    EXPECT_EQ(List.SelectionAnchorIndex, 3);
    List.bPreserveMarksOnCursorMove = true;
    List.SetRows(Rows);
    List.SetSelectedIndex(-8, true); // clamped
    EXPECT_EQ(Marks(), ".x...");
    EXPECT_EQ(List.SelectedIndex, 0);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 3", "sel 0"}));
}

TEST_F(selection, RangeAroundAFixedAnchor)
{
    List.SetRows(MakeRows(10));
    List.SetSelectedIndex(3, true);
    List.SelectRange(7, true);
    EXPECT_EQ(Marks(), "...xxxxx..");
    EXPECT_EQ(List.SelectedIndex, 7);
    List.SelectRange(5, true);
    EXPECT_EQ(Marks(), "...xxx....");
    List.SelectRange(1, true);
    EXPECT_EQ(Marks(), ".xxx......");
    EXPECT_EQ(List.SelectedIndex, 1);
    EXPECT_EQ(List.SelectionAnchorIndex, 3);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 3", "sel 7", "sel 5", "sel 1"}));
    // An anchor outside the rows falls back to the cursor, which becomes the anchor.
    List.SelectionAnchorIndex = 40;
    List.SelectRange(99, false);
    EXPECT_EQ(Marks(), ".xxxxxxxxx");
    EXPECT_EQ(List.SelectionAnchorIndex, 1);
    // A toggle sets a new anchor.
    List.ToggleSelectionAt(6, false);
    List.SelectRange(8, false);
    EXPECT_EQ(Marks(), "......xxx.");
}

TEST_F(selection, ParentLinkIsNeverMarked)
{
    List.SetRows(MakeRows(5, true));
    List.SetAllMarked(true, true);
    EXPECT_EQ(Marks(), ".xxxx");
    EXPECT_EQ(List.SelectedIndex, 0);
    List.ClearMarkedRows(true);
    // Insert on it neither marks nor moves.
    List.ToggleAndAdvanceSelection(true);
    EXPECT_EQ(Marks(), ".....");
    EXPECT_EQ(List.SelectedIndex, 0);
    // Ctrl on it only selects it.
    List.SetSelectedIndex(2, false);
    List.ToggleSelectionAt(0, true);
    EXPECT_EQ(Marks(), ".....");
    EXPECT_EQ(List.SelectedIndex, 0);
    // A toggle elsewhere while the cursor is on it does not mark it.
    List.ToggleSelectionAt(3, true);
    EXPECT_EQ(Marks(), "...x.");
    // A range over it skips it.
    List.SetSelectedIndex(2, false);
    List.SelectRange(0, true);
    EXPECT_EQ(Marks(), ".xx..");
    // Leaving it in toggle-current mode does not mark it.
    List.bShiftSelectionToggleMode = List.bShiftSelectionToggleCurrentBeforeMove = true;
    List.SetSelectedIndex(0, false);
    List.ClearMarkedRows(false);
    List.ApplyShiftSelectionAt(1, true);
    EXPECT_EQ(Marks(), ".....");
    EXPECT_EQ(List.SelectedIndex, 1);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 0", "sel 0", "sel 0", "sel 3", "sel 0", "sel 1"}));
}

TEST_F(selection, CtrlToggles)
{
    List.SetRows(MakeRows(6));
    List.SetSelectedIndex(2, false);
    List.ToggleSelectionAt(2, true); // the unmarked cursor row stays unmarked
    EXPECT_EQ(Marks(), "......");
    List.ToggleSelectionAt(4, true); // another row: both marked, the cursor moves
    EXPECT_EQ(Marks(), "..x.x.");
    EXPECT_EQ(List.SelectedIndex, 4);
    EXPECT_EQ(List.SelectionAnchorIndex, 4);
    List.ToggleSelectionAt(2, true);
    EXPECT_EQ(Marks(), "....x.");
    EXPECT_EQ(TakeEvents(), (EventList{"sel 2", "sel 4", "sel 2"}));
    // With no cursor row: that row alone is marked and selected.
    List.SelectedIndex = -1;
    List.ToggleSelectionAt(9, true);
    EXPECT_EQ(Marks(), ".....x");
    EXPECT_EQ(List.SelectedIndex, 5);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 5"}));
}

TEST_F(selection, ShiftModes)
{
    struct Case
    {
        bool bToggle, bCurrentFirst;
        const char* After; // cursor on 1, then Shift to 2, 3 and back to 2
    };
    const Case Cases[] = {{false, false, ".xx..."}, // range from the anchor 1
                          {true, false, ".x.x.."},  // Ctrl-like toggles: 2 unmarked again
                          {true, true, ".xxx.."}};  // each row left is toggled
    for (const Case& C : Cases) {
        List.bShiftSelectionToggleMode = C.bToggle;
        List.bShiftSelectionToggleCurrentBeforeMove = C.bCurrentFirst;
        List.SetRows(MakeRows(6));
        List.SetSelectedIndex(1, false);
        for (int Target : {2, 3, 2})
            List.ApplyShiftSelectionAt(Target, true);
        EXPECT_EQ(Marks(), C.After) << C.bToggle << C.bCurrentFirst;
        EXPECT_EQ(List.SelectedIndex, 2);
        EXPECT_EQ(TakeEvents(), (EventList{"sel 2", "sel 3", "sel 2"}));
    }
}

TEST_F(selection, InsertTogglesAndAdvances)
{
    List.SetRows(MakeRows(3));
    List.ToggleAndAdvanceSelection(true);
    List.ToggleAndAdvanceSelection(true);
    EXPECT_EQ(Marks(), "xx.");
    EXPECT_EQ(List.SelectedIndex, 2);
    List.ToggleAndAdvanceSelection(true); // the last row: toggled, the cursor stays
    List.ToggleAndAdvanceSelection(true);
    EXPECT_EQ(Marks(), "xx.");
    EXPECT_EQ(List.SelectedIndex, 2);
    EXPECT_EQ(List.SelectionAnchorIndex, 2);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 1", "sel 2", "sel 2", "sel 2"}));
    // No cursor counts as row 0.
    List.SelectedIndex = -1;
    List.ToggleAndAdvanceSelection(false);
    EXPECT_EQ(Marks(), ".x.");
    EXPECT_EQ(List.SelectedIndex, 1);
}

TEST_F(selection, SlotsSeeTheFinishedState)
{
    List.SetRows(MakeRows(4));
    std::string Seen;
    List.SignalSelectionChanged.connect([&](int i) {
        Seen = std::to_string(i) + " " + Marks() + " " + std::to_string(List.MarkedPathCache.size());
        if (i == 1)
            List.SetSelectedIndex(3, false); // a slot may call the list again
    });
    List.ToggleSelectionAt(2, true);
    EXPECT_EQ(Seen, "2 x.x. 2");
    List.SetAllMarked(false, true);
    EXPECT_EQ(Seen, "2 .... 0");
    List.SetSelectedIndex(1, true);
    EXPECT_EQ(List.SelectedIndex, 3);
}

TEST_F(selection, LargeListsStayLinear)
{
    // 100,000 rows: each marking operation is one pass, so this runs in well under a second.
    std::vector<Row> Rows = MakeRows(100000);
    List.SetRows(Rows);
    List.SetAllMarked(true, false);
    List.SelectRange(99999, false);
    List.SetRowsPreserveView(Rows);
    EXPECT_EQ(List.MarkedPathCache.size(), 100000u);
    List.ClearMarkedRows(false);
    List.ToggleAndAdvanceSelection(false);
    EXPECT_EQ(List.MarkedPathCache.size(), 1u);
    Rows.front().PathText.clear();
    Rows.front().bMarked = true;
    List.SetRows(Rows);
    EXPECT_EQ(List.MarkedPathCache, (std::set<std::string>{""}));
}

} // namespace
} // namespace listview_test
