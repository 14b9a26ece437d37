// The GL-free OBJ parse (what LoadFile spends before textures): a real model from memory,
// and a generated grid whose size is the argument.
#include <fstream>
#include <sstream>
#include <string>

#include <benchmark/benchmark.h>

#include "mesh/objimporter_internal.h"

namespace {

using namespace OBJImporterInternal;

// Both benchmarks end up here with the whole text already in memory, so no file reading falls
// inside the timed loop.
void Parse(benchmark::State& State, const std::string& Text)
{
    std::size_t Triangles = 0;
    for (auto _ : State) {
        // Parsing consumes the stream, so each iteration needs a new one; its copy of Text is
        // timed along with the parse.
        std::istringstream In(Text);
        OBJParseResult Result;
        ParseOBJ(In, ".", {}, {}, Result, nullptr);
        // Reset on every pass so the counter reports one parse's triangles, not a sum over all
        // iterations.
        Triangles = 0;
        for (const OBJPrimitive& Primitive : Result.Primitives)
            Triangles += Primitive.Indices.size() / 3;
        benchmark::DoNotOptimize(Result);
    }
    State.SetBytesProcessed(std::int64_t(State.iterations()) * std::int64_t(Text.size()));
    State.counters["triangles"] = double(Triangles);
}

void BM_ObjParseWuson(benchmark::State& State)
{
    std::ifstream In("/usr/share/assimp/models/OBJ/WusonOBJ.obj", std::ios::binary);
    if (!In) {
        State.SkipWithError("assimp-testmodels is not installed");
        return;
    }
    std::stringstream Text;
    Text << In.rdbuf();
    Parse(State, Text.str());
}
BENCHMARK(BM_ObjParseWuson)->Unit(benchmark::kMillisecond);

// An N x N grid of quads with texture coordinates and normals.
void BM_ObjParseGrid(benchmark::State& State)
{
    const int N = int(State.range(0));
    std::string Text = "vn 0 0 1\nvt 0 0\n";
    for (int Y = 0; Y <= N; ++Y)
        for (int X = 0; X <= N; ++X)
            Text += "v " + std::to_string(X) + " " + std::to_string(Y) + " 0\n";
    for (int Y = 0; Y < N; ++Y)
        for (int X = 0; X < N; ++X) {
            // OBJ indices start at 1 and a row holds N + 1 vertices. With N = 64, the quad at X =
            // 0, Y = 1 gets A = 66, B = 67, C = 132 and D = 131, which runs counter-clockwise and
            // so agrees with the +Z normal.
            const int A = Y * (N + 1) + X + 1;
            const int B = A + 1, C = A + N + 2, D = A + N + 1;
            Text += "f " + std::to_string(A) + "/1/1 " + std::to_string(B) + "/1/1 " + std::to_string(C) + "/1/1 " +
                    std::to_string(D) + "/1/1\n";
        }
    Parse(State, Text);
}
// 64 gives 4,225 vertices and 4,096 quads; 512 gives 263,169 and 262,144.
BENCHMARK(BM_ObjParseGrid)->Arg(64)->Arg(512)->Unit(benchmark::kMillisecond);

} // namespace
