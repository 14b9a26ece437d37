// Terrain preparation without OpenGL: the decimated grid and where its last row and column
// land, positions centred on the origin, normals and texture coordinates, the height
// override, the winding, the texture choice with its SMT fallbacks, and the failure texts that
// LoadPrepared hands on. Every case runs on a thread that has no GL context.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <EGL/egl.h>
#include <gtest/gtest.h>

#include "spring/springmap_renderer.h"
#include "spring_test_maps.h"
#include "temp_dir.h"

namespace {

using namespace spring_test;
using Prepared = SpringMapRenderer::PreparedMap;

// PrepareMap on a fresh thread, which has no GL context to call into.
Prepared PrepareOffContext(const std::string& Path, bool bPreferSMT,
                           std::optional<std::pair<float, float>> Override = std::nullopt)
{
    Prepared Out;
    // Starts as true so that the expectation below holds only if the worker ran and found no
    // context. EGL keeps the current context per thread, so the one a caller may have doesn't
    // reach the worker.
    bool bHadContext = true;
    std::thread Worker([&] {
        bHadContext = eglGetCurrentContext() != EGL_NO_CONTEXT;
        Out = SpringMapRenderer::PrepareMap(Path, bPreferSMT, Override);
    });
    // The worker writes to both locals by reference, so they may be read only after the join.
    Worker.join();
    EXPECT_FALSE(bHadContext);
    return Out;
}

std::uint16_t PrepareRamp(int Column, int Row)
{
    // Steps of 131 per column and 257 per row make neighbouring samples differ, so a vertex taken
    // from the wrong column or row shows in its height. Large columns wrap: 513 × 131 = 67203
    // becomes 1667.
    return std::uint16_t((Column * 131 + Row * 257) % 65536);
}

class prepare : public ::testing::Test
{
protected:
    tarvik_test::TempDir Dir{"tarvik-terrain"};

