// Conflict questions of a running transfer in the panel: directory and file conflicts
// answered through the buttons against the real worker, the buttons per item count, the
// rename step's suggestions and mappings, both side texts, an answer that comes too late,
// and the overwrite question asked before a transfer starts.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include "commander/divazaduvudpanel_internal.h"
#include "transfer_env.h"
#include "widgets/glbutton.h"
#include "widgets/gllabel.h"
#include "widgets/gltextinput.h"

namespace fs = std::filesystem;
using Pane = DIVazaduvudPanel;
using M = DIVazaduvudPromptMode;
using namespace divazaduvudpanel_internal;

namespace {

// Runs copies and moves in the panel until a conflict question opens, answers it, and then
// compares the files on disk and the status text. The usual order is to write both trees, list
// them with MakeOverTrees, mark entries, start the transfer, and run frames until a prompt appears
// or ActiveTransferJob becomes empty. The panel moves on only when frames run, which some tests
// use to hold it in a chosen state. Suggestions, mappings, endpoint texts and the machine name are
// checked by calling their functions directly.
class conflict : public commander_test::TransferTest
{
protected:
    // The ASSERT leaves only this helper, not the calling test. If the start fails there is no
    // active job, and the WaitForPrompt that follows reports it.
    void CopyToRight(std::initializer_list<const char*> Names)
    {
        Mark(Pane::PaneLeft, Names);
        ASSERT_TRUE(Panel->PerformCopy(Panel->CollectOperationEntries(Pane::PaneLeft),
                                       Panel->RightPane.CurrentDirectory, DIVazaduvudTransferConflictPolicy::Ask));
    }
    // The wait also ends when the job is gone, so a transfer that finishes without asking fails
    // here at once. The second comparison tells that ending apart from the wanted prompt.
    bool WaitForPrompt(M Mode)
    {
        return FramesUntil([&] { return Panel->ActivePrompt == Mode || !Panel->ActiveTransferJob; }) &&
               Panel->ActivePrompt == Mode;
    }
    bool IsActiveTransferConflictMode() const
    {
        return Panel->ActivePrompt == M::TransferFileConflict || Panel->ActivePrompt == M::TransferDirectoryConflict;
    }
    // Texts are returned in the order of this list, so the expected lists must follow it. They are
    // read from the buttons because the primary one says "Merge" for a directory and "Overwrite"
    // for a file.
    std::vector<std::string> VisibleConflictButtons() const
    {
        std::vector<std::string> Texts;
        for (GLButton* B : {Panel->pConflictPrimaryButton, Panel->pConflictSkipButton, Panel->pConflictRenameButton,
                            Panel->pConflictOverwriteAllButton, Panel->pConflictMergeAllButton,
                            Panel->pConflictSkipAllButton, Panel->pConflictCompareButton,
                            Panel->pConflictOverwriteOlderButton, Panel->pConflictCancelButton})
            if (B->bVisible)
                Texts.push_back(B->sText);
        return Texts;
    }
};

TEST_F(conflict, DirectoryAndFileConflictsAnsweredThroughTheButtons)
{
    fs::create_directories(Dir / "src/d");
    fs::create_directories(Dir / "dst/d");
    for (const char* Name : {"f1", "f2", "f3", "f4"}) {
        WriteFile(fs::path(Dir / "src/d") / Name, std::string("new ") + Name);
        WriteFile(fs::path(Dir / "dst/d") / Name, std::string("old ") + Name);
    }
    // These six have no counterpart in the destination, so they raise no question but count as
    // copied items.
    for (int i = 0; i < 6; ++i)
        WriteFile(Dir / ("src/d/extra" + std::to_string(i)), "x");
    MakeOverTrees();
    CopyToRight({"d"});

    ASSERT_TRUE(WaitForPrompt(M::TransferDirectoryConflict));
    EXPECT_EQ(Panel->pPromptLabel->sText, "Directory already exists");
    EXPECT_EQ(VisibleConflictButtons(),
              (std::vector<std::string>{"Merge", "Skip", "Merge All", "Skip All", "Cancel"}));
    EXPECT_TRUE(Panel->pConflictPrimaryButton->bHasFocus);
    EXPECT_TRUE(Panel->pConflictDetailsRow->bVisible);
    // rfind with position 0 tests whether the text starts with this prefix; the machine name after
    // it depends on the host.
    EXPECT_EQ(Panel->pConflictSourceLabel->sText.rfind("SOURCE\nMachine/device: ", 0), 0u);
    EXPECT_NE(Panel->pConflictDestinationLabel->sText.find("\nPath: " + Canonical(Dir / "dst") + "/d"),
              std::string::npos)
        << Panel->pConflictDestinationLabel->sText;
    Panel->pConflictPrimaryButton->SignalButtonClick.emit(); // Merge

    // Files in the merged directory, one question each; the transfer has many items.
    std::vector<std::string> Seen;
    // A failed ASSERT returns only from this lambda. The caller's check that Seen holds three
    // names then stops the test before they are used as indexes.
    auto Answer = [&](GLButton* Button) {
        ASSERT_TRUE(WaitForPrompt(M::TransferFileConflict));
        EXPECT_EQ(Panel->pPromptLabel->sText, "File already exists");
        EXPECT_TRUE(Panel->bActiveConflictMultipleItems);
        EXPECT_EQ(VisibleConflictButtons(),
                  (std::vector<std::string>{"Overwrite", "Skip", "Rename", "Overwrite All", "Skip All",
                                            "Compare By Content", "Overwrite All Older", "Cancel"}));
        // The order in which the files are met is not fixed, so the name is noted to know later
        // which file got which answer. It is read before the click, which closes the question.
        Seen.push_back(fs::path(Panel->ActiveTransferConflict.DestinationPath).filename());
        Button->SignalButtonClick.emit();
        EXPECT_EQ(Panel->ActivePrompt, M::None);
    };
    Answer(Panel->pConflictSkipButton);
    Answer(Panel->pConflictPrimaryButton);     // Overwrite
    Answer(Panel->pConflictOverwriteAllButton); // and no further question
    // The check inside the condition runs on every poll, so a file question that opens after
    // Overwrite All is caught even if it would close again.
    ASSERT_TRUE(FramesUntil([&] {
        EXPECT_NE(Panel->ActivePrompt, M::TransferFileConflict);
        return !Panel->ActiveTransferJob;
    }));
    ASSERT_EQ(Seen.size(), 3u);
    // Seen[0] was answered with Skip and keeps its old text; the next two were overwritten.
    EXPECT_EQ(ReadFile(fs::path(Dir / "dst/d") / Seen[0]), "old " + Seen[0]);
    for (size_t i = 1; i < 3; ++i)
        EXPECT_EQ(ReadFile(fs::path(Dir / "dst/d") / Seen[i]), "new " + Seen[i]);
    for (const char* Name : {"f1", "f2", "f3", "f4"})
        if (std::find(Seen.begin(), Seen.end(), Name) == Seen.end()) {
            EXPECT_EQ(ReadFile(fs::path(Dir / "dst/d") / Name), std::string("new ") + Name); // covered by Overwrite All
        }
    EXPECT_EQ(ReadFile(Dir / "dst/d/extra5"), "x");
    // Nine files written into the merged directory, the one skipped told as such.
    EXPECT_EQ(Statuses.back(), "Copied 9 items, 1 skipped.");
}

// What the status says while a question waits and once the copy or move ended: the skipped
// items told, and "successfully" only when nothing was left out.
TEST_F(conflict, TheStatusSaysWhatWasSkipped)
{
    struct Case
    {
        const char* Name;
        std::vector<std::string> Sources;  // under src: files, or "d/" for a folder of two files
        std::vector<std::string> Existing; // under dst
        bool bMove;
        const char* Button; // the answer to every question
        const char* Paused;
        const char* Outcome;
    };
    // A skipped folder counts together with its contents: "d/" holds x and y, so one Skip gives 3
    // items skipped. When nothing was copied or moved, the outcome starts with "Nothing", and a
    // run without skips gives no numbers.
    const Case Cases[] = {
        {"all three skipped", {"a", "b", "c"}, {"a", "b", "c"}, false, "Skip All", "Copy paused: file already exists.",
         "Nothing copied: 3 items skipped."},
        {"two of three skipped", {"a", "b", "c"}, {"a", "c"}, false, "Skip All", "Copy paused: file already exists.",
         "Copied 1 item, 2 skipped."},
        {"one skipped by itself", {"a", "b"}, {"b"}, false, "Skip", "Copy paused: file already exists.",
         "Copied 1 item, 1 skipped."},
        {"a move of which all is skipped", {"a", "b"}, {"a", "b"}, true, "Skip All",
         "Move paused: file already exists.", "Nothing moved: 2 items skipped."},
        {"a folder skipped with its files", {"d/"}, {"d/"}, false, "Skip", "Copy paused: directory already exists.",
         "Nothing copied: 3 items skipped."},
        {"nothing skipped", {"a", "b"}, {"b"}, false, "Overwrite All", "Copy paused: file already exists.",
         "Copied items successfully."},
    };
    MakeOverTrees();
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Both trees are rebuilt for each case, since results of the case before would change
        // which names conflict. The panel still lists the old files afterwards, hence the refresh
        // and the frame further down.
        fs::remove_all(Dir / "src");
        fs::remove_all(Dir / "dst");
        fs::create_directories(Dir / "src");
        fs::create_directories(Dir / "dst");
        // A name ending in a slash becomes a folder with the files x and y; other names become a
        // single file with the given text.
        const auto Make = [&](const fs::path& Root, const std::string& Name, const std::string& Text) {
            if (Name.back() == '/') {
                fs::create_directories(Root / Name);
                for (const char* File : {"x", "y"})
                    WriteFile(Root / Name / File, Text);
            } else {
                WriteFile(Root / Name, Text);
            }
        };
        for (const std::string& Name : C.Sources)
            Make(fs::path(Dir / "src"), Name, "new");
        for (const std::string& Name : C.Existing)
            Make(fs::path(Dir / "dst"), Name, "old");
        Panel->RefreshAllPanes();
        Frame();
        std::vector<const char*> Names;
        for (const std::string& Name : C.Sources)
            Names.push_back(Name.back() == '/' ? "d" : Name.c_str());
        // Marks left from an earlier case would otherwise be able to join this transfer.
        Panel->Pane(Pane::PaneLeft).MarkedPaths.clear();
        for (const char* Name : Names)
            Panel->Pane(Pane::PaneLeft).MarkedPaths.insert(Canonical(fs::path(Dir / "src") / Name));
        Panel->RebuildPaneTable(Pane::PaneLeft);
        const std::vector<DIVazaduvudOperationEntry> Entries = Panel->CollectOperationEntries(Pane::PaneLeft);
        // Checks that each marked source was picked up; a missing one would falsify the counts in
        // the outcome.
        ASSERT_EQ(Entries.size(), C.Sources.size());
        const std::string Target = Panel->RightPane.CurrentDirectory;
        ASSERT_TRUE(C.bMove ? Panel->PerformMove(Entries, Target, DIVazaduvudTransferConflictPolicy::Ask)
                            : Panel->PerformCopy(Entries, Target, DIVazaduvudTransferConflictPolicy::Ask));
        // Every question: the status under it says the transfer waits, then the answer.
        int Questions = 0;
        // Each round ends at a question or at the end of the job, and only a question enters the
        // body. An "All" answer therefore normally leads to one round, while a single Skip would
        // be asked again at the next conflict.
        while (FramesUntil([&] { return IsActiveTransferConflictMode() || !Panel->ActiveTransferJob; }) &&
               Panel->ActiveTransferJob) {
            ++Questions;
            EXPECT_EQ(Statuses.back(), C.Paused);
            GLButton* Answer = nullptr;
            // The button is found by its label among the visible ones, so a case also fails if its
            // answer is not offered. The ASSERT below keeps a null pointer from being clicked.
            for (GLButton* B : {Panel->pConflictSkipButton, Panel->pConflictSkipAllButton,
                                Panel->pConflictOverwriteAllButton})
                if (B->bVisible && B->sText == C.Button)
                    Answer = B;
            ASSERT_NE(Answer, nullptr) << C.Button << " is not offered";
            Answer->SignalButtonClick.emit();
        }
        EXPECT_GE(Questions, 1);
        EXPECT_FALSE(Panel->ActiveTransferJob);
        EXPECT_EQ(Statuses.back(), C.Outcome);
        // Folders are left out because they have no text to read, and Overwrite All because there
        // the old text is meant to go.
        for (const std::string& Name : C.Existing)
            if (Name.back() != '/' && std::string(C.Button) != "Overwrite All")
                EXPECT_EQ(ReadFile(fs::path(Dir / "dst") / Name), "old") << Name;
    }
}

