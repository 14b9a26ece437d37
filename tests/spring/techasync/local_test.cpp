// Mirrors of local TechA trees with the real rsync: the copy, the optional and required
// folders, an empty required folder, an rsync ended by a signal, and the synchronous form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "spring/s3oviewerwindow_sync.h"
#include "techa_fixtures.h"
#include "techasync_run.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// A source tree with all four folders, sub-folders and awkward names.
tarvik_test::TechACacheBuilder LocalSourceTree(const std::string& Root)
{
    tarvik_test::TechACacheBuilder Tree(Root);
    tarvik_test::LuaUnitFile Unit;
    Tree.AddUnit("armcom.lua", Unit);
    Unit.Key = "corcom";
    // The apostrophe here, and the space and dollar sign in the model path below, would be split
    // or expanded if a name reached a shell unquoted.
    Tree.AddUnit("core/corcom's unit.lua", Unit);
    Tree.AddCubeModel("armcom.s3o");
    Tree.AddCubeModel("sub dir/$cube.s3o");
    Tree.AddTexture("cube.dds");
    Tree.AddWeapon("laser.lua", "return {}\n");
    return Tree;
}

} // namespace

TEST(local, ATreeIsMirroredAndStaleFilesGo)
{
    tarvik_test::TempDir Dir;
    LocalSourceTree(Dir / "src ta");
    const std::string Cache = Dir / "cache";
    // This file exists in the cache but not in the source, so it can only disappear if the mirror
    // deletes what the source lacks.
    tarvik_test::WriteFile(Dir / "cache/units/stale.lua", "old");
    const TechASyncOutcome R = TechASyncRunWorker(Dir / "src ta", Cache);
    EXPECT_TRUE(R.bFinished);
    EXPECT_TRUE(R.bSucceeded) << R.Log;
    EXPECT_EQ(R.Status, "TechA sync complete. Re-indexing units...");
    // diff succeeds and prints nothing for equal trees, so "same" alone means no difference. The
    // slash operator binds tighter than plus, so the path is built before the quotes are joined
    // around it.
    for (const char* Folder : {"objects3d", "unittextures", "units", "weapons"})
        EXPECT_EQ(tarvik_test::ShellOutput("diff -r '" + Dir / "src ta/" + Folder + "' '" + Cache + "/" + Folder +
                                           "' && echo same"),
                  "same")
            << Folder;
    EXPECT_FALSE(fs::exists(Dir / "cache/units/stale.lua"));
    // The count takes in sub-folders: one model lies at the top and one in "sub dir". For units,
    // two also shows that the stale file was gone before the counting.
    EXPECT_NE(R.Log.find("cached files in objects3d: 2\n"), std::string::npos) << R.Log;
    EXPECT_NE(R.Log.find("cached files in units: 2\n"), std::string::npos) << R.Log;
    EXPECT_NE(R.Log.find("run: rsync -av --delete '" + Dir / "src ta/objects3d/' '" + Cache + "/objects3d/' 2>&1\n"
                                                                                           "result: exit=0\n"),
              std::string::npos)
        << R.Log;
    // rfind with position 0 tests for a prefix. The cache line is directly followed by the end of
    // the checked text, and no raw lines come before it.
    EXPECT_EQ(R.Log.rfind("TechA sync\nsource=" + Dir / "src ta" + "\ncache=" + Cache + "\n", 0), 0u) << R.Log;
}

