// GLBRenderer on headless 3.3 contexts: the fit to unit, opacity and blending read back from
// a float target, materials without textures, the caller's GL state restored, an unloaded
// model left alone, two threads each with its own context and cache, and two real models
// drawn with the studio rig (written as PNG artefacts).
#include <gtest/gtest.h>

#include <array>
#include <barrier>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "gl_fixture.h"
#include "glb_builder.h"
#include "mesh/glbimporter.h"
#include "mesh/glbrenderer.h"
#include "temp_dir.h"

using nlohmann::json;
using tarvik_test::GLTFBuilder;
using tarvik_test::HeadlessGL;
using tarvik_test::RGBA8;
using Vec4 = std::array<float, 4>;

namespace {

// The sample models come from an installed package, and StudioImages fails when one is absent
// instead of skipping it.
const std::string kModels = "/usr/share/assimp/models/glTF2/";
// Passed as world, view and projection at once, this makes fitted model space equal clip space. On
// the 32-pixel target, x = -0.5 then lands on pixel edge 8 and x = 0.5 on pixel edge 24, which is
// how the sample positions below are chosen.
constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// A 2 x 2 quad in the z = 0 plane facing +z with one material; Texture adds a solid
// grey PNG as base colour.
std::string QuadModel(const json& Material, bool bTexture = false)
{
    // Four corners run counterclockwise from bottom left, and two triangles share the diagonal
    // from corner 0 to corner 2. V is 1 along the bottom edge because glTF puts the texture origin
    // at the top left.
    GLTFBuilder B;
    // Component type 5123 is unsigned short in glTF. Material 0 is a forward reference: it
    // resolves only once the materials array is written into the document, just before Build.
    const json Primitive = {
        {"attributes",
         {{"POSITION", B.AddFloats({-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}, "VEC3")},
          {"NORMAL", B.AddFloats({0, 0, 1, 0, 0, 1, 0, 0, 1, 0, 0, 1}, "VEC3")},
          {"TEXCOORD_0", B.AddFloats({0, 1, 1, 1, 1, 0, 0, 0}, "VEC2")}}},
        {"indices", B.AddIndices({0, 1, 2, 0, 2, 3}, 5123)},
        {"material", 0}};
    B.AddMesh(json::array({Primitive}));
    B.SetScene({B.AddNode({{"mesh", 0}})});
    // The caller's material is const, so the texture reference goes into a copy. Indexing with the
    // key creates the pbrMetallicRoughness object when the material has none.
    json Mat = Material;
    if (bTexture) {
        B.AddTexture(B.AddImage(tarvik_test::SolidPNG(4, 4, 128, 128, 128)));
        // Index 0 is right because this builder holds exactly one texture, added on the line
        // before.
        Mat["pbrMetallicRoughness"]["baseColorTexture"] = {{"index", 0}};
    }
    B.Doc["materials"] = json::array({Mat});
    return B.Build();
}

json FlatMaterial(float R, float G, float B, float A = 1.0f)
{
    // The brace nesting matters to nlohmann::json: a list whose elements are all pairs starting
    // with a string becomes an object, while the four plain numbers stay an array.
    return {{"pbrMetallicRoughness", {{"baseColorFactor", {R, G, B, A}}}}};
}

// An RGBA32F colour target with depth: values read back unrounded and unclamped.
class FloatDepthTarget
{
public:
    // Needs a current GL context, as does the destructor. The new framebuffer is left bound, so
    // callers that want another target must bind it themselves.
    explicit FloatDepthTarget(int Size)
        : N(Size)
    {
        glGenTextures(1, &Colour);
        glBindTexture(GL_TEXTURE_2D, Colour);
        // A null pointer allocates the storage without filling it, so the contents are undefined
        // until the first Clear.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, N, N, 0, GL_RGBA, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenRenderbuffers(1, &Depth);
        glBindRenderbuffer(GL_RENDERBUFFER, Depth);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, N, N);
        glGenFramebuffers(1, &Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Colour, 0);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, Depth);
        // The status is only recorded here, because a constructor cannot use a fatal gtest
        // assertion. The fixture checks it through Ok() before any test draws.
        bComplete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    ~FloatDepthTarget()
    {
        glDeleteFramebuffers(1, &Fbo);
        glDeleteRenderbuffers(1, &Depth);
        glDeleteTextures(1, &Colour);
    }
    bool Ok() const { return bComplete; }
    // Also binds the framebuffer and sets the viewport, so a draw that follows lands on this
    // target. The depth part of the clear obeys the caller's depth mask: with writes masked off,
    // the old depth values stay.
    void Clear(const Vec4& Background) const
    {
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        glViewport(0, 0, N, N);
        glClearColor(Background[0], Background[1], Background[2], Background[3]);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    }
    // Coordinates start at the bottom left. Only the read binding changes, so the draw framebuffer
    // stays as the test set it.
    Vec4 Read(int X, int Y) const
    {
        Vec4 Pixel{};
        glBindFramebuffer(GL_READ_FRAMEBUFFER, Fbo);
        glReadPixels(X, Y, 1, 1, GL_RGBA, GL_FLOAT, Pixel.data());
        return Pixel;
    }
    // With N = 32 this is pixel (16, 16), whose centre lies at 0.03125 in clip space, just right
    // of and above the exact middle.
    Vec4 Centre() const { return Read(N / 2, N / 2); }

private:
    int N;
    GLuint Colour = 0, Depth = 0, Fbo = 0;
    bool bComplete = false;
};

