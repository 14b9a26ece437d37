// A window closed by its close box comes back as it was, as a person meets it: tarvik_desktop
// on a private Xvfb, the Commander's panes typed to two folders, the window closed with its
// close box and opened again from the top panel, then restarts (one after a quit with the
// window open, one after it was closed): each time the panes show those folders, and the pane
// that was active is active again and takes the keys. A Clip List maximized and closed comes
// back maximized, in the same run and after a restart. Where the fields, the controls and the
// panel's entries lie is measured on the same screen in process.
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "commander/commander_window.h"
#include "commander/divazaduvudpanel.h"
#include "desktop_run.h"
#include "shell/desktop_tarvik.h"
#include "shell/top_panel.h"
#include "shell/window_state_file.h"
#include "temp_dir.h"
#include "ui/glwindow.h"
#include "widgets/gltextinput.h"
#include "window_probe.h"
#include "x11_screenshot.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using tarvik_test::DesktopRun;
using tarvik_test::DesktopWindow;
using tarvik_test::PixelBox;
using tarvik_test::RgbImage;
using tarvik_test::ScopedEnv;

// Screen size in pixels, shared by the in-process measuring and by the desktop under test. Both
// must use the same size, since points measured in one are clicked in the other.
constexpr int kW = 1280, kH = 800;

struct ScreenPoint
{
    // -1 marks a point that was not found. Real points are at least 0, which is what the final
    // check of the layout tests for.
    int X = -1, Y = -1;
};

ScreenPoint ClosedCentreOf(double X1, double Y1, double X2, double Y2)
{
    // Takes window-space corners and gives the middle of the matching pixel box, so a click lands
    // well inside the control even if an edge rounds by a pixel.
    const PixelBox Box = tarvik_test::NdcToPixels(X1, Y1, X2, Y2, kW, kH);
    return {Box.CentreX(), Box.CentreY()};
}

ScreenPoint ClosedControlCentre(const GLWindow& Window, GLWindow::TitleBarControlType Type)
{
    double L = 0, T = 0, R = 0, B = 0;
    // A window without this control gives the default point (-1, -1), which later makes the whole
    // layout count as not measured.
    if (!Window.GetTitleBarControlRect(Type, L, T, R, B))
        return {};
    return ClosedCentreOf(L, T, R, B);
}

// Where things lie when the desktop opens the windows on a kW x kH screen.
struct ClosedLayout
{
    int PanelHeightPx = 0;
    // Points to click on the top panel: the Commander's own entry, and the entry that opens the
    // menu of windows that have no room on the panel.
    ScreenPoint CommanderEntry, OverflowEntry;
    // Names in the overflow menu, in menu order. The Clip List test turns a name's position here
    // into a number of key presses.
    std::vector<std::string> Overflow;
    ScreenPoint LeftPath, RightPath, CommanderClose;
    PixelBox Lists, LeftList, RightList, LeftTitle, RightTitle, Panes;
    // The two points belong to different states of the Clip List: its maximize box while the
    // window is still normal, and its close box once it is maximized.
    ScreenPoint ClipMaximize, ClipCloseMaximized;
    bool bOk = false;
};

