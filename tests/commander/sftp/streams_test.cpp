// Parallel upload streams against the loopback sshd: one file cut into ranges written through
// several sessions, the pool that opens them, and how a failure or cancel stops them all.
#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>

#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "commander/divazaduvudremote_upload.h"
#include "transfer_fixture.h"

using namespace sftp_test;
using namespace divazaduvudremote_internal;
using tarvik_test::ReadFile;
using tarvik_test::WriteFile;
namespace fs = std::filesystem;

namespace {

// Runs uploads split over several SFTP sessions and checks three things: the bytes at the
// destination, the events in the log, and what stays behind after a failure. A forced stream count
// in the environment makes the split independent of how fast the loopback link is. Some tests run
// a whole job on a worker thread. Others drive a session pool or a single range directly, so one
// pool can serve several files or one range can be made to fail. Log checks count regular
// expression matches, so an event logged twice fails just as a missing one does.
std::size_t CountMatches(const std::string& Text, const std::string& Pattern)
{
    // Patterns use ECMAScript syntax, where a dot does not match a newline, so each match stays
    // within one log line unless the pattern itself contains \n.
    const std::regex Expression(Pattern);
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(Text.begin(), Text.end(), Expression), std::sregex_iterator()));
}

// A loopback port nothing listens on.
std::uint16_t ClosedPort()
{
    // The port stays zero in the zeroed address, so bind lets the kernel pick a free one.
    // getsockname then reads that choice back, and closing the socket leaves the port without a
    // listener.
    const int Fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(Fd, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
    socklen_t Length = sizeof(Address);
    ::getsockname(Fd, reinterpret_cast<sockaddr*>(&Address), &Length);
    ::close(Fd);
    return ntohs(Address.sin_port);
}

// Offers two destinations: Dest on the loopback sshd, ready after SetUp, and the scripted server,
// which is reachable only once a test has called Serve.
class streams : public TransferTest
{
protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        Dest = LoginPath("dest");
        fs::create_directories(Dest);
    }
    // Overwrite means the job has no conflict question to ask, so no test has to answer one.
    std::unique_ptr<JobRun> Start(const std::string& Source)
    {
        return std::make_unique<JobRun>(
            std::vector<DIVazaduvudOperationEntry>{{fs::path(Source).filename().string(), Source, false}}, Uri(Dest),
            false, DIVazaduvudTransferConflictPolicy::Overwrite);
    }
    // One file through a pool of the test's own, outside a job.
    bool UploadThroughPool(RemoteSession& Primary, RemoteUploadSessionPool& Pool, const std::string& Name,
                           std::size_t Size)
    {
        // The size doubles as the seed, so files of different sizes also differ in content.
        WriteFile(Local / Name, Bytes(Size, static_cast<unsigned>(Size)));
        DIVazaduvudTransferJob Job(false, 1, "pool test");
        bool bSkipped = false;
        std::string Error;
        const bool bDone = CopyLocalEntryToRemote(Local / Name, Primary, Dest + "/" + Name, Job,
                                                  DIVazaduvudTransferConflictPolicy::Overwrite, false, &Pool,
                                                  bSkipped, Error);
        EXPECT_TRUE(bDone) << Error;
        EXPECT_EQ(ReadFile(Dest + "/" + Name), ReadFile(Local / Name));
        return bDone;
    }
    // Call this after setting the failures on Server. Root and ServedUri() are empty until it has
    // run.
    void Serve() { Scripted.Serve(Sandbox.User()); }
    ScriptedDestination Scripted;
    // These references bind to parts of Scripted, so Scripted has to be declared before them. Root
    // still shows the value that Serve assigns later.
    tarvik_test::ScriptedSftpServer& Server = Scripted.Server;
    const std::string& Root = Scripted.Root;
    std::string ServedUri() const { return Scripted.RootUri; }
    std::string Dest;
};

} // namespace

