// The background LOD generator: a worker pool over a FIFO of tasks, one job per LOD key.
//
// One mutex guards the queue, the job table, the finished reports and the stop flag. The
// generation itself runs unlocked; Request and Query read a manifest and hash a fingerprint
// under the lock, so they wait for each other by that much.
//
// A generation shares its primitives with idle workers (a Share), so the last models of a
// batch do not run on one core each while the others wait.
#include "assets/asset_library_internal.h"
#include "assets/asset_lod_internal.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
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

// The items of one ForEach call, claimed one at a time by its caller and by idle workers.
// Body is called only for a claimed item, and the caller waits for every claimed item, so
// Body outlives its calls; a late helper that claims nothing touches only the Share.
struct Share
{
    std::size_t count = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::size_t done = 0;       // under the generator's mutex
    std::exception_ptr failure; // under the generator's mutex
    std::condition_variable finished;
};

} // namespace

struct AssetLODGenerator::Impl
{
    std::mutex mutex;
    std::condition_variable condition;
    std::condition_variable reported;
    std::deque<Task> tasks;
    std::deque<std::shared_ptr<Share>> shares; // those with items not yet claimed
    std::unordered_map<std::string, AssetLODJobInfo> jobs;
    std::vector<AssetLODGenerationReport> completed;
    bool stop = false;
    std::vector<std::thread> workers;

    // Runs items of Piece until none is left to claim. Called without the lock.
    void Work(Share& Piece)
    {
        std::size_t Ran = 0;
        std::exception_ptr Failure;
        for (;;) {
            const std::size_t Item = Piece.next.fetch_add(1);
            if (Item >= Piece.count)
                break;
            try {
                (*Piece.body)(Item);
            } catch (...) {
                if (!Failure)
                    Failure = std::current_exception();
            }
            ++Ran;
        }
        std::lock_guard<std::mutex> Lock(mutex);
        const auto It = std::find_if(shares.begin(), shares.end(),
                                     [&](const std::shared_ptr<Share>& Entry) { return Entry.get() == &Piece; });
        if (It != shares.end())
            shares.erase(It);
        if (Ran == 0)
            return;
        if (Failure && !Piece.failure)
            Piece.failure = Failure;
        Piece.done += Ran;
        if (Piece.done == Piece.count)
            Piece.finished.notify_all();
    }

    void ForEach(std::size_t Count, const std::function<void(std::size_t)>& Body)
    {
        auto Piece = std::make_shared<Share>();
        Piece->count = Count;
        Piece->body = &Body;
        {
            std::lock_guard<std::mutex> Lock(mutex);
            shares.push_back(Piece);
        }
        condition.notify_all();
        Work(*Piece);
        std::unique_lock<std::mutex> Lock(mutex);
        Piece->finished.wait(Lock, [&] { return Piece->done == Piece->count; });
        if (Piece->failure)
            std::rethrow_exception(Piece->failure);
    }

    void Run()
    {
        const AssetLODForEach Spread = [this](std::size_t Count, const std::function<void(std::size_t)>& Body) {
            ForEach(Count, Body);
        };
        std::unique_lock<std::mutex> Lock(mutex);
        const bool Alone = workers.size() < 2;
        for (;;) {
            condition.wait(Lock, [this] { return stop || !tasks.empty() || !shares.empty(); });
            // A started generation is helped before a new one starts.
            if (!shares.empty()) {
                const std::shared_ptr<Share> Piece = shares.front();
                Lock.unlock();
                Work(*Piece);
                Lock.lock();
                continue;
            }
            // The destructor empties the queue before it stops, so stop means nothing is left.
            if (stop)
                return;
            Task Next = std::move(tasks.front());
            tasks.pop_front();
            const std::string Key = KeyOf(Next.path);
            jobs[Key] = Job(Next.path, Key, AssetLODJobState::Generating);
            Lock.unlock();

            AssetLODGenerationReport Report =
                GenerateNowImpl(Next.path, Next.regenerate, Alone ? AssetLODForEach{} : Spread);

            Lock.lock();
            AssetLODJobInfo& Info = jobs[Key];
            Info.state = Outcome(Report);
            Info.error = Report.error;
            completed.push_back(std::move(Report));
            reported.notify_all();
        }
    }
};

AssetLODGenerator::AssetLODGenerator(unsigned WorkerCount) : impl(std::make_unique<Impl>())
{
    const unsigned Count = WorkerCount == 0 ? 1 : WorkerCount;
    impl->workers.reserve(Count);
    // Workers read the pool's size when they start; none starts before all are placed.
    std::lock_guard<std::mutex> Lock(impl->mutex);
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
    return Poll(std::chrono::milliseconds(0));
}

std::vector<AssetLODGenerationReport> AssetLODGenerator::Poll(std::chrono::milliseconds Wait)
{
    std::unique_lock<std::mutex> Lock(impl->mutex);
    if (Wait.count() > 0)
        impl->reported.wait_for(Lock, Wait, [this] { return !impl->completed.empty(); });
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
