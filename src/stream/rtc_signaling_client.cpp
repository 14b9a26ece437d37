/*
 * Builds and queues outgoing JSON messages and dispatches incoming ones to handlers. A send copies
 * the settings, lets SendJsonMessage add the type and client id, and ends in the pending queue. An
 * incoming text is parsed, filtered by room and sender, then routed by its type to a handler or to
 * the status. StateMutex guards the settings, status, handlers and runtime state; it is not
 * recursive, so methods copy what they need under it and release it before calling SetStatus or a
 * handler.
 */
#include "stream/rtc_signaling_client.h"

#include <chrono>
#include <cstdio>
#include <optional>
#include <random>

#include <nlohmann/json.hpp>

#include "stream/rtc_stream_log.h"

namespace RTC {

// Guarded by StateMutex. The header only declares this type, so the destructor of the client,
// which deletes it through a unique_ptr, has to be defined in this file, where the type is
// complete.
struct RTCSignalingClient::RuntimeState
{
    std::vector<std::string> PendingMessages; // oldest first, at most kMaxPendingMessages
    std::string ClientID;
    bool bJoinAcknowledged = false; // since construction or the last Disconnect
};

namespace {

// "<monotonic ns>-<random>-<random>" in lower-case hex: distinct per instance, not a secret.
std::string GenerateClientID()
{
    std::random_device Device;
    const auto Clock = std::chrono::steady_clock::now().time_since_epoch();
    const auto Nanoseconds = static_cast<unsigned long long>(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock).count());
    const unsigned First = Device();
    const unsigned Second = Device();
    char Text[64];
    // With a clock of 255 and random values 16 and 1 the text is "ff-10-1". A 64-bit and two
    // 32-bit numbers need at most 35 bytes with the terminator, so the buffer does not truncate.
    std::snprintf(Text, sizeof Text, "%llx-%x-%x", Nanoseconds, First, Second);
    return Text;
}

// Only a string counts: any other value reads as if the key were missing.
std::optional<std::string> TextField(const nlohmann::json& Object, const char* Key)
{
    const auto Found = Object.find(Key);
    if (Found == Object.end() || !Found->is_string())
        return std::nullopt;
    return Found->get<std::string>();
}

const char* VideoMark(const std::string& Sdp)
{
    // Used for log lines only; no decision depends on it.
    return Sdp.find("m=video") != std::string::npos ? "yes" : "no";
}

} // namespace

RTCSignalingClient::RTCSignalingClient() : pRuntimeState(std::make_unique<RuntimeState>())
{
    // No lock is needed, as no other thread can hold the object yet. The id is not changed after
    // this.
    pRuntimeState->ClientID = GenerateClientID();
}

// The status handler, if set, runs once more from here, so whatever it captured must still be
// alive. It must not call shared_from_this, which throws once the last owner is gone.
RTCSignalingClient::~RTCSignalingClient() { Disconnect(); }

std::shared_ptr<RTCSignalingClient> RTCSignalingClient::Create()
{
    // make_shared cannot reach the private constructor, hence the plain new.
    return std::shared_ptr<RTCSignalingClient>(new RTCSignalingClient());
}

// ---- Settings and connection

void RTCSignalingClient::Configure(const SignalingConfig& NewConfig, const SecurityConfig& NewSecurity)
{
    std::string Text;
    StatusHandler Handler;
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Config = NewConfig;
        Security = NewSecurity;
        // Written here rather than through SetStatus, which would lock the same mutex again.
        // Settings and status thus change together, and Text keeps this status for the handler
        // even if another thread replaces it after the unlock.
        Status = "Signaling configured for room '" + Config.RoomName + "'." + " Role: " +
                 ConnectionRoleLabel(Config.Role);
        Text = Status;
        Handler = OnStatus;
    }
    if (Handler)
        Handler(Text);
    StreamingLog("signaling.client", std::string("configure role=") + ConnectionRoleLabel(NewConfig.Role) +
                                         " url=" + NewConfig.ServerURL + " room=" + NewConfig.RoomName +
                                         " peer=" + NewConfig.PeerName);
}

bool RTCSignalingClient::Connect(std::string* OutError)
{
    bConnected = false;
    const SignalingConfig Snapshot = GetConfig();
    StreamingLog("signaling.client", "connect url=" + Snapshot.ServerURL + " room=" + Snapshot.RoomName +
                                         " role=" + ConnectionRoleLabel(Snapshot.Role));
    std::string Failure;
    // With both URL and room empty, the URL is the one reported; the room name is looked at only
    // when a URL is given.
    if (Snapshot.ServerURL.empty())
        Failure = "Signaling server URL is empty.";
    else if (!Snapshot.RoomName.empty())
        Failure = "libdatachannel WebSocket support is not available in this build.";
    else
        Failure = "Room name is empty.";
    SetStatus(Failure);
    if (OutError)
        *OutError = Failure;
    return false;
}

