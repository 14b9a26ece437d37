/*
 * Keeps the live state of one transfer job, shared between the worker that moves the data and the
 * threads that watch or steer it. Progress counters and flags are atomics, while texts, rate
 * samples and the conflict slot sit behind the job's mutex. When a target already exists, the
 * worker blocks in WaitForConflict until ResolveConflict, RequestCancel or a finishing call wakes
 * it through the condition variable. A job ends through one of the finishing calls, which set the
 * outcome before the finished flag. A separate global list holds weak references to registered
 * jobs, and local helpers fill in the facts a conflict question shows.
 */
#include "commander/divazaduvudtransfer.h"

// Sections, in order: [Seams], [Progress], [Conflict], [Finish], [Registry], [Local]
//
// Snapshots and their texts live in divazaduvudtransfer_progress.cpp.

#include <ctime>
#include <system_error>

#include "commander/divazaduvudtransfer_internal.h"
#include "deck/ring_sound.h"

namespace fs = std::filesystem;
using Action = DIVazaduvudTransferConflictAction;
using TransferStage = DIVazaduvudTransferStage;

// Weak entries, so being listed keeps no job alive; whoever reads one must lock it and cope with
// null. Access needs gTransferRegistryMutex.
std::vector<std::weak_ptr<DIVazaduvudTransferJob>> gTransferRegistry;
std::mutex gTransferRegistryMutex;

// ----
// [Seams]
// ----
// The replaceable clock and completion sound.

namespace divazaduvudtransfer_internal {
namespace {

DIVazaduvudTransferJob::Clock::time_point SteadyNow()
{
    return DIVazaduvudTransferJob::Clock::now();
}

// Atomic because a replacement may be installed while worker threads are reading the pointer. It
// is never null: SetClock puts SteadyNow in place of a null argument, so Now can call it
// unchecked.
std::atomic<ClockFunction> gClock{&SteadyNow};
std::atomic<SoundFunction> gCompletionSound{&PlayDIVazaduvudTransferCompleteSound};

} // namespace

DIVazaduvudTransferJob::Clock::time_point Now()
{
    return gClock.load()();
}

ClockFunction SetClock(ClockFunction Clock)
{
    // Returns the function that was active before, so a caller can restore it later; null selects
    // the steady clock again.
    return gClock.exchange(Clock ? Clock : &SteadyNow);
}

SoundFunction SetCompletionSound(SoundFunction Sound)
{
    return gCompletionSound.exchange(Sound ? Sound : &PlayDIVazaduvudTransferCompleteSound);
}

} // namespace divazaduvudtransfer_internal

using divazaduvudtransfer_internal::Now;

// ----
// [Progress]
// ----
// Counters, stage, status and rate samples (the worker).

DIVazaduvudTransferJob::DIVazaduvudTransferJob(bool bMoveJob, std::size_t RequestedItemCount, std::string SourceName)
    : bMove(bMoveJob), RequestedTopLevelItems(RequestedItemCount), SourceLabel(std::move(SourceName)), StartedAt(Now())
{
}

// An empty StatusOverride means the stage's standard label. The stage is stored before the lock is
// taken, so for a moment a reader can see the new stage beside the old text.
void DIVazaduvudTransferJob::SetStage(TransferStage NewStage, const std::string& StatusOverride)
{
    Stage.store(NewStage);
    std::lock_guard<std::mutex> Lock(Mutex);
    StatusText = StatusOverride.empty() ? TransferStageLabel(NewStage) : StatusOverride;
}

void DIVazaduvudTransferJob::SetCurrentPath(const std::string& Path, std::uint64_t FileTotalBytes)
{
    CurrentFileTotalBytes.store(FileTotalBytes);
    // AddBytesDone adds to this counter, so it has to start from zero for each new file or the
    // previous file's bytes would count towards this one.
    CurrentFileDoneBytes.store(0);
    std::lock_guard<std::mutex> Lock(Mutex);
    CurrentPath = Path;
}

void DIVazaduvudTransferJob::SetTotals(std::uint64_t TotalItems, std::uint64_t TotalBytes)
{
    ItemsTotal.store(TotalItems);
    BytesTotal.store(TotalBytes);
}

void DIVazaduvudTransferJob::MarkItemsDone(std::uint64_t Count)
{
    if (Count != 0)
        ItemsDone.fetch_add(Count);
}

