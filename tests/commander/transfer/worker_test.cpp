// The local transfer worker on real trees: totals, copies and moves within and across file
// systems, links kept as links, permission bits, failures that leave no partial file, cancel,
// and the start function with and without a job system.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"
#include "core/core.h"
#include "core/job_system.h"
#include "system_sandbox.h"
#include "worker_seams.h"

using namespace transfer_test;

namespace {

// Builds real trees for the local transfer worker, runs plans over them and checks both the
// reported outcome and what is left on disk. Most tests pass a MakePlan result to RunTransfer,
// which runs the worker on its own thread; under the Ask policy with no answers given, any
// question leads to a cancel, so success there also shows that nothing was asked. A ShmDir puts
// the destination on another file system, where a rename cannot do the move. The last two tests
// start jobs through DIVazaduvudStartTransferJob instead and end them with
// DIVazaduvudShutdownTransferJobs before looking at the result.
class worker : public SeamsTest
{
protected:
    // GoogleTest makes a new fixture object for each test, so every test starts with a directory
    // of its own and may reuse names such as "tree" or "out".
    TempDir Dir{"tarvik-worker"};
    std::string At(const std::string& Relative) const { return Dir / Relative; }
    // Missing parents are made too and an existing directory is no error, so MakeDirs("tree/sub")
    // needs no earlier call for "tree".
    void MakeDirs(const std::string& Relative) { fs::create_directories(At(Relative)); }
};

TEST_F(worker, EmptyPlanSucceedsAtOnce)
{
    const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {}));
    EXPECT_TRUE(Result.bSucceeded);
    EXPECT_EQ(Result.Message, "Copied 0 item(s).");
    EXPECT_EQ(Result.ItemsTotal, 0u);
}

TEST_F(worker, CancelDuringTheScanEndsCanceled)
{
    MakeDirs("src/a");
    WriteFile(At("src/a/f"), "x");
    auto Job = std::make_shared<DIVazaduvudTransferJob>(true, 1, "Commander");
    // The cancel is requested before the worker thread exists, so the result does not depend on
    // how far a scan gets first. RunTransfer makes its own job only when given none, which is why
    // the move flag and item count are repeated by hand above.
    Job->RequestCancel();
    const Outcome Result = RunTransfer(MakePlan(true, Policy::Ask, {{At("src"), At("dst")}}), {}, {}, Job);
    EXPECT_TRUE(Result.bCanceled);
    EXPECT_EQ(Result.Message, "Move canceled. Partial destination files may remain.");
    // Neither side may change: no destination directory appears, and the source file of the move
    // is still there.
    EXPECT_FALSE(Exists(At("dst")));
    EXPECT_TRUE(Exists(At("src/a/f")));
}

