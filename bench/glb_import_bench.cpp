// GLB import speed: LoadFileCpu against tinygltf on the same files, in one run.
//
// tinygltf side: LoadBinaryFromFile, then a walk over every node's mesh primitives decoding
// the same accessors (POSITION, NORMAL, TEXCOORD_0, TANGENT to floats, indices to 32 bits).
// Images are skipped on both sides (ours defers them; tinygltf gets a no-op image loader).
// Ours also transforms every vertex into scene space, which tinygltf does not do.
//
// Prints the median time and MB/s (file bytes) per loader and file, then one line per file:
//   ratio glb_import <file> ours/tinygltf=<x>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <unistd.h>

#include <tiny_gltf.h>

#include "bench_report.h"
#include "glb_builder.h"
#include "mesh/glbimporter.h"

namespace {

// ---- tinygltf walk ------------------------------------------------------------------------

bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*)
{
    return true;
}

float ComponentAsFloat(const unsigned char* At, int ComponentType, bool bNormalized)
{
    switch (ComponentType) {
    case TINYGLTF_COMPONENT_TYPE_BYTE: {
        const auto V = *reinterpret_cast<const std::int8_t*>(At);
        return bNormalized ? std::max(V / 127.0f, -1.0f) : V;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return bNormalized ? *At / 255.0f : *At;
    case TINYGLTF_COMPONENT_TYPE_SHORT: {
        std::int16_t V;
        std::memcpy(&V, At, 2);
        return bNormalized ? std::max(V / 32767.0f, -1.0f) : V;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        std::uint16_t V;
        std::memcpy(&V, At, 2);
        return bNormalized ? V / 65535.0f : V;
    }
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        std::uint32_t V;
        std::memcpy(&V, At, 4);
        return static_cast<float>(V);
    }
    default: {
        float V;
        std::memcpy(&V, At, 4);
        return V;
    }
    }
}

bool DecodeFloats(const tinygltf::Model& Model, int AccessorIndex, std::vector<float>& Out)
{
    if (AccessorIndex < 0 || AccessorIndex >= static_cast<int>(Model.accessors.size()))
        return false;
    const tinygltf::Accessor& A = Model.accessors[AccessorIndex];
    if (A.bufferView < 0)
        return false;
    const tinygltf::BufferView& View = Model.bufferViews[A.bufferView];
    const tinygltf::Buffer& Buffer = Model.buffers[View.buffer];
    const int Comps = tinygltf::GetNumComponentsInType(A.type);
    const int Size = tinygltf::GetComponentSizeInBytes(A.componentType);
    const int Stride = A.ByteStride(View);
    if (Comps < 1 || Size < 1 || Stride < 1)
        return false;
    const std::size_t Base = View.byteOffset + A.byteOffset;
    if (Base + std::size_t(Stride) * (A.count - 1) + std::size_t(Comps) * Size > Buffer.data.size())
        return false;
    Out.resize(A.count * Comps);
    if (A.componentType == TINYGLTF_COMPONENT_TYPE_FLOAT && Stride == Comps * 4) {
        std::memcpy(Out.data(), Buffer.data.data() + Base, Out.size() * 4);
        return true;
    }
    float* Dst = Out.data();
    for (std::size_t I = 0; I < A.count; ++I)
        for (int C = 0; C < Comps; ++C)
            *Dst++ = ComponentAsFloat(Buffer.data.data() + Base + I * Stride + C * Size, A.componentType, A.normalized);
    return true;
}

bool DecodeIndices(const tinygltf::Model& Model, int AccessorIndex, std::vector<std::uint32_t>& Out)
{
    const tinygltf::Accessor& A = Model.accessors.at(AccessorIndex);
    const tinygltf::BufferView& View = Model.bufferViews.at(A.bufferView);
    const tinygltf::Buffer& Buffer = Model.buffers.at(View.buffer);
    const int Size = tinygltf::GetComponentSizeInBytes(A.componentType);
    const int Stride = A.ByteStride(View);
    const std::size_t Base = View.byteOffset + A.byteOffset;
    if (Size < 1 || Stride < 1 || Base + std::size_t(Stride) * (A.count - 1) + Size > Buffer.data.size())
        return false;
    Out.resize(A.count);
    const unsigned char* At = Buffer.data.data() + Base;
    for (std::size_t I = 0; I < A.count; ++I, At += Stride) {
        if (Size == 1)
            Out[I] = *At;
        else if (Size == 2) {
            std::uint16_t V;
            std::memcpy(&V, At, 2);
            Out[I] = V;
        } else
            std::memcpy(&Out[I], At, 4);
    }
    return true;
}

