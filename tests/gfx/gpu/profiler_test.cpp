// The GPU profiler's logic without a GL context: a private instance that reports a driver
// without timer queries, so frames run on counters alone. Scope hashing, the render-time
// union, history, alerts, bottleneck, switches, snapshots of counters and resource tracking.
#include <cmath>
#include <limits>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gpu_test_access.h"

namespace {

using ProfilerAccess = GPUProfilerTestAccess;
using Counters = GPUProfiler::FrameCounters;

// gtest builds a new fixture for each test, so histories, alerts and frame numbers start from
// nothing every time. The exact frame indexes and counts expected below depend on that, and a
// shared instance would break them.
class profiler : public testing::Test
{
protected:
    // The capabilities are set before a test body can begin its first frame. These tests create no
    // GL context, so there would be no driver to ask at that point.
    void SetUp() override { ProfilerAccess::PresetNoTimerCaps(*P); }

    // One frame whose counters are set by Fill.
    template <typename F>
    void Frame(F Fill)
    {
        // Fill has to run between the two calls so that its counts belong to this frame. It
        // receives the profiler as an argument, which lets callers pass lambdas that capture
        // nothing; inside them P is a reference and hides the fixture's pointer.
        P->BeginFrame();
        Fill(*P);
        P->EndFrame();
    }
    void Frames(int Count)
    {
        // Empty frames still advance the frame index. Numbering starts at 0, so after Frames(3)
        // the next frame is number 3.
        for (int i = 0; i < Count; ++i)
            Frame([](GPUProfiler&) {});
    }
    // Returns the kinds in stored order, so one vector comparison checks which alerts fired, how
    // many, and in what order.
    std::vector<std::string> AlertKinds() const
    {
        std::vector<std::string> Kinds;
        for (const GPUProfiler::Alert& A : P->GetAlerts())
            Kinds.push_back(A.Kind);
        return Kinds;
    }

