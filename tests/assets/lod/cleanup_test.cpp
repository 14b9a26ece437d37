// Stale LOD cache cleanup and asset deletion against real caches made by the generator in a
// private XDG_CACHE_HOME: what goes, what stays, locks, and the error texts.
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "assets/asset_library_internal.h"
#include "assets/asset_lod.h"
#include "assets/asset_lod_internal.h"
#include "lod_cache_fixture.h"
#include "temp_dir.h"

namespace {

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;

// Tests build models with ModelWithCache, change them with Touch or by deleting them, and then
// judge Removed, Error and the directories left below the cache root.
class cleanup : public lod_test::CacheTest
{
protected:
    // A small grid model at Relative below the temporary directory with its cache generated.
    fs::path ModelWithCache(const std::string& Relative)
    {
        // Makes the parents first, so Relative may name folders that do not exist yet, such as
        // rootA/sub.
        fs::create_directories((fs::path(Temp.Path()) / Relative).parent_path());
        const fs::path Model = WriteGrid(Relative, 2, 2);
        Generate(Model);
        return Model;
    }
    void Generate(const fs::path& Model)
    {
        const al::AssetLODGenerationReport Report = al::GenerateNowImpl(Model, false);
        ASSERT_TRUE(Report.success) << Report.error;
    }
    // Moves the modification time by whole seconds instead of rewriting the file. The cache key
    // depends on that time, so the change is certain even when the test finishes within one tick
    // of the file system's clock.
    static void Touch(const fs::path& Model, int Seconds = 5)
    {
        fs::last_write_time(Model, fs::last_write_time(Model) + std::chrono::seconds(Seconds));
    }
    // The directory names in the LOD cache root.
    static std::set<std::string> CacheEntries()
    {
        std::set<std::string> Names;
        // With the error code overload a missing cache root gives an empty set instead of an
        // exception.
        std::error_code Ignored;
        for (const fs::directory_entry& Entry : fs::directory_iterator(al::AssetLODCacheRoot(), Ignored))
            Names.insert(Entry.path().filename().string());
        return Names;
    }
    // A cache directory named Name holding Manifest as its manifest text (none when empty).
    static fs::path FakeCache(const std::string& Name, const std::string& Manifest)
    {
        const fs::path Directory = al::AssetLODCacheRoot() / Name;
        fs::create_directories(Directory);
        if (!Manifest.empty())
            tarvik_test::WriteFile(Directory / "manifest.json", Manifest);
        return Directory;
    }
    // Clears Error first, so a message printed after a failed expectation belongs to this call and
    // not to an earlier one.
    bool Clean(const std::vector<fs::path>& Roots)
    {
        Error.clear();
        return al::CleanStaleAssetLODCaches(Roots, Removed, &Error);
    }

