// The desktop's frame loop on a real SDL window: damage and job results from other threads
// wake its idle wait, and a wait that runs out still gives the windows their per-frame
// turn without drawing.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <SDL.h>
#include <gtest/gtest.h>

#include "core/core.h"
#include "core/job_system.h"
#include "core/log.h"
#include "core/mouse.h"
#include "display.h"
#include "platform/sdl_compat.h"
#include "recording_rend.h"
#include "shell/desktop_loop.h"
#include "shell/desktop_tarvik.h"
#include "ui/glwindow.h"

namespace {

class TickCounter : public GLWindow
{
public:
    void BackgroundTick() override { ++Ticks; }
    int Ticks = 0;
};

// Reports its damage before drawing, as the flight demonstration does, while it moves.
class Animator : public GLWindow
{
public:
    void BackgroundTick() override
    {
        if (bMoving && p && p->pRend)
            p->pRend->invalidateFullFrame(RenderDamageReason::Animation);
    }
    bool bMoving = true;
};

// Draws a look that changes at a known time: each frame asks for the frame of its next edge.
class Blinker : public GLWindow
{
public:
    void Render(double, double) override
    {
        ++Draws;
        if (p && p->pRend)
            p->pRend->invalidateFullFrameAt(Rend::Clock::now() + std::chrono::milliseconds(EdgeMs),
                                            RenderDamageReason::Cursor);
    }
    int EdgeMs = 250;
    int Draws = 0;
};

class loop : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Display.Ok()) << Display.ErrorText();
        std::string Error;
        ASSERT_TRUE(sdl_compat::InitVideo(&Error)) << Error;
        sdl_compat::GLWindowSpec Spec;
        Spec.Title = "tarvik loop";
        Spec.Width = 320;
        Spec.Height = 240;
        Spec.Hidden = true;
        Surface = sdl_compat::CreateGLWindow(Spec, &Error);
        ASSERT_TRUE(Surface) << Error;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Rend;
        Root.pMouse = &Pointer;
        Root.pTarvik = &App;
        Root.pJobSystem = &Jobs;
        p = &Root;
        App.OnApplyCursor = nullptr;
        ASSERT_TRUE(Jobs.Start());
    }
    void TearDown() override
    {
        Jobs.Stop();
        App.DestroyAllWindows();
        p = nullptr;
        if (Surface)
            sdl_compat::DestroyGLWindow(Surface);
    }

    tarvik_test::TestDisplay Display;
    sdl_compat::GLWindow Surface;
    CoreSDL Screen;
    tarvik_test::RecordingRend Rend;
    Mouse Pointer;
    DesktopTarvik App;
    JobSystem Jobs{1};
    Core Root;
};

// An idle wait as long as this never runs out within a test: only a wake ends it.
constexpr int kNeverMs = 600000;

TEST_F(loop, DamageFromAnotherThreadWakesTheIdleWait)
{
    DesktopLoop Loop(App, Surface, nullptr);
    Loop.IdleWakeMs = kNeverMs;
    std::unique_ptr<std::thread> Painter;
    std::atomic<bool> bPainted{false};
    Loop.OnFirstFrame = [&] {
        // The loop is about to sleep with nothing to do; damage arrives from elsewhere.
        Painter = std::make_unique<std::thread>([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            Rend.invalidateFullFrame(RenderDamageReason::Animation);
            bPainted = true;
            // The woken loop may have drawn and asked before the flag was set: wake it once
            // more so it asks again.
            Rend.invalidateFullFrame(RenderDamageReason::Animation);
        });
    };
    // Only a frame drawn after the damage takes it away; without a wake the loop sleeps on.
    Loop.ShouldQuit = [&] { return bPainted && !Rend.HasDamage(); };
    Loop.Run();
    Painter->join();
    EXPECT_GE(Loop.FramesDrawn(), 2u);
}

TEST_F(loop, JobResultWakesTheIdleWaitAndRunsOnTheMainThread)
{
    DesktopLoop Loop(App, Surface, nullptr);
    Loop.IdleWakeMs = kNeverMs;
    const std::thread::id MainThread = std::this_thread::get_id();
    std::atomic<bool> bRanOnMain{false};
    std::atomic<bool> bRan{false};
    Loop.OnFirstFrame = [&] {
        Jobs.Enqueue(
            [&] {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                Jobs.EnqueueMainThread([&] {
                    bRanOnMain = std::this_thread::get_id() == MainThread;
                    bRan = true;
                });
            },
            "result");
    };
    Loop.ShouldQuit = [&] { return bRan.load(); };
    Loop.Run();
    EXPECT_TRUE(bRanOnMain);
}

TEST_F(loop, LogEntryFromAnotherThreadGivesATurn)
{
    // What shows the log (the console) looks at it in its turn: an entry does not wait for
    // the idle wait to run out.
    using Clock = std::chrono::steady_clock;
    DesktopLoop Loop(App, Surface, nullptr);
    Loop.IdleWakeMs = 3000;
    std::unique_ptr<std::thread> Writer;
    std::atomic<bool> bWritten{false};
    std::atomic<Clock::rep> WrittenAt{0};
    Loop.OnFirstFrame = [&] {
        Writer = std::make_unique<std::thread>([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            WrittenAt = Clock::now().time_since_epoch().count();
            bWritten = true;
            Log::Get().Info("test", "from another thread");
        });
    };
    Clock::time_point SeenAt{};
    Loop.ShouldQuit = [&] {
        if (!bWritten)
            return false;
        SeenAt = Clock::now();
        return true;
    };
    Loop.Run();
    Writer->join();
    const auto Waited = SeenAt - Clock::time_point(Clock::duration(WrittenAt.load()));
    EXPECT_LT(Waited, std::chrono::milliseconds(1000)) << "the entry woke the wait";
    EXPECT_EQ(Loop.FramesDrawn(), 1u) << "a turn, no frame: nothing asked for one";
}

