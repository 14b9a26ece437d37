// GLB import speed: LoadFileCpu against tinygltf on the same files, in one run.
//
// Two tinygltf peers, because ours does more than parse:
//   tinygltf_parse    LoadBinaryFromFile alone, images left encoded: the JSON and the binary
//                     buffer in memory, no vertex built.
//   tinygltf_convert  the same parse with the images decoded to RGBA by our decoder (through
//                     tinygltf's image hook), then the conversion LoadFileCpu's result holds:
//                     every node's world matrix, each primitive's POSITION, NORMAL,
//                     TEXCOORD_0 and TANGENT decoded, turned into scene space and written
//                     as GLBVertex, its indices as 32 bits, and the bounds. That is the like
//                     for like. (No morph targets or skins: none of these files has them.)
// Ours decodes embedded images on the CPU too (only the GL upload is deferred), so on a
// textured file the parse-alone ratio counts the PNG decoding against ours.
//
// Prints the median time and MB/s (file bytes) per loader and file, then per file:
//   ratio glb_import <file> ours/tinygltf_parse=<x>
//   ratio glb_import <file> ours/tinygltf_convert=<x>
// and, for the grid, the peak resident memory each loader adds while loading:
//   memory glb_import grid_1m.glb file=<MB> returned=<MB> limit=<MB> ours=<MB> tinygltf_parse=<MB> ...
// where limit is 1.5 x the file plus the vertex and index arrays LoadFileCpu returns.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <memory>

#include <malloc.h>
#include <unistd.h>

#include <tiny_gltf.h>

#include "bench_args.h"
#include "bench_report.h"
#include "gfx/image_decode.h"
#include "glb_builder.h"
#include "mesh/glbimporter.h"
#include "mesh/glbimporter_internal.h"

