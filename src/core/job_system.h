#pragma once
// JobSystem: the desktop's worker pool. Long work runs as a labelled job on a worker;
// results that touch widgets come back through EnqueueMainThread, drained once per frame by
// the main loop. Where the pool is not running, callers run their work inline.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// How a job ended, as the job itself tells (JobSystem::EnqueueWithOutcome): a copy the user
// stopped returns normally, yet is no finished work.
enum class JobOutcome
{
    Done,
    Failed,
    Cancelled,
};

struct JobInfo
{
    std::uint64_t Id = 0;
    std::string Label;
    // The worker that runs or ran it (active and recent jobs).
    std::uint32_t WorkerIndex = 0;
    // Milliseconds since it was queued (active and queued jobs).
    double AgeMs = 0.0;
    // Milliseconds it ran (recent jobs).
    double DurationMs = 0.0;
    // It threw or said it failed (recent jobs).
    bool bFailed = false;
    // It said it was cancelled (recent jobs).
    bool bCancelled = false;
};

// The pool as one consistent copy, taken under its lock.
struct JobSnapshot
{
    bool bRunning = false;
    unsigned WorkerCount = 0;
    std::uint64_t PendingWorkerJobs = 0;
    std::uint64_t PendingMainThreadCallbacks = 0;
    std::uint64_t TotalQueued = 0;
    // Jobs that returned (cancelled ones too), and jobs that threw or said they failed.
    std::uint64_t TotalCompleted = 0;
    std::uint64_t TotalFailed = 0;
    // Since Start; 0 before.
    double UptimeMs = 0.0;
    // What the workers spent in jobs since Start, running ones included.
    double TotalWorkerBusyMs = 0.0;
    // That busy time over the workers' time since Start, 0 to 1.
    double WorkerUtilization01 = 0.0;
    std::vector<JobInfo> ActiveJobs;
    // In the order they will start.
    std::vector<JobInfo> QueuedJobs;
    // Finished jobs, newest first, at most JobSystem::kRecentJobLimit.
    std::vector<JobInfo> RecentJobs;
};

class JobSystem
{
public:
    using Snapshot = JobSnapshot;
    static constexpr std::size_t kRecentJobLimit = 32;
    static constexpr unsigned kMinimumWorkers = 2;

    // WorkerCount 0: DefaultWorkerCount of the cores this process may run on (its affinity
    // mask, not the machine's thread count).
    explicit JobSystem(unsigned WorkerCount = 0);
    // One less than UsableCores, at least kMinimumWorkers.
    static unsigned DefaultWorkerCount(std::size_t UsableCores);
    // Stops the pool (see Stop).
    ~JobSystem();
    JobSystem(const JobSystem&) = delete;
    JobSystem& operator=(const JobSystem&) = delete;

    bool Start();
    // Refuses new jobs, lets the workers finish every job already queued, then joins them.
    // Main-thread callbacks stay queued.
    void Stop();
    bool IsRunning() const;
    unsigned WorkerCount() const { return Workers; }

    // Queues a job; false (and nothing queued) when the pool is not running or Job is empty.
    // A job that throws is logged and does not take its worker down.
    bool Enqueue(std::function<void()> Job, std::string Label);
    // The same for a job that tells how it ended; a throw counts as Failed.
    bool EnqueueWithOutcome(std::function<JobOutcome()> Job, std::string Label);

    // Any thread. Callbacks run on the main thread in the order they were queued.
    void EnqueueMainThread(std::function<void()> Callback);
    // Main thread, once per frame: runs the callbacks queued before the call; those queued
    // while it runs wait for the next frame. A callback that throws is logged like a failing
    // job and the rest still run. Returns how many ran.
    size_t RunMainThreadCallbacks();
    bool HasMainThreadCallbacks() const;
    // Called (on the queueing thread, no lock held) after each EnqueueMainThread, so a main
    // loop asleep in its event wait can wake up. Null removes it.
    using MainThreadWakeFn = void (*)(void* User);
    void SetMainThreadWake(MainThreadWakeFn Wake, void* User);

    JobSnapshot GetSnapshot() const;

private:
    using Clock = std::chrono::steady_clock;
    struct QueuedJob
    {
        JobInfo Info;
        std::function<JobOutcome()> Run;
        Clock::time_point QueuedAt{};
    };
    struct RunningJob
    {
        JobInfo Info;
        Clock::time_point QueuedAt{};
        Clock::time_point StartedAt{};
    };

    void WorkerLoop(std::uint32_t WorkerIndex);

    unsigned Workers = 1;
    mutable std::mutex Mutex;
    std::condition_variable WorkReady;
    std::deque<QueuedJob> Queue;
    std::vector<RunningJob> Running;
    std::deque<JobInfo> Recent;
    std::vector<std::thread> Threads;
    std::uint64_t NextId = 1;
    std::uint64_t TotalQueued = 0;
    std::uint64_t Completed = 0;
    std::uint64_t Failed = 0;
    // Busy time of finished jobs since Start.
    Clock::duration FinishedBusy{};
    Clock::time_point StartedAt{};
    bool bRunning = false;
    bool bStopping = false;

    mutable std::mutex MainMutex;
    std::vector<std::function<void()>> MainQueue;
    MainThreadWakeFn MainWake = nullptr;
    void* MainWakeUser = nullptr;
};
