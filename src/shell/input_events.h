#pragma once
// The desktop's events as its input state sees them: which kind an event is, and how it
// moves the Mouse and Joystick. Coordinates are taken as drawable pixels.

#include <cstdint>

class Mouse;
class Joystick;

namespace sdl_compat {
struct DesktopEvent;
}

namespace shell_input {

enum class EventKind
{
    Other,
    Keyboard,
    MouseEvent,
    TextInput,
    Controller,
    Quit,
};

EventKind Classify(const sdl_compat::DesktopEvent& Event);

// Pointer motion, buttons and wheel go to pMouse; controller axes to pJoystick (either may be
// null). ViewWidth and ViewHeight: the drawable in pixels, for the NDC position.
void ApplyToInputState(const sdl_compat::DesktopEvent& Event, Mouse* pMouse, Joystick* pJoystick, int ViewWidth,
                       int ViewHeight);

// UTF-8 text of a text-input event, else null.
const char* TextOf(const sdl_compat::DesktopEvent& Event);

// A mouse button going down or up: Mouse's button index (-1 for buttons Mouse does not
// keep) and the event time in milliseconds on SDL's tick clock.
struct ButtonChange
{
    int MouseIndex = -1;
    bool bDown = false;
    std::uint64_t TimeMs = 0;
};
// False for any other event.
bool ButtonChangeOf(const sdl_compat::DesktopEvent& Event, ButtonChange& Out);

// A key going down (repeats included) or up, as windows receive it: the key code in its SDL3
// numbering (Tab is 9) and the modifiers held with it.
struct KeyPress
{
    int KeySym = 0;
    bool bDown = false;
    bool bShift = false, bControl = false, bAlt = false;
};
// False for any other event.
bool KeyPressOf(const sdl_compat::DesktopEvent& Event, KeyPress& Out);

// A wheel turn, positive away from the user and to the right, with flipped devices turned
// back: whole steps and the precise amounts of smooth-scrolling devices.
struct WheelTurn
{
    int StepsX = 0, StepsY = 0;
    float PreciseX = 0.0f, PreciseY = 0.0f;
};
// False for any other event.
bool WheelTurnOf(const sdl_compat::DesktopEvent& Event, WheelTurn& Out);

// SDL's tick clock in milliseconds, the clock of ButtonChange::TimeMs.
std::uint64_t NowMs();

// Shows the system cursor for a Tarvik cursor kind.
void ApplySystemCursor(int Kind);

} // namespace shell_input
