#pragma once
// The values the streaming components exchange: a session's configuration and status and the
// four enumerations with their labels. Plain copyable records without locks; whoever holds one
// guards it.

#include <cstdint>
#include <string>

#include "stream/rtc_settings.h"

namespace RTC {

// --- Enumerations -------------------------------------------------------------------------

enum class BackendKind : std::int32_t
{
    LibDataChannelPlanned = 0, // the WebRTC stack the session is built for; absent here
};

enum class MediaSourceKind : std::int32_t
{
    Camera = 0,
    File = 1,
};

enum class SessionPhase : std::int32_t
{
    Idle = 0,
    Configured = 1,
    Starting = 2,
    Ready = 3,
    Error = 4,
};

enum class ConnectionRole : std::int32_t
{
    Initiate = 0, // the connecting client
    Wait = 1,     // the host: waits for a client and streams its own source
};

// Constant names of the values, never null; an undeclared value reads "Unknown".
inline const char* BackendKindLabel(BackendKind Kind)
{
    switch (Kind) {
    case BackendKind::LibDataChannelPlanned: return "libdatachannel (planned)";
    }
    return "Unknown";
}

inline const char* MediaSourceKindLabel(MediaSourceKind Kind)
{
    switch (Kind) {
    case MediaSourceKind::Camera: return "Camera";
    case MediaSourceKind::File: return "File";
    }
    return "Unknown";
}

inline const char* SessionPhaseLabel(SessionPhase Phase)
{
    switch (Phase) {
    case SessionPhase::Idle: return "Idle";
    case SessionPhase::Configured: return "Configured";
    case SessionPhase::Starting: return "Starting";
    case SessionPhase::Ready: return "Ready";
    case SessionPhase::Error: return "Error";
    }
    return "Unknown";
}

inline const char* ConnectionRoleLabel(ConnectionRole Role)
{
    switch (Role) {
    case ConnectionRole::Initiate: return "Initiate";
    case ConnectionRole::Wait: return "Wait";
    }
    return "Unknown";
}

// --- Configuration ------------------------------------------------------------------------

struct SignalingConfig
{
    std::string ServerURL = "wss://127.0.0.1:9443/ws"; // also where a locally hosted server listens
    std::string RoomName = "demo-room";
    std::string PeerName = "operator";
    ConnectionRole Role = ConnectionRole::Initiate;
    bool bHostServerLocally = false;
};

struct SecurityConfig
{
    std::string TransportProfile = "WebRTC DTLS-SRTP";
    std::string RoomSecret = DefaultRoomKey(); // the setting, read once per process
    std::string ConnectionPassword;
    std::string FingerprintPin; // carried along; nothing here checks it
    bool bAllowIPv4 = true;
    bool bAllowIPv6 = true;
};

struct IceConfig
{
    std::string StunURL;
    std::string TurnURL;
    std::string TurnUsername;
    std::string TurnPassword;
    bool bPreferRelay = false;
};

struct MediaSourceConfig
{
    MediaSourceKind Kind = MediaSourceKind::Camera;
    std::string CameraDevicePath = "/dev/video0";
    std::uint32_t CameraPixelFormat = 0; // the capture's pixel format code; 0: no mode chosen
    std::string CameraPixelFormatName;
    std::int32_t CameraWidth = 0;
    std::int32_t CameraHeight = 0;
    std::int32_t CameraFpsNumerator = 0;
    std::int32_t CameraFpsDenominator = 0;
    std::string CameraModeLabel;
    std::string VideoFilePath;
    bool bLoopFile = true;
};

struct SessionConfig
{
    BackendKind Backend = BackendKind::LibDataChannelPlanned;
    SignalingConfig Signaling;
    SecurityConfig Security;
    IceConfig Ice;
    MediaSourceConfig Source;
    std::string PreferredVideoCodec = "H264";
    std::string PreferredAudioCodec = "Opus";
};

// --- Status -------------------------------------------------------------------------------

struct SessionStatus
{
    SessionPhase Phase = SessionPhase::Idle;
    std::string Summary = "Idle";
    std::string Detail = "RTC stack is not configured.";
    std::string Backend = BackendKindLabel(BackendKind::LibDataChannelPlanned);
    std::string SourceDescription = MediaSourceKindLabel(MediaSourceKind::Camera);
    std::string SignalingStatus;
    std::string ServerStatus;
    std::string BridgeStatus;
    bool bSignalingConnected = false;
    bool bHostingSignaling = false;
    bool bLocalPreviewReady = false;
    bool bRemotePreviewReady = false;
    std::int32_t LocalDescriptionCount = 0;
    std::int32_t RemoteDescriptionCount = 0;
    std::int32_t LocalCandidateCount = 0;
    std::int32_t RemoteCandidateCount = 0;
    std::int32_t RemoteTrackCount = 0;
};

} // namespace RTC
