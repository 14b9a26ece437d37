// The browser's widget tree, modes and flags, header texts, status, styling, pointer
// handling and saved state.
//
// Sections, in order: [Modes, flags and texts], [Pointer], [Styling], [Saved state]
#include "files/glfilesystembrowser.h"

#include <algorithm>
#include <filesystem>

#include <nlohmann/json.hpp>

#include "commander/divazaduvudlistview.h"
#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "files/glfilesystembrowser_internal.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarv.h"
#include "widgets/glsplitter.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

using namespace glfsb;

namespace {

// Sets a widget colour through its pointer and skips a null one, so the styling code need not test
// each colour. Alpha defaults to 1.0, fully opaque; callers that want the background to show
// through pass a lower value, such as 0.96.
void Paint(GLColor* pColor, float R, float G, float B, float A = 1.0f)
{
    if (pColor)
        *pColor = GLColor(R, G, B, A);
}

// Takes two corners in the order X1, Y1, X2, Y2 and stores them as fractions of the parent's area,
// so 0.0, 0.0, 1.0, 1.0 covers the whole parent. The null test lets a caller pass the result of
// EmplaceChild straight in.
void Place(GLChildWindow* pChild, double X1, double Y1, double X2, double Y2)
{
    if (!pChild)
        return;
    pChild->SX1 = X1, pChild->SY1 = Y1, pChild->SX2 = X2, pChild->SY2 = Y2;
}

void SetVisible(GLChildWindow* pChild, bool bVisible)
{
    if (pChild)
        pChild->bVisible = bVisible;
}

// Writes a value from code into a field and leaves the cursor after its last character. The Sync
// functions below send their text through here, which is why they run without checking whether the
// field exists.
void SetFieldText(GLTextInput* pInput, const std::string& Text)
{
    if (!pInput)
        return;
    pInput->SetText(Text, false);
    pInput->SetCursorToEnd();
}

} // namespace

GLFileSystemBrowser::GLFileSystemBrowser() = default;

GLFileSystemBrowser::GLFileSystemBrowser(int iChildWindowID) : GLPanel(iChildWindowID) {}

GLFileSystemBrowser::~GLFileSystemBrowser() = default;