const ClosedLayout& ClosedMeasured()
{
    // Measured once per process, on first use, and then shared by the tests. Each early return
    // hands back a layout with bOk still false, and that result is kept too, so a failed
    // measurement is not tried again.
    static const ClosedLayout Out = [] {
        ClosedLayout L;
        // In process, away from the display the desktop uses.
        ScopedEnv NoDisplay{"DISPLAY", std::nullopt};
        tarvik_test::WindowProbe Probe(kW, kH);
        if (!Probe.Ok())
            return L;
        L.PanelHeightPx = int(Probe.Desktop().GetTopPanelHeightPx());
        for (const TopPanelEntry& Entry : Probe.Panel().Entries()) {
            // The middle of an entry, at half the panel's height: an entry from 100 to 180 on a
            // panel 40 high gives (140, 20).
            const ScreenPoint Centre{int((Entry.LeftPx + Entry.RightPx) / 2), L.PanelHeightPx / 2};
            if (Entry.bOverflow)
                L.OverflowEntry = Centre;
            else if (Entry.Name == CommanderWindow::kRegistryName)
                L.CommanderEntry = Centre;
        }
        L.Overflow = Probe.Panel().OverflowNames();
        // The cast gives null both when the window did not open and when it is of another type, so
        // one test covers both.
        auto* Commander = dynamic_cast<CommanderWindow*>(Probe.Open(CommanderWindow::kRegistryName));
        if (!Commander || !Commander->GetPanel())
            return L;
        Probe.Settle(300);
        Probe.Draw();
        const DIVazaduvudPanel& Panel = *Commander->GetPanel();
        const auto& Left = Panel.Pane(DIVazaduvudPanel::PaneLeft);
        const auto& Right = Panel.Pane(DIVazaduvudPanel::PaneRight);
        if (!Left.pPathInput || !Right.pPathInput || !Left.pListView || !Right.pListView || !Left.pTitleLabel ||
            !Right.pTitleLabel)
            return L;
        const auto Centre = [](const GLChildWindow& C) { return ClosedCentreOf(C.LX1, C.LY1, C.LX2, C.LY2); };
        L.LeftPath = Centre(*Left.pPathInput);
        L.RightPath = Centre(*Right.pPathInput);
        // One box from the left list's top left corner to the right list's bottom right one, so a
        // single comparison covers both lists and the strip between them.
        L.Lists = tarvik_test::NdcToPixels(Left.pListView->LX1, Left.pListView->LY1, Right.pListView->LX2,
                                           Right.pListView->LY2, kW, kH);
        const auto Box = [](const GLChildWindow& C) {
            return tarvik_test::NdcToPixels(C.LX1, C.LY1, C.LX2, C.LY2, kW, kH);
        };
        L.LeftList = Box(*Left.pListView);
        L.RightList = Box(*Right.pListView);
        L.LeftTitle = Box(*Left.pTitleLabel);
        L.RightTitle = Box(*Right.pTitleLabel);
        // From the left title's top left corner to the lists' bottom right one. The active pane is
        // read from the titles and the key's effect from the lists, so both must be in the same
        // shot.
        L.Panes = {L.LeftTitle.Left, L.LeftTitle.Top, L.Lists.Right, L.Lists.Bottom};
        L.CommanderClose = ClosedControlCentre(*Commander, GLWindow::TitleBarControlClose);
        // What the tests need from the Commander has been copied into L as plain numbers by now,
        // and neither the window nor its panes may be used below this line.
        Probe.Desktop().DestroyWindow(Commander->WindowID);
        GLWindow* Clips = Probe.Open("Clip List");
        if (!Clips)
            return L;
        // The order matters: the maximize box is measured before the window is maximized and the
        // close box after, because the test clicks them in those states and the title bar lies
        // elsewhere in each.
        L.ClipMaximize = ClosedControlCentre(*Clips, GLWindow::TitleBarControlMaximize);
        Clips->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
        L.ClipCloseMaximized = ClosedControlCentre(*Clips, GLWindow::TitleBarControlClose);
        // The points start at -1, so a control that was not found fails here. The box tests reject
        // an empty list area, and titles that overlap or stand in the wrong order, which would
        // make the active pane unreadable.
        L.bOk = L.CommanderEntry.X >= 0 && L.LeftPath.X >= 0 && L.CommanderClose.X >= 0 && L.ClipMaximize.X >= 0 &&
                L.ClipCloseMaximized.X >= 0 && L.Lists.Right > L.Lists.Left &&
                L.LeftTitle.Right < L.RightTitle.Left && L.LeftTitle.Bottom > L.LeftTitle.Top;
        return L;
    }();
    return Out;
}

