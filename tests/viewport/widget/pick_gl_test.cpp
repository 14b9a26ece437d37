// Picking on the frame's camera: on a hilly synthetic map with auto-rotation on, the ground
// point found under a grid of viewport points, drawn as a DebugDraw cross in the next frame,
// lights the pixel it was picked at; the pick uses the frame's time, not the clock's. Straight
// down the centre returns the map pan; rays parallel to the ground or meeting it behind the
// eye miss; the plane variant as a table.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/core.h"
#include "core/debug_draw.h"
#include "gl_fixture.h"
#include "platform/sdl_compat_keys.h"
#include "shell/gl_rend.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "text/glcolor.h"
#include "text_env.h"
#include "viewport/debugdraw.h"
#include "viewport/glviewport.h"

namespace {

using tarvik_test::RGBA8;
using spring_test::TestMapSpec;
using spring_test::WriteTestMap;

constexpr int kPkSize = 256;

// Time stands still unless a test changes this value, so two frames can be drawn at exactly the
// same moment.
std::uint64_t gPkTicks = 3700;
std::uint64_t PkFakeTicks()
{
    return gPkTicks;
}

class pick : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        Screen.Width = kPkSize;
        Screen.Height = kPkSize;
        Root.pCoreSDL = &Screen;
        Root.pRend = &Renderer;
        p = &Root;
        std::string Error;
        ASSERT_TRUE(Renderer.Init(&Error)) << Error;
        Renderer.SetTargetSize(kPkSize, kPkSize);
        // The counter is a global that outlives each fixture, so every test starts it again from
        // the same value.
        gPkTicks = 3700;
        sdl_compat::SetTickSource(&PkFakeTicks);
        DebugDraw::Install(&Overlay);
        ASSERT_TRUE(View.Init());
        // Border, widgets and units are off to keep other drawing away from the pixels the tests
        // read.
        View.bHasBorder = false;
        View.bShowPerfOverlay = false;
        View.bShowNavWidget = false;
        View.bEnableSpringMapUnits = false;
        View.bEnableSpringMapAirUnits = false;
        View.FarClip = 10000.0;
        View.NearClip = 1.0;
    }
    void TearDown() override
    {
        // View and Overlay let go of their GL objects first, while the renderer and the context
        // still exist. The global hooks are then reset, because Overlay and Root die with this
        // fixture and would leave dangling pointers.
        View.Destroy();
        Overlay.ReleaseGL();
        DebugDraw::Install(nullptr);
        sdl_compat::SetTickSource(nullptr);
        Renderer.Destroy();
        p = nullptr;
    }
    void LoadMap(const TestMapSpec& Spec)
    {
        ASSERT_TRUE(View.SpringMap.LoadMap(WriteTestMap(Dir.Path(), "pick", Spec))) << View.SpringMap.GetLastError();
        // The map is loaded straight into SpringMap, so the flag that makes the viewport draw it
        // is set by hand.
        View.bRenderSpringMap = true;
    }
    void Frame()
    {
        GL.Bind();
        // glClear respects the scissor box, so a box left from an earlier frame would keep old
        // pixels outside it.
        glDisable(GL_SCISSOR_TEST);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        ASSERT_TRUE(Renderer.beginFrame());
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        Renderer.endFrame();
        GL.Bind();
    }

    text_test::AssetsRoot Assets;
    // Members are built in this order and destroyed in reverse, so the GL context exists before
    // Renderer, Overlay and View and outlasts them.
    tarvik_test::HeadlessGL GL{3, 3, kPkSize, kPkSize};
    GLRend Renderer;
    CoreSDL Screen;
    Core Root;
    DebugDrawOverlay Overlay;
    GLViewport View;
    tarvik_test::TempDir Dir{"tarvik-viewport-pick"};
};

TestMapSpec PkHillyMap()
{
    TestMapSpec Spec;
    Spec.MaxHeight = 60.0f;
    Spec.Sample = [](int Column, int Row) {
        // The two waves of 0.25 around 0.5 keep V within 0 to 1, and the clamp catches rounding at
        // the ends. At column 0, row 0, V is 0.5 + 0 + 0.25 = 0.75, which gives sample 49151.
        const double V = 0.5 + 0.25 * std::sin(Column * 0.09) + 0.25 * std::cos(Row * 0.07);
        return std::uint16_t(std::lround(std::clamp(V, 0.0, 1.0) * 65535.0));
    };
    return Spec;
}

} // namespace

