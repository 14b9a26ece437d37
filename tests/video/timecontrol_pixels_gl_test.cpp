// The time control drawn by the shell's GL renderer under headless EGL: while dragging, the
// playhead reads back in the preview colour, and the control is saved for a look as
// test-artifacts/time_control.png.
#include <GL/gl.h>

#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "gl_fixture.h"
#include "png_file.h"
#include "shell/gl_rend.h"
#include "text_env.h"
#include "video/gltimecontrol.h"

namespace {

constexpr int kW = 720, kH = 160;

class timecontrol_render : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Renderer.Init());
        GL.Bind();
        ASSERT_TRUE(T.Init());
    }
    void TearDown() override
    {
        T.Destroy();
        Renderer.Destroy();
    }
    void Frame()
    {
        ASSERT_TRUE(Renderer.BeginScreenFrame(kW, kH));
        if (Renderer.beginFrame()) {
            T.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
            Renderer.endFrame();
        }
        Renderer.EndScreenFrame();
        glFinish();
    }
    // The pixel column of an NDC x, and the row of an NDC y, from the bottom.
    static int Column(double X) { return int(std::floor((X + 1.0) * 0.5 * kW)); }
    static int Row(double Y) { return int(std::floor((Y + 1.0) * 0.5 * kH)); }

    tarvik_test::HeadlessGL GL{3, 3, kW, kH};
    text_test::AssetsRoot Assets;
    GLRend Renderer;
    text_test::CoreScope Scope{&Renderer, kW, kH};
    GLTimeControl T{1};
};

TEST_F(timecontrol_render, PlayheadShowsThePreviewColourWhileDragging)
{
    T.SetPlaybackState(30, 100);
    T.HasAudioEnvelopeProvider = [] { return true; };
    T.AudioEnvelopePeakProvider = [](double Start, double End) {
        const double Mid = 0.5 * (Start + End);
        return float(0.35 + 0.3 * std::sin(Mid * 0.4) * std::sin(Mid * 0.07));
    };
    Frame(); // lays the control out: markers toggle within 8 px of its track
    T.SetRangeSelection(40, 70, false);
    T.bLoopRange = true;
    T.AddMarkerAtTime(20);
    T.AddMarkerAtTime(85);
    T.bDragging = true;
    T.PreviewTimeSec = 55;
    Frame();

    // The playhead's middle column, in the lower part of the track (the time tip sits above).
    const double GX1 = -1.0 + 6.0 / kW, GX2 = 1.0 - 6.0 / kW;
    const double X = GX1 + (GX2 - GX1) * 0.55;
    const tarvik_test::RGBA8 Pixel = GL.ReadPixel(Column(X), Row(-0.05));
    EXPECT_NEAR(Pixel.R, 255, 2);
    EXPECT_NEAR(Pixel.G, 148, 2);
    EXPECT_NEAR(Pixel.B, 46, 2);
    // Beside it, not.
    const tarvik_test::RGBA8 Beside = GL.ReadPixel(Column(X) + 6, Row(-0.05));
    EXPECT_FALSE(std::abs(Beside.R - 255) <= 2 && std::abs(Beside.G - 148) <= 2) << Beside;

    std::filesystem::create_directories(tarvik_test::BuildPath("artifacts"));
    EXPECT_TRUE(tarvik_test::WritePng(std::string(tarvik_test::BuildPath("artifacts")) + "/time_control.png", GL.ReadAll(), kW,
                                      kH));

    // Released: the playing position in the playhead colour.
    T.bDragging = false;
    Frame();
    const double Playing = GX1 + (GX2 - GX1) * 0.30;
    const tarvik_test::RGBA8 Idle = GL.ReadPixel(Column(Playing), Row(-0.05));
    EXPECT_NEAR(Idle.R, 255, 2);
    EXPECT_NEAR(Idle.G, 230, 2);
    EXPECT_NEAR(Idle.B, 66, 2);
}

} // namespace
