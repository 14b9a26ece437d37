// Transfer jobs: construction, counters, rate samples under an injected clock, the conflict
// hand-shake with a real worker thread waiting while the test thread answers, cancel, the
// finishing calls with their sound, the registry and local conflicts.
#include <chrono>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"
#include "job_seams.h"
#include "temp_dir.h"

using namespace std::chrono_literals;
using Action = DIVazaduvudTransferConflictAction;
using Kind = DIVazaduvudTransferConflictKind;
using Stage = DIVazaduvudTransferStage;
using transfer_test::Advance;
using transfer_test::gNowNs;
namespace fs = std::filesystem;

namespace {

class job : public transfer_test::SeamsTest
{
protected:
    // Sample times relative to the job's start, in milliseconds.
    std::vector<std::pair<long long, std::uint64_t>> Samples(const DIVazaduvudTransferJob& Job)
    {
        std::lock_guard<std::mutex> Lock(Job.Mutex);
        std::vector<std::pair<long long, std::uint64_t>> Out;
        for (const auto& [At, Bytes] : Job.ByteSamples)
            Out.emplace_back(std::chrono::duration_cast<std::chrono::milliseconds>(At - Job.StartedAt).count(), Bytes);
        return Out;
    }

    std::string Status(const DIVazaduvudTransferJob& Job)
    {
        std::lock_guard<std::mutex> Lock(Job.Mutex);
        return Job.StatusText;
    }

    DIVazaduvudTransferJob Job{false, 3, "Commander"};
};

// One WaitForConflict on a worker thread of its own, as the transfer worker asks.
class Asker
{
public:
    Asker(DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflict Conflict) : Job(Job)
    {
        Thread = std::thread([this, Conflict] {
            bResult = this->Job.WaitForConflict(Conflict, Answer, RenamePath);
            bDone = true;
        });
    }
    ~Asker()
    {
        if (Thread.joinable()) {
            Job.RequestCancel(); // never leave a worker blocked behind a failed test
            Thread.join();
        }
    }

    // True once the call has returned; a generous deadline, since only a fault makes it long.
    bool Returns()
    {
        const auto Deadline = std::chrono::steady_clock::now() + 60s;
        while (!bDone && std::chrono::steady_clock::now() < Deadline)
            std::this_thread::sleep_for(1ms);
        if (!bDone)
            return false;
        Thread.join();
        return true;
    }

    bool bResult = false;
    Action Answer = Action::Merge;
    std::string RenamePath = "left over";

private:
    DIVazaduvudTransferJob& Job;
    std::atomic<bool> bDone{false};
    std::thread Thread;
};

// Waits until the job publishes a question; false when none comes.
bool QuestionPublished(const DIVazaduvudTransferJob& Job, DIVazaduvudTransferConflict* Out = nullptr)
{
    const auto Deadline = std::chrono::steady_clock::now() + 60s;
    DIVazaduvudTransferConflict Conflict;
    while (std::chrono::steady_clock::now() < Deadline) {
        if (Job.GetPendingConflict(Conflict)) {
            if (Out)
                *Out = Conflict;
            return true;
        }
        std::this_thread::sleep_for(1ms);
    }
    return false;
}

DIVazaduvudTransferConflict Question(Kind K, const std::string& Name = "item")
{
    DIVazaduvudTransferConflict Conflict;
    Conflict.Kind = K;
    Conflict.SourcePath = "/src/" + Name;
    Conflict.DestinationPath = "/dst/" + Name;
    return Conflict;
}

} // namespace

// ---- Construction, counters and stage --------------------------------------------------

