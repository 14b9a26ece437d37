// Internet radio: the mode switch, the station list and its editing (saved after every
// change, failures unreported), playing and stopping through the media service, recording,
// and the detail table with the title history. Stream metadata is network text: it is shown
// cut at character boundaries and never names a folder without DIDuroRadioRecordingName.
#include "deck_ui/diduro_heading_label.h"
#include "deck_ui/gldeckpanel.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <ctime>
#include <system_error>

#include "commander/divazaduvudops.h"
#include "core/core.h"
#include "deck/diduro_radio.h"
#include "deck_ui/diduro_seekbar.h"
#include "deck_ui/gldeckpanel_text.h"
#include "platform/sdl_compat_keys.h"
#include "widgets/glbutton.h"
#include "widgets/glmultitogglebutton.h"
#include "widgets/gltogglebutton.h"
#include "widgets/gllabel.h"
#include "widgets/glscrollbarh.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;
using gldeckpanel_detail::CutUtf8;

namespace {

// Station, (hidden), favourite mark, genre, (hidden).
constexpr std::array<double, 5> kRadioStationColumnFractions{0.62, 0.01, 0.1, 0.28, 0.01};

using StreamState = DesktopMediaService::RadioStreamState;

// Both the header line and the State row take their words from here. The switch has no default, so
// a compiler that warns of unhandled enumerators can point at a state added later; the return
// below it catches values outside the enumeration.
const char* DeckRadioStateText(StreamState State)
{
    switch (State) {
    case StreamState::Idle: return "Idle";
    case StreamState::Connecting: return "Connecting";
    case StreamState::Buffering: return "Buffering";
    case StreamState::Playing: return "Playing";
    case StreamState::Reconnecting: return "Reconnecting";
    case StreamState::Error: return "Error";
    case StreamState::Stopped: return "Stopped";
    }
    return "Idle";
}

std::string DeckRadioNowTimestampText()
{
    const std::time_t Now = std::time(nullptr);
    std::tm Local{};
    char Buffer[32] = {};
    // If the conversion fails, the buffer keeps its zeroes and the result is an empty text, which
    // the detail table shows as a dash.
    if (localtime_r(&Now, &Local))
        std::strftime(Buffer, sizeof(Buffer), "%Y-%m-%d %H:%M:%S", &Local);
    return Buffer;
}

// kbit/s: BitRate / 1000, else the first digit run of the ICY text, else 160.
int ParseBitrateKbps(int BitRate, const std::string& IcyBitrate)
{
    // Whole division: 127999 gives 127. A positive rate below 1000 gives 0 and ends at 160,
    // because the ICY text is read only when BitRate is zero or negative.
    int Kbps = BitRate > 0 ? BitRate / 1000 : 0;
    if (BitRate <= 0) {
        // "abr 192, 128" starts at the 1 and stops at the comma, giving 192. Text without a digit
        // leaves First at npos, so the loop does not run and Value stays 0.
        const std::size_t First = IcyBitrate.find_first_of("0123456789");
        long long Value = 0;
        for (std::size_t i = First; i != std::string::npos && i < IcyBitrate.size() &&
                                    std::isdigit(static_cast<unsigned char>(IcyBitrate[i]));
             ++i) {
            Value = Value * 10 + (IcyBitrate[i] - '0');
            // Tested after every digit, so Value is at most INT_MAX before the next multiplication
            // by ten. The long long cannot overflow and the cast to int below always fits.
            if (Value > INT_MAX) {
                Value = 0; // out of range reads as none
                break;
            }
        }
        Kbps = static_cast<int>(Value);
    }
    return Kbps > 0 ? Kbps : 160;
}

// The selected station, or null without a valid selection.
const DIDuroRadioStation* DeckRadioSelected(const DIDuroPanel& Deck)
{
    // The result points into the station vector, so adding or erasing a station can leave it
    // dangling. Callers test it or read from it at once, and index the vector again when they want
    // to write.
    const int Index = Deck.SelectedRadioStationIndex;
    return Index >= 0 && Index < static_cast<int>(Deck.RadioStore.Stations.size())
               ? &Deck.RadioStore.Stations[static_cast<std::size_t>(Index)]
               : nullptr;
}

// The media service tells recorders apart by their owner: the panel's address.
std::uint64_t DeckRadioOwner(const DIDuroPanel* Deck)
{
    // The address stays the same for the panel's whole life, so starting, titling and stopping a
    // recording all name the same owner.
    return static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(Deck));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Mode and layout
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::SetRadioMode(bool bEnabled)
{
    if (bRadioMode == bEnabled)
        return;
    // Set before anything is redrawn: UpdateRadioModeUi and RefreshRadioRows both read the flag,
    // and the latter returns at once while it is false.
    bRadioMode = bEnabled;
    UpdateRadioModeUi();
    bRefreshTabsPending = true;
    if (bRadioMode) {
        // The detail table starts at its top; from then on it keeps its place.
        if (pBrowserList)
            pBrowserList->ClearRows();
        RefreshRadioRows();
    } else {
        // The radio view has rewritten the headings, columns and rows of the same two lists, so
        // the display mode, the header and both sets of rows are restored on the way back.
        UpdatePlaylistDisplayMode();
        UpdatePlaylistHeader();
        RefreshPlaylistRows(false);
        RefreshBrowserRows();
    }
    SetStatus(bRadioMode ? "Internet Radio mode." : "Playlist mode.");
}

// Sets every widget from bRadioMode rather than toggling it, so it may run any number of times;
// RefreshRadioRows runs it at each refresh. Each pointer is tested on its own, so a widget that
// does not exist does not keep the others from being set.
void DIDuroPanel::UpdateRadioModeUi()
{
    // The height goes to zero along with the hidden control row, so playlist mode has no gap in
    // its place.
    SetChildLayoutFixedPx(5, bRadioMode ? 52.0 : 0.0);
    if (pRadioControlRow) {
        pRadioControlRow->bActive = bRadioMode;
        pRadioControlRow->bVisible = bRadioMode;
    }
    if (pBrowserFavouriteRow) {
        pBrowserFavouriteRow->bActive = !bRadioMode;
        pBrowserFavouriteRow->bVisible = !bRadioMode;
    }
    // Radio mode collapses the favourites slot directly. In playlist mode its height is left to
    // UpdateFavouriteLayout instead of being fixed here.
    if (pBrowserColumn) {
        if (bRadioMode)
            pBrowserColumn->SetChildLayoutFixedPx(1, 0.0);
        else
            UpdateFavouriteLayout();
    }
    if (pBrowserEqRow) {
        pBrowserEqRow->bActive = true;
        pBrowserEqRow->bVisible = true;
    }
    if (pBrowserColumn)
        pBrowserColumn->SetChildLayoutFixedPx(4, 167.5);
    // The casts to the common base give the braced list a single element type.
    for (GLChildWindow* Toggle : {static_cast<GLChildWindow*>(pPlaylistDisplayToggle),
                                  static_cast<GLChildWindow*>(pDeleteConfirmToggle)})
        if (Toggle) {
            Toggle->bActive = !bRadioMode;
            Toggle->bVisible = !bRadioMode;
        }
    if (pRadioModeButton)
        StyleRedButton(pRadioModeButton, bRadioMode);
}

// Does nothing in playlist mode, when the same lists show playlists and files. The station editing
// methods can therefore call it without asking for the mode.
void DIDuroPanel::RefreshRadioRows()
{
    if (!bRadioMode)
        return;
    UpdateRadioModeUi();
    RefreshRadioStationRows();
    RefreshRadioDetailRows();
}

// ---------------------------------------------------------------------------------------------
// Station list
// ---------------------------------------------------------------------------------------------

std::vector<DIVazaduvudListView::RowData> DIDuroPanel::BuildRadioStationRows() const
{
    std::vector<DIVazaduvudListView::RowData> Rows;
    // One row per station in the order of the store, so a row's index is also the station's index.
    // RefreshRadioStationRows relies on this when it selects a row by SelectedRadioStationIndex;
    // sorting or skipping here would break that.
    Rows.reserve(RadioStore.Stations.size());
    for (const DIDuroRadioStation& Station : RadioStore.Stations) {
        DIVazaduvudListView::RowData Row;
        Row.PathText = Station.Url;
        Row.NameText = Station.Name.empty() ? Station.Url : Station.Name;
        // The list view's file columns are borrowed: the size field carries the star under "Fav"
        // and the date field carries the genre.
        if (Station.bFavourite)
            Row.SizeText = "*";
        Row.DateText = Station.Genre.empty() ? std::string("-") : Station.Genre;
        Rows.push_back(std::move(Row));
    }
    return Rows;
}

void DIDuroPanel::RefreshRadioStationRows()
{
    if (pPlaylistHeader)
        pPlaylistHeader->SetHeading("Internet Radio", {});
    if (!pPlaylistList)
        return;
    // Set at every refresh, because playlist mode uses the same widget with its own columns.
    pPlaylistList->ColumnHeaders[0] = "Station";
    pPlaylistList->ColumnHeaders[2] = "Fav";
    pPlaylistList->ColumnHeaders[3] = "Genre";
    pPlaylistList->ColumnVisible[1] = false;
    pPlaylistList->ColumnVisible[4] = false;
    // A genre is a name, not a date: cut, it loses its middle.
    pPlaylistList->ColumnHoldsNames[DIVazaduvudListView::ColumnDate] = true;
    // The station's name is what a person looks for: it has the most room, not the genre
    // (which sizing to content would give its widest text).
    pPlaylistList->bFitColumnsToContent = false;
    pPlaylistList->SetColumnFractions(kRadioStationColumnFractions);
    pPlaylistList->SetRows(BuildRadioStationRows());
    const int Count = static_cast<int>(RadioStore.Stations.size());
    // The selection is brought into range once the rows are in: with three stations an index of 7
    // becomes 2 and -1 becomes 0, so a filled list ends up with a selection. The empty list needs
    // its own branch, since std::clamp with an upper bound of -1 is undefined.
    if (Count > 0) {
        SelectedRadioStationIndex = std::clamp(SelectedRadioStationIndex, 0, Count - 1);
        pPlaylistList->SetSelectedIndex(SelectedRadioStationIndex, false);
    } else {
        SelectedRadioStationIndex = -1;
    }
}

// Returns the tail of a status message: empty on success, otherwise a sentence with a leading
// space, so callers can append it to "Added radio station." as it is. A failed save does not undo
// the change in memory.
std::string DIDuroPanel::SaveRadioStations()
{
    std::string Error;
    if (RadioStore.Save(RuntimeRadioStationsFile(), &Error))
        return {};
    // Covers a Save that fails without giving a reason, so the log and the status still name the
    // file.
    if (Error.empty())
        Error = "Failed to write " + RuntimeRadioStationsFile().string() + ".";
    Core::Info("(WW) DIDuro: the radio station list was not saved, it stays as it is for this run: %s\n",
               Error.c_str());
    return " The station list was not saved: " + Error;
}

void DIDuroPanel::AddRadioStationFromInput()
{
    if (!pRadioUrlInput)
        return;
    const std::string Text = DIVazaduvudTrimText(pRadioUrlInput->Text);
    if (!gldeckpanel_detail::LooksLikeHttpUrl(Text)) {
        SetStatus("Enter an http:// or https:// stream URL.");
        return;
    }
    // Exact: stream addresses are case-sensitive past the host.
    const auto Found = std::find_if(RadioStore.Stations.begin(), RadioStore.Stations.end(),
                                    [&](const DIDuroRadioStation& S) { return S.Url == Text; });
    if (Found != RadioStore.Stations.end()) {
        // A known address adds and saves nothing; the selection moves to the station that already
        // has it.
        SelectedRadioStationIndex = static_cast<int>(Found - RadioStore.Stations.begin());
        RefreshRadioRows();
        SetStatus("Radio station already exists.");
        return;
    }
    DIDuroRadioStation Station;
    // The address stands in as the name until the station is renamed.
    Station.Name = Text;
    Station.Url = Text;
    RadioStore.Stations.push_back(Station);
    SelectedRadioStationIndex = static_cast<int>(RadioStore.Stations.size()) - 1;
    const std::string Unsaved = SaveRadioStations();
    RefreshRadioRows();
    SetStatus("Added radio station." + Unsaved);
}

// Takes the new name from the same input box that AddRadioStationFromInput reads the address from.
// Only Name changes, so the station keeps its address, its favourite mark and its last played
// time.
void DIDuroPanel::RenameSelectedRadioStationFromInput()
{
    if (!pRadioUrlInput || !DeckRadioSelected(*this)) {
        SetStatus("No radio station selected.");
        return;
    }
    const std::string Text = DIVazaduvudTrimText(pRadioUrlInput->Text);
    // A URL left in the shared box after adding a station would otherwise become the name of the
    // selected one.
    if (Text.empty() || gldeckpanel_detail::LooksLikeHttpUrl(Text)) {
        SetStatus("Enter a station name before pressing Rename.");
        return;
    }
    // The index is valid here because DeckRadioSelected returned a station above.
    RadioStore.Stations[static_cast<std::size_t>(SelectedRadioStationIndex)].Name = Text;
    const std::string Unsaved = SaveRadioStations();
    RefreshRadioRows();
    SetStatus("Renamed radio station." + Unsaved);
}

void DIDuroPanel::DeleteSelectedRadioStation()
{
    if (!DeckRadioSelected(*this)) {
        SetStatus("No radio station selected.");
        return;
    }
    // A stream of the deleted station keeps playing: the list is only an address book.
    RadioStore.Stations.erase(RadioStore.Stations.begin() + SelectedRadioStationIndex);
    // The index stays, so the following station moves under the selection, unless the last one was
    // deleted: of three stations, deleting index 2 selects 1. Deleting the only station gives
    // min(0, -1), which is the "none" value.
    SelectedRadioStationIndex = std::min(SelectedRadioStationIndex, static_cast<int>(RadioStore.Stations.size()) - 1);
    const std::string Unsaved = SaveRadioStations();
    RefreshRadioRows();
    SetStatus("Deleted radio station." + Unsaved);
}

void DIDuroPanel::ToggleSelectedRadioFavourite()
{
    if (!DeckRadioSelected(*this)) {
        SetStatus("No radio station selected.");
        return;
    }
    // The reference holds until the status is written, as the vector is neither grown nor shrunk
    // in between; the message therefore tells the new state.
    DIDuroRadioStation& Station = RadioStore.Stations[static_cast<std::size_t>(SelectedRadioStationIndex)];
    Station.bFavourite = !Station.bFavourite;
    const std::string Unsaved = SaveRadioStations();
    RefreshRadioRows();
    SetStatus((Station.bFavourite ? "Marked favourite." : "Unmarked favourite.") + Unsaved);
}

// ---------------------------------------------------------------------------------------------
// Playback
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::PlaySelectedRadioStation()
{
    if (!DeckRadioSelected(*this)) {
        SetStatus("No radio station selected.");
        return;
    }
    // A running recording belongs to the previous stream, so it is ended before the player is
    // replaced.
    StopRadioRecording();
    if (MediaService) {
        MediaService->ReplacePlayer();
        // Sent after ReplacePlayer, so the equalizer settings are given again once the old player
        // is gone.
        MediaService->SetEqualizer(bEqualizerEnabled, EqualizerBandGainsDb);
    }
    // Position and waveform of whatever played before mean nothing for a live stream. The cast
    // lets a plain scroll bar through: it just has no peaks to clear.
    if (pSeekScrollBar) {
        pSeekScrollBar->Value = 0.0;
        pSeekScrollBar->ClampValue();
        if (auto* Bar = dynamic_cast<DIDuroSeekBar*>(pSeekScrollBar))
            Bar->ClearWaveformPeaks();
    }
    DIDuroRadioStation& Station = RadioStore.Stations[static_cast<std::size_t>(SelectedRadioStationIndex)];
    // Written before the start is tried, so a station that fails to start still counts as played
    // now.
    Station.LastPlayedTimestamp = DeckRadioNowTimestampText();
    SaveRadioStations(); // only the time played changed: the log says it, playback is the news
    // All four are cleared before the stream starts, so that its first reports count as new.
    // Without this, a first title equal to the previous station's last one would be missing from
    // the history, and a status sentence already shown would not be repeated.
    RadioTitleHistory.clear();
    LastRadioNowPlaying.clear();
    LastRadioStreamRevision = 0;
    LastRadioStateStatus.clear();

    std::string Error;
    const std::string Name = Station.Name;
    if (MediaService && MediaService->PlayRadioStream(Station.Url, &Error)) {
        // No playlist track is the playing one any more. On a failed start this line is not
        // reached and the index keeps its value.
        PlayingPlaylistIndex = -1;
        UpdateNowPlayingLabel(Name);
        // From here ShowRadioStreamState may write to the strip. The name is kept apart from the
        // selection, because the user can select, rename or delete stations while this stream
        // plays on.
        RadioStripStation = Name;
        bRadioStripFollowsStream = true;
        SetStatus("Radio connecting: " + Name);
        RefreshRadioRows();
        return;
    }
    // The history and the seek bar have been cleared by now and are not brought back when the
    // start fails.
    SetStatus(Error.empty() ? std::string("Failed to start radio stream.") : Error);
}

void DIDuroPanel::StopRadioPlayback()
{
    // The recording is closed first, while its stream is still there.
    StopRadioRecording();
    if (MediaService)
        MediaService->StopRadioStream();
    // Takes in the state after the stop at once. The label is cleared after it, so it has the last
    // word over anything the report put into the strip, and the status comes last for the same
    // reason.
    SyncRadioStreamSnapshot();
    UpdateNowPlayingLabel("");
    RefreshRadioDetailRows();
    SetStatus("Radio stopped.");
}

// Compares the service's revision with the last one handled and returns when they are equal, so a
// repeated call without news changes nothing. A new revision updates the title history, the
// recording's title, the strip and the status.
void DIDuroPanel::SyncRadioStreamSnapshot()
{
    if (!MediaService)
        return;
    const DesktopMediaService::RadioStreamSnapshot Stream = MediaService->GetRadioStreamSnapshot();
    if (Stream.Revision == LastRadioStreamRevision)
        return;
    LastRadioStreamRevision = Stream.Revision;
    // Compared with the last report only, not with the whole history: the titles A, B, A make
    // three entries. An empty title adds none, but it is remembered below, so A, empty, A makes
    // two.
    if (!Stream.NowPlaying.empty() && Stream.NowPlaying != LastRadioNowPlaying) {
        RadioTitleHistory.push_front(Stream.LastMetadataTime.empty() ? Stream.NowPlaying
                                                                     : Stream.LastMetadataTime + "  " + Stream.NowPlaying);
        // The newest title is at the front, so the thirteenth entry pushes out the oldest.
        while (RadioTitleHistory.size() > 12)
            RadioTitleHistory.pop_back();
    }
    LastRadioNowPlaying = Stream.NowPlaying;
    // Sent with every new revision that has a title, even an unchanged one. An empty title is held
    // back, so the recording keeps the name it was last given.
    if (!Stream.NowPlaying.empty())
        QueueRadioRecordingSegmentTitle(Stream.NowPlaying);
    ShowRadioStreamState(Stream);
    // Only marks the rows as outdated; the table is not rebuilt here.
    bRadioRowsDirty = true;
}

void DIDuroPanel::ShowRadioStreamState(const DesktopMediaService::RadioStreamSnapshot& Stream)
{
    // Only for the stream this panel started, while nothing else took the strip since.
    if (!bRadioStripFollowsStream)
        return;
    std::string Said;
    switch (Stream.State) {
    case StreamState::Connecting:
    case StreamState::Buffering:
    case StreamState::Playing:
        // Until the stream sends a title, the station's name stands in the strip.
        SetNowPlayingStrip("Now playing:", Stream.NowPlaying.empty() ? RadioStripStation : Stream.NowPlaying);
        // Connecting and buffering say nothing in the status bar, so the "Radio connecting"
        // message from the start stays until sound plays or something fails.
        if (Stream.State == StreamState::Playing)
            Said = "Radio playing: " + RadioStripStation;
        break;
    case StreamState::Reconnecting: {
        SetNowPlayingStrip("Reconnecting:", RadioStripStation);
        // The retry's report and the attempt's after it say one failure: one sentence.
        const std::string Count =
            std::to_string(Stream.ReconnectAttempt) + "/" + std::to_string(Stream.MaxReconnectAttempts);
        // With attempt 2 of 5, the error "retry 2/5: timeout" is cut to "timeout" and shown as
        // "Radio reconnecting (retry 2/5): timeout". A following report with the bare "timeout"
        // gives the same sentence and is not shown again.
        const std::string RetryPrefix = "retry " + Count + ": ";
        const std::string Reason =
            Stream.Error.rfind(RetryPrefix, 0) == 0 ? Stream.Error.substr(RetryPrefix.size()) : Stream.Error;
        Said = "Radio reconnecting (retry " + Count + ")" + (Reason.empty() ? std::string(".") : ": " + Reason);
        break;
    }
    case StreamState::Error:
        SetNowPlayingStrip("Radio error:", RadioStripStation);
        Said = Stream.Error.empty() ? std::string("Radio error.") : "Radio error: " + Stream.Error;
        break;
    case StreamState::Idle:
    case StreamState::Stopped:
        break; // a stop says so itself
    }
    // The whole reason: the status bar wraps it rather than the detail table cutting it.
    if (!Said.empty() && Said != LastRadioStateStatus) {
        // A title change during playback yields the same "Radio playing" sentence. Remembering it
        // keeps such reports from overwriting a status message that came from elsewhere in the
        // meantime.
        LastRadioStateStatus = Said;
        SetStatus(Said);
    }
}

// ---------------------------------------------------------------------------------------------
// Recording
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::ToggleRadioRecording()
{
    // The service is asked, not the button's text, so the choice follows what is really running.
    if (MediaService && MediaService->GetRadioRecordingSnapshot().Active) {
        StopRadioRecording();
        SetStatus("Radio recording stopped.");
    } else {
        std::string Error;
        // Success needs no message here, because StartRadioRecording has already shown the target
        // folder.
        if (!StartRadioRecording(&Error))
            SetStatus(Error.empty() ? std::string("Failed to start radio recording.") : Error);
    }
    RefreshRadioDetailRows();
}

// Checks playback, selection and folder in that order and asks the service last. The button and
// the status change only after the service has accepted, so a failure leaves both as they were;
// the folder may have been created by then.
bool DIDuroPanel::StartRadioRecording(std::string* ErrorMessage)
{
    const auto Fail = [ErrorMessage](const char* Text) {
        if (ErrorMessage)
            *ErrorMessage = Text;
        return false;
    };
    bool Playing = false, Paused = false;
    double Position = 0.0, Duration = 0.0, Volume = 0.0;
    // A paused stream counts as not playing.
    if (!GetPlaybackSnapshot(Playing, Paused, Position, Duration, Volume) || !Playing || Paused)
        return Fail("Start radio playback before recording.");
    if (!DeckRadioSelected(*this))
        return Fail("No radio station selected.");
    const DIDuroRadioStation& Station = RadioStore.Stations[static_cast<std::size_t>(SelectedRadioStationIndex)];
    const fs::path Directory = RuntimeRadioRecordingsDirectory() / DIDuroRadioRecordingName(Station.Name);
    std::error_code Error;
    // The error_code overload reports failure without throwing, and a folder that already exists
    // is no error.
    fs::create_directories(Directory, Error);
    if (Error)
        return Fail("Failed to create radio recordings directory.");
    // Leaves ErrorMessage untouched; ToggleRadioRecording puts its general sentence in place of an
    // empty one.
    if (!MediaService)
        return false;
    const DesktopMediaService::RadioStreamSnapshot Stream = MediaService->GetRadioStreamSnapshot();
    // Uses the stream's own rate where it is known, so a 128000 bit/s stream is recorded at 128
    // kbit/s.
    const int Kbps = ParseBitrateKbps(Stream.BitRate, Stream.IcyBitrate);
    // A stream that has sent no title yet starts its recording under the station's name; later
    // titles arrive through QueueRadioRecordingSegmentTitle.
    const std::string Title = Stream.NowPlaying.empty() ? Station.Name : Stream.NowPlaying;
    if (!MediaService->StartRadioRecording(DeckRadioOwner(this), Directory.string(), Title, Kbps, ErrorMessage))
        return false;
    LastRadioRecordingUiUpdateMs = sdl_compat::SDL_GetTicks();
    SetStatus("Radio recording to: " + Directory.string());
    if (pRadioRecordButton) {
        pRadioRecordButton->sText = "Stop REC";
        StyleRadioButton(pRadioRecordButton, true);
    }
    bRadioRowsDirty = true;
    return true;
}

// May be called with no recording running: starting another station and stopping playback both
// call it without asking. The owner value limits the request to this panel's recorder, and the
// button returns to "REC" either way.
void DIDuroPanel::StopRadioRecording()
{
    if (MediaService)
        MediaService->StopRadioRecording(DeckRadioOwner(this));
    if (pRadioRecordButton) {
        pRadioRecordButton->sText = "REC";
        StyleRadioButton(pRadioRecordButton, false);
    }
    bRadioRowsDirty = true;
}

void DIDuroPanel::QueueRadioRecordingSegmentTitle(const std::string& Title)
{
    if (MediaService)
        MediaService->SetRadioRecordingTitle(DeckRadioOwner(this), Title);
}

// RuntimeRadioRecordingsDirectory reads the value at each call, so the new folder applies from the
// next recording on; one already running was started with its own folder. With bPersist false the
// deck state is not marked as changed.
void DIDuroPanel::SetRadioRecordingDirectory(const fs::path& Path, bool bPersist)
{
    RadioRecordingDirectory = Path;
    if (bPersist)
        MarkDeckStateChanged();
    bRadioRowsDirty = true;
}

// ---------------------------------------------------------------------------------------------
// Status line and detail table
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::RefreshRadioDetailRows()
{
    // Without a media service a default snapshot is shown, so the header and the table are still
    // filled.
    const DesktopMediaService::RadioStreamSnapshot Stream =
        MediaService ? MediaService->GetRadioStreamSnapshot() : DesktopMediaService::RadioStreamSnapshot{};
    if (pBrowserHeader) {
        std::string Line = std::string("Radio: ") + DeckRadioStateText(Stream.State);
        // The count is shown only while it matters and a limit is known. A failing stream may read
        // "Radio: Reconnecting | retry 2/5 | timeout", while during playback the title takes the
        // place of the count.
        if (Stream.MaxReconnectAttempts > 0 &&
            (Stream.State == StreamState::Reconnecting || Stream.State == StreamState::Error))
            Line += " | retry " + std::to_string(Stream.ReconnectAttempt) + "/" + std::to_string(Stream.MaxReconnectAttempts);
        if (Stream.State == StreamState::Playing && !Stream.NowPlaying.empty())
            Line += " | " + CutUtf8(Stream.NowPlaying, 80);
        if (!Stream.Error.empty())
            Line += " | " + CutUtf8(Stream.Error, 96);
        pBrowserHeader->sText = Line;
    }
    if (pBrowserList) {
        // The field names in a column sized to the widest of them, the values in the rest.
        pBrowserList->ColumnHeaders[DIVazaduvudListView::ColumnExtension] = "Field";
        pBrowserList->ColumnHeaders[DIVazaduvudListView::ColumnSize] = "Value";
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnName] = false;
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnExtension] = true;
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnDate] = false;
        pBrowserList->ColumnVisible[DIVazaduvudListView::ColumnPermissions] = false;
        // A value (a station, an address, a title) keeps its start and end when cut.
        pBrowserList->ColumnHoldsNames[DIVazaduvudListView::ColumnSize] = true;
        // Rebuilt at every report: the table stays where the wheel left it. Its rows have no
        // paths, so a mark would pass to every row: the table keeps none.
        pBrowserList->ClearMarkedRows(false);
        pBrowserList->SetRowsPreserveView(BuildRadioDetailRows());
    }
    if (pRadioFavouriteButton) {
        // Without a valid selection the button shows the unmarked state.
        const bool bFavourite =
            DeckRadioSelected(*this) && DeckRadioSelected(*this)->bFavourite;
        pRadioFavouriteButton->sText = bFavourite ? "Fav" : "*";
        StyleRadioButton(pRadioFavouriteButton, bFavourite);
    }
}