TEST_F(worker, SameFileSystemMoveIsOneRenamePerItem)
{
    MakeDirs("tree/sub");
    WriteFile(At("tree/sub/f"), Pattern(5000));
    WriteFile(At("file"), Pattern(300000));
    MakeDirs("out");
    // A rename keeps the inode number while a copy gets a new one. The numbers are taken before
    // the move, and the one of the nested file shows that the directory went over whole rather
    // than being rebuilt around a new file.
    const ino_t TreeInode = InodeOf(At("tree"));
    const ino_t FileInode = InodeOf(At("tree/sub/f"));
    const ino_t TopInode = InodeOf(At("file"));
    const Outcome Result = RunTransfer(
        MakePlan(true, Policy::Ask, {{At("tree"), At("out/tree")}, {At("file"), At("out/file")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(Result.Message, "Moved 2 item(s).");
    EXPECT_EQ(InodeOf(At("out/tree")), TreeInode);
    EXPECT_EQ(InodeOf(At("out/tree/sub/f")), FileInode);
    EXPECT_EQ(InodeOf(At("out/file")), TopInode);
    EXPECT_FALSE(Exists(At("tree")));
    // Entries are counted, not plan items: tree, tree/sub, tree/sub/f and file make 4, while the
    // message speaks of 2 items.
    EXPECT_EQ(Result.ItemsTotal, 4u);
    EXPECT_EQ(Result.ItemsDone, 4u);
    // 5000 + 300000: a renamed file counts with its full size although none of its bytes were
    // copied.
    EXPECT_EQ(Result.BytesDone, 305000u);
}

TEST_F(worker, MoveToTheTmpfsCopiesThenRemoves)
{
    ShmDir Shm;
    MakeDirs("tree/sub");
    const std::string Data = Pattern(700000);
    WriteFile(At("tree/sub/f"), Data);
    // rename() cannot cross file systems, so the data has to be written anew on the tmpfs and the
    // source tree removed afterwards.
    const Outcome Result = RunTransfer(MakePlan(true, Policy::Ask, {{At("tree"), Shm / "tree"}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(ReadFile(Shm / "tree/sub/f"), Data);
    EXPECT_FALSE(Exists(At("tree")));
    // tree, tree/sub and tree/sub/f: directories count as items but add no bytes.
    EXPECT_EQ(Result.ItemsDone, 3u);
    EXPECT_EQ(Result.BytesDone, Data.size());
}

TEST_F(worker, MoveOntoAnExistingDirectoryMergesAndKeepsSkippedSources)
{
    ShmDir Shm;
    MakeDirs("tree/inner");
    WriteFile(At("tree/inner/taken"), "new");
    WriteFile(At("tree/inner/free"), "free");
    fs::create_directories(Shm / "tree/inner");
    WriteFile(Shm / "tree/inner/taken", "old");
    WriteFile(Shm / "tree/mine", "mine");
    // tree and tree/inner exist on both sides. Skip must not pass over these directories as a
    // whole, or "free" would not arrive; it applies to "taken", the one file present on both
    // sides.
    const Outcome Result = RunTransfer(MakePlan(true, Policy::Skip, {{At("tree"), Shm / "tree"}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(ReadFile(Shm / "tree/inner/taken"), "old");
    EXPECT_EQ(ReadFile(Shm / "tree/inner/free"), "free");
    EXPECT_EQ(ReadFile(Shm / "tree/mine"), "mine");
    // The skipped file keeps its directories at the source; the moved one is gone.
    EXPECT_EQ(ReadFile(At("tree/inner/taken")), "new");
    EXPECT_FALSE(Exists(At("tree/inner/free")));
    // A skipped entry counts as done as well, so progress still reaches its total.
    EXPECT_EQ(Result.ItemsDone, Result.ItemsTotal);
}

TEST_F(worker, EmptyAndChunkMultipleFilesCopyExactly)
{
    ShmDir Shm;
    MakeDirs("src");
    // An empty file, a single byte, 262144 and its double, and one byte more than 262144, so that
    // the last read of a file may be full, short or empty.
    const std::vector<std::size_t> Sizes{0, 1, 262144, 524288, 262145};
    std::uint64_t Total = 0;
    for (std::size_t Index = 0; Index < Sizes.size(); ++Index) {
        // The index is the seed, so the check after the copy can rebuild the same bytes from size
        // and index without keeping them.
        WriteFile(At("src/f" + std::to_string(Index)), Pattern(Sizes[Index], static_cast<unsigned>(Index)));
        Total += Sizes[Index];
    }
    // The same tree is copied once within its file system and once to the tmpfs, with the same
    // results expected.
    for (const std::string& Target : {At("copy"), Shm / "copy"}) {
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{At("src"), Target}}));
        ASSERT_TRUE(Result.bSucceeded) << Result.Message;
        EXPECT_EQ(Result.Message, "Copied 1 item(s).");
        for (std::size_t Index = 0; Index < Sizes.size(); ++Index)
            EXPECT_EQ(ReadFile(Target + "/f" + std::to_string(Index)),
                      Pattern(Sizes[Index], static_cast<unsigned>(Index)));
        // The directory src and its five files. The message above says 1 because it counts the
        // items of the plan.
        EXPECT_EQ(Result.ItemsDone, 6u);
        EXPECT_EQ(Result.BytesTotal, Total);
        EXPECT_EQ(Result.BytesDone, Total);
    }
}

TEST_F(worker, ReadFailureMidFileRemovesThePartialFile)
{
    WriteFile(At("first"), "done before");
    WriteFile(At("big"), Pattern(1 << 20));
    MakeDirs("out");
    // The failure is placed halfway through the 1048576 bytes of "big", so part of the destination
    // is written by then. "first" has 11 bytes and does not reach the offset.
    divazaduvudtransfer_internal::SetSourceReadFailureOffset(524288);
    const Outcome Result = RunTransfer(
        MakePlan(false, Policy::Ask, {{At("first"), At("out/first")}, {At("big"), At("out/big")}}));
    // The setting lives outside the job, so it is put back before the first check; otherwise later
    // transfers in this process would fail as well.
    divazaduvudtransfer_internal::SetSourceReadFailureOffset(-1);
    EXPECT_FALSE(Result.bSucceeded);
    EXPECT_EQ(Result.Message, "Failed while reading source file.");
    EXPECT_EQ(ReadFile(At("out/first")), "done before");
    EXPECT_FALSE(Exists(At("out/big")));
    EXPECT_EQ(ReadFile(At("big")), Pattern(1 << 20));
}

TEST_F(worker, FullTmpfsFailsWritingAndRemovesThePartialFile)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a tmpfs needs root";
    MakeDirs("small");
    // The mount point has to exist first. The file system holds 1048576 bytes: the 100000 of
    // "fits" go in, the 3145728 of "huge" cannot.
    tarvik_test::ScopedTmpfs Small(At("small"), 1 << 20);
    WriteFile(At("fits"), Pattern(100000));
    WriteFile(At("huge"), Pattern(3 << 20));
    const Outcome Result = RunTransfer(
        MakePlan(true, Policy::Ask, {{At("fits"), At("small/fits")}, {At("huge"), At("small/huge")}}));
    EXPECT_EQ(Result.Message, "Failed while writing destination file.");
    EXPECT_FALSE(Exists(At("small/huge")));
    EXPECT_EQ(ReadFile(At("small/fits")), Pattern(100000)); // the earlier item stays complete
    // A plan that fails later is not rolled back: the first item has fully moved and its source is
    // gone, while the item that failed keeps its source.
    EXPECT_FALSE(Exists(At("fits")));
    EXPECT_TRUE(Exists(At("huge")));
}

TEST_F(worker, ReadOnlyAndImmutableDestinationsFailWithoutTouchingSources)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounts and chattr need root";
    MakeDirs("ro");
    tarvik_test::ScopedTmpfs ReadOnly(At("ro"), 1 << 20, true);
    WriteFile(At("f"), "data");
    // This is a move, so the source would be deleted after a copy; the failed open must stop the
    // worker before that.
    Outcome Result = RunTransfer(MakePlan(true, Policy::Ask, {{At("f"), At("ro/f")}}));
    EXPECT_EQ(Result.Message, "Failed to open destination file.");
    EXPECT_EQ(ReadFile(At("f")), "data");

    MakeDirs("locked");
    WriteFile(At("locked/f"), "old");
    // Root passes over permission bits, so a read-only mode would not block the write. The
    // immutable flag stops root too, both from writing the file and from deleting it.
    ASSERT_EQ(std::system(("chattr +i '" + At("locked/f") + "'").c_str()), 0);
    Result = RunTransfer(MakePlan(false, Policy::Overwrite, {{At("f"), At("locked/f")}}));
    // The flag is cleared before the checks and before the fixture goes, since an immutable file
    // could not be removed along with its directory.
    std::system(("chattr -i '" + At("locked/f") + "'").c_str());
    EXPECT_EQ(Result.Message, "Failed to open destination file.");
    EXPECT_EQ(ReadFile(At("locked/f")), "old");
}

TEST_F(worker, IntoItselfAndOntoItselfAreRefused)
{
    MakeDirs("tree/inner");
    WriteFile(At("file"), "x");
    struct Case
    {
        std::string Source, Destination, Message;
    };
    // The Overwrite policy does not lift these refusals. In the last case a directory goes onto
    // itself, and the message must be the one for equal paths, not the one for a destination
    // inside the source.
    for (const Case& C : {Case{At("tree"), At("tree/inner/tree"), "Destination cannot be inside the source directory."},
                          Case{At("file"), At("file"), "Source and destination are the same path."},
                          Case{At("tree"), At("tree"), "Source and destination are the same path."}}) {
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Overwrite, {{C.Source, C.Destination}}));
        EXPECT_EQ(Result.Message, C.Message) << C.Destination;
    }
    EXPECT_EQ(ReadFile(At("file")), "x");
    EXPECT_FALSE(Exists(At("tree/inner/tree")));

    // Merging into a destination whose folder is a link into the source: the link goes and a
    // real folder takes its place; nothing is written through it into the source.
    MakeDirs("src/sub/deeper");
    WriteFile(At("src/sub/new.txt"), "copied");
    MakeDirs("merged");
    // If this link were followed, merged/sub/new.txt would be written to src/sub/deeper/new.txt, a
    // path inside the tree being copied.
    ASSERT_EQ(::symlink(At("src/sub/deeper").c_str(), At("merged/sub").c_str()), 0);
    const Outcome Merged = RunTransfer(MakePlan(false, Policy::Overwrite, {{At("src"), At("merged")}}));
    ASSERT_TRUE(Merged.bSucceeded) << Merged.Message;
    struct stat Status{};
    // lstat() looks at the entry itself; stat() would report a directory even if the link were
    // still there.
    ASSERT_EQ(::lstat(At("merged/sub").c_str(), &Status), 0);
    EXPECT_TRUE(S_ISDIR(Status.st_mode));
    EXPECT_EQ(ReadFile(At("merged/sub/new.txt")), "copied");
    EXPECT_FALSE(Exists(At("src/sub/deeper/new.txt")));
    EXPECT_TRUE(fs::is_directory(At("src/sub/deeper")));
}

TEST_F(worker, FifoOrDeviceNodeInATreeFailsWithTheLibraryText)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "mknod needs root";
    MakeDirs("fifo");
    ASSERT_EQ(::mkfifo(At("fifo/pipe").c_str(), 0600), 0);
    MakeDirs("dev");
    // Character device 1,3 is the null device on Linux. Making a device node is the step that
    // needs root; the pipe alone would not.
    ASSERT_EQ(::mknod(At("dev/null").c_str(), S_IFCHR | 0600, makedev(1, 3)), 0);
    for (const std::string& Tree : {std::string("fifo"), std::string("dev")}) {
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{At(Tree), At("out-" + Tree)}}));
        EXPECT_FALSE(Result.bSucceeded);
        // This is the C library's text for EINVAL, passed on as the message of the job. Opening
        // the pipe for reading could instead wait for a writer that does not exist.
        EXPECT_EQ(Result.Message, "Invalid argument") << Tree;
        // The directory and the node in it: the special file is counted in the total even though
        // it cannot be copied.
        EXPECT_EQ(Result.ItemsTotal, 2u);
    }
}

