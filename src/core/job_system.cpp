#include "core/job_system.h"

#include <algorithm>
#include <exception>
#include <string>

#include "core/core.h"

namespace {

// Runs Work and logs what it throws instead of letting it escape. What names the work in
// the log line.
void RunLogged(const std::function<void()>& Work, const std::string& What)
{
    try {
        Work();
    } catch (const std::exception& Error) {
        Core::Info("(EE) JobSystem: %s failed: %s\n", What.c_str(), Error.what());
    } catch (...) {
        Core::Info("(EE) JobSystem: %s failed\n", What.c_str());
    }
}

} // namespace

JobSystem::JobSystem(unsigned WorkerCount)
{
    if (WorkerCount == 0) {
        const unsigned Hardware = std::thread::hardware_concurrency();
        WorkerCount = Hardware > 1 ? Hardware - 1 : 1;
    }
    Workers = WorkerCount;
}

JobSystem::~JobSystem()
{
    Stop();
}

bool JobSystem::Start()
{
    std::lock_guard Lock(Mutex);
    if (bRunning || bStopping)
        return bRunning;
    bRunning = true;
    for (unsigned i = 0; i < Workers; ++i)
        Threads.emplace_back([this] { WorkerLoop(); });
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
    if (!Job)
        return false;
    {
        std::lock_guard Lock(Mutex);
        if (!bRunning)
            return false;
        Queue.push_back(QueuedJob{JobInfo{NextId++, std::move(Label)}, std::move(Job)});
    }
    WorkReady.notify_one();
    return true;
}

void JobSystem::WorkerLoop()
{
    for (;;) {
        QueuedJob Job;
        {
            std::unique_lock Lock(Mutex);
            WorkReady.wait(Lock, [this] { return !Queue.empty() || !bRunning; });
            if (Queue.empty())
                return;
            Job = std::move(Queue.front());
            Queue.pop_front();
            Running.push_back(Job.Info);
        }
        RunLogged(Job.Run, "job \"" + Job.Info.Label + "\"");
        std::lock_guard Lock(Mutex);
        const auto It = std::find_if(Running.begin(), Running.end(),
                                     [&](const JobInfo& Info) { return Info.Id == Job.Info.Id; });
        if (It != Running.end())
            Running.erase(It);
        ++Completed;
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
    std::lock_guard Lock(Mutex);
    JobSnapshot Snapshot;
    Snapshot.Running = Running;
    for (const QueuedJob& Job : Queue)
        Snapshot.Queued.push_back(Job.Info);
    Snapshot.Completed = Completed;
    return Snapshot;
}
