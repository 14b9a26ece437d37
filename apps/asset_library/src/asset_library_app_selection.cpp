// The filter, the categories and the selection.
#include "asset_library_app.h"

#include <algorithm>
#include <set>
#include <system_error>

#include "asset_library_app_layout.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

// Narrows the index's records by category and search text to filteredIndices and keeps one record
// selected. selectedIndex counts into index.Records(), while the positions passed around count
// into filteredIndices, so a selection keeps its meaning when the list is rebuilt. StepCategory
// goes through RebuildFilter, and SelectRelative goes through SelectFiltered, which requests the
// model load. The pointer from SelectedAsset points into the index's own records and must not be
// kept once the index is replaced.
const AssetRecord* AssetLibraryApp::SelectedAsset() const
{
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= index.Records().size())
        return nullptr;
    return &index.Records()[static_cast<std::size_t>(selectedIndex)];
}

std::vector<std::string> AssetLibraryApp::CategoryValues() const
{
    std::vector<std::string> values{"All"};
    values.insert(values.end(), categories.begin(), categories.end());
    return values;
}

void AssetLibraryApp::StepCategory()
{
    const std::vector<std::string> values = CategoryValues();
    const auto current = std::find(values.begin(), values.end(), category);
    // The last value and a category missing from the list both step to the front: with Props and
    // Rocks the cycle is All, Props, Rocks, All.
    if (current == values.end() || std::next(current) == values.end())
        category = values.front();
    else
        category = *std::next(current);
    RebuildFilter(true, true);
}

// The first flag says whether viewport models follow the new list; selectFallback matters only
// without it, when the selected record is not listed. On an empty list selectedIndex keeps its
// value if it is still in range.
void AssetLibraryApp::RebuildFilter(bool rebuildViewportModels, bool selectFallback)
{
    selectedViewportPath.clear();
    InvalidateModelPreload();
    thumbnailPrefetchDirty = true;
    filteredIndices.clear();

    const std::vector<AssetRecord>& records = index.Records();
    std::set<std::string> found;
    const bool allCategories = category == "All";
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Collected before the search is applied, so a search text does not shrink the category
        // list.
        found.insert(records[i].category);
        if (allCategories || MatchesFilter(records[i], search, category))
            filteredIndices.push_back(i);
    }
    categories.assign(found.begin(), found.end());

    // A category no record carries any more (matched exactly) turns into "All".
    if (category != "All" && !found.count(category))
        category = "All";
    // Serves an "All" set on entry as well as one set just above. The first loop's result is
    // dropped first, or records would be listed twice.
    if (category == "All") {
        filteredIndices.clear();
        for (std::size_t i = 0; i < records.size(); ++i)
            if (MatchesFilter(records[i], search, std::string()))
                filteredIndices.push_back(i);
    }

    // A new index can be shorter: a selection of 7 among 5 records becomes -1, none.
    if (selectedIndex >= 0 && static_cast<std::size_t>(selectedIndex) >= records.size())
        selectedIndex = -1;

    if (!filteredIndices.empty()) {
        const bool listed = selectedIndex >= 0 &&
                            std::find(filteredIndices.begin(), filteredIndices.end(),
                                      static_cast<std::uint64_t>(selectedIndex)) != filteredIndices.end();
        if (listed) {
            if (rebuildViewportModels)
                RebuildAdditionalViewportModels();
        } else if (rebuildViewportModels) {
            SelectFiltered(0, AssetModelLoadingStage::LoadModels);
        } else if (selectFallback) {
            // Only the index moves and no load is requested; ApplyCompletedScan calls it this way
            // and then makes its own selection.
            selectedIndex = static_cast<std::int32_t>(filteredIndices.front());
        }
    } else if (rebuildViewportModels) {
        RebuildAdditionalViewportModels();
    }
    SetThumbnailScroll(thumbnailScroll);
}

void AssetLibraryApp::SelectFiltered(int position, AssetModelLoadingStage stage)
{
    if (filteredIndices.empty())
        return;
    // The pending confirmation names one path, so it ends when the selection is set anew.
    if (deleteConfirmationVisible) {
        deleteConfirmationPath.clear();
        deleteConfirmationVisible = false;
    }
    selectedViewportPath.clear();
    primaryViewportDeleted = false;

    const int last = static_cast<int>(filteredIndices.size()) - 1;
    // Out-of-range positions are pulled in: with 3 entries, 9 becomes 2.
    position = std::clamp(position, 0, last);

    cinemaTimerAwaitingPresentedModel = true;
    // Set before the preload below is scheduled for the selected group.
    selectedIndex = static_cast<std::int32_t>(filteredIndices[static_cast<std::size_t>(position)]);
    cinemaCycle.PauseForLoading();

    modelLoadingPresentation.Request(stage);
    modelLoadingRequestedAt = std::chrono::steady_clock::now();
    ScheduleSelectedGroupCpuPreload(stage == AssetModelLoadingStage::UploadCpuPreloadToGpu);
    status = stage == AssetModelLoadingStage::UploadCpuPreloadToGpu
                 ? "Cinema: releasing current GPU models, then uploading next group..."
                 : "Models loading...";

    // A card without its thumbnail file goes back into the thumbnail queues, even after an
    // earlier failure.
    const AssetRecord& record = index.Records()[static_cast<std::size_t>(selectedIndex)];
    std::error_code error;
    if (!std::filesystem::is_regular_file(record.thumbnailPath, error)) {
        thumbnailAttempts.erase(record.path.string());
        thumbnailDecodeFailures.erase(record.thumbnailPath.string());
        thumbnailPrefetchDirty = true;
    }

    const PreviewRect cards = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Cards;
    const float visibleHeight = std::max(1.0f, cards.y2 - cards.y1);
    SetThumbnailScroll(RevealVerticalCard(thumbnailScroll, visibleHeight, static_cast<float>(position) * kCardStep,
                                          kCardHeight, ThumbnailMaxScroll()));
}

void AssetLibraryApp::SelectRelative(int delta, AssetModelLoadingStage stage)
{
    if (filteredIndices.empty())
        return;
    const int count = static_cast<int>(filteredIndices.size());
    int position = 0;
    const auto found = selectedIndex < 0 ? filteredIndices.end()
                                         : std::find(filteredIndices.begin(), filteredIndices.end(),
                                                     static_cast<std::uint64_t>(selectedIndex));
    // A selection that is not listed counts as position 0, so a delta of 1 then leads to position
    // 1.
    if (found != filteredIndices.end())
        position = static_cast<int>(found - filteredIndices.begin());
    // Adding count keeps a step back from going negative: with 5 entries, 0 - 1 + 5 gives 4. This
    // wraps for deltas down to -count.
    SelectFiltered((position + delta + count) % count, stage);
}

} // namespace tarvik::asset_library_app
