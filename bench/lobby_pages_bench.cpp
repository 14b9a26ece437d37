// The Downloads page with 10,000 mirror rows (listed through the window's own mirror refresh
// from a loopback file server) and 2,000 local maps, the "Missing" filter on, so that every
// row asks whether its map is local: frames asking every time against frames with the
// cached answers (the rows drawn must be the same). Prints the best of three mean frame
// times and "ratio lobby_pages_bench downloads=10000x2000 cached/uncached=X"; "--quick": one run.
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
#include "http_file_server.h"
#include "spring/springlobbywindow.h"

namespace {

namespace fs = std::filesystem;

double PagesBenchSeconds(const std::chrono::steady_clock::time_point& Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Runs = bQuick ? 1 : 3;
    const int Rows = 10000, Maps = 2000;
    const fs::path Base = fs::temp_directory_path() / ("lobby-pages-bench-" + std::to_string(::getpid()));
    fs::create_directories(Base / "home");
    fs::create_directories(Base / "served" / "maps");
    setenv("HOME", (Base / "home").c_str(), 1);
    for (int i = 0; i < Rows; ++i)
        std::ofstream(Base / "served" / "maps" / ("mirror_map_" + std::to_string(i) + ".sd7")) << "x";

    CoreSDL Screen;
    Screen.Width = 1280;
    Screen.Height = 720;
    Core Root;
    Root.pCoreSDL = &Screen;
    p = &Root;

    int Status = 0;
    {
        tarvik_test::HttpFileServer Server((Base / "served").string());
        if (!Server.Error().empty()) {
            std::fprintf(stderr, "lobby_pages_bench: %s\n", Server.Error().c_str());
            return 1;
        }
        SpringLobbyWindow Window(1);
        Window.Settings.MapMirrorUrl = Server.BaseUrl() + "/maps";
        Window.RefreshMapMirror();
        const auto Deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (Window.Downloader.GetMapMirrorEntries().size() != std::size_t(Rows)
               && std::chrono::steady_clock::now() < Deadline) {
            Window.BackgroundTick();
            usleep(10000);
        }
        if (Window.Downloader.GetMapMirrorEntries().size() != std::size_t(Rows)) {
            std::fprintf(stderr, "lobby_pages_bench: the mirror list did not arrive\n");
            return 1;
        }
        // Every tenth local map is one of the mirror's files; the rest are other maps.
        for (int i = 0; i < Maps; ++i) {
            springlobby::LocalMap Map;
            Map.archiveName = i % 10 == 0 ? "mirror_map_" + std::to_string(i * 5) + ".sd7" : "local_only_" + std::to_string(i) + ".sd7";
            Map.name = "Local Map " + std::to_string(i);
            Window.ContentDb.Maps.push_back(Map);
        }

        SpringLobbyView View(&Window);
        View.DownloadMissingOnly = true;
        const int Frames = bQuick ? 1 : 3;
        double Best[2] = {1e30, 1e30};
        std::vector<int> Drawn[2];
        for (int Cached = 0; Cached < 2; ++Cached) {
            View.DownloadLocalCacheEnabled = Cached == 1;
            for (int Run = 0; Run < Runs; ++Run) {
                const auto Start = std::chrono::steady_clock::now();
                for (int f = 0; f < Frames; ++f) {
                    View.Hits.clear();
                    View.DrawDownloads(-0.96, 0.9, 0.96, -0.9);
                }
                Best[Cached] = std::min(Best[Cached], PagesBenchSeconds(Start) / Frames);
            }
            for (const SpringLobbyView::Hit& H : View.Hits)
                Drawn[Cached].push_back(H.Value);
        }
        if (Drawn[0] != Drawn[1]) {
            std::fprintf(stderr, "lobby_pages_bench: the cached page drew other rows\n");
            Status = 1;
        }
        std::printf("downloads page frame, %d rows x %d local maps, missing filter on: uncached %.2f ms, cached %.3f ms "
                    "(best of %d runs; the first cached frame fills the cache)\n",
                    Rows, Maps, Best[0] * 1000.0, Best[1] * 1000.0, Runs);
        std::printf("ratio lobby_pages_bench downloads=%dx%d cached/uncached=%.4f\n", Rows, Maps, Best[1] / Best[0]);
    }
    std::error_code Ignored;
    fs::remove_all(Base, Ignored);
    return Status;
}
