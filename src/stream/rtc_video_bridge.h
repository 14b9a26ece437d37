#pragma once
// RTCVideoBridge: the media side of a streaming session. It keeps the last configuration, a
// status sentence and one runtime state with the local source (a video file it plays itself,
// a camera it opens, or a running capture another window shares), the encoders and decoders,
// a send worker and the local and remote preview pictures (BGRA).
//
// The media transport is absent: Start and StartReceiveOnly fail, so no path here starts a
// source, the worker or a preview. The building blocks still behave as documented and are
// reached by tests through RTCVideoBridgeTestAccess (rtc_video_bridge_internal.h).
//
// Threads: the session's thread calls every public operation; the worker (when started) and
// remote-control commands take SourceControlMutex around the source; previews are guarded by
// their own leaf lock, so a window may poll them from any thread. Lock order: the source lock,
// then the status lock.
//
// Modules: rtc_video_bridge (life cycle, status, worker), rtc_video_bridge_sources (sources
// and previews), rtc_video_bridge_codec (encoders, decoders and the transport seam),
// rtc_video_bridge_capture (the camera's microphone), rtc_video_bridge_remote (remote
// playback control).

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stream/rtc_types.h"

class V4L2Capture;

namespace rtc {
class PeerConnection; // the transport's types; opaque here
class Track;
} // namespace rtc

namespace RTC {

class RTCVideoBridge : public std::enable_shared_from_this<RTCVideoBridge>
{
public:
    struct RuntimeState;

    static std::shared_ptr<RTCVideoBridge> Create();
    ~RTCVideoBridge();
    RTCVideoBridge(const RTCVideoBridge&) = delete;
    RTCVideoBridge& operator=(const RTCVideoBridge&) = delete;

    // --- Life cycle -------------------------------------------------------------------------
    // Keeps the configuration; starts, stops and switches nothing.
    void Configure(const SessionConfig& NewConfig);
    // Both fail with "libdatachannel media support is not available." (no media transport).
    bool Start(std::shared_ptr<rtc::PeerConnection> PeerConnection, std::string* OutError = nullptr);
    bool StartReceiveOnly(std::shared_ptr<rtc::PeerConnection> PeerConnection, std::string* OutError = nullptr);
    // Ends a run and releases its source, encoders and decoders; harmless when repeated.
    // Previews and counters stay.
    void Stop();
    bool IsRunning() const;
    // The status sentence followed by " | audio cap=... err=N".
    std::string StatusText() const;

    // --- Sources ----------------------------------------------------------------------------
    // A running capture of another window to send instead of opening the camera again.
    void SetSharedCameraSourceOverride(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture);
    void ClearSharedCameraSourceOverride();
    // Both need a running media transport: they fail and change nothing.
    bool SwitchToFileSource(const std::string& FilePath, std::string* OutError = nullptr);
    bool SwitchToCameraSource(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                              std::string* OutError = nullptr);

    // --- Previews (frame providers: BGRA, 4 bytes a pixel, revision 0 = none yet) ----------
    // False, with the outputs untouched, while there is no picture.
    bool CopyLatestLocalPreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                    std::int32_t& OutHeight, std::uint64_t& OutRevision) const;
    bool CopyLatestRemotePreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                     std::int32_t& OutHeight, std::uint64_t& OutRevision) const;
    bool HasLocalPreview() const;
    bool HasRemotePreview() const;

    // --- Remote playback control (the peer's commands; any text is safe) --------------------
    // "play", "pause", "stop", "seek_back", "seek_forward" or "seek_absolute:<seconds>",
    // applied to a file source only.
    bool ApplyRemoteControlCommand(const std::string& Command, std::string* OutError = nullptr);
    // Position and duration in seconds of the file source; false (all zero) without a file of
    // known duration.
    bool CopyLocalPlaybackState(double& OutCurrentSec, double& OutDurationSec, bool& OutPaused,
                                bool& OutSeekable) const;

    // --- Transport ----------------------------------------------------------------------------
    // Fails with "libdatachannel media support is not available." (no media transport).
    bool AttachRemoteTrack(std::shared_ptr<rtc::Track> Track, std::string* OutError = nullptr);

