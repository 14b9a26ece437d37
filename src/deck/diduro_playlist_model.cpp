/*
 * Holds the playlists in a vector and marks the active one by a plain index that outside code can
 * set to anything. Access to the active playlist therefore goes through a clamp, and additions and
 * removals leave the index inside the list.
 */
#include "deck/diduro_playlist_model.h"

#include <algorithm>

namespace {

DIDuroPlaylist EmptyPlaylist(const std::string& Name)
{
    DIDuroPlaylist Playlist;
    Playlist.Name = Name;
    return Playlist;
}

} // namespace

DIDuroPlaylistManager::DIDuroPlaylistManager()
{
    for (const char* Name : {"House", "Dub", "Reggae", "Metal"})
        Playlists.push_back(EmptyPlaylist(Name));
}

int DIDuroPlaylistManager::ClampedActiveIndex() const
{
    // With four playlists, 7 gives 3 and -2 gives 0. An empty list gives -1, which must not be
    // used as an index.
    return std::min(std::max(ActiveIndex, 0), static_cast<int>(Playlists.size()) - 1);
}

DIDuroPlaylist& DIDuroPlaylistManager::ActivePlaylist()
{
    // Has to come before the clamp, which would give -1 for an empty list.
    if (Playlists.empty())
        AddPlaylist("Playlist 1");
    ActiveIndex = ClampedActiveIndex();
    return Playlists[static_cast<std::size_t>(ActiveIndex)];
}

const DIDuroPlaylist& DIDuroPlaylistManager::ActivePlaylist() const
{
    return Playlists[static_cast<std::size_t>(ClampedActiveIndex())];
}

DIDuroPlaylist* DIDuroPlaylistManager::FindPlaylist(const std::string& Name)
{
    const auto It = std::find_if(Playlists.begin(), Playlists.end(),
                                 [&](const DIDuroPlaylist& Playlist) { return Playlist.Name == Name; });
    return It == Playlists.end() ? nullptr : &*It;
}

const DIDuroPlaylist* DIDuroPlaylistManager::FindPlaylist(const std::string& Name) const
{
    // The search itself modifies nothing, and its result goes back to being const here.
    return const_cast<DIDuroPlaylistManager*>(this)->FindPlaylist(Name);
}

DIDuroPlaylist& DIDuroPlaylistManager::EnsurePlaylist(const std::string& Name)
{
    if (DIDuroPlaylist* Found = FindPlaylist(Name))
        return *Found;
    Playlists.push_back(EmptyPlaylist(Name));
    return Playlists.back();
}

void DIDuroPlaylistManager::AddPlaylist(const std::string& Name)
{
    Playlists.push_back(EmptyPlaylist(Name));
    ActiveIndex = static_cast<int>(Playlists.size()) - 1;
}

bool DIDuroPlaylistManager::RemovePlaylistAt(int Index)
{
    if (Index < 0 || Index >= static_cast<int>(Playlists.size()) || Playlists.size() == 1)
        return false;
    Playlists.erase(Playlists.begin() + Index);
    // Matters when the last tab was active: removing index 3 of four turns 3 into 2.
    ActiveIndex = ClampedActiveIndex();
    return true;
}
