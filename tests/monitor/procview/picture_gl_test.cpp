// The whole process viewer as a person sees it: the shell's renderer with the build's fonts
// draws a busy machine on a 1920 x 1080 page, saved for review as
// build/test-artifacts/procview_page.png; the background, the panel titles and the chart
// lines are found in the pixels.
#include <filesystem>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "../../text/text_env.h"
#include "gl_fixture.h"
#include "png_file.h"
#include "procview_scene.h"
#include "shell/gl_rend.h"
#include "text/gltheme.h"

namespace {

constexpr int kW = 1920, kH = 1080;

int CountNear(const std::vector<tarvik_test::RGBA8>& Pixels, int R, int G, int B, int Tolerance)
{
    int Count = 0;
    for (const tarvik_test::RGBA8& P : Pixels)
        Count += std::abs(P.R - R) <= Tolerance && std::abs(P.G - G) <= Tolerance && std::abs(P.B - B) <= Tolerance;
    return Count;
}

} // namespace

TEST(picture, BusyMachineOnOnePage)
{
    tarvik_test::HeadlessGL GL(3, 3, kW, kH);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    ASSERT_TRUE(Renderer.Init());
    text_test::CoreScope Scope(&Renderer, kW, kH);
    GLTheme::SetUIScale(1.0);
    GLTheme::SetTextScale(1.0);

    SystemStatsSampler IdleSampler;
    DOZazView View(39000);
    View.SetSampler(&IdleSampler);
    procview_test::InstallBusyScene(View, 2000);

    ASSERT_TRUE(Renderer.BeginScreenFrame(kW, kH));
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
    Renderer.EndScreenFrame();
    glFinish();
    const std::vector<tarvik_test::RGBA8> Pixels = GL.ReadAll();
    std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
    EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/procview_page.png", Pixels, kW, kH));

    // The page's corner is the view background (0.01, 0.014, 0.02).
    const tarvik_test::RGBA8 Corner = Pixels[2 * kW + 2];
    EXPECT_LE(Corner.R, 6);
    EXPECT_LE(Corner.B, 8);
    // Red panel titles, the cyan CPU history and the GPU series are on the page.
    EXPECT_GT(CountNear(Pixels, 255, 13, 10, 40), 200) << "panel titles";
    EXPECT_GT(CountNear(Pixels, 46, 235, 245, 30), 300) << "CPU history";
    EXPECT_GT(CountNear(Pixels, 255, 199, 51, 30), 100) << "GPU power series";
}
