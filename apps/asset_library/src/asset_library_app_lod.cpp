// The selected model's levels of detail: what its cache offers, which level the primary
// preview shows, and asking the generator for a cache.
#include "asset_library_app.h"

#include <algorithm>
#include <system_error>

#include "asset_library_app_layout.h"
#include "assets/asset_library.h"

namespace tarvik::asset_library_app {

using namespace tarvik::asset_library;

namespace {

// 2 tan(0.36): the frustum's full height at unit distance for the preview's 0.72 rad field.
constexpr float kFrustumHeightAtUnitDistance = 0.7528057f;

// Gives each level its own bit in lodLevelsMissing: index 0 gives 1 and index 3 gives 8.
std::uint32_t LevelBit(AssetLODLevel level)
{
    return 1u << static_cast<unsigned>(AssetLODIndex(level));
}

// Resolves links and relative parts first, so that one file reached by two spellings of its path
// yields one key. If that fails, the path is used as given.
std::string CurrentLODCacheKey(const std::filesystem::path& path)
{
    std::error_code error;
    std::filesystem::path canonical = std::filesystem::weakly_canonical(path, error);
    if (error)
        canonical = path;
    return ComputeAssetLODCacheKey(canonical, kAssetLODProfileVersion);
}

} // namespace

// Clears everything before looking at the selection, so with nothing selected no manifest of the
// previous model lingers. lodManifestLoaded says only that the manifest could be read;
// hasLODManifest also needs every listed level to be "ready" and the data file to exist.
void AssetLibraryApp::RefreshLODState()
{
    hasLODManifest = false;
    lodManifestLoaded = false;
    lodManifest = AssetLODManifest{};
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= index.Records().size())
        return;
    const AssetRecord& record = index.Records()[static_cast<std::size_t>(selectedIndex)];
    lodManifestLoaded = LoadAssetLODManifest(record.path, lodManifest, nullptr);
    std::error_code error;
    hasLODManifest = lodManifestLoaded &&
                     std::all_of(lodManifest.levels.begin(), lodManifest.levels.end(),
                                 [](const AssetLODManifestLevel& level) { return level.status == "ready"; }) &&
                     std::filesystem::is_regular_file(lodManifest.dataPath, error);
}

void AssetLibraryApp::RequestSelectedLOD(bool regenerate)
{
    ForgetLODGenerationFailure();
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= index.Records().size())
        return;
    AssetRecord& record = index.RecordsMutable()[static_cast<std::size_t>(selectedIndex)];
    // A model about to be deleted gets no new job: the delete would wait on it again.
    if (DeleteWaitsFor(record.path))
        return;
    // A refused request leaves the record and the status line as they were; the "generating" marks
    // below are set only for a job the generator accepted.
    if (!lodGenerator->Request(record.path, regenerate))
        return;
    ++lodGenerationRequests;
    record.lod.generating = true;
    record.lod.status = "generating";
    status = (regenerate ? "Regenerating LODs for " : "Generating LODs for ") + record.name;
}

void AssetLibraryApp::RequestSelectedLODUnlessFailed()
{
    // Checked here as well as in RequestSelectedLOD, because the record's path is read for the key
    // comparison before that call.
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= index.Records().size())
        return;
    // A generation that failed for this exact file fails again; the user may still ask.
    if (!lodFailedCacheKey.empty() &&
        lodFailedCacheKey == CurrentLODCacheKey(index.Records()[static_cast<std::size_t>(selectedIndex)].path))
        return;
    RequestSelectedLOD(false);
}

// Clearing both together lets the next ApplySelectedLOD try to read any level again and, if it is
// missing, ask the generator even for a file that failed before.
void AssetLibraryApp::ForgetLODGenerationFailure()
{
    lodFailedCacheKey.clear();
    lodLevelsMissing = 0;
}

// Puts a cached level's meshes into a copy of the source primitives. Returns false, with the
// output untouched, if the level cannot be loaded or does not match the source one to one and in
// the same order.
bool BuildLODLevelGeometry(const std::filesystem::path& asset, AssetLODLevel level,
                           const std::vector<GLBPrimitive>& source, std::vector<GLBPrimitive>& geometry)
{
    AssetLODLevelData data;
    if (!LoadAssetLODLevel(asset, level, data, nullptr) || data.primitives.size() != source.size())
        return false;
    // All primitives are compared before any is copied. A cache made from another arrangement of
    // nodes and meshes would otherwise put shapes under the wrong materials or transforms.
    for (std::size_t i = 0; i < source.size(); ++i) {
        const AssetLODPrimitive& cached = data.primitives[i];
        if (cached.sourcePrimitive != source[i].PrimitiveIndex || cached.nodeIndex != source[i].NodeIndex ||
            cached.meshIndex != source[i].MeshIndex)
            return false;
    }
    // Starting from a full copy keeps every field the cache does not supply; only the mode,
    // vertices and indices are replaced.
    geometry = source;
    for (std::size_t i = 0; i < geometry.size(); ++i) {
        AssetLODPrimitive& cached = data.primitives[i];
        GLBPrimitive& primitive = geometry[i];
        primitive.Mode = cached.mode;
        primitive.Vertices.clear();
        primitive.Vertices.reserve(cached.vertices.size());
        for (const AssetLODVertex& v : cached.vertices)
            primitive.Vertices.push_back(GLBVertex{v.px, v.py, v.pz, v.nx, v.ny, v.nz, v.u, v.v, v.tx, v.ty, v.tz, v.tw});
        primitive.Indices = std::move(cached.indices);
    }
    return true;
}