TEST_F(worker, OddNamesCopyAndASocketFailsWithTheLibraryText)
{
    ShmDir Shm;
    MakeDirs("names");
    // Linux file names are bytes without '/' or NUL, so a line break, bytes that are not valid
    // UTF-8, outer spaces and a leading dash must all pass unchanged. Each file holds its own
    // name, which would show a mix-up.
    const std::vector<std::string> Names{"line\nbreak", "latin1-\xe9\xff", " lead and trail ", "-dash"};
    for (const std::string& Name : Names)
        WriteFile(At("names/" + Name), Name);
    Outcome Result = RunTransfer(MakePlan(true, Policy::Ask, {{At("names"), Shm / "names"}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    for (const std::string& Name : Names)
        EXPECT_EQ(ReadFile(Shm / ("names/" + Name)), Name);
    EXPECT_FALSE(Exists(At("names")));

    MakeDirs("sock");
    const int Socket = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un Address{};
    Address.sun_family = AF_UNIX;
    const std::string SocketPath = At("sock/s");
    // sun_path is a small fixed array. A size strictly below it leaves room for the terminating
    // zero that the memcpy takes along with size() + 1.
    ASSERT_LT(SocketPath.size(), sizeof(Address.sun_path));
    std::memcpy(Address.sun_path, SocketPath.c_str(), SocketPath.size() + 1);
    // bind() creates the socket's entry in the directory. Closing the descriptor does not remove
    // it, so its presence at the end tells what the worker did.
    ASSERT_EQ(::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)), 0);
    Result = RunTransfer(MakePlan(true, Policy::Ask, {{At("sock"), Shm / "sock"}}));
    ::close(Socket);
    EXPECT_EQ(Result.Message, "Invalid argument");
    EXPECT_TRUE(Exists(SocketPath)); // a failed move removes nothing of its source
}

TEST_F(worker, LinksOfEveryKindAreCopiedAsLinks)
{
    ShmDir Shm;
    MakeDirs("tree/dir");
    WriteFile(At("tree/file"), Pattern(1000));
    fs::create_symlink("file", At("tree/to-file"));
    fs::create_symlink("dir", At("tree/to-dir"));
    fs::create_symlink("missing", At("tree/dangling"));
    // Followed as directories, this link would lead back up into tree without end, and "loop"
    // below points to itself and cannot be resolved at all. Neither may be followed by the scan.
    fs::create_symlink("..", At("tree/dir/l"));
    fs::create_symlink("loop", At("tree/loop"));
    fs::create_symlink(At("tree/file"), At("top"));
    fs::create_symlink("nowhere", At("top-dangling"));
    for (const std::string& Base : {At("copy"), Shm / "copy"}) {
        fs::create_directories(Base);
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask,
                                                    {{At("tree"), Base + "/tree"},
                                                     {At("top"), Base + "/top"},
                                                     {At("top-dangling"), Base + "/top-dangling"}}));
        ASSERT_TRUE(Result.bSucceeded) << Result.Message;
        // tree, dir, file, four links, l; then the two top-level links: one item, no bytes each.
        EXPECT_EQ(Result.ItemsTotal, 10u);
        // The bytes of "file" alone, although to-file and top lead to it as well.
        EXPECT_EQ(Result.BytesTotal, 1000u);
        EXPECT_EQ(Result.ItemsDone, 10u);
        for (const auto& [Link, Target] : std::vector<std::pair<std::string, std::string>>{
                 {"tree/to-file", "file"},
                 {"tree/to-dir", "dir"},
                 {"tree/dangling", "missing"},
                 {"tree/dir/l", ".."},
                 {"tree/loop", "loop"},
                 {"top", At("tree/file")},
                 {"top-dangling", "nowhere"}}) {
            // symlink_status() describes the link; status() would follow it and fail on the
            // dangling ones.
            EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Base + "/" + Link))) << Link;
            std::error_code Error;
            // The stored text is compared, so a relative target has to stay relative and an
            // absolute one still names the source tree. With the error code, an unreadable link
            // gives an empty path and a failed check instead of an exception.
            EXPECT_EQ(fs::read_symlink(Base + "/" + Link, Error).native(), Target) << Link;
        }
    }
}

