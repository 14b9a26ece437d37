/*
 * Turns the platform layer's DesktopEvent into what the desktop works with: a coarse kind, changes
 * to the Mouse and Joystick, or small plain structs for buttons, keys and wheel turns.
 * ApplyToInputState writes into the objects it is handed, while the extracting functions fill a
 * struct and report whether the event was theirs. Both button paths share one index mapping and
 * both wheel paths undo flipping alike, so the polled state and the extracted data agree. Nothing
 * is kept here between calls.
 */
#include "shell/input_events.h"

#include "platform/sdl_compat_desktop_events.h"
#include "platform/sdl_compat_window.h"

#include "core/joystick.h"
#include "core/mouse.h"
#include "core/tarvik.h"

namespace shell_input {
namespace {

using sdl_compat::DesktopEvent;
using Kind = sdl_compat::DesktopEventKind;

// Buttons are numbered from 1: left, middle, right, side 1, side 2. Mouse keeps 3 and 4 for
// the wheel, so the side buttons move to 5 and 6.
int MouseIndexOfButton(int Button)
{
    // The -1 is passed on unfiltered, both to Mouse::SetButton and into ButtonChange, so receivers
    // have to expect it.
    switch (Button) {
    case sdl_compat::kMouseButtonLeft: return 0;
    case sdl_compat::kMouseButtonMiddle: return 1;
    case sdl_compat::kMouseButtonRight: return 2;
    case sdl_compat::kMouseButtonX1: return 5;
    case sdl_compat::kMouseButtonX2: return 6;
    default: return -1;
    }
}

// Opposite edges and corners share one double-headed shape, so eight resize kinds need four
// cursors. A kind not listed gets the arrow.
sdl_compat::SystemCursor SystemCursorOf(int CursorKind)
{
    using sdl_compat::SystemCursor;
    switch (CursorKind) {
    case Tarvik::CursorResizeTopLeft:
    case Tarvik::CursorResizeBottomRight: return SystemCursor::ResizeNWSE;
    case Tarvik::CursorResizeTopRight:
    case Tarvik::CursorResizeBottomLeft: return SystemCursor::ResizeNESW;
    case Tarvik::CursorResizeLeft:
    case Tarvik::CursorResizeRight: return SystemCursor::ResizeWE;
    case Tarvik::CursorResizeTop:
    case Tarvik::CursorResizeBottom: return SystemCursor::ResizeNS;
    case Tarvik::CursorMove: return SystemCursor::Move;
    case Tarvik::CursorHand: return SystemCursor::Hand;
    default: return SystemCursor::Arrow;
    }
}

} // namespace

EventKind Classify(const DesktopEvent& Event)
{
    switch (Event.Kind) {
    case Kind::KeyDown:
    case Kind::KeyUp: return EventKind::Keyboard;
    case Kind::MouseMotion:
    case Kind::MouseButtonDown:
    case Kind::MouseButtonUp:
    case Kind::MouseWheel: return EventKind::MouseEvent;
    case Kind::TextInput: return EventKind::TextInput;
    case Kind::ControllerAxis:
    case Kind::ControllerButtonDown:
    case Kind::ControllerButtonUp:
    case Kind::ControllerAdded:
    case Kind::ControllerRemoved: return EventKind::Controller;
    case Kind::Quit: return EventKind::Quit;
    default: return EventKind::Other;
    }
}

void ApplyToInputState(const DesktopEvent& Event, Mouse* pMouse, Joystick* pJoystick, int ViewWidth, int ViewHeight)
{
    switch (Event.Kind) {
    case Kind::MouseMotion:
        if (pMouse)
            pMouse->SetPosition(Event.Pointer.X, Event.Pointer.Y, ViewWidth, ViewHeight);
        break;
    case Kind::MouseButtonDown:
    case Kind::MouseButtonUp:
        if (pMouse) {
            // The position goes in before the button, so a press counts at its own coordinates
            // even if no motion event led up to it.
            pMouse->SetPosition(Event.Pointer.X, Event.Pointer.Y, ViewWidth, ViewHeight);
            pMouse->SetButton(MouseIndexOfButton(Event.Pointer.Button), Event.Kind == Kind::MouseButtonDown);
        }
        break;
    case Kind::MouseWheel:
        // Flipped devices report the opposite sign: -2 steps from one of them are added as 2. Only
        // vertical steps reach Mouse; horizontal ones are available through WheelTurnOf.
        if (pMouse)
            pMouse->AddWheel(Event.Wheel.bFlipped ? -Event.Wheel.StepsY : Event.Wheel.StepsY);
        break;
    case Kind::ControllerAxis:
        if (pJoystick)
            pJoystick->SetAxisRaw(Event.Controller.Axis, Event.Controller.Value);
        break;
    // The open call stands first in the condition, so the controller is opened even when there is
    // no Joystick to mark. A failed open leaves bConnected as it was.
    case Kind::ControllerAdded:
        // Opening the controller is what makes SDL report its axes; it stays open for the run.
        if (sdl_compat::OpenGameController(Event.Controller.Device) && pJoystick)
            pJoystick->bConnected = true;
        break;
    case Kind::ControllerRemoved:
        if (pJoystick) {
            pJoystick->bConnected = false;
            pJoystick->Reset();
        }
        break;
    // Keys, text, controller buttons and quit change neither object.
    default: break;
    }
}

// The pointer borrows the event's own text, so copy it if it has to outlive the event or a change
// to it.
const char* TextOf(const DesktopEvent& Event)
{
    return Event.Kind == Kind::TextInput ? Event.Text.c_str() : nullptr;
}

// Out is left untouched when the result is false. A right button press gives MouseIndex 2 and
// bDown true.
bool ButtonChangeOf(const DesktopEvent& Event, ButtonChange& Out)
{
    if (Event.Kind != Kind::MouseButtonDown && Event.Kind != Kind::MouseButtonUp)
        return false;
    Out.MouseIndex = MouseIndexOfButton(Event.Pointer.Button);
    Out.bDown = Event.Kind == Kind::MouseButtonDown;
    Out.TimeMs = Event.TimeMs;
    return true;
}

bool KeyPressOf(const DesktopEvent& Event, KeyPress& Out)
{
    if (Event.Kind != Kind::KeyDown && Event.Kind != Kind::KeyUp)
        return false;
    Out.KeySym = static_cast<int>(Event.Key.Code);
    Out.bDown = Event.Kind == Kind::KeyDown;
    Out.bShift = (Event.Key.Mods & sdl_compat::kModShift) != 0;
    Out.bControl = (Event.Key.Mods & sdl_compat::kModCtrl) != 0;
    Out.bAlt = (Event.Key.Mods & sdl_compat::kModAlt) != 0;
    return true;
}

bool WheelTurnOf(const DesktopEvent& Event, WheelTurn& Out)
{
    if (Event.Kind != Kind::MouseWheel)
        return false;
    // One sign serves both axes and both precisions, so they can't disagree: a flipped turn of
    // StepsY -1 and PreciseY -0.5 comes out as 1 and 0.5.
    const int Sign = Event.Wheel.bFlipped ? -1 : 1;
    Out.StepsX = Sign * Event.Wheel.StepsX;
    Out.StepsY = Sign * Event.Wheel.StepsY;
    Out.PreciseX = float(Sign) * Event.Wheel.PreciseX;
    Out.PreciseY = float(Sign) * Event.Wheel.PreciseY;
    return true;
}

std::uint64_t NowMs()
{
    return sdl_compat::GetTicks();
}

void ApplySystemCursor(int CursorKind)
{
    sdl_compat::ShowSystemCursor(SystemCursorOf(CursorKind));
}

} // namespace shell_input
