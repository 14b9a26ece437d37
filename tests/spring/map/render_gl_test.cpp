// Terrain drawing on headless EGL, read back from the fixture's FBO: the terrain texture's mip
// chains and its fallbacks under a lowered size limit, releases on reload, the terrain seen
// from above, the water with its strict range and cell counts, the start boxes, wireframe, the
// release hooks, and the GL state every draw leaves behind. A 64 × 64-square map of 8 seen
// from straight above fills the 64 × 64 FBO, one pixel a square; world z grows down the
// picture.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gfx/gl_release_hooks.h"
#include "gfx/immediate_batch.h"
#include "gl_fixture.h"
#include "mesh/core_mesh_renderer.h"
#include "spring/springmap_renderer.h"
#include "spring_test_maps.h"
#include "temp_dir.h"
#include "widgets/gltexture_upload.h"

// The mesh renderer and the batch are static, so what a test sees of them is shared by all
// renderers, while the texture belongs to one. The struct stands outside the unnamed namespace
// because a type of this name inside it would be a different type from one declared elsewhere.
struct SpringMapRendererTestAccess
{
    static unsigned Texture(const SpringMapRenderer& Renderer) { return Renderer.Texture; }
    static CoreMeshRenderer& Mesh() { return SpringMapRenderer::MeshRenderer(); }
    static ImmediateBatch& Batch() { return SpringMapRenderer::GetImmBatch(); }
};

namespace {

using namespace spring_test;
using tarvik_test::RGBA8;
using Access = SpringMapRendererTestAccess;

// Looking straight down from y = 1000 over HalfWidth either side of the origin: x to the
// right, z downwards.
struct RenderTopCamera
{
    float Projection[16] = {};
    // Stored column by column, this takes world (x, y, z) to eye (x, −z, y − 1000), which is why a
    // growing z moves down the picture.
    float View[16] = {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, -1000, 1};

