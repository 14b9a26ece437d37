// OBJ rendering on one headless 3.3 context per program (the renderers share one static
// mesh renderer, whose names belong to the context that first drew): cache life, fit,
// colours and gamma read back from a float target, draw order, modes, culling and the GL
// state that Render restores.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <cairo.h>

#include "gl_fixture.h"
#include "mesh/objimporter.h"
#include "mesh/objrenderer.h"
#include "temp_dir.h"

// Declared outside the unnamed namespace, since only a type with external linkage can be the one a
// class in another file names as its friend.
struct OBJRendererTestAccess
{
    static const std::vector<OBJRenderer::GPUMesh>& Meshes(const OBJRenderer& R) { return R.CachedMeshes; }
    // Hands out a writable reference from a const renderer, which compiles only because
    // CachedMeshes is mutable. OpaqueMeshesBatchedByTexture uses it to swap textures under a cache
    // that is already built.
    static std::vector<OBJRenderer::GPUMesh>& MutableMeshes(const OBJRenderer& R) { return R.CachedMeshes; }
    static std::size_t Revision(const OBJRenderer& R) { return R.CachedLoadRevision; }
    static bool Ready(const OBJRenderer& R) { return R.bCacheReady; }
    // Returns the 16 matrix elements column by column, with the translation at 12 to 14. The
    // separate scale and centre outputs are not needed by the tests.
    static std::vector<float> Model(const OBJRenderer& R, const OBJImporter& Importer)
    {
        float Out[16], Scale = 0.0f, Centre[3];
        R.ComputeModelMatrix(Importer, Out, Scale, Centre);
        return std::vector<float>(Out, Out + 16);
    }
};

namespace {

using Access = OBJRendererTestAccess;
using tarvik_test::HeadlessGL;
using tarvik_test::RGBA8;
using tarvik_test::TempDir;
using tarvik_test::WriteFile;

// Side of the float target in pixels. The edge position in WireShadingAndOverlay is worked out for
// 64, so the two must change together.
constexpr int kSize = 64;

// The suite's context, made current as the suite starts (obj_render below).
HeadlessGL* gRenderGL = nullptr;

// Valid only while the obj_render suite runs. The FloatTarget destructor calls it too, so no
// target may outlive the suite.
HeadlessGL& SharedRenderGL()
{
    return *gRenderGL;
}

// An RGBA32F target: colours come back unrounded.
class FloatTarget
{
public:
    FloatTarget()
    {
        glGenTextures(1, &Colour);
        glBindTexture(GL_TEXTURE_2D, Colour);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, kSize, kSize, 0, GL_RGBA, GL_FLOAT, nullptr);
        glBindTexture(GL_TEXTURE_2D, 0);
        glGenFramebuffers(1, &Fbo);
        glBindFramebuffer(GL_FRAMEBUFFER, Fbo);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, Colour, 0);
        Complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
        glViewport(0, 0, kSize, kSize);
        Clear();
    }
    ~FloatTarget()
    {
        // Binds the context's own framebuffer before the delete. Deleting the bound one would make
        // GL fall back to framebuffer 0.
        glBindFramebuffer(GL_FRAMEBUFFER, SharedRenderGL().Framebuffer());
        glDeleteFramebuffers(1, &Fbo);
        glDeleteTextures(1, &Colour);
    }
    bool Ok() const { return Complete; }
    // Clears whatever framebuffer is bound at the time, so it must be called while this target is
    // still the current one.
    void Clear(float R = 0, float G = 0, float B = 0, float A = 0) const
    {
        glClearColor(R, G, B, A);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    // Counts from the lower left corner, as GL does: a Y of kSize / 4 lies in the lower half of
    // the picture.
    std::vector<float> Read(int X, int Y) const
    {
        std::vector<float> Pixel(4);
        glReadPixels(X, Y, 1, 1, GL_RGBA, GL_FLOAT, Pixel.data());
        return Pixel;
    }

private:
    GLuint Colour = 0, Fbo = 0;
    bool Complete = false;
};

