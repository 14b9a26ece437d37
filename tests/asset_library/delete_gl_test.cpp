// Deleting the model of a viewport, through the application object on a headless context
// with caches in a temporary folder: the other tiles keep their loaded models under shifted
// indexes, the deleted slot shows the placeholder, a delete waits for a LOD job of the same
// model (and no new job starts for it meanwhile), a model reached through a symbolic link
// loses the link but not its target, and a file that cannot be removed stays listed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "app_events.h"
#include "app_test_access.h"
#include "asset_library_app_layout.h"
#include "asset_preview_layout.h"
#include "assets/asset_lod.h"
#include "gl_fixture.h"
#include "glb_builder.h"
#include "temp_dir.h"

namespace {

namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;

// The suite is named "delete" (ctest asset_library.delete.<Case>), a word TEST_F cannot take
// as a class name: the fixture is given to gtest's own test definition instead.
#define DELETE_TEST(Name) GTEST_TEST_(delete, Name, DeleteFixture, ::testing::internal::GetTypeId<DeleteFixture>())

// Holds one application object with its own GL context and temporary folders. The tests drive it
// without a main loop: they call Update with invented tick values and report the overlays as
// presented themselves.
class DeleteFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test touches GL
        // without a context.
        ASSERT_TRUE(gl.Ok()) << gl.ErrorText();
        // The card position in the search field test is computed for this same 1280 by 800 window.
        Access::Width(app) = 1280;
        Access::Height(app) = 800;
    }
    void TearDown() override
    {
        // The loaded models are released here, while the GL context still exists.
        Access::ClearAdditionalViewportModels(app);
        Access::Model(app).Clear();
    }

    // Records m0.. in list order, each a small grid model.
    void Catalogue(int count)
    {
        const std::string grid = tarvik_test::BuildGridGLB(1, 1);
        for (int i = 0; i < count; ++i) {
            AssetRecord record;
            record.name = "m" + std::to_string(i);
            record.path = fs::path(directory / "models") / (record.name + ".glb");
            // Both paths are equal for a plain file; they differ only for a model found through a
            // link, which has its own test below.
            record.walkPath = record.path;
            tarvik_test::WriteFile(record.path, grid);
            Access::Records(app).push_back(record);
        }
        // The filtered list holds indexes into the records, so it is rebuilt whenever a test has
        // changed them.
        Access::RebuildFilter(app, false, false);
    }
    // The number is the one the file was created with, not a record index: once m5 is deleted,
    // record 5 is m6 while PathOf(5) still names m5.
    fs::path PathOf(int i) const { return fs::path(directory / "models") / ("m" + std::to_string(i) + ".glb"); }

    // The primary viewport on record `primary` with `tiles` tiles, and the tile showing
    // `chosen` selected (clicked).
    void Show(std::int32_t primary, std::uint32_t tiles, const fs::path& chosen)
    {
        // Takes an index into the records, not a position in the filtered list. The ASSERT macros
        // return from the function on failure, which is why these helpers return void.
        ASSERT_TRUE(Access::Model(app).LoadFile(Access::Records(app)[static_cast<std::size_t>(primary)].path));
        Access::SetSelectedIndex(app, primary);
        Access::SetViewportCount(app, tiles);
        // The primary tile is not among the additional ones: primary 3 with 4 tiles gives
        // additional records 4, 5 and 6.
        Access::RebuildAdditionalViewportModels(app);
        // A delete acts on this path, which need not belong to the primary record, or even to a
        // tile on screen: some tests show m0 alone and delete another model.
        Access::SelectedViewportPath(app) = chosen;
    }

    // Delete, confirm, and the frame that shows the overlay, then the update that removes.
    void DeleteChosen()
    {
        // The request only opens the confirmation and the confirmation only queues the delete. The
        // file is touched in the first Update after the overlay was presented, so the user sees
        // the message before the work blocks the frame.
        Access::RequestDelete(app);
        ASSERT_TRUE(Access::DeleteConfirmationVisible(app)) << Access::StatusText(app);
        Access::ConfirmDelete(app);
        ASSERT_TRUE(Access::DeleteQueued(app)) << Access::StatusText(app);
        // This update comes before the overlay is reported as presented, so the delete must still
        // be queued after it.
        Access::Update(app, 1000);
        EXPECT_TRUE(Access::DeleteQueued(app)) << "nothing happens before the overlay was presented";
        Access::MarkOverlaysPresented(app);
        Access::Update(app, 1016);
        // The queue is emptied whether the removal worked or not; the test with the immutable file
        // goes through here as well.
        EXPECT_FALSE(Access::DeleteQueued(app));
    }

    // The order of these members matters. They are destroyed in reverse, so the application goes
    // before the GL context and the folder it uses, and both environment variables are set before
    // it is constructed.
    tarvik_test::HeadlessGL gl{3, 3, 64, 64};
    tarvik_test::TempDir directory{"tarvik-asset-delete"};
    tarvik_test::ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    tarvik_test::ScopedEnv data{"XDG_DATA_HOME", directory / "data"};
    AssetLibraryApp app{{}, {}, {}, std::nullopt};
};