    // A half width of 256 puts 512 units on 64 pixels, 8 units or one square to a pixel; 16 puts
    // four squares across, 16 pixels each.
    explicit RenderTopCamera(float HalfWidth = 256.0f)
    {
        const float Near = 1.0f;
        const float Far = 3000.0f;
        Projection[0] = 1.0f / HalfWidth;
        Projection[5] = 1.0f / HalfWidth;
        // An orthographic depth range, so height never shifts a point sideways. Ground at y = 0
        // has eye z −1000 and lands at (2000 − 3001) / 2999, about −0.33, well inside the −1 to 1
        // that is kept.
        Projection[10] = -2.0f / (Far - Near);
        Projection[14] = -(Far + Near) / (Far - Near);
        Projection[15] = 1.0f;
    }
};

void RenderClear()
{
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    // The depth clear obeys the depth write mask, so a draw that left the mask off would spoil the
    // next picture as well.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
}

// Compares each colour channel by itself and leaves alpha out. The tolerance takes up rounding in
// blending and filtering.
bool RenderNear(const RGBA8& Got, int R, int G, int B, int Tolerance = 3)
{
    return std::abs(Got.R - R) <= Tolerance && std::abs(Got.G - G) <= Tolerance && std::abs(Got.B - B) <= Tolerance;
}

// Colour over red with the given alpha, as 8-bit values.
RGBA8 RenderOverRed(float R, float G, float B, float Alpha)
{
    // Source-alpha blending worked out on the CPU. The water colour (0.08, 0.46, 0.82) at 0.34
    // over red gives red (0.0272 + 0.66) × 255 = 175, green 40 and blue 71.
    const auto Mix = [Alpha](float Top, float Under) {
        return std::uint8_t(std::lround((Top * Alpha + Under * (1.0f - Alpha)) * 255.0f));
    };
    return RGBA8{Mix(R, 1.0f), Mix(G, 0.0f), Mix(B, 0.0f), 255};
}

// The state every overlay leaves for the passes after it.
void RenderExpectRestoredState()
{
    // The starting values all differ from the expected ones, so a query that wrote nothing fails
    // the check instead of passing by chance.
    GLint DepthFunc = 0;
    GLboolean DepthMask = GL_FALSE;
    GLfloat LineWidth = 0.0f;
    GLint BlendSrc = 0;
    GLint BlendDst = 0;
    // Two elements, because GL may write a front and a back mode here; just the first is compared.
    GLint PolygonMode[2] = {};
    glGetIntegerv(GL_DEPTH_FUNC, &DepthFunc);
    glGetBooleanv(GL_DEPTH_WRITEMASK, &DepthMask);
    glGetFloatv(GL_LINE_WIDTH, &LineWidth);
    glGetIntegerv(GL_BLEND_SRC_RGB, &BlendSrc);
    glGetIntegerv(GL_BLEND_DST_RGB, &BlendDst);
    glGetIntegerv(GL_POLYGON_MODE, PolygonMode);
    EXPECT_EQ(DepthFunc, GL_LESS);
    EXPECT_EQ(DepthMask, GL_TRUE);
    EXPECT_EQ(LineWidth, 1.0f);
    EXPECT_EQ(BlendSrc, GL_SRC_ALPHA);
    EXPECT_EQ(BlendDst, GL_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(PolygonMode[0], GL_FILL);
    EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
}

class render : public tarvik_test::GLTest
{
protected:
    tarvik_test::TempDir Dir{"tarvik-terrain-render"};
    RenderTopCamera Camera;

    void TearDown() override
    {
        // The limit is set through a static call and would outlast the test that lowered it.
        // Resetting it here also covers a test that an ASSERT ended early.
        GLTextureUpload::SetMaxSideForTesting(0);
        ReleaseSpringMapRenderResources();
    }

    std::string Write(const std::string& Stem, const TestMapSpec& Spec) { return WriteTestMap(Dir.Path(), Stem, Spec); }

    // A flat red map from MinHeight −50 to 200 at the lowest height, a water plane hinted.
    std::string FlatRedMap(const std::string& Stem, int Squares = 64, bool bWaterPlane = true, bool bMinimap = true)
    {
        // No Sample is set, so the ground lies level at −50, and water at a level strictly between
        // −50 and 200 stands above it.
        TestMapSpec Spec;
        Spec.SquaresX = Squares;
        Spec.SquaresY = Squares;
        Spec.MinHeight = -50.0f;
        Spec.MaxHeight = 200.0f;
        Spec.bWaterPlane = bWaterPlane;
        Spec.bMinimap = bMinimap;
        return Write(Stem, Spec);
    }

    // One whole frame, from clear to read-back. The camera is set each time because that call also
    // makes the shared batch ready, which the water and the start boxes need.
    std::vector<RGBA8> Draw(SpringMapRenderer& Renderer)
    {
        RenderClear();
        Renderer.SetCameraMatrices(Camera.Projection, Camera.View);
        Renderer.Render(false);
        return GL.ReadAll();
    }
};

int RenderMaxLevel(unsigned Texture)
{
    // A failed query leaves −1, which no texture can have as its highest level.
    GLint Level = -1;
    glBindTexture(GL_TEXTURE_2D, Texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, &Level);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Level;
}

// GL reports width 0 for a level that was never given an image, so the callers can tell a missing
// level from a small one.
int RenderLevelWidth(unsigned Texture, int Level)
{
    GLint Width = 0;
    glBindTexture(GL_TEXTURE_2D, Texture);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, Level, GL_TEXTURE_WIDTH, &Width);
    glBindTexture(GL_TEXTURE_2D, 0);
    return Width;
}

TEST_F(render, TexturesKeepTheirMipChains)
{
    TestMapSpec Smt;
    Smt.bSMT = true;
    SpringMapRenderer Renderer;
    // Water would tint the pixel read further down, where plain green is expected.
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadMap(Write("smt", Smt))) << Renderer.GetLastError();
    EXPECT_EQ(Renderer.GetLastError(), "");
    unsigned Texture = Access::Texture(Renderer);
    ASSERT_NE(Texture, 0u);
    // 64 squares at 8 texels each make 512. The chain is four levels long, 512, 256, 128 and 64,
    // so the highest level must be 3; with a higher one the texture would count as incomplete and
    // the mipmapped filter could not sample it.
    EXPECT_EQ(RenderLevelWidth(Texture, 0), 512);
    EXPECT_EQ(RenderMaxLevel(Texture), 3);
    EXPECT_EQ(RenderLevelWidth(Texture, 3), 64);
    GLint MinFilter = 0;
    GLint Wrap[2] = {};
    glBindTexture(GL_TEXTURE_2D, Texture);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &MinFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, &Wrap[0]);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, &Wrap[1]);
    glBindTexture(GL_TEXTURE_2D, 0);
    EXPECT_EQ(MinFilter, GL_LINEAR_MIPMAP_LINEAR);
    EXPECT_EQ(Wrap[0], GL_CLAMP_TO_EDGE);
    EXPECT_EQ(Wrap[1], GL_CLAMP_TO_EDGE);
    // SMT green from above.
    const RGBA8 Green = Draw(Renderer)[32 * 64 + 20];
    EXPECT_TRUE(RenderNear(Green, 0, 255, 0)) << Green;

    // The same map is loaded again, now with its minimap as the texture: 1024 wide and halved ten
    // times down to a single texel at level 10.
    Renderer.bPreferSMTTexture = false;
    ASSERT_TRUE(Renderer.LoadMap(Write("smt", Smt)));
    Texture = Access::Texture(Renderer);
    EXPECT_EQ(RenderLevelWidth(Texture, 0), 1024);
    // A lower bound is enough here: a highest level beyond the last real one does no harm once the
    // chain reaches one texel.
    EXPECT_GE(RenderMaxLevel(Texture), 10);
    EXPECT_EQ(RenderLevelWidth(Texture, 10), 1);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(render, ReloadReleasesTheOldTextureAndCachedMesh)
{
    SpringMapRenderer Renderer;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("first")));
    Draw(Renderer);
    // The cache belongs to the shared mesh renderer, so this count would include entries left by
    // other renderers; the assertion below makes sure there is just this map's.
    const std::size_t Cached = Access::Mesh().MeshCache.size();
    ASSERT_EQ(Cached, 1u);
    for (int Round = 0; Round < 3; ++Round) {
        const unsigned Old = Access::Texture(Renderer);
        ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("next" + std::to_string(Round))));
        EXPECT_FALSE(glIsTexture(Old)) << Round;
        Draw(Renderer);
        // The reload has to drop the old map's entry, or the count would rise by one with each
        // round.
        EXPECT_EQ(Access::Mesh().MeshCache.size(), Cached) << Round;
    }
    // A failed load releases as well and leaves nothing to draw.
    const unsigned Old = Access::Texture(Renderer);
    EXPECT_FALSE(Renderer.LoadMap(Dir / "missing.smf"));
    EXPECT_FALSE(glIsTexture(Old));
    EXPECT_EQ(Access::Mesh().MeshCache.size(), 0u);
    EXPECT_FALSE(Renderer.IsLoaded());
    // Drawing after the failed load must leave the cleared black, which shows that no mesh of the
    // previous map is still in use.
    const std::vector<RGBA8> Empty = Draw(Renderer);
    EXPECT_EQ(Empty[32 * 64 + 32], (RGBA8{0, 0, 0, 255}));
    // Destroy on a loaded renderer drops its cache entry too.
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("last")));
    // Drawn once so that there is a cache entry for Destroy to drop.
    Draw(Renderer);
    EXPECT_EQ(Access::Mesh().MeshCache.size(), 1u);
    Renderer.Destroy();
    EXPECT_EQ(Access::Mesh().MeshCache.size(), 0u);
}

