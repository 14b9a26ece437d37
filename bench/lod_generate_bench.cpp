// One LOD cache generation end to end (load, simplify, encode, write "lod.bin" and the
// manifest), forced past the cache check, for the assimp sample 2CylinderEngine.glb and a
// sphere GLB of 1,000,000 triangles. Counters: the size of "lod.bin" and the triangles kept
// by the coarsest level. The cache lives in a temporary XDG_CACHE_HOME.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "../tests/assets/lod/lod_fixtures.h"
#include "assets/asset_lod.h"
#include "assets/asset_lod_internal.h"
#include "glb_builder.h"

namespace al = tarvik::asset_library;
namespace fs = std::filesystem;

namespace {

// One primitive as a GLB with positions, normals, texture coordinates, tangents and indices.
std::string PrimitiveGLB(const al::AssetLODPrimitive& Primitive)
{
    std::vector<float> Positions, Normals, UVs, Tangents;
    for (const al::AssetLODVertex& V : Primitive.vertices) {
        Positions.insert(Positions.end(), {V.px, V.py, V.pz});
        Normals.insert(Normals.end(), {V.nx, V.ny, V.nz});
        UVs.insert(UVs.end(), {V.u, V.v});
        Tangents.insert(Tangents.end(), {V.tx, V.ty, V.tz, V.tw});
    }
    tarvik_test::GLTFBuilder Builder;
    const int Position = Builder.AddFloats(Positions, "VEC3");
    const int Normal = Builder.AddFloats(Normals, "VEC3");
    const int UV = Builder.AddFloats(UVs, "VEC2");
    const int Tangent = Builder.AddFloats(Tangents, "VEC4");
    const int Indices = Builder.AddIndices(Primitive.indices);
    const int Mesh = Builder.AddMesh(nlohmann::json::array(
        {{{"attributes", {{"POSITION", Position}, {"NORMAL", Normal}, {"TEXCOORD_0", UV}, {"TANGENT", Tangent}}},
          {"indices", Indices},
          {"mode", 4}}}));
    Builder.SetScene({Builder.AddNode({{"mesh", Mesh}})});
    return Builder.Build();
}

void Generate(benchmark::State& State, const std::string& Model)
{
    al::AssetLODGenerationReport Report;
    for (auto _ : State) {
        Report = al::GenerateNowImpl(Model, true);
        if (!Report.success) {
            State.SkipWithError(Report.error.c_str());
            return;
        }
    }
    State.counters["lod_bin_bytes"] = double(fs::file_size(Report.manifest.dataPath));
    State.counters["lod6_triangles"] = double(Report.manifest.levels[6].triangles);
    State.counters["lod0_triangles"] = double(Report.manifest.levels[0].triangles);
}

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);

    const fs::path Root = fs::temp_directory_path() / ("lod-generate-bench-" + std::to_string(::getpid()));
    fs::create_directories(Root);
    ::setenv("XDG_CACHE_HOME", (Root / "cache").c_str(), 1);
    const fs::path Sphere = Root / "sphere1m.glb";
    std::ofstream(Sphere, std::ios::binary) << PrimitiveGLB(lod_test::Sphere(1000, 501));

    benchmark::RegisterBenchmark("lod_generate/2CylinderEngine", Generate, lod_test::kTwoCylinderEngine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3);
    benchmark::RegisterBenchmark("lod_generate/sphere1M", Generate, Sphere.string())
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    std::error_code Ignored;
    fs::remove_all(Root, Ignored);
    return 0;
}
