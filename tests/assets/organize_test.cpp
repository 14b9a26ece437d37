// Organising loose models into a pack, on real files: the plan, the refusals that must come
// before anything moves, the manifest a run leaves, a move across file systems and a run that
// fails halfway.
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "assets/asset_library.h"
#include "assets/asset_library_internal.h"
#include "temp_dir.h"

namespace {

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;
using nlohmann::json;

// Every file and directory below Root with its content, for "nothing changed" checks.
std::set<std::string> Snapshot(const fs::path& Root)
{
    // A std::set is used because the directory iterator gives no fixed order; two snapshots are
    // equal exactly when they hold the same items.
    std::set<std::string> Items;
    for (const fs::directory_entry& Entry : fs::recursive_directory_iterator(Root)) {
        std::string Item = Entry.path().lexically_relative(Root).generic_string();
        // is_regular_file() follows links, so the second test keeps a linked file's content out. A
        // plain file becomes path=content, such as "loose/rock.glb=glb:rock.glb", and one changed
        // byte makes the sets differ. Folders and links appear by path alone.
        if (Entry.is_regular_file() && !Entry.is_symlink())
            Item += "=" + tarvik_test::ReadFile(Entry.path());
        Items.insert(Item);
    }
    return Items;
}

// Gives each test a fresh source folder and a pack path that does not exist yet. Tests fill the
// source with AddModel, call OrganizeRootGLBs with the shared Result and Error, then look at the
// disk and at ReadManifest().
class organize : public ::testing::Test
{
protected:
    // Creates the source folder and nothing of the pack, so a test can tell by fs::exists(Pack)
    // whether a call made anything there.
    void SetUp() override { fs::create_directories(Source); }

    // A loose model whose content is its own name, so moved files can be told apart.
    void AddModel(const std::string& Name) { tarvik_test::WriteFile(Source / Name, "glb:" + Name); }

    // json::parse throws on text that is not JSON, so a damaged manifest fails the test instead of
    // giving an empty value to compare.
    json ReadManifest() const { return json::parse(tarvik_test::ReadFile(Pack / "manifest.json")); }

