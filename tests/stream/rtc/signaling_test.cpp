// The signaling client without its transport: settings and status texts, the client id, the
// outgoing messages byte for byte against python3's json module, the bounded queue, the
// dispatch of received texts of every shape, the join acknowledgement and handlers that call
// back into the client.
#include <atomic>
#include <filesystem>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include "rtc_sandbox.h"
#include "stream/rtc_signaling_client.h"

using namespace RTC;

namespace {

class signaling : public testing::Test
{
protected:
    rtc_test::Sandbox Box;
};

using Call = std::tuple<std::string, std::string, std::string>;

// Everything the four handlers saw.
struct Recorder
{
    std::vector<std::string> Statuses;
    std::vector<Call> Descriptions;
    std::vector<Call> Candidates;
    int Joins = 0;

    void Attach(RTCSignalingClient& Client)
    {
        Client.SetStatusHandler([this](const std::string& Text) { Statuses.push_back(Text); });
        Client.SetConnectedHandler([this] { ++Joins; });
        Client.SetRemoteDescriptionHandler([this](const std::string& Type, const std::string& Sdp,
                                                  const std::string& Peer) { Descriptions.emplace_back(Type, Sdp, Peer); });
        Client.SetRemoteCandidateHandler([this](const std::string& Line, const std::string& Mid,
                                                const std::string& Peer) { Candidates.emplace_back(Line, Mid, Peer); });
    }
};

std::string Hex(const std::string& Bytes)
{
    static const char* Digits = "0123456789abcdef";
    std::string Out;
    for (unsigned char Byte : Bytes) {
        Out.push_back(Digits[Byte >> 4]);
        Out.push_back(Digits[Byte & 15]);
    }
    return Out;
}

std::string Unhex(const std::string& Text)
{
    std::string Out;
    for (std::size_t At = 0; At + 1 < Text.size(); At += 2)
        Out.push_back(static_cast<char>(std::stoi(Text.substr(At, 2), nullptr, 16)));
    return Out;
}

// Builds each message's object from its fields in insertion order and in the reverse one, and
// prints json.dumps(sort_keys=True, compact, raw UTF-8) of both, hex-encoded, one per line.
const char* kPythonDumps = R"(
import json, sys
keys = {'description': ['type', 'room', 'peer', 'role', 'sdp_type', 'sdp', 'client_id'],
        'candidate': ['type', 'room', 'peer', 'role', 'candidate', 'mid', 'client_id']}
for line in sys.stdin.read().splitlines():
    fields = line.split(' ')
    values = [fields[0]] + [bytes.fromhex(f).decode('utf-8') for f in fields[1:]]
    pairs = list(zip(keys[fields[0]], values))
    for order in (pairs, pairs[::-1]):
        text = json.dumps(dict(order), sort_keys=True, separators=(',', ':'), ensure_ascii=False)
        print(text.encode('utf-8').hex())
)";

std::string Python()
{
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

std::string ConfiguredStatus(const std::string& Room, const char* Role)
{
    return "Signaling configured for room '" + Room + "'. Role: " + Role;
}

} // namespace

TEST_F(signaling, ANewClientIsDisconnectedWithAnIdOfItsOwn)
{
    const auto First = RTCSignalingClient::Create();
    const auto Second = RTCSignalingClient::Create();
    EXPECT_EQ(First->StatusText(), "Signaling disconnected.");
    EXPECT_FALSE(First->IsConnected());
    EXPECT_TRUE(First->PendingMessages().empty());
    const SignalingConfig Config = First->GetConfig();
    EXPECT_EQ(Config.ServerURL, "wss://127.0.0.1:9443/ws");
    EXPECT_EQ(Config.RoomName, "demo-room");
    const std::regex IdForm("^[0-9a-f]+-[0-9a-f]+-[0-9a-f]+$");
    for (const std::string& Id : {First->ClientID(), Second->ClientID()}) {
        EXPECT_TRUE(std::regex_match(Id, IdForm)) << Id;
        EXPECT_LE(Id.size(), 34u);
    }
    EXPECT_NE(First->ClientID(), Second->ClientID());
    EXPECT_EQ(First->ClientID(), First->ClientID());
}

