#include "camera/glv4lcontrolpanel.h"

#include <algorithm>
#include <cmath>

#include "text/glcolor.h"
#include "text/gltheme.h"
#include "widgets/gltheme_styles.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/glspinbox.h"
#include "widgets/gltogglebutton.h"
#include "widgets/glwidget_draw.h"

namespace {

constexpr int kHeaderID = 4000;
constexpr int kRefreshID = 4001;
constexpr int kStatusID = 4002;
constexpr int kFirstRowID = 4003;
constexpr int kFirstRowKey = 3;

constexpr double kRowsTop = 0.25;
constexpr double kRowsBottom = 0.97;
constexpr double kRowGap = 0.012;

const char* const kNoDeviceStatus = "Select a camera in the Camera Capture window.";
const char* const kCurrentPrefix = "Current ";

void Place(GLChildWindow* Widget, double X1, double Y1, double X2, double Y2)
{
    Widget->SX1 = X1, Widget->SY1 = Y1, Widget->SX2 = X2, Widget->SY2 = Y2;
}

void SetRGBA(GLColor* Colour, float R, float G, float B, float A)
{
    GLWidgetDraw::CopyColour(Colour, GLColor(R, G, B, A));
}

GLV4LControlPanel::ControlLister& Lister()
{
    static GLV4LControlPanel::ControlLister Instance;
    return Instance;
}

} // namespace

void GLV4LControlPanel::SetControlListerForTesting(ControlLister NewLister)
{
    Lister() = std::move(NewLister);
}

GLV4LControlPanel::GLV4LControlPanel() = default;

GLV4LControlPanel::GLV4LControlPanel(int ID) : GLPanel(ID) {}

GLV4LControlPanel::~GLV4LControlPanel() = default;

bool GLV4LControlPanel::Init()
{
    GLPanel::Init();
    bHasBackground = true;
    bHasBorder = true;
    BorderWidth = 4.0;
    PaddingPx = 10.0;
    GapPx = 8.0;
    GLThemeStyles::ApplyEditorPanelSurface(this);
    if (pBackgroundColor)
        pBackgroundColor->G = 0.09f, pBackgroundColor->B = 0.14f;
    SetStatusTextInternal(kNoDeviceStatus, false);
    return true;
}

void GLV4LControlPanel::Destroy()
{
    Controls.clear();
    pHeaderLabel = nullptr;
    pRefreshButton = nullptr;
    pStatusLabel = nullptr;
    GLPanel::Destroy();
}

void GLV4LControlPanel::SetCapture(const std::shared_ptr<V4L2Capture>& Capture)
{
    pCapture = Capture;
    RefreshControls();
}

void GLV4LControlPanel::SetDevicePath(const std::string& Path)
{
    if (Path == DevicePath)
        return;
    DevicePath = Path;
    RefreshControls();
}

void GLV4LControlPanel::RefreshControls()
{
    bRefreshPending = true;
    EnsureUiUpToDate();
}

void GLV4LControlPanel::EnsureUiUpToDate()
{
    if (bRefreshPending && !bRebuilding)
        RebuildControlsUi();
}

void GLV4LControlPanel::Render(double DeltaX, double DeltaY)
{
    EnsureUiUpToDate();
    GLPanel::Render(DeltaX, DeltaY);
}

void GLV4LControlPanel::Render(double X1, double YTop, double X2, double YBottom, double DeltaX, double DeltaY)
{
    EnsureUiUpToDate();
    GLPanel::Render(X1, YTop, X2, YBottom, DeltaX, DeltaY);
}

void GLV4LControlPanel::MouseProcessing()
{
    EnsureUiUpToDate();
    GLPanel::MouseProcessing();
}

void GLV4LControlPanel::SerializeState(json& j, const StateSerializer& SerializeChild) const
{
    GLPanel::SerializeState(j, SerializeChild);
}

