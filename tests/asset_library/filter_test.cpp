// The application object's filter, categories and selection over a catalogue set by the
// test: category fallback, search, the category button and the selection rules.
#include <gtest/gtest.h>

#include "app_test_access.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using namespace tarvik::asset_library_app;
using Access = AssetLibraryAppTestAccess;
namespace fs = std::filesystem;

// Runs the app's filter and selection logic without opening a window, over records whose model
// files need not exist. Each test fills the catalogue, sets category or search directly, and calls
// RebuildFilter to bring the filtered list up to date before it selects or compares. Two
// numberings meet here: SelectFiltered takes a position in the filtered list, while SelectedIndex
// and the filtered entries are catalogue indices. The two flags of RebuildFilter decide whether a
// replaced selection is also loaded and whether a selection outside the list is replaced at all.
struct Model
{
    std::string name;
    std::string category;
    std::vector<std::string> tags;
};

// The order of the models fixes their catalogue indices, which the expected values rely on. The
// filter is not built here, so a caller must run RebuildFilter before it selects anything.
std::unique_ptr<AssetLibraryApp> MakeAppWithModels(const std::vector<Model>& models)
{
    auto app = std::make_unique<AssetLibraryApp>(fs::path(), std::vector<fs::path>{}, AssetBenchmarkSettings{},
                                                 std::nullopt);
    for (const Model& model : models) {
        AssetRecord record;
        record.name = model.name;
        record.path = "/models/" + model.name + ".glb";
        record.relativePath = model.name + ".glb";
        record.category = model.category;
        record.tags = model.tags;
        // Points to a directory that is not there, so every record counts as lacking its thumbnail
        // unless a test replaces the path.
        record.thumbnailPath = "/nonexistent/thumbnails/" + model.name + ".png";
        Access::Records(*app).push_back(record);
    }
    return app;
}

std::vector<std::uint64_t> Filtered(const AssetLibraryApp& app)
{
    return Access::FilteredIndices(app);
}

TEST(filter, CategoryAndSearchTable)
{
    // Catalogue indices: crate 0, barrel 1, office chair 2, armchair 3, rock 4. The search "rel"
    // finds only 1, through the name "barrel", and "WOO" finds 1 through the tag "wood".
    const std::vector<Model> models = {
        {"crate", "Props", {}},       {"barrel", "Props", {"wood"}}, {"office chair", "Furniture", {"seat"}},
        {"armchair", "Furniture", {}}, {"rock", "", {}},
    };
    struct Case
    {
        const char* what;
        std::string category;
        std::string search;
        std::vector<std::uint64_t> expected;
        // A fallback rewrites the stored category itself, not just the list, so the field is
        // compared after the rebuild.
        std::string categoryAfter;
    };
    const std::vector<Case> cases = {
        {"all, no search", "All", "", {0, 1, 2, 3, 4}, "All"},
        {"exact category", "Props", "", {0, 1}, "Props"},
        {"category named in another case falls back to All", "props", "", {0, 1, 2, 3, 4}, "All"},
        {"vanished category falls back to All and keeps the search", "Vehicles", "rel", {1}, "All"},
        {"tag in capitals with spaces; names holding its letters too", "All", "  CHAIR  ", {2, 3}, "All"},
        {"tag matched as a substring", "All", "WOO", {1}, "All"},
        {"search inside a category", "Furniture", "seat", {2}, "Furniture"},
        {"empty category filters by the search only", "", "chair", {2, 3}, ""},
        {"no match", "All", "engine", {}, "All"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh app for each case, because a rebuild can change the category and the selection.
        auto app = MakeAppWithModels(models);
        Access::Category(*app) = c.category;
        Access::Search(*app) = c.search;
        Access::RebuildFilter(*app, false, true);
        EXPECT_EQ(Filtered(*app), c.expected);
        EXPECT_EQ(Access::Category(*app), c.categoryAfter);
        // The same in every case: the categories are gathered from the whole catalogue, sorted and
        // without duplicates, whatever the filter lets through.
        EXPECT_EQ(Access::Categories(*app), (std::vector<std::string>{"", "Furniture", "Props"}));
    }
}

TEST(filter, CategoryButtonStepsThroughTheValuesAndWraps)
{
    auto app = MakeAppWithModels({{"crate", "Props", {}}, {"sofa", "Furniture", {}}, {"rock", "", {}}});
    Access::RebuildFilter(*app, false, true);
    EXPECT_EQ(Access::CategoryValues(*app), (std::vector<std::string>{"All", "", "Furniture", "Props"}));
    std::vector<std::string> seen;
    // Four values and four steps: the first step leaves "All" and the last one wraps back to it.
    for (int step = 0; step < 4; ++step) {
        Access::StepCategory(*app);
        seen.push_back(Access::Category(*app));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"", "Furniture", "Props", "All"}));
    Access::Category(*app) = "Vehicles"; // not in the list: the first value
    Access::StepCategory(*app);
    EXPECT_EQ(Access::Category(*app), "All");
}

