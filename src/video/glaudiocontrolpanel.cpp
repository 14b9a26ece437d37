#include "video/glaudiocontrolpanel.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "core/core.h"
#include "core/rend.h"
#include "text/glcolor.h"
#include "text/ttf.h"
#include "ui/glpanel_layout_utils.h"
#include "ui/glutf8.h"
#include "video/frame_recorder.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr const char* kAudioPanelDefaultInput = "Default Input";
// The status row's height when its text takes two lines or fewer.
constexpr double kAudioPanelStatusPx = 56.0;
// A device's name in the status, its middle left out beyond this; the drop-down holds the
// whole name.
constexpr int kAudioPanelStatusNameCells = 40;
// Why a recording has no sound, cut at its end beyond this.
constexpr int kAudioPanelCauseCells = 160;

enum AudioPanelKey
{
    AudioPanelKeyHeader = 0,
    AudioPanelKeySourceRow = 1,
    AudioPanelKeyDeviceRow = 2,
    AudioPanelKeyCursorRow = 3,
    AudioPanelKeyStatus = 4,
    AudioPanelKeyHint = 5,
};

Rend* AudioPanelRend()
{
    return p ? p->pRend : nullptr;
}

// The captions' column: the widest caption on one line with its padding, 96 px at least.
double AudioPanelCaptionColumnPx(std::initializer_list<const GLLabel*> Labels)
{
    Rend* R = AudioPanelRend();
    TTF* Font = R ? R->pTTF : nullptr;
    double Widest = 96.0;
    for (const GLLabel* pLabel : Labels) {
        // The captions' size is fixed, not grown with the row.
        const int Px = pLabel->TextPxFor(0.0);
        const int Cell = Font ? std::max(Font->GetCellWidth(Px), 1) : std::max(Px * 3 / 5, 1);
        Widest = std::max(Widest, GLUtf8::DisplayWidth(pLabel->sText) * double(Cell) + 2.0 * pLabel->PaddingPx + 2.0);
    }
    return std::ceil(Widest);
}

// The first item whose device is Name; 0 (the default input) when none is.
int AudioPanelDeviceIndex(const std::vector<std::string>& Values, const std::string& Name)
{
    const auto It = std::find(Values.begin(), Values.end(), Name);
    return It == Values.end() ? 0 : int(It - Values.begin());
}

// The cause as the status line gives it: the device's name in it as short as in the device
// piece, and a long cause cut at its end with its mark, never in its middle.
std::string AudioPanelShortCause(std::string Cause, const std::string& Device, const std::string& ShownDevice)
{
    if (!Device.empty() && Device != ShownDevice)
        for (size_t At = Cause.find(Device); At != std::string::npos; At = Cause.find(Device, At + ShownDevice.size()))
            Cause.replace(At, Device.size(), ShownDevice);
    return GLUtf8::CutAtEnd(Cause, kAudioPanelCauseCells);
}

} // namespace

GLAudioControlPanel::GLAudioControlPanel() = default;

GLAudioControlPanel::GLAudioControlPanel(int iChildWindowID) : GLPanel(iChildWindowID) {}