void RTCSignalingClient::Disconnect()
{
    StreamingLog("signaling.client", "disconnect");
    bConnected = false;
    {
        // The scope ends before SetStatus takes the same mutex. Clearing the flag lets the next
        // "Joined room" status run the connected handler again.
        std::lock_guard<std::mutex> Lock(StateMutex);
        pRuntimeState->PendingMessages.clear();
        pRuntimeState->bJoinAcknowledged = false;
    }
    SetStatus("Signaling disconnected.");
}

SignalingConfig RTCSignalingClient::GetConfig() const
{
    // The copy is made under the lock, so its fields all come from the same Configure call.
    std::lock_guard<std::mutex> Lock(StateMutex);
    return Config;
}

std::string RTCSignalingClient::StatusText() const
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    return Status;
}

std::string RTCSignalingClient::ClientID() const
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    return pRuntimeState->ClientID;
}

std::vector<std::string> RTCSignalingClient::PendingMessages() const
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    return pRuntimeState->PendingMessages;
}

void RTCSignalingClient::SetStatus(const std::string& NewStatus)
{
    StreamingLog("signaling.client.status", NewStatus);
    StatusHandler Handler;
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        Status = NewStatus;
        Handler = OnStatus;
    }
    // Passes the argument, not the Status member, which another thread may already have changed.
    if (Handler)
        Handler(NewStatus);
}

// ---- Handlers

void RTCSignalingClient::SetStatusHandler(StatusHandler Handler)
{
    // Replacing a handler does not stop a call already running on a copy of the old one, so what
    // the old one captured must outlive that call. The same holds for the other three setters.
    std::lock_guard<std::mutex> Lock(StateMutex);
    OnStatus = std::move(Handler);
}

void RTCSignalingClient::SetConnectedHandler(ConnectedHandler Handler)
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    OnConnected = std::move(Handler);
}

void RTCSignalingClient::SetRemoteDescriptionHandler(DescriptionHandler Handler)
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    OnRemoteDescription = std::move(Handler);
}

void RTCSignalingClient::SetRemoteCandidateHandler(CandidateHandler Handler)
{
    std::lock_guard<std::mutex> Lock(StateMutex);
    OnRemoteCandidate = std::move(Handler);
}

// ---- Outgoing messages

bool RTCSignalingClient::SendJsonMessage(const std::string& Type,
                                         const std::function<void(nlohmann::json&)>& Populate)
{
    // Calling an empty std::function would throw.
    if (!Populate)
        return false;
    nlohmann::json Message = nlohmann::json::object();
    Message["type"] = Type;
    // Runs without the lock, so it may call back into the client. The client id is written
    // afterwards and overrides any that Populate set.
    Populate(Message);
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        if (!pRuntimeState->ClientID.empty())
            Message["client_id"] = pRuntimeState->ClientID;
    }
    // Compact, keys in byte order (the object keeps them sorted), UTF-8 written raw; a text that
    // is not UTF-8 fails here rather than reach a peer altered.
    std::string Text;
    try {
        Text = Message.dump();
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    {
        std::lock_guard<std::mutex> Lock(StateMutex);
        std::vector<std::string>& Queue = pRuntimeState->PendingMessages;
        Queue.push_back(std::move(Text));
        // Each call adds one entry, so at most one is dropped: at 1025 entries, 1025 - 1024 = 1
        // goes from the front.
        if (Queue.size() > kMaxPendingMessages)
            Queue.erase(Queue.begin(), Queue.begin() + static_cast<std::ptrdiff_t>(Queue.size() - kMaxPendingMessages));
    }
    if (Type != "join")
        SetStatus("Queued signaling " + Type + " because websocket send is not ready.");
    // True means queued, not delivered.
    return true;
}

void RTCSignalingClient::FlushPendingMessages() {}

bool RTCSignalingClient::SendDescription(const std::string& SdpType, const std::string& Sdp)
{
    const SignalingConfig Snapshot = GetConfig();
    StreamingLog("signaling.client", "send description type=" + SdpType + " bytes=" + std::to_string(Sdp.size()) +
                                         " video=" + VideoMark(Sdp) + " room=" + Snapshot.RoomName);
    // Capturing by reference is sound because SendJsonMessage calls the lambda before it returns
    // and does not keep it.
    return SendJsonMessage("description", [&](nlohmann::json& Message) {
        Message["room"] = Snapshot.RoomName;
        Message["peer"] = Snapshot.PeerName;
        Message["role"] = ConnectionRoleLabel(Snapshot.Role);
        Message["sdp_type"] = SdpType;
        Message["sdp"] = Sdp;
    });
}

