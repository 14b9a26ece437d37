// Servers that stop answering or die in the middle of a transfer: a stopped server ends the
// job with the time-out text after one wait, and the temporary files of uploads that could
// not clean up after themselves go with the next connection.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "transfer_fixture.h"

using namespace sftp_test;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

namespace {

constexpr const char kTimeOut[] = "the SSH server did not answer for 30 seconds";

bool Mentions(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

class stall : public TransferTest
{
protected:
    // Starts a job with the smallest buffer and stops every session process of the server
    // once more than a megabyte went through; a job that ended first is run again. Returns
    // the seconds from the stop to the job's end, or a negative value when it did not end
    // within the guard.
    double RunStopped(const std::vector<DIVazaduvudOperationEntry>& Entries, const std::string& Target,
                      std::unique_ptr<JobRun>& Run)
    {
        tarvik_test::ScopedEnv SmallBuffer{"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "1"};
        for (int Attempt = 0; Attempt < 10; ++Attempt) {
            Run = std::make_unique<JobRun>(Entries, Target, false, DIVazaduvudTransferConflictPolicy::Overwrite);
            WaitUntil([&] { return Run->Job->BytesDone.load() > 1000000 || Run->bReturned; });
            const std::vector<pid_t> Stopped = Sshd.SessionProcesses();
            for (const pid_t Process : Stopped)
                ::kill(Process, SIGSTOP);
            const double StoppedAt = tarvik_test::SteadySeconds();
            // A generous guard against a hang: no timing is asserted.
            const bool bEnded = WaitUntil([&] { return Run->bReturned.load(); }, 90);
            const double Elapsed = tarvik_test::SteadySeconds() - StoppedAt;
            for (const pid_t Process : Stopped)
                ::kill(Process, SIGCONT);
            if (!bEnded)
                return -1;
            EXPECT_TRUE(Run->Finish());
            if (!Run->Job->Succeeded) {
                std::cout << "job ended " << Elapsed << " s after the server stopped" << std::endl;
                RecordProperty("seconds_after_stop", std::to_string(Elapsed));
                return Elapsed;
            }
        }
        ADD_FAILURE() << "every job ended before the server could be stopped";
        return -1;
    }

    // Names below Directory that hold ".tarvik-upload-", relative to it, sorted.
    static std::vector<std::string> UploadLeftovers(const std::string& Directory)
    {
        std::vector<std::string> Found;
        for (const std::string& Path : Leftovers(Directory))
            if (Mentions(Path, ".tarvik-upload-"))
                Found.push_back(fs::relative(Path, Directory).string());
        std::sort(Found.begin(), Found.end());
        return Found;
    }

    // A small upload into Directory through a job of its own: the next connection. DirectoryUri
    // names the directory on the server in another way.
    void UploadInto(const std::string& Directory, const std::string& DirectoryUri = "")
    {
        const std::string Small = Local / "small";
        WriteFile(Small, "small");
        JobRun Next({{"small", Small, false}}, DirectoryUri.empty() ? Uri(Directory) : DirectoryUri, false,
                    DIVazaduvudTransferConflictPolicy::Overwrite);
        ASSERT_TRUE(Next.Finish());
        ASSERT_TRUE(Next.Job->Succeeded) << Next.Status();
        EXPECT_EQ(ReadFile(Directory + "/small"), "small");
    }

    // 64 MiB of Pattern uploaded into Directory, the server's session processes killed after
    // the first megabyte; the one temporary file name the upload left ("" when not one).
    std::string KilledUploadInto(const std::string& Directory, int Pattern)
    {
        const std::string Source = Local / "big";
        WriteFile(Source, Bytes(64 * 1024 * 1024, Pattern));
        auto Run = RunInterrupted({{"big", Source, false}}, Uri(Directory), 1000000, [] {}, [&](JobRun&) {
            for (const pid_t Process : Sshd.SessionProcesses())
                ::kill(Process, SIGKILL);
        });
        EXPECT_FALSE(Run->Job->Succeeded);
        EXPECT_FALSE(fs::exists(Directory + "/big"));
        const std::vector<std::string> Killed = UploadLeftovers(Directory);
        EXPECT_EQ(Killed.size(), 1u);
        return Killed.size() == 1 ? Killed[0] : "";
    }
};

void AgeBy(const std::string& Path, std::chrono::hours By)
{
    fs::last_write_time(Path, fs::file_time_type::clock::now() - By);
}

} // namespace

// A download from a stopped server ends with the time-out text after the session's one wait
// (before, the handle close and the channel close each waited 30 s more); the file it would
// have replaced stays and no temporary file is left.
TEST_F(stall, AStoppedServerEndsADownloadWithTheTimeOutText)
{
    const std::string Name = "big";
    WriteFile(LoginPath(Name), Bytes(64 * 1024 * 1024, 4));
    WriteFile(Local / Name, "old");
    std::unique_ptr<JobRun> Run;
    const double Elapsed = RunStopped({Remote(LoginPath(Name))}, Local.Path(), Run);
    ASSERT_GE(Elapsed, 0) << "the download did not end within the guard";
    EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Failed);
    EXPECT_TRUE(Mentions(Run->Status(), std::string("Could not read remote source: ") + kTimeOut)) << Run->Status();
    EXPECT_TRUE(Mentions(LogText(), "event=session_abandoned"));
    EXPECT_EQ(ReadFile(Local / Name), "old");
    EXPECT_TRUE(TemporaryFiles(Local.Path()).empty());
}

// An upload to a stopped server ends the same way; its temporary file cannot be removed over
// the abandoned session, so the next connection to the server removes it.
TEST_F(stall, AStoppedServerEndsAnUploadAndTheNextConnectionRemovesItsTemporaryFile)
{
    const std::string Dest = LoginPath("dest");
    fs::create_directories(Dest);
    const std::string Source = Local / "big";
    WriteFile(Source, Bytes(64 * 1024 * 1024, 6));
    std::unique_ptr<JobRun> Run;
    const double Elapsed = RunStopped({{"big", Source, false}}, Uri(Dest), Run);
    ASSERT_GE(Elapsed, 0) << "the upload did not end within the guard";
    EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Failed);
    EXPECT_TRUE(Mentions(Run->Status(), kTimeOut)) << Run->Status();
    EXPECT_FALSE(fs::exists(Dest + "/big"));
    ASSERT_EQ(UploadLeftovers(Dest).size(), 1u);
    EXPECT_TRUE(Mentions(LogText(), "event=sftp_upload_left"));

