// The SFTP primitives of one session, their error texts and counters, and the time limits
// of connecting and of a blocked request.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "sftp_fixture.h"

using namespace divazaduvudremote_internal;
using sftp_test::SshdTest;

namespace {

class session : public SshdTest
{
protected:
    void SetUp() override
    {
        SshdTest::SetUp();
        InstallClientKey();
    }
};

// A loopback listener that never accepts.
struct Listener
{
    int Descriptor = -1;
    std::uint16_t Port = 0;

    explicit Listener(int Backlog)
    {
        Descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Length = sizeof(Address);
        ::bind(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
        ::listen(Descriptor, Backlog);
        ::getsockname(Descriptor, reinterpret_cast<sockaddr*>(&Address), &Length);
        Port = ntohs(Address.sin_port);
    }
    ~Listener() { ::close(Descriptor); }
};

// TCP_NODELAY of every socket of this process connected to 127.0.0.1:Port, in descriptor order.
std::vector<int> SessionNoDelayFlags(std::uint16_t Port)
{
    std::vector<int> Flags;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int Descriptor = std::stoi(Entry.path().filename().string());
        sockaddr_in Peer{};
        socklen_t Length = sizeof(Peer);
        if (::getpeername(Descriptor, reinterpret_cast<sockaddr*>(&Peer), &Length) != 0 ||
            Peer.sin_family != AF_INET || ntohs(Peer.sin_port) != Port)
            continue;
        int Flag = 0;
        Length = sizeof(Flag);
        if (::getsockopt(Descriptor, IPPROTO_TCP, TCP_NODELAY, &Flag, &Length) == 0)
            Flags.push_back(Flag != 0);
    }
    return Flags;
}

double Seconds(std::chrono::steady_clock::time_point Since)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Since).count();
}

} // namespace

TEST_F(session, RealPathOfTildeDotAndEmptyIsTheLoginDirectory)
{
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    const std::string Login = std::filesystem::canonical(Sshd.LoginDirectory()).string();
    for (const char* Path : {"~", ".", ""}) {
        std::string Resolved;
        EXPECT_TRUE(Session.RealPath(Path, Resolved, Error)) << Error;
        EXPECT_EQ(Resolved, Login) << "'" << Path << "'";
    }
    std::filesystem::create_directories(Login + "/sub");
    std::string Resolved;
    EXPECT_TRUE(Session.RealPath(Login + "/./sub/..", Resolved, Error)) << Error;
    EXPECT_EQ(Resolved, Login);
}

TEST_F(session, AMissingPathIsNoErrorForTryStatAndTryLStat)
{
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    const std::string Missing = Sshd.LoginDirectory() + "/not-there";
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    bool Exists = true;
    Error = "untouched";
    EXPECT_TRUE(Session.TryStat(Missing, Attributes, Exists, Error));
    EXPECT_FALSE(Exists);
    EXPECT_TRUE(Session.TryLStat(Missing + "/deeper", Attributes, Exists, Error));
    EXPECT_FALSE(Exists);
    EXPECT_EQ(Error, "untouched");

    EXPECT_TRUE(Session.TryLStat(Sshd.LoginDirectory(), Attributes, Exists, Error));
    EXPECT_TRUE(Exists);
    EXPECT_TRUE(LIBSSH2_SFTP_S_ISDIR(Attributes.permissions));

    EXPECT_FALSE(Session.Stat(Missing, Attributes, Error));
    EXPECT_EQ(Error, "Could not inspect remote path '" + Missing + "': SFTP error 2 (NO_SUCH_FILE)");
}

