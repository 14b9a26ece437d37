#pragma once
// A background copy or move as its worker and the user interface share it: counters, rate
// samples, stage and status, a cancel request and the question-and-answer hand-shake for
// destinations that exist. The job does no file work and owns no thread; it is held in
// shared ownership by its starter and its worker, and weakly by the process-wide registry
// that the jobs panel reads.
//
// Locks: the job's Mutex guards the strings, the samples and the conflict slot; the
// registry's mutex is always taken before a job's, never after. Counters, stage and flags
// are atomics (sequentially consistent) that the interface reads every frame without a lock.
//
// Sections, in order: [Registry], [Texts and local conflicts], [The local worker]

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "commander/divazaduvudops_plan.h"

// Least spacing of two rate samples, and the age beyond which samples are dropped.
inline constexpr std::chrono::milliseconds kTransferSampleInterval{160};
inline constexpr std::chrono::seconds kTransferSampleWindow{4};

enum class DIVazaduvudTransferStage : std::int32_t
{
    Preparing = 0,
    Copying = 1,
    RemovingSource = 2, // accepted by SetStage; no worker sets it
    WaitingForConflict = 3,
    Completed = 4,
    Failed = 5,
    Canceled = 6,
};

enum class DIVazaduvudTransferConflictKind : std::int32_t
{
    Directory = 1,
    File = 2,
};

// The job gives meaning to Rename (with a path), Cancel (the whole job) and the answers for
// all later conflicts of a kind; what each does on disk is the worker's business.
enum class DIVazaduvudTransferConflictAction : std::int32_t
{
    Merge = 1,
    MergeAll = 2,
    Skip = 3,
    SkipAll = 4,
    Overwrite = 5,
    Rename = 6,
    OverwriteAll = 7,
    CompareByContent = 8,
    OverwriteAllOlder = 9,
    Cancel = 10,
};

// One destination that exists already. The two tick values share their producer's clock
// and are compared with each other only.
struct DIVazaduvudTransferConflict
{
    DIVazaduvudTransferConflictKind Kind = DIVazaduvudTransferConflictKind::File;
    std::string SourcePath;
    std::string DestinationPath;
    // The sftp:// location of a side on a server (its path above is the server's own); empty
    // for a side on this machine.
    std::string SourceLocation;
    std::string DestinationLocation;
    std::string SourceDate; // FormatConflictFileTime, empty when unreadable
    std::string DestinationDate;
    std::uint64_t SourceSizeBytes = 0;
    std::uint64_t DestinationSizeBytes = 0;
    std::int64_t SourceModifiedTicks = 0; // nanoseconds
    std::int64_t DestinationModifiedTicks = 0;
    bool bSourceDirectory = false;
    bool bDestinationDirectory = false;
    bool bSourceHasSize = false;
    bool bDestinationHasSize = false;
    bool bSourceHasModifiedTime = false;
    bool bDestinationHasModifiedTime = false;
};

// What the Commander's transfer dialog draws, ready-made.
struct DIVazaduvudTransferUiSnapshot
{
    bool bFinished = false;
    bool bSucceeded = false;
    bool bCanceled = false;
    bool bCancelRequested = false; // and not finished yet
    std::string TitleText;         // left to the caller
    std::string StageText;
    std::string PathText;    // "Current: " and the path, shortened past 88 bytes
    std::string CurrentPath; // the path whole, for a caller that shortens it to its room
    std::string OverallText;
    std::string IoText;
    std::string MessageText;
    std::string HintText;
    double OverallProgress01 = 0;
    double FileProgress01 = 0;
    std::uint64_t TotalBytes = 0;
    std::uint64_t DoneBytes = 0;
    std::uint64_t TotalItems = 0;
    std::uint64_t DoneItems = 0;
    // Of DoneItems: left alone by a conflict's answer or the policy (with everything under a
    // skipped directory), and existing directories merged into; the rest were written.
    std::uint64_t SkippedItems = 0;
    std::uint64_t MergedItems = 0;
    std::uint64_t CurrentFileTotalBytes = 0;
    std::uint64_t CurrentFileDoneBytes = 0;
    std::uint64_t TransferRateBytesPerSecond = 0;
    double ElapsedSeconds = 0;
    double RemainingSeconds = -1; // -1: no estimate
};

