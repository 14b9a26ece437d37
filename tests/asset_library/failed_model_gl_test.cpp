// Models that cannot be shown: an unsupported container and non-finite vertices give a
// failed card and an inspector that names the failure, and the next good model shows only
// its own figures.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <limits>
#include <thread>

#include "asset_library_ui_format.h"
#include "glb_builder.h"
#include "model_fixture.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

// Builds small GLB files in memory, writes them into a sandbox and runs them through the app's
// thumbnail, load and inspector steps on a live GL context. The fixture turns each file into a
// catalogue record, and its place in the order of adding is the number used later to select it.
// Two files load and two fail. The thumbnail pass comes first and records the failures, then each
// bad file is loaded right after a good one, so that figures left over from the good one would
// show. Text is checked as strings first and then as textures cached by a drawn frame.
std::string VersionOneGLB()
{
    tarvik_test::GLTFBuilder builder;
    builder.AddMesh(nlohmann::json::array({builder.TrianglePrimitive()}));
    builder.SetScene({builder.AddNode({{"mesh", 0}})});
    tarvik_test::GLBOptions options;
    options.Header.Version = 1;
    return builder.Build(options);
}

// The three vertices are (0, 0, 0), (infinity, 0, 0) and (0, NaN, 0), so both kinds of non-finite
// value occur. Container, accessor and indices go through the same builder as a good file, which
// leaves the coordinates as the reason to refuse it.
std::string NonFiniteGLB()
{
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    tarvik_test::GLTFBuilder builder;
    const nlohmann::json primitive = {
        {"attributes", {{"POSITION", builder.AddFloats({0, 0, 0, kInf, 0, 0, 0, kNaN, 0}, "VEC3")}}},
        {"indices", builder.AddIndices({0, 1, 2}, 5123)}};
    builder.AddMesh(nlohmann::json::array({primitive}));
    builder.SetScene({builder.AddNode({{"mesh", 0}})});
    return builder.Build();
}

class failed_model : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so nothing below runs without a
        // GL context.
        ASSERT_TRUE(sandbox.gl.Ok()) << sandbox.gl.ErrorText();
        // 800 high: at 720 the inspector has no room for the geometry figures above the
        // viewport controls, and leaves them out.
        Access::Width(app) = 1280;
        Access::Height(app) = 800;
    }
    // Runs before the fixture's members are destroyed, so the UI, thumbnail textures and renderer
    // cache are released while the sandbox that holds the context still exists.
    void TearDown() override
    {
        Access::DestroyUI(app);
        Access::DeleteThumbnailTextures(app);
        GLBRenderer::ReleaseCurrentContextCache();
    }

    // Appends without rebuilding the filter, so the caller must call RebuildFilter before the
    // record can be selected. The thumbnail path is only assigned here; no image is written, so a
    // file found there later was made by the app.
    void Add(const std::string& name, const std::string& bytes)
    {
        const fs::path path = sandbox.directory / (name + ".glb");
        tarvik_test::WriteFile(path, bytes);
        tarvik::asset_library::AssetRecord record;
        record.path = path;
        record.name = name;
        record.thumbnailPath = sandbox.directory / ("thumbnails/" + name + ".png");
        Access::Records(app).push_back(record);
    }
    void SelectAndLoad(int position) { tarvik_test::SelectAndLoad(app, position); }

    tarvik_test::SandboxedModelApp sandbox;
    // Bound to a member of sandbox, so it must stay declared after it: members are initialised in
    // declaration order.
    AssetLibraryApp& app = sandbox.app;
};

