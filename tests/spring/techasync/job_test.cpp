// The window's mirror job from the Sync press to the poll that takes its result: on the job
// system and inline, its running status, a second press, the window closed mid-run, and
// children that outlive a command. The default source is sent to a local bare repository;
// rsync is a wrapper on PATH that waits at a gate before it runs the real one.
#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/core.h"
#include "core/job_system.h"
#include "spring/s3oviewerwindow.h"
#include "spring/s3oviewerwindow_sync.h"
#include "techa_fixtures.h"
#include "temp_dir.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// The greeting comes first so that a status line exists while the gate is shut. The lingering
// child's pid is written before "started" appears, so whoever has seen "started" can rely on the
// pid file. That child inherits the script's output, which keeps the pipe open after the script
// has ended. The final exec hands the arguments on unchanged and makes the real exit status the
// script's own.
const char* const kJobRsyncWrapper = R"(#!/bin/sh
echo "hello from rsync"
if [ -n "$TECHA_JOB_LINGER" ]; then sleep 1000 & echo $! >> "$TECHA_JOB_DIR/lingering"; fi
touch "$TECHA_JOB_DIR/started"
while [ ! -e "$TECHA_JOB_DIR/go" ]; do sleep 0.02; done
exec "$TECHA_JOB_RSYNC" "$@"
)";

// HOME, the redirected default source, the gated rsync and a core with or without a running
// job system, installed as p.
class JobBench
{
public:
    explicit JobBench(bool bJobSystem)
    {
        Set("HOME", Dir.Path());
        // The real rsync must be looked up before PATH changes below; afterwards the lookup would
        // find the wrapper, which would then run itself without end.
        const std::string Real = tarvik_test::ShellOutput("command -v rsync");
        tarvik_test::WriteFile(Dir / "bin/rsync", kJobRsyncWrapper);
        fs::permissions(Dir / "bin/rsync", fs::perms::owner_all);
        // The wrapper's folder goes in front of the old PATH, so rsync resolves to the wrapper
        // while git and the shell tools are still found.
        Set("PATH", Dir / "bin" + ":" + std::getenv("PATH"));
        Set("TECHA_JOB_DIR", Dir.Path());
        Set("TECHA_JOB_RSYNC", Real);
        for (const std::string& Entry :
             tarvik_test::TechAGitRedirectEnvironment(Dir / "base", "https://" + tarvik_spring::TechAGitHost() + "/")) {
            // The split is at the first equals sign, so a value may contain further ones.
            const std::size_t Equals = Entry.find('=');
            Set(Entry.substr(0, Equals), Entry.substr(Equals + 1));
        }
        tarvik_test::TechACacheBuilder Tree(Dir / "tree");
        tarvik_test::LuaUnitFile Unit;
        Unit.Name = "Commander";
        Tree.AddUnit("armcom.lua", Unit);
        Tree.AddCubeModel("armcom.s3o");
        Tree.AddTexture("cube.dds");
        // A fatal assertion cannot be used in a constructor, so the result is kept for each test
        // to assert.
        bMade = tarvik_test::MakeTechABareRepository(Dir / "tree", Dir / "base/techannihilation/TA.git");
        if (bJobSystem) {
            Jobs = std::make_unique<JobSystem>(1);
            Jobs->Start();
            Root.pJobSystem = Jobs.get();
        }
        p = &Root;
    }
    // The gate is opened first because a job may still be waiting at it, and Stop would then wait
    // for that job. The core stays installed until the jobs have stopped.
    ~JobBench()
    {
        Open();
        if (Jobs)
            Jobs->Stop();
        p = nullptr;
    }

    void Set(const std::string& Name, const std::string& Value)
    {
        // The guards live as long as the bench, so the variables hold for every command a test
        // starts, including those of a job still running when the test body ends.
        Scoped.push_back(std::make_unique<tarvik_test::ScopedEnv>(Name, Value));
    }
    bool WaitStarted() const
    {
        // 30000 turns of 2 ms give the wrapper about a minute. The check after the loop tells a
        // late start from a timeout.
        for (int Turn = 0; Turn < 30000 && !fs::exists(Dir / "started"); ++Turn)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return fs::exists(Dir / "started");
    }
    // Nothing removes the file again, so once open the gate lets the rsync runs of all later
    // folders straight through, and a second call changes nothing.
    void Open() const { tarvik_test::WriteFile(Dir / "go", ""); }
    // This is the default cache path below the HOME set in the constructor.
    std::string Cache() const { return Dir / ".local/share/tarvik/TechA"; }