// Estimates how many pixels high the model appears. An extent of 2 at distance 4 in a tile 800
// pixels high gives 2 / (0.7528 * 4) * 800, about 531. Without a usable extent or distance the
// result is 0.
float AssetLibraryApp::ProjectedModelPixels() const
{
    if (modelExtent <= 0.0f || distance <= 0.0f)
        return 0.0f;
    const std::vector<PreviewRect> tiles = ViewportTiles();
    // The first tile stands for the primary preview; without tiles the whole viewport area is
    // measured.
    const PreviewRect tile = tiles.empty() ? ComputeAssetPreviewLayout(width, height, kInspectorWidth).Viewport : tiles.front();
    const float tileHeight = std::max(1.0f, tile.y2 - tile.y1);
    return modelExtent / (kFrustumHeightAtUnitDistance * distance) * tileHeight;
}

// Swaps the model's geometry and returns true, or returns false and leaves both the model and
// activeLOD unchanged. LOD0 comes from the geometry kept in memory, while other levels are read
// from the cache.
bool AssetLibraryApp::ApplyLODLevel(AssetLODLevel level)
{
    if (level == AssetLODLevel::LOD0) {
        if (sourceGeometry.empty())
            return false;
        GLBRenderer::InvalidateModelCache(model);
        // Copied, not moved, because sourceGeometry is needed again to return to LOD0 and to build
        // the other levels.
        model.GetPrimitivesMutable() = sourceGeometry;
        model.RecalculateBounds();
        activeLOD = AssetLODLevel::LOD0;
        return true;
    }
    if (selectedIndex < 0 || static_cast<std::size_t>(selectedIndex) >= index.Records().size())
        return false;
    const AssetRecord& record = index.Records()[static_cast<std::size_t>(selectedIndex)];
    // Built aside, so a mismatch leaves the model whole.
    std::vector<GLBPrimitive> levelGeometry;
    if (!BuildLODLevelGeometry(record.path, level, sourceGeometry, levelGeometry))
        return false;
    // The renderer's cache is keyed by the arrays' addresses: drop it before they change.
    GLBRenderer::InvalidateModelCache(model);
    model.GetPrimitivesMutable() = std::move(levelGeometry);
    model.RecalculateBounds();
    activeLOD = level;
    return true;
}

void AssetLibraryApp::ApplySelectedLOD()
{
    if (!model.IsLoaded())
        return;
    AssetLODLevel target = requestedLOD;
    if (target == AssetLODLevel::Auto) {
        // The previous level goes in with the hysteresis, so a size close to a threshold need not
        // switch levels back and forth.
        target = AssetLODAutoLevelForPixels(ProjectedModelPixels(), previousAutoLOD,
                                            DefaultAssetLODProfile().hysteresis);
        previousAutoLOD = target;
    }
    if (activeLOD == target)
        return;
    // A level already found missing waits for the generator instead of being read again.
    if (target != AssetLODLevel::LOD0 && !(lodLevelsMissing & LevelBit(target)) && ApplyLODLevel(target))
        return;
    // Reached when the wanted level could not be shown. If LOD1 is on screen and LOD2 is
    // unavailable, the preview returns to the source geometry; if LOD0 is already shown, there is
    // nothing to swap.
    if (target == AssetLODLevel::LOD0 || activeLOD != AssetLODLevel::LOD0) {
        if (!ApplyLODLevel(AssetLODLevel::LOD0))
            return;
    }
    if (target != AssetLODLevel::LOD0 && !(lodLevelsMissing & LevelBit(target))) {
        lodLevelsMissing |= LevelBit(target);
        RequestSelectedLODUnlessFailed();
    }
}

// Follows camera and size changes while the automatic choice is on; a level picked by hand is left
// alone.
void AssetLibraryApp::UpdateAutoLOD()
{
    if (!model.IsLoaded() || requestedLOD != AssetLODLevel::Auto)
        return;
    const AssetLODLevel level =
        AssetLODAutoLevelForPixels(ProjectedModelPixels(), previousAutoLOD, DefaultAssetLODProfile().hysteresis);
    if (level == previousAutoLOD && level == activeLOD)
        return;
    // Waiting on the generator for a level already found missing: nothing to do.
    if (level == previousAutoLOD && (lodLevelsMissing & LevelBit(level)) && activeLOD == AssetLODLevel::LOD0)
        return;
    // Stored before the call because ApplySelectedLOD works out the level again, starting from
    // this value.
    previousAutoLOD = level;
    ApplySelectedLOD();
}

} // namespace tarvik::asset_library_app
