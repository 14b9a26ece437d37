// The session facade without a transport: its first status, configuration and the log lines
// that keep secrets out, the security summary, starts that end at the absent back end or the
// host's media source, the local client's URL, the control channel against a bridge holding a
// real clip, the seek command's text, source switches from a running fake camera, signaling
// status events, handlers outliving the session, and concurrent stops.
#include <algorithm>
#include <atomic>
#include <clocale>
#include <locale.h>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "bridge_env.h"
#include "stream/rtc_media_source.h"
#include "stream/rtc_session.h"
#include "stream/rtc_session_internal.h"
#include "stream/rtc_signaling_client.h"

namespace {

using SessionAccess = RTC::RTCSessionTestAccess;
using RTC::ConnectionRole;
using RTC::MediaSourceKind;
using RTC::SessionPhase;

// The back end's error as status detail, as OutError and inside the logged status line; one
// constant keeps the three checks in step.
constexpr const char kSessionNoBackend[] = "libdatachannel is not linked into this build.";

// The member order matters. The sandbox comes first, so the session's constructor already logs
// into it, and since members are destroyed in reverse the destructor's lines reach it as well.
struct SessionWorld
{
    rtc_test::Sandbox Box;
    video_test::NoPipeWire Silent;
    // Held by shared pointer so that a test can release the session with reset() and go on reading
    // the log or using the session's client.
    std::shared_ptr<RTC::RTCSession> Session = RTC::RTCSession::Create();

    std::vector<std::string> StatusLines() const { return Box.Messages("session.status"); }
};

// Compares the three fields that SetStatus takes. Counters, source description and the component
// statuses are left to the tests that care about them.
void ExpectSessionStatus(const RTC::SessionStatus& Status, SessionPhase Phase, const std::string& Summary,
                         const std::string& Detail)
{
    EXPECT_EQ(Status.Phase, Phase);
    EXPECT_EQ(Status.Summary, Summary);
    EXPECT_EQ(Status.Detail, Detail);
}

// Looks for a complete message, not a part of one, so the expected line has to be spelled out in
// full.
bool HasSessionLine(const std::vector<std::string>& Lines, const std::string& Line)
{
    return std::find(Lines.begin(), Lines.end(), Line) != Lines.end();
}

} // namespace

// --- Configuration and status -------------------------------------------------------------------

TEST(session, ANewSessionIsIdleOnTheDefaultCamera)
{
    // Nothing is configured here: the camera path and the back end's name are the session's own
    // defaults.
    SessionWorld W;
    const RTC::SessionStatus Status = W.Session->GetStatus();
    ExpectSessionStatus(Status, SessionPhase::Idle, "Idle", "RTC stack is not configured.");
    EXPECT_EQ(Status.Backend, "libdatachannel (planned)");
    EXPECT_EQ(Status.SourceDescription, "Camera: /dev/video0");
    EXPECT_FALSE(Status.bHostingSignaling);
    EXPECT_FALSE(Status.bSignalingConnected);
    EXPECT_FALSE(Status.bLocalPreviewReady);
    EXPECT_FALSE(Status.bRemotePreviewReady);
    // The bridge's text is just required to be present, so its wording can change without touching
    // this test.
    EXPECT_FALSE(Status.BridgeStatus.empty());
    // Counts do not go below zero, so a sum of 0 means that each of the five is 0.
    EXPECT_EQ(Status.LocalDescriptionCount + Status.RemoteDescriptionCount + Status.LocalCandidateCount +
                  Status.RemoteCandidateCount + Status.RemoteTrackCount,
              0);
    EXPECT_EQ(W.Box.Messages("session"), std::vector<std::string>{"constructed"});
    EXPECT_TRUE(W.StatusLines().empty()); // the first status is not logged
}

