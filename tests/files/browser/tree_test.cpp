// The directory tree (lazy loading, order, links, unreadable folders, the path walk) and the
// saved state, with the File Browser window's own keys.
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "browser_env.h"
#include "files/file_browser_window.h"
#include "services/json_file_utils.h"
#include "shell/window_state_file.h"
#include "system_sandbox.h"
#include "widgets/gltextinput.h"

using namespace file_browser_test;

namespace {

// Direct children only, in stored order, so comparing the result with a list checks the sort order
// as well as the names. It reads Text, what a row shows, not the path in Value.
std::vector<std::string> ChildTexts(const GLTreeView::Node* Node)
{
    std::vector<std::string> Out;
    for (const auto& Child : Node->Children)
        Out.push_back(Child->Text);
    return Out;
}

// Matches the shown text and returns the first hit, or null. The node stays owned by its parent's
// Children, so the pointer must not be used after that parent has been reloaded; look the node up
// again by name instead.
GLTreeView::Node* ChildNamed(GLTreeView::Node* Node, const std::string& Text)
{
    for (const auto& Child : Node->Children)
        if (Child->Text == Text)
            return Child.get();
    return nullptr;
}

} // namespace

class tree : public BrowserTest
{
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        fs::create_directories(Dir / "t/beta/inner");
        fs::create_directories(Dir / "t/Alpha");
        fs::create_directories(Dir / "t/gamma");
        // A dot name that is missing from the expected child lists below: hidden folders stay out
        // of the tree while hidden entries are not switched on.
        fs::create_directories(Dir / "t/.dot");
        fs::create_directories(Dir / "elsewhere/target");
        // A plain file next to the folders. It is absent from the expected child lists too,
        // because the tree holds directories only.
        Touch(Dir / "t/file.txt");
        // The link's name and its target's name sort differently. In lower case "alink" comes
        // before "alpha" because 'i' < 'p', while "target" would come after "gamma". The position
        // of this child therefore tells which name was the sort key.
        fs::create_symlink(Dir / "elsewhere/target", Dir / "t/alink");
        // Taken after the folders exist. Node values are compared with this string, so it has to
        // be the resolved form of the path even if the temporary directory is itself reached
        // through a link.
        T = Canonical(Dir / "t");
    }
    std::string T;
};
class state : public BrowserTest
{
};

TEST_F(tree, ChildrenSortedByLowerCaseNameLinksHoldTheirTarget)
{
    GLFileSystemBrowser& B = MakeAt(T);
    GLTreeView::Node* Node = B.pTree->GetSelectedNode();
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Value, T);
    // Sorted by the link's own name, shown and opened as its target.
    EXPECT_EQ(ChildTexts(Node), (std::vector<std::string>{"target", "Alpha", "beta", "gamma"}));
    EXPECT_EQ(Node->Children[0]->Value, Canonical(Dir / "elsewhere/target"));
    // None of these children has been read yet, so each one claims to be expandable, even "gamma",
    // which has no subfolders. StateID repeats the full path and so differs between folders that
    // share a name.
    for (const auto& Child : Node->Children) {
        EXPECT_TRUE(Child->bExpandable);
        EXPECT_FALSE(Child->bExpanded);
        EXPECT_EQ(Child->StateID, Child->Value);
    }
    // The walk from the root built every ancestor, expanded.
    GLTreeView::Node* Root = Access::Root(B);
    ASSERT_NE(Root, nullptr);
    EXPECT_EQ(Root->Text, "/");
    EXPECT_EQ(Root->Value, "/");
    for (GLTreeView::Node* Up = Node->pParent; Up; Up = Up->pParent)
        EXPECT_TRUE(Up->bExpanded) << Up->Value;
    // The walk to T hangs every ancestor under the single "/" node; a second root would mean that
    // part of the path was built outside it.
    EXPECT_EQ(B.pTree->GetRoots().size(), 1u);
}

