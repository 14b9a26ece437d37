#pragma once
// GLAudioControlPanel: the F9 screen recorder's settings that are not about the picture:
// the audio source of the next recording, the capture device the CAM source opens, and
// whether the pointer is drawn into recorded frames, with a live line of the recorder's
// state. The settings live in the renderer's recorder; the panel keeps no copy: each frame
// it reads them back into its dropdowns, and each choice is written to the renderer at once.
// Main thread only.

#include <string>
#include <vector>

#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLDropdown;
class GLLabel;

class GLAudioControlPanel : public GLPanel
{
public:
    GLAudioControlPanel();
    explicit GLAudioControlPanel(int iChildWindowID);

    bool Init() override;
    void Destroy() override;
    void Render(double DeltaX, double DeltaY) override;
    void Render(double OffsetX1, double OffsetY1, double OffsetX2, double OffsetY2, double DeltaX,
                double DeltaY) override;
    void MouseProcessing() override;

    // Lists the capture devices again and reads the settings back, at once.
    void RefreshDevices();
    const std::string& GetStatusText() const { return StatusText; }

    // A user action's report (the live status never raises it).
    Signal<std::string> SignalStatusChanged;

    GLLabel* pHeaderLabel = nullptr;
    GLLabel* pSourceLabel = nullptr;
    GLLabel* pDeviceLabel = nullptr;
    GLLabel* pCursorLabel = nullptr;
    GLLabel* pStatusLabel = nullptr;
    GLLabel* pHintLabel = nullptr;
    GLDropdown* pSourceDrop = nullptr;
    GLDropdown* pDeviceDrop = nullptr;
    GLDropdown* pCursorDrop = nullptr;
    GLButton* pRefreshButton = nullptr;
    // The device behind each item of pDeviceDrop; "" is the default input.
    std::vector<std::string> DeviceValues;

private:
    void EnsureUiUpToDate();
    void RefreshDeviceList();
    void UpdateLiveStatus();
    void FitStatusRow(double PanelWidthNdc);
    void SyncSelectionsFromRuntime();
    void SetStatusTextInternal(const std::string& Text, bool bEmitSignal);
    void StyleLabel(GLLabel* pLabel, bool bStatus, bool bHeader) const;
    void StyleDropdown(GLDropdown* pDropdown) const;
    void StyleButton(GLButton* pButton) const;

    void HandleSourceChosen(int Index);
    void HandleDeviceChosen(int Index);
    void HandleCursorChosen(int Index);
    void HandleRefreshPressed();

    std::string StatusText;
    bool bRefreshPending = true;
    // The panel's own SetItems and SetSelectedIndex are not user choices.
    bool bSyncingUi = false;
    // The last listing reported an error; "Refresh" then leaves it in the status line.
    bool bListingFailed = false;
};