// Builds the widget tree in a fixed order: children first, then their places and styles, then the
// signal connections, then the two panes and the rename dialog, and last the starting directory.
// Returns false if the base class fails or if one of the six widgets used below without a test is
// missing; other missing children are tolerated.
bool GLFileSystemBrowser::Init()
{
    if (!GLPanel::Init())
        return false;
    bHasBackground = true, bHasBorder = true;
    BorderWidth = 4.0, PaddingPx = 10.0, GapPx = 8.0;
    Paint(pBackgroundColor, 0.06f, 0.08f, 0.13f, 0.96f);
    Paint(pBorderColor, 0.70f, 0.78f, 0.92f, 1.0f);

    pHeaderLabel = EmplaceChild<GLLabel>(0, 18100);
    pDirectoryInput = EmplaceChild<GLTextInput>(1, 18101);
    pSelectionInput = EmplaceChild<GLTextInput>(2, 18102);
    pFilterInput = EmplaceChild<GLTextInput>(3, 18103);
    pFileNameInput = EmplaceChild<GLTextInput>(4, 18104);
    pShortcutRootButton = EmplaceChild<GLButton>(5, 18105);
    pShortcutHomeButton = EmplaceChild<GLButton>(6, 18106);
    pShortcutMntButton = EmplaceChild<GLButton>(7, 18107);
    pShortcutDownloadsButton = EmplaceChild<GLButton>(8, 18108);
    pShortcutDocumentsButton = EmplaceChild<GLButton>(9, 18109);
    pShortcutPicturesButton = EmplaceChild<GLButton>(10, 18114);
    pAddFavouriteButton = EmplaceChild<GLButton>(11, 18115);
    pOpenButton = EmplaceChild<GLButton>(12, 18118);
    pSaveButton = EmplaceChild<GLButton>(13, 18119);
    pSelectFolderButton = EmplaceChild<GLButton>(14, 18124);
    pDeleteButton = EmplaceChild<GLButton>(15, 18125);
    pRenameButton = EmplaceChild<GLButton>(16, 18126);
    pNewFolderButton = EmplaceChild<GLButton>(17, 18127);
    pShowHiddenToggle = EmplaceChild<GLToggleButton>(18, 18128);
    pCancelButton = EmplaceChild<GLButton>(19, 18123);
    pSplitter = EmplaceChild<GLSplitter>(20, 18129);
    pRenameOverlay = EmplaceChild<GLPanel>(21, 18150);
    // These six are dereferenced further down without a check, so a null among them has to end
    // Init here. The buttons, the toggle and the rename overlay are tested where they are used.
    if (!pHeaderLabel || !pDirectoryInput || !pSelectionInput || !pFilterInput || !pFileNameInput || !pSplitter)
        return false;

    Place(pHeaderLabel, 0.02, 0.02, 0.98, 0.075);
    pHeaderLabel->sText = "GLFileSystemBrowser";
    StyleHeaderLabel(pHeaderLabel, true);

    Place(pDirectoryInput, 0.02, 0.082, 0.70, 0.127);
    pDirectoryInput->sPrefix = "Directory: ";
    pDirectoryInput->SetText("No directory selected", false);
    StyleHeaderPathInput(pDirectoryInput);
    // Has to follow StyleHeaderPathInput, which makes its field read-only. The directory, filter
    // and name fields are unlocked this way, while the selection field is left locked because it
    // just mirrors SelectedPath.
    pDirectoryInput->bReadOnly = false;
    Place(pFilterInput, 0.71, 0.082, 0.98, 0.127);
    pFilterInput->sPrefix = "Filter: ";
    pFilterInput->SetText("*.cpp;*.h", false);
    StyleHeaderPathInput(pFilterInput);
    pFilterInput->bReadOnly = false;
    Place(pSelectionInput, 0.02, 0.132, 0.70, 0.177);
    pSelectionInput->sPrefix = "Selected: ";
    pSelectionInput->SetText("No file selected", false);
    // Shown while nothing is selected, in place of the field's generic hint.
    pSelectionInput->Placeholder = "No file selected";
    StyleHeaderPathInput(pSelectionInput);
    Place(pFileNameInput, 0.71, 0.132, 0.98, 0.177);
    pFileNameInput->sPrefix = "Name: ";
    pFileNameInput->SetText("Save filename", false);
    StyleHeaderPathInput(pFileNameInput);
    pFileNameInput->bReadOnly = false;

    // One row per button, so that placing, captions and styling go through a single loop. The two
    // favourite-related and toggle widgets are handled apart from it.
    struct ButtonSpec
    {
        GLButton* pButton;
        const char* Text;
        // Both X values come before both Y values here, unlike the corner order Place expects. The
        // row for "Home" therefore means X from 0.09 to 0.17 and Y from 0.184 to 0.225, and the
        // call in the loop puts the four back into corner order.
        double X1, X2, Y1, Y2;
    };
    const ButtonSpec Buttons[] = {
        {pShortcutRootButton, "/", 0.02, 0.085, 0.184, 0.225},
        {pShortcutHomeButton, "Home", 0.09, 0.17, 0.184, 0.225},
        {pShortcutMntButton, "/mnt", 0.175, 0.255, 0.184, 0.225},
        {pShortcutDownloadsButton, "Downloads", 0.26, 0.385, 0.184, 0.225},
        {pShortcutDocumentsButton, "Documents", 0.39, 0.515, 0.184, 0.225},
        {pShortcutPicturesButton, "Pictures", 0.52, 0.635, 0.184, 0.225},
        {pOpenButton, "Open", 0.02, 0.10, 0.232, 0.273},
        {pSaveButton, "Save", 0.105, 0.185, 0.232, 0.273},
        {pSelectFolderButton, "Select Folder", 0.19, 0.34, 0.232, 0.273},
        {pNewFolderButton, "New Folder", 0.50, 0.63, 0.232, 0.273},
        {pRenameButton, "Rename", 0.635, 0.735, 0.232, 0.273},
        {pDeleteButton, "Delete", 0.74, 0.84, 0.232, 0.273},
        {pCancelButton, "Cancel", 0.845, 0.98, 0.232, 0.273},
    };
    for (const ButtonSpec& Spec : Buttons) {
        if (!Spec.pButton)
            continue;
        Place(Spec.pButton, Spec.X1, Spec.Y1, Spec.X2, Spec.Y2);
        Spec.pButton->sText = Spec.Text;
        Spec.pButton->FontPx = 13;
        Spec.pButton->TextPaddingPx = 4.0;
        StyleButton(Spec.pButton);
    }
    if (pShowHiddenToggle) {
        Place(pShowHiddenToggle, 0.885, 0.184, 0.98, 0.225);
        // The caption is the same in both states, so the state is told by the colours that
        // StyleToggle sets: a yellow indicator when on and a dull blue one when off.
        pShowHiddenToggle->sTextOn = "Hidden";
        pShowHiddenToggle->sTextOff = "Hidden";
        pShowHiddenToggle->bAutoText = true;
        pShowHiddenToggle->sText = "Hidden";
        pShowHiddenToggle->FontPx = 12;
        StyleToggle(pShowHiddenToggle);
    }
    if (pAddFavouriteButton)
        pAddFavouriteButton->sText = "+";

    // Callbacks of the header and the button rows.
    pDirectoryInput->SignalSubmitted.connect([this](const std::string& Text) { OpenDirectory(Text); });
    // Connected after the field got its first text above, so that text cannot reach the handler.
    // From here on, writes made by SyncControlText are held back by bSyncingControls.
    pFilterInput->SignalTextChanged.connect([this](const std::string& Text) { HandleFilterChanged(Text); });
    // Records a name only when the change did not come from SyncControlText. That function may
    // show the selected file's name as a suggestion, and storing it here would turn the suggestion
    // into a fixed save name.
    pFileNameInput->SignalTextChanged.connect([this](const std::string& Text) {
        if (!bSyncingControls)
            SaveFileName = Text;
    });
    // Connects a handler if the button exists, which lets the list below name buttons that may be
    // null. The handlers capture this, so the browser must outlive the connections.
    auto OnClick = [](GLButton* pButton, std::function<void()> Fn) {
        if (pButton)
            pButton->SignalButtonClick.connect(std::move(Fn));
    };
    OnClick(pShortcutRootButton, [this] { NavigateShortcut("/", "/"); });
    OnClick(pShortcutHomeButton, [this] { NavigateShortcut(HomeDirectoryPath(), "Home"); });
    OnClick(pShortcutMntButton, [this] { NavigateShortcut("/mnt", "/mnt"); });
    // The path is put together inside the handler, so the home directory is asked for at each
    // click and not fixed during Init. With a home of /home/u the target is /home/u/Downloads;
    // Documents and Pictures work the same way.
    OnClick(pShortcutDownloadsButton,
            [this] { NavigateShortcut((std::filesystem::path(HomeDirectoryPath()) / "Downloads").string(), "Downloads"); });
    OnClick(pShortcutDocumentsButton,
            [this] { NavigateShortcut((std::filesystem::path(HomeDirectoryPath()) / "Documents").string(), "Documents"); });
    OnClick(pShortcutPicturesButton,
            [this] { NavigateShortcut((std::filesystem::path(HomeDirectoryPath()) / "Pictures").string(), "Pictures"); });
    OnClick(pCancelButton, [this] { SignalCancelled.emit(); });
    OnClick(pOpenButton, [this] { TriggerOpenAction(); });
    OnClick(pSaveButton, [this] { TriggerSaveAction(); });
    OnClick(pSelectFolderButton, [this] { TriggerSelectFolderAction(); });
    OnClick(pNewFolderButton, [this] { CreateNewFolder(); });
    OnClick(pRenameButton, [this] { OpenRenameDialog(); });
    OnClick(pDeleteButton, [this] { DeleteSelectedPath(); });
    OnClick(pAddFavouriteButton, [this] { AddCurrentDirectoryToFavourites(); });
    if (pShowHiddenToggle)
        pShowHiddenToggle->SignalToggled.connect([this](bool bChecked) { SetShowHidden(bChecked); });

    Place(pSplitter, 0.02, 0.34, 0.98, 0.98);
    pSplitter->Mode = GLSplitter::SplitVertical;
    pSplitter->bDrawBorder = false;
    // The tree starts with 34 percent of the split and the list with the rest. The start value has
    // to lie between the two limits below, which keep either side from shrinking under 18 percent.
    pSplitter->SplitRatio = 0.34;
    pSplitter->MinRatio = 0.18;
    pSplitter->MaxRatio = 0.82;
    pSplitter->HandlePx = 12.0;
    Paint(pSplitter->pHandleColor, 0.20f, 0.28f, 0.40f);
    Paint(pSplitter->pHandleHoverColor, 0.30f, 0.44f, 0.66f);

    // Needs pSplitter, which was checked above, because the two panes are handed to it.
    // LoadPersistentFavourites follows once the favourite buttons exist.
    BuildBrowserUi();
    BuildRenameDialog();
    LoadPersistentFavourites();

    // Falls back to the file system root when the home directory cannot be resolved, so the
    // browser starts with a directory that is not empty.
    CurrentDirectory = ResolveDirectoryPath(HomeDirectoryPath());
    if (CurrentDirectory.empty())
        CurrentDirectory = "/";
    SelectedPath.clear();
    // Replaces the sample texts given to the fields above with the real state, so it has to come
    // after CurrentDirectory and SelectedPath are set. With SelectedPath empty the selection field
    // is emptied too and its placeholder shows.
    SyncHeaderText();
    SyncFeatureVisibility();
    UpdateStatusText("Browse directories on the left and files on the right.", false);
    // Init does not ask for a listing itself; it leaves this request behind. Render and
    // MouseProcessing both begin with EnsureUiUpToDate, so the pending work has a place to be
    // picked up before drawing or hit testing.
    bRefreshPending = true;
    return true;
}

