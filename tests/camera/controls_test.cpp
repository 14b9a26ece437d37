// The common controls against the in-memory camera.
#include <gtest/gtest.h>

#include <cerrno>
#include <climits>

#include "camera/v4l2_capture.h"
#include "camera/v4l2_capture_internal.h"
#include "camera_path.h"
#include "fake_camera.h"

using tarvik_test::FakeCamera;
using tarvik_test::FakeCameraControl;
using tarvik_test::FakeCameraNode;
using Control = V4L2Capture::ControlInfo;

namespace {

using camera_test::Path;

// A webcam whose controls are exactly the given ones.
FakeCameraNode WithControls(const std::vector<FakeCameraControl>& Controls)
{
    // Only the control list is replaced, so the node keeps the standard webcam's remaining
    // settings.
    FakeCameraNode Node = FakeCamera::StandardWebcam();
    Node.Controls = Controls;
    return Node;
}

// Returns null when no control has the ID, which the tests use to assert that a control was left
// out. The pointer refers into the caller's vector, so that vector must outlive it unmodified.
const Control* Find(const std::vector<Control>& Controls, uint32_t ID)
{
    for (const Control& C : Controls)
        if (C.ID == ID)
            return &C;
    return nullptr;
}

} // namespace

// Positions in the result follow the expected list below, whatever the driver's order: index 4 is
// brightness, 9 the white-balance temperature and 11 the power-line menu.
TEST(controls, TwelveWithoutFocusInTableOrder)
{
    FakeCamera Camera;
    FakeCameraNode Node = FakeCamera::StandardWebcam();
    Node.Controls.resize(12); // the focus pair is last
    // Reported out of order by the driver: the table's order counts.
    std::swap(Node.Controls[0], Node.Controls[11]);
    // The value differs from the default of 0, so the check on Value fails if the default is
    // reported in its place.
    Node.Controls[4].Value = -20; // brightness, read back through G_CTRL
    Camera.AddNode(Path, Node);

    // The old text must be gone after a successful call, so a caller can reuse one string.
    std::string Error = "stale";
    const auto Controls = V4L2Capture::EnumerateCommonControls(Path, &Error);
    EXPECT_EQ(Error, "");
    const std::vector<uint32_t> Expected = {
        V4L2_CID_EXPOSURE_AUTO,        V4L2_CID_EXPOSURE_ABSOLUTE,           V4L2_CID_EXPOSURE_AUTO_PRIORITY,
        V4L2_CID_GAIN,                 V4L2_CID_BRIGHTNESS,                  V4L2_CID_CONTRAST,
        V4L2_CID_SATURATION,           V4L2_CID_SHARPNESS,                   V4L2_CID_AUTO_WHITE_BALANCE,
        V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_BACKLIGHT_COMPENSATION, V4L2_CID_POWER_LINE_FREQUENCY};
    // A fatal check, since the loop and the fixed indexes below would read past the end of a
    // shorter list.
    ASSERT_EQ(Controls.size(), Expected.size());
    for (std::size_t Index = 0; Index < Expected.size(); ++Index)
        EXPECT_EQ(Controls[Index].ID, Expected[Index]) << Index;

    const Control& Brightness = Controls[4];
    // This is V4L2_CID_BRIGHTNESS, 0x980900, written in decimal.
    EXPECT_EQ(Brightness.ID, 9963776u);
    EXPECT_EQ(Brightness.Name, "Brightness");
    EXPECT_EQ(Brightness.Type, V4L2Capture::ControlInteger);
    EXPECT_EQ(Brightness.Minimum, -64);
    EXPECT_EQ(Brightness.Maximum, 64);
    EXPECT_EQ(Brightness.Step, 1);
    EXPECT_EQ(Brightness.DefaultValue, 0);
    EXPECT_EQ(Brightness.Value, -20);
    EXPECT_FALSE(Brightness.bReadOnly);
    EXPECT_TRUE(Controls[9].bReadOnly); // inactive white-balance temperature
    EXPECT_EQ(Controls[9].Step, 10);

    // The power-line menu skips index 1: the other entries keep their own index.
    const Control& PowerLine = Controls[11];
    EXPECT_EQ(PowerLine.Type, V4L2Capture::ControlMenu);
    ASSERT_EQ(PowerLine.Options.size(), 2u);
    EXPECT_EQ(PowerLine.Options[0].Value, 0);
    EXPECT_EQ(PowerLine.Options[0].Label, "Disabled");
    EXPECT_EQ(PowerLine.Options[1].Value, 2);
    EXPECT_EQ(PowerLine.Options[1].Label, "60 Hz");
    EXPECT_EQ(Camera.OpenDescriptors(), 0);

    // All fourteen when the camera has focus controls.
    Camera.AddNode(Path, FakeCamera::StandardWebcam());
    // The second AddNode takes the place of the first for this path, and the count is the earlier
    // twelve plus the focus pair. The null pointer shows that the error text is optional.
    EXPECT_EQ(V4L2Capture::EnumerateCommonControls(Path, nullptr).size(), 14u);
}