TEST_F(render, RefusedTextureFallsBackToTheMinimapThenReports)
{
    TestMapSpec Spec;
    // 256 squares at 8 texels each give an SMT texture 2048 wide, while the minimap stays at 1024.
    // A limit between the two, or equal to the smaller, separates them.
    Spec.SquaresX = 256;
    Spec.SquaresY = 256;
    Spec.bSMT = true;
    const std::string Path = Write("big", Spec);
    SpringMapRenderer Renderer;

    GLTextureUpload::SetMaxSideForTesting(1024); // the 2048² SMT texture passes it
    ASSERT_TRUE(Renderer.LoadMap(Path));
    // Falling back to the minimap counts as a clean load, so no message is left.
    EXPECT_EQ(Renderer.GetLastError(), "");
    ASSERT_NE(Access::Texture(Renderer), 0u);
    EXPECT_EQ(RenderLevelWidth(Access::Texture(Renderer), 0), 1024);
    EXPECT_EQ(RenderLevelWidth(Access::Texture(Renderer), 10), 1);
    // Red is the minimap's colour and green the SMT's, so the pixel tells which of them was
    // uploaded.
    EXPECT_TRUE(RenderNear(Draw(Renderer)[32 * 64 + 20], 255, 0, 0));

    // Now both the 2048 and the 1024 texture are over the limit. The load still succeeds, with a
    // message and no texture, since the terrain itself is usable.
    GLTextureUpload::SetMaxSideForTesting(512);
    ASSERT_TRUE(Renderer.LoadMap(Path));
    EXPECT_EQ(Renderer.GetLastError(), "Map loaded; prepared terrain texture upload failed");
    EXPECT_EQ(Access::Texture(Renderer), 0u);
    EXPECT_TRUE(Renderer.IsLoaded());

    // A refused minimap is not retried as itself.
    TestMapSpec Small;
    // The limit of 512 still holds, and this map has just its minimap of 1024 to offer, so the
    // first refusal must also be the last.
    ASSERT_TRUE(Renderer.LoadMap(Write("small", Small)));
    EXPECT_EQ(Renderer.GetLastError(), "Map loaded; prepared terrain texture upload failed");
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

TEST_F(render, FlatMapFromAboveShowsItsMinimapLitFully)
{
    SpringMapRenderer Renderer;
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("flat")));
    const std::vector<RGBA8> Pixels = Draw(Renderer);
    // Pixels next to the border are read as well as inner ones, so an edge texel or a normal bent
    // at the map's rim would show.
    for (int Y : {1, 20, 32, 62})
        for (int X : {1, 31, 50, 62})
            EXPECT_TRUE(RenderNear(Pixels[Y * 64 + X], 255, 0, 0)) << X << "," << Y << " " << Pixels[Y * 64 + X];
    // Untextured: the material's white.
    Renderer.bUseMinimapTexture = false;
    // The switch takes effect on the next draw without loading the map again.
    EXPECT_TRUE(RenderNear(Draw(Renderer)[32 * 64 + 20], 255, 255, 255));
}

