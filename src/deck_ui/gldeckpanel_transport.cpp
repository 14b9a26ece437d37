// The deck panel's transport: playing the selected row, previous and next with shuffle and
// loop, play/pause and stop, the restored session, the background step that notices a track's
// end; the volume, mute, shuffle and loop; the equaliser hand-off and its deferred save; the
// status line, the now-playing strip, keyboard focus between the lists; seeking and the row
// editor's hand-off to the wave editor.
#include <algorithm>
#include <cmath>
#include <random>
#include <string>

#include "core/core.h"
#include "core/rend.h"
#include "deck_ui/diduro_equalizer_panel.h"
#include "deck_ui/diduro_icon_button.h"
#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_text.h"
#include "platform/sdl_compat_keys.h"
#include "ui/glwindow.h"
#include "widgets/glbutton.h"
#include "widgets/glcontextmenu.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarh.h"
#include "widgets/glslider.h"
#include "widgets/gltooltip.h"

namespace {

// After the last equaliser change this delay runs first, then MarkDeckStateChanged starts the deck
// state's own 2000 ms: a change at 0 ms is flushed from 2000 ms on, which puts the deck deadline
// at 4000 ms or later.
constexpr std::uint64_t kEqualizerStateSaveDelayMs = 2000;
constexpr std::uint64_t kBackgroundStepMs = 100;
// Counted from the moment PlayPause resumes a paused track.
constexpr std::uint64_t kSeekUiHoldMs = 250;

// One engine for every deck panel of the process, seeded once from the system's random
// device and never reseeded; a function-local static is made exactly once.
std::mt19937& DeckShuffleEngine()
{
    static std::mt19937 Engine{std::random_device{}()};
    return Engine;
}

// Used for positions on the seek bar, where a quotient may not be finite. NaN would pass through
// std::clamp unchanged, so it is caught first; an infinity gives 0.0 as well, not 1.0.
double DeckClamp01(double V)
{
    return std::isfinite(V) ? std::clamp(V, 0.0, 1.0) : 0.0;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Playing tracks
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::PlaySelectedTrackAt(double StartSeconds)
{
    // Starts the selected row in a fixed order: checks, equaliser, a cleared seek bar, the
    // waveform request, then the player. The playing index, session position and selection are set
    // only after PlayFile succeeds, so a refused row (none selected, or an unsupported type)
    // leaves the current playback alone.
    DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    // The list's selection wins over the playlist's own index, which counts only when there is no
    // list. Callers that choose a row must therefore set both.
    const int Row = pPlaylistList ? pPlaylistList->SelectedIndex : Playlist.SelectedIndex;
    if (Row < 0 || Row >= static_cast<int>(Playlist.Tracks.size())) {
        SetStatus("No track selected.");
        return;
    }
    // A copy rather than a reference, so the path and name used further down do not depend on the
    // track vector staying unchanged through the calls between.
    const DIDuroTrackEntry Track = Playlist.Tracks[static_cast<std::size_t>(Row)];
    if (!IsSupportedAudioPath(Track.FullPath)) {
        SetStatus("DIDuro playback supports .ogg, .mp3, and .flac files: " + Track.Filename);
        return;
    }
    // The equaliser settings reach the player before PlayFile, so they are already in place when
    // the track starts.
    if (MediaService) {
        MediaService->PreparePlayer();
        MediaService->SetEqualizer(bEqualizerEnabled, EqualizerBandGainsDb);
    }
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    if (pVolumeSlider && GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume))
        pVolumeSlider->SetValue(Volume, false);
    // The old track's position and peaks leave the bar before the new start, so a start that fails
    // does not keep showing them.
    if (pSeekScrollBar) {
        pSeekScrollBar->Value = 0.0;
        if (auto* Bar = dynamic_cast<DIDuroSeekBar*>(pSeekScrollBar))
            Bar->ClearWaveformPeaks();
    }
    SeekWaveformPath.clear();
    std::string Error;
    if (MediaService)
        MediaService->RequestWaveform(Track.FullPath);
    if (!MediaService || !MediaService->PlayFile(Track.FullPath, &Error)) {
        // A start stops what played before it: after a failed one nothing plays, so the strip
        // names no track, and no end of a track is waited for (nothing advances past it).
        PlayingPlaylistIndex = -1;
        UpdateNowPlayingLabel(std::string());
        SetStatus(gldeckpanel_detail::FailedStartText(Track.Filename, Error));
        return;
    }
    // A hold left over from resuming an earlier track must not apply to this one.
    SeekUiResyncHoldUntilMs = 0;
    PlayingPlaylistIndex = Row;
    // Recorded at once, because PlayPause puts the bar at the session's position when it resumes;
    // without this it could use the previous track's place.
    PlaybackSession.SetLastPositionSeconds(StartSeconds);
    if (StartSeconds > 0.0)
        PlaybackSession.QueueSeek(StartSeconds); // applied once the player knows the length
    PlaylistManager.ActivePlaylist().SelectedIndex = Row;
    if (pPlaylistList)
        pPlaylistList->SetSelectedIndex(Row, true);
    UpdateNowPlayingLabel(Track.Filename);
    SetStatus("Playing: " + Track.Filename);
    MarkDeckStateChanged();
}

void DIDuroPanel::PlaySelectedTrack()
{
    PlaySelectedTrackAt(0.0);
}

void DIDuroPanel::PreviousTrack()
{
    // Steps back from the selected row, whatever shuffle and loop say, and always wraps.
    DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    const int Count = static_cast<int>(Playlist.Tracks.size());
    if (Count == 0) {
        SetStatus("Playlist is empty.");
        return;
    }
    const int Current = pPlaylistList ? pPlaylistList->SelectedIndex : Playlist.SelectedIndex;
    // With 5 tracks, row 3 gives 2; row 0 or no selection (-1) gives 4; a stale row 9 gives min(8,
    // 4) = 4.
    const int Row = Current <= 0 ? Count - 1 : std::min(Current - 1, Count - 1);
    Playlist.SelectedIndex = Row;
    if (pPlaylistList)
        pPlaylistList->SetSelectedIndex(Row, true);
    PlaySelectedTrack();
}

void DIDuroPanel::NextTrack()
{
    // Serves both the user's step and the automatic advance from ProcessBackgroundPlayback. It
    // counts from the selected row, not from PlayingPlaylistIndex, which the background step has
    // already set to -1 by then.
    DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    const int Count = static_cast<int>(Playlist.Tracks.size());
    if (Count == 0) {
        SetStatus("Playlist is empty.");
        return;
    }
    const int Current = pPlaylistList ? pPlaylistList->SelectedIndex : Playlist.SelectedIndex;
    int Row = 0;
    // The Count > 1 test is what lets the loop below end: with a single track that is already
    // selected, every draw would equal Current. One track therefore takes the sequential branch
    // even in shuffle.
    if (bShufflePlay && Count > 1) {
        std::uniform_int_distribution<int> Pick(0, Count - 1);
        // Draws again until the row differs from the selected one, so shuffle does not repeat a
        // track back to back. It keeps no record of earlier rows and never reaches the
        // end-of-playlist stop.
        do
            Row = Pick(DeckShuffleEngine());
        while (Row == Current);
    } else {
        // No selection (-1) gives row 0. With 5 tracks, row 4 gives 5, which is past the end: loop
        // goes on at 0, otherwise playback stops.
        Row = Current + 1;
        if (Row >= Count || Row < 0) {
            if (Row >= Count && !bLoopPlaylist) {
                // StopPlayback reports "Stopped." itself, so the end-of-playlist message has to
                // follow it to be the one that remains.
                StopPlayback();
                SetStatus("Reached end of playlist.");
                return;
            }
            Row = 0;
        }
    }
    // PlaySelectedTrack takes no row; it reads the selection back, from the list or from the
    // playlist without one, so both are set before the call.
    Playlist.SelectedIndex = Row;
    if (pPlaylistList)
        pPlaylistList->SetSelectedIndex(Row, true);
    PlaySelectedTrack();
}

void DIDuroPanel::PlayPause()
{
    // The snapshot is taken before the toggle, so Paused below means "was paused": true leads to
    // the resume branch and the "playing" messages.
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    const bool bSnapshot = GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume);
    // In radio mode the button starts the selected station when nothing plays; the playlist is not
    // touched.
    if (bRadioMode) {
        if (!bSnapshot || !Playing) {
            PlaySelectedRadioStation();
            return;
        }
        if (MediaService && MediaService->TogglePause())
            SetStatus(Paused ? "Radio playing." : "Radio paused.");
        return;
    }
    if (!bSnapshot || !Playing) {
        PlaySelectedTrack();
        return;
    }
    if (!MediaService || !MediaService->TogglePause())
        return;
    if (Paused) {
        // The player reports its old position for a moment after resuming: the bar holds
        // the session's position meanwhile.
        SeekUiResyncHoldUntilMs = sdl_compat::SDL_GetTicks() + kSeekUiHoldMs;
        if (Duration > 0.0) {
            // The saved position may lie beyond this track's length: 200 s in a track of 180 s
            // becomes 180 s, and the bar stands at 1.0. The corrected value goes back into the
            // session too.
            const double Last = std::clamp(PlaybackSession.LastPosition, 0.0, Duration);
            PlaybackSession.SetLastPositionSeconds(Last);
            if (pSeekScrollBar)
                pSeekScrollBar->Value = DeckClamp01(Last / Duration);
        }
        SetStatus("Playing.");
    } else {
        SeekUiResyncHoldUntilMs = 0;
        SetStatus("Paused.");
    }
}