    // Must stay above Source and Pack: members are initialised in declaration order, and both
    // paths are built from Temp.Path().
    tarvik_test::TempDir Temp{"tarvik-organize"};
    const fs::path Source = fs::path(Temp.Path()) / "loose";
    // The parent "out" does not exist either, so a real run has to create more than one missing
    // level.
    const fs::path Pack = fs::path(Temp.Path()) / "out" / "pack";
    // Shared by the calls within one test. Several tests call more than once and check
    // entries.size() after each, so they also rely on a call replacing the old plan instead of
    // adding to it.
    al::AssetOrganizationResult Result;
    std::string Error;
};

TEST_F(organize, DryRunPlansEverythingAndTouchesNothing)
{
    AddModel("sword.glb");
    AddModel("battle_tank.GLB");
    AddModel("rock.glb");
    tarvik_test::WriteFile(Source / "notes.txt", "keep");
    fs::create_directories(Source / "sub");
    tarvik_test::WriteFile(Source / "sub" / "nested_sword.glb", "nested");
    // Taken over the whole temporary folder, so it would show a missing source file as well as a
    // folder created for the pack.
    const std::set<std::string> Before = Snapshot(Temp.Path());

    ASSERT_TRUE(al::OrganizeRootGLBs(Source, Pack, "my-pack", Result, true, &Error)) << Error;
    EXPECT_TRUE(Result.dryRun);
    EXPECT_EQ(Result.moved, 0u);
    // Has to be an ASSERT: the loop below indexes entries 0 to 2 and would read past the end of a
    // shorter vector.
    ASSERT_EQ(Result.entries.size(), 3u);
    const struct
    {
        const char* file;
        const char* name;
        const char* category;
    } Expected[] = {{"battle_tank.GLB", "battle tank", "vehicles"}, {"rock.glb", "rock", "misc"},
                    {"sword.glb", "sword", "weapons"}};
    for (std::size_t Index = 0; Index < 3; ++Index) {
        const al::AssetOrganizationEntry& Entry = Result.entries[Index];
        EXPECT_EQ(Entry.sourcePath, Source / Expected[Index].file);
        // The destination keeps the file name as it is, including the upper-case .GLB; the display
        // name drops the extension and turns the underscore into a space.
        EXPECT_EQ(Entry.destinationPath, Pack / "models" / Expected[Index].category / Expected[Index].file);
        EXPECT_EQ(Entry.name, Expected[Index].name);
        EXPECT_EQ(Entry.category, Expected[Index].category);
        // With no override, category and proposedCategory are equal. CategoryOverrideTable covers
        // the case where they part.
        EXPECT_EQ(Entry.proposedCategory, Expected[Index].category);
    }
    EXPECT_EQ(Snapshot(Temp.Path()), Before);
    EXPECT_FALSE(fs::exists(Pack));
}

TEST_F(organize, RunMovesModelsAndWritesTheManifest)
{
    AddModel("sword.glb");
    AddModel("battle_tank.glb");
    tarvik_test::WriteFile(Source / "notes.txt", "keep");
    // A model in a subfolder is not a loose model: axe.glb must still be there after the run.
    fs::create_directories(Source / "sub");
    tarvik_test::WriteFile(Source / "sub" / "axe.glb", "nested");

    ASSERT_TRUE(al::OrganizeRootGLBs(Source, Pack, "my-pack", Result, false, &Error)) << Error;
    // Two of the four files count as moved; the text file and the nested model do not.
    EXPECT_EQ(Result.moved, 2u);
    // Each model's content is its own original name, so this also catches two models that changed
    // places.
    EXPECT_EQ(tarvik_test::ReadFile(Pack / "models/weapons/sword.glb"), "glb:sword.glb");
    EXPECT_EQ(tarvik_test::ReadFile(Pack / "models/vehicles/battle_tank.glb"), "glb:battle_tank.glb");
    EXPECT_FALSE(fs::exists(Source / "sword.glb"));
    EXPECT_TRUE(fs::exists(Source / "notes.txt"));
    EXPECT_TRUE(fs::exists(Source / "sub" / "axe.glb"));
    // A successful run may not leave a manifest.json.tmp beside the finished manifest.
    EXPECT_FALSE(fs::exists(Pack / "manifest.json.tmp"));

    // nlohmann::json reads a braced list of pairs that start with a string as an object, and other
    // lists as arrays. The pairs below therefore become members, while {"imported", "vehicles"}
    // stays an array of two strings.
    const json Expected = {
        {"schema_version", 1},
        {"id", "my-pack"},
        {"name", "Tarvik Asset Library Import"},
        {"version", "1.0.0"},
        {"description", "Assets imported from a Tarvik root assets directory."},
        {"assets",
         {{{"path", "models/vehicles/battle_tank.glb"},
           {"name", "battle tank"},
           {"category", "vehicles"},
           {"tags", {"imported", "vehicles"}}},
          {{"path", "models/weapons/sword.glb"},
           {"name", "sword"},
           {"category", "weapons"},
           {"tags", {"imported", "weapons"}}}}},
        {"categories", {"vehicles", "weapons"}},
    };
    const std::string Text = tarvik_test::ReadFile(Pack / "manifest.json");
    // Compares text, not parsed values, so it also fixes the two-space indent, the final newline
    // and the key order. json keeps its keys sorted, so "assets" is written first whatever order
    // the literal above uses. The assets array keeps plan order, battle_tank before sword.
    EXPECT_EQ(Text, Expected.dump(2) + "\n");

    // The pack reads back through the public reader.
    al::AssetPackManifest Manifest;
    // Ties the writer to the reader: a path that the run writes but the loader refuses would fail
    // here.
    ASSERT_TRUE(al::LoadAssetPackManifest(Pack / "manifest.json", Manifest, &Error)) << Error;
    EXPECT_EQ(Manifest.assets,
              (std::vector<std::string>{"models/vehicles/battle_tank.glb", "models/weapons/sword.glb"}));
}

// Having no models is not an error. The dry run still creates nothing, while the real run creates
// the pack with a manifest whose "assets" is an empty array and not null.
TEST_F(organize, EmptySourceRootStillWritesANewManifest)
{
    ASSERT_TRUE(al::OrganizeRootGLBs(Source, Pack, "p", Result, true, &Error));
    EXPECT_FALSE(fs::exists(Pack));
    ASSERT_TRUE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error)) << Error;
    EXPECT_TRUE(Result.entries.empty());
    const json Manifest = ReadManifest();
    EXPECT_EQ(Manifest["assets"], json::array());
    EXPECT_EQ(Manifest["id"], "p");
}

