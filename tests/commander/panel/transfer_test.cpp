// Copy and move from the panel: a real copy of about 200 MB through the shell's job system
// with the dialog over stepped frames; background, restore and cancel on a job the test
// drives; completion statuses and marks; one transfer at a time; animation damage while a
// job is held; and, without a job system, a conflict answered while frames keep running.
#include <gtest/gtest.h>

#include <regex>
#include <nlohmann/json.hpp>

#include "commander/divazaduvudpanel_internal.h"
#include "core/job_system.h"
#include "transfer_env.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/glprogressbar.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;
using M = DIVazaduvudPromptMode;

namespace {

using transfer = commander_test::TransferTest;

TEST_F(transfer, ARealCopyThroughTheJobSystemShowsItsProgress)
{
    // About 200 MB in eight files of distinct bytes, and a small subdirectory.
    fs::create_directories(Dir / "src/tree/sub");
    // 25u << 20 is 26,214,400 bytes, so the eight files together hold 200 MiB, enough for the copy
    // to span many stepped frames.
    std::string Block(25u << 20, '\0');
    for (int f = 0; f < 8; ++f) {
        // One byte in each 4096 is set, from both the file number and the position. At position 0,
        // file 0 gets 0 and file 1 gets 31. The largest offset between two files is 7 * 31 = 217,
        // below 256, so two files differ at every position set here, and mixed-up contents would
        // fail the comparison at the end. Each round overwrites the same positions, so nothing of
        // the previous file stays in Block.
        for (size_t i = 0; i < Block.size(); i += 4096)
            Block[i] = char(f * 31 + i / 4096);
        WriteFile(Dir / ("src/tree/part" + std::to_string(f) + ".bin"), Block);
    }
    WriteFile(Dir / "src/tree/sub/note.txt", "note");
    JobSystem Jobs(2);
    ASSERT_TRUE(Jobs.Start());
    Root.pJobSystem = &Jobs;
    MakeOverTrees();
    Mark(Pane::PaneLeft, {"tree"});
    Panel->BeginCopyPrompt();
    // With one marked item the suggestion is the other pane's directory plus the item's name.
    // ConfirmPrompt() takes it unchanged, so the tree lands in dst/tree.
    ASSERT_EQ(Panel->pPromptInput->Text, Panel->RightPane.CurrentDirectory + "/tree");
    Panel->ConfirmPrompt();
    // No frame has run since the confirmation, so the start is reported, the prompt closed and the
    // job set within ConfirmPrompt() itself.
    EXPECT_EQ(Statuses.back(), "Copy started in background.");
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    ASSERT_TRUE(Panel->ActiveTransferJob);

    double LastOverall = 0.0;
    bool bSawMiddle = false, bSawTexts = false, bDamagedEveryFrame = true;
    const bool bEnded = FramesUntil([&] {
        // The job pointer is tested before and after Frame(), because the frame is what completes
        // an ended job and drops the pointer. The checks below hold only for a frame that still
        // has a job.
        if (!Panel->ActiveTransferJob)
            return true;
        // Cleared before each frame, so that AnimationDamaged() answers for this frame alone and
        // not for an earlier one.
        Rend.Clear();
        Frame();
        if (!Panel->ActiveTransferJob)
            return true;
        bDamagedEveryFrame = bDamagedEveryFrame && AnimationDamaged();
        const double Overall = Panel->pTransferOverallProgressBar->Value;
        // Overall progress may stand still but must not fall. The 1e-9 allows for rounding when
        // the same value is computed again.
        EXPECT_GE(Overall + 1e-9, LastOverall);
        LastOverall = Overall;
        // Both bounds are strict: a bar that jumped straight from 0 to 1 would leave bSawMiddle
        // false.
        if (Overall > 0.0 && Overall < 1.0)
            bSawMiddle = true;
        // rfind with position 0 can only match at the start, so this is a prefix test; the stage
        // name and the path behind the prefixes vary with timing.
        if (Panel->pTransferDialog->bVisible && Panel->pTransferStageLabel->sText.rfind("Stage: ", 0) == 0 &&
            Panel->pTransferPathLabel->sText.rfind("Current: ", 0) == 0)
            bSawTexts = true;
        return false;
    });
    // Jobs is a local of this test, so Root must let go of its address before it is destroyed. The
    // detaching and the Stop() come before ASSERT_TRUE(bEnded), because a failed ASSERT returns at
    // once and would leave the pointer dangling.
    Root.pJobSystem = nullptr;
    Jobs.Stop();
    ASSERT_TRUE(bEnded);
    EXPECT_TRUE(bSawTexts);
    EXPECT_TRUE(bSawMiddle);
    EXPECT_TRUE(bDamagedEveryFrame);
    EXPECT_EQ(Statuses.back(), "Copied items successfully.");
    EXPECT_FALSE(Panel->pTransferOverlay->bVisible);
    for (int f = 0; f < 8; ++f) {
        const std::string Name = "tree/part" + std::to_string(f) + ".bin";
        EXPECT_EQ(ReadFile(Dir / ("dst/" + Name)), ReadFile(Dir / ("src/" + Name))) << Name;
    }
    EXPECT_EQ(ReadFile(Dir / "dst/tree/sub/note.txt"), "note");
    // A copy keeps the source marks.
    EXPECT_EQ(Panel->LeftPane.MarkedPaths.size(), 1u);
}

TEST_F(transfer, BackgroundRestoreAndCancelOfARunningJob)
{
    MakeOverTrees();
    // The test holds this job, so it moves only when told to. 400 of 1000 gives the 0.4 on the
    // overall bar and the 40% in the restore button's text.
    auto Job = HoldJob(false, 1000, 400);
    Frame();
    EXPECT_TRUE(Panel->pTransferOverlay->bVisible);
    EXPECT_TRUE(Panel->pTransferDialog->bVisible);
    EXPECT_FALSE(Panel->pTransferTitleLabel->bVisible);
    EXPECT_TRUE(Panel->pTransferCancelButton->bHasFocus);
    EXPECT_FALSE(Panel->pTransferRestoreButton->bVisible);
    EXPECT_NEAR(Panel->pTransferOverallProgressBar->Value, 0.4, 1e-9);

    // The click sets its status at once, while the visibility of the overlay and the restore
    // button is looked at only after the next frame.
    Panel->pTransferBackgroundButton->SignalButtonClick.emit();
    EXPECT_EQ(Statuses.back(), "Transfer running in background.");
    Frame();
    EXPECT_FALSE(Panel->pTransferOverlay->bVisible);
    EXPECT_TRUE(Panel->LeftPane.pListView->bHasFocus);
    ASSERT_TRUE(Panel->pTransferRestoreButton->bVisible);
    // The rate depends on timing, so the pattern accepts anything after "Rate ". The bar is
    // escaped because a plain | means alternation in a regular expression.
    EXPECT_TRUE(std::regex_match(Panel->pTransferRestoreButton->sText, std::regex("Restore Copy 40% \\| Rate .*")))
        << Panel->pTransferRestoreButton->sText;

    Panel->pTransferRestoreButton->SignalButtonClick.emit();
    EXPECT_EQ(Statuses.back(), "Transfer dialog restored.");
    Frame();
    EXPECT_TRUE(Panel->pTransferOverlay->bVisible);
    EXPECT_FALSE(Panel->pTransferRestoreButton->bVisible);

    // Cancelling is a request first: the job is flagged but not finished, and the panel has to
    // wait for it.
    Panel->pTransferCancelButton->SignalButtonClick.emit();
    EXPECT_EQ(Statuses.back(), "Cancel requested for active transfer.");
    EXPECT_TRUE(Job->IsCancelRequested());
    // Several frames pass while the job has not reacted. The dialog must stay up with its button
    // disabled through all of them, not just the first.
    for (int i = 0; i < 3; ++i) {
        Frame();
        EXPECT_EQ(Panel->pTransferCancelButton->sText, "Canceling");
        EXPECT_FALSE(Panel->pTransferCancelButton->bActive);
        EXPECT_TRUE(Panel->pTransferOverlay->bVisible);
    }
    // Now the job itself ends as canceled. The next frame drops it, reports stage and text joined
    // by " | ", and gives the cancel button its text and active state back for the next transfer.
    Job->FinishCanceled("Transfer canceled");
    Frame();
    EXPECT_FALSE(Panel->ActiveTransferJob);
    EXPECT_EQ(Statuses.back(), "Stage: Canceled | Transfer canceled");
    EXPECT_FALSE(Panel->pTransferOverlay->bVisible);
    EXPECT_EQ(Panel->pTransferCancelButton->sText, "Cancel");
    EXPECT_TRUE(Panel->pTransferCancelButton->bActive);
}

TEST_F(transfer, RestoreTextAndNotANumber)
{
    using divazaduvudpanel_internal::TransferRestoreText;
    // The fraction is shown as a whole percentage: 0.996 is 99.6% and rounds up to 100%, and -2.0
    // is held at 0%. NaN compares false against every bound, so it is shown as "--" instead of a
    // number. The rate text is appended as it is, even when empty, which leaves the trailing space
    // after the bar.
    EXPECT_EQ(TransferRestoreText(false, 0.4, "io"), "Restore Copy 40% | io");
    EXPECT_EQ(TransferRestoreText(true, 0.996, "io"), "Restore Move 100% | io");
    EXPECT_EQ(TransferRestoreText(true, -2.0, ""), "Restore Move 0% | ");
    EXPECT_EQ(TransferRestoreText(false, std::nan(""), "io"), "Restore Copy -- | io");
}

TEST_F(transfer, CompletionStatusesAndTheSourceMarks)
{
    MakeOverTrees();
    for (const bool bMove : {false, true}) {
        for (const bool bSuccess : {true, false}) {
            SCOPED_TRACE(std::string(bMove ? "move " : "copy ") + (bSuccess ? "ok" : "failed"));
            // The file is written and the panes refreshed in each of the four rounds, so that the
            // left pane lists an item to mark. The held job moves no data; it only carries the
            // outcome.
            WriteFile(Dir / "src/item.txt", "i");
            Panel->RefreshAllPanes();
            Mark(Pane::PaneLeft, {"item.txt"});
            auto Job = HoldJob(bMove, 10, 10);
            Frame();
            Job->SetStage(DIVazaduvudTransferStage::Copying, "Copying");
            if (bSuccess)
                Job->FinishSuccess("Done");
            else
                Job->FinishFailure("Copy failed: disk full");
            // Cleared after the job has finished, so the damage checked below comes from the frame
            // that completes it.
            Rend.Clear();
            Frame();
            EXPECT_FALSE(Panel->ActiveTransferJob);
            EXPECT_TRUE(AnimationDamaged()); // the last frame of the dialog
            if (bSuccess)
                EXPECT_EQ(Statuses.back(), bMove ? "Moved items successfully." : "Copied items successfully.");
            else
                EXPECT_EQ(Statuses.back(), "Stage: Failed | Copy failed: disk full");
            // Only a successful move empties the marks, since the marked items are then gone from
            // the source. A copy, or a move that failed, leaves them marked.
            EXPECT_EQ(Panel->LeftPane.MarkedPaths.empty(), bMove && bSuccess);
            // Emptied by hand because three of the four rounds keep the mark, and the next round
            // must start without it.
            Panel->LeftPane.MarkedPaths.clear();
            // Without a job no frame asks for another.
            Rend.Clear();
            Frame();
            EXPECT_FALSE(AnimationDamaged());
        }
    }
}

TEST_F(transfer, OneTransferAtATime)
{
    MakeOverTrees();
    WriteFile(Dir / "src/a.txt", "a");
    Panel->RefreshAllPanes();
    Mark(Pane::PaneLeft, {"a.txt"});
    auto Job = HoldJob(false, 10, 1);
    // The dialog is put away first, so the prompts below open while the job runs in the
    // background.
    Panel->MoveTransferToBackground();
    Panel->BeginCopyPrompt();
    Panel->ConfirmPrompt();
    EXPECT_EQ(Statuses.back(), "A file transfer is already running.");
    // A refused confirmation costs nothing: the copy prompt stays open and the running job is
    // still the same object.
    EXPECT_EQ(Panel->ActivePrompt, M::Copy);
    EXPECT_EQ(Panel->ActiveTransferJob, Job);
    Panel->BeginMovePrompt();
    Panel->ConfirmPrompt();
    EXPECT_EQ(Statuses.back(), "A file transfer is already running.");
    // Once it has ended, the old one is completed first and the new copy starts.
    Job->FinishSuccess("Done");
    // No frame runs between the job's end and this confirmation, so ActiveTransferJob still holds
    // the finished job when ConfirmPrompt() is called.
    Panel->BeginCopyPrompt();
    Panel->ConfirmPrompt();
    EXPECT_EQ(Statuses.back(), "Copy started in background.");
    ASSERT_TRUE(Panel->ActiveTransferJob);
    // Job keeps the old object alive, so its address cannot be reused and the comparison truly
    // tells two jobs apart.
    EXPECT_NE(Panel->ActiveTransferJob, Job);
    EXPECT_TRUE(FramesUntil([&] { return !Panel->ActiveTransferJob; }));
    EXPECT_EQ(ReadFile(Dir / "dst/a.txt"), "a");
    // Nothing selected.
    EXPECT_FALSE(Panel->PerformCopy({}, "/x", DIVazaduvudTransferConflictPolicy::Ask));
    EXPECT_EQ(Statuses.back(), "Nothing selected to copy.");
    EXPECT_FALSE(Panel->PerformMove({}, "/x", DIVazaduvudTransferConflictPolicy::Ask));
    EXPECT_EQ(Statuses.back(), "Nothing selected to move.");
}

// A name that begins or ends in spaces, or is only spaces, keeps them: F5 and F6 with the
// suggestion accepted land under the name itself, F2 and F7 make the name typed. The prompts'
// texts were trimmed: "a " was copied as "a", and a folder "a " could not be made.
TEST_F(transfer, NamesWithTheirOwnSpacesKeepThemLocally)
{
    // Spaces only, in front, behind, and behind an extension. Each file's content repeats its name
    // in brackets, so a file that landed under another's name would show.
    const std::vector<std::string> Names = {"  ", " lead", "a ", "b.txt  "};
    for (const std::string& Name : Names)
        WriteFile(fs::path(Dir / "src") / Name, "bytes of [" + Name + "]");
    MakeOverTrees();
    const std::string Right = Panel->RightPane.CurrentDirectory;
    for (const bool bMove : {false, true}) {
        for (const std::string& Name : Names) {
            SCOPED_TRACE(std::string(bMove ? "F6 [" : "F5 [") + Name + "]");
            Panel->LeftPane.MarkedPaths.clear();
            Mark(Pane::PaneLeft, {Name.c_str()});
            bMove ? Panel->BeginMovePrompt() : Panel->BeginCopyPrompt();
            ASSERT_EQ(Panel->pPromptInput->Text, Right + "/" + Name);
            Panel->ConfirmPrompt();
            // The transfer runs on after ConfirmPrompt(), so the files are read only once the
            // panel has let go of the job.
            ASSERT_TRUE(FramesUntil([&] { return !Panel->ActiveTransferJob; }));
            EXPECT_EQ(Statuses.back(), bMove ? "Moved items successfully." : "Copied items successfully.");
            EXPECT_EQ(ReadFile(fs::path(Dir / "dst") / Name), "bytes of [" + Name + "]");
            EXPECT_EQ(fs::exists(fs::path(Dir / "src") / Name), !bMove);
        }
        std::vector<std::string> Expected = Names;
        // ListedNames() is compared element by element, so the expected names are put in sorted
        // order too.
        std::sort(Expected.begin(), Expected.end());
        EXPECT_EQ(ListedNames(Dir / "dst"), Expected);
        // The F5 copies are removed so that the F6 pass finds its destination names free and meets
        // no conflict question.
        if (!bMove)
            for (const std::string& Name : Names)
                fs::remove(fs::path(Dir / "dst") / Name);
    }
    EXPECT_TRUE(ListedNames(Dir / "src").empty());

    // F2 on the right pane: the name typed, spaces and all; the suggestion kept is no rename.
    Panel->SetActivePane(Pane::PaneRight, true);
    // The rows form a chain: each From is the name the row before produced, starting with "a "
    // from the copies. The first three names differ only in their spaces, so trimming would make
    // them one and the same.
    const struct
    {
        const char* From;
        const char* To;
    } Renames[] = {{"a ", "a  "}, {"a  ", " a"}, {" a", "c  .txt "}};
    for (const auto& R : Renames) {
        SCOPED_TRACE(std::string("F2 [") + R.From + "] to [" + R.To + "]");
        Panel->RightPane.MarkedPaths.clear();
        Mark(Pane::PaneRight, {R.From});
        Panel->BeginRenamePrompt();
        ASSERT_EQ(Panel->pPromptInput->Text, R.From);
        // Confirming the untouched suggestion is refused but leaves the prompt open, so the new
        // text below goes into the same prompt and is confirmed a second time.
        Panel->ConfirmPrompt();
        EXPECT_EQ(Statuses.back(), "Rename target matches the current path.");
        Panel->pPromptInput->SetText(R.To, false);
        Panel->ConfirmPrompt();
        EXPECT_EQ(Statuses.back(), "Renamed to: " + Right + "/" + R.To);
        EXPECT_FALSE(fs::exists(fs::path(Dir / "dst") / R.From));
        EXPECT_TRUE(fs::is_regular_file(fs::path(Dir / "dst") / R.To));
    }
    // F7: what is typed over "new-directory" is the name.
    for (const char* Made : {"   ", "made ", " made"}) {
        SCOPED_TRACE(std::string("F7 [") + Made + "]");
        Panel->BeginMakeDirectoryPrompt();
        Panel->pPromptInput->SetText(Right + "/" + Made, false);
        Panel->ConfirmPrompt();
        EXPECT_EQ(Statuses.back(), "Created directory: " + Right + "/" + Made);
        EXPECT_TRUE(fs::is_directory(fs::path(Dir / "dst") / Made));
    }
    // Directories are listed with a trailing slash. The seven entries are the four names moved
    // here, with "a " now "c  .txt ", and the three new folders. The file of two spaces and the
    // folder of three stand side by side.
    EXPECT_EQ(ListedNames(Dir / "dst"), (std::vector<std::string>{"  ", "   /", " lead", " made/", "b.txt  ",
                                                               "c  .txt ", "made /"}));
    // A folder named with spaces opens as itself, and the path field that shows it goes there.
    Panel->NavigateToPath(Pane::PaneRight, Right + "/made ", false, Pane::DirectoryNavigation::Default);
    EXPECT_EQ(Panel->RightPane.CurrentDirectory, Right + "/made ");
    // The path field is checked after a frame. Applying its text unchanged must then lead back to
    // the same folder and not to "made" without its space.
    Frame();
    ASSERT_EQ(Panel->RightPane.pPathInput->Text, Right + "/made ");
    Panel->ApplyPathInput(Pane::PaneRight);
    EXPECT_EQ(Panel->RightPane.CurrentDirectory, Right + "/made ");
}

TEST_F(transfer, AConflictIsAnsweredWhileFramesKeepRunningWithoutAJobSystem)
{
    ASSERT_EQ(Root.pJobSystem, nullptr);
    WriteFile(Dir / "src/a.txt", "new");
    WriteFile(Dir / "dst/a.txt", "old");
    MakeOverTrees();
    Mark(Pane::PaneLeft, {"a.txt"});
    Panel->BeginCopyPrompt();
    // The suggestion is replaced by the directory alone, so the file goes into it under its own
    // name and meets the existing dst/a.txt.
    Panel->pPromptInput->SetText(Panel->RightPane.CurrentDirectory, false);
    Panel->ConfirmPrompt();
    // The copy runs elsewhere: this thread is free to ask the question.
    EXPECT_EQ(Statuses.back(), "Copy started in background.");
    ASSERT_TRUE(FramesUntil([&] { return Panel->ActivePrompt == M::TransferFileConflict; }));
    EXPECT_FALSE(Panel->pTransferOverlay->bVisible); // the question hides the dialog
    // Nothing is written while the question is open; the old content must last until it is
    // answered.
    EXPECT_EQ(ReadFile(Dir / "dst/a.txt"), "old");
    // For a file conflict the primary button overwrites, as the content read at the end shows.
    Panel->pConflictPrimaryButton->SignalButtonClick.emit();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    ASSERT_TRUE(FramesUntil([&] { return !Panel->ActiveTransferJob; }));
    EXPECT_EQ(Statuses.back(), "Copied items successfully.");
    EXPECT_EQ(ReadFile(Dir / "dst/a.txt"), "new");
}

TEST_F(transfer, DestroyCancelsAWorkerWaitingForAnAnswer)
{
    WriteFile(Dir / "src/a.txt", "new");
    WriteFile(Dir / "dst/a.txt", "old");
    MakeOverTrees();
    Mark(Pane::PaneLeft, {"a.txt"});
    ASSERT_TRUE(Panel->PerformCopy(Panel->CollectOperationEntries(Pane::PaneLeft), Panel->RightPane.CurrentDirectory,
                                   DIVazaduvudTransferConflictPolicy::Ask));
    // A second owner of the job: it can still be asked after the panel, which held the other
    // reference, has been destroyed.
    std::shared_ptr<DIVazaduvudTransferJob> Job = Panel->ActiveTransferJob;
    ASSERT_TRUE(FramesUntil([&] { return Panel->ActivePrompt == M::TransferFileConflict; }));
    // The order matters. Nobody will answer the question any more, so Destroy() has to release the
    // worker before the shutdown below joins it; joining first would wait for an answer that
    // cannot come. The unanswered file must keep its old content.
    Panel->Destroy();
    Panel.reset();
    DIVazaduvudShutdownTransferJobs(); // joins the worker: it must have left its wait
    EXPECT_TRUE(Job->IsFinished());
    EXPECT_EQ(ReadFile(Dir / "dst/a.txt"), "old");
}

} // namespace