// The saved entry of Name in the session's window-state file, open or closed; null when none.
std::optional<SavedWindow> ClosedSavedEntry(const std::string& StateDir, const std::string& Name, bool& bOpen)
{
    std::vector<SavedWindow> Windows, Closed;
    std::string Error;
    const std::string File = tarvik_test::SessionStateFile(StateDir);
    // No state file and a file that does not parse both end as "no entry", which the callers
    // report as a failure.
    if (File.empty() || !ParseWindowState(tarvik_test::ReadFile(File), Windows, nullptr, &Error, &Closed))
        return std::nullopt;
    // Open windows are searched first, so a name present in both lists counts as open. bOpen is
    // written only when an entry is found, which is why callers set it beforehand.
    for (const auto* List : {&Windows, &Closed})
        for (const SavedWindow& W : *List)
            if (W.Name == Name) {
                bOpen = List == &Windows;
                return W;
            }
    return std::nullopt;
}

class closed_window : public tarvik_test::DesktopTest
{
protected:
    closed_window() : DesktopTest("closed-window") {}
    void SetUp() override
    {
        DesktopTest::SetUp();
        // A fatal failure in SetUp keeps the test body from running, so no test clicks at points
        // that were never measured.
        ASSERT_TRUE(ClosedMeasured().bOk) << "the windows could not be laid out in process";
    }
    std::unique_ptr<DesktopRun> Start(const std::string& Names, const std::vector<std::string>& Extra = {})
    {
        return StartDesktop(tarvik_test::WindowsArgs(Names, kW, kH, Extra));
    }
    // The pointer on the global status bar's right end, where no window reacts to it.
    static bool Park(const DesktopWindow& Window) { return Window.MoveTo(kW - 8, kH - 4); }
    // The picture of one region once it has stopped changing. Callers park the pointer beforehand,
    // so that no hover effect gets into pictures that are later compared.
    static RgbImage Settled(const DesktopWindow& Window, const std::string& Name, const PixelBox& Where)
    {
        return Window.ShotOnceStill(Name, Where);
    }
    static void TypePath(const DesktopWindow& Window, ScreenPoint Field, const std::string& Path)
    {
        // The click gives the field the focus, ctrl+a selects the old path so that the typed one
        // replaces it instead of being added to it, and Return enters it.
        ASSERT_TRUE(Window.Click(Field.X, Field.Y));
        ASSERT_TRUE(Window.Key("ctrl+a"));
        ASSERT_TRUE(Window.Type(Path));
        ASSERT_TRUE(Window.Key("Return"));
    }
    std::string StateDir() const { return Dir / "runtime/state"; }
    // Each field typed its path in turn, the lists redrawn before the next.
    static void TypeFolders(const DesktopWindow& Window, const std::vector<std::pair<ScreenPoint, std::string>>& Fields)
    {
        // The order of Fields matters to callers: the pane typed last ends up as the active one.
        const PixelBox& Lists = ClosedMeasured().Lists;
        for (const auto& [Field, Path] : Fields) {
            ASSERT_TRUE(Park(Window));
            // Taken before typing, as the picture the change is measured against. The new folder
            // must look different from the one shown, or there would be no change to wait for.
            const RgbImage Before = Settled(Window, "before-typing", Lists);
            TypePath(Window, Field, Path);
            ASSERT_TRUE(Park(Window));
            // Serves only as a wait, and its picture is dropped. Without it the next field could
            // be typed while this list still shows its old folder.
            Window.ShotOnceChanged("typing", Before, Lists, 2000);
        }
    }
    // Two folders the lists tell apart from each other and from the start folder; their
    // canonical paths.
    std::pair<std::string, std::string> MakeFolders() const
    {
        for (const char* Folder : {"alpha", "beta", "start"})
            fs::create_directories(Dir / Folder);
        // Fourteen files in one folder and fourteen subfolders in the other, with different names,
        // so the lists differ in nearly every row. The files grow from 0 to 13 * 97 = 1261 bytes,
        // so their sizes differ too. The start folder stays empty.
        for (int i = 0; i < 14; ++i) {
            std::ofstream(fs::path(Dir / "alpha") / ("alpha-file-" + std::to_string(i) + ".txt"))
                << std::string(i * 97, 'a');
            fs::create_directories(fs::path(Dir / "beta") / ("beta-folder-" + std::to_string(i)));
        }
        // Canonical paths have symbolic links resolved. The tests compare them as exact strings
        // with the saved ones, and the folders must exist by this point or the call throws.
        return {fs::canonical(Dir / "alpha").string(), fs::canonical(Dir / "beta").string()};
    }
    // The Commander's saved panel state, its entry open or closed as wanted.
    nlohmann::json SavedPanel(bool bWantOpen, const std::string& When) const
    {
        bool bOpen = false;
        const std::optional<SavedWindow> Entry = ClosedSavedEntry(StateDir(), CommanderWindow::kRegistryName, bOpen);
        if (!Entry) {
            // ASSERT macros need a function that returns void, so this one records the failure and
            // returns an empty object. The callers' lookups then fall back to empty strings and
            // fail with their own messages.
            ADD_FAILURE() << When << ": no saved entry";
            return nlohmann::json::object();
        }
        EXPECT_EQ(bOpen, bWantOpen) << When;
        const auto It = Entry->Extra->find("commander_panel");
        // Anything but an object becomes an empty one, because value() on another kind of JSON
        // throws instead of giving the default.
        return It != Entry->Extra->end() && It->is_object() ? *It : nlohmann::json::object();
    }
    // A restart on the Commander: Check sees the picture of Where once it has held still; with
    // bClose the window is then closed by its box before the quit.
    void Restart(const std::vector<std::string>& Extra, const PixelBox& Where, const std::string& Name, bool bClose,
                 const std::function<void(const DesktopWindow&, const RgbImage&)>& Check)
    {
        // Nothing is typed in this run, so folders and active pane can only come from what the
        // previous run saved in the same directory.
        auto Run = Start(CommanderWindow::kRegistryName, Extra);
        const DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        ASSERT_TRUE(Park(Window));
        Check(Window, Settled(Window, Name, Where));
        if (bClose) {
            const ScreenPoint Close = ClosedMeasured().CommanderClose;
            ASSERT_TRUE(Window.Click(Close.X, Close.Y));
            ASSERT_TRUE(Park(Window));
            // Waits until the screen is still after the close, so that the quit below comes after
            // the window has gone. The picture itself is not needed.
            Settled(Window, Name + "-closed", Where);
        }
        // The state file is read by the callers after this, once the process has ended with code
        // 0.
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
    }
};

