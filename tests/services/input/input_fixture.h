#pragma once
// The process-wide input manager, started afresh on a key-binding file in a private folder,
// with helpers that feed it SDL3-shaped events.

#include <string>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"
#include "services/input_actions.h"
#include "temp_dir.h"

namespace input_test {

// SDL3's names unqualified; a test that also includes SDL2's headers qualifies the clashing ones.
using namespace sdl_compat;

class InputFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        M.SetBindingsChangedCallback(nullptr);
        M.Shutdown();
        SDL_SetModState(SDL_KMOD_NONE);
        ASSERT_TRUE(Input::Init(ConfigPath()));
    }
    void TearDown() override
    {
        M.SetBindingsChangedCallback(nullptr);
        SDL_SetModState(SDL_KMOD_NONE);
    }

    std::string ConfigPath() const { return Dir / "keybindings.json"; }

    // Counts bindings-changed notifications from now on.
    void CountNotifications()
    {
        Notifications = 0;
        M.SetBindingsChangedCallback([this] { ++Notifications; });
    }

    tarvik_test::TempDir Dir{"tarvik-input"};
    Input::Manager& M = Input::GetManager();
    int Notifications = 0;
};

inline sdl_compat::SDL_KeyboardEvent KeyEvent(bool Down, sdl_compat::SDL_Keycode Key, sdl_compat::SDL_Keymod Mod = SDL_KMOD_NONE, bool Repeat = false)
{
    sdl_compat::SDL_KeyboardEvent Event{};
    Event.type = Down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    Event.key = Key;
    Event.mod = Mod;
    Event.down = Down;
    Event.repeat = Repeat;
    return Event;
}

inline void KeyDown(sdl_compat::SDL_Keycode Key, sdl_compat::SDL_Keymod Mod = SDL_KMOD_NONE, bool Repeat = false)
{
    Input::HandleKeyboardEvent(KeyEvent(true, Key, Mod, Repeat));
}

inline void KeyUp(sdl_compat::SDL_Keycode Key, sdl_compat::SDL_Keymod Mod = SDL_KMOD_NONE)
{
    Input::HandleKeyboardEvent(KeyEvent(false, Key, Mod));
}

// Button is SDL's number (1 left, 2 middle, 3 right); modifiers come from SDL_SetModState.
inline void MouseButton(bool Down, int Button)
{
    sdl_compat::SDL_Event Event{};
    Event.button.type = Down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    Event.button.button = static_cast<std::uint8_t>(Button);
    Event.button.down = Down;
    Input::HandleMouseEvent(Event);
}

inline void MouseWheel(float X, float Y)
{
    sdl_compat::SDL_Event Event{};
    Event.wheel.type = SDL_EVENT_MOUSE_WHEEL;
    Event.wheel.x = X;
    Event.wheel.y = Y;
    Input::HandleMouseEvent(Event);
}

inline Input::Binding KeyBinding(sdl_compat::SDL_Keycode Key, Input::ModifierKeys Mods = {})
{
    return {Input::Device::Keyboard, static_cast<std::int32_t>(Key), Mods};
}

} // namespace input_test
