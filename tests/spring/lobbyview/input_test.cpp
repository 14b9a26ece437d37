// The lobby view's pointer handling with scripted frames against hits and rectangles placed by
// the test (the pages that normally record them come later): the modal's filter while drags go
// on, the chat context menu and its clipboard rows, right presses on links and lines, column
// and split drags, wheel steps, thumb drags and jumps, the frame-rate hold on the stepped
// clock, double clicks, the link cursor, the pointer-processed mark, link opening, and the
// dispatch of every action.
#include <functional>
#include <string>
#include <vector>

#include "lobbyview_fixture.h"

namespace {

using namespace lobbyview_test;

// Drives the view with placed geometry: a test sets rectangles and scroll limits, calls Redraw so
// one Render fills the hit list without losing them, adds its own hits with AddHit, then feeds
// pointer states through Frame or Click and reads the view's and window's fields. The order
// matters, because the hits left after a Redraw are those of that Render, so a hit added earlier
// is gone. Buttons are numbered 0 left, 1 middle, 2 right, 3 wheel up and 4 wheel down, and a
// Frame without a button list is a release or plain hover. Time comes from gLobbyWinTicks in
// milliseconds, which a test moves by hand.
class input : public LobbyViewTest
{
protected:
    void SetUp() override
    {
        LobbyViewTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so without this
        // check the lines below would go on with a fixture that is half built.
        if (HasFatalFailure())
            return;
        // Links end up in Opened instead of a browser, so a test can check both that a link opened
        // and that none did.
        Window->OnOpenUrlInBrowser = [this](const std::string& Url) { Opened.push_back(Url); };
        Draw();
    }
    void RegisterChatLines()
    {
        View->SelectableChatLines = {{0, -0.5, 0.50, 0.9, 0.45, -0.5, "first line"},
                                     {1, -0.5, 0.44, 0.9, 0.39, -0.5, "see https://a.example now"}};
    }
    // Redraws the frame, so the hits are those of one Render plus what the test adds. The
    // Chat, Battles and Downloads pages lay their areas, bars and lines out anew from the
    // lobby state each frame; the ones the test placed by hand are put back.
    void Redraw()
    {
        // Saves the placed values, draws, and writes them back through the same pointers. A
        // rectangle or counter of these pages that a new test places by hand must be added to one
        // of the two lists, or the draw replaces it with the page's own layout.
        SpringLobbyView& V = *View;
        double* const Places[] = {&V.MainChatX1, &V.MainChatYTop, &V.MainChatX2, &V.MainChatYBottom,
                                  &V.MainChatScrollX1, &V.MainChatScrollX2, &V.MainChatScrollTrackTop,
                                  &V.MainChatScrollTrackBottom, &V.MainChatScrollThumbTop, &V.MainChatScrollThumbBottom,
                                  &V.ChatChannelListX1, &V.ChatChannelListX2, &V.ChatChannelListYTop,
                                  &V.ChatChannelListYBottom, &V.ChatChannelScrollX1, &V.ChatChannelScrollX2,
                                  &V.ChatChannelScrollTrackTop, &V.ChatChannelScrollTrackBottom,
                                  &V.ChatChannelScrollThumbTop, &V.ChatChannelScrollThumbBottom,
                                  &V.BattleTableX1, &V.BattleTableX2, &V.BattleTableYTop, &V.BattleTableYBottom,
                                  &V.BattleHeaderYTop, &V.BattleHeaderYBottom, &V.BattleColumnSplitX[0],
                                  &V.BattleColumnSplitX[1], &V.BattleColumnSplitX[2], &V.BattleColumnSplitX[3],
                                  &V.BattleColumnSplitX[4], &V.BattleColumnSplitX[5], &V.DownloadListX1,
                                  &V.DownloadListYTop, &V.DownloadListX2, &V.DownloadListYBottom, &V.DownloadScrollX1,
                                  &V.DownloadScrollX2, &V.DownloadScrollTrackTop, &V.DownloadScrollTrackBottom,
                                  &V.DownloadScrollThumbTop, &V.DownloadScrollThumbBottom};
        // The limits are kept along with the positions: a maximum recomputed from the lobby state
        // would clamp the scroll steps that the tests expect.
        int* const Counts[] = {&V.MainChatScrollLines, &V.MainChatMaxScrollLines, &V.ChatChannelScrollRows,
                               &V.ChatChannelMaxScrollRows, &V.NextSelectableChatLineId, &V.DownloadScrollRows,
                               &V.DownloadMaxScrollRows};
        std::vector<double> PlacedAt;
        std::vector<int> Counted;
        for (double* Place : Places)
            PlacedAt.push_back(*Place);
        for (int* Count : Counts)
            Counted.push_back(*Count);
        // A copy, not a reference, since the draw lays the lines out anew in the same vector.
        const std::vector<SpringLobbyView::SelectableChatLine> Lines = V.SelectableChatLines;
        Draw();
        for (std::size_t k = 0; k < std::size(Places); ++k)
            *Places[k] = PlacedAt[k];
        for (std::size_t k = 0; k < std::size(Counts); ++k)
            *Counts[k] = Counted[k];
        V.SelectableChatLines = Lines;
    }
    // The chat page with both lines in its area and a link over "https://a.example" of the
    // lower line (bytes 4 to 21).
    void ShowChatWithLink()
    {
        // The link's hit comes last, after Redraw, because a draw rebuilds the hit list. The lines
        // themselves can be registered first, as Redraw puts them back.
        RegisterChatLines();
        Window->ActiveTab = 2;
        View->MainChatX1 = -0.5, View->MainChatYTop = 0.5, View->MainChatX2 = 0.9, View->MainChatYBottom = 0.39;
        Redraw();
        AddHit(Action::OpenUrl, -0.5 + 4 / 64.0, 0.44, -0.5 + 21 / 64.0, 0.39, 0, "https://a.example");
    }

