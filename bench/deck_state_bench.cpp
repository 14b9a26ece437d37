// Cost of one debounced deck state save on the main thread: SaveRuntimeState of 20 playlists
// of 5,000 entries (every M3U8 file and the state file, each written atomically) against cp
// of the same bytes into another folder, started without a shell. Best of three.
//
//   build/bench/deck_state_bench           20 playlists x 5,000 entries
//   build/bench/deck_state_bench --quick    4 playlists x 500 entries
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_args.h"
#include "bench_process.h"
#include "deck_ui/gldeckpanel.h"
#include "services/app_paths.h"

namespace fs = std::filesystem;

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Lists = bQuick ? 4 : 20, Entries = bQuick ? 500 : 5000;
    const char* Base = std::getenv("TMPDIR");
    const fs::path Dir = fs::path(Base && *Base ? Base : "/tmp") / ("tarvik-deck-state-bench-" + std::to_string(::getpid()));
    fs::create_directories(Dir);
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Dir / "root", Dir / "assets", Dir / "runtime");
    AppPaths::ConfigureFromCLI(0, nullptr);

    DIDuroPanel Deck; // no widget tree and no media service: the save alone
    Deck.PlaylistManager.Playlists.clear();
    for (int L = 0; L < Lists; ++L) {
        DIDuroPlaylist List{"List " + std::to_string(L), {}, 0};
        for (int E = 0; E < Entries; ++E) {
            DIDuroTrackEntry Track;
            Track.FullPath = "/srv/music/Artist " + std::to_string(E % 97) + "/Album " + std::to_string(E % 13) +
                             "/Artist - Track " + std::to_string(E) + ".flac";
            Track.Filename = "Artist - Track " + std::to_string(E) + ".flac";
            Track.Artist = "Artist";
            Track.Title = "Track " + std::to_string(E);
            List.Tracks.push_back(Track);
        }
        Deck.PlaylistManager.Playlists.push_back(std::move(List));
    }
    Deck.PlaylistManager.ActiveIndex = 0;

    const double Ours = bench::BestSeconds(3, [&] { return Deck.SaveRuntimeState(nullptr); });
    const fs::path Copy = Dir / "copy";
    fs::create_directories(Copy / "playlists");
    std::vector<std::string> Files;
    for (const auto& Entry : fs::directory_iterator(Deck.RuntimePlaylistDirectory()))
        Files.push_back(Entry.path().string());
    const double Cp = bench::BestSeconds(3, [&] {
        std::vector<std::string> Args = {"cp", Deck.RuntimeStateFile().string()};
        Args.insert(Args.end(), Files.begin(), Files.end());
        Args.push_back(Copy.string());
        return bench::RunProgram(Args);
    });
    std::uintmax_t Bytes = fs::file_size(Deck.RuntimeStateFile());
    for (const std::string& F : Files)
        Bytes += fs::file_size(F);
    std::printf("deck_state_save: %d playlists x %d entries, %.1f MiB\n", Lists, Entries, double(Bytes) / (1 << 20));
    if (Ours < 0.0 || Cp < 0.0)
        std::printf("deck_state_save: a run failed (ours %.3f, cp %.3f)\n", Ours, Cp);
    else
        std::printf("ratio deck_state_save ours_ms=%.1f cp_ms=%.1f ours/cp=%.2f\n", Ours * 1e3, Cp * 1e3, Ours / Cp);
    std::error_code Ignored;
    fs::remove_all(Dir, Ignored);
    return Ours < 0.0 || Cp < 0.0 ? 1 : 0;
}