    std::unique_ptr<GPUProfiler> P = ProfilerAccess::Make();
};

// ---- Scopes ---------------------------------------------------------------------------------

TEST_F(profiler, ScopeNamesHashCaseSensitivelyAndNullIsZero)
{
    EXPECT_NE(ProfilerAccess::Hash("ui"), ProfilerAccess::Hash("UI"));
    // Null has an answer of its own and does not share the FNV-1a offset basis, which is what a
    // name without characters hashes to.
    EXPECT_EQ(ProfilerAccess::Hash(nullptr), 0u);
    EXPECT_EQ(ProfilerAccess::Hash(""), 0x811C9DC5u);
    EXPECT_EQ(ProfilerAccess::Hash("a"), 0xE40C292Cu); // published FNV-1a test vector

    // A null category is accepted and reads back as an empty C string, which the STREQ on the
    // first scope checks.
    ProfilerAccess::Register(*P, "ui", nullptr);
    ProfilerAccess::Register(*P, "UI", "GPU");
    ProfilerAccess::Register(*P, "ui", "other"); // known: the first registration stays
    const auto& Scopes = P->GetRegisteredScopes();
    ASSERT_EQ(Scopes.size(), 2u);
    EXPECT_STREQ(Scopes[0].Name, "ui");
    EXPECT_STREQ(Scopes[0].Category, "");
    EXPECT_STREQ(Scopes[1].Category, "GPU");
}

TEST_F(profiler, ScopesNeedATimedFrame)
{
    P->BeginFrame();
    // The preset driver has no timer queries, so the frame is untimed and BeginScope answers 0.
    // EndScope accepts that 0, so a caller can pair the two calls without looking at the id.
    EXPECT_EQ(P->BeginScope("ui", "GPU"), 0u);
    P->EndScope(0);
    P->EndFrame();
}

// Leaves Available at its default, which counts as available: the sums below include these scopes,
// and the one test of an unavailable scope has to clear the flag itself.
GPUProfiler::ScopeResult Scope(const char* Name, const char* Category, double Start, double Duration)
{
    GPUProfiler::ScopeResult S;
    S.Name = Name;
    S.Category = Category;
    S.StartMs = Start;
    S.DurationMs = Duration;
    return S;
}

TEST_F(profiler, RenderTimeIsTheUnionOfGpuScopes)
{
    // NaN makes every ordered comparison false, so a check like Duration <= 0 would let it
    // through. The NaN cases cover both the start and the duration.
    const double NaN = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        std::vector<GPUProfiler::ScopeResult> Scopes;
        double Ms;
    };
    // In the first case [0, 2] and [1, 3] merge into 3 ms and [5, 6] adds 1, giving 4 where a
    // plain sum of durations would give 5. In the second, the category match is case-sensitive, so
    // "gpu" does not count.
    const Case Cases[] = {
        {{Scope("a", "GPU", 0, 2), Scope("b", "GPU", 1, 2), Scope("c", "GPU", 5, 1)}, 4.0},
        // Frame and present scopes and other categories are left out.
        {{Scope("a", "GPU", 0, 2), Scope("GPU Frame", "GPU", 0, 16), Scope("Present", "GPU", 10, 3),
          Scope("b", "gpu", 4, 3)},
         2.0},
        // Touching intervals merge; a nested one adds nothing; a negative start becomes 0 and
        // keeps its duration: [0, 2] + [2, 4].
        {{Scope("a", "GPU", 2, 1), Scope("b", "GPU", 3, 1), Scope("c", "GPU", 2.5, 0.2), Scope("d", "GPU", -1, 2)},
         4.0},
        // Not finite or not positive: skipped.
        {{Scope("a", "GPU", NaN, 1), Scope("b", "GPU", 0, 0), Scope("c", "GPU", 0, -1), Scope("d", "GPU", 0, NaN)},
         0.0},
        {{}, 0.0},
    };
    for (const Case& C : Cases) {
        GPUProfiler::FrameSnapshot Snapshot;
        Snapshot.Scopes = C.Scopes;
        EXPECT_DOUBLE_EQ(GPUProfiler::SumGpuRenderScopeMs(Snapshot), C.Ms);
    }
    GPUProfiler::FrameSnapshot Unavailable;
    Unavailable.Scopes = {Scope("a", "GPU", 0, 2)};
    // The interval itself is valid and would add 2 ms; the flag alone takes it out of the sum.
    Unavailable.Scopes[0].Available = false;
    EXPECT_DOUBLE_EQ(GPUProfiler::SumGpuRenderScopeMs(Unavailable), 0.0);
}

// ---- Alerts ---------------------------------------------------------------------------------

TEST_F(profiler, AlertsFireStrictlyAboveTheirThresholds)
{
    // DrawCalls and InstancedDraws are two of the counters that make up the draw total; splitting
    // the draws between them shows that the check adds them up.
    struct Case
    {
        double GpuMs;
        std::uint64_t DrawCalls, InstancedDraws, Uploads, Readbacks;
        std::vector<std::string> Kinds;
    };
    // Rows sit on either side of a limit: 20.0 ms still only warns, 10000 draws warn while 10001
    // are an error, and 16777216 bytes (16 MiB) stay silent while one byte more warns. A frame
    // over the higher limit raises that kind alone, without the warning as well. The last row
    // fixes the order: GPU time, draws, uploads, readbacks.
    const Case Cases[] = {
        {25.0, 0, 0, 0, 0, {"gpu_frame_slow"}},
        {20.0, 0, 0, 0, 0, {"gpu_frame_warn"}},
        {12.0, 0, 0, 0, 0, {}},
        // The draws are the sum of the six draw counters.
        {0, 5000, 5001, 0, 0, {"draw_call_error"}},
        {0, 5000, 5000, 0, 0, {"draw_call_warn"}},
        {0, 5000, 0, 0, 0, {}},
        {0, 0, 0, 16777217, 0, {"upload_warn"}},
        {0, 0, 0, 16777216, 0, {}},
        {0, 0, 0, 0, 2, {"readback_warn"}},
        {0, 0, 0, 0, 1, {}},
        {30.0, 20000, 0, 1u << 30, 5, {"gpu_frame_slow", "draw_call_error", "upload_warn", "readback_warn"}},
    };
    for (const Case& C : Cases) {
        // The cases share one profiler and alerts pile up, so without this each case would also
        // see those of the cases before it.
        P->ClearAlerts();
        Counters Frame;
        Frame.DrawCalls = C.DrawCalls;
        Frame.InstancedDraws = C.InstancedDraws;
        // The upload limit applies to buffers and textures together. 16777217 splits into 8388608
        // and 8388609, neither near the limit alone.
        Frame.BufferUploadBytes = C.Uploads / 2;
        Frame.TextureUploadBytes = C.Uploads - C.Uploads / 2;
        Frame.Readbacks = C.Readbacks;
        ProfilerAccess::CheckAlerts(*P, Frame, C.GpuMs);
        EXPECT_EQ(AlertKinds(), C.Kinds) << "gpu " << C.GpuMs << " draws " << C.DrawCalls + C.InstancedDraws;
    }
    P->ClearAlerts();
    ProfilerAccess::CheckAlerts(*P, Counters{}, 25.0);
    ASSERT_EQ(P->GetAlerts().size(), 1u);
    const GPUProfiler::Alert& Slow = P->GetAlerts()[0];
    // Value holds the measured time and Threshold the limit it passed, so a reader of the alert
    // can tell by how much.
    EXPECT_DOUBLE_EQ(Slow.Value, 25.0);
    EXPECT_DOUBLE_EQ(Slow.Threshold, 20.0);
    EXPECT_EQ(Slow.Severity, 2);
    EXPECT_TRUE(Slow.Detail.empty());
}