TEST_F(tree, ADirectoryIsReadOnceHoweverOftenItIsExpanded)
{
    GLFileSystemBrowser& B = MakeAt(T);
    GLTreeView::Node* Beta = ChildNamed(B.pTree->GetSelectedNode(), "beta");
    ASSERT_NE(Beta, nullptr);
    B.pTree->SetNodeExpanded(Beta, true, true);
    EXPECT_EQ(ChildTexts(Beta), (std::vector<std::string>{"inner"}));
    // The loaded mark is looked up by path, not by node.
    EXPECT_TRUE(Access::Loaded(B, T + "/beta"));
    // Created after beta was read. If a later expansion read the disk again, "later" would turn up
    // among the children, so its absence after three collapse and expand rounds proves that the
    // first result is kept.
    fs::create_directories(Dir / "t/beta/later");
    for (int i = 0; i < 3; ++i) {
        B.pTree->SetNodeExpanded(Beta, false, true);
        B.pTree->SetNodeExpanded(Beta, true, true);
    }
    EXPECT_EQ(ChildTexts(Beta), (std::vector<std::string>{"inner"}));
    // A rebuild reads it again.
    B.Refresh();
    // Refresh rebuilds the tree, so the node is looked up again rather than reusing Beta, which
    // belongs to the old one.
    GLTreeView::Node* Again = ChildNamed(B.pTree->GetSelectedNode(), "beta");
    ASSERT_NE(Again, nullptr);
    B.pTree->SetNodeExpanded(Again, true, true);
    EXPECT_EQ(ChildTexts(Again), (std::vector<std::string>{"inner", "later"}));
    // A folder without subfolders loses its expander once read.
    GLTreeView::Node* Gamma = ChildNamed(B.pTree->GetSelectedNode(), "gamma");
    B.pTree->SetNodeExpanded(Gamma, true, true);
    EXPECT_FALSE(Gamma->bExpandable);
}

TEST_F(tree, SelectingANodeListsItAndForcedReloadKeepsTheSelection)
{
    GLFileSystemBrowser& B = MakeAt(T);
    std::vector<std::string> Dirs;
    // Connected after MakeAt, so the directory change of the initial opening is not recorded and
    // the list below holds just the one caused by the selection.
    B.SignalDirectoryChanged.connect([&](const std::string& D) { Dirs.push_back(D); });
    GLTreeView::Node* Beta = ChildNamed(B.pTree->GetSelectedNode(), "beta");
    B.pTree->SetSelectedNode(Beta, true);
    EXPECT_EQ(B.GetCurrentDirectory(), T + "/beta");
    EXPECT_EQ(Dirs, std::vector<std::string>{T + "/beta"});
    // The one entry is "inner", created by the fixture.
    EXPECT_EQ(B.GetStatusText(), "Browsing " + T + "/beta (1 entries, filter *).");
    // Beta was never expanded by hand here: selecting it was enough to read its children,
    // otherwise "inner" would not be found.
    GLTreeView::Node* Inner = ChildNamed(Beta, "inner");
    ASSERT_NE(Inner, nullptr);
    B.pTree->SetSelectedNode(Inner, true);

    // Reloading a node above the selected one replaces the nodes under it: the tree moves its
    // selection up to the reloaded node (RemoveChildren), which stays selected.
    GLTreeView::Node* Parent = B.pTree->GetSelectedNode()->pParent->pParent;
    Access::ForceLoad(B, Parent);
    GLTreeView::Node* Now = B.pTree->GetSelectedNode();
    ASSERT_NE(Now, nullptr);
    // Compares pointers, not paths: the reloaded node itself survives and only what hangs below it
    // is replaced. Beta and Inner are stale from here on, which is why "gamma" is looked up
    // through Parent.
    EXPECT_EQ(Now, Parent);
    EXPECT_EQ(Now->Value, T);
    EXPECT_EQ(ChildTexts(Parent), (std::vector<std::string>{"target", "Alpha", "beta", "gamma"}));
    // A click on the rebuilt rows reaches live nodes only.
    B.pTree->SetSelectedNode(ChildNamed(Parent, "gamma"), true);
    EXPECT_EQ(B.GetCurrentDirectory(), T + "/gamma");
    B.Render(0.0, 0.0); // draws through the new nodes; ASan catches a stale pointer
}

