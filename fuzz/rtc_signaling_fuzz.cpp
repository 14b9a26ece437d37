// Signaling messages are outside data: any received text yields one of the client's statuses
// or is ignored, never a throw or a handler call with a partly read message, also when the
// handlers call back into the client. Arbitrary texts sent out are queued as JSON that reads
// back to them, or refused when they are not UTF-8; the log cleaner leaves one line.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "services/app_paths.h"
#include "stream/rtc_signaling_client.h"
#include "stream/rtc_stream_log.h"
#include "work_folder.h"

namespace {

void Check(bool bOk)
{
    if (!bOk)
        std::abort();
}

// The streaming log goes to the work folder; it is removed before each input so that it never
// grows over a long run.
void UseWorkFolder()
{
    static const bool bDone = [] {
        const std::filesystem::path& Work = FuzzWorkFolder("rtc-signaling");
        ::setenv("HOME", Work.c_str(), 1);
        ::setenv("TARVIK_LOGS_DIR", (Work / "logs").c_str(), 1);
        AppPaths::SetCreateRuntimeSkeleton(false);
        AppPaths::SetDefaultRoots((Work / "root").string(), (Work / "assets").string(), (Work / "runtime").string());
        AppPaths::ConfigureFromCLI(0, nullptr);
        return true;
    }();
    (void)bDone;
    std::error_code Ignored;
    std::filesystem::remove(RTC::StreamingLogFilePath(), Ignored);
}

std::optional<std::string> TextOf(const nlohmann::json& Object, const char* Key)
{
    const auto Found = Object.find(Key);
    if (Found == Object.end() || !Found->is_string())
        return std::nullopt;
    return Found->get<std::string>();
}

// The status a received text must leave, read independently of the client; nothing when it
// hands a description or candidate to the handlers, which go on from there.
std::optional<std::string> ExpectedStatus(const std::string& Text, const std::string& Before,
                                          const RTC::RTCSignalingClient& Client)
{
    const nlohmann::json Root = nlohmann::json::parse(Text, nullptr, false);
    if (!Root.is_object())
        return "Signaling received invalid JSON.";
    const std::string Type = TextOf(Root, "type").value_or("");
    const std::string Room = TextOf(Root, "room").value_or("");
    const std::string Sender = TextOf(Root, "client_id").value_or("");
    if ((!Room.empty() && Room != Client.GetConfig().RoomName) || (!Sender.empty() && Sender == Client.ClientID()))
        return Before;
    if (Type == "description" || Type == "candidate")
        return std::nullopt;
    if (Type == "status" || Type == "error") {
        const std::string Message = TextOf(Root, "message").value_or(Text);
        // The connected handler below disconnects.
        if (Type == "status" && Message.rfind("Joined room", 0) == 0)
            return std::string("Signaling disconnected.");
        return Message;
    }
    return "Signaling message received: " + Type;
}

} // namespace

// Layout: the received text, then (after a zero byte) texts for the sending side and the log.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    UseWorkFolder();
    const std::string Input(reinterpret_cast<const char*>(Data), Size);
    const std::size_t Split = Input.find('\0');
    const std::string Received = Input.substr(0, Split);
    const std::string Outgoing = Split == std::string::npos ? std::string() : Input.substr(Split + 1);

    const auto Client = RTC::RTCSignalingClient::Create();
    int Depth = 0;
    Client->SetStatusHandler([&](const std::string& Text) {
        Check(Client->StatusText() == Text);
        (void)Client->GetConfig();
    });
    Client->SetRemoteDescriptionHandler([&](const std::string& Type, const std::string& Sdp, const std::string&) {
        if (Depth++ < 2) {
            (void)Client->SendDescription(Type, Sdp);
            Client->HandleIncomingMessage(Sdp);
        }
    });
    Client->SetRemoteCandidateHandler([&](const std::string& Line, const std::string& Mid, const std::string&) {
        if (Depth++ < 2) {
            (void)Client->SendCandidate(Line, Mid);
            Client->HandleIncomingMessage(Line);
        }
    });
    Client->SetConnectedHandler([&] {
        (void)Client->PendingMessages();
        Client->Disconnect();
    });

    const std::string Before = Client->StatusText();
    const std::optional<std::string> Expected = ExpectedStatus(Received, Before, *Client);
    try {
        Client->HandleIncomingMessage(Received);
    } catch (...) {
        std::abort();
    }
    if (Expected)
        Check(Client->StatusText() == *Expected);
    else
        Check(Depth > 0);

    // Outgoing texts: queued as one JSON object holding them, or refused without a trace.
    const auto Sender = RTC::RTCSignalingClient::Create();
    const std::size_t Half = Outgoing.size() / 2;
    const std::string First = Outgoing.substr(0, Half);
    const std::string Second = Outgoing.substr(Half);
    for (int Kind = 0; Kind < 2; ++Kind) {
        const std::size_t Queued = Sender->PendingMessages().size();
        bool bSent = false;
        try {
            bSent = Kind == 0 ? Sender->SendDescription(First, Second) : Sender->SendCandidate(First, Second);
        } catch (...) {
            std::abort();
        }
        const auto Queue = Sender->PendingMessages();
        Check(Queue.size() == Queued + (bSent ? 1 : 0));
        if (bSent) {
            const nlohmann::json Message = nlohmann::json::parse(Queue.back(), nullptr, false);
            Check(Message.is_object());
            Check(Message.value(Kind == 0 ? "sdp_type" : "candidate", std::string("\x01")) == First);
            Check(Message.value(Kind == 0 ? "sdp" : "mid", std::string("\x01")) == Second);
            Check(Message.dump() == Queue.back());
        }
    }

    const std::string Clean = RTC::StreamingLogSanitize(Input);
    Check(Clean.find_first_of("\t\n\r") == std::string::npos);
    Check(Clean.find("  ") == std::string::npos);
    Check(Clean.size() <= Input.size());
    return 0;
}
