// Catalogue scan and GLB inspection over a generated tree of 10,000 small GLBs (100 folders of
// 100, every tenth with a sidecar, one pack manifest per folder). Reports models per second
// for Scan and files per second for InspectGLB; the first scan also warms the page cache.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "assets/asset_library.h"
#include "glb_builder.h"

namespace {

namespace fs = std::filesystem;
namespace al = tarvik::asset_library;

constexpr int kFolders = 100;
constexpr int kPerFolder = 100;

// The tree lives for the whole run and is removed at exit; caches point into it as well, so
// the user's own LOD manifests are never read.
struct Tree
{
    Tree()
    {
        const char* Base = std::getenv("TMPDIR");
        Root = fs::path(Base && *Base ? Base : "/tmp") / ("tarvik-scan-bench-" + std::to_string(::getpid()));
        ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (Root / "data").c_str(), 1);
        for (int Folder = 0; Folder < kFolders; ++Folder) {
            const fs::path Dir = Root / "assets" / ("pack" + std::to_string(Folder)) / "models";
            fs::create_directories(Dir);
            std::ofstream(Dir.parent_path() / "manifest.json") << R"({"id":"pack","metadata":{"license":"CC0"}})";
            for (int Index = 0; Index < kPerFolder; ++Index) {
                tarvik_test::GLTFBuilder Builder;
                Builder.AddMesh({Builder.TrianglePrimitive(Index % 2 == 0)});
                // Appending instead of "n" + to_string avoids GCC 12's false -Wrestrict warning.
                std::string Name = "n";
                Name += std::to_string(Index);
                Builder.AddNode({{"mesh", 0}, {"name", Name}});
                Builder.SetScene({0});
                const fs::path File = Dir / ("model_" + std::to_string(Folder * kPerFolder + Index) + ".glb");
                std::ofstream(File, std::ios::binary) << Builder.Build();
                if (Index % 10 == 0)
                    std::ofstream(fs::path(File).replace_extension(".json")) << R"({"creator":"bench","tags":["a"]})";
                Files.push_back(File);
            }
        }
    }
    ~Tree() { fs::remove_all(Root); }

    fs::path Root;
    std::vector<fs::path> Files;
};

Tree& Shared()
{
    static Tree Instance;
    return Instance;
}

void BM_Scan(benchmark::State& State)
{
    Tree& T = Shared();
    std::size_t Models = 0;
    for (auto _ : State) {
        al::AssetIndex Index;
        Index.Scan({T.Root / "assets"});
        Models = Index.Records().size();
        benchmark::DoNotOptimize(Models);
    }
    if (Models != T.Files.size())
        State.SkipWithError("the scan did not find every model");
    State.counters["models_per_second"] =
        benchmark::Counter(static_cast<double>(Models) * static_cast<double>(State.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_Scan)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

void BM_InspectGLB(benchmark::State& State)
{
    Tree& T = Shared();
    std::size_t Valid = 0;
    for (auto _ : State) {
        Valid = 0;
        for (const fs::path& File : T.Files) {
            al::AssetStats Stats;
            Valid += al::InspectGLB(File, Stats) ? 1 : 0;
        }
    }
    if (Valid != T.Files.size())
        State.SkipWithError("an inspection failed");
    State.counters["files_per_second"] =
        benchmark::Counter(static_cast<double>(T.Files.size()) * static_cast<double>(State.iterations()),
                           benchmark::Counter::kIsRate);
}
BENCHMARK(BM_InspectGLB)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace
