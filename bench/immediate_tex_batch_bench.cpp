// The textured and point batcher against the colour-only one on a headless 3.3 core context
// (Mesa, software or GPU as the machine has it). A frame draws 10,000 textured quads (100
// primitives of 100 quads, 60,000 vertices) or 10,000 points (100 primitives of 100) through
// ImmediateTexBatch, beside the same vertex counts of colour-only triangles through
// ImmediateBatch. Everything covers a pixel or less, so the cost measured is the batchers'.
// Items are vertices. After the run:
//   ratio immediate_tex_batch quads ours/immediate_batch=<x>
//   ratio immediate_tex_batch points ours/immediate_batch=<x>
//   ratio immediate_tex_batch triangles ours/immediate_batch=<x>
//   ratio immediate_tex_batch points ours/raw_gl_points=<x>
//   ratio immediate_tex_batch raw_gl points/triangles=<x>
// The third draws the colour side's triangles through ours: the batcher's own overhead with
// the primitive the same. The last two are the floor: the same 10,000 points (or the colour
// side's 10,000 triangle vertices) uploaded and drawn by one glDrawArrays through a minimal
// program, so what the batcher adds is apart from what the driver itself spends on points
// against triangles. A pixel-sized point lights its pixel; most of the colour side's small
// triangles light none.
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench_args.h"
#include "bench_report.h"
#include "gfx/immediate_batch.h"
#include "gfx/immediate_tex_batch.h"
#include "gl_fixture.h"

namespace {

constexpr int kSize = 64;
constexpr int kPrimitives = 100;
constexpr int kPerPrimitive = 100;
constexpr float kQuad = 0.004f;

float GridX(int i)
{
    return float(i % 100) * 0.02f - 1.0f;
}
float GridY(int i)
{
    return float(i / 100) * 0.02f - 1.0f;
}
// Vertex i of the colour side's point-count triangles, three to a small triangle.
float TriangleX(int i)
{
    return GridX(i) + (i % 3 == 1 ? kQuad : 0.0f);
}
float TriangleY(int i)
{
    return GridY(i) + (i % 3 == 2 ? kQuad : 0.0f);
}

// The six corners of quad q as two triangles: (x, y, u, v).
template <class Emit> void QuadCorners(int q, Emit&& Out)
{
    const float x = GridX(q), y = GridY(q);
    const float C[6][4] = {{x, y, 0, 0},         {x + kQuad, y, 1, 0}, {x + kQuad, y + kQuad, 1, 1},
                           {x, y, 0, 0},         {x + kQuad, y + kQuad, 1, 1}, {x, y + kQuad, 0, 1}};
    for (const auto& Corner : C)
        Out(Corner[0], Corner[1], Corner[2], Corner[3]);
}

struct Context
{
    tarvik_test::HeadlessGL GL{3, 3, kSize, kSize};
    GLuint Texture = 0;

