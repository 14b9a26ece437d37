// The benchmark's workload on a headless context: triangle and draw counts per level, the
// grouping of instances by level with culling and its revision, levels without a cache,
// which camera moves regroup, and the single instance.
#include <gtest/gtest.h>

#include <cmath>

#include "app_events.h"
#include "app_test_access.h"
#include "gl_fixture.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

constexpr float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

GLBPrimitive Primitive(int mode, std::vector<std::uint32_t> indices, bool withVertices = true)
{
    GLBPrimitive primitive;
    primitive.Mode = mode;
    if (withVertices)
        primitive.Vertices = {GLBVertex{0, 0, 0}, GLBVertex{1, 0, 0}, GLBVertex{0, 1, 0}, GLBVertex{1, 1, 0}};
    primitive.Indices = std::move(indices);
    return primitive;
}

class benchmark : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
        Access::Width(app) = 1440;
        Access::Height(app) = 900;
    }
    void TearDown() override
    {
        Access::SetBenchmarkEnabled(app, false);
        Access::Model(app).SetBorrowedGeometry({});
    }
    // A unit quad as the loaded model, no record selected: only LOD0 exists.
    void LoadQuad(std::uint32_t instances, AssetLODLevel lod, bool culling)
    {
        std::vector<GLBPrimitive> quad{Primitive(4, {0, 1, 2, 1, 3, 2})};
        ASSERT_TRUE(Access::Model(app).SetBorrowedGeometry(quad));
        Access::SourceGeometry(app) = quad;
        AssetBenchmarkSettings& settings = Access::Benchmark(app);
        settings.instanceCount = instances;
        settings.lod = lod;
        settings.frustumCulling = culling;
        Access::SetBenchmarkEnabled(app, true);
    }
    // The orbit camera's matrices for the framed formation.
    void Camera(float* view, float* projection)
    {
        float eye[3];
        tarvik::asset_library_app::OrbitEye(eye, Access::Target(app), Access::Distance(app), Access::Yaw(app),
                                            Access::Pitch(app));
        tarvik::asset_library_app::LookAt(view, eye, Access::Target(app));
        const BenchmarkSceneData& scene = Access::BenchmarkScene(app);
        const float r = std::max(0.1f, scene.formationRadius + scene.modelBounds.radius);
        tarvik::asset_library_app::PerspectiveProjection(projection, 1.5f, 0.001f * r,
                                                         Access::Distance(app) + 2.0f * r);
    }
    void Group()
    {
        float view[16], projection[16];
        Camera(view, projection);
        Access::BenchmarkGroupsDirty(app) = true;
        Access::BuildBenchmarkGroups(app, view, projection, kIdentity, 600.0f);
    }

    tarvik_test::HeadlessGL gl{3, 3, 64, 64};
    tarvik_test::TempDir directory{"tarvik-asset-benchmark"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(benchmark, TrianglesAndDrawsOfEachPrimitiveKind)
{
    const std::vector<GLBPrimitive> primitives{
        Primitive(4, {0, 1, 2, 1, 3, 2, 0}), // 7 indices: 2 whole triangles
        Primitive(5, {0, 1, 2, 3, 0}),       // strip: 3
        Primitive(6, {0, 1, 2, 3}),          // fan: 2
        Primitive(6, {0, 1}),                // a fan too short for a triangle, still drawn
        Primitive(1, {0, 1, 2, 3}),          // lines: drawn, no triangles
        Primitive(4, {}),                    // nothing to draw
        Primitive(4, {0, 1, 2}, false),      // no vertices: not drawn, its triangle still counted
    };
    ASSERT_TRUE(Access::Model(app).SetBorrowedGeometry(primitives));
    Access::SourceGeometry(app) = primitives;
    Access::PrepareBenchmarkModels(app);
    EXPECT_EQ(Access::BenchmarkTrianglesPerInstance(app)[0], 8u);
    EXPECT_EQ(Access::BenchmarkPrimitiveDraws(app)[0], 5u);
    for (std::size_t level = 1; level < 7; ++level)
        EXPECT_EQ(Access::BenchmarkTrianglesPerInstance(app)[level], 0u) << "no record, no cached levels";
}

TEST_F(benchmark, GroupingCountsAndKeepsItsRevisionWhenNothingChanges)
{
    LoadQuad(200, AssetLODLevel::LOD0, true);
    Group();
    auto counters = Access::Counters(app);
    EXPECT_EQ(counters.visible + counters.culled, 200u);
    EXPECT_GT(counters.visible, 0u);
    EXPECT_EQ(counters.unavailable, 0u);
    EXPECT_EQ(counters.triangles, 2 * counters.visible);
    EXPECT_EQ(counters.draws, 1u);
    const std::uint64_t revision = Access::BenchmarkGroupRevision(app);

    // A slightly different camera that changes no level and no visibility.
    Access::Yaw(app) += 1e-4f;
    Group();
    EXPECT_EQ(Access::Counters(app).visible, counters.visible);
    EXPECT_EQ(Access::BenchmarkGroupRevision(app), revision);

    // A forced level without a cache: everything is unavailable.
    Access::Benchmark(app).lod = AssetLODLevel::LOD3;
    Group();
    counters = Access::Counters(app);
    EXPECT_EQ(counters.unavailable, 200u);
    EXPECT_EQ(counters.visible, 0u);
    EXPECT_EQ(counters.culled, 0u);
    EXPECT_EQ(counters.draws, 0u);
    EXPECT_NE(Access::BenchmarkGroupRevision(app), revision);

    // Auto falls back to LOD0, the only level there is.
    Access::Benchmark(app).lod = AssetLODLevel::Auto;
    Group();
    EXPECT_EQ(Access::Counters(app).unavailable, 0u);
    EXPECT_GT(Access::Counters(app).visible, 0u);
}

TEST_F(benchmark, OrbitRegroupsOnlyWhenTheViewMatters)
{
    LoadQuad(50, AssetLODLevel::LOD0, false);
    Group();
    ASSERT_FALSE(Access::BenchmarkGroupsDirty(app));
    const auto tiles = Access::ViewportTiles(app);
    const float x = (tiles[0].x1 + tiles[0].x2) / 2.0f;
    const float y = (tiles[0].y1 + tiles[0].y2) / 2.0f;
    asset_library_test::Button(app, true, 1, x, y);
    asset_library_test::Motion(app, x + 30.0f, y + 10.0f, 1);
    EXPECT_FALSE(Access::BenchmarkGroupsDirty(app)) << "a forced level without culling ignores the view";
    Access::Benchmark(app).frustumCulling = true;
    asset_library_test::Motion(app, x + 60.0f, y + 20.0f, 1);
    EXPECT_TRUE(Access::BenchmarkGroupsDirty(app));
    asset_library_test::Button(app, false, 1, x + 60.0f, y + 20.0f);
}

TEST_F(benchmark, SingleInstanceSitsAtTheOriginAndIsFramed)
{
    LoadQuad(1, AssetLODLevel::Auto, true);
    const BenchmarkSceneData& scene = Access::BenchmarkScene(app);
    ASSERT_EQ(scene.instances.size(), 1u);
    EXPECT_EQ(scene.formationRadius, 0.0f);
    for (int axis = 0; axis < 3; ++axis) {
        EXPECT_FLOAT_EQ(scene.instances[0].position[axis], 0.0f);
        EXPECT_FLOAT_EQ(Access::Target(app)[axis], 0.0f);
    }
    const float radius = std::max(0.1f, scene.modelBounds.radius);
    EXPECT_NEAR(Access::Distance(app), 1.2f * radius / std::tan(0.36f), 1e-3f);
    EXPECT_EQ(Access::StatusText(app), "Benchmark Mode enabled: 1 instances (some LOD caches unavailable)");
    Group();
    EXPECT_EQ(Access::Counters(app).visible, 1u);
}

} // namespace
