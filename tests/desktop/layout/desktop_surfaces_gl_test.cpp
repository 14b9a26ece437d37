// The desktop's own surfaces at 1280 x 800, 1440 x 900 and 1920 x 1080, audited as the
// windows are: the top panel (its names fit the screen or end in an overflow entry that
// lists the rest), the window menu (never taller than the screen between the panel and the
// status bar; every registered window reachable with the wheel and the mouse, and with the
// arrow and page keys; Escape closes it), the global status bar (the focused window's title,
// the menu's own while it has the focus, never a raw id; a long title elided), the toasts,
// and a restored window larger than the screen.
#include <algorithm>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "files/glfiledialogpanel.h"
#include "platform/sdl_compat_keys.h"
#include "shell/desktop_actions.h"
#include "shell/desktop_session.h"
#include "shell/desktop_tarvik.h"
#include "shell/global_status_bar.h"
#include "shell/toast_stack.h"
#include "shell/window_state_file.h"
#include "shell/top_panel.h"
#include "ui/glpanel.h"
#include "ui/glwindow.h"
#include "video/wave_editor_window.h"
#include "viewport/glviewportwindow.h"
#include "widgets/glcontextmenu.h"
#include "window_probe.h"
#include "window_states.h"

namespace {

using tarvik_test::AuditTextLayout;
using tarvik_test::ProblemLines;
using tarvik_test::WindowProbe;

struct Screen
{
    int W = 0, H = 0;
};

class desktop_surfaces : public testing::TestWithParam<Screen>
{
protected:
    std::string Artifact(const std::string& Name) const
    {
        return "layout-desktop-" + Name + "-" + std::to_string(GetParam().W) + "x" + std::to_string(GetParam().H);
    }
};

// Pixels from the top: where windows may go.
double UsableTopPx(const DesktopTarvik& App)
{
    return (App.bTopPanelVisible ? App.GetTopPanelHeightPx() : 0.0) +
           (App.bGlobalStatusBarAtTop ? App.GetGlobalStatusBarRenderedHeightPx() : 0.0);
}

double UsableBottomPx(const DesktopTarvik& App, int H)
{
    return H - (App.bGlobalStatusBarAtTop ? 0.0 : App.GetGlobalStatusBarRenderedHeightPx());
}

GLContextMenu* WindowMenu(WindowProbe& Probe)
{
    GLWindow* Host = Probe.Desktop().GetWindow(DesktopActions::kMenuWindowId);
    if (!Host)
        return nullptr;
    for (const auto& [Key, Child] : Host->GLChildWindowMap)
        if (auto* Menu = dynamic_cast<GLContextMenu*>(Child.get()))
            return Menu;
    return nullptr;
}

TEST_P(desktop_surfaces, TopPanelNamesFitOrOverflow)
{
    const Screen Size = GetParam();
    WindowProbe Probe(Size.W, Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    Probe.Open("About");
    Probe.Settle(100);
    Probe.Draw();
    const tarvik_test::FrameText Desktop = Probe.DesktopText();
    const auto Problems = AuditTextLayout(Desktop, Probe.ScreenRect());
    EXPECT_TRUE(Problems.empty()) << ProblemLines(Problems);
    if (Size.W == 1280) {
        EXPECT_TRUE(Probe.SavePng(Artifact("top-panel")));
    }

    // Every registered name is on the panel, or listed by its overflow entry, once.
    const std::vector<TopPanelEntry> Entries = Probe.Panel().Entries();
    ASSERT_FALSE(Entries.empty());
    std::vector<std::string> Reached;
    for (const TopPanelEntry& Entry : Entries) {
        EXPECT_LE(Entry.RightPx, Size.W) << Entry.Name;
        const bool bDrawn = std::any_of(Desktop.Runs.begin(), Desktop.Runs.end(),
                                        [&](const tarvik_test::TextRunBox& Run) { return Run.Text == Entry.Name; });
        EXPECT_TRUE(bDrawn) << Entry.Name;
        if (!Entry.bOverflow)
            Reached.push_back(Entry.Name);
    }
    const std::vector<std::string> Rest = Probe.Panel().OverflowNames();
    if (Entries.back().bOverflow) {
        ASSERT_FALSE(Rest.empty());
        // Its press lists the rest in the window menu, under the entry.
        const double Y = Probe.Desktop().GetTopPanelHeightPx() * 0.5;
        EXPECT_TRUE(Probe.Panel().HandlePress(Probe.Desktop(), Entries.back().LeftPx + 2.0, Y));
        EXPECT_EQ(Probe.Actions().WindowMenuLabels(), Rest);
        Reached.insert(Reached.end(), Rest.begin(), Rest.end());
        Probe.Draw();
        if (Size.W == 1280) {
            EXPECT_TRUE(Probe.SavePng(Artifact("top-panel-overflow")));
        }
    }
    EXPECT_EQ(Reached, WindowProbe::RegisteredNames());
}

TEST_P(desktop_surfaces, WindowMenuFitsAndReachesEveryWindow)
{
    const Screen Size = GetParam();
    WindowProbe Probe(Size.W, Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    const std::vector<std::string> Names = WindowProbe::RegisteredNames();
    Probe.Actions().OpenWindowMenu();
    ASSERT_TRUE(Probe.Actions().IsWindowMenuOpen());
    GLContextMenu* Menu = WindowMenu(Probe);
    ASSERT_NE(Menu, nullptr);
    GLWindow* Host = Probe.Desktop().GetWindow(DesktopActions::kMenuWindowId);
    const tarvik_test::FrameText Frame = Probe.Draw();
    if (Size.W == 1280) {
        EXPECT_TRUE(Probe.SavePng(Artifact("window-menu")));
    }
    const tarvik_test::PixelRectF Rect = Probe.WindowRect(*Host);
    EXPECT_GE(Rect.Top, UsableTopPx(Probe.Desktop()) - 0.5);
    EXPECT_LE(Rect.Bottom, UsableBottomPx(Probe.Desktop(), Size.H) + 0.5) << "taller than the usable screen";
    const auto Problems = AuditTextLayout(Frame, Rect);
    EXPECT_TRUE(Problems.empty()) << ProblemLines(Problems);
    EXPECT_EQ(Probe.Actions().WindowMenuLabels(), Names);
    EXPECT_EQ(ComposeGlobalStatusBar(Probe.Desktop()).Left, "Tarvik") << "the menu's own title, no id";

    // Keys: Down to the last row, which scrolls into view; Home back; Page Down and Page Up.
    const int Last = int(Names.size()) - 1;
    for (int Step = 0; Step <= Last; ++Step)
        Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_DOWN)});
    EXPECT_EQ(Menu->GetHoverIndex(), Last);
    EXPECT_EQ(Menu->GetFirstShownRow() + Menu->GetShownRowCount(), int(Names.size()));
    Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_HOME)});
    EXPECT_EQ(Menu->GetHoverIndex(), 0);
    EXPECT_EQ(Menu->GetFirstShownRow(), 0);
    for (int Step = 0; Step < int(Names.size()); ++Step)
        Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_PAGEDOWN)});
    EXPECT_EQ(Menu->GetHoverIndex(), Last);
    Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_PAGEUP)});
    EXPECT_LT(Menu->GetHoverIndex(), Last);
    EXPECT_GE(Menu->GetHoverIndex(), Menu->GetFirstShownRow());
    const auto Scrolled = AuditTextLayout(Probe.Draw(), Probe.WindowRect(*Host));
    EXPECT_TRUE(Scrolled.empty()) << "scrolled:" << ProblemLines(Scrolled);
    Probe.Send({tarvik_test::KeyPress(sdl_compat::SDLK_ESCAPE)});
    Probe.Send({});
    EXPECT_FALSE(Probe.Actions().IsWindowMenuOpen()) << "Escape closes it";

    // The wheel over the menu brings the last row into view; a click on it opens its window.
    Probe.Actions().OpenWindowMenu();
    Menu = WindowMenu(Probe);
    Host = Probe.Desktop().GetWindow(DesktopActions::kMenuWindowId);
    ASSERT_NE(Menu, nullptr);
    Probe.Send({});
    const tarvik_test::PixelRectF Open = Probe.WindowRect(*Host);
    const int X = int(Open.Left + 20), MidY = int((Open.Top + Open.Bottom) * 0.5);
    Probe.Send({tarvik_test::PointerMove(X, MidY)});
    for (int Turn = 0; Turn < int(Names.size()); ++Turn)
        Probe.Send({tarvik_test::Wheel(X, MidY, -1)});
    EXPECT_EQ(Menu->GetFirstShownRow() + Menu->GetShownRowCount(), int(Names.size()));
    const int LastY = int(Open.Bottom - Menu->MenuRowHeightPx * 0.5);
    Probe.Send({tarvik_test::PointerMove(X, LastY)});
    Probe.Send({});
    EXPECT_EQ(Menu->GetHoverIndex(), Last);
    Probe.Send({tarvik_test::PointerButton(X, LastY, sdl_compat::kMouseButtonLeft, true)});
    Probe.Send({tarvik_test::PointerButton(X, LastY, sdl_compat::kMouseButtonLeft, false)});
    Probe.Send({});
    Probe.Send({});
    EXPECT_FALSE(Probe.Actions().IsWindowMenuOpen());
    EXPECT_TRUE(Probe.Session().IsOpen(Names.back())) << Names.back();
}

