// The deck's nine media, mute and volume keys arrive from SDL2 as their SDL3 codes. SDL2's
// AUDIOMUTE shares its number with SDL3's MEDIA_PLAY: passed through, mute would play.
#include <SDL.h>

#include <gtest/gtest.h>

#include "platform/sdl_compat_keys.h"

namespace {

TEST(media_keys, SdlTwoKeysBecomeTheirSdlThreeCodes)
{
    struct Case
    {
        const char* Name;
        std::uint32_t Sdl2;
        sdl_compat::SDL_Keycode Sdl3;
    };
    const Case Cases[] = {
        {"play", SDLK_AUDIOPLAY, sdl_compat::SDLK_MEDIA_PLAY},
        {"fast forward", SDLK_AUDIOFASTFORWARD, sdl_compat::SDLK_MEDIA_FAST_FORWARD},
        {"rewind", SDLK_AUDIOREWIND, sdl_compat::SDLK_MEDIA_REWIND},
        {"next", SDLK_AUDIONEXT, sdl_compat::SDLK_MEDIA_NEXT_TRACK},
        {"previous", SDLK_AUDIOPREV, sdl_compat::SDLK_MEDIA_PREVIOUS_TRACK},
        {"stop", SDLK_AUDIOSTOP, sdl_compat::SDLK_MEDIA_STOP},
        {"mute", SDLK_AUDIOMUTE, sdl_compat::SDLK_MUTE},
        {"volume up", SDLK_VOLUMEUP, sdl_compat::SDLK_VOLUMEUP},
        {"volume down", SDLK_VOLUMEDOWN, sdl_compat::SDLK_VOLUMEDOWN},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(sdl_compat::KeycodeFromSDL2(C.Sdl2), C.Sdl3) << C.Name;
    EXPECT_NE(sdl_compat::KeycodeFromSDL2(SDLK_AUDIOMUTE), sdl_compat::SDLK_MEDIA_PLAY);
    // The deck's table values, as its key handler reads them.
    EXPECT_EQ(sdl_compat::SDLK_MEDIA_PLAY, 0x40000106);
    EXPECT_EQ(sdl_compat::SDLK_MUTE, 0x4000007F);
}

} // namespace