DELETE_TEST(OtherTilesKeepTheirModelsUnderShiftedIndexes)
{
    Catalogue(8);
    Show(3, 4, PathOf(5));
    // The deleted model m5 sits in the middle additional tile, so there is one neighbour whose
    // index stays and one whose index must shift.
    ASSERT_EQ(Access::AdditionalViewportRecords(app), (std::vector<std::size_t>{4, 5, 6}));
    // Plain addresses, kept only to compare identity later: an equal pointer shows that a tile
    // kept its model object. The middle one is not compared, as its model is dropped.
    std::vector<const GLBImporter*> before;
    for (const auto& entry : Access::AdditionalViewports(app))
        before.push_back(entry.model.get());

    // The steps of DeleteChosen are written out here, to check the status text after each one and
    // to capture standard error around the removal alone.
    Access::RequestDelete(app);
    EXPECT_EQ(Access::StatusText(app), "Confirm deletion of m5.");
    Access::ConfirmDelete(app);
    EXPECT_EQ(Access::StatusText(app), "Deleting m5 without reloading the library...");
    // Presented before the first update, so a single Update performs the delete.
    Access::MarkOverlaysPresented(app);
    testing::internal::CaptureStderr();
    Access::Update(app, 1000);
    // The same update may go on to other work that sets the status; standard error keeps it.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "Deleted m5 and 0 LOD cache directories; remaining viewports kept loaded.\n");
    EXPECT_FALSE(fs::exists(PathOf(5)));
    ASSERT_EQ(Access::Records(app).size(), 7u);
    EXPECT_EQ(Access::Records(app)[5].name, "m6");
    const auto& tiles = Access::AdditionalViewports(app);
    ASSERT_EQ(tiles.size(), 3u);
    EXPECT_EQ(tiles[0].recordIndex, 4u);
    EXPECT_EQ(tiles[2].recordIndex, 5u) << "m6 moved down by one";
    EXPECT_TRUE(tiles[1].deletedPlaceholder);
    // The slot itself stays in the list, so the tiles do not close up; it only loses its model.
    EXPECT_EQ(tiles[1].model, nullptr);
    EXPECT_EQ(tiles[0].model.get(), before[0]) << "not reloaded";
    EXPECT_EQ(tiles[2].model.get(), before[2]);
    // Index 3 lies before the erased 5 and therefore does not shift.
    EXPECT_EQ(Access::SelectedIndex(app), 3) << "the primary record stays selected";
    EXPECT_TRUE(Access::Model(app).IsLoaded());
    EXPECT_FALSE(Access::PrimaryViewportDeleted(app));
    EXPECT_TRUE(Access::DeletedAssetPaths(app).count(PathOf(5).string()));
}

