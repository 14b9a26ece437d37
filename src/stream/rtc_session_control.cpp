// RTCSession: preparing and starting (which end at the absent back end), stopping, the
// signaling events, the transport hooks, the control channel and the preview source switches.
#include <charconv>
#include <cmath>
#include <string_view>

#include "camera/v4l2_capture.h"
#include "stream/rtc_media_source.h"
#include "stream/rtc_session.h"
#include "stream/rtc_session_internal.h"
#include "stream/rtc_signaling_client.h"
#include "stream/rtc_signaling_server.h"
#include "stream/rtc_stream_log.h"
#include "stream/rtc_video_bridge.h"

namespace RTC {

namespace {

constexpr const char kSessionSwitchFailed[] = "Could not switch streaming source.";
constexpr const char kSessionNoControlTransport[] = "libdatachannel control transport is not available.";

void SessionWriteError(std::string* OutError, const std::string& Text)
{
    if (OutError)
        *OutError = Text;
}

void SessionCopyCaptureMode(MediaSourceConfig& Source, const V4L2Capture& Capture)
{
    const V4L2Capture::ModeInfo& Mode = Capture.GetActiveMode();
    Source.CameraPixelFormat = Mode.PixelFormat;
    Source.CameraPixelFormatName = Mode.PixelFormatName;
    Source.CameraWidth = Mode.Width;
    Source.CameraHeight = Mode.Height;
    Source.CameraFpsNumerator = Mode.FpsNumerator;
    Source.CameraFpsDenominator = Mode.FpsDenominator;
    Source.CameraModeLabel = Mode.Label;
}

} // namespace

// --- Rules --------------------------------------------------------------------------------------

namespace SessionRules {

std::string LocalClientURL(const std::string& ServerURL)
{
    static constexpr std::string_view kAnyPrefixes[] = {"ws://0.0.0.0", "ws://[::]"};
    for (const std::string_view Prefix : kAnyPrefixes)
        if (ServerURL.compare(0, Prefix.size(), Prefix) == 0)
            return "ws://127.0.0.1" + ServerURL.substr(Prefix.size());
    return ServerURL;
}

std::string AbsoluteSeekCommand(double TargetSec)
{
    // to_chars never reads the C locale, so the separator is always '.'.
    char Buffer[64];
    const std::to_chars_result Result =
        std::to_chars(Buffer, Buffer + sizeof Buffer, TargetSec, std::chars_format::fixed, 3);
    return "seek_absolute:" + std::string(Buffer, Result.ec == std::errc() ? Result.ptr : Buffer);
}

} // namespace SessionRules

// --- Life cycle ---------------------------------------------------------------------------------

bool RTCSession::EnsureBackend(std::string* OutError)
{
    if (IsBackendAvailableSnapshot())
        return true;
    const std::string Detail = "libdatachannel is not linked into this build.";
    SetStatus(SessionPhase::Error, "Backend unavailable", Detail);
    SessionWriteError(OutError, Detail);
    return false;
}

bool RTCSession::Prepare(std::string* OutError)
{
    const SessionConfig Snapshot = GetConfigSnapshot();
    ConfigureComponents(Snapshot);

    const bool bHosting = Snapshot.Signaling.Role == ConnectionRole::Wait;
    if (bHosting && pMediaSource) {
        std::string Error;
        if (!pMediaSource->Open(&Error)) {
            SetStatus(SessionPhase::Error, "Media source error", Error);
            SessionWriteError(OutError, Error);
            return false;
        }
    }
    if (!EnsureBackend(OutError))
        return false;
    SetStatus(SessionPhase::Configured, "Prepared",
              bHosting ? "Media and backend are configured. Signaling and media transport wiring are the remaining "
                         "steps."
                       : "Backend is configured. Signaling and remote media transport wiring are the remaining steps.");
    return true;
}

bool RTCSession::Start(std::string* OutError)
{
    StreamingLog("session", "start requested");
    if (!Prepare(OutError))
        return false;

    // Reached only with a transport back end.
    const SessionConfig Snapshot = GetConfigSnapshot();
    StreamingLog("session", std::string("start role=") + ConnectionRoleLabel(Snapshot.Signaling.Role) +
                                " hostLocal=" + (Snapshot.Signaling.bHostServerLocally ? "yes" : "no") +
                                " url=" + Snapshot.Signaling.ServerURL +
                                " source=" + MediaSourceKindLabel(Snapshot.Source.Kind));
    if (pVideoBridge) {
        std::string Error;
        bool bStarted = pVideoBridge->Start(pPeerConnection, &Error);
        if (!bStarted && Snapshot.Signaling.Role == ConnectionRole::Initiate) {
            StreamingLog("session", "client full-duplex bridge failed, falling back to receive-only: " + Error);
            bStarted = pVideoBridge->StartReceiveOnly(pPeerConnection, &Error);
        }
        if (!bStarted) {
            SetStatus(SessionPhase::Error, "Media bridge error", Error);
            SessionWriteError(OutError, Error);
            return false;
        }
    }
    if (pSignalingClient) {
        std::string Error;
        if (Snapshot.Signaling.bHostServerLocally && pSignalingServer) {
            if (!pSignalingServer->StartFromURL(Snapshot.Signaling.ServerURL, &Error)) {
                SetStatus(SessionPhase::Error, "Signaling server error", Error);
                SessionWriteError(OutError, Error);
                return false;
            }
            SessionConfig Local = Snapshot;
            Local.Signaling.ServerURL = SessionRules::LocalClientURL(Local.Signaling.ServerURL);
            pSignalingClient->Configure(Local.Signaling, Local.Security);
        }
        if (!pSignalingClient->Connect(&Error)) {
            SetStatus(SessionPhase::Error, "Signaling error", Error);
            SessionWriteError(OutError, Error);
            return false;
        }
    }
    SetStatus(SessionPhase::Starting, "Signaling",
              "Backend ready. Connecting signaling and waiting for session negotiation.");
    return true;
}

void RTCSession::Stop()
{
    std::lock_guard<std::mutex> StopLock(StopMutex);
    StreamingLog("session", "stop requested");
    if (pVideoBridge)
        pVideoBridge->Stop();
    if (pSignalingClient)
        pSignalingClient->Disconnect();
    if (pSignalingServer)
        pSignalingServer->Stop();
    if (pMediaSource)
        pMediaSource->Close();
    ResetDiagnostics();
    SetStatus(SessionPhase::Idle, "Stopped", "Streaming session stopped.");
}

RTCSession::~RTCSession()
{
    StreamingLog("session", "destruct");
    Stop();
}

// --- Signaling events -----------------------------------------------------------------------------

void RTCSession::BindHandlers()
{
    if (!pSignalingClient)
        return;
    // Weak references: a handler the client still holds never keeps the session alive.
    const std::weak_ptr<RTCSession> Weak = weak_from_this();
    pSignalingClient->SetConnectedHandler([Weak] {
        if (const std::shared_ptr<RTCSession> Session = Weak.lock())
            Session->HandleSignalingConnected();
    });
    pSignalingClient->SetRemoteDescriptionHandler(
        [Weak](const std::string& SdpType, const std::string& Sdp, const std::string& Peer) {
            if (const std::shared_ptr<RTCSession> Session = Weak.lock())
                Session->HandleRemoteDescription(SdpType, Sdp, Peer);
        });
    pSignalingClient->SetRemoteCandidateHandler(
        [Weak](const std::string& CandidateSdp, const std::string& Mid, const std::string& Peer) {
            if (const std::shared_ptr<RTCSession> Session = Weak.lock())
                Session->HandleRemoteCandidate(CandidateSdp, Mid, Peer);
        });
    pSignalingClient->SetStatusHandler([Weak](const std::string& Text) {
        if (const std::shared_ptr<RTCSession> Session = Weak.lock())
            Session->HandleSignalingStatus(Text);
    });
}

void RTCSession::HandleSignalingConnected()
{
    SetStatus(SessionPhase::Starting, "Waiting for remote",
              "Signaling connected. Waiting for the streaming host media offer.");
}

void RTCSession::HandleSignalingStatus(const std::string& Text)
{
    // A failure stays visible until an operation replaces it.
    const SessionStatus Snapshot = GetStatus();
    if (Snapshot.Phase == SessionPhase::Error || Text.empty())
        return;
    const SessionPhase Phase = Snapshot.Phase == SessionPhase::Idle ? SessionPhase::Configured : Snapshot.Phase;
    SetStatus(Phase, Snapshot.Summary.empty() ? std::string("Signaling") : Snapshot.Summary, Text);
}

// --- Transport hooks (no transport: their input is dropped) --------------------------------------

void RTCSession::HandleRemoteDescription(const std::string&, const std::string&, const std::string&) {}
void RTCSession::HandleRemoteCandidate(const std::string&, const std::string&, const std::string&) {}
void RTCSession::EnsureControlDataChannel() {}
void RTCSession::BindControlDataChannel(std::shared_ptr<rtc::DataChannel>) {}
void RTCSession::PublishCurrentLocalDescription() {}
void RTCSession::RepublishCurrentLocalDescriptionIfNeeded() {}

// --- Control channel -----------------------------------------------------------------------------

void RTCSession::HandleControlDataMessage(const std::string& Message)
{
    // Peer text: exact, case-sensitive prefixes; "state:" (its playback state) and anything
    // else unknown is dropped.
    static constexpr std::string_view kControlPrefix = "control:";
    if (Message.compare(0, kControlPrefix.size(), kControlPrefix) != 0)
        return;
    const std::string Command = Message.substr(kControlPrefix.size());
    std::string Error;
    if (pVideoBridge && pVideoBridge->ApplyRemoteControlCommand(Command, &Error)) {
        SetStatus(SessionPhase::Ready, "Remote control", "Applied remote command: " + Command);
        return;
    }
    SetStatus(SessionPhase::Configured, "Remote control ignored",
              Error.empty() ? std::string("Unsupported remote control command.") : Error);
}

bool RTCSession::SendRemoteControlCommand(const std::string&, std::string* OutError)
{
    SessionWriteError(OutError, kSessionNoControlTransport);
    return false;
}

bool RTCSession::SendRemoteAbsoluteSeek(double TargetSec, std::string* OutError)
{
    if (!std::isfinite(TargetSec) || TargetSec < 0.0) {
        SessionWriteError(OutError, "Absolute seek target is invalid.");
        return false;
    }
    return SendRemoteControlCommand(SessionRules::AbsoluteSeekCommand(TargetSec), OutError);
}

bool RTCSession::GetRemotePlaybackState(double& OutCurrentSec, double& OutDurationSec, bool& OutPaused,
                                        bool& OutSeekable) const
{
    OutCurrentSec = 0.0;
    OutDurationSec = 0.0;
    OutPaused = false;
    OutSeekable = false;
    return false;
}

void RTCSession::PublishLocalPlaybackState() {}

// --- Preview sources ------------------------------------------------------------------------------

void RTCSession::FailSourceSwitch(const std::string& Summary, const std::string* OutError)
{
    SetStatus(SessionPhase::Error, Summary, OutError ? *OutError : std::string(kSessionSwitchFailed));
}

bool RTCSession::SetFileSourceFromPreview(const std::string& FilePath, std::string* OutError)
{
    if (FilePath.empty()) {
        SessionWriteError(OutError, "No preview video file selected for streaming.");
        return false;
    }
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Config.Source.Kind = MediaSourceKind::File;
        Config.Source.VideoFilePath = FilePath;
    }
    const SessionConfig Snapshot = GetConfigSnapshot();
    if (pMediaSource)
        pMediaSource->Configure(Snapshot.Source);
    if (pVideoBridge) {
        pVideoBridge->ClearSharedCameraSourceOverride();
        pVideoBridge->Configure(Snapshot);
        if (pVideoBridge->IsRunning() && !pVideoBridge->SwitchToFileSource(FilePath, OutError)) {
            FailSourceSwitch("Preview source failed", OutError);
            return false;
        }
    }
    RefreshSourceDescription();
    SetStatus(SessionPhase::Configured, "Preview source", "Streaming source is the selected preview video.");
    return true;
}

