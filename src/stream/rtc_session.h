#pragma once
// RTCSession: the facade the streaming window drives. It owns the media source, shares the
// signaling client, signaling server and video bridge, keeps one configuration and the stored
// part of the status, and logs every status change to the streaming log.
//
// The transport back end is absent: the availability flag is false from construction on, so
// Prepare and Start end in "Backend unavailable" (or "Media source error" for a host whose
// source does not open). The branches for a present back end are kept for a future transport.
//
// Threads: any thread may call any public operation. StateMutex guards only copies of the
// configuration, status fields and counters and is never held while a component or the log
// is called; Stop runs under StopMutex, taken before StateMutex, never after.
//
// Modules: rtc_session (configuration, status, security summary), rtc_session_control (start,
// stop, signaling events, control channel, source switching).

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "stream/rtc_types.h"

class V4L2Capture;

namespace rtc {
class PeerConnection; // the transport's types; opaque here
class DataChannel;
} // namespace rtc

namespace RTC {

class RTCMediaSource;
class RTCSignalingClient;
class RTCSignalingServer;
class RTCVideoBridge;

class RTCSession : public std::enable_shared_from_this<RTCSession>
{
public:
    static std::shared_ptr<RTCSession> Create();
    ~RTCSession();
    RTCSession(const RTCSession&) = delete;
    RTCSession& operator=(const RTCSession&) = delete;

    // --- Configuration and status -------------------------------------------------------------
    // Installs NewConfig as given and hands it to the components; starts and stops nothing.
    void Configure(const SessionConfig& NewConfig);
    SessionConfig GetConfig() const;
    // The stored fields plus the components' live texts, flags and the counters.
    SessionStatus GetStatus() const;
    // One line; secrets only as "set" or "(empty)".
    std::string SecuritySummary() const;

    // --- Previews (the bridge's; false without one) -------------------------------------------
    bool CopyLatestLocalPreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                    std::int32_t& OutHeight, std::uint64_t& OutRevision) const;
    bool CopyLatestRemotePreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                     std::int32_t& OutHeight, std::uint64_t& OutRevision) const;

    // --- Life cycle (OutError: optional, written on failure only) -----------------------------
    bool Prepare(std::string* OutError = nullptr);
    bool Start(std::string* OutError = nullptr);
    // Any phase, repeatable; always ends Idle "Stopped".
    void Stop();

    // --- Sources chosen in the video tiling window --------------------------------------------
    bool SetFileSourceFromPreview(const std::string& FilePath, std::string* OutError = nullptr);
    bool SetCameraSourceFromPreview(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                                    std::string* OutError = nullptr);
    bool ShareFileSourceWithConnectedClient(const std::string& FilePath, std::string* OutError = nullptr);
    bool ShareCameraSourceWithConnectedClient(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                                              std::string* OutError = nullptr);
    // Stops, forgets the source's paths and mode label; the description stays until the next
    // configure or switch.
    void ClearPreviewSource();

    // --- Remote control (no control transport: sending always fails) ------------------------
    bool SendRemoteControlCommand(const std::string& Command, std::string* OutError = nullptr);
    bool SendRemoteAbsoluteSeek(double TargetSec, std::string* OutError = nullptr);
    bool GetRemotePlaybackState(double& OutCurrentSec, double& OutDurationSec, bool& OutPaused,
                                bool& OutSeekable) const;
    void PublishLocalPlaybackState();

private:
    friend class RTCSessionTestAccess;

    struct BackendState; // the transport's per-session state; nothing in this build

    RTCSession();

    // Media source, signaling client and bridge take their parts of Snapshot.
    void ConfigureComponents(const SessionConfig& Snapshot);
    void SetStatus(SessionPhase Phase, const std::string& Summary, const std::string& Detail);
    SessionConfig GetConfigSnapshot() const;
    bool IsBackendAvailableSnapshot() const;
    void ResetDiagnostics();
    void IncrementLocalDescriptionCount();
    void IncrementRemoteDescriptionCount();
    void IncrementLocalCandidateCount();
    void IncrementRemoteCandidateCount();
    void IncrementRemoteTrackCount();
    void RefreshSourceDescription();
    void RefreshBackendLabel();
    void RefreshDiagnostics(SessionStatus& Snapshot) const;

    bool EnsureBackend(std::string* OutError);
    void BindHandlers();
    void HandleSignalingConnected();
    void HandleSignalingStatus(const std::string& Text);
    void HandleRemoteDescription(const std::string& SdpType, const std::string& Sdp, const std::string& PeerName);
    void HandleRemoteCandidate(const std::string& CandidateSdp, const std::string& Mid, const std::string& PeerName);
    void EnsureControlDataChannel();
    void BindControlDataChannel(std::shared_ptr<rtc::DataChannel> Channel);
    void HandleControlDataMessage(const std::string& Message);
    void PublishCurrentLocalDescription();
    void RepublishCurrentLocalDescriptionIfNeeded();
    // Failure of a source switch in the bridge: the status detail is the bridge's text, or
    // the generic sentence when the caller passed no OutError.
    void FailSourceSwitch(const std::string& Summary, const std::string* OutError);

    mutable std::mutex StateMutex; // Config, Status, bBackendAvailable and the counters
    std::mutex StopMutex;          // serialises Stop; taken before StateMutex
    SessionConfig Config;
    SessionStatus Status; // only the stored fields; the live ones are filled per snapshot
    std::unique_ptr<RTCMediaSource> pMediaSource;
    std::shared_ptr<RTCSignalingClient> pSignalingClient;
    std::shared_ptr<RTCSignalingServer> pSignalingServer;
    std::shared_ptr<RTCVideoBridge> pVideoBridge;
    std::unique_ptr<BackendState> pBackendState;
    std::shared_ptr<rtc::PeerConnection> pPeerConnection; // empty: no transport
    bool bBackendAvailable = false;                       // nothing in this build sets it
    std::int32_t LocalDescriptionCount = 0;
    std::int32_t RemoteDescriptionCount = 0;
    std::int32_t LocalCandidateCount = 0;
    std::int32_t RemoteCandidateCount = 0;
    std::int32_t RemoteTrackCount = 0;
};

} // namespace RTC
