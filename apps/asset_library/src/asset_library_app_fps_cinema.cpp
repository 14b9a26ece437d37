// The frame-rate limit control and cinema mode.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// The limit's controls and cinema mode arrive with their own feature.
void AssetLibraryApp::SetFpsLimit(std::int64_t) {}
void AssetLibraryApp::SetCinemaInterval(std::int64_t) {}
void AssetLibraryApp::SetCinemaEnabled(bool) {}
bool AssetLibraryApp::HandleFpsLimitClick(float, float)
{
    return false;
}
bool AssetLibraryApp::HandleCinemaIntervalClick(float, float)
{
    return false;
}
void AssetLibraryApp::UpdateFpsLimitSlider(float) {}
void AssetLibraryApp::UpdateCinemaIntervalSlider(float) {}
void AssetLibraryApp::PersistFpsLimit() {}
void AssetLibraryApp::RenderFpsLimitControl() {}
void AssetLibraryApp::RenderCinemaIntervalControl() {}

} // namespace tarvik::asset_library_app