TEST(session, ConfigureTwiceLogsTwoLinesWithoutSecrets)
{
    SessionWorld W;
    // The secrets are made-up words that occur nowhere else, so finding one in the log can only
    // mean that the session wrote it.
    RTC::SessionConfig Config;
    Config.Signaling.ServerURL = "ws://0.0.0.0:9443/ws";
    Config.Signaling.RoomName = "lab";
    Config.Signaling.PeerName = "host-a";
    Config.Signaling.Role = ConnectionRole::Wait;
    Config.Signaling.bHostServerLocally = true;
    Config.Security.RoomSecret = "zz-room-secret-zz";
    Config.Security.ConnectionPassword = "zz-conn-pass-zz";
    Config.Ice.TurnUsername = "turn-user";
    Config.Ice.TurnPassword = "zz-turn-pass-zz";
    Config.Source.Kind = MediaSourceKind::File;
    Config.Source.VideoFilePath = "/videos/a.mp4";

    // The counters are raised before each round, so the zeros below show that Configure resets
    // them, in the second round as much as in the first.
    for (int Round = 0; Round < 2; ++Round) {
        SessionAccess::IncrementAllCounters(*W.Session);
        W.Session->Configure(Config);
        const RTC::SessionStatus Status = W.Session->GetStatus();
        ExpectSessionStatus(Status, SessionPhase::Configured, "Configured",
                            "Session configured. Signaling and media bridge are ready for startup.");
        EXPECT_TRUE(Status.bHostingSignaling);
        EXPECT_EQ(Status.SourceDescription, "File: /videos/a.mp4");
        EXPECT_EQ(Status.LocalDescriptionCount + Status.RemoteTrackCount + Status.RemoteCandidateCount, 0);
    }
    // The camera path is logged although the source is a file: Configure names both paths and the
    // kind tells which one is in use. The URL appears as given, with its wildcard address.
    const std::string Line = "configure role=Wait hostLocal=yes url=ws://0.0.0.0:9443/ws room=lab peer=host-a "
                             "source=File file=/videos/a.mp4 camera=/dev/video0";
    // The second, unchanged configuration is logged again in full; equal settings are not skipped.
    EXPECT_EQ(W.Box.Messages("session"), (std::vector<std::string>{"constructed", Line, Line}));
    // The secret is still in the configuration, so its absence from the log comes from the log
    // line leaving it out and not from the session having lost it.
    EXPECT_EQ(W.Session->GetConfig().Security.RoomSecret, "zz-room-secret-zz");
    // The raw text is searched instead of the parsed records, so a secret in a header, a status
    // line or a malformed line would be found too.
    const std::string Log = W.Box.LogText();
    for (const char* Secret : {"zz-room-secret-zz", "zz-conn-pass-zz", "zz-turn-pass-zz"})
        EXPECT_EQ(Log.find(Secret), std::string::npos) << Secret;
    // A status is logged as phase, summary and detail joined by " | ", so "Configured" appears
    // twice: once as the phase and once as the summary.
    EXPECT_EQ(W.StatusLines().back(),
              "Configured | Configured | Session configured. Signaling and media bridge are ready for startup.");
}

TEST(session, SecuritySummaryShowsOnlyWhetherSecretsAreSet)
{
    struct Case
    {
        const char* Name;
        std::string RoomSecret, Password, Stun, Turn;
        bool bIPv4, bIPv6;
        ConnectionRole Role;
        std::string Expected;
    };
    const std::string Profile = "WebRTC DTLS-SRTP";
    // Profile, keys, IP and role are present in every row, while STUN and TURN are appended when
    // their URL is set. The rows cover all four IP combinations: both, IPv4, IPv6 and "disabled".
    const Case Cases[] = {
        {"default-like", "k", "", "", "", true, true, ConnectionRole::Initiate,
         Profile + " | Room key: set | Conn pass: (empty) | IP: IPv4+IPv6 | Role: Initiate"},
        {"empty key, password set", "", "pw", "", "", true, false, ConnectionRole::Wait,
         Profile + " | Room key: (empty) | Conn pass: set | IP: IPv4 | Role: Wait"},
        {"IPv6 only, STUN", "k", "", "stun:s", "", false, true, ConnectionRole::Initiate,
         Profile + " | Room key: set | Conn pass: (empty) | IP: IPv6 | Role: Initiate | STUN"},
        {"no IP, STUN and TURN", "k", "pw", "stun:s", "turn:t", false, false, ConnectionRole::Initiate,
         Profile + " | Room key: set | Conn pass: set | IP: disabled | Role: Initiate | STUN | TURN"},
        {"TURN only", "", "", "", "turn:t", true, true, ConnectionRole::Initiate,
         Profile + " | Room key: (empty) | Conn pass: (empty) | IP: IPv4+IPv6 | Role: Initiate | TURN"},
    };
    // One session takes all rows in turn, so a part left over from the previous configuration,
    // such as a trailing STUN, would show up in the next summary.
    SessionWorld W;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        RTC::SessionConfig Config;
        Config.Security.RoomSecret = C.RoomSecret;
        Config.Security.ConnectionPassword = C.Password;
        // The pin and the TURN user and password are set in every row. The comparison with the
        // whole expected text proves that none of them is shown.
        Config.Security.FingerprintPin = "pin-never-shown";
        Config.Security.bAllowIPv4 = C.bIPv4;
        Config.Security.bAllowIPv6 = C.bIPv6;
        Config.Ice.StunURL = C.Stun;
        Config.Ice.TurnURL = C.Turn;
        Config.Ice.TurnUsername = "turn-user-never-shown";
        Config.Ice.TurnPassword = "turn-pass-never-shown";
        Config.Signaling.Role = C.Role;
        W.Session->Configure(Config);
        EXPECT_EQ(W.Session->SecuritySummary(), C.Expected);
    }
}

