#pragma once
// Selecting one model in the application object and waiting for its pre-load.

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "app_test_access.h"
#include "gl_fixture.h"
#include "temp_dir.h"

namespace tarvik_test {

inline const std::filesystem::path kEngineGLB =
    "/usr/share/assimp/models/glTF2/2CylinderEngine-glTF-Binary/2CylinderEngine.glb";

// Adds the record, selects it and waits (generously) until its pre-load has been drained.
inline void SelectAndWaitForPreload(tarvik::asset_library_app::AssetLibraryApp& app, const std::filesystem::path& path)
{
    using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
    tarvik::asset_library::AssetRecord record;
    record.path = path;
    record.name = path.stem().string();
    Access::Records(app).push_back(record);
    Access::RebuildFilter(app, false, false);
    Access::StartModelPreloadWorkers(app);
    Access::SelectFiltered(app, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Access::SelectedGroupCpuPreloadReady(app) && std::chrono::steady_clock::now() < deadline) {
        Access::DrainModelCpuPreloadResults(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(Access::SelectedGroupCpuPreloadReady(app));
}

// Selects the filtered card at position and waits (generously) for its group's pre-load.
inline void SelectAndWaitForGroup(tarvik::asset_library_app::AssetLibraryApp& app, int position)
{
    using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
    Access::SelectFiltered(app, position);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!Access::SelectedGroupCpuPreloadReady(app) && std::chrono::steady_clock::now() < deadline) {
        Access::DrainModelCpuPreloadResults(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(Access::SelectedGroupCpuPreloadReady(app));
}

// Selects the filtered card at position, waits for its group's pre-load and loads it as the
// update does once the loading notice was shown.
inline void SelectAndLoad(tarvik::asset_library_app::AssetLibraryApp& app, int position)
{
    SelectAndWaitForGroup(app, position);
    if (!::testing::Test::HasFatalFailure())
        tarvik::asset_library_app::AssetLibraryAppTestAccess::LoadSelectedModel(app);
}

// Runs updates until the status starts with prefix; false after a generous deadline.
inline bool UpdateUntilStatus(tarvik::asset_library_app::AssetLibraryApp& app, const std::string& prefix)
{
    using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(300);
    std::uint64_t now = 1000;
    while (std::chrono::steady_clock::now() < deadline) {
        app.Update(now += 16);
        if (Access::StatusText(app).rfind(prefix, 0) == 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
}

// Starts the pre-load workers and a scan of the object's roots, then runs updates (each
// overlay counted as shown) until the scan's selection has loaded; false after a generous
// deadline.
inline bool ScanAndLoadFirstSelection(tarvik::asset_library_app::AssetLibraryApp& app)
{
    using Access = tarvik::asset_library_app::AssetLibraryAppTestAccess;
    Access::StartModelPreloadWorkers(app);
    Access::Rescan(app);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    std::uint64_t now = 1000;
    while (std::chrono::steady_clock::now() < deadline) {
        if (Access::Model(app).IsLoaded() && !Access::ModelLoadingRequested(app))
            return true;
        app.Update(now += 16);
        Access::MarkOverlaysPresented(app);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
}

// A headless context and an application object whose cache lies in a temporary directory.
struct SandboxedModelApp
{
    HeadlessGL gl{3, 3, 32, 32};
    TempDir directory;
    ScopedEnv cache{"XDG_CACHE_HOME", directory / "cache"};
    tarvik::asset_library_app::AssetLibraryApp app{{}, {}, {}, std::nullopt};

    ~SandboxedModelApp()
    {
        tarvik::asset_library_app::AssetLibraryAppTestAccess::StopModelPreloadWorkers(app);
        // While the context is current: the next case's context would get these names.
        GLBRenderer::ReleaseCurrentContextCache();
    }
};

} // namespace tarvik_test