bool GLAudioControlPanel::Init()
{
    if (!GLPanel::Init())
        return false;
    GLPanelLayout::ConfigureRootColumn(this, 10.0, 10.0);
    GLThemeStyles::ApplyEditorPanelSurface(this);

    pHeaderLabel = EmplaceChild<GLLabel>(AudioPanelKeyHeader, 130);
    GLPanel* pSourceRow = GLPanelLayout::EmplaceRow(this, AudioPanelKeySourceRow, 138, 10.0, 0.0);
    GLPanel* pDeviceRow = GLPanelLayout::EmplaceRow(this, AudioPanelKeyDeviceRow, 139, 10.0, 0.0);
    GLPanel* pCursorRow = GLPanelLayout::EmplaceRow(this, AudioPanelKeyCursorRow, 140, 10.0, 0.0);
    for (GLPanel* pRow : {pSourceRow, pDeviceRow, pCursorRow})
        pRow->bHasBorder = false;
    pSourceLabel = pSourceRow->EmplaceChild<GLLabel>(0, 131);
    pSourceDrop = pSourceRow->EmplaceChild<GLDropdown>(1, 132);
    pDeviceLabel = pDeviceRow->EmplaceChild<GLLabel>(0, 133);
    pDeviceDrop = pDeviceRow->EmplaceChild<GLDropdown>(1, 134);
    pRefreshButton = pDeviceRow->EmplaceChild<GLButton>(2, 135);
    pCursorLabel = pCursorRow->EmplaceChild<GLLabel>(0, 141);
    pCursorDrop = pCursorRow->EmplaceChild<GLDropdown>(1, 142);
    pStatusLabel = EmplaceChild<GLLabel>(AudioPanelKeyStatus, 136);
    pHintLabel = EmplaceChild<GLLabel>(AudioPanelKeyHint, 137);
    if (!pHeaderLabel || !pSourceLabel || !pSourceDrop || !pDeviceLabel || !pDeviceDrop || !pRefreshButton ||
        !pCursorLabel || !pStatusLabel || !pHintLabel)
        return false;

    SetChildLayoutFixedPx(AudioPanelKeyHeader, 34.0);
    SetChildLayoutFixedPx(AudioPanelKeySourceRow, 40.0);
    SetChildLayoutFixedPx(AudioPanelKeyDeviceRow, 40.0);
    SetChildLayoutFixedPx(AudioPanelKeyCursorRow, 40.0);
    SetChildLayoutFixedPx(AudioPanelKeyStatus, kAudioPanelStatusPx);
    SetChildLayoutWeight(AudioPanelKeyHint, 1.0);
    for (GLPanel* pRow : {pSourceRow, pDeviceRow, pCursorRow})
        pRow->SetChildLayoutWeight(1, 1.0);
    pDeviceRow->SetChildLayoutFixedPx(2, 120.0);

    pHeaderLabel->sText = "Screen Recorder";
    StyleLabel(pHeaderLabel, false, true);

    pSourceLabel->sText = "Source";
    StyleLabel(pSourceLabel, false, false);
    StyleDropdown(pSourceDrop);
    pSourceDrop->SetItems({"OFF", "VID", "CAM", "DECK"});
    pSourceDrop->SignalSelectionChanged.connect([this](int Index) { HandleSourceChosen(Index); });

    pDeviceLabel->sText = "CAM Input";
    StyleLabel(pDeviceLabel, false, false);
    StyleDropdown(pDeviceDrop);
    pDeviceDrop->SignalSelectionChanged.connect([this](int Index) { HandleDeviceChosen(Index); });
    pRefreshButton->sText = "Refresh";
    StyleButton(pRefreshButton);
    pRefreshButton->SignalButtonClick.connect([this] { HandleRefreshPressed(); });

    pCursorLabel->sText = "Cursor";
    StyleLabel(pCursorLabel, false, false);
    if (pCursorDrop) {
        StyleDropdown(pCursorDrop);
        pCursorDrop->SetItems({"ON", "OFF"});
        pCursorDrop->SignalSelectionChanged.connect([this](int Index) { HandleCursorChosen(Index); });
    }

    // Each caption on one line: a wrapped one would lose its second line to the row's height.
    const double CaptionColumnPx = AudioPanelCaptionColumnPx({pSourceLabel, pDeviceLabel, pCursorLabel});
    for (GLPanel* pRow : {pSourceRow, pDeviceRow, pCursorRow})
        pRow->SetChildLayoutFixedPx(0, CaptionColumnPx);

    StyleLabel(pStatusLabel, true, false);
    // Two lines of a recording's live status fit the row.
    pStatusLabel->PaddingPx = 4.0;
    pHintLabel->sText = "Applies to F9 screen recording.\n"
                        "Cursor affects the recorded video only; CAM uses the selected SDL input device.";
    StyleLabel(pHintLabel, false, false);
    pHintLabel->Alignment = GLLabel::AlignCenter;
    pHintLabel->FontPx = 14;

    SetTabFocusOrder({pSourceDrop, pDeviceDrop, pRefreshButton, pCursorDrop});
    SetStatusTextInternal("Choose AUD source and CAM input device.", false);
    RefreshDevices();
    return true;
}

void GLAudioControlPanel::Destroy()
{
    pHeaderLabel = pSourceLabel = pDeviceLabel = pCursorLabel = pStatusLabel = pHintLabel = nullptr;
    pSourceDrop = pDeviceDrop = pCursorDrop = nullptr;
    pRefreshButton = nullptr;
    DeviceValues.clear();
    GLPanel::Destroy();
}

void GLAudioControlPanel::Render(double DeltaX, double DeltaY)
{
    EnsureUiUpToDate();
    UpdateLiveStatus();
    GLPanel::Render(DeltaX, DeltaY);
}

