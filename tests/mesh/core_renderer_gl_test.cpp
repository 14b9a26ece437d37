// The shared mesh renderer on a headless 3.3 core context: uniform state read back from its
// program, the mesh buffer cache, instancing, restored caller bindings, and shading checked
// through pixels (a float target where values must match closely).
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "gl_fixture.h"
#include "png_file.h"
#include "mesh/core_mesh_renderer.h"

namespace {

using tarvik_test::HeadlessGL;
using tarvik_test::RGBA8;
using tarvik_test::WritePng;
using Vertex = CoreMeshRenderer::Vertex;
using VertexWithTangent = CoreMeshRenderer::VertexWithTangent;
using Vec4 = std::array<float, 4>;

// Drives one CoreMeshRenderer in a headless 3.3 core context and checks it from two sides: its own
// state (uniforms, mesh cache, GL objects) and the pixels it draws. Meshes are built on the CPU
// and passed as raw arrays, whose addresses and counts identify them in the renderer's cache.
// Pixels are read from the fixture's 8-bit framebuffer, or from a Target where a float format or
// another size is needed. Setters and draws treat the current program differently: setters end
// with program 0, while draws put the caller's bindings back.
constexpr float kPi = 3.14159265358979f;

//-----------------------------------------------------------------------------------------
// Geometry and matrices
//-----------------------------------------------------------------------------------------

struct Mesh
{
    // The renderer recognises a mesh by the address of these arrays, so a Mesh must stay alive and
    // unchanged in size between draws that are meant to share one cache entry.
    std::vector<Vertex> Vertices;
    std::vector<VertexWithTangent> Tangent; // the same vertices in the 48-byte layout
    std::vector<std::uint32_t> Indices;
};

// A square in the z = 0 plane, |x|, |y| <= Half, normal (0, 0, NormalZ). Counter-clockwise
// (front-facing under identity matrices) unless Clockwise.
Mesh MakeQuad(float Half, float NormalZ = 1.0f, bool Clockwise = false)
{
    Mesh Quad;
    // Lower left, lower right, upper right, upper left: the order on which both index lists below
    // rely.
    const float Corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& Corner : Corners) {
        // Components not assigned here, such as Position[2], are left to the struct's own
        // initialisers; the quad lies in z = 0 because they are zero.
        Vertex V;
        V.Position[0] = Corner[0] * Half;
        V.Position[1] = Corner[1] * Half;
        V.Normal[2] = NormalZ;
        // Maps -1..1 to 0..1, so U grows along +x and V along +y. The normal map test needs this
        // to agree with the tangent set below.
        V.UV[0] = (Corner[0] + 1) / 2;
        V.UV[1] = (Corner[1] + 1) / 2;
        Quad.Vertices.push_back(V);
        VertexWithTangent T;
        std::copy(V.Position, V.Position + 3, T.Position);
        std::copy(V.Normal, V.Normal + 3, T.Normal);
        std::copy(V.UV, V.UV + 2, T.UV);
        // Tangent +x with sign 1 gives the bitangent N x T = (0, 0, 1) x (1, 0, 0) = (0, 1, 0) for
        // the default normal, which is the direction in which V grows.
        T.Tangent[0] = 1.0f;
        T.Tangent[3] = 1.0f;
        Quad.Tangent.push_back(T);
    }
    // Swapping the last two indices of a triangle reverses its winding and with it which side
    // counts as the front; the vertices stay the same.
    Quad.Indices = Clockwise ? std::vector<std::uint32_t>{0, 2, 1, 0, 3, 2} : std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3};
    return Quad;
}

std::array<float, 16> Identity()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

// Matrices here are column-major, as GL expects, so the fourth column with the offset sits at
// indices 12 to 14.
std::array<float, 16> Translation(float X, float Y, float Z)
{
    auto M = Identity();
    M[12] = X;
    M[13] = Y;
    M[14] = Z;
    return M;
}

// Column-major product A * B.
std::array<float, 16> Multiply(const std::array<float, 16>& A, const std::array<float, 16>& B)
{
    // Must start at zero because the loop below adds to it. Element (Row, Column) is at 4 * Column
    // + Row; for Translation(3, 0, 0) times Identity, Out[12] gathers A[12] * B[15] = 3.
    std::array<float, 16> Out{};
    for (int Column = 0; Column < 4; ++Column)
        for (int Row = 0; Row < 4; ++Row)
            for (int K = 0; K < 4; ++K)
                Out[4 * Column + Row] += A[4 * K + Row] * B[4 * Column + K];
    return Out;
}

//-----------------------------------------------------------------------------------------
// Offscreen target with a colour texture of a chosen format and a depth buffer.
//-----------------------------------------------------------------------------------------

class Target
{
public:
    // Needs a current GL context. On return the new framebuffer is bound, but the viewport is
    // untouched, so a test calls Clear before it draws.
    Target(int Width, int Height, GLenum Format) : W(Width), H(Height)
    {
        glGenTextures(1, &Colour);
        glBindTexture(GL_TEXTURE_2D, Colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GLint(Format), W, H, 0, GL_RGBA, GL_FLOAT, nullptr);
        // The default minification filter expects mipmaps, and this texture has one level.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, Depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, W, H);
        glGenFramebuffers(1, &Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Depth);
        // Kept for Ok rather than asserted here, because a gtest ASSERT returns from its function
        // and cannot be used in a constructor.
        Complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~Target()
    {
        // Deleting the bound framebuffer also returns the binding to framebuffer 0. The context
        // must still be current, so a Target has to go before the fixture does.
        glDeleteFramebuffers(1, &Fbo);
        glDeleteRenderbuffers(1, &Depth);
        glDeleteTextures(1, &Colour);
    }
    // A copy would hold the same GL names and delete them a second time.
    Target(const Target&) = delete;
    Target& operator=(const Target&) = delete;

    bool Ok() const { return Complete; }

    // Besides clearing, this selects the target: framebuffer and viewport stay set, so the draws
    // that follow land here. Without it a draw would keep the viewport of whatever was used
    // before.
    void Clear(const Vec4& Background) const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        glViewport(0, 0, W, H);
        glClearColor(Background[0], Background[1], Background[2], Background[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }

    // Reads one pixel, counted from the lower left, as floats. It binds the read framebuffer
    // alone, so the draw target is not changed by looking at a result.
    Vec4 Read(int X, int Y) const
    {
        Vec4 Pixel{};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
        glReadPixels(X, Y, 1, 1, GL_RGBA, GL_FLOAT, Pixel.data());
        return Pixel;
    }

    // Rows bottom to top, 8 bits per channel.
    std::vector<RGBA8> ReadAll() const
    {
        // Widened to size_t before the multiplication, so the product is not formed in int.
        std::vector<RGBA8> Pixels(std::size_t(W) * H);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, W, H, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
        return Pixels;
    }

private:
    int W, H;
    GLuint Colour = 0, Depth = 0, Fbo = 0;
    bool Complete = false;
};

//-----------------------------------------------------------------------------------------
// Fixture: a 3.3 core context (what the renderer targets) and one initialised renderer.
//-----------------------------------------------------------------------------------------

class core_renderer : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        // Init creates GL objects, so it comes after the context check; a failed ASSERT ends SetUp
        // and keeps the test body from running.
        ASSERT_TRUE(R.Init());
    }

    Vec4 UniformF(GLint Location) const
    {
        // glGetUniformfv writes the whole uniform, up to 16 floats for a matrix, so the buffer
        // must hold that many although four are returned. A scalar arrives in [0], and a vec3
        // leaves the fourth value at 0, which is why the expected vectors end in 0.
        float Values[16] = {};
        glGetUniformfv(R.GetProgram(), Location, Values);
        return {Values[0], Values[1], Values[2], Values[3]};
    }
    GLint UniformI(GLint Location) const
    {
        // A failed query leaves the variable untouched, so an invalid location shows up as -7 and
        // not as a believable 0 or 1.
        GLint Value = -7;
        glGetUniformiv(R.GetProgram(), Location, &Value);
        return Value;
    }
    static GLint Current(GLenum Binding)
    {
        GLint Value = 0;
        glGetIntegerv(Binding, &Value);
        return Value;
    }

    // Replaces the whole material: ambient, specular and shininess go back to their defaults, so a
    // test that needs them must fill in a Material itself.
    void SetDiffuse(float Red, float Green, float Blue)
    {
        CoreMeshRenderer::Material Mat;
        Mat.Diffuse[0] = Red;
        Mat.Diffuse[1] = Green;
        Mat.Diffuse[2] = Blue;
        R.SetMaterial(Mat);
    }
    // The counts are fixed, so this suits the four vertices and six indices of MakeQuad and
    // nothing else. It uses the plain layout, not the tangent one.
    void Draw(const Mesh& M) { R.DrawIndexed(M.Vertices.data(), 4, M.Indices.data(), 6); }

    HeadlessGL GL{3, 3, 64, 64};
    CoreMeshRenderer R; // after GL: destroyed while the context is still current
};

