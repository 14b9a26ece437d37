// Deleting a model and its caches behind a confirmation and a presented overlay: the request,
// the confirmation, waiting for a LOD job of the same model, the removal in place (the
// catalogue, the viewports, the thumbnail) and the drawing of the dialogs and placeholders.
//
// Sections, in order: [Geometry], [Request, confirmation and waiting], [Removal], [Input],
// [Drawing]
#include "asset_library_app.h"

#include <GL/gl.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "asset_delete_dialog.h"
#include "asset_library_app_layout.h"
#include "asset_library_ui_format.h"
#include "assets/asset_lod.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// "Deleted <name>", then either the cache warning or the count of removed cache folders.
std::string DeletedStatus(const std::string& name, const std::string& cacheError, std::size_t removed)
{
    // A non-empty cacheError wins over the count, so a partial clean-up never reads as a full one.
    // With no warning, removed = 1 gives "1 LOD cache directory", while 0 and 2 both take the
    // plural.
    std::string text = "Deleted " + name;
    if (!cacheError.empty())
        return text + "; LOD cache cleanup warning: " + cacheError;
    return text + " and " + std::to_string(removed) + " LOD cache " +
           (removed == 1 ? "directory; " : "directories; ") + "remaining viewports kept loaded.";
}

} // namespace

// ----
// [Geometry]
// ----

UiRect AssetLibraryApp::DeleteButtonRect() const
{
    // The button is 28 pixels high and starts 8 pixels below the preview viewport. Both x edges
    // are measured from the window's right side, so it moves with the inspector when the window is
    // resized.
    const AssetPreviewLayout preview = ComputeAssetPreviewLayout(width, height, kInspectorWidth);
    // Wide enough for "Delete selected", and apart from the heading on its left and the
    // Benchmark button on its right.
    return UiRect{static_cast<float>(width) - kInspectorWidth + 99.0f, preview.Viewport.y1 + 8.0f,
                  static_cast<float>(width) - 125.0f, preview.Viewport.y1 + 36.0f};
}

// This and the next two rectangles come from the layout that drawing and hit testing also compute,
// so a change to that layout reaches all of them together.
UiRect AssetLibraryApp::DeleteConfirmationDialogRect() const
{
    return ToUiRect(ComputeAssetDeleteDialogLayout(width, height).Dialog);
}

UiRect AssetLibraryApp::DeleteConfirmationCancelRect() const
{
    return ToUiRect(ComputeAssetDeleteDialogLayout(width, height).Cancel);
}

UiRect AssetLibraryApp::DeleteConfirmationConfirmRect() const
{
    return ToUiRect(ComputeAssetDeleteDialogLayout(width, height).Confirm);
}

// ----
// [Request, confirmation and waiting]
// ----

bool AssetLibraryApp::LODJobActiveFor(const std::filesystem::path& assetPath) const
{
    // Without a generator no job can be running, so a deletion has nothing to wait for.
    if (!lodGenerator)
        return false;
    const AssetLODJobState state = lodGenerator->Query(assetPath).state;
    // Queued counts as active too, since a job that has not started yet would still work on the
    // model later. Every other state lets the deletion go on.
    return state == AssetLODJobState::Queued || state == AssetLODJobState::Generating;
}

// Covers both stages after confirmation: waiting for a LOD job, and queued behind the overlay. The
// queued record counts only while the overlay is visible.
bool AssetLibraryApp::DeleteWaitsFor(const std::filesystem::path& assetPath) const
{
    return (deletePending && pendingDeleteAsset.path == assetPath) ||
           (deleteProcessingPresentation.Visible() && queuedDeleteAsset.path == assetPath);
}

// Opens the confirmation and removes nothing. There is room for one waiting record in
// pendingDeleteAsset, so a new request is turned away until that one has moved on.
void AssetLibraryApp::RequestDeleteSelectedAsset()
{
    if (deletePending) {
        status = "Waiting to delete " + pendingDeleteAsset.name + ".";
        return;
    }
    const AssetRecord* asset = SelectedViewportAsset();
    CancelPointerGestures();
    if (!asset) {
        viewportSelectionErrorVisible = true;
        status = "Select a model viewport before deleting.";
        return;
    }
    // The path is kept rather than an index, so that DeleteSelectedAsset and
    // RenderDeleteConfirmation can tell whether the selection still names the model the user was
    // asked about.
    deleteConfirmationPath = asset->path;
    deleteConfirmationVisible = true;
    status = "Confirm deletion of " + asset->name + ".";
}