TEST_F(streams, FourStreamsCarryALargeFileWhole)
{
    tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
    const std::string Source = Local / "large";
    // 64 MiB is far more than four streams need: cut into 2 MiB pieces it would allow 32, so the
    // forced four is what decides.
    WriteFile(Source, Bytes(64 * 1024 * 1024, 11));
    auto Run = Start(Source);
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    // EXPECT_TRUE around the comparison keeps a mismatch from printing two 64 MiB strings.
    EXPECT_TRUE(ReadFile(Dest + "/large") == ReadFile(Source));
    EXPECT_EQ(Run->Job->BytesDone.load(), 64u * 1024 * 1024);
    const std::string Log = LogText();
    // existing=1 is the primary session, which carries one of the four streams, so three more are
    // opened. The \n in the pattern pins the end of the line.
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_begin existing=1 requested=4\n"), 1u);
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_success streams=4 "), 1u);
    for (int Stream = 1; Stream <= 4; ++Stream) {
        // Log names count streams from 1, and the trailing space ends the field, giving for
        // example "direction=upload_stream_1_of_4 ".
        const std::string Direction = "direction=upload_stream_" + std::to_string(Stream) + "_of_4 ";
        EXPECT_EQ(CountMatches(Log, "event=sftp_transfer_begin " + Direction), 1u) << Direction;
        EXPECT_EQ(CountMatches(Log, "event=sftp_transfer_end " + Direction + "path=\\S+ success=1 "), 1u)
            << Direction;
    }
}

TEST_F(streams, PoolOpensOnlyWhatIsMissing)
{
    RemoteSession Primary;
    std::string Error;
    ASSERT_TRUE(Primary.Open(Stored(), Error)) << Error;
    RemoteUploadSessionPool Pool(Primary, Stored(), 1ull << 30);
    std::size_t Count = 3;
    // The primary counts toward the three sessions, and this call writes the single
    // pool_open_begin line that the next checks expect.
    Pool.EnsureStreamCount(Count, Error);
    ASSERT_EQ(Count, 3u);
    ASSERT_EQ(Pool.SessionCount(), 3u);
    {
        // The pool already holds three sessions but the file is to use two, so a surplus session
        // must stay idle and open nothing new.
        tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "2"};
        ASSERT_TRUE(UploadThroughPool(Primary, Pool, "two", 8 * 1024 * 1024));
    }
    std::string Log = LogText();
    // Two streams with one begin and one end line each make four matches.
    EXPECT_EQ(CountMatches(Log, "direction=upload_stream_\\d_of_2 "), 4u);
    EXPECT_EQ(CountMatches(Log, "_of_3 "), 0u);
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_begin "), 1u);
    {
        tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
        ASSERT_TRUE(UploadThroughPool(Primary, Pool, "four", 8 * 1024 * 1024));
    }
    // The log covers the whole test, so the expansion to four raises the count from one to two.
    // Its line must say existing=3, which shows that the held sessions were kept.
    Log = LogText();
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_begin "), 2u);
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_begin existing=3 requested=4\n"), 1u);
    EXPECT_EQ(Pool.SessionCount(), 4u);
}

// Sessions that cannot be opened: the file goes up in one stream, and the job does not try
// again for its later files.
TEST_F(streams, FailedExpansionFallsBackAndIsNotRetried)
{
    tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
    RemoteSession Primary;
    std::string Error;
    ASSERT_TRUE(Primary.Open(Stored(), Error)) << Error;
    // Taken after the primary is open, so any later increase would be an extra session.
    const std::size_t SessionsBefore = Sshd.SessionProcesses().size();
    // The primary talks to the real sshd while the pool's own connection data names a closed port.
    // The file can therefore still be sent, but every extra session fails to connect.
    RemoteUploadSessionPool Pool(Primary, Connection(Sandbox.User(), ClosedPort(), true), 1ull << 30);
    ASSERT_TRUE(UploadThroughPool(Primary, Pool, "first", 8 * 1024 * 1024));
    EXPECT_EQ(Sshd.SessionProcesses().size(), SessionsBefore);
    ASSERT_TRUE(UploadThroughPool(Primary, Pool, "second", 8 * 1024 * 1024));
    const std::string Log = LogText();
    // Both files are large enough for four streams, yet just one attempt is logged. The second
    // file must respect the disabled expansion.
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_begin existing=1 requested=4\n"), 1u);
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_failed stream=1 fallback_streams=1 error=\\S"), 1u);
    // A file sent in one stream is logged as plain "direction=upload", without a stream number.
    EXPECT_EQ(CountMatches(Log, "event=sftp_transfer_end direction=upload path=\\S+ success=1 "), 2u);
    EXPECT_EQ(CountMatches(Log, "_of_4 "), 0u);
    EXPECT_TRUE(Pool.IsExpansionDisabled());
    EXPECT_EQ(Pool.SessionCount(), 1u);
}