void GLV4LControlPanel::ApplyState(const json& j, const StateApplier& ApplyChild)
{
    GLPanel::ApplyState(j, ApplyChild);
}

std::string GLV4LControlPanel::EffectiveDevicePath() const
{
    if (!DevicePath.empty())
        return DevicePath;
    if (pCapture && pCapture->IsRunning())
        return pCapture->GetActiveDevicePath();
    return std::string();
}

std::string GLV4LControlPanel::CurrentDeviceLabel() const
{
    const std::string Path = EffectiveDevicePath();
    if (Path.empty())
        return "No Camera Selected";
    const std::size_t Slash = Path.find_last_of('/');
    const std::string Name = Slash == std::string::npos ? Path : Path.substr(Slash + 1);
    return Name.empty() ? Path : Path + "  (" + Name + ")";
}

void GLV4LControlPanel::SetStatusTextInternal(const std::string& Text, bool bEmitSignal)
{
    StatusText = Text;
    if (pStatusLabel)
        pStatusLabel->sText = Text;
    if (bEmitSignal)
        SignalStatusChanged.emit(Text);
}

void GLV4LControlPanel::RebuildControlsUi()
{
    bRefreshPending = false;
    bRebuilding = true;
    Controls.clear();
    ClearChildren();
    pHeaderLabel = nullptr;
    pRefreshButton = nullptr;
    pStatusLabel = nullptr;

    pHeaderLabel = EmplaceChild<GLLabel>(0, kHeaderID);
    Place(pHeaderLabel, 0.03, 0.04, 0.97, 0.11);
    pHeaderLabel->sText = CurrentDeviceLabel();
    StyleLabel(pHeaderLabel, false);

    pRefreshButton = EmplaceChild<GLButton>(1, kRefreshID);
    Place(pRefreshButton, 0.72, 0.13, 0.97, 0.22);
    pRefreshButton->sText = "Reload Controls";
    StyleButton(pRefreshButton);
    pRefreshButton->SignalButtonClick.connect([this] {
        if (bRebuilding)
            return;
        SetStatusTextInternal("Refreshing camera controls...", true);
        bRefreshPending = true;
    });

    pStatusLabel = EmplaceChild<GLLabel>(2, kStatusID);
    Place(pStatusLabel, 0.03, 0.13, 0.69, 0.22);
    pStatusLabel->sText = StatusText;
    StyleLabel(pStatusLabel, true);

    const std::string Path = EffectiveDevicePath();
    if (Path.empty()) {
        SetStatusTextInternal(kNoDeviceStatus, true);
    } else {
        std::string Error;
        const std::vector<V4L2Capture::ControlInfo> Found =
            Lister() ? Lister()(Path, &Error) : V4L2Capture::EnumerateCommonControls(Path, &Error);
        if (Found.empty()) {
            SetStatusTextInternal(Error.empty() ? "No common V4L2 controls exposed by this device." : Error, true);
        } else {
            const int Count = int(Found.size());
            const double RowHeight =
                std::clamp((0.72 - kRowGap * std::max(Count - 1, 0)) / std::max(Count, 1), 0.04, 0.085);
            double Y = kRowsTop;
            int ID = kFirstRowID;
            int Key = kFirstRowKey;
            for (const V4L2Capture::ControlInfo& Info : Found) {
                auto Binding = std::make_shared<ControlBinding>();
                Binding->Info = Info;
                Controls.push_back(Binding);
                const double Bottom = std::min(Y + RowHeight, kRowsBottom);

                Binding->pLabel = EmplaceChild<GLLabel>(Key++, ID++);
                Place(Binding->pLabel, 0.03, Y, 0.56, Bottom);
                Binding->pLabel->sText = Info.Name + (Info.bReadOnly ? " [RO]" : "");
                StyleLabel(Binding->pLabel, false);

                GLChildWindow* Widget = nullptr;
                switch (Info.Type) {
                case V4L2Capture::ControlInteger:
                case V4L2Capture::ControlInteger64: {
                    GLSpinBox* Spin = EmplaceChild<GLSpinBox>(Key++, ID++);
                    StyleSpin(Spin);
                    Spin->SetRange(double(Info.Minimum), double(Info.Maximum));
                    Spin->Step = double(std::max<int64_t>(Info.Step, 1));
                    Spin->SetValue(double(Info.Value), false);
                    Spin->SignalValueChanged.connect([this, Binding](double V) { OnValue(Binding, V); });
                    Binding->pSpin = Spin;
                    Widget = Spin;
                    break;
                }
                case V4L2Capture::ControlBoolean: {
                    GLToggleButton* Toggle = EmplaceChild<GLToggleButton>(Key++, ID++);
                    StyleToggle(Toggle);
                    Toggle->SetChecked(Info.Value != 0, false);
                    Toggle->SignalToggled.connect([this, Binding](bool bOn) { OnSwitch(Binding, bOn); });
                    Binding->pToggle = Toggle;
                    Widget = Toggle;
                    break;
                }
                case V4L2Capture::ControlMenu: {
                    std::vector<std::string> Items;
                    int Selected = -1;
                    for (const V4L2Capture::ControlOption& Option : Info.Options) {
                        if (Option.Value == Info.Value)
                            Selected = int(Items.size());
                        Items.push_back(Option.Label.empty() ? std::to_string(Option.Value) : Option.Label);
                        Binding->OptionValues.push_back(Option.Value);
                    }
                    if (Selected < 0 && !Items.empty()) {
                        Items.insert(Items.begin(), kCurrentPrefix + std::to_string(Info.Value));
                        Binding->OptionValues.insert(Binding->OptionValues.begin(), Info.Value);
                        Selected = 0;
                    }
                    GLDropdown* Dropdown = EmplaceChild<GLDropdown>(Key++, ID++);
                    Dropdown->SetItems(Items);
                    Dropdown->SetSelectedIndex(Selected, false);
                    StyleDropdown(Dropdown);
                    Dropdown->SignalSelectionChanged.connect([this, Binding](int Index) { OnMenu(Binding, Index); });
                    Binding->pDropdown = Dropdown;
                    Widget = Dropdown;
                    break;
                }
                case V4L2Capture::ControlButton: {
                    GLButton* Button = EmplaceChild<GLButton>(Key++, ID++);
                    Button->sText = "Apply";
                    StyleButton(Button);
                    Button->SignalButtonClick.connect([this, Binding] { OnAction(Binding); });
                    Binding->pButton = Button;
                    Widget = Button;
                    break;
                }
                }
                if (Widget) {
                    Place(Widget, 0.61, Y, 0.94, Bottom);
                    Widget->bActive = !Info.bReadOnly;
                }
                Y = Bottom + kRowGap;
                if (Y >= kRowsBottom)
                    break;
            }
            SetStatusTextInternal("Loaded " + std::to_string(Count) + " camera controls.", true);
        }
    }
    UpdateTabFocusOrder();
    bRebuilding = false;
}