    // Links opened so far, oldest first; DispatchTable empties it before each row.
    std::vector<std::string> Opened;
};

TEST_F(input, ModalPassesOnlyItsButtonsWhileDragsGoOn)
{
    Window->ModalVisible = true;
    Window->ModalMessage = "map download failed";
    // The split drag lives only in transform mode; without this the first frame would end it and
    // the ratio would not move.
    App.bAllowTransformEdit = true;
    View->RoomSplitLayoutTop = 0.5, View->RoomSplitLayoutBottom = -0.5;
    // The drag is set going by hand, as if it had been grabbed before the modal appeared.
    View->RoomSplitDragging = true;
    Window->ActiveTab = 3;
    Redraw();
    // Taken from a draw with the modal already up, so the tabs are still in the hit list. The
    // later click on one therefore tests the modal's filter, not a missing hit.
    const std::vector<Hit> Tabs = HitsOf(Action::Tab);
    ASSERT_EQ(Tabs.size(), 8u);

    // A split drag that began before goes on under the modal.
    Frame(0.0, 0.45, {0});
    Frame(0.0, 0.4, {0});
    // The ratio is the pointer's height within the layout: (0.4 + 0.5) / 1.0 = 0.9, held to the
    // upper limit of 0.7.
    EXPECT_DOUBLE_EQ(View->RoomChatSplitRatio, 0.7);
    // A frame without the button is the release that ends the drag. It has to come before the
    // clicks below, so that they count as new presses.
    Frame(0.0, 0.0);
    EXPECT_FALSE(View->RoomSplitDragging);

    // A tab under the dimmed area does nothing.
    Click((Tabs[5].X1 + Tabs[5].X2) / 2, (Tabs[5].YTop + Tabs[5].YBottom) / 2);
    EXPECT_EQ(Window->ActiveTab, 3);
    EXPECT_TRUE(Window->ModalVisible);

    // The modal's own button is found by its hit, so the test does not depend on where the box is
    // drawn.
    const std::vector<Hit> Ok = HitsOf(Action::CloseModal);
    ASSERT_EQ(Ok.size(), 1u);
    Click((Ok[0].X1 + Ok[0].X2) / 2, (Ok[0].YTop + Ok[0].YBottom) / 2);
    EXPECT_FALSE(Window->ModalVisible);
}

TEST_F(input, ContextMenuRowsCopyIntoTheClipboard)
{
    // A reference to the live list: later copies show up in it without another call.
    std::vector<std::string>& Copied = CaptureClipboard();
    RegisterChatLines();
    View->BeginChatSelection(1, 4);
    View->UpdateChatSelection(1, 9);
    View->ChatContextMenuOpen = true;
    View->ChatContextMenuX = 0.0, View->ChatContextMenuY = 0.0;
    View->ChatContextLink = "https://a.example";
    // Draws only the menu, which adds its rows to the hits on top of what is there. A full Redraw
    // is not needed, and the rows stay in the hit list for the later clicks when the menu is
    // merely marked open again.
    View->DrawChatContextMenu();
    ASSERT_EQ(HitsOf(Action::CopyChatLink).size(), 1u);

    // The menu hangs down from its corner at (0, 0): y -0.07 falls in the link row and y -0.02 in
    // the selection row above it.
    Click(0.05, -0.07);
    EXPECT_EQ(Copied, (std::vector<std::string>{"https://a.example"}));
    EXPECT_FALSE(View->ChatContextMenuOpen);

    View->ChatContextMenuOpen = true;
    Click(0.05, -0.02);
    EXPECT_EQ(Copied.back(), "https");
    EXPECT_FALSE(View->ChatContextMenuOpen);

    // A press elsewhere only closes the menu.
    View->ChatContextMenuOpen = true;
    Click(-0.9, -0.9);
    EXPECT_FALSE(View->ChatContextMenuOpen);
    // Still the two copies from before, so the closing press copied nothing.
    EXPECT_EQ(Copied.size(), 2u);
}

TEST_F(input, RightPressOnALinkSelectsItsLineAndOpensTheMenu)
{
    ShowChatWithLink();

    Click(-0.5 + 6 / 64.0, 0.41, 2);
    EXPECT_TRUE(View->IsChatLineSelected(1));
    EXPECT_FALSE(View->IsChatLineSelected(0));
    EXPECT_TRUE(View->ChatContextMenuOpen);
    EXPECT_EQ(View->ChatContextLink, "https://a.example");
    EXPECT_DOUBLE_EQ(View->ChatContextMenuX, -0.5 + 6 / 64.0);
    EXPECT_DOUBLE_EQ(View->ChatContextMenuY, 0.41);
    // A right press selects the line but starts no drag, so moving the pointer to the menu does
    // not stretch the selection.
    EXPECT_FALSE(View->ChatSelecting);
    EXPECT_TRUE(Opened.empty());

    // On a line already selected the selection stays as it was.
    View->BeginChatSelection(0, 2);
    View->UpdateChatSelection(1, 3);
    Click(-0.5 + 10 / 64.0, 0.41, 2);
    EXPECT_EQ(View->ChatSelectionAnchor, 0);
    EXPECT_EQ(View->ChatSelectionAnchorChar, 2);
    EXPECT_TRUE(View->ChatContextMenuOpen);

    // A right press on a plain chat line opens the menu without a link.
    View->ClearChatSelection();
    Click(-0.2, 0.47, 2);
    EXPECT_TRUE(View->IsChatLineSelected(0));
    EXPECT_TRUE(View->ChatContextMenuOpen);
    EXPECT_TRUE(View->ChatContextLink.empty());
}

TEST_F(input, LeftDragSelectsLinesAndALinkOpensOnAPress)
{
    ShowChatWithLink();

    Frame(-0.5 + 2 / 64.0, 0.47, {0});
    EXPECT_TRUE(View->ChatSelecting);
    // Character 3 is the space just before the link, which starts at character 4.
    Frame(-0.5 + 3 / 64.0, 0.41, {0});
    Frame(-0.5 + 3 / 64.0, 0.41);
    EXPECT_FALSE(View->ChatSelecting);
    EXPECT_EQ(View->SelectedChatText(), "rst line\nsee");
    EXPECT_TRUE(Opened.empty()) << "the drag ended on the line, not on the link";

    // Character 8 is inside the link, so this press opens it.
    Click(-0.5 + 8 / 64.0, 0.41);
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://a.example"}));

    // Between the lines a press clears the selection.
    Click(0.0, 0.445);
    EXPECT_FALSE(View->IsChatLineSelected(0));
}

TEST_F(input, ColumnDragsKeepTheMinimumAndTheSum)
{
    Window->SetActiveTab(3);
    View->BattleTableX1 = -0.8, View->BattleTableX2 = 0.8, View->BattleTableYTop = 0.5, View->BattleTableYBottom = -0.5;
    View->BattleHeaderYTop = 0.6, View->BattleHeaderYBottom = 0.5;
    // Widths are fractions of the table and sum to 1, so a boundary is the left edge plus the
    // widths up to it times the table's 1.6. Entry i is the right edge of column i.
    double Split = -0.8;
    for (int i = 0; i < 6; ++i) {
        Split += View->BattleColumnWidths[i] * 1.6;
        View->BattleColumnSplitX[i] = Split;
    }
    Redraw();
    const auto Sum = [this] {
        double Total = 0.0;
        for (const double W : View->BattleColumnWidths)
            Total += W;
        return Total;
    };
    // A drag moves width between the two columns beside the boundary, so their sum is the quantity
    // to hold on to. It is read before the first drag.
    const double Pair = View->BattleColumnWidths[1] + View->BattleColumnWidths[2];

    // Column 1's right boundary: dragged far left, then far right.
    Frame(View->BattleColumnSplitX[1] + 0.005, 0.55, {0});
    ASSERT_TRUE(View->BattleColumnDragging);
    EXPECT_EQ(View->BattleColumnDragIndex, 1);
    // y 0.0 is far below the header: once grabbed, the boundary follows x alone. Column 1 stops at
    // the minimum of 0.045 and column 2 takes the rest of the pair.
    Frame(-1.0, 0.0, {0});
    EXPECT_DOUBLE_EQ(View->BattleColumnWidths[1], 0.045);
    EXPECT_NEAR(View->BattleColumnWidths[2], Pair - 0.045, 1e-12);
    // The mirror case: now column 2 is held at 0.045, which caps column 1 at the pair's sum less
    // 0.045.
    Frame(1.0, 0.0, {0});
    EXPECT_NEAR(View->BattleColumnWidths[1], Pair - 0.045, 1e-12);
    EXPECT_NEAR(View->BattleColumnWidths[2], 0.045, 1e-12);
    // The columns outside the pair kept their widths too, so the table is still exactly full.
    EXPECT_NEAR(Sum(), 1.0, 1e-12);
    Frame(1.0, 0.0);
    EXPECT_FALSE(View->BattleColumnDragging);
    EXPECT_EQ(View->BattleColumnDragIndex, -1);

    // Without transform mode a press in the rows grabs nothing; with it, it does.
    Frame(View->BattleColumnSplitX[3], 0.0, {0});
    EXPECT_FALSE(View->BattleColumnDragging);
    // Releases the button, since a drag starts on a new press and not on a button that is already
    // down.
    Frame(View->BattleColumnSplitX[3], 0.0);
    App.bAllowTransformEdit = true;
    Frame(View->BattleColumnSplitX[3], 0.0, {0});
    EXPECT_TRUE(View->BattleColumnDragging);
    EXPECT_EQ(View->BattleColumnDragIndex, 3);
}

TEST_F(input, RoomSplitMovesOnlyInTransformModeWithinItsRange)
{
    Window->SetActiveTab(4);
    View->RoomSplitX1 = -0.01, View->RoomSplitYTop = 0.5, View->RoomSplitX2 = 0.01, View->RoomSplitYBottom = -0.5;
    View->RoomSplitLayoutTop = 0.5, View->RoomSplitLayoutBottom = -0.5;
    // Drawn once with the split placed, before transform mode is switched on; the same geometry
    // then serves both the refused and the accepted press.
    Redraw();
    Frame(0.0, 0.1, {0});
    EXPECT_FALSE(View->RoomSplitDragging);
    Frame(0.0, 0.1);

    App.bAllowTransformEdit = true;
    Frame(0.0, 0.1, {0});
    ASSERT_TRUE(View->RoomSplitDragging);
    Frame(0.0, 0.1, {0});
    // (0.1 + 0.5) / 1.0 = 0.6, inside the range, so it is taken as it is.
    EXPECT_DOUBLE_EQ(View->RoomChatSplitRatio, 0.6);
    Frame(0.0, 0.9, {0});
    // y 0.9 is above the layout and would give 1.4; the ratio stops at 0.7. Likewise y -0.9 would
    // give -0.4 and stops at 0.3.
    EXPECT_DOUBLE_EQ(View->RoomChatSplitRatio, 0.7);
    Frame(0.0, -0.9, {0});
    EXPECT_DOUBLE_EQ(View->RoomChatSplitRatio, 0.3);
    // Leaving transform mode ends the drag.
    App.bAllowTransformEdit = false;
    // The button is still down at y 0.0, which would give 0.5. The ratio staying at 0.3 shows that
    // the drag ended before this position was applied.
    Frame(0.0, 0.0, {0});
    EXPECT_FALSE(View->RoomSplitDragging);
    EXPECT_DOUBLE_EQ(View->RoomChatSplitRatio, 0.3);
}

TEST_F(input, WheelStepsByPage)
{
    View->RoomChatX1 = -0.9, View->RoomChatYTop = 0.9, View->RoomChatX2 = 0.0, View->RoomChatYBottom = 0.0;
    View->RoomPlayerListX1 = 0.1, View->RoomPlayerListYTop = 0.9, View->RoomPlayerListX2 = 0.9, View->RoomPlayerListYBottom = 0.0;
    View->ChatChannelListX1 = -0.9, View->ChatChannelListYTop = 0.9, View->ChatChannelListX2 = -0.5, View->ChatChannelListYBottom = 0.0;
    View->MainChatX1 = -0.4, View->MainChatYTop = 0.9, View->MainChatX2 = 0.9, View->MainChatYBottom = 0.0;
    View->DownloadListX1 = -0.9, View->DownloadListYTop = 0.9, View->DownloadListX2 = 0.8, View->DownloadListYBottom = 0.0;
    View->DownloadScrollX1 = 0.82, View->DownloadScrollX2 = 0.86;
    // One limit of 20 for all five lists, so the clamped rows of the table are easy to work out.
    View->RoomChatMaxScrollLines = View->RoomPlayerMaxScrollRows = View->ChatChannelMaxScrollRows = 20;
    View->MainChatMaxScrollLines = View->DownloadMaxScrollRows = 20;
    struct Case
    {
        int Tab;
        double X, Y;
        int Wheel; // 3 up, 4 down
        // Points straight at the view's counter, so that one loop can set and check five different
        // lists.
        int* Position;
        int Start, Expected;
        int Notches = 1; // arrived together in the frame
    };
    // A notch is 3 lines or rows in the chats and the player list, 4 in the channel list and 5 in
    // the downloads. Chats count from the newest line, so wheel up adds; the other lists count
    // from the top, so wheel up subtracts. Notches of one frame add up before the clamp: 10
    // notches from 5 would reach 35 and stop at 20.
    const Case Cases[] = {
        {4, -0.5, 0.5, 3, &View->RoomChatScrollLines, 5, 8},
        {4, -0.5, 0.5, 4, &View->RoomChatScrollLines, 5, 2},
        {4, -0.5, 0.5, 4, &View->RoomChatScrollLines, 1, 0},
        {4, 0.5, 0.5, 3, &View->RoomPlayerScrollRows, 5, 2},
        {4, 0.5, 0.5, 4, &View->RoomPlayerScrollRows, 19, 20},
        {2, -0.7, 0.5, 3, &View->ChatChannelScrollRows, 5, 1},
        {2, -0.7, 0.5, 4, &View->ChatChannelScrollRows, 5, 9},
        {2, 0.5, 0.5, 3, &View->MainChatScrollLines, 5, 8},
        {2, 0.5, 0.5, 4, &View->MainChatScrollLines, 5, 2},
        {6, 0.0, 0.5, 3, &View->DownloadScrollRows, 7, 2},
        {6, 0.84, 0.5, 4, &View->DownloadScrollRows, 7, 12},
        {6, 0.0, -0.5, 4, &View->DownloadScrollRows, 7, 7},
        {4, -0.5, 0.5, 3, &View->RoomChatScrollLines, 5, 14, 3},
        {4, -0.5, 0.5, 3, &View->RoomChatScrollLines, 5, 20, 10},
        {4, 0.5, 0.5, 4, &View->RoomPlayerScrollRows, 5, 11, 2},
        {2, -0.7, 0.5, 3, &View->ChatChannelScrollRows, 9, 1, 2},
        {2, 0.5, 0.5, 4, &View->MainChatScrollLines, 10, 1, 3},
        {6, 0.0, 0.5, 4, &View->DownloadScrollRows, 2, 17, 3},
    };
    for (const Case& C : Cases) {
        Window->ActiveTab = C.Tab;
        // The page is drawn for the new tab before the start value is written, so the row begins
        // from exactly the position it names.
        Redraw();
        *C.Position = C.Start;
        View->DropdownOpen = true;
        Notches(C.X, C.Y, C.Wheel, C.Notches);
        EXPECT_EQ(*C.Position, C.Expected) << "tab " << C.Tab << " at " << C.X << "," << C.Y << ", " << C.Notches;
        // The one row whose position does not change points at y -0.5, below the download list.
        // There the dropdown has to stay open.
        EXPECT_EQ(View->DropdownOpen, C.Expected == C.Start) << "a scroll closes the dropdown";
        // Lets the wheel go, so that the next row's notches arrive as new ones.
        Frame(C.X, C.Y);
    }
    // Chat scrolling reports damage for the chat area.
    Window->ActiveTab = 2;
    Redraw();
    Frame(0.5, 0.5, {3});
    const std::vector<RendCall> Damage = Rend.CallsNamed("invalidateRectNDC");
    ASSERT_EQ(Damage.size(), 1u);
    EXPECT_EQ(Damage[0].Args, (std::vector<float>{-0.4f, 0.9f, 0.9f, 0.0f}));
}

TEST_F(input, ThumbPressesJumpAndDrag)
{
    Window->SetActiveTab(2);
    View->MainChatScrollX1 = 0.8, View->MainChatScrollX2 = 0.84;
    View->MainChatScrollTrackTop = 0.5, View->MainChatScrollTrackBottom = -0.5;
    View->MainChatScrollThumbTop = -0.4, View->MainChatScrollThumbBottom = -0.5;
    View->MainChatMaxScrollLines = 10;
    View->ChatChannelScrollX1 = -0.9, View->ChatChannelScrollX2 = -0.86;
    View->ChatChannelScrollTrackTop = 0.5, View->ChatChannelScrollTrackBottom = -0.5;
    View->ChatChannelScrollThumbTop = 0.5, View->ChatChannelScrollThumbBottom = 0.4;
    View->ChatChannelMaxScrollRows = 10;
    Redraw();

    // Off the thumb the thumb centres on the pointer: a top at 0.05 is half way.
    Click(0.82, 0.0);
    EXPECT_EQ(View->MainChatScrollLines, 5);
    EXPECT_FALSE(View->MainChatScrollDragging);
    Click(-0.88, 0.0);
    EXPECT_EQ(View->ChatChannelScrollRows, 5) << "rows count from the top: 0.45 of 0.9 travel";

    // On the thumb it is grabbed and follows with its offset.
    Frame(0.82, -0.45, {0});
    ASSERT_TRUE(View->MainChatScrollDragging);
    EXPECT_NEAR(View->MainChatScrollDragOffset, 0.05, 1e-12);
    // The top goes to 0.45 + 0.05 = 0.5, the end of the track, which is the full 10 lines.
    Frame(0.82, 0.45, {0});
    EXPECT_EQ(View->MainChatScrollLines, 10);
    // The frame changes nothing but does not end the drag either: the next one goes on with the
    // same offset.
    Frame(0.0, -2.0, {0});
    EXPECT_EQ(View->MainChatScrollLines, 10) << "outside the view the pointer is not processed";
    Frame(0.82, -0.3, {0});
    // 0.15 / 0.9 of 10 lines is 1.67, rounded to 2.
    EXPECT_EQ(View->MainChatScrollLines, 2) << "a top at -0.25: 0.15 of 0.9";
    Frame(0.82, -0.3);
    EXPECT_FALSE(View->MainChatScrollDragging);

    // A bar without anything to scroll takes no part.
    View->MainChatMaxScrollLines = 0;
    View->MainChatScrollLines = 0;
    Click(0.82, 0.3);
    EXPECT_EQ(View->MainChatScrollLines, 0);
}

// One press counts as a hold for as long as the button stays down. The first step comes at once,
// the second 350 ms later, and the following ones 60 ms after the step before.
TEST_F(input, RateHoldStepsAtThePressAfter350MsAndEvery60Ms)
{
    AddHit(Action::RateUp, 0.5, -0.5, 0.6, -0.6);
    AddHit(Action::RateDown, 0.3, -0.5, 0.4, -0.6);
    Root.Rate = 60.0f;
    struct Step
    {
        std::uint64_t Ms;
        double X;
        bool bDown;
        float Rate;
    };
    // The step at 100351 makes the next one due at 100411, so 100410 is too early and 100412 is
    // not. From 100600 the pointer is over the other button: the hold belongs to the button first
    // pressed, so the rate moves neither up nor down. Back at 100950 it steps once, without
    // catching up on the time away, and 100960 is again too early.
    const Step Steps[] = {
        {100000, 0.55, true, 61}, {100349, 0.55, true, 61}, {100351, 0.55, true, 62}, {100410, 0.55, true, 62},
        {100412, 0.55, true, 63}, {100473, 0.55, true, 64}, {100600, 0.35, true, 64}, {100900, 0.35, true, 64},
        {100950, 0.55, true, 65}, {100960, 0.55, true, 65}, {101000, 0.55, false, 65}, {101500, 0.55, false, 65},
    };
    for (const Step& S : Steps) {
        gLobbyWinTicks = S.Ms;
        Frame(S.X, -0.55, S.bDown ? std::initializer_list<int>{0} : std::initializer_list<int>{});
        EXPECT_EQ(Root.Rate, S.Rate) << S.Ms;
    }
    // Letting go clears both the action and its due time, so the frame at 101500 with the pointer
    // still on the button does not step.
    EXPECT_EQ(View->RateHoldAction, Action::None);
    EXPECT_EQ(View->RateHoldNextSeconds, 0.0);
}

// The mark says that the pointer is over the view, link or not; the hand cursor also needs a link
// under it.
TEST_F(input, LinkCursorAndThePointerProcessedMark)
{
    AddHit(Action::OpenUrl, 0.0, 0.0, 0.2, -0.2, 0, "https://a.example");
    Frame(0.1, -0.1);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorHand);
    EXPECT_TRUE(App.IsChildWindowCursorClaimed());
    EXPECT_TRUE(App.IsChildWindowProcessed());
    Frame(0.5, 0.5);
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorDefault);
    EXPECT_TRUE(App.IsChildWindowProcessed());

    // A view over part of the drawable leaves a pointer outside it alone.
    Draw(-0.5, 0.5, 0.5, -0.5);
    AddHit(Action::OpenUrl, 0.6, 0.0, 0.9, -0.2, 0, "https://b.example");
    Frame(0.7, -0.1);
    EXPECT_FALSE(App.IsChildWindowProcessed());
    EXPECT_EQ(App.GetCursorKind(), Tarvik::CursorDefault);
    Click(0.7, -0.1);
    EXPECT_TRUE(Opened.empty());
}

