// Keys read by polling: SDL3's scancode numbers agree with SDL2's for the polled keys, the
// test seam stands in for the keyboard while set, and handing back reads the real state.
#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"

namespace {

namespace sc = sdl_compat;

TEST(polled_keys, ScancodesAreSdlTwosNumbers)
{
    const struct
    {
        const char* Name;
        sc::SDL_Scancode Ours;
        int Sdl2;
    } Cases[] = {
        {"R", sc::SDL_SCANCODE_R, ::SDL_SCANCODE_R},
        {"minus", sc::SDL_SCANCODE_MINUS, ::SDL_SCANCODE_MINUS},
        {"equals", sc::SDL_SCANCODE_EQUALS, ::SDL_SCANCODE_EQUALS},
        {"right", sc::SDL_SCANCODE_RIGHT, ::SDL_SCANCODE_RIGHT},
        {"left", sc::SDL_SCANCODE_LEFT, ::SDL_SCANCODE_LEFT},
        {"down", sc::SDL_SCANCODE_DOWN, ::SDL_SCANCODE_DOWN},
        {"up", sc::SDL_SCANCODE_UP, ::SDL_SCANCODE_UP},
        {"keypad minus", sc::SDL_SCANCODE_KP_MINUS, ::SDL_SCANCODE_KP_MINUS},
        {"keypad plus", sc::SDL_SCANCODE_KP_PLUS, ::SDL_SCANCODE_KP_PLUS},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(C.Ours, C.Sdl2) << C.Name;
    EXPECT_GE(sc::SDL_SCANCODE_COUNT, int(::SDL_NUM_SCANCODES));
    EXPECT_EQ(sc::SDLK_UP, 0x40000052u);
    EXPECT_EQ(sc::SDLK_DOWN, 0x40000051u);
}

TEST(polled_keys, HeldKeysStandInUntilHandedBack)
{
    sc::SetHeldKeys({sc::SDL_SCANCODE_UP, sc::SDL_SCANCODE_R, -1, sc::SDL_SCANCODE_COUNT, 100000});
    int Count = 0;
    const bool* Keys = sc::SDL_GetKeyboardState(&Count);
    ASSERT_EQ(Count, sc::SDL_SCANCODE_COUNT);
    int Held = 0;
    for (int I = 0; I < Count; ++I)
        Held += Keys[I] ? 1 : 0;
    EXPECT_EQ(Held, 2);
    EXPECT_TRUE(Keys[sc::SDL_SCANCODE_UP]);
    EXPECT_TRUE(Keys[sc::SDL_SCANCODE_R]);

    // A new set replaces the old one; reading again sees the same keys.
    sc::SetHeldKeys({sc::SDL_SCANCODE_LEFT});
    Keys = sc::SDL_GetKeyboardState(nullptr);
    EXPECT_TRUE(Keys[sc::SDL_SCANCODE_LEFT]);
    EXPECT_FALSE(Keys[sc::SDL_SCANCODE_UP]);
    EXPECT_TRUE(sc::SDL_GetKeyboardState(nullptr)[sc::SDL_SCANCODE_LEFT]);

    // Handed back, the keyboard of a program without SDL_Init holds nothing.
    sc::ClearHeldKeys();
    Keys = sc::SDL_GetKeyboardState(nullptr);
    EXPECT_FALSE(Keys[sc::SDL_SCANCODE_LEFT]);
    EXPECT_FALSE(Keys[sc::SDL_SCANCODE_R]);
}

} // namespace
