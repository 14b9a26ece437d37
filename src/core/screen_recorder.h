#pragma once
// ScreenRecorder: the screen recorder as the renderer and the shell reach it (Rend::pRecorder).
// The recorder itself lives with the video code and links FFmpeg; this side names no FFmpeg,
// GL or video type, so the shell never links it.
//
// Renderer's thread only, except QueueAudioFrameRef (the video player's decode thread).

#include <cstdint>
#include <string>
#include <vector>

class GLVideo;
class GLWindow;
struct AVFrame;

enum class ScreenRecorderAudioSource : int
{
    None = 0,
    FocusedVideo = 1,
    Camera = 2,
    Deck = 3,
};

// The recorder's state as the panels read it.
struct ScreenRecorderStatus
{
    bool bRecording = false;
    bool bAudioActive = false;
    // The recording's microphone is still opening (it then has sound, or AudioProblem says why not).
    bool bAudioOpening = false;
    bool bCaptureCursor = false;
    double RequestedCaptureFPS = 0.0;
    double EffectiveCaptureFPS = 0.0;
    double ElapsedSec = 0.0;
    std::uint64_t CapturedFrames = 0;
    std::uint64_t EncodedFrames = 0;
    std::uint64_t DroppedFrames = 0;
    ScreenRecorderAudioSource ConfiguredAudioSource = ScreenRecorderAudioSource::None;
    std::string FileName;
    std::string DisplayPath;
    std::string LastError;
    // Why the running recording has no sound from its microphone ("" when it has, or none was asked).
    std::string AudioProblem;
};

// What a toggle that starts a recording records at.
struct ScreenRecorderToggleRequest
{
    double RequestedCaptureFPS = 30.0;
    // What the renderer delivers; the recording runs at the lower of the two rates.
    double SourceFrameRate = 60.0;
    int WidthPx = 0;
    int HeightPx = 0;
    // The focused window; its video pane, if it has one, can be the audio source.
    GLWindow* FocusedWindow = nullptr;
};

// A frame just drawn and not yet shown: it is in the back buffer of the window's framebuffer
// (bDoubleBuffer) or in the bound read framebuffer.
struct ScreenRecorderFrame
{
    // Rend::Frame of the frame; read-backs are collected in a later one.
    std::uint64_t FrameNumber = 0;
    int WidthPx = 0;
    int HeightPx = 0;
    bool bDoubleBuffer = true;
    // The pointer in pixels from the top-left; bPointerInside is false when it is off the frame.
    bool bPointerInside = false;
    int PointerX = 0;
    int PointerY = 0;
    // The UI scale the pointer's arrow is drawn at.
    double UIScale = 1.0;
};

class ScreenRecorder
{
public:
    virtual ~ScreenRecorder() = default;

    // Stops a running recording, else starts one; true when the recording started or stopped.
    virtual bool ToggleRecording(const ScreenRecorderToggleRequest& Request) = 0;
    // After each drawn frame while a recording runs: paces the captures, reads the frame back
    // without waiting on the GPU and queues the frames read back earlier.
    virtual void Pump(const ScreenRecorderFrame& Drawn) = 0;
    // Ends a recording whose encoder has failed; nothing otherwise. Every frame.
    virtual void HandleAsyncFailure() = 0;
    // Seconds until the next capture is due (0: now); negative when no recording runs.
    virtual double SecondsUntilCapture() const = 0;
    virtual ScreenRecorderStatus GetStatusSnapshot() const = 0;

    // Settings of the next recording; a running one keeps its own.
    virtual void SetAudioSourceMode(ScreenRecorderAudioSource Mode) = 0;
    virtual ScreenRecorderAudioSource GetAudioSourceMode() const = 0;
    virtual void SetPreferredAudioCaptureDeviceName(const std::string& Name) = 0;
    virtual std::string GetPreferredAudioCaptureDeviceName() const = 0;
    virtual std::vector<std::string> ListAudioCaptureDeviceNames(std::string* Error) const = 0;
    virtual void SetCaptureCursor(bool bCapture) = 0;
    virtual bool GetCaptureCursor() const = 0;

    // The decode thread's audio of SourceVideo; false when not taken.
    virtual bool QueueAudioFrameRef(GLVideo* SourceVideo, const AVFrame* FrameRef, std::int64_t PtsUs) = 0;

    // Finishes a running recording and frees the GL objects: while the GL context is current.
    virtual void Destroy() = 0;
};