// A white texel multiplied by the material colour leaves that colour unchanged, so tests can
// compare the target with Kd directly.
void WriteWhitePng(const std::string& Path)
{
    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* Cr = cairo_create(Surface);
    cairo_set_source_rgba(Cr, 1, 1, 1, 1);
    cairo_paint(Cr);
    cairo_destroy(Cr);
    cairo_surface_write_to_png(Surface, Path.c_str());
    cairo_surface_destroy(Surface);
}

// A square in the plane z = Z from (X0, Y0) to (X1, Y1), counter-clockwise, under a
// material. Its face counts back from its own vertices, so squares concatenate in any order.
std::string Square(float X0, float Y0, float X1, float Y1, float Z, const std::string& Material)
{
    char Text[512];
    // Each corner refers to texture coordinate 1, the line that Load puts in front of the
    // geometry, so a Square is complete only in a file written by Load.
    std::snprintf(Text, sizeof Text, "usemtl %s\nv %g %g %g\nv %g %g %g\nv %g %g %g\nv %g %g %g\nf -4/1 -3/1 -2/1 -1/1\n",
                  Material.c_str(), X0, Y0, Z, X1, Y0, Z, X1, Y1, Z, X0, Y1, Z);
    return Text;
}

// The context is shared by the suite, while the folder, importer and renderer are new for each
// test. GL state that a test changes therefore stays for the next one unless the test puts it
// back.
class obj_render : public testing::Test
{
protected:
    static void SetUpTestSuite() { gRenderGL = new HeadlessGL(3, 3, 256, 256); }
    static void TearDownTestSuite()
    {
        delete gRenderGL;
        gRenderGL = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(SharedRenderGL().Ok()) << SharedRenderGL().ErrorText();
        WriteWhitePng(Dir / "white.png");
    }
    void TearDown() override
    {
        // The vertex arrays, buffers and textures are released here, while the context still
        // exists. The suite deletes it only after the last test.
        Renderer.InvalidateCache();
        Importer.Clear();
    }

    // Materials as "name r g b opacity", each with the white texture.
    void Load(const std::vector<std::string>& Materials, const std::string& Geometry)
    {
        std::string Library;
        for (const std::string& M : Materials) {
            char Name[64];
            float R, G, B, A;
            // Each string must hold all five fields, since the result of the scan is not checked.
            // The width 63 leaves room in Name for the terminating zero.
            std::sscanf(M.c_str(), "%63s %f %f %f %f", Name, &R, &G, &B, &A);
            char Block[256];
            std::snprintf(Block, sizeof Block, "newmtl %s\nKd %g %g %g\nd %g\nmap_Kd white.png\n", Name, R, G, B, A);
            Library += Block;
        }
        WriteFile(Dir / "m.mtl", Library);
        // The texture coordinate comes first so that it is number 1 for each face in Geometry.
        WriteFile(Dir / "m.obj", "mtllib m.mtl\nvt 0.5 0.5\n" + Geometry);
        // A fatal assertion leaves only this helper, not the test that called it. The test goes
        // on, already marked as failed.
        ASSERT_TRUE(Importer.LoadFile(Dir / "m.obj")) << Importer.GetLastError();
    }

    // Unlit, no gamma, no fit: the material colour lands in the target as it is.
    void Plain()
    {
        Renderer.bEnableLighting = false;
        Renderer.bEnableGammaCorrection = false;
        Renderer.bAutoFitToUnit = false;
    }

    TempDir Dir{"obj-render"};
    OBJImporter Importer;
    OBJRenderer Renderer;
};

// Compares as many channels as Expected has, so a list of three leaves the alpha unchecked.
void ExpectChannels(const std::vector<float>& Got, std::vector<float> Expected, float Tolerance, const char* What)
{
    for (std::size_t K = 0; K < Expected.size(); ++K)
        EXPECT_NEAR(Got[K], Expected[K], Tolerance) << What << " channel " << K;
}

