// Conflicts of SFTP downloads through a real job answered from the test thread, the attribute
// fillers, and both content comparisons on the loopback sshd.
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudpanel_internal.h"
#include "transfer_fixture.h"

using namespace sftp_test;
using namespace divazaduvudremote_internal;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;
using Action = DIVazaduvudTransferConflictAction;

namespace {

class conflict : public TransferTest
{
protected:
    // Sets a modification time, in seconds since the epoch, on a path of this machine.
    static void SetTime(const std::string& Path, std::int64_t Seconds)
    {
        // The file clock may count from another epoch than the system clock, so the time is
        // converted with from_sys and not taken over as a number.
        const auto System = std::chrono::system_clock::time_point(std::chrono::seconds(Seconds));
        fs::last_write_time(Path, std::chrono::file_clock::from_sys(System));
    }
};

} // namespace

TEST_F(conflict, AnswersToAFileAndADirectoryQuestion)
{
    struct Case
    {
        const char* Label;
        DIVazaduvudTransferConflictKind Kind;
        Action Answer;
        std::string Rename; // relative to the local directory
        DIVazaduvudTransferStage Stage;
        std::string Local;  // the destination's content afterwards
        std::string Status; // empty: not checked
    };
    // Each row gives one answer and what must follow from it. An answer that does not fit the kind
    // of question, such as Merge for a file or Overwrite for a directory, ends the job as Failed
    // and leaves the destination alone, as does a rename onto a name already in use.
    const std::vector<Case> Cases = {
        {"skip", DIVazaduvudTransferConflictKind::File, Action::Skip, "", DIVazaduvudTransferStage::Completed, "old", ""},
        {"overwrite", DIVazaduvudTransferConflictKind::File, Action::Overwrite, "", DIVazaduvudTransferStage::Completed,
         "new", ""},
        {"rename", DIVazaduvudTransferConflictKind::File, Action::Rename, "renamed",
         DIVazaduvudTransferStage::Completed, "old", ""},
        {"rename onto existing", DIVazaduvudTransferConflictKind::File, Action::Rename, "taken",
         DIVazaduvudTransferStage::Failed, "old", "See divazaduvud.log for full details. Rename target already exists: "},
        {"compare, different", DIVazaduvudTransferConflictKind::File, Action::CompareByContent, "",
         DIVazaduvudTransferStage::Completed, "new", ""},
        {"merge is no file answer", DIVazaduvudTransferConflictKind::File, Action::Merge, "",
         DIVazaduvudTransferStage::Failed, "old", "See divazaduvud.log for full details. Invalid file conflict decision."},
        {"cancel", DIVazaduvudTransferConflictKind::File, Action::Cancel, "", DIVazaduvudTransferStage::Canceled, "old",
         "Copy canceled. Completed destination files were kept; any incomplete current file was discarded."},
        {"directory skip", DIVazaduvudTransferConflictKind::Directory, Action::Skip, "",
         DIVazaduvudTransferStage::Completed, "old", ""},
        {"directory merge", DIVazaduvudTransferConflictKind::Directory, Action::Merge, "",
         DIVazaduvudTransferStage::Completed, "old", ""},
        {"overwrite is no directory answer", DIVazaduvudTransferConflictKind::Directory, Action::Overwrite, "",
         DIVazaduvudTransferStage::Failed, "old", "See divazaduvud.log for full details. Invalid directory merge decision."},
    };
    int Index = 0;
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Label);
        // A new name per row, so files left by one row cannot raise or hide a conflict in the
        // next.
        const std::string Name = "item" + std::to_string(Index++);
        const bool bDirectory = Each.Kind == DIVazaduvudTransferConflictKind::Directory;
        const std::string Source = LoginPath(Name);
        const std::string Target = Local / Name;
        if (bDirectory) {
            fs::create_directories(Source);
            fs::create_directories(Target);
            // "inner" exists only in the source and "kept" only in the destination. After a merge
            // both must be there; after any other answer only "kept".
            WriteFile(Source + "/inner", "fresh");
            WriteFile(Target + "/kept", "old");
        } else {
            WriteFile(Source, "new");
            WriteFile(Target, "old");
        }
        // The name that the row "rename onto existing" runs into.
        WriteFile(Local / "taken", "taken");
        JobRun Run({Remote(Source)}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
        DIVazaduvudTransferConflict Question;
        ASSERT_TRUE(Run.NextConflict(Question));
        EXPECT_EQ(Question.Kind, Each.Kind);
        EXPECT_EQ(Question.SourcePath, Source);
        EXPECT_EQ(Question.DestinationPath, Target);
        EXPECT_EQ(Question.bSourceDirectory, bDirectory);
        EXPECT_EQ(Question.bDestinationDirectory, bDirectory);
        // Only a file's size is offered; a directory's modification time is given all the same.
        EXPECT_EQ(Question.bSourceHasSize, !bDirectory);
        EXPECT_TRUE(Question.bSourceHasModifiedTime);
        EXPECT_FALSE(Question.SourceDate.empty());
        // ResolveConflict() accepts every answer here, even the unfitting ones. Those are turned
        // down afterwards by the job, which shows in its stage and status.
        ASSERT_TRUE(Run.Job->ResolveConflict(Each.Answer, Each.Rename.empty() ? "" : Local / Each.Rename));
        ASSERT_TRUE(Run.Finish());
        EXPECT_EQ(Run.Job->Stage.load(), Each.Stage) << Run.Status();
        if (!Each.Status.empty()) {
            // Only the start is compared, because the text may go on with a path, as it does for
            // the rename target.
            EXPECT_EQ(Run.Status().substr(0, Each.Status.size()), Each.Status);
        }
        // For a rename this is the file that was in the way, which keeps its old content; the new
        // content is looked for under the new name below.
        EXPECT_EQ(ReadFile(bDirectory ? Target + "/kept" : Target), Each.Local);
        if (Each.Answer == Action::Rename && Each.Stage == DIVazaduvudTransferStage::Completed) {
            EXPECT_EQ(ReadFile(Local / Each.Rename), "new");
        }
        if (bDirectory) {
            EXPECT_EQ(fs::exists(Target + "/inner"), Each.Answer == Action::Merge);
        }
    }
}