// The address reaches the callback unchanged, with its path and query.
TEST_F(input, LinksOpenThroughTheWindowCallback)
{
    AddHit(Action::OpenUrl, 0.0, 0.0, 0.2, -0.2, 0, "https://a.example/x?y=1");
    Click(0.1, -0.1);
    EXPECT_EQ(Opened, (std::vector<std::string>{"https://a.example/x?y=1"}));
}

TEST_F(input, TheLastDrawnHitWinsAndDropdownItemsSitOverTheRoom)
{
    Window->PendingTeamAllyEdit = false;
    // The second rectangle lies inside the first, and the click falls in both. Hits are searched
    // from the last one drawn, so what is painted on top gets the press.
    AddHit(Action::ToggleBattleSyncedFilter, -0.5, 0.0, 0.5, -0.5);
    AddHit(Action::ToggleBattleJoinableFilter, -0.1, 0.0, 0.1, -0.1);
    Click(0.0, -0.05);
    EXPECT_FALSE(View->BattleFilterSyncedOnly);
    EXPECT_TRUE(View->BattleFilterJoinableOnly);

    // An open colour dropdown over the room chat: a press on its item selects no chat line.
    Window->ActiveTab = 4;
    View->RoomChatX1 = -0.9, View->RoomChatYTop = 0.9, View->RoomChatX2 = 0.9, View->RoomChatYBottom = -0.9;
    // One line over the whole chat area, so that a press which got through to the chat would be
    // sure to select something.
    View->SelectableChatLines = {{0, -0.9, 0.9, 0.9, -0.9, -0.9, "all of it"}};
    Redraw();
    View->DropdownOpen = true;
    View->OpenDropdown = Action::LocalColor;
    // The item's hit stays in the list for both clicks. What changes between them is whether the
    // dropdown is open, and that decides if the press goes to the item or to the chat.
    AddHit(Action::SelectColor, 0.3, 0.25, 0.46, 0.2, 99);
    Click(0.4, 0.22);
    EXPECT_FALSE(View->DropdownOpen) << "a palette index out of range only closes the dropdown";
    EXPECT_FALSE(View->IsChatLineSelected(0));
    // With the dropdown shut the same press starts a chat selection.
    Click(0.4, 0.22);
    EXPECT_TRUE(View->IsChatLineSelected(0));
}

