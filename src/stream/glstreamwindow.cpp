// The Streaming Lab window's controls and configuration.
//
// Sections, in order: [Life cycle], [Styles], [Configuration], [Connection modes],
// [Source and camera modes], [Apply and start], [Source hand-over]
#include "stream/glstreamwindow.h"

#include <algorithm>
#include <cstdint>

#include "camera/glstreampreview.h"
#include "core/core.h"
#include "core/rend.h"
#include "core/tarvik.h"
#include "text/glcolor.h"
#include "text/gltheme.h"
#include "text/ttf.h"
#include "stream/rtc_session.h"
#include "stream/rtc_settings.h"
#include "ui/glpanel.h"
#include "ui/glwindow_placement.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"
#include "widgets/gltogglebutton.h"

namespace {

constexpr const char* kStreamInfoText =
    "Streaming source is selected from Video Tiling. Choose Host here, then Connect from the client machine.";
// Used in Connect mode when no default URL is set. ApplyConnectionModeDefaults also recognises
// this text as a replaceable value when switching to Host.
constexpr const char* kStreamLoopbackURL = "ws://127.0.0.1:9443/ws";
constexpr const char* kStreamConnectPlaceholder = "ws://host:9443/ws";
constexpr const char* kStreamRefusedStart = "Focus or choose a Video Tiling source before starting Streaming Lab";
constexpr const char* kStreamNoSession = "Streaming session is not available.";
constexpr const char* kStreamLocalWaiting = "Waiting for local video";
// These numbers are positions in the item lists that Init gives the dropdowns: {"Camera", "File"}
// and {"Connect", "Host"}. Reordering those lists without changing the numbers would swap the
// meanings.
constexpr int kStreamKindCamera = 0;
constexpr int kStreamKindFile = 1;
constexpr int kStreamModeHost = 1;
constexpr double kStreamWindowWidthPx = 1800.0, kStreamWindowHeightPx = 900.0;

// Where a locally hosted server listens: the setting's address (loopback unless the user
// chose otherwise), port 9443, path "/ws".
std::string StreamListenURL()
{
    return "ws://" + RTC::HostListenAddress() + ":9443/ws";
}

// Leaves the alpha as it was, and accepts null so that callers can pass a widget's colour pointer
// unchecked.
void StreamSetRGB(GLColor* Colour, float R, float G, float B)
{
    if (!Colour)
        return;
    Colour->R = R;
    Colour->G = G;
    Colour->B = B;
}

void StreamSetRGBA(GLColor* Colour, float R, float G, float B, float A)
{
    StreamSetRGB(Colour, R, G, B);
    if (Colour)
        Colour->Alpha = A;
}

// Carries only the three colour parts that StyleButton reads; the alpha keeps whatever GLColor
// starts with.
GLColor StreamBaseColour(float R, float G, float B)
{
    GLColor Colour;
    Colour.R = R;
    Colour.G = G;
    Colour.B = B;
    return Colour;
}

// The frame rate of a mode for the preferred-mode choice; 0 without a numerator.
double StreamModeRate(const V4L2Capture::ModeInfo& Mode)
{
    // The pair is a time per frame, hence the inversion: 1 over 60 gives 60. The cast before the
    // division keeps fractions, so 1001 over 30000 gives about 29.97 instead of 29.
    return Mode.FpsNumerator < 1 ? 0.0 : static_cast<double>(Mode.FpsDenominator) / Mode.FpsNumerator;
}

// Another window changed what this one shows.
void StreamReportDamage()
{
    // A session call may come while there is no renderer, in which case there is nothing to
    // redraw.
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::FullInvalidate);
}

} // namespace

// ----
// [Life cycle]
// ----

GLStreamWindow::GLStreamWindow() : pSession(RTC::RTCSession::Create()) {}

// The session exists from construction on, but gets its first configuration at the end of Init,
// once the controls it is built from are there.
GLStreamWindow::GLStreamWindow(std::uint64_t iWindowID) : GLWindow(iWindowID), pSession(RTC::RTCSession::Create())
{
}

GLStreamWindow::~GLStreamWindow()
{
    CameraModes.clear();
    // After Destroy this pointer is already empty and the reset does nothing; it matters for a
    // window that goes away without Destroy.
    pSession.reset();
}

