// Downloads through a real job from the loopback sshd: trees with links, overwrites that
// keep the old file until the new one is whole, moves, and link loops on the server.
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sched.h>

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

// A large file may go in byte ranges over several sessions: by the automatic choice (for
// 128 MiB on loopback two to four streams, by the hardware threads) or a forced count. Either way it replaces the old file only
// when whole, keeps that file's mode, and every stream logs its range's begin and end.
TEST_F(download, ALargeFileInSeveralRangesArrivesWhole)
{
    cpu_set_t Usable;
    CPU_ZERO(&Usable);
    const std::size_t Threads = ::sched_getaffinity(0, sizeof(Usable), &Usable) == 0
                                    ? std::size_t(CPU_COUNT(&Usable))
                                    : std::max(1u, std::thread::hardware_concurrency());
    const struct
    {
        const char* Streams; // TARVIK_DIVAZADUVUD_SFTP_STREAMS, null: unset
        std::size_t Size;
        std::size_t Expected;
    } Cases[] = {{nullptr, 128 * 1024 * 1024, std::min<std::size_t>(Threads, std::clamp<std::size_t>(Threads / 4, 2, 4))},
                 {"4", 10 * 1024 * 1024 + 7, 4},
                 {"12", 3 * 1024 * 1024, 2}};
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Streams ? Case.Streams : "automatic");
        tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS",
                                       Case.Streams ? std::optional<std::string>(Case.Streams) : std::nullopt};
        fs::remove(LogPath);
        const std::string Data = Bytes(Case.Size, static_cast<unsigned>(Case.Size));
        WriteFile(LoginPath("large"), Data);
        WriteFile(Local / "large", "old");
        fs::permissions(Local / "large", fs::perms(0640));

        JobRun Run({Remote(LoginPath("large"))}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Overwrite);
        ASSERT_TRUE(Run.Finish());
        ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
        EXPECT_TRUE(ReadFile(Local / "large") == Data);
        EXPECT_EQ(ModeOf(Local / "large"), 0640u);
        EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
        EXPECT_EQ(Run.Job->BytesDone.load(), Case.Size);
        const std::string Text = LogText();
        const auto Direction = [&](std::size_t Stream) {
            return Case.Expected == 1 ? std::string("download")
                                      : "download_stream_" + std::to_string(Stream) + "_of_" +
                                            std::to_string(Case.Expected);
        };
        for (std::size_t Stream = 1; Stream <= Case.Expected; ++Stream)
            for (const char* Event : {"sftp_transfer_begin", "sftp_transfer_end"})
                EXPECT_NE(Text.find(std::string("event=") + Event + " direction=" + Direction(Stream) + " path=\"" +
                                    LoginPath("large") + "\" success=1"),
                          std::string::npos)
                    << Event << " " << Stream;
        EXPECT_EQ(Text.find("direction=download_stream_" + std::to_string(Case.Expected + 1)), std::string::npos);
    }
}

// A cancel while four streams read their ranges stops all of them: the old file stays with
// its mode and no temporary file is left.
TEST_F(download, CancelDuringSeveralRangesKeepsTheFileItWouldReplace)
{
    tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
    const std::string Old = Bytes(1024 * 1024, 2);
    const std::string Existing = Local / "ranged";
    WriteFile(LoginPath("ranged"), Bytes(64 * 1024 * 1024, 3));
    auto Run = RunInterrupted(
        {Remote(LoginPath("ranged"))}, Local.Path(), 0,
        [&] {
            WriteFile(Existing, Old);
            fs::permissions(Existing, fs::perms(0604));
        },
        [](JobRun& Running) { Running.Job->RequestCancel(); });
    EXPECT_FALSE(Run->Job->Succeeded);
    EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Canceled);
    EXPECT_TRUE(ReadFile(Existing) == Old);
    EXPECT_EQ(ModeOf(Existing), 0604u);
    EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
    EXPECT_NE(LogText().find("direction=download_stream_4_of_4"), std::string::npos);
}

