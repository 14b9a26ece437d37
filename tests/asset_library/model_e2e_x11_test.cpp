// The built program under the test display opening Debian's glTF samples: the loaded group's
// timing line and its LOD cache, and the failure line of a file it cannot load.
#include <gtest/gtest.h>

#include <csignal>

#include "program_run.h"

namespace {

using asset_library_test::Home;
using asset_library_test::ProgramRun;
namespace fs = std::filesystem;

const fs::path kSamples = "/usr/share/assimp/models";

class model_e2e : public asset_library_test::DisplayTest
{
};

TEST_F(model_e2e, EngineGroupIsLoadedAndItsLODCacheWritten)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    fs::copy_file(kSamples / "glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb", models / "2CylinderEngine.glb");
    ProgramRun run(home, {"--asset-path", models.string(), "--open", (models / "2CylinderEngine.glb").string()}, {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group ready: viewports=1 cpu_decode_wait_ms="}))
        << run.Log();
    EXPECT_NE(run.Log().find(" gpu_upload_ms="), std::string::npos);

    const fs::path lodRoot = home.root / "cache/tarvik/assets/lod";
    const auto deadline = std::chrono::steady_clock::now() + asset_library_test::kDeadline;
    bool cached = false;
    while (!cached && std::chrono::steady_clock::now() < deadline) {
        std::error_code error;
        for (fs::recursive_directory_iterator it(lodRoot, error), end; !error && it != end; it.increment(error))
            cached = cached || it->path().filename() == "manifest.json";
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(cached);
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);
}

TEST_F(model_e2e, GltfOneSampleReportsTheFailedGroup)
{
    Home home;
    const fs::path models = home.root / "models";
    fs::create_directories(models);
    fs::copy_file(kSamples / "glTF/BoxTextured-glTF-Binary/BoxTextured.glb", models / "BoxTextured.glb");
    ProgramRun run(home, {"--asset-path", models.string(), "--open", (models / "BoxTextured.glb").string()}, {});
    ASSERT_TRUE(run.WaitForLog({"Tarvik Asset Library model group failed after ", " ms CPU wait: "})) << run.Log();
    run.Signal(SIGTERM);
    EXPECT_EQ(run.Wait(), 0);
}

} // namespace
