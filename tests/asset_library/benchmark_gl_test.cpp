// The benchmark's workload on a headless context: triangle and draw counts per level, the
// grouping of instances by level with culling and its revision, levels without a cache,
// which camera moves regroup, and the single instance; the inspector's sliders and click
// zones, and the statistics of measured frames (texts, pause, probe and sample lines).
#include <gtest/gtest.h>

#include <cmath>
#include <regex>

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


// The inspector's geometry in a 1440 × 900 window: the knob range, the column's left edge
// plus 12 (c) and the inspector's top (V).
constexpr float kSliderLeft = 1440.0f - 336.0f;
constexpr float kSliderRight = 1440.0f - 28.0f;
constexpr float kColumn = 1440.0f - 360.0f + 12.0f;

float InspectorTop()
{
    return ComputeAssetPreviewLayout(1440, 900, 360.0f).Viewport.y1;
}

TEST_F(benchmark, InstanceSliderIsLogarithmicAndOnlyALighterLoadResumes)
{
    LoadQuad(100, AssetLODLevel::LOD0, true);
    const struct
    {
        float x;
        std::uint32_t count;
    } cases[] = {{kSliderLeft, 1},       {(kSliderLeft + kSliderRight) / 2.0f, 158}, {kSliderRight, 25000},
                 {kSliderLeft - 40, 1}, {kSliderRight + 40, 25000}};
    for (const auto& c : cases) {
        Access::UpdateBenchmarkSlider(app, c.x);
        EXPECT_EQ(Access::Benchmark(app).instanceCount, c.count) << c.x;
    }
    Access::Benchmark(app).instanceCount = 158;
    EXPECT_NEAR(Access::BenchmarkInstanceSliderPosition(app), (kSliderLeft + kSliderRight) / 2.0f, 0.5f);

    Access::Benchmark(app).instanceCount = 1000;
    Access::BenchmarkPaused(app) = true;
    Access::UpdateBenchmarkSlider(app, kSliderRight);
    EXPECT_TRUE(Access::BenchmarkPaused(app)) << "a heavier load waits for the probe";
    Access::UpdateBenchmarkSlider(app, kSliderLeft);
    EXPECT_FALSE(Access::BenchmarkPaused(app));
    EXPECT_EQ(Access::StatusText(app), "Benchmark workload resumed");
    EXPECT_EQ(Access::BenchmarkScene(app).instances.size(), 100u) << "the formation follows only on commit";
}

TEST_F(benchmark, SpacingSliderIgnoresMovesBelowFiveThousandths)
{
    LoadQuad(10, AssetLODLevel::LOD0, true);
    const float middle = (kSliderLeft + kSliderRight) / 2.0f;
    Access::UpdateBenchmarkSpacingSlider(app, middle);
    EXPECT_FLOAT_EQ(Access::Benchmark(app).spacingScale, 2.0f);
    Access::UpdateBenchmarkSpacingSlider(app, middle + 0.5f); // 0.0032 more
    EXPECT_FLOAT_EQ(Access::Benchmark(app).spacingScale, 2.0f);
    Access::UpdateBenchmarkSpacingSlider(app, middle + 1.0f); // 0.0065 more
    EXPECT_NEAR(Access::Benchmark(app).spacingScale, 2.0f + 2.0f / 308.0f, 1e-4f);
    Access::UpdateBenchmarkSpacingSlider(app, kSliderRight + 100.0f);
    EXPECT_FLOAT_EQ(Access::Benchmark(app).spacingScale, 3.0f);
}

TEST_F(benchmark, ClickZonesLieTwoPixelsBelowTheDrawnRows)
{
    const float top = InspectorTop();
    const float presetX = kColumn + 43.0f * 3 + 5.0f; // "1K"
    EXPECT_FALSE(Access::HandleBenchmarkClick(app, presetX, top + 140.0f)) << "mode off: the column is free";
    LoadQuad(100, AssetLODLevel::LOD0, true);

    EXPECT_TRUE(Access::HandleBenchmarkClick(app, presetX, top + 112.0f)) << "the column swallows the click";
    EXPECT_EQ(Access::Benchmark(app).instanceCount, 100u);
    EXPECT_TRUE(Access::HandleBenchmarkClick(app, presetX, top + 140.0f));
    EXPECT_EQ(Access::Benchmark(app).instanceCount, 1000u);
    EXPECT_EQ(Access::BenchmarkScene(app).instances.size(), 1000u) << "a preset commits at once";
    // The gap right of a button belongs to it.
    EXPECT_TRUE(Access::HandleBenchmarkClick(app, kColumn + 43.0f * 5 + 42.0f, top + 114.0f));
    EXPECT_EQ(Access::Benchmark(app).instanceCount, 10000u);

    EXPECT_TRUE(Access::HandleBenchmarkClick(app, kColumn + 37.0f * 4 + 3.0f, top + 169.0f));
    EXPECT_EQ(Access::Benchmark(app).lod, AssetLODLevel::LOD0) << "above the level buttons' zone";
    EXPECT_TRUE(Access::HandleBenchmarkClick(app, kColumn + 37.0f * 4 + 3.0f, top + 197.0f));
    EXPECT_EQ(Access::Benchmark(app).lod, AssetLODLevel::LOD3);

    EXPECT_TRUE(Access::HandleBenchmarkClick(app, kColumn + 8.0f, top + 92.0f));
    EXPECT_TRUE(Access::BenchmarkSliderDragging(app));
    EXPECT_EQ(Access::Benchmark(app).instanceCount, 1u);

    EXPECT_TRUE(Access::HandleBenchmarkClick(app, kColumn + 10.0f, top + 281.0f));
    EXPECT_FALSE(Access::Benchmark(app).frustumCulling);
    EXPECT_TRUE(Access::HandleBenchmarkClick(app, 1440.0f - 200.0f, top + 500.0f)) << "no control, still the column";
    EXPECT_FALSE(Access::HandleBenchmarkClick(app, 1440.0f - 361.0f, top + 140.0f)) << "left of the column";
}

