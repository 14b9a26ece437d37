#pragma once
// GLV4LControlPanel: edits the common controls of one V4L2 camera. A header names the device,
// "Reload Controls" re-reads it, a status line reports each result, and each control gets a
// row whose widget follows its kind (spin box, On/Off toggle, dropdown, "Apply" button).
// Changes go to the device at once. The device is the path given by SetDevicePath or else
// that of the running camera given by SetCapture. Rows are rebuilt from the device, never
// saved; a rebuild asked for by a row's own handler waits for the next frame, so no widget is
// destroyed while it is still running. Main thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "camera/v4l2_capture.h"
#include "ui/glpanel.h"
#include "ui/signalslot.h"

class GLButton;
class GLDropdown;
class GLLabel;
class GLSpinBox;
class GLToggleButton;

class GLV4LControlPanel : public GLPanel
{
public:
    GLV4LControlPanel();
    explicit GLV4LControlPanel(int ChildWindowID);
    ~GLV4LControlPanel() override;

    void SetCapture(const std::shared_ptr<V4L2Capture>& Capture);
    // An equal path does nothing; an empty one follows the camera again.
    void SetDevicePath(const std::string& Path);
    const std::string& GetDevicePath() const { return DevicePath; }
    const std::string& GetStatusText() const { return StatusText; }
    void RefreshControls();
    void EnsureUiUpToDate();

    bool Init() override;
    void Destroy() override;
    void Render(double DeltaX, double DeltaY) override;
    // Windows draw their children through this one: it rebuilds first as well.
    void Render(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY) override;
    void MouseProcessing() override;
    void SerializeState(json& j, const StateSerializer& SerializeChild) const override;
    void ApplyState(const json& j, const StateApplier& ApplyChild) override;

    // Tests: lists a device's controls instead of the device (null: the device's own list).
    using ControlLister =
        std::function<std::vector<V4L2Capture::ControlInfo>(const std::string& Path, std::string* Error)>;
    static void SetControlListerForTesting(ControlLister Lister);

    // Every status the panel sets after Init, also a repeated one.
    Signal<std::string> SignalStatusChanged;

private:
    friend struct GLV4LControlPanelTestAccess;

    struct ControlBinding
    {
        V4L2Capture::ControlInfo Info;
        // The device value behind each dropdown item, in item order.
        std::vector<int64_t> OptionValues;
        GLLabel* pLabel = nullptr;
        GLSpinBox* pSpin = nullptr;
        GLToggleButton* pToggle = nullptr;
        GLDropdown* pDropdown = nullptr;
        GLButton* pButton = nullptr;
    };

    void RebuildControlsUi();
    void UpdateTabFocusOrder();
    void SetStatusTextInternal(const std::string& Text, bool bEmitSignal);
    std::string EffectiveDevicePath() const;
    std::string CurrentDeviceLabel() const;
    // A written value's result: Success, or the device's error text, or Failure.
    void ReportResult(bool bOk, const std::string& Success, const std::string& Error, const char* Failure,
                      bool bRefresh);

    void OnValue(const std::shared_ptr<ControlBinding>& Binding, double Value);
    void OnSwitch(const std::shared_ptr<ControlBinding>& Binding, bool bOn);
    void OnMenu(const std::shared_ptr<ControlBinding>& Binding, int Index);
    void OnAction(const std::shared_ptr<ControlBinding>& Binding);

    static void StyleLabel(GLLabel* Label, bool bStatus);
    static void StyleButton(GLButton* Button);
    static void StyleToggle(GLToggleButton* Toggle);
    static void StyleDropdown(GLDropdown* Dropdown);
    static void StyleSpin(GLSpinBox* Spin);

    std::shared_ptr<V4L2Capture> pCapture;
    std::string DevicePath;
    std::string StatusText;
    bool bRefreshPending = true;
    bool bRebuilding = false;
    GLLabel* pHeaderLabel = nullptr;
    GLButton* pRefreshButton = nullptr;
    GLLabel* pStatusLabel = nullptr;
    std::vector<std::shared_ptr<ControlBinding>> Controls;
};