TEST_F(tree, SelectDirectoryInTreeBuildsThePath)
{
    // Made before the browser opens, so that the lazy reads along the walk can find both levels.
    fs::create_directories(Dir / "t/beta/inner/deep/deeper");
    GLFileSystemBrowser& B = MakeAt(T);
    // The last part of the path does not exist. The walk reads level by level and stops at the
    // deepest folder it can find, here "deeper", instead of failing or leaving the selection at T.
    Access::Select(B, T + "/beta/inner/deep/deeper/missing", false);
    GLTreeView::Node* Node = B.pTree->GetSelectedNode();
    ASSERT_NE(Node, nullptr);
    EXPECT_EQ(Node->Value, T + "/beta/inner/deep/deeper");
    std::vector<std::string> Chain;
    // Climbs from the selected node and inserts at the front, so Chain runs from the root down:
    // "/" first, the selected folder last and its parent at size - 2.
    for (GLTreeView::Node* Up = Node; Up; Up = Up->pParent)
        Chain.insert(Chain.begin(), Up->Value);
    ASSERT_GE(Chain.size(), 5u);
    EXPECT_EQ(Chain.front(), "/");
    EXPECT_EQ(Chain[Chain.size() - 2], T + "/beta/inner/deep");
    // Without notify the list stayed where it was.
    EXPECT_EQ(B.GetCurrentDirectory(), T);
}

TEST_F(tree, UnreadableFolderReportsStaysExpandableAndLoadsLater)
{
    fs::create_directories(Dir / "t/beta/locked/kid");
    const std::string Locked = T + "/beta/locked";
    // The folder is given to the unprivileged user for two reasons: mode 0000 denies reading even
    // to the owner, and only the owner (or root) may change the mode again further down. Changing
    // the owner needs root, so the test stops here without it.
    ASSERT_EQ(::chown(Locked.c_str(), tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId), 0);
    ASSERT_EQ(::chmod(Locked.c_str(), 0000), 0);
    GLFileSystemBrowser& B = MakeAt(T);
    GLTreeView::Node* Beta = ChildNamed(B.pTree->GetSelectedNode(), "beta");
    B.pTree->SetNodeExpanded(Beta, true, true);
    GLTreeView::Node* Node = ChildNamed(Beta, "locked");
    ASSERT_NE(Node, nullptr);
    // Root ignores the permission bits, so the expansion has to run under the other user to fail
    // at all. The lambda packs what it saw into one string, which is compared outside.
    const std::string Seen = tarvik_test::RunAsUser(tarvik_test::kUnprivilegedId, tarvik_test::kUnprivilegedId, [&] {
        B.pTree->SetNodeExpanded(Node, true, true);
        std::string Out = B.GetStatusText() + "|" + std::to_string(Node->Children.size()) + "|" +
                          (Node->bExpandable ? "expandable" : "leaf");
        // The owner makes it readable; the next expansion loads it.
        ::chmod(Locked.c_str(), 0700);
        // Collapsed first so that the next call is a real change to expanded and triggers another
        // read. That works because the failed attempt did not mark the folder as loaded.
        B.pTree->SetNodeExpanded(Node, false, true);
        B.pTree->SetNodeExpanded(Node, true, true);
        return Out + "|" + std::to_string(Node->Children.size());
    });
    // Read from left to right: the error status, 0 children after the failed read, still
    // expandable, then 1 child ("kid") after the mode was changed.
    EXPECT_EQ(Seen, "Cannot read directory: " + Locked + " (Permission denied)|0|expandable|1");
}

