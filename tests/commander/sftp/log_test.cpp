// The SFTP verbose log: where it goes, one record per line whatever the values hold, the
// transfer record's figures, many writers at once, and a log that cannot be written.
#include <chrono>
#include <filesystem>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "commander/divazaduvudremote_log.h"
#include "services/app_paths.h"
#include "sftp_fixture.h"

using namespace divazaduvudremote_internal;
using sftp_test::Lines;
using tarvik_test::ReadFile;
using tarvik_test::ScopedEnv;
using tarvik_test::TempDir;

namespace {

// The value of Key in a record (up to the next blank).
std::string Field(const std::string& Line, const std::string& Key)
{
    // The leading blank and the "=" make the key match as a whole: asking for "path" cannot land
    // inside a longer key that merely ends in it. The first occurrence wins.
    const std::size_t At = Line.find(" " + Key + "=");
    if (At == std::string::npos)
        return "<missing>";
    // The 2 skips that blank and the "=". For a value at the end of the line, find() returns npos
    // and substr() cuts the huge count down to what is left. A quoted value holding a blank is cut
    // at that blank, so such records are compared as whole text instead.
    const std::size_t Start = At + Key.size() + 2;
    return Line.substr(Start, Line.find(' ', Start) - Start);
}

// Points the log at a file of its own for each test. The members depend on each other in
// declaration order: Path is built from Dir and Variable from Path, so they must not be reordered.
class log_file : public testing::Test
{
protected:
    TempDir Dir{"tarvik-sftp-log"};
    // The fixture only names the two directory levels and does not create them, so the first
    // record written has to.
    std::string Path = Dir / "nested/deeper/sftp.log";
    ScopedEnv Variable{"TARVIK_DIVAZADUVUD_LOG_FILE", Path};
};

} // namespace

TEST_F(log_file, AMissingDirectoryIsCreatedAndEmptyDetailsEndAtTheEvent)
{
    EXPECT_EQ(DIVazaduvudRemoteVerboseLogPath(), Path);
    RemoteVerboseLog("transfer_plan", "");
    RemoteVerboseLog("transfer_plan", "items=2 bytes=10");
    const auto Records = Lines(ReadFile(Path));
    ASSERT_EQ(Records.size(), 2u);
    for (const std::string& Record : Records)
        EXPECT_TRUE(std::regex_match(Record, sftp_test::kRecordLine)) << Record;
    // " event=transfer_plan" is 20 characters (1 + 6 + 13), so a blank left behind by the empty
    // details would shift the tail and fail here.
    EXPECT_EQ(Records[0].substr(Records[0].size() - 20), " event=transfer_plan");
    EXPECT_EQ(Records[1].substr(Records[1].find(" event=")), " event=transfer_plan items=2 bytes=10");
}

// The log keeps at most 8 MiB: a record that fits exactly is appended, the next one moves the
// full file to ".1" (the older one there goes) and starts a new file.
TEST_F(log_file, RotatesAt8MiBKeepingOneOlderFile)
{
    constexpr std::uintmax_t kLimit = 8ull << 20;
    // Written to measure one record. The records for "/a", "/b" and "/c" have equally long details
    // and come from the same thread, so this size holds for the next one too.
    RemoteVerboseLog("sftp_upload_left", "path=\"/a\"");
    const std::uintmax_t Record = std::filesystem::file_size(Path);
    // The filler leaves room for exactly one record. It has no line feed, so the "/b" record
    // continues the line of o's; that is why the rotated file is searched below and not split into
    // records.
    tarvik_test::WriteFile(Path, std::string(kLimit - Record, 'o'));
    tarvik_test::WriteFile(Path + ".1", "ancient\n");
    RemoteVerboseLog("sftp_upload_left", "path=\"/b\"");
    ASSERT_EQ(std::filesystem::file_size(Path), kLimit);
    // An untouched ".1" shows that the limit is inclusive: a file of exactly 8388608 bytes has not
    // been rotated yet.
    EXPECT_EQ(ReadFile(Path + ".1"), "ancient\n");

    // This record would end one record's length past the limit, so the full file moves away first
    // and "/c" is alone in the new one.
    RemoteVerboseLog("sftp_upload_left", "path=\"/c\"");
    const std::string Old = ReadFile(Path + ".1");
    EXPECT_EQ(Old.size(), kLimit);
    EXPECT_EQ(Old.substr(0, 8), "oooooooo");
    EXPECT_NE(Old.find("path=\"/b\"\n"), std::string::npos);
    const auto Records = Lines(ReadFile(Path));
    ASSERT_EQ(Records.size(), 1u);
    EXPECT_EQ(Field(Records[0], "path"), "\"/c\"");
    EXPECT_FALSE(std::filesystem::exists(Path + ".2"));
}