TEST_F(input, EscapeClosesAnOpenRoomPickerAndDoesNothingElse)
{
    using Field = SpringLobbyWindow::LoginField;
    Window->ActiveTab = 4;
    struct Case
    {
        const char* What;
        Action Picker;
        Field Active;
    };
    // The row with the focused chat field has to stay last: the check after the loop needs a field
    // that still has the keyboard.
    const Case Cases[] = {
        {"the team picker", Action::LocalTeam, Field::None},
        {"the colour picker", Action::LocalColor, Field::None},
        {"the side picker over the focused chat field", Action::LocalSide, Field::Chat},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        Window->SetActiveLoginField(C.Active);
        Window->ActiveTab = 4;
        View->DropdownOpen = true;
        View->OpenDropdown = C.Picker;
        // The key is reported as handled, although closing the picker is its only effect.
        EXPECT_TRUE(Window->HandleGlobalKey(int(sdl_compat::SDLK_ESCAPE), false, false, false));
        EXPECT_FALSE(View->DropdownOpen);
        EXPECT_EQ(Window->ActiveLoginField, C.Active) << "the field keeps the keyboard";
        EXPECT_EQ(Window->ActiveTab, 4);
        EXPECT_TRUE(Window->bVisible);
    }
    // With none open, Escape is the field's again: it gives up the keyboard.
    EXPECT_TRUE(Window->HandleGlobalKey(int(sdl_compat::SDLK_ESCAPE), false, false, false));
    EXPECT_EQ(Window->ActiveLoginField, Field::None);
}