TEST_F(obj_render, CacheBuildsOnceAndRebuildsAfterReload)
{
    Load({"A 1 0 0 1", "B 0 1 0 1"}, Square(-1, -1, 0, 0, 0, "A") + Square(0, 0, 1, 1, 0, "B"));
    FloatTarget Target;
    Renderer.Render(Importer);
    ASSERT_TRUE(Access::Ready(Renderer));
    // A copy, not a reference: the renders that follow might rebuild the vector, and the old names
    // are needed for the comparison.
    const auto First = Access::Meshes(Renderer);
    ASSERT_EQ(First.size(), 2u);
    EXPECT_EQ(Renderer.GetLastDrawCalls(), 2);
    // Each square is two triangles, so the two together draw 2 x 6 = 12 indices.
    EXPECT_EQ(Renderer.GetLastDrawnIndices(), 12u);

    Renderer.Render(Importer);
    const auto Second = Access::Meshes(Renderer);
    ASSERT_EQ(Second.size(), 2u);
    for (std::size_t I = 0; I < 2; ++I) {
        // Unchanged GL names show that the second frame used the same objects and did not upload
        // again.
        EXPECT_EQ(Second[I].VAO, First[I].VAO);
        EXPECT_EQ(Second[I].VBO, First[I].VBO);
    }
    EXPECT_EQ(Access::Revision(Renderer), 1u);

    // The file is the same, but the importer's revision goes from 1 to 2. The difference from the
    // cached revision is what makes the next Render rebuild.
    ASSERT_TRUE(Importer.LoadFile(Dir / "m.obj"));
    Renderer.Render(Importer);
    EXPECT_EQ(Access::Revision(Renderer), 2u);
    ASSERT_EQ(Access::Meshes(Renderer).size(), 2u);
    // The rebuilt cache names the reload's textures, not the deleted ones.
    for (const auto& Mesh : Access::Meshes(Renderer))
        EXPECT_TRUE(glIsTexture(Mesh.Material.DiffuseTextureID));
}

// With fitting on, the scale is 2 divided by the largest extent, times UniformScale, and the
// translation is minus the scale times the centre. For the box from z = 0 to 8 that is 2 / 8 =
// 0.25 and -0.25 x 4 = -1.
TEST_F(obj_render, FitTable)
{
    Load({"A 1 1 1 1"}, "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl A\nf 1 2 3\n");
    struct Case
    {
        float Min[3], Max[3];
        bool Fit;
        float Uniform;
        float Scale;
        float Translation[3];
    };
    // In the last row the box is centred at x = 2 but fitting is off, so there is no translation
    // and only UniformScale applies.
    const Case Cases[] = {
        {{-2, -1, -1}, {2, 1, 1}, true, 1.0f, 0.5f, {0, 0, 0}},
        {{-2, -1, -1}, {2, 1, 1}, true, 3.0f, 1.5f, {0, 0, 0}},
        {{1, 2, 3}, {1, 2, 3}, true, 2.0f, 2.0f, {-2, -4, -6}}, // zero extent: only centred
        {{0, 0, 0}, {0, 0, 8}, true, 1.0f, 0.25f, {0, 0, -1}},
        {{-2, -1, -1}, {6, 1, 1}, false, 3.0f, 3.0f, {0, 0, 0}},
    };
    for (const Case& C : Cases) {
        // The bounds are written straight into the importer, since the matrix depends on them and
        // not on the loaded triangle.
        std::copy(C.Min, C.Min + 3, Importer.BoundsMin);
        std::copy(C.Max, C.Max + 3, Importer.BoundsMax);
        Renderer.bAutoFitToUnit = C.Fit;
        Renderer.UniformScale = C.Uniform;
        const std::vector<float> M = Access::Model(Renderer, Importer);
        const std::vector<float> Expected = {C.Scale, 0, 0, 0, 0, C.Scale, 0, 0, 0, 0, C.Scale, 0,
                                             C.Translation[0], C.Translation[1], C.Translation[2], 1};
        for (int I = 0; I < 16; ++I)
            EXPECT_FLOAT_EQ(M[I], Expected[I]) << "scale " << C.Scale << " element " << I;
    }
}