TEST_F(session, CountersCountTheirRequestsAndTheSummaryReportsThem)
{
    {
        RemoteSession Session;
        std::string Error;
        ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
        LIBSSH2_SFTP_ATTRIBUTES Attributes{};
        bool Exists = false;
        std::string Resolved;
        const std::string Login = Sshd.LoginDirectory();
        EXPECT_TRUE(Session.Stat(Login, Attributes, Error));
        EXPECT_FALSE(Session.Stat(Login + "/missing", Attributes, Error));
        EXPECT_TRUE(Session.TryStat(Login, Attributes, Exists, Error));
        EXPECT_TRUE(Session.TryLStat(Login, Attributes, Exists, Error));
        EXPECT_TRUE(Session.MakeDirectory(Login + "/made", Error)) << Error;
        EXPECT_FALSE(Session.MakeDirectory(Login + "/made", Error));
        EXPECT_TRUE(Session.RealPath("~", Resolved, Error));
        EXPECT_TRUE(Session.Rename(Login + "/made", Login + "/renamed", Error)) << Error;
        EXPECT_TRUE(Session.RemoveDirectory(Login + "/renamed", Error)) << Error;
        Session.NoteOpen();
        Session.NoteWrite();
        Session.NoteWrite();
        Session.NoteClose();
        Session.RememberRemoteDirectory("/a/b");
        EXPECT_TRUE(Session.IsKnownRemoteDirectory("/a"));
        EXPECT_FALSE(Session.IsKnownRemoteDirectory("/c"));
        const SftpOperationCounts& Counts = Session.Counts();
        EXPECT_EQ(Counts.StatCalls, 3u);
        EXPECT_EQ(Counts.LStatCalls, 1u);
        EXPECT_EQ(Counts.MkdirCalls, 2u);
        EXPECT_EQ(Counts.OpenCalls, 1u);
        EXPECT_EQ(Counts.WriteCalls, 2u);
        EXPECT_EQ(Counts.CloseCalls, 1u);
    }
    EXPECT_NE(LogText().find(" event=sftp_operation_summary stat=3 lstat=1 mkdir=2 open=1 write=2 close=1 "
                             "directory_cache_hits=1 directory_cache_misses=1 directory_cache_entries=3\n"),
              std::string::npos)
        << LogText();
}

TEST_F(session, RemovingFilesAndDirectoriesNamesThePathOnFailure)
{
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    const std::string Login = Sshd.LoginDirectory();
    tarvik_test::WriteFile(Login + "/file", "x");
    std::filesystem::create_directories(Login + "/full/child");
    EXPECT_TRUE(Session.RemoveFile(Login + "/file", Error)) << Error;
    EXPECT_FALSE(std::filesystem::exists(Login + "/file"));
    EXPECT_FALSE(Session.RemoveFile(Login + "/file", Error));
    EXPECT_EQ(Error, "Could not delete remote file '" + Login + "/file': SFTP error 2 (NO_SUCH_FILE)");
    EXPECT_FALSE(Session.RemoveDirectory(Login + "/full", Error));
    EXPECT_EQ(Error.rfind("Could not delete remote directory '" + Login + "/full': SFTP error ", 0), 0u) << Error;
    EXPECT_TRUE(std::filesystem::exists(Login + "/full/child"));

    // A rename without replacing refuses an existing target; the plain one replaces it.
    tarvik_test::WriteFile(Login + "/one", "1");
    tarvik_test::WriteFile(Login + "/two", "2");
    EXPECT_FALSE(Session.RenameNoReplace(Login + "/one", Login + "/two", Error));
    EXPECT_EQ(Error.rfind("Could not rename remote item: SFTP error ", 0), 0u) << Error;
    EXPECT_EQ(tarvik_test::ReadFile(Login + "/two"), "2");
}

TEST_F(session, AtomicReplaceIsUnsupportedAndSaysSoInTheLog)
{
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    const std::string Login = Sshd.LoginDirectory();
    tarvik_test::WriteFile(Login + "/new", "new");
    tarvik_test::WriteFile(Login + "/old", "old");
    EXPECT_FALSE(Session.AtomicReplace(Login + "/new", Login + "/old", Error));
    EXPECT_EQ(Error, "Could not atomically replace remote destination: SFTP error 8 (OP_UNSUPPORTED)");
    EXPECT_EQ(tarvik_test::ReadFile(Login + "/old"), "old");
    EXPECT_NE(LogText().find("event=sftp_error operation=\"Could not atomically replace remote destination\" "
                             "sftp_status=8(OP_UNSUPPORTED) session_code="),
              std::string::npos)
        << LogText();
}