// Skipped items also count as done, so that done can still reach the total. With 10 items of which
// 3 are skipped, done ends at 10 and skipped at 3, which leaves 7 written.
void DIVazaduvudTransferJob::MarkItemsSkipped(std::uint64_t Count)
{
    if (Count == 0)
        return;
    // Skipped first: a snapshot between the two never counts more written than there were.
    ItemsSkipped.fetch_add(Count);
    ItemsDone.fetch_add(Count);
}

void DIVazaduvudTransferJob::MarkDirectoryMerged()
{
    ItemsMerged.fetch_add(1);
}

// Sets absolute values for the current file only. The job's BytesDone and the rate samples stay as
// they are, unlike with AddBytesDone.
void DIVazaduvudTransferJob::SetCurrentFileProgress(std::uint64_t DoneBytes, std::uint64_t TotalBytesForFile)
{
    CurrentFileTotalBytes.store(TotalBytesForFile);
    CurrentFileDoneBytes.store(DoneBytes);
}

void DIVazaduvudTransferJob::AddBytesDone(std::uint64_t Delta)
{
    if (Delta == 0)
        return;
    // fetch_add returns the value before the addition, so Delta is added again to get the running
    // total. Samples hold totals rather than deltas, which is why leaving one out loses no bytes:
    // after a sample at 0 ms, a call at 100 ms records nothing, and one at 170 ms records a total
    // that includes both.
    const std::uint64_t Total = BytesDone.fetch_add(Delta) + Delta;
    CurrentFileDoneBytes.fetch_add(Delta);
    const Clock::time_point At = Now();
    std::lock_guard<std::mutex> Lock(Mutex);
    // A clock reading behind the newest sample (another thread recorded in between) is not
    // 160 ms past it either, so it records nothing.
    if (ByteSamples.empty() || At - ByteSamples.back().first >= kTransferSampleInterval)
        ByteSamples.emplace_back(At, Total);
    // A sample exactly 4 s old stays; the one just recorded is never dropped.
    while (ByteSamples.size() > 1 && At - ByteSamples.front().first > kTransferSampleWindow)
        ByteSamples.pop_front();
}

bool DIVazaduvudTransferJob::IsCancelRequested() const
{
    return CancelRequested.load();
}

bool DIVazaduvudTransferJob::IsFinished() const
{
    return Finished.load();
}

// ----
// [Conflict]
// ----
// The question slot: WaitForConflict, GetPendingConflict, ResolveConflict.

bool DIVazaduvudTransferJob::WaitForConflict(const DIVazaduvudTransferConflict& Conflict, Action& OutAction,
                                             std::string& OutRenamePath)
{
    // Held for the whole call except while waiting, so the question is set up and taken down as
    // one step for GetPendingConflict and ResolveConflict.
    std::unique_lock<std::mutex> Lock(Mutex);
    if (CancelRequested.load() || Finished.load()) {
        OutAction = Action::Cancel;
        OutRenamePath.clear();
        return false;
    }
    const bool bDirectory = Conflict.Kind == DIVazaduvudTransferConflictKind::Directory;
    // An earlier answer for all conflicts of this kind settles the question without asking, and
    // stage and status stay untouched. Files and directories are remembered separately, so
    // skipping all directories still lets file conflicts be asked.
    if (bDirectory ? bDirectoryDecisionSet : bFileDecisionSet) {
        OutAction = bDirectory ? DirectoryDecision : FileDecision;
        OutRenamePath.clear();
        return true;
    }

    PendingConflict = Conflict;
    bConflictPending = true;
    bConflictResolved = false;
    ConflictAction = Action::Cancel;
    ConflictRenamePath.clear();
    Stage.store(TransferStage::WaitingForConflict);
    StatusText = "Waiting for conflict choice";

    // RequestCancel sets its flag before it takes the mutex, so no wake-up is lost.
    ConflictCondition.wait(Lock, [this] { return bConflictResolved || CancelRequested.load() || Finished.load(); });

    // Tested again after waking because a cancel can arrive between the answer and the worker's
    // return; the cancel then wins over the answer.
    const bool bStopped = CancelRequested.load() || Finished.load();
    if (bStopped) {
        OutAction = Action::Cancel;
        OutRenamePath.clear();
    } else {
        OutAction = ConflictAction;
        OutRenamePath = ConflictRenamePath;
    }
    bConflictPending = false;
    bConflictResolved = false;
    PendingConflict = DIVazaduvudTransferConflict{};
    ConflictRenamePath.clear();
    // After a stop, stage and status are left alone; resetting them to Copying would overwrite the
    // cancel text or the final state of a finished job.
    if (!bStopped) {
        Stage.store(TransferStage::Copying);
        StatusText = "Copying";
    }
    return OutAction != Action::Cancel;
}