bool GLStreamWindow::Init()
{
    if (!GLWindow::Init())
        return false;
    SetTitle("Streaming Lab");
    // Three lines of status, rebuilt every frame.
    bHasStatusBar = true;
    StatusBarHeightPx = 54.0;
    StatusBarPaddingPx = 4.0;
    StatusBarFontPx = 9;
    // The status lines run long: open wide (the desktop may shrink it to the screen).
    PlaceWindowCentredPx(*this, kStreamWindowWidthPx, kStreamWindowHeightPx);

    // The panel that lays out every row from top to bottom. In the calls below the first number is
    // the key used by GetChild and the SetChildLayout calls, and the second is the widget's ID.
    pRoot = EmplaceChild<GLPanel>(0, 1700);
    if (!pRoot)
        return false;
    pRoot->SX1 = static_cast<double>(0.02f);
    pRoot->SY1 = static_cast<double>(0.03f);
    pRoot->SX2 = static_cast<double>(0.98f);
    pRoot->SY2 = static_cast<double>(0.97f);
    pRoot->Layout = GLPanel::LayoutVertical;
    pRoot->bAutoLayout = true;
    pRoot->PaddingPx = 8.0;
    pRoot->GapPx = 6.0;
    pRoot->bHasBackground = false;
    pRoot->bHasBorder = false;

    // Makes a horizontal row under the root. A failed creation returns null instead of stopping
    // here; the single test after all the root rows covers it.
    const auto Row = [this](int Key, int Id, double GapPx) {
        GLPanel* Panel = pRoot->EmplaceChild<GLPanel>(Key, Id);
        if (Panel) {
            Panel->Layout = GLPanel::LayoutHorizontal;
            Panel->bAutoLayout = true;
            Panel->PaddingPx = 0.0;
            Panel->GapPx = GapPx;
        }
        return Panel;
    };
    // Makes an invisible row with a fixed height of 0, so its key stays taken without the row
    // claiming height of its own.
    const auto HiddenRow = [this](int Key, int Id) {
        GLPanel* Panel = pRoot->EmplaceChild<GLPanel>(Key, Id);
        if (Panel) {
            Panel->bVisible = false;
            pRoot->SetChildLayoutFixedPx(Key, 0.0);
        }
        return Panel;
    };

    // Root rows.
    GLLabel* InfoLabel = pRoot->EmplaceChild<GLLabel>(1, 1701);
    GLPanel* PreviewRow = Row(2, 1702, 12.0);
    pBackendLabel = pRoot->EmplaceChild<GLLabel>(3, 1703);
    GLPanel* SourceRow = Row(4, 1704, 6.0);
    GLPanel* Spacer1 = HiddenRow(5, 1705);
    GLPanel* IceRow = Row(6, 1706, 6.0);
    GLPanel* TurnRow = Row(7, 1707, 6.0);
    GLPanel* RoomRow = Row(8, 1708, 6.0);
    GLPanel* Spacer3 = HiddenRow(9, 1709);
    pDetailLabel = pRoot->EmplaceChild<GLLabel>(10, 1710);
    // Has to precede the first use of these pointers, since neither the row helpers nor
    // EmplaceChild stop Init by themselves.
    if (!InfoLabel || !PreviewRow || !pBackendLabel || !SourceRow || !Spacer1 || !IceRow || !TurnRow || !RoomRow ||
        !Spacer3 || !pDetailLabel)
        return false;
    pInfoLabel = InfoLabel;
    pSourceRow = SourceRow;
    InfoLabel->sText = kStreamInfoText;
    // StyleLabel turns background and border off, turns font scaling on and sets the font size to
    // 0. It must run before the lines below that give the labels their own values, or it would
    // undo them.
    StyleLabel(InfoLabel, false);
    StyleLabel(pBackendLabel, true);
    StyleLabel(pDetailLabel, true);
    pDetailLabel->bHasBackground = true;
    pDetailLabel->bHasBorder = true;
    StreamSetRGBA(pDetailLabel->pBackgroundColor, 0.07f, 0.10f, 0.16f, 0.96f);
    StreamSetRGB(pDetailLabel->pBorderColor, 0.74f, 0.80f, 0.95f);
    pDetailLabel->PaddingPx = 4.0;
    pDetailLabel->FontPx = 9;
    pDetailLabel->bScaleFontWithControl = false;
    // The status lines run to some 1,500 px: they wrap, and FitLayoutToContent makes the
    // labels as tall as their lines at the theme's text size.
    InfoLabel->FontPx = 15;
    pBackendLabel->FontPx = 13;
    // Fixed font sizes go with wrapping here: the label's height follows its text, so the text
    // must not in turn scale with the height. This overrides the scaling that StyleLabel switched
    // on.
    for (GLLabel* Label : {InfoLabel, pBackendLabel, pDetailLabel}) {
        Label->bWrapText = true;
        Label->bElideLines = false;
        Label->bScaleFontWithControl = false;
    }
    pRoot->SetChildLayoutFixedPx(1, 24.0);
    // The preview row is the only weighted row; the others have fixed heights, so the previews
    // take up the height that remains.
    pRoot->SetChildLayoutWeight(2, 1.0);
    pRoot->SetChildLayoutFixedPx(3, 20.0);
    pRoot->SetChildLayoutFixedPx(4, 30.0);
    pRoot->SetChildLayoutFixedPx(6, 30.0);
    pRoot->SetChildLayoutFixedPx(7, 30.0);
    pRoot->SetChildLayoutFixedPx(8, 30.0);
    // Room for its three lines at first; FitLayoutToContent sizes it to its wrapped lines.
    {
        // Without a renderer or font yet, a line counts as 14 px. With the padding of 4 set above,
        // the sum below is then 3 * 14 + 2 * 4 + 4 = 54 plus twice the border, already over the
        // floor of 52.
        TTF* Font = p && p->pRend ? p->pRend->pTTF : nullptr;
        const double LinePx = Font ? Font->GetCellHeight(GLTheme::ScaleTextPx(pDetailLabel->FontPx, 8, 64)) : 14.0;
        pRoot->SetChildLayoutFixedPx(10, std::max(52.0, 3.0 * LinePx + 2.0 * (pDetailLabel->PaddingPx + pDetailLabel->BorderWidth) + 4.0));
    }

    // Preview row: local and remote panels, each a title over its preview.
    PreviewRow->bHasBackground = false;
    // Builds one title-over-preview panel and returns the preview, handing the title back through
    // OutTitle. It returns null if the panel, title or preview is missing, so the caller's test of
    // the two previews covers the titles as well.
    const auto PreviewPanel = [PreviewRow](int Key, int Id, int TitleId, const char* Title, int PreviewId,
                                           const char* Placeholder, GLLabel*& OutTitle) -> GLStreamPreview* {
        GLPanel* Panel = PreviewRow->EmplaceChild<GLPanel>(Key, Id);
        if (!Panel)
            return nullptr;
        // Both panels get the same weight and so share the row's width equally.
        PreviewRow->SetChildLayoutWeight(Key, 1.0);
        Panel->Layout = GLPanel::LayoutVertical;
        Panel->bAutoLayout = true;
        Panel->PaddingPx = 12.0;
        Panel->GapPx = 8.0;
        OutTitle = Panel->EmplaceChild<GLLabel>(0, TitleId);
        GLStreamPreview* Preview = Panel->EmplaceChild<GLStreamPreview>(1, static_cast<unsigned long>(PreviewId));
        if (!OutTitle || !Preview)
            return nullptr;
        OutTitle->sText = Title;
        Panel->SetChildLayoutFixedPx(0, 20.0);
        Panel->SetChildLayoutWeight(1, 1.0);
        Preview->PlaceholderText = Placeholder;
        return Preview;
    };
    GLLabel* LocalTitle = nullptr;
    GLLabel* RemoteTitle = nullptr;
    pLocalPreview = PreviewPanel(0, 1710, 1712, "Local Preview", 1713, kStreamLocalWaiting, LocalTitle);
    pRemotePreview = PreviewPanel(1, 1711, 1714, "Remote Preview", 1715, "Waiting for remote video", RemoteTitle);
    if (!pLocalPreview || !pRemotePreview)
        return false;
    // The casts hold because children 0 and 1 were created as GLPanel by the helper just above.
    StylePreviewPanel(static_cast<GLPanel*>(PreviewRow->GetChild(0)), LocalTitle, pLocalPreview);
    StylePreviewPanel(static_cast<GLPanel*>(PreviewRow->GetChild(1)), RemoteTitle, pRemotePreview);
    InstallSessionLocalPreviewProvider();
    InstallSessionRemotePreviewProvider();

    // Source row: the source controls stay hidden (the tiling window chooses the source).
    GLLabel* SourceLabel = SourceRow->EmplaceChild<GLLabel>(0, 1720);
    // Created although hidden: BuildConfigFromControls reads the source kind, path and camera mode
    // from these widgets, and the tiling window's hand-over writes into them.
    pSourceKindDrop = SourceRow->EmplaceChild<GLDropdown>(1, 1721);
    pSourcePathInput = SourceRow->EmplaceChild<GLTextInput>(2, 1722);
    pCameraModeDrop = SourceRow->EmplaceChild<GLDropdown>(3, 1723);
    pConnectionModeDrop = SourceRow->EmplaceChild<GLDropdown>(4, 1731);
    pHostSignalToggle = SourceRow->EmplaceChild<GLToggleButton>(5, 17315);
    pSignalingURLInput = SourceRow->EmplaceChild<GLTextInput>(6, 1732);
    if (!SourceLabel || !pSourceKindDrop || !pSourcePathInput || !pCameraModeDrop || !pConnectionModeDrop ||
        !pHostSignalToggle || !pSignalingURLInput)
        return false;
    SourceLabel->sText = "Source";
    StyleLabel(SourceLabel, false);
    // The order must agree with kStreamKindCamera and kStreamKindFile.
    pSourceKindDrop->SetItems({"Camera", "File"});
    pSourceKindDrop->SetSelectedIndex(kStreamKindCamera, false);
    pSourcePathInput->Placeholder = "/dev/video0 or /path/to/video.mkv";
    pCameraModeDrop->SetItems({"Auto mode"});
    pCameraModeDrop->SetSelectedIndex(0, false);
    pCameraModeDrop->MaxVisibleItems = 8;
    pConnectionModeDrop->SetItems({"Connect", "Host"});
    pConnectionModeDrop->SetSelectedIndex(0, false);
    pHostSignalToggle->sTextOn = "Host";
    pHostSignalToggle->sTextOff = "Remote";
    pHostSignalToggle->bAutoText = false;
    pHostSignalToggle->sText = "Remote";
    pHostSignalToggle->SetChecked(false, false);
    pSignalingURLInput->Placeholder = "ws://host:port/ws";
    if (!DefaultSignalingURL.empty())
        pSignalingURLInput->SetText(DefaultSignalingURL, false);
    // Hides the label, kind, path, mode and toggle, leaving the connection mode and the signalling
    // URL. Key 3, the camera mode, becomes visible again when RefreshSourceInputForSelection runs
    // at the end of Init with Camera selected.
    for (int Key : {0, 1, 2, 3, 5}) {
        SourceRow->GetChild(Key)->bVisible = false;
        SourceRow->SetChildLayoutFixedPx(Key, 0.0);
    }
    SourceRow->SetChildLayoutFixedPx(4, 130.0);
    // Shown while the kind is Camera; the panel would take a fixed 0 as a share of the row,
    // and its device error text would then run under the Connect dropdown.
    SourceRow->SetChildLayoutFixedPx(3, 300.0);
    SourceRow->SetChildLayoutWeight(6, 1.0);

    // ICE row and, below it, the TURN row: on one row their fields would not show their
    // texts whole on a 1280 px screen.
    GLLabel* IceLabel = IceRow->EmplaceChild<GLLabel>(0, 1735);
    pStunURLInput = IceRow->EmplaceChild<GLTextInput>(1, 1736);
    pConnectionPasswordInput = IceRow->EmplaceChild<GLTextInput>(2, 1737);
    GLLabel* TurnLabel = TurnRow->EmplaceChild<GLLabel>(0, 1738);
    pTurnURLInput = TurnRow->EmplaceChild<GLTextInput>(1, 1739);
    pTurnUserInput = TurnRow->EmplaceChild<GLTextInput>(2, 1740);
    pTurnPasswordInput = TurnRow->EmplaceChild<GLTextInput>(3, 1741);
    // Tests both rows' widgets together before any of them is used.
    if (!IceLabel || !pStunURLInput || !pConnectionPasswordInput || !TurnLabel || !pTurnURLInput || !pTurnUserInput ||
        !pTurnPasswordInput)
        return false;
    IceLabel->sText = "ICE";
    TurnLabel->sText = "TURN";
    StyleLabel(IceLabel, false);
    StyleLabel(TurnLabel, false);
    pStunURLInput->Placeholder = "stun:host:3478";
    pConnectionPasswordInput->Placeholder = "Connection password";
    pConnectionPasswordInput->bPasswordMode = true;
    pTurnURLInput->Placeholder = "turn:host:3478";
    pTurnUserInput->Placeholder = "TURN user";
    pTurnPasswordInput->Placeholder = "TURN password";
    pTurnPasswordInput->bPasswordMode = true;
    IceRow->SetChildLayoutFixedPx(0, 62.0);
    IceRow->SetChildLayoutWeight(1, 1.0);
    IceRow->SetChildLayoutWeight(2, 1.0);
    TurnRow->SetChildLayoutFixedPx(0, 62.0);
    TurnRow->SetChildLayoutWeight(1, 1.0);
    TurnRow->SetChildLayoutFixedPx(2, 190.0);
    TurnRow->SetChildLayoutFixedPx(3, 210.0);

    // Room row.
    pRoomInput = RoomRow->EmplaceChild<GLTextInput>(0, 1742);
    pPeerInput = RoomRow->EmplaceChild<GLTextInput>(1, 1743);
    pSecretInput = RoomRow->EmplaceChild<GLTextInput>(2, 1744);
    pApplyButton = RoomRow->EmplaceChild<GLButton>(3, 1750);
    pStartButton = RoomRow->EmplaceChild<GLButton>(4, 1751);
    pStopButton = RoomRow->EmplaceChild<GLButton>(5, 1752);
    if (!pRoomInput || !pPeerInput || !pSecretInput || !pApplyButton || !pStartButton || !pStopButton)
        return false;
    pRoomInput->Placeholder = "Room";
    // The same room and peer names that BuildConfigFromControls falls back to when the inputs do
    // not exist.
    pRoomInput->SetText("demo-room", false);
    pPeerInput->Placeholder = "Peer";
    pPeerInput->SetText("operator", false);
    pSecretInput->Placeholder = "Room key";
    pSecretInput->bPasswordMode = true;
    // Starts from the shared default key. ApplyCurrentConfig writes a changed key back, so the
    // next window begins with it.
    pSecretInput->SetText(RTC::DefaultRoomKey(), false);
    pApplyButton->sText = "Apply Config";
    pStartButton->sText = "Start Session";
    pStopButton->sText = "Stop";
    for (int Key : {0, 1, 2})
        RoomRow->SetChildLayoutWeight(Key, 1.0);
    RoomRow->SetChildLayoutFixedPx(3, 150.0);
    RoomRow->SetChildLayoutFixedPx(4, 170.0);
    RoomRow->SetChildLayoutFixedPx(5, 150.0);

    // Runs after the null tests of all three rows, so each input in the list exists.
    for (GLTextInput* Input : {pSourcePathInput, pSignalingURLInput, pStunURLInput, pConnectionPasswordInput,
                               pTurnURLInput, pTurnUserInput, pTurnPasswordInput, pRoomInput, pPeerInput, pSecretInput})
        StyleTextInput(Input);
    StyleButton(pHostSignalToggle, StreamBaseColour(0.34f, 0.39f, 0.18f));
    StyleButton(pApplyButton, StreamBaseColour(0.16f, 0.44f, 0.70f));
    StyleButton(pStartButton, StreamBaseColour(0.18f, 0.58f, 0.32f));
    StyleButton(pStopButton, StreamBaseColour(0.62f, 0.22f, 0.20f));

    // The signals are connected after the controls have their first values, so none of the
    // assignments above can run these slots on a half-built window.
    pApplyButton->SignalButtonClick.connect([this] { ApplyCurrentConfig(false); });
    pStartButton->SignalButtonClick.connect([this] { ApplyCurrentConfig(true); });
    pStopButton->SignalButtonClick.connect([this] { StopSession(); });
    // The first call loads the new kind's default path and refreshes the modes while keeping a
    // matching label. The second, with false, drops that label, so a change of kind ends on the
    // largest mode of the device.
    pSourceKindDrop->SignalSelectionChanged.connect([this](int) {
        RefreshSourceInputForSelection(true);
        RefreshCameraModeOptions(false);
        UpdateStatusPresentation();
    });
    // Each edit of the path looks the device up again. The chosen mode is kept by its label if the
    // newly named device offers it too.
    pSourcePathInput->SignalTextChanged.connect([this](const std::string&) {
        RefreshCameraModeOptions(true);
        UpdateStatusPresentation();
    });
    // Passes true so that choosing Host by hand replaces whatever URL the field holds with this
    // machine's listening address.
    pConnectionModeDrop->SignalSelectionChanged.connect([this](int) {
        ApplyConnectionModeDefaults(true);
        UpdateStatusPresentation();
    });

    // Connect is selected at this point, so a prefilled URL is replaced only if it equals this
    // machine's own listening address.
    ApplyConnectionModeDefaults(false);
    // Must come before the session is configured: it fills in the default device path and loads
    // CameraModes, and BuildConfigFromControls reads both.
    RefreshSourceInputForSelection(true);
    if (pSession)
        pSession->Configure(BuildConfigFromControls());
    UpdateStatusPresentation();
    return true;
}

