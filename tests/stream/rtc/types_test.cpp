// The streaming value types: their defaults field by field, independent copies, the labels,
// and the room key setting as a fresh process of the program reads it.
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rtc_sandbox.h"
#include "stream/rtc_types.h"

using namespace RTC;

namespace {

struct FieldCase
{
    const char* Field;
    std::string Actual;
    std::string Expected;
};

std::string Flag(bool Value) { return Value ? "true" : "false"; }
std::string Text(std::int64_t Value) { return std::to_string(Value); }
std::string Text(ConnectionRole Value) { return ConnectionRoleLabel(Value); }
std::string Text(MediaSourceKind Value) { return MediaSourceKindLabel(Value); }
std::string Text(SessionPhase Value) { return SessionPhaseLabel(Value); }
std::string Text(BackendKind Value) { return BackendKindLabel(Value); }

void ExpectFields(const std::vector<FieldCase>& Cases)
{
    for (const FieldCase& Case : Cases)
        EXPECT_EQ(Case.Actual, Case.Expected) << Case.Field;
}

int FileMode(const std::string& Path)
{
    struct stat Status{};
    return ::stat(Path.c_str(), &Status) == 0 ? static_cast<int>(Status.st_mode & 07777) : -1;
}

} // namespace

TEST(types, DefaultSessionConfigHoldsTheTableValues)
{
    rtc_test::Sandbox Box;
    const SessionConfig Config;
    ExpectFields({
        {"Backend", Text(Config.Backend), "libdatachannel (planned)"},
        {"ServerURL", Config.Signaling.ServerURL, "wss://127.0.0.1:9443/ws"},
        {"RoomName", Config.Signaling.RoomName, "demo-room"},
        {"PeerName", Config.Signaling.PeerName, "operator"},
        {"Role", Text(Config.Signaling.Role), "Initiate"},
        {"bHostServerLocally", Flag(Config.Signaling.bHostServerLocally), "false"},
        {"TransportProfile", Config.Security.TransportProfile, "WebRTC DTLS-SRTP"},
        // The setting's value; tests of a fresh process below pin the shipped key.
        {"RoomSecret", Config.Security.RoomSecret, DefaultRoomKey()},
        {"ConnectionPassword", Config.Security.ConnectionPassword, ""},
        {"FingerprintPin", Config.Security.FingerprintPin, ""},
        {"bAllowIPv4", Flag(Config.Security.bAllowIPv4), "true"},
        {"bAllowIPv6", Flag(Config.Security.bAllowIPv6), "true"},
        {"StunURL", Config.Ice.StunURL, ""},
        {"TurnURL", Config.Ice.TurnURL, ""},
        {"TurnUsername", Config.Ice.TurnUsername, ""},
        {"TurnPassword", Config.Ice.TurnPassword, ""},
        {"bPreferRelay", Flag(Config.Ice.bPreferRelay), "false"},
        {"Kind", Text(Config.Source.Kind), "Camera"},
        {"CameraDevicePath", Config.Source.CameraDevicePath, "/dev/video0"},
        {"CameraPixelFormat", Text(Config.Source.CameraPixelFormat), "0"},
        {"CameraPixelFormatName", Config.Source.CameraPixelFormatName, ""},
        {"CameraWidth", Text(Config.Source.CameraWidth), "0"},
        {"CameraHeight", Text(Config.Source.CameraHeight), "0"},
        {"CameraFpsNumerator", Text(Config.Source.CameraFpsNumerator), "0"},
        {"CameraFpsDenominator", Text(Config.Source.CameraFpsDenominator), "0"},
        {"CameraModeLabel", Config.Source.CameraModeLabel, ""},
        {"VideoFilePath", Config.Source.VideoFilePath, ""},
        {"bLoopFile", Flag(Config.Source.bLoopFile), "true"},
        {"PreferredVideoCodec", Config.PreferredVideoCodec, "H264"},
        {"PreferredAudioCodec", Config.PreferredAudioCodec, "Opus"},
    });
}