TEST_F(pick, CrossAtThePickedGroundLightsThePickedPixel)
{
    LoadMap(PkHillyMap());
    View.bAutoRotateSpringMap = true;
    // Fast enough to expose a pick that reads the clock: with ticks in milliseconds, the 900 added
    // below would turn the camera by 36 degrees.
    View.RotationSpeedDegPerSec = 40.0;
    View.CameraDistance = 700.0;
    View.OrbitPitchDeg = 65.0;
    View.OrbitYawDeg = 20.0;
    View.SpringMapPanX = 30.0, View.SpringMapPanZ = -20.0;
    Frame();
    // Picks made later still cast along the rays that frame drew with.
    gPkTicks += 900;
    // Sixteen points, all off the centre and well away from the edges, so the 3 by 3 search
    // further down stays inside the image.
    const double Grid[] = {0.3, 0.42, 0.58, 0.7};
    struct Pick
    {
        double X01, Y01;
        Vec3D World;
    };
    std::vector<Pick> Picks;
    for (double Y01 : Grid)
        for (double X01 : Grid) {
            Vec3D World;
            ASSERT_TRUE(View.ScreenToSpringMapWorld(X01, Y01, World)) << X01 << "," << Y01;
            // A pick reports Y as 0 even on hilly ground, so the height has to be looked up
            // separately before the cross is placed.
            EXPECT_EQ(World.Y, 0.0);
            Picks.push_back({X01, Y01, World});
        }
    // The clock goes back so that the second frame has the same rotation as the one picked on.
    // Otherwise the crosses would be drawn from a turned camera and miss their pixels.
    gPkTicks -= 900;
    for (const Pick& P : Picks) {
        const double H = View.GetTerrainHeight(float(P.World.X), float(P.World.Z));
        DebugDraw::Cross(Vec3D(P.World.X, H, P.World.Z), 6.0, GLColor(0.0f, 1.0f, 1.0f, 1.0f), 0.0f, false,
                         DebugDraw::General);
    }
    Frame();
    const std::vector<RGBA8> All = GL.ReadAll();
    for (const Pick& P : Picks) {
        // Y01 counts down from the top while the rows read back count up from the bottom, hence 1
        // - Y01. For 0.3, 0.3 the pixel is column 76, row 179.
        const int Px = int(std::floor(P.X01 * kPkSize)), Py = int(std::floor((1.0 - P.Y01) * kPkSize));
        bool bLit = false;
        // One pixel of slack each way absorbs rounding between the pick and the rasterised line.
        for (int Dy = -1; Dy <= 1; ++Dy)
            for (int Dx = -1; Dx <= 1; ++Dx) {
                const RGBA8 C = All[(Py + Dy) * kPkSize + Px + Dx];
                // Cyan is matched by thresholds, not exactly, so a slightly blended line still
                // counts while grey or white ground fails on red.
                bLit = bLit || (C.G > 180 && C.B > 180 && C.R < 90);
            }
        Vec3D Ndc;
        const double H = View.GetTerrainHeight(float(P.World.X), float(P.World.Z));
        // Projected only for the failure message, to show where the cross should have landed.
        View.GetFrameCamera().WorldToPixel(Vec3D(P.World.X, H, P.World.Z), Ndc);
        EXPECT_TRUE(bLit) << P.X01 << "," << P.Y01 << " cross at " << Ndc.X << "," << Ndc.Y << " px " << Px << "," << Py;
    }
}

TEST_F(pick, StraightDownTheCentreReturnsTheMapPan)
{
    TestMapSpec Spec;
    // With the camera pointing straight down, the centre ray keeps the same X and Z at any height,
    // so the ground level does not affect the expected point.
    Spec.Sample = [](int, int) { return std::uint16_t(20000); };
    LoadMap(Spec);
    View.bAutoRotateSpringMap = false;
    View.OrbitYawDeg = 0.0, View.OrbitPitchDeg = 90.0;
    View.PanOffsetX = View.PanOffsetY = 0.0;
    View.CameraDistance = 600.0;
    View.SpringMapPanX = 40.0, View.SpringMapPanZ = -64.0;
    Frame();
    Vec3D World;
    ASSERT_TRUE(View.ScreenToSpringMapWorld(0.5, 0.5, World));
    EXPECT_NEAR(World.X, 40.0, 1e-6);
    EXPECT_NEAR(World.Z, -64.0, 1e-6);
    EXPECT_EQ(World.Y, 0.0);
}