TEST(session, SetStatusLogsEveryCallEvenEmpty)
{
    // The same empty status is set twice to show that neither empty nor repeated statuses are
    // filtered out. Empty parts leave "Ready |  | ", and the log shrinks the two spaces between
    // the bars to one.
    SessionWorld W;
    SessionAccess::SetStatus(*W.Session, SessionPhase::Ready, "", "");
    SessionAccess::SetStatus(*W.Session, SessionPhase::Ready, "", "");
    // The log folds the message's run of spaces into one.
    EXPECT_EQ(W.StatusLines(), (std::vector<std::string>{"Ready | | ", "Ready | | "}));
    // The session itself keeps the empty strings; the folding of spaces concerns the log line
    // alone.
    ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Ready, "", "");
}

// --- Start and stop -----------------------------------------------------------------------------

TEST(session, StartAndPrepareEndAtTheAbsentBackendOrTheHostsSource)
{
    // A host opens its media source before it turns to the back end, while a client has no source
    // to open. That is why an empty file path stops the host but not the client.
    struct Case
    {
        const char* Name;
        ConnectionRole Role;
        MediaSourceKind Kind;
        std::string FilePath;
        bool bSourceFails; // the host's media source does not open, so the back end is never asked
    };
    // The first and last rows have the same empty file and differ in the role alone. The second
    // row gets past the source step although the test creates no such video, so that step does not
    // depend on the file being there.
    const Case Cases[] = {
        {"client", ConnectionRole::Initiate, MediaSourceKind::File, "", false},
        {"host with a file", ConnectionRole::Wait, MediaSourceKind::File, "/videos/a.mp4", false},
        {"host with the camera", ConnectionRole::Wait, MediaSourceKind::Camera, "", false},
        {"host without a file", ConnectionRole::Wait, MediaSourceKind::File, "", true},
    };
    // Start and Prepare must fail alike. Each combination builds a new world, so status and log
    // begin empty every time.
    for (const bool bStart : {true, false}) {
        for (const Case& C : Cases) {
            SCOPED_TRACE(std::string(C.Name) + (bStart ? " / Start" : " / Prepare"));
            SessionWorld W;
            RTC::SessionConfig Config;
            Config.Signaling.Role = C.Role;
            Config.Source.Kind = C.Kind;
            Config.Source.VideoFilePath = C.FilePath;
            W.Session->Configure(Config);
            // Configure has logged a status line already. The count is taken after it, so the
            // later check proves that the start itself logged something.
            const std::size_t StatusStart = W.StatusLines().size();

            std::string Error;
            EXPECT_FALSE(bStart ? W.Session->Start(&Error) : W.Session->Prepare(&Error));
            std::string SourceError;
            // A second media source with the same settings supplies the expected error text, so
            // the test follows that class's wording without copying it.
            RTC::RTCMediaSource Reference;
            Reference.Configure(Config.Source);
            if (C.bSourceFails)
                EXPECT_FALSE(Reference.Open(&SourceError));

            const std::string Summary = C.bSourceFails ? "Media source error" : "Backend unavailable";
            const std::string Detail = C.bSourceFails ? SourceError : kSessionNoBackend;
            ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Error, Summary, Detail);
            EXPECT_EQ(Error, Detail);
            const std::vector<std::string> Lines = W.StatusLines();
            ASSERT_GT(Lines.size(), StatusStart);
            EXPECT_EQ(Lines.back(), "Error | " + Summary + " | " + Detail);
            // The back end's line must be there exactly when the source opened. For the failing
            // host this proves that the session stopped at the source and did not go on.
            EXPECT_EQ(HasSessionLine(Lines, std::string("Error | Backend unavailable | ") + kSessionNoBackend),
                      !C.bSourceFails);
            // Start logs the request, Prepare does not. This has to be checked before the second
            // start below, which would write the line in the Prepare rows as well.
            EXPECT_EQ(HasSessionLine(W.Box.Messages("session"), "start requested"), bStart);

            // Without an OutError the status is the same; a second start repeats it.
            EXPECT_FALSE(W.Session->Start());
            ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Error, Summary, Detail);
        }
    }
}