// Creates the two panes inside the splitter, fills the left one with the favourites row, rename
// field, context menu and tree, and the right one with a heading and the file list. Signals are
// connected at the end, after a check that the widgets they rely on exist.
void GLFileSystemBrowser::BuildBrowserUi()
{
    auto TreePanel = std::make_unique<GLPanel>(18110);
    auto ListPanel = std::make_unique<GLPanel>(18120);
    // The raw pointers are taken before the move because the unique_ptrs are empty afterwards.
    // Ownership goes to the splitter; pTreePanel and pListPanel only refer to the panes and are
    // cleared in Destroy.
    pTreePanel = TreePanel.get();
    pListPanel = ListPanel.get();
    pSplitter->SetChildren(std::move(TreePanel), std::move(ListPanel), true);
    StyleSectionPanel(pTreePanel);
    StyleSectionPanel(pListPanel);

    FavouriteButtons.clear();
    for (int i = 0; i < 4; ++i) {
        GLButton* pButton = pTreePanel->EmplaceChild<GLButton>(100 + i, 18140 + i);
        if (!pButton)
            continue;
        // Across the panel's width, so "Slot 1" fits whole at the theme's text size.
        const double X1 = 0.02 + 0.24 * i;
        // Each slot is 0.23 wide with a gap of 0.01. Slot 0 covers 0.02 to 0.25 and slot 3 covers
        // 0.74 to 0.97, so a fifth slot would not fit in the row.
        Place(pButton, X1, 0.02, X1 + 0.23, 0.075);
        pButton->FontPx = 12;
        pButton->TextPaddingPx = 4.0;
        StyleButton(pButton);
        // The index is captured by value, so each button keeps its own slot number after the loop
        // ends. A left click goes to the slot's directory and a right click opens the menu for
        // that same slot.
        pButton->SignalButtonClick.connect([this, i] { NavigateToFavouriteIndex(i); });
        pButton->SignalButtonRightClick.connect([this, i] { OpenFavouriteContextMenu(i); });
        FavouriteButtons.push_back(pButton);
    }
    pFavouriteRenameInput = pTreePanel->EmplaceChild<GLTextInput>(110, 18130);
    if (pFavouriteRenameInput) {
        Place(pFavouriteRenameInput, 0.02, 0.085, 0.50, 0.13);
        pFavouriteRenameInput->sPrefix = "Rename: ";
        pFavouriteRenameInput->Placeholder = "Favourite label";
        StyleHeaderPathInput(pFavouriteRenameInput);
        // Hidden until a rename is pending. SyncFeatureVisibility decides this again on each call
        // from showFavourites and bFavouriteRenamePending together, so showing the field takes
        // both.
        pFavouriteRenameInput->bVisible = false;
        pFavouriteRenameInput->bReadOnly = false;
        pFavouriteRenameInput->SignalSubmitted.connect([this](const std::string&) { CommitFavouriteRename(); });
    }
    pFavouriteContextMenu = pTreePanel->EmplaceChild<GLContextMenu>(111, 18131);
    if (pFavouriteContextMenu) {
        // The menu draws no trigger of its own and starts hidden and inactive; it is opened from a
        // right click on a favourite button.
        pFavouriteContextMenu->bRenderTrigger = false;
        pFavouriteContextMenu->bVisible = false;
        pFavouriteContextMenu->bActive = false;
        // The first number of each item is the id that SignalItemSelected passes to
        // HandleFavouriteMenuItem, so these ids and that function must be changed together.
        pFavouriteContextMenu->SetItems({{1, "Open favourite", true, false},
                                         {2, "Set to current path", true, false},
                                         {3, "Rename favourite", true, false},
                                         {4, "Delete favourite", true, false}});
        pFavouriteContextMenu->SignalItemSelected.connect([this](int ItemId) { HandleFavouriteMenuItem(ItemId); });
    }
    pTree = pTreePanel->EmplaceChild<GLTreeView>(4, 18112);
    pTreeScroll = pTreePanel->EmplaceChild<GLScrollBarV>(5, 18113);
    Place(pTree, 0.02, 0.145, 0.93, 0.98);
    StyleTree(pTree);
    Place(pTreeScroll, 0.94, 0.145, 0.98, 0.98);
    StyleScrollBar(pTreeScroll);
    if (pTree && pTreeScroll)
        pTree->AttachScrollBar(pTreeScroll);

    pListHeaderLabel = pListPanel->EmplaceChild<GLLabel>(0, 18121);
    pList = pListPanel->EmplaceChild<DIVazaduvudListView>(1, 18122);
    pListScroll = pListPanel->EmplaceChild<GLScrollBarV>(2, 18123);
    Place(pListHeaderLabel, 0.02, 0.02, 0.98, 0.10);
    if (pListHeaderLabel)
        pListHeaderLabel->sText = "Contents";
    StyleSectionLabel(pListHeaderLabel);
    Place(pList, 0.02, 0.12, 0.93, 0.98);
    StyleList(pList);
    Place(pListScroll, 0.94, 0.12, 0.98, 0.98);
    StyleScrollBar(pListScroll);
    if (pList && pListScroll)
        pList->AttachScrollBar(pListScroll);

    if (pAddFavouriteButton) {
        Place(pAddFavouriteButton, 0.74, 0.02, 0.80, 0.075);
        pAddFavouriteButton->FontPx = 12;
        pAddFavouriteButton->TextPaddingPx = 4.0;
        StyleButton(pAddFavouriteButton);
    }

    // A favourite button that could not be created was skipped in the loop, so a count other than
    // 4 means the vector no longer lines up with the slot numbers. In that case, or if another
    // listed widget is missing, the function leaves before connecting the tree and the list.
    if (FavouriteButtons.size() != 4 || !pFavouriteRenameInput || !pFavouriteContextMenu || !pTree ||
        !pTreeScroll || !pListHeaderLabel || !pList)
        return;
    pTree->SignalSelectionChanged.connect([this](GLTreeView::Node* pNode) { HandleTreeSelectionChanged(pNode); });
    pTree->SignalNodeExpandedChanged.connect(
        [this](GLTreeView::Node* pNode, bool bExpanded) { HandleTreeExpandedChanged(pNode, bExpanded); });
    pList->SignalSelectionChanged.connect([this](int Index) { HandleListSelectionChanged(Index); });
    pList->SignalItemActivated.connect([this](int Index) { HandleListItemActivated(Index); });
    pList->SignalHeaderClicked.connect([this](int Column) { ApplySortColumn(Column); });
    // Tab moves between the tree and the list. This comes after the check above, so both pointers
    // are known to be set.
    SetTabFocusOrder({pTree, pList});
}

