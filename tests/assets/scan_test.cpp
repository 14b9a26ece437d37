// The catalogue scan over real directory trees: which files become records, under which root,
// with which names, categories, metadata and LOD state, reported how and in which order.
// The scan never parses a model, so the .glb files here hold a few arbitrary bytes.
#include <cstdint>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "temp_dir.h"

namespace fs = std::filesystem;
namespace al = tarvik::asset_library;
using nlohmann::json;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

namespace {

// A private tree and cache folder per test.
class scan : public testing::Test
{
protected:
    fs::path Path(const std::string& Relative) const { return fs::path(Dir.Path()) / Relative; }

    // Creates the file and its folders; the content differs per file so keys differ too.
    fs::path Put(const std::string& Relative, const std::string& Content = "")
    {
        // Empty content stands for the default text, so Put cannot create an empty file; the LOD
        // test calls WriteFile directly for that. A path such as "S.json/keep" makes S.json a
        // folder, which some tests use on purpose.
        const fs::path File = Path(Relative);
        fs::create_directories(File.parent_path());
        WriteFile(File.string(), Content.empty() ? "glb:" + Relative : Content);
        return File;
    }

    std::vector<al::AssetRecord> ScanRoots(const std::vector<fs::path>& Roots, std::string* Error = nullptr)
    {
        al::AssetIndex Index;
        // Has to be EXPECT: the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(Index.Scan(Roots, Error));
        return Index.Records();
    }

    al::AssetRecord ScanOne(const std::string& Root = "root")
    {
        const auto Records = ScanRoots({Path(Root)});
        EXPECT_EQ(Records.size(), 1u);
        // front() on an empty vector is undefined, so a scan that found nothing returns a default
        // record. The EXPECT above has already failed the test by then.
        return Records.empty() ? al::AssetRecord{} : Records.front();
    }

