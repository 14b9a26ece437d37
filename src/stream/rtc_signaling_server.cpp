/*
 * Refuses every start and puts one fixed explanation in the status and in the caller's error
 * string. The running flag is only ever cleared here, and each status change is logged first and
 * then stored under the status lock.
 */
#include "stream/rtc_signaling_server.h"

#include "stream/rtc_stream_log.h"

namespace RTC {

// Must be complete before the constructor and destructor below, where unique_ptr creates and
// deletes it.
struct RTCSignalingServer::RuntimeState
{
};

RTCSignalingServer::RTCSignalingServer() : pRuntimeState(std::make_unique<RuntimeState>()) {}

RTCSignalingServer::~RTCSignalingServer() { Stop(); }

std::shared_ptr<RTCSignalingServer> RTCSignalingServer::Create()
{
    // The private constructor is out of make_shared's reach.
    return std::shared_ptr<RTCSignalingServer>(new RTCSignalingServer());
}

void RTCSignalingServer::SetStatus(const std::string& NewStatus)
{
    StreamingLog("signaling.server.status", NewStatus);
    std::lock_guard<std::mutex> Lock(StatusMutex);
    Status = NewStatus;
}

bool RTCSignalingServer::StartFromURL(const std::string& URL, std::string* OutError)
{
    StreamingLog("signaling.server", "start url=" + URL);
    SetStatus("Signaling server requires libdatachannel.");
    if (OutError)
        *OutError = StatusText();
    return false;
}

void RTCSignalingServer::Stop()
{
    StreamingLog("signaling.server", "stop");
    bRunning = false;
    SetStatus("Signaling server stopped.");
}

std::string RTCSignalingServer::StatusText() const
{
    std::lock_guard<std::mutex> Lock(StatusMutex);
    return Status;
}

} // namespace RTC