// An override is trimmed and lower-cased, so " Vehicles " gives "vehicles"; the space inside "Big
// Rocks" survives. A blank override counts as none, and the inferred "weapons" is used. "." and
// ".." are refused even with spaces around them, as are both kinds of slash, because the category
// becomes one folder name below models.
TEST_F(organize, CategoryOverrideTable)
{
    AddModel("sword.glb");
    const struct
    {
        const char* text;
        const char* category; // nullptr: refused
    } Cases[] = {
        {" Vehicles ", "vehicles"}, {"Big Rocks", "big rocks"}, {"", "weapons"},   {"   ", "weapons"},
        {".", nullptr},             {" .. ", nullptr},          {"a/b", nullptr},  {"bad\\name", nullptr},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.text);
        al::AssetOrganizationOptions Options;
        // A dry run leaves sword.glb in place, so each row of the table plans the same single
        // model.
        Options.dryRun = true;
        Options.categoryOverride = Case.text;
        const bool Done = al::OrganizeRootGLBs(Source, Pack, "p", Result, Options, &Error);
        ASSERT_EQ(Done, Case.category != nullptr) << Error;
        if (!Done) {
            // The message quotes the override as it was given, before trimming: " .. " keeps its
            // spaces.
            EXPECT_EQ(Error, std::string("category override is not a safe path component: ") + Case.text);
            continue;
        }
        ASSERT_EQ(Result.entries.size(), 1u);
        EXPECT_EQ(Result.entries[0].category, Case.category);
        // An override changes the category and the destination folder, but proposedCategory still
        // tells what the file name alone suggested.
        EXPECT_EQ(Result.entries[0].proposedCategory, "weapons");
        EXPECT_EQ(Result.entries[0].destinationPath, Pack / "models" / Case.category / "sword.glb");
    }
    // The length limit lies between these two calls: 80 bytes pass and 81 are refused. The braces
    // fill dryRun and then categoryOverride by position, so reordering the members of the options
    // type would break this line.
    al::AssetOrganizationOptions Options{true, std::string(80, 'c')};
    EXPECT_TRUE(al::OrganizeRootGLBs(Source, Pack, "p", Result, Options, &Error)) << Error;
    Options.categoryOverride = std::string(81, 'c');
    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, Options, &Error));
    EXPECT_EQ(Error, "category override is not a safe path component: " + std::string(81, 'c'));
}

// Bad arguments must be refused with the same message in a dry run and in a real run, so that a
// dry run can be believed.
TEST_F(organize, InputChecks)
{
    AddModel("sword.glb");
    const std::set<std::string> Before = Snapshot(Temp.Path());
    // The loosely spelt row compares "loose/./" with "loose/x/../y". No folder x exists, so the
    // check has to normalise a path that is not on disk; it then sees "loose/y" below "loose". A
    // comparison of the raw text would miss it.
    const struct
    {
        const char* label;
        fs::path source, pack;
        std::string id, error;
    } Cases[] = {
        {"pack is source", Source, Source, "p", "pack output must not be inside the source root"},
        {"pack below source", Source, Source / "packs" / "p", "p", "pack output must not be inside the source root"},
        {"pack below source, spelt loosely", Source / "." / "", Source / "x" / ".." / "y", "p",
         "pack output must not be inside the source root"},
        {"unsafe id", Source, Pack, "a/b", "pack id is not safe: a/b"},
        {"dot id", Source, Pack, "..", "pack id is not safe: .."},
        {"missing source", Source / "none", Pack, "p", "source root is not a directory: " + (Source / "none").string()},
        {"file source", Source / "sword.glb", Pack, "p",
         "source root is not a directory: " + (Source / "sword.glb").string()},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.label);
        for (const bool DryRun : {true, false}) {
            EXPECT_FALSE(al::OrganizeRootGLBs(Case.source, Case.pack, Case.id, Result, DryRun, &Error));
            EXPECT_EQ(Error, Case.error);
        }
    }
    // One check after the loop is enough for all fourteen calls, since nothing between them puts a
    // change back.
    EXPECT_EQ(Snapshot(Temp.Path()), Before);

    // The source root's parent as pack root is fine: the pack does not lie inside the source.
    EXPECT_TRUE(al::OrganizeRootGLBs(Source, Source.parent_path(), "p", Result, true, &Error)) << Error;
    EXPECT_EQ(Result.entries.size(), 1u);
}

