#pragma once
// SDL events as the desktop's input state sees them: which kind an event is, and how it
// moves the Mouse and Joystick. Coordinates are taken as drawable pixels.

union SDL_Event;
class Mouse;
class Joystick;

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

EventKind Classify(const SDL_Event& Event);

// Pointer motion, buttons and wheel go to pMouse; controller axes to pJoystick (either may be
// null). ViewWidth and ViewHeight: the drawable in pixels, for the NDC position.
void ApplyToInputState(const SDL_Event& Event, Mouse* pMouse, Joystick* pJoystick, int ViewWidth, int ViewHeight);

// UTF-8 text of a text-input event, else null.
const char* TextOf(const SDL_Event& Event);

// Shows the system cursor for a Tarvik cursor kind; SDL cursors are made once and kept.
void ApplySystemCursor(int Kind);

} // namespace shell_input
