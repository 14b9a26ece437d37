#pragma once
// SDL's event queue behind the compat layer, with SDL3's event type numbers. SDL2 reports
// every window change as one SDL_WINDOWEVENT carrying a sub-event; SDL3 gives each of them
// an event type of its own, which is what callers above this layer compare against.

#include <string>

#include "platform/sdl_compat_keys.h" // SDL_EventType and the key and mouse event types

namespace sdl_compat {

// ----
// [Event types (SDL3's numbers)]
// ----
inline constexpr SDL_EventType SDL_EVENT_QUIT = 0x100;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_SHOWN = 0x202;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_HIDDEN = 0x203;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_EXPOSED = 0x204;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_MOVED = 0x205;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_RESIZED = 0x206;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED = 0x207;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_MINIMIZED = 0x209;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_MAXIMIZED = 0x20A;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_RESTORED = 0x20B;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_MOUSE_ENTER = 0x20C;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_MOUSE_LEAVE = 0x20D;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_FOCUS_GAINED = 0x20E;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_FOCUS_LOST = 0x20F;
inline constexpr SDL_EventType SDL_EVENT_WINDOW_CLOSE_REQUESTED = 0x210;
// Types this layer has no SDL3 number for come out as 0, which SDL3 never sends.
inline constexpr SDL_EventType kUnmappedEventType = 0;

// Starts SDL's event queue alone (no video), enough to push and poll events. False with a
// reason when SDL cannot start it. Each successful call is matched by one ShutdownEvents.
bool InitEvents(std::string* Error = nullptr);
void ShutdownEvents();

// The SDL3 event type of an SDL2 event: SDL_QUIT is SDL_EVENT_QUIT, a window event is the
// type of its sub-event (SDL_WINDOWEVENT_CLOSE is SDL_EVENT_WINDOW_CLOSE_REQUESTED), keys and
// mouse as FromSDL2Event gives them; kUnmappedEventType for anything else.
SDL_EventType EventTypeFromSDL2(const ::SDL_Event& Event);

// Takes the next pending event off SDL's queue without waiting. Raw receives the SDL2 event
// for readers of its details (FromSDL2Event), Type its SDL3 event type. False when the
// queue is empty.
bool PollEvent(::SDL_Event& Raw, SDL_EventType& Type);

// Waits up to Milliseconds for the next event (0 polls); as PollEvent otherwise. False when
// none arrived in time.
bool WaitEventTimeout(::SDL_Event& Raw, SDL_EventType& Type, int Milliseconds);

// Waits up to Milliseconds (0 polls) for the next event and gives it in SDL3's shape; for
// programs that never see SDL2's own event. True when an event arrived; Converted says
// whether it has an SDL3 form (Out is untouched otherwise). Text input is copied into
// storage of the calling thread, valid until its next call.
bool WaitConvertedEvent(SDL_Event& Out, bool& Converted, int Milliseconds);

// Any SDL2 event in SDL3's shape: the quit event, window events (with their two data
// values), text input (Out.text.text points into Raw) and what FromSDL2Event converts.
// False, with Out untouched, for events this layer has no SDL3 number for.
bool ConvertEvent(const ::SDL_Event& Raw, SDL_Event& Out);

} // namespace sdl_compat