// A wide mesh is kept laid out anew for the vertex stage (rows further apart, cells in blocks,
// the last ones cut short here on both sides); the terrain must come out pixel for pixel as
// the prepared mesh drawn as it is.
TEST_F(render, WideMeshDrawsExactlyThePreparedTriangles)
{
    TestMapSpec Spec;
    Spec.SquaresX = 253;
    Spec.SquaresY = 61;
    Spec.MaxHeight = 300.0f;
    // V stays between 0 and 1 because the two waves add at most 0.25 each to the 0.5, so the cast
    // to 16 bits cannot wrap.
    Spec.Sample = [](int Column, int Row) {
        const double V = 0.5 + 0.25 * std::sin(Column * 0.31) + 0.25 * std::cos(Row * 0.23);
        return std::uint16_t(std::lround(V * 65535.0));
    };
    SpringMapRenderer::PreparedMap Prepared = SpringMapRenderer::PrepareMap(Write("wide", Spec), false);
    ASSERT_TRUE(Prepared.Error.empty()) << Prepared.Error;
    // A grid of squares has one more sample than squares along each side: 254 × 62 = 15748
    // vertices.
    ASSERT_EQ(Prepared.Vertices.size(), 254u * 62u);
    // Copied before the move below empties Prepared. The copy has arrays of its own, at other
    // addresses than the renderer's.
    const SpringMapRenderer::PreparedMap Reference = Prepared;

    SpringMapRenderer Renderer;
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadPrepared(std::move(Prepared)));
    // Two triangles a square make 6 × 15433 = 92598 indices; the count stays that of the prepared
    // mesh, whatever layout is drawn.
    EXPECT_EQ(Renderer.GetIndexCount(), 6 * 253 * 61);
    const std::vector<RGBA8> Drawn = Draw(Renderer);

    // The same uniforms, the prepared arrays as they came.
    RenderClear();
    // Goes straight to the shared mesh renderer, so it relies on the camera, light and texture
    // that the Draw above left set. The cast needs both vertex types to have the same layout.
    Access::Mesh().DrawIndexed(reinterpret_cast<const CoreMeshRenderer::Vertex*>(Reference.Vertices.data()),
                               std::uint32_t(Reference.Vertices.size()), Reference.Indices.data(),
                               std::uint32_t(Reference.Indices.size()));
    const std::vector<RGBA8> Expected = GL.ReadAll();
    // The cached mesh is named by its array addresses and counts. Reference is freed at the end of
    // the test, and a later mesh at the same addresses must not find this entry.
    Access::Mesh().InvalidateMesh(Reference.Vertices.data(), std::uint32_t(Reference.Vertices.size()),
                                  Reference.Indices.data(), std::uint32_t(Reference.Indices.size()));

    // The extremes start the wrong way round so that the first pixel sets both of them.
    int Darkest = 255, Brightest = 0, Differing = 0;
    for (std::size_t I = 0; I < Drawn.size(); ++I) {
        Darkest = std::min<int>(Darkest, Drawn[I].R);
        Brightest = std::max<int>(Brightest, Drawn[I].R);
        Differing += Drawn[I].R != Expected[I].R || Drawn[I].G != Expected[I].G || Drawn[I].B != Expected[I].B;
    }
    EXPECT_EQ(Differing, 0);
    // The hills show in the light along the view, so a misplaced triangle would too.
    EXPECT_GT(Brightest - Darkest, 20);
}

