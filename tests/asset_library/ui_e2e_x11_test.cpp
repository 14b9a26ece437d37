// The asset library's interface as a person sees it: the program runs over a folder of GLB
// samples on the test display, its window is captured with xwd, and the header, the cards,
// the inspector and the status bar are checked by their pixels; then a search typed through
// xdotool leaves one card. The first capture is kept as test-artifacts/asset_ui.png.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "build_paths.h"
#include "program_run.h"
#include "window_capture.h"

namespace {

using namespace std::chrono_literals;
using namespace asset_library_test;
namespace fs = std::filesystem;

const char* const kSampleModels[] = {
    "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
    "/usr/share/assimp/models/glTF2/BoxBadNormals-glTF-Binary/BoxBadNormals.glb",
    "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
};

// The interface's fill colours, as 8-bit values.
constexpr Rgb kBackground{6, 9, 14};
constexpr Rgb kHeaderAndStatus{14, 19, 28};
constexpr Rgb kRail{9, 13, 19};
constexpr Rgb kSelectedCard{26, 41, 61};
constexpr Rgb kCard{17, 22, 31};
constexpr Rgb kInspector{11, 15, 23};

// The card at a filtered position: a point inside it below its texts, clear of the outline.
std::pair<int, int> CardProbe(int position)
{
    return {12 + 140, 82 + position * 150 + 136};
}

bool ShowsCards(const Image& image, int count)
{
    for (int position = 0; position < 4; ++position) {
        const auto [x, y] = CardProbe(position);
        const Rgb expected = position >= count ? kRail : position == 0 ? kSelectedCard : kCard;
        if (!image.Near(x, y, expected))
            return false;
    }
    return true;
}

class ui_e2e : public asset_library_test::DisplayTest
{
};

TEST_F(ui_e2e, CataloguePanelsAndSearch)
{
    for (const char* sample : kSampleModels)
        ASSERT_TRUE(fs::is_regular_file(sample)) << sample << " (assimp-testmodels)";
    Home home;
    tarvik_test::TempDir models("tarvik-asset-models");
    for (const char* sample : kSampleModels)
        fs::copy_file(sample, fs::path(models.Path()) / fs::path(sample).filename());

    // The thumbnail folder's path is taken by a file: no thumbnail can be saved, so every
    // card keeps the placeholder's background ("rendering", then "failed") this test checks.
    fs::create_directories(home.root / "cache/tarvik");
    tarvik_test::WriteFile(home.root / "cache/tarvik/asset-thumbnails", "not a folder");
    ProgramRun run(home, {"--asset-path", models.Path()}, {});
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();

    const std::optional<Image> first =
        CaptureUntil(window, home.root.Path(), [](const Image& image) { return ShowsCards(image, 3); });
    ASSERT_TRUE(first) << run.Log();
    const fs::path artifacts = tarvik_test::BuildPath("artifacts");
    Capture(window, home.root.Path(), artifacts / "asset_ui.png");
    const Image& image = *first;
    const int W = image.width;
    const int H = image.height;
    ASSERT_GE(W, 900);
    EXPECT_TRUE(ShowsCards(image, 3)) << "three cards, the first selected; see asset_ui.png";

    // Header: its band, "GL ASSET LIBRARY", the buttons and the dim search hint.
    EXPECT_TRUE(image.Near(190, 60, kHeaderAndStatus));
    EXPECT_GT(image.BrightPixels(18, 14, 190, 36), 40) << "title";
    EXPECT_GT(image.BrightPixels(202, 16, 278, 44), 15) << "Rescan";
    EXPECT_GT(image.BrightPixels(W - 72, 16, W - 8, 44), 15) << "Light*";
    EXPECT_GT(image.BrightPixels(W - 628, 16, W - 516, 44), 10) << "category";
    int hint = 0;
    for (int y = 22; y < 38; ++y)
        for (int x = 373; x < 540; ++x)
            hint += image.At(x, y)[2] > 80 ? 1 : 0;
    EXPECT_GT(hint, 30) << "Search assets (Ctrl+F)";

    // Cards: names and categories, the placeholder.
    for (int position = 0; position < 3; ++position) {
        const int top = 82 + position * 150;
        EXPECT_GT(image.BrightPixels(19, top + 94, 160, top + 110), 20) << "name of card " << position;
        int category = 0;
        for (int y = top + 113; y < top + 126; ++y)
            for (int x = 19; x < 160; ++x)
                category += image.At(x, y)[2] > 90 ? 1 : 0;
        EXPECT_GT(category, 10) << "category of card " << position;
        EXPECT_TRUE(image.Near(14 + 3, top + 60, Rgb{20, 28, 41})) << "placeholder of card " << position;
    }

    // Background between rail and preview, the inspector with the selected model.
    EXPECT_TRUE(image.Near(190, H / 2, kBackground));
    const int inspector = W - 360;
    EXPECT_TRUE(image.Near(inspector + 4, H - 60, kInspector));
    EXPECT_GT(image.BrightPixels(inspector + 12, 90, inspector + 120, 108), 20) << "INSPECTOR";
    EXPECT_GT(image.BrightPixels(inspector + 12, 125, inspector + 300, 147), 40) << "model name";
    EXPECT_GT(image.BrightPixels(inspector + 12, 238, inspector + 310, 268), 20) << "LOD buttons";

    // Status bar: its band, the "Path" button, the status line and the key help.
    EXPECT_TRUE(image.Near(W / 2, H - 3, kHeaderAndStatus));
    EXPECT_GT(image.BrightPixels(16, H - 33, 96, H - 5), 10) << "Path";
    EXPECT_GT(image.BrightPixels(108, H - 27, 400, H - 12), 20) << "status";
    int help = 0;
    for (int y = H - 27; y < H - 12; ++y)
        for (int x = W - 610; x < W - 100; ++x)
            help += image.At(x, y)[2] > 70 ? 1 : 0;
    EXPECT_GT(help, 40) << "key help";

    // Ctrl+F and "engine": one card, the second card's place empty.
    ShellOutput("xdotool windowfocus " + window);
    ShellOutput("xdotool key ctrl+f");
    ShellOutput("xdotool type --delay 30 engine");
    const std::optional<Image> searched =
        CaptureUntil(window, home.root.Path(), [](const Image& image) { return ShowsCards(image, 1); });
    ASSERT_TRUE(searched) << "the program is " << run.State() << "\n" << run.Log();
    Capture(window, home.root.Path(), artifacts / "asset_ui_search.png");
    EXPECT_TRUE(ShowsCards(*searched, 1)) << "see asset_ui_search.png";
    EXPECT_GT(searched->BrightPixels(373, 22, 440, 38), 10) << "typed search text";

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

// A screen that holds a 1920 x 1080 window whole.
class ui_e2e_sizes : public asset_library_test::DisplayTest
{
protected:
    ui_e2e_sizes() : DisplayTest("2560x1440x24") {}
};

// The lit text pixels of card position's name line.
std::vector<bool> CardNameInk(const Image& image, int position)
{
    std::vector<bool> ink;
    const int top = 82 + position * 150;
    for (int y = top + 92; y < top + 112; ++y)
        for (int x = 19; x < 164; ++x) {
            const Rgb pixel = image.At(x, y);
            ink.push_back(pixel[0] + pixel[1] + pixel[2] > 240);
        }
    return ink;
}

// Names in Japanese are drawn with their own glyphs, from the fallback fonts: two cards whose
// names differ only in their characters show different ink (missing-glyph boxes would be the
// same), at both window sizes; each size is kept as test-artifacts/asset_ui_<W>x<H>.png.
TEST_F(ui_e2e_sizes, JapaneseNamesAtBothSizes)
{
    const fs::path sample = kSampleModels[2];
    ASSERT_TRUE(fs::is_regular_file(sample)) << sample << " (assimp-testmodels)";
    for (const auto& [width, height] : {std::pair{1280, 800}, std::pair{1920, 1080}}) {
        const std::string size = std::to_string(width) + "x" + std::to_string(height);
        SCOPED_TRACE(size);
        Home home;
        tarvik_test::TempDir models("tarvik-asset-models");
        fs::copy_file(sample, fs::path(models.Path()) / "日日日日日.glb");
        fs::copy_file(sample, fs::path(models.Path()) / "日本語の城.glb");
        ProgramRun run(home, {"--asset-path", models.Path(), "--window-size", size}, {});
        const std::string window = run.Window();
        ASSERT_FALSE(window.empty()) << run.Log();
        const std::optional<Image> image = CaptureUntil(window, home.root.Path(), [&](const Image& shot) {
            return shot.width == width && shot.height == height && ShowsCards(shot, 2) &&
                   shot.BrightPixels(19, 82 + 150 + 92, 164, 82 + 150 + 112) > 20;
        });
        ASSERT_TRUE(image) << run.Log();
        Capture(window, home.root.Path(), tarvik_test::BuildPath("artifacts") / fs::path("asset_ui_" + size + ".png"));
        ASSERT_EQ(image->width, width);
        ASSERT_EQ(image->height, height);
        const std::vector<bool> first = CardNameInk(*image, 0);
        const std::vector<bool> second = CardNameInk(*image, 1);
        EXPECT_GT(std::count(first.begin(), first.end(), true), 40);
        EXPECT_GT(std::count(second.begin(), second.end(), true), 40);
        EXPECT_NE(first, second) << "each character its own glyph; see asset_ui_" << size << ".png";
        run.Signal(SIGTERM);
        EXPECT_EQ(run.Wait(), 0) << run.Log();
    }
}

} // namespace
