// The browser's widget tree, initial texts, styling, modes and feature flags.
#include <gtest/gtest.h>

#include <typeinfo>

#include "browser_env.h"
#include "commander/divazaduvudlistview.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsplitter.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

using namespace file_browser_test;

namespace {

// One expected child. Key is its place in the panel's own table, so tables of different panels may
// reuse a key; Id is the child's window id. The corners are relative to the panel, from 0 to 1,
// with Y growing downwards.
struct ChildRow
{
    int Key;
    int Id;
    const std::type_info& Type;
    double X1, Y1, X2, Y2;
};

// Returns nothing because ASSERT_NE needs a void function. A missing child ends this helper but
// not the calling test.
void ExpectChildren(GLPanel& Panel, const std::vector<ChildRow>& Rows)
{
    for (const ChildRow& Row : Rows) {
        SCOPED_TRACE("key " + std::to_string(Row.Key));
        GLChildWindow* Child = Panel.GetChild(Row.Key);
        ASSERT_NE(Child, nullptr);
        EXPECT_EQ(Child->ChildWindowID, Row.Id);
        // Compares the object's real class, so a subclass in place of the expected type fails.
        EXPECT_EQ(typeid(*Child), Row.Type);
        // A row with X2 of 0 has no expected placement, as for the context menu; its key, id and
        // type are still checked.
        if (Row.X2 > 0.0) {
            EXPECT_DOUBLE_EQ(Child->SX1, Row.X1);
            EXPECT_DOUBLE_EQ(Child->SY1, Row.Y1);
            EXPECT_DOUBLE_EQ(Child->SX2, Row.X2);
            EXPECT_DOUBLE_EQ(Child->SY2, Row.Y2);
        }
    }
}

// A null widget counts as not shown. EXPECT_TRUE therefore also proves that the widget exists,
// while EXPECT_FALSE does not.
bool Shown(const GLChildWindow* W)
{
    return W && W->bVisible;
}

} // namespace

class init : public BrowserTest
{
};
class modes : public BrowserTest
{
};

