// Cost of the asset program's 2D batcher on a headless 3.3 core context (Mesa, software or
// GPU as the machine has it): a whole interface frame of rectangles, cached text and images,
// and the price of a string seen for the first time (SDL_ttf rendering plus upload).
#include <string>

#include <benchmark/benchmark.h>

#include "gl_fixture.h"
#include "mesh_splitter_ui.h"

namespace {

using tarvik::mesh_splitter::MeshSplitterUI;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr const char* kFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

struct Scene
{
    tarvik_test::HeadlessGL GL{3, 3, kWidth, kHeight};
    MeshSplitterUI UI;
    unsigned int Image = 0;
    bool Ok = false;

    Scene()
    {
        Ok = GL.Ok() && UI.Init(kFont);
        const unsigned char Pixel[4] = {200, 120, 40, 255};
        glGenTextures(1, &Image);
        glBindTexture(GL_TEXTURE_2D, Image);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixel);
        glBindTexture(GL_TEXTURE_2D, 0);
    }
    ~Scene()
    {
        UI.Destroy();
        glDeleteTextures(1, &Image);
    }
};

// Cards: a rectangle, an outline, two captions (from a pool of 64 strings, so they hit the
// cache after the first frame) and a thumbnail each, inside the rail's clip.
void BM_InterfaceFrame(benchmark::State& State)
{
    Scene S;
    if (!S.Ok) {
        State.SkipWithError("no headless GL or font");
        return;
    }
    const int Cards = int(State.range(0));
    std::string Names[64];
    for (int i = 0; i < 64; ++i)
        Names[i] = "Model " + std::to_string(i);
    for (auto _ : State) {
        S.UI.Begin(kWidth, kHeight);
        S.UI.PushClip({8, 78, 1272, 674});
        for (int i = 0; i < Cards; ++i) {
            const float X = 12.0f + float(i % 8) * 156.0f;
            const float Y = 82.0f + float((i / 8) % 8) * 74.0f;
            S.UI.Rect({X, Y, X + 150, Y + 70}, 0.2f, 0.22f, 0.28f, 1);
            S.UI.Outline({X, Y, X + 150, Y + 70}, 0.5f, 0.6f, 0.9f, 1, 1);
            S.UI.Image(S.Image, {X + 4, Y + 4, X + 66, Y + 66}, 1);
            S.UI.Text(Names[i % 64], X + 72, Y + 8, 16, 1, 1, 1, 1);
            S.UI.Text(Names[(i + 7) % 64], X + 72, Y + 34, 14, 0.7f, 0.8f, 1, 1);
        }
        S.UI.PopClip();
        S.UI.End();
        glFinish();
    }
    State.SetItemsProcessed(State.iterations() * Cards);
}
BENCHMARK(BM_InterfaceFrame)->Arg(64)->Arg(512)->Unit(benchmark::kMicrosecond);

// Every iteration draws a string never seen before; eviction runs every 129 frames or so,
// its cost spread over them.
void BM_NewString(benchmark::State& State)
{
    Scene S;
    if (!S.Ok) {
        State.SkipWithError("no headless GL or font");
        return;
    }
    long Serial = 0;
    for (auto _ : State) {
        S.UI.Begin(kWidth, kHeight);
        S.UI.Text("Asset " + std::to_string(Serial++), 10, 10, 16, 1, 1, 1, 1);
        S.UI.End();
        glFinish();
    }
    State.SetItemsProcessed(State.iterations());
}
BENCHMARK(BM_NewString)->Unit(benchmark::kMicrosecond);

} // namespace
