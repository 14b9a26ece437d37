// The exhaust drawn through a scene camera whose projection and view go to the two setters,
// read back on headless EGL: the plume's nozzle colour and its additive blend, the ribbon seen
// along the exhaust, the shimmer mask from the nozzle to black and its length by quality, the
// attachment markers, the contrails, and the GL state every pass leaves. Also the module
// batcher made again after a release.
#include <cmath>
#include <cstdint>
#include <string>

#include <gtest/gtest.h>

#include "gfx/scene_camera.h"
#include "gl_fixture.h"
#include "spring/jetexhaust.h"

namespace {

using tarvik_test::RGBA8;

// 64 x 64 pixels: the nozzle of one emitter blowing along +X.
class JetRenderTest : public tarvik_test::GLTest
{
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        GL.Bind();
        JetExhaustEmitterConfig E;
        E.LocalDirection = Vec3D{1, 0, 0};
        E.Brightness = 0.4f;
        Config.Emitters.push_back(E);
    }
    void TearDown() override { ReleaseJetExhaustRenderResources(); }

    // Eye on +Z looking along -Z at the origin (world +X to the right, +Y up); PanY < 0 lifts it.
    void SideCamera(double Distance, double PanY = 0.0) { UseCamera(Distance, 0.0, PanY); }
    // Eye above the origin looking down -Y (world +X to the right).
    void TopCamera(double Distance) { UseCamera(Distance, 90.0, 0.0); }

    void UseCamera(double Distance, double PitchDeg, double PanY)
    {
        Camera.SetPerspective(60.0, 1.0, 0.05, 1000.0);
        Camera.SetOrbitView(0.0, PanY, Distance, PitchDeg, 0.0);
        Camera.SetViewport(0, 0, GL.Width(), GL.Height());
        System.SetProjectionMatrix(Camera.Projection());
        System.SetViewMatrix(Camera.View());
    }

    // The world point at pixel position (X, Y) on the plane through the origin facing the eye.
    Vec3D AtPixel(double X, double Y) const
    {
        double U = 0.0, V = 0.0;
        Camera.PixelTo01(X, Y, U, V);
        const SceneRay Ray = Camera.RayThrough01(U, V);
        const Vec3D N = Camera.Forward(), O = Ray.Origin, D = Ray.Direction;
        const double T = -(O.X * N.X + O.Y * N.Y + O.Z * N.Z) / (D.X * N.X + D.Y * N.Y + D.Z * N.Z);
        return Vec3D{O.X + D.X * T, O.Y + D.Y * T, O.Z + D.Z * T};
    }

    RGBA8 PixelAt(const Vec3D& World) const
    {
        Vec3D P;
        EXPECT_TRUE(Camera.WorldToPixel(World, P));
        return GL.ReadPixel(int(std::floor(P.X)), int(std::floor(P.Y)));
    }

