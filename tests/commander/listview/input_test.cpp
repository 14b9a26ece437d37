// Keys, clicks, double clicks on the injected clock, the wheel, header clicks and separator
// drags over scripted pointer frames.
#include "listview_env.h"

namespace listview_test {
namespace {

using namespace sdl_compat;

class input : public ListTest
{
protected:
    void SetUp() override
    {
        ListTest::SetUp();
        List.bHasFocus = true;
    }
    // Centre of visible details row r of the list at (-1, 1, 1, 0): 19 rows share 474 px.
    static double RowY(int r) { return 1.0 - 26 * kPx - (r + 0.5) * (474.0 / 19.0) * kPx; }
    bool Key(SDL_Keycode K, bool bShift = false, bool bCtrl = false, bool bAlt = false)
    {
        return List.HandleGlobalKey(static_cast<int>(K), bShift, bCtrl, bAlt);
    }
    void ClickRow(int r, std::uint64_t AtMs)
    {
        gTicks = AtMs;
        List.EventMouseClick(0, 0.0, RowY(r));
        List.EventMouseRelease(0, 0.0, RowY(r));
    }
};

TEST_F(input, KeysReachOnlyAFocusedActiveList)
{
    List.SetRows(MakeRows(5));
    List.bHasFocus = false;
    EXPECT_FALSE(Key(SDLK_DOWN));
    List.bHasFocus = true;
    List.bActive = false;
    EXPECT_FALSE(Key(SDLK_DOWN));
    List.bActive = true;
    List.bVisible = false;
    EXPECT_FALSE(Key(SDLK_DOWN));
    List.bVisible = true;
    EXPECT_FALSE(Key(SDLK_DOWN, false, false, true)); // Alt
    EXPECT_FALSE(Key(SDLK_DELETE));
    EXPECT_FALSE(Key(SDLK_B));
    EXPECT_FALSE(Key(SDLK_KP_5));
    EXPECT_FALSE(Key(SDLK_MINUS)); // zoom keys only in thumbnail mode
    EXPECT_FALSE(Key(SDLK_DOWN, false, true)); // Control with anything but A
    EXPECT_EQ(List.SelectedIndex, 0);
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(input, ControlA)
{
    List.SetRows(MakeRows(4, true));
    EXPECT_FALSE(Key(SDLK_A, false, true));
    EXPECT_EQ(Marks(), "....");
    List.bUseActiveSelectionColor = true;
    EXPECT_TRUE(Key(SDLK_A, false, true));
    EXPECT_EQ(Marks(), ".xxx");
    EXPECT_EQ(TakeEvents(), (EventList{"sel 0"}));
}

TEST_F(input, DetailsTable)
{
    Place(-1.0, 1.0, 1.0, 1.0 - 0.26); // four rows visible
    List.SetRows(MakeRows(10));
    struct Case
    {
        SDL_Keycode Key;
        int From, To;
    };
    const Case Cases[] = {{SDLK_DOWN, 3, 4}, {SDLK_DOWN, 9, 9},     {SDLK_UP, 3, 2},       {SDLK_UP, 0, 0},
                          {SDLK_PAGEDOWN, 3, 7}, {SDLK_PAGEDOWN, 8, 9}, {SDLK_PAGEUP, 6, 2}, {SDLK_PAGEUP, 2, 0},
                          {SDLK_HOME, 6, 0},     {SDLK_END, 2, 9}};
    for (const Case& C : Cases) {
        List.SetSelectedIndex(C.From, false);
        EXPECT_TRUE(Key(C.Key));
        EXPECT_EQ(List.SelectedIndex, C.To) << C.Key << " from " << C.From;
        EXPECT_EQ(TakeEvents(), (EventList{"sel " + std::to_string(C.To)}));
    }
    List.SetSelectedIndex(4, false);
    EXPECT_TRUE(Key(SDLK_RETURN));
    EXPECT_TRUE(Key(SDLK_KP_ENTER));
    EXPECT_TRUE(Key(SDLK_RIGHT));
    EXPECT_TRUE(Key(SDLK_LEFT));
    EXPECT_EQ(TakeEvents(), (EventList{"open 4", "open 4", "open 4", "up 4"}));
}

TEST_F(input, EmptyList)
{
    EXPECT_TRUE(Key(SDLK_DOWN));
    EXPECT_TRUE(Key(SDLK_END));
    EXPECT_TRUE(Key(SDLK_RETURN));
    EXPECT_TRUE(Key(SDLK_INSERT));
    EXPECT_FALSE(Key(SDLK_RIGHT));
    EXPECT_FALSE(Key(SDLK_LEFT));
    EXPECT_EQ(TakeEvents(), (EventList{"sel -1", "sel -1"}));
    // The zoom keys work on an empty thumbnail list and keep the size within 72 .. 768.
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    List.ThumbnailSizePx = 72;
    EXPECT_TRUE(Key(SDLK_LEFTBRACKET));
    EXPECT_EQ(List.ThumbnailSizePx, 72);
    for (SDL_Keycode K : {SDLK_EQUALS, SDLK_RIGHTBRACKET, SDLK_KP_PLUS})
        EXPECT_TRUE(Key(K));
    EXPECT_EQ(List.ThumbnailSizePx, 120);
    for (SDL_Keycode K : {SDLK_MINUS, SDLK_KP_MINUS})
        EXPECT_TRUE(Key(K));
    EXPECT_EQ(List.ThumbnailSizePx, 88);
    EXPECT_TRUE(Key(SDLK_DOWN)); // the details table on an empty thumbnail list
    EXPECT_EQ(TakeEvents(), (EventList{"sel -1"}));
}

TEST_F(input, ThumbnailTable)
{
    Place(-1.0, 1.0, -1.0 + 600 * kPx, 0.0); // four columns, three grid rows visible
    List.SetRows(MakeRows(10));
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    ASSERT_EQ(List.ThumbnailColumnsForWidth(600 * kPx), 4);
    struct Case
    {
        SDL_Keycode Key;
        int From, To;
    };
    const Case Cases[] = {{SDLK_DOWN, 8, 9},     {SDLK_DOWN, 5, 9},     {SDLK_DOWN, 1, 5},   {SDLK_UP, 2, 0},
                          {SDLK_UP, 6, 2},       {SDLK_PAGEDOWN, 1, 9}, {SDLK_PAGEUP, 9, 0}, {SDLK_HOME, 7, 0},
                          {SDLK_END, 0, 9}};
    for (const Case& C : Cases) {
        List.SetSelectedIndex(C.From, false);
        EXPECT_TRUE(Key(C.Key));
        EXPECT_EQ(List.SelectedIndex, C.To) << C.Key << " from " << C.From;
    }
    // Right and Left open and go up; they do not move between cells.
    List.SetSelectedIndex(6, false);
    TakeEvents();
    EXPECT_TRUE(Key(SDLK_RIGHT));
    EXPECT_TRUE(Key(SDLK_LEFT));
    EXPECT_TRUE(Key(SDLK_RETURN));
    EXPECT_EQ(List.SelectedIndex, 6);
    EXPECT_EQ(TakeEvents(), (EventList{"open 6", "up 6", "open 6"}));
}

TEST_F(input, ShiftWithMovementKeys)
{
    List.SetRows(MakeRows(6));
    List.SetSelectedIndex(1, false);
    EXPECT_TRUE(Key(SDLK_DOWN, true));
    EXPECT_EQ(Marks(), "......"); // Shift is ignored without the active flag
    List.bUseActiveSelectionColor = true;
    EXPECT_TRUE(Key(SDLK_DOWN, true));
    EXPECT_TRUE(Key(SDLK_DOWN, true));
    EXPECT_EQ(Marks(), "..xxx.");
    EXPECT_TRUE(Key(SDLK_UP, true));
    EXPECT_EQ(Marks(), "..xx..");
    List.bShiftSelectionToggleMode = List.bShiftSelectionToggleCurrentBeforeMove = true;
    EXPECT_TRUE(Key(SDLK_UP, true)); // toggles the row it leaves
    EXPECT_EQ(Marks(), "..x...");
    EXPECT_EQ(List.SelectedIndex, 2);
}

TEST_F(input, InsertMarksAndAdvances)
{
    List.SetRows(MakeRows(3, true));
    EXPECT_TRUE(Key(SDLK_INSERT)); // on the parent link: nothing, but consumed
    EXPECT_EQ(List.SelectedIndex, 0);
    List.SetSelectedIndex(2, false);
    EXPECT_TRUE(Key(SDLK_INSERT)); // the last row: toggled, the cursor stays
    EXPECT_EQ(Marks(), "..x");
    EXPECT_EQ(List.SelectedIndex, 2);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 2"}));
}

TEST_F(input, DoubleClickOnTheInjectedClock)
{
    List.SetRows(MakeRows(5));
    ClickRow(2, 1000);
    ClickRow(2, 1350); // 350 ms: opens
    ClickRow(2, 1700); // 350 ms after the second: opens again
    ClickRow(2, 2051); // 351 ms: does not
    ClickRow(3, 2100); // another row never opens
    ClickRow(2, 2150);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 2", "sel 2", "open 2", "sel 2", "open 2", "sel 2", "sel 3", "sel 2"}));
    EXPECT_EQ(List.LastClickIndex, 2);
    EXPECT_EQ(List.LastClickMs, 2150u);
    // A clock that went back is no double click.
    ClickRow(2, 100);
    EXPECT_EQ(TakeEvents(), (EventList{"sel 2"}));
    EXPECT_FALSE(App.Focus.empty()); // the base handler focused the list
}

TEST_F(input, ModifiedClicks)
{
    struct Case
    {
        bool bActiveFlag;
        SDL_Keymod Mods;
        const char* Marks;
        int Cursor;
    };
    // Cursor on row 1, then a click on row 3.
    const Case Cases[] = {{false, SDL_KMOD_LCTRL, "......", 3},
                          {false, SDL_KMOD_RSHIFT, "......", 3},
                          {true, SDL_KMOD_LCTRL, ".x.x..", 3},
                          {true, SDL_KMOD_LSHIFT, ".xxx..", 3},
                          {true, static_cast<SDL_Keymod>(SDL_KMOD_CTRL | SDL_KMOD_SHIFT), ".x.x..", 3},
                          {true, SDL_KMOD_NONE, "......", 3}};
    for (const Case& C : Cases) {
        List.bUseActiveSelectionColor = C.bActiveFlag;
        List.SetRows(MakeRows(6));
        List.SetSelectedIndex(1, false);
        SDL_SetModState(C.Mods);
        ClickRow(3, 5000);
        EXPECT_EQ(Marks(), C.Marks) << C.bActiveFlag << " " << C.Mods;
        EXPECT_EQ(List.SelectedIndex, C.Cursor);
        SDL_SetModState(SDL_KMOD_NONE);
        gTicks += 10000;
    }
}

TEST_F(input, ClicksOutsideRows)
{
    List.SetRows(MakeRows(2));
    List.EventMouseClick(0, 0.0, RowY(5)); // below the last row
    List.EventMouseClick(2, 0.0, RowY(5));
    List.EventMouseClick(1, 0.0, RowY(0)); // middle button
    EXPECT_EQ(List.SelectedIndex, 0);
    EXPECT_TRUE(App.Focus.empty());
    EXPECT_TRUE(TakeEvents().empty());
}

TEST_F(input, RightClickSelectsBeforeTheContextRequest)
{
    std::vector<Row> Rows = MakeRows(6);
    Rows[0].bMarked = true;
    List.SetRows(Rows);
    List.SignalRowContextRequested.connect(
        [this](int, int, double, double) { Events.push_back("marks " + Marks()); });
    List.EventMouseClick(2, 0.7, RowY(4)); // Date: from (0.48 + 0.12 + 0.13) / 0.93 of the width
    EXPECT_EQ(TakeEvents(), (EventList{"sel 4", "context 4 3", "marks ......"}));
    // Marks survive with bPreserveMarksOnCursorMove.
    List.bPreserveMarksOnCursorMove = true;
    List.SetRows(Rows);
    List.EventMouseClick(2, -0.9, RowY(2));
    EXPECT_EQ(TakeEvents(), (EventList{"sel 2", "context 2 0", "marks x....."}));
}

TEST_F(input, WheelSteps)
{
    Place(-1.0, 1.0, 1.0, 1.0 - 0.26); // four rows visible
    List.SetRows(MakeRows(20));
    List.EventMouseClick(4, 0.0, 0.9);
    EXPECT_EQ(List.ScrollIndex, 3);
    List.MouseWheelRows = 0; // acts as one row
    List.EventMouseClick(4, 0.0, 0.9);
    EXPECT_EQ(List.ScrollIndex, 4);
    List.MouseWheelRows = 1 << 30;
    List.EventMouseClick(4, 0.0, 0.9);
    EXPECT_EQ(List.ScrollIndex, 16);
    List.EventMouseClick(3, 0.0, 0.9);
    EXPECT_EQ(List.ScrollIndex, 0);
    EXPECT_EQ(List.SelectedIndex, 0); // the selection does not move
    // Thumbnails: max(0.28 * 130, 24) = 36.4 px per step.
    List.SetViewMode(DIVazaduvudListView::ViewThumbnails);
    List.EventMouseClick(4, 0.0, 0.9);
    EXPECT_NEAR(List.ThumbnailScrollPx, 36.4, 1e-9);
    List.EventMouseClick(4, 0.0, 0.9);
    List.EventMouseClick(3, 0.0, 0.9);
    EXPECT_NEAR(List.ThumbnailScrollPx, 36.4, 1e-9);
    EXPECT_TRUE(TakeEvents().empty());
    EXPECT_TRUE(App.Focus.empty());
}

TEST_F(input, HeaderClick)
{
    List.SetRows(MakeRows(3));
    List.EventMouseClick(0, 0.4, 1.0 - 10 * kPx); // Size: 0.6 / 0.93 .. 0.73 / 0.93 of the width
    EXPECT_EQ(TakeEvents(), (EventList{"header 2"}));
    EXPECT_EQ(List.SortColumn, 0); // the owner sorts and moves the arrow
    EXPECT_EQ(List.SelectedIndex, 0);
}

TEST_F(input, SeparatorDragEndsOnTheNextFrameAfterARelease)
{
    List.SetRows(MakeRows(3));
    const double HeaderY = 1.0 - 10 * kPx;
    const double Edge = -1.0 + 0.48 / 0.93 * 2.0;
    const auto Before = List.GetColumnFractions();
    // Hovering the separator claims the resize cursor and marks the event processed.
    Frame(Edge + 3 * kPx, HeaderY, false);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorResizeLeft);
    EXPECT_TRUE(App.IsChildWindowCursorClaimed());
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_EQ(List.HoverIndex, -1); // the header is no row

    List.EventMouseClick(0, Edge + 3 * kPx, HeaderY);
    EXPECT_TRUE(List.bDraggingSeparator);
    EXPECT_EQ(List.DragSeparatorIndex, 0);
    EXPECT_TRUE(TakeEvents().empty()); // no header click
    Frame(0.0, 0.5, true);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorResizeLeft);
    EXPECT_TRUE(App.IsChildWindowProcessed());
    auto During = List.GetColumnFractions();
    EXPECT_NEAR((During[0] / 0.93) * 2.0 - 1.0, 0.0, 1e-12);
    EXPECT_NEAR(During[0] + During[1], Before[0] + Before[1], 1e-12);
    // Outside the list the drag goes on, and the release there is not seen by the list.
    Frame(0.1, -0.5, true);
    EXPECT_NEAR(List.GetColumnFractions()[0] / 0.93 * 2.0 - 1.0, 0.1, 1e-12);
    Frame(0.6, -0.5, false);
    EXPECT_FALSE(List.bDraggingSeparator);
    EXPECT_EQ(List.DragSeparatorIndex, -1);
    EXPECT_FALSE(App.IsChildWindowProcessed());
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorDefault);
    const auto After = List.GetColumnFractions();
    Frame(0.9, 0.5, true);
    EXPECT_EQ(List.GetColumnFractions(), After);
    // A release over the list ends a drag at once.
    const double SizeEdge = -1.0 + (0.48 + 0.12 + 0.13) / 0.93 * 2.0;
    List.EventMouseClick(0, SizeEdge, HeaderY);
    ASSERT_TRUE(List.bDraggingSeparator);
    EXPECT_EQ(List.DragSeparatorIndex, 2);
    List.EventMouseRelease(0, SizeEdge, HeaderY);
    EXPECT_FALSE(List.bDraggingSeparator);
}

