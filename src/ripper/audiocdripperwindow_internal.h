#pragma once
// What the ripper window's source files share: the CDDB lookup its scan worker runs and
// the seams of the completion sound.

#include <atomic>
#include <string>
#include <vector>

#include "ripper/audio_cd_ripper_internal.h"

// The whole CDDB lookup for a scanned disc: true with the usable candidates in OutEntries,
// false with Error set. Writes no log line; a set Cancel stops it between and during requests.
bool LookupCddbMetadata(const std::vector<CDTrackInfo>& Tracks, const CDRipSettings& Settings,
                        std::vector<CDRipCddbEntry>& OutEntries, std::string& Error, const std::atomic<bool>& Cancel);

// ----
// [Completion sound]
// ----

// The players tried in order for the completion sound: paplay, pw-play and aplay in
// /usr/bin and /usr/sbin.
std::vector<std::string> DefaultRipCompletePlayers();
// Replaces the list (tests put a recording stand-in there); any thread.
void SetRipCompletePlayers(std::vector<std::string> List);
// The fallback chime as interleaved stereo floats at Rate: a C-major chord of Rate / 5
// frames (rising over 700 frames, falling over the last 2600), then Rate / 12 silent frames.
std::vector<float> SynthesizeRipCompleteChime(int Rate);
// Sounds played through SDL whose stream is still open.
int RipCompleteSoundsPlaying();
