#pragma once
// A scripted Spring lobby server on 127.0.0.1 for the lobby's tests: it accepts connections
// one after another and runs a script of steps (send a line, expect a client line exactly or
// by a "*" pattern, expect nothing for a while, close, await the next connection), each step
// bounded by 5 s. It answers "PING" with "PONG" itself and records every client line. Lines
// may go out with CRLF endings or byte by byte. Transcripts write a script as text:
//   S: <line>    the server sends the line
//   C: <line>    the client must send this line next ("*" matches any run of bytes)
//   N: <ms>      the client sends nothing for that long
//   CLOSE        the server closes the connection
//   ACCEPT       the server waits for the next connection
// Blank lines and lines starting with "#" are skipped.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik_test {

class FakeLobbyServer
{
public:
    struct Step
    {
        enum class Kind
        {
            Send,
            Expect,
            ExpectNothing,
            Close,
            Accept,
        };
        Kind Type = Kind::Send;
        std::string Text;
        int Millis = 0;
    };

    struct Options
    {
        bool bCrLf = false;       // "\r\n" after every sent line
        bool bByteByByte = false; // every byte in a write of its own
    };

    FakeLobbyServer() = default;
    ~FakeLobbyServer();
    FakeLobbyServer(const FakeLobbyServer&) = delete;
    FakeLobbyServer& operator=(const FakeLobbyServer&) = delete;

    // Listens on a free port and runs Script on its own thread, starting with the first
    // connection. False with the reason when it cannot listen.
    bool Start(std::vector<Step> Script, Options Behaviour, std::string* Error = nullptr);
    bool Start(std::vector<Step> Script, std::string* Error = nullptr) { return Start(std::move(Script), Options(), Error); }
    int Port() const { return ListenPort; }
    // Waits for the script's end (each step is bounded); true when every step passed, else
    // false with the first failure.
    bool Finish(std::string* Failure = nullptr);
    // After the script: waits until the client has closed the connection the script left
    // open (at once when there is none).
    void WaitForClientClose();
    // Every line the clients sent, in order, "PING" included.
    std::vector<std::string> ClientLines() const;

    static bool ParseTranscript(const std::string& Text, std::vector<Step>& Script, std::string* Error);

private:
    void Run(std::vector<Step> Script, Options Behaviour);
    void RunScript(std::vector<Step> Script, Options Behaviour);
    bool AcceptNext(int& Connection);
    // The next client line within Millis; false on time-out or a closed connection.
    bool ReadLine(int Connection, int Millis, std::string& Line, bool bAnswerPing);

    int Listener = -1;
    int ListenPort = 0;
    std::atomic<bool> Stopping{false};
    std::thread Worker;
    mutable std::mutex Mutex;
    std::vector<std::string> Lines;
    std::string FirstFailure;
    std::string Pending; // bytes read past the last line
    bool bPeerClosed = false;
    int Connection = -1; // the worker's
    std::condition_variable ScriptEnded;
    bool bScriptDone = false;
    bool bServed = false; // the script's last connection is closed
};

} // namespace tarvik_test
