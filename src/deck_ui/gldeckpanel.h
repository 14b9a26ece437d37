#pragma once
// DIDuroPanel: the music deck's panel. Playlist tabs over M3U8 files, the now-playing strip,
// the playlist beside a music file browser with two favourite slots, internet radio with
// search and recording, the spectrum analyser, the equaliser, the transport row, and two
// modal overlays (rename and confirmation). Playback, waveforms and recording go through a
// DesktopMediaService, given or owned. Main thread only, except the duration probe job,
// which shares only the DurationProbe block and the service's duration-cache handle.
//
// Files by topic: gldeckpanel.cpp (construction, life cycle and the frame),
// gldeckpanel_build.cpp (the widget tree and its wiring),
// gldeckpanel_layout.cpp (layout hints and the playlist tabs), gldeckpanel_styles.cpp (the
// style sheet, themes and favourite captions), gldeckpanel_effect.cpp (the delete lightning
// effect and the confirmation looks), gldeckpanel_keys.cpp (the key table),
// gldeckpanel_transport.cpp (playback, volume, equaliser hand-off, seeking, the row editor,
// status and focus), gldeckpanel_state.cpp (the state file and the widget-state migration),
// gldeckpanel_paths.cpp (the deck's directories, playlist file names
// and files, the music-file test), gldeckpanel_tracks.cpp (track entries and playlist rows),
// gldeckpanel_browser.cpp (the music browser and the favourites), gldeckpanel_radio.cpp
// (internet radio), gldeckpanel_radio_search.cpp (the station search),
// gldeckpanel_scan.cpp (the playlist header, row refresh, duration scan and seek waveform),
// gldeckpanel_undo.cpp (the undo history), gldeckpanel_edit.cpp (playlist editing),
// gldeckpanel_trash.cpp (delete targets, file moves, the deck trash and the confirmation
// dialog), gldeckpanel_rename.cpp (file rename and the library update after it),
// gldeckpanel_stale.cpp (the stale-entry cleanup and its report window);
// gldeckpanel_text has the text rules they share with tests and the fuzz target.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "commander/divazaduvudlistview.h"
#include "deck/desktop_media_service.h"
#include "deck/diduro_playback_session.h"
#include "deck/diduro_playlist_model.h"
#include "deck/diduro_playlist_storage.h"
#include "deck/diduro_radio.h"
#include "text/glcolor.h"
#include "ui/glpanel.h"
#include "ui/lifetime_token.h"
#include "ui/signalslot.h"

class DIDuroEqualizerPanel;
class DIDuroIconButton;
class DIDuroSpectrumAnalyzer;
struct DIDuroDurationProbeState;
class DIDuroStaleReportPanel;
class GLButton;
class GLContextMenu;
class GLLabel;
class DIDuroHeadingLabel;
class GLMediaControls;
class GLMultiToggleButton;
class GLScrollBarH;
class GLScrollBarV;
class GLSlider;
class GLTextInput;
class GLToggleButton;
class GLToolTip;
class GLWindow;

