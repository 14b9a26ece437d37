// Each of the four previews keeps its own model framed: switching the benchmark off gives the
// previews back the camera they had, and a selection that fails to load leaves the other
// tiles their models and says in its own tile why it shows nothing. Drawn on a headless
// context at 1280 x 800 and read back.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app_test_access.h"
#include "gl_fixture.h"
#include "model_fixture.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

constexpr int kWidth = 1280;
constexpr int kHeight = 800;
const fs::path kBox = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";

class previews : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
        ASSERT_TRUE(fs::is_regular_file(kBox)) << "missing sample (assimp-testmodels)";
        Access::Width(app) = kWidth;
        Access::Height(app) = kHeight;
        Access::ShowGrid(app) = false; // only the models ink the tiles
        Access::SetViewportCount(app, 4);
    }
    void TearDown() override
    {
        Access::StopModelPreloadWorkers(app);
        Access::ClearAdditionalViewportModels(app);
        Access::Model(app).Clear();
        Access::DestroyUI(app);
        GLBRenderer::ReleaseCurrentContextCache();
    }

    // Records named after their position; those listed in broken are not GLB files.
    void Catalogue(int count, std::vector<int> broken = {})
    {
        for (int i = 0; i < count; ++i) {
            AssetRecord record;
            const bool bad = std::find(broken.begin(), broken.end(), i) != broken.end();
            record.name = (bad ? "broken" : "box") + std::to_string(i);
            record.path = directory / (record.name + ".glb");
            if (bad)
                tarvik_test::WriteFile(record.path, "glTF but not really");
            else
                fs::copy_file(kBox, record.path);
            Access::Records(app).push_back(record);
        }
        Access::RebuildFilter(app, false, false);
        Access::StartModelPreloadWorkers(app);
    }
    void SelectAndLoad(int position) { tarvik_test::SelectAndLoad(app, position); }
    // The share of each tile's pixels that a model drew, 0 to 1.
    std::vector<double> TileInk()
    {
        gl.Bind();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Access::RenderPreviewTiles(app);
        glViewport(0, 0, kWidth, kHeight);
        const std::vector<tarvik_test::RGBA8> pixels = gl.ReadAll();
        std::vector<double> ink;
        for (const PreviewRect& tile : Access::ViewportTiles(app)) {
            int drawn = 0, all = 0;
            for (int y = static_cast<int>(tile.y1) + 1; y < static_cast<int>(tile.y2) - 1; ++y)
                for (int x = static_cast<int>(tile.x1) + 1; x < static_cast<int>(tile.x2) - 1; ++x) {
                    const tarvik_test::RGBA8& pixel = pixels[static_cast<std::size_t>(kHeight - 1 - y) * kWidth + x];
                    drawn += pixel.R + pixel.G + pixel.B > 0 ? 1 : 0;
                    ++all;
                }
            ink.push_back(all == 0 ? 0.0 : double(drawn) / all);
        }
        return ink;
    }

    tarvik_test::HeadlessGL gl{3, 3, kWidth, kHeight};
    tarvik_test::TempDir directory{"tarvik-asset-previews"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", directory / "data"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(previews, LeavingTheBenchmarkGivesEveryPreviewItsFramingBack)
{
    Catalogue(4);
    SelectAndLoad(0);
    ASSERT_TRUE(Access::Model(app).IsLoaded());
    ASSERT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2, 3}));

    // A camera the user made: turned and zoomed in a little.
    Access::Yaw(app) += 0.4f;
    Access::Distance(app) *= 0.9f;
    const float yaw = Access::Yaw(app);
    const float distance = Access::Distance(app);
    const std::vector<double> before = TileInk();
    ASSERT_EQ(before.size(), 4u);
    for (std::size_t tile = 0; tile < before.size(); ++tile)
        EXPECT_GT(before[tile], 0.1) << "tile " << tile << " shows its box";

    Access::SetBenchmarkEnabled(app, true);
    EXPECT_GT(Access::Distance(app), 2.0f * distance) << "the formation is framed from further away";
    Access::SetBenchmarkEnabled(app, false);

    EXPECT_FLOAT_EQ(Access::Yaw(app), yaw);
    EXPECT_FLOAT_EQ(Access::Distance(app), distance);
    const std::vector<double> after = TileInk();
    ASSERT_EQ(after.size(), 4u);
    for (std::size_t tile = 0; tile < after.size(); ++tile)
        EXPECT_NEAR(after[tile], before[tile], 0.01) << "tile " << tile << " is framed as before, not a dot";

    // A model chosen while the benchmark ran is framed when it ends.
    Access::SetBenchmarkEnabled(app, true);
    SelectAndLoad(1);
    Access::SetBenchmarkEnabled(app, false);
    for (const double ink : TileInk())
        EXPECT_GT(ink, 0.1);
}

TEST_F(previews, AFailedSelectionLeavesTheOtherPreviewsTheirModelsAndSaysWhy)
{
    Catalogue(5, {1});
    SelectAndLoad(0); // a good model first: its camera is what the failed one would inherit
    ASSERT_TRUE(Access::Model(app).IsLoaded());
    Access::Distance(app) *= 3.0f;

    SelectAndLoad(1);
    ASSERT_FALSE(Access::Model(app).IsLoaded());
    ASSERT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{2, 3, 4}));
    const std::vector<double> ink = TileInk();
    ASSERT_EQ(ink.size(), 4u);
    EXPECT_EQ(ink[0], 0.0) << "the failed model draws nothing";
    for (std::size_t tile = 1; tile < ink.size(); ++tile)
        EXPECT_GT(ink[tile], 0.1) << "tile " << tile << " still shows its own box, framed";

    // The failed tile says which model and why, inside itself; the others carry no such text.
    const std::string* reason = Access::ModelFailure(app, Access::Records(app)[1].path);
    ASSERT_NE(reason, nullptr);
    ASSERT_TRUE(Access::InitUI(app, Access::FindFontPath(app)));
    tarvik::mesh_splitter::MeshSplitterUI::FrameLog frame;
    Access::UIMutable(app).pFrameLog = &frame;
    gl.Bind();
    Access::RenderUI(app);
    Access::UIMutable(app).pFrameLog = nullptr;
    const std::vector<PreviewRect> tiles = Access::ViewportTiles(app);
    const auto within = [](const tarvik::mesh_splitter::UiRect& box, const PreviewRect& tile) {
        return box.x1 >= tile.x1 && box.x2 <= tile.x2 && box.y1 >= tile.y1 && box.y2 <= tile.y2;
    };
    int saying = 0;
    for (const auto& text : frame.texts) {
        // The reason also shows on the card and in the inspector; here only the tiles count.
        if ((text.text == "Could not load broken1" || text.text == *reason) && within(text.box, tiles[0]))
            ++saying;
        for (std::size_t other = 1; other < tiles.size(); ++other)
            EXPECT_FALSE(within(text.box, tiles[other])) << text.text << " in tile " << other;
    }
    EXPECT_EQ(saying, 2) << "the model's name and the reason";
}

} // namespace