// Takes the window down in dependency order: first the previews let go of their providers, then
// the session stops and is released, then the widget pointers are cleared, and the base class goes
// last. Methods that test these pointers, such as ApplyCurrentConfig, then return early if called
// later.
void GLStreamWindow::Destroy()
{
    // The providers go first, so that a preview cannot ask for frames from a session that is being
    // stopped.
    if (pLocalPreview)
        pLocalPreview->Provider = {};
    if (pRemotePreview)
        pRemotePreview->Provider = {};
    if (pSession)
        pSession->Stop();
    pSession.reset();
    pRoot = nullptr;
    pSourceKindDrop = pCameraModeDrop = pConnectionModeDrop = nullptr;
    pHostSignalToggle = nullptr;
    pSourcePathInput = pSignalingURLInput = pStunURLInput = pTurnURLInput = pTurnUserInput = pTurnPasswordInput =
        pRoomInput = pPeerInput = pSecretInput = pConnectionPasswordInput = nullptr;
    pBackendLabel = pDetailLabel = nullptr;
    pLocalPreview = pRemotePreview = nullptr;
    pApplyButton = pStartButton = pStopButton = nullptr;
    GLWindow::Destroy();
}

// ----
// [Styles]
// ----

void GLStreamWindow::StyleLabel(GLLabel* Label, bool bMuted)
{
    if (!Label)
        return;
    Label->bHasBackground = false;
    Label->bHasBorder = false;
    Label->bScaleFontWithControl = true;
    Label->Alignment = GLLabel::AlignLeft;
    // Zero is a reset, not a wish for invisible text: font scaling is on, and callers that want a
    // fixed size set it after this call.
    Label->FontPx = 0;
    if (bMuted)
        StreamSetRGB(Label->pTextColor, 0.78f, 0.84f, 0.94f);
    else
        StreamSetRGB(Label->pTextColor, 0.93f, 0.96f, 0.99f);
}

