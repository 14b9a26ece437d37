/*
 * Each helper builds one zero-initialised SDL event, fills the fields that belong to its type and
 * passes it straight to the application's ProcessEvent through the test access class, so the SDL
 * event queue takes no part. The call returns once the event has been processed, so a test can
 * check the result on its next line. Fields a helper does not set stay zero.
 */
#pragma once
// Events handed to the application object as the main loop would hand them over.
#include "app_test_access.h"
#include "platform/sdl_compat_events.h"

namespace asset_library_test {

using tarvik::asset_library_app::AssetLibraryApp;

inline void Key(AssetLibraryApp& app, sdl_compat::SDL_Keycode key, sdl_compat::SDL_Keymod mod = 0, bool repeat = false)
{
    sdl_compat::SDL_Event event{};
    event.key.type = sdl_compat::SDL_EVENT_KEY_DOWN;
    event.key.key = key;
    event.key.mod = mod;
    event.key.down = true;
    event.key.repeat = repeat;
    tarvik::asset_library_app::AssetLibraryAppTestAccess::ProcessEvent(app, event);
}

inline void Text(AssetLibraryApp& app, const char* text)
{
    sdl_compat::SDL_Event event{};
    event.text.type = sdl_compat::SDL_EVENT_TEXT_INPUT;
    // The event carries only the pointer, so the string has to live until ProcessEvent returns; a
    // literal does.
    event.text.text = text;
    tarvik::asset_library_app::AssetLibraryAppTestAccess::ProcessEvent(app, event);
}

inline void Button(AssetLibraryApp& app, bool down, std::uint8_t button, float x, float y)
{
    sdl_compat::SDL_Event event{};
    event.button.type = down ? sdl_compat::SDL_EVENT_MOUSE_BUTTON_DOWN : sdl_compat::SDL_EVENT_MOUSE_BUTTON_UP;
    event.button.button = button;
    event.button.down = down;
    event.button.x = x;
    event.button.y = y;
    tarvik::asset_library_app::AssetLibraryAppTestAccess::ProcessEvent(app, event);
}

inline void Motion(AssetLibraryApp& app, float x, float y, std::uint32_t state)
{
    sdl_compat::SDL_Event event{};
    event.motion.type = sdl_compat::SDL_EVENT_MOUSE_MOTION;
    event.motion.x = x;
    event.motion.y = y;
    // The mask of buttons held during the move, in SDL's numbering: 1 is the left button alone, 0
    // none.
    event.motion.state = state;
    tarvik::asset_library_app::AssetLibraryAppTestAccess::ProcessEvent(app, event);
}

inline void Wheel(AssetLibraryApp& app, float amount, float x, float y)
{
    sdl_compat::SDL_Event event{};
    event.wheel.type = sdl_compat::SDL_EVENT_MOUSE_WHEEL;
    event.wheel.y = amount;
    event.wheel.mouse_x = x;
    event.wheel.mouse_y = y;
    tarvik::asset_library_app::AssetLibraryAppTestAccess::ProcessEvent(app, event);
}

} // namespace asset_library_test
