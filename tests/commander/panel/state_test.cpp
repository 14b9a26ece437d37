// The panel's saved state: its thirteen keys, what a restore accepts, closing a prompt and
// clearing marks on restore, directories whose names are not UTF-8, and the Commander
// window keeping both panes in the desktop's window-state file.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "commander/commander_window.h"
#include "core/app_base.h"
#include "panel_env.h"
#include "services/json_file_utils.h"
#include "shell/desktop_session.h"
#include "shell/window_registry.h"
#include "shell/window_state_file.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;
using nlohmann::json;

namespace {

// Gives each test a live panel over a tree that has a root/docs directory. The tests set panel
// fields or call its methods, take the state with Saved, feed it or a hand-written one to
// ApplyState, and then compare the pane fields and the list rows.
class state : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first, and docs exists before the panel is made, so that a listing
        // can already hold it.
        PanelTest::SetUp();
        fs::create_directories(Dir / "root/docs");
        MakeListed();
    }
    // Expected paths go through the same Canonical form as the panel's directories, because the
    // tests compare them as whole strings. R(".") names the root itself.
    std::string R(const std::string& Relative) const { return Canonical(Dir / ("root/" + Relative)); }
    json Saved() const
    {
        // Starts from an empty object, since SerializeState fills the value it is handed instead
        // of returning one.
        json j = json::object();
        Panel->SerializeState(j, nullptr);
        return j;
    }
};

} // namespace

TEST_F(state, TheThirteenKeysRoundTrip)
{
    Panel->NavigateToPath(Pane::PaneLeft, R("docs"), false, Pane::DirectoryNavigation::Default);
    // Navigating to a file leaves the pane in the file's directory with the file selected, so this
    // one call sets both right_directory and right_selected_path.
    Panel->NavigateToPath(Pane::PaneRight, R("beta.txt"), false, Pane::DirectoryNavigation::Default);
    Panel->ApplySortModeToPane(Pane::PaneLeft, DIVazaduvudSortDateDesc);
    Panel->ApplySortModeToPane(Pane::PaneRight, DIVazaduvudSortExtensionAsc);
    // The filter matches beta.txt, so the selection made above stays valid and can be expected
    // after the restore.
    Panel->ApplyFilterInput(Pane::PaneRight, "*.txt");
    Panel->ApplyViewMode(Pane::PaneLeft, DIVazaduvudListView::ViewThumbnails);
    // The half pixel shows up any rounding to a whole number on the way out or back. The right
    // pane gets a whole 96 instead, to check that it is still stored as a floating-point number.
    Panel->ApplyThumbnailSize(Pane::PaneLeft, 200.5);
    Panel->ApplyThumbnailSize(Pane::PaneRight, 96);
    Panel->SetActivePane(Pane::PaneRight, false);
    const json j = Saved();

    EXPECT_EQ(j.value("type", ""), "commander_panel");
    EXPECT_EQ(j["left_directory"], R("docs"));
    EXPECT_EQ(j["right_directory"], R("."));
    EXPECT_EQ(j["right_selected_path"], R("beta.txt"));
    EXPECT_EQ(j["active_pane"], "right");
    // The type needs its own check because nlohmann::json treats 7 and 7.0 as equal. A sort mode
    // saved as a float would pass the next line and then be refused on restore, as the "sort 3.0"
    // case below shows.
    EXPECT_TRUE(j["left_sort_mode"].is_number_integer());
    EXPECT_EQ(j["left_sort_mode"], 7);
    EXPECT_EQ(j["right_sort_mode"], 2);
    EXPECT_EQ(j["right_filter"], "*.txt");
    EXPECT_EQ(j["left_filter"], "");
    EXPECT_EQ(j["left_view_mode"], 1);
    EXPECT_EQ(j["right_view_mode"], 0);
    EXPECT_TRUE(j["left_thumb_size"].is_number_float());
    EXPECT_TRUE(j["right_thumb_size"].is_number_float());
    EXPECT_DOUBLE_EQ(j["left_thumb_size"].get<double>(), 200.5);

    // A new panel replaces the old one before the restore, so the values found below cannot be
    // leftovers of the fields set above.
    Panel->Destroy();
    Panel.reset();
    Make();
    Panel->ApplyState(j, nullptr);
    const Pane::PaneState &L = Panel->LeftPane, &Rt = Panel->RightPane;
    EXPECT_EQ(L.CurrentDirectory, R("docs"));
    EXPECT_EQ(Rt.CurrentDirectory, R("."));
    EXPECT_EQ(Rt.SelectedPath, R("beta.txt"));
    // SelectedPath is only a field; this asks the list which row it has selected, as the two must
    // agree.
    EXPECT_EQ(SelectedRowPath(Pane::PaneRight), R("beta.txt"));
    EXPECT_EQ(L.CurrentSortMode, DIVazaduvudSortDateDesc);
    EXPECT_EQ(Rt.CurrentSortMode, DIVazaduvudSortExtensionAsc);
    EXPECT_EQ(Rt.FilterText, "*.txt");
    EXPECT_EQ(L.CurrentViewMode, DIVazaduvudListView::ViewThumbnails);
    EXPECT_DOUBLE_EQ(L.ThumbnailSizePx, 200.5);
    EXPECT_DOUBLE_EQ(Rt.ThumbnailSizePx, 96.0);
    EXPECT_EQ(Panel->ActivePane, Pane::PaneRight);
    // Restored panes are listed again from the restored fields.
    for (const DIVazaduvudEntry& E : Rt.VisibleEntries)
        EXPECT_TRUE(E.bParentLink || E.Name == "beta.txt") << E.Name;
    // A second save must give the same text, which catches a key that the restore drops or alters
    // without a check of its own. The comparison is stable because nlohmann::json keeps object
    // keys sorted.
    EXPECT_EQ(Saved().dump(), j.dump());
}