TEST_F(obj_render, GammaRaisesMaterialColours)
{
    Load({"A 0.5 0.25 1.0 1"}, Square(-1, -1, 1, 1, 0, "A"));
    FloatTarget Target;
    ASSERT_TRUE(Target.Ok());
    Renderer.bEnableLighting = false;
    Renderer.Render(Importer);
    // Gamma correction is on by default and raises each colour channel to 1 / 2.2: 0.5 becomes
    // about 0.730 and 0.25 about 0.533, while 1 stays 1. The square already spans -1 to 1, so the
    // fit does not change it.
    ExpectChannels(Target.Read(kSize / 2, kSize / 2), {0.72974f, 0.53252f, 1.0f, 1.0f}, 1e-3f, "gamma 2.2");

    Renderer.bEnableGammaCorrection = false;
    Target.Clear();
    Renderer.Render(Importer);
    ExpectChannels(Target.Read(kSize / 2, kSize / 2), {0.5f, 0.25f, 1.0f, 1.0f}, 1e-3f, "no gamma");

    // Lighting off after a lit frame switches the light off again.
    Renderer.bEnableLighting = true;
    // This lit frame is not compared. It only puts the lighting state in place that the following
    // frame has to undo.
    Renderer.Render(Importer);
    Renderer.bEnableLighting = false;
    Target.Clear();
    Renderer.Render(Importer);
    ExpectChannels(Target.Read(kSize / 2, kSize / 2), {0.5f, 0.25f, 1.0f, 1.0f}, 1e-3f, "unlit after lit");
}

// The target has no depth buffer, so a glass drawn in cache order would be covered completely by
// the two opaque squares. Blue at 0.5 over red gives 0.5 x blue + 0.5 x red, which is (0.5, 0,
// 0.5).
TEST_F(obj_render, TransparentMeshesLastAndBlended)
{
    // Cache order follows the material names: the glass comes first but must be drawn last.
    Load({"a_glass 0 0 1 0.5", "b_solid 1 0 0 1", "c_nearly 0 1 0 0.999"},
         Square(-1, -1, 1, 1, 0, "a_glass") + Square(-1, -1, 1, 0, 0, "b_solid") +
             Square(-1, 0, 1, 1, 0, "c_nearly"));
    FloatTarget Target;
    Plain();
    Renderer.Render(Importer);
    // The glass over the opaque red and over the 0.999 green, which was drawn unblended.
    ExpectChannels(Target.Read(kSize / 2, kSize / 4), {0.5f, 0.0f, 0.5f}, 1e-3f, "glass over red");
    ExpectChannels(Target.Read(kSize / 2, 3 * kSize / 4), {0.0f, 0.5f, 0.5f}, 1e-3f, "glass over green");
    const auto& Meshes = Access::Meshes(Renderer);
    ASSERT_EQ(Meshes.size(), 3u);
    EXPECT_TRUE(Meshes[0].bTransparent);
    // An opacity of 0.999 still counts as opaque, so small rounding in a file does not move a mesh
    // to the blended pass.
    EXPECT_FALSE(Meshes[2].bTransparent);
    EXPECT_EQ(Renderer.GetLastDrawCalls(), 3);
}

TEST_F(obj_render, WireShadingAndOverlay)
{
    // The left edge runs through the centres of pixel column 16 of 64.
    const float Half = 1.0f - 16.5f / 32.0f;
    Load({"A 1 0 0 1"}, Square(-Half, -Half, Half, Half, 0, "A"));
    FloatTarget Target;
    Plain();
    Renderer.bWireframeOverlay = true;
    // Row 35 keeps the sample clear of the corners, where other edges meet the left one.
    const int EdgeX = 16, MidY = kSize / 2 + 3;
    // Inside the square and off its diagonal.
    const int InX = kSize / 2 + 8, InY = kSize / 2 - 8;

    Renderer.Render(Importer);
    ExpectChannels(Target.Read(InX, InY), {1, 0, 0}, 1e-3f, "filled inside");
    // The overlay has its own dark colour, unlike the wire mode further down, which draws the
    // lines in the colour of the material.
    ExpectChannels(Target.Read(EdgeX, MidY), {0.05f, 0.07f, 0.10f}, 1e-3f, "overlay edge");

    Renderer.RenderShadingMode = OBJRenderer::ShadingWire;
    Target.Clear();
    Renderer.Render(Importer);
    ExpectChannels(Target.Read(InX, InY), {0, 0, 0, 0}, 1e-6f, "wire inside stays empty");
    ExpectChannels(Target.Read(EdgeX, MidY), {1, 0, 0}, 1e-3f, "wire edge in the material colour");
    EXPECT_EQ(Renderer.GetLastDrawCalls(), 1);

    Renderer.RenderShadingMode = OBJRenderer::ShadingFlat;
    Renderer.bWireframeOverlay = false;
    Target.Clear();
    Renderer.Render(Importer);
    ExpectChannels(Target.Read(InX, InY), {1, 0, 0}, 1e-3f, "flat fills");
}

