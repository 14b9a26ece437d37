// RTCSession: construction, configuration, the status machinery, diagnostics and the security
// summary. Starting, stopping, events and source switching are in rtc_session_control.cpp.
#include "stream/rtc_session.h"

#include "stream/rtc_media_source.h"
#include "stream/rtc_signaling_client.h"
#include "stream/rtc_signaling_server.h"
#include "stream/rtc_stream_log.h"
#include "stream/rtc_video_bridge.h"

namespace RTC {

struct RTCSession::BackendState
{
};

std::shared_ptr<RTCSession> RTCSession::Create()
{
    // The constructor is private, so make_shared's single allocation needs a derived helper.
    struct MadeSession : RTCSession
    {
    };
    std::shared_ptr<RTCSession> Session = std::make_shared<MadeSession>();
    Session->BindHandlers();
    return Session;
}

RTCSession::RTCSession()
    : pMediaSource(std::make_unique<RTCMediaSource>()),
      pSignalingClient(RTCSignalingClient::Create()),
      pSignalingServer(RTCSignalingServer::Create()),
      pVideoBridge(RTCVideoBridge::Create()),
      pBackendState(std::make_unique<BackendState>())
{
    StreamingLog("session", "constructed");
    RefreshBackendLabel();
    RefreshSourceDescription();
}

// --- Configuration ----------------------------------------------------------------------------

void RTCSession::Configure(const SessionConfig& NewConfig)
{
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Config = NewConfig;
    }
    ResetDiagnostics();
    RefreshBackendLabel();
    RefreshSourceDescription();

    // The room key and both passwords stay out of the log.
    const SessionConfig Snapshot = GetConfigSnapshot();
    StreamingLog("session", std::string("configure role=") + ConnectionRoleLabel(Snapshot.Signaling.Role) +
                                " hostLocal=" + (Snapshot.Signaling.bHostServerLocally ? "yes" : "no") +
                                " url=" + Snapshot.Signaling.ServerURL + " room=" + Snapshot.Signaling.RoomName +
                                " peer=" + Snapshot.Signaling.PeerName +
                                " source=" + MediaSourceKindLabel(Snapshot.Source.Kind) +
                                " file=" + Snapshot.Source.VideoFilePath +
                                " camera=" + Snapshot.Source.CameraDevicePath);
    ConfigureComponents(Snapshot);
    SetStatus(SessionPhase::Configured, "Configured",
              "Session configured. Signaling and media bridge are ready for startup.");
}

void RTCSession::ConfigureComponents(const SessionConfig& Snapshot)
{
    if (pMediaSource)
        pMediaSource->Configure(Snapshot.Source);
    if (pSignalingClient)
        pSignalingClient->Configure(Snapshot.Signaling, Snapshot.Security);
    if (pVideoBridge)
        pVideoBridge->Configure(Snapshot);
}

SessionConfig RTCSession::GetConfig() const
{
    return GetConfigSnapshot();
}

SessionConfig RTCSession::GetConfigSnapshot() const
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    return Config;
}

bool RTCSession::IsBackendAvailableSnapshot() const
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    return bBackendAvailable;
}

// --- Status -----------------------------------------------------------------------------------

void RTCSession::SetStatus(SessionPhase Phase, const std::string& Summary, const std::string& Detail)
{
    StreamingLog("session.status", std::string(SessionPhaseLabel(Phase)) + " | " + Summary + " | " + Detail);
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Status.Phase = Phase;
        Status.Summary = Summary;
        Status.Detail = Detail;
    }
    RefreshSourceDescription();
}

SessionStatus RTCSession::GetStatus() const
{
    SessionStatus Snapshot;
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Snapshot = Status;
    }
    RefreshDiagnostics(Snapshot);
    return Snapshot;
}

void RTCSession::RefreshBackendLabel()
{
    const SessionConfig Snapshot = GetConfigSnapshot();
    const std::string Label =
        IsBackendAvailableSnapshot() ? std::string("libdatachannel") : std::string(BackendKindLabel(Snapshot.Backend));
    std::lock_guard<std::mutex> Lock(StateMutex);
    Status.Backend = Label;
}

void RTCSession::RefreshSourceDescription()
{
    // The media source takes its own lock; ask it before taking ours.
    std::string Description;
    if (pMediaSource)
        Description = pMediaSource->Describe();
    else
        Description = MediaSourceKindLabel(GetConfigSnapshot().Source.Kind);
    std::lock_guard<std::mutex> Lock(StateMutex);
    Status.SourceDescription = Description;
}

