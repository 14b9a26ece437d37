// The process viewer window on the recording renderer: its services, status line, keys,
// presentation policy and damage, with a settable tick clock and samples fed by the test.
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "core/rend.h"
#include "fake_system_tree.h"
#include "platform/sdl_compat_keys.h"
#include "procview_fixture.h"
#include "window_env.h"

namespace {

using namespace std::chrono_literals;
using procview_test::RecordingProcessControl;
using procview_test::ScriptedTelemetryService;
using Access = DOZazWindowTestAccess;

// The status line from opening until the first rebuild. Finding it unchanged later therefore
// proves that no rebuild has happened.
constexpr const char* kStartupText =
    "DOZaz fast CPU sampling every 100 ms; full /proc scan every 500 ms; GPU telemetry when available.";
// Includes "fast CPU ON", so it matches only while fast CPU mode is on.
constexpr const char* kControls = " | Space pause, F fast CPU ON, C/M/V/P/N sort, +/- interval";

// Milliseconds. Held at namespace scope because the tick source is installed as a plain function,
// which cannot carry state of its own.
std::uint64_t gTicks = 0;
std::uint64_t Ticks()
{
    return gTicks;
}

bool StartsWith(const std::string& Text, const std::string& Prefix)
{
    // Searching backwards from position 0 can match only at the start, so the rest of the text is
    // not scanned.
    return Text.rfind(Prefix, 0) == 0;
}

} // namespace

// Each test opens a window over the fake /proc and drives it by hand: TickAt moves the clock and
// runs one frame, Key sends a key, and FullSample or CpuSample takes one sample on the test's own
// thread. With a scripted service, data and time change only where the test says so.
class window : public window_test::WindowTest
{
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        // The clock starts at 10 s, so the first tick of most tests, at 11.0, lies a full second
        // later.
        gTicks = 10'000;
        sdl_compat::SetTickSource(Ticks);
        // Two CPUs and some memory: enough for full and fast CPU samples.
        Tree.Write(Tree.Proc("stat"), "cpu  100 0 0 300 0 0 0 0 0 0\ncpu0 50 0 0 150 0 0 0 0 0 0\n"
                                      "cpu1 50 0 0 150 0 0 0 0 0 0\n");
        Tree.Write(Tree.Proc("meminfo"), "MemTotal: 1000 kB\nMemAvailable: 250 kB\n");
    }
    void TearDown() override
    {
        // Windows go first, while the test clock and the base fixture they may still use are in
        // place.
        App.DestroyAllWindows();
        sdl_compat::SetTickSource(nullptr);
        WindowTest::TearDown();
    }

    // A null Service or Control makes the window create and own that service; a given one stays
    // the caller's. The window's id is 7, which tests pass to DestroyWindow.
    DOZazWindow* Open(DesktopSystemTelemetryService* Service, DesktopProcessControlService* Control = nullptr)
    {
        auto* Window = App.EmplaceWindow<DOZazWindow>(7, 7, Service, Control);
        Window->SetGeometry(-0.9, 0.9, 0.9, -0.9);
        return Window;
    }
    // The clock moves to Seconds, then one frame's BackgroundTick.
    void TickAt(DOZazWindow& Window, double Seconds)
    {
        // Rounded, not truncated: a product such as 11.1 * 1000 need not come out exact, and
        // truncation could lose a millisecond.
        gTicks = static_cast<std::uint64_t>(std::llround(Seconds * 1000.0));
        Window.BackgroundTick();
    }
    static bool Key(DOZazWindow& Window, int Code, bool bShift = false, bool bControl = false, bool bAlt = false)
    {
        return Window.HandleGlobalKey(Code, bShift, bControl, bAlt);
    }
    static void FullSample(DesktopSystemTelemetryService& Service)
    {
        // Runs one full pass, process table included, directly on the service's sampler; no
        // sampling thread has to be started.
        SystemStatsSamplerTestAccess::SampleOnce(Service.LegacySampler());
    }
    static void CpuSample(DesktopSystemTelemetryService& Service)
    {
        // Refreshes the CPU figures without a new process table, as fast CPU mode does between
        // full scans.
        SystemStatsSamplerTestAccess::SampleCpuOnly(Service.LegacySampler());
    }

    tarvik_test::FakeSystemTree Tree;
};