// Builds the dialog as a child of an overlay that spans the whole browser. Enter in the text field
// and the Rename button both lead to CommitRenameDialog, while Cancel leads to CloseRenameDialog.
void GLFileSystemBrowser::BuildRenameDialog()
{
    if (!pRenameOverlay)
        return;
    Place(pRenameOverlay, 0.0, 0.0, 1.0, 1.0);
    // Black at 42 percent opacity dims the browser behind the dialog without hiding it.
    Paint(pRenameOverlay->pBackgroundColor, 0.0f, 0.0f, 0.0f, 0.42f);
    pRenameOverlay->bHasBackground = true;
    pRenameOverlay->bHasBorder = false;
    pRenameOverlay->PaddingPx = 0.0;
    // Starts closed. MouseProcessing reads this flag to decide whether the dialog takes the
    // pointer, so the flag must be true exactly while the dialog is open.
    pRenameOverlay->bVisible = false;
    pRenameOverlay->bActive = false;

    pRenameDialog = pRenameOverlay->EmplaceChild<GLPanel>(0, 18151);
    if (!pRenameDialog)
        return;
    Place(pRenameDialog, 0.22, 0.28, 0.78, 0.58);
    pRenameDialog->PaddingPx = 10.0;
    pRenameDialog->GapPx = 8.0;
    StyleSectionPanel(pRenameDialog);
    // Must follow StyleSectionPanel, which paints the background itself and would overwrite this
    // darker, nearly opaque colour.
    Paint(pRenameDialog->pBackgroundColor, 0.05f, 0.07f, 0.12f, 0.98f);

    pRenameDialogTitle = pRenameDialog->EmplaceChild<GLLabel>(0, 18152);
    Place(pRenameDialogTitle, 0.04, 0.07, 0.96, 0.25);
    if (pRenameDialogTitle)
        pRenameDialogTitle->sText = "Rename";
    StyleSectionLabel(pRenameDialogTitle);
    pRenameDialogInput = pRenameDialog->EmplaceChild<GLTextInput>(1, 18153);
    if (pRenameDialogInput) {
        Place(pRenameDialogInput, 0.04, 0.34, 0.96, 0.55);
        pRenameDialogInput->Placeholder = "New name";
        pRenameDialogInput->sPrefix.clear();
        StyleHeaderPathInput(pRenameDialogInput);
        pRenameDialogInput->MaxLength = 4096;
        // StyleHeaderPathInput has just locked the field, so without this line no new name could
        // be typed.
        pRenameDialogInput->bReadOnly = false;
        pRenameDialogInput->SignalSubmitted.connect([this](const std::string&) { CommitRenameDialog(); });
    }
    pRenameDialogConfirmButton = pRenameDialog->EmplaceChild<GLButton>(2, 18154);
    pRenameDialogCancelButton = pRenameDialog->EmplaceChild<GLButton>(3, 18155);
    Place(pRenameDialogConfirmButton, 0.48, 0.70, 0.70, 0.90);
    Place(pRenameDialogCancelButton, 0.74, 0.70, 0.96, 0.90);
    // Each pair is deduced as a GLButton pointer with a const char pointer, which gives both list
    // elements the same type even if the captions differ in length.
    for (auto [pButton, Text] : {std::pair{pRenameDialogConfirmButton, "Rename"}, std::pair{pRenameDialogCancelButton, "Cancel"}}) {
        if (!pButton)
            continue;
        pButton->sText = Text;
        pButton->FontPx = 13;
        StyleButton(pButton);
    }
    if (pRenameDialogConfirmButton)
        pRenameDialogConfirmButton->SignalButtonClick.connect([this] { CommitRenameDialog(); });
    if (pRenameDialogCancelButton)
        pRenameDialogCancelButton->SignalButtonClick.connect([this] { CloseRenameDialog(); });
    pRenameDialog->SetTabFocusOrder({pRenameDialogInput, pRenameDialogConfirmButton, pRenameDialogCancelButton});
}

