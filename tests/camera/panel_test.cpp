// The camera control panel against the in-memory camera: rows sized by their count, widgets by
// control kind, the extra "Current N" menu item, read-only rows, handlers writing to the
// device, rebuilds deferred to the next frame, and the texts without a device.
#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "camera/glv4lcontrolpanel.h"
#include "camera_path.h"
#include "fake_camera.h"
#include "widgets/glbutton.h"
#include "widgets/gldropdown.h"
#include "widgets/gllabel.h"
#include "widgets/glspinbox.h"
#include "widgets/gltogglebutton.h"
#include "window_env.h"

struct GLV4LControlPanelTestAccess
{
    using Binding = GLV4LControlPanel::ControlBinding;
    static const std::vector<std::shared_ptr<Binding>>& Rows(const GLV4LControlPanel& P) { return P.Controls; }
    static GLLabel* Header(const GLV4LControlPanel& P) { return P.pHeaderLabel; }
    static GLButton* Refresh(const GLV4LControlPanel& P) { return P.pRefreshButton; }
    static GLLabel* Status(const GLV4LControlPanel& P) { return P.pStatusLabel; }
    static bool Pending(const GLV4LControlPanel& P) { return P.bRefreshPending; }
};

namespace {

using Access = GLV4LControlPanelTestAccess;
using camera_test::Path;
using tarvik_test::FakeCamera;
using tarvik_test::FakeCameraControl;
using tarvik_test::FakeCameraNode;

class panel : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        Host.Init();
        Host.SetGeometry(-0.9, 0.9, 0.9, -0.9);
        Panel = Host.EmplaceChild<GLV4LControlPanel>(1, 1);
        Panel->SignalStatusChanged.connect([this](const std::string& Text) { Emitted.push_back(Text); });
    }
    void TearDown() override
    {
        GLV4LControlPanel::SetControlListerForTesting(nullptr);
        Host.Destroy();
        WindowTest::TearDown();
    }
    void Draw()
    {
        Rend.Clear();
        Host.Render(0.0, 0.0);
    }
    // The row of a control name.
    std::shared_ptr<Access::Binding> Row(const std::string& Name) const
    {
        for (const auto& B : Access::Rows(*Panel))
            if (B->Info.Name == Name)
                return B;
        ADD_FAILURE() << "no row " << Name;
        return nullptr;
    }
    std::vector<std::pair<uint32_t, int32_t>> Written() const { return Fake.WrittenControls(Path); }

    FakeCamera Fake;
    GLWindow Host;
    GLV4LControlPanel* Panel = nullptr;
    std::vector<std::string> Emitted;
};

TEST_F(panel, RowHeightFollowsTheControlCount)
{
    struct Case
    {
        int Count;
        int Rows;
        double Height;
    };
    for (const Case C : {Case{14, 14, 0.040286}, Case{20, 14, 0.04}, Case{1, 1, 0.085}}) {
        SCOPED_TRACE(C.Count);
        GLV4LControlPanel::SetControlListerForTesting([C](const std::string&, std::string*) {
            std::vector<V4L2Capture::ControlInfo> Out(std::size_t(C.Count));
            for (int i = 0; i < C.Count; ++i)
                Out[std::size_t(i)].ID = uint32_t(i + 1), Out[std::size_t(i)].Name = "C" + std::to_string(i);
            return Out;
        });
        Panel->SetDevicePath("/dev/video" + std::to_string(C.Count));
        const auto& Rows = Access::Rows(*Panel);
        ASSERT_EQ(int(Rows.size()), C.Rows);
        for (const auto& B : Rows) {
            EXPECT_NEAR(B->pLabel->SY2 - B->pLabel->SY1, C.Height, 1e-6);
            EXPECT_NEAR(B->pSpin->SY1, B->pLabel->SY1, 1e-12);
            EXPECT_LE(B->pLabel->SY2, 0.97 + 1e-12);
        }
        EXPECT_NEAR(Rows.front()->pLabel->SY1, 0.25, 1e-12);
        EXPECT_EQ(Panel->GetStatusText(), "Loaded " + std::to_string(C.Count) + " camera controls.");
        EXPECT_EQ(Access::Status(*Panel)->sText, Panel->GetStatusText());
    }
}

