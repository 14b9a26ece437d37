#pragma once
// The music deck's playlists: track entries, named playlists shown as tabs, and the manager
// that holds them with the active one. The manager never drops below one playlist through its
// own operations. No locking: its owner uses it from one thread. References into Playlists
// stay valid only until the next addition or removal.

#include <cstdint>
#include <string>
#include <vector>

struct DIDuroTrackEntry
{
    std::string FullPath;
    std::string Filename; // as shown in the list
    std::string Artist;
    std::string Title;
    std::string DurationText = "--:--"; // until the deck has measured the track
    std::uint64_t FileSize = 0;         // valid when bHasFileSize
    bool bHasFileSize = false;
    bool bMarked = false;
};

struct DIDuroPlaylist
{
    std::string Name; // also the playlist file's name
    std::vector<DIDuroTrackEntry> Tracks;
    int SelectedIndex = -1; // -1: none
};

class DIDuroPlaylistManager
{
public:
    // "House", "Dub", "Reggae" and "Metal", empty, with "House" active.
    DIDuroPlaylistManager();

    // The active playlist. ActiveIndex may be out of range: it is clamped, and the non-const
    // form stores the clamped value and first adds "Playlist 1" when the list was emptied.
    DIDuroPlaylist& ActivePlaylist();
    // Requires at least one playlist; changes nothing.
    const DIDuroPlaylist& ActivePlaylist() const;

    // The first playlist of exactly that name, or null.
    DIDuroPlaylist* FindPlaylist(const std::string& Name);
    const DIDuroPlaylist* FindPlaylist(const std::string& Name) const;
    // Appends one when missing, leaving the active playlist as it is.
    DIDuroPlaylist& EnsurePlaylist(const std::string& Name);
    // Appends a playlist (any name, repeats allowed) and makes it active.
    void AddPlaylist(const std::string& Name);
    // False for an index out of range or the last playlist. The active number stays, so the
    // playlist that moves into it becomes active.
    bool RemovePlaylistAt(int Index);

    std::vector<DIDuroPlaylist> Playlists;
    int ActiveIndex = 0;

private:
    int ClampedActiveIndex() const;
};