TEST(filter, RebuildRepairsTheSelection)
{
    // Catalogue indices are alpha 0, bravo 1 and charlie 2, so category "B" lists {1, 2}.
    const std::vector<Model> models = {{"alpha", "A", {}}, {"bravo", "B", {}}, {"charlie", "B", {}}};
    {
        SCOPED_TRACE("a listed selection stays");
        auto app = MakeAppWithModels(models);
        Access::RebuildFilter(*app, false, true);
        Access::SelectFiltered(*app, 2);
        Access::Category(*app) = "B";
        Access::RebuildFilter(*app, true, true);
        // Charlie moves from filtered position 2 to position 1, but its catalogue index 2 is what
        // the selection holds, so it does not change.
        EXPECT_EQ(Access::SelectedIndex(*app), 2);
    }
    {
        SCOPED_TRACE("filtered out with viewport rebuild: the first one is selected and loaded");
        auto app = MakeAppWithModels(models);
        Access::RebuildFilter(*app, false, true);
        Access::SelectFiltered(*app, 0);
        app->Update(0); // nothing to take over
        Access::Category(*app) = "B";
        Access::RebuildFilter(*app, true, true);
        // Alpha is no longer listed, so the selection goes to filtered position 0, which is
        // catalogue index 1.
        EXPECT_EQ(Access::SelectedIndex(*app), 1);
        EXPECT_EQ(app->Status(), "Models loading...");
        EXPECT_TRUE(Access::ModelLoadingRequested(*app));
    }
    {
        SCOPED_TRACE("fallback only: the index is set without loading");
        auto app = MakeAppWithModels(models);
        Access::Category(*app) = "B";
        Access::RebuildFilter(*app, false, true);
        // Same index as in the block above, but with the first flag false no load is requested.
        EXPECT_EQ(Access::SelectedIndex(*app), 1);
        EXPECT_FALSE(Access::ModelLoadingRequested(*app));
    }
    {
        SCOPED_TRACE("an index past the catalogue is dropped; an empty list keeps the selection");
        auto app = MakeAppWithModels(models);
        // The added record is selected at index 3. Removing it again leaves that index one past
        // the three remaining records.
        Access::AddSelectedRecord(*app, "/models/extra.glb");
        Access::Records(*app).pop_back();
        Access::Search(*app) = "nothing matches";
        Access::RebuildFilter(*app, true, true);
        EXPECT_EQ(Access::SelectedIndex(*app), -1);
        EXPECT_EQ(Access::SelectedAsset(*app), nullptr);
        Access::Search(*app).clear();
        // The list must be refilled before the next selection, since SelectFiltered picks from it
        // and the last search left it empty.
        Access::RebuildFilter(*app, false, true);
        Access::SelectFiltered(*app, 1);
        Access::Search(*app) = "nothing matches";
        Access::RebuildFilter(*app, true, true);
        // Index 1 still names a record, so it survives an empty list even with both flags set.
        // Only the stale index above became -1.
        EXPECT_EQ(Access::SelectedIndex(*app), 1);
    }
}

