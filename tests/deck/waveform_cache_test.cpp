// The cache object: requests through the job system and inline, the memory cache, failed
// paths, and results that arrive after Stop.
#include <algorithm>
#include <filesystem>
#include <future>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "audio_files.h"
#include "core/job_system.h"
#include "deck/diduro_audio_waveform_cache.h"
#include "deck/diduro_audio_waveform_cache_internal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace dw = DIDuroWaveform;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// Gives each test its own folder, a cache path inside it and a one-second tone to analyse. The
// table of loaded shards belongs to the process, so it is reset before and after each test;
// otherwise entries from one test could answer reads in the next.
class waveform_cache : public ::testing::Test
{
protected:
    void SetUp() override
    {
        dw::ResetShardsForTesting();
        // The tone's level of 0.5 is what the tests later expect in the peaks. A failed assertion
        // in SetUp keeps the test body from running without its audio file.
        ASSERT_TRUE(deck_test::MakeTone(Track, "0.5", "0.5", 1.0, {"-c:a", "pcm_s16le"}));
    }
    void TearDown() override { dw::ResetShardsForTesting(); }

    // Holds the pool's only worker until released, so queued jobs can be inspected.
    std::promise<void> Release;
    // Works for a pool with one worker and once per test, since a promise gives out its future
    // only once. The test must set Release before it stops the pool, because the blocking job does
    // not end until then.
    void BlockWorker(JobSystem& Jobs)
    {
        // A shared future and a shared pointer to the promise keep the job copyable; a plain
        // future or promise can only be moved.
        std::shared_future<void> Gate = Release.get_future().share();
        auto Started = std::make_shared<std::promise<void>>();
        std::future<void> Running = Started->get_future();
        ASSERT_TRUE(Jobs.Enqueue(
            [Gate, Started] {
                Started->set_value();
                Gate.wait();
            },
            "blocker"));
        // Once the blocker is running it has left the queue, so later snapshots list only the jobs
        // the test itself caused.
        Running.wait();
    }

    static std::vector<std::string> QueuedLabels(const JobSystem& Jobs)
    {
        std::vector<std::string> Labels;
        for (const JobInfo& Job : Jobs.GetSnapshot().QueuedJobs)
            Labels.push_back(Job.Label);
        return Labels;
    }

    // Dir must be declared before Track, whose initialiser uses it: members are initialised in
    // declaration order.
    TempDir Dir{"waveform-cache"};
    fs::path Cache() const { return fs::path(Dir.Path()) / "cache"; }
    const std::string Track = Dir / "track.wav";
};

// Without a job system, Request does all its work before it returns, so the path is no longer
// pending and Get answers at once.
TEST_F(waveform_cache, InlineRequestFillsGetAndTheDisk)
{
    DIDuroAudioWaveformCache Object(Cache(), nullptr);
    std::vector<float> Peaks = {7.0f};
    EXPECT_FALSE(Object.Get(Track, Peaks));
    EXPECT_EQ(Peaks, std::vector<float>{7.0f}) << "a miss leaves the output alone";

    Object.Request(Track);
    EXPECT_FALSE(Object.IsPending(Track));
    ASSERT_TRUE(Object.Get(Track, Peaks));
    ASSERT_EQ(Peaks.size(), std::size_t(kWaveformBins));
    // Checking the smallest peak covers all bins: none was left at zero or filled with a lower
    // level.
    EXPECT_NEAR(*std::min_element(Peaks.begin(), Peaks.end()), 0.5f, 0.01f);

    // Another object (a later run) finds it on disk without decoding.
    dw::ResetShardsForTesting();
    DIDuroAudioWaveformCache Later(Cache(), nullptr);
    std::vector<float> Cached;
    EXPECT_TRUE(Later.LoadCachedOnly(Track, Cached));
    EXPECT_EQ(Cached, Peaks);
    EXPECT_TRUE(Later.Get(Track, Cached)) << "LoadCachedOnly fills the memory cache";
    EXPECT_FALSE(Later.IsPending(Track));
    EXPECT_FALSE(Later.LoadCachedOnly("", Cached));
}

// While the worker is blocked the queue can be read exactly. The results then pass through two
// stages: the jobs run on the pool, and the main-thread callbacks make them visible to Get.
TEST_F(waveform_cache, JobRequestQueuesOneJobAndFillsGetOnTheMainThread)
{
    // Declared before the cache object, which keeps a pointer to it, and therefore destroyed after
    // it.
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    BlockWorker(Jobs);
    DIDuroAudioWaveformCache Object(Cache(), &Jobs);
    const std::string Second = Dir / "second.wav";
    ASSERT_TRUE(deck_test::MakeTone(Second, "0.25", "0.25", 1.0, {"-c:a", "pcm_s16le"}));

    // Four requests give two waveform jobs: while Track is pending, another request for it,
    // priority or not, adds nothing. The migration job comes from constructing the object with a
    // running pool.
    Object.Request(Track);
    Object.Request(Track);
    Object.RequestPriority(Track);
    Object.RequestPriority(Second);
    EXPECT_TRUE(Object.IsPending(Track));
    EXPECT_EQ(QueuedLabels(Jobs), (std::vector<std::string>{"diduro waveform cache migration", "diduro waveform",
                                                            "diduro priority waveform"}));

    Release.set_value();
    Jobs.Stop(); // runs every queued job
    std::vector<float> Peaks;
    EXPECT_FALSE(Object.Get(Track, Peaks)) << "stored only on the main thread";
    // One callback for each waveform job; the blocker and the migration bring none.
    EXPECT_EQ(Jobs.RunMainThreadCallbacks(), 2u);
    EXPECT_FALSE(Object.IsPending(Track));
    ASSERT_TRUE(Object.Get(Track, Peaks));
    // The two tones have different levels, so a result stored under the wrong path would show.
    EXPECT_NEAR(Peaks[320], 0.5f, 0.01f);
    ASSERT_TRUE(Object.Get(Second, Peaks));
    EXPECT_NEAR(Peaks[320], 0.25f, 0.01f);
}