namespace {

// ---- tinygltf walk ------------------------------------------------------------------------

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

bool SkipDecode(tinygltf::Image*, const int, std::string*, std::string*, int, int, const unsigned char*, int, void*)
{
    return true;
}

// tinygltf's image hook with our decoder, so both sides decode the same pixels the same way.
bool DecodeWithOurs(tinygltf::Image* Image, const int, std::string* Err, std::string*, int, int,
                    const unsigned char* Bytes, int Size, void*)
{
    std::string Error;
    if (!LoadImageRGBAFromMemory(Bytes, static_cast<std::uint64_t>(Size), Image->image, Image->width,
                                 Image->height, &Error)) {
        if (Err)
            *Err = Error;
        return false;
    }
    Image->component = 4;
    Image->bits = 8;
    Image->pixel_type = TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE;
    return true;
}

bool ParseWithTinyGltf(const std::string& Path, bool bDecodeImages, tinygltf::Model& Model)
{
    tinygltf::TinyGLTF Loader;
    Loader.SetImageLoader(bDecodeImages ? DecodeWithOurs : SkipDecode, nullptr);
    std::string Err, Warn;
    return Loader.LoadBinaryFromFile(&Model, &Err, &Warn, Path);
}

namespace gi = GLBImporterInternal;

gi::Mat4 LocalMatrix(const tinygltf::Node& Node)
{
    gi::Mat4 M;
    if (Node.matrix.size() == 16) {
        std::copy(Node.matrix.begin(), Node.matrix.end(), M.M.begin());
        return M;
    }
    const auto& T = Node.translation.size() == 3 ? Node.translation : std::vector<double>{0, 0, 0};
    const auto& R = Node.rotation.size() == 4 ? Node.rotation : std::vector<double>{0, 0, 0, 1};
    const auto& S = Node.scale.size() == 3 ? Node.scale : std::vector<double>{1, 1, 1};
    return gi::MatMultiply(gi::MatTranslation(T[0], T[1], T[2]),
                           gi::MatMultiply(gi::MatRotationQuaternion(R[0], R[1], R[2], R[3]),
                                           gi::MatScale(S[0], S[1], S[2])));
}

// One primitive as LoadFileCpu builds it: scene-space vertices with the same fallbacks.
bool ConvertPrimitive(const tinygltf::Model& Model, const tinygltf::Primitive& P, const gi::Mat4& World,
                      std::vector<GLBPrimitive>& Out)
{
    const auto Find = [&](const char* Name) {
        const auto It = P.attributes.find(Name);
        return It == P.attributes.end() ? -1 : It->second;
    };
    std::vector<float> Pos, Norm, UV, Tan;
    if (!DecodeFloats(Model, Find("POSITION"), Pos))
        return false;
    const std::size_t N = Pos.size() / 3;
    const bool bNormals = DecodeFloats(Model, Find("NORMAL"), Norm) && Norm.size() == N * 3;
    const bool bUVs = DecodeFloats(Model, Find("TEXCOORD_0"), UV) && UV.size() == N * 2;
    const bool bTangents = DecodeFloats(Model, Find("TANGENT"), Tan) && Tan.size() == N * 4;
    GLBPrimitive& Record = Out.emplace_back();
    Record.Mode = P.mode;
    Record.bHasTangents = bTangents;
    Record.Vertices.reserve(N);
    for (std::size_t I = 0; I < N; ++I) {
        GLBVertex V;
        gi::TransformPoint(World, Pos[I * 3], Pos[I * 3 + 1], Pos[I * 3 + 2], V.PX, V.PY, V.PZ);
        const float* Nrm = bNormals ? &Norm[I * 3] : nullptr;
        gi::TransformDirection(World, Nrm ? Nrm[0] : 0.0f, Nrm ? Nrm[1] : 0.0f, Nrm ? Nrm[2] : 1.0f, V.NX, V.NY, V.NZ);
        float TX = 1.0f, TY = 0.0f, TZ = 0.0f;
        if (bTangents) {
            const float* T = &Tan[I * 4];
            const float L = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
            if (L > 1e-6f) {
                TX = T[0] / L, TY = T[1] / L, TZ = T[2] / L;
                V.TW = T[3] < 0.0f ? -1.0f : 1.0f;
            }
        }
        gi::TransformDirection(World, TX, TY, TZ, V.TX, V.TY, V.TZ);
        if (bUVs)
            V.U = UV[I * 2], V.V = UV[I * 2 + 1];
        Record.Vertices.push_back(V);
    }
    if (P.indices >= 0)
        return DecodeIndices(Model, P.indices, Record.Indices);
    Record.Indices.resize(N);
    for (std::size_t I = 0; I < N; ++I)
        Record.Indices[I] = static_cast<std::uint32_t>(I);
    return true;
}

struct Converted
{
    std::vector<GLBPrimitive> Primitives;
    float Min[3] = {0, 0, 0}, Max[3] = {0, 0, 0};
};

// The parse and the conversion; false when tinygltf fails or no vertex comes out.
bool ConvertWithTinyGltf(const std::string& Path, tinygltf::Model& Model, Converted& Out)
{
    if (!ParseWithTinyGltf(Path, true, Model))
        return false;
    std::vector<std::pair<int, gi::Mat4>> Stack;
    const int Scene = Model.defaultScene >= 0 ? Model.defaultScene : 0;
    if (Scene < static_cast<int>(Model.scenes.size()))
        for (const int Root : Model.scenes[Scene].nodes)
            Stack.emplace_back(Root, gi::MatIdentity());
    while (!Stack.empty()) {
        const auto [Index, Parent] = Stack.back();
        Stack.pop_back();
        const tinygltf::Node& Node = Model.nodes.at(Index);
        const gi::Mat4 World = gi::MatMultiply(Parent, LocalMatrix(Node));
        if (Node.mesh >= 0)
            for (const tinygltf::Primitive& P : Model.meshes.at(Node.mesh).primitives)
                if (!ConvertPrimitive(Model, P, World, Out.Primitives))
                    return false;
        for (auto It = Node.children.rbegin(); It != Node.children.rend(); ++It)
            Stack.emplace_back(*It, World);
    }
    constexpr float Largest = std::numeric_limits<float>::max();
    float Min[3] = {Largest, Largest, Largest}, Max[3] = {-Largest, -Largest, -Largest};
    for (const GLBPrimitive& P : Out.Primitives)
        for (const std::uint32_t Index : P.Indices) {
            if (Index >= P.Vertices.size())
                continue;
            const float* V = &P.Vertices[Index].PX;
            for (int Axis = 0; Axis < 3; ++Axis)
                Min[Axis] = std::min(Min[Axis], V[Axis]), Max[Axis] = std::max(Max[Axis], V[Axis]);
        }
    std::copy(Min, Min + 3, Out.Min);
    std::copy(Max, Max + 3, Out.Max);
    return !Out.Primitives.empty();
}

// ---- Peak memory --------------------------------------------------------------------------

// Kernel counters of this process, in bytes, from /proc/self/status ("VmRSS", "VmHWM").
std::int64_t StatusBytes(const char* Field)
{
    std::FILE* File = std::fopen("/proc/self/status", "r");
    if (!File)
        return -1;
    char Line[256];
    std::int64_t Kb = -1;
    const std::size_t Length = std::strlen(Field);
    while (std::fgets(Line, sizeof Line, File))
        if (std::strncmp(Line, Field, Length) == 0 && Line[Length] == ':')
            Kb = std::strtoll(Line + Length + 1, nullptr, 10);
    std::fclose(File);
    return Kb < 0 ? -1 : Kb * 1024;
}

// The resident memory Work adds at its peak over what the process held before it: the
// kernel's high-water mark is reset first (clear_refs 5) and read while Work's result is
// still alive. -1 when the counters cannot be read or reset.
template <typename F> std::int64_t PeakGrowth(F&& Work)
{
    ::malloc_trim(0);
    const std::int64_t Before = StatusBytes("VmRSS");
    std::FILE* Reset = std::fopen("/proc/self/clear_refs", "w");
    if (!Reset || std::fputs("5", Reset) < 0 || std::fclose(Reset) != 0 || Before < 0)
        return -1;
    std::int64_t Peak = -1;
    Work([&] { Peak = StatusBytes("VmHWM"); });
    return Peak < 0 ? -1 : Peak - Before;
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

void BenchTinyGltfParse(benchmark::State& State, const Sample& File)
{
    for (auto _ : State) {
        tinygltf::Model Model;
        if (!ParseWithTinyGltf(File.Path, false, Model)) {
            State.SkipWithError("tinygltf could not parse the file");
            return;
        }
        benchmark::DoNotOptimize(Model.buffers.data());
    }
    State.SetBytesProcessed(State.iterations() * File.Bytes);
}

void BenchTinyGltfConvert(benchmark::State& State, const Sample& File)
{
    for (auto _ : State) {
        tinygltf::Model Model;
        Converted Result;
        if (!ConvertWithTinyGltf(File.Path, Model, Result)) {
            State.SkipWithError("tinygltf could not load the file");
            return;
        }
        benchmark::DoNotOptimize(Result.Primitives.data());
    }
    State.SetBytesProcessed(State.iterations() * File.Bytes);
}

// Whether the conversion peer built what ours returns, byte for byte: the proof that it is
// the like for like.
bool ConvertMatchesOurs(const Sample& File)
{
    GLBImporter Importer;
    tinygltf::Model Model;
    Converted Result;
    if (!Importer.LoadFileCpu(File.Path) || !ConvertWithTinyGltf(File.Path, Model, Result) ||
        Result.Primitives.size() != Importer.GetPrimitives().size() ||
        std::memcmp(Result.Min, Importer.BoundsMin, sizeof Result.Min) != 0 ||
        std::memcmp(Result.Max, Importer.BoundsMax, sizeof Result.Max) != 0)
        return false;
    for (std::size_t I = 0; I < Result.Primitives.size(); ++I) {
        const GLBPrimitive& Theirs = Result.Primitives[I];
        const GLBPrimitive& Ours = Importer.GetPrimitives()[I];
        if (Theirs.Indices != Ours.Indices || Theirs.Vertices.size() != Ours.Vertices.size() ||
            std::memcmp(Theirs.Vertices.data(), Ours.Vertices.data(), Ours.Vertices.size() * sizeof(GLBVertex)) != 0)
            return false;
    }
    return true;
}

// One line of peak memory per loader for File; before the timed runs, so that no heap the
// benchmarks left behind hides new pages.
void PrintPeakMemory(const Sample& File)
{
    std::uint64_t Returned = 0;
    const std::int64_t Ours = PeakGrowth([&](auto&& Measure) {
        GLBImporter Importer;
        if (!Importer.LoadFileCpu(File.Path))
            return;
        Measure();
        for (const GLBPrimitive& P : Importer.GetPrimitives())
            Returned += P.Vertices.size() * sizeof(GLBVertex) + P.Indices.size() * sizeof(std::uint32_t);
    });
    const std::int64_t Parse = PeakGrowth([&](auto&& Measure) {
        tinygltf::Model Model;
        if (ParseWithTinyGltf(File.Path, false, Model))
            Measure();
    });
    const std::int64_t Convert = PeakGrowth([&](auto&& Measure) {
        tinygltf::Model Model;
        Converted Result;
        if (ConvertWithTinyGltf(File.Path, Model, Result))
            Measure();
    });
    const auto MB = [](double Bytes) { return Bytes / 1e6; };
    std::printf("memory glb_import %s file=%.1fMB returned=%.1fMB limit=%.1fMB ours=%.1fMB tinygltf_parse=%.1fMB "
                "tinygltf_convert=%.1fMB\n",
                File.Name.c_str(), MB(File.Bytes), MB(Returned), MB(1.5 * File.Bytes + Returned), MB(Ours), MB(Parse),
                MB(Convert));
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    // Repetitions of the loaders take turns in a random order, so a change in what the rest
    // of the machine is doing while the bench runs does not land on one loader alone. A flag
    // given on the command line comes later and wins.
    bench::InitBenchmark(argc, argv, {}, {"--benchmark_enable_random_interleaving=true"});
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
        for (const auto& [Loader, Fn] : {std::pair{"ours", &BenchOurs}, std::pair{"tinygltf_parse", &BenchTinyGltfParse},
                                         std::pair{"tinygltf_convert", &BenchTinyGltfConvert}})
            benchmark::RegisterBenchmark((std::string("glb_import/") + Loader + "/" + File.Name).c_str(), Fn, File)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(7)
                ->ReportAggregatesOnly(true);
    }

    PrintPeakMemory(Files.back());
    MedianReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();

    for (const Sample& File : Files) {
        const auto Ours = Reporter.Medians.find("glb_import/ours/" + File.Name);
        for (const char* Peer : {"tinygltf_parse", "tinygltf_convert"}) {
            const auto Theirs = Reporter.Medians.find(std::string("glb_import/") + Peer + "/" + File.Name);
            if (Ours != Reporter.Medians.end() && Theirs != Reporter.Medians.end() && Theirs->second > 0)
                std::printf("ratio glb_import %s ours/%s=%.3f\n", File.Name.c_str(), Peer,
                            Ours->second / Theirs->second);
        }
    }
    for (const Sample& File : Files)
        std::printf("check glb_import %s tinygltf_convert builds what ours returns: %s\n", File.Name.c_str(),
                    ConvertMatchesOurs(File) ? "yes" : "no");
    fs::remove_all(Scratch);
    return 0;
}
