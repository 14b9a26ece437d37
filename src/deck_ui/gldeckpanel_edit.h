#pragma once
// The rule for playlist names the tab row and the rename dialog share: two playlists never
// share a playlist file, so names are compared by the file name they sanitise to.

#include <string>
#include <vector>

#include "deck/diduro_playlist_model.h"

namespace gldeckpanel_detail {

// Another playlist than ExceptIndex (-1: none) has a name of the same sanitised file name.
bool PlaylistFileNameInUse(const std::vector<DIDuroPlaylist>& Playlists, const std::string& Name, int ExceptIndex);
// "Playlist N" with the lowest N from 1 whose file name no playlist uses.
std::string NextFreePlaylistName(const std::vector<DIDuroPlaylist>& Playlists);

} // namespace gldeckpanel_detail