// Twelve controls go in and nine come out: the disabled one, the 64-bit integer and the menu
// without entries are dropped. The rest stay, with odd names, ranges and steps put into a usable
// form.
TEST(controls, DriverQuirksAsReported)
{
    // An empty name is replaced by "Control " and the decimal ID.
    FakeCameraControl Unnamed = FakeCamera::MakeControl(V4L2_CID_BRIGHTNESS, V4L2_CTRL_TYPE_INTEGER, "", 0, 10, 1, 5);
    // A boolean reported as 0 to 255 with step 0 must come out as 0 to 1 with step 1.
    FakeCameraControl WideBoolean =
        FakeCamera::MakeControl(V4L2_CID_AUTO_WHITE_BALANCE, V4L2_CTRL_TYPE_BOOLEAN, "AWB", 0, 255, 0, 1);
    // Steps of 0 and, below, -3 both become 1, so that stepping up from the minimum moves forward.
    // The limits themselves stay, as the minimum of -5 shows.
    FakeCameraControl StepZero = FakeCamera::MakeControl(V4L2_CID_SHARPNESS, V4L2_CTRL_TYPE_INTEGER, "S", 0, 7, 0, 2);
    FakeCameraControl StepNegative =
        FakeCamera::MakeControl(V4L2_CID_CONTRAST, V4L2_CTRL_TYPE_INTEGER, "C", -5, 5, -3, 0);
    FakeCameraControl Grabbed =
        FakeCamera::MakeControl(V4L2_CID_GAIN, V4L2_CTRL_TYPE_INTEGER, "Gain", INT_MIN, INT_MAX, 1, -7,
                                V4L2_CTRL_FLAG_GRABBED);
    // The current value 3 and the default -7 are kept apart: the injected EIO hits this read, and
    // the expected -7 shows that the control stays listed with its default.
    Grabbed.Value = 3;
    FakeCameraControl ReadOnly = FakeCamera::MakeControl(V4L2_CID_SATURATION, V4L2_CTRL_TYPE_INTEGER, "Sat", 0, 1, 1,
                                                         0, V4L2_CTRL_FLAG_READ_ONLY);
    FakeCameraControl Disabled = FakeCamera::MakeControl(V4L2_CID_EXPOSURE_ABSOLUTE, V4L2_CTRL_TYPE_INTEGER, "E", 0, 9,
                                                         1, 0, V4L2_CTRL_FLAG_DISABLED);
    FakeCameraControl Integer64 =
        FakeCamera::MakeControl(V4L2_CID_BACKLIGHT_COMPENSATION, V4L2_CTRL_TYPE_INTEGER64, "B", 0, 9, 1, 0);
    FakeCameraControl Button =
        FakeCamera::MakeControl(V4L2_CID_FOCUS_AUTO, V4L2_CTRL_TYPE_BUTTON, "Focus once", 0, 0, 0, 0);
    // The range claims indexes 0 to 3 but no entries are set for them, so there is nothing to
    // choose and the control is left out. Its value is still read first, which is why the injected
    // error list starts with a 0.
    FakeCameraControl EmptyMenu =
        FakeCamera::MakeControl(V4L2_CID_EXPOSURE_AUTO, V4L2_CTRL_TYPE_MENU, "Auto Exposure", 0, 3, 1, 0);
    FakeCameraControl IntegerMenu =
        FakeCamera::MakeControl(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_INTEGER_MENU, "PL", 0, 4, 2, 0);
    // With minimum 0, maximum 4 and step 2, only indexes 0, 2 and 4 count. The values are signed
    // 64-bit numbers: 1LL << 40 must become the label 1099511627776, and -1 must keep its sign.
    IntegerMenu.MenuValues = {{0, 50}, {2, -1}, {4, 1LL << 40}, {1, 999}};
    // V4L2's name field has 32 bytes, so this name fills it without a terminating zero and reading
    // must stop at the field's end.
    FakeCameraControl NoValue = FakeCamera::MakeControl(V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CTRL_TYPE_INTEGER,
                                                        std::string(32, 'W'), 2800, 6500, 10, 4600);

    FakeCamera Camera;
    Camera.AddNode(Path, WithControls({Unnamed, WideBoolean, StepZero, StepNegative, Grabbed, ReadOnly, Disabled,
                                       Integer64, Button, EmptyMenu, IntegerMenu, NoValue}));
    // The second value read (gain's, after the exposure menu's) fails: gain keeps its default.
    Camera.InjectIoctlErrors(VIDIOC_G_CTRL, {0, EIO});
    const auto Controls = V4L2Capture::EnumerateCommonControls(Path, nullptr);
    EXPECT_EQ(Controls.size(), 9u);

    ASSERT_TRUE(Find(Controls, V4L2_CID_BRIGHTNESS));
    EXPECT_EQ(Find(Controls, V4L2_CID_BRIGHTNESS)->Name, "Control 9963776");
    const Control* Boolean = Find(Controls, V4L2_CID_AUTO_WHITE_BALANCE);
    ASSERT_TRUE(Boolean);
    EXPECT_EQ(Boolean->Type, V4L2Capture::ControlBoolean);
    EXPECT_EQ(Boolean->Minimum, 0);
    EXPECT_EQ(Boolean->Maximum, 1);
    EXPECT_EQ(Boolean->Step, 1);
    EXPECT_EQ(Find(Controls, V4L2_CID_SHARPNESS)->Step, 1);
    EXPECT_EQ(Find(Controls, V4L2_CID_CONTRAST)->Step, 1);
    EXPECT_EQ(Find(Controls, V4L2_CID_CONTRAST)->Minimum, -5);
    const Control* Gain = Find(Controls, V4L2_CID_GAIN);
    ASSERT_TRUE(Gain);
    // A grabbed control can't be changed for the moment, so it is reported the same way as one
    // with the read-only flag.
    EXPECT_TRUE(Gain->bReadOnly);
    EXPECT_EQ(Gain->Minimum, INT_MIN);
    EXPECT_EQ(Gain->Maximum, INT_MAX);
    EXPECT_EQ(Gain->Value, -7);
    EXPECT_TRUE(Find(Controls, V4L2_CID_SATURATION)->bReadOnly);
    EXPECT_FALSE(Find(Controls, V4L2_CID_EXPOSURE_ABSOLUTE));
    EXPECT_FALSE(Find(Controls, V4L2_CID_BACKLIGHT_COMPENSATION));
    EXPECT_FALSE(Find(Controls, V4L2_CID_EXPOSURE_AUTO));
    EXPECT_EQ(Find(Controls, V4L2_CID_FOCUS_AUTO)->Type, V4L2Capture::ControlButton);
    EXPECT_EQ(Find(Controls, V4L2_CID_WHITE_BALANCE_TEMPERATURE)->Name, std::string(32, 'W'));

    const Control* Menu = Find(Controls, V4L2_CID_POWER_LINE_FREQUENCY);
    ASSERT_TRUE(Menu);
    EXPECT_EQ(Menu->Type, V4L2Capture::ControlMenu);
    ASSERT_EQ(Menu->Options.size(), 3u); // index 1 lies off the step grid
    EXPECT_EQ(Menu->Options[0].Label, "50");
    // Value is the menu index, 2, while the driver's number for that entry, -1, appears only as
    // the label.
    EXPECT_EQ(Menu->Options[1].Value, 2);
    EXPECT_EQ(Menu->Options[1].Label, "-1");
    EXPECT_EQ(Menu->Options[2].Label, "1099511627776");
}