// Uses a real service, created and started by the window itself.
TEST_F(window, OwnedServicesStartWithFastCpuSampling)
{
    DOZazWindow* Window = Open(nullptr);
    ASSERT_NE(Window->GetView(), nullptr);
    EXPECT_EQ(Window->GetView()->ChildWindowID, 39000u);
    EXPECT_EQ(Window->sTitleBarText, "DOZaz");
    EXPECT_TRUE(Window->bHasStatusBar);
    EXPECT_TRUE(Access::OwnsTelemetry(*Window));
    EXPECT_TRUE(Access::OwnsProcessControl(*Window));
    DesktopSystemTelemetryService* Service = Window->GetTelemetryService();
    ASSERT_NE(Service, nullptr);
    EXPECT_TRUE(Service->IsRunning());
    // The start-up text announces fast CPU sampling; the service's start makes it true.
    EXPECT_TRUE(Service->IsFastCpuMode());
    EXPECT_EQ(Window->sStatusBarText, kStartupText);

    // The first tick replaces the start-up text with the built line, which names CPU as the
    // initial sort order.
    TickAt(*Window, 11.0);
    EXPECT_NE(Window->sStatusBarText.find(std::string(" | Sort CPU") + kControls), std::string::npos)
        << Window->sStatusBarText;

    // Service is still read after this call, so Destroy has to stop an owned service without
    // freeing it.
    Window->Destroy();
    EXPECT_EQ(Window->GetView(), nullptr);
    EXPECT_FALSE(Service->IsRunning()) << "an owned service stops with the window";
}

// The test never calls Start: the window starts a given service too, but leaves stopping it to the
// owner.
TEST_F(window, GivenServicesAreLeftRunning)
{
    DesktopSystemTelemetryService Service;
    RecordingProcessControl Control;
    DOZazWindow* Window = Open(&Service, &Control);
    ASSERT_NE(Window->GetView(), nullptr);
    EXPECT_FALSE(Access::OwnsTelemetry(*Window));
    EXPECT_FALSE(Access::OwnsProcessControl(*Window));
    EXPECT_EQ(Window->GetTelemetryService(), &Service);
    EXPECT_EQ(Window->GetProcessControlService(), &Control);
    EXPECT_TRUE(App.DestroyWindow(7));
    EXPECT_TRUE(Service.IsRunning());
    EXPECT_TRUE(Service.IsStarted());
    Service.Stop();
    EXPECT_FALSE(Service.IsRunning());
}

// When Start fails the window stays open without a view, and keys, ticks and destruction must all
// cope with the missing view.
TEST_F(window, FailingStartLeavesNoView)
{
    ScriptedTelemetryService Service;
    Service.bStartSucceeds = false;
    DOZazWindow* Window = Open(&Service);
    EXPECT_EQ(Service.StartCalls, 1);
    EXPECT_EQ(Window->GetView(), nullptr);
    EXPECT_FALSE(Key(*Window, 'c')) << "keys go to the base window";
    TickAt(*Window, 11.0);
    EXPECT_TRUE(App.DestroyWindow(7));
    EXPECT_EQ(Service.StopCalls, 0) << "a given service is never stopped by the window";
}