TEST_F(session, TransportSnapshotReadsTheSocketAndTheChannel)
{
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    const RemoteTransportSnapshot Snapshot = Session.TransportSnapshot();
    EXPECT_GT(Snapshot.SendBufferBytes, 0);
    EXPECT_GT(Snapshot.ReceiveBufferBytes, 0);
    EXPECT_GT(Snapshot.RoundTripTimeMicroseconds, 0u);
    // The library reports the initial window only for some channels; the current one it has.
    EXPECT_GT(Snapshot.ChannelWindowBytes, 0u);

    RemoteSession Closed;
    const RemoteTransportSnapshot Empty = Closed.TransportSnapshot();
    EXPECT_EQ(Empty.SendBufferBytes, 0);
    EXPECT_EQ(Empty.InitialChannelWindowBytes, 0u);
    EXPECT_FALSE(Closed.WaitForActivity(Error));
    EXPECT_EQ(Error, "SSH socket is unavailable while waiting for transfer progress.");
}

// Paired requests must not wait for each other's acknowledgement; outside them the socket
// keeps whatever the caller chose, as bulk writes go faster with Nagle.
TEST_F(session, PairedRequestsGoOutAtOnceAndTheSocketIsLeftAsItWas)
{
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    EXPECT_EQ(SessionNoDelayFlags(Sshd.Port()), std::vector<int>{0});
    std::vector<int> During;
    const auto Record = [&] {
        During = SessionNoDelayFlags(Sshd.Port());
        return 0;
    };
    const auto Done = [] { return 0; };
    ASSERT_TRUE(Session.RunSideBySide(Record, Done, Error)) << Error;
    EXPECT_EQ(During, std::vector<int>{1});
    EXPECT_EQ(SessionNoDelayFlags(Sshd.Port()), std::vector<int>{0});

    Session.SendRequestsAtOnce(true);
    EXPECT_TRUE(Session.SendsRequestsAtOnce());
    ASSERT_TRUE(Session.RunSideBySide(Done, Done, Error)) << Error;
    EXPECT_EQ(SessionNoDelayFlags(Sshd.Port()), std::vector<int>{1});
    Session.SendRequestsAtOnce(false);
    EXPECT_EQ(SessionNoDelayFlags(Sshd.Port()), std::vector<int>{0});
}