TEST_F(closed_window, TheCommandersPanesComeBackAfterTheCloseBoxAndAfterRestarts)
{
    const ClosedLayout& L = ClosedMeasured();
    const auto [Alpha, Beta] = MakeFolders();
    // Each run gets the same start folder. It is empty, so a pane that fell back to it would not
    // resemble either typed folder.
    const std::vector<std::string> Extra{"--project-root", Dir / "start"};
    // The panes as they show those folders.
    const auto ExpectFolders = [&](const RgbImage& Want, const RgbImage& Shot, const std::string& When) {
        // A twelfth of the area may differ. On lists of 1200 x 600 that is 60000 of 720000 pixels:
        // room for a recoloured cursor row of 1200 x 20 (24000), but not for a list with other
        // rows.
        const int Area = (L.Lists.Right - L.Lists.Left) * (L.Lists.Bottom - L.Lists.Top);
        const int Changed = tarvik_test::ChangedPixels(Want, Shot, L.Lists);
        // A negative count is no measurement, and without this line it would pass the upper bound
        // below.
        EXPECT_GE(Changed, 0) << When;
        // The cursor row may be drawn in another colour when the focus differs; the rows are the same.
        EXPECT_LT(Changed, Area / 12) << When << ": the lists differ from those the folders were typed into";
    };
    const auto ExpectSaved = [&](bool bWantOpen, const std::string& When) {
        const nlohmann::json Panel = SavedPanel(bWantOpen, When);
        EXPECT_EQ(Panel.value("left_directory", ""), Alpha) << When;
        EXPECT_EQ(Panel.value("right_directory", ""), Beta) << When;
    };

    // Declared outside the block because it outlives the first run: the reopened window and both
    // restarts are compared with this one picture.
    RgbImage Typed;
    {
        auto Run = Start(CommanderWindow::kRegistryName, Extra);
        const DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        // The left pane, typed last, is the active one.
        TypeFolders(Window, {{L.RightPath, Beta}, {L.LeftPath, Alpha}});
        Typed = Settled(Window, "typed", L.Lists);
        Window.KeepPng("typed", "closed_window_commander_typed");
        ASSERT_TRUE(Window.Click(L.CommanderClose.X, L.CommanderClose.Y));
        ASSERT_TRUE(Park(Window));
        const RgbImage Closed = Settled(Window, "closed", L.Lists);
        // Proves that the window really closed. Otherwise a click that missed the close box would
        // leave the panes in place and the reopening check would pass without testing anything.
        EXPECT_GT(tarvik_test::ChangedPixels(Typed, Closed, L.Lists), 0) << "the close box took the window away";
        ASSERT_TRUE(Window.Click(L.CommanderEntry.X, L.CommanderEntry.Y));
        ASSERT_TRUE(Park(Window));
        const RgbImage Reopened = Settled(Window, "reopened", L.Lists);
        Window.KeepPng("reopened", "closed_window_commander_reopened");
        ExpectFolders(Typed, Reopened, "reopened from the top panel");
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
    }
    ExpectSaved(true, "quit with the window open");
    // A restart; then the window closed by its box before the quit.
    Restart(Extra, L.Lists, "restarted", true, [&](const DesktopWindow&, const RgbImage& Restarted) {
        ExpectFolders(Typed, Restarted, "after a restart");
    });
    ExpectSaved(false, "quit with the window closed");
    // The last quit left no Commander open, but the window is named on the command line again, so
    // it opens and must take its folders from the entry kept for closed windows.
    Restart(Extra, L.Lists, "restarted-closed", false, [&](const DesktopWindow& Window, const RgbImage& Restarted) {
        Window.KeepPng("restarted-closed", "closed_window_commander_restarted");
        ExpectFolders(Typed, Restarted, "after a restart that followed a close");
    });
}