// The way there, by events: a search typed into the field, a card and the viewport
// clicked, then Delete (the key, or the button): the click took the keys from the field, so
// the delete acts on the viewport the status names and removes its model and LOD cache only.
DELETE_TEST(AViewportChosenFromTheSearchFieldIsDeleted)
{
    using namespace asset_library_test;
    // The key and the button must lead to the same result, so the whole course runs once for each.
    for (const bool button : {false, true}) {
        SCOPED_TRACE(button ? "Delete button" : "Delete key");
        // The first round removed m7, so files and records are built afresh for the second one.
        Access::Records(app).clear();
        fs::remove_all(directory / "models");
        Catalogue(30);
        // Only the record is renamed. The file is still m7.glb, so PathOf(7) stays valid while the
        // search and the status text use the long name.
        Access::Records(app)[7].name = "2CylinderEngine a very long name";
        Access::Search(app).clear();
        Access::RebuildFilter(app, false, false);
        AssetLODGenerator& generator = Access::LODGenerator(app);
        // Record 8 gets a cache as well. It moves to index 7 after the delete, so a cleanup that
        // went by a stale index would be noticed.
        ASSERT_TRUE(generator.GenerateNow(PathOf(7)).success);
        ASSERT_TRUE(generator.GenerateNow(PathOf(8)).success);
        AssetLODManifest manifest;

        Button(app, true, 1, 500.0f, 30.0f);
        Button(app, false, 1, 500.0f, 30.0f);
        ASSERT_TRUE(Access::SearchActive(app));
        for (const char* letter : {"l", "o", "n", "g"}) {
            // A typed letter arrives as a key event followed by a text event, and both are sent.
            // While the field is active, neither may act as a shortcut.
            Key(app, static_cast<sdl_compat::SDL_Keycode>(letter[0]));
            Text(app, letter);
        }
        // No other name contains "long", so the card clicked next must be the one of record 7.
        ASSERT_EQ(Access::FilteredIndices(app), (std::vector<std::uint64_t>{7}));

        const PreviewRect cards = ComputeAssetPreviewLayout(1280, 800, tarvik::asset_library_app::kInspectorWidth).Cards;
        Button(app, true, 1, cards.x1 + 70.0f, cards.y1 + 70.0f);
        Button(app, false, 1, cards.x1 + 70.0f, cards.y1 + 70.0f);
        // The click on the card does not have to load the model at once; it is expected to be
        // loaded after this update with the overlay presented.
        Access::MarkOverlaysPresented(app);
        Access::Update(app, 1000);
        ASSERT_TRUE(Access::Model(app).IsLoaded()) << Access::StatusText(app);

        const PreviewRect tile = Access::ViewportTiles(app).at(0);
        const float x = (tile.x1 + tile.x2) * 0.5f, y = (tile.y1 + tile.y2) * 0.5f;
        Button(app, true, 1, x, y);
        Button(app, false, 1, x, y);
        // The text names the record the delete will act on, which proves that the click reached
        // the viewport and not the search field.
        EXPECT_EQ(Access::StatusText(app), "Selected viewport 1: 2CylinderEngine a very long name");

        if (button) {
            const UiRect rect = Access::DeleteButtonRect(app);
            Button(app, true, 1, (rect.x1 + rect.x2) * 0.5f, (rect.y1 + rect.y2) * 0.5f);
            Button(app, false, 1, (rect.x1 + rect.x2) * 0.5f, (rect.y1 + rect.y2) * 0.5f);
        } else {
            Key(app, sdl_compat::SDLK_DELETE);
        }
        ASSERT_TRUE(Access::DeleteConfirmationVisible(app)) << Access::StatusText(app);
        // Return confirms the open dialog. The removal again waits for the presented overlay and
        // the update after it.
        Key(app, sdl_compat::SDLK_RETURN);
        Access::MarkOverlaysPresented(app);
        Access::Update(app, 2000);

        EXPECT_FALSE(fs::exists(PathOf(7)));
        EXPECT_FALSE(LoadAssetLODManifest(PathOf(7), manifest, nullptr)) << "its LOD cache is gone";
        EXPECT_EQ(Access::Records(app).size(), 29u);
        // Compares all 30 files, so a wrongly removed neighbour shows up by its number.
        for (int i = 0; i < 30; ++i)
            EXPECT_EQ(fs::exists(PathOf(i)), i != 7) << i;
        EXPECT_TRUE(LoadAssetLODManifest(PathOf(8), manifest, nullptr)) << "another model's LOD cache stays";
        EXPECT_TRUE(Access::PrimaryViewportDeleted(app));
        // Nothing stays loaded for the next round, whose IsLoaded check then depends on its own
        // click.
        Access::Model(app).Clear();
    }
}