TEST(local, FoldersDecideTheOutcome)
{
    struct Case
    {
        const char* Name;
        const char* Remove; // folder removed from the source
        // Replaces units with a folder that holds just an empty sub-folder. rsync then succeeds,
        // but zero cached files still make the run fail.
        bool bEmptyUnits;
        bool bSucceeded;
        std::string Status; // "<src>" stands for the source root
    } Cases[] = {
        {"no weapons", "weapons", false, true, "TechA sync complete. Re-indexing units..."},
        {"no units", "units", false, false, "Missing required TechA folder: <src>/units. Check the repo path."},
        {"no objects3d", "objects3d", false, false, "Missing required TechA folder: <src>/objects3d. Check the repo path."},
        {"empty units", "", true, false,
         "TechA sync 3/4: units completed but cached 0 files. Check the TechA repo path/source contents."},
    };
    for (const Case& C : Cases) {
        tarvik_test::TempDir Dir;
        const std::string Source = Dir / "src";
        LocalSourceTree(Source);
        // An empty Remove must skip this step, because joining it to the path would name the
        // source root and delete the whole tree.
        if (*C.Remove)
            fs::remove_all(Source + "/" + C.Remove);
        if (C.bEmptyUnits) {
            fs::remove_all(Source + "/units");
            fs::create_directories(Source + "/units/empty sub");
        }
        const TechASyncOutcome R = TechASyncRunWorker(Source, Dir / "cache");
        std::string Expected = C.Status;
        if (const std::size_t At = Expected.find("<src>"); At != std::string::npos)
            Expected.replace(At, 5, Source);
        EXPECT_TRUE(R.bFinished) << C.Name;
        EXPECT_EQ(R.bSucceeded, C.bSucceeded) << C.Name << "\n" << R.Log;
        EXPECT_EQ(R.Status, Expected) << C.Name;
        // A missing folder is logged as skipped whether it is optional or required; for a required
        // one the failure status follows as well.
        if (*C.Remove) {
            EXPECT_NE(R.Log.find("skip missing folder: " + Source + "/" + C.Remove + "\n"), std::string::npos) << R.Log;
        }
        if (!C.bSucceeded) {
            // The status must be the last line of the log. The extra 1 in the offset makes room
            // for its newline.
            EXPECT_EQ(R.Log.substr(R.Log.size() - Expected.size() - 1), Expected + "\n") << C.Name;
        }
    }
}

// The rows also fix the order of the checks. "src" is never created here, yet its rows report an
// empty cache path and a cache that cannot be created, so both are tested before the source folder
// is looked at.
TEST(local, PathFailuresAreReported)
{
    tarvik_test::TempDir Dir;
    tarvik_test::WriteFile(Dir / "file", "x");
    // HOME points into the temporary folder, so "~/missing" expands to a path known to the test.
    // The raw form is reported only where expansion changed the text.
    tarvik_test::ScopedEnv Home("HOME", Dir.Path());
    struct Case
    {
        std::string Source, Cache, Status;
    } Cases[] = {
        {"", Dir / "cache", "TechA source repo path is empty."},
        {"  ''  ", Dir / "cache", "TechA source repo path is empty."},
        {Dir / "src", "", "TechA cache path is empty."},
        {Dir / "missing", Dir / "cache",
         "TechA source repo path is not a directory: " + Dir / "missing" + " [No such file or directory]"},
        {"~/missing", Dir / "cache",
         "TechA source repo path is not a directory: " + Dir / "missing" + " (raw: ~/missing) [No such file or directory]"},
        {Dir / "file", Dir / "cache", "TechA source repo path is not a directory: " + Dir / "file"},
        {Dir / "src", Dir / "file/cache", "Failed to create TechA cache path: Not a directory"},
    };
    for (const Case& C : Cases) {
        const TechASyncOutcome R = TechASyncRunWorker(C.Source, C.Cache);
        EXPECT_TRUE(R.bFinished) << C.Source;
        EXPECT_FALSE(R.bSucceeded) << C.Source;
        EXPECT_EQ(R.Status, C.Status) << C.Source;
    }
    // Both paths are changed by expansion here, so the log header gains a raw line for each, after
    // the two expanded ones.
    const TechASyncOutcome Raw = TechASyncRunWorker("~/missing", "$HOME/cache");
    EXPECT_EQ(Raw.Log.rfind("TechA sync\nsource=" + Dir / "missing" + "\ncache=" + Dir / "cache" +
                                "\nraw source=~/missing\nraw cache=$HOME/cache\n",
                            0),
              0u)
        << Raw.Log;
}

