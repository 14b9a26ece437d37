// The worker pool's snapshot: jobs held on a latch with their workers, the queue, the
// finished jobs with their failures, the bounded history and the pool's counters.
#include <algorithm>
#include <atomic>
#include <future>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

#include "core/job_system.h"

namespace {

// Jobs that wait for one release.
struct JobsSnapshotLatch
{
    // Members are initialised in the order they are declared, so Release has to stand above
    // Released, which takes its future from it.
    std::promise<void> Release;
    std::shared_future<void> Released = Release.get_future().share();
    // Raised by each job before it waits, so a test can tell jobs that are running from jobs still
    // in the queue.
    std::atomic<int> Started{0};

    // The returned function keeps a pointer to this latch, so the latch must live until the jobs
    // have run. A shared future lets one release free them all.
    std::function<void()> Job()
    {
        return [this] {
            ++Started;
            Released.wait();
        };
    }
};

bool JobsSnapshotWait(const std::function<bool()>& Done)
{
    // Up to 6000 pauses of 5 ms, about 30 seconds, but it returns as soon as the condition holds.
    // The call after the loop gives the final answer.
    for (int I = 0; I < 6000 && !Done(); ++I)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return Done();
}

TEST(jobs_snapshot, HeldJobsShowAsActiveWithTheirWorkersAndThenAsRecent)
{
    JobSystem Jobs(2);
    const JobSnapshot Before = Jobs.GetSnapshot();
    EXPECT_FALSE(Before.bRunning);
    EXPECT_EQ(Before.WorkerCount, 2u);
    EXPECT_EQ(Before.UptimeMs, 0.0);
    EXPECT_EQ(Before.WorkerUtilization01, 0.0);
    ASSERT_TRUE(Jobs.Start());

    JobsSnapshotLatch Latch;
    ASSERT_TRUE(Jobs.Enqueue(Latch.Job(), "first"));
    ASSERT_TRUE(Jobs.Enqueue(Latch.Job(), "second"));
    ASSERT_TRUE(Jobs.Enqueue([] {}, "waiting"));
    Jobs.EnqueueMainThread([] {});
    // Both workers are now held, so "waiting" cannot leave the queue and the counts below are
    // stable.
    ASSERT_TRUE(JobsSnapshotWait([&] { return Latch.Started.load() == 2; }));

    const JobSnapshot Held = Jobs.GetSnapshot();
    EXPECT_TRUE(Held.bRunning);
    ASSERT_EQ(Held.ActiveJobs.size(), 2u);
    // Which worker takes which job is not fixed, so indexes and labels are compared as sets.
    std::set<std::uint32_t> Workers;
    std::set<std::string> Labels;
    for (const JobInfo& Info : Held.ActiveJobs) {
        Workers.insert(Info.WorkerIndex);
        Labels.insert(Info.Label);
        EXPECT_GE(Info.AgeMs, 0.0);
        EXPECT_FALSE(Info.bFailed);
    }
    EXPECT_EQ(Workers, (std::set<std::uint32_t>{0, 1}));
    EXPECT_EQ(Labels, (std::set<std::string>{"first", "second"}));
    ASSERT_EQ(Held.QueuedJobs.size(), 1u);
    EXPECT_EQ(Held.QueuedJobs[0].Label, "waiting");
    EXPECT_EQ(Held.PendingWorkerJobs, 1u);
    EXPECT_EQ(Held.PendingMainThreadCallbacks, 1u);
    // Counts accepted jobs, including the two already taken by workers. The main-thread callback
    // is not among them.
    EXPECT_EQ(Held.TotalQueued, 3u);
    EXPECT_EQ(Held.TotalCompleted, 0u);
    EXPECT_TRUE(Held.RecentJobs.empty());
    EXPECT_GE(Held.WorkerUtilization01, 0.0);
    EXPECT_LE(Held.WorkerUtilization01, 1.0);

    // Stop() finishes the queue, so the held jobs must be released first or it would wait for them
    // forever.
    Latch.Release.set_value();
    Jobs.Stop();
    // Stopping the pool does not run the callback; it stays pending until this thread drains it.
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
    const JobSnapshot After = Jobs.GetSnapshot();
    EXPECT_FALSE(After.bRunning);
    EXPECT_TRUE(After.ActiveJobs.empty());
    EXPECT_TRUE(After.QueuedJobs.empty());
    EXPECT_EQ(After.PendingMainThreadCallbacks, 0u);
    EXPECT_EQ(After.TotalCompleted, 3u);
    EXPECT_EQ(After.TotalFailed, 0u);
    ASSERT_EQ(After.RecentJobs.size(), 3u);
    for (const JobInfo& Info : After.RecentJobs) {
        EXPECT_LT(Info.WorkerIndex, 2u);
        EXPECT_GE(Info.DurationMs, 0.0);
    }
    EXPECT_GT(After.UptimeMs, 0.0);
    EXPECT_GT(After.TotalWorkerBusyMs, 0.0);
    EXPECT_GT(After.WorkerUtilization01, 0.0);
    EXPECT_LE(After.WorkerUtilization01, 1.0);
}

TEST(jobs_snapshot, AThrowingJobCountsAsFailed)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    ASSERT_TRUE(Jobs.Enqueue([] { throw std::runtime_error("disk full"); }, "fails"));
    // A thrown int has no what() text and is no std::exception, yet it has to be caught and
    // counted like one.
    ASSERT_TRUE(Jobs.Enqueue([] { throw 7; }, "fails oddly"));
    ASSERT_TRUE(Jobs.Enqueue([] {}, "works"));
    Jobs.Stop();
    const JobSnapshot S = Jobs.GetSnapshot();
    EXPECT_EQ(S.TotalFailed, 2u);
    // Failed jobs are not part of the completed count: 2 failed and 1 completed make up the 3
    // recent ones.
    EXPECT_EQ(S.TotalCompleted, 1u);
    ASSERT_EQ(S.RecentJobs.size(), 3u);
    // Newest first.
    EXPECT_EQ(S.RecentJobs[0].Label, "works");
    EXPECT_FALSE(S.RecentJobs[0].bFailed);
    EXPECT_EQ(S.RecentJobs[1].Label, "fails oddly");
    EXPECT_TRUE(S.RecentJobs[1].bFailed);
    EXPECT_EQ(S.RecentJobs[2].Label, "fails");
    EXPECT_TRUE(S.RecentJobs[2].bFailed);
}

TEST(jobs_snapshot, TheHistoryKeepsTheNewestJobsOnly)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    const std::size_t Count = JobSystem::kRecentJobLimit * 3 + 5;
    for (std::size_t I = 0; I < Count; ++I)
        ASSERT_TRUE(Jobs.Enqueue([] {}, "job " + std::to_string(I)));
    Jobs.Stop();
    const JobSnapshot S = Jobs.GetSnapshot();
    EXPECT_EQ(S.TotalCompleted, Count);
    EXPECT_EQ(S.TotalQueued, Count);
    ASSERT_EQ(S.RecentJobs.size(), JobSystem::kRecentJobLimit);
    // One worker finishes them in order: the last ones, newest first.
    for (std::size_t I = 0; I < S.RecentJobs.size(); ++I)
        EXPECT_EQ(S.RecentJobs[I].Id, Count - I) << S.RecentJobs[I].Label;
    EXPECT_LE(S.WorkerUtilization01, 1.0);
}

} // namespace
