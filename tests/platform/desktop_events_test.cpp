// SDL2's queue read as the desktop's events: each kind with its fields in SDL3's numbering,
// the SDL3 shape the input actions take, and events of the program's own type posted from
// another thread.
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/sdl_compat_desktop_events.h"
#include "platform/sdl_compat_events.h"
#include "platform/sdl_compat_keys.h"

namespace {

namespace sc = sdl_compat;
using Kind = sc::DesktopEventKind;

// Starts SDL's events for each test and empties the queue, so that a test reads back only what it
// queued itself. The builder functions below make raw SDL2 events; no real window or device is
// needed.
class desktop_events : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string Error;
        ASSERT_TRUE(sc::InitEvents(&Error)) << Error;
        // Set only after the start succeeded. GoogleTest still calls TearDown after a fatal
        // failure in SetUp, and the flag keeps it from stopping events that never started.
        bStarted = true;
        ::SDL_Event Drain;
        // Anything already queued would come out ahead of a test's own events, and the cases are
        // matched by position.
        while (SDL_PollEvent(&Drain)) {
        }
    }
    void TearDown() override
    {
        if (bStarted)
            sc::ShutdownEvents();
    }
    bool bStarted = false;
};

::SDL_Event Sdl2Key(Uint32 Type, SDL_Keycode Sym, SDL_Scancode Scancode, Uint16 Mod, Uint8 Repeat)
{
    ::SDL_Event Event{};
    Event.type = Type;
    // The builders share this made-up window ID, so that a case can tell a copied ID from a
    // default one.
    Event.key.windowID = 7;
    // Derived from the type so that a press and its state cannot disagree.
    Event.key.state = Type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    Event.key.repeat = Repeat;
    Event.key.keysym.sym = Sym;
    Event.key.keysym.scancode = Scancode;
    Event.key.keysym.mod = Mod;
    return Event;
}

::SDL_Event Sdl2Window(Uint8 Change, Sint32 Data1 = 0, Sint32 Data2 = 0)
{
    ::SDL_Event Event{};
    Event.type = SDL_WINDOWEVENT;
    Event.window.windowID = 7;
    Event.window.event = Change;
    Event.window.data1 = Data1;
    Event.window.data2 = Data2;
    return Event;
}

::SDL_Event Sdl2Motion()
{
    ::SDL_Event Event{};
    Event.type = SDL_MOUSEMOTION;
    Event.motion.windowID = 7;
    Event.motion.which = 2;
    // Two buttons that are not neighbours in the mask: left is 0x1 and X1 is 0x8, together 0x9.
    Event.motion.state = SDL_BUTTON_LMASK | SDL_BUTTON_X1MASK;
    Event.motion.x = 10;
    Event.motion.y = 20;
    Event.motion.xrel = -3;
    Event.motion.yrel = 4;
    return Event;
}

::SDL_Event Sdl2Button(Uint32 Type, Uint8 Button, Uint8 Clicks)
{
    ::SDL_Event Event{};
    Event.type = Type;
    Event.button.windowID = 7;
    Event.button.which = 2;
    Event.button.button = Button;
    Event.button.state = Type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    Event.button.clicks = Clicks;
    Event.button.x = 31;
    Event.button.y = 42;
    return Event;
}

::SDL_Event Sdl2Wheel(Uint32 Direction)
{
    ::SDL_Event Event{};
    Event.type = SDL_MOUSEWHEEL;
    Event.wheel.windowID = 7;
    Event.wheel.which = 2;
    Event.wheel.x = 1;
    Event.wheel.y = -2;
    // The precise amounts differ from the whole steps (1.5 against 1, -2.25 against -2), so taking
    // one for the other shows up.
    Event.wheel.preciseX = 1.5f;
    Event.wheel.preciseY = -2.25f;
    Event.wheel.direction = Direction;
    Event.wheel.mouseX = 5;
    Event.wheel.mouseY = 9;
    return Event;
}

::SDL_Event Sdl2Typed(Uint32 Type)
{
    ::SDL_Event Event{};
    // Everything but the type stays zero; callers fill in the fields their kind needs.
    Event.type = Type;
    return Event;
}