DELETE_TEST(ThePrimaryViewportShowsThePlaceholderUntilTheNextSelection)
{
    Catalogue(4);
    Show(1, 1, PathOf(1));
    DeleteChosen();
    // Unlike a delete in another tile, this one leaves no primary record, so the index becomes -1
    // and does not move on to a neighbour.
    EXPECT_EQ(Access::SelectedIndex(app), -1);
    EXPECT_TRUE(Access::PrimaryViewportDeleted(app));
    EXPECT_FALSE(Access::Model(app).IsLoaded());
    EXPECT_TRUE(Access::SelectedViewportPath(app).empty());
    // The placeholder flashes: red in the odd half-seconds.
    Access::Update(app, 1500);
    // Choosing any record, here the first in the filtered list, ends the placeholder.
    Access::SelectFiltered(app, 0);
    EXPECT_FALSE(Access::PrimaryViewportDeleted(app));
}

DELETE_TEST(DeletingTheLastRecordOfACategoryShowsAll)
{
    Catalogue(3);
    // Only m2 has this category, so its deletion would leave the filter with an empty list. Show
    // still takes 2, the record index, although m2 is the first filtered entry.
    Access::Records(app)[2].category = "Props";
    Access::Category(app) = "Props";
    Access::RebuildFilter(app, false, false);
    Show(2, 1, PathOf(2));
    DeleteChosen();
    EXPECT_EQ(Access::Category(app), "All");
}

DELETE_TEST(ASelectionChangedBeforeTheConfirmationCancels)
{
    Catalogue(3);
    Show(0, 1, PathOf(0));
    Access::RequestDelete(app);
    // The choice changes between request and confirmation. Confirming compares it with the model
    // named in the dialog, so that neither m0 nor the newly chosen m1 is removed.
    Access::SelectedViewportPath(app) = PathOf(1);
    Access::ConfirmDelete(app);
    EXPECT_EQ(Access::StatusText(app), "Deletion cancelled because the selected asset changed.");
    EXPECT_FALSE(Access::DeleteQueued(app));
    EXPECT_TRUE(fs::exists(PathOf(0)));
}

DELETE_TEST(ARescanFinishedAfterTheDeleteDoesNotBringItBack)
{
    Catalogue(3);
    AssetIndex scanned;
    scanned.RecordsMutable() = Access::Records(app); // what a walk started before saw
    Show(0, 1, PathOf(1));
    DeleteChosen();
    // The result is handed over after the delete and still lists m1. The next Update adopts it,
    // and m1 must be left out.
    Access::PublishScanResult(app, std::move(scanned), "");
    Access::Update(app, 2000);
    for (const AssetRecord& record : Access::Records(app))
        EXPECT_NE(record.path, PathOf(1));
    // The two others must be kept, so an emptied list would not pass.
    EXPECT_EQ(Access::Records(app).size(), 2u);
}