TEST_F(state, WhatARestoreAccepts)
{
    // The defaults equal the values put into the panel before each case, so {} means that the
    // restore changed nothing. {4, 0, 72} reads as sort and view kept, left thumbnail size now 72.
    struct Fields
    {
        int LeftSort = 4, LeftView = 0;
        double LeftThumb = 200, RightThumb = 300;
        // Empty stands for the root directory, which is the starting directory of each case.
        std::string LeftDirectory{}, LeftFilter = "keep";
        Pane::PaneID Active = Pane::PaneRight;
    };
    const std::string Docs = R("docs");
    // A value of the wrong type or out of range leaves the current field alone, except that
    // thumbnail sizes are clamped to 72 to 768: 20 becomes 72 and 5000 becomes 768. The pane key
    // has no such fallback: "RIGHT" and 1 both give the left pane. 4294967299 is 2^32 + 3, which
    // would turn into the valid sort mode 3 if it were cut to 32 bits before the range check.
    const struct
    {
        json State;
        Fields Expected;
        const char* Name;
    } Cases[] = {
        {{{"left_sort_mode", 9}}, {}, "sort 9"},
        {{{"left_sort_mode", -1}}, {}, "sort -1"},
        {{{"left_sort_mode", 7}}, {7}, "sort 7"},
        {{{"left_sort_mode", 0u}}, {0}, "sort unsigned 0"},
        {{{"left_sort_mode", 3.0}}, {}, "sort 3.0"},
        {{{"left_sort_mode", "3"}}, {}, "sort as text"},
        {{{"left_sort_mode", 4294967299LL}}, {}, "sort wrapping into range"},
        {{{"left_view_mode", 1}}, {4, 1}, "view 1"},
        {{{"left_view_mode", 2}}, {}, "view 2"},
        {{{"left_view_mode", true}}, {}, "view true"},
        {{{"left_thumb_size", 100}}, {4, 0, 100}, "thumb 100"},
        {{{"left_thumb_size", 20}}, {4, 0, 72}, "thumb 20"},
        {{{"left_thumb_size", 5000.0}}, {4, 0, 768}, "thumb 5000"},
        {{{"left_thumb_size", "120"}}, {}, "thumb as text"},
        {{{"active_pane", "RIGHT"}}, {.Active = Pane::PaneLeft}, "RIGHT"},
        {{{"active_pane", "right"}}, {}, "right"},
        {{{"active_pane", 1}}, {.Active = Pane::PaneLeft}, "pane 1"},
        {{{"left_directory", Docs}}, {.LeftDirectory = Docs}, "directory"},
        {{{"left_directory", 5}}, {}, "directory 5"},
        {{{"left_filter", nullptr}}, {}, "filter null"},
        {{{"left_filter", ""}}, {.LeftFilter = ""}, "filter empty"},
        {json::array({1, 2}), {.Active = Pane::PaneLeft}, "array"},
        {json(42), {.Active = Pane::PaneLeft}, "number"},
    };
    // One panel serves all the cases, so the fields are put back each time. Otherwise the 7
    // accepted by "sort 7" would still be there when a later case expects 4.
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        Pane::PaneState& L = Panel->LeftPane;
        L.CurrentDirectory = R(".");
        L.CurrentSortMode = DIVazaduvudSortSizeAsc;
        L.CurrentViewMode = DIVazaduvudListView::ViewDetails;
        L.ThumbnailSizePx = 200;
        L.FilterText = "keep";
        Panel->RightPane.ThumbnailSizePx = 300;
        // A copy, because the table is const and a key may be added.
        json State = Case.State;
        // Cases that are not about the pane ask for the right one, which is the default in Fields.
        // The array and the number must be left out: indexing them with a string key throws in
        // nlohmann::json.
        if (State.is_object() && !State.contains("active_pane"))
            State["active_pane"] = "right";
        Panel->ApplyState(State, nullptr);
        const Fields& E = Case.Expected;
        // The cast lets the enum be compared with the plain numbers of the table; SortSizeAsc set
        // above is the 4 that a refused value leaves behind.
        EXPECT_EQ(int(L.CurrentSortMode), E.LeftSort);
        EXPECT_EQ(int(L.CurrentViewMode), E.LeftView);
        EXPECT_DOUBLE_EQ(L.ThumbnailSizePx, E.LeftThumb);
        EXPECT_DOUBLE_EQ(Panel->RightPane.ThumbnailSizePx, E.RightThumb);
        EXPECT_EQ(L.CurrentDirectory, E.LeftDirectory.empty() ? R(".") : E.LeftDirectory);
        EXPECT_EQ(L.FilterText, E.LeftFilter);
        EXPECT_EQ(Panel->ActivePane, E.Active);
    }
    // A missing thumbnail key clamps the current size.
    Panel->LeftPane.ThumbnailSizePx = 10;
    // No key is present, yet 10 is raised to 72, the same lower bound as in the table.
    Panel->ApplyState(json::object(), nullptr);
    EXPECT_DOUBLE_EQ(Panel->LeftPane.ThumbnailSizePx, 72.0);
}