bool RTCSession::SetCameraSourceFromPreview(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                                            std::string* OutError)
{
    if (DevicePath.empty() || !Capture) {
        SessionWriteError(OutError, "No preview camera selected for streaming.");
        return false;
    }
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Config.Source.Kind = MediaSourceKind::Camera;
        Config.Source.CameraDevicePath = DevicePath;
        SessionCopyCaptureMode(Config.Source, *Capture);
    }
    const SessionConfig Snapshot = GetConfigSnapshot();
    if (pMediaSource)
        pMediaSource->Configure(Snapshot.Source);
    if (pVideoBridge) {
        pVideoBridge->SetSharedCameraSourceOverride(DevicePath, Capture);
        pVideoBridge->Configure(Snapshot);
        if (pVideoBridge->IsRunning() && !pVideoBridge->SwitchToCameraSource(DevicePath, Capture, OutError)) {
            FailSourceSwitch("Preview source failed", OutError);
            return false;
        }
    }
    RefreshSourceDescription();
    SetStatus(SessionPhase::Configured, "Preview source", "Streaming source is the selected preview camera.");
    return true;
}

bool RTCSession::ShareFileSourceWithConnectedClient(const std::string& FilePath, std::string* OutError)
{
    if (FilePath.empty()) {
        SessionWriteError(OutError, "No video file selected for streaming.");
        return false;
    }
    if (!pVideoBridge || !pVideoBridge->IsRunning()) {
        SessionWriteError(OutError, "No connected streaming client is currently receiving video.");
        return false;
    }
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Config.Source.Kind = MediaSourceKind::File;
        Config.Source.VideoFilePath = FilePath;
    }
    if (pMediaSource)
        pMediaSource->Configure(GetConfigSnapshot().Source);
    if (!pVideoBridge->SwitchToFileSource(FilePath, OutError)) {
        FailSourceSwitch("Stream share failed", OutError);
        return false;
    }
    RefreshSourceDescription();
    SetStatus(SessionPhase::Ready, "Shared preview tile", "Streaming client is receiving the selected video file.");
    return true;
}