// One row of the jobs panel.
struct DIVazaduvudTransferJobSnapshot
{
    std::string Source;
    std::string Job;
    std::string State;
    std::string Progress;
    std::string Detail;
};

class DIVazaduvudTransferJob
{
public:
    using Clock = std::chrono::steady_clock;

    DIVazaduvudTransferJob(bool bMoveJob, std::size_t RequestedItemCount, std::string SourceName);
    DIVazaduvudTransferJob(const DIVazaduvudTransferJob&) = delete;
    DIVazaduvudTransferJob& operator=(const DIVazaduvudTransferJob&) = delete;

    // --- The worker's thread (AddBytesDone and IsCancelRequested from any of its threads) --

    // An empty StatusOverride shows the stage's label.
    void SetStage(DIVazaduvudTransferStage NewStage, const std::string& StatusOverride);
    // A new current file: its done bytes start at 0.
    void SetCurrentPath(const std::string& Path, std::uint64_t FileTotalBytes);
    void SetTotals(std::uint64_t TotalItems, std::uint64_t TotalBytes);
    void MarkItemsDone(std::uint64_t Count);
    // Done, and not written: a skipped entry (each one under a skipped directory too).
    void MarkItemsSkipped(std::uint64_t Count);
    // A directory counted done that existed already: merged into, not written.
    void MarkDirectoryMerged();
    // Note the order: done first, total second.
    void SetCurrentFileProgress(std::uint64_t DoneBytes, std::uint64_t TotalBytesForFile);
    // Counts bytes overall and for the current file, and samples the rate at most every
    // 160 ms; 0 does nothing.
    void AddBytesDone(std::uint64_t Delta);
    bool IsCancelRequested() const;
    // Publishes the question and blocks until it is answered, the job is canceled or it
    // finishes. False with Cancel (and no path) when the transfer must stop. A remembered
    // answer for all conflicts of the kind comes back at once, without a question.
    bool WaitForConflict(const DIVazaduvudTransferConflict& Conflict, DIVazaduvudTransferConflictAction& OutAction,
                         std::string& OutRenamePath);
    // Exactly one of these, as the worker's last call. Only success plays the completion
    // sound, after the lock is released, without waiting for it.
    void FinishSuccess(const std::string& Message);
    void FinishFailure(const std::string& Message);
    void FinishCanceled(const std::string& Message);

    // --- The user interface -----------------------------------------------------------------

    void RequestCancel();
    // The unanswered question, if one is published; OutConflict is left alone otherwise.
    bool GetPendingConflict(DIVazaduvudTransferConflict& OutConflict) const;
    // Answers the published question. False, changing nothing, when there is none waiting
    // (none published, answered already, or the job canceled or finished) or a Rename comes
    // without a path.
    bool ResolveConflict(DIVazaduvudTransferConflictAction Action, const std::string& RenamePath);
    bool IsFinished() const;
    bool IsMove() const { return bMove; }

    DIVazaduvudTransferUiSnapshot MakeUiSnapshot() const;
    DIVazaduvudTransferJobSnapshot MakeJobSnapshot() const;

    // --- State ----------------------------------------------------------------------------------

    const bool bMove;
    const std::size_t RequestedTopLevelItems; // informational
    const std::string SourceLabel;
    const Clock::time_point StartedAt;