TEST_F(window, SpacePausesAndResumes)
{
    ScriptedTelemetryService Service;
    // Ten seconds without a sample is past the stale limit, so a running sampler gives a status
    // text easy to tell from "Paused".
    Service.Stale = 10.0;
    DOZazWindow* Window = Open(&Service);
    TickAt(*Window, 11.0);
    EXPECT_TRUE(StartsWith(Window->sStatusBarText, "DOZaz sampler stale 10.0s | no GPU here | Sort CPU"))
        << Window->sStatusBarText;

    EXPECT_TRUE(Key(*Window, ' '));
    EXPECT_EQ(Service.PauseCalls, 1);
    EXPECT_TRUE(Window->IsPaused());
    // The scripted service's running flag is set by hand here, so each step of the test states
    // what the sampler is doing.
    Service.bRunning = false; // a paused sampler does not run
    TickAt(*Window, 11.1);     // the key asked for a rebuild at once
    EXPECT_TRUE(StartsWith(Window->sStatusBarText, "Paused | no GPU here")) << Window->sStatusBarText;
    // 1.9 s after the last rebuild, so a periodic one is due; a stopped sampler would be resumed
    // here were the window not paused.
    TickAt(*Window, 13.0);
    EXPECT_EQ(Service.ResumeCalls, 0) << "never resumed by the window while paused";

    EXPECT_TRUE(Key(*Window, ' '));
    EXPECT_EQ(Service.ResumeCalls, 1);
    EXPECT_FALSE(Window->IsPaused());
    Service.bRunning = true;
    TickAt(*Window, 13.1);
    EXPECT_TRUE(StartsWith(Window->sStatusBarText, "DOZaz sampler stale")) << Window->sStatusBarText;

    // A sampler that stopped by itself is resumed at the next rebuild, at most every 0.5 s.
    Service.bRunning = false;
    // The count is already 1 from the space key. 13.7 is 0.6 s after the last rebuild and resumes,
    // 13.9 is only 0.2 s on and does not, 14.2 is 0.5 s on and does.
    TickAt(*Window, 13.7);
    EXPECT_EQ(Service.ResumeCalls, 2);
    TickAt(*Window, 13.9);
    EXPECT_EQ(Service.ResumeCalls, 2);
    TickAt(*Window, 14.2);
    EXPECT_EQ(Service.ResumeCalls, 3);
}

TEST_F(window, SortKeysNameTheOrderAndScrollToTheTop)
{
    ScriptedTelemetryService Service;
    DOZazWindow* Window = Open(&Service);
    DOZazView* View = Window->GetView();
    ASSERT_NE(View, nullptr);
    struct Case
    {
        int Code;
        DOZazView::SortMode Mode;
        const char* Name;
    };
    double Now = 11.0;
    // CPU comes last because it is the initial order: starting with memory means each key has to
    // change the mode. The m key is sent with Shift held, which must not stop it.
    for (const Case& Each : {Case{'m', DOZazView::SortMode::Memory, "MEM"}, Case{'v', DOZazView::SortMode::Vram, "VRAM"},
                             Case{'p', DOZazView::SortMode::Pid, "PID"}, Case{'n', DOZazView::SortMode::Name, "NAME"},
                             Case{'c', DOZazView::SortMode::Cpu, "CPU"}}) {
        // A scroll offset other than 0 is planted first, so the check for 0 below shows that the
        // key reset it.
        DOZazViewTestAccess::Scroll(*View) = 12;
        EXPECT_TRUE(Key(*Window, Each.Code, /*bShift=*/Each.Code == 'm'));
        EXPECT_EQ(View->GetSortMode(), Each.Mode);
        EXPECT_EQ(DOZazViewTestAccess::Scroll(*View), 0) << Each.Name;
        Now += 0.1; // less than 0.5 s: only the key's request rebuilds the line
        TickAt(*Window, Now);
        // The separators on both sides make the whole name match, not just part of a longer one.
        EXPECT_NE(Window->sStatusBarText.find(std::string(" | Sort ") + Each.Name + " | "), std::string::npos)
            << Window->sStatusBarText;
    }
}

// Control or Alt turns a bound key into one the window does not take. The service is checked as
// well, since a key could be reported as unhandled and still have acted.
TEST_F(window, ControlAndAltKeysAreNotHandled)
{
    ScriptedTelemetryService Service;
    DOZazWindow* Window = Open(&Service);
    ASSERT_NE(Window->GetView(), nullptr);
    EXPECT_FALSE(Key(*Window, 'c', false, true, false));
    EXPECT_FALSE(Key(*Window, 'f', false, false, true));
    EXPECT_FALSE(Key(*Window, ' ', false, true, false));
    EXPECT_FALSE(Key(*Window, 'x'));
    EXPECT_TRUE(Service.IsFastCpuMode());
    EXPECT_EQ(Service.PauseCalls, 0);
}

