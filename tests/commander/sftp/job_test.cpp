// The SFTP transfer job as its caller sees it: refusals, planning, item order, cancel, the
// result texts and the verbose log, on the loopback sshd.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "transfer_fixture.h"

using namespace sftp_test;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Adds a filtered view of the log to the transfer fixture, so that a test can compare the sequence
// of transfer records without the records of other events getting in the way.
class job : public TransferTest
{
protected:
    // The events of the log's transfer records, in order.
    std::vector<std::string> TransferEvents() const
    {
        std::vector<std::string> Events;
        for (const std::string& Line : Lines(LogText())) {
            // The blank in front keeps the search from matching the end of a longer word. The
            // searched text is 7 characters long, so At + 7 is where the event's name starts; it
            // runs to the next blank, or to the end of the line if there is none.
            const std::size_t At = Line.find(" event=");
            if (At == std::string::npos)
                continue;
            const std::string Rest = Line.substr(At + 7);
            const std::string Event = Rest.substr(0, Rest.find(' '));
            // "sftp_transfer_begin" does not start with "transfer_", which is why it needs a
            // prefix test of its own. Events that fit none of the three tests are left out.
            if (Event.rfind("transfer_", 0) == 0 || Event == "destination_resolved" ||
                Event.rfind("sftp_transfer", 0) == 0)
                Events.push_back(Event);
        }
        return Events;
    }
};

} // namespace

TEST_F(job, NullJobDoesNothing)
{
    // Called directly, since there is no job to hold a result. What can be observed is the log:
    // the call must return before it writes its first transfer record.
    RunDIVazaduvudRemoteTransferJob(nullptr, {Remote(LoginPath("x"))}, Local.Path(), false,
                                    DIVazaduvudTransferConflictPolicy::Ask);
    EXPECT_EQ(LogText().find("transfer_begin"), std::string::npos);
}

TEST_F(job, RequestsThatAreRefused)
{
    WriteFile(LoginPath("file"), "f");
    fs::create_directories(LoginPath("docs"));
    WriteFile(Local / "plain", "p");
    // No connection to this address is registered, and the expected text says so. The refusal
    // therefore has to come from looking the connection up, not from trying to reach the port.
    const std::string Unregistered = "sftp://nobody@127.0.0.1:1/tmp";
    struct Case
    {
        const char* Label;
        std::vector<DIVazaduvudOperationEntry> Entries;
        std::string Target;
        std::string Message;
    };
    // Each row is wrong in one way, and the exact message shows which check stopped it. The root
    // has an empty name and a path with no last part to take one from. In the last row, copying
    // docs into the login directory gives the path it already has.
    const std::vector<Case> Cases = {
        {"empty", {}, Local.Path(), "Nothing selected for transfer."},
        {"no target", {Remote(LoginPath("file"))}, "", "Nothing selected for transfer."},
        {"mixed", {{"plain", Local / "plain", false}, Remote(LoginPath("file"))}, Uri(Login()),
         "A transfer cannot mix local and SFTP sources."},
        {"local", {{"plain", Local / "plain", false}}, Local / "out", "This is a local transfer."},
        {"unregistered", {{"plain", Local / "plain", false}}, Unregistered,
         "SFTP connection is no longer active. Press F11 to reconnect."},
        {"remote file destination", {{"plain", Local / "plain", false}}, Uri(LoginPath("file")),
         "SFTP destination is not a directory."},
        {"local file destination", {Remote(LoginPath("file"))}, Local / "plain",
         "Destination is not a directory: " + (Local / "plain")},
        {"dot", {Remote(LoginPath("file"), ".")}, Local.Path(), "Invalid transfer source name."},
        {"dot dot", {Remote(LoginPath("file"), "..")}, Local.Path(), "Invalid transfer source name."},
        {"up", {Remote(LoginPath("file"), "../x")}, Local.Path(), "Invalid transfer source name."},
        {"nested", {Remote(LoginPath("file"), "a/b")}, Local.Path(), "Invalid transfer source name."},
        {"root", {{"", Uri("/"), true}}, Local.Path(), "Invalid transfer source name."},
        {"same remote path", {Remote(LoginPath("docs"))}, Uri(Login()),
         "Source and destination are the same remote path."},
    };
    for (const Case& Each : Cases) {
        SCOPED_TRACE(Each.Label);
        JobRun Run(Each.Entries, Each.Target, false, DIVazaduvudTransferConflictPolicy::Ask);
        ASSERT_TRUE(Run.Finish());
        EXPECT_EQ(Run.Job->Stage.load(), DIVazaduvudTransferStage::Failed);
        // The status sends the reader to the log and then gives the reason; the log record holds
        // the reason alone. Both are built from the same Message.
        EXPECT_EQ(Run.Status(), "See divazaduvud.log for full details. " + Each.Message);
        EXPECT_NE(LogText().find("event=transfer_failed error=\"" + Each.Message + "\""), std::string::npos);
    }
    // "out" was the target of the "local" row. Missing targets do get created, as the run below
    // shows, so this checks that the refusal came before that step.
    EXPECT_FALSE(fs::exists(Local / "out"));

    // A local destination that is missing is made, parents and all, and names come from paths.
    JobRun Run({Remote(LoginPath("docs"), "")}, Local / "new/deeper", false, DIVazaduvudTransferConflictPolicy::Ask);
    // The name is empty here, as it was for the root above, but this path ends in "docs", which
    // serves as the name. Neither "new" nor "deeper" existed, so both must be made on the way.
    ASSERT_TRUE(Run.Finish());
    EXPECT_TRUE(Run.Job->Succeeded) << Run.Status();
    EXPECT_TRUE(fs::is_directory(Local / "new/deeper/docs"));
}