// The fields of a desktop event that a case looks at; the rest stay at their defaults.
std::string Describe(const sc::DesktopEvent& E)
{
    // Putting the fields in one string lets a single comparison cover them and shows the whole
    // event on a mismatch. UserType and TimeMs are not in it and are checked separately by the
    // tests that need them.
    char Text[512];
    std::snprintf(Text, sizeof Text,
                  "kind %d window %u key %u/%d/%u/%d pointer %u %d,%d rel %d,%d held %u button %d clicks %d "
                  "wheel %d,%d %.2f,%.2f flipped %d controller %d axis %d value %d button %d data %d,%d text '%s'",
                  int(E.Kind), E.WindowId, E.Key.Code, E.Key.Scancode, E.Key.Mods, int(E.Key.bRepeat),
                  E.Pointer.Device, E.Pointer.X, E.Pointer.Y, E.Pointer.RelX, E.Pointer.RelY, E.Pointer.HeldButtons,
                  E.Pointer.Button, E.Pointer.Clicks, E.Wheel.StepsX, E.Wheel.StepsY, double(E.Wheel.PreciseX),
                  double(E.Wheel.PreciseY), int(E.Wheel.bFlipped), E.Controller.Device, E.Controller.Axis,
                  E.Controller.Value, E.Controller.Button, E.Data1, E.Data2, E.Text.c_str());
    return Text;
}

