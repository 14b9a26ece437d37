#pragma once
// Core: the root object every desktop subsystem reaches through the global p. Callers skip
// their work when p or the member they need is null.

#include <chrono>

class Rend;
class Mouse;
class Joystick;
class JobSystem;
class Tarvik;
class AppBase;

// The SDL window and context state.
struct CoreSDL
{
    // Drawable size in pixels; callers use at least 1.
    int Width = 1;
    int Height = 1;
};

// Interval between the last two drawn frames; the desktop loop marks each drawn frame.
struct FrameWaitTimer
{
    // Seconds; 0 until two frames were marked.
    double Delta = 0.0;

    void MarkFrame(std::chrono::steady_clock::time_point Now)
    {
        if (bMarked)
            Delta = std::chrono::duration<double>(Now - LastFrame).count();
        LastFrame = Now;
        bMarked = true;
    }

private:
    std::chrono::steady_clock::time_point LastFrame{};
    bool bMarked = false;
};

class Core
{
public:
    // printf-style log line, callable from any thread. The line goes whole to standard error
    // and into Log::Get() at level Info, category "core"; a missing final newline is added.
    static void Info(const char* Format, ...) __attribute__((format(printf, 1, 2)));

    // Brings Rate into its range (kMinRate..kMaxRate); a value that is not a number becomes
    // kDefaultRate.
    void ClampRuntimeSettings();

    // Main thread: a window that polls while nothing is drawn asks the frame loop for a turn
    // within Delay from now; the earliest request stands until the loop runs a turn, so a
    // poller asks again in each turn it needs (its BackgroundTick).
    void RequestTurnWithin(std::chrono::steady_clock::duration Delay);
    // The frame loop: milliseconds until the requested turn (0 when due), -1 without one.
    long long MsUntilRequestedTurn(std::chrono::steady_clock::time_point Now) const;
    // The frame loop, as it starts a turn.
    void ClearTurnRequest() { bTurnRequested = false; }

    static constexpr float kMinRate = 1.0f;
    static constexpr float kMaxRate = 1000.0f;
    static constexpr float kDefaultRate = 60.0f;

    CoreSDL* pCoreSDL = nullptr;
    // Frame-rate setting, frames per second.
    float Rate = kDefaultRate;
    Rend* pRend = nullptr;
    Mouse* pMouse = nullptr;
    Joystick* pJoystick = nullptr;
    JobSystem* pJobSystem = nullptr;
    Tarvik* pTarvik = nullptr;
    AppBase* pApp = nullptr;
    // True while the start-up loading screen shows.
    bool bStartupLoadingVisible = false;
    double MeasuredFps = 0.0;
    // Frame interval timer of the running desktop loop; null outside it.
    FrameWaitTimer* ptWait = nullptr;

private:
    std::chrono::steady_clock::time_point RequestedTurn{};
    bool bTurnRequested = false;
};

extern Core* p;
