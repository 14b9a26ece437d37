// The primary model's level of detail: the automatic choice with its hysteresis, cached
// levels from the real generator, fallbacks, and a generation that keeps failing.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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
using tarvik_test::UpdateUntilStatus;

// Sets the model's extent so that it projects the given number of pixels.
void Project(AssetLibraryApp& app, float pixels)
{
    // With distance and extent both 1, the projection gives the pixels covered by one unit of
    // extent. Dividing the wanted size by it gives the extent to set: if one unit covered 500 px,
    // 200 px would need 0.4. This holds only while the projected size grows in proportion to the
    // extent.
    Access::Distance(app) = 1.0f;
    Access::ModelExtent(app) = 1.0f;
    const float perUnit = Access::ProjectedModelPixels(app);
    Access::ModelExtent(app) = pixels / perUnit;
}

TEST(lod_state, AutomaticLevelFollowsProjectedSizeWithHysteresis)
{
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    std::vector<GLBPrimitive> none(1);
    none[0].Vertices.resize(3);
    none[0].Indices = {0, 1, 2};
    Access::Model(app).SetBorrowedGeometry(none);

    // 200 px lies well inside LOD1's range, so the first choice is clear of both borders tested
    // below.
    Project(app, 200.0f);
    Access::ApplySelectedLOD(app);
    EXPECT_EQ(Access::PreviousAutoLOD(app), AssetLODLevel::LOD1);

    struct Case
    {
        float pixels;
        AssetLODLevel expected;
    };
    // These pairs straddle the borders for leaving LOD1: it gives way to LOD0 between 335 and 337
    // px and to LOD2 between 133 and 131 px.
    for (const Case& c : {Case{337.0f, AssetLODLevel::LOD0}, Case{335.0f, AssetLODLevel::LOD1},
                          Case{133.0f, AssetLODLevel::LOD1}, Case{131.0f, AssetLODLevel::LOD2}}) {
        // The choice depends on the previous level, so each case starts again from LOD1. Otherwise
        // the LOD0 chosen at 337 px would carry over into the 335 px case.
        Access::PreviousAutoLOD(app) = AssetLODLevel::LOD1;
        Project(app, c.pixels);
        Access::ApplySelectedLOD(app);
        EXPECT_EQ(Access::PreviousAutoLOD(app), c.expected) << c.pixels;
    }

    // 400 -> 2 px at once: two levels per update until the last.
    Access::PreviousAutoLOD(app) = AssetLODLevel::LOD0;
    Project(app, 400.0f);
    Access::UpdateAutoLOD(app);
    EXPECT_EQ(Access::PreviousAutoLOD(app), AssetLODLevel::LOD0);
    Project(app, 2.0f);
    // The fourth entry repeats LOD6: a further update at 2 px has to stay on the last level.
    for (AssetLODLevel expected : {AssetLODLevel::LOD2, AssetLODLevel::LOD4, AssetLODLevel::LOD6,
                                   AssetLODLevel::LOD6}) {
        Access::UpdateAutoLOD(app);
        EXPECT_EQ(Access::PreviousAutoLOD(app), expected);
    }
    // The vector none is declared after app and is therefore destroyed first. Setting empty
    // geometry leaves the model nothing that could refer to it.
    Access::Model(app).SetBorrowedGeometry({});
}

// Counts index triples of whatever geometry the model holds now, so results taken before and after
// a level change can be compared. A primitive without indices adds nothing.
std::uint64_t Triangles(const GLBImporter& model)
{
    std::uint64_t total = 0;
    for (const GLBPrimitive& primitive : model.GetPrimitives())
        total += primitive.Indices.size() / 3;
    return total;
}

