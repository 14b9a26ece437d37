#pragma once
// Test hooks: the overlay's stored items, and a tick source the tests step.

#include <cstdint>
#include <deque>

#include "platform/sdl_compat_keys.h"
#include "viewport/debugdraw.h"

struct DebugDrawOverlayTestAccess
{
    static unsigned FrameLineCategory(const DebugDrawOverlay& O, size_t i) { return O.FrameLines.at(i).Cat; }
    static unsigned FrameTextCategory(const DebugDrawOverlay& O, size_t i) { return O.FrameTexts.at(i).Cat; }
    static float TimedLineStartX(const DebugDrawOverlay& O, size_t i) { return O.TimedLines.at(i).A[0]; }
    static float FrameLineWidth(const DebugDrawOverlay& O, size_t i) { return O.FrameLines.at(i).Width; }
};

namespace debugdraw_test {

inline std::uint64_t gFakeTicks = 1000;
inline std::uint64_t FakeTicks()
{
    return gFakeTicks;
}

// Ticks from gFakeTicks while alive.
struct FakeClock
{
    explicit FakeClock(std::uint64_t Start = 1000)
    {
        gFakeTicks = Start;
        sdl_compat::SetTickSource(&FakeTicks);
    }
    ~FakeClock() { sdl_compat::SetTickSource(nullptr); }
    void Advance(std::uint64_t Ms) { gFakeTicks += Ms; }
};

// The overlay installed while alive.
struct Installed
{
    DebugDrawOverlay Overlay;
    Installed() { DebugDraw::Install(&Overlay); }
    ~Installed() { DebugDraw::Install(nullptr); }
};

} // namespace debugdraw_test