TEST_F(render, NothingIsDrawnWithTheZeroMatricesOfAFreshRenderer)
{
    SpringMapRenderer Renderer;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("fresh")));
    RenderClear();
    // No SetCameraMatrices call has been made, so neither the terrain, the water nor the boxes
    // have a view to be drawn in.
    Renderer.Render(false);
    Renderer.RenderStartBoxes({{0, 0, 0, 200, 200}}, true, 10.0);
    for (const RGBA8& Pixel : GL.ReadAll())
        ASSERT_EQ(Pixel, (RGBA8{0, 0, 0, 255}));
}

// Level is measured against FlatRedMap's range of −50 to 200, whose two ends count as outside.
// bForce stands in for a missing water plane hint.
struct RenderWaterCase
{
    const char* Name;
    bool bWaterPlane;
    bool bForce;
    float Level;
    bool bTinted;
};

TEST_F(render, WaterTintsOnlyInsideTheHeightRange)
{
    const RGBA8 Tinted = RenderOverRed(0.08f, 0.46f, 0.82f, 0.34f);
    const RenderWaterCase Cases[] = {
        {"inside the range", true, false, 0.0f, true},
        {"at the minimum", true, false, -50.0f, false},
        {"at the maximum", true, false, 200.0f, false},
        {"above the range", true, false, 250.0f, false},
        {"no water plane", false, false, 0.0f, false},
        {"no water plane, forced", false, true, 0.0f, true},
    };
    for (const RenderWaterCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        SpringMapRenderer Renderer;
        // The two kinds of map get different file stems because the hint is written into the map;
        // cases of the same kind rewrite the same one.
        ASSERT_TRUE(Renderer.LoadMap(FlatRedMap(Case.bWaterPlane ? "wet" : "dry", 64, Case.bWaterPlane)));
        // Both are set after loading and must be picked up by the draw.
        Renderer.WaterLevel = Case.Level;
        Renderer.bForceWaterPlane = Case.bForce;
        const std::vector<RGBA8> Pixels = Draw(Renderer);
        // Clear of the grid lines at every eighth of the map.
        const RGBA8 Centre = Pixels[36 * 64 + 36];
        if (!Case.bTinted) {
            EXPECT_TRUE(RenderNear(Centre, 255, 0, 0)) << Centre;
            continue;
        }
        // Lines at each eighth are 8 pixels apart, here at 32 and 40, so pixel 36 lies midway and
        // shows the fill alone, about (175, 40, 71).
        EXPECT_TRUE(RenderNear(Centre, Tinted.R, Tinted.G, Tinted.B)) << Centre << " want " << Tinted;
        RenderExpectRestoredState();
        // Blending has to stay on for later passes. The shared state check does not cover it, so
        // it is asked for here.
        EXPECT_TRUE(glIsEnabled(GL_BLEND));
    }
}