bool RTCSignalingClient::SendCandidate(const std::string& CandidateSdp, const std::string& Mid)
{
    const SignalingConfig Snapshot = GetConfig();
    StreamingLog("signaling.client",
                 "send candidate mid=" + Mid + " room=" + Snapshot.RoomName + " sdp=" + CandidateSdp);
    // The order of assignment does not matter: the text comes out as candidate, client_id, mid,
    // peer, role, room, type.
    return SendJsonMessage("candidate", [&](nlohmann::json& Message) {
        Message["room"] = Snapshot.RoomName;
        Message["peer"] = Snapshot.PeerName;
        Message["role"] = ConnectionRoleLabel(Snapshot.Role);
        Message["candidate"] = CandidateSdp;
        Message["mid"] = Mid;
    });
}

// ---- Incoming messages

void RTCSignalingClient::HandleIncomingMessage(const std::string& Message)
{
    const nlohmann::json Root = nlohmann::json::parse(Message, nullptr, false);
    // Covers text that does not parse as well as valid JSON of another kind, such as "[1]".
    if (!Root.is_object()) {
        SetStatus("Signaling received invalid JSON.");
        return;
    }
    const std::string Type = TextField(Root, "type").value_or("");
    const std::string Room = TextField(Root, "room").value_or("");
    const std::string Peer = TextField(Root, "peer").value_or("");
    const std::string SenderID = TextField(Root, "client_id").value_or("");

    const SignalingConfig Snapshot = GetConfig();
    DescriptionHandler OnDescription;
    CandidateHandler OnCandidate;
    std::string OwnID;
    {
        // Copied under one lock so the handlers can be called without it. GetConfig stays outside
        // this scope because it locks the mutex itself.
        std::lock_guard<std::mutex> Lock(StateMutex);
        OnDescription = OnRemoteDescription;
        OnCandidate = OnRemoteCandidate;
        OwnID = pRuntimeState->ClientID;
    }
    // A message that names no room passes, and so does one without a sender id below. Dropped
    // messages leave the status unchanged.
    if (!Room.empty() && Room != Snapshot.RoomName)
        return;
    if (!SenderID.empty() && SenderID == OwnID)
        return; // our own message echoed back

    if (Type == "description") {
        const std::string Sdp = TextField(Root, "sdp").value_or("");
        const std::string SdpType = TextField(Root, "sdp_type").value_or("");
        StreamingLog("signaling.client", "recv description peer=" + Peer + " type=" + SdpType +
                                             " bytes=" + std::to_string(Sdp.size()) + " video=" + VideoMark(Sdp));
        // Missing fields arrive as empty strings, so the handler must cope with an empty type or
        // SDP.
        if (OnDescription)
            OnDescription(SdpType, Sdp, Peer);
    } else if (Type == "candidate") {
        const std::string Candidate = TextField(Root, "candidate").value_or("");
        const std::string Mid = TextField(Root, "mid").value_or("");
        StreamingLog("signaling.client", "recv candidate peer=" + Peer + " mid=" + Mid + " sdp=" + Candidate);
        if (OnCandidate)
            OnCandidate(Candidate, Mid, Peer);
    } else if (Type == "status" || Type == "error") {
        // Without a "message" string, the whole raw text becomes the status.
        const std::string Text = TextField(Root, "message").value_or(Message);
        SetStatus(Text);
        // Leaves before the join test, so an error whose text begins with "Joined room" cannot
        // count as a join.
        if (Type == "error")
            return;
        // rfind from position 0 tests the prefix only: "Joined room den" matches, "Peer Joined
        // room" does not.
        if (Text.rfind("Joined room", 0) == 0) {
            ConnectedHandler OnJoined;
            {
                std::lock_guard<std::mutex> Lock(StateMutex);
                // Test and set share one lock, so of two acknowledgements on different threads
                // only one runs the handler. The flag is set even when no handler is installed;
                // one installed later is not called for this join.
                if (!pRuntimeState->bJoinAcknowledged) {
                    pRuntimeState->bJoinAcknowledged = true;
                    OnJoined = OnConnected;
                }
            }
            if (OnJoined)
                OnJoined();
        }
        // Reached for each non-error status, and after OnJoined, so messages that handler sent are
        // already queued.
        FlushPendingMessages();
    } else {
        SetStatus("Signaling message received: " + Type);
    }
}

} // namespace RTC
