// The lobby's content scan over a generated tree of 2,000 archives (half .sd7 maps made by
// "7z a", half .sdz games made by "zip", each with its Lua info file) against
// "find <root> -name '*.sd7' -o -name '*.sdz'" started without a shell. The scan opens each
// archive and reads its info member; find only lists names. Best of three wall times; find's
// figure includes its start-up. Prints "ratio lobby_scan_bench archives=2000 ours/find=X".
// --quick uses 200 archives and one run.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_args.h"
#include "bench_process.h"
#include "services/tool_runner.h"
#include "spring/localcontentscanner.h"

namespace {

namespace fs = std::filesystem;

bool ScanBenchRun(const std::vector<std::string>& Args, const std::string& Folder = {})
{
    std::atomic<bool> Cancel{false};
    std::vector<std::string> Command = Args;
    if (!Folder.empty())
        Command = {"sh", "-c", "cd \"$0\" && exec \"$@\"", Folder};
    if (!Folder.empty())
        Command.insert(Command.end(), Args.begin(), Args.end());
    const CommandResult Result = RunCommand(Command, Cancel);
    if (Result.ExitCode != 0)
        std::printf("lobby_scan_bench: %s failed (%d): %s\n", JoinCommandForLog(Args).c_str(), Result.ExitCode,
                    Result.Output.c_str());
    return Result.ExitCode == 0;
}

void ScanBenchWrite(const fs::path& Path, const std::string& Text)
{
    fs::create_directories(Path.parent_path());
    std::ofstream(Path, std::ios::binary) << Text;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const int Archives = bQuick ? 200 : 2000;
    const int Runs = bQuick ? 1 : 3;
    const fs::path Base = fs::temp_directory_path() / ("lobby-scan-bench-" + std::to_string(::getpid()));
    const fs::path Root = Base / "content";
    // No real home folder takes part.
    setenv("HOME", (Base / "home").c_str(), 1);

    ScanBenchWrite(Base / "stage-map/mapinfo.lua", "local mapinfo = {\n  name = \"Bench Map\",\n  version = \"1\",\n}\n"
                                                   "return mapinfo\n");
    ScanBenchWrite(Base / "stage-map/maps/bench.smf", std::string(64 * 1024, 'm'));
    ScanBenchWrite(Base / "stage-game/modinfo.lua", "return { name = 'Bench Game', version = '1.0' }\n");
    ScanBenchWrite(Base / "stage-game/gamedata/sidedata.lua", "return { {name='Arm'}, {name='Core'} }\n");
    ScanBenchWrite(Base / "stage-game/units/unit.lua", std::string(64 * 1024, 'u'));
    if (!ScanBenchRun({"7z", "a", "-bd", "-y", (Base / "map.sd7").string(), "."}, (Base / "stage-map").string()) ||
        !ScanBenchRun({"zip", "-qr", (Base / "game.sdz").string(), "."}, (Base / "stage-game").string())) {
        fs::remove_all(Base);
        return 1;
    }
    fs::create_directories(Root / "maps");
    fs::create_directories(Root / "games");
    for (int I = 0; I < Archives / 2; ++I) {
        fs::copy_file(Base / "map.sd7", Root / "maps" / ("map" + std::to_string(I) + ".sd7"));
        fs::copy_file(Base / "game.sdz", Root / "games" / ("game" + std::to_string(I) + ".sdz"));
    }

    springlobby::Settings S;
    S.ContentPaths = {Root};
    std::size_t Found = 0;
    const double Ours = bench::BestSeconds(Runs, [&] {
        const springlobby::LocalContentDatabase Db = springlobby::LocalContentScanner().Scan(S);
        Found = Db.Maps.size() + Db.Games.size();
        return Found == static_cast<std::size_t>(Archives) && Db.Maps.front().name == "Bench Map";
    });
    const double Find = bench::BestSeconds(Runs, [&] {
        return ScanBenchRun({"find", Root.string(), "-name", "*.sd7", "-o", "-name", "*.sdz"});
    });
    fs::remove_all(Base);
    if (Ours < 0 || Find <= 0) {
        std::printf("lobby_scan_bench: failed (found %zu of %d)\n", Found, Archives);
        return 1;
    }
    std::printf("lobby_scan_bench scan %.4f s, find %.4f s\n", Ours, Find);
    std::printf("ratio lobby_scan_bench archives=%d ours/find=%.2f\n", Archives, Ours / Find);
    return 0;
}