    void Clear(float Grey)
    {
        glClearColor(Grey, Grey, Grey, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    void DrawPlume(const Vec3D& Position, float Scale = 1.0f)
    {
        System.Render(Config, Position, nullptr, Scale, 1.0f, true);
    }
    void DrawShimmer(const Vec3D& Position, float Scale)
    {
        System.RenderShimmerMask(Config, Position, nullptr, Scale, 1.0f, true);
    }

    JetExhaustConfig Config;
    JetExhaustSystem System;
    SceneCamera Camera;
};

int Byte(double Unit)
{
    return int(std::lround(std::min(Unit, 1.0) * 255.0));
}

void ExpectColour(const RGBA8& P, int R, int G, int B, int Tolerance, const std::string& What)
{
    EXPECT_NEAR(P.R, R, Tolerance) << What << " " << P;
    EXPECT_NEAR(P.G, G, Tolerance) << What << " " << P;
    EXPECT_NEAR(P.B, B, Tolerance) << What << " " << P;
}

using render = JetRenderTest;
using particles = JetRenderTest;

TEST_F(render, PlumeShowsTheNozzleColourAddedToTheBackground)
{
    SideCamera(6.0);
    // The nozzle on a pixel's left edge: that pixel's centre lies half a pixel into the flame.
    const Vec3D Nozzle = AtPixel(32.0, 32.5);
    // Outer (0.24, 0.66, 1) x 0.78 b plus core (0.82, 0.96, 1) x 0.92 b, b = 0.4 at full throttle.
    const double B = 0.4;
    const double Add[3] = {0.24 * 0.78 * B + 0.82 * 0.92 * B, 0.66 * 0.78 * B + 0.96 * 0.92 * B,
                           1.0 * 0.78 * B + 1.0 * 0.92 * B};
    for (float Grey : {0.1f, 0.3f}) {
        Clear(Grey);
        DrawPlume(Nozzle);
        ExpectColour(GL.ReadPixel(32, 32), Byte(Grey + Add[0]), Byte(Grey + Add[1]), Byte(Grey + Add[2]), 4,
                     "grey " + std::to_string(Grey));
        // Behind the nozzle the background stays.
        ExpectColour(GL.ReadPixel(28, 32), Byte(Grey), Byte(Grey), Byte(Grey), 1, "behind");
    }
    // Nothing for a dead aircraft, at idle or with the master switch off.
    Clear(0.1f);
    System.Render(Config, Nozzle, nullptr, 1.0f, 1.0f, false);
    System.Render(Config, Nozzle, nullptr, 1.0f, Config.IdleThrottle, true);
    System.Debug().Enabled = false;
    DrawPlume(Nozzle);
    ExpectColour(GL.ReadPixel(32, 32), Byte(0.1), Byte(0.1), Byte(0.1), 1, "not drawn");
}

TEST_F(render, ViewAlongTheExhaustUsesTheCameraUpAxis)
{
    Config.Emitters[0].LocalDirection = Vec3D{0, 0, -1}; // straight away from the eye
    SideCamera(10.0, -3.0);
    Clear(0.1f);
    DrawPlume(Vec3D{});
    // A tenth of the flame along, on its centre line.
    const RGBA8 P = PixelAt(Vec3D{0, 0, -1.3});
    EXPECT_GT(P.B, Byte(0.1) + 60) << P;
}

TEST_F(render, ShimmerMaskRunsFromTheMaskColourToBlack)
{
    TopCamera(30.0);
    const Vec3D Nozzle = AtPixel(12.0, 32.5);
    const double Mask = 1.35 * 0.32; // DistortionScale x s x ShimmerStrength
    // Scale 0.5 at High: 21 units, 38.8 pixels at 0.541 units a pixel.
    const double PixelsLong = 0.5 * 15.0 * 2.8 / (2.0 * 30.0 * std::tan(M_PI / 6.0) / 64.0);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    Clear(0.3f);
    DrawShimmer(Nozzle, 0.5f);
    ExpectColour(GL.ReadPixel(12, 32), Byte(Mask * (1 - 0.5 / PixelsLong)), Byte(0.5 * Mask * (1 - 0.5 / PixelsLong)),
                 0, 3, "at the nozzle");
    const double F = 29.5 / PixelsLong;
    ExpectColour(GL.ReadPixel(41, 32), Byte(Mask * (1 - F)), Byte(0.5 * Mask * (1 - F)), 0, 4, "three quarters along");
    EXPECT_FALSE(glIsEnabled(GL_BLEND)); // the mask pass leaves blending off

    // Medium quality is shorter: 2.0 instead of 2.8 of the flame length.
    System.Debug().Quality = JetExhaustQuality::Medium;
    Clear(0.3f);
    DrawShimmer(Nozzle, 0.5f);
    ExpectColour(GL.ReadPixel(41, 32), Byte(0.3), Byte(0.3), Byte(0.3), 1, "medium");
    EXPECT_EQ(GL.ReadPixel(12, 32).B, 0);

    // Low quality and the shimmer switch hide it; plumes still draw at Low.
    for (const bool bLow : {true, false}) {
        System.Debug().Quality = bLow ? JetExhaustQuality::Low : JetExhaustQuality::High;
        System.Debug().ShimmerEnabled = !bLow;
        if (!bLow)
            System.Debug().ShimmerEnabled = false;
        Clear(0.3f);
        DrawShimmer(Nozzle, 0.5f);
        ExpectColour(GL.ReadPixel(12, 32), Byte(0.3), Byte(0.3), Byte(0.3), 1, bLow ? "low" : "switched off");
    }
    System.Debug().Quality = JetExhaustQuality::Low;
    System.Debug().ShimmerEnabled = true;
    Clear(0.3f);
    DrawPlume(Nozzle, 0.5f);
    EXPECT_GT(GL.ReadPixel(13, 32).B, Byte(0.3) + 20) << "plume at low quality";
}

TEST_F(render, AttachmentMarkersOnlyWhenAsked)
{
    SideCamera(6.0);
    const Vec3D Nozzle = AtPixel(32.0, 32.5);
    for (const bool bShow : {false, true}) {
        System.Debug().ShowAttachments = bShow;
        Clear(0.2f);
        DrawPlume(Nozzle);
        // 2.5 pixels (0.27 units) behind the nozzle: inside the 0.4 marker, outside the flame.
        const RGBA8 P = GL.ReadPixel(29, 32);
        if (bShow)
            ExpectColour(P, 255, Byte(0.2), 255, 1, "marker");
        else
            ExpectColour(P, Byte(0.2), Byte(0.2), Byte(0.2), 1, "no marker");
    }
}

TEST_F(render, ContrailsDrawWhereTheParticlesAre)
{
    TopCamera(40.0);
    Config.Emitters[0].LocalDirection = Vec3D{0, 0, -1};
    System.Debug().ContrailsEnabled = true;
    System.EmitContrail(Config, Vec3D{}, nullptr, 0.5f, 1.0f, 0.08f, true);
    const Vec3D Where = System.Particles()[0].Position;
    ASSERT_GT(System.Particles()[0].Lifetime, 0.0f);
    for (const JetExhaustQuality Q : {JetExhaustQuality::High, JetExhaustQuality::Low}) {
        System.Debug().Quality = Q;
        Clear(0.3f);
        System.RenderContrails();
        // (0.62, 0.7, 0.78) at alpha 0.17 over the grey, at a new particle.
        const RGBA8 P = PixelAt(Where);
        if (Q == JetExhaustQuality::High)
            ExpectColour(P, Byte(0.3 * 0.83 + 0.62 * 0.17), Byte(0.3 * 0.83 + 0.7 * 0.17), Byte(0.3 * 0.83 + 0.78 * 0.17),
                         2, "high");
        else
            ExpectColour(P, Byte(0.3), Byte(0.3), Byte(0.3), 1, "low");
    }
}

// Every pass puts back what it changes, from either of two starting states.
TEST_F(render, PassesLeaveTheCallersState)
{
    SideCamera(6.0);
    System.Debug().ContrailsEnabled = true;
    System.Debug().ShowAttachments = true;
    System.EmitContrail(Config, Vec3D{}, nullptr, 1.0f, 1.0f, 0.1f, true);
    struct State
    {
        bool bBlend, bCull, bDepth, bDepthWrite;
        GLenum Src, Dst, SrcAlpha, DstAlpha;
    };
    const State States[] = {
        {true, true, true, false, GL_ONE, GL_ZERO, GL_ZERO, GL_ONE},
        {false, false, false, true, GL_DST_COLOR, GL_SRC_COLOR, GL_ONE, GL_ONE_MINUS_SRC_ALPHA},
    };
    auto Apply = [](const State& S) {
        S.bBlend ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
        S.bCull ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
        S.bDepth ? glEnable(GL_DEPTH_TEST) : glDisable(GL_DEPTH_TEST);
        glDepthMask(S.bDepthWrite ? GL_TRUE : GL_FALSE);
        glBlendFuncSeparate(S.Src, S.Dst, S.SrcAlpha, S.DstAlpha);
    };
    auto Expect = [](const State& S, const char* Pass) {
        GLboolean Write = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &Write);
        GLint Src = 0, Dst = 0, SrcAlpha = 0, DstAlpha = 0;
        glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
        glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &SrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &DstAlpha);
        EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), S.bBlend) << Pass;
        EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), S.bCull) << Pass;
        EXPECT_EQ(bool(glIsEnabled(GL_DEPTH_TEST)), S.bDepth) << Pass;
        EXPECT_EQ(bool(Write), S.bDepthWrite) << Pass;
        EXPECT_EQ(GLenum(Src), S.Src) << Pass;
        EXPECT_EQ(GLenum(Dst), S.Dst) << Pass;
        EXPECT_EQ(GLenum(SrcAlpha), S.SrcAlpha) << Pass;
        EXPECT_EQ(GLenum(DstAlpha), S.DstAlpha) << Pass;
    };
    for (const State& S : States) {
        Apply(S);
        DrawPlume(Vec3D{});
        Expect(S, "Render");
        Apply(S);
        System.RenderContrails();
        Expect(S, "RenderContrails");
        // The mask pass restores culling and leaves blending off.
        Apply(S);
        DrawShimmer(Vec3D{}, 1.0f);
        State AfterMask = S;
        AfterMask.bBlend = false;
        Expect(AfterMask, "RenderShimmerMask");
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(particles, BatcherIsMadeAgainAfterARelease)
{
    // The setters after a release make the batcher and hand it the camera: a nozzle near the
    // corner, which an identity camera would not show at all.
    SideCamera(6.0);
    const Vec3D Corner = AtPixel(8.0, 8.5);
    ReleaseJetExhaustRenderResources();
    System.SetProjectionMatrix(Camera.Projection());
    System.SetViewMatrix(Camera.View());
    Clear(0.1f);
    DrawPlume(Corner);
    EXPECT_GT(GL.ReadPixel(8, 8).B, Byte(0.1) + 60);

    // A draw alone after a release makes it too, with the identity camera of a new batcher:
    // world (0, 0, 0) at the framebuffer's centre.
    ReleaseJetExhaustRenderResources();
    Clear(0.1f);
    DrawPlume(Vec3D{-0.01, 0.01, 0}, 0.05f);
    EXPECT_GT(GL.ReadPixel(32, 32).B, Byte(0.1) + 60);
    EXPECT_EQ(GL.ReadPixel(8, 8).B, Byte(0.1));
}

} // namespace