// A failure in a later item must not undo an earlier one: the first file stays complete, the
// second leaves neither its final name nor a temporary file, and the job as a whole still counts
// as failed.
TEST_F(job, SecondOfTwoFailingKeepsTheFirst)
{
    WriteFile(LoginPath("first"), "first");
    // 64 MiB, so that there is time to interrupt the copy while this file is still on its way.
    WriteFile(LoginPath("second"), Bytes(64 * 1024 * 1024, 5));
    // The server goes away in the middle of the second file.
    auto Run = RunInterrupted(
        {Remote(LoginPath("first")), Remote(LoginPath("second"))}, Local / "out", 5, [] {},
        [&](JobRun&) {
            // SIGKILL cannot be caught, so the session's processes end without closing anything in
            // good order and the job sees its connection break during a read.
            for (const pid_t Pid : Sshd.SessionProcesses())
                ::kill(Pid, SIGKILL);
        });
    EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Failed);
    EXPECT_NE(Run->Status().find("See divazaduvud.log for full details. Could not read remote source"),
              std::string::npos)
        << Run->Status();
    EXPECT_EQ(ReadFile(Local / "out/first"), "first");
    EXPECT_FALSE(fs::exists(Local / "out/second"));
    EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
    // The completion record is written per item, so the log must show it for the first file and
    // not for the second.
    EXPECT_EQ(LogText().find("transfer_item_complete source=" + Uri(LoginPath("second"))), std::string::npos);
    EXPECT_NE(LogText().find("transfer_item_complete source=" + Uri(LoginPath("first"))), std::string::npos);
}