// What a window calls for its widgets.
void GLAudioControlPanel::Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                                 double DeltaY)
{
    EnsureUiUpToDate();
    UpdateLiveStatus();
    FitStatusRow(std::fabs(OffsetX2 - OffsetX1));
    GLPanel::Render(OffsetX1, OffsetY1, OffsetX2, OffsetY2, DeltaX, DeltaY);
}

// The status row as tall as its wrapped lines: a cause on a third line would otherwise be
// left out. The hint below gives up the room.
void GLAudioControlPanel::FitStatusRow(double PanelWidthNdc)
{
    Rend* R = AudioPanelRend();
    TTF* Font = R ? R->pTTF : nullptr;
    if (!Font || !pStatusLabel)
        return;
    double W = 1.0, H = 1.0;
    GLWidgetDraw::ScreenSize(W, H);
    // The label's width from the last layout; before the first, the panel's inside.
    const double WidthPx = pStatusLabel->LX2 > pStatusLabel->LX1
                               ? (pStatusLabel->LX2 - pStatusLabel->LX1) * W / 2.0
                               : PanelWidthNdc * W / 2.0 - 2.0 * (PaddingPx + BorderWidth);
    const int Px = pStatusLabel->TextPxFor(kAudioPanelStatusPx);
    const int CellW = GLWidgetDraw::CellWidth(Font, Px), CellH = GLWidgetDraw::CellHeight(Font, Px);
    const double Lines = double(pStatusLabel->LinesFor(StatusText, WidthPx, CellW).size());
    const double Needed = std::ceil(Lines * 1.15 * CellH + 2.0 * pStatusLabel->PaddingPx) + 1.0;
    SetChildLayoutFixedPx(AudioPanelKeyStatus, std::max(kAudioPanelStatusPx, Needed));
}

void GLAudioControlPanel::MouseProcessing()
{
    EnsureUiUpToDate();
    GLPanel::MouseProcessing();
}

void GLAudioControlPanel::RefreshDevices()
{
    bRefreshPending = true;
    EnsureUiUpToDate();
}

void GLAudioControlPanel::EnsureUiUpToDate()
{
    if (bRefreshPending)
        RefreshDeviceList();
    SyncSelectionsFromRuntime();
}

void GLAudioControlPanel::RefreshDeviceList()
{
    bRefreshPending = false;
    Rend* R = AudioPanelRend();
    if (!R || !pDeviceDrop)
        return;
    std::string Error;
    const std::vector<std::string> Names = R->GetRecordingAudioCaptureDeviceNames(&Error);
    const std::string Saved = R->GetRecordingAudioCaptureDeviceName();

    DeviceValues.assign(1, std::string());
    DeviceValues.insert(DeviceValues.end(), Names.begin(), Names.end());
    // Names whole: the drop-down cuts an item at its own width, with its mark, so what shows
    // is as much of the name as it has room for.
    std::vector<std::string> Labels(1, kAudioPanelDefaultInput);
    Labels.insert(Labels.end(), Names.begin(), Names.end());
    // A chosen device that went away stays visible and selected.
    if (!Saved.empty() && std::find(DeviceValues.begin(), DeviceValues.end(), Saved) == DeviceValues.end()) {
        DeviceValues.push_back(Saved);
        Labels.push_back("Missing: " + Saved);
    }
    bSyncingUi = true;
    pDeviceDrop->SetItems(Labels);
    pDeviceDrop->SetSelectedIndex(AudioPanelDeviceIndex(DeviceValues, Saved), false);
    bSyncingUi = false;

    bListingFailed = !Error.empty();
    if (bListingFailed)
        SetStatusTextInternal(Error, true);
}

void GLAudioControlPanel::SyncSelectionsFromRuntime()
{
    Rend* R = AudioPanelRend();
    if (!R || !pSourceDrop || !pDeviceDrop || !pCursorDrop)
        return;
    bSyncingUi = true;
    pSourceDrop->SetSelectedIndex(int(R->GetRecordingAudioSourceMode()), false);
    pDeviceDrop->SetSelectedIndex(AudioPanelDeviceIndex(DeviceValues, R->GetRecordingAudioCaptureDeviceName()), false);
    pCursorDrop->SetSelectedIndex(R->GetRecordingCaptureCursor() ? 0 : 1, false);
    bSyncingUi = false;
}