// One opaque and one transparent mesh make both the plain and the blended path run. Each
// combination starts from a different caller state, so resetting to fixed defaults would fail in
// one of the two rounds.
TEST_F(obj_render, RestoresPolygonModeCullingAndBlending)
{
    Load({"A 1 0 0 1", "B 0 0 1 0.5"}, Square(-1, -1, 1, 1, 0, "A") + Square(-1, -1, 1, 1, 0, "B"));
    FloatTarget Target;
    Renderer.bWireframeOverlay = true;
    for (const auto Mode : {OBJRenderer::ShadingSmooth, OBJRenderer::ShadingWire}) {
        for (const bool Enabled : {false, true}) {
            Renderer.RenderShadingMode = Mode;
            Enabled ? glEnable(GL_CULL_FACE) : glDisable(GL_CULL_FACE);
            Enabled ? glEnable(GL_BLEND) : glDisable(GL_BLEND);
            const GLenum Polygon = Enabled ? GL_LINE : GL_FILL;
            glPolygonMode(GL_FRONT_AND_BACK, Polygon);
            Renderer.Render(Importer);
            // The overlay is switched on, yet two meshes report two calls: its lines are not part
            // of the count.
            EXPECT_EQ(Renderer.GetLastDrawCalls(), 2);
            EXPECT_EQ(bool(glIsEnabled(GL_CULL_FACE)), Enabled) << Mode;
            EXPECT_EQ(bool(glIsEnabled(GL_BLEND)), Enabled) << Mode;
            // Room for two values, because the query may return a mode for front faces and another
            // for back faces.
            GLint Current[2] = {};
            glGetIntegerv(GL_POLYGON_MODE, Current);
            EXPECT_EQ(GLenum(Current[0]), Polygon) << Mode;
        }
    }
    // The context is shared, so the state is put back by hand before the next test renders.
    glDisable(GL_CULL_FACE);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(obj_render, SphereCulling)
{
    // Centre (3, 0, 0), radius 1 in clip space under no fit; another mesh at the origin.
    Load({"A 1 0 0 1", "B 0 1 0 1"}, "v 2 0 0\nv 4 0 0\nv 3 1 0\nv 3 -1 0\nusemtl A\nf 1/1 2/1 3/1\nf 1/1 4/1 2/1\n" +
                                         std::string("usemtl B\n") +
                                         "v -0.5 -0.5 0\nv 0.5 -0.5 0\nv 0 0.5 0\nf 5/1 6/1 7/1\n");
    FloatTarget Target;
    Plain();
    Renderer.Render(Importer);
    // Mesh A reaches from x = 2 to 4, so even its nearest point lies beyond the clip limit of 1. B
    // remains, with one triangle and 3 indices.
    EXPECT_EQ(Renderer.GetLastCulledMeshes(), 1);
    EXPECT_EQ(Renderer.GetLastVisibleMeshes(), 1);
    EXPECT_EQ(Renderer.GetLastDrawCalls(), 1);
    EXPECT_EQ(Renderer.GetLastDrawnIndices(), 3u);

    Renderer.bEnableFrustumCulling = false;
    Renderer.Render(Importer);
    EXPECT_EQ(Renderer.GetLastCulledMeshes(), 0);
    EXPECT_EQ(Renderer.GetLastVisibleMeshes(), 2);
    EXPECT_EQ(Renderer.GetLastDrawCalls(), 2);
    // With culling off both meshes are submitted: 6 indices from the two triangles of A and 3 from
    // B.
    EXPECT_EQ(Renderer.GetLastDrawnIndices(), 9u);

    // The camera's projection takes part: moved by -3 in x, the far mesh is in view.
    Renderer.bEnableFrustumCulling = true;
    Renderer.ViewMatrix[12] = -3.0f;
    Renderer.Render(Importer);
    // The shift brings A to the origin and carries B out to x = -3, so one mesh is still culled,
    // but now it is B, and the 6 indices are those of A.
    EXPECT_EQ(Renderer.GetLastCulledMeshes(), 1);
    EXPECT_EQ(Renderer.GetLastDrawnIndices(), 6u);
}

TEST_F(obj_render, OpaqueMeshesBatchedByTexture)
{
    Load({"a 1 1 1 1", "b 1 1 1 1", "c 1 1 1 1"},
         Square(-1, -1, 1, 1, 0, "a") + Square(-1, -1, 1, 1, 0, "b") + Square(-1, -1, 1, 1, 0, "c"));
    FloatTarget Target;
    Plain();
    // This first frame only builds the cache. The next ones must reuse it, since a rebuild would
    // bring back the importer's textures and lose the names set below.
    Renderer.Render(Importer);

    // Three textures of one colour each; the cache gets them as 7, 3, 3 would come: the
    // highest name first.
    GLuint Names[3];
    glGenTextures(3, Names);
    const float Colours[3][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}};
    for (int I = 0; I < 3; ++I) {
        glBindTexture(GL_TEXTURE_2D, Names[I]);
        // The default filter expects mipmaps, and a texture with a single level would be
        // incomplete under it and not sample its colour.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, Colours[I]);
    }
    glBindTexture(GL_TEXTURE_2D, 0);
    auto& Meshes = Access::MutableMeshes(Renderer);
    ASSERT_EQ(Meshes.size(), 3u);
    // Sorting the names here keeps the test independent of the order in which GL hands them out.
    const GLuint High = std::max({Names[0], Names[1], Names[2]});
    const GLuint Low = std::min({Names[0], Names[1], Names[2]});
    Meshes[0].Material.DiffuseTextureID = High; // "7"
    Meshes[1].Material.DiffuseTextureID = Low;  // "3"
    Meshes[2].Material.DiffuseTextureID = Low;  // "3"
    const auto ColourOf = [&](GLuint Name) {
        for (int I = 0; I < 3; ++I)
            if (Names[I] == Name)
                return std::vector<float>(Colours[I], Colours[I] + 3);
        return std::vector<float>();
    };

    // Depth test off: the last draw ends on top.
    Renderer.Render(Importer);
    // Batching draws by ascending texture name, so the two meshes with Low come first and the one
    // with High covers them. In cache order High is drawn first and Low ends on top.
    ExpectChannels(Target.Read(kSize / 2, kSize / 2), ColourOf(High), 1e-3f, "batched: highest name last");
    Renderer.bBatchByMaterial = false;
    Target.Clear();
    Renderer.Render(Importer);
    ExpectChannels(Target.Read(kSize / 2, kSize / 2), ColourOf(Low), 1e-3f, "cache order: the last mesh on top");
    // Only the three textures made here are deleted. Those of the importer are still its own,
    // although the cache no longer names them, and go with its Clear in TearDown.
    glDeleteTextures(3, Names);
}

