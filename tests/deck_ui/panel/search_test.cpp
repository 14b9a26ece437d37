// The radio station search over loopback servers only (TARVIK_RADIO_BROWSER_MIRRORS points
// at them): the query encoding, curl and wget from Debian, no client at all, a recording fake
// curl that shows the query arrives as one encoded argument and runs nothing, a URL in the
// field, one search at a time, a panel destroyed while its search waits, and an answer that
// never ends.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/job_system.h"
#include "deck_panel_core.h"
#include "deck_ui/gldeckpanel_radio_search.h"
#include "http_file_server.h"
#include "widgets/glbutton.h"
#include "widgets/gltextinput.h"

namespace {

namespace fs = std::filesystem;
using deck_panel_test::DeckCoreTest;

// Answers every connection after Release() with Body, or, Endless, with data without end.
class SearchLoopbackServer
{
public:
    // Address is value-initialised, so its port is 0 and the kernel picks a free one at bind().
    // That is why getsockname() has to read the address back before Port can be set.
    explicit SearchLoopbackServer(bool bEndless) : bEndless(bEndless)
    {
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Length = sizeof(Address);
        ::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof(Address));
        ::listen(Listener, 8);
        ::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Length);
        Port = ntohs(Address.sin_port);
        // Started last: Serve() uses Listener from the moment the thread runs, so the socket has
        // to be listening by then.
        Worker = std::thread([this] { Serve(); });
    }
    // The order matters. bReleased ends the wait for Release(), bDone ends the endless send and
    // the accept loop, and shutdown() wakes a thread blocked in accept4(). The socket is closed
    // only after the join, so the thread cannot meet a reused descriptor number.
    ~SearchLoopbackServer()
    {
        bReleased = true;
        bDone = true;
        ::shutdown(Listener, SHUT_RDWR);
        Worker.join();
        ::close(Listener);
    }
    std::string Url() const { return "http://127.0.0.1:" + std::to_string(Port); }
    void Release() { bReleased = true; }
    int Accepted() const { return Connections.load(); }

private:
    // Handles one connection at a time. While one is held back, later ones wait in the listen
    // queue. bReleased is never set back, so after Release() connections are answered without a
    // wait.
    void Serve()
    {
        while (!bDone) {
            const int Client = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (Client < 0)
                return;
            // Counted before the wait below, so a test that sees Accepted() reach 1 knows a search
            // has connected and is not yet answered.
            ++Connections;
            char Request[4096];
            (void)::recv(Client, Request, sizeof(Request), 0);
            while (!bReleased)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            // No Content-Length is sent, so under HTTP/1.0 the body lasts until the connection
            // closes. The endless case depends on this: the client has no length that would tell
            // it to stop.
            const std::string Head = "HTTP/1.0 200 OK\r\nContent-Type: application/json\r\n\r\n";
            (void)::send(Client, Head.data(), Head.size(), MSG_NOSIGNAL);
            if (bEndless) {
                const std::string Chunk(65536, ' ');
                // Ends when the client hangs up, because MSG_NOSIGNAL makes send() return an error
                // instead of raising SIGPIPE, which would end the test program.
                while (!bDone && ::send(Client, Chunk.data(), Chunk.size(), MSG_NOSIGNAL) > 0) {
                }
            } else {
                const std::string Body = R"([{"name":"Late","url":"http://late.test/"}])";
                (void)::send(Client, Body.data(), Body.size(), MSG_NOSIGNAL);
            }
            ::close(Client);
        }
    }

    bool bEndless = false;
    int Listener = -1;
    int Port = 0;
    std::atomic<bool> bReleased{false};
    std::atomic<bool> bDone{false};
    std::atomic<int> Connections{0};
    std::thread Worker;
};

