// The built program under the test display opening Debian's glTF samples: the loaded group's
// timing line, the framed engine (kept as test-artifacts/asset_model.png), its LOD cache, a
// level and a camera chosen by key and drag saved in the session, and the failure line of a
// file it cannot load.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "asset_library_ui_format.h"
#include "asset_preview_layout.h"
#include "model_fixture.h"
#include "program_run.h"
#include "window_capture.h"

namespace {

using namespace asset_library_test;
namespace fs = std::filesystem;
using namespace tarvik::asset_library;
using tarvik::asset_library_app::AssetLibraryApp;
using tarvik::asset_library_app::FormatCount;
using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;


// Pixels that differ between two captures of the same size inside the rectangle.
int ChangedPixels(const Image& a, const Image& b, int x1, int y1, int x2, int y2)
{
    // The right and bottom edges are exclusive, so a range of cx - 120 to cx + 120 covers 240
    // columns. Pixels that Near accepts as equal are not counted.
    int count = 0;
    for (int y = y1; y < y2; ++y)
        for (int x = x1; x < x2; ++x)
            count += a.Near(x, y, b.At(x, y)) ? 0 : 1;
    return count;
}

// The tests copy their models from here with the throwing form of copy_file, so a missing sample
// fails the test at the copy.
const fs::path kSamples = "/usr/share/assimp/models";

class model_e2e : public asset_library_test::DisplayTest
{
};

TEST_F(model_e2e, EngineGroupIsLoadedAndItsLODCacheWritten)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    // The model is copied into a directory of its own, so the asset path given to the program
    // holds this one file.
    fs::copy_file(kSamples / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", models / "2CylinderEngine.glb");
    ProgramRun run(home, {"--asset-path", models.string(), "--open", (models / "2CylinderEngine.glb").string()}, {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group ready: viewports=1 cpu_decode_wait_ms="}))
        << run.Log();
    EXPECT_NE(run.Log().find(" gpu_upload_ms="), std::string::npos);
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();

    const fs::path lodRoot = home.root / "cache/tarvik/assets/lod";
    const auto deadline = std::chrono::steady_clock::now() + asset_library_test::kDeadline;
    bool cached = false;
    // The program writes the cache in its own time, so the tree is walked again every 100 ms until
    // a manifest turns up or the deadline passes.
    while (!cached && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        // The directory may not exist yet or may change during the walk. With the error code
        // overloads this ends the round instead of throwing, and the next round starts with a
        // fresh error.
        for (fs::recursive_directory_iterator it(lodRoot, error), end; !error && it != end; it.increment(error))
            cached = cached || it->path().filename() == "manifest.json";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(cached);

    // The engine framed over the grid: drawn pixels around the preview's centre.
    std::optional<Image> framed;
    int cx = 0, cy = 0;
    // The callback also stores the preview's centre in cx and cy. The checks and the drag below
    // use these values, so they come from the last image it examined.
    framed = CaptureUntil(window, home.root.Path(), [&](const Image& image) {
        const auto viewport =
            tarvik::asset_library::ComputeAssetPreviewLayout(image.width, image.height, 360.0f).Viewport;
        cx = static_cast<int>((viewport.x1 + viewport.x2) / 2);
        cy = static_cast<int>((viewport.y1 + viewport.y2) / 2);
        // More than 900 drawn pixels (3600 / 4) near the centre are required, so a capture taken
        // before the engine appears is passed over.
        return DrawnPixels(image, cx, cy, 30) > 3600 / 4;
    });
    const fs::path artifacts = tarvik_test::BuildPath("artifacts");
    // Saved before the assertion, so that a failing run leaves a picture to look at too.
    Capture(window, home.root.Path(), artifacts / "asset_model.png");
    ASSERT_TRUE(framed) << run.Log();
    EXPECT_GT(DrawnPixels(*framed, cx, cy, 30), 3600 / 4) << "the engine at the centre; see asset_model.png";
    EXPECT_GT(framed->BrightPixels(20, 170, 160, 190), 10) << "the engine's card name in the rail";

    // Key 4 asks for LOD3; a drag in the preview turns the camera.
    ShellOutput("xdotool windowfocus --sync " + window);
    ShellOutput("xdotool key 4");
    const std::string at = " --window " + window + " ";
    // With --window the coordinates count from the window's corner, as cx and cy do. The button
    // goes down at the centre and stays down during the moves that follow.
    ShellOutput("xdotool mousemove" + at + std::to_string(cx) + " " + std::to_string(cy) + " mousedown 1");
    // Eight steps of 10 and 4 pixels end 80 to the right and 32 below the start, the distances
    // behind the yaw and pitch expected from the session.
    for (int step = 1; step <= 8; ++step)
        ShellOutput("xdotool mousemove" + at + std::to_string(cx + 10 * step) + " " + std::to_string(cy + 4 * step));
    ShellOutput("xdotool mouseup 1");
    // The turned model shows before the program is told to end: the events were handled.
    const std::optional<Image> turned = CaptureUntil(window, home.root.Path(), [&](const Image& image) {
        // The size is compared first, because ChangedPixels reads both images at the same
        // coordinates. More than 500 of the 57600 pixels around the centre must differ.
        return image.width == framed->width && image.height == framed->height &&
               ChangedPixels(image, *framed, cx - 120, cy - 120, cx + 120, cy + 120) > 500;
    });
    ASSERT_TRUE(turned) << run.Log();
    run.Signal(SIGTERM);
    // Waiting for the exit comes before reading the settings, since the session is checked as the
    // ended program left it.
    EXPECT_EQ(run.Wait(), 0) << run.Log();

    std::ifstream file(home.Settings());
    // With exceptions turned off, unreadable JSON gives a discarded value, which the is_object
    // check reports as an ordinary failure.
    const nlohmann::json settings = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(settings.is_object()) << home.Settings();
    const nlohmann::json& session = settings["session"];
    // Levels count from 0 and keys from 1, so key 4 is stored as 3. The default of -2 cannot pass
    // for it if the entry is missing.
    EXPECT_EQ(session.value("requested_lod", -2), 3);
    // Framed at yaw 0.55 and pitch 0.22; 80 pixels right and 32 down at 0.008 rad a pixel.
    EXPECT_NEAR(session.value("yaw", 0.0), 0.55 - 0.64, 0.1);
    // Dragging right lowers the yaw to -0.09 and dragging down raises the pitch to 0.476. The
    // tolerance of 0.1 rad equals 12.5 pixels of drag.
    EXPECT_NEAR(session.value("pitch", 0.0), 0.22 + 0.256, 0.1);
    EXPECT_EQ(session.value("selected_asset", std::string()), fs::weakly_canonical(models / "2CylinderEngine.glb").string());
}

TEST_F(model_e2e, GltfOneSampleReportsTheFailedGroup)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    fs::copy_file(kSamples / "glTF/BoxTextured-glTF-Binary/BoxTextured.glb", models / "BoxTextured.glb");
    ProgramRun run(home, {"--asset-path", models.string(), "--open", (models / "BoxTextured.glb").string()}, {});
    // The two pieces leave out the measured time between them, which differs from run to run.
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group failed after ", " ms CPU wait: "})) << run.Log();
    run.Signal(SIGTERM);
    // A model that fails to load must not bring the program down: it still ends normally on the
    // signal.
    EXPECT_EQ(run.Wait(), 0);
}

// The application object in this process, with a private home: the inspector's LOD lines once
// the cache is written and after choosing LOD3, then a second object started on the session
// the first would save.
TEST_F(model_e2e, InspectorShowsTheCachedLevelAndARestartRestoresTheView)
{
    tarvik_test::TempDir home("tarvik-asset-home");
    // The environment is set before either application object is built and stays set for both, so
    // the second finds the cache the first wrote.
    tarvik_test::ScopedEnv homeVariable("HOME", home.Path());
    tarvik_test::ScopedEnv data("XDG_DATA_HOME", home / "data");
    tarvik_test::ScopedEnv cache("XDG_CACHE_HOME", home / "cache");
    tarvik_test::ScopedEnv config("XDG_CONFIG_HOME", home / "config");
    tarvik_test::ScopedEnv state("XDG_STATE_HOME", home / "state");
    const fs::path models = home / "models";
    fs::create_directories(models);
    fs::copy_file(tarvik_test::kEngineGLB, models / "2CylinderEngine.glb");
    const fs::path engine = fs::weakly_canonical(models / "2CylinderEngine.glb");
    // Declared before the application objects and so destroyed after them: the context still
    // exists when they are torn down.
    tarvik_test::HeadlessGL gl(3, 3, 1440, 900);
    ASSERT_TRUE(gl.Ok()) << gl.ErrorText();

    AssetLibrarySessionState saved;
    {
        // The inner block ends the first object before the second starts; only saved carries its
        // state across.
        AssetLibraryApp app({}, {}, {}, std::nullopt);
        tarvik_test::SelectAndWaitForPreload(app, engine);
        Access::LoadSelectedModel(app);
        ASSERT_TRUE(Access::Model(app).IsLoaded());
        ASSERT_TRUE(tarvik_test::UpdateUntilStatus(app, "LOD cache ready: 2CylinderEngine (")) << Access::StatusText(app);
        const std::string font = Access::FindFontPath(app);
        ASSERT_TRUE(Access::InitUI(app, font)) << font;
        Access::RenderUI(app);
        // The inspector's text is checked through the text textures: a nonzero one means that
        // exact string was drawn at size 13. Being a reference, ui also shows what later renders
        // add.
        const auto& ui = Access::UI(app);
        EXPECT_NE(ui.CachedTextTexture("Cache Ready", 13), 0u);
        EXPECT_NE(ui.CachedTextTexture("Active LOD0", 13), 0u);
        // The absence of this line now gives meaning to finding it after LOD3 is chosen.
        EXPECT_EQ(ui.CachedTextTexture("Active LOD3", 13), 0u);
        const auto& levels = Access::Manifest(app).levels;
        // Level 3 is read further down, so at least four levels are needed.
        ASSERT_GE(levels.size(), 4u);
        // The line names the full count first and the current one after it. At LOD0 both are the
        // same number, hence the 0.0% reduction; at LOD3 only the second changes.
        const std::string full = "LOD0 " + FormatCount(levels[0].triangles) + "   Current LOD ";
        EXPECT_NE(ui.CachedTextTexture(full + FormatCount(levels[0].triangles) + " triangles", 13), 0u);
        EXPECT_NE(ui.CachedTextTexture("0.0% reduction", 13), 0u);

        // The cache is ready by now, so the level applies within the call, with no update in
        // between.
        Access::ApplyLODKey(app, AssetLODLevel::LOD3);
        EXPECT_EQ(Access::ActiveLOD(app), AssetLODLevel::LOD3);
        Access::RenderUI(app);
        EXPECT_NE(ui.CachedTextTexture("Active LOD3", 13), 0u);
        EXPECT_LT(levels[3].triangles, levels[0].triangles);
        EXPECT_NE(ui.CachedTextTexture(full + FormatCount(levels[3].triangles) + " triangles", 13), 0u);

        // The view is moved away from its framed position, so that a restart which merely framed
        // the model again would fail the comparisons below.
        Access::Yaw(app) = 1.25f;
        Access::Pitch(app) = -0.4f;
        Access::Distance(app) *= 1.5f;
        Access::Target(app)[0] += 0.25f;
        saved = Access::SessionStateToSave(app);
        // The UI is destroyed and the workers are stopped while both the object and its context
        // still exist.
        Access::DestroyUI(app);
        Access::StopModelPreloadWorkers(app);
    }
    EXPECT_EQ(saved.requestedLod, 3);
    EXPECT_EQ(saved.selectedAssetPath, engine.string());

    // The first object had its record added by hand; this one gets the directory as a root, so a
    // scan has to find the model and the session has to select it.
    AssetLibraryApp restarted({}, {models}, {}, saved);
    ASSERT_TRUE(tarvik_test::ScanAndLoadFirstSelection(restarted)) << Access::StatusText(restarted);
    ASSERT_NE(Access::SelectedAsset(restarted), nullptr);
    EXPECT_EQ(Access::SelectedAsset(restarted)->path, engine);
    EXPECT_FLOAT_EQ(Access::Yaw(restarted), saved.yaw);
    EXPECT_FLOAT_EQ(Access::Pitch(restarted), saved.pitch);
    EXPECT_FLOAT_EQ(Access::Distance(restarted), saved.distance);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FLOAT_EQ(Access::Target(restarted)[axis], saved.target[axis]);
    EXPECT_EQ(Access::RequestedLOD(restarted), AssetLODLevel::LOD3);
    // Checked beside the requested level, as a request alone could still be showing LOD0. Here the
    // cached level is in use as soon as the load is done.
    EXPECT_EQ(Access::ActiveLOD(restarted), AssetLODLevel::LOD3);
    Access::StopModelPreloadWorkers(restarted);
}

} // namespace
