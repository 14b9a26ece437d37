#pragma once
// JobSystem: the desktop's worker pool. Long work runs as a labelled job on a worker;
// results that touch widgets come back through EnqueueMainThread, drained once per frame by
// the main loop. Where the pool is not running, callers run their work inline.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct JobInfo
{
    std::uint64_t Id = 0;
    std::string Label;
};

struct JobSnapshot
{
    std::vector<JobInfo> Running;
    // In the order they will start.
    std::vector<JobInfo> Queued;
    std::uint64_t Completed = 0;
};

class JobSystem
{
public:
    // WorkerCount 0: one less than the hardware threads, at least 1.
    explicit JobSystem(unsigned WorkerCount = 0);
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
    struct QueuedJob
    {
        JobInfo Info;
        std::function<void()> Run;
    };

    void WorkerLoop();

    unsigned Workers = 1;
    mutable std::mutex Mutex;
    std::condition_variable WorkReady;
    std::deque<QueuedJob> Queue;
    std::vector<JobInfo> Running;
    std::vector<std::thread> Threads;
    std::uint64_t NextId = 1;
    std::uint64_t Completed = 0;
    bool bRunning = false;
    bool bStopping = false;

    mutable std::mutex MainMutex;
    std::vector<std::function<void()>> MainQueue;
    MainThreadWakeFn MainWake = nullptr;
    void* MainWakeUser = nullptr;
};