    // Must stay above Cache, whose initialiser reads Dir.Path().
    TempDir Dir{"tarvik-scan"};
    // Moves the cache paths derived during the test into the temporary folder. The LOD test writes
    // into its cache folder and deletes it with remove_all, which must not happen in the user's
    // real cache.
    ScopedEnv Cache{"XDG_CACHE_HOME", Dir.Path() + "/cache"};
};

// Keeps the order of the records, so comparing the result checks the catalogue order as well as
// the selection.
std::vector<std::string> Relatives(const std::vector<al::AssetRecord>& Records)
{
    std::vector<std::string> Out;
    for (const auto& Record : Records)
        Out.push_back(Record.relativePath);
    return Out;
}

// Paths and keys are derived from the resolved file and not from the spelling passed to Scan. The
// expected values are therefore computed from Canonical; a temporary folder reached through a link
// would otherwise give other keys.
TEST_F(scan, RecordHoldsCanonicalPathKeysAndCachePaths)
{
    const fs::path File = Put("root/ships/war_bird-red.glb", "twelve bytes");
    const al::AssetRecord Record = ScanOne();
    const fs::path Canonical = fs::canonical(File);
    EXPECT_EQ(Record.path, Canonical);
    EXPECT_EQ(Record.root, fs::canonical(Path("root")));
    EXPECT_EQ(Record.relativePath, "ships/war_bird-red.glb");
    EXPECT_EQ(Record.name, "war bird red");
    EXPECT_EQ(Record.category, "creatures");
    EXPECT_EQ(Record.metadata.name, "war bird red");
    // The content "twelve bytes" is twelve characters long.
    EXPECT_EQ(Record.fileSize, 12u);
    EXPECT_EQ(Record.modified, fs::last_write_time(Canonical));
    EXPECT_EQ(Record.cacheKey, al::ComputeAssetCacheKey(Canonical, al::kAssetLibraryRendererVersion));
    EXPECT_EQ(Record.thumbnailPath, al::ThumbnailPathForAsset(Canonical, Record.cacheKey));
    EXPECT_EQ(Record.lodCacheKey, al::ComputeAssetLODCacheKey(Canonical, al::kAssetLODProfileVersion));
    EXPECT_EQ(Record.lodManifestPath, al::AssetLODManifestPathForAsset(Canonical, Record.lodCacheKey));
    // No LOD manifest exists for this file, so the status is empty. The statistics stay invalid
    // because they would need the model to be parsed.
    EXPECT_EQ(Record.lod.status, "");
    EXPECT_FALSE(Record.stats.valid);
    // The default of an untouched record differs from the scan's own fallback, which is "misc".
    EXPECT_EQ(al::AssetRecord{}.category, "Uncategorized");
}

// A model below two roots belongs to the root that was given first. With inner first, b.glb is
// recorded there as "b.glb" and skipped when outer is walked; with outer first it becomes
// "inner/b.glb" and inner adds nothing.
TEST_F(scan, NestedRootsRecordEachModelOnceUnderTheFirstRoot)
{
    Put("outer/a.glb");
    Put("outer/inner/b.glb");
    const fs::path Outer = fs::canonical(Path("outer"));
    const fs::path Inner = fs::canonical(Path("outer/inner"));

    al::AssetIndex Index;
    EXPECT_TRUE(Index.Scan({Path("outer/inner"), Path("outer")}));
    ASSERT_EQ(Index.Records().size(), 2u);
    // Roots keep the order in which they were given, in resolved form; the records are sorted by
    // name whatever their root.
    EXPECT_EQ(Index.Roots(), (std::vector<fs::path>{Inner, Outer}));
    EXPECT_EQ(Index.Records()[0].root, Outer);
    EXPECT_EQ(Index.Records()[0].relativePath, "a.glb");
    EXPECT_EQ(Index.Records()[1].root, Inner);
    EXPECT_EQ(Index.Records()[1].relativePath, "b.glb");

    // Scans again with the same index, so this also shows that a new scan replaces the earlier
    // records.
    EXPECT_TRUE(Index.Scan({Path("outer"), Path("outer/inner")}));
    EXPECT_EQ(Relatives(Index.Records()), (std::vector<std::string>{"a.glb", "inner/b.glb"}));
    for (const auto& Record : Index.Records())
        EXPECT_EQ(Record.root, Outer);
}

// "root/./sub/.." resolves to root because sub exists, and "root/" is the same folder, so three
// spellings leave one root. The empty path is dropped without an error.
TEST_F(scan, OneRootInTwoSpellingsIsWalkedOnce)
{
    Put("root/sub/m.glb");
    al::AssetIndex Index;
    EXPECT_TRUE(Index.Scan({Path("root"), Path("root/./sub/.."), fs::path(), Path("root/")}));
    EXPECT_EQ(Index.Roots(), (std::vector<fs::path>{fs::canonical(Path("root"))}));
    EXPECT_EQ(Index.Records().size(), 1u);
}

TEST_F(scan, SymlinksCountByTheirTargets)
{
    Put("root/ship.glb");
    // A relative link target is resolved from the link's own folder, so this points at
    // root/ship.glb.
    fs::create_symlink("ship.glb", Path("root/alias.glb"));
    Put("elsewhere/outside.glb");
    fs::create_symlink(Path("elsewhere/outside.glb"), Path("root/linked.glb"));
    Put("folder/hidden.glb");
    // Folder links are not entered, which also keeps a link to a parent folder from sending the
    // walk round in circles.
    fs::create_symlink(Path("folder"), Path("root/folder-link"));
    fs::create_directories(Path("root/real.glb.d"));
    // The link's name ends in .glb but its target is a folder, so the name alone must not make it
    // a model.
    fs::create_symlink(Path("root/real.glb.d"), Path("root/dir-link.glb"));
    // A link without a target must be passed over and must not fail the scan.
    fs::create_symlink(Path("missing.glb"), Path("root/broken.glb"));

    const auto Records = ScanRoots({Path("root")});
    ASSERT_EQ(Records.size(), 2u) << "alias.glb and ship.glb are one model; folder links are not walked";
    EXPECT_EQ(Records[0].path, fs::canonical(Path("elsewhere/outside.glb")));
    // The relative path is taken from the resolved file, so a model reached through a link can
    // climb out of its root with "..". Code that joins root and relativePath has to allow for
    // that.
    EXPECT_EQ(Records[0].relativePath, "../elsewhere/outside.glb");
    EXPECT_EQ(Records[0].name, "outside");
    EXPECT_EQ(Records[1].path, fs::canonical(Path("root/ship.glb")));
    // The record is named after the target, not after the link: "ship" and not "alias".
    EXPECT_EQ(Records[1].name, "ship");
}

// The last extension decides, in any case, so "Model.GLB" counts and "model.glb.bak" does not, nor
// does a file called just "glb". A folder named x.glb is no model, yet it is walked like other
// folders.
TEST_F(scan, OnlyRegularFilesWithAGLBExtensionAreModels)
{
    Put("root/Model.GLB");
    Put("root/model.glb.bak");
    Put("root/model.gltf");
    Put("root/glb");
    fs::create_directories(Path("root/x.glb"));
    Put("root/x.glb/inside.glb");
    const auto Records = ScanRoots({Path("root")});
    // "inside" comes before "model" because records are sorted by display name and not by path.
    EXPECT_EQ(Relatives(Records), (std::vector<std::string>{"x.glb/inside.glb", "Model.GLB"}));
}

// Each '_' or '-' becomes one space with no trimming or merging, so "__" gives two spaces and an
// existing double space stays. Only the last extension goes, so "a.b.glb" gives "a.b". A name that
// starts with its only dot has no extension, which leaves ".glb" whole, and "dir/" has no file
// name at all.
TEST_F(scan, DisplayNamesReplaceSeparatorsOnly)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"war_bird-red.glb", "war bird red"}, {"__.glb", "  "},
        {"Big  Ship.glb", "Big  Ship"},       {"dir/a.b.glb", "a.b"},
        {".glb", ".glb"},                     {"dir/", ""},
    };
    for (const auto& [File, Name] : Cases)
        EXPECT_EQ(al::DisplayNameForAsset(File), Name) << File;
    Put("root/__.glb");
    // The scan must keep a name made of spaces as it is and not treat it as missing.
    EXPECT_EQ(ScanOne().name, "  ");
}