TEST_F(signaling, ConfigureSetsItsStatusOnceWithoutAStatusLine)
{
    Recorder Seen; // outlives the client, whose destruction still reports
    const auto Client = RTCSignalingClient::Create();
    Seen.Attach(*Client);
    SignalingConfig Config;
    Config.Role = ConnectionRole::Wait;
    Config.PeerName = "host one";
    SecurityConfig Security;
    Security.RoomSecret = "secret-room-key";
    Security.ConnectionPassword = "secret-password";
    Client->Configure(Config, Security);
    EXPECT_EQ(Client->StatusText(), ConfiguredStatus("demo-room", "Wait"));
    EXPECT_EQ(Seen.Statuses, std::vector<std::string>{ConfiguredStatus("demo-room", "Wait")});
    EXPECT_EQ(Client->GetConfig().PeerName, "host one");
    EXPECT_EQ(Box.Records(),
              (std::vector<rtc_test::LogRecord>{
                  {"signaling.client", "configure role=Wait url=wss://127.0.0.1:9443/ws room=demo-room peer=host one"}}));

    // Nothing validated: an empty room is taken as it is.
    Config.RoomName = "";
    Client->Configure(Config, Security);
    EXPECT_EQ(Client->StatusText(), ConfiguredStatus("", "Wait"));
    ASSERT_TRUE(Client->Connect() == false);
    Client->SendDescription("offer", "v=0");
    Client->HandleIncomingMessage(R"({"type":"status","message":"hi"})");
    Client->Disconnect();
    // The secrets never reach the log.
    const std::string Log = Box.LogText();
    EXPECT_EQ(Log.find("secret-room-key"), std::string::npos);
    EXPECT_EQ(Log.find("secret-password"), std::string::npos);
}

TEST_F(signaling, ConnectFailsWithTheFirstMissingSetting)
{
    struct Case
    {
        const char* URL;
        const char* Room;
        const char* Failure;
    };
    const Case Cases[] = {
        {"", "", "Signaling server URL is empty."},
        {"", "demo-room", "Signaling server URL is empty."},
        {"wss://127.0.0.1:9443/ws", "", "Room name is empty."},
        {"wss://127.0.0.1:9443/ws", "demo-room", "libdatachannel WebSocket support is not available in this build."},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(std::string(C.URL) + " / " + C.Room);
        Recorder Seen; // outlives the client, whose destruction still reports
        const auto Client = RTCSignalingClient::Create();
        SignalingConfig Config;
        Config.ServerURL = C.URL;
        Config.RoomName = C.Room;
        Client->Configure(Config, SecurityConfig());
        ASSERT_TRUE(Client->SendCandidate("candidate:1", "0"));
        Seen.Attach(*Client);
        const std::size_t Before = Box.Records().size();
        std::string Error;
        EXPECT_FALSE(Client->Connect(&Error));
        EXPECT_EQ(Error, C.Failure);
        EXPECT_EQ(Client->StatusText(), C.Failure);
        EXPECT_EQ(Seen.Statuses, std::vector<std::string>{C.Failure});
        EXPECT_FALSE(Client->IsConnected());
        EXPECT_FALSE(Client->Connect(nullptr));
        // The queue is left alone.
        EXPECT_EQ(Client->PendingMessages().size(), 1u);
        EXPECT_EQ(Box.Messages("signaling.client", Before).at(0),
                  std::string("connect url=") + C.URL + " room=" + C.Room + " role=Initiate");
        EXPECT_EQ(Box.Messages("signaling.client.status", Before).at(0), C.Failure);
    }
}