TEST_F(render, WaterAfterOwnGeometryMatchesWaterInRender)
{
    SpringMapRenderer Renderer;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("later")));
    const std::vector<RGBA8> Together = Draw(Renderer);

    RenderClear();
    Renderer.bRenderWater = false;
    // The camera set inside Draw is still in force, which makes this frame and the water added to
    // it comparable with the first.
    Renderer.Render(false);
    const std::vector<RGBA8> Dry = GL.ReadAll();
    Renderer.RenderWater();
    EXPECT_EQ(GL.ReadAll(), Dry); // cleared, RenderWater draws nothing either
    Renderer.bRenderWater = true;
    // Drawn over the colour and depth of the dry frame, the water must give the very same pixels
    // as when Render drew it in one go.
    Renderer.RenderWater();
    EXPECT_EQ(GL.ReadAll(), Together);
    // Without this the test would pass if no water were drawn at all.
    EXPECT_NE(Dry, Together);
}

TEST_F(render, WaterCellsGrowWithTheMap)
{
    // Primitives of one water overlay: two triangles a cell, the four outline segments, and
    // fourteen grid lines.
    const std::pair<int, int> Cases[] = {{256, 24}, {383, 24}, {384, 24}, {1024, 64}, {4096, 128}};
    GLuint Query = 0;
    glGenQueries(1, &Query);
    // The expected numbers agree with one cell per 16 squares, held between 24 and 128: 383 / 16
    // gives 23 and is raised to 24, 1024 / 16 gives 64, and 4096 / 16 gives 256 and is cut to 128.
    for (const auto& [Squares, Cells] : Cases) {
        SCOPED_TRACE(Squares);
        SpringMapRenderer Renderer;
        ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("cells" + std::to_string(Squares), Squares, true, false)));
        Renderer.SetCameraMatrices(Camera.Projection, Camera.View);
        // This query counts primitives before clipping, so the parts of a large map outside the
        // view are counted too. RenderWater is called by itself to keep the terrain's triangles
        // out of the number.
        glBeginQuery(GL_PRIMITIVES_GENERATED, Query);
        Renderer.RenderWater();
        glEndQuery(GL_PRIMITIVES_GENERATED);
        GLuint Primitives = 0;
        glGetQueryObjectuiv(Query, GL_QUERY_RESULT, &Primitives);
        // For 24 cells a side that is 2 × 576 + 18 = 1170.
        EXPECT_EQ(Primitives, GLuint(2 * Cells * Cells + 4 + 14));
    }
    glDeleteQueries(1, &Query);
}

// A box holds the ally team, then left, top, right and bottom on a scale where 200 is the full
// side of the map, so 100 is its middle. The flags speak of pixels 16, 48 and 62 of one row.
struct RenderBoxCase
{
    const char* Name;
    SpringMapRenderer::StartBoxOverlay Box;
    bool bLeftTinted, bRightTinted, bEdgeTinted;
};

TEST_F(render, StartBoxesTintTheirPartOfTheMap)
{
    SpringMapRenderer Renderer;
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("boxes")));
    // Over red this comes to about (201, 44, 61), far enough from bare red for the two checks
    // below not to overlap.
    const RGBA8 Ally0 = RenderOverRed(0.12f, 0.72f, 1.00f, 0.24f);
    const RenderBoxCase Cases[] = {
        {"left half", {0, 0, 0, 100, 200}, true, false, false},
        {"left 120, right 100", {0, 120, 0, 100, 200}, false, false, false},
        {"top below bottom", {0, 0, 150, 200, 100}, false, false, false},
        {"right 250 ends at the edge", {0, 100, 0, 250, 200}, false, true, true},
        {"whole map", {0, 0, 0, 200, 200}, true, true, true},
    };
    for (const RenderBoxCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        RenderClear();
        Renderer.SetCameraMatrices(Camera.Projection, Camera.View);
        Renderer.Render(false);
        // A box whose left is past its right, or whose top is past its bottom, must draw nothing.
        // One that reaches past 200 is cut back to the map's edge instead of being dropped.
        Renderer.RenderStartBoxes({Case.Box}, true, 1e6);
        const std::vector<RGBA8> Pixels = GL.ReadAll();
        // Inside the fill, clear of the edge lines.
        const auto Tinted = [&](int X) { return RenderNear(Pixels[30 * 64 + X], Ally0.R, Ally0.G, Ally0.B); };
        const auto Red = [&](int X) { return RenderNear(Pixels[30 * 64 + X], 255, 0, 0); };
        EXPECT_TRUE(Case.bLeftTinted ? Tinted(16) : Red(16)) << Pixels[30 * 64 + 16];
        EXPECT_TRUE(Case.bRightTinted ? Tinted(48) : Red(48)) << Pixels[30 * 64 + 48];
        // So near the border an edge line may lie over the fill, so the pixel is just required not
        // to be plain red.
        EXPECT_EQ(Case.bEdgeTinted, !Red(62)) << Pixels[30 * 64 + 62];
        RenderExpectRestoredState();
    }
}

