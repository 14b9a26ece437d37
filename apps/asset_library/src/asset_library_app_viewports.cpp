// Several preview viewports: the models that follow the selected one in the filtered list,
// each in a tile of its own and seen from the primary preview's orbit; the count's slider
// panel; tile labels; and the tile selection that Delete acts on.
//
// Sections, in order: [Count and its panel], [Models of the additional tiles],
// [Tile selection and labels], [Notice: Delete without a selected tile]
#include "asset_library_app.h"

#include <algorithm>
#include <array>

#include "asset_camera_fit.h"
#include "asset_delete_dialog.h"
#include "asset_library_app_layout.h"
#include "asset_library_ui_format.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

constexpr float kTileGap = 6.0f;

std::array<float, 3> Corner(const float (&bounds)[3])
{
    return {bounds[0], bounds[1], bounds[2]};
}

} // namespace

// Computed afresh from the window size, so hit tests follow a resize. Slot 0 is the primary
// preview; slot k belongs to additionalViewportModels[k - 1].
std::vector<PreviewRect> AssetLibraryApp::ViewportTiles() const
{
    return ComputeAssetViewportTiles(ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport, viewportCount,
                                     kTileGap);
}

// ----
// [Count and its panel]
// ----

void AssetLibraryApp::SetViewportCount(std::uint32_t count)
{
    // Normalised before the comparison: a slider drag calls this repeatedly, and while it stays on
    // the same count no tile is rebuilt and no session is written.
    const std::uint32_t n = NormalizeAssetViewportCount(count);
    if (n == viewportCount)
        return;
    // The tile behind this path may not exist under the new count, so Delete loses its target.
    selectedViewportPath.clear();
    viewportCount = n;
    if (model.IsLoaded())
        FrameModel(); // frames the benchmark formation while the benchmark runs
    // A load already on its way rebuilds the tiles itself; turning it into a bare rebuild
    // would drop the new selection's model.
    const bool loadOnItsWay = modelLoadingPresentation.Visible() &&
                              modelLoadingPresentation.Stage() != AssetModelLoadingStage::RebuildViewports;
    // The tiles follow the selection whether its own model loaded or failed.
    const bool rebuild = !loadOnItsWay && SelectedAsset() != nullptr;
    // There are three cases. A selection with no load under way requests a rebuild, a load under
    // way is left to do the work, and without a selection the extra tiles are released at once.
    if (rebuild)
        modelLoadingPresentation.Request(AssetModelLoadingStage::RebuildViewports);
    else if (!loadOnItsWay)
        ClearAdditionalViewportModels();
    PersistSession();
    // The loading text is provisional: Update replaces it with TiledStatus after a rebuild.
    status = loadOnItsWay || rebuild ? "Loading " + std::to_string(n) + " new viewports..." : TiledStatus();
}

// With a count of 4 and at least one further model shown, this reads "Tiled 4 viewports: selected
// preview + next 3 tabs". The number comes from viewportCount, not from the tiles that loaded.
std::string AssetLibraryApp::TiledStatus() const
{
    const std::string tiled = "Tiled " + std::to_string(viewportCount) + " viewports: ";
    if (!SelectedAsset())
        return tiled + "no model selected";
    const bool anyShown = std::any_of(additionalViewportModels.begin(), additionalViewportModels.end(),
                                      [](const AdditionalViewportModel& entry) { return entry.model != nullptr; });
    if (viewportCount > 1 && !anyShown)
        return tiled + "no further model could be loaded";
    return tiled + "selected preview + next " + std::to_string(viewportCount - 1) + " tabs";
}

// Hangs from the inspector's bottom edge and is 66 pixels high. Drawing and hit tests both take
// their positions from here, so moving the panel moves them together.
UiRect AssetLibraryApp::ViewportPanelRect() const
{
    const PreviewRect inspector = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Inspector;
    return UiRect{inspector.x1 + 6.0f, inspector.y2 - 204.0f, inspector.x2 - 6.0f, inspector.y2 - 138.0f};
}

UiRect AssetLibraryApp::ViewportSliderRect() const
{
    const UiRect panel = ViewportPanelRect();
    return UiRect{panel.x1 + 14.0f, panel.y1 + 49.0f, panel.x2 - 14.0f, panel.y1 + 53.0f};
}

