#include "platform/sdl_compat_keys.h"

#include "platform/sdl_compat_desktop_events.h"

#include <SDL.h>

#include <strings.h>

#include <algorithm>
#include <atomic>

namespace sdl_compat {
namespace {

// Scancodes below this are numbered and named alike in SDL2 and SDL3.
constexpr SDL_Scancode kFirstRenumbered = 258;
constexpr SDL_Scancode kLastSDL3Named = 290;

// SDL2 scancodes 258..290 and their SDL3 numbers; 0 where SDL3 has no such key.
// Index = SDL2 scancode - 258.
constexpr SDL_Scancode kSDL3FromSDL2[] = {
    267, // AUDIONEXT        -> MEDIA_NEXT_TRACK
    268, // AUDIOPREV        -> MEDIA_PREVIOUS_TRACK
    269, // AUDIOSTOP        -> MEDIA_STOP
    262, // AUDIOPLAY        -> MEDIA_PLAY
    127, // AUDIOMUTE        -> MUTE
    272, // MEDIASELECT      -> MEDIA_SELECT
    0,   // WWW
    0,   // MAIL
    0,   // CALCULATOR
    0,   // COMPUTER
    280, // AC_SEARCH
    281, // AC_HOME
    282, // AC_BACK
    283, // AC_FORWARD
    284, // AC_STOP
    285, // AC_REFRESH
    286, // AC_BOOKMARKS
    0,   // BRIGHTNESSDOWN
    0,   // BRIGHTNESSUP
    0,   // DISPLAYSWITCH
    0,   // KBDILLUMTOGGLE
    0,   // KBDILLUMDOWN
    0,   // KBDILLUMUP
    270, // EJECT            -> MEDIA_EJECT
    258, // SLEEP
    0,   // APP1
    0,   // APP2
    266, // AUDIOREWIND      -> MEDIA_REWIND
    265, // AUDIOFASTFORWARD -> MEDIA_FAST_FORWARD
    287, // SOFTLEFT
    288, // SOFTRIGHT
    289, // CALL
    290, // ENDCALL
};
static_assert(sizeof kSDL3FromSDL2 / sizeof kSDL3FromSDL2[0] == kLastSDL3Named - kFirstRenumbered + 1);

// SDL3's names of its scancodes 258..290, where they differ from SDL2's. Index = scancode - 258.
constexpr const char* kSDL3Names[] = {
    "Sleep",            "Wake",           "ChannelUp",        "ChannelDown",
    "MediaPlay",        "MediaPause",     "MediaRecord",      "MediaFastForward",
    "MediaRewind",      "MediaTrackNext", "MediaTrackPrevious", "MediaStop",
    "Eject",            "MediaPlayPause", "MediaSelect",      "AC New",
    "AC Open",          "AC Close",       "AC Exit",          "AC Save",
    "AC Print",         "AC Properties",  "AC Search",        "AC Home",
    "AC Back",          "AC Forward",     "AC Stop",          "AC Refresh",
    "AC Bookmarks",     "SoftLeft",       "SoftRight",        "Call",
    "EndCall",
};
static_assert(sizeof kSDL3Names / sizeof kSDL3Names[0] == kLastSDL3Named - kFirstRenumbered + 1);

} // namespace

SDL_Scancode ScancodeFromSDL2(std::int32_t Sdl2Scancode)
{
    if (Sdl2Scancode < kFirstRenumbered)
        return Sdl2Scancode;
    if (Sdl2Scancode <= kLastSDL3Named)
        return kSDL3FromSDL2[Sdl2Scancode - kFirstRenumbered];
    return 0;
}

SDL_Keycode KeycodeFromSDL2(std::uint32_t Sdl2Key)
{
    if (!(Sdl2Key & kScancodeMask))
        return Sdl2Key;
    const SDL_Scancode Scancode = ScancodeFromSDL2(static_cast<std::int32_t>(Sdl2Key & ~kScancodeMask));
    return Scancode ? (kScancodeMask | static_cast<SDL_Keycode>(Scancode)) : SDLK_UNKNOWN;
}

bool FromSDL2Event(const ::SDL_Event& In, SDL_Event& Out)
{
    // One conversion for both programs: through the desktop's own event.
    return ToSDL3Event(DesktopEventFromSDL2(In), Out);
}

std::string SDL_GetKeyName(SDL_Keycode Key)
{
    if (Key & kScancodeMask) {
        const SDL_Keycode Scancode = Key & ~kScancodeMask;
        if (Scancode >= static_cast<SDL_Keycode>(kFirstRenumbered)) {
            if (Scancode <= static_cast<SDL_Keycode>(kLastSDL3Named))
                return kSDL3Names[Scancode - kFirstRenumbered];
            return "";
        }
    }
    // Below the renumbered range both versions agree; SDL2 names from a static table (no
    // SDL_Init needed) and returns "" for scancodes it does not know.
    const char* Name = ::SDL_GetKeyName(static_cast<::SDL_Keycode>(Key));
    return Name ? Name : "";
}

SDL_Keycode SDL_GetKeyFromName(const std::string& Name)
{
    for (SDL_Scancode Scancode = kFirstRenumbered; Scancode <= kLastSDL3Named; ++Scancode)
        if (::strcasecmp(Name.c_str(), kSDL3Names[Scancode - kFirstRenumbered]) == 0)
            return kScancodeMask | static_cast<SDL_Keycode>(Scancode);
    const auto Key = static_cast<std::uint32_t>(::SDL_GetKeyFromName(Name.c_str()));
    // A name that SDL2 resolves to one of its renumbered keys is SDL2's own ("AudioPlay"),
    // which SDL3 does not know; SDL3's names of those keys were matched above.
    if ((Key & kScancodeMask) && (Key & ~kScancodeMask) >= static_cast<std::uint32_t>(kFirstRenumbered))
        return SDLK_UNKNOWN;
    return Key;
}

SDL_Keymod SDL_GetModState()
{
    return static_cast<SDL_Keymod>(::SDL_GetModState());
}

void SDL_SetModState(SDL_Keymod State)
{
    ::SDL_SetModState(static_cast<::SDL_Keymod>(State));
}

namespace {
std::atomic<TickSource> CurrentTickSource{nullptr};
}

std::uint64_t SDL_GetTicks()
{
    if (const TickSource Source = CurrentTickSource.load())
        return Source();
    return static_cast<std::uint64_t>(::SDL_GetTicks64());
}

void SetTickSource(TickSource Source)
{
    CurrentTickSource.store(Source);
}

namespace {
std::atomic<std::uint64_t (*)()> CurrentPerfCounter{nullptr};
std::atomic<std::uint64_t> CurrentPerfFrequency{1};
} // namespace

std::uint64_t SDL_GetPerformanceCounter()
{
    if (const auto Counter = CurrentPerfCounter.load())
        return Counter();
    return static_cast<std::uint64_t>(::SDL_GetPerformanceCounter());
}

std::uint64_t SDL_GetPerformanceFrequency()
{
    if (CurrentPerfCounter.load())
        return std::max<std::uint64_t>(1, CurrentPerfFrequency.load());
    return static_cast<std::uint64_t>(::SDL_GetPerformanceFrequency());
}

void SetPerformanceSource(PerformanceSource Source)
{
    CurrentPerfFrequency.store(Source.Frequency);
    CurrentPerfCounter.store(Source.Counter);
}

namespace {
bool HeldKeyState[SDL_SCANCODE_COUNT] = {};
bool bHeldKeysSet = false; // the test seam's keys stand in for the keyboard
} // namespace

const bool* SDL_GetKeyboardState(int* NumKeys)
{
    if (NumKeys)
        *NumKeys = SDL_SCANCODE_COUNT;
    if (bHeldKeysSet)
        return HeldKeyState;
    int Count = 0;
    const Uint8* Keys = ::SDL_GetKeyboardState(&Count);
    for (int I = 0; I < SDL_SCANCODE_COUNT; ++I)
        HeldKeyState[I] = Keys && I < Count && Keys[I] != 0;
    return HeldKeyState;
}

void SetHeldKeys(const std::vector<SDL_Scancode>& Keys)
{
    bHeldKeysSet = true;
    for (bool& Held : HeldKeyState)
        Held = false;
    for (const SDL_Scancode Key : Keys)
        if (Key >= 0 && Key < SDL_SCANCODE_COUNT)
            HeldKeyState[Key] = true;
}

void ClearHeldKeys()
{
    bHeldKeysSet = false;
}

} // namespace sdl_compat
