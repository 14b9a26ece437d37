// Rebuilding the index over caches from the TechA cache builder: the report texts, the walk
// (sub-folders, extensions, links, a folder the user may not read), the sort, and model paths
// that stay inside objects3d and are regular files. The Lua writer's output is valid Lua.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "spring/s3oviewerwindow_index.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Keeps the order of Index.Units, so comparing the result with a list checks the sort as well as
// the content.
std::vector<std::string> RebuildNames(const TechAUnitIndex& Index)
{
    std::vector<std::string> Names;
    for (const TechAUnitDef& Unit : Index.Units)
        Names.push_back(Unit.InternalName);
    return Names;
}

// The display name is made different from the key, so a test that expects the bare key cannot pass
// on the display name by mistake. An empty Object leaves ObjectName unset instead of writing an
// empty one.
tarvik_test::LuaUnitFile RebuildUnit(const std::string& Key, const std::string& Object = "")
{
    tarvik_test::LuaUnitFile File;
    File.Key = Key;
    File.Name = Key + " unit";
    if (!Object.empty())
        File.ObjectName = Object;
    return File;
}

} // namespace

// One index goes through all the rebuilds in turn, so each step also checks that nothing of the
// previous report or unit list remains. The order counts: the first rebuild has to run before the
// builder creates the cache.
TEST(rebuild, ReportTextsWithAndWithoutUnits)
{
    tarvik_test::TempDir Dir;
    TechAUnitIndex Index;
    EXPECT_FALSE(Index.Rebuild(Dir / "cache"));
    EXPECT_EQ(Index.LastLog, "TechA unit index\ncache=" + Dir / "cache" + "\nunits=" + Dir / "cache/units" +
                                 "\nTechA assets not synced yet.\n");
    EXPECT_TRUE(Index.Units.empty());

    tarvik_test::TechACacheBuilder Cache(Dir / "cache");
    // The folders now exist but hold no unit file. The result is still false, but the report gives
    // counts instead of the line about assets not being synced.
    EXPECT_FALSE(Index.Rebuild(Cache.Root));
    EXPECT_EQ(Index.LastLog, "TechA unit index\ncache=" + Cache.Root + "\nunits=" + Cache.Root +
                                 "/units\nunit files found=0\nunits indexed=0\n");

    Cache.AddUnit("armcom.lua", RebuildUnit("armcom"));
    // An empty file is found but cannot be parsed, hence 2 found and 1 indexed. One indexed unit
    // is enough for Rebuild to return true.
    Cache.AddUnitText("empty.lua", "");
    EXPECT_TRUE(Index.Rebuild(Cache.Root));
    EXPECT_EQ(Index.LastLog, "TechA unit index\ncache=" + Cache.Root + "\nunits=" + Cache.Root +
                                 "/units\nunit files found=2\nunits indexed=1\n");
    EXPECT_EQ(Index.CacheRoot, Cache.Root);
    // Stops the test before the next line would dereference a null pointer. With one unit only
    // position 0 is valid, and both neighbours, 1 and -1, must give null.
    ASSERT_NE(Index.UnitAt(0), nullptr);
    EXPECT_EQ(Index.UnitAt(0)->SourceLuaPath, Cache.Root + "/units/armcom.lua");
    EXPECT_EQ(Index.UnitAt(1), nullptr);
    EXPECT_EQ(Index.UnitAt(-1), nullptr);

    // A failed rebuild leaves the index empty; Clear empties all three.
    EXPECT_FALSE(Index.Rebuild(Dir / "elsewhere"));
    EXPECT_TRUE(Index.Units.empty());
    Index.Clear();
    EXPECT_TRUE(Index.LastLog.empty() && Index.CacheRoot.empty());
}

// The extension counts in any case, but it must be a real one: "notes.txt" and the file named just
// "lua" are left out.
TEST(rebuild, WalkAndSort)
{
    tarvik_test::TempDir Dir;
    tarvik_test::TechACacheBuilder Cache(Dir / "cache");
    Cache.AddUnit("Gamma.lua", RebuildUnit("Gamma"));
    Cache.AddUnit("deep/er/alpha.LUA", RebuildUnit("alpha"));
    Cache.AddUnit("sub/Beta.Lua", RebuildUnit("Beta"));
    Cache.AddUnitText("notes.txt", "return { notes = {} }");
    Cache.AddUnitText("lua", "return { plain = {} }");
    // A link to a regular file counts; a link to a folder is not walked into.
    const std::string Outside = Dir / "outside";
    tarvik_test::TechACacheBuilder Other(Outside);
    Other.AddUnit("linked.lua", RebuildUnit("linked"));
    // Reachable only through the folder link, so this name in the result would mean that the walk
    // had followed it.
    Other.AddUnit("hidden.lua", RebuildUnit("hidden"));
    fs::create_symlink(Outside + "/units/linked.lua", Cache.Root + "/units/link.lua");
    fs::create_directory_symlink(Outside + "/units", Cache.Root + "/units/folderlink");
    fs::create_symlink(Outside + "/units/missing.lua", Cache.Root + "/units/dangling.lua");
    // Too large to index, but found.
    tarvik_test::LuaUnitFile Huge = RebuildUnit("huge");
    // One byte over the limit, the smallest size that must be refused.
    Huge.PadTo = std::size_t(tarvik_spring::UnitFileMaxBytes) + 1;
    Cache.AddUnit("huge.lua", Huge);

    TechAUnitIndex Index;
    EXPECT_TRUE(Index.Rebuild(Cache.Root));
    // The order ignores case: a plain byte comparison would put "Beta" and "Gamma" before "alpha".
    // The linked unit is listed under the key in its text, not under the link's name.
    EXPECT_EQ(RebuildNames(Index), (std::vector<std::string>{"alpha", "Beta", "Gamma", "linked"}));
    // The five are Gamma, alpha, Beta, the file link and huge; huge is then refused, which leaves
    // four. The dangling link is not counted as found.
    EXPECT_NE(Index.LastLog.find("unit files found=5\nunits indexed=4\n"), std::string::npos) << Index.LastLog;
}

// Rebuilds the index at UNITINDEX_PROBE_ROOT and prints the names; run below as another user.
TEST(rebuild, DISABLED_ListForTheUnprivilegedChild)
{
    TechAUnitIndex Index;
    // The variable has to be set, because getenv returns null otherwise. The test below sets it in
    // the command that starts this one.
    Index.Rebuild(std::getenv("UNITINDEX_PROBE_ROOT"));
    for (const TechAUnitDef& Unit : Index.Units)
        std::printf("UNIT %s\n", Unit.InternalName.c_str());
    // No line break is added, since the report ends with its own.
    std::printf("LOG %s", Index.LastLog.c_str());
}

TEST(rebuild, AnUnreadableFolderIsSkipped)
{
    // Root is needed to switch to another user, and root itself could read the closed folder
    // whatever its mode, so the walk has to run in a child process.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the walk as another user";
    tarvik_test::TempDir Dir;
    tarvik_test::TechACacheBuilder Cache(Dir / "cache");
    Cache.AddUnit("armcom.lua", RebuildUnit("armcom"));
    Cache.AddUnit("closed/corcom.lua", RebuildUnit("corcom"));
    // A readable folder beside the closed one, to show that the walk goes on with the others
    // instead of ending at the error.
    Cache.AddUnit("zz/tllcom.lua", RebuildUnit("tllcom"));
    // Opens the tree to the other user. This must come before the 0700 below, which it would
    // otherwise undo. The iterator does not yield its starting folder, so that one gets a chmod of
    // its own.
    for (const auto& Entry : fs::recursive_directory_iterator(Dir.Path()))
        ::chmod(Entry.path().c_str(), Entry.is_directory() ? 0755 : 0644);
    ::chmod(Dir.Path().c_str(), 0755);
    ::chmod((Cache.Root + "/units/closed").c_str(), 0700);
    // readlink does not terminate its result. The zeroed buffer and the one byte held back make
    // sure that a terminator follows.
    char Self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", Self, sizeof Self - 1), 0);
    // Runs this same test program again as user 65534 with no extra groups. The filter spells out
    // the name of the disabled test, so renaming that test means changing it here too.
    const std::string Command = "UNITINDEX_PROBE_ROOT='" + Cache.Root +
                                "' setpriv --reuid=65534 --regid=65534 --clear-groups '" + Self +
                                "' --gtest_also_run_disabled_tests --gtest_filter=rebuild.DISABLED_ListForTheUnprivilegedChild";
    FILE* Pipe = ::popen(Command.c_str(), "r");
    ASSERT_NE(Pipe, nullptr);
    std::string Output;
    char Buffer[4096];
    while (std::size_t Got = std::fread(Buffer, 1, sizeof Buffer, Pipe))
        Output.append(Buffer, Got);
    // pclose waits for the child and returns its status, so this also catches a missing setpriv or
    // a child that crashed. A filter that matched no test could still exit with 0, which is why
    // the output is checked as well.
    ASSERT_EQ(::pclose(Pipe), 0) << Output;
    EXPECT_NE(Output.find("UNIT armcom\nUNIT tllcom\n"), std::string::npos) << Output;
    EXPECT_EQ(Output.find("corcom"), std::string::npos) << Output;
    // The file in the closed folder is not even counted as found, since the folder could not be
    // listed.
    EXPECT_NE(Output.find("unit files found=2\nunits indexed=2\n"), std::string::npos) << Output;
}

