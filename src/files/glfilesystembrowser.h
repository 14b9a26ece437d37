#pragma once
// GLFileSystemBrowser: a panel with the directory tree on the left and the current directory's
// contents on the right, headed by directory, selection, filter and file-name fields,
// standard locations, favourites and action buttons. A host window creates it, runs Init,
// picks a mode (plain browser, open, save or folder picker) and listens to its signals.
// Everything runs on the UI thread and reads the file system synchronously.

#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"
#include "widgets/gltreeview.h"

class GLButton;
class GLContextMenu;
class GLLabel;
class GLScrollBarV;
class GLSplitter;
class GLTextInput;
class GLToggleButton;
class DIVazaduvudListView;

class GLFileSystemBrowser : public GLPanel
{
public:
    enum BrowserMode : int
    {
        BrowseOnly = 0,
        OpenFile = 1,
        SaveFile = 2,
        SelectFolder = 3,
    };

    enum SortColumn : int
    {
        Name = 0,
        Type = 1,
        Size = 2,
        Modified = 3,
        Permissions = 4,
    };

    struct Config
    {
        bool showOpenButton = false;
        bool showSaveButton = false;
        bool showCancelButton = false;
        bool showDeleteButton = true;
        bool showRenameButton = true;
        bool showNewFolderButton = true;
        bool allowMultiSelect = false; // for the host; the browser does not read it
        bool allowDirectorySelect = true;
        bool allowFileSelect = true;
        bool showHiddenToggle = true;
        bool showFilterInput = true;
        bool showFavourites = true;
        bool showStandardLocations = true;
    };

    struct FileEntry
    {
        std::string Name;
        std::string Path; // canonical, absolute; the real bytes, never repaired
        std::string SecondaryText;
        std::string TypeText;
        std::string SizeText;
        std::string ModifiedText;
        std::string PermissionsText;
        std::uintmax_t SizeBytes = 0;
        std::int64_t ModifiedTicks = 0;
        bool bDirectory = false;
        bool bReadable = true;
        // The entry itself: Path but for a link, whose Path is its target. Selecting a row
        // selects this, so renaming or deleting a link acts on the link, never its target.
        std::string OwnPath;
    };

    struct FavouriteLocation
    {
        std::string Label;
        std::string Path;
    };

    GLFileSystemBrowser();
    explicit GLFileSystemBrowser(int iChildWindowID);
    ~GLFileSystemBrowser() override;

    bool Init() override;
    void Destroy() override;
    // A listing still pending (a new window, a navigation) is made before the widgets are
    // drawn; a host window drew its status bar before, so a frame follows to show its text.
    using GLPanel::Render;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    const char* GetStateType() const override { return "filesystem_browser"; }
    void MouseProcessing() override;

    void OpenAtPath(const std::string& Path);
    void OpenDirectory(const std::string& Path);
    void Refresh();
    void SetFilterPattern(const std::string& Pattern);
    void SetShowHidden(bool bShow);
    // Prepares a save: the directory of Path (nearest existing one) and its file name as the
    // proposed name; an empty Path proposes "Untitled.ogg" in the current directory.
    void SetSavePath(const std::string& Path);

    std::string GetCurrentDirectory() const { return CurrentDirectory; }
    std::string GetSelectedPath() const { return SelectedPath; }
    BrowserMode GetMode() const { return Mode; }
    const Config& GetConfig() const { return BrowserConfig; }
    const std::string& GetStatusText() const { return StatusText; }
    const std::string& GetFilterPattern() const { return FilterPattern; }
    SortColumn GetSortColumn() const { return CurrentSortColumn; }
    bool IsSortDescending() const { return bSortDescending; }
    bool IsShowingHidden() const { return bShowHidden; }
    const std::vector<FileEntry>& GetEntries() const { return Entries; }
    const std::vector<FavouriteLocation>& GetFavourites() const { return Favourites; }

    void SetMode(BrowserMode NewMode);
    void SetConfig(const Config& NewConfig);
    void RefreshButtonStyles();

    Signal<std::string> SignalStatusChanged;
    Signal<std::string> SignalPathSelected;
    Signal<std::string> SignalPathActivated;
    Signal<std::string> SignalFileOpened;
    Signal<std::string> SignalFileSelected;
    Signal<std::string> SignalFolderSelected;
    Signal<std::string> SignalSaveRequested;
    Signal<> SignalCancelled;
    Signal<std::string> SignalDirectoryChanged;

