#pragma once
// A scripted internet radio station on the loopback interface: answers HTTP requests with
// the ICY headers (icy-name, icy-genre, icy-br, icy-url), honours "Icy-MetaData: 1" with
// icy-metaint and StreamTitle blocks that change as it plays, and streams MP3 bytes in a
// loop. On command it closes after a number of bytes, stalls, switches to garbage, refuses
// connections or redirects to another URL.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tarvik_test {

class IcyServer
{
public:
    enum class Mode
    {
        Normal,     // the station, without end
        CloseAfter, // closes the connection after AfterBytes bytes of audio
        Stall,      // stops sending after AfterBytes bytes, connection kept open
        Garbage,    // random bytes in place of audio after AfterBytes bytes
        Refuse,     // no listening socket: connections are refused
        Redirect,   // answers 302 with Location: RedirectTo
        Mute,       // reads the request and never answers
    };

    struct Script
    {
        Mode Behaviour = Mode::Normal;
        std::size_t AfterBytes = 0;
        // CloseAfter: refuse connections from then on, so that the client's own HTTP
        // reconnects give up too.
        bool RefuseAfterClose = false;
        std::string RedirectTo;
        std::string Name = "Tarvik Test Radio";
        std::string Genre = "Test Tones";
        std::string Bitrate = "128";
        std::string Url = "http://radio.example/";
        bool UpperCaseHeaders = false; // "ICY-NAME: ..." in place of "icy-name: ..."
        std::size_t MetaInt = 8192;
        // StreamTitle values in turn, one per TitleEveryBlocks metadata blocks; none: empty
        // metadata blocks.
        std::vector<std::string> Titles = {"First Song", "Second Song"};
        int TitleEveryBlocks = 8;
    };

    explicit IcyServer(std::vector<std::uint8_t> Audio);
    ~IcyServer();
    IcyServer(const IcyServer&) = delete;
    IcyServer& operator=(const IcyServer&) = delete;

    // Listens on 127.0.0.1 at a free port. False with the reason.
    bool Start(std::string* Error);
    void Stop();
    // Applies to connections accepted from now on; Refuse closes the listening socket, any
    // other mode opens it again on the same port.
    void SetScript(const Script& NewScript);

    int Port() const { return ListenPort; }
    std::string StreamUrl(const std::string& Path = "/stream") const;
    int Connections() const { return Accepted.load(); }
    // The request lines and headers of every connection, in order.
    std::vector<std::string> Requests();

private:
    bool Listen(std::string* Error);
    void CloseListener();
    void AcceptLoop(int Socket);
    void Serve(int Client, Script Current);

    std::vector<std::uint8_t> Audio;
    std::mutex Lock;
    Script Current;
    std::vector<std::string> Seen;
    std::thread AcceptThread;
    std::vector<std::thread> Threads; // one per connection
    std::vector<int> Clients;
    int ListenSocket = -1;
    int ListenPort = 0;
    std::atomic<bool> Stopping{false};
    std::atomic<int> Accepted{0};
};

} // namespace tarvik_test