TEST_F(benchmark, AutoWhilePausedResumesAndRegroupsEveryTile)
{
    LoadQuad(50, AssetLODLevel::LOD3, true);
    Access::AddAdditionalViewport(app, 0);
    Access::AdditionalViewports(app)[0].groupsDirty = false;
    Access::BenchmarkGroupsDirty(app) = false;
    Access::BenchmarkPaused(app) = true;
    Access::BenchmarkPauseReason(app) = BenchmarkPauseReason::SlowFrame;
    EXPECT_TRUE(Access::HandleBenchmarkClick(app, kColumn + 3.0f, InspectorTop() + 180.0f));
    EXPECT_EQ(Access::Benchmark(app).lod, AssetLODLevel::Auto);
    EXPECT_FALSE(Access::BenchmarkPaused(app));
    EXPECT_EQ(Access::BenchmarkPauseReason(app), BenchmarkPauseReason::NotPaused);
    EXPECT_TRUE(Access::BenchmarkGroupsDirty(app));
    EXPECT_TRUE(Access::AdditionalViewports(app)[0].groupsDirty);
}

TEST_F(benchmark, TextsRefreshAtMostFourTimesASecondAndSlowFramesPauseUntilAProbe)
{
    LoadQuad(10, AssetLODLevel::LOD0, true);
    testing::internal::CaptureStdout();
    std::uint64_t ticks = 1'000'000;
    Access::AggregateSubmittedTriangles(app) = 20;
    Access::FinishMeasuredBenchmarkFrame(app, 0.0, 5.0, false, false, ticks);
    EXPECT_EQ(Access::BenchmarkHistory(app).Size(), 0u) << "the first measured frame has no interval";

    // 10 ms frames for two seconds, the visible count changing every frame.
    int refreshes = 0;
    std::string shown;
    for (int frame = 1; frame <= 200; ++frame) {
        ticks += 10;
        Access::AggregateVisibleInstances(app) = static_cast<std::uint64_t>(frame);
        Access::FinishMeasuredBenchmarkFrame(app, 10.0, 5.0, false, false, ticks);
        Access::RefreshBenchmarkStatsText(app, ticks);
        if (Access::BenchmarkStatsText(app).instances != shown) {
            shown = Access::BenchmarkStatsText(app).instances;
            ++refreshes;
        }
    }
    EXPECT_GE(refreshes, 7);
    EXPECT_LE(refreshes, 9) << "at most four refreshes a second";
    EXPECT_EQ(Access::BenchmarkStatsText(app).fps, "FPS 100  avg 100  1% 100");
    EXPECT_EQ(Access::BenchmarkStatsText(app).triangles, "20 triangles/frame");
    EXPECT_EQ(Access::BenchmarkStatsText(app).throughput, "2,000 triangles/sec (10s avg)");
    EXPECT_FALSE(Access::BenchmarkPaused(app));

    // A 250 ms frame pauses; the probe comes 5 s later and resumes when it is fast.
    ticks += 250;
    Access::FinishMeasuredBenchmarkFrame(app, 250.0, 250.0, false, false, ticks);
    EXPECT_TRUE(Access::BenchmarkPaused(app));
    EXPECT_EQ(Access::BenchmarkPauseReason(app), BenchmarkPauseReason::SlowFrame);
    EXPECT_EQ(Access::StatusText(app),
              "Benchmark workload paused after a 250.0 ms frame; retrying in 5 seconds (or lower instances/LOD)");
    EXPECT_EQ(Access::NextBenchmarkProbeTicks(app), ticks + 5000);
    Access::Update(app, ticks + 4999);
    EXPECT_FALSE(Access::BenchmarkProbeRequested(app));
    Access::Update(app, ticks + 5000);
    EXPECT_TRUE(Access::BenchmarkProbeRequested(app));
    Access::FinishMeasuredBenchmarkFrame(app, 5000.0, 20.0, false, true, ticks + 5020);
    EXPECT_FALSE(Access::BenchmarkPaused(app));
    EXPECT_FALSE(Access::BenchmarkProbeRequested(app));
    EXPECT_EQ(Access::NextBenchmarkProbeTicks(app), 0u);
    EXPECT_EQ(Access::StatusText(app), "Benchmark workload resumed after a successful 5-second probe");

    // Out of video memory pauses whatever the frame time.
    Access::FinishMeasuredBenchmarkFrame(app, 10.0, 10.0, true, false, ticks + 5030);
    EXPECT_EQ(Access::BenchmarkPauseReason(app), BenchmarkPauseReason::InsufficientVram);
    EXPECT_EQ(Access::StatusText(app),
              "Insufficient VRAM while rendering; retrying in 5 seconds (or lower instances/LOD)");

    // One sample line a second: the first frame, then 2 over the two seconds, then the probe.
    const std::string out = testing::internal::GetCapturedStdout();
    const std::regex line(R"(Benchmark sample: fps=[0-9.e+-]+ cpu_ms=[0-9.e+-]+ gpu_ms=[0-9.e+-]+ visible=\d+ culled=\d+ )"
                          R"(unavailable=\d+ tris=20 draws=\d+\n)");
    const auto count = std::distance(std::sregex_iterator(out.begin(), out.end(), line), std::sregex_iterator());
    EXPECT_EQ(count, 4) << out;
}

} // namespace
