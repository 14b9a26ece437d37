// The worker pool: jobs run, labels show in snapshots, and main-thread callbacks keep order.
#include <algorithm>
#include <atomic>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <filesystem>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "core/job_system.h"
#include "core/log.h"

namespace {

// Drives the pool through its public calls and checks results, order and bookkeeping. Worker jobs
// go in through Enqueue or EnqueueWithOutcome and run on the pool's threads, while
// EnqueueMainThread callbacks wait until RunMainThreadCallbacks runs them on the calling thread.
// Stop() lets the queue finish, so totals can be read after it without further waiting; tests that
// look at a running pool hold or await jobs with promises instead. The last test forks child
// processes, so that limiting the usable cores does not affect the other tests.
TEST(jobs, RunsEveryJobAndStopFinishesTheQueue)
{
    JobSystem Jobs(3);
    EXPECT_FALSE(Jobs.IsRunning());
    EXPECT_FALSE(Jobs.Enqueue([] {}, "early")) << "nothing runs before Start";
    ASSERT_TRUE(Jobs.Start());
    EXPECT_TRUE(Jobs.IsRunning());
    // Three workers add to it at the same time, so it has to be atomic.
    std::atomic<int> Sum{0};
    for (int i = 1; i <= 200; ++i)
        ASSERT_TRUE(Jobs.Enqueue([&Sum, i] { Sum += i; }, "add"));
    EXPECT_FALSE(Jobs.Enqueue(nullptr, "empty"));
    Jobs.Stop();
    EXPECT_FALSE(Jobs.IsRunning());
    EXPECT_EQ(Sum.load(), 200 * 201 / 2);
    // The three refused calls, before Start, with an empty function and after Stop, leave no trace
    // in the total.
    EXPECT_EQ(Jobs.GetSnapshot().TotalCompleted, 200u);
    EXPECT_FALSE(Jobs.Enqueue([] {}, "late"));
}

TEST(jobs, ThrowingJobDoesNotStopItsWorker)
{
    // With a single worker, the second job can run only if that thread survived the exception of
    // the first.
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    std::promise<void> Done;
    Jobs.Enqueue([] { throw std::runtime_error("disk full"); }, "fails");
    Jobs.Enqueue([&Done] { Done.set_value(); }, "after");
    // The wait is bounded, so a lost worker shows as a failed check and not as a hang.
    EXPECT_EQ(Done.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

TEST(jobs, AJobThatTellsHowItEndedIsRecordedSo)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    EXPECT_FALSE(Jobs.EnqueueWithOutcome(nullptr, "empty"));
    ASSERT_TRUE(Jobs.EnqueueWithOutcome([] { return JobOutcome::Done; }, "done"));
    ASSERT_TRUE(Jobs.EnqueueWithOutcome([] { return JobOutcome::Cancelled; }, "cancelled"));
    ASSERT_TRUE(Jobs.EnqueueWithOutcome([] { return JobOutcome::Failed; }, "failed"));
    // The return type is spelled out because a lambda that only throws would be deduced as
    // returning void.
    ASSERT_TRUE(Jobs.EnqueueWithOutcome([]() -> JobOutcome { throw std::runtime_error("gone"); }, "threw"));
    Jobs.Stop();
    const JobSnapshot S = Jobs.GetSnapshot();
    EXPECT_EQ(S.TotalCompleted, 2u) << "a cancelled job returned";
    // A returned Failed and an exception count alike, one each here.
    EXPECT_EQ(S.TotalFailed, 2u);
    ASSERT_EQ(S.RecentJobs.size(), 4u);
    // Newest first.
    const std::vector<std::tuple<std::string, bool, bool>> Wanted = {
        {"threw", true, false}, {"failed", true, false}, {"cancelled", false, true}, {"done", false, false}};
    for (std::size_t I = 0; I < Wanted.size(); ++I) {
        EXPECT_EQ(S.RecentJobs[I].Label, std::get<0>(Wanted[I]));
        EXPECT_EQ(S.RecentJobs[I].bFailed, std::get<1>(Wanted[I])) << S.RecentJobs[I].Label;
        EXPECT_EQ(S.RecentJobs[I].bCancelled, std::get<2>(Wanted[I])) << S.RecentJobs[I].Label;
    }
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
    // Until the first job has begun, the snapshot could still show it in the queue.
    Started.get_future().wait();
    const JobSnapshot Snapshot = Jobs.GetSnapshot();
    // The snapshot is a copy, so the worker can go on before the checks without changing what they
    // see.
    Release.set_value();
    ASSERT_EQ(Snapshot.ActiveJobs.size(), 1u);
    EXPECT_EQ(Snapshot.ActiveJobs[0].Label, "commander copy");
    ASSERT_EQ(Snapshot.QueuedJobs.size(), 2u);
    EXPECT_EQ(Snapshot.QueuedJobs[0].Label, "thumbnail");
    EXPECT_EQ(Snapshot.QueuedJobs[1].Label, "waveform");
    // Ids grow in the order of enqueuing.
    EXPECT_LT(Snapshot.ActiveJobs[0].Id, Snapshot.QueuedJobs[0].Id);
}

TEST(jobs, MainThreadCallbacksRunInOrderOncePerDrain)
{
    JobSystem Jobs(4);
    ASSERT_TRUE(Jobs.Start());
    std::vector<int> Seen;
    // One worker job posts its results in sequence, as a job reporting progress would.
    std::promise<void> Posted;
    // All 50 callbacks come from one job, so their order is defined even though the pool has four
    // workers.
    Jobs.Enqueue(
        [&] {
            for (int i = 0; i < 50; ++i)
                Jobs.EnqueueMainThread([&Seen, i] { Seen.push_back(i); });
            Posted.set_value();
        },
        "progress");
    // After this wait all callbacks are queued. Seen needs no lock, since callbacks run on this
    // thread during a drain.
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
    // The drain counts the callback it started with and not the one added meanwhile. If it took
    // new ones too, a callback that queues itself again would keep the frame from ending.
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
    EXPECT_EQ(Seen, std::vector<int>{1});
    EXPECT_TRUE(Jobs.HasMainThreadCallbacks());
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 1u);
    EXPECT_EQ(Seen, (std::vector<int>{1, 2}));
}

TEST(jobs, ThrowingMainThreadCallbackIsLoggedAndTheBatchGoesOn)
{
    // The pool is not started: main-thread callbacks need no worker.
    JobSystem Jobs(1);
    std::vector<int> Seen;
    Jobs.EnqueueMainThread([&Seen] { Seen.push_back(1); });
    Jobs.EnqueueMainThread([] { throw std::runtime_error("widget gone"); });
    Jobs.EnqueueMainThread([] { throw 42; });
    Jobs.EnqueueMainThread([&Seen] { Seen.push_back(2); });
    // The log is shared by the whole process, so the last sequence number is noted and older lines
    // are left out by the filter below.
    const std::uint64_t Before = Log::Get().Snapshot().empty() ? 0 : Log::Get().Snapshot().back().Sequence;

    std::size_t Ran = 0;
    EXPECT_NO_THROW(Ran = Jobs.RunMainThreadCallbacks());
    // The two callbacks that threw count as run.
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
    // The thrown int carries no text, so the line is known by its general wording; the line before
    // it has the exception's own message.
    EXPECT_NE(Lines[1].find("main-thread callback failed"), std::string::npos) << Lines[1];
}

// The threads of this process, from /proc.
std::size_t ThreadCount()
{
    std::size_t Count = 0;
    for ([[maybe_unused]] const auto& Entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++Count;
    return Count;
}

// In a child process held to Cores of this process's cores: a pool of the default size
// started there. The child's exit status is the workers it reports, or 100 + the threads it
// really started when those differ; 255 when the mask could not be set.
int DefaultPoolWorkersOn(const std::vector<int>& Cores)
{
    // The core mask is changed in a child, so this process keeps its own. The child leaves through
    // _exit, which skips the exit handlers and buffered output it inherited.
    const pid_t Child = ::fork();
    if (Child == 0) {
        cpu_set_t Set;
        CPU_ZERO(&Set);
        for (int Core : Cores)
            CPU_SET(Core, &Set);
        // New threads inherit the mask of the thread that makes them, so it must be set before the
        // pool starts.
        if (::sched_setaffinity(0, sizeof Set, &Set) != 0)
            ::_exit(255);
        // A runtime's own helper thread (a sanitizer's) starts with the first thread made:
        // one made and joined first keeps it out of the pool's count.
        std::thread([] {}).join();
        const std::size_t Before = ThreadCount();
        JobSystem Jobs;
        Jobs.Start();
        const unsigned Workers = Jobs.GetSnapshot().WorkerCount;
        // Taken before Stop(), while the workers still exist. With 5 reported and 5 started the
        // child exits with 5; with 5 reported and 4 started it exits with 104.
        const std::size_t Started = ThreadCount() - Before;
        Jobs.Stop();
        ::_exit(Started == Workers ? static_cast<int>(Workers) : 100 + static_cast<int>(Started));
    }
    int Status = 0;
    // A failed fork is tested first, so there is no wait for a child that does not exist. The -1
    // matches no expected worker count.
    if (Child < 0 || ::waitpid(Child, &Status, 0) != Child || !WIFEXITED(Status))
        return -1;
    return WEXITSTATUS(Status);
}

TEST(jobs, DefaultPoolFollowsTheCoresTheProcessMayUse)
{
    cpu_set_t Own;
    CPU_ZERO(&Own);
    ASSERT_EQ(::sched_getaffinity(0, sizeof Own, &Own), 0);
    std::vector<int> Allowed;
    // The numbers of the allowed cores may have gaps, such as 0, 2 and 5, so the actual numbers
    // are collected for the child's mask.
    for (int Core = 0; Core < CPU_SETSIZE; ++Core)
        if (CPU_ISSET(Core, &Own))
            Allowed.push_back(Core);
    ASSERT_FALSE(Allowed.empty());

    // One worker less than the cores (the main thread keeps one), never below the minimum.
    const struct
    {
        std::size_t Cores;
        int Workers;
    } Cases[] = {{1, 2}, {2, 2}, {3, 2}, {4, 3}, {6, 5}};
    for (const auto& Case : Cases) {
        if (Case.Cores > Allowed.size())
            continue; // this machine lets the test use fewer cores
        SCOPED_TRACE(std::to_string(Case.Cores) + " cores");
        const std::vector<int> Cores(Allowed.begin(), Allowed.begin() + static_cast<std::ptrdiff_t>(Case.Cores));
        // The first check starts a real pool under a limited mask; the second asks the calculation
        // directly with the same count.
        EXPECT_EQ(DefaultPoolWorkersOn(Cores), Case.Workers);
        EXPECT_EQ(JobSystem::DefaultWorkerCount(Case.Cores), static_cast<unsigned>(Case.Workers));
    }
    // A count of zero must give the minimum and not one less than zero.
    EXPECT_EQ(JobSystem::DefaultWorkerCount(0), JobSystem::kMinimumWorkers);
}

} // namespace
