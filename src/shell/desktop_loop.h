#pragma once
// DesktopLoop: the desktop's frame loop. Each turn gathers the platform's events, runs one
// DesktopTarvik::Frame and swaps only when that frame drew. A turn runs at once when
// something asks for one: input or window events, renderer damage (from any thread),
// main-thread job results, a toast coming or going, damage timed by the last frame (a caret's
// blink edge), or a frame drawn for animation, which is followed by another turn. Turns are
// paced at the display's refresh rate (60 Hz when it does not say), at most p->Rate a
// second: without vsync, this is what holds an animation to the display's pace. Otherwise the
// loop sleeps in the platform's event wait until the next due timer.
//
// Damage, queued job results and log entries from other threads wake the wait through one
// event of the loop's own type (at most one queued at a time). A wait that runs out after IdleWakeMs
// still runs a turn, which draws nothing unless something changed, so windows' per-frame
// work (timers, polled requests) goes on at that pace while nothing else happens, and a stop
// flag set by a signal handler (which may not touch the event queue) is seen within that
// time.
//
// A window that polls its sources while nothing is drawn (the jobs list) asks the core for a
// turn within its interval (Core::RequestTurnWithin); the idle wait ends by then.
//
// While a screen recording runs, a frame is wanted and drawn whenever a capture is due, so
// an idle desktop still records at the capture rate; the idle wait never outlasts the time
// until the next capture.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <vector>

#include "core/core.h"
#include "platform/sdl_compat.h"
#include "platform/sdl_compat_desktop_events.h"

class DesktopTarvik;
class ToastStack;

class DesktopLoop
{
public:
    static constexpr int kIdleWakeMs = 500;
    static constexpr double kFallbackDisplayHz = 60.0;

    DesktopLoop(DesktopTarvik& App, const sdl_compat::GLWindow& Surface, ToastStack* Toasts)
        : App(App), Surface(Surface), Toasts(Toasts)
    {
    }

    // Runs until the user's quit (the quit event or the window's close request, which the
    // windows may put off: DesktopTarvik::RequestUserQuit) is agreed to, or ShouldQuit. The
    // first turn draws the whole screen.
    void Run();

    // Asked before every turn (a signal flag, the quit action); true ends Run.
    std::function<bool()> ShouldQuit;
    // After the first frame reached the screen.
    std::function<void()> OnFirstFrame;

    std::uint64_t FramesDrawn() const { return Drawn; }

    // Longest idle wait in milliseconds.
    int IdleWakeMs = kIdleWakeMs;

private:
    using Clock = std::chrono::steady_clock;

    // Keeps an event for the next frame, applying window and display changes first. False
    // when it asks to quit.
    bool Take(const sdl_compat::DesktopEvent& Event);
    // Take on every queued event.
    bool Drain();
    // The drawable size changed: the core's size, the view screens and the windows follow.
    void ApplyDrawableSize();
    // A frame is wanted now (before pacing).
    bool WantsFrame() const;
    // A running recording's capture is due: the whole frame is redrawn for it.
    void DamageForRecording();
    // Milliseconds the idle wait may last.
    int IdleWaitMs() const;
    void CountFrame(Clock::time_point Now);
    // The refresh rate of the display the window is on (0: unknown).
    void ReadDisplayRate();
    // Time between turns.
    Clock::duration FramePeriod() const;
    // Any thread: queues the wake event unless one is queued already.
    static void WakeFromAnyThread(void* Self);

    DesktopTarvik& App;
    const sdl_compat::GLWindow& Surface;
    ToastStack* Toasts = nullptr;
    std::vector<sdl_compat::DesktopEvent> Pending;
    std::deque<Clock::time_point> RecentFrames;
    // Installed as the core's ptWait while Run runs.
    FrameWaitTimer FrameTimer;
    std::uint64_t Drawn = 0;
    int DisplayHz = 0;
    // The last frame drew for animation: the next turn runs at its slot.
    bool bAnimationTurn = false;
    // Event type of the wake (0: none could be registered).
    std::uint32_t WakeEventType = 0;
    std::atomic<bool> bWakeQueued{false};
};
