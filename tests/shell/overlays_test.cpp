// The desktop's own surfaces: the top panel's layout and clicks, the toast queue's timing
// and the global status bar's texts.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "desktop_fixture.h"
#include "shell/about_window.h"
#include "shell/desktop_session.h"
#include "shell/global_status_bar.h"
#include "shell/toast_stack.h"
#include "shell/top_panel.h"
#include "shell/window_registry.h"

namespace {

using shell_test::NoteWindow;

// Drives the top panel, the toast stack and the status bar text without drawing, judging them by
// the values they return and the windows they open. The panel test goes from the plain layout
// function to hit tests, presses and then the pointer hook, which opens windows through a
// DesktopSession. The toast test passes the time in by hand, so expiry is checked to the
// millisecond without sleeping. App and Pointer carry state from one step to the next, so the
// order of steps within a test matters.
class overlays : public shell_test::DesktopFixture
{
};

TEST_F(overlays, TopPanelLaysOutNamesAndOpensTheOnePressed)
{
    const std::vector<TopPanelEntry> Entries = LayoutTopPanel({"About", "Notes"}, 10);
    ASSERT_EQ(Entries.size(), 2u);
    EXPECT_GT(Entries[0].LeftPx, 60.0) << "after the desktop's label";
    // 24 px of fixed width plus the five letters of "About" at 10 px a cell.
    EXPECT_DOUBLE_EQ(Entries[0].RightPx - Entries[0].LeftPx, 24.0 + 50.0);
    EXPECT_GT(Entries[1].LeftPx, Entries[0].RightPx);

    WindowRegistry Registry;
    Registry.Register<AboutWindow>(AboutWindow::kRegistryName);
    Registry.Register<NoteWindow>("Notes");
    DesktopSession Session(App, Registry);
    TopPanel Panel(Session, Registry);
    // No text renderer here: the panel lays out with its estimated cell width, the same
    // for drawing and for hit tests.
    const double Y = App.GetTopPanelHeightPx() * 0.5;
    int Second = -1;
    // Searches for the first whole pixel that hits entry 1, "Notes", so the test needs no
    // knowledge of where the desktop's label ends. The presses below reuse this X.
    for (double X = 0; X < 600 && Second < 0; X += 1)
        Second = Panel.EntryAt(App, X, Y) == 1 ? int(X) : -1;
    ASSERT_GE(Second, 0);

    EXPECT_TRUE(Panel.HandlePress(App, Second, Y));
    EXPECT_TRUE(Session.IsOpen("Notes"));
    EXPECT_FALSE(Session.IsOpen("About"));
    EXPECT_TRUE(Panel.HandlePress(App, 2.0, Y)) << "on the panel, on no name";
    EXPECT_EQ(App.GetStackingOrder().size(), 1u);
    EXPECT_FALSE(Panel.HandlePress(App, Second, App.GetTopPanelHeightPx() + 1.0)) << "below the panel";
    App.bTopPanelVisible = false;
    EXPECT_FALSE(Panel.HandlePress(App, Second, Y)) << "a hidden panel takes nothing";
    App.bTopPanelVisible = true;

    // Through the window owner's pointer hook: the panel keeps the pointer from the windows
    // while it is over the panel, and a new press opens the name under it.
    App.DestroyAllWindows();
    Pointer.X = unsigned(Second), Pointer.Y = unsigned(Y);
    // A new press is a button that is down now and was up before. Setting both states makes it
    // held; clearing only the previous one below turns the same position into a press.
    Pointer.pButton[0] = true, Pointer.pPrevButton[0] = true;
    EXPECT_TRUE(Panel.TakePointer(App));
    EXPECT_FALSE(Session.IsOpen("Notes")) << "a held button is not a new press";
    Pointer.pPrevButton[0] = false;
    EXPECT_TRUE(Panel.TakePointer(App));
    EXPECT_TRUE(Session.IsOpen("Notes"));
    // The lower edge is exclusive: a pointer at the panel's height is already outside.
    Pointer.Y = unsigned(App.GetTopPanelHeightPx());
    EXPECT_FALSE(Panel.TakePointer(App)) << "below the panel the windows get the pointer";
}

// Names that do not fit the width give way from the end to an overflow entry, which always
// fits after the names kept.
TEST_F(overlays, TopPanelEndsInAnOverflowEntryWhenNamesDoNotFit)
{
    const std::vector<std::string> Names = {"About", "Commander", "File Browser", "Terminal", "Notes"};
    const std::vector<TopPanelEntry> All = LayoutTopPanel(Names, 10, 2000.0);
    ASSERT_EQ(All.size(), Names.size());
    EXPECT_FALSE(All.back().bOverflow);
    // The overflow entry needs room as well, so fewer than three names may stay. The test
    // therefore reads the number kept from Cut: with two of five kept, the label has to be "More
    // (3)".
    const double Width = All[2].RightPx + 5.0; // room for three names
    const std::vector<TopPanelEntry> Cut = LayoutTopPanel(Names, 10, Width);
    ASSERT_GE(Cut.size(), 2u);
    EXPECT_TRUE(Cut.back().bOverflow);
    EXPECT_LE(Cut.back().RightPx, Width);
    const size_t Kept = Cut.size() - 1;
    EXPECT_EQ(Cut.back().Name, "More (" + std::to_string(Names.size() - Kept) + ")");
    for (size_t Index = 0; Index < Kept; ++Index) {
        EXPECT_EQ(Cut[Index].Name, Names[Index]);
        EXPECT_FALSE(Cut[Index].bOverflow);
    }
    EXPECT_GT(Cut.back().LeftPx, Cut[Kept - 1].RightPx);
}

TEST_F(overlays, ToastsShowInTurnAndExpireOnTime)
{
    ToastStack Toasts;
    EXPECT_FALSE(Toasts.Update(App, 1000));
    EXPECT_EQ(Toasts.MsUntilChange(1000), -1) << "nothing to wait for";

    // This toast brings its own 500 ms; the 0 of the next five selects kDefaultDurationMs.
    App.QueueNotification(Tarvik::NotificationInfo, "One", "first", 500);
    for (int Index = 0; Index < 5; ++Index)
        App.QueueNotification(Tarvik::NotificationWarning, "More", "later", 0);
    EXPECT_TRUE(Toasts.Update(App, 1000));
    ASSERT_EQ(Toasts.Toasts().size(), 6u);
    size_t Shown = 0;
    // ShownAtMs stays 0 while a toast waits for a place, so counting the others gives those on
    // screen.
    for (const ToastStack::Toast& Item : Toasts.Toasts())
        Shown += Item.ShownAtMs != 0;
    EXPECT_EQ(Shown, ToastStack::kMaxShown);
    EXPECT_EQ(Toasts.MsUntilChange(1000), 500);

    EXPECT_FALSE(Toasts.Update(App, 1499)) << "nothing due yet";
    EXPECT_TRUE(Toasts.Update(App, 1500)) << "the first one expires and a waiting one shows";
    EXPECT_EQ(Toasts.Toasts().size(), 5u);
    // Four were on screen. With the first gone the rest move down one, so index 3 is the fifth
    // toast queued, now shown, and index 4 still waits.
    EXPECT_EQ(Toasts.Toasts()[3].ShownAtMs, 1500u);
    // Three toasts started at 1000 and end first; 500 ms of their time has passed by 1500.
    EXPECT_EQ(Toasts.MsUntilChange(1500), ToastStack::kDefaultDurationMs - 500);
    // An overdue change is held at 0, which keeps -1 free to mean that nothing is pending.
    EXPECT_EQ(Toasts.MsUntilChange(99999), 0) << "overdue";

    // The three shown at 1000 end together. The one from 1500 stays and the sixth takes a place,
    // its time running from now and not from when it was queued.
    EXPECT_TRUE(Toasts.Update(App, 1000 + ToastStack::kDefaultDurationMs));
    EXPECT_EQ(Toasts.Toasts().size(), 2u);
    EXPECT_EQ(Toasts.Toasts()[1].ShownAtMs, 1000u + ToastStack::kDefaultDurationMs) << "the last one's turn";
    EXPECT_TRUE(Toasts.Update(App, 1500 + ToastStack::kDefaultDurationMs));
    EXPECT_EQ(Toasts.Toasts().size(), 1u);
    EXPECT_TRUE(Toasts.Update(App, 1000 + 2 * ToastStack::kDefaultDurationMs));
    EXPECT_TRUE(Toasts.Toasts().empty());
    EXPECT_EQ(Toasts.MsUntilChange(1000 + 2 * ToastStack::kDefaultDurationMs), -1);
}

TEST_F(overlays, GlobalStatusBarNamesTheFocusedWindowAndCountsWindows)
{
    GlobalStatusBarTexts Texts = ComposeGlobalStatusBar(App);
    EXPECT_EQ(Texts.Left, "No window focused");
    EXPECT_EQ(Texts.Right, "0 windows");

    auto* Window = App.EmplaceWindow<NoteWindow>(3);
    Window->SetTitle("Notes");
    App.EmplaceWindow<NoteWindow>(4);
    // Window 4 was added later, but the left text follows the window activated here, while the
    // count takes in both.
    App.ActivateWindow(3, true, true, false);
    Texts = ComposeGlobalStatusBar(App);
    EXPECT_EQ(Texts.Left, "Notes");
    EXPECT_EQ(Texts.Right, "2 windows");
}

} // namespace