TEST(types, DefaultSessionStatusIsIdleWithNothingCounted)
{
    const SessionStatus Status;
    ExpectFields({
        {"Phase", Text(Status.Phase), "Idle"},
        {"Summary", Status.Summary, "Idle"},
        {"Detail", Status.Detail, "RTC stack is not configured."},
        {"Backend", Status.Backend, "libdatachannel (planned)"},
        {"SourceDescription", Status.SourceDescription, "Camera"},
        {"SignalingStatus", Status.SignalingStatus, ""},
        {"ServerStatus", Status.ServerStatus, ""},
        {"BridgeStatus", Status.BridgeStatus, ""},
        {"bSignalingConnected", Flag(Status.bSignalingConnected), "false"},
        {"bHostingSignaling", Flag(Status.bHostingSignaling), "false"},
        {"bLocalPreviewReady", Flag(Status.bLocalPreviewReady), "false"},
        {"bRemotePreviewReady", Flag(Status.bRemotePreviewReady), "false"},
        {"LocalDescriptionCount", Text(Status.LocalDescriptionCount), "0"},
        {"RemoteDescriptionCount", Text(Status.RemoteDescriptionCount), "0"},
        {"LocalCandidateCount", Text(Status.LocalCandidateCount), "0"},
        {"RemoteCandidateCount", Text(Status.RemoteCandidateCount), "0"},
        {"RemoteTrackCount", Text(Status.RemoteTrackCount), "0"},
    });
    EXPECT_EQ(static_cast<int>(Status.Phase), 0);
}

TEST(types, ACopyChangesWithoutTouchingItsOriginal)
{
    SessionConfig Original;
    Original.Signaling.RoomName = "first";
    Original.Source.VideoFilePath = "/videos/a.mkv";
    SessionConfig Copy = Original;
    Copy.Signaling.RoomName = "second";
    Copy.Signaling.Role = ConnectionRole::Wait;
    Copy.Security.ConnectionPassword = "changed";
    Copy.Ice.TurnURL = "turn:relay";
    Copy.Source.VideoFilePath = "/videos/b.mkv";
    Copy.Source.CameraWidth = 1920;
    Copy.PreferredVideoCodec = "VP8";
    EXPECT_EQ(Original.Signaling.RoomName, "first");
    EXPECT_EQ(Original.Signaling.Role, ConnectionRole::Initiate);
    EXPECT_EQ(Original.Security.ConnectionPassword, "");
    EXPECT_EQ(Original.Ice.TurnURL, "");
    EXPECT_EQ(Original.Source.VideoFilePath, "/videos/a.mkv");
    EXPECT_EQ(Original.Source.CameraWidth, 0);
    EXPECT_EQ(Original.PreferredVideoCodec, "H264");

    SessionStatus Status;
    SessionStatus Assigned;
    Assigned = Status;
    Assigned.Summary = "Error";
    Assigned.RemoteTrackCount = 2;
    EXPECT_EQ(Status.Summary, "Idle");
    EXPECT_EQ(Status.RemoteTrackCount, 0);
}

TEST(types, EveryEnumerationHasDistinctNamedLabels)
{
    const std::vector<std::vector<const char*>> Enumerations = {
        {BackendKindLabel(BackendKind::LibDataChannelPlanned)},
        {MediaSourceKindLabel(MediaSourceKind::Camera), MediaSourceKindLabel(MediaSourceKind::File)},
        {SessionPhaseLabel(SessionPhase::Idle), SessionPhaseLabel(SessionPhase::Configured),
         SessionPhaseLabel(SessionPhase::Starting), SessionPhaseLabel(SessionPhase::Ready),
         SessionPhaseLabel(SessionPhase::Error)},
        {ConnectionRoleLabel(ConnectionRole::Initiate), ConnectionRoleLabel(ConnectionRole::Wait)},
    };
    for (const auto& Labels : Enumerations) {
        std::set<std::string> Seen;
        for (const char* Label : Labels) {
            ASSERT_NE(Label, nullptr);
            EXPECT_FALSE(std::string(Label).empty());
            EXPECT_TRUE(Seen.insert(Label).second) << "repeated label " << Label;
        }
    }
    // A value read from outside that names no enumerator still gets a text.
    EXPECT_NE(SessionPhaseLabel(static_cast<SessionPhase>(17)), nullptr);
    EXPECT_NE(ConnectionRoleLabel(static_cast<ConnectionRole>(-1)), nullptr);
    EXPECT_NE(MediaSourceKindLabel(static_cast<MediaSourceKind>(2)), nullptr);
    EXPECT_NE(BackendKindLabel(static_cast<BackendKind>(1)), nullptr);
}

