// The window event dispatcher that the application owns: filtering by type, removal during
// delivery, queued events and type names.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ui/window_events.h"

namespace {

struct Listener
{
    std::string Name;
    std::vector<std::string>* Seen = nullptr;
    WindowEventDispatcher* Dispatcher = nullptr;
    // Token that Record unsubscribes at its next delivery; 0 means none, which works because valid
    // tokens are never 0.
    Subscription ToDrop = 0;
};

// Logs first and unsubscribes afterwards, so the drop happens while the dispatcher is still
// delivering that event. ToDrop is then zeroed, which limits the removal to one delivery.
void Record(void* UserData, const WindowEvent& Event)
{
    auto* Self = static_cast<Listener*>(UserData);
    Self->Seen->push_back(Self->Name + ":" + WindowEventTypeName(Event.Type));
    if (Self->ToDrop) {
        Self->Dispatcher->Unsubscribe(Self->ToDrop);
        Self->ToDrop = 0;
    }
}

WindowEvent Make(WindowEventType Type)
{
    WindowEvent Event;
    Event.WindowID = 4;
    Event.Type = Type;
    return Event;
}

TEST(window_events, TypeFilterAndUnsubscribeDuringDelivery)
{
    WindowEventDispatcher Dispatcher;
    std::vector<std::string> Seen;
    Listener Moves{"moves", &Seen, &Dispatcher}, All{"all", &Seen, &Dispatcher}, Late{"late", &Seen, &Dispatcher};
    EXPECT_EQ(Dispatcher.Subscribe(WindowEventType::Moved, &Moves, nullptr), 0u) << "no callback, no token";
    const Subscription MovesToken = Dispatcher.Subscribe(WindowEventType::Moved, &Moves, Record);
    const Subscription AllToken = Dispatcher.SubscribeAll(&All, Record);
    const Subscription LateToken = Dispatcher.SubscribeAll(&Late, Record);
    EXPECT_NE(MovesToken, 0u);
    EXPECT_LT(MovesToken, AllToken);

    Dispatcher.Emit(Make(WindowEventType::Resized));
    Dispatcher.Emit(Make(WindowEventType::Moved));
    // Only the unfiltered listeners hear Resized. For Moved the order is that of subscription,
    // whether or not a listener filters by type.
    EXPECT_EQ(Seen, (std::vector<std::string>{"all:Resized", "late:Resized", "moves:Moved", "all:Moved", "late:Moved"}));

    // "all" drops "late" while delivering; "late" gets nothing from then on.
    Seen.clear();
    All.ToDrop = LateToken;
    // "late" is already missing from this first event, so a removal takes effect within the
    // running delivery, not just from the next one.
    Dispatcher.Emit(Make(WindowEventType::Shown));
    Dispatcher.Emit(Make(WindowEventType::Hidden));
    EXPECT_EQ(Seen, (std::vector<std::string>{"all:Shown", "all:Hidden"}));

    Seen.clear();
    Dispatcher.Unsubscribe(AllToken);
    // A token that was never handed out is ignored, and "moves" stays subscribed.
    Dispatcher.Unsubscribe(12345);
    // Unlike Emit, which delivers before it returns, Post only queues the event until
    // DispatchPending runs.
    Dispatcher.Post(Make(WindowEventType::Moved));
    EXPECT_TRUE(Seen.empty()) << "posted events wait";
    Dispatcher.DispatchPending();
    EXPECT_EQ(Seen, (std::vector<std::string>{"moves:Moved"}));
}

TEST(window_events, TypeNames)
{
    EXPECT_STREQ(WindowEventTypeName(WindowEventType::GeometryChanged), "GeometryChanged");
    EXPECT_STREQ(WindowEventTypeName(WindowEventType::StateChanged), "StateChanged");
    // A value that matches no named type still yields a printable string.
    EXPECT_STREQ(WindowEventTypeName(WindowEventType(25)), "Unknown");
}

} // namespace
