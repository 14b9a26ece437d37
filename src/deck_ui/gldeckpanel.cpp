// Construction and the widget protocol of the deck panel. The members below "Still to come"
// hold the least body (nothing, false, empty) until the deck work that gives them their
// behaviour lands; the paths and track entries live in their own files.
#include "deck_ui/gldeckpanel.h"

#include <algorithm>
#include <cmath>
#include <system_error>

#include "commander/divazaduvudops.h"
#include "core/core.h"
#include "core/mouse.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/diduro_spectrum_analyzer.h"
#include "deck_ui/gldeckpanel_scan.h"
#include "deck_ui/gldeckpanel_text.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "commander/divazaduvudlistview.h"
#include "widgets/glscrollbarh.h"
#include "widgets/gltooltip.h"

namespace {

// The SDL3 media key codes the media-control requests stand for; 0 for none.
int DeckMediaKeyForAction(DesktopMediaService::TransportAction Action)
{
    using Action_ = DesktopMediaService::TransportAction;
    switch (Action) {
    case Action_::PlayPause: return sdl_compat::SDLK_MEDIA_PLAY;
    case Action_::Stop: return sdl_compat::SDLK_MEDIA_STOP;
    case Action_::Next: return sdl_compat::SDLK_MEDIA_NEXT_TRACK;
    case Action_::Previous: return sdl_compat::SDLK_MEDIA_PREVIOUS_TRACK;
    case Action_::Rewind: return sdl_compat::SDLK_MEDIA_REWIND;
    case Action_::FastForward: return sdl_compat::SDLK_MEDIA_FAST_FORWARD;
    default: return 0;
    }
}

// Home's "Music" folder when it is one, else home; the working directory without a home.
std::filesystem::path DeckDefaultBrowserDirectory()
{
    const std::string Home = DIVazaduvudHomeDirectoryPath();
    if (Home.empty()) {
        std::error_code Error;
        return std::filesystem::current_path(Error);
    }
    const std::filesystem::path Music = std::filesystem::path(Home) / "Music";
    std::error_code Error;
    if (std::filesystem::is_directory(Music, Error))
        return DIVazaduvudCanonicalizePath(Music.string());
    return Home;
}

} // namespace

DIDuroPanel::DIDuroPanel() : GLPanel(), DurationProbe(std::make_shared<DIDuroDurationProbeState>())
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
DIDuroPanel::~DIDuroPanel()
{
    // A panel dropped without Destroy must not leave its handler behind in a service that
    // outlives it.
    if (MediaService && MediaActionHandlerToken != 0)
        MediaService->UnregisterExternalActionHandler(MediaActionHandlerToken);
}

// ---------------------------------------------------------------------------------------------
// Widget protocol
// ---------------------------------------------------------------------------------------------

bool DIDuroPanel::Init()
{
    if (!GLPanel::Init())
        return false;

    if (!MediaService) {
        OwnedMediaService = std::make_unique<DesktopMediaService>(p ? p->pJobSystem : nullptr);
        MediaService = OwnedMediaService.get();
    }
    if (MediaService)
        MediaActionHandlerToken = MediaService->RegisterExternalActionHandler(
            [this](DesktopMediaService::TransportAction Action) {
                const int Key = DeckMediaKeyForAction(Action);
                return Key != 0 && HandleGlobalKey(Key, false, false, false);
            });

    BrowserDirectory = DeckDefaultBrowserDirectory();
    FavouritePaths.resize(2);
    FavouritePaths[0] = BrowserDirectory;

    StylePanel(this, true);
    bHasBorder = false;
    BorderWidth = 0.0;
    PaddingPx = 0.0;

    BuildUi();

    std::string TrashError;
    const bool bTrashMigrated = MigrateLegacyTrashDirectory(&TrashError);

    RefreshTabs();
    RefreshFavouriteButtons();
    RefreshPlaylistRows(true);
    RefreshBrowserRows();
    RadioStore.Load(RuntimeRadioStationsFile(), nullptr);
    LoadRuntimeState(nullptr);
    UpdateRadioModeUi();
    RefreshRadioRows();
    EnsureKeyboardPaneFocus();

    SetStatus(bTrashMigrated ? std::string("DIDuro ready. Add audio files from the source browser.")
                             : "DIDuro ready, but could not move old trash: " + TrashError);
    return true;
}

