// The instanced benchmark: its scene, controls and statistics.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// The benchmark's controls and statistics arrive with their feature.
UiRect AssetLibraryApp::BenchmarkButtonRect() const
{
    const float top = asset_library::ComputeAssetPreviewLayout(width, height, 340.0f).Viewport.y1;
    const float w = static_cast<float>(width);
    return UiRect{w - 340.0f + 221.0f, top + 8.0f, w - 12.0f, top + 36.0f};
}
void AssetLibraryApp::RenderBenchmarkInspector(const UiRect&, const AssetRecord&) {}
bool AssetLibraryApp::HandleBenchmarkClick(float, float)
{
    return false;
}
void AssetLibraryApp::UpdateBenchmarkSlider(float) {}
void AssetLibraryApp::UpdateBenchmarkSpacingSlider(float) {}

} // namespace tarvik::asset_library_app