float AssetLibraryApp::ViewportSliderPosition() const
{
    const UiRect track = ViewportSliderRect();
    return track.x1 + (track.x2 - track.x1) * AssetViewportSliderFraction(viewportCount);
}

// Positions beyond the track clamp to its ends, so a drag may leave the panel. On a track from 100
// to 300, x = 200 gives 0.5 and x = 350 gives 1. The divisor is held to at least 1 for a track
// without width.
void AssetLibraryApp::UpdateViewportSlider(float x)
{
    const UiRect track = ViewportSliderRect();
    const float fraction = std::clamp((x - track.x1) / std::max(1.0f, track.x2 - track.x1), 0.0f, 1.0f);
    SetViewportCount(AssetViewportCountFromSliderFraction(fraction));
}

// Returns true for the whole panel, even where no knob is grabbed, so the caller can treat the
// click as used. Within the grab zone the count changes at once and dragging begins.
bool AssetLibraryApp::HandleViewportSliderClick(float x, float y)
{
    const UiRect panel = ViewportPanelRect();
    const UiRect track = ViewportSliderRect();
    // The knob is grabbed 6 pixels beside the track's ends and from the tick numbers down.
    if (track.x1 - 6.0f <= x && x <= track.x2 + 6.0f && panel.y1 + 26.0f <= y && y <= panel.y1 + 63.0f) {
        viewportSliderDragging = true;
        UpdateViewportSlider(x);
        return true;
    }
    return panel.Contains(x, y);
}

void AssetLibraryApp::RenderViewportControl()
{
    const UiRect panel = ViewportPanelRect();
    const UiRect track = ViewportSliderRect();
    ui.Rect(panel, 0.035f, 0.055f, 0.082f, 1.0f);
    ui.Outline(panel, 0.13f, 0.26f, 0.39f, 1.0f, 1.0f);
    ui.Text("VIEWPORTS  " + std::to_string(viewportCount), panel.x1 + 10.0f, panel.y1 + 7.0f, 13, 0.62f, 0.8f, 0.94f,
            1.0f);
    const PreviewRect area = ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport;
    // Uses the same preview area as ViewportTiles, whose shape can affect how the count is split
    // into columns and rows.
    const AssetViewportGrid grid = BalancedAssetViewportGrid(viewportCount, area.x2 - area.x1, area.y2 - area.y1);
    ui.Text(std::to_string(grid.Columns) + " x " + std::to_string(grid.Rows) + " GRID", panel.x2 - 72.0f,
            panel.y1 + 8.0f, 10, 0.46f, 0.68f, 0.86f, 1.0f);

    const float knob = ViewportSliderPosition();
    ui.Rect(track, 0.13f, 0.2f, 0.28f, 1.0f);
    ui.Rect(UiRect{track.x1, track.y1, knob, track.y2}, 0.22f, 0.58f, 0.88f, 1.0f);
    for (std::size_t i = 0; i < AssetViewportCounts.size(); ++i) {
        // Ticks are spaced by position in the list, not by count: entry 0 sits at the left end and
        // entry 7 at the right. The divisor must change if the list's length does.
        const float x = track.x1 + (track.x2 - track.x1) * static_cast<float>(i) / 7.0f;
        ui.Rect(UiRect{x - 1.0f, track.y1 - 2.0f, x + 1.0f, track.y2 + 2.0f}, 0.3f, 0.52f, 0.7f, 1.0f);
        const std::uint32_t count = AssetViewportCounts[i];
        // The smaller shift centres a one-digit number over its tick, the larger one a two-digit
        // number.
        ui.Text(std::to_string(count), x - (count < 10 ? 3.5f : 7.0f), panel.y1 + 27.0f, 9, 0.56f, 0.7f, 0.82f, 1.0f);
    }
    ui.Rect(UiRect{knob - 5.0f, track.y1 - 5.0f, knob + 5.0f, track.y2 + 5.0f}, 0.72f, 0.88f, 1.0f, 1.0f);
}

// ----
// [Models of the additional tiles]
// ----

