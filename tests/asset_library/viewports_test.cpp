// The viewport-count slider panel driven by pointer events, tile labels, the benchmark's mode
// text per tile, and a click on a tile marking the target of Delete.
#include <gtest/gtest.h>

#include <set>

#include "app_events.h"
#include "app_test_access.h"
#include "asset_delete_dialog.h"
#include "asset_library_ui_format.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using tarvik::asset_library_app::UiRect;
using tarvik::asset_library_app::ViewportLabelText;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
using asset_library_test::Button;
using asset_library_test::Motion;

// Drives the viewport panel, the tiles and the delete notice with pointer and key events, without
// opening a window or calling Run. The fixture gives the app a size of 1440 by 900; tests take
// rectangles from the app, or compute them for that size, and press at points derived from them.
// Results are read back through Access as the count, the status text and the marked tile. Slot 0
// is the selected record's tile, and slot n shows additional entry n - 1, which names its record
// by index.
class viewports : public testing::Test
{
protected:
    // The delete notice test computes its button for the same 1440 by 900, so a change here has to
    // be made there too.
    void SetUp() override
    {
        Access::Width(app) = 1440;
        Access::Height(app) = 900;
    }
    // Records named as given, all listed, the first selected.
    void Catalogue(const std::vector<std::string>& names)
    {
        for (const std::string& name : names) {
            AssetRecord record;
            // No file is written at this path, so the fixture suits tests that need names and
            // indices but no loaded model.
            record.path = home / (name + ".glb");
            record.name = name;
            Access::Records(app).push_back(record);
        }
        Access::RebuildFilter(app, false, true);
    }
    // Press and release fall on the same point, so the pair is a click and not a drag.
    void Click(float x, float y)
    {
        Button(app, true, 1, x, y);
        Button(app, false, 1, x, y);
    }