TEST_F(loop, IdleWaitsStillGiveWindowsTheirTurnWithoutDrawing)
{
    TickCounter* Window = App.EmplaceWindow<TickCounter>(1);
    Window->X1 = -0.5, Window->Y1 = 0.5, Window->X2 = 0.5, Window->Y2 = -0.5;
    DesktopLoop Loop(App, Surface, nullptr);
    Loop.IdleWakeMs = 5;
    Loop.ShouldQuit = [&] { return Window->Ticks >= 4; };
    Loop.Run();
    EXPECT_GE(Window->Ticks, 4);
    EXPECT_EQ(Loop.FramesDrawn(), 1u) << "nothing changed after the first frame";
    // The wakes are gone with the loop: later damage calls nothing that is not there.
    Rend.invalidateFullFrame(RenderDamageReason::Animation);
}

TEST_F(loop, AnimationReportedBeforeDrawingIsDrawnAtTheDisplaysPace)
{
    Animator* Window = App.EmplaceWindow<Animator>(1);
    Window->X1 = -0.5, Window->Y1 = 0.5, Window->X2 = 0.5, Window->Y2 = -0.5;
    DesktopLoop Loop(App, Surface, nullptr);
    // Idle waits run out every 2 s only: an animation whose next frame waited for one would
    // take two minutes for the frames looked for, however fast the machine. Looked for by
    // count, not by a rate: a loaded machine draws as slowly as it must.
    Loop.IdleWakeMs = 2000;
    constexpr std::uint64_t kFrames = 60;
    constexpr auto kLimit = std::chrono::seconds(30);
    // A rate setting above the display's: the display's pace (60 Hz where it does not say)
    // holds.
    Root.Rate = 1000.0f;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point Start = Clock::now();
    Clock::time_point Stopped{};
    std::uint64_t MovingFrames = 0;
    double MovingSeconds = 0.0;
    Loop.ShouldQuit = [&] {
        const Clock::time_point Now = Clock::now();
        if (Window->bMoving && (Loop.FramesDrawn() >= kFrames || Now - Start >= kLimit)) {
            MovingFrames = Loop.FramesDrawn();
            MovingSeconds = std::chrono::duration<double>(Now - Start).count();
            Window->bMoving = false;
            Stopped = Now;
        }
        return !Window->bMoving && Now - Stopped >= std::chrono::milliseconds(300);
    };
    Loop.Run();
    EXPECT_GE(MovingFrames, kFrames) << "each frame of the animation was followed by the next";
    EXPECT_LT(double(MovingFrames) / MovingSeconds, 66.0) << "no faster than the display";
    EXPECT_EQ(Loop.FramesDrawn(), MovingFrames) << "stopped, it draws no more";
}

TEST_F(loop, TimedDamageDrawsAtItsEdgeAndNotBefore)
{
    Blinker* Window = App.EmplaceWindow<Blinker>(1);
    Window->X1 = -0.5, Window->Y1 = 0.5, Window->X2 = 0.5, Window->Y2 = -0.5;
    DesktopLoop Loop(App, Surface, nullptr);
    Loop.IdleWakeMs = kNeverMs;
    const auto Start = std::chrono::steady_clock::now();
    Loop.ShouldQuit = [&] { return std::chrono::steady_clock::now() - Start >= std::chrono::milliseconds(1100); };
    Loop.Run();
    // The first frame and one for each 250 ms edge: four in 1.1 s (the wait never runs out,
    // so only the timed damage woke it).
    EXPECT_GE(Window->Draws, 4);
    EXPECT_LE(Window->Draws, 6);
    EXPECT_EQ(Loop.FramesDrawn(), std::uint64_t(Window->Draws));
}

TEST_F(loop, WaitTimerGivesTheLastFrameIntervalWhileRunning)
{
    DesktopLoop Loop(App, Surface, nullptr);
    Loop.IdleWakeMs = 5;
    double FirstDelta = -1.0, LaterDelta = 0.0;
    bool bTimerSeen = false;
    Loop.OnFirstFrame = [&] {
        bTimerSeen = p->ptWait != nullptr;
        FirstDelta = p->ptWait ? p->ptWait->Delta : -1.0;
    };
    // Damage every turn keeps frames coming until a few were drawn.
    Loop.ShouldQuit = [&] {
        if (p->ptWait)
            LaterDelta = p->ptWait->Delta;
        Rend.invalidateFullFrame(RenderDamageReason::Animation);
        return Loop.FramesDrawn() >= 4;
    };
    Loop.Run();
    EXPECT_TRUE(bTimerSeen);
    EXPECT_EQ(FirstDelta, 0.0) << "one frame has no interval";
    EXPECT_GT(LaterDelta, 0.0);
    EXPECT_LT(LaterDelta, 60.0);
    EXPECT_EQ(p->ptWait, nullptr) << "the timer goes with the loop";
}

} // namespace