DELETE_TEST(AModelReachedThroughALinkLosesTheLinkNotItsTarget)
{
    const fs::path outside = directory / "outside/target.glb";
    tarvik_test::WriteFile(outside, tarvik_test::BuildGridGLB(2, 2));
    fs::create_directories(directory / "root");
    const fs::path link = directory / "root/linked.glb";
    fs::create_symlink(outside, link);
    AssetIndex scanned;
    ASSERT_TRUE(scanned.Scan({directory / "root"}, nullptr));
    ASSERT_EQ(scanned.Records().size(), 1u);
    // The record keeps both ends: walkPath is the link the scan met and path the resolved file.
    // The delete removes the first, while the LOD cache belongs to the second.
    EXPECT_EQ(scanned.Records()[0].walkPath, link);
    EXPECT_EQ(scanned.Records()[0].path, fs::canonical(outside));
    Access::Records(app) = scanned.Records();
    Access::RebuildFilter(app, false, false);
    ASSERT_TRUE(Access::LODGenerator(app).GenerateNow(scanned.Records()[0].path).success);
    AssetLODManifest manifest;
    ASSERT_TRUE(LoadAssetLODManifest(fs::canonical(outside), manifest, nullptr));

    Show(0, 1, scanned.Records()[0].path);
    DeleteChosen();
    std::error_code error;
    // symlink_status looks at the link itself and does not follow it to the target.
    EXPECT_EQ(fs::symlink_status(link, error).type(), fs::file_type::not_found) << "the link is gone";
    EXPECT_TRUE(fs::exists(outside)) << "its target stays";
    EXPECT_FALSE(LoadAssetLODManifest(fs::canonical(outside), manifest, nullptr)) << "the LOD cache is gone";
    // The record is named after the resolved file, so the message says "target" and not "linked".
    // Searching backwards from position 0 with rfind tests for a prefix.
    EXPECT_EQ(Access::StatusText(app).rfind("Deleted target and 1 LOD cache directory;", 0), 0u)
        << Access::StatusText(app);
    EXPECT_TRUE(Access::Records(app).empty());
}

DELETE_TEST(AnImmutableFileStaysListed)
{
    Catalogue(2);
    // The immutable attribute blocks the removal even for root, which plain file permissions would
    // not. Setting it needs the privilege and a file system that supports it, hence the check of
    // the exit code.
    ASSERT_EQ(std::system(("chattr +i '" + PathOf(1).string() + "'").c_str()), 0);
    Show(1, 1, PathOf(1));
    DeleteChosen();
    // Cleared before the checks, so the temporary folder can be removed even when one of them
    // fails.
    std::system(("chattr -i '" + PathOf(1).string() + "'").c_str());
    EXPECT_EQ(Access::StatusText(app).rfind("Delete failed: ", 0), 0u) << Access::StatusText(app);
    EXPECT_TRUE(fs::exists(PathOf(1)));
    // After a failed removal the record, the selection and the viewport stay as they were, since
    // the file is still there.
    EXPECT_EQ(Access::Records(app).size(), 2u);
    EXPECT_EQ(Access::SelectedIndex(app), 1);
    EXPECT_FALSE(Access::PrimaryViewportDeleted(app));
}