TEST_F(render, StartBoxesShowThroughWhatIsInFront)
{
    TestMapSpec Spec;
    Spec.MaxHeight = 300.0f;
    // A hill in the left half.
    Spec.Sample = [](int Column, int Row) {
        // A cone 12 samples in radius with its peak at column 16, row 32. Beyond the radius the
        // formula would turn negative and wrap to a great height in 16 bits, hence the 0. The
        // pixel read below lies near the top.
        const double D = std::hypot(Column - 16.0, Row - 32.0);
        return std::uint16_t(D < 12.0 ? std::lround((12.0 - D) / 12.0 * 65535.0) : 0);
    };
    SpringMapRenderer Renderer;
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadMap(Write("hill", Spec)));
    RenderClear();
    Renderer.SetCameraMatrices(Camera.Projection, Camera.View);
    Renderer.Render(false);
    const RGBA8 Bare = GL.ReadAll()[30 * 64 + 16];
    // Everything in the depth buffer now stands in front of the boxes.
    glClearDepth(0.0);
    // Just the depth is cleared, so the terrain's colours stay. At 0, the nearest value, nothing
    // can pass a GL_LESS test any more.
    glClear(GL_DEPTH_BUFFER_BIT);
    // The clear value is lasting GL state, so it goes back to the far end.
    glClearDepth(1.0);
    Renderer.RenderStartBoxes({{0, 0, 0, 100, 200}}, true, 0.0);
    const RGBA8 Boxed = GL.ReadAll()[30 * 64 + 16];
    EXPECT_NE(Boxed, Bare);
    // Red ground has next to no blue, and a full tint at 0.24 adds about 61, so 40 asks for a
    // clearly visible box, not a faint trace.
    EXPECT_GT(Boxed.B, Bare.B + 40);
    RenderExpectRestoredState();
}

TEST_F(render, AllyTeamsWrapAroundSixColours)
{
    SpringMapRenderer Renderer;
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("allies")));
    // Each call starts from a fresh frame, as tints laid over one another would mix.
    const auto Fill = [&](int Ally, bool bHighlight) {
        RenderClear();
        Renderer.SetCameraMatrices(Camera.Projection, Camera.View);
        Renderer.Render(false);
        Renderer.RenderStartBoxes({{Ally, 0, 0, 200, 200}}, bHighlight, 0.0);
        return GL.ReadAll()[30 * 64 + 30];
    };
    EXPECT_EQ(Fill(7, true), Fill(1, true));
    // A plain remainder is not enough here: −1 % 6 is −1 in C++, and it must be brought up to 5
    // before it can pick a colour.
    EXPECT_EQ(Fill(-1, true), Fill(5, true));
    EXPECT_EQ(Fill(12, true), Fill(0, true));
    // Guards against equal results that come from all teams sharing one colour.
    EXPECT_NE(Fill(1, true), Fill(5, true));
    const RGBA8 Ally1 = RenderOverRed(1.00f, 0.36f, 0.18f, 0.24f);
    EXPECT_TRUE(RenderNear(Fill(1, true), Ally1.R, Ally1.G, Ally1.B)) << Fill(1, true);
    // Without the highlight the fill has 0.72 of its alpha, 0.1728 in place of 0.24, which over
    // red gives about (220, 44, 38).
    const RGBA8 Ally5 = RenderOverRed(0.20f, 1.00f, 0.86f, 0.24f * 0.72f);
    EXPECT_TRUE(RenderNear(Fill(-1, false), Ally5.R, Ally5.G, Ally5.B)) << Fill(-1, false);
}

