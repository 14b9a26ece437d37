// The Streaming Lab window's status presentation, frame providers, connected-stream queries
// and remote playback commands.
//
// Sections, in order: [Status], [Frame providers], [Connected stream], [Render]
#include <iterator>
#include <utility>

#include "camera/glstreampreview.h"
#include "stream/glstreamwindow.h"
#include "stream/rtc_session.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"

namespace {

constexpr std::size_t kStreamStatusSegmentBytes = 190;
constexpr const char* kStreamViewNoSession = "Streaming session is not available.";

const char* StreamYesNo(bool bValue)
{
    return bValue ? "yes" : "no";
}

std::string StreamOr(const std::string& Text, const char* Fallback)
{
    return Text.empty() ? std::string(Fallback) : Text;
}

} // namespace

std::string CompactStatusSegment(const std::string& Text, std::size_t MaxChars)
{
    std::string Out = Text;
    for (char& C : Out)
        if (C == '\t' || C == '\n' || C == '\r')
            C = ' ';
    if (Out.size() <= MaxChars)
        return Out;
    // Cut before the character that byte MaxChars - 3 belongs to, so no character is split.
    std::size_t Cut = MaxChars >= 3 ? MaxChars - 3 : 0;
    while (Cut > 0 && (static_cast<unsigned char>(Out[Cut]) & 0xC0) == 0x80)
        --Cut;
    Out.resize(Cut);
    return Out + "...";
}

const char* RemoteMediaControlCommand(int ButtonID)
{
    static const char* const kCommands[] = {"seek_back", "pause", "play", "stop", "seek_forward"};
    if (ButtonID < 0 || ButtonID >= static_cast<int>(std::size(kCommands)))
        return nullptr;
    return kCommands[ButtonID];
}

void SwapRedAndBlueInPlace(std::vector<unsigned char>& Pixels)
{
    for (std::size_t I = 0; I + 3 < Pixels.size(); I += 4)
        std::swap(Pixels[I], Pixels[I + 2]);
}

// ----
// [Status]
// ----

void GLStreamWindow::UpdateStatusPresentation()
{
    const RTC::SessionConfig Config = BuildConfigFromControls();
    const RTC::SessionStatus Status = pSession ? pSession->GetStatus() : RTC::SessionStatus{};
    const bool bHost = Config.Signaling.bHostServerLocally;

    if (pBackendLabel)
        pBackendLabel->sText = "Backend: " + Status.Backend +
                               " | Security: " + (pSession ? pSession->SecuritySummary() : std::string("unavailable"));
    if (pDetailLabel) {
        const std::string Line1 = CompactStatusSegment(Status.Summary + " | " + Status.Detail, kStreamStatusSegmentBytes);
        const std::string Line2 =
            std::string("Sig=") + (Status.bSignalingConnected ? "up" : "down") + " desc " +
            std::to_string(Status.LocalDescriptionCount) + "/" + std::to_string(Status.RemoteDescriptionCount) +
            " cand " + std::to_string(Status.LocalCandidateCount) + "/" + std::to_string(Status.RemoteCandidateCount) +
            " tracks " + std::to_string(Status.RemoteTrackCount) + " local " + StreamYesNo(Status.bLocalPreviewReady) +
            " remote " + StreamYesNo(Status.bRemotePreviewReady);
        const std::string Line3 = CompactStatusSegment(StreamOr(Status.SignalingStatus, "No signaling status.") +
                                                           " | " + StreamOr(Status.ServerStatus, "No server status.") +
                                                           " | " + StreamOr(Status.BridgeStatus, "No bridge status."),
                                                       kStreamStatusSegmentBytes);
        pDetailLabel->sText = Line1 + "\n" + Line2 + "\n" + Line3;
    }
    if (pLocalPreview)
        pLocalPreview->PlaceholderText = "Local\n" + Status.SourceDescription;
    if (pRemotePreview) {
        std::string Ice = Config.Ice.StunURL.empty() ? "No ICE servers" : "ICE configured";
        if (!Config.Ice.TurnURL.empty())
            Ice += " + TURN";
        pRemotePreview->PlaceholderText = (bHost ? "Outgoing stream\n" : "Connect role\n") + Ice;
    }

    ClearStatusBarFields();
    SetStatusBarText(
        "Streaming | " + Status.Backend + (Status.bSignalingConnected ? " | Sig up | " : " | Sig down | ") +
        RTC::SessionPhaseLabel(Status.Phase) + ": " + Status.Summary + (bHost ? " | Host" : " | Connect") + " | D " +
        std::to_string(Status.LocalDescriptionCount) + "/" + std::to_string(Status.RemoteDescriptionCount) + " | C " +
        std::to_string(Status.LocalCandidateCount) + "/" + std::to_string(Status.RemoteCandidateCount) + " | T " +
        std::to_string(Status.RemoteTrackCount) + "\nsig: " + StreamOr(Status.SignalingStatus, "none") +
        " | server: " + StreamOr(Status.ServerStatus, "none") + "\nbridge: " + StreamOr(Status.BridgeStatus, "none"));
}