// Every action reaches its window operation or its view state. Rows whose window operation
// still has no body check the view's part only; the operations' own effects are checked by
// input.WindowOperationsTakeEffect.
TEST_F(input, DispatchTable)
{
    // Installed before the table is built, since the rows' checks look into this list by
    // reference.
    std::vector<std::string>& Copied = CaptureClipboard();
    struct Row
    {
        Action What;
        int Value;
        std::string Text;
        std::function<void()> Arrange;
        std::function<void()> Check;
    };
    // For rows that need no preparation or have nothing to check. They still show that the press
    // goes through without opening a modal.
    const auto Nothing = [] {};
    const std::vector<Row> Rows = {
        {Action::None, 0, "", Nothing, [&] { EXPECT_EQ(Window->ActiveTab, 0); }},
        {Action::Tab, 5, "", Nothing, [&] { EXPECT_EQ(Window->ActiveTab, 5); }},
        {Action::Connect, 0, "", Nothing, [&] { EXPECT_TRUE(LoggedPrefix("connecting to 127.0.0.1:")); }},
        {Action::Login, 0, "", Nothing, [&] { EXPECT_TRUE(LoggedPrefix("login ")); }},
        {Action::Register, 0, "", Nothing, [&] { EXPECT_TRUE(LoggedPrefix("registration ")); }},
        {Action::ConfirmRegistration, 0, "", Nothing, [&] { EXPECT_TRUE(LoggedPrefix("confirmation ")); }},
        {Action::Logout, 0, "", [&] { Window->DesiredBattleID = 12; }, [&] { EXPECT_EQ(Window->DesiredBattleID, -1); }},
        {Action::SelectLobbySource, 1, "", Nothing,
         [&] { EXPECT_EQ(Window->Settings.ServerHost, "lobby.techa-rts.com"); }},
        {Action::Scan, 0, "", Nothing, Nothing},
        {Action::Join, 0, "", Nothing, Nothing},
        {Action::Leave, 0, "", Nothing, Nothing},
        {Action::Ready, 0, "", Nothing, Nothing},
        {Action::Spectate, 0, "", Nothing, Nothing},
        {Action::Sync, 0, "", Nothing, Nothing},
        {Action::Launch, 0, "", Nothing, Nothing},
        {Action::LaunchStart, 0, "", Nothing, Nothing},
        {Action::ReconnectBattle, 0, "", Nothing, Nothing},
        {Action::ReconnectSpec, 0, "", Nothing, Nothing},
        {Action::CloseModal, 0, "", [&] { Window->ModalConfirmation = true; },
         [&] { EXPECT_FALSE(Window->ModalConfirmation); }},
        {Action::ConfirmModalYes, 0, "", Nothing, Nothing},
        {Action::AutoLaunch, 0, "", Nothing, Nothing},
        {Action::UnreadyOnGameEnd, 0, "", Nothing, Nothing},
        {Action::SelectRapidRepo, 1, "", Nothing, [&] { EXPECT_EQ(Window->Settings.RapidRepoSource, "brennix"); }},
        {Action::SelectRapidRepo, 0, "", Nothing, [&] { EXPECT_EQ(Window->Settings.RapidRepoSource, "springrts"); }},
        {Action::Host, 0, "", Nothing, Nothing},
        {Action::Chat, 0, "", Nothing, Nothing},
        {Action::SelectBattle, 2, "", Nothing, [&] { EXPECT_EQ(View->LastClickedBattle, 2); }},
        {Action::SelectChannel, 0, "#main", Nothing, Nothing},
        {Action::ToggleChatChannels, 0, "", Nothing, [&] { EXPECT_FALSE(View->ChatChannelsCollapsed); }},
        {Action::LoginField, 4, "", [&] { View->bHasFocus = false; },
         [&] {
             // Arrange took the focus away, so the press on the field must have brought it back.
             // The hit's value 4 selects the user name field.
             EXPECT_TRUE(View->bHasFocus);
             EXPECT_EQ(Window->ActiveLoginField, SpringLobbyWindow::LoginField::Username);
         }},
        {Action::OpenUrl, 0, "https://a.example", Nothing,
         [&] { EXPECT_EQ(Opened, (std::vector<std::string>{"https://a.example"})); }},
        {Action::LocalTeam, 0, "", Nothing,
         [&] {
             EXPECT_TRUE(View->DropdownOpen);
             EXPECT_EQ(View->OpenDropdown, Action::LocalTeam);
             // The dropdown takes its edges from the control that was pressed, here the hit from
             // 0.0 to 0.2.
             EXPECT_DOUBLE_EQ(View->DropdownX1, 0.0);
             EXPECT_DOUBLE_EQ(View->DropdownX2, 0.2);
         }},
        {Action::LocalAlly, 0, "", [&] { Window->PendingTeamAllyEdit = true; },
         [&] {
             EXPECT_FALSE(View->DropdownOpen) << "a pending team or ally change keeps the dropdown shut";
             // Taken back here, because the flag is not among the things the loop resets and would
             // carry over into later rows.
             Window->PendingTeamAllyEdit = false;
         }},
        {Action::SelectTeam, 3, "", [&] { View->DropdownOpen = true; }, [&] { EXPECT_FALSE(View->DropdownOpen); }},
        {Action::SelectAlly, 3, "", [&] { View->DropdownOpen = true; }, [&] { EXPECT_FALSE(View->DropdownOpen); }},
        {Action::LocalSide, 0, "", Nothing,
         [&] {
             EXPECT_TRUE(View->DropdownOpen);
             EXPECT_DOUBLE_EQ(View->DropdownX2, 0.2);
         }},
        {Action::SelectSide, 1, "", [&] { View->DropdownOpen = true; }, [&] { EXPECT_FALSE(View->DropdownOpen); }},
        {Action::LocalColor, 0, "", Nothing,
         [&] {
             EXPECT_TRUE(View->DropdownOpen);
             EXPECT_EQ(View->OpenDropdown, Action::LocalColor);
             // The colour list has a width of its own, 0.16, and does not take the 0.2 of the
             // pressed control.
             EXPECT_DOUBLE_EQ(View->DropdownX2, 0.16);
         }},
        {Action::SelectColor, 3, "", [&] { View->DropdownOpen = true; }, [&] { EXPECT_FALSE(View->DropdownOpen); }},
        {Action::LocalReady, 0, "", Nothing, Nothing},
        {Action::LocalSpectator, 0, "", Nothing, Nothing},
        {Action::SelectSpectatorMode, 1, "", Nothing, Nothing},
        {Action::RateDown, 0, "", Nothing, [&] { EXPECT_EQ(Root.Rate, 59.0f); }},
        {Action::RateUp, 0, "", Nothing, [&] { EXPECT_EQ(Root.Rate, 61.0f); }},
        {Action::RefreshDownloads, 0, "", Nothing, Nothing},
        {Action::DeleteRapidPoolCache, 0, "", Nothing,
         [&] {
             // The cleanup asks first; nothing is deleted by the click itself.
             EXPECT_TRUE(Window->ModalVisible && Window->ModalRapidCleanupConfirm);
             // Closed within the check, because the loop expects no modal after any row.
             Window->CloseModal();
         }},
        {Action::DownloadMap, 0, "", Nothing, Nothing},
        {Action::DownloadBattleMap, 0, "", Nothing, Nothing},
        {Action::DownloadBattleEngine, 0, "", Nothing, Nothing},
        {Action::ToggleDownloadMissing, 0, "", [&] { View->DownloadScrollRows = 4; },
         [&] {
             EXPECT_TRUE(View->DownloadMissingOnly);
             // The filter changes which rows are listed, so the list goes back to its top instead
             // of staying at row 4.
             EXPECT_EQ(View->DownloadScrollRows, 0);
         }},
        {Action::SelectDownloadMap, 6, "", Nothing, [&] { EXPECT_EQ(View->LastClickedDownloadMap, 6); }},
        {Action::SelectEngine, 0, "", Nothing, Nothing},
        {Action::FindBattleMap, 0, "", Nothing, Nothing},
        {Action::CopyChatSelection, 0, "",
         [&] {
             RegisterChatLines();
             View->BeginChatSelection(0, 0);
             View->UpdateChatSelection(0, 5);
             // The selection is marked as finished; otherwise the click's frames could go on
             // dragging it and change the text to be copied.
             View->ChatSelecting = false;
         },
         [&] {
             EXPECT_EQ(Copied, (std::vector<std::string>{"first"}));
             View->ClearChatSelection();
         }},
        {Action::CopyChatLink, 0, "https://b.example", Nothing,
         [&] { EXPECT_EQ(Copied, (std::vector<std::string>{"https://b.example"})); }},
        {Action::ToggleBattleSyncedFilter, 0, "", Nothing, [&] { EXPECT_TRUE(View->BattleFilterSyncedOnly); }},
        {Action::ToggleBattleJoinableFilter, 0, "", Nothing, [&] { EXPECT_TRUE(View->BattleFilterJoinableOnly); }},
        {Action::SortBattles, 0, "", [&] { View->BattleSortMode = 4; }, [&] { EXPECT_EQ(View->BattleSortMode, 0); }},
        {Action::VoteYes, 0, "", Nothing, Nothing},
        {Action::VoteNo, 0, "", Nothing, Nothing},
    };
    // One flag for each action value, so an action added to the enum without a row here fails the
    // test after the loop.
    std::vector<bool> Seen(SpringLobbyView::kActionCount, false);
    for (const Row& R : Rows) {
        SCOPED_TRACE(static_cast<int>(R.What));
        Seen[static_cast<std::size_t>(R.What)] = true;
        // The state the rows rely on is set back each time: tab 0, no field, a rate of 60 for the
        // 59 and 61 checks, a shut dropdown and empty lists.
        Window->ActiveTab = 0;
        Window->SetActiveLoginField(SpringLobbyWindow::LoginField::None);
        Root.Rate = 60.0f;
        View->DropdownOpen = false;
        Opened.clear();
        Copied.clear();
        Redraw();
        // Runs after the redraw, so the draw cannot overwrite what a row sets up, and before the
        // click that uses it.
        R.Arrange();
        // Away from the empty rectangles at the origin that pages have not laid out.
        AddHit(R.What, 0.0, 0.2, 0.2, 0.0, R.Value, R.Text);
        // A whole second between rows keeps two clicks from being taken for a double click, whose
        // limit is 0.4 s.
        gLobbyWinTicks += 1000;
        Click(0.1, 0.1);
        R.Check();
        EXPECT_FALSE(Window->ModalVisible);
        Window->CloseModal();
    }
    for (int i = 0; i < SpringLobbyView::kActionCount; ++i)
        EXPECT_TRUE(Seen[static_cast<std::size_t>(i)]) << "action " << i << " has no row";
}