TEST_F(init, ChildrenKeysIdsTypesAndPlacements)
{
    GLFileSystemBrowser& B = Make();
    // Keys run from 0 to 21 without a gap, but the ids do not follow the same order: key 10 has
    // 18114 and key 19 has 18123. Moving a row in the code that builds the children changes keys,
    // not ids.
    const std::vector<ChildRow> Top = {
        {0, 18100, typeid(GLLabel), 0.02, 0.02, 0.98, 0.075},
        {1, 18101, typeid(GLTextInput), 0.02, 0.082, 0.70, 0.127},
        {2, 18102, typeid(GLTextInput), 0.02, 0.132, 0.70, 0.177},
        {3, 18103, typeid(GLTextInput), 0.71, 0.082, 0.98, 0.127},
        {4, 18104, typeid(GLTextInput), 0.71, 0.132, 0.98, 0.177},
        {5, 18105, typeid(GLButton), 0.02, 0.184, 0.085, 0.225},
        {6, 18106, typeid(GLButton), 0.09, 0.184, 0.17, 0.225},
        {7, 18107, typeid(GLButton), 0.175, 0.184, 0.255, 0.225},
        {8, 18108, typeid(GLButton), 0.26, 0.184, 0.385, 0.225},
        {9, 18109, typeid(GLButton), 0.39, 0.184, 0.515, 0.225},
        {10, 18114, typeid(GLButton), 0.52, 0.184, 0.635, 0.225},
        {11, 18115, typeid(GLButton), 0.74, 0.02, 0.80, 0.075},
        {12, 18118, typeid(GLButton), 0.02, 0.232, 0.10, 0.273},
        {13, 18119, typeid(GLButton), 0.105, 0.232, 0.185, 0.273},
        {14, 18124, typeid(GLButton), 0.19, 0.232, 0.34, 0.273},
        {15, 18125, typeid(GLButton), 0.74, 0.232, 0.84, 0.273},
        {16, 18126, typeid(GLButton), 0.635, 0.232, 0.735, 0.273},
        {17, 18127, typeid(GLButton), 0.50, 0.232, 0.63, 0.273},
        {18, 18128, typeid(GLToggleButton), 0.885, 0.184, 0.98, 0.225},
        {19, 18123, typeid(GLButton), 0.845, 0.232, 0.98, 0.273},
        {20, 18129, typeid(GLSplitter), 0.02, 0.34, 0.98, 0.98},
        {21, 18150, typeid(GLPanel), 0.0, 0.0, 1.0, 1.0},
    };
    ExpectChildren(B, Top);
    // Key 22 would be the next one, so a child added at the end without a row above is noticed.
    EXPECT_EQ(B.GetChild(22), nullptr);

    ASSERT_NE(B.pTreePanel, nullptr);
    EXPECT_EQ(B.pTreePanel->ChildWindowID, 18110);
    // The label field has its own strip, from 0.085 to 0.13, between the slot buttons ending at
    // 0.075 and the tree starting at 0.145, so showing it covers neither.
    ExpectChildren(*B.pTreePanel, {
                                      {100, 18140, typeid(GLButton), 0.02, 0.02, 0.25, 0.075},
                                      {101, 18141, typeid(GLButton), 0.26, 0.02, 0.49, 0.075},
                                      {102, 18142, typeid(GLButton), 0.50, 0.02, 0.73, 0.075},
                                      {103, 18143, typeid(GLButton), 0.74, 0.02, 0.97, 0.075},
                                      {110, 18130, typeid(GLTextInput), 0.02, 0.085, 0.50, 0.13},
                                      {111, 18131, typeid(GLContextMenu), 0, 0, 0, 0},
                                      {4, 18112, typeid(GLTreeView), 0.02, 0.145, 0.93, 0.98},
                                      {5, 18113, typeid(GLScrollBarV), 0.94, 0.145, 0.98, 0.98},
                                  });
    ASSERT_NE(B.pListPanel, nullptr);
    EXPECT_EQ(B.pListPanel->ChildWindowID, 18120);
    ExpectChildren(*B.pListPanel, {
                                      {0, 18121, typeid(GLLabel), 0.02, 0.02, 0.98, 0.10},
                                      {1, 18122, typeid(DIVazaduvudListView), 0.02, 0.12, 0.93, 0.98},
                                      {2, 18123, typeid(GLScrollBarV), 0.94, 0.12, 0.98, 0.98},
                                  });
    ASSERT_NE(B.pRenameOverlay, nullptr);
    // The dialog lies in an overlay that fills the whole browser, and is centred across it: 0.22
    // is left free on both sides.
    ExpectChildren(*B.pRenameOverlay, {{0, 18151, typeid(GLPanel), 0.22, 0.28, 0.78, 0.58}});
    ExpectChildren(*B.pRenameDialog, {
                                         {0, 18152, typeid(GLLabel), 0.04, 0.07, 0.96, 0.25},
                                         {1, 18153, typeid(GLTextInput), 0.04, 0.34, 0.96, 0.55},
                                         {2, 18154, typeid(GLButton), 0.48, 0.70, 0.70, 0.90},
                                         {3, 18155, typeid(GLButton), 0.74, 0.70, 0.96, 0.90},
                                     });
    // The overlay covers everything, from 0 to 1 both ways, so it must be hidden and inactive
    // until a rename starts.
    EXPECT_FALSE(B.pRenameOverlay->bVisible);
    EXPECT_FALSE(B.pRenameOverlay->bActive);
    EXPECT_FALSE(B.pFavouriteContextMenu->bVisible);
    EXPECT_EQ(B.FavouriteButtons.size(), 4u);
    EXPECT_STREQ(B.GetStateType(), "filesystem_browser");
    EXPECT_EQ(B.GetStateVersion(), 2);
}

