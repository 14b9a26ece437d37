// Construction and the widget protocol of the deck panel. The members below "Still to come"
// hold the least body (nothing, false, empty) until the deck work that gives them their
// behaviour lands; the paths and track entries live in their own files.
#include "deck_ui/gldeckpanel.h"

#include "widgets/gltooltip.h"

DIDuroPanel::DIDuroPanel() : GLPanel()
{
    // The resume record starts with resuming off; the saved deck state turns it on.
    PlaybackSession.ResumeOnStartup = false;
}

DIDuroPanel::DIDuroPanel(int iChildWindowID, DesktopMediaService* Service) : DIDuroPanel()
{
    MediaService = Service;
    ChildWindowID = static_cast<std::uint64_t>(iChildWindowID);
}

// Out of line: the owned tool tip is only forward-declared in the header.
DIDuroPanel::~DIDuroPanel() = default;

// ---------------------------------------------------------------------------------------------
// Widget protocol
// ---------------------------------------------------------------------------------------------

bool DIDuroPanel::Init()
{
    return GLPanel::Init();
}

void DIDuroPanel::Destroy()
{
    GLPanel::Destroy();
}

void DIDuroPanel::BackgroundTick() {}

void DIDuroPanel::OnHostWindowClosing() {}

void DIDuroPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

bool DIDuroPanel::HandleGlobalKey(int KeySym, bool ShiftMod, bool ControlMod, bool AltMod)
{
    (void)KeySym, (void)ShiftMod, (void)ControlMod, (void)AltMod;
    return false;
}

void DIDuroPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLPanel::ApplyState(j, ApplyChild);
}

bool DIDuroPanel::MigrateExtraState(json& j, int SavedVersion) const
{
    return GLPanel::MigrateExtraState(j, SavedVersion);
}

void DIDuroPanel::MouseProcessing()
{
    GLPanel::MouseProcessing();
}

void DIDuroPanel::BuildUi() {}

// ---------------------------------------------------------------------------------------------
// Still to come
// ---------------------------------------------------------------------------------------------

// Styles and playlist button themes.
const char* DIDuroPanel::PlaylistButtonThemeName(PlaylistButtonTheme) { return ""; }
const char* DIDuroPanel::PlaylistButtonTextColorPresetName(int) { return ""; }
GLColor DIDuroPanel::GetPlaylistButtonTextColor() const { return {}; }
GLColor DIDuroPanel::GetPlaylistNormalTextColor() const { return {}; }
void DIDuroPanel::SetPlaylistButtonTheme(PlaylistButtonTheme, bool) {}
void DIDuroPanel::SetPlaylistButtonTextColorPreset(int, bool) {}
void DIDuroPanel::SetPlaylistNormalTextColorPreset(int, bool) {}
void DIDuroPanel::SetTextSizePx(int, bool) {}
void DIDuroPanel::StylePanel(GLPanel*, bool) const {}
void DIDuroPanel::StyleBackdropPanel(GLPanel*) const {}
void DIDuroPanel::StyleLabel(GLLabel*, bool) const {}
void DIDuroPanel::StyleButton(GLButton*, bool) const {}
void DIDuroPanel::StyleRedButton(GLButton*, bool) const {}
void DIDuroPanel::StyleRedGreenButton(GLButton*, bool) const {}
void DIDuroPanel::StyleRadioButton(GLButton*, bool) const {}
void DIDuroPanel::StyleTextInput(GLTextInput*) const {}
void DIDuroPanel::StyleList(DIVazaduvudListView*) const {}
void DIDuroPanel::StyleSlider(GLSlider*, bool) const {}
void DIDuroPanel::StyleSeekScrollBar(GLScrollBarH*) const {}
void DIDuroPanel::StyleNowPlayingStrip() {}
void DIDuroPanel::RefreshPlaylistButtonStyles() {}

// Layout and playlist tabs.
void DIDuroPanel::ApplyPlaylistHeaderLayout() {}
void DIDuroPanel::ApplyBrowserLayout() {}
void DIDuroPanel::ApplyPlaylistAnalyzerLayout() {}
void DIDuroPanel::ApplyLowerTransportLayout() {}
void DIDuroPanel::UpdatePlaylistDisplayMode() {}
int DIDuroPanel::ComputeVisiblePlaylistTabCount() const { return 0; }
void DIDuroPanel::EnsurePlaylistTabVisible(int) {}
void DIDuroPanel::ScrollPlaylistTabs(int) {}
void DIDuroPanel::RefreshTabs() {}
void DIDuroPanel::OpenPlaylistContextMenu(int) {}

