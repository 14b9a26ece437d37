// The built program in benchmark mode under the test display: the once-a-second sample
// lines, the block B prints when the mode is switched on again, the formation and the
// inspector's performance block on screen (kept as test-artifacts/asset_benchmark.png), and
// a session that keeps the command line's mode out.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <regex>

#include <nlohmann/json.hpp>

#include "build_paths.h"
#include "asset_preview_layout.h"
#include "program_run.h"
#include "window_capture.h"

namespace {

using namespace asset_library_test;
namespace fs = std::filesystem;
using namespace std::chrono_literals;
using namespace tarvik::asset_library;

const std::regex kSample(R"(Benchmark sample: fps=\S+ cpu_ms=\S+ gpu_ms=\S+ visible=(\d+) culled=\d+ unavailable=\d+ )"
                         R"(tris=\d+ draws=\d+)");

// Sample lines so far and whether one of them saw visible instances.
std::pair<int, bool> Samples(const std::string& output)
{
    int count = 0;
    bool visible = false;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), kSample); it != std::sregex_iterator(); ++it) {
        ++count;
        visible = visible || std::stoull((*it)[1].str()) > 0;
    }
    return {count, visible};
}

// Cells of a 9 x 9 grid over the preview that hold something other than the fill.
int FormationCells(const Image& image)
{
    const PreviewRect area = ComputeAssetPreviewLayout(image.width, image.height, 360.0f).Viewport;
    int cells = 0;
    for (int row = 1; row <= 9; ++row)
        for (int column = 1; column <= 9; ++column) {
            const int x = static_cast<int>(area.x1 + (area.x2 - area.x1) * column / 10.0f);
            const int y = static_cast<int>(area.y1 + (area.y2 - area.y1) * row / 10.0f);
            cells += DrawnPixels(image, x, y, 6) > 0 ? 1 : 0;
        }
    return cells;
}

// Text in the inspector where the performance block stands (below the actions).
int PerformancePixels(const Image& image)
{
    const PreviewRect area = ComputeAssetPreviewLayout(image.width, image.height, 360.0f).Viewport;
    const int x = image.width - 360 + 12;
    const int top = static_cast<int>(area.y1) + 331;
    return image.BrightPixels(x, top, x + 300, top + 140);
}

class benchmark_e2e : public asset_library_test::DisplayTest
{
};

TEST_F(benchmark_e2e, SamplesTheFormationAndLeavesTheSessionOff)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    const fs::path box = models / "BoxTextured.glb";
    fs::copy_file("/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", box);

    ProgramRun run(home,
                   {"--asset-path", models.string(), "--benchmark", box.string(), "--instances", "1000",
                    "--fps-limit", "1000"},
                   {});
    // A sample is printed at most once a frame; under a loaded software renderer a frame of
    // the 1000 instances can take seconds.
    const auto deadline = std::chrono::steady_clock::now() + 120s;
    std::pair<int, bool> samples;
    while (std::chrono::steady_clock::now() < deadline && !run.Ended()) {
        samples = Samples(run.Output());
        if (samples.first >= 5 && samples.second)
            break;
        std::this_thread::sleep_for(200ms);
    }
    EXPECT_GE(samples.first, 5) << run.Output() << run.Log();
    EXPECT_TRUE(samples.second) << "visible instances in a sample";

    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();
    ShellOutput("xdotool windowfocus --sync " + window);
    ShellOutput("xdotool key b");
    ShellOutput("xdotool key b");
    const std::string block = "Benchmark Mode enabled\nAsset: BoxTextured\nInstances: 1000\nLOD: Auto\n"
                              "Triangles/unit (source): 12\nFormation radius: ";
    // Start-up switches the mode on before the scan selected a record, so only B prints it.
    const auto printed = [&] { return run.Output().find(block) != std::string::npos; };
    const auto blockDeadline = std::chrono::steady_clock::now() + 20s;
    while (!printed() && std::chrono::steady_clock::now() < blockDeadline)
        std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(printed()) << "the block after B, B:\n" << run.Output();

    const auto shown = [](const Image& image) { return FormationCells(image) >= 12 && PerformancePixels(image) > 200; };
    const std::optional<Image> image = CaptureUntil(window, home.root.Path(), shown);
    Capture(window, home.root.Path(), fs::path(tarvik_test::BuildPath("artifacts")) / "asset_benchmark.png");
    ASSERT_TRUE(image) << run.Log();
    EXPECT_GE(FormationCells(*image), 12) << "the formation spreads over the preview; see asset_benchmark.png";
    EXPECT_GT(PerformancePixels(*image), 200) << "the PERFORMANCE block";

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
    std::ifstream file(home.Settings());
    const nlohmann::json settings = nlohmann::json::parse(file, nullptr, false);
    ASSERT_TRUE(settings.is_object()) << home.Settings();
    ASSERT_TRUE(settings["session"].contains("benchmark_mode")) << settings.dump();
    EXPECT_EQ(settings["session"]["benchmark_mode"], false);
}

} // namespace
