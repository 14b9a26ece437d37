// Progress snapshots: the dialog's lines with their exact texts, rates from samples and from
// the average, cut paths, the jobs panel's rows and the registry walk, and the size and
// duration formats.
#include <cmath>
#include <initializer_list>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudtransfer.h"
#include "commander/divazaduvudtransfer_internal.h"
#include "job_seams.h"

using namespace std::chrono_literals;
using Stage = DIVazaduvudTransferStage;
using transfer_test::Advance;

namespace {

// A binary megabyte, the unit in which FormatBinarySize shows 1048576 bytes as "1.0 MB".
constexpr std::uint64_t MB = 1024 * 1024;
// Expected whenever no cancel is pending, which includes a job that has already ended as canceled.
const std::string kPressEsc = "Press Esc to cancel. Partial destination files may remain after a cancel.";
// Expected only between the cancel request and the end of the job.
const std::string kCanceling = "Canceling transfer. Waiting for the current filesystem step to finish.";

// Elapsed times are compared exactly, so the tests move time with Advance instead of sleeping.
class snapshot : public transfer_test::SeamsTest
{
protected:
    snapshot()
    {
        // The registry is global to the process, so entries from an earlier test would appear as
        // extra rows. It is cleared under its mutex on both sides of each test.
        std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
        gTransferRegistry.clear();
    }
    ~snapshot() override
    {
        std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
        gTransferRegistry.clear();
    }

    // A copy job with an empty source label. The 12 doesn't appear in the totals: they read 0 / 0
    // until SetTotals is called.
    DIVazaduvudTransferJob Job{false, 12, ""};
};

// Checks the shape only: each lead byte must be followed by as many continuation bytes as it
// announces. An empty text passes.
bool IsValidUtf8(const std::string& Text)
{
    for (std::size_t Index = 0; Index < Text.size();) {
        // char may be signed; without the cast, bytes from 0x80 up would be negative and pass as
        // ASCII.
        const unsigned char Lead = static_cast<unsigned char>(Text[Index]);
        // The top bits of the lead byte give the length: 0xE2 >> 4 is 0xE, so three bytes. A
        // continuation byte such as 0x80 matches no pattern and yields 0.
        const std::size_t Length = Lead < 0x80 ? 1 : (Lead >> 5) == 0x6 ? 2 : (Lead >> 4) == 0xE ? 3 : (Lead >> 3) == 0x1E ? 4 : 0;
        // A length of 0 would keep the loop on the same byte forever, and a character that runs
        // past the end would make the inner loop read outside the text.
        if (Length == 0 || Index + Length > Text.size())
            return false;
        // Continuation bytes have the form 10xxxxxx: 0x82 & 0xC0 is 0x80.
        for (std::size_t Next = 1; Next < Length; ++Next)
            if ((static_cast<unsigned char>(Text[Index + Next]) & 0xC0) != 0x80)
                return false;
        Index += Length;
    }
    return true;
}

// Concatenation by appending (GCC 12 warns falsely about "literal" + string).
std::string Cat(std::initializer_list<std::string> Pieces)
{
    std::string Out;
    for (const std::string& Piece : Pieces)
        Out.append(Piece);
    return Out;
}

// Count is in pieces, not bytes: thirteen euro signs take 39 bytes.
std::string Repeat(const std::string& Piece, int Count)
{
    std::string Out;
    for (int Index = 0; Index < Count; ++Index)
        Out += Piece;
    return Out;
}

} // namespace