// Compares channel by channel with an absolute tolerance, so a failure names the channel that is
// off.
void ExpectColour(const Vec4& Got, const Vec4& Want, float Tolerance = 1e-4f)
{
    for (int C = 0; C < 4; ++C)
        EXPECT_NEAR(Got[C], Want[C], Tolerance) << "channel " << C;
}

// Everything a render may touch and must give back.
struct GLSnapshot
{
    GLboolean Cull, Depth, Blend, Srgb, DepthMask;
    // PolygonMode has two elements because the query may write a front and a back value. Take()
    // starts from a zeroed struct, and ExpectSame compares the first element only.
    GLint FrontFace, PolygonMode[2], BlendSrc, BlendDst, BlendSrcAlpha, BlendDstAlpha, ActiveUnit, Program, Vao;
    GLint Textures[5];
    GLfloat LineWidth;

    static GLSnapshot Take()
    {
        GLSnapshot S{};
        S.Cull = glIsEnabled(GL_CULL_FACE);
        S.Depth = glIsEnabled(GL_DEPTH_TEST);
        S.Blend = glIsEnabled(GL_BLEND);
        S.Srgb = glIsEnabled(GL_FRAMEBUFFER_SRGB);
        glGetBooleanv(GL_DEPTH_WRITEMASK, &S.DepthMask);
        glGetIntegerv(GL_FRONT_FACE, &S.FrontFace);
        glGetIntegerv(GL_POLYGON_MODE, S.PolygonMode);
        glGetIntegerv(GL_BLEND_SRC_RGB, &S.BlendSrc);
        glGetIntegerv(GL_BLEND_DST_RGB, &S.BlendDst);
        glGetIntegerv(GL_BLEND_SRC_ALPHA, &S.BlendSrcAlpha);
        glGetIntegerv(GL_BLEND_DST_ALPHA, &S.BlendDstAlpha);
        glGetIntegerv(GL_ACTIVE_TEXTURE, &S.ActiveUnit);
        glGetIntegerv(GL_CURRENT_PROGRAM, &S.Program);
        glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &S.Vao);
        // Reading a unit's 2D binding requires making that unit active, so the loop disturbs the
        // state being recorded. It works because ActiveUnit was saved before the loop and is put
        // back after it; a snapshot thus leaves the context as it found it.
        for (int Unit = 0; Unit < 5; ++Unit) {
            glActiveTexture(GL_TEXTURE0 + Unit);
            glGetIntegerv(GL_TEXTURE_BINDING_2D, &S.Textures[Unit]);
        }
        glActiveTexture(GLenum(S.ActiveUnit));
        glGetFloatv(GL_LINE_WIDTH, &S.LineWidth);
        return S;
    }
};

// Uses non-fatal checks throughout, so one run reports every recorded value that differs.
void ExpectSame(const GLSnapshot& A, const GLSnapshot& B)
{
    EXPECT_EQ(A.Cull, B.Cull);
    EXPECT_EQ(A.Depth, B.Depth);
    EXPECT_EQ(A.Blend, B.Blend);
    EXPECT_EQ(A.Srgb, B.Srgb);
    EXPECT_EQ(A.DepthMask, B.DepthMask);
    EXPECT_EQ(A.FrontFace, B.FrontFace);
    EXPECT_EQ(A.PolygonMode[0], B.PolygonMode[0]);
    EXPECT_EQ(A.BlendSrc, B.BlendSrc);
    EXPECT_EQ(A.BlendDst, B.BlendDst);
    EXPECT_EQ(A.BlendSrcAlpha, B.BlendSrcAlpha);
    EXPECT_EQ(A.BlendDstAlpha, B.BlendDstAlpha);
    EXPECT_EQ(A.ActiveUnit, B.ActiveUnit);
    EXPECT_EQ(A.Program, B.Program);
    EXPECT_EQ(A.Vao, B.Vao);
    for (int Unit = 0; Unit < 5; ++Unit)
        EXPECT_EQ(A.Textures[Unit], B.Textures[Unit]) << "unit " << Unit;
    EXPECT_EQ(A.LineWidth, B.LineWidth);
}