void AssetLibraryApp::RebuildAdditionalViewportModels()
{
    // The negative index is tested before the cast, which would turn it into a huge value. A
    // selected record that the filter hides also yields end(), and the extra tiles are then
    // released.
    const auto selected = selectedIndex < 0 ? filteredIndices.end()
                                            : std::find(filteredIndices.begin(), filteredIndices.end(),
                                                        static_cast<std::uint64_t>(selectedIndex));
    if (viewportCount <= 1 || selected == filteredIndices.end()) {
        ClearAdditionalViewportModels();
        ScheduleCinemaPreload();
        return;
    }

    const std::size_t position = static_cast<std::size_t>(selected - filteredIndices.begin());
    const std::size_t listed = filteredIndices.size();
    // The old tiles are moved aside so that matching ones can be taken over below. The explicit
    // clear gives the moved-from vector a known empty state.
    std::vector<AdditionalViewportModel> old = std::move(additionalViewportModels);
    additionalViewportModels.clear();
    // The selected record is not repeated: 8 viewports over 5 listed records want 4 further tiles.
    // The selection was found, so listed is at least 1 and the subtraction cannot wrap.
    const std::size_t wanted = std::min<std::size_t>(viewportCount - 1, listed - 1);
    additionalViewportModels.reserve(wanted);

    // Tile k shows position p + k, wrapping. A record that cannot be loaded keeps its tile,
    // which says why, rather than passing it on and leaving a tile at the end empty.
    for (std::size_t k = 1; k < listed && additionalViewportModels.size() < wanted; ++k) {
        // With position 3 in a list of 5, k = 1 to 4 picks positions 4, 0, 1 and 2.
        const std::size_t recordIndex = static_cast<std::size_t>(filteredIndices[(position + k) % listed]);
        // Entries match by record index, so they must still refer to the same index contents. A
        // deleted placeholder is not taken over, even if its number matches.
        const auto reusable = std::find_if(old.begin(), old.end(), [recordIndex](const AdditionalViewportModel& entry) {
            return !entry.deletedPlaceholder && entry.recordIndex == recordIndex;
        });
        // A failure is kept too: the file is not read again for a count or filter change.
        if (reusable != old.end() && ((reusable->model && reusable->model->IsLoaded()) || !reusable->failure.empty())) {
            additionalViewportModels.push_back(std::move(*reusable));
            // Removed so that the release loop at the end does not see the entry that was just
            // handed over.
            old.erase(reusable);
            continue;
        }

        // A pre-load that completed without a model (a parse error) is not read again.
        const bool preloadCompleted = cpuPreloadCompleted.count(recordIndex) != 0;
        // A pre-loaded model needs just its texture upload. Without one, the file is read here and
        // now, which blocks, unless its pre-load had already completed; then the tile goes
        // straight to the failure branch.
        std::unique_ptr<GLBImporter> candidate = TakeCpuPreloadedModel(recordIndex);
        bool accepted = false;
        if (candidate) {
            accepted = candidate->UploadPendingTextures();
        } else {
            candidate = std::make_unique<GLBImporter>();
            if (!preloadCompleted)
                accepted = candidate->LoadFile(index.Records()[recordIndex].path.string());
        }
        // A file can load and still hold nothing that can be drawn; that counts as a failure, with
        // its own reason.
        const std::string unusable = accepted ? UnusableGeometryReason(candidate->GetPrimitives()) : std::string();
        AdditionalViewportModel entry;
        entry.recordIndex = recordIndex;
        if (accepted && unusable.empty()) {
            entry.model = std::move(candidate);
            // The tile's benchmark data is prepared here, as the tile may be drawn as a formation
            // on the next frame.
            if (benchmarkSettings.enabled)
                PrepareAdditionalViewportBenchmark(entry);
        } else {
            // The reason must be taken before Clear, as it is read from the candidate. The entry
            // keeps its record index and no model, which lets a later rebuild recognise the
            // failure.
            entry.failure = LoadFailureReason(recordIndex, unusable, *candidate);
            candidate->Clear();
        }
        additionalViewportModels.push_back(std::move(entry));
    }

    // What nobody took over is released after the new models are loaded, so both sets are in
    // memory for a while.
    for (AdditionalViewportModel& entry : old)
        ClearAdditionalViewportModel(entry);
    ScheduleCinemaPreload();
}