void AssetLibraryApp::DeleteSelectedAsset()
{
    const AssetRecord* asset = SelectedViewportAsset();
    // Confirming counts only for the model named in the dialog. If the selection has moved or is
    // gone, the dialog is closed and no file is touched.
    if (!deleteConfirmationVisible || !asset || asset->path != deleteConfirmationPath) {
        CancelDeleteSelectedAsset();
        status = "Deletion cancelled because the selected asset changed.";
        return;
    }
    // The deletion runs after this call has returned, possibly much later, so it needs its own
    // record instead of a pointer to the selected one.
    const AssetRecord copy = *asset;
    CancelDeleteSelectedAsset();
    if (LODJobActiveFor(copy.path)) {
        pendingDeleteAsset = copy;
        deletePending = true;
        status = "Delete queued for " + copy.name + "; waiting for active LOD generation to finish.";
        return;
    }
    QueueDeleteAsset(copy);
}

// Withdraws only the question. A deletion already waiting in pendingDeleteAsset or
// queuedDeleteAsset is not affected, and status is left for the caller to set.
void AssetLibraryApp::CancelDeleteSelectedAsset()
{
    deleteConfirmationPath.clear();
    deleteConfirmationVisible = false;
}

// Moves a waiting deletion on to the overlay stage once its LOD job is no longer queued or
// generating. True means that this call made the move, false that nothing was waiting or the job
// is still active.
bool AssetLibraryApp::CompletePendingDelete()
{
    if (!deletePending || LODJobActiveFor(pendingDeleteAsset.path))
        return false;
    // Copied out first, because the slot is emptied before QueueDeleteAsset receives the record.
    const AssetRecord copy = pendingDeleteAsset;
    deletePending = false;
    pendingDeleteAsset = AssetRecord{};
    QueueDeleteAsset(copy);
    return true;
}

// Only stores the record and asks for the overlay. The removal is left to RunQueuedDelete, which
// gives the overlay a chance to be drawn before the blocking file work.
void AssetLibraryApp::QueueDeleteAsset(const AssetRecord& asset)
{
    queuedDeleteAsset = asset;
    deleteProcessingPresentation.Request();
    status = "Deleting " + asset.name + " without reloading the library...";
}

void AssetLibraryApp::RunQueuedDelete()
{
    AssetRecord asset = std::move(queuedDeleteAsset);
    // A moved-from record has unspecified contents, so a fresh one is assigned to make sure the
    // slot no longer names this model.
    queuedDeleteAsset = AssetRecord{};
    // Asked once more: a job may have been queued for it since the confirmation.
    if (LODJobActiveFor(asset.path)) {
        // The text must be built before the next line moves the record away and leaves its name
        // unspecified.
        status = "Delete queued for " + asset.name + "; waiting for active LOD generation to finish.";
        pendingDeleteAsset = std::move(asset);
        deletePending = true;
        return;
    }
    DeleteAssetNow(std::move(asset));
}

// ----
// [Removal]
// ----