class search : public DeckCoreTest
{
protected:
    void SetUp() override
    {
        DeckCoreTest::SetUp();
        ASSERT_TRUE(Jobs.Start());
        Root.pJobSystem = &Jobs;
    }
    // Stop() comes after the base teardown, and the queue is pumped once more after it, so
    // hand-backs queued by the last jobs can still run while the fixture's members exist.
    void TearDown() override
    {
        DeckCoreTest::TearDown();
        Jobs.Stop();
        Jobs.RunMainThreadCallbacks();
    }
    // The deck starts with one known station, selected at index 0. Tests count from there: two
    // stations added make three, and the first new one has index 1.
    DIDuroPanel& MakeDeck()
    {
        DIDuroPanel& Deck = MakePanel();
        Deck.SignalStatusChanged.connect([this](std::string Text) { Status.push_back(Text); });
        Deck.RadioStore.Stations = {{"Kept", "http://kept.test/", "", "", false, ""}};
        Deck.SelectedRadioStationIndex = 0;
        Deck.SetRadioMode(true);
        return Deck;
    }
    // Finds Text and pumps the main thread until the search has handed back.
    void Find(DIDuroPanel& Deck, const std::string& Text)
    {
        Deck.pRadioUrlInput->Text = Text;
        Deck.SearchRadioStationsFromInput();
        // The hand-back that clears bRadioSearchRunning runs inside RunMainThreadCallbacks(), so
        // waiting without pumping would never end the search. The limit is 6000 rounds of 5 ms,
        // about 30 seconds.
        for (int i = 0; i < 6000 && Deck.bRadioSearchRunning; ++i) {
            Jobs.RunMainThreadCallbacks();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        // A failed ASSERT leaves only this helper; the calling test goes on with its own checks.
        ASSERT_FALSE(Deck.bRadioSearchRunning) << Text;
    }
    // A mirror serving Answer at /json/stations/search.
    std::unique_ptr<tarvik_test::HttpFileServer> Mirror(const std::string& Name, const std::string& Answer)
    {
        // The URL path becomes a path below Folder. The query string is not part of the file name,
        // so the name query and the tag query both get the same Answer.
        const fs::path Folder = Dir / Name;
        fs::create_directories(Folder / "json/stations");
        tarvik_test::WriteFile((Folder / "json/stations/search").string(), Answer);
        auto Server = std::make_unique<tarvik_test::HttpFileServer>(Folder.string());
        EXPECT_EQ(Server->Error(), "");
        return Server;
    }
    std::string LastStatus() const { return Status.empty() ? std::string() : Status.back(); }

    JobSystem Jobs{2};
    std::vector<std::string> Status;
};

// Six entries, two usable. The first gives url_resolved, which wins over url. The second has no
// name. The ftp address, the entry without a URL and the bare 7 are skipped, and the last repeats
// the first one's stream under another name.
const char* const kTwoStations = R"([{"name":"Rock One","url_resolved":"http://one.test/live","url":"http://ignored/",
 "tags":"rock","homepage":"http://one.test/"},{"name":"","url":"https://two.test/mp3"},
 {"name":"Ftp","url":"ftp://x/"},{"name":"None"},7,{"name":"Rock One again","url":"http://one.test/live"}])";

TEST_F(search, QueryEncoding)
{
    // Letters, digits and - . _ ~ pass unchanged; other bytes become % and two uppercase hex
    // digits. Encoding goes byte by byte, so the two UTF-8 bytes C3 BC give %C3%BC, and a space
    // gives %20, not a plus sign.
    const std::pair<const char*, const char*> Cases[] = {
        {"rock & roll", "rock%20%26%20roll"}, {"AbC-._~9", "AbC-._~9"}, {"\xC3\xBC", "%C3%BC"}, {"a'b$(x)", "a%27b%24%28x%29"}};
    for (const auto& [In, Out] : Cases)
        EXPECT_EQ(gldeckpanel_detail::UrlEncodeQuery(In), Out) << In;
}