// A pack that already has a manifest is validated before the first move. If a fault were found
// later, models would already have left the source and could not be listed.
TEST_F(organize, ExistingManifestIsCheckedBeforeAnythingMoves)
{
    AddModel("sword.glb");
    const std::string ManifestPath = (Pack / "manifest.json").string();
    // Most rows give no id and still reach the error for their own fault, so a missing id is
    // accepted while a different one is refused. The string "m/a.glb" and an object with that path
    // count as the same asset. An entry without a path string leaves the end of the message empty.
    // 1e300 is a JSON number, yet it gets the same refusal as text.
    const struct
    {
        const char* label;
        std::string text;
        std::string error;
    } Cases[] = {
        {"foreign id", R"({"id": "other"})", "manifest id does not match pack id: other"},
        {"not an object", "[]", "manifest must contain a JSON object: " + ManifestPath},
        {"assets not an array", R"({"assets": {}})", "manifest assets must be an array: " + ManifestPath},
        {"categories not an array", R"({"categories": "x"})", "manifest categories must be an array: " + ManifestPath},
        {"unsafe path", R"({"assets": ["../x.glb"]})", "unsafe or missing asset path in manifest: ../x.glb"},
        {"missing path", R"({"assets": [{"name": "x"}]})", "unsafe or missing asset path in manifest: "},
        {"numeric element", R"({"assets": [3]})", "unsafe or missing asset path in manifest: "},
        {"duplicate", R"({"assets": ["m/a.glb", {"path": "m/a.glb"}]})", "duplicate asset path in manifest: m/a.glb"},
        {"schema as text", R"({"schema_version": "1"})", "manifest schema_version must be a number: " + ManifestPath},
        {"schema out of range", R"({"schema_version": 1e300})",
         "manifest schema_version must be a number: " + ManifestPath},
    };
    fs::create_directories(Pack);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.label);
        tarvik_test::WriteFile(ManifestPath, Case.text);
        // Taken again for each row because the manifest just written differs from row to row.
        const std::set<std::string> Before = Snapshot(Temp.Path());
        EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error));
        EXPECT_EQ(Error, Case.error);
        EXPECT_EQ(Snapshot(Temp.Path()), Before);
    }

    fs::remove(ManifestPath);
    // A folder takes the manifest's place, so the old file has to be removed first.
    fs::create_directory(ManifestPath);
    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error));
    EXPECT_EQ(Error, "manifest path is not a regular file: " + ManifestPath);
    // fs::remove throws on a folder that is not empty, so this line also fails the test if the
    // refused run wrote something into it.
    fs::remove(ManifestPath);
    tarvik_test::WriteFile(ManifestPath, "{\"id\": ");
    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error));
    // rfind(text, 0) == 0 means "starts with". The rest of the message is left open because the
    // wording after the path is not fixed by this test.
    EXPECT_EQ(Error.rfind(ManifestPath + ": ", 0), 0u) << Error;
    EXPECT_TRUE(fs::exists(Source / "sword.glb"));
}