TEST_F(init, InitialTextsStatusAndFirstFrame)
{
    // Made before the browser so that the first listing has exactly one entry.
    fs::create_directories(Dir / "home/sub");
    GLFileSystemBrowser& B = Make();
    const std::string HomeDir = Canonical(Dir / "home");
    EXPECT_EQ(B.pHeaderLabel->sText, "GLFileSystemBrowser");
    EXPECT_EQ(B.pDirectoryInput->sPrefix, "Directory: ");
    // No folder was opened: the browser starts in HOME, which the fixture points at this folder,
    // and shows its path with links resolved.
    EXPECT_EQ(B.pDirectoryInput->Text, HomeDir);
    EXPECT_FALSE(B.pDirectoryInput->bReadOnly);
    EXPECT_EQ(B.pSelectionInput->sPrefix, "Selected: ");
    EXPECT_EQ(B.pSelectionInput->Text, "");
    // The selection field only displays; the directory field above it can be typed in.
    EXPECT_TRUE(B.pSelectionInput->bReadOnly);
    EXPECT_EQ(B.pFilterInput->sPrefix, "Filter: ");
    EXPECT_EQ(B.pFilterInput->Text, "*");
    EXPECT_EQ(B.pFileNameInput->sPrefix, "Name: ");
    EXPECT_EQ(B.pFavouriteRenameInput->Placeholder, "Favourite label");
    EXPECT_EQ(B.pRenameDialogInput->Placeholder, "New name");
    EXPECT_EQ(B.pRenameDialogInput->MaxLength, 4096);
    EXPECT_EQ(B.pListHeaderLabel->sText, "Contents");
    EXPECT_EQ(B.pShowHiddenToggle->sText, "Hidden");
    std::vector<std::string> Menu;
    EXPECT_EQ(B.GetStatusText(), "Browse directories on the left and files on the right.");
    bool bLogged = false;
    for (const std::string& Line : LogLines())
        bLogged |= Line.find("GLFileSystemBrowser: Browse directories on the left and files on the right.") == 0;
    EXPECT_TRUE(bLogged);

    // Nothing is read before the first frame.
    EXPECT_TRUE(B.pTree->GetRoots().empty());
    EXPECT_TRUE(B.pList->GetRows().empty());
    // The first frame does the waiting work: it builds the tree, reads the folder, and replaces
    // the opening status with the one about the listing.
    B.Render(0.0, 0.0);
    ASSERT_EQ(B.pTree->GetRoots().size(), 1u);
    // The tree has one root, yet the selected node is the home folder, so the first frame also
    // opens the tree down to the current folder.
    EXPECT_EQ(B.pTree->GetSelectedNode()->Value, HomeDir);
    ASSERT_EQ(B.pList->GetRows().size(), 1u);
    EXPECT_EQ(B.pList->GetRows()[0].NameText, "sub");
    EXPECT_EQ(B.pListHeaderLabel->sText, "Contents (1 items)");
    EXPECT_EQ(B.GetStatusText(), "Browsing " + HomeDir + " (1 entries, filter *).");

    // Destroy clears the child pointers and the listing, so nothing is left pointing at freed
    // widgets. TearDown calls it once more, so a repeated call must be harmless.
    B.Destroy();
    EXPECT_EQ(B.pTree, nullptr);
    EXPECT_TRUE(B.GetEntries().empty());
    EXPECT_TRUE(B.GetCurrentDirectory().empty());
}