TEST_F(search, CurlAddsNewStationsFromTheFirstMirrorWithAny)
{
    // A well-formed answer whose only station is unusable. The search must treat this mirror as
    // having nothing and go on to the next.
    const auto Empty = Mirror("a", R"([{"name":"Ftp only","url":"ftp://x/"}])");
    const auto Good = Mirror("b", kTwoStations);
    // The blank entry between the commas must be skipped and not be asked as a mirror.
    tarvik_test::ScopedEnv Mirrors{"TARVIK_RADIO_BROWSER_MIRRORS", Empty->BaseUrl() + ", ," + Good->BaseUrl()};
    DIDuroPanel& Deck = MakeDeck();

    Find(Deck, "rock & roll");
    // A search says two lines, one at the start and one at the end, so the start line is second
    // from the back. at() throws if fewer than two lines were recorded.
    EXPECT_EQ(Status.at(Status.size() - 2), "Searching Radio Browser for: rock & roll");
    EXPECT_EQ(LastStatus(), "Added 2 radio streams for: rock & roll");
    ASSERT_EQ(Deck.RadioStore.Stations.size(), 3u);
    EXPECT_EQ(Deck.RadioStore.Stations[1].Url, "http://one.test/live");
    EXPECT_EQ(Deck.RadioStore.Stations[1].Genre, "rock");
    EXPECT_EQ(Deck.RadioStore.Stations[2].Name, "https://two.test/mp3") << "no name: the URL";
    // The selection moves from the kept station at 0 to the first of the added ones.
    EXPECT_EQ(Deck.SelectedRadioStationIndex, 1);
    EXPECT_EQ(Deck.pRadioFindButton->sText, "Find");
    // A second store reads the file back, which shows that the additions reached the disk and not
    // just the deck's memory.
    DIDuroRadioStationStore Saved;
    Saved.Load(Deck.RuntimeRadioStationsFile(), nullptr);
    EXPECT_EQ(Saved.Stations.size(), 3u);
    // The empty mirror was asked both queries, encoded, before the next one.
    const auto Asked = Empty->Requests();
    // Searching by name comes first and by tag second, and the next mirror is reached only after
    // both found nothing. The & of the query arrives as %26; left plain it would end the name
    // parameter.
    ASSERT_EQ(Asked.size(), 2u);
    EXPECT_NE(Asked[0].find("search?name=rock%20%26%20roll&hidebroken=true&order=clickcount&reverse=true&limit=40"),
              std::string::npos)
        << Asked[0];
    EXPECT_NE(Asked[1].find("search?tag=rock%20%26%20roll"), std::string::npos) << Asked[1];

    // The same streams come back, but their URLs are in the list already. Nothing is added, and
    // the message differs from the one for a search without usable streams.
    Find(Deck, "rock & roll");
    EXPECT_EQ(LastStatus(), "Radio search found only stations already in the list.");
    EXPECT_EQ(Deck.RadioStore.Stations.size(), 3u);
}

TEST_F(search, WgetFallbackAndNoClient)
{
    const auto Good = Mirror("w", kTwoStations);
    tarvik_test::ScopedEnv Mirrors{"TARVIK_RADIO_BROWSER_MIRRORS", Good->BaseUrl()};
    // PATH is narrowed to a folder holding nothing but a link to wget, so curl cannot be found and
    // the fallback has to do the work.
    fs::create_directories(Dir / "bin");
    fs::create_symlink("/usr/bin/wget", Dir / "bin/wget");
    DIDuroPanel& Deck = MakeDeck();
    {
        tarvik_test::ScopedEnv Path{"PATH", Dir / "bin"};
        Find(Deck, "jazz");
    }
    EXPECT_EQ(LastStatus(), "Added 2 radio streams for: jazz");
    {
        // With no client to run, the search must still hand back, or Find() would fail on its time
        // limit. It ends with the same message as an answer without streams.
        tarvik_test::ScopedEnv Path{"PATH", std::string()};
        Find(Deck, "blues");
    }
    EXPECT_EQ(LastStatus(), "Radio Browser search returned no usable streams.");
}

TEST_F(search, QueryReachesTheClientAsOneEncodedArgumentAndRunsNothing)
{
    fs::create_directories(Dir / "fake");
    const std::string Log = Dir / "argv.log";
    // The script logs one argument per line and prints an empty JSON array. That is a valid answer
    // without stations, so the tag query follows the name query and the script runs twice.
    tarvik_test::WriteFile(Dir / "fake/curl", "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + Log +
                                                  "'; done\necho '[]'\n");
    fs::permissions(Dir / "fake/curl", fs::perms::owner_all);
    tarvik_test::ScopedEnv Mirrors{"TARVIK_RADIO_BROWSER_MIRRORS", std::string("http://127.0.0.1:9")};
    DIDuroPanel& Deck = MakeDeck();
    const std::string Marker = Dir / "x";
    {
        // The fake folder stands first, so its curl is found before an installed one. It makes no
        // connection, so the mirror address needs no server behind it.
        tarvik_test::ScopedEnv Path{"PATH", (Dir / "fake") + ":/usr/bin:/bin"};
        // The quote, $( ), the backticks and the line break would each mean something to a shell.
        // If one ever read the text, touch would create Marker.
        Find(Deck, "it's $(touch " + Marker + ") `touch " + Marker + "`\nnext");
    }
    EXPECT_FALSE(fs::exists(Marker));
    const std::string Args = tarvik_test::ReadFile(Log);
    const std::string Expected = "-fsSL\n--max-time\n15\n-A\nDIDuro/1.0\nhttp://127.0.0.1:9/json/stations/search?name="
                                 "it%27s%20%24%28touch%20";
    // rfind() with position 0 tests for a prefix: the log must begin with these arguments in this
    // order.
    EXPECT_EQ(Args.rfind(Expected, 0), 0u) << Args;
    // The arguments are -fsSL, --max-time, 15, -A, DIDuro/1.0 and the URL, so two runs give 12
    // lines. A line break left unencoded in the query would raise the count.
    EXPECT_EQ(std::count(Args.begin(), Args.end(), '\n'), 12) << "two runs of six arguments";
    EXPECT_EQ(LastStatus(), "Radio Browser search returned no usable streams.");
}

TEST_F(search, UrlIsAddedAndOneSearchRunsAtATime)
{
    SearchLoopbackServer Slow(false);
    tarvik_test::ScopedEnv Mirrors{"TARVIK_RADIO_BROWSER_MIRRORS", Slow.Url()};
    DIDuroPanel& Deck = MakeDeck();
    // Text that is a URL skips the search: it is trimmed and added as a station at once. The
    // server is never asked, and bRadioSearchRunning does not get in the way of the next call.
    Deck.pRadioUrlInput->Text = "  https://direct.test/stream ";
    Deck.SearchRadioStationsFromInput();
    EXPECT_EQ(LastStatus(), "Added radio station.");
    Deck.pRadioUrlInput->Text = "   ";
    Deck.SearchRadioStationsFromInput();
    EXPECT_EQ(LastStatus(), "Enter a station name or genre to find.");

    Deck.pRadioUrlInput->Text = "slow";
    Deck.SearchRadioStationsFromInput();
    EXPECT_EQ(Deck.pRadioFindButton->sText, "...");
    // The server still holds its answer back, so the first search is surely running here. The
    // second call is refused and leaves the first to finish with its own result below.
    Deck.SearchRadioStationsFromInput();
    EXPECT_EQ(LastStatus(), "Radio search is already running.");
    Slow.Release();
    for (int i = 0; i < 6000 && Deck.bRadioSearchRunning; ++i) {
        Jobs.RunMainThreadCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(LastStatus(), "Added 1 radio streams for: slow");
}

TEST_F(search, PanelDestroyedWhileItsSearchWaitsDropsTheResult)
{
    SearchLoopbackServer Slow(false);
    tarvik_test::ScopedEnv Mirrors{"TARVIK_RADIO_BROWSER_MIRRORS", Slow.Url()};
    DIDuroPanel& Deck = MakeDeck();
    Deck.pRadioUrlInput->Text = "late";
    Deck.SearchRadioStationsFromInput();
    // Waits up to about 10 seconds for the connection. Destroying the panel earlier might hit a
    // job that has not started, which is a different case.
    for (int i = 0; i < 2000 && Slow.Accepted() == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(Slow.Accepted(), 1);
    const std::size_t Said = Status.size();
    Panel->Destroy();
    Panel.reset();
    // Drops whatever the panel said while it was being destroyed, so the last check counts only
    // lines that come after it is gone.
    Status.resize(Said);
    Slow.Release();
    // The job finishes and queues its hand-back, which must find the panel gone.
    std::size_t Ran = 0;
    // Release() is called first, as the job cannot finish without it. The loop ends at the first
    // pump that ran a callback; without Ran the test could pass before the hand-back had happened.
    for (int i = 0; i < 6000 && Ran == 0; ++i) {
        Ran = Jobs.RunMainThreadCallbacks();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_GE(Ran, 1u);
    EXPECT_EQ(Status.size(), Said) << "nothing reported by a panel that is gone";
}

TEST_F(search, AnswerThatNeverEndsIsCutAndFails)
{
    SearchLoopbackServer Endless(true);
    // Released in advance, so data flows from the first connection on and the search meets an
    // endless body, not a silent server.
    Endless.Release();
    tarvik_test::ScopedEnv Mirrors{"TARVIK_RADIO_BROWSER_MIRRORS", Endless.Url()};
    DIDuroPanel& Deck = MakeDeck();
    Find(Deck, "endless");
    EXPECT_EQ(LastStatus(), "Radio Browser search returned no usable streams.");
    // One connection for the name query and one for the tag query: giving up on the first must not
    // skip the second.
    EXPECT_EQ(Endless.Accepted(), 2) << "both queries were tried and given up";
}

} // namespace
