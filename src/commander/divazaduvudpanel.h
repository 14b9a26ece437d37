#pragma once
// DIVazaduvudPanel: the dual-pane file manager widget. Two panes (title row, path row,
// filter, mount bar, list, sort toggle, free-space line), the function-key action row, a
// prompt area that doubles as the conflict dialog of a running transfer, and a modal
// transfer dialog over everything. The application adds it to a window, connects its
// signals and drives it every frame. GUI thread only.
//
// Files: divazaduvudpanel.cpp (construction, tree, focus, listing, opening and closing a
// prompt, saved state), divazaduvudpanel_ui.cpp (styles, labels, prompt rows, rendering, the
// delete effect, the transfer dialog and its gear), divazaduvudpanel_actions.cpp (navigation,
// filter, sort, view, marks, auto-save, the prompts' actions: rename, new directory, delete,
// copy and move, conflict answers), divazaduvudpanel_input.cpp (mount bar),
// divazaduvudpanel_connect.cpp (F11, remote panes and transfers), divazaduvudpanel_remote.cpp
// (file actions a server does). The prompts' texts come from divazaduvudprompt.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "commander/divazaduvudlistview.h"
#include "commander/divazaduvudmounts.h"
#include "commander/divazaduvudops.h"
#include "commander/divazaduvudpane.h"
#include "commander/divazaduvudprompt.h"
#include "commander/divazaduvudremote.h"
#include "commander/divazaduvudtransfer.h"
#include "text/glcolor.h"
#include "ui/glpanel.h"
#include "ui/lifetime_token.h"
#include "ui/signalslot.h"

class GLButton;
class GLLabel;
class GLMultiToggleButton;
class GLProgressBar;
class GLScrollBarV;
class GLTextInput;

// The transfer dialog's backdrop: it lies over the panel's content column instead of taking
// a place beside it in the panel's automatic layout, and hides it as a window over it would.
class DIVazaduvudTransferOverlay : public GLPanel
{
public:
    using GLPanel::GLPanel;
    bool TakesLinearLayoutPlace() const override { return false; }
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    using GLPanel::Render;
};