TEST_F(panel, WidgetsFollowTheControlKinds)
{
    Fake.AddNode(Path, FakeCamera::StandardWebcam());
    Panel->SetDevicePath(Path);
    EXPECT_EQ(Access::Header(*Panel)->sText, "/dev/video0  (video0)");
    EXPECT_EQ(Access::Refresh(*Panel)->sText, "Reload Controls");
    EXPECT_EQ(Panel->GetStatusText(), "Loaded 14 camera controls.");
    EXPECT_EQ(Emitted.back(), "Loaded 14 camera controls.");
    ASSERT_EQ(Access::Rows(*Panel).size(), 14u);

    const auto Gain = Row("Gain");
    ASSERT_NE(Gain->pSpin, nullptr);
    EXPECT_EQ(Gain->pSpin->MinValue, 0.0);
    EXPECT_EQ(Gain->pSpin->MaxValue, 255.0);
    EXPECT_TRUE(Gain->pSpin->bIntegerMode);
    EXPECT_EQ(Row("Focus (absolute)")->pSpin->Step, 5.0);

    const auto Focus = Row("Focus, Automatic Continuous");
    ASSERT_NE(Focus->pToggle, nullptr);
    EXPECT_TRUE(Focus->pToggle->bChecked);
    EXPECT_EQ(Focus->pToggle->sText, "On");
    EXPECT_FALSE(Focus->pToggle->bShowIndicator);

    // The power line menu has a hole at index 1: items are the names that exist.
    const auto Power = Row("Power Line Frequency");
    ASSERT_NE(Power->pDropdown, nullptr);
    EXPECT_EQ(Power->pDropdown->GetItems(), (std::vector<std::string>{"Disabled", "60 Hz"}));
    EXPECT_EQ(Power->OptionValues, (std::vector<int64_t>{0, 2}));
    EXPECT_EQ(Power->pDropdown->SelectedIndex, 1);

    // Read-only: "[RO]", inactive, and not in the Tab ring.
    const auto Exposure = Row("Exposure Time, Absolute");
    EXPECT_EQ(Exposure->pLabel->sText, "Exposure Time, Absolute [RO]");
    EXPECT_FALSE(Exposure->pSpin->bActive);
    const auto& Ring = Panel->TabFocusOrder;
    EXPECT_EQ(std::count(Ring.begin(), Ring.end(), Exposure->pSpin), 0);
    EXPECT_EQ(Ring.front(), Access::Refresh(*Panel));
    EXPECT_EQ(Ring.size(), 1u + 14u - 3u); // three read-only rows of the webcam
    for (int i = 0; i < 2 * int(Ring.size()); ++i) {
        ASSERT_TRUE(Panel->CycleTabFocus(false));
        EXPECT_FALSE(Exposure->pSpin->bHasFocus);
    }
}

TEST_F(panel, MenuWithAValueOutsideItsOptionsShowsItFirst)
{
    FakeCameraNode Node = FakeCamera::StandardWebcam();
    for (FakeCameraControl& C : Node.Controls)
        if (C.Query.id == V4L2_CID_POWER_LINE_FREQUENCY) {
            C.MenuNames = {{0, "Disabled"}, {1, "50 Hz"}, {2, "60 Hz"}};
            C.Value = 3;
        }
    Fake.AddNode(Path, Node);
    Panel->SetDevicePath(Path);
    auto Power = Row("Power Line Frequency");
    EXPECT_EQ(Power->pDropdown->GetItems(), (std::vector<std::string>{"Current 3", "Disabled", "50 Hz", "60 Hz"}));
    EXPECT_EQ(Power->pDropdown->SelectedIndex, 0);

    // The second item is option 0.
    Power->pDropdown->SetSelectedIndex(1, true);
    EXPECT_EQ(Panel->GetStatusText(), "Power Line Frequency = Disabled");
    EXPECT_EQ(Written().back(), (std::pair<uint32_t, int32_t>{V4L2_CID_POWER_LINE_FREQUENCY, 0}));
    // The rebuild waits for the next frame: the widget that called is still alive.
    EXPECT_TRUE(Access::Pending(*Panel));
    EXPECT_EQ(Row("Power Line Frequency"), Power);

    // The first item writes the current value itself (the rows still show the old read).
    Power->pDropdown->SetSelectedIndex(0, true);
    EXPECT_EQ(Panel->GetStatusText(), "Power Line Frequency = 3");
    EXPECT_EQ(Written().back(), (std::pair<uint32_t, int32_t>{V4L2_CID_POWER_LINE_FREQUENCY, 3}));
}