TEST(filter, SelectionPositionsClampAndWrap)
{
    // Category "A" lists the catalogue indices {0, 2, 3}, and b1 at index 1 is the record outside
    // it.
    const std::vector<Model> models = {{"a1", "A", {}}, {"b1", "B", {}}, {"a2", "A", {}}, {"a3", "A", {}}};
    struct Case
    {
        const char* what;
        std::string category;
        int selectFirst; // filtered position, or -1 to select catalogue record 1 ("b1", outside "A")
        int delta;       // 0: no relative step
        int position;    // SelectFiltered's argument when delta is 0
        int expectedIndex;
    };
    // From outside the list the results are those of a step from position 0. In "A", right gives
    // position 1, which is index 2, and left wraps to position 2, which is index 3.
    const std::vector<Case> cases = {
        {"right on the last wraps to the first", "All", 3, +1, 0, 0},
        {"left on the first wraps to the last", "All", 0, -1, 0, 3},
        {"right in the middle", "All", 1, +1, 0, 2},
        {"outside the list, right takes position 1", "A", -1, +1, 0, 2},
        {"outside the list, left takes the last", "A", -1, -1, 0, 3},
        {"negative position clamps to the first", "All", 2, 0, -5, 0},
        {"huge position clamps to the last", "All", 0, 0, 10000, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto app = MakeAppWithModels(models);
        // The full list is built first, so that filtered positions equal catalogue indices while
        // the starting selection is made.
        Access::RebuildFilter(*app, false, true);
        if (c.selectFirst >= 0) {
            Access::SelectFiltered(*app, c.selectFirst);
        } else {
            Access::SelectFiltered(*app, 1); // "b1"
        }
        Access::Category(*app) = c.category;
        // The last flag must be false here: with true, a selection outside "A" would be moved to
        // the first listed record and the cases starting at b1 would test nothing.
        Access::RebuildFilter(*app, false, false); // the selection stays where it was
        if (c.delta != 0)
            Access::SelectRelative(*app, c.delta);
        else
            Access::SelectFiltered(*app, c.position);
        EXPECT_EQ(Access::SelectedIndex(*app), c.expectedIndex);
    }

    // A single listed record outside the selection: right takes position 0.
    auto app = MakeAppWithModels({{"a1", "A", {}}, {"b1", "B", {}}});
    Access::RebuildFilter(*app, false, true);
    Access::SelectFiltered(*app, 1);
    Access::Category(*app) = "A";
    Access::RebuildFilter(*app, false, false);
    // The list has one entry, so the step from position 0 wraps straight back to it.
    Access::SelectRelative(*app, +1);
    EXPECT_EQ(Access::SelectedIndex(*app), 0);
}

// With no records, selecting by position and stepping must both do nothing: there is no last
// position to clamp to and no length to wrap around.
TEST(filter, EmptyListSelectsNothing)
{
    auto app = MakeAppWithModels({});
    Access::RebuildFilter(*app, true, true);
    Access::SelectFiltered(*app, 0);
    Access::SelectRelative(*app, +1);
    EXPECT_EQ(Access::SelectedIndex(*app), -1);
    EXPECT_FALSE(Access::ModelLoadingRequested(*app));
}

TEST(filter, SelectingAModelWithoutThumbnailQueuesItAgain)
{
    tarvik_test::TempDir thumbnails;
    auto app = MakeAppWithModels({{"alpha", "A", {}}, {"bravo", "A", {}}});
    Access::Records(*app)[1].thumbnailPath = thumbnails / "bravo.png";
    // The content is not a real image. This test needs the file only to exist.
    tarvik_test::WriteFile(thumbnails / "bravo.png", "png");
    Access::RebuildFilter(*app, false, true);
    for (const AssetRecord& record : Access::Records(*app)) {
        // The two sets use different keys: attempts go by model path, decode failures by thumbnail
        // path. Both are filled for both records, as if each had been tried and had failed.
        Access::ThumbnailAttempts(*app).insert(record.path.string());
        Access::ThumbnailDecodeFailures(*app).insert(record.thumbnailPath.string());
    }
    // Cleared after the rebuild, so that the flag found set at the end comes from the selections
    // below.
    Access::SetThumbnailPrefetchDirty(*app, false);

    Access::SelectFiltered(*app, 1); // its thumbnail exists: left alone
    EXPECT_EQ(Access::ThumbnailAttempts(*app).size(), 2u);
    Access::SelectFiltered(*app, 0); // missing after an earlier failure: queued again
    // Both marks must go, along with the dirty flag being set, for the record to be taken up
    // again.
    EXPECT_EQ(Access::ThumbnailAttempts(*app).count("/models/alpha.glb"), 0u);
    EXPECT_EQ(Access::ThumbnailDecodeFailures(*app).count("/nonexistent/thumbnails/alpha.png"), 0u);
    EXPECT_TRUE(Access::ThumbnailPrefetchDirty(*app));
}

TEST(filter, SelectingScrollsTheCardIntoView)
{
    std::vector<Model> models;
    for (int i = 0; i < 40; ++i)
        models.push_back({"model " + std::to_string(100 + i), "A", {}});
    auto app = MakeAppWithModels(models);
    Access::RebuildFilter(*app, false, true);
    Access::SelectFiltered(*app, 39);
    const float scroll = Access::ThumbnailScroll(*app);
    // The visible height is 850 - 82 = 768 pixels. The test sets no window height, so the 900 has
    // to agree with the app's own default.
    const float visible = (900.0f - 46.0f - 4.0f) - 82.0f;
    // Cards start 150 pixels apart and are 142 high, so the last one ends at 5850 + 142 = 5992.
    // The scroll must therefore be at least 5992 - 768 = 5224, less half a pixel of tolerance.
    EXPECT_GE(scroll + visible, 39 * 150.0f + 142.0f - 0.5f);
    Access::SelectFiltered(*app, 0);
    // Going back to the first card must scroll up as well, all the way to the top.
    EXPECT_EQ(Access::ThumbnailScroll(*app), 0.0f);
}

} // namespace
