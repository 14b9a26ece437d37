#pragma once
// The signaling server a host would run so that two peers meet without an outside server. Its
// WebSocket side needs the transport library, which this build lacks: starting only logs the
// request and fails with that explanation. Starts no threads; any thread may call it.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>

namespace RTC {

class RTCSignalingServer : public std::enable_shared_from_this<RTCSignalingServer>
{
public:
    static std::shared_ptr<RTCSignalingServer> Create();
    ~RTCSignalingServer(); // stops first
    RTCSignalingServer(const RTCSignalingServer&) = delete;
    RTCSignalingServer& operator=(const RTCSignalingServer&) = delete;

    // Always false here: "Signaling server requires libdatachannel.", also in OutError.
    bool StartFromURL(const std::string& URL, std::string* OutError = nullptr);
    // Any state, also repeatedly.
    void Stop();

    bool IsRunning() const { return bRunning.load(); }
    std::string StatusText() const;

private:
    RTCSignalingServer();
    void SetStatus(const std::string& NewStatus);

    struct RuntimeState; // the transport's state; empty without one
    std::unique_ptr<RuntimeState> pRuntimeState;
    mutable std::mutex StatusMutex;
    std::atomic<bool> bRunning{false};
    std::string Status = "Signaling server stopped.";
};

} // namespace RTC