TEST_F(signaling, MessagesAreBytewisePythonsSortedCompactJson)
{
    struct Case
    {
        const char* Name;
        std::string Room, Peer;
        ConnectionRole Role;
        std::string First, Second; // sdp_type and sdp, or candidate and mid
    };
    const Case Cases[] = {
        {"plain", "demo-room", "operator", ConnectionRole::Initiate, "offer", "v=0\r\nm=video 9 UDP/TLS/RTP/SAVPF 96\r\n"},
        {"quotes and backslashes", "room \"q\"", "pe\\er", ConnectionRole::Wait, "an\"swer", "a\\b\\\\c\"\"/"},
        {"control characters", "r\x01\x1f", "p\b\f\n\r\t", ConnectionRole::Initiate, "\x7f", std::string("nul\0byte", 8)},
        {"non-ASCII letters", "r\xC3\xA4um", "\xE4\xB8\xAD\xE6\x96\x87", ConnectionRole::Wait,
         "\xF0\x9F\x98\x80", "line\xE2\x80\xA8sep \xC3\x9F"},
        {"empty texts", "", "", ConnectionRole::Initiate, "", ""},
    };
    for (const char* Kind : {"description", "candidate"}) {
        std::string Input;
        std::vector<std::string> Ours;
        for (const Case& C : Cases) {
            const auto Client = RTCSignalingClient::Create();
            SignalingConfig Config;
            Config.RoomName = C.Room;
            Config.PeerName = C.Peer;
            Config.Role = C.Role;
            Client->Configure(Config, SecurityConfig());
            const bool bSent = std::string(Kind) == "description" ? Client->SendDescription(C.First, C.Second)
                                                                   : Client->SendCandidate(C.First, C.Second);
            ASSERT_TRUE(bSent) << C.Name;
            ASSERT_EQ(Client->PendingMessages().size(), 1u);
            Ours.push_back(Client->PendingMessages()[0]);
            Input += std::string(Kind) + " " + Hex(C.Room) + " " + Hex(C.Peer) + " " + Hex(ConnectionRoleLabel(C.Role)) +
                     " " + Hex(C.First) + " " + Hex(C.Second) + " " + Hex(Client->ClientID()) + "\n";
        }
        std::string Output;
        ASSERT_TRUE(tarvik_test::RunProgram({Python(), "-c", kPythonDumps}, &Output, &Input)) << Output;
        const std::vector<std::string> Lines = rtc_test::SplitLines(Output);
        ASSERT_EQ(Lines.size(), 2 * std::size(Cases));
        for (std::size_t Index = 0; Index < std::size(Cases); ++Index) {
            SCOPED_TRACE(std::string(Kind) + ": " + Cases[Index].Name);
            EXPECT_EQ(Ours[Index], Unhex(Lines[2 * Index]));
            EXPECT_EQ(Ours[Index], Unhex(Lines[2 * Index + 1]));
        }
    }
}

TEST_F(signaling, SentMessagesWaitInTheQueueUntilDisconnect)
{
    Recorder Seen; // outlives the client, whose destruction still reports
    const auto Client = RTCSignalingClient::Create();
    Seen.Attach(*Client);
    const std::string Id = Client->ClientID();
    for (int Index = 1; Index <= 3; ++Index) {
        EXPECT_TRUE(Client->SendCandidate("candidate:" + std::to_string(Index), "0"));
        EXPECT_EQ(Client->PendingMessages().size(), static_cast<std::size_t>(Index));
        EXPECT_EQ(Client->StatusText(), "Queued signaling candidate because websocket send is not ready.");
    }
    EXPECT_TRUE(Client->SendDescription("offer", "v=0"));
    EXPECT_EQ(Client->StatusText(), "Queued signaling description because websocket send is not ready.");
    EXPECT_EQ(Seen.Statuses.size(), 4u);
    const std::vector<std::string> Queue = Client->PendingMessages();
    ASSERT_EQ(Queue.size(), 4u);
    EXPECT_EQ(Queue[0], R"({"candidate":"candidate:1","client_id":")" + Id +
                            R"(","mid":"0","peer":"operator","role":"Initiate","room":"demo-room","type":"candidate"})");
    EXPECT_EQ(Queue[3], R"({"client_id":")" + Id +
                            R"(","peer":"operator","role":"Initiate","room":"demo-room","sdp":"v=0","sdp_type":"offer","type":"description"})");
    // Received messages, a failed Connect and a join acknowledgement leave the queue as it is.
    Client->HandleIncomingMessage(R"({"type":"status","message":"Joined room demo-room"})");
    EXPECT_FALSE(Client->Connect());
    EXPECT_EQ(Client->PendingMessages().size(), 4u);

    Client->Disconnect();
    EXPECT_TRUE(Client->PendingMessages().empty());
    EXPECT_EQ(Client->StatusText(), "Signaling disconnected.");
    EXPECT_EQ(Client->ClientID(), Id);
}

