/*
 * Reads SDL2 events directly and yields the desktop's event kinds, its Mouse and Joystick updates,
 * and plain structs for buttons, keys and wheel turns. Most fields are taken straight from the
 * SDL_Event member that matches its type, so each function checks the type before reading. Keys
 * alone take a detour through the SDL3-style event of sdl_compat, which supplies the key
 * numbering. The only state held between calls is the cursor cache in ApplySystemCursor.
 */
#include "shell/sdl_input.h"

#include <SDL.h>

#include "platform/sdl_compat_keys.h"

#include "core/joystick.h"
#include "core/mouse.h"
#include "core/tarvik.h"

namespace shell_input {
namespace {

// SDL numbers buttons from 1: left, middle, right, side 1, side 2. Mouse keeps 3 and 4 for
// the wheel, so the side buttons move to 5 and 6.
int MouseIndexOfSDLButton(int Button)
{
    // SDL's middle button is 2 and its right button 3, which become 1 and 2 here; side button 1
    // goes from 4 to 5.
    switch (Button) {
    case SDL_BUTTON_LEFT: return 0;
    case SDL_BUTTON_MIDDLE: return 1;
    case SDL_BUTTON_RIGHT: return 2;
    case SDL_BUTTON_X1: return 5;
    case SDL_BUTTON_X2: return 6;
    default: return -1;
    }
}

// Diagonal shapes pair opposite corners: top left with bottom right is NWSE, top right with bottom
// left is NESW. The default also covers kinds added later without a case.
SDL_SystemCursor SystemCursorOf(int Kind)
{
    switch (Kind) {
    case Tarvik::CursorResizeTopLeft:
    case Tarvik::CursorResizeBottomRight: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case Tarvik::CursorResizeTopRight:
    case Tarvik::CursorResizeBottomLeft: return SDL_SYSTEM_CURSOR_SIZENESW;
    case Tarvik::CursorResizeLeft:
    case Tarvik::CursorResizeRight: return SDL_SYSTEM_CURSOR_SIZEWE;
    case Tarvik::CursorResizeTop:
    case Tarvik::CursorResizeBottom: return SDL_SYSTEM_CURSOR_SIZENS;
    case Tarvik::CursorMove: return SDL_SYSTEM_CURSOR_SIZEALL;
    case Tarvik::CursorHand: return SDL_SYSTEM_CURSOR_HAND;
    default: return SDL_SYSTEM_CURSOR_ARROW;
    }
}

} // namespace

EventKind Classify(const SDL_Event& Event)
{
    switch (Event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: return EventKind::Keyboard;
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return EventKind::MouseEvent;
    case SDL_TEXTINPUT: return EventKind::TextInput;
    case SDL_CONTROLLERAXISMOTION:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED: return EventKind::Controller;
    case SDL_QUIT: return EventKind::Quit;
    default: return EventKind::Other;
    }
}

void ApplyToInputState(const SDL_Event& Event, Mouse* pMouse, Joystick* pJoystick, int ViewWidth, int ViewHeight)
{
    switch (Event.type) {
    case SDL_MOUSEMOTION:
        if (pMouse)
            pMouse->SetPosition(Event.motion.x, Event.motion.y, ViewWidth, ViewHeight);
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
        if (pMouse) {
            // A button event carries its own pointer position, which is stored first so that the
            // button change is seen at the right place.
            pMouse->SetPosition(Event.button.x, Event.button.y, ViewWidth, ViewHeight);
            pMouse->SetButton(MouseIndexOfSDLButton(Event.button.button), Event.type == SDL_MOUSEBUTTONDOWN);
        }
        break;
    case SDL_MOUSEWHEEL:
        if (pMouse) {
            // SDL marks reversed scrolling in direction and leaves the sign to the reader, so y =
            // -1 on a flipped wheel adds 1 step.
            const int Steps = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -Event.wheel.y : Event.wheel.y;
            pMouse->AddWheel(Steps);
        }
        break;
    case SDL_CONTROLLERAXISMOTION:
        if (pJoystick)
            pJoystick->SetAxisRaw(Event.caxis.axis, Event.caxis.value);
        break;
    // The which field is a device index in this event, as SDL_GameControllerOpen expects; in the
    // removal event it is an instance id, so the two can't be compared.
    case SDL_CONTROLLERDEVICEADDED:
        // Opening the controller is what makes SDL report its axes; it stays open for the run.
        if (SDL_GameControllerOpen(Event.cdevice.which) && pJoystick)
            pJoystick->bConnected = true;
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        // Reset follows the disconnect because an unplugged controller sends no further axis
        // events to replace its last values.
        if (pJoystick) {
            pJoystick->bConnected = false;
            pJoystick->Reset();
        }
        break;
    default: break;
    }
}

// The text lives in an array inside the event itself, so the pointer is good only while that
// SDL_Event exists and is not overwritten by the next poll.
const char* TextOf(const SDL_Event& Event)
{
    return Event.type == SDL_TEXTINPUT ? Event.text.text : nullptr;
}

bool ButtonChangeOf(const SDL_Event& Event, ButtonChange& Out)
{
    if (Event.type != SDL_MOUSEBUTTONDOWN && Event.type != SDL_MOUSEBUTTONUP)
        return false;
    Out.MouseIndex = MouseIndexOfSDLButton(Event.button.button);
    Out.bDown = Event.type == SDL_MOUSEBUTTONDOWN;
    Out.TimeMs = Event.button.timestamp;
    return true;
}

bool KeyPressOf(const SDL_Event& Event, KeyPress& Out)
{
    // The type test comes first, so only key events are converted. A failed conversion also
    // returns false, and Out keeps its old contents in both cases.
    sdl_compat::SDL_Event Key{};
    if ((Event.type != SDL_KEYDOWN && Event.type != SDL_KEYUP) || !sdl_compat::FromSDL2Event(Event, Key))
        return false;
    Out.KeySym = static_cast<int>(Key.key.key);
    Out.bDown = Key.key.down;
    // The mask holds a bit for each side's key, so the test is for non-zero: left or right Shift
    // alone is enough.
    Out.bShift = (Key.key.mod & sdl_compat::SDL_KMOD_SHIFT) != 0;
    Out.bControl = (Key.key.mod & sdl_compat::SDL_KMOD_CTRL) != 0;
    Out.bAlt = (Key.key.mod & sdl_compat::SDL_KMOD_ALT) != 0;
    return true;
}

bool WheelTurnOf(const SDL_Event& Event, WheelTurn& Out)
{
    if (Event.type != SDL_MOUSEWHEEL)
        return false;
    // Multiplying by the sign covers whole and precise amounts together, so a flipped x = 2 with
    // preciseX = 2.25 gives -2 and -2.25.
    const int Sign = Event.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -1 : 1;
    Out.StepsX = Sign * Event.wheel.x;
    Out.StepsY = Sign * Event.wheel.y;
    Out.PreciseX = float(Sign) * Event.wheel.preciseX;
    Out.PreciseY = float(Sign) * Event.wheel.preciseY;
    return true;
}

std::uint64_t NowMs()
{
    return SDL_GetTicks64();
}

void ApplySystemCursor(int Kind)
{
    // Each shape is created on first use and kept for later calls, indexed by its SDL number.
    // Shown starts at -1, which matches no shape, so the first call gets past the early return.
    static SDL_Cursor* Cursors[SDL_NUM_SYSTEM_CURSORS] = {};
    static int Shown = -1;
    const SDL_SystemCursor Which = SystemCursorOf(Kind);
    // Compares shapes, not kinds: going from CursorResizeLeft to CursorResizeRight does nothing,
    // as both are SIZEWE. Cursor changes have to come through here, since one set elsewhere would
    // leave Shown out of date.
    if (Shown == int(Which))
        return;
    if (!Cursors[Which])
        Cursors[Which] = SDL_CreateSystemCursor(Which);
    // Without a video subsystem there is no cursor to set; try again next time.
    if (!Cursors[Which])
        return;
    SDL_SetCursor(Cursors[Which]);
    // Recorded only after the cursor is set; recording it earlier would make the early return
    // block the retry after a failed creation.
    Shown = int(Which);
}

} // namespace shell_input