TEST_F(worker, CrossFileSystemMoveLeavesADirectoryBehindALinkUntouched)
{
    ShmDir Shm;
    MakeDirs("outside");
    WriteFile(At("outside/precious"), "keep me");
    MakeDirs("tree");
    WriteFile(At("tree/own"), "mine");
    // After the copy the source tree is deleted. Deleting through this link would empty "outside",
    // which is not part of the plan, so the link itself has to be removed and not what it points
    // to.
    fs::create_symlink(At("outside"), At("tree/lib"));
    const Outcome Result = RunTransfer(MakePlan(true, Policy::Ask, {{At("tree"), Shm / "tree"}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(ReadFile(At("outside/precious")), "keep me");
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Shm / "tree/lib")));
    EXPECT_FALSE(Exists(At("tree")));
}

TEST_F(worker, PermissionBitsAreKept)
{
    ShmDir Shm;
    MakeDirs("tree");
    ::chmod(At("tree").c_str(), 0700);
    WriteFile(At("tree/secret"), "s");
    ::chmod(At("tree/secret").c_str(), 0600);
    WriteFile(At("tree/script"), "#!");
    ::chmod(At("tree/script").c_str(), 0750);
    fs::create_directories(Shm / "over");
    WriteFile(Shm / "over/secret", "old, readable by all");
    ::chmod((Shm / "over/secret").c_str(), 0666);
    // The mask belongs to the whole process, so the worker thread gets it too. Fixing it at 022
    // makes the result independent of the caller: a file created plainly with 0666 would end as
    // 0644, not 0600. It is restored before the ASSERT lines, which may leave the test early.
    const mode_t Previous = ::umask(022);
    const Outcome Copy = RunTransfer(MakePlan(false, Policy::Ask, {{At("tree"), Shm / "tree"}}));
    const Outcome Over = RunTransfer(MakePlan(false, Policy::Overwrite, {{At("tree/secret"), Shm / "over/secret"}}));
    ::umask(Previous);
    ASSERT_TRUE(Copy.bSucceeded) << Copy.Message;
    ASSERT_TRUE(Over.bSucceeded) << Over.Message;
    EXPECT_EQ(ModeOf(Shm / "tree"), 0700u);
    EXPECT_EQ(ModeOf(Shm / "tree/secret"), 0600u);
    EXPECT_EQ(ModeOf(Shm / "tree/script"), 0750u);
    // The replaced file was 0666; it takes the mode of its source and does not keep its own.
    EXPECT_EQ(ModeOf(Shm / "over/secret"), 0600u);
    EXPECT_EQ(ReadFile(Shm / "over/secret"), "s");
}

