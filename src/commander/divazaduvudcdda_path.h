#pragma once
// The cdda:// pseudo-paths that name audio-CD drives and tracks, for the panes that list a
// disc and the transfer worker that copies its tracks.
//
// Drive: "cdda://" + device path (cdda:///dev/sr0); track: drive path + "/track" + number
// (cdda:///dev/sr0/track3). Plain bytes, case-sensitive, no escaping.

#include <string>

bool DIVazaduvudIsCddaPath(const std::string& Path);
std::string DIVazaduvudMakeCddaPath(const std::string& DevicePath);
// Text after the prefix up to the first "/track"; empty for a path that is not cdda.
std::string DIVazaduvudCddaDeviceFromPath(const std::string& Path);
// The number after the first "/track" as std::stoi reads it; 0 when there is none or it
// does not fit an int. Callers take every result below 1 as no track.
int DIVazaduvudCddaTrackFromPath(const std::string& Path);