TEST_F(profiler, FrameEndRaisesAlertsFromReportedCounters)
{
    // Frames 0 to 2 raise nothing, so the index 3 expected below cannot be mistaken for a default
    // of 0.
    Frames(3);
    Frame([](GPUProfiler& P) {
        // One readback is still allowed. Neither increment would raise the alert alone; only the
        // accumulated 2 does.
        P.IncrementCounter(&Counters::Readbacks, 1);
        P.IncrementCounter(&Counters::Readbacks, 1);
    });
    ASSERT_EQ(AlertKinds(), (std::vector<std::string>{"readback_warn"}));
    EXPECT_EQ(P->GetAlerts()[0].FrameIndex, 3u);
    EXPECT_DOUBLE_EQ(P->GetAlerts()[0].Value, 2.0);
}

TEST_F(profiler, AlertsKeepTheNewest256)
{
    // Every value is far above the slow limit, so each call adds exactly one alert. Of 300 the
    // first 44 are dropped, which leaves i = 44 (144.0) at the front and i = 299 (399.0) at the
    // back.
    for (int i = 0; i < 300; ++i)
        ProfilerAccess::CheckAlerts(*P, Counters{}, 100.0 + i);
    ASSERT_EQ(P->GetAlerts().size(), 256u);
    EXPECT_DOUBLE_EQ(P->GetAlerts().front().Value, 144.0);
    EXPECT_DOUBLE_EQ(P->GetAlerts().back().Value, 399.0);
}

// ---- History, smoothing, bottleneck ---------------------------------------------------------

TEST_F(profiler, HistoriesKeepTheNewest1024Frames)
{
    // Each frame reports a value derived from its own number, so a history entry tells which frame
    // it came from. The oldest of 1024 kept out of 1100 is 1100 - 1024 + 1 = 77.
    for (int f = 1; f <= 1100; ++f) {
        Frame([f](GPUProfiler& P) {
            P.IncrementCounter(&Counters::DrawArrays, std::uint64_t(f));
            P.SetCounter(&Counters::TextureUploadBytes, std::uint64_t(2 * f));
        });
    }
    for (const auto* History : {&P->GetGpuFrameTimeHistory(), &P->GetDrawCallHistory(), &P->GetTrackedMemoryHistory()})
        EXPECT_EQ(History->size(), 1024u);
    // The oldest kept is the 77th frame.
    EXPECT_DOUBLE_EQ(P->GetDrawCallHistory().front().Value, 77.0);
    EXPECT_DOUBLE_EQ(P->GetDrawCallHistory().back().Value, 1100.0);
    // Nothing is tracked in this test; the points of this history follow TextureUploadBytes, set
    // to 2 * f, so the 77th frame gives 154.
    EXPECT_DOUBLE_EQ(P->GetTrackedMemoryHistory().front().Value, 154.0);
    // Not strictly less, because short frames may read the same clock value.
    EXPECT_LE(P->GetDrawCallHistory().front().TimeSeconds, P->GetDrawCallHistory().back().TimeSeconds);
}

