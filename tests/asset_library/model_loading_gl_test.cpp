// Loading the selected model on the GL thread after its pre-load, on a headless context.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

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

// The pre-load runs on a file of plain text, so the only outcome it can store is an error, and the
// load step has to report that stored error.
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
    // Searching backwards from position 0 can match only at the very start, so this checks a
    // prefix. The reason between the parentheses is left open, and the next check only wants it
    // closed.
    EXPECT_EQ(Access::StatusText(app).rfind("Load failed: broken.glb (", 0), 0u) << Access::StatusText(app);
    EXPECT_EQ(Access::StatusText(app).back(), ')');
    EXPECT_TRUE(Access::SourceGeometry(app).empty());
}

TEST(model_loading, PreloadedModelIsAdoptedFramedAndCounted)
{
    tarvik_test::SandboxedModelApp sandbox;
    ASSERT_TRUE(sandbox.gl.Ok()) << sandbox.gl.ErrorText();
    AssetLibraryApp& app = sandbox.app;
    SelectAndWaitForPreload(app, kEngineGLB);
    // Set away from the framing's own 0.55, so that the yaw check below shows that loading resets
    // the camera.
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
    // At half the extent or less the camera could sit inside the model.
    EXPECT_GT(Access::Distance(app), Access::ModelExtent(app) * 0.5f);
    EXPECT_EQ(Access::ActiveLOD(app), AssetLODLevel::LOD0);
    // Loading also fills the compare model, yet LOD generation must be asked for exactly once.
    EXPECT_EQ(Access::LODGenerationRequests(app), 1u);
}

// A model that is a single point, or whose bounds reach float's limits or infinity (a broken
// file), is framed with a finite camera that sees it.
TEST(model_loading, ZeroSizeAndHugeBoundsAreFramed)
{
    tarvik_test::HeadlessGL gl(3, 3, 32, 32);
    ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
    constexpr float kMax = std::numeric_limits<float>::max();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* name;
        float low;
        float high;
    };
    // Plain float arithmetic breaks on the last two cases. From -kMax to kMax the size, high -
    // low, overflows to infinity, and with infinite bounds the centre, (low + high) / 2, is -inf +
    // inf, which is NaN.
    for (const Case& c : {Case{"point", 3.0f, 3.0f}, Case{"1e30", -1e30f, 1e30f}, Case{"float limits", -kMax, kMax},
                          Case{"infinite", -kInf, kInf}}) {
        SCOPED_TRACE(c.name);
        AssetLibraryApp app({}, {}, {}, std::nullopt);
        std::vector<GLBPrimitive> geometry(1);
        // The three corners together touch low and high on every axis, so the bounds are exactly
        // the case's values. For "point" all three fall on (3, 3, 3).
        geometry[0].Vertices = {GLBVertex{c.low, c.low, c.low}, GLBVertex{c.high, c.low, c.high},
                                GLBVertex{c.high, c.high, c.low}};
        geometry[0].Indices = {0, 1, 2};
        Access::Model(app).SetBorrowedGeometry(geometry);
        Access::FrameModel(app);

        const float extent = Access::ModelExtent(app);
        const float distance = Access::Distance(app);
        // The floor of 0.1 keeps the point case meaningful: the limits below scale with the
        // extent, and an extent of 0 would let a distance of 0 pass. These are assertions because
        // a NaN or infinity here would make the later comparisons worthless.
        ASSERT_TRUE(std::isfinite(extent) && extent >= 0.1f) << extent;
        ASSERT_TRUE(std::isfinite(distance)) << distance;
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_TRUE(std::isfinite(Access::Target(app)[axis]));
        // Beyond the nearest the wheel allows and within the farthest.
        EXPECT_GE(distance, 0.12f * extent);
        EXPECT_LE(distance, 50.0f * extent);
        const float pixels = Access::ProjectedModelPixels(app);
        EXPECT_TRUE(std::isfinite(pixels) && pixels > 0.0f) << pixels;
        // geometry is declared after app and so is destroyed before it. The model is given an
        // empty set first, so that it does not outlive the vertices it was lent.
        Access::Model(app).SetBorrowedGeometry({});
    }
    // The point lies at the centre of the view.
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    std::vector<GLBPrimitive> point(1);
    // A different value on each axis, so that a centre with swapped axes would not pass.
    point[0].Vertices = {GLBVertex{3, 4, 5}, GLBVertex{3, 4, 5}, GLBVertex{3, 4, 5}};
    point[0].Indices = {0, 1, 2};
    Access::Model(app).SetBorrowedGeometry(point);
    Access::FrameModel(app);
    EXPECT_FLOAT_EQ(Access::Target(app)[0], 3.0f);
    EXPECT_FLOAT_EQ(Access::Target(app)[1], 4.0f);
    EXPECT_FLOAT_EQ(Access::Target(app)[2], 5.0f);
    Access::Model(app).SetBorrowedGeometry({});
}

} // namespace