TEST_F(closed_window, TheCommandersActivePaneComesBackAfterTheCloseBoxAndAfterRestarts)
{
    const ClosedLayout& L = ClosedMeasured();
    const auto [Alpha, Beta] = MakeFolders();
    const std::vector<std::string> Extra{"--project-root", Dir / "start"};
    // The pane whose title shows the active fill while the other shows the idle one.
    const auto ActiveTitle = [&](const RgbImage& Shot) -> std::string {
        // Counts the pixels of a title box that have the active or the idle fill colour.
        const auto Fill = [&](const PixelBox& Title, bool bActive) {
            return bActive ? tarvik_test::ColourPixels(Shot, Title, 5, 56, 209, 3)
                           : tarvik_test::ColourPixels(Shot, Title, 3, 28, 153, 3);
        };
        const auto Area = [](const PixelBox& B) { return (B.Right - B.Left) * (B.Bottom - B.Top); };
        const auto Is = [&](const PixelBox& Active, const PixelBox& Idle) {
            // Both titles must agree: over a quarter of each in its own colour and under a
            // fiftieth in the other's. For a title of 400 x 20 that is more than 2000 and fewer
            // than 160 of 8000 pixels. The quarter leaves room for the text.
            return Fill(Active, true) > Area(Active) / 4 && Fill(Active, false) < Area(Active) / 50 &&
                   Fill(Idle, false) > Area(Idle) / 4 && Fill(Idle, true) < Area(Idle) / 50;
        };
        // Two titles in the same colour, or a shot without the window, give "neither", which fails
        // against either expected name.
        return Is(L.RightTitle, L.LeftTitle) ? "right" : Is(L.LeftTitle, L.RightTitle) ? "left" : "neither";
    };
    // A key moves the right list's cursor and leaves the left list as it was.
    const auto ExpectKeysGoRight = [&](const DesktopWindow& Window, const RgbImage& Before, const std::string& Key,
                                       const std::string& When) {
        // The key must move the cursor from where it stands. One that left it in place would look
        // the same as one that never arrived.
        ASSERT_TRUE(Window.Key(Key));
        Window.ShotOnceChanged(When + "-key", Before, L.RightList, 50);
        // One still picture of titles and lists serves the three checks below, so they all
        // describe the same moment.
        const RgbImage After = Settled(Window, When + "-keyed", L.Panes);
        EXPECT_GT(tarvik_test::ChangedPixels(Before, After, L.RightList), 50)
            << When << ": " << Key << " did not reach the right list";
        // No tolerance here: a single changed pixel in the left list counts as the key having
        // reached it.
        EXPECT_EQ(tarvik_test::ChangedPixels(Before, After, L.LeftList), 0) << When << ": the left list took " << Key;
        EXPECT_EQ(ActiveTitle(After), "right") << When << ", after " << Key;
    };
    const auto ExpectSaved = [&](bool bWantOpen, const std::string& When) {
        const nlohmann::json Panel = SavedPanel(bWantOpen, When);
        EXPECT_EQ(Panel.value("active_pane", ""), "right") << When;
        EXPECT_EQ(Panel.value("right_directory", ""), Beta) << When;
    };

    {
        auto Run = Start(CommanderWindow::kRegistryName, Extra);
        const DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        ASSERT_TRUE(Park(Window));
        // Shows that left is the active pane by default. The test therefore makes the right one
        // active, so that "right" after a reopening can only come from kept state.
        EXPECT_EQ(ActiveTitle(Settled(Window, "opened", L.Panes)), "left") << "a first start";
        // The right pane, typed last, is the active one.
        TypeFolders(Window, {{L.LeftPath, Alpha}, {L.RightPath, Beta}});
        const RgbImage Typed = Settled(Window, "typed", L.Panes);
        // Fatal, unlike the checks around it: if the right pane is not active before the close,
        // the rest of the test has nothing to bring back.
        ASSERT_EQ(ActiveTitle(Typed), "right") << "typing a path makes its pane active";
        ASSERT_TRUE(Window.Click(L.CommanderClose.X, L.CommanderClose.Y));
        ASSERT_TRUE(Park(Window));
        Settled(Window, "closed", L.Panes);
        ASSERT_TRUE(Window.Click(L.CommanderEntry.X, L.CommanderEntry.Y));
        ASSERT_TRUE(Park(Window));
        const RgbImage Reopened = Settled(Window, "reopened", L.Panes);
        Window.KeepPng("reopened", "closed_window_commander_right_active_reopened");
        EXPECT_EQ(ActiveTitle(Reopened), "right") << "reopened from the top panel";
        ExpectKeysGoRight(Window, Reopened, "End", "reopened");
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
    }
    ExpectSaved(true, "quit with the window open");
    Restart(Extra, L.Panes, "restarted", true, [&](const DesktopWindow& Window, const RgbImage& Restarted) {
        EXPECT_EQ(ActiveTitle(Restarted), "right") << "after a restart";
        // The opposite of the End pressed in the run before, so the cursor has somewhere to go
        // even if it comes back at the end of the list.
        ExpectKeysGoRight(Window, Restarted, "Home", "restarted");
    });
    ExpectSaved(false, "quit with the window closed");
    Restart(Extra, L.Panes, "restarted-closed", false, [&](const DesktopWindow& Window, const RgbImage& Restarted) {
        Window.KeepPng("restarted-closed", "closed_window_commander_right_active_restarted");
        EXPECT_EQ(ActiveTitle(Restarted), "right") << "after a restart that followed a close";
        ExpectKeysGoRight(Window, Restarted, "End", "restarted-closed");
    });
}