void AssetLibraryApp::DeleteAssetNow(AssetRecord asset)
{
    namespace fs = std::filesystem;
    // The asset parameter is a copy, so its paths stay usable after the catalogue entry is erased.
    // Some containers below are keyed by thumbnail path and others by model path, hence two keys.
    const std::string thumbnailKey = asset.thumbnailPath.string();
    const std::string pathKey = asset.path.string();

    // A model reached through a symbolic link loses the link (and the caches, which are kept
    // under the canonical path), never the file it points to.
    const fs::path removePath = asset.walkPath.empty() ? asset.path : asset.walkPath;
    std::size_t removed = 0;
    std::string cacheError;
    // A failed call does not settle the matter: the model may be gone while a cache folder
    // resisted. What is left at removePath decides between a failure and a deletion with a
    // warning.
    if (!DeleteAssetAndLODCaches(removePath, removed, &cacheError)) {
        std::error_code statusError;
        // symlink_status examines the link itself, so a link whose target is missing still counts
        // as present.
        const fs::file_status left = fs::symlink_status(removePath, statusError);
        if (left.type() != fs::file_type::not_found && left.type() != fs::file_type::none) {
            // Nothing in memory has been changed yet, so the catalogue and the viewports still
            // match the model that stayed on disk.
            status = "Delete failed: " + cacheError;
            std::fprintf(stderr, "%s\n", status.c_str());
            return;
        }
    }

    std::vector<AssetRecord>& records = index.RecordsMutable();
    // Looked up by path, because a position remembered from the time of the request could have
    // shifted since.
    const auto found =
        std::find_if(records.begin(), records.end(), [&](const AssetRecord& record) { return record.path == asset.path; });
    if (found == records.end()) {
        status = "Deleted " + asset.name + ", but its loaded library entry was already absent.";
        return;
    }
    // The record itself stays in place until all indices are adjusted; up to then, erased is a
    // position in the old numbering.
    const std::size_t erased = static_cast<std::size_t>(found - records.begin());
    const bool primaryDeletedNow = selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) == erased;
    const bool primaryWasDeleted = primaryViewportDeleted;

    // Viewports hold positions in records, which must follow the coming erase. With record 5
    // erased, 7 has to become 6 and 3 stays 3. A viewport on record 5 gets no new index and turns
    // into a placeholder, and several viewports may do so at once.
    for (AdditionalViewportModel& viewport : additionalViewportModels) {
        const std::optional<std::uint64_t> remapped = RemapAssetRecordIndexAfterErase(viewport.recordIndex, erased);
        if (remapped) {
            viewport.recordIndex = static_cast<std::size_t>(*remapped);
            continue;
        }
        ClearAdditionalViewportModel(viewport);
        // Zero is only a filler here; deletedPlaceholder is what tells this viewport from one
        // showing the first record.
        viewport.recordIndex = 0;
        viewport.deletedPlaceholder = true;
    }

    if (primaryDeletedNow) {
        ClearBenchmarkModels();
        // The borrowed geometry is let go before model is cleared, so that compareModel does not
        // hold on to geometry that may disappear with it.
        compareModel.SetBorrowedGeometry({});
        model.Clear();
        inspectedModelPath.clear();
        sourceGeometry.clear();
        selectedIndex = -1;
        primaryViewportDeleted = true;
    } else if (selectedIndex >= 0) {
        // The primary viewport shows another model, which stays loaded; only its position in the
        // catalogue is adjusted.
        const std::optional<std::uint64_t> remapped =
            RemapAssetRecordIndexAfterErase(static_cast<std::uint64_t>(selectedIndex), erased);
        selectedIndex = remapped ? static_cast<std::int32_t>(*remapped) : -1;
    }
    selectedViewportPath.clear();

    // The clean-up below reaches only entries that are in the containers at this moment. These two
    // sets keep a lasting record of the deletion beyond that.
    deletedAssetPaths.insert(pathKey);
    deletedThumbnailKeys.insert(thumbnailKey);

    if (const auto texture = thumbnailTextures.find(thumbnailKey); texture != thumbnailTextures.end()) {
        // The entry may hold 0, which is no texture name; it is erased all the same. Deleting a
        // real one needs the GL context current on this thread.
        if (texture->second != 0) {
            const GLuint name = texture->second;
            glDeleteTextures(1, &name);
        }
        thumbnailTextures.erase(texture);
    }
    thumbnailTextureUse.erase(thumbnailKey);
    thumbnailImages.erase(thumbnailKey);
    // thumbnailAttempts and modelFailures use the model's path as key, their neighbours the
    // thumbnail's. With the wrong key, erase would silently remove nothing.
    thumbnailAttempts.erase(pathKey);
    thumbnailDecodeFailures.erase(thumbnailKey);
    modelFailures.erase(pathKey);
    {
        // The decode and generation queues have separate mutexes, each held in its own block. The
        // two are never held together here, so no lock order arises between them.
        std::lock_guard<std::mutex> lock(thumbnailDecodeMutex);
        thumbnailDecodeQueued.erase(thumbnailKey);
        std::erase_if(thumbnailDecodeRequests, [&](const auto& request) { return request.key == thumbnailKey; });
        std::erase_if(thumbnailDecodeResults, [&](const auto& result) { return result.key == thumbnailKey; });
    }
    {
        std::lock_guard<std::mutex> lock(thumbnailGenerationMutex);
        std::erase_if(thumbnailGenerationRequests, [&](const auto& request) { return request.asset.path == asset.path; });
        std::erase_if(thumbnailGenerationResults, [&](const auto& result) { return result.asset.path == asset.path; });
    }
    // Removing the thumbnail file is best effort: the error_code overload does not throw for file
    // system errors, and a leftover image does not turn the deletion into a failure.
    if (!asset.thumbnailPath.empty()) {
        std::error_code ignored;
        fs::remove(asset.thumbnailPath, ignored);
    }

    // Shifts the later records down and invalidates iterators and pointers from this position on.
    // It comes before RebuildFilter, which must work on the shortened list.
    records.erase(records.begin() + static_cast<std::ptrdiff_t>(erased));
    // A placeholder in the primary viewport, new or from an earlier deletion, has to outlast the
    // rebuild. The selection is therefore set to none again afterwards, whatever the rebuild left
    // there.
    const bool keepPlaceholder = primaryDeletedNow || primaryWasDeleted;
    RebuildFilter(false, !keepPlaceholder);
    if (keepPlaceholder)
        selectedIndex = -1;
    if (initialPath == asset.path)
        initialPath.clear();
    // Pending pre-load requests carry record indices in the old numbering. This drops them and
    // queues new ones, or none when no model is selected.
    ScheduleCinemaPreload();

    // cacheError can be filled even here, when the model went but its clean-up did not fully
    // succeed; the text then shows it as a warning.
    status = DeletedStatus(asset.name, cacheError, removed);
    std::fprintf(stderr, "%s\n", status.c_str());
}