// Releases the models and benchmark data of one tile but leaves recordIndex and deletedPlaceholder
// as they are. It needs the GL context current.
void AssetLibraryApp::ClearAdditionalViewportModel(AdditionalViewportModel& entry)
{
    ReleaseLevelModels(entry.lodModels);
    if (entry.model) {
        // The renderer's cache is dropped while the model still exists, because the call takes the
        // model itself.
        GLBRenderer::InvalidateModelCache(*entry.model);
        entry.model->Clear();
        entry.model.reset();
    }
    for (std::vector<float>& matrices : entry.groupMatrices)
        std::vector<float>().swap(matrices);
    entry.benchmarkScene = BenchmarkSceneData{};
    entry.lodAvailable.fill(false);
    entry.visibleInstances = 0;
    entry.culledInstances = 0;
    entry.unavailableInstances = 0;
    entry.submittedTriangles = 0;
    entry.drawCalls = 0;
    entry.failure.clear();
}

void AssetLibraryApp::ClearAdditionalViewportModels()
{
    for (AdditionalViewportModel& entry : additionalViewportModels)
        ClearAdditionalViewportModel(entry);
    additionalViewportModels.clear();
}

void AssetLibraryApp::RenderAdditionalViewportModel(AdditionalViewportModel& entry, const UiRect& tile,
                                                    bool renderBenchmarkWorkload)
{
    // A failed or deleted tile has no model, so nothing is drawn for it here.
    if (!entry.model || !entry.model->IsLoaded())
        return;
    if (renderBenchmarkWorkload && benchmarkSettings.enabled) {
        RenderAdditionalViewportBenchmark(entry, tile);
        return;
    }
    const GLBImporter& shown = *entry.model;
    float center[3];
    // The lower bound keeps a flat or empty model from handing the projection a size of zero.
    // Otherwise extent becomes the longest side of the bounds.
    float extent = 0.1f;
    for (int axis = 0; axis < 3; ++axis) {
        center[axis] = (shown.BoundsMin[axis] + shown.BoundsMax[axis]) * 0.5f;
        extent = std::max(extent, shown.BoundsMax[axis] - shown.BoundsMin[axis]);
    }
    const float aspect = (tile.x2 - tile.x1) / std::max(1.0f, tile.y2 - tile.y1);
    // With the benchmark enabled but its workload not requested, the single model still turns with
    // the formation.
    const float angle = yaw + (benchmarkSettings.enabled ? benchmarkRotation : 0.0f);

    // Each tile keeps its own model fitted and follows the zoom of the primary preview.
    const float fitted =
        FitAssetBoundsDistance(Corner(shown.BoundsMin), Corner(shown.BoundsMax), angle, pitch, 0.72f, aspect, 1.015f);
    float eyeDistance = fitted;
    // Without a primary model (deleted, or it failed to load) there is no zoom to follow.
    if (!primaryViewportDeleted && model.IsLoaded()) {
        // Fitted with this tile's aspect and the same constants as the model above, so that the
        // two distances are comparable and the primary's actual distance can be applied to this
        // tile as zoom.
        const float primaryFitted =
            FitAssetBoundsDistance(Corner(model.BoundsMin), Corner(model.BoundsMax), yaw, pitch, 0.72f, aspect, 1.015f);
        eyeDistance = ApplyAssetViewportZoom(fitted, primaryFitted, distance);
    }

    float eye[3];
    OrbitEye(eye, center, eyeDistance, angle, pitch);
    float view[16];
    LookAt(view, eye, center);
    float projection[16];
    PreviewProjection(projection, aspect, extent, eyeDistance);
    static const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    ConfigurePreviewRenderer(eye);
    modelRenderer.RenderWorld(shown, kIdentity, view, projection, 1.0f);
    // The grid lies at the model's lower bound on axis 1, so the model stands on it.
    RenderGrid(view, projection, center, extent, shown.BoundsMin[1]);
}

// ----
// [Tile selection and labels]
// ----

const AssetRecord* AssetLibraryApp::ViewportAssetAtSlot(std::size_t slot) const
{
    if (slot == 0)
        return SelectedAsset();
    if (slot - 1 >= additionalViewportModels.size())
        return nullptr;
    const AdditionalViewportModel& entry = additionalViewportModels[slot - 1];
    // A placeholder, or an index beyond the present records, has no asset. The pointer returned
    // below points into the index and lasts until its records change.
    if (entry.deletedPlaceholder || entry.recordIndex >= index.Records().size())
        return nullptr;
    return &index.Records()[entry.recordIndex];
}