// Favourites and the music browser.
std::string DIDuroPanel::FavouriteLabelForPath(const std::filesystem::path&) const { return {}; }
void DIDuroPanel::RefreshFavouriteButtons() {}
void DIDuroPanel::ClearFavourite(int) {}
void DIDuroPanel::UpdateFavouriteLayout() {}
void DIDuroPanel::AddCurrentPathToFavourites() {}
void DIDuroPanel::SetFavouriteToCurrentPath(int) {}
void DIDuroPanel::OpenFavourite(int) {}
void DIDuroPanel::OpenFavouriteContextMenu(int) {}
std::vector<DIVazaduvudListView::RowData> DIDuroPanel::BuildBrowserRows() { return {}; }
void DIDuroPanel::RefreshBrowserRows() {}
void DIDuroPanel::NavigateBrowserTo(const std::filesystem::path&) {}
void DIDuroPanel::ActivateSelectedBrowserEntry() {}
void DIDuroPanel::RememberBrowserSelectionForCurrentDirectory() {}
void DIDuroPanel::RestoreBrowserSelectionForCurrentDirectory() {}

// Transport, volume and equaliser.
void DIDuroPanel::PlaySelectedTrackAt(double) {}
void DIDuroPanel::PlaySelectedTrack() {}
void DIDuroPanel::PreviousTrack() {}
void DIDuroPanel::NextTrack() {}
void DIDuroPanel::PlayPause() {}
void DIDuroPanel::StopPlayback() {}
void DIDuroPanel::RestorePlaybackSession() {}
void DIDuroPanel::ProcessBackgroundPlayback() {}
void DIDuroPanel::SetVolume(double, bool, bool) {}
void DIDuroPanel::AdjustVolume(int) {}
void DIDuroPanel::ToggleMute() {}
void DIDuroPanel::UpdateVolumeButtonState() {}
void DIDuroPanel::ToggleShuffle() {}
void DIDuroPanel::ToggleLoop() {}
void DIDuroPanel::UpdatePlaybackModeButtons() {}
void DIDuroPanel::ApplyEqualizerStateToPanel() {}
void DIDuroPanel::QueueEqualizerStateSave() {}
void DIDuroPanel::FlushEqualizerStateSave(bool) {}
void DIDuroPanel::ShowEqualizerValueTip(std::size_t, double) {}
void DIDuroPanel::HideEqualizerValueTip() {}
bool DIDuroPanel::GetPlaybackSnapshot(bool& Playing, bool& Paused, double& CurrentSeconds, double& DurationSeconds,
                                      double& Volume) const
{
    Playing = Paused = false;
    CurrentSeconds = DurationSeconds = Volume = 0.0;
    return false;
}
bool DIDuroPanel::SeekPlaybackTo(double) { return false; }
bool DIDuroPanel::SeekPlaybackBy(double) { return false; }
void DIDuroPanel::ApplyPendingSessionSeek() {}

// Status, focus and the row context menu.
void DIDuroPanel::SetStatus(const std::string&) {}
void DIDuroPanel::UpdateNowPlayingLabel(const std::string&) {}
void DIDuroPanel::EnsureKeyboardPaneFocus() {}
void DIDuroPanel::OpenRowContextMenu(bool, int, double, double) {}
void DIDuroPanel::EditContextRow() {}

// Delete effect and the two overlays.
void DIDuroPanel::StartDeleteLightningEffect(std::vector<DeleteLightningRect>, std::function<void()>) {}
void DIDuroPanel::UpdateDeleteLightningEffect() {}
void DIDuroPanel::RenderDeleteLightningEffect(double, double, double, double, double, double) {}
void DIDuroPanel::UpdateDeleteConfirmButtonStyles() {}
void DIDuroPanel::UpdateDeleteConfirmationToggle() {}
void DIDuroPanel::OpenDeleteConfirmationDialog() {}
void DIDuroPanel::UpdateDeleteConfirmDialogVisibility(bool) {}
void DIDuroPanel::CancelDeleteConfirmation() {}
void DIDuroPanel::ConfirmActiveConfirmationDialog() {}
void DIDuroPanel::UpdateRenameDialogVisibility(bool) {}

// Playlist editing and undo.
int DIDuroPanel::EnqueuePath(const std::filesystem::path&) { return 0; }
void DIDuroPanel::EnqueueSelectedBrowserEntry() {}
void DIDuroPanel::AddTrackToActivePlaylist(const std::filesystem::path&) {}
void DIDuroPanel::RemoveSelectedPlaylistEntry() {}
void DIDuroPanel::CommitRemoveSelectedPlaylistEntry() {}
bool DIDuroPanel::RemovePlaylistSnapshotTracks(const std::vector<PlaylistTrackSnapshot>&) { return false; }
bool DIDuroPanel::RestorePlaylistSnapshots(const std::vector<PlaylistTrackSnapshot>&) { return false; }
void DIDuroPanel::DeletePlaylist(int) {}
void DIDuroPanel::BeginRenamePlaylist(int) {}
void DIDuroPanel::CommitRenamePlaylist() {}
void DIDuroPanel::CancelRenamePlaylist() {}
void DIDuroPanel::PushUndoCommand(std::unique_ptr<UndoCommand>) {}
void DIDuroPanel::UpdateUndoRedoButtons() {}
void DIDuroPanel::UndoLastAction() {}
void DIDuroPanel::RedoLastAction() {}