TEST_F(conflict, CancelStopsTheTransferAndALateAnswerIsRefused)
{
    fs::create_directories(Dir / "src/d");
    fs::create_directories(Dir / "dst/d");
    WriteFile(Dir / "src/d/f", "new");
    WriteFile(Dir / "dst/d/f", "old");
    MakeOverTrees();
    CopyToRight({"d"});
    ASSERT_TRUE(WaitForPrompt(M::TransferDirectoryConflict));
    Panel->pConflictCancelButton->SignalButtonClick.emit();
    EXPECT_EQ(Statuses[Statuses.size() - 1], "Transfer cancel requested.");
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    // The click closes the question at once, but the job ends later. Waiting for it keeps the
    // first transfer apart from the second one below.
    ASSERT_TRUE(FramesUntil([&] { return !Panel->ActiveTransferJob; }));
    EXPECT_EQ(ReadFile(Dir / "dst/d/f"), "old");

    // A question still on screen after the worker stopped waiting: the answer is refused and
    // the question stays until the next frame completes the ended job and closes it.
    CopyToRight({"d"});
    ASSERT_TRUE(WaitForPrompt(M::TransferDirectoryConflict));
    // This shared pointer keeps the job alive for the checks below, even once the panel lets go of
    // it.
    std::shared_ptr<DIVazaduvudTransferJob> Job = Panel->ActiveTransferJob;
    // Cancelling on the job itself bypasses the panel, which is why its question stays open.
    Job->RequestCancel();
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // Sleeps instead of running frames: a frame would let the panel notice the ended job and close
    // the question before the late click.
    while (!Job->IsFinished() && std::chrono::steady_clock::now() < Deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(Job->IsFinished());
    Panel->pConflictSkipButton->SignalButtonClick.emit();
    EXPECT_EQ(Statuses.back(), "The transfer conflict is no longer pending.");
    EXPECT_EQ(Panel->ActivePrompt, M::TransferDirectoryConflict);
    Frame();
    EXPECT_FALSE(Panel->ActiveTransferJob);
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(ReadFile(Dir / "dst/d/f"), "old");
}

TEST_F(conflict, AOneItemTransferOffersOnlyOverwriteAndCancel)
{
    WriteFile(Dir / "src/a.txt", "new");
    WriteFile(Dir / "dst/a.txt", "old");
    MakeOverTrees();
    CopyToRight({"a.txt"});
    ASSERT_TRUE(WaitForPrompt(M::TransferFileConflict));
    // One plain file makes a transfer of a single item, so Skip, Rename and the "All" answers are
    // not shown.
    EXPECT_FALSE(Panel->bActiveConflictMultipleItems);
    EXPECT_EQ(VisibleConflictButtons(), (std::vector<std::string>{"Overwrite", "Cancel"}));
    // Rename is offered through the prompt's keys too; its step suggests a name beside the file.
    Panel->HandleConflictButton(DIVazaduvudTransferConflictAction::Rename);
    EXPECT_EQ(Panel->ActivePrompt, M::TransferConflictRename);
    EXPECT_EQ(Panel->pPromptInput->Text, "a copy.txt");
    EXPECT_EQ(Panel->pPromptLabel->sText, "Rename source before copying");
    EXPECT_TRUE(Panel->pPromptInput->bHasFocus);
    // Cancel goes back to the question; an empty name is refused.
    Panel->HandlePromptCancel();
    EXPECT_EQ(Panel->ActivePrompt, M::TransferFileConflict);
    Panel->HandleConflictButton(DIVazaduvudTransferConflictAction::Rename);
    // Blanks alone count as an empty name. The refusal keeps the rename step open, so the next
    // text can be confirmed without starting over.
    Panel->pPromptInput->SetText("  ", false);
    Panel->ConfirmPrompt();
    EXPECT_EQ(Statuses.back(), "Enter a destination name or path.");
    EXPECT_EQ(Panel->ActivePrompt, M::TransferConflictRename);
    // A bare name is placed in the directory of the conflicting file, so the copy becomes
    // dst/b.txt and dst/a.txt keeps its old text.
    Panel->pPromptInput->SetText("b.txt", false);
    Panel->ConfirmPrompt();
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    ASSERT_TRUE(FramesUntil([&] { return !Panel->ActiveTransferJob; }));
    EXPECT_EQ(ReadFile(Dir / "dst/a.txt"), "old");
    EXPECT_EQ(ReadFile(Dir / "dst/b.txt"), "new");
}

TEST_F(conflict, RenameSuggestionsAndMappings)
{
    // " copy" goes before the last extension, so "archive.tar.gz" gives "archive.tar copy.gz". A
    // leading dot is no extension, a trailing slash is dropped, and a path without a name gives
    // just "copy".
    const std::pair<const char*, const char*> Suggestions[] = {
        {"/home/u/docs/report.txt", "report copy.txt"}, {"/home/u/.profile", ".profile copy"},
        {"/home/u/dir/", "dir copy"}, {"/", "copy"}, {"", "copy"}, {"archive.tar.gz", "archive.tar copy.gz"}};
    for (auto [Destination, Suggestion] : Suggestions)
        EXPECT_EQ(ConflictRenameSuggestion(Destination), Suggestion) << Destination;
    const std::tuple<const char*, const char*, const char*> Mappings[] = {
        {"/home/u/docs/report.txt", "notes.txt", "/home/u/docs/notes.txt"},
        {"/home/u/docs/report.txt", " notes.txt ", "/home/u/docs/ notes.txt "}, // a name's own spaces
        {"/home/u/docs/report.txt", "report copy.txt \n", "/home/u/docs/report copy.txt "},
        {"/home/u/docs/report.txt", "  /srv/x.txt", "/srv/x.txt"},
        {"/home/u/docs/report.txt", "/srv/x.txt", "/srv/x.txt"},
        {"/home/u/docs/report.txt", "sftp://host/x", "sftp://host/x"},
        {"/report.txt", "a.txt", "/a.txt"},
        {"report.txt", "a.txt", "a.txt"},
        {"/home/u/docs/report.txt", "   ", ""},
    };
    for (auto [Destination, Entered, Result] : Mappings)
        EXPECT_EQ(ConflictRenameDestination(Destination, Entered), Result) << Destination << " " << Entered;
    // A trailing slash is ignored before the last part is cut off, so "/a/b/" gives "/a". A bare
    // name has no parent and gives an empty text, and a path of slashes only comes back as it was.
    const std::pair<const char*, const char*> Parents[] = {{"/a/b/c.txt", "/a/b"}, {"/c.txt", "/"},
                                                           {"sftp://h/x/y", "sftp://h/x"}, {"c.txt", ""},
                                                           {"/a/b/", "/a"}, {"///", "///"}, {"", ""}};
    for (auto [Path, Parent] : Parents)
        EXPECT_EQ(ConflictParentPath(Path), Parent) << Path;
}

TEST_F(conflict, SideTextsNameTheMachineAndTheMountHoldingThePath)
{
    // The mounts overlap on purpose: "/" holds every absolute path, so the others show that the
    // longest matching target wins. The first has no device, and the third has a device equal to
    // its label.
    std::vector<DIVazaduvudMountShortcut> Shortcuts(3);
    Shortcuts[0].Label = "/";
    Shortcuts[0].TargetPath = "/";
    Shortcuts[1].Label = "USB";
    Shortcuts[1].TargetPath = "/media/usb";
    Shortcuts[1].DevicePath = "/dev/sdb1";
    Shortcuts[2].Label = "/dev/sdc1";
    Shortcuts[2].TargetPath = "/media/other";
    Shortcuts[2].DevicePath = "/dev/sdc1";
    const std::string Host = LocalMachineName();
    // The expected size comes from the same formatting function, so this checks where the size is
    // placed, not how it is written.
    EXPECT_EQ(BuildConflictSideText("SOURCE", "/media/usb/docs/a.txt", "2024-01-02 03:04:05", true, 1536, Shortcuts),
              "SOURCE\nMachine/device: " + Host + " / USB (/dev/sdb1)\nPath: /media/usb/docs/a.txt\n"
              "Date/time: 2024-01-02 03:04:05\nSize: " + DIVazaduvudFormatFileSize(1536));
    EXPECT_EQ(ConflictEndpoint("/media/usb", Shortcuts), Host + " / USB (/dev/sdb1)");
    // "/media/usbstick" begins with the letters of "/media/usb" but is not inside it. A match must
    // end at a whole path component, so this path falls back to "/".
    EXPECT_EQ(ConflictEndpoint("/media/usbstick/a", Shortcuts), Host + " / /");
    EXPECT_EQ(ConflictEndpoint("/media/other/a", Shortcuts), Host + " / /dev/sdc1"); // device equal to label
    // A relative path lies under none of the mounts, so only the machine is named.
    EXPECT_EQ(ConflictEndpoint("relative", Shortcuts), Host);
    // An empty date, and a size of 0 passed with the flag false, are both shown as "-" so that the
    // lines stay in place.
    EXPECT_EQ(BuildConflictSideText("DESTINATION", "/x", "", false, 0, {}),
              "DESTINATION\nMachine/device: " + Host + "\nPath: /x\nDate/time: -\nSize: -");
    // sftp:// paths name their host and user; one that does not parse is the local machine.
    EXPECT_EQ(ConflictEndpoint("sftp://alice@files.example:2222/srv/a", Shortcuts), "files.example (alice)");
    EXPECT_EQ(ConflictEndpoint("sftp://", {}), Host);
    // Bytes that are not UTF-8 are carried as they are.
    const std::string Odd = "/media/usb/\xff\xfe\n\t";
    EXPECT_NE(BuildConflictSideText("SOURCE", Odd, "", false, 0, Shortcuts).find("Path: " + Odd), std::string::npos);
}

TEST_F(conflict, AnEmptyHostNameReadsLocalMachine)
{
    int Pipe[2];
    ASSERT_EQ(pipe(Pipe), 0);
    // The host name is changed in a child process with its own UTS namespace, so neither the test
    // process nor the machine is affected. The result comes back through the pipe.
    const pid_t Child = fork();
    ASSERT_GE(Child, 0);
    if (Child == 0) {
        close(Pipe[0]);
        // Sent when the namespace or the empty name cannot be set up, for example without the
        // needed rights. The comparison at the end then fails with this text as the reason.
        std::string Result = "setup failed";
        if (unshare(CLONE_NEWUTS) == 0 && sethostname("", 0) == 0)
            Result = LocalMachineName();
        (void)!write(Pipe[1], Result.data(), Result.size());
        // _exit ends the child without running exit handlers or returning into the test runner,
        // which would otherwise continue in two processes.
        _exit(0);
    }
    // The parent has to close its own write end, or read would never report the end of the data
    // and the loop below would hang.
    close(Pipe[1]);
    std::string Result;
    char Buffer[256];
    for (ssize_t n; (n = read(Pipe[0], Buffer, sizeof(Buffer))) > 0;)
        Result.append(Buffer, size_t(n));
    close(Pipe[0]);
    int Status = 0;
    // Collects the ended child so that it does not remain as a zombie.
    waitpid(Child, &Status, 0);
    EXPECT_EQ(Result, "Local machine");
}

TEST_F(conflict, TheOverwriteQuestionBeforeATransferStarts)
{
    // The plan builder never asks this question itself; its answers are driven directly.
    WriteFile(Dir / "src/a.txt", "new");
    WriteFile(Dir / "dst/a.txt", "old");
    MakeOverTrees();
    // These three fields are what the confirm step works from: the entries, the target directory
    // and the source pane. They have to be set before the prompt is confirmed.
    Panel->PendingTransferConflictEntries = {{"a.txt", Canonical(Dir / "src/a.txt"), false}};
    Panel->PendingTransferConflictTargetText = Panel->RightPane.CurrentDirectory;
    Panel->PendingTransferConflictSourcePane = Pane::PaneLeft;
    // The other pane is made active first, so finding the left one active after the click proves
    // that the stored source pane was restored.
    Panel->SetActivePane(Pane::PaneRight, false);
    Panel->OpenPrompt({M::TransferConflict, "Destination exists: a.txt  Overwrite existing files?", "",
                       "Overwrite All"});
    EXPECT_TRUE(Panel->pPromptSkipButton->bVisible);
    Panel->pPromptConfirmButton->SignalButtonClick.emit(); // Overwrite All
    EXPECT_EQ(Panel->ActivePrompt, M::None);
    EXPECT_EQ(Panel->ActivePane, Pane::PaneLeft);
    // Overwrite All has already answered for the files, so the condition checks on every poll that
    // no question opens while the job runs.
    ASSERT_TRUE(FramesUntil([&] {
        EXPECT_EQ(Panel->ActivePrompt, M::None); // no question per file
        return !Panel->ActiveTransferJob;
    }));
    EXPECT_EQ(ReadFile(Dir / "dst/a.txt"), "new");
}

} // namespace