void GLStreamWindow::StyleTextInput(GLTextInput* Input)
{
    if (!Input)
        return;
    StreamSetRGB(Input->pBackColor, 0.08f, 0.11f, 0.16f);
    StreamSetRGB(Input->pBorderColor, 0.52f, 0.60f, 0.74f);
    StreamSetRGB(Input->pBorderFocusColor, 0.94f, 0.82f, 0.32f);
    StreamSetRGB(Input->pTextColor, 0.94f, 0.96f, 0.99f);
    StreamSetRGB(Input->pPlaceholderColor, 0.62f, 0.68f, 0.78f);
    Input->PaddingPx = 8.0;
}

void GLStreamWindow::StyleButton(GLButton* Button, const GLColor& BaseColor)
{
    if (!Button)
        return;
    StreamSetRGB(Button->pButtonColor, BaseColor.R, BaseColor.G, BaseColor.B);
    // The pressed colour is the base at 78 percent, which keeps the hue and darkens it: a part of
    // 0.50 becomes 0.39. BaseColor's alpha is not used.
    StreamSetRGB(Button->pButtonColorClicked, BaseColor.R * 0.78f, BaseColor.G * 0.78f, BaseColor.B * 0.78f);
    StreamSetRGB(Button->pBorderColor, 0.76f, 0.82f, 0.95f);
    StreamSetRGB(Button->pBorderColorFocussed, 0.98f, 0.86f, 0.30f);
    StreamSetRGB(Button->pTextColor, 0.96f, 0.97f, 1.0f);
    Button->BorderWidth = 4.0;
}

