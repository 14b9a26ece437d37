// The benchmark formation drawn for real: 1,000 textured boxes land where the formation
// puts them with one instanced draw per primitive and level, and an additional tile keeps
// its formation when the primary tile is zoomed out.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cmath>
#include <filesystem>

#include "app_test_access.h"
#include "gl_fixture.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
using tarvik::mesh_splitter::UiRect;

const std::string kBoxTextured = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";
constexpr int kSize = 256;

class benchmark_render : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
        ASSERT_TRUE(std::filesystem::is_regular_file(kBoxTextured)) << "missing sample (assimp-testmodels)";
        Access::Width(app) = 1440;
        Access::Height(app) = 900;
        ASSERT_TRUE(Access::Model(app).LoadFile(kBoxTextured)) << Access::Model(app).GetLastError();
        // The CPU copy a model load keeps: the benchmark counts level 0's cost from it.
        Access::SourceGeometry(app) = Access::Model(app).GetPrimitives();
        AssetBenchmarkSettings& settings = Access::Benchmark(app);
        settings.instanceCount = 1000;
        settings.lod = AssetLODLevel::LOD0;
        settings.frustumCulling = false;
        settings.autoRotate = false;
        Access::SetBenchmarkEnabled(app, true);
    }
    // The renderer's cache outlives the context: the next case's context would get this
    // one's buffer names and draw nothing.
    void TearDown() override
    {
        Access::SetBenchmarkEnabled(app, false);
        GLBRenderer::ReleaseCurrentContextCache();
    }

    static void Clear()
    {
        glViewport(0, 0, kSize, kSize);
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthMask(GL_TRUE);
    }
    bool Drawn(int x, int y) const
    {
        const auto pixel = gl.ReadPixel(x, y);
        return pixel.R + pixel.G + pixel.B > 0;
    }

    tarvik_test::HeadlessGL gl{3, 3, kSize, kSize};
    tarvik_test::TempDir directory{"tarvik-asset-benchmark-render"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(benchmark_render, ThousandBoxesLandWhereTheFormationPutsThem)
{
    const BenchmarkSceneData& scene = Access::BenchmarkScene(app);
    ASSERT_EQ(scene.instances.size(), 1000u);
    Clear();
    GLuint query = 0;
    glGenQueries(1, &query);
    glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    Access::RenderBenchmarkModel(app, UiRect{0.0f, 0.0f, float(kSize), float(kSize)});
    glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    glDeleteQueries(1, &query);

    const auto counters = Access::Counters(app);
    EXPECT_EQ(counters.visible, 1000u);
    EXPECT_EQ(counters.triangles, 12u * 1000u);
    EXPECT_EQ(Access::BenchmarkPrimitiveDraws(app)[0], 1u);
    EXPECT_EQ(counters.draws, 1u) << "one instanced draw for the box's one primitive at one level";
    EXPECT_EQ(primitives, 12u * 1000u) << "every instance reached the GPU";

    // Each instance's centre, projected with the benchmark camera, is covered by a box.
    float eye[3];
    tarvik::asset_library_app::OrbitEye(eye, Access::Target(app), Access::Distance(app), Access::Yaw(app),
                                        Access::Pitch(app));
    float view[16], projection[16], viewProjection[16];
    tarvik::asset_library_app::LookAt(view, eye, Access::Target(app));
    const float r = std::max(0.1f, scene.formationRadius + scene.modelBounds.radius);
    tarvik::asset_library_app::PerspectiveProjection(projection, 1.0f, std::max(0.01f, 0.001f * r),
                                                     std::max(Access::Distance(app) + 2.0f * r, 8.0f * r));
    tarvik::asset_library_app::Multiply(viewProjection, projection, view);
    int covered = 0;
    for (const BenchmarkInstance& instance : scene.instances) {
        const float* p = instance.position.data();
        const float* m = viewProjection;
        const float cx = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
        const float cy = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
        const float cw = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
        const int x = static_cast<int>((cx / cw * 0.5f + 0.5f) * kSize);
        const int y = static_cast<int>((cy / cw * 0.5f + 0.5f) * kSize);
        ASSERT_TRUE(x >= 0 && x < kSize && y >= 0 && y < kSize) << "framed: " << x << "," << y;
        covered += Drawn(x, y) ? 1 : 0;
    }
    EXPECT_EQ(covered, 1000);
    // The framing leaves the corners, outside the sphere's outline, empty.
    EXPECT_FALSE(Drawn(2, 2));
    EXPECT_FALSE(Drawn(kSize - 3, kSize - 3));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

// The tiles follow the primary tile's zoom; their far plane must follow too, or zooming out
// past about twice the fitted distance clips their whole formation away.
TEST_F(benchmark_render, AdditionalTileKeepsItsFormationWhenZoomedOut)
{
    AssetLibraryApp::AdditionalViewportModel entry;
    entry.model = std::make_unique<GLBImporter>();
    ASSERT_TRUE(entry.model->LoadFile(kBoxTextured));
    entry.lodAvailable[0] = true;
    Access::Benchmark(app).frustumCulling = true;
    Access::Distance(app) *= 4.0f;
    Clear();
    Access::RenderAdditionalViewportBenchmark(app, entry, UiRect{0.0f, 0.0f, float(kSize), float(kSize)});
    EXPECT_EQ(entry.visibleInstances, 1000u);
    int drawn = 0;
    for (const auto& pixel : gl.ReadAll())
        drawn += pixel.R + pixel.G + pixel.B > 0 ? 1 : 0;
    EXPECT_GT(drawn, 500) << "a quarter-size formation still shows";
    entry.model->Clear();
}

} // namespace