// Both hits cover the same place. The right press does nothing on the tab, and once the side
// control lies on top it reaches that one.
TEST_F(input, RightPressesReachOnlyTheSideControl)
{
    AddHit(Action::Tab, 0.0, 0.2, 0.2, 0.0, 6);
    Click(0.1, 0.1, 2);
    EXPECT_EQ(Window->ActiveTab, 0);
    View->DropdownOpen = true;
    AddHit(Action::LocalSide, 0.0, 0.2, 0.2, 0.0);
    Click(0.1, 0.1, 2);
    EXPECT_FALSE(View->DropdownOpen) << "the side cycles instead of the dropdown toggling";
}

TEST_F(input, DoubleClicksRememberTheRowAndTheTime)
{
    AddHit(Action::SelectBattle, 0.0, 0.2, 0.2, 0.0, 3);
    // 200000 ms is the 200.0 s that the view remembers, as it keeps click times in seconds.
    gLobbyWinTicks = 200000;
    Click(0.1, 0.1);
    EXPECT_EQ(View->LastClickedBattle, 3);
    EXPECT_DOUBLE_EQ(View->LastBattleClickSeconds, 200.0);
    AddHit(Action::SelectDownloadMap, 0.0, -0.2, 0.2, -0.4, 7);
    // Ctrl keeps a double click from starting a download, but the click is still remembered with
    // its row and time.
    sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_LCTRL);
    gLobbyWinTicks = 200300;
    Click(0.1, -0.3);
    EXPECT_EQ(View->LastClickedDownloadMap, 7);
    EXPECT_NEAR(View->LastDownloadMapClickSeconds, 200.3, 1e-9);
}

