#include "shell/desktop_loop.h"

#include <algorithm>
#include <cmath>
#include <thread>

#include "core/core.h"
#include "core/job_system.h"
#include "core/log.h"
#include "core/rend.h"
#include "platform/sdl_compat_displays.h"
#include "shell/desktop_tarvik.h"
#include "shell/toast_stack.h"
#include "ui/glwindow.h"

namespace {

std::uint64_t NowMs()
{
    return std::uint64_t(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count());
}

} // namespace

void DesktopLoop::ApplyDrawableSize()
{
    int Width = 0, Height = 0;
    sdl_compat::GetDrawableSize(Surface, Width, Height);
    if (p && p->pCoreSDL) {
        p->pCoreSDL->Width = std::max(Width, 1);
        p->pCoreSDL->Height = std::max(Height, 1);
    }
    // Maximized windows refit with the screens; the others are clamped by the next frame.
    App.RefreshViewScreens(Surface);
    for (std::uint64_t Id : App.GetStackingOrder()) {
        if (GLWindow* Window = App.GetWindow(Id); Window && !Window->bMaximized)
            Window->SetUsableViewportClampEnabled(true);
    }
    if (p && p->pRend)
        p->pRend->invalidateFullFrame(RenderDamageReason::WindowResize);
}

void DesktopLoop::WakeFromAnyThread(void* Self)
{
    auto* Loop = static_cast<DesktopLoop*>(Self);
    if (Loop->WakeEventType == 0 || Loop->bWakeQueued.exchange(true))
        return;
    if (!sdl_compat::PushUserEvent(Loop->WakeEventType))
        Loop->bWakeQueued = false;
}

bool DesktopLoop::Take(const sdl_compat::DesktopEvent& Event)
{
    using Kind = sdl_compat::DesktopEventKind;
    if (WakeEventType != 0 && Event.Kind == Kind::User && Event.UserType == WakeEventType) {
        // Only there to end the wait; the next turn looks at what changed.
        bWakeQueued = false;
        return true;
    }
    switch (Event.Kind) {
    case Kind::Quit:
    case Kind::WindowCloseRequested:
        // The user's quit: a window holding unsaved work may ask first.
        App.RequestUserQuit();
        return !App.IsUserQuitAgreed();
    case Kind::WindowPixelSizeChanged: ApplyDrawableSize(); break;
    case Kind::WindowMoved:
    case Kind::DisplayChanged:
        App.RefreshViewScreens(Surface);
        ReadDisplayRate();
        break;
    case Kind::WindowExposed:
    case Kind::WindowShown:
    case Kind::WindowRestored:
        if (p && p->pRend)
            p->pRend->invalidateFullFrame(RenderDamageReason::FullInvalidate);
        break;
    default: break;
    }
    Pending.push_back(Event);
    return true;
}

bool DesktopLoop::Drain()
{
    sdl_compat::DesktopEvent Event;
    while (sdl_compat::PollDesktopEvent(Event)) {
        if (!Take(Event))
            return false;
    }
    return true;
}

bool DesktopLoop::WantsFrame() const
{
    if (!Pending.empty() || App.HasDeferredInput() || bAnimationTurn)
        return true;
    if (p && p->pRend && p->pRend->HasDamage())
        return true;
    return p && p->pJobSystem && p->pJobSystem->HasMainThreadCallbacks();
}

void DesktopLoop::DamageForRecording()
{
    if (p && p->pRend && p->pRend->SecondsUntilRecordingCapture() == 0.0)
        p->pRend->invalidateFullFrame(RenderDamageReason::FullInvalidate);
}

int DesktopLoop::IdleWaitMs() const
{
    int Wait = std::max(IdleWakeMs, 1);
    if (p && p->pRend) {
        if (const double Capture = p->pRend->SecondsUntilRecordingCapture(); Capture >= 0.0)
            Wait = std::clamp(int(std::ceil(Capture * 1000.0)), 1, Wait);
    }
    if (Toasts) {
        const std::int64_t Due = Toasts->MsUntilChange(NowMs());
        if (Due >= 0)
            Wait = int(std::min<std::int64_t>(Wait, Due));
    }
    // A window polling its sources (the jobs list) asked for a turn by then.
    if (p) {
        if (const long long Due = p->MsUntilRequestedTurn(Clock::now()); Due >= 0)
            Wait = int(std::clamp<long long>(Due, 1, Wait));
    }
    // What the last frame showed changes then (a caret's blink edge).
    if (p && p->pRend) {
        if (const long long Due = p->pRend->MsUntilTimedDamage(Clock::now()); Due >= 0)
            Wait = int(std::clamp<long long>(Due, 1, Wait));
    }
    return Wait;
}

