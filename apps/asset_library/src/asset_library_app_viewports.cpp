// Several preview viewports: the following models of the list beside the selected one.
#include "asset_library_app.h"

namespace tarvik::asset_library_app {

// Additional viewports arrive with the multi-viewport feature.
void AssetLibraryApp::RebuildAdditionalViewportModels()
{
    // The group after the one now shown is what the cinema loads ahead.
    ScheduleCinemaPreload();
}
void AssetLibraryApp::ClearAdditionalViewportModels() {}
void AssetLibraryApp::RenderViewportControl() {}

const AssetRecord* AssetLibraryApp::SelectedViewportAsset() const
{
    if (selectedViewportPath.empty())
        return nullptr;
    for (const AssetRecord& record : index.Records())
        if (record.path == selectedViewportPath)
            return &record;
    return nullptr;
}

void AssetLibraryApp::SelectViewportAtPoint(float, float) {}
bool AssetLibraryApp::HandleViewportSliderClick(float, float)
{
    return false;
}
void AssetLibraryApp::UpdateViewportSlider(float) {}
void AssetLibraryApp::RenderViewportLabels(const std::vector<asset_library::PreviewRect>&) {}
void AssetLibraryApp::RenderViewportSelectionError() {}
void AssetLibraryApp::RenderAdditionalViewportModel(AdditionalViewportModel&, const UiRect&, bool) {}

} // namespace tarvik::asset_library_app