TEST_F(obj_render, InvalidateCacheDeletesEveryVertexArray)
{
    Load({"A 1 0 0 1", "B 0 1 0 1"}, Square(-1, -1, 0, 0, 0, "A") + Square(0, 0, 1, 1, 0, "B"));
    FloatTarget Target;
    Renderer.Render(Importer);
    // The copy keeps the GL names, because InvalidateCache empties the vector in the renderer and
    // the checks below still need them.
    const auto Meshes = Access::Meshes(Renderer);
    ASSERT_EQ(Meshes.size(), 2u);
    for (const auto& Mesh : Meshes) {
        EXPECT_TRUE(glIsVertexArray(Mesh.VAO));
        EXPECT_TRUE(glIsBuffer(Mesh.VBO));
        EXPECT_TRUE(glIsBuffer(Mesh.IBO));
    }
    Renderer.InvalidateCache();
    EXPECT_FALSE(Access::Ready(Renderer));
    EXPECT_TRUE(Access::Meshes(Renderer).empty());
    EXPECT_EQ(Renderer.GetLastDrawCalls(), 0);
    EXPECT_EQ(Renderer.GetLastDrawnIndices(), 0u);
    for (const auto& Mesh : Meshes) {
        EXPECT_FALSE(glIsVertexArray(Mesh.VAO));
        EXPECT_FALSE(glIsBuffer(Mesh.VBO));
        EXPECT_FALSE(glIsBuffer(Mesh.IBO));
    }
}

