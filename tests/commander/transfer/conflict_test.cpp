// Existing destinations settled by the worker, every answer given from the test thread while
// the worker waits on its own; skipped trees counted as done. Also the worker's idle I/O
// class and its pacing on removable destinations.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"
#include "services/system_roots.h"
#include "worker_seams.h"

using namespace transfer_test;

namespace {

// Runs real transfers onto destinations that already exist and checks how each answer or policy
// settles them. Most tests hand RunTransfer a plan and a list of answers, then compare the files,
// the number of questions and the progress counts. The I/O class test starts its own worker thread
// instead, because it must look at that thread during and after the job. The pacing tests replace
// the worker's clock and sleep, so that seconds of waiting are added up and not spent. Both groups
// derive from this fixture for its directory and path helper.
class conflict : public SeamsTest
{
protected:
    TempDir Dir{"tarvik-conflict"};
    std::string At(const std::string& Relative) const { return Dir / Relative; }

    // Sets access and modification time alike, and on a link changes the link itself, not its
    // target.
    void SetTime(const std::string& Path, std::time_t Seconds)
    {
        const timespec Times[2] = {{Seconds, 0}, {Seconds, 0}};
        ::utimensat(AT_FDCWD, Path.c_str(), Times, AT_SYMLINK_NOFOLLOW);
    }
};

// Each row is one answer to one file conflict, with what the destination must hold afterwards. A
// failing row must leave the old content in place.
TEST_F(conflict, EveryFileAnswer)
{
    struct Case
    {
        const char* Name;
        Action Answer;
        std::string Rename;          // relative, or empty
        std::string DestinationData; // what the destination holds before
        std::time_t SourceTime, DestinationTime;
        bool bSucceeds;
        std::string Message;         // failure text
        std::string Expected;        // destination content afterwards
    };
    // "nex" has the length of "new" and differs only in the last byte, so neither a size check nor
    // a partial comparison passes that row. In the "older" rows an equal time counts as not older,
    // and the old file stays.
    const std::vector<Case> Cases{
        {"skip", Action::Skip, "", "old", 100, 100, true, "", "old"},
        {"skip all", Action::SkipAll, "", "old", 100, 100, true, "", "old"},
        {"overwrite", Action::Overwrite, "", "old", 100, 100, true, "", "new"},
        {"overwrite all", Action::OverwriteAll, "", "old", 100, 100, true, "", "new"},
        {"compare equal", Action::CompareByContent, "", "new", 100, 100, true, "", "new"},
        {"compare last byte", Action::CompareByContent, "", "nex", 100, 100, true, "", "new"},
        {"older same time", Action::OverwriteAllOlder, "", "old", 100, 100, true, "", "old"},
        {"older destination", Action::OverwriteAllOlder, "", "old", 200, 100, true, "", "new"},
        {"newer destination", Action::OverwriteAllOlder, "", "old", 100, 200, true, "", "old"},
        {"merge is no file answer", Action::Merge, "", "old", 100, 100, false, "Invalid file conflict decision.",
         "old"},
        {"rename to a free path", Action::Rename, "renamed", "old", 100, 100, true, "", "old"},
        {"rename to an existing path", Action::Rename, "taken", "old", 100, 100, false,
         "Rename target already exists: ", "old"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Every case starts from an empty directory, or a file renamed by an earlier case would
        // still be there.
        fs::remove_all(At("d"));
        fs::create_directories(At("d"));
        WriteFile(At("src"), "new");
        WriteFile(At("d/dst"), C.DestinationData);
        WriteFile(At("d/taken"), "taken");
        // Set the times after the writes above, since writing a file renews its modification time.
        SetTime(At("src"), C.SourceTime);
        SetTime(At("d/dst"), C.DestinationTime);
        const std::string Rename = C.Rename.empty() ? "" : At("d/" + C.Rename);
        const Outcome Result =
            RunTransfer(MakePlan(false, Policy::Ask, {{At("src"), At("d/dst")}}), {{C.Answer, Rename}});
        // One question even where the answer is refused: a bad answer fails the transfer and is
        // not asked for again.
        EXPECT_EQ(Result.Questions, 1);
        EXPECT_EQ(Result.bSucceeded, C.bSucceeds) << Result.Message;
        if (!C.bSucceeds) {
            // Only the refused rename ends its message with a path, here that of d/taken; the
            // merge row has no rename path and adds nothing.
            EXPECT_EQ(Result.Message, C.Message + (C.Rename.empty() ? "" : Rename));
        }
        EXPECT_EQ(ReadFile(At("d/dst")), C.Expected);
        if (C.Answer == Action::Rename && C.bSucceeds) {
            EXPECT_EQ(ReadFile(Rename), "new");
        }
        EXPECT_EQ(ReadFile(At("d/taken")), "taken");
        if (C.bSucceeds) {
            EXPECT_EQ(Result.ItemsDone, 1u);
            EXPECT_EQ(Result.BytesDone, 3u); // a skipped file counts its bytes too
        }
    }
}

TEST_F(conflict, EveryDirectoryAnswer)
{
    struct Case
    {
        const char* Name;
        Action Answer;
        bool bSucceeds;
        bool bCanceled;
        std::string Message;
        bool bMerged;
    };
    // The message counts the plan's entries, so it says 1 even for a skipped tree, while the
    // progress counters below count all five items inside it.
    for (const Case& C : {Case{"merge", Action::Merge, true, false, "Copied 1 item(s).", true},
                          Case{"merge all", Action::MergeAll, true, false, "Copied 1 item(s).", true},
                          Case{"skip", Action::Skip, true, false, "Copied 1 item(s).", false},
                          Case{"skip all", Action::SkipAll, true, false, "Copied 1 item(s).", false},
                          Case{"overwrite", Action::Overwrite, false, false, "Invalid directory merge decision.", false},
                          Case{"cancel", Action::Cancel, false, true,
                               "Copy canceled. Partial destination files may remain.", false}}) {
        SCOPED_TRACE(C.Name);
        fs::remove_all(At("tree"));
        fs::remove_all(At("out"));
        fs::create_directories(At("tree/sub"));
        WriteFile(At("tree/sub/a"), "12345");
        WriteFile(At("tree/b"), "123");
        // The link is an item of its own without bytes: tree, sub, a, b and link make five items,
        // and 5 + 3 bytes make eight.
        fs::create_symlink("b", At("tree/link"));
        // The existing directory is empty, so a merge meets no file conflict and the single answer
        // is enough.
        fs::create_directories(At("out/tree"));
        const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{At("tree"), At("out/tree")}}),
                                           {{C.Answer, ""}});
        EXPECT_EQ(Result.bSucceeded, C.bSucceeds);
        EXPECT_EQ(Result.bCanceled, C.bCanceled);
        EXPECT_EQ(Result.Message, C.Message);
        EXPECT_EQ(Exists(At("out/tree/sub/a")), C.bMerged);
        if (C.bSucceeds) {
            // Skipped or copied, the tree's five items and eight bytes are all counted.
            EXPECT_EQ(Result.ItemsTotal, 5u);
            EXPECT_EQ(Result.ItemsDone, 5u);
            EXPECT_EQ(Result.BytesDone, 8u);
        }
    }
}