bool AssetLibraryApp::SelectViewportAtPoint(float x, float y)
{
    const std::optional<std::size_t> slot = AssetViewportAtPoint(ViewportTiles(), x, y);
    if (!slot)
        return false;
    // Only the target of Delete changes; the tiles keep what they show.
    if (const AssetRecord* record = ViewportAssetAtSlot(*slot)) {
        // The path is stored rather than an index or pointer, so the target still holds after the
        // records are reordered.
        selectedViewportPath = record->path;
        status = "Selected viewport " + std::to_string(*slot + 1) + ": " + record->name;
    } else {
        // A tile without an asset clears the target, yet the click still counts as handled.
        selectedViewportPath.clear();
    }
    return true;
}

// Looks the stored path up again at each call; null means that nothing is selected or that the
// record has gone from the index.
const AssetRecord* AssetLibraryApp::SelectedViewportAsset() const
{
    if (selectedViewportPath.empty())
        return nullptr;
    for (const AssetRecord& record : index.Records())
        if (record.path == selectedViewportPath)
            return &record;
    return nullptr;
}

std::string AssetLibraryApp::ViewportModeText(std::size_t slot) const
{
    std::string mode = showLighting ? "LIT" : "UNLIT";
    if (!benchmarkSettings.enabled)
        return mode;
    mode += ' ';
    mode += std::to_string(benchmarkSettings.instanceCount);
    mode += "x ";
    mode += AssetLODLevelName(benchmarkSettings.lod);
    const int level = AssetLODIndex(benchmarkSettings.lod);
    // A level without a fixed index, such as Auto, has no single mesh that could be missing.
    if (level >= 0) {
        const std::size_t l = static_cast<std::size_t>(level);
        // Slot 0 is tested first, so slot - 1 cannot wrap. A slot with no entry counts as
        // unavailable.
        const bool available = slot == 0 ? benchmarkLODAvailable[l]
                                         : slot - 1 < additionalViewportModels.size() &&
                                               additionalViewportModels[slot - 1].lodAvailable[l];
        if (!available)
            mode += " MISSING";
    }
    return mode;
}

void AssetLibraryApp::RenderTileFailure(const UiRect& tile, const std::string& name, const std::string& reason)
{
    // Centred below the label strip; a line the tile has no height for is left out, and a
    // long one is cut with "..." at the tile's inner margin. A tile too narrow for the lead
    // and the name on one line gives the name a line of its own.
    constexpr float kMargin = 12.0f;
    constexpr float kLabelBottom = 26.0f;
    // A tile 200 pixels wide leaves 176 for text; one of 24 or less leaves nothing and is skipped.
    const float room = tile.x2 - tile.x1 - 2.0f * kMargin;
    if (room <= 0.0f)
        return;
    const float middle = (tile.y1 + tile.y2) * 0.5f;
    const auto line = [&](const std::string& fitted, float y, int size, float r, float g, float b) {
        // In a tile from y = 0 to 100 with a split heading, the lead would start at 13, above the
        // limit of 26, and is dropped, while the name at 35 is drawn.
        if (!fitted.empty() && y >= tile.y1 + kLabelBottom && y + ui.TextHeight(fitted, size) <= tile.y2 - 2.0f)
            ui.Text(fitted, tile.x1 + kMargin, y, size, r, g, b, 1.0f);
    };
    const std::string lead = "Could not load";
    const std::string oneLine = lead + " " + name;
    float reasonTop = middle + 4.0f;
    if (ui.TextWidth(oneLine, 15) <= room) {
        line(oneLine, middle - 22.0f, 15, 0.92f, 0.5f, 0.56f);
    } else {
        line(ui.FitText(lead, 15, room), middle - 37.0f, 15, 0.92f, 0.5f, 0.56f);
        // Cut in the middle, so the end of the name, where similar files often differ, stays
        // readable.
        line(ui.FitTextMiddle(name, 15, room), middle - 15.0f, 15, 0.92f, 0.5f, 0.56f);
        reasonTop = middle + 9.0f;
    }
    line(ui.FitText(reason, 13, room), reasonTop, 13, 0.82f, 0.62f, 0.66f);
}

