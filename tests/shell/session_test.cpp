// The desktop's window session: which windows open at start (--windows, the saved state, or
// the default), unknown and repeated names skipped with a log line, one window per name,
// and the capture that the window-state file is written from.
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include "core/log.h"
#include "temp_dir.h"
#include "desktop_fixture.h"
#include "shell/about_window.h"
#include "shell/desktop_session.h"
#include "shell/window_registry.h"

namespace {

using shell_test::NoteWindow;

// Tests build their own DesktopSession over the fixture's App and Registry. The session is a local
// of the test body, so it goes before the App it refers to, and several sessions in one test stand
// for several runs of the desktop.
class session : public shell_test::DesktopFixture
{
protected:
    void SetUp() override
    {
        DesktopFixture::SetUp();
        Registry.Register<AboutWindow>(AboutWindow::kRegistryName);
        Registry.Register<NoteWindow>("Notes");
        // Taken last, so lines logged while the desktop and the registry are set up do not count
        // in a test's expectations.
        LogStart = Log::Get().LatestSequence();
    }

    // Log lines written since SetUp that contain Text.
    std::vector<std::string> LogLinesWith(const std::string& Text) const
    {
        // The log is shared by the whole process. Without the sequence filter, a line that an
        // earlier test caused could satisfy or spoil a count here.
        LogFilter Filter;
        Filter.AfterSequence = LogStart;
        std::vector<std::string> Lines;
        for (const LogEntry& Entry : Log::Get().Snapshot(Filter)) {
            if (Entry.Message.find(Text) != std::string::npos)
                Lines.push_back(Entry.Message);
        }
        return Lines;
    }

    // Names come in stacking order, bottom window first, so comparing with a list checks both
    // which windows are open and which lies on top.
    std::vector<std::string> OpenNames(const DesktopSession& Session) const
    {
        std::vector<std::string> Names;
        for (std::uint64_t Id : App.GetStackingOrder())
            Names.push_back(Session.NameOf(Id));
        return Names;
    }

    // Coordinates are in the screen's -1 to 1 range with y pointing up: (X1, Y1) is the top left
    // corner and (X2, Y2) the bottom right, so Y1 is the larger y. Fields not set here keep
    // SavedWindow's defaults, which the tests rely on for an open, unmaximized window.
    static SavedWindow Saved(const std::string& Name, double X1, double Y1, double X2, double Y2)
    {
        SavedWindow Entry;
        Entry.Name = Name;
        Entry.X1 = X1, Entry.Y1 = Y1, Entry.X2 = X2, Entry.Y2 = Y2;
        return Entry;
    }

