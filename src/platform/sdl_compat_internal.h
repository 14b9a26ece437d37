#pragma once
// Shared by the sdl_compat sources; not part of the platform interface.

#include <cstdint>
#include <string>

namespace sdl_compat {

// Stores Text in *Error; a null Error (the caller does not want the text) is skipped.
inline void SetError(std::string* Error, const std::string& Text)
{
    if (Error)
        *Error = Text;
}

// The SDL3 event type an SDL2 window sub-event became; kUnmappedEventType for those SDL3 has
// no type for (sdl_compat_desktop_events.cpp holds the one table).
std::uint32_t WindowEventTypeFromSDL2(std::uint8_t Sdl2WindowEvent);

} // namespace sdl_compat