TEST(session, LocalClientURLPointsWildcardWebSocketsAtLoopback)
{
    struct Case
    {
        std::string In, Out;
    };
    const Case Cases[] = {
        {"ws://0.0.0.0:9443/ws", "ws://127.0.0.1:9443/ws"},
        {"ws://[::]:9443/ws", "ws://127.0.0.1:9443/ws"},
        {"ws://0.0.0.0", "ws://127.0.0.1"},
        {"ws://0.0.0.0x", "ws://127.0.0.1x"}, // a plain prefix rule: the rest follows unchanged
        {"wss://0.0.0.0:9443/ws", "wss://0.0.0.0:9443/ws"},
        {"wss://[::]:9443/ws", "wss://[::]:9443/ws"},
        {"ws://192.168.1.4:9443/ws", "ws://192.168.1.4:9443/ws"},
        {"WS://0.0.0.0:9443/ws", "WS://0.0.0.0:9443/ws"},
        {"ws://0.0.0", "ws://0.0.0"},
        {"", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(RTC::SessionRules::LocalClientURL(C.In), C.Out) << C.In;
}

TEST(session, StopIsRepeatableAndEndsIdle)
{
    SessionWorld W;
    // The failed start leaves the phase at Error, so the first Stop must lead out of it; the
    // second round stops a session that is stopped already.
    EXPECT_FALSE(W.Session->Start());
    for (int Round = 0; Round < 2; ++Round) {
        // Raised in each round, so the zeros below show that Stop resets the counters even when
        // the session was not running.
        SessionAccess::IncrementAllCounters(*W.Session);
        W.Session->Stop();
        const RTC::SessionStatus Status = W.Session->GetStatus();
        ExpectSessionStatus(Status, SessionPhase::Idle, "Stopped", "Streaming session stopped.");
        EXPECT_EQ(Status.LocalDescriptionCount + Status.RemoteCandidateCount + Status.RemoteTrackCount, 0);
        EXPECT_EQ(W.StatusLines().back(), "Idle | Stopped | Streaming session stopped.");
    }
    const std::vector<std::string> Session = W.Box.Messages("session");
    // Repeated stops are logged each time. The third request below comes from the destructor and
    // is counted apart.
    EXPECT_EQ(std::count(Session.begin(), Session.end(), "stop requested"), 2);
    // This releases the session, and its destructor logs "destruct" before it calls the stop path,
    // hence the order of the last two lines. The log belongs to the sandbox and can still be read.
    W.Session.reset();
    const std::vector<std::string> After = W.Box.Messages("session");
    ASSERT_GE(After.size(), 2u);
    EXPECT_EQ(After[After.size() - 2], "destruct");
    EXPECT_EQ(After.back(), "stop requested");
}

TEST(session, ConcurrentStopsWhilePollingEndIdle)
{
    SessionWorld W;
    // Gives the session a status other than the final one, so that the stops have a change to make
    // while the poller reads.
    W.Session->Configure(RTC::SessionConfig{});
    std::atomic<bool> bDone{false};
    std::atomic<int> Polls{0};
    std::thread Poller([&] {
        // The poller copies the status while the stops rewrite it. An empty summary would mean
        // that a reader saw a half-written status, since none of the statuses in play has one.
        while (!bDone.load()) {
            const RTC::SessionStatus Status = W.Session->GetStatus();
            EXPECT_FALSE(Status.Summary.empty());
            Polls.fetch_add(1);
        }
    });
    std::vector<std::thread> Stoppers;
    // Three threads with 20 stops each overlap one another as well as the poller, so Stop has to
    // cope with a second Stop that is still under way.
    for (int Index = 0; Index < 3; ++Index)
        Stoppers.emplace_back([&] {
            for (int Round = 0; Round < 20; ++Round)
                W.Session->Stop();
        });
    for (std::thread& T : Stoppers)
        T.join();
    // The flag is raised after all stoppers have ended, so polling goes on through every stop; the
    // poller is then joined before the final status is read.
    bDone = true;
    Poller.join();
    ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Idle, "Stopped", "Streaming session stopped.");
    const std::vector<std::string> Session = W.Box.Messages("session");
    // 3 x 20 requests. Each call logs its line, even when another thread has already stopped the
    // session.
    EXPECT_EQ(std::count(Session.begin(), Session.end(), "stop requested"), 60);
}

// --- Signaling events ---------------------------------------------------------------------------

TEST(session, SignalingStatusChangesOnlyTheDetail)
{
    struct Case
    {
        const char* Name;
        SessionPhase Phase;
        std::string Summary, Text;
        SessionPhase ExpectedPhase;
        std::string ExpectedSummary, ExpectedDetail; // empty detail: unchanged
    };
    // The rules in table form: a text replaces the detail, Idle moves on to Configured, other
    // phases stay, and an empty summary becomes "Signaling". In the Error phase, or with an empty
    // text, nothing changes, so a late signaling message cannot cover the error.
    const Case Cases[] = {
        {"idle becomes configured", SessionPhase::Idle, "Idle", "hello", SessionPhase::Configured, "Idle", "hello"},
        {"starting keeps its summary", SessionPhase::Starting, "Signaling", "joined", SessionPhase::Starting,
         "Signaling", "joined"},
        {"empty summary", SessionPhase::Ready, "", "x", SessionPhase::Ready, "Signaling", "x"},
        {"error stays", SessionPhase::Error, "Backend unavailable", "later", SessionPhase::Error,
         "Backend unavailable", ""},
        {"empty text", SessionPhase::Ready, "Remote control", "", SessionPhase::Ready, "Remote control", ""},
    };
    SessionWorld W;
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        SessionAccess::SetStatus(*W.Session, C.Phase, C.Summary, "before");
        // SetStatus writes a line of its own, so the count is taken after it; what follows is the
        // handler's doing.
        const std::size_t LinesBefore = W.StatusLines().size();
        SessionAccess::HandleSignalingStatus(*W.Session, C.Text);
        // An empty expected detail stands for "unchanged", which means the text set two lines
        // earlier, and then no status line may be logged either.
        const std::string Detail = C.ExpectedDetail.empty() ? "before" : C.ExpectedDetail;
        ExpectSessionStatus(W.Session->GetStatus(), C.ExpectedPhase, C.ExpectedSummary, Detail);
        EXPECT_EQ(W.StatusLines().size(), LinesBefore + (C.ExpectedDetail.empty() ? 0 : 1));
    }
    // Being connected is more than a status text: it sets phase, summary and detail together. It
    // starts from the Ready phase of the last row, so the phase goes back to Starting.
    SessionAccess::HandleSignalingConnected(*W.Session);
    ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Starting, "Waiting for remote",
                        "Signaling connected. Waiting for the streaming host media offer.");
}

