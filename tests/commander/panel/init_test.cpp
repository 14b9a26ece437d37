// The Commander panel's tree: every key, child id, type and size, the captions, the start
// directories and the deferred first listing.
#include <gtest/gtest.h>

#include <functional>
#include <typeinfo>

#include "panel_env.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/glprogressbar.h"
#include "widgets/glscrollbarv.h"
#include "widgets/gltextinput.h"

namespace {

// Widget types the tree table can expect. Panel_ is spelled apart from the fixture's member Panel,
// which would hide an enumerator of the same name inside the test bodies.
enum Kind { Panel_, Overlay, Button, Label, Input, Toggle, List, Scroll, Bar };

// Compares the exact dynamic type, so a class derived from the expected one does not match: an
// overlay listed as a plain panel would fail. W must not be null, since typeid on a dereferenced
// null pointer throws; the tree test asserts that before it calls this.
bool IsKind(const GLChildWindow* W, Kind K)
{
    switch (K) {
    case Panel_: return typeid(*W) == typeid(GLPanel);
    // A panel that lies over the content column rather than beside it.
    case Overlay: return typeid(*W) == typeid(DIVazaduvudTransferOverlay);
    case Button: return typeid(*W) == typeid(GLButton);
    case Label: return typeid(*W) == typeid(GLLabel);
    case Input: return typeid(*W) == typeid(GLTextInput);
    case Toggle: return typeid(*W) == typeid(GLMultiToggleButton);
    case List: return typeid(*W) == typeid(DIVazaduvudListView);
    case Scroll: return typeid(*W) == typeid(GLScrollBarV);
    case Bar: return typeid(*W) == typeid(GLProgressBar);
    }
    return false;
}

// Size in the parent: a fixed height or width in px (Fixed >= 0), or a weight (Weight > 0),
// or neither (both -1).
struct Node
{
    // Keys are local to their parent: key 1 occurs under rows 16, 18, 19 and 20, so a widget is
    // named by the whole chain. {14, 16, 1} is child 1 of child 16 of child 14 of the panel.
    std::vector<int> Path; // keys from the panel down
    // Expected ChildWindowID. Ids repeat within the tree (17020 is both row {14, 20} and the
    // dialog {11, 0}), so a node is looked up by Path and the id is checked afterwards.
    unsigned Id;
    Kind Type;
    // Zero is a real height here, used by rows 18, 19 and 20, which is why "not fixed" is written
    // as -1 and tested with >= 0.
    double Fixed;
    double Weight;
};

class init : public commander_test::PanelTest
{
protected:
    // Follows the keys from the root and returns the last widget, or null if a key is missing or a
    // widget in mid-path is no panel. Parent receives the panel that was searched last, which is
    // the one holding the sizes of the returned child. An empty path returns null and leaves
    // Parent unset.
    GLChildWindow* Walk(const std::vector<int>& Path, GLPanel** Parent)
    {
        GLPanel* Cur = Panel.get();
        GLChildWindow* W = nullptr;
        for (size_t i = 0; i < Path.size(); ++i) {
            *Parent = Cur;
            W = Cur->GetChild(Path[i]);
            if (!W)
                return nullptr;
            // A leaf such as a label gives null here. That is fine for the last key and ends the
            // walk only if more keys follow.
            Cur = dynamic_cast<GLPanel*>(W);
            if (i + 1 < Path.size() && !Cur)
                return nullptr;
        }
        return W;
    }
};

// Builds one table of expected nodes, partly by loops where keys and ids run in step, then walks
// to each node and compares its id, type and size in the parent.
TEST_F(init, TreeKeysIdsTypesAndSizes)
{
    DIVazaduvudPanel& P = Make();
    std::vector<Node> Table = {
        {{14}, 17014, Panel_, -1, -1},
        {{11}, 17011, Overlay, -1, -1},
        {{14, 15}, 17015, Panel_, -1, 1},
        {{14, 16}, 17016, Panel_, 48, -1},
        {{14, 5}, 17005, Label, 34, -1},
        {{14, 20}, 17020, Panel_, 0, -1},
        {{14, 17}, 17017, Panel_, 44, -1},
        {{14, 18}, 17018, Panel_, 0, -1},
        {{14, 19}, 17019, Panel_, 0, -1},
        {{14, 10}, 17010, Label, 34, -1},
        {{14, 12}, 17012, Button, 34, -1},
        {{14, 20, 1}, 17051, Label, -1, 1},
        {{14, 20, 2}, 17052, Label, -1, 1},
        {{14, 17, 6}, 17006, Input, -1, 1},
        {{14, 17, 7}, 17007, Button, 142, -1},
        {{14, 17, 9}, 17009, Button, 112, -1},
        {{14, 17, 8}, 17008, Button, 106, -1},
        {{11, 0}, 17020, Panel_, -1, -1},
    };
    // The casts are needed because a non-constant int inside braces would be a narrowing
    // conversion to the unsigned Id.
    for (int i = 1; i <= 6; ++i)
        Table.push_back({{14, 16, i}, unsigned(17000 + i), Button, -1, 1});
    for (int i = 1; i <= 5; ++i)
        Table.push_back({{14, 18, i}, unsigned(17040 + i), Button, -1, 1});
    for (int i = 1; i <= 4; ++i)
        Table.push_back({{14, 19, i}, unsigned(17045 + i), Button, -1, 1});
    // The two arrays run in parallel, indexed by child key. For k = 3 the entry is path {11, 0,
    // 3}, id 17024, a progress bar 18 px high.
    const double DialogPx[] = {38, 30, 50, 18, 18, 28, 28, 28};
    const Kind DialogKinds[] = {Label, Label, Label, Bar, Bar, Label, Label, Label};
    for (int k = 0; k < 8; ++k)
        Table.push_back({{11, 0, k}, unsigned(17021 + k), DialogKinds[k], DialogPx[k], -1});
    // The dialog's button row. Its ids run against the keys: key 8 has 17030 and key 9 has 17029.
    Table.push_back({{11, 0, 10}, 17031, Panel_, 40, -1});
    Table.push_back({{11, 0, 10, 8}, 17030, Button, -1, 1});
    Table.push_back({{11, 0, 10, 9}, 17029, Button, -1, 1});
    // Both panes have the same shape, shifted by a key base and an id base. With K = 200 and U =
    // 17200 the list sits at {14, 15, 200, 203, 204} with id 17202.
    for (const auto& [K, I] : {std::pair{100, 17100}, std::pair{200, 17200}}) {
        const unsigned U = unsigned(I);
        std::vector<Node> Pane = {
            {{14, 15, K}, U + 40, Panel_, -1, 1},
            {{14, 15, K, K + 1}, U, Panel_, 34, -1},
            {{14, 15, K, K + 1, K + 10}, U + 1, Label, -1, 1},
            {{14, 15, K, K + 1, K + 11}, U + 2, Toggle, 208, -1},
            {{14, 15, K, K + 6}, U + 4, Panel_, 40, -1},
            {{14, 15, K, K + 6, K + 12}, U + 44, Input, -1, 1},
            {{14, 15, K, K + 6, K + 13}, U + 45, Button, 44, -1},
            {{14, 15, K, K + 7}, U + 5, Input, 40, -1},
            {{14, 15, K, K + 9}, U + 42, Panel_, 42, -1},
            {{14, 15, K, K + 9, K + 18}, U + 98, Button, 34, -1},
            {{14, 15, K, K + 9, K + 19}, U + 99, Button, 34, -1},
            {{14, 15, K, K + 3}, U + 41, Panel_, -1, 1},
            {{14, 15, K, K + 3, K + 4}, U + 2, List, -1, 1},
            {{14, 15, K, K + 3, K + 5}, U + 3, Scroll, 24, -1},
            {{14, 15, K, K + 8}, U + 6, Toggle, 40, -1},
            {{14, 15, K, K + 15}, U + 46, Label, 38, -1},
        };
        // For n = 7 in the left pane this gives key 127 and id 17207. The left pane's ids from
        // 17200 up share numbers with the right pane's, which again makes the path the identity.
        for (int n = 0; n < 8; ++n)
            Pane.push_back({{14, 15, K, K + 9, K + 20 + n}, U + 100 + unsigned(n), Button, -1, 1});
        Table.insert(Table.end(), Pane.begin(), Pane.end());
    }
    for (const Node& N : Table) {
        std::string Where;
        for (int k : N.Path)
            Where += std::to_string(k) + "/";
        // Failures inside the loop print the key path, for example "14/16/3/", since the line
        // number is the same for the whole table.
        SCOPED_TRACE(Where);
        GLPanel* Parent = nullptr;
        GLChildWindow* W = Walk(N.Path, &Parent);
        // Stops the test at the first missing node, because the lines below dereference both W and
        // Parent.
        ASSERT_NE(W, nullptr);
        EXPECT_EQ(W->ChildWindowID, N.Id);
        EXPECT_TRUE(IsKind(W, N.Type));
        const int Key = N.Path.back();
        // Sizes are compared where the table gives one. A node with -1 for both, such as the
        // overlay, is checked for id and type alone.
        if (N.Fixed >= 0) {
            // The count is asserted first so that a missing key is reported as a test failure and
            // does not surface as an exception from at().
            ASSERT_EQ(Parent->AutoLayoutFixedPx.count(Key), 1u);
            EXPECT_EQ(Parent->AutoLayoutFixedPx.at(Key), N.Fixed);
        }
        if (N.Weight > 0) {
            ASSERT_EQ(Parent->AutoLayoutWeights.count(Key), 1u);
            EXPECT_EQ(Parent->AutoLayoutWeights.at(Key), N.Weight);
        }
    }
    // The content column stacks in the order the rows were added.
    EXPECT_EQ(P.pContentLayout->ChildOrder, (std::vector<int>{15, 16, 5, 20, 17, 18, 19, 10, 12}));
    // The pane's rows do not stack by key number: 109 comes before 103. Changing the order in
    // which they are added changes the layout even if the keys stay the same.
    EXPECT_EQ(P.LeftPane.pContainer->ChildOrder,
              (std::vector<int>{101, 106, 107, 109, 103, 108, 115}));
    // Layout settings of the root and the rows.
    EXPECT_EQ(P.Layout, GLPanel::LayoutVertical);
    EXPECT_TRUE(P.bAutoLayout);
    EXPECT_EQ(P.GapPx, 2.0);
    EXPECT_FALSE(P.bHasBorder);
    EXPECT_EQ(P.BorderWidth, 0.0);
    EXPECT_NEAR(P.pBackgroundColor->B, 0.54f, 1e-6);
    EXPECT_EQ(P.pPaneRow->GapPx, 12.0);
    EXPECT_EQ(P.LeftPane.pContainer->GapPx, 6.0);
    EXPECT_FALSE(P.LeftPane.pContainer->bHasBackground);
    // The dialog has auto layout switched off, yet the table above still expects fixed heights for
    // its children in AutoLayoutFixedPx.
    EXPECT_FALSE(P.pTransferDialog->bAutoLayout);
    EXPECT_EQ(P.pTransferDialog->BorderWidth, 4.0);
    EXPECT_EQ(P.pTransferDialog->SX1, 0.14);
    EXPECT_EQ(P.pTransferDialog->SY2, 0.80);
    // These two label pointers exist as members but stay null after the build, so code that uses
    // them has to check first.
    EXPECT_EQ(P.pHeaderLabel, nullptr);
    EXPECT_EQ(P.LeftPane.pPathLabel, nullptr);
    // The list must hold the scroll bar of its own pane.
    EXPECT_EQ(P.LeftPane.pListView->pScrollV, P.LeftPane.pScrollBar);
}

TEST_F(init, CaptionsAndPlaceholders)
{
    DIVazaduvudPanel& P = Make();
    // The copy buttons point at the opposite pane: ">" on the left, "<" on the right.
    const std::pair<GLButton*, const char*> Captions[] = {
        {P.pRenameButton, "F2 Rename"},
        {P.pEditButton, "F4 VURire"},
        {P.pCopyButton, "F5 Copy"},
        {P.pMoveButton, "F6 Move"},
        {P.pMkdirButton, "F7 Mkdir"},
        {P.pDeleteButton, "F8 Delete"},
        {P.pPromptConfirmButton, "Confirm"},
        {P.pPromptSkipButton, "Skip All"},
        {P.pPromptCancelButton, "Cancel"},
        {P.pConflictPrimaryButton, "Overwrite"},
        {P.pConflictSkipButton, "Skip"},
        {P.pConflictCancelButton, "Cancel"},
        {P.pConflictMergeAllButton, "Merge All"},
        {P.pConflictSkipAllButton, "Skip All"},
        {P.pConflictRenameButton, "Rename"},
        {P.pConflictOverwriteAllButton, "Overwrite All"},
        {P.pConflictCompareButton, "Compare By Content"},
        {P.pConflictOverwriteOlderButton, "Overwrite All Older"},
        {P.pTransferRestoreButton, "Restore Transfer"},
        {P.pTransferBackgroundButton, "Run in Background"},
        {P.pTransferCancelButton, "Cancel"},
        {P.LeftPane.pPathCopyButton, ">"},
        {P.RightPane.pPathCopyButton, "<"},
        {P.LeftPane.pMountPrevButton, "<"},
        {P.LeftPane.pMountNextButton, ">"},
    };
    for (const auto& [B, Text] : Captions) {
        EXPECT_EQ(B->sText, Text);
        EXPECT_EQ(B->FontPx, 18) << Text;
    }
    EXPECT_NEAR(P.pDeleteButton->pButtonColor->R, 0.50f, 1e-6);  // destructive
    EXPECT_NEAR(P.pCopyButton->pButtonColor->R, 0.02f, 1e-6);
    EXPECT_EQ(P.pPromptInput->Placeholder, "Target path...");
    EXPECT_EQ(P.LeftPane.pPathInput->Placeholder, "Path...");
    EXPECT_EQ(P.LeftPane.pFilterInput->Placeholder, "Filter names, paths, or patterns like *.cpp");
    // Asserted before the indexing below, which would read out of bounds on a shorter list.
    ASSERT_EQ(P.LeftPane.pSortModeButton->Options.size(), 8u);
    EXPECT_EQ(P.LeftPane.pSortModeButton->Options[2].Text, "Ext Asc");
    ASSERT_EQ(P.RightPane.pViewModeButton->Options.size(), 2u);
    EXPECT_EQ(P.RightPane.pViewModeButton->Options[1].Text, "Thumbs");
    EXPECT_FALSE(P.pHintLabel->bVisible);
    EXPECT_FALSE(P.pTransferOverlay->bVisible);
    // The toggle's caption joins the pane's name, the setting and the chosen option.
    EXPECT_EQ(P.LeftPane.pSortModeButton->sText, "Left Sort: Name Asc");
}

TEST_F(init, StartDirectories)
{
    const std::string Home = Canonical(Dir / "home");
    // With no root given, both panes start in the home directory.
    EXPECT_EQ(DIVazaduvudPanel::StartDirectories(""), std::make_pair(Home, Home));
    // The file system root has no directory above it, so the right pane gets "/" as well. For
    // other roots the right pane shows the parent of the left one.
    EXPECT_EQ(DIVazaduvudPanel::StartDirectories("/"), std::make_pair(std::string("/"), std::string("/")));
    const std::string Root = Canonical(Dir / "root");
    EXPECT_EQ(DIVazaduvudPanel::StartDirectories(Root), std::make_pair(Root, Canonical(Dir.Path())));

    DIVazaduvudPanel& P = Make();
    EXPECT_EQ(P.LeftPane.CurrentDirectory, Root);
    EXPECT_EQ(P.RightPane.CurrentDirectory, Canonical(Dir.Path()));
    EXPECT_EQ(P.ActivePane, DIVazaduvudPanel::PaneLeft);
    EXPECT_TRUE(P.LeftPane.pListView->bHasFocus);
}

TEST_F(init, FirstListingWaitsForTheLoadingScreen)
{
    // Set before Make(), because a panel built without the loading screen lists its directories
    // during the build, as the next test shows.
    Root.bStartupLoadingVisible = true;
    DIVazaduvudPanel& P = Make();
    EXPECT_TRUE(P.bInitialPaneRefreshPending);
    EXPECT_TRUE(P.LeftPane.Entries.empty());
    EXPECT_TRUE(P.LeftPane.pListView->Rows.empty());
    // The pending listing is picked up by Render, so a frame has to run after the flag drops. This
    // one runs while the flag is still up and must leave the panes empty.
    P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_TRUE(P.LeftPane.Entries.empty()); // still loading

    Root.bStartupLoadingVisible = false;
    P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_FALSE(P.bInitialPaneRefreshPending);
    // Left: "..", alpha, beta.txt (the hidden file filtered out).
    ASSERT_EQ(P.LeftPane.pListView->Rows.size(), 3u);
    EXPECT_EQ(P.LeftPane.pListView->Rows[1].NameText, "alpha/"); // directories end in "/"
    // Entries keeps the hidden file that Rows leaves out, hence 4 against 3. Toggling hidden files
    // can then work from what was already read.
    EXPECT_EQ(P.LeftPane.Entries.size(), 4u);
    EXPECT_FALSE(P.RightPane.pListView->Rows.empty());
    // Listed once: a later frame does not list again (a new file stays unseen).
    std::ofstream(Dir / "root/gamma.txt") << "g";
    P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    // A second listing would have found gamma.txt and given 5.
    EXPECT_EQ(P.LeftPane.Entries.size(), 4u);
}

TEST_F(init, ListsAtOnceWithoutLoadingScreenAndDestroyForgetsWidgets)
{
    DIVazaduvudPanel& P = Make();
    EXPECT_FALSE(P.bInitialPaneRefreshPending);
    EXPECT_EQ(P.LeftPane.pListView->Rows.size(), 3u);
    EXPECT_EQ(P.LeftPane.pListView->SelectedIndex, 0);
    // Given a value first, so that the empty text after Destroy() shows a real reset.
    P.StatusText = "x";
    P.Destroy();
    EXPECT_EQ(P.pContentLayout, nullptr);
    EXPECT_EQ(P.LeftPane.pListView, nullptr);
    EXPECT_TRUE(P.LeftPane.CurrentDirectory.empty());
    // Destroy() leaves the pane with this thumbnail size; the other values checked here end up
    // null or empty.
    EXPECT_EQ(P.LeftPane.ThumbnailSizePx, 128.0);
    EXPECT_TRUE(P.StatusText.empty());
    EXPECT_TRUE(P.ChildMap.empty());
    // Runs the destructor on a panel that Destroy() has already emptied, so the two must work in
    // that order. P dangles from here on.
    Panel.reset();
}

TEST_F(init, DirectoryNamesOfAnyBytes)
{
    // The bytes 0xff and 0xfe cannot occur in UTF-8, so this name is not valid text. The space
    // after \xfe also ends the hex escape, which would otherwise swallow following hex digits.
    const std::string Odd = Dir / "root/bad\xff\xfe name";
    std::filesystem::create_directories(Odd);
    std::filesystem::create_directories(Odd + "/" + std::string(240, 'x'));
    // Has to come before Make(), which takes the start directory from the root.
    UseRoot(Odd);
    DIVazaduvudPanel& P = Make();
    P.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    EXPECT_EQ(P.LeftPane.pPathInput->Text, Canonical(Odd));
    // The parent link and the long directory.
    ASSERT_EQ(P.LeftPane.pListView->Rows.size(), 2u);
    // The row holds the full name, 240 characters plus the slash, with no shortening at this
    // level.
    EXPECT_EQ(P.LeftPane.pListView->Rows[1].NameText, std::string(240, 'x') + "/");
}

} // namespace
