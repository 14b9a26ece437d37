// Deleting a model and its caches behind a confirmation and a presented overlay.
#include "asset_library_app.h"

#include "asset_delete_dialog.h"

namespace tarvik::asset_library_app {

// The removal arrives with its own feature; until then Delete only says what it needs.
UiRect AssetLibraryApp::DeleteButtonRect() const
{
    return UiRect{};
}
void AssetLibraryApp::RequestDeleteSelectedAsset()
{
    CancelPointerGestures();
    if (!SelectedViewportAsset()) {
        viewportSelectionErrorVisible = true;
        status = "Select a model viewport before deleting.";
    }
}
void AssetLibraryApp::DeleteSelectedAsset() {}
void AssetLibraryApp::DeleteAssetNow(AssetRecord) {}
bool AssetLibraryApp::CompletePendingDelete()
{
    return false;
}
bool AssetLibraryApp::AnyViewportShowsDeletedPlaceholder() const
{
    for (const AdditionalViewportModel& viewport : additionalViewportModels)
        if (viewport.deletedPlaceholder)
            return true;
    return false;
}
bool AssetLibraryApp::HandleDeleteDialogClick(float, float)
{
    return false;
}
bool AssetLibraryApp::HandleNoticeDialogClick(float x, float y)
{
    if (asset_library::HitTestAssetNoticeDialog(asset_library::ComputeAssetNoticeDialogLayout(width, height), x, y))
        DismissViewportSelectionError();
    return true;
}
void AssetLibraryApp::RenderDeletedViewportPlaceholders(const std::vector<asset_library::PreviewRect>&) {}
void AssetLibraryApp::RenderDeleteProcessingOverlay() {}
void AssetLibraryApp::RenderDeleteConfirmation() {}

} // namespace tarvik::asset_library_app