TEST_F(render, StartBoxesNeedCameraMatricesFirst)
{
    SpringMapRenderer Renderer;
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("early")));
    // The batch is shared, so it is unready here just because each test's TearDown releases it. If
    // it were ready, the draw below would not show what happens before the first camera.
    ASSERT_FALSE(Access::Batch().IsReady());
    RenderClear();
    Renderer.RenderStartBoxes({{0, 0, 0, 200, 200}}, true, 0.0);
    for (const RGBA8& Pixel : GL.ReadAll())
        ASSERT_EQ(Pixel, (RGBA8{0, 0, 0, 255}));
}

TEST_F(render, WireframeShowsEdgesAndRestoresFill)
{
    SpringMapRenderer Renderer;
    Renderer.bRenderWater = false;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("wire")));
    // Four squares across the picture, so the edges stand apart.
    const RenderTopCamera Close(16.0f);
    RenderClear();
    Renderer.SetCameraMatrices(Close.Projection, Close.View);
    Renderer.Render(true);
    const std::vector<RGBA8> Wire = GL.ReadAll();
    int Edge = 0;
    int Background = 0;
    for (const RGBA8& Pixel : Wire) {
        // Edge counts clearly red pixels and Background untouched ones; a dim pixel falls into
        // neither.
        Edge += Pixel.R > 128 ? 1 : 0;
        Background += Pixel == RGBA8{0, 0, 0, 255} ? 1 : 0;
    }
    EXPECT_GT(Edge, 64);
    // Filled triangles would cover the whole picture, so more than half of it left black proves
    // that lines were drawn.
    EXPECT_GT(Background, 64 * 64 / 2);
    GLint PolygonMode[2] = {};
    glGetIntegerv(GL_POLYGON_MODE, PolygonMode);
    EXPECT_EQ(PolygonMode[0], GL_FILL);
    RenderClear();
    // The close camera still applies, and a polygon mode left on lines would show here as black
    // gaps.
    Renderer.Render(false);
    for (const RGBA8& Pixel : GL.ReadAll())
        ASSERT_TRUE(RenderNear(Pixel, 255, 0, 0)) << Pixel;
}

TEST_F(render, ReleasedResourcesAreMadeAgainOnTheNextDraw)
{
    SpringMapRenderer Renderer;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("again")));
    Draw(Renderer);
    ASSERT_TRUE(Access::Mesh().IsReady());
    ASSERT_TRUE(Access::Batch().IsReady());
    // The renderer stays loaded; just the shared GL objects and the mesh cache go, and they have
    // to be rebuilt from what it still holds.
    ReleaseSpringMapRenderResources();
    EXPECT_FALSE(Access::Mesh().IsReady());
    EXPECT_FALSE(Access::Batch().IsReady());
    EXPECT_TRUE(Access::Mesh().MeshCache.empty());
    RenderClear();
    Renderer.Render(false); // the mesh renderer comes back at once
    EXPECT_TRUE(Access::Mesh().IsReady());
    // Plain red although water is switched on: the water needs the batch, which is not back until
    // the camera is set again.
    EXPECT_TRUE(RenderNear(GL.ReadPixel(20, 20), 255, 0, 0));
    const std::vector<RGBA8> Again = Draw(Renderer); // and the batch with the camera
    EXPECT_TRUE(Access::Batch().IsReady());
    const RGBA8 Tinted = RenderOverRed(0.08f, 0.46f, 0.82f, 0.34f);
    // The water tint shows that the new batch really draws, not just that it reports itself ready.
    EXPECT_TRUE(RenderNear(Again[36 * 64 + 36], Tinted.R, Tinted.G, Tinted.B)) << Again[36 * 64 + 36];
}

TEST_F(render, TheContextsReleaseHooksFreeTheSharedObjects)
{
    // What the desktop's renderer runs before its context goes.
    SpringMapRenderer Renderer;
    ASSERT_TRUE(Renderer.LoadMap(FlatRedMap("hooked")));
    Draw(Renderer);
    ASSERT_TRUE(Access::Mesh().IsReady());
    ASSERT_TRUE(Access::Batch().IsReady());
    // Both shared objects must have put themselves on the hook list, since nothing here names
    // them. The renderer is still alive at this point, so its later destruction has to cope with
    // their being gone.
    GLReleaseHooks::RunAll();
    EXPECT_FALSE(Access::Mesh().IsReady());
    EXPECT_FALSE(Access::Batch().IsReady());
    EXPECT_TRUE(Access::Mesh().MeshCache.empty());
}

} // namespace
