// The background LOD generator: a worker pool over a FIFO of tasks, one job per LOD key.
//
// One mutex guards the queue, the job table, the finished reports and the stop flag. The
// generation itself runs unlocked; Request and Query read a manifest and hash a fingerprint
// under the lock, so they wait for each other by that much.
#include "assets/asset_library_internal.h"
#include "assets/asset_lod_internal.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>

namespace tarvik::asset_library {
namespace {

namespace fs = std::filesystem;

struct Task
{
    fs::path path; // canonical
    bool regenerate = false;
};

std::string KeyOf(const fs::path& CanonicalPath)
{
    return ComputeAssetLODCacheKey(CanonicalPath, kAssetLODProfileVersion);
}

AssetLODJobInfo Job(const fs::path& Path, const std::string& Key, AssetLODJobState State, std::string Error = {})
{
    AssetLODJobInfo Info;
    Info.assetPath = Path;
    Info.cacheKey = Key;
    Info.state = State;
    Info.error = std::move(Error);
    return Info;
}

AssetLODJobState Outcome(const AssetLODGenerationReport& Report)
{
    return Report.success ? AssetLODJobState::Ready : AssetLODJobState::Failed;
}

} // namespace

struct AssetLODGenerator::Impl
{
    std::mutex mutex;
    std::condition_variable condition;
    std::deque<Task> tasks;
    std::unordered_map<std::string, AssetLODJobInfo> jobs;
    std::vector<AssetLODGenerationReport> completed;
    bool stop = false;
    std::vector<std::thread> workers;

    void Run()
    {
        std::unique_lock<std::mutex> Lock(mutex);
        for (;;) {
            condition.wait(Lock, [this] { return stop || !tasks.empty(); });
            // The destructor empties the queue before it stops, so stop means nothing is left.
            if (stop)
                return;
            Task Next = std::move(tasks.front());
            tasks.pop_front();
            const std::string Key = KeyOf(Next.path);
            jobs[Key] = Job(Next.path, Key, AssetLODJobState::Generating);
            Lock.unlock();

            AssetLODGenerationReport Report = GenerateNowImpl(Next.path, Next.regenerate);

            Lock.lock();
            AssetLODJobInfo& Info = jobs[Key];
            Info.state = Outcome(Report);
            Info.error = Report.error;
            completed.push_back(std::move(Report));
        }
    }
};

AssetLODGenerator::AssetLODGenerator(unsigned WorkerCount) : impl(std::make_unique<Impl>())
{
    const unsigned Count = WorkerCount == 0 ? 1 : WorkerCount;
    impl->workers.reserve(Count);
    for (unsigned Index = 0; Index < Count; ++Index)
        impl->workers.emplace_back([this] { impl->Run(); });
}

AssetLODGenerator::~AssetLODGenerator()
{
    {
        std::lock_guard<std::mutex> Lock(impl->mutex);
        // Tasks no worker has started are dropped: closing the program must not wait for a
        // whole queue of generations, only for the ones already writing their caches.
        impl->tasks.clear();
        impl->stop = true;
    }
    impl->condition.notify_all();
    for (std::thread& Worker : impl->workers)
        Worker.join();
}

bool AssetLODGenerator::Request(const fs::path& RequestedPath, bool Regenerate)
{
    const fs::path Path = CanonicalOrOriginal(RequestedPath);
    const std::string Key = KeyOf(Path);
    {
        std::lock_guard<std::mutex> Lock(impl->mutex);
        const auto It = impl->jobs.find(Key);
        if (It != impl->jobs.end() &&
            (It->second.state == AssetLODJobState::Queued || It->second.state == AssetLODJobState::Generating))
            return false;
        if (!Regenerate && IsAssetLODCacheReady(Path)) {
            impl->jobs[Key] = Job(Path, Key, AssetLODJobState::Ready);
            return false;
        }
        impl->jobs[Key] = Job(Path, Key, AssetLODJobState::Queued);
        impl->tasks.push_back({Path, Regenerate});
    }
    impl->condition.notify_one();
    return true;
}

AssetLODJobInfo AssetLODGenerator::Query(const fs::path& AssetPath) const
{
    const fs::path Path = CanonicalOrOriginal(AssetPath);
    const std::string Key = KeyOf(Path);
    std::lock_guard<std::mutex> Lock(impl->mutex);
    const auto It = impl->jobs.find(Key);
    if (It != impl->jobs.end())
        return It->second;

    AssetLODJobInfo Info = Job(Path, Key, AssetLODJobState::Missing);
    AssetLODManifest Manifest;
    if (!LoadAssetLODManifest(Path, Manifest))
        return Info;
    for (const AssetLODManifestLevel& Level : Manifest.levels) {
        if (Level.status == "failed") {
            Info.state = AssetLODJobState::Failed;
            Info.error = Level.error;
            return Info;
        }
    }
    if (IsAssetLODCacheReady(Path))
        Info.state = AssetLODJobState::Ready;
    return Info;
}

std::vector<AssetLODGenerationReport> AssetLODGenerator::Poll()
{
    std::lock_guard<std::mutex> Lock(impl->mutex);
    std::vector<AssetLODGenerationReport> Reports = std::move(impl->completed);
    impl->completed.clear();
    return Reports;
}

AssetLODGenerationReport AssetLODGenerator::GenerateNow(const fs::path& AssetPath, bool Regenerate)
{
    AssetLODGenerationReport Report = GenerateNowImpl(AssetPath, Regenerate);
    const fs::path Path = CanonicalOrOriginal(AssetPath);
    const std::string Key = KeyOf(Path);
    std::lock_guard<std::mutex> Lock(impl->mutex);
    impl->jobs[Key] = Job(Path, Key, Outcome(Report), Report.error);
    return Report;
}

} // namespace tarvik::asset_library
