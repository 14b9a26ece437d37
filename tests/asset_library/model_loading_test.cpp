// The model pre-load pool: its size, which records of the selected group it queues and in
// what order, and what results of an earlier selection change.
#include <gtest/gtest.h>

#include "app_test_access.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using tarvik::asset_library_app::ModelPreloadWorkerCount;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

// BeginIfReady succeeds only when three things hold at once: a request stands, its overlay was
// marked as presented, and the work is ready. The steps below withhold them in turn, then let one
// run begin and end.
TEST(model_loading, BusyPresentationWaitsForAPresentedOverlay)
{
    AssetBusyPresentation busy;
    EXPECT_FALSE(busy.Visible());
    EXPECT_FALSE(busy.BeginIfReady(true));
    busy.MarkOverlayPresented(); // nothing requested: no effect
    busy.Request();
    EXPECT_TRUE(busy.Visible());
    EXPECT_FALSE(busy.BeginIfReady(true)); // the overlay was not on screen yet
    busy.MarkOverlayPresented();
    EXPECT_FALSE(busy.BeginIfReady(false)); // work not ready
    busy.Request();                         // a new request waits for a new presentation
    // The work is ready and an overlay was presented earlier, but that was before the second
    // request, which cleared the mark.
    EXPECT_FALSE(busy.BeginIfReady(true));
    busy.MarkOverlayPresented();
    EXPECT_TRUE(busy.BeginIfReady(true));
    // Beginning the work does not hide the overlay; only Finish does.
    EXPECT_TRUE(busy.Visible());
    EXPECT_FALSE(busy.BeginIfReady(true)); // running
    busy.Finish();
    EXPECT_FALSE(busy.Visible());
}

TEST(model_loading, BatchReadinessAndDialogWidths)
{
    // An empty group has nothing to wait for and counts as ready. Otherwise every wanted record
    // must be among the completed ones: {1, 2} against {1} still lacks 2, while the order and the
    // extra 7 in the last check make no difference.
    EXPECT_TRUE(AssetModelPreloadBatchReady({}, {}));
    EXPECT_FALSE(AssetModelPreloadBatchReady({1, 2}, {1}));
    EXPECT_TRUE(AssetModelPreloadBatchReady({1, 2}, {2, 1, 7}));

    struct Case
    {
        float viewport;
        AssetModelLoadingStage stage;
        float width;
    };
    // A viewport of 100 gets the floor of 260, although that is wider than the viewport itself,
    // and 400 gives 352, between the floor and the cap. At 2000 the cap applies, and it depends on
    // the stage: 445 for the GPU upload, 420 for the other two stages tried.
    for (const Case& c : {Case{100.0f, AssetModelLoadingStage::LoadModels, 260.0f},
                          Case{400.0f, AssetModelLoadingStage::LoadModels, 352.0f},
                          Case{2000.0f, AssetModelLoadingStage::LoadModels, 420.0f},
                          Case{2000.0f, AssetModelLoadingStage::RebuildViewports, 420.0f},
                          Case{2000.0f, AssetModelLoadingStage::UploadCpuPreloadToGpu, 445.0f}})
        EXPECT_FLOAT_EQ(AssetModelLoadingDialogWidth(c.viewport, c.stage), c.width) << c.viewport;
}

TEST(model_loading, PoolSize)
{
    // A count of 0 gives two workers, not none; 1 and 8 are taken as they are, and 64 is cut to
    // 16.
    EXPECT_EQ(ModelPreloadWorkerCount(0), 2u);
    EXPECT_EQ(ModelPreloadWorkerCount(1), 1u);
    EXPECT_EQ(ModelPreloadWorkerCount(8), 8u);
    EXPECT_EQ(ModelPreloadWorkerCount(64), 16u);
}

// Builds an application whose records point at files that do not exist. The pool is only marked as
// started, so that what a selection queues can be read back by the test.
std::unique_ptr<AssetLibraryApp> AppWithRecords(int count)
{
    auto app = std::make_unique<AssetLibraryApp>(std::filesystem::path{}, std::vector<std::filesystem::path>{},
                                                 AssetBenchmarkSettings{}, std::nullopt);
    for (int i = 0; i < count; ++i) {
        AssetRecord record;
        record.path = "/nonexistent/model" + std::to_string(i) + ".glb";
        record.name = "model" + std::to_string(i);
        Access::Records(*app).push_back(record);
    }
    // SelectFiltered takes a position in the filtered list, so the list is rebuilt once all
    // records are in.
    Access::RebuildFilter(*app, false, false);
    Access::PretendPreloadPoolStarted(*app);
    return app;
}

TEST(model_loading, SelectedGroupIsQueuedInViewportOrderWrappingOnce)
{
    {
        auto app = AppWithRecords(5);
        Access::SetViewportCount(*app, 4);
        // Four viewports from index 3 of five records take 3 and 4, then wrap to 0 and 1; record 2
        // is left out.
        Access::SelectFiltered(*app, 3); // the second-to-last
        // Positions 4, 5, 1, 2 (1-based).
        EXPECT_EQ(Access::QueuedPreloadRecords(*app), (std::vector<std::size_t>{3, 4, 0, 1}));
        EXPECT_EQ(Access::LoadingPreloadIndices(*app), (std::vector<std::size_t>{3, 4, 0, 1}));
        EXPECT_TRUE(Access::ModelLoadingRequested(*app));
    }
    {
        auto app = AppWithRecords(3);
        // Ten viewports but three records: the round stops when it is back at the start, so no
        // record is queued twice.
        Access::SetViewportCount(*app, 10);
        Access::SelectFiltered(*app, 1);
        EXPECT_EQ(Access::QueuedPreloadRecords(*app), (std::vector<std::size_t>{1, 2, 0}));
    }
}

TEST(model_loading, ResultsOfAnOlderSelectionChangeNothing)
{
    auto app = AppWithRecords(3);
    Access::SelectFiltered(*app, 0);
    const std::uint64_t first = Access::PreloadGeneration(*app);
    Access::SelectFiltered(*app, 1);
    ASSERT_GT(Access::PreloadGeneration(*app), first);
    // Record 0, queued by the first selection, is gone from the queue.
    EXPECT_EQ(Access::QueuedPreloadRecords(*app), (std::vector<std::size_t>{1}));

    // The late result names record 1, the very record now wanted, so only its generation number
    // can give it away.
    Access::PushPreloadResult(*app, first, 1, "old");
    EXPECT_FALSE(Access::DrainModelCpuPreloadResults(*app));
    EXPECT_TRUE(Access::CpuPreloadCompleted(*app).empty());
    EXPECT_FALSE(Access::SelectedGroupCpuPreloadReady(*app));

    // A result of the current selection completes the group; the record is not queued again.
    Access::PushPreloadResult(*app, Access::PreloadGeneration(*app), 1, "broken");
    // Draining returns true when a result was taken over; for the outdated one above it returned
    // false.
    EXPECT_TRUE(Access::DrainModelCpuPreloadResults(*app));
    EXPECT_TRUE(Access::SelectedGroupCpuPreloadReady(*app));
}

} // namespace