TEST_F(failed_model, FailedCardsAndInspectorNameTheFailureAndTheNextModelShowsItsOwnFigures)
{
    Add("grid8", tarvik_test::BuildGridGLB(2, 2));
    Add("version1", VersionOneGLB());
    Add("nonfinite", NonFiniteGLB());
    Add("grid6", tarvik_test::BuildGridGLB(3, 1));
    Access::RebuildFilter(app, false, false);
    Access::StartModelPreloadWorkers(app);
    // With all four records listed, filtered position and record index are the same number. The
    // cases below use one value for both.
    ASSERT_EQ(Access::FilteredIndices(app).size(), 4u);

    // Thumbnails, rendered on this thread one start per 250 ms.
    for (std::uint64_t now = 1000; now <= 2000; now += 250)
        Access::ThumbnailStep(app, true, now);
    // A reference into the app's own vector, valid because no record is added from here on.
    const auto& records = Access::Records(app);
    // The steps at 1000, 1250, 1500, 1750 and 2000 ms give five chances to start, one more than
    // the four records need.
    EXPECT_EQ(Access::ModelFailure(app, records[0].path), nullptr);
    EXPECT_EQ(Access::ModelFailure(app, records[3].path), nullptr);
    EXPECT_TRUE(fs::is_regular_file(records[0].thumbnailPath));

    struct Case
    {
        int position;
        const char* reasonPart; // empty: any reason the importer gives
    };
    for (const Case& c : {Case{1, ""}, Case{2, "not finite"}}) {
        const auto& record = records[static_cast<std::size_t>(c.position)];
        SCOPED_TRACE(record.name);
        EXPECT_FALSE(fs::exists(record.thumbnailPath));
        const std::string* thumbnailFailure = Access::ModelFailure(app, record.path);
        // Fatal, because the next lines dereference the pointer.
        ASSERT_NE(thumbnailFailure, nullptr) << "the card shows the failure, not \"rendering\"";
        EXPECT_FALSE(thumbnailFailure->empty());
        EXPECT_NE(thumbnailFailure->find(c.reasonPart), std::string::npos) << *thumbnailFailure;

        // A good model first, so that its figures are there to linger.
        SelectAndLoad(0);
        ASSERT_TRUE(Access::Model(app).IsLoaded());
        // A grid of 2 by 2 cells with two triangles each gives 8.
        EXPECT_EQ(Access::InspectorFigures(app).sourceTriangles, "Source file 8 triangles");

        SelectAndLoad(c.position);
        EXPECT_FALSE(Access::Model(app).IsLoaded());
        EXPECT_TRUE(Access::StatusText(app).starts_with("Load failed: " + record.path.filename().string()))
            << Access::StatusText(app);
        // Looked up again, so that this is the reason held after the load and not the one left by
        // the thumbnail pass.
        const std::string* loadFailure = Access::ModelFailure(app, record.path);
        ASSERT_NE(loadFailure, nullptr);
        EXPECT_NE(loadFailure->find(c.reasonPart), std::string::npos) << *loadFailure;
        const auto figures = Access::InspectorFigures(app);
        // The inspector must repeat the stored reason word for word, while every figure below
        // stays blank.
        EXPECT_EQ(figures.notLoaded, *loadFailure);
        EXPECT_EQ(figures.lodTriangles, "");
        EXPECT_EQ(figures.reduction, "");
        EXPECT_EQ(figures.vertices, "");
        EXPECT_EQ(figures.sourceTriangles, "");
        EXPECT_EQ(figures.drawnTriangles, "");
    }

    // What the interface draws for the failed selection: the failed cards and "Not loaded".
    const std::string font = Access::FindFontPath(app);
    ASSERT_TRUE(Access::InitUI(app, font)) << font;
    Access::RenderUI(app);
    const auto& ui = Access::UI(app);
    EXPECT_NE(ui.CachedTextTexture("failed", 11), 0u);
    EXPECT_NE(ui.CachedTextTexture("Not loaded", 14), 0u);
    EXPECT_EQ(ui.CachedTextTexture("Source file 8 triangles", 13), 0u) << "no figures of the earlier model";

    // The good model after the failed one: its own figures, each saying what it counts.
    SelectAndLoad(3);
    ASSERT_TRUE(Access::Model(app).IsLoaded());
    const auto figures = Access::InspectorFigures(app);
    EXPECT_EQ(figures.notLoaded, "");
    // 3 by 1 cells with two triangles each give 6, a count that cannot be confused with the 8 of
    // the first grid.
    EXPECT_EQ(figures.sourceTriangles, "Source file 6 triangles");
    EXPECT_EQ(figures.drawnTriangles, "Drawn 6 triangles");
    // Add leaves stats at its default, so the expected count is read from the record after the
    // load.
    EXPECT_EQ(figures.vertices, tarvik::asset_library_app::FormatCount(records[3].stats.vertices) + " vertices");
    EXPECT_TRUE(figures.lodTriangles.starts_with("LOD0 ")) << figures.lodTriangles;
    EXPECT_TRUE(figures.lodTriangles.ends_with(" triangles")) << figures.lodTriangles;
    // The spaces around the digit make this match a whole count of 8 and not an 8 inside a longer
    // number.
    EXPECT_EQ(figures.lodTriangles.find(" 8 "), std::string::npos) << figures.lodTriangles;
    // A second frame is needed: the new strings get their textures when they are drawn, not when
    // the model loads.
    Access::RenderUI(app);
    EXPECT_NE(ui.CachedTextTexture("Source file 6 triangles", 13), 0u);
    EXPECT_NE(ui.CachedTextTexture("Drawn 6 triangles", 13), 0u);
}

} // namespace