// Matching uses the stem as spelt, so separators matter: "StarFighter" is a spacecraft but
// "Star_Fighter" an aircraft, and "forest lord" is a character but "forest-lord" is misc. The
// display name, where '-' has become a space, would therefore give other results. When several
// words match, one category wins: "Dragon_Gate" is architecture although "red dragon" is a
// creature. The folder name plays no part.
TEST_F(scan, CategoryComesFromTheFileStemAlone)
{
    const std::pair<const char*, const char*> Cases[] = {
        {"StarFighter.glb", "spacecraft"},
        {"Star_Fighter.glb", "aircraft"},
        {"golden_gun.glb", "weapons"},
        {"chair.glb", "misc"},
        {"dragons/chair.glb", "misc"},
        {"my nightfall interceptor.glb", "spacecraft"},
        {"nightfall-interceptor.glb", "aircraft"},
        {"gunship.glb", "aircraft"},
        {"Dragon_Gate.glb", "architecture"},
        {"red dragon.glb", "creatures"},
        {"golden.glb", "props"},
        {"p-51.glb", "aircraft"},
        {"buggy.glb", "vehicles"},
        {"toadstool.glb", "nature"},
        {"forest lord.glb", "characters"},
        {"forest-lord.glb", "misc"},
        {"hg.glb", "props"},
        {"sword.glb.glb", "weapons"},
    };
    for (const auto& [File, Category] : Cases)
        EXPECT_EQ(al::InferAssetCategory(File), Category) << File;
    Put("root/dragons/chair.glb");
    EXPECT_EQ(ScanOne().category, "misc");
}