TEST(rebuild, ModelPathsStayInsideObjects3d)
{
    tarvik_test::TempDir Dir;
    tarvik_test::TechACacheBuilder Cache(Dir / "cache");
    Cache.AddCubeModel("armcom.s3o");
    // The folder is in capitals, while a case below asks for "sub/ArmCom.S3O" and must get
    // nothing: case is ignored for the file name but not for the folder.
    Cache.AddCubeModel("SUB/armcom.s3o");
    Cache.AddCubeModel("tanks/corraid.s3o");
    Cache.AddModel("corak.S3O", "bytes");
    // A real file at the place the escaping paths lead to. From cache/objects3d, "../../secret"
    // arrives exactly here, so an empty result shows that the path was refused and not merely that
    // no file was there.
    tarvik_test::WriteFile(Dir / "secret.s3o", "outside");
    fs::create_directories(Cache.Root + "/objects3d/folder.s3o");
    // A FIFO has a matching name but is no regular file, and opening one for reading can block
    // until a writer comes.
    ASSERT_EQ(::mkfifo((Cache.Root + "/objects3d/fifo.s3o").c_str(), 0600), 0);
    TechAUnitIndex Index;
    // The result is ignored because there are no units yet. The call is there to give the index
    // its cache root, without which no path resolves.
    Index.Rebuild(Cache.Root);
    const std::string Models = Cache.Root + "/objects3d/";
    struct Case
    {
        std::string Object, Expected;
    } Cases[] = {
        {"ARMCOM", Models + "armcom.s3o"},
        {"armcom.s3o", Models + "armcom.s3o"},
        {"tanks/corraid", Models + "tanks/corraid.s3o"},
        {"corak", Models + "corak.S3O"},
        {"sub/ArmCom.S3O", ""},
        {"missing", ""},
        {"", ""},
        {Dir / "secret.s3o", ""},
        {"../../secret", ""},
        {"tanks/../../../secret.s3o", ""},
        {"tanks/../armcom", Models + "armcom.s3o"},
        {"folder", ""},
        {"fifo", ""},
        {"FIFO.s3o", ""},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(Index.ResolveModelPath(C.Object), C.Expected) << C.Object;
    EXPECT_EQ(TechAUnitIndex().ResolveModelPath("armcom"), ""); // no cache root

    // Through a unit file.
    Cache.AddUnit("armcom.lua", RebuildUnit("armcom", "ARMCOM"));
    // The model path is stored in the record during the rebuild, so the new unit file is only seen
    // after a second one.
    Index.Rebuild(Cache.Root);
    ASSERT_EQ(Index.Units.size(), 1u);
    EXPECT_EQ(Index.Units[0].ResolvedModelPath, Models + "armcom.s3o");
}

TEST(rebuild, LuaWriterOutputIsValidLua)
{
    // Checked first, so that a missing tool is reported as such and not as invalid Lua in each
    // file.
    ASSERT_EQ(std::system("luac5.4 -v > /dev/null"), 0) << "luac5.4 (package lua5.4) is missing";
    tarvik_test::TempDir Dir;
    tarvik_test::LuaUnitFile Full = RebuildUnit("armcom", "armcom");
    // Inside quotes "--" is ordinary text to Lua, so the written file must still compile.
    Full.Description = "Commander -- leads";
    Full.Faction = "ARM";
    Full.Numbers = {{"buildCostMetal", "2500"}, {"maxDamage", "3000.5"}};
    tarvik_test::LuaWeaponDef Laser;
    Laser.Key = "laser";
    Laser.Name = "Laser";
    Laser.Damage = {{"default", 120}, {"commanders", 50}};
    Laser.Numbers = {{"range", 400}};
    Laser.WeaponType = "BeamLaser";
    Full.WeaponDefs = {Laser};
    Full.WeaponRefs = {"LASER", "missing"};
    std::vector<tarvik_test::LuaUnitFile> Files;
    // The three low bits switch comments, quotes and key case, which gives all eight combinations.
    // Variant 5 is binary 101: comments on, double quotes, upper keys, and it is also the padded
    // one. Variant 3 is the only one without the return form.
    for (int Variant = 0; Variant < 8; ++Variant) {
        tarvik_test::LuaUnitFile F = Full;
        F.bComments = Variant & 1;
        F.Quote = Variant & 2 ? '\'' : '"';
        F.bUpperKeys = Variant & 4;
        F.bReturnForm = Variant != 3;
        F.PadTo = Variant == 5 ? 4000 : 0;
        Files.push_back(F);
    }
    Files.push_back(tarvik_test::LuaUnitFile{});
    for (std::size_t I = 0; I < Files.size(); ++I) {
        const std::string Path = Dir / ("unit" + std::to_string(I) + ".lua");
        tarvik_test::WriteFile(Path, tarvik_test::WriteLuaUnit(Files[I]));
        // With -p luac only checks the syntax and writes no output file; an error gives a non-zero
        // status.
        EXPECT_EQ(std::system(("luac5.4 -p '" + Path + "'").c_str()), 0) << tarvik_test::ReadFile(Path);
        TechAUnitDef Unit;
        ASSERT_TRUE(TechAUnitIndex().ParseUnitFile(Path, Unit));
        EXPECT_EQ(Unit.InternalName, "armcom");
        if (I < 8) {
            EXPECT_EQ(Unit.Faction, "Arm");
            EXPECT_EQ(Unit.WeaponSummary, "Laser") << I; // one text, so one name
            // "LASER" finds the entry despite its capitals and "missing" adds no text. The damage
            // is the default 120, not the 50 for commanders.
            EXPECT_EQ(Unit.WeaponDetails, std::vector<std::string>{"  - Laser\n    dmg 120, rng 400, type BeamLaser"});
        }
    }
}