// The program's paths resolved again from the environment, when the test begins (an earlier
// test's log may have resolved them from its own sandbox) and once it has restored it.
struct FreshPaths
{
    FreshPaths() { AppPaths::SetCreateRuntimeSkeleton(false); }
    ~FreshPaths() { AppPaths::SetCreateRuntimeSkeleton(false); }
};

TEST(log_path, AnEmptyVariableLogsToTheLogsDirectory)
{
    // Locals are destroyed in reverse order. Declared before the two variables, this object
    // resolves the paths once more after both are restored; moved below them, it would leave later
    // tests with paths inside this sandbox.
    const FreshPaths AfterTheTest;
    TempDir Logs("tarvik-logs");
    ScopedEnv LogsDirectory("TARVIK_LOGS_DIR", Logs.Path());
    ScopedEnv Variable("TARVIK_DIVAZADUVUD_LOG_FILE", "");
    // Has to come after both variables are set, because its constructor is what makes AppPaths
    // take up the new logs directory.
    const FreshPaths FromHere;
    ASSERT_EQ(AppPaths::LogsDir(), Logs.Path());
    const std::string Expected = Logs / "divazaduvud.log";
    EXPECT_EQ(DIVazaduvudRemoteVerboseLogPath(), Expected);
    RemoteVerboseLog("transfer_plan", "items=1 bytes=1");
    const auto Records = Lines(ReadFile(Expected));
    // Only the last record is examined, so other records in the file do not disturb the test.
    ASSERT_FALSE(Records.empty());
    EXPECT_TRUE(std::regex_match(Records.back(), sftp_test::kRecordLine)) << Records.back();
}

TEST_F(log_file, QuotedAndRawValuesStayOnOneLine)
{
    struct Case
    {
        std::string Name;
        std::string Written; // the path= value as it appears in the record
    };
    // The raw literals hold the escapes as visible characters: a line feed is expected as a
    // backslash and an "n". Carriage return and tab have short forms too, while the bell and 0x7f
    // appear as \x07 and \x7f.
    const Case Cases[] = {
        {"plain", R"("plain")"},
        {"quote\"and\\slash", R"("quote\"and\\slash")"},
        {"line\nfeed", R"("line\nfeed")"},
        {"cr\rtab\tbell\a\x7f", R"("cr\rtab\tbell\x07\x7f")"},
        {"forged\n2025-01-01T00:00:00.000 thread=1 event=transfer_success message=x",
         R"("forged\n2025-01-01T00:00:00.000 thread=1 event=transfer_success message=x")"},
    };
    // The name goes in twice, quoted and as it is. The raw copy shows that RemoteVerboseLog itself
    // keeps a record on one line, even for a caller that forgot QuoteLogValue.
    for (const Case& C : Cases)
        RemoteVerboseLog("transfer_source", "index=0 path=" + QuoteLogValue(C.Name) + " raw=" + C.Name);
    const auto Records = Lines(ReadFile(Path));
    // Two of the five names contain a line feed, and the last would read as a genuine record after
    // it. One that got through would raise the count above five.
    ASSERT_EQ(Records.size(), std::size(Cases));
    for (std::size_t Index = 0; Index < Records.size(); ++Index) {
        SCOPED_TRACE(Records[Index]);
        EXPECT_TRUE(std::regex_match(Records[Index], sftp_test::kRecordLine));
        // The comparison ends at "raw=": how the unquoted copy is rendered is left open, as long
        // as the line matches the record pattern.
        const std::string Tail = " index=0 path=" + Cases[Index].Written + " raw=";
        EXPECT_NE(Records[Index].find(Tail), std::string::npos);
    }
}