// Column-major look-at and perspective matrices.
std::array<float, 16> LookAt(const float* Eye)
{
    // The view target is fixed at the origin, so the forward vector is simply the negated eye
    // position. Eye must not be the origin, nor lie on the y axis, where the cross product with up
    // vanishes and the division by its length fails.
    float F[3] = {-Eye[0], -Eye[1], -Eye[2]};
    const float FL = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
    for (float& C : F)
        C /= FL;
    float S[3] = {F[1] * 0 - F[2] * 1, F[2] * 0 - F[0] * 0, F[0] * 1 - F[1] * 0}; // F x up(0,1,0)
    const float SL = std::sqrt(S[0] * S[0] + S[1] * S[1] + S[2] * S[2]);
    for (float& C : S)
        C /= SL;
    // S and F are perpendicular unit vectors, so their cross product needs no normalising.
    const float U[3] = {S[1] * F[2] - S[2] * F[1], S[2] * F[0] - S[0] * F[2], S[0] * F[1] - S[1] * F[0]};
    const auto Dot = [](const float* A, const float* B) { return A[0] * B[0] + A[1] * B[1] + A[2] * B[2]; };
    // The rows of the rotation are S, U and -F, so the camera looks along -z. The last column
    // moves the eye to the origin. For the eye (2.2, 1.6, 3.0) at distance about 4.05, Dot(F, Eye)
    // is -4.05, which puts the world origin 4.05 units in front of the camera.
    return {S[0], U[0], -F[0], 0, S[1], U[1], -F[1], 0, S[2], U[2], -F[2], 0,
            -Dot(S, Eye), -Dot(U, Eye), Dot(F, Eye), 1};
}

std::array<float, 16> SquarePerspective(float FovY, float Near, float Far)
{
    // The same factor scales x and y, so the matrix suits square targets only. Depth follows the
    // OpenGL range: a point at z = -Near gets clip z = -Near and w = Near, hence -1, and one at z
    // = -Far gets +1.
    const float T = 1.0f / std::tan(FovY / 2);
    return {T, 0, 0, 0, 0, T, 0, 0, 0, 0, (Far + Near) / (Near - Far), -1, 0, 0, 2 * Far * Near / (Near - Far), 0};
}

// Bits 0, 1 and 2 of the corner number pick the high x, y and z, so corner 3 is (X1, Y1, Z0). When
// Z0 equals Z1, corners 4 to 7 repeat corners 0 to 3. The result is drawn as points (mode 0)
// unless the caller changes Mode and Indices.
GLBPrimitive BoxCorners(float X0, float Y0, float Z0, float X1, float Y1, float Z1)
{
    GLBPrimitive P;
    for (int I = 0; I < 8; ++I) {
        GLBVertex V;
        V.PX = I & 1 ? X1 : X0;
        V.PY = I & 2 ? Y1 : Y0;
        V.PZ = I & 4 ? Z1 : Z0;
        P.Vertices.push_back(V);
        P.Indices.push_back(std::uint32_t(I));
    }
    P.Mode = 0;
    return P;
}

// Each test gets a fresh context, target and renderer. Member order carries the lifetime: GL is
// declared before Target, so the context exists when the target is created and is destroyed after
// it.
class glb_render : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(GL.Ok()) << GL.ErrorText();
        ASSERT_TRUE(Target.Ok());
        Flat.BaseColor[0] = Flat.BaseColor[1] = Flat.BaseColor[2] = Flat.BaseColor[3] = 1.0f;
        Flat.bEnableLighting = false; // fragments show emissive plus base colour
    }
    // Runs before the members are destroyed, so the cached GL objects are released while their
    // context still exists. A test may already have released the cache itself.
    void TearDown() override { GLBRenderer::ReleaseCurrentContextCache(); }

    // With bTextures the loader that also creates GL textures is used; otherwise the CPU-only one.
    // Each call overwrites the same file in the temporary directory. The result is returned as
    // well as checked, because ASSERT macros cannot be used in a function returning bool and the
    // caller must stop on failure.
    bool Load(GLBImporter& Importer, const std::string& Bytes, bool bTextures = false)
    {
        const std::string Path = Dir / "model.glb";
        tarvik_test::WriteFile(Path, Bytes);
        const bool bOk = bTextures ? Importer.LoadFile(Path) : Importer.LoadFileCpu(Path);
        EXPECT_TRUE(bOk) << Importer.GetLastError();
        return bOk;
    }

    // Renders Model at half size (UniformScale 0.5) over a white target; returns the centre.
    Vec4 DrawCentre(GLBRenderer& Renderer, const GLBImporter& Model, float Opacity)
    {
        // The white background makes the source alpha visible: a black model blended at alpha a
        // leaves 1 - a in each colour channel. The 2 x 2 quad at half size covers pixels 8 to 23,
        // so the centre is well inside. UniformScale stays at 0.5 in the renderer afterwards.
        Target.Clear({1, 1, 1, 1});
        Renderer.UniformScale = 0.5f;
        Renderer.RenderWorld(Model, kIdentity, kIdentity, kIdentity, Opacity);
        return Target.Centre();
    }

    HeadlessGL GL{3, 3, 32, 32};
    FloatDepthTarget Target{32};
    tarvik_test::TempDir Dir;
    GLBRenderer Flat;
};

} // namespace