// The link's target and the existing file hold the same bytes. Following the link would find them
// equal and keep the plain file; the worker must put the link there instead.
TEST_F(conflict, CompareByContentNeverReadsThroughALink)
{
    WriteFile(At("target"), "same");
    fs::create_symlink("target", At("link"));
    fs::create_directories(At("out"));
    WriteFile(At("out/link"), "same");
    const Outcome Result =
        RunTransfer(MakePlan(false, Policy::Ask, {{At("link"), At("out/link")}}), {{Action::CompareByContent, ""}});
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(Result.Questions, 1);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(At("out/link"))));
    EXPECT_EQ(ReadFile(At("target")), "same");
}

// SkipAll answers for b without a question, but it covers directories only, so the file f still
// asks. That makes two questions for three conflicts.
TEST_F(conflict, SkipAllForDirectoriesStillAsksAboutFiles)
{
    fs::create_directories(At("a/x"));
    fs::create_directories(At("b/y"));
    WriteFile(At("f"), "new");
    fs::create_directories(At("out/a"));
    fs::create_directories(At("out/b"));
    WriteFile(At("out/f"), "old");
    const Outcome Result = RunTransfer(
        MakePlan(false, Policy::Ask, {{At("a"), At("out/a")}, {At("b"), At("out/b")}, {At("f"), At("out/f")}}),
        {{Action::SkipAll, ""}, {Action::Overwrite, ""}});
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    // An ASSERT, because the next lines index into the list of conflicts.
    ASSERT_EQ(Result.Questions, 2);
    EXPECT_EQ(Result.Conflicts[0].Kind, DIVazaduvudTransferConflictKind::Directory);
    EXPECT_EQ(Result.Conflicts[1].Kind, DIVazaduvudTransferConflictKind::File);
    EXPECT_FALSE(Exists(At("out/a/x")));
    EXPECT_FALSE(Exists(At("out/b/y")));
    EXPECT_EQ(ReadFile(At("out/f")), "new");
}