// Blue at 0.25 is exact in binary, so a float target returns this value unchanged and can be
// compared for equality.
const Vec4 kBackground = {0.0f, 0.0f, 0.25f, 1.0f};
// The same colour as stored in 8 bits: 0.25 * 255 = 63.75, rounded to 64.
const RGBA8 kBackground8 = {0, 0, 64, 255};
const RGBA8 kRed8 = {255, 0, 0, 255};

// A tolerance of 0 demands equality; several tests use that for values that should pass through
// unaltered.
void ExpectNear(const Vec4& Actual, const Vec4& Expected, float Tolerance)
{
    for (int Channel = 0; Channel < 4; ++Channel)
        EXPECT_NEAR(Actual[Channel], Expected[Channel], Tolerance) << "channel " << Channel;
}

//-----------------------------------------------------------------------------------------
// Program lifecycle and uniform state
//-----------------------------------------------------------------------------------------

using LocationMember = std::int32_t CoreMeshRenderer::*;

TEST_F(core_renderer, EveryLocationHoldsItsOwnUniform)
{
    // Each entry pairs a shader name with a pointer to the member that should hold its location,
    // so two swapped members are caught even though both hold valid locations.
    const std::pair<const char*, LocationMember> Scalars[] = {
        {"uModel", &CoreMeshRenderer::LocModel},
        {"uView", &CoreMeshRenderer::LocView},
        {"uProjection", &CoreMeshRenderer::LocProjection},
        {"uNormalMatrix", &CoreMeshRenderer::LocNormalMatrix},
        {"uInstanced", &CoreMeshRenderer::LocInstanced},
        {"uLightAmbient", &CoreMeshRenderer::LocLightAmbient},
        {"uLightCount", &CoreMeshRenderer::LocLightCount},
        {"uLightingEnabled", &CoreMeshRenderer::LocLightingEnabled},
        {"uEnvironmentTop", &CoreMeshRenderer::LocEnvironmentTop},
        {"uEnvironmentHorizon", &CoreMeshRenderer::LocEnvironmentHorizon},
        {"uEnvironmentBottom", &CoreMeshRenderer::LocEnvironmentBottom},
        {"uEnvironmentIntensity", &CoreMeshRenderer::LocEnvironmentIntensity},
        {"uEyePos", &CoreMeshRenderer::LocEyePos},
        {"uMatAmbient", &CoreMeshRenderer::LocMatAmbient},
        {"uMatDiffuse", &CoreMeshRenderer::LocMatDiffuse},
        {"uMatSpecular", &CoreMeshRenderer::LocMatSpecular},
        {"uMatShininess", &CoreMeshRenderer::LocMatShininess},
        {"uDiffuseTex", &CoreMeshRenderer::LocDiffuseTex},
        {"uUseTexture", &CoreMeshRenderer::LocUseTexture},
        {"uMetallicRoughnessTex", &CoreMeshRenderer::LocMetallicRoughnessTex},
        {"uUseMetallicRoughness", &CoreMeshRenderer::LocUseMetallicRoughness},
        {"uNormalTex", &CoreMeshRenderer::LocNormalTex},
        {"uUseNormalTexture", &CoreMeshRenderer::LocUseNormalTexture},
        {"uMetallicFactor", &CoreMeshRenderer::LocMetallicFactor},
        {"uRoughnessFactor", &CoreMeshRenderer::LocRoughnessFactor},
        {"uNormalScale", &CoreMeshRenderer::LocNormalScale},
        {"uUseTangentAttribute", &CoreMeshRenderer::LocUseTangentAttribute},
        {"uOcclusionTex", &CoreMeshRenderer::LocOcclusionTex},
        {"uUseOcclusionTexture", &CoreMeshRenderer::LocUseOcclusionTexture},
        {"uOcclusionStrength", &CoreMeshRenderer::LocOcclusionStrength},
        {"uEmissiveTex", &CoreMeshRenderer::LocEmissiveTex},
        {"uUseEmissiveTexture", &CoreMeshRenderer::LocUseEmissiveTexture},
        {"uEmissiveFactor", &CoreMeshRenderer::LocEmissiveFactor},
        {"uUsePBRMaterial", &CoreMeshRenderer::LocUsePBRMaterial},
        {"uUnlitMaterial", &CoreMeshRenderer::LocUnlitMaterial},
        {"uUseBaseColorAlpha", &CoreMeshRenderer::LocUseBaseColorAlpha},
        {"uAlphaMask", &CoreMeshRenderer::LocAlphaMask},
        {"uAlphaCutoff", &CoreMeshRenderer::LocAlphaCutoff},
        {"uColorOverride", &CoreMeshRenderer::LocColorOverride},
        {"uUseColorOverride", &CoreMeshRenderer::LocUseColorOverride},
        {"uOpacity", &CoreMeshRenderer::LocOpacity},
    };
    const GLuint Program = R.GetProgram();
    for (const auto& [Name, Member] : Scalars) {
        // A name that is missing or optimised away yields -1 on both sides, and the comparison
        // below would then pass; this check is what catches it.
        EXPECT_GE(R.*Member, 0) << Name;
        EXPECT_EQ(R.*Member, glGetUniformLocation(Program, Name)) << Name;
    }
    const std::pair<const char*, const std::int32_t*> Arrays[] = {
        {"uLightDir", R.LocLightDir}, {"uLightDiffuse", R.LocLightDiffuse}, {"uLightSpecular", R.LocLightSpecular}};
    for (const auto& [Name, Locations] : Arrays)
        for (int Index = 0; Index < CoreMeshRenderer::MaxLights; ++Index) {
            // GL reports the elements of a uniform array under indexed names such as uLightDir[2].
            const std::string Element = std::string(Name) + "[" + std::to_string(Index) + "]";
            EXPECT_GE(Locations[Index], 0) << Element;
            EXPECT_EQ(Locations[Index], glGetUniformLocation(Program, Element.c_str())) << Element;
        }

    // The defaults Init leaves in the program.
    EXPECT_FLOAT_EQ(UniformF(R.LocOpacity)[0], 1.0f);
    EXPECT_FLOAT_EQ(UniformF(R.LocAlphaCutoff)[0], 0.5f);
    EXPECT_EQ(UniformI(R.LocLightingEnabled), 0);
    EXPECT_EQ(UniformI(R.LocUseTexture), 0);
    // The matrices start as identity, so tests that set none can give positions directly in clip
    // space: a quad of half size 0.5 covers pixels 16 to 47 of the 64.
    EXPECT_EQ(R.ModelMatrix[0], 1.0f);
    EXPECT_EQ(R.ProjectionMatrix[15], 1.0f);
}

