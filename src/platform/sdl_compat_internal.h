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

// SDL keeps a thread's error text in storage it frees only for threads it started itself.
// Called on a thread before SDL may set or clear that text; the thread's storage is then
// released when the thread ends, so worker and sound threads leave nothing behind.
void ReleaseSdlStateAtThreadExit();

// SDL_ClearError, with the thread's storage released at its exit.
void ClearThreadError();

// The SDL3 event type an SDL2 window sub-event became; kUnmappedEventType for those SDL3 has
// no type for (sdl_compat_desktop_events.cpp holds the one table).
std::uint32_t WindowEventTypeFromSDL2(std::uint8_t Sdl2WindowEvent);

} // namespace sdl_compat
