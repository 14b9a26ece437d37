// The chat wrap: 10,000 generated chat messages of about 120 bytes wrapped at 80 columns by
// WrapChatMessageToWidth, against "fold -s -w 80" on the same text (one message a line, the
// process start included). Then the Chat page's frame with 5,000 messages in the shown
// channel, wrapping every frame and with the wrap cache (no renderer: the page's own work).
// Prints the best of three of each and
// "ratio lobby_wrap_bench messages=10000 ours/fold=X"; "--quick": one run.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_args.h"
#include "core/core.h"
#include "spring/springlobbywindow.h"

namespace {

namespace fs = std::filesystem;

// The seed is fixed, so every run gets the same text and timings stay comparable. Words are added
// whole until a message holds at least 120 bytes; the longest word has 40, so the limit is 119 + 1
// + 40 = 160.
std::vector<std::string> WrapBenchMessages(int Count)
{
    static const char* const Words[] = {"the",  "battle", "starts", "soon",    "anyone", "for", "a", "quick",
                                        "game", "on",     "dune",   "sea",     "with",   "https://example.com/maps/dune_sea_v2.sd7",
                                        "ready", "gg",    "wp",     "balance", "please", "spectating"};
    std::vector<std::string> Out;
    unsigned Seed = 12345;
    for (int i = 0; i < Count; ++i) {
        std::string M;
        while (M.size() < 120) {
            // Unsigned overflow wraps, which the generator relies on. The word comes from the
            // upper bits, as the low bits of such a generator repeat quickly: the first step gives
            // 3554416254, shifted 54236, and modulo 20 words that is index 16, "wp".
            Seed = Seed * 1103515245u + 12345u;
            if (!M.empty())
                M += ' ';
            M += Words[(Seed >> 16) % (sizeof Words / sizeof Words[0])];
        }
        Out.push_back(M);
    }
    return Out;
}

double WrapBenchSeconds(const std::chrono::steady_clock::time_point& Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Runs = bQuick ? 1 : 3;
    const fs::path Base = fs::temp_directory_path() / ("lobby-wrap-bench-" + std::to_string(::getpid()));
    fs::create_directories(Base / "home");
    // Set before the window is built, so a lookup of HOME from there on finds the temporary
    // folder.
    setenv("HOME", (Base / "home").c_str(), 1);

    // Screen and Root are declared ahead of the window and view, so they are destroyed after them.
    CoreSDL Screen;
    Screen.Width = 1280;
    Screen.Height = 720;
    Core Root;
    Root.pCoreSDL = &Screen;
    p = &Root;

    SpringLobbyWindow Window(1);
    SpringLobbyView View(&Window);
    const std::vector<std::string> Messages = WrapBenchMessages(10000);
    {
        // The inner scope closes the stream, which flushes the file before fold reads it.
        std::ofstream Text(Base / "messages.txt");
        for (const std::string& M : Messages)
            Text << M << '\n';
    }

    // The wrap takes a width, not a column count, so 80 columns become 80 advances of "M" at the
    // same 13 passed to the wrap.
    const double Columns80 = 80 * View.MeasureTextAdvance("M", 13);
    double Ours = 1e30, Fold = 1e30;
    std::size_t OurLines = 0;
    for (int Run = 0; Run < Runs; ++Run) {
        auto Start = std::chrono::steady_clock::now();
        std::size_t Lines = 0;
        for (const std::string& M : Messages)
            Lines += View.WrapChatMessageToWidth("", M, Columns80, 13, 0).size();
        Ours = std::min(Ours, WrapBenchSeconds(Start));
        OurLines = Lines;

        const std::string Command = "fold -s -w 80 '" + (Base / "messages.txt").string() + "' > /dev/null";
        // The clock restarts once the command string is built; the time still includes the shell
        // that std::system starts.
        Start = std::chrono::steady_clock::now();
        if (std::system(Command.c_str()) != 0) {
            std::fprintf(stderr, "lobby_wrap_bench: fold failed\n");
            return 1;
        }
        Fold = std::min(Fold, WrapBenchSeconds(Start));
    }
    std::printf("wrap: ours %.4f s (%zu lines), fold %.4f s\n", Ours, OurLines, Fold);

    // The Chat page with 5,000 messages in the shown channel.
    springlobby::ChannelState Main;
    Main.Name = "main";
    for (int i = 0; i < 5000; ++i) {
        springlobby::ChatMessage M;
        M.Channel = "main";
        M.Sender = "player" + std::to_string(i % 40);
        // Reuses the first 5,000 texts, so WrapBenchMessages must be asked for at least that many.
        M.Text = Messages[std::size_t(i)];
        Main.Messages.push_back(M);
    }
    Main.MessageRevision = 5000;
    Window.State.Channels.push_back(Main);
    Window.State.SelectedChannel = "main";
    const int Frames = bQuick ? 20 : 100;
    double FrameTimes[2] = {1e30, 1e30};
    for (int Cached = 0; Cached < 2; ++Cached) {
        View.MainChatWrapCacheEnabled = Cached == 1;
        // One untimed draw after the switch keeps first-draw work, such as filling the cache, out
        // of the figures.
        View.DrawChat(-0.96, 0.9, 0.96, -0.9);
        for (int Run = 0; Run < Runs; ++Run) {
            const auto Start = std::chrono::steady_clock::now();
            for (int f = 0; f < Frames; ++f) {
                // Emptied for each frame so that hits from earlier draws cannot pile up.
                View.Hits.clear();
                View.DrawChat(-0.96, 0.9, 0.96, -0.9);
            }
            // Keeps the best run's mean frame time in seconds: 100 frames in 0.25 s give 0.0025,
            // printed as 2.500 ms.
            FrameTimes[Cached] = std::min(FrameTimes[Cached], WrapBenchSeconds(Start) / Frames);
        }
    }
    std::printf("chat page frame, 5000 messages: every frame wrapped %.3f ms, cached %.3f ms\n",
                FrameTimes[0] * 1000.0, FrameTimes[1] * 1000.0);
    // Below 1 means the wrap beat fold: 0.02 s against 0.04 s prints 0.50.
    std::printf("ratio lobby_wrap_bench messages=10000 ours/fold=%.2f\n", Ours / Fold);
    // With an error code, a failed cleanup neither throws nor changes the exit status.
    std::error_code Ignored;
    fs::remove_all(Base, Ignored);
    return 0;
}
