// The built program under the test display with four viewports from the saved session: the
// loaded group's line, a 2 x 2 grid of models with their labels (kept as
// test-artifacts/asset_viewports.png), the orange border of a clicked tile, and the count and
// the cinema mode saved at the end; and a session whose model is gone, whose camera stays off
// the model shown in its place.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "asset_camera_fit.h"
#include "asset_preview_layout.h"
#include "model_fixture.h"
#include "program_run.h"
#include "window_capture.h"

namespace {

using namespace asset_library_test;
namespace fs = std::filesystem;
using namespace tarvik::asset_library;


// The label strip's text, drawn once the tile knows its record.
int LabelPixels(const Image& image, const PreviewRect& tile)
{
    const int x = static_cast<int>(tile.x1);
    const int y = static_cast<int>(tile.y1);
    return image.BrightPixels(x + 8, y + 6, x + 140, y + 20);
}

// Every tile holds a model at its centre and its label (the loading overlay has neither).
bool AllTilesDrawn(const Image& image)
{
    for (const PreviewRect& tile : FourViewportTiles(image))
        if (DrawnPixels(image, static_cast<int>((tile.x1 + tile.x2) / 2), static_cast<int>((tile.y1 + tile.y2) / 2),
                        20) < 1600 / 4 ||
            LabelPixels(image, tile) <= 20)
            return false;
    return true;
}

// Pixels of the tile's left edge in the border's orange (0.98, 0.52, 0.12).
int OrangeEdgePixels(const Image& image, const PreviewRect& tile)
{
    int count = 0;
    const int x = static_cast<int>(tile.x1) + 1;
    for (int y = static_cast<int>(tile.y1) + 30; y < static_cast<int>(tile.y2) - 30; ++y) {
        const Rgb pixel = image.At(x, y);
        count += pixel[0] > 220 && pixel[1] > 100 && pixel[1] < 165 && pixel[2] < 70 ? 1 : 0;
    }
    return count;
}

class viewports_e2e : public asset_library_test::DisplayTest
{
};

TEST_F(viewports_e2e, FourTilesFromTheSessionAndAClickedTileMarked)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    for (const char* name : {"Anvil", "Barrel", "Crate", "Drum", "Engine", "Forge"})
        fs::copy_file("/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                      models / (std::string(name) + ".glb"));
    fs::create_directories(home.Settings().parent_path());
    std::ofstream(home.Settings()) << R"({"schema_version": 1, "session": {"viewport_count": 4}})";

    ProgramRun run(home, {"--asset-path", models.string()}, {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group ready: viewports=4 "})) << run.Log();
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();

    const std::optional<Image> grid = CaptureUntil(window, home.root.Path(), AllTilesDrawn);
    const fs::path artifacts = tarvik_test::BuildPath("artifacts");
    Capture(window, home.root.Path(), artifacts / "asset_viewports.png");
    ASSERT_TRUE(grid) << run.Log();
    EXPECT_TRUE(AllTilesDrawn(*grid)) << "a model and a label in every tile; see asset_viewports.png";
    const std::vector<PreviewRect> tiles = FourViewportTiles(*grid);
    for (const PreviewRect& tile : tiles)
        EXPECT_EQ(OrangeEdgePixels(*grid, tile), 0);

    // A click in the third tile marks it.
    const PreviewRect& third = tiles[2];
    const int cx = static_cast<int>((third.x1 + third.x2) / 2);
    const int cy = static_cast<int>((third.y1 + third.y2) / 2);
    ShellOutput("xdotool windowfocus --sync " + window);
    ShellOutput("xdotool mousemove --window " + window + " " + std::to_string(cx) + " " + std::to_string(cy) +
                " click 1");
    const std::optional<Image> marked = CaptureUntil(window, home.root.Path(), [&](const Image& image) {
        return image.width == grid->width && OrangeEdgePixels(image, third) > 50;
    });
    ASSERT_TRUE(marked) << run.Log();
    EXPECT_GT(OrangeEdgePixels(*marked, third), 50) << run.Log();
    EXPECT_EQ(OrangeEdgePixels(*marked, tiles[1]), 0);

    ShellOutput("xdotool key m");
    // The cinema's progress bar under the toolbar shows once the key was handled.
    const auto cinemaOn = [](const Image& image) { return image.BrightPixels(16, 48, 140, 62) > 10; };
    const std::optional<Image> cinema = CaptureUntil(window, home.root.Path(), cinemaOn);
    ASSERT_TRUE(cinema && cinemaOn(*cinema)) << run.Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();

    std::ifstream file(home.Settings());
    const nlohmann::json settings = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(settings.is_object()) << home.Settings();
    EXPECT_EQ(settings["session"].value("viewport_count", 0), 4);
    EXPECT_EQ(settings["session"].value("cinema_mode", false), true);
}

// The share of the tile's pixels, below its label strip, that differ from the preview's fill.
double DrawnShare(const Image& image, const PreviewRect& tile)
{
    int drawn = 0, all = 0;
    for (int y = static_cast<int>(tile.y1) + 30; y < static_cast<int>(tile.y2) - 2; ++y)
        for (int x = static_cast<int>(tile.x1) + 2; x < static_cast<int>(tile.x2) - 2; ++x) {
            drawn += image.Near(x, y, kViewportFill) ? 0 : 1;
            ++all;
        }
    return all == 0 ? 0.0 : double(drawn) / all;
}

// Quit on a box, the box's file removed, started again: the engine shown first and the box
// beside it are each drawn whole (not a camera inside the engine filling its tile, nor a box
// tile left empty), and the quit after saves the engine with the view Frame gives it.
TEST_F(viewports_e2e, ARestartWithoutTheSavedModelFramesWhatItShows)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    fs::copy_file(tarvik_test::kEngineGLB, models / "2CylinderEngine.glb");
    fs::copy_file("/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                  models / "box copy 02.glb");
    const fs::path engine = fs::weakly_canonical(models / "2CylinderEngine.glb");
    fs::create_directories(home.Settings().parent_path());
    nlohmann::json session = {{"viewport_count", 4}, {"show_grid", false},
                              {"selected_asset", (fs::weakly_canonical(models) / "box copy 01.glb").string()},
                              {"yaw", 1.0},         {"pitch", 0.3},
                              {"distance", 2.3},    {"target", {0.0, 0.0, 0.0}}};
    std::ofstream(home.Settings()) << nlohmann::json{{"schema_version", 1}, {"session", session}}.dump();

    ProgramRun run(home, {"--asset-path", models.string()}, {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group ready: viewports=4 "})) << run.Log();
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();
    const auto framed = [](const Image& image) {
        const std::vector<PreviewRect> tiles = FourViewportTiles(image);
        for (std::size_t tile = 0; tile < 2; ++tile) {
            const double share = DrawnShare(image, tiles[tile]);
            if (share < 0.03 || share > 0.9)
                return false;
        }
        return true;
    };
    const std::optional<Image> shown = CaptureUntil(window, home.root.Path(), framed);
    Capture(window, home.root.Path(), tarvik_test::BuildPath("artifacts") / fs::path("asset_session_model_gone.png"));
    ASSERT_TRUE(shown) << run.Log();
    EXPECT_TRUE(framed(*shown)) << "both models drawn whole; see asset_session_model_gone.png";
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();

    std::ifstream file(home.Settings());
    const nlohmann::json settings = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(settings.is_object()) << home.Settings();
    const nlohmann::json& saved = settings["session"];
    EXPECT_EQ(saved.value("selected_asset", std::string()), engine.string());
    EXPECT_NEAR(saved.value("yaw", 0.0), 0.55, 1e-4);
    EXPECT_NEAR(saved.value("pitch", 0.0), 0.22, 1e-4);
    // Frame's distance for the engine in the first of four tiles.
    GLBImporter model;
    ASSERT_TRUE(model.LoadFileCpu(engine.string()));
    const PreviewRect first = FourViewportTiles(*shown).front();
    const float fitted = tarvik::asset_library::FitAssetBoundsDistance(
        {model.BoundsMin[0], model.BoundsMin[1], model.BoundsMin[2]},
        {model.BoundsMax[0], model.BoundsMax[1], model.BoundsMax[2]}, 0.55f, 0.22f, 0.72f,
        (first.x2 - first.x1) / (first.y2 - first.y1), 1.015f);
    EXPECT_NEAR(saved.value("distance", 0.0), fitted, 0.05 * fitted);
}

} // namespace