TEST_F(desktop_events, QueuedEventsArriveWithTheirFieldsInSDL3Numbering)
{
    // Pairs a raw event with the desktop event expected from it.
    struct Case
    {
        const char* Name;
        ::SDL_Event Raw;
        sc::DesktopEvent Want;
    };
    std::vector<Case> Cases;
    // Fill starts from a default event and sets only what the conversion should set. A field
    // filled by mistake therefore fails the case too, provided Describe prints it. The auto
    // parameter accepts a different lambda for each case.
    const auto Add = [&](const char* Name, const ::SDL_Event& Raw, auto Fill) {
        sc::DesktopEvent Want;
        Fill(Want);
        Cases.push_back({Name, Raw, Want});
    };

    // SDL2's AudioPlay is SDL3's MediaPlay, renumbered.
    Add("media key repeat", Sdl2Key(SDL_KEYDOWN, SDLK_AUDIOPLAY, SDL_SCANCODE_AUDIOPLAY, KMOD_LCTRL, 1), [](auto& E) {
        E.Kind = Kind::KeyDown;
        E.WindowId = 7;
        // SDL2 numbers this scancode 261 and SDL3 262. The key code is built from the scancode, so
        // it changes as well.
        E.Key = {sc::SDLK_MEDIA_PLAY, 262, sc::SDL_KMOD_LCTRL, true};
    });
    Add("letter release", Sdl2Key(SDL_KEYUP, SDLK_a, SDL_SCANCODE_A, KMOD_RSHIFT, 0), [](auto& E) {
        E.Kind = Kind::KeyUp;
        E.WindowId = 7;
        // Letters have the same scancode in both versions, so 4 passes through unchanged.
        E.Key = {sc::SDLK_A, 4, sc::SDL_KMOD_RSHIFT, false};
    });
    // A key SDL3 no longer has is unknown, not another key.
    Add("dropped key", Sdl2Key(SDL_KEYDOWN, SDLK_CALCULATOR, SDL_SCANCODE_CALCULATOR, KMOD_NONE, 0), [](auto& E) {
        E.Kind = Kind::KeyDown;
        E.WindowId = 7;
        // The press itself is still delivered, with its window; only the key's code and scancode
        // are cleared.
        E.Key = {sc::SDLK_UNKNOWN, 0, 0, false};
    });
    ::SDL_Event Text = Sdl2Typed(SDL_TEXTINPUT);
    Text.text.windowID = 7;
    // The accented letter takes two bytes in UTF-8, so this is five bytes plus the terminator,
    // well within SDL2's fixed text array.
    std::strcpy(Text.text.text, "Caf\xC3\xA9");
    Add("text", Text, [](auto& E) {
        E.Kind = Kind::TextInput;
        E.WindowId = 7;
        E.Text = "Caf\xC3\xA9";
    });
    Add("motion", Sdl2Motion(), [](auto& E) {
        E.Kind = Kind::MouseMotion;
        E.WindowId = 7;
        E.Pointer.Device = 2;
        E.Pointer.X = 10, E.Pointer.Y = 20, E.Pointer.RelX = -3, E.Pointer.RelY = 4;
        // The same bits as in Sdl2Motion: the mask of held buttons needs no renumbering.
        E.Pointer.HeldButtons = 0x1 | 0x8;
    });
    Add("right double press", Sdl2Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 2), [](auto& E) {
        E.Kind = Kind::MouseButtonDown;
        E.WindowId = 7;
        E.Pointer.Device = 2;
        E.Pointer.X = 31, E.Pointer.Y = 42;
        E.Pointer.Button = sc::kMouseButtonRight;
        // The click count comes from SDL's event and is passed on, not worked out from earlier
        // presses.
        E.Pointer.Clicks = 2;
    });
    Add("side release", Sdl2Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 1), [](auto& E) {
        E.Kind = Kind::MouseButtonUp;
        E.WindowId = 7;
        E.Pointer.Device = 2;
        E.Pointer.X = 31, E.Pointer.Y = 42;
        E.Pointer.Button = sc::kMouseButtonX2;
        E.Pointer.Clicks = 1;
    });
    // The amounts come as the device gave them; the reader turns a flipped device back.
    Add("flipped wheel", Sdl2Wheel(SDL_MOUSEWHEEL_FLIPPED), [](auto& E) {
        E.Kind = Kind::MouseWheel;
        E.WindowId = 7;
        E.Pointer.Device = 2;
        E.Pointer.X = 5, E.Pointer.Y = 9;
        E.Wheel = {1, -2, 1.5f, -2.25f, true};
    });
    Add("drawable resize", Sdl2Window(SDL_WINDOWEVENT_SIZE_CHANGED, 200, 100), [](auto& E) {
        E.Kind = Kind::WindowPixelSizeChanged;
        E.WindowId = 7;
        E.Data1 = 200, E.Data2 = 100;
    });
    Add("move", Sdl2Window(SDL_WINDOWEVENT_MOVED, -40, 30), [](auto& E) {
        E.Kind = Kind::WindowMoved;
        E.WindowId = 7;
        // Positions are signed: a window can lie left of the desktop's origin.
        E.Data1 = -40, E.Data2 = 30;
    });
    Add("close", Sdl2Window(SDL_WINDOWEVENT_CLOSE), [](auto& E) {
        E.Kind = Kind::WindowCloseRequested;
        E.WindowId = 7;
    });
    // Kind keeps its default because nothing matches, but the window ID is still filled in.
    Add("window change without an SDL3 type", Sdl2Window(SDL_WINDOWEVENT_HIT_TEST), [](auto& E) { E.WindowId = 7; });
    ::SDL_Event Display = Sdl2Typed(SDL_DISPLAYEVENT);
    Display.display.event = SDL_DISPLAYEVENT_CONNECTED;
    Add("display", Display, [](auto& E) { E.Kind = Kind::DisplayChanged; });
    ::SDL_Event Axis = Sdl2Typed(SDL_CONTROLLERAXISMOTION);
    Axis.caxis.which = 3;
    Axis.caxis.axis = SDL_CONTROLLER_AXIS_LEFTY;
    // The lowest 16-bit value. Its negation, 32768, does not fit in 16 bits, so the full range
    // must come through with its sign.
    Axis.caxis.value = -32768;
    Add("controller axis", Axis, [](auto& E) {
        E.Kind = Kind::ControllerAxis;
        E.Controller.Device = 3;
        E.Controller.Axis = 1;
        E.Controller.Value = -32768;
    });
    ::SDL_Event Pad = Sdl2Typed(SDL_CONTROLLERBUTTONUP);
    Pad.cbutton.which = 3;
    Pad.cbutton.button = SDL_CONTROLLER_BUTTON_START;
    Add("controller button", Pad, [](auto& E) {
        E.Kind = Kind::ControllerButtonUp;
        E.Controller.Device = 3;
        E.Controller.Button = SDL_CONTROLLER_BUTTON_START;
    });
    ::SDL_Event Added = Sdl2Typed(SDL_CONTROLLERDEVICEADDED);
    // For this event SDL2 gives a device index, while the axis and button events carry an instance
    // ID. The test expects the number to be handed on as it is.
    Added.cdevice.which = 1;
    Add("controller plugged in", Added, [](auto& E) {
        E.Kind = Kind::ControllerAdded;
        E.Controller.Device = 1;
    });
    Add("quit", Sdl2Typed(SDL_QUIT), [](auto& E) { E.Kind = Kind::Quit; });
    // A type with no counterpart gives an event left at its defaults instead of being swallowed,
    // so one event pushed is still one event read.
    Add("keymap change", Sdl2Typed(SDL_KEYMAPCHANGED), [](auto&) {});

    // All events are queued before any is read, which also checks their order. The loop variable
    // is not const because SDL_PushEvent writes the timestamp into the event it is given, and the
    // time check below needs that value.
    for (Case& Each : Cases)
        ASSERT_EQ(SDL_PushEvent(&Each.Raw), 1) << Each.Name << ": " << SDL_GetError();
    for (const Case& Each : Cases) {
        sc::DesktopEvent Got;
        // Fatal on purpose: after one missing event, the remaining cases would be compared with
        // the wrong ones.
        ASSERT_TRUE(sc::PollDesktopEvent(Got)) << Each.Name;
        EXPECT_EQ(Describe(Got), Describe(Each.Want)) << Each.Name;
        // The time SDL stamped on the event as it was pushed.
        EXPECT_EQ(Got.TimeMs, Each.Raw.common.timestamp) << Each.Name;
    }
    // On an empty queue polling, a wait of zero and a short wait must all return false.
    sc::DesktopEvent None;
    EXPECT_FALSE(sc::PollDesktopEvent(None));
    EXPECT_FALSE(sc::WaitDesktopEvent(None, 0));
    EXPECT_FALSE(sc::WaitDesktopEvent(None, 20));
}

