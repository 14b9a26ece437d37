#pragma once
// Window events: changes of top-level windows announced to plain-callback subscribers. The
// application owns one WindowEventDispatcher; window setters reach it through
// Tarvik::EmitWindowEvent. GUI thread only; callbacks may emit, post, subscribe and
// unsubscribe again.

#include <cstdint>
#include <string>
#include <vector>

enum class WindowEventType : std::uint8_t
{
    Created = 0,
    Destroyed = 1,
    Focused = 2,
    Blurred = 3,
    Activated = 4,
    Deactivated = 5,
    Shown = 6,
    Hidden = 7,
    Moved = 8,
    Resized = 9,
    GeometryChanged = 10,
    WorkspaceChanged = 11,
    TitleChanged = 12,
    IconChanged = 13,
    Minimized = 14,
    Restored = 15,
    Maximized = 16,
    AlwaysOnTopChanged = 17,
    OpacityChanged = 18,
    ZOrderChanged = 19,
    ParentChanged = 20,
    ModalChanged = 21,
    CloseRequested = 22,
    Closing = 23,
    StateChanged = 24,
};

// "Unknown" for values above 24.
const char* WindowEventTypeName(WindowEventType Type);

struct WindowEventGeometry
{
    double X1 = 0.0, Y1 = 0.0, X2 = 0.0, Y2 = 0.0;
};

struct WindowEvent
{
    std::uint64_t WindowID = 0;
    WindowEventType Type = WindowEventType::Created;
    std::uint64_t TimestampMs = 0;
    WindowEventGeometry OldGeometry;
    WindowEventGeometry NewGeometry;
    bool OldValue = false;
    bool NewValue = false;
    int OldWorkspace = -1;
    int NewWorkspace = -1;
    std::string OldTitle;
    std::string NewTitle;
};

using WindowEventCallback = void (*)(void* UserData, const WindowEvent& Event);
// 0 means no subscription was made.
using Subscription = std::uint64_t;

class WindowEventDispatcher
{
public:
    // Token 0 when Callback is null.
    Subscription Subscribe(WindowEventType Type, void* UserData, WindowEventCallback Callback);
    Subscription SubscribeAll(void* UserData, WindowEventCallback Callback);
    void Unsubscribe(Subscription Token);

    // Delivers now to the listeners present when the emission begins, in subscription order.
    void Emit(const WindowEvent& Event);
    // Queues for DispatchPending.
    void Post(WindowEvent Event);
    void DispatchPending();

    void SetTraceEnabled(bool bEnabled) { TraceEnabled = bEnabled; }
    bool IsTraceEnabled() const { return TraceEnabled; }

private:
    struct Listener
    {
        Subscription Token = 0;
        std::uint64_t Mask = 0;
        void* UserData = nullptr;
        WindowEventCallback Callback = nullptr;
        bool Active = true;
    };

    Subscription Add(std::uint64_t Mask, void* UserData, WindowEventCallback Callback);
    void Compact();

    std::vector<Listener> Listeners;
    std::vector<WindowEvent> Pending;
    Subscription NextToken = 1;
    bool Dispatching = false;
    bool TraceEnabled = false;
    // Nested emissions; compaction waits until the outermost one ends.
    int DispatchDepth = 0;
};

// Groups several changes of one window into one StateChanged event.
class WindowTransaction
{
public:
    WindowTransaction(WindowEventDispatcher& Dispatcher, unsigned long WindowID)
        : Dispatcher(Dispatcher), WindowID(WindowID)
    {
    }

    void MarkChanged() { Changed = true; }
    // Emits StateChanged at once when something changed since the last commit.
    void Commit(std::uint64_t TimestampMs);

private:
    WindowEventDispatcher& Dispatcher;
    std::uint64_t WindowID = 0;
    bool Changed = false;
};