// Drops the pointers to child widgets and empties the state before the base class tears down the
// panel. The helpers in this class test for null, so a call that arrives after this point skips
// the widgets instead of following an old pointer.
void GLFileSystemBrowser::Destroy()
{
    pHeaderLabel = nullptr, pDirectoryInput = nullptr, pSelectionInput = nullptr, pFilterInput = nullptr;
    pFileNameInput = nullptr, pFavouriteRenameInput = nullptr, pRenameOverlay = nullptr, pRenameDialog = nullptr;
    pRenameDialogTitle = nullptr, pRenameDialogInput = nullptr, pShortcutRootButton = nullptr;
    pShortcutHomeButton = nullptr, pShortcutMntButton = nullptr, pShortcutDownloadsButton = nullptr;
    pShortcutDocumentsButton = nullptr, pShortcutPicturesButton = nullptr, pAddFavouriteButton = nullptr;
    pOpenButton = nullptr, pSaveButton = nullptr, pCancelButton = nullptr, pSelectFolderButton = nullptr;
    pDeleteButton = nullptr, pRenameButton = nullptr, pRenameDialogConfirmButton = nullptr;
    pRenameDialogCancelButton = nullptr, pNewFolderButton = nullptr, pShowHiddenToggle = nullptr;
    pFavouriteContextMenu = nullptr, pSplitter = nullptr, pTreePanel = nullptr, pListPanel = nullptr;
    pListHeaderLabel = nullptr, pTree = nullptr, pTreeScroll = nullptr, pList = nullptr, pListScroll = nullptr;
    FavouriteButtons.clear();
    pRootNode = nullptr;
    Entries.clear();
    // Clears the list in memory; nothing is written to disk by this line. Init fills it again
    // through LoadPersistentFavourites.
    Favourites.clear();
    LoadedDirectories.clear();
    CurrentDirectory.clear();
    SelectedPath.clear();
    StatusText.clear();
    RenameDialogSourcePath.clear();
    bFavouriteRenamePending = false;
    // Minus one stands for no slot being renamed, since valid slots are numbered from 0 to 3.
    FavouriteRenameIndex = -1;
    GLPanel::Destroy();
}

void GLFileSystemBrowser::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    // EnsureUiUpToDate stands first in the condition so that it runs even without a core or
    // renderer. When it reports a change, the whole frame is marked for redrawing, and this
    // happens before the panel draws itself.
    if (EnsureUiUpToDate() && p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::Unknown);
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

// ----
// [Modes, flags and texts]
// ----

void GLFileSystemBrowser::SetMode(BrowserMode NewMode)
{
    // Rewrites four flags of the config from the mode and leaves its other fields alone. SaveFile,
    // for example, gives no Open button, a Save button, files selectable and directories not. A
    // later SetConfig replaces these flags, so a caller using both has to mind the order.
    BrowserConfig.showOpenButton = NewMode == OpenFile;
    BrowserConfig.showSaveButton = NewMode == SaveFile;
    Mode = NewMode;
    BrowserConfig.allowDirectorySelect = NewMode == BrowseOnly || NewMode == SelectFolder;
    // Files are selectable in the three modes other than SelectFolder, so BrowseOnly is the one
    // mode that permits both files and directories.
    BrowserConfig.allowFileSelect = NewMode != SelectFolder;
    SyncFeatureVisibility();
    SyncHeaderText();
}

void GLFileSystemBrowser::SetConfig(const Config& NewConfig)
{
    // Replaces the whole config, including the flags SetMode derived, and leaves Mode unchanged.
    // Visibility is recomputed at once from the two together.
    BrowserConfig = NewConfig;
    SyncFeatureVisibility();
}

// Derives the visibility of the optional controls from the config, the mode and the pending
// favourite rename. It holds no state of its own, so it can be repeated after a change to any of
// them. It ends by refreshing the control texts.
void GLFileSystemBrowser::SyncFeatureVisibility()
{
    const Config& C = BrowserConfig;
    SetVisible(pFilterInput, C.showFilterInput);
    SetVisible(pFileNameInput, Mode == SaveFile);
    SetVisible(pShowHiddenToggle, C.showHiddenToggle);
    for (GLButton* pButton : {pShortcutRootButton, pShortcutHomeButton, pShortcutMntButton, pShortcutDownloadsButton,
                              pShortcutDocumentsButton, pShortcutPicturesButton})
        SetVisible(pButton, C.showStandardLocations);
    SetVisible(pAddFavouriteButton, C.showFavourites);
    for (GLButton* pButton : FavouriteButtons)
        SetVisible(pButton, C.showFavourites);
    SetVisible(pFavouriteRenameInput, C.showFavourites && bFavouriteRenamePending);
    // Config or mode is enough to show Open and Save, so in OpenFile mode the Open button stays
    // visible even when showOpenButton is false.
    SetVisible(pOpenButton, C.showOpenButton || Mode == OpenFile);
    SetVisible(pSaveButton, C.showSaveButton || Mode == SaveFile);
    SetVisible(pCancelButton, C.showCancelButton);
    SetVisible(pSelectFolderButton, Mode == SelectFolder);
    // Delete and Rename need both the config flag and BrowseOnly. Setting showDeleteButton in
    // SaveFile mode therefore still leaves the Delete button hidden.
    SetVisible(pDeleteButton, C.showDeleteButton && Mode == BrowseOnly);
    SetVisible(pRenameButton, C.showRenameButton && Mode == BrowseOnly);
    SetVisible(pNewFolderButton, C.showNewFolderButton);
    SyncControlText();
}

// Updates the two path fields and then the remaining controls. Call it after changing
// CurrentDirectory or SelectedPath, since the fields hold copies of the text.
void GLFileSystemBrowser::SyncHeaderText()
{
    SetFieldText(pDirectoryInput, CurrentDirectory);
    SetFieldText(pSelectionInput, SelectedPath);
    SyncControlText();
}

void GLFileSystemBrowser::SyncControlText()
{
    // Marks the writes below as coming from code. HandleFilterChanged and the name handler return
    // or do nothing while it is set, so refreshing the controls cannot trigger a new listing or
    // alter SaveFileName.
    bSyncingControls = true;
    SetFieldText(pFilterInput, FilterPattern.empty() ? "*" : FilterPattern);
    std::string Name = SaveFileName;
    // A typed name wins; otherwise the selected file's name is offered. With SaveFileName empty
    // and SelectedPath /tmp/a.txt the field shows a.txt, but SaveFileName stays empty, so the
    // suggestion follows the next selection.
    if (Name.empty() && !SelectedPath.empty())
        Name = std::filesystem::path(SelectedPath).filename().string();
    SetFieldText(pFileNameInput, Name);
    if (pShowHiddenToggle)
        pShowHiddenToggle->SetChecked(bShowHidden, false);
    bSyncingControls = false;
}