// Loads and decodes one file; returns the number of decoded vertices (0 on failure).
std::size_t LoadWithTinyGltf(const std::string& Path)
{
    tinygltf::TinyGLTF Loader;
    Loader.SetImageLoader(SkipImage, nullptr);
    tinygltf::Model Model;
    std::string Err, Warn;
    if (!Loader.LoadBinaryFromFile(&Model, &Err, &Warn, Path))
        return 0;
    std::size_t Vertices = 0;
    std::vector<float> Floats;
    std::vector<std::uint32_t> Indices;
    for (const tinygltf::Node& Node : Model.nodes) {
        if (Node.mesh < 0)
            continue;
        for (const tinygltf::Primitive& P : Model.meshes[Node.mesh].primitives) {
            for (const char* Name : {"POSITION", "NORMAL", "TEXCOORD_0", "TANGENT"}) {
                const auto It = P.attributes.find(Name);
                if (It != P.attributes.end() && DecodeFloats(Model, It->second, Floats) && *Name == 'P')
                    Vertices += Floats.size() / 3;
            }
            if (P.indices >= 0)
                DecodeIndices(Model, P.indices, Indices);
        }
    }
    return Vertices;
}

// ---- Benchmarks ---------------------------------------------------------------------------

struct Sample
{
    std::string Name;
    std::string Path;
    std::int64_t Bytes = 0;
};

void BenchOurs(benchmark::State& State, const Sample& File)
{
    for (auto _ : State) {
        GLBImporter Importer;
        if (!Importer.LoadFileCpu(File.Path)) {
            State.SkipWithError(Importer.GetLastError().c_str());
            return;
        }
        benchmark::DoNotOptimize(Importer.GetPrimitives().data());
    }
    State.SetBytesProcessed(State.iterations() * File.Bytes);
}

void BenchTinyGltf(benchmark::State& State, const Sample& File)
{
    for (auto _ : State) {
        if (LoadWithTinyGltf(File.Path) == 0) {
            State.SkipWithError("tinygltf could not load the file");
            return;
        }
    }
    State.SetBytesProcessed(State.iterations() * File.Bytes);
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const fs::path Scratch = fs::temp_directory_path() / ("tarvik-glb-bench-" + std::to_string(::getpid()));
    fs::create_directories(Scratch);
    const std::string Grid = (Scratch / "grid_1m.glb").string();
    // 708 x 707 quads: 1,001,112 triangles with positions, normals, UVs, tangents, u32 indices.
    std::ofstream(Grid, std::ios::binary) << tarvik_test::BuildGridGLB(708, 707);

    const std::string Models = "/usr/share/assimp/models/glTF2/";
    std::vector<Sample> Files = {
        {"2CylinderEngine.glb", Models + "2CylinderEngine-glTF-Binary/2CylinderEngine.glb"},
        {"BoxTextured.glb", Models + "BoxTextured-glTF-Binary/BoxTextured.glb"},
        {"grid_1m.glb", Grid},
    };
    for (Sample& File : Files) {
        std::error_code Error;
        File.Bytes = static_cast<std::int64_t>(fs::file_size(File.Path, Error));
        if (Error) {
            std::fprintf(stderr, "missing benchmark model: %s\n", File.Path.c_str());
            return 1;
        }
        for (const auto& [Loader, Fn] : {std::pair{"ours", &BenchOurs}, std::pair{"tinygltf", &BenchTinyGltf}})
            benchmark::RegisterBenchmark((std::string("glb_import/") + Loader + "/" + File.Name).c_str(), Fn, File)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(5)
                ->ReportAggregatesOnly(true);
    }

    benchmark::Initialize(&argc, argv);
    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    for (const Sample& File : Files) {
        const auto Ours = Reporter.Medians.find("glb_import/ours/" + File.Name);
        const auto Theirs = Reporter.Medians.find("glb_import/tinygltf/" + File.Name);
        if (Ours != Reporter.Medians.end() && Theirs != Reporter.Medians.end() && Theirs->second > 0)
            std::printf("ratio glb_import %s ours/tinygltf=%.3f\n", File.Name.c_str(), Ours->second / Theirs->second);
    }
    fs::remove_all(Scratch);
    return 0;
}
