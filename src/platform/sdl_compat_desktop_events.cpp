/*
 * Turns SDL2's raw events into DesktopEvent values and, for keys and the mouse, on into
 * SDL3-shaped events. Polling and waiting each take one raw event from SDL's queue and pass it
 * through DesktopEventFromSDL2, which picks the union member to read by the event's type;
 * ToSDL3Event then works from that copy alone. One table serves both lookups of window sub-events.
 * Inside the namespace a bare SDL_Event is SDL3's shape, so SDL2's union is written ::SDL_Event.
 * The state behind these calls is SDL's own: its queue, registered types and open controllers.
 */
#include "platform/sdl_compat_desktop_events.h"

#include <cstring>

#include <SDL.h>

#include "platform/sdl_compat_events.h"
#include "platform/sdl_compat_internal.h"
#include "platform/sdl_compat_keys.h"

namespace sdl_compat {

// Key.Mods leaves here unconverted, so the masks spelled out in the header must equal SDL3's or
// the build stops.
static_assert(kModShift == SDL_KMOD_SHIFT && kModCtrl == SDL_KMOD_CTRL && kModAlt == SDL_KMOD_ALT &&
              kModGui == SDL_KMOD_GUI);
// Pointer.Button likewise carries SDL2's number as it is; the header names the buttons without
// including SDL, so the match is checked here.
static_assert(kMouseButtonLeft == SDL_BUTTON_LEFT && kMouseButtonMiddle == SDL_BUTTON_MIDDLE &&
              kMouseButtonRight == SDL_BUTTON_RIGHT && kMouseButtonX1 == SDL_BUTTON_X1 &&
              kMouseButtonX2 == SDL_BUTTON_X2);

namespace {

// A row holds both translations of one sub-event, so the desktop kind and the SDL3 type cannot
// drift apart when a row is added.
struct WindowEventKind
{
    Uint8 Sdl2;
    DesktopEventKind Kind;
    SDL_EventType Sdl3;
};

// SDL2's window sub-events, their kinds and the SDL3 event type each became. SDL2's
// SIZE_CHANGED fires for every size change, SDL3's PIXEL_SIZE_CHANGED for changes of the
// drawable; SDL2's TAKE_FOCUS, HIT_TEST, ICCPROF_CHANGED and DISPLAY_CHANGED stay unmapped.
constexpr WindowEventKind kWindowEventKinds[] = {
    {SDL_WINDOWEVENT_SHOWN, DesktopEventKind::WindowShown, SDL_EVENT_WINDOW_SHOWN},
    {SDL_WINDOWEVENT_HIDDEN, DesktopEventKind::WindowHidden, SDL_EVENT_WINDOW_HIDDEN},
    {SDL_WINDOWEVENT_EXPOSED, DesktopEventKind::WindowExposed, SDL_EVENT_WINDOW_EXPOSED},
    {SDL_WINDOWEVENT_MOVED, DesktopEventKind::WindowMoved, SDL_EVENT_WINDOW_MOVED},
    {SDL_WINDOWEVENT_RESIZED, DesktopEventKind::WindowResized, SDL_EVENT_WINDOW_RESIZED},
    {SDL_WINDOWEVENT_SIZE_CHANGED, DesktopEventKind::WindowPixelSizeChanged, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED},
    {SDL_WINDOWEVENT_MINIMIZED, DesktopEventKind::WindowMinimized, SDL_EVENT_WINDOW_MINIMIZED},
    {SDL_WINDOWEVENT_MAXIMIZED, DesktopEventKind::WindowMaximized, SDL_EVENT_WINDOW_MAXIMIZED},
    {SDL_WINDOWEVENT_RESTORED, DesktopEventKind::WindowRestored, SDL_EVENT_WINDOW_RESTORED},
    {SDL_WINDOWEVENT_ENTER, DesktopEventKind::WindowMouseEnter, SDL_EVENT_WINDOW_MOUSE_ENTER},
    {SDL_WINDOWEVENT_LEAVE, DesktopEventKind::WindowMouseLeave, SDL_EVENT_WINDOW_MOUSE_LEAVE},
    {SDL_WINDOWEVENT_FOCUS_GAINED, DesktopEventKind::WindowFocusGained, SDL_EVENT_WINDOW_FOCUS_GAINED},
    {SDL_WINDOWEVENT_FOCUS_LOST, DesktopEventKind::WindowFocusLost, SDL_EVENT_WINDOW_FOCUS_LOST},
    {SDL_WINDOWEVENT_CLOSE, DesktopEventKind::WindowCloseRequested, SDL_EVENT_WINDOW_CLOSE_REQUESTED},
};

// Null means the sub-event has no row; each caller then picks its own fallback, Other or
// kUnmappedEventType.
const WindowEventKind* FindWindowEvent(Uint8 Sdl2)
{
    for (const WindowEventKind& Each : kWindowEventKinds)
        if (Each.Sdl2 == Sdl2)
            return &Each;
    return nullptr;
}

DesktopEventKind WindowKindOf(Uint8 Sdl2)
{
    const WindowEventKind* Found = FindWindowEvent(Sdl2);
    return Found ? Found->Kind : DesktopEventKind::Other;
}

constexpr std::uint64_t kDesktopNsPerMs = 1000000;

} // namespace

SDL_EventType WindowEventTypeFromSDL2(std::uint8_t Sdl2WindowEvent)
{
    const WindowEventKind* Found = FindWindowEvent(Sdl2WindowEvent);
    return Found ? Found->Sdl3 : kUnmappedEventType;
}

// Starts from a default DesktopEvent, so fields that do not belong to the event's kind keep their
// zero defaults. A type without a case still yields an event, of kind Other.
DesktopEvent DesktopEventFromSDL2(const ::SDL_Event& Raw)
{
    DesktopEvent Out;
    // The timestamp sits at the same place in every member of SDL2's union, so it can be read
    // before the type is known.
    Out.TimeMs = Raw.common.timestamp;
    switch (Raw.type) {
    case ::SDL_QUIT: Out.Kind = DesktopEventKind::Quit; break;
    case ::SDL_WINDOWEVENT:
        Out.Kind = WindowKindOf(Raw.window.event);
        Out.WindowId = Raw.window.windowID;
        // Copied for every sub-event, though the values mean something only for those that carry a
        // size or position.
        Out.Data1 = Raw.window.data1;
        Out.Data2 = Raw.window.data2;
        break;
    case ::SDL_DISPLAYEVENT: Out.Kind = DesktopEventKind::DisplayChanged; break;
    case ::SDL_KEYDOWN:
    case ::SDL_KEYUP:
        Out.Kind = Raw.type == ::SDL_KEYDOWN ? DesktopEventKind::KeyDown : DesktopEventKind::KeyUp;
        Out.WindowId = Raw.key.windowID;
        // SDL3 renumbered some keys, so code and scancode each go through a conversion; sym is
        // signed in SDL2, hence the cast.
        Out.Key.Code = KeycodeFromSDL2(static_cast<std::uint32_t>(Raw.key.keysym.sym));
        Out.Key.Scancode = ScancodeFromSDL2(Raw.key.keysym.scancode);
        Out.Key.Mods = Raw.key.keysym.mod; // SDL2's modifier bits are SDL3's
        Out.Key.bRepeat = Raw.key.repeat != 0;
        break;
    case ::SDL_TEXTINPUT:
        Out.Kind = DesktopEventKind::TextInput;
        Out.WindowId = Raw.text.windowID;
        // The text is a fixed array inside the event; strnlen stops at the first NUL and never
        // reads past the array, even if it is full.
        Out.Text.assign(Raw.text.text, ::strnlen(Raw.text.text, sizeof Raw.text.text));
        break;
    case ::SDL_MOUSEMOTION:
        Out.Kind = DesktopEventKind::MouseMotion;
        Out.WindowId = Raw.motion.windowID;
        Out.Pointer.Device = Raw.motion.which;
        Out.Pointer.X = Raw.motion.x;
        Out.Pointer.Y = Raw.motion.y;
        Out.Pointer.RelX = Raw.motion.xrel;
        Out.Pointer.RelY = Raw.motion.yrel;
        // A bit mask, not a button number: left and right held together give 1 + 4 = 5.
        Out.Pointer.HeldButtons = Raw.motion.state;
        break;
    case ::SDL_MOUSEBUTTONDOWN:
    case ::SDL_MOUSEBUTTONUP:
        Out.Kind = Raw.type == ::SDL_MOUSEBUTTONDOWN ? DesktopEventKind::MouseButtonDown
                                                     : DesktopEventKind::MouseButtonUp;
        Out.WindowId = Raw.button.windowID;
        Out.Pointer.Device = Raw.button.which;
        Out.Pointer.X = Raw.button.x;
        Out.Pointer.Y = Raw.button.y;
        Out.Pointer.Button = Raw.button.button;
        Out.Pointer.Clicks = Raw.button.clicks;
        break;
    case ::SDL_MOUSEWHEEL:
        Out.Kind = DesktopEventKind::MouseWheel;
        Out.WindowId = Raw.wheel.windowID;
        Out.Pointer.Device = Raw.wheel.which;
        Out.Pointer.X = Raw.wheel.mouseX;
        Out.Pointer.Y = Raw.wheel.mouseY;
        Out.Wheel.StepsX = Raw.wheel.x;
        Out.Wheel.StepsY = Raw.wheel.y;
        Out.Wheel.PreciseX = Raw.wheel.preciseX;
        Out.Wheel.PreciseY = Raw.wheel.preciseY;
        // The amounts are left as reported and only the flag is kept; ToSDL3Event passes it on, so
        // undoing the reversal is up to the reader.
        Out.Wheel.bFlipped = Raw.wheel.direction == SDL_MOUSEWHEEL_FLIPPED;
        break;
    case ::SDL_CONTROLLERAXISMOTION:
        Out.Kind = DesktopEventKind::ControllerAxis;
        Out.Controller.Device = Raw.caxis.which;
        Out.Controller.Axis = Raw.caxis.axis;
        Out.Controller.Value = Raw.caxis.value;
        break;
    case ::SDL_CONTROLLERBUTTONDOWN:
    case ::SDL_CONTROLLERBUTTONUP:
        Out.Kind = Raw.type == ::SDL_CONTROLLERBUTTONDOWN ? DesktopEventKind::ControllerButtonDown
                                                          : DesktopEventKind::ControllerButtonUp;
        Out.Controller.Device = Raw.cbutton.which;
        Out.Controller.Button = Raw.cbutton.button;
        break;
    case ::SDL_CONTROLLERDEVICEADDED:
    case ::SDL_CONTROLLERDEVICEREMOVED:
        Out.Kind = Raw.type == ::SDL_CONTROLLERDEVICEADDED ? DesktopEventKind::ControllerAdded
                                                           : DesktopEventKind::ControllerRemoved;
        Out.Controller.Device = Raw.cdevice.which;
        break;
    default:
        // SDL_RegisterEvents hands out numbers from SDL_USEREVENT up, so this range catches the
        // program's own types; anything else stays Other.
        if (Raw.type >= ::SDL_USEREVENT && Raw.type < ::SDL_LASTEVENT) {
            Out.Kind = DesktopEventKind::User;
            Out.WindowId = Raw.user.windowID;
            Out.UserType = Raw.type;
        }
        break;
    }
    return Out;
}

// True also for an event of kind Other, so a loop draining the queue must go on past it. Out is
// left alone when the queue is empty.
bool PollDesktopEvent(DesktopEvent& Out)
{
    ::SDL_Event Raw;
    if (SDL_PollEvent(&Raw) != 1)
        return false;
    Out = DesktopEventFromSDL2(Raw);
    return true;
}

bool WaitDesktopEvent(DesktopEvent& Out, int Milliseconds)
{
    ::SDL_Event Raw;
    // SDL gives 0 for an error as well as for time running out, so the two look the same to the
    // caller.
    if (SDL_WaitEventTimeout(&Raw, Milliseconds) != 1)
        return false;
    Out = DesktopEventFromSDL2(Raw);
    return true;
}

// Each case fills a zeroed local struct and assigns it whole to its union member, so fields not
// set here are 0 and Out is written only on success.
bool ToSDL3Event(const DesktopEvent& In, SDL_Event& Out)
{
    // SDL3 counts nanoseconds: 1500 ms become 1,500,000,000. The product is 64-bit, and SDL2's
    // 32-bit milliseconds cannot overflow it.
    const std::uint64_t Timestamp = In.TimeMs * kDesktopNsPerMs;
    switch (In.Kind) {
    case DesktopEventKind::KeyDown:
    case DesktopEventKind::KeyUp: {
        SDL_KeyboardEvent Key{};
        Key.type = In.Kind == DesktopEventKind::KeyDown ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
        Key.timestamp = Timestamp;
        Key.windowID = In.WindowId;
        Key.scancode = In.Key.Scancode;
        Key.key = In.Key.Code;
        Key.mod = In.Key.Mods;
        Key.down = In.Kind == DesktopEventKind::KeyDown;
        Key.repeat = In.Key.bRepeat;
        Out.key = Key;
        return true;
    }
    case DesktopEventKind::MouseMotion: {
        SDL_MouseMotionEvent Motion{};
        Motion.type = SDL_EVENT_MOUSE_MOTION;
        Motion.timestamp = Timestamp;
        Motion.windowID = In.WindowId;
        Motion.which = In.Pointer.Device;
        Motion.state = In.Pointer.HeldButtons;
        Motion.x = static_cast<float>(In.Pointer.X);
        Motion.y = static_cast<float>(In.Pointer.Y);
        Motion.xrel = static_cast<float>(In.Pointer.RelX);
        Motion.yrel = static_cast<float>(In.Pointer.RelY);
        Out.motion = Motion;
        return true;
    }
    case DesktopEventKind::MouseButtonDown:
    case DesktopEventKind::MouseButtonUp: {
        SDL_MouseButtonEvent Button{};
        const bool bDown = In.Kind == DesktopEventKind::MouseButtonDown;
        Button.type = bDown ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
        Button.timestamp = Timestamp;
        Button.windowID = In.WindowId;
        Button.which = In.Pointer.Device;
        // Button and Clicks were widened from SDL2's 8-bit fields, so narrowing them again loses
        // nothing for events that came from the queue.
        Button.button = static_cast<std::uint8_t>(In.Pointer.Button);
        Button.down = bDown;
        Button.clicks = static_cast<std::uint8_t>(In.Pointer.Clicks);
        Button.x = static_cast<float>(In.Pointer.X);
        Button.y = static_cast<float>(In.Pointer.Y);
        Out.button = Button;
        return true;
    }
    case DesktopEventKind::MouseWheel: {
        SDL_MouseWheelEvent Wheel{};
        Wheel.type = SDL_EVENT_MOUSE_WHEEL;
        Wheel.timestamp = Timestamp;
        Wheel.windowID = In.WindowId;
        Wheel.which = In.Pointer.Device;
        // SDL3's wheel amounts are floats, so the precise values are used: a smooth scroll of 0.25
        // would be lost in the whole steps.
        Wheel.x = In.Wheel.PreciseX;
        Wheel.y = In.Wheel.PreciseY;
        // SDL3's wheel direction: 1 is flipped, 0 normal.
        Wheel.direction = In.Wheel.bFlipped ? 1u : 0u;
        Wheel.mouse_x = static_cast<float>(In.Pointer.X);
        Wheel.mouse_y = static_cast<float>(In.Pointer.Y);
        Out.wheel = Wheel;
        return true;
    }
    default: return false;
    }
}

// Each call uses up another number that SDL never takes back, so register once and keep the
// result. SDL's failure value, all bits set, becomes 0, which is never a user type.
std::uint32_t RegisterUserEventType()
{
    const Uint32 Type = SDL_RegisterEvents(1);
    return Type == Uint32(-1) ? 0 : Type;
}

bool PushUserEvent(std::uint32_t Type)
{
    ::SDL_Event Event{};
    // Only the type is needed: SDL stamps the time and copies the event into its queue, so the
    // local may go out of scope.
    Event.type = Type;
    return SDL_PushEvent(&Event) == 1;
}

bool OpenGameController(int DeviceIndex)
{
    // The handle is not kept, as later events name the controller by instance id. Device indices
    // shift when controllers come and go, so an index should be used soon after its event.
    return SDL_GameControllerOpen(DeviceIndex) != nullptr;
}

} // namespace sdl_compat