// Every state set here differs from the GL default, so a Render that bound, reset or cleared
// something would be noticed even if it left plain defaults behind.
TEST_F(obj_render, NeverLoadedImporterIsNotTouched)
{
    OBJImporter Empty;
    FloatTarget Target;
    GLuint VertexArray = 0;
    glGenVertexArrays(1, &VertexArray);
    glBindVertexArray(VertexArray);
    glEnable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
    Target.Clear(0.25f, 0.5f, 0.75f, 1.0f);

    Renderer.Render(Empty);
    EXPECT_FALSE(Access::Ready(Renderer));
    GLint Bound = 0, Polygon[2] = {};
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &Bound);
    glGetIntegerv(GL_POLYGON_MODE, Polygon);
    EXPECT_EQ(GLuint(Bound), VertexArray);
    EXPECT_EQ(GLenum(Polygon[0]), GLenum(GL_LINE));
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    ExpectChannels(Target.Read(kSize / 2, kSize / 2), {0.25f, 0.5f, 0.75f, 1.0f}, 1e-6f, "untouched");

    // Undoes the changed state for the tests that share this context.
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &VertexArray);
    glDisable(GL_BLEND);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

// Writes a PNG for a person to look at: the Wuson sample, lit, fitted, 256 x 256.
TEST_F(obj_render, WusonPicture)
{
    const std::string Model = "/usr/share/assimp/models/OBJ/WusonOBJ.obj";
    ASSERT_TRUE(std::filesystem::exists(Model)) << "install assimp-testmodels";
    ASSERT_TRUE(Importer.LoadFile(Model)) << Importer.GetLastError();
    HeadlessGL& GL = SharedRenderGL();
    // Draws into the context's own 256 x 256 framebuffer, not a FloatTarget, because the picture
    // needs depth testing.
    GL.Bind();
    glClearColor(0.08f, 0.09f, 0.11f, 1.0f);
    glClearDepth(1.0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    Renderer.Render(Importer);
    glDisable(GL_DEPTH_TEST);
    EXPECT_GT(Renderer.GetLastDrawCalls(), 0);
    const std::vector<RGBA8> Pixels = GL.ReadAll();

    int Covered = 0;
    for (const RGBA8& P : Pixels)
        Covered += !(P == RGBA8{20, 23, 28, 255});
    // A twentieth of 65536 pixels is 3276, enough to tell a model in view from a few stray pixels.
    EXPECT_GT(Covered, 256 * 256 / 20) << "the model covers part of the picture";

    cairo_surface_t* Surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, GL.Width(), GL.Height());
    // cairo requires a flush before its pixels are accessed directly and a mark_dirty afterwards,
    // so that it does not work from stale contents.
    cairo_surface_flush(Surface);
    unsigned char* Data = cairo_image_surface_get_data(Surface);
    const int Stride = cairo_image_surface_get_stride(Surface);
    for (int Y = 0; Y < GL.Height(); ++Y) {
        // Rows are located by the stride in bytes, which cairo may make larger than the width
        // times four.
        auto* Row = reinterpret_cast<std::uint32_t*>(Data + std::size_t(Y) * Stride);
        for (int X = 0; X < GL.Width(); ++X) {
            // The pixels from GL start with the bottom row and cairo's image with the top one, so
            // row 0 takes source row 255.
            const RGBA8& P = Pixels[std::size_t(GL.Height() - 1 - Y) * GL.Width() + X];
            // This format keeps each pixel in a native 32-bit integer with red in bits 16 to 23,
            // green in 8 to 15 and blue lowest, so shifting works on any byte order.
            Row[X] = std::uint32_t(P.R) << 16 | std::uint32_t(P.G) << 8 | P.B;
        }
    }
    cairo_surface_mark_dirty(Surface);
    // The picture goes to the working directory, not to the temporary folder, so it is still there
    // after the run.
    const std::string Path = std::filesystem::absolute("obj_render_wuson.png").string();
    EXPECT_EQ(cairo_surface_write_to_png(Surface, Path.c_str()), CAIRO_STATUS_SUCCESS);
    cairo_surface_destroy(Surface);
    std::printf("wuson image: %s\n", Path.c_str());
}

} // namespace