// The input actions see a key or pointer event in SDL3's shape: key codes renumbered, times in
// nanoseconds, positions as floats. The asset program's conversion (FromSDL2Event) is the same.
TEST(desktop_events_sdl3, InputEventsTakeSDL3sShape)
{
    // 1234 ms is 1,234,000,000 ns, which still fits the 32-bit unsigned product before it is
    // widened.
    constexpr std::uint64_t kNs = 1234u * 1000000u;
    // Takes the event by value so that it can set a fixed timestamp. It converts by both routes,
    // through the desktop event and directly, and compares their types; the checks that follow
    // look at the first route's result.
    const auto Convert = [](::SDL_Event Raw) {
        Raw.common.timestamp = 1234;
        sc::SDL_Event Got{}, Direct{};
        EXPECT_TRUE(sc::ToSDL3Event(sc::DesktopEventFromSDL2(Raw), Got));
        EXPECT_TRUE(sc::FromSDL2Event(Raw, Direct));
        EXPECT_EQ(Got.type, Direct.type);
        return Got;
    };

    // Two modifiers at once, to show that the mask is carried whole and not reduced to one key.
    sc::SDL_Event E = Convert(Sdl2Key(SDL_KEYDOWN, SDLK_F5, SDL_SCANCODE_F5, KMOD_RALT | KMOD_NUM, 1));
    EXPECT_EQ(E.key.type, sc::SDL_EVENT_KEY_DOWN);
    EXPECT_EQ(E.key.timestamp, kNs);
    EXPECT_EQ(E.key.windowID, 7u);
    EXPECT_EQ(E.key.scancode, 62);
    EXPECT_EQ(E.key.key, sc::SDLK_F5);
    EXPECT_EQ(E.key.mod, sc::SDL_KMOD_RALT | sc::SDL_KMOD_NUM);
    EXPECT_TRUE(E.key.down);
    EXPECT_TRUE(E.key.repeat);

    E = Convert(Sdl2Key(SDL_KEYUP, SDLK_AUDIONEXT, SDL_SCANCODE_AUDIONEXT, KMOD_NONE, 0));
    EXPECT_EQ(E.key.type, sc::SDL_EVENT_KEY_UP);
    EXPECT_EQ(E.key.key, sc::SDLK_MEDIA_NEXT_TRACK) << "renumbered from SDL2's";
    // SDL2's scancode for this key is 258.
    EXPECT_EQ(E.key.scancode, 267);
    EXPECT_FALSE(E.key.down);
    EXPECT_FALSE(E.key.repeat);

    E = Convert(Sdl2Motion());
    EXPECT_EQ(E.motion.type, sc::SDL_EVENT_MOUSE_MOTION);
    EXPECT_EQ(E.motion.timestamp, kNs);
    EXPECT_EQ(E.motion.windowID, 7u);
    EXPECT_EQ(E.motion.which, 2u);
    EXPECT_EQ(E.motion.state, Uint32(SDL_BUTTON_LMASK | SDL_BUTTON_X1MASK));
    // Small whole numbers are exact as floats, so plain equality works, and comparing vectors
    // shows all four values when one is wrong.
    EXPECT_EQ((std::vector<float>{E.motion.x, E.motion.y, E.motion.xrel, E.motion.yrel}),
              (std::vector<float>{10, 20, -3, 4}));

    // bDown states the expected result separately from the type, so the event type and the down
    // flag are both checked against it: a triple middle press and a single left release.
    for (const auto& [Type, Button, Clicks, bDown] :
         {std::tuple{Uint32(SDL_MOUSEBUTTONDOWN), Uint8(SDL_BUTTON_MIDDLE), Uint8(3), true},
          std::tuple{Uint32(SDL_MOUSEBUTTONUP), Uint8(SDL_BUTTON_LEFT), Uint8(1), false}}) {
        E = Convert(Sdl2Button(Type, Button, Clicks));
        EXPECT_EQ(E.button.type, bDown ? sc::SDL_EVENT_MOUSE_BUTTON_DOWN : sc::SDL_EVENT_MOUSE_BUTTON_UP);
        EXPECT_EQ(E.button.timestamp, kNs);
        EXPECT_EQ(E.button.windowID, 7u);
        EXPECT_EQ(E.button.which, 2u);
        EXPECT_EQ(E.button.button, Button);
        EXPECT_EQ(E.button.down, bDown);
        EXPECT_EQ(E.button.clicks, Clicks);
        EXPECT_EQ((std::vector<float>{E.button.x, E.button.y}), (std::vector<float>{31, 42}));
    }

    // Both directions must give the same signed amounts; only the direction field tells them
    // apart.
    for (const Uint32 Direction : {Uint32(SDL_MOUSEWHEEL_NORMAL), Uint32(SDL_MOUSEWHEEL_FLIPPED)}) {
        E = Convert(Sdl2Wheel(Direction));
        EXPECT_EQ(E.wheel.type, sc::SDL_EVENT_MOUSE_WHEEL);
        EXPECT_EQ(E.wheel.timestamp, kNs);
        EXPECT_EQ(E.wheel.windowID, 7u);
        EXPECT_EQ(E.wheel.which, 2u);
        // SDL3's amounts are the precise ones.
        EXPECT_EQ((std::vector<float>{E.wheel.x, E.wheel.y}), (std::vector<float>{1.5f, -2.25f}));
        EXPECT_EQ(Uint32(E.wheel.direction), Direction);
        EXPECT_EQ((std::vector<float>{E.wheel.mouse_x, E.wheel.mouse_y}), (std::vector<float>{5, 9}));
    }

    // Other kinds have no such shape and leave the output alone.
    ::SDL_Event Text = Sdl2Typed(SDL_TEXTINPUT);
    std::strcpy(Text.text.text, "x");
    for (const ::SDL_Event& Raw : {Text, Sdl2Window(SDL_WINDOWEVENT_CLOSE), Sdl2Typed(SDL_QUIT)}) {
        sc::SDL_Event Out{};
        // A marker no conversion would produce: if it is still there after the refusal, the type
        // was not overwritten.
        Out.type = 0xBEEF;
        EXPECT_FALSE(sc::ToSDL3Event(sc::DesktopEventFromSDL2(Raw), Out));
        EXPECT_EQ(Out.type, 0xBEEFu);
    }
}

TEST_F(desktop_events, AnEventOfTheProgramsOwnTypeCrossesThreads)
{
    // Two registrations must give different numbers, and 0 means that none was available.
    const std::uint32_t Wake = sc::RegisterUserEventType();
    const std::uint32_t Other = sc::RegisterUserEventType();
    ASSERT_NE(Wake, 0u);
    ASSERT_NE(Other, 0u);
    EXPECT_NE(Wake, Other);

    bool bPushed = false;
    // The flag needs no lock: join finishes the thread before the flag is read, so the write is
    // visible here.
    std::thread Poster([&] { bPushed = sc::PushUserEvent(Wake); });
    Poster.join();
    ASSERT_TRUE(bPushed);
    sc::DesktopEvent Got;
    // The event is already queued, so the ten seconds are only an upper limit, not a delay.
    ASSERT_TRUE(sc::WaitDesktopEvent(Got, 10000)) << "a queued event ends the wait";
    EXPECT_EQ(Got.Kind, Kind::User);
    // Kind only says that the event is one of the program's own; UserType tells Wake from Other.
    EXPECT_EQ(Got.UserType, Wake);
}

} // namespace
