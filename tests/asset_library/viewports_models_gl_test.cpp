// Which records the additional tiles show and how their models arrive, on a headless
// context: wrapping round the filtered list, a record that does not load keeping its tile
// with the reason, reusing loaded models when the count changes, and no file read for a
// failed pre-load.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "app_test_access.h"
#include "gl_fixture.h"
#include "glb_builder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

class viewports_models : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(gl.Ok()) << gl.ErrorText(); }
    void TearDown() override { Access::ClearAdditionalViewportModels(app); }

    // Records m0.. in list order; the listed ones in broken hold no model.
    void Catalogue(int count, std::vector<int> broken = {})
    {
        const std::string grid = tarvik_test::BuildGridGLB(1, 1);
        for (int i = 0; i < count; ++i) {
            AssetRecord record;
            record.name = std::to_string(i);
            record.name.insert(0, 1, 'm');
            record.path = directory / (record.name + ".glb");
            const bool bad = std::find(broken.begin(), broken.end(), i) != broken.end();
            tarvik_test::WriteFile(record.path, bad ? std::string("glTF but not really") : grid);
            Access::Records(app).push_back(record);
        }
        Access::RebuildFilter(app, false, false);
    }
    void Show(std::int32_t selected, std::uint32_t tiles)
    {
        Access::SetSelectedIndex(app, selected);
        Access::SetViewportCount(app, tiles);
        Access::RebuildAdditionalViewportModels(app);
    }
    std::vector<const GLBImporter*> Models()
    {
        std::vector<const GLBImporter*> models;
        for (const auto& entry : Access::AdditionalViewports(app))
            models.push_back(entry.model.get());
        return models;
    }
    // The rebuild a count change asks for, run as the update runs it once its overlay showed.
    void PresentRebuild()
    {
        Access::MarkOverlaysPresented(app);
        app.Update(1000);
    }

    tarvik_test::HeadlessGL gl{3, 3, 64, 64};
    tarvik_test::TempDir directory{"tarvik-asset-tiles"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", directory / "data"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(viewports_models, TilesFollowTheSelectionWrappingRound)
{
    const struct
    {
        const char* name;
        int records;
        std::vector<int> broken;
        std::int32_t selected;
        std::uint32_t tiles;
        std::vector<std::size_t> shown;
    } cases[] = {
        {"three records on eight tiles", 3, {}, 2, 8, {0, 1}},
        {"wraps round the list", 5, {}, 3, 4, {4, 0, 1}},
        {"a broken record keeps its tile, empty with the reason", 5, {0}, 3, 4, {4, 0, 1}},
        {"one tile shows no additional models", 5, {}, 0, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Access::ClearAdditionalViewportModels(app);
        Access::Records(app).clear();
        Catalogue(c.records, c.broken);
        Show(c.selected, c.tiles);
        EXPECT_EQ(Access::AdditionalViewportRecords(app), c.shown);
        for (const auto& entry : Access::AdditionalViewports(app)) {
            const bool bad = std::find(c.broken.begin(), c.broken.end(), entry.recordIndex) != c.broken.end();
            SCOPED_TRACE(entry.recordIndex);
            EXPECT_EQ(entry.model == nullptr, bad);
            EXPECT_EQ(entry.failure.empty(), !bad);
            EXPECT_TRUE(!entry.model || entry.model->IsLoaded());
        }
    }

    // A selection the filter hides leaves no additional tiles.
    Access::Search(app) = "m4";
    Access::RebuildFilter(app, false, false);
    Show(0, 4);
    EXPECT_TRUE(Access::AdditionalViewportRecords(app).empty());
}

TEST_F(viewports_models, CountChangesKeepTheLoadedModels)
{
    Catalogue(8);
    ASSERT_TRUE(Access::Model(app).LoadFile(directory / "m0.glb"));
    Show(0, 4);
    const std::vector<const GLBImporter*> first = Models();
    ASSERT_EQ(first.size(), 3u);

    Access::SetViewportCountNow(app, 6);
    EXPECT_EQ(Access::StatusText(app), "Loading 6 new viewports...");
    EXPECT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2, 3})) << "not before the overlay";
    PresentRebuild();
    EXPECT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2, 3, 4, 5}));
    std::vector<const GLBImporter*> raised = Models();
    EXPECT_EQ(std::vector<const GLBImporter*>(raised.begin(), raised.begin() + 3), first);

    Access::SetViewportCountNow(app, 4);
    PresentRebuild();
    EXPECT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2, 3}));
    EXPECT_EQ(Models(), first);
    Access::Model(app).Clear();
}