TEST_F(streams, CancelStopsEveryStream)
{
    tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
    // The smallest forced buffer is one packet of 30000 bytes, so 64 MiB takes over 2,200 writes
    // and leaves time to cancel in the middle.
    tarvik_test::ScopedEnv SmallBuffer{"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "1"};
    const std::string Source = Local / "large";
    WriteFile(Source, Bytes(64 * 1024 * 1024, 13));
    for (int Attempt = 0; Attempt < 10; ++Attempt) {
        // An earlier attempt that finished before its cancel leaves the file here, which would
        // spoil the check that a canceled upload publishes nothing.
        fs::remove(Dest + "/large");
        auto Run = Start(Source);
        // Waiting for more than 4 MiB puts the cancel inside the transfer. bReturned ends the wait
        // if the job is already over.
        WaitUntil([&] { return Run->Job->BytesDone.load() > 4 * 1024 * 1024 || Run->bReturned; });
        Run->Job->RequestCancel();
        ASSERT_TRUE(Run->Finish());
        // The upload won the race against the cancel, so this attempt proves nothing and another
        // one is made.
        if (Run->Job->Succeeded)
            continue;
        EXPECT_EQ(Run->Job->Stage.load(), DIVazaduvudTransferStage::Canceled);
        EXPECT_EQ(CountMatches(LogText(), "event=sftp_transfer_end direction=upload_stream_\\d_of_4 path=\\S+ success=0 "),
                  4u);
        EXPECT_FALSE(fs::exists(Dest + "/large"));
        // Dest held nothing else, so any entry is a leftover, whatever its name.
        for (const auto& Entry : fs::directory_iterator(Dest))
            ADD_FAILURE() << "left behind: " << Entry.path();
        return;
    }
    FAIL() << "every upload ended before it could be canceled";
}

TEST_F(streams, EmptyFileIsOneRangeAndShrunkenFileFailsItsRange)
{
    tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
    const std::string Empty = Local / "empty";
    WriteFile(Empty, "");
    auto Run = Start(Empty);
    ASSERT_TRUE(Run->Finish());
    ASSERT_TRUE(Run->Job->Succeeded) << Run->Status();
    EXPECT_TRUE(fs::is_regular_file(Dest + "/empty"));
    EXPECT_EQ(fs::file_size(Dest + "/empty"), 0u);
    const std::string Log = LogText();
    EXPECT_EQ(CountMatches(Log, "event=sftp_transfer_end direction=upload path=\\S+ success=1 .*bytes_acknowledged=0 "),
              1u);
    // Four streams are forced, but an empty file has no pieces to share out, so no extra session
    // may be opened for it.
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_begin "), 0u);

    // A range planned past the end of a file that shrank.
    RemoteSession Primary;
    std::string Error;
    ASSERT_TRUE(Primary.Open(Stored(), Error)) << Error;
    const std::string Short = Local / "short";
    WriteFile(Short, "0123456789");
    const std::string Remote = Dest + "/short.part";
    LIBSSH2_SFTP_HANDLE* Handle = libssh2_sftp_open_ex(Primary.SftpHandle(), Remote.data(),
                                                       static_cast<unsigned>(Remote.size()),
                                                       LIBSSH2_FXF_WRITE | LIBSSH2_FXF_CREAT, 0644, LIBSSH2_SFTP_OPENFILE);
    ASSERT_NE(Handle, nullptr);
    DIVazaduvudTransferJob Job(false, 1, "range test");
    std::atomic<bool> Abort{false};
    // The range starts at offset 4 and asks for 100 bytes, but the file has 10. Reading ends after
    // 6 bytes, which has to be an error and not a short success.
    EXPECT_FALSE(UploadLocalFileRange(Short, Primary, Handle, {4, 100}, Remote, 0, 1, Job, Abort, Error));
    EXPECT_EQ(Error, "Source file ended before its planned transfer range.");
    // The second range, 0 to 10, fits the file exactly, so the abort flag is the one thing left
    // that can stop it.
    Abort = true;
    EXPECT_FALSE(UploadLocalFileRange(Short, Primary, Handle, {0, 10}, Remote, 1, 2, Job, Abort, Error));
    EXPECT_EQ(Error, "Parallel upload stopped after another stream failed.");
    // The test opened this handle itself and closes it while Primary, whose session it belongs to,
    // is still open.
    libssh2_sftp_close_handle(Handle);
}


// One stream's write error stops the others; the file reports that error, not their stops.
TEST_F(streams, WriteErrorInOneStreamStopsTheOthers)
{
    tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
    tarvik_test::ScopedEnv SmallBuffer{"TARVIK_DIVAZADUVUD_SFTP_BUFFER_KIB", "1"};
    // Four streams cut 8 MiB into ranges of 2 MiB, so only the last one, from 6 to 8 MiB, reaches
    // the failing offset.
    Server.FailWriteFrom = 6 * 1024 * 1024;
    // Slows the writes so that the other three ranges are still under way when the fourth fails.
    // Had they finished first, they would log success=1 and the count of four below would not
    // hold.
    Server.WriteDelayMs = 20;
    Serve();
    const std::string Source = Local / "file";
    WriteFile(Source, Bytes(8 * 1024 * 1024, 17));
    JobRun Run({{"file", Source, false}}, ServedUri(), false, DIVazaduvudTransferConflictPolicy::Overwrite);
    ASSERT_TRUE(Run.Finish());
    EXPECT_FALSE(Run.Job->Succeeded);
    EXPECT_TRUE(Run.Status().find("Could not write remote destination") != std::string::npos) << Run.Status();
    // The stopped streams fail with a text that mentions "another stream". Finding it here would
    // mean a consequence had hidden the cause.
    EXPECT_EQ(Run.Status().find("another stream"), std::string::npos) << Run.Status();
    EXPECT_EQ(CountMatches(LogText(), "event=sftp_transfer_end direction=upload_stream_\\d_of_4 path=\\S+ success=0 "),
              4u);
    EXPECT_FALSE(fs::exists(Root + "/file"));
    for (const auto& Entry : fs::directory_iterator(Root))
        ADD_FAILURE() << "left behind: " << Entry.path();
}

// The job's third connection (its second extra session) is refused: the file goes up in one
// stream and the job's next file makes no new attempt.
TEST_F(streams, RefusedConnectionFallsBackToOneStream)
{
    tarvik_test::ScopedEnv Streams{"TARVIK_DIVAZADUVUD_SFTP_STREAMS", "4"};
    Server.RefuseConnection = 4;
    Serve();
    fs::create_directories(Local / "tree");
    // Each file is 8 MiB, four pieces of 2 MiB, so either one alone would ask for four streams.
    WriteFile(Local / "tree/a", Bytes(8 * 1024 * 1024, 19));
    WriteFile(Local / "tree/b", Bytes(8 * 1024 * 1024, 23));
    JobRun Run({{"tree", Local / "tree", true}}, ServedUri(), false, DIVazaduvudTransferConflictPolicy::Overwrite);
    ASSERT_TRUE(Run.Finish());
    ASSERT_TRUE(Run.Job->Succeeded) << Run.Status();
    EXPECT_TRUE(ReadFile(Root + "/tree/a") == ReadFile(Local / "tree/a"));
    EXPECT_TRUE(ReadFile(Root + "/tree/b") == ReadFile(Local / "tree/b"));
    const std::string Log = LogText();
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_begin existing=1 requested=4\n"), 1u);
    // The number of the stream that failed is left open. What matters is that the job falls back
    // to one stream and logs this once for both files.
    EXPECT_EQ(CountMatches(Log, "event=sftp_stream_pool_open_failed stream=\\d fallback_streams=1 error=\\S"), 1u);
    EXPECT_EQ(CountMatches(Log, "event=sftp_transfer_end direction=upload path=\\S+ success=1 "), 2u);
}
