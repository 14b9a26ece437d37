// SDL2 events and names reaching the input actions as SDL3's values.
#include <SDL.h>

#include "input_fixture.h"

namespace input_test {
namespace {

using Input::Binding;
using Input::Device;
using Input::Manager;
using sdlkeys = InputFixture;

::SDL_Event SDL2Key(bool Down, ::SDL_Keycode Key, ::SDL_Scancode Scancode, Uint16 Mod = KMOD_NONE)
{
    ::SDL_Event Event{};
    Event.type = Down ? ::SDL_KEYDOWN : ::SDL_KEYUP;
    Event.key.state = Down ? SDL_PRESSED : SDL_RELEASED;
    // SDL2 counts milliseconds and SDL3 nanoseconds, so 7 must come out as 7,000,000.
    Event.key.timestamp = 7;
    Event.key.keysym.sym = Key;
    // Key code and scancode are passed separately because the conversion has to translate both;
    // the media key test checks each of them.
    Event.key.keysym.scancode = Scancode;
    Event.key.keysym.mod = Mod;
    return Event;
}

sdl_compat::SDL_Event Convert(const ::SDL_Event& In)
{
    sdl_compat::SDL_Event Out{};
    // An ASSERT cannot be used in a function that returns a value. A refused event is therefore
    // recorded as a failure, and Out is still returned.
    EXPECT_TRUE(sdl_compat::FromSDL2Event(In, Out));
    return Out;
}

TEST_F(sdlkeys, MediaKeysArriveWithSDL3Codes)
{
    struct Case
    {
        ::SDL_Keycode Sdl2Key;
        ::SDL_Scancode Sdl2Scancode;
        std::uint32_t Sdl3Key;
        const char* Action;
    };
    // The expected codes are literal numbers so that a wrong constant in the compatibility header
    // cannot hide itself. Without translation some keys would act as others: SDL2's extra mute key
    // has number 262, or 0x106, which is SDL3's play key.
    const Case Cases[] = {
        {::SDLK_AUDIOPLAY, ::SDL_SCANCODE_AUDIOPLAY, 0x40000106, "MediaPlayPause"},
        {::SDLK_AUDIOSTOP, ::SDL_SCANCODE_AUDIOSTOP, 0x4000010D, "MediaStop"},
        {::SDLK_AUDIONEXT, ::SDL_SCANCODE_AUDIONEXT, 0x4000010B, "MediaNext"},
        {::SDLK_AUDIOPREV, ::SDL_SCANCODE_AUDIOPREV, 0x4000010C, "MediaPrevious"},
        {::SDLK_AUDIOREWIND, ::SDL_SCANCODE_AUDIOREWIND, 0x4000010A, "MediaRewind"},
        {::SDLK_AUDIOFASTFORWARD, ::SDL_SCANCODE_AUDIOFASTFORWARD, 0x40000109, "MediaFastForward"},
        // The volume keys keep their numbers; SDL2's extra mute key is SDL3's only one.
        {::SDLK_VOLUMEUP, ::SDL_SCANCODE_VOLUMEUP, 0x40000080, "VolumeUp"},
        {::SDLK_AUDIOMUTE, ::SDL_SCANCODE_AUDIOMUTE, 0x4000007F, "VolumeMute"},
        {::SDLK_MUTE, ::SDL_SCANCODE_MUTE, 0x4000007F, "VolumeMute"},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Action);
        // Gives each row a fresh start. Both mute rows check VolumeMute, so a press left over from
        // one could make the other pass. The actions still respond afterwards without another
        // Init.
        Input::Shutdown();
        const sdl_compat::SDL_Event Down = Convert(SDL2Key(true, Each.Sdl2Key, Each.Sdl2Scancode));
        EXPECT_EQ(Down.type, SDL_EVENT_KEY_DOWN);
        EXPECT_EQ(Down.key.key, Each.Sdl3Key);
        // SDL builds the code of such a key from its scancode plus a mask bit, so removing the bit
        // from 0x40000106 must leave scancode 0x106.
        EXPECT_EQ(static_cast<std::uint32_t>(Down.key.scancode), Each.Sdl3Key & ~kScancodeMask);
        Input::HandleKeyboardEvent(Down.key);
        EXPECT_TRUE(Input::WasActionPressed(Each.Action));
        Input::HandleKeyboardEvent(Convert(SDL2Key(false, Each.Sdl2Key, Each.Sdl2Scancode)).key);
        EXPECT_TRUE(Input::WasActionReleased(Each.Action));
        EXPECT_FALSE(Input::IsActionHeld(Each.Action));
    }
}

TEST_F(sdlkeys, KeysSDL3NoLongerHasAreUnknown)
{
    // Their SDL2 numbers are other keys in SDL3 (0x40000109 is SDL3's fast-forward).
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_MAIL), sdl_compat::SDLK_UNKNOWN);
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_CALCULATOR), sdl_compat::SDLK_UNKNOWN);
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_APP2), sdl_compat::SDLK_UNKNOWN);
    // Keys that both versions have are translated to their new number, not dropped. Letters and
    // F12 have the same number in both and pass through unchanged.
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_EJECT), 0x4000010Eu);
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_AC_SEARCH), 0x40000118u);
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_SLEEP), 0x40000102u);
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_a), 0x61u);
    EXPECT_EQ(sdl_compat::KeycodeFromSDL2(::SDLK_F12), 0x40000045u);
    // Repeats the check through the manager: passed on unconverted, the mail key's number would
    // hold MediaFastForward.
    Input::HandleKeyboardEvent(Convert(SDL2Key(true, ::SDLK_MAIL, ::SDL_SCANCODE_MAIL)).key);
    EXPECT_FALSE(Input::IsActionHeld("MediaFastForward"));
}