DELETE_TEST(ADeleteWaitsForTheLODJobOfItsModel)
{
    Catalogue(2);
    // A large model keeps the single LOD worker busy, so m1's job stays queued behind it.
    const fs::path large = directory / "models/large.glb";
    tarvik_test::WriteFile(large, tarvik_test::BuildGridGLB(400, 400));
    AssetLODGenerator& generator = Access::LODGenerator(app);
    ASSERT_TRUE(generator.Request(large));
    ASSERT_TRUE(generator.Request(PathOf(1)));
    Show(1, 1, PathOf(1));
    Access::RequestDelete(app);
    Access::ConfirmDelete(app);
    // With a LOD job outstanding, confirming makes the delete pending and not yet queued. It
    // becomes queued when the job has ended, and then needs the presented overlay like any other.
    ASSERT_TRUE(Access::DeletePending(app)) << Access::StatusText(app);
    EXPECT_EQ(Access::StatusText(app), "Delete queued for m1; waiting for active LOD generation to finish.");
    // A second request during the wait opens no new confirmation; it only reports the delete
    // already under way.
    Access::RequestDelete(app);
    EXPECT_EQ(Access::StatusText(app), "Waiting to delete m1.");

    // Until the job ends, nothing is removed; then the delete runs by itself.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    std::uint64_t now = 2000;
    while (Access::DeletePending(app) && std::chrono::steady_clock::now() < deadline) {
        // Checked before each Update. The update that ends the wait does not remove the file
        // either, as no overlay has been presented yet.
        EXPECT_TRUE(fs::exists(PathOf(1)));
        Access::Update(app, now += 16);
        // The ticks passed to Update are invented, but the worker needs real time, so the loop
        // sleeps between the updates.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(Access::DeletePending(app)) << "the LOD jobs did not end";
    // No new LOD generation starts for a model about to be deleted.
    const std::uint64_t requests = Access::LODGenerationRequests(app);
    Access::RequestSelectedLOD(app, true);
    EXPECT_EQ(Access::LODGenerationRequests(app), requests);
    Access::MarkOverlaysPresented(app);
    Access::Update(app, now + 16);
    EXPECT_FALSE(fs::exists(PathOf(1)));
    // The job was allowed to finish, so it left a cache, and the delete counts and removes that
    // one too.
    EXPECT_EQ(Access::StatusText(app).rfind("Deleted m1 and 1 LOD cache directory;", 0), 0u) << Access::StatusText(app);
}

DELETE_TEST(AFileAlreadyGoneLeavesTheCatalogueWithAWarning)
{
    Catalogue(3);
    Show(0, 1, PathOf(2));
    // The file vanishes after the model was chosen. Unlike a removal that fails, this still takes
    // the record out of the list, and the message becomes a warning.
    fs::remove(PathOf(2));
    testing::internal::CaptureStderr();
    DeleteChosen();
    const std::string line = testing::internal::GetCapturedStderr();
    EXPECT_EQ(line.rfind("Deleted m2; LOD cache cleanup warning: ", 0), 0u) << line;
    ASSERT_EQ(Access::Records(app).size(), 2u);
    EXPECT_EQ(Access::Records(app)[1].name, "m1");
}

DELETE_TEST(AScanAdoptedWhileTheDeleteWaitedFindsTheEntryGone)
{
    Catalogue(2);
    const fs::path large = directory / "models/large.glb";
    tarvik_test::WriteFile(large, tarvik_test::BuildGridGLB(400, 400));
    AssetLODGenerator& generator = Access::LODGenerator(app);
    ASSERT_TRUE(generator.Request(large));
    ASSERT_TRUE(generator.Request(PathOf(1)));
    Show(1, 1, PathOf(1));
    Access::RequestDelete(app);
    Access::ConfirmDelete(app);
    ASSERT_TRUE(Access::DeletePending(app)) << Access::StatusText(app);

    // A scan that no longer lists m1 is adopted while the delete waits.
    AssetIndex scanned;
    // The scan lists m0 alone, so the record the waiting delete was confirmed for disappears from
    // the list.
    scanned.RecordsMutable().push_back(Access::Records(app)[0]);
    Access::PublishScanResult(app, std::move(scanned), "");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
    std::uint64_t now = 2000;
    while (Access::DeletePending(app) && std::chrono::steady_clock::now() < deadline) {
        // Adopts the scan and polls the LOD jobs while the delete is pending.
        Access::Update(app, now += 16);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_FALSE(Access::DeletePending(app));
    ASSERT_EQ(Access::Records(app).size(), 1u) << "the scan was adopted";
    testing::internal::CaptureStderr();
    // Runs the removal directly, without the presented flag and Update, so that the captured
    // output comes from this step alone.
    ASSERT_TRUE(Access::RunPresentedDelete(app));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "no line for this case";
    // The delete must therefore keep the path from the confirmation and not look it up in the
    // records.
    EXPECT_FALSE(fs::exists(PathOf(1))) << "the file is removed all the same";
    EXPECT_EQ(Access::StatusText(app), "Deleted m1, but its loaded library entry was already absent.");
}

} // namespace