TEST(session, TheClientsStatusReachesTheSessionThroughItsHandler)
{
    // Unlike the table test, this one goes through the client, so it also proves that the session
    // registered its handler there when it was created.
    SessionWorld W;
    const std::shared_ptr<RTC::RTCSignalingClient> Client = SessionAccess::Client(*W.Session);
    Client->HandleIncomingMessage("not json");
    // The new session was Idle, so the rule above applies: the phase becomes Configured, the
    // summary "Idle" stays and the client's text is the detail.
    ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Configured, "Idle",
                        "Signaling received invalid JSON.");
    EXPECT_EQ(W.Session->GetStatus().SignalingStatus, "Signaling received invalid JSON.");
}

TEST(session, AHandlerRunAfterTheSessionWasReleasedDoesNothing)
{
    SessionWorld W;
    // This reference keeps the client, and the handlers registered in it, alive after the session
    // is gone.
    const std::shared_ptr<RTC::RTCSignalingClient> Client = SessionAccess::Client(*W.Session);
    W.Session.reset();
    // Counted after the release, because the session's destructor runs its stop path and may log
    // statuses of its own.
    const std::size_t LinesBefore = W.StatusLines().size();
    Client->HandleIncomingMessage("not json");                            // the status handler
    Client->HandleIncomingMessage(R"({"type":"peer-joined"})");           // whatever it dispatches
    Client->Disconnect();
    EXPECT_EQ(W.StatusLines().size(), LinesBefore);
    // The client goes on working by itself: its own status changes although there is no session
    // left to hear of it.
    EXPECT_EQ(Client->StatusText(), "Signaling disconnected.");
}

// --- Control channel ----------------------------------------------------------------------------

TEST(session, ControlMessagesDriveTheBridgesFileSource)
{
    // The bridge is given a clip that it really opens, because the control commands act on a
    // playing file source and the final checks read that video's state.
    SessionWorld W;
    RTC::SessionConfig Config;
    Config.Source.Kind = MediaSourceKind::File;
    Config.Source.VideoFilePath = bridge_test::Clip();
    W.Session->Configure(Config);
    RTC::RTCVideoBridge& Bridge = *SessionAccess::Bridge(*W.Session);
    // Started directly on the bridge, since the session's own Start ends at the missing back end
    // before a file would play.
    ASSERT_TRUE(RTC::RTCVideoBridgeTestAccess::StartFileSource(Bridge, nullptr));
    // Refers to the video inside the bridge's runtime, so it stays valid as long as the bridge
    // keeps this file source; none of the messages below replaces it.
    GLVideo& Video = *RTC::RTCVideoBridgeTestAccess::Runtime(Bridge).FileSource;

    struct Case
    {
        std::string Message;
        bool bChanges;
        SessionPhase Phase;
        std::string Summary, Detail;
    };
    // A command must begin with exactly "control:". Other texts, including a capital C, a cut-off
    // prefix and the prefix in the middle, leave the status alone. With the right prefix, an empty
    // or unknown command is reported as ignored, with the phase Configured instead of Ready.
    const Case Cases[] = {
        {"control:play", true, SessionPhase::Ready, "Remote control", "Applied remote command: play"},
        {"state:paused=1", false},
        {"hello", false},
        {"Control:pause", false},
        {"contro", false},
        {"control:pause", true, SessionPhase::Ready, "Remote control", "Applied remote command: pause"},
        {"control:", true, SessionPhase::Configured, "Remote control ignored", "Remote control command was empty."},
        {"control:dance", true, SessionPhase::Configured, "Remote control ignored",
         "Unsupported remote control command: dance"},
        {"control:seek_absolute:1", true, SessionPhase::Ready, "Remote control",
         "Applied remote command: seek_absolute:1"},
        {"state:control:play", false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Message);
        // The marker is a status that no control message produces, so an ignored message can be
        // told from one that sets an equal status again.
        SessionAccess::SetStatus(*W.Session, SessionPhase::Starting, "marker", "before");
        const std::size_t LinesBefore = W.StatusLines().size();
        SessionAccess::HandleControlDataMessage(*W.Session, C.Message);
        if (C.bChanges)
            ExpectSessionStatus(W.Session->GetStatus(), C.Phase, C.Summary, C.Detail);
        else
            ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Starting, "marker", "before");
        // A handled message logs one status line, an ignored one none, so foreign traffic on the
        // channel does not fill the log.
        EXPECT_EQ(W.StatusLines().size(), LinesBefore + (C.bChanges ? 1 : 0));
    }
    // The seek to second 1 is stored in millionths of a second, 1 x 1000000.
    EXPECT_EQ(Video.SeekValue.load(), 1000000);
    // The last playback command that counted was the pause. The seek did not resume the video, and
    // neither did the later message with "control:play" behind another prefix.
    EXPECT_TRUE(Video.bPaused.load());
}