void GLV4LControlPanel::UpdateTabFocusOrder()
{
    std::vector<GLChildWindow*> Order;
    auto Usable = [](const GLChildWindow* W) { return W && W->bVisible && W->bActive; };
    if (Usable(pRefreshButton))
        Order.push_back(pRefreshButton);
    for (const auto& Binding : Controls) {
        for (GLChildWindow* W : {static_cast<GLChildWindow*>(Binding->pSpin), static_cast<GLChildWindow*>(Binding->pToggle),
                                 static_cast<GLChildWindow*>(Binding->pDropdown),
                                 static_cast<GLChildWindow*>(Binding->pButton)}) {
            if (Usable(W)) {
                Order.push_back(W);
                break;
            }
        }
    }
    SetTabFocusOrder(Order);
}

void GLV4LControlPanel::ReportResult(bool bOk, const std::string& Success, const std::string& Error,
                                     const char* Failure, bool bRefresh)
{
    if (!bOk) {
        SetStatusTextInternal(Error.empty() ? std::string(Failure) : Error, true);
        return;
    }
    SetStatusTextInternal(Success, true);
    // The calling widget is still running: the rows are rebuilt on the next frame.
    if (bRefresh)
        bRefreshPending = true;
}

void GLV4LControlPanel::OnValue(const std::shared_ptr<ControlBinding>& Binding, double Value)
{
    if (bRebuilding)
        return;
    const int64_t Rounded = int64_t(std::llround(Value));
    std::string Error;
    const bool bOk = V4L2Capture::SetDeviceControlValue(EffectiveDevicePath(), Binding->Info.ID, Rounded, &Error);
    ReportResult(bOk, Binding->Info.Name + " = " + std::to_string(Rounded), Error, "Failed to update camera control.",
                 false);
}