TEST_F(glb_render, FitToUnit)
{
    // The fit scales the longest side to 2 and then applies UniformScale. The cube row is 4 wide,
    // so 2 / 4 = 0.5, and 1.5 with UniformScale 3. The offset box spans 1 x 1 x 4, giving 0.5
    // around its midpoint (1.5, 2.5, 5). A point has no extent to divide by, so UniformScale
    // passes through unchanged.
    const struct
    {
        const char* Name;
        GLBPrimitive Shape;
        bool bFit;
        float UniformScale, Scale, Centre[3];
    } Cases[] = {
        {"cube", BoxCorners(-2, -1, -1, 2, 1, 1), true, 1.0f, 0.5f, {0, 0, 0}},
        {"cube, UniformScale 3", BoxCorners(-2, -1, -1, 2, 1, 1), true, 3.0f, 1.5f, {0, 0, 0}},
        {"offset box, tallest in z", BoxCorners(1, 2, 3, 2, 3, 7), true, 1.0f, 0.5f, {1.5f, 2.5f, 5}},
        {"a point is only centred", BoxCorners(3, 4, 5, 3, 4, 5), true, 2.0f, 2.0f, {3, 4, 5}},
        {"no fit", BoxCorners(-2, -1, -1, 2, 1, 1), false, 3.0f, 3.0f, {0, 0, 0}},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        GLBImporter Model;
        ASSERT_TRUE(Model.SetBorrowedGeometry({Case.Shape}));
        GLBRenderer R;
        R.bAutoFitToUnit = Case.bFit;
        R.UniformScale = Case.UniformScale;
        float Scale = 0, Centre[3];
        R.GetLocalFitTransform(Model, Scale, Centre);
        EXPECT_FLOAT_EQ(Scale, Case.Scale);
        for (int Axis = 0; Axis < 3; ++Axis)
            EXPECT_FLOAT_EQ(Centre[Axis], Case.Centre[Axis]);
    }

    // Drawn: a 4 x 2 quad fitted to 2 x 1 covers the middle half of the height only.
    GLBImporter Wide;
    GLBPrimitive Quad = BoxCorners(-2, -1, 0, 2, 1, 0);
    Quad.Mode = 4;
    // Corners 0, 1, 3 and 2 walk round the quad counterclockwise; corners 4 to 7 are duplicates
    // and stay unused.
    Quad.Indices = {0, 1, 3, 0, 3, 2};
    ASSERT_TRUE(Wide.SetBorrowedGeometry({Quad}));
    Target.Clear({0, 0, 0, 1});
    Flat.Render(Wide);
    // After the 0.5 scale the quad spans x from -1 to 1 and y from -0.5 to 0.5, which is rows 8 to
    // 23. Rows 16 and 20 are therefore inside, rows 28 and 3 outside.
    ExpectColour(Target.Read(30, 16), {1, 1, 1, 1});
    ExpectColour(Target.Read(16, 20), {1, 1, 1, 1});
    ExpectColour(Target.Read(16, 28), {0, 0, 0, 1});
    ExpectColour(Target.Read(16, 3), {0, 0, 0, 1});
}