    tarvik_test::TempDir Dir;
    std::vector<std::unique_ptr<tarvik_test::ScopedEnv>> Scoped;
    // Root keeps a raw pointer to this object. Being declared before Root, it is destroyed after
    // it.
    std::unique_ptr<JobSystem> Jobs;
    Core Root;
    bool bMade = false;
};

// Polls as Render does until Done holds; false after a minute.
bool JobPollUntil(TechAUnitBrowserWindow& W, const std::function<bool()>& Done)
{
    for (int Turn = 0; Turn < 6000; ++Turn) {
        // The poll comes before the check, so the condition sees what this very turn took over
        // from the job.
        W.PollTechASyncProgress();
        if (Done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

struct JobRecordCopy
{
    bool bRunning, bFinished, bSucceeded, bConsumed;
    std::string Status;
};

// All fields are read under one lock, so the copy is a consistent picture even while the job is
// writing. The cast is there because locking changes the mutex of a record taken as const.
JobRecordCopy JobRecord(const TechASyncRecord& R)
{
    std::lock_guard<std::mutex> Lock(const_cast<TechASyncRecord&>(R).TechASyncMutex);
    return {R.bTechASyncRunning, R.bTechASyncFinished, R.bTechASyncSucceeded, R.bTechASyncResultConsumed,
            R.TechASyncStatus};
}

} // namespace

TEST(job, ARunShowsItsLinesASecondPressOnlyReportsAndSuccessReindexes)
{
    JobBench Bench(true);
    ASSERT_TRUE(Bench.bMade);
    TechAUnitBrowserWindow W(3);
    W.SyncTechAAssets();
    EXPECT_EQ(W.TechARepoPath, TechAAssetSync::DefaultSourceRepoPath());
    EXPECT_EQ(W.TechACachePath, Bench.Cache());
    const std::string Line = "TechA sync 1/4: objects3d | hello from rsync";
    // The line joins the current step with the latest output of its command. With the gate shut
    // rsync cannot get further, so the state stays still for the checks that follow.
    ASSERT_TRUE(JobPollUntil(W, [&] { return W.sStatusBarText == Line; })) << W.sStatusBarText;

    const std::uint64_t Generation = W.TechASyncGeneration.load();
    // Overwriting the bar proves that the second press itself writes the running status back. The
    // unchanged generation shows that it started no new run.
    W.sStatusBarText = "elsewhere";
    W.SyncTechAAssets();
    EXPECT_EQ(W.TechASyncGeneration.load(), Generation);
    EXPECT_EQ(W.sStatusBarText, Line);
    const JobRecordCopy Running = JobRecord(*W.TechASync);
    EXPECT_TRUE(Running.bRunning);
    EXPECT_FALSE(Running.bFinished);
    EXPECT_EQ(Running.Status, Line);

    Bench.Open();
    // The result counts as consumed once a poll has taken it, so waiting for this flag rather than
    // for the finished flag ensures the units are indexed before they are checked.
    ASSERT_TRUE(JobPollUntil(W, [&] { return JobRecord(*W.TechASync).bConsumed; })) << W.sStatusBarText;
    const JobRecordCopy Done = JobRecord(*W.TechASync);
    EXPECT_TRUE(Done.bSucceeded);
    EXPECT_FALSE(Done.bRunning);
    EXPECT_EQ(W.sStatusBarText, "TechA sync complete. Re-indexing units...");
    ASSERT_EQ(W.UnitIndex.Units.size(), 1u);
    EXPECT_EQ(W.UnitIndex.Units[0].InternalName, "armcom");
    EXPECT_TRUE(fs::exists(Bench.Cache() + "/.source/techannihilation_TA_master/.git"));
}

TEST(job, AWindowClosedDuringASlowSyncHearsNothingMore)
{
    JobBench Bench(true);
    ASSERT_TRUE(Bench.bMade);
    auto W = std::make_unique<TechAUnitBrowserWindow>(4);
    W->SyncTechAAssets();
    // The window must close while rsync is running; without this wait it could close before the
    // job had begun.
    ASSERT_TRUE(Bench.WaitStarted());
    // The shared pointer keeps the record readable after the window is gone. The token is held
    // weakly, so that watching it does not keep it alive.
    const std::shared_ptr<TechASyncRecord> Record = W->TechASync;
    const std::weak_ptr<std::atomic<bool>> Token = W->TechASyncLifetimeToken;
    const std::string Before = JobRecord(*Record).Status;
    W.reset();
    EXPECT_TRUE(Token.expired());
    Bench.Open();
    Bench.Jobs->Stop(); // the job runs to its end
    const JobRecordCopy After = JobRecord(*Record);
    EXPECT_EQ(After.Status, Before);
    // Neither running nor finished is the expected end here: the run is marked as over, but no
    // result is published for a window that no longer exists.
    EXPECT_FALSE(After.bRunning);
    EXPECT_FALSE(After.bFinished);
    // git and rsync were left to finish on their own.
    EXPECT_TRUE(fs::exists(Bench.Cache() + "/units/armcom.lua"));
}

TEST(job, WithoutARunningJobSystemTheSyncRunsInlineAndTheNextPollTakesIt)
{
    JobBench Bench(false);
    ASSERT_TRUE(Bench.bMade);
    // Without a job system the press runs the whole sync on this thread, so nobody could open the
    // gate later and a shut one would block the test for good.
    Bench.Open();
    TechAUnitBrowserWindow W(5);
    W.SyncTechAAssets();
    // The record is already finished here, yet the bar shows the starting text and the index is
    // empty, because results reach the window through a poll even when the run was inline.
    EXPECT_EQ(W.sStatusBarText, "TechA sync starting...");
    JobRecordCopy R = JobRecord(*W.TechASync);
    EXPECT_TRUE(R.bFinished);
    EXPECT_TRUE(R.bSucceeded);
    EXPECT_FALSE(R.bConsumed);
    EXPECT_TRUE(W.UnitIndex.Units.empty());
    W.PollTechASyncProgress();
    EXPECT_TRUE(JobRecord(*W.TechASync).bConsumed);
    EXPECT_EQ(W.sStatusBarText, "TechA sync complete. Re-indexing units...");
    EXPECT_EQ(W.UnitIndex.Units.size(), 1u);
    // A later frame leaves the shown result alone.
    W.sStatusBarText = "kept";
    W.PollTechASyncProgress();
    EXPECT_EQ(W.sStatusBarText, "kept");
}

TEST(job, ChildrenOutlivingACommandDoNotHoldTheRun)
{
    JobBench Bench(true);
    ASSERT_TRUE(Bench.bMade);
    // The variable must be set before the press, since the wrapper inherits its environment when
    // it is started.
    Bench.Set("TECHA_JOB_LINGER", "1");
    TechAUnitBrowserWindow W(6);
    W.SyncTechAAssets();
    ASSERT_TRUE(Bench.WaitStarted());
    // A child of this process started while the command runs holds none of its pipes.
    pid_t Sleeper = -1;
    const char* Argv[] = {"sleep", "1000", nullptr};
    ASSERT_EQ(posix_spawnp(&Sleeper, "sleep", nullptr, nullptr, const_cast<char**>(Argv), environ), 0);
    Bench.Open();
    // The outcome is kept and asserted only after the clean-up: a fatal failure at this point
    // would leave children sleeping for 1000 seconds.
    const bool bEnded = JobPollUntil(W, [&] { return JobRecord(*W.TechASync).bConsumed; });
    kill(Sleeper, SIGKILL);
    // Waiting after the kill reaps the child, which would otherwise stay behind as a zombie.
    waitpid(Sleeper, nullptr, 0);
    // The wrapper's own lingering children, one pid a line.
    std::string Pids = tarvik_test::ReadFile(Bench.Dir / "lingering");
    // In a shell command a newline would end the kill after the first pid and run the next pid as
    // a command of its own.
    std::replace(Pids.begin(), Pids.end(), '\n', ' ');
    // An empty list would mean that the wrapper left no child behind and the test had shown
    // nothing.
    EXPECT_FALSE(Pids.empty());
    tarvik_test::ShellOutput("kill -9 " + Pids + " 2>/dev/null; true");
    ASSERT_TRUE(bEnded);
    EXPECT_TRUE(JobRecord(*W.TechASync).bSucceeded) << W.sStatusBarText;
}