// An existing manifest is extended, not rewritten: members already there stay, missing ones get
// defaults, and new models are appended. The second half shows that a clash with the list is found
// while planning.
TEST_F(organize, LaterRunContinuesThePack)
{
    fs::create_directories(Pack);
    // This manifest lacks id and version, carries members the tool has no use for, mixes both
    // forms of asset entry and has a number among its categories. The checks below follow each of
    // these through the run.
    const json Existing = {
        {"schema_version", 3.7},
        {"name", "Forest"},
        {"license", "CC0"},
        {"custom", {{"z", 1}, {"a", 2}}},
        {"assets", {"models/old/tree.glb", {{"path", "models/alpha/x.glb"}, {"category", "alpha"}, {"keep", true}}}},
        {"categories", {"zeta", "weapons", 5}},
    };
    tarvik_test::WriteFile(Pack / "manifest.json", Existing.dump());
    AddModel("sword.glb");
    AddModel("oak_plant.glb");

    ASSERT_TRUE(al::OrganizeRootGLBs(Source, Pack, "forest", Result, false, &Error)) << Error;
    const json Manifest = ReadManifest();
    // The fraction is cut off, not rounded: 3.7 becomes 3.
    EXPECT_EQ(Manifest["schema_version"], 3);
    EXPECT_EQ(Manifest["id"], "forest");
    EXPECT_EQ(Manifest["name"], "Forest");
    EXPECT_EQ(Manifest["version"], "1.0.0");
    EXPECT_EQ(Manifest["license"], "CC0");
    EXPECT_EQ(Manifest["custom"], Existing["custom"]);
    ASSERT_EQ(Manifest["assets"].size(), 4u);
    // Old entries keep their place and their form: the plain string is not turned into an object,
    // and the extra "keep" member survives. New entries follow in plan order, oak_plant before
    // sword.
    EXPECT_EQ(Manifest["assets"][0], Existing["assets"][0]);
    EXPECT_EQ(Manifest["assets"][1], Existing["assets"][1]);
    EXPECT_EQ(Manifest["assets"][2]["path"], "models/nature/oak_plant.glb");
    EXPECT_EQ(Manifest["assets"][3]["path"], "models/weapons/sword.glb");
    // The list is a sorted union. "alpha" comes from the category of an existing asset, "zeta"
    // stays although no asset uses it, "weapons" appears once although it was both listed and
    // added, and the number 5 is dropped. "old" is not derived from the path of the string entry.
    EXPECT_EQ(Manifest["categories"], json({"alpha", "nature", "weapons", "zeta"}));

    // A new file of an already listed name stops the next run before anything moves.
    AddModel("sword.glb");
    AddModel("axe_zz.glb");
    const std::set<std::string> Before = Snapshot(Temp.Path());
    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "forest", Result, false, &Error));
    // The first run's sword.glb is both listed and on disk. This message, not "destination already
    // exists", shows that the manifest is consulted first.
    EXPECT_EQ(Error, "destination is already listed in manifest: models/weapons/sword.glb");
    EXPECT_EQ(Snapshot(Temp.Path()), Before);
    EXPECT_EQ(Result.entries.size(), 1u); // axe_zz.glb was planned before sword.glb failed
}

// rock.glb comes before sword.glb and has no conflict of its own, yet it must stay: the whole plan
// has to pass before the first move.
TEST_F(organize, UnlistedFileAtTheDestinationStopsTheRun)
{
    AddModel("sword.glb");
    AddModel("rock.glb");
    tarvik_test::WriteFile(Pack / "models/weapons/sword.glb", "someone else's");
    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error));
    EXPECT_EQ(Error, "destination already exists: " + (Pack / "models/weapons/sword.glb").string());
    EXPECT_TRUE(fs::exists(Source / "rock.glb"));
    EXPECT_EQ(tarvik_test::ReadFile(Pack / "models/weapons/sword.glb"), "someone else's");
}

// Manifest text has to be valid UTF-8, and the bytes ff and fe never occur in it. By default
// json::dump throws on such a string, so a name checked only when the manifest is written would
// fail after its file had moved. a_rock.glb is planned first and must still be in the source.
TEST_F(organize, NonUtf8FileNameFailsWhilePlanning)
{
    AddModel("a_rock.glb");
    AddModel("b_\xff\xfe.glb");
    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error));
    EXPECT_EQ(Error, "file name is not valid UTF-8: " + (Source / "b_\xff\xfe.glb").string());
    EXPECT_TRUE(fs::exists(Source / "a_rock.glb"));
    EXPECT_FALSE(fs::exists(Pack));
}