    // Declaration order matters: the directory comes first because the variables point into it,
    // and the app last so that it is constructed with them in place. Destruction runs in reverse,
    // so the app goes while the environment still holds.
    tarvik_test::TempDir home{"tarvik-asset-viewports"};
    tarvik_test::ScopedEnv homeVariable{"HOME", home.Path()};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", home / "data"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", home / "cache"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

TEST_F(viewports, SliderPassesOnlyTheEightCountsAndThePanelSwallowsOtherPresses)
{
    const UiRect track = Access::ViewportSliderRect(app);
    const UiRect panel = Access::ViewportPanelRect(app);
    const float y = track.y2;

    // Grabbed 6 pixels left of the track; dragged to the right end and beyond.
    Access::SetViewportCountNow(app, 16);
    // Starting from 16, the press alone has to bring the count to 1; the drag below has not begun
    // yet.
    Button(app, true, 1, track.x1 - 6.0f, y);
    EXPECT_EQ(Access::ViewportCount(app), 1u);
    // Seeded with the count after the press, then extended on a change. A count skipped, or one
    // the knob jumps back to, would alter the sequence compared below.
    std::vector<std::uint32_t> passed{Access::ViewportCount(app)};
    for (float x = track.x1 - 6.0f; x <= track.x2 + 40.0f; x += 1.0f) {
        Motion(app, x, y, 1);
        if (Access::ViewportCount(app) != passed.back())
            passed.push_back(Access::ViewportCount(app));
    }
    Button(app, false, 1, track.x2 + 40.0f, y);
    EXPECT_EQ(passed, (std::vector<std::uint32_t>{1, 2, 4, 6, 8, 9, 12, 16}));
    // Nothing is selected, so nothing loads.
    EXPECT_EQ(Access::StatusText(app), "Tiled 16 viewports: no model selected");

    // The knob sits at the count's step.
    Access::SetViewportCountNow(app, 6);
    // The stops are evenly spaced by their place in the list, not by their value: 6 is at index 3
    // of eight, so the knob sits at 3/7 of the track and not near 6/16.
    EXPECT_NEAR(Access::ViewportSliderPosition(app), track.x1 + (track.x2 - track.x1) * 3.0f / 7.0f, 0.01f);

    // One pixel further out, the caption and the panel's foot: consumed, nothing changes.
    Access::StatusText(app) = "before";
    for (const auto& [x, py] : {std::pair{track.x1 - 7.0f, y}, std::pair{panel.x1 + 20.0f, panel.y1 + 10.0f},
                                std::pair{panel.x2 - 2.0f, panel.y2}}) {
        // Called directly because its return value tells whether the press was consumed, which the
        // event helper does not show.
        EXPECT_TRUE(Access::HandleClick(app, x, py)) << x << ", " << py;
        // Had the press taken hold of the knob, this move to the right end would set 16; the count
        // of 6 checked after the loop shows that no drag began.
        Motion(app, track.x2, y, 1);
        Button(app, false, 1, x, py);
    }
    EXPECT_EQ(Access::ViewportCount(app), 6u);
    EXPECT_EQ(Access::StatusText(app), "before");
}

TEST_F(viewports, CountsNormaliseAndAnUnchangedCountDoesNothing)
{
    Access::SetViewportCountNow(app, 2);
    // Set by hand as a marker: a request that ends at the current count has to leave it, and a
    // real change has to clear it.
    Access::SelectedViewportPath(app) = home / "a.glb";
    Access::StatusText(app) = "before";
    Access::SetViewportCountNow(app, 3); // the nearest count below on a tie
    EXPECT_EQ(Access::ViewportCount(app), 2u);
    EXPECT_EQ(Access::StatusText(app), "before");
    EXPECT_FALSE(Access::SelectedViewportPath(app).empty());

    // Another tie, 14 being two away from both 12 and 16, and again the lower count wins.
    Access::SetViewportCountNow(app, 14);
    EXPECT_EQ(Access::ViewportCount(app), 12u);
    EXPECT_TRUE(Access::SelectedViewportPath(app).empty()) << "a new count forgets the tile selection";
    // Below the smallest count the request ends at 1, so there is no state without a tile.
    Access::SetViewportCountNow(app, 0);
    EXPECT_EQ(Access::ViewportCount(app), 1u);
}

TEST_F(viewports, LabelNameGetsTheRoomThePrefixLeaves)
{
    const struct
    {
        // Counted from zero, while the label counts from one: slot 11 reads "12".
        std::size_t slot;
        bool selected;
        const char* mode;
        const char* name;
        float width;
        const char* label;
    } cases[] = {
        // 120 pixels: room 15, the prefix 8, the name 7.
        {1, false, "LIT", "Oak tree", 120.0f, "2  LIT  Oak ..."},
        {1, true, "LIT", "Oak tree", 400.0f, "2  SELECTED  LIT  Oak tree"},
        // Room 8 at most: the name keeps 4 characters whatever the prefix.
        {0, false, "UNLIT", "Oak tree", 40.0f, "1  UNLIT  O..."},
        {11, true, "LIT 1000x LOD3 MISSING", "Oak tree", 160.0f, "12  SELECTED  LIT 1000x LOD3 MISSING  O..."},
    };
    // The dots count towards the name's room: 7 characters are "Oak " and three dots, and the
    // least room of 4 is "O" and three dots. In the last case the prefix alone takes 38
    // characters, so the label runs past its room and the name is still not dropped.
    for (const auto& c : cases)
        EXPECT_EQ(ViewportLabelText(c.slot, c.selected, c.mode, c.name, c.width), c.label) << c.label;
}

// Two tiles of models alike but for their middle, read against each other (the catalogue's
// names): their headers read apart at every tile width; a header whose name fits, or that has no alike name, is as before.
TEST_F(viewports, HeadersOfModelsAlikeButForTheirMiddleReadApart)
{
    // The two differ in one word well inside the name, so a cut that keeps the beginning, or the
    // beginning and the tail, could give both the same text.
    const std::string Alpha = "aaaa long model name for the catalogue alpha then the same tail";
    const std::string Bravo = "aaaa long model name for the catalogue bravo then the same tail";
    for (const float Width : {120.0f, 160.0f, 240.0f, 320.0f, 480.0f, 640.0f}) {
        for (const bool bSelected : {false, true}) {
            const std::string Second = ViewportLabelText(1, bSelected, "LIT", Alpha, Width, {Bravo, "Crate"});
            const std::string Third = ViewportLabelText(2, bSelected, "LIT", Bravo, Width, {Alpha, "Crate"});
            // An empty name yields the bare prefix. It is cut off before comparing, since the tile
            // numbers 2 and 3 would make the whole headers differ even with equal names.
            const std::string Lead2 = ViewportLabelText(1, bSelected, "LIT", "", Width);
            const std::string Lead3 = ViewportLabelText(2, bSelected, "LIT", "", Width);
            // Asserted before the cut: substr throws when the start lies beyond the string, and a
            // header without its prefix would leave the wrong part to compare.
            ASSERT_TRUE(Second.starts_with(Lead2) && Third.starts_with(Lead3)) << Second << " / " << Third;
            const std::string Name2 = Second.substr(Lead2.size()), Name3 = Third.substr(Lead3.size());
            EXPECT_NE(Name2, Name3) << Width;
        }
    }
    // With another name to read against, both labels still equal those of the table in the test
    // above: the plain cut at 120 pixels, the whole name at 400.
    EXPECT_EQ(ViewportLabelText(1, false, "LIT", "Oak tree", 120.0f, {"Oak trek"}), "2  LIT  Oak ...");
    EXPECT_EQ(ViewportLabelText(1, true, "LIT", "Oak tree", 400.0f, {"Oak tree 2"}), "2  SELECTED  LIT  Oak tree");
}

TEST_F(viewports, OnlyTheTileMissingTheForcedLevelSaysSo)
{
    Catalogue({"a", "b", "c"});
    // Four tiles but two additional entries, which leaves slot 3 without an entry for the check
    // further down.
    Access::SetViewportCount(app, 4);
    Access::AddAdditionalViewport(app, 1);
    Access::AddAdditionalViewport(app, 2);
    EXPECT_EQ(Access::ViewportModeText(app, 1), "LIT");
    Access::ShowLighting(app) = false;
    EXPECT_EQ(Access::ViewportModeText(app, 0), "UNLIT");

    AssetBenchmarkSettings& benchmark = Access::Benchmark(app);
    benchmark.enabled = true;
    benchmark.instanceCount = 1000;
    benchmark.lod = AssetLODLevel::LOD3;
    Access::ShowLighting(app) = true;
    // The primary tile's levels are kept apart from those of the additional entries. Slot 0 and
    // slot 1 (entry 0) get LOD3 here; slot 2 (entry 1) stays without it.
    Access::BenchmarkLODAvailable(app)[3] = true;
    Access::AdditionalViewports(app)[0].lodAvailable[3] = true;
    EXPECT_EQ(Access::ViewportModeText(app, 0), "LIT 1000x LOD3");
    EXPECT_EQ(Access::ViewportModeText(app, 1), "LIT 1000x LOD3");
    EXPECT_EQ(Access::ViewportModeText(app, 2), "LIT 1000x LOD3 MISSING");
    EXPECT_EQ(Access::ViewportModeText(app, 3), "LIT 1000x LOD3 MISSING") << "a tile without an entry";
    // Auto forces no level, so the tile that lacked LOD3 a moment ago has nothing missing to
    // report.
    benchmark.lod = AssetLODLevel::Auto;
    EXPECT_EQ(Access::ViewportModeText(app, 2), "LIT 1000x Auto");
}

TEST_F(viewports, TileClickMarksTheDeleteTargetOnly)
{
    Catalogue({"Birch", "Fern", "Oak tree"});
    Access::SetViewportCount(app, 4);
    Access::AddAdditionalViewport(app, 1);
    Access::AddAdditionalViewport(app, 2);
    const std::vector<PreviewRect> tiles = Access::ViewportTiles(app);
    // Asserted because the lambda below indexes the tiles up to slot 3 unchecked.
    ASSERT_EQ(tiles.size(), 4u);
    const auto centre = [&](std::size_t slot) {
        return std::pair{(tiles[slot].x1 + tiles[slot].x2) / 2.0f, (tiles[slot].y1 + tiles[slot].y2) / 2.0f};
    };

    // Slot 2 leads to entry 1, that to record 2, "Oak tree"; the status counts from one and says
    // viewport 3.
    auto [x, y] = centre(2);
    Click(x, y);
    EXPECT_EQ(Access::StatusText(app), "Selected viewport 3: Oak tree");
    ASSERT_NE(Access::SelectedViewportAsset(app), nullptr);
    EXPECT_EQ(Access::SelectedViewportAsset(app)->name, "Oak tree");
    EXPECT_EQ(Access::SelectedIndex(app), 0) << "the selection itself stays";
    EXPECT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{1, 2}));

    // The primary tile, then an empty one: the mark moves, then goes.
    std::tie(x, y) = centre(0);
    Click(x, y);
    EXPECT_EQ(Access::StatusText(app), "Selected viewport 1: Birch");
    std::tie(x, y) = centre(3);
    Click(x, y);
    EXPECT_EQ(Access::SelectedViewportAsset(app), nullptr);
    // The empty tile clears the mark but writes no status, so the text of the click before
    // remains.
    EXPECT_EQ(Access::StatusText(app), "Selected viewport 1: Birch");

    // A deleted placeholder and a stale index show nothing.
    Access::AdditionalViewports(app)[0].deletedPlaceholder = true;
    // Three records are listed, so 99 lies past the end and has to give null instead of an
    // out-of-range read.
    Access::AdditionalViewports(app)[1].recordIndex = 99;
    EXPECT_EQ(Access::ViewportAssetAtSlot(app, 1), nullptr);
    EXPECT_EQ(Access::ViewportAssetAtSlot(app, 2), nullptr);
    EXPECT_EQ(Access::ViewportAssetAtSlot(app, 7), nullptr);
}