// Pins the placeholders shown before a worker has reported anything.
TEST_F(snapshot, FreshJob)
{
    const DIVazaduvudTransferUiSnapshot Snap = Job.MakeUiSnapshot();
    EXPECT_FALSE(Snap.bFinished || Snap.bSucceeded || Snap.bCanceled || Snap.bCancelRequested);
    EXPECT_EQ(Snap.TitleText, "");
    EXPECT_EQ(Snap.StageText, "Stage: Preparing");
    EXPECT_EQ(Snap.PathText, "Current: Waiting...");
    EXPECT_EQ(Snap.OverallText, "Overall items 0 / 0");
    EXPECT_EQ(Snap.IoText, "Rate -- | Spent 00:00 | Remaining --:--");
    EXPECT_EQ(Snap.MessageText, "Preparing");
    EXPECT_EQ(Snap.HintText, kPressEsc);
    EXPECT_EQ(Snap.OverallProgress01, 0.0);
    EXPECT_EQ(Snap.FileProgress01, 0.0);
    EXPECT_EQ(Snap.TransferRateBytesPerSecond, 0u);
    EXPECT_EQ(Snap.ElapsedSeconds, 0.0);
    // -1 means that there is no estimate. FormatDurationShort turns negative values into "--:--",
    // which is what IoText shows above.
    EXPECT_EQ(Snap.RemainingSeconds, -1.0);

    const DIVazaduvudTransferJobSnapshot Row = Job.MakeJobSnapshot();
    // An empty source label is shown as "Commander"; a given one, such as "Deck" below, is kept.
    EXPECT_EQ(Row.Source, "Commander");
    EXPECT_EQ(Row.Job, "Copy");
    EXPECT_EQ(Row.State, "Preparing");
    EXPECT_EQ(Row.Progress, "0%");
    // The path without its "Current: " prefix, followed by the same text as IoText.
    EXPECT_EQ(Row.Detail, "Waiting... | Rate -- | Spent 00:00 | Remaining --:--");
    EXPECT_EQ(DIVazaduvudTransferJob(true, 1, "Deck").MakeJobSnapshot().Source, "Deck");
    EXPECT_EQ(DIVazaduvudTransferJob(true, 1, "Deck").MakeJobSnapshot().Job, "Move");
}

TEST_F(snapshot, WorkedExample)
{
    // 12 items and 10 MB; after 3 s, 6 MB written, 2 MB in each of the last seconds.
    Job.SetTotals(12, 10 * MB);
    Job.SetStage(Stage::Copying, "Copying items");
    Job.SetCurrentPath("/dst/album/track.flac", 4 * MB);
    // Each AddBytesDone is also a rate sample. The samples at 1 s and 3 s are 4 MB and 2 s apart,
    // hence 2 MB/s, and the 4 MB still to go take 2 s.
    for (int Second = 1; Second <= 3; ++Second) {
        Advance(1s);
        Job.AddBytesDone(2 * MB);
    }
    Job.MarkItemsDone(3);

    const DIVazaduvudTransferUiSnapshot Snap = Job.MakeUiSnapshot();
    EXPECT_EQ(Snap.StageText, "Stage: Copying | Copying items");
    EXPECT_EQ(Snap.PathText, "Current: /dst/album/track.flac");
    EXPECT_EQ(Snap.OverallText, "Overall 6.0 MB / 10.0 MB | Items 3 / 12");
    EXPECT_EQ(Snap.IoText, "Rate 2.0 MB/s | Spent 00:03 | Remaining 00:02");
    EXPECT_EQ(Snap.TransferRateBytesPerSecond, 2 * MB);
    EXPECT_DOUBLE_EQ(Snap.ElapsedSeconds, 3.0);
    EXPECT_DOUBLE_EQ(Snap.RemainingSeconds, 2.0);
    // Bytes decide when their total is known: 6 of 10 MB, not 3 of 12 items.
    EXPECT_DOUBLE_EQ(Snap.OverallProgress01, 0.6);
    EXPECT_EQ(Snap.FileProgress01, 1.0); // 6 MB counted against a 4 MB file: capped

    const DIVazaduvudTransferJobSnapshot Row = Job.MakeJobSnapshot();
    EXPECT_EQ(Row.State, "Copying");
    EXPECT_EQ(Row.Progress, "60%");
    EXPECT_EQ(Row.Detail, "/dst/album/track.flac | Rate 2.0 MB/s | Spent 00:03 | Remaining 00:02");

    // No bytes for a minute: the sampled rate stays what the last window gave.
    Advance(60s);
    // The average over 63 s would be about 0.1 MB/s, so this tells the sampled rate from the
    // averaged one.
    EXPECT_EQ(Job.MakeUiSnapshot().TransferRateBytesPerSecond, 2 * MB);
}