TEST_F(state, ARestoreClosesAPromptAndClearsMarks)
{
    // The prompt fields are set by hand and UpdatePromptUi brings the widgets in line, so the
    // restore meets an open prompt without any transfer having been started.
    Panel->ActivePrompt = DIVazaduvudPromptMode::Copy;
    Panel->PendingTransferConflictTargetText = "somewhere";
    Panel->bPendingTransferConflictMove = true;
    Panel->UpdatePromptUi();
    Panel->LeftPane.MarkedPaths = {R("beta.txt")};
    Panel->RightPane.MarkedPaths = {R(".")};
    // The state is taken while the prompt is open and the marks are set, so the test also shows
    // that neither comes back through the saved keys.
    Panel->ApplyState(Saved(), nullptr);
    EXPECT_EQ(Panel->ActivePrompt, DIVazaduvudPromptMode::None);
    EXPECT_EQ(Panel->PendingTransferConflictTargetText, "");
    EXPECT_FALSE(Panel->bPendingTransferConflictMove);
    EXPECT_TRUE(Panel->LeftPane.MarkedPaths.empty());
    EXPECT_TRUE(Panel->RightPane.MarkedPaths.empty());
    // The rows carry their own mark flag. Emptying MarkedPaths without rebuilding the rows would
    // leave the old marks on show.
    for (const auto& Row : Panel->LeftPane.pListView->GetRows())
        EXPECT_FALSE(Row.bMarked);
}