void GLFileSystemBrowser::HandleFilterChanged(const std::string& Text)
{
    if (bSyncingControls)
        return;
    // An emptied field counts as "*", so clearing the filter lists everything instead of matching
    // nothing. The pattern must be stored before RefreshFileList is called.
    FilterPattern = Text.empty() ? "*" : Text;
    RefreshFileList();
    UpdateStatusText("Filter changed: " + FilterPattern, true);
}

void GLFileSystemBrowser::UpdateStatusText(const std::string& Text, bool bEmit)
{
    // The text is stored in every case, even when empty. Logging needs a core and a non-empty
    // text, and listeners are told only when bEmit is set, which lets Init set its first hint
    // silently.
    StatusText = Text;
    if (p && !Text.empty())
        Core::Info("GLFileSystemBrowser: %s\n", Text.c_str());
    if (bEmit)
        SignalStatusChanged.emit(StatusText);
}

// ----
// [Pointer]
// ----

void GLFileSystemBrowser::MouseProcessing()
{
    // Pending changes are applied before any hit test, so the pointer is compared with current
    // widgets. This also happens when the browser is hidden or inactive, as the test for that
    // comes after.
    EnsureUiUpToDate();
    if (!bActive || !bVisible)
        return;
    if (!p || !p->pMouse) {
        GLPanel::MouseProcessing();
        return;
    }
    const Mouse& M = *p->pMouse;
    const double X = M.X3D, Y = M.Y3D;
    // True only in the pass where the button goes down: held now but not in the previous state.
    // Holding it sets both values and gives false, so one press produces one click. Index 2 is
    // treated as the right button.
    const bool bLeftPress = M.pButton[0] && !M.pPrevButton[0];
    const bool bRightPress = M.pButton[2] && !M.pPrevButton[2];
    const bool bOverlay = pRenameOverlay && pRenameOverlay->bVisible;
    // The corners are sorted with min and max because either one may hold the smaller coordinate.
    // The borders count as inside.
    const bool bInside = X >= std::min(LX1, LX2) && X <= std::max(LX1, LX2) && Y >= std::min(LY1, LY2) &&
                         Y <= std::max(LY1, LY2);
    // Focus follows a press, not a hover: a pointer passing over must not raise the window.
    if (bInside && p->pTarvik && pParentGLWindow && (bLeftPress || bRightPress)) {
        // With the rename dialog open, the window is focused without naming this browser as the
        // focused child, and the press goes on to the panel's normal handling. The buttons
        // underneath are not tested, so a click on the dialog cannot navigate away.
        p->pTarvik->FocusChildWindow(pParentGLWindow->WindowID, bOverlay ? nullptr : this);
        if (bOverlay) {
            GLPanel::MouseProcessing();
            return;
        }
        bHasFocus = true;
    }
    if ((bLeftPress || bRightPress) && !bOverlay) {
        // Tells whether the pointer lies on a button that can be used now. Null, hidden and
        // inactive buttons are refused before their rectangle is asked for, so the target list may
        // contain them.
        auto Hit = [&](GLPanel* pPanel, GLButton* pButton) {
            if (!pPanel || !pButton || !pButton->bVisible || !pButton->bActive || !pPanel->pParentGLWindow)
                return false;
            double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
            pPanel->GetChildRect(pButton, X1, Y1, X2, Y2);
            return X >= std::min(X1, X2) && X <= std::max(X1, X2) && Y >= std::min(Y1, Y2) && Y <= std::max(Y1, Y2);
        };
        // Each button is paired with the panel that holds it, since GetChildRect is asked of the
        // parent. The shortcuts belong to the browser itself and the favourites to the tree panel.
        // The list is walked in order and the first hit takes the press.
        std::vector<std::pair<GLPanel*, GLButton*>> Targets = {
            {this, pShortcutRootButton},      {this, pShortcutHomeButton},      {this, pShortcutMntButton},
            {this, pShortcutDownloadsButton}, {this, pShortcutDocumentsButton}, {this, pShortcutPicturesButton},
            {this, pAddFavouriteButton}};
        for (GLButton* pButton : FavouriteButtons)
            Targets.emplace_back(pTreePanel, pButton);
        for (const auto& [pPanel, pButton] : Targets) {
            if (!Hit(pPanel, pButton))
                continue;
            // Passes 0 for left and 2 for right, matching the indices read above, so a favourite
            // can tell navigation from its context menu. Returning afterwards keeps the base class
            // from handling the same press a second time.
            pButton->EventMouseClick(bLeftPress ? 0 : 2, X, Y);
            if (p->pTarvik)
                p->pTarvik->MarkChildWindowProcessed();
            return;
        }
    }
    GLPanel::MouseProcessing();
}

// ----
// [Styling]
// ----

void GLFileSystemBrowser::StyleHeaderLabel(GLLabel* pLabel, bool bEmphasised)
{
    if (!pLabel)
        return;
    // The theme style goes on first so that the settings below have the last word on size,
    // alignment and colour.
    GLThemeStyles::ApplyEditorLabelStyle(pLabel, bEmphasised, false, bEmphasised ? 26 : 18);
    pLabel->bHasBackground = false;
    pLabel->bHasBorder = false;
    pLabel->PaddingPx = 4.0;
    pLabel->bScaleFontWithControl = false; // the sizes below are the sizes drawn
    if (bEmphasised) {
        pLabel->Alignment = GLLabel::AlignCenter;
        pLabel->FontPx = 26;
        Paint(pLabel->pTextColor, 0.98f, 0.97f, 0.99f);
    } else {
        pLabel->Alignment = GLLabel::AlignLeft;
        pLabel->FontPx = 18;
        Paint(pLabel->pTextColor, 0.92f, 0.95f, 0.99f);
    }
}

