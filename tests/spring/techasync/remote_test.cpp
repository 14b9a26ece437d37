// Clones and updates with the real git. Addresses of the GitHub form reach a local bare
// repository through url.<file URL>.insteadOf, given to git by GIT_CONFIG_COUNT/KEY/VALUE.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "spring/s3oviewerwindow_sync.h"
#include "techa_fixtures.h"
#include "techasync_run.h"
#include "temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Bare repositories below Base/<owner>/<repo>.git, and the environment that sends
// https://<GitHub host>/ there.
class RemoteGitHub
{
public:
    RemoteGitHub()
    {
        const std::vector<std::string> Env =
            tarvik_test::TechAGitRedirectEnvironment(Dir / "base", "https://" + tarvik_spring::TechAGitHost() + "/");
        for (const std::string& Entry : Env) {
            // Only the first equals sign separates name from value; later ones belong to the
            // value.
            const std::size_t Equals = Entry.find('=');
            Scoped.push_back(std::make_unique<tarvik_test::ScopedEnv>(Entry.substr(0, Equals), Entry.substr(Equals + 1)));
        }
        tarvik_test::TechACacheBuilder Tree(Dir / "tree");
        Tree.AddUnit("armcom.lua", tarvik_test::LuaUnitFile{});
        Tree.AddCubeModel("armcom.s3o");
        Tree.AddTexture("cube.dds");
        // Besides master the repository gets a "dev" branch, whose extra file units/dev.lua later
        // shows which branch was checked out.
        bMade = tarvik_test::MakeTechABareRepository(Dir / "tree", Dir / "base/owner/repo.git", {"dev"});
    }
    // Addresses keep their public form. git rewrites them itself, so statuses and logs show the
    // GitHub address although the data comes from the local folder.
    std::string Url(const std::string& Path) const { return "https://" + tarvik_spring::TechAGitHost() + "/" + Path; }

    // Declared before the guards, the folder is destroyed after them, so the environment never
    // points git at a base that is already deleted.
    tarvik_test::TempDir Dir;
    std::vector<std::unique_ptr<tarvik_test::ScopedEnv>> Scoped;
    bool bMade = false;
};

bool RemoteHas(const std::string& Log, const std::string& Text)
{
    return Log.find(Text) != std::string::npos;
}

} // namespace