// For d/S.glb the order is d/S.json, d/metadata/S.json, d/metadata.json, and the first that parses
// is used alone. Broken JSON moves on to the next. A file holding "[1]" does parse, so it ends the
// search although it supplies nothing, and the shared file is not read. Text after a complete
// object does no harm.
TEST_F(scan, SidecarsApplyTheFirstThatParses)
{
    struct Case
    {
        const char* Label;
        std::vector<std::pair<const char*, const char*>> Files; // below root/d
        const char* Creator;
    };
    const Case Cases[] = {
        {"own sidecar first", {{"S.json", R"({"creator":"own"})"}, {"metadata.json", R"({"creator":"shared"})"}}, "own"},
        {"invalid own falls through",
         {{"S.json", "{broken"}, {"metadata.json", R"({"creator":"shared"})"}},
         "shared"},
        {"metadata folder second",
         {{"metadata/S.json", R"({"creator":"folder"})"}, {"metadata.json", R"({"creator":"shared"})"}},
         "folder"},
        {"shared last", {{"metadata.json", R"({"creator":"shared"})"}}, "shared"},
        {"parsed non-object ends the search", {{"S.json", "[1]"}, {"metadata.json", R"({"creator":"x"})"}}, ""},
        {"a folder named like a sidecar is passed over",
         {{"S.json/keep", "x"}, {"metadata.json", R"({"creator":"shared"})"}},
         "shared"},
        {"trailing text after the object is ignored", {{"S.json", R"({"creator":"own"} trailing)"}}, "own"},
    };
    for (const Case& C : Cases) {
        // Each row starts from an empty tree, as a sidecar left by an earlier row could be found
        // before the one under test.
        fs::remove_all(Path("root"));
        Put("root/d/S.glb");
        for (const auto& [File, Content] : C.Files)
            Put(std::string("root/d/") + File, Content);
        EXPECT_EQ(ScanOne().metadata.creator, C.Creator) << C.Label;
    }
}

// An empty name in the metadata does not blank the record, which keeps "S" from the file stem. The
// category is taken over with its capital, unlike an override in OrganizeRootGLBs. The number
// among the tags is dropped, and the numeric notes count as absent.
TEST_F(scan, MetadataDecidesNameCategoryAndTags)
{
    Put("root/S.glb");
    Put("root/S.json", R"({"name":"","category":"Vehicles","tags":["fast",7,"red"],"notes":3})");
    al::AssetRecord Record = ScanOne();
    EXPECT_EQ(Record.name, "S") << "an empty name empties the metadata field only";
    EXPECT_EQ(Record.metadata.name, "");
    EXPECT_EQ(Record.category, "Vehicles");
    EXPECT_EQ(Record.tags, (std::vector<std::string>{"fast", "red"}));
    EXPECT_EQ(Record.metadata.notes, "");
}

// The two spellings of a key have different force. The snake_case one replaces the value whenever
// it is a string, even an empty one; the camelCase one only fills a field that is empty at that
// point. In the first row source_url turns "old" into "", and sourceUrl then fills in "camel". In
// the third row the field still holds "old", so sourceUrl has no effect.
TEST_F(scan, ApplyMetadataMergesMemberByMember)
{
    struct Case
    {
        const char* Label;
        const char* Json;
        const char* SourceUrl;
        const char* DownloadDate;
        std::vector<std::string> Tags;
    };
    // Starting from sourceUrl "old", downloadDate "d0" and tags {"keep"}.
    const Case Cases[] = {
        {"snake empty, camel set", R"({"source_url":"","sourceUrl":"camel"})", "camel", "d0", {"keep"}},
        {"both set: snake wins", R"({"source_url":"snake","sourceUrl":"camel"})", "snake", "d0", {"keep"}},
        {"camel never replaces a value", R"({"sourceUrl":"camel","downloadDate":"d1"})", "old", "d0", {"keep"}},
        {"snake date replaces", R"({"download_date":"2024-01-02"})", "old", "2024-01-02", {"keep"}},
        {"wrong types count as absent", R"({"source_url":5,"download_date":null,"tags":"x"})", "old", "d0", {"keep"}},
        {"empty tag array keeps", R"({"tags":[]})", "old", "d0", {"keep"}},
        {"string and number", R"({"tags":["one",2]})", "old", "d0", {"one"}},
        {"not an object", R"(["source_url"])", "old", "d0", {"keep"}},
    };
    for (const Case& C : Cases) {
        // A fresh record for each row, so that no merge builds on the one before.
        al::AssetMetadata Metadata;
        Metadata.sourceUrl = "old";
        Metadata.downloadDate = "d0";
        Metadata.tags = {"keep"};
        al::ApplyMetadata(json::parse(C.Json), Metadata);
        EXPECT_EQ(Metadata.sourceUrl, C.SourceUrl) << C.Label;
        EXPECT_EQ(Metadata.downloadDate, C.DownloadDate) << C.Label;
        EXPECT_EQ(Metadata.tags, C.Tags) << C.Label;
    }
    EXPECT_EQ(al::JsonString(json::parse(R"({"k":"v"})"), "k", "f"), "v");
    // A member of the wrong type gives the fallback, and so does a value that is not an object.
    EXPECT_EQ(al::JsonString(json::parse(R"({"k":1})"), "k", "f"), "f");
    EXPECT_EQ(al::JsonString(json::parse(R"(["k"])"), "k", "f"), "f");
}

