#pragma once
// One key event as the application's keyboard routing sees it. Input::Matches tests such an
// event against an action's keyboard bindings without touching any action state.

#include "platform/sdl_compat_keys.h"

struct KeyRouteContext
{
    sdl_compat::SDL_Keycode key = 0;  // keycode of the event
    sdl_compat::SDL_Scancode sc = 0;  // scancode of the event
    sdl_compat::SDL_Keymod mod = 0;   // SDL modifier state of the event
    bool shift = false;               // a Shift key is down
    bool ctrl = false;                // a Ctrl key is down
    bool alt = false;                 // an Alt key is down
    bool super = false;               // a logo key is down
    bool repeat = false;              // the event is a key repeat
};