// ----
// [Input]
// ----

bool AssetLibraryApp::AnyViewportShowsDeletedPlaceholder() const
{
    for (const AdditionalViewportModel& viewport : additionalViewportModels)
        if (viewport.deletedPlaceholder)
            return true;
    return false;
}

// Reports each click as handled, including one outside both buttons, so the dialog acts as modal:
// such a click leaves it open and does not reach what lies beneath.
bool AssetLibraryApp::HandleDeleteDialogClick(float x, float y)
{
    switch (HitTestAssetDeleteDialog(ComputeAssetDeleteDialogLayout(width, height), x, y)) {
    case AssetDeleteDialogAction::Confirm: DeleteSelectedAsset(); break;
    case AssetDeleteDialogAction::Cancel: CancelDeleteSelectedAsset(); break;
    case AssetDeleteDialogAction::None: break;
    }
    return true;
}

bool AssetLibraryApp::HandleNoticeDialogClick(float x, float y)
{
    if (HitTestAssetNoticeDialog(ComputeAssetNoticeDialogLayout(width, height), x, y))
        DismissViewportSelectionError();
    return true;
}

// ----
// [Drawing]
// ----

void AssetLibraryApp::RenderDeletedViewportPlaceholders(const std::vector<PreviewRect>& tiles)
{
    // Slot 0 is the primary viewport and slot n is additional viewport n - 1, so slot 3 reads
    // additionalViewportModels[2]. A tile beyond that list counts as not deleted.
    auto deleted = [&](std::size_t slot) {
        return slot == 0 ? primaryViewportDeleted
                         : slot - 1 < additionalViewportModels.size() &&
                               additionalViewportModels[slot - 1].deletedPlaceholder;
    };
    // A first pass finds out whether there is anything to draw, so that the usual frame without
    // placeholders opens no drawing batch.
    bool any = false;
    for (std::size_t slot = 0; slot < tiles.size(); ++slot)
        any = any || deleted(slot);
    if (!any)
        return;
    // Used for both green and blue while red stays at 1, so the text switches between red (0.12)
    // and white (1.0).
    const float c = deletedPlaceholderFlashRed ? 0.12f : 1.0f;
    ui.Begin(width, height);
    for (std::size_t slot = 0; slot < tiles.size(); ++slot) {
        if (!deleted(slot))
            continue;
        const UiRect tile = ToUiRect(tiles[slot]);
        ui.Rect(tile, 0.018f, 0.026f, 0.04f, 0.94f);
        ui.Outline(tile, 0.24f, 0.3f, 0.38f, 1.0f, 2.0f);
        // Centred with a fixed estimate of the text's width at 22 pixels.
        ui.Text("Model Deleted", (tile.x1 + tile.x2 - 163.02f) * 0.5f, (tile.y1 + tile.y2 - 22.0f) * 0.5f, 22, 1.0f, c,
                c, 1.0f);
    }
    ui.End();
}

