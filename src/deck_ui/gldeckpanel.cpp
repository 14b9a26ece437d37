// Construction and the widget protocol of the deck panel; the rest lives in the topic files
// the header lists.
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
    // Turning a request into a key code lets the desktop's media controls run through the same
    // HandleGlobalKey path as a real media key.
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
        // The error_code overload does not throw; on failure the result is an empty path.
        return std::filesystem::current_path(Error);
    }
    const std::filesystem::path Music = std::filesystem::path(Home) / "Music";
    std::error_code Error;
    // A symbolic link to a directory counts too, and a missing or unreadable "Music" simply gives
    // false, which leads to home.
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
    // Borrowed, not owned. A null service is allowed: Init then creates one of its own.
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

// What the deck holds once its state is read: the hint to add files only when it holds none.
std::string DIDuroPanel::ReadyStatusText() const
{
    std::size_t Tracks = 0, Lists = 0;
    for (const DIDuroPlaylist& Playlist : PlaylistManager.Playlists) {
        Tracks += Playlist.Tracks.size();
        // Empty playlists are left out: lists with 3, 0 and 5 tracks read "8 track(s) in 2
        // playlist(s)."
        Lists += Playlist.Tracks.empty() ? 0 : 1;
    }
    if (Tracks == 0)
        return "DIDuro ready. Add audio files from the source browser.";
    return "DIDuro ready. " + std::to_string(Tracks) + " track(s) in " + std::to_string(Lists) + " playlist(s).";
}

bool DIDuroPanel::Init()
{
    if (!GLPanel::Init())
        return false;

    if (!MediaService) {
        // MediaService points at the owned object from here on, so the rest of the panel uses one
        // pointer whoever owns the service.
        OwnedMediaService = std::make_unique<DesktopMediaService>(p ? p->pJobSystem : nullptr);
        MediaService = OwnedMediaService.get();
    }
    if (MediaService)
        MediaActionHandlerToken = MediaService->RegisterExternalActionHandler(
            [this](DesktopMediaService::TransportAction Action) {
                // The answer is true only when the action has a key and HandleGlobalKey accepts
                // it. The handler holds a bare this pointer, which is why both Destroy and the
                // destructor unregister it.
                const int Key = DeckMediaKeyForAction(Action);
                return Key != 0 && HandleGlobalKey(Key, false, false, false);
            });

    BrowserDirectory = DeckDefaultBrowserDirectory();
    // Two favourite slots: the first starts at the browser's directory, the second as an empty
    // path.
    FavouritePaths.resize(2);
    FavouritePaths[0] = BrowserDirectory;

    StylePanel(this, true);
    // Set after StylePanel so that these values win over whatever the styling chose.
    bHasBorder = false;
    BorderWidth = 0.0;
    PaddingPx = 0.0;

    BuildUi();

    std::string TrashError;
    // The outcome is only remembered here and shown by the last SetStatus, where the steps in
    // between cannot replace it.
    const bool bTrashMigrated = MigrateLegacyTrashDirectory(&TrashError);

    RefreshTabs();
    RefreshFavouriteButtons();
    RefreshPlaylistRows(true);
    RefreshBrowserRows();
    RadioStore.Load(RuntimeRadioStationsFile(), nullptr);
    // Loaded once the widgets exist, and before the radio interface is brought in line, so
    // UpdateRadioModeUi and RefreshRadioRows work from the loaded state.
    LoadRuntimeState(nullptr);
    UpdateRadioModeUi();
    RefreshRadioRows();
    EnsureKeyboardPaneFocus();

    // Comes last because ReadyStatusText counts the tracks that the loading above brought in.
    SetStatus(bTrashMigrated ? ReadyStatusText() : "DIDuro ready, but could not move old trash: " + TrashError);
    return true;
}

void DIDuroPanel::Destroy()
{
    // First: a media key arriving during the rest of the tear-down must not reach the panel.
    if (MediaService && MediaActionHandlerToken != 0)
        MediaService->UnregisterExternalActionHandler(MediaActionHandlerToken);
    // Zero marks the handler as gone, so the destructor does not unregister it a second time.
    MediaActionHandlerToken = 0;
    RadioSearchLifetime.Reset();
    StopDurationScan();
    RaiseDurationProbeStop(); // a probe still in FFmpeg's open or stream-info read ends early
    SaveRadioStations(); // at tear-down only the log can say it
    // Pending state is written while the service has not been stopped and the widgets have not
    // been destroyed.
    FlushEqualizerStateSave(true);
    FlushDeckStateSave(true);
    if (MediaService)
        MediaService->Stop();
    TabButtons.clear();
    // The tip is owned by the panel itself through a smart pointer, so it is destroyed and
    // released here explicitly.
    if (pEqualizerValueTip) {
        pEqualizerValueTip->Destroy();
        pEqualizerValueTip.reset();
    }
    StaleReportLifetime.Reset(); // the report window stays with the application
    pStaleReportPanel = nullptr;
    pStaleReportWindow = nullptr;
    GLPanel::Destroy();
}



void DIDuroPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                         double DeltaY)
{
    // Playback and the layouts are brought up to date first, so the drawing further down already
    // uses this frame's state.
    ProcessBackgroundPlayback();
    ApplyPlaylistHeaderLayout();
    ApplyBrowserLayout();
    ApplyPlaylistAnalyzerLayout();
    ApplyLowerTransportLayout();

    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    // A due time of 0 means that no hiding is scheduled, and the tip stays open.
    if (pEqualizerValueTip && pEqualizerValueTip->bOpen && EqualizerValueTipHideDueMs != 0 &&
        Now >= EqualizerValueTipHideDueMs)
        HideEqualizerValueTip();
    if (pDeleteConfirmOverlay && pDeleteConfirmOverlay->bVisible)
        UpdateDeleteConfirmButtonStyles();

    // While the thumb is being dragged the bar belongs to the user: neither a pending seek nor the
    // playback position may move it.
    if (pSeekScrollBar && !pSeekScrollBar->bDragging) {
        ApplyPendingSessionSeek();
        bool Playing = false, Paused = false;
        double Position = 0.0, Duration = 0.0, Volume = 0.0;
        if (GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) && Duration > 0.0) {
            // During the hold the remembered position is shown instead of the reported one, so a
            // position still lagging behind a seek cannot pull the thumb back.
            if (Now < SeekUiResyncHoldUntilMs) {
                Position = PlaybackSession.LastPosition;
            } else {
                PlaybackSession.SetLastPositionSeconds(Position);
                // Read back after the setter, so the bar shows exactly what the session stored.
                Position = PlaybackSession.LastPosition;
            }
            const double Fraction = Position / Duration;
            // 30 s of 120 s gives 0.25, and 121 s of 120 s is cut to 1. The finite test is needed
            // because clamp would let a NaN through.
            pSeekScrollBar->Value = std::isfinite(Fraction) ? std::clamp(Fraction, 0.0, 1.0) : 0.0;
            pSeekScrollBar->ClampValue();
        }
    }

    if (ComputeVisiblePlaylistTabCount() != static_cast<int>(TabButtons.size()) || bRefreshTabsPending) {
        // Cleared before the refresh, so a request raised during RefreshTabs survives until the
        // next frame.
        bRefreshTabsPending = false;
        RefreshTabs();
    }

    if (bRadioMode) {
        SyncRadioStreamSnapshot();
        // The mode is tested again because the sync above may have left radio mode. The exchange
        // reads and clears the flag in one step, so a mark set by another thread meanwhile is not
        // lost.
        if (bRadioMode && bRadioRowsDirty.exchange(false))
            RefreshRadioDetailRows();
        if (bRadioMode && MediaService && MediaService->GetRadioRecordingSnapshot().Active &&
            Now >= LastRadioRecordingUiUpdateMs + 1000) {
            // Limits the refresh during a recording to one a second: after one at 5000 ms the next
            // comes at 6000 ms or later.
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
                // The due time is 0 after a stop, so the first playing frame copies samples at
                // once.
                if (Now >= NextSpectrumSampleUpdateMs) {
                    pSpectrumAnalyzer->SetSamples(MediaService ? MediaService->CopySpectrumSamples()
                                                               : std::vector<float>());
                    NextSpectrumSampleUpdateMs = Now + 33; // about 30 copies a second
                }
            } else if (NextSpectrumSampleUpdateMs != 0) {
                // A due time other than 0 means samples were handed over since the last stop;
                // resetting it sends the empty block once instead of on every idle frame.
                pSpectrumAnalyzer->SetSamples({});
                NextSpectrumSampleUpdateMs = 0;
            }
            pSpectrumAnalyzer->SetPlaybackState(Playing, Paused, Position, Duration);
        }
    }

    Rend* R = p ? p->pRend : nullptr;
    // Drawing and endFrame happen only after a successful beginFrame, which keeps the two calls
    // paired.
    if (R && R->beginFrame()) {
        GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        // Drawn after the base so that the effect lies over the widgets, with the value tip over
        // both.
        if (DeleteLightningEffect.bActive)
            RenderDeleteLightningEffect(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        if (pEqualizerValueTip && pEqualizerValueTip->bOpen && pEqualizerValueTip->bVisible)
            pEqualizerValueTip->RenderOverlay(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
        R->endFrame();
    }

    // Outside the frame block, so the effect moves on and can end even when nothing could be
    // drawn.
    if (DeleteLightningEffect.bActive)
        UpdateDeleteLightningEffect();
}


void DIDuroPanel::MouseProcessing()
{
    if (!bActive || !bVisible)
        return;
    const Mouse* M = p ? p->pMouse : nullptr;
    if (M && pTabRow) {
        // Every notch of the frame counts.
        const int Up = M->Presses(Mouse::kWheelUp), Down = M->Presses(Mouse::kWheelDown);
        if ((Up > 0 || Down > 0) && pTabRow->bActive && pTabRow->bVisible && pTabRow->ContainsPoint(M->X3D, M->Y3D)) {
            // Opposite notches cancel out: three down and one up in a frame scroll by 2.
            ScrollPlaylistTabs(Down - Up);
            // Marking the input as handled and returning keeps the same notches from also
            // scrolling something through the base.
            if (p->pTarvik)
                p->pTarvik->MarkChildWindowProcessed();
            return;
        }
    }
    GLPanel::MouseProcessing();
}
