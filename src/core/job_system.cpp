/*
 * Runs labelled jobs on a fixed number of threads and carries callbacks back to the main thread. A
 * job goes from Queue to Running to Recent, and WorkerLoop makes both moves under Mutex, so
 * GetSnapshot finds it in one place at a time. Callbacks take a separate path: MainQueue, under
 * MainMutex, which RunMainThreadCallbacks empties. Start must come before the first Enqueue, while
 * callbacks can be queued at any time.
 */
#include "core/job_system.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/core.h"
#include "services/usable_cores.h"

namespace {

// Runs Work and logs what it throws instead of letting it escape; false when it threw. What
// names the work in the log line.
bool RunLogged(const std::function<void()>& Work, const std::string& What)
{
    // Workers and the main thread both run their work through here. An exception that left a
    // thread's function would end the whole process through std::terminate.
    try {
        Work();
        return true;
    } catch (const std::exception& Error) {
        Core::Info("(EE) JobSystem: %s failed: %s\n", What.c_str(), Error.what());
    } catch (...) {
        Core::Info("(EE) JobSystem: %s failed\n", What.c_str());
    }
    return false;
}

double JobMs(std::chrono::steady_clock::duration Span)
{
    return std::chrono::duration<double, std::milli>(Span).count();
}

} // namespace

unsigned JobSystem::DefaultWorkerCount(std::size_t UsableCores)
{
    // The main thread keeps a core of its own; two workers at least, so that one long job
    // (a directory walk, a download) does not hold up every other.
    const std::size_t Spare = UsableCores > 1 ? UsableCores - 1 : 1;
    // With 8 usable cores this gives 7. With 1 or 0, Spare is 1 and the minimum raises it to 2;
    // the test above also keeps 0 - 1 from wrapping around.
    return static_cast<unsigned>(std::max<std::size_t>(kMinimumWorkers, Spare));
}

JobSystem::JobSystem(unsigned WorkerCount)
{
    if (WorkerCount == 0)
        WorkerCount = DefaultWorkerCount(tarvik_io::UsableCoreCount());
    Workers = WorkerCount;
}

JobSystem::~JobSystem()
{
    Stop();
}

bool JobSystem::Start()
{
    std::lock_guard Lock(Mutex);
    // While Stop is joining, bRunning is already false but old workers may still be alive. Setting
    // it again then would send them back to waiting and the join would not end, so Start returns
    // false instead.
    if (bRunning || bStopping)
        return bRunning;
    bRunning = true;
    StartedAt = Clock::now();
    FinishedBusy = {};
    for (unsigned i = 0; i < Workers; ++i)
        Threads.emplace_back([this, i] { WorkerLoop(i); });
    return true;
}

void JobSystem::Stop()
{
    std::vector<std::thread> Joining;
    {
        std::lock_guard Lock(Mutex);
        if (!bRunning)
            return;
        bRunning = false;
        bStopping = true;
        // The threads are taken out under the lock but joined without it, because each worker
        // needs Mutex to finish its job and leave. Stop must not run on a worker, which would then
        // join itself.
        Joining.swap(Threads);
    }
    WorkReady.notify_all();
    for (std::thread& Thread : Joining)
        Thread.join();
    std::lock_guard Lock(Mutex);
    bStopping = false;
}

bool JobSystem::IsRunning() const
{
    std::lock_guard Lock(Mutex);
    return bRunning;
}

bool JobSystem::Enqueue(std::function<void()> Job, std::string Label)
{
    // Tested before wrapping: the lambda below makes a non-empty function even around an empty
    // Job, so EnqueueWithOutcome could not notice.
    if (!Job)
        return false;
    return EnqueueWithOutcome(
        [Job = std::move(Job)] {
            Job();
            return JobOutcome::Done;
        },
        std::move(Label));
}

bool JobSystem::EnqueueWithOutcome(std::function<JobOutcome()> Job, std::string Label)
{
    if (!Job)
        return false;
    {
        std::lock_guard Lock(Mutex);
        if (!bRunning)
            return false;
        QueuedJob Queued;
        Queued.Info.Id = NextId++;
        Queued.Info.Label = std::move(Label);
        Queued.Run = std::move(Job);
        Queued.QueuedAt = Clock::now();
        Queue.push_back(std::move(Queued));
        ++TotalQueued;
    }
    WorkReady.notify_one();
    return true;
}

