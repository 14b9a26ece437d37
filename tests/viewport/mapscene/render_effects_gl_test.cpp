// Shots, impacts and flames drawn on headless GL: no GL state touched without anything to
// draw, the impact quads fresh and faded, the line ring without impact textures, the flame's
// sprite count by its particle rate (counted by the GL), a flame pointing straight up, and
// the blend and depth state the flame leaves.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "scene_draw_env.h"

namespace {

using scene_draw_test::Of;
using scene_draw_test::Rgb;

// The GL state a drawing routine may touch.
struct ReState
{
    GLboolean Blend = 0, Depth = 0, DepthMask = 0;
    GLint Program = 0, Texture = 0, BlendSrc = 0, BlendDst = 0, DepthFunc = 0;
    GLfloat LineWidth = 0.0f;
    bool operator==(const ReState&) const = default;
};

ReState ReRead()
{
    ReState S;
    S.Blend = glIsEnabled(GL_BLEND), S.Depth = glIsEnabled(GL_DEPTH_TEST);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &S.DepthMask);
    glGetIntegerv(GL_CURRENT_PROGRAM, &S.Program);
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &S.Texture);
    glGetIntegerv(GL_BLEND_SRC_RGB, &S.BlendSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &S.BlendDst);
    glGetIntegerv(GL_DEPTH_FUNC, &S.DepthFunc);
    glGetFloatv(GL_LINE_WIDTH, &S.LineWidth);
    return S;
}

class render_effects : public scene_draw_test::DrawTest
{
protected:
    void SetUp() override
    {
        scene_draw_test::DrawTest::SetUp();
        LoadDrawMap();
        View.PlasmaProjectiles.clear();
        View.KrogPlasmaProjectiles.clear();
        View.PlasmaImpacts.clear();
    }
    // A 1 x 1 white texture, deleted with the viewport when given to one of its fields.
    static GLuint White()
    {
        GLuint Texture = 0;
        glGenTextures(1, &Texture);
        glBindTexture(GL_TEXTURE_2D, Texture);
        const std::uint8_t Texel[4] = {255, 255, 255, 255};
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, Texel);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        return Texture;
    }
    // The Pyro's stream from Muzzle towards Aim, uncut by the terrain.
    void Flame(const Vec3D& Muzzle, const Vec3D& Aim, float ParticleRate)
    {
        FlamethrowerWeaponDef& Def = View.PyroFlamethrower.Definition();
        Def.TerrainCollision = false;
        Def.ParticleRate = ParticleRate;
        View.PyroFlamethrower.SetTrigger(true);
        std::vector<VehicleUnit*> None;
        View.PyroFlamethrower.UpdateFixed(Muzzle, Aim, View.PyroVehicle, View.SpringMap, None);
        ASSERT_TRUE(View.PyroFlamethrower.IsActive());
    }
    // Primitives the flame routine hands to the GL.
    GLuint FlamePrimitives()
    {
        GLuint Query = 0, Count = 0;
        glGenQueries(1, &Query);
        glBeginQuery(GL_PRIMITIVES_GENERATED, Query);
        View.RenderFlamethrowerEffects();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        glGetQueryObjectuiv(Query, GL_QUERY_RESULT, &Count);
        glDeleteQueries(1, &Query);
        return Count;
    }
};

} // namespace

TEST_F(render_effects, NothingToDrawTouchesNoState)
{
    CameraFrame();
    // Odd values everywhere, so a routine that sets "the usual" ones shows.
    GLuint Texture = White();
    glBindTexture(GL_TEXTURE_2D, Texture);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ZERO);
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    glDepthFunc(GL_GEQUAL);
    glLineWidth(3.0f);
    const GLuint Program = tarvik_test::BuildProgram("#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n",
                                                     "#version 330 core\nout vec4 C;\nvoid main() { C = vec4(1.0); }\n");
    ASSERT_NE(Program, 0u);
    glUseProgram(Program);
    const ReState Before = ReRead();
    View.RenderPlasmaProjectiles();
    View.RenderFlamethrowerEffects(); // the flamethrower is not active
    EXPECT_TRUE(ReRead() == Before);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glUseProgram(0);
    glDeleteProgram(Program);
    glBindTexture(GL_TEXTURE_2D, 0);
    glDeleteTextures(1, &Texture);
}