TEST(types, TheShippedRoomKeyStandsInForAMissingOrUnreadableSetting)
{
    struct Case
    {
        const char* Name;
        const char* FileText; // nullptr: no file
        const char* Key;
    };
    const Case Cases[] = {
        {"no file", nullptr, "quiet-lodge"},
        {"not JSON", "{\"default_room_key\": ", "quiet-lodge"},
        {"an array", "[\"default_room_key\"]", "quiet-lodge"},
        {"no key", "{\"host_listen_address\": \"0.0.0.0\"}", "quiet-lodge"},
        {"a number", "{\"default_room_key\": 5}", "quiet-lodge"},
        {"null", "{\"default_room_key\": null}", "quiet-lodge"},
        {"a string", "{\"default_room_key\": \"north-barn\"}", "north-barn"},
        {"an empty string", "{\"default_room_key\": \"\"}", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        rtc_test::Sandbox Box;
        if (C.FileText)
            tarvik_test::WriteFile(Box.Path("runtime/streaming-settings.json"), C.FileText);
        EXPECT_EQ(Box.Probe({"room-key"}), std::string(C.Key) + "\n");
    }
}

TEST(types, AStoredRoomKeyIsReadBackByAFreshProcessFromAnOwnerOnlyFile)
{
    struct Case
    {
        const char* Name;
        std::string Key;
    };
    const Case Cases[] = {
        {"plain", "north-barn"},
        {"quotes and non-ASCII", "k\xC3\xA4se \"m\xC3\xBChle\" \\ \xE2\x9C\x93"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        rtc_test::Sandbox Box;
        const std::string File = Box.Path("runtime/streaming-settings.json");
        // A setting another window added is kept.
        tarvik_test::WriteFile(File, "{\"host_listen_address\": \"0.0.0.0:9443\", \"default_room_key\": \"old\"}");
        ::chmod(File.c_str(), 0644);
        EXPECT_EQ(Box.Probe({"set-room-key", C.Key}), "ok " + C.Key + "\n");
        EXPECT_EQ(FileMode(File), 0600);
        EXPECT_EQ(Box.Probe({"room-key"}), C.Key + "\n");
        EXPECT_NE(tarvik_test::ReadFile(File).find("\"host_listen_address\": \"0.0.0.0:9443\""), std::string::npos);
        // No temporary is left beside it.
        EXPECT_EQ(tarvik_test::EntriesStartingWith(Box.Path("runtime"), "streaming-settings.json.tmp.").size(), 0u);
    }
}

TEST(types, ARoomKeyThatIsNotUtf8IsRefusedAndTheOldOneStays)
{
    rtc_test::Sandbox Box;
    EXPECT_EQ(Box.Probe({"set-room-key", "north-barn"}), "ok north-barn\n");
    EXPECT_EQ(Box.Probe({"set-room-key", "bad\xC3("}), "failed Room key is not valid UTF-8.\n");
    EXPECT_EQ(Box.Probe({"room-key"}), "north-barn\n");
}

TEST(types, ARoomKeyThatCannotBeWrittenIsReported)
{
    rtc_test::Sandbox Box;
    // A directory where the file belongs: the rename over it fails.
    std::filesystem::create_directories(Box.Path("runtime/streaming-settings.json/inner"));
    const std::string Output = Box.Probe({"set-room-key", "north-barn"});
    EXPECT_EQ(Output, "failed Streaming settings could not be written to " +
                          Box.Path("runtime/streaming-settings.json") + ".\n");
    EXPECT_EQ(Box.Probe({"room-key"}), "quiet-lodge\n");
}