bool RTCSession::ShareCameraSourceWithConnectedClient(const std::string& DevicePath,
                                                      std::shared_ptr<V4L2Capture> Capture, std::string* OutError)
{
    if (DevicePath.empty() || !Capture) {
        SessionWriteError(OutError, "No camera source selected for streaming.");
        return false;
    }
    if (!pVideoBridge || !pVideoBridge->IsRunning()) {
        SessionWriteError(OutError, "No connected streaming client is currently receiving video.");
        return false;
    }
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Config.Source.Kind = MediaSourceKind::Camera;
        Config.Source.CameraDevicePath = DevicePath;
        SessionCopyCaptureMode(Config.Source, *Capture);
    }
    if (pMediaSource)
        pMediaSource->Configure(GetConfigSnapshot().Source);
    if (!pVideoBridge->SwitchToCameraSource(DevicePath, Capture, OutError)) {
        FailSourceSwitch("Stream share failed", OutError);
        return false;
    }
    RefreshSourceDescription();
    SetStatus(SessionPhase::Ready, "Shared preview tile", "Streaming client is receiving the selected camera.");
    return true;
}

void RTCSession::ClearPreviewSource()
{
    Stop();
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Config.Source.VideoFilePath.clear();
        Config.Source.CameraDevicePath.clear();
        Config.Source.CameraModeLabel.clear();
    }
    if (pVideoBridge)
        pVideoBridge->ClearSharedCameraSourceOverride();
    RefreshSourceDescription();
    SetStatus(SessionPhase::Idle, "Preview source closed", "Streaming source was closed from Video Tiling.");
}

} // namespace RTC