void GLFileSystemBrowser::StyleHeaderPathInput(GLTextInput* pInput)
{
    if (!pInput)
        return;
    GLThemeStyles::ApplyEditorTextInputStyle(pInput);
    // Read-only is the default for these fields. A caller that wants typing must clear the flag
    // after this call, because calling this again locks the field once more.
    pInput->bReadOnly = true;
    pInput->MaxLength = 4096;
    pInput->BorderWidth = 3.0;
    pInput->PaddingPx = 8.0;
    pInput->FontPx = 16;
    Paint(pInput->pBackColor, 0.09f, 0.13f, 0.20f, 0.96f);
    Paint(pInput->pBorderColor, 0.48f, 0.60f, 0.78f, 1.0f);
    Paint(pInput->pBorderFocusColor, 0.98f, 0.94f, 0.32f, 1.0f);
    Paint(pInput->pTextColor, 0.95f, 0.97f, 0.99f, 1.0f);
    Paint(pInput->pPlaceholderColor, 0.64f, 0.70f, 0.80f, 1.0f);
    Paint(pInput->pCaretColor, 1.0f, 0.92f, 0.28f, 1.0f);
    Paint(pInput->pSelectionColor, 0.24f, 0.48f, 0.84f, 0.45f);
}

void GLFileSystemBrowser::StyleButton(GLButton* pButton)
{
    if (!pButton)
        return;
    GLThemeStyles::ApplyEditorButtonStyle(pButton);
    // Overrides the size after the theme style is applied, so a caller that needs another font
    // size has to set it after StyleButton.
    pButton->FontPx = 13;
}

void GLFileSystemBrowser::StyleToggle(GLToggleButton* pToggle)
{
    if (!pToggle)
        return;
    GLThemeStyles::ApplyEditorButtonStyle(pToggle);
    Paint(pToggle->pButtonColorOn, 0.20f, 0.34f, 0.54f, 1.0f);
    Paint(pToggle->pButtonColorOff, 0.12f, 0.17f, 0.25f, 1.0f);
    Paint(pToggle->pIndicatorColorOn, 0.98f, 0.88f, 0.22f, 1.0f);
    Paint(pToggle->pIndicatorColorOff, 0.30f, 0.38f, 0.50f, 1.0f);
}

void GLFileSystemBrowser::StyleSectionPanel(GLPanel* pPanel)
{
    if (!pPanel)
        return;
    GLThemeStyles::ApplyEditorPanelSurface(pPanel);
    pPanel->bHasBackground = true;
    pPanel->bHasBorder = true;
    pPanel->BorderWidth = 3.0;
    Paint(pPanel->pBackgroundColor, 0.07f, 0.10f, 0.15f, 0.96f);
    Paint(pPanel->pBorderColor, 0.28f, 0.38f, 0.54f, 1.0f);
}

void GLFileSystemBrowser::StyleSectionLabel(GLLabel* pLabel)
{
    if (!pLabel)
        return;
    GLThemeStyles::ApplyEditorLabelStyle(pLabel, false, false, 18);
    pLabel->Alignment = GLLabel::AlignCenter;
    pLabel->bHasBackground = true;
    pLabel->bHasBorder = true;
    pLabel->BorderWidth = 2.0;
    pLabel->PaddingPx = 6.0;
    pLabel->FontPx = 18;
    pLabel->bScaleFontWithControl = false;
    Paint(pLabel->pBackgroundColor, 0.11f, 0.16f, 0.24f, 0.98f);
    Paint(pLabel->pBorderColor, 0.44f, 0.56f, 0.74f, 1.0f);
    Paint(pLabel->pTextColor, 0.98f, 0.97f, 0.99f);
}

void GLFileSystemBrowser::StyleTree(GLTreeView* pTreeView)
{
    if (!pTreeView)
        return;
    pTreeView->RowHeightPx = 34.0;
    pTreeView->IndentPx = 24.0;
    pTreeView->ExpanderWidthPx = 24.0;
    pTreeView->ExpanderGapPx = 10.0;
    // Six pixels below the renderer's small font, but at least 22. A small font of 32 gives 26,
    // while 24 would give 18 and is raised to 22. Without a renderer the minimum is used.
    pTreeView->FontPx = p && p->pRend ? std::max(22, p->pRend->FontSmallPx - 6) : 22;
    Paint(pTreeView->pBackColor, 0.05f, 0.08f, 0.12f);
    Paint(pTreeView->pBorderColor, 0.42f, 0.54f, 0.72f);
    Paint(pTreeView->pRowHoverColor, 0.16f, 0.23f, 0.35f);
    Paint(pTreeView->pRowSelectedColor, 0.23f, 0.38f, 0.60f);
    Paint(pTreeView->pGlyphColor, 0.98f, 0.84f, 0.24f);
    Paint(pTreeView->pGuideColor, 0.50f, 0.64f, 0.82f, 0.92f);
}

void GLFileSystemBrowser::StyleScrollBar(GLScrollBarV* pBar)
{
    if (!pBar)
        return;
    pBar->BorderWidth = 2.0;
    Paint(pBar->pTrackColor, 0.10f, 0.14f, 0.20f, 1.0f);
    Paint(pBar->pThumbColor, 0.28f, 0.52f, 0.82f, 1.0f);
    Paint(pBar->pThumbColorHover, 0.40f, 0.64f, 0.94f, 1.0f);
    Paint(pBar->pBorderColor, 0.34f, 0.46f, 0.64f, 1.0f);
}

void GLFileSystemBrowser::StyleList(DIVazaduvudListView* pListView)
{
    if (!pListView)
        return;
    // The other row measures are derived from this size. A small font of 32 gives F = 24, a header
    // of 28, rows of 29 and a padding of 3.36. At the minimum of 18 they are 22, 23 and 3.0, since
    // 0.14 * 18 is 2.52 and falls below the floor.
    const int F = p && p->pRend ? std::max(18, p->pRend->FontSmallPx - 8) : 18;
    pListView->FontPx = F;
    pListView->SecondaryFontPx = p && p->pRend ? std::max(14, p->pRend->FontSmallerPx - 2) : 14;
    pListView->HeaderHeightPx = F + 4 > 22 ? F + 4 : 22;
    pListView->RowHeightPx = F + 5 > 20 ? F + 5 : 20;
    pListView->RowPaddingPx = 0.14 * F > 3.0 ? 0.14 * F : 3.0;
    pListView->RowGapPx = 0.0;
    Paint(pListView->pBackColor, 0.05f, 0.08f, 0.12f);
    Paint(pListView->pBorderColor, 0.42f, 0.54f, 0.72f);
    Paint(pListView->pHoverColor, 0.16f, 0.23f, 0.35f);
    Paint(pListView->pSelectedColor, 0.23f, 0.38f, 0.60f);
    Paint(pListView->pDirectoryTextColor, 0.98f, 0.93f, 0.55f);
    pListView->SetViewMode(DIVazaduvudListView::ViewDetails);
    pListView->bShowHeader = true;
    // Headers, visibility and fractions are matched by position, so a new column needs an entry in
    // each of the three lists. The fractions add up to 1.0. ApplyState limits the sort column to 0
    // to 4, which fits these five.
    pListView->ColumnHeaders = {"Name", "Type", "Size", "Modified", "Permissions"};
    pListView->ColumnVisible = {true, true, true, true, true};
    pListView->SetColumnFractions({0.42, 0.14, 0.12, 0.20, 0.12});
    pListView->bFitColumnsToContent = true;
}