void DIDuroPanel::Destroy()
{
    // First: a media key arriving during the rest of the tear-down must not reach the panel.
    if (MediaService && MediaActionHandlerToken != 0)
        MediaService->UnregisterExternalActionHandler(MediaActionHandlerToken);
    MediaActionHandlerToken = 0;
    StopDurationScan();
    RaiseDurationProbeStop(); // a probe still in FFmpeg's open or stream-info read ends early
    RadioStore.Save(RuntimeRadioStationsFile(), nullptr);
    FlushEqualizerStateSave(true);
    FlushDeckStateSave(true);
    if (MediaService)
        MediaService->Stop();
    TabButtons.clear();
    if (pEqualizerValueTip) {
        pEqualizerValueTip->Destroy();
        pEqualizerValueTip.reset();
    }
    pStaleReportPanel = nullptr;
    pStaleReportWindow = nullptr;
    GLPanel::Destroy();
}

void DIDuroPanel::BackgroundTick() {}

void DIDuroPanel::OnHostWindowClosing() {}

void DIDuroPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    ProcessBackgroundPlayback();
    ApplyPlaylistHeaderLayout();
    ApplyBrowserLayout();
    ApplyPlaylistAnalyzerLayout();
    ApplyLowerTransportLayout();

    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    if (pEqualizerValueTip && pEqualizerValueTip->bOpen && EqualizerValueTipHideDueMs != 0 &&
        Now >= EqualizerValueTipHideDueMs)
        HideEqualizerValueTip();
    if (pDeleteConfirmOverlay && pDeleteConfirmOverlay->bVisible)
        UpdateDeleteConfirmButtonStyles();

    if (pSeekScrollBar && !pSeekScrollBar->bDragging) {
        ApplyPendingSessionSeek();
        bool Playing = false, Paused = false;
        double Position = 0.0, Duration = 0.0, Volume = 0.0;
        if (GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) && Duration > 0.0) {
            if (Now < SeekUiResyncHoldUntilMs) {
                Position = PlaybackSession.LastPosition;
            } else {
                PlaybackSession.SetLastPositionSeconds(Position);
                Position = PlaybackSession.LastPosition;
            }
            const double Fraction = Position / Duration;
            pSeekScrollBar->Value = std::isfinite(Fraction) ? std::clamp(Fraction, 0.0, 1.0) : 0.0;
            pSeekScrollBar->ClampValue();
        }
    }

    if (ComputeVisiblePlaylistTabCount() != static_cast<int>(TabButtons.size()) || bRefreshTabsPending) {
        bRefreshTabsPending = false;
        RefreshTabs();
    }

    if (bRadioMode) {
        SyncRadioStreamSnapshot();
        if (bRadioMode && bRadioRowsDirty.exchange(false)) {
            RefreshRadioDetailRows();
            if (pNowPlayingTrackLabel && MediaService) {
                const DesktopMediaService::RadioStreamSnapshot Stream = MediaService->GetRadioStreamSnapshot();
                if (!Stream.NowPlaying.empty())
                    UpdateNowPlayingLabel(Stream.NowPlaying);
            }
        }
        if (bRadioMode && MediaService && MediaService->GetRadioRecordingSnapshot().Active &&
            Now >= LastRadioRecordingUiUpdateMs + 1000) {
            LastRadioRecordingUiUpdateMs = Now;
            RefreshRadioDetailRows();
        }
    }

    ApplyDurationProbeResults();
    QueueVisibleWaveformRequests();
    UpdateSeekWaveform();

    {
        bool Playing = false, Paused = false;
        double Position = 0.0, Duration = 0.0, Volume = 0.0;
        if (MediaService)
            MediaService->GetSnapshot(Playing, Paused, Position, Duration, Volume);
        if (pSpectrumAnalyzer) {
            if (Playing) {
                if (Now >= NextSpectrumSampleUpdateMs) {
                    pSpectrumAnalyzer->SetSamples(MediaService ? MediaService->CopySpectrumSamples()
                                                               : std::vector<float>());
                    NextSpectrumSampleUpdateMs = Now + 33; // about 30 copies a second
                }
            } else if (NextSpectrumSampleUpdateMs != 0) {
                pSpectrumAnalyzer->SetSamples({});
                NextSpectrumSampleUpdateMs = 0;
            }
            pSpectrumAnalyzer->SetPlaybackState(Playing, Paused, Position, Duration);
        }
    }

    Rend* R = p ? p->pRend : nullptr;
    if (R && R->beginFrame()) {
        GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        if (DeleteLightningEffect.bActive)
            RenderDeleteLightningEffect(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        if (pEqualizerValueTip && pEqualizerValueTip->bOpen && pEqualizerValueTip->bVisible)
            pEqualizerValueTip->RenderOverlay(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        R->endFrame();
    }

    if (DeleteLightningEffect.bActive)
        UpdateDeleteLightningEffect();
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
    if (!bActive || !bVisible)
        return;
    const Mouse* M = p ? p->pMouse : nullptr;
    if (M && pTabRow) {
        const bool bNewUp = M->pButton[Mouse::kWheelUp] && !M->pPrevButton[Mouse::kWheelUp];
        const bool bNewDown = M->pButton[Mouse::kWheelDown] && !M->pPrevButton[Mouse::kWheelDown];
        if ((bNewUp || bNewDown) && pTabRow->bActive && pTabRow->bVisible && pTabRow->ContainsPoint(M->X3D, M->Y3D)) {
            ScrollPlaylistTabs(bNewUp ? -1 : +1);
            if (p->pTarvik)
                p->pTarvik->MarkChildWindowProcessed();
            return;
        }
    }
    GLPanel::MouseProcessing();
}

// ---------------------------------------------------------------------------------------------
// Status, focus, snapshots and the equaliser value tip
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::SetStatus(const std::string& Text)
{
    SignalStatusChanged.emit(Text);
}

void DIDuroPanel::UpdateNowPlayingLabel(const std::string& Text)
{
    if (!pNowPlayingLabel)
        return;
    StyleNowPlayingStrip();
    pNowPlayingLabel->sText = "Now playing:";
    if (pNowPlayingTrackLabel)
        pNowPlayingTrackLabel->sText = Text.empty() ? std::string("-") : Text;
}

void DIDuroPanel::EnsureKeyboardPaneFocus()
{
    if ((pBrowserList && pBrowserList->bHasFocus) || (pPlaylistList && pPlaylistList->bHasFocus))
        return;
    if (pBrowserList && pBrowserList->bVisible && pBrowserList->bActive) {
        pBrowserList->bHasFocus = true;
        bBrowserHasFocus = true;
    } else if (pPlaylistList && pPlaylistList->bVisible && pPlaylistList->bActive) {
        pPlaylistList->bHasFocus = true;
        bBrowserHasFocus = false;
    }
    bHasFocus = false;
}

bool DIDuroPanel::GetPlaybackSnapshot(bool& Playing, bool& Paused, double& CurrentSeconds, double& DurationSeconds,
                                      double& Volume) const
{
    Playing = Paused = false;
    CurrentSeconds = DurationSeconds = Volume = 0.0;
    return MediaService && MediaService->GetSnapshot(Playing, Paused, CurrentSeconds, DurationSeconds, Volume);
}

bool DIDuroPanel::SeekPlaybackTo(double Seconds)
{
    return MediaService && MediaService->Seek(Seconds);
}

void DIDuroPanel::ApplyEqualizerStateToPanel()
{
    if (!pEqualizerPanel)
        return;
    pEqualizerPanel->SetEnabled(bEqualizerEnabled, false);
    pEqualizerPanel->SetAllBandGains(EqualizerBandGainsDb, false);
    if (MediaService)
        MediaService->SetEqualizer(bEqualizerEnabled, EqualizerBandGainsDb);
}

void DIDuroPanel::ShowEqualizerValueTip(std::size_t BandIndex, double GainDb)
{
    if (BandIndex >= EqualizerBandGainsDb.size() || !pEqualizerValueTip || !pEqualizerPanel)
        return;
    double X1 = 0.0, YTop = 0.0, X2 = 0.0, YBottom = 0.0;
    if (!pEqualizerPanel->GetBandSliderBounds(BandIndex, X1, YTop, X2, YBottom))
        return;
    pEqualizerValueTip->bActive = false; // shown, never clicked
    pEqualizerValueTip->bVisible = true;
    pEqualizerValueTip->ShowNearRect(X1, YTop, X2, YBottom, gldeckpanel_detail::FormatEqualizerBandGain(GainDb),
                                     GLToolTip::AnchorAbove);
    EqualizerValueTipHideDueMs = sdl_compat::SDL_GetTicks() + 5000;
}

void DIDuroPanel::HideEqualizerValueTip()
{
    if (pEqualizerValueTip) {
        pEqualizerValueTip->Hide();
        pEqualizerValueTip->bVisible = false;
        pEqualizerValueTip->bActive = false;
    }
    EqualizerValueTipHideDueMs = 0;
}

void DIDuroPanel::QueueDeckStateSave()
{
    if (bSuppressAutoSave)
        return;
    bDeckStateSavePending = true;
    // A later change moves the deadline: a burst of changes saves once.
    DeckStateSaveDueMs = sdl_compat::SDL_GetTicks() + 2000;
}

void DIDuroPanel::MarkDeckStateChanged()
{
    if (!bSuppressAutoSave)
        QueueDeckStateSave();
}

// ---------------------------------------------------------------------------------------------
// Still to come
// ---------------------------------------------------------------------------------------------

// Layout and playlist tabs.

// Favourites and the music browser.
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
void DIDuroPanel::QueueEqualizerStateSave() {}
void DIDuroPanel::FlushEqualizerStateSave(bool) {}
bool DIDuroPanel::SeekPlaybackBy(double) { return false; }
void DIDuroPanel::ApplyPendingSessionSeek() {}

// Status, focus and the row context menu.
void DIDuroPanel::OpenRowContextMenu(bool, int, double, double) {}
void DIDuroPanel::EditContextRow() {}

// Delete effect and the two overlays.
void DIDuroPanel::OpenDeleteConfirmationDialog() {}
void DIDuroPanel::UpdateDeleteConfirmDialogVisibility(bool) {}
void DIDuroPanel::CancelDeleteConfirmation() {}
void DIDuroPanel::ConfirmActiveConfirmationDialog() {}
void DIDuroPanel::UpdateRenameDialogVisibility(bool) {}

// Playlist editing and undo.

// Playlist header, rows and the duration scan.
void DIDuroPanel::QueueVisibleDurationProbes() {}

// Stale entries.
void DIDuroPanel::OpenRefreshPlaylistsConfirmationDialog() {}
bool DIDuroPanel::RefreshPlaylistsForMissingFiles() { return false; }
std::filesystem::path DIDuroPanel::DefaultStaleRemovalReportPath() const { return {}; }
GLWindow* DIDuroPanel::EnsureStaleRemovalReportWindow() { return nullptr; }
void DIDuroPanel::ShowStaleRemovalReport(const std::vector<StaleRemovalReportEntry>&) {}

// Rename and delete through the deck trash.
// Nothing to move until the trash work lands: start-up reports ready.
bool DIDuroPanel::MigrateLegacyTrashDirectory(std::string*) { return true; }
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