// By its text, the destination lies below the pack; only resolving the link shows that it leads
// elsewhere. The last check also rules out that a weapons folder was created through the link
// before the refusal.
TEST_F(organize, SymlinkedModelsFolderLeadingOutOfThePackFails)
{
    AddModel("sword.glb");
    const fs::path Elsewhere = fs::path(Temp.Path()) / "elsewhere";
    fs::create_directories(Elsewhere);
    fs::create_directories(Pack);
    fs::create_directory_symlink(Elsewhere, Pack / "models");
    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error));
    EXPECT_EQ(Error, "destination lies outside the pack: " + (Pack / "models/weapons/sword.glb").string());
    EXPECT_TRUE(fs::exists(Source / "sword.glb"));
    EXPECT_TRUE(fs::is_empty(Elsewhere));
}

// The third move fails because its category folder is blocked by a plain file: the first two
// models stay moved, the manifest lists exactly them, and the error names all three.
TEST_F(organize, FailureMidwayListsTheModelsMoved)
{
    // The prefixes a_ to d_ fix the plan order, so the failure hits the third of four moves.
    AddModel("a_sword.glb");  // weapons
    AddModel("b_rock.glb");   // misc
    AddModel("c_tank_vehicle.glb"); // vehicles
    AddModel("d_axe.glb");    // weapons
    // Planning does not catch this, since the destination file itself does not exist. The fault
    // appears when the run needs the folder for c_tank_vehicle.glb.
    tarvik_test::WriteFile(Pack / "models" / "vehicles", "not a folder");

    EXPECT_FALSE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error));
    EXPECT_EQ(Result.moved, 2u);
    // After a failure, entries still holds the full plan of four, so a caller has to read moved to
    // learn how far the run got.
    EXPECT_EQ(Result.entries.size(), 4u);
    EXPECT_NE(Error.find((Source / "c_tank_vehicle.glb").string()), std::string::npos) << Error;
    EXPECT_NE(Error.find("already moved: " + (Source / "a_sword.glb").string() + ", " +
                         (Source / "b_rock.glb").string()),
              std::string::npos)
        << Error;
    EXPECT_TRUE(fs::exists(Pack / "models/weapons/a_sword.glb"));
    EXPECT_TRUE(fs::exists(Pack / "models/misc/b_rock.glb"));
    EXPECT_TRUE(fs::exists(Source / "c_tank_vehicle.glb"));
    // The run stops at the first failure. d_axe.glb stays behind although the weapons folder
    // exists by then and could take it.
    EXPECT_TRUE(fs::exists(Source / "d_axe.glb"));

    const json Manifest = ReadManifest();
    ASSERT_EQ(Manifest["assets"].size(), 2u);
    // Assets are listed in the order they were moved: a_sword under weapons comes before b_rock
    // under misc. The categories below are sorted instead.
    EXPECT_EQ(Manifest["assets"][0]["path"], "models/weapons/a_sword.glb");
    EXPECT_EQ(Manifest["assets"][1]["path"], "models/misc/b_rock.glb");
    EXPECT_EQ(Manifest["categories"], json({"misc", "weapons"}));

    // Once the folder is free the rest follows into the same pack.
    fs::remove(Pack / "models" / "vehicles");
    // The manifest left by the failed run is a valid start for this one: two models remain to be
    // planned, and the list grows from two entries to four.
    ASSERT_TRUE(al::OrganizeRootGLBs(Source, Pack, "p", Result, false, &Error)) << Error;
    EXPECT_EQ(Result.moved, 2u);
    EXPECT_EQ(ReadManifest()["assets"].size(), 4u);
}

// A scratch directory on /dev/shm (tmpfs), removed at the end.
struct ShmDir
{
    ShmDir()
    {
        // mkdtemp writes the generated name over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char Template[] = "/dev/shm/tarvik-organize-XXXXXX";
        // On failure Path stays empty, which the test using this type takes as a reason to skip.
        if (::mkdtemp(Template))
            Path = Template;
    }
    ~ShmDir()
    {
        // The error_code overload keeps remove_all from throwing out of the destructor. A skip or
        // a failed ASSERT returns from the test body, so the folder is removed then too.
        std::error_code Ignored;
        if (!Path.empty())
            fs::remove_all(Path, Ignored);
    }
    fs::path Path;
};