TEST_F(state, ANonUtf8DirectoryIsSavedWithReplacementsAndReportedMissingAfterRestore)
{
    // Neither byte is valid UTF-8 here: 0xE9 opens a three-byte sequence but is followed by a
    // hyphen, and 0xFF never occurs in UTF-8.
    const std::string Bad = Dir / "root/caf\xe9-\xff";
    fs::create_directories(Bad);
    Panel->NavigateToPath(Pane::PaneLeft, Bad, false, Pane::DirectoryNavigation::Default);
    ASSERT_EQ(Panel->LeftPane.CurrentDirectory, Canonical(Bad));
    const json j = Saved();
    // A json string holds any bytes; nlohmann::json checks the encoding only when it writes text,
    // where dump() throws by default. That is why the saves below are wrapped in no-throw checks.
    EXPECT_EQ(j["left_directory"].get<std::string>(), Canonical(Bad)); // raw bytes in the state

    const std::string File = Dir / "state.json";
    SavedWindow Entry;
    Entry.Name = "Commander";
    *Entry.Extra = {{"commander_panel", j}};
    bool bSaved = false;
    ASSERT_NO_THROW(bSaved = SaveWindowStateFile(File, {Entry}));
    ASSERT_TRUE(bSaved);
    std::string Text;
    ASSERT_NO_THROW(Text = tarvik_io::JsonFileText(j));
    // EF BF BD is the replacement character U+FFFD, and each of the two bad bytes yields one.
    EXPECT_NE(Text.find("caf\xef\xbf\xbd-\xef\xbf\xbd"), std::string::npos);

    const WindowStateLoadResult Loaded = LoadWindowStateFile(File);
    ASSERT_EQ(Loaded.Status, WindowStateLoadStatus::Loaded);
    ASSERT_EQ(Loaded.Windows.size(), 1u);
    // Refers into Loaded, which therefore has to outlive the restore below.
    const json& Back = (*Loaded.Windows[0].Extra)["commander_panel"];
    const std::string Replaced = Back["left_directory"].get<std::string>();
    // The replacement cannot be undone: the path read back differs from the directory on disk, so
    // it names nothing that exists.
    EXPECT_EQ(Replaced, Canonical(Dir / "root") + "/caf\xef\xbf\xbd-\xef\xbf\xbd");

    Panel->Destroy();
    Panel.reset();
    Make();
    Statuses.clear();
    // The restore takes the directory as it stands, without an error and without falling back to
    // another one. Only the navigation after it reports the path as missing.
    ASSERT_NO_THROW(Panel->ApplyState(Back, nullptr));
    EXPECT_EQ(Panel->LeftPane.CurrentDirectory, Replaced);
    Panel->NavigateToPath(Pane::PaneLeft, Replaced, false, Pane::DirectoryNavigation::Default);
    EXPECT_EQ(Panel->StatusText, "Path does not exist: " + Replaced);
}

namespace {

// Runs a real CommanderWindow inside a DesktopSession. The registry lets the session create the
// window by name, and the root's pApp leads the panel to TheApp, whose project saver the first
// test sets to write the window-state file.
class state_window : public commander_test::PanelTest
{
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        fs::create_directories(Dir / "root/docs");
        Registry.Register<CommanderWindow>(CommanderWindow::kRegistryName);
        Root.pApp = &TheApp;
    }
    void TearDown() override
    {
        // The windows go first, while the registry and the application still exist. pApp is
        // cleared next because TheApp is a member of this class and is destroyed before the
        // members of the base.
        App.DestroyAllWindows();
        Root.pApp = nullptr;
        PanelTest::TearDown();
    }
    std::string R(const std::string& Relative) const { return Canonical(Dir / ("root/" + Relative)); }
    static DIVazaduvudPanel* PanelOf(GLWindow* Window)
    {
        // dynamic_cast of a null pointer gives null, so a window that Find did not return ends as
        // a null panel for the caller to assert on.
        auto* Commander = dynamic_cast<CommanderWindow*>(Window);
        return Commander ? Commander->GetPanel() : nullptr;
    }

    WindowRegistry Registry;
    AppBase TheApp;
};

} // namespace

TEST_F(state_window, TheWindowKeepsBothPanesAndTheDesktopSaverWritesThem)
{
    const std::string File = Dir / "runtime-state/window-state.json";
    fs::create_directories(Dir / "runtime-state");
    {
        DesktopSession Session(App, Registry);
        // The lambda holds Session by reference, so the saver has to be taken out again before the
        // block ends and the session is destroyed.
        TheApp.SetProjectSaver([&](std::string* Reason) { return Session.SaveTo(File, Reason); });
        Session.Start("Commander", {}, "Commander");
        DIVazaduvudPanel* P = PanelOf(Session.Find("Commander"));
        ASSERT_NE(P, nullptr);
        P->RefreshAllPanes();
        // Neither opening the window nor refreshing the panes may write the file; this makes the
        // later existence check prove that the navigation did it.
        EXPECT_FALSE(fs::exists(File));
        P->ApplySortModeToPane(Pane::PaneRight, DIVazaduvudSortSizeDesc);
        P->ApplyViewMode(Pane::PaneRight, DIVazaduvudListView::ViewThumbnails);
        P->NavigateToPath(Pane::PaneLeft, R("docs"), false, Pane::DirectoryNavigation::Default);
        // The directory change saved the window-state file through the application.
        ASSERT_TRUE(fs::exists(File));
        // rfind with position 0 matches only at the start, so npos means that the status does not
        // begin with the failure text.
        EXPECT_EQ(P->StatusText.rfind("Autosave failed", 0), std::string::npos) << P->StatusText;
        P->NavigateToPath(Pane::PaneRight, R("."), false, Pane::DirectoryNavigation::Default);
        App.DestroyAllWindows();
        TheApp.SetProjectSaver(nullptr);
    }

    const WindowStateLoadResult Loaded = LoadWindowStateFile(File);
    ASSERT_EQ(Loaded.Status, WindowStateLoadStatus::Loaded);
    ASSERT_EQ(Loaded.Windows.size(), 1u);
    EXPECT_EQ(Loaded.Windows[0].Name, "Commander");

    DesktopSession Session(App, Registry);
    // An empty name with the loaded windows: Commander can only come from the file here, whereas
    // the first session opened it by name.
    Session.Start("", Loaded.Windows, "Commander");
    DIVazaduvudPanel* P = PanelOf(Session.Find("Commander"));
    ASSERT_NE(P, nullptr);
    EXPECT_EQ(P->LeftPane.CurrentDirectory, R("docs"));
    EXPECT_EQ(P->RightPane.CurrentDirectory, R("."));
    EXPECT_EQ(P->RightPane.CurrentSortMode, DIVazaduvudSortSizeDesc);
    EXPECT_EQ(P->RightPane.CurrentViewMode, DIVazaduvudListView::ViewThumbnails);
    EXPECT_EQ(P->ActivePane, Pane::PaneRight);
    // No refresh is called after this start, unlike in the first session, so the restore itself
    // must have listed the pane.
    EXPECT_FALSE(P->RightPane.VisibleEntries.empty());
}