// The manifest is applied over the sidecar: CC0 replaces "sidecar" and "Fancy" replaces "Side",
// while the creator stays because the manifest has none. Asset paths are relative to the
// manifest's own folder. The first entry with a matching path counts, so "Late" is never used, and
// the string entry for another file does not stop the search.
TEST_F(scan, NearestPackManifestAddsGeneralAndPerModelMetadata)
{
    Put("root/pack/models/ships/x.glb");
    Put("root/pack/models/ships/x.json", R"({"license":"sidecar","creator":"maker","name":"Side"})");
    Put("root/pack/manifest.json", R"({"metadata":{"license":"CC0"},
        "assets":["other.glb",{"path":"models/ships/x.glb","name":"Fancy"},{"path":"models/ships/x.glb","name":"Late"}]})");
    Put("root/manifest.json", R"({"metadata":{"notes":"farther"}})");
    const al::AssetRecord Record = ScanOne();
    EXPECT_EQ(Record.name, "Fancy");
    EXPECT_EQ(Record.metadata.license, "CC0");
    EXPECT_EQ(Record.metadata.creator, "maker");
    EXPECT_EQ(Record.metadata.notes, "") << "only the nearest manifest is read";
}

TEST_F(scan, PackManifestLookupStopsWhereItShould)
{
    struct Case
    {
        const char* Label;
        std::vector<std::pair<const char*, const char*>> Files;
        const char* Model;
        const char* License;
        const char* Name;
    };
    // In the first row the string "m.glb" already matches the model, so the object after it, with
    // its name, is never reached. For root/a/b/m.glb the lookup climbs two folders and includes
    // the root, but it does not go above it. A manifest.json that is broken or is a folder still
    // counts as the nearest one and hides those farther up.
    const Case Cases[] = {
        {"a string entry ends the walk unapplied",
         {{"root/p/manifest.json", R"({"assets":["m.glb",{"path":"m.glb","name":"N"}]})"}},
         "root/p/m.glb", "", "m"},
        {"an unreadable nearer manifest hides a farther one",
         {{"root/p/manifest.json", "{"}, {"root/manifest.json", R"({"metadata":{"license":"L"}})"}},
         "root/p/m.glb", "", "m"},
        {"the root's own manifest counts",
         {{"root/manifest.json", R"({"metadata":{"license":"L"}})"}}, "root/a/b/m.glb", "L", "m"},
        {"a manifest above the root does not",
         {{"manifest.json", R"({"metadata":{"license":"L"}})"}}, "root/m.glb", "", "m"},
        {"metadata of the wrong type is passed over",
         {{"root/manifest.json", R"({"metadata":"x","assets":{"path":"m.glb"}})"}}, "root/m.glb", "", "m"},
        {"a folder named manifest.json ends the lookup",
         {{"root/p/manifest.json/x", "1"}, {"root/manifest.json", R"({"metadata":{"license":"L"}})"}},
         "root/p/m.glb", "", "m"},
    };
    for (const Case& C : Cases) {
        fs::remove_all(Path("root"));
        // One row puts a manifest beside the root, where removing root does not reach it.
        // fs::remove returns false on a missing file, so the other rows are not disturbed.
        fs::remove(Path("manifest.json"));
        Put(C.Model);
        for (const auto& [File, Content] : C.Files)
            Put(File, Content);
        const al::AssetRecord Record = ScanOne();
        EXPECT_EQ(Record.metadata.license, C.License) << C.Label;
        EXPECT_EQ(Record.name, C.Name) << C.Label;
    }
}

