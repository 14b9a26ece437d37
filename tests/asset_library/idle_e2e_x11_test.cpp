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
#include <map>
#include <memory>
#include <optional>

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
protected:
    // The program over copies of the samples with the first one opened, at a 60 frames-a-
    // second limit, once its model group is ready; null (with a failure) when it never was.
    std::unique_ptr<ProgramRun> StartWithModels(const std::vector<fs::path>& samples)
    {
        const fs::path models = home.root / "models";
        fs::create_directories(models);
        for (const fs::path& sample : samples)
            fs::copy_file(sample, models / sample.filename());
        auto run = std::make_unique<ProgramRun>(
            home,
            std::vector<std::string>{"--asset-path", models.string(), "--open",
                                     (models / samples.front().filename()).string(), "--fps-limit", "60"},
            std::map<std::string, std::optional<std::string>>{});
        if (!run->WaitForLog({"Tarvik Asset Library model group ready: viewports=1"})) {
            ADD_FAILURE() << run->Log();
            return nullptr;
        }
        return run;
    }
    std::string LogPath() const { return home.root / "stderr.log"; }
    // The frames and processor time of 3 s after settle, printed under label.
    tarvik_test::IdleFigures Measure(ProgramRun& run, const char* label, std::chrono::milliseconds settle)
    {
        const tarvik_test::IdleFigures figures =
            tarvik_test::MeasureIdleProgram(run.Pid(), LogPath(), "Tarvik Asset Library", settle, 3s);
        EXPECT_TRUE(figures.Error.empty()) << figures.Error << "\n" << run.Log();
        std::printf("%s: %llu frames in %.2f s, %.3f of a core\n", label, figures.Frames, figures.WallSeconds,
                    figures.CpuPerCore());
        return figures;
    }

    Home home;
};

const fs::path kEngineSample = "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";
const fs::path kBoxSample = "/usr/share/assimp/models/glTF2/BoxTextured-glTF-Binary/BoxTextured.glb";

TEST_F(idle_e2e, StillPreviewDrawsNothingAndATurningOneKeepsItsLimit)
{
    const std::unique_ptr<ProgramRun> started = StartWithModels({kEngineSample});
    ASSERT_TRUE(started);
    ProgramRun& run = *started;

    const tarvik_test::IdleFigures still = Measure(run, "still preview", 2500ms);
    ASSERT_TRUE(still.Error.empty());
    EXPECT_LE(still.Frames, 6u) << "a still preview is drawn only when it changes";

    // Auto-rotation turns the model: drawn without input, at most at the 60 frames-a-second
    // limit.
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();
    ShellOutput("xdotool windowfocus --sync " + window + " key space");
    const tarvik_test::IdleFigures turning = Measure(run, "turning preview", 500ms);
    ASSERT_TRUE(turning.Error.empty());
    const double framesIn3s = double(turning.Frames) * 3.0 / turning.WallSeconds;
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
    // Two models, so that the cinema has somewhere to go (not within this test's seconds).
    const std::unique_ptr<ProgramRun> started = StartWithModels({kEngineSample, kBoxSample});
    ASSERT_TRUE(started);
    ProgramRun& run = *started;
    const std::string window = run.Window();
    ASSERT_FALSE(window.empty()) << run.Log();

    ShellOutput("xdotool windowfocus --sync " + window + " key m");
    // Waited for by frames drawn, not by the clock (a loaded machine may draw none in a
    // second): the countdown's own frames, as the bar grows and the seconds fall.
    const auto framesDrawn = [&](unsigned long long count) {
        return tarvik_test::WaitForProgramFrames(run.Pid(), LogPath(), "Tarvik Asset Library", count);
    };
    ASSERT_TRUE(framesDrawn(3)) << "the countdown draws no frames\n" << run.Log();
    const std::optional<Image> first = Capture(window, home.root.Path());
    ASSERT_TRUE(first) << run.Log();
    std::optional<Image> second;
    int changed = 0;
    for (int step = 0; step < 60 && changed <= 10; ++step) {
        ASSERT_TRUE(framesDrawn(5)) << "the countdown stopped drawing\n" << run.Log();
        second = Capture(window, home.root.Path(), tarvik_test::BuildPath("artifacts") / fs::path("asset_cinema_strip.png"));
        ASSERT_TRUE(second) << run.Log();
        ASSERT_EQ(first->width, second->width);
        changed = ChangedSecondsPixels(*first, *second);
    }
    EXPECT_GT(changed, 10) << "the seconds left are drawn again as they fall";

    // The strip's bar fills on its own: frames come without input, no faster than the limit.
    const tarvik_test::IdleFigures counting = Measure(run, "cinema countdown", 200ms);
    ASSERT_TRUE(counting.Error.empty());
    EXPECT_GE(counting.Frames, 3u) << "at least the seconds are drawn";
    EXPECT_LE(double(counting.Frames) * 3.0 / counting.WallSeconds, 200.0) << "no faster than the limit";

    // Off again: the window stands still.
    ShellOutput("xdotool windowfocus --sync " + window + " key m");
    const tarvik_test::IdleFigures off = Measure(run, "cinema off", 1000ms);
    ASSERT_TRUE(off.Error.empty());
    EXPECT_LE(off.Frames, 6u) << "nothing counts down";

    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0) << run.Log();
}

} // namespace
