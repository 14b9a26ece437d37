#pragma once
// SDL3's keyboard and mouse values on top of SDL2. Keycodes, key names, modifier masks and
// event numbers reach the key-binding file and the tests, so they are SDL3's own: the names
// below are SDL3's, declared in this namespace, and SDL2 events are turned into these shapes
// by FromSDL2Event. Code above this layer sees only these types.
//
// Where SDL2 and SDL3 differ: SDL3 renumbered the scancodes from 258 on (the media and
// "AC" keys; SDL2's AUDIOPLAY 261 is SDL3's MEDIA_PLAY 262) and renamed them ("AudioPlay"
// is "MediaPlay"), dropped a few (WWW, Mail, Calculator, brightness, ...), and made every
// event timestamp nanoseconds and mouse positions and wheel amounts floats.
//
// Sections, in order: [Event types], [Modifier masks], [Keycodes], [Events],
// [Conversion from SDL2], [Key names and modifier state], [Polled keyboard]

#include <cstdint>
#include <string>
#include <vector>

union SDL_Event; // SDL2's event, the input of FromSDL2Event

namespace sdl_compat {

using SDL_Keycode = std::uint32_t;
using SDL_Scancode = std::int32_t;
using SDL_Keymod = std::uint16_t;
using SDL_EventType = std::uint32_t;

// Set on keycodes made from a scancode (keys without a character). SDL2 defines the SDL3
// name SDLK_SCANCODE_MASK as a macro, hence the other name.
inline constexpr SDL_Keycode kScancodeMask = 0x40000000u;

// ----
// [Event types]
// ----
inline constexpr SDL_EventType SDL_EVENT_KEY_DOWN = 0x300;
inline constexpr SDL_EventType SDL_EVENT_KEY_UP = 0x301;
inline constexpr SDL_EventType SDL_EVENT_TEXT_INPUT = 0x303;
inline constexpr SDL_EventType SDL_EVENT_MOUSE_MOTION = 0x400;
inline constexpr SDL_EventType SDL_EVENT_MOUSE_BUTTON_DOWN = 0x401;
inline constexpr SDL_EventType SDL_EVENT_MOUSE_BUTTON_UP = 0x402;
inline constexpr SDL_EventType SDL_EVENT_MOUSE_WHEEL = 0x403;

// ----
// [Modifier masks]
// ----
inline constexpr SDL_Keymod SDL_KMOD_NONE = 0x0000;
inline constexpr SDL_Keymod SDL_KMOD_LSHIFT = 0x0001;
inline constexpr SDL_Keymod SDL_KMOD_RSHIFT = 0x0002;
inline constexpr SDL_Keymod SDL_KMOD_LCTRL = 0x0040;
inline constexpr SDL_Keymod SDL_KMOD_RCTRL = 0x0080;
inline constexpr SDL_Keymod SDL_KMOD_LALT = 0x0100;
inline constexpr SDL_Keymod SDL_KMOD_RALT = 0x0200;
inline constexpr SDL_Keymod SDL_KMOD_LGUI = 0x0400;
inline constexpr SDL_Keymod SDL_KMOD_RGUI = 0x0800;
inline constexpr SDL_Keymod SDL_KMOD_NUM = 0x1000;
inline constexpr SDL_Keymod SDL_KMOD_CAPS = 0x2000;
inline constexpr SDL_Keymod SDL_KMOD_MODE = 0x4000;
inline constexpr SDL_Keymod SDL_KMOD_SCROLL = 0x8000;
inline constexpr SDL_Keymod SDL_KMOD_SHIFT = SDL_KMOD_LSHIFT | SDL_KMOD_RSHIFT;
inline constexpr SDL_Keymod SDL_KMOD_CTRL = SDL_KMOD_LCTRL | SDL_KMOD_RCTRL;
inline constexpr SDL_Keymod SDL_KMOD_ALT = SDL_KMOD_LALT | SDL_KMOD_RALT;
inline constexpr SDL_Keymod SDL_KMOD_GUI = SDL_KMOD_LGUI | SDL_KMOD_RGUI;

// ----
// [Keycodes]
// ----
// Character keys are their lower-case character.
inline constexpr SDL_Keycode SDLK_UNKNOWN = 0x00;
inline constexpr SDL_Keycode SDLK_BACKSPACE = 0x08;
inline constexpr SDL_Keycode SDLK_TAB = 0x09;
inline constexpr SDL_Keycode SDLK_RETURN = 0x0D;
inline constexpr SDL_Keycode SDLK_ESCAPE = 0x1B;
inline constexpr SDL_Keycode SDLK_SPACE = 0x20;
inline constexpr SDL_Keycode SDLK_PLUS = 0x2B;
inline constexpr SDL_Keycode SDLK_COMMA = 0x2C;
inline constexpr SDL_Keycode SDLK_MINUS = 0x2D;
inline constexpr SDL_Keycode SDLK_PERIOD = 0x2E;
inline constexpr SDL_Keycode SDLK_0 = 0x30;
inline constexpr SDL_Keycode SDLK_1 = 0x31;
inline constexpr SDL_Keycode SDLK_2 = 0x32;
inline constexpr SDL_Keycode SDLK_3 = 0x33;
inline constexpr SDL_Keycode SDLK_4 = 0x34;
inline constexpr SDL_Keycode SDLK_5 = 0x35;
inline constexpr SDL_Keycode SDLK_6 = 0x36;
inline constexpr SDL_Keycode SDLK_7 = 0x37;
inline constexpr SDL_Keycode SDLK_8 = 0x38;
inline constexpr SDL_Keycode SDLK_9 = 0x39;
inline constexpr SDL_Keycode SDLK_EQUALS = 0x3D;
inline constexpr SDL_Keycode SDLK_LEFTBRACKET = 0x5B;
inline constexpr SDL_Keycode SDLK_RIGHTBRACKET = 0x5D;
inline constexpr SDL_Keycode SDLK_GRAVE = 0x60;
inline constexpr SDL_Keycode SDLK_A = 0x61;
inline constexpr SDL_Keycode SDLK_B = 0x62;
inline constexpr SDL_Keycode SDLK_C = 0x63;
inline constexpr SDL_Keycode SDLK_D = 0x64;
inline constexpr SDL_Keycode SDLK_E = 0x65;
inline constexpr SDL_Keycode SDLK_F = 0x66;
inline constexpr SDL_Keycode SDLK_G = 0x67;
inline constexpr SDL_Keycode SDLK_H = 0x68;
inline constexpr SDL_Keycode SDLK_I = 0x69;
inline constexpr SDL_Keycode SDLK_J = 0x6A;
inline constexpr SDL_Keycode SDLK_K = 0x6B;
inline constexpr SDL_Keycode SDLK_L = 0x6C;
inline constexpr SDL_Keycode SDLK_M = 0x6D;
inline constexpr SDL_Keycode SDLK_N = 0x6E;
inline constexpr SDL_Keycode SDLK_O = 0x6F;
inline constexpr SDL_Keycode SDLK_P = 0x70;
inline constexpr SDL_Keycode SDLK_Q = 0x71;
inline constexpr SDL_Keycode SDLK_R = 0x72;
inline constexpr SDL_Keycode SDLK_S = 0x73;
inline constexpr SDL_Keycode SDLK_T = 0x74;
inline constexpr SDL_Keycode SDLK_U = 0x75;
inline constexpr SDL_Keycode SDLK_V = 0x76;
inline constexpr SDL_Keycode SDLK_W = 0x77;
inline constexpr SDL_Keycode SDLK_X = 0x78;
inline constexpr SDL_Keycode SDLK_Y = 0x79;
inline constexpr SDL_Keycode SDLK_Z = 0x7A;
inline constexpr SDL_Keycode SDLK_DELETE = 0x7F;
inline constexpr SDL_Keycode SDLK_F1 = 0x4000003A;
inline constexpr SDL_Keycode SDLK_F2 = 0x4000003B;
inline constexpr SDL_Keycode SDLK_F3 = 0x4000003C;
inline constexpr SDL_Keycode SDLK_F4 = 0x4000003D;
inline constexpr SDL_Keycode SDLK_F5 = 0x4000003E;
inline constexpr SDL_Keycode SDLK_F6 = 0x4000003F;
inline constexpr SDL_Keycode SDLK_F7 = 0x40000040;
inline constexpr SDL_Keycode SDLK_F8 = 0x40000041;
inline constexpr SDL_Keycode SDLK_F9 = 0x40000042;
inline constexpr SDL_Keycode SDLK_F10 = 0x40000043;
inline constexpr SDL_Keycode SDLK_F11 = 0x40000044;
inline constexpr SDL_Keycode SDLK_F12 = 0x40000045;
inline constexpr SDL_Keycode SDLK_PRINTSCREEN = 0x40000046;
inline constexpr SDL_Keycode SDLK_INSERT = 0x40000049;
inline constexpr SDL_Keycode SDLK_HOME = 0x4000004A;
inline constexpr SDL_Keycode SDLK_PAGEUP = 0x4000004B;
inline constexpr SDL_Keycode SDLK_END = 0x4000004D;
inline constexpr SDL_Keycode SDLK_PAGEDOWN = 0x4000004E;
inline constexpr SDL_Keycode SDLK_RIGHT = 0x4000004F;
inline constexpr SDL_Keycode SDLK_LEFT = 0x40000050;
inline constexpr SDL_Keycode SDLK_DOWN = 0x40000051;
inline constexpr SDL_Keycode SDLK_UP = 0x40000052;
inline constexpr SDL_Keycode SDLK_KP_MULTIPLY = 0x40000055;
inline constexpr SDL_Keycode SDLK_KP_MINUS = 0x40000056;
inline constexpr SDL_Keycode SDLK_KP_PLUS = 0x40000057;
inline constexpr SDL_Keycode SDLK_KP_ENTER = 0x40000058;
inline constexpr SDL_Keycode SDLK_KP_1 = 0x40000059;
inline constexpr SDL_Keycode SDLK_KP_2 = 0x4000005A;
inline constexpr SDL_Keycode SDLK_KP_3 = 0x4000005B;
inline constexpr SDL_Keycode SDLK_KP_4 = 0x4000005C;
inline constexpr SDL_Keycode SDLK_KP_5 = 0x4000005D;
inline constexpr SDL_Keycode SDLK_KP_6 = 0x4000005E;
inline constexpr SDL_Keycode SDLK_KP_7 = 0x4000005F;
inline constexpr SDL_Keycode SDLK_KP_8 = 0x40000060;
inline constexpr SDL_Keycode SDLK_KP_9 = 0x40000061;
inline constexpr SDL_Keycode SDLK_KP_0 = 0x40000062;
inline constexpr SDL_Keycode SDLK_KP_PERIOD = 0x40000063;
inline constexpr SDL_Keycode SDLK_MUTE = 0x4000007F;
inline constexpr SDL_Keycode SDLK_VOLUMEUP = 0x40000080;
inline constexpr SDL_Keycode SDLK_VOLUMEDOWN = 0x40000081;
inline constexpr SDL_Keycode SDLK_LCTRL = 0x400000E0;
inline constexpr SDL_Keycode SDLK_LSHIFT = 0x400000E1;
inline constexpr SDL_Keycode SDLK_LALT = 0x400000E2;
inline constexpr SDL_Keycode SDLK_LGUI = 0x400000E3;
inline constexpr SDL_Keycode SDLK_RCTRL = 0x400000E4;
inline constexpr SDL_Keycode SDLK_RSHIFT = 0x400000E5;
inline constexpr SDL_Keycode SDLK_RALT = 0x400000E6;
inline constexpr SDL_Keycode SDLK_RGUI = 0x400000E7;
inline constexpr SDL_Keycode SDLK_MEDIA_PLAY = 0x40000106;
inline constexpr SDL_Keycode SDLK_MEDIA_FAST_FORWARD = 0x40000109;
inline constexpr SDL_Keycode SDLK_MEDIA_REWIND = 0x4000010A;
inline constexpr SDL_Keycode SDLK_MEDIA_NEXT_TRACK = 0x4000010B;
inline constexpr SDL_Keycode SDLK_MEDIA_PREVIOUS_TRACK = 0x4000010C;
inline constexpr SDL_Keycode SDLK_MEDIA_STOP = 0x4000010D;
inline constexpr SDL_Keycode SDLK_MEDIA_PLAY_PAUSE = 0x4000010F;

// ----
// [Events]
// ----
// SDL3's fields; zero-initialise with `SDL_Event Event{}`.
struct SDL_KeyboardEvent
{
    SDL_EventType type;      // SDL_EVENT_KEY_DOWN or SDL_EVENT_KEY_UP
    std::uint64_t timestamp; // nanoseconds
    std::uint32_t windowID;
    std::uint32_t which;
    SDL_Scancode scancode;
    SDL_Keycode key;
    SDL_Keymod mod; // modifier state of the event
    bool down;
    bool repeat;
};

struct SDL_MouseMotionEvent
{
    SDL_EventType type; // SDL_EVENT_MOUSE_MOTION
    std::uint64_t timestamp;
    std::uint32_t windowID;
    std::uint32_t which;
    std::uint32_t state; // held buttons, bit n-1 for button n
    float x, y;          // pixels from the window's top-left corner
    float xrel, yrel;
};

struct SDL_MouseButtonEvent
{
    SDL_EventType type; // SDL_EVENT_MOUSE_BUTTON_DOWN or SDL_EVENT_MOUSE_BUTTON_UP
    std::uint64_t timestamp;
    std::uint32_t windowID;
    std::uint32_t which;
    std::uint8_t button; // 1 left, 2 middle, 3 right, 4 and 5 the extra buttons
    bool down;
    std::uint8_t clicks;
    float x, y;
};

struct SDL_MouseWheelEvent
{
    SDL_EventType type; // SDL_EVENT_MOUSE_WHEEL
    std::uint64_t timestamp;
    std::uint32_t windowID;
    std::uint32_t which;
    float x, y;              // amounts; y above 0 is away from the user
    std::uint32_t direction; // 0 normal, 1 flipped (x and y then read reversed)
    float mouse_x, mouse_y;
};

// A window's change; which one is the event type (SDL_EVENT_WINDOW_*, sdl_compat_events.h).
struct SDL_WindowEvent
{
    SDL_EventType type;
    std::uint64_t timestamp;
    std::uint32_t windowID;
    std::int32_t data1; // new width (or x) for size and move events
    std::int32_t data2; // new height (or y)
};

struct SDL_TextInputEvent
{
    SDL_EventType type; // SDL_EVENT_TEXT_INPUT
    std::uint64_t timestamp;
    std::uint32_t windowID;
    const char* text; // UTF-8; valid as long as the event it was converted from
};

union SDL_Event
{
    SDL_EventType type;
    SDL_WindowEvent window;
    SDL_TextInputEvent text;
    SDL_KeyboardEvent key;
    SDL_MouseMotionEvent motion;
    SDL_MouseButtonEvent button;
    SDL_MouseWheelEvent wheel;
};

// ----
// [Conversion from SDL2]
// ----

// Fills Out from an SDL2 key, mouse motion, mouse button or wheel event and returns true;
// any other event gives false and leaves Out alone.
bool FromSDL2Event(const ::SDL_Event& In, SDL_Event& Out);

// SDL3's keycode and scancode for SDL2's. Keys that SDL3 no longer has become 0 (unknown),
// since their SDL2 numbers are other keys in SDL3.
SDL_Keycode KeycodeFromSDL2(std::uint32_t Sdl2Key);
SDL_Scancode ScancodeFromSDL2(std::int32_t Sdl2Scancode);

// ----
// [Key names and modifier state]
// ----

// SDL3's name of a keycode ("A", "PageUp", "MediaPlay"); empty when it has none.
std::string SDL_GetKeyName(SDL_Keycode Key);
// The keycode SDL3 gives for a name, letter case ignored; 0 when SDL3 knows no such name
// (SDL2-only names such as "AudioPlay" included).
SDL_Keycode SDL_GetKeyFromName(const std::string& Name);

// The keyboard's current modifier state in SDL3's masks. Tests set it to stand in for keys
// held down; it needs no SDL_Init.
SDL_Keymod SDL_GetModState();
void SDL_SetModState(SDL_Keymod State);

// Milliseconds since start as SDL3 counts them (64 bits: no wrap after 49 days). Caret
// blinks and other widget timers read it; tests replace its source to step time exactly.
std::uint64_t SDL_GetTicks();
using TickSource = std::uint64_t (*)();
// Null restores SDL's clock.
void SetTickSource(TickSource Source);

// The high-resolution counter and its ticks per second, for measuring spans. Tests replace
// both through one source; a source frequency of 0 reads as 1.
std::uint64_t SDL_GetPerformanceCounter();
std::uint64_t SDL_GetPerformanceFrequency();
struct PerformanceSource
{
    std::uint64_t (*Counter)() = nullptr;
    std::uint64_t Frequency = 1;
};
// A null Counter restores SDL's counter.
void SetPerformanceSource(PerformanceSource Source);

// ----
// [Polled keyboard]
// ----

// Scancodes of keys read by polling (a held key acts on every frame, not once per press).
// SDL2 numbers these keys the same.
inline constexpr SDL_Scancode SDL_SCANCODE_D = 7;
inline constexpr SDL_Scancode SDL_SCANCODE_E = 8;
inline constexpr SDL_Scancode SDL_SCANCODE_F = 9;
inline constexpr SDL_Scancode SDL_SCANCODE_G = 10;
inline constexpr SDL_Scancode SDL_SCANCODE_L = 15;
inline constexpr SDL_Scancode SDL_SCANCODE_P = 19;
inline constexpr SDL_Scancode SDL_SCANCODE_R = 21;
inline constexpr SDL_Scancode SDL_SCANCODE_1 = 30;
inline constexpr SDL_Scancode SDL_SCANCODE_2 = 31;
inline constexpr SDL_Scancode SDL_SCANCODE_3 = 32;
inline constexpr SDL_Scancode SDL_SCANCODE_ESCAPE = 41;
inline constexpr SDL_Scancode SDL_SCANCODE_MINUS = 45;
inline constexpr SDL_Scancode SDL_SCANCODE_EQUALS = 46;
inline constexpr SDL_Scancode SDL_SCANCODE_LEFTBRACKET = 47;
inline constexpr SDL_Scancode SDL_SCANCODE_RIGHTBRACKET = 48;
inline constexpr SDL_Scancode SDL_SCANCODE_COMMA = 54;
inline constexpr SDL_Scancode SDL_SCANCODE_PERIOD = 55;
inline constexpr SDL_Scancode SDL_SCANCODE_F6 = 63;
inline constexpr SDL_Scancode SDL_SCANCODE_F7 = 64;
inline constexpr SDL_Scancode SDL_SCANCODE_F8 = 65;
inline constexpr SDL_Scancode SDL_SCANCODE_RIGHT = 79;
inline constexpr SDL_Scancode SDL_SCANCODE_LEFT = 80;
inline constexpr SDL_Scancode SDL_SCANCODE_DOWN = 81;
inline constexpr SDL_Scancode SDL_SCANCODE_UP = 82;
inline constexpr SDL_Scancode SDL_SCANCODE_KP_MINUS = 86;
inline constexpr SDL_Scancode SDL_SCANCODE_KP_PLUS = 87;
inline constexpr int SDL_SCANCODE_COUNT = 512;

// Whether each key is held now, indexed by scancode, SDL_SCANCODE_COUNT entries (also written
// to NumKeys when given). Main thread; the array stays valid and is refreshed by each call.
const bool* SDL_GetKeyboardState(int* NumKeys);
// Tests: exactly these keys read as held, without SDL_Init, until ClearHeldKeys hands the
// state back to the keyboard. Codes outside 0..SDL_SCANCODE_COUNT-1 are ignored.
void SetHeldKeys(const std::vector<SDL_Scancode>& Keys);
void ClearHeldKeys();

} // namespace sdl_compat
