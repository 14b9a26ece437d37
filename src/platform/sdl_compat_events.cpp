/*
 * Takes events off SDL2's queue and restates them with SDL3's types and fields. PollEvent and
 * WaitEventTimeout hand out the raw event plus the type EventTypeFromSDL2 finds for it, while
 * WaitConvertedEvent passes the raw event on to ConvertEvent and hides it from the caller. Quit,
 * window and text input events are built here; the rest goes through FromSDL2Event.
 */
#include "platform/sdl_compat_events.h"

#include <SDL.h>

#include "platform/sdl_compat_internal.h"

namespace sdl_compat {

bool InitEvents(std::string* Error)
{
    if (SDL_InitSubSystem(SDL_INIT_EVENTS) != 0) {
        if (Error)
            *Error = std::string("cannot start SDL events: ") + SDL_GetError();
        return false;
    }
    return true;
}

void ShutdownEvents()
{
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

SDL_EventType EventTypeFromSDL2(const ::SDL_Event& Event)
{
    if (Event.type == ::SDL_QUIT)
        return SDL_EVENT_QUIT;
    if (Event.type == ::SDL_WINDOWEVENT) {
        return WindowEventTypeFromSDL2(Event.window.event);
    }
    SDL_Event Converted{};
    return FromSDL2Event(Event, Converted) ? Converted.type : kUnmappedEventType;
}

bool PollEvent(::SDL_Event& Raw, SDL_EventType& Type)
{
    if (SDL_PollEvent(&Raw) != 1)
        return false;
    Type = EventTypeFromSDL2(Raw);
    return true;
}

bool WaitEventTimeout(::SDL_Event& Raw, SDL_EventType& Type, int Milliseconds)
{
    // SDL2 takes a timeout of -1 as "wait forever", so negative values are raised to 0 and only
    // poll.
    if (SDL_WaitEventTimeout(&Raw, Milliseconds > 0 ? Milliseconds : 0) != 1)
        return false;
    Type = EventTypeFromSDL2(Raw);
    return true;
}

bool WaitConvertedEvent(SDL_Event& Out, bool& Converted, int Milliseconds)
{
    thread_local std::string TextStorage;
    ::SDL_Event Raw;
    SDL_EventType Type = 0;
    Converted = false;
    if (!WaitEventTimeout(Raw, Type, Milliseconds))
        return false;
    Converted = ConvertEvent(Raw, Out);
    // ConvertEvent leaves the text pointing into Raw, which dies when this function returns, so
    // the pointer is moved to a per-thread copy.
    if (Converted && Out.type == SDL_EVENT_TEXT_INPUT) {
        TextStorage = Raw.text.text;
        Out.text.text = TextStorage.c_str();
    }
    // Still true when Converted is false, so a caller can tell an event without an SDL3 form from
    // a timeout.
    return true;
}

bool ConvertEvent(const ::SDL_Event& Raw, SDL_Event& Out)
{
    if (Raw.type == ::SDL_QUIT) {
        Out = SDL_Event{};
        Out.type = SDL_EVENT_QUIT;
        return true;
    }
    if (Raw.type == ::SDL_WINDOWEVENT) {
        const SDL_EventType Type = EventTypeFromSDL2(Raw);
        if (Type == kUnmappedEventType)
            return false;
        SDL_WindowEvent Window{};
        Window.type = Type;
        // Milliseconds to nanoseconds, widened first: 5000 ms becomes 5,000,000,000, which 32 bits
        // cannot hold.
        Window.timestamp = std::uint64_t{Raw.window.timestamp} * 1000000u;
        Window.windowID = Raw.window.windowID;
        Window.data1 = Raw.window.data1;
        Window.data2 = Raw.window.data2;
        Out.window = Window;
        return true;
    }
    if (Raw.type == ::SDL_TEXTINPUT) {
        SDL_TextInputEvent Text{};
        Text.type = SDL_EVENT_TEXT_INPUT;
        Text.timestamp = std::uint64_t{Raw.text.timestamp} * 1000000u;
        Text.windowID = Raw.text.windowID;
        Text.text = Raw.text.text;
        Out.text = Text;
        return true;
    }
    return FromSDL2Event(Raw, Out);
}

} // namespace sdl_compat
