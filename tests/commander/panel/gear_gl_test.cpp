// The transfer dialog as a person sees it: the shell's renderer with the build's fonts draws
// the panel with a job held at 40 % by the test, saved for review as
// build/test-artifacts/commander_transfer.png; the dialog's border, both bars and the green
// gear are found in the pixels.
#include <gtest/gtest.h>

#include <filesystem>

#include "build_paths.h"
#include "commander/divazaduvudpanel.h"
#include "gl_fixture.h"
#include "png_file.h"
#include "services/app_paths.h"
#include "shell/gl_rend.h"
#include "temp_dir.h"
#include "text_env.h"
#include "widgets/glprogressbar.h"

namespace {

namespace fs = std::filesystem;

constexpr int kW = 1280, kH = 800;

bool Near(const tarvik_test::RGBA8& P, int R, int G, int B, int Tolerance)
{
    return std::abs(P.R - R) <= Tolerance && std::abs(P.G - G) <= Tolerance && std::abs(P.B - B) <= Tolerance;
}

TEST(gear, TheDialogWithItsBarsAndTheGreenGear)
{
    tarvik_test::HeadlessGL GL(3, 3, kW, kH);
    ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
    text_test::AssetsRoot Assets;
    tarvik_test::TempDir Dir("commander-gear");
    fs::create_directories(Dir / "root/alpha");
    tarvik_test::ScopedEnv Home("HOME", Dir.Path());
    AppPaths::SetCreateRuntimeSkeleton(false);
    AppPaths::SetDefaultRoots(Dir / "root", Assets.Assets(), Dir / "runtime");
    AppPaths::ConfigureFromCLI(0, nullptr);
    GLRend Renderer;
    ASSERT_TRUE(Renderer.Init());
    text_test::CoreScope Scope(&Renderer, kW, kH);

    DIVazaduvudPanel Panel(7);
    ASSERT_TRUE(Panel.Init());
    Panel.RefreshAllPanes();
    auto Job = std::make_shared<DIVazaduvudTransferJob>(false, 3, "Commander");
    Job->SetStage(DIVazaduvudTransferStage::Copying, "");
    Job->SetTotals(3, 1000u << 20);
    Job->SetCurrentPath(Dir / "root/alpha/big.bin", 500u << 20);
    Job->AddBytesDone(400u << 20);
    Panel.ActiveTransferJob = Job;
    Panel.bTransferDialogForeground = true;

    for (int Frame = 0; Frame < 2; ++Frame) {
        ASSERT_TRUE(Renderer.BeginScreenFrame(kW, kH));
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        ASSERT_TRUE(Renderer.beginFrame());
        Panel.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Renderer.endFrame();
        Panel.RenderOverlay(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Renderer.EndScreenFrame();
    }
    glFinish();
    EXPECT_NEAR(Panel.pTransferOverallProgressBar->Value, 0.4, 1e-9);
    const std::vector<tarvik_test::RGBA8> Pixels = GL.ReadAll();
    fs::create_directories(tarvik_test::BuildPath("artifacts"));
    // Rows as read back, bottom first; the file gets them top first.
    EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/commander_transfer.png", Pixels,
                                      kW, kH));
    // The content column keeps the whole panel under the overlay: the action row with the
    // red "F8 Delete" sits at the bottom of the screen, not squeezed into an upper part.
    int RedNearBottom = 0;
    for (int y = 0; y < 50; ++y) // rows bottom first
        for (int x = 1060; x < 1250; ++x) {
            const tarvik_test::RGBA8& P = Pixels[size_t(y) * kW + size_t(x)];
            RedNearBottom += P.R > 30 && P.R > 2 * P.G && P.R > 2 * P.B; // dimmed by the overlay
        }
    EXPECT_GT(RedNearBottom, 1000);

    int Gold = 0, OverallFill = 0, FileFill = 0, Green = 0;
    for (const tarvik_test::RGBA8& P : Pixels) {
        Gold += Near(P, 219, 189, 71, 12);        // the dialog's border
        OverallFill += Near(P, 199, 143, 51, 12); // overall bar
        FileFill += Near(P, 66, 138, 224, 12);    // file bar
        Green += P.G > 120 && P.G > P.R + 60 && P.G > P.B + 20;
    }
    EXPECT_GT(Gold, 1000);
    EXPECT_GT(OverallFill, 500);
    EXPECT_GT(FileFill, 500);
    EXPECT_GT(Green, 300);
    Panel.ActiveTransferJob.reset();
    Panel.Destroy();
    Renderer.Destroy();
}

} // namespace