// Applies the button style again to the listed buttons, which also puts their font back to 13.
// StyleButton passes over null entries, so this may be called while some buttons do not exist.
void GLFileSystemBrowser::RefreshButtonStyles()
{
    for (GLButton* pButton :
         {pShortcutRootButton, pShortcutHomeButton, pShortcutMntButton, pShortcutDownloadsButton,
          pShortcutDocumentsButton, pShortcutPicturesButton, pAddFavouriteButton, pOpenButton, pSaveButton,
          pSelectFolderButton, pDeleteButton, pRenameButton, pNewFolderButton, pRenameDialogConfirmButton,
          pRenameDialogCancelButton})
        StyleButton(pButton);
}

// ----
// [Saved state]
// ----

void GLFileSystemBrowser::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    // Writes the keys that ApplyState reads back; a key renamed in one must be renamed in the
    // other. The base call comes first, so the browser's keys are added to what the base has
    // stored.
    GLChildWindow::SerializeState(j, SerializeChild);
    j["current_directory"] = CurrentDirectory;
    j["selected_path"] = SelectedPath;
    j["last_filter"] = FilterPattern;
    j["show_hidden"] = bShowHidden;
    // The sort column and the mode are stored as numbers, so reordering either enum would change
    // the meaning of states already saved.
    j["sort_column"] = static_cast<int>(CurrentSortColumn);
    j["sort_descending"] = bSortDescending;
    j["mode"] = static_cast<int>(Mode);
    j["save_file_name"] = SaveFileName;
    json Array = json::array();
    for (const FavouriteLocation& Favourite : Favourites)
        Array.push_back({{"label", Favourite.Label}, {"path", Favourite.Path}});
    j["favourites"] = std::move(Array);
}

namespace {

// Reads one key and returns the default if j is not an object, the key is absent or the value has
// another type. A sort_column stored as the text "3" therefore gives the default instead of an
// exception.
template <typename T>
T ValueOr(const nlohmann::json& j, const char* Key, T Default)
{
    if (!j.is_object())
        return Default;
    const auto It = j.find(Key);
    if (It == j.end())
        return Default;
    // Only the branch for T is compiled, which is needed because a string or bool result could not
    // be returned as every T. There is no conversion between kinds: a bool must be stored as true
    // or false, and the number 1 gives the default.
    if constexpr (std::is_same_v<T, bool>) {
        return It->is_boolean() ? It->template get<bool>() : Default;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return It->is_string() ? It->template get<std::string>() : Default;
    } else {
        // Accepts whole numbers only, so 2.0 or 2.5 yields the default.
        if (It->is_number_integer())
            return It->template get<T>();
        return Default;
    }
}

} // namespace

// Restores the state field by field with a fallback for each, so an incomplete or partly mistyped
// state still leaves usable values. The widgets are refreshed once at the end, after the fields
// they display are set.
void GLFileSystemBrowser::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLChildWindow::ApplyState(j, ApplyChild);
    // The object and key tests must come before the lookup, because operator[] on a const json
    // requires the key to exist.
    if (j.is_object() && j.contains("current_directory") && j["current_directory"].is_string())
        CurrentDirectory = j["current_directory"].get<std::string>();
    else
        CurrentDirectory = ResolveDirectoryPath(HomeDirectoryPath());
    SelectedPath = ValueOr<std::string>(j, "selected_path", "");
    FilterPattern = ValueOr<std::string>(j, "last_filter", "*");
    if (FilterPattern.empty())
        FilterPattern = "*";
    bShowHidden = ValueOr<bool>(j, "show_hidden", false);
    // The number is read as 64 bits and clamped before the cast, so the enum gets a value from 0
    // to 4: 7 becomes 4 and -1 becomes 0. Clamping after narrowing to int could let a huge number
    // wrap into the valid range.
    CurrentSortColumn = static_cast<SortColumn>(std::clamp<std::int64_t>(ValueOr<std::int64_t>(j, "sort_column", 0), 0, 4));
    bSortDescending = ValueOr<bool>(j, "sort_descending", false);
    Mode = static_cast<BrowserMode>(std::clamp<std::int64_t>(ValueOr<std::int64_t>(j, "mode", 0), 0, 3));
    SaveFileName = ValueOr<std::string>(j, "save_file_name", "");
    // Without a favourites array the current favourites are kept. Otherwise they are replaced as a
    // whole, using a separate list that is moved into place once complete.
    if (j.is_object() && j.contains("favourites") && j["favourites"].is_array()) {
        std::vector<FavouriteLocation> Loaded;
        for (const json& Element : j["favourites"]) {
            if (!Element.is_object())
                continue;
            FavouriteLocation Favourite =
                MakeFavourite(ValueOr<std::string>(Element, "path", ""), ValueOr<std::string>(Element, "label", ""));
            // Entries without a path are left out, so later ones move up: paths in slots 0 and 2
            // come back in slots 0 and 1.
            if (!Favourite.Path.empty())
                Loaded.push_back(std::move(Favourite));
        }
        // Brings the list to the four slots of the favourites row. Two loaded entries are followed
        // by two empty ones, and from six the last two are dropped.
        Loaded.resize(4);
        Favourites = std::move(Loaded); // the favourites file is left as it is
    }
    SyncHeaderText();
    SyncControlText();
    SyncFeatureVisibility();
    RefreshFavouriteButtons();
    // The directory, filter, hidden flag and sort order may all have changed, so a new listing is
    // requested here and left to the next update instead of being read during loading.
    bRefreshPending = true;
}