void AssetLibraryApp::RenderDeleteProcessingOverlay()
{
    if (!deleteProcessingPresentation.Visible())
        return;
    // Leaves 24 pixels on each side within the limits: a width of 1280 gives 520, 400 gives 352,
    // and anything under 348 stays at 300.
    const float w = std::clamp(static_cast<float>(width) - 48.0f, 300.0f, 520.0f);
    const float h = 126.0f;
    const float left = (static_cast<float>(width) - w) * 0.5f;
    const float top = (static_cast<float>(height) - h) * 0.5f;
    const UiRect box{left, top, left + w, top + h};
    ui.Begin(width, height);
    // Drawn first so that it dims the whole window, with the opaque box and its text on top.
    ui.Rect(UiRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, 0.01f, 0.015f, 0.025f, 0.82f);
    ui.Rect(box, 0.07f, 0.11f, 0.17f, 1.0f);
    ui.Outline(box, 0.26f, 0.62f, 0.94f, 1.0f, 2.0f);
    ui.Text("DELETING MODEL...", left + 24.0f, top + 22.0f, 18, 0.8f, 0.92f, 1.0f, 1.0f);
    ui.Text("Removing the model and its generated caches in place", left + 24.0f, top + 60.0f, 12, 0.64f, 0.77f,
            0.88f, 1.0f);
    ui.Text("Remaining viewport models will stay loaded.", left + 24.0f, top + 86.0f, 11, 0.52f, 0.66f, 0.78f, 1.0f);
    ui.End();
}

void AssetLibraryApp::RenderDeleteConfirmation()
{
    const AssetRecord* asset = SelectedViewportAsset();
    // Applies the same test as DeleteSelectedAsset, so the dialog is not drawn once confirming
    // would be refused. The flag itself is not cleared here.
    if (!deleteConfirmationVisible || !asset || asset->path != deleteConfirmationPath)
        return;
    const AssetDeleteDialogLayout layout = ComputeAssetDeleteDialogLayout(width, height);
    const UiRect dialog = ToUiRect(layout.Dialog);
    const float x = dialog.x1 + 24.0f;
    ui.Begin(width, height);
    ui.Rect(UiRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, 0.01f, 0.01f, 0.015f, 0.72f);
    ui.Rect(dialog, 0.1f, 0.035f, 0.045f, 1.0f);
    ui.Outline(dialog, 0.92f, 0.3f, 0.34f, 1.0f, 3.0f);
    ui.Text("DELETE MODEL?", x, dialog.y1 + 22.0f, 23, 1.0f, 0.72f, 0.74f, 1.0f);
    // The name keeps its start and end inside the dialog's margin.
    ui.Text(ui.FitTextMiddle(asset->name, 18, dialog.x2 - 24.0f - x), x, dialog.y1 + 64.0f, 18, 0.9f, 0.95f, 1.0f,
            1.0f, mesh_splitter::MeshSplitterUI::TextRole::List);
    ui.Text("This permanently removes the GLB and all generated LOD caches.", x, dialog.y1 + 101.0f, 15, 0.78f, 0.85f,
            0.94f, 1.0f);
    ui.Text("Click Delete permanently or press Enter. Esc cancels.", x, dialog.y1 + 132.0f, 14, 0.54f, 0.66f, 0.78f,
            1.0f);
    // Both buttons use the layout that HandleDeleteDialogClick computes for its hit test, so what
    // is drawn is also what reacts.
    RenderButton("Cancel", ToUiRect(layout.Cancel), false, 16);
    RenderButton("Delete permanently", ToUiRect(layout.Confirm), true, 16);
    ui.End();
}

} // namespace tarvik::asset_library_app
