// The thumbnail rail's scroll geometry, its scroll bar and the decode queue's bounds.
#include <gtest/gtest.h>

#include <fstream>

#include "app_test_access.h"
#include "temp_dir.h"
#include "services/usable_cores.h"

namespace {

using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

// A 1280 x 720 window whose rail lists count records.
void FillRail(AssetLibraryApp& app, std::size_t count)
{
    Access::Width(app) = 1280;
    Access::Height(app) = 720;
    auto& records = Access::Records(app);
    auto& filtered = Access::FilteredIndicesMutable(app);
    for (std::size_t i = 0; i < count; ++i) {
        tarvik::asset_library::AssetRecord record;
        record.path = "/models/m" + std::to_string(i) + ".glb";
        record.name = "m" + std::to_string(i);
        records.push_back(record);
        filtered.push_back(i);
    }
}

TEST(thumbnail_cache, EmptyRailHasNothingToScrollAndTheThumbFillsTheTrack)
{
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    FillRail(app, 0);
    EXPECT_EQ(Access::ThumbnailContentHeight(app), 0.0f);
    EXPECT_EQ(Access::ThumbnailMaxScroll(app), 0.0f);
    const auto bar = Access::ThumbnailScrollBarRect(app);
    const auto thumb = Access::ThumbnailScrollThumbRect(app);
    EXPECT_FLOAT_EQ(thumb.y1, bar.y1 + 2.0f);
    EXPECT_FLOAT_EQ(thumb.y2, bar.y2 - 2.0f);
    // A press on the bar with nothing to scroll is taken and keeps the rail at the top.
    EXPECT_TRUE(Access::HandleThumbnailScrollbarClick(app, (bar.x1 + bar.x2) / 2, (bar.y1 + bar.y2) / 2));
    EXPECT_FALSE(Access::ThumbnailScrollbarDragging(app));
    EXPECT_EQ(Access::ThumbnailScroll(app), 0.0f);
}

TEST(thumbnail_cache, ScrollIsClampedAndOnlyRealChangesDirtyThePrefetch)
{
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    FillRail(app, 30);
    EXPECT_FLOAT_EQ(Access::ThumbnailContentHeight(app), 30 * 150.0f - 8.0f);
    const float maxScroll = Access::ThumbnailMaxScroll(app);
    ASSERT_GT(maxScroll, 0.0f);

    Access::SetThumbnailScroll(app, -10.0f);
    EXPECT_EQ(Access::ThumbnailScroll(app), 0.0f);
    Access::SetThumbnailScroll(app, maxScroll + 1000.0f);
    EXPECT_EQ(Access::ThumbnailScroll(app), maxScroll);

    Access::SetThumbnailScroll(app, 100.0f);
    Access::SetThumbnailPrefetchDirty(app, false);
    Access::SetThumbnailScroll(app, 100.005f);
    EXPECT_FALSE(Access::ThumbnailPrefetchDirty(app)) << "a change below 0.01 px keeps the prefetch";
    Access::SetThumbnailScroll(app, 100.02f);
    EXPECT_TRUE(Access::ThumbnailPrefetchDirty(app));
}

TEST(thumbnail_cache, TrackPressCentresTheThumbAndDraggingFollowsThePointer)
{
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    FillRail(app, 40);
    const auto bar = Access::ThumbnailScrollBarRect(app);
    const float x = (bar.x1 + bar.x2) / 2;
    EXPECT_FALSE(Access::HandleThumbnailScrollbarClick(app, bar.x2 + 1.0f, bar.y1 + 50.0f));

    // Below the thumb, in the middle of the track: the thumb's centre lands on the press.
    const float pressY = (bar.y1 + bar.y2) / 2;
    ASSERT_GT(pressY, Access::ThumbnailScrollThumbRect(app).y2);
    EXPECT_TRUE(Access::HandleThumbnailScrollbarClick(app, x, pressY));
    EXPECT_FALSE(Access::ThumbnailScrollbarDragging(app));
    auto thumb = Access::ThumbnailScrollThumbRect(app);
    EXPECT_NEAR((thumb.y1 + thumb.y2) / 2, pressY, 0.5f);
    EXPECT_GT(Access::ThumbnailScroll(app), 0.0f);

    // A press on the thumb grabs it; moving the pointer moves the thumb by the same amount.
    const float grabY = thumb.y1 + 10.0f;
    EXPECT_TRUE(Access::HandleThumbnailScrollbarClick(app, x, grabY));
    ASSERT_TRUE(Access::ThumbnailScrollbarDragging(app));
    Access::UpdateThumbnailScrollbarDrag(app, grabY - 40.0f);
    EXPECT_NEAR(Access::ThumbnailScrollThumbRect(app).y1, thumb.y1 - 40.0f, 0.5f);
    // Far past the bottom the rail stops at its end.
    Access::UpdateThumbnailScrollbarDrag(app, bar.y2 + 5000.0f);
    EXPECT_FLOAT_EQ(Access::ThumbnailScroll(app), Access::ThumbnailMaxScroll(app));
}

TEST(thumbnail_cache, DecodePoolHasTwoThreadsWhenUnknownAndAtMostFour)
{
    EXPECT_EQ(Access::ThumbnailDecodeThreadCount(0), 2u);
    EXPECT_EQ(Access::ThumbnailDecodeThreadCount(1), 1u);
    EXPECT_EQ(Access::ThumbnailDecodeThreadCount(3), 3u);
    EXPECT_EQ(Access::ThumbnailDecodeThreadCount(8), 4u);

    AssetLibraryApp app({}, {}, {}, std::nullopt);
    Access::StartThumbnailDecodeWorkers(app);
    // Sized by the cores this process may run on.
    EXPECT_EQ(Access::ThumbnailDecodeWorkerCount(app),
              Access::ThumbnailDecodeThreadCount(static_cast<unsigned>(tarvik_io::UsableCoreCount())));
    Access::StopThumbnailDecodeWorkers(app);
    EXPECT_EQ(Access::ThumbnailDecodeWorkerCount(app), 0u);
}

TEST(thumbnail_cache, QueueKeepsTheFirst256AndDroppedKeysCanBeQueuedAgain)
{
    tarvik_test::TempDir dir("thumbnail-queue");
    std::vector<std::string> files;
    for (int i = 0; i < 300; ++i) {
        files.push_back(dir / ("t" + std::to_string(i) + ".png"));
        std::ofstream(files.back()) << "png";
    }
    AssetLibraryApp app({}, {}, {}, std::nullopt);
    // Nothing is queued without a pool, nor for a missing file.
    Access::QueueThumbnailDecode(app, files[0], false);
    EXPECT_TRUE(Access::ThumbnailDecodeQueued(app).empty());
    Access::StartIdleThumbnailDecodePool(app);
    Access::QueueThumbnailDecode(app, dir / "missing.png", false);
    EXPECT_TRUE(Access::ThumbnailDecodeQueued(app).empty());

    for (const std::string& file : files)
        Access::QueueThumbnailDecode(app, file, false);
    const std::vector<std::string> queued = Access::QueuedThumbnailDecodeKeys(app);
    ASSERT_EQ(queued.size(), 256u);
    EXPECT_EQ(queued, std::vector<std::string>(files.begin(), files.begin() + 256));
    EXPECT_EQ(Access::ThumbnailDecodeQueued(app).size(), 256u);
    Access::QueueThumbnailDecode(app, files[10], true);
    EXPECT_EQ(Access::QueuedThumbnailDecodeKeys(app).front(), files[0]) << "a queued key is not queued twice";

    // A dropped key is free again; a priority request goes in front.
    Access::PopThumbnailDecodeRequest(app);
    Access::QueueThumbnailDecode(app, files[299], true);
    EXPECT_EQ(Access::QueuedThumbnailDecodeKeys(app).front(), files[299]);
    EXPECT_EQ(Access::QueuedThumbnailDecodeKeys(app).size(), 256u);
    Access::StopThumbnailDecodeWorkers(app);
    EXPECT_TRUE(Access::QueuedThumbnailDecodeKeys(app).empty());
    EXPECT_TRUE(Access::ThumbnailDecodeQueued(app).empty());
}

} // namespace