TEST_F(glb_render, OpacityAndBlending)
{
    GLBImporter Black;
    ASSERT_TRUE(Load(Black, QuadModel(FlatMaterial(0, 0, 0))));
    // Out-of-range opacities are clamped: 1.7 writes alpha 1, -0.2 leaves the background.
    ExpectColour(DrawCentre(Flat, Black, 1.7f), {0, 0, 0, 1});
    // An opacity clamped to 0 still goes through blending: 0 * 0 + 1 * 1 keeps even the
    // background's alpha at 1.
    ExpectColour(DrawCentre(Flat, Black, -0.2f), {1, 1, 1, 1});
    // Below 0.999 an opaque material blends; at 0.999 it does not.
    ExpectColour(DrawCentre(Flat, Black, 0.998f), {0.002f, 0.002f, 0.002f, 0.998f * 0.998f + 0.002f}, 2e-5f);
    // The tight tolerance is what tells the two paths apart: blending at 0.999 would leave 0.001
    // of the white background in each colour channel, while the opaque path leaves 0 and writes
    // the alpha as it is.
    ExpectColour(DrawCentre(Flat, Black, 0.999f), {0, 0, 0, 0.999f}, 1e-6f);
    // Alpha uses the same blend factors as colour, so it becomes 0.5 * 0.5 + 1 * 0.5 = 0.75, not
    // 0.5.
    ExpectColour(DrawCentre(Flat, Black, 0.5f), {0.5f, 0.5f, 0.5f, 0.75f});

    // A blended material multiplies its base-colour alpha and the tint's alpha in.
    GLBImporter Glass;
    json Material = FlatMaterial(0, 0, 0, 0.5f);
    Material["alphaMode"] = "BLEND";
    ASSERT_TRUE(Load(Glass, QuadModel(Material)));
    // Source alpha is 0.5 from the material times 0.5 from the tint, so 0.25. White keeps a share
    // of 0.75, and the stored alpha is 0.0625 + 0.75 = 0.8125. Blending happens although the
    // opacity is 1, because the material asks for it.
    Flat.BaseColor[3] = 0.5f;
    ExpectColour(DrawCentre(Flat, Glass, 1.0f), {0.75f, 0.75f, 0.75f, 0.25f * 0.25f + 0.75f});
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// Without textures a blended material's alpha is ignored, no texture is sampled and the
// emissive factor still adds.
TEST_F(glb_render, WithoutTexturesFlatColours)
{
    json Material = FlatMaterial(1, 0, 0, 0.5f);
    Material["alphaMode"] = "BLEND";
    Material["emissiveFactor"] = {0, 0, 0.25};
    GLBImporter Model;
    ASSERT_TRUE(Load(Model, QuadModel(Material, true), true));
    // Guards the test itself: without a real texture, the two draws below would not compare a
    // textured with an untextured result.
    ASSERT_NE(Model.GetPrimitives()[0].Material.BaseColorTextureID, 0u);

    // Textured: linear grey 128 (0.2158) times red, alpha 0.5 over white.
    const float Grey = std::pow((128 / 255.0f + 0.055f) / 1.055f, 2.4f);
    ExpectColour(DrawCentre(Flat, Model, 1.0f), {Grey * 0.5f + 0.5f, 0.5f, 0.125f + 0.5f, 0.75f}, 2e-3f);
    Flat.bUseTextures = false;
    // The grey factor is gone, so red is the full 1. The emissive blue is 0.25 without the halving
    // by alpha seen in the textured draw, and nothing of the white background shows through.
    ExpectColour(DrawCentre(Flat, Model, 1.0f), {1, 0, 0.25f, 1});
    Model.Clear();
}

TEST_F(glb_render, PrimitiveModes)
{
    const struct
    {
        // Values are OpenGL primitive modes: 4 triangles, 6 triangle fan, 0 points, 1 lines. The
        // cases for 9 and -1 keep the triangle indices and expect the quad to be filled as a
        // triangle list.
        int Mode;
        bool bCovers; // the centre of the quad
    } Cases[] = {{4, true}, {9, true}, {-1, true}, {6, true}, {0, false}, {1, false}};
    GLBImporter Source;
    ASSERT_TRUE(Load(Source, QuadModel(FlatMaterial(0, 1, 0))));
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Mode);
        GLBPrimitive P = Source.GetPrimitives()[0];
        P.Mode = Case.Mode;
        // The triangle indices would not do for lines: their second pair, 2 and 0, is the diagonal
        // through the centre, which would then be covered. With 0 to 3 the lines are the bottom
        // and top edges.
        if (Case.Mode == 6 || Case.Mode == 1) // a fan over the corners; lines along two edges
            P.Indices = {0, 1, 2, 3};
        GLBImporter Model;
        ASSERT_TRUE(Model.SetBorrowedGeometry({P}));
        const Vec4 Centre = DrawCentre(Flat, Model, 1.0f);
        // Red has to be tested too, because the white background also has green at 1.
        EXPECT_EQ(Centre[0] == 0 && Centre[1] == 1, Case.bCovers);
        // Drops this case's buffers while Model still exists, so the next case uploads its own
        // indices.
        GLBRenderer::InvalidateModelCache(Model);
    }
}

