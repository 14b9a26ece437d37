// The window event bus: filtering, tokens, removal and nesting during delivery, queued events,
// names, the trace line, transactions, and delivery through the application object.
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "shell/desktop_tarvik.h"
#include "ui/window_events.h"

namespace {

// A listener whose callback records "<name>:<type>" and then runs an optional action.
struct Probe
{
    std::string Name;
    // Points to the fixture's list, which the probes of a test share, so the order between
    // listeners can be checked as well as what each one got.
    std::vector<std::string>* Seen = nullptr;
    // Runs after the entry is written, so whatever it emits is listed behind this listener's own
    // entry.
    std::function<void(const WindowEvent&)> Then;
};

// The cast is unchecked, so a subscription that uses Record must pass the address of a Probe that
// lives as long as events can arrive.
void Record(void* UserData, const WindowEvent& Event)
{
    auto* Self = static_cast<Probe*>(UserData);
    Self->Seen->push_back(Self->Name + ":" + WindowEventTypeName(Event.Type));
    if (Self->Then)
        Self->Then(Event);
}

WindowEvent Make(WindowEventType Type, std::uint64_t WindowID = 4)
{
    WindowEvent Event;
    Event.WindowID = WindowID;
    Event.Type = Type;
    return Event;
}

class events : public testing::Test
{
protected:
    // Returns a reference whose address the tests hand over as UserData.
    Probe& Add(const std::string& Name)
    {
        Probes.push_back(std::make_unique<Probe>());
        Probes.back()->Name = Name;
        Probes.back()->Seen = &Seen;
        return *Probes.back();
    }

