#include "stream/rtc_media_source.h"

namespace RTC {

void RTCMediaSource::Configure(const MediaSourceConfig& NewConfig)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    Config = NewConfig;
    Status = std::string("Media source configured for ") + MediaSourceKindLabel(Config.Kind) + ".";
}

bool RTCMediaSource::Open(std::string* OutError)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    bOpen = false;
    // Any kind but Camera streams a file.
    const bool bCamera = Config.Kind == MediaSourceKind::Camera;
    const std::string& Path = bCamera ? Config.CameraDevicePath : Config.VideoFilePath;
    if (Path.empty()) {
        Status = bCamera ? "Camera device path is empty." : "Video source path is empty.";
        if (OutError)
            *OutError = Status;
        return false;
    }
    Status = (bCamera ? "Camera source ready: " : "File source ready: ") + Path;
    bOpen = true;
    return true;
}

void RTCMediaSource::Close()
{
    std::lock_guard<std::mutex> Lock(Mutex);
    bOpen = false;
    Status = "Media source closed.";
}

bool RTCMediaSource::IsOpen() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return bOpen;
}

MediaSourceConfig RTCMediaSource::GetConfig() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Config;
}

std::string RTCMediaSource::StatusText() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return Status;
}

std::string RTCMediaSource::Describe() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    const bool bCamera = Config.Kind == MediaSourceKind::Camera;
    const std::string& Path = bCamera ? Config.CameraDevicePath : Config.VideoFilePath;
    const std::string Name = bCamera ? "Camera" : "File";
    return Path.empty() ? Name : Name + ": " + Path;
}

} // namespace RTC