// The overlay outlines triangle primitives only: strips, fans, lines and points keep their
// solid colour.
TEST_F(glb_render, WireframeOverlayOutlinesTriangles)
{
    GLBImporter Source;
    ASSERT_TRUE(Load(Source, QuadModel(FlatMaterial(0, 1, 0))));
    // The strip order 0, 1, 3, 2 gives triangles over the whole quad, so it differs from the list
    // only in its mode. The line case draws a single diagonal.
    const struct
    {
        int Mode;
        std::vector<std::uint32_t> Indices;
        bool bOutlined;
    } Cases[] = {{4, {0, 1, 2, 0, 2, 3}, true}, {6, {0, 1, 2, 3}, false}, {5, {0, 1, 3, 2}, false}, {1, {0, 2}, false}};
    glDepthFunc(GL_LEQUAL); // the outline lies at the depth of its own triangles
    Flat.bWireframeOverlay = true;
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Mode);
        GLBPrimitive P = Source.GetPrimitives()[0];
        P.Mode = Case.Mode;
        P.Indices = Case.Indices;
        GLBImporter Model;
        ASSERT_TRUE(Model.SetBorrowedGeometry({P}));
        // The centre value is ignored here, since outline pixels can lie anywhere; the loops below
        // scan the whole target.
        DrawCentre(Flat, Model, 1.0f);
        int Outline = 0, Solid = 0;
        for (int Y = 0; Y < 32; ++Y)
            for (int X = 0; X < 32; ++X) {
                const Vec4 C = Target.Read(X, Y);
                // Red 0.05 with blue 0.10 identifies the outline: the solid fill has 0 in both
                // channels and the background has 1 in both, so neither is counted by mistake.
                Outline += std::fabs(C[0] - 0.05f) < 1e-3f && std::fabs(C[2] - 0.10f) < 1e-3f;
                Solid += C[0] == 0 && C[1] == 1;
            }
        EXPECT_EQ(Outline > 0, Case.bOutlined) << Outline;
        EXPECT_GT(Solid, 0);
        GLBRenderer::InvalidateModelCache(Model);
    }
    glDepthFunc(GL_LESS);
}

TEST_F(glb_render, CallerStateIsRestored)
{
    GLBImporter Model;
    json Material = FlatMaterial(0.2f, 0.4f, 0.6f, 0.5f);
    Material["alphaMode"] = "BLEND";
    ASSERT_TRUE(Load(Model, QuadModel(Material, true), true));

    // Five different texture names, one per unit, so a binding restored to the wrong unit shows up
    // as a mismatch.
    GLuint Textures[5];
    glGenTextures(5, Textures);
    for (int Unit = 0; Unit < 5; ++Unit) {
        glActiveTexture(GL_TEXTURE0 + Unit);
        glBindTexture(GL_TEXTURE_2D, Textures[Unit]);
    }
    // The binding loop ended on unit 4. Choosing 3 means that a render which simply leaves unit 0
    // or the last unit active is caught.
    glActiveTexture(GL_TEXTURE3);
    glEnable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    // All four factors differ, so swapping source with destination, or colour with alpha, cannot
    // go unnoticed.
    glBlendFuncSeparate(GL_ONE, GL_SRC_COLOR, GL_ZERO, GL_DST_ALPHA);
    glDisable(GL_FRAMEBUFFER_SRGB);
    glDepthMask(GL_FALSE);
    glFrontFace(GL_CW);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    glLineWidth(1.0f);
    GLuint Vao = 0;
    glGenVertexArrays(1, &Vao);
    glBindVertexArray(Vao);
    // Must come after all the state calls above, as it is the reference for both lighting
    // variants.
    const GLSnapshot Before = GLSnapshot::Take();

    for (const bool bStudio : {false, true}) {
        GLBRenderer R;
        R.bWireframeOverlay = true;
        R.bUseStudioLighting = bStudio;
        Target.Clear({0, 0, 0, 1});
        R.RenderWorld(Model, kIdentity, kIdentity, kIdentity, 0.8f);
        SCOPED_TRACE(bStudio ? "studio" : "default light");
        ExpectSame(Before, GLSnapshot::Take());
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    }

    // An unloaded model touches nothing, pixels included.
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    // A new reference is needed because the polygon mode has changed since Before was taken.
    const GLSnapshot Filled = GLSnapshot::Take();
    Target.Clear({0.25f, 0.5f, 0.75f, 1});
    GLBImporter Nothing;
    GLBRenderer R;
    // Four ways to have nothing to draw: the first two calls pass an unloaded model, the third a
    // loaded one with zero instances, and the last a null view matrix. Each must return without
    // drawing.
    R.Render(Nothing);
    R.RenderWorldInstanced(Nothing, kIdentity, kIdentity, 1, 1, kIdentity, kIdentity, 1.0f);
    R.RenderWorldInstanced(Model, kIdentity, kIdentity, 0, 1, kIdentity, kIdentity, 1.0f);
    R.RenderWorld(Model, kIdentity, nullptr, kIdentity, 1.0f);
    ExpectSame(Filled, GLSnapshot::Take());
    ExpectColour(Target.Centre(), {0.25f, 0.5f, 0.75f, 1});

    glBindVertexArray(0);
    glDeleteVertexArrays(1, &Vao);
    glDeleteTextures(5, Textures);
    Model.Clear();
}

