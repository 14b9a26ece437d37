// Two costs of the lobby's faction icons.
//
// 1. A faction picture out of a generated solid .sd7 of about 100 MB (unit files of four
//    random bits a byte, made by "7z a -ms=on -mx=1") whose picture is stored last, against
//    bsdtar decoding the same solid stream: "bsdtar -xOf game.sd7" into /dev/null (through
//    sh for the redirection). bsdtar's own "-xOf game.sd7 sidepics/arm.png" stops on this archive
//    with "Truncated 7-Zip file body": libarchive's skip past large entries of a solid 7z
//    fails, which is why our reader reads such entries through. Best of three wall times;
//    bsdtar's includes its start-up. Prints "ratio lobby_icon_bench sd7=100MB ours/bsdtar=X".
// 2. unitsync's Load with Debian's engine as EngineExecutable ("/usr/games/spring", packages
//    spring and spring-common), where the candidate /usr is walked recursively before
//    /usr/lib/spring/libunitsync.so turns up: a Load after a fresh search (what every Load
//    paid before the path cache) against a Load answered from the cache, the engine's data and
//    write folders in the bench's temporary folder. The first Load (search, dlopen, Init) is
//    shown too. Without the engine, a Debian-like stand-in tree (<root>/usr/games/spring, the
//    stub library at <root>/usr/lib/spring, a filler tree under <root>/usr) takes its place.
//    Prints "ratio lobby_icon_bench load uncached/cached=X".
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

#include "bench_args.h"
#include "bench_process.h"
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

void IconBenchWrite(const fs::path& Path, const std::vector<char>& Bytes)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary).write(Bytes.data(), std::streamsize(Bytes.size()));
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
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

    const double Ours = bench::BestSeconds(Runs, [&] {
        std::vector<std::uint8_t> Pixels;
        int W = 0, H = 0;
        return ReadFactionPictureFromArchive(Archive, "Arm", Pixels, W, H) && W == 64 && H == 64;
    });
    const double Bsdtar = bench::BestSeconds(Runs, [&] {
        std::string Out;
        return IconBenchRun({"sh", "-c", "exec bsdtar -xOf \"$0\" >/dev/null", Archive.string()}, &Out);
    });

    // [2] Load with Debian's engine, else with a stand-in tree shaped like it.
    springlobby::Settings S;
    S.ContentPaths.clear();
    const springlobby::LocalContentDatabase Content;
    const bool bDebian =
        fs::is_regular_file("/usr/games/spring") && fs::is_regular_file("/usr/lib/spring/libunitsync.so");
    if (bDebian) {
        S.EngineExecutable = "/usr/games/spring";
        fs::create_directories(Base / "springdata");
        fs::create_directories(Base / "springwrite");
        setenv("SPRING_DATADIR", ((Base / "springdata").string() + ":/usr/share/games/spring").c_str(), 1);
        setenv("SPRING_WRITEDIR", (Base / "springwrite").c_str(), 1);
    } else {
        std::printf("lobby_icon_bench: Debian's spring is not installed (scripts/install-deps.sh); "
                    "Load runs on a stand-in tree\n");
        const fs::path Usr = Base / "usr";
        std::vector<char> Small(64, 'x');
        for (int D = 0; D < 200; ++D)
            for (int F = 0; F < 100; ++F)
                IconBenchWrite(Usr / "share" / ("pkg" + std::to_string(D)) / ("file" + std::to_string(F)), Small);
        for (int D = 0; D < 50; ++D)
            IconBenchWrite(Usr / "lib" / ("lib" + std::to_string(D)) / "libthing.so.1", Small);
        IconBenchWrite(Usr / "games" / "spring", Small);
        fs::create_directories(Usr / "lib" / "spring");
        fs::copy_file(fs::path(tarvik_test::BuildPath("stub_unitsync_dir")) / "full" / "libunitsync.so",
                      Usr / "lib" / "spring" / "libunitsync.so");
        S.EngineExecutable = (Usr / "games" / "spring").string();
    }
    UnitsyncSidePictureReader* Reader = UnitsyncReader();
    const double First = bench::BestSeconds(1, [&] { return Reader->Load(S, Content); });
    if (First < 0)
        std::printf("lobby_icon_bench: Load failed: %s\n", Reader->Error().c_str());
    const int LoadRuns = bQuick ? 3 : 10;
    // Before the cache every Load searched; the library itself stays initialised either way.
    const double Uncached = First < 0 ? -1.0 : bench::BestSeconds(LoadRuns, [&] {
        return !SearchUnitsyncLibrary(S, Content, nullptr).empty() && Reader->Load(S, Content);
    });
    const double Cached = First < 0 ? -1.0 : bench::BestSeconds(LoadRuns * 100, [&] { return Reader->Load(S, Content); });
    fs::remove_all(Base);

    if (Ours < 0 || Bsdtar <= 0 || First < 0 || Uncached < 0 || Cached <= 0) {
        std::printf("lobby_icon_bench: a step failed\n");
        return 1;
    }
    std::printf("lobby_icon_bench: sd7 picture ours %.3f s, bsdtar %.3f s\n", Ours, Bsdtar);
    std::printf("ratio lobby_icon_bench sd7=%dMB ours/bsdtar=%.2f\n", Megabytes, Ours / Bsdtar);
    std::printf("lobby_icon_bench: Load with %s: first (search, dlopen, Init) %.1f ms; before the path cache "
                "%.3f ms, with it %.4f ms\n",
                bDebian ? "Debian's /usr/games/spring" : "a stand-in tree", First * 1e3, Uncached * 1e3, Cached * 1e3);
    std::printf("ratio lobby_icon_bench load uncached/cached=%.1f\n", Uncached / Cached);
    return 0;
}
