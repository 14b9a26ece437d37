#pragma once
// The music deck's internet radio stations, kept as one JSON file at a path the caller
// chooses:
//
//   {"stations": [{"favourite": false, "genre": "", "homepage": "", "last_played": "",
//                  "name": "", "url": ""}, ...]}
//
// written with two-space indent and sorted keys, and read leniently (a bare array, missing
// members, text after the value). Without a file the twelve default stations stand in.
// Saving replaces the file through a temporary beside it. A list left by a failed load is
// never written over the file it came from unchanged; once it changes, that file is first
// kept aside as its name + ".bad" (the first free ".N.bad" beside earlier ones). Error texts
// go to ErrorMessage (may be null) only when a call fails. One thread at a time.

#include <filesystem>
#include <string>
#include <vector>

struct DIDuroRadioStation
{
    std::string Name;
    std::string Url; // never empty in a loaded list
    std::string Genre;
    std::string Homepage;
    bool bFavourite = false;
    std::string LastPlayedTimestamp; // the caller's text; empty when never played

    bool operator==(const DIDuroRadioStation&) const = default;
};

// A folder or file stem for a radio recording made from a station name or stream title
// (outside text): SanitizeFilename's replacements, and "Radio Stream" for a name that is
// empty or left with only dots and spaces, so no name reaches a parent folder.
std::string DIDuroRadioRecordingName(const std::string& Name);

class DIDuroRadioStationStore
{
public:
    // False with a text when the file exists but cannot be read or is not a valid station
    // list; Stations then holds what was read before the fault.
    bool Load(const std::filesystem::path& Path, std::string* ErrorMessage);
    bool Save(const std::filesystem::path& Path, std::string* ErrorMessage) const;

    std::vector<DIDuroRadioStation> Stations;

private:
    // The file of the last failed load and the list it left, until a save moves it aside.
    mutable bool bLoadFailed = false;
    std::filesystem::path FailedPath;
    std::vector<DIDuroRadioStation> FailedStations;
};