    mutable std::mutex Mutex; // guards everything from ByteSamples to FileDecision
    std::deque<std::pair<Clock::time_point, std::uint64_t>> ByteSamples; // oldest first
    std::string CurrentPath;
    std::string StatusText = "Preparing";
    DIVazaduvudTransferConflict PendingConflict;
    std::string ConflictRenamePath;
    std::condition_variable ConflictCondition;
    bool bConflictPending = false;
    bool bConflictResolved = false;
    DIVazaduvudTransferConflictAction ConflictAction = DIVazaduvudTransferConflictAction::Cancel;
    bool bDirectoryDecisionSet = false;
    DIVazaduvudTransferConflictAction DirectoryDecision = DIVazaduvudTransferConflictAction::Merge;
    bool bFileDecisionSet = false;
    DIVazaduvudTransferConflictAction FileDecision = DIVazaduvudTransferConflictAction::Overwrite;

    std::atomic<DIVazaduvudTransferStage> Stage{DIVazaduvudTransferStage::Preparing};
    std::atomic<bool> CancelRequested{false};
    std::atomic<bool> Finished{false};
    std::atomic<bool> Succeeded{false};
    std::atomic<bool> Canceled{false};
    std::atomic<std::uint64_t> ItemsTotal{0};
    std::atomic<std::uint64_t> ItemsDone{0};
    std::atomic<std::uint64_t> ItemsSkipped{0};
    std::atomic<std::uint64_t> ItemsMerged{0};
    std::atomic<std::uint64_t> BytesTotal{0};
    std::atomic<std::uint64_t> BytesDone{0};
    std::atomic<std::uint64_t> CurrentFileTotalBytes{0};
    std::atomic<std::uint64_t> CurrentFileDoneBytes{0};

private:
    // Under Mutex: the closing sample, the message, then stage and flags.
    void FinishLocked(const std::string& Message, DIVazaduvudTransferStage FinalStage);
};

// ----
// [Registry]
// ----

// Weakly registers a job for the jobs panel; drops the entries of destroyed jobs first. A
// null job is ignored; a job registered twice has two entries.
void RegisterDIVazaduvudTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& Job);
// One row per registered job that exists and has not finished, in registration order.
std::vector<DIVazaduvudTransferJobSnapshot> CollectActiveDIVazaduvudTransferJobSnapshots();

// ----
// [Texts and local conflicts]
// ----

// "Preparing", "Copying", ...; "Pending" for a value outside the enumeration.
std::string TransferStageLabel(DIVazaduvudTransferStage Stage);
// Describes an existing local destination; what cannot be read stays unset.
DIVazaduvudTransferConflict MakeLocalConflict(DIVazaduvudTransferConflictKind Kind,
                                              const std::filesystem::path& Source,
                                              const std::filesystem::path& Destination);
// Local time as "%Y-%m-%d %H:%M:%S".
std::string FormatConflictFileTime(std::filesystem::file_time_type Time);
// Powers of 1024: "0 B", "1023 B", "1.5 KB", ... up to "TB".
std::string FormatBinarySize(std::uint64_t Bytes);
// "mm:ss", or "h:mm:ss" from an hour on; "--:--" for no value (negative, not finite, or
// beyond a 32-bit count of seconds).
std::string FormatDurationShort(double Seconds);

// ----
// [The local worker]
// ----

// Carries out a local copy or move on the calling thread at idle I/O priority and finishes
// the job with exactly one of its finishing calls. Links are copied and moved as links, never
// followed; new files and directories carry their source's permission bits. The thread must
// not be the one that answers the job's conflict questions. A null job does nothing.
void RunDIVazaduvudTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& Job, DIVazaduvudTransferPlan Plan);
// Runs the worker as a job-system job ("commander copy" or "commander move") while p's job
// system runs, else on a thread of its own; never on the calling thread. False for a null
// job.
bool DIVazaduvudStartTransferJob(const std::shared_ptr<DIVazaduvudTransferJob>& Job, DIVazaduvudTransferPlan Plan);
// The same start for any worker body that finishes Job (an SFTP transfer's), bMove naming
// the job-system job; shutdown cancels it like the local ones.
bool DIVazaduvudStartTransferWork(const std::shared_ptr<DIVazaduvudTransferJob>& Job, bool bMove,
                                  std::function<void()> Work);
// Cancels every transfer started above and joins the threads of its own; for program exit,
// before the job system stops.
void DIVazaduvudShutdownTransferJobs();