void GLV4LControlPanel::OnSwitch(const std::shared_ptr<ControlBinding>& Binding, bool bOn)
{
    if (bRebuilding)
        return;
    std::string Error;
    const bool bOk = V4L2Capture::SetDeviceControlValue(EffectiveDevicePath(), Binding->Info.ID, bOn ? 1 : 0, &Error);
    ReportResult(bOk, Binding->Info.Name + (bOn ? " enabled" : " disabled"), Error, "Failed to update camera control.",
                 true);
}

void GLV4LControlPanel::OnMenu(const std::shared_ptr<ControlBinding>& Binding, int Index)
{
    if (bRebuilding || Index < 0 || Index >= int(Binding->OptionValues.size()))
        return;
    const int64_t Value = Binding->OptionValues[std::size_t(Index)];
    // With the extra "Current N" item first, item i is option i - 1.
    int OptionIndex = Index;
    if (Binding->pDropdown && !Binding->pDropdown->GetItems().empty() &&
        Binding->pDropdown->GetItems().front().rfind(kCurrentPrefix, 0) == 0)
        OptionIndex = Index - 1;
    const std::vector<V4L2Capture::ControlOption>& Options = Binding->Info.Options;
    const std::string Label = OptionIndex >= 0 && OptionIndex < int(Options.size())
                                  ? Options[std::size_t(OptionIndex)].Label
                                  : std::to_string(Value);
    std::string Error;
    const bool bOk = V4L2Capture::SetDeviceControlValue(EffectiveDevicePath(), Binding->Info.ID, Value, &Error);
    ReportResult(bOk, Binding->Info.Name + " = " + Label, Error, "Failed to update camera control.", true);
}

void GLV4LControlPanel::OnAction(const std::shared_ptr<ControlBinding>& Binding)
{
    if (bRebuilding)
        return;
    std::string Error;
    const bool bOk = V4L2Capture::TriggerDeviceControl(EffectiveDevicePath(), Binding->Info.ID, &Error);
    ReportResult(bOk, Binding->Info.Name + " triggered", Error, "Failed to trigger camera control.", true);
}

void GLV4LControlPanel::StyleLabel(GLLabel* Label, bool bStatus)
{
    GLThemeStyles::ApplyEditorLabelStyle(Label, false, bStatus, 16);
    if (bStatus) {
        Label->PaddingPx = 10.0;
        SetRGBA(Label->pBackgroundColor, 0.08f, 0.12f, 0.18f, 0.94f);
        SetRGBA(Label->pBorderColor, 0.62f, 0.70f, 0.86f, 1.0f);
        SetRGBA(Label->pTextColor, 0.94f, 0.96f, 0.99f, 1.0f);
    } else {
        Label->PaddingPx = 8.0;
        SetRGBA(Label->pBackgroundColor, 0.08f, 0.11f, 0.17f, 0.92f);
        SetRGBA(Label->pBorderColor, 0.48f, 0.58f, 0.74f, 1.0f);
        SetRGBA(Label->pTextColor, 0.92f, 0.95f, 0.99f, 1.0f);
    }
}