TEST_F(snapshot, StageLine)
{
    Job.SetStage(Stage::Copying, "");
    EXPECT_EQ(Job.MakeUiSnapshot().StageText, "Stage: Copying");
    // The request only marks the job; the stage stays Copying until one of the Finish calls ends
    // it.
    Job.RequestCancel();
    DIVazaduvudTransferUiSnapshot Snap = Job.MakeUiSnapshot();
    EXPECT_EQ(Snap.StageText, "Stage: Copying | Cancel requested");
    EXPECT_TRUE(Snap.bCancelRequested);
    EXPECT_EQ(Snap.HintText, kCanceling);

    Job.FinishCanceled("");
    Snap = Job.MakeUiSnapshot();
    EXPECT_EQ(Snap.StageText, "Stage: Canceled"); // an empty status adds nothing
    // Finishing withdraws the pending request, so the stage line and the hint stop announcing it.
    EXPECT_FALSE(Snap.bCancelRequested);
    EXPECT_TRUE(Snap.bCanceled);
    EXPECT_EQ(Snap.HintText, kPressEsc);
}

// A path of up to 88 bytes is shown whole. A longer one keeps at most 42 bytes from each end
// around "...", so 87 in all, and less where a cut would split a character.
TEST_F(snapshot, LongPathsAreCutAtCharacterBoundaries)
{
    const std::string Euro = "\xE2\x82\xAC"; // three bytes
    struct Case
    {
        std::string Path;
        std::string Shown;
    };
    // The two lengths on either side of the limit. The second path uses different letters for head
    // and tail, so a cut taken from the wrong end shows.
    const std::string Ascii88 = Cat({"/", std::string(87, 'a')});
    const std::string Ascii89 = Cat({"/", std::string(40, 'h'), std::string(48, 't')});
    // The euro path has 122 bytes. Its head would end after byte 42, two bytes into the fourteenth
    // sign, so it goes back to 40 bytes: "/" and 13 signs. Its tail would start at offset 80,
    // inside a sign that began at 79, so it moves on to 82 and keeps 13 signs and the "x". In the
    // last row both cuts give up three bytes, 42 - 3 = 39, and stop there although no character
    // boundary was found.
    const std::vector<Case> Cases = {
        {Ascii88, Ascii88},
        {Ascii89, Cat({Ascii89.substr(0, 42), "...", Ascii89.substr(89 - 42)})},
        // Byte 42 and the first tail byte fall inside characters: both cuts move inward.
        {Cat({"/", Repeat(Euro, 40), "x"}), Cat({"/", Repeat(Euro, 13), "...", Repeat(Euro, 13), "x"})},
        // Not UTF-8 at all: a cut moves at most three bytes.
        {std::string(100, '\x80'), Cat({std::string(39, '\x80'), "...", std::string(39, '\x80')})},
    };
    for (const Case& C : Cases) {
        Job.SetCurrentPath(C.Path, 0);
        const DIVazaduvudTransferUiSnapshot Snap = Job.MakeUiSnapshot();
        EXPECT_EQ(Snap.PathText, "Current: " + C.Shown);
        // The limit counts bytes of the path, not characters, and leaves out the prefix.
        EXPECT_LE(Snap.PathText.size(), std::string("Current: ").size() + 88);
        EXPECT_EQ(Job.MakeJobSnapshot().Detail, C.Shown + " | " + Snap.IoText);
        // Cutting can't make invalid text valid, so the row of bare 0x80 bytes is left out of this
        // check.
        if (IsValidUtf8(C.Path)) {
            EXPECT_TRUE(IsValidUtf8(Snap.PathText)) << Snap.PathText;
            EXPECT_TRUE(IsValidUtf8(Job.MakeJobSnapshot().Detail));
        }
    }
}