// The listing's records stand in for a stat of every plain file and directory; only the top
// entry and the links (followed, so the listing cannot tell what they lead to) are asked
// about, by the planning scan and by the copy alike.
TEST_F(download, ListedEntriesNeedNoStatOfTheirOwn)
{
    const std::string Tree = LoginPath("listed");
    fs::create_directories(Tree + "/a/b");
    for (const char* Name : {"one", "two", "a/three", "a/b/four"})
        WriteFile(Tree + "/" + Name, Name);
    fs::create_symlink("a/three", Tree + "/to-file");
    fs::create_symlink("a", Tree + "/to-dir");

    JobRun Run({Remote(Tree)}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    const std::string Out = Local / "listed";
    EXPECT_EQ(ReadFile(Out + "/a/b/four"), "a/b/four");
    EXPECT_EQ(ReadFile(Out + "/to-file"), "a/three");
    EXPECT_EQ(ReadFile(Out + "/to-dir/b/four"), "a/b/four");
    EXPECT_EQ(Run.Job->ItemsDone.load(), Run.Job->ItemsTotal.load());
    // The job's two sessions: the scan's and the copy's (the registration's came before).
    std::vector<std::string> Summaries;
    bool bInJob = false;
    for (const std::string& Line : Lines(LogText())) {
        bInJob = bInJob || Line.find(" event=transfer_begin ") != std::string::npos;
        if (bInJob && Line.find(" event=sftp_operation_summary ") != std::string::npos)
            Summaries.push_back(Line);
    }
    ASSERT_EQ(Summaries.size(), 2u);
    for (const std::string& Summary : Summaries)
        EXPECT_NE(Summary.find(" stat=3 lstat=0 "), std::string::npos) << Summary;
}

// A question about a file of a run (each close travels with the next file's open) comes only
// once every file before it is in place and booked; the answer then holds for that file alone.
TEST_F(download, AQuestionInARunComesOnceTheFilesBeforeItAreInPlace)
{
    const std::string Tree = LoginPath("asked");
    fs::create_directories(Tree);
    for (unsigned Index = 0; Index < 10; ++Index)
        WriteFile(Tree + "/f" + std::to_string(Index), Bytes(2000 + Index, Index));
    // The server lists the directory in the order the file system gives.
    std::vector<std::string> Order;
    for (const auto& Entry : fs::directory_iterator(Tree))
        Order.push_back(Entry.path().filename().string());
    const std::size_t Asked = Order.size() / 2;
    const std::string Out = Local / "asked";
    fs::create_directories(Out);
    WriteFile(Out + "/" + Order[Asked], "local");

    JobRun Run({Remote(Tree)}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Question;
    ASSERT_TRUE(Run.NextConflict(Question));
    ASSERT_EQ(Question.Kind, DIVazaduvudTransferConflictKind::Directory);
    ASSERT_TRUE(Run.Job->ResolveConflict(DIVazaduvudTransferConflictAction::Merge, ""));
    ASSERT_TRUE(WaitUntil([&] { return !Run.Job->GetPendingConflict(Question) || Question.DestinationPath != Out; }));
    ASSERT_TRUE(Run.NextConflict(Question));
    EXPECT_EQ(Question.DestinationPath, Out + "/" + Order[Asked]);
    for (std::size_t Index = 0; Index < Asked; ++Index)
        EXPECT_EQ(ReadFile(Out + "/" + Order[Index]), ReadFile(Tree + "/" + Order[Index])) << Order[Index];
    EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
    EXPECT_EQ(Run.Job->ItemsDone.load(), 1 + Asked);
    ASSERT_TRUE(Run.Job->ResolveConflict(DIVazaduvudTransferConflictAction::Skip, ""));
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    for (std::size_t Index = 0; Index < Order.size(); ++Index)
        EXPECT_EQ(ReadFile(Out + "/" + Order[Index]), Index == Asked ? "local" : ReadFile(Tree + "/" + Order[Index]))
            << Order[Index];
    EXPECT_EQ(Run.Job->ItemsDone.load(), Run.Job->ItemsTotal.load());
}

// A run whose server fails one file's close, in the middle of the run or at its end: the job
// ends with that close's error, the files before it are in place, that file and the ones after
// it are not, and no temporary file is left; the sources stay on the server.
TEST_F(download, AFailedCloseInARunEndsTheJobThereWithNothingTemporaryLeft)
{
    constexpr std::size_t kFiles = 10;
    for (const std::size_t Failing : {kFiles / 2, kFiles - 1}) {
        SCOPED_TRACE(Failing);
        ScriptedDestination Scripted;
        const std::string Tree = Scripted.Served / "run";
        fs::create_directories(Tree);
        for (unsigned Index = 0; Index < kFiles; ++Index)
            WriteFile(Tree + "/f" + std::to_string(Index), Bytes(3000 + Index, Index));
        // The server lists the directory in the order the file system gives.
        std::vector<std::string> Order;
        for (const auto& Entry : fs::directory_iterator(Tree))
            Order.push_back(Entry.path().filename().string());
        Scripted.Server.FailCloseOf = {Order[Failing]};
        Scripted.Serve(Sandbox.User());
        tarvik_test::TempDir Into{"tarvik-sftp-run"};
        JobRun Run({{"run", Scripted.RootUri + "/run", true}}, Into.Path(), true,
                   DIVazaduvudTransferConflictPolicy::Overwrite);
        ASSERT_TRUE(Run.Finish());
        EXPECT_FALSE(Run.Job->Succeeded);
        EXPECT_TRUE(Run.Status().find("Could not finalize remote source: SFTP error 4 (FAILURE)") != std::string::npos)
            << Run.Status();
        for (std::size_t Index = 0; Index < Order.size(); ++Index) {
            EXPECT_EQ(fs::exists(Into / ("run/" + Order[Index])), Index < Failing) << Order[Index];
            // A move removes each source once its copy is in place, and no other.
            EXPECT_EQ(fs::exists(Tree + "/" + Order[Index]), Index >= Failing) << Order[Index];
        }
        EXPECT_EQ(Run.Job->ItemsDone.load(), 1 + Failing);
        EXPECT_TRUE(TemporaryFiles(Into.Path()).empty());
    }
}