    WindowRegistry Registry;
    std::uint64_t LogStart = 0;
};

TEST_F(session, WindowsListOpensNamedWindowsAndSkipsUnknownAndRepeatedOnes)
{
    DesktopSession Session(App, Registry);
    SavedWindow Notes = Saved("Notes", -0.6, 0.5, 0.1, -0.2);
    *Notes.Extra = {{"note", "from the file"}};
    // The three names exercise three paths: "notes" matches the registered "Notes" despite its
    // case and takes the saved geometry and extra keys, "Nope" is unknown, and "NOTES" repeats the
    // first. About is both saved and the default, yet must stay shut because the list opened
    // something.
    Session.Start("notes, Nope, NOTES", {Saved("About", -0.1, 0.2, 0.3, -0.1), Notes}, "About");

    EXPECT_EQ(OpenNames(Session), std::vector<std::string>{"Notes"})
        << "only the listed windows open, not every saved one, and not the default";
    auto* Window = dynamic_cast<NoteWindow*>(Session.Find("Notes"));
    ASSERT_NE(Window, nullptr);
    EXPECT_DOUBLE_EQ(Window->X1, -0.6);
    EXPECT_DOUBLE_EQ(Window->Y1, 0.5);
    EXPECT_EQ(Window->Note, "from the file");
    EXPECT_EQ(LogLinesWith("unknown window 'Nope' skipped").size(), 1u);
    // The log line uses the registered spelling, not the "NOTES" that was typed.
    EXPECT_EQ(LogLinesWith("window 'Notes' named twice").size(), 1u);
}

TEST_F(session, SavedWindowsReopenBottomToTop)
{
    DesktopSession Session(App, Registry);
    // The outer rectangle and the windowed one below differ in all four values, so a mix-up of the
    // two cannot go unnoticed.
    SavedWindow Maximized = Saved("Notes", -0.9, 0.8, 0.9, -0.8);
    Maximized.bMaximized = true;
    Maximized.bHasWindowedBounds = true;
    Maximized.WindowedX1 = -0.3, Maximized.WindowedY1 = 0.3, Maximized.WindowedX2 = 0.2, Maximized.WindowedY2 = -0.2;
    // An empty spec hands the choice to the saved list. "Gone" has no registered type and is
    // dropped, and the other two open in list order, which leaves About on top.
    Session.Start("", {Saved("Gone", 0, 0.5, 0.5, 0), Maximized, Saved("About", -0.4, 0.6, 0.4, -0.4)}, "About");

    EXPECT_EQ(OpenNames(Session), (std::vector<std::string>{"Notes", "About"}));
    EXPECT_EQ(LogLinesWith("unknown window 'Gone' skipped").size(), 1u);
    EXPECT_EQ(App.GetFocusedWindow(), Session.Find("About")) << "the top window has the focus";
    GLWindow* Notes = Session.Find("Notes");
    ASSERT_NE(Notes, nullptr);
    EXPECT_TRUE(Notes->bMaximized);
    double WX1, WY1, WX2, WY2;
    Notes->GetWindowedBounds(WX1, WY1, WX2, WY2);
    EXPECT_DOUBLE_EQ(WX1, -0.3);
    EXPECT_DOUBLE_EQ(WY2, -0.2);

    // Captured back in the same order with the same values.
    const std::vector<SavedWindow> Captured = Session.Capture();
    // Two entries and not three: the skipped "Gone" leaves no trace in what would be written back.
    ASSERT_EQ(Captured.size(), 2u);
    EXPECT_EQ(Captured[0].Name, "Notes");
    EXPECT_TRUE(Captured[0].bMaximized);
    EXPECT_DOUBLE_EQ(Captured[0].WindowedX2, 0.2);
    EXPECT_EQ(Captured[1].Name, "About");
    EXPECT_DOUBLE_EQ(Captured[1].X1, -0.4);
    EXPECT_DOUBLE_EQ(Captured[1].Y1, 0.6);
    EXPECT_DOUBLE_EQ(Captured[1].X2, 0.4);
    EXPECT_DOUBLE_EQ(Captured[1].Y2, -0.4);
}

TEST_F(session, DefaultWindowOpensInsideTheUsableAreaWhenNothingElseDid)
{
    // Three ways to end up with no window: nothing asked for, a list with just an unknown name,
    // and a saved state with just an unknown name. In each the default has to step in.
    const struct
    {
        const char* Spec;
        std::vector<SavedWindow> Saved;
    } Cases[] = {
        {"", {}},
        {"Nope", {}},
        {"", {Saved("Gone", 0, 0.5, 0.5, 0)}},
    };
    for (const auto& Case : Cases) {
        // App outlives the loop's sessions, so windows of the previous case must go before a new
        // session starts, or they would appear in its stacking order.
        App.DestroyAllWindows();
        DesktopSession Session(App, Registry);
        Session.Start(Case.Spec, Case.Saved, "About");
        ASSERT_EQ(OpenNames(Session), std::vector<std::string>{"About"}) << Case.Spec;
        // Lookup by name ignores case, as the spec does.
        const GLWindow* About = Session.Find("about");
        EXPECT_EQ(About->sTitleBarText, AboutWindow::kTitle);
        // Below the top panel and above the global status bar.
        EXPECT_LE(About->Y1, 1.0 - 2.0 * App.GetTopPanelHeightPx() / Screen.Height);
        // The screen's height spans 2 units, so a height in pixels becomes 2 * px / Screen.Height.
        // With a 30 px bar on a 600 px screen that is 0.1, and Y2 may not go below -0.9.
        EXPECT_GE(About->Y2, -1.0 + 2.0 * App.GetGlobalStatusBarRenderedHeightPx() / Screen.Height);
        EXPECT_GT(About->X1, -1.0);
        EXPECT_LT(About->X2, 1.0);
        EXPECT_GT(About->X2 - About->X1, 0.5) << "a usable size";
    }
}

TEST_F(session, SavedWindowOffScreenComesBackIntoView)
{
    DesktopSession Session(App, Registry);
    // The rectangle lies wholly outside the -1 to 1 range. Its width is 0.5, so to get X2 from 3.5
    // to at most 1.0 the window has to move left by 2.5 or more.
    Session.Start("", {Saved("Notes", 3.0, 5.0, 3.5, 4.5)}, "About");
    const GLWindow* Notes = Session.Find("Notes");
    ASSERT_NE(Notes, nullptr);
    EXPECT_LE(Notes->X2, 1.0);
    EXPECT_LE(Notes->Y1, 1.0);
    // Compared with a tolerance because shifting both edges can change their difference by a
    // rounding error.
    EXPECT_NEAR(Notes->X2 - Notes->X1, 0.5, 1e-9) << "moved, not resized";
}

// A window's border is drawn centred on its edge: opened in a cascade of eight that each ask
// for more room than the screen has, or restored at or past the usable area's edge, no window's
// border reaches past the screen.
TEST_F(session, NoWindowIsPlacedOrRestoredWithItsBorderPastTheScreen)
{
    struct WideWindow : NoteWindow
    {
        // The size is set in the constructor because the registry is given just the type and
        // builds the window itself. With no saved geometry, placement starts from these defaults.
        WideWindow() { DefaultWidthPx = 5000.0, DefaultHeightPx = 5000.0; }
    };
    std::string Spec;
    for (int i = 1; i <= 8; ++i) {
        Registry.Register<WideWindow>("Wide " + std::to_string(i));
        // Builds "Wide 1,Wide 2," and so on up to "Wide 8". The std::string in the middle is
        // needed, since two C string pointers cannot be added.
        Spec += (Spec.empty() ? "" : ",") + std::string("Wide ") + std::to_string(i);
    }
    // The first case covers fresh placement, the other two restoring. In the last one the saved
    // width is 3.0 - 0.5 = 2.5 while the screen is 2 wide, so moving the window is not enough and
    // it has to shrink.
    const struct
    {
        const char* Name;
        std::string Spec;
        std::vector<SavedWindow> Saved;
    } Cases[] = {
        {"a cascade of eight", Spec, {}},
        {"saved at the usable area's edges", "", {Saved("Notes", 0.2, 0.96, 1.0, -0.97), Saved("About", -1.0, 0.5, -0.2, -0.5)}},
        {"saved past the screen and wider than it", "", {Saved("Notes", 0.5, 0.5, 3.0, -0.5)}},
    };
    for (const auto& Case : Cases) {
        App.DestroyAllWindows();
        DesktopSession Session(App, Registry);
        Session.Start(Case.Spec, Case.Saved, "About");
        // With no window open the loop below would check nothing and the case would pass.
        ASSERT_FALSE(App.GetStackingOrder().empty()) << Case.Name;
        for (const std::uint64_t Id : App.GetStackingOrder()) {
            const GLWindow* Window = App.GetWindow(Id);
            ASSERT_NE(Window, nullptr);
            // Half the border lies outside the edge. Half of w pixels is (w / 2) * 2 /
            // Screen.Width = w / Screen.Width in screen units: a 4 px border on an 800 px wide
            // screen reaches out by 0.005.
            const double HX = Window->GetScaledBorderWidthPx() / Screen.Width;
            const double HY = Window->GetScaledBorderWidthPx() / Screen.Height;
            const std::string Name = std::string(Case.Name) + ": " + Session.NameOf(Id);
            // The 1e-9 allows for rounding when a border ends exactly at the screen's edge.
            EXPECT_GE(Window->X1 - HX, -1.0 - 1e-9) << Name;
            EXPECT_LE(Window->X2 + HX, 1.0 + 1e-9) << Name;
            EXPECT_LE(Window->Y1 + HY, 1.0 + 1e-9) << Name;
            EXPECT_GE(Window->Y2 - HY, -1.0 - 1e-9) << Name;
            // The narrowest saved windows here are 0.8 wide (0.2 to 1.0 and -1.0 to -0.2), so 0.75
            // leaves a little room for pulling the border in but not for a collapsed window.
            EXPECT_GT(Window->X2 - Window->X1, 0.75) << Name << ": a usable size";
        }
    }
}

// A run that never opened a window writes its saved state back unchanged, through the file
// and a second run, and the window opens from that state when it opens later.
TEST_F(session, SavedStateOfAWindowLeftClosedIsKeptAndOpensWithIt)
{
    tarvik_test::TempDir Dir{"tarvik-session-kept"};
    const std::string File = Dir / "window-state.json";
    SavedWindow Notes = Saved("Notes", -0.7, 0.6, 0.2, -0.3);
    *Notes.Extra = {{"note", "21 clips"}, {"rows", {1, 2.5, "three"}}};
    // The reference is taken while Notes still counts as open, yet is later compared with an entry
    // from the "closed" list. Open or closed must therefore show in the list an entry sits in, not
    // in a key of the entry.
    const nlohmann::json NotesEntry = WindowStateToJson({Notes})["windows"][0];

    // Notes stays shut for different reasons: in the first case it was saved open but the spec
    // names About alone, in the second it is closed as well, and in the third the saved list
    // decides and marks it closed.
    const struct
    {
        const char* Spec;
        bool bNotesOpenInFile;
    } Cases[] = {
        {"about", true},
        {"about", false},
        {"", false},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(std::string("spec '") + Case.Spec + "', saved " + (Case.bNotesOpenInFile ? "open" : "closed"));
        // Changes on which list the file starts with. After the first run Notes is in "closed" in
        // all three cases.
        Notes.bOpen = Case.bNotesOpenInFile;
        ASSERT_TRUE(SaveWindowStateFile(File, {Saved("About", -0.3, 0.4, 0.3, -0.2), Notes}));
        // Two runs that leave Notes closed, each writing the file on quit.
        for (int Run = 0; Run < 2; ++Run) {
            App.DestroyAllWindows();
            DesktopSession Session(App, Registry);
            WindowStateLoadResult Loaded = LoadWindowStateFile(File);
            ASSERT_EQ(Loaded.Status, WindowStateLoadStatus::Loaded);
            // Start takes a single list, so the closed entries are appended to the open ones.
            // Leaving this out would lose their state at the next save, as the session would not
            // know of them.
            Loaded.Windows.insert(Loaded.Windows.end(), Loaded.Closed.begin(), Loaded.Closed.end());
            Session.Start(Case.Spec, Loaded.Windows, "About");
            EXPECT_EQ(OpenNames(Session), std::vector<std::string>{"About"}) << "a closed window does not open";
            ASSERT_TRUE(Session.SaveTo(File, nullptr));
            const nlohmann::json Written = nlohmann::json::parse(tarvik_test::ReadFile(File));
            ASSERT_EQ(Written["windows"].size(), 1u) << Written.dump();
            ASSERT_TRUE(Written.contains("closed")) << Written.dump();
            ASSERT_EQ(Written["closed"].size(), 1u) << Written.dump();
            // Both sides are dumped from parsed JSON, whose object keys are kept sorted, so the
            // comparison covers names, values and number formatting but not the file's own
            // whitespace.
            EXPECT_EQ(Written["closed"][0].dump(), NotesEntry.dump()) << "kept byte for byte";
        }

        // Opened from the menu, it starts from that state; the next capture is the window's own.
        App.DestroyAllWindows();
        // A third session on the file the second run wrote, which shows that the kept state is
        // still usable and not merely copied along.
        DesktopSession Session(App, Registry);
        WindowStateLoadResult Loaded = LoadWindowStateFile(File);
        Loaded.Windows.insert(Loaded.Windows.end(), Loaded.Closed.begin(), Loaded.Closed.end());
        Session.Start(Case.Spec, Loaded.Windows, "About");
        auto* Opened = dynamic_cast<NoteWindow*>(Session.Open("Notes"));
        ASSERT_NE(Opened, nullptr);
        EXPECT_EQ(Opened->Note, "21 clips");
        EXPECT_DOUBLE_EQ(Opened->X1, -0.7);
        EXPECT_DOUBLE_EQ(Opened->Y2, -0.3);
        // Changed after opening, so the capture below can match only if it asks the live window
        // rather than returning the state it was opened from.
        Opened->Note = "22 clips";
        const std::vector<SavedWindow> Captured = Session.Capture();
        ASSERT_EQ(Captured.size(), 2u);
        // Notes was opened after About and so lies above it, which puts it second.
        EXPECT_EQ(Captured[1].Name, "Notes");
        EXPECT_TRUE(Captured[1].bOpen);
        EXPECT_EQ((*Captured[1].Extra)["note"], "22 clips");
    }
}

TEST_F(session, RestoringASessionKeepsClosedWindowsClosed)
{
    DesktopSession Session(App, Registry);
    // Started without saved windows, so the note found at the end can have come from Restore
    // alone.
    Session.Start("about", {}, "About");
    SavedWindow Notes = Saved("Notes", -0.7, 0.6, 0.2, -0.3);
    *Notes.Extra = {{"note", "kept"}};
    Notes.bOpen = false;
    // About is already open and is in the list too. The result of 1 leaves out Notes, whose state
    // is taken in without a window being made.
    EXPECT_EQ(Session.Restore({Saved("About", -0.3, 0.4, 0.3, -0.2), Notes}), 1u);
    EXPECT_EQ(OpenNames(Session), std::vector<std::string>{"About"});
    auto* Opened = dynamic_cast<NoteWindow*>(Session.Open("Notes"));
    ASSERT_NE(Opened, nullptr);
    EXPECT_EQ(Opened->Note, "kept");
}

TEST_F(session, OneWindowPerNameAndClosedWindowsAreSavedAsClosed)
{
    DesktopSession Session(App, Registry);
    GLWindow* Notes = Session.Open("Notes");
    GLWindow* About = Session.Open("About");
    ASSERT_NE(Notes, nullptr);
    ASSERT_NE(About, nullptr);
    EXPECT_NE(Notes->X1, About->X1) << "a second window cascades instead of covering the first";
    // The back of the stacking order is the top window.
    EXPECT_EQ(App.GetStackingOrder().back(), About->WindowID);

    EXPECT_EQ(Session.Open("notes"), Notes) << "an open window is raised, not opened twice";
    EXPECT_EQ(App.GetStackingOrder().back(), Notes->WindowID);
    EXPECT_EQ(App.GetFocusedWindow(), Notes);
    EXPECT_EQ(App.GetStackingOrder().size(), 2u);
    EXPECT_EQ(Session.Open("Nope"), nullptr);

    // Copied first, because About no longer points to a window once DestroyWindow has run.
    const std::uint64_t AboutId = About->WindowID;
    ASSERT_TRUE(App.DestroyWindow(AboutId));
    EXPECT_FALSE(Session.IsOpen("About"));
    // An id the session has no window for gives an empty name.
    EXPECT_EQ(Session.NameOf(AboutId), "");
    const std::vector<SavedWindow> Captured = Session.Capture();
    ASSERT_EQ(Captured.size(), 2u);
    EXPECT_EQ(Captured[0].Name, "Notes");
    EXPECT_TRUE(Captured[0].bOpen);
    // Open windows come first in the capture, closed ones after them.
    EXPECT_EQ(Captured[1].Name, "About");
    EXPECT_FALSE(Captured[1].bOpen) << "kept for when it opens again, not opened at start";

    GLWindow* Again = Session.Open("About");
    ASSERT_NE(Again, nullptr);
    EXPECT_NE(Again->WindowID, AboutId) << "ids are not reused";
}

// A window closed while the desktop runs (its close box, or closing itself) keeps what a quit
// would have saved: reopened in the same run or after a restart it comes back with its place,
// maximized or not, and its own keys.
TEST_F(session, AWindowClosedWhileTheDesktopRunsComesBackAsItWas)
{
    tarvik_test::TempDir Dir{"tarvik-session-closed"};
    const std::string File = Dir / "window-state.json";
    // Closing goes through either RequestUserClose or DestroyWindow, and both have to leave the
    // same kept state behind.
    const struct
    {
        const char* What;
        bool bByCloseBox;
        bool bMaximized;
    } Cases[] = {
        {"close box, windowed", true, false},
        {"close box, maximized", true, true},
        {"closed by itself, maximized", false, true},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        App.DestroyAllWindows();
        // Removes the file of the previous case, so that what is read below was written by this
        // one.
        std::filesystem::remove(File);
        {
            // The block is the first run. Its session must end before the later ones, which stand
            // for a restart, take over the same App.
            DesktopSession Session(App, Registry);
            Session.Start("about, notes", {}, "About");
            auto* Notes = dynamic_cast<NoteWindow*>(Session.Find("Notes"));
            ASSERT_NE(Notes, nullptr);
            Notes->SetGeometry(-0.6, 0.5, 0.1, -0.4);
            if (Case.bMaximized)
                Notes->SetMaximized(true, GLWindow::MaximizeViewScreen, false);
            Notes->Note = "two folders";
            // Notes is gone after the close, so its id is kept to show that the reopened window is
            // another one.
            const std::uint64_t Id = Notes->WindowID;
            if (Case.bByCloseBox)
                App.RequestUserClose(Id);
            else
                App.DestroyWindow(Id);
            ASSERT_FALSE(Session.IsOpen("Notes"));

            // Reopened in the same run.
            auto* Again = dynamic_cast<NoteWindow*>(Session.Open("Notes"));
            ASSERT_NE(Again, nullptr);
            EXPECT_NE(Again->WindowID, Id) << "a new window";
            EXPECT_EQ(Again->Note, "two folders");
            EXPECT_EQ(Again->bMaximized, Case.bMaximized);
            // While maximized, X1 to Y2 hold the maximized rectangle. The place set with
            // SetGeometry is then found in the windowed bounds, so those replace the four values
            // before the comparison.
            double X1 = Again->X1, Y1 = Again->Y1, X2 = Again->X2, Y2 = Again->Y2;
            if (Case.bMaximized)
                Again->GetWindowedBounds(X1, Y1, X2, Y2);
            EXPECT_DOUBLE_EQ(X1, -0.6);
            EXPECT_DOUBLE_EQ(Y1, 0.5);
            EXPECT_DOUBLE_EQ(X2, 0.1);
            EXPECT_DOUBLE_EQ(Y2, -0.4);

            // Closed again, the run quits: the file keeps it as a closed window.
            Again->Note = "three folders";
            // The second close must replace what the first one kept: the file has to carry "three
            // folders", not "two folders".
            App.RequestUserClose(Again->WindowID);
            ASSERT_TRUE(Session.SaveTo(File, nullptr));
        }
        const nlohmann::json Written = nlohmann::json::parse(tarvik_test::ReadFile(File));
        // The one open window is About, which the first run started with and left open.
        ASSERT_EQ(Written["windows"].size(), 1u) << Written.dump();
        ASSERT_EQ(Written["closed"].size(), 1u) << Written.dump();
        EXPECT_EQ(Written["closed"][0]["name"], "Notes");

        // After a restart, the panel's entry (or --windows) opens it as it was.
        for (const char* Spec : {"", "notes"}) {
            App.DestroyAllWindows();
            DesktopSession Session(App, Registry);
            WindowStateLoadResult Loaded = LoadWindowStateFile(File);
            ASSERT_EQ(Loaded.Status, WindowStateLoadStatus::Loaded);
            Loaded.Windows.insert(Loaded.Windows.end(), Loaded.Closed.begin(), Loaded.Closed.end());
            Session.Start(Spec, Loaded.Windows, "About");
            // With an empty spec Notes is still closed and this call opens it from the kept state.
            // With "notes" Start has opened it already and the call returns that window, so one
            // set of checks serves both.
            auto* Restarted = dynamic_cast<NoteWindow*>(Session.Open("Notes"));
            ASSERT_NE(Restarted, nullptr) << Spec;
            EXPECT_EQ(Restarted->Note, "three folders") << Spec;
            EXPECT_EQ(Restarted->bMaximized, Case.bMaximized) << Spec;
        }
    }
}

// The windows that go as the desktop ends are captured before; their going keeps nothing.
TEST_F(session, WindowsGoingAtTheEndAreNotKeptAgain)
{
    DesktopSession Session(App, Registry);
    Session.Start("notes", {}, "About");
    auto* Notes = dynamic_cast<NoteWindow*>(Session.Find("Notes"));
    ASSERT_NE(Notes, nullptr);
    Notes->Note = "as captured";
    // The capture has to come before the windows go, since afterwards the session has nothing left
    // to ask.
    const std::vector<SavedWindow> AtQuit = Session.Capture();
    Notes->Note = "changed while going";
    // The session is still alive here, yet unlike a single DestroyWindow, this call must not turn
    // the windows into closed entries. Otherwise "changed while going" would turn up in the next
    // capture.
    App.DestroyAllWindows();
    const std::vector<SavedWindow> After = Session.Capture();
    EXPECT_TRUE(After.empty()) << "nothing kept from the end's teardown";
    ASSERT_EQ(AtQuit.size(), 1u);
    EXPECT_EQ((*AtQuit[0].Extra)["note"], "as captured");
}

} // namespace