    const fs::path RootA = fs::path(Temp.Path()) / "rootA";
    const fs::path RootB = fs::path(Temp.Path()) / "rootB";
    // A count that no test expects, so a call that forgets to set it is noticed even where the
    // answer is 0.
    std::size_t Removed = 99;
    std::string Error;
};

TEST_F(cleanup, TouchedModelLosesItsOldCacheAndKeepsItsNewOne)
{
    const fs::path Model = ModelWithCache("rootA/tank.glb");
    // Must be taken before Touch: CacheDirectory works from the model's present state and would
    // name a different directory afterwards.
    const fs::path Old = CacheDirectory(Model);
    ASSERT_TRUE(fs::is_directory(Old));

    ASSERT_TRUE(Clean({RootA})) << Error;
    EXPECT_EQ(Removed, 0u);
    EXPECT_TRUE(fs::is_directory(Old));

    Touch(Model);
    ASSERT_TRUE(Clean({RootA})) << Error;
    EXPECT_EQ(Removed, 1u);
    EXPECT_FALSE(fs::exists(Old));

    Generate(Model);
    const fs::path Fresh = CacheDirectory(Model);
    // Without a new directory the last check would say nothing about telling old caches from new
    // ones.
    ASSERT_NE(Fresh, Old);
    ASSERT_TRUE(Clean({RootA})) << Error;
    EXPECT_EQ(Removed, 0u);
    EXPECT_TRUE(fs::is_directory(Fresh));
}

TEST_F(cleanup, ExplicitRootsOnlyJudgeTheirOwnModels)
{
    const fs::path InA = ModelWithCache("rootA/sub/rock.glb");
    const fs::path InB = ModelWithCache("rootB/tree.glb");
    const fs::path CacheA = CacheDirectory(InA), CacheB = CacheDirectory(InB);

    // B was not scanned, yet its cache is not this call's to judge.
    ASSERT_TRUE(Clean({RootA})) << Error;
    EXPECT_EQ(Removed, 0u);
    EXPECT_TRUE(fs::is_directory(CacheB));

    // Overlapping roots count the stale cache once.
    Touch(InA);
    // All three roots lead to the same model, the last one by way of "..", yet its cache is
    // counted once.
    ASSERT_TRUE(Clean({RootA, RootA / "sub", RootA / "sub" / ".."})) << Error;
    EXPECT_EQ(Removed, 1u);
    EXPECT_FALSE(fs::exists(CacheA));
    EXPECT_TRUE(fs::is_directory(CacheB));

    // A missing root fails the call before anything is removed.
    fs::remove(InB);
    EXPECT_FALSE(Clean({RootB, RootA / "gone"}));
    EXPECT_EQ(Error, "asset root does not exist: " + (RootA / "gone").string());
    EXPECT_EQ(Removed, 0u);
    EXPECT_TRUE(fs::is_directory(CacheB));

    // The same root on its own now removes the cache, which proves that the missing root was what
    // protected it before.
    ASSERT_TRUE(Clean({RootB})) << Error;
    EXPECT_EQ(Removed, 1u);
    EXPECT_FALSE(fs::exists(CacheB));
}

TEST_F(cleanup, EmptyRootListMeansTheDefaultRoots)
{
    // Outside every default root, the model counts as not found.
    const fs::path Model = ModelWithCache("rootA/tank.glb");
    ASSERT_TRUE(Clean({})) << Error;
    EXPECT_EQ(Removed, 1u);
    EXPECT_FALSE(fs::exists(CacheDirectory(Model)));
}

TEST_F(cleanup, OnlyDirectoriesWithTheirOwnManifestAreRemoved)
{
    // Names a model that is never created. Every fake manifest that gives this path would
    // therefore count as stale if its other fields were accepted.
    const std::string Missing = (RootA / "deleted.glb").string();
    fs::create_directories(RootA);
    FakeCache("no-manifest", "");
    FakeCache("not-json", "{\"cache_key\": ");
    // The key has to equal the directory's name. This one is a plausible key in the wrong
    // directory, so the directory stays.
    FakeCache("foreign-key", R"({"cache_key": "1111222233334444", "source": {"path": ")" + Missing + "\"}}");
    FakeCache("array", "[\"array\"]");
    FakeCache("key-as-number", R"({"cache_key": 5, "source": {"path": ")" + Missing + "\"}}");
    FakeCache("path-as-number", R"({"cache_key": "path-as-number", "source": {"path": 5}})");
    FakeCache("source-as-text", R"({"cache_key": "source-as-text", "source": ")" + Missing + "\"}");
    FakeCache("manifest-dir", "");
    // The manifest's name is taken by a directory, so there is something at the path but no text
    // to read.
    fs::create_directory(al::AssetLODCacheRoot() / "manifest-dir" / "manifest.json");
    tarvik_test::WriteFile(al::AssetLODCacheRoot() / "plain-file", "x");
    // Key and directory name agree and the model is gone, so this one must go. The additional
    // member "x" does not prevent it.
    const fs::path Stale =
        FakeCache("stale", R"({"cache_key": "stale", "source": {"path": ")" + Missing + "\"}, \"x\": 1}");
    const std::set<std::string> Kept = {"no-manifest",    "not-json",       "foreign-key",  "array",
                                        "key-as-number", "path-as-number", "source-as-text", "manifest-dir",
                                        "plain-file"};

    // The dry run lists what would go, with the model its manifest names, and removes nothing.
    std::vector<al::AssetLODCacheRemoval> Listed;
    ASSERT_TRUE(al::CleanStaleAssetLODCaches({RootA}, true, Listed, &Error)) << Error;
    ASSERT_EQ(Listed.size(), 1u);
    EXPECT_EQ(Listed[0].directory, Stale);
    EXPECT_EQ(Listed[0].sourcePath, Missing);
    EXPECT_TRUE(fs::exists(Stale));

    // Listed still holds the dry run's entry, so a size of 1 also shows that the call resets the
    // list instead of appending to it.
    ASSERT_TRUE(al::CleanStaleAssetLODCaches({RootA}, false, Listed, &Error)) << Error;
    ASSERT_EQ(Listed.size(), 1u);
    EXPECT_EQ(CacheEntries(), Kept);
}

TEST_F(cleanup, NoCacheRootIsNothingToDo)
{
    fs::create_directories(RootA);
    tarvik_test::WriteFile(RootA / "tank.glb", "x");
    ASSERT_FALSE(fs::exists(al::AssetLODCacheRoot()));
    ASSERT_TRUE(Clean({RootA})) << Error;
    EXPECT_EQ(Removed, 0u);

    // Set back to the marker, as the call above has already left a 0 here.
    Removed = 99;
    ASSERT_TRUE(al::DeleteAssetAndLODCaches(RootA / "tank.glb", Removed, &Error)) << Error;
    EXPECT_EQ(Removed, 0u);
    EXPECT_FALSE(fs::exists(RootA / "tank.glb"));
}

