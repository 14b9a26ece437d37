#pragma once
// Waveform peaks of the music deck's tracks: 640 absolute peak levels per audio file, decoded
// once with FFmpeg as a job of the desktop's JobSystem (inline when none runs), kept in memory
// by the path as the caller spelled it, and stored on disk in 256 sharded JSON files under the
// cache directory together with each track's duration text.
//
// Public calls may come from any thread. Results of queued jobs are stored on the main thread
// (JobSystem::EnqueueMainThread); the owner stops and destroys the cache there too. Nothing
// here throws, reports an error text or logs. One cache directory per process: the shard
// table is shared by every cache object.

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class JobSystem;

inline constexpr int kWaveformBins = 640;

struct DIDuroAudioWaveform
{
    // kWaveformBins levels in [0, 1] when ready, not rescaled to the file's loudest peak.
    std::vector<float> Peaks;
    bool bReady = false;
    // Generation failed; the path is not tried again for the life of the cache object.
    bool bFailed = false;
};

class DIDuroAudioWaveformCache
{
public:
    // Creates the directory (errors ignored) and queues the migration of old cache files.
    DIDuroAudioWaveformCache(std::filesystem::path InCacheDirectory, JobSystem* InJobs);
    // Stops; does not wait for jobs, whose results are then dropped.
    ~DIDuroAudioWaveformCache();
    DIDuroAudioWaveformCache(const DIDuroAudioWaveformCache&) = delete;
    DIDuroAudioWaveformCache& operator=(const DIDuroAudioWaveformCache&) = delete;

    // Results of jobs still running are dropped from now on; running jobs still write the
    // disk cache. Requests are still accepted.
    void Stop();

    // Queues the generation once per path; a ready or failed path is left alone. The two
    // differ only in the job's label.
    void Request(const std::string& Path);
    void RequestPriority(const std::string& Path);

    // The peaks of a ready path; false (OutPeaks untouched) for any other.
    bool Get(const std::string& Path, std::vector<float>& OutPeaks) const;
    // Memory first, then the disk cache on the calling thread; never decodes.
    bool LoadCachedOnly(const std::string& Path, std::vector<float>& OutPeaks);
    bool IsPending(const std::string& Path) const;

    // The track's duration text as the deck shows it; false when none is stored.
    bool GetCachedDurationText(const std::string& Path, std::string& OutDurationText) const;
    // Ignores an empty path, an empty text and the placeholder "--:--".
    void StoreDurationText(const std::string& Path, const std::string& DurationText);

    void StartLegacyMigration();

private:
    void RequestInternal(const std::string& Path, bool bPriority);
    void QueueLegacyMigration();
    void StoreResult(const std::string& Path, DIDuroAudioWaveform Result);

    std::filesystem::path CacheDirectory;
    JobSystem* Jobs = nullptr;
    mutable std::mutex Mutex;
    std::atomic<bool> StopRequested{false};
    std::unordered_set<std::string> QueuedPaths;
    std::unordered_map<std::string, DIDuroAudioWaveform> MemoryCache;
    // True until Stop (guarded by Mutex); jobs hold only a weak reference, so a result
    // arriving later is dropped.
    std::shared_ptr<bool> LifetimeToken;
    std::atomic<bool> LegacyMigrationQueued{false};
};
