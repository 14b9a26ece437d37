// Pre-loading the selected group on worker threads and loading it on the main thread.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

// The pre-load pool and model loading arrive with the model loading feature.
void AssetLibraryApp::StartModelPreloadWorkers() {}
void AssetLibraryApp::StopModelPreloadWorkers() {}
bool AssetLibraryApp::DrainModelCpuPreloadResults()
{
    return false;
}

bool AssetLibraryApp::SelectedGroupCpuPreloadReady() const
{
    return AssetModelPreloadBatchReady(modelLoadingPreloadIndices, cpuPreloadCompleted);
}

void AssetLibraryApp::ClearCpuPreloadedModels()
{
    for (auto& [recordIndex, preloaded] : cpuPreloadedModels)
        if (preloaded)
            preloaded->Clear();
    cpuPreloadedModels.clear();
    cpuPreloadedStats.clear();
    cpuPreloadCompleted.clear();
    cpuPreloadErrors.clear();
    modelLoadingPreloadIndices.clear();
}

void AssetLibraryApp::InvalidateModelPreload() {}
void AssetLibraryApp::ScheduleSelectedGroupCpuPreload(bool) {}
void AssetLibraryApp::LoadSelectedModel() {}
void AssetLibraryApp::FrameModel() {}
void AssetLibraryApp::PrepareVisibleModelGpuMeshes() {}
void AssetLibraryApp::RenderModelsLoadingOverlay() {}

} // namespace tarvik::asset_library_app
