#include "spring/lobbyclient.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>
#include <system_error>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform/sdl_compat_keys.h"

namespace springlobby {
namespace {

constexpr int kLobbyConnectTimeoutMs = 10000;
constexpr int kLobbyPollMs = 200; // how late a keep-alive or a stop may be noticed
constexpr double kLobbyKeepAliveSeconds = 30.0;
constexpr std::size_t kLobbyMaxLineBytes = std::size_t(1) << 20;

double LobbyClockSeconds()
{
    return static_cast<double>(sdl_compat::SDL_GetTicks()) * 0.001;
}

std::string LobbyErrorText(int Error)
{
    return std::system_category().message(Error);
}

} // namespace

int PollThroughSignals(pollfd* Fds, unsigned long Count, int TimeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point Deadline = Clock::now() + std::chrono::milliseconds(std::max(TimeoutMs, 0));
    for (;;) {
        const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - Clock::now()).count();
        const int Ready = poll(Fds, static_cast<nfds_t>(Count), static_cast<int>(std::max<decltype(Left)>(Left, 0)));
        if (Ready >= 0 || errno != EINTR)
            return Ready;
    }
}

// What the main thread and one worker share.
struct LobbyClient::Session
{
    Session() : Wake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}
    ~Session()
    {
        if (Wake >= 0)
            close(Wake);
    }
    void Notify() const
    {
        const std::uint64_t One = 1;
        if (Wake >= 0) {
            ssize_t Ignored = write(Wake, &One, sizeof One);
            (void)Ignored;
        }
    }

    const int Wake;
    std::atomic<bool> Stop{false};
    std::mutex OutboxMutex;
    std::deque<std::string> Outbox;
};

LobbyClient::~LobbyClient()
{
    Disconnect();
}

void LobbyClient::Push(EventType Type, std::string Text)
{
    std::lock_guard<std::mutex> Lock(EventMutex);
    Events.push_back({Type, std::move(Text)});
}

void LobbyClient::Connect(const std::string& Host, int Port)
{
    Disconnect();
    LastReceiveSeconds = -1.0;
    Current = std::make_shared<Session>();
    Worker = std::thread(&LobbyClient::Run, this, Current, Host, Port);
}

void LobbyClient::Disconnect()
{
    if (Current) {
        Current->Stop = true;
        Current->Notify();
    }
    if (Worker.joinable())
        Worker.join();
    Current.reset();
    Connected = false;
}

void LobbyClient::SendCommand(const std::string& Line)
{
    if (Line.find_first_of(std::string("\r\n\0", 3)) != std::string::npos) {
        Push(EventType::Error, "command refused: a line may not hold CR, LF or NUL");
        return;
    }
    if (!Current) {
        Push(EventType::Error, "send failed: not connected");
        return;
    }
    bool bWasEmpty = false;
    {
        std::lock_guard<std::mutex> Lock(Current->OutboxMutex);
        bWasEmpty = Current->Outbox.empty();
        Current->Outbox.push_back(Line);
    }
    // The worker writes queued lines until the queue is empty, so only a line that finds it
    // empty needs to wake it: a burst of sends is one wake, not one system call each.
    if (bWasEmpty)
        Current->Notify();
}

std::vector<LobbyClient::Event> LobbyClient::PollEvents()
{
    std::lock_guard<std::mutex> Lock(EventMutex);
    std::vector<Event> Out;
    Out.swap(Events);
    return Out;
}

double LobbyClient::SecondsSinceLastReceive() const
{
    const double Last = LastReceiveSeconds.load();
    if (Last < 0.0)
        return std::numeric_limits<double>::infinity();
    return LobbyClockSeconds() - Last;
}