TEST_F(profiler, GpuTimeSmoothing)
{
    ProfilerAccess::PushHistory(*P, 0, 10.0, 0, 0);
    EXPECT_DOUBLE_EQ(ProfilerAccess::SmoothedGpuMs(*P), 10.0); // the first positive time, outright
    // Later times move the average by a tenth of the difference: 10 + 0.1 * (20 - 10) = 11. Had
    // the first time been blended with 0 in the same way, the average would have started at 1.
    ProfilerAccess::PushHistory(*P, 0, 20.0, 0, 0);
    EXPECT_DOUBLE_EQ(ProfilerAccess::SmoothedGpuMs(*P), 11.0);
}

TEST_F(profiler, BottleneckFromSmoothedGpuTime)
{
    struct Case
    {
        double GpuMs;
        GPUProfiler::Bottleneck Expected;
    };
    // With no CPU time, no vsync and a 16.67 ms target, 8.335 ms divides the two answers.
    const Case Cases[] = {
        {8.34, GPUProfiler::Bottleneck::GpuBound},
        {30.0, GPUProfiler::Bottleneck::GpuBound},
        {8.335, GPUProfiler::Bottleneck::FrameRateCapped},
        {1.0, GPUProfiler::Bottleneck::FrameRateCapped},
    };
    Frames(29);
    // 50 ms would clearly be GPU bound, so Unknown can only come from having too few frames. The
    // value is set after the frames have run, so nothing a frame end does can alter it before the
    // classification.
    ProfilerAccess::SetSmoothedGpuMs(*P, 50.0);
    EXPECT_EQ(P->ClassifyBottleneck(), GPUProfiler::Bottleneck::Unknown); // fewer than 30 frames
    // The thirtieth frame makes a classification possible; the loop then runs no more frames and
    // only changes the smoothed time.
    Frames(1);
    for (const Case& C : Cases) {
        ProfilerAccess::SetSmoothedGpuMs(*P, C.GpuMs);
        // The limit is half the target, 16.67 / 2 = 8.335, and only a time strictly above it
        // counts as GPU bound.
        EXPECT_EQ(P->ClassifyBottleneck(), C.Expected) << C.GpuMs;
    }
}

// ---- Switches and snapshots -----------------------------------------------------------------

TEST_F(profiler, SnapshotBeforeAnyTimingCarriesThePreviousCounters)
{
    GPUProfiler::FrameSnapshot Out;
    // A null output is refused, and with a valid one the call still fails until a frame has ended.
    EXPECT_FALSE(P->GetLatestSnapshot(nullptr));
    EXPECT_FALSE(P->GetLatestSnapshot(&Out));

    // The key is the first argument; the descriptor's own Id is left unset here and the bytes are
    // counted all the same.
    P->TrackCreate(1, GPUProfiler::ResourceDesc{.Bytes = 64});
    Frame([](GPUProfiler& P) {
        // IncrementCounter adds up (3 + 4 = 7), while SetCounter replaces, so the later 2 wins
        // over the 9.
        P.IncrementCounter(&Counters::DrawCalls, 3);
        P.IncrementCounter(&Counters::DrawCalls, 4);
        P.SetCounter(&Counters::AtlasPageCount, 9);
        P.SetCounter(&Counters::AtlasPageCount, 2);
    });
    // Marks planted in the output: a time no measurement would give and one scope. Any write to
    // these fields would show.
    Out.GpuFrameTimeMs = -1.0;
    Out.Scopes.push_back(GPUProfiler::ScopeResult{});
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_EQ(Out.Counters.DrawCalls, 7u);
    EXPECT_EQ(Out.Counters.AtlasPageCount, 2u);
    EXPECT_EQ(Out.Memory.TotalTrackedBytes, 64u);
    // Nothing measured yet: the caller's times and scopes stay.
    EXPECT_DOUBLE_EQ(Out.GpuFrameTimeMs, -1.0);
    EXPECT_EQ(Out.Scopes.size(), 1u);
    EXPECT_FALSE(P->GetCapabilities().TimerQuerySupported);
}

