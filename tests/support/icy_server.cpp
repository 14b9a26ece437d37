/*
 * Plays a radio station over plain sockets, with one thread accepting connections and one more for
 * each client. Start opens the listener; AcceptLoop hands each client a copy of the current
 * script, and Serve reads the request, then follows that script until the client leaves, the
 * script ends the connection or Stopping is set. Lock guards the script, the seen requests, the
 * client and thread lists and ListenSocket. Threads are joined with Lock released, because they
 * take it themselves. Waits on sockets last at most 100 ms, so that each loop soon notices
 * Stopping.
 */
#include "icy_server.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tarvik_test {
namespace {

// Error may be null, as when SetScript reopens the listener.
void SetError(std::string* Error, const std::string& Text)
{
    if (Error)
        *Error = Text;
}

std::string Lower(std::string Text)
{
    // Taking unsigned char matters: tolower is undefined for the negative values a plain char can
    // hold.
    std::transform(Text.begin(), Text.end(), Text.begin(), [](unsigned char C) { return std::tolower(C); });
    return Text;
}

// Sends all of Data; false once the peer is gone or the server stops.
bool SendAll(int Socket, const std::uint8_t* Data, std::size_t Size, const std::atomic<bool>& Stopping)
{
    while (Size > 0 && !Stopping.load()) {
        pollfd Poll{Socket, POLLOUT, 0};
        // A client that does not read leaves the socket unwritable; the timeout brings the loop
        // back to check Stopping.
        if (::poll(&Poll, 1, 100) <= 0)
            continue;
        // MSG_NOSIGNAL turns a vanished client into an error return; otherwise SIGPIPE would end
        // the whole test program.
        const ssize_t Sent = ::send(Socket, Data, Size, MSG_NOSIGNAL);
        if (Sent < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return false;
        }
        // send may take only part of the data, so the rest goes out on the next turn.
        Data += Sent;
        Size -= static_cast<std::size_t>(Sent);
    }
    return Size == 0;
}

bool SendText(int Socket, const std::string& Text, const std::atomic<bool>& Stopping)
{
    return SendAll(Socket, reinterpret_cast<const std::uint8_t*>(Text.data()), Text.size(), Stopping);
}

// One ICY metadata block: a length byte in units of 16, then the padded text.
std::vector<std::uint8_t> MetadataBlock(const std::string& Title)
{
    // A lone zero length byte is a block without text.
    if (Title.empty())
        return {0};
    std::string Text = "StreamTitle='" + Title + "';";
    // Rounds up to whole units: "First Song" makes 25 characters of text, so 2 units, 32 bytes
    // with 7 zeros of padding. The count must fit in one byte, so longer text is cut at 255 units,
    // 4080 bytes.
    const std::size_t Units = std::min<std::size_t>((Text.size() + 15) / 16, 255);
    Text.resize(Units * 16, '\0');
    std::vector<std::uint8_t> Block = {static_cast<std::uint8_t>(Units)};
    Block.insert(Block.end(), Text.begin(), Text.end());
    return Block;
}

} // namespace

IcyServer::IcyServer(std::vector<std::uint8_t> Audio) : Audio(std::move(Audio)) {}

IcyServer::~IcyServer()
{
    Stop();
}

bool IcyServer::Start(std::string* Error)
{
    // Serve takes its read position modulo the audio size, which would divide by zero here.
    if (Audio.empty()) {
        SetError(Error, "the station has no audio to send");
        return false;
    }
    return Listen(Error);
}

bool IcyServer::Listen(std::string* Error)
{
    const int Socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (Socket < 0) {
        SetError(Error, std::string("socket: ") + std::strerror(errno));
        return false;
    }
    // Lets a reopened listener bind its former port while old connections on it are still in
    // TIME_WAIT.
    const int One = 1;
    ::setsockopt(Socket, SOL_SOCKET, SO_REUSEADDR, &One, sizeof(One));
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 on the first call lets the kernel choose; later calls ask for the port kept in
    // ListenPort, so stream URLs stay valid.
    Address.sin_port = htons(static_cast<std::uint16_t>(ListenPort));
    if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof(Address)) != 0 || ::listen(Socket, 16) != 0) {
        SetError(Error, std::string("cannot listen on the loopback: ") + std::strerror(errno));
        ::close(Socket);
        return false;
    }
    socklen_t Length = sizeof(Address);
    ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length);
    ListenPort = ntohs(Address.sin_port);
    std::lock_guard<std::mutex> Guard(Lock);
    ListenSocket = Socket;
    // Assigning to a std::thread that is still joinable ends the program, so an earlier accept
    // thread must have been joined, as CloseListener does.
    AcceptThread = std::thread(&IcyServer::AcceptLoop, this, Socket);
    return true;
}