TEST_F(window, FastCpuAndIntervalKeys)
{
    ScriptedTelemetryService Service;
    DOZazWindow* Window = Open(&Service);
    ASSERT_NE(Window->GetView(), nullptr);
    EXPECT_TRUE(Key(*Window, 'f'));
    EXPECT_FALSE(Service.IsFastCpuMode());
    TickAt(*Window, 11.0);
    EXPECT_NE(Window->sStatusBarText.find("F fast CPU OFF"), std::string::npos) << Window->sStatusBarText;
    EXPECT_TRUE(Key(*Window, 'f'));
    EXPECT_TRUE(Service.IsFastCpuMode());

    struct Case
    {
        int Code;
        long long Milliseconds;
    };
    // Each key moves the interval by 100 ms, so each expected value follows from the one before
    // and the order of the cases matters. The two large codes act like '+' and '-'. The last two
    // presses show the floor: 200 becomes 100, and then stays at 100.
    EXPECT_EQ(Service.SampleInterval(), 500ms);
    for (const Case& Each : {Case{'+', 400}, Case{'=', 300}, Case{0x40000057, 200}, Case{'-', 300},
                             Case{0x40000056, 400}, Case{'+', 300}, Case{'+', 200}, Case{'+', 100}, Case{'+', 100}}) {
        EXPECT_TRUE(Key(*Window, Each.Code));
        EXPECT_EQ(Service.SampleInterval().count(), Each.Milliseconds) << "key " << Each.Code;
    }
}

TEST_F(window, CpuOnlyChangesArePresentedAtMostFourTimesASecond)
{
    ScriptedTelemetryService Service;
    DOZazWindow* Window = Open(&Service);
    DOZazView* View = Window->GetView();
    ASSERT_NE(View, nullptr);
    View->SetGpuMonitor(nullptr); // GPU figures then change once only
    FullSample(Service);
    // The first refresh presents at once and sets the time from which the following gaps are
    // measured.
    EXPECT_TRUE(Access::RefreshTelemetry(*Window, 11.0));
    EXPECT_EQ(Access::LastPresentation(*Window), 11.0);

    // Fast CPU samples every 50 ms for two seconds.
    std::vector<double> Presented;
    for (int Step = 1; Step <= 40; ++Step) {
        CpuSample(Service);
        const double Now = 11.0 + Step * 0.05;
        // Presentation is detected by the recorded time moving, as a refresh may take in new data
        // without presenting it.
        const double Before = Access::LastPresentation(*Window);
        Access::RefreshTelemetry(*Window, Now);
        if (Access::LastPresentation(*Window) != Before)
            Presented.push_back(Now);
    }
    // 40 steps of 0.05 s with a gap of 0.25 s allow a presentation each fifth step, 8 in all.
    // Where rounding leaves a gap just short of 0.25, it takes a sixth step, which gives at least
    // 6.
    ASSERT_GE(Presented.size(), 6u);
    EXPECT_LE(Presented.size(), 8u);
    double Last = 11.0;
    for (const double Time : Presented) {
        // The tolerance absorbs rounding in the sums of 0.05 steps.
        EXPECT_GE(Time - Last, 0.25 - 1e-9);
        Last = Time;
    }

    // A new process table is presented at once. (In fast CPU mode a full sample keeps the
    // snapshot's time stamp; the next CPU sample publishes both.)
    const double Now = Last + 0.05;
    FullSample(Service);
    CpuSample(Service);
    EXPECT_TRUE(Access::RefreshTelemetry(*Window, Now));
    EXPECT_EQ(Access::LastPresentation(*Window), Now);
    // So are new GPU figures.
    View->SetGpuMonitor(&Service.LegacyGpuMonitor());
    EXPECT_TRUE(Access::RefreshTelemetry(*Window, Now + 0.05));
    EXPECT_EQ(Access::LastPresentation(*Window), Now + 0.05);
}

