// The instanced benchmark: its scene, controls and statistics.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// The benchmark scene and its controls arrive with the benchmark feature; the mode flag
// itself is kept so that the session and the main loop see it.
void AssetLibraryApp::SetBenchmarkEnabled(bool enabled)
{
    benchmarkSettings.enabled = enabled;
}
UiRect AssetLibraryApp::BenchmarkButtonRect() const
{
    const float top = asset_library::ComputeAssetPreviewLayout(width, height, 340.0f).Viewport.y1;
    const float w = static_cast<float>(width);
    return UiRect{w - 340.0f + 221.0f, top + 8.0f, w - 12.0f, top + 36.0f};
}
void AssetLibraryApp::RenderBenchmarkInspector(const UiRect&, const AssetRecord&) {}
void AssetLibraryApp::UpdateBenchmarkGPUProfiler(bool) {}
bool AssetLibraryApp::HandleBenchmarkClick(float, float)
{
    return false;
}
void AssetLibraryApp::UpdateBenchmarkSlider(float) {}
void AssetLibraryApp::UpdateBenchmarkSpacingSlider(float) {}
void AssetLibraryApp::CommitBenchmarkSceneSettings() {}
void AssetLibraryApp::RebuildBenchmarkScene() {}
void AssetLibraryApp::PrepareAdditionalViewportBenchmark(AdditionalViewportModel& entry)
{
    entry.groupsDirty = true;
}
void AssetLibraryApp::FrameBenchmark() {}
void AssetLibraryApp::ResumeBenchmarkWorkload()
{
    benchmarkWorkloadPaused = false;
    benchmarkPauseReason = asset_library::BenchmarkPauseReason::NotPaused;
}

void AssetLibraryApp::ClearBenchmarkModels()
{
    for (auto& level : benchmarkModels)
        if (level)
            level->Clear();
    for (auto& level : benchmarkModels)
        level.reset();
}

} // namespace tarvik::asset_library_app