TEST_F(closed_window, AClipListClosedMaximizedComesBackMaximized)
{
    const ClosedLayout& L = ClosedMeasured();
    const std::string Name = "Clip List";
    // An iterator into the shared layout, which lives as long as the process, so it stays valid
    // and can be compared with the loop's iterator in Reopen.
    const auto InOverflow = std::find(L.Overflow.begin(), L.Overflow.end(), Name);
    // The full width from under the top panel down to the screen's bottom edge. Changes in the
    // panel itself do not count in the comparisons.
    const PixelBox Below{0, L.PanelHeightPx, kW, kH};
    // Opens the Clip List from the top panel (its entry may stand in the overflow's menu).
    const auto Reopen = [&](const DesktopRun& Run, const DesktopWindow& Window) {
        const std::string Picked = "window menu picked '" + Name + "'";
        ASSERT_NE(InOverflow, L.Overflow.end()) << "the Clip List has no entry of its own on a " << kW << " px panel";
        // Counted before the click, so the wait below needs a new line in the output and is not
        // satisfied by an earlier opening of the menu.
        const size_t Opened = Run.CountInOutput("window menu open (");
        ASSERT_TRUE(Window.Click(L.OverflowEntry.X, L.OverflowEntry.Y));
        ASSERT_TRUE(Run.WaitForMore("window menu open (", Opened)) << Run.Output();
        std::string Keys;
        // One Down for each name up to and including the wanted one, as the first press lands on
        // the first entry: the third name takes three.
        for (auto It = L.Overflow.begin(); It <= InOverflow; ++It)
            Keys += " Down";
        // The keys go in one call with 40 ms between them, so the menu can follow each step before
        // Return picks the entry.
        ASSERT_TRUE(Window.Xdotool("key --clearmodifiers --delay 40" + Keys + " Return"));
        ASSERT_TRUE(Run.WaitFor(Picked, 20s)) << Run.Output();
    };
    const auto ExpectSavedMaximized = [&](bool bWantOpen, const std::string& When) {
        bool bOpen = false;
        const std::optional<SavedWindow> Entry = ClosedSavedEntry(StateDir(), Name, bOpen);
        // Must be fatal, since the entry is dereferenced below.
        ASSERT_TRUE(Entry) << When;
        EXPECT_EQ(bOpen, bWantOpen) << When;
        EXPECT_TRUE(Entry->bMaximized) << When;
    };

    RgbImage Maximized;
    {
        auto Run = Start(Name);
        const DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        ASSERT_TRUE(Window.Click(L.ClipMaximize.X, L.ClipMaximize.Y));
        ASSERT_TRUE(Park(Window));
        Maximized = Settled(Window, "maximized", Below);
        Window.KeepPng("maximized", "closed_window_clip_list_maximized");
        ASSERT_TRUE(Window.Click(L.ClipCloseMaximized.X, L.ClipCloseMaximized.Y));
        ASSERT_TRUE(Park(Window));
        // At least 100 full rows' worth of pixels (128000) must change when the window goes. The
        // checks for "the same picture" allow fewer than 20 rows' worth (25600), so the two
        // outcomes cannot be confused.
        EXPECT_GT(tarvik_test::ChangedPixels(Maximized, Settled(Window, "closed", Below), Below), kW * 100)
            << "the close box took the window away";
        Reopen(*Run, Window);
        ASSERT_TRUE(Park(Window));
        const RgbImage Reopened = Settled(Window, "reopened", Below);
        Window.KeepPng("reopened", "closed_window_clip_list_reopened");
        EXPECT_LT(tarvik_test::ChangedPixels(Maximized, Reopened, Below), kW * 20)
            << "reopened as it was closed: maximized";
        // Closed again while maximized, then the quit.
        ASSERT_TRUE(Window.Click(L.ClipCloseMaximized.X, L.ClipCloseMaximized.Y));
        ASSERT_TRUE(Park(Window));
        Settled(Window, "closed-again", Below);
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
    }
    ExpectSavedMaximized(false, "quit with the window closed");
    {
        // A restart: the window opens from what its close kept.
        auto Run = Start(Name);
        const DesktopWindow Window(Run->WaitForFirstWindow(), Dir);
        ASSERT_TRUE(Window.Ok()) << Run->Output();
        ASSERT_TRUE(Park(Window));
        const RgbImage Restarted = Settled(Window, "restarted", Below);
        Window.KeepPng("restarted", "closed_window_clip_list_restarted");
        EXPECT_LT(tarvik_test::ChangedPixels(Maximized, Restarted, Below), kW * 20) << "maximized after a restart";
        EXPECT_EQ(Run->Stop(), 0) << Run->Output();
    }
    // The window was open at this quit, so its entry must have moved to the open windows and still
    // be marked maximized.
    ExpectSavedMaximized(true, "quit with the window open");
}

} // namespace