TEST_F(input, HoverAndPointerOut)
{
    List.SetRows(MakeRows(3));
    Frame(0.0, RowY(1), false);
    EXPECT_EQ(List.HoverIndex, 1);
    EXPECT_TRUE(List.bHasMouseOver);
    EXPECT_FALSE(App.IsChildWindowProcessed());
    Frame(0.0, RowY(2), true); // the left button held over the list
    EXPECT_TRUE(App.IsChildWindowProcessed());
    EXPECT_FALSE(App.IsChildWindowCursorClaimed());
    Frame(0.0, RowY(7), false);
    EXPECT_EQ(List.HoverIndex, -1);
    Frame(0.0, RowY(0), false);
    Frame(0.0, -0.5, false);
    EXPECT_EQ(List.HoverIndex, -1);
    Frame(0.0, RowY(0), false);
    List.EventMouseOut();
    EXPECT_EQ(List.HoverIndex, -1);
    EXPECT_FALSE(List.bHasMouseOver);
    // An inactive list does no pointer work.
    List.bActive = false;
    Frame(0.0, RowY(1), false);
    EXPECT_EQ(List.HoverIndex, -1);
}

TEST_F(input, FramesMoveTheListWithAHeldBar)
{
    GLScrollBarV Bar;
    List.AttachScrollBar(&Bar);
    Place(-1.0, 1.0, 1.0, 1.0 - 0.26);
    List.SetRows(MakeRows(10));
    Bar.bDragging = true;
    Bar.Value = 0.0;
    Frame(0.0, -0.5, false);
    EXPECT_EQ(List.ScrollIndex, 6);
    Bar.bDragging = false;
    List.ScrollIndex = 0;
    Frame(0.0, -0.5, false);
    EXPECT_EQ(Bar.Value, 1.0);
}

} // namespace
} // namespace listview_test
