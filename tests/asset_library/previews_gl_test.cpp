// Each of the four previews keeps its own model framed: switching the benchmark off gives the
// previews back the camera they had, a model that fails to load says in its own tile why it
// shows nothing while the other tiles keep their models, and a saved camera goes back only on
// the model it was saved with. Drawn on a headless context at 1280 x 800 and read back.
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

// The box's file cut short after its header and part of its JSON.
std::string TruncatedBox()
{
    return tarvik_test::ReadFile(kBox).substr(0, 900);
}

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

    // Records named after their position; those listed in broken are GLB files cut short.
    void Catalogue(int count, std::vector<int> broken = {})
    {
        for (int i = 0; i < count; ++i) {
            AssetRecord record;
            const bool bad = std::find(broken.begin(), broken.end(), i) != broken.end();
            record.name = (bad ? "broken" : "box") + std::to_string(i);
            record.path = directory / (record.name + ".glb");
            if (bad)
                tarvik_test::WriteFile(record.path, TruncatedBox());
            else
                fs::copy_file(kBox, record.path);
            Access::Records(app).push_back(record);
        }
        Access::RebuildFilter(app, false, false);
        Access::StartModelPreloadWorkers(app);
    }
    void SelectAndLoad(int position) { tarvik_test::SelectAndLoad(app, position); }
    // The share of each tile's pixels that a model drew, 0 to 1.
    std::vector<double> TileInk() { return TileInk(app); }
    std::vector<double> TileInk(AssetLibraryApp& shown)
    {
        gl.Bind();
        glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        Access::RenderPreviewTiles(shown);
        glViewport(0, 0, kWidth, kHeight);
        const std::vector<tarvik_test::RGBA8> pixels = gl.ReadAll();
        std::vector<double> ink;
        for (const PreviewRect& tile : Access::ViewportTiles(shown)) {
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
    // The texts one interface frame queues.
    std::vector<tarvik::mesh_splitter::MeshSplitterUI::QueuedText> FrameTexts()
    {
        if (!uiReady)
            uiReady = Access::InitUI(app, Access::FindFontPath(app));
        EXPECT_TRUE(uiReady) << "no interface font";
        tarvik::mesh_splitter::MeshSplitterUI::FrameLog frame;
        Access::UIMutable(app).pFrameLog = &frame;
        gl.Bind();
        Access::RenderUI(app);
        Access::UIMutable(app).pFrameLog = nullptr;
        return frame.texts;
    }

    tarvik_test::HeadlessGL gl{3, 3, kWidth, kHeight};
    tarvik_test::TempDir directory{"tarvik-asset-previews"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", directory / "data"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
    bool uiReady = false;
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

// 2 x 2 tiles with a GLB cut short in tile 2, and 4 x 4 tiles whose narrow tile 2 has no room
// for the name beside the lead nor for the whole reason: the tile says which model and why,
// each line inside the tile, a cut one marked with "...".
TEST_F(previews, AFailedTileSaysWhyInsideItself)
{
    Catalogue(4, {1});
    const struct
    {
        const char* name;
        std::uint32_t tiles;
        bool cut; // the name goes on a line of its own and the reason loses its end to "..."
    } cases[] = {
        {"2 x 2", 4, false},
        {"4 x 4", 16, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Access::SetViewportCount(app, c.tiles);
        // Loaded by the update, as the program does: the group arrives without input, so
        // the update asks for the frame that shows it.
        tarvik_test::SelectAndWaitForGroup(app, 0);
        ASSERT_FALSE(HasFatalFailure());
        Access::MarkOverlaysPresented(app);
        EXPECT_TRUE(app.Update(1000)) << "the loaded group asks for a frame";
        ASSERT_FALSE(Access::ModelLoadingRequested(app));
        ASSERT_TRUE(Access::Model(app).IsLoaded());
        ASSERT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2, 3}))
            << "the failed model keeps its tile";
        const std::string reason = Access::AdditionalViewports(app)[0].failure;
        EXPECT_NE(reason.find("GLB"), std::string::npos) << reason;
        EXPECT_EQ(Access::StatusText(app).find("broken1"), std::string::npos)
            << "the status still tells of the selected model: " << Access::StatusText(app);

        const std::vector<double> ink = TileInk();
        ASSERT_EQ(ink.size(), c.tiles);
        EXPECT_EQ(ink[1], 0.0) << "the failed model draws nothing";
        EXPECT_GT(ink[0], 0.02);
        EXPECT_GT(ink[2], 0.02);
        EXPECT_GT(ink[3], 0.02);

        const std::vector<PreviewRect> tiles = Access::ViewportTiles(app);
        const auto overlaps = [](const tarvik::mesh_splitter::UiRect& box, const PreviewRect& tile) {
            return box.x1 < tile.x2 && box.x2 > tile.x1 && box.y1 < tile.y2 && box.y2 > tile.y1;
        };
        std::vector<std::string> said;
        std::string all;
        for (const auto& text : FrameTexts()) {
            if (!overlaps(text.box, tiles[1]))
                continue;
            EXPECT_TRUE(text.box.x1 >= tiles[1].x1 && text.box.x2 <= tiles[1].x2 && text.box.y1 >= tiles[1].y1 &&
                        text.box.y2 <= tiles[1].y2)
                << text.text << " crosses the tile's border";
            said.push_back(text.text);
            all += " [" + text.text + "]";
        }
        const auto says = [&](const std::string& line) { return std::find(said.begin(), said.end(), line) != said.end(); };
        if (!c.cut) {
            EXPECT_TRUE(says("Could not load broken1")) << "the tile says" << all;
            EXPECT_TRUE(says(reason)) << "the tile says" << all;
        } else {
            // The name on a line of its own, the reason cut: it starts as the reason and ends
            // in the mark.
            EXPECT_TRUE(says("Could not load") && says("broken1")) << "the tile says" << all;
            EXPECT_TRUE(std::any_of(said.begin(), said.end(), [&](const std::string& text) {
                return text.size() > 6 && text.ends_with("...") && reason.starts_with(text.substr(0, text.size() - 3));
            })) << reason << "; the tile says" << all;
        }
    }
}

// A restart on a saved session. The saved model gone (deleted, moved or renamed): the first
// model is framed as Frame frames it, and so are the other tiles, and that view is what the
// next quit saves. The saved model there: its saved view comes back. Either way the rail's
// offset (kept within the rail) and the LOD choice come back as saved.
TEST_F(previews, ASavedCameraGoesBackOnlyOnItsOwnModel)
{
    const fs::path models = directory / "models";
    fs::create_directories(models);
    fs::copy_file(tarvik_test::kEngineGLB, models / "2CylinderEngine.glb");
    // More models than the rail shows at once, so that it scrolls.
    for (int copy = 1; copy <= 11; ++copy)
        fs::copy_file(kBox, models / ("box copy " + std::string(copy < 10 ? "0" : "") + std::to_string(copy) + ".glb"));
    const fs::path root = fs::weakly_canonical(models);

    const struct
    {
        const char* name;
        const char* savedModel;
        const char* selected;
        bool restored;
        float scroll;
        std::int32_t lod;
    } cases[] = {
        {"saved model gone", "box copy 00.glb", "2CylinderEngine", false, 310.0f, 2},
        {"saved model gone, rail scrolled past its end", "box copy 00.glb", "2CylinderEngine", false, 1.0e6f, 1},
        {"saved model there", "box copy 01.glb", "box copy 01", true, 310.0f, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The view a user left on a box: close in, turned, aimed off its centre.
        AssetLibrarySessionState session;
        session.selectedAssetPath = (root / c.savedModel).string();
        session.viewportCount = 4;
        session.showGrid = false;
        session.yaw = 1.0f;
        session.pitch = 0.3f;
        session.distance = 2.3f;
        session.target[0] = 0.1f;
        session.previewScroll = c.scroll;
        session.requestedLod = c.lod;

        AssetLibraryApp restarted({}, {models}, {}, session);
        Access::Width(restarted) = kWidth;
        Access::Height(restarted) = kHeight;
        ASSERT_TRUE(tarvik_test::ScanAndLoadFirstSelection(restarted)) << Access::StatusText(restarted);
        ASSERT_NE(Access::SelectedAsset(restarted), nullptr);
        EXPECT_EQ(Access::SelectedAsset(restarted)->name, c.selected);
        ASSERT_EQ(Access::AdditionalViewportRecords(restarted).size(), 3u);
        const float maxScroll = Access::ThumbnailMaxScroll(restarted);
        ASSERT_GT(maxScroll, 310.0f) << "the rail scrolls";
        EXPECT_FLOAT_EQ(Access::ThumbnailScroll(restarted), std::min(c.scroll, maxScroll));
        EXPECT_EQ(Access::RequestedLOD(restarted), static_cast<AssetLODLevel>(c.lod));

        const float yaw = Access::Yaw(restarted);
        const float pitch = Access::Pitch(restarted);
        const float distance = Access::Distance(restarted);
        const std::array<float, 3> target{Access::Target(restarted)[0], Access::Target(restarted)[1],
                                          Access::Target(restarted)[2]};
        if (c.restored) {
            EXPECT_FLOAT_EQ(yaw, session.yaw);
            EXPECT_FLOAT_EQ(pitch, session.pitch);
            EXPECT_FLOAT_EQ(distance, session.distance);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_FLOAT_EQ(target[axis], session.target[axis]);
        }
        // Every tile shows its model whole: neither a camera inside it (a flat fill) nor one
        // that misses it.
        const std::vector<double> ink = TileInk(restarted);
        ASSERT_EQ(ink.size(), 4u);
        for (std::size_t tile = 0; tile < ink.size(); ++tile) {
            EXPECT_GT(ink[tile], 0.02) << "tile " << tile;
            EXPECT_LT(ink[tile], 0.9) << "tile " << tile;
        }

        const AssetLibrarySessionState saved = Access::SessionStateToSave(restarted);
        EXPECT_EQ(saved.selectedAssetPath, Access::SelectedAsset(restarted)->path.string());
        EXPECT_FLOAT_EQ(saved.yaw, yaw);
        EXPECT_FLOAT_EQ(saved.distance, distance);
        EXPECT_FLOAT_EQ(saved.target[0], target[0]);
        EXPECT_FLOAT_EQ(saved.previewScroll, std::min(c.scroll, maxScroll));
        EXPECT_EQ(saved.requestedLod, c.lod);

        if (!c.restored) {
            // What Frame gives for this model (framed at its full detail on load, so the LOD
            // shown since may move the bounds a little).
            Access::FrameModel(restarted);
            EXPECT_FLOAT_EQ(yaw, Access::Yaw(restarted));
            EXPECT_FLOAT_EQ(pitch, Access::Pitch(restarted));
            const float slack = 0.01f * distance;
            EXPECT_NEAR(distance, Access::Distance(restarted), slack);
            for (int axis = 0; axis < 3; ++axis)
                EXPECT_NEAR(target[axis], Access::Target(restarted)[axis], slack);
        }
        Access::StopModelPreloadWorkers(restarted);
        Access::ClearAdditionalViewportModels(restarted);
        Access::Model(restarted).Clear();
    }
}

} // namespace