TEST(session_status, NamesMatchTheLibrarysCodes)
{
    struct Case
    {
        unsigned long Code;
        const char* Name;
    };
    const Case Cases[] = {
        {LIBSSH2_FX_OK, "OK"},
        {LIBSSH2_FX_EOF, "EOF"},
        {LIBSSH2_FX_NO_SUCH_FILE, "NO_SUCH_FILE"},
        {LIBSSH2_FX_PERMISSION_DENIED, "PERMISSION_DENIED"},
        {LIBSSH2_FX_FAILURE, "FAILURE"},
        {LIBSSH2_FX_BAD_MESSAGE, "BAD_MESSAGE"},
        {LIBSSH2_FX_NO_CONNECTION, "NO_CONNECTION"},
        {LIBSSH2_FX_CONNECTION_LOST, "CONNECTION_LOST"},
        {LIBSSH2_FX_OP_UNSUPPORTED, "OP_UNSUPPORTED"},
        {LIBSSH2_FX_INVALID_HANDLE, "INVALID_HANDLE"},
        {LIBSSH2_FX_NO_SUCH_PATH, "NO_SUCH_PATH"},
        {LIBSSH2_FX_FILE_ALREADY_EXISTS, "FILE_ALREADY_EXISTS"},
        {LIBSSH2_FX_WRITE_PROTECT, "WRITE_PROTECT"},
        {LIBSSH2_FX_NO_MEDIA, "NO_MEDIA"},
        {LIBSSH2_FX_NO_SPACE_ON_FILESYSTEM, "NO_SPACE_ON_FILESYSTEM"},
        {LIBSSH2_FX_QUOTA_EXCEEDED, "QUOTA_EXCEEDED"},
        {LIBSSH2_FX_UNKNOWN_PRINCIPAL, "UNKNOWN_PRINCIPAL"},
        {LIBSSH2_FX_LOCK_CONFLICT, "LOCK_CONFLICT"},
        {LIBSSH2_FX_DIR_NOT_EMPTY, "DIR_NOT_EMPTY"},
        {LIBSSH2_FX_NOT_A_DIRECTORY, "NOT_A_DIRECTORY"},
        {LIBSSH2_FX_INVALID_FILENAME, "INVALID_FILENAME"},
        {LIBSSH2_FX_LINK_LOOP, "LINK_LOOP"},
        {22, "UNKNOWN"},
        {30, "UNKNOWN"},
        {~0UL, "UNKNOWN"},
    };
    for (const Case& C : Cases)
        EXPECT_STREQ(SftpStatusName(C.Code), C.Name) << C.Code;
}

TEST(session_scripted, ServerStatusesGiveTheInspectTextWithTheirNames)
{
    tarvik_test::SshSandbox Sandbox;
    tarvik_test::TempDir Login("tarvik-sftp-login");
    tarvik_test::ScopedEnv Log("TARVIK_DIVAZADUVUD_LOG_FILE", Sandbox.Home() + "/sftp.log");
    tarvik_test::ScriptedSftpServer Server;
    Server.StatAnswers = {{"/denied", "3"}, {"/odd", "30"}, {"/gone", "2"}, {"/short", "short"}};
    std::string Error;
    ASSERT_TRUE(Server.Start("pw", Login.Path(), Error)) << Error;
    struct Case
    {
        const char* Path;
        bool bTryStatSucceeds;
        const char* Expected; // a regular expression for the whole text
    };
    const Case Cases[] = {
        {"/denied", false, R"(Could not inspect remote path '/denied': SFTP error 3 \(PERMISSION_DENIED\))"},
        {"/odd", false, R"(Could not inspect remote path '/odd': SFTP error 30 \(UNKNOWN\))"},
        {"/gone", true, ""},
        {"/short", false, R"(Could not inspect remote path '/short': .+ \(libssh2 error -?[0-9]+\))"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Path);
        // A session per case: the library keeps the last status across requests.
        RemoteSession Session;
        ASSERT_TRUE(Session.Open(sftp_test::Connection(Sandbox.User(), Server.Port(), true, "pw"), Error)) << Error;
        LIBSSH2_SFTP_ATTRIBUTES Attributes{};
        bool Exists = true;
        Error.clear();
        EXPECT_EQ(Session.TryStat(C.Path, Attributes, Exists, Error), C.bTryStatSucceeds);
        EXPECT_FALSE(Exists);
        if (!C.bTryStatSucceeds) {
            EXPECT_TRUE(std::regex_match(Error, std::regex(C.Expected))) << Error;
            EXPECT_EQ(Error.find("SFTP error 0"), std::string::npos) << Error;
        }
    }
    EXPECT_NE(tarvik_test::ReadFile(Sandbox.Home() + "/sftp.log")
                  .find("event=sftp_error operation=\"Could not inspect remote path '/odd'\" sftp_status=30(UNKNOWN)"),
              std::string::npos);
}