    // Widget observers; the panels own the widgets.
    GLLabel* pHeaderLabel = nullptr;
    GLTextInput* pDirectoryInput = nullptr;
    GLTextInput* pSelectionInput = nullptr;
    GLTextInput* pFilterInput = nullptr;
    GLTextInput* pFileNameInput = nullptr;
    GLTextInput* pFavouriteRenameInput = nullptr;
    GLPanel* pRenameOverlay = nullptr;
    GLPanel* pRenameDialog = nullptr;
    GLLabel* pRenameDialogTitle = nullptr;
    GLTextInput* pRenameDialogInput = nullptr;
    GLButton* pShortcutRootButton = nullptr;
    GLButton* pShortcutHomeButton = nullptr;
    GLButton* pShortcutMntButton = nullptr;
    GLButton* pShortcutDownloadsButton = nullptr;
    GLButton* pShortcutDocumentsButton = nullptr;
    GLButton* pShortcutPicturesButton = nullptr;
    GLButton* pAddFavouriteButton = nullptr;
    GLButton* pOpenButton = nullptr;
    GLButton* pSaveButton = nullptr;
    GLButton* pCancelButton = nullptr;
    GLButton* pSelectFolderButton = nullptr;
    GLButton* pDeleteButton = nullptr;
    GLButton* pRenameButton = nullptr;
    GLButton* pRenameDialogConfirmButton = nullptr;
    GLButton* pRenameDialogCancelButton = nullptr;
    GLButton* pNewFolderButton = nullptr;
    GLToggleButton* pShowHiddenToggle = nullptr;
    GLContextMenu* pFavouriteContextMenu = nullptr;
    GLSplitter* pSplitter = nullptr;
    GLPanel* pTreePanel = nullptr;
    GLPanel* pListPanel = nullptr;
    GLLabel* pListHeaderLabel = nullptr;
    GLTreeView* pTree = nullptr;
    GLScrollBarV* pTreeScroll = nullptr;
    DIVazaduvudListView* pList = nullptr;
    GLScrollBarV* pListScroll = nullptr;
    std::vector<GLButton*> FavouriteButtons;

private:
    friend struct GLFileSystemBrowserTestAccess;

    // Header, fields, status.
    void UpdateStatusText(const std::string& Text, bool bEmit);
    void SyncHeaderText();
    void SyncControlText();
    void SyncFeatureVisibility();
    void BuildBrowserUi();
    void BuildRenameDialog();
    void HandleFilterChanged(const std::string& Text);

    // Styling.
    static void StyleHeaderLabel(GLLabel* pLabel, bool bEmphasised);
    static void StyleHeaderPathInput(GLTextInput* pInput);
    static void StyleButton(GLButton* pButton);
    static void StyleToggle(GLToggleButton* pToggle);
    static void StyleSectionPanel(GLPanel* pPanel);
    static void StyleSectionLabel(GLLabel* pLabel);
    static void StyleTree(GLTreeView* pTreeView);
    static void StyleScrollBar(GLScrollBarV* pBar);
    static void StyleList(DIVazaduvudListView* pListView);

    // Listing, tree and navigation. True when a pending listing was made.
    bool EnsureUiUpToDate();
    void RebuildTreeAndList();
    void BuildTreeRoot();
    void LoadDirectoryChildren(GLTreeView::Node* pNode, bool bForce);
    void SelectDirectoryInTree(const std::string& Path, bool bNotify);
    void HandleTreeSelectionChanged(GLTreeView::Node* pNode);
    void HandleTreeExpandedChanged(GLTreeView::Node* pNode, bool bExpanded);
    void RefreshFileList();
    void RebuildListRows();
    void SortEntries();
    void ApplySortColumn(int Column);
    void NavigateShortcut(const std::string& Path, const std::string& Label);

    // List rows and the action buttons. Each is one synchronous call without confirmation.
    void HandleListSelectionChanged(int Index);
    void HandleListItemActivated(int Index);
    void TriggerOpenAction();
    void TriggerSaveAction();
    void TriggerSelectFolderAction();
    void OpenRenameDialog();
    void RenameSelectedPath() { OpenRenameDialog(); }
    void CommitRenameDialog();
    void CloseRenameDialog();
    void CreateNewFolder();
    void DeleteSelectedPath();

    // Favourites: four slots, kept in a file of the runtime state folder.
    static std::string FavouritesStatePath();
    // A slot from a stored path and label: the path canonical, the label defaulting to the
    // path's last component, then to the path. Path empty (the entry is skipped) for blank text.
    static FavouriteLocation MakeFavourite(const std::string& PathText, const std::string& LabelText);
    void LoadPersistentFavourites();
    // "" when written, else a sentence for the action's status (also logged); the slots
    // keep the change in memory for this run.
    std::string SavePersistentFavourites() const;
    void RefreshFavouriteButtons();
    void NavigateToFavouriteIndex(int Index);
    void OpenFavourite(int Index) { NavigateToFavouriteIndex(Index); }
    void OpenFavouriteContextMenu(int Index);
    void HandleFavouriteMenuItem(int ItemId);
    void BeginFavouriteRename(const char* Status);
    void SetFavouriteToCurrentPath(int Index);
    void ClearFavourite(int Index);
    void AddCurrentDirectoryToFavourites();
    void RemoveSelectedFavourite();
    void RenameSelectedFavourite();
    void CommitFavouriteRename();
    bool IsFavouriteIndex(int Index) const { return Index >= 0 && Index < static_cast<int>(Favourites.size()); }

    GLTreeView::Node* pRootNode = nullptr;
    std::string RootPath = "/";
    std::string CurrentDirectory;
    std::string SelectedPath;
    std::string StatusText;
    std::string FilterPattern = "*";
    std::string SaveFileName;
    std::string RenameDialogSourcePath;
    std::vector<FileEntry> Entries;
    std::vector<FavouriteLocation> Favourites;
    std::unordered_set<std::string> LoadedDirectories;
    BrowserMode Mode = BrowseOnly;
    Config BrowserConfig;
    SortColumn CurrentSortColumn = Name;
    bool bSortDescending = false;
    bool bShowHidden = false;
    bool bFavouriteRenamePending = false;
    int FavouriteRenameIndex = -1;
    bool bRefreshPending = true;
    bool bSyncingList = false;
    bool bSyncingControls = false;
};
