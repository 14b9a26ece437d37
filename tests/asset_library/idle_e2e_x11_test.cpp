// The built program left alone with a loaded model that stands still: once the model group is
// ready and the start-up has settled, it draws (almost) nothing over 3 s without input,
// counted through its frame count (SIGUSR1). Turning the model on (Space) makes it animate,
// capped by its frame-rate limit. The cinema's countdown (M) is drawn as it runs, without
// input, and stops being drawn when the cinema is switched off.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <thread>
#include <algorithm>

#include "build_paths.h"
#include "desktop_run.h"
#include "program_run.h"
#include "window_capture.h"

namespace {

using asset_library_test::Capture;
using asset_library_test::Home;
using asset_library_test::Image;
using asset_library_test::ProgramRun;
using asset_library_test::ShellOutput;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

class idle_e2e : public asset_library_test::DisplayTest
{
};

TEST_F(idle_e2e, StillPreviewDrawsNothingAndATurningOneKeepsItsLimit)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    fs::copy_file("/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                  models / "2CylinderEngine.glb");
    ProgramRun run(home,
                   {"--asset-path", models.string(), "--open", (models / "2CylinderEngine.glb").string(), "--fps-limit",
                    "60"},
                   {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group ready: viewports=1"})) << run.Log();
    const std::string log = home.root / "stderr.log";

    const tarvik_test::IdleFigures still =
        tarvik_test::MeasureIdleProgram(run.Pid(), log, "Tarvik Asset Library", 2500ms, 3s);
    ASSERT_TRUE(still.Error.empty()) << still.Error << "\n" << run.Log();
    std::printf("still preview: %llu frames in %.2f s, %.3f of a core\n", still.Frames, still.WallSeconds,
                still.CpuPerCore());
    EXPECT_LE(still.Frames, 6u) << "a still preview is drawn only when it changes";

    // Auto-rotation turns the model: drawn without input, at most at the 60 frames-a-second
    // limit.
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();
    ShellOutput("xdotool windowfocus --sync " + window + " key space");
    const tarvik_test::IdleFigures turning =
        tarvik_test::MeasureIdleProgram(run.Pid(), log, "Tarvik Asset Library", 500ms, 3s);
    ASSERT_TRUE(turning.Error.empty()) << turning.Error << "\n" << run.Log();
    const double framesIn3s = double(turning.Frames) * 3.0 / turning.WallSeconds;
    std::printf("turning preview: %llu frames in %.2f s, %.3f of a core\n", turning.Frames, turning.WallSeconds,
                turning.CpuPerCore());
    // How many frames it gets depends on the machine (software GL draws this model slowly).
    EXPECT_GT(turning.Frames, still.Frames + 3) << "the turning model is drawn without input";
    EXPECT_LE(framesIn3s, 200.0) << "no faster than the limit";

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

// The pixels of the strip's seconds text (right of the track's end, max(176, W - 72)) that
// differ between two captures.
int ChangedSecondsPixels(const Image& a, const Image& b)
{
    int changed = 0;
    const int left = std::max(176, a.width - 72) + 4;
    for (int y = 45; y < 66; ++y)
        for (int x = left; x < a.width; ++x)
            changed += a.At(x, y) == b.At(x, y) ? 0 : 1;
    return changed;
}

TEST_F(idle_e2e, CinemaCountdownIsDrawnWithoutInputAndStopsWithTheCinema)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    // Two models, so that the cinema has somewhere to go (not within this test's seconds).
    fs::copy_file("/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb",
                  models / "2CylinderEngine.glb");
    fs::copy_file("/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb",
                  models / "BoxTextured.glb");
    ProgramRun run(home,
                   {"--asset-path", models.string(), "--open", (models / "2CylinderEngine.glb").string(), "--fps-limit",
                    "60"},
                   {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group ready: viewports=1"})) << run.Log();
    const std::string log = home.root / "stderr.log";
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();

    ShellOutput("xdotool windowfocus --sync " + window + " key m");
    std::this_thread::sleep_for(1500ms);
    const std::optional<Image> first = Capture(window, home.root.Path());
    std::this_thread::sleep_for(1200ms);
    const std::optional<Image> second =
        Capture(window, home.root.Path(), tarvik_test::BuildPath("artifacts") / fs::path("asset_cinema_strip.png"));
    ASSERT_TRUE(first && second) << run.Log();
    ASSERT_EQ(first->width, second->width);
    EXPECT_GT(ChangedSecondsPixels(*first, *second), 10) << "the seconds left are drawn again as they fall";

    // The strip's bar fills on its own: frames come without input, no faster than the limit.
    const tarvik_test::IdleFigures counting =
        tarvik_test::MeasureIdleProgram(run.Pid(), log, "Tarvik Asset Library", 200ms, 3s);
    ASSERT_TRUE(counting.Error.empty()) << counting.Error << "\n" << run.Log();
    std::printf("cinema countdown: %llu frames in %.2f s, %.3f of a core\n", counting.Frames, counting.WallSeconds,
                counting.CpuPerCore());
    EXPECT_GE(counting.Frames, 3u) << "at least the seconds are drawn";
    EXPECT_LE(double(counting.Frames) * 3.0 / counting.WallSeconds, 200.0) << "no faster than the limit";

    // Off again: the window stands still.
    ShellOutput("xdotool windowfocus --sync " + window + " key m");
    const tarvik_test::IdleFigures off =
        tarvik_test::MeasureIdleProgram(run.Pid(), log, "Tarvik Asset Library", 1000ms, 3s);
    ASSERT_TRUE(off.Error.empty()) << off.Error << "\n" << run.Log();
    EXPECT_LE(off.Frames, 6u) << "nothing counts down";

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

} // namespace
