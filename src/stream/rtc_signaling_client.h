#pragma once
// The session's messenger to the signaling server: the room, peer and security settings, a
// random identity per client, the outgoing JSON messages and the reading of the server's ones,
// reported through four handlers. The WebSocket transport is absent from this build: Connect
// always fails, outgoing messages wait in a bounded queue that is never sent, and
// HandleIncomingMessage is where a transport would hand over each received text.
//
// Any thread may call it; it starts none. Handlers run after the lock is released, with copies
// of themselves and their arguments, so they may call back into the client. No received text,
// however shaped, makes it throw.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "stream/rtc_types.h"

namespace RTC {

class RTCSignalingClient : public std::enable_shared_from_this<RTCSignalingClient>
{
public:
    using StatusHandler = std::function<void(const std::string& Status)>;
    using ConnectedHandler = std::function<void()>;
    using DescriptionHandler =
        std::function<void(const std::string& SdpType, const std::string& Sdp, const std::string& Peer)>;
    using CandidateHandler =
        std::function<void(const std::string& CandidateSdp, const std::string& Mid, const std::string& Peer)>;

    // Messages kept for sending at most; beyond it the oldest are dropped.
    static constexpr std::size_t kMaxPendingMessages = 1024;

    static std::shared_ptr<RTCSignalingClient> Create();
    ~RTCSignalingClient(); // disconnects first, with its status change
    RTCSignalingClient(const RTCSignalingClient&) = delete;
    RTCSignalingClient& operator=(const RTCSignalingClient&) = delete;

    // --- Settings and connection ----------------------------------------------------------
    // Nothing is validated here; Connect reports what is missing.
    void Configure(const SignalingConfig& NewConfig, const SecurityConfig& NewSecurity);
    // Always false: an empty server URL, else a missing transport, else an empty room name.
    bool Connect(std::string* OutError = nullptr);
    // Empties the queue and forgets the join acknowledgement; the client id stays.
    void Disconnect();

    bool IsConnected() const { return bConnected.load(); }
    SignalingConfig GetConfig() const;
    std::string StatusText() const;
    std::string ClientID() const;
    // The serialised messages waiting to be sent, oldest first.
    std::vector<std::string> PendingMessages() const;

    // --- Handlers (an empty one is not called) --------------------------------------------
    void SetStatusHandler(StatusHandler Handler);
    void SetConnectedHandler(ConnectedHandler Handler);
    void SetRemoteDescriptionHandler(DescriptionHandler Handler);
    void SetRemoteCandidateHandler(CandidateHandler Handler);

    // --- Messages -------------------------------------------------------------------------
    // Queue a message; false, with nothing queued, when a text is not valid UTF-8.
    bool SendDescription(const std::string& SdpType, const std::string& Sdp);
    bool SendCandidate(const std::string& CandidateSdp, const std::string& Mid);
    // One received text message: dispatched by its "type", unless it names another room or
    // carries this client's own id.
    void HandleIncomingMessage(const std::string& Message);

private:
    RTCSignalingClient();
    void SetStatus(const std::string& NewStatus);
    bool SendJsonMessage(const std::string& Type, const std::function<void(nlohmann::json&)>& Populate);
    // Where a transport sends the queue once its connection is ready; nothing to do without one.
    void FlushPendingMessages();

    struct RuntimeState;

    mutable std::mutex StateMutex;
    SignalingConfig Config;
    SecurityConfig Security;
    std::string Status = "Signaling disconnected.";
    std::atomic<bool> bConnected{false}; // set only by a transport
    StatusHandler OnStatus;
    ConnectedHandler OnConnected;
    DescriptionHandler OnRemoteDescription;
    CandidateHandler OnRemoteCandidate;
    std::unique_ptr<RuntimeState> pRuntimeState;
};

} // namespace RTC
