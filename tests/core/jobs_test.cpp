// The worker pool: jobs run, labels show in snapshots, and main-thread callbacks keep order.
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/job_system.h"
#include "core/log.h"

namespace {

TEST(jobs, RunsEveryJobAndStopFinishesTheQueue)
{
    JobSystem Jobs(3);
    EXPECT_FALSE(Jobs.IsRunning());
    EXPECT_FALSE(Jobs.Enqueue([] {}, "early")) << "nothing runs before Start";
    ASSERT_TRUE(Jobs.Start());
    EXPECT_TRUE(Jobs.IsRunning());
    std::atomic<int> Sum{0};
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(Jobs.Enqueue([&Sum, i] { Sum += i; }, "add"));
    EXPECT_FALSE(Jobs.Enqueue(nullptr, "empty"));
    Jobs.Stop();
    EXPECT_FALSE(Jobs.IsRunning());
    EXPECT_EQ(Sum.load(), 200 * 201 / 2);
    EXPECT_EQ(Jobs.GetSnapshot().TotalCompleted, 200u);
    EXPECT_FALSE(Jobs.Enqueue([] {}, "late"));
}

TEST(jobs, ThrowingJobDoesNotStopItsWorker)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    std::promise<void> Done;
    Jobs.Enqueue([] { throw std::runtime_error("disk full"); }, "fails");
    Jobs.Enqueue([&Done] { Done.set_value(); }, "after");
    EXPECT_EQ(Done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(jobs, SnapshotListsRunningAndQueuedLabels)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    std::promise<void> Started, Release;
    std::shared_future<void> ReleaseSignal = Release.get_future().share();
    Jobs.Enqueue(
        [&Started, ReleaseSignal] {
            Started.set_value();
            ReleaseSignal.wait();
        },
        "commander copy");
    Jobs.Enqueue([] {}, "thumbnail");
    Jobs.Enqueue([] {}, "waveform");
    Started.get_future().wait();
    const JobSnapshot Snapshot = Jobs.GetSnapshot();
    Release.set_value();
    ASSERT_EQ(Snapshot.ActiveJobs.size(), 1u);
    EXPECT_EQ(Snapshot.ActiveJobs[0].Label, "commander copy");
    ASSERT_EQ(Snapshot.QueuedJobs.size(), 2u);
    EXPECT_EQ(Snapshot.QueuedJobs[0].Label, "thumbnail");
    EXPECT_EQ(Snapshot.QueuedJobs[1].Label, "waveform");
    EXPECT_LT(Snapshot.ActiveJobs[0].Id, Snapshot.QueuedJobs[0].Id);
}

TEST(jobs, MainThreadCallbacksRunInOrderOncePerDrain)
{
    JobSystem Jobs(4);
    ASSERT_TRUE(Jobs.Start());
    std::vector<int> Seen;
    // One worker job posts its results in sequence, as a job reporting progress would.
    std::promise<void> Posted;
    Jobs.Enqueue(
        [&] {
            for (int i = 0; i < 50; ++i)
                Jobs.EnqueueMainThread([&Seen, i] { Seen.push_back(i); });
            Posted.set_value();
        },
        "progress");
    Posted.get_future().wait();
    EXPECT_TRUE(Seen.empty()) << "nothing runs before the frame drains the queue";
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 50u);
    std::vector<int> Expected(50);
    for (int i = 0; i < 50; ++i)
        Expected[i] = i;
    EXPECT_EQ(Seen, Expected);

    // A callback that queues another defers it to the next frame.
    Seen.clear();
    Jobs.EnqueueMainThread([&] {
        Seen.push_back(1);
        Jobs.EnqueueMainThread([&Seen] { Seen.push_back(2); });
    });
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
    EXPECT_EQ(Seen, std::vector<int>{1});
    EXPECT_TRUE(Jobs.HasMainThreadCallbacks());
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
    EXPECT_EQ(Seen, (std::vector<int>{1, 2}));
}

TEST(jobs, ThrowingMainThreadCallbackIsLoggedAndTheBatchGoesOn)
{
    JobSystem Jobs(1);
    std::vector<int> Seen;
    Jobs.EnqueueMainThread([&Seen] { Seen.push_back(1); });
    Jobs.EnqueueMainThread([] { throw std::runtime_error("widget gone"); });
    Jobs.EnqueueMainThread([] { throw 42; });
    Jobs.EnqueueMainThread([&Seen] { Seen.push_back(2); });
    const std::uint64_t Before = Log::Get().Snapshot().empty() ? 0 : Log::Get().Snapshot().back().Sequence;

    std::size_t Ran = 0;
    EXPECT_NO_THROW(Ran = Jobs.RunMainThreadCallbacks());
    EXPECT_EQ(Ran, 4u);
    EXPECT_EQ(Seen, (std::vector<int>{1, 2}));
    EXPECT_FALSE(Jobs.HasMainThreadCallbacks());

    LogFilter Since;
    Since.AfterSequence = Before;
    std::vector<std::string> Lines;
    for (const LogEntry& Entry : Log::Get().Snapshot(Since))
        if (Entry.Message.find("JobSystem") != std::string::npos)
            Lines.push_back(Entry.Message);
    ASSERT_EQ(Lines.size(), 2u);
    EXPECT_NE(Lines[0].find("widget gone"), std::string::npos) << Lines[0];
    EXPECT_NE(Lines[1].find("main-thread callback failed"), std::string::npos) << Lines[1];
}

} // namespace