// Fetches its own snapshots instead of taking the caller's, so the table can be one report ahead
// of the header line built just before. The row order here is the order on screen.
std::vector<DIVazaduvudListView::RowData> DIDuroPanel::BuildRadioDetailRows() const
{
    std::vector<DIVazaduvudListView::RowData> Rows;
    // Label and value go into the extension and size fields, the two that RefreshRadioDetailRows
    // leaves visible as "Field" and "Value". An empty value becomes a dash, so callers pass
    // missing data as an empty text.
    const auto add = [&Rows](const std::string& Label, const std::string& Value) {
        DIVazaduvudListView::RowData Row;
        Row.ExtensionText = Label;
        Row.SizeText = Value.empty() ? std::string("-") : Value;
        Rows.push_back(std::move(Row));
    };
    DesktopMediaService::RadioStreamSnapshot Stream;
    DesktopMediaService::RadioRecordingSnapshot Recording;
    if (MediaService) {
        Stream = MediaService->GetRadioStreamSnapshot();
        Recording = MediaService->GetRadioRecordingSnapshot();
    }

    add("State", DeckRadioStateText(Stream.State));
    if (Stream.MaxReconnectAttempts > 0)
        add("Retries", std::to_string(Stream.ReconnectAttempt) + " / " + std::to_string(Stream.MaxReconnectAttempts));
    // These rows describe the selected station, the ones below describe the stream; the two differ
    // when the selection has moved since playback began.
    if (const DIDuroRadioStation* Selected = DeckRadioSelected(*this)) {
        const DIDuroRadioStation& Station = *Selected;
        add("Station", Station.Name);
        add("URL", Station.Url);
        add("Genre", Station.Genre);
        add("Homepage", Station.Homepage);
        add("Favourite", Station.bFavourite ? "yes" : "no");
        add("Last played", Station.LastPlayedTimestamp);
    }
    add("Now playing", Stream.NowPlaying);
    add("Metadata time", Stream.LastMetadataTime);
    add("Codec", Stream.Codec);
    add("Format", Stream.Format);
    // Without a decoder rate the raw ICY text is shown, or a dash. The 160 that ParseBitrateKbps
    // falls back to is meant for the recorder and does not appear here.
    add("Bitrate", Stream.BitRate > 0 ? std::to_string(Stream.BitRate / 1000) + " kbps" : Stream.IcyBitrate);
    add("Sample rate", Stream.SampleRate > 0 ? std::to_string(Stream.SampleRate) + " Hz" : std::string());
    add("Channels", Stream.Channels > 0 ? std::to_string(Stream.Channels) : std::string());
    add("ICY bitrate", Stream.IcyBitrate);
    add("ICY sample rate", Stream.IcySampleRate);
    add("ICY name", Stream.IcyName);
    add("ICY genre", Stream.IcyGenre);
    add("ICY URL", Stream.IcyUrl);
    add("ICY public", Stream.IcyPublic);
    add("ICY notice 1", Stream.IcyNotice1);
    add("ICY notice 2", Stream.IcyNotice2);
    add("Content type", Stream.ContentType);
    add("Record path", RuntimeRadioRecordingsDirectory().string());
    if (!Stream.Error.empty())
        add("Error", Stream.Error);

    std::string RecordingText;
    if (Recording.Active) {
        RecordingText = "OGG";
        if (Recording.BitrateKbps > 0)
            RecordingText += " " + std::to_string(Recording.BitrateKbps) + " kbps";
        const std::uint64_t Now = sdl_compat::SDL_GetTicks();
        // The ticks are unsigned, so a start time later than Now would wrap to a huge number; it
        // reads as 0 instead, as does an unset start. Started at 10000 and read at 73500, the
        // recording shows 63 seconds.
        const std::uint64_t Elapsed = Recording.StartedMs == 0 || Now < Recording.StartedMs
                                          ? 0
                                          : (Now - Recording.StartedMs) / 1000;
        RecordingText += "  " + gldeckpanel_detail::FormatDurationSeconds(static_cast<double>(Elapsed));
        if (Recording.DataBytes > 0)
            RecordingText += "  " + gldeckpanel_detail::FormatTrackSize(Recording.DataBytes);
        if (Recording.SegmentIndex > 0)
            RecordingText += "  segment " + std::to_string(Recording.SegmentIndex);
    } else {
        // After a recording has ended, the path that the service still reports tells where it was
        // saved.
        RecordingText = Recording.Path.empty() ? std::string("idle") : "saved: " + Recording.Path;
    }
    add("Recording", RecordingText);
    if (Recording.Active) {
        // Until the recorder has a current title, the pending one is shown.
        add("Track title", Recording.CurrentTitle.empty() ? Recording.PendingTitle : Recording.CurrentTitle);
        add("Recording file", Recording.Path);
    }
    if (!Recording.Error.empty())
        add("Recording error", Recording.Error);
    bool bFirst = true;
    for (const std::string& Entry : RadioTitleHistory) {
        // Only the newest title carries the label; the older ones follow below it with an empty
        // field name, so they read as one group.
        add(bFirst ? "History" : "", Entry);
        bFirst = false;
    }
    return Rows;
}