TEST_F(conflict, OverwriteAllAsksNoMoreFileQuestionsButStillAsksAboutDirectories)
{
    for (const char* Name : {"f1", "f2", "f3"}) {
        WriteFile(LoginPath(Name), "new");
        WriteFile(Local / Name, "old");
    }
    fs::create_directories(LoginPath("dir"));
    fs::create_directories(Local / "dir");
    // The directory stands between f2 and f3 on purpose: f3 shows that the answer given for all
    // files still holds after a directory question.
    JobRun Run({Remote(LoginPath("f1")), Remote(LoginPath("f2")), Remote(LoginPath("dir")), Remote(LoginPath("f3"))},
               Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Question;
    ASSERT_TRUE(Run.NextConflict(Question));
    EXPECT_EQ(Question.DestinationPath, Local / "f1");
    ASSERT_TRUE(Run.Job->ResolveConflict(Action::OverwriteAll, ""));
    // Until the worker has taken the answer, the question about f1 can still be pending, and
    // NextConflict() could hand it out again. The wait ends when there is no question or a
    // different one.
    ASSERT_TRUE(WaitUntil([&] { return !Run.Job->GetPendingConflict(Question) || Question.DestinationPath != Local / "f1"; }));
    ASSERT_TRUE(Run.NextConflict(Question));
    // The next question is about the directory, so f2 was overwritten without one.
    EXPECT_EQ(Question.Kind, DIVazaduvudTransferConflictKind::Directory);
    EXPECT_EQ(Question.DestinationPath, Local / "dir");
    ASSERT_TRUE(Run.Job->ResolveConflict(Action::Merge, ""));
    ASSERT_TRUE(Run.Finish());
    EXPECT_TRUE(Run.Job->Succeeded) << Run.Status();
    for (const char* Name : {"f1", "f2", "f3"})
        EXPECT_EQ(ReadFile(Local / Name), "new");
}

TEST_F(conflict, OverwriteAllOlderJudgesEveryFileByItsTimes)
{
    // Source time, destination time (0: none readable on that side is not possible locally,
    // so a missing time comes from the resolver directly below).
    const std::int64_t Ten = 1700000000;
    struct Case
    {
        const char* Name;
        std::int64_t Source;
        std::int64_t Destination;
        bool bOverwritten;
    };
    // Only a source that is strictly newer overwrites; equal times keep the destination. "newer"
    // comes first because its question is the one inspected below, and "newer2" shows that the
    // decision still overwrites after two files were skipped.
    const std::vector<Case> Cases = {
        {"newer", Ten + 5, Ten, true}, {"equal", Ten, Ten, false}, {"older", Ten, Ten + 5, false}, {"newer2", Ten + 9, Ten, true}};
    std::vector<DIVazaduvudOperationEntry> Entries;
    for (const Case& Each : Cases) {
        WriteFile(LoginPath(Each.Name), "new");
        WriteFile(Local / Each.Name, "old");
        // The times are set after the writing, which would otherwise replace them with the current
        // time.
        SetTime(LoginPath(Each.Name), Each.Source);
        SetTime(Local / Each.Name, Each.Destination);
        Entries.push_back(Remote(LoginPath(Each.Name)));
    }
    JobRun Run(Entries, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Question;
    ASSERT_TRUE(Run.NextConflict(Question));
    // Ticks are nanoseconds since the epoch, so 1700000005 seconds become 1700000005000000000,
    // which still fits a signed 64-bit integer.
    EXPECT_EQ(Question.SourceModifiedTicks, (Ten + 5) * 1000000000);
    EXPECT_EQ(Question.DestinationModifiedTicks, Ten * 1000000000);
    ASSERT_TRUE(Run.Job->ResolveConflict(Action::OverwriteAllOlder, ""));
    ASSERT_TRUE(Run.Finish()) << "later files are judged without a question";
    EXPECT_TRUE(Run.Job->Succeeded) << Run.Status();
    for (const Case& Each : Cases)
        EXPECT_EQ(ReadFile(Local / Each.Name), Each.bOverwritten ? "new" : "old") << Each.Name;

    // A side without a time skips.
    DIVazaduvudTransferJob Job(false, 1, "sftp test");
    DIVazaduvudTransferConflict NoTime;
    // Only the source gets a time. It would count as newer if the missing destination time were
    // read as zero, so the skip shows that the flag is what is looked at.
    NoTime.bSourceHasModifiedTime = true;
    NoTime.SourceModifiedTicks = (Ten + 5) * 1000000000;
    bool bSkip = false, bCompare = false;
    std::string Target, Error;
    {
        // The decision is planted under the job's mutex, in a scope of its own, so the lock is
        // released before the resolver is called. With a decision already set, the resolver
        // answers from it although the policy is Ask.
        std::lock_guard Lock(Job.Mutex);
        Job.bFileDecisionSet = true;
        Job.FileDecision = Action::OverwriteAllOlder;
    }
    EXPECT_TRUE(ResolveRemoteFileConflict(Job, NoTime, DIVazaduvudTransferConflictPolicy::Ask, bSkip, bCompare,
                                          Target, Error));
    EXPECT_TRUE(bSkip);
}

TEST_F(conflict, AttributeFillers)
{
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    Attributes.flags = LIBSSH2_SFTP_ATTR_ACMODTIME | LIBSSH2_SFTP_ATTR_SIZE | LIBSSH2_SFTP_ATTR_PERMISSIONS;
    // A time of zero whose flag is set counts as known: the ticks are 0 and bSourceHasModifiedTime
    // is true, but the date text stays empty.
    Attributes.mtime = 0;
    Attributes.filesize = 4096;
    // The mode carries the POSIX directory bit, 0040000. It makes the source a directory, and the
    // 4096 above is then not taken over as a size.
    Attributes.permissions = 0040755;
    DIVazaduvudTransferConflict Conflict;
    FillConflictAttributes(Conflict, Attributes, true);
    EXPECT_TRUE(Conflict.bSourceHasModifiedTime);
    EXPECT_EQ(Conflict.SourceModifiedTicks, 0);
    EXPECT_EQ(Conflict.SourceDate, "");
    EXPECT_TRUE(Conflict.bSourceDirectory);
    EXPECT_FALSE(Conflict.bSourceHasSize) << "a directory never shows a size";
    EXPECT_EQ(Conflict.SourceSizeBytes, 0u);

    // The struct still holds the size, time and mode from above. With no flag set none of them may
    // be used, so the destination side gets no size and no time and is no directory.
    Attributes.flags = 0;
    FillConflictAttributes(Conflict, Attributes, false);
    EXPECT_FALSE(Conflict.bDestinationHasSize);
    EXPECT_FALSE(Conflict.bDestinationHasModifiedTime);
    EXPECT_FALSE(Conflict.bDestinationDirectory);

    // A local link to a directory is no directory and has no size; its time is its target's.
    fs::create_directories(Local / "target");
    SetTime(Local / "target", 1700000000);
    fs::create_directory_symlink(Local / "target", Local / "link");
    DIVazaduvudTransferConflict Linked;
    // The last argument picks the side to fill: false for the destination, true for the source.
    FillLocalConflictAttributes(Linked, Local / "link", false);
    EXPECT_FALSE(Linked.bDestinationDirectory);
    EXPECT_FALSE(Linked.bDestinationHasSize);
    EXPECT_TRUE(Linked.bDestinationHasModifiedTime);
    // The factor is widened to 64 bits before multiplying, because the product does not fit a
    // 32-bit integer.
    EXPECT_EQ(Linked.DestinationModifiedTicks, std::int64_t{1700000000} * 1000000000);
    EXPECT_EQ(Linked.DestinationDate, RemoteConflictDate(1700000000));
    DIVazaduvudTransferConflict Missing;
    // A path that does not exist is no error here; the side just has no time and an empty date.
    FillLocalConflictAttributes(Missing, Local / "missing", true);
    EXPECT_FALSE(Missing.bSourceHasModifiedTime);
    EXPECT_EQ(Missing.SourceDate, "");
}

// Identical 3 MB files compare equal in both comparisons: libssh2 hands back short reads, so
// a chunk is only complete once it has been filled to its size or to end of file.
TEST_F(conflict, ContentComparisons)
{
    // Two sessions, because the comparison of two remote files takes one for each side.
    RemoteSession A, B;
    std::string Error;
    ASSERT_TRUE(A.Open(Stored(), Error)) << Error;
    ASSERT_TRUE(B.Open(Stored(), Error)) << Error;
    const std::string Large = Bytes(3 * 1000 * 1000, 11);
    WriteFile(LoginPath("large"), Large);
    WriteFile(LoginPath("large-copy"), Large);
    WriteFile(Local / "large", Large);
    std::string Mib = Bytes(1024 * 1024, 12);
    WriteFile(LoginPath("mib"), Mib);
    // The remote file was written before this flip, so the two are equally long and differ in a
    // single bit of their very last byte. A comparison that stopped early, or looked at sizes
    // alone, would call them equal.
    Mib.back() = static_cast<char>(Mib.back() ^ 1);
    WriteFile(Local / "mib", Mib);
    WriteFile(LoginPath("short"), Large.substr(0, 1000));
    WriteFile(LoginPath("empty"), "");
    WriteFile(Local / "empty", "");

    struct Case
    {
        const char* Label;
        std::string LocalPath;
        std::string RemotePath;
        bool bSame;
    };
    // In all four rows the comparison itself succeeds, so Error must stay empty, also where the
    // result is false. The contents of 3,000,000 bytes are no whole number of MiB, so they end
    // within a partly filled MiB.
    const std::vector<Case> Cases = {
        {"identical 3 MB", Local / "large", LoginPath("large"), true},
        {"last byte of 1 MiB", Local / "mib", LoginPath("mib"), false},
        {"shorter remote", Local / "large", LoginPath("short"), false},
        {"two empty files", Local / "empty", LoginPath("empty"), true},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Label);
        Error.clear();
        EXPECT_EQ(LocalFilesHaveSameContent(Each.LocalPath, A, Each.RemotePath, Error), Each.bSame);
        EXPECT_EQ(Error, "");
    }
    Error.clear();
    EXPECT_TRUE(RemoteFilesHaveSameContent(A, LoginPath("large"), B, LoginPath("large-copy"), Error)) << Error;
    EXPECT_FALSE(RemoteFilesHaveSameContent(A, LoginPath("large"), B, LoginPath("short"), Error));
    EXPECT_EQ(Error, "");
    // One session may serve both sides, even for the same path, and two empty files count as
    // equal.
    EXPECT_TRUE(RemoteFilesHaveSameContent(A, LoginPath("empty"), A, LoginPath("empty"), Error)) << Error;

    // A file that cannot be opened also gives false. Only the text in Error tells this apart from
    // contents that differ, so a caller has to look at both.
    EXPECT_FALSE(LocalFilesHaveSameContent(Local / "absent", A, LoginPath("large"), Error));
    EXPECT_EQ(Error, "Could not open local file for content comparison: " + (Local / "absent"));
    Error.clear();
    EXPECT_FALSE(RemoteFilesHaveSameContent(A, LoginPath("large"), B, LoginPath("absent"), Error));
    // Only the start is compared. Status 2 is the SFTP protocol's code for a missing file.
    EXPECT_EQ(Error.rfind("Could not open destination file for content comparison: SFTP error 2", 0), 0u) << Error;

    // Through the job: equal contents are booked as skipped.
    WriteFile(Local / "large-copy", Large);
    // The local file of the same name has equal contents, so the question comes up although
    // nothing needs to be copied.
    JobRun Run({Remote(LoginPath("large-copy"))}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    DIVazaduvudTransferConflict Question;
    ASSERT_TRUE(Run.NextConflict(Question));
    ASSERT_TRUE(Run.Job->ResolveConflict(Action::CompareByContent, ""));
    ASSERT_TRUE(Run.Finish());
    EXPECT_TRUE(Run.Job->Succeeded) << Run.Status();
    // The job succeeds either way, so the log line is what shows that the file was skipped and not
    // written again.
    EXPECT_NE(LogText().find("transfer_item_complete source=" + Uri(LoginPath("large-copy")) + " skipped=1"),
              std::string::npos);
}

// Each side of a question says where it is: a side on the server names that server and the
// path on it as it is, a side on this machine the machine; downloads, uploads and copies on
// the server alike. A download's question once named this machine and its root disk for the
// server's file.
TEST_F(conflict, EachSideOfAQuestionNamesItsOwnMachine)
{
    using divazaduvudpanel_internal::BuildConflictSideText;
    // The name holds characters that a location would have to escape, and a literal "%20". One
    // decoding too many would turn that into a space, and a missing one would leave escapes in the
    // path shown.
    const std::string Name = "q? \xC3\x9Cn\xC3\xAF %20.txt";
    const std::string Server = "127.0.0.1 (" + Sandbox.User() + ")";
    const std::string Here = divazaduvudpanel_internal::LocalMachineName();
    fs::create_directories(LoginPath("up"));
    fs::create_directories(LoginPath("twin"));
    // The server has the file in the login directory as the source and in both target directories;
    // with the local file below, every row meets an existing destination.
    for (const std::string& Where : {LoginPath(Name), LoginPath("up/" + Name), LoginPath("twin/" + Name)})
        WriteFile(Where, "server");
    WriteFile(Local / Name, "local");
    // The location is built from the directory's URI and the plain name, while the question must
    // show the plain server path again.
    const DIVazaduvudOperationEntry OnServer{Name, DIVazaduvudRemoteChildLocation(Uri(Login()), Name), false};
    const DIVazaduvudOperationEntry Here1{Name, Local / Name, false};
    struct Case
    {
        const char* Label;
        DIVazaduvudOperationEntry Entry;
        std::string Target;
        std::string SourceMachine, SourcePath, DestinationMachine, DestinationPath;
    };
    // Each row swaps the roles of the two sides: server to local, local to server, and server to
    // server, where both sides name the same machine but different paths.
    const Case Cases[] = {
        {"down", OnServer, Local.Path(), Server, LoginPath(Name), Here, Local / Name},
        {"up", Here1, DIVazaduvudRemoteChildLocation(Uri(Login()), "up"), Here, Local / Name, Server,
         LoginPath("up/" + Name)},
        {"on the server", OnServer, DIVazaduvudRemoteChildLocation(Uri(Login()), "twin"), Server, LoginPath(Name),
         Server, LoginPath("twin/" + Name)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Label);
        JobRun Run({C.Entry}, C.Target, false, DIVazaduvudTransferConflictPolicy::Ask);
        DIVazaduvudTransferConflict Question;
        ASSERT_TRUE(Run.NextConflict(Question)) << Run.Status();
        // Date, size and time are passed as absent, which prints "-" for both lines. The text then
        // depends only on the machine and path under test.
        const std::string Source = BuildConflictSideText("SOURCE", Question.SourcePath, "", false, 0, {},
                                                         Question.SourceLocation);
        const std::string Destination = BuildConflictSideText("DESTINATION", Question.DestinationPath, "", false, 0,
                                                              {}, Question.DestinationLocation);
        EXPECT_EQ(Source, "SOURCE\nMachine/device: " + C.SourceMachine + "\nPath: " + C.SourcePath +
                              "\nDate/time: -\nSize: -");
        EXPECT_EQ(Destination, "DESTINATION\nMachine/device: " + C.DestinationMachine +
                                   "\nPath: " + C.DestinationPath + "\nDate/time: -\nSize: -");
        // Skipping leaves every file as it was, so the following rows still find their conflicts.
        ASSERT_TRUE(Run.Job->ResolveConflict(Action::Skip, ""));
        ASSERT_TRUE(Run.Finish());
    }
}
