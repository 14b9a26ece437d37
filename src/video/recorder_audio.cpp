// The screen recorder's audio settings: the source of the next recording, the preferred
// capture device, the deck's two hooks. The capture-device half (listing the recording
// devices, the capture stream and its thread) reports "no device" for now: an empty list, a
// start that fails, a stop that only resets.
#include "video/frame_recorder.h"

#include <utility>

// ----
// Settings and hooks
// ----

void FrameRecorder::SetAudioSourceMode(AudioSourceMode Mode)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    ConfiguredAudioSource = Mode;
}

FrameRecorder::AudioSourceMode FrameRecorder::GetAudioSourceMode() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return ConfiguredAudioSource;
}

void FrameRecorder::SetPreferredAudioCaptureDeviceName(const std::string& Name)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    PreferredAudioCaptureDeviceName = Name;
}

std::string FrameRecorder::GetPreferredAudioCaptureDeviceName() const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    return PreferredAudioCaptureDeviceName;
}

void FrameRecorder::SetStopDeckAudioCaptureCallback(std::function<void()> cb)
{
    // The old hook is destroyed under the lock, never while StopDeckAudioCapture copies it.
    std::lock_guard<std::mutex> Lock(Mutex);
    StopDeckAudioCaptureCallback = std::move(cb);
}

void FrameRecorder::SetDeckAudioPCMCallback(DeckAudioPCMCallback cb)
{
    std::lock_guard<std::mutex> Lock(Mutex);
    DeckAudioCaptureCallback = std::move(cb);
}

const char* FrameRecorder::AudioSourceModeLabel(AudioSourceMode Mode)
{
    switch (Mode) {
    case AudioSourceMode::FocusedVideo:
        return "VID";
    case AudioSourceMode::Camera:
        return "CAM";
    case AudioSourceMode::Deck:
        return "DECK";
    default:
        return "OFF";
    }
}

void FrameRecorder::StopDeckAudioCapture()
{
    std::function<void()> Stop;
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        Stop = std::move(StopDeckAudioCaptureCallback);
        StopDeckAudioCaptureCallback = nullptr;
        ActiveAudioSource = AudioSourceMode::None;
    }
    // Outside the lock: the deck may call back into the recorder.
    if (Stop)
        Stop();
}

// ----
// Capture devices
// ----

std::vector<std::string> FrameRecorder::EnumerateAudioCaptureDeviceNames(std::string* /*OutError*/)
{
    return {};
}

bool FrameRecorder::StartAudioCapture(std::string* OutError)
{
    StopAudioCapture();
    if (OutError)
        *OutError = "Audio input unavailable: no audio recording device support";
    return false;
}

void FrameRecorder::StopAudioCapture()
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        bStopAudioCapture = true;
    }
    if (AudioCaptureThread.joinable())
        AudioCaptureThread.join();
    std::lock_guard<std::mutex> Lock(Mutex);
    AudioCaptureStream = nullptr;
    AudioCaptureDevice = 0;
    AudioCaptureFormat = 0;
    AudioCaptureSampleRate = 0;
    AudioCaptureChannels = 0;
    AudioCaptureSamplesQueued = 0;
    ActiveAudioCaptureDeviceName.clear();
}