TEST_F(profiler, SwitchesGateFramesAndCounters)
{
    Frame([](GPUProfiler& P) { P.IncrementCounter(&Counters::DrawCalls, 20000); });
    // Baselines from one frame with 20000 draws: one history point and one alert, confirmed at the
    // end of the test.
    const size_t Points = P->GetDrawCallHistory().size();
    const size_t AlertCount = P->GetAlerts().size();

    // With counters off the frame still completes and yields a snapshot, but the 5 draws are not
    // counted.
    P->SetCountersEnabled(false);
    Frame([](GPUProfiler& P) { P.IncrementCounter(&Counters::DrawCalls, 5); });
    GPUProfiler::FrameSnapshot Out;
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_EQ(Out.Counters.DrawCalls, 0u);
    P->SetCountersEnabled(true);

    // Disabled: the frame end only clears the previous counters.
    Frame([](GPUProfiler& P) { P.IncrementCounter(&Counters::DrawCalls, 20000); });
    // The frame just ended left 20000 draws as the previous counters, so the 0 read after the
    // disabled frame is a real change and not a leftover.
    P->SetEnabled(false);
    const size_t PointsBefore = P->GetDrawCallHistory().size();
    const size_t AlertsBefore = P->GetAlerts().size();
    Frame([](GPUProfiler& P) { P.IncrementCounter(&Counters::DrawCalls, 20000); });
    EXPECT_EQ(P->GetDrawCallHistory().size(), PointsBefore);
    EXPECT_EQ(P->GetAlerts().size(), AlertsBefore);
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_EQ(Out.Counters.DrawCalls, 0u);
    EXPECT_EQ(Points, 1u);
    EXPECT_EQ(AlertCount, 1u);
}

// ---- Resource tracking ----------------------------------------------------------------------

TEST_F(profiler, SortedResourcesAreCutAtTheByteBudget)
{
    // Created in the order 30, 50, 20, so neither insertion order nor id order could pass for the
    // sorted one.
    for (auto [Id, Bytes] : {std::pair{1, 30}, {2, 50}, {3, 20}})
        P->TrackCreate(std::uint64_t(Id), GPUProfiler::ResourceDesc{.Id = std::uint64_t(Id), .Bytes = std::uint64_t(Bytes)});
    auto Sizes = [&](std::uint64_t Max) {
        std::vector<std::uint64_t> Out;
        for (const GPUProfiler::ResourceDesc& R : P->GetSortedResources(Max))
            Out.push_back(R.Bytes);
        return Out;
    };
    // 50 fits into 60, but 50 + 30 = 80 does not.
    EXPECT_EQ(Sizes(60), (std::vector<std::uint64_t>{50}));
    // A sum that exactly meets the budget is still included.
    EXPECT_EQ(Sizes(80), (std::vector<std::uint64_t>{50, 30}));
    // A budget of 0 means no limit, not an empty list.
    EXPECT_EQ(Sizes(0), (std::vector<std::uint64_t>{50, 30, 20}));
    // The largest resource alone is over the budget, so nothing is returned.
    EXPECT_EQ(Sizes(10), (std::vector<std::uint64_t>{}));
}

