#pragma once
// What the ripper window's source files share: the CDDB lookup its scan worker runs.

#include <atomic>
#include <string>
#include <vector>

#include "ripper/audio_cd_ripper_internal.h"

// The whole CDDB lookup for a scanned disc: true with the usable candidates in OutEntries,
// false with Error set. Writes no log line; a set Cancel stops it between and during requests.
bool LookupCddbMetadata(const std::vector<CDTrackInfo>& Tracks, const CDRipSettings& Settings,
                        std::vector<CDRipCddbEntry>& OutEntries, std::string& Error, const std::atomic<bool>& Cancel);