void DIDuroPanel::StopPlayback()
{
    if (bRadioMode) {
        StopRadioPlayback();
        return;
    }
    // The position is read before Stop, while the player can still report it, so that the session
    // keeps the place where playback ended.
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    if (GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume))
        PlaybackSession.SetLastPositionSeconds(Position);
    if (MediaService)
        MediaService->Stop();
    SeekUiResyncHoldUntilMs = 0;
    PlayingPlaylistIndex = -1;
    // A seek still waiting for a track's length would otherwise be applied to whatever track plays
    // next.
    PlaybackSession.CancelPendingSeek();
    UpdateNowPlayingLabel(std::string());
    SetStatus("Stopped.");
    MarkDeckStateChanged();
}

void DIDuroPanel::RestorePlaybackSession()
{
    // The saved playlist index is used only when it is in range; otherwise the active playlist
    // stays as it is. It is settled first, because the track is then looked up in the active
    // playlist.
    const int Playlists = static_cast<int>(PlaylistManager.Playlists.size());
    if (PlaybackSession.RestoredPlaylist >= 0 && PlaybackSession.RestoredPlaylist < Playlists)
        PlaylistManager.ActiveIndex = PlaybackSession.RestoredPlaylist;
    DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
    int Track = PlaybackSession.RestoredTrack;
    // If the saved index is 3 but the saved path now stands at row 5, row 5 is chosen. Of several
    // equal paths the first wins. A path that is no longer in the playlist leaves the saved index
    // in force.
    if (!PlaybackSession.RestoredPath.empty())
        for (std::size_t i = 0; i < Playlist.Tracks.size(); ++i)
            if (Playlist.Tracks[i].FullPath == PlaybackSession.RestoredPath) {
                Track = static_cast<int>(i); // the path beats the saved index
                break;
            }
    // An index out of range, such as -1, restores no selection and starts nothing.
    if (Track >= 0 && Track < static_cast<int>(Playlist.Tracks.size())) {
        Playlist.SelectedIndex = Track;
        if (pPlaylistList)
            pPlaylistList->SetSelectedIndex(Track, false);
        LoadSelectedPlaylistWaveformFromCache();
        if (pSeekScrollBar)
            pSeekScrollBar->Value = 0.0;
        // Brought back selected; it plays again only when the deck was told to resume.
        if (PlaybackSession.ResumeOnStartup)
            PlaySelectedTrackAt(PlaybackSession.LastPosition);
        else
            UpdateNowPlayingLabel(std::string());
    }
    PlaybackSession.ClearRestoredTrack();
}