TEST_F(scan, PackManifestLookupExaminesAtMost32Directories)
{
    // A model reached through a link lies outside its root, so the root is never met on the way
    // up. The model's own folder is the first examined; far/d is the 32nd, far the 33rd.
    std::string Deep = "far";
    // Adds 32 levels, so the model lies in far/d/.../d. A folder with k levels of d is number 33 -
    // k on the way up: 32 levels give the first, one level the 32nd, and far itself the 33rd.
    for (int Level = 0; Level < 32; ++Level)
        Deep += "/d";
    Put(Deep + "/m.glb");
    fs::create_directories(Path("root"));
    fs::create_symlink(Path(Deep + "/m.glb"), Path("root/m.glb"));
    Put("far/manifest.json", R"({"metadata":{"license":"33rd"}})");
    // The only manifest on the way lies one folder too far, so the lookup must give up before it.
    // Adding one a single level lower makes it succeed.
    EXPECT_EQ(ScanOne().metadata.license, "");
    Put("far/d/manifest.json", R"({"metadata":{"license":"32nd"}})");
    EXPECT_EQ(ScanOne().metadata.license, "32nd");
}

// Opening a FIFO for reading blocks until a writer comes; no file named like a model, a
// sidecar or a manifest may make the scan wait for one.
TEST_F(scan, FifosNeverStallTheScan)
{
    Put("root/p/m.glb");
    Put("root/manifest.json", R"({"metadata":{"license":"L"}})");
    // mkfifo puts a pipe in each place where the scan might open a file. If it did open one, the
    // test would hang instead of failing. f.glb must not become a model either, since ScanOne
    // expects exactly one record.
    for (const char* Fifo : {"root/p/m.json", "root/p/metadata.json", "root/p/manifest.json", "root/p/f.glb"})
        ASSERT_EQ(::mkfifo(Path(Fifo).c_str(), 0600), 0) << Fifo;
    const al::AssetRecord Record = ScanOne();
    EXPECT_EQ(Record.relativePath, "p/m.glb");
    EXPECT_EQ(Record.metadata.license, "") << "a manifest.json that is no file ends the lookup";
}