void GLAudioControlPanel::UpdateLiveStatus()
{
    Rend* R = AudioPanelRend();
    if (!R)
        return;
    const FrameRecorder::StatusSnapshot Snapshot = R->GetRecordingStatusSnapshot();
    const FrameRecorder::AudioSourceMode Mode = R->GetRecordingAudioSourceMode();
    const std::string Device = R->GetRecordingAudioCaptureDeviceName();

    std::string Text = Snapshot.bRecording ? "Recording" : "Ready";
    if (Snapshot.bRecording && !Snapshot.FileName.empty())
        Text += " | " + Snapshot.FileName;
    Text += std::string(" | AUD ") + FrameRecorder::AudioSourceModeLabel(Mode);
    Text += Snapshot.bCaptureCursor ? " | CUR ON" : " | CUR OFF";
    const std::string ShownDevice = GLUtf8::ElideMiddle(Device, kAudioPanelStatusNameCells);
    if (Mode == FrameRecorder::AudioSourceMode::Camera)
        Text += " | " + (Device.empty() ? std::string(kAudioPanelDefaultInput) : ShownDevice);
    // On a line of its own, so that it starts where the eye comes back to.
    if (Snapshot.bRecording && !Snapshot.AudioProblem.empty())
        Text += "\nNo sound: " + AudioPanelShortCause(Snapshot.AudioProblem, Device, ShownDevice);
    else if (Snapshot.bRecording && Snapshot.bAudioOpening)
        Text += " | Audio opening";
    else if (Snapshot.bRecording && Mode != FrameRecorder::AudioSourceMode::None)
        Text += Snapshot.bAudioActive ? " | Audio active" : " | Audio inactive";
    SetStatusTextInternal(Text, false);
}

void GLAudioControlPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    StatusText = Text;
    if (pStatusLabel)
        pStatusLabel->sText = StatusText;
    if (bEmitSignal)
        SignalStatusChanged.emit(StatusText);
}

// ---- User actions ----

void GLAudioControlPanel::HandleSourceChosen(int Index)
{
    Rend* R = AudioPanelRend();
    if (bSyncingUi || !R)
        return;
    const auto Mode = FrameRecorder::AudioSourceMode(std::clamp(Index, 0, 3));
    R->SetRecordingAudioSourceMode(Mode);
    SetStatusTextInternal(std::string("AUD ") + FrameRecorder::AudioSourceModeLabel(Mode), true);
}

void GLAudioControlPanel::HandleDeviceChosen(int Index)
{
    Rend* R = AudioPanelRend();
    if (bSyncingUi || !R || Index < 0 || Index >= int(DeviceValues.size()))
        return;
    const std::string& Name = DeviceValues[std::size_t(Index)];
    R->SetRecordingAudioCaptureDeviceName(Name);
    SetStatusTextInternal("CAM input = " + (Name.empty() ? std::string(kAudioPanelDefaultInput) : Name), true);
}

void GLAudioControlPanel::HandleCursorChosen(int Index)
{
    Rend* R = AudioPanelRend();
    if (bSyncingUi || !R)
        return;
    R->SetRecordingCaptureCursor(Index == 0);
    SetStatusTextInternal(Index == 0 ? "Cursor capture ON" : "Cursor capture OFF", true);
}

void GLAudioControlPanel::HandleRefreshPressed()
{
    if (!AudioPanelRend())
        return;
    RefreshDevices();
    // A listing error already stands in the status line; the user sees why the list is short.
    if (!bListingFailed)
        SetStatusTextInternal("Refreshing audio capture devices...", true);
}

// ---- Styles ----

void GLAudioControlPanel::StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const
{
    if (!pLabel)
        return;
    GLThemeStyles::ApplyEditorLabelStyle(pLabel, bHeader, bStatus, 16);
    // The sizes as given, not grown with the row; long lines wrap inside the panel.
    pLabel->bScaleFontWithControl = false;
    pLabel->bWrapText = true;
}

void GLAudioControlPanel::StyleDropdown(GLDropdown* pDropdown) const
{
    if (!pDropdown)
        return;
    pDropdown->MaxVisibleItems = 10;
    pDropdown->MouseWheelRows = 1;
    pDropdown->RowPaddingPx = 6.0;
    const auto Tint = [](GLColor* pColor, float R, float G, float B) {
        if (pColor)
            pColor->R = R, pColor->G = G, pColor->B = B;
    };
    Tint(pDropdown->pHeaderColor, 0.11f, 0.17f, 0.24f);
    Tint(pDropdown->pPopupColor, 0.07f, 0.11f, 0.17f);
    Tint(pDropdown->pBorderColor, 0.64f, 0.72f, 0.88f);
    Tint(pDropdown->pTextColor, 0.94f, 0.96f, 0.99f);
}

void GLAudioControlPanel::StyleButton(GLButton* pButton) const
{
    GLThemeStyles::ApplyEditorButtonStyle(pButton);
}
