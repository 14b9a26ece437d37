// Deleting a model in the built program under the test display: four copies of a glTF sample
// in four viewports, a click in the second tile and Delete open the confirmation, Return
// removes that file and its LOD cache while the other three stay loaded, and its tile shows
// the placeholder (kept as test-artifacts/asset_deleted.png); Delete without a selected tile
// shows the notice, which Escape closes. With a search typed into the field, a click on the
// card and one on the viewport take the keys from the field: Delete removes that model.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <map>
#include <regex>
#include <thread>

#include "build_paths.h"
#include "asset_delete_dialog.h"
#include "asset_preview_layout.h"
#include "assets/asset_lod.h"
#include "program_run.h"
#include "window_capture.h"

namespace {

using namespace asset_library_test;
namespace fs = std::filesystem;
using namespace tarvik::asset_library;

int Centre(float a, float b)
{
    return static_cast<int>((a + b) / 2);
}

bool Near(const Image& image, int x, int y, int r, int g, int b, int tolerance)
{
    const auto pixel = image.At(x, y);
    return std::abs(pixel[0] - r) <= tolerance && std::abs(pixel[1] - g) <= tolerance &&
           std::abs(pixel[2] - b) <= tolerance;
}

bool ModelDrawn(const Image& image, const PreviewRect& tile)
{
    return DrawnPixels(image, Centre(tile.x1, tile.x2), Centre(tile.y1, tile.y2), 20) >= 1600 / 4;
}

// The placeholder's fill (0.018, 0.026, 0.04) at 94 % over the tile, beside the text.
bool PlaceholderShown(const Image& image, const PreviewRect& tile)
{
    return Near(image, static_cast<int>(tile.x1) + 12, static_cast<int>(tile.y2) - 12, 5, 7, 10, 5);
}

// The cache folder of a model's LOD manifest; empty without one.
fs::path LODCacheFolder(const fs::path& model)
{
    AssetLODManifest manifest;
    if (!LoadAssetLODManifest(fs::canonical(model), manifest, nullptr))
        return {};
    return manifest.dataPath.parent_path();
}

class delete_e2e : public asset_library_test::DisplayTest
{
};

TEST_F(delete_e2e, ConfirmedDeleteRemovesOneModelAndKeepsTheOthers)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    const std::vector<std::string> names = {"Anvil", "Barrel", "Crate", "Drum"};
    for (const std::string& name : names)
        fs::copy_file("/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", models / (name + ".glb"));
    fs::create_directories(home.Settings().parent_path());
    std::ofstream(home.Settings()) << R"({"schema_version": 1, "session": {"viewport_count": 4}})";

