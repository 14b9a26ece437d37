// Locations are not local paths. An sftp:// folder (or any other "scheme://" text) handed to a
// local file operation was once taken as a relative path below the working directory: a
// rename failed for the wrong reason, a new directory appeared as "sftp:/..." under the
// program's folder, a delete reported success for a file it never saw. Each local action is
// fed such locations, from inside a scratch working directory, and must refuse by name
// while nothing is created, moved or removed there, in the trash or at the real targets.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

#include <gtest/gtest.h>

#include "commander/divazaduvudops.h"
#include "commander/divazaduvudops_plan.h"
#include "commander/divazaduvudpane.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Every entry below Root, as relative paths.
std::vector<std::string> Tree(const fs::path& Root)
{
    std::vector<std::string> Names;
    for (const auto& Entry : fs::recursive_directory_iterator(Root))
        Names.push_back(fs::relative(Entry.path(), Root).native());
    std::sort(Names.begin(), Names.end());
    return Names;
}

class locations : public testing::Test
{
protected:
    void SetUp() override
    {
        fs::create_directories(Work / "sftp:/u@h:22/home");
        std::ofstream(Work / "sftp:/u@h:22/home/file.txt") << "a local file that only looks remote";
        fs::create_directories(Home);
        Before = Tree(Work.Path());
        ASSERT_EQ(::getcwd(Previous, sizeof Previous), Previous);
        ASSERT_EQ(::chdir(Work.Path().c_str()), 0);
    }
    void TearDown() override
    {
        ASSERT_EQ(::chdir(Previous), 0);
        // Nothing appeared, moved or went: the look-alike local tree is whole too.
        EXPECT_EQ(Tree(Work.Path()), Before);
        EXPECT_FALSE(fs::exists(Home / ".local/share/Trash/files/file.txt"));
    }

    tarvik_test::TempDir Work{"tarvik-locations"};
    fs::path Home = Work.Path() + "-home";
    tarvik_test::ScopedEnv HomeVariable{"HOME", Home.native()};
    std::vector<std::string> Before;
    char Previous[4096] = {};
};

const std::vector<std::string> kLocations = {"sftp://u@h:22/home/file.txt", "sftp://h/home/new dir",
                                             "ftp://example.org/x", "smb+tls://share/x", "file:///tmp/x"};

TEST_F(locations, EveryLocalActionRefusesThemByName)
{
    for (const std::string& Where : kLocations) {
        SCOPED_TRACE(Where);
        const std::string Refusal = "Not a local path: " + Where;
        const DIVazaduvudOperationEntry Entry{"file.txt", Where, false};
        const DIVazaduvudOperationEntry Folder{"home", Where, true};
        std::string Selected = "stale", Error;

        EXPECT_FALSE(DIVazaduvudCreateDirectory(Where, Work.Path(), Selected, Error));
        EXPECT_EQ(Error, Refusal);
        EXPECT_TRUE(Selected.empty());
        // A relative name on a location as the base directory names the base.
        EXPECT_FALSE(DIVazaduvudCreateDirectory("made", fs::path(Where), Selected, Error));
        EXPECT_EQ(Error, Refusal);

        EXPECT_FALSE(DIVazaduvudRenameEntry(Entry, "renamed.txt", fs::path(Where).parent_path(), Selected, Error));
        EXPECT_EQ(Error, Refusal);
        const DIVazaduvudOperationEntry Local{"local.txt", Work / "sftp:/u@h:22/home/file.txt", false};
        EXPECT_FALSE(DIVazaduvudRenameEntry(Local, Where, Work.Path(), Selected, Error));
        EXPECT_EQ(Error, Refusal);
        EXPECT_FALSE(DIVazaduvudRenameEntry(Local, "moved.txt", fs::path(Where), Selected, Error));
        EXPECT_EQ(Error, Refusal);

        for (const bool bTrash : {false, true}) {
            EXPECT_FALSE(DIVazaduvudDeleteEntries({Entry}, bTrash, Error));
            EXPECT_EQ(Error, Refusal);
            EXPECT_FALSE(DIVazaduvudDeleteEntries({Folder}, bTrash, Error));
            EXPECT_EQ(Error, Refusal);
        }
        std::vector<DIVazaduvudTrashEntry> Records;
        EXPECT_FALSE(DIVazaduvudTrashEntries({Entry}, Records, Error));
        EXPECT_EQ(Error, Refusal);
        EXPECT_FALSE(DIVazaduvudPrepareTrashEntries({Entry}, Records, Error));
        EXPECT_EQ(Error, Refusal);
        EXPECT_TRUE(Records.empty());

        EXPECT_EQ(DIVazaduvudCalculateDirectorySize(Where, {}), 0u);

        DIVazaduvudTransferPlan Plan;
        EXPECT_FALSE(DIVazaduvudBuildTransferPlan({Entry}, Work.Path(), Work.Path(), false,
                                                  DIVazaduvudTransferConflictPolicy::Ask, Plan, Error));
        EXPECT_EQ(Error, Refusal);
        EXPECT_FALSE(DIVazaduvudBuildTransferPlan({Local}, Where, Work.Path(), true,
                                                  DIVazaduvudTransferConflictPolicy::Ask, Plan, Error));
        EXPECT_EQ(Error, Refusal);

        DIVazaduvudDiskSpaceInfo Space;
        EXPECT_FALSE(DIVazaduvudQueryDiskSpace(Where, Space, &Error));
        EXPECT_EQ(Error, Refusal);
        DIVazaduvudPathInfo Info;
        EXPECT_FALSE(DIVazaduvudInspectPath(Where, Work.Path(), Info, &Error));
        EXPECT_EQ(Error, Refusal);
        EXPECT_FALSE(DIVazaduvudInspectPath("home", fs::path(Where), Info, &Error));
        EXPECT_EQ(Error, Refusal);
        std::string Directory = Where, SelectedPath;
        std::vector<DIVazaduvudEntry> Entries;
        std::set<std::string> Marks;
        Error.clear();
        DIVazaduvudRefreshPaneEntries(Directory, SelectedPath, Entries, Marks, DIVazaduvudSortNameAsc, Work.Path(),
                                      &Error);
        EXPECT_EQ(Error, Refusal);
        EXPECT_TRUE(Entries.empty());
    }
}

TEST_F(locations, AbsolutePathsStillLeaveALocationBaseAlone)
{
    // From a pane on a server, an absolute local path names the local disk as before.
    const std::string Base = "sftp://u@h:22/home";
    DIVazaduvudPathInfo Info;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudInspectPath(Work.Path(), fs::path(Base), Info, &Error)) << Error;
    EXPECT_TRUE(Info.bExists);
    EXPECT_TRUE(Info.bDirectory);
    EXPECT_FALSE(DIVazaduvudHasUriScheme("sftp:/u@h/x"));
    EXPECT_FALSE(DIVazaduvudHasUriScheme("1sftp://h/x"));
    EXPECT_FALSE(DIVazaduvudHasUriScheme("my file://x")) << "a space is no scheme character";
    EXPECT_TRUE(DIVazaduvudHasUriScheme("cdda:///dev/sr0"));
    EXPECT_TRUE(DIVazaduvudTypedPathJoinsBase("a/b"));
    EXPECT_TRUE(DIVazaduvudTypedPathJoinsBase("~alice"));
    EXPECT_FALSE(DIVazaduvudTypedPathJoinsBase("~/a"));
    EXPECT_FALSE(DIVazaduvudTypedPathJoinsBase("/a"));
}

} // namespace
