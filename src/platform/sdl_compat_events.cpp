#include "platform/sdl_compat_events.h"

#include <SDL.h>

namespace sdl_compat {
namespace {

struct WindowEventType
{
    Uint8 Sdl2;
    SDL_EventType Sdl3;
};

// SDL2's window sub-events and the SDL3 event type each became. SDL2's SIZE_CHANGED fires
// for every size change, SDL3's PIXEL_SIZE_CHANGED for changes of the drawable; SDL2's
// TAKE_FOCUS, HIT_TEST, ICCPROF_CHANGED and DISPLAY_CHANGED stay unmapped.
constexpr WindowEventType kWindowEventTypes[] = {
    {SDL_WINDOWEVENT_SHOWN, SDL_EVENT_WINDOW_SHOWN},
    {SDL_WINDOWEVENT_HIDDEN, SDL_EVENT_WINDOW_HIDDEN},
    {SDL_WINDOWEVENT_EXPOSED, SDL_EVENT_WINDOW_EXPOSED},
    {SDL_WINDOWEVENT_MOVED, SDL_EVENT_WINDOW_MOVED},
    {SDL_WINDOWEVENT_RESIZED, SDL_EVENT_WINDOW_RESIZED},
    {SDL_WINDOWEVENT_SIZE_CHANGED, SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED},
    {SDL_WINDOWEVENT_MINIMIZED, SDL_EVENT_WINDOW_MINIMIZED},
    {SDL_WINDOWEVENT_MAXIMIZED, SDL_EVENT_WINDOW_MAXIMIZED},
    {SDL_WINDOWEVENT_RESTORED, SDL_EVENT_WINDOW_RESTORED},
    {SDL_WINDOWEVENT_ENTER, SDL_EVENT_WINDOW_MOUSE_ENTER},
    {SDL_WINDOWEVENT_LEAVE, SDL_EVENT_WINDOW_MOUSE_LEAVE},
    {SDL_WINDOWEVENT_FOCUS_GAINED, SDL_EVENT_WINDOW_FOCUS_GAINED},
    {SDL_WINDOWEVENT_FOCUS_LOST, SDL_EVENT_WINDOW_FOCUS_LOST},
    {SDL_WINDOWEVENT_CLOSE, SDL_EVENT_WINDOW_CLOSE_REQUESTED},
};

} // namespace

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
        for (const WindowEventType& Each : kWindowEventTypes)
            if (Each.Sdl2 == Event.window.event)
                return Each.Sdl3;
        return kUnmappedEventType;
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
    if (Converted && Out.type == SDL_EVENT_TEXT_INPUT) {
        TextStorage = Raw.text.text;
        Out.text.text = TextStorage.c_str();
    }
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