TEST_F(state_window, TheActivePaneComesBackWithTheListFocusedAfterACloseAndARestart)
{
    const std::string File = Dir / "runtime-state/window-state.json";
    fs::create_directories(Dir / "runtime-state");
    // One frame of the panel's own work: the active pane follows the focus, then a list takes
    // the focus when nothing has it.
    const auto Frame = [](DIVazaduvudPanel& P) {
        // Two passes, because focus that a list takes late in the first one is seen by the
        // active-pane step only in the second.
        for (int i = 0; i < 2; ++i)
            P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    };
    // Both panes are checked, since a test of the right one alone would pass with both lists
    // focused.
    const auto ExpectRightActive = [](DIVazaduvudPanel& P, const char* When) {
        EXPECT_EQ(P.ActivePane, Pane::PaneRight) << When;
        EXPECT_TRUE(P.RightPane.pListView->bHasFocus) << When;
        EXPECT_FALSE(P.LeftPane.pListView->bHasFocus) << When;
        EXPECT_TRUE(P.RightPane.pListView->bUseActiveSelectionColor) << When;
        EXPECT_FALSE(P.LeftPane.pListView->bUseActiveSelectionColor) << When;
    };
    {
        DesktopSession Session(App, Registry);
        Session.Start("Commander", {}, "Commander");
        DIVazaduvudPanel* P = PanelOf(Session.Find("Commander"));
        ASSERT_NE(P, nullptr);
        P->RefreshAllPanes();
        Frame(*P);
        // The left pane is active at first, so a right pane found later must come from the switch
        // below.
        ASSERT_EQ(P->ActivePane, Pane::PaneLeft);
        // Tab: the right pane, its list focused.
        P->SetActivePane(Pane::PaneRight, true);
        Frame(*P);
        ASSERT_EQ(P->ActivePane, Pane::PaneRight);
        // The close box, then the top panel.
        ASSERT_TRUE(App.DestroyWindow(Session.Find("Commander")->WindowID));
        // P points to a destroyed panel from here on and is set anew by the Open call.
        ASSERT_EQ(Session.Find("Commander"), nullptr);
        P = PanelOf(Session.Open("Commander"));
        ASSERT_NE(P, nullptr);
        Frame(*P);
        // Nothing has been written to disk yet, so the reopened window gets its active pane from
        // what was kept in memory.
        ExpectRightActive(*P, "reopened");
        std::string Reason;
        ASSERT_TRUE(Session.SaveTo(File, &Reason)) << Reason;
        App.DestroyAllWindows();
    }
    const WindowStateLoadResult Loaded = LoadWindowStateFile(File);
    ASSERT_EQ(Loaded.Status, WindowStateLoadStatus::Loaded);
    ASSERT_EQ(Loaded.Windows.size(), 1u);
    // Looking into the file first tells a wrong save apart from a wrong restore.
    EXPECT_EQ((*Loaded.Windows[0].Extra)["commander_panel"].value("active_pane", ""), "right");

    DesktopSession Session(App, Registry);
    Session.Start("", Loaded.Windows, "Commander");
    DIVazaduvudPanel* P = PanelOf(Session.Find("Commander"));
    ASSERT_NE(P, nullptr);
    Frame(*P);
    ExpectRightActive(*P, "restarted");
}
