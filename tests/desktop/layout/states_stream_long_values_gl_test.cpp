// The Streaming Lab with long values in every field (the room, the signaling server, the
// peer, the ICE servers, the secrets) after "Apply Config" and after "Start Session": the
// status lines that repeat them (the detail box, the window's status bar) are cut with a
// mark where they are too long for their room, as the fields themselves are; windowed and
// maximized, with the room field focused and not.
#include <string>

#include <gtest/gtest.h>

#include "stream/glstreamwindow.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"
#include "window_states.h"

namespace {

using tarvik_test::WindowProbe;

void FillLongValues(GLStreamWindow& Stream)
{
    struct Field
    {
        GLTextInput* Input;
        const char* Value;
    };
    const Field Fields[] = {
        {Stream.GetRoomInput(), "walkthrough_room_with_a_very_long_name_to_check_field_overflow_end"},
        {Stream.GetSignalingURLInput(),
         "ws://signaling.harbour-streaming.example.internal:9443/ws/rooms/with/a/long/path/end"},
        {Stream.GetPeerInput(), "peer_with_a_name_long_enough_to_run_past_its_field_and_then_some_end"},
        {Stream.GetStunURLInput(), "stun:stun.harbour-streaming-relay.example.internal:3478?transport=udp"},
        {Stream.GetTurnURLInput(), "turn:turn.harbour-streaming-relay.example.internal:3478?transport=tcp"},
        {Stream.GetTurnUserInput(), "relay_user_with_a_rather_long_account_name_end"},
        {Stream.GetTurnPasswordInput(), "a-turn-password-that-is-long-enough-to-overflow"},
        {Stream.GetSecretInput(), "shared-secret-long-enough-to-run-past-its-field-end"},
    };
    for (const Field& F : Fields) {
        ASSERT_NE(F.Input, nullptr) << F.Value;
        F.Input->SetText(F.Value, true);
    }
}

void Press(GLButton* Button)
{
    ASSERT_NE(Button, nullptr);
    Button->SignalButtonClick.emit();
}

void Applied(WindowProbe& Probe, GLWindow& Window)
{
    auto& Stream = dynamic_cast<GLStreamWindow&>(Window);
    FillLongValues(Stream);
    Press(Stream.GetApplyButton());
    Probe.Settle(200);
}

void Started(WindowProbe& Probe, GLWindow& Window)
{
    Applied(Probe, Window);
    Press(dynamic_cast<GLStreamWindow&>(Window).GetStartButton());
    Probe.Settle(200);
}

void StartedWithRoomFocused(WindowProbe& Probe, GLWindow& Window)
{
    Started(Probe, Window);
    const GLTextInput* Room = dynamic_cast<GLStreamWindow&>(Window).GetRoomInput();
    ASSERT_NE(Room, nullptr);
    const int X = int((0.5 * (Room->LX1 + Room->LX2) + 1.0) * 0.5 * Probe.Width());
    const int Y = int((1.0 - 0.5 * (Room->LY1 + Room->LY2)) * 0.5 * Probe.Height());
    Probe.Send({tarvik_test::PointerMove(X, Y)});
    Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, true)});
    Probe.Send({tarvik_test::PointerButton(X, Y, sdl_compat::kMouseButtonLeft, false)});
    Probe.Settle(200);
    EXPECT_TRUE(Room->bHasFocus);
}

const bool kApplied = layout_test::AddStateAndMaximized("Streaming Lab", "long-values-applied", Applied);
const bool kStarted = layout_test::AddStateAndMaximized("Streaming Lab", "long-values-started", Started);
const bool kFocused =
    layout_test::AddStateAndMaximized("Streaming Lab", "long-values-started-room-focused", StartedWithRoomFocused);

} // namespace