TEST_F(render_effects, ImpactQuadsGrowAndFade)
{
    View.KrogPlasmaImpactTexture = White();
    View.KrogPlasmaImpactRingTexture = White();
    // Additive on black: the outer quad (0.95 of (1, 0.66, 0.16)), both quads inside 12.
    const Rgb Outer = Of(0.95f, 0.627f, 0.152f), Both = Of(1.0f, 0.955f, 0.191f), Black{0, 0, 0};
    struct Case
    {
        float Age;
        double Inside, Between, Outside; // distances from the centre along X
        Rgb InsideColour, BetweenColour;
    };
    // Fresh: half sizes 18 and 12. At 0.65 and later: transparent whatever the size.
    const Case Cases[] = {{0.0f, 6.0, 15.0, 22.0, Both, Outer},
                          {0.65f, 6.0, 30.0, 70.0, Black, Black},
                          {2.0f, 6.0, 30.0, 70.0, Black, Black}};
    for (const Case& C : Cases) {
        View.PlasmaImpacts = {GLViewport::PlasmaImpact{Vec3D(0.0, 40.0, 0.0), C.Age}};
        CameraFrame();
        glClear(GL_DEPTH_BUFFER_BIT);
        View.RenderPlasmaProjectiles();
        EXPECT_TRUE(scene_draw_test::Near(At(Vec3D(C.Inside, 40.9, 0.0)), C.InsideColour, 12))
            << C.Age << ": " << At(Vec3D(C.Inside, 40.9, 0.0));
        EXPECT_TRUE(scene_draw_test::Near(At(Vec3D(C.Between, 40.9, 0.0)), C.BetweenColour, 12))
            << C.Age << ": " << At(Vec3D(C.Between, 40.9, 0.0));
        EXPECT_TRUE(scene_draw_test::Near(At(Vec3D(C.Outside, 40.9, 0.0)), Black, 0)) << C.Age;
    }
    // Blending as it was (off), its function back to the usual one.
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint Src = 0, Dst = 0;
    glGetIntegerv(GL_BLEND_SRC_RGB, &Src);
    glGetIntegerv(GL_BLEND_DST_RGB, &Dst);
    EXPECT_EQ(Src, GL_SRC_ALPHA);
    EXPECT_EQ(Dst, GL_ONE_MINUS_SRC_ALPHA);
}

TEST_F(render_effects, WithoutImpactTexturesTheRingIsLines)
{
    ASSERT_EQ(View.KrogPlasmaImpactTexture, 0u);
    ASSERT_EQ(View.KrogPlasmaImpactRingTexture, 0u);
    struct Case
    {
        float Age;
        double Radius;
        Rgb Colour;
    };
    // Yellow-orange when fresh, redder and half transparent half way, gone at the end.
    const Case Cases[] = {{0.0f, 12.0, Of(1.0f, 0.85f, 0.04f)},
                          {0.325f, 38.0, Of(0.5f, 0.2875f, 0.02f)},
                          {0.65f, 64.0, Rgb{0, 0, 0}}};
    for (const Case& C : Cases) {
        View.PlasmaImpacts = {GLViewport::PlasmaImpact{Vec3D(0.0, 40.0, 0.0), C.Age}};
        CameraFrame();
        glClear(GL_DEPTH_BUFFER_BIT);
        View.RenderPlasmaProjectiles();
        EXPECT_TRUE(SeenNear(Vec3D(C.Radius, 40.9, 0.0), C.Colour, 2, 16)) << C.Age;
        // Nothing fills the ring.
        EXPECT_TRUE(scene_draw_test::Near(At(Vec3D(C.Radius * 0.5, 40.9, 0.0)), Rgb{0, 0, 0}, 0)) << C.Age;
    }
}

TEST_F(render_effects, FlameSpriteCountFollowsTheParticleRate)
{
    struct Case
    {
        float Rate;
        GLuint Particles;
    };
    // Two sprites (four triangles) a particle, then the muzzle's point.
    const Case Cases[] = {{0.0f, 24}, {72.0f, 35}, {1000.0f, 56}};
    for (const Case& C : Cases) {
        Flame(Vec3D(0.0, 60.0, 0.0), Vec3D(100.0, 60.0, 0.0), C.Rate);
        CameraFrame();
        EXPECT_EQ(FlamePrimitives(), 4 * C.Particles + 1) << C.Rate;
    }
}

TEST_F(render_effects, FlameDrawsItsStreamAndRestoresBlendAndDepth)
{
    struct Case
    {
        const char* Name;
        Vec3D Aim;
    };
    // Straight up the stream has no horizontal side: (1, 0, 0) stands in.
    const Case Cases[] = {{"along X", Vec3D(100.0, 60.0, 0.0)}, {"straight up", Vec3D(0.0, 160.0, 0.0)}};
    for (const Case& C : Cases) {
        Flame(Vec3D(0.0, 60.0, 0.0), C.Aim, 72.0f);
        CameraFrame();
        glClear(GL_DEPTH_BUFFER_BIT);
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
        View.RenderFlamethrowerEffects();
        EXPECT_FALSE(glIsEnabled(GL_BLEND)) << C.Name;
        GLboolean Mask = GL_FALSE;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &Mask);
        EXPECT_EQ(Mask, GLboolean(GL_TRUE)) << C.Name;
        // Flame colours half way along the stream, and the muzzle's glow.
        const Vec3D Half((C.Aim.X) * 0.5, 60.0 + (C.Aim.Y - 60.0) * 0.5, 0.0);
        const tarvik_test::RGBA8 P = At(Half);
        EXPECT_GT(P.R, 120) << C.Name << ": " << P;
        EXPECT_GT(P.R, P.B) << C.Name << ": " << P;
        const tarvik_test::RGBA8 Glow = At(Vec3D(0.0, 60.0, 0.0));
        EXPECT_TRUE(Glow.R > 220 && Glow.G > 200) << C.Name << ": " << Glow;
        // With blending on and depth writes off before, both stay so.
        glEnable(GL_BLEND);
        glDepthMask(GL_FALSE);
        View.RenderFlamethrowerEffects();
        EXPECT_TRUE(glIsEnabled(GL_BLEND)) << C.Name;
        glGetBooleanv(GL_DEPTH_WRITEMASK, &Mask);
        EXPECT_EQ(Mask, GLboolean(GL_FALSE)) << C.Name;
        glDisable(GL_BLEND);
        glDepthMask(GL_TRUE);
    }
}
