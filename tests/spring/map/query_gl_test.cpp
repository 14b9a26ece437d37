// A copy of a drawn map's loader, sampled on a worker while the GL thread keeps drawing the
// map and asking the renderer itself: the copy shares nothing with the renderer (run under
// the thread sanitizer too).
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "spring/springmap_renderer.h"
#include "spring_test_maps.h"
#include "temp_dir.h"

namespace {

using namespace spring_test;

class query : public tarvik_test::GLTest
{
protected:
    // The mesh renderer and batch are static members shared between renderers, so a test lets them
    // go itself instead of leaving them to the renderer's destructor.
    void TearDown() override { ReleaseSpringMapRenderResources(); }

    tarvik_test::TempDir Dir{"tarvik-terrain-query-gl"};
};

TEST_F(query, LoaderCopySampledWhileTheRendererDraws)
{
    TestMapSpec Spec;
    Spec.MaxHeight = 400.0f;
    Spec.bSMT = true;
    Spec.bWaterPlane = true;
    // Neighbouring samples differ widely, and the remainder keeps them in 16 bits: column 64, row
    // 64 gives 103040 % 65536 = 37504. A height read at the wrong place would hardly match.
    Spec.Sample = [](int Column, int Row) { return std::uint16_t((Column * 997 + Row * 613) % 65536); };
    SpringMapRenderer Renderer;
    Renderer.WaterLevel = 100.0f;
    ASSERT_TRUE(Renderer.LoadMap(WriteTestMap(Dir.Path(), "shared", Spec))) << Renderer.GetLastError();

    const SpringMapLoader Copy = Renderer.GetMap();
    std::atomic<bool> bDrawing{true};
    std::vector<float> Sampled;
    std::thread Sampler([&] {
        int Step = 0;
        // At least 500 samples are taken even if drawing ends first, and at most 20000 however
        // long it lasts.
        while ((bDrawing.load() || Step < 500) && Step < 20000) {
            // x runs from −250 to 230 and z from −240 to 244, inside the map's ±256. As 97 and 89
            // share no factor, a position comes back only after 8633 steps.
            Sampled.push_back(SpringMapTerrainHeight(Copy, float(Step % 97) * 5.0f - 250.0f, float(Step % 89) * 5.5f - 240.0f));
            ++Step;
        }
    });
    const float Projection[16] = {1.0f / 256, 0, 0, 0, 0, 1.0f / 256, 0, 0, 0, 0, -0.001f, 0, 0, 0, -1.0f, 1};
    const float View[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, -1000, 1};
    for (int Frame = 0; Frame < 20; ++Frame) {
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Renderer.SetCameraMatrices(Projection, View);
        Renderer.Render(Frame % 2 == 1);
        Renderer.RenderStartBoxes({{Frame, 0, 0, 100, 200}}, true, 0.0);
        (void)Renderer.GetTerrainNormal(float(Frame), -float(Frame));
        (void)GL.ReadPixel(32, 32);
    }
    bDrawing = false;
    // Sampled belongs to the worker until this join; reading it earlier would be a race.
    Sampler.join();
    ASSERT_GE(Sampled.size(), 500u);
    for (std::size_t Step = 0; Step < Sampled.size(); ++Step)
        ASSERT_EQ(Sampled[Step],
                  Renderer.GetTerrainHeight(float(Step % 97) * 5.0f - 250.0f, float(Step % 89) * 5.5f - 240.0f))
            << Step;
}

} // namespace
