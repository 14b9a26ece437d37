#pragma once
// The session's record of what a host streams: a camera device or a video file with the chosen
// mode and loop flag. Opening only checks that the path its kind needs is set; the devices and
// files themselves belong to the video bridge. Every operation holds the mutex for its whole run
// and returns copies, so any thread may use it.

#include <mutex>
#include <string>

#include "stream/rtc_types.h"

namespace RTC {

class RTCMediaSource
{
public:
    // Replaces the whole configuration; an open source stays open.
    void Configure(const MediaSourceConfig& NewConfig);
    // False, with the status sentence in OutError, when the kind's path is empty; OutError is
    // left alone on success. The path is not looked at: a missing file opens.
    bool Open(std::string* OutError = nullptr);
    void Close();

    bool IsOpen() const;
    MediaSourceConfig GetConfig() const;
    std::string StatusText() const;
    // "Camera: <device>" or "File: <path>"; the kind's name alone without a path.
    std::string Describe() const;

private:
    mutable std::mutex Mutex;
    MediaSourceConfig Config;
    std::string Status = "Media source not prepared.";
    bool bOpen = false;
};

} // namespace RTC
