#pragma once
// The session's pure rules and what tests and the fuzz target use to reach the hooks nothing
// in this build calls: the control channel's messages and the transport's counters.

#include <memory>
#include <string>

#include "stream/rtc_session.h"

namespace RTC {

namespace SessionRules {

// The URL the in-process client uses for a locally hosted server: a "ws://" URL on the IPv4
// or bracketed IPv6 any-address points at 127.0.0.1 instead; every other URL (all "wss")
// is kept.
std::string LocalClientURL(const std::string& ServerURL);
// "seek_absolute:" + TargetSec with three decimals and a '.', whatever the locale.
std::string AbsoluteSeekCommand(double TargetSec);

} // namespace SessionRules

class RTCSessionTestAccess
{
public:
    static void HandleControlDataMessage(RTCSession& Session, const std::string& Message)
    {
        Session.HandleControlDataMessage(Message);
    }
    static void HandleSignalingStatus(RTCSession& Session, const std::string& Text)
    {
        Session.HandleSignalingStatus(Text);
    }
    static void HandleSignalingConnected(RTCSession& Session) { Session.HandleSignalingConnected(); }
    static void SetStatus(RTCSession& Session, SessionPhase Phase, const std::string& Summary,
                          const std::string& Detail)
    {
        Session.SetStatus(Phase, Summary, Detail);
    }
    static void IncrementAllCounters(RTCSession& Session)
    {
        Session.IncrementLocalDescriptionCount();
        Session.IncrementRemoteDescriptionCount();
        Session.IncrementLocalCandidateCount();
        Session.IncrementRemoteCandidateCount();
        Session.IncrementRemoteTrackCount();
    }
    static const std::shared_ptr<RTCVideoBridge>& Bridge(RTCSession& Session) { return Session.pVideoBridge; }
    static const std::shared_ptr<RTCSignalingClient>& Client(RTCSession& Session)
    {
        return Session.pSignalingClient;
    }
};

} // namespace RTC
