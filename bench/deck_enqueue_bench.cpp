// A large enqueue on the deck's main thread against find and sort over the same tree: 20,000
// empty files in 500 folders (a third of them .mp3, .ogg or .flac, some in upper case; the
// rest of six other types) enqueued by DIDuroPanel::EnqueuePath (walk, lower-cased sort and
// one track entry per file), against
//   find DIR -type f ( -iname '*.mp3' -o -iname '*.ogg' -o -iname '*.flac' ) | LC_ALL=C sort -f
// with both programs started without a shell. Best of three runs each.
//   build/bench/deck_enqueue_bench            20,000 files
//   build/bench/deck_enqueue_bench --quick    2,000 files
// Prints "ratio deck_enqueue files=N ours_ms=X find_sort_ms=Y ours/find_sort=Z" (X is the
// main-thread pause of such an enqueue; Z above 1 means ours takes longer).
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench_args.h"
#include "bench_process.h"
#include "deck_ui/gldeckpanel.h"
#include "services/app_paths.h"

namespace fs = std::filesystem;

namespace {

// find's output into sort's input; sort's output to /dev/null. True when both exit with 0.
bool EnqueueBenchFindSort(const std::string& Dir)
{
    int Pipe[2];
    if (::pipe(Pipe) != 0)
        return false;
    std::vector<std::string> Find = {"find", Dir, "-type", "f", "(", "-iname", "*.mp3", "-o", "-iname", "*.ogg",
                                     "-o", "-iname", "*.flac", ")"};
    std::vector<std::string> Sort = {"sort", "-f"};
    const auto Argv = [](std::vector<std::string>& Args) {
        std::vector<char*> Out;
        for (std::string& A : Args)
            Out.push_back(A.data());
        Out.push_back(nullptr);
        return Out;
    };
    std::vector<char*> FindArgv = Argv(Find), SortArgv = Argv(Sort);
    posix_spawn_file_actions_t FindIo, SortIo;
    posix_spawn_file_actions_init(&FindIo);
    posix_spawn_file_actions_adddup2(&FindIo, Pipe[1], 1);
    posix_spawn_file_actions_addclose(&FindIo, Pipe[0]);
    posix_spawn_file_actions_init(&SortIo);
    posix_spawn_file_actions_adddup2(&SortIo, Pipe[0], 0);
    posix_spawn_file_actions_addclose(&SortIo, Pipe[1]);
    posix_spawn_file_actions_addopen(&SortIo, 1, "/dev/null", O_WRONLY, 0);
    std::vector<std::string> Env;
    for (char** E = environ; *E; ++E)
        if (std::strncmp(*E, "LC_ALL=", 7) != 0)
            Env.emplace_back(*E);
    Env.emplace_back("LC_ALL=C");
    std::vector<char*> Envp = Argv(Env);
    pid_t FindPid = 0, SortPid = 0;
    const bool bFind = ::posix_spawnp(&FindPid, "find", &FindIo, nullptr, FindArgv.data(), environ) == 0;
    const bool bSort = ::posix_spawnp(&SortPid, "sort", &SortIo, nullptr, SortArgv.data(), Envp.data()) == 0;
    posix_spawn_file_actions_destroy(&FindIo);
    posix_spawn_file_actions_destroy(&SortIo);
    ::close(Pipe[0]);
    ::close(Pipe[1]);
    int FindStatus = 1, SortStatus = 1;
    if (bFind)
        ::waitpid(FindPid, &FindStatus, 0);
    if (bSort)
        ::waitpid(SortPid, &SortStatus, 0);
    return bFind && bSort && FindStatus == 0 && SortStatus == 0;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Count = bQuick ? 2000 : 20000;
    const int Folders = bQuick ? 50 : 500;

    const fs::path Scratch = fs::temp_directory_path() / ("tarvik-deck-enqueue-bench-" + std::to_string(::getpid()));
    fs::create_directories(Scratch);
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Scratch.string(), "", (Scratch / "runtime").string());
    const fs::path Tree = Scratch / "music";
    const char* const Types[] = {".mp3", ".wav", ".txt", ".OGG", ".jpg", ".png", ".flac", ".m4a", ".nfo"};
    for (int I = 0; I < Count; ++I) {
        const fs::path Folder = Tree / ("Artist " + std::to_string(I % Folders)) / ("Album " + std::to_string(I % 7));
        if (I < Folders * 7)
            fs::create_directories(Folder);
        std::ofstream(Folder / ("Track " + std::to_string(I) + Types[I % 9]));
    }

    int Status = 1;
    {
        DIDuroPanel Panel(0, nullptr);
        int Added = 0;
        const double Ours = bench::BestSeconds(3, [&] {
            Panel.PlaylistManager.ActivePlaylist().Tracks.clear();
            Added = Panel.EnqueuePath(Tree);
            return Added > 0;
        });
        const double Theirs = bench::BestSeconds(3, [&] { return EnqueueBenchFindSort(Tree.string()); });
        if (Ours > 0 && Theirs > 0) {
            std::printf("ratio deck_enqueue files=%d ours_ms=%.1f find_sort_ms=%.1f ours/find_sort=%.3f\n", Count,
                        Ours * 1000.0, Theirs * 1000.0, Ours / Theirs);
            std::printf("tracks deck_enqueue added=%d\n", Added);
            Status = 0;
        } else {
            std::fprintf(stderr, "a run failed\n");
        }
    }
    std::error_code Ignored;
    fs::remove_all(Scratch, Ignored);
    return Status;
}