TEST_F(init, EachStyleOperation)
{
    // No frame is drawn in this test, so the values below are already in place when Init returns.
    GLFileSystemBrowser& B = Make();
    // Panel itself.
    EXPECT_DOUBLE_EQ(B.BorderWidth, 4.0);
    EXPECT_DOUBLE_EQ(B.PaddingPx, 10.0);
    EXPECT_FLOAT_EQ(B.pBackgroundColor->Alpha, 0.96f);
    // StyleHeaderLabel (emphasised).
    EXPECT_EQ(B.pHeaderLabel->FontPx, 26);
    EXPECT_EQ(B.pHeaderLabel->Alignment, GLLabel::AlignCenter);
    EXPECT_FALSE(B.pHeaderLabel->bHasBackground);
    EXPECT_FLOAT_EQ(B.pHeaderLabel->pTextColor->R, 0.98f);
    // StyleHeaderPathInput.
    EXPECT_DOUBLE_EQ(B.pSelectionInput->BorderWidth, 3.0);
    EXPECT_EQ(B.pSelectionInput->FontPx, 16);
    EXPECT_EQ(B.pSelectionInput->MaxLength, 4096);
    EXPECT_FLOAT_EQ(B.pSelectionInput->pCaretColor->G, 0.92f);
    EXPECT_FLOAT_EQ(B.pSelectionInput->pSelectionColor->Alpha, 0.45f);
    // StyleButton.
    EXPECT_EQ(B.pOpenButton->FontPx, 13);
    EXPECT_EQ(B.FavouriteButtons[0]->FontPx, 13); // StyleButton runs after the 12 px
    // StyleToggle.
    EXPECT_FLOAT_EQ(B.pShowHiddenToggle->pButtonColorOn->B, 0.54f);
    EXPECT_FLOAT_EQ(B.pShowHiddenToggle->pIndicatorColorOn->G, 0.88f);
    // StyleSectionPanel.
    EXPECT_DOUBLE_EQ(B.pTreePanel->BorderWidth, 3.0);
    EXPECT_FLOAT_EQ(B.pTreePanel->pBorderColor->B, 0.54f);
    EXPECT_FLOAT_EQ(B.pRenameDialog->pBackgroundColor->Alpha, 0.98f);
    // StyleSectionLabel.
    EXPECT_DOUBLE_EQ(B.pListHeaderLabel->PaddingPx, 6.0);
    EXPECT_DOUBLE_EQ(B.pListHeaderLabel->BorderWidth, 2.0);
    EXPECT_TRUE(B.pListHeaderLabel->bHasBackground);
    // StyleTree: the recording renderer's small font is 16, so the floor of 22 holds.
    EXPECT_DOUBLE_EQ(B.pTree->RowHeightPx, 34.0);
    // With a small font of 16, 16 - 6 is 10, so the result is 22. The formula is repeated here so
    // that the check still holds if the renderer's font changes.
    EXPECT_EQ(B.pTree->FontPx, std::max(22, Rend.FontSmallPx - 6));
    EXPECT_FLOAT_EQ(B.pTree->pGlyphColor->G, 0.84f);
    // StyleScrollBar.
    EXPECT_DOUBLE_EQ(B.pListScroll->BorderWidth, 2.0);
    EXPECT_FLOAT_EQ(B.pTreeScroll->pThumbColorHover->B, 0.94f);
    // StyleList.
    const int F = std::max(18, Rend.FontSmallPx - 8);
    EXPECT_EQ(B.pList->FontPx, F);
    EXPECT_DOUBLE_EQ(B.pList->RowHeightPx, std::max(F + 5, 20));
    EXPECT_DOUBLE_EQ(B.pList->RowGapPx, 0.0);
    EXPECT_EQ(B.pList->ColumnHeaders[4], "Permissions");
    EXPECT_TRUE(B.pList->ColumnVisible[4]);
    EXPECT_DOUBLE_EQ(B.pList->GetColumnFractions()[0], 0.42);
    EXPECT_FLOAT_EQ(B.pList->pDirectoryTextColor->B, 0.55f);
    // RefreshButtonStyles puts a changed font back.
    B.pOpenButton->FontPx = 40;
    B.pRenameDialogCancelButton->FontPx = 40;
    B.RefreshButtonStyles();
    EXPECT_EQ(B.pOpenButton->FontPx, 13);
    EXPECT_EQ(B.pRenameDialogCancelButton->FontPx, 13);
}

