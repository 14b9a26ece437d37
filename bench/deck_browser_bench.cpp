// UI-thread cost of one music browser refresh: RefreshBrowserRows over a folder of 10,000
// entries (a third of them music files, a tenth folders, the rest other files) against
// ls -l of the same folder, its output to /dev/null, started without a shell. Best of three.
//
//   build/bench/deck_browser_bench           10,000 entries
//   build/bench/deck_browser_bench --quick    1,000 entries
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "bench_args.h"
#include "bench_process.h"
#include "commander/divazaduvudlistview.h"
#include "deck_ui/gldeckpanel.h"

namespace fs = std::filesystem;

namespace {

bool DeckBrowserBenchRunQuiet(std::vector<std::string> Args)
{
    std::vector<char*> Argv;
    for (std::string& Arg : Args)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);
    posix_spawn_file_actions_t Actions;
    posix_spawn_file_actions_init(&Actions);
    posix_spawn_file_actions_addopen(&Actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t Pid = 0;
    const int Spawned = ::posix_spawnp(&Pid, Argv[0], &Actions, nullptr, Argv.data(), environ);
    posix_spawn_file_actions_destroy(&Actions);
    int Status = 0;
    return Spawned == 0 && ::waitpid(Pid, &Status, 0) == Pid && WIFEXITED(Status) && WEXITSTATUS(Status) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Entries = bQuick ? 1000 : 10000;
    const char* Base = std::getenv("TMPDIR");
    const fs::path Dir = fs::path(Base && *Base ? Base : "/tmp") / ("tarvik-deck-browser-bench-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    static const char* const Music[] = {".ogg", ".mp3", ".flac"};
    for (int E = 0; E < Entries; ++E) {
        const std::string Stem = "Entry " + std::to_string((E * 7919) % Entries);
        if (E % 3 == 0)
            std::ofstream(Dir / (Stem + Music[E % 9 / 3])) << "x";
        else if (E % 10 == 1)
            fs::create_directory(Dir / Stem);
        else
            std::ofstream(Dir / (Stem + ".txt")) << "x";
    }

    DIDuroPanel Deck; // no widget tree but the list: the listing, sorting and rows alone
    DIVazaduvudListView List;
    Deck.pBrowserList = &List;
    Deck.BrowserDirectory = Dir;
    const double Ours = bench::BestSeconds(3, [&] {
        Deck.RefreshBrowserRows();
        return !List.Rows.empty();
    });
    const std::size_t Rows = List.Rows.size();
    Deck.pBrowserList = nullptr;
    const double Ls = bench::BestSeconds(3, [&] { return DeckBrowserBenchRunQuiet({"ls", "-l", Dir.string()}); });

    std::printf("deck_browser: %d entries, %zu rows listed\n", Entries, Rows);
    if (Ours < 0.0 || Ls < 0.0)
        std::printf("deck_browser: a run failed (ours %.3f, ls %.3f)\n", Ours, Ls);
    else
        std::printf("ratio deck_browser entries=%d ours_ms=%.1f ls_ms=%.1f ours/ls=%.2f\n", Entries, Ours * 1e3, Ls * 1e3,
                    Ours / Ls);
    std::error_code Ignored;
    fs::remove_all(Dir, Ignored);
    return Ours < 0.0 || Ls < 0.0 ? 1 : 0;
}