TEST_F(job, ConstructedWithItsDefaults)
{
    const DIVazaduvudTransferJob Move(true, 7, "Deck");
    EXPECT_TRUE(Move.IsMove());
    EXPECT_FALSE(Job.IsMove());
    EXPECT_EQ(Move.RequestedTopLevelItems, 7u);
    EXPECT_EQ(Move.SourceLabel, "Deck");
    EXPECT_EQ(Move.StartedAt, transfer_test::FakeNow());
    std::lock_guard<std::mutex> Lock(Move.Mutex);
    EXPECT_EQ(Move.StatusText, "Preparing");
    EXPECT_TRUE(Move.CurrentPath.empty());
    EXPECT_TRUE(Move.ConflictRenamePath.empty());
    EXPECT_TRUE(Move.ByteSamples.empty());
    EXPECT_EQ(Move.PendingConflict.Kind, Kind::File);
    EXPECT_EQ(Move.ConflictAction, Action::Cancel);
    EXPECT_FALSE(Move.bConflictPending || Move.bConflictResolved || Move.bDirectoryDecisionSet ||
                 Move.bFileDecisionSet);
    EXPECT_EQ(Move.DirectoryDecision, Action::Merge);
    EXPECT_EQ(Move.FileDecision, Action::Overwrite);
    EXPECT_EQ(Move.Stage.load(), Stage::Preparing);
    EXPECT_FALSE(Move.CancelRequested || Move.Finished || Move.Succeeded || Move.Canceled);
    for (const auto* Counter : {&Move.ItemsTotal, &Move.ItemsDone, &Move.BytesTotal, &Move.BytesDone,
                                &Move.CurrentFileTotalBytes, &Move.CurrentFileDoneBytes})
        EXPECT_EQ(Counter->load(), 0u);
}

TEST_F(job, CountersAndCurrentFile)
{
    Job.SetTotals(12, 1000);
    EXPECT_EQ(Job.ItemsTotal, 12u);
    EXPECT_EQ(Job.BytesTotal, 1000u);

    Job.MarkItemsDone(0);
    EXPECT_EQ(Job.ItemsDone, 0u);
    Job.MarkItemsDone(2);
    Job.MarkItemsDone(3);
    EXPECT_EQ(Job.ItemsDone, 5u);

    Job.AddBytesDone(0);
    EXPECT_EQ(Job.BytesDone, 0u);
    EXPECT_TRUE(Samples(Job).empty());

    Job.SetCurrentFileProgress(40, 100); // done first, total second
    EXPECT_EQ(Job.CurrentFileDoneBytes, 40u);
    EXPECT_EQ(Job.CurrentFileTotalBytes, 100u);
    Job.AddBytesDone(10);
    EXPECT_EQ(Job.BytesDone, 10u);
    EXPECT_EQ(Job.CurrentFileDoneBytes, 50u);

    Job.SetCurrentPath("/dst/b", 300);
    EXPECT_EQ(Job.CurrentFileDoneBytes, 0u);
    EXPECT_EQ(Job.CurrentFileTotalBytes, 300u);
    std::lock_guard<std::mutex> Lock(Job.Mutex);
    EXPECT_EQ(Job.CurrentPath, "/dst/b");
}

TEST_F(job, StageAndStatus)
{
    Job.SetStage(Stage::Copying, "");
    EXPECT_EQ(Job.Stage, Stage::Copying);
    EXPECT_EQ(Status(Job), "Copying");
    Job.SetStage(Stage::Copying, "Copying items");
    EXPECT_EQ(Job.Stage, Stage::Copying);
    EXPECT_EQ(Status(Job), "Copying items");
    Job.SetStage(Stage::RemovingSource, "");
    EXPECT_EQ(Status(Job), "Removing source");

    const std::vector<std::pair<int, std::string>> Labels = {
        {0, "Preparing"}, {1, "Copying"},  {2, "Removing source"}, {3, "Waiting for conflict choice"},
        {4, "Completed"}, {5, "Failed"},   {6, "Canceled"},        {7, "Pending"},
        {-1, "Pending"},  {1000, "Pending"},
    };
    for (const auto& [Value, Label] : Labels)
        EXPECT_EQ(TransferStageLabel(static_cast<Stage>(Value)), Label) << Value;
}

// ---- Rate samples ------------------------------------------------------------------------