void LobbyClient::Run(std::shared_ptr<Session> Link, std::string Host, int Port)
{
    const std::string Where = Host + ":" + std::to_string(Port);
    const auto Fail = [&](const std::string& Reason) {
        Push(EventType::Error, "connect failed: " + Where + ": " + Reason);
        Push(EventType::Disconnected, "connection failed");
    };

    addrinfo Hints{};
    Hints.ai_family = AF_UNSPEC;
    Hints.ai_socktype = SOCK_STREAM;
    addrinfo* Found = nullptr;
    if (const int Code = getaddrinfo(Host.c_str(), std::to_string(Port).c_str(), &Hints, &Found); Code != 0) {
        Fail(gai_strerror(Code));
        return;
    }
    int Socket = -1;
    std::string Reason = "no address";
    for (addrinfo* Address = Found; Address && Socket < 0 && !Link->Stop; Address = Address->ai_next) {
        const int Candidate = socket(Address->ai_family, Address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                     Address->ai_protocol);
        if (Candidate < 0) {
            Reason = LobbyErrorText(errno);
            continue;
        }
        int Error = 0;
        if (connect(Candidate, Address->ai_addr, Address->ai_addrlen) != 0) {
            Error = errno;
            if (Error == EINPROGRESS) {
                pollfd Wait[2] = {{Candidate, POLLOUT, 0}, {Link->Wake, POLLIN, 0}};
                const int Ready = PollThroughSignals(Wait, 2, kLobbyConnectTimeoutMs);
                const int PollError = errno;
                socklen_t Size = sizeof Error;
                if (Ready == 0)
                    Error = ETIMEDOUT;
                else if (Ready < 0)
                    Error = PollError;
                else if (getsockopt(Candidate, SOL_SOCKET, SO_ERROR, &Error, &Size) != 0)
                    Error = errno;
                if (Ready > 0 && !(Wait[0].revents & (POLLOUT | POLLERR | POLLHUP)))
                    Error = ECANCELED; // woken by a stop
            }
        }
        if (Error == 0) {
            Socket = Candidate;
        } else {
            Reason = LobbyErrorText(Error);
            close(Candidate);
        }
    }
    freeaddrinfo(Found);
    if (Link->Stop) {
        if (Socket >= 0)
            close(Socket);
        return;
    }
    if (Socket < 0) {
        Fail(Reason);
        return;
    }

    Connected = true;
    Push(EventType::Connected, Where);
    double LastSend = LobbyClockSeconds();
    std::string Incoming;
    std::string Writing;     // the line being written, with its LF
    std::string WritingLine; // the same without it, for the event
    std::size_t Written = 0;
    // The next queued line becomes the one being written.
    const auto TakeNext = [&] {
        std::lock_guard<std::mutex> Lock(Link->OutboxMutex);
        if (Link->Outbox.empty())
            return;
        WritingLine = std::move(Link->Outbox.front());
        Link->Outbox.pop_front();
        Writing = WritingLine + "\n";
        Written = 0;
    };
    const auto Lost = [&](const std::string& Why) {
        Push(EventType::Disconnected, Why);
        Connected = false;
        close(Socket);
    };
    for (;;) {
        if (Link->Stop) {
            Connected = false;
            close(Socket);
            return;
        }
        std::uint64_t Drained = 0;
        while (read(Link->Wake, &Drained, sizeof Drained) > 0) {
        }
        if (Writing.empty())
            TakeNext();
        if (Writing.empty() && LobbyClockSeconds() - LastSend >= kLobbyKeepAliveSeconds) {
            WritingLine = "PING";
            Writing = "PING\n";
            Written = 0;
        }
        while (!Writing.empty()) {
            const ssize_t Sent = send(Socket, Writing.data() + Written, Writing.size() - Written, MSG_NOSIGNAL);
            if (Sent < 0) {
                if (errno == EINTR)
                    continue;
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    break;
                Lost("send failed: " + LobbyErrorText(errno));
                return;
            }
            Written += static_cast<std::size_t>(Sent);
            if (Written == Writing.size()) {
                LastSend = LobbyClockSeconds();
                Push(EventType::LineSent, std::move(WritingLine));
                Writing.clear();
                WritingLine.clear();
                TakeNext();
            }
        }

        pollfd Wait[2] = {{Socket, static_cast<short>(POLLIN | (Writing.empty() ? 0 : POLLOUT)), 0}, {Link->Wake, POLLIN, 0}};
        if (poll(Wait, 2, kLobbyPollMs) < 0 && errno != EINTR) {
            Lost("poll failed: " + LobbyErrorText(errno));
            return;
        }
        if (!(Wait[0].revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        char Buffer[16384];
        const ssize_t Got = recv(Socket, Buffer, sizeof Buffer, 0);
        if (Got == 0) {
            Lost("connection closed by server");
            return;
        }
        if (Got < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            Lost("receive failed: " + LobbyErrorText(errno));
            return;
        }
        Incoming.append(Buffer, static_cast<std::size_t>(Got));
        std::size_t Start = 0;
        for (std::size_t End; (End = Incoming.find('\n', Start)) != std::string::npos; Start = End + 1) {
            std::size_t Length = End - Start;
            if (Length > 0 && Incoming[Start + Length - 1] == '\r')
                --Length;
            LastReceiveSeconds = LobbyClockSeconds();
            Push(EventType::LineReceived, Incoming.substr(Start, Length));
        }
        Incoming.erase(0, Start);
        if (Incoming.size() > kLobbyMaxLineBytes) {
            Push(EventType::Error, "received line longer than 1 MiB; closing the connection");
            Lost("line too long");
            return;
        }
    }
}

} // namespace springlobby