// Gives the panel the frame and the preview body a darker fill without a border, so the two read
// as one box. Does nothing unless all three widgets exist.
void GLStreamWindow::StylePreviewPanel(GLPanel* Panel, GLLabel* Title, GLStreamPreview* Body)
{
    if (!Panel || !Title || !Body)
        return;
    Panel->bHasBackground = true;
    Panel->bHasBorder = true;
    StreamSetRGBA(Panel->pBackgroundColor, 0.06f, 0.09f, 0.14f, 0.98f);
    StreamSetRGB(Panel->pBorderColor, 0.72f, 0.79f, 0.93f);
    Panel->BorderWidth = 4.0;
    StyleLabel(Title, false);
    Title->FontPx = 0;
    Body->bHasBackground = true;
    Body->bHasBorder = false;
    StreamSetRGBA(Body->pBackColor, 0.04f, 0.07f, 0.12f, 0.98f);
    StreamSetRGB(Body->pTextColor, 0.83f, 0.88f, 0.96f);
}

// ----
// [Configuration]
// ----

RTC::SessionConfig GLStreamWindow::BuildConfigFromControls() const
{
    // Reads the widgets as they stand now, without storing anything. Each missing widget has a
    // fallback, so the result is usable even without controls, but an existing empty field is
    // passed on as empty.
    RTC::SessionConfig Config;
    const bool bHost = IsHostModeSelected();
    Config.Signaling.ServerURL = pSignalingURLInput ? pSignalingURLInput->Text : DefaultSignalingURL;
    // One choice sets two things: Host waits for the peer and also runs the signalling server
    // here, while Connect initiates and expects the server elsewhere.
    Config.Signaling.Role = bHost ? RTC::ConnectionRole::Wait : RTC::ConnectionRole::Initiate;
    Config.Signaling.bHostServerLocally = bHost;
    Config.Signaling.RoomName = pRoomInput ? pRoomInput->Text : std::string("demo-room");
    Config.Signaling.PeerName = pPeerInput ? pPeerInput->Text : std::string("operator");
    Config.Security.RoomSecret = pSecretInput ? pSecretInput->Text : RTC::DefaultRoomKey();
    Config.Security.ConnectionPassword = pConnectionPasswordInput ? pConnectionPasswordInput->Text : std::string();
    Config.Ice.StunURL = pStunURLInput ? pStunURLInput->Text : std::string();
    Config.Ice.TurnURL = pTurnURLInput ? pTurnURLInput->Text : std::string();
    Config.Ice.TurnUsername = pTurnUserInput ? pTurnUserInput->Text : std::string();
    Config.Ice.TurnPassword = pTurnPasswordInput ? pTurnPasswordInput->Text : std::string();
    // A missing dropdown counts as Camera.
    const bool bFile = pSourceKindDrop && pSourceKindDrop->SelectedIndex == kStreamKindFile;
    Config.Source.Kind = bFile ? RTC::MediaSourceKind::File : RTC::MediaSourceKind::Camera;
    // Returns early for a file, so the camera fields keep their initial values.
    if (bFile) {
        Config.Source.VideoFilePath = pSourcePathInput ? pSourcePathInput->Text : DefaultVideoSourcePath;
        return Config;
    }
    Config.Source.CameraDevicePath = pSourcePathInput ? pSourcePathInput->Text : DefaultCameraDevicePath;
    // The index is -1 when no mode is selected, and it can be 0 while CameraModes is empty, when
    // the only item is a message such as "No camera modes". Both cases leave the camera's size,
    // format and rate at their initial values.
    if (pCameraModeDrop && pCameraModeDrop->SelectedIndex >= 0 &&
        static_cast<std::size_t>(pCameraModeDrop->SelectedIndex) < CameraModes.size()) {
        const V4L2Capture::ModeInfo& Mode = CameraModes[static_cast<std::size_t>(pCameraModeDrop->SelectedIndex)];
        Config.Source.CameraPixelFormat = Mode.PixelFormat;
        Config.Source.CameraPixelFormatName = Mode.PixelFormatName;
        Config.Source.CameraWidth = Mode.Width;
        Config.Source.CameraHeight = Mode.Height;
        Config.Source.CameraFpsNumerator = Mode.FpsNumerator;
        Config.Source.CameraFpsDenominator = Mode.FpsDenominator;
        Config.Source.CameraModeLabel = Mode.Label;
    }
    return Config;
}

