// Throughput of the immediate batcher on a headless 3.3 core context (Mesa, software or GPU
// as the machine has it): 10,000 primitives of 100 vertices a frame, each End one upload
// and one draw, the 4 MiB stream orphaned about seven times a frame. Items are vertices.
#include <array>
#include <cmath>

#include <benchmark/benchmark.h>

#include "gfx/immediate_batch.h"
#include "gl_fixture.h"

namespace {

constexpr int kSize = 64;
constexpr int kPrimitives = 10000;
constexpr int kVertices = 100;

// A small disc outline: it covers a few pixels, so the cost measured is the batcher's.
std::array<float, 2 * kVertices> MakeDisc()
{
    std::array<float, 2 * kVertices> Points{};
    for (int v = 0; v < kVertices; ++v) {
        const float a = float(v) * 6.2831853f / kVertices;
        Points[2 * v] = 0.005f * std::cos(a);
        Points[2 * v + 1] = 0.005f * std::sin(a);
    }
    return Points;
}

void DrawFrame(ImmediateBatch& Batch, ImmediateBatch::PrimitiveType Type)
{
    static const std::array<float, 2 * kVertices> Disc = MakeDisc();
    for (int p = 0; p < kPrimitives; ++p) {
        Batch.PushMatrix();
        Batch.Translate(float(p % 100) * 0.02f - 1.0f, float(p / 100) * 0.02f - 1.0f, 0.0f);
        Batch.Begin(Type);
        Batch.Color(0.2f, 0.6f, 1.0f, 1.0f);
        for (int v = 0; v < kVertices; ++v)
            Batch.Vertex(Disc[2 * v], Disc[2 * v + 1], 0.0f);
        Batch.End();
        Batch.PopMatrix();
    }
}

void Run(benchmark::State& State, ImmediateBatch::PrimitiveType Type)
{
    tarvik_test::HeadlessGL GL(3, 3, kSize, kSize);
    if (!GL.Ok()) {
        State.SkipWithError("no headless GL");
        return;
    }
    GL.Bind();
    ImmediateBatch Batch;
    if (!Batch.Init()) {
        State.SkipWithError("batcher did not initialise");
        return;
    }
    for (auto _ : State) {
        glClear(GL_COLOR_BUFFER_BIT);
        DrawFrame(Batch, Type);
        glFinish();
    }
    State.SetItemsProcessed(State.iterations() * int64_t(kPrimitives) * kVertices);
    Batch.Destroy();
}

void BM_LineStrips(benchmark::State& State)
{
    Run(State, ImmediateBatch::PrimitiveType::LineStrip);
}
BENCHMARK(BM_LineStrips)->Unit(benchmark::kMillisecond)->UseRealTime();

// Each fan of 100 becomes 98 triangles (294 vertices) before upload.
void BM_TriangleFans(benchmark::State& State)
{
    Run(State, ImmediateBatch::PrimitiveType::TriangleFan);
}
BENCHMARK(BM_TriangleFans)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
