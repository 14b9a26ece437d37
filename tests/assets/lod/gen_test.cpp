// LOD cache generation and the background generator on real models: what lands on disk, the
// cache hit, the lock between generators, the job table, and output that depends on nothing
// but the model.
#include <chrono>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "assets/asset_lod.h"
#include "assets/asset_lod_internal.h"
#include "lod_cache_fixture.h"
#include "lod_fixtures.h"
#include "temp_dir.h"

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;
using al::AssetLODGenerationReport;
using al::AssetLODGenerator;
using al::AssetLODJobState;

namespace {

using gen = lod_test::CacheTest;

// Polls until Count reports arrived (or two minutes passed).
std::vector<AssetLODGenerationReport> WaitForReports(AssetLODGenerator& Generator, std::size_t Count)
{
    // A single Poll may bring several reports, so the result can hold more than Count. After a
    // timeout it holds fewer, without any failure here, which is why callers check the size before
    // they index.
    std::vector<AssetLODGenerationReport> Reports;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Reports.size() < Count && std::chrono::steady_clock::now() < Deadline) {
        // A report is handed out by Poll once, so those of every call are gathered here; one
        // dropped in this loop could not be fetched again.
        for (AssetLODGenerationReport& Report : Generator.Poll())
            Reports.push_back(std::move(Report));
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Reports;
}

// Whole file content in one string, so that two data files can be compared byte for byte with
// EXPECT_EQ.
std::string Bytes(const fs::path& Path)
{
    return tarvik_test::ReadFile(Path.string());
}

TEST_F(gen, EngineGetsSevenReadyLevelsThenACacheHitThatTouchesNothing)
{
    const std::string Engine = CopyModel(lod_test::kTwoCylinderEngine, "engine.glb");
    AssetLODGenerator Generator(1);
    const AssetLODGenerationReport First = Generator.GenerateNow(Engine);
    // An assertion rather than an expectation: everything below relies on a filled manifest and on
    // files on disk.
    ASSERT_TRUE(First.success) << First.error << " (assimp-testmodels)";
    EXPECT_FALSE(First.cacheHit);
    // The report names the resolved path, so the expected value is resolved as well; the temporary
    // directory may itself be reached through a symbolic link.
    EXPECT_EQ(First.assetPath, fs::canonical(Engine));
    // Guards the accesses to levels[3] and levels[6] below.
    ASSERT_EQ(First.manifest.levels.size(), 7u);
    for (const al::AssetLODManifestLevel& Level : First.manifest.levels)
        EXPECT_EQ(Level.status, "ready") << Level.level;
    EXPECT_LT(First.manifest.levels[6].triangles, First.manifest.levels[0].triangles);
    EXPECT_FALSE(fs::exists(CacheDirectory(Engine) / ".lock"));

    al::AssetLODLevelData Level3;
    std::string Error;
    // Level 3 is read back from the cache and must agree with the counts in the manifest, which
    // ties the data file to its description.
    ASSERT_TRUE(al::LoadAssetLODLevel(Engine, al::AssetLODLevel::LOD3, Level3, &Error)) << Error;
    EXPECT_EQ(Level3.level, 3);
    EXPECT_EQ(Level3.triangles, First.manifest.levels[3].triangles);
    EXPECT_EQ(Level3.vertices, First.manifest.levels[3].vertices);

    const fs::path Data = First.manifest.dataPath, Manifest = First.manifest.manifestPath;
    // Taken between the two runs. An in-place write would change the modification time and a
    // replacement by rename the inode, so equal identities afterwards mean that the hit wrote
    // neither file.
    const lod_test::FileIdentity DataBefore = lod_test::Identify(Data), ManifestBefore = lod_test::Identify(Manifest);
    const AssetLODGenerationReport Hit = Generator.GenerateNow(Engine);
    EXPECT_TRUE(Hit.success && Hit.cacheHit);
    EXPECT_EQ(Hit.manifest.levels[3].triangles, First.manifest.levels[3].triangles);
    EXPECT_EQ(lod_test::Identify(Data), DataBefore);
    EXPECT_EQ(lod_test::Identify(Manifest), ManifestBefore);
}

TEST_F(gen, RegenerateRewritesBothFilesWithTheSameBytes)
{
    // 16 x 16 cells with two triangles each give 512 triangles.
    const std::string Model = WriteGrid("grid.glb", 16, 16);
    AssetLODGenerator Generator(1);
    const AssetLODGenerationReport First = Generator.GenerateNow(Model);
    ASSERT_TRUE(First.success) << First.error;
    const fs::path Data = First.manifest.dataPath, Manifest = First.manifest.manifestPath;
    const lod_test::FileIdentity DataBefore = lod_test::Identify(Data), ManifestBefore = lod_test::Identify(Manifest);
    // Read before the rebuild, because the rebuild writes to the same path and the first content
    // would be gone.
    const std::string FirstBytes = Bytes(Data);

    // The second argument forces the rebuild. Without it a request for a cache that is already
    // current is turned down and returns false.
    ASSERT_TRUE(Generator.Request(Model, true));
    const std::vector<AssetLODGenerationReport> Rebuilt = WaitForReports(Generator, 1);
    ASSERT_EQ(Rebuilt.size(), 1u);
    EXPECT_TRUE(Rebuilt[0].success && !Rebuilt[0].cacheHit) << Rebuilt[0].error;
    // Proves that the files were really written again. Without this check the byte comparison
    // below would also pass if the rebuild had done nothing.
    EXPECT_NE(lod_test::Identify(Data), DataBefore);
    EXPECT_NE(lod_test::Identify(Manifest), ManifestBefore);
    EXPECT_EQ(Bytes(Data), FirstBytes);
    // No temporary file or lock is left beside the cache.
    int Entries = 0;
    // The data file and the manifest are the two entries expected; a leftover of any other name
    // raises the count.
    for ([[maybe_unused]] const auto& Entry : fs::directory_iterator(CacheDirectory(Model)))
        ++Entries;
    EXPECT_EQ(Entries, 2);
}

TEST_F(gen, EngineDataFileDependsOnNeitherTheRunNorTheNumberOfWorkers)
{
    // Four copies in four places: their files differ only in the 16-byte key.
    std::vector<std::string> Engines;
    for (int Copy = 0; Copy < 4; ++Copy)
        Engines.push_back(CopyModel(lod_test::kTwoCylinderEngine, "engine" + std::to_string(Copy) + ".glb"));
    // Cuts bytes 12 to 27 out of a copy, leaving the caller's string whole. A file shorter than 12
    // bytes would make erase throw.
    const auto WithoutKey = [](const std::string& File) { return std::string(File).erase(12, 16); };

    std::string Single;
    {
        // The block ends this generator before the one with four workers starts, so the two never
        // work on Engines[0] together. Only the bytes in Single outlive it.
        AssetLODGenerator Generator(1);
        ASSERT_TRUE(Generator.Request(Engines[0]));
        const std::vector<AssetLODGenerationReport> Reports = WaitForReports(Generator, 1);
        ASSERT_EQ(Reports.size(), 1u);
        ASSERT_TRUE(Reports[0].success) << Reports[0].error << " (assimp-testmodels)";
        Single = Bytes(Reports[0].manifest.dataPath);
    }
    // Engines[0] is regenerated: the same bytes, key included.
    AssetLODGenerator Generator(4);
    // Engines[0] already has a ready cache, so its request is accepted only because it is forced.
    // The other three have no cache yet.
    for (const std::string& Engine : Engines)
        ASSERT_TRUE(Generator.Request(Engine, true));
    const std::vector<AssetLODGenerationReport> Reports = WaitForReports(Generator, 4);
    ASSERT_EQ(Reports.size(), 4u);
    // With four workers the reports arrive in the order the jobs finish, so each is matched by its
    // path and not by its position.
    for (const AssetLODGenerationReport& Report : Reports) {
        ASSERT_TRUE(Report.success) << Report.error;
        const std::string File = Bytes(Report.manifest.dataPath);
        if (Report.assetPath == fs::canonical(Engines[0]))
            EXPECT_EQ(File, Single) << "regenerated";
        else
            EXPECT_EQ(WithoutKey(File), WithoutKey(Single)) << Report.assetPath;
    }
}

TEST_F(gen, ModelThatDoesNotLoadLeavesAFailureManifestAndNoData)
{
    const std::string Box = CopyModel(lod_test::kBoxTexturedVersion1, "box.glb");
    AssetLODGenerator Generator(1);
    const AssetLODGenerationReport Report = Generator.GenerateNow(Box);
    EXPECT_FALSE(Report.success);
    EXPECT_FALSE(Report.cacheHit);
    EXPECT_EQ(Report.error, "Only GLB version 2 is supported");
    // Even a failed report carries the path where the data would have been, which lets the test
    // check that nothing was written there.
    EXPECT_FALSE(fs::exists(Report.manifest.dataPath));
    EXPECT_FALSE(fs::exists(CacheDirectory(Box) / ".lock"));

    al::AssetLODManifest OnDisk;
    // Loading succeeds although the generation failed: a manifest can be read without its cache
    // being ready. The reason for the failure is repeated in each of the seven levels.
    ASSERT_TRUE(al::LoadAssetLODManifest(Box, OnDisk));
    ASSERT_EQ(OnDisk.levels.size(), 7u);
    for (const al::AssetLODManifestLevel& Level : OnDisk.levels) {
        EXPECT_EQ(Level.status, "failed");
        EXPECT_EQ(Level.error, "Only GLB version 2 is supported");
    }
    EXPECT_EQ(Generator.Query(Box).state, AssetLODJobState::Failed);
}

TEST_F(gen, SmallModelGetsSevenEqualLevels)
{
    // Two triangles for each of the 10 x 5 cells.
    const std::string Grid = WriteGrid("small.glb", 10, 5); // 100 triangles
    // Calls the generation directly, with no generator object and so no job or worker involved.
    const AssetLODGenerationReport Report = al::GenerateNowImpl(Grid, false);
    ASSERT_TRUE(Report.success) << Report.error;
    for (const al::AssetLODManifestLevel& Level : Report.manifest.levels) {
        // LOD6 has a ratio of 0.003, which would leave less than one of the 100 triangles. A model
        // this small keeps its full mesh at every level instead.
        EXPECT_EQ(Level.triangles, 100u) << Level.level;
        EXPECT_EQ(Level.vertices, Report.manifest.levels[0].vertices) << Level.level;
    }
}

TEST_F(gen, LockOfALiveGeneratorHoldsAndALeftOverLockIsCleared)
{
    // Whole seconds since the epoch of the system clock, the unit in which the owner records below
    // give their creation time.
    const std::int64_t Now = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
    const std::string Boot = al::CurrentBootId();
    ASSERT_FALSE(Boot.empty());
    struct Case
    {
        const char* name;
        // A function, so that the record is made when its case runs and not while the table is
        // built. The lambdas refer to Boot and Now, which outlive the table.
        std::function<std::string()> owner; // nullptr: no owner record
        // True when the generator is expected to clear the lock and do the work, false when it
        // must give up.
        bool generated;
    };
    const Case Cases[] = {
        {"live owner", [&] { return al::CacheLockOwnerText(::getpid(), Boot, Now); }, false},
        {"owner still writing its record", nullptr, false},
        {"dead pid", [&] { return al::CacheLockOwnerText(tarvik_test::DeadProcessId(), Boot, Now); }, true},
        {"another boot", [&] { return al::CacheLockOwnerText(::getpid(), "not-this-boot", Now); }, true},
        {"two hours old", [&] { return al::CacheLockOwnerText(::getpid(), Boot, Now - 7200); }, true},
        // The age is never computed as a difference that overflows.
        {"created at the earliest time there is",
         [&] { return al::CacheLockOwnerText(::getpid(), Boot, std::numeric_limits<std::int64_t>::min()); }, true},
    };
    int Index = 0;
    for (const Case& C : Cases) {
        // A new name for each case leads to a cache directory of its own, so a lock that one case
        // leaves in place cannot affect the next.
        const std::string Model = WriteGrid("locked" + std::to_string(Index++) + ".glb", 4, 4);
        const fs::path Lock = CacheDirectory(Model) / ".lock";
        const fs::path Manifest = CacheDirectory(Model) / "manifest.json";
        // The lock is a directory. Creating it also creates the cache directory around it, which
        // the manifest written next needs.
        fs::create_directories(Lock);
        // This text is no valid manifest, so the cache does not count as ready and the lock
        // decides the outcome. It also reveals any write by a generator that was refused.
        tarvik_test::WriteFile(Manifest.string(), "the holder's manifest");
        // An empty std::function converts to false, which leaves the lock directory without an
        // owner file.
        if (C.owner)
            tarvik_test::WriteFile((Lock / "owner").string(), C.owner());

        const AssetLODGenerationReport Report = al::GenerateNowImpl(Model, false);
        if (C.generated) {
            EXPECT_TRUE(Report.success) << C.name << ": " << Report.error;
            EXPECT_FALSE(fs::exists(Lock)) << C.name;
        } else {
            EXPECT_FALSE(Report.success) << C.name;
            EXPECT_EQ(Report.error, "LOD cache is locked by another generator") << C.name;
            for (const al::AssetLODManifestLevel& Level : Report.manifest.levels)
                EXPECT_EQ(Level.status, "failed") << C.name;
            // The refused run describes its failure only in the returned manifest. Writing it to
            // disk would overwrite the files of the generator that holds the lock.
            EXPECT_EQ(tarvik_test::ReadFile(Manifest.string()), "the holder's manifest") << C.name;
            EXPECT_TRUE(fs::exists(Lock)) << C.name;
        }
    }
}

TEST_F(gen, LockedButReadyCacheIsACacheHit)
{
    const std::string Model = WriteGrid("ready.glb", 4, 4);
    ASSERT_TRUE(al::GenerateNowImpl(Model, false).success);
    // The lock is added after a successful generation, so a complete cache and a held lock exist
    // side by side.
    fs::create_directory(CacheDirectory(Model) / ".lock");
    // The record names this running process and the current boot, so the lock counts as held.
    tarvik_test::WriteFile((CacheDirectory(Model) / ".lock/owner").string(),
                           al::CacheLockOwnerText(::getpid(), al::CurrentBootId(), 4102444800));
    const AssetLODGenerationReport Hit = al::GenerateNowImpl(Model, false);
    EXPECT_TRUE(Hit.success && Hit.cacheHit);
    // Even a forced rebuild settles for the existing cache while the lock is held. The locked
    // caches in the test above fail because they have nothing ready to return.
    const AssetLODGenerationReport Forced = al::GenerateNowImpl(Model, true);
    EXPECT_TRUE(Forced.success && Forced.cacheHit) << "the lock holder is about to finish";
}

TEST_F(gen, RequestQueryAndPollFollowTheJob)
{
    const std::string Engine = CopyModel(lod_test::kTwoCylinderEngine, "engine.glb");
    // The link points back at the temporary directory, so link/engine.glb reaches the same file by
    // another path.
    fs::create_directory_symlink(Temp.Path(), Temp / "link");
    AssetLODGenerator Generator(0); // counts as one worker

    EXPECT_EQ(Generator.Query(Engine).state, AssetLODJobState::Missing);
    // The checks up to the wait need this job to be unfinished, hence the engine and not a small
    // grid.
    ASSERT_TRUE(Generator.Request(Engine));
    EXPECT_TRUE(Generator.Poll().empty());
    // Other spellings of the same file map to the same job, which is busy.
    EXPECT_FALSE(Generator.Request(Temp / "./engine.glb"));
    // Forcing does not help while the job is busy; the flag only overrides a cache that is
    // current.
    EXPECT_FALSE(Generator.Request(Temp / "link/engine.glb", true));
    const al::AssetLODJobInfo Busy = Generator.Query(Temp / "link/engine.glb");
    // The worker may or may not have picked up the job by now, so both states are accepted.
    EXPECT_TRUE(Busy.state == AssetLODJobState::Queued || Busy.state == AssetLODJobState::Generating);
    EXPECT_EQ(Busy.assetPath, fs::canonical(Engine));

    const std::vector<AssetLODGenerationReport> Reports = WaitForReports(Generator, 1);
    ASSERT_EQ(Reports.size(), 1u);
    EXPECT_TRUE(Reports[0].success) << Reports[0].error;
    EXPECT_TRUE(Generator.Poll().empty());
    EXPECT_EQ(Generator.Query(Engine).state, AssetLODJobState::Ready);

    // A current cache needs nothing, unless a rebuild is asked for.
    EXPECT_FALSE(Generator.Request(Engine));
    AssetLODGenerator Fresh(1);
    // This generator has never seen the model, so it can only know from the files on disk that the
    // cache is ready.
    EXPECT_FALSE(Fresh.Request(Engine));
    EXPECT_EQ(Fresh.Query(Engine).state, AssetLODJobState::Ready);

    // GenerateNow updates the job without a report.
    const std::string Small = WriteGrid("small.glb", 3, 3);
    EXPECT_TRUE(Generator.GenerateNow(Small).success);
    EXPECT_EQ(Generator.Query(Small).state, AssetLODJobState::Ready);
    EXPECT_TRUE(Generator.Poll().empty());
    // Accepted after GenerateNow, which shows that the direct call did not leave the job marked as
    // busy.
    EXPECT_TRUE(Generator.Request(Small, true));
    ASSERT_EQ(WaitForReports(Generator, 1).size(), 1u);
}

TEST_F(gen, FailureManifestFromAnEarlierRunIsReportedAsFailed)
{
    const std::string Model = WriteGrid("earlier.glb", 2, 2);
    // Built with the model's current cache key, so that the manifest lands where a generator looks
    // for this model.
    al::AssetLODManifest Manifest = al::BuildManifest(Model, al::ComputeAssetLODCacheKey(Model, al::kAssetLODProfileVersion));
    for (al::AssetLODManifestLevel& Level : Manifest.levels) {
        Level.status = "failed";
        Level.error = "CPU GLB load failed";
    }
    std::string Error;
    ASSERT_TRUE(al::WriteManifest(Manifest, &Error)) << Error;

    AssetLODGenerator Generator(1);
    // No job exists in this new generator, so both the state and the error text come from the
    // manifest on disk.
    const al::AssetLODJobInfo Info = Generator.Query(Model);
    EXPECT_EQ(Info.state, AssetLODJobState::Failed);
    EXPECT_EQ(Info.error, "CPU GLB load failed");
    // A request tries again.
    EXPECT_TRUE(Generator.Request(Model));
    ASSERT_EQ(WaitForReports(Generator, 1).size(), 1u);
    EXPECT_EQ(Generator.Query(Model).state, AssetLODJobState::Ready);
}

TEST_F(gen, DestroyingTheGeneratorWaitsOnlyForTheRunningGeneration)
{
    std::vector<std::string> Engines;
    for (int Copy = 0; Copy < 3; ++Copy)
        Engines.push_back(CopyModel(lod_test::kTwoCylinderEngine, "engine" + std::to_string(Copy) + ".glb"));
    // Held by pointer so that the test can destroy it while work is pending. With one worker, one
    // model is generated and two stay queued.
    auto Generator = std::make_unique<AssetLODGenerator>(1);
    for (const std::string& Engine : Engines)
        ASSERT_TRUE(Generator->Request(Engine));
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    // Destruction must find the first job running. If it came earlier, that job could still be
    // queued and would be dropped like the others.
    while (Generator->Query(Engines[0]).state != AssetLODJobState::Generating &&
           std::chrono::steady_clock::now() < Deadline)
        std::this_thread::yield();
    ASSERT_EQ(Generator->Query(Engines[0]).state, AssetLODJobState::Generating);
    // Returns once the running generation has finished, so the files can be checked right away
    // without polling.
    Generator.reset();

    EXPECT_TRUE(al::IsAssetLODCacheReady(Engines[0]));
    // The queued models were never started, so not even their cache directories exist.
    for (int Queued = 1; Queued < 3; ++Queued)
        EXPECT_FALSE(fs::exists(CacheDirectory(Engines[Queued]))) << Engines[Queued];
}

} // namespace
