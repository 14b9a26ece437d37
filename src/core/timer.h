#pragma once
// Timer: seconds between Start and Stop on the toolkit's tick clock, which tests can step.

#include <cstdint>

namespace sdl_compat {
std::uint64_t SDL_GetTicks();
}

class Timer
{
public:
    void Start() { StartMs = sdl_compat::SDL_GetTicks(); }
    // Delta becomes the seconds since the last Start; the timer keeps running.
    void Stop() { Delta = double(sdl_compat::SDL_GetTicks() - StartMs) / 1000.0; }

    double Delta = 0.0;

private:
    std::uint64_t StartMs = 0;
};