class DIVazaduvudPanel : public GLPanel
{
public:
    enum PaneID
    {
        PaneLeft = 0,
        PaneRight = 1,
    };
    enum class DirectoryNavigation
    {
        Default = 0,
        EnterDirectory = 1,
        MoveToParent = 2,
    };
    struct DeleteLightningRect
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    };
    struct PendingDeleteLightningEffect
    {
        std::vector<DeleteLightningRect> Rects;
        std::function<void()> CommitAction; // runs once, after the effect has ended
        std::uint64_t StartMs = 0;          // sdl_compat::SDL_GetTicks at the start
        double DurationSec = 1.0;
        bool bActive = false;
    };
    struct PaneState
    {
        GLPanel* pContainer = nullptr;
        GLPanel* pTitleRow = nullptr;
        GLPanel* pPathRow = nullptr;
        GLPanel* pListRow = nullptr;
        GLPanel* pMountRow = nullptr;
        GLButton* pMountPrevButton = nullptr;
        GLButton* pMountNextButton = nullptr;
        GLButton* pPathCopyButton = nullptr;
        GLLabel* pTitleLabel = nullptr;
        GLLabel* pFreeSpaceLabel = nullptr;
        GLMultiToggleButton* pViewModeButton = nullptr;
        GLLabel* pPathLabel = nullptr; // never created
        GLTextInput* pPathInput = nullptr;
        GLTextInput* pFilterInput = nullptr;
        GLMultiToggleButton* pSortModeButton = nullptr;
        std::vector<GLButton*> MountButtons;
        size_t MountShortcutOffset = 0;
        DIVazaduvudListView* pListView = nullptr;
        GLScrollBarV* pScrollBar = nullptr;
        std::string CurrentDirectory;
        std::string FreeSpaceDirectory, FreeSpaceText;
        std::string SelectedPath;
        std::string FilterText;
        std::vector<DIVazaduvudEntry> Entries, VisibleEntries;
        std::set<std::string> MarkedPaths;
        DIVazaduvudSortMode CurrentSortMode = DIVazaduvudSortNameAsc;
        DIVazaduvudListView::ViewMode CurrentViewMode = DIVazaduvudListView::ViewDetails;
        double ThumbnailSizePx = 128.0;
    };

    static constexpr size_t MountSlotCount = 8;

    DIVazaduvudPanel();
    explicit DIVazaduvudPanel(int ChildWindowID);
    ~DIVazaduvudPanel() override;

    // Builds the tree and starts the panes; false when a required widget is missing.
    bool Init() override;
    void Destroy() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void RenderOverlay(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                       double DeltaY) override;
    // Only delegates: the base places the panel and calls the six-argument Render, which runs
    // the per-frame steps once.
    void Render(double DeltaX, double DeltaY) override;
    // Keys (divazaduvudpanel_input.cpp): F4 ahead of the desktop's own bindings, and the
    // panel's whole key table; true when the key was consumed.
    bool WantsPriorityGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) const override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    const char* GetStateType() const override { return "commander_panel"; }
    // The base panel's keys, then both panes' directories, selections, sort and view modes,
    // filters, thumbnail sizes and the active pane. Strings are kept as bytes; whoever turns
    // the state into text must tolerate bytes that are not UTF-8.
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    // Takes each key only with its own type and range, clears the marks, closes a prompt and
    // lists both panes again.
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    void MouseProcessing() override;

    PaneState& Pane(PaneID ID) { return ID == PaneLeft ? LeftPane : RightPane; }
    const PaneState& Pane(PaneID ID) const { return ID == PaneLeft ? LeftPane : RightPane; }
    PaneID PassivePane() const { return ActivePane == PaneLeft ? PaneRight : PaneLeft; }
    bool HasActiveTransfer() const;
    bool IsActiveTransferConflictPrompt() const;
    // Left and right start directories for a canonical project root: the root and its
    // parent; the home directory for an empty root; the root itself when it has no parent.
    static std::pair<std::string, std::string> StartDirectories(const std::string& CanonicalRoot);
    // Every registered unfinished transfer of every panel; needs no panel.
    static std::vector<DIVazaduvudTransferJobSnapshot> CollectActiveTransferJobSnapshots();

    // ---- Focus -----------------------------------------------------------------------------
    bool HasCommanderFocus() const;
    bool HasChildFocus() const;
    void SetActivePane(PaneID ID, bool bFocusTable);
    void UpdateActivePaneFromFocus();
    void UpdateCommanderTabFocusOrder();
    void EnsureFocusTarget();

    // ---- Style and status (divazaduvudpanel_ui.cpp) --------------------------------------------
    void SetTextSizePx(int TextPx);
    int GetTextSizePx() const { return PaneTextPx; }
    void SetTextColorPreset(int Preset);
    int GetTextColorPreset() const { return TextColorPresetIndex; }
    GLColor GetTextColor() const;
    static GLColor CommanderTextColorForPreset(int Preset);
    static GLColor CommanderSecondaryTextColorForPreset(int Preset);
    void RefreshStyleForCurrentSettings();
    void SetStatusTextInternal(const std::string& Text, bool bEmitSignal);
    void UpdatePaneLabels();
    void UpdateSortModeUi();
    void UpdatePromptUi();
    void UpdateDeletePromptVisuals();

    // ---- Prompts (divazaduvudpanel_actions.cpp) ----------------------------------------------
    // Each Begin collects the active pane's entries, builds its prompt and opens it; a refusal
    // is reported and opens nothing.
    void BeginRenamePrompt();
    void BeginCopyPrompt();
    void BeginMovePrompt();
    void BeginMakeDirectoryPrompt();
    // Keeps the announced entries and their pane: confirming deletes exactly those.
    void BeginDeletePrompt(bool bUseTrash);
    // Reopening the mode already open keeps the typed text.
    void OpenPrompt(const DIVazaduvudPromptSpec& Spec);
    // Hides the prompt without running its action; true gives the active list focus back.
    void ClosePrompt(bool bRestorePaneFocus);
    void ConfirmPrompt();
    void HandlePromptSkip();
    void HandlePromptCancel();

    // ---- File actions (divazaduvudpanel_actions.cpp) -----------------------------------------
    // Marked visible entries, then marked rows, else the cursor's entry; never the parent link.
    std::vector<DIVazaduvudOperationEntry> CollectOperationEntries(PaneID ID) const;
    bool PerformRename(const std::vector<DIVazaduvudOperationEntry>& Entries, const std::string& TargetText);
    bool PerformMakeDirectory(const std::string& TargetText);
    // Plays the delete effect over the entries' rows and deletes when it ends (at once without
    // rows or with a zero duration). SourcePane is the pane whose marks the commit clears.
    bool PerformDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash);
    bool PerformDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash, PaneID SourcePane);
    bool CommitDeleteSelection(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash);
    bool CommitDeleteSelection(const std::vector<DIVazaduvudOperationEntry>& Entries, bool bUseTrash,
                               PaneID SourcePane);
    // Copy and move as background transfers; the conflict answers of a running one.
    bool PerformCopy(const std::vector<DIVazaduvudOperationEntry>& Entries, const std::string& TargetText,
                     DIVazaduvudTransferConflictPolicy ConflictPolicy);
    bool PerformMove(const std::vector<DIVazaduvudOperationEntry>& Entries, const std::string& TargetText,
                     DIVazaduvudTransferConflictPolicy ConflictPolicy);
    void ConfirmTransferConflict(DIVazaduvudTransferConflictPolicy ConflictPolicy);
    bool ResolveActiveTransferConflict(DIVazaduvudTransferConflictAction Action, const std::string& RenamePath);
    void OpenTransferConflictPrompt(const DIVazaduvudTransferConflict& Conflict);
    void OpenTransferConflictRenamePrompt();

    // ---- Delete effect (divazaduvudpanel_ui.cpp) ----------------------------------------------
    // The rectangles of SourcePane's rows that show the entries, in row order.
    bool CollectDeleteSelectionRects(const std::vector<DIVazaduvudOperationEntry>& Entries, PaneID SourcePane,
                                     std::vector<DeleteLightningRect>& OutRects) const;
    void StartDeleteLightningEffect(std::vector<DeleteLightningRect> Rects, std::function<void()> CommitAction);
    // Fractional part of sin(Value) * 43758.5453123, in 0..1.
    static double HashToUnit(double Value);

    // ---- Listing ---------------------------------------------------------------------------
    void RefreshPane(PaneID ID);
    void RefreshAllPanes();
    void RebuildPaneTable(PaneID ID);

    // ---- Navigation, filter, sort, view and marks (divazaduvudpanel_actions.cpp) -----------
    // Shows Path (local, relative to the pane's directory, or cdda://) in pane ID; a file
    // opens its directory with the file selected. Bad input reports and changes nothing.
    void NavigateToPath(PaneID ID, const std::string& Path, bool bPreserveSelection, DirectoryNavigation Navigation);
    void NavigateUp(PaneID ID);
    void ActivateSelectedEntry(PaneID ID);
    void ApplyPathInput(PaneID ID);
    void CopyCurrentDirectoryToOtherPane(PaneID SourcePane);
    // Asks the application to save the project; only a failure with a reason is reported.
    void AutoSaveProjectIfNeeded();
    void ApplyPaneFilter(PaneState& TargetPane);
    void ApplyFilterInput(PaneID ID, const std::string& Text);
    void ToggleShowHiddenEntries();
    void SortPaneEntries(PaneState& TargetPane) const;
    void ApplySortModeToPane(PaneID ID, DIVazaduvudSortMode Mode);
    // Columns 0..3: ascending, or descending when already ascending by that column.
    void HandleListHeaderClicked(PaneID ID, int Column);
    void ApplyViewMode(PaneID ID, DIVazaduvudListView::ViewMode Mode);
    // Clamped to 72..768.
    void ApplyThumbnailSize(PaneID ID, double SizePx);
    void SelectAllInActivePane();
    void ToggleMarkOnActivePane();
    // Reads the list's cursor and marks back into the pane.
    void SyncSelectionFromTable(PaneID ID);

    // ---- Mount bar (divazaduvudpanel_input.cpp) ----------------------------------------------
    void RefreshMountShortcuts();
    void UpdateMountShortcutButtons();
    void RefreshMountButtonStyles();
    // Direction < 0 towards the start, > 0 towards the end, 0 only refreshes.
    void ScrollMountShortcuts(PaneID ID, int Direction);
    // ShortcutIndex indexes MountShortcuts; a drive that is not mounted is mounted first,
    // blocking the frame until udisksctl returns.
    void ActivateMountShortcut(PaneID ID, size_t ShortcutIndex);

    // ---- Operations wired to the widgets; their behaviour arrives with the actions, prompts,
    // transfers, mounts and navigation of the panel. Until then they do nothing. ------------
    void HandleConflictButton(DIVazaduvudTransferConflictAction Action);
    void RestoreTransferToForeground();
    void MoveTransferToBackground();
    void RequestActiveTransferCancel();
    void UpdateTransferUi();
    // A transfer that has ended is completed (status, marks, refresh) before a new action.
    void CompleteActiveTransferIfReady();
    void UpdateTransferDialogVisibility(bool bDialogVisible);
    // Places the dialog's children; the right third stays free for the gear card.
    void ApplyTransferDialogLayout();
    void RenderTransferProgressGear(double DeltaX, double DeltaY);
    void RenderDeleteLightningEffect(double DeltaX, double DeltaY);
    void UpdateDeleteLightningEffect();
    void RenderRowContextMenu(double DeltaX, double DeltaY);
    void ShutdownTransferWorker();

    // ---- SFTP connections (divazaduvudpanel_connect.cpp) ------------------------------------
    // F11: the location (the active pane's sftp:// folder, or the last one that failed to
    // open, filled in) and a password that shows no characters. Confirming connects on a
    // worker; the panes keep drawing and Escape gives up the wait. An unknown host key is
    // asked about; on success the active pane opens the starting folder.
    void BeginConnectPrompt();
    void ConfirmConnectPrompt();
    void CancelConnectPrompt();
    // Takes a finished attempt's result (once per frame, and when its worker wakes the main
    // thread); true when one was taken.
    bool PollConnectAttempt();
    bool IsConnecting() const { return ConnectAttempt != nullptr; }
    // The rows of an sftp:// folder; false, with the layer's sentence, leaves the pane as it was.
    bool NavigateToRemotePath(PaneID ID, const std::string& Path, bool bPreserveSelection,
                              DirectoryNavigation Navigation);
    void RefreshRemotePane(PaneID ID);
    // An SFTP copy or move; TargetText is the folder the entries go to (or, for one entry,
    // that folder joined with the entry's name).
    bool StartRemoteTransfer(const std::vector<DIVazaduvudOperationEntry>& Entries, const std::string& TargetText,
                             DIVazaduvudTransferConflictPolicy ConflictPolicy, bool bMove);
    // The rows the refresh after a remote action listed, for the panes that showed a folder of
    // the server then; a pane whose folder changed meanwhile is listed anew.
    struct RemoteListing
    {
        PaneID ID = PaneLeft;
        std::string Directory;
        std::vector<DIVazaduvudEntry> Entries;
        std::string Resolved, Error;
        bool bListed = false;
    };
    void TakeRemoteListing(const RemoteListing& Listing);
    GLTextInput* pPromptPasswordInput = nullptr;
    std::shared_ptr<class DIVazaduvudConnectAttempt> ConnectAttempt;
    // What the next F11 suggests when the active pane is not remote.
    std::string ConnectSuggestion;

    // ---- File actions on sftp:// panes (divazaduvudpanel_remote.cpp) --------------------------
    // A pane on a server has the actions of a local one, done by the server: new directory
    // (with missing parents), rename within the connection, delete (no trash there), the
    // free-space line. Each runs the SFTP layer's operation and the pane's new listing on a
    // worker (inline without a running job system) and reports on the main thread: the
    // server's reason on failure, a success only once the server answered. One at a time.
    bool IsRemotePane(PaneID ID) const { return DIVazaduvudIsRemotePath(Pane(ID).CurrentDirectory); }
    // False while the server works: the prompt closes when it answers with a success.
    bool PerformRemoteMakeDirectory(const std::string& TargetText);
    bool PerformRemoteRename(const DIVazaduvudOperationEntry& Entry, const std::string& TargetText);
    bool CommitRemoteDelete(const std::vector<DIVazaduvudOperationEntry>& Entries, PaneID SourcePane);
    // "Free: ..." until the server answers, then its figure or "Free: unknown".
    void QueryRemoteFreeSpace(PaneID ID);
    // Work on a worker, then Complete on the main thread while the panel lives; both inline
    // without a running job system.
    void RunOffFrame(std::function<void()> Work, std::function<void()> Complete, const char* Label);
    bool bRemoteActionRunning = false;

    // ---- Directory sizes, row menu and editing (divazaduvudpanel_actions.cpp) ----------------
    // Ctrl+Space: the directory at the cursor, or every visible subdirectory on the parent
    // link, measured by a background job; "..." until the result arrives.
    void CalculateDirectorySizesForActivePane();
    void ApplyDirectorySizeCache(PaneState& TargetPane);
    void OpenRowContextMenu(PaneID ID, int Row, int Column, double X, double Y);
    void CloseRowContextMenu();
    // Items 1..6: file name, size, date, full path, row, image viewer.
    void HandleRowContextMenuItem(int ItemID);
    void EditSelectedEntry();
    // The extension after the last "." of a file's name, case kept; empty for directories,
    // the parent link, names without one, ".bashrc" and names ending in ".".
    static std::string EntryExtension(const DIVazaduvudEntry& Entry);
    // The menu's rectangle (shifted inside 0.98 of the edges) and its row height; drawing
    // and hit testing share it.
    void RowContextMenuRect(double& X1, double& YTop, double& X2, double& YBottom, double& RowH) const;

    // ---- Fields ------------------------------------------------------------------------------
    Signal<std::string> SignalStatusChanged;
    Signal<std::string> SignalOpenImageRequested;
    Signal<std::string> SignalEditFileRequested;

    // Non-owning views of children the tree owns; null before Init and after Destroy.
    GLLabel* pHeaderLabel = nullptr; // never created
    GLPanel* pContentLayout = nullptr;
    GLPanel* pPaneRow = nullptr;
    GLPanel* pActionRow = nullptr;
    GLPanel* pPromptRow = nullptr;
    GLButton* pRenameButton = nullptr;
    GLButton* pEditButton = nullptr;
    GLButton* pCopyButton = nullptr;
    GLButton* pMoveButton = nullptr;
    GLButton* pMkdirButton = nullptr;
    GLButton* pDeleteButton = nullptr;
    GLLabel* pPromptLabel = nullptr;
    GLTextInput* pPromptInput = nullptr;
    GLButton* pPromptConfirmButton = nullptr;
    GLButton* pPromptSkipButton = nullptr;
    GLButton* pPromptCancelButton = nullptr;
    GLPanel* pConflictDetailsRow = nullptr;
    GLLabel* pConflictSourceLabel = nullptr;
    GLLabel* pConflictDestinationLabel = nullptr;
    GLPanel* pConflictRow1 = nullptr;
    GLPanel* pConflictRow2 = nullptr;
    GLButton* pConflictPrimaryButton = nullptr;
    GLButton* pConflictSkipButton = nullptr;
    GLButton* pConflictCancelButton = nullptr;
    GLButton* pConflictMergeAllButton = nullptr;
    GLButton* pConflictSkipAllButton = nullptr;
    GLButton* pConflictRenameButton = nullptr;
    GLButton* pConflictOverwriteAllButton = nullptr;
    GLButton* pConflictCompareButton = nullptr;
    GLButton* pConflictOverwriteOlderButton = nullptr;
    GLLabel* pHintLabel = nullptr;
    GLPanel* pTransferOverlay = nullptr;
    GLPanel* pTransferDialog = nullptr;
    GLLabel* pTransferTitleLabel = nullptr;
    GLLabel* pTransferStageLabel = nullptr;
    GLLabel* pTransferPathLabel = nullptr;
    GLProgressBar* pTransferOverallProgressBar = nullptr;
    GLProgressBar* pTransferFileProgressBar = nullptr;
    GLLabel* pTransferOverallStatsLabel = nullptr;
    GLLabel* pTransferIoStatsLabel = nullptr;
    GLLabel* pTransferHintLabel = nullptr;
    GLButton* pTransferCancelButton = nullptr;
    GLButton* pTransferBackgroundButton = nullptr;
    GLButton* pTransferRestoreButton = nullptr;

    PaneState LeftPane, RightPane;
    PaneID ActivePane = PaneLeft;
    DIVazaduvudPromptMode ActivePrompt = DIVazaduvudPromptMode::None;
    DIVazaduvudTransferConflict ActiveTransferConflict;
    bool bActiveConflictMultipleItems = false;
    std::string StatusText;
    bool bSyncingUi = false;
    bool bActiveDeleteUsesTrash = true;
    // What the open delete prompt announced, and the pane it came from.
    std::vector<DIVazaduvudOperationEntry> ActiveDeleteEntries;
    PaneID ActiveDeleteSourcePane = PaneLeft;
    bool bShowHiddenEntries = false;
    std::vector<DIVazaduvudOperationEntry> PendingTransferConflictEntries;
    std::string PendingTransferConflictTargetText;
    PaneID PendingTransferConflictSourcePane = PaneLeft;
    bool bPendingTransferConflictMove = false;
    std::shared_ptr<DIVazaduvudTransferJob> ActiveTransferJob;
    std::vector<DIVazaduvudMountShortcut> MountShortcuts;
    std::map<std::string, std::uint64_t> DirectorySizeCache;
    std::set<std::string> PendingDirectorySizePaths;
    PaneID ActiveTransferSourcePane = PaneLeft;
    bool bActiveTransferClearsMarks = false;
    bool bTransferDialogForeground = false;
    const DIVazaduvudTransferJob* pTransferGearTrackedJob = nullptr; // not owned
    std::uint64_t TransferGearLastDoneBytes = 0;
    double TransferGearAngle = 0.0;
    int PaneTextPx = 18;
    int PaneSecondaryTextPx = 18;
    int TextColorPresetIndex = 0;
    PendingDeleteLightningEffect DeleteLightningEffect;
    double DeleteLightningDurationSec = 1.0;
    bool bRowContextMenuOpen = false;
    PaneID ContextMenuPane = PaneLeft;
    int ContextMenuRow = -1;
    int ContextMenuColumn = 0;
    double ContextMenuX = 0.0, ContextMenuY = 0.0;
    int ContextMenuHoverIndex = -1;
    bool bInitialPaneRefreshPending = false;
    // Background size walks: they hold the cancel flag, their completions only a weak
    // reference to the token; Destroy trips the one and drops the other.
    struct DirectorySizeWork
    {
        std::atomic<bool> bCancel{false};
        std::atomic<std::uint64_t> EntriesSeen{0};
    };
    std::shared_ptr<DirectorySizeWork> DirectorySizeWorkState = std::make_shared<DirectorySizeWork>();
    LifetimeToken Lifetime;