    UploadInto(Dest);
    EXPECT_TRUE(UploadLeftovers(Dest).empty()) << testing::PrintToString(UploadLeftovers(Dest));
}

// A server killed in the middle of an upload leaves the temporary file behind; the next
// connection removes it. The first upload into a directory also sweeps it for temporary
// uploads of ours a day old: a fresh one may belong to an upload still running elsewhere,
// other names are not ours, and other directories are not looked at.
TEST_F(stall, AKilledUploadLeavesNoTemporaryFileAfterTheNextConnection)
{
    const std::string Dest = LoginPath("dest");
    fs::create_directories(Dest + "/other");
    const std::string Killed = KilledUploadInto(Dest, 8);
    ASSERT_FALSE(Killed.empty());

    const struct
    {
        const char* Name;
        int AgeHours;
        bool bKept;
    } Planted[] = {
        {"old.tarvik-upload-123456789-987654321-0", 48, false},
        {"older.tarvik-upload--5-1-7", 24 * 30, false},
        {"fresh.tarvik-upload-123456789-987654321-0", 0, true},
        {"almost.tarvik-upload-123456789-987654321-1", 23, true},
        {"notes.tarvik-upload-draft", 48, true},
        {".tarvik-upload-1-2-3", 48, true},
        {"other/old.tarvik-upload-123456789-987654321-0", 48, true},
    };
    std::vector<std::string> Expected;
    for (const auto& Each : Planted) {
        WriteFile(Dest + "/" + Each.Name, "planted");
        AgeBy(Dest + "/" + Each.Name, std::chrono::hours(Each.AgeHours));
        if (Each.bKept)
            Expected.push_back(Each.Name);
    }
    fs::create_directories(Dest + "/dir.tarvik-upload-1-2-0");
    AgeBy(Dest + "/dir.tarvik-upload-1-2-0", std::chrono::hours(48));
    Expected.push_back("dir.tarvik-upload-1-2-0");
    std::sort(Expected.begin(), Expected.end());

    UploadInto(Dest);
    EXPECT_EQ(UploadLeftovers(Dest), Expected);
    EXPECT_TRUE(Mentions(LogText(), "event=sftp_left_upload_removed path=\"" + Dest + "/" + Killed + "\""));
    EXPECT_TRUE(Mentions(LogText(), "event=sftp_stale_upload_removed path=\"" + Dest + "/old.tarvik-upload-"));
}

TEST(stall_names, TemporaryUploadNamesAreRecognisedExactly)
{
    using divazaduvudremote_internal::IsTemporaryRemoteUploadName;
    using divazaduvudremote_internal::TemporaryRemoteUploadPath;
    for (unsigned Attempt = 0; Attempt < 8; ++Attempt)
        EXPECT_TRUE(IsTemporaryRemoteUploadName(TemporaryRemoteUploadPath("file.txt", Attempt)));
    const struct
    {
        const char* Name;
        bool bOurs;
    } Cases[] = {
        {"a.tarvik-upload-1-2-3", true},
        {"a.tarvik-upload--1-2-3", true},
        {"a b.tarvik-upload-12345678901234567890-18446744073709551615-7", true},
        {".tarvik-upload-1-2-3", false},
        {"a.tarvik-upload-1-2-34", false},
        {"a.tarvik-upload-1-2-", false},
        {"a.tarvik-upload-1-2", false},
        {"a.tarvik-upload-x-2-3", false},
        {"a.tarvik-upload-1-2-3.bak", false},
        {"a.tarvik-upload-123456789012345678901-2-3", false},
        {"a.tarvik-replaced-1-2", false},
        {"dir/a.tarvik-upload-1-2-3", false},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(IsTemporaryRemoteUploadName(C.Name), C.bOurs) << C.Name;
}

// The same server reached under another name is another server to the connection, which so
// does not know the temporary file a killed upload left; the next upload into that folder
// recognises it by its name as one this process left and removes it.
TEST_F(stall, AKilledUploadsTemporaryGoesWithTheNextUploadIntoItsFolderUnderAnotherServerName)
{
    const std::string Dest = LoginPath("dest");
    fs::create_directories(Dest);
    const std::string Killed = KilledUploadInto(Dest, 9);
    ASSERT_FALSE(Killed.empty());

    DIVazaduvudRemoteConnectionInfo Info;
    std::string Error;
    ASSERT_TRUE(DIVazaduvudRemoteConnect({"localhost", Sandbox.User(), "", "~", Sshd.Port(), true}, Info, Error))
        << Error;
    UploadInto(Dest, "sftp://" + Sandbox.User() + "@localhost:" + std::to_string(Sshd.Port()) + Dest);
    EXPECT_TRUE(UploadLeftovers(Dest).empty()) << testing::PrintToString(UploadLeftovers(Dest));
    EXPECT_TRUE(Mentions(LogText(), "event=sftp_left_upload_removed path=\"" + Dest + "/" + Killed + "\""));
}