TEST_F(log_file, TransferRecordsReportTheirFiguresInOrder)
{
    DIVazaduvudSftpTransferTuning Tuning{30000, "lan"};
    RemoteTransportSnapshot Transport;
    Transport.RoundTripTimeMicroseconds = 120;
    Transport.InitialChannelWindowBytes = 2097152;

    SftpTransferMetrics Instant;
    // A start one hour ahead makes the elapsed time negative. The record below expects
    // elapsed_us=1, so the duration has a floor of one microsecond and does not wrap to a huge
    // unsigned number.
    Instant.StartedAt = std::chrono::steady_clock::now() + std::chrono::hours(1);
    Instant.Bytes = 0;
    LogSftpTransfer("sftp_transfer_begin", "download", "/srv/a \"b\"", Tuning, Transport, Instant, true);

    SftpTransferMetrics Measured;
    Measured.StartedAt = std::chrono::steady_clock::now() - std::chrono::milliseconds(500);
    // The rate is computed from these acknowledged bytes and not from the larger BytesSupplied:
    // 1000 bytes in 500000 us give 2000 per second, where 1200 would give 2400.
    Measured.Bytes = 1000;
    Measured.BytesSupplied = 1200;
    Measured.LibraryWait = std::chrono::microseconds(7);
    // 2999 ns must be reported as 2 us: the conversion drops the fraction and does not round.
    Measured.SocketWait = std::chrono::nanoseconds(2999);
    LogSftpTransfer("sftp_transfer_end", "upload_stream_1_of_2", "/x", Tuning, Transport, Measured, false);

    const auto Records = Lines(ReadFile(Path));
    ASSERT_EQ(Records.size(), 2u);
    // Compared as one string, so the order of the keys is fixed as well as their values. A new,
    // renamed or moved field has to be changed here too.
    EXPECT_NE(Records[0].find(" event=sftp_transfer_begin direction=download path=\"/srv/a \\\"b\\\"\" success=1 "
                              "profile=lan buffer_bytes=30000 bytes_supplied=0 bytes_acknowledged=0 calls=0 "
                              "short_calls=0 zero_calls=0 eagain_calls=0 max_request_bytes=0 max_buffered_bytes=0 "
                              "elapsed_us=1 library_wait_us=0 socket_wait_us=0 disk_io_us=0 "
                              "throughput_bytes_per_second=0 tcp_rtt_us=120 tcp_rttvar_us=0 tcp_unacked=0 "
                              "tcp_retransmits=0 socket_send_buffer=0 socket_receive_buffer=0 ssh_channel_window=0 "
                              "ssh_channel_initial_window=2097152"),
              std::string::npos)
        << Records[0];
    EXPECT_EQ(Field(Records[1], "success"), "0");
    EXPECT_EQ(Field(Records[1], "library_wait_us"), "7");
    EXPECT_EQ(Field(Records[1], "socket_wait_us"), "2");
    // The real duration varies from run to run, so it is read back from the record and the rate is
    // recomputed from it. The check stays exact on a slow machine.
    const std::uint64_t Elapsed = std::stoull(Field(Records[1], "elapsed_us"));
    EXPECT_GE(Elapsed, 500000u);
    EXPECT_EQ(std::stoull(Field(Records[1], "throughput_bytes_per_second")), 1000u * 1000000u / Elapsed);
}

TEST(log_rate, ThroughputTruncatesAndSaturates)
{
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    struct Case
    {
        std::uint64_t Bytes;
        std::uint64_t Micros;
        std::uint64_t Rate;
    };
    // 1 byte in 3 us is 333333.3 per second and is cut to 333333. kMax bytes in 1000000 us must
    // return kMax, although bytes times 1000000 no longer fits in 64 bits. kMax / 1000000 is the
    // largest count whose product still fits, and a duration of zero yields 0 instead of a
    // division.
    const Case Cases[] = {
        {0, 1, 0},           {1000, 500, 2000000}, {1, 3, 333333},          {kMax, 1, kMax},
        {kMax, 1000000, kMax}, {kMax / 1000000, 1, kMax / 1000000 * 1000000}, {5, 0, 0},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TransferBytesPerSecond(C.Bytes, C.Micros), C.Rate) << C.Bytes << " / " << C.Micros;
}