TEST_P(desktop_surfaces, StatusBarNamesTheFocusedWindow)
{
    const Screen Size = GetParam();
    WindowProbe Probe(Size.W, Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    GLWindow* Window = Probe.Open("About");
    ASSERT_NE(Window, nullptr);
    Probe.Settle(100);
    EXPECT_EQ(ComposeGlobalStatusBar(Probe.Desktop()).Left, Window->sTitleBarText);
    Probe.Draw();
    auto Problems = AuditTextLayout(Probe.DesktopText(), Probe.ScreenRect());
    EXPECT_TRUE(Problems.empty()) << ProblemLines(Problems);

    // A title longer than the bar gives way, with its mark, to the window count.
    std::string Long;
    while (Long.size() < 400)
        Long += "quarterly-report-of-the-northern-region ";
    Window->sTitleBarText = Long;
    Probe.Draw();
    const tarvik_test::FrameText Desktop = Probe.DesktopText();
    Problems = AuditTextLayout(Desktop, Probe.ScreenRect());
    EXPECT_TRUE(Problems.empty()) << ProblemLines(Problems);
    const bool bElided = std::any_of(Desktop.Runs.begin(), Desktop.Runs.end(), [&](const tarvik_test::TextRunBox& Run) {
        return Run.Text.rfind("quarterly-report", 0) == 0 && tarvik_test::EndsInElisionMark(Run.Text) &&
               Run.Right <= Size.W;
    });
    EXPECT_TRUE(bElided);
    if (Size.W == 1280) {
        EXPECT_TRUE(Probe.SavePng(Artifact("status-bar")));
    }
}

TEST_P(desktop_surfaces, ToastsFitTheCorner)
{
    const Screen Size = GetParam();
    WindowProbe Probe(Size.W, Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    std::string Long;
    while (Long.size() < 200)
        Long += "/home/user/Documents/projects-archive-kept-under-a-rather-long-folder-name ";
    const Tarvik::NotificationType Types[] = {Tarvik::NotificationInfo, Tarvik::NotificationSuccess,
                                              Tarvik::NotificationWarning, Tarvik::NotificationError};
    for (const Tarvik::NotificationType Type : Types)
        Probe.Desktop().QueueNotification(Type, "Copy finished with a rather long title " + Long, Long, 60000);
    Probe.Toasts().Update(Probe.Desktop(), 1000);
    Probe.Draw();
    const auto Problems = AuditTextLayout(Probe.DesktopText(), Probe.ScreenRect());
    EXPECT_TRUE(Problems.empty()) << ProblemLines(Problems);
    if (Size.W == 1280) {
        EXPECT_TRUE(Probe.SavePng(Artifact("toasts")));
    }
}

// A window saved on a larger screen comes back inside this one's usable area, whole.
TEST_P(desktop_surfaces, RestoredWindowsAreClampedToTheScreen)
{
    const Screen Size = GetParam();
    WindowProbe Probe(Size.W, Size.H);
    ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
    SavedWindow Huge;
    Huge.Name = "Debug Console";
    Huge.X1 = -1.6, Huge.Y1 = 1.4, Huge.X2 = 2.2, Huge.Y2 = -1.9; // 3,800 x 3,300 px of a 4K screen
    ASSERT_EQ(Probe.Session().Restore({Huge}), 1u);
    GLWindow* Window = Probe.Session().Find("Debug Console");
    ASSERT_NE(Window, nullptr);
    Probe.Settle(100);
    const tarvik_test::PixelRectF Rect = Probe.WindowRect(*Window);
    EXPECT_GE(Rect.Left, -0.5f);
    EXPECT_LE(Rect.Right, Size.W + 0.5f);
    EXPECT_GE(Rect.Top, UsableTopPx(Probe.Desktop()) - 0.5);
    EXPECT_LE(Rect.Bottom, UsableBottomPx(Probe.Desktop(), Size.H) + 0.5);
    const auto Problems = AuditTextLayout(Probe.Draw(), Rect);
    if (layout_test::IsNotYetLegible(Huge.Name, "restored", Size.W)) {
        if (!Problems.empty()) {
            std::cout << Huge.Name << " restored (not yet legible):" << ProblemLines(Problems) << "\n";
        }
    } else {
        EXPECT_TRUE(Problems.empty()) << ProblemLines(Problems);
    }
}

// The status bar counts the user's open windows, a minimised one too: a file dialog while it
// shows, not once it is closed and kept hidden for its next use, and nothing once its window
// has closed. The count is read as the bar draws it.
TEST(desktop_status_bar, CountsTheWindowsThatAreOpen)
{
    constexpr int W = 1280, H = 800;
    struct Case
    {
        const char* Name;
        std::function<GLFileDialogPanel*(DesktopTarvik&, GLWindow&)> OpenDialog;
    };
    const Case Cases[] = {
        {WaveEditorWindow::kRegistryName,
         [](DesktopTarvik&, GLWindow& Window) {
             auto& Editor = dynamic_cast<WaveEditorWindow&>(Window);
             Editor.OpenFileDialog(false);
             return Editor.FindFileDialog();
         }},
        {GLViewportWindow::kRegistryName,
         [](DesktopTarvik& App, GLWindow& Window) {
             auto& Viewport = dynamic_cast<GLViewportWindow&>(Window);
             Viewport.OpenFileDialog();
             GLWindow* Host = App.GetWindow(Viewport.DialogWindowId());
             return Host ? dynamic_cast<GLFileDialogPanel*>(Host->GetChild(GLViewportWindow::kDialogKey)) : nullptr;
         }},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        WindowProbe Probe(W, H);
        ASSERT_TRUE(Probe.Ok()) << Probe.ErrorText();
        const auto Count = [&Probe] {
            Probe.Draw();
            const std::string Right = ComposeGlobalStatusBar(Probe.Desktop()).Right;
            const std::vector<tarvik_test::TextRunBox>& Runs = Probe.DesktopText().Runs;
            const bool bDrawn = std::any_of(Runs.begin(), Runs.end(),
                                            [&Right](const tarvik_test::TextRunBox& Run) { return Run.Text == Right; });
            return bDrawn ? Right : "(not drawn) " + Right;
        };
        // A press and release at the centre of an NDC rectangle.
        const auto Click = [&Probe](double X1, double Y1, double X2, double Y2) {
            const int X = int((X1 + X2) * 0.25 * W + W * 0.5), Y = int(H * 0.5 - (Y1 + Y2) * 0.25 * H);
            Probe.Send({tarvik_test::PointerMove(X, Y)});
            Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, true)});
            Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, false)});
            Probe.Send({});
        };

        GLWindow* Window = Probe.Open(C.Name);
        ASSERT_NE(Window, nullptr);
        const std::uint64_t Id = Window->WindowID;
        Probe.Settle(100);
        EXPECT_EQ(Count(), "1 window");

        GLFileDialogPanel* Dialog = C.OpenDialog(Probe.Desktop(), *Window);
        ASSERT_NE(Dialog, nullptr);
        Probe.Settle(100);
        EXPECT_EQ(Count(), "2 windows");

        // The dialog's "Cancel" closes it; its window stays, hidden.
        auto* Buttons = dynamic_cast<GLPanel*>(Dialog->GetChild(2));
        const GLChildWindow* Cancel = Buttons ? Buttons->GetChild(5) : nullptr;
        ASSERT_NE(Cancel, nullptr);
        Click(Cancel->LX1, Cancel->LY1, Cancel->LX2, Cancel->LY2);
        ASSERT_NE(Dialog->pParentGLWindow, nullptr);
        EXPECT_FALSE(Dialog->pParentGLWindow->bVisible);
        EXPECT_EQ(Count(), "1 window");

        // Minimised, the window is still open.
        double X1 = 0, Top = 0, X2 = 0, Bottom = 0;
        ASSERT_TRUE(Window->GetTitleBarControlRect(GLWindow::TitleBarControlMinimize, X1, Top, X2, Bottom));
        Click(X1, Top, X2, Bottom);
        EXPECT_TRUE(Window->bIconified);
        EXPECT_EQ(Count(), "1 window");

        // Its close box, on the minimised strip, closes it.
        ASSERT_TRUE(Window->GetTitleBarControlRect(GLWindow::TitleBarControlClose, X1, Top, X2, Bottom));
        Click(X1, Top, X2, Bottom);
        Probe.Send({});
        EXPECT_EQ(Probe.Desktop().GetWindow(Id), nullptr);
        EXPECT_EQ(Count(), "0 windows");
    }
}

INSTANTIATE_TEST_SUITE_P(screens, desktop_surfaces,
                         testing::Values(Screen{1280, 800}, Screen{1440, 900}, Screen{1920, 1080}),
                         [](const testing::TestParamInfo<Screen>& Info) {
                             return std::to_string(Info.param.W) + "x" + std::to_string(Info.param.H);
                         });

} // namespace