    WindowEventDispatcher Dispatcher;
    std::vector<std::string> Seen;
    // Each probe is allocated on its own: the vector may grow after a probe has been subscribed,
    // and its address must not change then.
    std::vector<std::unique_ptr<Probe>> Probes;
};

TEST_F(events, MasksTokensAndSubscribeAll)
{
    // A refused subscription returns 0 and uses up no token, since the first real one below still
    // gets 1.
    EXPECT_EQ(Dispatcher.Subscribe(WindowEventType::Moved, nullptr, nullptr), 0u) << "no callback";
    EXPECT_EQ(Dispatcher.SubscribeAll(nullptr, nullptr), 0u);
    const Subscription First = Dispatcher.Subscribe(WindowEventType::Moved, &Add("moves"), Record);
    const Subscription Second = Dispatcher.SubscribeAll(&Add("all"), Record);
    EXPECT_EQ(First, 1u) << "tokens start at 1";
    EXPECT_EQ(Second, 2u);
    Dispatcher.Emit(Make(WindowEventType::Resized));
    Dispatcher.Emit(Make(WindowEventType::Moved));
    Dispatcher.Emit(Make(WindowEventType::StateChanged));
    // For one event the listeners run in the order in which they subscribed; the typed one sees
    // Moved and nothing else.
    EXPECT_EQ(Seen, (std::vector<std::string>{"all:Resized", "moves:Moved", "all:Moved", "all:StateChanged"}));

    Dispatcher.Unsubscribe(First);
    // A token nobody holds is ignored.
    Dispatcher.Unsubscribe(12345);
    EXPECT_EQ(Dispatcher.Subscribe(WindowEventType::Moved, &Add("again"), Record), 3u) << "never reused";
}

TEST_F(events, UnsubscribingInsideACallback)
{
    Subscription Later = 0;
    Probe& Dropper = Add("a");
    Dispatcher.SubscribeAll(&Dropper, Record);
    Dispatcher.SubscribeAll(&Add("b"), Record);
    Later = Dispatcher.SubscribeAll(&Add("c"), Record);
    // "a" drops "c" (not reached yet) on the first event, and itself on the second.
    const Subscription Self = 1;
    int Calls = 0;
    // On Shown the counter becomes 1 and "c" is dropped before its turn, so it never appears in
    // the list. On Hidden it becomes 2 and "a" drops itself while its callback is running; "b"
    // must still be reached in that same walk.
    Dropper.Then = [&](const WindowEvent&) { Dispatcher.Unsubscribe(++Calls == 1 ? Later : Self); };
    Dispatcher.Emit(Make(WindowEventType::Shown));
    Dispatcher.Emit(Make(WindowEventType::Hidden));
    Dispatcher.Emit(Make(WindowEventType::Moved));
    EXPECT_EQ(Seen, (std::vector<std::string>{"a:Shown", "b:Shown", "a:Hidden", "b:Hidden", "b:Moved"}));
}

TEST_F(events, NestedEmitThatUnsubscribesKeepsTheOuterWalk)
{
    Probe& Outer = Add("outer");
    Probe& Nested = Add("nested");
    Dispatcher.SubscribeAll(&Outer, Record);
    const Subscription NestedToken = Dispatcher.Subscribe(WindowEventType::Focused, &Nested, Record);
    Dispatcher.SubscribeAll(&Add("tail"), Record);
    // On Shown, "outer" emits Focused; during that, "nested" unsubscribes itself and a new
    // listener subscribes. The outer Shown walk must go on to "tail" exactly once.
    Outer.Then = [&](const WindowEvent& Event) {
        // Without this check "outer" would answer the nested Focused with another Focused, and so
        // on without end.
        if (Event.Type == WindowEventType::Shown)
            Dispatcher.Emit(Make(WindowEventType::Focused));
    };
    Nested.Then = [&](const WindowEvent&) {
        Dispatcher.Unsubscribe(NestedToken);
        Dispatcher.SubscribeAll(&Add("new"), Record);
    };
    Dispatcher.Emit(Make(WindowEventType::Shown));
    // Focused is delivered in full inside the callback of "outer", so its three entries come
    // before "tail:Shown". "new" subscribed during the nested walk and gets neither of the two
    // events.
    EXPECT_EQ(Seen, (std::vector<std::string>{"outer:Shown", "outer:Focused", "nested:Focused", "tail:Focused",
                                              "tail:Shown"}));
    Seen.clear();
    Dispatcher.Emit(Make(WindowEventType::Focused));
    // The removal and the late subscription both hold from the next emit on: "nested" is gone and
    // "new" runs last.
    EXPECT_EQ(Seen, (std::vector<std::string>{"outer:Focused", "tail:Focused", "new:Focused"}));
}

TEST_F(events, PostsMadeDuringDispatchPendingWaitForTheNextCall)
{
    Probe& Poster = Add("p");
    Dispatcher.SubscribeAll(&Poster, Record);
    Poster.Then = [&](const WindowEvent& Event) {
        // Only Moved leads to a new post; a post for each event would keep the queue filled
        // forever.
        if (Event.Type == WindowEventType::Moved)
            Dispatcher.Post(Make(WindowEventType::Resized));
    };
    Dispatcher.Post(Make(WindowEventType::Moved));
    Dispatcher.Post(Make(WindowEventType::Shown));
    EXPECT_TRUE(Seen.empty()) << "posting delivers nothing";
    Dispatcher.DispatchPending();
    EXPECT_EQ(Seen, (std::vector<std::string>{"p:Moved", "p:Shown"}));
    Dispatcher.DispatchPending();
    // The first call delivered just what was queued when it began. Resized, posted during that
    // call, arrives in the second, and the third finds nothing.
    EXPECT_EQ(Seen, (std::vector<std::string>{"p:Moved", "p:Shown", "p:Resized"}));
    Dispatcher.DispatchPending();
    EXPECT_EQ(Seen.size(), 3u);
}

TEST_F(events, TypeNames)
{
    // 24 is the last value with a name; 25 and 255 lie beyond it and must give "Unknown" and not a
    // bad pointer.
    const std::pair<int, const char*> Names[] = {
        {0, "Created"}, {8, "Moved"}, {10, "GeometryChanged"}, {17, "AlwaysOnTopChanged"}, {24, "StateChanged"},
        {25, "Unknown"}, {255, "Unknown"},
    };
    for (const auto& [Value, Name] : Names)
        EXPECT_STREQ(WindowEventTypeName(WindowEventType(Value)), Name) << Value;
}

TEST_F(events, DefaultEvent)
{
    const WindowEvent Event;
    EXPECT_EQ(Event.WindowID, 0u);
    // The workspaces start at -1, so an event that leaves them unset differs from one that names
    // workspace 0.
    EXPECT_EQ(Event.OldWorkspace, -1);
    EXPECT_EQ(Event.NewWorkspace, -1);
    EXPECT_FALSE(Event.OldValue || Event.NewValue);
    EXPECT_EQ(Event.NewGeometry.Y2, 0.0);
}

TEST_F(events, TraceWritesOneLinePerEvent)
{
    EXPECT_FALSE(Dispatcher.IsTraceEnabled());
    Dispatcher.SetTraceEnabled(true);
    EXPECT_TRUE(Dispatcher.IsTraceEnabled());
    // Nobody is subscribed here, so the trace lines come from Emit itself and need no listener.
    testing::internal::CaptureStderr();
    Dispatcher.Emit(Make(WindowEventType::Shown, 42));
    Dispatcher.Emit(Make(WindowEventType(30), 7));
    Dispatcher.SetTraceEnabled(false);
    // Emitted while stderr is still captured, so a trace that went on after being switched off
    // would add a third line.
    Dispatcher.Emit(Make(WindowEventType::Hidden, 42));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Window event Shown window=42\nWindow event Unknown window=7\n");
}

TEST_F(events, TransactionEmitsOnceForOneChange)
{
    std::vector<WindowEvent> Got;
    // A lambda without captures converts to a plain function pointer, so the list is passed
    // through UserData. Whole events are copied to let the timestamp be checked later.
    Dispatcher.SubscribeAll(&Got, [](void* UserData, const WindowEvent& Event) {
        static_cast<std::vector<WindowEvent>*>(UserData)->push_back(Event);
    });
    WindowTransaction Transaction(Dispatcher, 77);
    Transaction.Commit(5);
    EXPECT_TRUE(Got.empty()) << "nothing changed";
    // Two marks still make one event. Commit(10) sends it and clears the mark, so Commit(11) sends
    // nothing until MarkChanged is called again.
    Transaction.MarkChanged();
    Transaction.MarkChanged();
    Transaction.Commit(10);
    Transaction.Commit(11);
    ASSERT_EQ(Got.size(), 1u);
    EXPECT_EQ(Got[0].Type, WindowEventType::StateChanged);
    EXPECT_EQ(Got[0].WindowID, 77u);
    EXPECT_EQ(Got[0].TimestampMs, 10u);
    Transaction.MarkChanged();
    Transaction.Commit(12);
    EXPECT_EQ(Got.size(), 2u);
}

TEST_F(events, ApplicationForwardsToItsDispatcher)
{
    DesktopTarvik App;
    App.GetWindowEventDispatcher().Subscribe(WindowEventType::TitleChanged, &Add("app"), Record);
    WindowEvent Event = Make(WindowEventType::TitleChanged, 3);
    Event.NewTitle = "T";
    // Called through the base type, as code that knows only Tarvik would do it; the event must
    // still reach the dispatcher of the derived object.
    static_cast<Tarvik&>(App).EmitWindowEvent(Event);
    EXPECT_EQ(Seen, (std::vector<std::string>{"app:TitleChanged"}));
}

} // namespace
