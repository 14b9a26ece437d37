// A busy lobby server's burst after login: 10,000 "ADDUSER", 300 "BATTLEOPENED", 3,000
// "JOINEDBATTLE" and 10,000 "CLIENTSTATUS" (23,300 lines) streamed from a loopback server to a
// lobby window driven frame by frame (BackgroundTick back to back, no core object) until the
// last line is applied; against "socat -u TCP:127.0.0.1:<port> /dev/null" receiving the same
// bytes from the same server until it closes. Prints the worst frame, the best of three wall
// times of each, and "ratio lobby_flood_bench lines=23300 ours/socat=X". --quick: one run.
#include <spawn.h>
#include <sys/wait.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "bench_args.h"
#include "spring/springlobbywindow.h"

extern char** environ;

namespace {

constexpr int kFloodUsers = 10000, kFloodBattles = 300, kFloodJoins = 3000, kFloodStatuses = 10000;
// The stream's end: a channel only the last line names. A log line would not do, as the
// window's log keeps its newest 5,000 lines and the 10,000 rank queries it sends are logged
// after the last received line.
constexpr const char* kFloodLastChannel = "floodend";

std::string FloodBenchStream()
{
    std::string Out = "TASSERVER 0.38 * 8201 0\nACCEPTED alice\n";
    for (int i = 0; i < kFloodUsers; ++i)
        Out += "ADDUSER user" + std::to_string(i) + " DE 0 Vantrel\n";
    for (int b = 0; b < kFloodBattles; ++b)
        Out += "BATTLEOPENED " + std::to_string(100 + b) + " 0 0 user" + std::to_string(b) +
               " 10.0.0.5 8452 16 0 0 17\tSpring\t105.1.1\tDune Sea v2\tRoom " + std::to_string(b) + "\tTechA 1.0\n";
    for (int i = 0; i < kFloodJoins; ++i)
        Out += "JOINEDBATTLE " + std::to_string(100 + i % kFloodBattles) + " user" +
               std::to_string(kFloodBattles + i) + "\n";
    for (int i = 0; i < kFloodStatuses; ++i)
        Out += "CLIENTSTATUS user" + std::to_string(i) + " " + std::to_string((i % 8) << 2) + "\n";
    return Out + "CHANNEL " + kFloodLastChannel + "\n";
}

// One connection on a free loopback port: the stream is written, then the connection stays
// open until Release (or closes at once with bCloseAfter).
class FloodBenchServer
{
public:
    explicit FloodBenchServer(const std::string& Bytes, bool bCloseAfter)
    {
        Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in Address{};
        Address.sin_family = AF_INET;
        Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t Size = sizeof Address;
        if (::bind(Listener, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 || ::listen(Listener, 1) != 0
            || ::getsockname(Listener, reinterpret_cast<sockaddr*>(&Address), &Size) != 0) {
            std::perror("lobby_flood_bench: listen");
            std::exit(1);
        }
        Port = ntohs(Address.sin_port);
        Worker = std::thread([this, &Bytes, bCloseAfter] {
            const int Connection = ::accept4(Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (Connection < 0)
                return;
            std::size_t Done = 0;
            while (Done < Bytes.size()) {
                const ssize_t Sent = ::send(Connection, Bytes.data() + Done, Bytes.size() - Done, MSG_NOSIGNAL);
                if (Sent <= 0)
                    break;
                Done += static_cast<std::size_t>(Sent);
            }
            if (!bCloseAfter)
                while (!bRelease.load())
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            ::close(Connection);
        });
    }
    ~FloodBenchServer()
    {
        bRelease = true;
        Worker.join();
        ::close(Listener);
    }

    int Port = 0;

private:
    int Listener = -1;
    std::atomic<bool> bRelease{false};
    std::thread Worker;
};

struct FloodBenchRun
{
    double Seconds = -1.0;
    double WorstFrameSeconds = 0.0;
    int Frames = 0;
};

FloodBenchRun FloodBenchOurs(const std::string& Bytes)
{
    FloodBenchServer Server(Bytes, false);
    FloodBenchRun Run;
    SpringLobbyWindow Window(1);
    Window.Settings.Username = "alice";
    const auto Start = std::chrono::steady_clock::now();
    Window.Client.Connect("127.0.0.1", Server.Port);
    const auto Deadline = Start + std::chrono::seconds(120);
    while (std::chrono::steady_clock::now() < Deadline) {
        const auto FrameStart = std::chrono::steady_clock::now();
        Window.BackgroundTick();
        const auto FrameEnd = std::chrono::steady_clock::now();
        Run.WorstFrameSeconds = std::max(Run.WorstFrameSeconds, std::chrono::duration<double>(FrameEnd - FrameStart).count());
        ++Run.Frames;
        const auto& Channels = Window.State.Channels;
        if (std::any_of(Channels.begin(), Channels.end(),
                        [](const springlobby::ChannelState& C) { return C.Name == kFloodLastChannel; })) {
            Run.Seconds = std::chrono::duration<double>(FrameEnd - Start).count();
            break;
        }
    }
    if (Window.State.Battles.size() != std::size_t(kFloodBattles))
        std::printf("lobby_flood_bench: %zu battles listed, not %d\n", Window.State.Battles.size(), kFloodBattles);
    return Run;
}

double FloodBenchSocat(const std::string& Bytes)
{
    FloodBenchServer Server(Bytes, true);
    const std::string Address = "TCP:127.0.0.1:" + std::to_string(Server.Port);
    const char* Args[] = {"socat", "-u", Address.c_str(), "/dev/null", nullptr};
    const auto Start = std::chrono::steady_clock::now();
    pid_t Pid = -1;
    if (::posix_spawnp(&Pid, "socat", nullptr, nullptr, const_cast<char* const*>(Args), environ) != 0) {
        std::printf("lobby_flood_bench: socat could not be started\n");
        return -1.0;
    }
    int Status = 0;
    ::waitpid(Pid, &Status, 0);
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
    return WIFEXITED(Status) && WEXITSTATUS(Status) == 0 ? Seconds : -1.0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Runs = bQuick ? 1 : 3;
    // The window saves its settings on login: never into the real home folder.
    const std::filesystem::path Home =
        std::filesystem::temp_directory_path() / ("lobby-flood-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(Home);
    ::setenv("HOME", Home.c_str(), 1);

    const std::string Bytes = FloodBenchStream();
    FloodBenchRun Best;
    double BestSocat = -1.0;
    for (int Run = 0; Run < Runs; ++Run) {
        const FloodBenchRun Ours = FloodBenchOurs(Bytes);
        if (Ours.Seconds < 0) {
            std::printf("lobby_flood_bench: the window did not apply every line within 120 s\n");
            std::filesystem::remove_all(Home);
            return 1;
        }
        if (Best.Seconds < 0 || Ours.Seconds < Best.Seconds)
            Best = Ours;
        const double Socat = FloodBenchSocat(Bytes);
        if (Socat > 0 && (BestSocat < 0 || Socat < BestSocat))
            BestSocat = Socat;
    }
    std::filesystem::remove_all(Home);
    const int Lines = kFloodUsers + kFloodBattles + kFloodJoins + kFloodStatuses;
    std::printf("lobby_flood_bench: %zu bytes, ours %.1f ms over %d frames, worst frame %.1f ms; socat %.1f ms\n",
                Bytes.size(), Best.Seconds * 1e3, Best.Frames, Best.WorstFrameSeconds * 1e3, BestSocat * 1e3);
    if (BestSocat <= 0) {
        std::printf("lobby_flood_bench: no socat figure\n");
        return 1;
    }
    std::printf("ratio lobby_flood_bench lines=%d ours/socat=%.2f\n", Lines, Best.Seconds / BestSocat);
    return 0;
}