bool DIVazaduvudTransferJob::GetPendingConflict(DIVazaduvudTransferConflict& OutConflict) const
{
    std::lock_guard<std::mutex> Lock(Mutex);
    // An answered question is hidden at once, even before the worker has woken up and cleared the
    // slot.
    if (!bConflictPending || bConflictResolved)
        return false;
    OutConflict = PendingConflict;
    return true;
}

// Returns true only if the answer was taken. A second answer to the same question, or a rename
// without a path, gets false; in the rename case the question stays open.
bool DIVazaduvudTransferJob::ResolveConflict(Action Answer, const std::string& RenamePath)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // After a cancel or the finish the worker takes Cancel whatever comes, so an answer
        // would only be reported as taken and then dropped.
        if (!bConflictPending || bConflictResolved || CancelRequested.load() || Finished.load())
            return false;
        if (Answer == Action::Rename) {
            if (RenamePath.empty())
                return false;
            ConflictAction = Action::Rename;
        } else if (Answer == Action::Cancel) {
            // Cancelling a question cancels the whole job, not just this item.
            CancelRequested.store(true);
            ConflictAction = Action::Cancel;
        } else if (PendingConflict.Kind == DIVazaduvudTransferConflictKind::Directory) {
            // An answer for all directories is remembered as the single answer it stands for.
            if (Answer == Action::MergeAll || Answer == Action::SkipAll) {
                // The current question still gets the original answer, MergeAll or SkipAll, while
                // later ones get Merge or Skip, so the code calling WaitForConflict meets both
                // forms.
                bDirectoryDecisionSet = true;
                DirectoryDecision = Answer == Action::MergeAll ? Action::Merge : Action::Skip;
            }
            ConflictAction = Answer;
        } else {
            if (Answer == Action::OverwriteAll || Answer == Action::SkipAll || Answer == Action::OverwriteAllOlder) {
                bFileDecisionSet = true;
                // OverwriteAllOlder is kept as it is, since it depends on the two dates of each
                // file and has no single answer to stand for it.
                FileDecision = Answer == Action::OverwriteAll ? Action::Overwrite
                               : Answer == Action::SkipAll    ? Action::Skip
                                                              : Action::OverwriteAllOlder;
            }
            ConflictAction = Answer;
        }
        ConflictRenamePath = RenamePath;
        bConflictResolved = true;
        if (Answer == Action::Cancel)
            StatusText = "Cancel requested";
    }
    // Notified after the mutex is released, so the woken worker does not run straight into a held
    // lock.
    ConflictCondition.notify_all();
    return true;
}

// ----
// [Finish]
// ----
// Cancel and the three finishing calls.

void DIVazaduvudTransferJob::RequestCancel()
{
    CancelRequested.store(true);
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        // A cancel that comes after the end must not replace the final message, though the flag is
        // set all the same.
        if (!Finished.load())
            StatusText = "Cancel requested";
    }
    ConflictCondition.notify_all();
}

// The caller must hold Mutex, as the text and the samples are written here without locking.
void DIVazaduvudTransferJob::FinishLocked(const std::string& Message, TransferStage FinalStage)
{
    // The message is in place before Finished is visible: whoever sees the job finished and
    // then takes a snapshot reads the final message.
    StatusText = Message;
    // Added without the interval check, so the last sample carries the final byte count even when
    // the previous one is only a few milliseconds old.
    ByteSamples.emplace_back(Now(), BytesDone.load());
    Stage.store(FinalStage);
    if (FinalStage == TransferStage::Completed)
        Succeeded.store(true);
    else if (FinalStage == TransferStage::Canceled)
        Canceled.store(true);
    // Stored last, so a thread that sees Finished also sees the final stage and the outcome flag.
    Finished.store(true);
}

void DIVazaduvudTransferJob::FinishSuccess(const std::string& Message)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        FinishLocked(Message, TransferStage::Completed);
    }
    ConflictCondition.notify_all();
    // After the lock: the sound starts its own thread and returns at once.
    divazaduvudtransfer_internal::gCompletionSound.load()();
}