TEST(session_peer, APeerThatBreaksTheHandshakeGetsNoDisconnectMessage)
{
    tarvik_test::SshSandbox Sandbox;
    struct Case
    {
        const char* Name;
        std::string Sent; // what the peer sends before it stops talking
    };
    const Case Cases[] = {
        {"closes at once", ""},
        {"garbage", std::string("SSH-2.0-peer\r\n") + std::string(64, '\xff') + "garbage\n"},
        {"not ssh", "HTTP/1.1 400 Bad Request\r\n\r\n"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Listener Peer(4);
        std::string Received;
        std::thread Server([&] {
            const int Client = ::accept(Peer.Descriptor, nullptr, nullptr);
            if (Client < 0)
                return;
            if (!C.Sent.empty())
                (void)::write(Client, C.Sent.data(), C.Sent.size());
            ::shutdown(Client, SHUT_WR);
            char Buffer[4096];
            ssize_t Got = 0;
            // Reads until the client closes its socket.
            while ((Got = ::read(Client, Buffer, sizeof(Buffer))) > 0)
                Received.append(Buffer, static_cast<std::size_t>(Got));
            ::close(Client);
        });
        std::string Error;
        const auto Started = std::chrono::steady_clock::now();
        {
            RemoteSession Session;
            EXPECT_FALSE(Session.Open(sftp_test::Connection(Sandbox.User(), Peer.Port, true), Error));
        }
        Server.join();
        EXPECT_LT(Seconds(Started), 35.0);
        EXPECT_EQ(Error.rfind("SSH handshake failed", 0), 0u) << Error;
        EXPECT_TRUE(std::regex_search(Error, std::regex(R"( \(libssh2 error -[0-9]+\)$)"))) << Error;
        EXPECT_EQ(Received.find("DIVazaduvud closing SFTP session"), std::string::npos);
    }
}

TEST(session_limits, AConnectToAFullAcceptQueueGivesUpAfterTenSeconds)
{
    tarvik_test::SshSandbox Sandbox;
    Listener Full(0);
    // Fill the queue: connects that the listener never accepts.
    std::vector<int> Waiting;
    for (int Index = 0; Index < 8; ++Index) {
        const int Descriptor = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_port = htons(Full.Port);
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(Descriptor, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
        Waiting.push_back(Descriptor);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    RemoteSession Session;
    std::string Error;
    const auto Started = std::chrono::steady_clock::now();
    EXPECT_FALSE(Session.Open(sftp_test::Connection(Sandbox.User(), Full.Port, true), Error));
    const double Elapsed = Seconds(Started);
    EXPECT_EQ(Error, "Could not connect to 127.0.0.1:" + std::to_string(Full.Port));
    EXPECT_GE(Elapsed, 9.0);
    EXPECT_LT(Elapsed, 60.0);
    for (const int Descriptor : Waiting)
        ::close(Descriptor);
}

TEST_F(session, ABlockedRequestFailsAfterThirtySecondsWithTheLibrarysTimeOut)
{
    RemoteSession Session;
    std::string Error;
    ASSERT_TRUE(Session.Open(Stored(), Error)) << Error;
    const std::vector<pid_t> Processes = Sshd.SessionProcesses();
    ASSERT_FALSE(Processes.empty());
    for (const pid_t Process : Processes)
        ::kill(Process, SIGSTOP);
    LIBSSH2_SFTP_ATTRIBUTES Attributes{};
    const auto Started = std::chrono::steady_clock::now();
    const bool bStat = Session.Stat(Sshd.LoginDirectory(), Attributes, Error);
    const double Elapsed = Seconds(Started);
    for (const pid_t Process : Processes)
        ::kill(Process, SIGCONT);
    EXPECT_FALSE(bStat);
    EXPECT_GE(Elapsed, 29.0);
    EXPECT_LT(Elapsed, 90.0);
    EXPECT_EQ(Error.rfind("Could not inspect remote path '" + Sshd.LoginDirectory() + "': ", 0), 0u) << Error;
    EXPECT_TRUE(std::regex_search(Error, std::regex(R"(\(libssh2 error -9\)$)"))) << Error;
}
