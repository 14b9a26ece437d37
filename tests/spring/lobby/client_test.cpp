// The lobby client against the scripted lobby server: events in order, lines reassembled
// from CRLF endings, split segments and single bytes, refused and closed connections, an
// overlong line, lines that would carry a second command, a prompt disconnect, and signals
// during the connect wait.
#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "fake_lobby_server.h"
#include "spring/lobbyclient.h"
#include "temp_dir.h"

namespace {

using springlobby::LobbyClient;
using Kind = LobbyClient::EventType;
using Step = tarvik_test::FakeLobbyServer::Step;

// Events until Done says so or Patience has passed.
template <typename Until>
std::vector<LobbyClient::Event> ClientTestCollect(LobbyClient& Client, Until Done,
                                                  std::chrono::seconds Patience = std::chrono::seconds(10))
{
    // Gathers what arrives from this call on; events handed out by an earlier PollEvents are not
    // seen again. Done gets the whole list each round, not just the newest events, and the list
    // may still be empty, which is why conditions that look at back() test for that first. Events
    // that came in the same poll after the awaited one are returned too.
    std::vector<LobbyClient::Event> All;
    const auto Deadline = std::chrono::steady_clock::now() + Patience;
    while (std::chrono::steady_clock::now() < Deadline) {
        for (LobbyClient::Event& E : Client.PollEvents())
            All.push_back(std::move(E));
        if (Done(All))
            return All;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Records a failure but does not stop the test. The caller gets the partial list, so tests
    // that index into it assert its size before they do.
    ADD_FAILURE() << "the awaited events did not come";
    return All;
}

// The returned condition holds copies of Type and Text, because it is used after this function has
// returned. It compares the full text, so a line that merely starts with Text does not match.
auto ClientTestHas(Kind Type, const std::string& Text)
{
    return [=](const std::vector<LobbyClient::Event>& All) {
        for (const LobbyClient::Event& E : All)
            if (E.Type == Type && E.Text == Text)
                return true;
        return false;
    };
}

// Picks one kind and keeps the order of arrival, so a comparison with a list checks content, count
// and order together.
std::vector<std::string> ClientTestLines(const std::vector<LobbyClient::Event>& All, Kind Type)
{
    std::vector<std::string> Lines;
    for (const LobbyClient::Event& E : All)
        if (E.Type == Type)
            Lines.push_back(E.Text);
    return Lines;
}

// A loopback listener whose accept queue is full: the kernel drops every further SYN, so a
// connect to it waits until MakeRoom takes the queued connection (the next SYN it resends
// then gets through).
struct FullListener
{
    // The address is zeroed, so the port is 0 and the kernel picks a free one, which getsockname
    // then reads back. Linux lets a backlog of 0 hold one finished connection, and Queued takes
    // that place; its connect returns although nobody has accepted, as the kernel completes the
    // handshake. The checks are EXPECT because ASSERT cannot be used in a constructor.
    FullListener()
    {
        Listening = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof Address;
        EXPECT_EQ(bind(Listening, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
        EXPECT_EQ(listen(Listening, 0), 0);
        EXPECT_EQ(getsockname(Listening, reinterpret_cast<sockaddr*>(&Address), &Size), 0);
        Port = ntohs(Address.sin_port);
        Queued = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        EXPECT_EQ(connect(Queued, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    }
    ~FullListener()
    {
        close(Queued);
        close(Listening);
    }
    // Returns at once because Queued is waiting to be accepted. The accepted end is closed
    // straight away, as just the free place matters. A second call would block until another
    // connection had come in.
    void MakeRoom() const { close(accept4(Listening, nullptr, nullptr, SOCK_CLOEXEC)); }

    int Listening = -1;
    int Queued = -1;
    int Port = 0;
};

// Linux lists a process's threads as directories named by thread id. The client does not tell its
// worker's id, so the signal test compares two of these sets to find it.
std::set<pid_t> ThreadIds()
{
    std::set<pid_t> Ids;
    for (const auto& Entry : std::filesystem::directory_iterator("/proc/self/task"))
        Ids.insert(static_cast<pid_t>(std::stol(Entry.path().filename().string())));
    return Ids;
}

// Atomic because the handler raises it on the worker's thread while the test's thread reads it.
std::atomic<int> gSignalsTaken{0};
// Does nothing but count, as a handler may interrupt the worker at any point and must not lock or
// allocate.
void CountSignal(int)
{
    ++gSignalsTaken;
}

class proto_client : public ::testing::Test
{
protected:
    void StartScript(const std::vector<Step>& Script, tarvik_test::FakeLobbyServer::Options Behaviour = {})
    {
        std::string Error;
        ASSERT_TRUE(Server.Start(Script, Behaviour, &Error)) << Error;
    }
    // Finish gives the script's result and, if it failed, the reason, which becomes the message of
    // the check.
    void ExpectScriptPassed()
    {
        std::string Failure;
        EXPECT_TRUE(Server.Finish(&Failure)) << Failure;
    }
    tarvik_test::FakeLobbyServer Server;
};

} // namespace

// Each command is sent only after the awaited server line has come. That fixes the place of the
// LineSent events among the received lines; sending earlier would make the order a matter of
// timing.
TEST_F(proto_client, EventsArriveInOrder)
{
    std::vector<Step> Script;
    std::string Error;
    ASSERT_TRUE(tarvik_test::FakeLobbyServer::ParseTranscript(
        tarvik_test::ReadFile(tarvik_test::SourcePath("tests/data/lobby/login.txt")), Script, &Error))
        << Error;
    StartScript(Script);
    LobbyClient Client;
    Client.Connect("127.0.0.1", Server.Port());
    auto Events = ClientTestCollect(Client, ClientTestHas(Kind::LineReceived, "TASSERVER 0.38-33-ga5f3b28 * 8201 0"));
    EXPECT_TRUE(Client.Connected);
    Client.SendCommand("LOGIN alice X03MO1qnZdYdgyfeuILPmQ== 0 * Vantrel 1.0\t0\tsp");
    auto More = ClientTestCollect(Client, ClientTestHas(Kind::LineReceived, "MOTD Welcome to the test server"));
    Client.SendCommand("JOIN main");
    auto Last = ClientTestCollect(Client, ClientTestHas(Kind::LineReceived, "CLIENTS main alice bob"));
    // The three lists follow one another without a gap, since each collection starts where the
    // previous one stopped polling. Joined, they are the full sequence up to the last awaited
    // line, and an extra event in between would fail the comparison.
    Events.insert(Events.end(), More.begin(), More.end());
    Events.insert(Events.end(), Last.begin(), Last.end());
    ExpectScriptPassed();
    const std::vector<std::pair<Kind, std::string>> Expected = {
        {Kind::Connected, "127.0.0.1:" + std::to_string(Server.Port())},
        {Kind::LineReceived, "TASSERVER 0.38-33-ga5f3b28 * 8201 0"},
        {Kind::LineSent, "LOGIN alice X03MO1qnZdYdgyfeuILPmQ== 0 * Vantrel 1.0\t0\tsp"},
        {Kind::LineReceived, "ACCEPTED alice"},
        {Kind::LineReceived, "MOTD Welcome to the test server"},
        {Kind::LineSent, "JOIN main"},
        {Kind::LineReceived, "JOIN main"},
        {Kind::LineReceived, "CLIENTS main alice bob"},
    };
    std::vector<std::pair<Kind, std::string>> Seen;
    for (const LobbyClient::Event& E : Events)
        Seen.emplace_back(E.Type, E.Text);
    EXPECT_EQ(Seen, Expected);
}

TEST_F(proto_client, LinesReassembleFromAnyFraming)
{
    // Whole writes with both line ends, then byte by byte (short lines, so it stays quick).
    const std::vector<std::string> Long = {"TASSERVER 0.38 * 8201 0", "SAID main bob a  b\tc", "", "é ünïcode",
                                           std::string(70000, 'q'), "END"};
    // Has an empty line as well, so the byte-by-byte runs also meet two line ends in a row, where
    // CRLF gives "\r\n\r\n".
    const std::vector<std::string> Short = {"ADDUSER bob DE 0 1234", "", "END"};
    // The long list covers blanks and a tab inside a line, an empty line, non-ASCII bytes and a
    // line of 70,000 characters, more than one IPv4 packet can carry, so it has to be put together
    // from several.
    const struct
    {
        bool bCrLf;
        bool bByteByByte;
        const std::vector<std::string>* Lines;
    } Framings[] = {{false, false, &Long}, {true, false, &Long}, {false, true, &Short}, {true, true, &Short}};
    for (const auto& Framing : Framings) {
        tarvik_test::FakeLobbyServer Local;
        std::vector<Step> Script;
        for (const std::string& Line : *Framing.Lines)
            Script.push_back({Step::Kind::Send, Line, 0});
        std::string Error;
        ASSERT_TRUE(Local.Start(Script, {Framing.bCrLf, Framing.bByteByByte}, &Error)) << Error;
        LobbyClient Client;
        Client.Connect("127.0.0.1", Local.Port());
        // "END" is the last line of both lists, so once it is here the lines before it have
        // arrived too, and the comparison below can ask for exact equality, empty lines included.
        const auto Events = ClientTestCollect(Client, ClientTestHas(Kind::LineReceived, "END"));
        EXPECT_EQ(ClientTestLines(Events, Kind::LineReceived), *Framing.Lines) << Framing.bCrLf << Framing.bByteByByte;
        Client.Disconnect();
        EXPECT_TRUE(Local.Finish());
    }
}

TEST_F(proto_client, ARefusedPortGivesAnErrorAndADisconnect)
{
    // A port that was free a moment ago and has no listener now.
    const int Probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Size = sizeof Address;
    // Port 0 makes the kernel choose a free port. The socket never listens and is closed before
    // the client tries, so the connect is answered with a refusal instead of waiting for a
    // time-out.
    ASSERT_EQ(bind(Probe, reinterpret_cast<sockaddr*>(&Address), sizeof Address), 0);
    ASSERT_EQ(getsockname(Probe, reinterpret_cast<sockaddr*>(&Address), &Size), 0);
    close(Probe);
    LobbyClient Client;
    Client.Connect("127.0.0.1", ntohs(Address.sin_port));
    const auto Events = ClientTestCollect(Client, [](const auto& All) {
        return !All.empty() && All.back().Type == Kind::Disconnected;
    });
    // Exactly two events, the error and then the disconnect: a connection that was never made
    // gives no Connected event.
    ASSERT_EQ(Events.size(), 2u);
    EXPECT_EQ(Events[0].Type, Kind::Error);
    EXPECT_NE(Events[0].Text.find("Connection refused"), std::string::npos) << Events[0].Text;
    EXPECT_FALSE(Client.Connected);
    // Sending without a connection says so.
    Client.Disconnect();
    Client.SendCommand("PING");
    // Polled without any waiting, so the error has to be in the queue by the time SendCommand
    // returns.
    const auto After = Client.PollEvents();
    ASSERT_EQ(After.size(), 1u);
    EXPECT_EQ(After[0].Type, Kind::Error);
}

TEST_F(proto_client, AServerCloseGivesOneDisconnected)
{
    StartScript({{Step::Kind::Send, "TASSERVER 0.38 * 8201 0", 0}, {Step::Kind::Close, "", 0}});
    LobbyClient Client;
    Client.Connect("127.0.0.1", Server.Port());
    auto Events = ClientTestCollect(Client, [&](const auto& All) {
        return !All.empty() && All.back().Type == Kind::Disconnected;
    });
    // The event came before the flag fell; nothing follows once the worker has ended.
    EXPECT_FALSE(Client.Connected);
    // Ending the worker first makes the next poll final. If Disconnect added a Disconnected event
    // of its own, the count of three below would become four.
    Client.Disconnect();
    for (LobbyClient::Event& E : Client.PollEvents())
        Events.push_back(std::move(E));
    ExpectScriptPassed();
    ASSERT_EQ(Events.size(), 3u);
    EXPECT_EQ(Events[0].Type, Kind::Connected);
    EXPECT_EQ(Events[1].Text, "TASSERVER 0.38 * 8201 0");
    EXPECT_EQ(Events[2].Type, Kind::Disconnected);
    EXPECT_EQ(Events[2].Text, "connection closed by server");
}

TEST_F(proto_client, ALineOverOneMebibyteEndsTheConnection)
{
    // 2 << 20 is 2,097,152 characters, and with the 14 before them the line is about twice the
    // limit. The client may give up while the server is still writing, so how the script ended
    // says nothing here and is not checked.
    StartScript({{Step::Kind::Send, "SAID main bob " + std::string(2u << 20, 'x'), 0}});
    LobbyClient Client;
    Client.Connect("127.0.0.1", Server.Port());
    const auto Events = ClientTestCollect(Client, [](const auto& All) {
        return !All.empty() && All.back().Type == Kind::Disconnected;
    });
    ASSERT_EQ(Events.size(), 3u);
    EXPECT_EQ(Events[1].Type, Kind::Error);
    EXPECT_EQ(Events[2].Text, "line too long");
    EXPECT_FALSE(Client.Connected);
    // The part read before the limit was reached must not be handed out as if it were a line.
    EXPECT_TRUE(ClientTestLines(Events, Kind::LineReceived).empty());
}

TEST_F(proto_client, LinesWithLineBreaksOrNulNeverReachTheWire)
{
    StartScript({{Step::Kind::Send, "TASSERVER 0.38 * 8201 0", 0}, {Step::Kind::Expect, "SAY main after", 0}});
    LobbyClient Client;
    Client.Connect("127.0.0.1", Server.Port());
    ClientTestCollect(Client, ClientTestHas(Kind::LineReceived, "TASSERVER 0.38 * 8201 0"));
    // The last text needs its length of 12, ten characters, the NUL and "b". Built from the
    // literal alone it would end at the NUL and become the valid command "SAY main a".
    for (const std::string& Bad : {std::string("SAY main a\r\nJOIN secret"), std::string("SAY main a\nb"),
                                   std::string("SAY main a\rb"), std::string("SAY main a\0b", 12)})
        Client.SendCommand(Bad);
    // A good line after the bad ones shows that refusing them leaves the connection usable. It
    // also marks the end: had part of a bad line been sent, the server would have received that
    // before this one.
    Client.SendCommand("SAY main after");
    const auto Events = ClientTestCollect(Client, ClientTestHas(Kind::LineSent, "SAY main after"));
    ExpectScriptPassed();
    // One error for each of the four refused texts, and no LineSent event for them.
    EXPECT_EQ(ClientTestLines(Events, Kind::Error).size(), 4u);
    EXPECT_EQ(ClientTestLines(Events, Kind::LineSent), std::vector<std::string>{"SAY main after"});
    EXPECT_EQ(Server.ClientLines(), std::vector<std::string>{"SAY main after"});
}

TEST_F(proto_client, DisconnectJoinsTheWorkerAndConnectReplacesTheConnection)
{
    // The Accept step lets the same script take a second connection, so the line after it can
    // reach the client over the new one only.
    StartScript({{Step::Kind::Send, "TASSERVER 0.38 * 8201 0", 0}, {Step::Kind::Accept, "", 0},
                 {Step::Kind::Send, "TASSERVER second", 0}});
    LobbyClient Client;
    Client.Connect("127.0.0.1", Server.Port());
    ClientTestCollect(Client, ClientTestHas(Kind::LineReceived, "TASSERVER 0.38 * 8201 0"));
    // A second Connect closes the first connection before it opens the next.
    Client.Connect("127.0.0.1", Server.Port());
    const auto Events = ClientTestCollect(Client, ClientTestHas(Kind::LineReceived, "TASSERVER second"));
    EXPECT_TRUE(Client.Connected);
    // Replacing a connection is the caller's own wish and is not reported as a disconnect.
    EXPECT_EQ(ClientTestLines(Events, Kind::Disconnected), std::vector<std::string>{});
    Client.Disconnect();
    EXPECT_FALSE(Client.Connected);
    // The same holds for a plain Disconnect: the flag is down when it returns and there is nothing
    // left to poll.
    EXPECT_TRUE(Client.PollEvents().empty());
    ExpectScriptPassed();
}

// Signals sent to the connecting worker while it waits on a connect that the listener holds
// back: the wait goes on (the connect succeeds once the listener makes room), and a connect
// that never gets through still ends at the time-out.
TEST_F(proto_client, ASignalDuringTheConnectWaitLeavesItWaiting)
{
    // Zeroed, so sa_flags lacks SA_RESTART and a wait the signal interrupts can come back with
    // EINTR, which is the case under test. The handler holds for the whole process, so the old one
    // is saved and put back at the end.
    struct sigaction Counting{}, Saved{};
    Counting.sa_handler = CountSignal;
    sigemptyset(&Counting.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &Counting, &Saved), 0);
    const struct
    {
        const char* What;
        bool bMakeRoom;
        Kind Ends;
        const char* Error; // in the Error event before the end, if any
    } Cases[] = {
        {"room made after the signals", true, Kind::Connected, nullptr},
        {"no room ever", false, Kind::Disconnected, "Connection timed out"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.What);
        FullListener Server;
        // Must be taken before Connect starts the worker; the id missing from this set is then the
        // worker's. The loop below repeats because the new thread may not be listed at once.
        const std::set<pid_t> Before = ThreadIds();
        LobbyClient Client;
        Client.Connect("127.0.0.1", Server.Port);
        pid_t Worker = 0;
        while (Worker == 0)
            for (const pid_t Id : ThreadIds())
                if (!Before.count(Id))
                    Worker = Id;
        // The worker spends its time in the connect wait: of several signals, the later ones
        // find it there.
        gSignalsTaken = 0;
        // One signal at a time: pending signals of the same number merge, so five sent in a burst
        // could reach the handler as one. tgkill aims at the worker itself, where a signal to the
        // process could be taken by the test's own thread.
        for (int Sent = 1; Sent <= 5; ++Sent) {
            if (syscall(SYS_tgkill, getpid(), Worker, SIGUSR1) != 0)
                break; // the worker gave up: its events say why
            // Signal 0 sends nothing and just asks whether the thread still exists, so this wait
            // also ends when the worker has gone without taking the signal.
            while (gSignalsTaken < Sent && syscall(SYS_tgkill, getpid(), Worker, 0) == 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            // Gives the worker time to return to its wait, so that the next signal interrupts the
            // wait again.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (Case.bMakeRoom)
            Server.MakeRoom();
        // Either outcome ends the collection, so a wrong one shows in the check below instead of
        // using up the 30 s. The patience is longer than usual because the kernel resends a
        // dropped SYN at growing intervals, and the other case runs to the client's time-out.
        const auto Events = ClientTestCollect(
            Client,
            [](const auto& All) {
                return !All.empty() && (All.back().Type == Kind::Connected || All.back().Type == Kind::Disconnected);
            },
            std::chrono::seconds(30));
        ASSERT_FALSE(Events.empty());
        EXPECT_EQ(Events.back().Type, Case.Ends);
        if (Case.Ends == Kind::Connected) {
            // A single event means that the five signals caused no error on the way to the
            // connection.
            EXPECT_EQ(Events.size(), 1u) << Events.front().Text;
            EXPECT_EQ(Events.back().Text, "127.0.0.1:" + std::to_string(Server.Port));
        } else {
            ASSERT_EQ(Events.size(), 2u);
            EXPECT_EQ(Events[0].Type, Kind::Error);
            EXPECT_NE(Events[0].Text.find(Case.Error), std::string::npos) << Events[0].Text;
        }
        // Ends this case's worker before the next round takes its set of thread ids.
        Client.Disconnect();
    }
    sigaction(SIGUSR1, &Saved, nullptr);
}