// LOD manifests written by hand where the LOD cache would keep them.
TEST_F(scan, LODStateFollowsTheManifestOnDisk)
{
    // The key and the cache paths depend on the resolved path, so the file is resolved first.
    // Otherwise the manifest could be written where the scan does not look.
    const fs::path File = fs::canonical(Put("root/m.glb"));
    const std::string Key = al::ComputeAssetLODCacheKey(File, al::kAssetLODProfileVersion);
    const fs::path Manifest = al::AssetLODManifestPathForAsset(File, Key);
    const fs::path Data = al::AssetLODDataPathForAsset(File, Key);

    // Lists the levels from 6 downwards: the first element is level 6 with 700 triangles, the
    // seventh is level 0 with 100. The reversed order shows that a reader must go by the "level"
    // member and not by position. Last gives the status of the final element, which is level 0
    // when Count is 7.
    auto Levels = [](int Count, const char* Status, const char* Last) {
        json List = json::array();
        for (int Level = 0; Level < Count; ++Level)
            List.push_back({{"level", 6 - Level}, {"triangles", 100 * (7 - Level)},
                            {"status", Level == Count - 1 ? Last : Status}});
        return List;
    };
    auto Document = [&](json LevelList) {
        return json{{"schema_version", 2}, {"cache_key", Key}, {"profile", {{"version", "tarvik-default-lod-v2"}}},
                    {"levels", std::move(LevelList)}};
    };
    struct Case
    {
        const char* Label;
        json Manifest; // null: no file
        bool DataFile;
        const char* Status;
        bool Valid;
    };
    json Schema1 = Document(Levels(7, "ready", "ready"));
    Schema1["schema_version"] = 1;
    json OtherKey = Document(Levels(7, "ready", "ready"));
    OtherKey["cache_key"] = "0000000000000000";
    // Builds the document with a null "levels" and then erases it, so the member is absent and not
    // merely null.
    json NoLevels = Document(json());
    NoLevels.erase("levels");
    json LevelsObject = Document(json::object());
    json NoProfile = Document(Levels(7, "ready", "ready"));
    NoProfile.erase("profile");
    json OutOfRange = Document(Levels(7, "ready", "ready"));
    // Levels run from 0 to 6, so 7 is the first number out of range.
    OutOfRange["levels"][0]["level"] = 7;
    json Unnumbered = Document(Levels(7, "ready", "ready"));
    Unnumbered["levels"][1].erase("level");
    json WrongTriangles = Document(Levels(7, "ready", "ready"));
    WrongTriangles["levels"][2]["triangles"] = "500";
    json WrongLevelType = Document(Levels(7, "ready", "ready"));
    // Written as 2.0, so it is still a floating-point value when the manifest is read back, and
    // this is not accepted as a level number.
    WrongLevelType["levels"][2]["level"] = 2.0;
    json LevelNotObject = Document(Levels(7, "ready", "ready"));
    LevelNotObject["levels"][3] = 3;
    json ProfileArray = Document(Levels(7, "ready", "ready"));
    ProfileArray["profile"] = json::array();
    json SchemaText = Document(Levels(7, "ready", "ready"));
    SchemaText["schema_version"] = "2";
    json StatusNumber = Document(Levels(7, "ready", "ready"));
    StatusNumber["levels"][4]["status"] = 1;

    // There are two kinds of trouble. A manifest of the right types that is incomplete gets a
    // status: six levels, a missing one or an absent lod.bin give "stale", a failed level gives
    // "failed". A member of the wrong type makes the whole manifest count as absent, with an empty
    // status, as do another schema version and another key. A missing profile is accepted, but one
    // that is an array is not.
    const Case Cases[] = {
        {"no manifest", json(), false, "", false},
        {"schema 1", Schema1, true, "", false},
        {"another key", OtherKey, true, "", false},
        {"seven ready with lod.bin", Document(Levels(7, "ready", "ready")), true, "ready", true},
        {"seven ready without lod.bin", Document(Levels(7, "ready", "ready")), false, "stale", false},
        {"six elements", Document(Levels(6, "ready", "ready")), true, "stale", false},
        {"one failed", Document(Levels(7, "ready", "failed")), true, "failed", false},
        {"one missing", Document(Levels(7, "ready", "missing")), true, "stale", false},
        {"no levels member", NoLevels, true, "stale", false},
        {"levels as an object", LevelsObject, true, "manifest", false},
        {"no profile", NoProfile, true, "ready", true},
        {"level 7", OutOfRange, true, "stale", false},
        {"a level without a number", Unnumbered, true, "stale", false},
        {"triangles as text: unusable", WrongTriangles, true, "", false},
        {"level as a float: unusable", WrongLevelType, true, "", false},
        {"level element not an object: unusable", LevelNotObject, true, "", false},
        {"profile as an array: unusable", ProfileArray, true, "", false},
        {"schema as text: unusable", SchemaText, true, "", false},
        {"status as a number: unusable", StatusNumber, true, "", false},
        {"not an object", json::array({1, 2}), true, "", false},
    };
    for (const Case& C : Cases) {
        // Clears the manifest's folder before each row. The row without lod.bin follows one that
        // has it, and a file left over would make it "ready".
        fs::remove_all(Manifest.parent_path());
        if (!C.Manifest.is_null()) {
            fs::create_directories(Manifest.parent_path());
            WriteFile(Manifest.string(), C.Manifest.dump(2));
        }
        if (C.DataFile)
            WriteFile(Data.string(), "");
        const al::AssetLODInfo Info = ScanOne().lod;
        EXPECT_EQ(Info.status, C.Status) << C.Label;
        EXPECT_EQ(Info.cacheValid, C.Valid) << C.Label;
        EXPECT_FALSE(Info.generating) << C.Label;
        if (std::string(C.Status).empty()) {
            // Level 6 is the first element listed, so it is the first count a reader would store.
            // In the row with text for triangles the fault is in the third element; a reader that
            // filled the record as it went would leave 700 here.
            EXPECT_EQ(Info.triangles[6], 0u) << C.Label << ": an unusable manifest leaves nothing behind";
        }
    }

    // The counts and flags of a ready cache, levels listed from 6 down to 0.
    fs::create_directories(Manifest.parent_path());
    // The seven levels have the last one, level 0, marked as failed. Its triangle count is still
    // expected, but it is not available.
    WriteFile(Manifest.string(), Document(Levels(7, "ready", "failed")).dump());
    WriteFile(Data.string(), "");
    const al::AssetLODInfo Info = ScanOne().lod;
    EXPECT_EQ(Info.profile, "tarvik-default-lod-v2");
    for (int Level = 0; Level < 7; ++Level) {
        // Level 0 has 100 triangles and level 6 has 700, each stored under its own number although
        // the file lists them in reverse.
        EXPECT_EQ(Info.triangles[Level], 100u * (Level + 1)) << Level;
        EXPECT_EQ(Info.available[Level], Level != 0) << Level;
    }
}

