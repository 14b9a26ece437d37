#pragma once
// The streaming settings file, "streaming-settings.json" in the runtime folder: a JSON object
// of settings the streaming windows share. This module owns its room key; the file is written
// with owner-only permission bits since the key is a secret. Safe to call from any thread.

#include <string>

namespace RTC {

std::string StreamingSettingsFilePath();

// The room key a new SecurityConfig starts from: the text of "default_room_key", read from the
// file once per process. A missing or unreadable file, or a key that is missing or not a
// string, gives the shipped key. The first call resolves the runtime folder, so it belongs after
// the program's start-up has configured its paths.
std::string DefaultRoomKey();

// Stores Key as "default_room_key", keeping the file's other settings, and makes it the key
// that DefaultRoomKey returns from now on. False with one sentence in OutError when Key is not
// valid UTF-8 or the file could not be written; the previous key then stays.
bool SetDefaultRoomKey(const std::string& Key, std::string* OutError = nullptr);

// The address a locally hosted signaling server listens on: the text of "host_listen_address",
// read from the file at each call; "127.0.0.1" (this machine only) when it is missing, empty
// or not a string. A user who hosts for other machines sets "0.0.0.0" there.
std::string HostListenAddress();

} // namespace RTC