void DesktopLoop::ReadDisplayRate()
{
    DisplayHz = sdl_compat::WindowDisplayRefreshRate(Surface);
}

DesktopLoop::Clock::duration DesktopLoop::FramePeriod() const
{
    // The display's pace (60 Hz when it does not say), never above the rate setting.
    double Rate = DisplayHz > 0 ? double(DisplayHz) : kFallbackDisplayHz;
    if (p && std::isfinite(p->Rate) && p->Rate > 0.0f)
        Rate = std::min(Rate, double(p->Rate));
    return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / Rate));
}

void DesktopLoop::CountFrame(Clock::time_point Now)
{
    ++Drawn;
    RecentFrames.push_back(Now);
    while (!RecentFrames.empty() && Now - RecentFrames.front() > std::chrono::seconds(1))
        RecentFrames.pop_front();
    FrameTimer.MarkFrame(Now);
    if (p)
        p->MeasuredFps = double(RecentFrames.size());
}

void DesktopLoop::Run()
{
    WakeEventType = sdl_compat::RegisterUserEventType();
    Rend* Renderer = p ? p->pRend : nullptr;
    JobSystem* Jobs = p ? p->pJobSystem : nullptr;
    if (Renderer)
        Renderer->SetDamageWake(&DesktopLoop::WakeFromAnyThread, this);
    if (Jobs)
        Jobs->SetMainThreadWake(&DesktopLoop::WakeFromAnyThread, this);
    // An entry written while the loop sleeps (by another thread) gives a turn, in which the
    // console that shows the log asks for its frame.
    Log::Get().SetWrittenWake(&DesktopLoop::WakeFromAnyThread, this);
    Core* Root = p;
    if (Root)
        Root->ptWait = &FrameTimer;
    struct RemoveWakes
    {
        Rend* Renderer;
        JobSystem* Jobs;
        Core* Root;
        FrameWaitTimer* Timer;
        ~RemoveWakes()
        {
            if (Renderer)
                Renderer->SetDamageWake(nullptr, nullptr);
            if (Jobs)
                Jobs->SetMainThreadWake(nullptr, nullptr);
            Log::Get().SetWrittenWake(nullptr, nullptr);
            if (Root && Root->ptWait == Timer)
                Root->ptWait = nullptr;
        }
    } Remove{Renderer, Jobs, Root, &FrameTimer};

    ApplyDrawableSize();
    ReadDisplayRate();
    Clock::time_point NextSlot = Clock::now();
    // A wait that timed out has just pumped the event queue: skipping the next Drain halves the
    // system calls of an idle wake.
    bool bQueueChecked = false;
    for (;;) {
        if ((!bQueueChecked && !Drain()) || App.IsUserQuitAgreed() || (ShouldQuit && ShouldQuit()))
            return;
        bQueueChecked = false;
        if (Toasts && Toasts->Update(App, NowMs()) && p && p->pRend)
            p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
        DamageForRecording();
        if (p && p->pRend)
            p->pRend->ApplyDueTimedDamage(Clock::now());

        if (!WantsFrame()) {
            sdl_compat::DesktopEvent Event;
            if (sdl_compat::WaitDesktopEvent(Event, IdleWaitMs())) {
                if (!Take(Event))
                    return;
                continue;
            }
            // The wait ran out: one turn for the windows' per-frame work; it draws only
            // when that work changed something.
            bQueueChecked = true;
            if (App.IsUserQuitAgreed() || (ShouldQuit && ShouldQuit()))
                return;
        }

        // Pacing: at most one turn per display frame; events keep queueing meanwhile. Without
        // vsync nothing else holds an animation to the display's pace.
        const Clock::time_point Now = Clock::now();
        if (Now < NextSlot) {
            std::this_thread::sleep_until(NextSlot);
            continue;
        }
        const Clock::duration Period = FramePeriod();
        // On schedule the cadence holds; a turn that starts late (after idling) starts a new
        // cadence rather than bursting to catch up.
        NextSlot = Now - NextSlot < Period ? NextSlot + Period : Now + Period;

        if (p)
            p->ClearTurnRequest();
        const bool bDrawn = App.Frame(Pending);
        Pending.clear();
        // An animation drawn in this frame is given the next one, where it reports its damage
        // again while it still moves.
        bAnimationTurn = bDrawn && p && p->pRend && p->pRend->LastDamageAnimated();
        if (bDrawn) {
            sdl_compat::SwapWindow(Surface);
            CountFrame(Clock::now());
            if (Drawn == 1 && OnFirstFrame)
                OnFirstFrame();
        }
    }
}