TEST_F(waveform_cache, FailedFileIsNeverRetried)
{
    const std::string Broken = Dir / "broken.wav";
    WriteFile(Broken, "not audio");
    DIDuroAudioWaveformCache Object(Cache(), nullptr);
    Object.Request(Broken);
    std::vector<float> Peaks;
    EXPECT_FALSE(Object.Get(Broken, Peaks));
    EXPECT_FALSE(Object.IsPending(Broken));

    // Even once the file is good, this object does not try again.
    fs::copy_file(Track, Broken, fs::copy_options::overwrite_existing);
    Object.Request(Broken);
    Object.RequestPriority(Broken);
    EXPECT_FALSE(Object.Get(Broken, Peaks));
    EXPECT_FALSE(Object.IsPending(Broken));
    EXPECT_FALSE(Object.LoadCachedOnly(Broken, Peaks)) << "nothing was saved for it";
}

// Covers two ways for a result to come too late: the object was stopped, or it no longer exists.
// In both cases the callback still runs and must not deliver or touch the object.
TEST_F(waveform_cache, ResultArrivingAfterStopIsDropped)
{
    JobSystem Jobs(1);
    ASSERT_TRUE(Jobs.Start());
    BlockWorker(Jobs);
    DIDuroAudioWaveformCache Object(Cache(), &Jobs);
    Object.Request(Track);
    // A second object destroyed before its result arrives.
    auto Gone = std::make_unique<DIDuroAudioWaveformCache>(Cache(), &Jobs);
    const std::string Second = Dir / "second.wav";
    fs::copy_file(Track, Second);
    Gone->Request(Second);
    // Both happen while the worker is still blocked, so neither waveform job can have started
    // before its object was stopped or destroyed.
    Object.Stop();
    Gone.reset();

    Release.set_value();
    Jobs.Stop();
    Jobs.RunMainThreadCallbacks();
    std::vector<float> Peaks;
    EXPECT_FALSE(Object.Get(Track, Peaks));
    EXPECT_TRUE(Object.IsPending(Track)) << "the path stays queued";

    // The jobs still wrote the disk cache.
    DIDuroAudioWaveform Loaded;
    // Writing to disk does not depend on the requesting object, so the work is kept for a later
    // run even though the result in memory was dropped.
    EXPECT_TRUE(dw::LoadDiskCache(Cache(), Track, Loaded));
    EXPECT_TRUE(dw::LoadDiskCache(Cache(), Second, Loaded));
}

TEST_F(waveform_cache, MigrationIsQueuedOnceAPoolRunsAndOnlyOnce)
{
    fs::create_directories(Cache());
    const fs::path Legacy = dw::CachePathForFile(Cache(), Track);
    // Size and time must match the audio file, or the entry would be taken as stale. The single
    // peak also marks the origin of the data: decoding the track would give kWaveformBins values.
    const nlohmann::json Entry = {{"path", Track},
                                  {"size", dw::FileSizeForPath(Track)},
                                  {"mtime", dw::FileMtimeForPath(Track)},
                                  {"peaks", {0.5}}};
    WriteFile(Legacy.string(), Entry.dump());

    JobSystem Jobs(1);
    DIDuroAudioWaveformCache Object(Cache(), &Jobs); // the pool is not running yet: nothing queued
    ASSERT_TRUE(Jobs.Start());
    BlockWorker(Jobs);
    // The first call finds the pool running and queues the migration; the second adds nothing. The
    // legacy file stays in place until the job has run.
    Object.StartLegacyMigration();
    Object.StartLegacyMigration();
    EXPECT_EQ(QueuedLabels(Jobs), std::vector<std::string>{"diduro waveform cache migration"});
    EXPECT_TRUE(fs::exists(Legacy));

    Release.set_value();
    Jobs.Stop();
    EXPECT_FALSE(fs::exists(Legacy));
    // Forces the next read to come from the shard file instead of the table the migration filled.
    dw::ResetShardsForTesting();
    std::vector<float> Peaks;
    EXPECT_TRUE(Object.LoadCachedOnly(Track, Peaks));
    EXPECT_EQ(Peaks, std::vector<float>{0.5f});
}

} // namespace