TEST_F(sdlkeys, ConvertedCtrlZeroPressesResetGlobalPan)
{
    // Num Lock is on as well as Ctrl. The conversion must keep it in the modifier mask, yet it
    // must not stop the Ctrl+0 binding from matching.
    const sdl_compat::SDL_Event Event = Convert(SDL2Key(true, ::SDLK_0, ::SDL_SCANCODE_0, KMOD_LCTRL | KMOD_NUM));
    EXPECT_EQ(Event.type, 0x300u);
    EXPECT_EQ(Event.key.key, 0x30u);
    EXPECT_EQ(Event.key.scancode, 39);
    EXPECT_EQ(Event.key.mod, SDL_KMOD_LCTRL | SDL_KMOD_NUM);
    EXPECT_EQ(Event.key.timestamp, 7000000u); // nanoseconds
    EXPECT_TRUE(Event.key.down);
    EXPECT_FALSE(Event.key.repeat);
    Input::HandleKeyboardEvent(Event.key);
    EXPECT_TRUE(Input::WasActionPressed("ResetGlobalPan"));

    ::SDL_Event Repeat = SDL2Key(true, ::SDLK_0, ::SDL_SCANCODE_0, KMOD_RCTRL);
    Repeat.key.repeat = 1;
    const sdl_compat::SDL_Event Again = Convert(Repeat);
    EXPECT_TRUE(Again.key.repeat);
    EXPECT_EQ(Again.key.mod, SDL_KMOD_RCTRL);
    const sdl_compat::SDL_Event Up = Convert(SDL2Key(false, ::SDLK_0, ::SDL_SCANCODE_0, KMOD_LCTRL));
    EXPECT_EQ(Up.type, 0x301u);
    EXPECT_FALSE(Up.key.down);
}

TEST_F(sdlkeys, MouseEventsAndModifierState)
{
    ::SDL_Event Button{};
    Button.type = ::SDL_MOUSEBUTTONDOWN;
    Button.button.button = SDL_BUTTON_LEFT;
    Button.button.state = SDL_PRESSED;
    Button.button.clicks = 2;
    Button.button.x = 40;
    Button.button.y = 30;
    // Kept for the end of the test, where it is fed to the manager under a chosen modifier state.
    // SDL2's whole-number position becomes a float on the way.
    const sdl_compat::SDL_Event Down = Convert(Button);
    EXPECT_EQ(Down.type, 0x401u);
    EXPECT_EQ(Down.button.button, 1);
    EXPECT_TRUE(Down.button.down);
    EXPECT_EQ(Down.button.clicks, 2);
    EXPECT_EQ(Down.button.x, 40.0f);
    Button.type = ::SDL_MOUSEBUTTONUP;
    EXPECT_EQ(Convert(Button).type, 0x402u);

    ::SDL_Event Wheel{};
    Wheel.type = ::SDL_MOUSEWHEEL;
    Wheel.wheel.y = 0; // SDL2's whole notches; the float amount is SDL3's
    Wheel.wheel.preciseY = -0.5f;
    Wheel.wheel.preciseX = 3.0f;
    const sdl_compat::SDL_Event Scrolled = Convert(Wheel);
    EXPECT_EQ(Scrolled.type, 0x403u);
    // The amount comes from preciseY. Taking the whole notches instead would give 0 and lose the
    // half step altogether.
    EXPECT_EQ(Scrolled.wheel.y, -0.5f);
    EXPECT_EQ(Scrolled.wheel.x, 3.0f);

    ::SDL_Event Motion{};
    Motion.type = ::SDL_MOUSEMOTION;
    Motion.motion.xrel = -4;
    EXPECT_EQ(Convert(Motion).type, 0x400u);
    EXPECT_EQ(Convert(Motion).motion.xrel, -4.0f);

    ::SDL_Event Quit{};
    Quit.type = ::SDL_QUIT;
    sdl_compat::SDL_Event Untouched{};
    // A marker value: an event that is not converted must return false and leave the output as it
    // was.
    Untouched.type = 0x1234;
    EXPECT_FALSE(sdl_compat::FromSDL2Event(Quit, Untouched));
    EXPECT_EQ(Untouched.type, 0x1234u);

    // The modifier state reads back in SDL3's masks and decides the mouse bindings.
    sdl_compat::SDL_SetModState(SDL_KMOD_LCTRL | SDL_KMOD_CAPS);
    EXPECT_EQ(sdl_compat::SDL_GetModState(), SDL_KMOD_LCTRL | SDL_KMOD_CAPS);
    Input::HandleMouseEvent(Down);
    EXPECT_TRUE(Input::WasActionPressed("RemoveSelection"));
    // Modifiers must match exactly: the same click selects without Ctrl, so with Ctrl held it must
    // trigger RemoveSelection alone.
    EXPECT_FALSE(Input::WasActionPressed("Select"));
    Input::HandleMouseEvent(Scrolled);
    EXPECT_FALSE(Input::WasActionPressed("ZoomCameraOut")); // Ctrl+wheel has no binding
    sdl_compat::SDL_SetModState(SDL_KMOD_NONE);
    // The same event is sent again without Ctrl, and now even half a notch backwards counts as a
    // press. The check that expects nothing has to come first, because the press made here would
    // spoil it.
    Input::HandleMouseEvent(Scrolled);
    EXPECT_TRUE(Input::WasActionPressed("ZoomCameraOut"));
}