// Returns the number of the file system that holds the path, or 0 if stat fails. Two paths that
// both fail compare equal, and the caller then skips the test instead of running it on one device.
dev_t DeviceOf(const fs::path& Path)
{
    struct stat Info{};
    return ::stat(Path.c_str(), &Info) == 0 ? Info.st_dev : 0;
}

TEST_F(organize, AcrossFileSystemsModelsAreCopiedCheckedAndRemoved)
{
    ShmDir Shm;
    // A rename cannot cross file systems, so the copying path is reached only if the two folders
    // lie on different devices. Without that the test would pass without testing it.
    if (Shm.Path.empty() || DeviceOf(Shm.Path) == DeviceOf(Temp.Path()))
        GTEST_SKIP() << "no tmpfs at /dev/shm on another device than " << Temp.Path();
    const fs::path ShmSource = Shm.Path / "loose";
    fs::create_directories(ShmSource);
    // Compared in full after the move, so a copy that is cut short or has blocks in the wrong
    // order would show.
    const std::string Big(300000, 'x');
    tarvik_test::WriteFile(ShmSource / "big_sword.glb", Big);
    tarvik_test::WriteFile(ShmSource / "rock.glb", "small");

    ASSERT_TRUE(al::OrganizeRootGLBs(ShmSource, Pack, "p", Result, false, &Error)) << Error;
    EXPECT_EQ(Result.moved, 2u);
    EXPECT_EQ(tarvik_test::ReadFile(Pack / "models/weapons/big_sword.glb"), Big);
    EXPECT_EQ(tarvik_test::ReadFile(Pack / "models/misc/rock.glb"), "small");
    EXPECT_FALSE(fs::exists(ShmSource / "big_sword.glb"));
    EXPECT_FALSE(fs::exists(ShmSource / "rock.glb"));
    EXPECT_EQ(ReadManifest()["assets"].size(), 2u);

    // The copy path never overwrites a file that appeared at the destination.
    tarvik_test::WriteFile(ShmSource / "late.glb", "mine");
    tarvik_test::WriteFile(Pack / "late.glb", "theirs");
    // Calls the move directly, because OrganizeRootGLBs would already refuse an existing
    // destination while planning.
    EXPECT_FALSE(al::MoveFilePreservingContents(ShmSource / "late.glb", Pack / "late.glb", &Error));
    EXPECT_EQ(Error.rfind("could not move " + (ShmSource / "late.glb").string() + " to ", 0), 0u) << Error;
    EXPECT_EQ(tarvik_test::ReadFile(Pack / "late.glb"), "theirs");
    // A refused move must also leave the source alone; removing it here would lose the only copy
    // of "mine".
    EXPECT_EQ(tarvik_test::ReadFile(ShmSource / "late.glb"), "mine");
}

// Here both paths lie below one temporary folder, where a plain rename would do the move. On POSIX
// a rename silently replaces an existing target, so this test fails if the move is reduced to
// that.
TEST_F(organize, MoveNeverReplacesAFileThatAppearedAfterPlanning)
{
    AddModel("rock.glb");
    tarvik_test::WriteFile(Pack / "models/misc/rock.glb", "theirs");
    EXPECT_FALSE(al::MoveFilePreservingContents(Source / "rock.glb", Pack / "models/misc/rock.glb", &Error));
    EXPECT_EQ(tarvik_test::ReadFile(Pack / "models/misc/rock.glb"), "theirs");
    EXPECT_EQ(tarvik_test::ReadFile(Source / "rock.glb"), "glb:rock.glb");
}

// The first argument is the path and the second the folder. Equal paths count as within, which is
// what refuses a pack placed on the source root itself. "/a/bc" starts with the text "/a/b" but
// its second component differs, so a prefix comparison of strings would get it wrong.
TEST(organize_rules, IsWithinComparesWholeComponents)
{
    EXPECT_TRUE(al::IsWithin("/a/b", "/a/b"));
    EXPECT_TRUE(al::IsWithin("/a/b/c", "/a/b"));
    EXPECT_FALSE(al::IsWithin("/a/bc", "/a/b"));
    EXPECT_FALSE(al::IsWithin("/a", "/a/b"));
    EXPECT_TRUE(al::IsWithin("/a", "/"));
}

} // namespace