TEST_F(modes, VisibilityPerMode)
{
    GLFileSystemBrowser& B = Make();
    // The flags say which widgets the mode shows; everything that does not depend on the mode is
    // checked inside the loop.
    struct Row
    {
        GLFileSystemBrowser::BrowserMode Mode;
        bool Open, Save, SelectFolder, Delete, Rename, NameField;
    };
    const Row Rows[] = {
        {GLFileSystemBrowser::BrowseOnly, false, false, false, true, true, false},
        {GLFileSystemBrowser::OpenFile, true, false, false, false, false, false},
        {GLFileSystemBrowser::SaveFile, false, true, false, false, false, true},
        {GLFileSystemBrowser::SelectFolder, false, false, true, false, false, false},
    };
    // The same browser goes through all four modes, so each switch must also hide what the mode
    // before had shown. Delete and Rename, for example, must go when BrowseOnly gives way to
    // OpenFile.
    for (const Row& R : Rows) {
        SCOPED_TRACE(int(R.Mode));
        B.SetMode(R.Mode);
        EXPECT_EQ(B.GetMode(), R.Mode);
        EXPECT_EQ(Shown(B.pOpenButton), R.Open);
        EXPECT_EQ(Shown(B.pSaveButton), R.Save);
        EXPECT_EQ(Shown(B.pSelectFolderButton), R.SelectFolder);
        EXPECT_EQ(Shown(B.pDeleteButton), R.Delete);
        EXPECT_EQ(Shown(B.pRenameButton), R.Rename);
        EXPECT_EQ(Shown(B.pFileNameInput), R.NameField);
        EXPECT_TRUE(Shown(B.pNewFolderButton));
        // None of the modes brings up Cancel by itself; the next test shows it through the config.
        EXPECT_FALSE(Shown(B.pCancelButton));
        EXPECT_TRUE(Shown(B.pFilterInput));
        EXPECT_FALSE(Shown(B.pFavouriteRenameInput));
        // SetMode also rewrites the selection rules in the config: files can be chosen in every
        // mode but SelectFolder, and folders only in BrowseOnly and SelectFolder.
        EXPECT_EQ(B.GetConfig().allowFileSelect, R.Mode != GLFileSystemBrowser::SelectFolder);
        EXPECT_EQ(B.GetConfig().allowDirectorySelect,
                  R.Mode == GLFileSystemBrowser::BrowseOnly || R.Mode == GLFileSystemBrowser::SelectFolder);
    }
}

TEST_F(modes, FlagsAndSetConfigAfterSetMode)
{
    GLFileSystemBrowser& B = Make();
    B.SetMode(GLFileSystemBrowser::OpenFile);
    EXPECT_TRUE(B.GetConfig().showOpenButton);
    // A fresh config, so each flag not set below goes back to its default, including the open flag
    // that SetMode had turned on.
    GLFileSystemBrowser::Config C;
    C.showCancelButton = true;
    C.showSaveButton = true;
    C.showFilterInput = false;
    C.showHiddenToggle = false;
    C.showFavourites = false;
    C.showStandardLocations = false;
    C.showNewFolderButton = false;
    B.SetConfig(C);
    // The config replaced the open flag, but the mode still shows "Open".
    EXPECT_FALSE(B.GetConfig().showOpenButton);
    // A button such as Open or Save is shown when either its flag or the mode asks for it. Open is
    // here through the mode with its flag off; Save is here through its flag although the mode is
    // OpenFile.
    EXPECT_TRUE(Shown(B.pOpenButton));
    EXPECT_TRUE(Shown(B.pSaveButton));
    EXPECT_TRUE(Shown(B.pCancelButton));
    EXPECT_FALSE(Shown(B.pFilterInput));
    EXPECT_FALSE(Shown(B.pShowHiddenToggle));
    EXPECT_FALSE(Shown(B.pAddFavouriteButton));
    // One flag governs the four slot buttons and "+" together, and another the six location
    // buttons.
    for (GLButton* Fav : B.FavouriteButtons)
        EXPECT_FALSE(Shown(Fav));
    for (GLButton* Loc : {B.pShortcutRootButton, B.pShortcutHomeButton, B.pShortcutMntButton,
                          B.pShortcutDownloadsButton, B.pShortcutDocumentsButton, B.pShortcutPicturesButton})
        EXPECT_FALSE(Shown(Loc));
    EXPECT_FALSE(Shown(B.pNewFolderButton));
    EXPECT_FALSE(Shown(B.pDeleteButton)); // flag set, but not in OpenFile

    B.SetMode(GLFileSystemBrowser::SaveFile);
    // The name field was not asked for in the config, so it appears through the mode alone.
    EXPECT_TRUE(Shown(B.pFileNameInput));
    EXPECT_TRUE(Shown(B.pSaveButton));
}

