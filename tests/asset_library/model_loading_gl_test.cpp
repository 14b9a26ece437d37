// Loading the selected model on the GL thread after its pre-load, on a headless context.
#include <gtest/gtest.h>

#include <filesystem>

#include "gl_fixture.h"
#include "model_fixture.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

using tarvik_test::kEngineGLB;
using tarvik_test::SelectAndWaitForPreload;

TEST(model_loading, FailedPreloadIsReportedWithoutReadingTheFileAgain)
{
    tarvik_test::SandboxedModelApp sandbox;
    ASSERT_TRUE(sandbox.gl.Ok()) << sandbox.gl.ErrorText();
    const tarvik_test::TempDir& directory = sandbox.directory;
    AssetLibraryApp& app = sandbox.app;
    const fs::path broken = directory / "broken.glb";
    tarvik_test::WriteFile(broken, "glTF but not really");
    SelectAndWaitForPreload(app, broken);

    // Were the file read again it would now load.
    fs::copy_file(kEngineGLB, broken, fs::copy_options::overwrite_existing);
    Access::LoadSelectedModel(app);
    EXPECT_FALSE(Access::Model(app).IsLoaded());
    EXPECT_EQ(Access::StatusText(app).rfind("Load failed: broken.glb (", 0), 0u) << Access::StatusText(app);
    EXPECT_EQ(Access::StatusText(app).back(), ')');
    EXPECT_TRUE(Access::SourceGeometry(app).empty());
}

TEST(model_loading, PreloadedModelIsAdoptedFramedAndCounted)
{
    tarvik_test::SandboxedModelApp sandbox;
    ASSERT_TRUE(sandbox.gl.Ok()) << sandbox.gl.ErrorText();
    const tarvik_test::TempDir& directory = sandbox.directory;
    AssetLibraryApp& app = sandbox.app;
    SelectAndWaitForPreload(app, kEngineGLB);
    Access::Yaw(app) = 2.0f;
    Access::LoadSelectedModel(app);

    GLBImporter& model = Access::Model(app);
    ASSERT_TRUE(model.IsLoaded());
    EXPECT_EQ(Access::StatusText(app), "Loaded 2CylinderEngine (generating LOD cache)");
    EXPECT_GT(Access::Records(app)[0].stats.triangles, 0u);
    EXPECT_EQ(Access::SourceGeometry(app).size(), model.GetPrimitives().size());
    EXPECT_TRUE(Access::CompareModel(app).IsLoaded());
    EXPECT_FLOAT_EQ(Access::Yaw(app), 0.55f);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(Access::Target(app)[axis], (model.BoundsMin[axis] + model.BoundsMax[axis]) * 0.5f);
    EXPECT_GT(Access::Distance(app), Access::ModelExtent(app) * 0.5f);
    EXPECT_EQ(Access::ActiveLOD(app), AssetLODLevel::LOD0);
    EXPECT_EQ(Access::LODGenerationRequests(app), 1u);
}

} // namespace