void JobSystem::WorkerLoop(std::uint32_t WorkerIndex)
{
    for (;;) {
        QueuedJob Job;
        {
            std::unique_lock Lock(Mutex);
            // Testing the queue before the running flag is what drains the pool on Stop: a worker
            // leaves only when nothing is queued and bRunning is false.
            WorkReady.wait(Lock, [this] { return !Queue.empty() || !bRunning; });
            if (Queue.empty())
                return;
            Job = std::move(Queue.front());
            Queue.pop_front();
            Job.Info.WorkerIndex = WorkerIndex;
            Running.push_back(RunningJob{Job.Info, Job.QueuedAt, Clock::now()});
        }
        // Stays Failed if Run throws before it can assign an outcome.
        JobOutcome Outcome = JobOutcome::Failed;
        const bool bOk = RunLogged([&] { Outcome = Job.Run(); }, "job \"" + Job.Info.Label + "\"");
        const Clock::time_point Now = Clock::now();
        // Declared after Job, so it is released first, and whatever the job captured is destroyed
        // without Mutex held.
        std::lock_guard Lock(Mutex);
        const auto It = std::find_if(Running.begin(), Running.end(),
                                     [&](const RunningJob& Info) { return Info.Info.Id == Job.Info.Id; });
        JobInfo Done = Job.Info;
        if (It != Running.end()) {
            FinishedBusy += Now - It->StartedAt;
            Done.DurationMs = JobMs(Now - It->StartedAt);
            Running.erase(It);
        }
        Done.bFailed = !bOk || Outcome == JobOutcome::Failed;
        Done.bCancelled = bOk && Outcome == JobOutcome::Cancelled;
        // A cancelled job counts as completed. The counters are updated before Done is moved into
        // Recent.
        ++(Done.bFailed ? Failed : Completed);
        Recent.push_front(std::move(Done));
        if (Recent.size() > kRecentJobLimit)
            Recent.pop_back();
    }
}

void JobSystem::EnqueueMainThread(std::function<void()> Callback)
{
    if (!Callback)
        return;
    MainThreadWakeFn Wake = nullptr;
    void* User = nullptr;
    {
        std::lock_guard Lock(MainMutex);
        MainQueue.push_back(std::move(Callback));
        // Copied under the lock and called after it, so Wake may itself use the callback queue
        // without deadlock.
        Wake = MainWake;
        User = MainWakeUser;
    }
    if (Wake)
        Wake(User);
}

void JobSystem::SetMainThreadWake(MainThreadWakeFn Wake, void* User)
{
    std::lock_guard Lock(MainMutex);
    MainWake = Wake;
    MainWakeUser = User;
}

size_t JobSystem::RunMainThreadCallbacks()
{
    std::vector<std::function<void()>> Due;
    {
        std::lock_guard Lock(MainMutex);
        // Swapping the batch out lets callbacks run without MainMutex, so they can queue more.
        Due.swap(MainQueue);
    }
    // One failing callback must neither reach the frame loop nor drop the rest of the batch.
    for (std::function<void()>& Callback : Due)
        RunLogged(Callback, "main-thread callback");
    return Due.size();
}

bool JobSystem::HasMainThreadCallbacks() const
{
    std::lock_guard Lock(MainMutex);
    return !MainQueue.empty();
}

JobSnapshot JobSystem::GetSnapshot() const
{
    // MainMutex is released before Mutex is taken, so the two are not held together here and no
    // lock order arises.
    const std::size_t Callbacks = [this] {
        std::lock_guard Lock(MainMutex);
        return MainQueue.size();
    }();
    std::lock_guard Lock(Mutex);
    const Clock::time_point Now = Clock::now();
    JobSnapshot Snapshot;
    Snapshot.bRunning = bRunning;
    Snapshot.WorkerCount = Workers;
    Snapshot.PendingWorkerJobs = Queue.size();
    Snapshot.PendingMainThreadCallbacks = Callbacks;
    Snapshot.TotalQueued = TotalQueued;
    Snapshot.TotalCompleted = Completed;
    Snapshot.TotalFailed = Failed;
    // Running jobs add their time so far, so the busy figure does not wait for a long job to end.
    Clock::duration Busy = FinishedBusy;
    for (const RunningJob& Job : Running) {
        JobInfo Info = Job.Info;
        Info.AgeMs = JobMs(Now - Job.QueuedAt);
        Snapshot.ActiveJobs.push_back(std::move(Info));
        Busy += Now - Job.StartedAt;
    }
    for (const QueuedJob& Job : Queue) {
        JobInfo Info = Job.Info;
        Info.AgeMs = JobMs(Now - Job.QueuedAt);
        Snapshot.QueuedJobs.push_back(std::move(Info));
    }
    Snapshot.RecentJobs.assign(Recent.begin(), Recent.end());
    // A default time point means Start has not run yet, so the times stay 0.
    if (StartedAt != Clock::time_point{}) {
        Snapshot.UptimeMs = JobMs(Now - StartedAt);
        Snapshot.TotalWorkerBusyMs = JobMs(Busy);
        // With 4 workers up for 10 s, capacity is 40000 ms; 10000 ms of busy time then gives 0.25.
        const double Capacity = Snapshot.UptimeMs * double(std::max(Workers, 1u));
        if (Capacity > 0.0)
            Snapshot.WorkerUtilization01 = std::clamp(Snapshot.TotalWorkerBusyMs / Capacity, 0.0, 1.0);
    }
    return Snapshot;
}
