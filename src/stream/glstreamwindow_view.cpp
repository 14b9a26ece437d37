// The Streaming Lab window's status presentation, frame providers, connected-stream queries
// and remote playback commands.
//
// Sections, in order: [Status], [Frame providers], [Connected stream], [Render]
#include <algorithm>
#include <cmath>
#include <iterator>
#include <utility>

#include "camera/glstreampreview.h"
#include "core/core.h"
#include "core/rend.h"
#include "stream/glstreamwindow.h"
#include "stream/rtc_session.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "ui/glpanel.h"
#include "ui/glutf8.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "widgets/glwidget_draw.h"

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

void GLStreamWindow::FitLayoutToContent()
{
    TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
    if (!Font || !pRoot || !pSourceRow)
        return;
    double ScreenW = 1.0, ScreenH = 1.0;
    GLWidgetDraw::ScreenSize(ScreenW, ScreenH);
    double CX1 = 0.0, CY1 = 0.0, CX2 = 0.0, CY2 = 0.0;
    GetChildContentRect(CX1, CY1, CX2, CY2);
    // The root spans its share of the content area less its padding; labels take all of it.
    const double RowPx = std::max(1.0, (CX2 - CX1) * ScreenW / 2.0 * (pRoot->SX2 - pRoot->SX1) - 2.0 * pRoot->PaddingPx);

    // A hint that changes after a frame was drawn with the old one asks for another frame.
    bool bChanged = false;
    const auto Fix = [&bChanged](GLPanel& Panel, int Key, double Px) {
        const auto Found = Panel.AutoLayoutFixedPx.find(Key);
        if (Found != Panel.AutoLayoutFixedPx.end() && std::fabs(Found->second - Px) < 0.5)
            return;
        Panel.SetChildLayoutFixedPx(Key, Px);
        bChanged = true;
    };
    // A drop-down's text runs from its padding to a padding short of the arrow, which ends 1
    // and begins 2 times the larger of a twentieth of the width and 10 px from the right edge;
    // before its first layout it has no size to go by.
    const auto DropWidth = [&](const GLDropdown& Drop) {
        int Cells = 0;
        for (const std::string& Item : Drop.GetItems())
            Cells = std::max(Cells, GLUtf8::DisplayWidth(Item));
        const double Need = 2.0 * Drop.RowPaddingPx + Cells * GLWidgetDraw::CellWidth(Font, Drop.TextPx());
        return std::ceil(std::max(Need / 0.9, Need + 20.0) + 2.0);
    };
    // The camera modes show their longest text whole (a drop-down cannot scroll it) while the
    // signaling address keeps the room of its placeholder ("ws://host:port/ws"); the address
    // takes the rest, up to its whole text (it scrolls its text under the caret).
    const auto FieldWidth = [&](const GLTextInput& Input, bool bText) {
        const double HeightPx = std::fabs(Input.LY1 - Input.LY2) * ScreenH / 2.0;
        const int Px = Input.FontPx > 0 ? Input.FontPx : std::clamp(int(std::floor(0.62 * HeightPx)), 8, 220);
        const int Cells =
            std::max(GLUtf8::DisplayWidth(Input.Placeholder), bText ? GLUtf8::DisplayWidth(Input.Text) : 0);
        return 2.0 * Input.PaddingPx + (Cells + 1) * GLWidgetDraw::CellWidth(Font, Px);
    };
    if (pCameraModeDrop && pConnectionModeDrop && pSignalingURLInput && pCameraModeDrop->LY1 > pCameraModeDrop->LY2 &&
        pConnectionModeDrop->LY1 > pConnectionModeDrop->LY2 && pSignalingURLInput->LY1 > pSignalingURLInput->LY2) {
        // The row's drop-downs write at the size of its fields (which follows their height), not
        // larger: a device error in the modes then fits beside the address on a 1280 px screen.
        const double FieldPx = std::fabs(pSignalingURLInput->LY1 - pSignalingURLInput->LY2) * ScreenH / 2.0;
        const int TextPx = pSignalingURLInput->FontPx > 0 ? pSignalingURLInput->FontPx
                                                          : std::clamp(int(std::floor(0.62 * FieldPx)), 8, 220);
        for (GLDropdown* Drop : {pSourceKindDrop, pCameraModeDrop, pConnectionModeDrop})
            if (Drop && (Drop->FontPx != TextPx || Drop->bScaleFontWithControl)) {
                Drop->FontPx = TextPx;
                Drop->bScaleFontWithControl = false;
                bChanged = true;
            }
        const double Connect = DropWidth(*pConnectionModeDrop);
        const double Modes = DropWidth(*pCameraModeDrop);
        const double Free = RowPx - Connect - 2.0 * pSourceRow->GapPx;
        const double Address = std::max(FieldWidth(*pSignalingURLInput, false),
                                        std::min(FieldWidth(*pSignalingURLInput, true), Free - Modes));
        const double Left = Free - Address;
        Fix(*pSourceRow, 4, Connect);
        Fix(*pSourceRow, 3, std::max(120.0, std::min(Modes, std::floor(Left))));
    }

    // The labels wrap at their width; each is as tall as its lines.
    const auto FitLabel = [&](int Key, GLLabel* Label, double MinPx) {
        if (!Label)
            return;
        const int Px = Label->TextPxFor(MinPx);
        const std::vector<std::string> Lines = Label->LinesFor(Label->sText, RowPx, GLWidgetDraw::CellWidth(Font, Px));
        const double Border = Label->bHasBorder ? 2.0 * Label->BorderWidth : 0.0;
        const double Need = double(Lines.size()) * 1.15 * Font->GetCellHeight(Px) + 2.0 * Label->PaddingPx + Border + 2.0;
        Fix(*pRoot, Key, std::max(MinPx, std::ceil(Need)));
    };
    FitLabel(1, pInfoLabel, 24.0);
    FitLabel(3, pBackendLabel, 20.0);
    FitLabel(10, pDetailLabel, 52.0);
    if (bChanged && p && p->pRend)
        p->pRend->invalidateRectNDC(float(X1), float(Y1), float(X2), float(Y2), RenderDamageReason::WindowResize);
}

void GLStreamWindow::Render(double DeltaX, double DeltaY)
{
    if (pSession)
        pSession->PublishLocalPlaybackState();
    UpdateStatusPresentation();
    FitLayoutToContent();
    GLWindow::Render(DeltaX, DeltaY);
}