TEST(lod_state, ChosenLevelWaitsForItsCacheThenAppliesAndMismatchFallsBack)
{
    tarvik_test::SandboxedModelApp sandbox;
    ASSERT_TRUE(sandbox.gl.Ok()) << sandbox.gl.ErrorText();
    const tarvik_test::TempDir& directory = sandbox.directory;
    AssetLibraryApp& app = sandbox.app;
    SelectAndWaitForPreload(app, kEngineGLB);
    Access::LoadSelectedModel(app);
    ASSERT_TRUE(Access::Model(app).IsLoaded());
    // Taken while the full model is installed; once LOD3 applies, the same call counts the reduced
    // geometry.
    const std::uint64_t full = Triangles(Access::Model(app));

    // No cache exists yet, so the request starts a generation and LOD0 stays active. The key is
    // not applied again: the updates run by UpdateUntilStatus bring LOD3 in once the cache is
    // ready.
    Access::ApplyLODKey(app, AssetLODLevel::LOD3);
    EXPECT_EQ(Access::ActiveLOD(app), AssetLODLevel::LOD0);
    EXPECT_TRUE(Access::Records(app)[0].lod.generating);
    ASSERT_TRUE(UpdateUntilStatus(app, "LOD cache ready: 2CylinderEngine (")) << Access::StatusText(app);
    EXPECT_TRUE(Access::HasLODManifest(app));
    EXPECT_EQ(Access::ActiveLOD(app), AssetLODLevel::LOD3);
    EXPECT_LT(Triangles(Access::Model(app)), full);
    EXPECT_TRUE(fs::exists(directory / "cache/tarvik/assets/lod"));

    // A model whose primitives no longer match the cache shows full detail.
    Access::SourceGeometry(app).pop_back();
    // LOD3 is active at this point, so ending at LOD0 shows a real fallback and not a level that
    // was simply left in place.
    Access::ApplyLODKey(app, AssetLODLevel::LOD2);
    EXPECT_EQ(Access::ActiveLOD(app), AssetLODLevel::LOD0);
    EXPECT_EQ(Access::Model(app).GetPrimitives().size(), Access::SourceGeometry(app).size());
}

TEST(lod_state, FailedGenerationIsNotRequestedAgainAutomatically)
{
    tarvik_test::SandboxedModelApp sandbox;
    ASSERT_TRUE(sandbox.gl.Ok()) << sandbox.gl.ErrorText();
    const tarvik_test::TempDir& directory = sandbox.directory;
    AssetLibraryApp& app = sandbox.app;
    // The cache root's path is taken by a plain file: every generation fails, even as root.
    fs::create_directories(directory / "cache/tarvik/assets");
    // This has to be in place before the model is loaded, because loading already makes the first
    // generation request.
    tarvik_test::WriteFile(directory / "cache/tarvik/assets/lod", "not a directory");

    SelectAndWaitForPreload(app, kEngineGLB);
    Access::LoadSelectedModel(app);
    ASSERT_TRUE(Access::Model(app).IsLoaded());
    ASSERT_EQ(Access::LODGenerationRequests(app), 1u);
    ASSERT_TRUE(UpdateUntilStatus(app, "LOD generation failed for 2CylinderEngine: ")) << Access::StatusText(app);

    // Far away the automatic level is above LOD0, which has no cache.
    Access::Distance(app) *= 8.0f;
    app.Update(5000);
    // Taken after one update at the new distance. The next hundred, at times 6000 to 7584, must
    // leave the vertex storage at this address; a replaced primitive list would normally move it.
    const GLBVertex* vertices = Access::Model(app).GetPrimitives().front().Vertices.data();
    for (std::uint64_t i = 0; i < 100; ++i)
        app.Update(6000 + i * 16);
    // The automatic choice moves on while the displayed level stays at LOD0, so the two have to be
    // checked separately.
    EXPECT_NE(Access::PreviousAutoLOD(app), AssetLODLevel::LOD0);
    EXPECT_EQ(Access::ActiveLOD(app), AssetLODLevel::LOD0);
    EXPECT_EQ(Access::LODGenerationRequests(app), 1u);
    EXPECT_EQ(Access::Model(app).GetPrimitives().front().Vertices.data(), vertices); // not re-uploaded

    Access::RequestSelectedLOD(app, false); // the Generate button
    // An earlier failure holds back automatic requests only; an explicit one still raises the
    // count from 1 to 2.
    EXPECT_EQ(Access::LODGenerationRequests(app), 2u);
}

} // namespace
