// The aircraft model scan over a TechA cache tree under a temporary HOME: which definitions
// are listed (canfly, quotes, letter case, the extension), how labels are made and sorted,
// which entry is preferred, the source tree over the cache, and what gives no entry: a model
// name leaving objects3d, a missing model, an oversized definition, "name" only as the end of
// "objectname".
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spring/aircraftflightwindow_scan.h"
#include "spring/s3oviewerwindow_sync.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace {

// Each test writes a small cache tree under its own HOME and compares what the scan returns. The
// definitions are matched as text and never run as Lua, so the fragments need not be valid
// scripts.
class scan : public testing::Test
{
protected:
    std::string Cache() const { return TechAAssetSync::DefaultCachePath(); }

    // Keeps the order of the scan, so comparing the result checks the sorting as well.
    static std::vector<std::string> Labels(const std::vector<AircraftModel>& Models)
    {
        std::vector<std::string> Out;
        for (const AircraftModel& M : Models)
            Out.push_back(M.Label);
        return Out;
    }

    // Home has to be declared before HomeEnv, which takes its path.
    tarvik_test::TempDir Home{"tarvik-flight-scan"};
    tarvik_test::ScopedEnv HomeEnv{"HOME", Home.Path()};
};

TEST_F(scan, TheCacheLivesUnderHome)
{
    EXPECT_EQ(Cache(), Home.Path() + "/.local/share/tarvik/TechA");
    // Replaces HOME until the end of the test. The fallback folder itself is not fixed here, only
    // that it ends in TechA and is not the earlier path.
    tarvik_test::ScopedEnv NoHome("HOME", std::string());
    EXPECT_EQ(std::filesystem::path(TechAAssetSync::DefaultCachePath()).filename(), "TechA");
    EXPECT_NE(TechAAssetSync::DefaultCachePath(), Home.Path() + "/.local/share/tarvik/TechA");
}

TEST_F(scan, DefinitionsThatAreListed)
{
    tarvik_test::TechACacheBuilder Tree(Cache());
    Tree.AddCubeModel("corveng.s3o");
    struct Case
    {
        const char* File;
        const char* Text;
        const char* Label; // null: not listed
    };
    // Keys and the word true match in any letter case, and a number counts as true unless it is 0,
    // so 10 is accepted. The file extension is stricter: .LUA is passed over. A label is the
    // display name followed by the file's stem in brackets; without a name the stem stands in for
    // it, as in "a4 (a4)".
    const Case Cases[] = {
        {"a1.lua", "return { a1 = { name = \"Vengeance\", canFly = True, objectname = 'corveng.s3o' } }", "Vengeance (a1)"},
        {"a2.lua", "return { a2 = { canfly = 0, objectname = 'corveng.s3o' } }", nullptr},
        {"a3.lua", "return { a3 = { canfly = false, objectname = 'corveng.s3o' } }", nullptr},
        {"a4.lua", "return { a4 = { canfly = 10, objectname = \"corveng.s3o\" } }", "a4 (a4)"},
        {"a5.lua", "return { a5 = { Name = 'Single', CANFLY = 1, ObjectName = \"corveng.s3o\" } }", "Single (a5)"},
        {"a6.LUA", "return { a6 = { canfly = true, objectname = 'corveng.s3o' } }", nullptr},
        {"a7.txt", "return { a7 = { canfly = true, objectname = 'corveng.s3o' } }", nullptr},
        {"a8.lua", "return { a8 = { canfly = true } }", nullptr},
        {"a9.lua", "return { a9 = { canfly = true, objectname = 'missing.s3o' } }", nullptr},
        // "name" is a whole word: an objectname standing first is no display name.
        {"b1.lua", "return { b1 = { objectname = 'corveng.s3o', canfly = true } }", "b1 (b1)"},
        {"b2.lua", "return { b2 = { objectname = 'corveng.s3o', canfly = true, name = 'Later' } }", "Later (b2)"},
        {"b3.lua", "-- name = 'From a comment'\nreturn { b3 = { canfly = 1, objectname = 'corveng.s3o' } }",
         "From a comment (b3)"},
    };
    std::vector<std::string> Expected;
    for (const Case& C : Cases) {
        Tree.AddUnitText(C.File, C.Text);
        if (C.Label)
            Expected.push_back(C.Label);
    }
    // std::sort compares bytes, as the scan does, so "Vengeance (a1)" comes before "a4 (a4)".
    std::sort(Expected.begin(), Expected.end());
    const std::vector<AircraftModel> Models = ScanTechAAircraftModels(Cache());
    EXPECT_EQ(Labels(Models), Expected);
    // All the listed units share one model file, which shows that entries are kept per definition
    // and not merged by model.
    for (const AircraftModel& M : Models)
        EXPECT_EQ(M.Path, Cache() + "/objects3d/corveng.s3o") << M.Label;
}