void DIDuroPanel::ProcessBackgroundPlayback()
{
    // Both flushes stand before the early return, so deferred saves go on while nothing plays. The
    // equaliser's comes first because it may mark the deck state changed, which moves the deck's
    // deadline that the second flush goes by.
    FlushEqualizerStateSave(false);
    FlushDeckStateSave(false);
    // A negative index means that no playlist track is awaited: stopped, never started, failed to
    // start, or its end already handled.
    if (!MediaService || PlayingPlaylistIndex < 0)
        return;
    const DesktopMediaService::PlaybackCompletionSnapshot Done = MediaService->GetPlaybackCompletionSnapshot();
    if (!Done.Finished)
        return;
    PlayingPlaylistIndex = -1; // handled once: the next track sets it again
    // A track that broke off with an error ends the playback here instead of advancing, so a run
    // of unreadable files is not skipped through one after another.
    if (!Done.Error.empty()) {
        SetStatus("Playback failed: " + Done.Error);
        UpdateNowPlayingLabel(std::string());
        return;
    }
    NextTrack();
}

void DIDuroPanel::BackgroundTick()
{
    if (!bActive)
        return;
    // Called on each tick of an active panel, ahead of the 100 ms limit below.
    if (MediaService)
        MediaService->StartWaveformLegacyMigration();
    const std::uint64_t Now = sdl_compat::SDL_GetTicks();
    // With the last step at 1000 ms, a tick at 1060 returns and one at 1100 goes on. Zero means no
    // step has run yet, and a clock reading below the last one is let through rather than blocking
    // steps until it catches up.
    if (LastBackgroundTickMs != 0 && Now >= LastBackgroundTickMs && Now - LastBackgroundTickMs < kBackgroundStepMs)
        return;
    LastBackgroundTickMs = Now;
    ProcessBackgroundPlayback();
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    // The window is marked for repainting only if it is visible, not iconified and a renderer
    // exists; a paused track causes no repaints.
    Rend* R = p ? p->pRend : nullptr;
    const GLWindow* Host = pParentGLWindow;
    // Keeps the window repainting while music runs, without waiting for input.
    if (GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) && Playing && !Paused && R && Host &&
        Host->bVisible && !Host->bIconified)
        R->invalidateRectNDC(float(Host->X1), float(Host->Y1), float(Host->X2), float(Host->Y2),
                             RenderDamageReason::Animation);
}

