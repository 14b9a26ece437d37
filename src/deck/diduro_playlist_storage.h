#pragma once
// Deck playlists as extended M3U files in UTF-8 (".m3u8"):
//
//   #EXTM3U
//   #PLAYLIST:<name>
//   #EXTINF:-1,<artist> - <title>      (or the title alone when there is no artist)
//   <path as stored>
//
// Reading takes every trimmed line that is neither empty nor starts with "#" as a track path,
// relative ones under the playlist file's folder; the caller's loader fills each entry and
// decides whether it joins. Saving replaces the file through a temporary beside it.
// Static members only; each call runs on the calling thread. Error texts go to ErrorMessage
// (may be null) only when a call fails.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "deck/diduro_playlist_model.h"

// Gets the resolved track path and an entry with its defaults; true keeps the track.
using DIDuroPlaylistTrackLoader = std::function<bool(const std::filesystem::path&, DIDuroTrackEntry&)>;

class DIDuroPlaylistStorage
{
public:
    // "Playlist" for an empty name; " * / : < > ? \ | and the double quote become "_".
    static std::string SanitizeFilename(std::string Name);

    // Whether a track path survives a save and a load: one holding a line break would come
    // back as several tracks, so the deck refuses it before it joins a playlist.
    static bool CanStoreTrackPath(const std::string& Path);

    // Control bytes of the name and the track labels are written as spaces, so each stays on
    // its line. A track whose path holds a line break cannot be stored: it is left out, the
    // rest is written, and the result is false ("Track path contains a line break: ").
    // An existing file that cannot be read is first moved aside to its name + ".bad" (the
    // first free ".N.bad" when an earlier one is there).
    static bool SaveM3U8(const DIDuroPlaylist& Playlist, const std::filesystem::path& Path,
                         std::string* ErrorMessage);

    // Replaces the playlist's tracks (its name stays) and selects the first; leaves the
    // playlist as it was when the file cannot be read.
    static bool LoadM3U8(DIDuroPlaylist& Playlist, const std::filesystem::path& Path,
                         const DIDuroPlaylistTrackLoader& LoadTrack, std::string* ErrorMessage);

    // Appends, in path order, a playlist for every ".m3u8" file of Directory whose stem names
    // no playlist yet (an unreadable file gives an empty one). True when any was appended.
    static bool LoadMissingM3U8Playlists(std::vector<DIDuroPlaylist>& Playlists, const std::filesystem::path& Directory,
                                         const DIDuroPlaylistTrackLoader& LoadTrack);
};