void DIVazaduvudTransferJob::FinishFailure(const std::string& Message)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        FinishLocked(Message, TransferStage::Failed);
    }
    // A worker still waiting on a question wakes up here, because its wait condition also tests
    // Finished.
    ConflictCondition.notify_all();
}

void DIVazaduvudTransferJob::FinishCanceled(const std::string& Message)
{
    {
        std::lock_guard<std::mutex> Lock(Mutex);
        FinishLocked(Message, TransferStage::Canceled);
    }
    ConflictCondition.notify_all();
}

// ----
// [Registry]
// ----
// Weak registration of jobs.

void RegisterDIVazaduvudTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& Job)
{
    if (!Job)
        return;
    std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
    // Expired entries are dropped on each registration, which keeps the list from growing with
    // every job ever started.
    std::erase_if(gTransferRegistry, [](const std::weak_ptr<DIVazaduvudTransferJob>& Entry) { return Entry.expired(); });
    gTransferRegistry.push_back(Job);
}

// ----
// [Local]
// ----
// Stage labels and local conflicts.

std::string TransferStageLabel(TransferStage Value)
{
    switch (Value) {
    case TransferStage::Preparing: return "Preparing";
    case TransferStage::Copying: return "Copying";
    case TransferStage::RemovingSource: return "Removing source";
    case TransferStage::WaitingForConflict: return "Waiting for conflict choice";
    case TransferStage::Completed: return "Completed";
    case TransferStage::Failed: return "Failed";
    case TransferStage::Canceled: return "Canceled";
    }
    // Reached only by a value outside the enumerators listed above.
    return "Pending";
}

namespace {

// Fills one side of a conflict from the file system, following links; what cannot be read
// stays unset.
void DescribeSide(const fs::path& Path, bool& bDirectory, bool& bHasSize, std::uint64_t& Size, bool& bHasTime,
                  std::int64_t& Ticks, std::string& Date)
{
    // Reused for all three queries: each one clears it on success, so an earlier failure does not
    // spoil a later result.
    std::error_code Error;
    bDirectory = fs::is_directory(fs::status(Path, Error)) && !Error;
    if (!bDirectory) {
        const std::uintmax_t Bytes = fs::file_size(Path, Error);
        if (!Error) {
            bHasSize = true;
            Size = Bytes;
        }
    }
    const fs::file_time_type Time = fs::last_write_time(Path, Error);
    if (!Error) {
        bHasTime = true;
        // Nanoseconds from the file clock's own epoch, which need not be 1970. Two such values can
        // be compared with each other, but not with Unix times.
        Ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(Time.time_since_epoch()).count();
        Date = FormatConflictFileTime(Time);
    }
}

} // namespace

DIVazaduvudTransferConflict MakeLocalConflict(DIVazaduvudTransferConflictKind Kind, const fs::path& Source,
                                              const fs::path& Destination)
{
    DIVazaduvudTransferConflict Conflict;
    Conflict.Kind = Kind;
    Conflict.SourcePath = Source.native();
    Conflict.DestinationPath = Destination.native();
    DescribeSide(Source, Conflict.bSourceDirectory, Conflict.bSourceHasSize, Conflict.SourceSizeBytes,
                 Conflict.bSourceHasModifiedTime, Conflict.SourceModifiedTicks, Conflict.SourceDate);
    DescribeSide(Destination, Conflict.bDestinationDirectory, Conflict.bDestinationHasSize,
                 Conflict.DestinationSizeBytes, Conflict.bDestinationHasModifiedTime,
                 Conflict.DestinationModifiedTicks, Conflict.DestinationDate);
    return Conflict;
}

std::string FormatConflictFileTime(fs::file_time_type Time)
{
    // floor rounds down for times before 1970 as well: half a second before the epoch becomes -1
    // s, where a plain cast would give 0.
    const auto System = std::chrono::floor<std::chrono::seconds>(std::chrono::file_clock::to_sys(Time));
    const std::time_t Seconds = std::chrono::system_clock::to_time_t(System);
    std::tm Local{};
    char Text[64] = {};
    // localtime_r fills the local buffer instead of a shared static one, so threads can format at
    // the same time. The text takes 19 characters for a four-digit year; if either call fails the
    // result is empty, and DescribeSide then reports a time without a date text.
    if (!::localtime_r(&Seconds, &Local) || std::strftime(Text, sizeof(Text), "%Y-%m-%d %H:%M:%S", &Local) == 0)
        return {};
    return Text;
}
