// The deck's state file "diduro-state.json" (version 7) beside one M3U8 file per playlist:
// serialising, the debounced save, the start-up load with its upgrade of older files, applying
// and clearing, the hand-over to the application's project save, and the migration of the
// panel's saved widget state.
//
// The state file is outside data: every value is clamped or defaulted by its type, a file that
// cannot be parsed or is not an object is moved aside and the playlists are read from their own
// files, and the file is written atomically, so neither a damaged file nor a crash during a
// save leaves empty default playlists written over the user's.
#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "commander/divazaduvudops.h"
#include "core/app_base.h"
#include "core/core.h"
#include "deck_ui/gldeckpanel.h"
#include "deck_ui/gldeckpanel_text.h"
#include "platform/sdl_compat_keys.h"
#include "services/json_file_utils.h"
#include "services/printable_text.h"
#include "widgets/glslider.h"

namespace {

namespace fs = std::filesystem;
using json = nlohmann::json;

// This number goes into the state file and, in MigrateExtraState, into the widget state.
// LoadRuntimeState and ApplyProjectState compare the loaded version with a literal 6, so raising
// the number means looking at those tests too.
constexpr int kRuntimeProjectStateVersion = 7;
// ApplyProjectState resizes the favourites to this count: a stored list of one gains an empty
// path, and a list of five loses its last three.
constexpr std::size_t kFavouriteSlotCount = 2;
constexpr double kStateDeleteConfirmToggleWidthPx = 160.0;
// The two weights add up to 1.0, and this one doubles as the x position where the panes meet in
// FixMainPaneSplitWeights, so change them together.
constexpr double kStatePlaylistPaneWeight = 0.53;
constexpr double kStateBrowserPaneWeight = 0.47;

// A value of the expected kind, else the fallback: a wrong-typed scalar takes its default.
bool DeckStateBool(const json& J, const char* Key, bool Fallback)
{
    // On a json value that is not an object, find returns end(), so the readers here need no
    // separate check for that.
    const auto It = J.find(Key);
    return It != J.end() && It->is_boolean() ? It->get<bool>() : Fallback;
}
double DeckStateNumber(const json& J, const char* Key, double Fallback)
{
    const auto It = J.find(Key);
    if (It == J.end() || !It->is_number())
        return Fallback;
    const double V = It->get<double>();
    // A json value built in memory can hold NaN or infinity. Stopping them here lets the callers
    // clamp the result without a check of their own.
    return std::isfinite(V) ? V : Fallback;
}
// Integers and floating numbers stand for one another; a number outside int is clamped.
int DeckStateInt(const json& J, const char* Key, int Fallback)
{
    const double V = DeckStateNumber(J, Key, double(Fallback));
    // The clamp comes before the conversion because converting a double outside int's range is
    // undefined. 2.9 gives 2, -2.9 gives -2 and 1e12 gives 2147483647.
    return int(std::clamp(std::trunc(V), -2147483648.0, 2147483647.0));
}
std::string DeckStateString(const json& J, const char* Key, const std::string& Fallback)
{
    const auto It = J.find(Key);
    return It != J.end() && It->is_string() ? It->get<std::string>() : Fallback;
}

bool DeckPathExists(const fs::path& Path)
{
    std::error_code Error;
    return fs::exists(Path, Error); // a status that cannot be read counts as missing
}

// Five numbers (non-numbers as 0), or nothing for any other shape.
bool DeckStateFractions(const json& J, const char* Key, std::array<double, 5>& Out)
{
    // Out is not written until the shape has been accepted, so after a false return it still holds
    // what the caller had in it.
    const auto It = J.find(Key);
    if (It == J.end() || !It->is_array() || It->size() != 5)
        return false;
    for (std::size_t i = 0; i < 5; ++i) {
        const json& V = (*It)[i];
        const double D = V.is_number() ? V.get<double>() : 0.0;
        Out[i] = std::isfinite(D) ? D : 0.0;
    }
    return true;
}

json DeckFractionsJson(const DIVazaduvudListView* List)
{
    // Without a list the result is an empty array. DeckStateFractions rejects that on the next
    // load because it wants five entries, so the list then keeps the columns it has.
    json Out = json::array();
    if (List)
        for (double F : List->GetColumnFractions())
            Out.push_back(F);
    return Out;
}

// Depth first over every object value and array element.
template <typename Fn>
void DeckWalkJson(json& Node, const Fn& Visit)
{
    if (Node.is_object()) {
        // The visitor runs before the members are iterated, so it may add or erase keys of its own
        // object without upsetting the loop, and the walk then also covers what it added. It must
        // not change an ancestor, whose loop is still running.
        Visit(Node);
        for (auto& [Key, Value] : Node.items())
            DeckWalkJson(Value, Visit);
    } else if (Node.is_array()) {
        for (json& Element : Node)
            DeckWalkJson(Element, Visit);
    }
}

int DeckNodeInt(const json& Node, const char* Key)
{
    // A missing or wrong-typed value reads as -1, which matches none of the ids and keys the two
    // fix-ups look for.
    return DeckStateInt(Node, Key, -1);
}

void FixDeleteConfirmToggleWidth(json& Node)
{
    DeckWalkJson(Node, [](json& Object) {
        if (DeckNodeInt(Object, "id") != 18011)
            return;
        // Indexing creates the member as null when it is missing, and the test below turns null or
        // any other kind into an object. Widths stored under other keys are kept.
        json& Fixed = Object["auto_layout_fixed_px"];
        if (!Fixed.is_object())
            Fixed = json::object();
        Fixed["3"] = kStateDeleteConfirmToggleWidthPx;
    });
}

void FixMainPaneSplitWeights(json& Node)
{
    DeckWalkJson(Node, [](json& Object) {
        if (DeckNodeInt(Object, "id") != 18002)
            return;
        json& Weights = Object["auto_layout_weights"];
        if (!Weights.is_object())
            Weights = json::object();
        Weights["1"] = kStatePlaylistPaneWeight;
        Weights["2"] = kStateBrowserPaneWeight;
        // Panes 1 and 2 lose their fixed pixel entries, so the migrated state describes them by
        // weight alone. Fixed entries of other children stay.
        if (auto Fixed = Object.find("auto_layout_fixed_px"); Fixed != Object.end() && Fixed->is_object()) {
            Fixed->erase("1");
            Fixed->erase("2");
        }
        if (auto Children = Object.find("children"); Children != Object.end() && Children->is_array())
            for (json& Child : *Children) {
                // Outside data may hold anything in this array: a child without an object under
                // "state" is passed over, and nothing is created for it.
                if (!Child.is_object())
                    continue;
                auto State = Child.find("state");
                if (State == Child.end() || !State->is_object())
                    continue;
                const int Key = DeckNodeInt(Child, "key");
                // The stored extents have to agree with the weights written above: pane 1 runs
                // from 0.0 to 0.53 and pane 2 from 0.53 to 1.0, with no gap or overlap.
                if (Key == 1)
                    (*State)["sx1"] = 0.0, (*State)["sx2"] = kStatePlaylistPaneWeight;
                else if (Key == 2)
                    (*State)["sx1"] = kStatePlaylistPaneWeight, (*State)["sx2"] = 1.0;
            }
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Serialising and saving
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::SerializeProjectState(json& j) const
{
    j = json::object();
    j["project_state_version"] = kRuntimeProjectStateVersion;
    // The same index is written again below as "current_playlist". On load, this one selects the
    // active playlist, while the other goes to the playback session with the track to restore.
    j["active_playlist"] = PlaylistManager.ActiveIndex;
    j["shuffle_play"] = bShufflePlay;
    j["loop_playlist"] = bLoopPlaylist;
    j["playlist_full_path"] = bPlaylistShowFullPath;
    j["delete_confirmation"] = bDeleteConfirmationEnabled;
    j["resume_playback"] = PlaybackSession.ResumeOnStartup;
    j["playlist_button_theme"] = int(PlaylistTheme);
    j["browser_directory"] = BrowserDirectory.string();

    // The volume comes from the playback snapshot when there is one, else from the slider, else it
    // is 1.0. The position is the session's last one unless the snapshot reports playing, so a
    // stopped deck does not lose its resume point.
    double Volume = pVolumeSlider ? pVolumeSlider->Value : 1.0;
    double Position = PlaybackSession.LastPosition;
    bool Playing = false, Paused = false;
    double Current = 0.0, Duration = 0.0, ServiceVolume = 0.0;
    if (GetPlaybackSnapshot(Playing, Paused, Current, Duration, ServiceVolume)) {
        Volume = ServiceVolume;
        if (Playing)
            Position = Current;
    }
    // NaN passes through std::clamp unchanged and JSON has no form for it, so it is replaced by 0
    // first. The range 0 to 1.5 is the one ApplyProjectState accepts.
    j["volume"] = std::isfinite(Volume) ? std::clamp(Volume, 0.0, 1.5) : 0.0;
    j["muted"] = bMuted;
    j["volume_before_mute"] = std::isfinite(VolumeBeforeMute) ? std::clamp(VolumeBeforeMute, 0.0, 1.5) : 0.0;
    j["equalizer_enabled"] = bEqualizerEnabled;
    j["equalizer_bands_db"] = EqualizerBandGainsDb;
    j["current_playlist"] = PlaylistManager.ActiveIndex;

    const DIDuroPlaylist* Active =
        PlaylistManager.ActiveIndex >= 0 && PlaylistManager.ActiveIndex < int(PlaylistManager.Playlists.size())
            ? &PlaylistManager.Playlists[std::size_t(PlaylistManager.ActiveIndex)]
            : nullptr;
    // The playing row wins over the selected one. With nothing playing and row 4 selected in the
    // active playlist, 4 is stored; with no active playlist either, -1.
    const int Track = PlayingPlaylistIndex >= 0 ? PlayingPlaylistIndex : (Active ? Active->SelectedIndex : -1);
    j["current_track"] = Track;
    j["playback_position_sec"] = std::isfinite(Position) && Position > 0.0 ? Position : 0.0;
    // The row can lie outside the active playlist, so the path is written only after a range
    // check. When the key is absent, loading passes an empty path to the session.
    if (Active && Track >= 0 && Track < int(Active->Tracks.size()))
        j["current_track_path"] = Active->Tracks[std::size_t(Track)].FullPath;

    json Favourites = json::array();
    for (const fs::path& Path : FavouritePaths)
        Favourites.push_back(Path.string());
    j["favourites"] = Favourites;
    // Tracks are not stored here, only each list's name, selection and file path. The state is
    // therefore complete only together with the M3U8 files that SaveRuntimeState writes before it.
    json Lists = json::array();
    for (const DIDuroPlaylist& Playlist : PlaylistManager.Playlists)
        Lists.push_back({{"name", Playlist.Name},
                         {"selected_index", Playlist.SelectedIndex},
                         {"m3u8", PlaylistPathForName(Playlist.Name).string()}});
    j["playlists"] = Lists;
    j["playlist_column_fractions"] = DeckFractionsJson(pPlaylistList);
    j["browser_column_fractions"] = DeckFractionsJson(pBrowserList);
}

bool DIDuroPanel::SaveRuntimeState(std::string* ErrorMessage) const
{
    std::error_code Error;
    fs::create_directories(RuntimePlaylistDirectory(), Error);
    // An error from creating the directory is forgiven when the directory is there all the same;
    // the second call reuses Error, so nothing throws.
    if (Error && !fs::is_directory(RuntimePlaylistDirectory(), Error)) {
        if (ErrorMessage)
            *ErrorMessage = "Failed to create DIDuro runtime playlist directory.";
        return false;
    }
    // One failing file does not stop the others; each is logged, the first is the answer.
    std::string PlaylistError;
    for (const DIDuroPlaylist& Playlist : PlaylistManager.Playlists) {
        // This string hides the error_code of the same name above and starts empty for each
        // playlist, so one list's message cannot be taken for another's.
        std::string Error;
        if (SavePlaylistM3U8(Playlist, PlaylistPathForName(Playlist.Name), &Error))
            continue;
        Error = tarvik_text::VisibleControls(Error);
        Core::Info("(WW) DIDuro: playlist '%s' not saved whole, its tracks stay listed for this run: %s\n",
                   tarvik_text::VisibleControls(Playlist.Name).c_str(), Error.c_str());
        if (PlaylistError.empty())
            PlaylistError = Error;
    }
    // LoadRuntimeState sets HeldStateFile when a damaged file could not be moved aside. The
    // playlists above are still written, but the state file is left alone so its content can be
    // recovered. The path is compared, so a state file at another location is not held back.
    if (!HeldStateFile.empty() && HeldStateFile == RuntimeStateFile()) {
        if (ErrorMessage)
            *ErrorMessage = "The damaged DIDuro runtime state file could not be moved aside.";
        return false;
    }
    json State;
    SerializeProjectState(State);
    // Sorted keys, two-space indent, invalid UTF-8 as U+FFFD, one "\n"; atomically, so a
    // crash during the save leaves the previous file whole.
    if (!tarvik_io::WriteJsonAtomically(RuntimeStateFile().string(), State)) {
        if (ErrorMessage)
            *ErrorMessage = "Failed to open DIDuro runtime state file.";
        return false;
    }
    // Playlist failures are answered only now, after the state file is written. A false return
    // therefore does not mean that nothing was saved.
    if (!PlaylistError.empty()) {
        if (ErrorMessage)
            *ErrorMessage = PlaylistError;
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Loading and applying
// ---------------------------------------------------------------------------------------------

bool DIDuroPanel::LoadRuntimeState(std::string* ErrorMessage)
{
    // False is returned only when the file exists but cannot be opened. A damaged file still gives
    // true, with the playlists read from their own files and ErrorMessage filled, so a caller that
    // wants to report damage has to look at the message as well.
    const fs::path StateFile = RuntimeStateFile();
    json State;
    bool bHaveState = false;
    if (DeckPathExists(StateFile)) {
        std::ifstream In(StateFile, std::ios::binary);
        if (!In) {
            if (ErrorMessage)
                *ErrorMessage = "Failed to open DIDuro runtime state file.";
            return false;
        }
        const std::string Text((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        // The stream is closed before the file may be moved aside below, since Windows can refuse
        // to rename a file that is still open.
        In.close();
        // With exceptions turned off, a syntax error gives a discarded value instead of a throw.
        // That value is not an object, so one test catches both broken text and valid JSON of
        // another kind, such as an array.
        State = json::parse(Text, nullptr, false);
        if (State.is_object()) {
            bHaveState = true;
        } else {
            // Kept aside, and the playlists come from their own files as on a first start:
            // running on the empty defaults would write them over the user's lists.
            const char* What = State.is_discarded() ? "not valid JSON" : "not a JSON object";
            std::string MoveError;
            const std::string Aside = tarvik_io::MoveFileAside(StateFile.string(), MoveError);
            if (!Aside.empty()) {
                Core::Info("(WW) DIDuro: the state file '%s' is %s; kept as '%s'\n", StateFile.c_str(), What,
                           Aside.c_str());
            } else {
                // From here on SaveRuntimeState refuses to write this path, which keeps the
                // damaged file from being overwritten during this run.
                HeldStateFile = StateFile;
                Core::Info("(WW) DIDuro: the state file '%s' is %s and cannot be moved aside (%s); this run "
                           "leaves it as it is\n",
                           StateFile.c_str(), What, MoveError.c_str());
            }
            if (ErrorMessage)
                *ErrorMessage = State.is_discarded() ? "The DIDuro runtime state file is not valid JSON."
                                                     : "The DIDuro runtime state file is not an object.";
        }
    }

    if (!bHaveState) {
        for (DIDuroPlaylist& Playlist : PlaylistManager.Playlists) {
            const fs::path Path = PlaylistPathForName(Playlist.Name);
            LoadPlaylistM3U8(Playlist, DeckPathExists(Path) ? Path : LegacyPlaylistPathForName(Playlist.Name));
        }
        const bool bAdded = SyncPlaylistFilesFromDirectory();
        RefreshTabs();
        RefreshPlaylistRows(true);
        // A state file is written at once only if the directory scan added playlists; otherwise a
        // start without usable state leaves the disk as it was.
        if (bAdded)
            SaveRuntimeState(nullptr);
        return true;
    }

    // A file without a version number counts as version 1, so it is rewritten in the current form
    // below.
    LoadedProjectStateVersion = DeckStateInt(State, "project_state_version", 1);
    const int Version = LoadedProjectStateVersion;
    const auto Stored = State.find("playlists");
    // The count is taken before applying, for the comparison afterwards. If the file lists 3
    // playlists and the deck ends up with 4, the state is saved again. Without a stored array the
    // present count stands in, so only lists gained while applying cause that save.
    const std::size_t StoredCount =
        Stored != State.end() && Stored->is_array() ? Stored->size() : PlaylistManager.Playlists.size();
    ApplyProjectState(State);
    if (Version <= 6 || PlaylistManager.Playlists.size() != StoredCount)
        SaveRuntimeState(nullptr);
    return true;
}

void DIDuroPanel::ApplyProjectState(const json& j)
{
    if (!j.is_object())
        return;
    struct SuppressGuard
    {
        // The destructor sets the flag to false rather than to its earlier value, so a caller that
        // had raised it finds it lowered after ApplyProjectState returns.
        bool& Flag;
        ~SuppressGuard() { Flag = false; } // also when something below throws
    } Guard{bSuppressAutoSave};
    LoadedProjectStateVersion = DeckStateInt(j, "project_state_version", 1);
    // While this is raised, FlushDeckStateSave and AutoSaveProjectState return at once, so neither
    // can write a half-applied state.
    bSuppressAutoSave = true;
    BrowserReturnSelectionByDirectory.clear();

    if (const auto It = j.find("favourites"); It != j.end() && It->is_array()) {
        FavouritePaths.clear();
        // An entry that is not a string becomes an empty path instead of being skipped, so the
        // favourites after it keep their slots.
        for (const json& Element : *It)
            FavouritePaths.emplace_back(Element.is_string() ? Element.get<std::string>() : std::string());
    }
    FavouritePaths.resize(kFavouriteSlotCount);

    std::set<std::string> Named;
    if (const auto It = j.find("playlists"); It != j.end() && It->is_array()) {
        for (const json& Element : *It) {
            if (!Element.is_object())
                continue;
            const std::string Name = DeckStateString(Element, "name", "");
            if (Name.empty())
                continue;
            Named.insert(Name);
            DIDuroPlaylist& Playlist = PlaylistManager.EnsurePlaylist(Name);
            // The path is taken from "m3u8", else from "m3u", else it is derived from the name.
            // The two checks below then replace a path that does not exist, and the legacy file is
            // tried only when the missing one ends in ".m3u8".
            fs::path File = DeckStateString(Element, "m3u8",
                                            DeckStateString(Element, "m3u", PlaylistPathForName(Name).string()));
            if (!DeckPathExists(File) && File.extension() == ".m3u8")
                File = LegacyPlaylistPathForName(Name);
            // A file named elsewhere that is not there (a state file from another machine or
            // account): the playlist's own file, which the next save writes, is read instead,
            // so the save does not replace it with an empty list.
            if (!DeckPathExists(File))
                File = PlaylistPathForName(Name);
            LoadPlaylistM3U8(Playlist, File);
            const int Selected = DeckStateInt(Element, "selected_index", Playlist.SelectedIndex);
            // The clamp has to follow the load, because it needs the track count. With 3 tracks a
            // stored 9 becomes 2; with none, both bounds are -1 and nothing is selected.
            Playlist.SelectedIndex = std::clamp(Selected, -1, int(Playlist.Tracks.size()) - 1);
        }
    }
    // A playlist the file does not name keeps what it holds; its own file, when there is
    // one, is read as on a first start, so the rewrite below does not empty it.
    for (DIDuroPlaylist& Playlist : PlaylistManager.Playlists) {
        if (Named.count(Playlist.Name) || !Playlist.Tracks.empty())
            continue;
        const fs::path Own = PlaylistPathForName(Playlist.Name);
        const fs::path Legacy = LegacyPlaylistPathForName(Playlist.Name);
        if (DeckPathExists(Own) || DeckPathExists(Legacy))
            LoadPlaylistM3U8(Playlist, DeckPathExists(Own) ? Own : Legacy);
    }
    SyncPlaylistFilesFromDirectory();

    bShufflePlay = DeckStateBool(j, "shuffle_play", bShufflePlay);
    bLoopPlaylist = DeckStateBool(j, "loop_playlist", bLoopPlaylist);
    PlaybackSession.ResumeOnStartup = DeckStateBool(j, "resume_playback", PlaybackSession.ResumeOnStartup);
    const int Theme = DeckStateInt(j, "playlist_button_theme", int(PlaylistTheme));
    // A number outside the known themes falls back to the classic one, while a missing key keeps
    // the current theme through the default above.
    PlaylistTheme = Theme >= 0 && Theme < PlaylistButtonThemeCount ? PlaylistButtonTheme(Theme)
                                                                   : PlaylistButtonThemeClassic;
    // A value stored by version 6 or older is ignored, so such files start with the full path
    // switched off.
    bPlaylistShowFullPath = LoadedProjectStateVersion > 6 && DeckStateBool(j, "playlist_full_path", false);
    bDeleteConfirmationEnabled = DeckStateBool(j, "delete_confirmation", bDeleteConfirmationEnabled);
    VolumeBeforeMute = std::clamp(DeckStateNumber(j, "volume_before_mute", VolumeBeforeMute), 0.0, 1.5);

    double DefaultVolume = pVolumeSlider ? pVolumeSlider->Value : 1.0;
    bool Playing = false, Paused = false;
    double Current = 0.0, Duration = 0.0, ServiceVolume = 0.0;
    if (GetPlaybackSnapshot(Playing, Paused, Current, Duration, ServiceVolume))
        DefaultVolume = ServiceVolume;
    const double Volume = std::clamp(DeckStateNumber(j, "volume", DefaultVolume), 0.0, 1.5);
    // A file without "muted" counts as muted when its volume is 0, so Volume has to be worked out
    // first.
    bMuted = DeckStateBool(j, "muted", Volume <= 0.0);
    bEqualizerEnabled = DeckStateBool(j, "equalizer_enabled", true);

    // The bands are cleared first because the stored array may be shorter than the equalizer:
    // bands it does not reach stay at 0 dB, and surplus entries are ignored.
    EqualizerBandGainsDb.fill(0.0);
    if (const auto It = j.find("equalizer_bands_db"); It != j.end() && It->is_array())
        for (std::size_t Band = 0; Band < EqualizerBandGainsDb.size() && Band < It->size(); ++Band) {
            const json& V = (*It)[Band];
            const double Gain = V.is_number() ? V.get<double>() : 0.0;
            // Gains snap to half-decibel steps and are then limited: 3.3 doubles to 6.6, rounds to
            // 7 and gives 3.5, while 40 ends at 18.
            EqualizerBandGainsDb[Band] = std::isfinite(Gain) ? std::clamp(std::round(2.0 * Gain) / 2.0, -18.0, 18.0) : 0.0;
        }

    PlaybackSession.SetLastPositionSeconds(DeckStateNumber(j, "playback_position_sec", 0.0));
    PlaybackSession.SetRestoredTrack(DeckStateInt(j, "current_playlist", -1), DeckStateInt(j, "current_track", -1),
                                     DeckStateString(j, "current_track_path", ""));

    const std::string Browser = DeckStateString(j, "browser_directory", "");
    std::error_code Error;
    // A stored folder that is gone or cannot be examined is dropped, and the browser stays where
    // it is.
    if (!Browser.empty() && fs::is_directory(Browser, Error))
        BrowserDirectory = DIVazaduvudCanonicalizePath(Browser);

    // Counted after the directory sync, so playlists it added can be the active one. With 3
    // playlists a stored 7 becomes 2; the inner max keeps the clamp's bounds in order when there
    // are none.
    const int Count = int(PlaylistManager.Playlists.size());
    PlaylistManager.ActiveIndex = std::clamp(DeckStateInt(j, "active_playlist", PlaylistManager.ActiveIndex), 0,
                                             std::max(Count - 1, 0));

    std::array<double, 5> Fractions{};
    if (pBrowserList && DeckStateFractions(j, "browser_column_fractions", Fractions))
        pBrowserList->SetColumnFractions(Fractions);
    // The stored playlist columns are read, then the display-mode refresh below gives the
    // list its own fractions, as every change of the display mode does.
    if (pPlaylistList && DeckStateFractions(j, "playlist_column_fractions", Fractions))
        pPlaylistList->SetColumnFractions(Fractions);

    UpdatePlaylistDisplayMode();
    UpdateDeleteConfirmationToggle();
    ApplyEqualizerStateToPanel();
    RefreshPlaylistButtonStyles();
    RefreshTabs();
    RefreshFavouriteButtons();
    RefreshPlaylistRows(true);
    RefreshBrowserRows();
    UpdatePlaybackModeButtons();
    SetVolume(Volume, true, false);
    // Restoring comes after the playlists, rows and volume are in place, since the session holds
    // only indexes, a path and a position that refer to them.
    RestorePlaybackSession();
    EnsureKeyboardPaneFocus();
}

void DIDuroPanel::ClearProjectState()
{
    bSuppressAutoSave = true;
    BrowserReturnSelectionByDirectory.clear();
    // The whole manager is replaced, so no reference or pointer into the old playlists may be used
    // after this. The refreshes below bring the tabs and rows in line.
    PlaylistManager = DIDuroPlaylistManager();
    // The slots are refilled to kFavouriteSlotCount, the first with the folder being browsed and
    // the second empty.
    FavouritePaths = {BrowserDirectory, fs::path()};
    bEqualizerEnabled = true;
    bPlaylistShowFullPath = false;
    bDeleteConfirmationEnabled = true;
    PlaylistTheme = PlaylistButtonThemeClassic;
    EqualizerBandGainsDb.fill(0.0);
    PlaybackSession.Reset();
    UpdatePlaylistDisplayMode();
    UpdateDeleteConfirmationToggle();
    ApplyEqualizerStateToPanel();
    RefreshPlaylistButtonStyles();
    RefreshTabs();
    RefreshFavouriteButtons();
    RefreshPlaylistRows(true);
    // Suppression ends before the change is marked, so that a flush following the mark is not
    // turned away. No guard object lowers the flag here, so an early return added above would
    // leave saving switched off.
    bSuppressAutoSave = false;
    MarkDeckStateChanged();
}

// ---------------------------------------------------------------------------------------------
// The debounced save and the project hand-over
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::FlushDeckStateSave(bool bForce)
{
    // The pending mark is left standing while saving is suppressed, so the save is put off rather
    // than lost. bForce skips the waiting time below, but not this test.
    if (!bDeckStateSavePending || bSuppressAutoSave)
        return;
    if (!bForce && sdl_compat::SDL_GetTicks() < DeckStateSaveDueMs)
        return;
    // Cleared before saving, so a change marked during the save stays pending. A failed save is
    // shown in the status and not scheduled again here.
    bDeckStateSavePending = false;
    DeckStateSaveDueMs = 0;
    std::string Error;
    if (!SaveRuntimeState(&Error) && !Error.empty())
        SetStatus("DIDuro runtime save failed: " + Error);
    // The project save runs even when the runtime save failed, as the two are independent.
    AutoSaveProjectState();
}

void DIDuroPanel::AutoSaveProjectState()
{
    if (bSuppressAutoSave || !p || !p->pApp)
        return;
    std::string Error;
    if (!p->pApp->SaveProjectState(&Error) && !Error.empty())
        SetStatus("DIDuro autosave failed: " + Error);
}

// ---------------------------------------------------------------------------------------------
// Widget state
// ---------------------------------------------------------------------------------------------

void DIDuroPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLPanel::ApplyState(j, ApplyChild);
    // The deck's own layout is applied after the base class has restored the saved one, so it has
    // the last word over stored widths.
    ApplyPlaylistHeaderLayout();
    ApplyBrowserLayout();
    UpdateDeleteConfirmationToggle();
    ApplyEqualizerStateToPanel();
}

bool DIDuroPanel::MigrateExtraState(json& j, int SavedVersion) const
{
    // State at version 7 or later goes to the base class. Older state takes the two fix-ups
    // instead, and the base class is not asked.
    if (SavedVersion >= kRuntimeProjectStateVersion)
        return GLPanel::MigrateExtraState(j, SavedVersion);
    FixDeleteConfirmToggleWidth(j);
    FixMainPaneSplitWeights(j);
    // The new version is stamped last, once both fix-ups have run, so the state no longer passes
    // for an older one.
    j["state_version"] = kRuntimeProjectStateVersion;
    return true;
}