void RTCSession::RefreshDiagnostics(SessionStatus& Snapshot) const
{
    Snapshot.bHostingSignaling = GetConfigSnapshot().Signaling.bHostServerLocally;
    Snapshot.bSignalingConnected = pSignalingClient && pSignalingClient->IsConnected();
    Snapshot.SignalingStatus = pSignalingClient ? pSignalingClient->StatusText() : std::string();
    Snapshot.ServerStatus = pSignalingServer ? pSignalingServer->StatusText() : std::string();
    Snapshot.BridgeStatus = pVideoBridge ? pVideoBridge->StatusText() : std::string();
    Snapshot.bLocalPreviewReady = pVideoBridge && pVideoBridge->HasLocalPreview();
    Snapshot.bRemotePreviewReady = pVideoBridge && pVideoBridge->HasRemotePreview();
    std::lock_guard<std::mutex> Lock(StateMutex);
    Snapshot.LocalDescriptionCount = LocalDescriptionCount;
    Snapshot.RemoteDescriptionCount = RemoteDescriptionCount;
    Snapshot.LocalCandidateCount = LocalCandidateCount;
    Snapshot.RemoteCandidateCount = RemoteCandidateCount;
    Snapshot.RemoteTrackCount = RemoteTrackCount;
}

// --- Diagnostics --------------------------------------------------------------------------------

void RTCSession::ResetDiagnostics()
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    LocalDescriptionCount = 0;
    RemoteDescriptionCount = 0;
    LocalCandidateCount = 0;
    RemoteCandidateCount = 0;
    RemoteTrackCount = 0;
}

void RTCSession::IncrementLocalDescriptionCount()
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    ++LocalDescriptionCount;
}

void RTCSession::IncrementRemoteDescriptionCount()
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    ++RemoteDescriptionCount;
}

void RTCSession::IncrementLocalCandidateCount()
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    ++LocalCandidateCount;
}

void RTCSession::IncrementRemoteCandidateCount()
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    ++RemoteCandidateCount;
}

void RTCSession::IncrementRemoteTrackCount()
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    ++RemoteTrackCount;
}

// --- Security summary ---------------------------------------------------------------------------

std::string RTCSession::SecuritySummary() const
{
    // Secrets only as set or empty; the pin, TURN credentials and relay preference not at all.
    const SessionConfig Snapshot = GetConfigSnapshot();
    const SecurityConfig& Security = Snapshot.Security;
    std::string Line = Security.TransportProfile;
    Line += std::string(" | Room key: ") + (Security.RoomSecret.empty() ? "(empty)" : "set");
    Line += std::string(" | Conn pass: ") + (Security.ConnectionPassword.empty() ? "(empty)" : "set");
    const char* IPText = Security.bAllowIPv4 && Security.bAllowIPv6 ? "IPv4+IPv6"
                         : Security.bAllowIPv4                      ? "IPv4"
                         : Security.bAllowIPv6                      ? "IPv6"
                                                                    : "disabled";
    Line += std::string(" | IP: ") + IPText;
    Line += std::string(" | Role: ") + ConnectionRoleLabel(Snapshot.Signaling.Role);
    if (!Snapshot.Ice.StunURL.empty())
        Line += " | STUN";
    if (!Snapshot.Ice.TurnURL.empty())
        Line += " | TURN";
    if (pVideoBridge && pVideoBridge->IsRunning())
        Line += " | Video send active";
    return Line;
}

// --- Previews -----------------------------------------------------------------------------------

bool RTCSession::CopyLatestLocalPreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                            std::int32_t& OutHeight, std::uint64_t& OutRevision) const
{
    return pVideoBridge && pVideoBridge->CopyLatestLocalPreviewBGRA(OutPixels, OutWidth, OutHeight, OutRevision);
}

bool RTCSession::CopyLatestRemotePreviewBGRA(std::vector<unsigned char>& OutPixels, std::int32_t& OutWidth,
                                             std::int32_t& OutHeight, std::uint64_t& OutRevision) const
{
    return pVideoBridge && pVideoBridge->CopyLatestRemotePreviewBGRA(OutPixels, OutWidth, OutHeight, OutRevision);
}

} // namespace RTC
