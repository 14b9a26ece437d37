// The lobby's rapid cleanup against rm: one generated tree ("rapid", "pool" and "cache", each
// 20,000 small files in 2,000 folders) emptied by ConfirmRapidCleanup, and a copy of it on the
// same file system emptied by "rm -rf" of the three folders' contents (one shell, whose start
// is in rm's figure). Best of three wall times, a fresh tree for every run. Prints
// "ratio lobby_cleanup_bench files=60000 ours/rm=X". --quick uses a tenth of the tree and one
// run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "services/tool_runner.h"
#include "spring/springlobbywindow.h"

namespace {

namespace fs = std::filesystem;

bool CleanupBenchRun(const std::vector<std::string>& Args)
{
    std::atomic<bool> Cancel{false};
    const CommandResult Result = RunCommand(Args, Cancel);
    if (Result.ExitCode != 0)
        std::printf("lobby_cleanup_bench: %s failed (%d): %s\n", JoinCommandForLog(Args).c_str(), Result.ExitCode,
                    Result.Output.c_str());
    return Result.ExitCode == 0;
}

// Folders per top folder, files per folder.
void CleanupBenchMakeTree(const fs::path& Root, int Folders, int FilesPerFolder)
{
    const std::string Payload(512, 'p');
    for (const char* Top : {"rapid", "pool", "cache"}) {
        for (int F = 0; F < Folders; ++F) {
            // Appended, not "f" + to_string: GCC 12 warns falsely about the latter here.
            std::string Name = "f";
            Name += std::to_string(F);
            const fs::path Folder = Root / Top / Name;
            fs::create_directories(Folder);
            for (int N = 0; N < FilesPerFolder; ++N)
                std::ofstream(Folder / ("file" + std::to_string(N) + ".gz"), std::ios::binary) << Payload;
        }
    }
}

double CleanupBenchSeconds(std::chrono::steady_clock::time_point Start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
}

bool CleanupBenchEmptied(const fs::path& Root)
{
    for (const char* Top : {"rapid", "pool", "cache"})
        if (!fs::is_directory(Root / Top) || !fs::is_empty(Root / Top))
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int Folders = bQuick ? 200 : 2000;
    const int FilesPerFolder = 10;
    const int Runs = bQuick ? 1 : 3;
    const int Files = 3 * Folders * FilesPerFolder;
    const fs::path Base = fs::temp_directory_path() / ("lobby-cleanup-bench-" + std::to_string(::getpid()));
    // No real home folder takes part.
    setenv("HOME", (Base / "home").c_str(), 1);
    fs::create_directories(Base / "home");

    double Ours = -1.0;
    double Rm = -1.0;
    bool bOk = true;
    for (int Run = 0; Run < Runs && bOk; ++Run) {
        const fs::path Lobby = Base / "lobby";
        const fs::path Copy = Base / "rm";
        CleanupBenchMakeTree(Lobby, Folders, FilesPerFolder);
        bOk = CleanupBenchRun({"cp", "-a", Lobby.string(), Copy.string()});
        if (!bOk)
            break;

        {
            SpringLobbyWindow Window(1);
            Window.Settings.ContentPaths = {Lobby};
            // The rescan the cleanup queues walks nothing here.
            Window.LocalScanBody = [](const springlobby::Settings&) { return springlobby::LocalContentDatabase{}; };
            const auto Start = std::chrono::steady_clock::now();
            Window.ConfirmRapidCleanup();
            const double Seconds = CleanupBenchSeconds(Start);
            bOk = Window.ModalTitle == "Cleanup complete" && CleanupBenchEmptied(Lobby)
                  && Window.LastSyncMessage
                         == "rapid/pool/cache cleanup removed " + std::to_string(Files + 3 * Folders) + " entries";
            if (!bOk)
                std::printf("lobby_cleanup_bench: cleanup gave \"%s\" / \"%s\"\n", Window.ModalTitle.c_str(),
                            Window.LastSyncMessage.c_str());
            if (Ours < 0 || Seconds < Ours)
                Ours = Seconds;
        }

        const auto Start = std::chrono::steady_clock::now();
        bOk = bOk && CleanupBenchRun({"sh", "-c", "rm -rf \"$0\"/rapid/* \"$0\"/pool/* \"$0\"/cache/*", Copy.string()});
        const double Seconds = CleanupBenchSeconds(Start);
        bOk = bOk && CleanupBenchEmptied(Copy);
        if (Rm < 0 || Seconds < Rm)
            Rm = Seconds;
        fs::remove_all(Lobby);
        fs::remove_all(Copy);
    }
    fs::remove_all(Base);
    if (!bOk || Ours < 0 || Rm <= 0) {
        std::printf("lobby_cleanup_bench: failed\n");
        return 1;
    }
    std::printf("lobby_cleanup_bench cleanup %.4f s, rm %.4f s\n", Ours, Rm);
    std::printf("ratio lobby_cleanup_bench files=%d ours/rm=%.2f\n", Files, Ours / Rm);
    return 0;
}
