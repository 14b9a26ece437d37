// Map archive extraction: ExtractSpringMapArchiveInto on a .sd7 made by the real "7z a" (50 MB
// of non-payload entries, a 30 MB SMF/SMT payload and a mapinfo.lua), side by side with
// "7z x" and "bsdtar -xf" given the same payload patterns, each into a fresh folder, started
// without a shell. Best of three wall times; the outside tools' figures include their start-up.
// Prints the times, the bytes each wrote and "ratio map_archive sd7 ours/7z=X" and
// "ratio map_archive sd7 ours/bsdtar=X". --quick uses a small archive and one run.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench_args.h"
#include "services/tool_runner.h"
#include "spring/springmap_archive.h"

namespace {

namespace fs = std::filesystem;

// Bytes that do not compress, so the archive holds about what it unpacks, as map textures do.
void WriteNoiseFile(const fs::path& Path, std::uint64_t Size, std::uint64_t Seed)
{
    fs::create_directories(Path.parent_path());
    std::ofstream Out(Path, std::ios::binary | std::ios::trunc);
    std::vector<std::uint64_t> Block(8192);
    std::uint64_t State = Seed * 0x9E3779B97F4A7C15ull + 1;
    for (std::uint64_t Done = 0; Done < Size;) {
        for (std::uint64_t& Word : Block) {
            State ^= State << 13;
            State ^= State >> 7;
            State ^= State << 17;
            Word = State;
        }
        const std::uint64_t Bytes = std::min<std::uint64_t>(Size - Done, Block.size() * 8);
        Out.write(reinterpret_cast<const char*>(Block.data()), std::streamsize(Bytes));
        Done += Bytes;
    }
}

std::uint64_t BytesBelow(const fs::path& Root)
{
    std::uint64_t Total = 0;
    std::error_code Error;
    for (fs::recursive_directory_iterator It(Root, Error), End; !Error && It != End; It.increment(Error))
        if (It->is_regular_file())
            Total += It->file_size();
    return Total;
}

bool RunTool(const std::vector<std::string>& Args)
{
    std::atomic<bool> Cancel{false};
    const CommandResult Result = RunCommand(Args, Cancel);
    if (Result.ExitCode != 0)
        std::printf("map_archive: %s failed (%d): %s\n", JoinCommandForLog(Args).c_str(), Result.ExitCode,
                    Result.Output.c_str());
    return Result.ExitCode == 0;
}

struct Timing
{
    double BestSeconds = -1.0;
    std::uint64_t Bytes = 0;
};

// Best wall time of Runs calls of Extract, each into an emptied Out.
Timing TimeExtraction(const fs::path& Out, int Runs, const std::function<bool()>& Extract)
{
    Timing Result;
    for (int Run = 0; Run < Runs; ++Run) {
        fs::remove_all(Out);
        fs::create_directories(Out);
        const auto Start = std::chrono::steady_clock::now();
        if (!Extract())
            return {};
        const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count();
        if (Result.BestSeconds < 0 || Seconds < Result.BestSeconds)
            Result.BestSeconds = Seconds;
        Result.Bytes = BytesBelow(Out);
    }
    return Result;
}

} // namespace

int main(int argc, char** argv)
{
    const bool bQuick = bench::Args(argc, argv, {bench::kQuick}).Has("--quick");
    const std::uint64_t MB = 1000 * 1000;
    const std::uint64_t Other = bQuick ? 2 * MB : 50 * MB;   // five non-payload textures
    const std::uint64_t Payload = bQuick ? 1 * MB : 30 * MB; // a third SMF, two thirds SMT
    const int Runs = bQuick ? 1 : 3;
    const fs::path Root = fs::temp_directory_path() / ("map-archive-bench-" + std::to_string(::getpid()));
    const fs::path Source = Root / "source";
    for (int Texture = 0; Texture < 5; ++Texture)
        WriteNoiseFile(Source / "maps/textures" / ("detail" + std::to_string(Texture) + ".dds"), Other / 5,
                       Texture + 10);
    WriteNoiseFile(Source / "maps/bench.smf", Payload / 3, 1);
    WriteNoiseFile(Source / "maps/bench.smt", Payload - Payload / 3, 2);
    {
        std::ofstream Info(Source / "mapinfo.lua");
        Info << "local mapinfo = {\n  hasWaterPlane = true,\n}\nreturn mapinfo\n";
    }
    const std::string Archive = (Root / "bench.sd7").string();
    // -mx=1: the archive's making is not what is measured.
    if (!RunTool({"7z", "a", "-t7z", "-mx=1", "-y", "-bd", Archive, (Source / "maps").string(),
                  (Source / "mapinfo.lua").string()})) {
        fs::remove_all(Root);
        return 1;
    }
    const std::vector<std::string> Patterns = {"*.smf", "*.smt", "mapinfo.lua"};

    const fs::path OursOut = Root / "ours";
    const Timing Ours = TimeExtraction(OursOut, Runs, [&] {
        std::string Smf;
        std::string Error;
        const bool bOk = ExtractSpringMapArchiveInto(Archive, OursOut.string(), kSpringMapArchiveMaxBytes, Smf, Error);
        if (!bOk)
            std::printf("map_archive: ours failed: %s\n", Error.c_str());
        return bOk;
    });
    const fs::path SevenOut = Root / "7z";
    const Timing Seven = TimeExtraction(SevenOut, Runs, [&] {
        std::vector<std::string> Args = {"7z", "x", "-y", "-bd", "-r", "-o" + SevenOut.string(), Archive};
        Args.insert(Args.end(), Patterns.begin(), Patterns.end());
        return RunTool(Args);
    });
    const fs::path TarOut = Root / "bsdtar";
    const Timing Tar = TimeExtraction(TarOut, Runs, [&] {
        std::vector<std::string> Args = {"bsdtar", "-xf", Archive, "-C", TarOut.string()};
        Args.insert(Args.end(), Patterns.begin(), Patterns.end());
        return RunTool(Args);
    });
    fs::remove_all(Root);

    std::printf("map_archive sd7: %.1f MB archive contents, %.1f MB payload, best of %d\n",
                double(Other + Payload) / double(MB), double(Payload) / double(MB), Runs);
    const struct
    {
        const char* Name;
        const Timing& Figures;
    } Rows[] = {{"ours", Ours}, {"7z x", Seven}, {"bsdtar -xf", Tar}};
    for (const auto& Row : Rows)
        std::printf("  %-10s %8.3f s wall, %llu bytes written\n", Row.Name, Row.Figures.BestSeconds,
                    static_cast<unsigned long long>(Row.Figures.Bytes));
    if (Ours.BestSeconds < 0 || Seven.BestSeconds <= 0 || Tar.BestSeconds <= 0) {
        std::printf("map_archive: a run failed\n");
        return 1;
    }
    std::printf("ratio map_archive sd7 ours/7z=%.3f\n", Ours.BestSeconds / Seven.BestSeconds);
    std::printf("ratio map_archive sd7 ours/bsdtar=%.3f\n", Ours.BestSeconds / Tar.BestSeconds);
    return 0;
}