TEST_F(viewports, DeleteWithoutATileShowsTheNoticeUntilItsButtonOrAKey)
{
    asset_library_test::Key(app, sdl_compat::SDLK_DELETE);
    EXPECT_TRUE(Access::SelectionErrorVisible(app));
    EXPECT_EQ(Access::StatusText(app), "Select a model viewport before deleting.");
    Click(10.0f, 10.0f);
    EXPECT_TRUE(Access::SelectionErrorVisible(app)) << "a click beside the button";
    const AssetNoticeDialogLayout notice = ComputeAssetNoticeDialogLayout(1440, 900);
    // The button's far corner is used, so its right and bottom edges have to count as inside.
    Click(notice.Ok.x2, notice.Ok.y2);
    EXPECT_FALSE(Access::SelectionErrorVisible(app));
    for (const sdl_compat::SDL_Keycode key : {sdl_compat::SDLK_ESCAPE, sdl_compat::SDLK_RETURN}) {
        // Raised directly for both keys; G goes first to show that an unrelated key leaves the
        // notice open.
        Access::SelectionErrorVisible(app) = true;
        asset_library_test::Key(app, sdl_compat::SDLK_G);
        EXPECT_TRUE(Access::SelectionErrorVisible(app));
        asset_library_test::Key(app, key);
        EXPECT_FALSE(Access::SelectionErrorVisible(app));
    }
}

} // namespace
