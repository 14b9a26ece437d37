// Two costs of the lobby's faction icons.
//
// 1. A faction picture out of a generated solid .sd7 of about 100 MB (unit files of four
//    random bits a byte, made by "7z a -ms=on -mx=1") whose picture is stored last, against
//    bsdtar decoding the same solid stream: "bsdtar -xOf game.sd7" into /dev/null (through
//    sh for the redirection). bsdtar's own "-xOf game.sd7 sidepics/arm.png" stops on this archive
//    with "Truncated 7-Zip file body": libarchive's skip past large entries of a solid 7z
//    fails, which is why our reader reads such entries through. Best of three wall times;
//    bsdtar's includes its start-up. Prints "ratio lobby_icon_bench sd7=100MB ours/bsdtar=X".
// 2. unitsync's Load with a Debian-like engine as EngineExecutable (<root>/usr/games/spring,
//    the library at <root>/usr/lib/spring/libunitsync.so, a filler tree under <root>/usr),
//    where the candidate <root>/usr is walked recursively: the uncached search (what every
//    Load paid before the path cache) against a Load answered from the cache. Also the
//    walk over the machine's real /usr for "/usr/games/spring" without any library, the
//    bound of that search. Prints "ratio lobby_icon_bench load uncached/cached=X".
// --quick uses 10 MB and one run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <unistd.h>

#include "build_paths.h"
#include "services/tool_runner.h"
#include "spring/springlobby_unitsync.h"
#include "spring/springlobbywindow_view_icons.h"

namespace {

namespace fs = std::filesystem;

bool IconBenchRun(const std::vector<std::string>& Args, std::string* Output = nullptr, const std::string& Folder = {})
{
    std::atomic<bool> Cancel{false};
    std::vector<std::string> Command = Args;
    if (!Folder.empty()) {
        Command = {"sh", "-c", "cd \"$0\" && exec \"$@\"", Folder};
        Command.insert(Command.end(), Args.begin(), Args.end());
    }
    const CommandResult Result = RunCommand(Command, Cancel);
    if (Output)
        *Output = Result.Output;
    if (Result.ExitCode != 0)
        std::printf("lobby_icon_bench: %s failed (%d)\n", JoinCommandForLog(Args).c_str(), Result.ExitCode);
    return Result.ExitCode == 0;
}

double IconBenchBest(int Runs, const std::function<bool()>& Step)
{
    double Best = -1.0;
    for (int Run = 0; Run < Runs; ++Run) {
        const auto Start = std::chrono::steady_clock::now();
        if (!Step())
            return -1.0;
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        if (Best < 0 || Seconds < Best)
            Best = Seconds;
    }
    return Best;
}

void IconBenchWrite(const fs::path& Path, const std::vector<char>& Bytes)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = argc > 1 && std::strcmp(argv[1], "--quick") == 0;
    const int Megabytes = bQuick ? 10 : 100;
    const int Runs = bQuick ? 1 : 3;
    const fs::path Base = fs::temp_directory_path() / ("lobby-icon-bench-" + std::to_string(::getpid()));
    setenv("HOME", (Base / "home").c_str(), 1);

    // [1] The solid archive, picture last.
    const fs::path Stage = Base / "stage";
    std::mt19937_64 Random(42);
    std::vector<char> Chunk(1024 * 1024);
    std::string List;
    for (int I = 0; I < Megabytes; ++I) {
        for (std::size_t K = 0; K + 8 <= Chunk.size(); K += 8) {
            // Four random bits a byte: the stream compresses to about half, so LZMA has real
            // decoding to do (fully random chunks would be stored and only copied).
            const std::uint64_t V = (Random() & 0x0F0F0F0F0F0F0F0Full) | 0x4040404040404040ull;
            std::memcpy(&Chunk[K], &V, 8);
        }
        // 7z groups a solid block by extension: one sorting before ".png" keeps the picture last.
        const std::string Name = "objects3d/unit" + std::to_string(1000 + I) + ".dae";
        IconBenchWrite(Stage / Name, Chunk);
        List += Name + "\n";
    }
    fs::create_directories(Stage / "sidepics");
    if (!IconBenchRun({"convert", "-size", "64x64", "xc:rgba(200,40,40,0.8)", "PNG32:sidepics/arm.png"}, nullptr,
                      Stage.string())) {
        fs::remove_all(Base);
        return 1;
    }
    List += "sidepics/arm.png\n";
    std::ofstream(Stage / "list.txt") << List;
    const fs::path Archive = Base / "game.sd7";
    if (!IconBenchRun({"7z", "a", "-bd", "-y", "-ms=on", "-mx=1", Archive.string(), "@list.txt"}, nullptr,
                      Stage.string())) {
        fs::remove_all(Base);
        return 1;
    }
    std::string Listing;
    IconBenchRun({"7z", "l", "-slt", Archive.string()}, &Listing);
    if (Listing.rfind("Path = sidepics/arm.png") < Listing.rfind("Path = objects3d/"))
        std::printf("lobby_icon_bench: the picture is not stored last\n");