void DIDuroPanel::OnHostWindowClosing()
{
    // Besides stopping the sound, this stores the position in the session and marks the deck state
    // changed when a playlist track is playing.
    StopPlayback();
}

// ---------------------------------------------------------------------------------------------
// Volume, mute, shuffle and loop
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::SetVolume(double Volume, bool bUpdateSlider, bool bShowStatus)
{
    // The range goes up to 1.5, which is shown as 150%. A value that is not finite counts as 0 and
    // so mutes.
    const double V = std::isfinite(Volume) ? std::clamp(Volume, 0.0, 1.5) : 0.0;
    // Only an audible volume is remembered, so muting through SetVolume(0.0) does not wipe out the
    // value ToggleMute returns to.
    if (V > 0.0)
        VolumeBeforeMute = V;
    // Muted is nothing more than a volume of zero: turning the volume down to 0 mutes, and any
    // volume above it unmutes.
    bMuted = V <= 0.0;
    if (MediaService) {
        MediaService->PreparePlayer();
        MediaService->SetVolume(V);
    }
    if (bUpdateSlider && pVolumeSlider)
        pVolumeSlider->SetValue(V, false);
    UpdateVolumeButtonState();
    if (!bSuppressAutoSave)
        MarkDeckStateChanged();
    if (bShowStatus)
        SetStatus(bMuted ? std::string("Muted.") : "Volume: " + std::to_string(std::lround(V * 100.0)) + "%");
}

namespace {

// The volume in use: the player's, else the slider's, else full.
double DeckCurrentVolume(const DIDuroPanel& Deck)
{
    // GetPlaybackSnapshot sets the volume to 0.0 when it fails, so its result is used only on
    // success; otherwise a step up without a player would start from silence.
    const double Fallback = Deck.pVolumeSlider ? Deck.pVolumeSlider->Value : 1.0;
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    return Deck.GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) ? Volume : Fallback;
}

} // namespace

void DIDuroPanel::AdjustVolume(int Direction)
{
    const double Volume = DeckCurrentVolume(*this);
    // Steps of 5 points, with SetVolume keeping the limits: 1.48 goes up to 1.5 and 0.03 down to
    // 0, which mutes. From mute, one step up gives 0.05 and unmutes. A direction of 0 counts as
    // up.
    SetVolume(Direction < 0 ? Volume - 0.05 : Volume + 0.05, true, true);
}

void DIDuroPanel::ToggleMute()
{
    // Read before anything changes, since SetVolume(0.0) below would replace it.
    const double Volume = DeckCurrentVolume(*this);
    if (bMuted) {
        // Full volume is the fallback when no audible volume is remembered.
        SetVolume(VolumeBeforeMute > 0.0 ? VolumeBeforeMute : 1.0, true, true);
        return;
    }
    // Takes the volume actually in use, which may differ from the last one set here: at 1.2 the
    // first call mutes and the second brings back 1.2.
    if (Volume > 0.0)
        VolumeBeforeMute = Volume;
    SetVolume(0.0, true, true);
}