// ----
// [Frame providers]
// ----

void GLStreamWindow::InstallSessionLocalPreviewProvider()
{
    if (!pLocalPreview)
        return;
    pLocalPreview->Provider = [this](std::vector<unsigned char>& Pixels, int& Width, int& Height,
                                     std::uint64_t& Revision) {
        return pSession && pSession->CopyLatestLocalPreviewBGRA(Pixels, Width, Height, Revision);
    };
}

void GLStreamWindow::InstallSessionRemotePreviewProvider()
{
    if (!pRemotePreview)
        return;
    pRemotePreview->Provider = [this](std::vector<unsigned char>& Pixels, int& Width, int& Height,
                                      std::uint64_t& Revision) {
        return pSession && pSession->CopyLatestRemotePreviewBGRA(Pixels, Width, Height, Revision);
    };
}

void GLStreamWindow::InstallCameraPreviewProvider(std::shared_ptr<V4L2Capture> Capture)
{
    if (!pLocalPreview)
        return;
    // The provider holds its own reference: the camera lives while the preview shows it.
    pLocalPreview->Provider = [Capture = std::move(Capture)](std::vector<unsigned char>& Pixels, int& Width,
                                                             int& Height, std::uint64_t& Revision) {
        if (!Capture || !Capture->CopyLatestFrameRGBA(Pixels, Width, Height, Revision))
            return false;
        SwapRedAndBlueInPlace(Pixels);
        return true;
    };
}

// ----
// [Connected stream]
// ----

bool GLStreamWindow::HasConnectedClient() const
{
    if (!pSession)
        return false;
    const RTC::SessionStatus Status = pSession->GetStatus();
    return Status.Phase == RTC::SessionPhase::Ready && Status.bSignalingConnected;
}

bool GLStreamWindow::HasConnectedStream() const
{
    if (!pSession)
        return false;
    const RTC::SessionStatus Status = pSession->GetStatus();
    return Status.bRemotePreviewReady || (IsHostModeSelected() && Status.bLocalPreviewReady);
}

bool GLStreamWindow::CopyLatestConnectedStreamPreviewBGRA(std::vector<unsigned char>& OutPixels, int& OutWidth,
                                                          int& OutHeight, std::uint64_t& OutRevision) const
{
    if (!pSession)
        return false;
    if (pSession->CopyLatestRemotePreviewBGRA(OutPixels, OutWidth, OutHeight, OutRevision))
        return true;
    return IsHostModeSelected() && pSession->CopyLatestLocalPreviewBGRA(OutPixels, OutWidth, OutHeight, OutRevision);
}

bool GLStreamWindow::SendRemoteMediaControl(int ButtonID, std::string* OutError)
{
    if (!pSession) {
        if (OutError)
            *OutError = kStreamViewNoSession;
        return false;
    }
    const char* Command = RemoteMediaControlCommand(ButtonID);
    if (!Command) {
        if (OutError)
            *OutError = "Unsupported media control button.";
        return false;
    }
    return pSession->SendRemoteControlCommand(Command, OutError);
}

bool GLStreamWindow::SendRemoteAbsoluteSeek(double TargetSec, std::string* OutError)
{
    if (!pSession) {
        if (OutError)
            *OutError = kStreamViewNoSession;
        return false;
    }
    return pSession->SendRemoteAbsoluteSeek(TargetSec, OutError);
}

bool GLStreamWindow::GetRemotePlaybackState(double& OutCurrentSec, double& OutDurationSec, bool& OutPaused,
                                            bool& OutSeekable) const
{
    return pSession && pSession->GetRemotePlaybackState(OutCurrentSec, OutDurationSec, OutPaused, OutSeekable);
}

// ----
// [Render]
// ----

void GLStreamWindow::Render(double DeltaX, double DeltaY)
{
    if (pSession)
        pSession->PublishLocalPlaybackState();
    UpdateStatusPresentation();
    GLWindow::Render(DeltaX, DeltaY);
}
