#pragma once
// SDL's event queue as the desktop reads it: each event copied into a plain struct of our
// own, so that the shell keeps, holds back and replays events without seeing SDL. Key codes,
// scancodes and modifier masks are SDL3's (sdl_compat_keys.h), times are milliseconds on
// SDL's tick clock (GetTicks, sdl_compat_window.h) and positions are pixels from the
// window's top-left corner. Besides the queue: event types of the program's own (the wake
// that another thread posts) and the game controllers the events announce.

#include <cstdint>
#include <string>

union SDL_Event; // SDL2's event, the input of DesktopEventFromSDL2

namespace sdl_compat {

union SDL_Event; // SDL3's shape (sdl_compat_keys.h), the output of ToSDL3Event

enum class DesktopEventKind : std::uint8_t
{
    Other, // nothing below; still an event, so it ends a wait
    Quit,
    User, // a type from RegisterUserEventType, in UserType
    // The window's changes, one kind each as SDL3 gives them; SDL2's window events without an
    // SDL3 type are Other.
    WindowShown,
    WindowHidden,
    WindowExposed,
    WindowMoved,
    WindowResized,
    WindowPixelSizeChanged, // the drawable's size changed
    WindowMinimized,
    WindowMaximized,
    WindowRestored,
    WindowMouseEnter,
    WindowMouseLeave,
    WindowFocusGained,
    WindowFocusLost,
    WindowCloseRequested,
    DisplayChanged, // a display came, went, moved or turned
    KeyDown,        // repeats included (Key.bRepeat)
    KeyUp,
    TextInput,
    MouseMotion,
    MouseButtonDown,
    MouseButtonUp,
    MouseWheel,
    ControllerAxis,
    ControllerButtonDown,
    ControllerButtonUp,
    ControllerAdded,
    ControllerRemoved,
};

// Mouse button numbers, alike in SDL2 and SDL3.
inline constexpr int kMouseButtonLeft = 1;
inline constexpr int kMouseButtonMiddle = 2;
inline constexpr int kMouseButtonRight = 3;
inline constexpr int kMouseButtonX1 = 4;
inline constexpr int kMouseButtonX2 = 5;

// Modifier groups of Key.Mods, either side (SDL3's SDL_KMOD_SHIFT, _CTRL, _ALT and _GUI).
inline constexpr std::uint16_t kModShift = 0x0003;
inline constexpr std::uint16_t kModCtrl = 0x00C0;
inline constexpr std::uint16_t kModAlt = 0x0300;
inline constexpr std::uint16_t kModGui = 0x0C00;

struct DesktopEvent
{
    DesktopEventKind Kind = DesktopEventKind::Other;
    std::uint64_t TimeMs = 0;   // when SDL queued it
    std::uint32_t WindowId = 0; // SDL's id of the window it is for; 0 for none

    // KeyDown, KeyUp
    struct KeyFields
    {
        std::uint32_t Code = 0; // SDL3 keycode
        std::int32_t Scancode = 0;
        std::uint16_t Mods = 0; // SDL3 modifier masks held with the key
        bool bRepeat = false;
    } Key;

    // MouseMotion, MouseButtonDown/Up and MouseWheel (X and Y: where the pointer is)
    struct PointerFields
    {
        std::uint32_t Device = 0;
        int X = 0, Y = 0;
        int RelX = 0, RelY = 0;        // motion since the last motion event
        std::uint32_t HeldButtons = 0; // motion: bit n-1 for button n
        int Button = 0;                // buttons: kMouseButton*
        int Clicks = 0;                // buttons: 1 single, 2 double, ...
    } Pointer;

    // MouseWheel as the device reports it: a flipped device's amounts read reversed.
    struct WheelFields
    {
        int StepsX = 0, StepsY = 0;             // whole steps, y above 0 away from the user
        float PreciseX = 0.0f, PreciseY = 0.0f; // the amounts of smooth-scrolling devices
        bool bFlipped = false;
    } Wheel;

    // Controller*: Device is the device index for ControllerAdded (what OpenGameController
    // takes), the open controller's instance id otherwise.
    struct ControllerFields
    {
        std::int32_t Device = 0;
        int Axis = 0;  // SDL's axis number, 0 the left stick's x
        int Value = 0; // -32768..32767
        int Button = 0;
    } Controller;

    // Window*: the new size (resizes) or position (moves).
    std::int32_t Data1 = 0, Data2 = 0;
    std::uint32_t UserType = 0; // User
    std::string Text;           // TextInput, UTF-8
};

// Takes the next queued event without waiting. False when the queue is empty.
bool PollDesktopEvent(DesktopEvent& Out);
// Waits up to Milliseconds for the next event (0 only looks, as PollDesktopEvent; a negative
// time waits until one comes). False when none came in time.
bool WaitDesktopEvent(DesktopEvent& Out, int Milliseconds);

// SDL2's event as the two calls above give it.
DesktopEvent DesktopEventFromSDL2(const ::SDL_Event& Raw);

// A key, mouse motion, mouse button or wheel event in SDL3's shape, as the input actions
// take it, and true; false, with Out untouched, for any other kind.
bool ToSDL3Event(const DesktopEvent& In, SDL_Event& Out);

// A new event type for the program's own events; 0 when SDL has none left.
std::uint32_t RegisterUserEventType();
// Queues an event of a registered type. Any thread; false when SDL did not queue it.
bool PushUserEvent(std::uint32_t Type);

// Opens the game controller at a device index (a ControllerAdded event's Device), which makes
// SDL report its axes and buttons; it stays open for the run. False when SDL cannot open it.
bool OpenGameController(int DeviceIndex);

} // namespace sdl_compat