bool GLStreamWindow::IsHostModeSelected() const
{
    // Without the dropdown the window counts as being in Connect mode.
    return pConnectionModeDrop && pConnectionModeDrop->SelectedIndex == kStreamModeHost;
}

// ----
// [Connection modes]
// ----

void GLStreamWindow::ApplyConnectionModeDefaults(bool bForceURL)
{
    const bool bHost = IsHostModeSelected();
    if (pHostSignalToggle) {
        // The hidden toggle only mirrors the dropdown; the mode is decided by the dropdown alone.
        pHostSignalToggle->SetChecked(bHost, false);
        pHostSignalToggle->sText = bHost ? pHostSignalToggle->sTextOn : pHostSignalToggle->sTextOff;
    }
    if (!pSignalingURLInput)
        return;
    const std::string ListenURL = StreamListenURL();
    if (bHost) {
        // Unless forced, Host takes over only an empty field or the loopback URL, and a URL typed
        // by hand stays. A forced call replaces that one too.
        if (bForceURL || pSignalingURLInput->Text.empty() || pSignalingURLInput->Text == kStreamLoopbackURL)
            pSignalingURLInput->SetText(ListenURL, false);
        pSignalingURLInput->Placeholder = ListenURL;
        return;
    }
    // Back in Connect mode, the URL is replaced only if it is still the listening address that
    // Host put there; any other text is the user's and stays. bForceURL has no effect on this
    // side.
    if (pSignalingURLInput->Text == ListenURL)
        pSignalingURLInput->SetText(DefaultSignalingURL.empty() ? std::string(kStreamLoopbackURL) : DefaultSignalingURL,
                                    false);
    pSignalingURLInput->Placeholder = kStreamConnectPlaceholder;
}

// ----
// [Source and camera modes]
// ----

void GLStreamWindow::RefreshSourceInputForSelection(bool bForceValue)
{
    if (!pSourceKindDrop || !pSourcePathInput)
        return;
    const bool bFile = pSourceKindDrop->SelectedIndex == kStreamKindFile;
    const std::string& Desired = bFile ? DefaultVideoSourcePath : DefaultCameraDevicePath;
    pSourcePathInput->Placeholder = bFile ? "/path/to/video.mkv" : "/dev/video0";
    // Unforced calls fill only an empty field, so a path already typed or handed over survives a
    // change of default.
    if (bForceValue || pSourcePathInput->Text.empty())
        pSourcePathInput->SetText(Desired, false);
    // A file has no camera modes to choose from, so the dropdown is shown only for the camera
    // kind.
    if (pCameraModeDrop)
        pCameraModeDrop->bVisible = !bFile;
    // Runs after the path is in place, because the mode list is looked up by the text of that
    // field.
    RefreshCameraModeOptions(true);
}