void AssetLibraryApp::RenderViewportLabels(const std::vector<PreviewRect>& tiles)
{
    if (tiles.empty())
        return;
    ui.Begin(width, height);
    for (std::size_t slot = 0; slot < tiles.size(); ++slot) {
        const AssetRecord* record = ViewportAssetAtSlot(slot);
        // Failed tiles still have a record and get their label; empty and deleted ones do not.
        if (!record)
            continue;
        const UiRect tile = ToUiRect(tiles[slot]);
        const bool selected = !selectedViewportPath.empty() && selectedViewportPath == record->path;
        if (selected) {
            ui.Outline(tile, 0.98f, 0.52f, 0.12f, 1.0f, 4.0f);
            // The second, thinner outline starts where the 4-pixel one ends, giving a two-tone
            // border.
            ui.Outline(UiRect{tile.x1 + 4.0f, tile.y1 + 4.0f, tile.x2 - 4.0f, tile.y2 - 4.0f}, 0.98f, 0.74f, 0.28f, 1.0f,
                       2.0f);
        }
        const float tileWidth = tile.x2 - tile.x1;
        // The strip is at least 88 pixels wide but stays 3 inside the tile: 200 gives a strip from
        // 3 to 194, while 60 ends it at 57.
        ui.Rect(UiRect{tile.x1 + 3.0f, tile.y1 + 3.0f, std::min(tile.x1 + std::max(88.0f, tileWidth - 6.0f), tile.x2 - 3.0f),
                       tile.y1 + 24.0f},
                0.025f, 0.04f, 0.065f, 0.86f);
        // Read against the catalogue: two tiles of models alike but for their middle, or one
        // such tile alone, show where the name differs.
        const std::vector<AssetRecord>& records = index.Records();
        // Gathers names that share the first four bytes, which are those the label could be
        // confused with. The record itself is excluded by address, so another record of the same
        // name stays in. This walks the whole index for each labelled tile on each draw.
        std::vector<std::string> others;
        for (const AssetRecord& other : records)
            if (&other != record && other.name.size() >= 4 && record->name.size() >= 4 &&
                other.name.compare(0, 4, record->name, 0, 4) == 0)
                others.push_back(other.name);
        ui.Text(ViewportLabelText(slot, selected, ViewportModeText(slot), record->name, tileWidth, others),
                tile.x1 + 8.0f,
                tile.y1 + 7.0f, 10, 0.82f, 0.9f, 0.98f, 1.0f);
    }
    ui.End();
}

// ----
// [Notice: Delete without a selected tile]
// ----

void AssetLibraryApp::RenderViewportSelectionError()
{
    if (!viewportSelectionErrorVisible)
        return;
    const AssetNoticeDialogLayout layout = ComputeAssetNoticeDialogLayout(width, height);
    const UiRect dialog = ToUiRect(layout.Dialog);
    ui.Begin(width, height);
    // Drawn first, so it dims the window and the dialog lies on top.
    ui.Rect(UiRect{0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height)}, 0.01f, 0.01f, 0.015f, 0.72f);
    ui.Rect(dialog, 0.055f, 0.075f, 0.11f, 1.0f);
    ui.Outline(dialog, 0.96f, 0.58f, 0.16f, 1.0f, 3.0f);
    ui.Text("NO MODEL SELECTED", dialog.x1 + 24.0f, dialog.y1 + 23.0f, 22, 1.0f, 0.76f, 0.38f, 1.0f);
    ui.Text("Click a model viewport, then press Delete.", dialog.x1 + 24.0f, dialog.y1 + 69.0f, 16, 0.86f, 0.91f, 0.98f,
            1.0f);
    ui.Text("The selected viewport is marked with an orange border.", dialog.x1 + 24.0f, dialog.y1 + 98.0f, 13, 0.62f,
            0.73f, 0.84f, 1.0f);
    RenderButton("OK", ToUiRect(layout.Ok), true, 16);
    ui.End();
}

void AssetLibraryApp::DismissViewportSelectionError()
{
    viewportSelectionErrorVisible = false;
}

} // namespace tarvik::asset_library_app