// Covers the three states an item can be in when the cancel arrives: finished and kept, under way
// and discarded, and not yet started, which must leave nothing behind.
TEST_F(job, CancelDuringTheSecondOfThreeKeepsTheFirstAndNeverStartsTheThird)
{
    WriteFile(LoginPath("one"), "one");
    WriteFile(LoginPath("two"), Bytes(64 * 1024 * 1024, 3));
    WriteFile(LoginPath("three"), "three");
    auto Run = RunInterrupted(
        {Remote(LoginPath("one")), Remote(LoginPath("two")), Remote(LoginPath("three"))}, Local.Path(), 3,
        [&] {
            // Clears the two names this test expects to be absent in the end; a name that does not
            // exist is no error. "one" is left alone, as it is the file that must survive.
            fs::remove(Local / "two");
            fs::remove(Local / "three");
        },
        [](JobRun& Running) { Running.Job->RequestCancel(); });
    // The stop is asked for through the job and the server keeps running, so the stage must be
    // Canceled; the broken connection in the test above ends in Failed.
    EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Canceled);
    EXPECT_EQ(Run->Status(),
              "Copy canceled. Completed destination files were kept; any incomplete current file was discarded.");
    EXPECT_EQ(ReadFile(Local / "one"), "one");
    EXPECT_FALSE(fs::exists(Local / "two"));
    EXPECT_FALSE(fs::exists(Local / "three"));
    EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
    EXPECT_NE(LogText().find("event=transfer_canceled message=\"Copy canceled."), std::string::npos);
}

TEST_F(job, EverythingSkippedUnderSkipStillSucceeds)
{
    // Each name exists on both sides with different text, so reading the local file afterwards
    // shows which copy survived.
    for (const char* Name : {"a", "b", "c"}) {
        WriteFile(LoginPath(Name), "remote");
        WriteFile(Local / Name, "local");
    }
    JobRun Run({Remote(LoginPath("a")), Remote(LoginPath("b")), Remote(LoginPath("c"))}, Local.Path(), false,
               DIVazaduvudTransferConflictPolicy::Skip);
    ASSERT_TRUE(Run.Finish());
    EXPECT_TRUE(Run.Job->Succeeded);
    // Skipped items are counted as copied in this text; it is the skipped=1 in the log that tells
    // them apart.
    EXPECT_EQ(Run.Status(), "Copied 3 item(s).");
    for (const char* Name : {"a", "b", "c"}) {
        EXPECT_EQ(ReadFile(Local / Name), "local");
        EXPECT_NE(LogText().find("transfer_item_complete source=" + Uri(LoginPath(Name)) + " skipped=1"),
                  std::string::npos);
    }
    // A skipped file's bytes count as done too. If they did not, progress would stop short of the
    // total although the job had succeeded.
    EXPECT_EQ(Run.Job->BytesDone.load(), Run.Job->BytesTotal.load());
    EXPECT_EQ(Run.Job->ItemsDone.load(), 3u);
}

TEST_F(job, DownloadLogsItsEventsInOrder)
{
    WriteFile(LoginPath("logged"), "data");
    JobRun Run({Remote(LoginPath("logged"))}, Local.Path(), false, DIVazaduvudTransferConflictPolicy::Ask);
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    // The whole list is compared, so a missing, extra or reordered record fails. The item's
    // completion comes after the end of its SFTP transfer, and success comes last.
    const std::vector<std::string> Expected = {"transfer_begin",      "transfer_source",        "transfer_plan",
                                               "sftp_transfer_begin", "sftp_transfer_end",      "transfer_item_complete",
                                               "transfer_success"};
    EXPECT_EQ(TransferEvents(), Expected);
    const std::string Text = LogText();
    // The policy is logged as a number, and Ask is 0.
    EXPECT_NE(Text.find("event=transfer_begin operation=copy destination=\"" + Local.Path() +
                        "\" conflict_policy=0 source_count=1"),
              std::string::npos);
    EXPECT_NE(Text.find("event=transfer_source index=0 name=\"logged\" path=\"" + Uri(LoginPath("logged")) +
                        "\" directory=0"),
              std::string::npos);
    // One item of 4 bytes, the length of "data". The plan record comes before the transfer begins,
    // so the size is known by then.
    EXPECT_NE(Text.find("event=transfer_plan items=1 bytes=4"), std::string::npos);
    EXPECT_NE(Text.find("event=transfer_success message=\"Copied 1 item(s).\""), std::string::npos);
    // This goes over the complete log and not just the transfer records, so every line written
    // during the test has to fit the record format.
    for (const std::string& Line : Lines(Text))
        EXPECT_TRUE(std::regex_match(Line, kRecordLine)) << Line;
}