// Progress counts directory entries, folders included, and not models. With 131 entries there are
// calls at 64 and 128 and a final one with the totals.
TEST_F(scan, ProgressEvery64EntriesAndOnceAtTheEnd)
{
    for (int Index = 0; Index < 100; ++Index)
        Put("root/sub/f" + std::to_string(Index) + (Index % 4 == 0 ? ".glb" : ".txt"));
    for (int Index = 0; Index < 29; ++Index)
        Put("root/other/g" + std::to_string(Index) + ".bin");
    // 100 + 29 files and two folders: 131 entries, 25 models.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> Calls;
    al::AssetIndex Index;
    EXPECT_TRUE(Index.Scan({Path("root")}, nullptr,
                           [&](std::uint64_t Entries, std::uint64_t Found) { Calls.emplace_back(Entries, Found); }));
    // Has to be an ASSERT because the lines below index the three calls.
    ASSERT_EQ(Calls.size(), 3u);
    EXPECT_EQ(Calls[0].first, 64u);
    EXPECT_EQ(Calls[1].first, 128u);
    // How many models are found by entry 64 depends on the order in which the file system lists
    // files, so only the direction can be checked.
    EXPECT_LE(Calls[0].second, Calls[1].second);
    EXPECT_EQ(Calls[2], (std::pair<std::uint64_t, std::uint64_t>{131, 25}));
}

// A root that is missing, is a file or is empty is skipped without failing the scan. The very
// first scan already shows this, because root does not exist yet at that point.
TEST_F(scan, NoUsableRootLeavesAnEmptyIndex)
{
    Put("file.glb");
    al::AssetIndex Index;
    ASSERT_TRUE(Index.Scan({Path("root")})); // an earlier scan's results must go
    Put("root/m.glb");
    ASSERT_TRUE(Index.Scan({Path("root")}));
    ASSERT_EQ(Index.Records().size(), 1u);

    std::vector<std::pair<std::uint64_t, std::uint64_t>> Calls;
    std::string Error = "untouched";
    EXPECT_TRUE(Index.Scan({Path("missing"), Path("file.glb"), fs::path()}, &Error,
                           [&](std::uint64_t Entries, std::uint64_t Found) { Calls.emplace_back(Entries, Found); }));
    EXPECT_TRUE(Index.Records().empty());
    EXPECT_TRUE(Index.Roots().empty());
    // The final progress call comes even when nothing was walked, so a caller can rely on it as
    // the end signal.
    EXPECT_EQ(Calls, (std::vector<std::pair<std::uint64_t, std::uint64_t>>{{0, 0}}));
    // Unusable roots are not reported through the error text either; a caller has to compare
    // Roots() with what it passed.
    EXPECT_EQ(Error, "untouched");
}

// The key is the lower-cased display name. "_zeta" shows as " zeta", and a space sorts before
// letters; named.glb sorts as "aaa" through its sidecar; "alph" comes before the longer "alpha".
// The two alphas are equal once lower-cased, so the path decides and a/ precedes b/. The name in
// bytes above 127 has to be compared as unsigned, since signed bytes would put it first.
TEST_F(scan, CatalogueOrderIsLowerCasedNameThenPath)
{
    Put("root/b/Alpha.glb");
    Put("root/a/alpha.glb");
    Put("root/beta.glb");
    Put("root/Alph.glb");
    Put("root/_zeta.glb");
    Put("root/\xC3\xA9t\xC3\xA9.glb"); // été: bytes above 127 sort after ASCII
    Put("root/Zed.glb");
    Put("root/named.glb");
    Put("root/named.json", R"({"name":"AAA"})");
    const auto Records = ScanRoots({Path("root")});
    EXPECT_EQ(Relatives(Records),
              (std::vector<std::string>{"_zeta.glb", "named.glb", "Alph.glb", "a/alpha.glb", "b/Alpha.glb",
                                        "beta.glb", "Zed.glb", "\xC3\xA9t\xC3\xA9.glb"}));
}

} // namespace