TEST_F(panel, HandlersWriteToTheDeviceAndReportTheResult)
{
    FakeCameraNode Node = FakeCamera::StandardWebcam();
    for (FakeCameraControl& C : Node.Controls)
        if (C.Query.id == V4L2_CID_SHARPNESS)
            C.SetError = EIO;
    Fake.AddNode(Path, Node);
    Panel->SetDevicePath(Path);

    // A value: written rounded, no rebuild.
    Row("Brightness")->pSpin->SetValue(-12.0, true);
    EXPECT_EQ(Panel->GetStatusText(), "Brightness = -12");
    EXPECT_EQ(Written().back(), (std::pair<uint32_t, int32_t>{V4L2_CID_BRIGHTNESS, -12}));
    EXPECT_FALSE(Access::Pending(*Panel));

    // A refused value: the device's error text; the widget keeps the user's value.
    const auto Sharpness = Row("Sharpness");
    Sharpness->pSpin->SetValue(5.0, true);
    EXPECT_EQ(Written().back(), (std::pair<uint32_t, int32_t>{V4L2_CID_SHARPNESS, 5}));
    EXPECT_NE(Panel->GetStatusText().find("Input/output error"), std::string::npos) << Panel->GetStatusText();
    EXPECT_EQ(Sharpness->pSpin->Value, 5.0);

    // A switch: written, named, and the rows rebuilt on the next frame.
    Emitted.clear();
    const auto Focus = Row("Focus, Automatic Continuous");
    Focus->pToggle->SetChecked(false, true);
    EXPECT_EQ(Written().back(), (std::pair<uint32_t, int32_t>{V4L2_CID_FOCUS_AUTO, 0}));
    EXPECT_EQ(Emitted, (std::vector<std::string>{"Focus, Automatic Continuous disabled"}));
    Row("White Balance, Automatic")->pToggle->SetChecked(false, true);
    Focus->pToggle->SetChecked(true, true);
    EXPECT_EQ(Emitted.back(), "Focus, Automatic Continuous enabled");
    EXPECT_EQ(Row("Focus, Automatic Continuous"), Focus);
    Draw();
    EXPECT_NE(Row("Focus, Automatic Continuous"), Focus);
    EXPECT_EQ(Emitted.back(), "Loaded 14 camera controls.");
    // The rebuild read the device: white balance is now off.
    EXPECT_FALSE(Row("White Balance, Automatic")->pToggle->bChecked);

    // Reload: its own status, then the rebuild on the next pointer pass.
    Emitted.clear();
    Access::Refresh(*Panel)->SignalButtonClick.emit();
    EXPECT_EQ(Emitted, (std::vector<std::string>{"Refreshing camera controls..."}));
    Panel->MouseProcessing();
    EXPECT_EQ(Emitted.back(), "Loaded 14 camera controls.");

    // The same path again: no rebuild.
    Emitted.clear();
    Panel->SetDevicePath(Path);
    EXPECT_TRUE(Emitted.empty());
}

TEST_F(panel, WithoutADevice)
{
    Draw();
    EXPECT_EQ(Access::Header(*Panel)->sText, "No Camera Selected");
    EXPECT_EQ(Panel->GetStatusText(), "Select a camera in the Camera Capture window.");
    EXPECT_TRUE(Access::Rows(*Panel).empty());
    // A camera that does not run names no device either.
    Panel->SetCapture(std::make_shared<V4L2Capture>());
    EXPECT_EQ(Access::Header(*Panel)->sText, "No Camera Selected");

    // A device that cannot be opened: the enumeration's error text, no rows.
    Panel->SetDevicePath("/dev/video7");
    EXPECT_EQ(Access::Header(*Panel)->sText, "/dev/video7  (video7)");
    EXPECT_FALSE(Panel->GetStatusText().empty());
    EXPECT_NE(Panel->GetStatusText(), "Loaded 0 camera controls.");
    EXPECT_TRUE(Access::Rows(*Panel).empty());

    // The rows are not part of the saved state.
    nlohmann::json State;
    Panel->SerializeState(State, [](const GLChildWindow*) { return nlohmann::json(); });
    EXPECT_FALSE(State.dump().empty());
}

TEST_F(panel, FollowsTheRunningCameraUnlessAPathIsGiven)
{
    Fake.AddNode(Path, FakeCamera::StandardWebcam());
    auto Cam = std::make_shared<V4L2Capture>();
    V4L2Capture::ModeInfo Mode;
    Mode.PixelFormat = V4L2_PIX_FMT_YUYV;
    Mode.Width = 640;
    Mode.Height = 480;
    std::string Error;
    ASSERT_TRUE(Cam->Start(Path, Mode, &Error)) << Error;
    Panel->SetCapture(Cam);
    EXPECT_EQ(Access::Header(*Panel)->sText, "/dev/video0  (video0)");
    EXPECT_EQ(Access::Rows(*Panel).size(), 14u);
    Row("Gain")->pSpin->SetValue(7.0, true);
    EXPECT_EQ(Written().back(), (std::pair<uint32_t, int32_t>{V4L2_CID_GAIN, 7}));
    Cam->Stop();
}

} // namespace