TEST_F(core_renderer, InitTwiceKeepsProgramDestroyReleasesAndInitRebuilds)
{
    const GLuint First = R.GetProgram();
    ASSERT_NE(First, 0u);
    EXPECT_TRUE(R.Init());
    EXPECT_EQ(R.GetProgram(), First) << "a second Init must not build another program";

    const Mesh Quad = MakeQuad(0.5f);
    const auto Instance = Identity();
    Draw(Quad);
    // The second layout adds a second cache entry, and the instance matrix puts data into the
    // instance buffer, so Destroy has each kind of object to release.
    R.DrawIndexedModeInstancedWithTangents(Quad.Tangent.data(), 4, Quad.Indices.data(), 6, false, GL_TRIANGLES,
                                           Instance.data(), 1, 1);
    ASSERT_EQ(R.MeshCache.size(), 2u);
    // Copied before Destroy empties the cache, because the GL names are needed afterwards to ask
    // whether the objects still exist.
    std::vector<CoreMeshRenderer::MeshBuffers> Entries = R.MeshCache;
    const GLuint InstanceBuffer = R.InstanceVBO;

    R.Destroy();
    EXPECT_FALSE(R.IsReady());
    // GL only marks a program for deletion while it is current, so this also requires that First
    // is no longer in use.
    EXPECT_FALSE(glIsProgram(First));
    EXPECT_TRUE(R.MeshCache.empty());
    EXPECT_EQ(R.InstanceVBO, 0u);
    EXPECT_FALSE(glIsBuffer(InstanceBuffer));
    for (const auto& Entry : Entries) {
        EXPECT_FALSE(glIsVertexArray(Entry.VAO));
        EXPECT_FALSE(glIsBuffer(Entry.VBO));
        EXPECT_FALSE(glIsBuffer(Entry.EBO));
    }
    R.Destroy(); // repeatable

    // Uninitialised: setters and draws make no GL call, the caller's program stays current.
    const GLuint Caller = tarvik_test::BuildProgram("#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n",
                                                    "#version 330 core\nout vec4 C;\nvoid main() { C = vec4(1.0); }\n");
    ASSERT_NE(Caller, 0u);
    glUseProgram(Caller);
    R.SetOpacity(0.5f);
    R.SetLights(nullptr, 0);
    Draw(Quad);
    // On a ready renderer the setters end with program 0, so finding Caller still current shows
    // that they returned before touching GL.
    EXPECT_EQ(GLuint(Current(GL_CURRENT_PROGRAM)), Caller);
    EXPECT_TRUE(R.MeshCache.empty());
    glUseProgram(0);
    glDeleteProgram(Caller);

    ASSERT_TRUE(R.Init());
    EXPECT_TRUE(glIsProgram(R.GetProgram()));
    EXPECT_GE(R.LocOpacity, 0);
    EXPECT_NE(R.InstanceVBO, 0u);
    GL.Bind();
    glClearColor(0, 0, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // The colour is set after Init because a newly built program does not carry over the uniforms
    // of the old one.
    SetDiffuse(1, 0, 0);
    Draw(Quad);
    EXPECT_EQ(GL.ReadPixel(32, 32), kRed8) << "the rebuilt program draws";
}

TEST_F(core_renderer, SetLightsUsesFirstFourSlotsAndSumsTheirAmbient)
{
    CoreMeshRenderer::Light Lights[7];
    for (int Index = 0; Index < 7; ++Index) {
        // Base runs from 1 to 7, so no two lights share a value and a wrong slot or a fifth light
        // in the sum changes the result.
        const float Base = float(Index + 1);
        for (int Channel = 0; Channel < 3; ++Channel) {
            Lights[Index].Direction[Channel] = Base + 0.1f * Channel;
            Lights[Index].Ambient[Channel] = 0.01f * Base * (Channel + 1);
            Lights[Index].Diffuse[Channel] = 0.2f * Base;
            Lights[Index].Specular[Channel] = 0.3f * Base;
        }
    }

    R.SetLights(Lights, 7);
    // Seven lights are offered and four are kept; the excess is dropped without an error.
    EXPECT_EQ(UniformI(R.LocLightCount), 4);
    EXPECT_EQ(UniformI(R.LocLightingEnabled), 1);
    // Ambient of lights 1..4 only: 0.01 * (1+2+3+4) * (channel + 1).
    ExpectNear(UniformF(R.LocLightAmbient), {0.10f, 0.20f, 0.30f, 0.0f}, 1e-6f);
    for (int Slot = 0; Slot < 4; ++Slot) {
        // Compared with tolerance 0 although (1, 1.1, 1.2) is not a unit vector, so directions
        // must be uploaded as given and not normalised on the way.
        ExpectNear(UniformF(R.LocLightDir[Slot]),
                   {Lights[Slot].Direction[0], Lights[Slot].Direction[1], Lights[Slot].Direction[2], 0}, 0);
        EXPECT_FLOAT_EQ(UniformF(R.LocLightDiffuse[Slot])[0], Lights[Slot].Diffuse[0]);
        EXPECT_FLOAT_EQ(UniformF(R.LocLightSpecular[Slot])[2], Lights[Slot].Specular[2]);
    }

    // Fewer lights: the unused slots are cleared.
    R.SetLights(Lights, 2);
    EXPECT_EQ(UniformI(R.LocLightCount), 2);
    // Slot 2 held light 3 from the call before, so a zero here shows that old values are removed
    // and not merely hidden by the lower count.
    ExpectNear(UniformF(R.LocLightDir[2]), {0, 0, 0, 0}, 0);
    ExpectNear(UniformF(R.LocLightAmbient), {0.03f, 0.06f, 0.09f, 0.0f}, 1e-6f);

    R.SetLights(nullptr, 0);
    EXPECT_EQ(UniformI(R.LocLightCount), 0);
    // No lights means that lighting is switched off, so a mesh then shows its plain material
    // colour instead of black.
    EXPECT_EQ(UniformI(R.LocLightingEnabled), 0);
    ExpectNear(UniformF(R.LocLightAmbient), {0, 0, 0, 0}, 0);
    for (int Slot = 0; Slot < 4; ++Slot) {
        ExpectNear(UniformF(R.LocLightDir[Slot]), {0, 0, 0, 0}, 0);
        ExpectNear(UniformF(R.LocLightDiffuse[Slot]), {0, 0, 0, 0}, 0);
        ExpectNear(UniformF(R.LocLightSpecular[Slot]), {0, 0, 0, 0}, 0);
    }

    R.SetLight(Lights[5]);
    // The single-light setter acts like SetLights with one entry: it fills slot 0, sets the count
    // and turns lighting back on.
    EXPECT_EQ(UniformI(R.LocLightCount), 1);
    EXPECT_EQ(UniformI(R.LocLightingEnabled), 1);
    EXPECT_FLOAT_EQ(UniformF(R.LocLightDir[0])[0], Lights[5].Direction[0]);
}

TEST_F(core_renderer, ClampedScalarsStoreTheirLimits)
{
    const float Grey[3] = {0.5f, 0.5f, 0.5f};
    struct Case
    {
        const char* Name;
        // std::function is needed because the environment entries capture Grey, which a plain
        // function pointer could not carry.
        std::function<void(CoreMeshRenderer&, float)> Set;
        LocationMember Location;
        float Input, Stored;
    };
    // Cutoff has both limits, so -0.3 becomes 0 and 1.7 becomes 1. Intensity is tested against its
    // lower limit, and opacity keeps 1.5 although it exceeds 1.
    const Case Cases[] = {
        {"cutoff below", [](CoreMeshRenderer& M, float V) { M.SetAlphaMode(false, true, V); },
         &CoreMeshRenderer::LocAlphaCutoff, -0.3f, 0.0f},
        {"cutoff above", [](CoreMeshRenderer& M, float V) { M.SetAlphaMode(false, true, V); },
         &CoreMeshRenderer::LocAlphaCutoff, 1.7f, 1.0f},
        {"cutoff inside", [](CoreMeshRenderer& M, float V) { M.SetAlphaMode(false, true, V); },
         &CoreMeshRenderer::LocAlphaCutoff, 0.25f, 0.25f},
        {"negative intensity", [&](CoreMeshRenderer& M, float V) { M.SetEnvironment(Grey, Grey, Grey, V); },
         &CoreMeshRenderer::LocEnvironmentIntensity, -2.0f, 0.0f},
        {"positive intensity", [&](CoreMeshRenderer& M, float V) { M.SetEnvironment(Grey, Grey, Grey, V); },
         &CoreMeshRenderer::LocEnvironmentIntensity, 0.75f, 0.75f},
        {"opacity is not clamped", [](CoreMeshRenderer& M, float V) { M.SetOpacity(V); },
         &CoreMeshRenderer::LocOpacity, 1.5f, 1.5f},
    };
    for (const Case& C : Cases) {
        C.Set(R, C.Input);
        EXPECT_FLOAT_EQ(UniformF(R.*C.Location)[0], C.Stored) << C.Name;
    }
}

TEST_F(core_renderer, ColorOverrideWithAlphaZeroOnlyClearsTheFlag)
{
    R.SetColorOverride(0.1f, 0.2f, 0.3f, 0.5f);
    EXPECT_EQ(UniformI(R.LocUseColorOverride), 1);
    ExpectNear(UniformF(R.LocColorOverride), {0.1f, 0.2f, 0.3f, 0.5f}, 0);

    // Alpha 0 means no override, so a fully transparent override cannot be requested through this
    // call.
    R.SetColorOverride(0.9f, 0.9f, 0.9f, 0.0f);
    EXPECT_EQ(UniformI(R.LocUseColorOverride), 0);
    // The old colour stays in the uniform, so code that reads it must look at the flag first.
    ExpectNear(UniformF(R.LocColorOverride), {0.1f, 0.2f, 0.3f, 0.5f}, 0);
}

TEST_F(core_renderer, TextureSettersBindTheirUnitsAndLeaveUnitZeroActive)
{
    GLuint Textures[3] = {};
    glGenTextures(3, Textures);
    glActiveTexture(GL_TEXTURE0);
    // A marker on unit 0, so that an unwanted unbind or rebind by the setter becomes visible.
    glBindTexture(GL_TEXTURE_2D, Textures[0]);

    R.SetDiffuseTexture(0);
    EXPECT_EQ(UniformI(R.LocUseTexture), 0);
    EXPECT_EQ(GLuint(Current(GL_TEXTURE_BINDING_2D)), Textures[0]) << "texture 0 must not unbind unit 0";

    R.SetDiffuseTexture(Textures[1]);
    EXPECT_EQ(UniformI(R.LocUseTexture), 1);
    EXPECT_EQ(UniformI(R.LocDiffuseTex), 0);
    // This query reports the active unit, so it checks both that unit 0 is active and that it
    // holds the new texture.
    EXPECT_EQ(GLuint(Current(GL_TEXTURE_BINDING_2D)), Textures[1]);

    // A map counts only when the material is enabled and the map exists.
    CoreMeshRenderer::PBRMaterial PBR;
    // This is the one map that is set; the normal and emissive maps stay absent, so their flags
    // and units can be told apart below.
    PBR.MetallicRoughnessTexture = Textures[2];
    PBR.RoughnessFactor = 0.7f;
    PBR.EmissiveFactor[1] = 0.25f;
    PBR.Enabled = true;
    R.SetPBRMaterial(PBR);
    EXPECT_EQ(UniformI(R.LocUseMetallicRoughness), 1);
    EXPECT_EQ(UniformI(R.LocMetallicRoughnessTex), 1);
    EXPECT_EQ(UniformI(R.LocUseNormalTexture), 0);
    // The sampler gets its unit even though no emissive map is set; whether a map is read depends
    // on its own flag.
    EXPECT_EQ(UniformI(R.LocEmissiveTex), 4);
    EXPECT_EQ(UniformI(R.LocUsePBRMaterial), 1);
    EXPECT_FLOAT_EQ(UniformF(R.LocRoughnessFactor)[0], 0.7f);
    EXPECT_FLOAT_EQ(UniformF(R.LocEmissiveFactor)[1], 0.25f);
    // Binding to unit 1 and above moves the active unit, and it has to return to 0, or the
    // caller's next glBindTexture would hit the wrong one.
    EXPECT_EQ(Current(GL_ACTIVE_TEXTURE), GL_TEXTURE0);
    glActiveTexture(GL_TEXTURE1);
    EXPECT_EQ(GLuint(Current(GL_TEXTURE_BINDING_2D)), Textures[2]);
    glActiveTexture(GL_TEXTURE0);

    PBR.Enabled = false;
    R.SetPBRMaterial(PBR);
    // Disabling the material also turns off a map that is still named in it.
    EXPECT_EQ(UniformI(R.LocUseMetallicRoughness), 0);
    EXPECT_EQ(UniformI(R.LocUsePBRMaterial), 0);

    // The short overload takes no occlusion strength or unlit flag, so the checks below pin what
    // it leaves there: strength 1 and unlit off.
    R.SetPBRMaterial(Textures[2], 0, 0.1f, 0.2f, 0.3f, true);
    EXPECT_FLOAT_EQ(UniformF(R.LocOcclusionStrength)[0], 1.0f);
    EXPECT_EQ(UniformI(R.LocUseMetallicRoughness), 1);
    EXPECT_EQ(UniformI(R.LocUnlitMaterial), 0);
    glDeleteTextures(3, Textures);
}

TEST_F(core_renderer, SettersEndWithProgramZeroCurrent)
{
    const CoreMeshRenderer::Light One;
    const float Black[3] = {};
    const std::pair<const char*, std::function<void()>> Setters[] = {
        {"SetLights", [&] { R.SetLights(&One, 1); }},
        {"SetEnvironment", [&] { R.SetEnvironment(Black, Black, Black, 1); }},
        {"SetEyePosition", [&] { R.SetEyePosition(0, 0, 1); }},
        {"SetMaterial", [&] { R.SetMaterial({}); }},
        {"SetDiffuseTexture", [&] { R.SetDiffuseTexture(0); }},
        {"SetPBRMaterial", [&] { R.SetPBRMaterial({}); }},
        {"SetAlphaMode", [&] { R.SetAlphaMode(true, true, 0.5f); }},
        {"SetColorOverride", [&] { R.SetColorOverride(1, 1, 1, 1); }},
        {"SetOpacity", [&] { R.SetOpacity(1); }},
    };
    for (const auto& [Name, Set] : Setters) {
        // Made current before each setter, so one that leaves its program bound is noticed instead
        // of passing on an old 0.
        glUseProgram(R.GetProgram());
        Set();
        // Callers therefore cannot count on their own program after a setter and must bind it
        // again, unlike after a draw.
        EXPECT_EQ(Current(GL_CURRENT_PROGRAM), 0) << Name;
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(core_renderer, WireframeIsGlobalPolygonMode)
{
    // Two values because the query may write a front and a back mode.
    GLint Mode[2] = {};
    // This is state of the context and not of the renderer: other drawing is affected too until it
    // is switched off again.
    R.SetWireframe(true);
    glGetIntegerv(GL_POLYGON_MODE, Mode);
    EXPECT_EQ(Mode[0], GL_LINE);
    R.SetWireframe(false);
    glGetIntegerv(GL_POLYGON_MODE, Mode);
    EXPECT_EQ(Mode[0], GL_FILL);
}

//-----------------------------------------------------------------------------------------
// Normal matrix
//-----------------------------------------------------------------------------------------

TEST_F(core_renderer, NormalMatrixOfSingularModelIsIdentity)
{
    auto Model = Translation(3, 4, 5);
    Model[0] = 2.0f;
    // The determinant is now 2 * 0 * 1 = 0, so no inverse exists. The identity is expected instead
    // of the infinities that dividing by zero would give.
    Model[5] = 0.0f; // flattened along y
    float Out[9];
    CoreMeshRenderer::ComputeNormalMatrix(Out, Model.data());
    const float Expected[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (int Index = 0; Index < 9; ++Index)
        EXPECT_EQ(Out[Index], Expected[Index]) << Index;
}

TEST_F(core_renderer, NormalMatrixIsInverseTransposeOfScaledRotation)
{
    // M = Rz(30 deg) * S(2, 0.5, 4) plus a translation, which must not matter.
    const float C = std::cos(kPi / 6), S = std::sin(kPi / 6);
    // Written column by column: (C, S, 0, 0) is the first column, which is where a rotation by 30
    // degrees takes the x axis.
    const std::array<float, 16> Rotation = {C, S, 0, 0, -S, C, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::array<float, 16> Scale = Identity();
    Scale[0] = 2.0f;
    Scale[5] = 0.5f;
    Scale[10] = 4.0f;
    // The rightmost factor applies first: scale, then rotate, then move. The shortcut for the
    // expected value below depends on that order.
    const auto Model = Multiply(Translation(7, -1, 2), Multiply(Rotation, Scale));

    // (R S)^-T = R S^-1 for a rotation R.
    std::array<float, 16> InverseScale = Identity();
    InverseScale[0] = 0.5f;
    InverseScale[5] = 2.0f;
    InverseScale[10] = 0.25f;
    // The first column becomes 0.5 * (C, S) = (0.433, 0.25) and the second 2 * (-S, C) = (-1,
    // 1.732): where the model stretches, the normal matrix shrinks.
    const auto Expected = Multiply(Rotation, InverseScale);

    float Out[9];
    CoreMeshRenderer::ComputeNormalMatrix(Out, Model.data());
    // The result has three rows per column and the expected matrix four, hence the two strides.
    for (int Column = 0; Column < 3; ++Column)
        for (int Row = 0; Row < 3; ++Row)
            EXPECT_NEAR(Out[3 * Column + Row], Expected[4 * Column + Row], 1e-6f) << Row << "," << Column;
}

//-----------------------------------------------------------------------------------------
// Mesh buffer cache
//-----------------------------------------------------------------------------------------

TEST_F(core_renderer, SameArraysDrawnTwiceCreateNoSecondBuffer)
{
    const Mesh Quad = MakeQuad(0.5f);
    Draw(Quad);
    ASSERT_EQ(R.MeshCache.size(), 1u);
    // A copy, because a wrongly added second entry could reallocate the vector and leave a
    // reference dangling.
    const auto First = R.MeshCache[0];
    Draw(Quad);
    ASSERT_EQ(R.MeshCache.size(), 1u);
    EXPECT_EQ(R.MeshCache[0].VAO, First.VAO);
    EXPECT_EQ(R.MeshCache[0].VBO, First.VBO);
    EXPECT_EQ(R.MeshCache[0].EBO, First.EBO);

    // Other counts over the same arrays are another mesh.
    R.DrawIndexed(Quad.Vertices.data(), 4, Quad.Indices.data(), 3);
    EXPECT_EQ(R.MeshCache.size(), 2u);
}

TEST_F(core_renderer, BothLayoutsOfOneArrayGoWithOneInvalidate)
{
    const Mesh Quad = MakeQuad(0.5f);
    const Mesh Other = MakeQuad(0.25f);
    // One array seen in both layouts (only the address matters as identity).
    const auto* AsPlain = reinterpret_cast<const Vertex*>(Quad.Tangent.data());
    Draw(Other);
    R.DrawIndexed(AsPlain, 4, Quad.Indices.data(), 6);
    R.DrawIndexedModeWithTangents(Quad.Tangent.data(), 4, Quad.Indices.data(), 6, true, GL_TRIANGLES);
    R.DrawIndexed(Other.Vertices.data(), 3, Other.Indices.data(), 6);
    // The order is now Other, the array in the plain layout, the same array with tangents, and
    // Other again with three vertices. The two to be removed sit in the middle, which makes the
    // order of the rest testable.
    ASSERT_EQ(R.MeshCache.size(), 4u);
    EXPECT_FALSE(R.MeshCache[1].HasTangents);
    EXPECT_TRUE(R.MeshCache[2].HasTangents);
    // Taken before the entries vanish, so their vertex arrays can be queried afterwards.
    const GLuint Dropped[2] = {R.MeshCache[1].VAO, R.MeshCache[2].VAO};

    // The call names the arrays and counts but no layout, so it has to keep searching after the
    // first match.
    R.InvalidateMesh(Quad.Tangent.data(), 4, Quad.Indices.data(), 6);
    ASSERT_EQ(R.MeshCache.size(), 2u);
    EXPECT_EQ(R.MeshCache[0].Vertices, Other.Vertices.data());
    EXPECT_EQ(R.MeshCache[0].VertexCount, 4u);
    EXPECT_EQ(R.MeshCache[1].VertexCount, 3u) << "entries after the removed ones keep their order";
    EXPECT_FALSE(glIsVertexArray(Dropped[0]));
    EXPECT_FALSE(glIsVertexArray(Dropped[1]));

    // Drawn again, it is uploaded again.
    R.DrawIndexed(AsPlain, 4, Quad.Indices.data(), 6);
    // From two entries to three: the mesh was forgotten completely and counts as new.
    EXPECT_EQ(R.MeshCache.size(), 3u);
}

TEST_F(core_renderer, InvalidateWithZeroCountOrUnknownArraysChangesNothing)
{
    const Mesh Quad = MakeQuad(0.5f);
    // Same contents as Quad at other addresses; a cache that compared contents would wrongly drop
    // Quad's entry.
    const Mesh Unknown = MakeQuad(0.5f);
    Draw(Quad);
    const auto Entry = R.MeshCache.at(0);
    const std::pair<const char*, std::function<void()>> Calls[] = {
        {"vertex count 0", [&] { R.InvalidateMesh(Quad.Vertices.data(), 0, Quad.Indices.data(), 6); }},
        {"index count 0", [&] { R.InvalidateMesh(Quad.Vertices.data(), 4, Quad.Indices.data(), 0); }},
        {"null vertices", [&] { R.InvalidateMesh(nullptr, 4, Quad.Indices.data(), 6); }},
        {"null indices", [&] { R.InvalidateMesh(Quad.Vertices.data(), 4, nullptr, 6); }},
        {"unknown arrays", [&] { R.InvalidateMesh(Unknown.Vertices.data(), 4, Unknown.Indices.data(), 6); }},
        {"other counts", [&] { R.InvalidateMesh(Quad.Vertices.data(), 3, Quad.Indices.data(), 6); }},
    };
    for (const auto& [Name, Invalidate] : Calls) {
        Invalidate();
        // ASSERT rather than EXPECT, since the next line reads element 0 and the cache must not be
        // empty there.
        ASSERT_EQ(R.MeshCache.size(), 1u) << Name;
        EXPECT_EQ(R.MeshCache[0].VAO, Entry.VAO) << Name;
        EXPECT_TRUE(glIsVertexArray(Entry.VAO)) << Name;
    }
}

TEST_F(core_renderer, PrepareThenDrawUploadsOnceAndDrawsOnce)
{
    const Mesh Quad = MakeQuad(0.5f);
    SetDiffuse(1, 0, 0);
    GL.Bind();
    glClearColor(0, 0, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // Uploads ahead of time, so that the first draw does not have to; the key must match the later
    // draw for that to pay off.
    R.PrepareIndexedModeWithTangents(Quad.Tangent.data(), 4, Quad.Indices.data(), 6, true);
    ASSERT_EQ(R.MeshCache.size(), 1u);
    const auto Prepared = R.MeshCache[0];
    EXPECT_TRUE(Prepared.HasTangents);
    EXPECT_EQ(GL.ReadPixel(32, 32), kBackground8) << "prepare must not draw";

    R.DrawIndexedModeWithTangents(Quad.Tangent.data(), 4, Quad.Indices.data(), 6, true, GL_TRIANGLES);
    ASSERT_EQ(R.MeshCache.size(), 1u);
    // The same buffer name shows that the draw found the prepared entry and did not replace it.
    EXPECT_EQ(R.MeshCache[0].VBO, Prepared.VBO);
    EXPECT_EQ(GL.ReadPixel(32, 32), kRed8);
}

TEST_F(core_renderer, InvalidArgumentsDrawNothingAndCacheNothing)
{
    const Mesh Quad = MakeQuad(0.5f);
    const auto Instance = Identity();
    SetDiffuse(1, 0, 0);
    GL.Bind();
    glClearColor(0, 0, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    R.DrawIndexed(nullptr, 4, Quad.Indices.data(), 6);
    R.DrawIndexed(Quad.Vertices.data(), 4, nullptr, 6);
    R.DrawIndexed(Quad.Vertices.data(), 0, Quad.Indices.data(), 6);
    R.DrawIndexed(Quad.Vertices.data(), 4, Quad.Indices.data(), 0);
    // The instance data is valid here, so the null vertex pointer is the one reason to refuse the
    // call.
    R.DrawIndexedModeInstancedWithTangents(nullptr, 4, Quad.Indices.data(), 6, false, GL_TRIANGLES,
                                           Instance.data(), 1, 1);
    // Bad arguments must be refused before the cache is touched, or a null pointer would become a
    // key.
    EXPECT_TRUE(R.MeshCache.empty());
    EXPECT_EQ(GL.ReadPixel(32, 32), kBackground8);
}

//-----------------------------------------------------------------------------------------
// Instancing
//-----------------------------------------------------------------------------------------

class Formation
{
public:
    // Three instances along x at height Y.
    void Place(float Y)
    {
        // Spaced so that quads of half size 0.1 do not touch: they span -0.7..-0.5, -0.1..0.1 and
        // 0.5..0.7.
        const float Xs[3] = {-0.6f, 0.0f, 0.6f};
        for (int Index = 0; Index < 3; ++Index) {
            const auto M = Translation(Xs[Index], Y, 0);
            // Matrix number Index starts at float 16 * Index. Writing into the same array keeps
            // the address from Data unchanged, which the revision test relies on.
            std::copy(M.begin(), M.end(), Matrices.begin() + 16 * Index);
        }
    }
    const float* Data() const { return Matrices.data(); }

private:
    // Three matrices of 16 floats, packed without gaps as the instanced draw takes them.
    std::array<float, 48> Matrices{};
};

TEST_F(core_renderer, InstanceUploadFollowsPointerCountAndRevision)
{
    const Mesh Small = MakeQuad(0.1f);
    SetDiffuse(1, 0, 0);
    Formation Instances;
    // Clears before drawing, so that a row shows the latest draw alone; the revision is the one
    // argument that varies between calls.
    const auto DrawFormation = [&](std::uint64_t Revision) {
        GL.Bind();
        glClearColor(0, 0, 0.25f, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        R.DrawIndexedModeInstancedWithTangents(Small.Tangent.data(), 4, Small.Indices.data(), 6, false,
                                               GL_TRIANGLES, Instances.Data(), 3, Revision);
    };
    // Instance columns at x = -0.6, 0, 0.6 land on pixels 13, 32, 51; rows y = 0 and 0.5
    // on 32 and 48.
    const auto Row = [&](int Y) {
        return std::array<RGBA8, 3>{GL.ReadPixel(13, Y), GL.ReadPixel(32, Y), GL.ReadPixel(51, Y)};
    };
    const std::array<RGBA8, 3> AllRed = {kRed8, kRed8, kRed8};
    const std::array<RGBA8, 3> None = {kBackground8, kBackground8, kBackground8};

    Instances.Place(0.0f);
    DrawFormation(1);
    EXPECT_EQ(Row(32), AllRed);
    EXPECT_EQ(Row(48), None);

    // New contents under the same pointer, count and revision: not uploaded.
    Instances.Place(0.5f);
    // This is the price of skipping uploads: a caller that changes matrices in place must also
    // pass a new revision, or the old positions are drawn.
    DrawFormation(1);
    EXPECT_EQ(Row(32), AllRed) << "same revision must reuse the uploaded matrices";
    EXPECT_EQ(Row(48), None);

    DrawFormation(2);
    EXPECT_EQ(Row(32), None);
    EXPECT_EQ(Row(48), AllRed) << "a new revision moves the instances";
    EXPECT_EQ(R.LastInstanceRevision, 2u);
    // Instance data is no part of the mesh key, so three draws with different matrices share one
    // entry.
    EXPECT_EQ(R.MeshCache.size(), 1u);
}

TEST_F(core_renderer, NullInstancesDrawOnceWithCountZeroAndNothingWithCountThree)
{
    const Mesh Small = MakeQuad(0.1f);
    SetDiffuse(1, 0, 0);
    GL.Bind();
    glClearColor(0, 0, 0.25f, 1);
    glClear(GL_COLOR_BUFFER_BIT);

    // A null pointer with a count above zero is contradictory, so nothing is drawn and the mesh is
    // not even cached.
    R.DrawIndexedModeInstancedWithTangents(Small.Tangent.data(), 4, Small.Indices.data(), 6, false, GL_TRIANGLES,
                                           nullptr, 3, 1);
    EXPECT_EQ(GL.ReadPixel(32, 32), kBackground8);
    EXPECT_TRUE(R.MeshCache.empty());

    // Same null pointer, but count 0 is valid and selects an ordinary draw placed by the model
    // matrix, here the identity, hence the red centre.
    R.DrawIndexedModeInstancedWithTangents(Small.Tangent.data(), 4, Small.Indices.data(), 6, false, GL_TRIANGLES,
                                           nullptr, 0, 1);
    EXPECT_EQ(GL.ReadPixel(32, 32), kRed8) << "count 0 draws the mesh once, uninstanced";
    // Pixel 13 is where the left instance of a formation would appear.
    EXPECT_EQ(GL.ReadPixel(13, 32), kBackground8);
    EXPECT_EQ(UniformI(R.LocInstanced), 0);
}

//-----------------------------------------------------------------------------------------
// Caller's bindings
//-----------------------------------------------------------------------------------------

TEST_F(core_renderer, EveryDrawRestoresCallerBindings)
{
    const GLuint Program = tarvik_test::BuildProgram(
        "#version 330 core\nvoid main() { gl_Position = vec4(0.0); }\n",
        "#version 330 core\nout vec4 C;\nvoid main() { C = vec4(1.0); }\n");
    ASSERT_NE(Program, 0u);
    GLuint Vao = 0, Buffers[2] = {};
    glGenVertexArrays(1, &Vao);
    glGenBuffers(2, Buffers);
    glUseProgram(Program);
    glBindVertexArray(Vao);
    // The element buffer binding belongs to the vertex array, so Vao must be bound first;
    // otherwise this would be recorded elsewhere and the check below would read 0.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, Buffers[1]);
    // The array buffer binding belongs to the context instead, so the renderer has to restore it
    // separately from the vertex array.
    glBindBuffer(GL_ARRAY_BUFFER, Buffers[0]);

    const Mesh Quad = MakeQuad(0.5f);
    const auto Instance = Identity();
    const std::pair<const char*, std::function<void()>> Draws[] = {
        {"DrawIndexed", [&] { Draw(Quad); }},
        {"DrawIndexedMode", [&] { R.DrawIndexedMode(Quad.Vertices.data(), 4, Quad.Indices.data(), 6, GL_LINES); }},
        {"DrawIndexedModeWithTangents",
         [&] { R.DrawIndexedModeWithTangents(Quad.Tangent.data(), 4, Quad.Indices.data(), 6, true, GL_TRIANGLES); }},
        {"PrepareIndexedModeWithTangents",
         [&] { R.PrepareIndexedModeWithTangents(Quad.Tangent.data(), 4, Quad.Indices.data(), 6, false); }},
        {"DrawIndexedModeInstancedWithTangents",
         [&] {
             R.DrawIndexedModeInstancedWithTangents(Quad.Tangent.data(), 4, Quad.Indices.data(), 6, false,
                                                    GL_TRIANGLES, Instance.data(), 1, 7);
         }},
    };
    // The first round creates the cache entries, the second reuses them.
    for (int Round = 0; Round < 2; ++Round)
        for (const auto& [Name, DrawCall] : Draws) {
            DrawCall();
            // The four bindings are checked after each call and not once at the end, so a failure
            // names the call that lost one.
            EXPECT_EQ(GLuint(Current(GL_CURRENT_PROGRAM)), Program) << Name << " round " << Round;
            EXPECT_EQ(GLuint(Current(GL_VERTEX_ARRAY_BINDING)), Vao) << Name << " round " << Round;
            EXPECT_EQ(GLuint(Current(GL_ARRAY_BUFFER_BINDING)), Buffers[0]) << Name << " round " << Round;
            EXPECT_EQ(GLuint(Current(GL_ELEMENT_ARRAY_BUFFER_BINDING)), Buffers[1]) << Name << " round " << Round;
        }
    // Ten draws leave two entries, one per vertex layout. Primitive mode, the tangent flag and
    // instancing are not part of the key: GL_LINES reuses the buffers of the triangle draw.
    EXPECT_EQ(R.MeshCache.size(), 2u);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    glUseProgram(0);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &Vao);
    glDeleteBuffers(2, Buffers);
    glDeleteProgram(Program);
}

//-----------------------------------------------------------------------------------------
// Shading, read back from a float target
//-----------------------------------------------------------------------------------------

TEST_F(core_renderer, UnlitShowsMaterialColourExactly)
{
    // A float format keeps the shader's output as it is. In 8 bits 0.3 would be 76.5 steps and
    // have to be rounded, and the exact comparison below could not hold.
    Target Float(64, 64, GL_RGBA32F);
    ASSERT_TRUE(Float.Ok());
    Float.Clear(kBackground);
    // No light has been set, so lighting is off and the diffuse colour should pass straight
    // through.
    SetDiffuse(0.3f, 0.6f, 0.9f);
    Draw(MakeQuad(0.5f));
    const Vec4 Pixel = Float.Read(32, 32);
    EXPECT_EQ(Pixel, (Vec4{0.3f, 0.6f, 0.9f, 1.0f}));
    // Pixel 2 is at 2.5 / 32 - 1 = -0.92, outside the quad, so the cleared colour must survive
    // there.
    EXPECT_EQ(Float.Read(2, 2), kBackground);
}

TEST_F(core_renderer, AlphaMaskDiscardsBelowCutoff)
{
    Target Float(64, 64, GL_RGBA32F);
    ASSERT_TRUE(Float.Ok());
    SetDiffuse(0.2f, 0.4f, 0.6f);
    // With an opaque material this alone decides the alpha that is compared with the cutoff.
    R.SetOpacity(0.3f);
    struct Case
    {
        bool Mask;
        float Cutoff;
        bool Kept;
    };
    // The cutoff equal to the alpha is kept, so a fragment is discarded only when it is strictly
    // below. The last case has a cutoff above the alpha but the mask off, so it is kept too.
    const Case Cases[] = {{true, 0.5f, false}, {true, 0.2f, true}, {true, 0.3f, true}, {false, 0.9f, true}};
    const Mesh Quad = MakeQuad(0.5f);
    for (const Case& C : Cases) {
        Float.Clear(kBackground);
        R.SetAlphaMode(false, C.Mask, C.Cutoff);
        Draw(Quad);
        // A discarded fragment writes nothing, so the background remains. Blending is not enabled,
        // so a kept one stores its alpha of 0.3 as it is.
        const Vec4 Expected = C.Kept ? Vec4{0.2f, 0.4f, 0.6f, 0.3f} : kBackground;
        ExpectNear(Float.Read(32, 32), Expected, 1e-6f);
    }
}

TEST_F(core_renderer, ColorOverrideReplacesColourAndScalesAlpha)
{
    Target Float(64, 64, GL_RGBA32F);
    ASSERT_TRUE(Float.Ok());
    Float.Clear(kBackground);
    SetDiffuse(0.9f, 0.9f, 0.9f);
    R.SetColorOverride(0.2f, 0.4f, 0.6f, 0.5f);
    Draw(MakeQuad(0.5f));
    ExpectNear(Float.Read(32, 32), {0.2f, 0.4f, 0.6f, 0.5f}, 1e-6f);

    // Alpha 0 withdraws the override, and the material colour set earlier must reappear without
    // being set again.
    R.SetColorOverride(0, 0, 0, 0);
    // This temporary may land at the address of the previous one and hit its cache entry; that is
    // harmless because both hold the same data.
    Draw(MakeQuad(0.5f));
    ExpectNear(Float.Read(32, 32), {0.9f, 0.9f, 0.9f, 1.0f}, 1e-6f);
}

TEST_F(core_renderer, MetallicRoughnessPassesOrdinaryEmissiveAndCompressesHighlights)
{
    Target Float(64, 64, GL_RGBA32F);
    ASSERT_TRUE(Float.Ok());
    CoreMeshRenderer::Light Dark; // zero radiance
    // The light has to exist although it adds nothing: setting one is what turns lighting on.
    Dark.Direction[2] = -1.0f;
    R.SetLight(Dark);
    const float Sky[3] = {0.9f, 0.8f, 0.7f};
    // Intensity 0 removes the sky's share whatever its colours are, so with a dark light the
    // emissive factor is the whole output.
    R.SetEnvironment(Sky, Sky, Sky, 0.0f);
    R.SetEyePosition(0, 0, 3);
    SetDiffuse(0.5f, 0.5f, 0.5f);

    struct Case
    {
        // The fourth emissive value is a filler: the factor has three components, and three are
        // copied below.
        Vec4 Emissive, Expected;
        // Zero for the first case, because a peak under the threshold may not be altered even by
        // rounding.
        float Tolerance;
    };
    // Peak 1.8 -> 0.8 + 0.2 (1 - e^-5) = 0.99865, the other channels scaled alike; a peak
    // at or below 0.8 passes exactly.
    const Case Cases[] = {
        {{0.7f, 0.5f, 0.2f, 0}, {0.7f, 0.5f, 0.2f, 1}, 0.0f},
        {{1.8f, 0.9f, 0.45f, 0}, {0.99865f, 0.49933f, 0.24966f, 1}, 1e-3f},
    };
    const Mesh Quad = MakeQuad(0.5f);
    for (const Case& C : Cases) {
        CoreMeshRenderer::PBRMaterial PBR;
        PBR.MetallicFactor = 0.3f;
        PBR.RoughnessFactor = 0.5f;
        // The renderer gets a fresh material for each case, so the emissive factor is what differs
        // between them.
        std::copy(C.Emissive.begin(), C.Emissive.begin() + 3, PBR.EmissiveFactor);
        PBR.Enabled = true;
        R.SetPBRMaterial(PBR);
        Float.Clear(kBackground);
        Draw(Quad);
        ExpectNear(Float.Read(32, 32), C.Expected, C.Tolerance);
    }
}

TEST_F(core_renderer, BlinnPhongAddsDiffuseTimesCosineToAmbient)
{
    Target Float(64, 64, GL_RGBA32F);
    ASSERT_TRUE(Float.Ok());
    CoreMeshRenderer::Light Key;
    // A unit vector, since 0.36 + 0.64 = 1. It is the way the light travels, so L is its negative
    // and the product with the normal (0, 0, 1) is 0.8.
    const float Direction[3] = {-0.6f, 0.0f, -0.8f}; // travels down and left: N.L = 0.8
    const float Ambient[3] = {0.2f, 0.3f, 0.4f};
    const float Diffuse[3] = {0.5f, 0.6f, 0.7f};
    std::copy(Direction, Direction + 3, Key.Direction);
    std::copy(Ambient, Ambient + 3, Key.Ambient);
    std::copy(Diffuse, Diffuse + 3, Key.Diffuse);
    // The light offers a full highlight while the material has none, so a shader that ignored the
    // material's specular colour would come out too bright.
    Key.Specular[0] = Key.Specular[1] = Key.Specular[2] = 1.0f;
    R.SetLight(Key);
    R.SetEyePosition(0, 0, 3);
    CoreMeshRenderer::Material Mat;
    const float MatAmbient[3] = {1.0f, 0.5f, 0.25f};
    const float MatDiffuse[3] = {0.6f, 0.4f, 0.2f};
    std::copy(MatAmbient, MatAmbient + 3, Mat.Ambient);
    std::copy(MatDiffuse, MatDiffuse + 3, Mat.Diffuse);
    Mat.Shininess = 16.0f; // no specular colour: the highlight adds nothing
    R.SetMaterial(Mat);

    Float.Clear(kBackground);
    Draw(MakeQuad(0.5f));
    // Worked for red: 0.2 * 1.0 * 0.6 + 0.5 * 0.8 * 0.6 = 0.12 + 0.24 = 0.36. The material's
    // ambient scales its diffuse colour and does not replace it.
    Vec4 Expected{0, 0, 0, 1};
    for (int Channel = 0; Channel < 3; ++Channel)
        Expected[Channel] = Ambient[Channel] * MatAmbient[Channel] * MatDiffuse[Channel] +
                            Diffuse[Channel] * 0.8f * MatDiffuse[Channel];
    ExpectNear(Float.Read(32, 32), Expected, 1e-5f);
}

TEST_F(core_renderer, BackFaceIsLitWithItsFlippedNormal)
{
    Target Float(64, 64, GL_RGBA32F);
    ASSERT_TRUE(Float.Ok());
    CoreMeshRenderer::Light Headlight; // travels away from the viewer: L = (0, 0, 1)
    Headlight.Direction[2] = -1.0f;
    Headlight.Ambient[0] = Headlight.Ambient[1] = Headlight.Ambient[2] = 0.1f;
    Headlight.Diffuse[0] = Headlight.Diffuse[1] = Headlight.Diffuse[2] = 0.8f;
    R.SetLight(Headlight);
    R.SetEyePosition(0, 0, 3);
    CoreMeshRenderer::Material Mat;
    Mat.Ambient[0] = Mat.Ambient[1] = Mat.Ambient[2] = 1.0f;
    Mat.Diffuse[0] = 0.5f;
    Mat.Diffuse[1] = 0.25f;
    Mat.Diffuse[2] = 1.0f;
    Mat.Shininess = 8.0f;
    R.SetMaterial(Mat);

    // Seen from behind: clockwise on screen, authored normal pointing away from the viewer.
    const Mesh Back = MakeQuad(0.5f, -1.0f, true);
    Float.Clear(kBackground);
    Draw(Back);
    // Flipped normal faces the light: ambient 0.1 + diffuse 0.8 * N.L 1, times the colour.
    ExpectNear(Float.Read(32, 32), {0.45f, 0.225f, 0.9f, 1.0f}, 1e-5f);
}

TEST_F(core_renderer, NormalMapFrameFromTangentsOrDerivatives)
{
    Target Float(64, 64, GL_RGBA32F);
    ASSERT_TRUE(Float.Ok());
    // One texel tilting the normal to (0.48, 0.36, 0.8) in tangent space.
    const float Texel[4] = {0.74f, 0.68f, 0.9f, 1.0f};
    GLuint NormalMap = 0;
    glGenTextures(1, &NormalMap);
    glBindTexture(GL_TEXTURE_2D, NormalMap);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, Texel);
    // Without this the default filter would ask for mipmaps, and a texture with a single level
    // could not be sampled.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glBindTexture(GL_TEXTURE_2D, 0);
    CoreMeshRenderer::PBRMaterial PBR;
    PBR.NormalTexture = NormalMap;
    PBR.NormalScale = 1.0f;
    PBR.Enabled = true;
    R.SetPBRMaterial(PBR);
    // An enabled material also selects metallic-roughness; switch back to Blinn-Phong with
    // the normal map kept on, so the output is plainly N.L.
    glUseProgram(R.GetProgram());
    // Writes behind the renderer's back, so a later SetPBRMaterial would undo it; the setters
    // called below leave this flag alone.
    glUniform1i(R.LocUsePBRMaterial, GL_FALSE);
    glUseProgram(0);

    // Lit along the mapped normal: 1 when the frame is right, 0.8 with the plain normal,
    // less with a mirrored tangent or bitangent.
    CoreMeshRenderer::Light Along;
    // The negative of the mapped normal. With a mirrored tangent N.L falls to -0.2304 + 0.1296 +
    // 0.64 = 0.539, with a mirrored bitangent to 0.741, so each mistake gives its own value.
    Along.Direction[0] = -0.48f;
    Along.Direction[1] = -0.36f;
    Along.Direction[2] = -0.8f;
    Along.Diffuse[0] = Along.Diffuse[1] = Along.Diffuse[2] = 1.0f;
    R.SetLight(Along);
    R.SetEyePosition(0, 0, 3);
    SetDiffuse(1, 1, 1);

    Mesh Quad = MakeQuad(0.5f);
    // Both meshes live through the loop, so their arrays have different addresses and cannot be
    // taken for one another in the cache.
    Mesh Degenerate = MakeQuad(0.5f);
    // With one UV for the whole quad the screen-space derivatives are zero and no tangent frame
    // can be built from them; the map must then be skipped instead of giving NaN.
    for (auto& V : Degenerate.Tangent)
        V.UV[0] = V.UV[1] = 0.5f;
    struct Case
    {
        const char* Name;
        const Mesh* M;
        bool UseTangentAttribute;
        float Lit; // N.L
    };
    const Case Cases[] = {
        {"tangent attribute", &Quad, true, 1.0f},
        {"derivative frame", &Quad, false, 1.0f},
        {"degenerate UVs keep the interpolated normal", &Degenerate, false, 0.8f},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Float.Clear(kBackground);
        R.DrawIndexedModeWithTangents(C.M->Tangent.data(), 4, C.M->Indices.data(), 6, C.UseTangentAttribute,
                                      GL_TRIANGLES);
        ExpectNear(Float.Read(32, 32), {C.Lit, C.Lit, C.Lit, 1.0f}, 1e-4f);
    }
    glDeleteTextures(1, &NormalMap);
}

//-----------------------------------------------------------------------------------------
// A lit, textured, normal-mapped sphere written as a PNG for a look.
//-----------------------------------------------------------------------------------------

struct Sphere
{
    std::vector<VertexWithTangent> Vertices;
    std::vector<std::uint32_t> Indices;
};

// Builds a unit sphere as a grid of (Stacks + 1) * (Slices + 1) vertices, 49 * 97 = 4753 for the
// ball below. The column at the seam is doubled so that U can reach 1 there instead of jumping
// back to 0. Slices and Stacks must be at least 1, as both are divisors.
Sphere MakeSphere(int Slices, int Stacks)
{
    Sphere S;
    for (int Stack = 0; Stack <= Stacks; ++Stack) {
        const float V = float(Stack) / Stacks;
        const float Theta = V * kPi;
        for (int Slice = 0; Slice <= Slices; ++Slice) {
            const float U = float(Slice) / Slices;
            const float Phi = U * 2 * kPi;
            VertexWithTangent Vertex;
            // Theta runs down from the +y pole. The minus sign on z makes growing U run to the
            // right when seen from outside, so the texture is not mirrored.
            const float N[3] = {std::sin(Theta) * std::cos(Phi), std::cos(Theta), -std::sin(Theta) * std::sin(Phi)};
            std::copy(N, N + 3, Vertex.Position);
            std::copy(N, N + 3, Vertex.Normal);
            Vertex.UV[0] = U;
            // Stack 0 is the top, so V is turned over to grow upwards. The tangent sign of 1 fits
            // that: at (1, 0, 0) the tangent is (0, 0, -1) and N x T is (0, 1, 0).
            Vertex.UV[1] = 1.0f - V;
            // d(position)/du, normalised: east along the equator.
            Vertex.Tangent[0] = -std::sin(Phi);
            Vertex.Tangent[2] = -std::cos(Phi);
            Vertex.Tangent[3] = 1.0f;
            S.Vertices.push_back(Vertex);
        }
    }
    const int Row = Slices + 1;
    for (int Stack = 0; Stack < Stacks; ++Stack)
        for (int Slice = 0; Slice < Slices; ++Slice) {
            // B lies directly below A. With 96 slices the first cell has A = 0 and B = 97 and
            // gives the triangles 0, 97, 1 and 1, 97, 98, both counter-clockwise from outside;
            // reversed, the shading would treat them as back faces.
            const std::uint32_t A = Stack * Row + Slice, B = A + Row;
            S.Indices.insert(S.Indices.end(), {A, B, A + 1, A + 1, B, B + 1});
        }
    return S;
}

// Samples the given function over the unit square into a mipmapped texture, row 0 being v = 0. The
// caller owns the returned name and must delete it while the context is current.
GLuint MakeTexture(int Size, const std::function<RGBA8(float, float)>& Texel)
{
    std::vector<RGBA8> Pixels(std::size_t(Size) * Size);
    for (int Y = 0; Y < Size; ++Y)
        for (int X = 0; X < Size; ++X)
            Pixels[std::size_t(Y) * Size + X] = Texel((X + 0.5f) / Size, (Y + 0.5f) / Size);
    GLuint Texture = 0;
    glGenTextures(1, &Texture);
    glBindTexture(GL_TEXTURE_2D, Texture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, Size, Size, 0, GL_RGBA, GL_UNSIGNED_BYTE, Pixels.data());
    // Has to follow the upload, since the smaller levels are computed from level 0 and the filter
    // below reads them.
    glGenerateMipmap(GL_TEXTURE_2D);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Texture;
}

// The usual GL projection, with FovY in radians and the viewer looking along -z. Near and Far must
// differ and be positive.
std::array<float, 16> Perspective(float FovY, float Aspect, float Near, float Far)
{
    const float T = std::tan(FovY / 2);
    std::array<float, 16> M{};
    M[0] = 1 / (Aspect * T);
    M[5] = 1 / T;
    M[10] = -(Far + Near) / (Far - Near);
    // Copies -z into w, so the division by w does the foreshortening. At z = -Near the depth comes
    // out as -1, at z = -Far as 1.
    M[11] = -1;
    M[14] = -2 * Far * Near / (Far - Near);
    return M;
}

TEST_F(core_renderer, LitTexturedNormalMappedSphereImage)
{
    constexpr int Size = 256;
    Target Image(Size, Size, GL_RGBA8);
    ASSERT_TRUE(Image.Ok());

    const GLuint Checker = MakeTexture(256, [](float U, float V) {
        // Sixteen columns by eight rows; cells whose column and row add up to an odd number get
        // the darker colour.
        const bool Odd = (int(U * 16) + int(V * 8)) % 2;
        return Odd ? RGBA8{230, 120, 40, 255} : RGBA8{235, 225, 205, 255};
    });
    // Bumps from a height field h = sin(16 pi u) sin(8 pi v), encoded as tangent-space normals.
    const GLuint Bumps = MakeTexture(256, [](float U, float V) {
        const float Strength = 0.15f;
        // Each slope is divided by its own frequency factor, so both peak at 0.15 * pi = 0.47 and
        // the bumps are equally steep in the two directions.
        const float Du = Strength * 16 * kPi * std::cos(16 * kPi * U) * std::sin(8 * kPi * V) / 16;
        const float Dv = Strength * 8 * kPi * std::sin(16 * kPi * U) * std::cos(8 * kPi * V) / 8;
        const float Length = std::sqrt(Du * Du + Dv * Dv + 1);
        // Maps -1..1 to 0..255: a flat component of 0 becomes 127.5, rounded to 128, and 1 becomes
        // 255.
        const auto Encode = [](float C) { return std::uint8_t(std::lround((C * 0.5f + 0.5f) * 255)); };
        return RGBA8{Encode(-Du / Length), Encode(-Dv / Length), Encode(1 / Length), 255};
    });

    const Sphere Ball = MakeSphere(96, 48);
    // The ball spans asin(1 / 3.2) = 18.2 degrees on either side of the axis, within the half
    // angle of 22.5, so the image corners show background.
    const auto Projection = Perspective(kPi / 4, 1.0f, 0.1f, 10.0f);
    const auto View = Translation(0, 0, -3.2f);
    const auto Model = Identity();
    R.SetProjectionMatrix(Projection.data());
    R.SetViewMatrix(View.data());
    R.SetModelMatrix(Model.data());
    // The renderer does not take this from the view matrix here, so it must be kept in step with
    // the translation by -3.2 above.
    R.SetEyePosition(0, 0, 3.2f);

    CoreMeshRenderer::Light Rig[2];
    // Both lights travel towards -z, away from the camera, so they reach the half of the ball that
    // it sees.
    const float KeyDirection[3] = {-0.5f, -0.6f, -0.65f};
    const float FillDirection[3] = {0.7f, 0.1f, -0.4f};
    std::copy(KeyDirection, KeyDirection + 3, Rig[0].Direction);
    std::copy(FillDirection, FillDirection + 3, Rig[1].Direction);
    for (int Channel = 0; Channel < 3; ++Channel) {
        Rig[0].Diffuse[Channel] = 2.2f;
        Rig[1].Diffuse[Channel] = 0.6f;
    }
    R.SetLights(Rig, 2);
    const float Top[3] = {0.85f, 0.9f, 1.0f}, Horizon[3] = {0.5f, 0.5f, 0.52f}, Bottom[3] = {0.15f, 0.13f, 0.12f};
    R.SetEnvironment(Top, Horizon, Bottom, 1.0f);
    CoreMeshRenderer::Material Mat;
    Mat.Diffuse[0] = Mat.Diffuse[1] = Mat.Diffuse[2] = 1.0f;
    R.SetMaterial(Mat);
    R.SetDiffuseTexture(Checker);
    CoreMeshRenderer::PBRMaterial PBR;
    PBR.NormalTexture = Bumps;
    PBR.MetallicFactor = 0.1f;
    PBR.RoughnessFactor = 0.4f;
    PBR.NormalScale = 1.0f;
    PBR.OcclusionStrength = 1.0f;
    PBR.Enabled = true;
    R.SetPBRMaterial(PBR);

    // Also sets the viewport to 256 pixels; the fixture's own framebuffer is 64.
    Image.Clear({0.08f, 0.09f, 0.11f, 1.0f});
    // The far half of the ball is drawn too, and without a depth test triangles that come later in
    // the list would cover the near half.
    glEnable(GL_DEPTH_TEST);
    R.DrawIndexedModeWithTangents(Ball.Vertices.data(), std::uint32_t(Ball.Vertices.size()), Ball.Indices.data(),
                                  std::uint32_t(Ball.Indices.size()), true, GL_TRIANGLES);
    // Switched off again because it is state of the context, which the renderer does not manage
    // for the caller.
    glDisable(GL_DEPTH_TEST);
    const std::vector<RGBA8> Pixels = Image.ReadAll();
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

    const std::string Path = std::filesystem::absolute("core_renderer_sphere.png").string();
    ASSERT_TRUE(WritePng(Path, Pixels, Size, Size)) << Path;
    std::printf("sphere image: %s\n", Path.c_str());

    // Element 0 is the lower left pixel. The clear colour times 255 is 20.4, 22.95 and 28.05,
    // which rounds to 20, 23 and 28.
    const RGBA8 Corner = Pixels[0];
    const RGBA8 Centre = Pixels[std::size_t(Size / 2) * Size + Size / 2];
    EXPECT_EQ(Corner, (RGBA8{20, 23, 28, 255}));
    EXPECT_NE(Centre, Corner);
    // The background adds up to 71, so 150 needs a surface that is really lit. The bound is loose
    // on purpose of portability: exact shading may differ a little between drivers.
    EXPECT_GT(int(Centre.R) + Centre.G + Centre.B, 150) << "the lit side faces the camera";

    glDeleteTextures(1, &Checker);
    glDeleteTextures(1, &Bumps);
}

} // namespace