class DIDuroPanel : public GLPanel
{
public:
    // --- Records and enumerations ----------------------------------------------------------
    struct DeleteLightningRect
    {
        double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0; // normalised device coordinates
    };
    struct PendingDeleteLightningEffect
    {
        std::vector<DeleteLightningRect> Rects;
        std::function<void()> CommitAction; // runs once, after the effect has ended
        std::uint64_t StartMs = 0;          // SDL_GetTicks at the start
        double DurationSec = 1.0;
        bool bActive = false;
    };
    struct DurationProbeResult
    {
        std::string Path;
        std::string DurationText;
    };
    struct UndoCommand
    {
        std::string Name;
        std::function<bool()> Undo; // empty counts as a failure
        std::function<bool()> Redo;
    };
    struct PlaylistTrackSnapshot
    {
        int PlaylistIndex = -1;
        int Position = -1;
        DIDuroTrackEntry Track;
    };
    struct TrashDeleteSnapshot
    {
        std::filesystem::path OriginalPath;
        std::filesystem::path TrashPath;
        std::vector<PlaylistTrackSnapshot> RemovedTracks;
    };
    struct StaleRemovalReportEntry
    {
        std::string PlaylistName;
        std::string FilePath;
    };
    enum class RenameDialogMode : int
    {
        None = 0,
        Playlist = 1,
        Item = 2,
    };
    enum class ConfirmationDialogMode : int
    {
        None = 0,
        DeleteSelectedItems = 1,
        RefreshStalePlaylists = 2,
    };
    enum PlaylistButtonTheme : int
    {
        PlaylistButtonThemeClassic = 0,
        PlaylistButtonThemeBevel = 1,
        PlaylistButtonThemeSteel = 2,
        PlaylistButtonThemeNeon = 3,
        PlaylistButtonThemeEmber = 4,
        PlaylistButtonThemeRainbowRed = 5,
        PlaylistButtonThemeRainbowOrange = 6,
        PlaylistButtonThemeRainbowYellow = 7,
        PlaylistButtonThemeRainbowGreen = 8,
        PlaylistButtonThemeRainbowCyan = 9,
        PlaylistButtonThemeRainbowBlue = 10,
        PlaylistButtonThemeRainbowPurple = 11,
        PlaylistButtonThemeCount = 12,
    };
    enum PlaylistButtonTextColorPreset : int
    {
        PlaylistButtonTextColorPresetGreen = 0,
        PlaylistButtonTextColorPresetYellow = 1,
        PlaylistButtonTextColorPresetWhite = 2,
        PlaylistButtonTextColorPresetCount = 3,
    };

    static constexpr std::size_t MaxUndoHistory = 100;

    // --- Construction and the widget protocol ------------------------------------------------
    DIDuroPanel();
    // Service may be null: Init then makes and owns one.
    DIDuroPanel(int iChildWindowID, DesktopMediaService* Service);
    ~DIDuroPanel() override;
    DIDuroPanel(const DIDuroPanel&) = delete;
    DIDuroPanel& operator=(const DIDuroPanel&) = delete;