// While no sample has arrived, an age that is infinite, not a number or only 2.9 s reads as
// waiting, whereas 3.5 s reads as stale. Once a sample is there, an infinite age shows the
// sampler's own status instead. The unsampled cases must come first, because a sample taken in one
// case remains for those after it.
TEST_F(window, StaleWaitingAndSamplerStatus)
{
    ScriptedTelemetryService Service;
    DOZazWindow* Window = Open(&Service);
    struct Case
    {
        double Stale;
        bool bSampled;
        const char* Expected;
    };
    const double Infinity = std::numeric_limits<double>::infinity();
    double Now = 11.0;
    for (const Case& Each : {Case{Infinity, false, "DOZaz waiting for first sample. | "},
                             Case{std::nan(""), false, "DOZaz waiting for first sample. | "},
                             Case{2.9, false, "DOZaz waiting for first sample. | "},
                             Case{3.5, false, "DOZaz sampler stale 3.5s | "},
                             Case{Infinity, true, "Sampling /proc and /sys/block every 500 ms | "},
                             Case{12.25, true, "DOZaz sampler stale 12.2s | "}}) {
        Service.Stale = Each.Stale;
        if (Each.bSampled)
            FullSample(Service);
        // Half a second is the periodic rebuild interval, so each case gets a fresh line without a
        // key press.
        Now += 0.5;
        TickAt(*Window, Now);
        EXPECT_TRUE(StartsWith(Window->sStatusBarText, Each.Expected))
            << Each.Stale << ": " << Window->sStatusBarText;
    }
}

TEST_F(window, HiddenOrMinimisedWindowDoesNothing)
{
    ScriptedTelemetryService Service;
    DOZazWindow* Window = Open(&Service);
    ASSERT_NE(Window->GetView(), nullptr);
    FullSample(Service);
    // Both ways of hiding are tried on the same window, and each pass restores the two states so
    // that the next one tests its own condition alone.
    for (const bool bMinimise : {true, false}) {
        if (bMinimise)
            Window->SetIconified(true);
        else
            Window->SetVisible(false);
        // Cleared after the window is hidden, so that damage recorded by the change of state
        // itself is not counted against the tick.
        Rend.Clear();
        TickAt(*Window, 11.0);
        EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u);
        // The sample taken above is waiting in the service; a stamp of 0 shows that the view has
        // not fetched it.
        EXPECT_EQ(Window->GetView()->GetCachedSnapshot().TimestampSeconds, 0.0);
        EXPECT_EQ(Window->sStatusBarText, kStartupText);
        Window->SetIconified(false);
        Window->SetVisible(true);
    }

    // Cleared again, because making the window visible may record damage too. The clock is still
    // at 11.0, so the change that lets this tick through is the window's visibility.
    Rend.Clear();
    TickAt(*Window, 11.0);
    EXPECT_GT(Window->GetView()->GetCachedSnapshot().TimestampSeconds, 0.0);
    const auto Damage = Rend.CallsNamed("invalidateRectNDC");
    // One rectangle covering the whole window, marked as telemetry damage, rather than one for
    // each changed part.
    ASSERT_EQ(Damage.size(), 1u);
    EXPECT_EQ(Damage[0].Reason, RenderDamageReason::Telemetry);
    EXPECT_FLOAT_EQ(Damage[0].Args[0], static_cast<float>(Window->X1));
    EXPECT_FLOAT_EQ(Damage[0].Args[1], static_cast<float>(Window->Y1));
    EXPECT_FLOAT_EQ(Damage[0].Args[2], static_cast<float>(Window->X2));
    EXPECT_FLOAT_EQ(Damage[0].Args[3], static_cast<float>(Window->Y2));

    // Nothing new: no damage.
    Rend.Clear();
    TickAt(*Window, 11.1);
    EXPECT_EQ(Rend.Count("invalidateRectNDC"), 0u);
}
