/*
 * Loads and saves the radio station list as JSON, and derives a file name for a recording from a
 * station name. A failed load leaves a mark made of the path and a copy of the stations held at
 * that moment. Saving compares against this mark, so an unreadable database stays untouched while
 * the list is unchanged and is moved aside once it differs. Built-in stations stand in when the
 * database does not exist or its array holds no usable station.
 */
#include "deck/diduro_radio.h"

#include <fstream>

#include <nlohmann/json.hpp>

#include "deck/diduro_playlist_storage.h"
#include "services/json_file_utils.h"

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

void SetStationError(std::string* ErrorMessage, std::string Text)
{
    if (ErrorMessage != nullptr)
        *ErrorMessage = std::move(Text);
}

// Stream and homepage addresses as the stations publish them; not checked by any test.
std::vector<DIDuroRadioStation> DefaultRadioStations()
{
    return {
        {"SomaFM Live", "https://ice1.somafm.com/live-128-mp3", "Eclectic", "https://somafm.com/live/", true, ""},
        {"SomaFM Left Coast 70s", "https://ice1.somafm.com/seventies-128-mp3", "70s", "https://somafm.com/seventies/",
         false, ""},
        {"SomaFM The Trip", "https://ice1.somafm.com/thetrip-128-mp3", "Electronic", "https://somafm.com/thetrip/", false,
         ""},
        {"SomaFM Fluid", "https://ice1.somafm.com/fluid-128-mp3", "Instrumental", "https://somafm.com/fluid/", false, ""},
        {"SomaFM Groove Salad", "https://ice1.somafm.com/groovesalad-128-mp3", "Downtempo",
         "https://somafm.com/groovesalad/", false, ""},
        {"SomaFM Drone Zone", "https://ice1.somafm.com/dronezone-128-mp3", "Ambient", "https://somafm.com/dronezone/",
         false, ""},
        {"SomaFM Secret Agent", "https://ice1.somafm.com/secretagent-128-mp3", "Lounge",
         "https://somafm.com/secretagent/", false, ""},
        {"SomaFM Beat Blender", "https://ice1.somafm.com/beatblender-128-mp3", "Electronic",
         "https://somafm.com/beatblender/", false, ""},
        {"Radio Paradise Main Mix", "https://stream.radioparadise.com/mp3-192", "Eclectic", "https://radioparadise.com/",
         false, ""},
        {"KEXP 90.3 FM", "https://kexp-mp3-128.streamguys1.com/kexp128.mp3", "Alternative", "https://www.kexp.org/",
         false, ""},
        {"WFMU Freeform", "https://stream0.wfmu.org/freeform-128k", "Freeform", "https://wfmu.org/", false, ""},
        {"NTS Radio 1", "https://stream-relay-geo.ntslive.net/stream", "Eclectic", "https://www.nts.live/", false, ""},
    };
}

// A member of its own type or absent; another type throws the reader's type error.
template <typename T> T Member(const json& Object, const char* Name, T Default)
{
    // A null value also counts as another type. The exception ends the whole load, not just the
    // entry: "name": 5 in one station makes Load fail.
    const auto It = Object.find(Name);
    return It == Object.end() ? Default : It->get<T>();
}

} // namespace