    ProgramRun run(home, {"--asset-path", models.string(), "--open", (models / "Anvil.glb").string()}, {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group ready: viewports=4 "})) << run.Log();
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();
    const auto allDrawn = [](const Image& image) {
        for (const PreviewRect& tile : FourViewportTiles(image))
            if (!ModelDrawn(image, tile))
                return false;
        return true;
    };
    const std::optional<Image> grid = CaptureUntil(window, home.root.Path(), allDrawn);
    ASSERT_TRUE(grid && allDrawn(*grid)) << run.Log();
    const std::vector<PreviewRect> tiles = FourViewportTiles(*grid);
    const int W = grid->width, H = grid->height;

    // The caches the models have by now (the automatic LOD generation may have made some).
    std::map<std::string, fs::path> caches;
    for (const std::string& name : names)
        caches[name] = LODCacheFolder(models / (name + ".glb"));

    // Select the second tile, press Delete: the confirmation's fill (0.1, 0.035, 0.045).
    ShellOutput("xdotool windowfocus --sync " + window);
    ShellOutput("xdotool mousemove --window " + window + " " + std::to_string(Centre(tiles[1].x1, tiles[1].x2)) + " " +
                std::to_string(Centre(tiles[1].y1, tiles[1].y2)) + " click 1");
    const PreviewRect dialog = ComputeAssetDeleteDialogLayout(W, H).Dialog;
    const auto confirmation = [&](const Image& image) {
        return Near(image, static_cast<int>(dialog.x1) + 10, Centre(dialog.y1, dialog.y2), 26, 9, 11, 3);
    };
    ShellOutput("xdotool sleep 0.5 key Delete");
    std::optional<Image> shown = CaptureUntil(window, home.root.Path(), confirmation);
    ASSERT_TRUE(shown && confirmation(*shown)) << run.Log();

    ShellOutput("xdotool key Return");
    ASSERT_TRUE(run.WaitForLog({"remaining viewports kept loaded."})) << run.Log();
    std::smatch match;
    const std::string log = run.Log();
    ASSERT_TRUE(std::regex_search(log, match,
                                  std::regex("Deleted (\\S+) and (\\d+) LOD cache director(y|ies); remaining viewports "
                                             "kept loaded\\.")))
        << log;
    const std::string deleted = match[1];
    ASSERT_TRUE(caches.count(deleted)) << deleted;
    EXPECT_EQ(std::stoi(match[2]), caches[deleted].empty() ? 0 : 1);
    EXPECT_FALSE(fs::exists(models / (deleted + ".glb")));
    if (!caches[deleted].empty()) {
        EXPECT_FALSE(fs::exists(caches[deleted])) << "its LOD cache folder";
    }
    for (const std::string& name : names) {
        if (name == deleted)
            continue;
        EXPECT_TRUE(fs::exists(models / (name + ".glb"))) << name;
        if (!caches[name].empty()) {
            EXPECT_TRUE(fs::exists(caches[name])) << name << "'s LOD cache";
        }
    }

    const auto placeholder = [&](const Image& image) {
        return PlaceholderShown(image, tiles[1]) && ModelDrawn(image, tiles[0]) && ModelDrawn(image, tiles[2]) &&
               ModelDrawn(image, tiles[3]);
    };
    const std::optional<Image> after = CaptureUntil(window, home.root.Path(), placeholder);
    Capture(window, home.root.Path(), fs::path(tarvik_test::BuildPath("artifacts")) / "asset_deleted.png");
    ASSERT_TRUE(after) << run.Log();
    EXPECT_TRUE(PlaceholderShown(*after, tiles[1])) << "see asset_deleted.png";
    // Below the centred text the tile holds only the fill: no model is drawn into it.
    int filled = 0;
    const int cx = Centre(tiles[1].x1, tiles[1].x2), cy = Centre(tiles[1].y1, tiles[1].y2) + 70;
    for (int y = cy - 20; y < cy + 20; ++y)
        for (int x = cx - 20; x < cx + 20; ++x)
            filled += Near(*after, x, y, 5, 7, 10, 5) ? 1 : 0;
    EXPECT_EQ(filled, 1600);
    for (const int slot : {0, 2, 3})
        EXPECT_TRUE(ModelDrawn(*after, tiles[static_cast<std::size_t>(slot)])) << "tile " << slot;

    // No tile is selected now: Delete shows the notice, fill (0.055, 0.075, 0.11); Escape
    // closes it.
    const PreviewRect notice = ComputeAssetNoticeDialogLayout(W, H).Dialog;
    const auto noticeShown = [&](const Image& image) {
        return Near(image, static_cast<int>(notice.x1) + 10, Centre(notice.y1, notice.y2), 14, 19, 28, 3);
    };
    ShellOutput("xdotool key Delete");
    shown = CaptureUntil(window, home.root.Path(), noticeShown);
    ASSERT_TRUE(shown && noticeShown(*shown)) << run.Log();
    ShellOutput("xdotool key Escape");
    shown = CaptureUntil(window, home.root.Path(), [&](const Image& image) { return !noticeShown(image); });
    ASSERT_TRUE(shown);
    EXPECT_FALSE(noticeShown(*shown));

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

// Counted lines of the log that contain Text.
std::size_t LogCount(const std::string& log, const std::string& text)
{
    std::size_t count = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++count;
    return count;
}

TEST_F(delete_e2e, AViewportClickedFromTheSearchFieldIsDeleted)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    const std::vector<std::string> names = {"Anvil", "Barrel", "Engine a very long name"};
    for (const std::string& name : names)
        fs::copy_file("/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", models / (name + ".glb"));

    const std::string ready = "Tarvik Asset Library model group ready: ";
    ProgramRun run(home, {"--asset-path", models.string(), "--open", (models / "Anvil.glb").string()}, {});
    ASSERT_TRUE(run.WaitForLog({ready})) << run.Log();
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();
    const std::optional<Image> first = CaptureUntil(window, home.root.Path(), [](const Image&) { return true; });
    ASSERT_TRUE(first);
    const int W = first->width, H = first->height;
    const AssetPreviewLayout layout = ComputeAssetPreviewLayout(W, H, 360.0f);
    const auto click = [&](float x, float y) {
        ShellOutput("xdotool mousemove --window " + window + " " + std::to_string(static_cast<int>(x)) + " " +
                    std::to_string(static_cast<int>(y)) + " click 1");
    };

    // The search field takes "long"; the one card left is clicked and its model loads.
    ShellOutput("xdotool windowfocus --sync " + window);
    click(400.0f, 30.0f);
    ShellOutput("xdotool sleep 0.3 type --delay 50 long");
    ShellOutput("xdotool sleep 0.5");
    const std::size_t loads = LogCount(run.Log(), ready);
    click(layout.Cards.x1 + 70.0f, layout.Cards.y1 + 70.0f);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (LogCount(run.Log(), ready) <= loads && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_GT(LogCount(run.Log(), ready), loads) << run.Log();

    // The viewport clicked, Delete opens the confirmation (fill 0.1, 0.035, 0.045).
    click(Centre(layout.Viewport.x1, layout.Viewport.x2), Centre(layout.Viewport.y1, layout.Viewport.y2));
    const PreviewRect dialog = ComputeAssetDeleteDialogLayout(W, H).Dialog;
    const auto confirmation = [&](const Image& image) {
        return Near(image, static_cast<int>(dialog.x1) + 10, Centre(dialog.y1, dialog.y2), 26, 9, 11, 3);
    };
    ShellOutput("xdotool sleep 0.5 key Delete");
    const std::optional<Image> shown = CaptureUntil(window, home.root.Path(), confirmation);
    ASSERT_TRUE(shown && confirmation(*shown)) << run.Log();
    ShellOutput("xdotool key Return");
    ASSERT_TRUE(run.WaitForLog({"Deleted Engine a very long name and "})) << run.Log();
    EXPECT_FALSE(fs::exists(models / "Engine a very long name.glb"));
    EXPECT_TRUE(fs::exists(models / "Anvil.glb"));
    EXPECT_TRUE(fs::exists(models / "Barrel.glb"));

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

} // namespace