    const double Ours = IconBenchBest(Runs, [&] {
        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        return ReadFactionPictureFromArchive(Archive, "Arm", Pixels, W, H) && W == 64 && H == 64;
    });
    const double Bsdtar = IconBenchBest(Runs, [&] {
        std::string Out;
        return IconBenchRun({"sh", "-c", "exec bsdtar -xOf \"$0\" >/dev/null", Archive.string()}, &Out);
    });

    // [2] The library search under a Debian-like /usr.
    const fs::path Usr = Base / "usr";
    std::vector<char> Small(64, 'x');
    for (int D = 0; D < 200; ++D)
        for (int F = 0; F < 100; ++F)
            IconBenchWrite(Usr / "share" / ("pkg" + std::to_string(D)) / ("file" + std::to_string(F)), Small);
    for (int D = 0; D < 50; ++D)
        IconBenchWrite(Usr / "lib" / ("lib" + std::to_string(D)) / "libthing.so.1", Small);
    fs::create_directories(Usr / "games");
    IconBenchWrite(Usr / "games" / "spring", Small);
    fs::create_directories(Usr / "lib" / "spring");
    fs::copy_file(fs::path(tarvik_test::BuildPath("stub_unitsync_dir")) / "full" / "libunitsync.so",
                  Usr / "lib" / "spring" / "libunitsync.so");
    springlobby::Settings S;
    S.EngineExecutable = (Usr / "games" / "spring").string();
    S.ContentPaths.clear();
    const springlobby::LocalContentDatabase Content;
    bool bLoaded = UnitsyncReader()->Load(S, Content);
    const int LoadRuns = bQuick ? 3 : 20;
    const double Uncached = IconBenchBest(LoadRuns, [&] {
        return !SearchUnitsyncLibrary(S, Content, nullptr).empty();
    });
    const double Cached = IconBenchBest(LoadRuns * 50, [&] { return UnitsyncReader()->Load(S, Content); });
    springlobby::Settings RealUsr;
    RealUsr.EngineExecutable = "/usr/games/spring";
    // Tens of seconds on a full /usr: measured in the full run only.
    const double RealWalk = bQuick ? 0.0 : IconBenchBest(1, [&] {
        SearchUnitsyncLibrary(RealUsr, Content, nullptr);
        return true;
    });
    fs::remove_all(Base);

    if (Ours < 0 || Bsdtar <= 0 || !bLoaded || Uncached < 0 || Cached <= 0) {
        std::printf("lobby_icon_bench: a step failed\n");
        return 1;
    }
    std::printf("lobby_icon_bench: sd7 picture ours %.3f s, bsdtar %.3f s\n", Ours, Bsdtar);
    std::printf("ratio lobby_icon_bench sd7=%dMB ours/bsdtar=%.2f\n", Megabytes, Ours / Bsdtar);
    std::printf("lobby_icon_bench: Load before the path cache %.3f ms, with it %.4f ms; walk of the real /usr %.1f ms\n",
                Uncached * 1e3, Cached * 1e3, RealWalk * 1e3);
    std::printf("ratio lobby_icon_bench load uncached/cached=%.1f\n", Uncached / Cached);
    return 0;
}
