// The catalogue scan on its own thread and the adoption of its result.
#include "asset_library_app.h"

#include <algorithm>
#include <system_error>

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;
namespace fs = std::filesystem;

void AssetLibraryApp::Rescan()
{
    // One walk at a time: a request during a walk, or while its result waits, is served by
    // the hand-off in Update once the result arrives.
    if (scanInProgress.load() || scanResultReady.load()) {
        rescanPending = true;
        return;
    }
    rescanPending = false;

    // Thumbnails that were missing before the scan get another chance.
    thumbnailAttempts.clear();
    thumbnailDecodeFailures.clear();
    modelFailures.clear();
    thumbnailPrefetchDirty = true;

    const AssetRecord* selected = SelectedAsset();
    scanPreviousPath = selected ? selected->path : fs::path();

    std::error_code createError;
    fs::create_directories(UserAssetRoot(), createError); // a failure only skips that root

    std::vector<fs::path> roots = DefaultAssetRoots();
    roots.insert(roots.end(), additionalRoots.begin(), additionalRoots.end());
    std::error_code statusError;
    if (!initialPath.empty() && fs::is_regular_file(initialPath, statusError))
        roots.push_back(initialPath.parent_path());

    scanEntriesScanned.store(0);
    scanAssetsFound.store(0);
    {
        std::lock_guard<std::mutex> lock(scanMutex);
        scanError.clear();
    }
    scanInProgress.store(true);
    status = "Scanning asset roots...";

    // The previous walk has published and its result was taken over or dropped; its thread
    // object must be joined before it takes a new one.
    JoinScanWorker();
    scanWorker = std::thread([this, roots = std::move(roots)] {
        AssetIndex walked;
        std::string error;
        walked.Scan(roots, &error, [this](std::uint64_t entries, std::uint64_t records) {
            scanEntriesScanned.store(entries, std::memory_order_relaxed);
            scanAssetsFound.store(records, std::memory_order_relaxed);
        });
        {
            std::lock_guard<std::mutex> lock(scanMutex);
            scanResult = std::move(walked);
            scanError = std::move(error);
        }
        scanResultReady.store(true);
        scanInProgress.store(false);
    });
}

bool AssetLibraryApp::SelectFilteredPath(const fs::path& path)
{
    std::error_code error;
    fs::path wanted = fs::weakly_canonical(path, error);
    if (error)
        wanted = path;
    const std::vector<AssetRecord>& records = index.Records();
    for (std::size_t position = 0; position < filteredIndices.size(); ++position) {
        if (records[filteredIndices[position]].path == wanted) {
            SelectFiltered(static_cast<int>(position), AssetModelLoadingStage::LoadModels);
            return true;
        }
    }
    return false;
}

void AssetLibraryApp::ApplyCompletedScan()
{
    JoinScanWorker();
    ClearAdditionalViewportModels();

    std::string warning;
    {
        std::lock_guard<std::mutex> lock(scanMutex);
        // The walk may have listed a file that was deleted while it ran; a file created again
        // at the same path stays.
        std::vector<AssetRecord>& found = scanResult.RecordsMutable();
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [this](const AssetRecord& record) {
                                       if (!deletedAssetPaths.count(record.path.string()))
                                           return false;
                                       std::error_code error;
                                       return !fs::is_regular_file(record.path, error);
                                   }),
                    found.end());
        index = std::move(scanResult);
        scanResult = AssetIndex{};
        warning = scanError;
    }

    deletedAssetPaths.clear();
    for (const AssetRecord& record : index.Records())
        deletedThumbnailKeys.erase(record.thumbnailPath.string());
    primaryViewportDeleted = false;

    RebuildFilter(false, true);
    status = "Scanned " + std::to_string(scanEntriesScanned.load()) + " entries and found " +
             std::to_string(index.Records().size()) + " GLB assets.";

    // The selection: the model selected before, the model asked for, the saved one, the first.
    sessionSelectionAdopted = true;
    if (!scanPreviousPath.empty() && SelectFilteredPath(scanPreviousPath))
        return;
    if (!initialPath.empty() && SelectFilteredPath(initialPath)) {
        initialPath.clear();
        return;
    }
    if (restoredSession && !restoredSession->selectedAssetPath.empty() &&
        SelectFilteredPath(restoredSession->selectedAssetPath)) {
        sessionViewPath = index.Records()[static_cast<std::size_t>(selectedIndex)].path;
        restoreSessionViewAfterModelLoad = true;
    } else if (filteredIndices.empty()) {
        selectedIndex = -1;
        model.Clear();
        inspectedModelPath.clear();
        status = "No GLB assets found. Copy models to " + UserAssetRoot().string() +
                 " or install a Tarvik asset pack.";
    } else {
        // The saved model is gone: the first one is framed as Frame does, not put under a
        // camera meant for another model; the rail's offset and the LOD choice still come
        // back once, after the first scan.
        SelectFiltered(0, AssetModelLoadingStage::LoadModels);
        sessionViewPath.clear();
        restoreSessionViewAfterModelLoad = restoredSession.has_value() && !sessionViewSettled;
    }
    if (!warning.empty())
        status = "Scan warning: " + warning;
}

void AssetLibraryApp::JoinScanWorker()
{
    // Shutdown waits for a running scan rather than cancelling it.
    if (scanWorker.joinable())
        scanWorker.join();
}

} // namespace tarvik::asset_library_app