    // The stem names both the map's files and its own folder below Dir, as in lost/maps/lost.smt,
    // so maps with different stems in one test don't meet.
    std::string Write(const std::string& Stem, const TestMapSpec& Spec) { return WriteTestMap(Dir.Path(), Stem, Spec); }
};

struct PrepareGridCase
{
    int SquaresX, SquaresY;
    int Columns, Rows;      // vertices
    int Step;               // sample step between inner vertices
};

TEST_F(prepare, GridIsDecimatedWithTheLastRowAndColumnOnTheMapEdge)
{
    // One step serves both axes. With 513 squares and step 2, columns 0 to 512 give 257 vertices
    // and the edge at 513 adds one more: 258. With 3 squares the rows are 0, 2 and 3. Where the
    // step divides the size, as in 1024 / 4 + 1 = 257, the edge is already a regular vertex.
    const PrepareGridCase Cases[] = {
        {128, 128, 129, 129, 1},
        {1024, 1024, 257, 257, 4},
        {513, 200, 258, 101, 2},
        {256, 1, 257, 2, 1},
        {257, 3, 130, 3, 2},
    };
    for (const PrepareGridCase& Case : Cases) {
        SCOPED_TRACE(std::to_string(Case.SquaresX) + "x" + std::to_string(Case.SquaresY));
        TestMapSpec Spec;
        Spec.SquaresX = Case.SquaresX;
        Spec.SquaresY = Case.SquaresY;
        Spec.Sample = PrepareRamp;
        const Prepared Map =
            PrepareOffContext(Write("grid" + std::to_string(Case.SquaresX) + "x" + std::to_string(Case.SquaresY), Spec), false);
        ASSERT_EQ(Map.Error, "");
        ASSERT_EQ(Map.Vertices.size(), std::size_t(Case.Columns) * std::size_t(Case.Rows));
        EXPECT_EQ(Map.Indices.size(), std::size_t(6) * (Case.Columns - 1) * (Case.Rows - 1));
        const float S = float(Spec.SquareSize);
        for (int Row = 0; Row < Case.Rows; ++Row) {
            // The last row is pinned to the map edge, and the columns below likewise: for 513
            // squares, column 257 × 2 would be 514, one past the last sample.
            const int SY = Row == Case.Rows - 1 ? Case.SquaresY : Row * Case.Step;
            for (int Column = 0; Column < Case.Columns; ++Column) {
                const int SX = Column == Case.Columns - 1 ? Case.SquaresX : Column * Case.Step;
                const SpringMapRenderer::Vertex& V = Map.Vertices[std::size_t(Row) * Case.Columns + Column];
                // Half the size is taken in float: 513 squares are centred at 256.5, where an
                // integer division would shift the terrain by half a square.
                ASSERT_FLOAT_EQ(V.x, (SX - Case.SquaresX / 2.0f) * S) << Row << "," << Column;
                ASSERT_FLOAT_EQ(V.z, (SY - Case.SquaresY / 2.0f) * S) << Row << "," << Column;
                // Samples 0 to 65535 span the default height range of 0 to 100.
                ASSERT_NEAR(V.y, PrepareRamp(SX, SY) * 100.0f / 65535.0f, 1e-3f) << Row << "," << Column;
                ASSERT_FLOAT_EQ(V.u, float(SX) / float(Case.SquaresX));
                ASSERT_FLOAT_EQ(V.v, float(SY) / float(Case.SquaresY));
                ASSERT_NEAR(std::sqrt(V.nx * V.nx + V.ny * V.ny + V.nz * V.nz), 1.0f, 1e-5f);
            }
        }
    }
}

TEST_F(prepare, SmallMapKeepsEverySampleInStepsOfOneSquare)
{
    TestMapSpec Spec;
    Spec.SquaresX = 128;
    Spec.SquaresY = 128;
    const Prepared Map = PrepareOffContext(Write("m128", Spec), false);
    ASSERT_EQ(Map.Error, "");
    EXPECT_EQ(Map.Vertices.size(), 129u * 129u);
    // Two triangles for each square: 128 × 128 × 6 = 98304.
    EXPECT_EQ(Map.Indices.size(), 98304u);
    for (int Column = 0; Column <= 128; ++Column)
        EXPECT_FLOAT_EQ(Map.Vertices[std::size_t(Column)].u, float(Column) / 128.0f);
    EXPECT_FLOAT_EQ(Map.Vertices.back().u, 1.0f);
    EXPECT_FLOAT_EQ(Map.Vertices.back().v, 1.0f);
}

TEST_F(prepare, TrianglesFaceUpAndReferenceTheGrid)
{
    TestMapSpec Spec;
    Spec.SquaresX = 9;
    Spec.SquaresY = 5;
    const Prepared Map = PrepareOffContext(Write("winding", Spec), false);
    ASSERT_EQ(Map.Indices.size(), 6u * 9u * 5u);
    for (std::size_t At = 0; At < Map.Indices.size(); At += 3) {
        // at() throws on an index outside the grid, so a bad index fails the test instead of
        // reading past the vertices.
        const auto& A = Map.Vertices.at(Map.Indices[At]);
        const auto& B = Map.Vertices.at(Map.Indices[At + 1]);
        const auto& C = Map.Vertices.at(Map.Indices[At + 2]);
        // y of (B − A) × (C − A): positive for counter-clockwise seen from +y.
        const float CrossY = (B.z - A.z) * (C.x - A.x) - (B.x - A.x) * (C.z - A.z);
        ASSERT_GT(CrossY, 0.0f) << "triangle " << At / 3;
    }
    // The first cell: (a, b, a+1) and (a+1, b, b+1) with b one row below a.
    const std::vector<std::uint32_t> First(Map.Indices.begin(), Map.Indices.begin() + 6);
    // Nine squares make ten vertices per row, so the vertex below 0 is 10.
    EXPECT_EQ(First, (std::vector<std::uint32_t>{0, 10, 1, 1, 10, 11}));
}

TEST_F(prepare, FlatMapHasUpNormalsAtTheMinimumHeight)
{
    TestMapSpec Spec;
    Spec.MinHeight = -40.0f;
    Spec.MaxHeight = 300.0f;
    const Prepared Map = PrepareOffContext(Write("flat", Spec), false);
    ASSERT_EQ(Map.Error, "");
    for (const SpringMapRenderer::Vertex& V : Map.Vertices) {
        ASSERT_EQ(V.nx, 0.0f);
        ASSERT_EQ(V.ny, 1.0f);
        ASSERT_EQ(V.nz, 0.0f);
        ASSERT_EQ(V.y, -40.0f);
    }
}

TEST_F(prepare, SlopedMapNormalsLeanAgainstTheRise)
{
    // Height rises by 1 unit per square along +x: normal (−dx, 2S, 0) normalised, dx = 2.
    TestMapSpec Spec;
    Spec.SquaresX = 16;
    Spec.SquaresY = 16;
    // Makes one sample unit equal to one unit of height, so the column number is the height.
    Spec.MaxHeight = 65535.0f;
    Spec.Sample = [](int Column, int) { return std::uint16_t(Column); };
    const Prepared Map = PrepareOffContext(Write("slope", Spec), false);
    // A row has 17 vertices, so this is column 8 of row 8, with neighbours on both sides. Their
    // heights 7 and 9 give dx = 2, and a square size of 8 gives 2S = 16. The length is √(4 + 256)
    // ≈ 16.12 and nx about −0.124.
    const SpringMapRenderer::Vertex& Inner = Map.Vertices[17 * 8 + 8];
    const float Length = std::sqrt(4.0f + 256.0f);
    EXPECT_NEAR(Inner.nx, -2.0f / Length, 1e-6f);
    EXPECT_NEAR(Inner.ny, 16.0f / Length, 1e-6f);
    EXPECT_NEAR(Inner.nz, 0.0f, 1e-6f);
    // At the edge the difference is one-sided: dx = 1.
    const SpringMapRenderer::Vertex& Edge = Map.Vertices[17 * 8];
    // The vertical part stays 16 although one neighbour is missing, so the slope counts half as
    // much here as inside the map.
    EXPECT_NEAR(Edge.nx, -1.0f / std::sqrt(1.0f + 256.0f), 1e-6f);
}

// A height range near a float's limit is a finite header: the heights span it exactly and
// the normals of its steepest slopes stay finite (in float, the sample times the range and
// the squared height step overflowed).
TEST_F(prepare, HeightRangeNearTheFloatLimitGivesFiniteTerrain)
{
    TestMapSpec Spec;
    Spec.MinHeight = -1.5e38f;
    Spec.MaxHeight = 1.5e38f;
    // Columns alternate between both ends of the range. Inner vertices compare two columns of
    // equal height, so the steep steps of 3e38 arise at the left and right edges, where the
    // difference is one-sided. Squared, that is 9e76, far above a float's limit.
    Spec.Sample = [](int Column, int) { return std::uint16_t(Column % 2 ? 65535 : 0); };
    const Prepared Map = PrepareOffContext(Write("tall", Spec), false);
    ASSERT_EQ(Map.Error, "");
    bool bLowest = false, bHighest = false;
    for (const SpringMapRenderer::Vertex& V : Map.Vertices) {
        ASSERT_TRUE(std::isfinite(V.y) && std::isfinite(V.nx) && std::isfinite(V.ny) && std::isfinite(V.nz));
        EXPECT_NEAR(V.nx * V.nx + V.ny * V.ny + V.nz * V.nz, 1.0f, 1e-5f);
        bLowest = bLowest || V.y == -1.5e38f;
        bHighest = bHighest || V.y == 1.5e38f;
    }
    EXPECT_TRUE(bLowest && bHighest);
}

TEST_F(prepare, CornerOfARectangularMapSitsAtMinusHalfItsSize)
{
    TestMapSpec Spec;
    Spec.SquaresX = 64;
    Spec.SquaresY = 32;
    const Prepared Map = PrepareOffContext(Write("rect", Spec), false);
    ASSERT_FALSE(Map.Vertices.empty());
    // With a square size of 8, half of 64 squares is 256 and half of 32 is 128. The first vertex
    // is the corner with the smallest x and z.
    EXPECT_FLOAT_EQ(Map.Vertices.front().x, -256.0f);
    EXPECT_FLOAT_EQ(Map.Vertices.front().z, -128.0f);
    EXPECT_FLOAT_EQ(Map.Vertices.back().x, 256.0f);
    EXPECT_FLOAT_EQ(Map.Vertices.back().z, 128.0f);
}

TEST_F(prepare, HeightOverrideTakesTheSmallerValueAsMinimum)
{
    TestMapSpec Spec;
    Spec.SquaresX = 4;
    Spec.SquaresY = 4;
    Spec.Sample = [](int Column, int) { return std::uint16_t(Column == 0 ? 0 : Column == 4 ? 65535 : 32768); };
    // The pair is passed in reverse order on purpose of the case: 10 and −10 must be stored as −10
    // and 10. The override also replaces the heights that the loaded map reports.
    const Prepared Map = PrepareOffContext(Write("override", Spec), false, std::make_pair(10.0f, -10.0f));
    ASSERT_EQ(Map.Error, "");
    EXPECT_EQ(Map.Map.GetMinHeight(), -10.0f);
    EXPECT_EQ(Map.Map.GetMaxHeight(), 10.0f);
    EXPECT_EQ(Map.Vertices[0].y, -10.0f);
    // Four squares make five vertices per row, so index 4 is the last column, with sample 65535.
    EXPECT_EQ(Map.Vertices[4].y, 10.0f);
}

TEST_F(prepare, FailuresAreHandedOnByLoadPrepared)
{
    const std::string Missing = Dir / "nowhere/absent.smf";
    Prepared Map = PrepareOffContext(Missing, true);
    EXPECT_EQ(Map.Error, "Unable to open SMF map: " + Missing);
    EXPECT_TRUE(Map.Vertices.empty());

    SpringMapRenderer Renderer;
    EXPECT_FALSE(Renderer.LoadPrepared(std::move(Map)));
    EXPECT_EQ(Renderer.GetLastError(), "Unable to open SMF map: " + Missing);
    EXPECT_FALSE(Renderer.IsLoaded());

    Prepared Empty;
    // Takes just the loaded map out of a good result. Error stays empty and there are no vertices,
    // so LoadPrepared gets past the first kind of failure and stops at the mesh.
    Empty.Map = SpringMapRenderer::PrepareMap(Write("mesh", TestMapSpec{}), false).Map;
    EXPECT_FALSE(Renderer.LoadPrepared(std::move(Empty)));
    EXPECT_EQ(Renderer.GetLastError(), "Spring map mesh is empty");
    EXPECT_FALSE(Renderer.IsLoaded());
    // The map stays for the queries.
    EXPECT_TRUE(Renderer.GetMap().IsLoaded());
}

TEST_F(prepare, WithoutAnyTextureTheLoadSucceedsUntextured)
{
    TestMapSpec Spec;
    Spec.bMinimap = false;
    Prepared Map = PrepareOffContext(Write("bare", Spec), true);
    ASSERT_EQ(Map.Error, "");
    EXPECT_FALSE(Map.bHasTexture);
    EXPECT_TRUE(Map.TextureRGBA.empty());
    // No texture, so no GL call: this thread may load it.
    SpringMapRenderer Renderer;
    EXPECT_TRUE(Renderer.LoadPrepared(std::move(Map)));
    EXPECT_EQ(Renderer.GetLastError(), "Map loaded; terrain texture unavailable");
    EXPECT_TRUE(Renderer.IsLoaded());
    // The default map has 64 × 64 squares, all kept, which gives 24,576 indices.
    EXPECT_EQ(Renderer.GetIndexCount(), 6 * 64 * 64);
}

struct PrepareTextureCase
{
    const char* Name;
    bool bSMT;
    bool bMinimap;
    bool bPrefer;
    bool bHasTexture;
    int Width, MaxMip;
    std::uint8_t Green; // texel 0: SMT green, minimap red
};

TEST_F(prepare, TextureChoiceFollowsPreferenceAndWhatTheMapHas)
{
    // The preference matters only when the map has both sources: without the tile file the minimap
    // is used even if SMT was preferred. An SMT texture has 8 texels per square, 64 × 8 = 512 a
    // side, and a highest mip level of 3; the minimap is 1024 a side with −1 as its level.
    const PrepareTextureCase Cases[] = {
        {"smt preferred", true, true, true, true, 64 * 8, 3, 255},
        {"smt not preferred", true, true, false, true, 1024, -1, 0},
        {"no smt, minimap", false, true, true, true, 1024, -1, 0},
        {"smt without minimap", true, false, true, true, 64 * 8, 3, 255},
        {"nothing", false, false, true, false, 0, -1, 0},
    };
    for (const PrepareTextureCase& Case : Cases) {
        SCOPED_TRACE(Case.Name);
        TestMapSpec Spec;
        Spec.bSMT = Case.bSMT;
        Spec.bMinimap = Case.bMinimap;
        // The case's index in the array gives a stem of its own, tex0 to tex4, so files of one
        // case can't serve the next.
        const Prepared Map = PrepareOffContext(Write(std::string("tex") + std::to_string(&Case - Cases), Spec), Case.bPrefer);
        ASSERT_EQ(Map.Error, "");
        EXPECT_EQ(Map.bHasTexture, Case.bHasTexture);
        EXPECT_EQ(Map.TextureMaxMipLevel, Case.MaxMip);
        if (!Case.bHasTexture) {
            EXPECT_TRUE(Map.TextureRGBA.empty());
            continue;
        }
        EXPECT_EQ(Map.TextureWidth, Case.Width);
        EXPECT_EQ(Map.TextureHeight, Case.Width);
        ASSERT_EQ(Map.TextureRGBA.size(), std::size_t(Case.Width) * Case.Width * 4);
        EXPECT_EQ(Map.TextureRGBA[1], Case.Green);
        EXPECT_EQ(Map.TextureRGBA[0], Case.Green == 255 ? 0 : 255);
    }
}

TEST_F(prepare, MissingTileFileFallsBackToTheMinimap)
{
    TestMapSpec Spec;
    Spec.bSMT = true;
    const std::string Path = Write("lost", Spec);
    // The map still names its tile file, so the failure comes when the texture is built and not
    // when the map is loaded.
    std::filesystem::remove(Dir / "lost/maps/lost.smt");
    const Prepared Map = PrepareOffContext(Path, true);
    EXPECT_TRUE(Map.bHasTexture);
    EXPECT_EQ(Map.TextureWidth, 1024);
    EXPECT_EQ(Map.TextureMaxMipLevel, -1);
    EXPECT_EQ(Map.TextureRGBA, Map.Map.GetMinimapRGBA());
}

// Stands in for the SMT step and fails halfway, with bytes and dimensions already in the caller's
// variables. PrepareMap must not let them show: the tests expect the minimap's 1024 × 1024 or no
// texture, never 16384.
bool PrepareRefusedSMTStep(const SpringMapLoader&, std::vector<std::uint8_t>& RGBA, int& Width, int& Height)
{
    RGBA.assign(64, 7); // a part already held when the big block is refused
    Width = 16384;
    Height = 16384;
    throw std::bad_alloc();
}

TEST_F(prepare, RefusedSMTAllocationFallsBackToTheMinimap)
{
    TestMapSpec Spec;
    Spec.bSMT = true;
    const std::string Path = Write("alloc", Spec);
    springmap_renderer_detail::SetSMTStepForTesting(&PrepareRefusedSMTStep);
    const Prepared Map = PrepareOffContext(Path, true);
    // The step is set on this thread and used on the worker, so it applies across threads. It is
    // taken back before the first ASSERT, which could leave the test early and let the throwing
    // step reach later tests.
    springmap_renderer_detail::SetSMTStepForTesting(nullptr);
    ASSERT_EQ(Map.Error, "");
    EXPECT_TRUE(Map.bHasTexture);
    EXPECT_EQ(Map.TextureWidth, 1024);
    EXPECT_EQ(Map.TextureHeight, 1024);
    EXPECT_EQ(Map.TextureMaxMipLevel, -1);
    EXPECT_EQ(Map.TextureRGBA, Map.Map.GetMinimapRGBA());

    // Without a minimap the map is simply untextured.
    Spec.bMinimap = false;
    const std::string Bare = Write("allocbare", Spec);
    springmap_renderer_detail::SetSMTStepForTesting(&PrepareRefusedSMTStep);
    const Prepared Untextured = PrepareOffContext(Bare, true);
    springmap_renderer_detail::SetSMTStepForTesting(nullptr);
    EXPECT_EQ(Untextured.Error, "");
    EXPECT_FALSE(Untextured.bHasTexture);
    // The 64 bytes assigned before the throw must be gone too.
    EXPECT_TRUE(Untextured.TextureRGBA.empty());
}

TEST_F(prepare, PreparationsRunSideBySide)
{
    TestMapSpec Spec;
    Spec.Sample = PrepareRamp;
    Spec.bSMT = true;
    const std::string Path = Write("shared", Spec);
    const Prepared Reference = SpringMapRenderer::PrepareMap(Path, true);
    // Sized before the threads start, because each one writes into its own element by reference
    // and growing the vector would move the elements away.
    std::vector<Prepared> Results(4);
    std::vector<std::thread> Workers;
    for (Prepared& Result : Results)
        Workers.emplace_back([&] { Result = SpringMapRenderer::PrepareMap(Path, true); });
    // Joining comes before the comparison, since the results are written without a lock.
    for (std::thread& Worker : Workers)
        Worker.join();
    for (const Prepared& Result : Results) {
        EXPECT_EQ(Result.Indices, Reference.Indices);
        EXPECT_EQ(Result.TextureRGBA, Reference.TextureRGBA);
        ASSERT_EQ(Result.Vertices.size(), Reference.Vertices.size());
        EXPECT_EQ(Result.Vertices.back().y, Reference.Vertices.back().y);
    }
}

} // namespace