TEST_F(sdlkeys, KeyNamesBothWays)
{
    struct Case
    {
        std::uint32_t Key;
        const char* Name;
    };
    // Every pair is checked in both directions. MediaPlay and MediaPlayPause are separate keys
    // with separate codes; the action called MediaPlayPause is triggered by the first of them in
    // the media key test.
    const Case Cases[] = {
        {0x61, "A"},           {0x30, "0"},         {0x09, "Tab"},
        {0x20, "Space"},       {0x60, "`"},         {0x3D, "="},
        {0x4000004B, "PageUp"}, {0x40000046, "PrintScreen"}, {0x40000045, "F12"},
        {0x4000007F, "Mute"},  {0x40000080, "VolumeUp"},
        {0x40000106, "MediaPlay"},         {0x4000010F, "MediaPlayPause"},
        {0x4000010B, "MediaTrackNext"},    {0x4000010C, "MediaTrackPrevious"},
        {0x4000010D, "MediaStop"},         {0x4000010A, "MediaRewind"},
        {0x40000109, "MediaFastForward"},  {0x40000118, "AC Search"},
    };
    for (const Case& Each : Cases) {
        EXPECT_EQ(sdl_compat::SDL_GetKeyName(Each.Key), Each.Name);
        EXPECT_EQ(sdl_compat::SDL_GetKeyFromName(Each.Name), Each.Key) << Each.Name;
    }
    EXPECT_EQ(sdl_compat::SDL_GetKeyFromName("a"), 0x61u);
    EXPECT_EQ(sdl_compat::SDL_GetKeyFromName("mediaplay"), 0x40000106u);
    EXPECT_EQ(sdl_compat::SDL_GetKeyFromName("pageup"), 0x4000004Bu);
    // A name that is not found gives 0, the unknown key, and so does an empty one. Names that only
    // SDL2 uses are not accepted as aliases.
    for (const char* Sdl2Only : {"AudioPlay", "AudioNext", "WWW", "Calculator", "BrightnessUp", "", "NoSuchKey"})
        EXPECT_EQ(sdl_compat::SDL_GetKeyFromName(Sdl2Only), 0u) << Sdl2Only;
    // A code without a name gives an empty string, which BindingToString turns into "Unknown".
    EXPECT_EQ(sdl_compat::SDL_GetKeyName(0x400001FF), "");
    EXPECT_EQ(sdl_compat::SDL_GetKeyName(0x40000123), ""); // past SDL3's named keys
}

TEST_F(sdlkeys, KeyboardDefaultsRoundTripThroughTheTextForm)
{
    // 0x2B is the plus sign, which is also the separator in the text form. This is the one
    // keyboard default that cannot be read back, so it is checked for its text only and left out
    // of the count.
    const Binding AltPlus{Device::Keyboard, 0x2B, {.Alt = true}};
    int Checked = 0;
    for (const Input::Action& Each : M.GetActions()) {
        for (const Binding& Default : Each.DefaultBindings) {
            // Only keyboard bindings are tried; gamepad text, for one, is written but cannot be
            // read back.
            if (Default.BindingDevice != Device::Keyboard)
                continue;
            const std::string Text = Manager::BindingToString(Default);
            if (Default == AltPlus) {
                EXPECT_EQ(Text, "Alt++"); // written, but it splits into Alt and nothing
                continue;
            }
            Binding Back;
            EXPECT_TRUE(Manager::BindingFromString(Text, Back)) << Each.ID << ": " << Text;
            EXPECT_EQ(Back, Default) << Each.ID << ": " << Text;
            ++Checked;
        }
    }
    // Guards against a loop that passes because it checked nothing. Adding or removing a default
    // keyboard binding changes this number, so it has to be updated along with the defaults.
    EXPECT_EQ(Checked, 73);
}

} // namespace
} // namespace input_test
