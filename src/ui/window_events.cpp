/*
 * Delivers window events to subscribed callbacks, at once through Emit or later through Post and
 * DispatchPending, which itself calls Emit. Each listener holds a 64-bit mask with one bit per
 * event type. Removal takes two steps, marking and then compacting, so that the list never shrinks
 * under a running emission.
 */
#include "ui/window_events.h"

#include <algorithm>
#include <cstdio>

namespace {

// Indexed by the enum's numeric value, so the order must match WindowEventType; a new type needs
// its name at the same position.
constexpr const char* kTypeNames[] = {
    "Created",        "Destroyed",     "Focused",       "Blurred",        "Activated",
    "Deactivated",    "Shown",         "Hidden",        "Moved",          "Resized",
    "GeometryChanged", "WorkspaceChanged", "TitleChanged", "IconChanged",  "Minimized",
    "Restored",       "Maximized",     "AlwaysOnTopChanged", "OpacityChanged", "ZOrderChanged",
    "ParentChanged",  "ModalChanged",  "CloseRequested", "Closing",       "StateChanged",
};

} // namespace

const char* WindowEventTypeName(WindowEventType Type)
{
    const size_t Index = size_t(Type);
    return Index < std::size(kTypeNames) ? kTypeNames[Index] : "Unknown";
}

Subscription WindowEventDispatcher::Add(std::uint64_t Mask, void* UserData, WindowEventCallback Callback)
{
    if (!Callback)
        return 0;
    // Counts up from 1 and is never reset, so 0 stays free to mean failure and an old token does
    // not match a later listener.
    const Subscription Token = NextToken++;
    Listeners.push_back(Listener{Token, Mask, UserData, Callback, true});
    return Token;
}

Subscription WindowEventDispatcher::Subscribe(WindowEventType Type, void* UserData, WindowEventCallback Callback)
{
    // Types above 63 have no mask bit and could never be delivered.
    if (unsigned(Type) >= 64)
        return 0;
    // The 1 is widened first, as shifting a plain int by 32 or more is undefined. Resized (9)
    // gives mask 0x200.
    return Add(std::uint64_t(1) << unsigned(Type), UserData, Callback);
}

Subscription WindowEventDispatcher::SubscribeAll(void* UserData, WindowEventCallback Callback)
{
    return Add(~std::uint64_t(0), UserData, Callback);
}

void WindowEventDispatcher::Unsubscribe(Subscription Token)
{
    for (Listener& Entry : Listeners) {
        if (Entry.Token == Token && Entry.Active) {
            // Marked rather than erased: a running Emit walks by index and skips the entry if it
            // has not reached it yet. Unknown tokens, 0 included, match nothing.
            Entry.Active = false;
            break;
        }
    }
    Compact();
}

void WindowEventDispatcher::Emit(const WindowEvent& Event)
{
    if (TraceEnabled)
        std::fprintf(stderr, "Window event %s window=%lu\n", WindowEventTypeName(Event.Type),
                     static_cast<unsigned long>(Event.WindowID));
    Dispatching = true;
    ++DispatchDepth;
    // By index over the listeners present now: callbacks may append (not called for this
    // event), and compaction cannot run while any emission is in progress.
    const size_t Count = Listeners.size();
    const unsigned Bit = unsigned(Event.Type);
    for (size_t i = 0; i < Count; ++i) {
        // A copy, since a callback that subscribes may reallocate Listeners.
        const Listener Entry = Listeners[i];
        if (Entry.Active && Entry.Callback && Bit < 64 && ((Entry.Mask >> Bit) & 1u))
            Entry.Callback(Entry.UserData, Event);
    }
    --DispatchDepth;
    // After a nested emission the depth is still 1 or more, so the flag stays set and Compact
    // returns without erasing.
    Dispatching = DispatchDepth > 0;
    Compact();
}

void WindowEventDispatcher::Post(WindowEvent Event)
{
    Pending.push_back(std::move(Event));
}

void WindowEventDispatcher::DispatchPending()
{
    std::vector<WindowEvent> Due;
    // Events posted by callbacks land in the emptied Pending and wait for the next call, so this
    // loop is finite and its iterators stay valid. Listeners are those present at dispatch, not at
    // posting.
    Due.swap(Pending);
    for (const WindowEvent& Event : Due)
        Emit(Event);
}

void WindowEventDispatcher::Compact()
{
    if (Dispatching || DispatchDepth > 0)
        return;
    Listeners.erase(std::remove_if(Listeners.begin(), Listeners.end(), [](const Listener& Entry) { return !Entry.Active; }),
                    Listeners.end());
}

void WindowTransaction::Commit(std::uint64_t TimestampMs)
{
    if (!Changed)
        return;
    // Geometry, titles and values keep their defaults, so listeners learn that the window changed
    // but not what changed.
    WindowEvent Event;
    Event.WindowID = WindowID;
    Event.Type = WindowEventType::StateChanged;
    Event.TimestampMs = TimestampMs;
    Dispatcher.Emit(Event);
    Changed = false;
}