bool DIDuroRadioStationStore::Load(const fs::path& Path, std::string* ErrorMessage)
{
    Stations.clear();
    bLoadFailed = false;
    // Takes its copy of Stations when it is called, so entries read before the failure are part of
    // it: an error in the third station leaves the first two in the list and in the copy.
    const auto Fail = [&](std::string Text) {
        SetStationError(ErrorMessage, std::move(Text));
        bLoadFailed = true;
        FailedPath = Path;
        FailedStations = Stations;
        return false;
    };

    std::error_code Error;
    const fs::file_status Status = fs::status(Path, Error);
    // Tested before Error, because the status call may set an error for a missing file as well,
    // and a missing file is a normal first start.
    if (Status.type() == fs::file_type::not_found) {
        Stations = DefaultRadioStations();
        return true;
    }
    if (Error)
        return Fail("Failed to open radio station database.");
    std::ifstream In(Path, std::ios::binary);
    if (!In)
        return Fail("Failed to open radio station database.");

    try {
        json Root;
        In >> Root; // one value; text after it is ignored
        // Two shapes are accepted: a bare array of stations, or an object with the array under
        // "stations".
        const json* Array = &Root;
        if (Root.is_object()) {
            const auto It = Root.find("stations");
            Array = It == Root.end() ? nullptr : &*It;
        }
        if (Array == nullptr || !Array->is_array())
            return true;
        for (const json& Entry : *Array) {
            if (!Entry.is_object())
                continue;
            DIDuroRadioStation Station;
            Station.Name = Member<std::string>(Entry, "name", "");
            Station.Url = Member<std::string>(Entry, "url", "");
            Station.Genre = Member<std::string>(Entry, "genre", "");
            Station.Homepage = Member<std::string>(Entry, "homepage", "");
            Station.bFavourite = Member<bool>(Entry, "favourite", false);
            Station.LastPlayedTimestamp = Member<std::string>(Entry, "last_played", "");
            // The address is the one member a station cannot do without; a missing name is
            // replaced by the address below.
            if (Station.Url.empty())
                continue;
            if (Station.Name.empty())
                Station.Name = Station.Url;
            Stations.push_back(std::move(Station));
        }
    } catch (const json::exception& Exception) {
        // Covers malformed text, an empty file included, as well as members of the wrong type.
        return Fail(Exception.what());
    }
    // An empty array lands here too, so a list saved with no stations comes back as the built-in
    // ones.
    if (Stations.empty())
        Stations = DefaultRadioStations();
    return true;
}

bool DIDuroRadioStationStore::Save(const fs::path& Path, std::string* ErrorMessage) const
{
    std::error_code Error;
    // A bare file name has an empty parent, and there is no folder to create for it.
    if (!Path.parent_path().empty()) {
        fs::create_directories(Path.parent_path(), Error);
        if (Error) {
            SetStationError(ErrorMessage, "Failed to create radio station directory.");
            return false;
        }
    }
    const std::string Target = Path.string();
    // The guard applies to the path that failed; saving to another path goes straight to the
    // write.
    if (bLoadFailed && Path == FailedPath) {
        // The file could not be read: keep it until the user has changed the list, then keep
        // it aside rather than write over it.
        if (Stations == FailedStations)
            return true;
        // Looks at the link itself rather than its target, so a dangling symbolic link still
        // counts as existing and is moved aside. If the file has vanished meanwhile, there is
        // nothing to move.
        const fs::file_status Status = fs::symlink_status(Path, Error);
        if (fs::exists(Status) && !fs::is_directory(Status)) {
            std::string Reason;
            if (tarvik_io::MoveFileAside(Target, Reason).empty()) {
                SetStationError(ErrorMessage, "Failed to save radio station database.");
                return false;
            }
        }
        // Cleared once the old file is out of the way, even if the write below fails; the next
        // save then writes without another comparison or move.
        bLoadFailed = false;
    }

    json List = json::array();
    for (const DIDuroRadioStation& Station : Stations)
        List.push_back({{"name", Station.Name},
                        {"url", Station.Url},
                        {"genre", Station.Genre},
                        {"homepage", Station.Homepage},
                        {"favourite", Station.bFavourite},
                        {"last_played", Station.LastPlayedTimestamp}});
    // Written in the object form, which Load finds through its "stations" member.
    const std::string Text = tarvik_io::JsonFileText(json{{"stations", std::move(List)}});
    const tarvik_io::AtomicWriteResult Written =
        tarvik_io::ReplaceFileThroughTemporary(Target, Target + ".tmp", Text.data(), Text.size());
    if (Written.failedStep == tarvik_io::AtomicWriteStep::Write)
        return false; // a failed write carries no text
    if (!Written) {
        SetStationError(ErrorMessage, "Failed to save radio station database.");
        return false;
    }
    return true;
}

std::string DIDuroRadioRecordingName(const std::string& Name)
{
    if (Name.empty())
        return "Radio Stream";
    std::string Safe = DIDuroPlaylistStorage::SanitizeFilename(Name);
    // Checked after the replacement, on the final name: ".." and " . " would make no usable file
    // name and fall back, while "/" has become "_" and is kept.
    if (Safe.find_first_not_of(". ") == std::string::npos)
        return "Radio Stream";
    return Safe;
}