// The Skip policy settles files only: the existing directory is entered without a question, and
// its missing file still arrives.
TEST_F(conflict, SkipPolicyMergesDirectoriesAndSkipsExistingFiles)
{
    fs::create_directories(At("tree"));
    WriteFile(At("tree/taken"), "new");
    WriteFile(At("tree/free"), "free");
    fs::create_directories(At("out/tree"));
    WriteFile(At("out/tree/taken"), "old");
    const Outcome Result = RunTransfer(MakePlan(false, Policy::Skip, {{At("tree"), At("out/tree")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    EXPECT_EQ(Result.Questions, 0);
    EXPECT_EQ(ReadFile(At("out/tree/taken")), "old");
    EXPECT_EQ(ReadFile(At("out/tree/free")), "free");
}

// --- Idle I/O class ---------------------------------------------------------------------

class ioprio : public conflict
{
};

// Uses the raw system call, as glibc has no wrapper for it. The 1 selects a single process or
// thread by its id, and id 0 means the calling thread.
int IoPriorityOf(pid_t Thread)
{
    return static_cast<int>(::syscall(SYS_ioprio_get, 1, Thread));
}

// Reads the worker's priority at three moments: before the job, while it waits on a conflict, and
// after the job returned. The value 0x6000 is the idle class, 3, shifted left by 13 bits.
TEST_F(ioprio, WorkerThreadIsIdleWhileRunningAndRestoredAfter)
{
    WriteFile(At("src"), "new");
    WriteFile(At("dst"), "old");
    std::atomic<pid_t> WorkerThread{0};
    std::atomic<bool> bReturned{false};
    std::atomic<bool> bRelease{false};
    std::atomic<int> Before{-1};
    auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 1, "Commander");
    std::thread Worker([&] {
        WorkerThread = static_cast<pid_t>(::syscall(SYS_gettid));
        Before = IoPriorityOf(0);
        RunDIVazaduvudTransferJob(Job, MakePlan(false, Policy::Ask, {{At("src"), At("dst")}}));
        bReturned = true;
        // Keeps the thread alive after the job, because the priority of a thread that has ended
        // can no longer be read.
        while (!bRelease)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    DIVazaduvudTransferConflict Conflict;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // A pending conflict proves that the job is running and holds it there until it is answered.
    // The deadline stops a broken worker from hanging the test.
    while (!Job->GetPendingConflict(Conflict) && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(IoPriorityOf(WorkerThread), 0x6000);
    EXPECT_NE(IoPriorityOf(0), 0x6000); // this thread is left alone
    Job->ResolveConflict(Action::Overwrite, "");
    while (!bReturned && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Compared with the value read before the job, not with a fixed one, as the starting priority
    // depends on the environment.
    EXPECT_EQ(IoPriorityOf(WorkerThread), Before.load());
    // Had the thread been idle from the start, the comparison above would prove nothing.
    EXPECT_NE(Before.load(), 0x6000);
    // Release the thread only after its priority was read.
    bRelease = true;
    Worker.join();
    EXPECT_TRUE(Job->MakeUiSnapshot().bSucceeded);
}

// --- Pacing on removable destinations ------------------------------------------------------

std::mutex gSleepMutex;
// Filled on the worker's thread and read by the test, hence the mutex.
std::vector<std::int64_t> gSleeps;
std::atomic<std::int64_t> gPacingNow{0};

// Plain functions and globals, as the worker's hooks take function pointers.
std::int64_t RecordedClock()
{
    return gPacingNow.load();
}

// Time passes only by the requested sleeps.
void RecordingSleep(std::int64_t Nanoseconds)
{
    std::lock_guard<std::mutex> Lock(gSleepMutex);
    gSleeps.push_back(Nanoseconds);
    // Moving the clock by exactly the requested time makes the totals exact: copying itself takes
    // no time here, however slow the machine.
    gPacingNow += Nanoseconds;
}

// Installs the recording clock and sleep for one test and puts the previous ones back afterwards.
// A test calls FixtureSys before its transfer to decide whether the destination counts as
// removable.
class pacing : public conflict
{
protected:
    pacing()
    {
        gSleeps.clear();
        gPacingNow = 0;
        PreviousClock = divazaduvudtransfer_internal::SetPacingClock(&RecordedClock);
        PreviousSleep = divazaduvudtransfer_internal::SetPacingSleep(&RecordingSleep);
    }
    ~pacing() override
    {
        divazaduvudtransfer_internal::SetPacingClock(PreviousClock);
        divazaduvudtransfer_internal::SetPacingSleep(PreviousSleep);
        // Drops the root set by FixtureSys, which lies inside this test's own directory.
        SetSystemRoots({});
    }

    // A /sys root whose entry for the device holding Directory says Removable.
    void FixtureSys(const std::string& Directory, const std::string& Removable)
    {
        struct stat Status{};
        // Directory must exist already, since its device number names the entry.
        ASSERT_EQ(::stat(Directory.c_str(), &Status), 0);
        // For a device 8:1 the entry is sys/dev/block/8:1, the layout that Linux uses.
        const std::string Entry = At("sys/dev/block/" + std::to_string(major(Status.st_dev)) + ":" +
                                     std::to_string(minor(Status.st_dev)));
        fs::create_directories(Entry);
        WriteFile(Entry + "/removable", Removable);
        SystemRoots Roots;
        Roots.Sys = At("sys");
        SetSystemRoots(Roots);
    }

    std::int64_t SleptNanoseconds()
    {
        std::lock_guard<std::mutex> Lock(gSleepMutex);
        std::int64_t Sum = 0;
        for (const std::int64_t Sleep : gSleeps)
            Sum += Sleep;
        return Sum;
    }

private:
    divazaduvudtransfer_internal::PacingClockFunction PreviousClock = nullptr;
    divazaduvudtransfer_internal::PacingSleepFunction PreviousSleep = nullptr;
};

TEST_F(pacing, RemovableDestinationIsPacedToSixMebibytesPerSecond)
{
    fs::create_directories(At("out"));
    FixtureSys(At("out"), "1\n");
    WriteFile(At("big"), Pattern(24 << 20));
    const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{At("big"), At("out/big")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    // 24 MiB at 6 MiB per second is 4 seconds, all of it slept because the clock stands still
    // otherwise.
    EXPECT_EQ(SleptNanoseconds(), 4'000'000'000);
    EXPECT_EQ(ReadFile(At("out/big")), Pattern(24 << 20));
}

TEST_F(pacing, EachFileStartsItsOwnCount)
{
    fs::create_directories(At("out"));
    FixtureSys(At("out"), "1\n");
    fs::create_directories(At("two"));
    WriteFile(At("two/a"), Pattern(6 << 20));
    WriteFile(At("two/b"), Pattern(6 << 20, 2));
    const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{At("two"), At("out/two")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    // One second per file: a count carried over would give three, a clock carried over one.
    EXPECT_EQ(SleptNanoseconds(), 2'000'000'000);
}

TEST_F(pacing, NonRemovableDestinationIsNotPaced)
{
    fs::create_directories(At("out"));
    FixtureSys(At("out"), "0\n");
    WriteFile(At("big"), Pattern(8 << 20));
    const Outcome Result = RunTransfer(MakePlan(false, Policy::Ask, {{At("big"), At("out/big")}}));
    ASSERT_TRUE(Result.bSucceeded) << Result.Message;
    // At the removable rate 8 MiB would need more than a second, so zero shows that pacing was off
    // and not merely that the file was too small.
    EXPECT_EQ(SleptNanoseconds(), 0);
}

} // namespace
