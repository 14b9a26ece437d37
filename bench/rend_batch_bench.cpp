// Cost of the GL renderer's batching on a headless 3.3 core context (Mesa, software or GPU as
// the machine has it): rectangles in one draw group against one group per rectangle (every
// endFrame submits), and text-like textured quads.
#include <vector>

#include <benchmark/benchmark.h>

#include "gl_fixture.h"
#include "shell/gl_rend.h"
#include "text/glcolor.h"

namespace {

constexpr int kSize = 256;

struct Scene
{
    // Member order matters: Renderer is destroyed before GL, and the destructor body runs before
    // either, so Destroy still has a living context to work in.
    tarvik_test::HeadlessGL GL{3, 3, kSize, kSize};
    GLRend Renderer;
    bool bOk = false;

    Scene()
    {
        // The short circuit keeps Init from running without a context. bOk is therefore true only
        // when both steps succeeded, and the destructor relies on that to decide whether Destroy
        // is due.
        bOk = GL.Ok() && Renderer.Init();
        GL.Bind();
    }
    ~Scene()
    {
        if (bOk)
            Renderer.Destroy();
    }
};

// Small rectangles spread over the target, as a dense widget panel would draw them.
void DrawRects(GLRend& Renderer, int Count)
{
    const GLColor Colour(0.2f, 0.4f, 0.8f, 0.9f);
    for (int i = 0; i < Count; ++i) {
        // Columns and rows are 1/32 = 0.03125 apart, and a rectangle is 0.025 wide, so neighbours
        // do not touch. Index 65 is column 1 of row 1, at X = -0.96875 and Y = 0.96875. After 64 *
        // 64 = 4096 rectangles the pattern starts again at the top left, so a count of 10000 draws
        // over itself.
        const float X = -1.0f + float(i % 64) / 32.0f;
        const float Y = 1.0f - float((i / 64) % 64) / 32.0f;
        Renderer.drawRect(X, Y, X + 0.025f, Y - 0.025f, Colour);
    }
}

void BM_RectsOneGroup(benchmark::State& State)
{
    Scene S;
    if (!S.bOk) {
        State.SkipWithError("no headless GL");
        return;
    }
    const int Count = int(State.range(0));
    for (auto _ : State) {
        S.Renderer.BeginScreenFrame(kSize, kSize);
        S.Renderer.beginFrame();
        DrawRects(S.Renderer, Count);
        S.Renderer.endFrame();
        S.Renderer.EndScreenFrame();
        // GL only queues work; waiting here puts the drawing itself inside the timed iteration and
        // leaves nothing over for the next one.
        glFinish();
    }
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_RectsOneGroup)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_RectsGroupEach(benchmark::State& State)
{
    Scene S;
    if (!S.bOk) {
        State.SkipWithError("no headless GL");
        return;
    }
    const int Count = int(State.range(0));
    for (auto _ : State) {
        S.Renderer.BeginScreenFrame(kSize, kSize);
        for (int i = 0; i < Count; ++i) {
            S.Renderer.beginFrame();
            // A count of 1 restarts the index at 0, so each group draws the same top-left
            // rectangle.
            DrawRects(S.Renderer, 1);
            S.Renderer.endFrame();
        }
        S.Renderer.EndScreenFrame();
        glFinish();
    }
    State.SetItemsProcessed(State.iterations() * Count);
}
BENCHMARK(BM_RectsGroupEach)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_TextQuads(benchmark::State& State)
{
    Scene S;
    if (!S.bOk) {
        State.SkipWithError("no headless GL");
        return;
    }
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    const std::vector<unsigned char> Texels(64 * 64 * 4, 255);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 64, 64, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texels.data());
    // The texture was bound by a direct GL call that the renderer did not see, so whatever it
    // remembers of the GL state has to be dropped before it draws.
    S.Renderer.invalidateGLStateCache();
    // 40 lines of 80 glyph cells.
    std::vector<RendTexturedQuad> Quads;
    for (int Line = 0; Line < 40; ++Line) {
        for (int Col = 0; Col < 80; ++Col) {
            // 80 columns of 0.025 and 40 lines of 0.05 both add up to 2.0, so the 3200 cells cover
            // clip space from -1 to 1 edge to edge.
            const float X = -1.0f + Col * 0.025f, Y = 1.0f - Line * 0.05f;
            Quads.push_back({X, Y, X + 0.025f, Y - 0.05f, 0, 0, 0.1f, 0.1f});
        }
    }
    for (auto _ : State) {
        S.Renderer.BeginScreenFrame(kSize, kSize);
        S.Renderer.beginFrame();
        S.Renderer.drawTexturedQuads(Texture, Quads, GLColor(1, 1, 1, 1));
        S.Renderer.endFrame();
        S.Renderer.EndScreenFrame();
        glFinish();
    }
    State.SetItemsProcessed(State.iterations() * int64_t(Quads.size()));
    // This has to come before S goes out of scope, since S owns the context the texture lives in.
    glDeleteTextures(1, &Texture);
}
BENCHMARK(BM_TextQuads)->Unit(benchmark::kMicrosecond);

} // namespace