TEST_F(glb_render, InstancedDrawsEveryInstance)
{
    GLBImporter Model;
    ASSERT_TRUE(Load(Model, QuadModel(FlatMaterial(0, 0, 1))));
    // Two instances at x -0.5 and +0.5 in model units, a quarter size each after the fit.
    float Instances[32];
    // The matrices are column-major, so elements 0 and 5 scale x and y, and element 12 moves along
    // x. Each 2-wide quad becomes 0.5 wide: the left one covers pixels 4 to 11, the right one 20
    // to 27, and column 16 lies in the gap.
    for (int I = 0; I < 2; ++I) {
        std::copy(std::begin(kIdentity), std::end(kIdentity), Instances + 16 * I);
        Instances[16 * I] = Instances[16 * I + 5] = 0.25f;
        Instances[16 * I + 12] = I == 0 ? -0.5f : 0.5f;
    }
    Target.Clear({1, 1, 1, 1});
    // The quad's longest side is already 2, so at UniformScale 1 the fit leaves its size alone and
    // the instance matrices alone decide the layout.
    Flat.UniformScale = 1.0f;
    Flat.RenderWorldInstanced(Model, kIdentity, Instances, 2, 1, kIdentity, kIdentity, 1.0f);
    ExpectColour(Target.Read(8, 16), {0, 0, 1, 1});
    ExpectColour(Target.Read(24, 16), {0, 0, 1, 1});
    ExpectColour(Target.Read(16, 16), {1, 1, 1, 1});
}

TEST_F(glb_render, PrepareAndInvalidateModelCache)
{
    GLBImporter Model;
    ASSERT_TRUE(Load(Model, QuadModel(FlatMaterial(1, 1, 0))));
    // Refers to the calling thread's mesh renderer, the same one the static GLBRenderer calls act
    // on here, so its cache can be inspected directly.
    CoreMeshRenderer& R = GetMeshRenderer();
    GLBRenderer::PrepareModelCache(Model);
    EXPECT_TRUE(R.IsReady());
    EXPECT_EQ(R.MeshCache.size(), 1u);
    ExpectColour(DrawCentre(Flat, Model, 1.0f), {1, 1, 0, 1});
    EXPECT_EQ(R.MeshCache.size(), 1u) << "the draw reused the prepared buffers";
    GLBRenderer::InvalidateModelCache(Model);
    EXPECT_TRUE(R.MeshCache.empty());
    // Drawing after invalidation has to upload again by itself, with no second PrepareModelCache.
    ExpectColour(DrawCentre(Flat, Model, 1.0f), {1, 1, 0, 1});
    Model.Clear(); // drops the buffers with the arrays
    EXPECT_TRUE(R.MeshCache.empty());
    GLBRenderer::ReleaseCurrentContextCache();
    EXPECT_FALSE(R.IsReady());
}

// Each thread has its own context, mesh renderer and buffers; invalidating on one thread
// leaves the other drawing from its own.
TEST(glb_render_threads, TwoContextsShareNothing)
{
    tarvik_test::TempDir Dir;
    const std::string Path = Dir / "quad.glb";
    tarvik_test::WriteFile(Path, QuadModel(FlatMaterial(1, 0, 1)));
    // Loaded once on the main thread, which has no GL context, hence the CPU-only loader. Both
    // workers then draw from this one importer, and it must outlive them.
    GLBImporter Model;
    ASSERT_TRUE(Model.LoadFileCpu(Path)) << Model.GetLastError();

    // Three meeting points split the work: both contexts exist before either draws, both first
    // draws finish before thread 0 invalidates, and the invalidation is done before either cache
    // size is read.
    std::barrier Sync(2);
    struct Result
    {
        RGBA8 First, Second;
        // Starts at a value that neither expectation accepts, so a worker that never stores its
        // count cannot pass.
        std::size_t CacheAfterInvalidate = 99;
        std::string Error;
    } Results[2];
    // Each worker writes only its own Results element, so no lock is needed. Both must reach every
    // barrier wait: a context failure is therefore recorded in Error without returning, as an
    // early return would leave the other thread waiting for ever.
    const auto Worker = [&](int Index) {
        HeadlessGL Context(3, 3, 16, 16);
        Result& Out = Results[Index];
        if (!Context.Ok())
            Out.Error = Context.ErrorText();
        GLBRenderer R;
        R.bEnableLighting = false;
        R.BaseColor[0] = R.BaseColor[1] = R.BaseColor[2] = 1.0f;
        const auto Draw = [&] {
            Context.Bind();
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
            R.Render(Model);
            return Context.ReadPixel(8, 8);
        };
        Sync.arrive_and_wait();
        Out.First = Draw();
        Sync.arrive_and_wait();
        if (Index == 0)
            GLBRenderer::InvalidateModelCache(Model);
        Sync.arrive_and_wait();
        Out.CacheAfterInvalidate = GetMeshRenderer().MeshCache.size();
        if (Index == 1)
            Out.Second = Draw();
        // Must run on this thread and before the lambda ends, because Context is destroyed there.
        GLBRenderer::ReleaseCurrentContextCache();
    };
    std::thread A(Worker, 0), B(Worker, 1);
    // Both joins come before Results is read, so the checks see finished writes and the assertions
    // run on the main thread.
    A.join();
    B.join();
    for (const Result& R : Results) {
        ASSERT_TRUE(R.Error.empty()) << R.Error;
        EXPECT_EQ(R.First, (RGBA8{255, 0, 255, 255}));
    }
    EXPECT_EQ(Results[0].CacheAfterInvalidate, 0u);
    EXPECT_EQ(Results[1].CacheAfterInvalidate, 1u);
    EXPECT_EQ(Results[1].Second, (RGBA8{255, 0, 255, 255}));
}