TEST_F(scan, ModelNamesMayNotLeaveTheModelFolder)
{
    tarvik_test::TechACacheBuilder Tree(Cache());
    Tree.AddCubeModel("inside.s3o");
    Tree.AddCubeModel("core/corveng.s3o");
    // Real model files outside objects3d, reachable by the names below.
    const std::string Absolute = Home / "absolute.s3o";
    // The target really exists, so a name that reaches it is turned down for where it leads and
    // not because the file is missing.
    tarvik_test::WriteFile(Cache() + "/outside.s3o", "x");
    tarvik_test::WriteFile(Absolute, "x");
    // A folder with a model's name: existing under objects3d is not enough, it has to be a file.
    std::filesystem::create_directories(Cache() + "/objects3d/folder.s3o");
    // The null entry stands for the absolute path, which is known only at run time.
    const char* const Names[] = {"../outside.s3o", "core/../../outside.s3o", nullptr, "folder.s3o", "", "."};
    int Index = 0;
    for (const char* Name : Names) {
        const std::string Object = Name ? Name : Absolute;
        Tree.AddUnitText("bad" + std::to_string(Index++) + ".lua", "canfly = true objectname = '" + Object + "'");
    }
    // Dots alone do not rule a name out: this one steps into core and back and ends at inside.s3o,
    // still within objects3d. The path returned is the normalised one.
    Tree.AddUnitText("good.lua", "canfly = true objectname = 'core/./../inside.s3o'");
    const std::vector<AircraftModel> Models = ScanTechAAircraftModels(Cache());
    ASSERT_EQ(Models.size(), 1u);
    EXPECT_EQ(Models[0].Label, "good (good)");
    EXPECT_EQ(Models[0].Path, Cache() + "/objects3d/inside.s3o");
}

TEST_F(scan, OrderAndThePreferredEntry)
{
    tarvik_test::TechACacheBuilder Tree(Cache());
    Tree.AddCubeModel("core/corveng.s3o");
    Tree.AddCubeModel("arm/fighter.s3o");
    Tree.AddUnitText("zz.lua", "canfly = true name = 'alpha' objectname = 'arm/fighter.s3o'");
    Tree.AddUnitText("corveng.lua", "canfly = true objectname = 'core/corveng.s3o'");
    Tree.AddUnitText("aa.lua", "canfly = true name = 'Zeta' objectname = 'arm/fighter.s3o'");
    const std::vector<AircraftModel> Models = ScanTechAAircraftModels(Cache());
    // Byte-wise: capitals first.
    EXPECT_EQ(Labels(Models), (std::vector<std::string>{"Zeta (aa)", "alpha (zz)", "corveng (corveng)"}));
    // The preferred entry is found wherever it sorts, here last. Without it the first entry is
    // taken, and an empty list gives -1.
    EXPECT_EQ(PreferredAircraftModel(Models), 2);
    EXPECT_EQ(PreferredAircraftModel({Models[0], Models[1]}), 0);
    EXPECT_EQ(PreferredAircraftModel({}), -1);
}

TEST_F(scan, TheSourceTreeWinsOverTheCache)
{
    tarvik_test::TechACacheBuilder Flat(Cache());
    Flat.AddCubeModel("flat.s3o");
    Flat.AddUnitText("flat.lua", "canfly = true objectname = 'flat.s3o'");
    // Checked before the source tree exists, so that the entry's absence afterwards is known to
    // come from that tree.
    EXPECT_EQ(Labels(ScanTechAAircraftModels(Cache())), (std::vector<std::string>{"flat (flat)"}));

    tarvik_test::TechACacheBuilder Source(Cache() + "/.source/techannihilation_TA_master");
    Source.AddCubeModel("repo.s3o");
    Source.AddUnitText("repo.lua", "canfly = true objectname = 'repo.s3o'");
    // The two trees are not merged: flat.lua is still on disk but is no longer listed.
    EXPECT_EQ(Labels(ScanTechAAircraftModels(Cache())), (std::vector<std::string>{"repo (repo)"}));
}

TEST_F(scan, NothingToListGivesTheDebugAircraft)
{
    EXPECT_TRUE(ScanTechAAircraftModels(Cache()).empty()); // no cache at all
    tarvik_test::TechACacheBuilder Tree(Cache());
    Tree.AddUnitText("unit.lua", "canfly = true objectname = 'unit.s3o'");
    EXPECT_TRUE(ScanTechAAircraftModels(Cache()).empty()); // no objects3d
    Tree.AddCubeModel("unit.s3o");
    // A definition above the 16 MiB bound is not read.
    std::string Huge = "canfly = true objectname = 'unit.s3o' ";
    // The padding goes after the text, so the definition is still complete at the front and only
    // the size, one byte over the bound, keeps it out.
    Huge.resize(16u * 1024u * 1024u + 1u, ' ');
    Tree.AddUnitText("huge.lua", Huge);
    // Rewrites the first definition as one that does not fly. Its model exists by now, so it would
    // otherwise be listed and hide what the large file does.
    Tree.AddUnitText("unit.lua", "canfly = false objectname = 'unit.s3o'");
    EXPECT_TRUE(ScanTechAAircraftModels(Cache()).empty());
    EXPECT_STREQ(kNoAircraftModelsStatus, "No fly-capable TechA models found; showing debug aircraft");
}

} // namespace
