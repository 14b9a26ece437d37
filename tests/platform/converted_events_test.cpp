// SDL2 events in SDL3's shape for programs that read the queue through the compat layer:
// window sizes, text input, quit and key repeats, and the timed wait.
#include <cstring>
#include <string>

#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/sdl_compat_events.h"

namespace {

TEST(converted_events, QueueEventsArriveInSDL3Shape)
{
    std::string error;
    ASSERT_TRUE(sdl_compat::InitEvents(&error)) << error;
    ::SDL_Event drain;
    while (SDL_PollEvent(&drain)) {
    }

    ::SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_SIZE_CHANGED;
    resized.window.data1 = 200;
    resized.window.data2 = 100;
    ::SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "Caf\xC3\xA9");
    ::SDL_Event repeat{};
    repeat.type = SDL_KEYDOWN;
    repeat.key.state = SDL_PRESSED;
    repeat.key.repeat = 1;
    repeat.key.keysym.sym = SDLK_BACKSPACE;
    ::SDL_Event hitTest{};
    hitTest.type = SDL_WINDOWEVENT;
    hitTest.window.event = SDL_WINDOWEVENT_HIT_TEST; // no SDL3 event type
    ::SDL_Event quit{};
    quit.type = SDL_QUIT;
    for (::SDL_Event* each : {&resized, &text, &repeat, &hitTest, &quit})
        ASSERT_EQ(SDL_PushEvent(each), 1) << SDL_GetError();

    sdl_compat::SDL_Event out{};
    bool converted = false;
    ASSERT_TRUE(sdl_compat::WaitConvertedEvent(out, converted, 0));
    ASSERT_TRUE(converted);
    EXPECT_EQ(out.type, sdl_compat::SDL_EVENT_WINDOW_PIXEL_SIZE_CHANGED);
    EXPECT_EQ(out.window.data1, 200);
    EXPECT_EQ(out.window.data2, 100);

    ASSERT_TRUE(sdl_compat::WaitConvertedEvent(out, converted, 0));
    ASSERT_TRUE(converted);
    EXPECT_EQ(out.type, sdl_compat::SDL_EVENT_TEXT_INPUT);
    EXPECT_STREQ(out.text.text, "Caf\xC3\xA9");

    ASSERT_TRUE(sdl_compat::WaitConvertedEvent(out, converted, 0));
    ASSERT_TRUE(converted);
    EXPECT_EQ(out.type, sdl_compat::SDL_EVENT_KEY_DOWN);
    EXPECT_EQ(out.key.key, sdl_compat::SDLK_BACKSPACE);
    EXPECT_TRUE(out.key.repeat);

    // An event without an SDL3 form still counts as arrived, but is not converted.
    ASSERT_TRUE(sdl_compat::WaitConvertedEvent(out, converted, 0));
    EXPECT_FALSE(converted);

    ASSERT_TRUE(sdl_compat::WaitConvertedEvent(out, converted, 0));
    ASSERT_TRUE(converted);
    EXPECT_EQ(out.type, sdl_compat::SDL_EVENT_QUIT);

    // An empty queue waits out the time-out.
    const Uint64 start = SDL_GetTicks64();
    EXPECT_FALSE(sdl_compat::WaitConvertedEvent(out, converted, 60));
    EXPECT_GE(SDL_GetTicks64() - start, 50u);
    sdl_compat::ShutdownEvents();
}

} // namespace