TEST(session, ControlMessagesOnACameraSourceAreIgnoredWithTheBridgesText)
{
    // The session is left at its default camera source, so even a valid command is refused. The
    // bridge's own reason becomes the detail, with the phase Configured as for an unknown command.
    SessionWorld W;
    SessionAccess::HandleControlDataMessage(*W.Session, "control:play");
    ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Configured, "Remote control ignored",
                        "Remote playback controls only apply to file streams.");
}

TEST(session, SendingCommandsFailsWithoutTheControlTransport)
{
    SessionWorld W;
    W.Session->Configure(RTC::SessionConfig{});
    struct Case
    {
        double TargetSec;
        std::string Error;
    };
    const std::string NoTransport = "libdatachannel control transport is not available.";
    const std::string Invalid = "Absolute seek target is invalid.";
    // The target is checked before the transport, so the text tells which check failed. Zero is
    // the lowest valid target; negative, infinite and NaN values are refused with the other text.
    const Case Cases[] = {
        {0.0, NoTransport},
        {12.5, NoTransport},
        {-1.0, Invalid},
        {-0.001, Invalid},
        {std::numeric_limits<double>::infinity(), Invalid},
        {-std::numeric_limits<double>::infinity(), Invalid},
        {std::numeric_limits<double>::quiet_NaN(), Invalid},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.TargetSec);
        std::string Error;
        EXPECT_FALSE(W.Session->SendRemoteAbsoluteSeek(C.TargetSec, &Error));
        EXPECT_EQ(Error, C.Error);
        EXPECT_FALSE(W.Session->SendRemoteAbsoluteSeek(C.TargetSec)); // no OutError: still safe
    }
    std::string Error;
    EXPECT_FALSE(W.Session->SendRemoteControlCommand("play", &Error));
    EXPECT_EQ(Error, NoTransport);
    // Failed commands report through OutError and the return value. The status still stands as
    // Configure left it.
    ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Configured, "Configured",
                        "Session configured. Signaling and media bridge are ready for startup.");

    // The start values are all different from the expected ones, so the checks prove that a
    // session without remote state writes every output, although it returns false.
    double Current = 5.0, Duration = 5.0;
    bool bPaused = true, bSeekable = true;
    EXPECT_FALSE(W.Session->GetRemotePlaybackState(Current, Duration, bPaused, bSeekable));
    EXPECT_EQ(Current, 0.0);
    EXPECT_EQ(Duration, 0.0);
    EXPECT_FALSE(bPaused);
    EXPECT_FALSE(bSeekable);
    // Without a control channel there is nobody to publish to; the call just has to return.
    W.Session->PublishLocalPlaybackState();
}

TEST(session, TheSeekCommandIgnoresTheProcessLocale)
{
    struct Case
    {
        double TargetSec;
        std::string Command;
    };
    // The text has three decimals, rounded, with a point and no exponent: 0.0004 becomes "0.000"
    // and 1e9 is written out in full. The receiving side can parse this whatever locale the sender
    // runs in.
    const Case Cases[] = {
        {0.0, "seek_absolute:0.000"},
        {12.5, "seek_absolute:12.500"},
        {0.0004, "seek_absolute:0.000"},
        {1.0005, "seek_absolute:1.000"}, // nearest double lies below the half
        {3600.25, "seek_absolute:3600.250"},
        {1e9, "seek_absolute:1000000000.000"},
    };
    // A comma locale built for the test (the machine may have none installed) must not reach
    // the text; printf-style formatting would write "12,500" under it.
    tarvik_test::TempDir LocaleDir("tarvik-session-locale");
    // localedef may report warnings with a failing status yet write the locale (-c).
    tarvik_test::RunProgram({"/usr/bin/localedef", "-c", "-i", "de_DE", "-f", "UTF-8", LocaleDir / "de_DE.UTF-8"});
    // glibc looks for compiled locales in the folder named by LOCPATH, so the switch below finds
    // the one just built. The folder is declared before the variable and is removed after it is
    // restored.
    tarvik_test::ScopedEnv LocalePath("LOCPATH", LocaleDir.Path());
    // Copied into a string because the pointer setlocale returns may be overwritten by the next
    // call, and the name is needed again at the end.
    const std::string Previous = std::setlocale(LC_NUMERIC, nullptr);
    // The decimal point is read only if the switch succeeded; otherwise it would be that of the
    // previous locale. It is compared as well, so the test knows that a comma is really in force.
    const bool bComma = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") &&
                        std::string(std::localeconv()->decimal_point) == ",";
    // An expectation, not an assertion: without the locale the table is still checked, and the
    // restore at the end is reached.
    EXPECT_TRUE(bComma) << "no comma locale could be made; only the C locale was checked";
    for (const Case& C : Cases)
        EXPECT_EQ(RTC::SessionRules::AbsoluteSeekCommand(C.TargetSec), C.Command) << C.TargetSec;
    // The locale belongs to the whole process. Left in place, the comma would change number
    // formatting in tests that run later.
    std::setlocale(LC_NUMERIC, Previous.c_str());
}