TEST_F(job, RateSamplesKeepTheirSpacingAndWindow)
{
    struct Case
    {
        std::string What;
        std::vector<long long> CallsAtMs; // each call adds 100 bytes
        std::vector<std::pair<long long, std::uint64_t>> Expected;
    };
    const std::vector<Case> Cases = {
        {"100 ms apart", {0, 100}, {{0, 100}}},
        {"200 ms apart", {0, 200}, {{0, 100}, {200, 200}}},
        {"exactly 160 ms apart", {0, 160}, {{0, 100}, {160, 200}}},
        {"159 ms apart", {0, 159}, {{0, 100}}},
        {"spacing from the newest sample", {0, 100, 170, 330}, {{0, 100}, {170, 300}, {330, 400}}},
        {"a pause of more than 4 s", {0, 200, 400, 4401}, {{4401, 400}}},
        {"a sample exactly 4 s old stays", {0, 200, 4000}, {{0, 100}, {200, 200}, {4000, 300}}},
        {"a clock behind the newest sample", {500, 300}, {{500, 100}}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        const std::int64_t Start = gNowNs;
        DIVazaduvudTransferJob Fresh(false, 1, "");
        for (long long At : C.CallsAtMs) {
            gNowNs = Start + At * 1000000;
            Fresh.AddBytesDone(100);
        }
        EXPECT_EQ(Samples(Fresh), C.Expected);
        gNowNs = Start;
    }

    // A finishing call adds its closing sample without a spacing test or a removal.
    Job.AddBytesDone(100);
    Advance(10ms);
    Job.AddBytesDone(50);
    Advance(10s);
    Job.FinishFailure("Copy failed.");
    EXPECT_EQ(Samples(Job), (std::vector<std::pair<long long, std::uint64_t>>{{0, 100}, {10010, 150}}));
}

TEST_F(job, SamplesStayBoundedUnderConstantProgress)
{
    for (int Step = 0; Step < 1000; ++Step) {
        Job.AddBytesDone(4096);
        Advance(10ms);
    }
    // 4 s of 160 ms spacing, plus the newest.
    EXPECT_LE(Samples(Job).size(), 26u);
    EXPECT_GE(Samples(Job).size(), 24u);
}

// ---- Conflict hand-shake -------------------------------------------------------------------

TEST_F(job, AnsweredQuestionReachesTheWorker)
{
    Job.SetStage(Stage::Copying, "Copying items");
    DIVazaduvudTransferConflict Sent = Question(Kind::File, "a.txt");
    Sent.SourceSizeBytes = 12;
    Sent.bSourceHasSize = true;
    Sent.DestinationDate = "2024-03-07 18:05:09";
    Asker Worker(Job, Sent);

    DIVazaduvudTransferConflict Seen;
    ASSERT_TRUE(QuestionPublished(Job, &Seen));
    EXPECT_EQ(Seen.SourcePath, "/src/a.txt");
    EXPECT_EQ(Seen.DestinationPath, "/dst/a.txt");
    EXPECT_EQ(Seen.SourceSizeBytes, 12u);
    EXPECT_TRUE(Seen.bSourceHasSize);
    EXPECT_EQ(Seen.DestinationDate, "2024-03-07 18:05:09");
    EXPECT_EQ(Job.Stage, Stage::WaitingForConflict);
    EXPECT_EQ(Status(Job), "Waiting for conflict choice");

    // A rename needs a path: refused, and the question stays up.
    EXPECT_FALSE(Job.ResolveConflict(Action::Rename, ""));
    ASSERT_TRUE(Job.GetPendingConflict(Seen));
    EXPECT_TRUE(Job.ResolveConflict(Action::Rename, "/dst/a (2).txt"));
    EXPECT_FALSE(Job.ResolveConflict(Action::Overwrite, "")); // a second answer
    ASSERT_TRUE(Worker.Returns());
    EXPECT_TRUE(Worker.bResult);
    EXPECT_EQ(Worker.Answer, Action::Rename);
    EXPECT_EQ(Worker.RenamePath, "/dst/a (2).txt");

    // Withdrawn; the worker's own status gives way to "Copying".
    EXPECT_FALSE(Job.GetPendingConflict(Seen));
    EXPECT_FALSE(Job.ResolveConflict(Action::Skip, ""));
    EXPECT_EQ(Job.Stage, Stage::Copying);
    EXPECT_EQ(Status(Job), "Copying");
    std::lock_guard<std::mutex> Lock(Job.Mutex);
    EXPECT_FALSE(Job.bConflictPending || Job.bConflictResolved);
    EXPECT_TRUE(Job.PendingConflict.SourcePath.empty());
    EXPECT_TRUE(Job.ConflictRenamePath.empty());
}

TEST_F(job, AnswersForAllAreRememberedPerKind)
{
    struct Case
    {
        Kind K;
        Action Given;
        Action Later; // what later questions of the kind return at once
    };
    const std::vector<Case> Cases = {
        {Kind::Directory, Action::SkipAll, Action::Skip},
        {Kind::Directory, Action::MergeAll, Action::Merge},
        {Kind::File, Action::OverwriteAll, Action::Overwrite},
        {Kind::File, Action::SkipAll, Action::Skip},
        {Kind::File, Action::OverwriteAllOlder, Action::OverwriteAllOlder},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(static_cast<int>(C.Given) * 10 + static_cast<int>(C.K));
        DIVazaduvudTransferJob Fresh(false, 1, "");
        {
            Asker Worker(Fresh, Question(C.K, "first"));
            ASSERT_TRUE(QuestionPublished(Fresh));
            ASSERT_TRUE(Fresh.ResolveConflict(C.Given, ""));
            ASSERT_TRUE(Worker.Returns());
            EXPECT_TRUE(Worker.bResult);
            EXPECT_EQ(Worker.Answer, C.Given); // the question answered gets the answer itself
        }
        Fresh.SetStage(Stage::Copying, "Copying items");
        for (int Later = 0; Later < 2; ++Later) {
            Asker Worker(Fresh, Question(C.K, "later"));
            ASSERT_TRUE(Worker.Returns()) << "a remembered answer was asked again";
            EXPECT_TRUE(Worker.bResult);
            EXPECT_EQ(Worker.Answer, C.Later);
            EXPECT_TRUE(Worker.RenamePath.empty());
        }
        EXPECT_EQ(Status(Fresh), "Copying items"); // nothing was published
        // The other kind is still asked.
        const Kind Other = C.K == Kind::File ? Kind::Directory : Kind::File;
        Asker Worker(Fresh, Question(Other));
        ASSERT_TRUE(QuestionPublished(Fresh));
        ASSERT_TRUE(Fresh.ResolveConflict(Action::Skip, ""));
        ASSERT_TRUE(Worker.Returns());
        EXPECT_EQ(Worker.Answer, Action::Skip);
    }
}

TEST_F(job, AnswersForAllOfTheOtherKindPassOnUnremembered)
{
    const std::vector<std::pair<Kind, Action>> Cases = {
        {Kind::Directory, Action::OverwriteAll},
        {Kind::Directory, Action::OverwriteAllOlder},
        {Kind::File, Action::MergeAll},
        {Kind::File, Action::Merge},
        {Kind::Directory, Action::CompareByContent},
    };
    for (const auto& [K, Given] : Cases) {
        SCOPED_TRACE(static_cast<int>(Given));
        DIVazaduvudTransferJob Fresh(false, 1, "");
        for (int Round = 0; Round < 2; ++Round) {
            Asker Worker(Fresh, Question(K));
            ASSERT_TRUE(QuestionPublished(Fresh)) << "round " << Round; // asked every time
            ASSERT_TRUE(Fresh.ResolveConflict(Given, ""));
            ASSERT_TRUE(Worker.Returns());
            EXPECT_EQ(Worker.Answer, Given);
        }
        std::lock_guard<std::mutex> Lock(Fresh.Mutex);
        EXPECT_FALSE(Fresh.bDirectoryDecisionSet || Fresh.bFileDecisionSet);
    }
}

TEST_F(job, CancelAnswerStopsTheWorker)
{
    Asker Worker(Job, Question(Kind::File));
    ASSERT_TRUE(QuestionPublished(Job));
    EXPECT_TRUE(Job.ResolveConflict(Action::Cancel, ""));
    ASSERT_TRUE(Worker.Returns());
    EXPECT_FALSE(Worker.bResult);
    EXPECT_EQ(Worker.Answer, Action::Cancel);
    EXPECT_TRUE(Worker.RenamePath.empty());
    EXPECT_TRUE(Job.IsCancelRequested());
    EXPECT_EQ(Status(Job), "Cancel requested");
    EXPECT_EQ(Job.Stage, Stage::WaitingForConflict); // left for the worker's FinishCanceled
}

TEST_F(job, CancelBeforeAQuestionAsksNothing)
{
    Job.RequestCancel();
    EXPECT_EQ(Status(Job), "Cancel requested");
    Asker Worker(Job, Question(Kind::Directory));
    ASSERT_TRUE(Worker.Returns());
    EXPECT_FALSE(Worker.bResult);
    EXPECT_EQ(Worker.Answer, Action::Cancel);
    EXPECT_TRUE(Worker.RenamePath.empty());
    DIVazaduvudTransferConflict Seen;
    EXPECT_FALSE(Job.GetPendingConflict(Seen));
    EXPECT_EQ(Job.Stage, Stage::Preparing);
}

TEST_F(job, CancelDuringAQuestionReleasesTheWorker)
{
    Asker Worker(Job, Question(Kind::File));
    ASSERT_TRUE(QuestionPublished(Job));
    // The moment after RequestCancel has set its flag and before the worker has woken: the
    // question is still published, but the worker will take Cancel whatever comes, so an
    // answer is refused rather than reported as taken.
    Job.CancelRequested = true;
    EXPECT_FALSE(Job.ResolveConflict(Action::Overwrite, ""));
    {
        std::lock_guard<std::mutex> Lock(Job.Mutex);
        EXPECT_FALSE(Job.bConflictResolved);
        EXPECT_EQ(Job.ConflictAction, Action::Cancel);
    }
    Job.RequestCancel();
    EXPECT_FALSE(Job.ResolveConflict(Action::Overwrite, ""));
    ASSERT_TRUE(Worker.Returns());
    EXPECT_FALSE(Worker.bResult);
    EXPECT_EQ(Worker.Answer, Action::Cancel);
    EXPECT_TRUE(Worker.RenamePath.empty());
    EXPECT_EQ(Status(Job), "Cancel requested");
    DIVazaduvudTransferConflict Seen;
    EXPECT_FALSE(Job.GetPendingConflict(Seen));
    EXPECT_FALSE(Job.ResolveConflict(Action::Overwrite, ""));
}

TEST_F(job, NothingToAnswer)
{
    DIVazaduvudTransferConflict Untouched = Question(Kind::Directory, "keep");
    EXPECT_FALSE(Job.GetPendingConflict(Untouched));
    EXPECT_EQ(Untouched.SourcePath, "/src/keep");
    for (Action Given : {Action::Skip, Action::Cancel, Action::Rename})
        EXPECT_FALSE(Job.ResolveConflict(Given, "/x"));
    EXPECT_FALSE(Job.IsCancelRequested());
    EXPECT_EQ(Status(Job), "Preparing");
}

// ---- Finishing -----------------------------------------------------------------------------

TEST_F(job, OnlySuccessPlaysTheSoundOnceAfterTheLock)
{
    struct Case
    {
        void (DIVazaduvudTransferJob::*Finish)(const std::string&);
        Stage Final;
        bool bSucceeded;
        bool bCanceled;
        int Sounds;
    };
    const std::vector<Case> Cases = {
        {&DIVazaduvudTransferJob::FinishSuccess, Stage::Completed, true, false, 1},
        {&DIVazaduvudTransferJob::FinishFailure, Stage::Failed, false, false, 0},
        {&DIVazaduvudTransferJob::FinishCanceled, Stage::Canceled, false, true, 0},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(TransferStageLabel(C.Final));
        transfer_test::gSoundCalls = 0;
        transfer_test::gSoundFoundLockFree = false;
        auto Fresh = std::make_shared<DIVazaduvudTransferJob>(true, 1, "");
        transfer_test::gSoundJob = Fresh.get();
        Fresh->AddBytesDone(5);
        (Fresh.get()->*C.Finish)("Done here.");
        EXPECT_EQ(transfer_test::gSoundCalls, C.Sounds);
        if (C.Sounds) {
            EXPECT_TRUE(transfer_test::gSoundFoundLockFree);
            EXPECT_TRUE(transfer_test::gSoundFoundFinished);
        }
        EXPECT_TRUE(Fresh->IsFinished());
        EXPECT_EQ(Fresh->Stage, C.Final);
        EXPECT_EQ(Fresh->Succeeded, C.bSucceeded);
        EXPECT_EQ(Fresh->Canceled, C.bCanceled);
        EXPECT_EQ(Status(*Fresh), "Done here.");
        EXPECT_EQ(Samples(*Fresh).size(), 2u); // the closing sample

        // Cancel afterwards keeps the final message; questions are refused.
        Fresh->RequestCancel();
        EXPECT_TRUE(Fresh->IsCancelRequested());
        EXPECT_EQ(Status(*Fresh), "Done here.");
        Asker Worker(*Fresh, Question(Kind::File));
        ASSERT_TRUE(Worker.Returns());
        EXPECT_FALSE(Worker.bResult);
        EXPECT_EQ(Worker.Answer, Action::Cancel);
        transfer_test::gSoundJob = nullptr;
    }
}

// ---- Registry ------------------------------------------------------------------------------

TEST_F(job, RegistryHoldsWeakReferences)
{
    auto Entries = [] {
        std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
        std::vector<DIVazaduvudTransferJob*> Out;
        for (const auto& Entry : gTransferRegistry)
            Out.push_back(Entry.lock().get());
        return Out;
    };
    {
        std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
        gTransferRegistry.clear();
    }
    auto First = std::make_shared<DIVazaduvudTransferJob>(false, 1, "");
    auto Gone = std::make_shared<DIVazaduvudTransferJob>(false, 1, "");
    auto Last = std::make_shared<DIVazaduvudTransferJob>(false, 1, "");
    RegisterDIVazaduvudTransferJob(First);
    RegisterDIVazaduvudTransferJob(Gone);
    RegisterDIVazaduvudTransferJob(nullptr);
    EXPECT_EQ(Entries(), (std::vector<DIVazaduvudTransferJob*>{First.get(), Gone.get()}));
    EXPECT_EQ(Gone.use_count(), 1); // the registry keeps nothing alive

    Gone.reset();
    RegisterDIVazaduvudTransferJob(nullptr); // a null job does not even clean up
    EXPECT_EQ(Entries().size(), 2u);
    RegisterDIVazaduvudTransferJob(Last);
    RegisterDIVazaduvudTransferJob(Last);
    EXPECT_EQ(Entries(), (std::vector<DIVazaduvudTransferJob*>{First.get(), Last.get(), Last.get()}));
    std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
    gTransferRegistry.clear();
}

// ---- Local conflicts -----------------------------------------------------------------------

TEST_F(job, LocalConflictsDescribeBothSides)
{
    tarvik_test::TempDir Temp("tarvik-transfer-conflict");
    tarvik_test::ScopedEnv Zone("TZ", "UTC");
    ::tzset();
    const std::string File = Temp / "a.txt";
    const std::string Directory = Temp / "dir";
    const std::string Link = Temp / "link";
    tarvik_test::WriteFile(File, "twelve bytes");
    fs::create_directory(Directory);
    fs::create_symlink(File, Link);
    // 2024-03-07 18:05:09 UTC and a fraction.
    const auto Stamp = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(1709834709s) + 250ms);
    fs::last_write_time(File, Stamp);
    fs::last_write_time(Directory, Stamp + 1h);
    const std::int64_t Ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(Stamp.time_since_epoch()).count();

    const DIVazaduvudTransferConflict OntoDirectory = MakeLocalConflict(Kind::Directory, Link, Directory);
    EXPECT_EQ(OntoDirectory.Kind, Kind::Directory);
    EXPECT_EQ(OntoDirectory.SourcePath, Link);
    EXPECT_EQ(OntoDirectory.DestinationPath, Directory);
    EXPECT_FALSE(OntoDirectory.bSourceDirectory);
    EXPECT_TRUE(OntoDirectory.bSourceHasSize); // through the link
    EXPECT_EQ(OntoDirectory.SourceSizeBytes, 12u);
    EXPECT_TRUE(OntoDirectory.bSourceHasModifiedTime);
    EXPECT_EQ(OntoDirectory.SourceModifiedTicks, Ticks);
    EXPECT_EQ(OntoDirectory.SourceDate, "2024-03-07 18:05:09");
    EXPECT_TRUE(OntoDirectory.bDestinationDirectory);
    EXPECT_FALSE(OntoDirectory.bDestinationHasSize);
    EXPECT_EQ(OntoDirectory.DestinationSizeBytes, 0u);
    EXPECT_TRUE(OntoDirectory.bDestinationHasModifiedTime);
    EXPECT_EQ(OntoDirectory.DestinationModifiedTicks - OntoDirectory.SourceModifiedTicks, 3600000000000);
    EXPECT_EQ(OntoDirectory.DestinationDate, "2024-03-07 19:05:09");

    // Nothing readable on the source side: every fact stays unset.
    const DIVazaduvudTransferConflict Missing = MakeLocalConflict(Kind::File, Temp / "missing", File);
    EXPECT_EQ(Missing.Kind, Kind::File);
    EXPECT_FALSE(Missing.bSourceDirectory || Missing.bSourceHasSize || Missing.bSourceHasModifiedTime);
    EXPECT_EQ(Missing.SourceSizeBytes, 0u);
    EXPECT_EQ(Missing.SourceModifiedTicks, 0);
    EXPECT_TRUE(Missing.SourceDate.empty());
    EXPECT_TRUE(Missing.bDestinationHasSize);

    // Before 1970 the second is floored, not rounded toward the epoch.
    const auto Early = std::chrono::file_clock::from_sys(std::chrono::sys_seconds(-1s) + 500ms);
    EXPECT_EQ(FormatConflictFileTime(Early), "1969-12-31 23:59:59");
}
