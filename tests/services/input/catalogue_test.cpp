// The action catalogue: all 78 actions in order with their default bindings, and the lookups.
// Keycodes here are written as numbers on purpose, so a wrong constant in the code shows.
#include <vector>

#include "input_fixture.h"

namespace input_test {
namespace {

using Input::Binding;
using Input::Device;
using Input::ModifierKeys;
using catalogue = InputFixture;

// Modifier sets for the rows below. N leaves the flags at their defaults, which has to mean that
// no modifier is held: the last test expects it to print as "" and to refuse a press that carries
// one.
constexpr ModifierKeys N{};
constexpr ModifierKeys C{.Ctrl = true};
constexpr ModifierKeys S{.Shift = true};
constexpr ModifierKeys A{.Alt = true};
constexpr ModifierKeys W{.Super = true};
// Designated initializers must follow the order in which the fields are declared, so a combined
// set lists Ctrl before Shift and Shift before Alt.
constexpr ModifierKeys CS{.Ctrl = true, .Shift = true};
constexpr ModifierKeys CA{.Ctrl = true, .Alt = true};
constexpr ModifierKeys SA{.Shift = true, .Alt = true};

// The editing tests write some of these codes as SDL constants, which helps when reading the
// table: Pause has 0x20 here and SDLK_SPACE there, and the second CameraForward code, 0x40000052,
// is SDLK_UP.
Binding K(std::int32_t Code, ModifierKeys Mods = N) { return {Device::Keyboard, Code, Mods}; }
// Button codes count from 0 while the mouse events in events_test.cpp count from 1. RotateCamera
// is B(2) here and is fired there by button 3.
Binding B(std::int32_t Code, ModifierKeys Mods = N) { return {Device::MouseButton, Code, Mods}; }
// The sign of the code is the wheel direction, 1 for ZoomCameraIn and -1 for ZoomCameraOut; 0
// gives an invalid binding.
Binding Wh(std::int32_t Code) { return {Device::MouseWheel, Code, N}; }

// What one catalogue entry must look like. Id is also the key passed to the lookups, so a typo in
// it fails several checks of the same row.
struct Row
{
    const char* Id;
    const char* Name;
    const char* Category;
    // Order counts, because the lists are compared element by element. An empty list is a real
    // expectation: the action is registered but starts with no binding.
    std::vector<Binding> Defaults;
};

// Rows stand in registration order and are compared by index, so an action inserted in the middle
// of only one side makes each later row fail too. A binding may occur in several rows: 0x61
// without modifiers belongs to both CameraLeft and Attack, and the conflict tests in
// editing_test.cpp count on such overlaps. A new action also changes the 78 asserted in this file
// and in the RestoreDefaults test.
const std::vector<Row> kExpected = {
    {"CameraForward", "Camera Forward", "Camera", {K(0x77), K(0x40000052)}},
    {"CameraBackward", "Camera Backward", "Camera", {K(0x73), K(0x40000051)}},
    {"CameraLeft", "Camera Left", "Camera", {K(0x61), K(0x40000050)}},
    {"CameraRight", "Camera Right", "Camera", {K(0x64), K(0x4000004F)}},
    {"CameraUp", "Camera Up", "Camera", {K(0x4000004B)}},
    {"CameraDown", "Camera Down", "Camera", {K(0x4000004E)}},
    {"RotateCamera", "Rotate Camera", "Camera", {B(2)}},
    {"OrbitCamera", "Orbit Camera", "Camera", {B(1)}},
    {"PanCamera", "Pan Camera", "Camera", {B(0, S)}},
    {"ZoomCameraIn", "Zoom Camera In", "Camera", {Wh(1)}},
    {"ZoomCameraOut", "Zoom Camera Out", "Camera", {Wh(-1)}},
    {"Select", "Select", "Selection", {B(0)}},
    {"AddSelection", "Add Selection", "Selection", {B(0, S)}},
    {"RemoveSelection", "Remove Selection", "Selection", {B(0, C)}},
    {"BoxSelect", "Box Select", "Selection", {B(0, S)}},
    {"Attack", "Attack", "Orders", {K(0x61)}},
    {"Move", "Move", "Orders", {K(0x6D)}},
    {"Patrol", "Patrol", "Orders", {K(0x70)}},
    {"Guard", "Guard", "Orders", {K(0x67)}},
    {"Stop", "Stop", "Orders", {K(0x73)}},
    {"HoldPosition", "Hold Position", "Orders", {K(0x68)}},
    {"TakeScreenshot", "Take Screenshot", "Interface", {K(0x40000046), K(0x40000045, A)}},
    {"QuitApplication", "Quit Application", "Interface", {K(0x40000043, W)}},
    {"ToggleHelp", "Toggle Help", "Interface", {K(0x4000003A)}},
    {"SaveWindowState", "Save Window State", "Interface", {K(0x4000003B, A)}},
    {"LoadWindowState", "Load Window State", "Interface", {K(0x4000003C, A)}},
    {"ResetGlobalPan", "Reset Global Pan", "Interface", {K(0x30, C)}},
    {"CycleFocusForward", "Cycle Focus Forward", "Interface", {K(0x09, C)}},
    {"CycleFocusReverse", "Cycle Focus Reverse", "Interface", {K(0x09, CS)}},
    {"ToggleKeybindEditor", "Toggle Keybind Editor", "Interface", {}},
    {"ToggleDropDownTerminal", "Toggle Drop-down Terminal", "Desktop", {K(0x60, C)}},
    {"ToggleDeveloperConsole", "Toggle Developer Console", "Desktop", {K(0x60, A)}},
    {"ToggleStartMenu", "Start Menu", "Desktop", {K(0x20, W)}},
    {"OpenDIVazaduvud", "DIVazaduvud", "Desktop", {K(0x65, W)}},
    {"WindowSwitcher", "Window Switcher", "Desktop", {K(0x09, A), K(0x09, SA)}},
    {"ToggleDesktopStatusBar", "Toggle Desktop Status Bar", "Desktop", {K(0x60, CA)}},
    {"OverviewMode", "Toggle Window Overview", "Desktop", {K(0x09, CA)}},
    {"VorirIduradedMode", "Vorir Iduraded", "Desktop", {K(0x61, CS)}},
    {"RivurozarivuMode", "Rederuvadiza Mode", "Desktop", {K(0x73, CS)}},
    {"RozuvaZurivMode", "Zadedi Rodov", "Desktop", {K(0x72, CS)}},
    {"LockScreen", "Lock Screen / Screensaver", "Desktop", {K(0x6C, W)}},
    {"VolumeUp", "Volume Up", "Desktop", {K(0x40000080)}},
    {"VolumeDown", "Volume Down", "Desktop", {K(0x40000081)}},
    {"VolumeMute", "Mute", "Desktop", {K(0x4000007F)}},
    {"MediaPlayPause", "Play / Pause", "Desktop", {K(0x40000106)}},
    {"MediaStop", "Stop Track", "Desktop", {K(0x4000010D)}},
    {"MediaNext", "Next Track", "Desktop", {K(0x4000010B)}},
    {"MediaPrevious", "Previous Track", "Desktop", {K(0x4000010C)}},
    {"MediaRewind", "Rewind", "Desktop", {K(0x4000010A)}},
    {"MediaFastForward", "Fast Forward", "Desktop", {K(0x40000109)}},
    {"ToggleWireframe", "Toggle Wireframe", "Debug", {}},
    {"ToggleDebugDraw", "Toggle Debug Draw Overlay", "Debug", {K(0x4000003D)}},
    {"ToggleProfiler", "Toggle Profiler", "Debug", {}},
    {"ToggleConsole", "Toggle Console", "Debug", {}},
    {"ToggleDebugDrawPanel", "Toggle DebugDraw Panel", "Debug", {K(0x30, A)}},
    {"ToggleRendererActive", "Toggle Renderer Active", "Debug", {K(0x72, A)}},
    {"ToggleKeyboardInfo", "Toggle Keyboard Info", "Debug", {K(0x6B, A)}},
    {"ToggleMouseInfo", "Toggle Mouse Info", "Debug", {K(0x6D, A)}},
    {"ToggleJoystickInfo", "Toggle Joystick Info", "Debug", {K(0x6A, A)}},
    {"ToggleBlend", "Toggle Blend", "Debug", {K(0x62, A)}},
    {"ToggleDepthTest", "Toggle Depth Test", "Debug", {K(0x64, A)}},
    {"ToggleDebugDrawGeneral", "DebugDraw General", "Debug", {K(0x31, A)}},
    {"ToggleDebugDrawGameplay", "DebugDraw Gameplay", "Debug", {K(0x32, A)}},
    {"ToggleDebugDrawRendering", "DebugDraw Rendering", "Debug", {K(0x33, A)}},
    {"ToggleDebugDrawAI", "DebugDraw AI", "Debug", {K(0x34, A)}},
    {"ToggleDebugDrawPathfinding", "DebugDraw Pathfinding", "Debug", {K(0x35, A)}},
    {"ToggleDebugDrawSelection", "DebugDraw Selection", "Debug", {K(0x36, A)}},
    {"ToggleDebugDrawTerrain", "DebugDraw Terrain", "Debug", {K(0x37, A)}},
    {"ToggleDebugDrawNetworking", "DebugDraw Networking", "Debug", {K(0x38, A)}},
    {"ToggleDebugDrawAircraft", "DebugDraw Aircraft", "Debug", {K(0x39, A)}},
    {"Pause", "Pause", "Gameplay", {K(0x20)}},
    {"IncreaseGameSpeed", "Increase Game Speed", "Gameplay", {K(0x3D, A), K(0x2B, A)}},
    {"DecreaseGameSpeed", "Decrease Game Speed", "Gameplay", {K(0x2D, A)}},
    {"IncreaseCaptureRate", "Increase Capture FPS", "Gameplay", {K(0x2E, A), K(0x4000004B, A)}},
    {"DecreaseCaptureRate", "Decrease Capture FPS", "Gameplay", {K(0x2C, A), K(0x4000004E, A)}},
    {"IncreasePerfUpdateModulo", "Increase Perf Update Modulo", "Gameplay", {K(0x4000004D, A)}},
    {"DecreasePerfUpdateModulo", "Decrease Perf Update Modulo", "Gameplay", {K(0x4000004A, A)}},
    {"ToggleMiniViewport", "Toggle Mini Viewport", "Misc", {K(0x66, C)}},
};

TEST_F(catalogue, AllActionsInOrderWithTheirDefaults)
{
    // Pins the table itself, so that dropping the same action from both the table and the code
    // still fails. The second size check must stop the test, since the loop uses one index for
    // both lists.
    ASSERT_EQ(kExpected.size(), 78u);
    const auto& Actions = M.GetActions();
    ASSERT_EQ(Actions.size(), kExpected.size());
    for (std::size_t Index = 0; Index < kExpected.size(); ++Index) {
        const Row& Want = kExpected[Index];
        const Input::Action& Got = Actions[Index];
        // Adds the id to each failure in this pass; without it a failed check would give the same
        // line for whichever row was wrong.
        SCOPED_TRACE(Want.Id);
        EXPECT_EQ(Got.ID, Want.Id);
        EXPECT_EQ(Got.Name, Want.Name);
        EXPECT_EQ(Got.Category, Want.Category);
        EXPECT_EQ(Got.DefaultBindings, Want.Defaults);
        EXPECT_EQ(M.GetDefaultBindings(Want.Id), Want.Defaults);
        // After Init every action carries its defaults.
        ASSERT_NE(M.GetBindings(Want.Id), nullptr);
        EXPECT_EQ(*M.GetBindings(Want.Id), Want.Defaults);
        // Compares addresses, not contents: FindAction has to return the element inside the list
        // that GetActions refers to. That is why Got is a reference; a copy would have another
        // address.
        EXPECT_EQ(M.FindAction(Want.Id), &Got);
    }
}

TEST_F(catalogue, InitAgainGivesTheSameCatalogue)
{
    // Running Init once more has to rebuild the list, not add to it, which would give 156 entries.
    // The size is asserted first so that front and back are not called on an empty list.
    ASSERT_TRUE(Input::Init(ConfigPath()));
    ASSERT_EQ(M.GetActions().size(), 78u);
    EXPECT_EQ(M.GetActions().front().ID, "CameraForward");
    EXPECT_EQ(M.GetActions().back().ID, "ToggleMiniViewport");
}

TEST_F(catalogue, IdsCompareByteForByte)
{
    // No case folding and no trimming: a lower-case first letter or one trailing space makes the
    // id unknown.
    EXPECT_EQ(M.FindAction("cameraforward"), nullptr);
    EXPECT_FALSE(M.IsActionKnown("cameraforward"));
    EXPECT_FALSE(M.IsActionKnown("CameraForward "));
    EXPECT_TRUE(M.IsActionKnown("CameraForward"));
    // The two getters answer an unknown id differently, one with an empty list and the other with
    // a null pointer, so a result of GetBindings needs a null check before it is dereferenced.
    EXPECT_TRUE(M.GetDefaultBindings("NoSuchAction").empty());
    EXPECT_EQ(M.GetBindings("NoSuchAction"), nullptr);
}

TEST_F(catalogue, MissingEntryIsNullUntilDefaultsAreFilledIn)
{
    // Empties only the current profile. The catalogue keeps its defaults, which is what
    // RestoreDefaults fills in from afterwards.
    M.EditProfile().BindingsByAction.clear();
    EXPECT_EQ(M.GetBindings("CameraForward"), nullptr);
    // An action without default bindings also reads as null here, because what counts is whether
    // the profile has an entry, not whether that entry would hold anything.
    EXPECT_EQ(M.GetBindings("ToggleKeybindEditor"), nullptr);

    M.RestoreDefaults();
    ASSERT_NE(M.GetBindings("CameraForward"), nullptr);
    EXPECT_EQ(*M.GetBindings("CameraForward"), M.GetDefaultBindings("CameraForward"));
    const auto* Empty = M.GetBindings("ToggleKeybindEditor");
    ASSERT_NE(Empty, nullptr); // an empty list, not "no entry"
    EXPECT_TRUE(Empty->empty());
}

TEST_F(catalogue, ValidityAndExactEquality)
{
    struct Case
    {
        Binding Value;
        bool Valid;
    };
    // Code 0 is valid for a mouse button but not for the keyboard, wheel or gamepad button, so
    // validity depends on the device. Wheel code -1 is valid, so a plain "greater than zero" test
    // would be wrong.
    const Case Cases[] = {
        {B(0), true},                         // the left button is code 0
        {K(0), false},                        // the empty slot
        {Wh(0), false},
        {{Device::GamepadButton, 0, N}, false},
        {K(0x61, C), true},
        {Wh(-1), true},
    };
    // The device and code are streamed into the message because the loop has no trace of its own
    // to tell which case failed.
    for (const Case& Each : Cases)
        EXPECT_EQ(Each.Value.IsValid(), Each.Valid) << Input::Manager::DeviceToString(Each.Value.BindingDevice) << " "
                                                    << Each.Value.Code;
    // A default-constructed binding is the keyboard with code 0, the same value SetBinding uses to
    // pad a list.
    EXPECT_EQ(Binding{}, K(0));
    EXPECT_EQ(K(0x61, C), K(0x61, C));
    EXPECT_NE(K(0x61, C), K(0x61, CS));
    EXPECT_NE(K(0x61, C), K(0x61));
    // Same code and modifiers, different device: the device takes part in equality.
    EXPECT_NE(B(0), K(0));

    // Matching is exact, not "at least these". Ctrl alone satisfies C, while Ctrl with a second
    // modifier does not.
    EXPECT_TRUE(C.Matches(true, false, false, false));
    EXPECT_FALSE(C.Matches(true, true, false, false));
    EXPECT_FALSE(N.Matches(false, false, false, true));
    // The text ends in "+" so that a key name can follow directly, as in the "Ctrl+H" that the
    // editing tests find in the saved file.
    EXPECT_EQ(CS.ToString(), "Ctrl+Shift+");
    EXPECT_EQ((ModifierKeys{true, true, true, true}).ToString(), "Ctrl+Shift+Alt+Super+");
    EXPECT_EQ(N.ToString(), "");
}

} // namespace
} // namespace input_test
