// Downloads through a real job from the loopback sshd: trees with links, overwrites that
// keep the old file until the new one is whole, moves, and link loops on the server.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "transfer_fixture.h"

using namespace sftp_test;
using namespace divazaduvudremote_internal;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

namespace {

class download : public TransferTest
{
};

} // namespace

TEST_F(download, TreeWithNestedDirectoriesEmptyFileLargeFileAndLinksArrivesWhole)
{
    const std::string Tree = LoginPath("tree");
    fs::create_directories(Tree + "/a/b/c");
    WriteFile(Tree + "/empty", "");
    WriteFile(Tree + "/a/big", Bytes(3 * 1000 * 1000, 1));
    WriteFile(Tree + "/a/b/c/leaf", "leaf");
    fs::create_symlink("a/big", Tree + "/to-file");
    fs::create_symlink("a/b", Tree + "/to-dir");

    JobRun Run({Remote(Tree)}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    ASSERT_TRUE(Run.Finish());
    EXPECT_TRUE(Run.Job->Succeeded) << Run.Status();
    EXPECT_EQ(Run.Status(), "Copied 1 item(s).");
    const std::string Out = Local / "tree";
    EXPECT_EQ(ReadFile(Out + "/empty"), "");
    EXPECT_TRUE(fs::is_regular_file(Out + "/empty"));
    EXPECT_EQ(ReadFile(Out + "/a/big"), ReadFile(Tree + "/a/big"));
    EXPECT_EQ(ReadFile(Out + "/a/b/c/leaf"), "leaf");
    // Links are followed on the server: they arrive as a file and a directory.
    EXPECT_FALSE(fs::is_symlink(Out + "/to-file"));
    EXPECT_EQ(ReadFile(Out + "/to-file"), ReadFile(Tree + "/a/big"));
    EXPECT_FALSE(fs::is_symlink(Out + "/to-dir"));
    EXPECT_EQ(ReadFile(Out + "/to-dir/c/leaf"), "leaf");
    EXPECT_EQ(Run.Job->BytesDone.load(), Run.Job->BytesTotal.load());
    EXPECT_EQ(Run.Job->ItemsDone.load(), Run.Job->ItemsTotal.load());
    EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
}

// A cancel or a dropped connection in the middle of a file that overwrites an existing one:
// the old file stays byte for byte with its mode, and no temporary file is left.
TEST_F(download, CancelOrDroppedConnectionMidFileKeepsTheFileItWouldReplace)
{
    const std::string Old = Bytes(64 * 1024 * 1024, 7);
    for (const bool bDrop : {false, true}) {
        SCOPED_TRACE(bDrop ? "dropped connection" : "cancel");
        const std::string Name = bDrop ? "dropped" : "canceled";
        const std::string Existing = Local / Name;
        WriteFile(LoginPath(Name), Bytes(64 * 1024 * 1024, 9));
        auto Run = RunInterrupted(
            {Remote(LoginPath(Name))}, Local.Path(), 0,
            [&] {
                WriteFile(Existing, Old);
                fs::permissions(Existing, fs::perms(0640));
            },
            [&](JobRun& Running) {
                if (!bDrop) {
                    Running.Job->RequestCancel();
                    return;
                }
                for (const pid_t Pid : Sshd.SessionProcesses())
                    ::kill(Pid, SIGKILL);
            });
        EXPECT_FALSE(Run->Job->Succeeded);
        if (bDrop) {
            EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Failed);
            EXPECT_NE(Run->Status().find("Could not read remote source"), std::string::npos) << Run->Status();
        } else {
            EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Canceled);
        }
        EXPECT_TRUE(ReadFile(Existing) == Old);
        EXPECT_EQ(ModeOf(Existing), 0640u);
        EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
    }
}

TEST_F(download, OverwriteKeepsTheModeAndReplacesALinkWithoutTouchingItsTarget)
{
    WriteFile(LoginPath("report"), "new report");
    WriteFile(Local / "report", "old");
    fs::permissions(Local / "report", fs::perms(0600));
    WriteFile(LoginPath("linked"), "new linked");
    WriteFile(Local / "elsewhere", "link target");
    fs::create_symlink(Local / "elsewhere", Local / "linked");

    JobRun Run({Remote(LoginPath("report")), Remote(LoginPath("linked"))}, Local.Path(), false,
               DIVazaduvudTransferConflictPolicy::Overwrite);
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    EXPECT_EQ(ReadFile(Local / "report"), "new report");
    EXPECT_EQ(ModeOf(Local / "report"), 0600u);
    EXPECT_FALSE(fs::is_symlink(Local / "linked"));
    EXPECT_EQ(ReadFile(Local / "linked"), "new linked");
    EXPECT_EQ(ReadFile(Local / "elsewhere"), "link target");
}

TEST_F(download, MoveRemovesSourcesButKeepsADirectoryWhoseSubtreeHadASkippedFile)
{
    const std::string Tree = LoginPath("moving");
    fs::create_directories(Tree + "/done");
    fs::create_directories(Tree + "/kept");
    WriteFile(Tree + "/top", "top");
    WriteFile(Tree + "/done/one", "one");
    WriteFile(Tree + "/kept/skipped", "remote");
    WriteFile(Tree + "/kept/moved", "moved");
    fs::create_directories(Local / "moving/kept");
    WriteFile(Local / "moving/kept/skipped", "local");

    JobRun Run({Remote(Tree)}, Local.Path(), true, DIVazaduvudTransferConflictPolicy::Skip);
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    EXPECT_EQ(Run.Status(), "Moved 1 item(s).");
    EXPECT_EQ(ReadFile(Local / "moving/kept/skipped"), "local");
    EXPECT_EQ(ReadFile(Local / "moving/kept/moved"), "moved");
    EXPECT_EQ(ReadFile(Local / "moving/done/one"), "one");
    EXPECT_FALSE(fs::exists(Tree + "/top"));
    EXPECT_FALSE(fs::exists(Tree + "/done"));
    EXPECT_FALSE(fs::exists(Tree + "/kept/moved"));
    EXPECT_EQ(ReadFile(Tree + "/kept/skipped"), "remote");
    EXPECT_TRUE(fs::is_directory(Tree));
    EXPECT_NE(LogText().find("event=transfer_item_complete source=" + Uri(Tree) + " skipped=1"), std::string::npos);
}

TEST_F(download, RemoteLinkToAnAncestorEndsWithTheLoopText)
{
    const std::string Tree = LoginPath("loop");
    fs::create_directories(Tree + "/inner");
    fs::create_symlink("..", Tree + "/inner/up");

    JobRun Run({Remote(Tree)}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    ASSERT_TRUE(Run.Finish());
    EXPECT_EQ(Run.Job->Stage.load(), DIVazaduvudTransferStage::Failed);
    EXPECT_NE(Run.Status().find("Symbolic link loop at '"), std::string::npos) << Run.Status();
    // The planning scan meets the loop already, so nothing was written.
    EXPECT_FALSE(fs::exists(Local / "loop"));

    // The copier meets it too, when the loop appears only after the scan.
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "sftp test");
    bool bSkipped = false;
    EXPECT_FALSE(CopyRemoteEntryToLocal(Session, Tree, Local / "loop", *Job, DIVazaduvudTransferConflictPolicy::Ask,
                                        false, bSkipped, Error));
    EXPECT_NE(Error.find("Symbolic link loop at '"), std::string::npos) << Error;
}
