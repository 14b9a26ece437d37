// The built program left alone with a loaded model that stands still: once the model group is
// ready and the start-up has settled, it draws (almost) nothing over 3 s without input,
// counted through its frame count (SIGUSR1). Turning the model on (Space) makes it animate,
// capped by its frame-rate limit.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>

#include "desktop_run.h"
#include "program_run.h"

namespace {

using asset_library_test::Home;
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

} // namespace