// A range of 2^32 indexes would take far too long to query, so the number of queries is capped.
// INT_MIN to INT_MIN + 1023 makes 1024 queries, and the entry one further must not be found.
TEST(controls, MenuQueriesStopAfterTheBound)
{
    FakeCameraControl Huge =
        FakeCamera::MakeControl(V4L2_CID_POWER_LINE_FREQUENCY, V4L2_CTRL_TYPE_MENU, "PL", INT_MIN, INT_MAX, 1, 0);
    // V4L2 passes menu indexes as unsigned 32-bit numbers, so INT_MIN travels as 0x80000000 and
    // must come back as a negative option value.
    Huge.MenuNames = {{static_cast<uint32_t>(INT_MIN), "first"}, {static_cast<uint32_t>(INT_MIN + 1023), "last"},
                      {static_cast<uint32_t>(INT_MIN + 1024), "beyond"}};
    FakeCamera Camera;
    Camera.AddNode(Path, WithControls({Huge}));
    const auto Controls = V4L2Capture::EnumerateCommonControls(Path, nullptr);
    ASSERT_EQ(Controls.size(), 1u);
    // Indexes without an entry count too: gaps use up the bound but don't end the search, or
    // "last" would be missed.
    EXPECT_EQ(Camera.IoctlCount(VIDIOC_QUERYMENU), CameraMenuIndexLimit);
    ASSERT_EQ(Controls[0].Options.size(), 2u);
    EXPECT_EQ(Controls[0].Options[0].Value, INT_MIN);
    EXPECT_EQ(Controls[0].Options[1].Label, "last");
}

