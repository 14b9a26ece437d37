#pragma once
// One lobby server connection: a worker thread per connection owns the socket and turns it
// into ordered events; the main thread queues lines and polls events, and no call of it
// blocks on the network. The worker says "PING" after 30 s without sending. Time is the
// lobby clock, SDL's tick count (sdl_compat::SDL_GetTicks) in seconds.

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pollfd;

namespace springlobby {

// poll() for TimeoutMs in all: a signal that interrupts it does not end the wait, which goes
// on for the time left. Returns what poll returns (0 once the time is up, -1 with errno for
// a failure other than a signal).
int PollThroughSignals(pollfd* Fds, unsigned long Count, int TimeoutMs);

class LobbyClient
{
public:
    enum class EventType : int
    {
        Connected = 0,
        Disconnected = 1,
        LineReceived = 2,
        LineSent = 3,
        Error = 4,
        Status = 5,
    };

    struct Event
    {
        EventType Type = EventType::Status;
        std::string Text; // the line (without its line end), or a message
    };

    LobbyClient() = default;
    // Disconnects.
    ~LobbyClient();
    LobbyClient(const LobbyClient&) = delete;
    LobbyClient& operator=(const LobbyClient&) = delete;

    // Closes any connection, then connects in the background (10 s at most).
    void Connect(const std::string& Host, int Port);
    // Closes the connection and joins its worker; no event follows.
    void Disconnect();
    // Queues one line; a line holding CR, LF or NUL is refused with an Error event and never
    // written, so a pasted text cannot smuggle in a second command.
    void SendCommand(const std::string& Line);
    // The queued events in order, removed.
    std::vector<Event> PollEvents();
    // Seconds on the lobby clock since the last received line; infinite before the first.
    double SecondsSinceLastReceive() const;

    // True while the socket is open. A lost connection queues Disconnected before this
    // turns false, so the event and a watchdog never both report one loss.
    std::atomic<bool> Connected{false};

private:
    struct Session;
    void Run(std::shared_ptr<Session> Link, std::string Host, int Port);
    void Push(EventType Type, std::string Text);

    std::mutex EventMutex;
    std::vector<Event> Events;
    std::shared_ptr<Session> Current;
    std::thread Worker;
    std::atomic<double> LastReceiveSeconds{-1.0};
};

} // namespace springlobby