TEST_F(signaling, TheQueueKeepsTheNewestMessagesBeyondItsBound)
{
    const auto Client = RTCSignalingClient::Create();
    const std::size_t Bound = RTCSignalingClient::kMaxPendingMessages;
    EXPECT_EQ(Bound, 1024u);
    const std::size_t Sent = Bound + 6;
    for (std::size_t Index = 0; Index < Sent; ++Index)
        ASSERT_TRUE(Client->SendCandidate("c" + std::to_string(Index), "0"));
    const std::vector<std::string> Queue = Client->PendingMessages();
    ASSERT_EQ(Queue.size(), Bound);
    EXPECT_EQ(Queue.front().rfind(R"({"candidate":"c6",)", 0), 0u) << Queue.front();
    EXPECT_EQ(Queue.back().rfind(R"({"candidate":"c)" + std::to_string(Sent - 1) + "\",", 0), 0u) << Queue.back();
}

TEST_F(signaling, TextThatIsNotUtf8IsRefusedAndNothingIsQueued)
{
    const std::string Bad[] = {"\xC3(", "\xFF", "ok\xE2\x82", std::string("\xED\xA0\x80", 3)};
    Recorder Seen; // outlives the client, whose destruction still reports
    const auto Client = RTCSignalingClient::Create();
    Seen.Attach(*Client);
    for (const std::string& Text : Bad) {
        bool bSent = true;
        EXPECT_NO_THROW(bSent = Client->SendDescription(Text, "v=0"));
        EXPECT_FALSE(bSent);
        EXPECT_NO_THROW(bSent = Client->SendDescription("offer", Text));
        EXPECT_FALSE(bSent);
        EXPECT_NO_THROW(bSent = Client->SendCandidate(Text, "0"));
        EXPECT_FALSE(bSent);
        EXPECT_NO_THROW(bSent = Client->SendCandidate("candidate:1", Text));
        EXPECT_FALSE(bSent);
    }
    // A room name that is not UTF-8 spoils every message of that room.
    SignalingConfig Config;
    Config.RoomName = "r\xC3";
    Client->Configure(Config, SecurityConfig());
    EXPECT_FALSE(Client->SendCandidate("candidate:1", "0"));
    EXPECT_TRUE(Client->PendingMessages().empty());
    EXPECT_EQ(Client->StatusText(), ConfiguredStatus("r\xC3", "Initiate"));
    for (const std::string& Status : Seen.Statuses)
        EXPECT_EQ(Status.find("Queued"), std::string::npos) << Status;
}