TEST_F(pick, MissesWithoutAMapParallelOrBehindTheEye)
{
    // The 7s are markers: a miss must leave the caller's vector alone, which the last check of
    // this test confirms.
    Vec3D World(7, 7, 7);
    // No map is loaded yet, so both variants must fail before any camera matters.
    EXPECT_FALSE(View.ScreenToSpringMapWorld(0.5, 0.5, World));
    EXPECT_FALSE(View.ScreenToSpringMapWorldAtHeight(0.5, 0.5, 0.0, World));
    LoadMap(TestMapSpec{});
    View.bAutoRotateSpringMap = false;
    View.OrbitYawDeg = 0.0;
    View.PanOffsetX = View.PanOffsetY = 0.0;
    View.CameraDistance = 300.0;
    View.SpringMapPanX = View.SpringMapPanZ = 0.0;
    // Level camera: the centre ray runs parallel to the ground.
    View.OrbitPitchDeg = 0.0;
    // Picks use the camera of the last frame drawn, so a changed pitch or pan counts only after
    // another Frame.
    Frame();
    EXPECT_FALSE(View.ScreenToSpringMapWorld(0.5, 0.5, World));
    EXPECT_FALSE(View.ScreenToSpringMapWorldAtHeight(0.5, 0.5, 10.0, World));
    // Looking up from below the ground: the plane lies behind the eye.
    View.OrbitPitchDeg = -60.0;
    View.PanOffsetY = -1000.0;
    Frame();
    EXPECT_FALSE(View.ScreenToSpringMapWorld(0.5, 0.5, World));
    EXPECT_EQ(World.X, 7.0);
}

TEST_F(pick, AtHeightMeetsThePlaneAlongTheRay)
{
    LoadMap(TestMapSpec{});
    View.bAutoRotateSpringMap = false;
    View.OrbitYawDeg = 0.0, View.OrbitPitchDeg = 90.0;
    View.CameraDistance = 500.0;
    View.SpringMapPanX = 10.0, View.SpringMapPanZ = 20.0;
    Frame();
    // Tangent of half the vertical field of view: dividing by 360 instead of 180 halves the angle.
    // The target is square, so the same factor serves X and Z.
    const double T = std::tan(View.FovYDeg * M_PI / 360.0);
    struct Case
    {
        double X01, Y01, Height;
        bool bHit;
    };
    // The eye sits 500 above the pan point looking down; planes above the eye miss.
    const Case Cases[] = {
        {0.5, 0.5, 0.0, true}, {0.5, 0.5, 100.0, true}, {0.75, 0.5, 50.0, true},
        {0.5, 0.25, -30.0, true}, {0.5, 0.5, 600.0, false},
    };
    for (const Case& C : Cases) {
        Vec3D World;
        ASSERT_EQ(View.ScreenToSpringMapWorldAtHeight(C.X01, C.Y01, C.Height, World), C.bHit) << C.Height;
        if (!C.bHit)
            continue;
        // The distance from the eye down to the plane scales the offset from the pan point. For
        // X01 0.75 at height 50 it is 450, so X is 10 + 0.5 * T * 450 = 10 + 225 * T, and Z stays
        // 20.
        const double Depth = 500.0 - C.Height;
        // Looking down with yaw 0: screen right is +X, screen up is -Z.
        EXPECT_NEAR(World.X, 10.0 + (2 * C.X01 - 1) * T * Depth, 1e-6) << C.X01 << "," << C.Y01;
        EXPECT_NEAR(World.Z, 20.0 - (1 - 2 * C.Y01) * T * Depth, 1e-6) << C.X01 << "," << C.Y01;
        // Compared exactly: the requested height must come back unchanged, not recomputed along
        // the ray with rounding.
        EXPECT_EQ(World.Y, C.Height);
    }
}