// A count change fills the extra tiles with the records after the selection whatever became
// of the selection's own model (loaded, failed, still loading, its file gone meanwhile), and
// the status says loading only while the tiles load.
TEST_F(viewports_models, ACountChangeFillsTheTilesWhateverBecameOfTheSelection)
{
    // Updates as the main loop runs them, every overlay counted as shown, until Done.
    const auto updateUntil = [&](const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        std::uint64_t now = 1000;
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            Access::MarkOverlaysPresented(app);
            app.Update(now += 16);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    };
    const auto loading = [&] { return Access::StatusText(app).rfind("Loading", 0) == 0; };
    const struct
    {
        const char* name;
        std::vector<int> broken;
        bool countDuringLoad; // the count changes before the selection's load ran
        bool removeSelected;  // the selection's file goes before the tiles load
        std::string status;   // the status once settled (a prefix; the LOD worker may speak after a good load)
    } cases[] = {
        {"the selection failed", {0}, false, false, "Tiled 6 viewports: selected preview + next 5 tabs"},
        {"every model fails", {0, 1, 2, 3, 4, 5, 6}, false, false, "Tiled 6 viewports: no further model could be loaded"},
        {"the count changes while the failing load waits", {0}, true, false, "Load failed: m0.glb"},
        {"the selection's file goes while the tiles load", {}, false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Access::ClearAdditionalViewportModels(app);
        Access::Model(app).Clear();
        Access::Records(app).clear();
        Access::SetViewportCountNow(app, 1);
        Catalogue(7, c.broken);
        Access::StartModelPreloadWorkers(app);
        Access::SelectFiltered(app, 0);
        if (c.countDuringLoad)
            Access::SetViewportCountNow(app, 6);
        ASSERT_TRUE(updateUntil([&] { return !Access::ModelLoadingRequested(app); }));
        EXPECT_EQ(Access::Model(app).IsLoaded(), c.broken.empty());
        if (!c.countDuringLoad) {
            Access::SetViewportCountNow(app, 6);
            EXPECT_EQ(Access::StatusText(app), "Loading 6 new viewports...");
        }
        if (c.removeSelected)
            fs::remove(directory / "m0.glb");
        EXPECT_TRUE(updateUntil([&] { return !loading() && !Access::ModelLoadingRequested(app); }))
            << Access::StatusText(app);
        EXPECT_EQ(Access::StatusText(app).rfind(c.status, 0), 0u) << Access::StatusText(app);
        EXPECT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2, 3, 4, 5}));
        for (const auto& entry : Access::AdditionalViewports(app)) {
            SCOPED_TRACE(entry.recordIndex);
            const bool bad = std::find(c.broken.begin(), c.broken.end(), entry.recordIndex) != c.broken.end();
            EXPECT_EQ(entry.model != nullptr && entry.model->IsLoaded(), !bad);
            EXPECT_EQ(entry.failure.empty(), !bad);
        }
        Access::StopModelPreloadWorkers(app);
    }
    Access::Model(app).Clear();
}

// A count changed while a new selection waits for its load: the load stays, and rebuilds the
// tiles itself.
TEST_F(viewports_models, CountChangeDuringALoadKeepsTheLoad)
{
    Catalogue(4);
    ASSERT_TRUE(Access::Model(app).LoadFile(directory / "m0.glb"));
    Access::SelectFiltered(app, 1);
    ASSERT_EQ(Access::LoadingStage(app), AssetModelLoadingStage::LoadModels);
    Access::SetViewportCountNow(app, 4);
    EXPECT_EQ(Access::LoadingStage(app), AssetModelLoadingStage::LoadModels);
    EXPECT_TRUE(Access::ModelLoadingRequested(app));
    Access::Model(app).Clear();
}

TEST_F(viewports_models, PreloadsAreTakenAndAFailedOneIsNotReadAgain)
{
    Catalogue(4);
    // Record 1 finished its pre-load without a model; record 2 with one.
    Access::PushPreloadResult(app, Access::PreloadGeneration(app), 1, "parse error");
    Access::DrainModelCpuPreloadResults(app);
    auto preloaded = std::make_unique<GLBImporter>();
    ASSERT_TRUE(preloaded->LoadFileCpu(directory / "m2.glb"));
    const GLBImporter* preloadedModel = preloaded.get();
    Access::PushPreloadedModel(app, 2, std::move(preloaded));

    Show(0, 4);
    EXPECT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2, 3}));
    ASSERT_EQ(Models().size(), 3u);
    EXPECT_EQ(Models()[0], nullptr) << "record 1 is not read though its file loads";
    EXPECT_EQ(Access::AdditionalViewports(app)[0].failure, "parse error");
    EXPECT_EQ(Models()[1], preloadedModel);
    EXPECT_TRUE(Models()[1]->IsLoaded());
}

} // namespace