// Covers which counters feed the two bars. Overall uses bytes if there is a byte total, otherwise
// items. The file bar uses the current file if its size is known; if not, it follows the overall
// value while copying and stays at 0 while preparing or removing.
TEST_F(snapshot, ProgressFractions)
{
    struct Case
    {
        std::string What;
        std::uint64_t ItemsTotal, ItemsDone, BytesTotal, BytesDone, FileTotal, FileDone;
        Stage At;
        double Overall, File;
        std::string OverallText;
    };
    // Only the fractions are capped at 1; the texts keep the real counts, as in "9 / 4". In the
    // "current file" row the two bars differ: 512 / 1024 is 0.5 and 50 / 200 is 0.25.
    const std::vector<Case> Cases = {
        {"items only", 4, 1, 0, 0, 0, 0, Stage::Copying, 0.25, 0.25, "Overall items 1 / 4"},
        {"items beyond the count", 4, 9, 0, 0, 0, 0, Stage::Copying, 1.0, 1.0, "Overall items 9 / 4"},
        {"bytes first", 4, 1, 1024, 512, 0, 0, Stage::Copying, 0.5, 0.5, "Overall 512 B / 1.0 KB | Items 1 / 4"},
        {"bytes beyond the total", 4, 1, 1024, 4096, 0, 0, Stage::Copying, 1.0, 1.0,
         "Overall 4.0 KB / 1.0 KB | Items 1 / 4"},
        {"current file", 4, 1, 1024, 512, 200, 50, Stage::Copying, 0.5, 0.25, "Overall 512 B / 1.0 KB | Items 1 / 4"},
        {"no file while preparing", 4, 1, 1024, 512, 0, 0, Stage::Preparing, 0.5, 0.0,
         "Overall 512 B / 1.0 KB | Items 1 / 4"},
        {"no file while removing", 4, 1, 1024, 512, 0, 0, Stage::RemovingSource, 0.5, 0.0,
         "Overall 512 B / 1.0 KB | Items 1 / 4"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        // MarkItemsDone adds to what is there, so a shared job would carry counts from row to row.
        DIVazaduvudTransferJob Fresh(false, 1, "");
        Fresh.SetStage(C.At, "");
        Fresh.SetTotals(C.ItemsTotal, C.BytesTotal);
        Fresh.MarkItemsDone(C.ItemsDone);
        // Set directly, because AddBytesDone would also count towards the current file and leave a
        // rate sample.
        Fresh.BytesDone = C.BytesDone;
        Fresh.SetCurrentFileProgress(C.FileDone, C.FileTotal);
        const DIVazaduvudTransferUiSnapshot Snap = Fresh.MakeUiSnapshot();
        EXPECT_DOUBLE_EQ(Snap.OverallProgress01, C.Overall);
        EXPECT_DOUBLE_EQ(Snap.FileProgress01, C.File);
        EXPECT_EQ(Snap.OverallText, C.OverallText);
        EXPECT_EQ(Snap.TotalItems, C.ItemsTotal);
        EXPECT_EQ(Snap.DoneItems, C.ItemsDone);
        EXPECT_EQ(Snap.TotalBytes, C.BytesTotal);
        EXPECT_EQ(Snap.DoneBytes, C.BytesDone);
        EXPECT_EQ(Snap.CurrentFileTotalBytes, C.FileTotal);
        EXPECT_EQ(Snap.CurrentFileDoneBytes, C.FileDone);
    }
    // Halves of a percent round away from zero.
    DIVazaduvudTransferJob Half(false, 1, "");
    Half.SetTotals(0, 1000);
    // 25 of 1000 is exactly 2.5 %; rounding halves to the even digit would show 2%.
    Half.BytesDone = 25;
    EXPECT_EQ(Half.MakeJobSnapshot().Progress, "3%");
}

TEST_F(snapshot, RateFromSamplesOrTheAverage)
{
    // One sample and 0.03 s: no rate, no estimate.
    Job.SetTotals(1, 1000);
    // Added before any time has passed, so this is the single sample, and one sample can't give a
    // rate.
    Job.AddBytesDone(100);
    Advance(30ms);
    DIVazaduvudTransferUiSnapshot Snap = Job.MakeUiSnapshot();
    EXPECT_EQ(Snap.TransferRateBytesPerSecond, 0u);
    EXPECT_EQ(Snap.IoText, "Rate -- | Spent 00:00 | Remaining --:--");
    // Still one sample, but 0.1 s: the average since the start.
    Advance(70ms);
    Snap = Job.MakeUiSnapshot();
    // 100 bytes in 0.1 s. The other 900 bytes need 0.9 s, which the line rounds to 00:01.
    EXPECT_EQ(Snap.TransferRateBytesPerSecond, 1000u);
    EXPECT_DOUBLE_EQ(Snap.RemainingSeconds, 0.9);
    EXPECT_EQ(Snap.IoText, "Rate 1000 B/s | Spent 00:00 | Remaining 00:01");

    // Two samples 2 s apart, 20 MB between them.
    DIVazaduvudTransferJob Fast(false, 1, "");
    Fast.SetTotals(1, 100 * MB);
    // This byte only sets the first sample. The rate uses the difference between the samples, so
    // it drops out and exactly 20 MB over 2 s remain.
    Fast.AddBytesDone(1);
    Advance(2s);
    Fast.AddBytesDone(20 * MB);
    Snap = Fast.MakeUiSnapshot();
    EXPECT_EQ(Snap.TransferRateBytesPerSecond, 10 * MB);
    // Cut off before the times, which aren't the subject here.
    EXPECT_EQ(Snap.IoText.substr(0, 18), "Rate 10.0 MB/s | S");
}

TEST_F(snapshot, FinishedJobs)
{
    // No totals: complete, nothing remaining, the final message at the end of the line.
    Job.FinishSuccess("Copied 0 items.");
    DIVazaduvudTransferUiSnapshot Snap = Job.MakeUiSnapshot();
    EXPECT_TRUE(Snap.bFinished && Snap.bSucceeded);
    // The same empty totals gave 0.0 in a running job; success makes it complete, and the
    // remaining time 0 instead of -1.
    EXPECT_EQ(Snap.OverallProgress01, 1.0);
    EXPECT_EQ(Snap.RemainingSeconds, 0.0);
    EXPECT_EQ(Snap.IoText, "Rate -- | Spent 00:00 | Remaining 00:00 | Copied 0 items.");
    EXPECT_EQ(Snap.StageText, "Stage: Completed | Copied 0 items.");
    EXPECT_EQ(Snap.MessageText, "Copied 0 items.");

    // Finished short of the total with a rate: the estimate stays.
    DIVazaduvudTransferJob Short(false, 1, "");
    Short.SetTotals(1, 3000);
    Short.AddBytesDone(1000);
    // The second passes after the bytes, so the average is 1000 bytes in 1 s and the missing 2000
    // bytes give the 2 s below.
    Advance(1s);
    Short.FinishFailure("Copy failed: No space left on device");
    Snap = Short.MakeUiSnapshot();
    EXPECT_EQ(Snap.TransferRateBytesPerSecond, 1000u); // no new bytes in the window: the average
    EXPECT_DOUBLE_EQ(Snap.RemainingSeconds, 2.0);
    EXPECT_EQ(Snap.IoText, "Rate 1000 B/s | Spent 00:01 | Remaining 00:02 | Copy failed: No space left on device");

    // Bytes at once, finished before 0.05 s: the average still gives a rate.
    DIVazaduvudTransferJob Quick(false, 1, "");
    // No time passes in this job; without a least duration, the average would divide by zero.
    Quick.SetTotals(1, 100);
    Quick.AddBytesDone(100);
    Quick.FinishSuccess("Done.");
    Snap = Quick.MakeUiSnapshot();
    EXPECT_EQ(Snap.TransferRateBytesPerSecond, 2000u); // 100 bytes over the least 0.05 s
    EXPECT_EQ(Snap.RemainingSeconds, 0.0);
}

TEST_F(snapshot, RegistryRowsForRunningJobsOnly)
{
    // Job exists and is still running, yet it gives no row: building a job doesn't register it.
    EXPECT_TRUE(CollectActiveDIVazaduvudTransferJobSnapshots().empty());

    auto Copy = std::make_shared<DIVazaduvudTransferJob>(false, 1, "");
    auto Done = std::make_shared<DIVazaduvudTransferJob>(false, 1, "Commander");
    auto Gone = std::make_shared<DIVazaduvudTransferJob>(false, 1, "");
    auto Move = std::make_shared<DIVazaduvudTransferJob>(true, 1, "Deck");
    // The braces hold copies of the four pointers until the loop ends. After that, Gone.reset()
    // releases the last owner, because the registry keeps only weak references.
    for (const auto& Each : {Copy, Done, Gone, Move})
        RegisterDIVazaduvudTransferJob(Each);
    Done->FinishSuccess("Done.");
    Gone.reset();
    Move->SetStage(Stage::Copying, "");

    // Rows follow the order of registration. The walk also drops entries whose job no longer
    // exists, which the size check below relies on.
    const std::vector<DIVazaduvudTransferJobSnapshot> Rows = CollectActiveDIVazaduvudTransferJobSnapshots();
    ASSERT_EQ(Rows.size(), 2u);
    EXPECT_EQ(Rows[0].Source, "Commander");
    EXPECT_EQ(Rows[0].Job, "Copy");
    EXPECT_EQ(Rows[0].State, "Preparing");
    EXPECT_EQ(Rows[1].Source, "Deck");
    EXPECT_EQ(Rows[1].Job, "Move");
    EXPECT_EQ(Rows[1].State, "Copying");

    std::lock_guard<std::mutex> Lock(gTransferRegistryMutex);
    // Four jobs were registered. Being finished hides a job from the rows but doesn't remove its
    // entry.
    ASSERT_EQ(gTransferRegistry.size(), 3u); // the destroyed job's entry went, the finished one stays
    EXPECT_EQ(gTransferRegistry[0].lock(), Copy);
    EXPECT_EQ(gTransferRegistry[1].lock(), Done);
    EXPECT_EQ(gTransferRegistry[2].lock(), Move);
}

// The main thread plays the interface, reading until it sees the job finished; the exact totals
// are checked only after the writers have been joined.
TEST_F(snapshot, SnapshotsWhileAWorkerRuns)
{
    // The interface reads while a worker and a second stream of it write, and the worker
    // finishes under the reader's eyes; races show in the thread sanitizer build, counters
    // that run backwards here.
    auto Running = std::make_shared<DIVazaduvudTransferJob>(false, 1, "");
    RegisterDIVazaduvudTransferJob(Running);
    constexpr int kSteps = 2000;
    // Each thread adds 2000 bytes one at a time, 4000 together; the items come from the worker
    // alone.
    Running->SetTotals(kSteps, 2 * kSteps);
    // The threads hold Running by reference, so they must be joined before it goes out of scope.
    std::thread Stream([&Running] {
        for (int Step = 0; Step < kSteps; ++Step) {
            Running->AddBytesDone(1);
            Advance(1ms);
        }
    });
    std::thread Worker([&Running, &Stream] {
        for (int Step = 0; Step < kSteps; ++Step) {
            Running->SetStage(Stage::Copying, Step % 2 ? "Copying items" : "");
            Running->SetCurrentPath("/dst/" + std::to_string(Step), 2);
            Running->MarkItemsDone(1);
            Running->AddBytesDone(1);
            Advance(1ms);
        }
        // The second stream has to end before the job does. Otherwise the job could finish with
        // bytes still to come, and the final count of 4000 wouldn't be certain.
        Stream.join();
        Running->FinishSuccess("Done.");
    });
    std::uint64_t LastDone = 0;
    std::uint64_t LastItems = 0;
    while (!Running->IsFinished()) {
        const DIVazaduvudTransferUiSnapshot Snap = Running->MakeUiSnapshot();
        // Equal values are fine, as two snapshots may fall between the same two steps; a smaller
        // one would mean a counter ran backwards.
        EXPECT_GE(Snap.DoneBytes, LastDone);
        EXPECT_GE(Snap.DoneItems, LastItems);
        LastDone = Snap.DoneBytes;
        LastItems = Snap.DoneItems;
        // The job may finish between the two reads, so the list may be empty here; only the rows
        // that do appear are checked.
        for (const DIVazaduvudTransferJobSnapshot& Row : CollectActiveDIVazaduvudTransferJobSnapshots())
            EXPECT_EQ(Row.Job, "Copy");
    }
    // Joining the worker is enough, since it has already joined the stream.
    Worker.join();
    const DIVazaduvudTransferUiSnapshot Final = Running->MakeUiSnapshot();
    EXPECT_EQ(Final.DoneBytes, 2u * kSteps);
    EXPECT_EQ(Final.DoneItems, static_cast<std::uint64_t>(kSteps));
    // 4000 / 1024 is 3.906, shown with one decimal.
    EXPECT_EQ(Final.OverallText, "Overall 3.9 KB / 3.9 KB | Items 2000 / 2000");
    EXPECT_EQ(Final.MessageText, "Done.");
    EXPECT_EQ(transfer_test::gSoundCalls, 1);
    // Running still owns the job, so its row is gone because it finished, not because it was
    // destroyed.
    EXPECT_TRUE(CollectActiveDIVazaduvudTransferJobSnapshots().empty());
}

TEST(snapshot_format, BinarySizes)
{
    // The unit is chosen before rounding: 1048575 bytes are still below 1 MB, so they appear as
    // "1024.0 KB". TB is the last unit, so larger sizes just get more digits: 2^64 / 2^40 is
    // 16777216. Plain bytes have no decimal.
    const std::vector<std::pair<std::uint64_t, std::string>> Cases = {
        {0, "0 B"},
        {1023, "1023 B"},
        {1024, "1.0 KB"},
        {1536, "1.5 KB"},
        {1048575, "1024.0 KB"},
        {1048576, "1.0 MB"},
        {std::uint64_t(1) << 30, "1.0 GB"},
        {std::uint64_t(1) << 40, "1.0 TB"},
        {std::uint64_t(1) << 50, "1024.0 TB"},
        {std::numeric_limits<std::uint64_t>::max(), "16777216.0 TB"},
    };
    for (const auto& [Bytes, Text] : Cases)
        EXPECT_EQ(FormatBinarySize(Bytes), Text) << Bytes;
}

TEST(snapshot_format, ShortDurations)
{
    // Seconds are rounded before they are split, so 59.5 carries into 01:00 and 3599.5 into
    // 1:00:00. Hours appear only when needed and aren't padded. Negative input is caught before
    // rounding, or -0.2 would show as 00:00. At the upper end, 2147483647.4 rounds down to the
    // largest 32-bit count, 596523 h 14 min 7 s, while .5 rounds up past it.
    const std::vector<std::pair<double, std::string>> Cases = {
        {0, "00:00"},
        {0.5, "00:01"},
        {59.5, "01:00"},
        {3599.4, "59:59"},
        {3599.5, "1:00:00"},
        {36000, "10:00:00"},
        {360000, "100:00:00"},
        {-1, "--:--"},
        {-0.2, "--:--"},
        {std::nan(""), "--:--"},
        {std::numeric_limits<double>::infinity(), "--:--"},
        {2147483647.0, "596523:14:07"},
        {2147483647.4, "596523:14:07"},
        // Beyond a 32-bit count of seconds: no estimate, as for a missing one.
        {2147483647.5, "--:--"},
        {2147483648.0, "--:--"},
        {1e12, "--:--"},
        {std::numeric_limits<double>::max(), "--:--"},
    };
    for (const auto& [Seconds, Text] : Cases)
        EXPECT_EQ(FormatDurationShort(Seconds), Text) << Seconds;
}
