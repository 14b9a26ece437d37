// The lobby's rapid cleanup against rm: one generated tree ("rapid", "pool" and "cache", each
// 20,000 small files in 2,000 folders) emptied by ConfirmRapidCleanup, and a copy of it on the
// same file system emptied by "rm -rf" of the three folders' contents (one shell, whose start
// is in rm's figure). Best of three wall times, a fresh tree for every run, written out to
// the disk before each side starts. Prints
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

#include <sys/resource.h>
#include <unistd.h>

#include "bench_args.h"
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

// User and system seconds so far of this process (Who = RUSAGE_SELF) or of its reaped children.
double CleanupBenchCpuSeconds(int Who)
{
    rusage Usage{};
    ::getrusage(Who, &Usage);
    const auto Seconds = [](const timeval& T) { return double(T.tv_sec) + double(T.tv_usec) * 1e-6; };
    return Seconds(Usage.ru_utime) + Seconds(Usage.ru_stime);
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
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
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
    // Processor time of the best wall-time run: a loaded disk moves the wall times a lot.
    double OursCpu = 0.0;
    double RmCpu = 0.0;
    bool bOk = true;
    for (int Run = 0; Run < Runs && bOk; ++Run) {
        const fs::path Lobby = Base / "lobby";
        const fs::path Copy = Base / "rm";
        CleanupBenchMakeTree(Lobby, Folders, FilesPerFolder);
        bOk = CleanupBenchRun({"cp", "-a", Lobby.string(), Copy.string()});
        if (!bOk)
            break;

        // Both trees written out first, so that neither side pays for the other's writeback.
        ::sync();
        {
            SpringLobbyWindow Window(1);
            Window.Settings.ContentPaths = {Lobby};
            // The rescan the cleanup queues walks nothing here.
            Window.LocalScanBody = [](const springlobby::Settings&) { return springlobby::LocalContentDatabase{}; };
            const double CpuStart = CleanupBenchCpuSeconds(RUSAGE_SELF);
            const auto Start = std::chrono::steady_clock::now();
            Window.ConfirmRapidCleanup();
            const double Seconds = CleanupBenchSeconds(Start);
            const double Cpu = CleanupBenchCpuSeconds(RUSAGE_SELF) - CpuStart;
            bOk = Window.ModalTitle == "Cleanup complete" && CleanupBenchEmptied(Lobby)
                  && Window.LastSyncMessage
                         == "rapid/pool/cache cleanup removed " + std::to_string(Files + 3 * Folders) + " entries";
            if (!bOk)
                std::printf("lobby_cleanup_bench: cleanup gave \"%s\" / \"%s\"\n", Window.ModalTitle.c_str(),
                            Window.LastSyncMessage.c_str());
            if (Ours < 0 || Seconds < Ours)
                Ours = Seconds, OursCpu = Cpu;
        }

        ::sync();
        const double CpuStart = CleanupBenchCpuSeconds(RUSAGE_CHILDREN);
        const auto Start = std::chrono::steady_clock::now();
        bOk = bOk && CleanupBenchRun({"sh", "-c", "rm -rf \"$0\"/rapid/* \"$0\"/pool/* \"$0\"/cache/*", Copy.string()});
        const double Seconds = CleanupBenchSeconds(Start);
        const double Cpu = CleanupBenchCpuSeconds(RUSAGE_CHILDREN) - CpuStart;
        bOk = bOk && CleanupBenchEmptied(Copy);
        if (Rm < 0 || Seconds < Rm)
            Rm = Seconds, RmCpu = Cpu;
        fs::remove_all(Lobby);
        fs::remove_all(Copy);
    }
    fs::remove_all(Base);
    if (!bOk || Ours < 0 || Rm <= 0) {
        std::printf("lobby_cleanup_bench: failed\n");
        return 1;
    }
    std::printf("lobby_cleanup_bench cleanup %.4f s (cpu %.4f s), rm %.4f s (cpu %.4f s)\n", Ours, OursCpu, Rm, RmCpu);
    std::printf("ratio lobby_cleanup_bench files=%d ours/rm=%.2f\n", Files, Ours / Rm);
    return 0;
}
