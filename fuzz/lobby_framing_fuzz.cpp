// A lobby server's bytes over a real loopback connection: whatever arrives (NUL, CR without
// LF, a last line without its end, any split across reads), the client reports exactly the
// lines that ended in LF, without LF and one trailing CR, in order, and then the loss of the
// connection. The first input byte sets how the server splits its writes.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "spring/lobbyclient.h"
#include "fuzz_check.h"

namespace {

using springlobby::LobbyClient;


// One listening socket on the loopback for the whole run.
int Listener(int& Port)
{
    static int Socket = -1;
    static int Bound = 0;
    if (Socket < 0) {
        Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Length = sizeof Address;
        if (Socket < 0 || ::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
            ::listen(Socket, 4) != 0 || ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
            std::abort();
        Bound = ntohs(Address.sin_port);
    }
    Port = Bound;
    return Socket;
}

std::vector<std::string> ExpectedLines(const std::string& Bytes)
{
    std::vector<std::string> Lines;
    std::size_t Start = 0;
    for (std::size_t End; (End = Bytes.find('\n', Start)) != std::string::npos; Start = End + 1) {
        std::size_t Length = End - Start;
        if (Length > 0 && Bytes[Start + Length - 1] == '\r')
            --Length;
        Lines.push_back(Bytes.substr(Start, Length));
    }
    return Lines;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* Data, std::size_t Size)
{
    if (Size == 0)
        return 0;
    const std::size_t Piece = (std::size_t(Data[0]) % 16 + 1) * 61;
    const std::string Bytes(reinterpret_cast<const char*>(Data + 1), Size - 1);
    int Port = 0;
    const int Listening = Listener(Port);

    LobbyClient Client;
    Client.Connect("127.0.0.1", Port);
    pollfd Wait{Listening, POLLIN, 0};
    FUZZ_CHECK(springlobby::PollThroughSignals(&Wait, 1, 30000) == 1);
    const int Peer = ::accept4(Listening, nullptr, nullptr, SOCK_CLOEXEC);
    FUZZ_CHECK(Peer >= 0);
    const int One = 1;
    ::setsockopt(Peer, IPPROTO_TCP, TCP_NODELAY, &One, sizeof One);
    for (std::size_t Sent = 0; Sent < Bytes.size();) {
        const std::size_t Count = std::min(Piece, Bytes.size() - Sent);
        const ssize_t Wrote = ::send(Peer, Bytes.data() + Sent, Count, MSG_NOSIGNAL);
        if (Wrote <= 0)
            break;
        Sent += std::size_t(Wrote);
    }
    ::close(Peer);

    std::vector<std::string> Lines;
    bool bLost = false;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!bLost && std::chrono::steady_clock::now() < Deadline) {
        for (const LobbyClient::Event& Event : Client.PollEvents()) {
            FUZZ_CHECK(!bLost);
            if (Event.Type == LobbyClient::EventType::LineReceived)
                Lines.push_back(Event.Text);
            else if (Event.Type == LobbyClient::EventType::Disconnected)
                bLost = true;
        }
        if (!bLost)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    FUZZ_CHECK(bLost);
    const std::vector<std::string> Expected = ExpectedLines(Bytes);
    FUZZ_CHECK(Lines == Expected);
    for (const std::string& Line : Lines)
        FUZZ_CHECK(Line.find('\n') == std::string::npos);
    Client.Disconnect();
    return 0;
}