    bool Init() override;
    void Destroy() override;
    void BackgroundTick() override;
    void OnHostWindowClosing() override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    bool HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod) override;
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;
    unsigned GetStatePersistenceFlags() const override { return PersistDefault; }
    int GetStateVersion() const override { return 7; }
    bool MigrateExtraState(json& j, int SavedVersion) const override;
    void MouseProcessing() override;

    // --- Styles and playlist button themes ---------------------------------------------------
    static const char* PlaylistButtonThemeName(PlaylistButtonTheme Theme);
    static const char* PlaylistButtonTextColorPresetName(int Preset);
    GLColor GetPlaylistButtonTextColor() const;
    GLColor GetPlaylistNormalTextColor() const;
    PlaylistButtonTheme GetPlaylistButtonTheme() const { return PlaylistTheme; }
    int GetPlaylistButtonTextColorPreset() const { return PlaylistButtonTextColorPresetIndex; }
    int GetPlaylistNormalTextColorPreset() const { return PlaylistNormalTextColorPresetIndex; }
    int GetTextSizePx() const { return PlaylistTextPx; }
    void SetPlaylistButtonTheme(PlaylistButtonTheme Theme, bool bPersist);
    void SetPlaylistButtonTextColorPreset(int Preset, bool bPersist);
    void SetPlaylistNormalTextColorPreset(int Preset, bool bPersist);
    void SetTextSizePx(int TextPx, bool bPersist);
    void StylePanel(GLPanel* Panel, bool bStrong) const;
    void StyleBackdropPanel(GLPanel* Panel) const;
    void StyleLabel(GLLabel* Label, bool bHeader) const;
    void StyleButton(GLButton* Button, bool bActive_) const;
    void StyleRedButton(GLButton* Button, bool bActive_) const;
    void StyleRedGreenButton(GLButton* Button, bool bEnabled) const;
    void StyleRadioButton(GLButton* Button, bool bActive_) const;
    void StyleTextInput(GLTextInput* Input) const;
    void StyleList(DIVazaduvudListView* List) const;
    void StyleSlider(GLSlider* Slider, bool bLarge) const;
    void StyleSeekScrollBar(GLScrollBarH* ScrollBar) const;
    void StyleNowPlayingStrip();
    void RefreshPlaylistButtonStyles();

    // --- Layout and playlist tabs ------------------------------------------------------------
    void ApplyPlaylistHeaderLayout();
    void ApplyBrowserLayout();
    void ApplyPlaylistAnalyzerLayout();
    void ApplyLowerTransportLayout();
    void UpdatePlaylistDisplayMode();
    int ComputeVisiblePlaylistTabCount() const;
    void EnsurePlaylistTabVisible(int Index);
    void ScrollPlaylistTabs(int Delta);
    void RefreshTabs();
    void OpenPlaylistContextMenu(int Index);

    // --- Favourites and the music browser ----------------------------------------------------
    std::string FavouriteLabelForPath(const std::filesystem::path& Path) const;
    void RefreshFavouriteButtons();
    void ClearFavourite(int Index);
    void UpdateFavouriteLayout();
    void AddCurrentPathToFavourites();
    void SetFavouriteToCurrentPath(int Index);
    void OpenFavourite(int Index);
    void OpenFavouriteContextMenu(int Index);
    std::vector<DIVazaduvudListView::RowData> BuildBrowserRows();
    void RefreshBrowserRows();
    void NavigateBrowserTo(const std::filesystem::path& Directory);
    void ActivateSelectedBrowserEntry();
    void RememberBrowserSelectionForCurrentDirectory();
    void RestoreBrowserSelectionForCurrentDirectory();

    // --- Transport, volume and equaliser -----------------------------------------------------
    void PlaySelectedTrackAt(double StartSeconds);
    void PlaySelectedTrack();
    void PreviousTrack();
    void NextTrack();
    void PlayPause();
    void StopPlayback();
    void RestorePlaybackSession();
    void ProcessBackgroundPlayback();
    void SetVolume(double Volume, bool bUpdateSlider, bool bShowStatus);
    void AdjustVolume(int Direction);
    void ToggleMute();
    void UpdateVolumeButtonState();
    void ToggleShuffle();
    void ToggleLoop();
    void UpdatePlaybackModeButtons();
    void ApplyEqualizerStateToPanel();
    void QueueEqualizerStateSave();
    void FlushEqualizerStateSave(bool bForce);
    void ShowEqualizerValueTip(std::size_t BandIndex, double GainDb);
    void HideEqualizerValueTip();
    bool GetPlaybackSnapshot(bool& Playing, bool& Paused, double& CurrentSeconds, double& DurationSeconds,
                             double& Volume) const;
    bool SeekPlaybackTo(double Seconds);
    bool SeekPlaybackBy(double DeltaSeconds);
    void ApplyPendingSessionSeek();

    // --- Status, focus and the row context menu ----------------------------------------------
    void SetStatus(const std::string& Text);
    // "Now playing:" with Text; with no Text "Stopped" and nothing after it. The strip then
    // no longer follows a radio stream's state.
    void UpdateNowPlayingLabel(const std::string& Text);
    // The strip's state word (State) and what it names (Track).
    void SetNowPlayingStrip(const std::string& State, const std::string& Track);
    void EnsureKeyboardPaneFocus();
    void OpenRowContextMenu(bool bBrowser, int Index, double X, double Y);
    void EditContextRow();

    // --- Delete effect and the two overlays --------------------------------------------------
    void StartDeleteLightningEffect(std::vector<DeleteLightningRect> Rects, std::function<void()> CommitAction);
    void UpdateDeleteLightningEffect();
    void RenderDeleteLightningEffect(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2,
                                     double DeltaX, double DeltaY);
    void UpdateDeleteConfirmButtonStyles();
    void UpdateDeleteConfirmationToggle();
    void OpenDeleteConfirmationDialog();
    void UpdateDeleteConfirmDialogVisibility(bool bVisible_);
    void CancelDeleteConfirmation();
    void ConfirmActiveConfirmationDialog();
    void UpdateRenameDialogVisibility(bool bVisible_);

    // --- Deck paths and playlist files -------------------------------------------------------
    // Built only; nothing here creates a directory.
    std::filesystem::path RuntimeDeckDirectory() const;
    std::filesystem::path RuntimePlaylistDirectory() const;
    std::filesystem::path RuntimeStateFile() const;
    std::filesystem::path RuntimeRadioStationsFile() const;
    std::filesystem::path RuntimeRadioRecordingsDirectory() const;
    std::filesystem::path GetRadioRecordingDirectory() const { return RuntimeRadioRecordingsDirectory(); }
    std::filesystem::path RuntimeTrashDirectory() const;
    std::filesystem::path PlaylistPathForName(const std::string& Name) const;
    std::filesystem::path LegacyPlaylistPathForName(const std::string& Name) const;
    // Through DIDuroPlaylistStorage with the panel's track loader. A save that leaves a track
    // out or fails says why in ErrorMessage; the load's result is dropped.
    bool SavePlaylistM3U8(const DIDuroPlaylist& Playlist, const std::filesystem::path& Path,
                          std::string* ErrorMessage = nullptr) const;
    void LoadPlaylistM3U8(DIDuroPlaylist& Playlist, const std::filesystem::path& Path);
    // True when a playlist file not yet among the playlists was appended.
    bool SyncPlaylistFilesFromDirectory();
    // ".ogg", ".mp3" or ".flac" in any letter case; the file is not opened.
    bool IsSupportedAudioPath(const std::filesystem::path& Path) const;

    // --- Track entries and playlist rows -----------------------------------------------------
    DIDuroTrackEntry BuildTrackEntry(const std::filesystem::path& Path) const;
    // Empty when the manager holds no playlist.
    std::vector<DIVazaduvudListView::RowData> BuildPlaylistRows() const;
    void SyncPlaylistMarksFromView();

    // --- Playlist editing and undo -----------------------------------------------------------
    // The number appended; music files whose path a playlist file cannot hold are not
    // appended but listed in Refused.
    int EnqueuePath(const std::filesystem::path& Path, std::vector<std::filesystem::path>* Refused = nullptr);
    void EnqueueSelectedBrowserEntry();
    // False, with the reason on the status line, for a path a playlist file cannot hold.
    bool AddTrackToActivePlaylist(const std::filesystem::path& Path);
    void RemoveSelectedPlaylistEntry();
    void CommitRemoveSelectedPlaylistEntry();
    bool RemovePlaylistSnapshotTracks(const std::vector<PlaylistTrackSnapshot>& Snapshots);
    bool RestorePlaylistSnapshots(const std::vector<PlaylistTrackSnapshot>& Snapshots);
    void DeletePlaylist(int Index);
    void BeginRenamePlaylist(int Index);
    void CommitRenamePlaylist();
    void CancelRenamePlaylist();
    void PushUndoCommand(std::unique_ptr<UndoCommand> Command);
    void UpdateUndoRedoButtons();
    void UndoLastAction();
    void RedoLastAction();

    // --- Playlist header, rows and the duration scan -----------------------------------------
    void UpdatePlaylistHeader();
    void RefreshPlaylistRows(bool bRestartDurationScan);
    void StartDurationScanForActivePlaylist();
    // Lengths the scan measured into the rows and the heading's totals; true when what they
    // show may have changed (the host then reports damage: the scan ends without input).
    bool ApplyDurationProbeResults();
    void ProcessDurationProbeBudget();
    void StopDurationScan();
    void QueueVisibleDurationProbes();
    std::string ProbeAudioDurationText(const std::filesystem::path& Path) const;
    void QueueVisibleWaveformRequests();
    void UpdateSeekWaveform();
    void LoadSelectedPlaylistWaveformFromCache();
    // The shared probe block, made on first use; the stop flag raised for good (teardown).
    DIDuroDurationProbeState& DurationProbeBlock();
    void RaiseDurationProbeStop();

    // --- Stale entries -----------------------------------------------------------------------
    void OpenRefreshPlaylistsConfirmationDialog();
    bool RefreshPlaylistsForMissingFiles();
    std::filesystem::path DefaultStaleRemovalReportPath() const;
    GLWindow* EnsureStaleRemovalReportWindow();
    void ShowStaleRemovalReport(const std::vector<StaleRemovalReportEntry>& Entries);

    // --- Rename and delete through the deck trash --------------------------------------------
    bool MigrateLegacyTrashDirectory(std::string* ErrorMessage);
    bool MovePathToTrash(const std::filesystem::path& Path, std::filesystem::path* TrashPath);
    bool DeletePathAndSyncPlaylists(const std::filesystem::path& Path, TrashDeleteSnapshot* Snapshot);
    bool CommitDeleteSelection(const std::vector<std::filesystem::path>& Paths);
    void DeleteSelectedItem(bool bSkipConfirmation);
    bool RestoreDeletedFileSnapshot(TrashDeleteSnapshot& Snapshot);
    bool RedoDeletedFileSnapshot(TrashDeleteSnapshot& Snapshot);
    void BeginRenameSelectedItem();
    void CommitRenameSelectedItem();
    void CancelRenameSelectedItem();
    bool ApplyRenamedPathToLibrary(const std::filesystem::path& OldPath, const std::filesystem::path& NewPath);
    void UpdatePlaylistAfterRename(const std::filesystem::path& OldPath, const std::filesystem::path& NewPath);
    void UpdateBrowserAfterRename(const std::filesystem::path& OldPath, const std::filesystem::path& NewPath);
    bool CollectDeleteSelectionTargets(std::vector<std::filesystem::path>& Paths,
                                       std::vector<DeleteLightningRect>& Rects, bool& bBrowserFocus);
    bool MoveFilePath(const std::filesystem::path& From, const std::filesystem::path& To, std::string* ErrorMessage);

    // --- Radio -------------------------------------------------------------------------------
    void SetRadioMode(bool bEnabled);
    void UpdateRadioModeUi();
    void RefreshRadioRows();
    void RefreshRadioStationRows();
    std::vector<DIVazaduvudListView::RowData> BuildRadioStationRows() const;
    void RefreshRadioDetailRows();
    std::vector<DIVazaduvudListView::RowData> BuildRadioDetailRows() const;
    void SyncRadioStreamSnapshot();
    // The strip and the status bar of the stream this panel started, from its snapshot.
    void ShowRadioStreamState(const DesktopMediaService::RadioStreamSnapshot& Stream);
    void AddRadioStationFromInput();
    void RenameSelectedRadioStationFromInput();
    void DeleteSelectedRadioStation();
    // Writes the station list; "" when it was saved, else a sentence to add to the action's
    // status (also logged): the list stays as it is in memory for this run.
    std::string SaveRadioStations();
    void ToggleSelectedRadioFavourite();
    void PlaySelectedRadioStation();
    void StopRadioPlayback();
    void ToggleRadioRecording();
    bool StartRadioRecording(std::string* ErrorMessage);
    void StopRadioRecording();
    void QueueRadioRecordingSegmentTitle(const std::string& Title);
    void SetRadioRecordingDirectory(const std::filesystem::path& Path, bool bPersist);
    void SearchRadioStationsFromInput();

    // --- Deck state --------------------------------------------------------------------------
    void SerializeProjectState(json& j) const;
    void ApplyProjectState(const json& j);
    void ClearProjectState();
    // The status Init ends with: the tracks and playlists loaded, or the hint to add files.
    std::string ReadyStatusText() const;
    // Writes every playlist and the state file; false when any of them failed or a playlist
    // was saved without one of its tracks (each logged, the first in ErrorMessage).
    bool SaveRuntimeState(std::string* ErrorMessage) const;
    bool LoadRuntimeState(std::string* ErrorMessage);
    void FlushDeckStateSave(bool bForce);
    void AutoSaveProjectState();
    void QueueDeckStateSave();
    void MarkDeckStateChanged();

    // --- Signals -----------------------------------------------------------------------------
    Signal<std::string> SignalStatusChanged;
    // Path, waveform samples and duration in seconds of a file to open in an editor.
    Signal<std::string, std::vector<float>, double> SignalEditFileRequested;

    // --- Layout panels (children of the tree; null until built) ------------------------------
    GLPanel* pTabRow = nullptr;
    GLPanel* pMainRow = nullptr;
    GLPanel* pNowPlayingRow = nullptr;
    GLPanel* pPlaylistColumn = nullptr;
    GLPanel* pPlaylistHeaderRow = nullptr;
    GLPanel* pBrowserColumn = nullptr;
    GLPanel* pPlaylistListRow = nullptr;
    GLPanel* pPlaylistSpectrumRow = nullptr;
    GLPanel* pBrowserFavouriteRow = nullptr;
    std::vector<GLPanel*> pBrowserFavouriteRows;
    GLPanel* pBrowserHeaderRow = nullptr;
    GLPanel* pBrowserListRow = nullptr;
    GLPanel* pRadioControlRow = nullptr;
    GLPanel* pBrowserEqRow = nullptr;
    GLPanel* pTransportRow = nullptr;
    GLPanel* pTransportTopRow = nullptr;
    GLPanel* pPanRow = nullptr;
    GLPanel* pRenameOverlay = nullptr;
    GLPanel* pRenameDialog = nullptr;
    GLPanel* pDeleteConfirmOverlay = nullptr;
    GLPanel* pDeleteConfirmDialog = nullptr;

    // --- The stale-entry report window (made on first use) -----------------------------------
    // The application owns the window; these only observe it. Its slots hold only Weak() of
    // StaleReportLifetime, which Destroy resets: a Close or Save after the panel is gone
    // reaches nothing.
    DIDuroStaleReportPanel* pStaleReportPanel = nullptr;
    GLWindow* pStaleReportWindow = nullptr;
    LifetimeToken StaleReportLifetime;

    // --- Widgets (children of the tree, except the owned value tip) --------------------------
    std::unique_ptr<GLToolTip> pEqualizerValueTip;
    GLLabel* pNowPlayingLabel = nullptr;
    DIDuroHeadingLabel* pPlaylistHeader = nullptr;
    GLMultiToggleButton* pPlaylistDisplayToggle = nullptr;
    GLToggleButton* pDeleteConfirmToggle = nullptr;
    GLLabel* pBrowserHeader = nullptr;
    DIDuroIconButton* pVolumeLabel = nullptr;
    GLLabel* pRenameTitleLabel = nullptr;
    GLLabel* pDeleteConfirmTitleLabel = nullptr;
    DIVazaduvudListView* pPlaylistList = nullptr;
    DIVazaduvudListView* pBrowserList = nullptr;
    GLScrollBarV* pPlaylistScroll = nullptr;
    GLScrollBarV* pBrowserScroll = nullptr;
    DIDuroSpectrumAnalyzer* pSpectrumAnalyzer = nullptr;
    DIDuroEqualizerPanel* pEqualizerPanel = nullptr;
    GLMediaControls* pTransportControls = nullptr;
    GLSlider* pVolumeSlider = nullptr;       // a DIDuroVolumeSlider
    GLScrollBarH* pSeekScrollBar = nullptr;  // a DIDuroSeekBar
    GLLabel* pNowPlayingTrackLabel = nullptr;
    GLButton* pRenameButton = nullptr;
    GLButton* pEnqueueButton = nullptr;
    GLButton* pUndoButton = nullptr;
    GLButton* pRedoButton = nullptr;
    GLButton* pRemoveButton = nullptr;
    GLButton* pDeleteButton = nullptr;
    DIDuroIconButton* pRefreshPlaylistButton = nullptr;
    GLButton* pAddFavouriteButton = nullptr;
    DIDuroIconButton* pShuffleButton = nullptr;
    DIDuroIconButton* pLoopButton = nullptr;
    GLButton* pRenameConfirmButton = nullptr;
    GLButton* pRenameCancelButton = nullptr;
    GLButton* pDeleteConfirmYesButton = nullptr;
    GLButton* pDeleteConfirmNoButton = nullptr;
    GLTextInput* pPlaylistRenameInput = nullptr;
    GLContextMenu* pFavouriteContextMenu = nullptr;
    GLContextMenu* pPlaylistContextMenu = nullptr;
    GLContextMenu* pRowContextMenu = nullptr;
    GLButton* pPlaylistTabScrollLeftButton = nullptr;
    GLButton* pPlaylistTabScrollRightButton = nullptr;
    GLButton* pRadioModeButton = nullptr; // made by RefreshTabs
    GLTextInput* pRadioUrlInput = nullptr;
    GLButton* pRadioAddButton = nullptr;
    GLButton* pRadioFindButton = nullptr;
    GLButton* pRadioRenameButton = nullptr;
    GLButton* pRadioPlayButton = nullptr;
    GLButton* pRadioStopButton = nullptr;
    GLButton* pRadioFavouriteButton = nullptr;
    GLButton* pRadioDeleteButton = nullptr;
    GLButton* pRadioRecordButton = nullptr;

    // --- Button lists ------------------------------------------------------------------------
    std::vector<GLButton*> TabButtons;      // one per visible playlist tab
    std::vector<GLButton*> FavouriteButtons; // the two slots, in row order

    // --- Playlists ---------------------------------------------------------------------------
    DIDuroPlaylistManager PlaylistManager;
    int PlayingPlaylistIndex = -1; // row of the active playlist that plays
    DIDuroPlaybackSession PlaybackSession;

    // --- Browser -----------------------------------------------------------------------------
    std::filesystem::path BrowserDirectory;
    std::vector<std::filesystem::path> FavouritePaths; // two slots once initialised
    std::vector<std::filesystem::path> BrowserEntries; // one per browser row
    std::map<std::string, int> BrowserReturnSelectionByDirectory;
    bool bBrowserHasFocus = false;

    // --- Context and dialogs -----------------------------------------------------------------
    int ContextFavouriteIndex = -1;
    int ContextPlaylistIndex = -1;
    int ContextRowIndex = -1;
    int RenamePlaylistIndex = -1;
    bool bContextRowIsBrowser = false;
    RenameDialogMode ActiveRenameDialogMode = RenameDialogMode::None;
    std::filesystem::path RenameItemSourcePath;
    std::filesystem::path RenameItemBaseDirectory;
    bool bRenameItemSourceIsBrowser = false;
    ConfirmationDialogMode ActiveConfirmationDialogMode = ConfirmationDialogMode::None;
    std::string ConfirmationDialogTitle;

    // --- Tabs and display --------------------------------------------------------------------
    int PlaylistTabScrollIndex = 0;
    bool bRefreshTabsPending = false;
    bool bPlaylistShowFullPath = false;
    PlaylistButtonTheme PlaylistTheme = PlaylistButtonThemeClassic;
    int PlaylistTextPx = 22;
    int PlaylistSecondaryTextPx = 20;
    int PlaylistButtonTextColorPresetIndex = PlaylistButtonTextColorPresetYellow;
    int PlaylistNormalTextColorPresetIndex = PlaylistButtonTextColorPresetGreen;

    // --- Modes and switches ------------------------------------------------------------------
    bool bRadioMode = false;
    bool bShufflePlay = false;
    bool bLoopPlaylist = false;
    bool bDeleteConfirmationEnabled = true;
    bool bEqualizerEnabled = true;
    DesktopMediaService::EqualizerGains EqualizerBandGainsDb{}; // dB
    bool bMuted = false;
    double VolumeBeforeMute = 1.0;

    // --- Deferred saves and timers (SDL_GetTicks milliseconds, 0: never) ---------------------
    bool bSuppressAutoSave = false;
    bool bDeckStateSavePending = false;
    std::uint64_t DeckStateSaveDueMs = 0;
    bool bEqualizerStateSavePending = false;
    std::uint64_t EqualizerStateSaveDueMs = 0;
    std::uint64_t EqualizerValueTipHideDueMs = 0;
    std::uint64_t NextSpectrumSampleUpdateMs = 0;
    std::uint64_t SeekUiResyncHoldUntilMs = 0;
    std::uint64_t LastBackgroundTickMs = 0;
    int LoadedProjectStateVersion = 1;
    // A damaged state file that could not be moved aside: this run never writes over it.
    std::filesystem::path HeldStateFile;

    // --- Media service -----------------------------------------------------------------------
    std::unique_ptr<DesktopMediaService> OwnedMediaService; // made by Init when none was given
    DesktopMediaService* MediaService = nullptr;             // the one in use
    std::uint64_t MediaActionHandlerToken = 0;               // 0: not registered

    // --- Radio -------------------------------------------------------------------------------
    DIDuroRadioStationStore RadioStore;
    int SelectedRadioStationIndex = -1;
    std::deque<std::string> RadioTitleHistory;
    std::uint64_t LastRadioStreamRevision = 0;
    std::string LastRadioNowPlaying;
    // The station the strip names while it follows the stream's state (from a successful
    // PlaySelectedRadioStation until UpdateNowPlayingLabel), and the state sentence said last.
    std::string RadioStripStation;
    bool bRadioStripFollowsStream = false;
    std::string LastRadioStateStatus;
    std::atomic<bool> bRadioRowsDirty{false};
    std::atomic<bool> bRadioSearchRunning{false};
    std::uint64_t RadioSearchGeneration = 0;
    std::string LastRadioSearchQuery;
    // The search's hand-back holds only Weak(): a result arriving after Destroy is dropped.
    LifetimeToken RadioSearchLifetime;
    std::filesystem::path RadioRecordingDirectory; // empty: the default below the deck directory
    std::uint64_t LastRadioRecordingUiUpdateMs = 0;

    // --- Seek waveform and the duration probe ------------------------------------------------
    std::string SeekWaveformPath;
    std::set<std::string> DurationProbeQueuedPaths; // QueueVisibleDurationProbes fills it; no probe reads it yet
    // The result queue, its mutex, the counters, the generation and the stop flag: shared
    // with the probe jobs, which may outlive the panel.
    std::shared_ptr<DIDuroDurationProbeState> DurationProbe;
    bool bDurationProbeRunning = false;
    bool bDurationProbeRowsDirty = false;

    // --- Stale entries, delete effect and undo -----------------------------------------------
    std::vector<StaleRemovalReportEntry> LastStaleRemovalReport;
    double DeleteLightningDurationSec = 1.0;
    PendingDeleteLightningEffect DeleteLightningEffect;
    std::deque<std::unique_ptr<UndoCommand>> UndoStack;
    std::deque<std::unique_ptr<UndoCommand>> RedoStack;
    bool bApplyingUndoRedo = false;

private:
    void BuildUi();
    void ConnectUiSignals();
    // The seek bar's slot: V (0..1) of the playing track's duration.
    void SeekFromBar(double Value);
    // The tab row's handlers, by visible slot.
    void HandlePlaylistTabClick(int Slot);
    void HandlePlaylistTabRightClick(int Slot);
    void HandleAddPlaylistClick();

    // Connects the report panel's Close and status to this panel, once per report panel.
    void ConnectStaleReportSlots();
    const DIDuroStaleReportPanel* StaleReportSlotsPanel = nullptr;

    // The loader both playlist readers use: a music file replaces the whole entry (marks
    // cleared); any other path is skipped.
    DIDuroPlaylistTrackLoader MakeTrackLoader();
};