TEST_F(state, RoundTripAndEdgeCases)
{
    fs::create_directories(Dir / "fav/one");
    GLFileSystemBrowser& B = Make();
    B.OpenAtPath(Dir / "fav/one");
    B.SetFilterPattern("*.png");
    B.SetShowHidden(true);
    // The first call selects column 3, the second on the same column reverses the direction, hence
    // sort_descending is true below.
    Access::Sort(B, 3);
    Access::Sort(B, 3);
    nlohmann::json J;
    B.SerializeState(J, nullptr);
    EXPECT_EQ(J["type"], "filesystem_browser");
    EXPECT_EQ(J["current_directory"], Canonical(Dir / "fav/one"));
    EXPECT_EQ(J["last_filter"], "*.png");
    EXPECT_EQ(J["sort_column"], 3);
    EXPECT_EQ(J["sort_descending"], true);
    EXPECT_EQ(J["show_hidden"], true);
    // The array has four slots although this test sets no favourite.
    EXPECT_EQ(J["favourites"].size(), 4u);

    GLFileSystemBrowser Other(9);
    Other.pParentGLWindow = &Host;
    ASSERT_TRUE(Other.Init());
    Other.ApplyState(J, nullptr);
    EXPECT_EQ(Other.GetCurrentDirectory(), Canonical(Dir / "fav/one"));
    EXPECT_EQ(Other.GetFilterPattern(), "*.png");
    EXPECT_EQ(Other.pFilterInput->Text, "*.png");
    EXPECT_TRUE(Other.IsShowingHidden());
    EXPECT_EQ(Other.GetSortColumn(), GLFileSystemBrowser::Modified);
    EXPECT_TRUE(Other.IsSortDescending());
    // The getters above already report the restored values while Pending is still set, so
    // restoring the state and finishing the load are separate steps.
    EXPECT_TRUE(Access::Pending(Other));

    // The label is left blank on purpose: the loop below expects "one", the last part of the path,
    // to be filled in for it.
    auto Fav = [&](const std::string& Path) { return nlohmann::json{{"label", ""}, {"path", Path}}; };
    struct Case
    {
        const char* Name;
        nlohmann::json State;
        int Column, Mode;
        std::string Filter;
        std::size_t NonEmptyFavourites;
    };
    const std::string P = Dir / "fav/one";
    // Out-of-range numbers go to the nearest limit: column 9 becomes 4 and -3 becomes 0, mode 7
    // becomes 3 and -1 becomes 0. Values of the wrong type count as absent, so 1.5 gives column 0,
    // not 1. Of six favourites four are kept, and the entry 7, not being an object, leaves its
    // slot empty.
    const Case Cases[] = {
        {"sort 9", {{"sort_column", 9}}, 4, 0, "*", 0},
        {"mode -1", {{"mode", -1}, {"sort_column", -3}}, 0, 0, "*", 0},
        {"mode 7", {{"mode", 7}}, 0, 3, "*", 0},
        {"empty filter", {{"last_filter", ""}}, 0, 0, "*", 0},
        {"wrong types", {{"last_filter", 5}, {"mode", "2"}, {"sort_column", 1.5}}, 0, 0, "*", 0},
        {"six favourites", {{"favourites", {Fav(P), Fav(P), Fav(P), Fav(P), Fav(P), Fav(P)}}}, 0, 0, "*", 4},
        {"one favourite", {{"favourites", {Fav(P), Fav(""), 7}}}, 0, 0, "*", 1},
        {"not an object", nlohmann::json::array({1, 2}), 0, 0, "*", 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // The same browser takes every case, so a key that is missing must reset its setting, not
        // keep the old one. The first case has no filter and expects "*" after "*.png"; "empty
        // filter" has no mode and expects 0 after the 3 of "mode 7".
        Other.ApplyState(C.State, nullptr);
        EXPECT_EQ(Other.GetSortColumn(), C.Column);
        EXPECT_EQ(Other.GetMode(), C.Mode);
        EXPECT_EQ(Other.GetFilterPattern(), C.Filter);
        std::size_t NonEmpty = 0;
        if (C.State.is_object() && C.State.contains("favourites")) {
            ASSERT_EQ(Other.GetFavourites().size(), 4u);
            for (const auto& F : Other.GetFavourites())
                if (!F.Path.empty()) {
                    ++NonEmpty;
                    EXPECT_EQ(F.Label, "one");
                    EXPECT_EQ(F.Path, Canonical(P));
                }
            EXPECT_EQ(NonEmpty, C.NonEmptyFavourites);
        }
    }
    // Without a directory the home directory is used.
    EXPECT_EQ(Other.GetCurrentDirectory(), Canonical(Dir / "home"));
    Other.Destroy();
}

TEST_F(state, NonUtf8TextsGoThroughTheWindowStateWriter)
{
    // Two bytes that can't occur in UTF-8 but are legal in a Linux file name. The division binds
    // first, so the raw part is appended to the finished "fav" path.
    const std::string Raw = Dir / "fav" + "/dir-\xff\xfe";
    fs::create_directories(Raw);
    FileBrowserWindow Window(40);
    ASSERT_TRUE(Window.Init());
    GLFileSystemBrowser& B = *Window.GetBrowser();
    B.OpenDirectory(Raw);
    B.SetFilterPattern("*.\xff");
    B.Render(0.0, 0.0);

    SavedWindow Entry = CaptureWindowState(Window, FileBrowserWindow::kRegistryName);
    ASSERT_TRUE(Entry.Extra->is_object());
    // The JSON value in memory still carries the raw bytes; they are replaced only when it is
    // turned into text.
    EXPECT_EQ((*Entry.Extra)[FileBrowserWindow::kStateKey]["current_directory"], fs::canonical(Raw).string());
    std::string Text;
    // nlohmann's dump throws on invalid UTF-8 by default, so the writer has to use a replacing
    // mode or one odd folder name would stop the whole state from being saved.
    ASSERT_NO_THROW(Text = tarvik_io::JsonFileText(WindowStateToJson({Entry})));
    // EF BF BD is U+FFFD, the replacement character. Each bad byte yields one, so two bytes give
    // two of them.
    EXPECT_NE(Text.find("dir-\xef\xbf\xbd\xef\xbf\xbd"), std::string::npos);
    const std::string File = Dir / "window-state.json";
    EXPECT_TRUE(SaveWindowStateFile(File, {Entry}));
    const WindowStateLoadResult Loaded = LoadWindowStateFile(File);
    ASSERT_EQ(Loaded.Windows.size(), 1u);
    Window.Destroy();
}

TEST_F(state, WindowRestoresDirectoryFilterAndSortInANewWindow)
{
    fs::create_directories(Dir / "fav/one");
    Touch(Dir / "fav/one/a.png");
    Touch(Dir / "fav/one/b.txt");
    // Declared outside the block so that the saved state outlives the first window, which is
    // destroyed before the second is made.
    nlohmann::json Extra;
    {
        FileBrowserWindow Window(41);
        ASSERT_TRUE(Window.Init());
        GLFileSystemBrowser& B = *Window.GetBrowser();
        B.OpenDirectory(Dir / "fav/one");
        B.Render(0.0, 0.0);
        B.SetFilterPattern("*.png");
        Access::Sort(B, 2);
        Window.SerializeExtraState(Extra);
        Window.Destroy();
    }
    FileBrowserWindow Fresh(42);
    ASSERT_TRUE(Fresh.Init());
    Fresh.ApplyExtraState(Extra);
    GLFileSystemBrowser& B = *Fresh.GetBrowser();
    // Draws one frame before the entries are checked, since ApplyState alone leaves the load
    // pending.
    B.Render(0.0, 0.0);
    EXPECT_EQ(B.GetCurrentDirectory(), Canonical(Dir / "fav/one"));
    EXPECT_EQ(B.GetFilterPattern(), "*.png");
    EXPECT_EQ(B.GetSortColumn(), GLFileSystemBrowser::Size);
    // Only a.png passes the restored filter; with "*" b.txt would make it two.
    EXPECT_EQ(B.GetEntries().size(), 1u);
    EXPECT_EQ(B.GetMode(), GLFileSystemBrowser::BrowseOnly);
    EXPECT_DOUBLE_EQ(B.SX2, 1.0);
    Fresh.Destroy();
}