// Rebuilds CameraModes and the dropdown's labels together, in the same order, so that the selected
// index means the same mode in both; BuildConfigFromControls depends on that. The selection is the
// earlier label if it is to be kept and still exists, otherwise the best mode.
void GLStreamWindow::RefreshCameraModeOptions(bool bPreserveSelection)
{
    if (!pCameraModeDrop || !pSourceKindDrop)
        return;
    // Cleared before any return below, so that modes of an earlier device cannot be paired with
    // new labels.
    CameraModes.clear();
    if (pSourceKindDrop->SelectedIndex == kStreamKindFile) {
        pCameraModeDrop->SetItems({"File source"});
        pCameraModeDrop->SetSelectedIndex(0, false);
        return;
    }
    std::string PreviousLabel;
    // The label is read now because SetItems further down replaces the list. It is kept as text,
    // not as an index, since the same mode may stand elsewhere in the new list.
    if (bPreserveSelection)
        if (const std::string* Item = pCameraModeDrop->GetItem(pCameraModeDrop->SelectedIndex))
            PreviousLabel = *Item;
    const std::string DevicePath = pSourcePathInput ? pSourcePathInput->Text : DefaultCameraDevicePath;

    std::string EnumerationError;
    const std::vector<V4L2Capture::DeviceInfo> Devices = V4L2Capture::EnumerateDevices(&EnumerationError);
    std::vector<std::string> Labels;
    for (const V4L2Capture::DeviceInfo& Device : Devices) {
        // The path must match exactly. While a path is being typed, or if the device is gone,
        // nothing matches and CameraModes stays empty.
        if (Device.Path != DevicePath)
            continue;
        // Copied out, because Devices lives only until the end of this method.
        CameraModes = Device.Modes;
        for (const V4L2Capture::ModeInfo& Mode : CameraModes)
            Labels.push_back(!Mode.Label.empty() ? Mode.Label
                                                 : std::to_string(Mode.Width) + "x" + std::to_string(Mode.Height));
        break;
    }
    // The list then holds one line of explanation, with no entry in CameraModes behind it.
    if (Labels.empty())
        Labels.push_back(!EnumerationError.empty() ? EnumerationError : std::string("No camera modes"));

    // Largest area, then the higher rate; the earlier mode among equals.
    int Chosen = -1;
    // For example, 1920x1080 at 30 (2,073,600 pixels) beats 1280x720 at 60 (921,600 pixels), and
    // 1920x1080 at 60 then beats both. The strict comparisons keep the earlier of two equal modes.
    // The areas are computed in 64 bits, so large sizes do not overflow.
    for (std::size_t I = 0; I < CameraModes.size(); ++I) {
        if (Chosen < 0) {
            Chosen = static_cast<int>(I);
            continue;
        }
        const V4L2Capture::ModeInfo& Best = CameraModes[static_cast<std::size_t>(Chosen)];
        const V4L2Capture::ModeInfo& Mode = CameraModes[I];
        const std::int64_t Area = std::int64_t(Mode.Width) * Mode.Height;
        const std::int64_t BestArea = std::int64_t(Best.Width) * Best.Height;
        if (Area > BestArea || (Area == BestArea && StreamModeRate(Mode) > StreamModeRate(Best)))
            Chosen = static_cast<int>(I);
    }
    // A kept label overrides the best mode. If several modes share the label, the first of them is
    // taken.
    if (!PreviousLabel.empty())
        for (std::size_t I = 0; I < Labels.size(); ++I)
            if (Labels[I] == PreviousLabel) {
                Chosen = static_cast<int>(I);
                break;
            }
    pCameraModeDrop->SetItems(Labels);
    // Chosen is still -1 if there are no modes and no label matched; users of the selected index
    // test for that before indexing.
    pCameraModeDrop->SetSelectedIndex(Chosen, false);
}

// ----
// [Apply and start]
// ----

void GLStreamWindow::ApplyCurrentConfig(bool bAttemptStart)
{
    // After Destroy, or if no session could be created, there is nothing to configure.
    if (!pSession)
        return;
    // Refuses only a start as Host with no source handed over from the tiling window. Starting in
    // Connect mode and applying without a start both go ahead, since a client can join without
    // sending a local source.
    if (bAttemptStart && IsHostModeSelected() && !bPreviewSourceConfigured) {
        // The rebuild below overwrites the status bar at once; the toast stays a while.
        SetStatusBarText(kStreamRefusedStart);
        if (p && p->pTarvik)
            p->pTarvik->QueueNotification(Tarvik::NotificationWarning, "Streaming Lab", kStreamRefusedStart, 5000);
        UpdateStatusPresentation();
        return;
    }
    const RTC::SessionConfig Config = BuildConfigFromControls();
    // A key typed here becomes the default of the next sessions.
    if (pSecretInput && Config.Security.RoomSecret != RTC::DefaultRoomKey())
        RTC::SetDefaultRoomKey(Config.Security.RoomSecret);
    // The session gets the configuration first, so that Start or Prepare works with what the
    // controls show now.
    pSession->Configure(Config);
    std::string Ignored; // the outcome reaches the user through the status
    if (bAttemptStart)
        pSession->Start(&Ignored);
    else
        pSession->Prepare(&Ignored);
    UpdateStatusPresentation();
}

void GLStreamWindow::StopSession()
{
    // Stops the session but keeps the object, so it can be started again from the same window.
    if (pSession)
        pSession->Stop();
    UpdateStatusPresentation();
}

// ----
// [Source hand-over]
// ----

void GLStreamWindow::SetDefaultVideoSourcePath(const std::string& Path)
{
    // An empty path is accepted here and clears the default, unlike in the camera setter below.
    DefaultVideoSourcePath = Path;
    RefreshSourceInputForSelection(false);
    UpdateStatusPresentation();
}

void GLStreamWindow::SetDefaultCameraDevicePath(const std::string& Path)
{
    // An empty path keeps the earlier default, so the camera kind does not lose its device.
    if (!Path.empty())
        DefaultCameraDevicePath = Path;
    RefreshSourceInputForSelection(false);
    UpdateStatusPresentation();
}