// --- Preview sources ----------------------------------------------------------------------------

TEST(session, PreviewSourcesSwitchTheConfigurationWhileTheBridgeIsIdle)
{
    // Each switch goes through the same places: the configured source, the status with its source
    // description, and the bridge's preferred shared camera. The test follows them through camera,
    // file and closed.
    SessionWorld W;
    bridge_test::Camera Cam;
    auto Capture = std::make_shared<V4L2Capture>();
    std::string Error;
    ASSERT_TRUE(Capture->Start("/dev/video0", bridge_test::Camera::Find(640, 480), &Error)) << Error;
    // The capture's own mode is the reference for the configuration below, so rate and label need
    // no fixed values here.
    const V4L2Capture::ModeInfo& Active = Capture->GetActiveMode();

    // Input checks fill OutError only.
    SessionAccess::SetStatus(*W.Session, SessionPhase::Ready, "kept", "kept");
    struct Refusal
    {
        const char* Name;
        // A plain function pointer is enough because the lambdas capture nothing; session, capture
        // and error text are handed in with each call.
        bool (*Run)(RTC::RTCSession&, const std::shared_ptr<V4L2Capture>&, std::string*);
        std::string Error;
    };
    // The input is checked before the connection: an empty file or a missing capture gets its own
    // text, although no client is connected either. With valid input, the sharing calls fail for
    // want of a client.
    const Refusal Refusals[] = {
        {"empty file", [](RTC::RTCSession& S, const std::shared_ptr<V4L2Capture>&,
                          std::string* E) { return S.SetFileSourceFromPreview("", E); },
         "No preview video file selected for streaming."},
        {"empty device", [](RTC::RTCSession& S, const std::shared_ptr<V4L2Capture>& C,
                            std::string* E) { return S.SetCameraSourceFromPreview("", C, E); },
         "No preview camera selected for streaming."},
        {"null capture", [](RTC::RTCSession& S, const std::shared_ptr<V4L2Capture>&,
                            std::string* E) { return S.SetCameraSourceFromPreview("/dev/video0", nullptr, E); },
         "No preview camera selected for streaming."},
        {"share empty file", [](RTC::RTCSession& S, const std::shared_ptr<V4L2Capture>&,
                                std::string* E) { return S.ShareFileSourceWithConnectedClient("", E); },
         "No video file selected for streaming."},
        {"share file, no client", [](RTC::RTCSession& S, const std::shared_ptr<V4L2Capture>&,
                                     std::string* E) { return S.ShareFileSourceWithConnectedClient("/v.mp4", E); },
         "No connected streaming client is currently receiving video."},
        {"share null capture",
         [](RTC::RTCSession& S, const std::shared_ptr<V4L2Capture>&, std::string* E) {
             return S.ShareCameraSourceWithConnectedClient("/dev/video0", nullptr, E);
         },
         "No camera source selected for streaming."},
        {"share camera, no client",
         [](RTC::RTCSession& S, const std::shared_ptr<V4L2Capture>& C, std::string* E) {
             return S.ShareCameraSourceWithConnectedClient("/dev/video0", C, E);
         },
         "No connected streaming client is currently receiving video."},
    };
    // A copy taken before any refused call, so the loop can show that refusals leave the
    // configured source as it was.
    const RTC::SessionConfig Before = W.Session->GetConfig();
    for (const Refusal& R : Refusals) {
        SCOPED_TRACE(R.Name);
        std::string Failure;
        EXPECT_FALSE(R.Run(*W.Session, Capture, &Failure));
        EXPECT_EQ(Failure, R.Error);
        // The status still holds the marker set before the table, so a refusal neither becomes an
        // error phase nor replaces what the user sees.
        ExpectSessionStatus(W.Session->GetStatus(), SessionPhase::Ready, "kept", "kept");
        EXPECT_EQ(W.Session->GetConfig().Source.Kind, Before.Source.Kind);
        EXPECT_EQ(W.Session->GetConfig().Source.VideoFilePath, Before.Source.VideoFilePath);
    }

    // The running capture's mode becomes the configuration's.
    Error = "untouched";
    // Success leaves the error string alone, which the marker text shows; callers have to go by
    // the return value and not by an empty string.
    ASSERT_TRUE(W.Session->SetCameraSourceFromPreview("/dev/video0", Capture, &Error));
    EXPECT_EQ(Error, "untouched");
    // The source is fetched again after each switch, because this is a copy and does not follow
    // the session.
    RTC::MediaSourceConfig Source = W.Session->GetConfig().Source;
    EXPECT_EQ(Source.Kind, MediaSourceKind::Camera);
    EXPECT_EQ(Source.CameraDevicePath, "/dev/video0");
    EXPECT_EQ(Source.CameraPixelFormat, Active.PixelFormat);
    EXPECT_EQ(Source.CameraPixelFormatName, "YUYV");
    EXPECT_EQ(Source.CameraWidth, 640);
    EXPECT_EQ(Source.CameraHeight, 480);
    EXPECT_EQ(Source.CameraFpsNumerator, Active.FpsNumerator);
    EXPECT_EQ(Source.CameraFpsDenominator, Active.FpsDenominator);
    EXPECT_EQ(Source.CameraModeLabel, Active.Label);
    RTC::SessionStatus Status = W.Session->GetStatus();
    ExpectSessionStatus(Status, SessionPhase::Configured, "Preview source",
                        "Streaming source is the selected preview camera.");
    EXPECT_EQ(Status.SourceDescription, "Camera: /dev/video0");
    // The bridge must hold this very capture and not one opened anew, since the preview already
    // has the device running.
    EXPECT_EQ(RTC::RTCVideoBridgeTestAccess::Runtime(*SessionAccess::Bridge(*W.Session)).PreferredSharedCameraSource,
              Capture);

    // Choosing a file changes the kind and the video path, and the bridge lets go of the shared
    // camera. The file is not opened at this point: the path names nothing that the test provides.
    ASSERT_TRUE(W.Session->SetFileSourceFromPreview("/videos/b.mp4", &Error));
    Source = W.Session->GetConfig().Source;
    EXPECT_EQ(Source.Kind, MediaSourceKind::File);
    EXPECT_EQ(Source.VideoFilePath, "/videos/b.mp4");
    EXPECT_EQ(Source.CameraWidth, 640); // the mode stays for a later camera
    Status = W.Session->GetStatus();
    ExpectSessionStatus(Status, SessionPhase::Configured, "Preview source",
                        "Streaming source is the selected preview video.");
    EXPECT_EQ(Status.SourceDescription, "File: /videos/b.mp4");
    EXPECT_EQ(RTC::RTCVideoBridgeTestAccess::Runtime(*SessionAccess::Bridge(*W.Session)).PreferredSharedCameraSource,
              nullptr);
    EXPECT_TRUE(Capture->IsRunning()); // switching never stops another window's capture

    // Closing writes its two status lines (after the one the client's "disconnected" status
    // brings through its handler) and keeps the description of the closed source.
    const std::size_t LinesBefore = W.StatusLines().size();
    // Closing runs the stop path first and then sets a status of its own, so the final status is
    // "Preview source closed" and not "Stopped".
    W.Session->ClearPreviewSource();
    std::vector<std::string> Lines = W.StatusLines();
    // Drops what was logged before the call, leaving exactly the lines that the closing wrote, in
    // their order.
    Lines.erase(Lines.begin(), Lines.begin() + static_cast<std::ptrdiff_t>(LinesBefore));
    // The first line follows the rule for signaling texts: phase and summary of the last switch
    // stay and only the detail is new. It comes first because the client disconnects before the
    // session sets its stopped status.
    EXPECT_EQ(Lines, (std::vector<std::string>{"Configured | Preview source | Signaling disconnected.",
                                               "Idle | Stopped | Streaming session stopped.",
                                               "Idle | Preview source closed | Streaming source was closed from "
                                               "Video Tiling."}));
    // The closed state is a file source without a path. Both paths and the mode's label are
    // emptied, while the size, like the 640 below, stays.
    Source = W.Session->GetConfig().Source;
    EXPECT_EQ(Source.Kind, MediaSourceKind::File);
    EXPECT_EQ(Source.VideoFilePath, "");
    EXPECT_EQ(Source.CameraDevicePath, "");
    EXPECT_EQ(Source.CameraModeLabel, "");
    EXPECT_EQ(Source.CameraWidth, 640);
    Status = W.Session->GetStatus();
    ExpectSessionStatus(Status, SessionPhase::Idle, "Preview source closed",
                        "Streaming source was closed from Video Tiling.");
    // The description is not rebuilt on closing, so for now it differs from the configuration,
    // whose video path is already empty.
    EXPECT_EQ(Status.SourceDescription, "File: /videos/b.mp4");
    // The session took part in sharing the capture but does not end it; stopping is left to the
    // one who started it, here the test.
    Capture->Stop();
}