void DIDuroPanel::UpdateVolumeButtonState()
{
    if (!pVolumeLabel)
        return;
    pVolumeLabel->bMuted = bMuted;
    pVolumeLabel->bToggled = bMuted;
}

void DIDuroPanel::ToggleShuffle()
{
    bShufflePlay = !bShufflePlay;
    UpdatePlaybackModeButtons();
    SetStatus(std::string("Shuffle ") + (bShufflePlay ? "on." : "off."));
    MarkDeckStateChanged();
}

void DIDuroPanel::ToggleLoop()
{
    bLoopPlaylist = !bLoopPlaylist;
    UpdatePlaybackModeButtons();
    SetStatus(std::string("Loop ") + (bLoopPlaylist ? "on." : "off."));
    MarkDeckStateChanged();
}

void DIDuroPanel::UpdatePlaybackModeButtons()
{
    for (const auto& [Button, bOn] : {std::pair{pShuffleButton, bShufflePlay}, std::pair{pLoopButton, bLoopPlaylist}}) {
        if (!Button)
            continue;
        Button->bToggled = bOn;
        StyleRedGreenButton(Button, bOn);
    }
}

// ---------------------------------------------------------------------------------------------
// The equaliser's deferred save
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::QueueEqualizerStateSave()
{
    if (bSuppressAutoSave)
        return;
    bEqualizerStateSavePending = true;
    // Each further change moves the deadline, so dragging a band leads to one flush after it comes
    // to rest.
    EqualizerStateSaveDueMs = sdl_compat::SDL_GetTicks() + kEqualizerStateSaveDelayMs;
}

void DIDuroPanel::FlushEqualizerStateSave(bool bForce)
{
    // While saving is suppressed the pending flag stays set, so the change is not lost but waits
    // for a later flush.
    if (!bEqualizerStateSavePending || bSuppressAutoSave)
        return;
    // bForce skips only the deadline; without a pending change, or with saving suppressed, a
    // forced flush does nothing either.
    if (!bForce && sdl_compat::SDL_GetTicks() < EqualizerStateSaveDueMs)
        return;
    bEqualizerStateSavePending = false;
    EqualizerStateSaveDueMs = 0;
    // Nothing is written here: the change joins the deck state's own deferred save.
    MarkDeckStateChanged();
}

// ---------------------------------------------------------------------------------------------
// Seeking and the row editor
// ---------------------------------------------------------------------------------------------

bool DIDuroPanel::SeekPlaybackBy(double DeltaSeconds)
{
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    // Without a known length there is no upper limit to clamp to, so the seek is refused. Written
    // as !(Duration > 0.0), the test also catches NaN.
    if (!GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) || !(Duration > 0.0))
        return false;
    double Target = Position + DeltaSeconds;
    // At 170 s of 180 s, +30 gives 180 and -200 gives 0. A target that is not finite falls back to
    // the current position.
    Target = std::isfinite(Target) ? std::clamp(Target, 0.0, Duration) : Position;
    // The session and the bar move only after the player has accepted the seek, so a refusal
    // leaves them showing the real place.
    if (!SeekPlaybackTo(Target))
        return false;
    PlaybackSession.SetLastPositionSeconds(Target);
    if (pSeekScrollBar) {
        pSeekScrollBar->Value = DeckClamp01(Target / Duration);
        pSeekScrollBar->ClampValue();
    }
    MarkDeckStateChanged();
    return true;
}

void DIDuroPanel::ApplyPendingSessionSeek()
{
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    if (!GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) || !(Duration > 0.0))
        return; // the seek waits until the player knows the length
    double Target = 0.0;
    // Asked for only after the length check above, so a call that comes too early leaves the seek
    // queued for a later one.
    if (PlaybackSession.TakePendingSeek(Target))
        SeekPlaybackTo(Target);
}

void DIDuroPanel::OpenRowContextMenu(bool bBrowser, int Index, double X, double Y)
{
    // The row is remembered before the menu opens, because EditContextRow takes no arguments and
    // works from these two fields.
    bContextRowIsBrowser = bBrowser;
    ContextRowIndex = Index;
    // Without a menu the edit, its one fallback action, runs at once.
    if (!pRowContextMenu) {
        EditContextRow();
        return;
    }
    pRowContextMenu->bActive = true;
    pRowContextMenu->bVisible = true;
    pRowContextMenu->OpenAt(X, Y);
}