// Playlist header, rows and the duration scan.
void DIDuroPanel::UpdatePlaylistHeader() {}
void DIDuroPanel::RefreshPlaylistRows(bool) {}
void DIDuroPanel::StartDurationScanForActivePlaylist() {}
void DIDuroPanel::ApplyDurationProbeResults() {}
void DIDuroPanel::ProcessDurationProbeBudget() {}
void DIDuroPanel::StopDurationScan() {}
void DIDuroPanel::QueueVisibleDurationProbes() {}
std::string DIDuroPanel::ProbeAudioDurationText(const std::filesystem::path&) const { return "--:--"; }
void DIDuroPanel::QueueVisibleWaveformRequests() {}
void DIDuroPanel::UpdateSeekWaveform() {}
void DIDuroPanel::LoadSelectedPlaylistWaveformFromCache() {}

// Stale entries.
void DIDuroPanel::OpenRefreshPlaylistsConfirmationDialog() {}
bool DIDuroPanel::RefreshPlaylistsForMissingFiles() { return false; }
std::filesystem::path DIDuroPanel::DefaultStaleRemovalReportPath() const { return {}; }
GLWindow* DIDuroPanel::EnsureStaleRemovalReportWindow() { return nullptr; }
void DIDuroPanel::ShowStaleRemovalReport(const std::vector<StaleRemovalReportEntry>&) {}

// Rename and delete through the deck trash.
bool DIDuroPanel::MigrateLegacyTrashDirectory(std::string*) { return false; }
bool DIDuroPanel::MovePathToTrash(const std::filesystem::path&, std::filesystem::path*) { return false; }
bool DIDuroPanel::DeletePathAndSyncPlaylists(const std::filesystem::path&, TrashDeleteSnapshot*) { return false; }
bool DIDuroPanel::CommitDeleteSelection(const std::vector<std::filesystem::path>&) { return false; }
void DIDuroPanel::DeleteSelectedItem(bool) {}
bool DIDuroPanel::RestoreDeletedFileSnapshot(TrashDeleteSnapshot&) { return false; }
bool DIDuroPanel::RedoDeletedFileSnapshot(TrashDeleteSnapshot&) { return false; }
void DIDuroPanel::BeginRenameSelectedItem() {}
void DIDuroPanel::CommitRenameSelectedItem() {}
void DIDuroPanel::CancelRenameSelectedItem() {}
bool DIDuroPanel::ApplyRenamedPathToLibrary(const std::filesystem::path&, const std::filesystem::path&)
{
    return false;
}
void DIDuroPanel::UpdatePlaylistAfterRename(const std::filesystem::path&, const std::filesystem::path&) {}
void DIDuroPanel::UpdateBrowserAfterRename(const std::filesystem::path&, const std::filesystem::path&) {}
bool DIDuroPanel::CollectDeleteSelectionTargets(std::vector<std::filesystem::path>& Paths,
                                                std::vector<DeleteLightningRect>& Rects, bool& bBrowserFocus)
{
    Paths.clear();
    Rects.clear();
    bBrowserFocus = false;
    return false;
}
bool DIDuroPanel::MoveFilePath(const std::filesystem::path&, const std::filesystem::path&, std::string*)
{
    return false;
}

// Radio.
void DIDuroPanel::SetRadioMode(bool) {}
void DIDuroPanel::UpdateRadioModeUi() {}
void DIDuroPanel::RefreshRadioRows() {}
void DIDuroPanel::RefreshRadioStationRows() {}
std::vector<DIVazaduvudListView::RowData> DIDuroPanel::BuildRadioStationRows() const { return {}; }
void DIDuroPanel::RefreshRadioDetailRows() {}
std::vector<DIVazaduvudListView::RowData> DIDuroPanel::BuildRadioDetailRows() const { return {}; }
void DIDuroPanel::SyncRadioStreamSnapshot() {}
void DIDuroPanel::AddRadioStationFromInput() {}
void DIDuroPanel::RenameSelectedRadioStationFromInput() {}
void DIDuroPanel::DeleteSelectedRadioStation() {}
void DIDuroPanel::ToggleSelectedRadioFavourite() {}
void DIDuroPanel::PlaySelectedRadioStation() {}
void DIDuroPanel::StopRadioPlayback() {}
void DIDuroPanel::ToggleRadioRecording() {}
bool DIDuroPanel::StartRadioRecording(std::string*) { return false; }
void DIDuroPanel::StopRadioRecording() {}
void DIDuroPanel::QueueRadioRecordingSegmentTitle(const std::string&) {}
void DIDuroPanel::SetRadioRecordingDirectory(const std::filesystem::path&, bool) {}
void DIDuroPanel::SearchRadioStationsFromInput() {}

// Deck state.
void DIDuroPanel::SerializeProjectState(json&) const {}
void DIDuroPanel::ApplyProjectState(const json&) {}
void DIDuroPanel::ClearProjectState() {}
bool DIDuroPanel::SaveRuntimeState(std::string*) const { return false; }
bool DIDuroPanel::LoadRuntimeState(std::string*) { return false; }
void DIDuroPanel::FlushDeckStateSave(bool) {}
void DIDuroPanel::AutoSaveProjectState() {}
void DIDuroPanel::QueueDeckStateSave() {}
void DIDuroPanel::MarkDeckStateChanged() {}