// Three earlier versions of the file each left a cache; the current one has one or not.
TEST_F(cleanup, DeletionRemovesEveryCacheOfTheModel)
{
    for (const bool WithCurrent : {true, false}) {
        SCOPED_TRACE(WithCurrent ? "with current cache" : "without current cache");
        const fs::path Model = ModelWithCache("rootA/tank.glb");
        const fs::path Other = ModelWithCache("rootA/other.glb");
        for (int Version = 0; Version < 2; ++Version) {
            // The shifts add up to 10, 30 and, with the last one below, 60 seconds, so every
            // version has its own time and its own key.
            Touch(Model, 10 * (Version + 1));
            Generate(Model);
        }
        Touch(Model, 30);
        if (WithCurrent)
            Generate(Model);
        // Three caches of the tank and one of the other model, plus the current one if it was
        // generated.
        ASSERT_EQ(CacheEntries().size(), WithCurrent ? 5u : 4u);

        ASSERT_TRUE(al::DeleteAssetAndLODCaches(Model, Removed, &Error)) << Error;
        EXPECT_EQ(Removed, WithCurrent ? 4u : 3u);
        EXPECT_FALSE(fs::exists(Model));
        EXPECT_EQ(CacheEntries(), std::set<std::string>{CacheDirectory(Other).filename().string()});
        // The second round starts from an empty root; caches left from this one would upset its
        // counts.
        fs::remove_all(al::AssetLODCacheRoot());
    }
}

TEST_F(cleanup, LiveLockRefusesAndStaleLockDoesNot)
{
    const fs::path Model = ModelWithCache("rootA/tank.glb");
    // Saved before Touch, since the lock goes into the older cache. A check of the current cache
    // alone would miss it.
    const fs::path Older = CacheDirectory(Model);
    Touch(Model);
    Generate(Model);
    const fs::path Current = CacheDirectory(Model);

    // A generator of this very process holds the older cache.
    const fs::path Lock = Older / al::kCacheLockName;
    fs::create_directory(Lock);
    const auto Now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    // Process id and boot id are this running program's own, so the lock counts as live.
    tarvik_test::WriteFile(Lock / al::kCacheLockOwnerName, al::CacheLockOwnerText(::getpid(), al::CurrentBootId(), Now));
    EXPECT_FALSE(al::DeleteAssetAndLODCaches(Model, Removed, &Error));
    EXPECT_EQ(Error, "LOD cache is locked: " + Older.string());
    EXPECT_EQ(Removed, 0u);
    // The model and both caches are intact: the locks are checked before anything is deleted.
    EXPECT_TRUE(fs::exists(Model));
    EXPECT_TRUE(fs::exists(Older / "manifest.json"));
    EXPECT_TRUE(fs::exists(Current / "manifest.json"));

    // The same lock whose owner has exited was left behind by a generation that died.
    const pid_t Child = ::fork();
    ASSERT_GE(Child, 0);
    // The child ends at once and waitpid then reaps it. Until that happens its process id would
    // still exist, and the lock could pass for a live one.
    if (Child == 0)
        ::_exit(0);
    ::waitpid(Child, nullptr, 0);
    // Only the process id differs from the lock that was refused above.
    tarvik_test::WriteFile(Lock / al::kCacheLockOwnerName, al::CacheLockOwnerText(Child, al::CurrentBootId(), Now));
    ASSERT_TRUE(al::DeleteAssetAndLODCaches(Model, Removed, &Error)) << Error;
    EXPECT_EQ(Removed, 2u);
    EXPECT_FALSE(fs::exists(Model));
    EXPECT_FALSE(fs::exists(Older));
}

TEST_F(cleanup, DeletionRefusesWhatIsNotAFile)
{
    fs::create_directories(RootA);
    EXPECT_FALSE(al::DeleteAssetAndLODCaches(RootA / "missing.glb", Removed, &Error));
    // A missing file is reported in the system's own words, unlike the directory below, which gets
    // the library's message.
    EXPECT_EQ(Error, std::strerror(ENOENT));
    EXPECT_FALSE(al::DeleteAssetAndLODCaches(RootA, Removed, &Error));
    EXPECT_EQ(Error, "asset is not a regular file");
    EXPECT_TRUE(fs::is_directory(RootA));
    EXPECT_EQ(Removed, 0u);
}

TEST_F(cleanup, SymlinkedModelLosesTheLinkAndTheCachesButNotTheTarget)
{
    const fs::path Target = ModelWithCache("rootA/tank.glb");
    const fs::path Link = RootB / "link.glb";
    fs::create_directories(RootB);
    fs::create_symlink(Target, Link);
    // Link and target share one cache directory, so deleting through the link finds the target's
    // cache.
    ASSERT_EQ(CacheDirectory(Link), CacheDirectory(Target));

    ASSERT_TRUE(al::DeleteAssetAndLODCaches(Link, Removed, &Error)) << Error;
    EXPECT_EQ(Removed, 1u);
    // symlink_status looks at the link itself. Following it would report on the target, which
    // still exists, or miss a link left dangling.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Link)));
    EXPECT_TRUE(fs::is_regular_file(Target));
    EXPECT_FALSE(fs::exists(CacheDirectory(Target)));
}

} // namespace