    Context()
    {
        if (!GL.Ok())
            return;
        GL.Bind();
        const std::uint8_t Texels[16] = {255, 255, 255, 255, 200, 200, 200, 255, 200, 200, 200, 255, 255, 255, 255, 255};
        glGenTextures(1, &Texture);
        glBindTexture(GL_TEXTURE_2D, Texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~Context()
    {
        if (Texture)
            glDeleteTextures(1, &Texture);
    }
};

// Frames of kPrimitives primitives, each drawn by Primitive(Batch, p) on a fresh context.
template <class BatchT, class PrimitiveFn>
void RunFrames(benchmark::State& State, int64_t VerticesPerPrimitive, PrimitiveFn&& Primitive)
{
    Context C;
    BatchT Batch;
    if (!C.GL.Ok() || !Batch.Init()) {
        State.SkipWithError("no headless GL or batcher");
        return;
    }
    Batch.SetTexture(C.Texture);
    for (auto _ : State) {
        glClear(GL_COLOR_BUFFER_BIT);
        for (int p = 0; p < kPrimitives; ++p)
            Primitive(Batch, p);
        glFinish();
    }
    State.SetItemsProcessed(State.iterations() * int64_t(kPrimitives) * VerticesPerPrimitive);
    Batch.Destroy();
}

// The colour-only batcher has no texture; the call keeps RunFrames one body for both.
struct ColourBatch : ImmediateBatch
{
    void SetTexture(unsigned) {}
};

void BM_TexBatchQuads(benchmark::State& State)
{
    RunFrames<ImmediateTexBatch>(State, kPerPrimitive * 6, [](ImmediateTexBatch& Batch, int p) {
        Batch.Begin(ImmediateTexBatch::PrimitiveType::Triangles);
        Batch.Color(0.2f, 0.6f, 1.0f, 1.0f);
        for (int q = p * kPerPrimitive; q < (p + 1) * kPerPrimitive; ++q)
            QuadCorners(q, [&](float x, float y, float u, float v) {
                Batch.TexCoord(u, v);
                Batch.Vertex(x, y, 0.0f);
            });
        Batch.End();
    });
}

void BM_ColourBatchQuads(benchmark::State& State)
{
    RunFrames<ColourBatch>(State, kPerPrimitive * 6, [](ColourBatch& Batch, int p) {
        Batch.Begin(ImmediateBatch::PrimitiveType::Triangles);
        Batch.Color(0.2f, 0.6f, 1.0f, 1.0f);
        for (int q = p * kPerPrimitive; q < (p + 1) * kPerPrimitive; ++q)
            QuadCorners(q, [&](float x, float y, float, float) { Batch.Vertex(x, y, 0.0f); });
        Batch.End();
    });
}

void BM_TexBatchPoints(benchmark::State& State)
{
    RunFrames<ImmediateTexBatch>(State, kPerPrimitive, [](ImmediateTexBatch& Batch, int p) {
        Batch.SetTexture(0);
        Batch.SetPointSize(1.0f);
        Batch.Begin(ImmediateTexBatch::PrimitiveType::Points);
        Batch.Color(1.0f, 0.8f, 0.2f, 1.0f);
        for (int i = p * kPerPrimitive; i < (p + 1) * kPerPrimitive; ++i)
            Batch.Vertex(GridX(i), GridY(i), 0.0f);
        Batch.End();
    });
}

// The same 100 vertices a primitive as triangles (33 of them; GL skips the last vertex).
template <class BatchT> void PointCountTriangles(BatchT& Batch, int p)
{
    Batch.Begin(BatchT::PrimitiveType::Triangles);
    Batch.Color(1.0f, 0.8f, 0.2f, 1.0f);
    for (int i = p * kPerPrimitive; i < (p + 1) * kPerPrimitive; ++i)
        Batch.Vertex(TriangleX(i), TriangleY(i), 0.0f);
    Batch.End();
}

void BM_ColourBatchPointCount(benchmark::State& State)
{
    RunFrames<ColourBatch>(State, kPerPrimitive, PointCountTriangles<ColourBatch>);
}

// Ours drawing the colour side's triangles untextured: the batcher against the batcher with
// the primitive the same, so the points' remaining cost is apart from the batcher's own.
void BM_TexBatchPointCountTriangles(benchmark::State& State)
{
    RunFrames<ImmediateTexBatch>(State, kPerPrimitive, [](ImmediateTexBatch& Batch, int p) {
        Batch.SetTexture(0);
        PointCountTriangles(Batch, p);
    });
}

// No batcher: per frame the 10,000 positions go up in one buffer and down in one draw, as
// points or as the triangles of BM_ColourBatchPointCount.
void RawGLFrames(benchmark::State& State, GLenum Mode)
{
    Context C;
    if (!C.GL.Ok()) {
        State.SkipWithError("no headless GL");
        return;
    }
    const char* VertexSource = "#version 330 core\nlayout(location = 0) in vec3 aPos;\n"
                               "void main() { gl_Position = vec4(aPos, 1.0); }\n";
    const char* FragmentSource = "#version 330 core\nout vec4 FragColor;\n"
                                 "void main() { FragColor = vec4(1.0, 0.8, 0.2, 1.0); }\n";
    const GLuint Program = glCreateProgram();
    for (const auto& [Kind, Source] : {std::pair{GLenum(GL_VERTEX_SHADER), VertexSource},
                                       std::pair{GLenum(GL_FRAGMENT_SHADER), FragmentSource}}) {
        const GLuint Shader = glCreateShader(Kind);
        glShaderSource(Shader, 1, &Source, nullptr);
        glCompileShader(Shader);
        glAttachShader(Program, Shader);
        glDeleteShader(Shader);
    }
    glLinkProgram(Program);
    GLint Linked = 0;
    glGetProgramiv(Program, GL_LINK_STATUS, &Linked);
    if (!Linked) {
        glDeleteProgram(Program);
        State.SkipWithError("raw program did not link");
        return;
    }
    constexpr int kPoints = kPrimitives * kPerPrimitive;
    const bool bTriangles = Mode == GL_TRIANGLES;
    std::vector<float> Positions;
    Positions.reserve(kPoints * 3);
    for (int i = 0; i < kPoints; ++i)
        Positions.insert(Positions.end(), {bTriangles ? TriangleX(i) : GridX(i), bTriangles ? TriangleY(i) : GridY(i), 0.0f});
    GLuint Vao = 0, Vbo = 0;
    glGenVertexArrays(1, &Vao);
    glGenBuffers(1, &Vbo);
    glBindVertexArray(Vao);
    glBindBuffer(GL_ARRAY_BUFFER, Vbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 0, nullptr);
    glUseProgram(Program);
    for (auto _ : State) {
        glClear(GL_COLOR_BUFFER_BIT);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(Positions.size() * sizeof(float)), Positions.data(), GL_STREAM_DRAW);
        glDrawArrays(Mode, 0, kPoints);
        glFinish();
    }
    State.SetItemsProcessed(State.iterations() * int64_t(kPoints));
    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteBuffers(1, &Vbo);
    glDeleteVertexArrays(1, &Vao);
    glDeleteProgram(Program);
}

void BM_RawGLPoints(benchmark::State& State)
{
    RawGLFrames(State, GL_POINTS);
}

void BM_RawGLPointCountTriangles(benchmark::State& State)
{
    RawGLFrames(State, GL_TRIANGLES);
}

BENCHMARK(BM_TexBatchQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourBatchQuads)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TexBatchPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ColourBatchPointCount)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TexBatchPointCountTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLPoints)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RawGLPointCountTriangles)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    bench::InitBenchmark(argc, argv);
    PerIterationReporter Reporter;
    benchmark::RunSpecifiedBenchmarks(&Reporter);
    benchmark::Shutdown();
    // The console reporter leaves its colour reset without a line end.
    std::cout << std::endl;
    // Equal vertex counts on both sides, so the time ratio is the ratio per vertex.
    double Quads = 0.0, Points = 0.0;
    if (PerIterationReporter::Ratio(Reporter.RealSeconds, "BM_TexBatchQuads/real_time", "BM_ColourBatchQuads/real_time", Quads))
        std::printf("ratio immediate_tex_batch quads ours/immediate_batch=%.3f\n", Quads);
    if (PerIterationReporter::Ratio(Reporter.RealSeconds, "BM_TexBatchPoints/real_time",
                                     "BM_ColourBatchPointCount/real_time", Points))
        std::printf("ratio immediate_tex_batch points ours/immediate_batch=%.3f\n", Points);
    double Triangles = 0.0;
    if (PerIterationReporter::Ratio(Reporter.RealSeconds, "BM_TexBatchPointCountTriangles/real_time",
                                     "BM_ColourBatchPointCount/real_time", Triangles))
        std::printf("ratio immediate_tex_batch triangles ours/immediate_batch=%.3f\n", Triangles);
    double RawPoints = 0.0;
    if (PerIterationReporter::Ratio(Reporter.RealSeconds, "BM_TexBatchPoints/real_time", "BM_RawGLPoints/real_time",
                                     RawPoints))
        std::printf("ratio immediate_tex_batch points ours/raw_gl_points=%.3f\n", RawPoints);
    double RawFloor = 0.0;
    if (PerIterationReporter::Ratio(Reporter.RealSeconds, "BM_RawGLPoints/real_time",
                                     "BM_RawGLPointCountTriangles/real_time", RawFloor))
        std::printf("ratio immediate_tex_batch raw_gl points/triangles=%.3f\n", RawFloor);
    return 0;
}