TEST_F(signaling, ReceivedTextsAreDispatchedFilteredOrReported)
{
    const std::string Untouched = "Signaling disconnected.";
    struct Case
    {
        const char* Name;
        std::string Text; // "<own>" stands for the client's id
        std::string Status;
        std::vector<Call> Descriptions;
        std::vector<Call> Candidates;
    };
    const std::string WholeStatus = R"({"type":"status","peer":"srv"})";
    const std::string WholeError = R"({"type":"error"})";
    const std::string NumberMessage = R"({"type":"status","message":5})";
    const Case Cases[] = {
        {"not JSON", "not json", "Signaling received invalid JSON.", {}, {}},
        {"empty", "", "Signaling received invalid JSON.", {}, {}},
        {"an array", R"(["type","status"])", "Signaling received invalid JSON.", {}, {}},
        {"a number", "42", "Signaling received invalid JSON.", {}, {}},
        {"a string", R"("status")", "Signaling received invalid JSON.", {}, {}},
        {"cut short", R"({"type":"description","sdp":"v=0)", "Signaling received invalid JSON.", {}, {}},
        {"not UTF-8 inside", "{\"type\":\"status\",\"message\":\"\xC3(\"}", "Signaling received invalid JSON.", {}, {}},
        {"description", R"({"type":"description","room":"demo-room","peer":"bob","sdp_type":"offer","sdp":"v=0\r\nm=video 9"})",
         Untouched, {{"offer", "v=0\r\nm=video 9", "bob"}}, {}},
        {"description without room or id", R"({"type":"description","sdp_type":"answer","sdp":"v=0"})", Untouched,
         {{"answer", "v=0", ""}}, {}},
        {"description from another client", R"({"type":"description","client_id":"1-2-3","peer":"p","sdp":"s"})",
         Untouched, {{"", "s", "p"}}, {}},
        {"description for another room", R"({"type":"description","room":"other","sdp":"v=0"})", Untouched, {}, {}},
        {"own echo", R"({"type":"description","client_id":"<own>","sdp":"v=0"})", Untouched, {}, {}},
        {"own echo of a status", R"({"type":"status","client_id":"<own>","message":"x"})", Untouched, {}, {}},
        {"candidate", R"({"type":"candidate","room":"demo-room","peer":"bob","candidate":"candidate:1 1 UDP 1 10.0.0.1 5000 typ host","mid":"0"})",
         Untouched, {}, {{"candidate:1 1 UDP 1 10.0.0.1 5000 typ host", "0", "bob"}}},
        {"candidate for another room", R"({"type":"candidate","room":"elsewhere","candidate":"c"})", Untouched, {}, {}},
        {"status", R"({"type":"status","message":"Peer arrived."})", "Peer arrived.", {}, {}},
        {"status without message", WholeStatus, WholeStatus, {}, {}},
        {"error", R"({"type":"error","message":"Room is full."})", "Room is full.", {}, {}},
        {"error without message", WholeError, WholeError, {}, {}},
        {"unknown type", R"({"type":"ping"})", "Signaling message received: ping", {}, {}},
        {"no type", R"({"room":"demo-room"})", "Signaling message received: ", {}, {}},
        // Values that are not strings read as missing keys.
        {"a number as room", R"({"type":"description","room":5,"peer":"p","sdp":"v=0"})", Untouched,
         {{"", "v=0", "p"}}, {}},
        {"nested values", R"({"type":"description","peer":{"name":"p"},"sdp":["v=0"],"sdp_type":{"a":{"b":1}}})",
         Untouched, {{"", "", ""}}, {}},
        {"null type", R"({"type":null,"room":"demo-room"})", "Signaling message received: ", {}, {}},
        {"nested type", R"({"type":{"type":"description"}})", "Signaling message received: ", {}, {}},
        {"a number as message", NumberMessage, NumberMessage, {}, {}},
        {"a number as client id", R"({"type":"candidate","client_id":7,"candidate":"c","mid":true})", Untouched, {},
         {{"c", "", ""}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Recorder Seen; // outlives the client, whose destruction still reports
        const auto Client = RTCSignalingClient::Create();
        Seen.Attach(*Client);
        std::string Text = C.Text;
        if (const std::size_t At = Text.find("<own>"); At != std::string::npos)
            Text.replace(At, 5, Client->ClientID());
        EXPECT_NO_THROW(Client->HandleIncomingMessage(Text));
        EXPECT_EQ(Client->StatusText(), C.Status);
        EXPECT_EQ(Seen.Statuses, C.Status == Untouched ? std::vector<std::string>{} : std::vector<std::string>{C.Status});
        EXPECT_EQ(Seen.Descriptions, C.Descriptions);
        EXPECT_EQ(Seen.Candidates, C.Candidates);
        EXPECT_EQ(Seen.Joins, 0);
    }
}

TEST_F(signaling, JoinedRoomAcknowledgesOncePerConnection)
{
    struct Step
    {
        const char* Name;
        std::string Text; // "disconnect" calls Disconnect instead
        int Joins;        // acknowledgements so far
    };
    const Step Steps[] = {
        {"shorter text", R"({"type":"status","message":"Joined roo"})", 0},
        {"other case", R"({"type":"status","message":"joined room demo-room"})", 0},
        {"leading blank", R"({"type":"status","message":" Joined room"})", 0},
        {"as an error", R"({"type":"error","message":"Joined room demo-room"})", 0},
        {"for another room", R"({"type":"status","room":"other","message":"Joined room other"})", 0},
        {"exactly the words", R"({"type":"status","message":"Joined room"})", 1},
        {"again", R"({"type":"status","message":"Joined room demo-room"})", 1},
        {"disconnect", "disconnect", 1},
        {"after disconnect", R"({"type":"status","message":"Joined room demo-room as operator"})", 2},
        {"once more", R"({"type":"status","message":"Joined room"})", 2},
    };
    Recorder Seen; // outlives the client, whose destruction still reports
    const auto Client = RTCSignalingClient::Create();
    Seen.Attach(*Client);
    for (const Step& S : Steps) {
        SCOPED_TRACE(S.Name);
        if (S.Text == "disconnect")
            Client->Disconnect();
        else
            Client->HandleIncomingMessage(S.Text);
        EXPECT_EQ(Seen.Joins, S.Joins);
    }
    EXPECT_EQ(Client->StatusText(), "Joined room");
}

TEST_F(signaling, HandlersMayCallBackIntoTheClient)
{
    std::vector<std::string> SeenInside;
    int Rooms = 0;
    int Joins = 0;
    const auto Client = RTCSignalingClient::Create();
    Client->SetStatusHandler([&](const std::string& Text) {
        SeenInside.push_back(Client->StatusText());
        EXPECT_EQ(Client->StatusText(), Text);
        Rooms += Client->GetConfig().RoomName == "demo-room";
        (void)Client->PendingMessages();
        (void)Client->ClientID();
    });
    // A description answered from inside its handler, as a session would.
    Client->SetRemoteDescriptionHandler([&](const std::string&, const std::string& Sdp, const std::string&) {
        EXPECT_TRUE(Client->SendDescription("answer", Sdp));
        EXPECT_TRUE(Client->SendCandidate("candidate:9", "0"));
    });
    Client->SetConnectedHandler([&] {
        ++Joins;
        Client->HandleIncomingMessage(R"({"type":"status","message":"Joined room again"})");
        Client->SetConnectedHandler(nullptr);
    });
    Client->Configure(SignalingConfig(), SecurityConfig());
    Client->HandleIncomingMessage(R"({"type":"description","sdp_type":"offer","sdp":"v=0"})");
    Client->HandleIncomingMessage(R"({"type":"status","message":"Joined room demo-room"})");
    EXPECT_EQ(Joins, 1);
    EXPECT_EQ(Client->PendingMessages().size(), 2u);
    EXPECT_EQ(SeenInside.size(), 5u);
    EXPECT_EQ(Rooms, 5);
    EXPECT_EQ(SeenInside.back(), "Joined room again");
    Client->SetStatusHandler(nullptr); // it calls through the pointer the client's end releases
}

TEST_F(signaling, EveryStepIsLogged)
{
    const auto Client = RTCSignalingClient::Create();
    Client->Configure(SignalingConfig(), SecurityConfig());
    const std::size_t Before = Box.Records().size();
    Client->SendDescription("offer", "v=0\r\nm=audio 9\r\nm=video 9\r\n");
    Client->SendDescription("answer", "v=0\r\nm=audio 9\r\n");
    Client->SendCandidate("candidate:1 1 UDP 5 10.0.0.2 4000 typ host", "1");
    Client->HandleIncomingMessage(
        R"({"type":"description","peer":"bob","sdp_type":"offer","sdp":"v=0\r\nm=video 9\r\n"})");
    Client->HandleIncomingMessage(R"({"type":"candidate","peer":"bob","candidate":"candidate:2 x","mid":"0"})");
    Client->HandleIncomingMessage(R"({"type":"description","room":"other","sdp":"v=0"})");
    Client->Disconnect();
    EXPECT_EQ(Box.Messages("signaling.client", Before),
              (std::vector<std::string>{
                  "send description type=offer bytes=27 video=yes room=demo-room",
                  "send description type=answer bytes=16 video=no room=demo-room",
                  "send candidate mid=1 room=demo-room sdp=candidate:1 1 UDP 5 10.0.0.2 4000 typ host",
                  "recv description peer=bob type=offer bytes=16 video=yes",
                  "recv candidate peer=bob mid=0 sdp=candidate:2 x",
                  "disconnect",
              }));
    EXPECT_EQ(Box.Messages("signaling.client.status", Before),
              (std::vector<std::string>{
                  "Queued signaling description because websocket send is not ready.",
                  "Queued signaling description because websocket send is not ready.",
                  "Queued signaling candidate because websocket send is not ready.",
                  "Signaling disconnected.",
              }));
}

TEST_F(signaling, DestructionDisconnectsFirst)
{
    std::vector<std::string> Statuses;
    {
        const auto Client = RTCSignalingClient::Create();
        Client->SetStatusHandler([&](const std::string& Text) { Statuses.push_back(Text); });
        Client->SendCandidate("c", "0");
    }
    ASSERT_EQ(Statuses.size(), 2u);
    EXPECT_EQ(Statuses.back(), "Signaling disconnected.");
    const std::vector<rtc_test::LogRecord> Records = Box.Records();
    ASSERT_GE(Records.size(), 2u);
    EXPECT_EQ(Records[Records.size() - 2], (rtc_test::LogRecord{"signaling.client", "disconnect"}));
}

// A transport's thread hands over received texts while the session's thread sends and asks.
TEST_F(signaling, ATransportThreadAndTheCallerMayRunAtOnce)
{
    std::atomic<int> Descriptions{0};
    std::atomic<int> Statuses{0};
    const auto Client = RTCSignalingClient::Create();
    Client->SetRemoteDescriptionHandler(
        [&](const std::string&, const std::string&, const std::string&) { ++Descriptions; });
    Client->SetStatusHandler([&](const std::string&) { ++Statuses; (void)Client->StatusText(); });
    constexpr int kRounds = 200;
    std::thread Transport([&] {
        for (int Round = 0; Round < kRounds; ++Round) {
            Client->HandleIncomingMessage(R"({"type":"description","sdp_type":"offer","sdp":"v=0"})");
            Client->HandleIncomingMessage(R"({"type":"status","message":"Joined room"})");
        }
    });
    for (int Round = 0; Round < kRounds; ++Round) {
        Client->SendCandidate("candidate:" + std::to_string(Round), "0");
        (void)Client->GetConfig();
        (void)Client->PendingMessages();
    }
    Transport.join();
    EXPECT_EQ(Descriptions.load(), kRounds);
    EXPECT_EQ(Statuses.load(), 2 * kRounds);
    EXPECT_EQ(Client->PendingMessages().size(), static_cast<std::size_t>(kRounds));
    Client->SetStatusHandler(nullptr); // it calls through the pointer the client's end releases
}