TEST(remote, ClonesIntoTheFolderOfTheCacheKeyAndUpdatesOnTheNextRun)
{
    RemoteGitHub Hub;
    ASSERT_TRUE(Hub.bMade);
    struct Case
    {
        const char* Address;
        const char* Key;
        const char* Branch; // "" for none
    } Cases[] = {
        {"owner/repo", "owner_repo", ""},
        {"owner/repo.git/", "owner_repo", ""},
        {"owner/repo/tree/dev", "owner_repo_dev", "dev"},
    };
    int Run = 0;
    for (const Case& C : Cases) {
        // A fresh cache for each row makes its first run a clone, even though two rows share the
        // same key.
        const std::string Cache = Hub.Dir / ("cache" + std::to_string(++Run));
        const std::string Clone = Cache + "/.source/" + C.Key;
        const std::string Q = "'" + Clone + "'";
        const bool bBranch = *C.Branch != '\0';
        // The first run gets the address in quotes and the second without them; both must arrive
        // at the same clone.
        TechASyncOutcome R = TechASyncRunWorker("'" + Hub.Url(C.Address) + "'", Cache);
        ASSERT_TRUE(R.bSucceeded) << C.Address << "\n" << R.Log;
        // For the dev row this reads: git clone --depth 1 --branch 'dev' -- followed by the quoted
        // address and folder. The "--" keeps git from reading what follows as options.
        const std::string Clone1 = std::string("run: git clone --depth 1 ") +
                                   (bBranch ? std::string("--branch '") + C.Branch + "' " : std::string()) + "-- '" +
                                   Hub.Url("owner/repo.git") + "' " + Q + "\n";
        EXPECT_TRUE(RemoteHas(R.Log, "remote source=" + Hub.Url("owner/repo.git") + "\n")) << R.Log;
        // Without a branch the text searched for is "remote branch=" with nothing after it, and it
        // must be absent.
        EXPECT_EQ(RemoteHas(R.Log, std::string("remote branch=") + C.Branch + "\n"), bBranch) << R.Log;
        EXPECT_TRUE(RemoteHas(R.Log, "remote local clone=" + Clone + "\n")) << R.Log;
        EXPECT_TRUE(RemoteHas(R.Log, Clone1)) << R.Log;
        EXPECT_TRUE(fs::is_directory(Clone + "/.git"));
        EXPECT_TRUE(fs::exists(Cache + "/objects3d/armcom.s3o"));
        EXPECT_EQ(fs::exists(Cache + "/units/dev.lua"), bBranch) << C.Address;

        // The next run fetches what came since into the same clone.
        const std::string Added = "units/added" + std::to_string(Run) + ".lua";
        // The rows share one bare repository and two of them commit to master, so the run number
        // in the file name keeps each commit a real addition.
        ASSERT_TRUE(tarvik_test::CommitToTechABareRepository(Hub.Dir / "base/owner/repo.git", bBranch ? C.Branch : "master",
                                                             Added, "return {}\n"));
        R = TechASyncRunWorker(Hub.Url(C.Address), Cache);
        ASSERT_TRUE(R.bSucceeded) << C.Address << "\n" << R.Log;
        // A second clone would also bring the new file, so its presence alone would not prove that
        // the existing clone was updated.
        EXPECT_FALSE(RemoteHas(R.Log, "git clone")) << R.Log;
        if (bBranch) {
            EXPECT_TRUE(RemoteHas(R.Log, "run: git -C " + Q + " fetch --depth 1 -- origin 'dev'\n")) << R.Log;
            // checkout -B moves the local branch to the fetched commit even if it already exists,
            // so this update does not depend on a fast-forward. Without a branch the clone is
            // pulled instead, and only forward.
            EXPECT_TRUE(RemoteHas(R.Log, "run: git -C " + Q + " checkout -B 'dev' FETCH_HEAD --\n")) << R.Log;
        } else {
            EXPECT_TRUE(RemoteHas(R.Log, "run: git -C " + Q + " pull --ff-only\n")) << R.Log;
        }
        EXPECT_TRUE(fs::exists(Cache + "/" + Added)) << C.Address;
    }
}

TEST(remote, AMissingRepositoryFailsWithoutWaitingForInput)
{
    RemoteGitHub Hub;
    ASSERT_TRUE(Hub.bMade);
    const TechASyncOutcome R = TechASyncRunWorker(Hub.Url("owner/missing"), Hub.Dir / "cache");
    EXPECT_TRUE(R.bFinished);
    EXPECT_FALSE(R.bSucceeded);
    EXPECT_EQ(R.Status, "Failed to clone TechA source URL: " + Hub.Url("owner/missing.git"));
    // 128 is the code git exits with on a fatal error, here a repository that is not there. The
    // missing objects3d below shows that no folder was mirrored afterwards.
    EXPECT_TRUE(RemoteHas(R.Log, "result: exit=128\n")) << R.Log;
    EXPECT_FALSE(fs::exists(Hub.Dir / "cache/objects3d"));
}

TEST(remote, ABranchThatGitWouldTakeForAnOptionRunsNothing)
{
    RemoteGitHub Hub;
    ASSERT_TRUE(Hub.bMade);
    // The file would appear if git took the branch for its --upload-pack option and ran the given
    // command.
    const std::string Marker = Hub.Dir / "x";
    // The branch segment ends at the space; the rest is the address's further text.
    const TechASyncOutcome R =
        TechASyncRunWorker(Hub.Url("owner/repo/tree/--upload-pack=touch " + Marker), Hub.Dir / "cache");
    EXPECT_FALSE(R.bSucceeded);
    EXPECT_EQ(R.Status, "Invalid branch in TechA source URL: --upload-pack=touch");
    // The refusal must come before the first command, so the log has no run line and not even the
    // folder for clones is created.
    EXPECT_FALSE(RemoteHas(R.Log, "run: ")) << R.Log;
    EXPECT_FALSE(fs::exists(Hub.Dir / "cache/.source"));
    EXPECT_FALSE(fs::exists(Marker));
}