void GLV4LControlPanel::StyleButton(GLButton* Button)
{
    GLThemeStyles::ApplyEditorButtonStyle(Button);
    GLWidgetDraw::CopyRGB(Button->pButtonColor, 0.16f, 0.24f, 0.38f);
    GLWidgetDraw::CopyRGB(Button->pButtonColorClicked, 0.26f, 0.38f, 0.58f);
    GLWidgetDraw::CopyRGB(Button->pBorderColor, 0.60f, 0.70f, 0.86f);
    GLWidgetDraw::CopyRGB(Button->pBorderColorFocussed, 0.98f, 0.92f, 0.28f);
    GLWidgetDraw::CopyRGB(Button->pTextColor, 0.95f, 0.97f, 0.99f);
}

void GLV4LControlPanel::StyleToggle(GLToggleButton* Toggle)
{
    Toggle->bShowIndicator = false;
    Toggle->BorderWidth = 4.0;
    Toggle->sTextOn = "On";
    Toggle->sTextOff = "Off";
    Toggle->UpdateAutoText(); // the text follows the new words
    GLWidgetDraw::CopyRGB(Toggle->pButtonColorOn, 0.18f, 0.30f, 0.22f);
    GLWidgetDraw::CopyRGB(Toggle->pButtonColorOnHover, 0.26f, 0.42f, 0.30f);
    GLWidgetDraw::CopyRGB(Toggle->pButtonColorOff, 0.15f, 0.20f, 0.30f);
    GLWidgetDraw::CopyRGB(Toggle->pButtonColorOffHover, 0.22f, 0.30f, 0.44f);
    GLWidgetDraw::CopyRGB(Toggle->pIndicatorColorOn, 0.98f, 0.92f, 0.30f);
    GLWidgetDraw::CopyRGB(Toggle->pIndicatorColorOff, 0.36f, 0.42f, 0.56f);
    GLWidgetDraw::CopyRGB(Toggle->pIndicatorMarkColor, 0.08f, 0.10f, 0.14f);
}

void GLV4LControlPanel::StyleDropdown(GLDropdown* Dropdown)
{
    Dropdown->MaxVisibleItems = 10;
    Dropdown->MouseWheelRows = 1;
    Dropdown->RowPaddingPx = 6.0;
    GLWidgetDraw::CopyRGB(Dropdown->pHeaderColor, 0.11f, 0.17f, 0.24f);
    GLWidgetDraw::CopyRGB(Dropdown->pPopupColor, 0.07f, 0.11f, 0.17f);
    GLWidgetDraw::CopyRGB(Dropdown->pBorderColor, 0.64f, 0.72f, 0.88f);
    SetRGBA(Dropdown->pTextColor, 0.94f, 0.96f, 0.99f, 1.0f);
}

void GLV4LControlPanel::StyleSpin(GLSpinBox* Spin)
{
    Spin->bIntegerMode = true;
    Spin->Precision = 0;
    Spin->BorderWidth = 4.0;
    Spin->ButtonWidthRatio = 0.16;
    GLWidgetDraw::CopyRGB(Spin->pBackColor, 0.10f, 0.14f, 0.20f);
    GLWidgetDraw::CopyRGB(Spin->pBorderColor, 0.64f, 0.72f, 0.88f);
    GLWidgetDraw::CopyRGB(Spin->pButtonColor, 0.18f, 0.28f, 0.44f);
    GLWidgetDraw::CopyRGB(Spin->pButtonHoverColor, 0.28f, 0.40f, 0.62f);
    GLWidgetDraw::CopyRGB(Spin->pTextColor, 0.96f, 0.97f, 0.99f);
    GLWidgetDraw::CopyRGB(Spin->pButtonTextColor, 0.98f, 0.94f, 0.28f);
}