void IcyServer::CloseListener()
{
    {
        // The socket is shut down here, not closed: AcceptLoop may be polling it and owns the
        // descriptor. The lock ends with this block, since AcceptLoop may need it to register a
        // client before it can be joined.
        std::lock_guard<std::mutex> Guard(Lock);
        if (ListenSocket >= 0)
            ::shutdown(ListenSocket, SHUT_RDWR);
        ListenSocket = -1;
    }
    // The accept loop sees the shut-down socket, ends and closes it.
    if (AcceptThread.joinable())
        AcceptThread.join();
}

void IcyServer::Stop()
{
    // Set first, so that the loops end and a later SetScript leaves the listener closed.
    // CloseListener then joins the accept loop, after which it adds no more threads to the list
    // taken below.
    Stopping.store(true);
    CloseListener();
    std::vector<std::thread> Joining;
    {
        std::lock_guard<std::mutex> Guard(Lock);
        // Wakes threads waiting on their client. Descriptors in the list are still open, because
        // Serve removes its own under this lock before closing it.
        for (int Client : Clients)
            ::shutdown(Client, SHUT_RDWR);
        Joining.swap(Threads);
    }
    for (std::thread& Thread : Joining)
        if (Thread.joinable())
            Thread.join();
}

void IcyServer::SetScript(const Script& NewScript)
{
    bool Listening = false;
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Current = NewScript;
        Listening = ListenSocket >= 0;
    }
    // Either call takes Lock itself, so it must be free by now. While ListenPort is 0 the script
    // is only stored for a later Start.
    if (NewScript.Behaviour == Mode::Refuse)
        CloseListener();
    else if (!Listening && ListenPort != 0 && !Stopping.load())
        Listen(nullptr);
}

std::string IcyServer::StreamUrl(const std::string& Path) const
{
    return "http://127.0.0.1:" + std::to_string(ListenPort) + Path;
}

std::vector<std::string> IcyServer::Requests()
{
    std::lock_guard<std::mutex> Guard(Lock);
    return Seen;
}

void IcyServer::AcceptLoop(int Socket)
{
    while (!Stopping.load()) {
        pollfd Poll{Socket, POLLIN, 0};
        const int Ready = ::poll(&Poll, 1, 100);
        if (Ready < 0 && errno != EINTR)
            break;
        if (Ready <= 0)
            continue;
        // The shutdown in CloseListener shows up here as a hang-up.
        if (Poll.revents & (POLLHUP | POLLERR | POLLNVAL))
            break;
        const int Client = ::accept4(Socket, nullptr, nullptr, SOCK_CLOEXEC);
        if (Client < 0) {
            if (errno == EINTR || errno == EAGAIN || errno == ECONNABORTED)
                continue;
            break;
        }
        ++Accepted;
        // Client and thread are added under one lock, so Stop sees both or neither. Serve receives
        // a copy of Current, which later SetScript calls do not touch.
        std::lock_guard<std::mutex> Guard(Lock);
        Clients.push_back(Client);
        Threads.emplace_back(&IcyServer::Serve, this, Client, Current);
    }
    ::close(Socket);
}