TEST_F(profiler, CreateResizeDestroyKeepTotalsAndPeak)
{
    Frames(2);
    // Frames 0 and 1 have ended, so a resource created now belongs to frame 2, which becomes the
    // peak frame. The later frames and the shrink to 40 must not move it.
    P->TrackCreate(7, GPUProfiler::ResourceDesc{.Id = 7, .Bytes = 100});
    Frames(3);
    P->TrackResize(7, 40);
    P->TrackResize(99, 1000); // unknown: ignored
    P->TrackDestroy(7);
    // The record is already gone, so this must change nothing; subtracting again would wrap the
    // unsigned total.
    P->TrackDestroy(7);
    GPUProfiler::FrameSnapshot Out;
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_EQ(Out.Memory.TotalTrackedBytes, 0u);
    EXPECT_EQ(Out.Memory.PeakTrackedBytes, 100u);
    EXPECT_EQ(Out.Memory.PeakFrame, 2u);
    EXPECT_EQ(Out.Memory.AllocationCount, 0u);
    // The create came three frames before the destroy, yet both are still counted: the frame ends
    // in between did not reset these two.
    EXPECT_EQ(Out.Memory.ResourcesCreatedThisFrame, 1u);
    EXPECT_EQ(Out.Memory.ResourcesDestroyedThisFrame, 1u);
    EXPECT_TRUE(P->GetResourceTable().empty());
}

TEST_F(profiler, ReusedIdReplacesTheRecord)
{
    P->TrackCreate(7, GPUProfiler::ResourceDesc{.Id = 7, .Bytes = 100});
    P->TrackCreate(7, GPUProfiler::ResourceDesc{.Id = 7, .Bytes = 40});
    GPUProfiler::FrameSnapshot Out;
    // A snapshot is only available once a frame has ended.
    Frames(1);
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_EQ(Out.Memory.TotalTrackedBytes, 40u);
    EXPECT_EQ(Out.Memory.AllocationCount, 1u);
    // The old record's 100 bytes leave the total before the new 40 are added; the other order
    // would have recorded a peak of 140.
    EXPECT_EQ(Out.Memory.PeakTrackedBytes, 100u);
    ASSERT_EQ(P->GetResourceTable().size(), 1u);
    EXPECT_EQ(P->GetResourceTable().at(7).Bytes, 40u);
    P->TrackDestroy(7);
    // No frame ends between the destroy and this call, so the memory totals are those of the
    // moment of the call, not of the last frame end.
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_EQ(Out.Memory.TotalTrackedBytes, 0u);
}

TEST_F(profiler, TrackingOffIgnoresEveryCall)
{
    P->SetMemoryTrackingEnabled(false);
    P->TrackCreate(1, GPUProfiler::ResourceDesc{.Id = 1, .Bytes = 10});
    P->SetMemoryTrackingEnabled(true);
    P->TrackDestroy(1); // created while off: unknown now
    EXPECT_TRUE(P->GetSortedResources(0).empty());
    P->SetEnabled(false); // the frame switch does not apply to tracking
    P->TrackCreate(2, GPUProfiler::ResourceDesc{.Id = 2, .Bytes = 10});
    EXPECT_EQ(P->GetSortedResources(0).size(), 1u);
}

TEST_F(profiler, OtherThreadsReadSnapshotsAndTrackWhileFramesEnd)
{
    std::atomic<bool> bStop{false};
    std::thread Sampler([&] {
        GPUProfiler::FrameSnapshot Out;
        // Every id is created and destroyed within one pass, and the stop flag is read only
        // between passes, so the thread leaves no resource behind whenever it is stopped.
        for (std::uint64_t Id = 1; !bStop; ++Id) {
            P->TrackCreate(Id, GPUProfiler::ResourceDesc{.Id = Id, .Bytes = 8});
            P->GetLatestSnapshot(&Out);
            P->GetSortedResources(64);
            P->TrackDestroy(Id);
        }
    });
    // This loop must not return early: destroying a std::thread that was never joined ends the
    // whole test program.
    for (int i = 0; i < 2000; ++i)
        Frame([](GPUProfiler& P) { P.IncrementCounter(&Counters::DrawCalls, 1); });
    bStop = true;
    // Joining first makes the final checks exact: no other thread is tracking any more, and the
    // last frame reported a single draw.
    Sampler.join();
    GPUProfiler::FrameSnapshot Out;
    ASSERT_TRUE(P->GetLatestSnapshot(&Out));
    EXPECT_EQ(Out.Counters.DrawCalls, 1u);
    EXPECT_EQ(Out.Memory.TotalTrackedBytes, 0u);
    EXPECT_EQ(Out.Memory.AllocationCount, 0u);
}

} // namespace