private:
    void InitializePaneWidgets(PaneState& TargetPane, GLPanel* pParentRow, int BaseKey, int BaseChildID);
    void StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const;
    void StyleButton(GLButton* pButton, bool bDestructive) const;
    void StyleTextInput(GLTextInput* pInput) const;
    void StyleProgressBar(GLProgressBar* pProgressBar, bool bFileBar) const;
    void StyleListView(DIVazaduvudListView* pTarget) const;
    void StyleMountButton(GLButton* pButton, bool bActiveShortcut) const;
    // Init's extra look of the pane titles and the transfer title, kept over a restyle.
    void ApplyTitleLook();
    void UpdatePane(PaneID ID);
    // Opens what Build fills, or reports its refusal.
    void OpenBuiltPrompt(const std::function<bool(DIVazaduvudPromptSpec&, std::string&)>& Build);
    bool StartTransfer(const std::vector<DIVazaduvudOperationEntry>& Entries, const std::string& TargetText,
                       DIVazaduvudTransferConflictPolicy ConflictPolicy, bool bMove);
    // The job, its registration and the dialog of a transfer whose worker Launch starts.
    bool LaunchTransfer(size_t ItemCount, bool bMove,
                        const std::function<bool(const std::shared_ptr<DIVazaduvudTransferJob>&)>& Launch);
    // The connect prompt's own widgets, shown and hidden with the prompt's mode.
    void UpdateConnectPromptUi();
    std::vector<GLChildWindow*> ConnectPromptFocusOrder() const;
    void StartConnectAttempt(DIVazaduvudRemoteConnectionRequest Request);
    // The trust question's request (password included) until it is answered.
    std::shared_ptr<DIVazaduvudRemoteConnectionRequest> PendingHostKeyRequest;
    std::string PendingHostKeyFingerprint;
    // Runs the per-frame steps before the children draw.
    void RunFrameUpdates();
    void RunFrameOverlays(double DeltaX, double DeltaY);
    // The conflict question's two sides, one line per item, fitted to their labels as last
    // laid out: a font that fits every line's height, each path shortened in its middle.
    // True when a label's text or size changed.
    bool FitConflictDetails();
    // The transfer dialog's lines fitted to their labels as last laid out: the dialog as wide
    // as its longest line needs at the theme's text size (up to nearly the panel), the text as
    // large as its rows allow while every line fits, the path shortened in its middle. Within
    // one job the dialog only widens and the text only shrinks, so changing figures do not
    // make it jump. True when a size changed.
    bool FitTransferDialogText();

    std::string ConflictSourceText, ConflictDestinationText;
    double ConflictFitWidthPx = -1.0, ConflictFitHeightPx = -1.0;
    const DIVazaduvudTransferJob* pTransferFitJob = nullptr; // identity only, never followed
    double TransferFitOverlayWidthPx = -1.0, TransferFitOverlayHeightPx = -1.0;
    double TransferDialogWidth01 = 0.72; // of the overlay
    int TransferTextPx = 0;              // 0: not fitted yet
    std::string TransferCurrentPath;     // the job's current path, whole
};