void GLStreamWindow::SetDefaultSignalingURL(const std::string& URL)
{
    if (!URL.empty())
        DefaultSignalingURL = URL;
    // Fills only an empty field; a URL in use is not replaced by a new default.
    if (pSignalingURLInput && pSignalingURLInput->Text.empty())
        pSignalingURLInput->SetText(DefaultSignalingURL, false);
    UpdateStatusPresentation();
}

// Makes a tile's file the streaming source: the controls are brought in line first, then the
// session is asked. Returns the session's answer, with the reason in OutError, which may be null
// in the checks made here.
bool GLStreamWindow::UsePreviewVideoFileAsSource(const std::string& Path, std::string* OutError)
{
    // Both tests come before any change, so a call they turn down leaves the current source as it
    // was.
    if (Path.empty()) {
        if (OutError)
            *OutError = "No preview video file selected for streaming.";
        return false;
    }
    if (!pSession) {
        if (OutError)
            *OutError = kStreamNoSession;
        return false;
    }
    DefaultVideoSourcePath = Path;
    bPreviewSourceConfigured = true; // before the session is asked: a refusal keeps it
    // The kind is set before the mode refresh below, which reads it and then shows "File source"
    // in place of camera modes.
    if (pSourceKindDrop)
        pSourceKindDrop->SetSelectedIndex(kStreamKindFile, false);
    if (pSourcePathInput)
        pSourcePathInput->SetText(Path, false);
    if (pLocalPreview)
        pLocalPreview->PlaceholderText = "Local\n" + Path;
    // Replaces the camera's provider if a camera was the source before; otherwise the local
    // preview would go on showing that camera.
    InstallSessionLocalPreviewProvider();
    RefreshCameraModeOptions(false);
    const bool bOk = pSession->SetFileSourceFromPreview(Path, OutError);
    // Runs whether or not the session accepted the file, so a refusal shows in the status as well.
    UpdateStatusPresentation();
    StreamReportDamage();
    return bOk;
}

bool GLStreamWindow::UsePreviewCameraAsSource(const std::string& DevicePath, std::shared_ptr<V4L2Capture> Capture,
                                              std::string* OutError)
{
    // The path alone is not enough: the tile's open capture is shared with the session instead of
    // opening the device a second time here.
    if (DevicePath.empty() || !Capture) {
        if (OutError)
            *OutError = "No preview camera selected for streaming.";
        return false;
    }
    if (!pSession) {
        if (OutError)
            *OutError = kStreamNoSession;
        return false;
    }
    DefaultCameraDevicePath = DevicePath;
    bPreviewSourceConfigured = true;
    if (pSourceKindDrop)
        pSourceKindDrop->SetSelectedIndex(kStreamKindCamera, false);
    // Must be set before the mode refresh below, which finds the device by this text.
    if (pSourcePathInput)
        pSourcePathInput->SetText(DevicePath, false);
    if (pLocalPreview)
        pLocalPreview->PlaceholderText = "Local\n" + DevicePath;
    // Takes Capture before the session call further down moves it away; after that move the
    // pointer here is empty.
    InstallCameraPreviewProvider(Capture);
    RefreshCameraModeOptions(true);
    const bool bOk = pSession->SetCameraSourceFromPreview(DevicePath, std::move(Capture), OutError);
    UpdateStatusPresentation();
    StreamReportDamage();
    return bOk;
}

bool GLStreamWindow::ShareVideoFileWithConnectedClient(const std::string& Path, std::string* OutError)
{
    return UsePreviewVideoFileAsSource(Path, OutError);
}

bool GLStreamWindow::ShareCameraWithConnectedClient(const std::string& DevicePath,
                                                    std::shared_ptr<V4L2Capture> Capture, std::string* OutError)
{
    return UsePreviewCameraAsSource(DevicePath, std::move(Capture), OutError);
}

bool GLStreamWindow::ClearPreviewVideoFileSourceIfMatches(const std::string& Path)
{
    return WithdrawPreviewSource(true, Path);
}

bool GLStreamWindow::ClearPreviewCameraSourceIfMatches(const std::string& DevicePath)
{
    return WithdrawPreviewSource(false, DevicePath);
}

bool GLStreamWindow::WithdrawPreviewSource(bool bFile, const std::string& Path)
{
    // Acts only if a handed-over source is in force and its kind matches. Closing a camera tile
    // while a file is the source therefore returns false and changes nothing.
    if (Path.empty() || !bPreviewSourceConfigured || !pSourceKindDrop ||
        (pSourceKindDrop->SelectedIndex == kStreamKindFile) != bFile)
        return false;
    const std::string& Default = bFile ? DefaultVideoSourcePath : DefaultCameraDevicePath;
    // Compares with the path field, so only the tile that is the current source can withdraw it.
    // If the field was edited since, the texts differ and the source stays.
    if ((pSourcePathInput ? pSourcePathInput->Text : Default) != Path)
        return false;
    // From here on ApplyCurrentConfig refuses to start as Host until another source is handed
    // over.
    bPreviewSourceConfigured = false;
    if (pSession)
        pSession->ClearPreviewSource();
    if (pSourcePathInput)
        pSourcePathInput->SetText("", false);
    if (pLocalPreview)
        pLocalPreview->PlaceholderText = kStreamLocalWaiting;
    // Puts the session's provider back, so the preview no longer holds on to the withdrawn
    // camera's provider.
    InstallSessionLocalPreviewProvider();
    UpdateStatusPresentation();
    StreamReportDamage();
    return true;
}
