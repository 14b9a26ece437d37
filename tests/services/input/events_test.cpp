// Keyboard and mouse events turned into held, pressed and released actions, and Matches.
#include "input_fixture.h"
#include "services/keyboard_internal.h"

namespace input_test {
namespace {

using Input::Binding;
using Input::Device;
using events = InputFixture;

struct State
{
    bool Held, Pressed, Released;
    bool operator==(const State&) const = default;
};

State Of(const std::string& Id)
{
    // The two names of each question must agree.
    EXPECT_EQ(Input::IsActionPressed(Id), Input::WasActionPressed(Id)) << Id;
    EXPECT_EQ(Input::IsActionReleased(Id), Input::WasActionReleased(Id)) << Id;
    return {Input::IsActionHeld(Id), Input::WasActionPressed(Id), Input::WasActionReleased(Id)};
}

std::ostream& operator<<(std::ostream& Out, const State& S)
{
    return Out << "{held " << S.Held << ", pressed " << S.Pressed << ", released " << S.Released << "}";
}

constexpr State kIdle{false, false, false};
constexpr State kJustPressed{true, true, false};
constexpr State kHeld{true, false, false};
constexpr State kJustReleased{false, false, true};

// Runs before any Init in this program (each ctest case is a process of its own, and this
// is the file's first case when the whole program runs).
TEST(events_before_init, EventsChangeNothing)
{
    ASSERT_TRUE(Input::GetManager().GetActions().empty()) << "another test ran Init first";
    KeyDown(SDLK_W);
    MouseButton(true, 1);
    MouseWheel(0, 1);
    for (const char* Id : {"CameraForward", "Select", "ZoomCameraIn", "NoSuchAction"}) {
        EXPECT_EQ(Of(Id), kIdle) << Id;
        EXPECT_FALSE(Input::Matches(Id, KeyRouteContext{.key = SDLK_W}));
    }
    EXPECT_EQ(Input::GetManager().FindAction("CameraForward"), nullptr);
}

TEST_F(events, FrameSemanticsOfOneKey)
{
    Input::BeginFrame();
    KeyDown(SDLK_W);
    EXPECT_EQ(Of("CameraForward"), kJustPressed);

    Input::BeginFrame();
    EXPECT_EQ(Of("CameraForward"), kHeld);
    KeyDown(SDLK_W, SDL_KMOD_NONE, true); // key repeat
    EXPECT_EQ(Of("CameraForward"), kHeld);

    Input::BeginFrame();
    KeyUp(SDLK_W);
    EXPECT_EQ(Of("CameraForward"), kJustReleased);
    Input::BeginFrame();
    EXPECT_EQ(Of("CameraForward"), kIdle);

    // Down and up within one frame.
    KeyDown(SDLK_W);
    KeyUp(SDLK_W);
    EXPECT_EQ(Of("CameraForward"), (State{false, true, true}));
}

TEST_F(events, OverlappingBindingsFireTogether)
{
    KeyDown(SDLK_A);
    EXPECT_EQ(Of("CameraLeft"), kJustPressed);
    EXPECT_EQ(Of("Attack"), kJustPressed);
    EXPECT_EQ(Of("VorirIduradedMode"), kIdle); // Ctrl+Shift+A

    SDL_SetModState(SDL_KMOD_LSHIFT);
    MouseButton(true, 1);
    for (const char* Id : {"PanCamera", "AddSelection", "BoxSelect"})
        EXPECT_EQ(Of(Id), kJustPressed) << Id;
    EXPECT_EQ(Of("Select"), kIdle);

    SDL_SetModState(SDL_KMOD_NONE);
    MouseButton(true, 3);
    EXPECT_EQ(Of("RotateCamera"), kJustPressed);
    MouseButton(true, 2);
    EXPECT_EQ(Of("OrbitCamera"), kJustPressed);
}

TEST_F(events, ModifiersMustMatchExactly)
{
    struct Case
    {
        SDL_Keycode Key;
        SDL_Keymod Mod;
        const char* Fires;   // nullptr: none of Quiet
        const char* Quiet;
    };
    const Case Cases[] = {
        {SDLK_W, SDL_KMOD_LCTRL, nullptr, "CameraForward"},
        {SDLK_0, SDL_KMOD_RCTRL, "ResetGlobalPan", "ToggleDebugDrawPanel"},
        {SDLK_0, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT, nullptr, "ResetGlobalPan"},
        {SDLK_0, SDL_KMOD_LALT, "ToggleDebugDrawPanel", "ResetGlobalPan"},
        {SDLK_TAB, SDL_KMOD_LCTRL | SDL_KMOD_RSHIFT, "CycleFocusReverse", "CycleFocusForward"},
        {SDLK_F10, SDL_KMOD_RGUI, "QuitApplication", "ToggleHelp"},
        // Caps Lock and Num Lock do not count as modifiers.
        {SDLK_W, SDL_KMOD_CAPS | SDL_KMOD_NUM, "CameraForward", "Stop"},
        {SDLK_A, SDL_KMOD_LCTRL | SDL_KMOD_LSHIFT | SDL_KMOD_MODE, "VorirIduradedMode", "Attack"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Input::Manager::BindingToString({Device::Keyboard, static_cast<std::int32_t>(Each.Key), {}}));
        M.Shutdown();
        Input::BeginFrame();
        KeyDown(Each.Key, Each.Mod);
        if (Each.Fires) {
            EXPECT_EQ(Of(Each.Fires), kJustPressed);
        }
        EXPECT_EQ(Of(Each.Quiet), kIdle);
    }
}

TEST_F(events, MouseInputThatIsIgnored)
{
    for (int Button : {0, 6, 7, 255})
        MouseButton(true, Button);
    MouseWheel(3, 0); // horizontal only
    sdl_compat::SDL_Event Motion{};
    Motion.motion.type = SDL_EVENT_MOUSE_MOTION;
    Motion.motion.x = 10;
    Input::HandleMouseEvent(Motion);
    sdl_compat::SDL_Event KeyAsMouse{};
    KeyAsMouse.key = KeyEvent(true, SDLK_W);
    Input::HandleMouseEvent(KeyAsMouse);      // not a mouse event
    sdl_compat::SDL_KeyboardEvent Other = KeyEvent(true, SDLK_W);
    Other.type = SDL_EVENT_MOUSE_BUTTON_DOWN; // not a key event
    Input::HandleKeyboardEvent(Other);
    for (const Input::Action& Each : M.GetActions())
        EXPECT_EQ(Of(Each.ID), kIdle) << Each.ID;
}

TEST_F(events, MatchesTestsKeyboardBindingsOnly)
{
    const KeyRouteContext CtrlZero{.key = SDLK_0, .sc = 39, .mod = SDL_KMOD_LCTRL, .ctrl = true, .repeat = true};
    EXPECT_TRUE(Input::Matches("ResetGlobalPan", CtrlZero));
    KeyRouteContext CtrlShiftZero = CtrlZero;
    CtrlShiftZero.shift = true;
    EXPECT_FALSE(Input::Matches("ResetGlobalPan", CtrlShiftZero));
    // The flags decide, not mod.
    EXPECT_FALSE(Input::Matches("ResetGlobalPan", KeyRouteContext{.key = SDLK_0, .mod = SDL_KMOD_LCTRL}));
    EXPECT_TRUE(Input::Matches("CameraForward", KeyRouteContext{.key = SDLK_UP}));
    EXPECT_FALSE(Input::Matches("NoSuchAction", KeyRouteContext{.key = SDLK_UP}));

    // A mouse-only action matches no key, with or without modifiers.
    for (SDL_Keycode Key = 0; Key < 0x80; ++Key)
        for (bool Ctrl : {false, true})
            EXPECT_FALSE(Input::Matches("Select", KeyRouteContext{.key = Key, .ctrl = Ctrl})) << Key;
    EXPECT_FALSE(Input::Matches("Select", KeyRouteContext{.key = 0}));

    // Matches changes no state.
    EXPECT_EQ(Of("ResetGlobalPan"), kIdle);

    M.EditProfile().BindingsByAction.erase("Pause");
    EXPECT_FALSE(Input::Matches("Pause", KeyRouteContext{.key = SDLK_SPACE}));
}

TEST_F(events, PaddedEmptySlotsTriggerNothing)
{
    ASSERT_TRUE(M.SetBinding("ToggleKeybindEditor", 2, KeyBinding(SDLK_F9)));
    ASSERT_EQ(M.GetBindings("ToggleKeybindEditor")->size(), 3u);
    KeyDown(SDLK_UNKNOWN);
    EXPECT_EQ(Of("ToggleKeybindEditor"), kIdle);
    EXPECT_FALSE(Input::Matches("ToggleKeybindEditor", KeyRouteContext{.key = 0}));
    EXPECT_TRUE(Input::Matches("ToggleKeybindEditor", KeyRouteContext{.key = SDLK_F9}));
    KeyDown(SDLK_F9);
    EXPECT_EQ(Of("ToggleKeybindEditor"), kJustPressed);
}

// A release ends what its key or button pressed, whatever modifiers it carries and whether
// or not the binding is still there; otherwise those actions stayed held for good.
TEST_F(events, ReleaseEndsWhatItsKeyPressed)
{
    // W down, Ctrl down, W up with Ctrl held.
    KeyDown(SDLK_W);
    KeyDown(SDLK_LCTRL, SDL_KMOD_LCTRL);
    KeyUp(SDLK_W, SDL_KMOD_LCTRL);
    EXPECT_EQ(Of("CameraForward"), (State{false, true, true}));

    // Ctrl+0 with Ctrl let go first.
    Input::BeginFrame();
    KeyDown(SDLK_0, SDL_KMOD_LCTRL);
    KeyUp(SDLK_LCTRL);
    EXPECT_EQ(Of("ResetGlobalPan"), kJustPressed);
    KeyUp(SDLK_0);
    EXPECT_EQ(Of("ResetGlobalPan"), (State{false, true, true}));

    // A binding cleared while its action is held.
    Input::BeginFrame();
    KeyDown(SDLK_SPACE);
    M.ClearBinding("Pause", 0);
    KeyUp(SDLK_SPACE);
    EXPECT_EQ(Of("Pause"), (State{false, true, true}));

    // Shift let go before the left button.
    Input::BeginFrame();
    SDL_SetModState(SDL_KMOD_RSHIFT);
    MouseButton(true, 1);
    SDL_SetModState(SDL_KMOD_NONE);
    MouseButton(false, 1);
    for (const char* Id : {"PanCamera", "AddSelection", "BoxSelect"})
        EXPECT_EQ(Of(Id), (State{false, true, true})) << Id;
    EXPECT_EQ(Of("Select"), kIdle);

    // Another key's release leaves the action alone: W is still down.
    Input::BeginFrame();
    KeyDown(SDLK_W);
    KeyDown(SDLK_LCTRL, SDL_KMOD_LCTRL);
    KeyUp(SDLK_UP, SDL_KMOD_LCTRL);
    EXPECT_EQ(Of("CameraForward"), kJustPressed);
}

TEST_F(events, EveryWheelNotchIsANewPress)
{
    Input::BeginFrame();
    MouseWheel(0, 1.0f);
    EXPECT_EQ(Of("ZoomCameraIn"), kJustPressed);
    EXPECT_EQ(Of("ZoomCameraOut"), kIdle);

    Input::BeginFrame(); // released at the start of the next frame
    EXPECT_EQ(Of("ZoomCameraIn"), kJustReleased);
    MouseWheel(0, 0.25f);
    EXPECT_EQ(Of("ZoomCameraIn"), (State{true, true, true}));
    MouseWheel(0, 2.0f); // a second notch within one frame is still one press
    EXPECT_EQ(Of("ZoomCameraIn"), (State{true, true, true}));

    Input::BeginFrame();
    Input::BeginFrame();
    EXPECT_EQ(Of("ZoomCameraIn"), kIdle);

    MouseWheel(0, -0.5f);
    EXPECT_EQ(Of("ZoomCameraOut"), kJustPressed);
    // Ctrl+wheel is no plain wheel binding.
    SDL_SetModState(SDL_KMOD_LCTRL);
    Input::BeginFrame();
    MouseWheel(0, 1.0f);
    EXPECT_EQ(Of("ZoomCameraIn"), kIdle);
}

TEST_F(events, ShutdownEndsEveryHeldAction)
{
    KeyDown(SDLK_W);
    KeyDown(SDLK_A);
    MouseButton(true, 3);
    Input::Shutdown();
    for (const char* Id : {"CameraForward", "CameraLeft", "Attack", "RotateCamera"})
        EXPECT_EQ(Of(Id), kIdle) << Id;
    // The bindings stay in force.
    KeyDown(SDLK_W);
    EXPECT_EQ(Of("CameraForward"), kJustPressed);
    // Init keeps the action state.
    ASSERT_TRUE(Input::Init(ConfigPath()));
    EXPECT_EQ(Of("CameraForward"), kJustPressed);
}

} // namespace
} // namespace input_test