void DIDuroPanel::EditContextRow()
{
    std::filesystem::path Path;
    if (bContextRowIsBrowser) {
        // BrowserEntries and the list's rows are matched by index, so the index is checked against
        // both sizes before either is read; they need not be equally long.
        if (ContextRowIndex < 0 || ContextRowIndex >= static_cast<int>(BrowserEntries.size()) || !pBrowserList)
            return;
        const auto& Rows = pBrowserList->GetRows();
        if (ContextRowIndex >= static_cast<int>(Rows.size()) || Rows[static_cast<std::size_t>(ContextRowIndex)].bDirectory ||
            Rows[static_cast<std::size_t>(ContextRowIndex)].bParentLink) {
            SetStatus("Edit is only available for audio files.");
            return;
        }
        Path = BrowserEntries[static_cast<std::size_t>(ContextRowIndex)];
    } else {
        DIDuroPlaylist& Playlist = PlaylistManager.ActivePlaylist();
        if (ContextRowIndex < 0 || ContextRowIndex >= static_cast<int>(Playlist.Tracks.size()))
            return;
        Path = Playlist.Tracks[static_cast<std::size_t>(ContextRowIndex)].FullPath;
        // Editing a playlist row also selects it; editing a browser row leaves the selection
        // alone.
        Playlist.SelectedIndex = ContextRowIndex;
        if (pPlaylistList)
            pPlaylistList->SetSelectedIndex(ContextRowIndex, false);
    }
    if (Path.empty() || !IsSupportedAudioPath(Path)) {
        SetStatus("Edit is only available for supported audio files.");
        return;
    }
    std::vector<float> Peaks;
    // Peaks missing from the cache are requested, but the editor is not kept waiting: it opens
    // with an empty list, and the status says so.
    if (MediaService && !MediaService->LoadCachedWaveform(Path.string(), Peaks))
        MediaService->RequestWaveform(Path.string());
    // The length travels as text: "3:45" becomes 225 seconds, and text that is not a duration
    // becomes 0.
    const double Duration = gldeckpanel_detail::ParseDurationTextSeconds(ProbeAudioDurationText(Path));
    SignalEditFileRequested.emit(Path.string(), Peaks, Duration);
    const std::string Name = Path.filename().string();
    SetStatus(Peaks.empty() ? "Queued waveform and opened Wave Edit: " + Name : "Opened Wave Edit: " + Name);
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
    // Playlist text takes over the strip, so it no longer follows the radio stream.
    // SetNowPlayingStrip leaves this flag alone for callers that want to keep it.
    bRadioStripFollowsStream = false;
    // Nothing given is nothing playing: the line says so rather than naming a track.
    SetNowPlayingStrip(Text.empty() ? "Stopped" : "Now playing:", Text);
}

void DIDuroPanel::SetNowPlayingStrip(const std::string& State, const std::string& Track)
{
    // The state label is the condition for the whole strip: without it the track label is not
    // updated either.
    if (!pNowPlayingLabel)
        return;
    StyleNowPlayingStrip();
    pNowPlayingLabel->sText = State;
    if (pNowPlayingTrackLabel)
        pNowPlayingTrackLabel->sText = Track;
}

void DIDuroPanel::EnsureKeyboardPaneFocus()
{
    // A list that already has the focus keeps it; otherwise the browser is tried first, then the
    // playlist, and a hidden or inactive list is passed over.
    if ((pBrowserList && pBrowserList->bHasFocus) || (pPlaylistList && pPlaylistList->bHasFocus))
        return;
    if (pBrowserList && pBrowserList->bVisible && pBrowserList->bActive) {
        pBrowserList->bHasFocus = true;
        // Kept in step with the list's own flag, because CollectDeleteSelectionTargets reads it to
        // decide which list a delete acts on.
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
    // Cleared before the call, so callers find defined values even when there is no service and
    // the result is false.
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
    // Without the panel the player is not updated here either; PlaySelectedTrackAt hands over the
    // same settings at the next start.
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
    // Each further call, as while a slider is dragged, sets the hide time to 5 seconds from then.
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
    // Sets a deadline only; the flush in ProcessBackgroundPlayback picks it up.
    if (!bSuppressAutoSave)
        QueueDeckStateSave();
}

