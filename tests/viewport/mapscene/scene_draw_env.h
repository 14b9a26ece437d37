#pragma once
// What the scene-drawing tests share: a 192 x 192 headless target the viewport draws into as
// its whole drawable, a synthetic map, a fake tick, a frame with units off that places the
// camera (the terrain's depth kept, its colour cleared to black) so that each test then calls
// one drawing routine, and pixels read at world points projected with that frame's camera.
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/gl_release_hooks.h"
#include "mapscene_env.h"
#include "mesh/glbrenderer.h"
#include "platform/sdl_compat_keys.h"

namespace scene_draw_test {

inline std::uint64_t gDrawTicks = 10000;
inline std::uint64_t DrawTicks()
{
    return gDrawTicks;
}

// A colour within Tolerance on every channel.
struct Rgb
{
    int R, G, B;
};
inline bool Near(const tarvik_test::RGBA8& P, Rgb C, int Tolerance = 36)
{
    return std::abs(int(P.R) - C.R) <= Tolerance && std::abs(int(P.G) - C.G) <= Tolerance &&
           std::abs(int(P.B) - C.B) <= Tolerance;
}
inline Rgb Of(float R, float G, float B)
{
    return {int(std::lround(R * 255)), int(std::lround(G * 255)), int(std::lround(B * 255))};
}

class DrawTest : public mapscene_test::SceneTest
{
protected:
    static constexpr int kSize = 192;

    void SetUp() override
    {
        mapscene_test::SceneTest::SetUp();
        ASSERT_TRUE(Big.Ok()) << Big.ErrorText();
        Screen.Width = Screen.Height = kSize;
        Root.pCoreSDL = &Screen;
        gDrawTicks = 10000;
        sdl_compat::SetTickSource(&DrawTicks);
        ASSERT_TRUE(View.Init());
        View.bHasBorder = false;
        View.bShowNavWidget = false;
        View.pBackColor->R = View.pBackColor->G = View.pBackColor->B = 0.0f;
        View.pBackColor->Alpha = 1.0f;
    }
    void TearDown() override
    {
        // Everything made in this test's context goes with it.
        View.Destroy();
        GetMeshRenderer().Destroy();
        GLReleaseHooks::RunAll();
        sdl_compat::SetTickSource(nullptr);
        Root.pCoreSDL = nullptr;
        mapscene_test::SceneTest::TearDown();
    }

    // A map of 64 x 64 squares of 8 with heights from Height (world X, Z), 0 to 300; the
    // camera looks at its centre from +Z, 45 degrees up, 250 away, without auto-rotation.
    void LoadDrawMap(const std::function<float(double X, double Z)>& Height = {})
    {
        spring_test::TestMapSpec Spec;
        Spec.MinHeight = 0.0f, Spec.MaxHeight = 300.0f;
        Spec.Sample = [Height, Spec](int Column, int Row) {
            const double X = Column * 8.0 - 256.0, Z = Row * 8.0 - 256.0;
            return spring_test::TestMapSampleFor(Height ? Height(X, Z) : 40.0f, Spec.MinHeight, Spec.MaxHeight);
        };
        ASSERT_TRUE(View.LoadSpringMap(spring_test::WriteTestMap(Top + "/maps", "draw" + std::to_string(Maps++), Spec)))
            << View.GetSpringMapLoadError();
        View.bAutoRotateSpringMap = false;
        View.OrbitYawDeg = 0.0, View.OrbitPitchDeg = 45.0, View.CameraDistance = 250.0;
        View.PanOffsetY = -40.0;
        // Every unit out of sight until a test places it.
        for (VehicleUnit* Unit : View.GetControllableVehicles())
            Place(*Unit, -240.0, -240.0);
        View.SelectedVehicles.assign(View.GetControllableVehicles().size(), false);
        View.VehicleObstacles.clear();
    }
    void Place(VehicleUnit& Unit, double X, double Z)
    {
        Unit.Position = Vec3D(X, double(View.GetTerrainHeight(float(X), float(Z))), Z);
        Unit.Target = Unit.Position;
        Unit.WaypointQueue.clear();
        Unit.bHasDetourTarget = Unit.bHasYieldTarget = false;
    }

    // A frame with units off: the camera everywhere, the terrain's depth; then black.
    void CameraFrame()
    {
        const bool bUnits = View.bEnableSpringMapUnits, bAir = View.bEnableSpringMapAirUnits;
        View.bEnableSpringMapUnits = View.bEnableSpringMapAirUnits = false;
        Big.Bind();
        // A surfaceless context starts with an empty scissor box, which the frame restores.
        glScissor(0, 0, kSize, kSize);
        View.Render(-1.0, 1.0, 1.0, -1.0, 0.0, 0.0);
        View.bEnableSpringMapUnits = bUnits, View.bEnableSpringMapAirUnits = bAir;
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
    }

    // The pixel a world point projects to; false when it falls outside the target.
    bool Project(const Vec3D& World, int& X, int& Y) const
    {
        Vec3D P;
        if (!View.GetFrameCamera().WorldToPixel(World, P))
            return false;
        X = int(std::lround(P.X - 0.5)), Y = int(std::lround(P.Y - 0.5));
        return X >= 0 && Y >= 0 && X < kSize && Y < kSize;
    }
    tarvik_test::RGBA8 At(const Vec3D& World) const
    {
        int X = 0, Y = 0;
        EXPECT_TRUE(Project(World, X, Y));
        return Big.ReadPixel(std::clamp(X, 0, kSize - 1), std::clamp(Y, 0, kSize - 1));
    }
    // Whether a pixel within Radius of the projected point has colour C.
    bool SeenNear(const Vec3D& World, Rgb C, int Radius = 2, int Tolerance = 36) const
    {
        int X = 0, Y = 0;
        if (!Project(World, X, Y))
            return false;
        for (int DY = -Radius; DY <= Radius; ++DY)
            for (int DX = -Radius; DX <= Radius; ++DX) {
                const int PX = X + DX, PY = Y + DY;
                if (PX >= 0 && PY >= 0 && PX < kSize && PY < kSize && Near(Big.ReadPixel(PX, PY), C, Tolerance))
                    return true;
            }
        return false;
    }
    // Pixels of the whole target matching Test.
    int Count(const std::function<bool(const tarvik_test::RGBA8&)>& Test) const
    {
        int N = 0;
        for (const tarvik_test::RGBA8& P : Big.ReadAll())
            N += Test(P) ? 1 : 0;
        return N;
    }

    tarvik_test::HeadlessGL Big{4, 5, kSize, kSize};
    CoreSDL Screen;
};

} // namespace scene_draw_test