TEST(local, AnRsyncEndedBySignal9FailsWithItsStatus)
{
    tarvik_test::TempDir Dir;
    LocalSourceTree(Dir / "src");
    // In the script $$ is its own pid, so it dies by the signal and never returns an exit code.
    tarvik_test::WriteFile(Dir / "bin/rsync", "#!/bin/sh\nkill -9 $$\n");
    fs::permissions(Dir / "bin/rsync", fs::perms::owner_all);
    tarvik_test::ScopedEnv Path("PATH", Dir / "bin" + ":" + std::getenv("PATH"));
    const TechASyncOutcome R = TechASyncRunWorker(Dir / "src", Dir / "cache");
    EXPECT_FALSE(R.bSucceeded);
    // The run stops at the first folder, and the status names the step as well as how rsync ended.
    EXPECT_EQ(R.Status, "TechA sync 1/4: objects3d failed; rsync signal=9");
    EXPECT_NE(R.Log.find("result: signal=9\n"), std::string::npos) << R.Log;
}

TEST(local, SyncMirrorsALocalCheckoutWithItsLog)
{
    tarvik_test::TempDir Dir;
    const std::string Source = Dir / "src";
    LocalSourceTree(Source);
    // With the optional folder gone the sync must still succeed, and its skip line closes the
    // expected log.
    fs::remove_all(Source + "/weapons");
    const std::string Cache = Dir / "cache";
    std::string Log;
    tarvik_test::ScopedEnv Home("HOME", Dir.Path());
    ASSERT_TRUE(TechAAssetSync::Sync(Source, Cache, Log)) << Log;
    // The whole log is compared, so its form is fixed exactly: unlike the worker's log it has no
    // "2>&1", no file counts, and a bare status number in place of "exit=0".
    std::string Expected = "TechA sync\nsource=" + Source + "\ncache=" + Cache + "\n";
    for (const char* Folder : {"objects3d", "unittextures", "units"})
        Expected += std::string("run: rsync -av --delete '") + Source + "/" + Folder + "/' '" + Cache + "/" + Folder +
                    "/'\nresult: 0\n";
    Expected += "skip missing folder: " + Source + "/weapons\n";
    EXPECT_EQ(Log, Expected);
    EXPECT_EQ(tarvik_test::ShellOutput("diff -r '" + Source + "/units' '" + Cache + "/units' && echo same"), "same");

    struct Case
    {
        std::string Source, Cache;
        bool bResult;
        std::string Log;
    } Cases[] = {
        {"", Cache, false, "TechA source repo path is empty."},
        {Source, " ", false, "TechA cache path is empty."},
        {Dir / "none", Cache, false,
         "TechA source repo path is not a directory: " + Dir / "none" + "\nfilesystem error=No such file or directory"},
        {"~/none", Cache, false,
         "TechA source repo path is not a directory: " + Dir / "none" +
             "\nraw source=~/none\nfilesystem error=No such file or directory"},
    };
    for (const Case& C : Cases) {
        // Old text in the output must be replaced, not added to, even when the call fails before
        // any command runs.
        std::string Out = "stale";
        EXPECT_EQ(TechAAssetSync::Sync(C.Source, C.Cache, Out), C.bResult) << C.Source;
        EXPECT_EQ(Out, C.Log) << C.Source;
    }
    tarvik_test::WriteFile(Dir / "bin/rsync", "#!/bin/sh\nexit 23\n");
    fs::permissions(Dir / "bin/rsync", fs::perms::owner_all);
    // The failing rsync comes onto PATH only now, after the successful mirror above has used the
    // real one.
    tarvik_test::ScopedEnv Path("PATH", Dir / "bin" + ":" + std::getenv("PATH"));
    EXPECT_FALSE(TechAAssetSync::Sync(Source, Cache, Log));
    // The number is the raw wait status, which holds the exit code in its second byte: 23 * 256 =
    // 5888.
    EXPECT_NE(Log.find("\nresult: 5888\n"), std::string::npos) << Log;
}