TEST_F(worker, OverwriteReplacesADirectoryWhereAFileGoesAndAFileWhereADirectoryGoes)
{
    MakeDirs("out/f/deep");
    WriteFile(At("out/f/deep/x"), "x");
    WriteFile(At("f"), "file");
    MakeDirs("d");
    WriteFile(At("d/inside"), "in");
    WriteFile(At("out/d"), "a file in the way");
    // Both clashes are between different kinds: out/f is a directory with content that has to go
    // entirely before the file fits, and out/d is a file that must make room for a directory.
    const Outcome Result =
        RunTransfer(MakePlan(false, Policy::Overwrite, {{At("f"), At("out/f")}, {At("d"), At("out/d")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(ReadFile(At("out/f")), "file");
    EXPECT_EQ(ReadFile(At("out/d/inside")), "in");
}

// The question is answered from the calling thread: the worker cannot be running on it.
void AnswerOneQuestion(const std::shared_ptr<DIVazaduvudTransferJob>& Job, JobSystem* Jobs, std::string& LabelSeen)
{
    // The time limit ends the loop if the worker hangs; the caller's checks then fail instead of
    // the test running on forever.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Job->IsFinished() && std::chrono::steady_clock::now() < Deadline) {
        DIVazaduvudTransferConflict Conflict;
        if (Job->GetPendingConflict(Conflict)) {
            // While its question is open the worker is still inside the job, so the pool must list
            // it as active and the label can be read without a race.
            if (Jobs)
                for (const JobInfo& Info : Jobs->GetSnapshot().ActiveJobs)
                    LabelSeen = Info.Label;
            Job->ResolveConflict(Action::Overwrite, "");
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(worker, StartFunctionRunsOnAnotherThreadWithAndWithoutAJobSystem)
{
    for (const bool bWithJobSystem : {false, true}) {
        // Both files are written again in each round, because the first round has already replaced
        // the content of b.
        WriteFile(At("a"), "new");
        WriteFile(At("b"), "old");
        Core Root;
        JobSystem Jobs(1);
        if (bWithJobSystem) {
            ASSERT_TRUE(Jobs.Start());
            Root.pJobSystem = &Jobs;
        }
        // p is shared by the whole program, so it is swapped for this round and given back after
        // the transfers and the pool have ended. Root and Jobs are locals of the round and must
        // outlive that use.
        Core* const Previous = p;
        p = &Root;
        auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "Commander");
        ASSERT_TRUE(DIVazaduvudStartTransferJob(Job, MakePlan(false, Policy::Ask, {{At("a"), At("b")}})));
        std::string Label;
        AnswerOneQuestion(Job, bWithJobSystem ? &Jobs : nullptr, Label);
        DIVazaduvudShutdownTransferJobs();
        Jobs.Stop();
        p = Previous;
        EXPECT_TRUE(Job->MakeUiSnapshot().bSucceeded) << bWithJobSystem;
        EXPECT_EQ(ReadFile(At("b")), "new");
        // Without a job system AnswerOneQuestion gets a null pointer and leaves the label empty.
        EXPECT_EQ(Label, bWithJobSystem ? "commander copy" : "");
    }
}

TEST_F(worker, ShutdownCancelsATransferWaitingForAnAnswer)
{
    WriteFile(At("a"), "new");
    WriteFile(At("b"), "old");
    auto Job = std::make_shared<DIVazaduvudTransferJob>(true, 1, "Commander");
    ASSERT_TRUE(DIVazaduvudStartTransferJob(Job, MakePlan(true, Policy::Ask, {{At("a"), At("b")}})));
    DIVazaduvudTransferConflict Conflict;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Shutdown is called once the question is open, so it meets a worker that is waiting for an
    // answer nobody will give.
    while (!Job->GetPendingConflict(Conflict) && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The snapshot is read directly afterwards, so the job must have ended by the time this call
    // returns.
    DIVazaduvudShutdownTransferJobs();
    EXPECT_TRUE(Job->MakeUiSnapshot().bCanceled);
    EXPECT_EQ(Job->MakeUiSnapshot().MessageText, "Move canceled. Partial destination files may remain.");
    EXPECT_EQ(ReadFile(At("a")), "new");
}

} // namespace