TEST_F(modes, FieldCallbacksAndCancel)
{
    // Gives three entries, one folder and two files of different types, so the filter has
    // something to keep and something to drop.
    fs::create_directories(Dir / "home/d");
    Touch(Dir / "home/a.txt");
    Touch(Dir / "home/b.png");
    GLFileSystemBrowser& B = Make();
    // Fills the list before the signals are connected, so the counts below start from 3 and the
    // first listing's status is not recorded.
    Access::Ensure(B);
    int Cancelled = 0;
    std::vector<std::string> Statuses;
    B.SignalCancelled.connect([&] { ++Cancelled; });
    B.SignalStatusChanged.connect([&](const std::string& S) { Statuses.push_back(S); });

    // Typing while the browser sets the field's text changes nothing.
    Access::SetSyncing(B, true);
    B.pFilterInput->SignalTextChanged.emit("*.png");
    Access::SetSyncing(B, false);
    EXPECT_EQ(B.GetFilterPattern(), "*");
    EXPECT_EQ(B.GetEntries().size(), 3u);

    B.pFilterInput->SignalTextChanged.emit("*.png");
    EXPECT_EQ(B.GetFilterPattern(), "*.png");
    // "*.png" keeps b.png and drops a.txt, but the folder d stays: the filter applies to files
    // only, so one can still walk into folders. That makes 2.
    EXPECT_EQ(B.GetEntries().size(), 2u);
    ASSERT_FALSE(Statuses.empty());
    EXPECT_EQ(Statuses.back(), "Filter changed: *.png");
    B.pFilterInput->SignalTextChanged.emit("");
    // An empty filter means everything and is stored as "*", not as a pattern that matches
    // nothing.
    EXPECT_EQ(B.GetFilterPattern(), "*");

    B.pShowHiddenToggle->SignalToggled.emit(true);
    EXPECT_TRUE(B.IsShowingHidden());
    EXPECT_EQ(Statuses.back(), "Hidden files shown.");

    B.pCancelButton->SignalButtonClick.emit();
    EXPECT_EQ(Cancelled, 1);

    // The temporary home has no Pictures folder, so the click only reports it.
    B.pShortcutPicturesButton->SignalButtonClick.emit();
    // Canonical is used on the home folder alone, because it would throw for the missing Pictures.
    EXPECT_EQ(Statuses.back(), "Shortcut not available: Pictures (" + Canonical(Dir / "home") + "/Pictures)");
    B.pShortcutRootButton->SignalButtonClick.emit();
    EXPECT_EQ(B.GetCurrentDirectory(), "/");
    EXPECT_EQ(Statuses.back(), "Opened shortcut: /");

    // Neither "missing" nor "deeper" exists, so the browser goes up to the nearest folder that
    // does, which is d, and names that one in the status.
    B.pDirectoryInput->SignalSubmitted.emit(Dir / "home/d/missing/deeper");
    EXPECT_EQ(B.GetCurrentDirectory(), Canonical(Dir / "home/d"));
    EXPECT_EQ(Statuses.back(), "Navigated to " + Canonical(Dir / "home/d"));
    // The folder has changed but has not been read yet; the listing waits for the next frame or an
    // Ensure.
    EXPECT_TRUE(Access::Pending(B));
}