TEST_F(log_file, EightThreadsWriteEightThousandWholeLines)
{
    // 8000 records of about 300 bytes stay far below the 8 MiB limit. Beyond roughly 1048 bytes
    // per record the log would rotate, and the count below would miss the records moved to ".1".
    constexpr int kThreads = 8;
    constexpr int kRecords = 1000;
    std::vector<std::thread> Writers;
    // Thread is captured by value because the loop variable changes while the writers run. Each
    // writer repeats a letter of its own, "a" to "h", in a 200 character name.
    for (int Thread = 0; Thread < kThreads; ++Thread)
        Writers.emplace_back([Thread] {
            for (int Index = 0; Index < kRecords; ++Index)
                RemoteVerboseLog("transfer_source", "index=" + std::to_string(Index) + " name=" +
                                                        QuoteLogValue(std::string(200, char('a' + Thread))));
        });
    for (std::thread& Writer : Writers)
        Writer.join();
    const auto Records = Lines(ReadFile(Path));
    ASSERT_EQ(Records.size(), static_cast<std::size_t>(kThreads * kRecords));
    // Whole records are counted first and compared once, so a damaged log gives one failure and
    // not thousands. The length check rejects a line that matches the pattern but lost part of its
    // name.
    std::size_t Whole = 0;
    for (const std::string& Record : Records)
        Whole += std::regex_match(Record, sftp_test::kRecordLine) && Record.size() > 200 ? 1 : 0;
    EXPECT_EQ(Whole, Records.size());
}

namespace {
class log_live : public sftp_test::SshdTest
{
};
} // namespace

TEST_F(log_live, EveryRecordOfASessionIsOneWellFormedLine)
{
    InstallClientKey();
    {
        RemoteSession Session;
        std::string Error;
        // The second argument may appear nowhere in the log; the opening record names just the
        // method, auth=password.
        ASSERT_TRUE(Session.Open(Stored(true, "never-logged"), Error)) << Error;
        LIBSSH2_SFTP_ATTRIBUTES Attributes{};
        // The line feed and the quotes in this path reach the log through the error text, which
        // has to escape them to stay one record.
        EXPECT_FALSE(Session.Stat(Sshd.LoginDirectory() + "/no\nsuch \"file\"", Attributes, Error));
    }
    const std::string Text = LogText();
    EXPECT_EQ(Text.find("never-logged"), std::string::npos);
    const auto Records = Lines(Text);
    // Begin, success, error and summary. The block above has ended the session, so its summary is
    // in the file by now.
    ASSERT_EQ(Records.size(), 4u) << Text;
    for (const std::string& Record : Records)
        EXPECT_TRUE(std::regex_match(Record, sftp_test::kRecordLine)) << Record;
    EXPECT_NE(Records[0].find(" event=session_open_begin user=\"" + Sandbox.User() +
                              "\" host=\"127.0.0.1\" port=" + std::to_string(Sshd.Port()) +
                              " root=\"/\" auth=password"),
              std::string::npos)
        << Records[0];
    // User and host are quoted in the opening record but bare in this one.
    EXPECT_NE(Records[1].find(" event=session_open_success user=" + Sandbox.User() + " host=127.0.0.1 port="),
              std::string::npos);
    // Status 2 is the server's answer, given with its name; -31 is libssh2's own code for an SFTP
    // protocol error.
    EXPECT_NE(Records[2].find(" event=sftp_error operation=\"Could not inspect remote path '" +
                              Sshd.LoginDirectory() + "/no\\nsuch \\\"file\\\"'\" sftp_status=2(NO_SUCH_FILE) session_code=-31"),
              std::string::npos)
        << Records[2];
    EXPECT_NE(Records[3].find(" event=sftp_operation_summary stat=1 "), std::string::npos);
}

TEST_F(log_live, AnUnwritableLogChangesNoResult)
{
    InstallClientKey();
    // The file has to exist before it can be given the immutable flag, which stops even root from
    // writing, as file permissions would not.
    tarvik_test::WriteFile(LogPath, "");
    ASSERT_TRUE(tarvik_test::RunProgram({"/usr/bin/chattr", "+i", LogPath})) << "chattr +i is not available here";
    std::string Error;
    // Both start as the opposite of the expected result, so a call that is skipped cannot pass.
    bool bOpened = false;
    bool bStat = true;
    {
        RemoteSession Session;
        bOpened = Session.Open(Stored(), Error);
        LIBSSH2_SFTP_ATTRIBUTES Attributes{};
        bStat = Session.Stat(Sshd.LoginDirectory() + "/missing", Attributes, Error);
    }
    // The flag is cleared before the first expectation, and nothing after setting it can return
    // early. Otherwise the file would stay immutable and could not be deleted with the sandbox.
    tarvik_test::RunProgram({"/usr/bin/chattr", "-i", LogPath});
    EXPECT_TRUE(bOpened);
    EXPECT_FALSE(bStat);
    EXPECT_EQ(Error, "Could not inspect remote path '" + Sshd.LoginDirectory() + "/missing': SFTP error 2 (NO_SUCH_FILE)");
    EXPECT_EQ(ReadFile(LogPath), "");
}