void IcyServer::Serve(int Client, Script S)
{
    // The request: up to the blank line, within a few seconds.
    std::string Request;
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // A request that is cut short, too long or too slow is still recorded and answered with what
    // has arrived.
    while (Request.find("\r\n\r\n") == std::string::npos && Request.size() < 65536 && !Stopping.load() &&
           std::chrono::steady_clock::now() < Deadline) {
        pollfd Poll{Client, POLLIN, 0};
        if (::poll(&Poll, 1, 100) <= 0)
            continue;
        char Buffer[4096];
        const ssize_t Got = ::recv(Client, Buffer, sizeof(Buffer), 0);
        if (Got <= 0)
            break;
        Request.append(Buffer, static_cast<std::size_t>(Got));
    }
    {
        std::lock_guard<std::mutex> Guard(Lock);
        Seen.push_back(Request);
    }
    // Without this header the client gets neither the interval header nor metadata blocks, which
    // it would take for audio.
    const bool WantsMetadata = Lower(Request).find("icy-metadata: 1") != std::string::npos;

    if (S.Behaviour == Mode::Mute) {
        while (!Stopping.load()) {
            pollfd Poll{Client, POLLIN, 0};
            // Incoming bytes are dropped; reading goes on only to notice that the client has left.
            if (::poll(&Poll, 1, 100) > 0) {
                char Drop[256];
                if (::recv(Client, Drop, sizeof(Drop), 0) <= 0)
                    break;
            }
        }
    } else if (S.Behaviour == Mode::Redirect) {
        SendText(Client, "HTTP/1.0 302 Found\r\nLocation: " + S.RedirectTo + "\r\nContent-Length: 0\r\n\r\n", Stopping);
    } else {
        auto Header = [&S](const char* Name) { return S.UpperCaseHeaders ? std::string(Name) : Lower(Name); };
        std::string Response = "HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n";
        Response += Header("ICY-NAME") + ": " + S.Name + "\r\n";
        Response += Header("ICY-GENRE") + ": " + S.Genre + "\r\n";
        Response += Header("ICY-BR") + ": " + S.Bitrate + "\r\n";
        Response += Header("ICY-URL") + ": " + S.Url + "\r\n";
        if (WantsMetadata)
            Response += Header("ICY-METAINT") + ": " + std::to_string(S.MetaInt) + "\r\n";
        Response += "\r\n";
        bool Open = SendText(Client, Response, Stopping);

        // The fixed seed gives the same garbage on each connection.
        std::mt19937 Random(1234);
        // Sent and SinceMetadata count audio bytes only, as metadata blocks do not count towards
        // AfterBytes or the interval.
        std::size_t Source = 0, Sent = 0, SinceMetadata = 0;
        int Blocks = 0;
        std::vector<std::uint8_t> Chunk;
        while (Open && !Stopping.load()) {
            if (S.Behaviour == Mode::CloseAfter && Sent >= S.AfterBytes) {
                // The listener closes before this connection does, so a client that reconnects at
                // once is already refused.
                if (S.RefuseAfterClose) {
                    Script Refusing = S;
                    Refusing.Behaviour = Mode::Refuse;
                    SetScript(Refusing);
                }
                break;
            }
            if (S.Behaviour == Mode::Stall && Sent >= S.AfterBytes) {
                // Keep the connection until the client leaves or the server stops.
                pollfd Poll{Client, POLLIN, 0};
                if (::poll(&Poll, 1, 100) > 0) {
                    char Drop[256];
                    if (::recv(Client, Drop, sizeof(Drop), 0) <= 0)
                        break;
                }
                continue;
            }
            std::size_t Count = 4096;
            // Ends the chunk exactly where a block is due: a MetaInt of 10000 gives chunks of
            // 4096, 4096 and 1808, then the block.
            if (WantsMetadata)
                Count = std::min(Count, S.MetaInt - SinceMetadata);
            // Makes the cut exact: with AfterBytes 5000 and no metadata, 4096 bytes go out, then
            // 904. Stall and Garbage instead switch at the first chunk that starts at or beyond
            // AfterBytes.
            if (S.Behaviour == Mode::CloseAfter)
                Count = std::min(Count, S.AfterBytes - Sent);
            Chunk.resize(Count);
            const bool Garbled = S.Behaviour == Mode::Garbage && Sent >= S.AfterBytes;
            for (std::size_t Index = 0; Index < Count; ++Index) {
                Chunk[Index] = Garbled ? static_cast<std::uint8_t>(Random()) : Audio[Source];
                Source = (Source + 1) % Audio.size();
            }
            Open = SendAll(Client, Chunk.data(), Chunk.size(), Stopping);
            Sent += Count;
            SinceMetadata += Count;
            if (Open && WantsMetadata && SinceMetadata == S.MetaInt) {
                SinceMetadata = 0;
                // With the default script, blocks 0 to 7 carry the first title, 8 to 15 the
                // second, and block 16 the first again. The max keeps a TitleEveryBlocks of 0 from
                // dividing by zero.
                const std::string Title =
                    S.Titles.empty() ? "" : S.Titles[(Blocks / std::max(S.TitleEveryBlocks, 1)) % S.Titles.size()];
                ++Blocks;
                const std::vector<std::uint8_t> Block = MetadataBlock(Title);
                Open = SendAll(Client, Block.data(), Block.size(), Stopping);
            }
        }
    }
    // Held through the close, so Stop cannot shut down a descriptor number that has already been
    // reused.
    std::lock_guard<std::mutex> Guard(Lock);
    Clients.erase(std::remove(Clients.begin(), Clients.end(), Client), Clients.end());
    ::shutdown(Client, SHUT_RDWR);
    ::close(Client);
}

} // namespace tarvik_test