private:
    friend class RTCVideoBridgeTestAccess;

    RTCVideoBridge();

    void SetStatusText(const std::string& NewStatus);

    // Life cycle and worker (rtc_video_bridge.cpp).
    void StopWorker(RuntimeState* State);
    void WorkerLoop(RuntimeState* State);

    // Encoders, decoders and the transport seam (rtc_video_bridge_codec.cpp). The set-ups
    // leave what a failure had already created for ReleaseVideoEncoder and Stop.
    bool InitEncoder(RuntimeState* State, std::int32_t WidthPx, std::int32_t HeightPx, double FrameRate,
                     std::int32_t SourcePixelFormat, std::string* OutError);
    void ReleaseVideoEncoder(RuntimeState* State);
    bool InitAudioEncoder(RuntimeState* State, std::string* OutError);
    void ReleaseAudioEncoder(RuntimeState* State);
    bool InitRemoteDecoder(RuntimeState* State, std::string* OutError);
    bool InitRemoteAudioDecoder(RuntimeState* State, std::string* OutError);
    // The file player's PCM callback shape (interleaved floats, SampleCount frames).
    void HandleSourceAudioPCM(RuntimeState* State, const float* Samples, std::int32_t SampleCount,
                              std::int32_t SampleRate, std::int32_t Channels, std::int64_t PtsUs);
    bool InitTrack(RuntimeState* State, std::string* OutError);
    bool InitAudioTrack(RuntimeState* State, std::string* OutError);
    bool InitReceiveOnlyTrack(RuntimeState* State, std::string* OutError);
    bool ConfigureFileAudioSender(RuntimeState* State, bool bAllowCreateTrack, std::string* OutError);
    bool EncodeAndSendFrame(RuntimeState* State, const std::vector<unsigned char>& Pixels, std::int32_t WidthPx,
                            std::int32_t HeightPx, double TimestampSec, std::string* OutError);
    bool EncodeAndSendAudio(RuntimeState* State, const float* Samples, std::int32_t SampleCount,
                            std::int32_t SampleRate, std::int32_t Channels, std::int64_t PtsUs,
                            std::string* OutError);
    void HandleIncomingRemoteFrame(const std::vector<unsigned char>& Data, double TimestampSec);
    void HandleIncomingRemoteAudioFrame(const std::vector<unsigned char>& Data, double TimestampSec);
    bool DecodeRemoteH264Packet(RuntimeState* State, const std::uint8_t* Data, std::int32_t Size);
    bool DecodeRemoteOpusPacket(RuntimeState* State, const std::uint8_t* Data, std::int32_t Size);

    // The camera's microphone (rtc_video_bridge_capture.cpp).
    bool StartAudioCapture(RuntimeState* State, std::string* OutError);
    void StopAudioCapture(RuntimeState* State);
    void PumpAudioCapture(RuntimeState* State);

    // Sources and previews (rtc_video_bridge_sources.cpp).
    bool StartFileSource(RuntimeState* State, std::string* OutError);
    void StartFileSourcePlayback(RuntimeState* State);
    bool CopyNextFileFrameBGRA(RuntimeState* State, std::vector<unsigned char>& OutPixels, std::int32_t& OutWidthPx,
                               std::int32_t& OutHeightPx);
    bool StartCameraSource(RuntimeState* State, std::string* OutError);
    bool StartSharedCameraSource(RuntimeState* State, const std::string& DevicePath,
                                 std::shared_ptr<V4L2Capture> Capture, std::string* OutError);
    void ReleaseLocalVideoSource(RuntimeState* State);
    void StoreLocalPreviewBGRA(RuntimeState* State, const unsigned char* Pixels, std::int32_t WidthPx,
                               std::int32_t HeightPx, int SourcePixelFormat);

    mutable std::mutex StatusMutex; // Status and LastVerboseStatusLog
    SessionConfig Config;           // written by Configure alone, on the session's thread
    std::string Status = "Video bridge idle.";
    std::chrono::steady_clock::time_point LastVerboseStatusLog{}; // zero: never
    std::unique_ptr<RuntimeState> pRuntimeState;
};

} // namespace RTC
