// The catalogue scan of the application object over real temporary trees, without a window:
// one walk at a time, the hand-off in Update, the adoption with its selection rules, deleted
// records and the status texts.
#include <chrono>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "app_test_access.h"
#include "assets/asset_library.h"
#include "temp_dir.h"

namespace {

using namespace tarvik::asset_library;
using namespace tarvik::asset_library_app;
using Access = AssetLibraryAppTestAccess;
namespace fs = std::filesystem;

std::unique_ptr<AssetLibraryApp> MakeScanningApp(std::vector<fs::path> roots, fs::path initialPath = {},
                                                 std::optional<AssetLibrarySessionState> session = std::nullopt)
{
    return std::make_unique<AssetLibraryApp>(std::move(initialPath), std::move(roots), AssetBenchmarkSettings{},
                                             std::move(session));
}

void Touch(const fs::path& path)
{
    fs::create_directories(path.parent_path());
    tarvik_test::WriteFile(path.string(), "glTF");
}

// Waits (generously: the machine may be loaded) until the walk has published its result.
void WaitForResult(AssetLibraryApp& app)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!Access::ScanResultReady(app).load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    ASSERT_TRUE(Access::ScanResultReady(app).load()) << "the walk did not finish";
}

// A walk and its adoption through the hand-off in Update.
void ScanAndAdopt(AssetLibraryApp& app)
{
    Access::Rescan(app);
    WaitForResult(app);
    EXPECT_TRUE(app.Update(1000));
}

std::vector<std::string> Names(AssetLibraryApp& app)
{
    std::vector<std::string> names;
    for (const AssetRecord& record : Access::Records(app))
        names.push_back(record.path.filename().string());
    return names;
}

std::string SelectedName(const AssetLibraryApp& app)
{
    const AssetRecord* selected = Access::SelectedAsset(app);
    return selected ? selected->path.filename().string() : std::string();
}

std::string NoAssetsText()
{
    return "No GLB assets found. Copy models to " + UserAssetRoot().string() + " or install a Tarvik asset pack.";
}

TEST(scan, RequestsDuringAWalkStartExactlyOneMoreWalkAndDropTheFirstResult)
{
    tarvik_test::TempDir root;
    Touch(root / "alpha.glb");
    auto app = MakeScanningApp({root.Path()});

    Access::Rescan(*app);
    EXPECT_EQ(app->Status(), "Scanning asset roots...");
    // From the start of a walk until its hand-off either flag is set, so both presses only
    // mark the pending request, whether the walk still runs or its result already waits.
    sdl_compat::SDL_Event f5{};
    f5.key.type = sdl_compat::SDL_EVENT_KEY_DOWN;
    f5.key.key = sdl_compat::SDLK_F5;
    f5.key.down = true;
    Access::ProcessEvent(*app, f5);
    Access::ProcessEvent(*app, f5);
    EXPECT_TRUE(Access::RescanPending(*app));

    WaitForResult(*app);
    Touch(root / "beta.glb"); // only the second walk can see it
    EXPECT_TRUE(app->Update(1000));
    // The first result was dropped unseen and one more walk runs.
    EXPECT_TRUE(Access::Records(*app).empty());
    EXPECT_FALSE(Access::RescanPending(*app));
    EXPECT_TRUE(Access::ScanInProgress(*app).load() || Access::ScanResultReady(*app).load());
    EXPECT_EQ(app->Status(), "Scanning asset roots...");

    WaitForResult(*app);
    EXPECT_TRUE(app->Update(1001));
    EXPECT_EQ(Names(*app), (std::vector<std::string>{"alpha.glb", "beta.glb"}));
    // No third walk.
    EXPECT_FALSE(Access::ScanInProgress(*app).load());
    EXPECT_FALSE(Access::ScanResultReady(*app).load());
    EXPECT_FALSE(Access::RescanPending(*app));
    EXPECT_FALSE(app->Update(1002));
}

TEST(scan, SelectionIsFoundAgainByPathAfterItsPositionChanged)
{
    tarvik_test::TempDir root;
    Touch(root / "bravo.glb");
    Touch(root / "charlie.glb");
    auto app = MakeScanningApp({root.Path()});
    ScanAndAdopt(*app);
    ASSERT_EQ(Names(*app), (std::vector<std::string>{"bravo.glb", "charlie.glb"}));
    EXPECT_EQ(SelectedName(*app), "bravo.glb"); // the first model when nothing was selected

    Access::SelectFiltered(*app, 1);
    ASSERT_EQ(SelectedName(*app), "charlie.glb");
    Touch(root / "alpha.glb"); // sorts first: charlie moves from index 1 to 2
    ScanAndAdopt(*app);
    ASSERT_EQ(Names(*app), (std::vector<std::string>{"alpha.glb", "bravo.glb", "charlie.glb"}));
    EXPECT_EQ(Access::SelectedIndex(*app), 2);
    EXPECT_EQ(app->Status(), "Models loading...");
}

TEST(scan, ModelDeletedDuringTheWalkIsDroppedAndOneCreatedAgainIsKept)
{
    tarvik_test::TempDir root;
    for (const char* name : {"gone.glb", "back.glb", "stays.glb"})
        Touch(root / name);
    auto app = MakeScanningApp({root.Path()});
    Access::Rescan(*app);
    WaitForResult(*app); // the walk listed all three

    // Deleted by the program while the walk ran; one file is created again before adoption.
    for (const char* name : {"gone.glb", "back.glb"}) {
        fs::remove(root / name);
        Access::DeletedAssetPaths(*app).insert(fs::canonical(root.Path()).string() + "/" + name);
    }
    Touch(root / "back.glb");
    EXPECT_TRUE(app->Update(1000));
    EXPECT_EQ(Names(*app), (std::vector<std::string>{"back.glb", "stays.glb"}));
    EXPECT_TRUE(Access::DeletedAssetPaths(*app).empty());
}