TEST(controls, EmptyOrMissingDeviceAndNothingUsable)
{
    FakeCamera Camera;
    Camera.AddNode(Path, WithControls({}));
    std::string Error;
    EXPECT_TRUE(V4L2Capture::EnumerateCommonControls("", &Error).empty());
    EXPECT_EQ(Error, "No camera device selected");
    EXPECT_FALSE(V4L2Capture::SetDeviceControlValue("", V4L2_CID_GAIN, 1, &Error));
    EXPECT_EQ(Error, "No camera device selected");
    EXPECT_FALSE(V4L2Capture::TriggerDeviceControl("", V4L2_CID_GAIN, &Error));
    EXPECT_EQ(Error, "No camera device selected");
    EXPECT_TRUE(V4L2Capture::EnumerateCommonControls("", nullptr).empty());
    EXPECT_FALSE(V4L2Capture::SetDeviceControlValue("", V4L2_CID_GAIN, 1, nullptr));
    // An empty path is refused before anything is opened.
    EXPECT_EQ(Camera.OpenCount(), 0);

    EXPECT_TRUE(V4L2Capture::EnumerateCommonControls("/dev/video7", &Error).empty());
    EXPECT_EQ(Error, "Could not open /dev/video7: No such file or directory");
    EXPECT_FALSE(V4L2Capture::SetDeviceControlValue("/dev/video7", V4L2_CID_GAIN, 1, &Error));
    EXPECT_EQ(Error, "Could not open /dev/video7: No such file or directory");

    // The device opens but has no controls. That gives a text of its own, which replaces the open
    // error still held in Error.
    EXPECT_TRUE(V4L2Capture::EnumerateCommonControls(Path, &Error).empty());
    EXPECT_EQ(Error, "No common V4L2 controls available for this device");
    EXPECT_EQ(Camera.OpenDescriptors(), 0);
}

TEST(controls, SetSendsLowBitsAndReportsRefusals)
{
    FakeCamera Camera;
    FakeCameraNode Node = FakeCamera::StandardWebcam();
    Node.Controls[3].Query.flags = V4L2_CTRL_FLAG_READ_ONLY; // gain
    Node.Controls[3].SetError = EACCES;
    Camera.AddNode(Path, Node);

    std::string Error = "stale";
    // 2^32 + 1 has the low 32 bits 1, so 1 is what the driver receives.
    EXPECT_TRUE(V4L2Capture::SetDeviceControlValue(Path, V4L2_CID_BRIGHTNESS, (1LL << 32) + 1, &Error));
    EXPECT_EQ(Error, "");
    EXPECT_TRUE(V4L2Capture::SetDeviceControlValue(Path, V4L2_CID_BRIGHTNESS, -1, nullptr));
    EXPECT_TRUE(V4L2Capture::TriggerDeviceControl(Path, V4L2_CID_FOCUS_AUTO, &Error));
    // Read-only is not consulted: the request goes out and the driver's refusal comes back.
    EXPECT_FALSE(V4L2Capture::SetDeviceControlValue(Path, V4L2_CID_GAIN, 5, &Error));
    EXPECT_EQ(Error, "VIDIOC_S_CTRL failed: Permission denied");
    // An interrupted request is repeated.
    Camera.InjectIoctlErrors(VIDIOC_S_CTRL, {EINTR});
    EXPECT_TRUE(V4L2Capture::SetDeviceControlValue(Path, V4L2_CID_CONTRAST, 40, &Error));

    // The list holds the requests in order. The refused gain write is in it, a trigger appears as
    // value 0, and the interrupted contrast write appears once.
    const std::vector<std::pair<uint32_t, int32_t>> Expected = {{V4L2_CID_BRIGHTNESS, 1},
                                                                {V4L2_CID_BRIGHTNESS, -1},
                                                                {V4L2_CID_FOCUS_AUTO, 0},
                                                                {V4L2_CID_GAIN, 5},
                                                                {V4L2_CID_CONTRAST, 40}};
    EXPECT_EQ(Camera.WrittenControls(Path), Expected);
    EXPECT_EQ(Camera.OpenDescriptors(), 0);
}