// Real models with the studio rig into 256 x 256 images, written beside the test.
TEST(glb_render_samples, StudioImages)
{
    const struct
    {
        const char* File;
        const char* Image;
        std::size_t MinColours; // distinct colours on the model
    } Cases[] = {
        {"BoxTextured-glTF-Binary/BoxTextured.glb", "glb_render_BoxTextured.png", 200},
        {"2CylinderEngine-glTF-Binary/2CylinderEngine.glb", "glb_render_2CylinderEngine.png", 20},
    };
    constexpr int Size = 256;
    HeadlessGL Context(3, 3, Size, Size);
    ASSERT_TRUE(Context.Ok()) << Context.ErrorText();
    const float Eye[3] = {2.2f, 1.6f, 3.0f};
    const auto View = LookAt(Eye);
    const auto Projection = SquarePerspective(0.8f, 0.1f, 100.0f);
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.File);
        const std::string Path = kModels + Case.File;
        ASSERT_TRUE(std::filesystem::is_regular_file(Path)) << "missing sample (assimp-testmodels): " << Path;
        GLBImporter Model;
        ASSERT_TRUE(Model.LoadFile(Path)) << Model.GetLastError();
        GLBRenderer R;
        R.bUseStudioLighting = true;
        // The renderer takes the eye position separately from the view matrix, so the two must be
        // set from the same point.
        std::copy(Eye, Eye + 3, R.EyePosition);
        Context.Bind();
        glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        R.RenderWorld(Model, kIdentity, View.data(), Projection.data(), 1.0f);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        const std::vector<RGBA8> Pixels = Context.ReadAll();
        // The corner pixel serves as background, which holds as long as the model stays clear of
        // that corner. Reading it back avoids having to predict how the clear colour rounds to 8
        // bits.
        const RGBA8 Background = Pixels[0];

        int Covered = 0;
        // Samples the 16 x 16 block around the image centre, pixels 120 to 135 on each axis. More
        // than 128 of the 256 must differ from the background.
        for (int Y = Size / 2 - 8; Y < Size / 2 + 8; ++Y)
            for (int X = Size / 2 - 8; X < Size / 2 + 8; ++X)
                Covered += !(Pixels[std::size_t(Y) * Size + X] == Background);
        EXPECT_GT(Covered, 16 * 16 / 2) << "the model covers the centre";
        std::set<std::uint32_t> Colours;
        // Packs R, G and B into one integer so that the set counts distinct colours; alpha is left
        // out.
        for (const RGBA8& P : Pixels)
            if (!(P == Background))
                Colours.insert(std::uint32_t(P.R) << 16 | std::uint32_t(P.G) << 8 | P.B);
        EXPECT_GE(Colours.size(), Case.MinColours);

        std::vector<std::uint8_t> TopFirst;
        TopFirst.reserve(Pixels.size() * 4);
        // The read-back starts with the bottom row and a PNG with the top one, so rows are copied
        // from last to first.
        for (int Y = Size - 1; Y >= 0; --Y)
            for (int X = 0; X < Size; ++X) {
                const RGBA8& P = Pixels[std::size_t(Y) * Size + X];
                TopFirst.insert(TopFirst.end(), {P.R, P.G, P.B, P.A});
            }
        // The bare file name resolves against the working directory; the absolute path is what
        // gets printed.
        const std::string Out = std::filesystem::absolute(Case.Image).string();
        tarvik_test::WriteFile(Out, tarvik_test::EncodePNG(Size, Size, TopFirst));
        std::printf("%s: %s (%zu colours)\n", Case.File, Out.c_str(), Colours.size());
        Model.Clear();
    }
    // This test has no fixture to do it, so the cache is released here while Context is still
    // alive.
    GLBRenderer::ReleaseCurrentContextCache();
}