TEST(scan, InitialPathOutsideEveryRootIsScannedAndSelectedOnce)
{
    tarvik_test::TempDir outside;
    Touch(outside / "models/zulu.glb");
    Touch(outside / "models/yankee.glb");
    auto app = MakeScanningApp({}, outside / "models/zulu.glb");

    ScanAndAdopt(*app);
    EXPECT_EQ(Names(*app), (std::vector<std::string>{"yankee.glb", "zulu.glb"}));
    EXPECT_EQ(SelectedName(*app), "zulu.glb");
    EXPECT_TRUE(Access::InitialPath(*app).empty());
    EXPECT_EQ(app->Status(), "Models loading...");

    // Emptied: the next walk no longer adds its folder.
    ScanAndAdopt(*app);
    EXPECT_TRUE(Names(*app).empty());
    EXPECT_EQ(Access::SelectedIndex(*app), -1);
}

TEST(scan, EmptyCatalogueSaysWhereToPutModels)
{
    tarvik_test::TempDir empty;
    Touch(empty / "readme.txt");
    auto app = MakeScanningApp({empty.Path(), empty / "missing", empty / "readme.txt"});
    ScanAndAdopt(*app);
    EXPECT_TRUE(Names(*app).empty());
    EXPECT_EQ(Access::SelectedIndex(*app), -1);
    EXPECT_EQ(app->Status(), NoAssetsText());
    EXPECT_TRUE(fs::is_directory(UserAssetRoot())); // created for the user to fill
    EXPECT_FALSE(Access::ModelLoadingRequested(*app));
}

TEST(scan, WarningAppearsOnlyWhenTheSelectionWasNotRestored)
{
    tarvik_test::TempDir root;
    Touch(root / "kilo.glb");
    Touch(root / "lima.glb");
    auto app = MakeScanningApp({root.Path()});
    ScanAndAdopt(*app);
    Access::SelectFiltered(*app, 1);

    // A walk whose result is replaced by the catalogue of the folder and a walk error.
    const auto scanWithError = [&](AssetIndex result, const std::string& error) {
        Access::Rescan(*app);
        WaitForResult(*app);
        Access::PublishScanResult(*app, std::move(result), error);
        app->Update(1000);
    };
    const auto folder = [&] {
        AssetIndex walked;
        walked.Scan({root.Path()});
        return walked;
    };

    // Rule 1 restores the previous selection: the loading text stays.
    scanWithError(folder(), "Permission denied");
    EXPECT_EQ(SelectedName(*app), "lima.glb");
    EXPECT_EQ(app->Status(), "Models loading...");

    // The selected model is gone: the fallback to the first model shows the warning.
    fs::remove(root / "lima.glb");
    scanWithError(folder(), "Permission denied");
    EXPECT_EQ(SelectedName(*app), "kilo.glb");
    EXPECT_EQ(app->Status(), "Scan warning: Permission denied");

    // An empty catalogue with a warning shows the warning in place of the hint.
    scanWithError(AssetIndex{}, "Input/output error");
    EXPECT_EQ(app->Status(), "Scan warning: Input/output error");
    EXPECT_EQ(Access::SelectedIndex(*app), -1);
}

TEST(scan, SavedSessionSelectionIsRestoredAndItsViewQueued)
{
    tarvik_test::TempDir root;
    Touch(root / "mike.glb");
    Touch(root / "november.glb");
    AssetLibrarySessionState session;
    session.selectedAssetPath = fs::canonical(root.Path()).string() + "/november.glb";
    auto app = MakeScanningApp({root.Path()}, {}, session);
    ScanAndAdopt(*app);
    EXPECT_EQ(SelectedName(*app), "november.glb");
    EXPECT_TRUE(Access::RestoreSessionViewAfterModelLoad(*app));
}

TEST(scan, UnreadableSubfolderDoesNotStopTheWalk)
{
    tarvik_test::TempDir root;
    Touch(root / "a/oscar.glb");
    Touch(root / "locked/papa.glb");
    Touch(root / "z/quebec.glb");
    fs::permissions(root / "locked", fs::perms::none);
    auto app = MakeScanningApp({root.Path()});
    ScanAndAdopt(*app);
    fs::permissions(root / "locked", fs::perms::owner_all);
    std::vector<std::string> names = Names(*app);
    EXPECT_NE(std::find(names.begin(), names.end(), "oscar.glb"), names.end());
    EXPECT_NE(std::find(names.begin(), names.end(), "quebec.glb"), names.end());
    if (::geteuid() != 0) {
        EXPECT_EQ(std::find(names.begin(), names.end(), "papa.glb"), names.end());
    }
}

TEST(scan, RescanRetriesThumbnailsAndShutdownWaitsForTheWalk)
{
    tarvik_test::TempDir root;
    Touch(root / "romeo.glb");
    auto app = MakeScanningApp({root.Path()});
    Access::ThumbnailAttempts(*app).insert("x");
    Access::ThumbnailDecodeFailures(*app).insert("y");
    Access::SetThumbnailPrefetchDirty(*app, false);
    Access::Rescan(*app);
    EXPECT_TRUE(Access::ThumbnailAttempts(*app).empty());
    EXPECT_TRUE(Access::ThumbnailDecodeFailures(*app).empty());
    EXPECT_TRUE(Access::ThumbnailPrefetchDirty(*app));
    // Destroying the object with a walk under way joins it.
    app.reset();
}

} // namespace
