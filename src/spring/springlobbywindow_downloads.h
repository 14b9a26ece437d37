#pragma once
// How the lobby window finds a battle's map among the map mirror's files. Names are compared
// in identity form (letters and digits, lower-cased); file names come from the mirror.

#include <cstddef>
#include <string>
#include <vector>

#include "spring/contentsyncmanager.h"

namespace springlobby {

// The position of the first file whose name or stem is the map's identity, or whose stem is
// the identity of the map name without one trailing ".0"; -1 when none is.
int FindBestTrunmelMapEntry(const std::string& BattleMapName,
                            const std::vector<DownloadManager::MapMirrorEntry>& Entries);
// The file names, in list order and at most Limit, whose identity contains the map's or whose
// stem's identity the map's contains; none for a map name without letters or digits.
std::vector<std::string> FindTrunmelCloseMatches(const std::string& BattleMapName,
                                                 const std::vector<DownloadManager::MapMirrorEntry>& Entries,
                                                 std::size_t Limit);

} // namespace springlobby