// The window side of the rows above. Not connected, every gated operation logs its refusal.
TEST_F(input, WindowOperationsTakeEffect)
{
    struct Row
    {
        Action What;
        int Value;
        std::function<void()> Check;
    };
    const std::vector<Row> Rows = {
        {Action::Leave, 0, [&] { EXPECT_TRUE(LoggedPrefix("leave battle blocked: ")); }},
        {Action::Ready, 0, [&] { EXPECT_TRUE(LoggedPrefix("battle status update blocked: ")); }},
        {Action::Host, 0, [&] { EXPECT_TRUE(LoggedPrefix("host battle blocked: ")); }},
        {Action::VoteYes, 0, [&] { EXPECT_TRUE(LoggedPrefix("vote blocked: ")); }},
        {Action::SelectBattle, 0, [&] { EXPECT_EQ(Window->ActiveTab, 3); }},
        {Action::AutoLaunch, 0, [&] { EXPECT_FALSE(Window->AutoLaunchOnStart); }},
        {Action::UnreadyOnGameEnd, 0, [&] { EXPECT_FALSE(Window->Settings.UnreadyOnGameEnd); }},
        {Action::SelectColor, 3, [&] { EXPECT_EQ(Window->LocalColor, 0x43A047); }},
        {Action::DeleteRapidPoolCache, 0,
         [&] {
             EXPECT_TRUE(Window->ModalVisible);
             EXPECT_TRUE(Window->ModalRapidCleanupConfirm);
         }},
    };
    for (const Row& R : Rows) {
        SCOPED_TRACE(static_cast<int>(R.What));
        Window->ActiveTab = 0;
        Redraw();
        AddHit(R.What, 0.0, 0.2, 0.2, 0.0, R.Value);
        gLobbyWinTicks += 1000;
        Click(0.1, 0.1);
        R.Check();
        // The cleanup row leaves its question open, and a modal would filter out the next row's
        // press.
        Window->CloseModal();
    }

    // Double clicks within 0.4 s join the battle and download the row, the download only
    // without Ctrl or Shift.
    Redraw();
    AddHit(Action::SelectBattle, 0.0, 0.2, 0.2, 0.0, 0);
    // More than a second has passed since the table's own click on battle 0, so this one counts as
    // a first click.
    Click(0.1, 0.1);
    gLobbyWinTicks += 350;
    Click(0.1, 0.1);
    // Exactly one refusal: the first click only selects, and the second, 350 ms later, tries to
    // join.
    EXPECT_EQ(LogCount("join battle blocked: " + Window->GetConnectionStatusText()), 1);
    AddHit(Action::SelectDownloadMap, 0.0, -0.2, 0.2, -0.4, 0);
    const auto Downloads = [&] {
        int Count = 0;
        for (const std::string& Line : LogTexts())
            Count += Line.rfind("map download", 0) == 0;
        return Count;
    };
    gLobbyWinTicks += 1000;
    sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_RSHIFT);
    // Two clicks 100 ms apart would be a double click, but Shift is held, so no download is
    // logged.
    Click(0.1, -0.3);
    gLobbyWinTicks += 100;
    Click(0.1, -0.3);
    EXPECT_EQ(Downloads(), 0);
    sdl_compat::SDL_SetModState(sdl_compat::SDL_KMOD_NONE);
    gLobbyWinTicks += 100;
    // A single click without Shift completes a pair, as the last click with Shift, 100 ms before,
    // was remembered all the same.
    Click(0.1, -0.3);
    EXPECT_EQ(Downloads(), 1);
    // One millisecond past the 0.4 s limit, so the next click starts afresh and the count stays at
    // 1.
    gLobbyWinTicks += 401;
    Click(0.1, -0.3);
    EXPECT_EQ(Downloads(), 1);
}

} // namespace
